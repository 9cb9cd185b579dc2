/*
 * Starts and ends the control layer on top of the platform, with one class table behind both
 * registration and removal, so a class added to the table is covered both ways.
 */
#include "Platform/Controls/ControlsLibrary.h"

#include "Platform/Controls/Actions.h"
#include "Platform/Controls/Menus.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Guards.h"
#include "Platform/Windows/PlatformLibrary.h"

namespace {
// The localization walk tells actions and menu items (separators among them) by these names.
TClass const ControlsClasses[] = {TBasicAction::StaticClass(), TMenuItem::StaticClass()};
}  // namespace

void RegisterControlClasses() {
  for (TClass c : ControlsClasses) RegisterClass(c);
}

void UnregisterControlClasses() {
  // Each class goes through its own Run, so a failure on the first does not leave the second
  // registered.
  TReleaseErrors errors;
  for (TClass c : ControlsClasses) errors.Run([c] { UnRegisterClass(c); });
  errors.Raise();
}

void InitializeControls(TWindowBackend* ABackend) {
  InitializePlatform(ABackend);
  RegisterControlClasses();
}

void FinalizeControls() {
  TReleaseErrors errors;
  errors.Run([] { UnregisterControlClasses(); });
  errors.Run([] { FinalizePlatform(); });
  errors.Raise();
}
