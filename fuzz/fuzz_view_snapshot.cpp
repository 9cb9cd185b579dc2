// A view snapshot of arbitrary bytes (mode, storing options, SXML) read into a label of the
// template's main screen, as an undo or a paste would. Reading may stop with a clear error, never
// crash; a snapshot that reads is held again in a snapshot, and that one reads back to the same
// bytes. The template is read once for the whole run; pasting the same bytes on a design desktop is
// fuzz_view_paste.
#include <cstdint>
#include <memory>
#include <string>

#include "Editor/KVX.Designer.Commands.h"
#include "FuzzEditor.h"
#include "FuzzSkinModel.h"
#include "Platform/Classes/Streams.h"
#include "ThemeEditor/KVX.Project.Windows.h"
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
  // An empty container like the label's, on the same screen: the fresh labels go in there, so that
  // a change of theirs lays out one label, not the whole screen.
  TKVXBaseControl* Room = nullptr;
};

TTemplate& Template() {
  static TTemplate* data = new TTemplate;  // kept for the whole run
  return *data;
}

std::string Bytes(TMemoryStream& AStream) {
  return {static_cast<const char*>(AStream.Memory()), static_cast<size_t>(AStream.Size())};
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  TTemplate& t = Template();
  StartEditorForTheRun();
  t.Skin = MakeOwned<TKVXSkin>();
  t.Skin->LoadFromFile(u"" TEMPLATE_ARCHIVE);
  t.Controller = MakeOwned<TKVXActivityController>();
  TKVXSkinFiler filer(t.Skin.get(), vlDefault);
  TKVXViewLayout layout = vlDefault;
  t.View = TKVXMainWindowInfo::Class()->LoadView(&filer, t.Controller.get(), layout);
  t.Label = t.View->GetControlByName(u"main.player.liveLyrics");
  Check(t.Label != nullptr);
  WriteViewSnapshot(t.Label, &t.LabelSnapshot, KVXSnapshotStructure, KVXStoreAll);
  t.Room = TKVXBaseControl::Create(t.Label->Parent()->ClassType(), t.Label->Parent(), u"");
  EndEditorAtExit([] {
    TTemplate& t = Template();
    t.View.Free();
    t.Controller.Free();
    t.Skin.Free();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TTemplate& t = Template();
  // A fresh label on the template's screen, made the template's label first.
  TKVXBaseControl* view = TKVXBaseControl::Create(t.Label->ClassType(), t.Room, u"");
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
