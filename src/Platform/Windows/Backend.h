#pragma once
// What shows the top-level windows: one small interface, one folder per backend (Headless/, X11/).
// The layer tells the backend what its top-levels are and presents their back buffers; the backend
// reports back what happened to them through the calls at the end.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/System/Clock.h"
#include "Platform/System/Types.h"

struct TCursor;

// What the program puts on the clipboard: each format's block as bytes, in the order set. Shared
// and never changed once made, so a backend may keep serving it while the program goes on.
struct TClipboardContent {
  std::vector<std::pair<uint16_t, TBytes>> Items;
  const TBytes* Find(uint16_t AFormat) const {
    for (const auto& [format, bytes] : Items)
      if (format == AFormat) return &bytes;
    return nullptr;
  }
};

// The data of a drag that another program started, read on demand (main thread).
class TForeignDragData {
 public:
  virtual ~TForeignDragData() = default;
  // The formats offered, as the clipboard names them.
  virtual std::vector<uint16_t> Formats() = 0;
  // The format's block; false when the other program does not give it.
  virtual bool Read(uint16_t AFormat, TBytes& ABlock) = 0;
};

// How a top-level is treated on the screen.
struct TBackendWindowHints {
  bool Popup = false;       // WS_POPUP: no frame, placed exactly (override-redirect on X11)
  bool Topmost = false;     // WS_EX_TOPMOST: above every window that is not
  bool NoActivate = false;  // WS_EX_NOACTIVATE: never takes the focus
  bool AppWindow = false;   // WS_EX_APPWINDOW: shown in the taskbar even when owned
  bool ToolWindow = false;  // WS_EX_TOOLWINDOW: never in the taskbar
  bool Dialog = false;      // WS_EX_DLGMODALFRAME: a dialog's frame, with or without an owner
  bool Modal = false;       // SetWindowModal: its owner takes no input while it is shown
  HWND Owner = nullptr;     // kept above its owner (transient-for on X11)
  // What the window manager may draw and offer (WS_BORDER, WS_CAPTION, WS_THICKFRAME, WS_SYSMENU,
  // WS_MINIMIZEBOX, WS_MAXIMIZEBOX; CS_NOCLOSE disables the close command).
  bool Border = false;
  bool Caption = false;
  bool Sizable = false;
  bool SystemMenu = false;
  bool MinimizeBox = false;
  bool MaximizeBox = false;
  bool NoClose = false;
  bool PassThrough = false;  // WS_EX_TRANSPARENT on a top-level: the pointer goes through it
  bool Maximized = false;    // WS_MAXIMIZE
  bool Minimized = false;    // WS_MINIMIZE: hidden by iconifying rather than withdrawing
  friend bool operator==(const TBackendWindowHints&, const TBackendWindowHints&) = default;
};

// Pixels as the layer keeps them: 32-bit premultiplied blue, green, red, alpha, rows top-down.
struct TBackendPixels {
  const uint8_t* Bits = nullptr;
  int32_t Stride = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

class TWindowBackend {
 public:
  virtual ~TWindowBackend() = default;

  // ---- Top-level windows ----
  virtual void CreateWindow(HWND AWnd, const TRect& AScreenRect, const TBackendWindowHints& AHints) = 0;
  virtual void DestroyWindow(HWND AWnd) = 0;
  virtual void ShowWindow(HWND AWnd, bool AVisible) = 0;
  virtual void MoveWindow(HWND AWnd, const TRect& AScreenRect) = 0;
  // The top-levels from the bottom to the top, every one the layer knows.
  virtual void Restack(const std::vector<HWND>& ABottomToTop) = 0;
  virtual void SetTitle(HWND AWnd, std::u16string_view ATitle) = 0;
  virtual void SetHints(HWND AWnd, const TBackendWindowHints& AHints) = 0;
  // The window's shape in window coordinates; an empty list with AShaped false: the whole window.
  virtual void SetShape(HWND AWnd, bool AShaped, const std::vector<TRect>& ARects) = 0;
  // Constant opacity, 255 opaque.
  virtual void SetOpacity(HWND AWnd, uint8_t AAlpha) = 0;
  // Shows ADamage (window coordinates) of the window's buffer.
  virtual void Present(HWND AWnd, const TBackendPixels& APixels, const TRect& ADamage) = 0;
  // Memory for a top-level's back buffer that the backend shows without a copy (AWidth * 4 bytes a
  // row, 16-byte aligned); Release gives it back once the layer is done with it. No Bits: the layer
  // makes its own.
  struct TBuffer {
    uint8_t* Bits = nullptr;
    std::function<void()> Release;
  };
  virtual TBuffer CreateBuffer(HWND /*AWnd*/, int32_t /*AWidth*/, int32_t /*AHeight*/) { return {}; }
  // The layer is about to write into the window's buffer: what the backend still reads of it (a
  // present under way) is finished first.
  virtual void BeforeDrawing(HWND /*AWnd*/) {}
  // The program's first frame is on the screen and the loop is about to wait, once a run: the place
  // for what that frame did not need (the X11 backend opens its input method here).
  virtual void FirstFrameShown() {}

  // ---- The screen ----
  // The area maximised windows take; the whole screen unless a backend knows better.
  virtual TRect WorkArea() = 0;
  virtual int32_t ScreenDPI() { return 96; }
  // Fills the pixels of a screen area into ABits (AStride bytes a row), the area's top-left at
  // ABits. A part of the area off the screen is left as it was.
  virtual void CaptureScreen(const TRect& AArea, uint8_t* ABits, int32_t AStride) = 0;
  virtual void Bell() {}

  // The desktop theme's name as the window system's settings give it; false when they give none.
  virtual bool ThemeName(UnicodeString& /*AName*/) { return false; }
  // The window as other programs name it to stand over it ("x11:<hexadecimal id>", the desktop
  // portal's form); empty when the window system has no such name for it.
  virtual std::string ExternalWindowName(HWND /*AWnd*/) { return {}; }

  // ---- Input ----
  // The top-level that holds the window system's input focus (nullptr: none of ours).
  virtual void SetInputFocus(HWND /*AWnd*/) {}
  // While grabbed the pointer's input stays with the program wherever it goes: presses outside
  // its windows come too. False when the window system refused the grab.
  virtual bool GrabPointer(bool /*AGrab*/) { return true; }
  // The cursor the pointer shows (nullptr: none).
  virtual void ShowCursor(const TCursor* /*ACursor*/) {}
  virtual TPoint PointerPosition() { return TPoint(); }
  // The monitors, the primary one flagged; one over the work area unless a backend knows better.
  struct TMonitor {
    TRect Bounds;
    TRect WorkArea;
    bool Primary = false;
  };
  virtual std::vector<TMonitor> Monitors() { return {{WorkArea(), WorkArea(), true}}; }

  // ---- Events ----
  // A descriptor the main loop polls besides its wake-up (-1: none); when it is readable, or before
  // the loop sleeps, ServeEvents (the pass) reads what the window system said and queues it as
  // records for the loop (QueueBackendEvent), telling the layer nothing itself.
  virtual int EventDescriptor() { return -1; }
  virtual void ServeEvents() {}
  // Whether the backend holds events it has read but not served (a wait of its own, say for a
  // drawing to complete, read them): the loop serves them before it sleeps on the descriptor,
  // which would not wake for them.
  virtual bool EventsWaiting() { return false; }
  // How long the loop may sleep before the pass must run though nothing woke it (ms; INFINITE: until
  // woken): a backend waiting on another program gives up in time.
  virtual uint32_t PassDueIn() { return INFINITE; }

  // ---- The clipboard and drags ----
  // The program's copy becomes the clipboard's content (nullptr: the program gives it up); false
  // when the window system refused. A backend without a clipboard of its own keeps nothing.
  virtual bool OfferClipboard(std::shared_ptr<const TClipboardContent> /*AContent*/) { return true; }
  // Whether the program's copy is still the clipboard's: another program may have taken it, its
  // notice not yet served.
  virtual bool HoldsClipboard() { return true; }
  // What another program holds on the clipboard: its formats, and a format's block (false when it
  // does not give it, or does not answer in time).
  virtual std::vector<uint16_t> ClipboardFormats() { return {}; }
  virtual bool ReadClipboard(uint16_t /*AFormat*/, TBytes& /*ABlock*/) { return false; }
  // While the program drags, the keyboard's input stays with it too. False when refused.
  virtual bool GrabKeyboard(bool /*AGrab*/) { return true; }
  // Whether a window of another program covers the screen point (over ours or not): a drag there
  // has no target.
  virtual bool ForeignWindowAt(const TPoint& /*AScreen*/) { return false; }
  // Whether a top-level takes drops of other programs (it or a child has a target).
  virtual void SetDropTarget(HWND /*AWnd*/, bool /*AAccepts*/) {}
};

// ---- What a backend reports back (main thread) ----
//
// A backend's pass (ServeEvents) reads what the window system said and queues each event as a
// record (QueueBackendEvent): a call that tells the layer (the reports below) and answers the
// window system where it waits for the answer (an XDND status once the drop target ran). The loop
// delivers the records one a turn, outside the pass: a handler may run a nested loop (a modal
// form, a drag, a menu), which delivers the next ones. A report made inside a pass raises
// EInvalidOperation in the test build.
void QueueBackendEvent(std::function<void()> ADeliver);

// The window system moved or sized a top-level (the layer repositions it without telling the
// backend again).
void BackendWindowConfigured(HWND AWnd, const TRect& AScreenRect);
// Part of a top-level's backend window needs its pixels again (window coordinates).
void BackendWindowExposed(HWND AWnd, const TRect& AArea);
// The user asked to close a top-level: it gets WM_CLOSE posted, unless its class styles hold
// CS_NOCLOSE.
void BackendCloseRequested(HWND AWnd);
// The window system minimised, maximised or restored a top-level: the layer takes the state as
// ShowWindow would, without activating it.
void BackendWindowStateChanged(HWND AWnd, bool AMinimized, bool AMaximized);

// Input, routed to a window at once and posted to the queue.
enum class TPointerButton : uint8_t { Left, Right, Middle };
void BackendPointerMoved(const TPoint& AScreen);
// AEventTime: when the window system made the event, in milliseconds of its own clock (the X
// server's wraps past 2^32); two presses are timed by it where both have one, since the program may
// read them long after they were made. Without it, the press is timed when it is read.
void BackendPointerButton(TPointerButton AButton, bool ADown, const TPoint& AScreen,
                          std::optional<uint32_t> AEventTime = std::nullopt);
// ADelta in WHEEL_DELTA units a notch.
void BackendPointerWheel(int32_t ADelta, bool AHorizontal, const TPoint& AScreen);
// AText: what the key types (may be empty; a character beyond the BMP as its surrogate pair).
void BackendKey(uint16_t AVirtualKey, bool ADown, std::u16string_view AText);
// The window system gave its input focus to a top-level, or to another program (nullptr). The layer
// follows without asking the backend for anything back.
void BackendActivated(HWND AWnd);
// The keys and buttons (virtual keys, left and right ones as such) the window system holds down,
// read again when the program may have missed releases (its focus came back): every other key and
// button the layer holds down is released, without a message.
void BackendKeysDown(const std::vector<uint16_t>& ADown);
// Monitors or the DPI changed: the screen DC takes the DPI again, every top-level and message-only
// window gets WM_DISPLAYCHANGE, and WM_SETTINGCHANGE too when the DPI changed; then every top-level
// gets WM_DPICHANGED with its rectangle scaled to the new DPI from its top-left corner.
void BackendDisplayChanged();
// The desktop's light or dark preference may have changed: every top-level and message-only window
// gets WM_SETTINGCHANGE with LParam the text "ImmersiveColorSet".
void BackendColorSchemeChanged();

// Another program took the clipboard: the program's copy goes.
void BackendClipboardLost();
// A drag of another program came over our windows, moved (AKeyState: MK_ flags; AAllowed: the
// DROPEFFECT_ values it offers), left, or dropped. The layer hands it to the registered target under
// the point; the moves and the drop answer the effect taken (DROPEFFECT_NONE: refused).
void BackendDragEntered(std::shared_ptr<TForeignDragData> AData);
uint32_t BackendDragMoved(const TPoint& AScreen, uint32_t AKeyState, uint32_t AAllowed);
void BackendDragLeft();
uint32_t BackendDropped(const TPoint& AScreen, uint32_t AKeyState, uint32_t AAllowed);
