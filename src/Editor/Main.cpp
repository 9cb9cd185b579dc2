// The skin editor's program: the application, the data module with the editor's pictures and
// colours, then the main window, and the message loop until the window closes.

#include <cstdio>
#include <vector>

#include "Editor/KVX.Designer.MainForm.h"
#include "Editor/KVX.Designer.Resources.h"
#include "Editor/KVX.EditorLibrary.h"
#include "Platform/Controls/Forms.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Random.h"
#include "Platform/System/Unicode.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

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
      application->Run();
    }
    FinalizeEditor();
    return 0;
  } catch (const std::exception&) {
    std::fprintf(stderr, "Tavu Skin Editor: %s\n", UTF8Encode(ExceptionMessage(std::current_exception())).c_str());
    return 1;
  }
}
