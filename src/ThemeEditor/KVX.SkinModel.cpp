#include "ThemeEditor/KVX.SkinModel.h"

#include <span>

#include "Platform/Classes/Resources.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Object.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ThemeEditor/KVX.Skin.Images.h"

// The pictures res/skin/ draws for the skin model; the build links their table in.
HINST SkinModelResources() noexcept;

namespace {
// Views make their drawables, and the skin its colours and pictures, by class name.
std::span<const TClass> SkinModelClasses() {
  static const TClass kClasses[] = {TKVXSkinColor::StaticClass(), TKVXColor::StaticClass(),
                                    TKVXTexture::StaticClass(), TKVXSmartImage::StaticClass()};
  return kClasses;
}
}  // namespace

void InitializeSkinModel() {
  for (TClass Class : SkinModelClasses()) RegisterClass(Class);
  RegisterResourceModule(SkinModelResources());
}

void FinalizeSkinModel() {
  TReleaseErrors errors;
  errors.Run([] { SetActiveColorPalette(nullptr); });
  UnregisterResourceModule(SkinModelResources());
  for (TClass Class : SkinModelClasses()) errors.Run([Class] { UnRegisterClass(Class); });
  errors.Raise();
}
