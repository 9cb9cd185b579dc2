#pragma once
// The tree list scene (Scenes.h, TreeListScene): run by the application's loop, reporting what the
// smoke test's input did to it. Apart from the gallery's other scenes, whose headers it needs none of.

#include <string>

class TX11Backend;

void RunTreeListScene(TX11Backend& ABackend, const std::string& AReadyFile);
