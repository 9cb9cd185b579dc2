#pragma once
// Start-up of the editor's libraries for the fuzz targets that read into the editor's objects.

#include <cstdlib>
#include <memory>

#include "Editor/KVX.EditorLibrary.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"

namespace FuzzEditorRun {
inline std::unique_ptr<THeadlessBackend>& Screen() {
  static std::unique_ptr<THeadlessBackend> screen;
  return screen;
}
inline void (*&FreeTargetObjects())() {
  static void (*free)() = nullptr;
  return free;
}
}  // namespace FuzzEditorRun

// Starts the editor's libraries on a headless screen for the whole run; the screen is the one
// returned (a target offers other programs' clipboard through it).
inline THeadlessBackend& StartEditorForTheRun() {
  FuzzEditorRun::Screen() = std::make_unique<THeadlessBackend>();
  InitializeEditor(FuzzEditorRun::Screen().get());
  return *FuzzEditorRun::Screen();
}

// At exit, before the leak check: AFreeTargetObjects frees what the target keeps between inputs,
// then the libraries end and the screen goes. Registered once the target made its objects, so that
// what making them set up first is still there when they are freed.
inline void EndEditorAtExit(void (*AFreeTargetObjects)()) {
  FuzzEditorRun::FreeTargetObjects() = AFreeTargetObjects;
  std::atexit([] {
    try {
      FuzzEditorRun::FreeTargetObjects()();
      FinalizeEditor();
    } catch (...) {
      __builtin_trap();
    }
    FuzzEditorRun::Screen().reset();
  });
}
