// The editor end to end, the two figures a designer feels: an edit until its pixels are on the
// screen, and the program's start until the device frame is.
//
// Edit to pixels: the Release main window on the X display scripts/bench starts (1920 x 1080, 96
// DPI), the window as large as the screen, with the end-to-end fixture whose main screen holds 200
// views, on the phone at 100 %, scrolled so that the label "e2e.label" is in view and selected. Each
// iteration offers a value through the object inspector's OnPropertyChanging path (the window's
// handler makes the command, runs it through the desktop into the history, and the history's
// listeners refresh the desktop, the inspector, the structure, the history list and the edit
// actions) and turns the loop until the window's frame is presented (the server's completion of the
// put). Rows: "TextSize" and the top margin ("PlaceInfo.Margins.Top", which moves the label), each
// typed into its inspector row; and the text colour, the label's disabled one (the label is
// disabled), which has no row editor of its own in the inspector yet and is offered to the window's
// handler with the row's path ("TextColorDisabled.Value"). Beside each, in the same run: the skin
// model's edit to pixels of the same edit on the same screen, device and zoom (the command through a
// history, the views placed again, what they invalidated drawn into the device's picture), and the
// bare put of what the window presented (the same rectangles, from a shared segment into a window of
// the same size, each put awaited). The window's history is emptied (untimed) whenever it holds 100
// steps. The counters give the pixels each row drew or put. Targets: each edit at most 16 ms (a 60
// Hz frame; median, one core) and at most 2 x the model's row plus the bare put.
//
// The same three window rows on a project and a session ten times as long: the fixture filled to
// 1,000 views (designer-1000.tvsk), and a history of up to 1,000 steps (each run begins with it 900
// steps long, filled untimed, and it is emptied when it holds 1,000, as the rows above go from 0 to
// 100). Target: each within 1.3 x its row above (an edit's cost does not grow with the project or
// the session).
//
// Start-up: the Release ThemeEditor started from a folder of its own (hard-linked, with Data/,
// Langs/ and Help/ beside it and the settings of a first start, as scripts/run leaves them) with the
// fixture on its command line, until the device frame round the main screen is on the screen: a
// second client watches the new windows' damage reports and reads back, after each, a pixel of the
// frame and one of the screen's status bar (whose colour the fixture makes its own). Beside it, its
// anchor: a GTK 3 program (Support/GtkStartUpClient.cpp) started the same way with a window of the
// editor's size and the same kind of content (a menu bar, a tool bar of 20 buttons, two tree views
// of 200 rows, a text view, a drawing area showing a PNG of the main screen's size), until a band
// and a block of its picture are on the screen. References without a target: a bare Xlib client
// started the same way that maps a window of the editor's size and puts one frame into it; and the
// skin model's Load of the fixture plus its main screen's LoadView, in this process. Each start is
// warm (the program ran before). Target: the editor's start at most 0.8 x the GTK program's.

#include "EndToEndBench.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "EditToPixelsModel.h"
#include "Editor/KVX.Designer.MainForm.h"
#include "Editor/KVX.Designer.Resources.h"
#include "Editor/KVX.EditorLibrary.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.Skin.Placement.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

ZRL_IMPLEMENT_CLASS_NAMED(editbench::TViewPropertyCommand, "TViewPropertyCommand")

namespace e2ebench {

// ---- What the rows share -------------------------------------------------------------------------

namespace {
std::unique_ptr<TEditorSession>& EditorInstance() {
  static std::unique_ptr<TEditorSession> session;
  return session;
}
}  // namespace

TEditorSession::TEditorSession() {
  InitializeEditor(&FBackend);
  FApplication = MakeOwned<TApplication>(nullptr);
  FApplication->SetTitle(UnicodeString(kKVXProductTitle));
  MakeOwned<TdmResources>(FApplication.get()).release();
}

TEditorSession::~TEditorSession() {
  FApplication.Free();
  FinalizeEditor();
}

TEditorSession& Editor() {
  std::unique_ptr<TEditorSession>& session = EditorInstance();
  if (!session) session = std::make_unique<TEditorSession>();
  return *session;
}

void EndEditor() { EditorInstance().reset(); }

UnicodeString FixtureProject() { return UTF8ToString(E2E_FIXTURE); }

UnicodeString LargeFixtureProject() { return UTF8ToString(E2E_LARGE_FIXTURE); }

TScratchFolder::TScratchFolder() {
  std::string pattern = "/tmp/editor-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no folder under /tmp");
  FPath = pattern + "/";
}

TScratchFolder::~TScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

// ---- Edit to pixels ------------------------------------------------------------------------------

namespace {

// The main window with its files in a folder of the benchmark's own; it asks nothing (a question
// or an error would stop a user too, so it fails the run).
class TBenchMainWindow : public TfrmThemeEditorMain {
  ZRL_CLASS(TBenchMainWindow, TfrmThemeEditorMain)

 public:
  using TfrmThemeEditorMain::TfrmThemeEditorMain;
  static inline UnicodeString Folder;

 protected:
  int32_t AskUser(std::u16string_view AText, int32_t) override {
    std::fprintf(stderr, "EndToEndBench: the editor asked: %s\n", UTF8Encode(UnicodeString(AText)).c_str());
    std::abort();
  }
  void ShowError(std::u16string_view AText) override {
    std::fprintf(stderr, "EndToEndBench: the editor showed an error: %s\n", UTF8Encode(UnicodeString(AText)).c_str());
    std::abort();
  }
  TKVXEditorFiles GetEditorFiles() override { return TKVXEditorFiles::Beside(Folder + u"ThemeEditor"); }
};

}  // namespace
}  // namespace e2ebench

ZRL_IMPLEMENT_CLASS(e2ebench::TBenchMainWindow)

namespace e2ebench {
namespace {

// One edit a row makes: the property's dotted path from the label, the values it takes in turn, and
// the same property as the model's command reaches it. An edit with a row of the inspector is
// offered as a typed value to that row's editor; the label's colours have no row editor in the
// inspector yet, so the colour is offered to the window's OnPropertyChanging handler
// (RecordPropertyChange) with the row's path, as the row would offer it.
struct TEdit {
  const char* Name;
  std::u16string_view Path;
  bool ThroughRow;
  std::function<TObject*(TKVXSkinnedLabel*)> Object;
  std::u16string_view Property;
  Variant Values[2];
};

constexpr std::u16string_view kLabelName = u"e2e.label";
constexpr std::u16string_view kLabelText = u"Edit to pixels";

std::vector<TEdit> MakeEdits(TKVXSkinnedLabel* ALabel) {
  const int32_t size = ALabel->TextSize();
  const int32_t top = ALabel->PlaceInfo()->Margins()->Top();
  return {
      {"text colour",
       u"TextColorDisabled.Value",
       false,
       [](TKVXSkinnedLabel* ALabel) -> TObject* { return ALabel->TextColorDisabled(); },
       u"Value",
       {Variant(UnicodeString(u"accent")), ALabel->TextColorDisabled()->Value()}},
      {"TextSize",
       u"TextSize",
       true,
       [](TKVXSkinnedLabel* ALabel) -> TObject* { return ALabel; },
       u"TextSize",
       {Variant(size + 6), Variant(size)}},
      {"margin",
       u"PlaceInfo.Margins.Top",
       true,
       [](TKVXSkinnedLabel* ALabel) -> TObject* { return ALabel->PlaceInfo()->Margins(); },
       u"Top",
       {Variant(top + 12), Variant(top)}},
  };
}

// The main window on the fixture, the label selected and in view; and beside it the model's screen
// of the same project on the same device at the same zoom. Made on first use, for the run.
class TWindowScene {
 public:
  explicit TWindowScene(const UnicodeString& AProject) {
    TEditorSession& editor = Editor();
    std::filesystem::create_directories(FFolder.Path() + "Langs");
    std::filesystem::copy_file(UTF8Encode(zrGetApplicationDir()) + "Langs/English.lng",
                               FFolder.Path() + "Langs/English.lng");
    std::ofstream(FFolder.Path() + "ThemeEditor.ini", std::ios::binary) << "[General]\r\nLangFile=English.lng\r\n";
    TBenchMainWindow::Folder = UTF8ToString(FFolder.Path());
    FWindow = editor.Application()->CreateForm<TBenchMainWindow>();
    FWindow->SetArguments({AProject});
    const TRect screen = editor.Backend().WorkArea();
    FWindow->SetBounds(screen.Left, screen.Top, screen.Width(), screen.Height());
    FWindow->Show();
    // The start-up's first message opens the project; its view is loaded through the view list.
    while (FWindow->DesignDesktop()->View() == nullptr) PumpAndPresent();
    TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
    FLabel = Cast<TKVXSkinnedLabel>(desktop->View()->GetControlByName(kLabelName));
    if (FLabel == nullptr) throw std::runtime_error("the fixture has no label e2e.label");
    // A text to show, in the disabled colour: the text colour the inspector can reach today.
    FLabel->SetText(UnicodeString(kLabelText));
    FLabel->SetEnabled(false);
    desktop->SetSelectedObject(FLabel);
    // Scrolled so that the label stands a little below the desktop's top.
    TDesignDesktopSubClassViewInfo* viewInfo = desktop->SubClass()->ViewInfo();
    TRect bounds;
    viewInfo->ContentAdapter()->GetChildBounds(FLabel, bounds);
    viewInfo->SetViewport(TPoint());
    viewInfo->SetViewport(TPoint(0, std::max(0, viewInfo->ContentToControl(bounds).Top - 100)));
    desktop->Invalidate();
    PumpAndPresent();
    FEdits = MakeEdits(FLabel);
    FWatch.Watch(editor.Backend().NativeWindow(FWindow->Handle()));

    // The model's screen: the desktop's device, layout and zoom.
    TKVXDeviceType deviceType = dtPhone;
    editbench::TDevicePlace place;
    place.Layout = desktop->ViewLayout();
    ViewLayoutToDevice(place.Layout, deviceType, place.Orientation);
    if (!TKVXDeviceSkinManager::Find(desktop->DeviceSkinName(), place.Device) &&
        !TKVXDeviceSkinManager::Find(deviceType, place.Device))
      throw std::runtime_error("no device for the desktop's layout");
    place.Zoom = desktop->Zoom() / 100.0;
    {
      editbench::TScreenOnDevice::TModelScope scope(nullptr);
      FModel = std::make_unique<editbench::TScreenOnDevice>(AProject, TKVXMainWindowInfo::Class(), place);
    }
    FModelLabel = Cast<TKVXSkinnedLabel>(FModel->View()->GetControlByName(kLabelName));
    {
      editbench::TScreenOnDevice::TModelScope scope(FModel->Skin());
      FModelLabel->SetText(UnicodeString(kLabelText));
      FModelLabel->SetEnabled(false);
      FModel->Area()->Clear();
    }

    // What the window presents for each edit, measured once after a first round (whose first edit
    // also marks the project modified in the title): the bare put's rectangles.
    for (size_t i = 0; i < FEdits.size(); ++i) {
      Edit(i);
      Edit(i);
    }
    FWatch.TakeDamage();
    for (size_t i = 0; i < FEdits.size(); ++i) {
      Edit(i);
      FPresented.push_back(FWatch.TakeDamage());
      Edit(i);
      FWatch.TakeDamage();
    }
  }
  ~TWindowScene() {
    FModel.reset();
    // Let go before the loop runs: a freed window is not waited on.
    if (FWindow != nullptr) Free(std::exchange(FWindow, nullptr));
    PumpAndPresent();
  }
  TWindowScene(const TWindowScene&) = delete;
  TWindowScene& operator=(const TWindowScene&) = delete;

  const std::vector<TEdit>& Edits() const { return FEdits; }
  TSize WindowSize() const { return TSize(FWindow->Width(), FWindow->Height()); }
  const std::vector<TRect>& Presented(size_t AEdit) const { return FPresented[AEdit]; }

  // The edit's next value offered through its inspector row, then the loop until the frame is on
  // the screen.
  void Edit(size_t AEdit) {
    Offer(AEdit);
    const uint32_t presents = Editor().Backend().Presents();
    PumpAndPresent();
    if (Editor().Backend().Presents() == presents) throw std::runtime_error("the edit presented nothing");
  }
  // The window's history made ASteps long by edits of the text colour, which are never merged, the
  // window painted once after them.
  void FillHistory(int32_t ASteps) {
    while (WindowHistorySteps() < ASteps) Offer(0);
    PumpAndPresent();
  }
  // The same edit on the model's screen: the device pixels it repainted.
  int64_t ModelEdit(size_t AEdit) {
    TEdit& edit = FEdits[AEdit];
    const int64_t pixels = FModel->EditAndRepaint(FModelLabel, edit.Object(FModelLabel), edit.Property,
                                                  VarToStr(edit.Values[FModelNext[AEdit]]));
    FModelNext[AEdit] ^= 1;
    return pixels;
  }
  TKVXSkin* ModelSkin() const { return FModel->Skin(); }
  void ClearHistories() {
    FWindow->Project()->History()->Clear();
    FModel->History()->Clear();
    PumpAndPresent();
  }
  int32_t WindowHistorySteps() const { return FWindow->Project()->History()->UndoActionCount(); }

 private:
  // The edit's next value offered through its inspector row (or the window's handler).
  void Offer(size_t AEdit) {
    TEdit& edit = FEdits[AEdit];
    const Variant& value = edit.Values[FNext[AEdit]];
    FNext[AEdit] ^= 1;
    if (!edit.ThroughRow) {
      bool allow = true;
      FWindow->RecordPropertyChange(UnicodeString(edit.Path), value, false, allow);
    } else if (TZRLObjectInspectorNode* row = FWindow->ObjectInspector()->FindItem(edit.Path)) {
      row->PropertyEditor()->SetValue(VarToStr(value));
    } else {
      std::string rows;
      const std::function<void(TZRLTreeListNode*, const std::string&)> list = [&](TZRLTreeListNode* ANode,
                                                                                  const std::string& APrefix) {
        for (int32_t i = 0; i < ANode->ChildrenCount(); ++i) {
          const std::string name = APrefix + UTF8Encode(ANode->GetChildren(i)->GetValue(0));
          rows += " " + name;
          list(ANode->GetChildren(i), name + ".");
        }
      };
      list(FWindow->ObjectInspector()->Inspector()->RootNode(), "");
      throw std::runtime_error("the inspector has no row " + UTF8Encode(UnicodeString(edit.Path)) +
                               "; its rows:" + rows);
    }
  }
  // The loop's messages until none waits (the paints among them), then the server's completion of
  // what was put.
  void PumpAndPresent() {
    TEditorSession& editor = Editor();
    editor.Application()->ProcessMessages();
    if (FWindow != nullptr && FWindow->HandleAllocated()) editor.Backend().BeforeDrawing(FWindow->Handle());
  }

  TScratchFolder FFolder;
  TBenchMainWindow* FWindow = nullptr;
  TKVXSkinnedLabel* FLabel = nullptr;
  std::vector<TEdit> FEdits;
  std::map<size_t, int> FNext;
  std::map<size_t, int> FModelNext;
  TScreenWatch FWatch;
  std::vector<std::vector<TRect>> FPresented;
  std::unique_ptr<editbench::TScreenOnDevice> FModel;
  TKVXSkinnedLabel* FModelLabel = nullptr;
};

// The project and history a row works on: the fixture of 200 views with a history of up to 100
// steps, or the one of 1,000 views with up to 1,000.
struct TSceneSize {
  bool Large;
  UnicodeString Project() const { return Large ? LargeFixtureProject() : FixtureProject(); }
  // The window's history is emptied (untimed) when it holds this many steps; each run begins with
  // it kHistoryRun fewer, as a designer's session of some editing would.
  int32_t HistorySteps() const { return Large ? 1000 : 100; }
};
constexpr TSceneSize kFixture{false};
constexpr TSceneSize kLargeFixture{true};
constexpr int32_t kHistoryRun = 100;

struct TSceneInstance {
  std::unique_ptr<TWindowScene> Scene;
  bool Large = false;
};
TSceneInstance& WindowSceneInstance() {
  static TSceneInstance instance;
  return instance;
}
// One main window at a time: a row of the other size ends the scene there is.
TWindowScene& WindowScene(const TSceneSize& ASize = kFixture) {
  TSceneInstance& instance = WindowSceneInstance();
  if (instance.Scene && instance.Large != ASize.Large) instance.Scene.reset();
  if (!instance.Scene) {
    instance.Scene = std::make_unique<TWindowScene>(ASize.Project());
    instance.Large = ASize.Large;
  }
  return *instance.Scene;
}

int64_t PixelsOf(const std::vector<TRect>& ARects) {
  int64_t pixels = 0;
  for (const TRect& rect : ARects) pixels += static_cast<int64_t>(rect.Width()) * rect.Height();
  return pixels;
}

void WindowEdit(benchmark::State& AState, size_t AEdit, TSceneSize ASize) {
  TWindowScene& scene = WindowScene(ASize);
  scene.ClearHistories();
  scene.FillHistory(ASize.HistorySteps() - kHistoryRun);
  for (auto _ : AState) {
    if (scene.WindowHistorySteps() >= ASize.HistorySteps()) {
      AState.PauseTiming();
      scene.ClearHistories();
      AState.ResumeTiming();
    }
    scene.Edit(AEdit);
  }
  AState.SetItemsProcessed(AState.iterations());
  scene.ClearHistories();
  AState.counters["pixels"] = static_cast<double>(PixelsOf(scene.Presented(AEdit)));
}

void ModelEdit(benchmark::State& AState, size_t AEdit) {
  TWindowScene& scene = WindowScene();
  editbench::TScreenOnDevice::TModelScope scope(scene.ModelSkin());
  int64_t pixels = 0;
  for (auto _ : AState) pixels = scene.ModelEdit(AEdit);
  AState.SetItemsProcessed(AState.iterations());
  scene.ClearHistories();
  AState.counters["pixels"] = static_cast<double>(pixels);
}

void BarePut(benchmark::State& AState, size_t AEdit) {
  TWindowScene& scene = WindowScene();
  const std::vector<TRect>& rects = scene.Presented(AEdit);
  TPutReference put(scene.WindowSize().cx, scene.WindowSize().cy);
  for (auto _ : AState) put.Put(rects);
  AState.SetItemsProcessed(AState.iterations());
  AState.counters["pixels"] = static_cast<double>(PixelsOf(rects));
}

void RegisterEdits() {
  const char* names[] = {"text colour", "TextSize", "margin"};
  for (size_t i = 0; i < std::size(names); ++i) {
    const std::string name = names[i];
    benchmark::RegisterBenchmark(("EditToPixels/window/" + name).c_str(), WindowEdit, i, kFixture)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("EditToPixels/window-1000/" + name).c_str(), WindowEdit, i, kLargeFixture)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("EditToPixels/model/" + name).c_str(), ModelEdit, i)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("EditToPixels/put/" + name).c_str(), BarePut, i)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

}  // namespace

void EndWindowScene() { WindowSceneInstance().Scene.reset(); }

}  // namespace e2ebench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  e2ebench::RegisterEdits();
  e2ebench::RegisterStartUp();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  e2ebench::EndWindowScene();
  e2ebench::EndStartUp();
  e2ebench::EndEditor();
  return 0;
}
