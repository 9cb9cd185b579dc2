// A full repaint of the skin design desktop, what a designer waits for after every zoom, scroll or
// structure change: a headless top-level with a client of 1200 x 2050 pixels shows the template's
// "main" view on the device list's first phone (1080 x 1920) with its frame, at zoom 100 % and 200 %,
// painted through the window layer (background, screen, views, status bar, frame, selection).
// Beside it its floor: the same client filled and a picture of the same desktop, rendered before,
// painted with one cairo call. Then a label's colour edit through the history, and the repaint of
// what it invalidated. Targets: the full repaint under 16 ms at both zooms and within 4 x its floor;
// the edit's repaint within a quarter of the full repaint.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.EditorLibrary.h"
#include "Platform/Controls/Controls.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Colors.h"

namespace {

constexpr int32_t kClientWidth = 1200;
constexpr int32_t kClientHeight = 2050;

// A top-level of ours that holds the desktop.
class TBenchForm : public TCustomControl {
  ZRL_CLASS(TBenchForm, TCustomControl)

 public:
  using TCustomControl::TCustomControl;

 protected:
  void CreateParams(TCreateParams& AParams) override {
    TCustomControl::CreateParams(AParams);
    AParams.Style = WS_POPUP | WS_CLIPCHILDREN;
    AParams.WndParent = nullptr;
  }
};

ZRL_IMPLEMENT_CLASS(TBenchForm)

// The desktop over the template on the headless screen, made on first use for the whole run. The
// label whose colour the edit changes is in view at every zoom.
class TDesktopScene {
 public:
  TDesktopScene() {
    InitializeEditor(&FBackend);
    FProject = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
    FProject->New();
    FForm = MakeOwned<TBenchForm>(nullptr);
    FForm->SetBounds(0, 0, kClientWidth, kClientHeight);
    FDesktop = MakeOwned<TKVXDesignDesktop>(FForm.get()).release();
    FDesktop->SetParent(FForm.get());
    FDesktop->SetBounds(0, 0, kClientWidth, kClientHeight);
    FDesktop->SetProject(FProject.get());
    FDesktop->LoadView(u"main", vlPhonePortrait);
    FDesktop->SetDeviceSkinName(u"Pocket 5");
    FForm->UpdateControlState();
    Pump();
    FLabel = FDesktop->View()->GetControlByName(u"dialogs.player.value.title");
    FLabel->SetEnabled(false);  // its colour is the disabled one
    FDesktop->SetSelectedObject(FLabel);
  }
  ~TDesktopScene() {
    FDesktop->SetProject(nullptr);
    FForm.Free();
    FProject.Free();
    FinalizeEditor();
  }
  TDesktopScene(const TDesktopScene&) = delete;
  TDesktopScene& operator=(const TDesktopScene&) = delete;

  void SetZoom(int32_t AZoom) {
    FDesktop->SetZoom(AZoom);
    // The viewport's top a little above the label, so that its edit shows at every zoom.
    TDesignDesktopSubClassViewInfo* viewInfo = FDesktop->SubClass()->ViewInfo();
    viewInfo->SetViewport(TPoint());
    viewInfo->SetViewport(TPoint(0, std::max(0, viewInfo->ContentToControl(FLabel->Bounds()).Top - 200)));
    Pump();
    FullRepaint();
  }
  void FullRepaint() {
    FDesktop->Invalidate();
    FDesktop->Update();
  }
  // The disabled colour of the label to the other of two, through the history; then what it
  // invalidated is painted.
  void EditAndRepaint() {
    FNext ^= 1;
    FDesktop->SetSelectedObject(FLabel);
    FDesktop->Run(MakeOwned<TKVXModifyViewPropertyCommand>(FDesktop, u"TextColorDisabled.Value",
                                                           Variant(FNext != 0 ? 0xFFE04020u : 0xFF2080E0u))
                      .release());
    FDesktop->Update();
  }
  void ClearHistory() { FProject->History()->Clear(); }
  // The window layer's messages until none waits: the top-level shown, its first paint presented.
  void Pump() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
  }
  // What the window shows now, premultiplied ARGB rows.
  const std::vector<uint32_t>& Pixels() const { return FBackend.Window(FForm->Handle())->Pixels; }
  int64_t PresentedPixels() const {
    int64_t pixels = 0;
    for (const auto& present : FBackend.Presents())
      pixels += static_cast<int64_t>(present.Damage.Width()) * present.Damage.Height();
    return pixels;
  }
  void ClearPresents() { FBackend.ClearPresents(); }

 private:
  THeadlessBackend FBackend{TSize(1400, 2300)};
  TOwned<TKVXSkinProject> FProject;
  TOwned<TBenchForm> FForm;
  TKVXDesignDesktop* FDesktop = nullptr;
  TKVXBaseControl* FLabel = nullptr;
  int32_t FNext = 0;
};

TDesktopScene& Scene() {
  static TDesktopScene scene;
  return scene;
}

// The client pixels a row painted, and their share of the client.
void SetCounters(benchmark::State& AState, int64_t APixels) {
  AState.counters["pixels"] = static_cast<double>(APixels);
  AState.counters["share"] = static_cast<double>(APixels) / (static_cast<double>(kClientWidth) * kClientHeight);
}

void FullRepaint(benchmark::State& AState) {
  TDesktopScene& scene = Scene();
  scene.SetZoom(static_cast<int32_t>(AState.range(0)));
  for (auto _ : AState) {
    scene.FullRepaint();
    benchmark::DoNotOptimize(scene.Pixels().data());
  }
  SetCounters(AState, static_cast<int64_t>(kClientWidth) * kClientHeight);
}

// The same client filled, and the desktop's picture at that zoom painted over it in one call.
void Floor(benchmark::State& AState) {
  TDesktopScene& scene = Scene();
  scene.SetZoom(static_cast<int32_t>(AState.range(0)));
  std::vector<uint32_t> picture = scene.Pixels();
  std::vector<uint32_t> client(static_cast<size_t>(kClientWidth) * kClientHeight);
  const int stride = kClientWidth * 4;
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(picture.data()), CAIRO_FORMAT_ARGB32, kClientWidth, kClientHeight, stride);
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(client.data()), CAIRO_FORMAT_ARGB32, kClientWidth, kClientHeight, stride);
  cairo_t* cr = cairo_create(target);
  for (auto _ : AState) {
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_paint(cr);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_surface_flush(target);
    benchmark::DoNotOptimize(client.data());
  }
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
  SetCounters(AState, static_cast<int64_t>(kClientWidth) * kClientHeight);
}

void LabelColourEdit(benchmark::State& AState) {
  TDesktopScene& scene = Scene();
  scene.SetZoom(static_cast<int32_t>(AState.range(0)));
  int64_t pixels = 0;
  for (auto _ : AState) {
    scene.ClearPresents();
    scene.EditAndRepaint();
    pixels = scene.PresentedPixels();
    benchmark::DoNotOptimize(scene.Pixels().data());
  }
  scene.ClearHistory();
  SetCounters(AState, pixels);
}

}  // namespace

BENCHMARK(FullRepaint)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelColourEdit)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
