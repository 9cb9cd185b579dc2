#include "ThemeEditor/KVX.SkinModel.h"

#include <span>

#include "Platform/Classes/Resources.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Object.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.Controls.Equalizer.h"
#include "ThemeEditor/KVX.Skin.Controls.Images.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.Devices.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ThemeEditor/KVX.Skin.Upgrade.h"
#include "ThemeEditor/KVX.Skin.h"
#include "WQB/WQB.FileInfo.Formatter.h"
#include "WQB/WQB.FileInfo.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Graphics/ZRL.GraphicsLibrary.h"

// The pictures res/skin/ draws for the skin model; the build links their table in.
HINST SkinModelResources() noexcept;

namespace {
// Views make their drawables, the skin its colours and pictures, view schemas their views, and
// screens their controllers, by class name. The abstract and internal view classes are left out: no
// schema names them.
std::span<const TClass> SkinModelClasses() {
  static const TClass kClasses[] = {TKVXSkinColor::StaticClass(),        TKVXColor::StaticClass(),
                                    TKVXTexture::StaticClass(),          TKVXSmartImage::StaticClass(),
                                    TKVXSkinnedContainer::StaticClass(), TKVXSkinnedControl::StaticClass(),
                                    // Text views.
                                    TKVXSkinnedLabel::StaticClass(),
                                    TKVXSkinnedButton::StaticClass(),
                                    TKVXSkinnedEdit::StaticClass(),
                                    TKVXSkinnedRichView::StaticClass(),
                                    // List views.
                                    TKVXSkinnedListView::StaticClass(),
                                    TKVXSkinnedNavigatorListView::StaticClass(),
                                    TKVXSkinnedDragSortListView::StaticClass(),
                                    TKVXSkinnedPlaylistItem::StaticClass(),
                                    // Page and scroll views; the screen roots are made by their screens.
                                    TKVXSkinnedPaginatedContainer::StaticClass(),
                                    TKVXSkinnedPager::StaticClass(),
                                    TKVXSkinnedScrollView::StaticClass(),
                                    TKVXSkinnedHorizontalScrollView::StaticClass(),
                                    // Picture, slider and equalizer views.
                                    TKVXSkinnedImageDisplay::StaticClass(),
                                    TKVXSkinnedProgress::StaticClass(),
                                    TKVXSkinnedSlider::StaticClass(),
                                    TKVXSkinnedWaveformSlider::StaticClass(),
                                    TKVXSkinnedEqualizerDisplay::StaticClass(),
                                    // The controllers the screens fill their views with.
                                    TKVXController::StaticClass(),
                                    TKVXControllerAlbumArt::StaticClass(),
                                    TKVXControllerTrackInfo::StaticClass(),
  };
  return kClasses;
}
}  // namespace

void InitializeSkinModel(TWindowBackend* ABackend) {
  InitializeZRLGraphics(ABackend);
  InitializeSkinModelUnits();
}

void FinalizeSkinModel() {
  TReleaseErrors errors;
  errors.Run([] { FinalizeSkinModelUnits(); });
  errors.Run([] { FinalizeZRLGraphics(); });
  errors.Raise();
}

void InitializeSkinModelUnits() {
  // The pictures the skin model's generator drew at build time (the built-in logo among them).
  RegisterResourceModule(SkinModelResources());
  for (TClass Class : SkinModelClasses()) RegisterClass(Class);
  InitializeSkinThemes();
  // The devices the editor shows screens on, listed beside the program.
  TKVXDeviceSkinManager::LoadFromFile(zrGetApplicationDataDir() + u"Data/Devices.xml");
  // The upgrade steps, in the order of the versions they produce.
  for (TKVXSkinConverterClass step : {TKVXSkinConverter2700To2800::Class(), TKVXSkinConverter2850To2900::Class(),
                                      TKVXSkinConverter2900To3000::Class(), TKVXSkinConverter3000To3200::Class()})
    TKVXSkinConverter::RegisterStep(step);
  // The player's screens, and the album art their previews show.
  InitializeProjectWindows();
  // Track information reads file dates from the disk unless a test puts its own reader in.
  TWQBCustomFileInfo::SetFileDateProvider(&TWQBCustomFileInfo::ReadFileDatesFromDisk);
}

void FinalizeSkinModelUnits() {
  TReleaseErrors errors;
  errors.Run([] { FinalizeProjectWindows(); });
  errors.Run([] { TKVXSkinConverter::UnregisterSteps(); });
  // The sample track and the track-information language, made on first use.
  errors.Run([] { TWQBFileInfoPreview::FreeInstance(); });
  errors.Run([] { TWQBFileInfoFormatStringFactory::FreeInstance(); });
  errors.Run([] { TKVXControllerTrackInfoFactory::FreeInstance(); });
  errors.Run([] { TWQBCustomFileInfo::SetFileDateProvider(nullptr); });
  errors.Run([] { SetActiveColorPalette(nullptr); });
  errors.Run([] { SetDesigner(nullptr); });
  errors.Run([] { FinalizeSkinThemes(); });
  errors.Run([] { TKVXDeviceSkinManager::Clear(); });
  for (TClass Class : SkinModelClasses()) errors.Run([Class] { UnRegisterClass(Class); });
  errors.Run([] { UnregisterResourceModule(SkinModelResources()); });
  errors.Raise();
}
