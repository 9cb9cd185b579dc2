// The main window's dialogs of the shared resources and the upgrade notes, on the headless screen:
// the resources dialog as one step that marks the project modified (Cancel leaves neither), and the
// notes shown while a project is upgraded.

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "DialogFixture.h"
#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Dialogs.Resources.h"
#include "Editor/KVX.Dialogs.Small.h"
#include "MainWindowFixture.h"
#include "Pack/Pack.ImageEditor.h"
#include "Platform/System/Guards.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Memo.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"

namespace {

class MainWindowDialogs : public DialogDriver<MainWindowFixture> {
 protected:
  void SetUp() override {
    DialogDriver<MainWindowFixture>::SetUp();
    WriteSettings("[General]\r\nLangFile=English.lng\r\n");
  }
};

TEST_F(MainWindowDialogs, TheResourcesDialogIsOneStepThatMarksTheProjectModified) {
  OpenWindow();
  ASSERT_TRUE(Project()->Loaded());
  TWQBHistoryManager* history = Project()->History();
  const int32_t steps = history->UndoActionCount();

  // Cancel: nothing recorded, the title without "*".
  OnIdleSteps({[&] { Active<TfrmResourceRepository>()->btnCancel()->Click(); }});
  EXPECT_FALSE(FWindow->EditResources());
  EXPECT_EQ(history->UndoActionCount(), steps);
  EXPECT_EQ(history->CurrentAction(), nullptr);
  EXPECT_FALSE(FWindow->Caption().ends_with(u"*"));

  // A new texture and OK: one step, the project modified.
  TOwned<TKVXSmartImage> texture = MakeOwned<TKVXSmartImage>();
  texture->SetImage(TDecodedImage(16, 8, TAlphaRepresentation::Straight, u"image/png"));
  OnIdleSteps({[&] {
    TfrmResourceRepository* dialog = Active<TfrmResourceRepository>();
    dialog->ImageEditor(TfrmResourceRepository::pgTexture)->SetPicture(texture.get());
    dialog->btnOK()->Click();
  }});
  EXPECT_TRUE(FWindow->EditResources());
  EXPECT_EQ(history->CurrentAction(), nullptr);
  EXPECT_TRUE(Project()->Modified());
  EXPECT_TRUE(FWindow->Caption().ends_with(u"*"));
  EXPECT_TRUE(Project()->Skin()->Texture()->Equals(texture.get()));
  // The apply reloaded the view inside the same step: undone, the texture goes back at once.
  ASSERT_GT(history->UndoActionCount(), steps);
  EXPECT_EQ(history->UndoActionCount(), steps + 1);
  history->Undo(1);
  EXPECT_FALSE(Project()->Skin()->Texture()->Equals(texture.get()));
}

// Apply reloads the shown screen, whose views are made anew: the structure tree keeps the selected
// view (by its path), the expanded rows and its scroll position, across Apply, undo and redo.
TEST_F(MainWindowDialogs, TheResourcesApplyKeepsTheStructureAsItWas) {
  OpenWindow();
  TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
  TZRLTreeList* tree = FWindow->tlStructure();
  // The deepest view of the screen: the first met at the greatest depth.
  TKVXBaseControl* nested = nullptr;
  size_t depth = 0;
  std::function<void(TKVXBaseControl*)> walk = [&](TKVXBaseControl* AView) {
    if (const size_t d = TKVXCustomModifyViewCommand::GetPathToView(AView).size(); d > depth) {
      depth = d;
      nested = AView;
    }
    for (int32_t i = 0; i < AView->ControlCount(); ++i) walk(AView->GetControl(i));
  };
  walk(desktop->View());
  ASSERT_GE(depth, 3u);
  // Every row open, so the tree scrolls; the selected view's row in sight, then scrolled away.
  tree->RootNode()->ForEach([](TZRLTreeListNode* ANode) { ANode->SetExpanded(true); }, true);
  desktop->SetSelectedObject(nested);
  Pump();
  tree->SetViewportY(tree->ViewportY() + 7);
  const auto state = [&] {
    const auto* selected = Cast<TKVXBaseControl>(desktop->SelectedObject());
    TZRLTreeListNode* focused = tree->FocusedNode();
    std::vector<TKVXViewPath> expanded;
    tree->RootNode()->ForEach(
        [&](TZRLTreeListNode* ANode) {
          if (ANode->Expanded())
            expanded.push_back(TKVXCustomModifyViewCommand::GetPathToView(static_cast<TKVXBaseControl*>(ANode->Data())));
        },
        true);
    EXPECT_NE(selected, nullptr);
    EXPECT_TRUE(focused != nullptr && focused->Data() == selected) << "the focused row is not the selected view's";
    return std::tuple(selected ? TKVXCustomModifyViewCommand::GetPathToView(selected) : TKVXViewPath{}, expanded,
                      tree->ViewportY());
  };
  const auto before = state();
  ASSERT_GT(std::get<2>(before), 0);

  OnIdleSteps({[&] {
    TfrmResourceRepository* dialog = Active<TfrmResourceRepository>();
    ASSERT_NE(dialog, nullptr);
    // A shared colour more in the working palette (the template's theme may have none).
    TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
    color->SetValue(Variant(0xFF123456u));
    dialog->ColorPalette()->AddOrSetValue(u"test.applied", color.release());
    const TKVXBaseControl* shownBefore = desktop->View();
    dialog->btnApply()->Click();
    EXPECT_NE(desktop->View(), shownBefore) << "Apply did not load the screen again";
    {
      SCOPED_TRACE("after Apply");
      EXPECT_EQ(state(), before);
    }
    dialog->btnOK()->Click();
  }});
  ASSERT_TRUE(FWindow->EditResources());
  TWQBHistoryManager* history = Project()->History();
  for (const bool undo : {true, false}) {
    SCOPED_TRACE(undo ? "after the undo" : "after the redo");
    if (undo)
      history->Undo(1);
    else
      history->Redo(1);
    Pump();
    EXPECT_EQ(state(), before);
  }
}

TEST_F(MainWindowDialogs, AnUpgradeShowsItsNotes) {
  OpenWindow();
  LoadLanguage("[Common]\nsWarningProjectUpgraded=From %.1f to %.1f.\nsUpgradeNotes2800=Renamed.\n");
  UnicodeString notes;
  OnIdleSteps({[&] {
    TfrmUpgradeNotes* dialog = Active<TfrmUpgradeNotes>();
    ASSERT_NE(dialog, nullptr);
    notes = dialog->meLog()->Text();
    dialog->btnOK()->Click();
  }});
  FWindow->OnUpgraded(2700, 3200);
  EXPECT_EQ(notes, u"From 2.7 to 3.2.\r\nRenamed.\r\n");
}

TEST_F(MainWindowDialogs, ThePictureMenusTakeMessagesZeroToFiveOfTheLanguage) {
  OpenWindow();
  TScopeExit english([] { TPackImageEditorTexts::ResetTexts(); });
  LoadLanguage("[MSG]\n1=&Kopieren\n4=&Laden...\n");
  FWindow->Localize();
  std::vector<UnicodeString> captions;
  OnIdleSteps({[&] {
    TfrmResourceRepository* dialog = Active<TfrmResourceRepository>();
    TPackImageEditor* editor = dialog->ImageEditor(TfrmResourceRepository::pgTexture);
    editor->PrepareMenu();
    for (int32_t i = 0; i < kPackImagePopupItemCount; ++i)
      if (TMenuItem* item = editor->MenuItem(static_cast<TPackImagePopupItem>(i))) captions.push_back(item->Caption());
    dialog->btnCancel()->Click();
  }});
  FWindow->EditResources();
  // The texture's menu (copy, paste, load, save); a message the file lacks stays English.
  EXPECT_EQ(captions, (std::vector<UnicodeString>{u"&Kopieren", u"&Paste", u"&Laden...", u"Save &As..."}));
}

}  // namespace
