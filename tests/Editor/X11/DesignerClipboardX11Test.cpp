// The designer's clipboard on a display: a view copied in the editor is read by another X client
// under the target "KVX:DESIGNER" as the snapshot's bytes, and the same block, offered back by that
// client as the clipboard's owner, pastes onto another view.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.Designer.Helper.h"
#include "Platform/Windows/Clipboard.h"
#include "EditorOnDisplay.h"
// Last: it brings Xlib's macros.
#include "Support/SelectionPeer.h"

namespace {

// The editor library started again over the X11 backend, and the template's main screen on a
// design desktop.
class DesignerClipboardOnX11 : public EditorOnDisplay<UIOnDisplayFixture> {
 protected:
  void SetUp() override {
    EditorOnDisplay::SetUp();
    if (HasFatalFailure()) return;
    FDesktop = MakeOwned<TKVXDesignDesktop>(nullptr);
    FDesktop->SetProject(FProject.get());
    FDesktop->LoadView(u"main", vlPhonePortrait);
  }
  void TearDown() override {
    FDesktop->SetProject(nullptr);
    FDesktop.Free();
    EditorOnDisplay::TearDown();
  }

  TKVXBaseControl* Select(std::u16string_view AName) {
    TKVXBaseControl* view = FDesktop->View()->GetControlByName(AName);
    FDesktop->SetSelectedObject(view);
    return view;
  }
  static std::string Snapshot(TKVXBaseControl* AView) {
    TMemoryStream stream;
    WriteViewSnapshot(AView, &stream, KVXSnapshotStructure, KVXStoreAll);
    return {static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
  }

  TOwned<TKVXDesignDesktop> FDesktop;
};

}  // namespace

TEST_F(DesignerClipboardOnX11, ACopiedViewGoesToAnotherClientAndComesBackFromIt) {
  TKVXBaseControl* source = Select(u"main.player.liveLyrics");
  source->SetDescription(u"copied on X11");
  const std::string block = Snapshot(source);
  TKVXDesignDesktopHelper(FDesktop.get()).CopyToClipboard(KVXSnapshotStructure, KVXStoreAll);

  // Another client reads the clipboard's targets and the designer's block.
  std::string targets;
  TBytes read;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    TPeer client;
    TBytes list;
    if (client.Convert("CLIPBOARD", "TARGETS", list))
      for (size_t i = 0; i + sizeof(long) <= list.size(); i += sizeof(long))
        targets += client.NameOf(static_cast<Atom>(*reinterpret_cast<const long*>(list.data() + i))) + " ";
    client.Convert("CLIPBOARD", "KVX:DESIGNER", read);
    done = true;
  });
  const bool served = PumpUntil([&] { return done.load(); });
  reader.join();
  ASSERT_TRUE(served);
  EXPECT_NE(targets.find("KVX:DESIGNER "), std::string::npos) << targets;
  EXPECT_TRUE(std::string(read.begin(), read.end()) == block) << "read " << read.size() << " bytes";

  // The client takes the clipboard with the same block; the editor pastes it onto another label.
  TServedSelection owner("CLIPBOARD", {{"KVX:DESIGNER", read}});
  EXPECT_TRUE(PumpUntil([&] { return !FBackend->HoldsClipboard(); })) << "the client did not take the clipboard";
  Select(u"dialogs.player.value.title");
  TKVXDesignDesktopHelper helper(FDesktop.get());
  EXPECT_TRUE(helper.CanPaste());
  helper.PasteFromClipboard();
  owner.Stop();
  ASSERT_EQ(FProject->History()->UndoActionCount(), 1);
  auto* pasted = Cast<TKVXBaseControl>(FDesktop->SelectedObject());
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->Description(), u"copied on X11");
  EXPECT_TRUE(Snapshot(pasted) == block);
}
