// A view snapshot of arbitrary bytes (mode, storing options, SXML) read into a label of the
// template's main screen, as an undo or a paste would. Reading may stop with a clear error, never
// crash; a snapshot that reads is held again in a snapshot, and that one reads back to the same
// bytes. The same bytes are then offered by another program on the clipboard under "KVX:DESIGNER"
// and pasted, as Ctrl+V pastes them, onto a label of the template's file information screen shown
// on a design desktop: the paste either runs or raises, and when it raises the tree, the selection
// and the history are as they were; the clipboard is closed again either way.
#include <cstdint>
#include <memory>
#include <string>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.Designer.Helper.h"
#include "Editor/KVX.EditorLibrary.h"
#include "FuzzSkinModel.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"

// Text views measure text: fontconfig loses a few blocks parsing its configuration once per
// process; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
struct TTemplate {
  TOwned<TKVXSkin> Skin;
  TOwned<TKVXActivityController> Controller;
  TOwned<TKVXBaseControl> View;
  TKVXBaseControl* Label = nullptr;
  TMemoryStream LabelSnapshot;  // the label as the template has it
  // A screen of the template on a design desktop, a label of it selected.
  std::unique_ptr<THeadlessBackend> Backend;
  TOwned<TKVXSkinProject> Project;
  TKVXDesignDesktop* Desktop = nullptr;
  TKVXBaseControl* DesktopLabel = nullptr;
  // The page, selection and history every input starts from.
  std::string DesktopStart;
};

TTemplate& Template() {
  static TTemplate* data = new TTemplate;  // kept for the whole run
  return *data;
}

std::string Bytes(TMemoryStream& AStream) {
  return {static_cast<const char*>(AStream.Memory()), static_cast<size_t>(AStream.Size())};
}

// The page around the label with its subtree, the selection and the history's steps.
std::string DesktopState(TTemplate& t) {
  TMemoryStream page;
  WriteViewSnapshot(t.DesktopLabel->Parent(), &page, KVXSnapshotStructure, KVXStoreAll);
  TWQBHistoryManager* history = t.Project->History();
  return Bytes(page) + "|" + std::to_string(reinterpret_cast<uintptr_t>(t.Desktop->SelectedObject())) + "|" +
         std::to_string(history->UndoActionCount()) + "/" + std::to_string(history->RedoActionCount());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  TTemplate& t = Template();
  t.Backend = std::make_unique<THeadlessBackend>();
  InitializeEditor(t.Backend.get());
  t.Skin = MakeOwned<TKVXSkin>();
  t.Skin->LoadFromFile(u"" TEMPLATE_ARCHIVE);
  t.Controller = MakeOwned<TKVXActivityController>();
  TKVXSkinFiler filer(t.Skin.get(), vlDefault);
  TKVXViewLayout layout = vlDefault;
  t.View = TKVXMainWindowInfo::Class()->LoadView(&filer, t.Controller.get(), layout);
  t.Label = t.View->GetControlByName(u"main.player.liveLyrics");
  Check(t.Label != nullptr);
  WriteViewSnapshot(t.Label, &t.LabelSnapshot, KVXSnapshotStructure, KVXStoreAll);
  t.Project = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
  t.Project->SetTemplateFileName(u"" TEMPLATE_ARCHIVE);
  t.Project->New();
  t.Desktop = MakeOwned<TKVXDesignDesktop>(nullptr).release();
  t.Desktop->SetProject(t.Project.get());
  // The file information screen: its window info adds no sample rows when the structure changes.
  t.Desktop->LoadView(u"fileinfo", vlPhonePortrait);
  t.DesktopLabel = t.Desktop->View()->GetControlByName(u"dialogs.fileinfo.value.title");
  Check(t.DesktopLabel != nullptr);
  t.Desktop->SetSelectedObject(t.DesktopLabel);
  t.DesktopStart = DesktopState(t);
  std::atexit([] {
    TTemplate& t = Template();
    // The history holds the desktop as its listener: the desktop leaves it first.
    t.Desktop->SetProject(nullptr);
    Free(t.Desktop);
    t.Project.Free();
    t.View.Free();
    t.Controller.Free();
    t.Skin.Free();
    try {
      FinalizeEditor();
    } catch (...) {
      __builtin_trap();
    }
    t.Backend.reset();
  });
  return 0;
}

namespace {
// Every input starts from the state the one before left, so the page is written once an input (and
// again after a paste is undone): writing it before and after each paste was most of an input's time.
void PasteOnTheDesktop(TTemplate& t, const uint8_t* AData, size_t ASize) {
  t.Backend->SetClipboardOfOtherProgram({{CF_KVXDESIGNER(), TBytes(AData, AData + ASize)}});
  bool raised = false;
  try {
    TKVXDesignDesktopHelper(t.Desktop).PasteFromClipboard();
  } catch (const Exception&) {
    raised = true;
  }
  Check(OpenClipboard(nullptr));
  CloseClipboard();
  if (DesktopState(t) == t.DesktopStart) return;
  // A paste that raises leaves everything as it was.
  Check(!raised);
  // Pasted: undone, the label is the template's again for the next run, which starts from the
  // state the undo leaves (the selection may have moved).
  t.Project->History()->Undo(1);
  t.Project->History()->Clear();
  t.DesktopStart = DesktopState(t);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TTemplate& t = Template();
  PasteOnTheDesktop(t, AData, ASize);
  // A fresh label beside the template's, made the template's label first.
  TKVXBaseControl* view = TKVXBaseControl::Create(t.Label->ClassType(), t.Label->Parent(), u"");
  t.LabelSnapshot.SetPosition(0);
  ReadViewSnapshot(view, &t.LabelSnapshot);
  TMemoryStream input;
  input.WriteBuffer(AData, static_cast<int64_t>(ASize));
  input.SetPosition(0);
  try {
    ReadViewSnapshot(view, &input);
  } catch (const Exception&) {
    Free(view);
    return 0;
  }
  TMemoryStream first;
  try {
    WriteViewSnapshot(view, &first, KVXSnapshotStructure, KVXStoreAll);
  } catch (const Exception&) {
    // Pages of their own cannot be held; text XML cannot hold a control character.
    Free(view);
    return 0;
  }
  first.SetPosition(0);
  ReadViewSnapshot(view, &first);
  TMemoryStream second;
  WriteViewSnapshot(view, &second, KVXSnapshotStructure, KVXStoreAll);
  Check(Bytes(first) == Bytes(second));
  Free(view);
  return 0;
}
