// Copy Special's options byte, the upgrade notes' text, and the about box's text and logo.

#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "Editor/KVX.Dialogs.Small.h"
#include "Platform/System/Guards.h"
#include "Support/TimeZone.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Memo.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.FormattedLabel.h"

namespace {

class SmallDialogs : public DialogFixture {};

TEST_F(SmallDialogs, CopySpecialGivesTheBitsOfTheCheckedBoxesAndNeverTheName) {
  const struct {
    bool Bindings, AllOther, Position, Fonts, Graphics;
    uint8_t Options;
  } cases[] = {
      {false, false, false, false, true, 0x0A},  // graphic resources: colours and drawables
      {true, false, false, false, false, 0x01}, {false, true, false, false, false, 0x40},
      {false, false, true, false, false, 0x10},  {false, false, false, true, false, 0x04},
      {true, true, true, true, true, 0x5F},      {false, false, false, false, false, 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Options);
    // Shown from a byte with the name set: the name never comes back.
    uint8_t options = 0x20 | 0x08;
    bool graphicsShown = false;
    OnIdleSteps({[&] {
                   TfrmCopySpecial* dialog = Active<TfrmCopySpecial>();
                   graphicsShown = dialog->cbGraphicResources()->Checked();
                   dialog->cbBindings()->SetChecked(c.Bindings);
                   dialog->cbAllOther()->SetChecked(c.AllOther);
                   dialog->cbPosition()->SetChecked(c.Position);
                   dialog->cbFonts()->SetChecked(c.Fonts);
                   dialog->cbGraphicResources()->SetChecked(c.Graphics);
                   dialog->btnOK()->Click();
                 }});
    ASSERT_TRUE(TfrmCopySpecial::Execute(nullptr, options));
    EXPECT_TRUE(graphicsShown);  // shown checked for the drawables bit
    EXPECT_EQ(options, c.Options);
  }
  // Closed otherwise: false, the byte as it was.
  uint8_t options = 0x11;
  OnIdleSteps({[&] { Active<TfrmCopySpecial>()->Close(); }});
  EXPECT_FALSE(TfrmCopySpecial::Execute(nullptr, options));
  EXPECT_EQ(options, 0x11);
}

TEST_F(SmallDialogs, UpgradeNotesListTheStepsPresentUpToOnePastTheNewVersion) {
  LoadLanguage(
      "[Common]\n"
      "sWarningProjectUpgraded=Upgraded from %.1f to %.1f.\n"
      "sUpgradeNotes2500=before the old version\n"
      "sUpgradeNotes2510=first step\n"
      "sUpgradeNotes2700=middle step\n"
      "sUpgradeNotes3210=one past the new version\n"
      "sUpgradeNotes3220=beyond\n");
  EXPECT_EQ(TfrmUpgradeNotes::NotesText(2500, 3200),
            u"Upgraded from 2.5 to 3.2.\r\nfirst step\r\nmiddle step\r\none past the new version\r\n");
  // A translation whose format does not fit two numbers is shown as it stands.
  LoadLanguage("[Common]\nsWarningProjectUpgraded=Upgraded from %s.\n");
  EXPECT_EQ(TfrmUpgradeNotes::NotesText(2500, 2500), u"Upgraded from %s.\r\n");

  LoadLanguage("[Common]\nsWarningProjectUpgraded=Upgraded.\nsUpgradeNotes3000=a note\n");
  bool readOnly = false;
  UnicodeString shown;
  OnIdleSteps({[&] {
    TfrmUpgradeNotes* dialog = Active<TfrmUpgradeNotes>();
    readOnly = dialog->meLog()->ReadOnly();
    shown = dialog->meLog()->Text();
    dialog->btnOK()->Click();
  }});
  TfrmUpgradeNotes::Execute(nullptr, 2990, 3000);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(shown, u"Upgraded.\r\na note\r\n");

  // The notes lie on the window's background, by day and by night (where an edit field's differs).
  const TScopeExit day([] { TZRLApplication::SetNightMode(0); });
  for (const int32_t nightMode : {1, 2}) {
    SCOPED_TRACE(nightMode);
    TZRLApplication::SetNightMode(nightMode);
    TOwned<TfrmUpgradeNotes> dialog = MakeOwned<TfrmUpgradeNotes>(nullptr);
    EXPECT_EQ(dialog->meLog()->Style()->GetContentColor(true), dialog->Color());
  }
}

TEST_F(SmallDialogs, TheAboutBoxShowsTheBuildTimeInLocalTimeAndOurLogo) {
  {
    // 2026-03-01 12:34:56 UTC, in a zone two hours ahead.
    TTimeZoneGuard zone("EET-2");
    EXPECT_EQ(TfrmAbout::InfoText(1772368496),
              u"[b]Tavu for Android v3.20 - Skin Editor[/b]\r\nv1.23.151, built at 2026.03.01 14:34\r\n"
              u"Controls by the ZRL control library");
  }
  EXPECT_GT(KVXBuildTime(), 1700000000);  // fixed when the build was configured

  TfrmAbout* about = nullptr;
  int32_t logoWidth = 0, logoHeight = 0;
  UnicodeString text;
  OnIdleSteps({[&] {
    about = Active<TfrmAbout>();
    logoWidth = about->Logo()->Width();
    logoHeight = about->Logo()->Height();
    text = about->lbInfo()->Text();
    about->btnOK()->Click();
  }});
  TfrmAbout::Execute(nullptr);
  EXPECT_EQ(logoWidth, 64);
  EXPECT_EQ(logoHeight, 64);
  EXPECT_EQ(text, TfrmAbout::InfoText(KVXBuildTime()));
}

}  // namespace
