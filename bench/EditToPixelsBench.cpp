// Edit to pixels, the cost a designer feels on every change. The template's main screen, loaded
// through its description and prepared with its sample data, is placed on the car unit's frame at
// 144 DPI and drawn once into the device's picture. Then each iteration makes one property edit
// through the undo history, as a stream-based command that swaps the property's value, and
// repaints what the edit invalidated into the same picture: the text colour of the now-playing
// title, or the bottom margin of the now-playing panel, which moves the panel and its 13 views.
// The full repaint clears and draws the whole screen. The counters give the device pixels each row
// repainted and their share of the screen. Targets: an edit to pixels within 16 ms on one core, and
// the colour edit repainting only its view's rectangle, within a quarter of the full repaint.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Variant.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.Devices.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ThemeEditor/KVX.SkinModel.h"
#include "WQB/WQB.History.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

namespace {

constexpr double kZoom = 144.0 / 96.0;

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

ZRL_IMPLEMENT_CLASS(TViewPropertyCommand)

// The prepared main screen on the car unit, its device picture with the frame drawn once, and the
// history its edits go through. Made on first use, for the whole run.
class TScreenOnDevice {
 public:
  TScreenOnDevice() {
    InitializeSkinModel();
    FSkin = MakeOwned<TKVXSkin>();
    FSkin->LoadFromFile(zrGetApplicationDir() + u"Data/Template.tvsk");
    SetActiveColorPalette(FSkin.get());
    TKVXDeviceSkin* carUnit = nullptr;
    if (!TKVXDeviceSkinManager::Find(dtCarPC, carUnit)) throw EArgumentException(u"Data/Devices.xml lacks a car unit");
    TKVXDevice device;
    device.Initialize(carUnit, soLandscape, true, true);

    const TRect& bounds = device.Bounds();
    FWidth = static_cast<int32_t>(bounds.Width() * kZoom + 0.5);
    FHeight = static_cast<int32_t>(bounds.Height() * kZoom + 0.5);
    FPixels.assign(static_cast<size_t>(FWidth) * FHeight, 0);
    TGpImage::Create(FWidth, FHeight, FWidth * 4, reinterpret_cast<uint8_t*>(FPixels.data()),
                     TAlphaRepresentation::Premultiplied, FImage);
    TOwned<TGpGraphics> frame;
    GpCreateFromImage(FImage, frame);
    frame->SetSmoothingMode(smAntiAlias);
    frame->ScaleTransform(kZoom, kZoom);
    device.Draw(frame.get(), TAlphaColor{0xFF5A5E6Bu});

    TKVXSkinFiler filer(FSkin.get(), vlCarPC);
    FController = MakeOwned<TKVXActivityController>();
    TKVXViewLayout read = vlCarPC;
    FView = TKVXMainWindowInfo::Class()->LoadView(&filer, FController.get(), read);
    // Views are placed in device-independent pixels: the device's density makes them device pixels.
    const TRect& content = device.ContentRect();
    const double density = device.Density();
    FView->Calculate(TRect(0, 0, static_cast<int32_t>(content.Width() / density + 0.5),
                           static_cast<int32_t>(content.Height() / density + 0.5)));
    GpCreateFromImage(FImage, FCanvas);
    FCanvas->SetSmoothingMode(smAntiAlias);
    FCanvas->ScaleTransform(kZoom, kZoom);
    FCanvas->TranslateTransform(content.Left, content.Top);
    FCanvas->ScaleTransform(density, density);
    FView->Draw(FCanvas.get());
    FView->SetInvalidArea(&FArea);
    FHistory = MakeOwned<TWQBHistoryManager>();
  }
  ~TScreenOnDevice() {
    FView->SetInvalidArea(nullptr);
    FHistory.Free();
    FView.Free();
    FController.Free();
    SetActiveColorPalette(nullptr);
    FSkin.Free();
    FinalizeSkinModel();
  }
  TScreenOnDevice(const TScreenOnDevice&) = delete;
  TScreenOnDevice& operator=(const TScreenOnDevice&) = delete;

  TKVXBaseControl* View() const { return FView.get(); }
  TWQBHistoryManager* History() const { return FHistory.get(); }
  TKVXInvalidArea* Area() { return &FArea; }
  // The device pixels the area covers now.
  int64_t AreaPixels() const {
    const TRect pixels = FCanvas->DevicePixels(TRectF{static_cast<float>(FArea.Bounds().Left),
                                                      static_cast<float>(FArea.Bounds().Top),
                                                      static_cast<float>(FArea.Bounds().Right),
                                                      static_cast<float>(FArea.Bounds().Bottom)});
    return static_cast<int64_t>(pixels.Width()) * pixels.Height();
  }
  void Repaint() { FArea.Repaint(FView.get(), FCanvas.get()); }
  const uint32_t* Pixels() const { return FPixels.data(); }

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

TScreenOnDevice& Screen() {
  static TScreenOnDevice screen;
  return screen;
}

void SetCounters(benchmark::State& AState, int64_t APixels, int64_t AScreenPixels) {
  AState.counters["pixels"] = static_cast<double>(APixels);
  AState.counters["share"] = static_cast<double>(APixels) / static_cast<double>(AScreenPixels);
}

void FullRepaint(benchmark::State& AState) {
  TScreenOnDevice& screen = Screen();
  screen.Area()->Add(screen.View()->Bounds());
  const int64_t pixels = screen.AreaPixels();
  for (auto _ : AState) {
    screen.Area()->Add(screen.View()->Bounds());
    screen.Repaint();
    benchmark::DoNotOptimize(screen.Pixels());
  }
  screen.Area()->Clear();
  SetCounters(AState, pixels, pixels);
}

// Each iteration runs the edit to the other of AValues and repaints what it invalidated.
void EditAndRepaint(benchmark::State& AState, TObject* AObject, std::u16string_view AProperty,
                    TKVXBaseControl* AView, const UnicodeString (&AValues)[2]) {
  TScreenOnDevice& screen = Screen();
  screen.Area()->Add(screen.View()->Bounds());
  const int64_t screenPixels = screen.AreaPixels();
  screen.Repaint();
  int64_t pixels = 0;
  size_t next = 0;
  for (auto _ : AState) {
    screen.History()->Run(MakeOwned<TViewPropertyCommand>(AView, AObject, AProperty, AValues[next]).release());
    next ^= 1;
    pixels = screen.AreaPixels();
    screen.Repaint();
    benchmark::DoNotOptimize(screen.Pixels());
  }
  screen.History()->Clear();
  SetCounters(AState, pixels, screenPixels);
}

void TextColorEdit(benchmark::State& AState) {
  auto* title = As<TKVXSkinnedLabel>(Screen().View()->GetControlByName(u"dialogs.player.value.title"));
  const UnicodeString values[2] = {u"accent", VarToStr(title->TextColors()->Colors(0)->Value())};
  EditAndRepaint(AState, title->TextColors()->Colors(0), u"Value", title, values);
}

void MarginEdit(benchmark::State& AState) {
  TKVXBaseControl* panel = Screen().View()->GetControlByName(u"main.player");
  TZRLRect* margins = panel->PlaceInfo()->Margins();
  const UnicodeString values[2] = {IntToStr(int64_t{margins->Bottom()} + 12), IntToStr(int64_t{margins->Bottom()})};
  EditAndRepaint(AState, margins, u"Bottom", panel, values);
}

}  // namespace

BENCHMARK(FullRepaint)->Name("EditToPixels/full repaint")->Unit(benchmark::kMillisecond);
BENCHMARK(TextColorEdit)->Name("EditToPixels/text colour")->Unit(benchmark::kMillisecond);
BENCHMARK(MarginEdit)->Name("EditToPixels/margin")->Unit(benchmark::kMillisecond);
