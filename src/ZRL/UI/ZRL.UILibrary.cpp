#include "ZRL/UI/ZRL.UILibrary.h"

#include "Platform/System/Object.h"
#include "ZRL/Graphics/ZRL.GraphicsLibrary.h"
#include "ZRL/UI/ZRL.UI.Animation.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Resources.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

void InitializeZRLUI(TWindowBackend* ABackend) {
  InitializeZRLGraphics(ABackend);
  InitializeApplicationSettings();
  InitializeResourceItems();
}

void FinalizeZRLUI() {
  TReleaseErrors errors;
  errors.Run([] { FinalizeAnimations(); });
  errors.Run([] { FinalizeResourceItems(); });
  errors.Run([] { FinalizeDesktop(); });
  errors.Run([] { FinalizeApplicationSettings(); });
  errors.Run([] { FinalizeZRLGraphics(); });
  errors.Raise();
}
