#pragma once
// The skin model's side of an edit to pixels, for the benchmarks that measure it: a screen of a
// project loaded through its description, prepared with its sample data and placed on a device's
// frame at a zoom, drawn once into the device's picture; then property edits made through an undo
// history as stream-based commands, and the repaint of what each edit invalidated into the same
// picture. The skin model must have been started.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Variant.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.Devices.h"
#include "ThemeEditor/KVX.Skin.h"
#include "WQB/WQB.History.h"

namespace editbench {

// A published property of a part of a view, edited as the editor edits properties: the snapshot
// holds the value the next run gives, as text the property reads back. The view is told once the
// value is set, since some parts (the text colours) are lists without change events.
class TViewPropertyCommand : public TWQBHistoryCustomStreamBasedCommand {
  ZRL_CLASS(TViewPropertyCommand, TWQBHistoryCustomStreamBasedCommand)

 public:
  TViewPropertyCommand(TKVXBaseControl* AView, TObject* AObject, std::u16string_view AProperty,
                       const UnicodeString& AValue)
      : FView(AView), FObject(AObject), FProperty(AProperty) {
    WriteText(FData.get(), AValue);
  }

 protected:
  void StoreState(TStream* AStream) override { WriteText(AStream, VarToStr(GetPropValue(FObject, FProperty))); }
  void RestoreState(TStream* AStream) override {
    const int32_t length = AStream->ReadLittleEndian<int32_t>();
    UnicodeString text(static_cast<size_t>(length), u'\0');
    AStream->ReadBuffer(text.data(), static_cast<int64_t>(length) * 2);
    SetPropValue(FObject, FProperty, Variant(text));
    FView->Changed(vcState);
  }

 private:
  static void WriteText(TStream* AStream, const UnicodeString& AText) {
    const auto length = static_cast<int32_t>(AText.size());
    AStream->WriteBuffer(&length, sizeof length);
    AStream->WriteBuffer(AText.data(), static_cast<int64_t>(length) * 2);
  }

  TKVXBaseControl* FView;
  TObject* FObject;
  UnicodeString FProperty;
};

// Where a screen is shown: a device of the list in an orientation, the view layout its schema is
// read for, and the zoom from device pixels to picture pixels.
struct TDevicePlace {
  TKVXDeviceSkin* Device = nullptr;
  TKVXScreenOrientation Orientation = soPortrait;
  TKVXViewLayout Layout = vlDefault;
  double Zoom = 1.0;
};

// A screen of a project on a device, its device picture with the frame drawn once, and the history
// its edits go through.
class TScreenOnDevice {
 public:
  TScreenOnDevice(const UnicodeString& AProjectFile, TKVXWindowInfoClass AScreen, const TDevicePlace& APlace) {
    FSkin = MakeOwned<TKVXSkin>();
    FSkin->LoadFromFile(AProjectFile);
    TKVXDevice device;
    device.Initialize(APlace.Device, APlace.Orientation, true, true);

    const TRect& bounds = device.Bounds();
    FWidth = static_cast<int32_t>(bounds.Width() * APlace.Zoom + 0.5);
    FHeight = static_cast<int32_t>(bounds.Height() * APlace.Zoom + 0.5);
    FPixels.assign(static_cast<size_t>(FWidth) * FHeight, 0);
    TGpImage::Create(FWidth, FHeight, FWidth * 4, reinterpret_cast<uint8_t*>(FPixels.data()),
                     TAlphaRepresentation::Premultiplied, FImage);
    TModelScope scope(FSkin.get());
    TOwned<TGpGraphics> frame;
    GpCreateFromImage(FImage, frame);
    frame->SetSmoothingMode(smAntiAlias);
    frame->ScaleTransform(APlace.Zoom, APlace.Zoom);
    device.Draw(frame.get(), TAlphaColor{0xFF5A5E6Bu});

    TKVXSkinFiler filer(FSkin.get(), APlace.Layout);
    FController = MakeOwned<TKVXActivityController>();
    TKVXViewLayout read = APlace.Layout;
    FView = AScreen->LoadView(&filer, FController.get(), read);
    // Views are placed in device-independent pixels: the device's density (over the skin's own,
    // as the design desktop reckons it) makes them device pixels.
    const TRect& content = device.ContentRect();
    const float skinDensity = FSkin->Details()->Density();
    const double density = device.Density() / (skinDensity > 0 ? skinDensity : 1.0F);
    FView->Calculate(TRect(0, 0, static_cast<int32_t>(content.Width() / density + 0.5),
                           static_cast<int32_t>(content.Height() / density + 0.5)));
    GpCreateFromImage(FImage, FCanvas);
    FCanvas->SetSmoothingMode(smAntiAlias);
    FCanvas->ScaleTransform(APlace.Zoom, APlace.Zoom);
    FCanvas->TranslateTransform(content.Left, content.Top);
    FCanvas->ScaleTransform(density, density);
    FView->Draw(FCanvas.get());
    FView->SetInvalidArea(&FArea);
    FHistory = MakeOwned<TWQBHistoryManager>();
  }
  ~TScreenOnDevice() {
    {
      TModelScope scope(FSkin.get());
      FView->SetInvalidArea(nullptr);
      FHistory.Free();
      FView.Free();
      FController.Free();
    }
    if (ActiveColorPalette() == static_cast<IKVXColorPalette*>(FSkin.get())) SetActiveColorPalette(nullptr);
    FSkin.Free();
  }
  TScreenOnDevice(const TScreenOnDevice&) = delete;
  TScreenOnDevice& operator=(const TScreenOnDevice&) = delete;

  // While a scene works: its skin's palette is the one colours are looked up in, and its views
  // report to no designer (a design desktop of the same program would take their reports for its
  // own view's). Both are put back after.
  class TModelScope {
   public:
    explicit TModelScope(TKVXSkin* ASkin) : FPalette(ActiveColorPalette()), FDesigner(Designer()) {
      SetActiveColorPalette(ASkin);
      SetDesigner(nullptr);
    }
    ~TModelScope() {
      SetDesigner(FDesigner);
      SetActiveColorPalette(FPalette.get());
    }
    TModelScope(const TModelScope&) = delete;
    TModelScope& operator=(const TModelScope&) = delete;

   private:
    IRef<IKVXColorPalette> FPalette;
    IKVXDesigner* FDesigner;
  };

  TKVXSkin* Skin() const { return FSkin.get(); }
  TKVXBaseControl* View() const { return FView.get(); }
  TWQBHistoryManager* History() const { return FHistory.get(); }
  TKVXInvalidArea* Area() { return &FArea; }
  // The device pixels the area covers now.
  int64_t AreaPixels() const {
    const TRect pixels = FCanvas->DevicePixels(
        TRectF{static_cast<float>(FArea.Bounds().Left), static_cast<float>(FArea.Bounds().Top),
               static_cast<float>(FArea.Bounds().Right), static_cast<float>(FArea.Bounds().Bottom)});
    return static_cast<int64_t>(pixels.Width()) * pixels.Height();
  }
  void Repaint() { FArea.Repaint(FView.get(), FCanvas.get()); }
  const uint32_t* Pixels() const { return FPixels.data(); }

  // The view's property AProperty of AObject (the view or a part of it) to the value given, through
  // the history; then what the edit invalidated is repainted. Answers the device pixels repainted.
  int64_t EditAndRepaint(TKVXBaseControl* AView, TObject* AObject, std::u16string_view AProperty,
                         const UnicodeString& AValue) {
    FHistory->Run(MakeOwned<TViewPropertyCommand>(AView, AObject, AProperty, AValue).release());
    const int64_t pixels = AreaPixels();
    Repaint();
    return pixels;
  }

 private:
  TOwned<TKVXSkin> FSkin;
  TOwned<TKVXActivityController> FController;
  TOwned<TKVXBaseControl> FView;
  TOwned<TWQBHistoryManager> FHistory;
  TKVXInvalidArea FArea;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  std::vector<uint32_t> FPixels;
  TGpImage FImage;
  TOwned<TGpGraphics> FCanvas;
};

}  // namespace editbench
