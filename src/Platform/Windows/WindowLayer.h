#pragma once
// The window layer's own records, shared by its units (the queue, the tree, painting, scroll
// information). Not for use outside src/Platform/Windows.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Platform/Classes/CalloutList.h"
#include "Platform/Windows/Backend.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

struct DBusConnection;

namespace WindowLayer {

// An owned region handle with the few set operations the layer needs.
class TRegion {
 public:
  TRegion() : FHandle(CreateRectRgn(0, 0, 0, 0)) {}
  explicit TRegion(const TRect& R) : FHandle(CreateRectRgnIndirect(R)) {}
  TRegion(const TRegion& ASource) : TRegion() { Assign(ASource.FHandle); }
  TRegion& operator=(const TRegion& ASource) {
    Assign(ASource.FHandle);
    return *this;
  }
  ~TRegion() { DeleteObject(FHandle); }

  HRGN Handle() const noexcept { return FHandle; }
  void Assign(HRGN ASource) { CombineRgn(FHandle, ASource, nullptr, RGN_COPY); }
  void Clear() { SetRectRgn(FHandle, 0, 0, 0, 0); }
  bool Empty() const {
    TRect box;
    return GetRgnBox(FHandle, box) <= NULLREGION;
  }
  TRect Bounds() const {
    TRect box;
    GetRgnBox(FHandle, box);
    return box;
  }
  TRegion& Unite(const TRegion& AOther) {
    CombineRgn(FHandle, FHandle, AOther.FHandle, RGN_OR);
    return *this;
  }
  TRegion& Intersect(const TRegion& AOther) {
    CombineRgn(FHandle, FHandle, AOther.FHandle, RGN_AND);
    return *this;
  }
  TRegion& Intersect(const TRect& R) { return Intersect(TRegion(R)); }
  TRegion& Subtract(const TRegion& AOther) {
    CombineRgn(FHandle, FHandle, AOther.FHandle, RGN_DIFF);
    return *this;
  }
  TRegion& Offset(int32_t DX, int32_t DY) {
    OffsetRgn(FHandle, DX, DY);
    return *this;
  }

 private:
  HRGN FHandle;
};

struct TScrollBarState {
  bool Set = false;
  int32_t Min = 0;
  int32_t Max = 0;
  uint32_t Page = 0;
  int32_t Pos = 0;
  int32_t TrackPos = 0;
  bool Disabled = false;
  bool Shown = false;
};

struct TWindow {
  HWND Handle = nullptr;
  UnicodeString ClassName;
  UnicodeString Text;  // under the layer's lock: other threads read it
  bool MessageOnly = false;
  TWindowProc Proc;
  uint32_t ClassStyle = 0;
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  intptr_t UserData = 0;       // GWLP_USERDATA
  HWND Parent = nullptr;       // of a child
  HWND Owner = nullptr;        // of a top-level
  std::vector<HWND> Children;  // from the bottom to the top
  TRect Rect;                  // the parent's client coordinates; the screen for a top-level
  TRect Client;                // window coordinates
  TRegion Update;              // client coordinates
  bool Erase = false;
  bool Frame = false;       // the frame waits for WM_NCPAINT
  bool PaintBegun = false;  // BeginPaint was called since its WM_PAINT was dispatched
  bool RedrawOff = false;   // WM_SETREDRAW 0
  bool Created = false;     // WM_CREATE answered
  bool Destroying = false;
  uint8_t Alpha = 255;
  bool Layered = false;
  bool Modal = false;  // a top-level's modal loop runs: the window system keeps it above its owner
  TScrollBarState Scroll[3];  // SB_HORZ, SB_VERT, SB_CTL
  TRect NormalRect;           // a top-level's restored rectangle
  bool RestoreToMaximized = false;
  // A top-level's back buffer, the size of the window, and what of it waits to be presented.
  HBITMAP Buffer = nullptr;
  uint8_t* Bits = nullptr;
  // Rectangles that neither overlap nor nearly touch (AddDamage keeps them so).
  std::vector<TRect> Damage;

  bool IsChild() const noexcept { return (Style & WS_CHILD) != 0 && Parent; }
  bool IsTopLevel() const noexcept { return !MessageOnly && !IsChild(); }
};

struct TTimer {
  HWND Wnd;
  uintptr_t ID;
  uint32_t Elapse;
  uint64_t Due;
};

// What the input layer tracks (main thread only).
struct TInputState {
  uint8_t Keys[256] = {};      // as of now: 0x80 down, 0x01 toggled on
  uint8_t SyncKeys[256] = {};  // as of the last input message taken from the queue
  TPoint Pointer;
  HWND Capture = nullptr;
  HWND OutsidePressWnd = nullptr;  // hears presses outside the program's windows (a menu's loop)
  HWND Focus = nullptr;
  HWND Active = nullptr;
  bool AppActive = false;
  // Alt went down and nothing else since: its release enters the menu bar.
  bool AltAlone = false;
  // The last press, for double clicks.
  HWND ClickWnd = nullptr;
  uint32_t ClickMsg = 0;
  uint64_t ClickTime = 0;                   // read at
  std::optional<uint32_t> ClickEventTime;  // made at, when the window system said
  TPoint ClickPoint;
  // The window that took a press, with its hit code: it gets the release (and the moves) until every
  // button is up, wherever the pointer goes, as the window system's implicit grab delivers them.
  HWND PressWnd = nullptr;
  LRESULT PressCode = 0;
  // An input message in the queue, with the text a key press typed.
  struct TPostedInput {
    TMsg Msg;
    UnicodeString Text;
  };
  std::deque<TPostedInput> Posted;  // input messages still in the queue, oldest first
  TPostedInput Taken;               // the last key message taken from the queue, for TranslateMessage
  HCURSOR Cursor = nullptr;
  std::vector<std::unique_ptr<TCursor>> Cursors;  // the system shapes and the pictures made
  struct TCaret {
    HWND Wnd = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<TRGBQuad> Picture;  // of a caret made from a bitmap, Width * Height; empty: solid
    TPoint Pos;
    int32_t Hidden = 1;  // ShowCaret calls still missing
    bool Drawn = false;
    int32_t Painting = 0;  // paints under way in its top-level
    uint64_t Due = 0;      // of the next blink
  } Caret;
};

struct TClipboardState;
struct TDragState;

// The windows, the main thread's queue and its timers. Lock guards what other threads reach (posts,
// sends, the window table, window texts); the rest belongs to the main thread alone.
struct TWindowLayer {
  std::mutex Lock;
  bool Open = false;
  struct TClass {
    TWindowProc Proc;
    uint32_t Style = 0;
  };
  std::map<UnicodeString, TClass, std::less<>> Classes;
  std::unordered_map<HWND, std::unique_ptr<TWindow>> Windows;
  uintptr_t LastHandle = 0;  // kept across restarts: a handle is never reused in a run
  std::deque<TMsg> Posted;
  std::vector<TTimer> Timers;
  int32_t LoopDepth = 0;
  TFormWindowsHook FormWindows;
  // Main thread only from here.
  TWindowBackend* Backend = nullptr;
  std::vector<HWND> TopLevels;  // from the bottom to the top
  struct TObserver {
    uint32_t ID;
    TSentMessageObserver Call;
  };
  TCalloutList<TObserver, caWaitForNextWalk> Observers;
  uint32_t LastObserver = 0;
  std::unordered_map<HDC, HWND> WindowDCs;  // DCs handed out on buffers, by their top-level
  bool MovingFromBackend = false;           // a move the backend reported is not told back to it
  bool MayNeedPaint = false;                // cleared when a search finds nothing to paint
  TInputState Input;
  // The window-system events the backends' passes queued, oldest first, for the loop to deliver one
  // a turn; and whether a pass runs now (what it reads is queued, never told to the layer there).
  std::deque<std::function<void()>> BackendEvents;
  bool InPass = false;
  // Work the first frame does not need (RunAfterFirstFrame), by its owner, in the order queued; and
  // whether a top-level has presented its pixels since the layer started.
  std::vector<std::pair<const void*, std::function<void()>>> AfterFirstFrame;
  bool FramePresented = false;
  bool BackendToldOfFrame = false;  // TWindowBackend::FirstFrameShown
  // Made on first use and dropped with the layer (Clipboard.cpp, DragDrop.cpp).
  std::shared_ptr<TClipboardState> Clipboard;
  std::shared_ptr<TDragState> Drag;
};

TWindowLayer& Layer();
bool OnMainThread() noexcept;
// The first question of every entry point that belongs to the main thread: true there. Elsewhere the
// entry point answers its empty value, except where SKINEDITOR_CHECK_THREADS is on (the test build):
// there the call raises EInvalidOperation naming AEntry, so that the slip shows where it is made.
bool MainThreadEntry(const char* AEntry);
#define MAIN_THREAD_ENTRY() ::WindowLayer::MainThreadEntry(__func__)
// The first question of every report a backend makes (BackendKey, ...): MainThreadEntry's, and a
// report made from inside a backend's pass raises EInvalidOperation in the test build (elsewhere it
// is delivered as it comes): the pass queues what it read, and the loop delivers it.
bool ReportEntry(const char* AEntry);
#define REPORT_ENTRY() ::WindowLayer::ReportEntry(__func__)
// The window's record, main thread only (where the table is only ever changed); nullptr for a
// handle that is no window.
TWindow* Find(HWND AWnd);

// ---- The tree (WindowTree.cpp) ----
TWindow* ParentOf(const TWindow* AWindow);
TWindow* TopLevelOf(TWindow* AWindow);
// The window's top-left in its top-level's buffer (window coordinates of the top-level).
TPoint BufferOrigin(const TWindow* AWindow);
// Shown, with its drawing on, and so are all its parents.
bool Showing(const TWindow* AWindow);
// The part of the top-level's buffer the window may draw on: its rectangle within every parent's
// client area and within the window regions set on it and on its parents (buffer coordinates).
TRegion VisibleArea(const TWindow* AWindow);
// Makes a window's record part of the tree, and takes it out again.
void LinkWindow(TWindow* AWindow);
void UnlinkWindow(TWindow* AWindow);
void InstallWindowQueries();
void RemoveWindowQueries();

// ---- Painting (Painting.cpp) ----
// Adds AArea (buffer coordinates) to every window of the top-level painted after AAfter (or to all
// of them from AAfter on when AIncluding) that it overlaps.
void InvalidateBufferArea(TWindow* ATopLevel, const TRegion& AArea, const TWindow* AAfter, bool AIncluding,
                          bool AErase);
// The first window that waits for painting, in paint order; only AFilter's when given.
HWND NextWindowToPaint(HWND AFilter);
// Sends or dispatches one WM_PAINT. A procedure that never called BeginPaint leaves nothing
// invalid (it must not make the loop spin); one that did keeps what was invalidated after its
// BeginPaint, which is painted again next.
LRESULT DeliverPaintMessage(HWND AWnd, const std::function<LRESULT()>& ACall);
// Hands what was painted to the backend: each rectangle painted is presented as it is, joined only
// with those it overlaps or nearly touches, so that what lies between two far places is not copied.
void AddDamage(TWindow* ATopLevel, const TRect& AArea);
void PresentDamage();
// The buffer follows the top-level's size; its pixels are kept where both sizes overlap.
void ResizeBuffer(TWindow* ATopLevel);
void DropBuffer(TWindow* ATopLevel);
void InstallDCHooks();
void RemoveDCHooks();

// ---- Input (Input.cpp) ----
// Starts and ends the input state with the layer.
void ResetInput();
// A window going: it loses the focus, the activation, the capture and the caret.
void InputWindowGone(HWND AWnd);
// A top-level hidden hands the activation on; a window disabled loses the focus held in it.
void InputWindowHidden(HWND AWnd);
void InputWindowDisabled(HWND AWnd);
// An input message taken from the queue: GetKeyState follows it.
void InputMessageTaken(const TMsg& AMsg);
// Blinks the caret when due; answers the milliseconds to the next blink (INFINITE for none).
uint32_t ServeCaret();
// Painting in a top-level takes its caret off first and puts it back after.
void CaretPaintStarts(TWindow* AWindow);
void CaretPaintEnds(TWindow* AWindow);
// DefWindowProc's share of the input messages; false for a message it does not serve.
bool DefInputProc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam, LRESULT& AResult);
// A system cursor by its shape's name (the cursor theme's: "default", "dnd-copy", ...).
HCURSOR ShapeCursor(std::u16string_view AShape);

// ---- The desktop's settings (DesktopSettings.cpp) ----
// The session bus's descriptor while the settings portal is reached through it (-1: none), and what
// the loop runs when it is readable or before it sleeps: a change of the preference heard there
// goes to the windows. The layer's end closes the connection.
int DesktopSettingsDescriptor() noexcept;
void ServeDesktopSettings();
void ResetDesktopSettings();
// That connection, made when there is none (the file chooser's portal is reached through it too, so
// that the loop serves its signals); nullptr without a session bus.
DBusConnection* DesktopPortalBus();

// ---- The clipboard and drag and drop (Clipboard.cpp, DragDrop.cpp) ----
// With the layer's start and end: the clipboard's blocks are freed, the drop targets released, a
// drag under way is cancelled.
void ResetClipboard();
void ResetDragDrop();
// A window going: its drop target is released.
void DropTargetWindowGone(HWND AWnd);
// Input while a drag runs goes to the drag's loop instead of the windows: true when it was taken.
// AChange: a key or button went down or up; AKeyState: the MK_ flags after it.
bool DragTakesInput(bool AChange, bool AEscape, const TPoint& APoint, uint32_t AKeyState);

}  // namespace WindowLayer
