/*
 * Shows the template project's screens inside drawn devices. The constructor loads the skin and
 * makes it the active palette, which the views' loading and drawing then find in place. Load
 * appends one controller and one view per named screen, and Paint draws a window's device frames
 * and puts the views over them. The views of several windows share one list, so a window must be
 * loaded before it is painted, and the caller has to remember at which index its views begin.
 */
#include "ScreensShow.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "Platform/Graphics/VectorCanvas.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.Devices.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

// Controllers and Views grow in step: the view at an index is bound to the controller at the same
// index.
struct TScreensShow::TData {
  TOwned<TKVXSkin> Skin;
  std::vector<TOwned<TKVXActivityController>> Controllers;
  std::vector<TOwned<TKVXBaseControl>> Views;

  // Views are placed in device-independent pixels: the device's density makes them device pixels.
  static double ViewScale(const ScreensScene::TWindow& AWindow) { return AWindow.Zoom * AWindow.Density; }
};

TScreensShow::TScreensShow() : FData(std::make_unique<TData>()) {
  FData->Skin = MakeOwned<TKVXSkin>();
  FData->Skin->LoadFromFile(zrGetApplicationDir() + u"Data/Template.tvsk");
  SetActiveColorPalette(FData->Skin.get());
}

TScreensShow::~TScreensShow() {
  FData->Views.clear();
  FData->Controllers.clear();
  SetActiveColorPalette(nullptr);
}

void TScreensShow::Load(const ScreensScene::TWindow& AWindow) {
  const TKVXViewLayout layout = AWindow.Type == dtCarPC              ? vlCarPC
                                : AWindow.Orientation == soLandscape ? vlPhoneLandscape
                                                                     : vlPhonePortrait;
  TKVXSkinFiler filer(FData->Skin.get(), layout);
  for (size_t i = 0; i < std::size(ScreensScene::ScreenNames); ++i) {
    // An unknown name throws before anything is appended for it, so the two lists still match in
    // length.
    TKVXWindowInfoClass info = nullptr;
    if (!TKVXWindowInfoRepository::GetByName(ScreensScene::ScreenNames[i], info))
      throw EArgumentException(u"The screen " + UnicodeString(ScreensScene::ScreenNames[i]) + u" is not registered");
    // The controller goes in first because LoadView is handed a pointer to it.
    FData->Controllers.push_back(MakeOwned<TKVXActivityController>());
    TKVXViewLayout read = layout;
    FData->Views.push_back(info->LoadView(&filer, FData->Controllers.back().get(), read));
    const TRect& content = AWindow.Frames[i].Content;
    const double scale = FData->ViewScale(AWindow);
    // Adding 0.5 before the cast rounds to the nearest pixel: a content 271 wide at a scale of
    // 0.75 gives 361.33, so 361.
    FData->Views.back()->Calculate(TRect(0, 0, static_cast<int32_t>(content.Width() / scale + 0.5),
                                         static_cast<int32_t>(content.Height() / scale + 0.5)));
  }
}

void TScreensShow::Paint(HDC ADC, const ScreensScene::TWindow& AWindow, size_t AFirstView) {
  using namespace ScreensScene;
  // A COLORREF keeps red in its low byte, while the alpha colour wants it in bits 16 to 23:
  // 0x00332211 becomes 0xFF112233.
  const TAlphaColor frameColor{0xFF000000u | static_cast<uint32_t>(GetRValue(FrameColor)) << 16 |
                               static_cast<uint32_t>(GetGValue(FrameColor)) << 8 | GetBValue(FrameColor)};
  TKVXDeviceSkin* skin = nullptr;
  if (!TKVXDeviceSkinManager::Find(AWindow.Type, skin)) return;
  TKVXDevice device;
  device.Initialize(skin, AWindow.Orientation, true, true);
  HBRUSH system = CreateSolidBrush(SystemAreaColor);
  for (size_t i = 0; i < AWindow.Frames.size(); ++i) {
    const TFrame& frame = AWindow.Frames[i];
    // A new canvas for each frame keeps the transforms of one frame from adding to those of the
    // next.
    TOwned<TGpGraphics> canvas;
    if (GpCreateFromDC(ADC, canvas) != TGpStatus::Ok) continue;
    canvas->SetSmoothingMode(smAntiAlias);
    canvas->TranslateTransform(frame.Bounds.Left, frame.Bounds.Top);
    canvas->ScaleTransform(AWindow.Zoom, AWindow.Zoom);
    device.Draw(canvas.get(), frameColor);
    // FillRect works on the DC itself, past the canvas's transform, so these rectangles are
    // already in final pixels. They go over the device and under the screen.
    FillRect(ADC, frame.StatusBar, system);
    if (!frame.Buttons.IsEmpty()) FillRect(ADC, frame.Buttons, system);
    TOwned<TGpGraphics> screen;
    if (GpCreateFromDC(ADC, screen) != TGpStatus::Ok) continue;
    screen->TranslateTransform(frame.Content.Left, frame.Content.Top);
    const double scale = FData->ViewScale(AWindow);
    screen->ScaleTransform(scale, scale);
    FData->Views[AFirstView + i]->Draw(screen.get());
  }
  DeleteObject(system);
}
