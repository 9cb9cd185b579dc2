#pragma once
// The dock scene (Scenes.h, DockScene): the pack's docking host and menu bar, run by the
// application's loop, reporting what the smoke test's input did to them.

#include <string>

class TX11Backend;

void RunDockScene(TX11Backend& ABackend, const std::string& AReadyFile);
