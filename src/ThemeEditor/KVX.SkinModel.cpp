#include "ThemeEditor/KVX.SkinModel.h"

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Object.h"
#include "ThemeEditor/KVX.Skin.Images.h"

void InitializeSkinModel() {
  // The skin's pictures are stored by class name.
  RegisterClasses({TKVXSmartImage::StaticClass()});
}

void FinalizeSkinModel() {
  TReleaseErrors errors;
  errors.Run([] { UnRegisterClass(TKVXSmartImage::StaticClass()); });
  errors.Raise();
}
