// The start-up rows of EndToEndBench (its leading comment says what they measure).

#include "EndToEndBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "EditToPixelsModel.h"
#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"

namespace e2ebench {
namespace {

// The colours the frame is told by: the fixture's status bar in its default theme, and the device
// frame in the day skin. The bare client's frame has a colour of its own.
constexpr uint32_t kStatusBar = 0xC82828;
constexpr uint32_t kDeviceFrame = 0x222222;
constexpr uint32_t kBareFrame = 0x3060C0;

// The Release program in a folder of its own as scripts/run leaves it, the fixture beside it, and
// where the frame shows on the screen: found in a first start (which also warms the caches).
class TStartUpScene {
 public:
  TStartUpScene() {
    // The editor's backend records the X errors of windows that go before the watch reaches them.
    Editor();
    namespace fs = std::filesystem;
    const fs::path program = EDITOR_PROGRAM;
    FProgram = FFolder.Path() + "ThemeEditor";
    std::error_code linked;
    // Hard-linked: the program finds its files from /proc/self/exe, which a symbolic link leads back.
    fs::create_hard_link(program, FProgram, linked);
    if (linked) fs::copy_file(program, FProgram);
    for (const char* folder : {"Data", "Langs", "Help"})
      if (fs::exists(program.parent_path() / folder))
        fs::copy(program.parent_path() / folder, FFolder.Path() + folder, fs::copy_options::recursive);
    const std::string firstStart = std::string(FIRST_START_SCRIPT) + " '" + FProgram + "'";
    if (std::system(firstStart.c_str()) != 0) throw std::runtime_error("scripts/first-start failed");
    FProject = FFolder.Path() + "designer.tvsk";
    fs::copy_file(UTF8Encode(FixtureProject()), FProject);

    FChecks = FWatch.FindColours(
        [this] {
          FRunning = StartProgram(FFolder.Path(), {FProgram, FProject});
        },
        kStatusBar, kDeviceFrame);
    EndProgram(FRunning);
    if (FChecks.size() < 2) throw std::runtime_error("no device frame above the status bar");
    FWindowSize = FWatch.FoundWindowSize();
    for (TPixelCheck check : FChecks) {
      check.Rgb = kBareFrame;
      FBareChecks.push_back(check);
    }
  }
  TStartUpScene(const TStartUpScene&) = delete;
  TStartUpScene& operator=(const TStartUpScene&) = delete;

  // Seconds from the start until the frame is on the screen.
  double StartEditor() {
    const double seconds = FWatch.TimeToPixels(
        [this] {
          FRunning = StartProgram(FFolder.Path(), {FProgram, FProject});
        },
        FChecks);
    EndProgram(FRunning);
    return seconds;
  }
  double StartBareClient() {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06X", kBareFrame);
    const double seconds = FWatch.TimeToPixels(
        [&] {
          FRunning = StartProgram(FFolder.Path(), {BARE_CLIENT_PROGRAM, std::to_string(FWindowSize.cx),
                                                   std::to_string(FWindowSize.cy), colour});
        },
        FBareChecks);
    EndProgram(FRunning);
    return seconds;
  }
  // The model's Load of the same project and its main screen's LoadView, as the editor reads it.
  void LoadModel() {
    editbench::TScreenOnDevice::TModelScope scope(nullptr);
    TOwned<TKVXSkinProject> project = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
    project->Load(UTF8ToString(FProject));
    TKVXSkinFiler filer(project->Skin(), vlDefault);
    TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
    TKVXViewLayout read = vlDefault;
    TOwned<TKVXBaseControl> view = TKVXMainWindowInfo::Class()->LoadView(&filer, controller.get(), read);
    benchmark::DoNotOptimize(view.get());
  }
  int32_t WindowPixels() const { return FWindowSize.cx * FWindowSize.cy; }

 private:
  TScratchFolder FFolder;
  std::string FProgram;
  std::string FProject;
  TScreenWatch FWatch;
  std::vector<TPixelCheck> FChecks;
  std::vector<TPixelCheck> FBareChecks;
  TSize FWindowSize;
  pid_t FRunning = 0;
};

std::unique_ptr<TStartUpScene>& StartUpSceneInstance() {
  static std::unique_ptr<TStartUpScene> scene;
  return scene;
}
TStartUpScene& StartUpScene() {
  std::unique_ptr<TStartUpScene>& scene = StartUpSceneInstance();
  if (!scene) scene = std::make_unique<TStartUpScene>();
  return *scene;
}

// Each start is timed from before the program is started until its frame is read back; the end
// of the program is not.
void EditorStart(benchmark::State& AState) {
  TStartUpScene& scene = StartUpScene();
  scene.StartEditor();  // warm
  for (auto _ : AState) AState.SetIterationTime(scene.StartEditor());
  AState.SetItemsProcessed(AState.iterations());
  AState.counters["pixels"] = scene.WindowPixels();
}

void BareClientStart(benchmark::State& AState) {
  TStartUpScene& scene = StartUpScene();
  scene.StartBareClient();
  for (auto _ : AState) AState.SetIterationTime(scene.StartBareClient());
  AState.SetItemsProcessed(AState.iterations());
  AState.counters["pixels"] = scene.WindowPixels();
}

void ModelLoad(benchmark::State& AState) {
  TStartUpScene& scene = StartUpScene();
  scene.LoadModel();
  for (auto _ : AState) scene.LoadModel();
  AState.SetItemsProcessed(AState.iterations());
}

}  // namespace

void RegisterStartUp() {
  benchmark::RegisterBenchmark("StartUp/editor", EditorStart)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(5);
  benchmark::RegisterBenchmark("StartUp/bare client", BareClientStart)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(5);
  benchmark::RegisterBenchmark("StartUp/model", ModelLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void EndStartUp() { StartUpSceneInstance().reset(); }

}  // namespace e2ebench
