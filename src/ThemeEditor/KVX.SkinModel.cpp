#include "ThemeEditor/KVX.SkinModel.h"

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Object.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"

void InitializeSkinModel() {
  // Views make their drawables by class name.
  RegisterClasses({TKVXSkinColor::StaticClass(), TKVXColor::StaticClass(), TKVXTexture::StaticClass()});
}

void FinalizeSkinModel() {
  TReleaseErrors errors;
  errors.Run([] { SetActiveColorPalette(nullptr); });
  errors.Raise();
}
