// The theme and skin attributes dialogs on the headless screen, driven through their controls from
// the modal loop's idle turns: the theme-name rule, what each dialog records in the history (one
// action, the purpose addressed by the new name, nothing without a change), the radio boxes and the
// coloration group, the close question, and an action that a failing command leaves closed.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Dialogs.Attributes.h"
#include "DialogFixture.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Forms.h"
#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.MessageForm.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"

namespace {

class AttributesDialogs : public ProjectDialogFixture {
 protected:
  void PrepareProject() override { Skin()->Themes()->Add(u"Night"); }
};

TEST_F(AttributesDialogs, TheThemeNameRule) {
  const struct {
    const char16_t* Name;
    const char16_t* Starting;
    bool Valid;
  } cases[] = {
      {u"DEFAULT", u"Default", true},  // the theme itself, in other letters
      {u"Dusk", u"Default", true},     {u"NIGHT", u"Default", false}, {u"night", u"Default", false},
      {u"a/b", u"Default", false},     {u"name.", u"Default", false}, {u"", u"Default", false},
      {u" lead", u"Default", false},   {u"", u"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KVXIsValidThemeName(c.Name, c.Starting, Skin()), c.Valid) << UTF8Encode(c.Name);
}

TEST_F(AttributesDialogs, NameAndPurposeAreOneActionAndThePurposeNamesTheNewName) {
  TfrmThemeAttributes* dialog = nullptr;
  bool okForClash = true, okForCaseRename = false;
  OnIdleSteps({[&] { dialog = Active<TfrmThemeAttributes>(); },
               [&] {
                 EXPECT_EQ(dialog->edName()->Text(), u"Default");
                 EXPECT_TRUE(dialog->RadioBox(1)->Checked());  // coloration not set
                 EXPECT_TRUE(dialog->RadioBox(5)->Checked());  // no purpose
                 dialog->edName()->SetText(u"night");
                 okForClash = dialog->btnOK()->Enabled();
                 dialog->edName()->SetText(u"DEFAULT");
                 okForCaseRename = dialog->btnOK()->Enabled();
                 dialog->edName()->SetText(u"Dusk");
                 dialog->RadioBox(6)->ChangeState(true);
               },
               [&] { dialog->btnOK()->Click(); }});
  ASSERT_TRUE(TfrmThemeAttributes::Execute(FProject.get()));
  EXPECT_FALSE(okForClash);
  EXPECT_TRUE(okForCaseRename);
  EXPECT_EQ(Skin()->Theme()->Name, u"Dusk");
  EXPECT_EQ(Skin()->Theme()->Purpose, ttDayMode);
  ASSERT_EQ(History()->UndoActionCount(), 1);
  TWQBHistoryAction* action = History()->GetUndoAction(0);
  EXPECT_EQ(action->Name(), u"Edit the theme settings");
  ASSERT_EQ(action->Commands()->Count(), 2);
  EXPECT_EQ(static_cast<TKVXCustomThemeCommand*>(action->Commands()->GetItem(1))->ThemeName(), u"Dusk");
  History()->Undo(1);
  EXPECT_EQ(Skin()->Theme()->Name, u"Default");
  EXPECT_EQ(Skin()->Theme()->Purpose, ttNone);

  // OK without a change records nothing.
  OnIdleSteps({[&] { Active<TfrmThemeAttributes>()->btnOK()->Click(); }});
  EXPECT_FALSE(TfrmThemeAttributes::Execute(FProject.get()));
  EXPECT_EQ(History()->CurrentAction(), nullptr);
}

TEST_F(AttributesDialogs, TheRadioBoxesGiveTheColorationModesAndPurposes) {
  const struct {
    int32_t Radio;
    uint8_t Coloration;
    TKVXSkinThemePurpose Purpose;
  } cases[] = {{1, 255, ttNone}, {2, 0, ttNone}, {3, 1, ttNone}, {4, 2, ttNone},
               {6, 255, ttDayMode}, {7, 255, ttNightMode}, {5, 255, ttNone}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Radio);
    TOwned<TKVXSkinTheme> theme = Skin()->Theme()->Clone();
    theme->ColorationMode = c.Radio == 1 ? 2 : 255;
    theme->Purpose = c.Radio == 5 ? ttNightMode : ttNone;
    OnIdleSteps({[&] {
                   TfrmThemeAttributes* dialog = Active<TfrmThemeAttributes>();
                   dialog->RadioBox(c.Radio)->ChangeState(true);
                   dialog->btnOK()->Click();
                 }});
    ASSERT_TRUE(TfrmThemeAttributes::Execute(Skin(), theme.get()));
    EXPECT_EQ(theme->ColorationMode, c.Coloration);
    EXPECT_EQ(theme->Purpose, c.Purpose);
  }
}

TEST_F(AttributesDialogs, ACommandThatRaisesLeavesNoActionOpen) {
  // A name another theme has gets past no dialog, but a command may still fail: the action closes.
  TOwned<TKVXSkinTheme> edited = Skin()->Theme()->Clone();
  edited->Name = u"Night";
  edited->Purpose = ttNightMode;
  EXPECT_THROW(TfrmThemeAttributes::RecordChanges(FProject.get(), edited.get()), EInvalidOperation);
  EXPECT_EQ(History()->CurrentAction(), nullptr);
  EXPECT_EQ(History()->UndoActionCount(), 0);
  EXPECT_EQ(Skin()->Theme()->Name, u"Default");
  EXPECT_EQ(Skin()->Theme()->Purpose, ttNone);
  // The next command is an action of its own, not swallowed by one left open.
  edited->Name = u"Dawn";
  EXPECT_TRUE(TfrmThemeAttributes::RecordChanges(FProject.get(), edited.get()));
  EXPECT_EQ(History()->UndoActionCount(), 1);
  EXPECT_EQ(Skin()->Theme()->Name, u"Dawn");
}

TEST_F(AttributesDialogs, ClosingWhileModifiedAsks) {
  // Cancel keeps the dialog open; No closes it as Cancel; Yes as OK.
  const struct {
    int32_t Answer;
    bool StaysOpen;
    bool Result;
  } cases[] = {{IDCANCEL, true, false}, {IDNO, false, false}, {IDYES, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    TOwned<TKVXSkinTheme> theme = Skin()->Theme()->Clone();
    TfrmThemeAttributes* dialog = nullptr;
    bool asked = false, open = false;
    UnicodeString boxCaption;
    OnIdleSteps({[&] {
                   dialog = Active<TfrmThemeAttributes>();
                   dialog->edName()->SetText(u"Noon");
                   dialog->Close();
                 },
                 [&] {
                   auto* box = Active<TZRLMessageForm>();
                   asked = box != nullptr;
                   if (box) boxCaption = box->Caption();
                   if (box) box->SetModalResult(c.Answer);
                 },
                 [&] {
                   open = Active<TfrmThemeAttributes>() == dialog;
                   if (open) dialog->btnCancel()->Click();
                 }});
    EXPECT_EQ(TfrmThemeAttributes::Execute(Skin(), theme.get()), c.Result);
    EXPECT_TRUE(asked);
    // The dialog's own caption over its question (not a message meant for another use).
    EXPECT_EQ(boxCaption, u"Theme Attributes");
    EXPECT_EQ(open, c.StaysOpen);
    EXPECT_EQ(theme->Name, c.Result ? u"Noon" : u"Default");
  }
}

TEST_F(AttributesDialogs, TheThemeNameQueryAcceptsOnlyAValidName) {
  UnicodeString name = u"Night 2";
  bool okForClash = true;
  // The caption is message 11 (and not the rename dialog's 9).
  LoadLanguage("[MSG]\r\n8=Prompt 8\r\n9=Message 9\r\n11=Message 11\r\n");
  UnicodeString caption;
  OnIdleSteps({[&] {
                 auto* query = Active<TZRLInputQueryDialog>();
                 caption = query->Caption();
                 auto* edit = Cast<TZRLEdit>(query->Editors(0));
                 edit->SetText(u"NIGHT");
                 okForClash = query->ButtonOK()->Enabled();
                 edit->SetText(u"Dusk");
                 query->ButtonOK()->Click();
               }});
  ASSERT_TRUE(InputThemeName(name, Skin(), nullptr));
  EXPECT_EQ(caption, u"Message 11");
  EXPECT_FALSE(okForClash);
  EXPECT_EQ(name, u"Dusk");
}

TEST_F(AttributesDialogs, SkinAttributesRecordOneCommandOnlyForAChange) {
  TKVXSkinDetails* details = Skin()->Details();
  // OK without a change: nothing recorded.
  OnIdleSteps({[&] { Active<TfrmSkinAttributes>()->btnOK()->Click(); }});
  EXPECT_FALSE(TfrmSkinAttributes::Execute(FProject.get()));
  EXPECT_EQ(History()->UndoActionCount(), 0);

  const float densityBefore = details->Density();
  const uint8_t colorationBefore = details->ColorationMode();
  OnIdleSteps({[&] {
                 TfrmSkinAttributes* dialog = Active<TfrmSkinAttributes>();
                 dialog->edAuthor()->SetText(u"Someone Else");
                 dialog->edDensity()->SetText(u"9");
                 dialog->cbModernColoration()->SetChecked(true);
                 dialog->cbAllowColoration()->CheckBox()->SetChecked(false);
                 dialog->btnOK()->Click();
               }});
  ASSERT_TRUE(TfrmSkinAttributes::Execute(FProject.get()));
  EXPECT_EQ(details->Author(), u"Someone Else");
  EXPECT_EQ(details->Density(), 3.0F);  // a density beyond its bounds keeps to them
  EXPECT_EQ(details->ColorationMode(), 0);  // the group unchecked, whatever the modern box shows
  ASSERT_EQ(History()->UndoActionCount(), 1);
  EXPECT_EQ(History()->GetUndoAction(0)->Commands()->Count(), 1);
  History()->Undo(1);
  EXPECT_EQ(details->Density(), densityBefore);
  EXPECT_EQ(details->ColorationMode(), colorationBefore);

  // Both boxes checked: modern coloration; the density reads with "." whatever the user's settings.
  OnIdleSteps({[&] {
                 TfrmSkinAttributes* dialog = Active<TfrmSkinAttributes>();
                 dialog->cbAllowColoration()->CheckBox()->SetChecked(true);
                 dialog->cbModernColoration()->SetChecked(true);
                 dialog->edDensity()->SetText(u"1.5");
                 dialog->btnOK()->Click();
               }});
  ASSERT_TRUE(TfrmSkinAttributes::Execute(FProject.get()));
  EXPECT_EQ(details->ColorationMode(), 2);
  EXPECT_EQ(details->Density(), 1.5F);
}

// The skin's details stand on the dialog's one page, "Details", each field within it.
TEST_F(AttributesDialogs, SkinAttributesShowEveryFieldOnTheirDetailsPage) {
  OnIdleSteps({[&] {
    TfrmSkinAttributes* dialog = Active<TfrmSkinAttributes>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Caption(), u"Skin Attributes");
    ASSERT_EQ(dialog->pcPages()->PageCount(), 1);
    TZRLPageControlPage* page = dialog->pcPages()->Pages(0);
    EXPECT_EQ(page->Caption(), u"Details");
    const TRect area = page->ClientRect();
    for (TControl* field : std::initializer_list<TControl*>{dialog->edName(), dialog->edAuthor(), dialog->edDensity(),
                                                            dialog->cbAllowColoration()}) {
      SCOPED_TRACE(UTF8Encode(field->Name()));
      EXPECT_EQ(field->Parent(), page);
      EXPECT_TRUE(field->Visible());
      const TRect bounds = field->BoundsRect();
      EXPECT_TRUE(bounds.Left >= area.Left && bounds.Top >= area.Top && bounds.Right <= area.Right &&
                  bounds.Bottom <= area.Bottom)
          << bounds.Left << "," << bounds.Top << "," << bounds.Right << "," << bounds.Bottom << " in " << area.Right
          << "," << area.Bottom;
    }
    dialog->btnCancel()->Click();
  }});
  EXPECT_FALSE(TfrmSkinAttributes::Execute(FProject.get()));
}

TEST_F(AttributesDialogs, TheColorationLabelIsAFormatUnlessItDoesNotFit) {
  const struct {
    const char* Text;
    const char16_t* Shown;
  } cases[] = {
      {"Tints %s.", u"Tints albumart_foreground, albumart_background."},
      {"Tints %d and %s.", u"Tints %d and %s."},  // a bad translation stands as it is
  };
  for (const auto& c : cases) {
    LoadLanguage((std::string("[frmSkinAttributes]\nlbModernColorationDetails=") + c.Text + "\n").c_str());
    TOwned<TfrmSkinAttributes> dialog = MakeOwned<TfrmSkinAttributes>(nullptr);
    EXPECT_EQ(dialog->lbModernColorationDetails()->Caption(), c.Shown);
    dialog.Free();
    Pump();  // the postponed realignment goes with the dialog
  }
}

}  // namespace
