#pragma once
// Start-up of the UI library for the fuzz targets that read its components and resources.

#include <cstdlib>

#include "FuzzInput.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"
#include "ZRL/UI/ZRL.UI.Animation.h"
#include "ZRL/UI/ZRL.UILibrary.h"

// Starts the UI library for the whole run and ends it at exit, before the leak check. The pictures'
// shared renderer is made on first use: made before the end is registered, it is still there when
// the end frees the pictures the library holds (the built-in skins, loaded on first use too). The
// animations' manager is looked for before the end is registered for the same reason: the first
// control freed makes it, and the end ends its animations.
inline void StartZRLUIForTheRun() {
  InitializeZRLUI();
  { TOwned<TZRLSkinImage> picture = MakeOwned<TZRLSkinImage>(); }
  AnimationManagerExists();
  std::atexit([] {
    try {
      FinalizeZRLUI();
    } catch (...) {
      __builtin_trap();
    }
  });
}
