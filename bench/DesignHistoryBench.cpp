// Undo and redo of a long history on the design model alone (the skin design desktop over the
// template's "main" view on the headless screen, no main window): 1,000 edits of a label's text size,
// each its own step (a manual clock keeps them more than a second apart), then the whole history
// undone at once (Undo(1000)) and redone at once (Redo(1000)), and one step at a time (1,000 Undo(1),
// then 1,000 Redo(1)). Beside it its floor: the same 1,000 values set straight through the reflection
// registry, the views telling the desktop of each change. Targets: each bulk direction under 20 ms
// and within 10 x the floor.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.EditorLibrary.h"
#include "Platform/System/Clock.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "ThemeEditor/KVX.Project.h"
#include "ZRL/Base/ZRL.Utils.RTTI.h"

namespace {

constexpr int32_t kSteps = 1000;

// The desktop over the template, made on first use for the whole run, with the history of 1,000
// text-size edits of one label.
class THistoryScene {
 public:
  THistoryScene() {
    SetTickClock(&FClock);
    InitializeEditor(&FBackend);
    FProject = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
    FProject->New();
    FDesktop = MakeOwned<TKVXDesignDesktop>(nullptr);
    FDesktop->SetProject(FProject.get());
    FDesktop->LoadView(u"main", vlPhonePortrait);
    FLabel = FDesktop->View()->GetControlByName(u"dialogs.player.value.title");
    FDesktop->SetSelectedObject(FLabel);
    for (int32_t i = 0; i < kSteps; ++i) {
      FDesktop->Run(MakeOwned<TKVXModifyViewPropertyCommand>(FDesktop.get(), u"TextSize", Variant(Value(i))).release());
      FClock.Advance(2000);
    }
    if (History()->UndoActionCount() != kSteps) std::abort();
  }
  ~THistoryScene() {
    FDesktop->SetProject(nullptr);
    FDesktop.Free();
    FProject.Free();
    FinalizeEditor();
    SetTickClock(nullptr);
  }
  THistoryScene(const THistoryScene&) = delete;
  THistoryScene& operator=(const THistoryScene&) = delete;

  static int32_t Value(int32_t AStep) { return 10 + AStep % 90; }
  TWQBHistoryManager* History() const { return FProject->History(); }
  TKVXBaseControl* Label() const noexcept { return FLabel; }

 private:
  TManualClock FClock{1};
  THeadlessBackend FBackend;
  TOwned<TKVXSkinProject> FProject;
  TOwned<TKVXDesignDesktop> FDesktop;
  TKVXBaseControl* FLabel = nullptr;
};

THistoryScene& Scene() {
  static THistoryScene scene;
  return scene;
}

void BulkUndo(benchmark::State& AState) {
  THistoryScene& scene = Scene();
  for (auto _ : AState) {
    scene.History()->Undo(kSteps);
    AState.PauseTiming();
    scene.History()->Redo(kSteps);
    AState.ResumeTiming();
  }
}
BENCHMARK(BulkUndo)->Unit(benchmark::kMillisecond);

void BulkRedo(benchmark::State& AState) {
  THistoryScene& scene = Scene();
  for (auto _ : AState) {
    AState.PauseTiming();
    scene.History()->Undo(kSteps);
    AState.ResumeTiming();
    scene.History()->Redo(kSteps);
  }
}
BENCHMARK(BulkRedo)->Unit(benchmark::kMillisecond);

// 1,000 single undos and 1,000 single redos: a step's average is the time over 2,000.
void SingleSteps(benchmark::State& AState) {
  THistoryScene& scene = Scene();
  for (auto _ : AState) {
    for (int32_t i = 0; i < kSteps; ++i) scene.History()->Undo(1);
    for (int32_t i = 0; i < kSteps; ++i) scene.History()->Redo(1);
  }
}
BENCHMARK(SingleSteps)->Unit(benchmark::kMillisecond);

// The floor of one direction: the 1,000 values set through the reflection registry.
void Floor(benchmark::State& AState) {
  THistoryScene& scene = Scene();
  PPropInfo textSize = TRTTI::GetPropInfo(scene.Label(), u"TextSize", {mvPublished});
  for (auto _ : AState)
    for (int32_t i = 0; i < kSteps; ++i)
      TRTTI::SetPropValueAsVariant(scene.Label(), textSize, Variant(THistoryScene::Value(kSteps - 1 - i)));
}
BENCHMARK(Floor)->Unit(benchmark::kMillisecond);

}  // namespace
