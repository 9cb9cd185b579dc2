#pragma once
// The drop-downs scene (Scenes.h, DropDownsScene): run by the application's loop, reporting what the
// smoke test's input did to it. Apart from the gallery's other scenes, whose headers it needs none of.

#include <string>

class TX11Backend;

// ANight: the night skin.
void RunDropDownsScene(TX11Backend& ABackend, const std::string& AReadyFile, bool ANight);
