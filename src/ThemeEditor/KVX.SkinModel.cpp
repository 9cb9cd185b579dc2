#include "ThemeEditor/KVX.SkinModel.h"

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Object.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "WQB/WQB.FileInfo.Formatter.h"
#include "WQB/WQB.FileInfo.h"

void InitializeSkinModel() {
  // Views make their drawables by class name.
  RegisterClasses({TKVXSkinColor::StaticClass(), TKVXColor::StaticClass(), TKVXTexture::StaticClass()});
  // Track information reads file dates from the disk unless a test puts its own reader in.
  TWQBCustomFileInfo::SetFileDateProvider(&TWQBCustomFileInfo::ReadFileDatesFromDisk);
}

void FinalizeSkinModel() {
  TReleaseErrors errors;
  // The sample track and the track-information language, made on first use.
  errors.Run([] { TWQBFileInfoPreview::FreeInstance(); });
  errors.Run([] { TWQBFileInfoFormatStringFactory::FreeInstance(); });
  errors.Run([] { TWQBCustomFileInfo::SetFileDateProvider(nullptr); });
  errors.Run([] { SetActiveColorPalette(nullptr); });
  errors.Raise();
}
