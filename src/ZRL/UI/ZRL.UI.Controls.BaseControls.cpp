/*
 * Supplies the shared behaviour of styled controls: scaled margins, colours from a resource
 * collection, hover tracking, hints, see-through backgrounds and a sub-control laid out beside its
 * owner. A template holds what windowed and non-windowed controls share, and two concrete bases
 * add the message handling. Resource, font and padding changes meet in ResourceChanged, which
 * settles opacity, size and repainting. Scaling is bracketed by a pair of messages that hold
 * alignment and auto-size. Controls join one shared hover list on mouse moves and must leave it
 * before they die. Initialisation lends the monitor DPI lookup to the application settings, and
 * finalisation withdraws it.
 */
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <type_traits>

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "Platform/Windows/ShiftState.h"
#include "Platform/Classes/Margins.h"
#include "Platform/Controls/ControlCanvas.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Gdi.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Utils.DPIAware.h"
#include "ZRL/UI/ZRL.UI.Animation.h"
#include "ZRL/UI/ZRL.UI.Hints.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

ZRL_IMPLEMENT_ENUM(TZRLOrientation, u"oHorizontal", u"oVertical")

ZRL_IMPLEMENT_CLASS(TZRLPadding)
ZRL_IMPLEMENT_CLASS(TZRLMargins)
ZRL_IMPLEMENT_CLASS(TZRLMouseTracking)
ZRL_IMPLEMENT_CLASS(TZRLStyleBackground)
ZRL_IMPLEMENT_CLASS(TZRLGraphicControl)
ZRL_IMPLEMENT_CLASS(TZRLCustomControl, IZRLFocusableControl, IZRLLocalizableComponent)
ZRL_IMPLEMENT_CLASS(TZRLContainer)
ZRL_IMPLEMENT_CLASS(TZRLSubControlOptions)

namespace {

constexpr int32_t kIndent = 5;
// The function keys have consecutive codes, so F4 is three after F1.
constexpr uint16_t kKeyF4 = VK_F1 + 3;

int32_t ApplyFactor(const TZRLScaleFactor* AScaleFactor, int32_t AValue) {
  return AScaleFactor ? AScaleFactor->Apply(AValue) : AValue;
}

// Gives access to the holder without creating the tracker, which lets a dying control look for it
// and the finaliser free it. MouseTracking is the one that creates it.
TOwned<TZRLMouseTracking>& MouseTrackingInstance() {
  static TOwned<TZRLMouseTracking> instance;
  return instance;
}

// Presents a control of the framework to the parent-background painter: the graphics library knows
// nothing of controls, only this view of them. Adapters of the parent and the children are made as
// the painter asks and live as long as the root one.
class TZRLBackgroundControlAdapter : public TZRLUnknownObject, public virtual IZRLBackgroundControl {
  ZRL_CLASS(TZRLBackgroundControlAdapter, TZRLUnknownObject)

 public:
  // Without a root the adapter is its own root. Adapters made later get the root passed in, so all
  // lookups end in one list.
  explicit TZRLBackgroundControlAdapter(TControl* AControl, TZRLBackgroundControlAdapter* ARoot = nullptr)
      : FControl(AControl), FRoot(ARoot ? ARoot : this) {}

  IZRLBackgroundControl* ParentControl() override {
    return FControl->Parent() ? FRoot->AdapterOf(FControl->Parent()) : nullptr;
  }
  int32_t ChildCount() override {
    auto* windowed = Cast<TWinControl>(FControl);
    return windowed ? windowed->ControlCount() : 0;
  }
  IZRLBackgroundControl* Child(int32_t AIndex) override {
    // The cast is not checked: AIndex has to lie below ChildCount, which is 0 for a control that
    // is not windowed.
    return FRoot->AdapterOf(Cast<TWinControl>(FControl)->Controls(AIndex));
  }
  TRect BoundsRect() override {
    // In the parent's client coordinates, like Left and Top themselves.
    return TRect(FControl->Left(), FControl->Top(), FControl->Left() + FControl->Width(),
                 FControl->Top() + FControl->Height());
  }
  bool Visible() override { return FControl->Visible(); }
  bool Windowed() override { return Is<TWinControl>(FControl); }
  bool WindowVisible() override {
    // One hidden ancestor is enough to hide the control, whatever its own Visible says.
    for (TControl* c = FControl; c; c = c->Parent())
      if (!c->Visible()) return false;
    return true;
  }
  void SetPaintCopy(bool AValue) override {
    const TControlState state = FControl->ControlState();
    // Adds or removes the one flag and leaves the rest of the control state as it was.
    FControl->SetControlState(AValue ? state + csPaintCopy : state - csPaintCopy);
  }
  void EraseBackground(HDC DC) override {
    // Perform goes straight to the control's message handling, so it draws on the painter's DC and
    // not on its own window.
    FControl->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
  }
  void Paint(HDC DC) override { FControl->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC)); }

 private:
  TZRLBackgroundControlAdapter* AdapterOf(TControl* AControl) {
    // The root answers for its own control, so walking up to a parent and back down to its
    // children does not produce a second adapter for it.
    if (AControl == FControl) return this;
    for (const TOwned<TZRLBackgroundControlAdapter>& adapter : FOthers)
      if (adapter->FControl == AControl) return adapter.get();
    // The vector holds owning pointers: when it grows, those move, while the adapters the painter
    // already holds stay where they are.
    FOthers.push_back(MakeOwned<TZRLBackgroundControlAdapter>(AControl, this));
    return FOthers.back().get();
  }

  TControl* FControl;
  TZRLBackgroundControlAdapter* FRoot;
  std::vector<TOwned<TZRLBackgroundControlAdapter>> FOthers;  // the root's only
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TZRLBackgroundControlAdapter, IZRLBackgroundControl)

// ==== TZRLStyleBackground ====

void TZRLStyleBackground::PublishProperties(TClassPublisher<TZRLStyleBackground>& P) {
  using S = TZRLStyleBackground;
  // The number ties a property name to the slot that InitializeResources fills under the same
  // number. Derived styles that add colours have to continue after 3.
  P.Indexed(u"ColorBorder1", 0, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorBorder2", 1, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorContent1", 2, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorContent2", 3, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
}

void TZRLStyleBackground::InitializeResources() {
  GetColor(0)->InitailizeDefaults(u"Common.Colors.Border1", true);
  GetColor(1)->InitailizeDefaults(u"Common.Colors.Border2", true);
  GetColor(2)->InitailizeDefaults(u"Common.Colors.Background1", true);
  GetColor(3)->InitailizeDefaults(u"Common.Colors.Background2", true);
}

void TZRLStyleBackground::DrawBorder(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders) {
  zrDrawDoubleFrame(ACanvas->Handle(), R, ColorBorder1()->GetValue(), ColorBorder2()->GetValue(), ABorders);
}

void TZRLStyleBackground::DrawContent(TCanvas* ACanvas, const TRect& R) {
  zrFillRectByGradient(ACanvas->Handle(), R, ColorContent1()->GetValue(), ColorContent2()->GetValue(), gmVertical);
}

// One translucent end of the gradient is enough to need the parent painted behind it.
bool TZRLStyleBackground::IsTransparentBackground() { return zrIsSemitransparent(ColorContent1(), ColorContent2()); }

// ==== TZRLControlsHelper ====

bool TZRLControlsHelper::CanSetParent(TControl* AControl, TWinControl* ANewParent) noexcept {
  // Setting the parent a control already has is dropped, except while it is being read from a
  // stream.
  return AControl->Parent() != ANewParent || AControl->ComponentState().Contains(csReading);
}

bool TZRLControlsHelper::GetScaleFactor(TComponent* AOwner, IRef<IZRLScaleFactor>& AIntf) {
  // Starts with AOwner itself and takes the nearest one that has a scale factor. A null AOwner
  // leaves AIntf untouched.
  for (TComponent* c = AOwner; c; c = c->Owner())
    if ((AIntf = Supports<IZRLScaleFactor>(c))) return true;
  return false;
}

bool TZRLControlsHelper::IsChildOrSelf(TWinControl* AParent, TControl* AControl) noexcept {
  // A null AControl gives false. SetControl relies on the self case to refuse an owner as its own
  // sub-control.
  for (TControl* c = AControl; c; c = c->Parent())
    if (c == AParent) return true;
  return false;
}

void TZRLControlsHelper::UpdateScaleFactorOnParentChange(TControl* AControl) {
  if (!AControl || !AControl->Parent()) return;
  const IRef<IZRLScaleFactor> own = Supports<IZRLScaleFactor>(AControl);
  const IRef<IZRLScaleFactor> parents = Supports<IZRLScaleFactor>(AControl->Parent());
  if (!own || !parents) return;
  TZRLScaleFactor* control = own->GetScaleFactor();
  TZRLScaleFactor* parent = parents->GetScaleFactor();
  // Cross multiplication gives the ratio of parent to control without fractions: parent 3/2 and
  // control 5/4 give 12 and 10, so the control has to grow by 12/10. The products are 64-bit
  // because two 32-bit factors can overflow.
  const int64_t numerator = int64_t{parent->Numerator()} * control->Denominator();
  const int64_t denominator = int64_t{parent->Denominator()} * control->Numerator();
  // Equal products mean equal factors even when they are written differently, such as 3/2 and 6/4.
  // Scaling again would gain nothing.
  if (numerator == denominator) return;
  if (AControl->ComponentState().Contains(csLoading)) {
    // Still being read: its sizes are the stream's, so the factor alone follows.
    const int64_t divisor = std::gcd(numerator, denominator);
    // Reduced before it is narrowed to 32 bits. A control still at 1/1 under a parent at 144/96
    // gets gcd 48 and so 3/2.
    control->Assign(static_cast<int32_t>(numerator / divisor), static_cast<int32_t>(denominator / divisor));
    return;
  }
  AControl->ScaleForPPI(zrGetTargetDPI(parent));
}

void TZRLControlsHelper::ScaleChanging(TWinControl* AControl, bool& AAutoSize) {
  AControl->DisableAlign();
  // The old value is handed back to the caller, who must pass it to ScaleChanged. With auto-size
  // off, the control does not resize itself between the single steps of a scale change.
  AAutoSize = AControl->AutoSize();
  AControl->SetAutoSize(false);
}

void TZRLControlsHelper::ScaleChanged(TWinControl* AControl, bool AAutoSize) {
  // Undone in reverse order: auto-size returns while alignment is still held, so the children are
  // aligned after the final size is known.
  AControl->SetAutoSize(AAutoSize);
  AControl->EnableAlign();
}

namespace {

// A control's cursor at P (its client coordinates): the arrow while it is designed.
TControlCursor CursorOf(TControl* AControl, const TPoint& P) {
  if (AControl->ComponentState().Contains(csDesigning)) return crArrow;
  // A provider is asked before the plain property because its answer may depend on the point.
  if (const IRef<IZRLCursorProvider> provider = Supports<IZRLCursorProvider>(AControl)) return provider->GetCursor(P);
  return AControl->Cursor();
}

// The cursor over ACaller's client area at the pointer: the screen's while it sets one, else the
// one of the non-windowed child under the pointer, else the control's own.
TControlCursor CursorAtPointer(TWinControl* ACaller) {
  const TScreen* screen = Application() ? Application()->Screen() : nullptr;
  if (screen && screen->Cursor() != crDefault) return screen->Cursor();
  TPoint p;
  // Without a pointer position the default is returned, and ProcessMessage then leaves the message
  // to the usual handling.
  if (!GetCursorPos(p)) return crDefault;
  p = ACaller->ScreenToClient(p);
  if (TControl* child = ACaller->ControlAtPos(p, false)) {
    // The provider expects coordinates of its own control: a pointer at (50, 30) over a child at
    // (40, 10) becomes (10, 20).
    const TControlCursor cursor = CursorOf(child, TPoint(p.X - child->Left(), p.Y - child->Top()));
    // A child without a cursor of its own does not end the search; the window's cursor applies.
    if (cursor != crDefault) return cursor;
  }
  return CursorOf(ACaller, p);
}

}  // namespace

bool TZRLControlsHelper::ProcessMessage(TWinControl* ACaller, TMessage& AMessage) {
  if (AMessage.Msg != WM_SETCURSOR) return false;
  // Windows also offers this message to parents of the window under the pointer, and for borders
  // and captions. Those cases are left alone, so a child keeps its cursor and a sizing border its
  // arrows.
  if (!ACaller->HandleAllocated() || reinterpret_cast<HWND>(AMessage.WParam) != ACaller->Handle() ||
      static_cast<LRESULT>(AMessage.LParam & 0xFFFF) != HTCLIENT)
    return false;
  const TControlCursor cursor = CursorAtPointer(ACaller);
  if (cursor == crDefault || !ACaller->ShowCursorShape(cursor)) return false;
  // A nonzero result tells Windows the cursor is set and stops further processing.
  AMessage.Result = 1;
  return true;
}

// ==== TZRLControlResources ====

TZRLControlResources::~TZRLControlResources() {
  // A collection that still lists the link (the control went without letting it go) reaches
  // nothing through it.
  if (FLink) FLink->Cut();
}

bool TZRLControlResources::Assign(TComponent* AControl, IZRLResourceChangeListener* AListener,
                                  TZRLCustomResourceCollection* AValue) {
  // The link is made with the first real collection and then reused. Clearing a collection that
  // was never set allocates nothing.
  if (!FLink && AValue) FLink = MakeCounted<TZRLResourceListenerLink>(AListener, nullptr, nullptr);
  return zrSetResourceCollection(FCollection, AControl, IRef<IZRLResourceChangeListener>(FLink), AValue);
}

namespace {

// Both bases take the hint window of the library unless the control chose another; the hint
// information is theirs to change after.
THintInfo* UseSkinnedHintWindow(const TMessage& AMessage) {
  auto* info = reinterpret_cast<THintInfo*>(AMessage.LParam);
  if (info && (!info->HintWindowClass || info->HintWindowClass == &MakeHintWindow<THintWindow>))
    info->HintWindowClass = &MakeHintWindow<TZRLHintWindow>;
  // Null when the message carries no hint information; both callers test for that before they ask
  // for the text.
  return info;
}

}  // namespace

// ==== TZRLControlBase ====

template <class TBase>
TZRLControlBase<TBase>::TZRLControlBase(TComponent* AOwner) : TBase(AOwner) {
  // The factor gets no change handler, because ChangeScale follows up with the target DPI and the
  // margins itself.
  FScaleFactor = MakeOwned<TZRLScaleFactor>(TNotifyEvent());
  FMargins = MakeOwned<TZRLMargins>();
  FMargins->SetOnChanged(MethodOf<&TZRLControlBase::MarginsChanged>(this));
}

template <class TBase>
TZRLControlBase<TBase>::~TZRLControlBase() = default;

template <class TBase>
void TZRLControlBase<TBase>::AfterConstruction() {
  // These steps wait until the object is whole: UpdateBackgroundStyle has its bodies in the
  // derived controls, which a base constructor cannot reach.
  TBase::AfterConstruction();
  SetDefaultSize();
  ApplyMargins();
  UpdateBackgroundStyle();
}

template <class TBase>
void TZRLControlBase<TBase>::BeforeDestruction() {
  // Marks the control as going before anything else, so that dropping the collection below does
  // not restyle, resize or repaint it.
  this->Destroying();
  TReleaseErrors errors;
  errors.Run([this] { this->RemoveFreeNotifications(); });
  errors.Run([this] { SetResourceCollection(nullptr); });
  if constexpr (std::is_base_of_v<TWinControl, TBase>) {
    errors.Run([this] {
      // The form must not keep this control, or one inside it, as the one to focus.
      TCustomForm* form = GetParentForm(this);
      if (form && form->ActiveControl() && this->ContainsControl(form->ActiveControl())) form->SetActiveControl(nullptr);
    });
  }
  // Out of the tracking without MouseLeave (nothing of a dying control may be called back), weak
  // references to it cleared, its animations ended.
  errors.Run([this] {
    // Not made again for a control that goes after the unit's end.
    TZRLMouseTracking* tracking = MouseTrackingInstance().get();
    if (tracking && tracking->Contains(this)) tracking->Remove(this);
  });
  errors.Run([this] { TZRLObjectLinks::Release(this); });
  errors.Run([this] { AnimationManager()->RemoveOwner(this); });
  // The platform's part comes last, while the steps before it still find the parent, the form and
  // the handle in place.
  errors.Finish([this] { TBase::BeforeDestruction(); });
}

template <class TBase>
void TZRLControlBase<TBase>::ChangeScale(int32_t M, int32_t D, bool AIsDpiChange) {
  // The factor changes first because the target DPI and the margins below are derived from it. An
  // equal M and D, or a D of 0, leaves it alone, but the margins are still written again.
  if (M != D && D != 0) FScaleFactor->Change(M, D);
  TBase::ChangeScale(M, D, AIsDpiChange);
  SetTargetDPI(zrGetTargetDPI(FScaleFactor.get()));
  ApplyMargins();
}

template <class TBase>
void TZRLControlBase<TBase>::SetParent(TWinControl* AParent) {
  if (!TZRLControlsHelper::CanSetParent(this, AParent)) return;
  TBase::SetParent(AParent);
  // Has to follow the base call, since it compares with the factor of the new parent.
  TZRLControlsHelper::UpdateScaleFactorOnParentChange(this);
}

template <class TBase>
TControlCursor TZRLControlBase<TBase>::GetCursor(const TPoint&) {
  return this->Cursor();
}

template <class TBase>
void TZRLControlBase<TBase>::ApplyColorSchema(TZRLColorSchema ASchema) {
  zrApplyColorSchema(this, ASchema);
}

template <class TBase>
void TZRLControlBase<TBase>::DoGetHint(const TPoint& P, UnicodeString& AHint) {
  if (OnGetHint.Assigned()) OnGetHint(this, P.X, P.Y, AHint);
}

template <class TBase>
void TZRLControlBase<TBase>::SetResourceCollection(TZRLCustomResourceCollection* AValue) {
  // The new collection is passed on as the sender. A dying control just lets the old one go,
  // without a refresh.
  if (FResources.Assign(this, this, AValue) && !this->ComponentState().Contains(csDestroying))
    ResourceChanged(AValue, nullptr);
}

template <class TBase>
void TZRLControlBase<TBase>::ResourceChanged(TObject* Sender, TZRLResource*) {
  FResources.Changed(Sender, [this] { ResourceCollectionChanged(); }, [this] { ResourceChanged(); });
}

template <class TBase>
void TZRLControlBase<TBase>::ResourceCollectionChanged() {
  TZRLStyle::Refresh(this);
}

template <class TBase>
void TZRLControlBase<TBase>::Notification(TComponent* AComponent, TOperation AOperation) {
  TBase::Notification(AComponent, AOperation);
  // Drops the reference while the collection is still being removed, so no later colour lookup
  // reaches a freed object.
  if (AOperation == opRemove && AComponent && AComponent == FResources.Collection()) SetResourceCollection(nullptr);
}

template <class TBase>
void TZRLControlBase<TBase>::MarginsChanged(TObject*) {
  ApplyMargins();
}

// Written, scaled, into the platform's alignment margins; a windowed control aligns its children
// once, after the four sides.
template <class TBase>
void TZRLControlBase<TBase>::ApplyMargins() {
  const TRect r = FMargins->GetScaledMargins(FScaleFactor.get());
  // The class is named explicitly because Margins here means the unscaled set the user edits; the
  // scaled result goes to the platform's own set.
  const auto write = [&] { this->TControl::Margins()->SetBounds(r.Left, r.Top, r.Right, r.Bottom); };
  if constexpr (std::is_base_of_v<TWinControl, TBase>) {
    this->DisableAlign();
    // Pairs with DisableAlign even if writing a side throws; otherwise the children would stay
    // unaligned.
    TScopeExit enable([this] { this->EnableAlign(); });
    write();
  } else {
    write();
  }
}

// The template's bodies live here, so another platform base needs its own instantiation line, or
// it will not link.
template class TZRLControlBase<TGraphicControl>;
template class TZRLControlBase<TCustomControl>;

// ==== TZRLGraphicControl ====

void TZRLGraphicControl::PublishProperties(TClassPublisher<TZRLGraphicControl>& P) {
  using C = TZRLGraphicControl;
  P.Property(u"Margins", &C::Margins, &C::SetMargins).Stored(&C::IsMarginsStored);
  P.Event<TNotifyEvent>(u"OnBoundsChanged");
  P.Event<TZRLGetHintEvent>(u"OnGetHint");
}

TZRLGraphicControl::TZRLGraphicControl(TComponent* AOwner) : inherited(AOwner) {
  // Keeps mouse messages coming while a button is held, even when the pointer leaves the control.
  SetControlStyle(ControlStyle() + csCaptureMouse);
}

TZRLGraphicControl::~TZRLGraphicControl() = default;

void TZRLGraphicControl::AdjustSize() {
  TGraphicControl::AdjustSize();
  // The siblings may have to move once this control has settled on a new size.
  if (AutoSize()) RequestAlign();
}

void TZRLGraphicControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Raised on every call, even when the bounds are the same as before.
  if (OnBoundsChanged.Assigned()) OnBoundsChanged(this);
}

void TZRLGraphicControl::Loaded() {
  TGraphicControl::Loaded();
  AdjustSize();
}

void TZRLGraphicControl::WndProc(TMessage& AMessage) {
  // The control has no window of its own and draws over its parent's surface, so there is nothing
  // to erase.
  if (AMessage.Msg == WM_ERASEBKGND) {
    AMessage.Result = 1;
    return;
  }
  // The platform acts first, so the cases below see the new font, the new text or the filled hint
  // information.
  TGraphicControl::WndProc(AMessage);
  switch (AMessage.Msg) {
    case CM_HINTSHOW:
      if (THintInfo* info = UseSkinnedHintWindow(AMessage)) DoGetHint(info->CursorPos, info->HintStr);
      break;
    case CM_FONTCHANGED:
      ResourceChanged();
      break;
    case CM_TEXTCHANGED:
      Invalidate();
      break;
    default:
      break;
  }
}

void TZRLGraphicControl::InvalidateRect(const TRect& R) {
  TWinControl* parent = Parent();
  if (ComponentState().Contains(csDestroying) || !parent || !parent->HandleAllocated()) return;
  // Only the parent has a window, so the rectangle moves into its coordinates: (0, 0, 10, 10) in a
  // control at (100, 50) becomes (100, 50, 110, 60).
  const TRect r(R.Left + Left(), R.Top + Top(), R.Right + Left(), R.Bottom + Top());
  ::InvalidateRect(parent->Handle(), &r, true);
}

bool TZRLGraphicControl::IsMouseAtControl() {
  TWinControl* parent = Parent();
  if (!parent || !parent->HandleAllocated()) return false;
  // While it holds the mouse, the control counts as hovered wherever the pointer is, so no
  // MouseLeave interrupts a drag.
  if (MouseCapture()) return true;
  TPoint p;
  if (!GetCursorPos(p)) return false;
  p = ScreenToClient(p);
  // The hit test lets a control refuse points inside its rectangle, for instance when its shape is
  // not rectangular.
  return ClientRect().Contains(p) && Perform(CM_HITTEST, 0, MAKELPARAM(p.X, p.Y)) != 0;
}

void TZRLGraphicControl::MouseEnter() {
  // Set before the event, while MouseLeave clears it after its event: handlers of both find the
  // control still marked as hovered.
  FMouseInControl = true;
  if (OnMouseEnter.Assigned()) OnMouseEnter(this);
}

void TZRLGraphicControl::MouseLeave() {
  if (OnMouseLeave.Assigned()) OnMouseLeave(this);
  FMouseInControl = false;
}

void TZRLGraphicControl::UpdateCursor() {
  // The parent's window decides the cursor over its non-windowed children: it is asked again.
  TWinControl* parent = Parent();
  if (!parent || !parent->HandleAllocated() || !IsMouseAtControl()) return;
  parent->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(parent->Handle()), HTCLIENT);
}

void TZRLGraphicControl::ResourceChanged() {
  if (ComponentState().Contains(csDestroying)) return;
  AdjustSize();
  UpdateBackgroundStyle();
  Invalidate();
}

void TZRLGraphicControl::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  TGraphicControl::MouseMove(AShift, X, Y);
  // Joining the list is what leads to MouseEnter; the tracker's timer later notices that the
  // pointer is gone and calls MouseLeave.
  MouseTracking()->Add(this);
}

void TZRLGraphicControl::UpdateBackgroundStyle() {
  const TControlStyle before = ControlStyle();
  TControlStyle style = before;
  // Semi-transparent counts as not opaque here, because the parent has to show through.
  if (GetBackgroundStyle() == bsOpaque)
    style.Include(csOpaque);
  else
    style.Exclude(csOpaque);
  // Without a change of the flag nothing is repainted, so calling this repeatedly costs little.
  if (style == before) return;
  SetControlStyle(style);
  Invalidate();
}

// ==== TZRLCustomControl ====

void TZRLCustomControl::PublishProperties(TClassPublisher<TZRLCustomControl>& P) {
  using C = TZRLCustomControl;
  P.Property(u"Margins", &C::Margins, &C::SetMargins).Stored(&C::IsMarginsStored);
  P.Event<TZRLGetHintEvent>(u"OnGetHint");
}

TZRLCustomControl::TZRLCustomControl(TComponent* AOwner) : inherited(AOwner) {
  FPadding = MakeOwned<TZRLPadding>(0);
  FPadding->SetOnChanged(MethodOf<&TZRLCustomControl::PaddingChanged>(this));
}

TZRLCustomControl::~TZRLCustomControl() = default;

const UnicodeString& TZRLCustomControl::LangSection() {
  // Worked out on first use and then kept. Localize replaces it with the section it is given.
  if (FLangSection.empty()) FLangSection = zrLocalizationSection(this);
  return FLangSection;
}

void TZRLCustomControl::Localize(const UnicodeString& ASection) { FLangSection = ASection; }

void TZRLCustomControl::Loaded() {
  TCustomControl::Loaded();
  // Runs before the refresh, so whatever a descendant settles here is part of the layout that
  // follows.
  DoLoaded();
  FullRefresh();
}

void TZRLCustomControl::AdjustSize() {
  SetBounds(Left(), Top(), Width(), Height());
  TCustomControl::AdjustSize();
}

void TZRLCustomControl::Resize() {
  TCustomControl::Resize();
  // With a window, WM_SIZE reports the new bounds; without one no such message comes, so the
  // layout is told here.
  if (!HandleAllocated()) BoundsChanged();
}

void TZRLCustomControl::InvalidateRect(const TRect& R) {
  // The erase flag only asks for the background, which PaintWindow draws anyway.
  if (HandleAllocated() && !IsDestroying()) ::InvalidateRect(Handle(), &R, true);
}

void TZRLCustomControl::UpdateCursor() {
  if (HandleAllocated()) Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle()), HTCLIENT);
}

void TZRLCustomControl::SetTransparent(bool AValue) {
  if (FTransparent == AValue) return;
  FTransparent = AValue;
  UpdateBackgroundStyle();
}

void TZRLCustomControl::UpdateBackgroundStyle() {
  TControlStyle style = ControlStyle();
  if (GetBackgroundStyle() == bsOpaque)
    style.Include(csOpaque);
  else
    style.Exclude(csOpaque);
  SetControlStyle(style);
  // Repaints even when the flag stays the same: a move from transparent to semi-transparent
  // changes the picture, but both leave csOpaque out.
  if (HandleAllocated()) Invalidate();
}

void TZRLCustomControl::FullRefresh() {
  // Setters may call this freely while properties are read; Loaded makes up for it once at the
  // end.
  if (IsLoading() || IsDestroying()) return;
  // The layout is worked out first so that AdjustSize has something to measure. An auto-sized
  // control may come out with other bounds, hence the second pass below.
  BoundsChanged();
  AdjustSize();
  if (AutoSize()) BoundsChanged();
  DoFullRefresh();
  Invalidate();
}

void TZRLCustomControl::ResourceChanged() {
  if (IsDestroying()) return;
  // The background comes first: new colours may be translucent, and the repaint in FullRefresh
  // must already know that. Children are realigned last, against the final size.
  UpdateBackgroundStyle();
  FullRefresh();
  Realign();
}

void TZRLCustomControl::AdjustClientRect(TRect& ARect) {
  TCustomControl::AdjustClientRect(ARect);
  // The area for aligned children loses the border offset and the scaled padding. With 2 pixels of
  // border and 4 of padding on all sides, a rectangle of 100 by 50 becomes (6, 6, 94, 44).
  TRect offset;
  GetContentOffset(offset);
  const TRect padding = FPadding->GetScaledMargins(GetScaleFactor());
  ARect = TRect(ARect.Left + offset.Left + padding.Left, ARect.Top + offset.Top + padding.Top,
                ARect.Right - offset.Right - padding.Right, ARect.Bottom - offset.Bottom - padding.Bottom);
}

void TZRLCustomControl::ChangeScale(int32_t M, int32_t D, bool AIsDpiChange) {
  // Sent as a message and counted in WndProc, so this bracket may nest inside the one opened by
  // ScaleForPPI.
  Perform(CM_ZRL_SCALECHANGING);
  // Closed even when the change fails, so alignment is never left held.
  TScopeExit changed([this] { Perform(CM_ZRL_SCALECHANGED); });
  inherited::ChangeScale(M, D, AIsDpiChange);
}

void TZRLCustomControl::ScaleForPPI(int32_t ANewPPI) {
  Perform(CM_ZRL_SCALECHANGING);
  TScopeExit changed([this] { Perform(CM_ZRL_SCALECHANGED); });
  TCustomControl::ScaleForPPI(ANewPPI);
}

void TZRLCustomControl::WndProc(TMessage& AMessage) {
  if (TZRLControlsHelper::ProcessMessage(this, AMessage)) return;
  switch (AMessage.Msg) {
    case CM_ZRL_SCALECHANGING:
      // Only the outermost opening saves AutoSize. An inner one would read the false already set
      // here and lose the real value.
      if (FScaleChangeCount++ == 0) TZRLControlsHelper::ScaleChanging(this, FScaleChangeAutoSize);
      return;
    case CM_ZRL_SCALECHANGED:
      // The matching close restores at zero; a close without an opening is ignored and cannot
      // drive the count negative.
      if (FScaleChangeCount > 0 && --FScaleChangeCount == 0) TZRLControlsHelper::ScaleChanged(this, FScaleChangeAutoSize);
      return;
    case WM_ERASEBKGND:
      // PaintWindow draws every pixel, background included.
      AMessage.Result = 1;
      return;
    case WM_MOUSEMOVE:
      // Done on each move, since the timer takes the control out of the list when the pointer
      // leaves.
      MouseTracking()->Add(this);
      break;
    case WM_SIZE:
      // The window's bounds are the control's already (read at WM_WINDOWPOSCHANGED).
      if (!IsDestroying()) BoundsChanged();
      break;
    case WM_MOUSEHWHEEL: {
      // A sideways turn reaches the platform as a vertical one with Shift held, so one wheel
      // handler serves both. The answer is copied back because the original message is what the
      // sender reads.
      TMessage vertical = TZRLMouseWheel::HWheelToVWheel(AMessage);
      TCustomControl::WndProc(vertical);
      AMessage.Result = vertical.Result;
      return;
    }
    default:
      break;
  }
  TCustomControl::WndProc(AMessage);
  switch (AMessage.Msg) {
    case CM_HINTSHOW:
      if (THintInfo* info = UseSkinnedHintWindow(AMessage)) DoGetHint(info->CursorPos, info->HintStr);
      break;
    case CM_FONTCHANGED:
      ResourceChanged();
      break;
    case CM_ENABLEDCHANGED:
      Invalidate();
      // The cursor may differ for a disabled control, and Windows would not ask again until the
      // pointer moves.
      if (FIsHovered) UpdateCursor();
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      FocusChanged();
      break;
    case WM_SIZE:
      // Done after the platform has processed the new size, so an auto-sized parent measures the
      // child as it now is.
      if (TWinControl* parent = Parent(); parent && parent->AutoSize()) parent->AdjustSize();
      break;
    default:
      break;
  }
}

bool TZRLCustomControl::IsMouseAtControl() {
  // A hidden window is never under the pointer, so the tracker sends MouseLeave to a control
  // hidden while hovered.
  if (!HandleAllocated() || !IsWindowVisible(Handle())) return false;
  TPoint p;
  if (!GetCursorPos(p)) return false;
  p = ScreenToClient(p);
  return ClientRect().Contains(p) && Perform(CM_HITTEST, 0, MAKELPARAM(p.X, p.Y)) != 0;
}

void TZRLCustomControl::MouseEnter() {
  FIsHovered = true;
  UpdateCursor();
}

void TZRLCustomControl::MouseLeave() { FIsHovered = false; }

void TZRLCustomControl::DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) {
  ACanvas->Brush()->SetColor(Color());
  ACanvas->FillRect(R);
}

void TZRLCustomControl::DrawTransparentBackground(HDC DC) {
  // The adapter and those it creates last for this call, so the painter must not keep any of them.
  TZRLBackgroundControlAdapter adapter(this);
  zrDrawParentBackground(&adapter, DC, ClientRect(), false);
}

void TZRLCustomControl::PaintWindow(HDC ADC) {
  // An opaque control draws only its own background and a transparent one only its parent's. A
  // semi-transparent one draws both, the parent's first, so that its own colours blend over it.
  const TZRLBackgroundStyle kind = GetBackgroundStyle();
  if (kind != bsOpaque) DrawTransparentBackground(ADC);
  if (kind != bsTransparent) {
    TControlCanvas* canvas = static_cast<TControlCanvas*>(Canvas());
    canvas->BeginPaintOn(ADC);
    // Detaches the canvas from ADC at the end of this block, before the platform paints the
    // contents, and also when drawing throws.
    TScopeExit ended([canvas] { canvas->EndPaintOn(); });
    DrawOpaqueBackground(canvas, ClientRect());
  }
  TCustomControl::PaintWindow(ADC);
}

void TZRLCustomControl::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  // Focus moves before the mouse handlers run, so they already find the control focused. A failure
  // to focus does not stop the click.
  if (FFocusOnClick) DoFocusOnClick();
  TCustomControl::MouseDown(AButton, AShift, X, Y);
}

void TZRLCustomControl::DoFocusOnClick() { zrSafeSetFocus(this); }

void TZRLCustomControl::PaddingChanged(TObject*) { ResourceChanged(); }

// ==== TZRLContainer ====

void TZRLContainer::PublishProperties(TClassPublisher<TZRLContainer>& P) {
  P.Property(u"ResourceCollection", &TZRLContainer::ResourceCollection, &TZRLContainer::SetResourceCollection);
  P.Property(u"Style", &TZRLContainer::Style, &TZRLContainer::SetStyle);
}

TZRLContainer::TZRLContainer(TComponent* AOwner) : TZRLCustomControl(AOwner) {}

void TZRLContainer::AfterConstruction() {
  // Here, not in the constructor: only a whole object reaches a descendant's factory.
  FStyle = CreateStyle();
  // The style has to exist before this call, which asks GetBackgroundStyle and through it the
  // style's colours.
  TZRLCustomControl::AfterConstruction();
}

TZRLContainer::~TZRLContainer() = default;

TOwned<TZRLStyleBackground> TZRLContainer::CreateStyle() { return MakeOwned<TZRLStyleBackground>(this); }

TZRLBackgroundStyle TZRLContainer::GetBackgroundStyle() {
  if (Transparent()) return bsTransparent;
  // Until AfterConstruction has made the style, the container counts as opaque.
  return FStyle && FStyle->IsTransparentBackground() ? bsSemiTransparent : bsOpaque;
}

void TZRLContainer::DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) { FStyle->DrawContent(ACanvas, R); }

void TZRLContainer::Paint() { FStyle->DrawBorder(Canvas(), ClientRect(), FBorders); }

void TZRLContainer::SetBorders(TZRLBorders AValue) {
  if (FBorders == AValue) return;
  FBorders = AValue;
  // Borders take room from the contents, so size and child alignment follow before the repaint.
  AdjustSize();
  Realign();
  Invalidate();
}

void TZRLContainer::GetContentOffset(TRect& R) const {
  constexpr int32_t kFrame = 2;
  // A side without a border costs no room. The two pixels are not scaled, so they are the same at
  // any DPI.
  R = TRect(FBorders.Contains(mLeft) ? kFrame : 0, FBorders.Contains(mTop) ? kFrame : 0,
            FBorders.Contains(mRight) ? kFrame : 0, FBorders.Contains(mBottom) ? kFrame : 0);
}

// ==== TZRLSubControlOptions ====

namespace {
constexpr std::u16string_view kCannotBeSubControl = u"The control cannot be set as sub-control";
}

void TZRLSubControlOptions::PublishProperties(TClassPublisher<TZRLSubControlOptions>& P) {
  P.Property(u"Align", &TZRLSubControlOptions::Align, &TZRLSubControlOptions::SetAlign).Default(TZRLBoolean::Default);
  P.Property(u"Position", &TZRLSubControlOptions::Position, &TZRLSubControlOptions::SetPosition).Default(mRight);
  P.Property(u"Control", &TZRLSubControlOptions::Control, &TZRLSubControlOptions::SetControl);
}

TZRLSubControlOptions::TZRLSubControlOptions(TControl* AOwner) : FOwner(AOwner) {}

TZRLSubControlOptions::~TZRLSubControlOptions() = default;

void TZRLSubControlOptions::BeforeDestruction() {
  // A postponed call holds a pointer to this object and must be withdrawn before the object goes.
  TZRLMainThread::Unsubscribe(this);
  Release();
  TPersistent::BeforeDestruction();
}

void TZRLSubControlOptions::Assign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLSubControlOptions>(ASource)) {
    SetControl(source->FControl);
    SetPosition(source->FPosition);
    SetAlign(source->FAlign);
    return;
  }
  TPersistent::Assign(ASource);
}

void TZRLSubControlOptions::SetAlign(TZRLBoolean AValue) {
  if (FAlign == AValue) return;
  FAlign = AValue;
  // Without a control the setting changes nothing on screen; it takes effect when one is set.
  if (FControl) Changed();
}

void TZRLSubControlOptions::SetPosition(TZRLBorder AValue) {
  if (FPosition == AValue) return;
  FPosition = AValue;
  if (FControl) Changed();
}

void TZRLSubControlOptions::Release() {
  if (!FControl) return;
  // The field is emptied before the hooks come off, so anything that runs meanwhile finds no
  // sub-control.
  TWinControl* control = std::exchange(FControl, nullptr);
  if (auto* owner = Cast<TComponent>(FOwner)) control->RemoveFreeNotification(owner);
  control->RemoveMessageFilter(MethodOf<&TZRLSubControlOptions::ControlMessage>(this));
}

void TZRLSubControlOptions::SetControl(TWinControl* AValue) {
  if (AValue == FControl) return;
  // The sub-control becomes a sibling of the owner, so the owner itself and its ancestors are
  // impossible. Refusing before Release keeps the previous control in place.
  if (AValue && TZRLControlsHelper::IsChildOrSelf(Cast<TWinControl>(AValue), FOwner))
    throw EInvalidArgument(UnicodeString(kCannotBeSubControl));
  Release();
  // The owner is laid out again to take back the room the old control used.
  if (!AValue) {
    Changed();
    return;
  }
  try {
    // Set early because Validate works on the field.
    FControl = AValue;
    AValue->SetParent(FOwner->Parent());
    // Fails while the owner has no parent, since there is then no place for a sibling. Validate
    // may already have emptied the field, which is why the handler below tests it.
    if (!Validate()) throw EInvalidArgument(UnicodeString(kCannotBeSubControl));
    AValue->AddMessageFilter(MethodOf<&TZRLSubControlOptions::ControlMessage>(this));
    if (auto* owner = Cast<TComponent>(FOwner)) AValue->FreeNotification(owner);
    // It lies over the owner's own area as a sibling, so it has to come first in the z-order.
    AValue->BringToFront();
    Changed();
  } catch (...) {
    // Nothing half-hooked is kept: the control loses the filter again.
    if (FControl) {
      FControl->RemoveMessageFilter(MethodOf<&TZRLSubControlOptions::ControlMessage>(this));
      FControl = nullptr;
    }
    throw;
  }
}

bool TZRLSubControlOptions::Validate() {
  if (!FControl) return false;
  // Catches a control or owner that was moved to another parent later on. The layout methods start
  // with Validate, so the tie ends at the next layout.
  if (FControl->Parent() != FOwner->Parent() || !FOwner->Parent()) {
    Release();
    return false;
  }
  // Custom alignment leaves the placing to AlignControl; margins of its own would add to the
  // indent.
  FControl->SetAlign(alCustom);
  FControl->SetAlignWithMargins(false);
  return true;
}

int32_t TZRLSubControlOptions::Indent() const {
  // Five pixels before scaling, so 10 at a factor of 2/1.
  return zrGetScaleFactor(FOwner)->Apply(kIndent);
}

void TZRLSubControlOptions::Changed() {
  if (FOwner->ComponentState().Contains(csDestroying)) return;
  // This kind of owner redoes its complete layout; others only measure and repaint.
  if (auto* owner = Cast<TZRLCustomControl>(FOwner)) {
    owner->FullRefresh();
    return;
  }
  FOwner->AdjustSize();
  FOwner->Invalidate();
}

void TZRLSubControlOptions::ControlMessage(TControl*, TMessage& AMessage, bool&) {
  // FAligning shuts out the moves AlignControl makes itself, which would otherwise cause a new
  // layout each time.
  if (AMessage.Msg == WM_WINDOWPOSCHANGED && !FAligning) {
    // With both flags set the window neither moved nor changed size, as when only its z-order
    // changes, and the owner's layout stays valid.
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(AMessage.LParam);
    // Once, after the move is over: the owner's layout would move it again inside its own move.
    if (pos && (pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
      // Withdraws the call still waiting, so a series of moves ends in a single layout.
      TZRLMainThread::Unsubscribe(this);
      TZRLMainThread::RunPostponed([this] { Changed(); }, this);
    }
  }
}

void TZRLSubControlOptions::AlignControl(TRect& R) {
  // Places the control at one edge of R and takes its room out of R. Owner at (10, 20), R (0, 0,
  // 200, 30), a 50 by 20 control on the right, indent 5: the area is (10, 20, 210, 50), the
  // control gets (160, 25, 210, 45), and R.Right falls to 145.
  if (!Validate()) return;
  const int32_t indent = Indent();
  // R is relative to the owner, but the control shares the owner's parent, so the owner's position
  // is added.
  const TRect area(R.Left + FOwner->Left(), R.Top + FOwner->Top(), R.Right + FOwner->Left(),
                   R.Bottom + FOwner->Top());
  const int32_t width = FControl->Width();
  const int32_t height = FControl->Height();
  TRect bounds;
  switch (FPosition) {
    case mLeft:
    case mRight: {
      const int32_t left = FPosition == mLeft ? area.Left : area.Right - width;
      // At the left or right, only True stretches the control to the full height; Default and
      // False keep its height and centre it.
      if (FAlign == TZRLBoolean::True)
        bounds = TRect(left, area.Top, left + width, area.Bottom);
      else {
        const int32_t top = area.Top + (area.Height() - height) / 2;
        bounds = TRect(left, top, left + width, top + height);
      }
      if (FPosition == mLeft)
        R.Left += indent + width;
      else
        R.Right -= indent + width;
      break;
    }
    case mTop:
    case mBottom: {
      const int32_t top = FPosition == mTop ? area.Top : area.Bottom - height;
      // Above or below it is the other way round: Default stretches to the full width like True,
      // and only False keeps the control's own width, at the left edge.
      if (FAlign == TZRLBoolean::False)
        bounds = TRect(area.Left, top, area.Left + width, top + height);
      else
        bounds = TRect(area.Left, top, area.Right, top + height);
      if (FPosition == mTop)
        R.Top += indent + height;
      else
        R.Bottom -= indent + height;
      break;
    }
  }
  // Raised around the move for ControlMessage and lowered again even if the move throws.
  FAligning = true;
  TScopeExit aligned([this] { FAligning = false; });
  FControl->SetBoundsRect(bounds);
}

void TZRLSubControlOptions::AdjustSize(int32_t& AWidth, int32_t& AHeight) {
  if (!Validate()) return;
  if (FPosition == mLeft || FPosition == mRight) {
    // Sizes add up along the side the control sits on, and the larger one counts across it: 100 by
    // 20 with a 50 by 24 control at the right and indent 5 gives 155 by 24.
    AHeight = std::max(AHeight, FControl->Height());
    AWidth += Indent() + FControl->Width();
  } else {
    AWidth = std::max(AWidth, FControl->Width());
    AHeight += Indent() + FControl->Height();
  }
}

void TZRLSubControlOptions::ReduceClientRect(int32_t& AWidth, int32_t& AHeight) {
  if (!Validate()) return;
  // Takes off what AdjustSize adds along the axis, so 155 becomes 100 again. The other dimension
  // stays, because a maximum cannot be undone.
  if (FPosition == mLeft || FPosition == mRight)
    AWidth -= Indent() + FControl->Width();
  else
    AHeight -= Indent() + FControl->Height();
}

void TZRLSubControlOptions::Notification(TComponent* AComponent) {
  if (AComponent && AComponent == FControl) {
    // The control is going: its filters go with it.
    FControl = nullptr;
  }
}

bool TZRLSubControlOptions::SetFocus() {
  // False tells the caller that the focus did not move, either for want of a control or because it
  // cannot take it.
  if (!FControl || !FControl->CanFocus()) return false;
  return zrSafeSetFocus(FControl);
}

// ==== TZRLPadding ====

void TZRLPadding::PublishProperties(TClassPublisher<TZRLPadding>& P) {
  // All and the single sides are never stored together: four equal sides are written as All,
  // differing ones singly, and values equal to the default are left out.
  P.Property(u"All", &TZRLPadding::All, &TZRLPadding::SetAll).Stored(&TZRLPadding::IsAllStored);
  P.Indexed(u"Bottom", kBottom, &TZRLPadding::Side, &TZRLPadding::SetSide).Stored(&TZRLPadding::IsSideStored);
  P.Indexed(u"Left", kLeft, &TZRLPadding::Side, &TZRLPadding::SetSide).Stored(&TZRLPadding::IsSideStored);
  P.Indexed(u"Right", kRight, &TZRLPadding::Side, &TZRLPadding::SetSide).Stored(&TZRLPadding::IsSideStored);
  P.Indexed(u"Top", kTop, &TZRLPadding::Side, &TZRLPadding::SetSide).Stored(&TZRLPadding::IsSideStored);
  P.Property(u"Scalable", &TZRLPadding::Scalable, &TZRLPadding::SetScalable).Default(true);
}

TZRLPadding::TZRLPadding(int32_t ADefaultValue) : FDefaultValue(ADefaultValue) {
  std::fill(std::begin(FData), std::end(FData), ADefaultValue);
}

void TZRLPadding::Assign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLPadding>(ASource)) {
    std::copy(std::begin(source->FData), std::end(source->FData), std::begin(FData));
    Changed();
    return;
  }
  TPersistent::Assign(ASource);
}

bool TZRLPadding::IsStored() const {
  return IsAllStored() || !FScalable || IsSideStored(kBottom) || IsSideStored(kLeft) || IsSideStored(kRight) ||
         IsSideStored(kTop);
}

bool TZRLPadding::AllEqual() const noexcept {
  return FData[1] == FData[0] && FData[2] == FData[0] && FData[3] == FData[0];
}

bool TZRLPadding::IsAllStored() const { return AllEqual() && FData[0] != FDefaultValue; }

bool TZRLPadding::IsSideStored(int32_t AIndex) const { return !AllEqual() && FData[AIndex] != FDefaultValue; }

// Zero also stands for sides that differ, so it does not prove that all of them are 0.
int32_t TZRLPadding::All() const noexcept { return AllEqual() ? FData[0] : 0; }

void TZRLPadding::SetAll(int32_t AValue) {
  // Equality is tested on the sides and not through All: with sides 4, 0, 0, 0 All reads 0, yet
  // setting 0 must still clear the 4.
  if (AllEqual() && FData[0] == AValue) return;
  std::fill(std::begin(FData), std::end(FData), AValue);
  Changed();
}

void TZRLPadding::SetSide(int32_t AIndex, int32_t AValue) {
  if (FData[AIndex] == AValue) return;
  FData[AIndex] = AValue;
  Changed();
}

void TZRLPadding::SetScalable(bool AValue) {
  if (FScalable == AValue) return;
  FScalable = AValue;
  Changed();
}

TRect TZRLPadding::Margins() const noexcept { return TRect(Left(), Top(), Right(), Bottom()); }

void TZRLPadding::SetMargins(const TRect& AValue) {
  // Each side that differs reports its own change, so one call may notify up to four times.
  SetSide(kLeft, AValue.Left);
  SetSide(kTop, AValue.Top);
  SetSide(kRight, AValue.Right);
  SetSide(kBottom, AValue.Bottom);
}

TRect TZRLPadding::GetScaledMargins(const TZRLScaleFactor* AScaleFactor) const {
  // Without a usable factor the sides go out as they were set.
  if (!FScalable || !AScaleFactor || !AScaleFactor->Assigned()) return Margins();
  // Truncated, not rounded: thin margins must not grow a pixel at fractional factors.
  const auto scale = [AScaleFactor](int32_t AValue) {
    // The product is 64-bit, so large margins do not overflow before the division. A side of 3 at
    // 5/4 is 15 / 4, which gives 3.
    return static_cast<int32_t>(int64_t{AValue} * AScaleFactor->Numerator() / AScaleFactor->Denominator());
  };
  return TRect(scale(Left()), scale(Top()), scale(Right()), scale(Bottom()));
}

void TZRLPadding::Changed() {
  if (FOnChanged.Assigned()) FOnChanged(this);
}

// ==== TZRLMouseTracking ====

TZRLMouseTracking::TZRLMouseTracking() {
  SetEnabled(false);
  SetInterval(kInterval);
}

void TZRLMouseTracking::RemoveOwner(TObject* AObject) {
  if (const IRef<IZRLMouseTracking> tracked = Supports<IZRLMouseTracking>(AObject)) Remove(tracked.get());
}

// Joining the list is the moment the pointer enters.
void TZRLMouseTracking::DoAdding(IZRLMouseTracking* const& AObject) { AObject->MouseEnter(); }

void TZRLMouseTracking::DoTimer(IZRLMouseTracking* const& AObject) {
  if (AObject->IsMouseAtControl()) return;
  // Out of the list first: a MouseLeave that moves the pointer back must be able to join again.
  IZRLMouseTracking* const left = AObject;
  // AObject is a reference and may point into the list, so the pointer was copied before the entry
  // goes.
  Remove(left);
  left->MouseLeave();
}

TZRLMouseTracking* MouseTracking() {
  TOwned<TZRLMouseTracking>& instance = MouseTrackingInstance();
  // Made on first use, so a program in which no tracked control sees the mouse creates no timer.
  if (!instance) instance = MakeOwned<TZRLMouseTracking>();
  return instance.get();
}

// ==== TZRLMouseWheel ====

int32_t TZRLMouseWheel::ScrollLines = 0;
int32_t TZRLMouseWheel::ScrollLinesWithAlt = 0;
int32_t TZRLMouseWheel::ScrollLinesWithCtrl = 0;

// Zero counts as down.
TZRLMouseWheelDirection TZRLMouseWheel::GetDirection(int32_t AValue) noexcept { return AValue < 0 ? mwdUp : mwdDown; }

int32_t TZRLMouseWheel::GetScrollLines(TShiftState AState) {
  // Ctrl goes before Alt when both are held. A value of 0 or less in the chosen setting means the
  // system's own is used.
  int32_t result = ScrollLines;
  if (AState.Contains(ssCtrl))
    result = ScrollLinesWithCtrl;
  else if (AState.Contains(ssAlt))
    result = ScrollLinesWithAlt;
  if (result > 0) return result;
  // Starts at 0, so a failed query gives 0 lines and not a random number.
  uint32_t system = 0;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &system, 0);
  // The system setting for scrolling by whole pages is WHEEL_PAGESCROLL, all bits set, and comes
  // out as -1 here.
  return static_cast<int32_t>(system);
}

TMessage TZRLMouseWheel::HWheelToVWheel(const TMessage& AMessage) noexcept {
  // The delta is a signed word: the most negative one has no opposite there, so it stops at the
  // largest positive one rather than wrapping back to its own sign.
  const int32_t delta = std::min<int32_t>(-int32_t{GET_WHEEL_DELTA_WPARAM(AMessage.WParam)}, INT16_MAX);
  // Keeps the keys and buttons of the low word and adds Shift, the mark of a sideways turn.
  const WPARAM keys = (AMessage.WParam & 0xFFFF) | MK_SHIFT;
  TMessage result = AMessage;
  result.Msg = WM_MOUSEWHEEL;
  // The detour through 16 bits keeps a negative delta from filling the upper bits: 120 turns into
  // -120, which is 0xFF88 in the high word.
  result.WParam = keys | (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16);
  result.Result = 0;
  return result;
}

// ==== Global routines ====

uint16_t ShiftStateToKeys(TShiftState AShift) noexcept {
  // Only modifiers and buttons with an MK flag get through; Alt has none in a mouse message and is
  // lost.
  uint16_t result = 0;
  if (AShift.Contains(ssShift)) result |= MK_SHIFT;
  if (AShift.Contains(ssCtrl)) result |= MK_CONTROL;
  if (AShift.Contains(ssLeft)) result |= MK_LBUTTON;
  if (AShift.Contains(ssRight)) result |= MK_RBUTTON;
  if (AShift.Contains(ssMiddle)) result |= MK_MBUTTON;
  return result;
}

int32_t zrCalculateMakeVisibleDelta(int32_t ATop, int32_t ABottom, int32_t AVisibleTop,
                                    int32_t AVisibleBottom) noexcept {
  // The distance to scroll, negative for upwards. With 0 to 100 visible, an item from -20 to 10
  // gives -20.
  if (ATop < AVisibleTop) return ATop - AVisibleTop;
  if (ABottom <= AVisibleBottom) return 0;
  // An item from 90 to 130 needs 30. One from 50 to 300 is taller than the view: showing its end
  // would take 200, so the scroll stops at 50 with its top at the upper edge.
  return std::min(ABottom - AVisibleBottom, ATop - AVisibleTop);
}

bool zrCanStartDragging(int32_t ADeltaX, int32_t ADeltaY, const TZRLScaleFactor* AScaleFactor) {
  // The longer of the two axes decides. Widening first keeps the absolute value of the lowest
  // 32-bit number representable.
  const int64_t distance = std::max(std::llabs(ADeltaX), std::llabs(ADeltaY));
  return distance >= ApplyFactor(AScaleFactor, GetSystemMetrics(SM_CXDRAG));
}

int32_t zrGetDPIAtPoint(const TPoint& P) {
  if (const TZRLMonitor* monitor = zrGetMonitorAt(P)) return monitor->PixelsPerInch();
  // Reached when no monitor is found for the point; the system's DPI stands in.
  return zrSystemScaleFactor()->TargetDPI();
}

int32_t zrGetDPIOfControl(TWinControl* AControl) {
  if (!AControl) {
    if (const TZRLMonitor* primary = zrGetPrimaryMonitor()) return primary->PixelsPerInch();
    return zrSystemScaleFactor()->TargetDPI();
  }
  TRect R;
  WINDOWPLACEMENT placement;
  if (AControl->HandleAllocated() && GetWindowPlacement(AControl->Handle(), placement)) {
    R = placement.rcNormalPosition;
  } else {
    R = AControl->ClientRect();
    const TPoint origin = AControl->ClientToScreen(TPoint(0, 0));
    R = TRect(R.Left + origin.X, R.Top + origin.Y, R.Right + origin.X, R.Bottom + origin.Y);
  }
  // The centre decides for a control that spans two monitors. The sum is 64-bit so that large
  // coordinates cannot overflow before halving.
  const TPoint centre(static_cast<int32_t>((int64_t{R.Left} + R.Right) / 2),
                      static_cast<int32_t>((int64_t{R.Top} + R.Bottom) / 2));
  return zrGetDPIAtPoint(centre);
}

int32_t zrWidthWithIndent(const TRect& R, const TZRLScaleFactor* AScaleFactor) {
  const int32_t width = R.Width();
  // Something without width gets no gap either: 16 becomes 21 without a factor, while 0 stays 0.
  return width > 0 ? width + ApplyFactor(AScaleFactor, kIndent) : width;
}

bool zrIsDropDownCommand(uint16_t AKey, TShiftState AShift) noexcept {
  // F4 counts only without modifiers, which leaves Alt+F4 free to close the window. The other
  // combination is Alt+Down.
  if (AKey == kKeyF4) return !AShift.Contains(ssShift) && !AShift.Contains(ssAlt) && !AShift.Contains(ssCtrl);
  return AKey == VK_DOWN && AShift.Contains(ssAlt) && !AShift.Contains(ssShift) && !AShift.Contains(ssCtrl);
}

bool zrSafeSetFocus(TWinControl* AControl) noexcept {
  // SetFocus may throw, for example for a window that cannot take the focus. Callers get false
  // instead, so a click handler is not cut short.
  if (!AControl) return false;
  try {
    AControl->SetFocus();
    return true;
  } catch (...) {
    return false;
  }
}

// ==== Shared styles, option sets and helper routines ====

ZRL_IMPLEMENT_CLASS(TZRLStyleContent)
ZRL_IMPLEMENT_CLASS(TZRLStyleHatch)
ZRL_IMPLEMENT_CLASS(TZRLCustomOptionsPersistent)

void TZRLStyleContent::PublishProperties(TClassPublisher<TZRLStyleContent>& P) {
  using S = TZRLStyleContent;
  // Continues the numbering after the four background colours; reusing 0 to 3 would overwrite
  // them.
  P.Indexed(u"ColorText", 4, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorTextDisabled", 5, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
}

void TZRLStyleContent::InitializeResources() {
  // Fills slots 0 to 3 before the text colours are added.
  TZRLStyleBackground::InitializeResources();
  GetColor(4)->InitailizeDefaults(u"Common.Colors.Text", false);
  GetColor(5)->InitailizeDefaults(u"Common.Colors.TextDisabled", false);
}

TColor TZRLStyleContent::GetTextColor(bool AEnabled) {
  return (AEnabled ? ColorText() : ColorTextDisabled())->AsColor();
}

void TZRLStyleHatch::PublishProperties(TClassPublisher<TZRLStyleHatch>& P) {
  using S = TZRLStyleHatch;
  // The numbers differ from the background style: 0 is the only border colour, and 1 and 2 are the
  // hatch.
  P.Indexed(u"ColorBorder", 0, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorContent1", 1, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorContent2", 2, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
}

void TZRLStyleHatch::InitializeResources() {
  GetColor(0)->InitailizeDefaults(u"Common.Colors.Border1", false);
  // Skins without hatch colours still get the usual white and light grey.
  GetColor(1)->InitailizeDefaults(u"Common.Colors.Hatch1", clWhite);
  GetColor(2)->InitailizeDefaults(u"Common.Colors.Hatch2", TColor{0xBFBFBF});
}

void TZRLStyleHatch::Draw(TCanvas* ACanvas, const TRect& R, int32_t ASize) {
  zrDrawHatch(ACanvas->Handle(), R, ColorContent1()->AsColor(), ColorContent2()->AsColor(), ASize);
}

void TZRLStyleHatch::Draw(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders, int32_t ASize) {
  zrDrawFrame(ACanvas->Handle(), R, ColorBorder()->AsColor(), ABorders);
  // The frame is one pixel wide, so the hatch starts one pixel in on the sides that have a border.
  Draw(ACanvas, zrRectContent(R, 1, ABorders), ASize);
}

void TZRLStyleHatch::DrawColorPreview(TCanvas* ACanvas, const TRect& R, TAlphaColor AColor) {
  zrDrawColorPreview(ACanvas, R, AColor, ColorBorder()->AsColor(), ColorContent1()->AsColor(),
                     ColorContent2()->AsColor());
}

void TZRLCustomOptionsPersistent::SetBooleanFieldValue(bool& AField, bool AValue, TZRLPersistentChanges AChanges) {
  // AField is a field of the options object itself. It is stored before Changed, so listeners read
  // the new value, and an equal value causes no notification.
  if (AField == AValue) return;
  AField = AValue;
  Changed(AChanges);
}

void TZRLCustomOptionsPersistent::SetIntegerFieldValue(int32_t& AField, int32_t AValue,
                                                       TZRLPersistentChanges AChanges) {
  if (AField == AValue) return;
  AField = AValue;
  Changed(AChanges);
}

void TZRLCustomOptionsPersistent::SetSingleFieldValue(float& AField, float AValue, TZRLPersistentChanges AChanges) {
  // An exact comparison, so the smallest difference counts as a change. A NaN is unequal even to
  // itself and notifies every time.
  if (AField == AValue) return;
  AField = AValue;
  Changed(AChanges);
}

void zrDesignerSetModified(TComponent* AComponent) {
  TComponent* root = nullptr;
  for (TComponent* c = AComponent; c; c = c->Owner()) {
    const TComponentState state = c->ComponentState();
    // One owner that is loading, writing or being destroyed is enough to stay silent: such changes
    // are not edits by the user.
    if (state.Contains(csLoading) || state.Contains(csWriting) || state.Contains(csDestroying)) return;
    // Ends as the topmost owner, which is the one asked for a designer.
    root = c;
  }
  if (const IRef<IZRLDesignerNotify> designer = Supports<IZRLDesignerNotify>(root)) designer->Modified();
}

bool zrIsSemitransparent(TZRLResourceColor* AColor1, TZRLResourceColor* AColor2) {
  const auto translucent = [](const TZRLResourceColor* AColor) {
    if (!AColor) return false;
    const TAlphaColor value = AColor->GetValue();
    // A colour that is not valid has no meaningful alpha and does not count as translucent.
    return TAlphaColorHelper::IsValid(value) && TAlphaColorHelper::GetAlpha(value) < 255;
  };
  return translucent(AColor1) || translucent(AColor2);
}

// The returned number names the saved state and goes to zrRestoreDC.
int32_t zrSaveDC(TCanvas* ACanvas) { return SaveDC(ACanvas->Handle()); }

bool zrRestoreDC(TCanvas* ACanvas, int32_t ASavedDC) {
  const bool restored = RestoreDC(ACanvas->Handle(), ASavedDC);
  // RestoreDC swaps pen, brush and font without the canvas knowing; after Refresh it selects its
  // own again at the next drawing.
  ACanvas->Refresh();
  return restored;
}

void zrLockRedraw(TWinControl* AControl) {
  // Windows does not count these locks: after two of them, the first zrUnlockRedraw already
  // switches drawing on again.
  if (AControl && AControl->HandleAllocated()) SendMessage(AControl->Handle(), WM_SETREDRAW, 0, 0);
}

void zrUnlockRedraw(TWinControl* AControl, bool ARedraw) {
  if (!AControl || !AControl->HandleAllocated()) return;
  // Drawing has to be on before the redraw is requested. What changed while it was off is not
  // repainted by itself, so a caller passing false must see to that.
  SendMessage(AControl->Handle(), WM_SETREDRAW, 1, 0);
  if (ARedraw) zrFullRedraw(AControl);
}

void zrFullRedraw(TWinControl* AControl) {
  if (AControl && AControl->HandleAllocated())
    RedrawWindow(AControl->Handle(), nullptr, nullptr, RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

bool zrCallCustomDrawEvent(const TZRLCustomDrawEvent& AEvent, TObject* Sender, TCanvas* ACanvas, const TRect& R) {
  // Stays false without a handler, so the caller goes on with its own drawing.
  bool handled = false;
  if (AEvent.Assigned()) AEvent(Sender, ACanvas, R, handled);
  return handled;
}

TControl* zrCreateControl(TClass AClass, TWinControl* AParent, const TRect& R, TAlign AAlign, TAnchors AAnchors) {
  // Checked first: nothing is made that would have no owner.
  if (!AClass || !AClass->InheritsFrom(TControl::StaticClass())) throw EInvalidCast(u"Invalid class typecast");
  if (!AParent) throw EArgumentNilException(u"A control needs a parent to own it");
  // The parent is also the owner, so it frees the control later and the caller must not.
  TControl* control = CreateObject<TControl>(AClass, static_cast<TComponent*>(AParent));
  try {
    // The parent comes first because alignment and anchors work against its client area.
    control->SetParent(AParent);
    control->SetBoundsRect(R);
    control->SetAlign(AAlign);
    control->SetAnchors(AAnchors);
  } catch (...) {
    // Until the return nobody else has the pointer, so a control that failed halfway is freed
    // here.
    Free(control);
    throw;
  }
  return control;
}

// From here on an automatic target DPI follows the monitor of each control instead of the primary
// one.
void InitializeBaseControls() { TZRLApplication::SetDPIOfControlFunc(&zrGetDPIOfControl); }

void FinalizeBaseControls() {
  TZRLApplication::SetDPIOfControlFunc(nullptr);
  // Controls that go after this find an empty holder in BeforeDestruction and skip the tracker.
  MouseTrackingInstance().Free();
}
