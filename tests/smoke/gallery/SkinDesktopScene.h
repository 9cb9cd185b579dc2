#pragma once
// The skin desktop scene (Scenes.h, SkinDesktopScene): run by the application's loop, reporting the
// selections the smoke test's clicks make. Apart from the gallery's other scenes, whose headers it
// needs none of.

#include <string>

class TX11Backend;

void RunSkinDesktopScene(TX11Backend& ABackend, const std::string& AReadyFile);
