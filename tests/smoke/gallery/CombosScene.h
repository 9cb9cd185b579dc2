#pragma once
// The combos scene (Scenes.h, CombosScene): run by the application's loop, reporting what the smoke
// test's input did to it. Apart from the gallery's other scenes, whose headers it needs none of.

#include <string>

class TX11Backend;

// ANight: the night skin.
void RunCombosScene(TX11Backend& ABackend, const std::string& AReadyFile, bool ANight);
