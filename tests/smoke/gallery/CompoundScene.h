#pragma once
// The compound scene (Scenes.h, CompoundScene): run by the application's loop, reporting what the
// smoke test's input did to it. Apart from the gallery's other scenes, whose headers it needs none of.

#include <string>

class TX11Backend;

void RunCompoundScene(TX11Backend& ABackend, const std::string& AReadyFile);
