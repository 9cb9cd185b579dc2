/*
 * Ties a window to one content object, FSubClass, which the descendant's factory supplies in
 * AfterConstruction and which is freed again in BeforeDestruction. Window events come in through
 * the overrides and WndProc and are passed to that object, before or after the inherited handling
 * depending on the event. Work that changes several things at once runs between BeginUpdate and
 * EndUpdate of the content, with a scope guard giving back the lock. Members that test FSubClass
 * can run while there is no content; the others need it to be there.
 */
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.h"

#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "Platform/Windows/Windows.h"

ZRL_IMPLEMENT_CLASS(TZRLCompoundControl, IZRLCompoundControlSubClassContainer)

void TZRLCompoundControl::PublishProperties(TClassPublisher<TZRLCompoundControl>& P) {
  // The default declared here equals the value the constructor sets, so the two have to change
  // together.
  P.Property(u"DoubleBuffered", &TZRLCompoundControl::DoubleBuffered, &TZRLCompoundControl::SetDoubleBuffered)
      .Default(true);
}

TZRLCompoundControl::TZRLCompoundControl(TComponent* AOwner) : TZRLCustomControl(AOwner) { SetDoubleBuffered(true); }

TZRLCompoundControl::~TZRLCompoundControl() = default;

void TZRLCompoundControl::AfterConstruction() {
  // Made here: a constructor cannot reach the descendant's factory.
  FSubClass = CreateSubClass();
  FSubClass->BeginUpdate();
  // The guard runs when the function is left, so the lock is still held during the FullRefresh
  // below and is given back after it, also when a step throws.
  TScopeExit unlock([this] { FSubClass->EndUpdate(); });
  TZRLCustomControl::AfterConstruction();
  FSubClass->FullRefresh();
}

void TZRLCompoundControl::BeforeDestruction() {
  TReleaseErrors errors;
  // The content goes while the window it draws in is whole.
  errors.Run([this] { FSubClass.Free(); });
  errors.Finish([this] { TZRLCustomControl::BeforeDestruction(); });
}

// This and the plain forwarders down to SetOnUpdateState use FSubClass without a test, so they may
// be called only between AfterConstruction and BeforeDestruction.
void TZRLCompoundControl::BeginUpdate() { FSubClass->BeginUpdate(); }

void TZRLCompoundControl::EndUpdate() { FSubClass->EndUpdate(); }

bool TZRLCompoundControl::IsUpdateLocked() const noexcept { return FSubClass->IsUpdateLocked(); }

void TZRLCompoundControl::BeginLongOperation() { FSubClass->BeginLongOperation(); }

void TZRLCompoundControl::EndLongOperation() { FSubClass->EndLongOperation(); }

void TZRLCompoundControl::UpdateHitTest(int32_t X, int32_t Y) { FSubClass->Controller()->UpdateHitTest(X, Y); }

void TZRLCompoundControl::UpdateHitTest(const TPoint& P) { FSubClass->Controller()->UpdateHitTest(P); }

void TZRLCompoundControl::UpdateHitTest() { FSubClass->Controller()->UpdateHitTest(); }

TZRLStyleHint* TZRLCompoundControl::StyleHint() const { return FSubClass->StyleHint(); }

void TZRLCompoundControl::SetStyleHint(TZRLStyleHint* AValue) { FSubClass->SetStyleHint(AValue); }

TZRLStyleScrollBox* TZRLCompoundControl::StyleScrollBox() const { return FSubClass->StyleScrollBox(); }

void TZRLCompoundControl::SetStyleScrollBox(TZRLStyleScrollBox* AValue) { FSubClass->SetStyleScrollBox(AValue); }

// The handler is stored in the sub-class, not here, so the returned reference is good only as long
// as the sub-class lives.
const TNotifyEvent& TZRLCompoundControl::OnCalculated() const { return FSubClass->OnCalculated; }

void TZRLCompoundControl::SetOnCalculated(const TNotifyEvent& AValue) { FSubClass->OnCalculated = AValue; }

const TNotifyEvent& TZRLCompoundControl::OnUpdateState() const { return FSubClass->OnUpdateState; }

void TZRLCompoundControl::SetOnUpdateState(const TNotifyEvent& AValue) { FSubClass->OnUpdateState = AValue; }

bool TZRLCompoundControl::Focused() const {
  if (!HandleAllocated()) return false;
  // Handle() would make a window; the one there is is what counts.
  const HWND own = const_cast<TZRLCompoundControl*>(this)->Handle();
  const HWND focus = GetFocus();
  // GetFocus gives null when the calling thread's windows do not have the focus, which counts as
  // not focused. IsChild is true for descendants at any depth but not for the window itself, hence
  // the separate comparison.
  return focus && (focus == own || IsChild(own, focus));
}

// Without a window there is no screen position to convert by, so the point comes back unchanged:
// (10, 5) stays (10, 5). ScreenToClient does the same.
TPoint TZRLCompoundControl::ClientToScreen(const TPoint& P) const {
  return HandleAllocated() ? TZRLCustomControl::ClientToScreen(P) : P;
}

TPoint TZRLCompoundControl::ScreenToClient(const TPoint& P) const {
  return HandleAllocated() ? TZRLCustomControl::ScreenToClient(P) : P;
}

void TZRLCompoundControl::UpdateCursor() {
  // Imitates the message Windows sends when the mouse moves over the client area: wParam names the
  // window and the low word of lParam is the hit-test code. The cursor is thus chosen again
  // without the mouse having to move.
  if (HandleAllocated() && !IsDestroying()) Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle()), HTCLIENT);
}

TControlCursor TZRLCompoundControl::GetCursor(const TPoint& P) { return FSubClass->GetCursor(P); }

void TZRLCompoundControl::Localize(const UnicodeString& ASection) {
  TZRLCustomControl::Localize(ASection);
  FSubClass->Localize(ASection);
}

void TZRLCompoundControl::ResourceChanged() {
  // The early return skips the inherited step as well, not only the content's.
  if (IsDestroying() || !FSubClass) return;
  FSubClass->BeginUpdate();
  // One lock spans both steps, so what they change is settled in a single EndUpdate; until then
  // CanAutoSize answers false.
  TScopeExit unlock([this] { FSubClass->EndUpdate(); });
  FSubClass->ResourceChanged();
  TZRLCustomControl::ResourceChanged();
}

void TZRLCompoundControl::BoundsChanged() {
  if (!FSubClass) return;
  TRect client = ClientRect();
  AdjustClientRect(client);
  FSubClass->SetBounds(client);
}

bool TZRLCompoundControl::CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) {
  // False here leaves the proposed size untouched. A locked content may not have been laid out
  // yet, so its size is not asked for.
  if (!AutoSize() || !FSubClass || FSubClass->IsUpdateLocked()) return false;
  int32_t width = ANewWidth, height = ANewHeight;
  if (FSubClass->CalculateAutoSize(width, height)) {
    // What the frame and the padding take from the client area, around the content.
    TRect margins;
    // Starting from an empty rectangle, an inset of 2 on each side gives (2, 2, -2, -2). Right and
    // Bottom are negative, so subtracting them adds: a content width of 100 becomes 100 + 2 + 2 =
    // 104.
    AdjustClientRect(margins);
    ANewWidth = width + margins.Left - margins.Right;
    ANewHeight = height + margins.Top - margins.Bottom;
  }
  // Also reached when CalculateAutoSize declines; the proposed width and height then stand as they
  // came.
  return true;
}

void TZRLCompoundControl::DoContextPopup(TPoint AMousePos, bool& AHandled) {
  FSubClass->ContextPopup(AMousePos, AHandled);
  if (!AHandled) TZRLCustomControl::DoContextPopup(AMousePos, AHandled);
}

void TZRLCompoundControl::DoFullRefresh() { FSubClass->FullRefresh(); }

bool TZRLCompoundControl::DoMouseWheelDown(TShiftState AShift, TPoint AMousePos) {
  // The inherited answer only decides whether the content gets the notch too. The result is true
  // in both cases, even when the content had nothing to scroll.
  if (!TZRLCustomControl::DoMouseWheelDown(AShift, AMousePos)) FSubClass->MouseWheel(mwdDown, AShift);
  return true;
}

bool TZRLCompoundControl::DoMouseWheelUp(TShiftState AShift, TPoint AMousePos) {
  if (!TZRLCustomControl::DoMouseWheelUp(AShift, AMousePos)) FSubClass->MouseWheel(mwdUp, AShift);
  return true;
}

void TZRLCompoundControl::FocusChanged() {
  TZRLCustomControl::FocusChanged();
  if (FSubClass) FSubClass->FocusChanged();
}

void TZRLCompoundControl::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TZRLCustomControl::KeyDown(AKey, AShift);
  // The key is passed by reference, and an earlier handler that uses it up sets it to 0. The
  // content then never sees it; KeyPress and KeyUp follow the same rule.
  if (AKey != 0) FSubClass->KeyDown(AKey, AShift);
}

void TZRLCompoundControl::KeyPress(char16_t& AKey) {
  TZRLCustomControl::KeyPress(AKey);
  if (AKey != 0) FSubClass->KeyPress(AKey);
}

void TZRLCompoundControl::KeyUp(uint16_t& AKey, TShiftState AShift) {
  TZRLCustomControl::KeyUp(AKey, AShift);
  if (AKey != 0) FSubClass->KeyUp(AKey, AShift);
}

void TZRLCompoundControl::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  FSubClass->MouseDown(AButton, AShift, X, Y);
  TZRLCustomControl::MouseDown(AButton, AShift, X, Y);
}

void TZRLCompoundControl::MouseLeave() {
  if (FSubClass) FSubClass->MouseLeave();
  TZRLCustomControl::MouseLeave();
}

void TZRLCompoundControl::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  FSubClass->MouseMove(AShift, X, Y);
  TZRLCustomControl::MouseMove(AShift, X, Y);
}

void TZRLCompoundControl::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  FSubClass->MouseUp(AButton, AShift, X, Y);
  TZRLCustomControl::MouseUp(AButton, AShift, X, Y);
}

void TZRLCompoundControl::Paint() {
  TZRLCustomControl::Paint();
  FSubClass->Draw(Canvas());
}

void TZRLCompoundControl::ResourceCollectionChanged() {
  TZRLCustomControl::ResourceCollectionChanged();
  // Reaches the styles the sub-class publishes, which the inherited step, working on this control,
  // does not cover.
  if (FSubClass) TZRLStyle::Refresh(FSubClass.get());
}

void TZRLCompoundControl::SetDefaultSize() { SetBounds(Left(), Top(), 320, 240); }

void TZRLCompoundControl::SetTargetDPI(int32_t AValue) {
  // The lock is taken before the inherited step, so the content is not laid out while the control
  // has the new DPI and the content still the old one.
  BeginUpdate();
  TScopeExit unlock([this] { EndUpdate(); });
  TZRLCustomControl::SetTargetDPI(AValue);
  FSubClass->SetTargetDPI(AValue);
}

void TZRLCompoundControl::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_HSCROLL:
      // The low word of wParam is the scroll code. The high word, the thumb position in thumb
      // messages, is not passed on.
      FSubClass->ScrollHorizontally(static_cast<TScrollCode>(AMessage.WParam & 0xFFFF));
      AMessage.Result = 1;
      return;
    case WM_VSCROLL:
      FSubClass->ScrollVertically(static_cast<TScrollCode>(AMessage.WParam & 0xFFFF));
      AMessage.Result = 1;
      return;
    default: break;
  }
  // The inherited handling comes before the second switch because both cases there need its
  // outcome: Enabled() must already give the new state, and Result must hold the control's own
  // answer.
  TZRLCustomControl::WndProc(AMessage);
  switch (AMessage.Msg) {
    case CM_ENABLEDCHANGED:
      if (FSubClass) FSubClass->SetEnabledContent(Enabled());
      break;
    case CM_WANTSPECIALKEY:
      // The content is asked only when the control itself did not want the key, so it can add keys
      // but not refuse one already accepted.
      if (AMessage.Result == 0 && FSubClass)
        AMessage.Result = FSubClass->WantSpecialKey(static_cast<uint16_t>(AMessage.WParam),
                                                    KeyDataToShiftState(AMessage.LParam))
                              ? 1
                              : 0;
      break;
    default: break;
  }
}
