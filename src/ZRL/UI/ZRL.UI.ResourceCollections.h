#pragma once
// Resource collections: components that hold resources under IDs and answer the lookups of the
// styles and resources that name them. A collection that lacks an ID asks the next one in its
// chain; at the end of every chain stands the root collection. This unit holds what every
// collection shares: the lookup, the listeners and the update that holds them, and the root's
// entry points.

#include <cstdint>
#include <string_view>

#include "Platform/Classes/Component.h"
#include "Platform/System/Interfaces.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

class TZRLCustomResourceCollection : public TZRLComponent,
                                     public virtual IZRLResourceProvider,
                                     public virtual IZRLResourceChangeNotifier,
                                     public virtual IZRLUpdateLock {
  ZRL_CLASS(TZRLCustomResourceCollection, TZRLComponent)

 public:
  explicit TZRLCustomResourceCollection(TComponent* AOwner);
  ~TZRLCustomResourceCollection() override;
  // Tells the listeners that the collection goes (styles whose collection it is let it go) and
  // empties the list.
  void BeforeDestruction() override;

  // The resource of ID, of AResourceClass or a descendant, that is not ASender: DoGetResource's.
  TObject* GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) override;
  void ListenerAdd(const IRef<IZRLResourceChangeListener>& AListener) override;
  void ListenerRemove(IZRLResourceChangeListener* AListener) override;
  // The listeners that can hold their changes back begin and end an update with the collection, so
  // that everything it does inside one reaches each of them as one change.
  void BeginUpdate() override;
  void EndUpdate() override;
  // Inside an update, the listeners hear ResourceChanged(Self, AResource).
  virtual void ResourceChanged(TZRLResource* AResource);

 protected:
  // The next collection's answer; nil here.
  virtual TObject* DoGetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender);
  TZRLResourceListenerList* Listeners() const noexcept { return FListeners.get(); }

 private:
  TOwned<TZRLResourceListenerList> FListeners;
};

// The collection at the end of every chain. The built-in skins it is loaded from come with the
// collections themselves: until a maker is set, there is no root, its lookups answer nil and its
// listeners are not kept.
class TZRLRootResourceCollection {
 public:
  TZRLRootResourceCollection() = delete;

  // The root; with ACreate it is made when there is none (and the program is not ending).
  using TInstanceFunc = TZRLCustomResourceCollection* (*)(bool ACreate);
  // nullptr takes the root away again.
  static void SetInstanceFunc(TInstanceFunc AFunc) noexcept;

  // Made on first use; nil while there is no maker.
  static TZRLCustomResourceCollection* GetInstance();
  static bool HasInstance();
  static TObject* GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender);
  static bool GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender,
                          TObject*& AResource);
  // Makes the root.
  static void ListenerAdd(const IRef<IZRLResourceChangeListener>& AListener);
  // Only when there is a root.
  static void ListenerRemove(IZRLResourceChangeListener* AListener);
};
