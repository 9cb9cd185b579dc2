/*
 * Brings the graphics helpers up on top of the core library and takes them down again; the core
 * starts first and ends last, so it is there for every step between.
 */
#include "ZRL/Graphics/ZRL.GraphicsLibrary.h"

#include "Platform/System/Object.h"
#include "ZRL/Base/ZRL.Base.h"
#include "ZRL/Graphics/ZRL.Graphics.FontCache.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.Software.h"
#include "ZRL/Graphics/ZRL.Graphics.TextLayout.h"
#include "ZRL/Graphics/ZRL.Utils.Clipboard.h"
#include "ZRL/Graphics/ZRL.Utils.DPIAware.h"

void InitializeZRLGraphics(TWindowBackend* ABackend) {
  InitializeZRLBase(ABackend);
  InitializeClipboardHelpers();
  InitializeFontCache();
  InitializeLayers();
  InitializeLayersSoftware();
}

void FinalizeZRLGraphics() {
  // Each step is a separate call to Run, so that an error in one is held back until Raise and the
  // later steps still happen.
  TReleaseErrors errors;
  errors.Run([] { FinalizeFontCache(); });
  errors.Run([] { FinalizeLayersSoftware(); });
  errors.Run([] { FinalizeLayers(); });
  errors.Run([] { FinalizeDPIAware(); });
  // Has no counterpart in the start, because what it drops is made on first use.
  errors.Run([] { FinalizeTextLayout(); });
  errors.Run([] { FinalizeZRLBase(); });
  errors.Raise();
}
