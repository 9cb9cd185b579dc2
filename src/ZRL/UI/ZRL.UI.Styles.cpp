/*
 * Keeps a control's resources in five index-keyed maps and carries changes between them, the
 * resource collections and the owning control. The collections hold the style only through FLink,
 * so it must be joined and cut in step with the style's life. A change from outside enters at
 * ResourceChanged and fans out to the maps inside an update; a change of the style's own resource
 * goes straight to Changed. Both routes end in DoChanged, which tells the owner. Lookups run the
 * other way, from a resource through GetResource to a collection.
 */
#include "ZRL/UI/ZRL.UI.Styles.h"

#include "Platform/Classes/Component.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"

ZRL_IMPLEMENT_CLASS(TZRLStyleColorsMap)
ZRL_IMPLEMENT_CLASS(TZRLStyleFontsMap)
ZRL_IMPLEMENT_CLASS(TZRLStyle, IZRLResourceProvider, IZRLResourceCollectionSetter, IZRLResourceCollection,
                    IZRLResourceChangeListener, IZRLColorSchema, IZRLObjectRemoveNotify)

void TZRLStyle::PublishProperties(TClassPublisher<TZRLStyle>& P) {
  P.Property(u"Collection", &TZRLStyle::Collection, &TZRLStyle::SetCollection);
}

// Each map gets the style as the owner of the resources it makes, which ResourceChanged later
// relies on to recognise them. The link is made here but joins no listener list until
// AfterConstruction.
TZRLStyle::TZRLStyle(TPersistent* AOwner)
    : FColors(MakeOwned<TZRLStyleColorsMap>(this)),
      FFonts(MakeOwned<TZRLStyleFontsMap>(this)),
      FIntegers(MakeOwned<TZRLStyleMap<TZRLResourceInteger>>(this)),
      FMargins(MakeOwned<TZRLStyleMap<TZRLResourceMargins>>(this)),
      FOwner(AOwner),
      FTextures(MakeOwned<TZRLStyleMap<TZRLResourceTexture>>(this)),
      FLink(MakeCounted<TZRLResourceListenerLink>(static_cast<IZRLResourceChangeListener*>(this),
                                                  static_cast<IZRLObjectRemoveNotify*>(this),
                                                  static_cast<IZRLUpdateLock*>(this))) {}

TZRLStyle::~TZRLStyle() {
  // Deleted without Free (its construction failed): nobody may reach it through the link.
  if (FLink) FLink->Cut();
}

// Wraps the one link object for ListenerAdd; ListenerRemove is given the same object through
// FLink.get(), so what joined is what leaves.
IRef<IZRLResourceChangeListener> TZRLStyle::Link() const { return IRef<IZRLResourceChangeListener>(FLink); }

void TZRLStyle::AfterConstruction() {
  inherited::AfterConstruction();
  TZRLRootResourceCollection::ListenerAdd(Link());
  BeginUpdate();
  // Runs on a raise from InitializeResources too, so the update begun above is always closed.
  const TScopeExit cancel([this] { CancelUpdate(); });
  InitializeResources();
}

void TZRLStyle::BeforeDestruction() {
  // Every step below runs even when an earlier one raises, and the inherited part comes last.
  TReleaseErrors errors;
  // Never ended: nothing the style does from here on is delivered.
  BeginUpdate();
  errors.Run([this] { TZRLRootResourceCollection::ListenerRemove(FLink.get()); });
  errors.Run([this] {
    if (TZRLCustomResourceCollection* collection = std::exchange(FCollection, nullptr))
      collection->ListenerRemove(FLink.get());
  });
  // Cut before the maps go, so a late call through the link cannot reach resources that are half
  // freed.
  FLink->Cut();
  errors.Run([this] { FIntegers.Free(); });
  errors.Run([this] { FTextures.Free(); });
  errors.Run([this] { FMargins.Free(); });
  errors.Run([this] { FColors.Free(); });
  errors.Run([this] { FFonts.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLStyle::Reset() {
  const auto update = UpdateGuard(*this);
  DoReset();
}

// A null resource can never pass for one of the style's own, so this takes the branch that
// resolves everything.
void TZRLStyle::Refresh() { ResourceChanged(nullptr, nullptr); }

void TZRLStyle::Refresh(TObject* AObject) {
  if (!AObject) return;
  for (PPropInfo info : GetPropList(AObject)) {
    if (info->PropType->Kind != tkClass || !info->IsReadable()) continue;
    // Judged by the property's declared class: a style held in a property declared as a plain
    // ancestor class is passed over.
    if (!info->PropType->ClassType || !info->PropType->ClassType->InheritsFrom(TZRLStyle::StaticClass())) continue;
    if (auto* style = Cast<TZRLStyle>(GetObjectProp(AObject, info))) style->Refresh();
  }
}

void TZRLStyle::ApplyColorSchema(TZRLColorSchema AValue) {
  const auto update = UpdateGuard(*this);
  EnumResources([AValue](TZRLResource* AResource) {
    if (const IRef<IZRLColorSchema> schema = Supports<IZRLColorSchema>(AResource)) schema->ApplyColorSchema(AValue);
  });
}

void TZRLStyle::EnumResources(const TZRLResourceEnumProc& AEnumProc) {
  FColors->EnumResources(AEnumProc);
  FFonts->EnumResources(AEnumProc);
  FIntegers->EnumResources(AEnumProc);
  FMargins->EnumResources(AEnumProc);
  FTextures->EnumResources(AEnumProc);
}

// The owner is asked only for its collection, not to do the lookup itself. A null result from the
// chosen collection is returned as it is, without trying the root.
TObject* TZRLStyle::GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) {
  TZRLCustomResourceCollection* collection = FCollection;
  if (!collection && FOwner) {
    if (const IRef<IZRLResourceCollection> owner = Supports<IZRLResourceCollection>(FOwner))
      collection = owner->GetCollection();
  }
  if (collection) return collection->GetResource(ID, AResourceClass, ASender);
  return TZRLRootResourceCollection::GetResource(ID, AResourceClass, ASender);
}

void TZRLStyle::SetCollection(TZRLCustomResourceCollection* AValue) {
  if (AValue == FCollection) return;
  // FCollection is nil while the listeners change hands and takes the new value only after
  // ListenerAdd has returned, so a raise in between leaves no collection set that the style does
  // not listen to.
  if (TZRLCustomResourceCollection* old = std::exchange(FCollection, nullptr)) old->ListenerRemove(FLink.get());
  if (AValue) AValue->ListenerAdd(Link());
  FCollection = AValue;
  ResourceChanged(this, nullptr);
}

void TZRLStyle::ResourceChanged(TObject* /*Sender*/, TZRLResource* AResource) {
  // The style's own resource has already changed, so nothing needs to resolve again and only the
  // owner must hear of it.
  if (AResource && AResource->Owner() == this) {
    Changed({apcStruct});
    return;
  }
  const auto update = UpdateGuard(*this);
  DoResourceChanged(AResource);
}

void TZRLStyle::Removing(TObject* AObject) {
  if (AObject && AObject == FCollection) SetCollection(nullptr);
}

void TZRLStyle::SetTargetDPI(int32_t AValue) {
  if (AValue == FTargetDPI) return;
  const auto update = UpdateGuard(*this);
  // Stored before the maps are told, so an override of DoSetTargetDPI that calls ScaleValue
  // already gets the new scale.
  FTargetDPI = AValue;
  DoSetTargetDPI(AValue);
}

void TZRLStyle::DoAssign(TPersistent* ASource) {
  auto* source = Cast<TZRLStyle>(ASource);
  if (!source) return;
  SetCollection(source->Collection());
  AssignResources(source);
  // The maps' Assign has replaced the resources, so they need this style's DPI. SetTargetDPI would
  // return early here, as the value itself has not changed.
  DoSetTargetDPI(FTargetDPI);
  Changed({apcStruct});
}

void TZRLStyle::DoChanged(TZRLPersistentChanges /*AChanges*/) {
  if (!FOwner) return;
  const IRef<IZRLResourceChangeListener> owner = Supports<IZRLResourceChangeListener>(FOwner);
  if (!owner) return;
  // Changes the owner makes to the style while it answers are dropped with this update; otherwise
  // they would call the owner again from within its own handler.
  BeginUpdate();
  const TScopeExit cancel([this] { CancelUpdate(); });
  owner->ResourceChanged(this, nullptr);
}

void TZRLStyle::AssignResources(TZRLStyle* ASource) {
  FColors->Assign(ASource->FColors.get());
  FMargins->Assign(ASource->FMargins.get());
  FTextures->Assign(ASource->FTextures.get());
  FFonts->Assign(ASource->FFonts.get());
  FIntegers->Assign(ASource->FIntegers.get());
}

// Clear frees the resource objects, so pointers taken from the maps earlier do not survive a
// reset.
void TZRLStyle::DoReset() {
  FColors->Clear();
  FFonts->Clear();
  FIntegers->Clear();
  FMargins->Clear();
  FTextures->Clear();
  InitializeResources();
}

void TZRLStyle::DoResourceChanged(TZRLResource* AResource) {
  FColors->ResourceChanged(AResource);
  FMargins->ResourceChanged(AResource);
  FTextures->ResourceChanged(AResource);
  FFonts->ResourceChanged(AResource);
  FIntegers->ResourceChanged(AResource);
}

void TZRLStyle::DoSetTargetDPI(int32_t AValue) {
  FColors->SetTargetDPI(AValue);
  FFonts->SetTargetDPI(AValue);
  FIntegers->SetTargetDPI(AValue);
  FMargins->SetTargetDPI(AValue);
  FTextures->SetTargetDPI(AValue);
}

// At 144 DPI a value of 10 gives 10 * 144 / 96 = 15; at 96 DPI it comes back unchanged.
int32_t TZRLStyle::ScaleValue(int32_t AValue) const { return MulDiv(AValue, FTargetDPI, 96); }
