#include "ZRL/Base/ZRL.ObjectLinks.h"

#include <unordered_map>

#include "Platform/Classes/Component.h"
#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Classes.Collections.List.h"
#include "ZRL/Base/ZRL.Threading.h"

namespace {
// Whatever is linked to one registered object. Its lists are made on first use and keep the order
// of registration; duplicates count (registering twice needs unregistering twice).
class TZRLObjectLink : public TObject {
  ZRL_CLASS(TZRLObjectLink, TObject)

 public:
  explicit TZRLObjectLink(TObject* AObject) : FObject(AObject) {}

  // The release steps, all of them whatever a listener raises; keeps the listeners' errors.
  // ARegistryLock guards the bridge lists of other links.
  void ReleaseLinks(TZRLCriticalSection& ARegistryLock, TReleaseErrors& AErrors);

  TZRLList<TZRLObjectLink*>& Bridges() { return Lazy(FBridges); }
  TZRLInterfaceList& Extensions() { return Lazy(FExtensions); }
  TZRLList<IRef<IZRLObjectRemoveNotify>>& RemoveListeners() { return Lazy(FRemoveListeners); }
  TZRLList<TZRLWeakReference>& WeakReferences() { return Lazy(FWeakReferences); }

  TObject* FObject;
  TOwned<TZRLList<TZRLObjectLink*>> FBridges;
  TOwned<TZRLInterfaceList> FExtensions;
  TOwned<TZRLList<IRef<IZRLObjectRemoveNotify>>> FRemoveListeners;
  TOwned<TZRLList<TZRLWeakReference>> FWeakReferences;

 private:
  template <class TList>
  static TList& Lazy(TOwned<TList>& AList) {
    if (!AList) AList = MakeOwned<TList>();
    return *AList;
  }
};
ZRL_IMPLEMENT_CLASS(TZRLObjectLink)

// Releases the links of plain components, which do not release themselves, as they are destroyed.
class TFreeNotifier : public TComponent {
  ZRL_CLASS(TFreeNotifier, TComponent)

 public:
  TFreeNotifier() : TComponent(nullptr) {}

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    TComponent::Notification(AComponent, AOperation);
    // A listener's error reaches the component's Free, which raises it once the component is gone.
    if (AOperation == opRemove) TZRLObjectLinks::Release(AComponent);
  }
};
ZRL_IMPLEMENT_CLASS(TFreeNotifier)

// The registry: one lock over the map of links, and the notifier that watches plain components.
class TRegistry {
 public:
  static TRegistry& Instance() {
    static TRegistry registry;
    return registry;
  }
  // After the program's end has freed the registry, releases find nothing to do.
  static bool Gone() noexcept { return FGone; }

  ~TRegistry() {
    // Links still registered go with the registry, running their release steps.
    while (!FLinks.empty()) {
      TZRLObjectLink* link = FLinks.begin()->second;
      FLinks.erase(FLinks.begin());
      TReleaseErrors errors;
      link->ReleaseLinks(FLock, errors);
      delete link;
      errors.Report();
    }
    FNotifier.reset();
    FGone = true;
  }

  TZRLCriticalSection& Lock() noexcept { return FLock; }

  // With the lock held.
  TZRLObjectLink* Find(TObject* AObject) const {
    const auto it = FLinks.find(AObject);
    return it == FLinks.end() ? nullptr : it->second;
  }

  // With the lock held. Raises for an object that can have no links.
  TZRLObjectLink* Obtain(TObject* AObject) {
    if (TZRLObjectLink* link = Find(AObject)) return link;
    if (!AObject || !AObject->ClassType()->FindInterface(IZRLObjectLinksSupport::IID)) {
      auto* component = Cast<TComponent>(AObject);
      if (!component) throw Exception(u"Object must implement the IZRLObjectLinksSupport interface");
      if (!FNotifier) FNotifier = MakeOwned<TFreeNotifier>();
      component->FreeNotification(FNotifier.get());
    }
    TOwned<TZRLObjectLink> link = MakeOwned<TZRLObjectLink>(AObject);
    FLinks.emplace(AObject, link.get());
    return link.release();
  }

  // With the lock held: a link that holds nothing any more leaves the map and goes. An object may
  // be linked for a moment while it is being freed, after its own release (a handler's guard of
  // it): an empty link left behind would stand for whatever object is made next at that address,
  // and a plain component made there would never be watched, so its weak references would outlive
  // it.
  void DropIfEmpty(TZRLObjectLink* ALink) {
    const auto empty = [](const auto& AList) { return !AList || AList->Count() == 0; };
    if (!ALink || !empty(ALink->FWeakReferences) || !empty(ALink->FRemoveListeners) ||
        !empty(ALink->FExtensions) || !empty(ALink->FBridges))
      return;
    // A plain component was asked to tell the notifier when it goes; each request counts, so the
    // one made with the link goes with it.
    if (FNotifier && !ALink->FObject->ClassType()->FindInterface(IZRLObjectLinksSupport::IID))
      if (auto* component = Cast<TComponent>(ALink->FObject)) component->RemoveFreeNotification(FNotifier.get());
    FLinks.erase(ALink->FObject);
    delete ALink;
  }

  // With the lock held: the link leaves the map and belongs to the caller.
  TZRLObjectLink* Take(TObject* AObject) {
    const auto it = FLinks.find(AObject);
    if (it == FLinks.end()) return nullptr;
    TZRLObjectLink* link = it->second;
    FLinks.erase(it);
    return link;
  }

  template <class F>
  void ForEach(F&& AAction) {
    for (auto& [object, link] : FLinks) AAction(*link);
  }

 private:
  TRegistry() : FLock(nullptr, u"TZRLObjectLinks") {}

  TZRLCriticalSection FLock;
  std::unordered_map<TObject*, TZRLObjectLink*> FLinks;  // owns the links
  TOwned<TFreeNotifier> FNotifier;
  static inline bool FGone = false;
};

// The index of AItem in a list of references, compared by pointer (a temporary reference to an
// interface nobody holds would free its object).
template <class I>
int32_t IndexOfReference(const TZRLList<IRef<I>>& AList, I* AItem, TDirection ADirection = TDirection::FromBeginning) {
  if (ADirection == TDirection::FromBeginning) {
    for (int32_t i = 0; i < AList.Count(); ++i)
      if (AList.GetItem(i).get() == AItem) return i;
  } else {
    for (int32_t i = AList.Count() - 1; i >= 0; --i)
      if (AList.GetItem(i).get() == AItem) return i;
  }
  return -1;
}

template <class I>
void RemoveReference(TZRLList<IRef<I>>* AList, I* AItem) {
  if (!AList) return;
  const int32_t index = IndexOfReference(*AList, AItem);
  if (index >= 0) AList->Delete(index);
}

// The object's own answer to AIID (through QueryInterface when it has one).
bool ObjectAnswers(TObject* AObject, const TGUID& AIID, void** AObj) {
  if (IInterface* unknown = ObjectInterface(AObject)) return unknown->QueryInterface(AIID, AObj) == S_OK;
  return AObject->GetInterface(AIID, AObj);
}

void TZRLObjectLink::ReleaseLinks(TZRLCriticalSection& ARegistryLock, TReleaseErrors& AErrors) {
  if (FWeakReferences)
    for (const TZRLWeakReference& reference : *FWeakReferences) reference.Clear(reference.Field);

  // Other links' bridge lists are shared: they change only under the lock.
  {
    TZRLCriticalSectionGuard guard(ARegistryLock);
    if (FBridges) {
      while (FBridges->Count() > 0) {
        TZRLObjectLink* other = FBridges->Last();
        FBridges->Delete(FBridges->Count() - 1);
        if (other == this) continue;
        const int32_t index = other->Bridges().IndexOf(this, TDirection::FromEnd);
        if (index >= 0) other->Bridges().Delete(index);
      }
      FBridges.reset();
    }
  }

  // The link has left the map, so nothing else reaches these lists now.
  if (FRemoveListeners) {
    for (int32_t i = FRemoveListeners->Count() - 1; i >= 0; --i) {
      AErrors.Run([&] { FRemoveListeners->GetItem(i)->Removing(FObject); });
      FRemoveListeners->Delete(i);
    }
  }
  AErrors.Run([this] { FExtensions.reset(); });
}
}  // namespace

void TZRLObjectLinks::AddWeakReference(TObject* AObject, const TZRLWeakReference& AReference) {
  TRegistry& registry = TRegistry::Instance();
  TZRLCriticalSectionGuard guard(registry.Lock());
  registry.Obtain(AObject)->WeakReferences().Add(AReference);
}

void TZRLObjectLinks::RemoveWeakReference(TObject* AObject, void* AField) {
  TRegistry& registry = TRegistry::Instance();
  TZRLCriticalSectionGuard guard(registry.Lock());
  if (TZRLObjectLink* link = registry.Find(AObject); link && link->FWeakReferences) {
    link->FWeakReferences->Remove(TZRLWeakReference{AField, nullptr});
    registry.DropIfEmpty(link);
  }
}

void TZRLObjectLinks::RegisterRemoveListener(TObject* AObject, const IRef<IZRLObjectRemoveNotify>& AListener) {
  TRegistry& registry = TRegistry::Instance();
  TZRLCriticalSectionGuard guard(registry.Lock());
  registry.Obtain(AObject)->RemoveListeners().Add(AListener);
}

void TZRLObjectLinks::UnregisterRemoveListener(IZRLObjectRemoveNotify* AListener, TObject* AObject) {
  TRegistry& registry = TRegistry::Instance();
  TZRLCriticalSectionGuard guard(registry.Lock());
  if (!AObject) {
    registry.ForEach([&](TZRLObjectLink& ALink) { RemoveReference(ALink.FRemoveListeners.get(), AListener); });
  } else if (TZRLObjectLink* link = registry.Find(AObject)) {
    RemoveReference(link->FRemoveListeners.get(), AListener);
    registry.DropIfEmpty(link);
  }
}

void TZRLObjectLinks::RegisterExtension(TObject* AObject, const IRef<IInterface>& AExtension) {
  TRegistry& registry = TRegistry::Instance();
  TZRLCriticalSectionGuard guard(registry.Lock());
  registry.Obtain(AObject)->Extensions().Add(AExtension);
}

void TZRLObjectLinks::UnregisterExtension(TObject* AObject, IInterface* AExtension) {
  TRegistry& registry = TRegistry::Instance();
  TZRLCriticalSectionGuard guard(registry.Lock());
  if (TZRLObjectLink* link = registry.Find(AObject)) {
    RemoveReference(link->FExtensions.get(), AExtension);
    registry.DropIfEmpty(link);
  }
}

bool TZRLObjectLinks::GetExtension(TObject* AObject, const TGUID& AIID, void** AObj) {
  *AObj = nullptr;
  TRegistry& registry = TRegistry::Instance();
  TZRLCriticalSectionGuard guard(registry.Lock());
  TZRLObjectLink* link = registry.Find(AObject);
  if (!link) return false;
  if (link->FExtensions)
    for (int32_t i = link->FExtensions->Count() - 1; i >= 0; --i)
      if (link->FExtensions->GetItem(i)->QueryInterface(AIID, AObj) == S_OK) return true;
  if (link->FBridges)
    for (int32_t i = link->FBridges->Count() - 1; i >= 0; --i)
      if (ObjectAnswers(link->FBridges->GetItem(i)->FObject, AIID, AObj)) return true;
  *AObj = nullptr;
  return false;
}

void TZRLObjectLinks::RegisterBridge(TObject* AObject1, TObject* AObject2) {
  TRegistry& registry = TRegistry::Instance();
  TZRLCriticalSectionGuard guard(registry.Lock());
  TZRLObjectLink* link1 = registry.Obtain(AObject1);
  TZRLObjectLink* link2 = registry.Obtain(AObject2);
  link1->Bridges().Add(link2);
  link2->Bridges().Add(link1);
}

void TZRLObjectLinks::UnregisterBridge(TObject* AObject1, TObject* AObject2) {
  TRegistry& registry = TRegistry::Instance();
  TZRLCriticalSectionGuard guard(registry.Lock());
  TZRLObjectLink* link1 = registry.Find(AObject1);
  TZRLObjectLink* link2 = registry.Find(AObject2);
  if (!link1 || !link2) return;
  auto forget = [](TZRLObjectLink* AFrom, TZRLObjectLink* ALink) {
    if (!AFrom->FBridges) return;
    const int32_t index = AFrom->FBridges->IndexOf(ALink, TDirection::FromEnd);
    if (index >= 0) AFrom->FBridges->Delete(index);
  };
  forget(link1, link2);
  forget(link2, link1);
  registry.DropIfEmpty(link1);
  if (link2 != link1) registry.DropIfEmpty(link2);
}

void TZRLObjectLinks::Release(TObject* AObject) {
  if (!AObject || TRegistry::Gone()) return;
  TRegistry& registry = TRegistry::Instance();
  TZRLObjectLink* link;
  {
    TZRLCriticalSectionGuard guard(registry.Lock());
    link = registry.Take(AObject);
  }
  if (!link) return;
  // Outside the lock: listeners may use the registry, also from other threads.
  TReleaseErrors errors;
  link->ReleaseLinks(registry.Lock(), errors);
  delete link;
  errors.Raise();
}
