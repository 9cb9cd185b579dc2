#include "ThemeEditor/KVX.Skin.Upgrade.h"

#include <functional>
#include <vector>

#include "Platform/System/Format.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

ZRL_IMPLEMENT_CLASS(TKVXSkinConverterCore)
ZRL_IMPLEMENT_CLASS(TKVXSkinConverter2700To2800)
ZRL_IMPLEMENT_CLASS(TKVXSkinConverter2850To2900)
ZRL_IMPLEMENT_CLASS(TKVXSkinConverter2900To3000)
ZRL_IMPLEMENT_CLASS(TKVXSkinConverter3000To3200)
ZRL_IMPLEMENT_CLASS(TKVXSkinConverter)

namespace {

// ---- The tables of the 2800 step, keyed by a view's old name ----
//
// The new names and binders are the element ids and binders of the player's screens as the editor
// describes them; the views of screens the editor has no description for (exporting a playlist,
// the sleep timer) follow the same pattern. docs/upgrade.md lists each value with its screen.

struct TRow {
  std::u16string_view OldName;
  std::u16string_view Value;
};

// The new name.
constexpr TRow kNames[] = {
    // The navigator.
    {u"lvNavigator", u"navigator.list"},
    {u"btnAbout", u"navigator.action.settings"},
    {u"btnExit", u"navigator.action.exit"},
    {u"btnAdd", u"navigator.tab.action.add"},
    {u"btnDelete", u"navigator.tab.action.delete"},
    {u"slText", u"navigator.tab.title"},
    {u"scState", u"navigator.tab.badge"},
    // Every dialog's title, description and back button.
    {u"qfiCaption", u"dialogs.title"},
    {u"lbCaption", u"dialogs.title"},
    {u"lbSchedulerTitle", u"dialogs.title"},
    {u"lbTitle", u"dialogs.title"},
    {u"tvTitle", u"dialogs.title"},
    {u"qfiDescription", u"dialogs.description"},
    {u"lbCaptionNotes", u"dialogs.description"},
    {u"lbSchedulerDescription", u"dialogs.description"},
    {u"lbDescription", u"dialogs.description"},
    {u"tvSubTitle", u"dialogs.description"},
    {u"qfiBackButton", u"dialogs.action.back"},
    {u"btnBackButton", u"dialogs.action.back"},
    {u"btnSchedulerBackButton", u"dialogs.action.back"},
    {u"btnReturn", u"dialogs.action.back"},
    // File information.
    {u"qfiTabs", u"dialogs.fileinfo.tabs"},
    {u"qfiTabBasic", u"dialogs.fileinfo.tabs.tab1"},
    {u"qfiTabLyrics", u"dialogs.fileinfo.tabs.tab2"},
    // Exporting a playlist.
    {u"btnSave", u"dialogs.exportplaylist.action.save"},
    {u"lbFormats", u"dialogs.exportplaylist.label.formats"},
    {u"lbFormatsWarning", u"dialogs.exportplaylist.label.formatsWarning"},
    {u"rbSaveToTavuBPL", u"dialogs.exportplaylist.value.toNative"},
    {u"rbSaveToM3U8", u"dialogs.exportplaylist.value.toM3U8"},
    {u"lbTargetNotes", u"dialogs.exportplaylist.label.targetNotes"},
    {u"edPlaylistName", u"dialogs.exportplaylist.value.name"},
    // The sleep timer.
    {u"lbSchedulerSleepTitle", u"dialogs.sleepTimer.label.title"},
    {u"lbSchedulerSleepStatus", u"dialogs.sleepTimer.label.status"},
    {u"rbSchedulerSleepEventAtElapsedTime", u"dialogs.sleepTimer.value.atElapsedTime"},
    {u"rbSchedulerSleepEventAtChosenTime", u"dialogs.sleepTimer.value.atChosenTime"},
    {u"rbSchedulerSleepEventAtEndOfTrack", u"dialogs.sleepTimer.value.atEndOfTrack"},
    {u"rbSchedulerSleepEventAtEndOfPlaylist", u"dialogs.sleepTimer.value.atEndOfPlaylist"},
    {u"btnSchedulerSleepSwitch", u"dialogs.sleepTimer.action.switch"},
    // The file dialog and its rows.
    {u"lvFileDlgListView", u"dialogs.fileChooser.list"},
    {u"fdiText", u"fileChooser.label.text"},
    {u"fdiItemType", u"fileChooser.mark.type"},
    {u"fdiCheckBox", u"fileChooser.mark.checkBox"},
    // The sound settings.
    {u"tabs", u"dialogs.dsp.tabs"},
    {u"tabBasic", u"dialogs.dsp.tabs.tab1"},
    {u"tabEqualizer", u"dialogs.dsp.tabs.tab2"},
    {u"edEqDisplay", u"dialogs.dsp.value.curve"},
    {u"slEqPreamp", u"dialogs.dsp.value.preamp"},
    {u"slEqBand1", u"dialogs.dsp.value.band1"},
    {u"slEqBand2", u"dialogs.dsp.value.band2"},
    {u"slEqBand3", u"dialogs.dsp.value.band3"},
    {u"slEqBand4", u"dialogs.dsp.value.band4"},
    {u"slEqBand5", u"dialogs.dsp.value.band5"},
    {u"slEqBand6", u"dialogs.dsp.value.band6"},
    {u"slEqBand7", u"dialogs.dsp.value.band7"},
    {u"slEqBand8", u"dialogs.dsp.value.band8"},
    {u"slEqBand9", u"dialogs.dsp.value.band9"},
    {u"slEqBand10", u"dialogs.dsp.value.band10"},
    // The playlists and their rows.
    {u"lvPlaylist", u"dialogs.playlist.list"},
    {u"item", u"playlist.item"},
    {u"slGroupName", u"playlist.label.text"},
    {u"slGroupCount", u"playlist.label.count"},
    {u"pliCheckBox", u"playlist.mark.checkBox"},
    {u"pliDragZone", u"playlist.mark.dragZone"},
    {u"scGroupExpand", u"playlist.mark.expand"},
};

// The binder. The menu button's depends on the file (kMenuBinder).
constexpr TRow kBinders[] = {
    {u"btnShowNavigator", u"dialogs.action.navigator"},
    // File information.
    {u"qfiCopyToClipboard", u"dialogs.fileinfo.action.copyToClipboard"},
    {u"qfiAlbum", u"dialogs.fileinfo.label.album"},
    {u"qfiArtist", u"dialogs.fileinfo.label.artist"},
    {u"qfiDuration", u"dialogs.fileinfo.label.duration"},
    {u"qfiFormat", u"dialogs.fileinfo.label.format"},
    {u"qfiGenre", u"dialogs.fileinfo.label.genre"},
    {u"qfiQuality", u"dialogs.fileinfo.label.quality"},
    {u"qfiSize", u"dialogs.fileinfo.label.size"},
    {u"qfiTitle", u"dialogs.fileinfo.label.title"},
    {u"qfiYear", u"dialogs.fileinfo.label.year"},
    {u"qfiAlbumValue", u"dialogs.fileinfo.value.album"},
    {u"qfiArtistValue", u"dialogs.fileinfo.value.artist"},
    {u"qfiDurationValue", u"dialogs.fileinfo.value.duration"},
    {u"qfiFilePathValue", u"dialogs.fileinfo.value.filepath"},
    {u"qfiFormatValue", u"dialogs.fileinfo.value.format"},
    {u"qfiGenreValue", u"dialogs.fileinfo.value.genre"},
    {u"qfiQualityValue", u"dialogs.fileinfo.value.quality"},
    {u"qfiSizeValue", u"dialogs.fileinfo.value.size"},
    {u"qfiTitleValue", u"dialogs.fileinfo.value.title"},
    {u"qfiYearValue", u"dialogs.fileinfo.value.year"},
    {u"qfiLyrics", u"dialogs.fileinfo.value.lyrics"},
    {u"qfiCAD", u"dialogs.fileinfo.value.albumArt"},
    // The file dialog.
    {u"btnFileDlgOk", u"dialogs.fileChooser.action.apply"},
    {u"btnFileDlgLevelUP", u"dialogs.fileChooser.action.levelUp"},
    {u"btnFileDlgSelect", u"dialogs.fileChooser.action.select"},
    {u"btnGotoSd", u"dialogs.fileChooser.action.home"},
    {u"tvFileDlgDirName", u"dialogs.fileChooser.label.name"},
    {u"tvFileDlgPath", u"dialogs.fileChooser.label.path"},
    // The sound settings: the speed's caption and value as the balance's.
    {u"lbBalance", u"dialogs.dsp.label.balance"},
    {u"slEqBalance", u"dialogs.dsp.value.balance"},
    {u"lbPlaybackSpeed", u"dialogs.dsp.label.speed_title"},
    {u"lbPlaybackSpeedValue", u"dialogs.dsp.label.speed"},
    {u"slPlaybackSpeed", u"dialogs.dsp.value.speed"},
    {u"tvEqTrackingSliderInfo", u"dialogs.dsp.label.tracking"},
    {u"btnEqStyle", u"dialogs.dsp.action.toggleEqStyle"},
    {u"btnEqAuto", u"dialogs.dsp.action.auto"},
    {u"btnEqSwitch", u"dialogs.dsp.action.switch"},
    // The player.
    {u"btnPlay", u"dialogs.player.action.playPause"},
    {u"btnPause", u"dialogs.player.action.playPause"},
    {u"btnNext", u"dialogs.player.action.next"},
    {u"btnPrev", u"dialogs.player.action.prev"},
    {u"btnRepeat", u"dialogs.player.action.repeat"},
    {u"btnShuffle", u"dialogs.player.action.shuffle"},
    {u"sbSeekBar", u"dialogs.player.action.seeking"},
    {u"tcQueueInfo", u"dialogs.player.value.queue"},
    {u"tcSongName", u"dialogs.player.value.title"},
    {u"tcSongInfo", u"dialogs.player.value.description"},
    {u"tcTrackPosition", u"dialogs.player.value.position"},
    {u"tcTrackDuration", u"dialogs.player.value.duration"},
    {u"ivCAD", u"dialogs.player.value.albumArt"},
    // The playlists.
    {u"btnPLMenu", u"dialogs.action.menu"},
    {u"btnPLNavigator", u"dialogs.action.navigator"},
    {u"btnPLAdd", u"dialogs.playlist.action.add"},
    {u"btnPLSelectAll", u"dialogs.playlist.action.selectAll"},
    {u"pbPLScanningProgress", u"dialogs.playlist.value.progress"},
    {u"btnPLDeleteSelected", u"dialogs.playlist.action.delete"},
    {u"btnPLDeleteMode", u"dialogs.playlist.action.toggleDeleteMode"},
    {u"btnPLSortMode", u"dialogs.playlist.action.toggleSortingMode"},
    {u"btnPLSearchMode", u"dialogs.playlist.action.toggleSearchMode"},
    {u"btnPLSortByTitle", u"dialogs.playlist.action.sortByDisplayText"},
    {u"btnPLSortByTitleReverse", u"dialogs.playlist.action.sortByDisplayTextInverted"},
    {u"btnPLSortMore", u"dialogs.playlist.action.sortMenu"},
    {u"btnPLRandomize", u"dialogs.playlist.action.randomize"},
    {u"btnPLSearchExit", u"dialogs.playlist.action.searchCancel"},
    {u"btnPLSearchEdit", u"dialogs.playlist.action.searchEdit"},
};

// A row whose value depends on where the view is: Value in general, Special where the condition
// holds (for the menu button: in a file whose name holds "main"; for the playlist's buttons: inside
// the playlist's bottom panel).
struct TConditionalRow {
  std::u16string_view OldName;
  std::u16string_view Value;
  std::u16string_view Special;
};

constexpr TConditionalRow kMenuBinder = {u"btnMenu", u"dialogs.action.menu", u"dialogs.player.action.playingTrackMenu"};

// The highlight expression ("bHighlight").
constexpr TRow kHighlights[] = {
    {u"btnPLDeleteMode", u"dialogs.playlist.links.isSelectionMode"},
    {u"btnPLSortMode", u"dialogs.playlist.links.isSortingMode"},
};

// The visibility expression ("bVisibility"), and the two that depend on the bottom panel.
constexpr TRow kVisibilities[] = {
    {u"btnEqAuto", u"dialogs.dsp.links.isEqVisible"},
    {u"btnEqSwitch", u"dialogs.dsp.links.isEqVisible"},
    {u"btnEqStyle", u"dialogs.dsp.links.isEqVisible"},
    {u"cntEqDisplay", u"dialogs.dsp.links.isNewEqStyle"},
    {u"cntEqSliders", u"!dialogs.dsp.links.isNewEqStyle"},
    {u"btnPlay", u"!dialogs.player.links.isPlaying"},
    {u"btnPause", u"dialogs.player.links.isPlaying"},
    {u"btnPLSelectAll", u"dialogs.playlist.links.isSelectionMode"},
    {u"btnPLDeleteSelected", u"dialogs.playlist.links.isSelectionMode"},
    {u"btnPLDeleteMode", u"dialogs.playlist.links.isDefaultOrSelectionMode"},
    {u"btnPLSortMode", u"dialogs.playlist.links.isToggleSortingModeAvailable"},
    {u"btnPLSortByTitle", u"dialogs.playlist.links.isSortingTemplatesAvailable"},
    {u"btnPLSortByTitleReverse", u"dialogs.playlist.links.isSortingTemplatesAvailable"},
    {u"btnPLSortMore", u"dialogs.playlist.links.isSortingTemplatesAvailable"},
    {u"btnPLRandomize", u"dialogs.playlist.links.isSortingTemplatesAvailable"},
    {u"btnPLSearchEdit", u"dialogs.playlist.links.isSearchMode"},
    {u"btnPLSearchExit", u"dialogs.playlist.links.isSearchMode"},
};

constexpr TConditionalRow kBottomPanelVisibilities[] = {
    {u"btnPLAdd", u"dialogs.playlist.links.isAddDialogAvailable",
     u"dialogs.playlist.links.isAddDialogAvailable and dialogs.playlist.links.isDefaultMode"},
    {u"btnPLSearchMode", u"dialogs.playlist.links.isSearchAvailable",
     u"dialogs.playlist.links.isSearchAvailable and dialogs.playlist.links.isDefaultMode"},
};

constexpr std::u16string_view kBottomPanel = u"pnlPLBottom";

constexpr std::u16string_view kTintForControls = u"playlist_playable_track_tint_for_controls";

template <size_t N>
std::u16string_view Lookup(const TRow (&ATable)[N], std::u16string_view AOldName) noexcept {
  for (const TRow& row : ATable)
    if (row.OldName == AOldName) return row.Value;
  return {};
}

std::u16string_view Lookup(const TConditionalRow& ARow, std::u16string_view AOldName, bool ASpecial) noexcept {
  if (ARow.OldName != AOldName) return {};
  return ASpecial ? ARow.Special : ARow.Value;
}

template <size_t N>
std::u16string_view Lookup(const TConditionalRow (&ATable)[N], std::u16string_view AOldName, bool ASpecial) noexcept {
  for (const TConditionalRow& row : ATable)
    if (std::u16string_view value = Lookup(row, AOldName, ASpecial); !value.empty()) return value;
  return {};
}

// ---- Names of elements and files the steps look for ----

constexpr std::string_view kDragSortListClass = "com.tavu.skinengine.controls.SkinnedDragSortListView";
constexpr std::string_view kPlaylistItemClass = "com.tavu.skinengine.controls.SkinnedPlaylistItem";
constexpr std::string_view kNavigatorListClass = "com.tavu.skinengine.controls.SkinnedNavigatorListView";

bool HasName(const TZRLXMLNode* ANode, std::u16string_view AName) {
  const TZRLXMLAttribute* name = ANode->Attributes()->Find("name");
  return name != nullptr && name->Value() == AName;
}

bool IsFile(std::u16string_view AFileName, std::u16string_view AFilePart) {
  return zrSameText(zrExtractFileName(AFileName), AFilePart);
}

void SetIfAny(TZRLXMLNode* ANode, std::string_view AAttrName, std::u16string_view AValue) {
  if (!AValue.empty()) ANode->Attributes()->SetValue(AAttrName, AValue);
}

// The children of ANode from the last to the first: a child named AName gets AAction and ends the
// walk of its own list (its earlier siblings are not visited, nor is it entered); any other child is
// first searched the same way, and a match inside it leaves the walk of the outer list going.
// AAction may append to the match's parent: that list is not walked any further.
void ReverseScan(TZRLXMLNode* ANode, std::u16string_view AName, const std::function<void(TZRLXMLNode*)>& AAction) {
  for (int32_t i = ANode->Count() - 1; i >= 0; --i) {
    TZRLXMLNode* child = ANode->Nodes(i);
    if (HasName(child, AName)) {
      AAction(child);
      return;
    }
    ReverseScan(child, AName, AAction);
  }
}

// The 2800 step's walk: names, binders and state expressions from the tables, looked up by the
// old name; AInBottomPanel tells whether an ancestor is the playlist's bottom panel.
void RenameAndBind(TZRLXMLNode* ANode, bool AInBottomPanel, bool AMainFile) {
  if (const TZRLXMLAttribute* attribute = ANode->Attributes()->Find("name")) {
    const UnicodeString oldName(attribute->Value());
    SetIfAny(ANode, "name", Lookup(kNames, oldName));
    std::u16string_view binder = Lookup(kBinders, oldName);
    if (binder.empty()) binder = Lookup(kMenuBinder, oldName, AMainFile);
    SetIfAny(ANode, "binder", binder);
    SetIfAny(ANode, "bHighlight", Lookup(kHighlights, oldName));
    std::u16string_view visibility = Lookup(kVisibilities, oldName);
    if (visibility.empty()) visibility = Lookup(kBottomPanelVisibilities, oldName, AInBottomPanel);
    SetIfAny(ANode, "bVisibility", visibility);
    if (oldName == kBottomPanel) AInBottomPanel = true;
  }
  for (int32_t i = 0; i < ANode->Count(); ++i) RenameAndBind(ANode->Nodes(i), AInBottomPanel, AMainFile);
}

// The banner row made from a copy of the item row: no type mark, a wrapping text centred upright.
void MakeBanner(TZRLXMLNode* ANode) {
  for (int32_t i = ANode->Count() - 1; i >= 0; --i) {
    TZRLXMLNode* child = ANode->Nodes(i);
    if (HasName(child, u"fileChooser.mark.type")) {
      Free(child);
      continue;
    }
    if (HasName(child, u"fileChooser.label.text")) {
      child->Attributes()->SetValue("wordwrap", u"1");
      child->Attributes()->SetValue("text_align_vert", u"1");
    } else if (HasName(child, u"filedialog.files.item")) {
      child->Attributes()->SetValue("name", u"filedialog.files.banner");
    }
    MakeBanner(child);
  }
}

// The file dialog's text label becomes a playlist row: its text's size and colour are the first
// line's, and the second line starts alike.
void MakePlaylistItem(TZRLXMLNode* ANode) {
  if (ANode->NodeName() == kPlaylistItemClass) return;
  ANode->SetNodeName(std::string(kPlaylistItemClass));
  TZRLXMLAttributes* attributes = ANode->Attributes();
  attributes->Rename("text_size", "line1_text_size");
  attributes->Rename("text_color", "line1_text_color");
  attributes->SetValue("line2_text_color", attributes->GetValue("line1_text_color"));
  attributes->SetValue("line2_text_size", attributes->GetValue("line1_text_size"));
}

// A copy of the sleep timer's "end of playlist" choice that stops at the end of the queue. A root
// element can have no sibling, so a document made of that choice alone stays as it is.
void AddEndOfQueue(TZRLXMLNode* ANode) {
  TZRLXMLNode* parent = ANode->Parent();
  if (parent == nullptr || parent->Parent() == nullptr) return;
  TZRLXMLNode* copy = parent->Add(ANode->NodeName());
  copy->Assign(ANode);
  copy->Attributes()->SetValue("name", u"dialogs.sleepTimer.value.atEndOfQueue");
}

void RetitleBalance(TZRLXMLNode* ANode) {
  for (int32_t i = ANode->Count() - 1; i >= 0; --i) {
    TZRLXMLNode* child = ANode->Nodes(i);
    TZRLXMLAttribute* binder = child->Attributes()->Find("binder");
    if (binder != nullptr && binder->Value() == u"dialogs.dsp.label.balance")
      binder->SetValue(u"dialogs.dsp.label.balance_title");
    RetitleBalance(child);
  }
}

void RenameElement(TZRLXMLNode* ANode, std::string_view AClassName) { ANode->SetNodeName(std::string(AClassName)); }

std::vector<TKVXSkinConverterClass>& Registry() {
  static std::vector<TKVXSkinConverterClass> steps;
  return steps;
}

}  // namespace

// ---- The steps ----

void TKVXSkinConverterCore::Upgrade(TKVXSkin* ASkin) const {
  Upgrade(ASkin->Files());
  ASkin->Details()->SetVersion(GetVersion());
}

void TKVXSkinConverterCore::Upgrade(TKVXSkinFiles* AFiles) const {
  std::vector<UnicodeString> names;
  for (const UnicodeString& name : AFiles->SortedNames()) {
    if (!zrIsFileExtInMask(u"*.xml;", zrExtractFileExt(name))) continue;
    // Written back, whatever the reader made of data that is no XML would replace it for good: the
    // step refuses before it changes any entry.
    if (AFiles->XmlSyntax(name) == xsNoXml)
      throw EKVXSkinContentError(
          Format(u"The entry \"%s\" cannot be upgraded: it holds no XML.", {TKVXSkinFiles::ArchiveName(name)}));
    names.push_back(name);
  }
  for (const UnicodeString& name : names) {
    TOwned<TZRLXMLDocument> schema = MakeOwned<TZRLXMLDocument>();
    schema->LoadFromStream(AFiles->Get(name));
    Upgrade(schema.get(), name);
    TMemoryStream* stream = AFiles->New(name);
    schema->SaveToStream(stream, TZRLXMLDocumentFormatSettings::Default());
    stream->SetPosition(0);
  }
}

TKVXSkinConverterClass TKVXSkinConverter2700To2800::Class() noexcept {
  static const TKVXSkinConverter2700To2800 step;
  return &step;
}

void TKVXSkinConverter2700To2800::Upgrade(TZRLXMLDocument* ASchema, std::u16string_view AFileName) const {
  if (!zrBeginsWith(AFileName, u"views\\", true)) return;
  RenameAndBind(ASchema, false, zrPos(u"main", AFileName, true) > 0);
}

TKVXSkinConverterClass TKVXSkinConverter2850To2900::Class() noexcept {
  static const TKVXSkinConverter2850To2900 step;
  return &step;
}

void TKVXSkinConverter2850To2900::Upgrade(TKVXSkinFiles* AFiles) const {
  std::vector<UnicodeString> items;
  for (const UnicodeString& name : AFiles->SortedNames())
    if (IsFile(name, u"filedialog.files.item.xml")) items.push_back(name);
  for (const UnicodeString& item : items) AFiles->Clone(item, zrExtractFilePath(item) + u"filedialog.files.banner.xml");
  TKVXSkinConverterCore::Upgrade(AFiles);
}

void TKVXSkinConverter2850To2900::Upgrade(TZRLXMLDocument* ASchema, std::u16string_view AFileName) const {
  if (IsFile(AFileName, u"filedialog.files.banner.xml")) {
    MakeBanner(ASchema);
  } else if (IsFile(AFileName, u"skin.xml")) {
    // A palette colour without a value: the player tints the controls of playable tracks with it.
    // A palette that has one already keeps it: the palette reads a later colour of the same name
    // over an earlier one, so an added empty one would wipe out its value.
    TZRLXMLNode* colors = ASchema->FindNode({"skin", "colors"}, false);
    if (colors == nullptr) return;
    for (int32_t i = 0; i < colors->Count(); ++i)
      if (zrSameText(colors->Nodes(i)->Attributes()->GetValue("name"), kTintForControls)) return;
    colors->Add("color")->Attributes()->Add("name", kTintForControls);
  }
}

TKVXSkinConverterClass TKVXSkinConverter2900To3000::Class() noexcept {
  static const TKVXSkinConverter2900To3000 step;
  return &step;
}

void TKVXSkinConverter2900To3000::Upgrade(TZRLXMLDocument* ASchema, std::u16string_view AFileName) const {
  if (IsFile(AFileName, u"filedialog.files.xml")) {
    ReverseScan(ASchema, u"dialogs.fileChooser.list",
                [](TZRLXMLNode* ANode) { RenameElement(ANode, kDragSortListClass); });
  } else if (IsFile(AFileName, u"filedialog.files.item.xml") ||
             IsFile(AFileName, u"filedialog.files.item.checked.xml")) {
    ReverseScan(ASchema, u"fileChooser.label.text", MakePlaylistItem);
  } else if (IsFile(AFileName, u"sleeptimer.xml")) {
    ReverseScan(ASchema, u"dialogs.sleepTimer.value.atEndOfPlaylist", AddEndOfQueue);
  }
}

TKVXSkinConverterClass TKVXSkinConverter3000To3200::Class() noexcept {
  static const TKVXSkinConverter3000To3200 step;
  return &step;
}

void TKVXSkinConverter3000To3200::Upgrade(TKVXSkinFiles* AFiles) const {
  for (const UnicodeString& name : AFiles->SortedNames())
    if (zrEndsWith(name, u"sleepTimer.xml", true)) AFiles->Remove(name);
  TKVXSkinConverterCore::Upgrade(AFiles);
}

void TKVXSkinConverter3000To3200::Upgrade(TZRLXMLDocument* ASchema, std::u16string_view AFileName) const {
  if (IsFile(AFileName, u"navigator.xml"))
    ReverseScan(ASchema, u"navigator.list", [](TZRLXMLNode* ANode) { RenameElement(ANode, kNavigatorListClass); });
  else if (zrBeginsWith(zrExtractFileName(AFileName), u"dspmanager", true))
    RetitleBalance(ASchema);
}

// ---- The converter ----

void TKVXSkinConverter::RegisterStep(TKVXSkinConverterClass AStep) { Registry().push_back(AStep); }

void TKVXSkinConverter::UnregisterSteps() noexcept { Registry().clear(); }

std::span<const TKVXSkinConverterClass> TKVXSkinConverter::RegisteredSteps() noexcept { return Registry(); }

std::vector<TKVXSkinConverterClass> TKVXSkinConverter::Steps(int32_t AVersion, int32_t ATargetVersion) {
  std::vector<TKVXSkinConverterClass> steps;
  int32_t version = AVersion;
  for (TKVXSkinConverterClass step : Registry()) {
    const int32_t stepVersion = step->GetVersion();
    if (version < stepVersion && ATargetVersion >= stepVersion) {
      steps.push_back(step);
      version = stepVersion;
    }
  }
  return steps;
}

int32_t TKVXSkinConverter::Convert(TKVXSkinFiles* AFiles, int32_t AVersion, int32_t ATargetVersion) {
  int32_t version = AVersion;
  for (TKVXSkinConverterClass step : Steps(AVersion, ATargetVersion)) {
    step->Upgrade(AFiles);
    version = step->GetVersion();
  }
  return version;
}
