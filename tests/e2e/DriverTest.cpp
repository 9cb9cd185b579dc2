// The driver's hands checked on a plain window of the test's own, under the window manager: what
// each of its gestures delivers as X11 events, and Alt+F4 arriving as the window manager's close
// request. The flows trust it for everything else.

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Last: Xlib's macros must not reach the headers above.
#include "Support/XDriver.h"

namespace {

// A top-level window with a title and a class, on a connection of its own, that records its events.
class TPlainWindow {
 public:
  TPlainWindow(const char* ATitle, const char* AClass) : FDpy(XOpenDisplay(nullptr)) {
    FWindow = XCreateSimpleWindow(FDpy, DefaultRootWindow(FDpy), 100, 100, 400, 300, 0, 0, 0xFFFFFF);
    XStoreName(FDpy, FWindow, ATitle);
    XChangeProperty(FDpy, FWindow, XInternAtom(FDpy, "_NET_WM_NAME", Xlib::FalseValue),
                    XInternAtom(FDpy, "UTF8_STRING", Xlib::FalseValue), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(ATitle), static_cast<int>(std::string(ATitle).size()));
    XClassHint hint{const_cast<char*>("plain"), const_cast<char*>(AClass)};
    XSetClassHint(FDpy, FWindow, &hint);
    Atom deleteWindow = XInternAtom(FDpy, "WM_DELETE_WINDOW", Xlib::FalseValue);
    XSetWMProtocols(FDpy, FWindow, &deleteWindow, 1);
    XSelectInput(FDpy, FWindow, KeyPressMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask);
    XMapWindow(FDpy, FWindow);
    XSync(FDpy, Xlib::FalseValue);
  }
  ~TPlainWindow() {
    XDestroyWindow(FDpy, FWindow);
    XCloseDisplay(FDpy);
  }
  Window XWindow() const { return FWindow; }
  int Connection() const { return ConnectionNumber(FDpy); }

  // The events that arrived so far, appended to Events.
  void Take() {
    while (XPending(FDpy) > 0) {
      XEvent event;
      XNextEvent(FDpy, &event);
      Events.push_back(event);
    }
  }
  std::string Typed() {
    std::string text;
    for (XEvent& event : Events)
      if (event.type == KeyPress) {
        char buffer[8] = {};
        KeySym key = 0;
        const int count = XLookupString(&event.xkey, buffer, sizeof buffer, &key, nullptr);
        text.append(buffer, static_cast<size_t>(count));
      }
    return text;
  }
  bool CloseRequested() {
    for (const XEvent& event : Events)
      if (event.type == ClientMessage &&
          static_cast<Atom>(event.xclient.data.l[0]) == XInternAtom(FDpy, "WM_DELETE_WINDOW", Xlib::FalseValue))
        return true;
    return false;
  }
  std::vector<XEvent> Events;

 private:
  Display* FDpy;
  Window FWindow = 0;
};

TEST(Driver, FindsAWindowByTitleAndClassTypesClicksDragsScrollsAndClosesItThroughTheWindowManager) {
  TXDriver driver;
  ASSERT_TRUE(driver.Connected()) << "no display: run through ctest, whose fixture starts Xvfb";
  TPlainWindow plain("Plain window - e2e", "PlainClass");
  const Window found = driver.WaitForTitle("Plain window - e2e", "PlainClass");
  ASSERT_EQ(found, plain.XWindow());
  EXPECT_EQ(driver.ClassOf(found), "PlainClass");
  ASSERT_TRUE(driver.Activate(found));
  const TRect r = driver.ScreenRect(found);

  driver.Type("aZ!~ 9");
  driver.Key(XK_z, TXDriver::kControl | TXDriver::kShift);
  driver.Click(TPoint(r.Left + 10, r.Top + 10), 1, 2);
  driver.Drag(TPoint(r.Left + 20, r.Top + 20), TPoint(r.Left + 60, r.Top + 44), 4);
  driver.Wheel(TPoint(r.Left + 50, r.Top + 50), -2, TXDriver::kControl);
  size_t wanted = 0;
  ASSERT_TRUE(driver.WaitUntil([&] {
    plain.Take();
    wanted = 0;
    for (const XEvent& event : plain.Events)
      if (event.type == ButtonPress && event.xbutton.button == 5) ++wanted;
    return wanted == 2;
  }, plain.Connection()));

  EXPECT_EQ(plain.Typed(), "aZ!~ 9\x1A");  // Ctrl+Shift+Z types the control character
  std::vector<std::pair<unsigned, unsigned>> presses;  // button, state
  int32_t draggedTo = 0;
  for (XEvent& event : plain.Events) {
    if (event.type == ButtonPress) presses.emplace_back(event.xbutton.button, event.xbutton.state & (ControlMask | ShiftMask));
    if (event.type == MotionNotify && (event.xmotion.state & Button1Mask)) draggedTo = event.xmotion.x;
    if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_z && (event.xkey.state & ControlMask)) {
      EXPECT_EQ(event.xkey.state & (ControlMask | ShiftMask), static_cast<unsigned>(ControlMask | ShiftMask));
    }
  }
  const std::vector<std::pair<unsigned, unsigned>> expected{
      {1, 0}, {1, 0}, {1, 0}, {5, ControlMask}, {5, ControlMask}};
  EXPECT_EQ(presses, expected);
  EXPECT_EQ(plain.Typed().back(), '\x1A') << "Ctrl+Shift+Z arrived with both modifiers";
  EXPECT_EQ(draggedTo, 60);

  ASSERT_TRUE(driver.CloseByWindowManager(found));
  EXPECT_TRUE(driver.WaitUntil([&] {
    plain.Take();
    return plain.CloseRequested();
  }, plain.Connection())) << "Alt+F4 reached the window manager, which asked the window to close";
}

}  // namespace
