#pragma once
// The application's window as the rest of the library sees it: the window popups and dialogs are
// owned by, its minimised state, and ending the program the way the user would. It is read through
// the window layer (the forms the form framework reports), so the core library needs no forms.

#include <cstdint>

#include "Platform/Windows/Messages.h"

class TZRLAppUtils {
 public:
  TZRLAppUtils() = delete;
  // The main form's window: on X11 it is the window the desktop lists for the program, whether or
  // not the application's own hidden window would stand for it on Windows. nullptr while there is
  // no main form with a window.
  static HWND GetHandle();
  // That window is minimised.
  static bool IsMinimized();
  // Sends the system command to that window.
  static void ExecCommand(WPARAM ACommand);
  static void Minimize() { ExecCommand(SC_MINIMIZE); }
  static void RestoreIfMinimized();
  // Asks the main form to close (WM_CLOSE, posted); without one, posts WM_QUIT.
  static void PostTerminate();
};
