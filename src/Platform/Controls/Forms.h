#pragma once
// Forms, the application and the screen.
//
// A form is a windowed control whose window is a top-level: the window manager draws its frame, so
// its client area is its whole window. The application runs the message loop (HandleMessage,
// ProcessMessages, Run), shows hints and catches what handlers raise; the screen lists the forms
// in z-order, knows the active one and keeps the cursor table and the standard fonts. ShowModal
// runs a nested loop with the application's other top-levels disabled.
//
// The application and the screen are one each: the application is made once at start-up (the
// screen with it); Application() answers it (nullptr before and after). Forms also work without
// it, unlisted.
//
// Heavy state sits behind private pointers so that this header stays light for every form.

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Controls/Controls.h"

class TCustomForm;
class TMainMenu;
class THintWindow;
class TApplication;
class TScreen;
struct TFormData;
struct TApplicationData;
struct TScreenData;

enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
ZRL_DECLARE_TYPE_INFO(TFormBorderStyle);
enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
ZRL_DECLARE_TYPE_INFO(TBorderIcon);
using TBorderIcons = TSet<TBorderIcon, 8>;
enum TPosition : uint8_t { poDesigned, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
ZRL_DECLARE_TYPE_INFO(TPosition);
enum TDefaultMonitor : uint8_t { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };
ZRL_DECLARE_TYPE_INFO(TDefaultMonitor);
enum TFormStyle : uint8_t { fsNormal, fsStayOnTop };
ZRL_DECLARE_TYPE_INFO(TFormStyle);
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
ZRL_DECLARE_TYPE_INFO(TWindowState);
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };

using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;

// The screen's cursor table: the system's shapes under their negative numbers, and crDrag.
inline constexpr TControlCursor crDrag = -12;

using TCloseEvent = TMethod<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TMethod<void(TObject* Sender, bool& CanClose)>;
// AMessage is the key message (WM_KEYDOWN or WM_SYSKEYDOWN); Handled ends the key.
using TShortCutEvent = TMethod<void(TMessage& AMessage, bool& Handled)>;
using TExceptionEvent = TMethod<void(TObject* Sender, const std::exception& E)>;
using TIdleEvent = TMethod<void(TObject* Sender, bool& Done)>;

// Says whether a key is one of the form's shortcuts (menus and action lists install these).
using TShortCutHandler = std::function<bool(uint16_t AKey, TShiftState AShift)>;

// ---- TCustomForm ----

class TCustomForm : public TCustomControl {
  ZRL_CLASS(TCustomForm, TCustomControl)
  ZRL_PUBLISHED(TCustomForm)

 public:
  // A form made in code: InitializeNewForm sets it up; OnCreate runs once it is whole
  // (AfterConstruction), so that a subclass's constructor may assign it.
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  void AfterConstruction() override;
  // OnDestroy, then leaves the screen and the application.
  void BeforeDestruction() override;

  // ---- Looks and place ----
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle AValue);
  TBorderIcons BorderIcons() const noexcept { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons AValue);
  TPosition Position() const noexcept { return FPosition; }
  void SetPosition(TPosition AValue) noexcept { FPosition = AValue; }
  TDefaultMonitor DefaultMonitor() const noexcept { return FDefaultMonitor; }
  void SetDefaultMonitor(TDefaultMonitor AValue) noexcept { FDefaultMonitor = AValue; }
  TFormStyle FormStyle() const noexcept { return FFormStyle; }
  void SetFormStyle(TFormStyle AValue);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState AValue);
  int32_t PixelsPerInch() const noexcept { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t AValue);
  bool Scaled() const noexcept { return FScaled; }
  void SetScaled(bool AValue) noexcept { FScaled = AValue; }
  void SetClientWidth(int32_t AValue) { SetClientSize({AValue, ClientHeight()}); }
  void SetClientHeight(int32_t AValue) { SetClientSize({ClientWidth(), AValue}); }
  bool AlphaBlend() const noexcept { return FAlphaBlend; }
  void SetAlphaBlend(bool AValue);
  uint8_t AlphaBlendValue() const noexcept { return FAlphaBlendValue; }
  void SetAlphaBlendValue(uint8_t AValue);
  // Forms do not scroll.
  bool AutoScroll() const noexcept { return false; }
  // The form this one stays above (its window's owner); nullptr: the main form, for every other
  // form. A form shown modally without one stays above the form that was active.
  TCustomForm* PopupParent() const noexcept { return FPopupParent; }
  void SetPopupParent(TCustomForm* AValue);

  // ---- Focus and keys ----
  // The control that has (or will have, once the form is active) the focus; nullptr once it went.
  TWinControl* ActiveControl() const noexcept { return FActiveControl; }
  // Raises EInvalidOperation for a control of another form or one that cannot take the focus.
  void SetActiveControl(TWinControl* AControl);
  bool KeyPreview() const noexcept { return FKeyPreview; }
  void SetKeyPreview(bool AValue) noexcept { FKeyPreview = AValue; }
  bool Active() const noexcept { return FActive; }
  // The menu of the form's menu bar (free-notified); its shortcuts act from anywhere on the form.
  TMainMenu* Menu() const noexcept { return FMenu; }
  void SetMenu(TMainMenu* AValue);
  // What CM_ACTIONUPDATE runs while the form shows: the actions of its action lists, of its main
  // menu's top-level items and of its visible controls.
  virtual void UpdateActions();
  void SetFocus() override;
  bool CanFocus() const override;
  // OnShortCut; then the popup menus of the focused control and of its parents up to the form,
  // nearest first (a popup menu's shortcuts act only while the focus is within its control); then
  // the main menu, the form's action lists and the installed handlers in the order they came.
  virtual bool IsShortCut(TMessage& AMessage);
  // Answers a number for RemoveShortCutHandler.
  uint32_t AddShortCutHandler(TShortCutHandler AHandler);
  void RemoveShortCutHandler(uint32_t AHandler);

  // ---- Showing and closing ----
  void Show();
  void Hide() { SetVisible(false); }
  // OnCloseQuery, then OnClose with the action: caHide hides, caFree releases, caMinimize
  // minimises. A modal form's close sets ModalResult mrCancel instead of hiding.
  void Close();
  // Asks OnCloseQuery; false keeps the form open.
  virtual bool CloseQuery();
  // Frees the form once the message being handled has returned (posts CM_RELEASE).
  void Release();
  TModalResult ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(TModalResult AValue) noexcept { FModalResult = AValue; }
  // Shows the form with the application's other top-levels disabled and runs a nested loop until
  // ModalResult is set (and CloseQuery agrees) or WM_QUIT comes (then mrCancel, and WM_QUIT posted
  // again). Raises EInvalidOperation for a form already showing or disabled.
  virtual TModalResult ShowModal();
  bool Modal() const noexcept { return FModalLevel > 0; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TShortCutEvent OnShortCut;

 protected:
  // What the constructor sets up: border, position, fonts and the screen's list.
  virtual void InitializeNewForm();
  void CreateParams(TCreateParams& AParams) override;
  void CreateWnd() override;
  void Paint() override;
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& AAction);
  virtual void Activate();
  virtual void Deactivate();
  bool PreviewsKeys() const override { return FKeyPreview; }
  bool CursorShape(TControlCursor ACursor, HCURSOR& AShape) override;
  void FocusedControlChanged(TWinControl* AControl) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Dispatch(TMessage& AMessage) override;

  void CMShowingChanged(TMessage& AMessage) override;
  void CMDialogKey(TMessage& AMessage) override;
  void WMSetFocus(TMessage& AMessage) override;
  virtual void WMActivate(TMessage& AMessage);
  virtual void WMClose(TMessage& AMessage);
  virtual void WMSysCommand(TMessage& AMessage);
  virtual void CMRelease(TMessage& AMessage);
  virtual void CMIsShortCut(TMessage& AMessage);
  virtual void CMActionUpdate(TMessage& AMessage);

 private:
  friend class TApplication;
  friend class TScreen;

  void PlaceForShowing();
  TCustomForm* OwnerForm() const;
  HWND OwnerWindow() const;
  void ApplyAlphaBlend();

  std::unique_ptr<TFormData> FFormData;
  // The one owner of the form's focus: the screen keeps only a link to what it holds.
  TComponentLink<TWinControl> FActiveControl;
  TCustomForm* FPopupParent = nullptr;
  TMainMenu* FMenu = nullptr;
  TModalResult FModalResult = mrNone;
  int32_t FModalLevel = 0;
  int32_t FPixelsPerInch = 96;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition FPosition = poDesigned;
  TDefaultMonitor FDefaultMonitor = dmActiveForm;
  TFormStyle FFormStyle = fsNormal;
  TWindowState FWindowState = wsNormal;
  uint8_t FAlphaBlendValue = 255;
  bool FAlphaBlend = false;
  bool FScaled = true;
  bool FKeyPreview = false;
  bool FActive = false;
};

class TForm : public TCustomForm {
  ZRL_CLASS(TForm, TCustomForm)

 public:
  using TCustomForm::TCustomForm;
};

// The form a control sits on; nullptr when its outermost parent is no form.
TCustomForm* GetParentForm(const TControl* AControl);

// ---- Hints ----

class THintWindow;
// Makes a hint window: the class the application shows hints in, replaceable per hint.
using THintWindowClass = TOwned<THintWindow> (*)(TComponent* AOwner);

// What CM_HINTSHOW carries (LParam points at it); the control may change any of it, and a
// non-zero answer shows no hint.
struct THintInfo {
  TControl* HintControl = nullptr;
  THintWindowClass HintWindowClass = nullptr;
  TPoint HintPos;       // screen point of the hint's top-left
  int32_t HintMaxWidth = 0;
  TColor HintColor;
  TRect CursorRect;     // in the control's client coordinates: moves within it keep the hint
  TPoint CursorPos;     // in the control's client coordinates
  int32_t ReshowTimeout = 0;  // > 0: asks again after that many milliseconds
  int32_t HideTimeout = 0;    // milliseconds; the application's HintHidePause by default
  UnicodeString HintStr;
  void* HintData = nullptr;
};

// A popup that shows a hint's text and never takes the activation.
class THintWindow : public TCustomControl {
  ZRL_CLASS(THintWindow, TCustomControl)

 public:
  explicit THintWindow(TComponent* AOwner);
  // Shows the hint at ARect (screen), on top, without activating.
  virtual void ActivateHint(const TRect& ARect, const UnicodeString& AHint);
  // The rectangle (at 0, 0) that shows AHint, wrapped at AMaxWidth.
  virtual TRect CalcHintRect(int32_t AMaxWidth, const UnicodeString& AHint, void* AData);
  void ReleaseHandle() { DestroyHandle(); }

 protected:
  // The pointer goes through to what lies beneath: a hint below the pointer must not hold it when
  // the pointer moves on.
  void CreateParams(TCreateParams& AParams) override;
  void Dispatch(TMessage& AMessage) override;
  void Paint() override;
};

template <class THint>
TOwned<THintWindow> MakeHintWindow(TComponent* AOwner) {
  return MakeOwned<THint>(AOwner);
}

// ---- Popups that draw their own border ----

// An override-redirect popup with non-client insets: WM_NCCALCSIZE takes them off the client
// area, WM_NCPAINT paints the border (PaintBorder) and WM_NCHITTEST answers HTBORDER there.
class TCustomPopupWindow : public TCustomControl {
  ZRL_CLASS(TCustomPopupWindow, TCustomControl)

 public:
  explicit TCustomPopupWindow(TComponent* AOwner);
  const TRect& BorderInsets() const noexcept { return FBorderInsets; }
  void SetBorderInsets(const TRect& AValue);
  TColor BorderColor() const noexcept { return FBorderColor; }
  void SetBorderColor(TColor AValue);
  // Inside the insets also before the window exists, so that a layout made before it shows fits.
  TRect ClientRect() const override;

 protected:
  void CreateParams(TCreateParams& AParams) override;
  void Dispatch(TMessage& AMessage) override;
  // Paints the border into ADC (window coordinates) around AClient.
  virtual void PaintBorder(HDC ADC, const TRect& AWindow, const TRect& AClient);

 private:
  TRect FBorderInsets;
  TColor FBorderColor;
};

// ---- TScreen ----

class TScreen : public TComponent {
  ZRL_CLASS(TScreen, TComponent)

 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  // Every form, the topmost (most recently activated) first.
  int32_t FormCount() const;
  TForm* Forms(int32_t AIndex) const;
  int32_t CustomFormCount() const;
  TCustomForm* CustomForms(int32_t AIndex) const;
  TCustomForm* ActiveCustomForm() const noexcept { return FActiveCustomForm; }
  TForm* ActiveForm() const noexcept { return FActiveForm; }
  TWinControl* ActiveControl() const noexcept { return FActiveControl; }
  TNotifyEvent OnActiveFormChange;
  TNotifyEvent OnActiveControlChange;

  // Over every control while not crDefault.
  TControlCursor Cursor() const noexcept { return FCursor; }
  void SetCursor(TControlCursor AValue);
  // The shape of a cursor number: the system's for the standard ones, the table's own for the
  // ones a program added; the arrow for a number that names none.
  HCURSOR Cursors(TControlCursor AIndex) const;
  // Adds or replaces a shape of the table (the shape stays the caller's).
  void SetCursors(TControlCursor AIndex, HCURSOR AValue);

  TFont* MenuFont() const;
  TFont* HintFont() const;
  TFont* MessageFont() const;
  TFont* IconFont() const;
  int32_t PixelsPerInch() const;
  int32_t Width() const;
  int32_t Height() const;
  TRect DesktopRect() const;
  // The primary monitor's work area.
  TRect WorkAreaRect() const;

 private:
  friend class TCustomForm;
  friend class TApplication;

  void AddForm(TCustomForm* AForm);
  void RemoveForm(TCustomForm* AForm);
  void MoveToFront(TCustomForm* AForm);
  void SetActive(TCustomForm* AForm);
  void SetFocusedControl(TWinControl* AControl);

  std::unique_ptr<TScreenData> FData;
  TCustomForm* FActiveCustomForm = nullptr;
  TForm* FActiveForm = nullptr;
  TComponentLink<TWinControl> FActiveControl;  // the active form's, as it last told
  TControlCursor FCursor = crDefault;
};

// ---- TApplication ----

// Hears what the application does (modal loops, exceptions, idle); put as many as needed on forms.
class TApplicationEvents : public TComponent {
  ZRL_CLASS(TApplicationEvents, TComponent)

 public:
  explicit TApplicationEvents(TComponent* AOwner);
  ~TApplicationEvents() override;
  void BeforeDestruction() override;
  TNotifyEvent OnModalBegin;
  TNotifyEvent OnModalEnd;
  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TNotifyEvent OnHint;
};

class TApplication : public TComponent {
  ZRL_CLASS(TApplication, TComponent)

 public:
  // Raises EInvalidOperation when an application exists already.
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;
  // Frees the forms while the application is whole.
  void BeforeDestruction() override;
  // Busy while a form it owns (or a control of one) handles a message, or while its loop takes a
  // step: freed then, it would be gone under the code that goes on after the handler (its loop,
  // the dispatch of the form it was to free).
  UnicodeString BusyReason() const override;

  // ---- Forms ----
  TCustomForm* MainForm() const noexcept { return FMainForm; }
  // Makes a form owned by the application; the first one made becomes the main form.
  template <class TFormClass>
  TFormClass* CreateForm() {
    auto form = MakeOwned<TFormClass>(this);
    TFormClass* result = form.release();
    FormCreated(result);
    return result;
  }
  TScreen* Screen() const noexcept { return FScreen; }
  // The hidden window the application answers for when the main form is not on the taskbar.
  HWND Handle();
  bool MainFormOnTaskBar() const noexcept { return FMainFormOnTaskBar; }
  void SetMainFormOnTaskBar(bool AValue) noexcept { FMainFormOnTaskBar = AValue; }
  const UnicodeString& Title() const;
  void SetTitle(const UnicodeString& AValue);
  // A window of the program is active.
  bool Active() const;

  // ---- The loop ----
  // Shows the main form and handles messages until Terminate or WM_QUIT; the main form closing
  // terminates.
  void Run();
  // Posts WM_QUIT.
  void Terminate();
  bool Terminated() const noexcept { return FTerminated; }
  // Handles every message waiting, then returns.
  void ProcessMessages();
  // Handles one message; when none waits runs the idle step and waits for the next, unless an idle
  // handler answered Done false. The idle step runs OnIdle; when Done stays true, the actions are
  // updated (DoActionIdle) at once, or ActionUpdateDelay milliseconds later (a timer, started
  // unless it runs already).
  void HandleMessage();
  // The step of a loop nested in the application's own (a popup form's loop, the menu's): one
  // message handled as the application's loop handles it (the hint follows the mouse; a key
  // reaches the focused control first, for shortcuts, Tab and the dialog keys; then it is
  // translated and dispatched), or, when none waits, a wait for the next; what a handler raises
  // goes to HandleException. WM_QUIT is taken and not handled: the step answers false with its
  // exit code, and the nested loop ends and posts it again for the loop outside.
  bool ProcessNestedMessage(int32_t& AExitCode);
  // The same stages for a message a nested loop took itself and passes on (the menu's loop looks
  // at each message first); WM_QUIT is the loop's to handle.
  void HandleNestedMessage(const TMsg& AMsg);
  // Sends CM_ACTIONUPDATE to every form that has a window and is visible and enabled.
  void DoActionIdle();
  int32_t ActionUpdateDelay() const noexcept { return FActionUpdateDelay; }
  void SetActionUpdateDelay(int32_t AValue) noexcept { FActionUpdateDelay = AValue; }

  // ---- Exceptions ----
  // OnException (and the application events'), else ShowException.
  void HandleException(TObject* ASender);
  // The application's handler (SetShowExceptionHook), else the process's default one, else the
  // message on standard error.
  void ShowException(const std::exception& E);
  void SetShowExceptionHook(std::function<void(const std::exception&)> AHook);
  // The handler of every application without one of its own; a library installs it at its start,
  // before the program makes its application. nullptr removes it.
  static void SetDefaultShowExceptionHook(std::function<void(const std::exception&)> AHook);
  TExceptionEvent OnException;
  TIdleEvent OnIdle;

  // ---- Window state ----
  void Minimize();
  void Restore();
  bool IsMinimized();

  // ---- Modal loops ----
  // Around every modal loop (forms, common dialogs): the application events hear them.
  void ModalStarted();
  void ModalFinished();
  int32_t ModalLevel() const noexcept { return FModalLevel; }

  // ---- Hints ----
  bool ShowHint() const noexcept { return FShowHint; }
  void SetShowHint(bool AValue);
  int32_t HintPause() const noexcept { return FHintPause; }
  void SetHintPause(int32_t AValue) noexcept { FHintPause = AValue; }
  int32_t HintShortPause() const noexcept { return FHintShortPause; }
  void SetHintShortPause(int32_t AValue) noexcept { FHintShortPause = AValue; }
  int32_t HintHidePause() const noexcept { return FHintHidePause; }
  void SetHintHidePause(int32_t AValue) noexcept { FHintHidePause = AValue; }
  bool HintShortCuts() const noexcept { return FHintShortCuts; }
  void SetHintShortCuts(bool AValue) noexcept { FHintShortCuts = AValue; }
  TColor HintColor() const noexcept { return FHintColor; }
  void SetHintColor(TColor AValue) noexcept { FHintColor = AValue; }
  THintWindowClass HintWindowClass() const noexcept { return FHintWindowClass; }
  void SetHintWindowClass(THintWindowClass AValue);
  // The long part of the hint under the mouse; setting it runs OnHint.
  const UnicodeString& Hint() const;
  void SetHint(const UnicodeString& AValue);
  TNotifyEvent OnHint;
  // Hides the hint and forgets the control it was for.
  void CancelHint();
  // Shows the hint of the control under the mouse now (what the pause's end does).
  void ActivateHint(const TPoint& ACursorPos);
  // The hint window showing, nullptr when none.
  THintWindow* HintWindow() const;

  // Sees every message sent to a window of the program before that window's procedure does; it
  // cannot change it. Answers a number for RemoveSentMessageObserver.
  using TSentMessageObserver = std::function<void(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam)>;
  uint32_t AddSentMessageObserver(TSentMessageObserver AObserver);
  void RemoveSentMessageObserver(uint32_t AObserver);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  friend class TCustomForm;
  friend class TApplicationEvents;

  void FormCreated(TCustomForm* AForm);
  void FormDestroyed(TCustomForm* AForm);
  // Takes the next message into AMsg and handles it through the loop's stages, WM_QUIT aside; false
  // when none waited.
  bool ProcessMessage(TMsg& AMsg);
  // The same for the application's own loop, which WM_QUIT ends.
  bool ProcessMessage();
  bool IsKeyMsg(const TMsg& AMsg);
  // False when a handler asked to be called again before the loop waits.
  bool Idle();
  void HintMouseMessage(const TMsg& AMsg);
  void HintTimerExpired();
  void HideHintTimerExpired();
  void StartHintTimer(uint32_t AElapse, bool AHide);
  void StopHintTimer();
  LRESULT WndProc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam);
  void InstallFormWindowsHook();

  std::unique_ptr<TApplicationData> FData;
  TScreen* FScreen = nullptr;  // owned
  TCustomForm* FMainForm = nullptr;
  THintWindowClass FHintWindowClass = nullptr;
  TColor FHintColor;
  int32_t FModalLevel = 0;
  int32_t FActionUpdateDelay = 0;
  int32_t FHintPause = 500;
  int32_t FHintShortPause = 50;
  int32_t FHintHidePause = 2500;
  int32_t FExitCode = 0;
  int32_t FLoopSteps = 0;  // steps of its loop under way (nested loops make more)
  bool FMainFormOnTaskBar = false;
  bool FTerminated = false;
  bool FShowHint = true;
  bool FHintShortCuts = true;
};

// The one application (its screen is Application()->Screen()); nullptr while there is none.
TApplication* Application() noexcept;

// ---- Components of forms ----

// A form without a window: a container for other components.
class TDataModule : public TComponent {
  ZRL_CLASS(TDataModule, TComponent)

 public:
  explicit TDataModule(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
};

// A dialog of the system: Execute runs it modally over AParentWnd (nullptr: the active window, else
// the application's) and answers whether the user accepted.
class TCommonDialog : public TComponent {
  ZRL_CLASS(TCommonDialog, TComponent)

 public:
  using TComponent::TComponent;
  bool Execute();
  // The base shows nothing and raises EInvalidOperation.
  virtual bool Execute(HWND AParentWnd);
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 protected:
  void DoShow();
  void DoClose();
};
