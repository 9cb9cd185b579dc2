/*
 * Turns a tree of user interface objects into a flat list of searchable texts, each with the
 * objects and captions that lead to it. Adapters read an object's texts, bounds and children; two
 * process-wide registries, one by object and one by class, hold them as plain pointers, so an
 * adapter must outlive its registration. The queue builder looks up an object's adapter, records
 * its texts and passes itself to the adapter, which hands the children back to Add, making the
 * walk recursive. Initialization registers the two control adapters, and finalization detaches the
 * object watch before the registries are freed.
 */
#include "ZRL/UI/Controls/ZRL.UI.Insight.h"

#include <utility>

#include "Platform/Controls/Controls.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"
#include "ZRL/Base/ZRL.Classes.Collections.Map.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"

ZRL_IMPLEMENT_CLASS(TZRLUIInsightCandidate)
ZRL_IMPLEMENT_CLASS(TZRLUIInsightSearchQueueBuilder)

namespace {

using TAdapterPointer = const TZRLUIInsightAdapter*;
using TObjectAdapters = TZRLDictionary<TObject*, TAdapterPointer>;

// Takes an object's own adapter out as the object goes: the registry is keyed by address, and an
// object made later at that address must not inherit it.
class TInsightObjectWatch : public TZRLInterfacedObject, public virtual IZRLObjectRemoveNotify {
  ZRL_CLASS(TInsightObjectWatch, TZRLInterfacedObject)

 public:
  explicit TInsightObjectWatch(TObjectAdapters* APerObject) noexcept : FPerObject(APerObject) {}
  // The object is on its way out, so its address serves only as a key here.
  void Removing(TObject* AObject) override {
    if (FPerObject) FPerObject->Remove(AObject);
  }
  // A counted reference held elsewhere can keep the watch alive longer than the registry; once
  // cut, a late Removing does nothing.
  void Cut() noexcept { FPerObject = nullptr; }

 private:
  TObjectAdapters* FPerObject;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TInsightObjectWatch, IZRLObjectRemoveNotify)

namespace {

// The two registries, made on first registration.
struct TInsightRegistries {
  TOwned<TObjectAdapters> PerObject;
  // Made together with PerObject and pointing into it without owning it.
  IRef<TInsightObjectWatch> ObjectWatch;
  TOwned<TZRLClassMap<TAdapterPointer>> PerClass;
};

// A function-local static is built on the first call, so registering from another unit's static
// initializer does not depend on the order of initialization.
TInsightRegistries& Registries() {
  static TInsightRegistries registries;
  return registries;
}

IRef<IZRLObjectRemoveNotify> WatchOf(const TInsightRegistries& ARegistries) {
  return IRef<IZRLObjectRemoveNotify>(ARegistries.ObjectWatch);
}

// A published text property by name; False when there is none or it is empty.
bool ReadTextProperty(TObject* AObject, std::u16string_view AName, UnicodeString& AValue) {
  // Cleared first, so a False answer leaves no text of an earlier call behind; Add reuses one
  // variable for all its queries.
  AValue.clear();
  const PPropInfo info = AObject ? GetPropInfo(AObject, AName) : nullptr;
  if (!info || !info->IsReadable()) return false;
  // A property of the right name but not of a string kind counts as absent.
  switch (info->PropType->Kind) {
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: AValue = GetPropValue(AObject, info).AsString(); break;
    default: return false;
  }
  return !AValue.empty();
}

// Maps both corners from client to screen coordinates: with the client origin at (300, 200), the
// rectangle (0, 0, 80, 20) becomes (300, 200, 380, 220).
TRect ToScreen(HWND AWnd, const TRect& R) {
  TPoint topLeft = R.TopLeft();
  TPoint bottomRight = R.BottomRight();
  ClientToScreen(AWnd, topLeft);
  ClientToScreen(AWnd, bottomRight);
  return TRect(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y);
}

}  // namespace

// ==== Adapters ====

bool TZRLUIInsightAdapter::GetBoundsOnScreen(TObject*, TRect&) const { return false; }

bool TZRLUIInsightAdapter::GetCaption(TObject*, UnicodeString& AValue) const {
  AValue.clear();
  return false;
}

void TZRLUIInsightAdapter::GetChildren(TObject*, TZRLUIInsightSearchQueueBuilder*) const {}

// Falls back on the object's caption, so an adapter that supplies only GetCaption already groups
// its children under that text.
bool TZRLUIInsightAdapter::GetGroupCaption(TObject* AObject, UnicodeString& AValue) const {
  return GetCaption(AObject, AValue);
}

bool TZRLUIInsightAdapter::GetKeywors(TObject*, UnicodeString& AValue) const {
  AValue.clear();
  return false;
}

bool TZRLUIInsightAdapter::MakeVisible(TObject*) const { return true; }

// BoundsRect is relative to the parent's client area, so the parent's window does the mapping, and
// it must exist and be visible.
bool TZRLUIInsightAdapterControl::GetBoundsOnScreen(TObject* AObject, TRect& ABounds) const {
  auto* control = Cast<TControl>(AObject);
  TWinControl* parent = control ? control->Parent() : nullptr;
  if (!parent || !parent->HandleAllocated() || !IsWindowVisible(parent->Handle())) return false;
  ABounds = ToScreen(parent->Handle(), control->BoundsRect());
  return true;
}

bool TZRLUIInsightAdapterControl::GetCaption(TObject* AObject, UnicodeString& AValue) const {
  return ReadTextProperty(AObject, u"Caption", AValue);
}

bool TZRLUIInsightAdapterControl::GetKeywors(TObject* AObject, UnicodeString& AValue) const {
  return ReadTextProperty(AObject, u"Hint", AValue);
}

// Measured from the control's own window, so no parent is needed, unlike for a plain control.
bool TZRLUIInsightAdapterWinControl::GetBoundsOnScreen(TObject* AObject, TRect& ABounds) const {
  auto* control = Cast<TWinControl>(AObject);
  if (!control || !control->HandleAllocated() || !IsWindowVisible(control->Handle())) return false;
  ABounds = ToScreen(control->Handle(), TRect(0, 0, control->Width(), control->Height()));
  return true;
}

void TZRLUIInsightAdapterWinControl::GetChildren(TObject* AObject, TZRLUIInsightSearchQueueBuilder* ABuilder) const {
  auto* control = Cast<TWinControl>(AObject);
  if (!control) return;
  // The children as they stand when the walk begins: an adapter may change nothing of them.
  std::vector<TControl*> children;
  for (int32_t i = 0; i < control->ControlCount(); ++i) children.push_back(control->Controls(i));
  // A hidden child is passed over with everything beneath it, since only Add descends further.
  for (TControl* child : children)
    if (child->Visible()) ABuilder->Add(child);
}

// ==== TZRLUIInsight ====

void TZRLUIInsight::Register(TClass AClass, const TZRLUIInsightAdapter* AAdapter) {
  TInsightRegistries& registries = Registries();
  if (!registries.PerClass) registries.PerClass = MakeOwned<TZRLClassMap<TAdapterPointer>>();
  registries.PerClass->Add(AClass, AAdapter);
}

void TZRLUIInsight::Register(TObject* AObject, const TZRLUIInsightAdapter* AAdapter) {
  TInsightRegistries& registries = Registries();
  if (!registries.PerObject) {
    registries.PerObject = MakeOwned<TObjectAdapters>();
    registries.ObjectWatch = MakeCounted<TInsightObjectWatch>(registries.PerObject.get());
  }
  // A second registration leaves here, before the listener is touched; otherwise the catch below
  // would remove the watch that the existing entry relies on.
  if (registries.PerObject->ContainsKey(AObject)) {
    registries.PerObject->Add(AObject, AAdapter);  // raises as the dictionary does
    return;
  }
  // Watched first: an object that can tell nobody of its going is refused before it is listed.
  TZRLObjectLinks::RegisterRemoveListener(AObject, WatchOf(registries));
  // A failed listing takes the watch back, so that an object is watched only while it is listed.
  try {
    registries.PerObject->Add(AObject, AAdapter);
  } catch (...) {
    TZRLObjectLinks::UnregisterRemoveListener(registries.ObjectWatch.get(), AObject);
    throw;
  }
}

void TZRLUIInsight::Unregister(TClass AClass) {
  if (TZRLClassMap<TAdapterPointer>* perClass = Registries().PerClass.get()) perClass->Remove(AClass);
}

void TZRLUIInsight::Unregister(TObject* AObject) {
  TInsightRegistries& registries = Registries();
  // Only a listed object is watched; one that went has left the list already.
  if (!registries.PerObject || !registries.PerObject->ContainsKey(AObject)) return;
  registries.PerObject->Remove(AObject);
  TZRLObjectLinks::UnregisterRemoveListener(registries.ObjectWatch.get(), AObject);
}

bool TZRLUIInsight::GetAdapter(TObject* AObject, const TZRLUIInsightAdapter*& AAdapter) {
  AAdapter = nullptr;
  if (!AObject) return false;
  const TInsightRegistries& registries = Registries();
  // An object's own adapter takes precedence over the one registered for its class.
  if (registries.PerObject && registries.PerObject->TryGetValue(AObject, AAdapter)) return true;
  return registries.PerClass && registries.PerClass->TryGetValue(AObject, AAdapter);
}

// ==== TZRLUIInsightCandidate ====

TZRLUIInsightCandidate::TZRLUIInsightCandidate(std::vector<TObject*> ALocation, UnicodeString ALocationText,
                                               UnicodeString AText)
    : FLocation(std::move(ALocation)), FLocationText(std::move(ALocationText)), FText(std::move(AText)) {}

// The copy has its own location list, but the objects in it are the same ones and are not owned.
TOwned<TZRLUIInsightCandidate> TZRLUIInsightCandidate::Clone() const {
  return MakeOwned<TZRLUIInsightCandidate>(FLocation, FLocationText, FText);
}

// ==== TZRLUIInsightSearchQueueBuilder ====

TZRLUIInsightSearchQueueBuilder::TZRLUIInsightSearchQueueBuilder(TZRLUIInsightCandidates* ATarget)
    : FCandidates(ATarget) {}

// An object without an adapter ends the walk on its branch. The object is pushed before its texts
// are recorded and its caption only afterwards, so a candidate's object path ends with the object
// itself while its location text names only the ancestors. For a form "Options" holding a group
// "View" with a check box "Grid", the candidate "Grid" has three objects and a location text made
// of "Options" and "View".
void TZRLUIInsightSearchQueueBuilder::Add(TObject* AObject) {
  const TZRLUIInsightAdapter* adapter = nullptr;
  if (!TZRLUIInsight::GetAdapter(AObject, adapter)) return;
  FNestedObjects.push_back(AObject);
  // Popped on scope exit, so the path stays balanced also when an adapter raises.
  const TScopeExit objectPopped([this] { FNestedObjects.pop_back(); });
  UnicodeString value;
  if (adapter->GetCaption(AObject, value)) AddCandidate(AObject, value);
  if (adapter->GetKeywors(AObject, value)) AddCandidate(AObject, value);
  if (adapter->GetGroupCaption(AObject, value) && !value.empty()) {
    FNestedCaptions.push_back(value);
    const TScopeExit captionPopped([this] { FNestedCaptions.pop_back(); });
    // Called inside this block because the caption must stay on the stack until the children are
    // done.
    adapter->GetChildren(AObject, this);
  } else {
    adapter->GetChildren(AObject, this);
  }
}

// Starts a walk below AObject: the object gives no candidate itself and joins neither the object
// path nor the captions.
void TZRLUIInsightSearchQueueBuilder::AddChildren(TObject* AObject) {
  const TZRLUIInsightAdapter* adapter = nullptr;
  if (TZRLUIInsight::GetAdapter(AObject, adapter)) adapter->GetChildren(AObject, this);
}

void TZRLUIInsightSearchQueueBuilder::AddCandidate(TObject*, const UnicodeString& AValue) {
  if (AValue.empty()) return;
  UnicodeString locationText;
  for (const UnicodeString& caption : FNestedCaptions) {
    if (!locationText.empty()) locationText += kLocationSeparator;
    locationText += caption;
  }
  // Both paths are stored as they stand now, because the stacks change as the walk goes on.
  FCandidates->Add(MakeOwned<TZRLUIInsightCandidate>(FNestedObjects, std::move(locationText), AValue));
}

// ==== Start and end ====

void InitializeUIInsight() {
  TZRLUIInsight::Register(TControl::StaticClass(), zrUIInsightAdapter<TZRLUIInsightAdapterControl>());
  // Windowed controls need their own adapter: they have children to walk and a window of their own
  // to measure.
  TZRLUIInsight::Register(TWinControl::StaticClass(), zrUIInsightAdapter<TZRLUIInsightAdapterWinControl>());
}

void FinalizeUIInsight() {
  TInsightRegistries& registries = Registries();
  TReleaseErrors errors;
  if (registries.ObjectWatch) {
    errors.Run([&registries] { TZRLObjectLinks::UnregisterRemoveListener(registries.ObjectWatch.get(), nullptr); });
    // The watch holds a bare pointer to PerObject, so it is cut before that dictionary is freed.
    registries.ObjectWatch->Cut();
    registries.ObjectWatch.reset();
  }
  errors.Run([&registries] { registries.PerObject.Free(); });
  errors.Run([&registries] { registries.PerClass.Free(); });
  // Raised last, so that an error in one step does not keep the later ones from running.
  errors.Raise();
}
