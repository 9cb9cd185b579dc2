// The main window's dialogs of the shared resources and the upgrade notes, on the headless screen:
// the resources dialog as one step that marks the project modified (Cancel leaves neither), and the
// notes shown while a project is upgraded.

#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "Editor/KVX.Dialogs.Resources.h"
#include "Editor/KVX.Dialogs.Small.h"
#include "MainWindowFixture.h"
#include "Pack/Pack.ImageEditor.h"
#include "Platform/System/Guards.h"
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
