/*
 * Implements UI values such as colors, margins, integers, fonts and textures that hold a value of
 * their own or borrow it from another resource, the master. A resource hands its ID to the
 * provider its owner offers and, if the answer fits, registers a counted link with that master. A
 * change then travels from the master through its listener list to the dependents, which drop
 * their caches, look again and report on to their own listeners and owner. Update guards hold
 * reports back until a group of edits is done. Computed values are cached on reading, so whatever
 * alters an input must end in FlushCache.
 */
#include "ZRL/UI/ZRL.UI.Resources.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.FontCache.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/Graphics/ZRL.Utils.DPIAware.h"

ZRL_IMPLEMENT_CLASS(TZRLResourceListenerList)
ZRL_IMPLEMENT_CLASS(TZRLResourceListenerLink, IZRLResourceChangeListener, IZRLObjectRemoveNotify, IZRLUpdateLock)
ZRL_IMPLEMENT_CLASS(TZRLResource, IZRLResourceChangeNotifier, IZRLResourceChangeListener, IZRLObjectRemoveNotify)
ZRL_IMPLEMENT_CLASS(TZRLResourceColor, IZRLColorSchema)
ZRL_IMPLEMENT_CLASS(TZRLResourceMargins)
ZRL_IMPLEMENT_CLASS(TZRLResourceInteger)
ZRL_IMPLEMENT_CLASS(TZRLResourceFont, IZRLColorSchema, IZRLResourceProvider)
ZRL_IMPLEMENT_CLASS(TZRLResourceTexture, IZRLColorSchema, IZRLResourceProvider)
ZRL_IMPLEMENT_CLASS(TZRLGlyph)
ZRL_IMPLEMENT_ENUM(TZRLResourceFontAssignedValue, u"rfavName", u"rfavColor", u"rfavHeight", u"rfavQuality",
                   u"rfavStyle")

namespace {
// Opens an update that ends without delivering what changed inside it.
auto SilentUpdate(TZRLLockablePersistent& ATarget) {
  ATarget.BeginUpdate();
  // The target is captured by reference, so it must outlive the returned guard.
  return TScopeExit([&ATarget] { ATarget.CancelUpdate(); });
}
}  // namespace

// ==== TZRLResourceListenerList ====

void TZRLResourceListenerList::NotifyBeginUpdate() {
  Enum<IZRLUpdateLock>([](IZRLUpdateLock* AListener) { AListener->BeginUpdate(); });
}

void TZRLResourceListenerList::NotifyEndUpdate() {
  Enum<IZRLUpdateLock>([](IZRLUpdateLock* AListener) { AListener->EndUpdate(); });
}

// This can re-enter the list: a dependent that loses its master answers by calling ListenerRemove
// on it while the enumeration is still running.
void TZRLResourceListenerList::NotifyRemoving(TObject* AObject) {
  Enum<IZRLObjectRemoveNotify>([AObject](IZRLObjectRemoveNotify* AListener) { AListener->Removing(AObject); });
}

// A null AResource does not name a changed resource; receivers take it as a request to look up
// their master again (see TZRLResource::DoResourceChanged).
void TZRLResourceListenerList::NotifyResourceChanged(TObject* Sender, TZRLResource* AResource) {
  Enum<IZRLResourceChangeListener>(
      [Sender, AResource](IZRLResourceChangeListener* AListener) { AListener->ResourceChanged(Sender, AResource); });
}

// ==== TZRLResourceListenerLink ====

void TZRLResourceListenerLink::ResourceChanged(TObject* Sender, TZRLResource* AResource) {
  // The link is reference counted and may outlive the resource it forwards to, so the target is
  // tested on each call and a missing one makes the call do nothing.
  if (FListener) FListener->ResourceChanged(Sender, AResource);
}

void TZRLResourceListenerLink::Removing(TObject* AObject) {
  if (FRemoveNotify) FRemoveNotify->Removing(AObject);
}

// TZRLResource builds its link without an update lock, so for resources these two calls have no
// effect.
void TZRLResourceListenerLink::BeginUpdate() {
  if (FUpdateLock) FUpdateLock->BeginUpdate();
}

void TZRLResourceListenerLink::EndUpdate() {
  if (FUpdateLock) FUpdateLock->EndUpdate();
}

// ==== TZRLResource ====

void TZRLResource::PublishProperties(TClassPublisher<TZRLResource>& P) {
  P.Property(u"ID", &TZRLResource::ID, &TZRLResource::SetID).Stored(&TZRLResource::IsIDStored);
}

// Just sets up the members. Work that relies on virtual methods waits for AfterConstruction,
// because a call made here would not reach the overrides of a derived class.
TZRLResource::TZRLResource(TPersistent* AOwner)
    : FListeners(MakeOwned<TZRLResourceListenerList>(0)),
      FOwner(AOwner),
      FLink(MakeCounted<TZRLResourceListenerLink>(static_cast<IZRLResourceChangeListener*>(this),
                                                  static_cast<IZRLObjectRemoveNotify*>(this), nullptr)) {}

TZRLResource::~TZRLResource() {
  // Deleted without Free (its construction failed): nobody may reach it through the link.
  if (FLink) FLink->Cut();
}

void TZRLResource::AfterConstruction() {
  inherited::AfterConstruction();
  {
    // Filling in the defaults is not a change to report. The inner block ends this silent update
    // before the resource joins its owner, so later changes are delivered normally.
    const auto update = SilentUpdate(*this);
    // Written directly, since SetTargetDPI would trigger TargetDPIChanged. It must come before
    // Initialize, where a texture already chooses its image by this value.
    FTargetDPI = 96;
    Initialize();
    // SetID skips the lookup when the ID stays the same, so the reset inside Initialize does not
    // guarantee that one was made.
    ResolveMaster();
  }
  if (FOwner && FOwner != this) {
    if (const IRef<IZRLResourceChangeNotifier> notifier = Supports<IZRLResourceChangeNotifier>(FOwner)) {
      notifier->ListenerAdd(Link());
      // Remembered so that BeforeDestruction leaves the owner's list only if this resource really
      // joined it.
      FJoinedOwner = true;
    }
  }
}

// Leaves in a fixed order: first the owner's list, then the dependents are told, then the master
// is released, and the link is cut last. The dependents are told while this object is still whole,
// because they call back to take themselves off its list.
void TZRLResource::BeforeDestruction() {
  TReleaseErrors errors;
  // Never ended: nothing this resource does from here on is delivered.
  BeginUpdate();
  errors.Run([this] {
    if (!FJoinedOwner) return;
    FJoinedOwner = false;
    if (const IRef<IZRLResourceChangeNotifier> notifier = Supports<IZRLResourceChangeNotifier>(FOwner))
      notifier->ListenerRemove(FLink.get());
  });
  // Each dependent looks for a new master with this object excluded, so a provider that still
  // answers with it cannot get it linked again.
  errors.Run([this] { FListeners->NotifyRemoving(this); });
  // The pointer is cleared without SetMaster, which would go on to MasterChanged and make a dying
  // resource work out a new state.
  errors.Run([this] {
    if (TZRLResource* master = std::exchange(FMaster, nullptr)) master->ListenerRemove(FLink.get());
  });
  // Others may still hold counted references to the link. After the cut their calls no longer
  // arrive here.
  FLink->Cut();
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// Lists are given the link and not the resource itself, so an entry that is kept too long refers
// to a small counted object instead of a destroyed resource.
IRef<IZRLResourceChangeListener> TZRLResource::Link() const { return IRef<IZRLResourceChangeListener>(FLink); }

void TZRLResource::ListenerAdd(const IRef<IZRLResourceChangeListener>& AListener) {
  FListeners->Add(IRef<IInterface>(AListener));
}

void TZRLResource::ListenerRemove(IZRLResourceChangeListener* AListener) { FListeners->Remove(AListener); }

// The caches go before DoResourceChanged runs, because the handlers and those they notify may read
// values at once. The guard gathers the reports made on the way.
void TZRLResource::ResourceChanged(TObject* Sender, TZRLResource* AResource) {
  const auto update = UpdateGuard(*this);
  FlushCache();
  DoResourceChanged(Sender, AResource);
}

void TZRLResource::Removing(TObject* AObject) {
  // The second test covers a null object arriving while there is no master; the comparison alone
  // would let that pair through.
  if (AObject != FMaster || !FMaster) return;
  const auto update = UpdateGuard(*this);
  ResolveMaster(AObject);
}

// Finding the same master again reports nothing: SetMaster returns early and the resource has
// merely lost its caches.
void TZRLResource::Refresh() {
  FlushCache();
  ResolveMaster();
}

// The copy is created without an owner and so has no provider to ask. It takes over the ID but
// finds no master for it.
TOwned<TZRLResource> TZRLResource::Clone() {
  TOwned<TZRLResource> result(CreateObject<TZRLResource>(ClassType(), static_cast<TPersistent*>(nullptr)));
  result->Assign(this);
  return result;
}

void TZRLResource::DrawPreview(TCanvas* ACanvas, const TRect& R) {
  const TRect textRect = zrRectInflate(R, -2, -2);
  if (textRect.IsEmpty()) return;
  HDC dc = ACanvas->Handle();
  const int32_t oldMode = SetBkMode(dc, TRANSPARENT);
  const TColor oldColor = SetTextColor(dc, ACanvas->Font()->Color());
  // Set up before drawing, so the device context gets its text mode and color back even if the
  // drawing throws.
  const TScopeExit restore([dc, oldMode, oldColor] {
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
  });
  zrDrawAlignedText(dc, ToString(), textRect, taLeftJustify, taVerticalCenter, true);
}

// Splits R into a square sample as wide as R is high and the text beside it. For R = (0, 0, 100,
// 20) the sample is 0..20 and the text gets 20..100. If R is narrower than it is high, the sample
// takes the full width and the empty text part is skipped by DrawPreview.
void TZRLResource::DrawPreviewWithSample(TCanvas* ACanvas, const TRect& R, TAlphaColor AColor) {
  const int32_t side = R.Height();
  if (side <= 0 || R.Width() <= 0) return;
  const TRect sample(R.Left, R.Top, std::min(R.Left + side, R.Right), R.Bottom);
  zrDrawColorPreview(ACanvas, sample, AColor);
  TRect text = R;
  text.Left = sample.Right;
  // The call names the base class on purpose: overrides of DrawPreview call this method, and a
  // virtual call would come straight back here without end.
  TZRLResource::DrawPreview(ACanvas, text);
}

// The ID moves along only while it still equals the old default. With default "A" replaced by "B",
// an ID of "A" becomes "B", but an ID of "X" stays "X".
void TZRLResource::InitailizeDefaults(std::u16string_view DefaultID) {
  const UnicodeString oldDefault = std::exchange(FDefaultID, UnicodeString(DefaultID));
  if (FID == oldDefault) SetID(FDefaultID);
}

// Turns a class name into a short type name: TZRLResourceColor gives "Color" and TZRLGlyph gives
// "Glyph".
UnicodeString TZRLResource::TypeName(TZRLResourceClass AClass) {
  if (!AClass) return {};
  std::u16string_view name = AClass->ClassName();
  // The glyph is a texture class of its own: its name has no "Resource" in it.
  for (std::u16string_view prefix : {u"TZRLResource", u"TZRL"}) {
    // The longer prefix is tried first. The size test avoids an empty result: a class named just
    // TZRLResource fails on the first prefix and comes out as "Resource" through the second.
    if (name.starts_with(prefix) && name.size() > prefix.size()) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  return UnicodeString(name);
}

// Demands exactly the same class, not a descendant. The DoEqualsValues overrides depend on this
// when they cast their argument without a check.
bool TZRLResource::EqualsValues(TZRLResource* AResource) {
  return AResource && AResource->ClassType() == ClassType() && DoEqualsValues(AResource);
}

void TZRLResource::Reset() {
  const auto update = UpdateGuard(*this);
  DoReset();
  FlushCache();
}

// Joins the ID and the value when both exist, as in "Accent - 10", and otherwise returns whichever
// one is not empty.
UnicodeString TZRLResource::ToString() const {
  const UnicodeString value = ValueToString();
  if (FID.empty()) return value;
  if (value.empty()) return FID;
  return FID + u" - " + value;
}

// Reports no change by itself. Listeners hear of a new ID when it leads to a different master,
// through SetMaster and MasterChanged.
void TZRLResource::SetID(const UnicodeString& AValue) {
  if (FID == AValue) return;
  FID = AValue;
  ResolveMaster();
}

void TZRLResource::SetTargetDPI(int32_t AValue) {
  // Clamped before the comparison, so repeating an out-of-range value is not mistaken for a
  // change.
  AValue = zrClampDPI(AValue);
  if (AValue == FTargetDPI) return;
  FTargetDPI = AValue;
  TargetDPIChanged();
}

void TZRLResource::DoAssign(TPersistent* ASource) {
  auto* source = Cast<TZRLResource>(ASource);
  // The source must be of this class or a descendant of it. The AssignValue overrides rely on that
  // for their static casts.
  if (!source || !source->InheritsFrom(ClassType())) return inherited::DoAssign(ASource);
  // The ID goes first so that the link is settled before values are written. The source's own
  // value is copied only if it has no ID; otherwise the copied ID is meant to supply the value.
  SetID(source->ID());
  AssignValue(source, source->ID().empty());
}

// Flushes first because listeners may read the new value during the call. Dependents and other
// listeners are told before the owner, and an owner that is the resource itself is skipped to
// avoid a loop.
void TZRLResource::DoChanged(TZRLPersistentChanges /*AChanges*/) {
  FlushCache();
  FListeners->NotifyResourceChanged(this, this);
  if (FOwner && FOwner != this) {
    if (const IRef<IZRLResourceChangeListener> owner = Supports<IZRLResourceChangeListener>(FOwner))
      owner->ResourceChanged(this, this);
  }
}

void TZRLResource::MasterChanged() { Changed({apcStruct}); }

void TZRLResource::DoReset() { SetID(FDefaultID); }

// A null resource asks for a new lookup, and the current master's change is passed on as this
// resource's own. News about another resource causes no report here.
void TZRLResource::DoResourceChanged(TObject* /*Sender*/, TZRLResource* AResource) {
  if (!AResource) {
    ResolveMaster();
  } else if (AResource == FMaster) {
    Changed({apcStruct});
  }
}

void TZRLResource::TargetDPIChanged() { FlushCache(); }

void TZRLResource::Initialize() { Reset(); }

TObject* TZRLResource::OwnerGetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) {
  // A resource that owns itself must stop here. Fonts and textures are providers too, and their
  // GetResource comes back to this method, so the call would go round endlessly.
  if (!FOwner || FOwner == this) return nullptr;
  const IRef<IZRLResourceProvider> provider = Supports<IZRLResourceProvider>(FOwner);
  return provider ? provider->GetResource(ID, AResourceClass, ASender) : nullptr;
}

// Returns null, meaning no master, when the ID is empty, the provider has no answer, the answer is
// the excluded object or its class is not this class or a descendant.
TZRLResource* TZRLResource::FindMaster(TObject* AExcluded) {
  if (FID.empty()) return nullptr;
  // A typed cast: an answer that is no resource is the provider's fault and raises.
  TZRLResource* answer = As<TZRLResource>(OwnerGetResource(FID, ClassType(), this));
  if (!answer || answer == AExcluded || !answer->InheritsFrom(ClassType())) return nullptr;
  // A master that leads back here through its own masters would make every read go round forever.
  for (const TZRLResource* link = answer; link; link = link->FMaster) {
    if (link == this) return nullptr;
  }
  return answer;
}

void TZRLResource::ResolveMaster(TObject* AExcluded) { SetMaster(FindMaster(AExcluded)); }

// The one place where a master is linked, apart from the release in BeforeDestruction. It keeps
// FMaster and the registration in the master's list in step.
void TZRLResource::SetMaster(TZRLResource* AValue) {
  if (AValue == FMaster) return;
  const auto update = UpdateGuard(*this);
  if (TZRLResource* old = std::exchange(FMaster, nullptr)) old->ListenerRemove(FLink.get());
  // FMaster is still null at this point. If the registration throws, the resource is left without
  // a master rather than with one that does not know it.
  if (AValue) AValue->ListenerAdd(Link());
  FMaster = AValue;
  // Comes after FMaster is in place, because overrides decide by Master() what to keep or build.
  MasterChanged();
}

// ==== TZRLResourceColor ====

void TZRLResourceColor::PublishProperties(TClassPublisher<TZRLResourceColor>& P) {
  P.Property(u"AllowColoration", &TZRLResourceColor::AllowColoration, &TZRLResourceColor::SetAllowColoration)
      .Default(TZRLBoolean::Default);
  P.Property(u"Opacity", &TZRLResourceColor::Opacity, &TZRLResourceColor::SetOpacity).Default(uint8_t{255});
  P.Property(u"Value", &TZRLResourceColor::Value, &TZRLResourceColor::SetValue)
      .Stored(&TZRLResourceColor::IsValueStored);
}

// The three overloads differ in the default value and in whether alpha counts. The guard delays
// the report until FIsAlphaSupported is set too, so listeners do not see a half-finished state.
void TZRLResourceColor::InitailizeDefaults(std::u16string_view DefaultID, bool AIsAlphaSupported) {
  const auto update = UpdateGuard(*this);
  TZRLResourceSimple::InitailizeDefaults(DefaultID, TAlphaColorHelper::Default);
  FIsAlphaSupported = AIsAlphaSupported;
}

// A TColor carries no alpha, so it is stored as opaque and alpha support is switched off. HasAlpha
// then stays false even if the opacity is lowered later.
void TZRLResourceColor::InitailizeDefaults(std::u16string_view DefaultID, TColor DefaultValue) {
  const auto update = UpdateGuard(*this);
  TZRLResourceSimple::InitailizeDefaults(DefaultID, TAlphaColorHelper::FromColor(DefaultValue, 255));
  FIsAlphaSupported = false;
}

void TZRLResourceColor::InitailizeDefaults(std::u16string_view DefaultID, const TAlphaColor& DefaultValue) {
  const auto update = UpdateGuard(*this);
  TZRLResourceSimple::InitailizeDefaults(DefaultID, DefaultValue);
  FIsAlphaSupported = true;
}

// Builds the shown value from the base value, then the opacity, then the color schema, and caches
// it. Default also means "not computed yet", so a result that is itself Default is worked out
// again at the next read.
TAlphaColor TZRLResourceColor::GetValue() const {
  if (FActualValue != TAlphaColorHelper::Default) return FActualValue;
  auto value = static_cast<uint32_t>(TZRLResourceSimple::GetValue());
  if (FOpacity < 255) {
    // The raw alpha byte: the markers None and Default keep theirs (0), so they stay markers.
    const uint32_t alpha = TZRLColors::PremultiplyTable()[(value >> 24) * 256 + FOpacity];
    // Only the top byte is replaced; the color channels are not multiplied. A value of 0x80102030
    // with opacity 128 reads table entry 128 * 256 + 128 = 32896 and keeps 0x102030.
    value = (value & 0x00FFFFFFu) | (alpha << 24);
  }
  TAlphaColor result{value};
  if (!Master() && FColorSchema.IsAssigned() && ActualAllowColoration())
    result = TAlphaColorHelper::ApplyColorSchema(result, FColorSchema);
  FActualValue = result;
  return result;
}

// The schema is stored even with a master, so that it is ready if the link goes away. No change is
// reported then, because GetValue ignores this field while a master is set.
void TZRLResourceColor::ApplyColorSchema(TZRLColorSchema AValue) {
  if (AValue == FColorSchema) return;
  FColorSchema = AValue;
  if (!Master()) Changed({apcStruct});
}

void TZRLResourceColor::FlushCache() {
  TZRLResourceSimple::FlushCache();
  FActualValue = TAlphaColorHelper::Default;
}

void TZRLResourceColor::AssignValue(TZRLResource* ASource, bool AOwnValue) {
  auto* source = static_cast<TZRLResourceColor*>(ASource);
  // The value before the source's opacity and schema: the copy applies its own copies of those, and
  // the source's shown value would carry them twice.
  if (AOwnValue) SetValue(source->TZRLResourceSimple::GetValue());
  // These are copied for a linked source too, since opacity and coloration are settings of this
  // resource that lie on top of the base value, wherever that comes from.
  SetAllowColoration(source->FAllowColoration);
  SetOpacity(source->FOpacity);
  ApplyColorSchema(source->FColorSchema);
}

void TZRLResourceColor::DrawPreview(TCanvas* ACanvas, const TRect& R) { DrawPreviewWithSample(ACanvas, R, GetValue()); }

void TZRLResourceColor::SetAllowColoration(TZRLBoolean AValue) {
  if (AValue == FAllowColoration) return;
  FAllowColoration = AValue;
  Changed({apcStruct});
}

void TZRLResourceColor::SetOpacity(uint8_t AValue) {
  if (AValue == FOpacity) return;
  FOpacity = AValue;
  Changed({apcStruct});
}

TColor TZRLResourceColor::AsColor() const { return TAlphaColorHelper::ToColor(GetValue()); }

void TZRLResourceColor::SetAsColor(TColor AValue) { SetValue(TAlphaColorHelper::FromColor(AValue, 255)); }

// The nearest setting that is not Default wins, going up through the masters. If none decides,
// coloration is allowed. The recursion ends because FindMaster refuses loops.
bool TZRLResourceColor::ActualAllowColoration() const {
  if (FAllowColoration != TZRLBoolean::Default) return FAllowColoration == TZRLBoolean::True;
  if (auto* master = static_cast<const TZRLResourceColor*>(Master())) return master->ActualAllowColoration();
  return true;
}

bool TZRLResourceColor::HasAlpha() const { return FIsAlphaSupported && TAlphaColorHelper::GetAlpha(GetValue()) != 255; }

void TZRLResourceColor::Initialize() {
  // The fields are given valid values before the inherited work, since the setters used by a reset
  // compare against what they already hold.
  FActualValue = TAlphaColorHelper::Default;
  FIsAlphaSupported = true;
  FOpacity = 255;
  TZRLResourceSimple::Initialize();
}

// The color schema stays as it is: it is handed in through ApplyColorSchema and has no default
// here to return to.
void TZRLResourceColor::DoReset() {
  SetAllowColoration(TZRLBoolean::Default);
  SetOpacity(255);
  TZRLResourceSimple::DoReset();
}

bool TZRLResourceColor::DoEqualsValues(TZRLResource* AResource) {
  auto* other = static_cast<TZRLResourceColor*>(AResource);
  return TZRLResourceSimple::DoEqualsValues(AResource) && FOpacity == other->FOpacity &&
         FAllowColoration == other->FAllowColoration;
}

// The percentage appears only when the color is not at full opacity. An opacity of 128 gives
// MulDiv(100, 128, 255) = 50, shown as "(50%)" after the color.
UnicodeString TZRLResourceColor::ValueToString() const {
  UnicodeString text = TAlphaColorHelper::ToString(GetValue());
  if (FOpacity != 255) text = Format(u"%s (%d%%)", {text, MulDiv(100, FOpacity, 255)});
  return text;
}

// ==== TZRLResourceMargins ====

void TZRLResourceMargins::PublishProperties(TClassPublisher<TZRLResourceMargins>& P) {
  P.Property(u"All", &TZRLResourceMargins::All, &TZRLResourceMargins::SetAll).Stored(&TZRLResourceMargins::IsAllStored);
  // The position in this array is the index passed to Side and SetSide, so the order has to match
  // the cases in SideOf.
  const char16_t* const sides[] = {u"Left", u"Top", u"Right", u"Bottom"};
  for (int32_t i = 0; i < 4; ++i) {
    P.Indexed(sides[i], i, &TZRLResourceMargins::Side, &TZRLResourceMargins::SetSide)
        .Stored(&TZRLResourceMargins::IsSideStored);
  }
}

namespace {
// Returns a reference into the caller's rectangle, so one mapping serves both reading and writing.
// An index outside 0..3 raises.
int32_t& SideOf(TRect& R, int32_t AIndex) {
  switch (AIndex) {
    case 0: return R.Left;
    case 1: return R.Top;
    case 2: return R.Right;
    case 3: return R.Bottom;
    default: throw EArgumentOutOfRangeException(u"Argument out of range");
  }
}
}  // namespace

// Gives the common width if the four sides agree and 0 if they do not: (4, 4, 4, 4) gives 4, (4,
// 4, 4, 5) gives 0. A result of 0 therefore does not prove that the margins are zero.
int32_t TZRLResourceMargins::All() const {
  const TRect value = GetValue();
  const bool same = value.Left == value.Top && value.Left == value.Right && value.Left == value.Bottom;
  return same ? value.Left : 0;
}

void TZRLResourceMargins::SetAll(int32_t AValue) {
  AValue = std::max(AValue, 0);
  SetValue(TRect(AValue, AValue, AValue, AValue));
}

int32_t TZRLResourceMargins::Side(int32_t AIndex) const {
  // A local copy, because SideOf needs a rectangle it may refer to for writing.
  TRect value = GetValue();
  return SideOf(value, AIndex);
}

// Changes one side in a copy of the present value and stores the whole rectangle, so the other
// three keep what they showed. On (1, 2, 3, 4), setting side 2 to -5 is clamped to 0 and stores
// (1, 2, 0, 4).
void TZRLResourceMargins::SetSide(int32_t AIndex, int32_t AValue) {
  AValue = std::max(AValue, 0);
  TRect value = GetValue();
  int32_t& side = SideOf(value, AIndex);
  if (side == AValue) return;
  side = AValue;
  SetValue(value);
}

UnicodeString TZRLResourceMargins::ValueToString() const { return zrRectToString(GetValue()); }

// ==== TZRLResourceInteger ====

void TZRLResourceInteger::PublishProperties(TClassPublisher<TZRLResourceInteger>& P) {
  P.Property(u"Value", &TZRLResourceInteger::Value, &TZRLResourceInteger::SetValue)
      .Stored(&TZRLResourceInteger::IsValueStored);
}

UnicodeString TZRLResourceInteger::ValueToString() const { return IntToStr(GetValue()); }

// ==== TZRLResourceFont ====

void TZRLResourceFont::PublishProperties(TClassPublisher<TZRLResourceFont>& P) {
  P.Property(u"AllowColoration", &TZRLResourceFont::AllowColoration, &TZRLResourceFont::SetAllowColoration)
      .Default(true);
  P.Property(u"Color", &TZRLResourceFont::Color, &TZRLResourceFont::SetColor).Stored(&TZRLResourceFont::IsColorStored);
  P.Property(u"ColorID", &TZRLResourceFont::ColorID, &TZRLResourceFont::SetColorID)
      .Stored(&TZRLResourceFont::IsColorIDStored);
  // Not streamed because it is computed from Height, which is published next and carries the exact
  // value.
  P.Property(u"Size", &TZRLResourceFont::Size, &TZRLResourceFont::SetSize).Stored(false);
  P.Property(u"Height", &TZRLResourceFont::Height, &TZRLResourceFont::SetHeight)
      .Stored(&TZRLResourceFont::IsHeightStored);
  P.Property(u"Name", &TZRLResourceFont::Name, &TZRLResourceFont::SetName).Stored(&TZRLResourceFont::IsNameStored);
  P.Property(u"Quality", &TZRLResourceFont::Quality, &TZRLResourceFont::SetQuality)
      .Stored(&TZRLResourceFont::IsQualityStored);
  P.Property(u"Style", &TZRLResourceFont::Style, &TZRLResourceFont::SetStyle).Stored(&TZRLResourceFont::IsStyleStored);
  // The setters above mark what they set, so a stream need not carry the set.
  P.Property(u"AssignedValues", &TZRLResourceFont::AssignedValues, &TZRLResourceFont::SetAssignedValues).Stored(false);
}

void TZRLResourceFont::DefineProperties(TFiler* AFiler) {
  inherited::DefineProperties(AFiler);
  AFiler->DefineProperty(
      u"ID", [this](TReader* AReader) { SetID(AReader->ReadString()); },
      [this](TWriter* AWriter) { AWriter->WriteString(ID()); }, IsIDStored());
}

// The font is the owner of its color. The color therefore looks up its ID through the font's
// GetResource and reports its changes to the font's ResourceChanged.
TZRLResourceFont::TZRLResourceFont(TPersistent* AOwner) : TZRLResource(AOwner) {
  // Made here, before the font's own initialization resets it.
  FColor = MakeOwned<TZRLResourceColor>(this);
}

TZRLResourceFont::~TZRLResourceFont() = default;

// The color goes first, while the font can still take its calls: on its way out the color removes
// itself from the listener list of its owner, which is this font.
void TZRLResourceFont::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FColor.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLResourceFont::ApplyColorSchema(TZRLColorSchema AValue) { FColor->ApplyColorSchema(AValue); }

// Passes the color's lookup on to the font's own owner, so a color ID is searched for where the
// font ID is.
TObject* TZRLResourceFont::GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) {
  return OwnerGetResource(ID, AResourceClass, ASender);
}

void TZRLResourceFont::AssignTo(TPersistent* ADest) {
  auto* font = Cast<TFont>(ADest);
  if (!font) return inherited::AssignTo(ADest);
  FontInfo()->AssignTo(font);
  // Set separately because the font info is built from name, style, height, DPI and quality,
  // without a color.
  font->SetColor(TAlphaColorHelper::ToColor(Color()));
}

// The color may already have been freed when this is called during destruction, hence the test.
// For the font info only the pointer is dropped, and the next FontInfo call asks the font cache
// again.
void TZRLResourceFont::FlushCache() {
  inherited::FlushCache();
  if (FColor) FColor->FlushCache();
  FActualColor = TAlphaColorHelper::Default;
  FFontInfo = nullptr;
}

void TZRLResourceFont::Refresh() {
  inherited::Refresh();
  // The color has an ID and a master of its own, which the inherited refresh does not reach.
  FColor->Refresh();
}

void TZRLResourceFont::DrawPreview(TCanvas* ACanvas, const TRect& R) { DrawPreviewWithSample(ACanvas, R, Color()); }

bool TZRLResourceFont::IsValueStored() const {
  // The quality alone does not make a font of its own.
  return IsHeightStored() || IsStyleStored() || IsNameStored() || IsColorStored() || IsColorIDStored();
}

bool TZRLResourceFont::AllowColoration() const { return FColor->ActualAllowColoration(); }

// A bool cannot express Default, so setting this property fixes the color's coloration to True or
// False. Resetting the color brings Default back.
void TZRLResourceFont::SetAllowColoration(bool AValue) { FColor->SetAllowColoration(zrToZRLBoolean(AValue)); }

// The set decides which values are the font's own. Height, name, quality and style keep their
// fields when unmarked, but the getters no longer look at them.
void TZRLResourceFont::SetAssignedValues(TZRLResourceFontAssignedValues AValue) {
  if (AValue == FAssignedValues) return;
  const auto update = UpdateGuard(*this);
  // A color that loses its mark is emptied, so an old value or ID does not come back when the
  // color is marked again.
  if (FAssignedValues.Contains(rfavColor) && !AValue.Contains(rfavColor)) FColor->Reset();
  // Written after the color's reset, because the reset calls back into DoResourceChanged, which
  // may edit this set itself.
  FAssignedValues = AValue;
  Changed({apcStruct});
}

void TZRLResourceFont::Assigned(TZRLResourceFontAssignedValue AValue) {
  TZRLResourceFontAssignedValues values = FAssignedValues;
  values += AValue;
  SetAssignedValues(values);
}

// Takes the font's own color if it is marked, otherwise the master's. With neither, the result
// stays Default, which also means "not cached", so the next read looks again.
TAlphaColor TZRLResourceFont::Color() const {
  if (FActualColor != TAlphaColorHelper::Default) return FActualColor;
  if (FAssignedValues.Contains(rfavColor)) {
    FActualColor = FColor->GetValue();
  } else if (TZRLResourceFont* master = MasterFont()) {
    FActualColor = master->Color();
  }
  return FActualColor;
}

void TZRLResourceFont::SetColor(TAlphaColor AValue) {
  const auto update = UpdateGuard(*this);
  // Marked before the value is set. The color reports back to DoResourceChanged, which can then
  // remove the mark if the new value leaves the color at its default; the other way round the mark
  // would stay.
  Assigned(rfavColor);
  FColor->SetValue(AValue);
}

UnicodeString TZRLResourceFont::ColorID() const {
  if (FAssignedValues.Contains(rfavColor)) return FColor->ID();
  if (TZRLResourceFont* master = MasterFont()) return master->ColorID();
  return {};
}

void TZRLResourceFont::SetColorID(const UnicodeString& AValue) {
  const auto update = UpdateGuard(*this);
  Assigned(rfavColor);
  FColor->SetID(AValue);
}

// Name, Quality and Style follow the same pattern: the font's own value if marked, else the
// master's, else DefFontData. The search ends because master chains have no loops.
int32_t TZRLResourceFont::Height() const {
  if (FAssignedValues.Contains(rfavHeight)) return FHeight;
  if (TZRLResourceFont* master = MasterFont()) return master->Height();
  return DefFontData.Height;
}

void TZRLResourceFont::SetHeight(int32_t AValue) {
  const auto update = UpdateGuard(*this);
  // Read before marking, since afterwards Height() would return the stale FHeight instead of the
  // value shown so far.
  const int32_t old = Height();
  Assigned(rfavHeight);
  FHeight = AValue;
  // Assigned reports a change only when the mark is new. For a height that is already marked and
  // goes from -12 to -15 it does nothing, so this line has to report it.
  if (old != AValue) Changed({apcStruct});
}

UnicodeString TZRLResourceFont::Name() const {
  if (FAssignedValues.Contains(rfavName)) return FName;
  if (TZRLResourceFont* master = MasterFont()) return master->Name();
  return UnicodeString(DefFontData.Name);
}

void TZRLResourceFont::SetName(const UnicodeString& AValue) {
  const auto update = UpdateGuard(*this);
  const UnicodeString old = Name();
  Assigned(rfavName);
  FName = AValue;
  if (old != AValue) Changed({apcStruct});
}

TFontQuality TZRLResourceFont::Quality() const {
  if (FAssignedValues.Contains(rfavQuality)) return FQuality;
  if (TZRLResourceFont* master = MasterFont()) return master->Quality();
  return DefFontData.Quality;
}

void TZRLResourceFont::SetQuality(TFontQuality AValue) {
  const auto update = UpdateGuard(*this);
  const TFontQuality old = Quality();
  Assigned(rfavQuality);
  FQuality = AValue;
  if (old != AValue) Changed({apcStruct});
}

// Converts a height at 96 DPI to points with the sign turned: -12 gives 9. The target DPI plays no
// part here; FontInfo hands it to the font cache separately.
int32_t TZRLResourceFont::Size() const { return -MulDiv(Height(), 72, 96); }

// The inverse of Size, rounded to whole units: 10 points become -13, because 10 * 96 / 72 is
// 13.33, and -13 reads back as 10.
void TZRLResourceFont::SetSize(int32_t AValue) { SetHeight(-MulDiv(AValue, 96, 72)); }

TFontStyles TZRLResourceFont::Style() const {
  if (FAssignedValues.Contains(rfavStyle)) return FStyle;
  if (TZRLResourceFont* master = MasterFont()) return master->Style();
  return DefFontData.Style;
}

void TZRLResourceFont::SetStyle(TFontStyles AValue) {
  const auto update = UpdateGuard(*this);
  const TFontStyles old = Style();
  Assigned(rfavStyle);
  FStyle = AValue;
  if (old != AValue) Changed({apcStruct});
}

// Looked up on first use. The key holds the values a master can supply and the target DPI, so a
// change in one of them must pass through FlushCache.
TZRLFontInfo* TZRLResourceFont::FontInfo() const {
  if (!FFontInfo) FFontInfo = TZRLFontCache::GetInfo(Name(), Style(), Height(), TargetDPI(), Quality());
  return FFontInfo;
}

// This and IsColorIDStored exclude each other: a marked color is written either as a value or, if
// it has an ID, as that ID.
bool TZRLResourceFont::IsColorStored() const { return FAssignedValues.Contains(rfavColor) && FColor->ID().empty(); }

bool TZRLResourceFont::IsColorIDStored() const { return FAssignedValues.Contains(rfavColor) && !FColor->ID().empty(); }

void TZRLResourceFont::DoAssign(TPersistent* ASource) {
  auto* font = Cast<TFont>(ASource);
  if (!font) return inherited::DoAssign(ASource);
  // Each value goes through its setter, which marks it as the font's own, so that it takes
  // precedence over a master's. The color is taken as opaque.
  SetColor(TAlphaColorHelper::FromColor(font->Color(), 255));
  SetHeight(font->Height());
  SetStyle(font->Style());
  SetQuality(font->Quality());
  SetName(font->Name());
}

void TZRLResourceFont::DoReset() {
  SetAssignedValues({});
  inherited::DoReset();
}

void TZRLResourceFont::DoResourceChanged(TObject* Sender, TZRLResource* AResource) {
  inherited::DoResourceChanged(Sender, AResource);
  if (!AResource) {
    // A null resource means "look again", and the color needs that call too because its own ID may
    // now lead elsewhere.
    FColor->ResourceChanged(this, nullptr);
  } else if (AResource == FColor.get()) {
    if (FColor->IsDefault()) {
      TZRLResourceFontAssignedValues values = FAssignedValues;
      values -= rfavColor;
      // Assigned directly: SetAssignedValues would reset the color when the mark goes, and that
      // reset would report back into this method.
      FAssignedValues = values;
    }
    Changed({apcStruct});
  }
}

// Compares the effective values, so a font with its own settings equals one that gets the same
// settings from its master.
bool TZRLResourceFont::DoEqualsValues(TZRLResource* AResource) {
  auto* other = static_cast<TZRLResourceFont*>(AResource);
  return Height() == other->Height() && Name() == other->Name() && Style() == other->Style() &&
         Quality() == other->Quality() && Color() == other->Color();
}

// Size is negative when Height is positive, so the sign is dropped: a height of -12 prints as 9pt
// and a height of 16 as 12pt.
UnicodeString TZRLResourceFont::ValueToString() const { return Format(u"%s, %dpt", {Name(), std::abs(Size())}); }

// ==== TZRLResourceTexture ====

void TZRLResourceTexture::PublishProperties(TClassPublisher<TZRLResourceTexture>& P) {
  P.Property(u"Overriden", &TZRLResourceTexture::Overriden, &TZRLResourceTexture::SetOverriden).Stored(false);
  P.Property(u"AllowColoration", &TZRLResourceTexture::AllowColoration, &TZRLResourceTexture::SetAllowColoration)
      .Default(TZRLBoolean::Default);
  P.Property(u"Scalable", &TZRLResourceTexture::Scalable, &TZRLResourceTexture::SetScalable)
      .Default(TZRLBoolean::Default);
}

void TZRLResourceTexture::DefineProperties(TFiler* AFiler) {
  inherited::DefineProperties(AFiler);
  AFiler->DefineBinaryProperty(
      u"Data", [this](TStream* AStream) { ReadData(AStream); }, [this](TStream* AStream) { WriteData(AStream); },
      IsDataStored());
}

// A new texture starts with an image set of its own. Both helpers report back to it, the set
// through ImageSetChanged and the scale factor through ScaleFactorChanged.
TZRLResourceTexture::TZRLResourceTexture(TPersistent* AOwner)
    : TZRLResource(AOwner),
      FImageScaleFactor(MakeOwned<TZRLScaleFactor>(this, MethodOf<&TZRLResourceTexture::ScaleFactorChanged>(this))),
      FImageSet(MakeImageSet()) {}

TZRLResourceTexture::~TZRLResourceTexture() = default;

void TZRLResourceTexture::BeforeDestruction() {
  TReleaseErrors errors;
  // The reference to the chosen image is given up first, before the set it may have come from is
  // freed.
  errors.Run([this] {
    if (TZRLSkinImageSetItem* image = std::exchange(FImage, nullptr)) image->ReferenceRemove();
  });
  // Disconnected before it is freed, so the set cannot call ImageSetChanged on a texture that is
  // being taken apart.
  errors.Run([this] {
    if (FImageSet) FImageSet->SetOnChange({});
  });
  errors.Run([this] { FImageSet.Free(); });
  errors.Run([this] { FImageScaleFactor.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLSkinImageSet> TZRLResourceTexture::MakeImageSet() {
  return MakeOwned<TZRLSkinImageSet>(MethodOf<&TZRLResourceTexture::ImageSetChanged>(this));
}

void TZRLResourceTexture::ApplyColorSchema(TZRLColorSchema AValue) {
  if (AValue == FColorSchema) return;
  const auto update = UpdateGuard(*this);
  FColorSchema = AValue;
  UpdateImage();
}

TObject* TZRLResourceTexture::GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) {
  return OwnerGetResource(ID, AResourceClass, ASender);
}

void TZRLResourceTexture::AssignValue(TZRLResource* ASource, bool AOwnValue) {
  auto* source = static_cast<TZRLResourceTexture*>(ASource);
  const auto update = UpdateGuard(*this);
  SetAllowColoration(source->FAllowColoration);
  SetScalable(source->FScalable);
  if (AOwnValue) {
    // Clears the ID and thereby drops the master, after which MasterChanged has provided the image
    // set that is filled below.
    MakeOwn();
    // Written without ApplyColorSchema, because the UpdateImage call below picks the image once
    // both the set and the schema are in place.
    FColorSchema = source->FColorSchema;
    if (TZRLSkinImageSet* set = source->ImageSet()) FImageSet->Assign(set);
    UpdateImage();
  } else {
    ApplyColorSchema(source->FColorSchema);
  }
}

TZRLSkinImageSetItem* TZRLResourceTexture::GetImage(int32_t DPI, TZRLBoolean AColoration) {
  if (TZRLResourceTexture* master = MasterTexture()) {
    // A linked texture sends its setting upward as the argument. The first one along the chain
    // that is not Default is kept by the masters above.
    if (AColoration == TZRLBoolean::Default) AColoration = FAllowColoration;
    return master->GetImage(DPI, AColoration);
  }
  if (!FImageSet) return nullptr;
  if (AColoration == TZRLBoolean::Default) {
    // With no decision from below, the image for 96 DPI gives the answer, and a set without such
    // an image counts as allowing coloration.
    TZRLSkinImageSetItem* base = FImageSet->Find(96);
    AColoration = zrToZRLBoolean(!base || base->AllowColoration());
  }
  return AColoration == TZRLBoolean::True ? FImageSet->Get(DPI, FColorSchema) : FImageSet->Get(DPI);
}

TZRLSkinImageHitTestMode TZRLResourceTexture::GetHitTestMode() const {
  return FImage ? FImage->HitTestMask() : ihtmOpaque;
}

bool TZRLResourceTexture::HitTest(const TRect& ABounds, int32_t X, int32_t Y) {
  return FImage && FImage->HitTest(ABounds, X, Y);
}

void TZRLResourceTexture::Draw(HDC DC, const TRect& R, int32_t AFrameIndex, bool AEnabled, uint8_t AAlpha) {
  if (FImage) FImage->Draw(DC, R, AFrameIndex, AEnabled, AAlpha);
}

// Hides the borders that are not in ABorders by pushing them outside the visible area. With R =
// (0, 0, 100, 20), margins of 5 and no mLeft, the image is drawn from -5 to 100 but clipped to R,
// so its left edge falls outside.
void TZRLResourceTexture::Draw(HDC DC, const TRect& R, int32_t AFrameIndex, TZRLBorders ABorders) {
  const TRect margins = Margins();
  if (ABorders == zrAllBorders || zrRectIsNull(margins)) return Draw(DC, R, AFrameIndex, true, 255);
  TRect widened = R;
  if (!ABorders.Contains(mLeft)) widened.Left -= margins.Left;
  if (!ABorders.Contains(mTop)) widened.Top -= margins.Top;
  if (!ABorders.Contains(mRight)) widened.Right += margins.Right;
  if (!ABorders.Contains(mBottom)) widened.Bottom += margins.Bottom;
  DrawClipped(DC, R, widened, AFrameIndex, 255);
}

void TZRLResourceTexture::DrawClipped(HDC DC, const TRect& AClipRect, const TRect& R, int32_t AFrameIndex,
                                      uint8_t AAlpha) {
  const TZRLClipGuard clip(DC);
  if (zrIntersectClipRect(DC, AClipRect)) Draw(DC, R, AFrameIndex, true, AAlpha);
}

void TZRLResourceTexture::Clear() {
  const auto update = UpdateGuard(*this);
  // A linked texture has no image set. MakeOwn breaks the link and so ensures that FImageSet
  // exists for the next line; the import methods need it for the same reason.
  MakeOwn();
  FImageSet->Clear();
}

void TZRLResourceTexture::ImportFromImage(TBitmap* AImage, int32_t DPI) {
  const auto update = UpdateGuard(*this);
  MakeOwn();
  FImageSet->ImportFromImage(AImage, DPI);
}

void TZRLResourceTexture::ImportFromImageFile(const UnicodeString& AFileName, int32_t DPI) {
  const auto update = UpdateGuard(*this);
  MakeOwn();
  FImageSet->ImportFromImageFile(AFileName, DPI);
}

void TZRLResourceTexture::ImportFromImageStream(TStream* AStream, int32_t DPI) {
  const auto update = UpdateGuard(*this);
  MakeOwn();
  FImageSet->ImportFromImageStream(AStream, DPI);
}

void TZRLResourceTexture::ImportFromImageResource(HINST AInstance, std::u16string_view AResName,
                                                  std::u16string_view AResType, int32_t DPI) {
  TResourceStream stream(AInstance, AResName, AResType);
  ImportFromImageStream(&stream, DPI);
}

void TZRLResourceTexture::InitailizeDefaults(std::u16string_view DefaultID, HINST AInstance, std::u16string_view AName,
                                             const TRect& AMargins, const TRect& AContentOffsets, int32_t AFrameCount,
                                             TZRLSkinImageLayout ALayout, TZRLStretchMode AStretchMode) {
  const auto update = UpdateGuard(*this);
  // Stores the default ID, and MakeOwn then clears the active ID. The texture starts with the
  // built-in image, while SetOverriden(false) can still link it by the default ID.
  InitailizeDefaults(DefaultID);
  MakeOwn();
  // Joins the edits of the item below into one report from the set. Declared after the texture's
  // guard, it ends first, so that report still falls inside the texture's update.
  const auto setUpdate = UpdateGuard(*FImageSet);
  TZRLSkinImageSetItem* item = FImageSet->Items(0);
  item->LoadFromResource(AInstance, AName, RT_BITMAP);
  item->SetLayout(ALayout);
  item->SetFrameCount(AFrameCount);
  item->SetMargins(AMargins);
  item->SetContentOffsets(AContentOffsets);
  item->SetStretchMode(AStretchMode);
}

void TZRLResourceTexture::MakeUnique() {
  const auto update = UpdateGuard(*this);
  if (TZRLResourceTexture* master = MasterTexture()) {
    // The copy has to be taken before MakeOwn, which drops the master and with it the access to
    // its images.
    TOwned<TZRLSkinImageSet> copy = master->ImageSet()->Clone();
    MakeOwn();
    FImageSet->Assign(copy.get());
  }
  FImageSet->MakeUnique();
}

void TZRLResourceTexture::ReadData(TStream* AStream) {
  const auto update = UpdateGuard(*this);
  MakeOwn();
  FImageSet->LoadFromStream(AStream);
}

void TZRLResourceTexture::WriteData(TStream* AStream) {
  if (FImageSet) FImageSet->SaveToStream(AStream);
}

// True clears the ID, which drops the master and brings in an own image set; false puts the
// default ID back, which links the texture again if something answers to it.
void TZRLResourceTexture::SetOverriden(bool AValue) {
  // Also without a master: an ID nothing answers yet would link the texture once something does.
  SetID(AValue ? UnicodeString() : DefaultID());
}

void TZRLResourceTexture::SetAllowColoration(TZRLBoolean AValue) {
  if (AValue == FAllowColoration) return;
  const auto update = UpdateGuard(*this);
  FAllowColoration = AValue;
  UpdateImage();
  Changed({apcStruct});
}

void TZRLResourceTexture::SetScalable(TZRLBoolean AValue) {
  if (AValue == FScalable) return;
  const auto update = UpdateGuard(*this);
  FScalable = AValue;
  UpdateScaleFactor();
  Changed({apcStruct});
}

bool TZRLResourceTexture::ActualAllowColoration() const {
  if (FAllowColoration != TZRLBoolean::Default) return FAllowColoration == TZRLBoolean::True;
  if (FImageSet) {
    TZRLSkinImageSetItem* base = FImageSet->Find(96);
    return !base || base->AllowColoration();
  }
  if (TZRLResourceTexture* master = MasterTexture()) return master->ActualAllowColoration();
  return true;
}

// A setting of False gives the default schema. Otherwise the topmost master decides with its own
// schema, because the images come from its set.
TZRLColorSchema TZRLResourceTexture::ActualColorSchema() const {
  if (FAllowColoration == TZRLBoolean::False) return TZRLColorSchema::Default();
  if (TZRLResourceTexture* master = MasterTexture()) return master->ActualColorSchema();
  return ActualAllowColoration() ? FColorSchema : TZRLColorSchema::Default();
}

bool TZRLResourceTexture::ActualScalable() const {
  if (FScalable != TZRLBoolean::Default) return FScalable == TZRLBoolean::True;
  if (FImageSet) return true;
  if (TZRLResourceTexture* master = MasterTexture()) return master->ActualScalable();
  return true;
}

// Either this texture has a set or its master leads to one, since MasterChanged swaps the one for
// the other.
TZRLSkinImageSet* TZRLResourceTexture::ImageSet() const {
  if (FImageSet) return FImageSet.get();
  if (TZRLResourceTexture* master = MasterTexture()) return master->ImageSet();
  return nullptr;
}

TRect TZRLResourceTexture::ContentOffsets() const {
  return FImage ? FImageScaleFactor->Apply(FImage->ContentOffsets()) : TRect();
}

TRect TZRLResourceTexture::Margins() const { return FImage ? FImageScaleFactor->Apply(FImage->Margins()) : TRect(); }

int32_t TZRLResourceTexture::FrameCount() const { return FImage ? FImage->FrameCount() : 0; }

int32_t TZRLResourceTexture::FrameWidth() const { return FrameSize().cx; }

int32_t TZRLResourceTexture::FrameHeight() const { return FrameSize().cy; }

TSize TZRLResourceTexture::FrameSize() const {
  return FImage ? FImageScaleFactor->Apply(FImage->FrameSize()) : TSize();
}

bool TZRLResourceTexture::Empty() const { return !FImage || FImage->Empty(); }

bool TZRLResourceTexture::HasAlpha() const { return FImage && FImage->HasAlpha(); }

TZRLStretchMode TZRLResourceTexture::StretchMode() const { return FImage ? FImage->StretchMode() : isStretch; }

void TZRLResourceTexture::DoAssign(TPersistent* ASource) {
  if (Is<TZRLResourceTexture>(ASource)) return inherited::DoAssign(ASource);
  // What the image set cannot take is refused before the texture gives up its link.
  if (ASource && !Is<TBitmap>(ASource) && !Is<TZRLSkinImage>(ASource) && !Is<TZRLSkinImageSet>(ASource))
    return inherited::DoAssign(ASource);
  MakeOwn();
  // A null source is accepted and leaves the texture on its own with a cleared set.
  if (ASource) {
    FImageSet->Assign(ASource);
  } else {
    FImageSet->Clear();
  }
}

// Keeps the rule that a linked texture has no image set and an unlinked one has. The old set is
// disconnected before its release so that it cannot report back meanwhile.
void TZRLResourceTexture::MasterChanged() {
  if (Master()) {
    if (FImageSet) FImageSet->SetOnChange({});
    FImageSet.reset();
  } else if (!FImageSet) {
    FImageSet = MakeImageSet();
  }
  // Has to follow the swap, because FImage may still be an item of the set that was just released.
  UpdateImage();
  inherited::MasterChanged();
}

void TZRLResourceTexture::DoResourceChanged(TObject* Sender, TZRLResource* AResource) {
  inherited::DoResourceChanged(Sender, AResource);
  UpdateImage();
}

void TZRLResourceTexture::TargetDPIChanged() {
  inherited::TargetDPIChanged();
  UpdateImage();
}

// The reset may find nothing to change and so may not choose an image; this makes sure that the
// first choice is made.
void TZRLResourceTexture::Initialize() {
  inherited::Initialize();
  UpdateImage();
}

bool TZRLResourceTexture::DoEqualsValues(TZRLResource* AResource) {
  auto* other = static_cast<TZRLResourceTexture*>(AResource);
  if (FAllowColoration != other->FAllowColoration || FScalable != other->FScalable) return false;
  TZRLSkinImageSet* mine = ImageSet();
  TZRLSkinImageSet* theirs = other->ImageSet();
  // Two textures linked to the same master share one set, so the pointer test settles that case,
  // and also the one where both are null, without comparing images.
  return mine == theirs || (mine && theirs && mine->Equals(theirs));
}

UnicodeString TZRLResourceTexture::ValueToString() const {
  if (Empty()) return u"No Image";
  const TSize size = FrameSize();
  return Format(u"%dx%d", {size.cx, size.cy});
}

void TZRLResourceTexture::MakeOwn() { SetOverriden(true); }

void TZRLResourceTexture::SetImage(TZRLSkinImageSetItem* AValue) {
  if (AValue == FImage) return;
  // The new image is referenced before the old one is released, in case letting go of the old one
  // would also end the new one.
  if (AValue) AValue->ReferenceAdd();
  if (TZRLSkinImageSetItem* old = std::exchange(FImage, AValue)) old->ReferenceRemove();
  Changed({apcStruct});
}

// The image comes first because the scale factor is computed from its DPI.
void TZRLResourceTexture::UpdateImage() {
  SetImage(GetImage(TargetDPI(), TZRLBoolean::Default));
  UpdateScaleFactor();
}

void TZRLResourceTexture::UpdateScaleFactor() {
  const int32_t target = TargetDPI();
  // Scales from the image's DPI to the target: a 96 DPI image on a 144 DPI target gives 144 to 96,
  // so a margin of 4 becomes 6. Without an image or without scaling both numbers are the target,
  // which leaves sizes unchanged.
  const int32_t source = ActualScalable() && FImage ? FImage->DPI() : target;
  FImageScaleFactor->Assign(target, source);
}

void TZRLResourceTexture::ImageSetChanged(TObject* /*Sender*/) {
  // Pictures may change in place, so the texture reports a change even when the choice stays.
  const auto update = UpdateGuard(*this);
  UpdateImage();
  Changed({apcStruct});
}

void TZRLResourceTexture::ScaleFactorChanged(TObject* /*Sender*/) { Changed({apcStruct}); }

// ==== TZRLGlyph ====

void TZRLGlyph::PublishProperties(TClassPublisher<TZRLGlyph>& P) {
  P.Property(u"FrameIndex", &TZRLGlyph::FrameIndex, &TZRLGlyph::SetFrameIndex).Default(0);
}

// Draws the frame at its natural size into a layer and blends the layer into R, so scaling and
// transparency apply to the finished picture. The frame is drawn with alpha 255 because AAlpha is
// applied in the blend and would otherwise count twice.
void TZRLGlyph::Draw(HDC DC, const TRect& R, bool AEnabled, uint8_t AAlpha) {
  TZRLSkinImageSetItem* image = Image();
  if (!image || image->Empty() || R.IsEmpty()) return;
  // Taken from the image and not from FrameSize(), which is already scaled to the target DPI.
  const TSize size = image->FrameSize();
  if (size.cx <= 0 || size.cy <= 0) return;
  TZRLBitmapLayer layer(size.cx, size.cy);
  image->Draw(layer.Handle(), TRect(0, 0, size.cx, size.cy), FFrameIndex, AEnabled, uint8_t{255});
  layer.DrawBlend(DC, R, AAlpha, true);
}

// Without an image the number of frames is unknown, so an index such as 3 is kept. Once an image
// with 2 frames arrives, DoChanged lowers it to 1. Negative values become 0.
int32_t TZRLGlyph::ClampFrameIndex(int32_t AValue) const {
  return std::max(0, Empty() ? AValue : std::min(AValue, FrameCount() - 1));
}

void TZRLGlyph::SetFrameIndex(int32_t AValue) {
  AValue = ClampFrameIndex(AValue);
  if (AValue == FFrameIndex) return;
  FFrameIndex = AValue;
  Changed({apcContent});
}

void TZRLGlyph::DoChanged(TZRLPersistentChanges AChanges) {
  // Corrected directly in the field, before listeners are told: SetFrameIndex would call Changed
  // again from within this report.
  FFrameIndex = ClampFrameIndex(FFrameIndex);
  inherited::DoChanged(AChanges);
}

// ==== TZRLResourceClassRepository ====

namespace {
// A static inside a function is created at its first use, so classes can be registered regardless
// of the order in which static objects are set up.
std::vector<TZRLResourceClass>& ResourceClasses() {
  static std::vector<TZRLResourceClass> classes;
  return classes;
}
}  // namespace

void TZRLResourceClassRepository::Register(TZRLResourceClass AClass) {
  RegisterClass(AClass);
  std::vector<TZRLResourceClass>& classes = ResourceClasses();
  // A class that is registered twice stays in the list once, at its first position, so Enum visits
  // it a single time in order of registration.
  if (std::find(classes.begin(), classes.end(), AClass) == classes.end()) classes.push_back(AClass);
}

void TZRLResourceClassRepository::Unregister(TZRLResourceClass AClass) {
  UnRegisterClass(AClass);
  std::vector<TZRLResourceClass>& classes = ResourceClasses();
  std::erase(classes, AClass);
  // Asks for the memory back once the last class is gone, as the static vector otherwise lives
  // until the program ends.
  if (classes.empty()) classes.shrink_to_fit();
}

void TZRLResourceClassRepository::Enum(const std::function<void(TZRLResourceClass AClass)>& AProc) {
  // A copy: a callee may register or unregister classes.
  const std::vector<TZRLResourceClass> classes = ResourceClasses();
  for (TZRLResourceClass resourceClass : classes) AProc(resourceClass);
}

namespace {
// Used for both registering and unregistering, so the two cannot drift apart. The array size is
// part of the type and has to grow with the list.
std::array<TZRLResourceClass, 5> BuiltInResourceClasses() {
  return {TZRLResourceColor::StaticClass(), TZRLResourceFont::StaticClass(), TZRLResourceMargins::StaticClass(),
          TZRLResourceTexture::StaticClass(), TZRLResourceInteger::StaticClass()};
}
}  // namespace

void InitializeResourceItems() {
  for (TZRLResourceClass resourceClass : BuiltInResourceClasses()) TZRLResourceClassRepository::Register(resourceClass);
}

void FinalizeResourceItems() {
  for (TZRLResourceClass resourceClass : BuiltInResourceClasses())
    TZRLResourceClassRepository::Unregister(resourceClass);
}
