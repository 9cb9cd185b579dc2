#include "Platform/Classes/Component.h"

#include <algorithm>

#include "Platform/Classes/List.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Properties.h"
#include "Platform/System/StringUtils.h"

ZRL_IMPLEMENT_CLASS(TComponent, IInterface)
ZRL_IMPLEMENT_CLASS(TComponentWatch)

void TComponent::PublishProperties(TClassPublisher<TComponent>& P) {
  P.Property(u"Name", &TComponent::Name, &TComponent::SetName).Stored(false);  // streams write it apart
  P.Property(u"Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
}

namespace {
bool IsIdentifier(const UnicodeString& AName) {
  if (AName.empty()) return false;
  auto isLetter = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80;
  };
  if (!isLetter(AName[0])) return false;
  return std::all_of(AName.begin() + 1, AName.end(),
                     [&](char16_t c) { return isLetter(c) || (c >= u'0' && c <= u'9'); });
}

void EraseFirst(std::vector<TComponent*>& AList, TComponent* AItem) {
  auto it = std::find(AList.begin(), AList.end(), AItem);
  if (it != AList.end()) AList.erase(it);
}
}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Only for a component deleted without Free (on the stack, or when its construction failed):
  // nobody may keep a pointer to it, though what it tells them reaches only this class's part now.
  TReleaseErrors errors;
  TearDown(errors);
  errors.Report();
}

void TComponent::BeforeDestruction() {
  TReleaseErrors errors;
  TearDown(errors);
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TComponent::TearDown(TReleaseErrors& AErrors) {
  Destroying();
  AErrors.Run([this] { RemoveFreeNotifications(); });
  AErrors.Run([this] { DestroyComponents(); });
  if (FOwner) {
    AErrors.Run([this] { FOwner->RemoveComponent(this); });
    // The owner's Notification raised before its base could take the component out.
    if (FOwner) FOwner->Remove(this);
  }
}

TComponent* TComponent::Components(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= ComponentCount()) ListIndexError(AIndex);
  return FComponents.Items(AIndex);
}

int32_t TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  return FOwner->FComponents.IndexOf(const_cast<TComponent*>(this));
}

void TComponent::SetComponentIndex(int32_t AValue) {
  if (!FOwner) return;
  const int32_t current = ComponentIndex();
  if (current < 0) return;
  AValue = std::clamp(AValue, 0, FOwner->ComponentCount() - 1);
  FOwner->FComponents.Move(current, AValue);
}

TComponent* TComponent::FindComponent(const UnicodeString& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::SetName(const UnicodeString& ANewName) {
  if (FName == ANewName) return;
  if (!ANewName.empty() && !IsIdentifier(ANewName))
    throw EComponentError(u"'" + ANewName + u"' is not a valid component name");
  if (FOwner)
    FOwner->ValidateRename(this, FName, ANewName);
  else
    ValidateRename(nullptr, FName, ANewName);
  FName = ANewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const UnicodeString& ACurName, const UnicodeString& ANewName) {
  if (AComponent && !SameText(ACurName, ANewName) && AComponent->FOwner == this && FindComponent(ANewName))
    throw EComponentError(u"A component named " + ANewName + u" already exists");
}

void TComponent::InsertComponent(TComponent* AComponent) {
  for (const TComponent* owner = this; owner; owner = owner->FOwner)
    if (owner == AComponent) throw EComponentError(u"A component cannot be owned by itself or by a component it owns");
  ValidateInsert(AComponent);
  // A component has one owner: it leaves the old one's list before joining this one.
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  ValidateRename(AComponent, u"", AComponent->FName);
  Insert(AComponent);
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.Add(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  AComponent->FOwner = nullptr;
  FComponents.Remove(AComponent);
}

void TComponent::DestroyComponents() {
  TReleaseErrors errors;
  while (FComponents.Count() > 0) {
    TComponent* instance = FComponents.Items(FComponents.Count() - 1);
    // A component that others watch must be removed through the owner so that they hear of it.
    if (instance->FComponentState.Contains(csFreeNotification) ||
        (FComponentState.Contains(csDesigning) && FComponentState.Contains(csInline)))
      errors.Run([&] { RemoveComponent(instance); });
    // Out of the list first, so that neither a raising notification nor a child that refuses to
    // go can stop the loop.
    Remove(instance);
    errors.Run([instance] { Free(instance); });
  }
  errors.Raise();
}

void TComponent::Destroying() {
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::Notification(TComponent* AComponent, TOperation AOperation) {
  // A component that goes takes every link with it, however many were asked for.
  if (AOperation == opRemove && AComponent) ForgetPartner(AComponent);
  // The last first. A notified component may free or add siblings: those freed meanwhile are not
  // told, those added hear of the next operation.
  FComponents.WalkBackward([&](TComponent* AChild) { AChild->Notification(AComponent, AOperation); });
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // Components of one owner hear of each other through the owner anyway.
  if (!FOwner || AComponent->FOwner != FOwner) {
    // Every request is a link of its own, listed on both sides: two properties of one component
    // (a menu's popup component and that component's popup menu) each keep theirs when the other
    // lets go of its partner.
    FFreeNotifies.push_back(AComponent);
    AComponent->FFreeNotifies.push_back(this);
    AComponent->FComponentState.Include(csFreeNotification);
  }
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  // Only when this pair is linked: one side's list holds the other as often as the other's holds it.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) return;
  EraseFirst(FFreeNotifies, AComponent);
  EraseFirst(AComponent->FFreeNotifies, this);
  UpdateFreeNotificationState();
  AComponent->UpdateFreeNotificationState();
}

void TComponent::ForgetPartner(TComponent* AComponent) {
  std::erase(FFreeNotifies, AComponent);
  std::erase(AComponent->FFreeNotifies, this);
  UpdateFreeNotificationState();
  AComponent->UpdateFreeNotificationState();
}

void TComponent::UpdateFreeNotificationState() {
  if (FFreeNotifies.empty()) FComponentState.Exclude(csFreeNotification);
}

void TComponent::RemoveFreeNotifications() {
  // Each partner's Notification unhooks both sides, which shrinks the list.
  TReleaseErrors errors;
  while (!FFreeNotifies.empty()) {
    TComponent* partner = FFreeNotifies.back();
    errors.Run([&] { partner->Notification(this, opRemove); });
    // An override that raised or did not pass the call on to the base left the partner hooked.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), partner) != FFreeNotifies.end())
      ForgetPartner(partner);
  }
  errors.Raise();
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetDesigning(bool AValue, bool ASetChildren) {
  if (AValue)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  if (ASetChildren)
    for (TComponent* c : FComponents) c->SetDesigning(AValue);
}

void TComponentWatch::Watch(TComponent* AComponent) {
  if (FWatched == AComponent) return;
  if (FWatched) RemoveFreeNotification(FWatched);
  FWatched = AComponent;
  if (AComponent) FreeNotification(AComponent);
}

void TComponentWatch::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FWatched) FWatched = nullptr;
}
