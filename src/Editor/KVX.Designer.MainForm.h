#pragma once
// The editor's main window: it owns the open skin project for the whole run, shows the project's
// screens on the design desktop with the structure tree beside it, and keeps the panels in step with
// the model through two refresh paths: the project's listener (loaded, modified, unloading, upgraded)
// and the history's listener (every command run, undone or redone). It opens, saves and closes
// projects, always asking before unsaved work would be lost, and keeps its settings and the docking
// layout in files beside the program.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.Designer.Helper.h"
#include "Editor/KVX.Designer.Structure.h"
#include "Pack/Pack.Docking.h"
#include "Pack/Pack.MenuBar.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Actions.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Project.h"
#include "WQB/WQB.History.h"
#include "WQB/WQB.RecentList.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.MagnifierGlass.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ObjectInspector.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SearchBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
#include "ZRL/UI/ZRL.UI.DropTarget.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

class TdmResources;
class TKVXComponentBar;
class TKVXMainWindowLink;

// A project that did not open: 'Cannot open the project "<file>". <the cause>'.
ZRL_EXCEPTION_CLASS(EKVXProjectOpenError, Exception);

// The product's title: the caption's first part, never translated.
inline constexpr std::u16string_view kKVXProductTitle = u"Tavu for Android v3.20 - Skin Editor";
// The projects the file dialog and a drop take.
inline constexpr std::u16string_view kKVXProjectMask = u"*.tvsk;";
// The most recent projects the File menu lists.
inline constexpr int32_t kKVXRecentProjectsMax = 10;

// The editor's files: the settings "<program>.ini" (the recent list among them) and the docking
// layout "<program>.layout", the read-only "Langs/" and "Help/", and the test build's state
// "<program>.state", which may be lost. All folders end with "/".
struct TKVXEditorFiles {
  UnicodeString Settings;
  UnicodeString Layout;
  UnicodeString Languages;
  UnicodeString Help;
  UnicodeString State;
  // Every file beside AProgram (a full path): a program kept in a folder of its own.
  static TKVXEditorFiles Beside(const UnicodeString& AProgram);
  // The settings and layout in AConfig, the state in ACache, the languages and help in AData.
  static TKVXEditorFiles InUserFolders(const UnicodeString& AProgram, const UnicodeString& AData,
                                       const UnicodeString& AConfig, const UnicodeString& ACache);
  // A settings file beside AProgram wins; otherwise the user's folders named after the program
  // ($XDG_CONFIG_HOME/<program>/, $XDG_CACHE_HOME/<program>/) and its data folder.
  static TKVXEditorFiles Locate(const UnicodeString& AProgram);
};

// The magnifier's settings: the zoom 1 to 50 (1 by default) and the grid lines (shown by default).
inline constexpr int32_t kKVXMagnifierZoomMin = 1;
inline constexpr int32_t kKVXMagnifierZoomMax = 50;

// The structure operations the structure's and the desktop's popup menus offer (the desktop's has
// no Rename), in their order there.
enum TKVXEditCommand : uint8_t {
  kecCopyProperties,
  kecCopyGraphicResources,
  kecCopyStructure,
  kecCopySpecial,
  kecPaste,
  kecClone,
  kecChangeParent,
  kecRename,
  kecDelete,
};
inline constexpr int32_t kKVXEditCommandCount = kecDelete + 1;

// The panels the Windows menu shows and hides, by the tags of its items.
enum TKVXPanelTag : uint8_t { ptStructure = 1, ptObjectInspector = 2, ptHistory = 3, ptMagnifier = 4 };

class TfrmThemeEditorMain : public TZRLLocalizableForm,
                            public virtual IKVXSkinProjectListener,
                            public virtual IWQBHistoryListener {
  ZRL_CLASS(TfrmThemeEditorMain, TZRLLocalizableForm)

 public:
  // The parts are made here; the start-up (FormCreate) runs once the window is whole. The data
  // module (TdmResources) must have been made by the application before.
  explicit TfrmThemeEditorMain(TComponent* AOwner);
  ~TfrmThemeEditorMain() override;
  void AfterConstruction() override;
  // The shutdown (FormDestroy) while the window is whole.
  void BeforeDestruction() override;

  UnicodeString GetConfigSection() override { return u"FormMain"; }
  void ApplyResources() override;
  void Localize() override;

  // ---- Size and layout ----
  // The size the window is designed for, at 96 DPI: the least it takes where the work area has room.
  static constexpr TSize kDesignMinSize{800, 600};
  // The share of the work area a first start takes, and the most it takes at 96 DPI: a larger window
  // only widens the empty margin round the device.
  static constexpr int32_t kFirstStartShare = 85;
  static constexpr TSize kFirstStartMaxSize{1600, 1200};
  // No place stored: kFirstStartShare per cent of the primary monitor's work area (at most
  // kFirstStartMaxSize), in its middle.
  void SizeForFirstStart();
  // The lists and read-outs as wide as their texts need in the window's font at its DPI, the
  // magnifier's bar laid out by them, and the centre column kept wide enough for the bars above and
  // below the desktop; after every change of their texts or of the DPI.
  void FitBarsToTexts();
  // Once scaled, the lists and read-outs fit their texts again at the new DPI.
  void ScaleForPPI(int32_t ATargetDPI, const TRect* AWindowRect) override;
  void ScaleForPPI(int32_t ANewPPI) override;

  // ---- The project's life ----
  // Asks before anything closes the project: false keeps it (Cancel, a Save As cancelled, a save
  // that failed).
  bool QuerySaveChanges();
  // Closing the window: QuerySaveChanges.
  bool CloseQuery() override;
  // Loads AFileName (made absolute), then adds it to the recent list. When loading fails, the
  // template is loaded in its place (never written over the file) and the error raised again as
  // EKVXProjectOpenError, naming the file before the cause (a cause that names the file already,
  // such as the system's "Cannot open file", is raised as it stands).
  void OpenProject(const UnicodeString& AFileName);
  // Loads AFileName as OpenProject does, adding it to the recent list only when asked; a project
  // read from entries with syntax errors is told to the user with their names.
  void LoadProject(const UnicodeString& AFileName, bool AAddToRecent);
  // The open view's changes into the skin's files, as one history action; the action is closed also
  // when the save raises (as cancelled: nothing of it stays).
  void ApplyViewChanges();
  void UpdateCaption();
  // The first message after start-up: the command line's project, else "LastProject", else the
  // template.
  void StartUp();
  // The program's arguments (after its own name), for StartUp.
  void SetArguments(std::vector<UnicodeString> AArguments) { FArguments = std::move(AArguments); }

  // ---- Settings ----
  // Every value read is kept in range; a bad file leaves the defaults. Nothing raises out of it.
  void LoadSettings();
  void LoadSettings(TZRLIniFile* AConfig);
  // Written through UpdateFile; false (after telling the user) when the file could not be written.
  bool SaveSettings();
  void SaveSettings(TZRLIniFile* AConfig);
  // Makes the settings' folder; one that cannot be written is said once, and nothing is written
  // to it at exit.
  void PrepareSettingsFolder();
  void LoadLanguage();

  // ---- The lists above and below the desktop ----
  void PopulateViewLayouts();
  void PopulateDevices();
  void PopulateZoom();
  void PopulateViews();
  void PopulateViewModes();
  void PopulateScreenIndexes();
  void PopulateStructure();
  // Before the desktop loads a screen: when it is the screen shown now, the tree's state (selection,
  // expanded rows, scroll position) is kept by view paths for the tree's next filling.
  void KeepStructureForReload(const UnicodeString& AViewName, TKVXViewLayout AViewLayout);
  void UpdateWarnings();
  void UpdateMagnifier();
  // The magnifier's news each tick: the colour under the pointer (decimal and hex), the pointer's
  // place on the screen, the swatch.
  void MagnifierGlassUpdate(TObject* Sender);
  // The view and layout lists' choice runs a view switch (named AStepName when given); then the
  // warnings.
  void ViewChanged(std::u16string_view AStepName = {});
  // The zoom box's text (typed or chosen) becomes the desktop's zoom.
  void ApplyZoomText();

  // ---- The history list ----
  // One row a state of the history: the first (MSG 10), each step done, then each step undone; a row's
  // Tag is how many steps lie between it and the current state (negative: undo, positive: redo).
  // A step of several named commands gets a row below it for each.
  void PopulateHistory();
  // The history moved to ANode's state (nothing for the current one or a command's row).
  void GoToHistoryNode(TZRLTreeListNode* ANode);

  // ---- Menus ----
  // The popup menus' items enabled as the selection and the clipboard allow; each desktop item as
  // its twin in the structure's menu.
  void UpdateEditMenus();
  // A structure operation of the popup menus on the selection (what its item's click runs); then the
  // menus' states anew.
  void RunEditCommand(TKVXEditCommand ACommand);
  // The structure operations on the desktop's selection.
  TKVXDesignDesktopHelper Helper() const { return TKVXDesignDesktopHelper(FDesignDesktop); }
  // The help file: "Help/" and the language file's "File"/"Help".
  UnicodeString HelpFile() const;

  // ---- The inspector's edits ----
  // An edit of the property at the dotted path APropPath of the inspected object: recorded as a
  // command and run through the desktop, never written directly (AAllow false). ASetElement: the
  // edit was one element of a set, whose parent row shows the set's text.
  // AReplacesObject: the property holds an object the command replaces (a drawable, a list, a font):
  // the inspector lets its rows of the old one go before the command frees it.
  void RecordPropertyChange(const UnicodeString& APropPath, const Variant& AValue, bool ASetElement, bool& AAllow,
                            bool AReplacesObject = false);
  // Whether the inspector lists the property APropName of AObject: while the root view is focused
  // in the structure, only its five screen-wide properties.
  bool ShowsProperty(TObject* AObject, std::u16string_view APropName) const;

  // ---- A drop ----
  // The first project among AFiles opens (after asking); other files are ignored.
  void OpenDroppedFiles(const std::vector<UnicodeString>& AFiles);

  // ---- The shared resources ----
  // The shared resources dialog (acResources) inside one history action: what OK keeps is one
  // undoable step and marks the project modified; Cancel, or an error on the way, undoes all of it.
  // Every apply in the dialog reloads the view. True when a step was kept.
  bool EditResources();

  // ---- IKVXSkinProjectListener ----
  void OnLoaded() override;
  void OnModifiedChanged() override;
  void OnUnloading() override;
  void OnUpgraded(int32_t APrevVersion, int32_t ANewVersion) override;
  // ---- IWQBHistoryListener ----
  void OnHistoryChanged() override;

  // ---- The parts ----
  TKVXSkinProject* Project() const noexcept { return FProject.get(); }
  TWQBRecentFileList* RecentProjects() const noexcept { return FRecentProjects.get(); }
  const TKVXEditorFiles& Files() const noexcept { return FFiles; }
  TKVXDesignDesktop* DesignDesktop() const noexcept { return FDesignDesktop; }
  TZRLTreeList* tlStructure() const noexcept { return FStructure; }
  TZRLTreeList* tlWarnings() const noexcept { return FWarnings; }
  TZRLTreeList* tlHistory() const noexcept { return FHistory; }
  TZRLLabel* lbMagnifierColorInfo() const noexcept { return FMagnifierColorInfo; }
  TZRLLabel* lbMagnifierColorInfo2() const noexcept { return FMagnifierColorInfo2; }
  TZRLLabel* lbMagnifierCoordsInfo() const noexcept { return FMagnifierCoordsInfo; }
  TZRLPanel* pbMagnifierColorPreview() const noexcept { return FMagnifierColorPreview; }
  TZRLSearchEdit* edStructureSearch() const noexcept { return FStructureSearch; }
  TZRLImageComboBox* cbViews() const noexcept { return FViews; }
  TZRLImageComboBox* icbViewLayouts() const noexcept { return FViewLayouts; }
  TZRLImageComboBox* icmDevices() const noexcept { return FDevices; }
  TZRLComboBox* cbZoom() const noexcept { return FZoom; }
  TZRLComboBox* cbViewMode() const noexcept { return FViewMode; }
  TZRLComboBox* cbScreenIndex() const noexcept { return FScreenIndex; }
  TZRLLabel* lbPlace() const noexcept { return FPlace; }
  TZRLLabel* lbSize() const noexcept { return FSize; }
  TZRLLabel* lbZOrder() const noexcept { return FZOrder; }
  TZRLSpinEdit* seZoom() const noexcept { return FMagnifierZoom; }
  TZRLCheckBox* cbMagnifierCells() const noexcept { return FMagnifierCells; }
  TZRLMagnifierGlass* MagnifierGlass() const noexcept { return FMagnifier; }
  TZRLObjectInspector* ObjectInspector() const noexcept { return FObjectInspector; }
  TDockSite* dsMain() const noexcept { return FDockSite; }
  TDockManager* DockingManager() const noexcept { return FDockManager; }
  TZRLPanel* pnlToolbar() const noexcept { return FToolbar; }
  TKVXComponentBar* cbComponents() const noexcept { return FComponents; }
  TZRLFileDialog* FileDialog() const noexcept { return FFileDialog; }
  TAction* acNew() const noexcept { return FNew; }
  TAction* acOpen() const noexcept { return FOpen; }
  TAction* acSave() const noexcept { return FSave; }
  TAction* acSaveAs() const noexcept { return FSaveAs; }
  TAction* acUndo() const noexcept { return FUndo; }
  TAction* acRedo() const noexcept { return FRedo; }
  TAction* acParameters() const noexcept { return FParameters; }
  TAction* acResources() const noexcept { return FResourcesAction; }
  TPackMenuBar* MenuBar() const noexcept { return FMenuBar; }
  TPackMenuItem* siFile() const noexcept { return FFileMenu; }
  TMenuItem* bsiRecentProjects() const noexcept { return FRecentMenu; }
  TPackMenuItem* bsiWindows() const noexcept { return FWindowsMenu; }
  // The Windows menu's item for the panel tagged ATag.
  TMenuItem* WindowsItem(TKVXPanelTag ATag) const;
  TMenuItem* bbViewReset() const noexcept { return FViewReset; }
  TPackMenuItem* siNightMode() const noexcept { return FNightModeMenu; }
  TPackListItem* bliNightMode() const noexcept { return FNightMode; }
  TMenuItem* bbHelp() const noexcept { return FHelp; }
  TMenuItem* bbAbout() const noexcept { return FAbout; }
  TZRLPopupMenu* pmStructure() const noexcept { return FStructureMenu; }
  TZRLPopupMenu* pmDesktop() const noexcept { return FDesktopMenu; }
  TZRLPopupMenu* pmThemes() const noexcept { return FThemesMenu; }
  TMenuItem* miAddSpecialItem() const noexcept { return FAddSpecialItem; }
  // A structure operation's item in the structure's menu, and its twin in the desktop's (nullptr for
  // Rename, which the desktop does not offer).
  TMenuItem* StructureItem(TKVXEditCommand ACommand) const { return FStructureItems[ACommand]; }
  TMenuItem* DesktopItem(TKVXEditCommand ACommand) const { return FDesktopItems[ACommand]; }
  TZRLButton* btnThemes() const noexcept { return FThemesButton; }
  // The object-inspector panel's caption as the language gave it.
  const UnicodeString& ObjectInspectorCaption() const noexcept { return FObjectInspectorCaption; }

 protected:
  // The user's answer to a question (zrMessageBox's result); a test answers in its place.
  virtual int32_t AskUser(std::u16string_view AText, int32_t AFlags);
  // An error the user must see (the settings file not written, a project that did not open).
  virtual void ShowError(std::u16string_view AText);
  // No language file named or found: the user picks one in the language dialog (the first start).
  virtual void ChooseLanguage();
  // Where the settings, the layout, the languages and the help live: beside the program.
  virtual TKVXEditorFiles GetEditorFiles();
  // Asks for a text (the rename dialog); a test answers in its place.
  virtual bool InputQuery(std::u16string_view ACaption, std::u16string_view APrompt, UnicodeString& AValue);
  // Opens a file with the desktop's program for it (the help); false when none could be started.
  virtual bool ShellOpen(const UnicodeString& AFileName);

  // The popup menus' shortcuts act on states made fresh: the clipboard may have changed since.
  bool IsShortCut(TMessage& AMessage) override;

  void DoCreate() override;
  void DoClose(TCloseAction& AAction) override;
  // At least the design size, as far as the work area has room for it (a small screen at a high
  // DPI has not).
  void ConstrainedResize(int32_t& AWidth, int32_t& AHeight) override;
  void Dispatch(TMessage& AMessage) override;

 private:
  void CreateActions();
  void CreateMenu();
  void CreateToolbar();
  void CreatePanels();
  void CreatePreview(TDockPanel* APanel);
  void CreateMagnifier(TDockPanel* APanel);
  void CreatePopupMenus();
  void LayoutViewBar(TWinControl* ABar);
  void LayoutMagnifierBar();
  // At a first start, once the view shows: the largest zoom step up to 100 % at which the device
  // shows whole.
  void FitZoomToView();
  // A length at 96 DPI at the window's scale.
  int32_t Scaled(int32_t AValue) const;
  void RegisterComponents();
  void UpdateNightMode();
  void UpdateEditActions();
  // Neither an action open nor an undo or redo running: the history may move.
  bool HistoryIsIdle() const;
  void UpdateHelpItem();

  // Handlers.
  void acNewExecute(TObject* Sender);
  void acOpenExecute(TObject* Sender);
  void acSaveExecute(TObject* Sender);
  void acSaveAsExecute(TObject* Sender);
  void acUndoExecute(TObject* Sender);
  void acRedoExecute(TObject* Sender);
  void acResourcesExecute(TObject* Sender);
  void bbExitClick(TObject* Sender);
  void siFilePopup(TObject* Sender);
  void bliRecentProjectsClick(TObject* Sender);
  void acParametersExecute(TObject* Sender);
  void bsiWindowsPopup(TObject* Sender);
  void bbViewStructureClick(TObject* Sender);
  void bbViewResetClick(TObject* Sender);
  void bliNightModeClick(TObject* Sender, int32_t AIndex);
  void bbHelpClick(TObject* Sender);
  void pmThemesPopup(TObject* Sender);
  void pmThemeClick(TObject* Sender);
  void pmStructurePopup(TObject* Sender);
  void pmDesktopPopup(TObject* Sender);
  void HandlerAddSpecialComponent(TObject* Sender);
  void cbViewsSelect(TObject* Sender);
  void icmDevicesSelect(TObject* Sender);
  void icmDevicesButtonClick(TObject* Sender, int32_t AButtonIndex);
  void cbZoomSelect(TObject* Sender);
  void cbZoomKeyDown(TObject* Sender, uint16_t& AKey, TShiftState AShift);
  void cbViewModeSelect(TObject* Sender);
  void cbScreenIndexSelect(TObject* Sender);
  void edStructureSearchChange(TObject* Sender);
  void tlStructureSelectionChanged(TObject* Sender);
  void tlStructureNodeChecked(TObject* Sender, TZRLTreeListNode* ANode);
  void tlStructureGetNodeClass(TObject* Sender, TZRLTreeListNodeClass& AClass);
  void tlStructureKeyDown(TObject* Sender, uint16_t& AKey, TShiftState AShift);
  void DesignDesktopViewChanged(TObject* Sender);
  void DesignDesktopSelectionChanged(TObject* Sender);
  void DesignDesktopPlacementChanged(TObject* Sender);
  void DesignDesktopVisibilityChanged(TObject* Sender, TKVXBaseControl* AView);
  void DesignDesktopZoomChanged(TObject* Sender);
  void DesignDeviceSkinChanged(TObject* Sender, TKVXDeviceSkin* ASkin);
  void DesignModifiedHandler(TObject* Sender);
  void MagnifierSettingsChange(TObject* Sender);
  void pbMagnifierColorPreviewPaint(TObject* Sender);
  void tlHistoryCustomDrawNodeCellValue(TObject* Sender, TCanvas* ACanvas, const TRect& R, TZRLTreeListNode* ANode,
                                        const UnicodeString& ADisplayValue, int32_t AValueIndex,
                                        TAlignment AValueAlignment, bool& AHandled);
  void tlHistoryNodeDblClicked(TObject* Sender, TZRLTreeListNode* ANode);
  void tlHistoryKeyUp(TObject* Sender, uint16_t& AKey, TShiftState AShift);
  void tlStructureDragSortingNodeOver(TObject* Sender, TZRLTreeListNode* ANode, TZRLTreeListDropTargetInsertMode AMode,
                                      bool& AAllowed);
  void tlStructureDragSortingNodeDrop(TObject* Sender, TZRLTreeListNode* ANode, TZRLTreeListDropTargetInsertMode AMode,
                                      bool& AHandled);
  void DropTargetDrop(TObject* Sender);
  void ObjectInspectorPropertyChanging(TObject* Sender, TObject* AObject, PPropInfo APropInfo,
                                       TZRLPropertyEditor* AProperty, const Variant& AValue, bool& AAllow);
  void ObjectInspectorPropertyAdd(TObject* Sender, TObject* AObject, PPropInfo APropInfo, bool& AAllow);

  friend class TKVXDesignDesktopSwitchToViewCommand;

  TdmResources* FResources = nullptr;
  TKVXEditorFiles FFiles;
  TOwned<TMemoryStream> FDefaultLayout;
  UnicodeString FObjectInspectorCaption;
  // Stands for the window among the project's and the history's listeners, which hold counted
  // references: cut when the window goes.
  IRef<TKVXMainWindowLink> FLink;
  TOwned<TKVXSkinProject> FProject;
  TOwned<TWQBRecentFileList> FRecentProjects;
  TZRLDropTarget* FDropTarget = nullptr;
  std::vector<UnicodeString> FArguments;
  // The structure tree's state before its screen was loaded again, for the tree's next filling.
  std::optional<TKVXStructureState> FKeptStructure;
  // The desktop's view was unloaded since the tree was last filled: its rows stand for views that
  // are gone (an undo or redo fills it once at its end).
  bool FStructureOutdated = false;
  bool FDestroying = false;
  // No zoom stored: the first view's zoom is chosen to show the device whole.
  bool FFitZoom = false;
  // What the view bar's lists need, in pixels at the window's DPI.
  struct TViewBarWidths {
    int32_t Views = 0, Layouts = 0, Devices = 0, Zoom = 0;
    int32_t Total() const noexcept { return Views + Layouts + Devices + Zoom; }
  } FViewBarWidths;
  bool FSettingsWritable = true;

  // Components, owned by the form.
  TActionList* FActions = nullptr;
  TAction* FNew = nullptr;
  TAction* FOpen = nullptr;
  TAction* FSave = nullptr;
  TAction* FSaveAs = nullptr;
  TAction* FUndo = nullptr;
  TAction* FRedo = nullptr;
  TAction* FParameters = nullptr;
  TAction* FResourcesAction = nullptr;
  TMainMenu* FMainMenu = nullptr;
  TPackMenuBar* FMenuBar = nullptr;
  TPackMenuItem* FFileMenu = nullptr;
  TMenuItem* FRecentMenu = nullptr;
  TPackMenuItem* FWindowsMenu = nullptr;
  TMenuItem* FViewReset = nullptr;
  TPackMenuItem* FNightModeMenu = nullptr;
  TPackListItem* FNightMode = nullptr;
  TMenuItem* FHelp = nullptr;
  TMenuItem* FAbout = nullptr;
  TZRLPopupMenu* FStructureMenu = nullptr;
  TZRLPopupMenu* FDesktopMenu = nullptr;
  TZRLPopupMenu* FThemesMenu = nullptr;
  TMenuItem* FAddSpecialItem = nullptr;
  TMenuItem* FStructureItems[kKVXEditCommandCount] = {};
  TMenuItem* FDesktopItems[kKVXEditCommandCount] = {};
  TZRLButton* FThemesButton = nullptr;
  TZRLPanel* FToolbar = nullptr;
  TKVXComponentBar* FComponents = nullptr;
  TDockSite* FDockSite = nullptr;
  TDockManager* FDockManager = nullptr;
  TDockPanel* FPreviewPanel = nullptr;
  TDockPanel* FMagnifierPanel = nullptr;
  TDockPanel* FStructurePanel = nullptr;
  TDockPanel* FInspectorPanel = nullptr;
  TDockPanel* FHistoryPanel = nullptr;
  TZRLImageComboBox* FViews = nullptr;
  TZRLImageComboBox* FViewLayouts = nullptr;
  TZRLImageComboBox* FDevices = nullptr;
  TZRLComboBox* FZoom = nullptr;
  TKVXDesignDesktop* FDesignDesktop = nullptr;
  TZRLTreeList* FWarnings = nullptr;
  TZRLPanel* FBottomBar = nullptr;
  TZRLLabel* FPlace = nullptr;
  TZRLLabel* FSize = nullptr;
  TZRLLabel* FZOrder = nullptr;
  TZRLComboBox* FViewMode = nullptr;
  TZRLComboBox* FScreenIndex = nullptr;
  TZRLSearchEdit* FStructureSearch = nullptr;
  TZRLTreeList* FStructure = nullptr;
  TZRLTreeList* FHistory = nullptr;
  TZRLMagnifierGlass* FMagnifier = nullptr;
  TZRLObjectInspector* FObjectInspector = nullptr;
  TZRLSpinEdit* FMagnifierZoom = nullptr;
  TZRLCheckBox* FMagnifierCells = nullptr;
  TZRLPanel* FMagnifierColorPreview = nullptr;
  TZRLLabel* FMagnifierColorInfo = nullptr;
  TZRLLabel* FMagnifierColorInfo2 = nullptr;
  TZRLLabel* FMagnifierCoordsInfo = nullptr;
  TZRLFileDialog* FFileDialog = nullptr;
};
