#pragma once
// The application's window as the rest of the library sees it: the window popups and dialogs are
// owned by, its minimised state, and ending the program the way the user would.

#include <cstdint>

#include "Platform/Windows/Messages.h"

class TZRLAppUtils {
 public:
  TZRLAppUtils() = delete;
  // The main form's window when it shows on the taskbar, else the application's own window;
  // nullptr without an application.
  static HWND GetHandle();
  static bool IsMinimized();
  // Sends the system command to that window.
  static void ExecCommand(WPARAM ACommand);
  static void Minimize() { ExecCommand(SC_MINIMIZE); }
  static void RestoreIfMinimized();
  // Asks the main form to close (WM_CLOSE, posted); without one, posts WM_QUIT.
  static void PostTerminate();
};
