/*
 * Carries messages, layout, painting, focus and inherited looks through a tree of controls, some
 * with a window of their own and some drawn on their parent's. A window message enters at
 * MainWndProc, passes PerformMessage, WndProc and Dispatch, and ends in a handler or
 * DefaultHandler; Perform sends internal messages along the same path. A windowed control takes
 * its window over in WM_NCCREATE and lets it go in WM_NCDESTROY. Bounds set by code or read from
 * the window meet in ApplyBounds, which asks the parent to align; FAligning keeps that from
 * running in circles.
 */
#include "Platform/Controls/Controls.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "Platform/Classes/Margins.h"
#include "Platform/Controls/Actions.h"
#include "Platform/Controls/ControlCanvas.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Controls/Menus.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

ZRL_IMPLEMENT_ENUM(TAlign, u"alNone", u"alTop", u"alBottom", u"alLeft", u"alRight", u"alClient", u"alCustom")
ZRL_IMPLEMENT_ENUM(TMouseButton, u"mbLeft", u"mbRight", u"mbMiddle")
ZRL_IMPLEMENT_ENUM(TDragMode, u"dmManual", u"dmAutomatic")
ZRL_IMPLEMENT_ENUM(TDragKind, u"dkDrag", u"dkDock")
ZRL_IMPLEMENT_ENUM(TBiDiMode, u"bdLeftToRight", u"bdRightToLeft", u"bdRightToLeftNoAlign",
                   u"bdRightToLeftReadingOnly")

ZRL_IMPLEMENT_CLASS(TControl)
ZRL_IMPLEMENT_CLASS(TWinControl)
ZRL_IMPLEMENT_CLASS(TGraphicControl)
ZRL_IMPLEMENT_CLASS(TCustomControl)

// What a control keeps out of its header.
struct TControlData {
  TOwned<TFont> Font;
  TOwned<TMargins> Margins;
  TOwned<TSizeConstraints> Constraints;
  UnicodeString Hint;
  // Not owned: the control asks for a free notification, and Notification clears the pointer when
  // the menu goes.
  TPopupMenu* PopupMenu = nullptr;
  // Empty while the control has no action; Action() then answers null.
  TOwned<TControlActionLink> ActionLink;
  // Where the control was, and how large the parent's client area, when the anchors last took them.
  TRect AnchorBounds;
  TSize AnchorParentSize;
  TSize SeenParentSize;  // the parent's size the control last followed
  // False without a parent, so the first layout in a new parent takes a fresh origin instead of
  // measuring from the old one.
  bool AnchorsTaken = false;
  TCalloutList<TMessageFilter, caWaitForNextWalk> MessageFilters;
};

namespace {

// The wheel message lies just above this range and stays out on purpose: its position is in screen
// coordinates, while these messages carry client ones.
bool IsClientMouseMessage(uint32_t AMsg) { return AMsg >= WM_MOUSEMOVE && AMsg <= WM_MBUTTONDBLCLK; }
TPoint operator+(TPoint A, TPoint B) { return {A.X + B.X, A.Y + B.Y}; }
TPoint operator-(TPoint A, TPoint B) { return {A.X - B.X, A.Y - B.Y}; }

// Moves the DC's logical origin so that (0, 0) lands on (X, Y) of the coordinates before.
void MoveWindowOrg(HDC ADC, int32_t X, int32_t Y) {
  // Moves add up: from origin (0, 0) a move to (10, 20) sets (-10, -20), and a nested move to (5,
  // 5) sets (-15, -25), which puts the inner (0, 0) at (15, 25).
  TPoint origin;
  GetWindowOrgEx(ADC, &origin);
  SetWindowOrgEx(ADC, origin.X - X, origin.Y - Y, nullptr);
}

// The margins a control keeps around itself when it aligns with them; none otherwise.
TRect AlignMargins(const TControl* AControl) {
  if (!AControl->AlignWithMargins()) return {};
  const TMargins* m = AControl->Margins();
  // The rectangle serves as four distances here, not as a place.
  return {m->Left(), m->Top(), m->Right(), m->Bottom()};
}

// The key of a side's order: the control nearest to its side goes first.
int32_t AlignOrder(const TControl* AControl, TAlign AAlign) {
  // Far edges are negated so that one ascending sort serves all sides: at the bottom, a control
  // ending at 300 gives -300 and goes before one ending at 200. Client and custom controls get 0
  // and fall back on creation order.
  switch (AAlign) {
    case alTop: return AControl->Top();
    case alBottom: return -(AControl->Top() + AControl->Height());
    case alLeft: return AControl->Left();
    case alRight: return -(AControl->Left() + AControl->Width());
    default: return 0;
  }
}

}  // namespace

TShiftState KeysToShiftState(WPARAM AKeys) {
  TShiftState result;
  if (AKeys & MK_SHIFT) result += ssShift;
  if (AKeys & MK_CONTROL) result += ssCtrl;
  if (AKeys & MK_LBUTTON) result += ssLeft;
  if (AKeys & MK_RBUTTON) result += ssRight;
  if (AKeys & MK_MBUTTON) result += ssMiddle;
  // The mouse message's key flags do not include Alt, so its state is read from the keyboard; a
  // negative value means it is down.
  if (GetKeyState(VK_MENU) < 0) result += ssAlt;
  return result;
}

HCURSOR SystemCursorOf(TControlCursor ACursor) {
  switch (ACursor) {
    case crArrow: return LoadCursor(IDC_ARROW);
    case crCross: return LoadCursor(IDC_CROSS);
    case crIBeam: return LoadCursor(IDC_IBEAM);
    case crSizeNESW: return LoadCursor(IDC_SIZENESW);
    case crSizeNS: return LoadCursor(IDC_SIZENS);
    case crSizeNWSE: return LoadCursor(IDC_SIZENWSE);
    case crSizeWE:
    case crHSplit: return LoadCursor(IDC_SIZEWE);
    case crUpArrow: return LoadCursor(IDC_UPARROW);
    case crHourGlass: return LoadCursor(IDC_WAIT);
    case crNo: return LoadCursor(IDC_NO);
    case crAppStart: return LoadCursor(IDC_APPSTARTING);
    case crHelp: return LoadCursor(IDC_HELP);
    case crHandPoint: return LoadCursor(IDC_HAND);
    case crSizeAll: return LoadCursor(IDC_SIZEALL);
    // Null means no system shape. CursorShape accepts that for crNone alone, where it hides the
    // pointer.
    default: return nullptr;
  }
}

// ==== TControl ====

void TControl::PublishProperties(TClassPublisher<TControl>& P) {
  // Color, Font and ShowHint ask a Stored method instead of naming a default: their values count
  // as the control's own only while it does not take them from its parent.
  P.Property(u"Left", &TControl::Left, &TControl::SetLeft);
  P.Property(u"Top", &TControl::Top, &TControl::SetTop);
  P.Property(u"Width", &TControl::Width, &TControl::SetWidth);
  P.Property(u"Height", &TControl::Height, &TControl::SetHeight);
  P.Property(u"Action", &TControl::Action, &TControl::SetAction);
  P.Property(u"Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
  P.Property(u"AlignWithMargins", &TControl::AlignWithMargins, &TControl::SetAlignWithMargins).Default(false);
  P.Property(u"Anchors", &TControl::Anchors, &TControl::SetAnchors).Default(DefaultAnchors);
  P.Property(u"BiDiMode", &TControl::BiDiMode, &TControl::SetBiDiMode).Default(bdLeftToRight);
  P.Property(u"Caption", &TControl::Caption, &TControl::SetCaption);
  P.Property(u"Color", &TControl::Color, &TControl::SetColor).Stored(&TControl::IsColorStored);
  P.Property(u"Constraints", &TControl::Constraints, &TControl::SetConstraints);
  P.Property(u"Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault);
  P.Property(u"DragCursor", &TControl::DragCursor, &TControl::SetDragCursor).Default(static_cast<TControlCursor>(-12));
  P.Property(u"DragKind", &TControl::DragKind, &TControl::SetDragKind).Default(dkDrag);
  P.Property(u"DragMode", &TControl::DragMode, &TControl::SetDragMode).Default(dmManual);
  P.Property(u"Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
  P.Property(u"Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::IsFontStored);
  P.Property(u"Hint", &TControl::Hint, &TControl::SetHint);
  P.Property(u"Margins", &TControl::Margins, &TControl::SetMargins);
  P.Property(u"ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode).Default(true);
  P.Property(u"ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(true);
  P.Property(u"ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
  P.Property(u"ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
  P.Property(u"PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
  P.Property(u"ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored(&TControl::IsShowHintStored);
  P.Property(u"Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  P.Event<TNotifyEvent>(u"OnClick");
  P.Event<TContextPopupEvent>(u"OnContextPopup");
  P.Event<TNotifyEvent>(u"OnDblClick");
  P.Event<TNotifyEvent>(u"OnDragDrop");
  P.Event<TNotifyEvent>(u"OnDragOver");
  P.Event<TNotifyEvent>(u"OnEndDock");
  P.Event<TNotifyEvent>(u"OnEndDrag");
  P.Event<TMouseEvent>(u"OnMouseDown");
  P.Event<TNotifyEvent>(u"OnMouseEnter");
  P.Event<TNotifyEvent>(u"OnMouseLeave");
  P.Event<TMouseMoveEvent>(u"OnMouseMove");
  P.Event<TMouseEvent>(u"OnMouseUp");
  P.Event<TMouseWheelEvent>(u"OnMouseWheel");
  P.Event<TMouseWheelUpDownEvent>(u"OnMouseWheelDown");
  P.Event<TMouseWheelUpDownEvent>(u"OnMouseWheelUp");
  P.Event<TNotifyEvent>(u"OnResize");
  P.Event<TNotifyEvent>(u"OnStartDock");
  P.Event<TNotifyEvent>(u"OnStartDrag");
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FData(std::make_unique<TControlData>()) {
  FData->Font = MakeOwned<TFont>();
  // The system's window text colour, as the class library's controls start: a skinned control
  // tells it apart from a colour chosen for it.
  FData->Font->SetColor(clWindowText);
  // Attached after the first colour is set. FontChanged would otherwise clear FParentFont and
  // perform a message through FWindowProc, which is not assigned until further down.
  FData->Font->OnChange = MethodOf<&TControl::FontChanged>(this);
  FData->Margins = MakeOwned<TMargins>();
  FData->Margins->SetBounds(3, 3, 3, 3);
  FData->Margins->OnChange = MethodOf<&TControl::MarginsChanged>(this);
  FData->Constraints = MakeOwned<TSizeConstraints>();
  FData->Constraints->OnChange = MethodOf<&TControl::ConstraintsChanged>(this);
  FWindowProc = MethodOf<&TControl::WndProc>(this);
  FColor = clBtnFace;
  FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

TControl::~TControl() {
  // Only for a control deleted without Free: the parent must not keep a pointer to it.
  if (FParent) FParent->FControls.Remove(this);
}

// Takes the control out of the tree while it is still whole. The capture goes first, because a
// control without a window needs FParent to know that it holds one; leaving the parent comes next
// and takes a windowed control's window down.
void TControl::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] {
    if (MouseCapture()) SetMouseCapture(false);
  });
  errors.Run([this] { SetParent(nullptr); });
  if (FParent) FParent->FControls.Remove(this);  // the parent's removal raised before it let go
  FParent = nullptr;
  errors.Run([this] { FData->ActionLink.reset(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

bool TControl::IsColorStored() const { return !FParentColor; }
bool TControl::IsFontStored() const { return !FParentFont; }
bool TControl::IsShowHintStored() const { return !FParentShowHint; }

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent) {
    // Walks up from the new parent; meeting this control there would close the tree into a ring,
    // and the loops that climb by FParent would not end.
    for (TControl* c = AParent; c; c = c->FParent)
      if (c == this) throw EInvalidOperation(u"A control cannot have itself or one of its children as its parent");
    // Asked before the old parent is left, so a refusal leaves the control where it was.
    AParent->ValidateChild(this);
  }
  // FParent itself is changed by RemoveControl and InsertControl, not here.
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  // A refusal by CanResize keeps the old size but still lets the control move. The constraints are
  // applied after it in either case.
  if ((AWidth != FWidth || AHeight != FHeight) && !CanResize(AWidth, AHeight)) {
    AWidth = FWidth;
    AHeight = FHeight;
  }
  ConstrainedResize(AWidth, AHeight);
  // Unchanged bounds end here, without a message, a realign or OnResize; layout code can therefore
  // set the same bounds again at no cost.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  ApplyBounds(ALeft, ATop, AWidth, AHeight, false);
}

// The common end of changes from code and from the window. AFromWindow says the window has these
// bounds already, so they are not sent back to it.
void TControl::ApplyBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool AFromWindow) {
  const bool sized = AWidth != FWidth || AHeight != FHeight;
  auto* windowed = Cast<TWinControl>(this);
  if (!windowed) InvalidateControl(FVisible, false);  // the place it leaves
  // The fields are set before SetWindowPos. The WM_WINDOWPOSCHANGED it causes then finds the
  // bounds equal in ReadBoundsFromWindow and goes no further.
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (windowed && windowed->FHandle && !AFromWindow)
    SetWindowPos(windowed->FHandle, nullptr, FLeft, FTop, FWidth, FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  // A move by the parent's layout, scaling or scrolling must not become the new anchor origin: the
  // next resize would measure from a place already adjusted, and rounding would add up.
  if (!FAnchorMove && !(FParent && (FParent->FAligning || FParent->FKeepAnchors))) UpdateAnchorRules();
  if (!windowed) InvalidateControl(FVisible, false);
  // The parent lays out its children after a move as well as a resize; a control's own children
  // are realigned only when its size changed.
  RequestAlign();
  if (sized) {
    if (windowed) windowed->Realign();
    Resize();
  }
}

void TControl::UpdateBoundsRect(const TRect& R) { ApplyBounds(R.Left, R.Top, R.Width(), R.Height(), false); }

TRect TControl::ClientRect() const { return {0, 0, FWidth, FHeight}; }

void TControl::SetClientSize(const TSize& ASize) {
  const TRect client = ClientRect();
  // Adds the difference to the outer size, so the frame is kept: with a width of 200, a client
  // width of 190 and 300 wanted, the result is 200 + 300 - 190 = 310.
  SetBounds(FLeft, FTop, FWidth + ASize.cx - client.Width(), FHeight + ASize.cy - client.Height());
}

// Adds up places through the parents until one with a window answers from the window system.
TPoint TControl::ClientOrigin() const {
  if (!FParent) return {FLeft, FTop};
  return FParent->ClientOrigin() + TPoint{FLeft, FTop};
}

TPoint TControl::ClientToScreen(const TPoint& APoint) const { return APoint + ClientOrigin(); }
TPoint TControl::ScreenToClient(const TPoint& APoint) const { return APoint - ClientOrigin(); }

TPoint TControl::ClientToParent(const TPoint& APoint, TWinControl* AParent) const {
  // Without a given parent the direct one is meant. The sum is taken from the controls' own
  // places, so it needs no window; a control that is not above this one raises when the climb runs
  // out.
  if (!AParent) AParent = FParent;
  if (!AParent) throw EInvalidOperation(Format(u"Control '%s' has no parent window", {Name()}));
  TPoint result = APoint;
  for (const TControl* c = this; c != AParent; c = c->FParent) {
    if (!c->FParent) throw EInvalidOperation(Format(u"'%s' is not a parent of '%s'", {AParent->Name(), Name()}));
    result = result + TPoint{c->FLeft, c->FTop};
  }
  return result;
}

TPoint TControl::ParentToClient(const TPoint& APoint, TWinControl* AParent) const {
  const TPoint origin = ClientToParent({0, 0}, AParent);
  return APoint - origin;
}

void TControl::SetAlign(TAlign AValue) {
  if (FAlign == AValue) return;
  FAlign = AValue;
  // Layout moves do not update the anchor origin, so a control that leaves alignment takes its
  // present place as the new one.
  if (FAlign == alNone) UpdateAnchorRules();
  RequestAlign();
}

void TControl::SetAnchors(TAnchors AValue) {
  if (FAnchors == AValue) return;
  FAnchors = AValue;
  UpdateAnchorRules();
}

void TControl::SetAlignWithMargins(bool AValue) {
  if (FAlignWithMargins == AValue) return;
  FAlignWithMargins = AValue;
  RequestAlign();
}

TMargins* TControl::Margins() const { return FData->Margins.get(); }
void TControl::SetMargins(TMargins* AValue) { FData->Margins->Assign(AValue); }
TSizeConstraints* TControl::Constraints() const { return FData->Constraints.get(); }
void TControl::SetConstraints(TSizeConstraints* AValue) { FData->Constraints->Assign(AValue); }

void TControl::MarginsChanged(TObject*) {
  if (FAlignWithMargins) RequestAlign();
}

// Setting the present bounds again is enough: SetBounds runs them through the constraints and
// applies what comes out.
void TControl::ConstraintsChanged(TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); }

void TControl::ConstrainedResize(int32_t& AWidth, int32_t& AHeight) { FData->Constraints->Apply(AWidth, AHeight); }

bool TControl::CanResize(int32_t&, int32_t&) { return true; }

bool TControl::CanAutoSize(int32_t&, int32_t&) { return true; }

void TControl::SetAutoSize(bool AValue) {
  if (FAutoSize == AValue) return;
  FAutoSize = AValue;
  if (FAutoSize) AdjustSize();
}

void TControl::AdjustSize() {
  // Loading sets properties one by one, so sizing waits; Loaded calls this method again with
  // everything in place.
  if (!FAutoSize || ComponentState().Contains(csLoading)) return;
  int32_t width = FWidth;
  int32_t height = FHeight;
  // CanAutoSize works on copies, and a false answer leaves the size alone. SetBounds still applies
  // the constraints.
  if (CanAutoSize(width, height)) SetBounds(FLeft, FTop, width, height);
}

void TControl::RequestAlign() {
  if (FParent) FParent->AlignControl(this);
}

void TControl::UpdateAnchorRules() {
  if (!FParent) {
    FData->AnchorsTaken = false;
    return;
  }
  // The place and the parent's client size are taken together, because later moves are worked out
  // from this pair. An unparented control has nothing to measure from.
  FData->AnchorBounds = BoundsRect();
  FData->AnchorParentSize = FParent->ClientRect().Size();
  FData->SeenParentSize = FData->AnchorParentSize;
  FData->AnchorsTaken = true;
}

void TControl::AnchorsFollowParent(const TSize& AParentSize) {
  TControlData& data = *FData;
  // Nothing to measure from while the parent had no size: take the origin now.
  if (!data.AnchorsTaken || data.AnchorParentSize.cx <= 0 || data.AnchorParentSize.cy <= 0) {
    UpdateAnchorRules();
    return;
  }
  // Only a change of the parent's size moves the control: a realign for another reason leaves a
  // control that was scrolled or placed by its parent where it is.
  if (AParentSize == data.SeenParentSize) return;
  // Recorded even when the anchors are the default ones and nothing moves, so a later change of
  // anchors does not react to an old resize.
  data.SeenParentSize = AParentSize;
  if (FAnchors == DefaultAnchors) return;
  const TRect& b = data.AnchorBounds;
  // Along an axis anchored at its near side only, the control stays where it is now.
  auto follow = [](bool ANear, bool AFar, int32_t AStart, int32_t ALength, int32_t AOldParent, int32_t ANewParent,
                   int32_t& ANewStart, int32_t& ANewLength) {
    // Start 10, length 100 and a parent growing from 200 to 300: both sides give start 10 and
    // length 200; the far side alone gives start 110; neither side moves the centre from 60 to 90,
    // so start 40. With the near side alone the outputs keep what the caller put in.
    if (ANear && AFar) {
      ANewStart = AStart;
      ANewLength = ALength + ANewParent - AOldParent;
    } else if (AFar) {
      ANewStart = AStart + ANewParent - AOldParent;
      ANewLength = ALength;
    } else if (!ANear) {
      // Neither side: the centre keeps its relative place.
      ANewStart = MulDiv(AStart + ALength / 2, ANewParent, AOldParent) - ALength / 2;
      ANewLength = ALength;
    }
  };
  // Starts from the present place for the axes that follow leaves alone. The others are worked out
  // from the stored origin, not from the last result, so shrinking the parent and growing it again
  // brings the control back.
  int32_t left = FLeft, width = FWidth, top = FTop, height = FHeight;
  follow(FAnchors.Contains(akLeft), FAnchors.Contains(akRight), b.Left, b.Width(), data.AnchorParentSize.cx,
         AParentSize.cx, left, width);
  follow(FAnchors.Contains(akTop), FAnchors.Contains(akBottom), b.Top, b.Height(), data.AnchorParentSize.cy,
         AParentSize.cy, top, height);
  SetBounds(left, top, width, height);
}

void TControl::ChangeScale(int32_t M, int32_t D, bool) {
  // Equal factors change nothing, and a zero divisor is refused before MulDiv sees it.
  if (M == D || D == 0) return;
  const int32_t x = MulDiv(FLeft, M, D);
  const int32_t y = MulDiv(FTop, M, D);
  // The size comes from the scaled edges, so neighbours still touch. At 3/2, left 3 and width 3
  // give left 5 and right edge 9, so width 4, and a neighbour at 6 lands on 9; scaling the width
  // alone would give 5 and overlap it.
  const int32_t width = FControlStyle.Contains(csFixedWidth) ? FWidth : MulDiv(FLeft + FWidth, M, D) - x;
  const int32_t height = FControlStyle.Contains(csFixedHeight) ? FHeight : MulDiv(FTop + FHeight, M, D) - y;
  TSizeConstraints* c = FData->Constraints.get();
  {
    // The constraints move together; the bounds are held within them once, below.
    const TNotifyEvent changed = std::exchange(c->OnChange, TNotifyEvent());
    // Puts the handler back even if a setter raises.
    TScopeExit restore([&] { c->OnChange = changed; });
    c->SetMaxWidth(MulDiv(c->MaxWidth(), M, D));
    c->SetMaxHeight(MulDiv(c->MaxHeight(), M, D));
    c->SetMinWidth(MulDiv(c->MinWidth(), M, D));
    c->SetMinHeight(MulDiv(c->MinHeight(), M, D));
  }
  TMargins* m = FData->Margins.get();
  m->SetBounds(MulDiv(m->Left(), M, D), MulDiv(m->Top(), M, D), MulDiv(m->Right(), M, D), MulDiv(m->Bottom(), M, D));
  // A font taken from the parent is scaled there and comes down by CM_PARENTFONTCHANGED; scaling
  // it here too would double the change and end the following.
  if (!FParentFont) FData->Font->SetHeight(MulDiv(FData->Font->Height(), M, D));
  SetBounds(x, y, width, height);
}

void TControl::ScaleForPPI(int32_t ANewPPI) {
  if (ANewPPI <= 0 || ANewPPI == FCurrentPPI) return;
  const int32_t old = FCurrentPPI;
  // Stored before scaling, so a repeated call with the same value does nothing. From 96 to 144,
  // ChangeScale(144, 96) turns a width of 100 into 150.
  FCurrentPPI = ANewPPI;
  ChangeScale(ANewPPI, old, true);
}

void TControl::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  VisibleChanging();
  FVisible = AValue;
  // Sent after the field has changed, so handlers read the new state. The realign follows because
  // DoAlign leaves hidden controls out and their space is shared out anew.
  Perform(CM_VISIBLECHANGED, AValue ? 1 : 0);
  RequestAlign();
}

void TControl::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  Perform(CM_ENABLEDCHANGED);
}

// True only when the control and its ancestors are visible; a control without a parent gets its
// answer from an override, if there is one.
bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

TFont* TControl::Font() const { return FData->Font.get(); }
void TControl::SetFont(TFont* AValue) { FData->Font->Assign(AValue); }

void TControl::FontChanged(TObject*) {
  // A direct change of the font ends following the parent. ParentFontChanged assigns the parent's
  // font through this same handler and has to set the flag back afterwards.
  FParentFont = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool AValue) {
  if (FParentFont == AValue) return;
  FParentFont = AValue;
  if (FParentFont && FParent) Perform(CM_PARENTFONTCHANGED);
}

void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  FData->Font->Assign(FParent->Font());
  FParentFont = true;
}

void TControl::SetColor(TColor AValue) {
  // Choosing the colour the parent happens to have still counts as a choice: the control stops
  // following, so the early return needs FParentColor to be off already.
  if (FColor == AValue && !FParentColor) return;
  FColor = AValue;
  FParentColor = false;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool AValue) {
  if (FParentColor == AValue) return;
  FParentColor = AValue;
  if (FParentColor && FParent) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent) return;
  SetColor(FParent->Color());
  // SetColor has just cleared the flag, and the control would miss the parent's next change
  // without this.
  FParentColor = true;
}

void TControl::SetText(const UnicodeString& AValue) {
  if (Text() == AValue) return;
  FText = AValue;
  // The field is the master copy; a window, if there is one, is given the same text. Without one,
  // CreateParams hands the text over at creation.
  if (auto* windowed = Cast<TWinControl>(this); windowed && windowed->FHandle)
    ::SetWindowText(windowed->FHandle, FText);
  Perform(CM_TEXTCHANGED);
}

const UnicodeString& TControl::Hint() const { return FData->Hint; }
void TControl::SetHint(const UnicodeString& AValue) { FData->Hint = AValue; }

void TControl::SetShowHint(bool AValue) {
  if (FShowHint == AValue && !FParentShowHint) return;
  FShowHint = AValue;
  FParentShowHint = false;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool AValue) {
  if (FParentShowHint == AValue) return;
  FParentShowHint = AValue;
  if (FParentShowHint && FParent) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TControlCursor AValue) {
  if (FCursor == AValue) return;
  FCursor = AValue;
  Perform(CM_CURSORCHANGED);
}

TPopupMenu* TControl::PopupMenu() const { return FData->PopupMenu; }

void TControl::SetPopupMenu(TPopupMenu* AValue) {
  TPopupMenu*& field = FData->PopupMenu;
  if (field == AValue) return;
  // The old menu's notification is dropped before the new one's is asked for, so the control hears
  // from the menu it refers to now.
  if (field) RemoveFreeNotification(field);
  field = AValue;
  if (field) FreeNotification(field);
}

TBasicAction* TControl::Action() const { return FData->ActionLink ? FData->ActionLink->Action() : nullptr; }
TControlActionLink* TControl::ActionLink() const { return FData->ActionLink.get(); }

void TControl::SetAction(TBasicAction* AValue) {
  TBasicAction* old = Action();
  if (old == AValue) return;
  // The old action must stop notifying this control before the link points elsewhere; otherwise
  // its end would still reach a control that no longer uses it.
  if (old) RemoveFreeNotification(old);
  if (!AValue) {
    FData->ActionLink.reset();
    return;
  }
  if (!FData->ActionLink) FData->ActionLink = CreateActionLink();
  FData->ActionLink->SetAction(AValue);
  // While loading, the action only fills in what the stored properties left at their defaults.
  ActionChange(AValue, ComponentState().Contains(csLoading));
  FreeNotification(AValue);
}

TOwned<TControlActionLink> TControl::CreateActionLink() { return MakeOwned<TControlActionLink>(this); }

void TControl::ActionChange(TObject* ASender, bool ACheckDefaults) {
  auto* action = Cast<TCustomAction>(ASender);
  if (!action) return;
  // With ACheckDefaults a value counts as untouched when the caption is empty or equals the name,
  // the control is enabled and visible, the hint is empty and OnClick is unassigned. Without it
  // the action's values replace them all.
  if (!ACheckDefaults || FText.empty() || FText == Name()) SetCaption(action->Caption());
  if (!ACheckDefaults || FEnabled) SetEnabled(action->Enabled());
  if (!ACheckDefaults || Hint().empty()) SetHint(action->Hint());
  if (!ACheckDefaults || FVisible) SetVisible(action->Visible());
  if (!ACheckDefaults || !OnClick.Assigned()) OnClick = action->OnExecute;
}

void TControl::InitiateAction() {
  if (FData->ActionLink) FData->ActionLink->Update();
}

void TControl::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FData->PopupMenu) FData->PopupMenu = nullptr;
  // The link goes with its action, so Action() cannot hand out a pointer to a destroyed one.
  if (FData->ActionLink && AComponent == FData->ActionLink->Action()) FData->ActionLink.reset();
}

void TControl::Loaded() {
  inherited::Loaded();
  // The loaded bounds become the anchor origin first; the layout and sizing that follow may then
  // move the control away from it.
  UpdateAnchorRules();
  RequestAlign();
  AdjustSize();
}

void TControl::InvalidateControl(bool AIsVisible, bool AIsOpaque) {
  // A control without a window is drawn by its parent, so it is the parent's window that gets the
  // dirty rectangle. Without that window there is nothing to repaint yet.
  if (!AIsVisible || !FParent || !FParent->FHandle) return;
  const TRect r = BoundsRect();
  // The last argument asks for the background to be erased, which an opaque control does not need
  // since it covers its whole place.
  InvalidateRect(FParent->FHandle, &r, !AIsOpaque);
}

void TControl::Invalidate() { InvalidateControl(FVisible, FControlStyle.Contains(csOpaque)); }

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::SetZOrder(bool ATopMost) {
  if (!FParent) return;
  auto& siblings = FParent->FControls;
  const int32_t index = siblings.IndexOf(this);
  if (index < 0) return;
  // The end of the list is the top: painting goes from first to last and hit tests from last to
  // first.
  const int32_t target = ATopMost ? siblings.Count() - 1 : 0;
  if (index == target) return;
  siblings.Move(index, target);
  Invalidate();
}

void TControl::SetWindowProc(const TWndMethod& AValue) {
  // An empty method restores the control's own WndProc, so FWindowProc can be called without a
  // check.
  FWindowProc = AValue.Assigned() ? AValue : MethodOf<&TControl::WndProc>(this);
}

LRESULT TControl::Perform(uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  TMessage message{AMsg, AWParam, ALParam, 0};
  PerformMessage(message);
  return message.Result;
}

void TControl::PerformMessage(TMessage& AMessage) {
  // Counted while it runs: a handler freeing the control (or its parent, or its form) finds it
  // busy, and the free waits for the loop instead of pulling the control from under this call.
  ++FDispatchCount;
  // Messages nest, so the outer number is kept and put back: after an inner message ends,
  // BusyReason names the outer one again. The scope exit does this when a handler raises, too.
  const uint32_t outer = std::exchange(FDispatchedMessage, AMessage.Msg);
  const TScopeExit done([this, outer] {
    --FDispatchCount;
    FDispatchedMessage = outer;
  });
  bool handled = false;
  if (FData->MessageFilters.Count() > 0)
    FData->MessageFilters.Walk([&](const TMessageFilter& AFilter) {
      // The first filter to set handled ends the matter: the walk goes on but later filters are
      // not called, and the window procedure is skipped. Result is then what the filter left in
      // the message.
      if (!handled) AFilter(this, AMessage, handled);
    });
  if (!handled) FWindowProc(AMessage);
}

void TControl::AddMessageFilter(const TMessageFilter& AFilter) {
  if (AFilter.Assigned()) FData->MessageFilters.Add(AFilter);
}

void TControl::RemoveMessageFilter(const TMessageFilter& AFilter) { FData->MessageFilters.Remove(AFilter); }

const TControl* TControl::Dispatching() const {
  // The control itself comes first, then its child controls, then the controls it owns, since an
  // owned control may sit on another parent. The first busy one found is returned, null when none
  // is.
  if (FDispatchCount > 0) return this;
  if (const auto* windowed = Cast<TWinControl>(this))
    for (const TControl* child : windowed->FControls)
      if (const TControl* busy = child->Dispatching()) return busy;
  for (int32_t i = 0; i < ComponentCount(); ++i)
    if (const auto* owned = Cast<TControl>(Components(i)))
      if (const TControl* busy = owned->Dispatching()) return busy;
  return nullptr;
}

UnicodeString TControl::BusyReason() const { return DispatchingReason(this, Dispatching()); }

UnicodeString TControl::DispatchingReason(const TObject* AAsker, const TControl* ABusy) {
  if (!ABusy) return {};
  // For WM_LBUTTONDOWN the text is "it handles message 0x0201" when the asker itself is busy; for
  // another control its class name takes the place of "it".
  const UnicodeString message = u"message 0x" + IntToHex(ABusy->FDispatchedMessage, 4);
  return ABusy == AAsker ? u"it handles " + message : u"its " + ABusy->ClassName() + u" handles " + message;
}

// One subtraction serves the three buttons, because each double-click message lies two above its
// press: WM_RBUTTONDBLCLK, 0x206, becomes WM_RBUTTONDOWN, 0x204.
void TControl::WndProc(TMessage& AMessage) {
  // Without double clicks a second press is a press like the first.
  if (!FControlStyle.Contains(csDoubleClicks) &&
      (AMessage.Msg == WM_LBUTTONDBLCLK || AMessage.Msg == WM_RBUTTONDBLCLK || AMessage.Msg == WM_MBUTTONDBLCLK))
    AMessage.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
  Dispatch(AMessage);
}

// Derived classes look at their own messages first and pass the rest here, so a message no class
// names ends in DefaultHandler.
void TControl::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_MOUSEWHEEL: WMMouseWheel(AMessage); return;
    case WM_CONTEXTMENU: WMContextMenu(AMessage); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(AMessage); return;
    case CM_VISIBLECHANGED: CMVisibleChanged(AMessage); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(AMessage); return;
    case CM_FONTCHANGED: CMFontChanged(AMessage); return;
    case CM_COLORCHANGED: CMColorChanged(AMessage); return;
    case CM_TEXTCHANGED: CMTextChanged(AMessage); return;
    case CM_HITTEST: CMHitTest(AMessage); return;
    case CM_MOUSEWHEEL: CMMouseWheel(AMessage); return;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(AMessage); return;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(AMessage); return;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(AMessage); return;
    default:
      if (IsClientMouseMessage(AMessage.Msg)) {
        WMMouse(AMessage);
        return;
      }
      DefaultHandler(AMessage);
  }
}

// Without a window there is no system handling to fall back on; TWinControl overrides this with
// DefWindowProc.
void TControl::DefaultHandler(TMessage&) {}

bool TControl::MouseCapture() const {
  if (auto* windowed = Cast<TWinControl>(this)) return windowed->FHandle && GetCapture() == windowed->FHandle;
  // A control without a window shares its parent's capture, so two things must hold: the parent's
  // window has it, and the parent has noted this control as the one it is for.
  return FParent && FParent->FHandle && GetCapture() == FParent->FHandle && FParent->FCaptureControl == this;
}

void TControl::SetMouseCapture(bool AValue) {
  if (MouseCapture() == AValue) return;
  if (!AValue) {
    // The note is cleared before the capture goes, so no mouse message in between is sent on to
    // this control.
    if (FParent && FParent->FCaptureControl == this) FParent->FCaptureControl = nullptr;
    ReleaseCapture();
    return;
  }
  if (auto* windowed = Cast<TWinControl>(this)) {
    // The window wants the mouse for itself. A child noted earlier would otherwise still be handed
    // the messages by IsControlMouseMsg.
    windowed->FCaptureControl = nullptr;
    ::SetCapture(windowed->Handle());
    return;
  }
  if (!FParent) return;
  const HWND window = FParent->Handle();
  ::SetCapture(window);
  // Without this note the parent would keep the captured messages to itself instead of passing
  // them on to this control.
  FParent->FCaptureControl = this;
}

void TControl::DoMouseDown(TMessage& AMessage, TMouseButton AButton, TShiftState AShift) {
  const TPoint p = PointFromLParam(AMessage.LParam);
  // The message's key flags are joined with what the caller knows, such as ssDouble for the second
  // press of a double click.
  MouseDown(AButton, KeysToShiftState(AMessage.WParam) + AShift, p.X, p.Y);
}

void TControl::DoMouseUp(TMessage& AMessage, TMouseButton AButton) {
  const TPoint p = PointFromLParam(AMessage.LParam);
  MouseUp(AButton, KeysToShiftState(AMessage.WParam), p.X, p.Y);
}

void TControl::WMMouse(TMessage& AMessage) {
  const TPoint p = PointFromLParam(AMessage.LParam);
  switch (AMessage.Msg) {
    case WM_MOUSEMOVE:
      MouseMove(KeysToShiftState(AMessage.WParam), p.X, p.Y);
      break;
    case WM_LBUTTONDOWN:
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
      // Marks a press that may become a click; the release below looks for it, so a button let go
      // here after being pressed elsewhere clicks nothing.
      if (FControlStyle.Contains(csClickEvents)) FControlState += csClicked;
      DoMouseDown(AMessage, mbLeft, {});
      break;
    case WM_LBUTTONDBLCLK:
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
      // The clicked mark is not set here, so a double click gives one Click, from the first
      // release, then one DblClick, and no second Click.
      if (FControlStyle.Contains(csClickEvents)) DblClick();
      DoMouseDown(AMessage, mbLeft, {ssDouble});
      break;
    case WM_LBUTTONUP:
      // Released before Click runs, so a handler that opens a dialog does not do so with the mouse
      // still captured. Click comes before the mouse-up event.
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
      if (FControlState.Contains(csClicked)) {
        FControlState -= csClicked;
        // With the capture held, the release may come from outside the control; that cancels the
        // click.
        if (ClientRect().Contains(p)) Click();
      }
      DoMouseUp(AMessage, mbLeft);
      break;
    case WM_RBUTTONDOWN: DoMouseDown(AMessage, mbRight, {}); break;
    case WM_RBUTTONDBLCLK: DoMouseDown(AMessage, mbRight, {ssDouble}); break;
    case WM_RBUTTONUP: DoMouseUp(AMessage, mbRight); break;
    case WM_MBUTTONDOWN: DoMouseDown(AMessage, mbMiddle, {}); break;
    case WM_MBUTTONDBLCLK: DoMouseDown(AMessage, mbMiddle, {ssDouble}); break;
    case WM_MBUTTONUP: DoMouseUp(AMessage, mbMiddle); break;
    default: break;
  }
  // The window's own handling follows: a right button's release asks for the context menu.
  DefaultHandler(AMessage);
}

void TControl::Click() {
  // OnClick set apart from the action's own runs instead of the action.
  TControlActionLink* link = FData->ActionLink.get();
  // With an action and an OnClick equal to its OnExecute, the link runs the action. While
  // designing, the link is left out and OnClick is called if there is one.
  TBasicAction* action = link ? link->Action() : nullptr;
  if (OnClick.Assigned() && (!action || !(OnClick == action->OnExecute)))
    OnClick(this);
  else if (action && !ComponentState().Contains(csDesigning))
    link->Execute(this);
  else if (OnClick.Assigned())
    OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick.Assigned()) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  if (OnMouseDown.Assigned()) OnMouseDown(this, AButton, AShift, X, Y);
}

void TControl::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  if (OnMouseMove.Assigned()) OnMouseMove(this, AShift, X, Y);
}

void TControl::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  if (OnMouseUp.Assigned()) OnMouseUp(this, AButton, AShift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState AShift, int32_t AWheelDelta, TPoint AMousePos) {
  bool handled = false;
  // A handler that takes the whole movement keeps it out of the accumulator.
  if (OnMouseWheel.Assigned()) OnMouseWheel(this, AShift, AWheelDelta, AMousePos, handled);
  if (handled) return true;
  // Small deltas (a precise wheel) add up to whole notches.
  FWheelAccumulator += AWheelDelta;
  // Three deltas of 50 give 50, 100 and 150: the third makes one notch up and leaves 30. A single
  // -240 makes two notches down. The answer is that of the last notch, and false while no whole
  // notch has come together.
  while (FWheelAccumulator >= WHEEL_DELTA || FWheelAccumulator <= -WHEEL_DELTA) {
    if (FWheelAccumulator < 0) {
      FWheelAccumulator += WHEEL_DELTA;
      handled = DoMouseWheelDown(AShift, AMousePos);
    } else {
      FWheelAccumulator -= WHEEL_DELTA;
      handled = DoMouseWheelUp(AShift, AMousePos);
    }
  }
  return handled;
}

bool TControl::DoMouseWheelDown(TShiftState AShift, TPoint AMousePos) {
  bool handled = false;
  if (OnMouseWheelDown.Assigned()) OnMouseWheelDown(this, AShift, AMousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState AShift, TPoint AMousePos) {
  bool handled = false;
  if (OnMouseWheelUp.Assigned()) OnMouseWheelUp(this, AShift, AMousePos, handled);
  return handled;
}

void TControl::DoContextPopup(TPoint AMousePos, bool& AHandled) {
  if (OnContextPopup.Assigned()) OnContextPopup(this, AMousePos, AHandled);
}

void TControl::Resize() {
  if (OnResize.Assigned()) OnResize(this);
}

void TControl::WMMouseWheel(TMessage& AMessage) {
  // Sent on as CM_MOUSEWHEEL, the form in which an unhandled wheel climbs from parent to parent.
  AMessage.Result = Perform(CM_MOUSEWHEEL, AMessage.WParam, AMessage.LParam);
}

void TControl::CMMouseWheel(TMessage& AMessage) {
  // The low word holds the key flags, the high word the signed wheel movement.
  const TShiftState shift = KeysToShiftState(AMessage.WParam & 0xFFFF);
  const bool handled = DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(AMessage.WParam), PointFromLParam(AMessage.LParam));
  if (handled) {
    AMessage.Result = 1;
  } else if (FParent) {
    // The message climbs with its data unchanged; the position is in screen coordinates and so
    // stays right for the parent.
    AMessage.Result = FParent->Perform(CM_MOUSEWHEEL, AMessage.WParam, AMessage.LParam);
  }
}

void TControl::WMContextMenu(TMessage& AMessage) {
  // A result other than 0 means someone below has already answered.
  if (AMessage.Result != 0) return;
  const TPoint screen = PointFromLParam(AMessage.LParam);
  // A position of (-1, -1) says the menu was asked for by keyboard. The event gets it as it is,
  // not converted, and the menu opens at the control's top left corner.
  const bool fromKeyboard = screen.X == -1 && screen.Y == -1;
  const TPoint pos = fromKeyboard ? TPoint{-1, -1} : ScreenToClient(screen);
  bool handled = false;
  DoContextPopup(pos, handled);
  if (handled) {
    AMessage.Result = 1;
    return;
  }
  if (TPopupMenu* menu = FData->PopupMenu; menu && menu->AutoPopup()) {
    const TPoint at = fromKeyboard ? ClientToScreen({0, 0}) : screen;
    // Set before the menu opens, so its handlers can ask which control it was opened for.
    menu->SetPopupComponent(this);
    menu->Popup(at.X, at.Y);
    AMessage.Result = 1;
    return;
  }
  DefaultHandler(AMessage);
}

void TControl::WMWindowPosChanged(TMessage& AMessage) { DefaultHandler(AMessage); }

// Passes true, not FVisible: when a control hides, the field is false already, yet its place must
// be repainted. The background is erased unless an opaque control has just appeared.
void TControl::CMVisibleChanged(TMessage&) { InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque)); }

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }

void TControl::CMFontChanged(TMessage&) { Invalidate(); }

void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMTextChanged(TMessage&) {}

// The whole rectangle counts as the control. An override that answers 0 lets ControlAtPos look
// further, at what lies beneath.
void TControl::CMHitTest(TMessage& AMessage) { AMessage.Result = HTCLIENT; }

void TControl::CMParentFontChanged(TMessage&) { ParentFontChanged(); }

void TControl::CMParentColorChanged(TMessage&) { ParentColorChanged(); }

void TControl::CMParentShowHintChanged(TMessage&) {
  if (!FParentShowHint || !FParent) return;
  SetShowHint(FParent->ShowHint());
  // SetShowHint has cleared the flag; it is set again so that the control goes on following its
  // parent.
  FParentShowHint = true;
}

// ==== TWinControl ====

void TWinControl::PublishProperties(TClassPublisher<TWinControl>& P) {
  P.Property(u"Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D).Default(true);
  P.Property(u"DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered).Default(false);
  P.Property(u"ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D).Default(true);
  P.Property(u"TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1);
  P.Property(u"TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false);
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Only for a control deleted without Free: its children and its window must not point at it.
  for (TControl* child : FControls) child->FParent = nullptr;
  if (FHandle) {
    // The window is cut loose before it is destroyed: with no user data and no control procedure,
    // the last messages cannot reach an object whose derived parts are gone, and FindControl
    // answers null.
    SetWindowLongPtr(FHandle, GWLP_USERDATA, 0);
    ::SetWindowProc(FHandle, TWindowProc());
    DestroyWindow(FHandle);
  }
}

void TWinControl::BeforeDestruction() {
  TReleaseErrors errors;
  // The window goes first, and the child windows with it, so the children are freed without a
  // repaint for each.
  errors.Run([this] { DestroyHandle(); });
  // The children go with their parent, the top one first.
  while (FControls.Count() > 0) {
    TControl* child = FControls.Items(FControls.Count() - 1);
    errors.Free(child);
    // A child still listed here was not taken out by its own destruction. It is removed in the
    // ordinary way, then by hand, because the loop ends only when the list gets shorter at each
    // round.
    if (FControls.Contains(child)) errors.Run([&] { RemoveControl(child); });
    if (FControls.Contains(child)) {
      FControls.Remove(child);
      child->FParent = nullptr;
    }
  }
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TControl* TWinControl::Controls(int32_t AIndex) const { return FControls.Items(AIndex); }

bool TWinControl::ContainsControl(TControl* AControl) const {
  // The climb starts at AControl itself, so a control contains itself; null gives false.
  for (TControl* c = AControl; c; c = c->FParent)
    if (c == this) return true;
  return false;
}

void TWinControl::InsertControl(TControl* AControl) {
  // Set before the messages below, whose handlers read the parent's font, colour and hint setting
  // through FParent.
  AControl->FParent = this;
  // A number that grows with each insertion; it breaks ties in the tab order and in alignment.
  AControl->FCreationOrder = ++FInsertCount;
  FControls.Add(AControl);
  AControl->Perform(CM_PARENTFONTCHANGED);
  AControl->Perform(CM_PARENTCOLORCHANGED);
  AControl->Perform(CM_PARENTSHOWHINTCHANGED);
  if (auto* windowed = Cast<TWinControl>(AControl)) {
    // A window is made now if the parent has one. Otherwise it comes with the parent's, through
    // CreateChildHandles.
    if (FHandle) windowed->CreateHandle();
    windowed->UpdateControlState();
  } else {
    AControl->Invalidate();
  }
  // Aligned controls are placed by the layout and take no anchor origin here.
  if (AControl->FAlign == alNone) AControl->UpdateAnchorRules();
  AlignControl(AControl);
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (!FControls.Contains(AControl)) return;
  if (FCaptureControl == AControl) {
    // A capture held for the leaving child is given up, or the window would go on taking the mouse
    // for a control it no longer has.
    FCaptureControl = nullptr;
    if (FHandle && GetCapture() == FHandle) ReleaseCapture();
  }
  if (auto* windowed = Cast<TWinControl>(AControl)) {
    // The window is destroyed while the control is still a child. A control without one repaints
    // its place and returns its device context, both of which need the parent's window and so must
    // come before FParent is cleared.
    windowed->DestroyHandle();
    windowed->FShowing = false;
  } else {
    AControl->Invalidate();
    AControl->FreeDeviceContext();
  }
  FControls.Remove(AControl);
  AControl->FParent = nullptr;
  // The remaining children share out the space that has become free.
  Realign();
}

TControl* TWinControl::ControlAtPos(const TPoint& APos, bool AAllowDisabled, bool AAllowWinControls) const {
  auto hit = [&](TControl* c) {
    // The cheap checks come first; CM_HITTEST is asked last, with the point relative to the child:
    // (50, 40) over a child at (30, 10) is asked as (20, 30).
    return c->FVisible && (c->FEnabled || AAllowDisabled) && c->BoundsRect().Contains(APos) &&
           c->Perform(CM_HITTEST, 0, MAKELPARAM(APos.X - c->FLeft, APos.Y - c->FTop)) != 0;
  };
  // Windows lie above the parent's painting, so windowed children come first.
  for (int32_t i = FControls.Count() - 1; AAllowWinControls && i >= 0; --i) {
    // Both searches run from the end of the list, the top, downwards, and look at direct children
    // only. A point is not followed into a child's own children.
    TControl* c = FControls.Items(i);
    if (Is<TWinControl>(c) && hit(c)) return c;
  }
  for (int32_t i = FControls.Count() - 1; i >= 0; --i) {
    TControl* c = FControls.Items(i);
    if (!Is<TWinControl>(c) && hit(c)) return c;
  }
  return nullptr;
}

HWND TWinControl::Handle() {
  HandleNeeded();
  return FHandle;
}

void TWinControl::HandleNeeded() {
  if (FHandle) return;
  // A child window needs its parent's window at creation, so the climb goes to the top first.
  // Creating the parent also creates its children's windows, in which case CreateHandle below
  // finds the work done.
  if (FParent) FParent->HandleNeeded();
  CreateHandle();
}

void TWinControl::SetParentWindow(HWND AValue) {
  if (FParentWindow == AValue) return;
  // A control hangs either on a parent control or on a foreign window, not on both.
  if (FParent) throw EInvalidOperation(u"A control with a parent control has no parent window of its own");
  DestroyHandle();
  // The state is reset so that UpdateControlState works out anew whether to create and show a
  // window under the new parent.
  FShowing = false;
  FParentWindow = AValue;
  UpdateControlState();
}

void TWinControl::CreateParams(TCreateParams& AParams) {
  AParams.Caption = Text();
  // WS_VISIBLE is left out: the window is created hidden and shown by CMShowingChanged once its
  // children exist.
  AParams.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (ControlStyle().Contains(csAcceptsControls)) AParams.Style |= WS_CLIPCHILDREN;
  if (!Enabled()) AParams.Style |= WS_DISABLED;
  AParams.X = Left();
  AParams.Y = Top();
  AParams.Width = Width();
  AParams.Height = Height();
  // Reads the parent's field instead of calling Handle(), so that merely asking for the
  // parameters, as RootCanShow does, creates no window.
  AParams.WndParent = FParent ? FParent->FHandle : FParentWindow;
  AParams.WindowClassStyle = CS_DBLCLKS;
  AParams.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  // Checked here for a clear message; a child style without a parent window would fail in the
  // system anyway.
  if ((params.Style & WS_CHILD) && !params.WndParent)
    throw EInvalidOperation(Format(u"Control '%s' has no parent window", {Name()}));
  TWindowProc existing;
  // One window class per control class, registered at first use. A class of that name with another
  // procedure is refused: FindControl would not recognise its windows and InitialWndProc would not
  // run.
  if (!GetClassInfo(params.WinClassName, existing)) {
    RegisterClass(params.WinClassName, TWinControl::ClassProc(), params.WindowClassStyle);
  } else if (existing != TWinControl::ClassProc()) {
    throw EInvalidOperation(Format(u"Window class %s belongs to another kind of window", {params.WinClassName}));
  }
  SetControlState(ControlState() + csCreating);
  TScopeExit created([this] { SetControlState(ControlState() - csCreating); });
  // The control travels as the creation parameter. InitialWndProc picks it up in WM_NCCREATE and
  // sets FHandle, so handlers running during creation already have the handle before this call
  // returns.
  const HWND wnd = CreateWindowEx(params.ExStyle, params.WinClassName, params.Caption, params.Style, params.X,
                                  params.Y, params.Width, params.Height, params.WndParent, this);
  if (!wnd) throw EInvalidOperation(Format(u"Error creating window of %s", {ClassName()}));
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  // The order matters: the window takes its place among its siblings, the size the system really
  // gave it is read back, the children get their windows, and last it is shown, complete.
  CreateWnd();
  PlaceWindowInZOrder();
  ReadBoundsFromWindow();
  CreateChildHandles();
  if (FShowing) Perform(CM_SHOWINGCHANGED);
}

void TWinControl::CreateChildHandles() {
  FControls.Walk([](TControl* AChild) {
    if (auto* windowed = Cast<TWinControl>(AChild)) windowed->CreateHandle();
  });
}

void TWinControl::PlaceWindowInZOrder() {
  if (!FParent) return;
  // Just below the nearest windowed sibling above this control that has a window.
  const int32_t index = FParent->FControls.IndexOf(this);
  // A new window starts on top of its siblings. The list is searched upwards for the nearest
  // sibling with a window and this one is put beneath it; with none above, the top is the right
  // place already.
  for (int32_t i = index + 1; i < FParent->FControls.Count(); ++i) {
    auto* above = Cast<TWinControl>(FParent->FControls.Items(i));
    if (above && above->FHandle) {
      SetWindowPos(FHandle, above->FHandle, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
      return;
    }
  }
}

void TWinControl::ReadBoundsFromWindow() {
  TRect r;
  if (!GetWindowRect(FHandle, r)) return;
  // The system reports screen coordinates, while a child's bounds count from its parent's client
  // area, so both corners are mapped. A top-level window keeps screen coordinates.
  if (GetWindowLong(FHandle, GWL_STYLE) & WS_CHILD) {
    TPoint corners[2] = {r.TopLeft(), r.BottomRight()};
    MapWindowPoints(nullptr, GetParent(FHandle), corners, 2);
    r = TRect(corners[0], corners[1]);
  }
  // Equal bounds stop here, which ends the round trip of a SetWindowPos that came from
  // ApplyBounds.
  if (r != BoundsRect()) ApplyBounds(r.Left, r.Top, r.Width(), r.Height(), true);
}

void TWinControl::DestroyWnd() { DestroyWindow(FHandle); }

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // The state is on for the whole destruction, so handlers can tell this from a control being
  // freed.
  SetControlState(ControlState() + csDestroyingHandle);
  TScopeExit destroyed([this] { SetControlState(ControlState() - csDestroyingHandle); });
  DestroyWnd();
  FHandle = nullptr;  // WM_NCDESTROY cleared it already, unless the window was not ours to destroy
}

void TWinControl::RecreateWnd() {
  if (FHandle) Perform(CM_RECREATEWND);
}

// Replaces the window but keeps the control object and its children. Whether the focus lay in this
// control or below it is noted first, since destroying the window loses it; the focused control is
// the same object afterwards, with a new window.
void TWinControl::CMRecreateWnd(TMessage&) {
  TWinControl* focused = FindControl(GetFocus());
  const bool keepFocus = focused && ContainsControl(focused);
  DestroyHandle();
  // Without a window above it the control stays without one; it is created along with the parent's
  // later.
  if (FParent && !FParent->FHandle) return;
  if (!FParent && !RootCanShow()) return;
  CreateHandle();
  if (keepFocus && focused->CanFocus()) focused->SetFocus();
}

bool TWinControl::RootCanShow() const {
  if (FParentWindow) return true;
  TCreateParams params;
  // Asks for the style without creating anything. The cast is needed because CreateParams is not
  // const. A root can show when it has a foreign parent window or is no child window.
  const_cast<TWinControl*>(this)->CreateParams(params);
  return !(params.Style & WS_CHILD);
}

void TWinControl::UpdateControlState() {
  // Stops when an ancestor is not showing: nothing below can appear then, and UpdateShowing runs
  // down the tree when that ancestor does.
  for (TWinControl* c = FParent; c; c = c->FParent)
    if (!c->FShowing) return;
  TWinControl* root = this;
  while (root->FParent) root = root->FParent;
  if (root == this ? RootCanShow() : root->FShowing) UpdateShowing();
}

void TWinControl::UpdateShowing() {
  const bool show = Visible() && (FParent ? FParent->FShowing : RootCanShow());
  // When the control is newly shown, FShowing is still false during this creation, so CreateHandle
  // sends no CM_SHOWINGCHANGED and the one below is the only one.
  if (show && !FHandle) CreateHandle();
  if (FShowing != show) {
    FShowing = show;
    if (FHandle) Perform(CM_SHOWINGCHANGED);
  }
  // Goes down whatever the result, because a child's state depends on its parent's FShowing, which
  // may have just changed.
  FControls.Walk([](TControl* AChild) {
    if (auto* windowed = Cast<TWinControl>(AChild)) windowed->UpdateShowing();
  });
}

void TWinControl::CMShowingChanged(TMessage&) {
  if (!FHandle) return;
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::SetDoubleBuffered(bool AValue) {
  if (FDoubleBuffered == AValue) return;
  FDoubleBuffered = AValue;
  Invalidate();
}

bool TWinControl::CanFocus() const {
  // One hidden or disabled ancestor is enough to rule the focus out. A window is not required,
  // since SetFocus creates it.
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  ::SetFocus(Handle());
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& AList) const {
  std::vector<TWinControl*> children;
  for (int32_t i = 0; i < FControls.Count(); ++i)
    if (auto* windowed = Cast<TWinControl>(FControls.Items(i))) children.push_back(windowed);
  // An unset TabOrder (-1) comes after the set ones; equal ones keep the order they came in.
  std::stable_sort(children.begin(), children.end(), [](const TWinControl* A, const TWinControl* B) {
    // The cast turns -1 into 4294967295, which puts unset orders last without a case of their own;
    // the creation number decides between equals.
    const auto key = [](const TWinControl* C) {
      return std::pair<uint32_t, uint64_t>(static_cast<uint32_t>(C->FTabOrder), C->FCreationOrder);
    };
    return key(A) < key(B);
  });
  for (TWinControl* child : children) {
    // Each control is followed at once by what it contains, so the list runs through a group
    // before going on to its next sibling.
    AList.push_back(child);
    child->GetTabOrderList(AList);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* ACurControl, bool AGoForward, bool ACheckTabStop,
                                          bool ACheckParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const auto count = static_cast<ptrdiff_t>(list.size());
  ptrdiff_t start = std::find(list.begin(), list.end(), ACurControl) - list.begin();
  // An unknown or null control starts one step before the first candidate. With three controls,
  // forward starts at 2 and steps to 0; backward starts at 0 and steps to 2.
  if (start == count) start = AGoForward ? count - 1 : 0;
  ptrdiff_t i = start;
  do {
    i = AGoForward ? (i + 1) % count : (i + count - 1) % count;
    TWinControl* c = list[static_cast<size_t>(i)];
    // The loop looks at the starting control last, so when it is the sole candidate it is returned
    // itself; null means that none qualifies.
    if (c->CanFocus() && (!ACheckTabStop || c->TabStop()) && (!ACheckParent || c->Parent() == this)) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* ACurControl, bool AGoForward, bool ACheckTabStop) {
  // The last argument ties the two modes together: with tab stops checked, the search covers
  // nested controls too; without them, it stays among the direct children.
  if (TWinControl* next = FindNextControl(ACurControl, AGoForward, ACheckTabStop, !ACheckTabStop)) next->SetFocus();
}

void TWinControl::SelectFirst() {
  TWinControl* first = FindNextControl(nullptr, true, true, false);
  // If no control is a tab stop, the first one that can take the focus has to do.
  if (!first) first = FindNextControl(nullptr, true, false, false);
  if (first) first->SetFocus();
}

void TWinControl::Broadcast(TMessage& AMessage) {
  FControls.WalkWhile([&AMessage](TControl* AChild) {
    // The children share one message record; the first to leave a result other than 0 ends the
    // walk, and that result goes back to the sender.
    AChild->PerformMessage(AMessage);
    return AMessage.Result == 0;
  });
}

void TWinControl::KeyDown(uint16_t& AKey, TShiftState AShift) {
  // The key is passed by reference: a handler that sets it to 0 swallows it, and WMKeyDown then
  // stops.
  if (OnKeyDown.Assigned()) OnKeyDown(this, AKey, AShift);
}

void TWinControl::KeyPress(char16_t& AKey) {
  if (OnKeyPress.Assigned()) OnKeyPress(this, AKey);
}

void TWinControl::KeyUp(uint16_t& AKey, TShiftState AShift) {
  if (OnKeyUp.Assigned()) OnKeyUp(this, AKey, AShift);
}

void TWinControl::DoEnter() {
  if (OnEnter.Assigned()) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit.Assigned()) OnExit(this);
}

void TWinControl::CNKeyDown(TMessage& AMessage) {
  // Assumes the key is used up. The early returns keep that answer; 0 at the end lets IsKeyMsg
  // pass the key on for translation. Shortcuts come first, then the parents through CM_CHILDKEY,
  // then dialog keys.
  AMessage.Result = 1;
  TWinControl* form = TopParent(this);
  if (form->Perform(CM_ISSHORTCUT, AMessage.WParam, AMessage.LParam) != 0) return;
  if (Perform(CM_CHILDKEY, AMessage.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
  // The dialog code bit with which a control claims the key for itself. Keys outside this list
  // leave it at 0 and are not offered as dialog keys.
  LRESULT mask = 0;
  switch (AMessage.WParam) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN:
    case VK_ESCAPE: mask = DLGC_WANTALLKEYS; break;
    default: break;
  }
  // The form gets Tab, an arrow, Enter or Escape only if the control claims it neither through
  // CM_WANTSPECIALKEY nor through its dialog code. If the form does not use it either, it goes to
  // the control as an ordinary key.
  if (mask != 0 && Perform(CM_WANTSPECIALKEY, AMessage.WParam, AMessage.LParam) == 0 &&
      (Perform(WM_GETDLGCODE) & mask) == 0 && form->Perform(CM_DIALOGKEY, AMessage.WParam, AMessage.LParam) != 0)
    return;
  AMessage.Result = 0;
}

void TWinControl::CNChar(TMessage& AMessage) {
  AMessage.Result = 1;
  // Alt+letter is always an accelerator; a plain character only when the control leaves it.
  if (AMessage.Msg == CN_CHAR) {
    const LRESULT code = Perform(WM_GETDLGCODE);
    LRESULT wanted = DLGC_WANTCHARS;
    // Tab (9), Enter (13 or 10) and Escape (27) also belong to a control that asks for tabs or for
    // all keys, even when it does not want characters in general.
    if (AMessage.WParam == 9) wanted |= DLGC_WANTTAB;
    if (AMessage.WParam == 13 || AMessage.WParam == 10 || AMessage.WParam == 27) wanted |= DLGC_WANTALLKEYS;
    if ((code & wanted) != 0) {
      AMessage.Result = 0;
      return;
    }
  }
  // The top parent spreads the character over its children until one takes it as its accelerator.
  if (TopParent(this)->Perform(CM_DIALOGCHAR, AMessage.WParam, AMessage.LParam) != 0) return;
  AMessage.Result = 0;
}

void TWinControl::WMKeyDown(TMessage& AMessage) {
  auto key = static_cast<uint16_t>(AMessage.WParam);
  const TShiftState shift = KeyDataToShiftState(AMessage.LParam);
  TWinControl* form = TopParent(this);
  // A form that previews keys sees this one first and may change it or set it to 0. A changed key
  // reaches the control's own handler, but the window gets the message with its original key; only
  // 0 keeps it from the window.
  if (form != this && form->PreviewsKeys()) form->KeyDown(key, shift);
  if (key != 0) KeyDown(key, shift);
  if (key != 0) DefaultHandler(AMessage);
}

void TWinControl::WMKeyUp(TMessage& AMessage) {
  auto key = static_cast<uint16_t>(AMessage.WParam);
  const TShiftState shift = KeyDataToShiftState(AMessage.LParam);
  TWinControl* form = TopParent(this);
  if (form != this && form->PreviewsKeys()) form->KeyUp(key, shift);
  if (key != 0) KeyUp(key, shift);
  if (key != 0) DefaultHandler(AMessage);
}

void TWinControl::WMChar(TMessage& AMessage) {
  auto key = static_cast<char16_t>(AMessage.WParam);
  TWinControl* form = TopParent(this);
  if (form != this && form->PreviewsKeys()) form->KeyPress(key);
  if (key != 0) KeyPress(key);
  if (key == 0) return;
  // A handler may put another character in its place (a number edit types '.' as the user's
  // separator): the window types that one.
  AMessage.WParam = key;
  DefaultHandler(AMessage);
}

void TWinControl::WMSetFocus(TMessage& AMessage) {
  // The window takes the focus in first, so the top parent hears of the change when it is
  // complete.
  DefaultHandler(AMessage);
  TopParent(this)->FocusedControlChanged(this);
}

void TWinControl::WMKillFocus(TMessage& AMessage) { DefaultHandler(AMessage); }

void TWinControl::CMChildKey(TMessage& AMessage) {
  // Climbs to the top unless an override on the way answers; at the top the result stays as it is.
  if (FParent) AMessage.Result = FParent->Perform(CM_CHILDKEY, AMessage.WParam, AMessage.LParam);
}

// Windowed children broadcast it again in their turn, so it reaches the whole tree until one takes
// it.
void TWinControl::CMDialogKey(TMessage& AMessage) { Broadcast(AMessage); }

void TWinControl::CMDialogChar(TMessage& AMessage) { Broadcast(AMessage); }

void TWinControl::CMEnter(TMessage&) { DoEnter(); }

void TWinControl::CMExit(TMessage&) { DoExit(); }

// Calls nest, and layout resumes when the last one is undone.
void TWinControl::DisableAlign() { ++FAlignLevel; }

void TWinControl::EnableAlign() {
  // A call without a matching DisableAlign is ignored, which keeps the level from going below
  // zero. One realign makes up for the requests that came in meanwhile.
  if (FAlignLevel == 0) return;
  if (--FAlignLevel == 0 && ControlState().Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* AControl) {
  // The request is only noted; EnableAlign or Loaded carries it out.
  if (FAlignLevel > 0 || ComponentState().Contains(csLoading)) {
    SetControlState(ControlState() + csAlignmentNeeded);
    return;
  }
  // Placing a child calls RequestAlign and so comes back here; the layout already running covers
  // it.
  if (FAligning) return;
  {
    FAligning = true;
    TScopeExit aligned([this] { FAligning = false; });
    TRect r = ClientRect();
    AlignControls(AControl, r);
  }
  SetControlState(ControlState() - csAlignmentNeeded);
  // Runs after FAligning is off again, because a new size of this control has to lay out its
  // children once more.
  AdjustSize();
}

void TWinControl::AdjustClientRect(TRect&) {}

void TWinControl::AlignControls(TControl*, TRect& ARect) {
  AdjustClientRect(ARect);
  // The order decides who gets the corners. In a client area of 200 by 100, a top control 20 high
  // takes the full width; a left control 50 wide then gets the height from 20 to 100, and the
  // client control the rest, from (50, 20) to (200, 100).
  for (TAlign side : {alTop, alBottom, alLeft, alRight, alClient, alCustom}) DoAlign(side, ARect);
  const TSize parentSize = ClientRect().Size();
  // Unaligned children follow last, against the whole client area and not against what the aligned
  // ones left over.
  FControls.Walk([&](TControl* AChild) {
    if (AChild->FAlign == alNone) AChild->AnchorsFollowParent(parentSize);
  });
}

void TWinControl::DoAlign(TAlign AAlign, TRect& ARect) {
  // Works on a list of its own, since SetBounds below runs handlers that may change FControls or
  // the order of its members.
  std::vector<TControl*> list;
  for (TControl* c : FControls)
    if (c->FAlign == AAlign && c->FVisible) list.push_back(c);
  std::sort(list.begin(), list.end(), [AAlign](const TControl* A, const TControl* B) {
    const int32_t a = AlignOrder(A, AAlign), b = AlignOrder(B, AAlign);
    // Controls with the same edge keep the order in which they were inserted, so a layout repeated
    // without a change gives the same result.
    return a != b ? a < b : A->FCreationOrder < B->FCreationOrder;
  });
  for (TControl* c : list) {
    if (c->FParent != this) continue;  // a control moved away by another one's resize
    const TRect m = AlignMargins(c);
    TRect r;
    switch (AAlign) {
      case alTop:
        // A control at the top or bottom keeps its height and is given the width; at the left or
        // right it is the other way round.
        r = {ARect.Left + m.Left, ARect.Top + m.Top, ARect.Right - m.Right, ARect.Top + m.Top + c->FHeight};
        break;
      case alBottom:
        r = {ARect.Left + m.Left, ARect.Bottom - m.Bottom - c->FHeight, ARect.Right - m.Right, ARect.Bottom - m.Bottom};
        break;
      case alLeft:
        r = {ARect.Left + m.Left, ARect.Top + m.Top, ARect.Left + m.Left + c->FWidth, ARect.Bottom - m.Bottom};
        break;
      case alRight:
        r = {ARect.Right - m.Right - c->FWidth, ARect.Top + m.Top, ARect.Right - m.Right, ARect.Bottom - m.Bottom};
        break;
      case alClient:
        r = {ARect.Left + m.Left, ARect.Top + m.Top, ARect.Right - m.Right, ARect.Bottom - m.Bottom};
        break;
      default: {
        int32_t left = c->FLeft, top = c->FTop, width = c->FWidth, height = c->FHeight;
        // The present bounds go in and an override changes what it wants; without one the control
        // stays where it is.
        CustomAlignPosition(c, left, top, width, height, ARect);
        r = {left, top, left + width, top + height};
        break;
      }
    }
    c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    // The control may have kept another size (its constraints): the rest starts after what it took.
    switch (AAlign) {
      // With margins of 3 and a height of 20 in a free area starting at 0, the control covers 3 to
      // 23 and the rest starts at 26. Client controls take nothing away, so several of them lie on
      // top of one another.
      case alTop: ARect.Top = c->FTop + c->FHeight + m.Bottom; break;
      case alBottom: ARect.Bottom = c->FTop - m.Top; break;
      case alLeft: ARect.Left = c->FLeft + c->FWidth + m.Right; break;
      case alRight: ARect.Right = c->FLeft - m.Left; break;
      default: break;
    }
  }
}

void TWinControl::CustomAlignPosition(TControl*, int32_t&, int32_t&, int32_t&, int32_t&, TRect&) {}

bool TWinControl::CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) {
  const TRect client = ClientRect();
  TRect inner = client;
  AdjustClientRect(inner);
  // Two kinds of need are gathered: the sums of what aligned children stack up along an axis, and
  // the farthest edges of the children that have a place of their own.
  int32_t sides = 0, stacked = 0, right = 0, bottom = 0;
  bool any = false, alongWidth = false, alongHeight = false;
  for (TControl* c : FControls) {
    if (!c->FVisible) continue;
    any = true;
    const TRect m = AlignMargins(c);
    switch (c->FAlign) {
      case alTop:
      case alBottom:
        stacked += c->FHeight + m.Top + m.Bottom;
        alongHeight = true;
        break;
      case alLeft:
      case alRight:
        sides += c->FWidth + m.Left + m.Right;
        alongWidth = true;
        break;
      // A client control takes what is left, so it asks for no size.
      case alClient: break;
      default:
        right = std::max(right, c->FLeft + c->FWidth + m.Right);
        bottom = std::max(bottom, c->FTop + c->FHeight + m.Bottom);
        alongWidth = alongHeight = true;
        break;
    }
  }
  // Without a visible child there is nothing to measure, and the control keeps its size instead of
  // shrinking to nothing.
  if (!any) return false;
  const int32_t frameWidth = FWidth - client.Width();
  const int32_t frameHeight = FHeight - client.Height();
  // Aligned children fill the inner area; the others reach to their far edge, then the inset.
  const int32_t width = std::max(sides + client.Width() - inner.Width(), right + client.Right - inner.Right);
  const int32_t height = std::max(stacked + client.Height() - inner.Height(), bottom + client.Bottom - inner.Bottom);
  // An axis changes only if a child determines it. Two top controls 20 and 30 high, without
  // margins, in a control whose frame takes 4, give a height of 54 and leave the width alone.
  if (alongWidth) ANewWidth = width + frameWidth;
  if (alongHeight) ANewHeight = height + frameHeight;
  return true;
}

TRect TWinControl::ClientRect() const {
  // Before the window exists the whole size counts as the client area; a frame shows up in the
  // result once the system can be asked.
  if (FHandle) {
    TRect r;
    GetClientRect(FHandle, r);
    return r;
  }
  return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() const {
  // The window system knows about frames and scrolled parents, so it is asked where there is a
  // window. A control on a foreign parent window starts from that window.
  if (FHandle) {
    TPoint p{0, 0};
    ::ClientToScreen(FHandle, p);
    return p;
  }
  if (!FParent && FParentWindow) {
    TPoint p{Left(), Top()};
    ::ClientToScreen(FParentWindow, p);
    return p;
  }
  return TControl::ClientOrigin();
}

void TWinControl::ChangeScale(int32_t M, int32_t D, bool AIsDpiChange) {
  if (M == D || D == 0) return;
  // Holds the layout back until parent and children have their new sizes; otherwise children would
  // be aligned to a half-scaled parent. This scope exit runs last, after the anchors are taken
  // below.
  DisableAlign();
  TScopeExit enable([this] { EnableAlign(); });
  {
    // Keeps the children's moves from being taken as new anchor origins one by one, while the
    // parent still has its old size.
    FKeepAnchors = true;
    TScopeExit kept([this] { FKeepAnchors = false; });
    FControls.Walk([&](TControl* AChild) { AChild->ChangeScale(M, D, AIsDpiChange); });
    TControl::ChangeScale(M, D, AIsDpiChange);
  }
  // The children's anchors measure from the scaled places.
  FControls.Walk([](TControl* AChild) { AChild->UpdateAnchorRules(); });
}

void TWinControl::ScaleForPPI(int32_t ANewPPI) {
  if (ANewPPI <= 0 || ANewPPI == CurrentPPI()) return;
  // The children take the new pixels per inch as they are scaled with their parent.
  FControls.Walk([&](TControl* AChild) { AChild->FCurrentPPI = ANewPPI; });
  TControl::ScaleForPPI(ANewPPI);
}

void TWinControl::ScaleControlsForDpi(int32_t ANewPPI) {
  // Scales the children and leaves this control's own size alone; the layout runs once at the end.
  DisableAlign();
  TScopeExit enable([this] { EnableAlign(); });
  // Each child scales its own children with it.
  FControls.Walk([&](TControl* AChild) { AChild->ScaleForPPI(ANewPPI); });
}

void TWinControl::SetZOrder(bool ATopMost) {
  TControl::SetZOrder(ATopMost);
  // The list and the window order are kept alike, since ControlAtPos goes by the one and the
  // screen shows the other.
  if (FHandle)
    SetWindowPos(FHandle, ATopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::Loaded() {
  inherited::Loaded();
  Realign();
}

void TWinControl::NotifyControls(uint32_t AMsg) {
  FControls.Walk([AMsg](TControl* AChild) { AChild->Perform(AMsg); });
}

void TWinControl::ScrollBy(int32_t ADeltaX, int32_t ADeltaY) {
  if (ADeltaX == 0 && ADeltaY == 0) return;
  {
    FKeepAnchors = true;
    TScopeExit kept([this] { FKeepAnchors = false; });
    FControls.Walk([&](TControl* AChild) {
      // The fields are changed directly, not through SetBounds, so scrolling starts no layout and
      // no OnResize. They are set before the window moves, so that WM_WINDOWPOSCHANGED finds
      // nothing to take over.
      AChild->FLeft += ADeltaX;
      AChild->FTop += ADeltaY;
      if (auto* windowed = Cast<TWinControl>(AChild); windowed && windowed->FHandle)
        SetWindowPos(windowed->FHandle, nullptr, AChild->FLeft, AChild->FTop, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }
  Invalidate();
}

void TWinControl::PaintTo(HDC ADC, int32_t X, int32_t Y) {
  // Tells WMPaint to draw straight on the given DC without its off-screen step.
  SetControlState(ControlState() + csPaintCopy);
  TScopeExit copied([this] { SetControlState(ControlState() - csPaintCopy); });
  const int32_t saved = SaveDC(ADC);
  // Undoes the moved origin and the narrowed clip region, so the caller and the next sibling find
  // the DC as it was.
  TScopeExit restore([&] { RestoreDC(ADC, saved); });
  MoveWindowOrg(ADC, X, Y);
  IntersectClipRect(ADC, 0, 0, Width(), Height());
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(ADC), reinterpret_cast<LPARAM>(ADC));
  Perform(WM_PAINT, reinterpret_cast<WPARAM>(ADC));
  FControls.Walk([&](TControl* AChild) {
    auto* windowed = Cast<TWinControl>(AChild);
    // Child windows paint themselves on the screen and are not part of this control's picture, so
    // they are drawn here one by one. Their places count from the origin moved above.
    if (windowed && windowed->Visible()) windowed->PaintTo(ADC, windowed->Left(), windowed->Top());
  });
}

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, !ControlStyle().Contains(csOpaque));
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintHandler(TMessage& AMessage) {
  HDC dc = reinterpret_cast<HDC>(AMessage.WParam);
  PAINTSTRUCT paint;
  // A DC in the message comes from someone else's paint and is just drawn on. Without one the
  // window's own paint is opened, and the scope exit closes it even when a handler raises.
  const bool own = dc == nullptr;
  if (own) {
    if (!FHandle) return;
    dc = BeginPaint(FHandle, paint);
  }
  TScopeExit ended([&] {
    if (own) EndPaint(FHandle, paint);
  });
  {
    // Opaque graphic children paint their place whole: the window leaves it to them.
    const int32_t saved = SaveDC(dc);
    TScopeExit restore([&] { RestoreDC(dc, saved); });
    for (TControl* c : FControls)
      if (!Is<TWinControl>(c) && c->Visible() && c->ControlStyle().Contains(csOpaque))
        ExcludeClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
    PaintWindow(dc);
  }
  PaintControls(dc, nullptr);
}

void TWinControl::PaintControls(HDC ADC, TControl* AFirst) {
  // Painting starts at AFirst, or at the bottom control when it is null, and goes upwards, so
  // later children cover earlier ones.
  bool started = AFirst == nullptr;
  FControls.Walk([&](TControl* AChild) {
    if (AChild == AFirst) started = true;
    if (!started || Is<TWinControl>(AChild) || !AChild->Visible()) return;
    const TRect bounds = AChild->BoundsRect();
    // Empty children and those outside the part being repainted are skipped.
    if (bounds.IsEmpty() || !RectVisible(ADC, bounds)) return;
    const int32_t saved = SaveDC(ADC);
    TScopeExit restore([&] { RestoreDC(ADC, saved); });
    // Gives the child its own (0, 0) and keeps it from drawing beyond its bounds.
    MoveWindowOrg(ADC, bounds.Left, bounds.Top);
    IntersectClipRect(ADC, 0, 0, bounds.Width(), bounds.Height());
    AChild->Perform(WM_PAINT, reinterpret_cast<WPARAM>(ADC));
  });
}

void TWinControl::WMPaint(TMessage& AMessage) {
  // A DC in the message means the target is chosen already, perhaps by the buffered branch below,
  // which calls this method again with its memory DC.
  if (AMessage.WParam != 0 || !FDoubleBuffered || ControlState().Contains(csPaintCopy) || !FHandle) {
    PaintHandler(AMessage);
    return;
  }
  // Off screen first: the picture reaches the window in one copy.
  TPaintGuard paint(FHandle);
  const TRect r = paint.Paint().rcPaint;
  if (r.IsEmpty()) return;
  HDC dc = paint.DC();
  HDC memory = CreateCompatibleDC(dc);
  const TScopeExit freeMemory([memory] { DeleteDC(memory); });
  const TGdiHandle<HBITMAP> bitmap(CreateCompatibleBitmap(dc, r.Width(), r.Height()));
  const TSelectGuard selected(memory, bitmap.Get());
  // The bitmap is only as large as the dirty part, so the origin is shifted: with a part starting
  // at (40, 30), drawing at (40, 30) lands on the bitmap's first pixel, and the handlers need not
  // know.
  SetWindowOrgEx(memory, r.Left, r.Top, nullptr);
  // Starts from what the window shows, so a spot the handlers leave unpainted keeps its picture
  // when the bitmap is copied back.
  BitBlt(memory, r.Left, r.Top, r.Width(), r.Height(), dc, r.Left, r.Top, SRCCOPY);
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), reinterpret_cast<LPARAM>(memory));
  TMessage inner{WM_PAINT, reinterpret_cast<WPARAM>(memory), 0, 0};
  WMPaint(inner);
  BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), memory, r.Left, r.Top, SRCCOPY);
}

void TWinControl::WMEraseBkgnd(TMessage& AMessage) {
  HDC dc = reinterpret_cast<HDC>(AMessage.WParam);
  const TGdiHandle<HBRUSH> brush(CreateSolidBrush(ColorToRGB(Color())));
  FillRect(dc, ClientRect(), brush.Get());
  // Says the background is done, so the system does not fill it again.
  AMessage.Result = 1;
}

void TWinControl::WMPrintClient(TMessage& AMessage) {
  // Without a DC, or when a hidden window is to be left out, the default handling answers.
  if (AMessage.WParam == 0 || ((AMessage.LParam & PRF_CHECKVISIBLE) && !Visible())) {
    DefaultHandler(AMessage);
    return;
  }
  PaintHandler(AMessage);
}

void TWinControl::WMSetCursor(TMessage& AMessage) {
  // Only the client area of this very window is handled; the low word is the hit-test code.
  // Borders and captions get their cursors from the default handling.
  if (reinterpret_cast<HWND>(AMessage.WParam) == FHandle && FHandle && (AMessage.LParam & 0xFFFF) == HTCLIENT) {
    TControlCursor cursor = Cursor();
    TPoint p;
    if (GetCursorPos(p)) {
      // A child without a window gets no WM_SETCURSOR of its own, so its cursor is looked up here;
      // crDefault leaves the choice to this control.
      if (TControl* child = ControlAtPos(ScreenToClient(p), false); child && child->Cursor() != crDefault)
        cursor = child->Cursor();
    }
    if (ShowCursorShape(cursor)) {
      AMessage.Result = 1;
      return;
    }
  }
  DefaultHandler(AMessage);
}

bool TWinControl::ShowCursorShape(TControlCursor ACursor) {
  HCURSOR shape = nullptr;
  // The topmost control decides on the shape, so an override there can supply cursors for the
  // whole tree.
  if (!TopParent(this)->CursorShape(ACursor, shape)) return false;
  ::SetCursor(shape);
  return true;
}

bool TWinControl::CursorShape(TControlCursor ACursor, HCURSOR& AShape) {
  AShape = SystemCursorOf(ACursor);
  // A null shape is a valid answer for crNone, where SetCursor(nullptr) hides the pointer; for
  // other cursors it means there is none to show.
  return ACursor == crNone || AShape;
}

void TWinControl::WMNCDestroy(TMessage& AMessage) {
  // Comes first because it needs FHandle. Then the canvases that drew on this window, the
  // control's and those of its children without windows, give their contexts back, and last the
  // handle is forgotten.
  DefaultHandler(AMessage);
  FreeDeviceContext();
  FControls.Walk([](TControl* AChild) {
    if (!Is<TWinControl>(AChild)) AChild->FreeDeviceContext();
  });
  FCaptureControl = nullptr;
  FHandle = nullptr;
}

void TWinControl::WMCaptureChanged(TMessage& AMessage) {
  // LParam names the window that gets the capture. If it is another one, the child the capture was
  // held for has lost it too.
  if (reinterpret_cast<HWND>(AMessage.LParam) != FHandle) FCaptureControl = nullptr;
  DefaultHandler(AMessage);
}

void TWinControl::WMContextMenu(TMessage& AMessage) {
  if (AMessage.Result != 0) return;
  const TPoint screen = PointFromLParam(AMessage.LParam);
  // A mouse request is offered to the child under the point first, and this control answers if the
  // child does not. A keyboard request has no point and stays here.
  if (!(screen.X == -1 && screen.Y == -1)) {
    if (TControl* child = ControlAtPos(ScreenToClient(screen), false)) {
      AMessage.Result = child->Perform(WM_CONTEXTMENU, AMessage.WParam, AMessage.LParam);
      if (AMessage.Result != 0) return;
    }
  }
  TControl::WMContextMenu(AMessage);
}

void TWinControl::WMWindowPosChanged(TMessage& AMessage) {
  // WM_SIZE and WM_MOVE (sent by the default handling) still go when taking the bounds raised (an
  // OnResize): their handlers are not this one's to skip.
  std::exception_ptr error;
  if (FHandle) {
    try {
      ReadBoundsFromWindow();
    } catch (...) {
      error = std::current_exception();
    }
  }
  DefaultHandler(AMessage);
  if (error) std::rethrow_exception(error);
}

// A window is shown or hidden, and created if need be, instead of having its place repainted by
// the parent.
void TWinControl::CMVisibleChanged(TMessage&) { UpdateControlState(); }

void TWinControl::CMEnabledChanged(TMessage& AMessage) {
  if (FHandle) EnableWindow(FHandle, Enabled());
  TControl::CMEnabledChanged(AMessage);
}

void TWinControl::CMFontChanged(TMessage& AMessage) {
  TControl::CMFontChanged(AMessage);
  // Comes after the control's own change, so the children that follow their parent read the new
  // font from it.
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& AMessage) {
  TControl::CMColorChanged(AMessage);
  NotifyControls(CM_PARENTCOLORCHANGED);
}

bool TWinControl::IsControlMouseMsg(TMessage& AMessage) {
  TControl* target = nullptr;
  if (FCaptureControl && FHandle && GetCapture() == FHandle) {
    // While the capture is held for a child it gets the messages even from outside its bounds, so
    // the positions it sees may be negative.
    target = FControls.Contains(FCaptureControl) ? FCaptureControl : nullptr;
  } else if (GetCapture() != FHandle || !FHandle) {
    // If this window holds the capture for itself, no child is looked for and the message stays
    // here.
    target = ControlAtPos(PointFromLParam(AMessage.LParam), false);
  }
  if (!target) return false;
  const TPoint p = PointFromLParam(AMessage.LParam);
  // The point is turned into the child's coordinates: (50, 40) for a child at (30, 10) arrives as
  // (20, 30).
  AMessage.Result =
      target->Perform(AMessage.Msg, AMessage.WParam, MAKELPARAM(p.X - target->Left(), p.Y - target->Top()));
  return true;
}

void TWinControl::WndProc(TMessage& AMessage) {
  if (IsClientMouseMessage(AMessage.Msg) && IsControlMouseMsg(AMessage)) {
    // The window's own handling still follows (a right button's release asks for the menu).
    if (AMessage.Result == 0 && FHandle) DefWindowProc(FHandle, AMessage.Msg, AMessage.WParam, AMessage.LParam);
    return;
  }
  TControl::WndProc(AMessage);
}

void TWinControl::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_PAINT: WMPaint(AMessage); return;
    case WM_ERASEBKGND: WMEraseBkgnd(AMessage); return;
    case WM_PRINTCLIENT: WMPrintClient(AMessage); return;
    case WM_SETCURSOR: WMSetCursor(AMessage); return;
    case WM_NCDESTROY: WMNCDestroy(AMessage); return;
    case WM_CAPTURECHANGED: WMCaptureChanged(AMessage); return;
    case CM_SHOWINGCHANGED: CMShowingChanged(AMessage); return;
    case CM_RECREATEWND: CMRecreateWnd(AMessage); return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(AMessage); return;
    case CN_CHAR:
    case CN_SYSCHAR: CNChar(AMessage); return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: WMKeyDown(AMessage); return;
    case WM_KEYUP:
    case WM_SYSKEYUP: WMKeyUp(AMessage); return;
    case WM_CHAR: WMChar(AMessage); return;
    case WM_SETFOCUS: WMSetFocus(AMessage); return;
    case WM_KILLFOCUS: WMKillFocus(AMessage); return;
    case CM_CHILDKEY: CMChildKey(AMessage); return;
    case CM_DIALOGKEY: CMDialogKey(AMessage); return;
    case CM_DIALOGCHAR: CMDialogChar(AMessage); return;
    case CM_ENTER: CMEnter(AMessage); return;
    case CM_EXIT: CMExit(AMessage); return;
    // Messages not listed here, the mouse ones among them, are common to all controls.
    default: TControl::Dispatch(AMessage);
  }
}

void TWinControl::DefaultHandler(TMessage& AMessage) {
  if (!FHandle) return;
  switch (AMessage.Msg) {
    // Text is answered from the control's own copy, not the window's.
    case WM_GETTEXTLENGTH: AMessage.Result = static_cast<LRESULT>(Text().size()); return;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(AMessage.LParam);
      AMessage.Result = 0;
      if (!buffer || AMessage.WParam == 0) return;
      const UnicodeString& text = Text();
      // One place is kept for the closing zero: a buffer of 5 gets the first 4 characters of a
      // longer text, and the result, 4, leaves the zero out.
      const size_t count = std::min<size_t>(text.size(), AMessage.WParam - 1);
      std::copy_n(text.data(), count, buffer);
      buffer[count] = 0;
      AMessage.Result = static_cast<LRESULT>(count);
      return;
    }
    default: AMessage.Result = DefWindowProc(FHandle, AMessage.Msg, AMessage.WParam, AMessage.LParam);
  }
}

// Every window of a control's class starts with this procedure; the control takes the window over
// in WM_NCCREATE, so its messages come through the control from then on. One value, so that
// FindControl can tell our windows from others.
const TWindowProc& TWinControl::ClassProc() {
  static const TWindowProc proc = TWindowProc::FromCallable(&TWinControl::InitialWndProc);
  return proc;
}

LRESULT TWinControl::InitialWndProc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  // The system may send messages before WM_NCCREATE; the control is not known yet, so they get the
  // default handling.
  if (AMsg != WM_NCCREATE) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
  auto* control = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCT*>(ALParam)->lpCreateParams);
  // The handle comes first because MainWndProc, called below for this same message, already works
  // with it. The user data is what FindControl reads back.
  control->FHandle = AWnd;
  SetWindowLongPtr(AWnd, GWLP_USERDATA, reinterpret_cast<intptr_t>(control));
  ::SetWindowProc(AWnd, MethodOf<&TWinControl::MainWndProc>(control));
  return control->MainWndProc(AWnd, AMsg, AWParam, ALParam);
}

LRESULT TWinControl::MainWndProc(HWND, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  TMessage message{AMsg, AWParam, ALParam, 0};
  // The catch boundary of every message the window layer delivers to a control: what a handler
  // raises goes to the application (OnException) and the loop, or the sender, goes on.
  try {
    PerformMessage(message);
  } catch (...) {
    TApplication* application = Application();
    // Without an application there is nobody to report to, so the error goes on to the caller.
    if (!application) throw;
    application->HandleException(this);
  }
  return message.Result;
}

TWinControl* FindControl(HWND AWnd) {
  if (!AWnd || !IsWindow(AWnd)) return nullptr;
  TWindowProc proc;
  // The class's procedure is compared before the user data is read: in another kind of window that
  // value could be anything, not a pointer to a control.
  if (!GetClassInfo(GetClassName(AWnd), proc) || proc != TWinControl::ClassProc()) return nullptr;
  return reinterpret_cast<TWinControl*>(GetWindowLongPtr(AWnd, GWLP_USERDATA));
}

TWinControl* TopParent(const TControl* AControl) {
  const TControl* c = AControl;
  while (c->Parent()) c = c->Parent();
  // A windowed control gets its topmost ancestor, or itself without a parent. A control without
  // window or parent gives null.
  return const_cast<TWinControl*>(Cast<TWinControl>(c));
}

TShiftState KeyDataToShiftState(LPARAM AKeyData) {
  TShiftState shift;
  if (GetKeyState(VK_SHIFT) < 0) shift += ssShift;
  if (GetKeyState(VK_CONTROL) < 0) shift += ssCtrl;
  // Bit 29 of the key data is set while Alt is down; Shift and Ctrl are not in it and are read
  // from the keyboard.
  if (AKeyData & 0x20000000) shift += ssAlt;
  return shift;
}

TControl* FindDragTarget(const TPoint& APos, bool AAllowDisabled) {
  TWinControl* window = FindControl(WindowFromPoint(APos));
  if (!window) return nullptr;
  // A child at the point goes before the window itself; a window that belongs to no control gives
  // null.
  if (TControl* child = window->ControlAtPos(window->ScreenToClient(APos), AAllowDisabled)) return child;
  return window;
}

// ==== TGraphicControl ====

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(MakeOwned<TControlCanvas>()) {
  FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() = default;

TCanvas* TGraphicControl::Canvas() const { return FCanvas.get(); }

void TGraphicControl::Dispatch(TMessage& AMessage) {
  if (AMessage.Msg == WM_PAINT) {
    WMPaint(AMessage);
    return;
  }
  TControl::Dispatch(AMessage);
}

void TGraphicControl::WMPaint(TMessage& AMessage) {
  HDC dc = reinterpret_cast<HDC>(AMessage.WParam);
  // The parent paints this control and supplies the DC; without one there is nothing to draw on.
  if (!dc) return;
  FCanvas->BeginPaintOn(dc);
  // Gives the DC back and unlocks the canvas even if Paint raises; the canvas would otherwise stay
  // on a DC that ends with the parent's paint.
  TScopeExit ended([this] { FCanvas->EndPaintOn(); });
  Paint();
}

// Called by the parent when the control leaves it or its window goes, since the canvas may hold a
// context of that window.
void TGraphicControl::FreeDeviceContext() { FCanvas->FreeHandle(); }

// ==== TCustomControl ====

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(MakeOwned<TControlCanvas>()) {
  FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() = default;

TCanvas* TCustomControl::Canvas() const { return FCanvas.get(); }

void TCustomControl::PaintWindow(HDC ADC) {
  // The canvas is tied to the DC that PaintHandler passes in, be it the window's, a memory one or
  // that of PaintTo, so Paint draws the same way on each.
  FCanvas->BeginPaintOn(ADC);
  TScopeExit ended([this] { FCanvas->EndPaintOn(); });
  Paint();
}

void TCustomControl::FreeDeviceContext() { FCanvas->FreeHandle(); }
