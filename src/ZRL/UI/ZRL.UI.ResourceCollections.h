#pragma once
// Resource collections: components that hold resources under IDs and answer the lookups of the
// styles and resources that name them. A collection that lacks an ID asks the next one in its
// chain; at the end of every chain stands the root collection, loaded from the built-in day or
// night skin and loaded again whenever the night mode flips.
//
// A collection is stored as a component stream whose one property, "Items", holds every item's
// "ID", "Description", "ResourceClassName" and then the resource's own stored properties
// ("Resource.Value").

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "Platform/Classes/Component.h"
#include "Platform/Classes/Resources.h"
#include "Platform/System/Interfaces.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

class TStream;
class TZRLResourceCollectionItems;
class TZRLStyle;

// ---- Items ---------------------------------------------------------------------------------------

// One resource under an ID. The item owns its resource, made by class name; the resource resolves
// the IDs it links to through the item's collection component and that one's chain.
class TZRLResourceCollectionItem : public TZRLCollectionItem,
                                   public virtual IZRLResourceChangeListener,
                                   public virtual IZRLResourceCollection,
                                   public virtual IZRLResourceProvider {
  ZRL_CLASS(TZRLResourceCollectionItem, TZRLCollectionItem)
  ZRL_PUBLISHED(TZRLResourceCollectionItem)

 public:
  explicit TZRLResourceCollectionItem(TCollection* ACollection);
  ~TZRLResourceCollectionItem() override;
  // Leaves the index and frees the resource while the item is whole.
  void BeforeDestruction() override;
  // From another item: ResourceClassName, Resource, Description and ID, in that order.
  void Assign(TPersistent* ASource) override;
  // "Color - Description" (the ID when there is no description); "<empty>" without resource.
  UnicodeString DisplayName() const override;

  // IZRLResourceChangeListener: a change of the resource is a change of the item.
  void ResourceChanged(TObject* Sender, TZRLResource* AResource) override;
  // IZRLResourceProvider and IZRLResourceCollection: the owning collection component's.
  TObject* GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) override;
  TZRLCustomResourceCollection* GetCollection() override;

  TZRLResourceCollectionItems* Collection() const noexcept;
  const UnicodeString& ID() const noexcept { return FID; }
  // A new ID takes the index entry over from any other item that holds it.
  void SetID(const UnicodeString& AValue);
  const UnicodeString& Description() const noexcept { return FDescription; }
  void SetDescription(const UnicodeString& AValue);
  // The resource's class name; empty without resource.
  UnicodeString ResourceClassName() const;
  // Replaces the resource with a new one of the class named, found as it is or with "TZRLResource"
  // before it ("Color"). EInvalidCast "The %s is not valid resource" for a name that finds no
  // resource class; an empty name frees the resource and leaves none.
  void SetResourceClassName(const UnicodeString& AValue);
  TZRLResource* Resource() const noexcept { return FResource.get(); }
  // Assigns AValue into the resource held.
  void SetResource(TZRLResource* AValue);

  bool IsDescriptionStored() const { return !FDescription.empty(); }
  bool IsResourceClassNameStored() const { return FResource.get() != nullptr; }

 private:
  UnicodeString FID;
  UnicodeString FDescription;
  TOwned<TZRLResource> FResource;
};

// The items of a collection component, with an index from ID (exact, case-sensitive) to the item
// that was given it last.
class TZRLResourceCollectionItems : public TZRLCollection {
  ZRL_CLASS(TZRLResourceCollectionItems, TZRLCollection)

 public:
  explicit TZRLResourceCollectionItems(TZRLCustomResourceCollection* AOwner);
  ~TZRLResourceCollectionItems() override;

  // The resource of ID when it is of AClass or a descendant; else a new item of AClass under ID,
  // which then owns the index entry. EInvalidOperation "The "%s" is unknown resource" when AClass
  // makes no resource.
  TZRLResource* Add(const UnicodeString& ID, TZRLResourceClass AClass);
  // Every resource of AItems or of AStyle under its default ID, in one update.
  void Add(TZRLResourceCollectionItems* AItems);
  void Add(TZRLStyle* AStyle);
  TZRLResourceColor* AddColor(const UnicodeString& ID, TColor AColor);
  TZRLResourceMargins* AddMargins(const UnicodeString& ID, const TRect& AValue);
  // An own texture holding a copy of ASkinImage.
  TZRLResourceTexture* AddTexture(const UnicodeString& ID, TZRLSkinImageSet* ASkinImage);
  // An own texture whose picture is the bitmap resource AResName.
  TZRLResourceTexture* AddTexture(const UnicodeString& ID, HINST AResInstance, std::u16string_view AResName,
                                  const TRect& AMargins, const TRect& AContentOffsets, int32_t AFrameCount,
                                  TZRLSkinImageLayout ALayout, TZRLStretchMode AStretchMode);
  // An item of ID that links to MasterID.
  TZRLResource* AddRemap(const UnicodeString& ID, const UnicodeString& MasterID, TZRLResourceClass AClass);
  // A copy of AResource under ID (its default ID when ID is empty).
  TZRLResource* AddResource(TZRLResource* AResource, const UnicodeString& ID = {});

  // Every item's resource, in item order.
  void EnumResources(const std::function<void(TZRLResource* AResource)>& AProc);
  // Every item whose resource is of AResourceClass (any with nullptr) until AProc answers True.
  void EnumResources(TZRLResourceClass AResourceClass,
                     const std::function<bool(TZRLResourceCollectionItem* AItem)>& AProc);

  // The item that owns ID's index entry, or nullptr.
  TZRLResourceCollectionItem* GetResource(std::u16string_view ID) const;
  // That item's resource when it is of AResourceClass or a descendant, else nullptr.
  TObject* GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass) const;
  TZRLResourceCollectionItem* GetItem(int32_t AIndex) const;
  TZRLCustomResourceCollection* Owner() const noexcept { return FOwner; }

 protected:
  // Reports each change to the owner: the changed item's resource, or nullptr for all of them.
  void DoUpdate(TCollectionItem* AItem) override;
  // Items that join or leave the collection join or leave the index.
  void Notify(TCollectionItem* AItem, TCollectionNotification AAction) override;

 private:
  friend class TZRLResourceCollectionItem;

  TZRLCustomResourceCollection* FOwner;
  std::unordered_map<UnicodeString, TZRLResourceCollectionItem*> FIndex;

  void IndexAdd(TZRLResourceCollectionItem* AItem);
  void IndexRemove(TZRLResourceCollectionItem* AItem);
};

// ---- Collections ---------------------------------------------------------------------------------

class TZRLCustomResourceCollection : public TZRLComponent,
                                     public virtual IZRLApplicationListener,
                                     public virtual IZRLColorSchema,
                                     public virtual IZRLResourceChangeListener,
                                     public virtual IZRLResourceProvider,
                                     public virtual IZRLResourceChangeNotifier,
                                     public virtual IZRLUpdateLock {
  ZRL_CLASS(TZRLCustomResourceCollection, TZRLComponent)
  ZRL_PUBLISHED(TZRLCustomResourceCollection)

 public:
  // Joins the application's listeners.
  explicit TZRLCustomResourceCollection(TComponent* AOwner);
  ~TZRLCustomResourceCollection() override;
  // Leaves the application's listeners, tells its own listeners that it goes (styles whose
  // collection it is let it go), empties the list and frees the items.
  void BeforeDestruction() override;

  // IZRLApplicationListener: a new colour schema is applied to every resource.
  void Changed(TZRLApplicationChanges AChanges) override;
  // IZRLColorSchema: inside one update, every resource that takes a colour schema gets it.
  void ApplyColorSchema(TZRLColorSchema AColorSchema) override;
  // The own item's resource of ID, of AResourceClass or a descendant, that is not ASender; else
  // DoGetResource's.
  TObject* GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) override;
  void ListenerAdd(const IRef<IZRLResourceChangeListener>& AListener) override;
  void ListenerRemove(IZRLResourceChangeListener* AListener) override;
  // The listeners that can hold their changes back begin an update, then the items; the end goes
  // the other way round. Everything the collection does inside one update reaches each listener as
  // one change.
  void BeginUpdate() override;
  void EndUpdate() override;
  // Inside an update, every resource is refreshed and the listeners hear ResourceChanged(Self,
  // AResource).
  virtual void ResourceChanged(TZRLResource* AResource);
  // IZRLResourceChangeListener: a change in the collection this one asks next.
  void ResourceChanged(TObject* Sender, TZRLResource* AResource) override;

  void EnumResources(const std::function<void(TZRLResource* AResource)>& AProc);
  void EnumResources(TZRLResourceClass AResourceClass,
                     const std::function<bool(TZRLResourceCollectionItem* AItem)>& AProc);
  // The IDs of the resources of AResourceClass (any with nullptr), each with its resource as object,
  // added to AList, which is then sorted in natural order.
  void EnumResources(TZRLResourceClass AResourceClass, TZRLStringList* AList);

  // Replaces the items with those of the stream, in one update. The stream is read in full into new
  // items first: a stream that fails (EReadError, or the error of a bad class name) leaves the
  // collection as it was.
  void LoadFromStream(TStream* AStream);
  void LoadFromFile(const UnicodeString& AFileName);
  // The RT_RCDATA resource AName of AInstance.
  void LoadFromResource(HINST AInstance, std::u16string_view AName);
  void SaveToStream(TStream* AStream);
  void SaveToFile(const UnicodeString& AFileName);

  TZRLResourceCollectionItems* Items() const noexcept { return FItems.get(); }
  // Assigns AValue's items.
  void SetItems(TZRLResourceCollectionItems* AValue);

 protected:
  // The next collection's answer; nil here.
  virtual TObject* DoGetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender);
  TZRLResourceListenerList* Listeners() const noexcept { return FListeners.get(); }
  // What this collection puts into the listener lists of the collections it asks.
  IRef<IZRLResourceChangeListener> Link() const;

 private:
  TOwned<TZRLResourceListenerList> FListeners;
  TOwned<TZRLResourceCollectionItems> FItems;
  IRef<TZRLResourceListenerLink> FLink;
  IRef<TZRLApplicationListenerLink> FApplicationLink;
};

// A collection that asks its master collection for the IDs it lacks, or the root without one.
class TZRLResourceCollection : public TZRLCustomResourceCollection {
  ZRL_CLASS(TZRLResourceCollection, TZRLCustomResourceCollection)
  ZRL_PUBLISHED(TZRLResourceCollection)

 public:
  using TZRLCustomResourceCollection::TZRLCustomResourceCollection;
  // Lets the master collection go.
  void BeforeDestruction() override;

  TZRLCustomResourceCollection* MasterCollection() const noexcept { return FMasterCollection; }
  // A new master refreshes every resource and tells every listener.
  void SetMasterCollection(TZRLCustomResourceCollection* AValue);

 protected:
  TObject* DoGetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TZRLCustomResourceCollection* FMasterCollection = nullptr;
};

// The class of the root collection and of the built-in skins' streams. Made free-standing it holds
// nothing until loaded; the root loads the day or night skin and loads it again when the night
// mode flips.
class TZRLRootResourceCollectionImpl : public TZRLCustomResourceCollection {
  ZRL_CLASS(TZRLRootResourceCollectionImpl, TZRLCustomResourceCollection)

 public:
  using TZRLCustomResourceCollection::TZRLCustomResourceCollection;

  // The built-in skins' resource names.
  static constexpr std::u16string_view DefaultSkinName = u"ZRLDEFAULTSKIN";
  static constexpr std::u16string_view DefaultSkinNameDark = u"ZRLDEFAULTSKIN_DARK";

  // ZRLDEFAULTSKIN, or ZRLDEFAULTSKIN_DARK in night mode, from AInstance, in one update. A program
  // without that skin gets an empty collection.
  void LoadDefaultSkin(HINST AInstance);
  // A flip of the night mode loads the other skin, from the module the root was loaded from.
  void Changed(TZRLApplicationChanges AChanges) override;
  // Fills the screen's cursor table, when there is an application: the system shapes under their
  // numbers, and the cursors the program draws itself, resources of type "CURSOR" in AInstance (a
  // cursor file whose first entry is a PNG): "CR_DRAG" for crDrag, "CR_REMOVE" for -25 and
  // "CR_DRAGLINK" for -26. An entry whose shape or picture is missing is left as it is.
  static void InstallCursors(HINST AInstance);

 private:
  HINST FSkinInstance = nullptr;
  bool FFollowsNightMode = false;
};

// The collection at the end of every chain: the built-in root once the library has started, or the
// one a test sets. Without one, lookups answer nil and listeners are not kept.
class TZRLRootResourceCollection {
 public:
  TZRLRootResourceCollection() = delete;

  // The root; with ACreate it is made when there is none (and the program is not ending).
  using TInstanceFunc = TZRLCustomResourceCollection* (*)(bool ACreate);
  // nullptr takes the root away again. Answers the function that was set, so that a caller that
  // lends a root of its own can put the one before back.
  static TInstanceFunc SetInstanceFunc(TInstanceFunc AFunc) noexcept;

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

// Stores AValue in AField: nothing and False when it is there already; else AListener and
// ANotifyComponent's free notification leave the old collection and join the new one.
bool zrSetResourceCollection(TZRLCustomResourceCollection*& AField, TComponent* ANotifyComponent,
                             const IRef<IZRLResourceChangeListener>& AListener, TZRLCustomResourceCollection* AValue);

// Every published property of AObject that holds an object other than a component: one that takes
// a colour schema gets ASchema, any other is walked the same way.
void zrApplyColorSchema(TObject* AObject, TZRLColorSchema ASchema);

// The library's start registers the collection classes and makes the built-in root (from the
// program's module) the one TZRLRootResourceCollection answers, made on first use; its end stops
// making it and frees it.
void InitializeResourceCollections();
void FinalizeResourceCollections();
