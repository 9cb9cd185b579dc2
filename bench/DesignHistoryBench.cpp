// Undo and redo of a long history over the template's "main" view on the headless screen: 1,000
// edits of a label's text size, each its own step (a manual clock keeps them more than a second
// apart), then the whole history undone at once (Undo(1000)) and redone at once (Redo(1000)), and one
// step at a time (1,000 Undo(1), then 1,000 Redo(1)); (a) on the design model alone (the skin design
// desktop, no main window), (b) in the main window, whose structure tree, inspector, desktop and
// history list follow each undo and redo. Beside them their floor: the same 1,000 values set straight
// through the reflection registry, the views telling the desktop of each change. Targets: (a) each
// bulk direction under 20 ms and within 10 x the floor; (b) each bulk direction under 200 ms and a
// single step under 10 ms on average.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.Designer.MainForm.h"
#include "Editor/KVX.Designer.Resources.h"
#include "Editor/KVX.EditorLibrary.h"
#include "Platform/Controls/Forms.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "ThemeEditor/KVX.Project.h"
#include "ZRL/Base/ZRL.Utils.RTTI.h"

namespace {

constexpr int32_t kSteps = 1000;

// The editor library on the headless screen with a manual clock.
class TEditorRun {
 public:
  TEditorRun() {
    SetTickClock(&FClock);
    InitializeEditor(&FBackend);
  }
  ~TEditorRun() {
    FinalizeEditor();
    SetTickClock(nullptr);
  }
  TEditorRun(const TEditorRun&) = delete;
  TEditorRun& operator=(const TEditorRun&) = delete;

  TManualClock& Clock() noexcept { return FClock; }

 private:
  TManualClock FClock{1};
  THeadlessBackend FBackend;
};

// The run and the scenes are made on first use and kept for the run; main lets them go, the scenes
// before the library.
template <class T>
std::unique_ptr<T>& Instance() {
  static std::unique_ptr<T> instance;
  return instance;
}
template <class T>
T& Made() {
  std::unique_ptr<T>& instance = Instance<T>();
  if (!instance) instance = std::make_unique<T>();
  return *instance;
}

TEditorRun& EditorRun() { return Made<TEditorRun>(); }

int32_t Value(int32_t AStep) { return 10 + AStep % 90; }

// 1,000 text-size edits of ALabel on ADesktop, each its own step.
void MakeHistory(TKVXDesignDesktop* ADesktop, TKVXBaseControl* ALabel, TWQBHistoryManager* AHistory) {
  ADesktop->SetSelectedObject(ALabel);
  for (int32_t i = 0; i < kSteps; ++i) {
    ADesktop->Run(MakeOwned<TKVXModifyViewPropertyCommand>(ADesktop, u"TextSize", Variant(Value(i))).release());
    EditorRun().Clock().Advance(2000);
  }
  if (AHistory->UndoActionCount() != kSteps) std::abort();
}

// (a) The desktop over the template, made on first use for the whole run, with the history of 1,000
// text-size edits of one label.
class THistoryScene {
 public:
  THistoryScene() {
    EditorRun();
    FProject = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
    FProject->New();
    FDesktop = MakeOwned<TKVXDesignDesktop>(nullptr);
    FDesktop->SetProject(FProject.get());
    FDesktop->LoadView(u"main", vlPhonePortrait);
    FLabel = FDesktop->View()->GetControlByName(u"dialogs.player.value.title");
    MakeHistory(FDesktop.get(), FLabel, History());
  }
  ~THistoryScene() {
    FDesktop->SetProject(nullptr);
    FDesktop.Free();
    FProject.Free();
  }
  THistoryScene(const THistoryScene&) = delete;
  THistoryScene& operator=(const THistoryScene&) = delete;

  TWQBHistoryManager* History() const { return FProject->History(); }
  TKVXBaseControl* Label() const noexcept { return FLabel; }

 private:
  TOwned<TKVXSkinProject> FProject;
  TOwned<TKVXDesignDesktop> FDesktop;
  TKVXBaseControl* FLabel = nullptr;
};

class TWindowScene;

// The views tell one designer at a time (the desktop that loaded them last): one scene at a time
// lives, making one lets the other go.
THistoryScene& Scene() {
  Instance<TWindowScene>().reset();
  return Made<THistoryScene>();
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

// (b) The main window as the program makes it, its files in a folder of its own (no settings, no
// language: the texts are empty, which changes no work), with the template open and the same history.
class TBenchMainWindow : public TfrmThemeEditorMain {
  ZRL_CLASS(TBenchMainWindow, TfrmThemeEditorMain)

 public:
  using TfrmThemeEditorMain::TfrmThemeEditorMain;
  static inline UnicodeString Folder;

 protected:
  void ChooseLanguage() override {}
  void ShowError(std::u16string_view) override {}
  int32_t AskUser(std::u16string_view, int32_t) override { return IDNO; }
  TKVXEditorFiles GetEditorFiles() override { return TKVXEditorFiles::Beside(Folder + u"ThemeEditor"); }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TBenchMainWindow)

namespace {

class TWindowScene {
 public:
  TWindowScene() {
    EditorRun();
    FFolder = std::filesystem::temp_directory_path() / ("DesignHistoryBench." + std::to_string(::getpid()));
    std::filesystem::create_directories(FFolder);
    TBenchMainWindow::Folder = UTF8ToString(FFolder.string() + "/");
    FApplication = MakeOwned<TApplication>(nullptr);
    MakeOwned<TdmResources>(FApplication.get()).release();
    FWindow = FApplication->CreateForm<TBenchMainWindow>();
    FWindow->SetBounds(0, 0, 1000, 700);
    FWindow->Show();
    FApplication->ProcessMessages();
    TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
    MakeHistory(desktop, desktop->View()->GetControlByName(u"dialogs.player.value.title"), History());
    FApplication->ProcessMessages();
  }
  ~TWindowScene() {
    FApplication.Free();
    std::error_code error;
    std::filesystem::remove_all(FFolder, error);
  }
  TWindowScene(const TWindowScene&) = delete;
  TWindowScene& operator=(const TWindowScene&) = delete;

  TWQBHistoryManager* History() const { return FWindow->Project()->History(); }

 private:
  std::filesystem::path FFolder;
  TOwned<TApplication> FApplication;
  TBenchMainWindow* FWindow = nullptr;
};

TWindowScene& WindowScene() {
  Instance<THistoryScene>().reset();
  return Made<TWindowScene>();
}

void WindowBulkUndo(benchmark::State& AState) {
  TWindowScene& scene = WindowScene();
  for (auto _ : AState) {
    scene.History()->Undo(kSteps);
    AState.PauseTiming();
    scene.History()->Redo(kSteps);
    AState.ResumeTiming();
  }
}
BENCHMARK(WindowBulkUndo)->Unit(benchmark::kMillisecond);

void WindowBulkRedo(benchmark::State& AState) {
  TWindowScene& scene = WindowScene();
  for (auto _ : AState) {
    AState.PauseTiming();
    scene.History()->Undo(kSteps);
    AState.ResumeTiming();
    scene.History()->Redo(kSteps);
  }
}
BENCHMARK(WindowBulkRedo)->Unit(benchmark::kMillisecond);

void WindowSingleSteps(benchmark::State& AState) {
  TWindowScene& scene = WindowScene();
  for (auto _ : AState) {
    for (int32_t i = 0; i < kSteps; ++i) scene.History()->Undo(1);
    for (int32_t i = 0; i < kSteps; ++i) scene.History()->Redo(1);
  }
}
BENCHMARK(WindowSingleSteps)->Unit(benchmark::kMillisecond);

// The floor of one direction: the 1,000 values set through the reflection registry.
void Floor(benchmark::State& AState) {
  THistoryScene& scene = Scene();
  PPropInfo textSize = TRTTI::GetPropInfo(scene.Label(), u"TextSize", {mvPublished});
  for (auto _ : AState)
    for (int32_t i = 0; i < kSteps; ++i)
      TRTTI::SetPropValueAsVariant(scene.Label(), textSize, Variant(Value(kSteps - 1 - i)));
}
BENCHMARK(Floor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Instance<TWindowScene>().reset();
  Instance<THistoryScene>().reset();
  Instance<TEditorRun>().reset();
  return 0;
}
