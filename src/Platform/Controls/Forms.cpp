/*
 * Gives forms their life as top-level windows: creation, placing, showing, focus, shortcuts, modal
 * running and closing; hint and popup windows, data modules and the base of the dialogs follow.
 * Window messages enter through Dispatch, and a change of visibility through CMShowingChanged,
 * which places the form, fires OnShow and only then shows the window. ShowModal runs a message
 * loop of its own that ends through FModalResult, which Close sets instead of hiding a modal form.
 * The window styles and owner are worked out in CreateParams, so setters that affect them recreate
 * the window.
 */
#include "Platform/Controls/Forms.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Platform/Controls/Actions.h"
#include "Platform/Controls/FormsInternals.h"
#include "Platform/Controls/Menus.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

ZRL_IMPLEMENT_ENUM(TFormBorderStyle, u"bsNone", u"bsSingle", u"bsSizeable", u"bsDialog", u"bsToolWindow",
                   u"bsSizeToolWin")
ZRL_IMPLEMENT_ENUM(TBorderIcon, u"biSystemMenu", u"biMinimize", u"biMaximize", u"biHelp")
ZRL_IMPLEMENT_ENUM(TPosition, u"poDesigned", u"poScreenCenter", u"poDesktopCenter", u"poMainFormCenter",
                   u"poOwnerFormCenter")
ZRL_IMPLEMENT_ENUM(TDefaultMonitor, u"dmDesktop", u"dmPrimary", u"dmMainForm", u"dmActiveForm")
ZRL_IMPLEMENT_ENUM(TFormStyle, u"fsNormal", u"fsStayOnTop")
ZRL_IMPLEMENT_ENUM(TWindowState, u"wsNormal", u"wsMinimized", u"wsMaximized")

ZRL_IMPLEMENT_CLASS(TCustomForm)
ZRL_IMPLEMENT_CLASS(TForm)
ZRL_IMPLEMENT_CLASS(THintWindow)
ZRL_IMPLEMENT_CLASS(TCustomPopupWindow)
ZRL_IMPLEMENT_CLASS(TDataModule)
ZRL_IMPLEMENT_CLASS(TCommonDialog)

using FormsUnit::CurrentScreen;
using FormsUnit::OffsetBy;
using FormsUnit::WorkAreaOf;

namespace {

// An area of width 1000 and a form of 301 give left 349. A form larger than the area gets a corner
// outside it, which PlaceForShowing corrects afterwards.
TRect CenteredIn(const TRect& AArea, int32_t AWidth, int32_t AHeight) {
  const int32_t left = AArea.Left + (AArea.Width() - AWidth) / 2;
  const int32_t top = AArea.Top + (AArea.Height() - AHeight) / 2;
  return {left, top, left + AWidth, top + AHeight};
}

// Tells the control first, then its windowed children, depth first; children without a window are
// passed over, and the focused control travels as a pointer in LParam.
void NotifyFocusChanged(TWinControl* AControl, TWinControl* AFocused) {
  AControl->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(AFocused));
  AControl->WalkControls([AFocused](TControl* AChild) {
    if (auto* child = Cast<TWinControl>(AChild)) NotifyFocusChanged(child, AFocused);
  });
}

}  // namespace

// Null for a null control, and also when the top of the parent chain is not a form.
TCustomForm* GetParentForm(const TControl* AControl) {
  return AControl ? Cast<TCustomForm>(TopParent(AControl)) : nullptr;
}

// ==== TCustomForm ====

struct TFormData {
  struct TShortCutEntry {
    uint32_t Id;
    TShortCutHandler Handler;
  };
  TCalloutList<TShortCutEntry, caWaitForNextWalk> ShortCutHandlers;
  // Ids count up and are not handed out again after a removal, so a stale id cannot remove another
  // caller's handler short of the counter wrapping.
  uint32_t NextShortCutHandler = 1;
  // Unlike FActiveControl this can be the form itself; FocusedControlChanged compares against it
  // to find out what has lost the focus.
  TComponentLink<TWinControl> Focused;  // the window of the form that has the focus
  TCustomForm* ModalOwner = nullptr;  // the form that was active when ShowModal began
};

void TCustomForm::PublishProperties(TClassPublisher<TCustomForm>& P) {
  P.Property(u"ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
  P.Property(u"AlphaBlend", &TCustomForm::AlphaBlend, &TCustomForm::SetAlphaBlend).Default(false);
  P.Property(u"AlphaBlendValue", &TCustomForm::AlphaBlendValue, &TCustomForm::SetAlphaBlendValue)
      .Default(static_cast<uint8_t>(255));
  P.Property(u"BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
      .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  P.Property(u"BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable);
  P.Property(u"ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight);
  P.Property(u"ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth);
  P.Property(u"DefaultMonitor", &TCustomForm::DefaultMonitor, &TCustomForm::SetDefaultMonitor)
      .Default(dmActiveForm);
  P.Property(u"FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal);
  P.Property(u"KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(false);
  P.Property(u"Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
  P.Property(u"PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch);
  P.Property(u"Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDesigned);
  P.Property(u"Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled).Default(true);
  P.Property(u"WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).Default(wsNormal);
  P.Event<TNotifyEvent>(u"OnActivate");
  P.Event<TCloseEvent>(u"OnClose");
  P.Event<TCloseQueryEvent>(u"OnCloseQuery");
  P.Event<TNotifyEvent>(u"OnCreate");
  P.Event<TNotifyEvent>(u"OnDeactivate");
  P.Event<TNotifyEvent>(u"OnDestroy");
  P.Event<TNotifyEvent>(u"OnHide");
  P.Event<TNotifyEvent>(u"OnPaint");
  P.Event<TShortCutEvent>(u"OnShortCut");
  P.Event<TNotifyEvent>(u"OnShow");
}

TCustomForm::TCustomForm(TComponent* AOwner) : TCustomControl(AOwner), FFormData(std::make_unique<TFormData>()) {
  TCustomForm::InitializeNewForm();
}

TCustomForm::~TCustomForm() {
  // Only for a form deleted without Free.
  if (Application()) Application()->FormDestroyed(this);
}

void TCustomForm::InitializeNewForm() {
  SetVisible(false);
  SetControlStyle(ControlStyle() + csAcceptsControls);
  SetBounds(0, 0, 320, 240);
  SetParentFont(false);
  SetParentColor(false);
  SetColor(clBtnFace);
  // The screen's density has to be known before the font is scaled below: at 144 a height of -12
  // becomes -18. Without a screen the field keeps its initial value.
  if (TScreen* screen = CurrentScreen()) {
    FPixelsPerInch = screen->PixelsPerInch();
    screen->AddForm(this);
  }
  // The font's default height is for 96 DPI; a form made at another takes it at its own, as it takes
  // its sizes, so the controls that share its font show text as large as their layout is.
  if (FPixelsPerInch != 96) Font()->SetHeight(MulDiv(Font()->Height(), FPixelsPerInch, 96));
}

// OnCreate is fired from here and not from the constructor, where the parts of a derived class do
// not exist yet.
void TCustomForm::AfterConstruction() {
  inherited::AfterConstruction();
  DoCreate();
}

// OnDestroy comes first, while the form is still whole and known to the application; the
// application is told next, and the base's step comes last.
void TCustomForm::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { DoDestroy(); });
  if (Application()) Application()->FormDestroyed(this);
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TCustomForm::DoCreate() {
  if (OnCreate.Assigned()) OnCreate(this);
}

void TCustomForm::DoDestroy() {
  if (OnDestroy.Assigned()) OnDestroy(this);
}

void TCustomForm::DoShow() {
  if (OnShow.Assigned()) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide.Assigned()) OnHide(this);
}

// The action goes by reference: the caller fills in a proposal, caHide, and the handler may
// replace it.
void TCustomForm::DoClose(TCloseAction& AAction) {
  if (OnClose.Assigned()) OnClose(this, AAction);
}

void TCustomForm::Activate() {
  if (OnActivate.Assigned()) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate.Assigned()) OnDeactivate(this);
}

void TCustomForm::Paint() {
  if (OnPaint.Assigned()) OnPaint(this);
}

// CreateParams turns the border style into window styles, so a window that already exists has to
// be made again.
void TCustomForm::SetBorderStyle(TFormBorderStyle AValue) {
  if (FBorderStyle == AValue) return;
  FBorderStyle = AValue;
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons AValue) {
  if (FBorderIcons == AValue) return;
  FBorderIcons = AValue;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle AValue) {
  if (FFormStyle == AValue) return;
  FFormStyle = AValue;
  // An existing window can change between the topmost and the normal group in place, without
  // moving, resizing or being activated. Without a window the field is enough, as CreateParams
  // adds WS_EX_TOPMOST.
  if (HandleAllocated())
    SetWindowPos(Handle(), AValue == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TWindowState TCustomForm::WindowState() const {
  // While the form shows, the window itself is asked, because its state can change without
  // SetWindowState; otherwise the stored value tells how it will be shown.
  if (!HandleAllocated() || !Showing()) return FWindowState;
  WINDOWPLACEMENT placement;
  if (!GetWindowPlacement(const_cast<TCustomForm*>(this)->Handle(), placement)) return FWindowState;
  switch (placement.showCmd) {
    case SW_SHOWMINIMIZED: return wsMinimized;
    case SW_SHOWMAXIMIZED: return wsMaximized;
    default: return wsNormal;
  }
}

void TCustomForm::SetWindowState(TWindowState AValue) {
  // Stored even when the form is hidden: CMShowingChanged picks its show command from this field.
  FWindowState = AValue;
  if (!HandleAllocated() || !Showing()) return;
  ShowWindow(Handle(), AValue == wsMinimized ? SW_MINIMIZE : AValue == wsMaximized ? SW_MAXIMIZE : SW_RESTORE);
}

void TCustomForm::SetPixelsPerInch(int32_t AValue) {
  if (AValue <= 0) throw EInvalidOperation(u"Pixels per inch must be positive");
  // Only records the density; bounds and font are not rescaled here.
  FPixelsPerInch = AValue;
}

void TCustomForm::SetAlphaBlend(bool AValue) {
  if (FAlphaBlend == AValue) return;
  FAlphaBlend = AValue;
  ApplyAlphaBlend();
}

void TCustomForm::SetAlphaBlendValue(uint8_t AValue) {
  if (FAlphaBlendValue == AValue) return;
  FAlphaBlendValue = AValue;
  ApplyAlphaBlend();
}

void TCustomForm::ApplyAlphaBlend() {
  if (!HandleAllocated()) return;
  const HWND wnd = Handle();
  const uint32_t ex = GetWindowLong(wnd, GWL_EXSTYLE);
  if (FAlphaBlend) {
    SetWindowLong(wnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    SetLayeredWindowAttributes(wnd, clBlack, FAlphaBlendValue, LWA_ALPHA);
  } else if (ex & WS_EX_LAYERED) {
    // Switching off leaves WS_EX_LAYERED in place and sets full opacity, so the window looks
    // ordinary without a change of style. A recreated window gets the current values again through
    // CreateWnd.
    SetLayeredWindowAttributes(wnd, clBlack, 255, LWA_ALPHA);
  }
}

void TCustomForm::SetPopupParent(TCustomForm* AValue) {
  if (FPopupParent == AValue) return;
  // Checked before anything is altered, so a refused value leaves the old parent and its
  // notification intact.
  if (AValue == this) throw EInvalidOperation(u"A form cannot be its own popup parent");
  if (FPopupParent) RemoveFreeNotification(FPopupParent);
  FPopupParent = AValue;
  if (AValue) FreeNotification(AValue);
  // The owner of a window is handed over at its creation, so the new parent takes effect through a
  // new window.
  RecreateWnd();
}

// The form to centre over: popup parent, then the form active when ShowModal began, then the
// component owner, then the main form. The main form itself gets null if none of the earlier ones
// exists.
TCustomForm* TCustomForm::OwnerForm() const {
  if (FPopupParent) return FPopupParent;
  if (FFormData->ModalOwner) return FFormData->ModalOwner;
  if (auto* owner = Cast<TCustomForm>(Owner())) return owner;
  TCustomForm* main = Application() ? Application()->MainForm() : nullptr;
  return main != this ? main : nullptr;
}

// Nearly the order of OwnerForm, but a candidate without a window is passed over and the component
// owner is not considered. ShowModal compares this result with the window's present owner.
HWND TCustomForm::OwnerWindow() const {
  if (FPopupParent && FPopupParent->HandleAllocated()) return FPopupParent->Handle();
  if (FFormData->ModalOwner && FFormData->ModalOwner->HandleAllocated()) return FFormData->ModalOwner->Handle();
  TCustomForm* main = Application() ? Application()->MainForm() : nullptr;
  if (main && main != this && main->HandleAllocated()) return main->Handle();
  return nullptr;
}

void TCustomForm::CreateParams(TCreateParams& AParams) {
  inherited::CreateParams(AParams);
  // Style and ExStyle are built from nothing, not added to the base's. A bsDialog form with all
  // three default icons gets WS_CAPTION, WS_DLGFRAME and WS_SYSMENU but no minimise or maximise
  // box.
  AParams.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  AParams.ExStyle = 0;
  if (!Enabled()) AParams.Style |= WS_DISABLED;
  switch (FBorderStyle) {
    case bsNone: AParams.Style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: AParams.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: AParams.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog: AParams.Style |= WS_CAPTION | WS_DLGFRAME; break;
  }
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) AParams.ExStyle |= WS_EX_TOOLWINDOW;
  if (FBorderStyle == bsDialog) AParams.ExStyle |= WS_EX_DLGMODALFRAME;
  if (FBorderStyle != bsNone) {
    if (FBorderIcons.Contains(biSystemMenu)) AParams.Style |= WS_SYSMENU;
    // Dialogs and tool windows neither minimise nor maximise.
    if (FBorderStyle != bsDialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin) {
      if (FBorderIcons.Contains(biMinimize)) AParams.Style |= WS_MINIMIZEBOX;
      if (FBorderIcons.Contains(biMaximize)) AParams.Style |= WS_MAXIMIZEBOX;
    }
  }
  if (FFormStyle == fsStayOnTop) AParams.ExStyle |= WS_EX_TOPMOST;
  if (Application() && Application()->MainForm() == this && Application()->MainFormOnTaskBar())
    AParams.ExStyle |= WS_EX_APPWINDOW;
  // For these windows, which are not children, this is the owner: Windows keeps an owned window
  // above it.
  AParams.WndParent = OwnerWindow();
}

void TCustomForm::CreateWnd() {
  inherited::CreateWnd();
  ApplyAlphaBlend();
}

// Runs each time the form comes to show, before OnShow, so a handler sees the final place and may
// still change it. poDesigned leaves the bounds untouched.
void TCustomForm::PlaceForShowing() {
  const int32_t w = Width();
  const int32_t h = Height();
  TRect area;
  switch (FPosition) {
    case poDesigned: return;
    case poDesktopCenter: area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; break;
    case poScreenCenter: {
      HMONITOR monitor = nullptr;
      TCustomForm* near = nullptr;
      if (FDefaultMonitor == dmMainForm && Application()) near = Application()->MainForm();
      if (FDefaultMonitor == dmActiveForm && CurrentScreen()) near = CurrentScreen()->ActiveCustomForm();
      // dmDesktop centres on the whole primary screen, taskbar included, while the other choices
      // use a monitor's work area.
      if (FDefaultMonitor == dmDesktop) {
        area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        break;
      }
      // dmPrimary leaves near null and so gets the primary monitor, as do a reference form without
      // a window and this form itself.
      if (near && near != this && near->HandleAllocated())
        monitor = MonitorFromWindow(near->Handle(), MONITOR_DEFAULTTOPRIMARY);
      else
        monitor = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
      area = WorkAreaOf(monitor);
      break;
    }
    case poMainFormCenter:
    case poOwnerFormCenter: {
      // Without an owner form the main form stands in. If that one is hidden, missing or this very
      // form, the work area of the primary monitor is used.
      TCustomForm* center = FPosition == poOwnerFormCenter ? OwnerForm() : nullptr;
      if (!center && Application()) center = Application()->MainForm();
      if (center && center != this && center->Visible()) {
        area = center->BoundsRect();
      } else {
        area = WorkAreaOf(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
      }
      break;
    }
  }
  TRect r = CenteredIn(area, w, h);
  // Kept on the monitor it lands on, its top-left corner first.
  const TRect work = WorkAreaOf(MonitorFromRect(r, MONITOR_DEFAULTTONEAREST));
  // Left and top are corrected last and therefore win. On a work area from 0 to 1000 a form 1200
  // wide is centred at -100, pushed to -200 by its right edge and then back to 0, so the caption's
  // start stays reachable.
  if (r.Right > work.Right) OffsetBy(r, work.Right - r.Right, 0);
  if (r.Bottom > work.Bottom) OffsetBy(r, 0, work.Bottom - r.Bottom);
  if (r.Left < work.Left) OffsetBy(r, work.Left - r.Left, 0);
  if (r.Top < work.Top) OffsetBy(r, 0, work.Top - r.Top);
  SetBounds(r.Left, r.Top, w, h);
}

void TCustomForm::CMShowingChanged(TMessage&) {
  if (!HandleAllocated()) return;
  const HWND wnd = Handle();
  if (Showing()) {
    PlaceForShowing();
    DoShow();
    if (!Showing()) return;  // OnShow hid it again
    ShowWindow(wnd, FWindowState == wsMinimized   ? SW_SHOWMINIMIZED
                    : FWindowState == wsMaximized ? SW_SHOWMAXIMIZED
                                                  : SW_SHOWNORMAL);
    SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A disabled window must not become active, and activating a minimised one would serve nobody.
    if (FWindowState != wsMinimized && IsWindowEnabled(wnd)) SetActiveWindow(wnd);
  } else {
    // OnHide runs while the window is still on the screen.
    DoHide();
    ShowWindow(wnd, SW_HIDE);
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  // Repeats the raising and activating of CMShowingChanged, so that a form that was visible
  // already comes to the front as well.
  if (HandleAllocated() && Showing() && IsWindowEnabled(Handle()) && FWindowState != wsMinimized) {
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetActiveWindow(Handle());
  }
}

bool TCustomForm::CloseQuery() {
  // Without a handler the form may close; a handler has to set this to false to keep it open.
  bool canClose = true;
  if (OnCloseQuery.Assigned()) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  // A modal form is not hidden here: the result ends the loop in ShowModal, which asks CloseQuery
  // and fires OnClose itself. Doing both here too would ask the user twice.
  if (Modal()) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // Closing the main form ends the program whatever the action, unless it is caNone, which has
  // already returned.
  if (Application() && Application()->MainForm() == this) {
    Application()->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

// The message carries the loop level of the code that asked: the form goes when that loop turns,
// not when a nested loop dispatching CM_RELEASE does, while the asking handler still holds it.
void TCustomForm::Release() { PostMessage(Handle(), CM_RELEASE, static_cast<WPARAM>(LoopLevel()), 0); }

void TCustomForm::CMRelease(TMessage& AMessage) { FreeLater(this, static_cast<int32_t>(AMessage.WParam)); }

// Disables the program's other windows, shows the form and dispatches messages until FModalResult
// is set and accepted, the program ends or the form is freed. The form has to be hidden, enabled
// and not yet modal.
TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || Modal())
    throw EInvalidOperation(u"Cannot make a visible window modal");
  TApplication* app = Application();
  // A window holding the mouse is about to be disabled. WM_CANCELMODE lets it end its drag or
  // tracking properly, and ReleaseCapture covers one that does not let go.
  if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  if (app) app->CancelHint();
  const HWND activeBefore = GetActiveWindow();
  // Stays above the form that was active (unless it has an owner of its own).
  FFormData->ModalOwner = GetParentForm(FindControl(activeBefore));
  if (FFormData->ModalOwner == this) FFormData->ModalOwner = nullptr;
  // The owner of an existing window may be an earlier one; the window is destroyed here, and the
  // call to Handle further down makes it again with the present owner.
  if (HandleAllocated() && GetParent(Handle()) != OwnerWindow()) DestroyHandle();
  // Every other top-level of the program that takes input now stops.
  std::vector<HWND> disabled;
  // Only windows that are enabled now are noted, so that nested modal forms unwind correctly. If
  // B, modal over A, shows C, the list of C holds B but not A, and the end of C leaves A disabled
  // until B ends.
  if (TScreen* screen = CurrentScreen()) {
    for (int32_t i = 0; i < screen->CustomFormCount(); ++i) {
      TCustomForm* form = screen->CustomForms(i);
      if (form != this && form->HandleAllocated() && IsWindowVisible(form->Handle()) && IsWindowEnabled(form->Handle()))
        disabled.push_back(form->Handle());
    }
  } else if (activeBefore && activeBefore != (HandleAllocated() ? Handle() : nullptr)) {
    // With no screen to list the forms, the active window is the only one known to need disabling.
    disabled.push_back(activeBefore);
  }
  // The loop's handlers may free the form (Release, or a free that waited for them): the loop then
  // ends with mrCancel and touches nothing of the form.
  const TComponentLink<TCustomForm> self(this);
  ++FModalLevel;
  bool quit = false;
  TModalResult result = mrCancel;
  TScopeExit restore([&] {
    // Runs on every way out, exceptions included. The others are enabled before the form is
    // hidden: if they were still disabled, Windows would find none of them to activate and could
    // bring another program to the front.
    for (HWND wnd : disabled)
      if (IsWindow(wnd)) EnableWindow(wnd, true);
    if (TCustomForm* form = self) {
      if (form->HandleAllocated()) SetWindowModal(form->Handle(), false);
      if (form->HandleAllocated()) form->SetVisible(false);
      form->FFormData->ModalOwner = nullptr;
      --form->FModalLevel;
    }
    if (activeBefore && IsWindow(activeBefore) && IsWindowVisible(activeBefore)) SetActiveWindow(activeBefore);
    if (app) app->ModalFinished();
    // Posted last, when all is restored, so that the loop outside ends too and with the same exit
    // code.
    if (quit) PostQuitMessage(app ? app->FExitCode : 0);
  });
  // Inside the guard: a listener of the modal state that raises still has the state ended.
  if (app) app->ModalStarted();
  for (HWND wnd : disabled) EnableWindow(wnd, false);
  // A result left from an earlier run would end the loop after its first message.
  FModalResult = mrNone;
  // Window managers keep a modal window (transient for its owner, which it is) above the owner and
  // give it the focus a click on the owner asks for.
  SetWindowModal(Handle(), true);
  Show();
  while (self) {
    if (app) {
      app->HandleMessage();
      if (app->FTerminated) {
        // WM_QUIT ends this loop; the loop outside takes it again.
        app->FTerminated = false;
        quit = true;
        break;
      }
    } else {
      TMsg msg;
      if (!GetMessage(msg)) {
        quit = true;
        break;
      }
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
    // The message just handled may have freed the form, so the link is tested before any member is
    // read.
    if (!self || FModalResult == mrNone) continue;
    TCloseAction action = caNone;
    if (CloseQuery()) {
      action = caHide;
      DoClose(action);
    }
    // A refusal clears the result and the loop goes on. If a button set mrOk and CloseQuery
    // answers false, action is still caNone, FModalResult returns to mrNone and the form stays
    // open.
    if (action == caNone) FModalResult = mrNone;
    if (action == caFree) Release();
    // Read afresh, because OnClose can alter the result as well; setting it to mrNone also keeps
    // the form open.
    if (FModalResult != mrNone) {
      result = FModalResult;
      break;
    }
  }
  if (quit && self) FModalResult = mrCancel;
  return result;
}

bool TCustomForm::CanFocus() const { return Visible() && Enabled(); }

void TCustomForm::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  // The form's own window takes the focus only if there is no active control able to have it.
  if (FActiveControl && FActiveControl->CanFocus())
    FActiveControl->SetFocus();
  else
    ::SetFocus(Handle());
}

void TCustomForm::SetActiveControl(TWinControl* AControl) {
  if (FActiveControl == AControl) return;
  if (AControl && (AControl == this || GetParentForm(AControl) != this))
    throw EInvalidOperation(u"Invalid active control: it is not on this form");
  // While the form is hidden a control that cannot take the focus yet is accepted.
  if (AControl && Visible() && !AControl->CanFocus())
    throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  FActiveControl = AControl;
  // On an inactive form the choice is only remembered; WMActivate gives the control the focus
  // later.
  if (AControl && FActive && HandleAllocated()) AControl->SetFocus();
}

void TCustomForm::FocusedControlChanged(TWinControl* AControl) {
  TWinControl* old = FFormData->Focused;
  if (old == AControl) return;
  // Stored before any handler runs, so that a handler that moves the focus starts its nested call
  // from the right control.
  FFormData->Focused = AControl;
  // Focus on the form itself leaves the active control remembered, and WMSetFocus can pass the
  // focus back to it.
  if (AControl != this) FActiveControl = AControl;
  // CM_EXIT up from the control that had the focus to the first parent that holds the new one,
  // then CM_ENTER down from there to the new control.
  TWinControl* common = old;
  // Going from edit A on panel P to edit B on panel Q, A and P get CM_EXIT, then Q and B get
  // CM_ENTER; the form, which holds both, gets neither. With no earlier focus nothing is left, and
  // the entering chain reaches up to the form.
  while (common && common != AControl && !common->ContainsControl(AControl)) {
    TWinControl* parent = common->Parent();
    common->Perform(CM_EXIT);
    common = parent;
  }
  std::vector<TWinControl*> entering;
  for (TWinControl* c = AControl; c && c != common; c = c->Parent()) entering.push_back(c);
  // A handler of CM_ENTER may free a control further down, or move the focus on.
  TComponentLink<TWinControl> focused(AControl);
  for (auto it = entering.rbegin(); it != entering.rend() && focused; ++it) (*it)->Perform(CM_ENTER);
  NotifyFocusChanged(this, AControl);
  if (TScreen* screen = CurrentScreen()) screen->SetFocusedControl(AControl);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  // The setters of the popup parent and the menu ask for this notice with FreeNotification;
  // clearing the fields keeps later code from using a component that is gone.
  if (AOperation != opRemove) return;
  if (AComponent == FPopupParent) FPopupParent = nullptr;
  if (AComponent == FFormData->ModalOwner) FFormData->ModalOwner = nullptr;
  if (AComponent == FMenu) FMenu = nullptr;
}

void TCustomForm::SetMenu(TMainMenu* AValue) {
  if (FMenu == AValue) return;
  if (FMenu) RemoveFreeNotification(FMenu);
  FMenu = AValue;
  if (FMenu) FreeNotification(FMenu);
}

namespace {
// The form's own components of class T, as they are now: running one may change the list.
template <class T>
std::vector<T*> OwnedOf(const TComponent* AOwner) {
  std::vector<T*> result;
  for (int32_t i = 0; i < AOwner->ComponentCount(); ++i)
    if (auto* c = Cast<T>(AOwner->Components(i))) result.push_back(c);
  return result;
}

void InitiateControlActions(TWinControl* AContainer) {
  AContainer->WalkControls([](TControl* AControl) {
    if (AControl->Visible() && AControl->ActionLink()) AControl->InitiateAction();
    // A container that does not show is not entered, so the actions of controls on a hidden page
    // are left alone.
    if (auto* container = Cast<TWinControl>(AControl); container && container->Showing())
      InitiateControlActions(container);
  });
}
}  // namespace

void TCustomForm::UpdateActions() {
  // Nothing is updated for a form nobody sees, nor in the designer, where handlers of the program
  // should not run.
  if (!Showing() || ComponentState().Contains(csDesigning)) return;
  InitiateAction();
  if (FMenu) FMenu->Items()->WalkItems([](TMenuItem* AItem) { AItem->InitiateAction(); });
  for (TActionList* list : OwnedOf<TActionList>(this)) list->UpdateActions();
  InitiateControlActions(this);
}

void TCustomForm::CMActionUpdate(TMessage& AMessage) {
  UpdateActions();
  AMessage.Result = 1;
}

// Asks in a fixed order and stops at the first taker: OnShortCut, the popup menus from the active
// control up through its parents, the main menu, the form's action lists and last the registered
// handlers. In that last walk a handler's true is negated to stop it, and the walk's own answer is
// negated back.
bool TCustomForm::IsShortCut(TMessage& AMessage) {
  bool handled = false;
  if (OnShortCut.Assigned()) OnShortCut(AMessage, handled);
  if (handled) return true;
  const auto key = static_cast<uint16_t>(AMessage.WParam);
  const TShiftState shift = KeyDataToShiftState(AMessage.LParam);
  // A key that makes no shortcut skips menus and action lists, but the registered handlers are
  // still asked.
  if (const TShortCut shortCut = ::ShortCut(key, shift); shortCut != 0) {
    // Another control's menu never sees the key: Del typed into an edit is the edit's.
    for (TControl* c = FActiveControl ? static_cast<TControl*>(FActiveControl) : this; c; c = c->Parent())
      if (TPopupMenu* menu = c->PopupMenu(); menu && menu->IsShortCut(shortCut)) return true;
    if (FMenu && FMenu->IsShortCut(shortCut)) return true;
    for (TActionList* list : OwnedOf<TActionList>(this))
      if (list->IsShortCut(shortCut)) return true;
  }
  // A handler may add or remove handlers: one removed meanwhile is not asked.
  return !FFormData->ShortCutHandlers.WalkWhile(
      [&](const TFormData::TShortCutEntry& AEntry) { return !AEntry.Handler(key, shift); });
}

uint32_t TCustomForm::AddShortCutHandler(TShortCutHandler AHandler) {
  const uint32_t id = FFormData->NextShortCutHandler++;
  FFormData->ShortCutHandlers.Add({id, std::move(AHandler)});
  return id;
}

void TCustomForm::RemoveShortCutHandler(uint32_t AHandler) {
  auto& handlers = FFormData->ShortCutHandlers;
  // An unknown id, or one removed before, does nothing.
  if (const int32_t index = handlers.IndexOfIf([AHandler](const auto& AEntry) { return AEntry.Id == AHandler; });
      index >= 0)
    handlers.Delete(index);
}

void TCustomForm::CMIsShortCut(TMessage& AMessage) {
  // IsShortCut and the OnShortCut handler get a key message of their own with the same key data,
  // so only the yes or no is written to the original.
  TMessage key{CN_KEYDOWN, AMessage.WParam, AMessage.LParam, 0};
  AMessage.Result = IsShortCut(key) ? 1 : 0;
}

void TCustomForm::CMDialogKey(TMessage& AMessage) {
  const TShiftState shift = KeyDataToShiftState(AMessage.LParam);
  switch (AMessage.WParam) {
    case VK_TAB:
      // With Ctrl or Alt held, Tab is not used for moving and goes on to the base; Shift alone
      // reverses the direction.
      if (shift.Contains(ssCtrl) || shift.Contains(ssAlt)) break;
      SelectNext(FActiveControl, !shift.Contains(ssShift), true);
      AMessage.Result = 1;
      return;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      if (!FActiveControl || !FActiveControl->Parent()) break;
      // Arrows move among the controls of the active control's parent, right and down forwards,
      // whereas Tab starts from the whole form.
      FActiveControl->Parent()->SelectNext(FActiveControl, AMessage.WParam == VK_RIGHT || AMessage.WParam == VK_DOWN,
                                           false);
      AMessage.Result = 1;
      return;
    default: break;
  }
  inherited::CMDialogKey(AMessage);
}

void TCustomForm::WMSetFocus(TMessage& AMessage) {
  // Focus given to the form's window is passed to the active control, but only while the form is
  // active.
  if (FActiveControl && FActiveControl != this && FActiveControl->CanFocus() && FActive) {
    FActiveControl->SetFocus();
    return;
  }
  inherited::WMSetFocus(AMessage);
}

void TCustomForm::WMActivate(TMessage& AMessage) {
  DefaultHandler(AMessage);
  // The low word holds the kind of activation; the high word tells whether the window is minimised
  // and must not disturb the comparison.
  if ((AMessage.WParam & 0xFFFF) == WA_INACTIVE) {
    // Keeps OnDeactivate from firing for a form that was not active.
    if (!FActive) return;
    FActive = false;
    Deactivate();
    return;
  }
  // Set before the active control is chosen, as SetActiveControl moves the focus only on an active
  // form.
  FActive = true;
  if (TScreen* screen = CurrentScreen()) screen->SetActive(this);
  if (!FActiveControl) {
    if (TWinControl* first = FindNextControl(nullptr, true, true, false)) SetActiveControl(first);
  }
  // SetActiveControl may have focused the control just above; the comparison avoids doing it
  // twice. OnActivate follows with the focus in place.
  if (FActiveControl && FActiveControl->CanFocus() && GetFocus() != FActiveControl->Handle())
    FActiveControl->SetFocus();
  Activate();
}

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMSysCommand(TMessage& AMessage) {
  // Windows uses the low four bits for itself, so they are masked off: 0xF023 becomes 0xF020,
  // SC_MINIMIZE. Going through SetWindowState also stores the state, and a form hidden and shown
  // again returns in it.
  switch (AMessage.WParam & 0xFFF0) {
    case SC_MINIMIZE: SetWindowState(wsMinimized); break;
    case SC_MAXIMIZE: SetWindowState(wsMaximized); break;
    case SC_RESTORE: SetWindowState(wsNormal); break;
    case SC_CLOSE: Close(); break;
    default: DefaultHandler(AMessage); break;
  }
}

void TCustomForm::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_ACTIVATE: WMActivate(AMessage); return;
    case WM_CLOSE: WMClose(AMessage); return;
    case WM_SYSCOMMAND: WMSysCommand(AMessage); return;
    case CM_RELEASE: CMRelease(AMessage); return;
    case CM_ISSHORTCUT: CMIsShortCut(AMessage); return;
    case CM_ACTIONUPDATE: CMActionUpdate(AMessage); return;
    default: inherited::Dispatch(AMessage);
  }
}

bool TCustomForm::CursorShape(TControlCursor ACursor, HCURSOR& AShape) {
  TScreen* screen = CurrentScreen();
  if (!screen) return inherited::CursorShape(ACursor, AShape);
  // A cursor set on the screen overrides that of the control. crDefault in both answers false and
  // leaves AShape alone, while crNone answers true with a null shape, which hides the pointer.
  if (screen->Cursor() != crDefault) ACursor = screen->Cursor();
  if (ACursor == crDefault) return false;
  AShape = ACursor == crNone ? nullptr : screen->Cursors(ACursor);
  return true;
}

// ==== THintWindow ====

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetVisible(false);
  SetColor(clInfoBk);
  SetParentFont(false);
  if (TScreen* screen = CurrentScreen()) Font()->Assign(screen->HintFont());
  // After Assign, which would overwrite the colour with that of the screen's hint font.
  Font()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& AParams) {
  inherited::CreateParams(AParams);
  AParams.Style = WS_POPUP | WS_BORDER;
  // A hint must not take the activation from the window the user works in, nor the mouse:
  // WM_NCHITTEST answers HTTRANSPARENT to let it through to the window beneath.
  AParams.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT;
  AParams.WndParent = nullptr;
}

void THintWindow::Dispatch(TMessage& AMessage) {
  if (AMessage.Msg == WM_NCHITTEST) {
    AMessage.Result = HTTRANSPARENT;
    return;
  }
  inherited::Dispatch(AMessage);
}

TRect THintWindow::CalcHintRect(int32_t AMaxWidth, const UnicodeString& AHint, void*) {
  TSize size = Canvas()->TextExtent(AHint);
  // The limit applies to the text, before the margins: a text 100 by 13 with a limit of 80 gives
  // 88 by 17. The 8 and 4 are twice the offsets 4 and 2 used in Paint, so change them together.
  if (AMaxWidth > 0) size.cx = std::min(size.cx, AMaxWidth);
  return {0, 0, size.cx + 8, size.cy + 4};
}

void THintWindow::ActivateHint(const TRect& ARect, const UnicodeString& AHint) {
  SetCaption(AHint);
  SetBoundsRect(ARect);
  const HWND wnd = Handle();
  // Shown by SetWindowPos, which places, raises and shows the window in one step without
  // activating it.
  SetWindowPos(wnd, HWND_TOPMOST, ARect.Left, ARect.Top, ARect.Width(), ARect.Height(),
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Invalidate();
}

void THintWindow::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
  canvas->Font()->Assign(Font());
  canvas->TextRect(ClientRect(), 4, 2, Caption());
}

// ==== TCustomPopupWindow ====

TCustomPopupWindow::TCustomPopupWindow(TComponent* AOwner) : TCustomControl(AOwner), FBorderColor(clBlack) {
  SetVisible(false);
}

void TCustomPopupWindow::SetBorderInsets(const TRect& AValue) {
  if (AValue.Left < 0 || AValue.Top < 0 || AValue.Right < 0 || AValue.Bottom < 0)
    throw EInvalidOperation(u"Border insets cannot be negative");
  if (FBorderInsets == AValue) return;
  FBorderInsets = AValue;
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE again, so the client area takes the new
  // insets although the window neither moves nor changes size.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

TRect TCustomPopupWindow::ClientRect() const {
  // An existing window has had its insets taken off in WM_NCCALCSIZE. Before that they are taken
  // off here: 100 by 50 with insets of 10 gives 80 by 30, and insets too large give 0, not a
  // negative size.
  if (HandleAllocated()) return inherited::ClientRect();
  const TRect whole = inherited::ClientRect();
  return {0, 0, std::max(0, whole.Width() - FBorderInsets.Left - FBorderInsets.Right),
          std::max(0, whole.Height() - FBorderInsets.Top - FBorderInsets.Bottom)};
}

void TCustomPopupWindow::SetBorderColor(TColor AValue) {
  if (FBorderColor == AValue) return;
  FBorderColor = AValue;
  // Only the frame shows this colour, so RDW_FRAME is needed to have WM_NCPAINT sent.
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TCustomPopupWindow::CreateParams(TCreateParams& AParams) {
  inherited::CreateParams(AParams);
  AParams.Style = WS_POPUP | WS_CLIPCHILDREN;
  AParams.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  AParams.WndParent = Application() ? Application()->Handle() : nullptr;
}

void TCustomPopupWindow::PaintBorder(HDC ADC, const TRect& AWindow, const TRect& AClient) {
  const TGdiHandle<HBRUSH> brush(CreateSolidBrush(FBorderColor));
  // Top and bottom run the full width and the sides only between them, so the strips do not
  // overlap. An inset of 0 makes its strip empty, and it is skipped.
  const TRect sides[] = {{AWindow.Left, AWindow.Top, AWindow.Right, AClient.Top},
                         {AWindow.Left, AClient.Bottom, AWindow.Right, AWindow.Bottom},
                         {AWindow.Left, AClient.Top, AClient.Left, AClient.Bottom},
                         {AClient.Right, AClient.Top, AWindow.Right, AClient.Bottom}};
  for (const TRect& side : sides)
    if (!side.IsEmpty()) FillRect(ADC, side, brush.Get());
}

void TCustomPopupWindow::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_NCCALCSIZE: {
      // With a nonzero WParam the message brings a structure whose first rectangle is the proposed
      // window, otherwise just the rectangle; either is changed in place into the client area.
      TRect* r = AMessage.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(AMessage.LParam)->rgrc[0]
                                 : reinterpret_cast<TRect*>(AMessage.LParam);
      r->Left += FBorderInsets.Left;
      r->Top += FBorderInsets.Top;
      // Never left of the new left edge, so insets wider than the window leave an empty client
      // area.
      r->Right = std::max(r->Left, r->Right - FBorderInsets.Right);
      r->Bottom = std::max(r->Top, r->Bottom - FBorderInsets.Bottom);
      AMessage.Result = 0;
      return;
    }
    case WM_NCPAINT: {
      TRect window;
      GetWindowRect(Handle(), window);
      // A window DC has its origin at the window's corner, not on the screen, so the rectangles
      // start from 0, 0. The client part follows the same insets and limits as WM_NCCALCSIZE and
      // has to stay in step with it.
      const TRect whole(0, 0, window.Width(), window.Height());
      TRect client(FBorderInsets.Left, FBorderInsets.Top, std::max(FBorderInsets.Left, whole.Right - FBorderInsets.Right),
                   std::max(FBorderInsets.Top, whole.Bottom - FBorderInsets.Bottom));
      const HWND wnd = Handle();
      HDC dc = GetWindowDC(wnd);
      const TScopeExit release([wnd, dc] { ReleaseDC(wnd, dc); });
      PaintBorder(dc, whole, client);
      AMessage.Result = 0;
      return;
    }
    case WM_NCHITTEST: {
      TRect window;
      GetWindowRect(Handle(), window);
      // The position comes in screen coordinates, and the macros keep the sign that monitors left
      // of or above the primary one need. In a window 200 wide with insets of 5, x = 194 can be
      // client, while 195 is border.
      const TPoint p{GET_X_LPARAM(AMessage.LParam) - window.Left, GET_Y_LPARAM(AMessage.LParam) - window.Top};
      const bool inClient = p.X >= FBorderInsets.Left && p.Y >= FBorderInsets.Top &&
                            p.X < window.Width() - FBorderInsets.Right && p.Y < window.Height() - FBorderInsets.Bottom;
      const bool inWindow = p.X >= 0 && p.Y >= 0 && p.X < window.Width() && p.Y < window.Height();
      AMessage.Result = inClient ? HTCLIENT : inWindow ? HTBORDER : HTNOWHERE;
      return;
    }
    default: inherited::Dispatch(AMessage);
  }
}

// ==== TDataModule ====

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {}

void TDataModule::AfterConstruction() {
  inherited::AfterConstruction();
  if (OnCreate.Assigned()) OnCreate(this);
}

// As for a form, OnDestroy fires before the base's step, while the module's components can still
// be used.
void TDataModule::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] {
    if (OnDestroy.Assigned()) OnDestroy(this);
  });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// ==== TCommonDialog ====

bool TCommonDialog::Execute() {
  // The active window becomes the dialog's parent, or else the application's window; with neither,
  // null is passed on.
  HWND parent = GetActiveWindow();
  if (!parent && Application()) parent = Application()->Handle();
  return Execute(parent);
}

// Reached when a dialog class has no version of its own; the message names the actual class.
bool TCommonDialog::Execute(HWND) { throw EInvalidOperation(Format(u"%s shows no dialog", {ClassName()})); }

void TCommonDialog::DoShow() {
  if (OnShow.Assigned()) OnShow(this);
}

void TCommonDialog::DoClose() {
  if (OnClose.Assigned()) OnClose(this);
}
