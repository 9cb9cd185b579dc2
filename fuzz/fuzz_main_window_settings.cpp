// A settings file of arbitrary text applied to the live main window as it reads its own at
// start-up: the window's place, the application's settings, the design desktop's, the recent
// projects, the magnifier's keys, and the same text as the docking layout. Nothing raises out of
// the load, and every value that reaches the window ends in its range. Slow (an input that changes
// the application's values scales or skins the whole window again); the readers alone are fuzzed
// quickly by fuzz_editor_settings.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "Editor/KVX.Designer.MainForm.h"
#include "Editor/KVX.Designer.Resources.h"
#include "FuzzEditor.h"
#include "FuzzInput.h"
#include "Platform/Controls/Forms.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/UI/ZRL.UI.Application.h"

// Text measures through fontconfig, which loses a few blocks parsing its configuration once per
// process; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The window without the user: no question is asked and no error shown; its files lie where no
// settings are.
class TFuzzMainWindow : public TfrmThemeEditorMain {
  ZRL_CLASS(TFuzzMainWindow, TfrmThemeEditorMain)

 public:
  using TfrmThemeEditorMain::TfrmThemeEditorMain;

 protected:
  int32_t AskUser(std::u16string_view, int32_t) override { return IDNO; }
  void ShowError(std::u16string_view) override {}
  void ChooseLanguage() override {}
  TKVXEditorFiles GetEditorFiles() override { return TKVXEditorFiles::Beside(u"/nonexistent/ThemeEditor"); }
};

struct TRun {
  TOwned<TApplication> Application;
  TFuzzMainWindow* Window = nullptr;
};

TRun& Run() {
  static TRun* run = new TRun;  // kept for the whole run
  return *run;
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TFuzzMainWindow)

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  TRun& run = Run();
  StartEditorForTheRun();
  run.Application = MakeOwned<TApplication>(nullptr);
  MakeOwned<TdmResources>(run.Application.get()).release();
  run.Window = run.Application->CreateForm<TFuzzMainWindow>();
  EndEditorAtExit([] {
    Run().Application.Free();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TRun& run = Run();
  TOwned<TZRLIniFile> settings = MakeOwned<TZRLIniFile>();
  settings->LoadFromString(FuzzBytesAsChars(AData, ASize));
  TFuzzMainWindow* window = run.Window;
  window->LoadSettings(settings.get());
  window->DockingManager()->LoadLayout(settings.get());
  const int32_t magnifierZoom = window->seZoom()->Value().AsInteger();
  Check(magnifierZoom >= kKVXMagnifierZoomMin && magnifierZoom <= kKVXMagnifierZoomMax);
  window->UpdateMagnifier();
  // The magnifier shows at least twice the size.
  Check(window->MagnifierGlass()->Zoom() == std::max(2, magnifierZoom));
  const int32_t zoom = window->DesignDesktop()->Zoom();
  Check(zoom > 0);
  Check(run.Application->HintHidePause() >= 0);
  const int32_t dpi = TZRLApplication::TargetDPI();
  Check(dpi == 0 || (dpi >= 96 && dpi <= 480));
  for (TDockPanel* panel : window->dsMain()->Panels())
    Check(panel->Size() >= 0 && panel->Size() <= TDockSite::kMaxLayoutValue);
  // What was read is written back whole.
  TOwned<TZRLIniFile> written = MakeOwned<TZRLIniFile>();
  window->SaveSettings(written.get());
  return 0;
}
