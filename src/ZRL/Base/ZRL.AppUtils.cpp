#include "ZRL/Base/ZRL.AppUtils.h"

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Windows.h"

HWND TZRLAppUtils::GetHandle() {
  TApplication* app = Application();
  if (!app) return nullptr;
  if (app->MainFormOnTaskBar() && app->MainForm()) return app->MainForm()->Handle();
  return app->Handle();
}

bool TZRLAppUtils::IsMinimized() {
  TApplication* app = Application();
  return app && app->IsMinimized();
}

void TZRLAppUtils::ExecCommand(WPARAM ACommand) {
  if (const HWND wnd = GetHandle()) SendMessage(wnd, WM_SYSCOMMAND, ACommand, 0);
}

void TZRLAppUtils::RestoreIfMinimized() {
  if (IsMinimized()) ExecCommand(SC_RESTORE);
}

void TZRLAppUtils::PostTerminate() {
  TApplication* app = Application();
  if (app && app->MainForm())
    PostMessage(app->MainForm()->Handle(), WM_CLOSE, 0, 0);
  else
    PostQuitMessage(0);
}
