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

#include "EditToPixelsModel.h"
#include "Platform/System/NumberText.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ThemeEditor/KVX.SkinModel.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

ZRL_IMPLEMENT_CLASS_NAMED(editbench::TViewPropertyCommand, "TViewPropertyCommand")

namespace {

using editbench::TScreenOnDevice;

// The skin model started, and the template's main screen on the car unit at 144 DPI, for the run.
class TCarUnitScreen {
 public:
  TCarUnitScreen()
      : FStarted(), FScreen(zrGetApplicationDir() + u"Data/Template.tvsk", TKVXMainWindowInfo::Class(), Place()) {}

  TScreenOnDevice& Screen() { return FScreen; }

 private:
  struct TStarted {
    TStarted() { InitializeSkinModel(); }
    ~TStarted() { FinalizeSkinModel(); }
  };
  static editbench::TDevicePlace Place() {
    TKVXDeviceSkin* carUnit = nullptr;
    if (!TKVXDeviceSkinManager::Find(dtCarPC, carUnit)) throw EArgumentException(u"Data/Devices.xml lacks a car unit");
    return {carUnit, soLandscape, vlCarPC, 144.0 / 96.0};
  }

  TStarted FStarted;
  TScreenOnDevice FScreen;
  // The only skin of the program: its colours are the ones looked up for the whole run.
  TScreenOnDevice::TModelScope FScope{FScreen.Skin()};
};

TScreenOnDevice& Screen() {
  static TCarUnitScreen screen;
  return screen.Screen();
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
void EditAndRepaint(benchmark::State& AState, TObject* AObject, std::u16string_view AProperty, TKVXBaseControl* AView,
                    const UnicodeString (&AValues)[2]) {
  TScreenOnDevice& screen = Screen();
  screen.Area()->Add(screen.View()->Bounds());
  const int64_t screenPixels = screen.AreaPixels();
  screen.Repaint();
  int64_t pixels = 0;
  size_t next = 0;
  for (auto _ : AState) {
    pixels = screen.EditAndRepaint(AView, AObject, AProperty, AValues[next]);
    next ^= 1;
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
