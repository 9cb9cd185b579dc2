#pragma once
// Start-up of the skin model for the fuzz targets that load skins, views and drawables.

#include <cstdlib>

#include "FuzzInput.h"
#include "ThemeEditor/KVX.SkinModel.h"

// Starts the skin model for the whole run and ends it at exit, before the leak check, which would
// otherwise count what the start keeps for later (such as the font cache's pending work).
inline void StartSkinModelForTheRun() {
  InitializeSkinModel();
  std::atexit([] {
    try {
      FinalizeSkinModel();
    } catch (...) {
      __builtin_trap();
    }
  });
}
