#pragma once
// The tests' hands on a display: input through XTest (clicks, drags, wheel notches with modifiers,
// keys and text), windows found by title and WM_CLASS, a window closed through the window manager
// with Alt+F4. On its own connection. Every wait ends on an X event (a window made, mapped,
// renamed, gone, a property changed) or after 60 s; none sleeps a fixed time.
// Include it after the program's headers: it brings Xlib's.

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/System/Types.h"
#include "Platform/Windows/X11/XlibWrapper.h"

class TXDriver {
 public:
  static constexpr auto kWaitCap = std::chrono::seconds(60);

  // Modifiers held around a key, a click or a wheel notch.
  enum TModifier : uint32_t { kShift = 1, kControl = 2, kAlt = 4, kSuper = 8 };

  // Installs an error handler that lets errors pass (a window may go between finding and asking
  // it); the one before comes back with the driver.
  TXDriver() : FDpy(XOpenDisplay(nullptr)), FFormerHandler(XSetErrorHandler(IgnoreError)) {
    if (!FDpy) return;
    FRoot = DefaultRootWindow(FDpy);
    XSelectInput(FDpy, FRoot, SubstructureNotifyMask | PropertyChangeMask);
    XSync(FDpy, Xlib::FalseValue);
  }
  ~TXDriver() {
    if (FDpy) {
      // The spare keycodes given back, as the keyboard was.
      std::vector<KeySym> none(static_cast<size_t>(FSpareWidth), NoSymbol);
      for (const auto& [sym, code] : FSpares) XChangeKeyboardMapping(FDpy, code, FSpareWidth, none.data(), 1);
      XCloseDisplay(FDpy);
    }
    XSetErrorHandler(FFormerHandler);
  }
  TXDriver(const TXDriver&) = delete;
  TXDriver& operator=(const TXDriver&) = delete;

  bool Connected() const { return FDpy != nullptr; }
  Display* Dpy() const { return FDpy; }
  Atom AtomOf(const char* AName) const { return XInternAtom(FDpy, AName, Xlib::FalseValue); }

  // ---- Pointer -----------------------------------------------------------------------------------

  void MoveTo(const TPoint& AAt) {
    XTestFakeMotionEvent(FDpy, -1, AAt.X, AAt.Y, CurrentTime);
    Settle([&](int32_t AX, int32_t AY, unsigned) { return AX == AAt.X && AY == AAt.Y; });
  }
  void Press(uint32_t AButton = 1) { Button(AButton, true); }
  void Release(uint32_t AButton = 1) { Button(AButton, false); }
  // ACount clicks of AButton at AAt (2: a double click), with AModifiers held.
  void Click(const TPoint& AAt, uint32_t AButton = 1, int32_t ACount = 1, uint32_t AModifiers = 0) {
    MoveTo(AAt);
    Hold(AModifiers, true);
    for (int32_t i = 0; i < ACount; ++i) {
      Button(AButton, true);
      Button(AButton, false);
    }
    Hold(AModifiers, false);
  }
  // Presses at AFrom, moves to ATo in ASteps even steps and releases there. AMidway runs before the
  // release with the button held (a key pressed mid-drag, a screenshot).
  void Drag(const TPoint& AFrom, const TPoint& ATo, int32_t ASteps = 8, const std::function<void()>& AMidway = {}) {
    MoveTo(AFrom);
    Button(1, true);
    for (int32_t i = 1; i <= ASteps; ++i)
      MoveTo(TPoint(AFrom.X + (ATo.X - AFrom.X) * i / ASteps, AFrom.Y + (ATo.Y - AFrom.Y) * i / ASteps));
    if (AMidway) AMidway();
    Button(1, false);
  }
  // ANotches of the wheel at AAt: positive away from the user (up), negative towards.
  void Wheel(const TPoint& AAt, int32_t ANotches, uint32_t AModifiers = 0) {
    MoveTo(AAt);
    Hold(AModifiers, true);
    for (int32_t i = 0; i < std::abs(ANotches); ++i) {
      Button(ANotches > 0 ? 4 : 5, true);
      Button(ANotches > 0 ? 4 : 5, false);
    }
    Hold(AModifiers, false);
  }

  // ---- Keys --------------------------------------------------------------------------------------

  // One key pressed and released with AModifiers held (Key(XK_s, kControl) is Ctrl+S).
  void Key(KeySym AKey, uint32_t AModifiers = 0) {
    Hold(AModifiers, true);
    KeyCodeOf(AKey, [this](KeyCode ACode, bool AShifted) {
      if (AShifted) FakeKey(XK_Shift_L, true);
      FakeKeyCode(ACode, true);
      FakeKeyCode(ACode, false);
      if (AShifted) FakeKey(XK_Shift_L, false);
    });
    Hold(AModifiers, false);
    XSync(FDpy, Xlib::FalseValue);
  }
  void KeyDown(KeySym AKey) { FakeKey(AKey, true); }
  void KeyUp(KeySym AKey) { FakeKey(AKey, false); }
  // Text as the keyboard types it, character by character (UTF-8); a character the keyboard has no
  // key for goes through a spare keycode mapped for it until the driver goes (a client reads the
  // mapping when it handles the key, maybe well after the key went in).
  void Type(const std::string& AText) {
    for (size_t i = 0; i < AText.size();) {
      const uint32_t code = NextCodePoint(AText, i);
      Key(code < 0x100 ? static_cast<KeySym>(code) : static_cast<KeySym>(0x01000000u | code));
    }
  }

  // ---- Windows -----------------------------------------------------------------------------------

  // A window's title: _NET_WM_NAME (UTF-8), else WM_NAME; nullopt when it has neither.
  std::optional<std::string> Title(Window AWindow) {
    if (auto text = TextProperty(AWindow, AtomOf("_NET_WM_NAME"))) return text;
    return TextProperty(AWindow, XA_WM_NAME);
  }
  // The class part of WM_CLASS (its second string).
  std::string ClassOf(Window AWindow) {
    XClassHint hint{};
    if (!XGetClassHint(FDpy, AWindow, &hint)) return {};
    std::string name = hint.res_class ? hint.res_class : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return name;
  }
  // Every window with a title, depth first from the root.
  std::vector<Window> TitledWindows() {
    std::vector<Window> found;
    Walk(FRoot, [&](Window AWindow) {
      if (Title(AWindow)) found.push_back(AWindow);
    });
    return found;
  }
  // The window AWindow stands over as a dialog (WM_TRANSIENT_FOR); 0 for a window of its own.
  Window TransientFor(Window AWindow) {
    Window owner = 0;
    return XGetTransientForHint(FDpy, AWindow, &owner) ? owner : 0;
  }
  // A dialog (a window over another) titled ATitle, waiting for one; 0 after 60 s. A main window
  // may carry the same title for a moment while it starts.
  Window WaitForDialog(const std::string& ATitle) {
    return WaitForWindow([&](const std::string& AText) { return AText == ATitle; }, {}, true);
  }
  // The first mapped window whose title ATitle accepts (of class AClass when given; a dialog when
  // ADialog), waiting for one; 0 after 60 s.
  Window WaitForWindow(const std::function<bool(const std::string&)>& ATitle, const std::string& AClass = {},
                       bool ADialog = false) {
    Window found = 0;
    WaitUntil([&] {
      found = 0;
      Walk(FRoot, [&](Window AWindow) {
        if (found) return;
        const auto title = Title(AWindow);
        if (title && ATitle(*title) && Viewable(AWindow) && (AClass.empty() || ClassOf(AWindow) == AClass) &&
            (!ADialog || TransientFor(AWindow) != 0))
          found = AWindow;
      });
      return found != 0;
    });
    return found;
  }
  Window WaitForTitle(const std::string& ATitle, const std::string& AClass = {}) {
    return WaitForWindow([&](const std::string& AText) { return AText == ATitle; }, AClass);
  }
  // Until AWindow's title is one ATitle accepts; false after 60 s (AWindow gone counts as no).
  bool WaitForTitleOf(Window AWindow, const std::function<bool(const std::string&)>& ATitle) {
    Watch(AWindow);
    return WaitUntil([&] {
      const auto title = Title(AWindow);
      return title && ATitle(*title);
    });
  }
  // Until AWindow is no longer on the screen: destroyed, or unmapped (a form hidden).
  bool WaitUntilGone(Window AWindow) {
    Watch(AWindow);
    return WaitUntil([&] { return !Exists(AWindow) || !Viewable(AWindow); });
  }
  // The window's client area on the screen.
  TRect ScreenRect(Window AWindow) {
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(FDpy, AWindow, &root, &x, &y, &width, &height, &border, &depth)) return {};
    XTranslateCoordinates(FDpy, AWindow, FRoot, 0, 0, &x, &y, &child);
    return TRect(x, y, x + static_cast<int32_t>(width), y + static_cast<int32_t>(height));
  }
  // Asks the window manager to activate AWindow and waits until the keyboard's focus is in it.
  bool Activate(Window AWindow) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = AWindow;
    event.xclient.message_type = AtomOf("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: the window manager obeys without a time check
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(FDpy, FRoot, Xlib::FalseValue, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(FDpy, Xlib::FalseValue);
    return WaitForFocus(AWindow);
  }
  // Until the keyboard's focus is in AWindow, put there by the window manager or the program (a
  // dialog shown, or the window a dialog returns to); false after 60 s.
  bool WaitForFocus(Window AWindow) {
    Watch(AWindow);
    return WaitUntil([&] { return HasFocus(AWindow); });
  }
  // Alt+F4 with AWindow active: the window manager turns it into a close request.
  bool CloseByWindowManager(Window AWindow) {
    if (!Activate(AWindow)) return false;
    Key(XK_F4, kAlt);
    return true;
  }
  // Wakes the waits whenever ASelection ("CLIPBOARD") changes hands (through XFixes), so that a wait
  // on what another program reads from the selection ends on that event.
  void WatchSelection(const char* ASelection) {
    XFixesSelectSelectionInput(FDpy, FRoot, AtomOf(ASelection),
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XSync(FDpy, Xlib::FalseValue);
  }
  // The window that owns ASelection now (0: none).
  Window SelectionOwner(const char* ASelection) { return XGetSelectionOwner(FDpy, AtomOf(ASelection)); }
  // A client message of AType to AWindow (the test build's requests).
  void Send(Window AWindow, const char* AType, long AData = 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = AWindow;
    event.xclient.message_type = AtomOf(AType);
    event.xclient.format = 32;
    event.xclient.data.l[0] = AData;
    XSendEvent(FDpy, AWindow, Xlib::FalseValue, NoEventMask, &event);
    XSync(FDpy, Xlib::FalseValue);
  }

  // Runs ADone after each event the driver hears (windows made, mapped, reparented, renamed, gone,
  // the focus moved) until it answers true; false after 60 s. AAlsoWake (a descriptor, such as a
  // pipe another program writes) wakes the check as well.
  bool WaitUntil(const std::function<bool()>& ADone, int AAlsoWake = -1) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitCap;
    for (;;) {
      if (ADone()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      XFlush(FDpy);
      if (XPending(FDpy) == 0) {
        pollfd entries[2] = {{ConnectionNumber(FDpy), POLLIN, 0}, {AAlsoWake, POLLIN, 0}};
        ::poll(entries, AAlsoWake >= 0 ? 2 : 1, static_cast<int>(left.count()));
      }
      while (XPending(FDpy) > 0) {
        XEvent event;
        XNextEvent(FDpy, &event);
        // Windows made later are watched too, so that their titles and children wake the wait.
        if (event.type == CreateNotify) Watch(event.xcreatewindow.window);
        if (event.type == ReparentNotify) Watch(event.xreparent.window);
        // The server gives a later client's window the same number again.
        if (event.type == DestroyNotify) FWatched.erase(event.xdestroywindow.window);
      }
    }
  }

 private:
  static int IgnoreError(Display*, XErrorEvent*) { return 0; }
  // The server takes XTest's input into its queue and handles it later, so a pointer moved before a
  // click could be handled first and the click land where the pointer went next. Each gesture
  // therefore waits (round trips, at most 60 s) until the server shows it done: the pointer there,
  // the button or key down or up.
  void Settle(const std::function<bool(int32_t AX, int32_t AY, unsigned AMask)>& ADone) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitCap;
    do {
      Window root = 0, child = 0;
      int x = 0, y = 0, windowX = 0, windowY = 0;
      unsigned mask = 0;
      XQueryPointer(FDpy, FRoot, &root, &child, &x, &y, &windowX, &windowY, &mask);
      if (ADone(x, y, mask)) return;
    } while (std::chrono::steady_clock::now() < deadline);
  }
  void Button(uint32_t AButton, bool ADown) {
    XTestFakeButtonEvent(FDpy, AButton, ADown ? Xlib::TrueValue : Xlib::FalseValue, CurrentTime);
    const unsigned bit = Button1Mask << (AButton - 1);
    if (AButton <= 5) Settle([&](int32_t, int32_t, unsigned AMask) { return ((AMask & bit) != 0) == ADown; });
  }
  void FakeKey(KeySym AKey, bool ADown) {
    KeyCodeOf(AKey, [&](KeyCode ACode, bool) { FakeKeyCode(ACode, ADown); });
  }
  void FakeKeyCode(KeyCode ACode, bool ADown) {
    XTestFakeKeyEvent(FDpy, ACode, ADown ? Xlib::TrueValue : Xlib::FalseValue, CurrentTime);
    Settle([&](int32_t, int32_t, unsigned) {
      char keys[32] = {};
      XQueryKeymap(FDpy, keys);
      return ((keys[ACode / 8] >> (ACode % 8)) & 1) == (ADown ? 1 : 0);
    });
  }
  void Hold(uint32_t AModifiers, bool ADown) {
    const std::pair<uint32_t, KeySym> keys[] = {
        {kControl, XK_Control_L}, {kShift, XK_Shift_L}, {kAlt, XK_Alt_L}, {kSuper, XK_Super_L}};
    for (const auto& [flag, key] : keys)
      if (AModifiers & flag) FakeKey(key, ADown);
  }
  // Hands AUse the keycode that types AKey (and whether Shift must be held); a keysym the keyboard
  // lacks gets a keycode without keysyms, mapped to it until the driver goes.
  void KeyCodeOf(KeySym AKey, const std::function<void(KeyCode, bool)>& AUse) {
    if (const auto spare = FSpares.find(AKey); spare != FSpares.end()) {
      AUse(spare->second, false);
      return;
    }
    const KeyCode code = XKeysymToKeycode(FDpy, AKey);
    if (code != 0) {
      AUse(code, XkbKeycodeToKeysym(FDpy, code, 0, 0) != AKey && XkbKeycodeToKeysym(FDpy, code, 0, 1) == AKey);
      return;
    }
    int low = 0, high = 0, width = 0;
    XDisplayKeycodes(FDpy, &low, &high);
    KeySym* map = XGetKeyboardMapping(FDpy, static_cast<KeyCode>(low), high - low + 1, &width);
    KeyCode spare = 0;
    for (int c = high; c > low && spare == 0; --c) {
      const KeySym* row = map + static_cast<ptrdiff_t>(c - low) * width;
      bool empty = true;
      for (int i = 0; i < width; ++i) empty = empty && row[i] == NoSymbol;
      if (empty) spare = static_cast<KeyCode>(c);
    }
    XFree(map);
    if (spare == 0) return;
    std::vector<KeySym> mapped(static_cast<size_t>(width), AKey);
    XChangeKeyboardMapping(FDpy, spare, width, mapped.data(), 1);
    XSync(FDpy, Xlib::FalseValue);
    FSpares[AKey] = spare;
    FSpareWidth = width;
    AUse(spare, false);
  }
  static uint32_t NextCodePoint(const std::string& AText, size_t& AIndex) {
    const auto byte = [&](size_t I) { return static_cast<uint8_t>(AText[I]); };
    const uint8_t lead = byte(AIndex);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (int i = 1; i <= extra && AIndex + i < AText.size(); ++i) code = (code << 6) | (byte(AIndex + i) & 0x3Fu);
    AIndex += static_cast<size_t>(extra) + 1;
    return code;
  }
  std::optional<std::string> TextProperty(Window AWindow, Atom AProperty) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(FDpy, AWindow, AProperty, 0, 4096, Xlib::FalseValue, AnyPropertyType, &type,
                                         &format, &count, &after, &data) == Xlib::SuccessValue;
    std::optional<std::string> text;
    if (read && data && format == 8) text = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
  }
  bool Viewable(Window AWindow) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(FDpy, AWindow, &attributes) && attributes.map_state == IsViewable;
  }
  bool Exists(Window AWindow) {
    bool found = false;
    Walk(FRoot, [&](Window AOne) { found = found || AOne == AWindow; });
    return found;
  }
  bool HasFocus(Window AWindow) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FDpy, &focus, &revert);
    // The focus may sit on the window or on a window inside it.
    for (Window w = focus; w != 0 && w != FRoot && w != PointerRoot;) {
      if (w == AWindow) return true;
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(FDpy, w, &root, &parent, &children, &count)) return false;
      if (children) XFree(children);
      w = parent;
    }
    return false;
  }
  // Each window of the tree below AFrom (AFrom first), every one of them watched.
  void Walk(Window AFrom, const std::function<void(Window)>& AVisit) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (AFrom != FRoot) {
      Watch(AFrom);
      AVisit(AFrom);
    }
    if (!XQueryTree(FDpy, AFrom, &root, &parent, &children, &count)) return;
    const std::vector<Window> below(children, children + count);
    if (children) XFree(children);
    for (const Window child : below) Walk(child, AVisit);
  }
  // Titles, children, maps and the end of AWindow wake the waits.
  void Watch(Window AWindow) {
    if (!FWatched.insert(AWindow).second) return;
    // A window that is gone already raises BadWindow: the tests' error handler lets it pass.
    XSelectInput(FDpy, AWindow, PropertyChangeMask | StructureNotifyMask | SubstructureNotifyMask | FocusChangeMask);
  }

  Display* FDpy;
  XErrorHandler FFormerHandler;
  Window FRoot = 0;
  std::set<Window> FWatched;
  // The keysyms typed through spare keycodes, and the keycodes mapped to them.
  std::map<KeySym, KeyCode> FSpares;
  int FSpareWidth = 0;
};
