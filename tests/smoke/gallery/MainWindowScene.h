#pragma once
// The main window scene (Scenes.h, MainWindowScene): the editor's main window as the program makes
// it, on the template project, run by the application's loop, reporting the popup and bar menus the
// smoke test's clicks and keys open.

#include <string>

class TX11Backend;

// AFirstStart: the window as a first start places it, and the check of its texts and device.
void RunMainWindowScene(TX11Backend& ABackend, const std::string& AReadyFile, bool AFirstStart);
