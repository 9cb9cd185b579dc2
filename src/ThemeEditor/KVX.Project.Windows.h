#pragma once
// The player's screens as the editor knows them. A skin holds one view schema per screen; what the
// screen means for the player (the binders and states its views may use, the elements it must
// contain, the sample data that shows it realistically, its view modes, how its root view is built
// and saved) is known only through its description.
//
// A description holds no per-view data: its operations are virtual methods of one object of its
// class, which stands for the class (as a class reference would). The repository keeps the
// registered descriptions in registration order; the skin model's start fills it and its end
// empties it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

class TKVXActivityController;
class TKVXSmartImage;

enum TKVXWindowViewMode : uint8_t { wvmNormal, wvmSelection, wvmSorting, wvmSearch };

// The standard elements of a screen or of a list item view: element id to the view class that
// implements it, and for a pager the ids of the page containers that belong inside it. Ids are
// compared exactly.
class TKVXElementMap : public TObject {
  ZRL_CLASS(TKVXElementMap, TObject)

 public:
  TKVXElementMap();

  // An id added twice raises the dictionary's "Duplicates not allowed".
  void Add(const UnicodeString& ID, TKVXBaseControlClass AClass);
  void Add(const UnicodeString& ID, TKVXBaseControlClass AClass, const std::vector<UnicodeString>& ACompanions);
  bool Contains(const UnicodeString& ID) const;
  void Remove(const UnicodeString& ID);
  bool TryGetClass(const UnicodeString& ID, TKVXBaseControlClass& AClass) const;
  // ACompanions is emptied first; False when the id has none.
  bool TryGetCompanions(const UnicodeString& ID, std::vector<UnicodeString>& ACompanions) const;
  int32_t Count() const noexcept;
  // Every id, in natural order ("band2" before "band10").
  TOwned<TZRLStringList> ToStrings() const;

 private:
  TOwned<TZRLDictionary<UnicodeString, std::vector<UnicodeString>>> FCompanions;
  TOwned<TZRLDictionary<UnicodeString, TKVXBaseControlClass>> FData;
};

class TKVXWindowInfo;
// The description, standing for its class.
using TKVXWindowInfoClass = TKVXWindowInfo*;

class TKVXWindowInfo : public TObject {
  ZRL_CLASS(TKVXWindowInfo, TObject)

 public:
  // ConvertView, then SelectViewMode (normal).
  virtual void PrepareView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView, TKVXActivityController* AController);
  // Repairs an old view tree by adding the elements the screen requires.
  virtual void ConvertView(TKVXBaseControl* AView);
  virtual void PopulateStandardElements(TKVXElementMap* AMap);
  // The elements of the list item view named AItemName.
  virtual void PopulateItemStandardElements(const UnicodeString& AItemName, TKVXElementMap* AMap);
  // The screen's view name.
  virtual UnicodeString GetName() const = 0;
  // The binders the screen's views may use, one call per name.
  virtual void PopulateBinders(const TZRLStringEnumProc& AProc);
  virtual void PopulateStates(const TZRLStringEnumProc& AProc);
  // One call per warning text.
  virtual void PopulateWarnings(const TZRLStringEnumProc& AProc);
  // Fills the activity controller with sample data.
  virtual void PrepareData(TKVXBaseControl* AView, TKVXActivityController* AController);
  // The screen's root view from its schema; AViewLayout receives the layout actually read.
  virtual TOwned<TKVXBaseControl> LoadViewCore(TKVXSkinFiler* AFiler, TKVXActivityController* AController,
                                               TKVXViewLayout& AViewLayout);
  virtual void SaveView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView);
  virtual bool IsViewModeSupported(TKVXWindowViewMode AMode);
  virtual void SelectViewMode(TKVXBaseControl* AView, TKVXWindowViewMode AMode);

  // The root view loaded, prepared and filled with sample data; the caller owns it. A step that
  // raises frees the view.
  TOwned<TKVXBaseControl> LoadView(TKVXSkinFiler* AFiler, TKVXActivityController* AController,
                                   TKVXViewLayout& AViewLayout);
  // The standard elements of the part of the tree AView is in: the list item it is inside, else
  // the screen's root. With ACheckExistence, those that part already has (by name, ignoring case)
  // are left out.
  TOwned<TKVXElementMap> GetAvailableStandardElements(TKVXBaseControl* AView, bool ACheckExistence);
  void Register();
  void Unregister();
};

// Screens that look like a dialog: a title, a description and a back button.
class TKVXCustomDialogWindowInfo : public TKVXWindowInfo {
  ZRL_CLASS(TKVXCustomDialogWindowInfo, TKVXWindowInfo)

 public:
  void PopulateBinders(const TZRLStringEnumProc& AProc) override;
  void PopulateStandardElements(TKVXElementMap* AMap) override;
};

// Screens built around a playlist, shown in one of four view modes. The list holds two sample rows
// of each mode; a mode shows its own two.
class TKVXPlaylistBasedWindowInfo : public TKVXCustomDialogWindowInfo {
  ZRL_CLASS(TKVXPlaylistBasedWindowInfo, TKVXCustomDialogWindowInfo)

 public:
  // The sample rows, then the base step.
  void PrepareView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView, TKVXActivityController* AController) override;
  void PopulateBinders(const TZRLStringEnumProc& AProc) override;
  void PopulateStates(const TZRLStringEnumProc& AProc) override;
  void PopulateItemStandardElements(const UnicodeString& AItemName, TKVXElementMap* AMap) override;
  // Shows the mode's rows and sets the mode's states.
  void SelectViewMode(TKVXBaseControl* AView, TKVXWindowViewMode AMode) override;

  virtual TKVXWindowViewMode GetDefaultViewMode();
  virtual bool IsAddDialogAvailable(TKVXWindowViewMode AMode);
  virtual bool IsSortingTemplatesAvailable(TKVXWindowViewMode AMode);
  virtual bool IsToggleSortingModeAvailable(TKVXWindowViewMode AMode);
};

// The player itself: "main".
class TKVXMainWindowInfo final : public TKVXPlaylistBasedWindowInfo {
  ZRL_CLASS(TKVXMainWindowInfo, TKVXPlaylistBasedWindowInfo)

 public:
  static TKVXMainWindowInfo* Class() noexcept;

  UnicodeString GetName() const override { return u"main"; }
  bool IsViewModeSupported(TKVXWindowViewMode AMode) override;
  void PopulateBinders(const TZRLStringEnumProc& AProc) override;
  void PopulateStates(const TZRLStringEnumProc& AProc) override;
  void PopulateWarnings(const TZRLStringEnumProc& AProc) override;
  void PrepareData(TKVXBaseControl* AView, TKVXActivityController* AController) override;
  // A main view from the schema. The phone layouts read the default schema, where they are saved.
  TOwned<TKVXBaseControl> LoadViewCore(TKVXSkinFiler* AFiler, TKVXActivityController* AController,
                                       TKVXViewLayout& AViewLayout) override;
  // Under the root element "mainView"; the phone layouts are saved as the default one.
  void SaveView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView) override;

  // The player's states from the variable IsPlaying, and the album art while it plays.
  void UpdateStates(TKVXActivityController* AController);

 private:
  // The play button flips IsPlaying.
  void PlayPauseClick(TObject* ASender);
};

// The playlists other than the one playing: "common.playlist".
class TKVXPlaylistCommonWindowInfo final : public TKVXPlaylistBasedWindowInfo {
  ZRL_CLASS(TKVXPlaylistCommonWindowInfo, TKVXPlaylistBasedWindowInfo)

 public:
  static TKVXPlaylistCommonWindowInfo* Class() noexcept;

  UnicodeString GetName() const override { return u"common.playlist"; }
  bool IsViewModeSupported(TKVXWindowViewMode AMode) override;
  void PopulateWarnings(const TZRLStringEnumProc& AProc) override;
  bool IsSortingTemplatesAvailable(TKVXWindowViewMode AMode) override;
};

// The file chooser: "filedialog.files".
class TKVXFileAddingWindowInfo final : public TKVXCustomDialogWindowInfo {
  ZRL_CLASS(TKVXFileAddingWindowInfo, TKVXCustomDialogWindowInfo)

 public:
  static TKVXFileAddingWindowInfo* Class() noexcept;

  UnicodeString GetName() const override { return u"filedialog.files"; }
  // The base step, then the list's sample rows and the folder's texts.
  void PrepareView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView, TKVXActivityController* AController) override;
  // Only the chooser's own binders.
  void PopulateBinders(const TZRLStringEnumProc& AProc) override;
  void PopulateStates(const TZRLStringEnumProc& AProc) override;
  void PrepareData(TKVXBaseControl* AView, TKVXActivityController* AController) override;
};

// The tags of one track on two tabs: "fileinfo".
class TKVXFileInfoWindowInfo final : public TKVXCustomDialogWindowInfo {
  ZRL_CLASS(TKVXFileInfoWindowInfo, TKVXCustomDialogWindowInfo)

 public:
  static TKVXFileInfoWindowInfo* Class() noexcept;

  UnicodeString GetName() const override { return u"fileinfo"; }
  // Remembers the view, for its tabs, then the base step.
  void PrepareView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView, TKVXActivityController* AController) override;
  void PopulateBinders(const TZRLStringEnumProc& AProc) override;
  void PopulateStates(const TZRLStringEnumProc& AProc) override;
  void PopulateStandardElements(TKVXElementMap* AMap) override;
  void PrepareData(TKVXBaseControl* AView, TKVXActivityController* AController) override;

  // Which tab's content shows, from the page of the remembered view's tabs.
  void UpdateStates(TKVXActivityController* AController);

 private:
  void PageChanged(TObject* ASender);

  TZRLWeak<TKVXBaseControl> FCurrentView;
};

// The sound settings and the equalizer on two tabs: "dspmanager".
class TKVXDSPManagerWindowInfo final : public TKVXCustomDialogWindowInfo {
  ZRL_CLASS(TKVXDSPManagerWindowInfo, TKVXCustomDialogWindowInfo)

 public:
  static TKVXDSPManagerWindowInfo* Class() noexcept;

  UnicodeString GetName() const override { return u"dspmanager"; }
  // Remembers the view, for its tabs, then the base step.
  void PrepareView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView, TKVXActivityController* AController) override;
  // A view without the sound-effects button gains one.
  void ConvertView(TKVXBaseControl* AView) override;
  void PopulateBinders(const TZRLStringEnumProc& AProc) override;
  void PopulateStates(const TZRLStringEnumProc& AProc) override;
  void PopulateStandardElements(TKVXElementMap* AMap) override;
  void PrepareData(TKVXBaseControl* AView, TKVXActivityController* AController) override;

  // 0 or 1, switched by the style button; kept for the whole run.
  int32_t EqualizerStyle() const noexcept { return FEqualizerStyle; }
  // Whether the equalizer's tab shows, and in which style.
  void UpdateEqualizerStates(TKVXActivityController* AController);

 private:
  void PageChanged(TObject* ASender);
  void ToggleEqualizerStyle(TObject* ASender);

  TZRLWeak<TKVXBaseControl> FCurrentView;
  int32_t FEqualizerStyle = 0;
};

// The side panel with the playlists: "navigator".
class TKVXNavigatorWindowInfo final : public TKVXWindowInfo {
  ZRL_CLASS(TKVXNavigatorWindowInfo, TKVXWindowInfo)

 public:
  static TKVXNavigatorWindowInfo* Class() noexcept;

  UnicodeString GetName() const override { return u"navigator"; }
  // Only the list's sample rows and texts: no conversion, no view mode.
  void PrepareView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView, TKVXActivityController* AController) override;
  void PopulateStandardElements(TKVXElementMap* AMap) override;
  void PopulateItemStandardElements(const UnicodeString& AItemName, TKVXElementMap* AMap) override;
  // A navigator view from the schema, named "navigator".
  TOwned<TKVXBaseControl> LoadViewCore(TKVXSkinFiler* AFiler, TKVXActivityController* AController,
                                       TKVXViewLayout& AViewLayout) override;
  // Under the container's element name, in the filer's own layout.
  void SaveView(TKVXSkinFiler* AFiler, TKVXBaseControl* AView) override;
};

// The registered descriptions, in registration order. Main thread only.
class TKVXWindowInfoRepository : public TObject {
  ZRL_CLASS(TKVXWindowInfoRepository, TObject)

 public:
  static void Register(TKVXWindowInfoClass AClass);
  // Removes the first occurrence.
  static void Unregister(TKVXWindowInfoClass AClass);
  static int32_t GetCount() noexcept;
  static TKVXWindowInfoClass GetItem(int32_t Index);
  // The first description whose name equals AName ignoring case; False, AInfo untouched, when none.
  static bool GetByName(std::u16string_view AName, TKVXWindowInfoClass& AInfo);
};

// Repairs of old view trees.
class TKVXConvertView : public TObject {
  ZRL_CLASS(TKVXConvertView, TObject)

 public:
  // Whether AView or a descendant is of AElementClass (or derived) and bound to AElementBinder,
  // ignoring case.
  static bool HasElement(TKVXBaseControl* AView, TKVXBaseControlClass AElementClass,
                         std::u16string_view AElementBinder);
  // Without such an element, AView gains one as its last child: 80 by 80, bound to AElementBinder
  // and visible while ALinkVisibility holds.
  static void CheckCreate(TKVXBaseControl* AView, TKVXBaseControlClass AElementClass,
                          const UnicodeString& AElementBinder, const UnicodeString& ALinkVisibility);
};

// The sample album art of the main screen, decoded from the built-in picture by the screens' start;
// nil before it and after the end.
TKVXSmartImage* DefaultAlbumArt() noexcept;

// The screens' start: decodes the album art and registers the six descriptions. Their end goes in
// its own order and frees the picture.
void InitializeProjectWindows();
void FinalizeProjectWindows();
