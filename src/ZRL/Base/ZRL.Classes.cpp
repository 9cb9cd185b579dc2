/*
 * Batches change reports and releases object links when objects die. The collection and the
 * lockable persistent count nested updates, remember that something changed and report it once
 * when the count returns to zero. Collection items and components release their links before the
 * inherited destruction steps, and again in the destructor for objects deleted directly. The
 * helpers at the end call events, swap component references and find free component names.
 */
#include "ZRL/Base/ZRL.Classes.h"

#include <cassert>
#include <climits>
#include <string>

#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "Platform/System/Guards.h"

ZRL_IMPLEMENT_CLASS(TZRLInterfacedObject)
ZRL_IMPLEMENT_CLASS(TZRLUnknownObject, IInterface)
ZRL_IMPLEMENT_CLASS(TZRLUnknownPersistent, IInterface)
ZRL_IMPLEMENT_CLASS(TZRLCollectionItem, IInterface, IZRLObjectLinksSupport)
ZRL_IMPLEMENT_CLASS(TZRLCollection, IInterface, IZRLUpdateLock)
ZRL_IMPLEMENT_CLASS(TZRLLockablePersistent, IZRLUpdateLock)
ZRL_IMPLEMENT_CLASS(TZRLComponent, IZRLObjectLinksSupport)

// The uncounted bases

void TZRLUnknownPersistent::BeforeDestruction() {
  FIsDestroying = true;
  TPersistent::BeforeDestruction();
}

namespace {
// For an object deleted without Free: no weak reference may keep pointing at it.
void ReleaseLinksQuietly(TObject* AObject) noexcept {
  try {
    TZRLObjectLinks::Release(AObject);
  } catch (...) {
    ReportTeardownError();
  }
}
}  // namespace

TZRLCollectionItem::~TZRLCollectionItem() { ReleaseLinksQuietly(this); }

void TZRLCollectionItem::BeforeDestruction() {
  FIsDestroying = true;
  TReleaseErrors errors;
  // Wrapped, so that a listener that raises here does not keep the inherited steps from running.
  errors.Run([this] { TZRLObjectLinks::Release(this); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// TZRLCollection

void TZRLCollection::BeginUpdate() { ++FUpdateCount; }

void TZRLCollection::EndUpdate() {
  assert(FUpdateCount > 0 && "EndUpdate without BeginUpdate");
  --FUpdateCount;
  // Passes nullptr because more than one item may have changed since the update was opened.
  if (FUpdateCount == 0 && FHasChanges) Update(nullptr);
}

void TZRLCollection::CancelUpdate() {
  // One flag serves every nesting level, so cancelling an inner update also forgets the changes
  // made earlier in the outer one.
  FHasChanges = false;
  EndUpdate();
}

void TZRLCollection::Update(TCollectionItem* AItem) {
  FHasChanges = true;
  if (FUpdateCount == 0) {
    // Cleared before the call: a DoUpdate that opens and closes an update of its own would
    // otherwise be called again from EndUpdate.
    FHasChanges = false;
    DoUpdate(AItem);
  }
}

// TZRLLockablePersistent

void TZRLLockablePersistent::Assign(TPersistent* ASource) {
  if (ASource == this) return;
  const auto update = UpdateGuard(*this);  // what was copied so far is reported also on failure
  DoAssign(ASource);
}

void TZRLLockablePersistent::DoAssign(TPersistent* ASource) {
  if (ASource) ASource->AssignTo(this);
}

void TZRLLockablePersistent::BeginUpdate() { ++FLockCount; }

void TZRLLockablePersistent::EndUpdate() {
  // Unpaired calls are a caller's bug: the counter would go negative and swallow every later change.
  assert(FLockCount > 0 && "EndUpdate without BeginUpdate");
  --FLockCount;
  if (FLockCount == 0 && !FChanges.IsEmpty()) Changed(FChanges);
}

void TZRLLockablePersistent::CancelUpdate() {
  FChanges.Clear();
  EndUpdate();
}

void TZRLLockablePersistent::Changed(TZRLPersistentChanges AChanges) {
  // Kinds add up while locked: Changed with apcLayout, then with apcContent, inside one update
  // gives a single DoChanged with both.
  FChanges += AChanges;
  if (FLockCount == 0) {
    const TZRLPersistentChanges changes = FChanges;
    FChanges.Clear();  // before the call, so a raising DoChanged does not deliver them twice
    DoChanged(changes);
  }
}

// TZRLComponent

TZRLComponent::~TZRLComponent() { ReleaseLinksQuietly(this); }

void TZRLComponent::BeforeDestruction() {
  Destroying();  // listeners see IsDestroying
  TReleaseErrors errors;
  errors.Run([this] { TZRLObjectLinks::Release(this); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// Helpers

void zrCallNotifyEvent(TObject* ASender, const TNotifyEvent& AEvent) {
  if (AEvent.Assigned()) AEvent(ASender);
}

void zrCallProgressEvent(TObject* ASender, const TZRLProgressEvent& AEvent, int64_t APosition, int64_t ATotal) {
  // Divided as double and narrowed last; 1 of 4 gives 25.
  if (AEvent.Assigned())
    AEvent(ASender, static_cast<float>(static_cast<double>(APosition) / static_cast<double>(ATotal) * 100.0));
}

bool zrSetComponentField(TComponent*& AField, TComponent* ANotifier, TComponent* AValue) {
  if (AField == AValue) return false;
  if (AField) {
    // The old value must stop notifying ANotifier, which would otherwise still hear of a component
    // it no longer refers to.
    AField->RemoveFreeNotification(ANotifier);
    AField = nullptr;
  }
  if (AValue) {
    AField = AValue;
    AValue->FreeNotification(ANotifier);
  }
  return true;
}

namespace {
bool IsIdentifierChar(char16_t C) {
  return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') || C == u'_';
}

bool StartsWithText(const UnicodeString& AText, const UnicodeString& APrefix) {
  return AText.size() >= APrefix.size() && zrSameText(std::u16string_view(AText).substr(0, APrefix.size()), APrefix);
}

bool NameTakenBelow(const TComponent* ARoot, const UnicodeString& AName) {
  for (int32_t i = 0; i < ARoot->ComponentCount(); ++i) {
    const TComponent* child = ARoot->Components(i);
    // The root's own name is not compared, while AComponent's present name is when it sits below
    // the root, so it can count as taken.
    if (zrSameText(child->Name(), AName) || NameTakenBelow(child, AName)) return true;
  }
  return false;
}
}  // namespace

void zrMakeUniqueComponentName(TComponent* AComponent, const UnicodeString& APrefix, const UnicodeString& ABaseName,
                               UnicodeString& AName) {
  TComponent* root = AComponent;
  while (root->Owner()) root = root->Owner();

  // Only ASCII letters, digits and "_" survive; UTF-16 text has no lead bytes to pair up.
  UnicodeString base;
  for (char16_t c : ABaseName)
    if (IsIdentifierChar(c)) base.push_back(c);
  // A name may not be empty or start with a digit, so the class name goes in front: "1st" on a
  // TPanel with no prefix becomes "Panel1st".
  if (base.empty() || (base[0] >= u'0' && base[0] <= u'9')) {
    UnicodeString className = AComponent->ClassName();
    if (!APrefix.empty() && StartsWithText(className, APrefix))
      className.erase(0, APrefix.size());
    else if (!className.empty() && className[0] == u'T')
      className.erase(0, 1);
    base = className + base;
  }

  // An empty ABaseName is numbered from 1, any other is first tried bare. Stopping at INT32_MAX
  // keeps the counter from overflowing, at the price of a name that may be taken.
  for (int32_t counter = ABaseName.empty() ? 1 : 0;; ++counter) {
    AName = counter > 0 ? base + IntToStr(counter) : base;
    if (!NameTakenBelow(root, AName) || counter == INT32_MAX) return;
  }
}
