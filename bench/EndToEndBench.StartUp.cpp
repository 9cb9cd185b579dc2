// The start-up rows of EndToEndBench (its leading comment says what they measure).

#include "EndToEndBench.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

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
// The GTK program's picture: a band above a block, in colours no theme paints.
constexpr uint32_t kGtkBand = 0x8040A0;
constexpr uint32_t kGtkBlock = 0x30C060;
// The picture is the size of the fixture's main screen on its phone.
constexpr int kPictureWidth = 1080;
constexpr int kPictureHeight = 1920;

// A PNG the GTK program shows: light grey, with the band and the block at its top-left.
void WritePicture(const std::string& AFile) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPictureWidth, kPictureHeight);
  cairo_t* cairo = cairo_create(surface);
  const auto fill = [cairo](uint32_t ARgb, double X, double Y, double AWidth, double AHeight) {
    cairo_set_source_rgb(cairo, (ARgb >> 16 & 0xFF) / 255.0, (ARgb >> 8 & 0xFF) / 255.0, (ARgb & 0xFF) / 255.0);
    cairo_rectangle(cairo, X, Y, AWidth, AHeight);
    cairo_fill(cairo);
  };
  fill(0xDDDDDD, 0, 0, kPictureWidth, kPictureHeight);
  fill(kGtkBand, 0, 0, 300, 40);
  fill(kGtkBlock, 0, 40, 300, 260);
  cairo_destroy(cairo);
  const cairo_status_t written = cairo_surface_write_to_png(surface, AFile.c_str());
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS) throw std::runtime_error("the GTK program's picture could not be written");
}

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
    FPicture = FFolder.Path() + "picture.png";
    WritePicture(FPicture);
    FGtkChecks = FWatch.FindColours([this] { FRunning = StartGtkProgram(); }, kGtkBlock, kGtkBand);
    EndProgram(FRunning);
    if (FGtkChecks.size() < 2) throw std::runtime_error("the GTK program showed no band above its block");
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
  double StartGtk() {
    const double seconds = FWatch.TimeToPixels([this] { FRunning = StartGtkProgram(); }, FGtkChecks);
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
  pid_t StartGtkProgram() {
    return StartProgram(FFolder.Path(), {GTK_CLIENT_PROGRAM, std::to_string(FWindowSize.cx),
                                         std::to_string(FWindowSize.cy), FPicture});
  }

  TScratchFolder FFolder;
  std::string FProgram;
  std::string FProject;
  TScreenWatch FWatch;
  std::vector<TPixelCheck> FChecks;
  std::vector<TPixelCheck> FBareChecks;
  std::string FPicture;
  std::vector<TPixelCheck> FGtkChecks;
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

void GtkStart(benchmark::State& AState) {
  TStartUpScene& scene = StartUpScene();
  scene.StartGtk();
  for (auto _ : AState) AState.SetIterationTime(scene.StartGtk());
  AState.SetItemsProcessed(AState.iterations());
  AState.counters["pixels"] = scene.WindowPixels();
}

void ModelLoad(benchmark::State& AState) {
  TStartUpScene& scene = StartUpScene();
  scene.LoadModel();
  for (auto _ : AState) scene.LoadModel();
  AState.SetItemsProcessed(AState.iterations());
  AState.counters["pixels"] = 0;  // it draws nothing; named so that every row has the same columns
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
  benchmark::RegisterBenchmark("StartUp/gtk program", GtkStart)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(5);
  benchmark::RegisterBenchmark("StartUp/model", ModelLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void EndStartUp() { StartUpSceneInstance().reset(); }

}  // namespace e2ebench
