#include "Platform/Windows/X11/X11Backend.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/X11/X11Keys.h"
#include "Platform/Windows/X11/X11Selections.h"
#include "Platform/Windows/X11/XResources.h"
#include "Platform/Windows/X11/XSettings.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/XlibWrapper.h"

using Xlib::FalseValue;
using Xlib::NoneValue;
using Xlib::TrueValue;

namespace {

// Xlib reports protocol errors to one process-wide handler; its default ends the program. Errors
// of requests that may fail for reasons outside the program (a grab, a focus on a window the
// window manager holds) are counted here and looked at by the code that made the request.
int& LastXError() noexcept {
  static int code = 0;
  return code;
}

int RecordXError(Display*, XErrorEvent* AEvent) {
  LastXError() = AEvent->error_code;
  return 0;
}

// What every top-level asks the server for (an input method's context adds what it filters).
constexpr long kX11WindowEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                  EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask |
                                  StructureNotifyMask | PropertyChangeMask | KeymapStateMask;

std::atomic<TDisplayLostHook>& DisplayLostHook() noexcept {
  static std::atomic<TDisplayLostHook> hook{nullptr};
  return hook;
}

// Writes all of AText to a descriptor, without stdio and its locks.
void WriteAll(int ADescriptor, std::string_view AText) noexcept {
  while (!AText.empty()) {
    const ssize_t written = ::write(ADescriptor, AText.data(), AText.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    AText.remove_prefix(static_cast<size_t>(written));
  }
}

// What a stream holds goes out unless another thread holds the stream's lock (one blocked reading
// a pipe, or writing to one nobody reads): waiting for it could keep the program alive for good.
void FlushUnlessBusy(FILE* AStream) noexcept {
  if (::ftrylockfile(AStream) != 0) return;
  ::fflush_unlocked(AStream);
  ::funlockfile(AStream);
}

// Xlib's I/O error handler must not return: the connection is gone, and so is every window. The
// program ends whatever its other threads are doing: the message goes out without stdio, and no
// stream whose lock another thread holds is waited for.
[[noreturn]] int DisplayLost(Display* ADisplay) {
  const char* name = ADisplay ? XDisplayString(ADisplay) : "";
  FlushUnlessBusy(stderr);
  std::string message = "The connection to the X display \"";
  message += name ? name : "";
  message += "\" was lost (the X server ended or broke the connection); the program ends.\n";
  WriteAll(STDERR_FILENO, message);
  if (const TDisplayLostHook hook = DisplayLostHook().load()) hook();
  FlushUnlessBusy(stdout);
  FlushUnlessBusy(stderr);
  std::_Exit(EXIT_FAILURE);
}

// System shapes: the name the layer uses, the name older cursor themes (DMZ among them) use, and
// the core cursor font's shape when no theme has either.
struct TShapeName {
  std::u16string_view Name;
  const char* Legacy;
  unsigned int Core;
};
constexpr TShapeName ShapeNames[] = {
    {u"default", "left_ptr", XC_left_ptr},
    {u"text", "xterm", XC_xterm},
    {u"wait", "watch", XC_watch},
    {u"crosshair", "crosshair", XC_crosshair},
    {u"up-arrow", "sb_up_arrow", XC_sb_up_arrow},
    {u"nwse-resize", "bd_double_arrow", XC_bottom_right_corner},
    {u"nesw-resize", "fd_double_arrow", XC_bottom_left_corner},
    {u"ew-resize", "sb_h_double_arrow", XC_sb_h_double_arrow},
    {u"ns-resize", "sb_v_double_arrow", XC_sb_v_double_arrow},
    {u"move", "fleur", XC_fleur},
    {u"not-allowed", "crossed_circle", XC_X_cursor},
    {u"pointer", "hand2", XC_hand2},
    {u"progress", "left_ptr_watch", XC_watch},
    {u"help", "question_arrow", XC_question_arrow},
    {u"dnd-copy", "dnd-copy", XC_plus},
    {u"dnd-move", "dnd-move", XC_fleur},
    {u"dnd-link", "dnd-link", XC_sizing},
    {u"dnd-no-drop", "dnd-none", XC_X_cursor},
};
constexpr const char* CursorTheme = "DMZ-White";
// How long a state the program asked of the window manager may take to show in its notices; what
// they say meanwhile is older than the request.
constexpr std::chrono::seconds StateRequestPatience{5};
constexpr int CursorSize = 32;

struct TX11Window {
  HWND Handle = nullptr;
  Window XWindow = 0;
  TRect Rect;  // on the screen, as last asked or reported
  TBackendWindowHints Hints;
  bool Visible = false;
  bool Mapped = false;
  // Mapped by us and not withdrawn since: from then on the window manager owns its states, also
  // before it has read the map request and said so in WM_STATE.
  bool MapAsked = false;
  int32_t PendingConfigures = 0;  // our own moves the server has still to confirm
  XIC InputContext = nullptr;
  const uint8_t* Shown = nullptr;  // the shared buffer last put into the window
  // The state last asked of the window manager, until its notices show it.
  struct {
    bool Waiting = false;
    bool Minimized = false;
    bool Maximized = false;
    std::chrono::steady_clock::time_point Since;
  } AskedState;
  // Iconifying was asked and the window is still mapped: until the window manager unmaps it, its
  // notices are older than the request. Shown again meanwhile (a map of a mapped window does
  // nothing), the window is mapped again once the window manager has iconified it.
  bool IconifyPending = false;
  std::chrono::steady_clock::time_point IconifyAsked;
  unsigned long IconifySerial = 0;  // of the request: an unmap reported before it is an older one
  bool MapWhenIconified = false;
};

// A key reported down, by its keycode: its release reports the same key whatever the modifiers
// are by then. AltGr also holds Ctrl, as on the keyboards the Parts' programs know.
struct TKeyDown {
  uint16_t Key = 0;
  bool WithCtrl = false;
};

// A back buffer the layer draws into and the server reads from: one MIT-SHM segment.
struct TSharedBuffer {
  XShmSegmentInfo Segment{};
  XImage* Image = nullptr;
  int32_t PutsPending = 0;  // puts whose completion has not come yet (a present may put several)
};

}  // namespace

struct TX11Backend::TState {
  Display* Dpy = nullptr;
  int Screen = 0;
  Window Root = 0;
  Visual* DefaultVisual = nullptr;
  int Depth = 0;
  GC Gc = nullptr;
  XErrorHandler OldHandler = nullptr;
  XIOErrorHandler OldIOHandler = nullptr;
  bool ShmAvailable = false;
  int ShmCompletionType = -1;
  bool RandrAvailable = false;
  int RandrEventBase = 0;
  bool ShapeAvailable = false;
  XIM InputMethod = nullptr;
  bool InputMethodAsked = false;  // OpenInputMethod ran (it opens at most once a connection)
  uint32_t PresentCount = 0;
  // A wait for a put's completion read the connection to its end since events were last served.
  bool JustRead = false;
  std::unordered_map<HWND, TX11Window> Windows;
  std::unordered_map<Window, HWND> ByNative;
  HWND PendingFocus = nullptr;
  Window FocusWindow = 0;  // ours that has the input focus, 0 for none
  bool FocusCameBack = false;  // the keymap notice to come follows the focus coming to us
  // Server times: of the last key or button event, and of the last event of any kind.
  Time LastUserTime = 0;
  Time LastServerTime = 0;
  // A notice of the window manager is being followed: what the layer does about it is taken as done,
  // not asked again.
  bool Following = false;
  // Whether a window manager runs: -1 not known (asked again on the next question).
  int WindowManager = -1;
  Window WindowManagerCheck = 0;
  std::unordered_map<unsigned int, TKeyDown> KeysDown;
  // The keysyms of keycodes whose mapping changed while the program ran, as read when the change
  // was announced: a typing tool binds a spare keycode to a character, presses it and binds it to
  // nothing again, often before the program takes the key, and Xlib reads a new mapping only when
  // it next looks a key up.
  // A row that a later notice would empty before any key of it was taken stays: notices come late
  // too, after the tool has let the keycode go, while the key it typed is still to be read.
  struct TRemappedKey {
    std::vector<KeySym> Row;
    bool Taken = false;  // a key of the keycode was taken since the row was read
  };
  std::unordered_map<unsigned int, TRemappedKey> RemappedKeys;
  // The last key press the input method kept: a composed text it commits later comes without a key.
  unsigned int FilteredKeycode = 0;
  unsigned int FilteredState = 0;
  bool FocusLost = false;  // set by a FocusOut delivered, unless another of ours takes the focus
  bool Grabbed = false;
  Cursor Shown = 0;                 // defined on every top-level
  Cursor OwnShown = 0;              // a cursor made of a picture, freed when replaced
  Cursor Blank = 0;                 // for "no cursor"
  std::unordered_map<std::u16string, Cursor> SystemCursors;
  // The screen's DPI: the settings manager's "Xft/DPI" when it gives one, else the resources'
  // "Xft.dpi".
  int32_t Dpi = DefaultXftDpi;
  int32_t ResourcesDpi = DefaultXftDpi;
  std::optional<int32_t> SettingsDpi;
  std::vector<TMonitor> MonitorList;
  // The desktop's settings manager (the owner of _XSETTINGS_S<screen>), 0 for none, and the theme
  // name it gave when last read.
  Window SettingsOwner = 0;
  std::optional<std::u16string> ThemeName;
  std::unordered_map<std::string, Atom> Atoms;
  // Client messages another client sends us, by type (ListenForClientMessage).
  std::unordered_map<Atom, std::function<void(HWND, long)>> ClientMessageHandlers;
  std::unordered_map<const uint8_t*, std::unique_ptr<TSharedBuffer>> Shared;
  std::unique_ptr<TX11Selections> Selections;  // the clipboard and XDND
  // Buffers outlive the backend when the layer keeps a DC: their release then only unmaps them.
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);

  Atom AtomOf(const char* AName) {
    auto found = Atoms.find(AName);
    if (found != Atoms.end()) return found->second;
    const Atom atom = XInternAtom(Dpy, AName, FalseValue);
    Atoms.emplace(AName, atom);
    return atom;
  }
  TX11Window* Find(HWND AWnd) {
    const auto found = Windows.find(AWnd);
    return found == Windows.end() ? nullptr : &found->second;
  }
  TX11Window* FindNative(Window AWindow) {
    const auto found = ByNative.find(AWindow);
    return found == ByNative.end() ? nullptr : Find(found->second);
  }
  // A window manager that died leaves its check window's id on the root: the window must still exist
  // and name itself. The answer is kept until the root's property changes or the window goes.
  bool WindowManagerRunning() {
    if (WindowManager >= 0) return WindowManager == 1;
    const Atom check = AtomOf("_NET_SUPPORTING_WM_CHECK");
    const std::vector<long> onRoot = ReadLongs(Root, check, XA_WINDOW);
    const Window candidate = onRoot.size() == 1 ? static_cast<Window>(onRoot.front()) : 0;
    std::vector<long> onItself;
    if (candidate && Trapped([&] {
          onItself = ReadLongs(candidate, check, XA_WINDOW);
          XSelectInput(Dpy, candidate, StructureNotifyMask);  // to hear of its end
        }) != 0)
      onItself.clear();
    const bool running = candidate && onItself.size() == 1 && static_cast<Window>(onItself.front()) == candidate;
    WindowManager = running ? 1 : 0;
    WindowManagerCheck = running ? candidate : 0;
    return running;
  }
  // A window the window manager has taken on (mapped, or iconified by it) or is about to: once the
  // map request has gone, a state written on the window could come after the manager read them
  // and be lost, so it is asked of the manager, whose queue has the map request first. Never a popup.
  bool Managed(const TX11Window& AWindow) {
    if (AWindow.Hints.Popup || !WindowManagerRunning()) return false;
    if (AWindow.MapAsked) return true;
    const std::vector<long> state = ReadLongs(AWindow.XWindow, AtomOf("WM_STATE"), AtomOf("WM_STATE"));
    return !state.empty() && state.front() != WithdrawnState;
  }
  // The time a request on the user's behalf names: of the input that led to it, else the latest
  // the server told (never 0, which window managers take as a client that does not say).
  Time UserTime() const { return LastUserTime ? LastUserTime : LastServerTime; }
  // Runs ARequests and answers the X error they caused (0: none).
  template <typename F>
  int Trapped(F ARequests) {
    XSync(Dpy, FalseValue);
    LastXError() = 0;
    ARequests();
    XSync(Dpy, FalseValue);
    return LastXError();
  }
  void SetCardinals(Window AWindow, Atom AProperty, Atom AType, const std::vector<long>& AValues) {
    if (AValues.empty()) {
      XDeleteProperty(Dpy, AWindow, AProperty);
      return;
    }
    XChangeProperty(Dpy, AWindow, AProperty, AType, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(AValues.data()), static_cast<int>(AValues.size()));
  }
  std::vector<long> ReadLongs(Window AWindow, Atom AProperty, Atom AType) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(Dpy, AWindow, AProperty, 0, 1024, FalseValue, AType, &type, &format, &count, &after,
                           &data) == Xlib::SuccessValue &&
        data && format == 32)
      values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return values;
  }
  void SendRootMessage(Window AWindow, Atom AType, long A0, long A1, long A2 = 0, long A3 = 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = AWindow;
    event.xclient.message_type = AType;
    event.xclient.format = 32;
    event.xclient.data.l[0] = A0;
    event.xclient.data.l[1] = A1;
    event.xclient.data.l[2] = A2;
    event.xclient.data.l[3] = A3;
    XSendEvent(Dpy, Root, FalseValue, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }

  void ApplyHints(TX11Window& AWindow);
  void Map(TX11Window& AWindow);
  void GiveFocus(const TX11Window& AWindow);
  void ReadKeysDown(const XKeymapEvent& AEvent);
  void ApplySizeHints(TX11Window& AWindow);
  void ReleaseShared(const uint8_t* ABits);
  void WaitForPut(TSharedBuffer& ABuffer);
  int32_t ReadDpi();
  // Takes the DPI again from what was read last; reports a change.
  void FollowDpi(bool AReport);
  void ReadMonitors();
  Atom SettingsSelection() { return AtomOf(("_XSETTINGS_S" + std::to_string(Screen)).c_str()); }
  void WatchSettings();
  void FollowSettings();
  bool HandleSettingsEvent(const XEvent& AEvent);
  // The pass: what must follow the connection's order (times, the input method, key lookups, the
  // keymap, the selections' service, completions), then the event queued for the loop.
  void ReadEvent(XEvent& AEvent);
  void ReadKey(XKeyEvent& AEvent);
  // The input method (a few milliseconds: the locale's compose table is read) and a context for
  // every window; opened after the first frame, or at the first key when that comes sooner.
  void OpenInputMethod();
  void CreateInputContext(TX11Window& AWindow);
  // The delivery, per family of events: what the layer is told.
  void HandleEvent(XEvent& AEvent);
  void HandlePointer(const XEvent& AEvent);
  void HandleRootEvent(const XEvent& AEvent);
  void HandleWindowEvent(TX11Window& AWindow, const XEvent& AEvent);
  void HandleConfigure(TX11Window& AWindow, const XConfigureEvent& AEvent);
  void KeepKeyboardMapping(const XMappingEvent& AEvent);
  UnicodeString TextOfRemappedKey(unsigned int AKeycode, unsigned int AState, KeySym& AKeysym);
  void HandleClientMessage(TX11Window& AWindow, const XClientMessageEvent& AEvent);
  void HandleStateChange(TX11Window& AWindow);
  // After a pass that read focus changes: the focus left for a window not ours.
  void SettleFocus();
  Cursor SystemCursor(std::u16string_view AName);
  void DefineCursorEverywhere(Cursor ACursor);
};

TX11Backend::TX11Backend(std::string_view ADisplayName) : F(std::make_unique<TState>()) {
  const std::string name(ADisplayName.empty() ? std::string_view(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
                                               : ADisplayName);
  if (name.empty()) throw EOSError(u"Cannot open an X display: DISPLAY is not set", 0);
  // The input method composes text in the locale's encoding; UTF-8 is what the program reads.
  if (!std::setlocale(LC_CTYPE, "")) std::setlocale(LC_CTYPE, "C.UTF-8");
  F->Dpy = XOpenDisplay(name.c_str());
  if (!F->Dpy)
    throw EOSError(u"Cannot open the X display \"" + UTF8ToString(name) +
                       u"\": no X server answers there (is it running, and may this user connect?)",
                   0);
  F->Screen = DefaultScreen(F->Dpy);
  F->Root = RootWindow(F->Dpy, F->Screen);
  F->DefaultVisual = DefaultVisual(F->Dpy, F->Screen);
  F->Depth = DefaultDepth(F->Dpy, F->Screen);
  // The layer's pixels go to the server as they are: blue, green, red and a byte the visual ignores.
  const Visual* visual = F->DefaultVisual;
  if (F->Depth < 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    XCloseDisplay(F->Dpy);
    throw EOSError(u"The X display \"" + UTF8ToString(name) +
                       u"\" has no 24-bit true-colour default visual, which the program needs",
                   0);
  }
  F->OldHandler = XSetErrorHandler(RecordXError);
  F->OldIOHandler = XSetIOErrorHandler(DisplayLost);
  F->Gc = XCreateGC(F->Dpy, F->Root, 0, nullptr);
  int major = 0, minor = 0;
  Xlib::BoolType pixmaps = FalseValue;
  F->ShmAvailable = XShmQueryVersion(F->Dpy, &major, &minor, &pixmaps) && std::getenv("SKINEDITOR_NO_SHM") == nullptr;
  if (F->ShmAvailable) F->ShmCompletionType = XShmGetEventBase(F->Dpy) + ShmCompletion;
  int errorBase = 0;
  F->RandrAvailable = XRRQueryExtension(F->Dpy, &F->RandrEventBase, &errorBase) &&
                      XRRQueryVersion(F->Dpy, &major, &minor) && (major > 1 || minor >= 5);
  if (F->RandrAvailable)
    XRRSelectInput(F->Dpy, F->Root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  int shapeEvent = 0;
  F->ShapeAvailable = XShapeQueryExtension(F->Dpy, &shapeEvent, &errorBase);
  XkbSetDetectableAutoRepeat(F->Dpy, TrueValue, nullptr);
  // The server announces a new keyboard mapping only to clients that have read it; Xlib would read
  // it at the first key, after a typing tool that binds a spare keycode to a character, presses it
  // and binds it to nothing again had already let it go, and the character would be lost.
  int lowKeycode = 0, highKeycode = 0;
  XDisplayKeycodes(F->Dpy, &lowKeycode, &highKeycode);
  XkbKeycodeToKeysym(F->Dpy, static_cast<KeyCode>(lowKeycode), 0, 0);
  // The root's structure notices bring a new settings manager's MANAGER message.
  XSelectInput(F->Dpy, F->Root, PropertyChangeMask | StructureNotifyMask);
  F->WatchSettings();
  F->ResourcesDpi = F->ReadDpi();
  F->FollowDpi(false);
  F->ReadMonitors();
  F->Selections = std::make_unique<TX11Selections>(
      F->Dpy, F->Root,
      [State = F.get()](unsigned long AWindow) { return State->ByNative.contains(static_cast<Window>(AWindow)); },
      [State = F.get()] { return static_cast<unsigned long>(State->LastUserTime); });
}

TX11Backend::~TX11Backend() {
  F->Selections.reset();  // the clipboard goes to a clipboard manager while the connection is there
  for (auto& [bits, buffer] : F->Shared) {
    F->WaitForPut(*buffer);
    XShmDetach(F->Dpy, &buffer->Segment);
    buffer->Image->data = nullptr;
    XDestroyImage(buffer->Image);
  }
  for (auto& [handle, window] : F->Windows) {
    if (window.InputContext) XDestroyIC(window.InputContext);
    XDestroyWindow(F->Dpy, window.XWindow);
  }
  for (const auto& [name, cursor] : F->SystemCursors) XFreeCursor(F->Dpy, cursor);
  if (F->OwnShown) XFreeCursor(F->Dpy, F->OwnShown);
  if (F->Blank) XFreeCursor(F->Dpy, F->Blank);
  if (F->InputMethod) XCloseIM(F->InputMethod);
  XFreeGC(F->Dpy, F->Gc);
  XSync(F->Dpy, FalseValue);
  XSetErrorHandler(F->OldHandler);
  XSetIOErrorHandler(F->OldIOHandler);
  XCloseDisplay(F->Dpy);
}

void TX11Backend::Sync() { XSync(F->Dpy, FalseValue); }

void TX11Backend::ListenForClientMessage(std::string_view AType, std::function<void(HWND, long)> AHandler) {
  const Atom type = F->AtomOf(std::string(AType).c_str());
  if (AHandler)
    F->ClientMessageHandlers[type] = std::move(AHandler);
  else
    F->ClientMessageHandlers.erase(type);
}

unsigned long TX11Backend::NativeWindow(HWND AWnd) const {
  const auto found = F->Windows.find(AWnd);
  return found == F->Windows.end() ? 0 : found->second.XWindow;
}

bool TX11Backend::SharedMemory() const noexcept { return F->ShmAvailable; }

uint32_t TX11Backend::Presents() const noexcept { return F->PresentCount; }

TDisplayLostHook SetDisplayLostHook(TDisplayLostHook AHook) noexcept { return DisplayLostHook().exchange(AHook); }

int TX11Backend::EventDescriptor() { return ConnectionNumber(F->Dpy); }

// ---- Windows ----

void TX11Backend::CreateWindow(HWND AWnd, const TRect& AScreenRect, const TBackendWindowHints& AHints) {
  if (F->Find(AWnd)) return;
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = NoneValue;  // the layer paints every pixel: no flash of a fill
  attributes.bit_gravity = NorthWestGravity;
  attributes.override_redirect = AHints.Popup ? TrueValue : FalseValue;
  attributes.border_pixel = 0;
  attributes.colormap = DefaultColormap(F->Dpy, F->Screen);
  attributes.event_mask = kX11WindowEvents;
  attributes.cursor = F->Shown;
  const Window native =
      XCreateWindow(F->Dpy, F->Root, AScreenRect.Left, AScreenRect.Top,
                    static_cast<unsigned>(std::max(AScreenRect.Width(), 1)),
                    static_cast<unsigned>(std::max(AScreenRect.Height(), 1)), 0, F->Depth, InputOutput,
                    F->DefaultVisual,
                    CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWBorderPixel | CWColormap | CWEventMask | CWCursor,
                    &attributes);
  TX11Window& window = F->Windows[AWnd];
  window.Handle = AWnd;
  window.XWindow = native;
  window.Rect = AScreenRect;
  window.Hints = AHints;
  F->ByNative[native] = AWnd;

  XClassHint classHint{const_cast<char*>("skineditor"), const_cast<char*>("SkinEditor")};
  XSetClassHint(F->Dpy, native, &classHint);
  const long pid = static_cast<long>(::getpid());
  F->SetCardinals(native, F->AtomOf("_NET_WM_PID"), XA_CARDINAL, {pid});
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) {
    XTextProperty machine{reinterpret_cast<unsigned char*>(host), XA_STRING, 8, std::strlen(host)};
    XSetWMClientMachine(F->Dpy, native, &machine);
  }
  Atom protocols[] = {F->AtomOf("WM_DELETE_WINDOW"), F->AtomOf("WM_TAKE_FOCUS"), F->AtomOf("_NET_WM_PING")};
  XSetWMProtocols(F->Dpy, native, protocols, 3);
  if (F->InputMethod) F->CreateInputContext(window);
  F->ApplyHints(window);
}

void TX11Backend::FirstFrameShown() { F->OpenInputMethod(); }

void TX11Backend::TState::OpenInputMethod() {
  if (std::exchange(InputMethodAsked, true)) return;
  XSetLocaleModifiers("");
  InputMethod = XOpenIM(Dpy, nullptr, nullptr, nullptr);
  if (!InputMethod) {
    XSetLocaleModifiers("@im=none");
    InputMethod = XOpenIM(Dpy, nullptr, nullptr, nullptr);
  }
  if (!InputMethod) return;
  // A window that has the focus already heard its FocusIn: its context starts with the focus.
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(Dpy, &focus, &revert);
  for (auto& [handle, window] : Windows) {
    CreateInputContext(window);
    if (window.InputContext && window.XWindow == focus) XSetICFocus(window.InputContext);
  }
}

void TX11Backend::TState::CreateInputContext(TX11Window& AWindow) {
  AWindow.InputContext = XCreateIC(InputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                   AWindow.XWindow, XNFocusWindow, AWindow.XWindow, nullptr);
  if (!AWindow.InputContext) return;
  long filtered = 0;
  if (!XGetICValues(AWindow.InputContext, XNFilterEvents, &filtered, nullptr))
    XSelectInput(Dpy, AWindow.XWindow, kX11WindowEvents | filtered);
}

void TX11Backend::DestroyWindow(HWND AWnd) {
  TX11Window* window = F->Find(AWnd);
  if (!window) return;
  if (window->InputContext) XDestroyIC(window->InputContext);
  XDestroyWindow(F->Dpy, window->XWindow);
  F->ByNative.erase(window->XWindow);
  if (F->PendingFocus == AWnd) F->PendingFocus = nullptr;
  if (F->FocusWindow == window->XWindow) F->FocusWindow = 0;
  F->Windows.erase(AWnd);
  XFlush(F->Dpy);
}

void TX11Backend::ShowWindow(HWND AWnd, bool AVisible) {
  TX11Window* window = F->Find(AWnd);
  if (!window || window->Visible == AVisible) return;
  window->Visible = AVisible;
  if (F->Following) return;  // the window manager did it already
  window->MapWhenIconified = false;
  if (AVisible) {
    // An X window cannot be empty: one of no size stays off the screen until it has one.
    if (!window->Rect.IsEmpty()) {
      window->MapWhenIconified = window->IconifyPending;
      F->Map(*window);
    }
  } else if (window->Hints.Minimized && !window->Hints.Popup && F->WindowManagerRunning()) {
    // Whether it is on the screen now, as the server has it (our notices of it may lag behind).
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(F->Dpy, window->XWindow, &attributes) && attributes.map_state != IsUnmapped) {
      window->IconifyPending = true;
      window->IconifyAsked = std::chrono::steady_clock::now();
      window->IconifySerial = NextRequest(F->Dpy);
    }
    XIconifyWindow(F->Dpy, window->XWindow, F->Screen);
  } else {
    // Without a window manager nothing would iconify it: it leaves the screen.
    XWithdrawWindow(F->Dpy, window->XWindow, F->Screen);
    window->MapAsked = false;
  }
  XFlush(F->Dpy);
}

void TX11Backend::MoveWindow(HWND AWnd, const TRect& AScreenRect) {
  TX11Window* window = F->Find(AWnd);
  if (!window || window->Rect == AScreenRect) return;
  // Following the window manager, or a state it places the window for: its own notices say where
  // the window ends up.
  if (F->Following || ((window->Hints.Maximized || window->Hints.Minimized) && F->Managed(*window))) return;
  const bool sized = window->Rect.Size() != AScreenRect.Size();
  const bool wasEmpty = window->Rect.IsEmpty();
  const auto geometry = [](const TRect& R) {
    return TRect(R.Left, R.Top, R.Left + std::max(R.Width(), 1), R.Top + std::max(R.Height(), 1));
  };
  // Only a change the server sees comes back as a ConfigureNotify.
  if (!window->Hints.Popup && geometry(window->Rect) != geometry(AScreenRect)) ++window->PendingConfigures;
  window->Rect = AScreenRect;
  XMoveResizeWindow(F->Dpy, window->XWindow, AScreenRect.Left, AScreenRect.Top,
                    static_cast<unsigned>(std::max(AScreenRect.Width(), 1)),
                    static_cast<unsigned>(std::max(AScreenRect.Height(), 1)));
  if (sized && !window->Hints.Sizable) F->ApplySizeHints(*window);
  if (window->Visible && wasEmpty != AScreenRect.IsEmpty()) {
    if (wasEmpty)
      F->Map(*window);
    else {
      XWithdrawWindow(F->Dpy, window->XWindow, F->Screen);
      window->MapAsked = false;
    }
  }
  XFlush(F->Dpy);
}

void TX11Backend::Restack(const std::vector<HWND>& ABottomToTop) {
  std::vector<Window> topDown;
  for (auto handle = ABottomToTop.rbegin(); handle != ABottomToTop.rend(); ++handle)
    if (const TX11Window* window = F->Find(*handle)) topDown.push_back(window->XWindow);
  if (topDown.empty()) return;
  // A window manager's frames are no siblings of ours: it may refuse, and keeps its own order then.
  F->Trapped([&] { XRestackWindows(F->Dpy, topDown.data(), static_cast<int>(topDown.size())); });
}

void TX11Backend::SetTitle(HWND AWnd, std::u16string_view ATitle) {
  const TX11Window* window = F->Find(AWnd);
  if (!window) return;
  const std::string text = UTF8Encode(ATitle);
  for (const Atom property : {F->AtomOf("_NET_WM_NAME"), XA_WM_NAME})
    XChangeProperty(F->Dpy, window->XWindow, property, F->AtomOf("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  XFlush(F->Dpy);
}

void TX11Backend::SetHints(HWND AWnd, const TBackendWindowHints& AHints) {
  TX11Window* window = F->Find(AWnd);
  if (!window) return;
  const bool popupChanged = window->Hints.Popup != AHints.Popup;
  const bool stateChanged =
      window->Hints.Minimized != AHints.Minimized || window->Hints.Maximized != AHints.Maximized;
  window->Hints = AHints;
  if (F->Following) return;  // the window manager's own decision, taken as it stands
  if (stateChanged && !AHints.Popup) {
    // What the window manager reports until it comes to this request is older than it.
    window->AskedState.Waiting = true;
    window->AskedState.Minimized = AHints.Minimized;
    window->AskedState.Maximized = AHints.Maximized;
    window->AskedState.Since = std::chrono::steady_clock::now();
  }
  if (popupChanged) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = AHints.Popup ? TrueValue : FalseValue;
    XChangeWindowAttributes(F->Dpy, window->XWindow, CWOverrideRedirect, &attributes);
  }
  F->ApplyHints(*window);
  XFlush(F->Dpy);
}

void TX11Backend::TState::ApplySizeHints(TX11Window& AWindow) {
  XSizeHints* size = XAllocSizeHints();
  size->flags = PPosition | USPosition | PSize | PWinGravity;
  size->x = AWindow.Rect.Left;
  size->y = AWindow.Rect.Top;
  size->width = std::max(AWindow.Rect.Width(), 1);
  size->height = std::max(AWindow.Rect.Height(), 1);
  // The rectangle is the window's own: a frame goes around it.
  size->win_gravity = StaticGravity;
  if (!AWindow.Hints.Sizable && !AWindow.Hints.Popup) {
    size->flags |= PMinSize | PMaxSize;
    size->min_width = size->max_width = size->width;
    size->min_height = size->max_height = size->height;
  }
  XSetWMNormalHints(Dpy, AWindow.XWindow, size);
  XFree(size);
}

void TX11Backend::TState::ApplyHints(TX11Window& AWindow) {
  const TBackendWindowHints& hints = AWindow.Hints;
  const Window native = AWindow.XWindow;
  ApplySizeHints(AWindow);

  XWMHints* wmHints = XAllocWMHints();
  wmHints->flags = InputHint | StateHint;
  wmHints->input = hints.NoActivate ? FalseValue : TrueValue;
  wmHints->initial_state = hints.Minimized ? IconicState : NormalState;
  XSetWMHints(Dpy, native, wmHints);
  XFree(wmHints);

  const TX11Window* owner = hints.Owner ? Find(hints.Owner) : nullptr;
  if (owner)
    XSetTransientForHint(Dpy, native, owner->XWindow);
  else
    XDeleteProperty(Dpy, native, XA_WM_TRANSIENT_FOR);

  const char* type = hints.Popup        ? "_NET_WM_WINDOW_TYPE_POPUP_MENU"
                     : hints.ToolWindow ? "_NET_WM_WINDOW_TYPE_UTILITY"
                     : hints.Dialog || owner ? "_NET_WM_WINDOW_TYPE_DIALOG"
                                        : "_NET_WM_WINDOW_TYPE_NORMAL";
  SetCardinals(native, AtomOf("_NET_WM_WINDOW_TYPE"), XA_ATOM, {static_cast<long>(AtomOf(type))});

  // Motif hints: flags, functions, decorations, input mode, status.
  enum : long { FunctionsFlag = 1, DecorationsFlag = 2 };
  enum : long { FuncResize = 2, FuncMove = 4, FuncMinimize = 8, FuncMaximize = 16, FuncClose = 32 };
  enum : long { DecorBorder = 2, DecorResize = 4, DecorTitle = 8, DecorMenu = 16, DecorMinimize = 32, DecorMaximize = 64 };
  long functions = FuncMove, decorations = 0;
  if (hints.Sizable) functions |= FuncResize, decorations |= DecorResize;
  if (hints.MinimizeBox) functions |= FuncMinimize, decorations |= DecorMinimize;
  if (hints.MaximizeBox) functions |= FuncMaximize, decorations |= DecorMaximize;
  if (!hints.NoClose) functions |= FuncClose;
  if (hints.Border) decorations |= DecorBorder;
  if (hints.Caption) decorations |= DecorTitle;
  if (hints.SystemMenu) decorations |= DecorMenu;
  SetCardinals(native, AtomOf("_MOTIF_WM_HINTS"), AtomOf("_MOTIF_WM_HINTS"),
               {FunctionsFlag | DecorationsFlag, functions, decorations, 0, 0});

  std::vector<long> states;
  if (hints.Topmost) states.push_back(static_cast<long>(AtomOf("_NET_WM_STATE_ABOVE")));
  if (hints.Modal) states.push_back(static_cast<long>(AtomOf("_NET_WM_STATE_MODAL")));
  if (hints.ToolWindow || (owner && !hints.AppWindow)) states.push_back(static_cast<long>(AtomOf("_NET_WM_STATE_SKIP_TASKBAR")));
  if (hints.Maximized) {
    states.push_back(static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_VERT")));
    states.push_back(static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ")));
  }
  if (hints.Minimized) states.push_back(static_cast<long>(AtomOf("_NET_WM_STATE_HIDDEN")));
  // A window manager owns the states of the windows it manages: it is asked (as a program on the
  // user's behalf: source 1), maximising in one message, so that it never shows a half-maximised
  // window. Otherwise they are written, for a window manager to read when the window maps.
  const Atom wmState = AtomOf("_NET_WM_STATE");
  if (Managed(AWindow)) {
    const std::vector<long> before = ReadLongs(native, wmState, XA_ATOM);
    const auto listed = [this](const std::vector<long>& AList, const char* AName) {
      return std::find(AList.begin(), AList.end(), static_cast<long>(AtomOf(AName))) != AList.end();
    };
    for (const char* name : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_MODAL"}) {
      const bool wanted = listed(states, name);
      if (wanted != listed(before, name))
        SendRootMessage(native, wmState, wanted ? 1 : 0, static_cast<long>(AtomOf(name)), 0, 1);
    }
    const bool maximizedBefore = listed(before, "_NET_WM_STATE_MAXIMIZED_VERT") &&
                                 listed(before, "_NET_WM_STATE_MAXIMIZED_HORZ");
    if (hints.Maximized != maximizedBefore)
      SendRootMessage(native, wmState, hints.Maximized ? 1 : 0,
                      static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_VERT")),
                      static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ")), 1);
  } else if (!hints.Popup) {
    SetCardinals(native, wmState, XA_ATOM, states);  // none: the property goes
  }

  if (ShapeAvailable) {
    // A window the pointer passes through takes no input anywhere.
    if (hints.PassThrough)
      XShapeCombineRectangles(Dpy, native, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
      XShapeCombineMask(Dpy, native, ShapeInput, 0, 0, NoneValue, ShapeSet);
  }
}

void TX11Backend::SetShape(HWND AWnd, bool AShaped, const std::vector<TRect>& ARects) {
  const TX11Window* window = F->Find(AWnd);
  if (!window || !F->ShapeAvailable) return;
  if (!AShaped) {
    XShapeCombineMask(F->Dpy, window->XWindow, ShapeBounding, 0, 0, NoneValue, ShapeSet);
  } else {
    std::vector<XRectangle> rects;
    rects.reserve(ARects.size());
    for (const TRect& rect : ARects)
      rects.push_back({static_cast<short>(rect.Left), static_cast<short>(rect.Top),
                       static_cast<unsigned short>(rect.Width()), static_cast<unsigned short>(rect.Height())});
    XShapeCombineRectangles(F->Dpy, window->XWindow, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                            ShapeSet, Unsorted);
  }
  XFlush(F->Dpy);
}

void TX11Backend::SetOpacity(HWND AWnd, uint8_t AAlpha) {
  const TX11Window* window = F->Find(AWnd);
  if (!window) return;
  const Atom opacity = F->AtomOf("_NET_WM_WINDOW_OPACITY");
  if (AAlpha == 255)
    XDeleteProperty(F->Dpy, window->XWindow, opacity);
  else
    F->SetCardinals(window->XWindow, opacity, XA_CARDINAL, {static_cast<long>(AAlpha * 0x01010101u)});
  XFlush(F->Dpy);
}

// ---- Presenting ----

void TX11Backend::TState::WaitForPut(TSharedBuffer& ABuffer) {
  if (ABuffer.PutsPending == 0) return;
  const struct TMatch {
    int Type;
    ShmSeg Segment;
  } match{ShmCompletionType, ABuffer.Segment.shmseg};
  // With nothing queued, the wait reads the connection, and it reads it to its end.
  const bool reads = XEventsQueued(Dpy, QueuedAlready) == 0;
  XEvent event;
  // The server always answers a put with its completion; other events stay queued meanwhile.
  while (ABuffer.PutsPending > 0) {
    XIfEvent(
        Dpy, &event,
        [](Display*, XEvent* AEvent, XPointer AMatch) -> Xlib::BoolType {
          const TMatch* m = reinterpret_cast<const TMatch*>(AMatch);
          return AEvent->type == m->Type && reinterpret_cast<XShmCompletionEvent*>(AEvent)->shmseg == m->Segment;
        },
        reinterpret_cast<XPointer>(const_cast<TMatch*>(&match)));
    --ABuffer.PutsPending;
  }
  JustRead = reads;
}

TWindowBackend::TBuffer TX11Backend::CreateBuffer(HWND, int32_t AWidth, int32_t AHeight) {
  if (!F->ShmAvailable || AWidth <= 0 || AHeight <= 0) return {};
  auto buffer = std::make_unique<TSharedBuffer>();
  const size_t bytes = static_cast<size_t>(AWidth) * AHeight * 4;
  const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return {};
  void* address = ::shmat(id, nullptr, 0);
  bool attached = false;
  if (address != reinterpret_cast<void*>(-1)) {
    buffer->Segment.shmid = id;
    buffer->Segment.shmaddr = static_cast<char*>(address);
    buffer->Segment.readOnly = FalseValue;
    attached = F->Trapped([&] { XShmAttach(F->Dpy, &buffer->Segment); }) == 0;
  }
  // Marked for removal at once: it goes when both sides have let go, even if the program dies.
  ::shmctl(id, IPC_RMID, nullptr);
  if (attached)
    buffer->Image = XShmCreateImage(F->Dpy, F->DefaultVisual, static_cast<unsigned>(F->Depth), ZPixmap,
                                    buffer->Segment.shmaddr, &buffer->Segment, static_cast<unsigned>(AWidth),
                                    static_cast<unsigned>(AHeight));
  if (!buffer->Image || buffer->Image->bytes_per_line != AWidth * 4) {
    if (attached) {
      XShmDetach(F->Dpy, &buffer->Segment);
      XSync(F->Dpy, FalseValue);
    }
    if (buffer->Image) {
      buffer->Image->data = nullptr;
      XDestroyImage(buffer->Image);
    }
    if (address != reinterpret_cast<void*>(-1)) ::shmdt(address);
    // A server on another machine cannot reach our memory: plain puts from now on.
    if (!attached) F->ShmAvailable = false;
    return {};
  }
  uint8_t* bits = reinterpret_cast<uint8_t*>(buffer->Segment.shmaddr);
  F->Shared.emplace(bits, std::move(buffer));
  const std::weak_ptr<bool> alive = F->Alive;
  TState* state = F.get();
  return {bits, [alive, state, bits] {
            if (!alive.expired())
              state->ReleaseShared(bits);
            else
              ::shmdt(bits);
          }};
}

void TX11Backend::TState::ReleaseShared(const uint8_t* ABits) {
  const auto found = Shared.find(ABits);
  if (found == Shared.end()) return;
  TSharedBuffer& buffer = *found->second;
  WaitForPut(buffer);
  XShmDetach(Dpy, &buffer.Segment);
  XSync(Dpy, FalseValue);
  buffer.Image->data = nullptr;
  XDestroyImage(buffer.Image);
  ::shmdt(buffer.Segment.shmaddr);
  for (auto& [handle, window] : Windows)
    if (window.Shown == ABits) window.Shown = nullptr;
  Shared.erase(found);
}

void TX11Backend::BeforeDrawing(HWND AWnd) {
  const TX11Window* window = F->Find(AWnd);
  if (!window || !window->Shown) return;
  const auto found = F->Shared.find(window->Shown);
  if (found != F->Shared.end()) F->WaitForPut(*found->second);
}

void TX11Backend::Present(HWND AWnd, const TBackendPixels& APixels, const TRect& ADamage) {
  TX11Window* window = F->Find(AWnd);
  if (!window || !APixels.Bits || APixels.Width <= 0 || APixels.Height <= 0) return;
  const TRect part(std::max(ADamage.Left, 0), std::max(ADamage.Top, 0), std::min(ADamage.Right, APixels.Width),
                   std::min(ADamage.Bottom, APixels.Height));
  if (part.IsEmpty()) return;
  const auto shared = F->Shared.find(APixels.Bits);
  if (shared != F->Shared.end() && shared->second->Image->width == APixels.Width &&
      shared->second->Image->height == APixels.Height) {
    // The server reads the layer's buffer where it lies; the next drawing into it waits for the
    // completion.
    TSharedBuffer& buffer = *shared->second;
    XShmPutImage(F->Dpy, window->XWindow, F->Gc, buffer.Image, part.Left, part.Top, part.Left, part.Top,
                 static_cast<unsigned>(part.Width()), static_cast<unsigned>(part.Height()), TrueValue);
    ++buffer.PutsPending;
    window->Shown = APixels.Bits;
  } else {
    // The layer's pixels go out as they are: 32 bits a pixel, the alpha byte ignored by a 24-bit
    // visual.
    XImage* image = XCreateImage(F->Dpy, F->DefaultVisual, static_cast<unsigned>(F->Depth), ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(APixels.Bits)),
                                 static_cast<unsigned>(APixels.Width), static_cast<unsigned>(APixels.Height), 32,
                                 APixels.Stride);
    if (!image) return;
    XPutImage(F->Dpy, window->XWindow, F->Gc, image, part.Left, part.Top, part.Left, part.Top,
              static_cast<unsigned>(part.Width()), static_cast<unsigned>(part.Height()));
    image->data = nullptr;
    XDestroyImage(image);
  }
  ++F->PresentCount;
  SendBufferedRequests(F->Dpy);
}

// ---- The screen ----

int32_t TX11Backend::TState::ReadDpi() {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(Dpy, Root, XA_RESOURCE_MANAGER, 0, 1 << 20, FalseValue, XA_STRING, &type, &format, &count,
                         &after, &data) == Xlib::SuccessValue &&
      data && format == 8)
    text.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return XftDpiFromResources(text);
}

void TX11Backend::TState::WatchSettings() {
  // The owner may go between the question and the selection of its notices: the server is held
  // meanwhile, and an owner already gone leaves only a recorded error.
  XGrabServer(Dpy);
  SettingsOwner = XGetSelectionOwner(Dpy, SettingsSelection());
  if (SettingsOwner) XSelectInput(Dpy, SettingsOwner, PropertyChangeMask | StructureNotifyMask);
  XUngrabServer(Dpy);
  ThemeName.reset();
  SettingsDpi.reset();
  if (!SettingsOwner) return;
  const Atom property = AtomOf("_XSETTINGS_SETTINGS");
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // At most a megabyte; more (or a property cut short) is no settings manager's.
  if (XGetWindowProperty(Dpy, SettingsOwner, property, 0, (1 << 20) / 4, FalseValue, property, &type, &format, &count,
                         &after, &data) == Xlib::SuccessValue &&
      data && format == 8 && after == 0) {
    if (const std::optional<std::string> name = FindXSettingString({data, count}, "Net/ThemeName"))
      ThemeName = UTF8ToString(*name);
    SettingsDpi = XftDpiFromSettings({data, count});
  }
  if (data) XFree(data);
}

void TX11Backend::TState::FollowSettings() {
  const std::optional<std::u16string> before = ThemeName;
  WatchSettings();
  if (ThemeName != before) BackendColorSchemeChanged();
  FollowDpi(true);
}

void TX11Backend::TState::FollowDpi(bool AReport) {
  const int32_t dpi = SettingsDpi.value_or(ResourcesDpi);
  if (dpi == Dpi) return;
  Dpi = dpi;
  if (AReport) BackendDisplayChanged();
}

bool TX11Backend::TState::HandleSettingsEvent(const XEvent& AEvent) {
  if (AEvent.type == ClientMessage && AEvent.xclient.window == Root &&
      AEvent.xclient.message_type == AtomOf("MANAGER") &&
      static_cast<Atom>(AEvent.xclient.data.l[1]) == SettingsSelection()) {
    FollowSettings();  // a new settings manager
    return true;
  }
  if (!SettingsOwner || AEvent.xany.window != SettingsOwner) return false;
  if ((AEvent.type == PropertyNotify && AEvent.xproperty.atom == AtomOf("_XSETTINGS_SETTINGS")) ||
      AEvent.type == DestroyNotify)
    FollowSettings();
  return true;
}

bool TX11Backend::ThemeName(UnicodeString& AName) {
  if (F->ThemeName) AName = *F->ThemeName;
  return F->ThemeName.has_value();
}

std::string TX11Backend::ExternalWindowName(HWND AWnd) {
  const auto found = F->Windows.find(AWnd);
  if (found == F->Windows.end()) return {};
  char name[32];
  std::snprintf(name, sizeof name, "x11:%lx", static_cast<unsigned long>(found->second.XWindow));
  return name;
}

void TX11Backend::TState::ReadMonitors() {
  MonitorList.clear();
  const TRect screen(0, 0, DisplayWidth(Dpy, Screen), DisplayHeight(Dpy, Screen));
  if (RandrAvailable) {
    int count = 0;
    if (XRRMonitorInfo* monitors = XRRGetMonitors(Dpy, Root, TrueValue, &count)) {
      for (int i = 0; i < count; ++i) {
        const TRect bounds(monitors[i].x, monitors[i].y, monitors[i].x + monitors[i].width,
                           monitors[i].y + monitors[i].height);
        MonitorList.push_back({bounds, bounds, monitors[i].primary != 0});
      }
      XRRFreeMonitors(monitors);
    }
  }
  if (MonitorList.empty()) MonitorList.push_back({screen, screen, true});
  // Exactly one is primary: the first when the server names none.
  if (std::none_of(MonitorList.begin(), MonitorList.end(), [](const TMonitor& AMonitor) { return AMonitor.Primary; }))
    MonitorList.front().Primary = true;
  // The window manager's work area of the current desktop, within each monitor.
  const std::vector<long> areas = ReadLongs(Root, AtomOf("_NET_WORKAREA"), XA_CARDINAL);
  const std::vector<long> desktop = ReadLongs(Root, AtomOf("_NET_CURRENT_DESKTOP"), XA_CARDINAL);
  const size_t index = desktop.empty() ? 0 : static_cast<size_t>(std::max(desktop.front(), 0L));
  if (areas.size() >= (index + 1) * 4) {
    const long* area = &areas[index * 4];
    const TRect work(static_cast<int32_t>(area[0]), static_cast<int32_t>(area[1]),
                     static_cast<int32_t>(area[0] + area[2]), static_cast<int32_t>(area[1] + area[3]));
    for (TMonitor& monitor : MonitorList) {
      const TRect& b = monitor.Bounds;
      const TRect clipped(std::max(b.Left, work.Left), std::max(b.Top, work.Top), std::min(b.Right, work.Right),
                          std::min(b.Bottom, work.Bottom));
      monitor.WorkArea = clipped.IsEmpty() ? b : clipped;
    }
  }
}

TRect TX11Backend::WorkArea() {
  for (const TMonitor& monitor : F->MonitorList)
    if (monitor.Primary) return monitor.WorkArea;
  return TRect(0, 0, DisplayWidth(F->Dpy, F->Screen), DisplayHeight(F->Dpy, F->Screen));
}

std::vector<TWindowBackend::TMonitor> TX11Backend::Monitors() { return F->MonitorList; }

int32_t TX11Backend::ScreenDPI() { return F->Dpi; }

void TX11Backend::CaptureScreen(const TRect& AArea, uint8_t* ABits, int32_t AStride) {
  const TRect screen(0, 0, DisplayWidth(F->Dpy, F->Screen), DisplayHeight(F->Dpy, F->Screen));
  const TRect part(std::max(AArea.Left, screen.Left), std::max(AArea.Top, screen.Top),
                   std::min(AArea.Right, screen.Right), std::min(AArea.Bottom, screen.Bottom));
  if (part.IsEmpty()) return;
  XImage* image = XGetImage(F->Dpy, F->Root, part.Left, part.Top, static_cast<unsigned>(part.Width()),
                            static_cast<unsigned>(part.Height()), AllPlanes, ZPixmap);
  if (!image) return;
  const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                      image->blue_mask == 0xFF && image->byte_order == LSBFirst;
  for (int32_t y = 0; y < part.Height(); ++y) {
    uint8_t* row = ABits + static_cast<ptrdiff_t>(part.Top - AArea.Top + y) * AStride + (part.Left - AArea.Left) * 4;
    for (int32_t x = 0; x < part.Width(); ++x) {
      uint32_t pixel = 0;
      if (direct) {
        std::memcpy(&pixel, image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line + x * 4, 4);
      } else {
        const unsigned long value = XGetPixel(image, x, y);
        const auto channel = [value](unsigned long AMask) {
          if (!AMask) return 0u;
          const int shift = __builtin_ctzl(AMask);
          const unsigned long max = AMask >> shift;
          return static_cast<uint32_t>(((value & AMask) >> shift) * 255 / max);
        };
        pixel = channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
      }
      pixel |= 0xFF000000u;  // the screen is opaque
      std::memcpy(row + x * 4, &pixel, 4);
    }
  }
  XDestroyImage(image);
}

void TX11Backend::Bell() {
  XBell(F->Dpy, 0);
  XFlush(F->Dpy);
}

// ---- Input ----

void TX11Backend::SetInputFocus(HWND AWnd) {
  // Focus leaving for no window of ours is the window system's to decide, never ours to give away.
  TX11Window* window = AWnd ? F->Find(AWnd) : nullptr;
  if (!window || window->Hints.NoActivate) return;
  if (!window->Mapped) {
    F->PendingFocus = AWnd;  // a window not yet on the screen cannot take the focus
    return;
  }
  F->PendingFocus = nullptr;
  // The server gives it the focus already: asking again could reach a window manager after the
  // user gave the focus to another program, and take it back from there.
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(F->Dpy, &focus, &revert);
  if (focus == window->XWindow) return;
  F->GiveFocus(*window);
}

void TX11Backend::TState::Map(TX11Window& AWindow) {
  // The layer shows windows without activating them; the program activates the ones it means to.
  // A window manager would give the focus to a new window: it is told the user never touched this
  // one (time 0), unless the program has already asked to activate it.
  const Atom userTime = AtomOf("_NET_WM_USER_TIME");
  if (PendingFocus != AWindow.Handle || AWindow.Hints.NoActivate)
    SetCardinals(AWindow.XWindow, userTime, XA_CARDINAL, {0});
  else if (UserTime())
    SetCardinals(AWindow.XWindow, userTime, XA_CARDINAL, {static_cast<long>(UserTime())});
  else
    XDeleteProperty(Dpy, AWindow.XWindow, userTime);
  XMapWindow(Dpy, AWindow.XWindow);
  AWindow.MapAsked = true;
}

void TX11Backend::TState::GiveFocus(const TX11Window& AWindow) {
  // A window manager decides which of its windows is active; without one (or for a popup, which
  // it does not manage) the focus is set directly. The request names the time of the user's input
  // that led to it and the window of ours active now, as a program asking on the user's behalf.
  if (WindowManagerRunning() && !AWindow.Hints.Popup) {
    SendRootMessage(AWindow.XWindow, AtomOf("_NET_ACTIVE_WINDOW"), 1, static_cast<long>(UserTime()),
                    static_cast<long>(FocusWindow));
    XFlush(Dpy);
  } else {
    Trapped([&] { XSetInputFocus(Dpy, AWindow.XWindow, RevertToParent, CurrentTime); });
  }
}

bool TX11Backend::GrabPointer(bool AGrab) {
  if (!AGrab) {
    if (F->Grabbed) XUngrabPointer(F->Dpy, CurrentTime);
    F->Grabbed = false;
    XFlush(F->Dpy);
    return true;
  }
  // On the root, which is always viewable (a window just shown may not be yet), with owner events:
  // our windows get their input as usual and presses anywhere else come to the root, with their
  // screen point.
  const int result = XGrabPointer(F->Dpy, F->Root, TrueValue,
                                  ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                                      LeaveWindowMask,
                                  GrabModeAsync, GrabModeAsync, NoneValue, NoneValue, CurrentTime);
  F->Grabbed = result == GrabSuccess;
  return F->Grabbed;
}

Cursor TX11Backend::TState::SystemCursor(std::u16string_view AName) {
  const auto cached = SystemCursors.find(std::u16string(AName));
  if (cached != SystemCursors.end()) return cached->second;
  const auto shape = std::find_if(std::begin(ShapeNames), std::end(ShapeNames),
                                  [AName](const TShapeName& AShape) { return AShape.Name == AName; });
  Cursor cursor = 0;
  // The theme is named, never taken from the machine's settings, so the shapes are the same
  // everywhere. The theme's own (older) names first: for a name it lacks, libXcursor searches the
  // machine's default theme too.
  const std::string name = UTF8Encode(AName);
  for (const char* candidate : {shape != std::end(ShapeNames) ? shape->Legacy : nullptr, name.c_str()}) {
    if (!candidate || cursor) continue;
    if (XcursorImages* images = XcursorLibraryLoadImages(candidate, CursorTheme, CursorSize)) {
      cursor = XcursorImagesLoadCursor(Dpy, images);
      XcursorImagesDestroy(images);
    }
  }
  if (!cursor) cursor = XCreateFontCursor(Dpy, shape != std::end(ShapeNames) ? shape->Core : XC_left_ptr);
  SystemCursors.emplace(std::u16string(AName), cursor);
  return cursor;
}

void TX11Backend::TState::DefineCursorEverywhere(Cursor ACursor) {
  Shown = ACursor;
  for (const auto& [handle, window] : Windows) XDefineCursor(Dpy, window.XWindow, ACursor);
}

void TX11Backend::ShowCursor(const TCursor* ACursor) {
  Cursor cursor = 0;
  Cursor own = 0;
  if (!ACursor) {
    if (!F->Blank) {
      // No cursor: an empty picture.
      char empty = 0;
      const Pixmap pixmap = XCreateBitmapFromData(F->Dpy, F->Root, &empty, 1, 1);
      XColor black{};
      F->Blank = XCreatePixmapCursor(F->Dpy, pixmap, pixmap, &black, &black, 0, 0);
      XFreePixmap(F->Dpy, pixmap);
    }
    cursor = F->Blank;
  } else if (!ACursor->Shape.empty()) {
    cursor = F->SystemCursor(ACursor->Shape);
  } else if (ACursor->Width > 0 && ACursor->Height > 0 &&
             ACursor->Pixels.size() == static_cast<size_t>(ACursor->Width) * ACursor->Height) {
    if (XcursorImage* image = XcursorImageCreate(ACursor->Width, ACursor->Height)) {
      image->xhot = static_cast<XcursorDim>(std::clamp(ACursor->HotSpot.X, 0, ACursor->Width - 1));
      image->yhot = static_cast<XcursorDim>(std::clamp(ACursor->HotSpot.Y, 0, ACursor->Height - 1));
      // Both are premultiplied ARGB.
      std::memcpy(image->pixels, ACursor->Pixels.data(), ACursor->Pixels.size() * 4);
      own = cursor = XcursorImageLoadCursor(F->Dpy, image);
      XcursorImageDestroy(image);
    }
  }
  if (!cursor) cursor = F->SystemCursor(u"default");
  F->DefineCursorEverywhere(cursor);
  // The server keeps a cursor while a window shows it: ours may go at once.
  if (F->OwnShown) XFreeCursor(F->Dpy, F->OwnShown);
  F->OwnShown = own;
  XFlush(F->Dpy);
}

TPoint TX11Backend::PointerPosition() {
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(F->Dpy, F->Root, &root, &child, &rootX, &rootY, &x, &y, &mask);
  return TPoint(rootX, rootY);
}

// ---- The clipboard and drops ----

bool TX11Backend::OfferClipboard(std::shared_ptr<const TClipboardContent> AContent) {
  return F->Selections->Offer(std::move(AContent));
}

bool TX11Backend::HoldsClipboard() { return F->Selections->Holds(); }

std::vector<uint16_t> TX11Backend::ClipboardFormats() { return F->Selections->Formats(); }

bool TX11Backend::ReadClipboard(uint16_t AFormat, TBytes& ABlock) { return F->Selections->Read(AFormat, ABlock); }

bool TX11Backend::GrabKeyboard(bool AGrab) {
  if (!AGrab) {
    XUngrabKeyboard(F->Dpy, CurrentTime);
    XFlush(F->Dpy);
    return true;
  }
  return XGrabKeyboard(F->Dpy, F->Root, TrueValue, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
}

bool TX11Backend::ForeignWindowAt(const TPoint& AScreen) { return F->Selections->ForeignWindowAt(AScreen); }

void TX11Backend::SetDropTarget(HWND AWnd, bool AAccepts) {
  if (const TX11Window* window = F->Find(AWnd)) F->Selections->SetDropTarget(window->XWindow, AAccepts);
}

// ---- Events ----

void TX11Backend::ServeEvents() {
  // Right after a wait for a put's completion, the events it read are served without reading
  // again (a system call a frame); the next pass reads.
  const bool justRead = std::exchange(F->JustRead, false);
  if (justRead) SendBufferedRequests(F->Dpy);
  bool focusChanged = false;
  while ((justRead ? XEventsQueued(F->Dpy, QueuedAlready) : XPending(F->Dpy)) > 0) {
    XEvent event;
    XNextEvent(F->Dpy, &event);
    focusChanged = focusChanged || event.type == FocusIn || event.type == FocusOut;
    F->ReadEvent(event);
  }
  if (focusChanged) QueueBackendEvent([State = F.get()] { State->SettleFocus(); });
  F->Selections->CheckPatience();
}

bool TX11Backend::EventsWaiting() { return XEventsQueued(F->Dpy, QueuedAlready) > 0; }

uint32_t TX11Backend::PassDueIn() { return F->Selections->PatienceLeft(); }

void TX11Backend::TState::SettleFocus() {
  if (!std::exchange(FocusLost, false)) return;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(Dpy, &focus, &revert);
  if (FindNative(focus)) return;
  FocusWindow = 0;
  BackendActivated(nullptr);
}

void TX11Backend::TState::ReadKeysDown(const XKeymapEvent& AEvent) {
  // Releases that went elsewhere (to the window manager taking Alt+Tab, to another program) never
  // reached us: what the server no longer held down when it sent the notice is released. The
  // notice's own keys, not the keyboard as it is now: a release still queued behind the notice
  // comes as its message.
  const char* keymap = AEvent.key_vector;
  std::vector<uint16_t> down;
  for (auto key = KeysDown.begin(); key != KeysDown.end();) {
    if (keymap[key->first / 8] & (1 << (key->first % 8))) {
      down.push_back(key->second.Key);
      if (key->second.WithCtrl) down.push_back(VK_LCONTROL);
      ++key;
    } else {
      key = KeysDown.erase(key);
    }
  }
  // The buttons only when the focus came back (the notice follows crossings too, where a drag
  // goes on and its release is still to come: the layer's own buttons stand, as of the delivery).
  const bool focusCameBack = std::exchange(FocusCameBack, false);
  if (focusCameBack) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(Dpy, Root, &root, &child, &rootX, &rootY, &x, &y, &mask);
    if (mask & Button1Mask) down.push_back(VK_LBUTTON);
    if (mask & Button2Mask) down.push_back(VK_MBUTTON);
    if (mask & Button3Mask) down.push_back(VK_RBUTTON);
  }
  QueueBackendEvent([down, focusCameBack]() mutable {
    if (!focusCameBack)
      for (const uint16_t button : {VK_LBUTTON, VK_MBUTTON, VK_RBUTTON})
        if (GetAsyncKeyState(button) < 0) down.push_back(button);
    BackendKeysDown(down);
  });
}

void TX11Backend::TState::ReadEvent(XEvent& AEvent) {
  switch (AEvent.type) {
    case KeyPress:
    case KeyRelease: LastUserTime = LastServerTime = AEvent.xkey.time; break;
    case ButtonPress:
    case ButtonRelease: LastUserTime = LastServerTime = AEvent.xbutton.time; break;
    case MotionNotify: LastServerTime = AEvent.xmotion.time; break;
    case EnterNotify:
    case LeaveNotify: LastServerTime = AEvent.xcrossing.time; break;
    case PropertyNotify: LastServerTime = AEvent.xproperty.time; break;
    default: break;
  }
  // A key before the first frame opened the input method opens it, and is its first key.
  if (AEvent.type == KeyPress && !InputMethodAsked) OpenInputMethod();
  // The input method sees every event first: compose sequences and dead keys end there. It may
  // clear the key of an event it keeps, so the key is taken before.
  const XKeyEvent key = AEvent.xkey;
  if (XFilterEvent(&AEvent, NoneValue)) {
    if (AEvent.type == KeyPress) {
      FilteredKeycode = key.keycode;
      FilteredState = key.state;
    }
    return;
  }
  if (Selections && Selections->HandleEvent(AEvent)) return;
  if (AEvent.type == ShmCompletionType) {
    for (auto& [bits, buffer] : Shared)
      if (buffer->Segment.shmseg == reinterpret_cast<XShmCompletionEvent&>(AEvent).shmseg && buffer->PutsPending > 0)
        --buffer->PutsPending;
    return;
  }
  if (RandrAvailable && (AEvent.type == RandrEventBase + RRScreenChangeNotify || AEvent.type == RandrEventBase + RRNotify))
    XRRUpdateConfiguration(&AEvent);
  switch (AEvent.type) {
    case MotionNotify: {
      // Only the last of a run of moves matters; a press between them keeps its place.
      XEvent next;
      while (XEventsQueued(Dpy, QueuedAlready) > 0) {
        XPeekEvent(Dpy, &next);
        if (next.type != MotionNotify) break;
        XNextEvent(Dpy, &AEvent);
      }
      break;
    }
    case KeyPress:
    case KeyRelease:
      // The lookup follows the input method's state as of this event.
      ReadKey(AEvent.xkey);
      return;
    case MappingNotify: {
      // One change comes as several notices (the core one and those Xlib makes of XKB's): the
      // mapping is read once, at the first, while it is still what the keys behind it typed.
      // Every notice of the kind that the server sent before the next key is taken with it.
      XMappingEvent& change = AEvent.xmapping;
      struct TScan {
        int Request;
        bool KeySeen;
      } scan{change.request, false};
      const auto beforeAnyKey = [](Display*, XEvent* AQueued, XPointer AScan) -> Xlib::BoolType {
        auto* state = reinterpret_cast<TScan*>(AScan);
        if (AQueued->type == KeyPress || AQueued->type == KeyRelease) state->KeySeen = true;
        return !state->KeySeen && AQueued->type == MappingNotify && AQueued->xmapping.request == state->Request;
      };
      XEventsQueued(Dpy, QueuedAfterReading);
      XEvent next;
      while (XCheckIfEvent(Dpy, &next, beforeAnyKey, reinterpret_cast<XPointer>(&scan))) {
        scan.KeySeen = false;
        const int end = std::max(change.first_keycode + change.count, next.xmapping.first_keycode + next.xmapping.count);
        change.first_keycode = std::min(change.first_keycode, next.xmapping.first_keycode);
        change.count = end - change.first_keycode;
      }
      // Xlib keeps the keyboard's keysyms; a new mapping must reach the lookups.
      if (change.request == MappingKeyboard) KeepKeyboardMapping(change);
      XRefreshKeyboardMapping(&change);
      return;
    }
    case KeymapNotify:
      // Follows every FocusIn and EnterNotify: the keyboard may have changed while we were away.
      ReadKeysDown(AEvent.xkeymap);
      return;
    case FocusIn:
    case FocusOut:
      // The input method follows the focus before the keys read after it; the keymap notice that
      // follows a FocusIn reads the buttons too.
      if (AEvent.xfocus.detail == NotifyPointer || AEvent.xfocus.detail == NotifyInferior) return;
      if (AEvent.type == FocusOut && (AEvent.xfocus.mode == NotifyGrab || AEvent.xfocus.mode == NotifyUngrab)) return;
      if (const TX11Window* window = FindNative(AEvent.xfocus.window); window && window->InputContext) {
        if (AEvent.type == FocusIn)
          XSetICFocus(window->InputContext);
        else
          XUnsetICFocus(window->InputContext);
      }
      if (AEvent.type == FocusIn && FindNative(AEvent.xfocus.window)) FocusCameBack = true;
      break;
    default:
      break;
  }
  QueueBackendEvent([this, event = AEvent]() mutable { HandleEvent(event); });
}

void TX11Backend::TState::HandleEvent(XEvent& AEvent) {
  if (HandleSettingsEvent(AEvent)) return;
  if (RandrAvailable && (AEvent.type == RandrEventBase + RRScreenChangeNotify || AEvent.type == RandrEventBase + RRNotify)) {
    ReadMonitors();
    BackendDisplayChanged();
    return;
  }
  switch (AEvent.type) {
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
    case ButtonPress:
    case ButtonRelease: HandlePointer(AEvent); return;
    case DestroyNotify:
      if (AEvent.xdestroywindow.window == WindowManagerCheck && WindowManagerCheck) {
        WindowManager = -1;  // the window manager is gone
        WindowManagerCheck = 0;
        return;
      }
      break;
    default: break;
  }
  // Pointer input comes by its screen point wherever it was reported (the root during a grab);
  // what else the root says is about the screen.
  if (AEvent.xany.window == Root) {
    HandleRootEvent(AEvent);
    return;
  }
  if (TX11Window* window = FindNative(AEvent.xany.window)) HandleWindowEvent(*window, AEvent);
}

void TX11Backend::TState::HandlePointer(const XEvent& AEvent) {
  switch (AEvent.type) {
    case MotionNotify: BackendPointerMoved(TPoint(AEvent.xmotion.x_root, AEvent.xmotion.y_root)); return;
    case EnterNotify:
    case LeaveNotify: BackendPointerMoved(TPoint(AEvent.xcrossing.x_root, AEvent.xcrossing.y_root)); return;
    default: break;
  }
  const TPoint at(AEvent.xbutton.x_root, AEvent.xbutton.y_root);
  const bool down = AEvent.type == ButtonPress;
  switch (AEvent.xbutton.button) {
    case Button1: BackendPointerButton(TPointerButton::Left, down, at, AEvent.xbutton.time); break;
    case Button2: BackendPointerButton(TPointerButton::Middle, down, at, AEvent.xbutton.time); break;
    case Button3: BackendPointerButton(TPointerButton::Right, down, at, AEvent.xbutton.time); break;
    // Wheel notches come as presses (and releases, ignored): 4 up, 5 down, 6 left, 7 right.
    case 4: if (down) BackendPointerWheel(120, false, at); break;
    case 5: if (down) BackendPointerWheel(-120, false, at); break;
    case 6: if (down) BackendPointerWheel(-120, true, at); break;
    case 7: if (down) BackendPointerWheel(120, true, at); break;
    default: break;
  }
}

void TX11Backend::TState::HandleRootEvent(const XEvent& AEvent) {
  if (AEvent.type != PropertyNotify) return;
  if (AEvent.xproperty.atom == AtomOf("_NET_SUPPORTING_WM_CHECK")) {
    WindowManager = -1;  // a window manager came or went
  } else if (AEvent.xproperty.atom == XA_RESOURCE_MANAGER) {
    ResourcesDpi = ReadDpi();
    FollowDpi(true);
  } else if (AEvent.xproperty.atom == AtomOf("_NET_WORKAREA") || AEvent.xproperty.atom == AtomOf("_NET_CURRENT_DESKTOP")) {
    ReadMonitors();
    BackendDisplayChanged();
  }
}

void TX11Backend::TState::HandleWindowEvent(TX11Window& AWindow, const XEvent& AEvent) {
  const HWND handle = AWindow.Handle;
  switch (AEvent.type) {
    case Expose:
      BackendWindowExposed(handle, TRect(AEvent.xexpose.x, AEvent.xexpose.y, AEvent.xexpose.x + AEvent.xexpose.width,
                                         AEvent.xexpose.y + AEvent.xexpose.height));
      break;
    case FocusIn:
      // The pass passed over the pointer's and the inferiors' crossings.
      FocusLost = false;
      FocusWindow = AWindow.XWindow;
      BackendActivated(handle);
      break;
    case FocusOut:
      FocusLost = true;  // unless another of ours takes it in the same pass
      break;
    case MapNotify:
      AWindow.Mapped = true;
      if (PendingFocus == handle) {
        PendingFocus = nullptr;
        GiveFocus(AWindow);
      }
      break;
    case UnmapNotify:
      AWindow.Mapped = false;
      if (AWindow.IconifyPending && AEvent.xunmap.serial >= AWindow.IconifySerial) {
        AWindow.IconifyPending = false;
        // The program's last word was to show it: the window manager came to the minimising only now.
        if (AWindow.MapWhenIconified && AWindow.Visible &&
            std::chrono::steady_clock::now() - AWindow.IconifyAsked < StateRequestPatience)
          XMapWindow(Dpy, AWindow.XWindow);
        AWindow.MapWhenIconified = false;
      }
      break;
    case ConfigureNotify: HandleConfigure(AWindow, AEvent.xconfigure); break;
    case PropertyNotify:
      if (AEvent.xproperty.atom == AtomOf("_NET_WM_STATE") || AEvent.xproperty.atom == AtomOf("WM_STATE"))
        HandleStateChange(AWindow);
      break;
    case ClientMessage: HandleClientMessage(AWindow, AEvent.xclient); break;
    default: break;
  }
}

void TX11Backend::TState::HandleConfigure(TX11Window& AWindow, const XConfigureEvent& AEvent) {
  if (AWindow.Hints.Popup) return;  // only the program places its popups
  // The server confirming our own moves; a window manager's synthetic notice is its last word
  // on where the window is, whatever we asked.
  if (!AEvent.send_event && AWindow.PendingConfigures > 0) {
    --AWindow.PendingConfigures;
    return;
  }
  AWindow.PendingConfigures = 0;
  // A window manager's frame holds the window: its place on the screen is asked of the server.
  // A synthetic notice (anyone may send one) tells only where the window is, as the ICCCM has
  // it; its size comes from the server's own notices.
  int x = AEvent.x, y = AEvent.y;
  int32_t width = AEvent.width, height = AEvent.height;
  Window child = 0;
  if (AEvent.send_event) {
    width = AWindow.Rect.Width();
    height = AWindow.Rect.Height();
  } else {
    XTranslateCoordinates(Dpy, AWindow.XWindow, Root, 0, 0, &x, &y, &child);
  }
  const TRect rect(x, y, x + width, y + height);
  if (rect == AWindow.Rect) return;
  AWindow.Rect = rect;
  BackendWindowConfigured(AWindow.Handle, rect);
}

void TX11Backend::TState::HandleStateChange(TX11Window& AWindow) {
  if (AWindow.Hints.Popup) return;
  const std::vector<long> states = ReadLongs(AWindow.XWindow, AtomOf("_NET_WM_STATE"), XA_ATOM);
  const auto has = [&](const char* AName) {
    return std::find(states.begin(), states.end(), static_cast<long>(AtomOf(AName))) != states.end();
  };
  const std::vector<long> wmState = ReadLongs(AWindow.XWindow, AtomOf("WM_STATE"), AtomOf("WM_STATE"));
  const bool iconic = (!wmState.empty() && wmState.front() == IconicState) || has("_NET_WM_STATE_HIDDEN");
  const bool maximized = has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
  if (AWindow.IconifyPending) {
    if (std::chrono::steady_clock::now() - AWindow.IconifyAsked < StateRequestPatience) return;
    AWindow.IconifyPending = AWindow.MapWhenIconified = false;  // a window manager that never came to it
  }
  auto& asked = AWindow.AskedState;
  if (asked.Waiting) {
    // Notices the window manager sent before it came to the program's last request are old news;
    // one it never comes to (a state it refuses) stops being waited for after a while.
    if (iconic == asked.Minimized && maximized == asked.Maximized)
      asked.Waiting = false;
    else if (std::chrono::steady_clock::now() - asked.Since < StateRequestPatience)
      return;
    else
      asked.Waiting = false;
  }
  if (iconic == AWindow.Hints.Minimized && maximized == AWindow.Hints.Maximized) return;
  // The window manager's decision: the layer takes it without asking anything back, then hears
  // where the window is now (the layer's placement for the state was not asked for either).
  const HWND handle = AWindow.Handle;
  {
    Following = true;
    struct TDone {
      bool& Flag;
      ~TDone() { Flag = false; }
    } done{Following};
    BackendWindowStateChanged(handle, iconic, maximized);
  }
  TRect layerRect;
  if (const TX11Window* window = Find(handle);
      window && !window->Hints.Minimized && GetWindowRect(handle, layerRect) && layerRect != window->Rect)
    BackendWindowConfigured(handle, window->Rect);
}

void TX11Backend::TState::HandleClientMessage(TX11Window& AWindow, const XClientMessageEvent& AEvent) {
  if (const auto handler = ClientMessageHandlers.find(AEvent.message_type); handler != ClientMessageHandlers.end()) {
    // A copy: the handler may remove itself.
    const auto handle = handler->second;
    handle(AWindow.Handle, AEvent.data.l[0]);
    return;
  }
  if (AEvent.message_type != AtomOf("WM_PROTOCOLS") || AEvent.format != 32) return;
  const Atom protocol = static_cast<Atom>(AEvent.data.l[0]);
  if (protocol == AtomOf("WM_DELETE_WINDOW")) {
    if (!AWindow.Hints.NoClose) BackendCloseRequested(AWindow.Handle);
  } else if (protocol == AtomOf("_NET_WM_PING")) {
    XEvent reply{};
    reply.xclient = AEvent;
    reply.xclient.window = Root;
    XSendEvent(Dpy, Root, FalseValue, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
    XFlush(Dpy);
  } else if (protocol == AtomOf("WM_TAKE_FOCUS")) {
    if (!AWindow.Hints.NoActivate && AWindow.Mapped)
      Trapped([&] {
        XSetInputFocus(Dpy, AWindow.XWindow, RevertToParent, static_cast<Time>(AEvent.data.l[1]));
      });
  }
}

void TX11Backend::TState::KeepKeyboardMapping(const XMappingEvent& AEvent) {
  if (AEvent.count <= 0) return;
  int width = 0;
  KeySym* rows = XGetKeyboardMapping(Dpy, static_cast<KeyCode>(AEvent.first_keycode), AEvent.count, &width);
  if (!rows) return;
  for (int i = 0; i < AEvent.count; ++i) {
    const KeySym* row = rows + static_cast<ptrdiff_t>(i) * width;
    TRemappedKey& key = RemappedKeys[static_cast<unsigned int>(AEvent.first_keycode + i)];
    const bool unbound = std::all_of(row, row + width, [](KeySym ASym) { return ASym == NoSymbol; });
    if (unbound && !key.Taken && !key.Row.empty()) continue;
    key.Row.assign(row, row + width);
    key.Taken = false;
  }
  XFree(rows);
}

UnicodeString TX11Backend::TState::TextOfRemappedKey(unsigned int AKeycode, unsigned int AState, KeySym& AKeysym) {
  const auto found = RemappedKeys.find(AKeycode);
  if (found == RemappedKeys.end() || found->second.Row.empty()) return {};
  found->second.Taken = true;
  const std::vector<KeySym>& row = found->second.Row;
  // The first keysym unshifted; with Shift the second, or the first's capital when there is none.
  KeySym keysym = row.front();
  if (AState & ShiftMask) {
    KeySym lower = NoSymbol, upper = NoSymbol;
    XConvertCase(keysym, &lower, &upper);
    keysym = row.size() > 1 && row[1] != NoSymbol ? row[1] : upper;
  }
  if (keysym == NoSymbol) return {};
  char buffer[64];
  int extra = 0;
  const int length = XkbTranslateKeySym(Dpy, &keysym, AState, buffer, sizeof buffer, &extra);
  if (length <= 0) return {};
  AKeysym = keysym;
  return UTF8ToString(std::string_view(buffer, static_cast<size_t>(length)));
}

void TX11Backend::TState::ReadKey(XKeyEvent& AEvent) {
  const bool down = AEvent.type == KeyPress;
  // Text the input method composed comes as a press of no key: the key is the last it kept (the e
  // after a dead acute), which is also the key released next. A commit after no key at all (an
  // input method's own window) has no release to come.
  unsigned int keycode = AEvent.keycode, state = AEvent.state;
  const bool keyless = down && keycode == 0 && FilteredKeycode == 0;
  if (down && keycode == 0) {
    keycode = FilteredKeycode;
    state = FilteredState;
  }
  if (down) FilteredKeycode = 0;
  UnicodeString text;
  KeySym lookedUp = NoSymbol;
  if (down) {
    const TX11Window* window = FindNative(AEvent.window);
    std::string buffer(64, '\0');
    if (window && window->InputContext) {
      Xlib::StatusType status = 0;
      int length = Xutf8LookupString(window->InputContext, &AEvent, buffer.data(), static_cast<int>(buffer.size()),
                                     &lookedUp, &status);
      if (status == XBufferOverflow) {
        buffer.resize(static_cast<size_t>(length));
        length = Xutf8LookupString(window->InputContext, &AEvent, buffer.data(), static_cast<int>(buffer.size()),
                                   &lookedUp, &status);
      }
      if (status == XLookupChars || status == XLookupBoth) text = UTF8ToString(std::string_view(buffer.data(), length));
    } else {
      // No input method: Latin-1, a character a byte.
      const int length = XLookupString(&AEvent, buffer.data(), static_cast<int>(buffer.size()), &lookedUp, nullptr);
      for (int i = 0; i < length; ++i) text.push_back(static_cast<unsigned char>(buffer[static_cast<size_t>(i)]));
    }
    // A key bound to a character and let go again before it was looked up types what it was bound
    // to when the change was announced.
    if (lookedUp == NoSymbol && text.empty()) text = TextOfRemappedKey(keycode, state, lookedUp);
    if (const auto remapped = RemappedKeys.find(keycode); remapped != RemappedKeys.end()) remapped->second.Taken = true;
    // Control characters are the layer's to make (from the key and the modifiers).
    std::erase_if(text, [](char16_t C) { return C < 0x20 || C == 0x7F; });
  }
  const unsigned int group = (state >> 13) & 3;
  KeySym base = XkbKeycodeToKeysym(Dpy, static_cast<KeyCode>(keycode), static_cast<int>(group), 0);
  // The keypad's keys follow Num Lock: the keysym the key types now tells digit from arrow.
  if (base >= XK_KP_Space && base <= XK_KP_9) {
    XKeyEvent typed = AEvent;
    typed.keycode = keycode;
    typed.state = state;
    KeySym shifted = NoSymbol;
    char ignored[8];
    XLookupString(&typed, ignored, sizeof ignored, &shifted, nullptr);
    if (shifted != NoSymbol) base = shifted;
  }
  uint16_t key = keyless ? 0 : VirtualKeyFromKeysym(static_cast<uint32_t>(base));
  if (!key && !keyless)
    key = VirtualKeyFromKeysym(static_cast<uint32_t>(XkbKeycodeToKeysym(Dpy, static_cast<KeyCode>(keycode), 0, 0)));
  if (!key && !keyless) key = VirtualKeyFromKeycode(keycode);
  // Text from a key no virtual key names still comes, as the system's packet key does.
  if (!key && down && !text.empty()) key = VK_PACKET;
  // AltGr is Ctrl+Alt, as where the programs' keyboards come from: what it types is text, not a
  // system key.
  const bool altGr = base == XK_ISO_Level3_Shift;
  // What the key reports, queued as one event.
  struct TKeyReport {
    uint16_t Key;
    bool Down;
    UnicodeString Text;
  };
  std::vector<TKeyReport> reports;
  if (keyless) {
    reports = {{key, true, text}, {key, false, {}}};
  } else if (down) {
    KeysDown[keycode] = {key, altGr};
    if (altGr) reports.push_back({VK_LCONTROL, true, {}});
    reports.push_back({key, true, text});
  } else {
    // The release names the key its press did, whatever the modifiers are now.
    TKeyDown pressed{key, altGr};
    if (const auto found = KeysDown.find(keycode); found != KeysDown.end()) {
      pressed = found->second;
      KeysDown.erase(found);
    }
    reports.push_back({pressed.Key, false, {}});
    if (pressed.WithCtrl) reports.push_back({VK_LCONTROL, false, {}});
  }
  QueueBackendEvent([reports = std::move(reports)] {
    for (const TKeyReport& report : reports) BackendKey(report.Key, report.Down, report.Text);
  });
}
