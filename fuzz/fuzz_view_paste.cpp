// A view snapshot of arbitrary bytes offered by another program on the clipboard under
// "KVX:DESIGNER" and pasted, as Ctrl+V pastes them, onto a label of the template's file
// information screen shown on a design desktop: the paste either runs or raises, and when it
// raises the label, the selection and the history are as they were; the clipboard is closed again
// either way. The snapshot reader alone is fuzz_view_snapshot.
#include <cstdint>
#include <memory>
#include <string>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.Designer.Helper.h"
#include "FuzzEditor.h"
#include "FuzzSkinModel.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Windows/Clipboard.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"

// Text views measure text: fontconfig loses a few blocks parsing its configuration once per
// process; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
struct TDesktopFixture {
  THeadlessBackend* Screen = nullptr;
  TOwned<TKVXSkinProject> Project;
  TKVXDesignDesktop* Desktop = nullptr;
  TKVXBaseControl* Label = nullptr;
  // The label, selection and history every input starts from.
  std::string Start;
};

TDesktopFixture& Fixture() {
  static TDesktopFixture* data = new TDesktopFixture;  // kept for the whole run
  return *data;
}

// What a paste may change: the label it reads into with its subtree, the selection and the
// history's steps. The page around it is not written for each input: a paste reads into the
// selected view alone.
std::string DesktopState(TDesktopFixture& f) {
  TMemoryStream label;
  WriteViewSnapshot(f.Label, &label, KVXSnapshotStructure, KVXStoreAll);
  TWQBHistoryManager* history = f.Project->History();
  return std::string(static_cast<const char*>(label.Memory()), static_cast<size_t>(label.Size())) + "|" +
         std::to_string(reinterpret_cast<uintptr_t>(f.Desktop->SelectedObject())) + "|" +
         std::to_string(f.Label->Parent()->ControlCount()) + "|" + std::to_string(history->UndoActionCount()) + "/" +
         std::to_string(history->RedoActionCount());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  TDesktopFixture& f = Fixture();
  f.Screen = &StartEditorForTheRun();
  f.Project = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
  f.Project->SetTemplateFileName(u"" TEMPLATE_ARCHIVE);
  f.Project->New();
  f.Desktop = MakeOwned<TKVXDesignDesktop>(nullptr).release();
  f.Desktop->SetProject(f.Project.get());
  // The file information screen: its window info adds no sample rows when the structure changes.
  f.Desktop->LoadView(u"fileinfo", vlPhonePortrait);
  f.Label = f.Desktop->View()->GetControlByName(u"dialogs.fileinfo.value.title");
  Check(f.Label != nullptr);
  f.Desktop->SetSelectedObject(f.Label);
  f.Start = DesktopState(f);
  EndEditorAtExit([] {
    TDesktopFixture& f = Fixture();
    // The history holds the desktop as its listener: the desktop leaves it first.
    f.Desktop->SetProject(nullptr);
    Free(f.Desktop);
    f.Project.Free();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TDesktopFixture& f = Fixture();
  f.Screen->SetClipboardOfOtherProgram({{CF_KVXDESIGNER(), TBytes(AData, AData + ASize)}});
  bool raised = false;
  try {
    TKVXDesignDesktopHelper(f.Desktop).PasteFromClipboard();
  } catch (const Exception&) {
    raised = true;
  }
  Check(OpenClipboard(nullptr));
  CloseClipboard();
  if (DesktopState(f) == f.Start) return 0;
  // A paste that raises leaves everything as it was.
  Check(!raised);
  // Pasted: undone, the label is the template's again and selected again for the next input, which
  // starts from the state the undo leaves.
  f.Project->History()->Undo(1);
  f.Project->History()->Clear();
  f.Desktop->SetSelectedObject(f.Label);
  f.Start = DesktopState(f);
  return 0;
}
