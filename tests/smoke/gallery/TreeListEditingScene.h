#pragma once
// The tree list editing scene (Scenes.h, TreeListEditingScene): a cell edited in place and a row
// dragged to another place, run by the application's loop, reporting what the smoke test's input
// did to it. Apart from the gallery's other scenes, whose headers it needs none of.

#include <string>

class TX11Backend;

void RunTreeListEditingScene(TX11Backend& ABackend, const std::string& AReadyFile);
