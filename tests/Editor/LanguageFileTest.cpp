// The English language file the program is given: every text the main window and the library's
// dialogs read from it is there, with the keys the editor's messages use, and its icon reads back.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "MainWindowFixture.h"
#include "Editor/KVX.Dialogs.Drawable.h"
#include "Platform/Controls/Actions.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
#include "Platform/Graphics/Icon.h"
#include "Platform/System/Format.h"
#include "Editor/KVX.Dialogs.Attributes.h"
#include "Editor/KVX.Dialogs.Resources.h"
#include "Editor/KVX.Dialogs.Small.h"
#include "ThemeEditor/KVX.Skin.Upgrade.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"

namespace {

class LanguageFile : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    WriteSettings("[General]\r\nLangFile=English.lng\r\n");
  }
  void TearDown() override {
    zrLocalization()->SetReadObserver(nullptr);
    MainWindowFixture::TearDown();
  }
};

// The window is built and localized under a language file that records every text asked for;
// each one a user would see must be in the file.
TEST_F(LanguageFile, HoldsEveryTextTheMainWindowReads) {
  std::set<std::tuple<std::string, std::string, bool>> reads;
  zrLocalization()->SetReadObserver([&reads](std::u16string_view ASection, std::u16string_view AKey, bool AFound) {
    reads.emplace(UTF8Encode(ASection), UTF8Encode(AKey), AFound);
  });
  OpenWindow();
  // The paths that read texts after the start: the question, the view modes, the screens' pages,
  // the warnings, the library's dialog texts.
  FWindow->Localize();
  for (int32_t i = 0; i < FWindow->cbViews()->Count(); ++i) FWindow->cbViews()->SetItemIndex(i);
  Project()->SetModified(true);
  FWindow->Answers = {IDNO};
  FWindow->QuerySaveChanges();
  zrLocalization()->SetReadObserver(nullptr);

  int32_t formKeys = 0;
  for (const auto& [section, key, found] : reads) {
    SCOPED_TRACE(section + " / " + key);
    // A control's own texts (a combo box's items, a text hint, a column's caption) are filled by the
    // window and may stay as they are.
    if (section.starts_with("frmThemeEditorMain.")) continue;
    if (section != "frmThemeEditorMain") {
      EXPECT_TRUE(found);
      continue;
    }
    // In the window's own section: every caption a user sees (actions, menu items, the panels'
    // captions, labels and check boxes with a text); hints and captionless parts may be absent.
    TComponent* component = FWindow->FindComponent(UTF8ToString(key));
    if (component == nullptr) continue;
    const bool shown = Cast<TBasicAction>(component) != nullptr ||
                       (Cast<TMenuItem>(component) != nullptr && Cast<TMenuItem>(component)->Action() == nullptr) ||
                       (Cast<TDockPanel>(component) != nullptr && Cast<TDockPanel>(component)->ShowCaption()) ||
                       Cast<TZRLCheckBox>(component) != nullptr;
    if (shown) {
      EXPECT_TRUE(found);
      ++formKeys;
    }
  }
  EXPECT_GE(formKeys, 10);
  // Nothing of the window is blank.
  for (TAction* action : {FWindow->acNew(), FWindow->acOpen(), FWindow->acSave(), FWindow->acSaveAs(),
                          FWindow->acUndo(), FWindow->acRedo()})
    EXPECT_FALSE(action->Caption().empty()) << UTF8Encode(action->Name());
}

// The keys the editor's messages and texts use, beyond what the window reads at once.
TEST_F(LanguageFile, HoldsTheMessagesAndCommonKeys) {
  TOwned<TZRLIniFile> file = MakeOwned<TZRLIniFile>(UTF8ToString(EDITOR_LANGUAGES_DIR "/English.lng"), false);
  for (int32_t i = 0; i <= 14; ++i) EXPECT_FALSE(file->ReadString(u"MSG", IntToStr(i), u"").empty()) << "MSG " << i;
  for (const char16_t* key :
       {u"sQuerySaveTheChanges", u"sWarningProjectUpgraded", u"sWarningCommonPlaylistElements",
        u"sWarningCommonPlaylistScreen", u"sWarningDefaultSchemaWasLoaded", u"sNightMode", u"sNightModeList",
        u"sViewLayoutDefault", u"sViewLayoutPhonePortrait", u"sViewLayoutPhoneLandscape",
        u"sViewLayoutTabletPortrait", u"sViewLayoutTabletLandscape", u"sViewLayoutCarPC", u"sNormalMode",
        u"sDeleteMode", u"sSortingMode", u"sSearchMode"})
    EXPECT_FALSE(file->ReadString(u"Common", key, u"").empty()) << UTF8Encode(key);
  // The edit controls' context menu, one caption a command.
  for (const char16_t* key : {u"Undo", u"Cut", u"Copy", u"Paste", u"Delete", u"SelectAll"})
    EXPECT_FALSE(file->ReadString(u"EditMenu", key, u"").empty()) << UTF8Encode(key);
  EXPECT_EQ(file->ReadInteger(u"File", u"LangId", 0), 1033);
  EXPECT_EQ(zrMessagePart(file->ReadString(u"Common", u"sNightModeList", u""), 2), u"on");
  EXPECT_EQ(zrMessagePart(file->ReadString(u"MSG", u"14", u""), 2), u"Tile from the middle");
  EXPECT_TRUE(FormatFits(file->ReadString(u"MSG", u"6", u""), {TVarRec::vtInteger}));
  // The help page it names is placed beside the program.
  const UnicodeString help = file->ReadString(u"File", u"Help", u"");
  EXPECT_TRUE(std::filesystem::exists(std::string(EDITOR_LANGUAGES_DIR "/../Help/") + UTF8Encode(help)));
}

// Each message the editor asks for by number, against the use it is asked for: a text moved to
// another number shows under the wrong caption (the rename dialog titled "Copy Special").
TEST_F(LanguageFile, EachMessageNumberHoldsTheTextItsUseNeeds) {
  const struct {
    int32_t Number;
    const char* Use;
    const char16_t* Text;
  } messages[] = {
      {0, "the picture menu's Cut", u"Cu&t"},
      {1, "the picture menu's Copy", u"&Copy"},
      {2, "the picture menu's Paste", u"&Paste"},
      {3, "the picture menu's Delete", u"&Delete"},
      {4, "the picture menu's Load", u"&Load..."},
      {5, "the picture menu's Save As", u"Save &As..."},
      {6, "a page of the screen-index list (a format)", u"Screen %d"},
      {7, "the add-colour query's caption", u"New Shared Colour"},
      {8, "the prompt of the rename, add-colour and theme-name queries", u"Name:"},
      {9, "the rename query's caption", u"Rename"},
      {10, "the history's first entry", u"Project opened"},
      {11, "the theme-name query's caption", u"Theme Name"},
      {12, "the device list's button that shows the device buttons", u"Hide/Show Device Buttons"},
      {13, "the device list's button that shows the device frame", u"Hide/Show Device Frame"},
      {14, "the stretch modes, one part each", u"Stretch|Tile|Tile from the middle"},
  };
  TOwned<TZRLIniFile> file = MakeOwned<TZRLIniFile>(UTF8ToString(EDITOR_LANGUAGES_DIR "/English.lng"), false);
  for (const auto& m : messages)
    EXPECT_EQ(file->ReadString(u"MSG", IntToStr(m.Number), u""), m.Text) << "MSG " << m.Number << ": " << m.Use;
  // No number beyond those the editor asks for.
  size_t keys = 0;
  file->ReadKeys(u"MSG", [&keys](const UnicodeString&) { ++keys; });
  EXPECT_EQ(keys, std::size(messages));
}

// Each dialog's section holds the caption and every text a user sees on it.
TEST_F(LanguageFile, HoldsTheDialogsTexts) {
  TOwned<TZRLIniFile> file = MakeOwned<TZRLIniFile>(UTF8ToString(EDITOR_LANGUAGES_DIR "/English.lng"), false);
  const auto check = [&](TCustomForm* AForm) {
    SCOPED_TRACE(UTF8Encode(AForm->Name()));
    EXPECT_NE(file->ReadString(AForm->Name(), u"Caption", u""), u"");
    int32_t texts = 0;
    for (int32_t i = 0; i < AForm->ComponentCount(); ++i) {
      TComponent* component = AForm->Components(i);
      const bool shown = Cast<TBasicAction>(component) != nullptr || Cast<TZRLButton>(component) != nullptr ||
                         Cast<TZRLCheckBox>(component) != nullptr || Cast<TZRLRadioBox>(component) != nullptr ||
                         Cast<TZRLGroupBox>(component) != nullptr || Cast<TZRLPageControlPage>(component) != nullptr ||
                         (Cast<TZRLLabel>(component) != nullptr && !Cast<TZRLLabel>(component)->Caption().empty());
      // A picture-only button takes its text from its action.
      if (!shown || (Cast<TZRLButton>(component) != nullptr && Cast<TZRLButton>(component)->Action() != nullptr))
        continue;
      EXPECT_NE(file->ReadString(AForm->Name(), component->Name(), u""), u"") << UTF8Encode(component->Name());
      ++texts;
    }
    EXPECT_GT(texts, 0);
  };
  check(MakeOwned<TfrmResourceRepository>(nullptr).get());
  check(MakeOwned<TfrmThemeAttributes>(nullptr).get());
  check(MakeOwned<TfrmSkinAttributes>(nullptr).get());
  check(MakeOwned<TfrmChangeParent>(nullptr).get());
  check(MakeOwned<TfrmCopySpecial>(nullptr).get());
  check(MakeOwned<TfrmUpgradeNotes>(nullptr).get());
  Pump();  // the skin attributes' postponed realignment goes with it
  // The texts used as formats fit what they are given.
  EXPECT_TRUE(FormatFits(file->ReadString(u"frmResourceRepository", u"lbPreviewNotes", u""),
                         {TVarRec::vtInteger, TVarRec::vtInteger}));
  EXPECT_TRUE(FormatFits(file->ReadString(u"frmSkinAttributes", u"lbModernColorationDetails", u""),
                         {TVarRec::vtUnicodeString}));
  EXPECT_TRUE(FormatFits(file->ReadString(u"Common", u"sWarningProjectUpgraded", u""),
                         {TVarRec::vtExtended, TVarRec::vtExtended}));
  // A note for every step of the format upgrade.
  for (TKVXSkinConverterClass step : TKVXSkinConverter::RegisteredSteps())
    EXPECT_NE(file->ReadString(u"Common", u"sUpgradeNotes" + IntToStr(step->GetVersion()), u""), u"")
        << step->GetVersion();
}

TEST_F(LanguageFile, ItsIconReadsBack) {
  TOwned<TZRLIniFile> file = MakeOwned<TZRLIniFile>(UTF8ToString(EDITOR_LANGUAGES_DIR "/English.lng"), false);
  TZRLLocalizationInfo info;
  TOwned<TIcon> icon = MakeOwned<TIcon>();
  ASSERT_TRUE(zrReadLanguageInfo(file.get(), info, icon.get()));
  EXPECT_EQ(info.Name, u"English");
  ASSERT_FALSE(icon->Empty());
  for (const int32_t size : {16, 32}) {
    const TDecodedImage picture = icon->Picture(size, TAlphaRepresentation::Straight);
    EXPECT_EQ(picture.Width(), size);
    EXPECT_EQ(picture.Height(), size);
  }
  // The source file carries no icon: the build adds it.
  TOwned<TZRLIniFile> source = MakeOwned<TZRLIniFile>(UTF8ToString(EDITOR_LANGUAGE_SOURCE), false);
  EXPECT_EQ(source->ReadString(u"File", u"Icon", u""), u"");
  EXPECT_EQ(source->ReadString(u"MSG", u"6", u""), file->ReadString(u"MSG", u"6", u""));
}

// The drawable editor (the shared colours dialog's page and its own) and its preview, built and
// shown under the recording file: every caption a user sees is in the file, and so are the sizing
// modes' names.
TEST_F(LanguageFile, HoldsEveryTextTheDrawableEditorShows) {
  OpenWindow();
  std::set<std::tuple<std::string, std::string, bool>> reads;
  zrLocalization()->SetReadObserver([&reads](std::u16string_view ASection, std::u16string_view AKey, bool AFound) {
    reads.emplace(UTF8Encode(ASection), UTF8Encode(AKey), AFound);
  });
  TOwned<TKVXColor> color = MakeOwned<TKVXColor>(Project()->Skin(), TAlphaColor(0xFF102030));
  TOwned<TfrmDrawablePropertyEditor> dialog = MakeOwned<TfrmDrawablePropertyEditor>(nullptr);
  dialog->Prepare(u"Skin", color.get(), Project(), true);
  dialog->Show();
  dialog->ShowTexturePage();
  Pump();
  ASSERT_NE(dialog->Preview(), nullptr);
  zrLocalization()->SetReadObserver(nullptr);
  int32_t shown = 0;
  for (const auto& [section, key, found] : reads) {
    SCOPED_TRACE(section + " / " + key);
    if (section == "frmDrawablePropertyEditor.cbSizingMode") {
      if (key.starts_with("i[")) {
        EXPECT_TRUE(found);
      }
      continue;
    }
    TCustomForm* form = section == "frmDrawablePropertyEditor" ? static_cast<TCustomForm*>(dialog.get())
                        : section == "frmTexturePreview"        ? dialog->Preview()
                                                                : nullptr;
    if (form == nullptr) continue;
    if (key == "Caption") {
      EXPECT_TRUE(found);
      continue;
    }
    TComponent* component = form->FindComponent(UTF8ToString(key));
    if (component == nullptr) continue;
    // The cursor's position label starts empty.
    if (auto* label = Cast<TZRLLabel>(component); label && label->Caption().empty()) continue;
    if (Cast<TBasicAction>(component) || Cast<TZRLButton>(component) || Cast<TZRLLabel>(component) ||
        Cast<TZRLGroupBox>(component) || Cast<TZRLPageControlPage>(component)) {
      EXPECT_TRUE(found);
      ++shown;
    }
  }
  EXPECT_GE(shown, 20);
  EXPECT_EQ(dialog->cbStretchMode()->Items()->Get(2), u"Tile from the middle");
  dialog->Hide();
}

}  // namespace
