#pragma once
// Windows and the main thread's message queue. Windows are the layer's own handles, never reused in
// a run; they are made and destroyed on the main thread, and their procedures run there. Any thread
// may post; a send from another thread blocks until the main thread serves it. The loop waits on the
// main thread's wake-up (an eventfd) until the nearest timer; a display backend adds its descriptor,
// and the session bus its own once the desktop's settings were asked there.
//
// What each call serves, in order:
//   PeekMessage, GetMessage, WaitMessage: sent calls first, then posted messages in order, then
//     WM_PAINT for a window that waits for painting, then WM_TIMER for a due timer, only while no
//     posted message waits.
//   The main thread's handle waits (Platform/System/Waits.h): sent calls only, never posts or timers.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Delegates.h"
#include "Platform/Windows/Messages.h"

class TWindowBackend;

using TWindowProc = TMethod<LRESULT(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam)>;

// Starts the layer on the calling thread, which becomes the main thread. Again after FinalizeWindows
// it starts afresh. ABackend shows the top-level windows (the caller keeps it alive until
// FinalizeWindows); without one they are painted into their buffers and shown nowhere.
void InitializeWindows(TWindowBackend* ABackend = nullptr);
// Destroys every window, drops the queue and the timers, and releases every blocked sender (their
// sends answer 0). Sends and posts are refused from here on.
void FinalizeWindows();

// The first question of an entry point outside the layer that belongs to the main thread (a
// control's engine, say): true on the main thread. Elsewhere false, except in the test build, where
// the call raises EInvalidOperation "<AEntry> called from another thread than the main thread", so
// that the slip shows where it is made.
bool CheckMainThreadEntry(const char* AEntry);

// Window classes by name. A class's procedure serves its windows unless a window gets its own; an
// unassigned one means DefWindowProc. AStyle holds the class styles (CS_DBLCLKS).
bool RegisterClass(std::u16string_view AClassName, const TWindowProc& AProc, uint32_t AStyle = 0);
// False when no such class exists or a window of it does.
bool UnregisterClass(std::u16string_view AClassName);
// True when the class exists; its procedure is stored in AProc.
bool GetClassInfo(std::u16string_view AClassName, TWindowProc& AProc);

// The parent that makes a window message-only: it has no place, size or pixels.
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<intptr_t>(-3));

// Main thread only: 0 elsewhere, for a class that is not registered, and when the window refuses
// itself (WM_CREATE answered -1). With WS_CHILD AParent is the parent and
// the place is in its client coordinates; otherwise the window is a top-level (a popup with
// WS_POPUP) owned by AParent, placed on the screen. Sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
// then WM_SIZE and WM_MOVE, and shows it when AStyle holds WS_VISIBLE.
HWND CreateWindowEx(uint32_t AExStyle, std::u16string_view AClassName, std::u16string_view ACaption, uint32_t AStyle,
                    int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, HWND AParent, void* AParam = nullptr);
// A hidden popup of size 0, or a message-only window.
HWND CreateWindow(std::u16string_view AClassName, std::u16string_view ACaption, bool AMessageOnly);
// Main thread only. Destroys the windows it owns and its children too: each gets WM_DESTROY (the
// window before its children) and WM_NCDESTROY (the children first). Drops the windows' timers and
// posted messages and releases the senders blocked on them (their sends answer 0). False for a
// handle that is no window or off the main thread.
bool DestroyWindow(HWND AWnd);
bool IsWindow(HWND AWnd);
// Replaces the window's procedure; answers the one before. Main thread only.
TWindowProc SetWindowProc(HWND AWnd, const TWindowProc& AProc);
// Calls AProc (DefWindowProc when unassigned): how a replaced procedure passes a message on.
LRESULT CallWindowProc(const TWindowProc& AProc, HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam);
UnicodeString GetClassName(HWND AWnd);
// On the main thread asks the window (WM_GETTEXTLENGTH, then WM_GETTEXT), as the platform does for
// its own windows: the window's handling answers (an edit control what was typed into it),
// DefWindowProc with the text WM_SETTEXT stored. Another thread, which must not wait for the main
// thread here, reads the stored text.
UnicodeString GetWindowText(HWND AWnd);
// Sends WM_SETTEXT; DefWindowProc stores the text (and a top-level's title follows it).
bool SetWindowText(HWND AWnd, std::u16string_view AText);
bool IsMessageOnlyWindow(HWND AWnd);

// What a window does with a message it does not handle: WM_SETTEXT stores the text (LParam a
// zero-terminated const char16_t*), WM_GETTEXTLENGTH and WM_GETTEXT (WParam the buffer's size in
// characters with the terminator) read it; WM_PAINT validates through BeginPaint and EndPaint;
// WM_NCCALCSIZE keeps the client rectangle equal to the window rectangle (there is no native
// frame); WM_WINDOWPOSCHANGED sends WM_MOVE and WM_SIZE for what changed; WM_SETREDRAW switches
// the window's drawing off (0) and on; WM_PRINT sends WM_ERASEBKGND, WM_PRINTCLIENT and WM_PRINT to
// the children as its flags ask; WM_NCHITTEST answers HTCLIENT over the client area, HTBORDER over
// the rest of the window, HTNOWHERE elsewhere; WM_CLOSE destroys the window. WM_SETCURSOR,
// WM_MOUSEACTIVATE, the wheel and WM_CONTEXTMENU ask the parent first; a right button's release,
// the menu key and Shift+F10 send WM_CONTEXTMENU; WM_ACTIVATE takes the focus; WM_CANCELMODE
// releases the capture (Input.h). Everything else answers 0.
LRESULT DefWindowProc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam);

// Observers of sent messages: each sees every message sent to a window on the main thread (the
// layer's own sends among them) before the window's procedure does, and may not change it. One
// added while a message is sent sees the next; one removed meanwhile does not see that one any more.
// Answers a number for RemoveSentMessageObserver. Main thread only.
using TSentMessageObserver = std::function<void(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam)>;
uint32_t AddSentMessageObserver(TSentMessageObserver AObserver);
bool RemoveSentMessageObserver(uint32_t AObserver);

// From any thread. False when AWnd is no window (or the layer is shut down).
bool PostMessage(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam);
// On the main thread calls the procedure at once. From another thread blocks until the main thread
// has served it; an exception of the procedure is raised in the sender. 0 when AWnd is no window,
// or when it is destroyed or the layer shuts down before the main thread got to it.
LRESULT SendMessage(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam);
// Posts WM_QUIT with AExitCode as its WParam.
void PostQuitMessage(int32_t AExitCode);

// Main thread only. AWnd nullptr takes messages of every window (WM_QUIT among them). False when
// nothing waits. Each look lets the backend read what the window system said (queued as records).
// Posted messages come first; once none waits, a look with PM_REMOVE delivers the oldest record,
// one a turn, as a dispatch of the loop (the input routed and posted, an activation, a move by the
// window manager...): it answers what the record posted, else WM_NULL without a window, which a
// loop dispatches to nobody.
bool PeekMessage(TMsg& AMsg, HWND AWnd, uint32_t ARemoveMsg);
// Waits for the next message and takes it; false for WM_QUIT.
bool GetMessage(TMsg& AMsg);
// Returns when a posted message, a due timer or a window-system event waits, serving sent calls
// meanwhile.
void WaitMessage();
// Calls the procedure of the message's window; 0 for a window gone or a timer killed meanwhile.
// When it ends, its loop turns: the objects FreeLater queued at that loop's level go.
LRESULT DispatchMessage(const TMsg& AMsg);

// Gets and dispatches messages until AUntil answers true (asked before each message) or WM_QUIT is
// taken; answers true for WM_QUIT. A loop running inside another re-posts WM_QUIT for the outer one.
bool RunMessageLoop(const std::function<bool()>& AUntil = nullptr);

// A timer of AWnd: WM_TIMER with WParam AIDEvent every AElapse milliseconds of the tick clock. Setting
// an existing one restarts it. A late timer ticks once, however many periods it missed. Answers
// AIDEvent, 0 when AWnd is no window.
uintptr_t SetTimer(HWND AWnd, uintptr_t AIDEvent, uint32_t AElapse);
// No WM_TIMER of the timer arrives after it. False when there was no such timer.
bool KillTimer(HWND AWnd, uintptr_t AIDEvent);

// The program's forms, for the messages that go to every form: the main form (nullptr when there is
// none) and every form in the screen's order, the main form among them.
struct TFormWindows {
  HWND MainForm = nullptr;
  std::vector<HWND> Forms;
};
using TFormWindowsHook = std::function<TFormWindows()>;
// The form framework installs the hook once it has forms; an unassigned hook clears it. The layer's
// start and end clear it too.
void SetFormWindowsHook(TFormWindowsHook AHook);
// What the hook answers; no forms without one.
TFormWindows GetFormWindows();

// ---- The window tree, styles and places ----
// Main thread only; elsewhere the calls do nothing and answer 0, false or the empty value.
// A child's rectangle is in its parent's client coordinates, a top-level's on the screen. Only
// top-levels and popups have a backend window and a back buffer; children draw into their
// top-level's buffer. Siblings are kept in z-order; a new window goes on top of its siblings.

uint32_t GetWindowLong(HWND AWnd, int32_t AIndex);
// GWL_STYLE and GWL_EXSTYLE: sends WM_STYLECHANGING and WM_STYLECHANGED (WParam the index, LParam
// a pointer to {old, new}); answers the value before.
uint32_t SetWindowLong(HWND AWnd, int32_t AIndex, uint32_t AValue);
struct STYLESTRUCT {
  uint32_t styleOld = 0;
  uint32_t styleNew = 0;
};
uint32_t GetClassStyle(HWND AWnd);
// Changes the class styles of one live window (CS_NOCLOSE on a dialog); answers the value before.
uint32_t SetClassStyle(HWND AWnd, uint32_t AValue);
// A slot each window keeps for whoever made it (the control framework finds a window's control
// there); 0 until set. SetWindowLongPtr answers the value before.
inline constexpr int32_t GWLP_USERDATA = -21;
intptr_t GetWindowLongPtr(HWND AWnd, int32_t AIndex);
intptr_t SetWindowLongPtr(HWND AWnd, int32_t AIndex, intptr_t AValue);

// The parent of a child; the owner of a top-level (as Win32's GetParent answers).
HWND GetParent(HWND AWnd);
// Makes AWnd a child of ANewParent (nullptr: a top-level); answers the parent before.
HWND SetParent(HWND AWnd, HWND ANewParent);
inline constexpr uint32_t GA_PARENT = 1;
inline constexpr uint32_t GA_ROOT = 2;
HWND GetAncestor(HWND AWnd, uint32_t AFlags);
// GW_HWNDFIRST/LAST: the top and bottom sibling; GW_HWNDNEXT: the sibling below, GW_HWNDPREV the one
// above; GW_OWNER; GW_CHILD: the top child.
inline constexpr uint32_t GW_HWNDFIRST = 0;
inline constexpr uint32_t GW_HWNDLAST = 1;
inline constexpr uint32_t GW_HWNDNEXT = 2;
inline constexpr uint32_t GW_HWNDPREV = 3;
inline constexpr uint32_t GW_OWNER = 4;
inline constexpr uint32_t GW_CHILD = 5;
HWND GetWindow(HWND AWnd, uint32_t ACmd);
bool IsChild(HWND AParent, HWND AWnd);
// WS_VISIBLE on the window and all its parents.
bool IsWindowVisible(HWND AWnd);
bool IsWindowEnabled(HWND AWnd);
// Sends WM_ENABLE when the state changes; answers whether the window was disabled before.
bool EnableWindow(HWND AWnd, bool AEnable);
// Marks a top-level as modal over its owner while a modal loop runs for it, for the window system
// (which keeps such a window above its owner and gives it the focus a click on the owner asks for).
void SetWindowModal(HWND AWnd, bool AModal);

inline constexpr int32_t SW_HIDE = 0;
inline constexpr int32_t SW_SHOWNORMAL = 1;
inline constexpr int32_t SW_SHOWMINIMIZED = 2;
inline constexpr int32_t SW_SHOWMAXIMIZED = 3;
inline constexpr int32_t SW_MAXIMIZE = 3;
inline constexpr int32_t SW_SHOWNOACTIVATE = 4;
inline constexpr int32_t SW_SHOW = 5;
inline constexpr int32_t SW_MINIMIZE = 6;
inline constexpr int32_t SW_SHOWMINNOACTIVE = 7;
inline constexpr int32_t SW_SHOWNA = 8;
inline constexpr int32_t SW_RESTORE = 9;
// Sends WM_SHOWWINDOW when the visibility changes, then places and shows or hides the window as
// SetWindowPos does. A top-level maximises onto the backend's work area and minimises off the
// screen; restoring puts back its normal rectangle. Answers whether it was visible before.
bool ShowWindow(HWND AWnd, int32_t ACmdShow);

inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<intptr_t>(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOREDRAW = 0x0008;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
inline constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr uint32_t SWP_HIDEWINDOW = 0x0080;
inline constexpr uint32_t SWP_NOCOPYBITS = 0x0100;
inline constexpr uint32_t SWP_NOOWNERZORDER = 0x0200;
inline constexpr uint32_t SWP_NOSENDCHANGING = 0x0400;
// Sends WM_WINDOWPOSCHANGING (whose handler may change the record), WM_NCCALCSIZE when the size
// changes or SWP_FRAMECHANGED asks the frame again, then WM_WINDOWPOSCHANGED (SWP_NOMOVE and
// SWP_NOSIZE added for what did not change). AInsertAfter: HWND_TOP, HWND_BOTTOM, HWND_TOPMOST,
// HWND_NOTOPMOST or the sibling to go below. The areas uncovered and covered are repainted unless
// SWP_NOREDRAW; SWP_FRAMECHANGED repaints the frame.
bool SetWindowPos(HWND AWnd, HWND AInsertAfter, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, uint32_t AFlags);
bool MoveWindow(HWND AWnd, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, bool ARepaint);

// The client area in client coordinates (its top-left is (0, 0)).
bool GetClientRect(HWND AWnd, TRect& ARect);
// The window's rectangle on the screen is Graphics' GetWindowRect, answered by this layer.
bool ClientToScreen(HWND AWnd, TPoint& APoint);
bool ScreenToClient(HWND AWnd, TPoint& APoint);
// Moves the points from AFrom's client coordinates to ATo's (nullptr: the screen). Answers the
// horizontal offset in the low 16 bits and the vertical one in the high 16 bits.
int32_t MapWindowPoints(HWND AFrom, HWND ATo, TPoint* APoints, uint32_t ACount);

// A top-level's normal (restored) rectangle and how it is shown.
inline constexpr uint32_t WPF_RESTORETOMAXIMIZED = 0x0002;
struct WINDOWPLACEMENT {
  uint32_t flags = 0;
  uint32_t showCmd = 0;  // SW_SHOWNORMAL (also for a hidden window), SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED
  TPoint ptMinPosition;
  TPoint ptMaxPosition;
  TRect rcNormalPosition;
};
bool GetWindowPlacement(HWND AWnd, WINDOWPLACEMENT& APlacement);
// Sets the normal rectangle and shows the window as showCmd says.
bool SetWindowPlacement(HWND AWnd, const WINDOWPLACEMENT& APlacement);

// A top-level's constant opacity (LWA_ALPHA) for its backend window.
inline constexpr uint32_t LWA_ALPHA = 0x2;
bool SetLayeredWindowAttributes(HWND AWnd, TColor AKey, uint8_t AAlpha, uint32_t AFlags);
bool GetLayeredWindowAttributes(HWND AWnd, TColor* AKey, uint8_t* AAlpha, uint32_t* AFlags);

// ---- Painting ----
// Each window keeps an update region (client coordinates), an erase flag and a frame flag.
// Invalidating an area of a window also invalidates it in every window painted after it (its
// children, its later siblings and theirs) that overlaps it, so that each top-level's buffer is
// painted parent first, then children and later siblings in z-order. Hidden windows and windows
// whose drawing is off take no invalidation. WM_PAINT comes when no posted message waits (before
// WM_TIMER), parents before children; painted areas are presented by the backend once nothing is
// left to paint.

bool InvalidateRect(HWND AWnd, const TRect* ARect, bool AErase);
bool InvalidateRgn(HWND AWnd, HRGN ARegion, bool AErase);
bool ValidateRect(HWND AWnd, const TRect* ARect);
bool ValidateRgn(HWND AWnd, HRGN ARegion);
// The update region's bounds; with AErase a pending erase is done now. False when nothing waits.
bool GetUpdateRect(HWND AWnd, TRect* ARect, bool AErase);
// Copies the update region into ARegion; answers its kind.
int32_t GetUpdateRgn(HWND AWnd, HRGN ARegion, bool AErase);

inline constexpr uint32_t RDW_INVALIDATE = 0x0001;
inline constexpr uint32_t RDW_INTERNALPAINT = 0x0002;
inline constexpr uint32_t RDW_ERASE = 0x0004;
inline constexpr uint32_t RDW_VALIDATE = 0x0008;
inline constexpr uint32_t RDW_NOINTERNALPAINT = 0x0010;
inline constexpr uint32_t RDW_NOERASE = 0x0020;
inline constexpr uint32_t RDW_NOCHILDREN = 0x0040;
inline constexpr uint32_t RDW_ALLCHILDREN = 0x0080;
inline constexpr uint32_t RDW_UPDATENOW = 0x0100;
inline constexpr uint32_t RDW_ERASENOW = 0x0200;
inline constexpr uint32_t RDW_FRAME = 0x0400;
inline constexpr uint32_t RDW_NOFRAME = 0x0800;
// AArea (client coordinates; the whole window with RDW_FRAME when both are nullptr), or ARegion.
// RDW_ALLCHILDREN carries the erase and frame flags into the children the area covers.
bool RedrawWindow(HWND AWnd, const TRect* AArea, HRGN ARegion, uint32_t AFlags);
// Paints the window now when it has something to paint, then every window painted after it in its
// top-level, and presents what was painted.
bool UpdateWindow(HWND AWnd);

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false;  // WM_ERASEBKGND answered 0: the background is still to be erased
  TRect rcPaint;        // client coordinates
};
// Sends WM_NCPAINT first when the frame waits, then validates the update region and answers a DC
// on the buffer with its origin at the client area, clipped to what was invalid; sends
// WM_ERASEBKGND with it when the erase flag was set. What is invalidated after it, while the
// window paints, waits for the next WM_PAINT.
HDC BeginPaint(HWND AWnd, PAINTSTRUCT& APaint);
bool EndPaint(HWND AWnd, const PAINTSTRUCT& APaint);
// BeginPaint for the scope, EndPaint when it ends (also when the painting raises).
class [[nodiscard]] TPaintGuard {
 public:
  explicit TPaintGuard(HWND AWnd) : FWnd(AWnd) { BeginPaint(AWnd, FPaint); }
  ~TPaintGuard() { EndPaint(FWnd, FPaint); }
  TPaintGuard(const TPaintGuard&) = delete;
  TPaintGuard& operator=(const TPaintGuard&) = delete;
  HDC DC() const noexcept { return FPaint.hdc; }
  const PAINTSTRUCT& Paint() const noexcept { return FPaint; }

 private:
  HWND FWnd;
  PAINTSTRUCT FPaint;
};
// Graphics' GetDC(AWnd) answers a DC on the buffer at the client area (clipped to it) and
// ReleaseDC presents what it may have drawn. GetWindowDC covers the whole window, frame included.
// Every DC on a WS_CLIPCHILDREN window, BeginPaint's too, keeps off its visible children.
HDC GetWindowDC(HWND AWnd);

// ---- Scroll information ----
// Kept per window and bar, never drawn: controls draw their own bars and read or feed these values.

inline constexpr int32_t SB_HORZ = 0;
inline constexpr int32_t SB_VERT = 1;
inline constexpr int32_t SB_CTL = 2;
inline constexpr int32_t SB_BOTH = 3;
inline constexpr uint32_t SIF_RANGE = 0x0001;
inline constexpr uint32_t SIF_PAGE = 0x0002;
inline constexpr uint32_t SIF_POS = 0x0004;
inline constexpr uint32_t SIF_DISABLENOSCROLL = 0x0008;
inline constexpr uint32_t SIF_TRACKPOS = 0x0010;
inline constexpr uint32_t SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
struct SCROLLINFO {
  uint32_t cbSize = sizeof(SCROLLINFO);
  uint32_t fMask = 0;
  int32_t nMin = 0;
  int32_t nMax = 0;
  uint32_t nPage = 0;
  int32_t nPos = 0;
  int32_t nTrackPos = 0;
};
// Sets what fMask names; the page is kept within the range's length and the position (and track
// position) within [nMin, nMax - max(nPage - 1, 0)]. A bar that cannot scroll is hidden, or
// disabled with SIF_DISABLENOSCROLL; one that can is shown. Answers the position.
int32_t SetScrollInfo(HWND AWnd, int32_t ABar, const SCROLLINFO& AInfo, bool ARedraw);
// False when the bar was never given information.
bool GetScrollInfo(HWND AWnd, int32_t ABar, SCROLLINFO& AInfo);
int32_t SetScrollPos(HWND AWnd, int32_t ABar, int32_t APos, bool ARedraw);
int32_t GetScrollPos(HWND AWnd, int32_t ABar);
bool ShowScrollBar(HWND AWnd, int32_t ABar, bool AShow);
inline constexpr uint32_t ESB_ENABLE_BOTH = 0x0000;
inline constexpr uint32_t ESB_DISABLE_BOTH = 0x0003;
bool EnableScrollBar(HWND AWnd, int32_t ABar, uint32_t AArrows);

inline constexpr int32_t OBJID_HSCROLL = -6;
inline constexpr int32_t OBJID_VSCROLL = -5;
inline constexpr int32_t OBJID_CLIENT = -4;
inline constexpr uint32_t STATE_SYSTEM_UNAVAILABLE = 0x00000001;
inline constexpr uint32_t STATE_SYSTEM_INVISIBLE = 0x00008000;
struct SCROLLBARINFO {
  uint32_t cbSize = sizeof(SCROLLBARINFO);
  TRect rcScrollBar;  // always empty: no bar is drawn here
  int32_t dxyLineButton = 0;
  int32_t xyThumbTop = 0;
  int32_t xyThumbBottom = 0;
  int32_t reserved = 0;
  uint32_t rgstate[6] = {};  // [0]: the bar's state (invisible, unavailable)
};
// AObject: OBJID_HSCROLL, OBJID_VSCROLL, or OBJID_CLIENT for a window's SB_CTL information.
bool GetScrollBarInfo(HWND AWnd, int32_t AObject, SCROLLBARINFO& AInfo);
