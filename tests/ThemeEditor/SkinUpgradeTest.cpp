/*
 * Checks the steps that bring an old skin project's files up to a newer version, together with the
 * fixture projects they are tried on. A project is loaded from an archive or built from texts,
 * then either converted from one version to another, which picks the steps to run, or given to a
 * single step, for all its files or for one parsed document under a chosen file name. The steps
 * change the files in place, so whatever is to be compared is taken before the call. Results are
 * compared as outlines, which show elements and attributes without the layout, or byte for byte
 * where the layout matters.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"
#include "Support/TempFolder.h"
#include "ThemeEditor/KVX.Skin.Upgrade.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

namespace {

// Taken off the element names in an outline. Documents written out in the tests need the full
// class name where a rule looks at the class.
constexpr std::string_view kControls = "com.tavu.skinengine.controls.";

// Takes the full content from the start of the memory, wherever the stream's position is, and by
// its size, so zero bytes in a picture do not cut it short.
std::string ContentOf(TMemoryStream* AStream) {
  return {static_cast<const char*>(AStream->Memory()), static_cast<size_t>(AStream->Size())};
}

// Loads a fixture anew at each call, so a test can change one copy and compare it with another. A
// file that is no archive raises here, before a result exists.
TOwned<TKVXSkinFiles> Project(const std::string& AName) {
  // The name is appended directly, so the folder given by the macro has to end in a separator.
  const std::string archive = FileContent(std::string(SKIN_MODEL_TEST_PROJECTS) + AName + ".tvsk");
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  // The stream works on the string's own buffer, so the string has to live until the load is done.
  TReadOnlyMemoryStream stream(archive.data(), static_cast<int64_t>(archive.size()));
  files->LoadFromStream(&stream);
  return files;
}

// Builds a project without an archive, for cases no fixture has. The entries need not be valid
// XML, which the tests of the XML pass make use of.
TOwned<TKVXSkinFiles> Files(const std::map<UnicodeString, std::string>& AEntries) {
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  for (const auto& [name, content] : AEntries)
    files->New(name)->WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
  return files;
}

// Parses the entry as it is now. The document is separate from the files, so a conversion made
// later does not show in it and it has to be read again.
TOwned<TZRLXMLDocument> Read(TKVXSkinFiles& AFiles, std::u16string_view AName) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  document->LoadFromStream(AFiles.Get(AName));
  return document;
}

TOwned<TZRLXMLDocument> Parse(const std::string& AText) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  document->LoadFromString(AText);
  return document;
}

// The version skin.xml gives, 0 without a "skin" element, as the skin reads it.
int32_t StoredVersion(TKVXSkinFiles& AFiles) {
  TOwned<TZRLXMLDocument> document = Read(AFiles, u"skin.xml");
  TZRLXMLNode* skin = document->FindNode("skin");
  // A "skin" element without a version gives 0 as well, so the two cases cannot be told apart by
  // the result.
  return skin != nullptr ? skin->Attributes()->GetValueAsInteger("version", 0) : 0;
}

// Writes each child before its own children and leaves out the node it is called on, so the lines
// come in document order. Only element names and attributes are put out.
void AddOutline(const TZRLXMLNode* ANode, int32_t ALevel, std::string& AText) {
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TZRLXMLNode* child = ANode->Nodes(i);
    std::string_view element = child->NodeName();
    // The prefix is cut at the start of the name alone; an element of any other class is shown
    // with its full name.
    if (element.starts_with(kControls)) element.remove_prefix(kControls.size());
    AText.append(static_cast<size_t>(ALevel) * 2, ' ').append(element);
    // Attributes are listed as they are stored, not sorted, so a step that appends an attribute
    // and one that changes it in place give different outlines.
    for (int32_t j = 0; j < child->Attributes()->Count(); ++j) {
      const TZRLXMLAttribute* attribute = child->Attributes()->Items(j);
      AText += " " + attribute->Name() + "=\"" + UTF8Encode(attribute->Value()) + "\"";
    }
    AText += "\n";
    AddOutline(child, ALevel + 1, AText);
  }
}

// Every element on a line, indented by its depth, with its attributes in order; the views' common
// class prefix left out.
std::string Outline(const TZRLXMLNode* ADocument) {
  // The document node itself gets no line: its root element is at level 0, without indentation.
  std::string text;
  AddOutline(ADocument, 0, text);
  return text;
}

// Goes on behind the text just put in, so a replacement that contains AFrom is not replaced again.
// AFrom must not be empty, since an empty text is found at every position and the loop would not
// end.
void ReplaceAll(std::string& AText, std::string_view AFrom, std::string_view ATo) {
  for (size_t at = AText.find(AFrom); at != std::string::npos; at = AText.find(AFrom, at + ATo.size()))
    AText.replace(at, AFrom.size(), ATo);
}

// The parsed document lives until the outline has been built as a string, so nothing in the result
// points into it.
std::string Outline(TKVXSkinFiles& AFiles, std::u16string_view AName) { return Outline(Read(AFiles, AName).get()); }

// Each constant is named for the version its step leads to, which is also what GetVersion gives.
// The version a step starts from plays no part in the choice: a project at 2500 goes through the
// first one too.
const TKVXSkinConverterClass kStep2800 = TKVXSkinConverter2700To2800::Class();
const TKVXSkinConverterClass kStep2900 = TKVXSkinConverter2850To2900::Class();
const TKVXSkinConverterClass kStep3000 = TKVXSkinConverter2900To3000::Class();
const TKVXSkinConverterClass kStep3200 = TKVXSkinConverter3000To3200::Class();

}  // namespace

TEST(SkinUpgrade, StepsRunInTheirOrderFromTheStoredVersionUpToTheTarget) {
  // Copied into a vector so that the order and the number of steps are compared at once. The order
  // matters, as later steps look for the names that earlier ones give.
  const std::vector<TKVXSkinConverterClass> registered(TKVXSkinConverter::RegisteredSteps().begin(),
                                                       TKVXSkinConverter::RegisteredSteps().end());
  EXPECT_EQ(registered, (std::vector<TKVXSkinConverterClass>{kStep2800, kStep2900, kStep3000, kStep3200}));
  EXPECT_EQ(kStep2800->GetVersion(), 2800);
  EXPECT_EQ(kStep2900->GetVersion(), 2900);
  EXPECT_EQ(kStep3000->GetVersion(), 3000);
  EXPECT_EQ(kStep3200->GetVersion(), 3200);

  // A step runs when its version is above the stored one and not above the target. From 2850 to
  // 3200 that leaves 2900, 3000 and 3200; from 2850 to 2899 nothing, because 2900 is past the
  // target; from 3200 to 3200 nothing either.
  const struct {
    int32_t Version, Target;
    std::vector<TKVXSkinConverterClass> Steps;
  } cases[] = {
      {2500, 3200, {kStep2800, kStep2900, kStep3000, kStep3200}},
      {2700, 3200, {kStep2800, kStep2900, kStep3000, kStep3200}},
      {2800, 3200, {kStep2900, kStep3000, kStep3200}},
      {2850, 3200, {kStep2900, kStep3000, kStep3200}},
      {2900, 3200, {kStep3000, kStep3200}},
      {3000, 3200, {kStep3200}},
      {3200, 3200, {}},
      {2700, 3000, {kStep2800, kStep2900, kStep3000}},
      {2850, 2899, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TKVXSkinConverter::Steps(c.Version, c.Target), c.Steps) << c.Version << " to " << c.Target;
}

// Tells from the files alone which steps ran, by looking for one mark of each step before and
// after a full conversion.
TEST(SkinUpgrade, EachVersionFixtureRunsExactlyTheStepsFromItsVersion) {
  // What each step leaves behind where it runs: the step to 2800 binds the play button, the one to
  // 2900 appends a palette colour without a value, the one to 3000 changes the file dialog's list
  // class and the one to 3200 removes the sleep timer's screen.
  struct TTraces {
    bool PlayBound = false;
    // Per palette file.
    std::map<UnicodeString, int32_t> TintsWithoutValue;
    // The full class name of the list element, empty when the file has no such list.
    std::string ListClass;
    bool SleepTimer = false;
  };
  // Only reads the files, so it can be called on the same project before and after the conversion.
  const auto traces = [](TKVXSkinFiles& AFiles) {
    TTraces result;
    TOwned<TZRLXMLDocument> main = Read(AFiles, u"views\\main.xml");
    // Stays null when no view has the name, and PlayBound is then false instead of the lookup
    // failing.
    TZRLXMLNode* play = nullptr;
    main->FindNode(
        play, [](TZRLXMLNode* ANode) { return ANode->Attributes()->GetValue("name") == u"btnPlay"; }, true);
    result.PlayBound = play != nullptr && play->Attributes()->Contains("binder");
    for (const UnicodeString& name : AFiles.SortedNames()) {
      // Takes in the root skin.xml and those of the themes, since a palette can be in either
      // place.
      if (!zrEndsWith(name, u"skin.xml", false)) continue;
      TOwned<TZRLXMLDocument> palette = Read(AFiles, name);
      // A skin.xml without colours is no palette and gets no entry in the map, so no new tint is
      // expected of it.
      if (palette->FindNode({"skin", "colors"}, false) == nullptr) continue;
      // Naming the key creates it with 0. Without this a palette that has no tint yet would be
      // missing from the map, and the comparison below would pass over it.
      result.TintsWithoutValue[name];
      // Counts the colours of that name that have no value. A tint with a value was there before
      // the step and is not its mark.
      palette->Enum({"skin", "colors"}, [&](TZRLXMLNode* AColor) {
        if (AColor->Attributes()->GetValue("name") == u"playlist_playable_track_tint_for_controls" &&
            !AColor->Attributes()->Contains("value"))
          ++result.TintsWithoutValue[name];
      });
    }
    TOwned<TZRLXMLDocument> files = Read(AFiles, u"views\\filedialog.files.xml");
    TZRLXMLNode* list = nullptr;
    files->FindNode(
        list, [](TZRLXMLNode* ANode) { return ANode->Attributes()->GetValue("name") == u"dialogs.fileChooser.list"; },
        true);
    result.ListClass = list != nullptr ? list->NodeName() : "";
    result.SleepTimer = AFiles.ContainsKey(u"views\\sleeptimer.xml");
    return result;
  };

  // The columns follow from the version: the first true one is the first step above it. 2800 and
  // 2850 have the same row, as no step leads to 2850.
  const struct {
    const char* Fixture;
    int32_t Version;
    bool Ran2800, Ran2900, Ran3000, Ran3200;
  } cases[] = {
      {"2500", 2500, true, true, true, true},    {"2600", 2600, true, true, true, true},
      {"2700", 2700, true, true, true, true},    {"2800", 2800, false, true, true, true},
      {"2850", 2850, false, true, true, true},   {"2900", 2900, false, false, true, true},
      {"3000", 3000, false, false, false, true}, {"3200", 3200, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    TOwned<TKVXSkinFiles> files = Project(c.Fixture);
    // Stops the test if a fixture does not have the version its row claims, since the expectations
    // would then say nothing about the steps.
    ASSERT_EQ(StoredVersion(*files), c.Version);
    // A second copy that is not converted, for the byte comparison of the 3200 project.
    TOwned<TKVXSkinFiles> stored = Project(c.Fixture);
    const TTraces before = traces(*files);
    // Convert returns the version reached, which is the target here even for the project that is
    // there already.
    EXPECT_EQ(TKVXSkinConverter::Convert(files.get(), c.Version, 3200), 3200);
    const TTraces after = traces(*files);
    // The mark counts when it was missing before and is there after, so a project whose button was
    // bound already is not taken for one the step has changed.
    EXPECT_EQ(!before.PlayBound && after.PlayBound, c.Ran2800);
    // Without a palette the loop below would check nothing and pass.
    ASSERT_FALSE(before.TintsWithoutValue.empty());
    // A palette with no such tint must have one after the step to 2900, and still none where the
    // step did not run. The lookup with at also fails when a palette has gone missing.
    for (auto [palette, count] : before.TintsWithoutValue)
      EXPECT_EQ(after.TintsWithoutValue.at(palette), count + (c.Ran2900 ? 1 : 0)) << UTF8Encode(palette);
    // Compared as a change of class, so the check does not depend on the class the fixture starts
    // with.
    EXPECT_EQ(after.ListClass != before.ListClass, c.Ran3000);
    EXPECT_EQ(before.SleepTimer && !after.SleepTimer, c.Ran3200);
    if (c.Version == 3200) {
      // Nothing is even rewritten: the fixture's files keep their own layout byte for byte.
      EXPECT_EQ(files->SortedNames(), stored->SortedNames());
      for (const UnicodeString& name : stored->SortedNames())
        EXPECT_EQ(ContentOf(files->Get(name)), ContentOf(stored->Get(name))) << UTF8Encode(name);
    }
  }
}

// Runs the one step on the project, so the outlines show its work before later steps change the
// same views. In the main screen, a btnPLAdd or btnPLSearchMode inside pnlPLBottom, at whatever of
// the two depths shown, gets "and dialogs.playlist.links.isDefaultMode" added to its visibility;
// the same buttons outside that panel get the plain condition.
TEST(SkinUpgrade, TheStepTo2800RenamesAndBindsViewsByTheirOldNames) {
  TOwned<TKVXSkinFiles> files = Project("2700");
  kStep2800->Upgrade(files.get());

  // btnAbout was the navigator's button while the navigator lay inside the main screen.
  EXPECT_EQ(Outline(*files, u"views\\main.xml"),
            "SkinnedContainer name=\"mainView\" placement_anchors=\"1 1 1 1\"\n"
            "  SkinnedListView name=\"navigator.list\" placement_size=\"0 56\"\n"
            "  SkinnedButton name=\"btnMenu\" background0=\"@background\" placement_size=\"48 48\""
            " binder=\"dialogs.player.action.playingTrackMenu\"\n"
            "  SkinnedButton name=\"btnPlay\" placement_size=\"48 48\" binder=\"dialogs.player.action.playPause\""
            " bVisibility=\"!dialogs.player.links.isPlaying\"\n"
            "  SkinnedButton name=\"btnPause\" binder=\"dialogs.player.action.playPause\" placement_size=\"48 48\""
            " bVisibility=\"dialogs.player.links.isPlaying\"\n"
            "  SkinnedButton name=\"navigator.action.settings\" placement_size=\"48 48\"\n"
            "  SkinnedButton name=\"btnNext\" placement_size=\"48 48\" binder=\"dialogs.player.action.next\"\n"
            "  SkinnedButton name=\"btnPLAdd\" placement_size=\"48 48\" binder=\"dialogs.playlist.action.add\""
            " bVisibility=\"dialogs.playlist.links.isAddDialogAvailable\"\n"
            "  SkinnedButton name=\"btnPLSearchMode\" placement_size=\"48 48\""
            " binder=\"dialogs.playlist.action.toggleSearchMode\""
            " bVisibility=\"dialogs.playlist.links.isSearchAvailable\"\n"
            "  SkinnedButton name=\"btnPLDeleteMode\" placement_size=\"48 48\""
            " binder=\"dialogs.playlist.action.toggleDeleteMode\" bHighlight=\"dialogs.playlist.links.isSelectionMode\""
            " bVisibility=\"dialogs.playlist.links.isDefaultOrSelectionMode\"\n"
            "  SkinnedContainer name=\"pnlPLBottom\" placement_size=\"0 48\"\n"
            "    SkinnedButton name=\"btnPLAdd\" placement_size=\"48 48\" binder=\"dialogs.playlist.action.add\""
            " bVisibility=\"dialogs.playlist.links.isAddDialogAvailable and dialogs.playlist.links.isDefaultMode\"\n"
            "    SkinnedContainer name=\"pnlPLBottomTools\"\n"
            "      SkinnedButton name=\"btnPLSearchMode\" placement_size=\"48 48\""
            " binder=\"dialogs.playlist.action.toggleSearchMode\""
            " bVisibility=\"dialogs.playlist.links.isSearchAvailable and dialogs.playlist.links.isDefaultMode\"\n"
            "  SkinnedLabel name=\"dialogs.title\" text_size=\"24\"\n");
  // In any other schema the menu button opens the plain menu.
  EXPECT_EQ(Outline(*files, u"views\\playlist.xml"),
            "SkinnedContainer name=\"playlist\"\n"
            "  SkinnedListView name=\"navigator.list\"\n"
            "  SkinnedButton name=\"btnMenu\" placement_size=\"48 48\" binder=\"dialogs.action.menu\"\n"
            "  SkinnedButton name=\"btnPLMenu\" placement_size=\"48 48\" binder=\"dialogs.action.menu\"\n"
            "  SkinnedListView name=\"dialogs.playlist.list\"\n"
            "  SkinnedButton name=\"btnPLAdd\" placement_size=\"48 48\" binder=\"dialogs.playlist.action.add\""
            " bVisibility=\"dialogs.playlist.links.isAddDialogAvailable\"\n");
  // The equalizer's views get a new name, a binder or a visibility as the table of names says: the
  // band sliders are renamed, lbBalance is bound under its old name, and cntEqDisplay gets a
  // visibility without a binder.
  EXPECT_EQ(Outline(*files, u"views\\dspmanager.xml"),
            "SkinnedContainer name=\"dspmanager\"\n"
            "  SkinnedLabel name=\"lbBalance\" binder=\"dialogs.dsp.label.balance\"\n"
            "  SkinnedSlider name=\"dialogs.dsp.value.band1\"\n"
            "  SkinnedSlider name=\"dialogs.dsp.value.band10\"\n"
            "  SkinnedButton name=\"btnEqAuto\" placement_size=\"48 48\" binder=\"dialogs.dsp.action.auto\""
            " bVisibility=\"dialogs.dsp.links.isEqVisible\"\n"
            "  SkinnedContainer name=\"cntEqDisplay\" bVisibility=\"dialogs.dsp.links.isNewEqStyle\"\n"
            "    SkinnedEqualizerDisplay name=\"dialogs.dsp.value.curve\"\n");
  // A row layout: its views are renamed one by one while the container's own name and all sizes
  // and colours stay.
  EXPECT_EQ(Outline(*files, u"views\\filedialog.files.item.xml"),
            "SkinnedContainer name=\"filedialog.files.item\" placement_size=\"0 56\"\n"
            "  SkinnedImageView name=\"fileChooser.mark.type\" placement_size=\"24 24\"\n"
            "  SkinnedLabel name=\"fileChooser.label.text\" text_size=\"14\" text_color=\"@foreground\"\n"
            "  SkinnedCheckBox name=\"fileChooser.mark.checkBox\"\n");
  // The names given here are the ones the step to 3000 searches for later, which is why that step
  // has to come after this one.
  EXPECT_EQ(Outline(*files, u"views\\sleeptimer.xml"),
            "SkinnedContainer name=\"sleeptimer\"\n"
            "  SkinnedLabel name=\"dialogs.title\"\n"
            "  SkinnedRadioButton name=\"dialogs.sleepTimer.value.atEndOfPlaylist\" text_size=\"14\"\n"
            "  SkinnedButton name=\"dialogs.action.back\" placement_size=\"48 48\"\n");
  // Every XML entry is written back in the default layout, the ones the step left alone too.
  EXPECT_TRUE(ContentOf(files->Get(u"skin.xml")).starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<skin"));
}

TEST(SkinUpgrade, TheStepTo2800RenamesViewsOnlyNotColoursThemesGlyphsOrVariables) {
  TOwned<TKVXSkinFiles> files = Project("2700");
  kStep2800->Upgrade(files.get());
  // In a file under views the name "item" is an old view name and becomes "playlist.item". The
  // next check finds a colour of the same name in skin.xml, the fourth in its list, unchanged.
  EXPECT_EQ(Outline(*files, u"views\\common.playlist.item.xml"),
            "SkinnedContainer name=\"playlist.item\" placement_size=\"0 64\"\n"
            "  SkinnedLabel name=\"dialogs.title\" text_size=\"16\"\n"
            "  SkinnedLabel name=\"dialogs.description\" text_size=\"12\"\n");
  EXPECT_EQ(Read(*files, u"skin.xml")->FindNode({"skin", "colors"}, false)->Nodes(3)->Attributes()->GetValue("name"),
            u"item");

  // Names of every other kind in the skin's and a theme's files, spelt like old views.
  const std::string skin =
      "<skin version=\"2800\"><themes><theme name=\"btnPlay\"/></themes>"
      "<glyphs><glyph name=\"lvNavigator\" value=\"0 0 4 4\"/></glyphs>"
      "<variables><variable name=\"item\" value=\"1\"/></variables></skin>";
  // The same clash in a palette: the colour "item" is looked up by its name, so renaming it would
  // break the references to it.
  const std::string palette = "<skin><colors><color name=\"item\" value=\"255 1 2 3\"/></colors></skin>";
  // The last name is that of a theme called "views". Its folder must not be taken for the folder
  // with the screens.
  for (const char16_t* name : {u"skin.xml", u"themes\\default\\skin.xml", u"themes\\views\\skin.xml"}) {
    for (const std::string& text : {skin, palette}) {
      // Parsed anew for each file name, so a change made under one name cannot hide in the
      // starting point of the next.
      TOwned<TZRLXMLDocument> document = Parse(text);
      const std::string before = Outline(document.get());
      // Works on one document. The file name is just a label here that decides which rules apply;
      // no such entry has to exist.
      kStep2800->Upgrade(document.get(), name);
      EXPECT_EQ(Outline(document.get()), before) << UTF8Encode(name);
    }
  }
}

// Puts a button for each row into one extra screen, converts the project and compares each
// button's attributes with its row.
TEST(SkinUpgrade, A2700ProjectGetsEveryListedViewRenamedAndBound) {
  // Old name, then the name, binder, highlight and visibility it has after the upgrade ("" = none).
  const struct {
    // The position of a row is the position of its button in the screen, so rows can be added or
    // moved freely as long as the screen is built from this table.
    const char16_t* OldName;
    // Where a view is bound but not renamed, Name repeats the old name; where it is renamed, the
    // other three are empty.
    const char16_t *Name, *Binder, *Highlight, *Visibility;
  } rows[] = {
      {u"lvNavigator", u"navigator.list", u"", u"", u""},
      {u"btnAbout", u"navigator.action.settings", u"", u"", u""},
      {u"btnExit", u"navigator.action.exit", u"", u"", u""},
      {u"btnAdd", u"navigator.tab.action.add", u"", u"", u""},
      {u"btnDelete", u"navigator.tab.action.delete", u"", u"", u""},
      {u"slText", u"navigator.tab.title", u"", u"", u""},
      {u"scState", u"navigator.tab.badge", u"", u"", u""},
      {u"qfiCaption", u"dialogs.title", u"", u"", u""},
      {u"lbCaption", u"dialogs.title", u"", u"", u""},
      {u"lbSchedulerTitle", u"dialogs.title", u"", u"", u""},
      {u"lbTitle", u"dialogs.title", u"", u"", u""},
      {u"tvTitle", u"dialogs.title", u"", u"", u""},
      {u"qfiDescription", u"dialogs.description", u"", u"", u""},
      {u"lbCaptionNotes", u"dialogs.description", u"", u"", u""},
      {u"lbSchedulerDescription", u"dialogs.description", u"", u"", u""},
      {u"lbDescription", u"dialogs.description", u"", u"", u""},
      {u"tvSubTitle", u"dialogs.description", u"", u"", u""},
      {u"qfiBackButton", u"dialogs.action.back", u"", u"", u""},
      {u"btnBackButton", u"dialogs.action.back", u"", u"", u""},
      {u"btnSchedulerBackButton", u"dialogs.action.back", u"", u"", u""},
      {u"btnReturn", u"dialogs.action.back", u"", u"", u""},
      {u"qfiTabs", u"dialogs.fileinfo.tabs", u"", u"", u""},
      {u"qfiTabBasic", u"dialogs.fileinfo.tabs.tab1", u"", u"", u""},
      {u"qfiTabLyrics", u"dialogs.fileinfo.tabs.tab2", u"", u"", u""},
      {u"btnSave", u"dialogs.exportplaylist.action.save", u"", u"", u""},
      {u"lbFormats", u"dialogs.exportplaylist.label.formats", u"", u"", u""},
      {u"lbFormatsWarning", u"dialogs.exportplaylist.label.formatsWarning", u"", u"", u""},
      {u"rbSaveToTavuBPL", u"dialogs.exportplaylist.value.toNative", u"", u"", u""},
      {u"rbSaveToM3U8", u"dialogs.exportplaylist.value.toM3U8", u"", u"", u""},
      {u"lbTargetNotes", u"dialogs.exportplaylist.label.targetNotes", u"", u"", u""},
      {u"edPlaylistName", u"dialogs.exportplaylist.value.name", u"", u"", u""},
      {u"lbSchedulerSleepTitle", u"dialogs.sleepTimer.label.title", u"", u"", u""},
      {u"lbSchedulerSleepStatus", u"dialogs.sleepTimer.label.status", u"", u"", u""},
      {u"rbSchedulerSleepEventAtElapsedTime", u"dialogs.sleepTimer.value.atElapsedTime", u"", u"", u""},
      {u"rbSchedulerSleepEventAtChosenTime", u"dialogs.sleepTimer.value.atChosenTime", u"", u"", u""},
      {u"rbSchedulerSleepEventAtEndOfTrack", u"dialogs.sleepTimer.value.atEndOfTrack", u"", u"", u""},
      {u"rbSchedulerSleepEventAtEndOfPlaylist", u"dialogs.sleepTimer.value.atEndOfPlaylist", u"", u"", u""},
      {u"btnSchedulerSleepSwitch", u"dialogs.sleepTimer.action.switch", u"", u"", u""},
      {u"lvFileDlgListView", u"dialogs.fileChooser.list", u"", u"", u""},
      {u"fdiText", u"fileChooser.label.text", u"", u"", u""},
      {u"fdiItemType", u"fileChooser.mark.type", u"", u"", u""},
      {u"fdiCheckBox", u"fileChooser.mark.checkBox", u"", u"", u""},
      {u"tabs", u"dialogs.dsp.tabs", u"", u"", u""},
      {u"tabBasic", u"dialogs.dsp.tabs.tab1", u"", u"", u""},
      {u"tabEqualizer", u"dialogs.dsp.tabs.tab2", u"", u"", u""},
      {u"edEqDisplay", u"dialogs.dsp.value.curve", u"", u"", u""},
      {u"slEqPreamp", u"dialogs.dsp.value.preamp", u"", u"", u""},
      {u"slEqBand1", u"dialogs.dsp.value.band1", u"", u"", u""},
      {u"slEqBand2", u"dialogs.dsp.value.band2", u"", u"", u""},
      {u"slEqBand3", u"dialogs.dsp.value.band3", u"", u"", u""},
      {u"slEqBand4", u"dialogs.dsp.value.band4", u"", u"", u""},
      {u"slEqBand5", u"dialogs.dsp.value.band5", u"", u"", u""},
      {u"slEqBand6", u"dialogs.dsp.value.band6", u"", u"", u""},
      {u"slEqBand7", u"dialogs.dsp.value.band7", u"", u"", u""},
      {u"slEqBand8", u"dialogs.dsp.value.band8", u"", u"", u""},
      {u"slEqBand9", u"dialogs.dsp.value.band9", u"", u"", u""},
      {u"slEqBand10", u"dialogs.dsp.value.band10", u"", u"", u""},
      {u"lvPlaylist", u"dialogs.playlist.list", u"", u"", u""},
      {u"item", u"playlist.item", u"", u"", u""},
      {u"slGroupName", u"playlist.label.text", u"", u"", u""},
      {u"slGroupCount", u"playlist.label.count", u"", u"", u""},
      {u"pliCheckBox", u"playlist.mark.checkBox", u"", u"", u""},
      {u"pliDragZone", u"playlist.mark.dragZone", u"", u"", u""},
      {u"scGroupExpand", u"playlist.mark.expand", u"", u"", u""},
      {u"btnMenu", u"btnMenu", u"dialogs.action.menu", u"", u""},
      {u"btnShowNavigator", u"btnShowNavigator", u"dialogs.action.navigator", u"", u""},
      {u"qfiCopyToClipboard", u"qfiCopyToClipboard", u"dialogs.fileinfo.action.copyToClipboard", u"", u""},
      {u"qfiAlbum", u"qfiAlbum", u"dialogs.fileinfo.label.album", u"", u""},
      {u"qfiArtist", u"qfiArtist", u"dialogs.fileinfo.label.artist", u"", u""},
      {u"qfiDuration", u"qfiDuration", u"dialogs.fileinfo.label.duration", u"", u""},
      {u"qfiFormat", u"qfiFormat", u"dialogs.fileinfo.label.format", u"", u""},
      {u"qfiGenre", u"qfiGenre", u"dialogs.fileinfo.label.genre", u"", u""},
      {u"qfiQuality", u"qfiQuality", u"dialogs.fileinfo.label.quality", u"", u""},
      {u"qfiSize", u"qfiSize", u"dialogs.fileinfo.label.size", u"", u""},
      {u"qfiTitle", u"qfiTitle", u"dialogs.fileinfo.label.title", u"", u""},
      {u"qfiYear", u"qfiYear", u"dialogs.fileinfo.label.year", u"", u""},
      {u"qfiAlbumValue", u"qfiAlbumValue", u"dialogs.fileinfo.value.album", u"", u""},
      {u"qfiArtistValue", u"qfiArtistValue", u"dialogs.fileinfo.value.artist", u"", u""},
      {u"qfiDurationValue", u"qfiDurationValue", u"dialogs.fileinfo.value.duration", u"", u""},
      {u"qfiFilePathValue", u"qfiFilePathValue", u"dialogs.fileinfo.value.filepath", u"", u""},
      {u"qfiFormatValue", u"qfiFormatValue", u"dialogs.fileinfo.value.format", u"", u""},
      {u"qfiGenreValue", u"qfiGenreValue", u"dialogs.fileinfo.value.genre", u"", u""},
      {u"qfiQualityValue", u"qfiQualityValue", u"dialogs.fileinfo.value.quality", u"", u""},
      {u"qfiSizeValue", u"qfiSizeValue", u"dialogs.fileinfo.value.size", u"", u""},
      {u"qfiTitleValue", u"qfiTitleValue", u"dialogs.fileinfo.value.title", u"", u""},
      {u"qfiYearValue", u"qfiYearValue", u"dialogs.fileinfo.value.year", u"", u""},
      {u"qfiLyrics", u"qfiLyrics", u"dialogs.fileinfo.value.lyrics", u"", u""},
      {u"qfiCAD", u"qfiCAD", u"dialogs.fileinfo.value.albumArt", u"", u""},
      {u"btnFileDlgOk", u"btnFileDlgOk", u"dialogs.fileChooser.action.apply", u"", u""},
      {u"btnFileDlgLevelUP", u"btnFileDlgLevelUP", u"dialogs.fileChooser.action.levelUp", u"", u""},
      {u"btnFileDlgSelect", u"btnFileDlgSelect", u"dialogs.fileChooser.action.select", u"", u""},
      {u"btnGotoSd", u"btnGotoSd", u"dialogs.fileChooser.action.home", u"", u""},
      {u"tvFileDlgDirName", u"tvFileDlgDirName", u"dialogs.fileChooser.label.name", u"", u""},
      {u"tvFileDlgPath", u"tvFileDlgPath", u"dialogs.fileChooser.label.path", u"", u""},
      {u"lbBalance", u"lbBalance", u"dialogs.dsp.label.balance", u"", u""},
      {u"slEqBalance", u"slEqBalance", u"dialogs.dsp.value.balance", u"", u""},
      {u"lbPlaybackSpeed", u"lbPlaybackSpeed", u"dialogs.dsp.label.speed_title", u"", u""},
      {u"lbPlaybackSpeedValue", u"lbPlaybackSpeedValue", u"dialogs.dsp.label.speed", u"", u""},
      {u"slPlaybackSpeed", u"slPlaybackSpeed", u"dialogs.dsp.value.speed", u"", u""},
      {u"tvEqTrackingSliderInfo", u"tvEqTrackingSliderInfo", u"dialogs.dsp.label.tracking", u"", u""},
      {u"btnEqStyle", u"btnEqStyle", u"dialogs.dsp.action.toggleEqStyle", u"", u"dialogs.dsp.links.isEqVisible"},
      {u"btnEqAuto", u"btnEqAuto", u"dialogs.dsp.action.auto", u"", u"dialogs.dsp.links.isEqVisible"},
      {u"btnEqSwitch", u"btnEqSwitch", u"dialogs.dsp.action.switch", u"", u"dialogs.dsp.links.isEqVisible"},
      {u"btnPlay", u"btnPlay", u"dialogs.player.action.playPause", u"", u"!dialogs.player.links.isPlaying"},
      {u"btnPause", u"btnPause", u"dialogs.player.action.playPause", u"", u"dialogs.player.links.isPlaying"},
      {u"btnNext", u"btnNext", u"dialogs.player.action.next", u"", u""},
      {u"btnPrev", u"btnPrev", u"dialogs.player.action.prev", u"", u""},
      {u"btnRepeat", u"btnRepeat", u"dialogs.player.action.repeat", u"", u""},
      {u"btnShuffle", u"btnShuffle", u"dialogs.player.action.shuffle", u"", u""},
      {u"sbSeekBar", u"sbSeekBar", u"dialogs.player.action.seeking", u"", u""},
      {u"tcQueueInfo", u"tcQueueInfo", u"dialogs.player.value.queue", u"", u""},
      {u"tcSongName", u"tcSongName", u"dialogs.player.value.title", u"", u""},
      {u"tcSongInfo", u"tcSongInfo", u"dialogs.player.value.description", u"", u""},
      {u"tcTrackPosition", u"tcTrackPosition", u"dialogs.player.value.position", u"", u""},
      {u"tcTrackDuration", u"tcTrackDuration", u"dialogs.player.value.duration", u"", u""},
      {u"ivCAD", u"ivCAD", u"dialogs.player.value.albumArt", u"", u""},
      {u"btnPLMenu", u"btnPLMenu", u"dialogs.action.menu", u"", u""},
      {u"btnPLNavigator", u"btnPLNavigator", u"dialogs.action.navigator", u"", u""},
      {u"btnPLAdd", u"btnPLAdd", u"dialogs.playlist.action.add", u"", u"dialogs.playlist.links.isAddDialogAvailable"},
      {u"btnPLSelectAll", u"btnPLSelectAll", u"dialogs.playlist.action.selectAll", u"",
       u"dialogs.playlist.links.isSelectionMode"},
      {u"pbPLScanningProgress", u"pbPLScanningProgress", u"dialogs.playlist.value.progress", u"", u""},
      {u"btnPLDeleteSelected", u"btnPLDeleteSelected", u"dialogs.playlist.action.delete", u"",
       u"dialogs.playlist.links.isSelectionMode"},
      {u"btnPLDeleteMode", u"btnPLDeleteMode", u"dialogs.playlist.action.toggleDeleteMode",
       u"dialogs.playlist.links.isSelectionMode", u"dialogs.playlist.links.isDefaultOrSelectionMode"},
      {u"btnPLSortMode", u"btnPLSortMode", u"dialogs.playlist.action.toggleSortingMode",
       u"dialogs.playlist.links.isSortingMode", u"dialogs.playlist.links.isToggleSortingModeAvailable"},
      {u"btnPLSearchMode", u"btnPLSearchMode", u"dialogs.playlist.action.toggleSearchMode", u"",
       u"dialogs.playlist.links.isSearchAvailable"},
      {u"btnPLSortByTitle", u"btnPLSortByTitle", u"dialogs.playlist.action.sortByDisplayText", u"",
       u"dialogs.playlist.links.isSortingTemplatesAvailable"},
      {u"btnPLSortByTitleReverse", u"btnPLSortByTitleReverse", u"dialogs.playlist.action.sortByDisplayTextInverted",
       u"", u"dialogs.playlist.links.isSortingTemplatesAvailable"},
      {u"btnPLSortMore", u"btnPLSortMore", u"dialogs.playlist.action.sortMenu", u"",
       u"dialogs.playlist.links.isSortingTemplatesAvailable"},
      {u"btnPLRandomize", u"btnPLRandomize", u"dialogs.playlist.action.randomize", u"",
       u"dialogs.playlist.links.isSortingTemplatesAvailable"},
      {u"btnPLSearchExit", u"btnPLSearchExit", u"dialogs.playlist.action.searchCancel", u"",
       u"dialogs.playlist.links.isSearchMode"},
      {u"btnPLSearchEdit", u"btnPLSearchEdit", u"dialogs.playlist.action.searchEdit", u"",
       u"dialogs.playlist.links.isSearchMode"},
      {u"cntEqDisplay", u"cntEqDisplay", u"", u"", u"dialogs.dsp.links.isNewEqStyle"},
      {u"cntEqSliders", u"cntEqSliders", u"", u"", u"!dialogs.dsp.links.isNewEqStyle"},
      // Names are compared exactly; anything else stays as it was.
      {u"btnPLSearchModeX", u"btnPLSearchModeX", u"", u"", u""},
      {u"BTNPLAY", u"BTNPLAY", u"", u"", u""},
      {u"pnlPLBottomTools", u"pnlPLBottomTools", u"", u"", u""},
  };
  // A schema beside the project's own screens with a view of every row, upgraded as opening the
  // project does.
  TOwned<TKVXSkinFiles> files = Project("2700");
  // The container's name is in no row, so the container itself is not changed.
  std::string schema = "<com.tavu.skinengine.controls.SkinnedContainer name=\"oldviews\">";
  for (const auto& row : rows)
    schema += "<com.tavu.skinengine.controls.SkinnedButton name=\"" + UTF8Encode(row.OldName) + "\"/>";
  schema += "</com.tavu.skinengine.controls.SkinnedContainer>";
  // The file is not a main screen, so btnMenu has to get the plain menu. Nor is it a file that the
  // steps to 3000 and 3200 have rules for in this table, so lbBalance keeps
  // "dialogs.dsp.label.balance" as its binder.
  files->New(u"views\\oldviews.xml")->WriteBuffer(schema.data(), static_cast<int64_t>(schema.size()));
  EXPECT_EQ(TKVXSkinConverter::Convert(files.get(), 2700, 3200), 3200);

  TOwned<TZRLXMLDocument> document = Read(*files, u"views\\oldviews.xml");
  const TZRLXMLNode* root = document->Nodes(0);
  // Has to hold before the loop, which pairs buttons and rows by index.
  ASSERT_EQ(root->Count(), static_cast<int32_t>(std::size(rows)));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    const TZRLXMLAttributes* attributes = root->Nodes(static_cast<int32_t>(i))->Attributes();
    SCOPED_TRACE(UTF8Encode(row.OldName));
    EXPECT_EQ(attributes->GetValue("name"), row.Name);
    // An attribute that is missing compares equal to an empty text, so these three checks alone
    // would let an empty attribute pass.
    EXPECT_EQ(attributes->GetValue("binder"), row.Binder);
    EXPECT_EQ(attributes->GetValue("bHighlight"), row.Highlight);
    EXPECT_EQ(attributes->GetValue("bVisibility"), row.Visibility);
    // The number of attributes settles that: the name plus one for each text that is not empty.
    // btnPlay has 3, btnPLDeleteMode with its highlight has 4, lvNavigator has 1, and an empty or
    // extra attribute would make the sum wrong.
    EXPECT_EQ(attributes->Count(), 1 + (*row.Binder ? 1 : 0) + (*row.Highlight ? 1 : 0) + (*row.Visibility ? 1 : 0));
  }
}

TEST(SkinUpgrade, TheStepTo2800KnowsTheMainScreenByItsFileName) {
  // The folder and the case of the file name do not matter, and main_playlist.xml counts as a main
  // screen too, while playlist.xml does not.
  for (const auto& [file, binder] : std::initializer_list<std::pair<const char16_t*, const char16_t*>>{
           {u"views\\main.xml", u"dialogs.player.action.playingTrackMenu"},
           {u"views\\phone\\landscape\\MAIN.xml", u"dialogs.player.action.playingTrackMenu"},
           {u"views\\main_playlist.xml", u"dialogs.player.action.playingTrackMenu"},
           {u"views\\playlist.xml", u"dialogs.action.menu"},
           {u"views\\navigator.xml", u"dialogs.action.menu"}}) {
    // The button lies two levels below the root and has a made-up class, so it must be found by
    // its name at that depth.
    TOwned<TZRLXMLDocument> document = Parse("<root><a><view name=\"btnMenu\"/></a></root>");
    kStep2800->Upgrade(document.get(), file);
    EXPECT_EQ(document->Nodes(0)->Nodes(0)->Nodes(0)->Attributes()->GetValue("binder"), binder) << UTF8Encode(file);
  }
}

// The step looks through a list of children from the last to the first. A match is changed and
// ends that list; any other child has its own children searched in the same way, and a match in
// there does not end the outer list. In the fourth case b comes first: its last child matches, so
// c is never entered, and then a is searched and its second child changed.
TEST(SkinUpgrade, AReverseScanActsOnTheLastMatchOfEachListItSearches) {
  // L is the file dialog's list, which the step to 3000 gives the drag-sort class (shown as D).
  const auto scanned = [](std::string AText) {
    // Turns the short notation into real elements: "<L/>" becomes a "v" with the list's name, and
    // the closing tags are changed to fit.
    ReplaceAll(AText, "</L>", "</v>");
    ReplaceAll(AText, "<L", "<v name=\"dialogs.fileChooser.list\"");
    TOwned<TZRLXMLDocument> document = Parse(AText);
    // The rule belongs to the file dialog's list, so the document has to be passed under this file
    // name or nothing would change.
    kStep3000->Upgrade(document.get(), u"views\\filedialog.files.xml");
    std::string outline = Outline(document.get());
    // With the name taken out again, a list that was not touched shows as "v" and one that got the
    // new class as "D".
    ReplaceAll(outline, " name=\"dialogs.fileChooser.list\"", "");
    ReplaceAll(outline, "SkinnedDragSortListView", "D");
    return outline;
  };
  const struct {
    const char* Document;
    const char* Outline;
  } cases[] = {
      // Of two siblings only the last: the match ends the scan of its list.
      {"<r><L/><L/></r>", "r\n  v\n  D\n"},
      // A later sibling's match hides a match inside an earlier sibling.
      {"<r><a><L/></a><L/></r>", "r\n  a\n    v\n  D\n"},
      // A match inside a later sibling does not end the scan of the outer list.
      {"<r><L/><a><L/></a></r>", "r\n  D\n  a\n    D\n"},
      // Each list searched has its own last match.
      {"<r><a><L/><L/></a><b><c><L/></c><L/></b></r>", "r\n  a\n    v\n    D\n  b\n    c\n      v\n    D\n"},
      // A match is not entered.
      {"<r><L><L/></L></r>", "r\n  D\n    v\n"},
      {"<L><L/></L>", "D\n  v\n"},
      {"<r><a/><b/></r>", "r\n  a\n  b\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(scanned(c.Document), c.Outline) << c.Document;
}

TEST(SkinUpgrade, TheXmlPassRewritesEveryXmlEntryInTheDefaultLayoutAndNothingElse) {
  // The extension alone decides, in any case: UPPER.XML is rewritten, while notes.txt and skin.png
  // are left alone although their content would parse.
  TOwned<TKVXSkinFiles> files = Files({{u"views\\a.xml", "<a\nx='1'/>"},
                                       {u"views\\UPPER.XML", "<bb/>"},
                                       {u"notes.txt", "<c/>"},
                                       {u"themes\\default\\skin.png", "<d/>"}});
  // The step has no rule that fits these entries, so what changes below is the work of reading and
  // writing them.
  kStep3000->Upgrade(files.get());
  // The line break inside the tag and the single quotes are gone, and the declaration and the CRLF
  // line ends are added. A conversion thus changes the bytes of files whose elements stay the
  // same.
  EXPECT_EQ(ContentOf(files->Get(u"views\\a.xml")), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a x=\"1\"/>\r\n");
  EXPECT_EQ(ContentOf(files->Get(u"views\\UPPER.XML")), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<bb/>\r\n");
  EXPECT_EQ(ContentOf(files->Get(u"notes.txt")), "<c/>");
  EXPECT_EQ(ContentOf(files->Get(u"themes\\default\\skin.png")), "<d/>");

  // An entry the reader refuses stops the conversion; entries before it in name order are done.
  TOwned<TKVXSkinFiles> broken =
      Files({{u"views\\a.xml", "<aa/>"}, {u"views\\b.xml", "<bb/><cc/>"}, {u"views\\c.xml", "<cc/>"}});
  // "<bb/><cc/>" has two root elements, which the reader refuses. The error leaves Convert as it
  // is, with the files half done: the first entry is in the new layout, the failing one and the
  // one after it keep their text.
  ExpectRaises<EZRLXMLDocument>([&] { TKVXSkinConverter::Convert(broken.get(), 2900, 3200); },
                                u"Only one Root available");
  EXPECT_EQ(ContentOf(broken->Get(u"views\\a.xml")), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<aa/>\r\n");
  EXPECT_EQ(ContentOf(broken->Get(u"views\\b.xml")), "<bb/><cc/>");
  EXPECT_EQ(ContentOf(broken->Get(u"views\\c.xml")), "<cc/>");
}

TEST(SkinUpgrade, TheStepTo2900MakesTheFileDialogsBannerAndAddsTheTintToEveryPalette) {
  TOwned<TKVXSkinFiles> files = Project("2850");
  // Both outlines are taken before the conversion, which works on these same files; they are
  // compared with the state after it.
  const std::string item = Outline(*files, u"views\\filedialog.files.item.xml");
  const std::string skin = Outline(*files, u"skin.xml");
  // With 2900 as the target, the step to 2900 is the only one that runs, so the rest of the test
  // sees its work alone.
  EXPECT_EQ(TKVXSkinConverter::Convert(files.get(), 2850, 2900), 2900);

  // The banner is the row layout of the file dialog with three changes: the name, the type mark
  // taken out, and a label that wraps its text and has a vertical alignment. It is expected in the
  // views folder and in the portrait one.
  const char* banner =
      "SkinnedContainer name=\"filedialog.files.banner\" placement_size=\"0 56\"\n"
      "  SkinnedLabel name=\"fileChooser.label.text\" text_size=\"14\" text_color=\"@foreground\" wordwrap=\"1\""
      " text_align_vert=\"1\"\n";
  EXPECT_EQ(Outline(*files, u"views\\filedialog.files.banner.xml"), banner);
  EXPECT_EQ(Outline(*files, u"views\\phone\\portrait\\filedialog.files.banner.xml"), banner);
  // The row the banner is made after must stay as it was, its type mark and its name included.
  EXPECT_EQ(Outline(*files, u"views\\filedialog.files.item.xml"), item);
  // Each palette gains the colour once, without a value; the root skin.xml has no colours.
  EXPECT_EQ(Outline(*files, u"themes\\night\\skin.xml"),
            "skin\n"
            "  colors\n"
            "    color name=\"background\" value=\"255 0 0 0\"\n"
            "    color name=\"playlist_playable_track_tint_for_controls\"\n");
  // The colour is added behind the existing ones, so the positions of those do not change.
  EXPECT_TRUE(
      Outline(*files, u"themes\\default\\skin.xml")
          .ends_with("value=\"255 0 160 230\"\n    color name=\"playlist_playable_track_tint_for_controls\"\n"));
  EXPECT_EQ(Outline(*files, u"skin.xml"), skin);

  // A palette that names the colour already (in any case) keeps its value, which a later empty
  // colour of that name would replace when the palette is read.
  TOwned<TZRLXMLDocument> palette = Parse(
      "<skin><colors><color name=\"Playlist_Playable_Track_Tint_For_Controls\" value=\"255 1 2 3\"/>"
      "</colors></skin>");
  // The comparison ignores case, so the differently spelt colour is enough to keep a second one
  // from being added.
  kStep2900->Upgrade(palette.get(), u"themes\\day\\skin.xml");
  EXPECT_EQ(Outline(palette.get()),
            "skin\n  colors\n    color name=\"Playlist_Playable_Track_Tint_For_Controls\" value=\"255 1 2 3\"\n");

  // The banner loses its type marks at every level (without a look inside them) and its item's
  // name wherever it is.
  TOwned<TZRLXMLDocument> document = Parse(
      "<r name=\"filedialog.files.item\"><m name=\"fileChooser.mark.type\"><i name=\"filedialog.files.item\"/></m>"
      "<p><i name=\"filedialog.files.item\"><m name=\"fileChooser.mark.type\"/><t name=\"fileChooser.label.text\" "
      "wordwrap=\"0\"/></i></p></r>");
  // The file name is matched in any case and in any folder of screens.
  kStep2900->Upgrade(document.get(), u"views\\carpc\\landscape\\FileDialog.Files.Banner.xml");
  // The mark "m" goes together with the "i" inside it. The root and the deeper "i" both get the
  // banner's name, unlike in a scan that stops at its first match. The label's wordwrap is changed
  // from 0 to 1 where it stands, and the missing alignment is added behind it.
  EXPECT_EQ(Outline(document.get()),
            "r name=\"filedialog.files.banner\"\n"
            "  p\n"
            "    i name=\"filedialog.files.banner\"\n"
            "      t name=\"fileChooser.label.text\" wordwrap=\"1\" text_align_vert=\"1\"\n");
}

TEST(SkinUpgrade, TheStepsTo3000And3200ChangeTheFileDialogAndTheSleepTimerThenDropIt) {
  TOwned<TKVXSkinFiles> files = Project("2900");
  // The banner has a label of the same name as the row's, so this outline shows whether the rule
  // for rows spills over to it.
  const std::string banner = Outline(*files, u"views\\filedialog.files.banner.xml");
  // Stops at 3000 on purpose: the next step removes the sleep timer's screen, so the change made
  // to it can be seen only in between.
  EXPECT_EQ(TKVXSkinConverter::Convert(files.get(), 2900, 3000), 3000);
  EXPECT_EQ(
      Outline(*files, u"views\\filedialog.files.xml"),
      "SkinnedContainer name=\"filedialog.files\"\n"
      "  SkinnedLabel name=\"dialogs.title\"\n"
      "  SkinnedDragSortListView name=\"dialogs.fileChooser.list\"\n"
      "  SkinnedButton name=\"btnFileDlgOk\" binder=\"dialogs.fileChooser.action.apply\" placement_size=\"48 48\"\n");
  // The label becomes a playlist row. Its size and colour are renamed to those of the first line
  // and repeated for the second, so text_size "14" gives both line1_text_size and line2_text_size
  // "14".
  EXPECT_EQ(
      Outline(*files, u"views\\filedialog.files.item.xml"),
      "SkinnedContainer name=\"filedialog.files.item\" placement_size=\"0 56\"\n"
      "  SkinnedImageView name=\"fileChooser.mark.type\" placement_size=\"24 24\"\n"
      "  SkinnedPlaylistItem name=\"fileChooser.label.text\" line1_text_size=\"14\" line1_text_color=\"@foreground\""
      " line2_text_color=\"@foreground\" line2_text_size=\"14\"\n");
  EXPECT_EQ(Outline(*files, u"views\\filedialog.files.banner.xml"), banner);
  // The new choice is a copy of the one for the end of the playlist, with its own name and the
  // same text size.
  EXPECT_EQ(Outline(*files, u"views\\sleeptimer.xml"),
            "SkinnedContainer name=\"sleeptimer\"\n"
            "  SkinnedLabel name=\"dialogs.title\"\n"
            "  SkinnedRadioButton name=\"dialogs.sleepTimer.value.atEndOfPlaylist\" text_size=\"14\"\n"
            "  SkinnedRadioButton name=\"dialogs.sleepTimer.value.atEndOfQueue\" text_size=\"14\"\n");

  // Goes on with the same files from the version just reached, as a conversion in one go would.
  EXPECT_EQ(TKVXSkinConverter::Convert(files.get(), 3000, 3200), 3200);
  EXPECT_FALSE(files->ContainsKey(u"views\\sleeptimer.xml"));
  // The navigator's list keeps its name and gets a class of its own.
  EXPECT_EQ(Outline(*files, u"views\\navigator.xml"),
            "SkinnedContainer name=\"navigator\"\n"
            "  SkinnedNavigatorListView name=\"navigator.list\"\n");
  // The rule looks at the binder alone: the label's name is spelt like the old binder and still
  // stays.
  EXPECT_EQ(Outline(*files, u"views\\dspmanager.xml"),
            "SkinnedContainer name=\"dspmanager\"\n"
            "  SkinnedLabel name=\"dialogs.dsp.label.balance\" binder=\"dialogs.dsp.label.balance_title\"\n");
}

TEST(SkinUpgrade, TheStepTo3000ChangesEachDocumentOnlyWhereItsRuleSays) {
  // Each row names the file the document is passed off as, since the file name picks the rule. In
  // the first row two labels fit, but the scan from the end changes the second and stops, so the
  // first keeps even its text_size.
  const struct {
    const char16_t* File;
    const char* Document;
    const char* Outline;
  } cases[] = {
      // A label without size and colour gives a second line of empty ones; a playlist row stays.
      {u"views\\filedialog.files.item.checked.xml",
       "<r><a name=\"fileChooser.label.text\" text_color=\"1 2 3 4\" line1_text_size=\"9\" text_size=\"7\"/>"
       "<b name=\"fileChooser.label.text\"/></r>",
       "r\n"
       "  a name=\"fileChooser.label.text\" text_color=\"1 2 3 4\" line1_text_size=\"9\" text_size=\"7\"\n"
       "  SkinnedPlaylistItem name=\"fileChooser.label.text\" line2_text_color=\"\" line2_text_size=\"\"\n"},
      {u"views\\phone\\portrait\\filedialog.files.item.xml",
       "<r><com.tavu.skinengine.controls.SkinnedPlaylistItem name=\"fileChooser.label.text\" text_size=\"3\"/></r>",
       "r\n  SkinnedPlaylistItem name=\"fileChooser.label.text\" text_size=\"3\"\n"},
      // The copy takes the element's children; a lone root element cannot have a sibling.
      {u"views\\SleepTimer.xml",
       "<r><p><o name=\"dialogs.sleepTimer.value.atEndOfPlaylist\" x=\"1\"><c/></o><z/></p></r>",
       "r\n  p\n    o name=\"dialogs.sleepTimer.value.atEndOfPlaylist\" x=\"1\"\n      c\n    z\n"
       "    o name=\"dialogs.sleepTimer.value.atEndOfQueue\" x=\"1\"\n      c\n"},
      {u"views\\sleeptimer.xml", "<o name=\"dialogs.sleepTimer.value.atEndOfPlaylist\"/>",
       "o name=\"dialogs.sleepTimer.value.atEndOfPlaylist\"\n"},
      // Other files keep what another file's rule would change.
      {u"views\\main.xml",
       "<r><o name=\"dialogs.sleepTimer.value.atEndOfPlaylist\"/><l name=\"dialogs.fileChooser.list\"/></r>",
       "r\n  o name=\"dialogs.sleepTimer.value.atEndOfPlaylist\"\n  l name=\"dialogs.fileChooser.list\"\n"},
  };
  for (const auto& c : cases) {
    // Without the classes' prefix in the text, the elements have other classes than those the step
    // gives, so an element that was changed can be told by its name in the outline.
    TOwned<TZRLXMLDocument> document = Parse(c.Document);
    kStep3000->Upgrade(document.get(), c.File);
    EXPECT_EQ(Outline(document.get()), c.Outline) << c.Document;
  }
}

TEST(SkinUpgrade, TheStepTo3200DropsTheSleepTimerAndRetitlesTheBalanceAtEveryLevel) {
  // The binder is on three nested levels, to show that the change goes all the way down.
  // "balances" merely begins like the old value and must stay, as the value is compared in full.
  const std::string balance =
      "<r binder=\"dialogs.dsp.label.balance\"><a binder=\"dialogs.dsp.label.balance\">"
      "<b binder=\"dialogs.dsp.label.balance\"/><c binder=\"dialogs.dsp.label.balances\"/></a></r>";
  // The sleep timer's screen goes by its exact file name, in any folder and case, so
  // sleeptimer.main.xml stays. The rule for the balance is wider and takes
  // dspmanager.equalizer.xml as well as DSPManager.xml, but not main.xml with the same content.
  TOwned<TKVXSkinFiles> files = Files({{u"views\\sleeptimer.xml", "<r/>"},
                                       {u"views\\phone\\portrait\\SleepTimer.XML", "<r/>"},
                                       {u"views\\sleeptimer.main.xml", "<r/>"},
                                       {u"views\\dspmanager.equalizer.xml", balance},
                                       {u"views\\DSPManager.xml", balance},
                                       {u"views\\main.xml", balance}});
  // Screens are both removed and rewritten in this one call, so the entries left and their content
  // are checked after it.
  kStep3200->Upgrade(files.get());
  // Names are sorted with capitals before small letters, which puts DSPManager.xml ahead of
  // dspmanager.equalizer.xml.
  EXPECT_EQ(files->SortedNames(),
            (std::vector<UnicodeString>{u"views\\DSPManager.xml", u"views\\dspmanager.equalizer.xml",
                                        u"views\\main.xml", u"views\\sleeptimer.main.xml"}));
  // Root, child and grandchild are all changed; this rule does not stop at a match as the scan for
  // the file dialog's list does.
  const char* retitled =
      "r binder=\"dialogs.dsp.label.balance_title\"\n"
      "  a binder=\"dialogs.dsp.label.balance_title\"\n"
      "    b binder=\"dialogs.dsp.label.balance_title\"\n"
      "    c binder=\"dialogs.dsp.label.balances\"\n";
  EXPECT_EQ(Outline(*files, u"views\\dspmanager.equalizer.xml"), retitled);
  EXPECT_EQ(Outline(*files, u"views\\DSPManager.xml"), retitled);
  // Compared as an outline because the step rewrites this entry in the default layout too, so its
  // bytes differ although its elements do not.
  EXPECT_EQ(Outline(*files, u"views\\main.xml"), Outline(Parse(balance).get()));
}

// Makes sure that each faulty fixture has its one fault and nothing that would hide it, so a test
// that expects an error from it gets that error for the right reason.
TEST(SkinProjectFixtures, RejectedAndBrokenProjectsAreWhatTheirNamesSay) {
  // 2750 lies between the versions the steps lead to, and 3300 is past the last of them.
  EXPECT_EQ(StoredVersion(*Project("rejected-2750")), 2750);
  EXPECT_EQ(StoredVersion(*Project("rejected-3300")), 3300);
  TOwned<TKVXSkinFiles> noSkin = Project("broken-no-skin-element");
  // The file is sound XML with another root element, so the fault is the missing "skin" and not an
  // entry that cannot be parsed.
  EXPECT_EQ(Read(*noSkin, u"skin.xml")->FindNode("skin"), nullptr);
  EXPECT_NE(Read(*noSkin, u"skin.xml")->FindNode("project"), nullptr);

  // Loading itself fails here, before there are any files to look at.
  ExpectRaises<EZipNotAnArchive>([] { Project("broken-not-a-zip"); }, u"The file is not a skin project.");
  // This archive does load; what it lacks is the entry.
  EXPECT_FALSE(Project("broken-no-skin-xml")->ContainsKey(u"skin.xml"));
  TOwned<TKVXSkinFiles> noDefault = Project("broken-no-default-theme");
  // Kept in a variable because the nodes used below belong to it and would be gone with a
  // temporary.
  TOwned<TZRLXMLDocument> noDefaultSkin = Read(*noDefault, u"skin.xml");
  TZRLXMLNode* themes = noDefaultSkin->FindNode({"skin", "themes"}, false);
  // There is a theme in the list, so what is missing is the mark and not the theme. The check also
  // has to hold before the first node is used.
  ASSERT_EQ(themes->Count(), 1);
  EXPECT_FALSE(themes->Nodes(0)->Attributes()->Contains("isDefault"));
  TOwned<TKVXSkinFiles> noAtlas = Project("broken-atlas-missing");
  // The theme names the texture, and its logo is there, so the file that is missing is the texture
  // alone.
  EXPECT_EQ(Read(*noAtlas, u"skin.xml")->FindNode({"skin", "themes"}, false)->Nodes(0)->Attributes()->GetValue("skin"),
            u"themes/default/skin.png");
  EXPECT_TRUE(noAtlas->ContainsKey(u"themes\\default\\logo.png"));
  EXPECT_FALSE(noAtlas->ContainsKey(u"themes\\default\\skin.png"));
}
