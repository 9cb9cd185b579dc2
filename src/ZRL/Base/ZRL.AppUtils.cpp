/*
 * Looks up the main form's window afresh on each call and acts on it through window messages;
 * while there is no such window, commands do nothing, IsMinimized is false and PostTerminate ends
 * the message loop instead.
 */
#include "ZRL/Base/ZRL.AppUtils.h"

#include "Platform/Windows/Windows.h"

HWND TZRLAppUtils::GetHandle() { return GetFormWindows().MainForm; }

bool TZRLAppUtils::IsMinimized() {
  const HWND wnd = GetHandle();
  return wnd && (GetWindowLong(wnd, GWL_STYLE) & WS_MINIMIZE) != 0;
}

void TZRLAppUtils::ExecCommand(WPARAM ACommand) {
  if (const HWND wnd = GetHandle()) SendMessage(wnd, WM_SYSCOMMAND, ACommand, 0);
}

void TZRLAppUtils::RestoreIfMinimized() {
  if (IsMinimized()) ExecCommand(SC_RESTORE);
}

void TZRLAppUtils::PostTerminate() {
  if (const HWND wnd = GetHandle())
    PostMessage(wnd, WM_CLOSE, 0, 0);
  else
    PostQuitMessage(0);
}
