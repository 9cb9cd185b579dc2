/*
 * Runs a program's message loop and what hangs on it: idle work, error reporting, hints, modal
 * notices and the choice of main form. Run shows the main form and repeats HandleMessage, which
 * takes one queued message or, with the queue empty, runs Idle and then may wait. A message passes
 * the hint logic first, then the key routing of IsKeyMsg, then goes to its window. A window of its
 * own, made on first need, receives the timers for hints and delayed action updates. State lives
 * in TApplicationData, and TApplicationEvents components join its list to hear the events.
 */
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Controls/FormsInternals.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/System/Exceptions.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

ZRL_IMPLEMENT_CLASS(TApplicationEvents)
ZRL_IMPLEMENT_CLASS(TApplication)

using FormsUnit::OffsetBy;

namespace {

// Set by the constructor and cleared at the end of BeforeDestruction, so code that runs during the
// teardown still finds the application through Application().
TApplication* GApplication = nullptr;

// Both timers run on the application's window and WndProc tells them apart by these ids, so the
// two values must differ.
constexpr uintptr_t HintTimerId = 1;
constexpr uintptr_t ActionIdleTimerId = 2;

bool IsMinimizedWindow(HWND AWnd) {
  WINDOWPLACEMENT placement;
  return AWnd && GetWindowPlacement(AWnd, placement) && placement.showCmd == SW_SHOWMINIMIZED;
}

// The short hint is the part before "|", the long one the part after (the whole text without one).
UnicodeString ShortHint(const UnicodeString& AHint) {
  // "Save|Saves the file" gives "Save" here and "Saves the file" in LongHint. "|Saves the file"
  // gives an empty short hint: the long text still reaches SetHint, but ActivateHint shows no
  // window.
  const auto bar = AHint.find(u'|');
  return bar == UnicodeString::npos ? AHint : AHint.substr(0, bar);
}

UnicodeString LongHint(const UnicodeString& AHint) {
  const auto bar = AHint.find(u'|');
  return bar == UnicodeString::npos ? AHint : AHint.substr(bar + 1);
}

// A step of the application's loop, counted while it runs.
class TLoopStep {
 public:
  // Steps nest: a message handled from HandleMessage is counted there and again in
  // HandleNestedMessage. The destructor takes the step back on an exception too, so BusyReason can
  // trust a count above zero.
  explicit TLoopStep(int32_t& ASteps) noexcept : FSteps(ASteps) { ++FSteps; }
  ~TLoopStep() { --FSteps; }
  TLoopStep(const TLoopStep&) = delete;
  TLoopStep& operator=(const TLoopStep&) = delete;

 private:
  int32_t& FSteps;
};

}  // namespace

TApplication* Application() noexcept { return GApplication; }

// ==== TApplicationEvents ====


TApplicationEvents::~TApplicationEvents() = default;

// ==== TApplication ====

struct TApplicationData {
  HWND Handle = nullptr;
  UnicodeString Title;
  UnicodeString Hint;
  TCalloutList<TApplicationEvents*, caWaitForNextWalk> Events;
  // Ids of the observers added through this application, kept so that BeforeDestruction can remove
  // those still registered.
  std::vector<uint32_t> Observers;
  bool ActionIdleTimerRunning = false;
  std::function<void(const std::exception&)> ShowExceptionHook;
  // Hints: the control the mouse is over (one with a hint to show), the window showing it.
  TControl* HintControl = nullptr;
  // The last mouse position over the hint's control, in screen coordinates. It is renewed while
  // the pause runs, so the hint opens where the mouse is then, not where it entered.
  TPoint HintCursorPos;
  TRect HintCursorRect;  // screen coordinates
  TOwned<THintWindow> HintWindow;
  // The factory that made HintWindow. ActivateHint keeps the window while the factory is the same
  // and makes a new one when a control asks for another.
  THintWindowClass HintWindowMadeBy = nullptr;
  bool HintShowing = false;
  // Showing and hiding share one timer id; this flag tells WndProc which of the two an expiry
  // means.
  bool HintTimerHides = false;
  bool HintTimerRunning = false;
};

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner) {
  // A component made while there is no application joins no list, and stays out of it if an
  // application is created later.
  if (GApplication) GApplication->FData->Events.Add(this);
}

void TApplicationEvents::BeforeDestruction() {
  if (GApplication) GApplication->FData->Events.Remove(this);
  inherited::BeforeDestruction();
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), FData(std::make_unique<TApplicationData>()) {
  // Checked before GApplication is touched, so a second application fails without disturbing the
  // first.
  if (GApplication) throw EInvalidOperation(u"The application exists already");
  GApplication = this;
  FHintColor = clInfoBk;
  FHintWindowClass = &MakeHintWindow<THintWindow>;
  FScreen = MakeOwned<TScreen>(this).release();
  InstallFormWindowsHook();
}

TApplication::~TApplication() {
  if (GApplication == this) GApplication = nullptr;
}

void TApplication::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { CancelHint(); });
  errors.Run([this] { FData->HintWindow.reset(); });
  // The observers' owners may be gone by now: they see nothing of the teardown.
  for (uint32_t id : FData->Observers) ::RemoveSentMessageObserver(id);
  FData->Observers.clear();
  // The forms go first, while the screen still lists them; then the rest.
  for (int32_t i = ComponentCount() - 1; i >= 0; --i) {
    // Freeing one form may free others and shorten the list, so the index is checked again before
    // it is used.
    if (i >= ComponentCount()) continue;
    if (auto* form = Cast<TCustomForm>(Components(i))) errors.Run([form] { Free(form); });
  }
  // The hook captures this application, so it has to be gone before the object is.
  SetFormWindowsHook(nullptr);
  errors.Run([this] {
    // The window may have been destroyed from elsewhere; only one that still exists is destroyed
    // here.
    if (FData->Handle && IsWindow(FData->Handle)) DestroyWindow(FData->Handle);
    FData->Handle = nullptr;
  });
  errors.Finish([this] {
    inherited::BeforeDestruction();
    FScreen = nullptr;
    if (GApplication == this) GApplication = nullptr;
  });
}

UnicodeString TApplication::BusyReason() const {
  // The forms are asked first because a busy control gives a more exact reason than the loop
  // count. An empty result means nothing here stands against freeing the application.
  for (int32_t i = 0; i < ComponentCount(); ++i)
    if (const auto* form = Cast<TCustomForm>(Components(i)))
      if (const TControl* busy = form->Dispatching()) return TControl::DispatchingReason(this, busy);
  return FLoopSteps > 0 ? u"its message loop runs" : UnicodeString();
}

void TApplication::InstallFormWindowsHook() {
  // The lambda builds the list anew at each call: the main form first, then the others in the
  // screen's order. HandleAllocated comes before Handle(), because Handle() would create a missing
  // window.
  SetFormWindowsHook([this]() {
    TFormWindows windows;
    if (FMainForm && FMainForm->HandleAllocated()) {
      windows.MainForm = FMainForm->Handle();
      windows.Forms.push_back(windows.MainForm);
    }
    if (!FScreen) return windows;
    for (TCustomForm* form : FScreen->FData->Forms)
      if (form != FMainForm && form->HandleAllocated()) windows.Forms.push_back(form->Handle());
    return windows;
  });
}

void TApplication::FormCreated(TCustomForm* AForm) {
  // The first form reported here becomes the main form, and the next one created takes the place
  // after that form is gone.
  if (!FMainForm) FMainForm = AForm;
}

void TApplication::FormDestroyed(TCustomForm* AForm) {
  if (FScreen) FScreen->RemoveForm(AForm);
  if (FMainForm == AForm) FMainForm = nullptr;
  // A hint may belong to the form or to a control on it. Both are dropped now, before the timer
  // can ask a control of a dying form for its text.
  if (FData->HintControl && (FData->HintControl == AForm || GetParentForm(FData->HintControl) == AForm)) CancelHint();
}

HWND TApplication::Handle() {
  // IsWindow is asked too, so a window destroyed from outside is replaced by a new one instead of
  // its dead handle being returned.
  if (FData->Handle && IsWindow(FData->Handle)) return FData->Handle;
  TWindowProc existing;
  const UnicodeString className = u"TApplication";
  if (!GetClassInfo(className, existing))
    RegisterClass(className, TWindowProc::FromCallable([](HWND AWnd, uint32_t AMsg, WPARAM W, LPARAM L) -> LRESULT {
                    return DefWindowProc(AWnd, AMsg, W, L);
                  }));
  // A popup of no size and without WS_VISIBLE. During creation its messages go to the class's
  // plain procedure; WndProc takes over below, once FData->Handle is set.
  FData->Handle = CreateWindowEx(WS_EX_TOOLWINDOW, className, FData->Title, WS_POPUP, 0, 0, 0, 0, nullptr);
  if (!FData->Handle) throw EInvalidOperation(u"Error creating the application's window");
  SetWindowProc(FData->Handle, MethodOf<&TApplication::WndProc>(this));
  return FData->Handle;
}

LRESULT TApplication::WndProc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  switch (AMsg) {
    case WM_TIMER:
      if (AWParam == ActionIdleTimerId) {
        // The timer repeats by nature, so it is killed at its first expiry. The flag is cleared
        // before the update runs, so that the next Idle can start the timer again.
        KillTimer(AWnd, ActionIdleTimerId);
        FData->ActionIdleTimerRunning = false;
        try {
          DoActionIdle();
        } catch (...) {
          HandleException(this);
        }
        return 0;
      }
      if (AWParam == HintTimerId) {
        if (FData->HintTimerHides)
          HideHintTimerExpired();
        else
          HintTimerExpired();
      }
      return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a WM_SYSCOMMAND command itself, so they are masked
      // off: 0xF022 still counts as SC_MINIMIZE, 0xF020.
      switch (AWParam & 0xFFF0) {
        case SC_MINIMIZE: Minimize(); return 0;
        case SC_RESTORE: Restore(); return 0;
        case SC_CLOSE:
          if (FMainForm) FMainForm->Close();
          return 0;
        default: break;
      }
      break;
    case WM_CLOSE:
      // The request goes to the main form. Returning without DefWindowProc matters, since the
      // default handling of WM_CLOSE would destroy the application's window.
      if (FMainForm) FMainForm->Close();
      return 0;
    default: break;
  }
  return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
}

void TApplication::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FData->HintControl) {
    // Cleared before CancelHint, which would otherwise call RemoveFreeNotification on the
    // component that is just going.
    FData->HintControl = nullptr;
    CancelHint();
  }
  if (AOperation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

const UnicodeString& TApplication::Title() const { return FData->Title; }

void TApplication::SetTitle(const UnicodeString& AValue) {
  FData->Title = AValue;
  // Without a window yet the title waits in FData, and Handle() creates the window with it.
  if (FData->Handle) SetWindowText(FData->Handle, AValue);
}

bool TApplication::Active() const {
  const HWND active = GetActiveWindow();
  return active != nullptr && FindControl(active) != nullptr;
}

void TApplication::Run() {
  if (FMainForm) FMainForm->Show();
  while (!FTerminated) HandleMessage();
}

// Only posts the request. FTerminated and FExitCode change when ProcessMessage takes WM_QUIT out
// of the queue, so the caller's code runs on until it returns to the loop.
void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::ProcessMessage(TMsg& AMsg) {
  // The loop's catch boundary: a handler that the look itself runs (a window-system event's) is
  // inside it too.
  try {
    if (!PeekMessage(AMsg, nullptr, PM_REMOVE)) return false;
  } catch (...) {
    HandleException(this);
    return true;
  }
  // WM_QUIT is not dispatched but left in AMsg for the caller: ProcessMessage() ends the
  // application with it, ProcessNestedMessage ends just its own loop. False means the queue was
  // empty.
  if (AMsg.message != WM_QUIT) HandleNestedMessage(AMsg);
  return true;
}

void TApplication::HandleNestedMessage(const TMsg& AMsg) {
  const TLoopStep step(FLoopSteps);
  try {
    HintMouseMessage(AMsg);
    // A key taken by the control is neither translated nor dispatched, so no WM_CHAR follows from
    // it. The hint logic has seen it by then, which is why a key press closes a hint.
    if (IsKeyMsg(AMsg)) return;
    TranslateMessage(AMsg);
    DispatchMessage(AMsg);
  } catch (...) {
    HandleException(this);
  }
}

bool TApplication::ProcessMessage() {
  TMsg msg;
  if (!ProcessMessage(msg)) return false;
  if (msg.message == WM_QUIT) {
    FTerminated = true;
    FExitCode = static_cast<int32_t>(msg.wParam);
  }
  return true;
}

bool TApplication::ProcessNestedMessage(int32_t& AExitCode) {
  const TLoopStep step(FLoopSteps);
  TMsg msg;
  if (ProcessMessage(msg)) {
    // False is returned for WM_QUIT alone. FTerminated stays unset here, so the caller has to pass
    // AExitCode on if the whole application is to end. With an empty queue the method waits
    // without running Idle.
    if (msg.message != WM_QUIT) return true;
    AExitCode = static_cast<int32_t>(msg.wParam);
    return false;
  }
  try {
    WaitMessage();
  } catch (...) {
    HandleException(this);
  }
  return true;
}

bool TApplication::IsKeyMsg(const TMsg& AMsg) {
  // A key's first stop is the focused control itself (CN_...): a shortcut or a dialog key ends
  // there, before the key is translated into characters.
  switch (AMsg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_SYSCHAR: break;
    default: return false;
  }
  TWinControl* control = FindControl(AMsg.hwnd);
  // The message number is moved up by CN_BASE, so WM_KEYDOWN arrives in TWinControl::Dispatch as
  // CN_KEYDOWN. A result other than 0 means the control used the key up.
  return control && control->Perform(CN_BASE + AMsg.message, AMsg.wParam, AMsg.lParam) != 0;
}

void TApplication::ProcessMessages() {
  const TLoopStep step(FLoopSteps);
  // Empties the queue and returns without idle work or waiting; WM_QUIT ends it early, leaving
  // FTerminated for the outer loop.
  while (ProcessMessage()) {
    if (FTerminated) break;
  }
}

void TApplication::HandleMessage() {
  const TLoopStep step(FLoopSteps);
  if (ProcessMessage()) return;
  // Idle runs when the queue is empty. When it answers false, a handler wants more idle time, so
  // the loop comes round again without waiting for a message.
  if (!Idle()) return;
  try {
    WaitMessage();
  } catch (...) {
    HandleException(this);
  }
}

bool TApplication::Idle() {
  // The handlers share this one variable, so the last to write it decides. If a handler raises,
  // the value reached so far is returned and the action update is skipped.
  bool done = true;
  try {
    if (OnIdle.Assigned()) OnIdle(this, done);
    FData->Events.Walk([&](TApplicationEvents* AEvents) {
      if (AEvents->OnIdle.Assigned()) AEvents->OnIdle(this, done);
    });
    if (done) {
      // Without a delay the actions are updated at each idle. With a delay of 100 the first idle
      // starts a timer of 100 ms, and further idles leave it running, so a steady flow of messages
      // cannot push the update back for ever.
      if (FActionUpdateDelay <= 0) {
        DoActionIdle();
      } else if (!FData->ActionIdleTimerRunning) {
        SetTimer(Handle(), ActionIdleTimerId, static_cast<uint32_t>(FActionUpdateDelay));
        FData->ActionIdleTimerRunning = true;
      }
    }
  } catch (...) {
    HandleException(this);
  }
  return done;
}

void TApplication::DoActionIdle() {
  if (!FScreen) return;
  // A form that an update frees leaves the screen's list and is skipped.
  FScreen->FData->Forms.Walk([](TCustomForm* AForm) {
    // Forms that are hidden, disabled or without a window are passed over.
    if (AForm->HandleAllocated() && IsWindowVisible(AForm->Handle()) && IsWindowEnabled(AForm->Handle()))
      AForm->Perform(CM_ACTIONUPDATE);
  });
}

void TApplication::HandleException(TObject* ASender) {
  // Must be called from within a catch block, since the error is taken from the exception being
  // handled; elsewhere there is none and the call does nothing. It is thrown again to learn its
  // type: the application's OnException comes first, then the events components, then
  // ShowException.
  std::exception_ptr error = std::current_exception();
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    if (OnException.Assigned()) {
      OnException(ASender, e);
      return;
    }
    bool heard = false;
    FData->Events.Walk([&](TApplicationEvents* AEvents) {
      if (!AEvents->OnException.Assigned()) return;
      AEvents->OnException(ASender, e);
      heard = true;
    });
    if (!heard) ShowException(e);
  } catch (...) {
    const EInvalidOperation unknown(u"An error of an unknown kind");
    ShowException(unknown);
  }
}

namespace {

std::function<void(const std::exception&)>& DefaultShowExceptionHook() {
  // Built at the first call, so a hook can be set before an application exists.
  static std::function<void(const std::exception&)> hook;
  return hook;
}

}  // namespace

void TApplication::SetDefaultShowExceptionHook(std::function<void(const std::exception&)> AHook) {
  DefaultShowExceptionHook() = std::move(AHook);
}

void TApplication::ShowException(const std::exception& E) {
  // The application's own hook goes before the default one; the error stream is the last resort.
  if (FData->ShowExceptionHook) {
    FData->ShowExceptionHook(E);
    return;
  }
  // Works on a copy, so a hook that replaces the default hook does not destroy the function being
  // run.
  if (const auto hook = DefaultShowExceptionHook()) {
    hook(E);
    return;
  }
  std::fprintf(stderr, "%s\n", E.what());
  std::fflush(stderr);
}

void TApplication::SetShowExceptionHook(std::function<void(const std::exception&)> AHook) {
  FData->ShowExceptionHook = std::move(AHook);
}

void TApplication::Minimize() {
  if (FMainForm && FMainForm->HandleAllocated()) ShowWindow(FMainForm->Handle(), SW_MINIMIZE);
}

void TApplication::Restore() {
  // SW_RESTORE would also bring a maximized window back to its normal size, hence the check that
  // it is minimized.
  if (FMainForm && FMainForm->HandleAllocated() && IsMinimizedWindow(FMainForm->Handle()))
    ShowWindow(FMainForm->Handle(), SW_RESTORE);
}

bool TApplication::IsMinimized() {
  return FMainForm && FMainForm->HandleAllocated() && IsMinimizedWindow(FMainForm->Handle());
}

void TApplication::ModalStarted() {
  // The level changes before the events go out, here and in ModalFinished, so handlers see the new
  // value. The two calls must come in pairs.
  ++FModalLevel;
  FData->Events.Walk([this](TApplicationEvents* AEvents) {
    if (AEvents->OnModalBegin.Assigned()) AEvents->OnModalBegin(this);
  });
}

void TApplication::ModalFinished() {
  --FModalLevel;
  FData->Events.Walk([this](TApplicationEvents* AEvents) {
    if (AEvents->OnModalEnd.Assigned()) AEvents->OnModalEnd(this);
  });
}

uint32_t TApplication::AddSentMessageObserver(TSentMessageObserver AObserver) {
  const uint32_t id = ::AddSentMessageObserver(std::move(AObserver));
  FData->Observers.push_back(id);
  return id;
}

void TApplication::RemoveSentMessageObserver(uint32_t AObserver) {
  auto& ids = FData->Observers;
  ids.erase(std::remove(ids.begin(), ids.end(), AObserver), ids.end());
  ::RemoveSentMessageObserver(AObserver);
}

// ---- Hints ----

void TApplication::SetShowHint(bool AValue) {
  if (FShowHint == AValue) return;
  FShowHint = AValue;
  if (!AValue) CancelHint();
}

void TApplication::SetHintWindowClass(THintWindowClass AValue) {
  // Null stands for the standard hint window, so FHintWindowClass holds a usable factory from the
  // constructor on.
  FHintWindowClass = AValue ? AValue : &MakeHintWindow<THintWindow>;
}

const UnicodeString& TApplication::Hint() const { return FData->Hint; }

void TApplication::SetHint(const UnicodeString& AValue) {
  // HintMouseMessage calls this at each mouse move; the check keeps OnHint to real changes of the
  // text.
  if (FData->Hint == AValue) return;
  FData->Hint = AValue;
  if (OnHint.Assigned()) OnHint(this);
  FData->Events.Walk([this](TApplicationEvents* AEvents) {
    if (AEvents->OnHint.Assigned()) AEvents->OnHint(this);
  });
}

THintWindow* TApplication::HintWindow() const { return FData->HintShowing ? FData->HintWindow.get() : nullptr; }

void TApplication::StartHintTimer(uint32_t AElapse, bool AHide) {
  // One timer id serves both uses, so a new start replaces a pending show or hide. The elapse is
  // raised to at least 1 ms.
  FData->HintTimerHides = AHide;
  FData->HintTimerRunning = true;
  SetTimer(Handle(), HintTimerId, std::max<uint32_t>(AElapse, 1));
}

void TApplication::StopHintTimer() {
  if (!FData->HintTimerRunning) return;
  FData->HintTimerRunning = false;
  // Uses the stored handle, because Handle() would create a window merely to stop a timer.
  if (FData->Handle) KillTimer(FData->Handle, HintTimerId);
}

void TApplication::HintMouseMessage(const TMsg& AMsg) {
  const uint32_t m = AMsg.message;
  // The client range holds presses, double clicks and releases, so the three releases are taken
  // out by hand: letting a button go does not close a hint.
  const bool press = (m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK && m != WM_LBUTTONUP && m != WM_RBUTTONUP &&
                      m != WM_MBUTTONUP) ||
                     (m >= WM_NCLBUTTONDOWN && m <= WM_NCMBUTTONDBLCLK) || m == WM_KEYDOWN || m == WM_SYSKEYDOWN ||
                     m == WM_MOUSEWHEEL;
  if (press) {
    CancelHint();
    return;
  }
  if (m != WM_MOUSEMOVE) return;
  TWinControl* window = FindControl(AMsg.hwnd);
  if (!window) return;
  const TPoint screenPos = window->ClientToScreen({GET_X_LPARAM(AMsg.lParam), GET_Y_LPARAM(AMsg.lParam)});
  TControl* control = window->ControlAtPos(window->ScreenToClient(screenPos), false);
  if (!control) control = window;
  // The nearest control up the parents that shows hints.
  TControl* hintControl = control;
  while (hintControl && !hintControl->ShowHint()) hintControl = hintControl->Parent();
  // Set before the checks below, so the long hint reaches OnHint even when hint windows are
  // switched off. Over a control without a hint it becomes empty.
  SetHint(hintControl ? LongHint(hintControl->Hint()) : UnicodeString());
  if (!FShowHint || !hintControl || hintControl->Hint().empty()) {
    if (FData->HintControl) CancelHint();
    return;
  }
  FData->HintCursorPos = screenPos;
  // On the same control a pending pause is not restarted. After the hide timeout HintControl is
  // still set, so the hint stays away until the mouse has left the control or a press has
  // cancelled it.
  if (hintControl == FData->HintControl) {
    // Within the cursor rectangle the hint stays; beyond it, it goes and comes back after a pause.
    if (!FData->HintShowing || FData->HintCursorRect.Contains(screenPos)) return;
  }
  // Remembered before the window is hidden: moving straight from one visible hint to the next uses
  // the short pause.
  const bool hintWasShowing = FData->HintShowing;
  if (FData->HintShowing) {
    FData->HintWindow->Hide();
    FData->HintWindow->ReleaseHandle();
    FData->HintShowing = false;
  }
  if (FData->HintControl != hintControl) {
    // One control at a time is watched for its destruction, so the old notification goes before
    // the new one is asked for.
    if (FData->HintControl) RemoveFreeNotification(FData->HintControl);
    FData->HintControl = hintControl;
    FreeNotification(hintControl);
  }
  StartHintTimer(static_cast<uint32_t>(hintWasShowing ? FHintShortPause : FHintPause), false);
}

void TApplication::HintTimerExpired() {
  StopHintTimer();
  ActivateHint(FData->HintCursorPos);
}

void TApplication::HideHintTimerExpired() {
  StopHintTimer();
  if (!FData->HintShowing) return;
  FData->HintWindow->Hide();
  FData->HintWindow->ReleaseHandle();
  FData->HintShowing = false;
}

void TApplication::ActivateHint(const TPoint& ACursorPos) {
  StopHintTimer();
  TControl* control = FData->HintControl;
  if (!control || !FShowHint) return;
  THintInfo info;
  info.HintControl = control;
  info.HintWindowClass = FHintWindowClass;
  // The hint opens two thirds of the cursor's height below the mouse: with a cursor 32 high, 21
  // pixels lower.
  info.HintPos = {ACursorPos.X, ACursorPos.Y + GetSystemMetrics(SM_CYCURSOR) * 2 / 3};
  info.HintMaxWidth = FScreen ? FScreen->Width() : 0;
  info.HintColor = FHintColor;
  info.CursorRect = control->ClientRect();
  info.CursorPos = control->ScreenToClient(ACursorPos);
  info.HideTimeout = FHintHidePause;
  info.HintStr = ShortHint(control->Hint());
  // The control may change a field of info or refuse with a result other than 0. The record lives
  // on this stack, so a handler must not keep its address.
  if (control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0 || info.HintStr.empty()) return;
  if (!info.HintWindowClass) info.HintWindowClass = FHintWindowClass;
  if (!FData->HintWindow || FData->HintWindowMadeBy != info.HintWindowClass) {
    FData->HintWindow.reset();
    FData->HintWindow = info.HintWindowClass(nullptr);
    FData->HintWindowMadeBy = info.HintWindowClass;
  }
  THintWindow* window = FData->HintWindow.get();
  window->SetColor(info.HintColor);
  TRect r = window->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  OffsetBy(r, info.HintPos.X, info.HintPos.Y);
  // Turned into screen coordinates because HintMouseMessage compares it with the mouse's screen
  // position.
  FData->HintCursorRect = {control->ClientToScreen(info.CursorRect.TopLeft()),
                           control->ClientToScreen(info.CursorRect.BottomRight())};
  window->ActivateHint(r, info.HintStr);
  FData->HintShowing = true;
  // A hide timeout goes before a reshow timeout. The reshow timer ends in this method again, which
  // asks the control anew and so can renew the text of a hint still showing.
  if (info.HideTimeout > 0)
    StartHintTimer(static_cast<uint32_t>(info.HideTimeout), true);
  else if (info.ReshowTimeout > 0)
    StartHintTimer(static_cast<uint32_t>(info.ReshowTimeout), false);
}

void TApplication::CancelHint() {
  StopHintTimer();
  if (FData->HintShowing && FData->HintWindow) {
    FData->HintWindow->Hide();
    FData->HintWindow->ReleaseHandle();
  }
  FData->HintShowing = false;
  if (FData->HintControl) RemoveFreeNotification(FData->HintControl);
  // Forgetting the control makes the next mouse move count as a fresh entry. The hint window
  // object is kept for later use.
  FData->HintControl = nullptr;
}

