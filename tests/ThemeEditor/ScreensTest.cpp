// The player's screens: the registered descriptions, their vocabularies (binders, states, standard
// elements), the repair of old trees, the view modes of the playlists, and what each screen's
// preparation puts into a small tree of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkinFixtures.h"
#include "Support/ExpectRaises.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.Controls.Equalizer.h"
#include "ThemeEditor/KVX.Skin.Controls.Images.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ViewSchemas.h"

namespace {

using TNames = std::vector<UnicodeString>;

// Runs one of the Populate methods and keeps what it reports, in order and with repeats. Comparing
// the result with a list therefore checks the order and the number of calls as well as the names.
TNames Collect(const std::function<void(const TZRLStringEnumProc&)>& APopulate) {
  TNames names;
  APopulate([&names](const UnicodeString& S) { names.push_back(S); });
  return names;
}

// A is taken by value, so the caller's list stays as it was. This lets the constant lists below
// build on one another.
TNames Concat(TNames A, const TNames& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// The list is only read during the call. Callers can therefore pass the pointer of a temporary,
// which lives until the end of the full expression.
TNames Strings(const TZRLStringList* AList) {
  TNames names;
  for (int32_t i = 0; i < AList->Count(); ++i) names.push_back(AList->GetString(i));
  return names;
}

// A failed lookup is noted as a test failure but does not stop the test, and null comes back. A
// caller that follows the pointer must check it first.
TKVXWindowInfoClass Screen(std::u16string_view AName) {
  TKVXWindowInfoClass info = nullptr;
  EXPECT_TRUE(TKVXWindowInfoRepository::GetByName(AName, info)) << UTF8Encode(AName);
  return info;
}

// A skin holding the given schemas (entry name, text).
TOwned<TKVXSkin> SkinWith(const std::vector<std::pair<std::u16string_view, std::string>>& ASchemas) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  for (const auto& [name, text] : ASchemas) PutSchema(skin.get(), name, text);
  return skin;
}

// The two labels carry the names that the playlist preparation looks for when it fills in sample
// texts such as "Group Title" and "1".
const std::string kRow =
    "<SkinnedContainer placement_size=\"0 40\"><SkinnedLabel name=\"playlist.label.text\"/>"
    "<SkinnedLabel name=\"playlist.label.count\"/></SkinnedContainer>";

// The six rows of a playlist.
std::vector<std::pair<std::u16string_view, std::string>> PlaylistRows() {
  // One group row and one item row for each of three looks: normal, sorting and deleting. The
  // names are views of string literals, so they stay valid after the function returns.
  std::vector<std::pair<std::u16string_view, std::string>> rows;
  for (std::u16string_view name :
       {u"views\\common.playlist.group.xml", u"views\\common.playlist.item.xml",
        u"views\\common.playlist.group.sort.xml", u"views\\common.playlist.item.sort.xml",
        u"views\\common.playlist.group.delete.xml", u"views\\common.playlist.item.delete.xml"})
    rows.emplace_back(name, kRow);
  return rows;
}

}  // namespace

TEST(Screens, TheRepositoryHoldsTheSixInRegistrationOrderAndFindsThemInAnyCase) {
  // This stops the test on a wrong count, because the fixed indexes further down depend on six
  // entries.
  ASSERT_EQ(TKVXWindowInfoRepository::GetCount(), 6);
  TNames names;
  for (int32_t i = 0; i < TKVXWindowInfoRepository::GetCount(); ++i)
    names.push_back(TKVXWindowInfoRepository::GetItem(i)->GetName());
  EXPECT_EQ(names,
            (TNames{u"dspmanager", u"filedialog.files", u"fileinfo", u"main", u"navigator", u"common.playlist"}));
  // The indexes run from 0 to 5, so 6, the count itself, is already out of range.
  EXPECT_THROW(TKVXWindowInfoRepository::GetItem(6), EArgumentOutOfRangeException);

  for (std::u16string_view name : {u"main", u"MAIN", u"Main"}) {
    TKVXWindowInfoClass info = nullptr;
    EXPECT_TRUE(TKVXWindowInfoRepository::GetByName(name, info));
    EXPECT_EQ(info, TKVXMainWindowInfo::Class());
  }
  // The variable starts with a real screen, so the checks show that a failed lookup returns false
  // and leaves the caller's value alone.
  TKVXWindowInfoClass info = TKVXNavigatorWindowInfo::Class();
  EXPECT_FALSE(TKVXWindowInfoRepository::GetByName(u"sleeptimer", info));
  EXPECT_EQ(info, TKVXNavigatorWindowInfo::Class());

  // Unregistering takes the first occurrence out; registering appends.
  TKVXMainWindowInfo::Class()->Unregister();
  EXPECT_EQ(TKVXWindowInfoRepository::GetCount(), 5);
  EXPECT_FALSE(TKVXWindowInfoRepository::GetByName(u"main", info));
  TKVXMainWindowInfo::Class()->Register();
  EXPECT_EQ(TKVXWindowInfoRepository::GetItem(5), TKVXMainWindowInfo::Class());
  // Back where the start put it, for the tests after this one.
  for (TKVXWindowInfoClass moved : std::initializer_list<TKVXWindowInfoClass>{TKVXNavigatorWindowInfo::Class(),
                                                                              TKVXPlaylistCommonWindowInfo::Class()}) {
    // Each move puts one screen at the end. From dspmanager, filedialog.files, fileinfo,
    // navigator, common.playlist, main, moving navigator and then common.playlist leaves main at
    // index 3, followed by those two, as at the start.
    moved->Unregister();
    moved->Register();
  }
  EXPECT_EQ(TKVXWindowInfoRepository::GetItem(3), TKVXMainWindowInfo::Class());
}

TEST(Screens, TheDefaultAlbumArtIsASquarePictureDecodedOnce) {
  TKVXSmartImage* art = DefaultAlbumArt();
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(art->Width(), 512);
  EXPECT_EQ(art->Height(), 512);
  EXPECT_FALSE(art->IsGrayscale());
  // The second call returns the same object. The picture is shared, which is why other tests can
  // compare pointers to it and why callers do not free it.
  EXPECT_EQ(DefaultAlbumArt(), art);
}

TEST(Screens, ElementMapKeepsClassesAndCompanionsAndListsIdsInNaturalOrder) {
  TOwned<TKVXElementMap> map = MakeOwned<TKVXElementMap>();
  // Band 10 is added before band 2, and the id that sorts first comes last, so the sorted list
  // cannot come from the order of adding. Natural order compares the digits as numbers and puts 2
  // before 10, where plain text order would put "10" first.
  map->Add(u"dialogs.dsp.value.band10", TKVXSkinnedSlider::StaticClass());
  map->Add(u"dialogs.dsp.value.band2", TKVXSkinnedSlider::StaticClass());
  map->Add(u"dialogs.dsp.tabs", TKVXSkinnedPager::StaticClass(), {u"dspmanager.basic", u"dspmanager.equalizer"});
  map->Add(u"dialogs.action.back", TKVXSkinnedButton::StaticClass());
  EXPECT_EQ(map->Count(), 4);
  EXPECT_EQ(Strings(map->ToStrings().get()), (TNames{u"dialogs.action.back", u"dialogs.dsp.tabs",
                                                     u"dialogs.dsp.value.band2", u"dialogs.dsp.value.band10"}));
  // The id alone decides: a second entry is refused even though it names another class.
  ExpectRaises<EListError>([&] { map->Add(u"dialogs.dsp.value.band2", TKVXSkinnedLabel::StaticClass()); },
                           u"Duplicates not allowed");

  TKVXBaseControlClass found = nullptr;
  EXPECT_TRUE(map->TryGetClass(u"dialogs.dsp.tabs", found));
  EXPECT_EQ(found, TKVXSkinnedPager::StaticClass());
  EXPECT_FALSE(map->Contains(u"DIALOGS.DSP.TABS"));  // ids are exact
  // The vector starts with an entry to show that a successful lookup replaces the content and does
  // not append to it.
  std::vector<UnicodeString> companions{u"left over"};
  EXPECT_TRUE(map->TryGetCompanions(u"dialogs.dsp.tabs", companions));
  EXPECT_EQ(companions, (std::vector<UnicodeString>{u"dspmanager.basic", u"dspmanager.equalizer"}));
  // An id without companions gives false and also empties the vector, so nothing from the previous
  // lookup is left in it.
  EXPECT_FALSE(map->TryGetCompanions(u"dialogs.action.back", companions));
  EXPECT_TRUE(companions.empty());

  // Removed from both: the id may come back without companions.
  map->Remove(u"dialogs.dsp.tabs");
  EXPECT_FALSE(map->Contains(u"dialogs.dsp.tabs"));
  map->Add(u"dialogs.dsp.tabs", TKVXSkinnedPager::StaticClass());
  EXPECT_FALSE(map->TryGetCompanions(u"dialogs.dsp.tabs", companions));
}

TEST(Screens, BinderAndStateListsOfEveryScreen) {
  // The expected lists are built the way the screens extend each other: the dialog's names come
  // first, then the playlist's, then the main screen's own. The comparison is exact, so a name
  // added in the middle of a screen's list has to go to the same place here.
  const TNames dialog{u"dialogs.action.menu", u"dialogs.value.info"};
  const TNames playlist = Concat(
      dialog, {u"dialogs.playlist.action.add", u"dialogs.playlist.action.selectAll", u"dialogs.playlist.value.progress",
               u"dialogs.playlist.action.delete", u"dialogs.playlist.action.toggleDeleteMode",
               u"dialogs.playlist.action.toggleSortingMode", u"dialogs.playlist.action.toggleSearchMode",
               u"dialogs.playlist.action.sortByDisplayText", u"dialogs.playlist.action.sortByDisplayTextInverted",
               u"dialogs.playlist.action.sortMenu", u"dialogs.playlist.action.randomize",
               u"dialogs.playlist.action.searchCancel", u"dialogs.playlist.action.searchEdit"});
  const TNames main = Concat(playlist, {u"dialogs.playlist.action.showPlaylistChooser",
                                        u"dialogs.action.navigator",
                                        u"dialogs.player.action.bookmark",
                                        u"dialogs.player.action.deletePhysically",
                                        u"dialogs.player.action.equalizer",
                                        u"dialogs.player.action.favorite",
                                        u"dialogs.player.action.next",
                                        u"dialogs.player.action.nextGroup",
                                        u"dialogs.player.action.nextPlaylist",
                                        u"dialogs.player.action.playingTrackMenu",
                                        u"dialogs.player.action.playPause",
                                        u"dialogs.player.action.prev",
                                        u"dialogs.player.action.prevGroup",
                                        u"dialogs.player.action.prevPlaylist",
                                        u"dialogs.player.action.repeat",
                                        u"dialogs.player.action.rewindBackward",
                                        u"dialogs.player.action.rewindForward",
                                        u"dialogs.player.action.seeking",
                                        u"dialogs.player.action.sendToPlaylist",
                                        u"dialogs.player.action.share",
                                        u"dialogs.player.action.shuffle",
                                        u"dialogs.player.action.sleepTimer",
                                        u"dialogs.player.action.tempo",
                                        u"dialogs.player.value.albumArt",
                                        u"dialogs.player.value.description",
                                        u"dialogs.player.value.duration",
                                        u"dialogs.player.value.position",
                                        u"dialogs.player.value.queue",
                                        u"dialogs.player.value.title",
                                        u"dialogs.player.value.liveLyrics",
                                        u"dialogs.player.value.lyrics",
                                        u"dialogs.player.value.trackInfo"});
  // These eleven come first on both playlist screens. The main screen adds its fourteen player
  // states after them.
  const TNames modes{u"dialogs.playlist.links.isDefaultMode",
                     u"dialogs.playlist.links.isDefaultOrSelectionMode",
                     u"dialogs.playlist.links.isDefaultOrSortingMode",
                     u"dialogs.playlist.links.isDefaultOrSearchMode",
                     u"dialogs.playlist.links.isSelectionMode",
                     u"dialogs.playlist.links.isSortingMode",
                     u"dialogs.playlist.links.isSearchMode",
                     u"dialogs.playlist.links.isAddDialogAvailable",
                     u"dialogs.playlist.links.isSearchAvailable",
                     u"dialogs.playlist.links.isSortingTemplatesAvailable",
                     u"dialogs.playlist.links.isToggleSortingModeAvailable"};
  // One screen with everything it must report. An empty list is a real expectation: the navigator
  // has no states at all.
  struct TCase {
    std::u16string_view Screen;
    TNames Binders;
    TNames States;
  };
  // Not every screen starts from the dialog's two binders: the file dialog lists only names of its
  // own, and the navigator has just the menu.
  const std::vector<TCase> cases{
      {u"main", main,
       Concat(modes, {u"dialogs.player.links.hasAlbumArt", u"dialogs.player.links.hasLiveLyrics",
                      u"dialogs.player.links.hasLyrics", u"dialogs.player.links.hasTempoControl",
                      u"dialogs.player.links.hasWaveform", u"dialogs.player.links.isAlbumArtDark",
                      u"dialogs.player.links.isEqActive", u"dialogs.player.links.isFastForward",
                      u"dialogs.player.links.isLoaded", u"dialogs.player.links.isPaused",
                      u"dialogs.player.links.isPlaying", u"dialogs.player.links.isRewind",
                      u"dialogs.player.links.isSleepTimerActive", u"dialogs.player.links.isURL"})},
      {u"common.playlist", playlist, modes},
      {u"filedialog.files",
       {u"dialogs.fileChooser.action.add", u"dialogs.fileChooser.action.apply", u"dialogs.fileChooser.action.levelUp",
        u"dialogs.fileChooser.action.select", u"dialogs.fileChooser.action.home", u"dialogs.fileChooser.action.menu",
        u"dialogs.fileChooser.label.name", u"dialogs.fileChooser.label.path"},
       {u"dialogs.fileChooser.links.isRoot", u"dialogs.fileChooser.state.multiselect"}},
      {u"fileinfo",
       Concat(dialog, {u"dialogs.fileinfo.action.copyToClipboard",
                       u"dialogs.fileinfo.label.album",
                       u"dialogs.fileinfo.label.artist",
                       u"dialogs.fileinfo.label.duration",
                       u"dialogs.fileinfo.label.format",
                       u"dialogs.fileinfo.label.genre",
                       u"dialogs.fileinfo.label.quality",
                       u"dialogs.fileinfo.label.size",
                       u"dialogs.fileinfo.label.title",
                       u"dialogs.fileinfo.label.year",
                       u"dialogs.fileinfo.value.album",
                       u"dialogs.fileinfo.value.albumArt",
                       u"dialogs.fileinfo.value.artist",
                       u"dialogs.fileinfo.value.duration",
                       u"dialogs.fileinfo.value.filepath",
                       u"dialogs.fileinfo.value.format",
                       u"dialogs.fileinfo.value.genre",
                       u"dialogs.fileinfo.value.lyrics",
                       u"dialogs.fileinfo.value.lyricist",
                       u"dialogs.fileinfo.value.quality",
                       u"dialogs.fileinfo.value.size",
                       u"dialogs.fileinfo.value.title",
                       u"dialogs.fileinfo.value.year"}),
       {u"dialogs.fileinfo.links.hasAlbumArt", u"dialogs.fileinfo.links.isBasicVisible",
        u"dialogs.fileinfo.links.isLyricsVisible", u"dialogs.fileinfo.links.isURL"}},
      {u"dspmanager",
       Concat(dialog, {u"dialogs.dsp.label.balance", u"dialogs.dsp.label.balance_title", u"dialogs.dsp.value.balance",
                       u"dialogs.dsp.label.speed", u"dialogs.dsp.label.speed_title", u"dialogs.dsp.value.speed",
                       u"dialogs.dsp.label.tracking", u"dialogs.dsp.action.auto", u"dialogs.dsp.action.musicFX",
                       u"dialogs.dsp.action.switch", u"dialogs.dsp.action.toggleEqStyle"}),
       {u"dialogs.dsp.links.isEqActive", u"dialogs.dsp.links.isEqVisible", u"dialogs.dsp.links.isNewEqStyle",
        u"dialogs.dsp.links.hasMusicFX"}},
      {u"navigator", {u"dialogs.action.menu"}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Screen));
    TKVXWindowInfoClass info = Screen(c.Screen);
    // The pointer is used right below, so a screen that was not found must end the test here.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Collect([&](const TZRLStringEnumProc& P) { info->PopulateBinders(P); }), c.Binders);
    EXPECT_EQ(Collect([&](const TZRLStringEnumProc& P) { info->PopulateStates(P); }), c.States);
  }
  // 2 from the dialog, 13 from the playlist and 32 of the main screen's own make 47. This guards
  // the list above against a name lost while editing it.
  EXPECT_EQ(main.size(), 47u);
}

TEST(Screens, ViewModesAndWarningsOfEveryScreen) {
  for (int32_t i = 0; i < TKVXWindowInfoRepository::GetCount(); ++i) {
    TKVXWindowInfoClass info = TKVXWindowInfoRepository::GetItem(i);
    SCOPED_TRACE(UTF8Encode(info->GetName()));
    // What a screen supports is decided by its class, so a new screen derived from the playlist
    // one is expected to support all four modes.
    const bool playlist = Is<TKVXPlaylistBasedWindowInfo>(info);
    EXPECT_TRUE(info->IsViewModeSupported(wvmNormal));
    for (TKVXWindowViewMode mode : {wvmSelection, wvmSorting, wvmSearch})
      EXPECT_EQ(info->IsViewModeSupported(mode), playlist);
    // Without a language file the warnings have no text, but the calls still come.
    const size_t warnings = info == TKVXMainWindowInfo::Class()             ? 1
                            : info == TKVXPlaylistCommonWindowInfo::Class() ? 2
                                                                            : 0;
    // What is counted is the calls, not the texts. That works with empty strings, while a
    // comparison of the texts would need a language file.
    EXPECT_EQ(Collect([&](const TZRLStringEnumProc& P) { info->PopulateWarnings(P); }).size(), warnings);
  }
  // What a playlist offers in each mode; the common playlist never offers the sorting templates.
  for (TKVXPlaylistBasedWindowInfo* info : std::initializer_list<TKVXPlaylistBasedWindowInfo*>{
           TKVXMainWindowInfo::Class(), TKVXPlaylistCommonWindowInfo::Class()}) {
    SCOPED_TRACE(UTF8Encode(info->GetName()));
    const bool common = info == TKVXPlaylistCommonWindowInfo::Class();
    // A playlist opens in the normal mode; the other three have to be selected.
    EXPECT_EQ(info->GetDefaultViewMode(), wvmNormal);
    // The templates need both conditions, a screen that has them and the sorting mode, so the main
    // screen offers them here but not in the normal mode on the next line.
    EXPECT_EQ(info->IsSortingTemplatesAvailable(wvmSorting), !common);
    EXPECT_FALSE(info->IsSortingTemplatesAvailable(wvmNormal));
    // The toggle is there in the normal mode to start sorting and in the sorting mode to leave it
    // again. Searching and selecting do not offer it.
    EXPECT_TRUE(info->IsToggleSortingModeAvailable(wvmNormal));
    EXPECT_TRUE(info->IsToggleSortingModeAvailable(wvmSorting));
    EXPECT_FALSE(info->IsToggleSortingModeAvailable(wvmSearch));
    EXPECT_FALSE(info->IsToggleSortingModeAvailable(wvmSelection));
  }
}

TEST(Screens, PlaylistRowsAndStatesOfEachViewMode) {
  TOwned<TKVXSkin> skin = SkinWith(PlaylistRows());
  TKVXSkinFiler filer(skin.get(), vlDefault);
  // The controller is declared before the tree that uses it, so it is destroyed after the tree
  // even if the test ends early.
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  TOwned<TKVXSkinnedContainer> root = NewView<TKVXSkinnedContainer>(skin.get(), controller.get());
  // The preparation finds the list by this name and puts the rows into it.
  TKVXBaseControl::Create<TKVXSkinnedListView>(root.get(), u"dialogs.playlist.list");
  TKVXPlaylistCommonWindowInfo* info = TKVXPlaylistCommonWindowInfo::Class();
  // Loads the six row schemas and adds each to the list as an item. The filer is needed because
  // every row is a file of its own.
  info->PrepareView(&filer, root.get(), controller.get());
  // Preparing again (the editor does at every structure change) keeps the rows there.
  info->PrepareView(&filer, root.get(), controller.get());

  auto* list = As<TKVXSkinnedListView>(root->GetControlByName(u"dialogs.playlist.list"));
  // Two preparations and still 6 rows, not 12: rows that are already there are recognised and not
  // added again.
  ASSERT_EQ(list->ControlCount(), 6);
  TNames rows;
  for (int32_t i = 0; i < list->ControlCount(); ++i) rows.push_back(list->GetControl(i)->Name());
  EXPECT_EQ(rows,
            (TNames{u"common.playlist.group", u"common.playlist.item", u"common.playlist.group.sort",
                    u"common.playlist.item.sort", u"common.playlist.group.delete", u"common.playlist.item.delete"}));
  // Index 2 is the group row for sorting and index 4 the one for deleting. Sample texts must reach
  // the rows of every mode, not only the two shown at first.
  auto* groupTitle = As<TKVXSkinnedLabel>(list->GetControl(2)->GetControlByName(u"playlist.label.text"));
  EXPECT_EQ(groupTitle->DemoText(), u"Group Title");
  EXPECT_EQ(As<TKVXSkinnedLabel>(list->GetControl(4)->GetControlByName(u"playlist.label.count"))->DemoText(), u"1");

  // Rows holds the indexes of the list items that must be visible, counted in the order checked
  // above: 0 and 1 normal, 2 and 3 sorting, 4 and 5 deleting.
  struct TCase {
    TKVXWindowViewMode Mode;
    std::vector<int32_t> Rows;
    // The eleven states in the order the screen lists them.
    std::vector<bool> States;
  };
  // In the sorting mode, for example, five states are true: isDefaultOrSortingMode, isSortingMode,
  // the add dialog, the search and the sorting toggle. The tenth, the sorting templates, is false
  // in each case because this is the common playlist. Searching has no rows of its own and shows
  // the normal ones.
  const std::vector<TCase> cases{
      {wvmNormal, {0, 1}, {true, true, true, true, false, false, false, true, true, false, true}},
      {wvmSelection, {4, 5}, {false, true, false, false, true, false, false, true, true, false, false}},
      {wvmSorting, {2, 3}, {false, false, true, false, false, true, false, true, true, false, true}},
      {wvmSearch, {0, 1}, {false, false, false, true, false, false, true, true, true, false, false}},
  };
  // The names are fetched from the screen so that each value in the table lines up with its state
  // by position. Reordering the screen's states means reordering the table too.
  const TNames states = Collect([&](const TZRLStringEnumProc& P) { info->PopulateStates(P); });
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    // Only the tree is passed. The states still arrive in the controller that the tree was created
    // with.
    info->SelectViewMode(root.get(), c.Mode);
    std::vector<int32_t> shown;
    // All six rows stay in the list in every mode; switching only changes which are visible.
    for (int32_t i = 0; i < list->ControlCount(); ++i)
      if (list->GetControl(i)->Visible()) shown.push_back(i);
    EXPECT_EQ(shown, c.Rows);
    std::vector<bool> values;
    for (const UnicodeString& state : states) values.push_back(controller->GetState(state));
    EXPECT_EQ(values, c.States);
  }
  // The main screen offers its sorting templates while sorting.
  TKVXMainWindowInfo::Class()->SelectViewMode(root.get(), wvmSorting);
  EXPECT_TRUE(controller->GetState(u"dialogs.playlist.links.isSortingTemplatesAvailable"));
  // The tree goes before the controller that its controls are bound to.
  root.Free();
}

TEST(Screens, StandardElementsOfARowAndOfTheRoot) {
  // Only two row files are given: an item row with a text label, and a group row that serves as
  // the row without standard elements.
  TOwned<TKVXSkin> skin =
      SkinWith({{u"views\\common.playlist.item.sort.xml",
                 "<SkinnedContainer><SkinnedLabel name=\"playlist.label.text\"/></SkinnedContainer>"},
                {u"views\\common.playlist.group.xml", kRow}});
  TKVXSkinFiler filer(skin.get(), vlDefault);
  TOwned<TKVXSkinnedContainer> root = NewView<TKVXSkinnedContainer>(skin.get());
  auto* title = TKVXBaseControl::Create<TKVXSkinnedLabel>(root.get(), u"dialogs.title");
  auto* list = TKVXBaseControl::Create<TKVXSkinnedListView>(root.get(), u"dialogs.playlist.list");
  // AddItem reads the row's schema through the filer, so the labels inside exist right away and
  // can be looked up by name.
  TKVXSkinnedListViewItem* item = list->AddItem(&filer, u"common.playlist.item.sort");
  TKVXSkinnedListViewItem* group = list->AddItem(&filer, u"common.playlist.group");
  TKVXBaseControl* inItem = item->GetControlByName(u"playlist.label.text");
  ASSERT_NE(inItem, nullptr);

  // The map and the string list are both temporaries here. The names are copied out before they
  // go.
  auto ids = [](TKVXElementMap* AMap) { return Strings(AMap->ToStrings().get()); };
  TKVXMainWindowInfo* main = TKVXMainWindowInfo::Class();
  // Where the control stands decides which elements are offered. Inside an item row these are the
  // row's own, while inside a group row there are none.
  EXPECT_EQ(ids(main->GetAvailableStandardElements(inItem, false).get()), (TNames{u"playlist.item.menu"}));
  EXPECT_EQ(ids(main->GetAvailableStandardElements(group->GetControl(0), false).get()), TNames{});
  // At the root: the dialog's elements, less those the tree has (found by name in any case).
  EXPECT_EQ(ids(main->GetAvailableStandardElements(title, false).get()),
            (TNames{u"dialogs.action.back", u"dialogs.description", u"dialogs.title"}));
  EXPECT_EQ(ids(main->GetAvailableStandardElements(list, true).get()),
            (TNames{u"dialogs.action.back", u"dialogs.description"}));

  // The button is added in capitals to show that the search for elements already present ignores
  // case. With true the list is now empty; with false the element is still offered.
  TKVXBaseControl::Create<TKVXSkinnedButton>(item->GetControl(0), u"PLAYLIST.ITEM.MENU");
  EXPECT_EQ(ids(main->GetAvailableStandardElements(inItem, true).get()), TNames{});
  EXPECT_EQ(ids(main->GetAvailableStandardElements(inItem, false).get()), (TNames{u"playlist.item.menu"}));

  // The other screens' own elements.
  TOwned<TKVXElementMap> dsp = TKVXDSPManagerWindowInfo::Class()->GetAvailableStandardElements(title, false);
  // The count covers the whole set for this screen; the lines below pick single entries to check
  // their classes and companions.
  EXPECT_EQ(dsp->Count(), 28);
  std::vector<UnicodeString> companions;
  EXPECT_TRUE(dsp->TryGetCompanions(u"dialogs.dsp.tabs", companions));
  EXPECT_EQ(companions, (std::vector<UnicodeString>{u"dspmanager.basic", u"dspmanager.equalizer"}));
  TKVXBaseControlClass found = nullptr;
  // The bands have a label and a slider each in this vocabulary, so the class has to be asked for
  // with the full id.
  EXPECT_TRUE(dsp->TryGetClass(u"dialogs.dsp.label.band10", found));
  EXPECT_EQ(found, TKVXSkinnedLabel::StaticClass());
  EXPECT_TRUE(dsp->TryGetClass(u"dialogs.dsp.value.curve", found));
  EXPECT_EQ(found, TKVXSkinnedEqualizerDisplay::StaticClass());
  TOwned<TKVXElementMap> fileinfo = TKVXFileInfoWindowInfo::Class()->GetAvailableStandardElements(title, false);
  EXPECT_TRUE(fileinfo->TryGetCompanions(u"dialogs.fileinfo.tabs", companions));
  EXPECT_EQ(companions, (std::vector<UnicodeString>{u"fileinfo.basic", u"fileinfo.lyrics"}));
  EXPECT_EQ(ids(TKVXNavigatorWindowInfo::Class()->GetAvailableStandardElements(title, false).get()),
            (TNames{u"navigator.action.settings"}));
  // Both calls fill the same map, and a map refuses an id it already has. So only one of the two
  // kinds of row can offer the badge.
  TOwned<TKVXElementMap> command = MakeOwned<TKVXElementMap>();
  TKVXNavigatorWindowInfo::Class()->PopulateItemStandardElements(u"navigator.command", command.get());
  TKVXNavigatorWindowInfo::Class()->PopulateItemStandardElements(u"navigator.tab", command.get());
  EXPECT_EQ(ids(command.get()), (TNames{u"navigator.tab.badge"}));
}

TEST(Screens, CheckCreateAddsTheElementOncePerBinderAndClass) {
  TOwned<TKVXSkinnedContainer> root = NewView<TKVXSkinnedContainer>();
  // The label sits one level down, in a pane, so it is found only if the search goes through the
  // whole tree and not just the root's children.
  auto* pane = TKVXBaseControl::Create<TKVXSkinnedContainer>(root.get(), u"pane");
  auto* label = TKVXBaseControl::Create<TKVXSkinnedLabel>(pane, u"");
  label->Bindings()->SetBinder(u"dialogs.dsp.action.musicFX");
  // A label bound to it is not the button.
  EXPECT_FALSE(
      TKVXConvertView::HasElement(root.get(), TKVXSkinnedButton::StaticClass(), u"dialogs.dsp.action.musicFX"));
  // The binder is compared without regard to case, unlike the ids of an element map.
  EXPECT_TRUE(TKVXConvertView::HasElement(root.get(), TKVXSkinnedLabel::StaticClass(), u"DIALOGS.DSP.ACTION.MUSICFX"));

  // The label already has this binder but is no button, so a button is still missing and gets
  // created. It goes to the root, after the pane, and not beside the label.
  TKVXDSPManagerWindowInfo::Class()->ConvertView(root.get());
  ASSERT_EQ(root->ControlCount(), 2);
  TKVXBaseControl* added = root->GetControl(1);
  EXPECT_TRUE(Is<TKVXSkinnedButton>(added));
  // The new button has no name, so it can be recognised again only by its class and binder.
  EXPECT_EQ(added->Name(), u"");
  EXPECT_EQ(added->Bindings()->Binder(), u"dialogs.dsp.action.musicFX");
  // The link hides the button wherever there are no sound effects, so adding it to an old skin
  // does not put a useless button on the screen.
  EXPECT_EQ(added->Bindings()->LinkVisibility(), u"dialogs.dsp.links.hasMusicFX");
  EXPECT_EQ(added->PlaceInfo()->Size()->Width(), 80);
  EXPECT_EQ(added->PlaceInfo()->Size()->Height(), 80);

  // Once there, loading again adds nothing, whatever the binder's case.
  added->Bindings()->SetBinder(u"Dialogs.DSP.Action.MusicFX");
  TKVXDSPManagerWindowInfo::Class()->ConvertView(root.get());
  TKVXConvertView::CheckCreate(root.get(), TKVXSkinnedButton::StaticClass(), u"dialogs.dsp.action.musicfx", u"");
  EXPECT_EQ(root->ControlCount(), 2);
  // A class derived from the one asked for counts as one.
  TKVXConvertView::CheckCreate(root.get(), TKVXSkinnedLabel::StaticClass(), u"dialogs.dsp.action.musicFX", u"");
  EXPECT_EQ(root->ControlCount(), 2);
}

TEST(Screens, LoadViewFreesTheViewWhenPreparingItFails) {
  // A playlist whose list is a label: the cast fails after the tree was built.
  TOwned<TKVXSkin> skin = SkinWith({{u"views\\common.playlist.xml",
                                     "<SkinnedContainer><SkinnedLabel name=\"dialogs.playlist.list\" "
                                     "binder=\"dialogs.title\" bVisibility=\"a and b\"/></SkinnedContainer>"}});
  TKVXSkinFiler filer(skin.get(), vlDefault);
  // The label in the schema has a binder and a visibility expression, so the failed tree was
  // connected to this controller.
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  TKVXViewLayout layout = vlCarPC;
  // The caller never gets the tree, because the exception leaves LoadView before it returns.
  // LoadView therefore has to free the tree itself.
  ExpectRaises<EInvalidCast>([&] { TKVXPlaylistCommonWindowInfo::Class()->LoadView(&filer, controller.get(), layout); },
                             u"Invalid class typecast");
  // The tree went with its bindings: the controller goes cleanly after it, and nothing leaks.
  controller.Free();
}

TEST(Screens, MainScreenSampleDataAndThePlayButton) {
  // The main view's element only names its page; the controls are in the page's own file. The
  // lookups by name below therefore have to reach through the page.
  TOwned<TKVXSkin> skin =
      SkinWith({{u"views\\main.xml", "<mainView><view name=\"main_playlist\"/></mainView>"},
                {u"views\\main_playlist.xml",
                 "<SkinnedContainer>"
                 "<SkinnedLabel name=\"dialogs.title\"/><SkinnedLabel name=\"dialogs.description\"/>"
                 "<SkinnedLabel name=\"title\" binder=\"dialogs.player.value.title\"/>"
                 "<SkinnedLabel name=\"lyrics\" binder=\"dialogs.player.value.lyrics\"/>"
                 "<SkinnedLabel name=\"info\" binder=\"dialogs.player.value.trackInfo\" text=\"%Album\"/>"
                 "<SkinnedImageDisplay name=\"art\" binder=\"dialogs.player.value.albumArt\"/>"
                 "<SkinnedButton name=\"play\" binder=\"dialogs.player.action.playPause\"/>"
                 "</SkinnedContainer>"}});
  TKVXSkinFiler filer(skin.get(), vlDefault);
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  // Starts with a layout that is not the expected answer, so the check below shows that LoadView
  // really reports the one it read.
  TKVXViewLayout layout = vlCarPC;
  TOwned<TKVXBaseControl> view = TKVXMainWindowInfo::Class()->LoadView(&filer, controller.get(), layout);
  EXPECT_TRUE(Is<TKVXMainView>(view.get()));
  EXPECT_EQ(layout, vlDefault);
  // The name is looked up anew each time, through the view variable, so the helper must not be
  // called while no view is loaded.
  auto demo = [&](std::u16string_view AName) {
    return As<TKVXSkinnedLabel>(view->GetControlByName(AName))->DemoText();
  };
  EXPECT_EQ(demo(u"title"), u"Title");
  // A single sample text with three lines, separated by carriage return and line feed.
  EXPECT_EQ(demo(u"lyrics"), u"lyrics line 1\r\nlyrics line 2\r\nlyrics line 3");
  EXPECT_EQ(demo(u"dialogs.title"), u"Playlist Name");
  EXPECT_EQ(demo(u"dialogs.description"), u"31 / 0:00:00 / 70 MB");
  // The label has a text of its own with a field in it. The sample must be the field's value:
  // neither empty nor the raw "%Album". The value itself is left open.
  EXPECT_NE(demo(u"info"), u"");
  EXPECT_NE(demo(u"info"), u"%Album");
  auto* art = As<TKVXSkinnedImageDisplay>(view->GetControlByName(u"art"));

  // Not playing at first; each press of the play button flips the player's states and the art.
  EXPECT_FALSE(controller->GetVariable(u"IsPlaying").AsBoolean());
  auto* play = As<TKVXSkinnedButton>(view->GetControlByName(u"play"));
  // Each pass checks first and presses afterwards: false at the start, true after one press, false
  // after two. The third press comes after the last check and leaves the player playing.
  for (const bool playing : {false, true, false}) {
    SCOPED_TRACE(playing);
    EXPECT_EQ(controller->GetState(u"dialogs.player.links.isPlaying"), playing);
    EXPECT_EQ(controller->GetState(u"dialogs.player.links.hasAlbumArt"), playing);
    EXPECT_EQ(controller->GetState(u"dialogs.player.links.isPaused"), !playing);
    // Two states do not follow the button: the sample track counts as loaded and as no URL whether
    // it plays or not.
    EXPECT_TRUE(controller->GetState(u"dialogs.player.links.isLoaded"));
    EXPECT_FALSE(controller->GetState(u"dialogs.player.links.isURL"));
    // The art is compared by pointer, so the display must refer to the shared default picture and
    // not to a copy. While not playing it has no picture at all.
    EXPECT_EQ(art->DemoImageRef(), playing ? DefaultAlbumArt() : nullptr);
    // The release alone is enough to trigger the button's action.
    play->MouseUp();
  }
  // The view is freed before the controller is cleared, because the view's controls are bound to
  // what the controller holds.
  view.Free();

  // A value set before loading stays (the preview renderer's way).
  controller->Clear();
  // LoadView may give the variable a starting value only if it has none. Overwriting it here would
  // turn the states and the art back to "not playing".
  controller->SetVariable(u"IsPlaying", Variant(true));
  view = TKVXMainWindowInfo::Class()->LoadView(&filer, controller.get(), layout);
  EXPECT_TRUE(controller->GetState(u"dialogs.player.links.isPlaying"));
  EXPECT_EQ(As<TKVXSkinnedImageDisplay>(view->GetControlByName(u"art"))->DemoImageRef(), DefaultAlbumArt());
  view.Free();
}

TEST(Screens, MainScreenPhoneLayoutsReadAndWriteTheDefaultSchema) {
  // Kept as a string so that the file can be compared whole at the end of each pass.
  const std::string phone = "<mainView description=\"phone\"/>";
  TOwned<TKVXSkin> skin = SkinWith(
      {{u"views\\main.xml", "<mainView description=\"default\"/>"}, {u"views\\phone\\portrait\\main.xml", phone}});
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  // Portrait has a file of its own in the skin and landscape has none. Both must behave alike and
  // use the default file.
  for (TKVXViewLayout phoneLayout : {vlPhonePortrait, vlPhoneLandscape}) {
    SCOPED_TRACE(static_cast<int>(phoneLayout));
    // The filer stands for the layout being edited, while the layout variable reports the one the
    // view was read from. They differ here: a phone filer gives vlDefault.
    TKVXSkinFiler filer(skin.get(), phoneLayout);
    TKVXViewLayout layout = vlCarPC;
    TOwned<TKVXBaseControl> view = TKVXMainWindowInfo::Class()->LoadView(&filer, controller.get(), layout);
    EXPECT_EQ(layout, vlDefault);
    // The text differs for each layout. In the second pass the default file already holds the
    // first pass's text, which the new one has to replace.
    view->SetDescription(u"edited in " + IntToStr(static_cast<int>(phoneLayout)));
    TKVXMainWindowInfo::Class()->SaveView(&filer, view.get());
    // The view and the controller's content are both dropped, so the text read next can only come
    // from the saved file.
    view.Free();
    controller->Clear();

    // Reopened, the edit is there; the phone file is untouched.
    view = TKVXMainWindowInfo::Class()->LoadView(&filer, controller.get(), layout);
    EXPECT_EQ(view->Description(), u"edited in " + IntToStr(static_cast<int>(phoneLayout)));
    view.Free();
    controller->Clear();
    EXPECT_EQ(SchemaText(skin.get(), u"views\\phone\\portrait\\main.xml"), phone);
    // Saving for a phone must not create a phone file either: a layout without one stays without
    // one.
    EXPECT_FALSE(skin->Files()->ContainsKey(u"views\\phone\\landscape\\main.xml"));
    // The file must still have mainView as an element, or the next load would not get a main view
    // from it.
    EXPECT_NE(SchemaText(skin.get(), u"views\\main.xml").find("<mainView"), std::string::npos);
  }
  // A tablet still has its own file.
  TKVXSkinFiler tablet(skin.get(), vlTabletLandscape);
  // The skin has no tablet file yet, so the view is read from a schema that is there. The save
  // then creates the tablet's own file, which is the usual way for a layout other than the phones.
  TKVXViewLayout layout = vlDefault;
  TOwned<TKVXBaseControl> view = TKVXMainWindowInfo::Class()->LoadView(&tablet, controller.get(), layout);
  view->SetDescription(u"tablet");
  TKVXMainWindowInfo::Class()->SaveView(&tablet, view.get());
  view.Free();
  EXPECT_TRUE(skin->Files()->ContainsKey(u"views\\tablet\\landscape\\main.xml"));
}

TEST(Screens, FileInformationTabsDecideWhichContentShows) {
  // Each of the pager's pages needs a file, or the pages would end before it. The view called
  // "bare" has neither tabs nor pager and is used in the last part.
  TOwned<TKVXSkin> skin =
      SkinWith({{u"views\\fileinfo.xml",
                 "<SkinnedContainer><SkinnedButton name=\"dialogs.fileinfo.tabs.tab1\"/>"
                 "<SkinnedButton name=\"dialogs.fileinfo.tabs.tab2\"/>"
                 "<SkinnedPager name=\"dialogs.fileinfo.tabs\" view0=\"fileinfo.basic\" view1=\"fileinfo.lyrics\"/>"
                 "<SkinnedLabel name=\"size\" binder=\"dialogs.fileinfo.value.size\"/></SkinnedContainer>"},
                {u"views\\fileinfo.basic.xml", "<SkinnedContainer/>"},
                {u"views\\fileinfo.lyrics.xml", "<SkinnedContainer/>"},
                {u"views\\bare.xml", "<SkinnedContainer/>"}});
  TKVXSkinFiler filer(skin.get(), vlDefault);
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  TKVXViewLayout layout = vlDefault;
  TOwned<TKVXBaseControl> view = TKVXFileInfoWindowInfo::Class()->LoadView(&filer, controller.get(), layout);
  EXPECT_EQ(As<TKVXSkinnedLabel>(view->GetControlByName(u"size"))->DemoText(), u"139.84 MB");
  // A button can be read as a label here, and the tabs get their sample captions in the same way
  // as the labels.
  EXPECT_EQ(As<TKVXSkinnedLabel>(view->GetControlByName(u"dialogs.fileinfo.tabs.tab2"))->DemoText(), u"Lyrics");
  // The pager starts on page 0, the basic data, so only that content is visible.
  EXPECT_TRUE(controller->GetState(u"dialogs.fileinfo.links.isBasicVisible"));
  EXPECT_FALSE(controller->GetState(u"dialogs.fileinfo.links.isLyricsVisible"));
  EXPECT_TRUE(controller->GetState(u"dialogs.fileinfo.links.hasAlbumArt"));

  // Nothing else is called after the switch: the states follow from the pager's own notification
  // of the change.
  As<TKVXSkinnedPager>(view->GetControlByName(u"dialogs.fileinfo.tabs"))->SetActivePageIndex(1);
  EXPECT_FALSE(controller->GetState(u"dialogs.fileinfo.links.isBasicVisible"));
  EXPECT_TRUE(controller->GetState(u"dialogs.fileinfo.links.isLyricsVisible"));
  // Freed while the screen's description still remembers it. The description outlives every view,
  // so it has to notice that this one is gone.
  view.Free();

  // With the remembered view gone, or one without tabs, both contents show.
  TKVXFileInfoWindowInfo::Class()->UpdateStates(controller.get());
  EXPECT_TRUE(controller->GetState(u"dialogs.fileinfo.links.isBasicVisible"));
  EXPECT_TRUE(controller->GetState(u"dialogs.fileinfo.links.isLyricsVisible"));
  controller->Clear();
  // The view is loaded under a schema name that is not the screen's, so LoadView cannot be used,
  // and the preparation and the sample data are called one after the other by hand.
  TOwned<TKVXBaseControl> bare = LoadViewFromSchema(&filer, u"bare", controller.get(), layout);
  TKVXFileInfoWindowInfo::Class()->PrepareView(&filer, bare.get(), controller.get());
  TKVXFileInfoWindowInfo::Class()->PrepareData(bare.get(), controller.get());
  EXPECT_TRUE(controller->GetState(u"dialogs.fileinfo.links.isBasicVisible"));
  EXPECT_TRUE(controller->GetState(u"dialogs.fileinfo.links.isLyricsVisible"));
  bare.Free();
}

TEST(Screens, DspEqualizerStyleFlipsAndIsKeptAcrossLoads) {
  // The schema leaves out the sound-effects button on purpose, as an old skin would. The style
  // button is bound to the action under test.
  TOwned<TKVXSkin> skin =
      SkinWith({{u"views\\dspmanager.xml",
                 "<SkinnedContainer><SkinnedPager name=\"dialogs.dsp.tabs\" view0=\"dspmanager.basic\" "
                 "view1=\"dspmanager.equalizer\"/>"
                 "<SkinnedButton name=\"style\" binder=\"dialogs.dsp.action.toggleEqStyle\"/></SkinnedContainer>"},
                {u"views\\dspmanager.basic.xml", "<SkinnedContainer/>"},
                {u"views\\dspmanager.equalizer.xml", "<SkinnedContainer/>"}});
  TKVXSkinFiler filer(skin.get(), vlDefault);
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  // One object describes the screen for the whole program. The equalizer style is kept in it and
  // not in the view or the controller.
  TKVXDSPManagerWindowInfo* dsp = TKVXDSPManagerWindowInfo::Class();
  TKVXViewLayout layout = vlDefault;
  TOwned<TKVXBaseControl> view = dsp->LoadView(&filer, controller.get(), layout);
  // The view lacked the sound-effects button: it gained one, as its last child.
  ASSERT_EQ(view->ControlCount(), 3);
  EXPECT_EQ(view->GetControl(2)->Bindings()->Binder(), u"dialogs.dsp.action.musicFX");
  EXPECT_TRUE(controller->GetState(u"dialogs.dsp.links.hasMusicFX"));
  EXPECT_TRUE(controller->GetState(u"dialogs.dsp.links.isEqActive"));
  // The equalizer is the second page, so it is not visible until the pager moves to index 1.
  EXPECT_FALSE(controller->GetState(u"dialogs.dsp.links.isEqVisible"));
  As<TKVXSkinnedPager>(view->GetControlByName(u"dialogs.dsp.tabs"))->SetActivePageIndex(1);
  EXPECT_TRUE(controller->GetState(u"dialogs.dsp.links.isEqVisible"));

  // The starting style is read and not assumed, because the description is shared with other
  // tests. All checks below are relative to it.
  const int32_t style = dsp->EqualizerStyle();
  EXPECT_EQ(controller->GetState(u"dialogs.dsp.links.isNewEqStyle"), style == 1);
  As<TKVXSkinnedButton>(view->GetControlByName(u"style"))->MouseUp();
  // The style is 0 or 1, so 1 - style is the other one: 0 becomes 1 and 1 becomes 0.
  EXPECT_EQ(dsp->EqualizerStyle(), 1 - style);
  // After the flip the new style is on exactly when the starting one was 0.
  EXPECT_EQ(controller->GetState(u"dialogs.dsp.links.isNewEqStyle"), style == 0);
  view.Free();

  // Loaded again later, the style is the one chosen.
  controller->Clear();
  view = dsp->LoadView(&filer, controller.get(), layout);
  EXPECT_EQ(controller->GetState(u"dialogs.dsp.links.isNewEqStyle"), style == 0);
  // The view was never saved, so the file still lacks the button. It is added again in memory,
  // once, which gives 3 and not 4.
  EXPECT_EQ(view->ControlCount(), 3);
  // A second press brings the style back to where it started, so that later tests find it
  // unchanged.
  As<TKVXSkinnedButton>(view->GetControlByName(u"style"))->MouseUp();
  EXPECT_EQ(dsp->EqualizerStyle(), style);
  view.Free();
}

TEST(Screens, FileAddingAndNavigatorFillTheirLists) {
  // Every row is a file of its own. The navigator's root is called "other" and written as a plain
  // container on purpose; the load has to correct both.
  TOwned<TKVXSkin> skin = SkinWith(
      {{u"views\\filedialog.files.xml",
        "<SkinnedContainer><SkinnedLabel name=\"dialogs.title\"/>"
        "<SkinnedLabel name=\"path\" binder=\"dialogs.fileChooser.label.path\"/>"
        "<SkinnedListView name=\"dialogs.fileChooser.list\"/></SkinnedContainer>"},
       {u"views\\filedialog.files.banner.xml", "<SkinnedContainer/>"},
       {u"views\\filedialog.files.item.xml", "<SkinnedContainer/>"},
       {u"views\\filedialog.files.item.checked.xml", "<SkinnedContainer/>"},
       {u"views\\navigator.xml",
        "<SkinnedContainer name=\"other\"><SkinnedNavigatorListView name=\"navigator.list\"/>"
        "<SkinnedButton name=\"navigator.action.exit\"/></SkinnedContainer>"},
       {u"views\\navigator.command.xml",
        "<SkinnedContainer><SkinnedLabel name=\"navigator.tab.title\"/><SkinnedLabel name=\"navigator.tab.badge\"/>"
        "</SkinnedContainer>"},
       {u"views\\navigator.separator.xml", "<SkinnedContainer/>"},
       {u"views\\navigator.tab.xml",
        "<SkinnedContainer><SkinnedLabel name=\"navigator.tab.title\"/></SkinnedContainer>"},
       {u"views\\navigator.tab.new.xml", "<SkinnedContainer/>"}});
  TKVXSkinFiler filer(skin.get(), vlDefault);
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  TKVXViewLayout layout = vlDefault;
  // Gives the names of the direct children in order, which is enough to see both missing and
  // repeated rows.
  auto rows = [](TKVXBaseControl* AList) {
    TNames names;
    for (int32_t i = 0; i < AList->ControlCount(); ++i) names.push_back(AList->GetControl(i)->Name());
    return names;
  };
  // Takes the view as a parameter because the same label name occurs in several rows. Passing a
  // single row limits the search to it.
  auto demo = [](TKVXBaseControl* AView, std::u16string_view AName) {
    return As<TKVXSkinnedLabel>(AView->GetControlByName(AName))->DemoText();
  };

  TOwned<TKVXBaseControl> files = TKVXFileAddingWindowInfo::Class()->LoadView(&filer, controller.get(), layout);
  // Preparing again keeps the rows there (the editor prepares at every structure change).
  TKVXFileAddingWindowInfo::Class()->PrepareView(&filer, files.get(), controller.get());
  EXPECT_EQ(rows(files->GetControlByName(u"dialogs.fileChooser.list")),
            (TNames{u"filedialog.files.banner", u"filedialog.files.item", u"filedialog.files.item.checked"}));
  EXPECT_EQ(demo(files.get(), u"path"), u"Full path to current folder");
  EXPECT_EQ(demo(files.get(), u"dialogs.title"), u"Folder Name");
  // The sample folder is not the root, so a view can show its button for going up a level, and
  // several files can be selected at once.
  EXPECT_FALSE(controller->GetState(u"dialogs.fileChooser.links.isRoot"));
  EXPECT_TRUE(controller->GetState(u"dialogs.fileChooser.state.multiselect"));
  files.Free();
  // The controller is used again for the navigator, so the file dialog's states are removed first.
  controller->Clear();

  TOwned<TKVXBaseControl> navigator = TKVXNavigatorWindowInfo::Class()->LoadView(&filer, controller.get(), layout);
  TKVXNavigatorWindowInfo::Class()->PrepareView(&filer, navigator.get(), controller.get());
  // The file says SkinnedContainer, but the load gives the navigator's own view class, which
  // SaveView asks for later.
  EXPECT_TRUE(Is<TKVXNavigatorView>(navigator.get()));
  // The screen's name replaces the "other" from the file.
  EXPECT_EQ(navigator->Name(), u"navigator");
  TKVXBaseControl* list = navigator->GetControlByName(u"navigator.list");
  EXPECT_EQ(rows(list), (TNames{u"navigator.command", u"navigator.separator", u"navigator.tab", u"navigator.tab.new"}));
  // Rows 0 and 2 have a label of the same name but get different samples, "Home" for the command
  // and "Playlist 1" for the tab. The text depends on the row as well as on the label.
  EXPECT_EQ(demo(list->GetControl(0), u"navigator.tab.title"), u"Home");
  EXPECT_EQ(demo(list->GetControl(2), u"navigator.tab.title"), u"Playlist 1");
  // The search starts at the navigator and goes down into the rows, where only the command row has
  // a badge.
  EXPECT_EQ(demo(navigator.get(), u"navigator.tab.badge"), u"99+");
  EXPECT_EQ(demo(navigator.get(), u"navigator.action.exit"), u"Exit");

  // Saved under the container's element name, in the filer's own layout.
  TKVXSkinFiler car(skin.get(), vlCarPC);
  navigator->SetDescription(u"car");
  TKVXNavigatorWindowInfo::Class()->SaveView(&car, navigator.get());
  const std::string saved = SchemaText(skin.get(), u"views\\carpc\\landscape\\navigator.xml");
  // The root element is the first after the declaration.
  EXPECT_EQ(saved.find("<com."), saved.find("<com.tavu.skinengine.controls.SkinnedContainer\r\n")) << saved;
  // Needed beside the comparison above: if neither text were in the file, both searches would give
  // npos and compare equal.
  EXPECT_NE(saved.find("<com."), std::string::npos);
  EXPECT_NE(saved.find("description=\"car\""), std::string::npos) << saved;
  navigator.Free();
  // Only a navigator view is saved as the navigator.
  TOwned<TKVXSkinnedContainer> other = NewView<TKVXSkinnedContainer>(skin.get());
  ExpectRaises<EInvalidCast>([&] { TKVXNavigatorWindowInfo::Class()->SaveView(&car, other.get()); },
                             u"Invalid class typecast");
}
