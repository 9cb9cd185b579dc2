#pragma once
// Windows and the main thread's message queue. Windows are the layer's own handles, never reused in
// a run; they are made and destroyed on the main thread, and their procedures run there. Any thread
// may post; a send from another thread blocks until the main thread serves it. The loop waits on the
// main thread's wake-up (an eventfd) until the nearest timer; a display backend adds its descriptor.
//
// What each call serves, in order:
//   PeekMessage, GetMessage, WaitMessage: sent calls first, then posted messages in order, then
//     WM_TIMER for a due timer, only while no posted message waits.
//   The main thread's handle waits (Platform/System/Waits.h): sent calls only, never posts or timers.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Platform/System/Delegates.h"
#include "Platform/Windows/Messages.h"

using TWindowProc = TMethod<LRESULT(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam)>;

// Starts the layer on the calling thread, which becomes the main thread. Again after FinalizeWindows
// it starts afresh.
void InitializeWindows();
// Destroys every window, drops the queue and the timers, and releases every blocked sender (their
// sends answer 0). Sends and posts are refused from here on.
void FinalizeWindows();

// Window classes by name. A class's procedure serves its windows unless a window gets its own; an
// unassigned one means DefWindowProc.
bool RegisterClass(std::u16string_view AClassName, const TWindowProc& AProc);
// False when no such class exists or a window of it does.
bool UnregisterClass(std::u16string_view AClassName);
// True when the class exists; its procedure is stored in AProc.
bool GetClassInfo(std::u16string_view AClassName, TWindowProc& AProc);

// Main thread only: 0 elsewhere, and for a class that is not registered.
HWND CreateWindow(std::u16string_view AClassName, std::u16string_view ACaption, bool AMessageOnly);
// Main thread only. Drops the window's timers and posted messages and releases the senders blocked
// on it (their sends answer 0). False for a handle that is no window or off the main thread.
bool DestroyWindow(HWND AWnd);
bool IsWindow(HWND AWnd);
// Replaces the window's procedure; answers the one before. Main thread only.
TWindowProc SetWindowProc(HWND AWnd, const TWindowProc& AProc);
UnicodeString GetClassName(HWND AWnd);
UnicodeString GetWindowText(HWND AWnd);
bool IsMessageOnlyWindow(HWND AWnd);

// What a window does with a message it does not handle: nothing, answering 0.
LRESULT DefWindowProc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam);

// From any thread. False when AWnd is no window (or the layer is shut down).
bool PostMessage(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam);
// On the main thread calls the procedure at once. From another thread blocks until the main thread
// has served it; an exception of the procedure is raised in the sender. 0 when AWnd is no window,
// or when it is destroyed or the layer shuts down before the main thread got to it.
LRESULT SendMessage(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam);
// Posts WM_QUIT with AExitCode as its WParam.
void PostQuitMessage(int32_t AExitCode);

// Main thread only. AWnd nullptr takes messages of every window (WM_QUIT among them). False when
// nothing waits.
bool PeekMessage(TMsg& AMsg, HWND AWnd, uint32_t ARemoveMsg);
// Waits for the next message and takes it; false for WM_QUIT.
bool GetMessage(TMsg& AMsg);
// Returns when a posted message or a due timer waits, serving sent calls meanwhile.
void WaitMessage();
// Calls the procedure of the message's window; 0 for a window gone or a timer killed meanwhile.
// When the outermost dispatch ends, the objects queued by FreeLater are freed.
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
