#pragma once
// The base classes of the library: how objects answer interfaces (with or without a reference
// count), how changes are batched under update locks, and how dying objects release their links.

#include "Platform/Classes/Collection.h"
#include "Platform/Classes/Component.h"
#include "Platform/Classes/Persistent.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Sets.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"

enum TZRLPersistentChange : uint8_t { apcStruct, apcLayout, apcContent };
using TZRLPersistentChanges = TSet<TZRLPersistentChange, 8>;

class IZRLUpdateLock : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLUpdateLock, "{7D4A7E68-7D1A-4D48-915D-287DC1D0EE9C}")
 public:
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
};

// A reference-counted object: freed when the last interface reference goes. Made with MakeCounted.
class TZRLInterfacedObject : public TInterfacedObject {
  ZRL_CLASS(TZRLInterfacedObject, TInterfacedObject)
};

// Objects that answer interfaces without a count: whoever made them frees them, after every interface
// reference to them has gone (debug builds check it at the Free).
class TZRLUnknownObject : public TNoRefCount<TObject> {
  ZRL_CLASS(TZRLUnknownObject, TObject)
};

class TZRLUnknownPersistent : public TNoRefCount<TPersistent> {
  ZRL_CLASS(TZRLUnknownPersistent, TPersistent)

 public:
  void BeforeDestruction() override;
  // Set as destruction begins: descendants skip notifications and repaints then.
  bool IsDestroying() const noexcept { return FIsDestroying; }

 private:
  bool FIsDestroying = false;
};

class TZRLCollectionItem : public TNoRefCount<TCollectionItem>, public virtual IZRLObjectLinksSupport {
  ZRL_CLASS(TZRLCollectionItem, TCollectionItem)

 public:
  using TNoRefCount::TNoRefCount;
  ~TZRLCollectionItem() override;
  void BeforeDestruction() override;
  bool IsDestroying() const noexcept { return FIsDestroying; }

 private:
  bool FIsDestroying = false;
};

// A collection whose item changes collapse into one DoUpdate(nullptr) while an update is open.
class TZRLCollection : public TNoRefCount<TCollection>, public virtual IZRLUpdateLock {
  ZRL_CLASS(TZRLCollection, TCollection)

 public:
  using TNoRefCount::TNoRefCount;

  void BeginUpdate() override;
  void EndUpdate() override;
  // Ends the update without reporting what changed inside it.
  void CancelUpdate();

 protected:
  void Update(TCollectionItem* AItem) override;
  virtual void DoUpdate(TCollectionItem* /*AItem*/) {}

 private:
  bool FHasChanges = false;
  int32_t FUpdateCount = 0;
};

// Persistent objects that batch their changes: setters call Changed with the kinds they touched, and
// DoChanged receives them at once, or once when the outermost update ends.
class TZRLLockablePersistent : public TZRLUnknownPersistent, public virtual IZRLUpdateLock {
  ZRL_CLASS(TZRLLockablePersistent, TZRLUnknownPersistent)

 public:
  // Copies ASource inside one update, so all its changes arrive in one DoChanged.
  void Assign(TPersistent* ASource) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  // Ends the update and drops the changes collected inside it.
  virtual void CancelUpdate();
  void Changed(TZRLPersistentChanges AChanges);
  int32_t LockCount() const noexcept { return FLockCount; }

 protected:
  virtual void DoAssign(TPersistent* ASource);
  virtual void DoChanged(TZRLPersistentChanges AChanges) = 0;

 private:
  TZRLPersistentChanges FChanges;
  int32_t FLockCount = 0;
};

class TZRLComponent : public TComponent, public virtual IZRLObjectLinksSupport {
  ZRL_CLASS(TZRLComponent, TComponent)

 public:
  using TComponent::TComponent;
  ~TZRLComponent() override;
  void BeforeDestruction() override;
  bool IsDestroying() const noexcept { return ComponentState().Contains(csDestroying); }
};

using TZRLProgressEvent = TMethod<void(TObject* Sender, float AProgress)>;

void zrCallNotifyEvent(TObject* ASender, const TNotifyEvent& AEvent);
// Reports APosition / ATotal as a percentage. ATotal must be above zero.
void zrCallProgressEvent(TObject* ASender, const TZRLProgressEvent& AEvent, int64_t APosition, int64_t ATotal);

// Stores AValue in a component field, moving ANotifier's free notification from the old value to the
// new one. False (and nothing done) when AValue is already there.
bool zrSetComponentField(TComponent*& AField, TComponent* ANotifier, TComponent* AValue);
template <class T>
bool zrSetComponentField(T*& AField, TComponent* ANotifier, T* AValue) {
  TComponent* field = AField;
  const bool changed = zrSetComponentField(field, ANotifier, static_cast<TComponent*>(AValue));
  AField = static_cast<T*>(field);
  return changed;
}

// Picks a name for AComponent that no component of its owner tree bears: ABaseName cut to an
// identifier (or the class name, without APrefix or its "T"), with a counter appended while taken.
void zrMakeUniqueComponentName(TComponent* AComponent, const UnicodeString& APrefix, const UnicodeString& ABaseName,
                               UnicodeString& AName);
