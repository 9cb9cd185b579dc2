// The X11 backend on the fixture's Xvfb, bare and again under real window managers (openbox,
// metacity: SKINEDITOR_TEST_WM names the one the fixture started). A second connection plays the
// user (XTest) and, on the bare display, the window manager's side (reads the properties we set,
// sends protocol messages). Every wait ends with what it waits for, or fails after 60 s.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/FirstFrame.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "Platform/Windows/X11/X11Backend.h"
#include "Platform/Windows/X11/X11Keys.h"
// Last: Xlib's macros must not reach the headers above.
#include "X11Fixture.h"
#include "SpareKeys.h"

namespace {

struct TEntry {
  HWND Wnd;
  uint32_t Msg;
  WPARAM WParam;
  LPARAM LParam;
};

// Whether a window manager runs on the display: its check window exists and names itself.
bool WindowManagerRuns(Display* ADisplay) {
  const Atom check = XInternAtom(ADisplay, "_NET_SUPPORTING_WM_CHECK", Xlib::FalseValue);
  const auto read = [&](Window AWindow) -> Window {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(ADisplay, AWindow, check, 0, 1, Xlib::FalseValue, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Xlib::SuccessValue &&
        data && count == 1)
      found = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return found;
  };
  const Window candidate = read(DefaultRootWindow(ADisplay));
  // A window gone answers an error, which the backend's handler only records.
  const bool running = candidate && read(candidate) == candidate;
  XSync(ADisplay, Xlib::FalseValue);
  return running;
}

class X11Backend : public TX11BackendFixture {
 protected:
  void SetUp() override {
    TX11BackendFixture::SetUp();
    if (HasFatalFailure()) return;
    FWindowManager = WindowManagerRuns(FUser);
    RegisterClass(u"Probe", TWindowProc::FromCallable([this](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
                    return Proc(AWnd, AMsg, AWParam, ALParam);
                  }));
  }

  HWND Make(uint32_t AStyle, const TRect& R, HWND AParent, TColor AColor, uint32_t AExStyle = 0) {
    const HWND wnd = CreateWindowEx(AExStyle, u"Probe", u"", AStyle, R.Left, R.Top, R.Width(), R.Height(), AParent);
    FColors[wnd] = AColor;
    return wnd;
  }

  // Shows a window and waits until the server has it on the screen with its pixels.
  void ShowAndWait(HWND AWnd) {
    ShowWindow(AWnd, SW_SHOWNORMAL);
    const Window native = FBackend->NativeWindow(AWnd);
    ASSERT_TRUE(PumpUntil([&] {
      XWindowAttributes attributes{};
      return XGetWindowAttributes(FUser, native, &attributes) && attributes.map_state == IsViewable;
    }));
    PumpOnce();
    FBackend->Sync();
  }
  // Runs the loop for an idle second: what comes meanwhile is what a settled program still does.
  void PumpIdleSecond() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    XFlush(FUser);
    while (std::chrono::steady_clock::now() < end) {
      PumpOnce();
      pollfd entry{FBackend->EventDescriptor(), POLLIN, 0};
      ::poll(&entry, 1, 10);
    }
    PumpOnce();
  }
  // Serves what waits now, without waiting.
  void PumpOnce() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) {
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
  }
  // The backend reads what the server has for it and routes it, taking nothing from the queue: the
  // program is busy.
  void ReadWithoutTaking() {
    XSync(FUser, Xlib::FalseValue);
    FBackend->Sync();
    TMsg msg;
    PeekMessage(msg, nullptr, PM_NOREMOVE);
  }
  Window XOf(HWND AWnd) const { return FBackend->NativeWindow(AWnd); }
  bool XFocusIs(HWND AWnd) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FUser, &focus, &revert);
    return focus == XOf(AWnd);
  }
  bool Viewable(HWND AWnd) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(FUser, XOf(AWnd), &attributes) && attributes.map_state == IsViewable;
  }
  // Gives the window the program's activation and waits until the server's focus is there too.
  void Focus(HWND AWnd) {
    SetFocus(AWnd);
    ASSERT_TRUE(PumpUntil([&] { return XFocusIs(AWnd) && GetForegroundWindow() == AWnd; }));
  }
  void TypeKeycode(KeyCode AKeycode) {
    XTestFakeKeyEvent(FUser, AKeycode, Xlib::TrueValue, CurrentTime);
    XTestFakeKeyEvent(FUser, AKeycode, Xlib::FalseValue, CurrentTime);
  }
  // A dead acute on a spare key, then e, into the focused window: one é, and the keys' downs and ups.
  void ExpectDeadAcuteComposes() {
    const TSpareKeys keys(FUser, {XK_dead_acute});
    ASSERT_EQ(keys.Size(), 1u);
    PumpOnce();  // the backend hears of the new mapping before the keys come
    FLog.clear();
    TypeKeycode(keys[0]);
    TypeKeycode(XKeysymToKeycode(FUser, XK_e));
    ASSERT_TRUE(PumpUntil([&] { return !Entries(WM_KEYUP).empty() && Entries(WM_KEYUP).back().WParam == 'E'; }));
    EXPECT_EQ(Typed(), u"\u00E9");
    EXPECT_EQ(Entries(WM_KEYDOWN).size(), 1u);  // the dead key's down is the input method's
  }
  size_t Count(std::initializer_list<uint32_t> AMsgs) const {
    return static_cast<size_t>(std::count_if(FLog.begin(), FLog.end(), [&](const TEntry& AEntry) {
      return std::find(AMsgs.begin(), AMsgs.end(), AEntry.Msg) != AMsgs.end();
    }));
  }
  // The characters the log holds, in order.
  std::u16string Typed(uint32_t AMsg = WM_CHAR) const {
    std::u16string text;
    for (const TEntry& entry : FLog)
      if (entry.Msg == AMsg) text.push_back(static_cast<char16_t>(entry.WParam));
    return text;
  }
  std::vector<TEntry> Entries(uint32_t AMsg) const {
    std::vector<TEntry> found;
    for (const TEntry& entry : FLog)
      if (entry.Msg == AMsg) found.push_back(entry);
    return found;
  }
  std::vector<long> Property(HWND AWnd, const char* AName, Atom AType) {
    return Property(FBackend->NativeWindow(AWnd), AName, AType);
  }
  std::vector<long> Property(Window AWindow, const char* AName, Atom AType) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(FUser, AWindow, XInternAtom(FUser, AName, Xlib::FalseValue), 0, 64,
                           Xlib::FalseValue, AType, &type, &format, &count, &after, &data) == Xlib::SuccessValue &&
        data && format == 32)
      values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return values;
  }
  long AtomOf(const char* AName) { return static_cast<long>(XInternAtom(FUser, AName, Xlib::FalseValue)); }
  void SetRootText(Atom AProperty, const std::string& AText) {
    XChangeProperty(FUser, DefaultRootWindow(FUser), AProperty, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(AText.data()), static_cast<int>(AText.size()));
    XSync(FUser, Xlib::FalseValue);
  }

  bool FWindowManager = false;
  // Called for every message before the probe's own handling.
  std::function<void(HWND, uint32_t)> FOnMessage;
  std::map<HWND, TColor> FColors;
  std::vector<TEntry> FLog;

 private:
  LRESULT Proc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
    FLog.push_back({AWnd, AMsg, AWParam, ALParam});
    if (FOnMessage) FOnMessage(AWnd, AMsg);
    if (AMsg == WM_DPICHANGED) FOffered = *reinterpret_cast<const TRect*>(ALParam);
    if (AMsg == WM_CLOSE) return 0;  // the test decides when its windows go
    if (AMsg != WM_PAINT) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(AWnd, paint);
    HBRUSH brush = CreateSolidBrush(FColors[AWnd]);
    TRect client;
    GetClientRect(AWnd, client);
    FillRect(dc, client, brush);
    DeleteObject(brush);
    EndPaint(AWnd, paint);
    return 0;
  }

 protected:
  TRect FOffered;
};

uint32_t ScreenPixel(int32_t X, int32_t Y) {
  uint32_t pixel = 0;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, 1, 1, screen, X, Y, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 1;
  info.bmiHeader.biHeight = -1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  GetDIBits(memory, bitmap, 0, 1, &pixel, &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixel;
}

}  // namespace

TEST(X11Keys, KeysymsGiveTheirVirtualKeys) {
  struct TCase {
    KeySym Keysym;
    uint16_t Key;
  };
  const TCase cases[] = {
      {XK_a, 'A'},
      {XK_Z, 'Z'},
      {XK_0, '0'},
      {XK_asterisk, '8'},  // Shift+8 on the main keyboard
      {XK_KP_Multiply, VK_MULTIPLY},
      {XK_plus, VK_OEM_PLUS},
      {XK_KP_Add, VK_ADD},
      {XK_KP_5, VK_NUMPAD0 + 5},
      {XK_KP_Left, VK_LEFT},
      {XK_F13, VK_F1 + 12},
      {XK_Shift_R, VK_RSHIFT},
      {XK_Control_L, VK_LCONTROL},
      {XK_ISO_Level3_Shift, VK_RMENU},
      {XK_Return, VK_RETURN},
      {XK_KP_Enter, VK_RETURN},
      {XK_bracketleft, VK_OEM_4},
      {XK_question, VK_OEM_2},
      {XK_Menu, VK_APPS},
      {XK_eacute, 0},
      {XK_Cyrillic_a, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(XKeysymToString(c.Keysym));
    EXPECT_EQ(VirtualKeyFromKeysym(static_cast<uint32_t>(c.Keysym)), c.Key);
  }
  // A key of another alphabet reports the US key at its place.
  EXPECT_EQ(VirtualKeyFromKeycode(38), 'A');
  EXPECT_EQ(VirtualKeyFromKeycode(19), '0');
  EXPECT_EQ(VirtualKeyFromKeycode(61), VK_OEM_2);
  EXPECT_EQ(VirtualKeyFromKeycode(9), 0);
}

TEST(X11Connection, NoDisplayGivesAnErrorNamingIt) {
  try {
    TX11Backend backend(":4711");
    FAIL() << "no error";
  } catch (const EOSError& error) {
    EXPECT_NE(error.Message().find(u"\":4711\""), UnicodeString::npos) << UTF8Encode(error.Message());
  }
  const std::string display = std::getenv("DISPLAY");
  ::unsetenv("DISPLAY");
  try {
    TX11Backend backend;
    ADD_FAILURE() << "no error";
  } catch (const EOSError& error) {
    EXPECT_NE(error.Message().find(u"DISPLAY is not set"), UnicodeString::npos) << UTF8Encode(error.Message());
  }
  ::setenv("DISPLAY", display.c_str(), 1);
}

TEST_F(X11Backend, ClickAtAScreenPointReachesTheChildUnderIt) {
  const HWND form = Make(0, TRect(100, 120, 300, 280), nullptr, clWhite);
  const HWND left = Make(WS_CHILD | WS_VISIBLE, TRect(10, 10, 90, 90), form, clRed);
  const HWND right = Make(WS_CHILD | WS_VISIBLE, TRect(100, 10, 190, 90), form, clBlue);
  ShowAndWait(form);
  FLog.clear();
  // A window manager may map it a little after the server says it is viewable.
  EXPECT_TRUE(PumpUntil([&] {
    FBackend->Sync();
    return ScreenPixel(100 + 20, 120 + 20) == 0xFFFF0000u;
  }));
  EXPECT_EQ(ScreenPixel(100 + 150, 120 + 50), 0xFF0000FFu);
  EXPECT_EQ(ScreenPixel(100 + 5, 120 + 150), 0xFFFFFFFFu);
  XTestFakeMotionEvent(FUser, -1, 100 + 130, 120 + 33, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  ASSERT_TRUE(PumpUntil([&] { return !Entries(WM_LBUTTONUP).empty(); }));
  const std::vector<TEntry> downs = Entries(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].Wnd, right);
  EXPECT_EQ(GET_X_LPARAM(downs[0].LParam), 30);
  EXPECT_EQ(GET_Y_LPARAM(downs[0].LParam), 23);
  for (const TEntry& entry : FLog) {
    const bool mouse = entry.Msg >= WM_MOUSEMOVE && entry.Msg <= WM_MBUTTONDBLCLK;
    EXPECT_FALSE(mouse && entry.Wnd == left);
  }
  // Uncovered by another program's window, the form shows its pixels again.
  const Window cover = XCreateSimpleWindow(FUser, DefaultRootWindow(FUser), 100, 120, 120, 120, 0, 0, 0x00FF00);
  XSetWindowAttributes overrideRedirect{};
  overrideRedirect.override_redirect = Xlib::TrueValue;
  XChangeWindowAttributes(FUser, cover, CWOverrideRedirect, &overrideRedirect);
  XMapRaised(FUser, cover);
  XSync(FUser, Xlib::FalseValue);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(100 + 20, 120 + 20) != 0xFFFF0000u; }));
  XDestroyWindow(FUser, cover);
  XSync(FUser, Xlib::FalseValue);
  EXPECT_TRUE(PumpUntil([&] {
    FBackend->Sync();
    return ScreenPixel(100 + 20, 120 + 20) == 0xFFFF0000u;
  }));

  // The wheel: button 5 is a notch towards the user.
  FLog.clear();
  XTestFakeButtonEvent(FUser, 5, Xlib::TrueValue, CurrentTime);
  XTestFakeButtonEvent(FUser, 5, Xlib::FalseValue, CurrentTime);
  ASSERT_TRUE(PumpUntil([&] { return !Entries(WM_MOUSEWHEEL).empty(); }));
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Entries(WM_MOUSEWHEEL)[0].WParam), -120);
  // The pointer's place as the server has it.
  XTestFakeMotionEvent(FUser, -1, 17, 29, CurrentTime);
  XSync(FUser, Xlib::FalseValue);
  TPoint at;
  ASSERT_TRUE(GetCursorPos(at));
  EXPECT_EQ(at, TPoint(17, 29));
}

TEST_F(X11Backend, KeysGiveKeyDownCharactersAndKeyUp) {
  const HWND form = Make(0, TRect(50, 50, 150, 150), nullptr, clWhite);
  ShowAndWait(form);
  SetFocus(form);
  ASSERT_TRUE(PumpUntil([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FUser, &focus, &revert);
    return focus == FBackend->NativeWindow(form) && GetActiveWindow() == form;
  }));
  // A key of the user's own layout that types é: the key at A's place, remapped for the test.
  const KeyCode keycode = XKeysymToKeycode(FUser, XK_a);
  ASSERT_NE(keycode, 0);
  int perKeycode = 0;
  KeySym* saved = XGetKeyboardMapping(FUser, keycode, 1, &perKeycode);
  std::vector<KeySym> remapped(static_cast<size_t>(perKeycode), XK_eacute);
  remapped[1] = XK_Eacute;
  XChangeKeyboardMapping(FUser, keycode, perKeycode, remapped.data(), 1);
  XSync(FUser, Xlib::FalseValue);
  // The backend hears of the new mapping before the key comes.
  PumpOnce();
  FLog.clear();
  XTestFakeKeyEvent(FUser, keycode, Xlib::TrueValue, CurrentTime);
  XTestFakeKeyEvent(FUser, keycode, Xlib::FalseValue, CurrentTime);
  const bool arrived = PumpUntil([&] { return !Entries(WM_KEYUP).empty(); });
  const std::vector<TEntry> downs = Entries(WM_KEYDOWN), chars = Entries(WM_CHAR), ups = Entries(WM_KEYUP);
  // A dead key, then e: the input method composes é, and the dead key itself types nothing.
  std::fill(remapped.begin(), remapped.end(), XK_dead_acute);
  XChangeKeyboardMapping(FUser, keycode, perKeycode, remapped.data(), 1);
  XSync(FUser, Xlib::FalseValue);
  PumpOnce();
  FLog.clear();
  const KeyCode e = XKeysymToKeycode(FUser, XK_e);
  for (const KeyCode key : {keycode, e}) {
    XTestFakeKeyEvent(FUser, key, Xlib::TrueValue, CurrentTime);
    XTestFakeKeyEvent(FUser, key, Xlib::FalseValue, CurrentTime);
  }
  const bool composed = PumpUntil([&] { return Entries(WM_KEYUP).size() >= 2 || !Entries(WM_CHAR).empty(); }) &&
                        PumpUntil([&] { return !Entries(WM_KEYUP).empty() && Entries(WM_KEYUP).back().WParam == 'E'; });
  const std::vector<TEntry> composedChars = Entries(WM_CHAR), composedDowns = Entries(WM_KEYDOWN);
  XChangeKeyboardMapping(FUser, keycode, perKeycode, saved, 1);
  XFree(saved);
  XSync(FUser, Xlib::FalseValue);
  ASSERT_TRUE(arrived);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].WParam, WPARAM('A'));
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].WParam, WPARAM(0xE9));
  EXPECT_EQ(ups[0].WParam, WPARAM('A'));
  EXPECT_TRUE(composed);
  ASSERT_EQ(composedChars.size(), 1u);
  EXPECT_EQ(composedChars[0].WParam, WPARAM(0xE9));
  ASSERT_EQ(composedDowns.size(), 1u);
  EXPECT_EQ(composedDowns[0].WParam, WPARAM('E'));
  // The keypad's * is its own key.
  FLog.clear();
  const KeyCode multiply = XKeysymToKeycode(FUser, XK_KP_Multiply);
  XTestFakeKeyEvent(FUser, multiply, Xlib::TrueValue, CurrentTime);
  XTestFakeKeyEvent(FUser, multiply, Xlib::FalseValue, CurrentTime);
  ASSERT_TRUE(PumpUntil([&] { return !Entries(WM_KEYUP).empty(); }));
  EXPECT_EQ(Entries(WM_KEYDOWN)[0].WParam, WPARAM(VK_MULTIPLY));
  ASSERT_EQ(Entries(WM_CHAR).size(), 1u);
  EXPECT_EQ(Entries(WM_CHAR)[0].WParam, WPARAM('*'));
}

// The input method opens once the first frame is on the screen, or at the first key when that
// comes sooner; either way a dead key composes with the next key, the first key typed included.
TEST_F(X11Backend, TheInputMethodOpenedAtTheFirstKeyTakesThatKey) {
  const HWND form = Make(0, TRect(50, 50, 150, 150), nullptr, clWhite);
  ShowAndWait(form);
  Focus(form);
  ExpectDeadAcuteComposes();
}

TEST_F(X11Backend, TheInputMethodOpenedAfterTheFirstFrameServesTheWindowsMadeBefore) {
  const HWND form = Make(0, TRect(50, 50, 150, 150), nullptr, clWhite);
  ShowAndWait(form);
  Focus(form);
  // The loop's first wait after the frame; the work queued behind the input method's wakes it.
  bool opened = false;
  RunAfterFirstFrame(
      [&] {
        opened = true;
        PostMessage(form, WM_NULL, 0, 0);
      },
      this);
  while (!opened) {
    WaitMessage();
    PumpOnce();
  }
  ExpectDeadAcuteComposes();
}

TEST_F(X11Backend, WindowManagerProtocolsCloseAnswerPingsAndTakeTheFocus) {
  const HWND form = Make(0, TRect(10, 10, 60, 60), nullptr, clWhite);
  ShowAndWait(form);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = FBackend->NativeWindow(form);
  event.xclient.message_type = XInternAtom(FUser, "WM_PROTOCOLS", Xlib::FalseValue);
  event.xclient.format = 32;
  event.xclient.data.l[0] = AtomOf("WM_DELETE_WINDOW");
  XSendEvent(FUser, event.xclient.window, Xlib::FalseValue, 0, &event);
  ASSERT_TRUE(PumpUntil([&] { return !Entries(WM_CLOSE).empty(); }));
  EXPECT_EQ(Entries(WM_CLOSE)[0].Wnd, form);
  // A window manager's ping comes back to the root.
  const Window root = DefaultRootWindow(FUser);
  XSelectInput(FUser, root, SubstructureNotifyMask);
  event.xclient.data.l[0] = AtomOf("_NET_WM_PING");
  event.xclient.data.l[1] = 4242;
  event.xclient.data.l[2] = static_cast<long>(event.xclient.window);
  XSendEvent(FUser, event.xclient.window, Xlib::FalseValue, 0, &event);
  XEvent reply{};
  const bool answered = PumpUntil([&] {
    XSync(FUser, Xlib::FalseValue);
    while (XPending(FUser) > 0) {
      XNextEvent(FUser, &reply);
      if (reply.type == ClientMessage && reply.xclient.window == root) return true;
    }
    return false;
  });
  XSelectInput(FUser, root, 0);
  ASSERT_TRUE(answered);
  EXPECT_EQ(reply.xclient.data.l[0], AtomOf("_NET_WM_PING"));
  EXPECT_EQ(reply.xclient.data.l[1], 4242);
  // Offered the focus, a window that takes activation takes it.
  XSetInputFocus(FUser, PointerRoot, RevertToPointerRoot, CurrentTime);
  event.xclient.data.l[0] = AtomOf("WM_TAKE_FOCUS");
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(FUser, event.xclient.window, Xlib::FalseValue, 0, &event);
  EXPECT_TRUE(PumpUntil([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FUser, &focus, &revert);
    return focus == FBackend->NativeWindow(form);
  }));
}

TEST_F(X11Backend, MovesByAnotherClientReachTheLayer) {
  const HWND form = Make(WS_THICKFRAME, TRect(10, 10, 110, 60), nullptr, clWhite);
  ShowAndWait(form);
  // As a window manager would: the window moved and sized from outside.
  XMoveResizeWindow(FUser, FBackend->NativeWindow(form), 300, 200, 150, 90);
  ASSERT_TRUE(PumpUntil([&] {
    TRect r;
    GetWindowRect(form, r);
    return r == TRect(300, 200, 450, 290);
  }));
  EXPECT_FALSE(Entries(WM_SIZE).empty());
  // Our own moves are not reported back as moves of someone else (a window manager's answer to
  // one included).
  FLog.clear();
  SetWindowPos(form, nullptr, 200, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_TRUE(PumpUntil([&] {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(FUser, XOf(form), DefaultRootWindow(FUser), 0, 0, &x, &y, &child);
    return x == 200 && y == 300;
  }));
  PumpOnce();
  TRect r;
  GetWindowRect(form, r);
  EXPECT_EQ(r, TRect(200, 300, 350, 390));
  EXPECT_EQ(Entries(WM_MOVE).size(), 1u);
}

TEST_F(X11Backend, XftDpiIsReadAndItsChangeReachesTheWindows) {
  const Atom resources = XA_RESOURCE_MANAGER;
  SetRootText(resources, "Xft.antialias:\t1\nXft.dpi:\t144\n");
  {
    // Read when the display opens.
    TX11Backend other;
    EXPECT_EQ(other.ScreenDPI(), 144);
  }
  const HWND form = Make(0, TRect(10, 20, 110, 70), nullptr, clWhite);
  ShowAndWait(form);
  ASSERT_TRUE(PumpUntil([&] { return FBackend->ScreenDPI() == 144; }));
  FLog.clear();
  SetRootText(resources, "Xft.dpi:\t192\n");
  const bool changed = PumpUntil([&] { return !Entries(WM_DPICHANGED).empty(); });
  XDeleteProperty(FUser, DefaultRootWindow(FUser), resources);
  XSync(FUser, Xlib::FalseValue);
  ASSERT_TRUE(changed);
  EXPECT_EQ(Entries(WM_DPICHANGED)[0].WParam, MAKEWPARAM(192, 192));
  // From 144 to 192: a third larger, from the same corner.
  EXPECT_EQ(FOffered, TRect(10, 20, 10 + 133, 20 + 67));
  EXPECT_FALSE(Entries(WM_SETTINGCHANGE).empty());
  EXPECT_EQ(GetDpiForMonitor(MonitorFromPoint(TPoint(0, 0), MONITOR_DEFAULTTOPRIMARY)), 192);
  // Removed: back to 96.
  ASSERT_TRUE(PumpUntil([&] { return FBackend->ScreenDPI() == 96; }));
}

TEST_F(X11Backend, MonitorsOfXvfbAndTheWorkArea) {
  const std::vector<HMONITOR> monitors = EnumDisplayMonitors();
  ASSERT_EQ(monitors.size(), 1u);
  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfo(monitors[0], info));
  EXPECT_EQ(info.rcMonitor, TRect(0, 0, 1280, 1024));
  EXPECT_EQ(info.rcWork, TRect(0, 0, 1280, 1024));
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  // A window manager's work area, clipped to the monitor.
  const HWND listener = CreateWindow(u"Probe", u"", true);
  const Window root = DefaultRootWindow(FUser);
  const Atom workArea = XInternAtom(FUser, "_NET_WORKAREA", Xlib::FalseValue);
  // A window manager's own value goes back afterwards: the later tests on this display rely on it.
  const std::vector<long> managers = Property(root, "_NET_WORKAREA", XA_CARDINAL);
  const long area[] = {0, 30, 1400, 900};
  XChangeProperty(FUser, root, workArea, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
  const bool changed = PumpUntil([&] { return !Entries(WM_DISPLAYCHANGE).empty(); });
  GetMonitorInfo(EnumDisplayMonitors()[0], info);
  if (managers.empty())
    XDeleteProperty(FUser, root, workArea);
  else
    XChangeProperty(FUser, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(managers.data()), static_cast<int>(managers.size()));
  XSync(FUser, Xlib::FalseValue);
  ASSERT_TRUE(changed);
  EXPECT_EQ(Entries(WM_DISPLAYCHANGE)[0].Wnd, listener);
  EXPECT_EQ(info.rcWork, TRect(0, 30, 1280, 930));
}

TEST_F(X11Backend, PropertiesAWindowManagerReadsAreSetAndReadBack) {
  const HWND owner = Make(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, TRect(10, 10, 210, 160), nullptr, clWhite);
  SetWindowText(owner, u"Ünïcode title");
  const HWND tool = Make(WS_CAPTION, TRect(20, 20, 80, 80), owner, clWhite, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  const HWND popup = Make(WS_POPUP, TRect(30, 30, 50, 50), owner, clWhite, WS_EX_TRANSPARENT);
  // The pointer passes through a transparent window: its input shape is empty.
  int inputRects = -1, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(FUser, FBackend->NativeWindow(popup), ShapeInput, &inputRects, &ordering);
  if (rects) XFree(rects);
  EXPECT_EQ(inputRects, 0);
  EXPECT_EQ(Property(tool, "_NET_WM_WINDOW_TYPE", XA_ATOM), std::vector<long>{AtomOf("_NET_WM_WINDOW_TYPE_UTILITY")});
  EXPECT_EQ(Property(owner, "_NET_WM_WINDOW_TYPE", XA_ATOM), std::vector<long>{AtomOf("_NET_WM_WINDOW_TYPE_NORMAL")});
  Window transientFor = 0;
  ASSERT_TRUE(XGetTransientForHint(FUser, FBackend->NativeWindow(tool), &transientFor));
  EXPECT_EQ(transientFor, FBackend->NativeWindow(owner));
  XWindowAttributes attributes{};
  XGetWindowAttributes(FUser, FBackend->NativeWindow(popup), &attributes);
  EXPECT_TRUE(attributes.override_redirect);
  XGetWindowAttributes(FUser, FBackend->NativeWindow(owner), &attributes);
  EXPECT_FALSE(attributes.override_redirect);
  // States: on top and out of the taskbar; maximised.
  EXPECT_EQ(Property(tool, "_NET_WM_STATE", XA_ATOM),
            (std::vector<long>{AtomOf("_NET_WM_STATE_ABOVE"), AtomOf("_NET_WM_STATE_SKIP_TASKBAR")}));
  // Written while no window manager manages the window; a window manager's own once it does.
  const auto states = [&](HWND AWnd) {
    const std::vector<long> list = Property(AWnd, "_NET_WM_STATE", XA_ATOM);
    return std::set<long>(list.begin(), list.end());
  };
  const std::set<long> maximized{AtomOf("_NET_WM_STATE_MAXIMIZED_VERT"), AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ")};
  ShowWindow(owner, SW_SHOWMAXIMIZED);
  // Shown: a window manager has placed the window and taken its states on, so the restore below
  // undoes its maximising rather than racing the placement it may still hold back.
  EXPECT_TRUE(PumpUntil([&] {
    const std::set<long> now = states(owner);
    XWindowAttributes shown{};
    XGetWindowAttributes(FUser, FBackend->NativeWindow(owner), &shown);
    return shown.map_state == IsViewable && std::includes(now.begin(), now.end(), maximized.begin(), maximized.end());
  }));
  ShowWindow(owner, SW_RESTORE);
  EXPECT_TRUE(PumpUntil([&] {
    const std::set<long> now = states(owner);
    return !now.contains(*maximized.begin()) && !now.contains(*maximized.rbegin());
  }));
  // Motif hints: a sizable captioned window with a menu; the tool window without close when its
  // class says so.
  const long move = 4, resize = 2, close = 32, border = 2, resizeBorder = 4, title = 8, menu = 16;
  EXPECT_EQ(Property(owner, "_MOTIF_WM_HINTS", AtomOf("_MOTIF_WM_HINTS")),
            (std::vector<long>{3, move | resize | close, border | resizeBorder | title | menu, 0, 0}));
  RegisterClass(u"Fixed", {}, CS_NOCLOSE);
  const HWND fixed = CreateWindowEx(0, u"Fixed", u"", WS_BORDER, 0, 0, 30, 30, nullptr);
  EXPECT_EQ(Property(fixed, "_MOTIF_WM_HINTS", AtomOf("_MOTIF_WM_HINTS")),
            (std::vector<long>{3, move, border, 0, 0}));
  XSizeHints size{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(FUser, FBackend->NativeWindow(fixed), &size, &supplied));
  EXPECT_TRUE((size.flags & PMinSize) && (size.flags & PMaxSize));
  EXPECT_EQ(size.max_width, 30);
  // Opacity, title, pid, class.
  SetLayeredWindowAttributes(owner, clNone, 128, LWA_ALPHA);
  const std::vector<long> opacity = Property(owner, "_NET_WM_WINDOW_OPACITY", XA_CARDINAL);
  ASSERT_EQ(opacity.size(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(opacity[0]), 0x80808080u);
  EXPECT_EQ(Property(owner, "_NET_WM_PID", XA_CARDINAL), std::vector<long>{long(::getpid())});
  XClassHint classHint{};
  ASSERT_TRUE(XGetClassHint(FUser, FBackend->NativeWindow(owner), &classHint));
  EXPECT_STREQ(classHint.res_class, "SkinEditor");
  XFree(classHint.res_name);
  XFree(classHint.res_class);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(FUser, FBackend->NativeWindow(owner), AtomOf("_NET_WM_NAME"), 0, 64, Xlib::FalseValue,
                     AtomOf("UTF8_STRING"), &type, &format, &count, &after, &data);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "Ünïcode title");
  XFree(data);
  std::vector<long> protocols;
  Atom* list = nullptr;
  int listed = 0;
  ASSERT_TRUE(XGetWMProtocols(FUser, FBackend->NativeWindow(owner), &list, &listed));
  for (int i = 0; i < listed; ++i) protocols.push_back(static_cast<long>(list[i]));
  XFree(list);
  EXPECT_EQ(protocols, (std::vector<long>{AtomOf("WM_DELETE_WINDOW"), AtomOf("WM_TAKE_FOCUS"), AtomOf("_NET_WM_PING")}));
}

TEST_F(X11Backend, CaptureGrabsThePointerUntilReleased) {
  const auto otherMayGrab = [this] {
    const int result = XGrabPointer(FUser, DefaultRootWindow(FUser), Xlib::FalseValue, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, Xlib::NoneValue, Xlib::NoneValue, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(FUser, CurrentTime);
    XSync(FUser, Xlib::FalseValue);
    return result == GrabSuccess;
  };
  // A popup just shown, the only window of ours, holds the capture at once: before the server
  // reported it mapped.
  const HWND popup = Make(WS_POPUP, TRect(300, 300, 340, 340), nullptr, clWhite);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  SetCapture(popup);
  EXPECT_EQ(GetCapture(), popup);
  EXPECT_FALSE(otherMayGrab());
  DestroyWindow(popup);
  EXPECT_TRUE(otherMayGrab());

  const HWND form = Make(0, TRect(10, 10, 110, 110), nullptr, clWhite);
  ShowAndWait(form);
  SetCapture(form);
  FBackend->Sync();
  EXPECT_EQ(GetCapture(), form);
  EXPECT_FALSE(otherMayGrab());
  // A press far outside the window still comes, in the capture's client coordinates.
  XTestFakeMotionEvent(FUser, -1, 600, 700, CurrentTime);
  XTestFakeButtonEvent(FUser, 3, Xlib::TrueValue, CurrentTime);
  XTestFakeButtonEvent(FUser, 3, Xlib::FalseValue, CurrentTime);
  ASSERT_TRUE(PumpUntil([&] { return !Entries(WM_RBUTTONDOWN).empty(); }));
  EXPECT_EQ(GET_X_LPARAM(Entries(WM_RBUTTONDOWN)[0].LParam), 590);
  ReleaseCapture();
  FBackend->Sync();
  EXPECT_TRUE(otherMayGrab());
  // Held by another program, the grab is refused: the capture is lost at once.
  XGrabPointer(FUser, DefaultRootWindow(FUser), Xlib::FalseValue, ButtonPressMask, GrabModeAsync, GrabModeAsync,
               Xlib::NoneValue, Xlib::NoneValue, CurrentTime);
  XSync(FUser, Xlib::FalseValue);
  FLog.clear();
  SetCapture(form);
  XUngrabPointer(FUser, CurrentTime);
  XSync(FUser, Xlib::FalseValue);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Entries(WM_CAPTURECHANGED).size(), 1u);
}

TEST_F(X11Backend, PresentsWithoutSharedMemoryToo) {
  ::setenv("SKINEDITOR_NO_SHM", "1", 1);
  TX11Backend plain;
  ::unsetenv("SKINEDITOR_NO_SHM");
  EXPECT_TRUE(FBackend->SharedMemory());
  EXPECT_FALSE(plain.SharedMemory());
  FinalizeWindows();
  InitializeWindows(&plain);
  RegisterClass(u"Plain", TWindowProc::FromCallable([](HWND AWnd, uint32_t AMsg, WPARAM W, LPARAM L) -> LRESULT {
                  if (AMsg != WM_PAINT) return DefWindowProc(AWnd, AMsg, W, L);
                  PAINTSTRUCT paint;
                  HDC dc = BeginPaint(AWnd, paint);
                  HBRUSH brush = CreateSolidBrush(clLime);
                  FillRect(dc, paint.rcPaint, brush);
                  DeleteObject(brush);
                  EndPaint(AWnd, paint);
                  return 0;
                }));
  const HWND form = CreateWindowEx(0, u"Plain", u"", WS_VISIBLE, 400, 300, 60, 40, nullptr);
  const Window native = plain.NativeWindow(form);
  const auto deadline = std::chrono::steady_clock::now() + Patience;
  uint32_t pixel = 0;
  while (std::chrono::steady_clock::now() < deadline && pixel != 0xFF00FF00u) {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(FUser, native, &attributes) && attributes.map_state == IsViewable) {
      InvalidateRect(form, nullptr, false);
      while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
      plain.Sync();
      pixel = ScreenPixel(420, 310);
    }
    pollfd entry{plain.EventDescriptor(), POLLIN, 0};
    ::poll(&entry, 1, 10);
  }
  EXPECT_EQ(pixel, 0xFF00FF00u);
  EXPECT_GT(plain.Presents(), 0u);
  FinalizeWindows();
  InitializeWindows(FBackend.get());
}

TEST_F(X11Backend, TwoMonitorsEachWithItsPartOfTheWorkArea) {
  if (FWindowManager) GTEST_SKIP() << "a window manager keeps the work area itself";
  // A second monitor over the right half, as a second output would give. Xvfb sends no
  // notification for a monitor set by a client: the work area's change below makes the backend
  // read them again.
  const Window root = DefaultRootWindow(FUser);
  XRRMonitorInfo* monitor = XRRAllocateMonitor(FUser, 0);
  monitor->name = XInternAtom(FUser, "SKINEDITOR-TEST", Xlib::FalseValue);
  monitor->x = 640;
  monitor->width = 640;
  monitor->height = 1024;
  monitor->mwidth = 170;
  monitor->mheight = 270;
  XRRSetMonitor(FUser, root, monitor);
  const Atom workArea = XInternAtom(FUser, "_NET_WORKAREA", Xlib::FalseValue);
  const long area[] = {0, 0, 1280, 1000};  // a panel along the bottom of both
  XChangeProperty(FUser, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(area), 4);
  XSync(FUser, Xlib::FalseValue);
  const bool changed = PumpUntil([&] { return EnumDisplayMonitors().size() == 2; });
  std::vector<MONITORINFO> infos;
  for (HMONITOR each : EnumDisplayMonitors()) GetMonitorInfo(each, infos.emplace_back());
  XRRDeleteMonitor(FUser, root, monitor->name);
  XFree(monitor);
  XDeleteProperty(FUser, root, workArea);
  XSync(FUser, Xlib::FalseValue);
  ASSERT_TRUE(changed);
  ASSERT_EQ(infos.size(), 2u);
  std::sort(infos.begin(), infos.end(),
            [](const MONITORINFO& A, const MONITORINFO& B) { return A.rcMonitor.Left < B.rcMonitor.Left; });
  // Xvfb keeps its own monitor over the whole screen beside the one set.
  EXPECT_EQ(infos[0].rcMonitor, TRect(0, 0, 1280, 1024));
  EXPECT_EQ(infos[1].rcMonitor, TRect(640, 0, 1280, 1024));
  EXPECT_EQ(infos[0].rcWork, TRect(0, 0, 1280, 1000));
  EXPECT_EQ(infos[1].rcWork, TRect(640, 0, 1280, 1000));
  EXPECT_EQ(infos[0].dwFlags + infos[1].dwFlags, MONITORINFOF_PRIMARY);
  ASSERT_TRUE(PumpUntil([&] { return EnumDisplayMonitors().size() == 1; }));
}

TEST_F(X11Backend, AnotherProgramTakingTheFocusDeactivates) {
  const HWND form = Make(0, TRect(50, 50, 150, 150), nullptr, clWhite);
  ShowAndWait(form);
  SetActiveWindow(form);
  ASSERT_TRUE(PumpUntil([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FUser, &focus, &revert);
    return focus == FBackend->NativeWindow(form);
  }));
  ASSERT_EQ(GetForegroundWindow(), form);
  const Window other = XCreateSimpleWindow(FUser, DefaultRootWindow(FUser), 400, 400, 50, 50, 0, 0, 0);
  XMapWindow(FUser, other);
  XSync(FUser, Xlib::FalseValue);
  const bool focused = PumpUntil([&] {
    // Errors (the window not yet viewable) go to the backend's handler, which only records them.
    XSetInputFocus(FUser, other, RevertToParent, CurrentTime);
    XSync(FUser, Xlib::FalseValue);
    return GetForegroundWindow() == nullptr;
  });
  XDestroyWindow(FUser, other);
  XSync(FUser, Xlib::FalseValue);
  EXPECT_TRUE(focused);
  EXPECT_FALSE(Entries(WM_ACTIVATEAPP).empty());
}

TEST_F(X11Backend, WindowManagerStatesComeBackIntoTheLayer) {
  const HWND form = Make(WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX, TRect(50, 50, 150, 150), nullptr, clWhite);
  ShowAndWait(form);
  const long vert = AtomOf("_NET_WM_STATE_MAXIMIZED_VERT"), horz = AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ");
  if (FWindowManager) {
    // A pager asks the window manager (source 2), as the user would through it.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = XOf(form);
    event.xclient.message_type = XInternAtom(FUser, "_NET_WM_STATE", Xlib::FalseValue);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] = vert;
    event.xclient.data.l[2] = horz;
    event.xclient.data.l[3] = 2;
    XSendEvent(FUser, DefaultRootWindow(FUser), Xlib::FalseValue, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
  } else {
    // As a window manager maximising it would: the state first, then the size.
    const long maximized[] = {vert, horz};
    XChangeProperty(FUser, XOf(form), XInternAtom(FUser, "_NET_WM_STATE", Xlib::FalseValue), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(maximized), 2);
    XMoveResizeWindow(FUser, XOf(form), 0, 0, 1280, 1024);
  }
  // The layer takes the state and the place the window manager gave, and asks nothing back.
  const auto onScreen = [&] {
    XWindowAttributes attributes{};
    XGetWindowAttributes(FUser, XOf(form), &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(FUser, XOf(form), DefaultRootWindow(FUser), 0, 0, &x, &y, &child);
    return TRect(x, y, x + attributes.width, y + attributes.height);
  };
  ASSERT_TRUE(PumpUntil([&] {
    TRect r;
    GetWindowRect(form, r);
    return (GetWindowLong(form, GWL_STYLE) & WS_MAXIMIZE) != 0 && r == onScreen() && r.Width() > 600;
  }));
  FLog.clear();
  PumpIdleSecond();
  EXPECT_EQ(Count({WM_SIZE, WM_MOVE}), 0u);
  EXPECT_NE(GetWindowLong(form, GWL_STYLE) & WS_MAXIMIZE, 0u);
}

TEST_F(X11Backend, AWindowOfNoSizeStaysOffTheScreenUntilItHasOne) {
  const HWND form = Make(WS_VISIBLE, TRect(40, 40, 40, 40), nullptr, clRed);
  PumpOnce();
  FBackend->Sync();
  const auto viewable = [&] {
    XWindowAttributes attributes{};
    XGetWindowAttributes(FUser, FBackend->NativeWindow(form), &attributes);
    return attributes.map_state == IsViewable;
  };
  EXPECT_FALSE(viewable());
  SetWindowPos(form, nullptr, 40, 40, 30, 20, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(PumpUntil([&] {
    FBackend->Sync();
    return viewable() && ScreenPixel(45, 45) == 0xFFFF0000u;
  }));
  SetWindowPos(form, nullptr, 40, 40, 0, 20, SWP_NOZORDER | SWP_NOACTIVATE);
  FBackend->Sync();
  EXPECT_FALSE(viewable());
}

// ---- On a user's desktop: focus, window states, input order, keys and text ----

namespace {

// What a window manager leaves on the root to say it runs: a check window naming itself. Dies()
// destroys the window and leaves the root's property behind, as a window manager that crashed does.
class TPretendWindowManager {
 public:
  explicit TPretendWindowManager(Display* ADisplay) : FDisplay(ADisplay) {
    FCheck = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), -10, -10, 1, 1, 0, 0, 0);
    const Atom check = XInternAtom(FDisplay, "_NET_SUPPORTING_WM_CHECK", Xlib::FalseValue);
    XChangeProperty(FDisplay, FCheck, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&FCheck),
                    1);
    XChangeProperty(FDisplay, DefaultRootWindow(FDisplay), check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&FCheck), 1);
    XSync(FDisplay, Xlib::FalseValue);
  }
  ~TPretendWindowManager() {
    Dies();
    XDeleteProperty(FDisplay, DefaultRootWindow(FDisplay),
                    XInternAtom(FDisplay, "_NET_SUPPORTING_WM_CHECK", Xlib::FalseValue));
    XSync(FDisplay, Xlib::FalseValue);
  }
  TPretendWindowManager(const TPretendWindowManager&) = delete;
  TPretendWindowManager& operator=(const TPretendWindowManager&) = delete;
  void Dies() {
    if (FCheck) XDestroyWindow(FDisplay, FCheck);
    FCheck = 0;
    XSync(FDisplay, Xlib::FalseValue);
  }

 private:
  Display* FDisplay;
  Window FCheck = 0;
};

}  // namespace

TEST_F(X11Backend, TheWindowManagerTheFixtureStartedRuns) {
  const char* expected = std::getenv("SKINEDITOR_TEST_WM");
  EXPECT_EQ(FWindowManager, expected != nullptr && *expected != 0) << (expected ? expected : "no window manager");
}

TEST_F(X11Backend, ActivationSettlesOnWhatTheProgramAsked) {
  const uint32_t framed = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
  const HWND a = Make(framed, TRect(100, 100, 300, 250), nullptr, clWhite);
  const HWND b = Make(framed, TRect(400, 100, 600, 250), nullptr, clBlue);
  const HWND c = Make(framed, TRect(700, 100, 800, 200), nullptr, clRed, WS_EX_NOACTIVATE);
  const auto activations = [&] { return Count({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_NCACTIVATE}); };
  // In one pass: a shown and activated, b and c shown without activation.
  ShowWindow(a, SW_SHOWNORMAL);
  SetActiveWindow(a);
  ShowWindow(b, SW_SHOWNOACTIVATE);
  ShowWindow(c, SW_SHOWNA);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(a) && Viewable(b) && Viewable(c) && XFocusIs(a); }));
  // Maps that must not take the focus tell the window manager the user never touched them.
  EXPECT_EQ(Property(b, "_NET_WM_USER_TIME", XA_CARDINAL), std::vector<long>{0});
  EXPECT_EQ(Property(c, "_NET_WM_USER_TIME", XA_CARDINAL), std::vector<long>{0});
  XWMHints* hints = XGetWMHints(FUser, XOf(c));
  ASSERT_NE(hints, nullptr);
  EXPECT_TRUE((hints->flags & InputHint) && !hints->input);
  XFree(hints);
  FLog.clear();
  PumpIdleSecond();
  EXPECT_EQ(activations(), 0u);
  EXPECT_TRUE(XFocusIs(a));
  EXPECT_EQ(GetForegroundWindow(), a);
  // What is typed lands in a.
  TypeKeycode(XKeysymToKeycode(FUser, XK_x));
  ASSERT_TRUE(PumpUntil([&] { return !Entries(WM_KEYUP).empty(); }));
  for (const TEntry& entry : Entries(WM_KEYDOWN)) EXPECT_EQ(entry.Wnd, a);

  // Minimised and restored with another top-level beside it: the window manager may hand the focus
  // on meanwhile; the program's activation of a is where it ends.
  ShowWindow(a, SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return !Viewable(a); }));
  ShowWindow(a, SW_RESTORE);
  SetActiveWindow(a);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(a) && XFocusIs(a) && GetForegroundWindow() == a; }));
  FLog.clear();
  PumpIdleSecond();
  EXPECT_EQ(activations(), 0u);
  EXPECT_TRUE(XFocusIs(a));
  EXPECT_EQ(GetForegroundWindow(), a);
  EXPECT_EQ(GetWindowLong(a, GWL_STYLE) & WS_MINIMIZE, 0u);
}

TEST_F(X11Backend, WindowStatesSettleOnWhatTheProgramLastAsked) {
  const HWND form = Make(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                         TRect(100, 100, 300, 250), nullptr, clWhite);
  ShowAndWait(form);
  // The requests to the window manager, as anything listening on the root sees them.
  const Window root = DefaultRootWindow(FUser);
  XSelectInput(FUser, root, SubstructureNotifyMask);
  const auto style = [&] {
    return static_cast<uint32_t>(GetWindowLong(form, GWL_STYLE)) & (WS_MINIMIZE | WS_MAXIMIZE);
  };
  const auto wmState = [&] { return Property(form, "WM_STATE", XInternAtom(FUser, "WM_STATE", Xlib::FalseValue)); };
  // Normal on the screen: mapped, and so the window manager says.
  const auto normal = [&] {
    return style() == 0 && Viewable(form) && (!FWindowManager || wmState() == std::vector<long>{NormalState, 0});
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ShowWindow(form, SW_MINIMIZE);
    ShowWindow(form, SW_RESTORE);  // before any notice of the minimising came
    ASSERT_TRUE(PumpUntil(normal));
  }
  FLog.clear();
  PumpIdleSecond();
  EXPECT_EQ(Count({WM_SIZE, WM_SHOWWINDOW}), 0u);
  EXPECT_TRUE(normal());

  // Maximised soon after a restore: the window manager is asked once, for both directions.
  ShowWindow(form, SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return !Viewable(form); }));
  ShowWindow(form, SW_RESTORE);
  ShowWindow(form, SW_SHOWMAXIMIZED);
  const long vert = AtomOf("_NET_WM_STATE_MAXIMIZED_VERT"), horz = AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ");
  // A window manager may say maximised before its last resize (metacity first sizes the window to the
  // whole screen, then takes the title bar off): settled is when the program has seen the window fill
  // the work area less the frame.
  const auto fillsWorkArea = [&] {
    if (!FWindowManager) return true;
    std::vector<long> area = Property(root, "_NET_WORKAREA", XA_CARDINAL);
    if (area.empty()) area = {0, 0, DisplayWidth(FUser, DefaultScreen(FUser)), DisplayHeight(FUser, DefaultScreen(FUser))};
    const std::vector<long> frame = Property(form, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    TRect client;
    GetClientRect(form, client);
    return area.size() >= 4 && frame.size() == 4 && client.Width() == area[2] - frame[0] - frame[1] &&
           client.Height() == area[3] - frame[2] - frame[3];
  };
  const auto maximized = [&] {
    const std::vector<long> states = Property(form, "_NET_WM_STATE", XA_ATOM);
    return style() == WS_MAXIMIZE && Viewable(form) &&
           std::find(states.begin(), states.end(), vert) != states.end() &&
           std::find(states.begin(), states.end(), horz) != states.end() && fillsWorkArea();
  };
  ASSERT_TRUE(PumpUntil(maximized));
  FLog.clear();
  PumpIdleSecond();
  EXPECT_EQ(Count({WM_SIZE, WM_SHOWWINDOW}), 0u);
  EXPECT_TRUE(maximized());
  XSelectInput(FUser, root, 0);
  XSync(FUser, Xlib::FalseValue);
  int maximizeRequests = 0;
  while (XPending(FUser) > 0) {
    XEvent event;
    XNextEvent(FUser, &event);
    if (event.type != ClientMessage || event.xclient.window != XOf(form) ||
        event.xclient.message_type != static_cast<Atom>(AtomOf("_NET_WM_STATE")))
      continue;
    const long* data = event.xclient.data.l;
    const bool names = data[1] == vert || data[1] == horz || data[2] == vert || data[2] == horz;
    if (!names) continue;
    ++maximizeRequests;
    EXPECT_TRUE((data[1] == vert && data[2] == horz) || (data[1] == horz && data[2] == vert));
    EXPECT_EQ(data[3], 1);  // a program's request
  }
  // Asked of a window manager that manages the window; written on it when none does.
  EXPECT_EQ(maximizeRequests, FWindowManager ? 1 : 0);
}

TEST_F(X11Backend, AReleaseReachesTheWindowOfItsPressWhateverWasReadBefore) {
  const HWND form = Make(0, TRect(100, 100, 300, 250), nullptr, clWhite);
  const HWND child = Make(WS_CHILD | WS_VISIBLE, TRect(20, 20, 120, 120), form, clRed);
  FOnMessage = [&](HWND AWnd, uint32_t AMsg) {
    if (AWnd == child && AMsg == WM_LBUTTONDOWN) SetCapture(child);
    if (AWnd == child && AMsg == WM_LBUTTONUP) ReleaseCapture();
  };
  ShowAndWait(form);
  Focus(form);
  // A quick flick: press, away off every window, release; all read before the press's handler runs.
  XTestFakeMotionEvent(FUser, -1, 100 + 50, 100 + 50, CurrentTime);
  ReadWithoutTaking();
  FLog.clear();
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  XTestFakeMotionEvent(FUser, -1, 900, 800, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  ReadWithoutTaking();
  ASSERT_TRUE(PumpUntil([&] { return !Entries(WM_LBUTTONUP).empty(); }));
  EXPECT_EQ(Entries(WM_LBUTTONDOWN).at(0).Wnd, child);
  EXPECT_EQ(Entries(WM_LBUTTONUP).at(0).Wnd, child);
  EXPECT_EQ(GetCapture(), nullptr);
  // The next move is no drag: it goes to no window of ours, and the button is up.
  FLog.clear();
  XTestFakeMotionEvent(FUser, -1, 100 + 60, 100 + 60, CurrentTime);
  ASSERT_TRUE(PumpUntil([&] { return !Entries(WM_MOUSEMOVE).empty(); }));
  for (const TEntry& move : Entries(WM_MOUSEMOVE)) EXPECT_EQ(move.WParam & MK_LBUTTON, 0u);
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
}

TEST_F(X11Backend, TwoHundredKeysTypedWhileTheProgramIsBusyKeepTheirText) {
  const HWND form = Make(0, TRect(100, 100, 300, 250), nullptr, clWhite);
  ShowAndWait(form);
  Focus(form);
  FLog.clear();
  std::u16string expected;
  for (int i = 0; i < 200; ++i) {
    const char16_t letter = static_cast<char16_t>(u'a' + i % 26);
    TypeKeycode(XKeysymToKeycode(FUser, XK_a + (letter - u'a')));
    expected.push_back(letter);
  }
  // All of them waiting in the queue before the program takes any.
  ReadWithoutTaking();
  ASSERT_TRUE(PumpUntil([&] { return Entries(WM_KEYUP).size() == 200; }));
  EXPECT_EQ(Entries(WM_KEYDOWN).size(), 200u);
  EXPECT_EQ(Typed(), expected);
}

TEST_F(X11Backend, TextOfKeysWithoutAVirtualKeyArrives) {
  const HWND form = Make(0, TRect(100, 100, 300, 250), nullptr, clWhite);
  ShowAndWait(form);
  Focus(form);
  // é, Ж, ✓ and 😀 on keys of their own, as a layout or a typing tool gives them.
  const TSpareKeys keys(FUser, {XK_eacute, XK_Cyrillic_ZHE, 0x1002713, 0x101F600});
  ASSERT_EQ(keys.Size(), 4u);
  PumpOnce();  // the backend hears of the new mapping before the keys come
  FLog.clear();
  const KeyCode space = XKeysymToKeycode(FUser, XK_space);
  for (size_t i = 0; i < keys.Size(); ++i) {
    TypeKeycode(keys[i]);
    if (i + 1 < keys.Size()) TypeKeycode(space);
  }
  ASSERT_TRUE(PumpUntil([&] { return Entries(WM_KEYUP).size() == 7; }));
  EXPECT_EQ(Typed(), u"é Ж ✓ 😀");
  for (const TEntry& down : Entries(WM_KEYDOWN))
    EXPECT_TRUE(down.WParam == VK_PACKET || down.WParam == VK_SPACE) << down.WParam;
  EXPECT_EQ(Count({WM_SYSCHAR, WM_SYSKEYDOWN}), 0u);
}

// A typing tool's way with characters its keyboard lacks (xdotool): one spare keycode, bound to
// each character in turn, pressed and released, then bound to nothing again, announced each time
// by a mapping notice. The program reads the bind's notice, then the key and the unbind together.
TEST_F(X11Backend, CharactersTypedThroughOneRemappedKeycodeArriveInOrder) {
  const HWND form = Make(0, TRect(100, 100, 300, 250), nullptr, clWhite);
  ShowAndWait(form);
  Focus(form);
  int low = 0, high = 0;
  XDisplayKeycodes(FUser, &low, &high);
  int width = 0;
  KeySym* map = XGetKeyboardMapping(FUser, static_cast<KeyCode>(low), high - low + 1, &width);
  KeyCode spare = 0;
  for (int code = high; code > low && !spare; --code) {
    const KeySym* row = map + static_cast<ptrdiff_t>(code - low) * width;
    if (std::all_of(row, row + width, [](KeySym ASym) { return ASym == NoSymbol; })) spare = static_cast<KeyCode>(code);
  }
  XFree(map);
  ASSERT_NE(spare, 0);
  const auto bind = [&](KeySym AKeysym) {
    XChangeKeyboardMapping(FUser, spare, 1, &AKeysym, 1);
    XSync(FUser, Xlib::FalseValue);
  };
  FLog.clear();
  // As such a tool names them: Latin-1 by its keysym, the rest by its Unicode keysym.
  for (const KeySym keysym : {KeySym{XK_eacute}, KeySym{0x1000416}, KeySym{0x1002713}, KeySym{0x101F600}}) {
    bind(keysym);
    ReadWithoutTaking();  // the program hears of the new mapping
    TypeKeycode(spare);
    bind(NoSymbol);       // restored before the program reads the key
    ReadWithoutTaking();
  }
  ASSERT_TRUE(PumpUntil([&] { return Entries(WM_KEYUP).size() == 4; }));
  EXPECT_EQ(Typed(), u"éЖ✓😀");
}

TEST_F(X11Backend, AltGrTypesCharactersNotSystemKeys) {
  const HWND form = Make(0, TRect(100, 100, 300, 250), nullptr, clWhite);
  ShowAndWait(form);
  Focus(form);
  const TSpareKeys keys(FUser, {XK_ISO_Level3_Shift, XK_at});
  ASSERT_EQ(keys.Size(), 2u);
  PumpOnce();
  FLog.clear();
  XTestFakeKeyEvent(FUser, keys[0], Xlib::TrueValue, CurrentTime);
  TypeKeycode(keys[1]);
  XTestFakeKeyEvent(FUser, keys[0], Xlib::FalseValue, CurrentTime);
  ASSERT_TRUE(PumpUntil([&] { return Entries(WM_KEYUP).size() >= 3; }));
  EXPECT_EQ(Typed(), u"@");
  EXPECT_EQ(Count({WM_SYSCHAR, WM_SYSKEYDOWN, WM_SYSKEYUP}), 0u);
  // Ctrl and Alt, as AltGr is where the programs' keyboards come from; both up again after.
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  EXPECT_GE(GetKeyState(VK_MENU), 0);
}

TEST_F(X11Backend, KeysReleasedWhileAnotherWindowHadTheFocusAreUpOnReturn) {
  const HWND form = Make(0, TRect(100, 100, 300, 250), nullptr, clWhite);
  ShowAndWait(form);
  Focus(form);
  // Alt goes down here; the window manager (Alt+Tab) takes the focus, and Alt's release with it.
  const KeyCode alt = XKeysymToKeycode(FUser, XK_Alt_L);
  XTestFakeKeyEvent(FUser, alt, Xlib::TrueValue, CurrentTime);
  ASSERT_TRUE(PumpUntil([&] { return GetKeyState(VK_MENU) < 0; }));
  const Window other = XCreateSimpleWindow(FUser, DefaultRootWindow(FUser), 500, 500, 60, 60, 0, 0, 0);
  XMapWindow(FUser, other);
  const bool away = PumpUntil([&] {
    XSetInputFocus(FUser, other, RevertToParent, CurrentTime);  // an error until it is viewable
    XSync(FUser, Xlib::FalseValue);
    return GetForegroundWindow() == nullptr;
  });
  XTestFakeKeyEvent(FUser, alt, Xlib::FalseValue, CurrentTime);
  // The user comes back with a click.
  XTestFakeMotionEvent(FUser, -1, 150, 150, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  XSync(FUser, Xlib::FalseValue);
  const bool back = PumpUntil([&] { return XFocusIs(form) && GetForegroundWindow() == form; });
  XDestroyWindow(FUser, other);
  XSync(FUser, Xlib::FalseValue);
  ASSERT_TRUE(away);
  ASSERT_TRUE(back);
  EXPECT_TRUE(PumpUntil([&] { return GetAsyncKeyState(VK_MENU) >= 0 && GetKeyState(VK_MENU) >= 0; }));
  FLog.clear();
  TypeKeycode(XKeysymToKeycode(FUser, XK_x));
  ASSERT_TRUE(PumpUntil([&] { return !Entries(WM_KEYUP).empty(); }));
  EXPECT_EQ(Typed(), u"x");
  EXPECT_EQ(Count({WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP}), 0u);
}

TEST_F(X11Backend, ADeadWindowManagerIsNotBelievedIn) {
  if (FWindowManager) GTEST_SKIP() << "needs a display without a window manager";
  const HWND form = Make(WS_CAPTION | WS_MINIMIZEBOX, TRect(100, 100, 300, 250), nullptr, clWhite);
  const HWND other = Make(WS_CAPTION, TRect(400, 100, 500, 200), nullptr, clWhite);
  ShowAndWait(other);
  ShowAndWait(form);
  TPretendWindowManager manager(FUser);
  const auto backendHears = [&] {
    FBackend->Sync();
    PumpOnce();
  };
  backendHears();
  // Believed while its check window lives: minimising asks it, and nobody here acts on that.
  ShowWindow(form, SW_MINIMIZE);
  FBackend->Sync();
  PumpOnce();
  EXPECT_TRUE(Viewable(form));
  ShowWindow(form, SW_RESTORE);
  // Dead: what the program says is what the screen shows, through the server itself.
  manager.Dies();
  backendHears();
  ShowWindow(form, SW_MINIMIZE);
  EXPECT_TRUE(PumpUntil([&] { return !Viewable(form); }));
  SetActiveWindow(other);
  EXPECT_TRUE(PumpUntil([&] { return XFocusIs(other); }));
}

TEST_F(X11Backend, ActivationRequestsNameTheUsersTimeAndAProgramAsSource) {
  std::unique_ptr<TPretendWindowManager> pretended;
  if (!FWindowManager) pretended = std::make_unique<TPretendWindowManager>(FUser);
  const HWND a = Make(WS_CAPTION, TRect(100, 100, 300, 250), nullptr, clWhite);
  const HWND b = Make(WS_CAPTION, TRect(400, 100, 600, 250), nullptr, clWhite);
  ShowAndWait(a);
  ShowAndWait(b);
  // A click on a is the user's last input.
  XTestFakeMotionEvent(FUser, -1, 150, 150, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  ASSERT_TRUE(PumpUntil([&] { return !Entries(WM_LBUTTONUP).empty(); }));
  const Window root = DefaultRootWindow(FUser);
  XSelectInput(FUser, root, SubstructureNotifyMask);
  XSync(FUser, Xlib::FalseValue);
  SetActiveWindow(b);
  XEvent request{};
  const bool seen = PumpUntil([&] {
    while (XPending(FUser) > 0) {
      XNextEvent(FUser, &request);
      if (request.type == ClientMessage && request.xclient.window == XOf(b) &&
          request.xclient.message_type == static_cast<Atom>(AtomOf("_NET_ACTIVE_WINDOW")))
        return true;
    }
    return false;
  });
  XSelectInput(FUser, root, 0);
  ASSERT_TRUE(seen);
  EXPECT_EQ(request.xclient.data.l[0], 1);
  EXPECT_NE(request.xclient.data.l[1], 0);
}

TEST_F(X11Backend, ASyntheticConfigureGivesOnlyThePlace) {
  const HWND form = Make(WS_THICKFRAME, TRect(100, 100, 500, 400), nullptr, clWhite);
  ShowAndWait(form);
  XEvent event{};
  event.xconfigure.type = ConfigureNotify;
  event.xconfigure.event = event.xconfigure.window = XOf(form);
  event.xconfigure.x = 120;
  event.xconfigure.y = 130;
  event.xconfigure.width = 20000;
  event.xconfigure.height = 20000;
  XSendEvent(FUser, XOf(form), Xlib::FalseValue, StructureNotifyMask, &event);
  ASSERT_TRUE(PumpUntil([&] {
    TRect r;
    GetWindowRect(form, r);
    return r.TopLeft() == TPoint(120, 130);
  }));
  TRect r;
  GetWindowRect(form, r);
  EXPECT_EQ(r.Size(), TSize(400, 300));
}

namespace {
void KeepOpenWork() { std::fputs("keeping the open work\n", stderr); }
}  // namespace

TEST(X11DisplayLost, TheProgramEndsThroughItsOwnHandlerAndHook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TX11Backend backend;
        InitializeWindows(&backend);
        SetDisplayLostHook(&KeepOpenWork);
        RegisterClass(u"Lost", {});
        const HWND form = CreateWindowEx(0, u"Lost", u"", WS_VISIBLE, 10, 10, 50, 50, nullptr);
        // Another client ends the connection, as a server going away would.
        Display* other = XOpenDisplay(nullptr);
        XKillClient(other, backend.NativeWindow(form));
        XSync(other, Xlib::FalseValue);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
          TMsg msg;
          while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
          backend.Sync();
        }
        std::_Exit(0);
      },
      testing::ExitedWithCode(1), "connection to the X display \".*\" was lost.*keeping the open work");
}

namespace {

// An Xvfb of the test's own, which it may kill: started on a display the server picks, ended with
// the object (or earlier, by the test).
class TOwnServer {
 public:
  TOwnServer() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
      ::dup2(ready[1], 3);
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, STDERR_FILENO);  // its notes on the display numbers it tried
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "320x240x24", "-nolisten", "tcp", nullptr);
      std::_Exit(127);
    }
    ::close(ready[1]);
    // The server writes its display's number once it takes connections.
    char digits[16] = {};
    size_t length = 0;
    pollfd entry{ready[0], POLLIN, 0};
    while (length < sizeof digits - 1 && ::poll(&entry, 1, 60'000) > 0) {
      const ssize_t got = ::read(ready[0], digits + length, 1);
      if (got <= 0 || digits[length] == '\n') break;
      length += static_cast<size_t>(got);
    }
    ::close(ready[0]);
    if (length > 0) FName = ":" + std::string(digits, length);
  }
  ~TOwnServer() { Kill(); }
  TOwnServer(const TOwnServer&) = delete;
  TOwnServer& operator=(const TOwnServer&) = delete;
  const std::string& Name() const { return FName; }
  pid_t Pid() const { return FPid; }
  void Kill() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    FPid = -1;
  }

 private:
  pid_t FPid = -1;
  std::string FName;
};

}  // namespace

// The server dies while another thread sits in a read of standard input (a command pipe), holding
// its stream's lock: the program still ends, saying which display it lost.
TEST(X11DisplayLost, AThreadBlockedOnStandardInputDoesNotKeepTheProgramAlive) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TOwnServer server;
  ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
  const pid_t serverPid = server.Pid();
  EXPECT_EXIT(
      {
        // A hang fails the test instead of stopping it.
        ::alarm(60);
        int input[2];
        if (::pipe(input) != 0 || ::dup2(input[0], STDIN_FILENO) < 0) std::_Exit(2);
        std::thread reader([] { std::fgetc(stdin); });  // nobody writes: it waits for good
        reader.detach();
        TX11Backend backend(server.Name());
        InitializeWindows(&backend);
        RegisterClass(u"Lost", {});
        CreateWindowEx(0, u"Lost", u"", WS_VISIBLE, 10, 10, 50, 50, nullptr);
        TMsg msg;
        while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
        std::printf("output still buffered\n");
        ::kill(serverPid, SIGKILL);
        for (;;) {
          while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
          backend.Sync();
        }
      },
      // (The death test's process starts a server of its own, on another display.)
      testing::ExitedWithCode(1), "connection to the X display \":[0-9]+\" was lost");
}

// Pixels a paint outside the loop presents reach the server at once, though nothing of ours reads
// or writes the connection afterwards.
TEST_F(X11Backend, APaintOutsideTheLoopReachesTheScreenWithoutTheLoop) {
  const HWND form = Make(0, TRect(200, 150, 260, 190), nullptr, clWhite);
  ShowAndWait(form);
  FColors[form] = clRed;
  InvalidateRect(form, nullptr, false);
  UpdateWindow(form);
  const auto deadline = std::chrono::steady_clock::now() + Patience;
  unsigned long pixel = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    XImage* image = XGetImage(FUser, DefaultRootWindow(FUser), 230, 170, 1, 1, AllPlanes, ZPixmap);
    pixel = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
    if (image) XDestroyImage(image);
    if (pixel == 0xFF0000) break;
    pollfd entry{ConnectionNumber(FUser), POLLIN, 0};
    ::poll(&entry, 1, 10);
  }
  EXPECT_EQ(pixel, 0xFF0000u);
}

// The wait for a put's completion reads the connection: what it read is served by the next pass,
// and the pass after that reads the connection again.
TEST_F(X11Backend, EventsReadWhileAPutIsAwaitedAreServedAndLaterOnesToo) {
  const HWND form = Make(0, TRect(10, 10, 60, 60), nullptr, clWhite);
  ShowAndWait(form);
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = FBackend->NativeWindow(form);
  close.xclient.message_type = XInternAtom(FUser, "WM_PROTOCOLS", Xlib::FalseValue);
  close.xclient.format = 32;
  close.xclient.data.l[0] = AtomOf("WM_DELETE_WINDOW");
  FLog.clear();
  InvalidateRect(form, nullptr, false);
  PumpOnce();  // painted and put, the completion not read
  XSendEvent(FUser, close.xclient.window, Xlib::FalseValue, 0, &close);
  XSync(FUser, Xlib::FalseValue);
  FBackend->BeforeDrawing(form);
  PumpOnce();
  EXPECT_EQ(Entries(WM_CLOSE).size(), 1u);
  XSendEvent(FUser, close.xclient.window, Xlib::FalseValue, 0, &close);
  XSync(FUser, Xlib::FalseValue);
  PumpOnce();
  EXPECT_EQ(Entries(WM_CLOSE).size(), 2u);
}
