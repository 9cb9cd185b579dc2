#pragma once
// The UI library started again over the X11 backend on the fixture's display for each test, with a
// second connection that plays the user (XTest) or another program; the library is started as the
// test main left it afterwards. No session bus unless a test starts its own. ProgramOnDisplayFixture
// adds the application's loop and another program's windows.

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "Platform/Windows/X11/X11Backend.h"
#include "Support/Environment.h"
#include "Support/PumpUntil.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/UI/ZRL.UILibrary.h"
// Last: Xlib's macros must not reach the headers above.
#include "Support/ManagedWindows.h"

class UIOnDisplayFixture : public testing::Test {
 protected:
  // The library the tests run on: started again over the display's backend for each test, and
  // headless after it for the rest of the test program. A program of a larger library (the
  // editor's) names its own.
  virtual void StartLibrary(TWindowBackend* ABackend) { InitializeZRLUI(ABackend); }
  virtual void EndLibrary() { FinalizeZRLUI(); }

  void SetUp() override {
    EndLibrary();
    FBackend = std::make_unique<TX11Backend>();
    StartLibrary(FBackend.get());
    FUser = XOpenDisplay(nullptr);
    ASSERT_NE(FUser, nullptr);
    FManaged.emplace(FUser);
  }
  void TearDown() override {
    EndLibrary();
    FBackend.reset();
    if (FUser) {
      if (FManaged) FManaged->WaitUntilLetGo();
      XCloseDisplay(FUser);
      FUser = nullptr;
    }
    StartLibrary(nullptr);
  }

  // Runs the program's loop until ADone answers true; after 60 s the test fails naming ADescription,
  // and false.
  bool PumpUntil(const std::function<bool()>& ADone, std::string_view ADescription = {},
                 const char* AFile = __builtin_FILE(), int ALine = __builtin_LINE()) {
    XFlush(FUser);
    return ::PumpUntil(
        zrMessageWindow()->Handle(), ADone,
        [] {
          WaitMessage();
          TMsg msg;
          while (PeekMessage(msg, nullptr, PM_REMOVE)) {
            TranslateMessage(msg);
            DispatchMessage(msg);
          }
        },
        ADescription, kPumpPatience, AFile, ALine);
  }

  TEnvironmentGuard FNoBus{"DBUS_SESSION_BUS_ADDRESS", ""};
  std::unique_ptr<TX11Backend> FBackend;
  Display* FUser = nullptr;
  std::optional<TManagedWindowsWatch> FManaged;
};

// The program's application over the display, and windows of another program beside it.
class ProgramOnDisplayFixture : public UIOnDisplayFixture {
 protected:
  using TClock = std::chrono::steady_clock;

  void SetUp() override {
    UIOnDisplayFixture::SetUp();
    FApplication = MakeOwned<TApplication>(nullptr);
  }
  void TearDown() override {
    for (Window window : FOtherWindows) XDestroyWindow(FUser, window);
    FApplication.reset();
    UIOnDisplayFixture::TearDown();
  }

  bool UnderWindowManager() const { return std::getenv("SKINEDITOR_TEST_WM") != nullptr; }

  // In place of the plain loop's: serves the application's loop (keys pass its dialog stage) and
  // the other client's events until ADone answers true; false after 60 s. The poll wakes for
  // either connection.
  bool PumpUntil(const std::function<bool()>& ADone) {
    const auto deadline = TClock::now() + std::chrono::seconds(60);
    XFlush(FUser);
    while (TClock::now() < deadline) {
      FApplication->ProcessMessages();
      ServeOtherClient();
      if (ADone()) return true;
      pollfd entries[] = {{FBackend->EventDescriptor(), POLLIN, 0}, {ConnectionNumber(FUser), POLLIN, 0}};
      ::poll(entries, 2, 10);
    }
    return false;
  }

  // Another program's window. Without a window manager it takes the focus itself when it is
  // clicked, as a program does where nobody gives it; a window manager gives it the focus itself.
  Window OtherWindow(const TRect& R) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x808080;
    attributes.event_mask = ButtonPressMask | StructureNotifyMask;
    const Window window =
        XCreateWindow(FUser, DefaultRootWindow(FUser), R.Left, R.Top, static_cast<unsigned>(R.Width()),
                      static_cast<unsigned>(R.Height()), 0, CopyFromParent, InputOutput, nullptr,
                      CWBackPixel | CWEventMask, &attributes);
    XStoreName(FUser, window, "Another program");
    // Placed where asked: window managers place windows that do not say so where they like.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x = R.Left;
    hints.y = R.Top;
    XSetWMNormalHints(FUser, window, &hints);
    XMapWindow(FUser, window);
    FOtherWindows.push_back(window);
    return window;
  }
  void ServeOtherClient() {
    while (XPending(FUser) > 0) {
      XEvent event;
      XNextEvent(FUser, &event);
      if (event.type == ButtonPress && !UnderWindowManager())
        XSetInputFocus(FUser, event.xbutton.window, RevertToParent, CurrentTime);
    }
  }
  bool OtherViewable(Window AWindow) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(FUser, AWindow, &attributes) && attributes.map_state == IsViewable;
  }

  Window Native(TWinControl* AControl) { return FBackend->NativeWindow(AControl->Handle()); }
  bool Viewable(TWinControl* AControl) { return AControl->HandleAllocated() && OtherViewable(Native(AControl)); }
  bool Active(TCustomForm* AForm) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FUser, &focus, &revert);
    return Viewable(AForm) && focus == Native(AForm) && GetActiveWindow() == AForm->Handle();
  }
  // Another program takes the activation without a click: through the window manager where one
  // runs, as a pager asks it.
  void ActivateOther(Window AWindow) {
    if (UnderWindowManager()) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = AWindow;
      event.xclient.message_type = XInternAtom(FUser, "_NET_ACTIVE_WINDOW", Xlib::FalseValue);
      event.xclient.format = 32;
      event.xclient.data.l[0] = 2;
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(FUser, DefaultRootWindow(FUser), Xlib::FalseValue, SubstructureRedirectMask | SubstructureNotifyMask,
                 &event);
    } else {
      XSetInputFocus(FUser, AWindow, RevertToParent, CurrentTime);
    }
    XFlush(FUser);
  }
  // The top-left corner of the window's client area on the root.
  TPoint RootPosition(TWinControl* AControl) {
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(FUser, Native(AControl), DefaultRootWindow(FUser), 0, 0, &x, &y, &child);
    return TPoint(x, y);
  }
  void Click(const TPoint& AAt) {
    XTestFakeMotionEvent(FUser, -1, AAt.X, AAt.Y, CurrentTime);
    XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
    XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }

  TOwned<TApplication> FApplication;
  std::vector<Window> FOtherWindows;
};
