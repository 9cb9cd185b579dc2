/*
 * Describes the skin's screens to the theme editor: which names a designer can bind to, which
 * elements can be added, and what sample content the preview shows. LoadView drives a load:
 * LoadViewCore builds the view from its schema, PrepareView adds rows and missing elements, and
 * PrepareData fills in texts and handlers and sets states through the activity controller. Each
 * concrete screen is a single static object, listed in the repository between
 * InitializeProjectWindows and FinalizeProjectWindows, so its fields are shared by every view
 * loaded through it. Click and page handlers write new states to the controller by name.
 */
#include "ThemeEditor/KVX.Project.Windows.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "Platform/Classes/Resources.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Variant.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.Controls.Equalizer.h"
#include "ThemeEditor/KVX.Skin.Controls.Images.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ThemeEditor/KVX.Strings.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

ZRL_IMPLEMENT_CLASS(TKVXElementMap)
ZRL_IMPLEMENT_CLASS(TKVXWindowInfo)
ZRL_IMPLEMENT_CLASS(TKVXCustomDialogWindowInfo)
ZRL_IMPLEMENT_CLASS(TKVXPlaylistBasedWindowInfo)
ZRL_IMPLEMENT_CLASS(TKVXMainWindowInfo)
ZRL_IMPLEMENT_CLASS(TKVXPlaylistCommonWindowInfo)
ZRL_IMPLEMENT_CLASS(TKVXFileAddingWindowInfo)
ZRL_IMPLEMENT_CLASS(TKVXFileInfoWindowInfo)
ZRL_IMPLEMENT_CLASS(TKVXDSPManagerWindowInfo)
ZRL_IMPLEMENT_CLASS(TKVXNavigatorWindowInfo)
ZRL_IMPLEMENT_CLASS(TKVXWindowInfoRepository)
ZRL_IMPLEMENT_CLASS(TKVXConvertView)

namespace {

void Enumerate(const TZRLStringEnumProc& AProc, std::initializer_list<const char16_t*> ANames) {
  for (const char16_t* name : ANames) AProc(name);
}

// The variable the play button flips; a missing one reads as not playing.
constexpr std::u16string_view kIsPlaying = u"IsPlaying";

bool IsPlaying(TKVXActivityController* AController) {
  const Variant value = AController->GetVariable(UnicodeString(kIsPlaying));
  return !value.IsNull() && !value.IsEmpty() && value.AsBoolean();
}

// The states that tell the views which view mode a playlist shows, in the order they are set.
constexpr std::array<const char16_t*, 11> kPlaylistModeStates = {
    u"dialogs.playlist.links.isDefaultMode",
    u"dialogs.playlist.links.isDefaultOrSelectionMode",
    u"dialogs.playlist.links.isDefaultOrSortingMode",
    u"dialogs.playlist.links.isDefaultOrSearchMode",
    u"dialogs.playlist.links.isSelectionMode",
    u"dialogs.playlist.links.isSortingMode",
    u"dialogs.playlist.links.isSearchMode",
    u"dialogs.playlist.links.isAddDialogAvailable",
    u"dialogs.playlist.links.isSearchAvailable",
    u"dialogs.playlist.links.isSortingTemplatesAvailable",
    u"dialogs.playlist.links.isToggleSortingModeAvailable",
};

// The list view named AName under AView; nil when there is none, EInvalidCast when the view of
// that name is something else.
TKVXSkinnedListView* FindList(TKVXBaseControl* AView, std::u16string_view AName) {
  return As<TKVXSkinnedListView>(AView->GetControlByName(AName));
}

// The list named AName under AView while it holds no rows yet (nil otherwise). Sample rows are added
// once: the rows are the item templates the designer edits and saves, and the desktop prepares the
// view again at every structure change, so adding them again would pile up copies that load the
// templates from their files and, saved last, overwrite the edited ones.
TKVXSkinnedListView* FindListWithoutRows(TKVXBaseControl* AView, std::u16string_view AName) {
  TKVXSkinnedListView* list = FindList(AView, AName);
  // A single remaining row counts as content: a list the designer cut down to one row stays as it
  // is, while one emptied completely gets the samples again at the next preparation.
  return list != nullptr && list->ControlCount() == 0 ? list : nullptr;
}

// The pager named AName under AView (nil without a view or such a pager).
TKVXSkinnedPager* FindPager(TKVXBaseControl* AView, std::u16string_view AName) {
  return AView != nullptr ? As<TKVXSkinnedPager>(AView->GetControlByName(AName)) : nullptr;
}

// Whether the page AIndex shows: without a pager every page's content does.
bool PageShows(const TKVXSkinnedPager* APager, int32_t AIndex) {
  // With page 0 active, index 0 answers true and index 1 false; with no pager both answer true, so
  // content that no tab could bring up is not hidden.
  return APager == nullptr || APager->ActivePageIndex() == AIndex;
}

// A screen root of AClass read from the schema AName (its root element, whatever its name).
TOwned<TKVXBaseControl> LoadRootView(TKVXSkinFiler* AReader, TKVXSkinFiler* AFiler, std::u16string_view AName,
                                     TClass AClass, TKVXActivityController* AController, TKVXViewLayout& AViewLayout) {
  // AReader only finds the schema; the view takes its skin from AFiler and is loaded through it,
  // so the two may stand for different layouts. The document stays alive until the return, because
  // element points into it while Load reads.
  TOwned<TZRLXMLDocument> schema = AReader->LoadViewSchema(AName, AViewLayout);
  const TZRLXMLNode* element = schema->Nodes(0);
  if (element == nullptr) throw EReadError(Format(u"The view schema \"%s\" holds no view", {UnicodeString(AName)}));
  TOwned<TKVXBaseControl> view = TKVXBaseControl::Create(AClass, AFiler->Skin(), AController);
  view->Load(AFiler, element);
  return view;
}

// AView written under a root element named AElement as the schema AName of AViewLayout.
void SaveRootView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView, std::u16string_view AName, std::string_view AElement,
                  TKVXViewLayout AViewLayout) {
  TOwned<TZRLXMLDocument> schema = MakeOwned<TZRLXMLDocument>();
  AView->Save(AFiler, schema->Add(AElement));
  AFiler->SaveViewSchema(AName, schema.get(), AViewLayout);
}

// TKVXMainWindowInfo asks this both when loading and when saving; the two must agree, or edits
// would be written to one schema and read back from another.
bool IsPhoneLayout(TKVXViewLayout AViewLayout) noexcept {
  return AViewLayout == vlPhonePortrait || AViewLayout == vlPhoneLandscape;
}

// A function static, built at the first call, that InitializeProjectWindows fills, DefaultAlbumArt
// reads and FinalizeProjectWindows frees. Until it is filled the holder is empty, and
// DefaultAlbumArt answers null.
TOwned<TKVXSmartImage>& AlbumArtHolder() {
  static TOwned<TKVXSmartImage> picture;
  return picture;
}

// Built at the first call, so a registration made while other statics are still being initialised
// finds a constructed vector. It stores the infos as they were passed and does not own them.
std::vector<TKVXWindowInfoClass>& Registry() {
  static std::vector<TKVXWindowInfoClass> registry;
  return registry;
}

}  // namespace

// ---- TKVXElementMap ------------------------------------------------------------------------------

TKVXElementMap::TKVXElementMap()
    : FCompanions(MakeOwned<TZRLDictionary<UnicodeString, std::vector<UnicodeString>>>()),
      FData(MakeOwned<TZRLDictionary<UnicodeString, TKVXBaseControlClass>>()) {}

void TKVXElementMap::Add(const UnicodeString& ID, TKVXBaseControlClass AClass) { FData->Add(ID, AClass); }

void TKVXElementMap::Add(const UnicodeString& ID, TKVXBaseControlClass AClass,
                         const std::vector<UnicodeString>& ACompanions) {
  FData->Add(ID, AClass);
  FCompanions->Add(ID, ACompanions);
}

bool TKVXElementMap::Contains(const UnicodeString& ID) const { return FData->ContainsKey(ID); }

void TKVXElementMap::Remove(const UnicodeString& ID) {
  // Called for elements with and without companions, so removing an ID that FCompanions does not
  // hold has to be harmless. Dropping both entries keeps companions from outliving their element.
  FCompanions->Remove(ID);
  FData->Remove(ID);
}

bool TKVXElementMap::TryGetClass(const UnicodeString& ID, TKVXBaseControlClass& AClass) const {
  return FData->TryGetValue(ID, AClass);
}

bool TKVXElementMap::TryGetCompanions(const UnicodeString& ID, std::vector<UnicodeString>& ACompanions) const {
  // Cleared first, so a vector reused from an earlier lookup does not keep that element's
  // companions.
  ACompanions.clear();
  return FCompanions->TryGetValue(ID, ACompanions);
}

int32_t TKVXElementMap::Count() const noexcept { return FData->Count(); }

// Copies the IDs into a list of its own, sorted so that the dictionary's internal order does not
// show. Later changes to the map do not touch the list, which GetAvailableStandardElements relies
// on while it removes entries.
TOwned<TZRLStringList> TKVXElementMap::ToStrings() const {
  TOwned<TZRLStringList> list = MakeOwned<TZRLStringList>();
  list->EnsureCapacity(Count());
  for (const auto& item : *FData) list->Add(item.Key);
  list->SortLogical();
  return list;
}

// ---- TKVXWindowInfo ------------------------------------------------------------------------------

void TKVXWindowInfo::PrepareView(TKVXSkinFiler* /*AFiler*/, TKVXBaseControl* AView,
                                 TKVXActivityController* /*AController*/) {
  // Conversion goes first, so elements it adds are already in the view when the mode is selected.
  // Views prepared through here start in wvmNormal.
  ConvertView(AView);
  SelectViewMode(AView, wvmNormal);
}

// Runs again whenever a view is prepared through PrepareView above, so an override must recognise
// its own earlier result, as TKVXDSPManagerWindowInfo does through CheckCreate.
void TKVXWindowInfo::ConvertView(TKVXBaseControl* /*AView*/) {}

void TKVXWindowInfo::PopulateStandardElements(TKVXElementMap* /*AMap*/) {}

void TKVXWindowInfo::PopulateItemStandardElements(const UnicodeString& /*AItemName*/, TKVXElementMap* /*AMap*/) {}

void TKVXWindowInfo::PopulateBinders(const TZRLStringEnumProc& AProc) { AProc(u"dialogs.action.menu"); }

void TKVXWindowInfo::PopulateStates(const TZRLStringEnumProc& /*AProc*/) {}

void TKVXWindowInfo::PopulateWarnings(const TZRLStringEnumProc& /*AProc*/) {}

void TKVXWindowInfo::PrepareData(TKVXBaseControl* /*AView*/, TKVXActivityController* /*AController*/) {}

TOwned<TKVXBaseControl> TKVXWindowInfo::LoadViewCore(TKVXSkinFiler* AFiler, TKVXActivityController* AController,
                                                     TKVXViewLayout& AViewLayout) {
  // The schema carries the window's own name, the same one SaveView writes under; the main and
  // navigator windows override both methods together to keep the pair matched.
  return LoadViewFromSchema(AFiler, GetName(), AController, AViewLayout);
}

void TKVXWindowInfo::SaveView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView) {
  SaveViewToSchema(AFiler, GetName(), AView);
}

bool TKVXWindowInfo::IsViewModeSupported(TKVXWindowViewMode AMode) { return AMode == wvmNormal; }

void TKVXWindowInfo::SelectViewMode(TKVXBaseControl* /*AView*/, TKVXWindowViewMode /*AMode*/) {}

TOwned<TKVXBaseControl> TKVXWindowInfo::LoadView(TKVXSkinFiler* AFiler, TKVXActivityController* AController,
                                                 TKVXViewLayout& AViewLayout) {
  // Held until it is handed over: a step that raises frees the view with it.
  TOwned<TKVXBaseControl> view = LoadViewCore(AFiler, AController, AViewLayout);
  // PrepareView has to come before PrepareData. It adds the elements and rows that the sample
  // texts are meant for, and in the file info and DSP windows it sets FCurrentView, from which
  // PrepareData's state update finds the pager. The other way round, those states would follow the
  // pager of an earlier view.
  PrepareView(AFiler, view.get(), AController);
  PrepareData(view.get(), AController);
  return view;
}

// AView may be any control of the screen and must not be null. The loop climbs to the nearest
// enclosing list item, or to the root when there is none, and that part decides whether item or
// screen elements are offered. With ACheckExistence, elements already found under the part are
// taken out: a playlist.item.menu button in one row removes the offer for that row only, since the
// search starts at the row.
TOwned<TKVXElementMap> TKVXWindowInfo::GetAvailableStandardElements(TKVXBaseControl* AView, bool ACheckExistence) {
  TOwned<TKVXElementMap> map = MakeOwned<TKVXElementMap>();
  TKVXBaseControl* part = AView;
  while (part->Parent() != nullptr && !Is<TKVXSkinnedListViewItem>(part)) part = part->Parent();
  if (Is<TKVXSkinnedListViewItem>(part))
    PopulateItemStandardElements(part->Name(), map.get());
  else
    PopulateStandardElements(map.get());
  if (ACheckExistence) {
    const TOwned<TZRLStringList> ids = map->ToStrings();
    for (int32_t i = 0; i < ids->Count(); ++i) {
      const UnicodeString id = ids->GetString(i);
      if (part->GetControlByName(id) != nullptr) map->Remove(id);
    }
  }
  return map;
}

void TKVXWindowInfo::Register() { TKVXWindowInfoRepository::Register(this); }

void TKVXWindowInfo::Unregister() { TKVXWindowInfoRepository::Unregister(this); }

// ---- TKVXCustomDialogWindowInfo ------------------------------------------------------------------

void TKVXCustomDialogWindowInfo::PopulateBinders(const TZRLStringEnumProc& AProc) {
  inherited::PopulateBinders(AProc);
  AProc(u"dialogs.value.info");
}

void TKVXCustomDialogWindowInfo::PopulateStandardElements(TKVXElementMap* AMap) {
  inherited::PopulateStandardElements(AMap);
  AMap->Add(u"dialogs.title", TKVXSkinnedLabel::StaticClass());
  AMap->Add(u"dialogs.description", TKVXSkinnedLabel::StaticClass());
  AMap->Add(u"dialogs.action.back", TKVXSkinnedButton::StaticClass());
}

// ---- TKVXPlaylistBasedWindowInfo -----------------------------------------------------------------

void TKVXPlaylistBasedWindowInfo::PrepareView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView,
                                              TKVXActivityController* AController) {
  // The rows go in before the inherited PrepareView, because that selects wvmNormal and
  // SelectViewMode picks rows by position; rows added afterwards would miss the selection. A list
  // that already has rows keeps them, and only the selection runs again.
  if (TKVXSkinnedListView* list = FindListWithoutRows(AView, u"dialogs.playlist.list")) {
    // A group and an item for each view mode: normal, sorting, selection.
    for (const std::u16string_view suffix : {u"", u".sort", u".delete"}) {
      // The order of the suffixes is fixed by SelectViewMode, which takes the rows in pairs: the
      // plain pair is 0 and 1, .sort gives 2 and 3, .delete 4 and 5. Each pass adds the group
      // before the item, for example common.playlist.group.sort and then
      // common.playlist.item.sort.
      TKVXSkinnedListViewItem* group = list->AddItem(AFiler, u"common.playlist.group" + UnicodeString(suffix));
      TKVXActivityController::SetText(group, u"playlist.label.text", u"Group Title");
      TKVXActivityController::SetText(group, u"playlist.label.count", u"1");
      list->AddItem(AFiler, u"common.playlist.item" + UnicodeString(suffix));
    }
  }
  inherited::PrepareView(AFiler, AView, AController);
}

void TKVXPlaylistBasedWindowInfo::PopulateBinders(const TZRLStringEnumProc& AProc) {
  inherited::PopulateBinders(AProc);
  Enumerate(AProc,
            {u"dialogs.playlist.action.add", u"dialogs.playlist.action.selectAll", u"dialogs.playlist.value.progress",
             u"dialogs.playlist.action.delete", u"dialogs.playlist.action.toggleDeleteMode",
             u"dialogs.playlist.action.toggleSortingMode", u"dialogs.playlist.action.toggleSearchMode",
             u"dialogs.playlist.action.sortByDisplayText", u"dialogs.playlist.action.sortByDisplayTextInverted",
             u"dialogs.playlist.action.sortMenu", u"dialogs.playlist.action.randomize",
             u"dialogs.playlist.action.searchCancel", u"dialogs.playlist.action.searchEdit"});
}

void TKVXPlaylistBasedWindowInfo::PopulateStates(const TZRLStringEnumProc& AProc) {
  inherited::PopulateStates(AProc);
  for (const char16_t* state : kPlaylistModeStates) AProc(state);
}

void TKVXPlaylistBasedWindowInfo::PopulateItemStandardElements(const UnicodeString& AItemName, TKVXElementMap* AMap) {
  inherited::PopulateItemStandardElements(AItemName, AMap);
  // npos means the name holds no GROUP, so a row such as common.playlist.item is offered the menu
  // button and a row such as common.playlist.group.sort is not.
  if (AnsiFindUpperCase(AItemName, u"GROUP", 0) == std::u16string_view::npos)
    AMap->Add(u"playlist.item.menu", TKVXSkinnedButton::StaticClass());
}

// Does two separate things: it shows the pair of sample rows that belongs to AMode, then sets the
// playlist states on the view's controller. Either part is skipped when its list or controller is
// missing, and the other still runs.
void TKVXPlaylistBasedWindowInfo::SelectViewMode(TKVXBaseControl* AView, TKVXWindowViewMode AMode) {
  inherited::SelectViewMode(AView, AMode);
  if (TKVXSkinnedListView* list = FindList(AView, u"dialogs.playlist.list")) {
    // The rows PrepareView added: group and item of the normal, sorting and selection modes.
    int32_t first = 0;
    // wvmNormal and wvmSearch both keep first at 0 and so share the plain pair.
    if (AMode == wvmSelection) first = 4;
    if (AMode == wvmSorting) first = 2;
    // Hiding every row first clears the pair of the previous mode. With all six rows, wvmSorting
    // then shows rows 2 and 3; with only three left it shows row 2, and with two left none.
    for (int32_t i = 0; i < list->ControlCount(); ++i) list->GetControl(i)->SetVisible(false);
    // A list whose rows the designer removed shows what is left.
    for (int32_t i = first; i < first + 2 && i < list->ControlCount(); ++i) list->GetControl(i)->SetVisible(true);
  }
  TKVXActivityController* controller = AView->Controller();
  if (controller == nullptr) return;
  const TKVXWindowViewMode defaultMode = GetDefaultViewMode();
  // Matched to kPlaylistModeStates by position alone. The array size catches a surplus value but
  // not a missing or swapped one, which would silently set the wrong state. For wvmSearch with
  // wvmNormal as the default, isDefaultMode is false, isDefaultOrSearchMode and isSearchMode are
  // true, and isSelectionMode and isSortingMode are false.
  const std::array<bool, kPlaylistModeStates.size()> values = {
      AMode == defaultMode,
      AMode == defaultMode || AMode == wvmSelection,
      AMode == defaultMode || AMode == wvmSorting,
      AMode == defaultMode || AMode == wvmSearch,
      AMode == wvmSelection,
      AMode == wvmSorting,
      AMode == wvmSearch,
      IsAddDialogAvailable(AMode),
      true,
      IsSortingTemplatesAvailable(AMode),
      IsToggleSortingModeAvailable(AMode),
  };
  for (size_t i = 0; i < values.size(); ++i) controller->SetState(kPlaylistModeStates[i], values[i]);
}

TKVXWindowViewMode TKVXPlaylistBasedWindowInfo::GetDefaultViewMode() { return wvmNormal; }

bool TKVXPlaylistBasedWindowInfo::IsAddDialogAvailable(TKVXWindowViewMode /*AMode*/) { return true; }

bool TKVXPlaylistBasedWindowInfo::IsSortingTemplatesAvailable(TKVXWindowViewMode AMode) { return AMode == wvmSorting; }

// Toggling needs two modes to move between, so a window whose default is already wvmSorting never
// offers it. With wvmNormal as the default, normal and sorting answer true, selection and search
// false.
bool TKVXPlaylistBasedWindowInfo::IsToggleSortingModeAvailable(TKVXWindowViewMode AMode) {
  return GetDefaultViewMode() != wvmSorting && (AMode == wvmNormal || AMode == wvmSorting);
}

// ---- TKVXMainWindowInfo --------------------------------------------------------------------------

TKVXMainWindowInfo* TKVXMainWindowInfo::Class() noexcept {
  // One object for the whole program, built at the first call. The repository holds this address
  // and PrepareData binds PlayPauseClick to it, so it has to outlive both the registration and the
  // controllers that keep the handler.
  static TKVXMainWindowInfo info;
  return &info;
}

bool TKVXMainWindowInfo::IsViewModeSupported(TKVXWindowViewMode /*AMode*/) { return true; }

void TKVXMainWindowInfo::PopulateBinders(const TZRLStringEnumProc& AProc) {
  inherited::PopulateBinders(AProc);
  Enumerate(AProc, {u"dialogs.playlist.action.showPlaylistChooser",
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
}

void TKVXMainWindowInfo::PopulateStates(const TZRLStringEnumProc& AProc) {
  inherited::PopulateStates(AProc);
  // UpdateStates sets each of these fourteen names; a state added here needs a value there too, or
  // this window gives it none.
  Enumerate(AProc, {u"dialogs.player.links.hasAlbumArt", u"dialogs.player.links.hasLiveLyrics",
                    u"dialogs.player.links.hasLyrics", u"dialogs.player.links.hasTempoControl",
                    u"dialogs.player.links.hasWaveform", u"dialogs.player.links.isAlbumArtDark",
                    u"dialogs.player.links.isEqActive", u"dialogs.player.links.isFastForward",
                    u"dialogs.player.links.isLoaded", u"dialogs.player.links.isPaused",
                    u"dialogs.player.links.isPlaying", u"dialogs.player.links.isRewind",
                    u"dialogs.player.links.isSleepTimerActive", u"dialogs.player.links.isURL"});
}

void TKVXMainWindowInfo::PopulateWarnings(const TZRLStringEnumProc& AProc) {
  inherited::PopulateWarnings(AProc);
  AProc(sWarningCommonPlaylistElements());
}

// The texts are fixed samples; what varies is IsPlaying. It lives in the controller rather than in
// this shared object, so two controllers can differ, and it is settled before UpdateStates reads
// it at the end.
void TKVXMainWindowInfo::PrepareData(TKVXBaseControl* AView, TKVXActivityController* AController) {
  inherited::PrepareData(AView, AController);
  // A value set before the screen was loaded (the preview renderer's) stays.
  if (AController->GetVariable(UnicodeString(kIsPlaying)).IsNull())
    AController->SetVariable(UnicodeString(kIsPlaying), Variant(false));

  AController->SetText(u"dialogs.player.value.title", u"Title");
  AController->SetText(u"dialogs.player.value.description", u"Artist - Album");
  AController->SetText(u"dialogs.player.value.queue", u"12 / 345");
  AController->SetText(u"dialogs.player.value.sleepTimer", u"-00:10:59");
  AController->SetText(u"dialogs.player.value.position", u"0:15:37");
  AController->SetText(u"dialogs.player.value.duration", u"1:09:56");

  AController->SetClickHandler(u"dialogs.player.action.playPause", MethodOf<&TKVXMainWindowInfo::PlayPauseClick>(this));

  AController->SetControllerClass(u"dialogs.player.value.albumArt", TKVXControllerAlbumArt::StaticClass());
  AController->SetControllerClass(u"dialogs.player.value.trackInfo", TKVXControllerTrackInfo::StaticClass());

  // dialogs.title and dialogs.description are standard elements rather than binders, so they are
  // addressed through the view; the names around them go to the controller.
  TKVXActivityController::SetText(AView, u"dialogs.title", u"Playlist Name");
  TKVXActivityController::SetText(AView, u"dialogs.description", u"31 / 0:00:00 / 70 MB");

  AController->SetText(u"dialogs.playlist.action.searchEdit", u"Text to find");
  AController->SetText(u"dialogs.player.value.liveLyrics", u"lyrics line 2\r\nlyrics line 3");
  AController->SetText(u"dialogs.player.value.lyrics", u"lyrics line 1\r\nlyrics line 2\r\nlyrics line 3");
  AController->SetText(u"dialogs.player.action.tempo", u"1.25 x");

  UpdateStates(AController);
}

TOwned<TKVXBaseControl> TKVXMainWindowInfo::LoadViewCore(TKVXSkinFiler* AFiler, TKVXActivityController* AController,
                                                         TKVXViewLayout& AViewLayout) {
  // The phone layouts are saved into the default schema, so they read it too: a phone file of an
  // older project would hide every edit made since.
  if (IsPhoneLayout(AFiler->ViewLayout())) {
    // Only the lookup of the schema moves to the default layout. The temporary reader shares the
    // skin and takes over the options, while AFiler, still set to the phone layout, creates and
    // loads the view.
    TKVXSkinFiler reader(AFiler->Skin(), vlDefault);
    reader.SetOptions(AFiler->Options());
    return LoadRootView(&reader, AFiler, GetName(), TKVXMainView::StaticClass(), AController, AViewLayout);
  }
  return LoadRootView(AFiler, AFiler, GetName(), TKVXMainView::StaticClass(), AController, AViewLayout);
}

void TKVXMainWindowInfo::SaveView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView) {
  // Mirrors LoadViewCore: vlPhonePortrait and vlPhoneLandscape are written as vlDefault, every
  // other layout as itself. Without the mapping an edit made in a phone layout would land in a
  // schema that LoadViewCore does not read.
  const TKVXViewLayout layout = IsPhoneLayout(AFiler->ViewLayout()) ? vlDefault : AFiler->ViewLayout();
  SaveRootView(AFiler, AView, GetName(), "mainView", layout);
}

void TKVXMainWindowInfo::PlayPauseClick(TObject* ASender) {
  // ASender must be the controller, not the button. A variable that was never set reads as not
  // playing, so the first click then stores true. UpdateStates runs after the change, because it
  // reads the variable again.
  auto* controller = As<TKVXActivityController>(ASender);
  controller->SetVariable(UnicodeString(kIsPlaying), Variant(!IsPlaying(controller)));
  UpdateStates(controller);
}

// Sets the whole group of player states each time, so the result does not depend on what was set
// before. Playing decides isPlaying, its opposite isPaused, hasAlbumArt and the picture itself;
// the remaining states are constants of the preview.
void TKVXMainWindowInfo::UpdateStates(TKVXActivityController* AController) {
  const bool playing = IsPlaying(AController);
  AController->SetState(u"dialogs.player.links.hasLiveLyrics", true);
  AController->SetState(u"dialogs.player.links.hasLyrics", true);
  AController->SetState(u"dialogs.player.links.hasTempoControl", true);
  AController->SetState(u"dialogs.player.links.hasWaveform", true);
  AController->SetState(u"dialogs.player.links.isAlbumArtDark", false);
  AController->SetState(u"dialogs.player.links.isLoaded", true);
  AController->SetState(u"dialogs.player.links.isPaused", !playing);
  AController->SetState(u"dialogs.player.links.isPlaying", playing);
  AController->SetState(u"dialogs.player.links.isFastForward", false);
  AController->SetState(u"dialogs.player.links.isEqActive", false);
  AController->SetState(u"dialogs.player.links.isRewind", false);
  AController->SetState(u"dialogs.player.links.isSleepTimerActive", false);
  AController->SetState(u"dialogs.player.links.isURL", false);
  AController->SetState(u"dialogs.player.links.hasAlbumArt", playing);
  // Null is passed while paused, in step with hasAlbumArt being false. The picture itself stays
  // with the holder behind DefaultAlbumArt, which answers null too before InitializeProjectWindows
  // has run.
  AController->SetImage(u"dialogs.player.value.albumArt", playing ? DefaultAlbumArt() : nullptr);
}

// ---- TKVXPlaylistCommonWindowInfo ----------------------------------------------------------------

TKVXPlaylistCommonWindowInfo* TKVXPlaylistCommonWindowInfo::Class() noexcept {
  static TKVXPlaylistCommonWindowInfo info;
  return &info;
}

bool TKVXPlaylistCommonWindowInfo::IsViewModeSupported(TKVXWindowViewMode /*AMode*/) { return true; }

void TKVXPlaylistCommonWindowInfo::PopulateWarnings(const TZRLStringEnumProc& AProc) {
  inherited::PopulateWarnings(AProc);
  AProc(sWarningCommonPlaylistScreen());
  AProc(sWarningCommonPlaylistElements());
}

// Narrows the playlist rule: even in wvmSorting this window reports no sorting templates, so
// isSortingTemplatesAvailable stays false in every mode.
bool TKVXPlaylistCommonWindowInfo::IsSortingTemplatesAvailable(TKVXWindowViewMode /*AMode*/) { return false; }

// ---- TKVXFileAddingWindowInfo --------------------------------------------------------------------

TKVXFileAddingWindowInfo* TKVXFileAddingWindowInfo::Class() noexcept {
  static TKVXFileAddingWindowInfo info;
  return &info;
}

void TKVXFileAddingWindowInfo::PrepareView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView,
                                           TKVXActivityController* AController) {
  // SelectViewMode works on dialogs.playlist.list and not on the file chooser's list, so these
  // three rows need not be in place before the inherited part, and no mode hides any of them.
  inherited::PrepareView(AFiler, AView, AController);
  if (TKVXSkinnedListView* list = FindListWithoutRows(AView, u"dialogs.fileChooser.list")) {
    for (const std::u16string_view item :
         {u"filedialog.files.banner", u"filedialog.files.item", u"filedialog.files.item.checked"})
      list->AddItem(AFiler, item);
  }
  AController->SetText(u"dialogs.fileChooser.label.name", u"Folder Name");
  AController->SetText(u"dialogs.fileChooser.label.path", u"Full path to current folder");
}

// The inherited method is not called, so these eight names are the whole answer and
// dialogs.action.menu is not among them; PopulateStates below does include the inherited names.
void TKVXFileAddingWindowInfo::PopulateBinders(const TZRLStringEnumProc& AProc) {
  Enumerate(AProc, {u"dialogs.fileChooser.action.add", u"dialogs.fileChooser.action.apply",
                    u"dialogs.fileChooser.action.levelUp", u"dialogs.fileChooser.action.select",
                    u"dialogs.fileChooser.action.home", u"dialogs.fileChooser.action.menu",
                    u"dialogs.fileChooser.label.name", u"dialogs.fileChooser.label.path"});
}

void TKVXFileAddingWindowInfo::PopulateStates(const TZRLStringEnumProc& AProc) {
  inherited::PopulateStates(AProc);
  Enumerate(AProc, {u"dialogs.fileChooser.links.isRoot", u"dialogs.fileChooser.state.multiselect"});
}

void TKVXFileAddingWindowInfo::PrepareData(TKVXBaseControl* AView, TKVXActivityController* AController) {
  inherited::PrepareData(AView, AController);
  AController->SetState(u"dialogs.fileChooser.links.isRoot", false);
  AController->SetState(u"dialogs.fileChooser.state.multiselect", true);
  TKVXActivityController::SetText(AView, u"dialogs.title", u"Folder Name");
  TKVXActivityController::SetText(AView, u"dialogs.description", u"Full path to current folder");
}

// ---- TKVXFileInfoWindowInfo ----------------------------------------------------------------------

TKVXFileInfoWindowInfo* TKVXFileInfoWindowInfo::Class() noexcept {
  static TKVXFileInfoWindowInfo info;
  return &info;
}

void TKVXFileInfoWindowInfo::PrepareView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView,
                                         TKVXActivityController* AController) {
  // Set before anything else, because UpdateStates looks for the pager under this view, first when
  // PrepareData runs and later on each page change.
  FCurrentView = AView;
  inherited::PrepareView(AFiler, AView, AController);
}

void TKVXFileInfoWindowInfo::PopulateBinders(const TZRLStringEnumProc& AProc) {
  inherited::PopulateBinders(AProc);
  Enumerate(AProc, {u"dialogs.fileinfo.action.copyToClipboard",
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
                    u"dialogs.fileinfo.value.year"});
}

void TKVXFileInfoWindowInfo::PopulateStates(const TZRLStringEnumProc& AProc) {
  inherited::PopulateStates(AProc);
  Enumerate(AProc, {u"dialogs.fileinfo.links.hasAlbumArt", u"dialogs.fileinfo.links.isBasicVisible",
                    u"dialogs.fileinfo.links.isLyricsVisible", u"dialogs.fileinfo.links.isURL"});
}

void TKVXFileInfoWindowInfo::PopulateStandardElements(TKVXElementMap* AMap) {
  inherited::PopulateStandardElements(AMap);
  // The pager brings two companion names, one for each page, which TryGetCompanions hands out.
  // Their order matches the page indexes that UpdateStates tests: basic is 0 and lyrics 1.
  AMap->Add(u"dialogs.fileinfo.tabs", TKVXSkinnedPager::StaticClass(), {u"fileinfo.basic", u"fileinfo.lyrics"});
  AMap->Add(u"dialogs.fileinfo.tabs.tab1", TKVXSkinnedButton::StaticClass());
  AMap->Add(u"dialogs.fileinfo.tabs.tab2", TKVXSkinnedButton::StaticClass());
}

void TKVXFileInfoWindowInfo::PrepareData(TKVXBaseControl* AView, TKVXActivityController* AController) {
  inherited::PrepareData(AView, AController);
  AController->SetPager(AView, u"dialogs.fileinfo.tabs", {u"Basic", u"Lyrics"},
                        MethodOf<&TKVXFileInfoWindowInfo::PageChanged>(this));
  static constexpr std::pair<const char16_t*, const char16_t*> kTexts[] = {
      {u"dialogs.fileinfo.label.album", u"Album:"},
      {u"dialogs.fileinfo.label.artist", u"Artist:"},
      {u"dialogs.fileinfo.label.duration", u"Duration:"},
      {u"dialogs.fileinfo.label.format", u"Format:"},
      {u"dialogs.fileinfo.label.genre", u"Genre:"},
      {u"dialogs.fileinfo.label.quality", u"Quality:"},
      {u"dialogs.fileinfo.label.size", u"Size:"},
      {u"dialogs.fileinfo.label.title", u"Title:"},
      {u"dialogs.fileinfo.label.year", u"Year:"},
      {u"dialogs.fileinfo.value.album", u"Album"},
      {u"dialogs.fileinfo.value.artist", u"Artist"},
      {u"dialogs.fileinfo.value.duration", u"1:12:32"},
      {u"dialogs.fileinfo.value.filepath", u"/storage/sdcard/Music/artist/album 1/1 track.mp3"},
      {u"dialogs.fileinfo.value.format", u"MP3"},
      {u"dialogs.fileinfo.value.genre", u"Genre"},
      {u"dialogs.fileinfo.value.quality", u"44 KHz, Stereo, 256 kbps"},
      {u"dialogs.fileinfo.value.size", u"139.84 MB"},
      {u"dialogs.fileinfo.value.title", u"Title"},
      {u"dialogs.fileinfo.value.year", u"2021"},
      {u"dialogs.fileinfo.value.lyricist", u"Lyrics Author"},
      {u"dialogs.fileinfo.value.lyrics", u"Here is displaying lyrics for the song"},
  };
  for (const auto& [binder, text] : kTexts) AController->SetText(binder, text);
  UpdateStates(AController);
}

// The pager is looked up anew each time, so one that was deleted or added since is taken into
// account. With it on page 1, isBasicVisible is false and isLyricsVisible true; without it both
// are true and both contents show.
void TKVXFileInfoWindowInfo::UpdateStates(TKVXActivityController* AController) {
  const TKVXSkinnedPager* pager = FindPager(FCurrentView.get(), u"dialogs.fileinfo.tabs");
  AController->SetState(u"dialogs.fileinfo.links.hasAlbumArt", true);
  AController->SetState(u"dialogs.fileinfo.links.isBasicVisible", PageShows(pager, 0));
  AController->SetState(u"dialogs.fileinfo.links.isLyricsVisible", PageShows(pager, 1));
  AController->SetState(u"dialogs.fileinfo.links.isURL", false);
}

// The sender here is a control, unlike the click handlers, which receive the controller itself.
// The controller is reached through it, and a control without one leaves the states unchanged.
void TKVXFileInfoWindowInfo::PageChanged(TObject* ASender) {
  if (TKVXActivityController* controller = As<TKVXBaseControl>(ASender)->Controller()) UpdateStates(controller);
}

// ---- TKVXDSPManagerWindowInfo --------------------------------------------------------------------

TKVXDSPManagerWindowInfo* TKVXDSPManagerWindowInfo::Class() noexcept {
  // Holds FCurrentView and FEqualizerStyle for every DSP view, so a style chosen in one preview is
  // still in force when the next is loaded.
  static TKVXDSPManagerWindowInfo info;
  return &info;
}

void TKVXDSPManagerWindowInfo::PrepareView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView,
                                           TKVXActivityController* AController) {
  FCurrentView = AView;
  inherited::PrepareView(AFiler, AView, AController);
}

void TKVXDSPManagerWindowInfo::ConvertView(TKVXBaseControl* AView) {
  inherited::ConvertView(AView);
  // Runs at each preparation but adds the button only once, since CheckCreate first searches the
  // view for one bound to the same name. The button's visibility is linked to hasMusicFX, which
  // UpdateEqualizerStates sets to true.
  TKVXConvertView::CheckCreate(AView, TKVXSkinnedButton::StaticClass(), u"dialogs.dsp.action.musicFX",
                               u"dialogs.dsp.links.hasMusicFX");
}

void TKVXDSPManagerWindowInfo::PopulateBinders(const TZRLStringEnumProc& AProc) {
  inherited::PopulateBinders(AProc);
  Enumerate(AProc, {u"dialogs.dsp.label.balance", u"dialogs.dsp.label.balance_title", u"dialogs.dsp.value.balance",
                    u"dialogs.dsp.label.speed", u"dialogs.dsp.label.speed_title", u"dialogs.dsp.value.speed",
                    u"dialogs.dsp.label.tracking", u"dialogs.dsp.action.auto", u"dialogs.dsp.action.musicFX",
                    u"dialogs.dsp.action.switch", u"dialogs.dsp.action.toggleEqStyle"});
}

void TKVXDSPManagerWindowInfo::PopulateStates(const TZRLStringEnumProc& AProc) {
  inherited::PopulateStates(AProc);
  Enumerate(AProc, {u"dialogs.dsp.links.isEqActive", u"dialogs.dsp.links.isEqVisible",
                    u"dialogs.dsp.links.isNewEqStyle", u"dialogs.dsp.links.hasMusicFX"});
}

void TKVXDSPManagerWindowInfo::PopulateStandardElements(TKVXElementMap* AMap) {
  inherited::PopulateStandardElements(AMap);
  AMap->Add(u"dialogs.dsp.tabs", TKVXSkinnedPager::StaticClass(), {u"dspmanager.basic", u"dspmanager.equalizer"});
  AMap->Add(u"dialogs.dsp.tabs.tab1", TKVXSkinnedButton::StaticClass());
  AMap->Add(u"dialogs.dsp.tabs.tab2", TKVXSkinnedButton::StaticClass());
  AMap->Add(u"dialogs.dsp.value.curve", TKVXSkinnedEqualizerDisplay::StaticClass());
  AMap->Add(u"dialogs.dsp.value.preamp", TKVXSkinnedSlider::StaticClass());
  // Yields dialogs.dsp.value.band1 to dialogs.dsp.value.band10, and the next loop the matching
  // labels, twenty entries together. The loops include 10, as the bands count from 1.
  for (int32_t band = 1; band <= 10; ++band)
    AMap->Add(u"dialogs.dsp.value.band" + IntToStr(band), TKVXSkinnedSlider::StaticClass());
  for (int32_t band = 1; band <= 10; ++band)
    AMap->Add(u"dialogs.dsp.label.band" + IntToStr(band), TKVXSkinnedLabel::StaticClass());
}

void TKVXDSPManagerWindowInfo::PrepareData(TKVXBaseControl* AView, TKVXActivityController* AController) {
  inherited::PrepareData(AView, AController);
  // Basic becomes page 0 and Equalizer page 1, the index UpdateEqualizerStates tests.
  AController->SetPager(AView, u"dialogs.dsp.tabs", {u"Basic", u"Equalizer"},
                        MethodOf<&TKVXDSPManagerWindowInfo::PageChanged>(this));
  TKVXActivityController::SetText(AView, u"dialogs.title", u"Title");
  TKVXActivityController::SetText(AView, u"dialogs.description", u"Description");
  AController->SetText(u"dialogs.dsp.label.balance", u"0");
  AController->SetText(u"dialogs.dsp.label.balance_title", u"Balance");
  AController->SetText(u"dialogs.dsp.label.speed_title", u"Playback Speed");
  AController->SetText(u"dialogs.dsp.label.speed", u"x1.0");
  // Set only here: UpdateEqualizerStates leaves isEqActive alone, so page changes and style
  // toggles do not touch it.
  AController->SetState(u"dialogs.dsp.links.isEqActive", true);
  AController->SetClickHandler(u"dialogs.dsp.action.toggleEqStyle",
                               MethodOf<&TKVXDSPManagerWindowInfo::ToggleEqualizerStyle>(this));
  UpdateEqualizerStates(AController);
}

void TKVXDSPManagerWindowInfo::UpdateEqualizerStates(TKVXActivityController* AController) {
  // isEqVisible is true on page 1 and also when the view has no pager, where the equalizer has no
  // tab to wait for. isNewEqStyle is true for style 1 and false for style 0.
  const TKVXSkinnedPager* pager = FindPager(FCurrentView.get(), u"dialogs.dsp.tabs");
  AController->SetState(u"dialogs.dsp.links.isEqVisible", PageShows(pager, 1));
  AController->SetState(u"dialogs.dsp.links.isNewEqStyle", FEqualizerStyle == 1);
  AController->SetState(u"dialogs.dsp.links.hasMusicFX", true);
}

void TKVXDSPManagerWindowInfo::PageChanged(TObject* ASender) {
  if (TKVXActivityController* controller = As<TKVXBaseControl>(ASender)->Controller())
    UpdateEqualizerStates(controller);
}

void TKVXDSPManagerWindowInfo::ToggleEqualizerStyle(TObject* ASender) {
  // Switches between 0 and 1, as (0 + 1) % 2 is 1 and (1 + 1) % 2 is 0.
  FEqualizerStyle = (FEqualizerStyle + 1) % 2;
  UpdateEqualizerStates(As<TKVXActivityController>(ASender));
}

// ---- TKVXNavigatorWindowInfo ---------------------------------------------------------------------

TKVXNavigatorWindowInfo* TKVXNavigatorWindowInfo::Class() noexcept {
  static TKVXNavigatorWindowInfo info;
  return &info;
}

void TKVXNavigatorWindowInfo::PrepareView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView,
                                          TKVXActivityController* /*AController*/) {
  // The inherited PrepareView is not called, so neither ConvertView nor SelectViewMode runs from
  // here; a conversion added for this window would need its own call.
  if (TKVXSkinnedListView* list = FindListWithoutRows(AView, u"navigator.list")) {
    // AddItem returns the new row, and the title is set inside that row alone. The command and the
    // tab row use the same element name, so setting it on the whole view could not give them
    // different texts.
    TKVXActivityController::SetText(list->AddItem(AFiler, u"navigator.command"), u"navigator.tab.title", u"Home");
    list->AddItem(AFiler, u"navigator.separator");
    TKVXActivityController::SetText(list->AddItem(AFiler, u"navigator.tab"), u"navigator.tab.title", u"Playlist 1");
    list->AddItem(AFiler, u"navigator.tab.new");
  }
  TKVXActivityController::SetText(AView, u"navigator.action.exit", u"Exit");
  // Comes after the rows, because the badge is offered as an element of the navigator.command row
  // and so may sit inside one.
  TKVXActivityController::SetText(AView, u"navigator.tab.badge", u"99+");
}

void TKVXNavigatorWindowInfo::PopulateStandardElements(TKVXElementMap* AMap) {
  inherited::PopulateStandardElements(AMap);
  AMap->Add(u"navigator.action.settings", TKVXSkinnedButton::StaticClass());
}

void TKVXNavigatorWindowInfo::PopulateItemStandardElements(const UnicodeString& AItemName, TKVXElementMap* AMap) {
  inherited::PopulateItemStandardElements(AItemName, AMap);
  // An exact match, unlike the playlist's search for a part of the name, so navigator.tab and the
  // other rows get no badge offered.
  if (AItemName == u"navigator.command") AMap->Add(u"navigator.tab.badge", TKVXSkinnedLabel::StaticClass());
}

TOwned<TKVXBaseControl> TKVXNavigatorWindowInfo::LoadViewCore(TKVXSkinFiler* AFiler,
                                                              TKVXActivityController* AController,
                                                              TKVXViewLayout& AViewLayout) {
  TOwned<TKVXBaseControl> view =
      LoadRootView(AFiler, AFiler, GetName(), TKVXNavigatorView::StaticClass(), AController, AViewLayout);
  // Set after loading, so it prevails over a name read from the schema.
  view->SetName(GetName());
  return view;
}

void TKVXNavigatorWindowInfo::SaveView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView) {
  // Only a navigator view is the navigator's root: anything else raises the invalid cast.
  TKVXNavigatorView* navigator = As<TKVXNavigatorView>(AView);
  // The root element takes the container's class name although the object is a navigator view;
  // loading is not misled, since LoadRootView is told the class and does not derive it from the
  // element. Phone layouts are kept, without the main window's mapping.
  SaveRootView(AFiler, navigator, GetName(), TKVXBaseControl::GetControlClass(TKVXSkinnedContainer::StaticClass()),
               AFiler->ViewLayout());
}

// ---- TKVXWindowInfoRepository --------------------------------------------------------------------

void TKVXWindowInfoRepository::Register(TKVXWindowInfoClass AClass) { Registry().push_back(AClass); }

// Takes out the first entry equal to AClass and ignores one that is not registered. Register does
// not check for duplicates, so an info registered twice needs two calls. Erasing lowers the index
// of each later entry by one.
void TKVXWindowInfoRepository::Unregister(TKVXWindowInfoClass AClass) {
  std::vector<TKVXWindowInfoClass>& registry = Registry();
  const auto found = std::find(registry.begin(), registry.end(), AClass);
  if (found != registry.end()) registry.erase(found);
  if (registry.empty()) registry.shrink_to_fit();
}

int32_t TKVXWindowInfoRepository::GetCount() noexcept { return static_cast<int32_t>(Registry().size()); }

TKVXWindowInfoClass TKVXWindowInfoRepository::GetItem(int32_t Index) {
  // The negative test has to precede the cast to size_t, which would turn -1 into a huge index.
  // With six infos registered, 0 to 5 are valid; an empty registry refuses every index.
  if (Index < 0 || Index >= GetCount())
    throw EArgumentOutOfRangeException(Format(u"List index out of bounds (%d)", {Index}));
  return Registry()[static_cast<size_t>(Index)];
}

// Compares without regard to case and returns the first match in registration order. When nothing
// matches, AInfo keeps its old value, so callers must look at the result.
bool TKVXWindowInfoRepository::GetByName(std::u16string_view AName, TKVXWindowInfoClass& AInfo) {
  for (TKVXWindowInfoClass info : Registry())
    if (AnsiSameText(info->GetName(), AName)) {
      AInfo = info;
      return true;
    }
  return false;
}

// ---- TKVXConvertView -----------------------------------------------------------------------------

bool TKVXConvertView::HasElement(TKVXBaseControl* AView, TKVXBaseControlClass AElementClass,
                                 std::u16string_view AElementBinder) {
  // Class and binder must both match, so a label bound to the same name does not count as the
  // button; a descendant of the class does. The view itself is tested first, then its children
  // with everything below them, stopping at the first hit.
  if (AView->InheritsFrom(AElementClass) && AnsiSameText(AView->Bindings()->Binder(), AElementBinder)) return true;
  for (int32_t i = 0; i < AView->ControlCount(); ++i)
    if (HasElement(AView->GetControl(i), AElementClass, AElementBinder)) return true;
  return false;
}

void TKVXConvertView::CheckCreate(TKVXBaseControl* AView, TKVXBaseControlClass AElementClass,
                                  const UnicodeString& AElementBinder, const UnicodeString& ALinkVisibility) {
  if (HasElement(AView, AElementClass, AElementBinder)) return;
  TKVXBaseControl* element = TKVXBaseControl::Create(AElementClass, AView, u"");
  element->Bindings()->SetBinder(AElementBinder);
  element->Bindings()->SetLinkVisibility(ALinkVisibility);
  element->PlaceInfo()->Size()->SetHeight(80);
  element->PlaceInfo()->Size()->SetWidth(80);
}

// ---- The screens' start and end ------------------------------------------------------------------

TKVXSmartImage* DefaultAlbumArt() noexcept { return AlbumArtHolder().get(); }

void InitializeProjectWindows() {
  // Filled as a local and moved into the holder only afterwards, so an exception while loading
  // leaves the holder as it was and no window registered.
  TOwned<TKVXSmartImage> picture = MakeOwned<TKVXSmartImage>();
  // A build without its generated pictures shows an empty album art.
  if (const TResourceEntry* entry = FindResource(HInstance(), u"DEFAULT_ALBUM_ART", u"PNG")) {
    TReadOnlyMemoryStream stream(entry->Data, static_cast<int64_t>(entry->Size));
    picture->LoadFromStream(&stream);
  }
  AlbumArtHolder() = std::move(picture);
  // The order here is the order of the indexes GetItem takes, from the DSP manager at 0 to the
  // common playlist at 5 when the registry starts empty. Calling this twice would list each window
  // twice.
  for (TKVXWindowInfoClass info : std::initializer_list<TKVXWindowInfoClass>{
           TKVXDSPManagerWindowInfo::Class(), TKVXFileAddingWindowInfo::Class(), TKVXFileInfoWindowInfo::Class(),
           TKVXMainWindowInfo::Class(), TKVXNavigatorWindowInfo::Class(), TKVXPlaylistCommonWindowInfo::Class()})
    info->Register();
}

// Each info is found by its value, so this order need not mirror that of registration. The picture
// goes last; pointers obtained from DefaultAlbumArt must not be used after that.
void FinalizeProjectWindows() {
  for (TKVXWindowInfoClass info : std::initializer_list<TKVXWindowInfoClass>{
           TKVXPlaylistCommonWindowInfo::Class(), TKVXNavigatorWindowInfo::Class(), TKVXFileAddingWindowInfo::Class(),
           TKVXFileInfoWindowInfo::Class(), TKVXDSPManagerWindowInfo::Class(), TKVXMainWindowInfo::Class()})
    info->Unregister();
  AlbumArtHolder().Free();
}
