/*
 * Times, measures, places and paints hint windows. The controller's Update compares owner, point
 * and data with the last ones and starts a wait; the pause timer's first tick shows a window, its
 * second takes it away, and another timer ends the hint early when the owner's form loses
 * activation. Showing runs from ShowFloatHint, which takes the monitor's DPI, measures and aligns,
 * to ActivateHint, which keeps the result on the monitor and shows it. Painting then goes through
 * the window's style object. Font, padding and style have to be at one DPI before a text is
 * measured.
 */
#include "ZRL/UI/ZRL.UI.Hints.h"

#include <algorithm>

#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/ZRL.UI.Menus.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

ZRL_IMPLEMENT_CLASS(TZRLStyleHint)
ZRL_IMPLEMENT_CLASS(TZRLHintWindow)
ZRL_IMPLEMENT_CLASS(TZRLHintController)

namespace {
// Measuring and painting share these flags, so that the text breaks into the same lines in both.
// DT_NOPREFIX shows an ampersand as itself instead of underlining the next character.
constexpr uint32_t kTextFlags = DT_WORDBREAK | DT_NOPREFIX;
// CalcHintRect leaves these off the height and ActivateHint puts them back at the bottom.
constexpr int32_t kBottomExtra = 4;

// Null without an application; the window's constructor then takes ScreenDPI and leaves its font
// alone.
TScreen* ApplicationScreen() noexcept { return Application() ? Application()->Screen() : nullptr; }

// What callers wrap a hint's text to: a third of the screen.
int32_t MaxHintWidth() { return GetSystemMetrics(SM_CXSCREEN) / 3; }

// Keeps the size and takes P as the new corner: a 40 by 20 rectangle moved to (100, 50) ends at
// (140, 70).
TRect MoveTo(const TRect& R, const TPoint& P) {
  return TRect(P.X, P.Y, P.X + R.Width(), P.Y + R.Height());
}
}  // namespace

// ==== TZRLHintData ====

void TZRLHintData::Reset() {
  AlignHorz = hwhaLeft;
  AlignVert = hwvaOver;
  // A negative pause is raised to 0 before the cast, since -1 would become a wait of over four
  // billion milliseconds.
  DelayBeforeShow = Application() ? static_cast<uint32_t>(std::max(Application()->HintPause(), 0)) : 500;
  ScreenBounds = TRect();
  Text.clear();
}

// ==== TZRLStyleHint ====

void TZRLStyleHint::PublishProperties(TClassPublisher<TZRLStyleHint>& P) {
  // The index ties each name to its colour. The accessors in the class and InitializeResources use
  // the same 0 to 3, so renumbering one means renumbering all.
  P.Indexed(u"ColorBorder", 0, &TZRLStyleHint::GetColor, &TZRLStyleHint::SetColor).Stored(&TZRLStyleHint::IsColorStored);
  P.Indexed(u"ColorContent1", 1, &TZRLStyleHint::GetColor, &TZRLStyleHint::SetColor)
      .Stored(&TZRLStyleHint::IsColorStored);
  P.Indexed(u"ColorContent2", 2, &TZRLStyleHint::GetColor, &TZRLStyleHint::SetColor)
      .Stored(&TZRLStyleHint::IsColorStored);
  P.Indexed(u"ColorText", 3, &TZRLStyleHint::GetColor, &TZRLStyleHint::SetColor).Stored(&TZRLStyleHint::IsColorStored);
}

void TZRLStyleHint::AfterConstruction() {
  inherited::AfterConstruction();
  // A radius of 0 makes CreateRegion return no shape. Draw asks for the Windows version itself, so
  // both places have to change together for the frame to follow the window's edge.
  FCornerRadius = IsWin8OrLater() ? 0 : 3;
}

void TZRLStyleHint::InitializeResources() {
  // Until a skin says otherwise: a light hint with a grey frame.
  GetColor(0)->InitailizeDefaults(u"Hint.Colors.Border", RGB(118, 118, 118));
  // The gradient runs from this colour at the top to Background2 at the bottom.
  GetColor(1)->InitailizeDefaults(u"Hint.Colors.Background1", RGB(255, 255, 255));
  GetColor(2)->InitailizeDefaults(u"Hint.Colors.Background2", RGB(228, 229, 240));
  GetColor(3)->InitailizeDefaults(u"Hint.Colors.Text", RGB(87, 87, 87));
}

HRGN TZRLStyleHint::CreateRegion(const TRect& R) const {
  if (FCornerRadius <= 0) return nullptr;
  // Starting at 1 cuts row 0 and column 0 off the window; Draw's rounded outlines start at (1, 1)
  // to match.
  return CreateRoundRectRgn(1, 1, R.Right, R.Bottom, FCornerRadius, FCornerRadius);
}

void TZRLStyleHint::Draw(TCanvas* ACanvas, const TRect& R) {
  HDC dc = ACanvas->Handle();
  zrFillRectByGradient(dc, R, ColorContent1()->GetValue(), ColorContent2()->GetValue(), gmVertical);
  if (IsWin8OrLater()) {
    zrDrawFrame(dc, R, ColorBorder()->GetValue(), 1);
    return;
  }
  // Rounded windows: two outlines, the inner one with the tighter corners.
  const TRect inner(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  // RoundRect also fills its inside with the current brush; a clear one keeps the gradient
  // visible.
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Pen()->SetColor(ColorBorder()->AsColor());
  for (const int32_t corner : {6, 3}) RoundRect(dc, inner.Left, inner.Top, inner.Right, inner.Bottom, corner, corner);
}

// ==== TZRLHintWindow ====

TZRLHintWindow::TZRLHintWindow(TComponent* AOwner)
    : THintWindow(AOwner),
      FScaleFactor(MakeOwned<TZRLScaleFactor>(this, TNotifyEvent())),
      FStyle(MakeOwned<TZRLStyleHint>(this)) {
  SetDoubleBuffered(true);
  TScreen* screen = ApplicationScreen();
  const int32_t ppi = screen ? screen->PixelsPerInch() : ScreenDPI();
  // The window, the scale factor and the style are given the same DPI, here and in UpdateScale.
  // UpdateScale compares with CurrentPPI alone, so a factor or style left at another DPI would not
  // be noticed there.
  ScaleForPPI(ppi);
  // The factor matches the DPI the window is at, so that its padding agrees with its font.
  FScaleFactor->Assign(ppi, 96);
  FStyle->SetTargetDPI(ppi);
  // Assigned after ScaleForPPI, so the screen's font is taken as it is.
  if (screen) Font()->Assign(screen->HintFont());
}

void TZRLHintWindow::CreateParams(TCreateParams& AParams) {
  inherited::CreateParams(AParams);
  // Replaces the style chosen by the base class, borders included; the frame is painted inside the
  // client area instead.
  AParams.Style = WS_POPUP;
}

void TZRLHintWindow::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_NCPAINT: return;
    case WM_MOUSEWHEEL: Hide(); return;
    case WM_SIZE:
      // The inherited handling comes first, so that the region is cut for the size it leaves
      // behind.
      inherited::Dispatch(AMessage);
      UpdateRegion();
      return;
    default: inherited::Dispatch(AMessage);
  }
}

bool TZRLHintWindow::UpdateScale(const TPoint& P) {
  const TZRLMonitor* monitor = zrGetMonitorAt(P);
  const int32_t dpi = monitor ? monitor->PixelsPerInch() : ScreenDPI();
  // False tells ActivateHint that a rectangle measured earlier still fits.
  if (dpi == CurrentPPI()) return false;
  // At 144 DPI the factor is 144/96, which turns the side padding of 8 into 12.
  FScaleFactor->Assign(dpi, 96);
  ScaleForPPI(dpi);
  FStyle->SetTargetDPI(dpi);
  return true;
}

void TZRLHintWindow::UpdateRegion() {
  if (!HandleAllocated()) return;
  // After a successful call the system owns the region, so it must not be deleted here. A null
  // region makes the window a plain rectangle again.
  SetWindowRgn(Handle(), FStyle->CreateRegion(ClientRect()), true);
}

TRect TZRLHintWindow::CalcHintRect(int32_t AMaxWidth, const UnicodeString& AHint, void* /*AData*/) {
  TSize size;
  zrCalcTextSize(Font(), AHint, kTextFlags, AMaxWidth, size);
  // At 96 DPI a text of 100 by 13 gives 116 by 19: 13 + 10 - 4. ActivateHint then makes it 23
  // high.
  return TRect(0, 0, size.cx + 2 * PaddingX(), size.cy + 2 * PaddingY() - kBottomExtra);
}

void TZRLHintWindow::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // Bounds asked for while SetCaption runs are dropped; ActivateHint sets its own right after.
  if (FTextChanging) return;
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TZRLHintWindow::ActivateHint(const TRect& ARect, const UnicodeString& AHint) {
  // A visible window with the same text stays where it is even if ARect differs; to move it, hide
  // it first.
  if (HandleAllocated() && IsWindowVisible(Handle()) && Caption() == AHint) return;
  TRect r = ARect;
  // ShowFloatHint has already taken the DPI at its anchor, but alignment can put the corner on
  // another monitor. The text is then measured again and the corner kept.
  if (UpdateScale(r.TopLeft())) r = MoveTo(CalcHintRect(MaxHintWidth(), AHint, nullptr), r.TopLeft());
  {
    FTextChanging = true;
    // Clears the flag even if SetCaption throws; left set, it would make the window ignore later
    // SetBounds calls.
    TScopeExit done([this] { FTextChanging = false; });
    SetCaption(AHint);
  }
  // Added before the limits are applied, so that the extra rows stay on the monitor too.
  r.Bottom += kBottomExtra;
  // On the monitor it starts on: pushed up and left off its far edges, never past its near ones.
  const TZRLMonitor* monitor = zrGetMonitorAt(r.TopLeft());
  if (const TRect bounds = monitor ? monitor->BoundsRect() : TRect(); !bounds.IsEmpty()) {
    // On a monitor with rows 0 to 1080, a hint 23 high asked for at 1070 moves up to 1057. One
    // taller than the monitor starts at its top and loses its lower end.
    const int32_t top = std::max(std::min(r.Top, bounds.Bottom - r.Height()), bounds.Top);
    const int32_t left = std::max(std::min(r.Left, bounds.Right - r.Width()), bounds.Left);
    r = MoveTo(r, TPoint(left, top));
  }
  SetBoundsRect(r);
  const HWND wnd = Handle();
  // Showing must not take the activation from the owner's form, or DeactivationTimerHandler would
  // end the hint at once.
  SetWindowPos(wnd, HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(), SWP_NOACTIVATE);
  ShowWindow(wnd, SW_SHOWNOACTIVATE);
  // A window that keeps its old size gets no WM_SIZE, so the region is also set here.
  UpdateRegion();
  Invalidate();
  Update();
}

void TZRLHintWindow::Hide() {
  if (!HandleAllocated()) return;
  // The handle stays, and ActivateHint can show the same text again because its early return asks
  // for a visible window.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

void TZRLHintWindow::ShowFloatHint(const UnicodeString& AHint, const TRect& AScreenRect,
                                   TZRLHintWindowHorzAlignment AHorzAlignment,
                                   TZRLHintWindowVertAlignment AVertAlignment) {
  // Has to come before measuring, which uses the font and padding of the current DPI.
  UpdateScale(AScreenRect.TopLeft());
  const TRect size = CalcHintRect(MaxHintWidth(), AHint, nullptr);
  const TRect& R = AScreenRect;
  int32_t x = R.Left;
  switch (AHorzAlignment) {
    // The text, not the frame, lines up with the rectangle's left edge.
    case hwhaLeft: x = R.Left - PaddingX(); break;
    // For a rectangle from 100 to 200 and a hint 60 wide, x is 120, which leaves 20 on either
    // side.
    case hwhaCenter: x = (R.Left + R.Right - size.Width()) / 2; break;
    case hwhaRight: x = R.Right - size.Width(); break;
  }
  int32_t y = R.Top;
  switch (AVertAlignment) {
    // The measured height lacks the 4 rows ActivateHint adds, so at 96 DPI the visible gap is 5 -
    // 4 = 1 pixel, against the full 5 below.
    case hwvaAbove: y = R.Top - size.Height() - PaddingY(); break;
    case hwvaOver: y = (R.Top + R.Bottom - size.Height()) / 2; break;
    case hwvaBelow: y = R.Bottom + PaddingY(); break;
  }
  ActivateHint(MoveTo(size, TPoint(x, y)), AHint);
}

void TZRLHintWindow::ShowFloatHint(const UnicodeString& AHint, const TPoint& P) {
  UpdateScale(P);
  ActivateHint(MoveTo(CalcHintRect(MaxHintWidth(), AHint, nullptr), P), AHint);
}

void TZRLHintWindow::ShowFloatHint(const UnicodeString& AHint, TControl* AControl,
                                   TZRLHintWindowHorzAlignment AHorzAlignment,
                                   TZRLHintWindowVertAlignment AVertAlignment) {
  const TRect client = AControl->ClientRect();
  ShowFloatHint(AHint, TRect(AControl->ClientToScreen(client.TopLeft()), AControl->ClientToScreen(client.BottomRight())),
                AHorzAlignment, AVertAlignment);
}

void TZRLHintWindow::Paint() {
  const TRect client = ClientRect();
  DrawBackground(Canvas(), client);
  // At 96 DPI this is 4, so a window 23 high leaves 15 rows for a text measured at 13.
  const int32_t dy = PaddingY() - 1;
  DrawText(Canvas(), TRect(client.Left + PaddingX(), client.Top + dy, client.Right - PaddingX(), client.Bottom - dy));
}

void TZRLHintWindow::DrawBackground(TCanvas* ACanvas, const TRect& R) { FStyle->Draw(ACanvas, R); }

void TZRLHintWindow::DrawText(TCanvas* ACanvas, const TRect& R) {
  ACanvas->Font()->Assign(Font());
  // Set after Assign, which brings the font's own colour with it.
  ACanvas->Font()->SetColor(FStyle->ColorText()->AsColor());
  ACanvas->Brush()->SetStyle(bsClear);
  zrDrawText(ACanvas->Handle(), Caption(), R, kTextFlags);
}

// ==== TZRLHintController ====

TZRLHintController::TZRLHintController() {
  // Update replaces this interval with the hint's delay before it switches the timer on.
  FPauseTimer = TZRLTimer::CreateEx(TNotifyEvent::Bind<&TZRLHintController::PauseTimerHandler>(this), 1000, false, false);
  FHintData.Reset();
}

void TZRLHintController::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { Cancel(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

bool TZRLHintController::CanShowHint(TObject* AHintOwner, const TZRLHintData& AHintData) {
  if (!Application() || !Application()->ShowHint()) return false;
  if (!AHintOwner || AHintData.Text.empty()) return false;
  const TCustomForm* form = GetOwnerForm();
  return form && form->Active() && !zrMenuLoopIsActive();
}

TOwned<TZRLHintWindow> TZRLHintController::CreateHintWindow() { return MakeOwned<TZRLHintWindow>(nullptr); }

// With null, CanShowHint refuses the hint, so a derived controller has to name its form.
// DeactivationTimerHandler reads null the other way and leaves a visible hint standing.
TCustomForm* TZRLHintController::GetOwnerForm() { return nullptr; }

void TZRLHintController::Update(TObject* AHintOwner, const TPoint& AHintPoint, const TZRLHintData& AHintData) {
  // The same owner, point and data leave a running wait or a shown hint alone. The point counts
  // too: passing the raw mouse position starts the wait over with each move.
  if (AHintOwner != FHintOwner.get() || !(AHintData == FHintData) || AHintPoint != FHintPoint) {
    Cancel();
    if (CanShowHint(AHintOwner, AHintData)) {
      FHintData = AHintData;
      FHintOwner = AHintOwner;
      FPauseMode = hpmBeforeShow;
      // Even a delay of 0 waits 1 millisecond, so the hint is shown from the timer's tick and not
      // inside this call.
      FPauseTimer->SetInterval(std::max<uint32_t>(AHintData.DelayBeforeShow, 1));
      FPauseTimer->SetEnabled(true);
    }
  }
  // After a refusal the owner stays empty, so the next call with a real owner counts as new and
  // asks CanShowHint again.
  FHintPoint = AHintPoint;
  FHintData = AHintData;
}

void TZRLHintController::Cancel() {
  Hide();
  FHintOwner.reset();
}

// Keeps the owner, unlike Cancel: once the hide pause has ended a hint, repeating the same Update
// does not bring it back.
void TZRLHintController::Hide() {
  FPauseTimer->SetEnabled(false);
  if (FDeactivationTimer) FDeactivationTimer->SetEnabled(false);
  FHintWindow.Free();
}

// One timer serves both waits. The tick after the delay shows the hint, sets the hide pause as the
// interval and leaves the timer running; the next tick finds hpmBeforeHide and hides. With pauses
// of 500 and 2500 the hint shows at 500 and goes at 3000 milliseconds.
void TZRLHintController::PauseTimerHandler(TObject* /*ASender*/) {
  // A menu that opened while the hint waited covers its owner: the hint does not show over it.
  if (FPauseMode != hpmBeforeShow || zrMenuLoopIsActive()) {
    Hide();
    return;
  }
  if (!FHintWindow) FHintWindow = CreateHintWindow();
  if (!FHintData.ScreenBounds.IsEmpty()) {
    FHintWindow->ShowFloatHint(FHintData.Text, FHintData.ScreenBounds, FHintData.AlignHorz, FHintData.AlignVert);
  } else {
    // The point is the one given to Update, while the height is that of the cursor at this tick.
    const TPoint below(FHintPoint.X, FHintPoint.Y + zrGetCursorHeightBelowHotSpot(GetCursor()));
    FHintWindow->ShowFloatHint(FHintData.Text, below);
  }
  if (!FDeactivationTimer)
    FDeactivationTimer =
        TZRLTimer::CreateEx(TNotifyEvent::Bind<&TZRLHintController::DeactivationTimerHandler>(this), 10, true, false);
  else
    FDeactivationTimer->SetEnabled(true);
  const int32_t hidePause = Application() ? Application()->HintHidePause() : 2500;
  // At least 1, which also keeps a negative pause from turning into a huge unsigned one.
  FPauseTimer->SetInterval(static_cast<uint32_t>(std::max(hidePause, 1)));
  FPauseMode = hpmBeforeHide;
}

void TZRLHintController::DeactivationTimerHandler(TObject* /*ASender*/) {
  // A window that has hidden itself, as it does on the mouse wheel, counts as finished: Hide then
  // frees it and stops the pause timer.
  const bool visible = FHintWindow && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle());
  if (visible) {
    const TCustomForm* form = GetOwnerForm();
    if (!form || form->Active()) return;
  }
  Hide();
}

// ==== Routines ====

int32_t zrGetCursorHeightBelowHotSpot(HCURSOR ACursor) {
  // A picture with fewer pixels than its size calls for counts as unknown, so the scan below stays
  // inside the array.
  if (!ACursor || ACursor->Width <= 0 || ACursor->Height <= 0 ||
      ACursor->Pixels.size() < static_cast<size_t>(ACursor->Width) * static_cast<size_t>(ACursor->Height))
    return GetSystemMetrics(SM_CYCURSOR);
  const auto width = static_cast<size_t>(ACursor->Width);
  // Going upwards, the first row with a visible pixel is the lowest one. With that row at 20 and
  // the hot spot at 4 the result is 21 - 4 = 17.
  for (int32_t y = ACursor->Height - 1; y >= 0; --y) {
    const uint32_t* row = ACursor->Pixels.data() + static_cast<size_t>(y) * width;
    if (std::any_of(row, row + width, [](uint32_t APixel) { return (APixel >> 24) != 0; }))
      return std::max(y + 1 - ACursor->HotSpot.Y, 1);
  }
  // The whole picture is transparent, so the hint starts one row below the hot spot.
  return 1;
}
