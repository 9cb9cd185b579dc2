// The skin editor's program: the application, the data module with the editor's pictures and
// colours, then the main window, and the message loop until the window closes. A test build also
// writes the window's state (TKVXEditorFiles::State) when its end-to-end driver asks
// (SKINEDITOR_STATE_DUMP; never in Release).

#include <cstdio>
#include <vector>

#include "Editor/KVX.Designer.MainForm.h"
#include "Editor/KVX.Designer.Resources.h"
#include "Editor/KVX.EditorLibrary.h"
#include "Platform/Controls/Forms.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Random.h"
#include "Platform/System/Unicode.h"
#ifdef SKINEDITOR_STATE_DUMP
#include "Editor/KVX.Designer.StateDump.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "Platform/Windows/Messages.h"
#include "Platform/Windows/Windows.h"
#endif
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

#ifdef SKINEDITOR_STATE_DUMP
namespace {

// The driver's client message "SKINEDITOR_DUMP_STATE" (its datum a request number) to the main
// window: "<program>.state" (beside the program in a folder of its own, else in the user's cache)
// is written from the loop's next idle step, once the messages before it (paints among them) are
// handled, and after the server has taken what was presented. A drag's own
// loop (a row dragged in the structure tree) has no idle step: there a timer, which also comes only
// after the messages and paints, answers.
class TStateRequests {
 public:
  TStateRequests(TX11Backend& ABackend, TApplication* AApplication, TfrmThemeEditorMain* AWindow)
      : FBackend(ABackend),
        FWindow(AWindow),
        FInLoopAnswer(TZRLTimer::CreateEx(TNotifyEvent::FromCallable([this](TObject*) { Answer(); }), 1, false, false)) {
    FBackend.ListenForClientMessage("SKINEDITOR_DUMP_STATE", [this](HWND, long ARequest) {
      FRequest = ARequest;
      FInLoopAnswer->SetEnabled(true);
      // A message, so that the loop turns and reaches its idle step.
      PostMessage(FWindow->Handle(), WM_NULL, 0, 0);
    });
    AApplication->OnIdle = TIdleEvent::FromCallable([this](TObject*, bool&) { Answer(); });
  }
  ~TStateRequests() { FBackend.ListenForClientMessage("SKINEDITOR_DUMP_STATE", {}); }

 private:
  void Answer() {
    if (FRequest < 0) return;
    FInLoopAnswer->SetEnabled(false);
    const long request = FRequest;
    FRequest = -1;
    FBackend.Sync();
    try {
      WriteEditorState(FWindow, request, FWindow->Files().State);
    } catch (const std::exception&) {
      std::fprintf(stderr, "Tavu Skin Editor: %s\n", UTF8Encode(ExceptionMessage(std::current_exception())).c_str());
    }
  }

  TX11Backend& FBackend;
  TfrmThemeEditorMain* FWindow;
  TOwned<TZRLTimer> FInLoopAnswer;
  long FRequest = -1;
};

}  // namespace
#endif

int main(int argc, char** argv) {
  std::vector<UnicodeString> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(UTF8ToString(argv[i]));
  try {
    TX11Backend backend;
    InitializeEditor(&backend);
    Randomize();
    {
      TOwned<TApplication> application = MakeOwned<TApplication>(nullptr);
      application->SetTitle(UnicodeString(kKVXProductTitle));
      MakeOwned<TdmResources>(application.get()).release();
      auto* form = application->CreateForm<TfrmThemeEditorMain>();
      form->SetArguments(std::move(arguments));
#ifdef SKINEDITOR_STATE_DUMP
      TStateRequests requests(backend, application.get(), form);
#endif
      application->Run();
    }
    FinalizeEditor();
    return 0;
  } catch (const std::exception&) {
    std::fprintf(stderr, "Tavu Skin Editor: %s\n", UTF8Encode(ExceptionMessage(std::current_exception())).c_str());
    return 1;
  }
}
