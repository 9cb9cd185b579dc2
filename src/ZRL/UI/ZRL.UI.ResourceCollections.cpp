#include "ZRL/UI/ZRL.UI.ResourceCollections.h"

#include "Platform/System/Guards.h"

ZRL_IMPLEMENT_CLASS(TZRLCustomResourceCollection, IZRLResourceProvider, IZRLResourceChangeNotifier, IZRLUpdateLock)

// ==== TZRLCustomResourceCollection ====

TZRLCustomResourceCollection::TZRLCustomResourceCollection(TComponent* AOwner)
    : TZRLComponent(AOwner), FListeners(MakeOwned<TZRLResourceListenerList>(0)) {}

TZRLCustomResourceCollection::~TZRLCustomResourceCollection() = default;

void TZRLCustomResourceCollection::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FListeners->NotifyRemoving(this); });
  errors.Run([this] { FListeners->Clear(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TObject* TZRLCustomResourceCollection::GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass,
                                                   TObject* ASender) {
  return DoGetResource(ID, AResourceClass, ASender);
}

TObject* TZRLCustomResourceCollection::DoGetResource(std::u16string_view /*ID*/, TZRLResourceClass /*AResourceClass*/,
                                                     TObject* /*ASender*/) {
  return nullptr;
}

void TZRLCustomResourceCollection::ListenerAdd(const IRef<IZRLResourceChangeListener>& AListener) {
  FListeners->Add(IRef<IInterface>(AListener));
}

void TZRLCustomResourceCollection::ListenerRemove(IZRLResourceChangeListener* AListener) {
  FListeners->Remove(AListener);
}

void TZRLCustomResourceCollection::BeginUpdate() { FListeners->NotifyBeginUpdate(); }

void TZRLCustomResourceCollection::EndUpdate() { FListeners->NotifyEndUpdate(); }

void TZRLCustomResourceCollection::ResourceChanged(TZRLResource* AResource) {
  const auto update = UpdateGuard(*this);
  FListeners->NotifyResourceChanged(this, AResource);
}

// ==== TZRLRootResourceCollection ====

namespace {
TZRLRootResourceCollection::TInstanceFunc& InstanceFunc() noexcept {
  static TZRLRootResourceCollection::TInstanceFunc func = nullptr;
  return func;
}

TZRLCustomResourceCollection* Root(bool ACreate) {
  const TZRLRootResourceCollection::TInstanceFunc func = InstanceFunc();
  return func ? func(ACreate) : nullptr;
}
}  // namespace

void TZRLRootResourceCollection::SetInstanceFunc(TInstanceFunc AFunc) noexcept { InstanceFunc() = AFunc; }

TZRLCustomResourceCollection* TZRLRootResourceCollection::GetInstance() { return Root(true); }

bool TZRLRootResourceCollection::HasInstance() { return Root(false) != nullptr; }

TObject* TZRLRootResourceCollection::GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass,
                                                 TObject* ASender) {
  TZRLCustomResourceCollection* root = Root(true);
  return root ? root->GetResource(ID, AResourceClass, ASender) : nullptr;
}

bool TZRLRootResourceCollection::GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender,
                                             TObject*& AResource) {
  AResource = GetResource(ID, AResourceClass, ASender);
  return AResource != nullptr;
}

void TZRLRootResourceCollection::ListenerAdd(const IRef<IZRLResourceChangeListener>& AListener) {
  if (TZRLCustomResourceCollection* root = Root(true)) root->ListenerAdd(AListener);
}

void TZRLRootResourceCollection::ListenerRemove(IZRLResourceChangeListener* AListener) {
  if (TZRLCustomResourceCollection* root = Root(false)) root->ListenerRemove(AListener);
}
