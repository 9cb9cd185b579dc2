#pragma once
// Mouse and keyboard input, focus and activation, capture, cursors, the caret and monitors. All
// main thread only. Input comes from the backend (BackendPointer..., BackendKey in Backend.h), is
// routed to a window there and then goes through the queue as posted messages.
//
// Mouse: the window under the pointer answers WM_NCHITTEST; HTTRANSPARENT passes the point to the
// window beneath, a disabled child is passed over and a disabled top-level takes nothing. HTCLIENT
// gives the client messages (client coordinates, MK_ flags), any other answer the WM_NC... ones
// (the hit code, screen coordinates). While a window has the capture every mouse message goes to it
// as a client message. Each move and press outside the capture first sends WM_SETCURSOR; a press
// in a top-level that is not active first sends WM_MOUSEACTIVATE. The wheel goes to the window
// under the pointer (the capture when there is one); DefWindowProc passes it up to the parent.
//
// Keyboard: WM_KEYDOWN and WM_KEYUP to the focus window, WM_SYSKEYDOWN and WM_SYSKEYUP while Alt
// is held without Ctrl, for F10, and to the active window when nothing has the focus.
// TranslateMessage makes WM_CHAR (WM_SYSCHAR) from them, a UTF-16 unit each.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/System/Sets.h"
#include "Platform/Windows/ShiftState.h"
#include "Platform/Windows/Windows.h"

// Posts WM_CHAR or WM_SYSCHAR for a key press, ahead of every other posted message: the text the
// backend typed with it, or for control keys the character they make (Ctrl+Backspace 127, Ctrl+A
// to Ctrl+Z 1 to 26). False when the message makes no character.
bool TranslateMessage(const TMsg& AMsg);

// As of the message being handled: the high bit (the value is negative) while the key is down, the
// low bit while a toggle key is on.
int16_t GetKeyState(int32_t AVirtualKey);
// As of now: the high bit while the key is down.
int16_t GetAsyncKeyState(int32_t AVirtualKey);

// Shift, Alt, Ctrl and the left, right and middle buttons as GetKeyState sees them.
TShiftState GetShiftState();

// ---- Focus and activation ----
// Sends WM_KILLFOCUS to the window losing the focus, then WM_SETFOCUS; activates the window's
// top-level first. nullptr takes the focus away. Answers the focus before; nullptr and no change for
// a disabled window or a handle that is no window.
HWND SetFocus(HWND AWnd);
HWND GetFocus();
// Activates the window's top-level: WM_NCACTIVATE and WM_ACTIVATE (WA_INACTIVE) to the one active
// before, WM_ACTIVATEAPP to every top-level when the program becomes active, WM_NCACTIVATE and
// WM_ACTIVATE (WA_ACTIVE) to the new one, whose DefWindowProc takes the focus unless a window of it
// has it. A popup takes the activation while the backend's input focus stays on its owner.
// Answers the active window before; nullptr and no change for a window that cannot be activated
// (disabled, hidden, WS_EX_NOACTIVATE).
HWND SetActiveWindow(HWND AWnd);
HWND GetActiveWindow();
// The active window while the program is active, nullptr while another program is.
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND AWnd);

// ---- Capture ----
// WM_CAPTURECHANGED (LParam the new holder) goes to the window losing the capture.
HWND SetCapture(HWND AWnd);
bool ReleaseCapture();
HWND GetCapture();

// While AWnd holds the pointer (a menu's loop), a press where no window of the program is (the
// desktop, another program's window, a window frame) comes to AWnd as WM_NCLBUTTONDOWN,
// WM_NCRBUTTONDOWN or WM_NCMBUTTONDOWN with HTNOWHERE and the screen point. nullptr lets go. False
// when the window system refused the grab: such presses then never reach the program, and AWnd
// hears nothing of them. The window going lets go too.
bool SetOutsidePressWindow(HWND AWnd);
HWND GetOutsidePressWindow();

// Alt pressed and released with no other key between, or F10 without Shift, reaching the default
// procedure, sends WM_SYSCOMMAND with SC_KEYMENU to the top-level window: its menu bar takes the
// keyboard. A menu loop that an Alt closed calls this, so that the same Alt's release does not.
void CancelMenuKey();

// ---- The pointer, the bell, fixed settings ----
bool GetCursorPos(TPoint& APoint);
// The window the pointer is over as mouse input sees it (nullptr: none of ours).
HWND WindowFromPoint(const TPoint& APoint);
bool MessageBeep(uint32_t AType);

inline constexpr int32_t SM_CXSCREEN = 0;
inline constexpr int32_t SM_CYSCREEN = 1;
inline constexpr int32_t SM_CXCURSOR = 13;
inline constexpr int32_t SM_CYCURSOR = 14;
inline constexpr int32_t SM_CXDOUBLECLK = 36;
inline constexpr int32_t SM_CYDOUBLECLK = 37;
inline constexpr int32_t SM_CXDRAG = 68;
inline constexpr int32_t SM_CYDRAG = 69;
// The primary monitor's size, cursor 32 x 32, double clicks within 4 x 4, drags from 4 pixels.
int32_t GetSystemMetrics(int32_t AIndex);
uint32_t GetDoubleClickTime();  // 500 ms
uint32_t GetCaretBlinkTime();   // 530 ms

inline constexpr uint32_t SPI_GETWHEELSCROLLLINES = 0x0068;  // uint32_t: 3
inline constexpr uint32_t SPI_GETMENUSHOWDELAY = 0x006A;     // uint32_t: 400
inline constexpr uint32_t SPI_GETMENUANIMATION = 0x1002;     // bool: false
inline constexpr uint32_t SPI_GETMENUFADE = 0x1012;          // bool: false
inline constexpr uint32_t SPI_GETDROPSHADOW = 0x1024;        // bool: false
// Reads one of the settings above into AParam; false for any other.
bool SystemParametersInfo(uint32_t AAction, uint32_t AUIParam, void* AParam, uint32_t AWinIni);

// ---- Cursors ----
// A cursor is an ARGB picture with a hot spot, or a shape the window system draws, by name. A
// system shape has no pixels here: what measures a cursor's picture falls back to SM_CYCURSOR.
struct TCursor {
  UnicodeString Shape;  // the system shape's name (the cursor theme's); empty for a picture
  int32_t Width = 0;
  int32_t Height = 0;
  TPoint HotSpot;
  std::vector<uint32_t> Pixels;  // premultiplied 0xAARRGGBB, rows top-down
};
using HCURSOR = const TCursor*;

inline constexpr int32_t IDC_ARROW = 32512;
inline constexpr int32_t IDC_IBEAM = 32513;
inline constexpr int32_t IDC_WAIT = 32514;
inline constexpr int32_t IDC_CROSS = 32515;
inline constexpr int32_t IDC_UPARROW = 32516;
inline constexpr int32_t IDC_SIZENWSE = 32642;
inline constexpr int32_t IDC_SIZENESW = 32643;
inline constexpr int32_t IDC_SIZEWE = 32644;
inline constexpr int32_t IDC_SIZENS = 32645;
inline constexpr int32_t IDC_SIZEALL = 32646;
inline constexpr int32_t IDC_NO = 32648;
inline constexpr int32_t IDC_HAND = 32649;
inline constexpr int32_t IDC_APPSTARTING = 32650;
inline constexpr int32_t IDC_HELP = 32651;
// A system shape, the same handle for the run of the layer; nullptr for an unknown one.
HCURSOR LoadCursor(int32_t AIdentifier);
// A cursor of its own picture (AWidth * AHeight pixels); nullptr for a size that does not match.
HCURSOR CreateCursor(int32_t AWidth, int32_t AHeight, const TPoint& AHotSpot, std::vector<uint32_t> APixels);
// False for a system shape or a cursor shown right now.
bool DestroyCursor(HCURSOR ACursor);
// Shows ACursor (nullptr: none) and answers the one before.
HCURSOR SetCursor(HCURSOR ACursor);
HCURSOR GetCursor();

// ---- The caret ----
// One caret, owned by a window, made hidden: ShowCaret and HideCaret count, and it shows when every
// HideCaret was matched. It blinks on the loop every GetCaretBlinkTime(), drawn inverted over the
// window's pixels; painting in its top-level takes it off and puts it back. A caret made from a
// bitmap takes the bitmap's size (AWidth and AHeight are not used) and is drawn by XORing its
// pixels over the window's: white inverts, black leaves the pixel as it is.
bool CreateCaret(HWND AWnd, HBITMAP ABitmap, int32_t AWidth, int32_t AHeight);
bool DestroyCaret();
bool SetCaretPos(int32_t X, int32_t Y);
bool GetCaretPos(TPoint& APoint);
// AWnd nullptr: the caret whatever its window; otherwise only the caret of AWnd.
bool ShowCaret(HWND AWnd);
bool HideCaret(HWND AWnd);

// ---- Monitors ----
struct TMonitorTag;
using HMONITOR = TMonitorTag*;
inline constexpr uint32_t MONITOR_DEFAULTTONULL = 0;
inline constexpr uint32_t MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr uint32_t MONITOR_DEFAULTTONEAREST = 2;
inline constexpr uint32_t MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
  TRect rcMonitor;
  TRect rcWork;
  uint32_t dwFlags = 0;
};
std::vector<HMONITOR> EnumDisplayMonitors();
HMONITOR MonitorFromPoint(const TPoint& APoint, uint32_t AFlags);
// The monitor with the largest part of the rectangle.
HMONITOR MonitorFromRect(const TRect& ARect, uint32_t AFlags);
HMONITOR MonitorFromWindow(HWND AWnd, uint32_t AFlags);
bool GetMonitorInfo(HMONITOR AMonitor, MONITORINFO& AInfo);
// Every monitor has the screen DC's one DPI.
int32_t GetDpiForMonitor(HMONITOR AMonitor);

// A window manager frames a top-level and puts its title bar above the window's rectangle: the
// room left for it there, at the screen's DPI (window managers draw their titles in the desktop's
// font, which follows the DPI).
int32_t WindowTitleBarRoom();
// ARect on the work area of the monitor nearest its centre, with the title bar's room above it:
// shrunk where it is larger, then moved inside.
TRect KeepWindowOnWorkArea(const TRect& ARect);
// A top-level's rectangle after a change of DPI: its size scaled about its centre, kept on the work
// area as above.
TRect ScaleWindowRectForDpi(const TRect& ARect, int32_t AOldDpi, int32_t ANewDpi);
// Whether the title bar above ARect can be reached: the room above it lies on one monitor's work
// area, over a width the pointer can take hold of.
bool WindowTitleBarOnWorkArea(const TRect& ARect);
