#pragma once
// The inspector scene (Scenes.h, InspectorScene): run by the application's loop, reporting the
// writes its inspectors' handlers recorded. Apart from the gallery's other scenes, whose headers it
// needs none of.

#include <string>

class TX11Backend;

// ANight: the night skin.
void RunInspectorScene(TX11Backend& ABackend, const std::string& AReadyFile, bool ANight);
