/*
 * Runs the editor's main window: builds its controls in code, opens and saves projects, and keeps
 * menus, lists and inspector in step with the desktop. AfterConstruction creates the parts,
 * DoCreate loads language and settings and posts WM_STARTUP, and StartUp opens the first project
 * once messages run. Edits go out as commands through the helper or the desktop; news of the
 * project and its history comes back through TKVXMainWindowLink and refreshes what is shown. Combo
 * boxes are refilled under LockChanges, and a choice made after the unlock fires its handler.
 * BeforeDestruction saves the settings before it releases the project.
 */
#include "Editor/KVX.Designer.MainForm.h"

#include <algorithm>
#include <vector>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Helper.h"
#include "Editor/KVX.Designer.Palette.h"
#include "Editor/KVX.Designer.Resources.h"
#include "Editor/KVX.Dialogs.Attributes.h"
#include "Editor/KVX.Dialogs.Resources.h"
#include "Editor/KVX.Dialogs.Small.h"
#include "Pack/Pack.ImageEditor.h"
#include "Platform/Controls/Menus.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/NumberText.h"
#include "Platform/Windows/Input.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Skin.Devices.h"
#include "ThemeEditor/KVX.Skin.Files.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Utils.CommandLine.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Shell.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileChooser.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Menus.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

// The window's place among the listeners of its project and history.
class TKVXMainWindowLink : public TZRLInterfacedObject,
                           public virtual IKVXSkinProjectListener,
                           public virtual IWQBHistoryListener {
  ZRL_CLASS(TKVXMainWindowLink, TZRLInterfacedObject)

 public:
  // The project and its history hold counted references to this object, not to the window, so it
  // may outlive the window. The window is a bare pointer that Cut clears at the end of
  // BeforeDestruction; a call that arrives later finds null and does nothing.
  explicit TKVXMainWindowLink(TfrmThemeEditorMain* AWindow) noexcept : FWindow(AWindow) {}
  void Cut() noexcept { FWindow = nullptr; }

  void OnLoaded() override {
    if (FWindow) FWindow->OnLoaded();
  }
  void OnModifiedChanged() override {
    if (FWindow) FWindow->OnModifiedChanged();
  }
  void OnUnloading() override {
    if (FWindow) FWindow->OnUnloading();
  }
  void OnUpgraded(int32_t APrevVersion, int32_t ANewVersion) override {
    if (FWindow) FWindow->OnUpgraded(APrevVersion, ANewVersion);
  }
  void OnHistoryChanged() override {
    if (FWindow) FWindow->OnHistoryChanged();
  }

 private:
  TfrmThemeEditorMain* FWindow;
};

ZRL_IMPLEMENT_CLASS(TKVXMainWindowLink, IKVXSkinProjectListener, IWQBHistoryListener)
ZRL_IMPLEMENT_CLASS(TfrmThemeEditorMain, IKVXSkinProjectListener, IWQBHistoryListener)

namespace {

// The first message after start-up.
constexpr uint32_t WM_STARTUP = WM_USER;

constexpr std::u16string_view kGeneral = u"General";
constexpr std::u16string_view kDesktop = u"Desktop";
constexpr std::u16string_view kRecentProjects = u"RecentProjects";

// The properties the inspector lists for a screen's root view.
constexpr std::u16string_view kRootViewProperties[] = {u"ActivePageIndex", u"Glyphs", u"DragSortAreaSize",
                                                       u"ShowAddButtonAtTopOfList", u"Skin"};

// The view layouts' texts (section "Common") and pictures, in the order of TKVXViewLayout.
struct TViewLayoutItem {
  std::u16string_view Key;
  int32_t ImageIndex;
};
constexpr TViewLayoutItem kViewLayouts[] = {
    {u"sViewLayoutDefault", kKVXImageLayoutDefault},          {u"sViewLayoutPhonePortrait", kKVXImagePhonePortrait},
    {u"sViewLayoutPhoneLandscape", kKVXImagePhoneLandscape},  {u"sViewLayoutTabletPortrait", kKVXImageTabletPortrait},
    {u"sViewLayoutTabletLandscape", kKVXImageTabletLandscape}, {u"sViewLayoutCarPC", kKVXImageCarUnit}};

int32_t DeviceImageIndex(TKVXDeviceType AType) {
  switch (AType) {
    case dtTablet: return kKVXImageTabletPortrait;
    case dtCarPC: return kKVXImageCarUnit;
    default: return kKVXImagePhonePortrait;
  }
}

// Indexed by a device's type in PopulateDevices, so the texts must stay in the order of
// TKVXDeviceType, with one for each type that a device skin can have.
constexpr std::u16string_view kDeviceGroups[] = {u"Phone", u"Tablet", u"CarPC"};

// The structure operations' items: the name's stem ("mi" in the structure's menu, "miDesktop" in
// the desktop's), the caption, the shortcut, and whether the desktop's menu has it.
struct TEditItem {
  std::u16string_view Stem;
  std::u16string_view Caption;
  TShortCut ShortCut;
  bool OnDesktop;
};
// Indexed by TKVXEditCommand: the row order must match the enumeration, since CreatePopupMenus
// casts the row number to the command it runs. VK_F1 + 1 is F2. A row with OnDesktop false leaves
// a null entry in FDesktopItems, which the loops over both menus test for.
constexpr TEditItem kEditItems[kKVXEditCommandCount] = {
    {u"CopyProperties", u"Copy Properties", scCtrl | 'C', true},
    {u"CopyGraphicResources", u"Copy Graphic Resources", 0, true},
    {u"CopyStructure", u"Copy Structure", 0, true},
    {u"CopySpecial", u"Copy Special...", scCtrl | scAlt | 'C', true},
    {u"Paste", u"Paste", scCtrl | 'V', true},
    {u"Clone", u"Clone", scCtrl | scShift | 'V', true},
    {u"ChangeParent", u"Change Parent...", 0, true},
    {u"Rename", u"Rename...", VK_F1 + 1, false},
    {u"Delete", u"Delete", VK_DELETE, true},
};
// A separator goes before these.
constexpr TKVXEditCommand kEditGroupStarts[] = {kecClone, kecDelete};

// A text shown as a menu caption as it stands: its "&" are not accelerator marks.
UnicodeString MenuText(const UnicodeString& AText) {
  UnicodeString result;
  for (const char16_t c : AText) {
    if (c == u'&') result += u'&';
    result += c;
  }
  return result;
}

// A language text used as a format with one number: shown as it stands when it does not fit.
UnicodeString FormatNumber(const UnicodeString& AFormat, int32_t ANumber) {
  return FormatFits(AFormat, {TVarRec::vtInteger}) ? Format(AFormat, {ANumber}) : AFormat;
}

// A control of the window: named (its key in the language file), on AParent, aligned.
template <class T>
T* MakeControl(TComponent* AOwner, std::u16string_view AName, TWinControl* AParent, TAlign AAlign) {
  // release() gives the control up to its owner component, which frees it; the window's fields are
  // therefore plain pointers. The list, menu and button code below makes its components the same
  // way.
  auto* control = MakeOwned<T>(AOwner).release();
  control->SetName(UnicodeString(AName));
  control->SetParent(AParent);
  control->SetAlign(AAlign);
  return control;
}

// One column as wide as the list, no header, no grid.
void PlainList(TZRLTreeList* AList) {
  AList->OptionsView()->Columns()->SetVisible(false);
  AList->OptionsView()->Columns()->SetAutoWidth(true);
  AList->OptionsView()->Nodes()->SetGridLines({});
  if (AList->Columns()->Count() == 0) AList->Columns()->Add();
}

// AFill run between BeginUpdate and EndUpdate of AList's engine, which ends also when AFill raises.
template <class F>
void FillList(TZRLTreeList* AList, F&& AFill) {
  TZRLTreeListSubClass* engine = AList->SubClass();
  engine->BeginUpdate();
  try {
    AFill();
  } catch (...) {
    engine->EndUpdate();
    throw;
  }
  engine->EndUpdate();
}

TZRLLabel* MakeLabel(TComponent* AOwner, TWinControl* AParent, std::u16string_view AName, int32_t ALeft, int32_t AWidth,
                     int32_t AHeight) {
  auto* label = MakeOwned<TZRLLabel>(AOwner).release();
  label->SetName(UnicodeString(AName));
  label->SetParent(AParent);
  label->SetBounds(ALeft, 0, AWidth, AHeight);
  label->SetAlign(alLeft);
  label->SetAlignmentVert(taVerticalCenter);
  label->SetCaption(u"-");
  return label;
}

}  // namespace

TKVXEditorFiles TKVXEditorFiles::Beside(const UnicodeString& AProgram) {
  // The folder must end in a delimiter, because the file names are appended to it as they are. A
  // program at /opt/ed/editor gets /opt/ed/editor.ini, .layout and .state, and the folders
  // /opt/ed/Langs/ and /opt/ed/Help/.
  const UnicodeString folder = zrIncludeTrailingPathDelimiter(zrExtractFilePath(AProgram));
  return InUserFolders(AProgram, folder, folder, folder);
}

TKVXEditorFiles TKVXEditorFiles::InUserFolders(const UnicodeString& AProgram, const UnicodeString& AData,
                                               const UnicodeString& AConfig, const UnicodeString& ACache) {
  // The program has no extension of its own: the settings' is added to its name.
  const UnicodeString name = zrExtractFileName(AProgram);
  // Settings and layout go to the configuration folder and the state to the cache, while languages
  // and help are read from the data folder; Beside passes the same folder for the three.
  TKVXEditorFiles files;
  files.Settings = AConfig + zrChangeFileExt(name, u".ini");
  files.Layout = AConfig + zrChangeFileExt(name, u".layout");
  files.State = ACache + zrChangeFileExt(name, u".state");
  files.Languages = AData + u"Langs/";
  files.Help = AData + u"Help/";
  return files;
}

TKVXEditorFiles TKVXEditorFiles::Locate(const UnicodeString& AProgram) {
  // The settings file alone decides: if it lies beside the program, the layout, state, languages
  // and help are taken from there too. Without it the user's own folders are used, the
  // configuration and cache ones with a subfolder named after the program; whether they exist is
  // not tested here.
  const TKVXEditorFiles beside = Beside(AProgram);
  if (zrFileExists(beside.Settings)) return beside;
  const UnicodeString name = zrExtractFileName(AProgram);
  return InUserFolders(AProgram, zrGetApplicationDataDir(AProgram), zrGetUserConfigDir() + name + u"/",
                       zrGetUserCacheDir() + name + u"/");
}

// ---- Construction --------------------------------------------------------------------------------

TfrmThemeEditorMain::TfrmThemeEditorMain(TComponent* AOwner) : TZRLLocalizableForm(AOwner) {}

TfrmThemeEditorMain::~TfrmThemeEditorMain() = default;

// The order of the steps matters. The tool bar and menu take their pictures from FResources and
// their commands from CreateActions; CreatePreview hands the tool bar's FComponents to the
// desktop; the popup menus attach to the structure tree and the desktop that CreatePanels makes.
// The inherited call stands last because it runs DoCreate, which uses the whole window.
void TfrmThemeEditorMain::AfterConstruction() {
  SetName(u"frmThemeEditorMain");
  SetCaption(UnicodeString(kKVXProductTitle));
  // Sizes are given at 96 DPI: the window is built at the screen's scale.
  SetClientSize({Scaled(829), Scaled(627)});
  // Until a place is stored, the screen's middle: a window asked for at the screen's corner keeps
  // its client area there, and the window manager's frame and title bar go off the screen.
  SetPosition(poScreenCenter);
  SetShowHint(true);
  // The search stops at the first TdmResources among the owner's components. Without an owner, or
  // with none found, the window cannot be built and the next test raises.
  if (Owner() != nullptr)
    for (int32_t i = 0; i < Owner()->ComponentCount() && FResources == nullptr; ++i)
      FResources = Cast<TdmResources>(Owner()->Components(i));
  if (FResources == nullptr) throw EInvalidOperation(u"The editor's resources were not made before its window");
  FLink = MakeCounted<TKVXMainWindowLink>(this);
  FProject = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>(FLink));
  FDefaultLayout = MakeOwned<TMemoryStream>();
  CreateActions();
  CreateMenu();
  CreateToolbar();
  CreatePanels();
  CreatePopupMenus();
  FFileDialog = MakeOwned<TZRLFileDialog>(this).release();
  FFileDialog->SetName(u"FileDialog");
  FDropTarget = MakeOwned<TZRLDropTarget>(this).release();
  FDropTarget->SetName(u"DropTarget");
  FDropTarget->SetTarget(FDesignDesktop);
  FDropTarget->OnDrop = TZRLDropTargetDropEvent::FromCallable(
      [this](TObject* Sender, TShiftState, const TPoint&, TZRLDropAction) { DropTargetDrop(Sender); });
  // The inherited step localizes the form and runs OnCreate (DoCreate: the start-up).
  TZRLLocalizableForm::AfterConstruction();
}

void TfrmThemeEditorMain::CreateActions() {
  FActions = MakeOwned<TActionList>(this).release();
  FActions->SetName(u"Actions");
  // The handler is a member function pointer bound into a callable, so that one helper serves the
  // whole set of commands. Menu items and tool bar buttons that share an action then share its
  // caption, shortcut and enabled state.
  const auto make = [this](std::u16string_view AName, std::u16string_view ACaption, TShortCut AShortCut,
                           void (TfrmThemeEditorMain::*AHandler)(TObject*)) {
    auto* action = MakeOwned<TAction>(this).release();
    action->SetName(UnicodeString(AName));
    action->SetActionList(FActions);
    action->SetCaption(UnicodeString(ACaption));
    action->SetShortCut(AShortCut);
    action->SetOnExecute(TNotifyEvent::FromCallable([this, AHandler](TObject* Sender) { (this->*AHandler)(Sender); }));
    return action;
  };
  FNew = make(u"acNew", u"&New", scCtrl | 'N', &TfrmThemeEditorMain::acNewExecute);
  FOpen = make(u"acOpen", u"&Open", scCtrl | 'O', &TfrmThemeEditorMain::acOpenExecute);
  FSave = make(u"acSave", u"&Save", scCtrl | 'S', &TfrmThemeEditorMain::acSaveExecute);
  FSaveAs = make(u"acSaveAs", u"Save &As...", scCtrl | scShift | 'S', &TfrmThemeEditorMain::acSaveAsExecute);
  FUndo = make(u"acUndo", u"&Undo", scCtrl | 'Z', &TfrmThemeEditorMain::acUndoExecute);
  FRedo = make(u"acRedo", u"&Redo", scCtrl | scShift | 'Z', &TfrmThemeEditorMain::acRedoExecute);
  // The key most editors on Linux and Windows redo with.
  FRedo->SetSecondaryShortCuts({scCtrl | 'Y'});
  FUndo->SetEnabled(false);
  FRedo->SetEnabled(false);
  // Named after what its dialog edits: the skin's details, which every theme shares.
  FParameters = make(u"acParameters", u"Skin Attributes...", VK_F1 + 3, &TfrmThemeEditorMain::acParametersExecute);
  FResourcesAction = make(u"acResources", u"Resources...", VK_F1 + 7, &TfrmThemeEditorMain::acResourcesExecute);
}

void TfrmThemeEditorMain::CreateMenu() {
  FMainMenu = MakeOwned<TMainMenu>(this).release();
  FMainMenu->SetName(u"MainMenu");
  FMainMenu->SetImages(FResources->ImageList(isImages, 96, false));
  const auto top = [this](std::u16string_view AName, std::u16string_view ACaption) {
    auto* item = MakeOwned<TPackMenuItem>(this).release();
    item->SetName(UnicodeString(AName));
    item->SetCaption(UnicodeString(ACaption));
    FMainMenu->Items()->Add(item);
    return item;
  };
  const auto add = [this](TMenuItem* AParent, std::u16string_view AName, TAction* AAction) {
    auto* item = MakeOwned<TMenuItem>(this).release();
    item->SetName(UnicodeString(AName));
    AParent->Add(item);
    item->SetAction(AAction);
    return item;
  };
  FFileMenu = top(u"siFile", u"&File");
  // The recent projects are not kept up to date in the menu: siFilePopup fills the submenu each
  // time this menu opens.
  FFileMenu->OnPopup = TNotifyEvent::Bind<&TfrmThemeEditorMain::siFilePopup>(this);
  add(FFileMenu, u"bbNew", FNew);
  add(FFileMenu, u"bbOpen", FOpen);
  zrMenuAddSeparator(FFileMenu);
  add(FFileMenu, u"bbSave", FSave);
  add(FFileMenu, u"bbSaveAs", FSaveAs);
  zrMenuAddSeparator(FFileMenu);
  FRecentMenu = MakeOwned<TMenuItem>(this).release();
  FRecentMenu->SetName(u"bsiRecentProjects");
  FRecentMenu->SetCaption(u"Recent Projects");
  FFileMenu->Add(FRecentMenu);
  zrMenuAddSeparator(FFileMenu);
  TMenuItem* exitItem = zrMenuAddItem(FFileMenu, u"Exit", 0, TNotifyEvent::Bind<&TfrmThemeEditorMain::bbExitClick>(this));
  exitItem->SetName(u"bbExit");
  TPackMenuItem* edit = top(u"siEdit", u"&Edit");
  add(edit, u"bbUndo", FUndo);
  add(edit, u"bbRedo", FRedo);
  TPackMenuItem* theme = top(u"siTheme", u"&Theme");
  add(theme, u"bbThemeAttributes", FParameters);
  add(theme, u"bbResources", FResourcesAction);
  const auto item = [this](TMenuItem* AParent, std::u16string_view AName, std::u16string_view ACaption,
                           TShortCut AShortCut, const TNotifyEvent& AOnClick) {
    auto* result = MakeOwned<TMenuItem>(this).release();
    result->SetName(UnicodeString(AName));
    result->SetCaption(UnicodeString(ACaption));
    result->SetShortCut(AShortCut);
    result->OnClick = AOnClick;
    AParent->Add(result);
    return result;
  };
  FWindowsMenu = top(u"bsiWindows", u"&Windows");
  FWindowsMenu->OnPopup = TNotifyEvent::Bind<&TfrmThemeEditorMain::bsiWindowsPopup>(this);
  const TNotifyEvent viewClick = TNotifyEvent::Bind<&TfrmThemeEditorMain::bbViewStructureClick>(this);
  const struct {
    std::u16string_view Name;
    std::u16string_view Caption;
    TKVXPanelTag Tag;
  } panels[] = {{u"bbViewObjectInspector", u"&Object Inspector", ptObjectInspector},
                {u"bbViewStructure", u"&Structure", ptStructure},
                {u"bbViewMagnifier", u"&Magnifier", ptMagnifier},
                {u"bbViewHistory", u"History", ptHistory}};
  // The tag ties an item to its panel. The shared click handler turns it back into a panel, and
  // WindowsItem finds the item by it to set the check mark, so a new panel needs an entry here, in
  // PanelOf and in bsiWindowsPopup.
  for (const auto& panel : panels) item(FWindowsMenu, panel.Name, panel.Caption, 0, viewClick)->SetTag(panel.Tag);
  zrMenuAddSeparator(FWindowsMenu);
  FViewReset = item(FWindowsMenu, u"bbViewReset", u"&Reset windows placement", 0,
                    TNotifyEvent::Bind<&TfrmThemeEditorMain::bbViewResetClick>(this));
  TPackMenuItem* help = top(u"siHelp", u"?");
  FHelp = item(help, u"bbHelp", u"&Help", VK_F1, TNotifyEvent::Bind<&TfrmThemeEditorMain::bbHelpClick>(this));
  FAbout = item(help, u"bbAbout", u"&About", 0, TNotifyEvent::FromCallable([this](TObject*) {
                  TfrmAbout::Execute(HandleAllocated() ? Handle() : nullptr);
                }));
  // The night mode: a menu shown by its picture, a checked list of the three settings.
  FNightModeMenu = top(u"siNightMode", u"Night mode");
  FNightModeMenu->SetPictureOnly(true);
  FNightModeMenu->SetImageIndex(kKVXImageNightMode);
  FNightMode = MakeOwned<TPackListItem>(this).release();
  FNightMode->SetName(u"bliNightMode");
  FNightMode->SetShowCheck(true);
  // The place in this list is the setting's value, 0 to follow the system, 1 for off and 2 for on:
  // bliNightModeClick casts the index and UpdateNightMode sets it. Localize replaces the texts but
  // must keep the order.
  FNightMode->SetItems({u"Night mode: follow the system", u"Night mode: off", u"Night mode: on"});
  FNightMode->OnListClick = TPackListClickEvent::Bind<&TfrmThemeEditorMain::bliNightModeClick>(this);
  FNightModeMenu->Add(FNightMode);
  FMenuBar = MakeOwned<TPackMenuBar>(this).release();
  FMenuBar->SetName(u"dxBars");
  FMenuBar->SetParent(this);
  FMenuBar->SetMenu(FMainMenu);
  SetMenu(FMainMenu);
}

void TfrmThemeEditorMain::CreateToolbar() {
  FToolbar = MakeControl<TZRLPanel>(this, u"pnlToolbar", this, alTop);
  FToolbar->SetHeight(Scaled(58));
  FToolbar->SetResourceCollection(FResources->acResourceCollection());
  // The tool bar's own colours, which the data module switches with night mode.
  FToolbar->Style()->ColorBorder1()->SetID(u"TavuSE.MainToolbar.Border1");
  FToolbar->Style()->ColorBorder2()->SetID(u"TavuSE.MainToolbar.Border2");
  FToolbar->Style()->ColorContent1()->SetID(u"TavuSE.MainToolbar.Content");
  // The left edge of the next button. At 96 DPI a button is 44 wide and the step 48, which leaves
  // gaps of 4: the first three stand at 7, 55 and 103, the group gap of 8 puts resources at 159,
  // then come 207 and 255, and the component bar starts at 303 + 8 = 311.
  int32_t left = Scaled(7);
  // The large pictures: new, open, save.
  // The large pictures in order: new, open, save; resources, theme attributes, themes.
  const struct {
    const char16_t* Name;
    TAction* Action;
    bool GroupStart;
  } buttons[] = {{u"btnNew", FNew, false},
                 {u"btnOpen", FOpen, false},
                 {u"btnSave", FSave, false},
                 {u"btnResources", FResourcesAction, true},
                 {u"btnParameters", FParameters, false},
                 {u"btnThemes", nullptr, false}};
  // Pictures are numbered by the table's order, so a button inserted in the table needs its
  // picture at the same place of the large image list.
  int32_t imageIndex = 0;
  for (const auto& entry : buttons) {
    if (entry.GroupStart) left += Scaled(8);
    auto* button = MakeOwned<TZRLButton>(this).release();
    button->SetName(entry.Name);
    button->SetParent(FToolbar);
    button->SetBounds(left, Scaled(7), Scaled(44), Scaled(44));
    button->SetImages(FResources->ImageList(isLargeImages, 96, false));
    if (entry.Action != nullptr) button->SetAction(entry.Action);
    button->SetImageIndex(imageIndex++);
    button->SetShowCaption(false);
    // A tool bar's button never holds the keyboard focus, which would draw it active: the window's
    // first focus would otherwise land on New at every start.
    button->SetTabStop(false);
    button->SetFocusOnClick(false);
    // The one entry without an action is the themes button. The code after the loop uses
    // FThemesButton unchecked, so that entry must stay.
    if (entry.Action == nullptr) FThemesButton = button;
    left += Scaled(48);
  }
  // The themes' menu opens from an arrow in the button's face.
  FThemesButton->SetKind(sbkDropDown);
  FThemesButton->SetCaption(u"Themes");
  FThemesButton->SetHint(u"Themes");
  FComponents = MakeOwned<TKVXComponentBar>(this).release();
  FComponents->SetName(u"cbComponents");
  FComponents->SetParent(FToolbar);
  FComponents->SetBounds(left + Scaled(8), Scaled(7), Scaled(600), Scaled(44));
  FComponents->SetAnchors({akLeft, akTop, akRight});
}

void TfrmThemeEditorMain::CreatePanels() {
  FDockSite = MakeControl<TDockSite>(this, u"dsMain", this, alClient);
  FDockManager = MakeOwned<TDockManager>(this).release();
  FDockManager->SetName(u"DockingManager");
  FDockManager->SetSite(FDockSite);
  // AIndex orders the panels inside a column, counted from 0 in each. An empty caption, as the
  // preview's, also hides the caption bar.
  const auto panel = [this](std::u16string_view AName, std::u16string_view ACaption, TDockColumn AColumn, int32_t AIndex,
                            int32_t ASize) {
    auto* result = MakeOwned<TDockPanel>(this).release();
    result->SetName(UnicodeString(AName));
    result->SetCaption(UnicodeString(ACaption));
    result->SetShowCaption(!ACaption.empty());
    result->SetColumn(AColumn);
    result->SetIndex(AIndex);
    result->SetSize(ASize);
    FDockSite->AddPanel(result);
    return result;
  };
  FDockSite->BeginLayout();
  FStructurePanel = panel(u"dpStructure", u"Structure", dcLeft, 0, 250);
  FInspectorPanel = panel(u"dpObjectInspector", u"Object Inspector", dcLeft, 1, 300);
  FPreviewPanel = panel(u"dpPreview", u"", dcCenter, 0, 450);
  FMagnifierPanel = panel(u"dpMagnifier", u"Magnifier", dcCenter, 1, 120);
  FHistoryPanel = panel(u"dpHistory", u"History", dcRight, 0, 400);
  CreatePreview(FPreviewPanel);
  CreateMagnifier(FMagnifierPanel);

  FStructureSearch = MakeControl<TZRLSearchEdit>(this, u"edStructureSearch", FStructurePanel, alTop);
  FStructureSearch->OnChange = TNotifyEvent::Bind<&TfrmThemeEditorMain::edStructureSearchChange>(this);
  FStructure = MakeOwned<TZRLTreeList>(this).release();
  FStructure->SetName(u"tlStructure");
  // Set before the tree gets a parent or a row, so that its nodes are made as TKVXStructureNode
  // from the start.
  FStructure->SetOnGetNodeClass(
      TZRLTreeListGetNodeClassEvent::Bind<&TfrmThemeEditorMain::tlStructureGetNodeClass>(this));
  FStructure->SetParent(FStructurePanel);
  FStructure->SetAlign(alClient);
  // The check box is the view's visibility: ticking it calls tlStructureNodeChecked, and
  // DesignDesktopVisibilityChanged brings changes made elsewhere back to it.
  FStructure->OptionsView()->SetCheckBoxes(true);
  FStructure->OptionsView()->Nodes()->SetImages(FResources->ImageList(isStructure, 96, false));
  PlainList(FStructure);
  FStructure->SetOnSelectionChanged(TNotifyEvent::Bind<&TfrmThemeEditorMain::tlStructureSelectionChanged>(this));
  FStructure->SetOnFocusedNodeChanged(TNotifyEvent::Bind<&TfrmThemeEditorMain::tlStructureSelectionChanged>(this));
  FStructure->SetOnNodeChecked(TZRLTreeListNodeEvent::Bind<&TfrmThemeEditorMain::tlStructureNodeChecked>(this));
  FStructure->OnKeyDown = TKeyEvent::Bind<&TfrmThemeEditorMain::tlStructureKeyDown>(this);
  FStructureSearch->SetFocusControl(FStructure);
  // Rows dragged to another place move their views, also under another parent.
  FStructure->OptionsBehavior()->SetDragSorting(true);
  FStructure->OptionsBehavior()->SetDragSortingAllowChangeLevel(true);
  FStructure->SetOnDragSortingNodeOver(
      TZRLTreeListDragSortingNodeOver::Bind<&TfrmThemeEditorMain::tlStructureDragSortingNodeOver>(this));
  FStructure->SetOnDragSortingNodeDrop(
      TZRLTreeListDragSortingNodeDrop::Bind<&TfrmThemeEditorMain::tlStructureDragSortingNodeDrop>(this));

  FObjectInspector = MakeControl<TZRLObjectInspector>(this, u"ObjectInspector", FInspectorPanel, alClient);
  FObjectInspector->OptionsBehavior()->SetAllowExpressions(true);
  FObjectInspector->SetSearchBox(true);
  FObjectInspector->SetSearchBoxTextHint(u"Type here to start search");
  FObjectInspector->SetOnPropertyChanging(
      TZRLObjectInspectorPropertyChangingEvent::Bind<&TfrmThemeEditorMain::ObjectInspectorPropertyChanging>(this));
  FObjectInspector->SetOnPropertyAdd(
      TZRLObjectInspectorPropertyAddEvent::Bind<&TfrmThemeEditorMain::ObjectInspectorPropertyAdd>(this));

  FHistory = MakeControl<TZRLTreeList>(this, u"tlHistory", FHistoryPanel, alClient);
  FHistory->OptionsView()->Nodes()->SetImages(FResources->ImageList(isImages, 96, false));
  PlainList(FHistory);
  FHistory->SetOnCustomDrawNodeCellValue(
      TZRLTreeListCustomDrawNodeCellValueEvent::Bind<&TfrmThemeEditorMain::tlHistoryCustomDrawNodeCellValue>(this));
  FHistory->SetOnNodeDblClicked(TZRLTreeListNodeEvent::Bind<&TfrmThemeEditorMain::tlHistoryNodeDblClicked>(this));
  FHistory->OnKeyUp = TKeyEvent::Bind<&TfrmThemeEditorMain::tlHistoryKeyUp>(this);
  FDockSite->EndLayout();
}

void TfrmThemeEditorMain::CreatePreview(TDockPanel* APanel) {
  auto* top = MakeControl<TZRLPanel>(this, u"pnlViewBar", APanel, alTop);
  top->SetHeight(Scaled(26));
  TCustomImageList* images = FResources->ImageList(isImages, 96, false);
  const auto imageCombo = [&](std::u16string_view AName, int32_t AWidth, TAlign AAlign) {
    auto* combo = MakeOwned<TZRLImageComboBox>(this).release();
    combo->SetName(UnicodeString(AName));
    combo->SetParent(top);
    combo->SetAlign(AAlign);
    combo->SetWidth(Scaled(AWidth));
    combo->SetImages(images);
    return combo;
  };
  FZoom = MakeControl<TZRLComboBox>(this, u"cbZoom", top, alRight);
  FZoom->SetWidth(Scaled(60));
  // Typed text applies on Enter; a chosen item at once.
  FZoom->SetMode(cbmEdit);
  FZoom->SetAutoComplete(false);
  FZoom->OnSelect = TNotifyEvent::Bind<&TfrmThemeEditorMain::cbZoomSelect>(this);
  FZoom->OnKeyDown = TKeyEvent::Bind<&TfrmThemeEditorMain::cbZoomKeyDown>(this);
  FDevices = imageCombo(u"icmDevices", 200, alRight);
  FDevices->OnSelect = TNotifyEvent::Bind<&TfrmThemeEditorMain::icmDevicesSelect>(this);
  // The device buttons show the device's state through pictures of the same list.
  FDevices->SetButtonsImages(images);
  // Button 0 switches the screen buttons and button 1 the device frame. Localize and
  // DesignDeviceSkinChanged address them by these numbers and expect exactly two. The index is
  // captured by value, since the loop variable is gone when a click comes.
  for (int32_t i = 0; i < 2; ++i) {
    TZRLEditButton* button = FDevices->Buttons()->Add(UnicodeString());
    button->SetImageIndex(kKVXImageTabletPortrait);
    button->OnClick = TNotifyEvent::FromCallable([this, i](TObject* Sender) { icmDevicesButtonClick(Sender, i); });
  }
  FViewLayouts = imageCombo(u"icbViewLayouts", 200, alRight);
  FViewLayouts->OnSelect = TNotifyEvent::Bind<&TfrmThemeEditorMain::cbViewsSelect>(this);
  FViews = imageCombo(u"cbViews", 200, alNone);
  // From here on the four lists are placed by LayoutViewBar at each resize of the bar; an
  // alignment left on one of them would move it away from the computed bounds.
  FZoom->SetAlign(alNone);
  FDevices->SetAlign(alNone);
  FViewLayouts->SetAlign(alNone);
  top->OnResize = TNotifyEvent::FromCallable([this, top](TObject*) { LayoutViewBar(top); });
  FViews->OnSelect = TNotifyEvent::Bind<&TfrmThemeEditorMain::cbViewsSelect>(this);

  FBottomBar = MakeControl<TZRLPanel>(this, u"pnlPlacementBar", APanel, alBottom);
  FBottomBar->SetHeight(Scaled(26));
  FPlace = MakeLabel(this, FBottomBar, u"lbPlace", Scaled(6), Scaled(150), Scaled(18));
  FSize = MakeLabel(this, FBottomBar, u"lbSize", Scaled(162), Scaled(90), Scaled(18));
  FZOrder = MakeLabel(this, FBottomBar, u"lbZOrder", Scaled(258), Scaled(40), Scaled(18));
  FScreenIndex = MakeControl<TZRLComboBox>(this, u"cbScreenIndex", FBottomBar, alRight);
  FScreenIndex->SetWidth(Scaled(80));
  FScreenIndex->SetMode(cbmList);
  FScreenIndex->OnSelect = TNotifyEvent::Bind<&TfrmThemeEditorMain::cbScreenIndexSelect>(this);
  FViewMode = MakeControl<TZRLComboBox>(this, u"cbViewMode", FBottomBar, alRight);
  FViewMode->SetWidth(Scaled(130));
  FViewMode->SetMode(cbmList);
  FViewMode->OnSelect = TNotifyEvent::Bind<&TfrmThemeEditorMain::cbViewModeSelect>(this);

  FWarnings = MakeControl<TZRLTreeList>(this, u"tlWarnings", APanel, alBottom);
  FWarnings->OptionsView()->Nodes()->SetImages(images);
  PlainList(FWarnings);
  FWarnings->SetVisible(false);

  FDesignDesktop = MakeControl<TKVXDesignDesktop>(this, u"DesignDesktop", APanel, alClient);
  FDesignDesktop->SetResourceCollection(FResources->acResourceCollection());
  FDesignDesktop->Style()->ColorDeviceFrame()->SetID(u"TavuSE.Desktop.DeviceFrame");
  FDesignDesktop->Style()->ColorDeviceScreenEdge()->SetID(u"TavuSE.Desktop.DeviceScreenEdge");
  FDesignDesktop->SetComponentsBar(FComponents);
  FDesignDesktop->OnViewChanged = TNotifyEvent::Bind<&TfrmThemeEditorMain::DesignDesktopViewChanged>(this);
  // The structure's rows stand for views that are gone until the tree is filled again.
  FDesignDesktop->OnViewUnloaded = TNotifyEvent::FromCallable([this](TObject*) { FStructureOutdated = true; });
  FDesignDesktop->OnSelectionChanged = TNotifyEvent::Bind<&TfrmThemeEditorMain::DesignDesktopSelectionChanged>(this);
  FDesignDesktop->OnPlacementChanged = TNotifyEvent::Bind<&TfrmThemeEditorMain::DesignDesktopPlacementChanged>(this);
  FDesignDesktop->OnVisibilityChanged =
      TKVXDesignDesktopViewEvent::Bind<&TfrmThemeEditorMain::DesignDesktopVisibilityChanged>(this);
  FDesignDesktop->OnZoom = TNotifyEvent::Bind<&TfrmThemeEditorMain::DesignDesktopZoomChanged>(this);
  FDesignDesktop->OnDeviceSkinChanged =
      TKVXDesignDesktopDeviceSkinChangeEvent::Bind<&TfrmThemeEditorMain::DesignDeviceSkinChanged>(this);
  FDesignDesktop->OnModified = TNotifyEvent::Bind<&TfrmThemeEditorMain::DesignModifiedHandler>(this);
}

void TfrmThemeEditorMain::LayoutViewBar(TWinControl* ABar) {
  // Each list as wide as its texts need, the view list taking the rest; a bar narrower than their
  // needs (the window smaller than its least size) shares its width in their proportion.
  const int32_t width = ABar->ClientWidth();
  const int32_t height = ABar->ClientHeight();
  TViewBarWidths widths = FViewBarWidths;
  const int32_t need = widths.Total();
  // Before FitBarsToTexts has measured the lists the widths add up to nothing; leaving here also
  // keeps the division below from dividing by zero.
  if (need <= 0) return;
  // Example with needs of 200 for views, 180 for layouts, 160 for devices and 60 for zoom, 600 in
  // all: a bar of 300 gives layouts 180 * 300 / 600 = 90, devices 80 and zoom 30. The product is
  // taken in 64 bits, so it cannot overflow before the division.
  if (width < need) {
    for (int32_t* part : {&widths.Layouts, &widths.Devices, &widths.Zoom})
      *part = static_cast<int32_t>(int64_t{*part} * std::max(0, width) / need);
  }
  // The view list takes what is left, 300 - 200 = 100 in that example. What the divisions round
  // off lands here too, so the four boxes fill the bar without a gap.
  widths.Views = std::max(0, width - widths.Layouts - widths.Devices - widths.Zoom);
  FViews->SetBounds(0, 0, widths.Views, height);
  FViewLayouts->SetBounds(widths.Views, 0, widths.Layouts, height);
  FDevices->SetBounds(widths.Views + widths.Layouts, 0, widths.Devices, height);
  FZoom->SetBounds(widths.Views + widths.Layouts + widths.Devices, 0, widths.Zoom, height);
}

void TfrmThemeEditorMain::CreateMagnifier(TDockPanel* APanel) {
  auto* bar = MakeControl<TZRLPanel>(this, u"pnlMagnifierBar", APanel, alTop);
  bar->SetHeight(Scaled(26));
  FMagnifierZoom = MakeOwned<TZRLSpinEdit>(this).release();
  FMagnifierZoom->SetName(u"seZoom");
  FMagnifierZoom->SetParent(bar);
  FMagnifierZoom->SetBounds(Scaled(4), Scaled(2), Scaled(60), Scaled(22));
  FMagnifierZoom->OptionsValue()->SetMinValue(kKVXMagnifierZoomMin);
  FMagnifierZoom->OptionsValue()->SetMaxValue(kKVXMagnifierZoomMax);
  // The start values are set before the handlers are attached, here and for the check box. The
  // handler reaches UpdateMagnifier, which uses FMagnifier, and that is made further down.
  FMagnifierZoom->SetValue(1);
  FMagnifierZoom->OnChange = TNotifyEvent::Bind<&TfrmThemeEditorMain::MagnifierSettingsChange>(this);
  FMagnifierCells = MakeOwned<TZRLCheckBox>(this).release();
  FMagnifierCells->SetName(u"cbMagnifierCells");
  FMagnifierCells->SetParent(bar);
  FMagnifierCells->SetBounds(Scaled(72), Scaled(4), Scaled(120), Scaled(18));
  FMagnifierCells->SetCaption(u"Grid lines");
  FMagnifierCells->SetChecked(true);
  FMagnifierCells->OnClick = TNotifyEvent::Bind<&TfrmThemeEditorMain::MagnifierSettingsChange>(this);
  // The colour under the pointer: a swatch, then as decimal and hex text, then where the pointer is.
  FMagnifierColorPreview = MakeOwned<TZRLPanel>(this).release();
  FMagnifierColorPreview->SetName(u"pbMagnifierColorPreview");
  FMagnifierColorPreview->SetParent(bar);
  FMagnifierColorPreview->SetBounds(Scaled(196), Scaled(4), Scaled(18), Scaled(18));
  FMagnifierColorPreview->OnPaint = TNotifyEvent::Bind<&TfrmThemeEditorMain::pbMagnifierColorPreviewPaint>(this);
  // Each entry holds the address of the field it fills. FMagnifierCoordsInfo is filled last, and
  // ScaleForPPI, Localize and LayoutMagnifierBar test it for null to learn whether the bars'
  // controls exist yet, so it should stay the last one.
  const struct {
    TZRLLabel** Label;
    std::u16string_view Name;
    int32_t Left, Width;
  } readOuts[] = {{&FMagnifierColorInfo, u"lbMagnifierColorInfo", 220, 80},
                  {&FMagnifierColorInfo2, u"lbMagnifierColorInfo2", 300, 64},
                  {&FMagnifierCoordsInfo, u"lbMagnifierCoordsInfo", 364, 120}};
  for (const auto& readOut : readOuts) {
    TZRLLabel* label = MakeLabel(this, bar, readOut.Name, Scaled(readOut.Left), Scaled(readOut.Width), Scaled(18));
    // Placed again once free of the left alignment, which had moved it to the bar's left edge.
    label->SetAlign(alNone);
    label->SetBounds(Scaled(readOut.Left), Scaled(4), Scaled(readOut.Width), Scaled(18));
    label->SetCaption(u"");
    *readOut.Label = label;
  }
  bar->OnResize = TNotifyEvent::FromCallable([this](TObject*) { LayoutMagnifierBar(); });
  FMagnifier = MakeControl<TZRLMagnifierGlass>(this, u"MagnifierGlass", APanel, alClient);
  FMagnifier->OnUpdate = TNotifyEvent::Bind<&TfrmThemeEditorMain::MagnifierGlassUpdate>(this);
}

void TfrmThemeEditorMain::CreatePopupMenus() {
  const auto menu = [this](std::u16string_view AName, void (TfrmThemeEditorMain::*AOnPopup)(TObject*)) {
    auto* result = MakeOwned<TZRLPopupMenu>(this).release();
    result->SetName(UnicodeString(AName));
    result->OnPopup = TNotifyEvent::FromCallable([this, AOnPopup](TObject* Sender) { (this->*AOnPopup)(Sender); });
    return result;
  };
  FStructureMenu = menu(u"pmStructure", &TfrmThemeEditorMain::pmStructurePopup);
  FDesktopMenu = menu(u"pmDesktop", &TfrmThemeEditorMain::pmDesktopPopup);
  FThemesMenu = menu(u"pmThemes", &TfrmThemeEditorMain::pmThemesPopup);
  FAddSpecialItem = MakeOwned<TMenuItem>(this).release();
  FAddSpecialItem->SetName(u"miAddSpecialItem");
  FAddSpecialItem->SetCaption(u"Add Special Item");
  FAddSpecialItem->SetVisible(false);
  FStructureMenu->Items()->Add(FAddSpecialItem);
  zrMenuAddSeparator(FStructureMenu->Items());
  // One pass fills both menus. The skip for an item the desktop's menu lacks comes before the
  // separator, so no menu gets a separator for a missing item. The twins share one click handler
  // and are named apart by their prefixes, for instance miPaste and miDesktopPaste; the arrays
  // filled here let UpdateEditMenus and Localize treat them in pairs.
  for (int32_t i = 0; i < kKVXEditCommandCount; ++i) {
    const auto command = static_cast<TKVXEditCommand>(i);
    const TEditItem& entry = kEditItems[i];
    const bool groupStart = std::find(std::begin(kEditGroupStarts), std::end(kEditGroupStarts), command) !=
                            std::end(kEditGroupStarts);
    const TNotifyEvent click = TNotifyEvent::FromCallable([this, command](TObject*) { RunEditCommand(command); });
    for (TZRLPopupMenu* popup : {FStructureMenu, FDesktopMenu}) {
      const bool desktop = popup == FDesktopMenu;
      if (desktop && !entry.OnDesktop) continue;
      if (groupStart) zrMenuAddSeparator(popup->Items());
      auto* item = MakeOwned<TMenuItem>(this).release();
      item->SetName((desktop ? u"miDesktop" : u"mi") + UnicodeString(entry.Stem));
      item->SetCaption(UnicodeString(entry.Caption));
      item->SetShortCut(entry.ShortCut);
      item->OnClick = click;
      popup->Items()->Add(item);
      (desktop ? FDesktopItems : FStructureItems)[i] = item;
    }
  }
  // A popup menu's shortcuts act only with the focus in its control: Del typed into the inspector
  // is the inspector's.
  FStructure->SetPopupMenu(FStructureMenu);
  FDesignDesktop->SetPopupMenu(FDesktopMenu);
  FThemesButton->SetDropDownMenu(FThemesMenu);
  UpdateEditMenus();
}

// ---- Start-up and shutdown -----------------------------------------------------------------------

int32_t TfrmThemeEditorMain::Scaled(int32_t AValue) const { return ScaleFactor()->Apply(AValue); }

// ---- Size and layout -----------------------------------------------------------------------------

namespace {

// The width AText takes in AControl's font.
int32_t TextWidthIn(TControl* AControl, std::u16string_view AText) {
  TSize size;
  zrCalcTextSize(AControl->Font(), AText, DT_SINGLELINE | DT_NOPREFIX, 1, size);
  return size.cx;
}

int32_t WidestTextIn(TControl* AControl, const std::vector<UnicodeString>& ATexts) {
  int32_t widest = 0;
  for (const UnicodeString& text : ATexts) widest = std::max(widest, TextWidthIn(AControl, text));
  return widest;
}

// The two kinds of combo box keep their items in lists of different classes, so the kind is tested
// first. Another kind gives no texts, and its width is then that of the frame and the slack.
std::vector<UnicodeString> ItemTexts(TZRLBasicComboBox* ACombo) {
  std::vector<UnicodeString> texts;
  if (auto* combo = Cast<TZRLComboBox>(ACombo)) {
    for (int32_t i = 0; i < combo->Items()->Count(); ++i) texts.push_back(combo->Items()->Get(i));
  } else if (auto* imageCombo = Cast<TZRLImageComboBox>(ACombo)) {
    for (int32_t i = 0; i < imageCombo->Items()->Count(); ++i)
      texts.push_back(imageCombo->Items()->GetItem(i)->Text());
  }
  return texts;
}

// The width that shows ACombo's widest item whole: what its frame, buttons and picture take beside
// the text's room, and the text (ASlack more, for the caret's room).
int32_t ComboWidthFor(TZRLBasicComboBox* ACombo, int32_t ASlack) {
  const TRect& text = ACombo->TextRect();
  // Not laid out yet: its drop-down button, about as wide as the box is high, and the borders.
  const int32_t frame = text.IsEmpty() ? 2 * ACombo->Height() : std::max(0, ACombo->Width() - text.Width());
  // Example: a box 200 wide with a text room of 170 has a frame of 30; a widest item of 120 and a
  // slack of 4 give 154.
  return frame + WidestTextIn(ACombo, ItemTexts(ACombo)) + ASlack;
}

// The widest bounds the placement read-out shows: four places beyond the largest device.
const UnicodeString& WidestPlaceText() {
  static const UnicodeString text = zrRectToString(TRect(-8888, -8888, -8888, -8888));
  return text;
}

}  // namespace

void TfrmThemeEditorMain::SizeForFirstStart() {
  TZRLMonitor* primary = zrGetPrimaryMonitor();
  const TRect work = primary ? primary->WorkareaRect() : TRect();
  if (work.IsEmpty()) return;
  // The lower bound cannot exceed the upper one, which std::clamp requires: the first is at most
  // the design size and the second at least that. On a work area smaller than the design size the
  // lower bound drops to the work area, so the window is not forced beyond the screen.
  const auto share = [this](int32_t AWork, int32_t ADesign, int32_t AMost) {
    return std::clamp(AWork * kFirstStartShare / 100, std::min(Scaled(ADesign), AWork),
                      std::max(Scaled(ADesign), Scaled(AMost)));
  };
  const int32_t width = share(work.Width(), kDesignMinSize.cx, kFirstStartMaxSize.cx);
  const int32_t height = share(work.Height() - WindowTitleBarRoom(), kDesignMinSize.cy, kFirstStartMaxSize.cy);
  const int32_t left = work.Left + (work.Width() - width) / 2, top = work.Top + (work.Height() - height) / 2;
  // The position mode changes first: with poScreenCenter still set, the form would centre itself
  // when shown and the bounds set next would not hold.
  SetPosition(poDesigned);
  SetBoundsRect(KeepWindowOnWorkArea(TRect(left, top, left + width, top + height)));
}

void TfrmThemeEditorMain::ConstrainedResize(int32_t& AWidth, int32_t& AHeight) {
  // The inherited limits apply first and the least size then goes on top. On a screen smaller than
  // the design size the least size is cut to the work area (less the title bar in height), or the
  // window could not be made to fit the screen.
  TZRLLocalizableForm::ConstrainedResize(AWidth, AHeight);
  TZRLMonitor* primary = zrGetPrimaryMonitor();
  const TRect work = primary ? primary->WorkareaRect() : TRect();
  const auto least = [&work](int32_t ADesign, int32_t ARoom) {
    return work.IsEmpty() ? ADesign : std::min(ADesign, ARoom);
  };
  AWidth = std::max(AWidth, least(Scaled(kDesignMinSize.cx), work.Width()));
  AHeight = std::max(AHeight, least(Scaled(kDesignMinSize.cy), work.Height() - WindowTitleBarRoom()));
}

void TfrmThemeEditorMain::ScaleForPPI(int32_t ATargetDPI, const TRect* AWindowRect) {
  TZRLLocalizableForm::ScaleForPPI(ATargetDPI, AWindowRect);
  // The test skips a change of scale that comes while the window is being built. Afterwards text
  // widths measured at the old scale no longer hold, so the bars are measured again.
  if (FMagnifierCoordsInfo != nullptr) FitBarsToTexts();
}

void TfrmThemeEditorMain::ScaleForPPI(int32_t ANewPPI) {
  TZRLLocalizableForm::ScaleForPPI(ANewPPI);
  // Within the scaling helper the platform's step only: the helper's caller fits them at the end.
  if (FMagnifierCoordsInfo != nullptr && !TZRLFormScalingHelper::IsScaleChanging(this)) FitBarsToTexts();
}

// Measures the texts of the bars above and below the desktop and of the magnifier's bar, sets the
// widths, and gives the widest bar to the dock site as the centre column's least width. It has to
// run again whenever a text, an item list, the scale or the visibility of the screen list changes;
// Localize, ScaleForPPI and the Populate... methods for views, modes and screens call it for that
// reason.
void TfrmThemeEditorMain::FitBarsToTexts() {
  const int32_t slack = Scaled(4);
  // Above the desktop.
  FViewBarWidths.Views = ComboWidthFor(FViews, slack);
  FViewBarWidths.Layouts = ComboWidthFor(FViewLayouts, slack);
  FViewBarWidths.Devices = ComboWidthFor(FDevices, slack);
  FViewBarWidths.Zoom = ComboWidthFor(FZoom, slack);
  if (TWinControl* bar = FViews->Parent()) LayoutViewBar(bar);
  // Below it: the read-outs with a gap after each, the lists at the right.
  const int32_t gap = Scaled(12);
  FPlace->SetWidth(TextWidthIn(FPlace, WidestPlaceText()) + gap);
  FSize->SetWidth(TextWidthIn(FSize, zrSizeToString(TSize(-8888, -8888))) + gap);
  FZOrder->SetWidth(TextWidthIn(FZOrder, IntToStr(8888)) + gap);
  FViewMode->SetWidth(ComboWidthFor(FViewMode, slack));
  FScreenIndex->SetWidth(ComboWidthFor(FScreenIndex, slack));
  int32_t bottom = FPlace->Left() + FPlace->Width() + FSize->Width() + FZOrder->Width() + FViewMode->Width();
  // A hidden screen list takes no room, which is why PopulateScreenIndexes sets its visibility
  // before it calls here.
  if (FScreenIndex->Visible()) bottom += FScreenIndex->Width();
  // The magnifier bar is laid out first, because the loop below reads the places of its labels.
  LayoutMagnifierBar();
  int32_t magnifier = 0;
  for (TZRLLabel* label : {FMagnifierColorInfo, FMagnifierColorInfo2, FMagnifierCoordsInfo})
    magnifier = std::max(magnifier, label->Left() + label->Width());
  // The centre column keeps room for the widest of the three bars (its panels' frames included).
  const int32_t frame = FPreviewPanel->Width() - FPreviewPanel->ClientWidth();
  const int32_t need = std::max({FViewBarWidths.Total(), bottom, magnifier + Scaled(4)}) + std::max(0, frame);
  // The dock site is given the width in units of 96 DPI. Turning pixels back can lose a fraction,
  // and the extra 1 keeps the column from coming out a little too narrow.
  FDockSite->SetCenterMinWidth(ScaleFactor()->Revert(need) + 1);
}

void TfrmThemeEditorMain::LayoutMagnifierBar() {
  if (FMagnifierCoordsInfo == nullptr) return;
  // The zoom, the grid box, the swatch, then the read-outs, each as wide as its widest text.
  const int32_t gap = Scaled(8);
  // left walks along the bar: each control starts where the one before it ends, plus a gap. The
  // design positions from CreateMagnifier hold just until this has run. The extra 24 beside the
  // grid box's caption leaves room for the box itself.
  int32_t left = FMagnifierZoom->Left() + FMagnifierZoom->Width() + gap;
  FMagnifierCells->SetBounds(left, FMagnifierCells->Top(),
                             TextWidthIn(FMagnifierCells, FMagnifierCells->Caption()) + Scaled(24),
                             FMagnifierCells->Height());
  left += FMagnifierCells->Width() + gap / 2;
  FMagnifierColorPreview->SetLeft(left);
  left += FMagnifierColorPreview->Width() + gap;
  // The samples stand for the longest texts MagnifierGlassUpdate writes. The hex text has two,
  // because either the digit or the letter may be the wider one in the font in use; WidestTextIn
  // takes the larger width.
  const std::pair<TZRLLabel*, std::vector<UnicodeString>> readOuts[] = {
      {FMagnifierColorInfo, {u"888.888.888"}},
      {FMagnifierColorInfo2, {u"#888888", u"#DDDDDD"}},
      {FMagnifierCoordsInfo, {Format(u"X: %d, Y: %d", {-8888, -8888})}}};
  for (const auto& [label, widest] : readOuts) {
    const int32_t width = WidestTextIn(label, widest);
    label->SetBounds(left, label->Top(), width, label->Height());
    left += width + gap;
  }
}

void TfrmThemeEditorMain::FitZoomToView() {
  // std::exchange clears the request at the first call, whether or not a view is there, so the fit
  // happens at most once and does not undo a zoom the user picks later. LoadSettings raises the
  // flag when no zoom was stored.
  if (!std::exchange(FFitZoom, false) || FDesignDesktop->View() == nullptr) return;
  FDesignDesktop->SetZoom(FDesignDesktop->ZoomToFit(TCustomDesignDesktop::kDefaultZoom, 10));
}

TKVXEditorFiles TfrmThemeEditorMain::GetEditorFiles() { return TKVXEditorFiles::Locate(zrGetApplicationFileName()); }

// The file places come first, since the settings, the language and the layout are found through
// FFiles. The lists of devices, zooms and layouts are filled before LoadSettings, so that the
// handlers it sets off find their items, and FitBarsToTexts comes after them to measure the final
// texts.
void TfrmThemeEditorMain::DoCreate() {
  FFiles = GetEditorFiles();
  PrepareSettingsFolder();
  zrSetLanguageFolder(FFiles.Languages);
  FDesignDesktop->SetProject(FProject.get());
  FProject->History()->Listeners()->Add(IRef<IWQBHistoryListener>(FLink));
  FRecentProjects = MakeOwned<TWQBRecentFileList>(kKVXRecentProjectsMax);
  // Kept for the times when nothing is selected; DesignDesktopSelectionChanged overwrites the
  // panel's caption with the view's name.
  FObjectInspectorCaption = FInspectorPanel->Caption();
  FFileDialog->SetFilter(Format(u"Skin Projects (%0:s)|%0:s", {kKVXProjectMask}));
  LoadLanguage();
  UpdateHelpItem();
  RegisterComponents();
  // Saved while the panels still have their built-in places. LoadSettings may then apply the
  // user's layout, and bbViewResetClick returns to this one.
  FDockManager->SaveLayoutToStream(FDefaultLayout.get());
  PopulateDevices();
  PopulateZoom();
  PopulateViewLayouts();
  LoadSettings();
  UpdateMagnifier();
  FitBarsToTexts();
  TZRLCommandLineProcessor::Register(
      u"", TCommandSingleParamProc([this](const UnicodeString& AValue) { OpenProject(AValue); }), 0);
  // Posted, not called: the message is handled once the message loop runs, so the project opens in
  // a finished window and an error box has a window to belong to.
  PostMessage(Handle(), WM_STARTUP, 0, 0);
  TZRLLocalizableForm::DoCreate();
}

void TfrmThemeEditorMain::Dispatch(TMessage& AMessage) {
  // Handled here in full and not passed on. The zoom is fitted after StartUp, because it needs the
  // view which the opened project brings.
  if (AMessage.Msg == WM_STARTUP) {
    StartUp();
    FitZoomToView();
    return;
  }
  TZRLLocalizableForm::Dispatch(AMessage);
}

void TfrmThemeEditorMain::StartUp() {
  try {
    // A project named on the command line opens through the callback registered in DoCreate. Its
    // error is shown and start-up goes on, so that a bad argument does not leave the editor
    // without a project.
    TZRLCommandLineProcessor::ExecuteFromCommandLine(FArguments);
  } catch (const std::exception& E) {
    ShowError(TZRLExceptionMessageDialog::MessageOf(E));
  }
  if (FProject->Loaded()) return;
  TOwned<TZRLIniFile> settings = MakeOwned<TZRLIniFile>(FFiles.Settings, false);
  const UnicodeString lastProject = settings->ReadString(kGeneral, u"LastProject", u"");
  settings.Free();
  if (!lastProject.empty() && zrFileExists(lastProject)) {
    // The project of the last run opens as any other, but stays where it is in the recent list. One
    // that no longer opens leaves the template in its place, so it is not tried again.
    try {
      LoadProject(lastProject, false);
    } catch (const std::exception& E) {
      ShowError(TZRLExceptionMessageDialog::MessageOf(E));
    }
    return;
  }
  FProject->New();
}

// The order follows who uses what. The settings are written first, as they read the project's
// name, the recent list and the desktop, which go afterwards. The window stops listening to the
// history before the view is unloaded, and FDestroying stops history news that still arrives. The
// link is cut last, so that the project's own news during its release still reaches a window that
// can handle it. FProject is null when construction failed before it was made.
void TfrmThemeEditorMain::BeforeDestruction() {
  FDestroying = true;
  TReleaseErrors errors;
  if (FProject) {
    errors.Run([this] { SaveSettings(); });
    errors.Run([] { TZRLCommandLineProcessor::Unregister(u""); });
    errors.Run([this] { FProject->History()->Listeners()->Remove(static_cast<IWQBHistoryListener*>(FLink.get())); });
    // The view goes before the project that its views were read from.
    errors.Run([this] { FDesignDesktop->UnloadView(); });
    errors.Run([this] { FDesignDesktop->SetProject(nullptr); });
    errors.Run([this] { FRecentProjects.Free(); });
    errors.Run([this] { FDefaultLayout.Free(); });
    errors.Run([this] { FProject.Free(); });
  }
  if (FLink) FLink->Cut();
  errors.Finish([this] { TZRLLocalizableForm::BeforeDestruction(); });
}

// The inherited answer comes first, so the user is not asked about saving when the form refuses to
// close anyway.
bool TfrmThemeEditorMain::CloseQuery() { return TZRLLocalizableForm::CloseQuery() && QuerySaveChanges(); }

void TfrmThemeEditorMain::DoClose(TCloseAction& AAction) { TZRLLocalizableForm::DoClose(AAction); }

// ---- Language ------------------------------------------------------------------------------------

void TfrmThemeEditorMain::LoadLanguage() {
  TOwned<TZRLIniFile> settings = MakeOwned<TZRLIniFile>(FFiles.Settings, false);
  // A name that is missing, holds a slash or points to no file in the language folder leads to the
  // language dialog, as at a first start.
  const UnicodeString langFile = settings->ReadString(kGeneral, u"LangFile", u"");
  settings.Free();
  // A bare name only: the settings file cannot send the language out of its folder.
  if (!langFile.empty() && langFile.find(u'/') == UnicodeString::npos && zrFileExists(FFiles.Languages + langFile))
    zrLocalization()->LoadFromFile(langFile);
  else
    ChooseLanguage();
}

void TfrmThemeEditorMain::ChooseLanguage() { TZRLLanguageDialog::Execute(Handle()); }

// May run before the controls exist, hence the null tests. The view layouts are refilled only if
// they already have items; the first filling belongs to DoCreate.
void TfrmThemeEditorMain::Localize() {
  TZRLLocalizableForm::Localize();
  // The picture editors' menu: MSG 0 to 5, in the order of its items (a missing one stays English).
  for (int32_t i = 0; i < kPackImagePopupItemCount; ++i)
    TPackImageEditorTexts::SetText(static_cast<TPackImagePopupItem>(i), zrLocalizedMessage(i));
  if (FDevices != nullptr && FDevices->Buttons()->Count() == 2) {
    for (int32_t i = 0; i < 2; ++i) {
      TZRLEditButton* button = FDevices->Buttons()->GetItem(i);
      button->SetCaption(zrLocalizedMessage(12 + i));
      button->SetHint(button->Caption());
    }
  }
  if (FViewLayouts != nullptr && FViewLayouts->Count() > 0) PopulateViewLayouts();
  // The desktop's items read as their twins in the structure's menu.
  for (int32_t i = 0; i < kKVXEditCommandCount; ++i)
    if (FDesktopItems[i] != nullptr) FDesktopItems[i]->SetCaption(FStructureItems[i]->Caption());
  if (FNightMode != nullptr) {
    const UnicodeString title = zrLocalizedString(u"Common", u"sNightMode", u"");
    const UnicodeString settings = zrLocalizedString(u"Common", u"sNightModeList", u"");
    std::vector<UnicodeString> entries;
    for (int32_t i = 0; i < 3; ++i) entries.push_back(Format(u"%s %s", {title, zrMessagePart(settings, i)}));
    // Remembered across SetItems, so that new texts do not cost the list its check mark.
    const int32_t checked = FNightMode->ItemIndex();
    FNightMode->SetItems(entries);
    FNightMode->SetItemIndex(checked);
  }
  if (FHelp != nullptr) UpdateHelpItem();
  TZRLDialogsStrs::ApplyLocalization();
  if (FMagnifierCoordsInfo != nullptr) FitBarsToTexts();
}

void TfrmThemeEditorMain::ApplyResources() {
  TZRLLocalizableForm::ApplyResources();
  UpdateNightMode();
}

void TfrmThemeEditorMain::UpdateNightMode() {
  // Two different questions: the component bar needs the look in force now, which may come from
  // the system, while the menu marks what the user has chosen.
  if (FComponents != nullptr) FComponents->SetNightMode(TZRLApplication::IsNightMode());
  // The setting itself: 0 follows the system, 1 light, 2 dark.
  if (FNightMode != nullptr) FNightMode->SetItemIndex(TZRLApplication::NightMode());
}

void TfrmThemeEditorMain::RegisterComponents() {
  for (TKVXComponentInfoClass info :
       {TKVXComponentInfoSkinnedButton::Class(), TKVXComponentInfoSkinnedContainer::Class(),
        TKVXComponentInfoSkinnedScrollView::Class(), TKVXComponentInfoSkinnedHorizontalScrollView::Class(),
        TKVXComponentInfoSkinnedPaginatedContainer::Class(), TKVXComponentInfoSkinnedControl::Class(),
        TKVXComponentInfoSkinnedImageDisplay::Class(), TKVXComponentInfoSkinnedEqualizerDisplay::Class(),
        TKVXComponentInfoSkinnedLabel::Class(), TKVXComponentInfoSkinnedSlider::Class(),
        TKVXComponentInfoSkinnedWaveformSlider::Class(), TKVXComponentInfoSkinnedEdit::Class()})
    FComponents->AddComponent(info);
}

// ---- Settings ------------------------------------------------------------------------------------

void TfrmThemeEditorMain::LoadSettings() {
  TOwned<TZRLIniFile> settings = MakeOwned<TZRLIniFile>(FFiles.Settings, false);
  LoadSettings(settings.get());
  if (zrFileExists(FFiles.Layout)) FDockManager->LoadLayoutFromFile(FFiles.Layout);
}

void TfrmThemeEditorMain::LoadSettings(TZRLIniFile* AConfig) {
  // Each part reads what is its own; one that cannot use what it finds keeps its defaults. Without
  // a place of its own the window takes the work area's (a stored place it can use replaces it).
  SizeForFirstStart();
  LoadPosition(AConfig);
  TZRLApplication::ConfigLoad(AConfig, kGeneral);
  UnicodeString zoom;
  // No stored zoom means that none was chosen yet: FitZoomToView then picks one once a view is
  // shown. A stored value is left to the desktop's ConfigLoad.
  FFitZoom = !AConfig->ReadStringEx(kDesktop, u"Zoom", zoom);
  FDesignDesktop->ConfigLoad(AConfig, kDesktop);
  FRecentProjects->ConfigLoad(AConfig, kRecentProjects);
  // The key must read the same here and in SaveSettings; changed in one place alone, the stored
  // zoom is no longer found and falls back to 1.
  const int32_t magnifierZoom = AConfig->ReadInteger(kDesktop, u"MaginfierZoom", 1);
  FMagnifierZoom->SetValue(std::clamp(magnifierZoom, kKVXMagnifierZoomMin, kKVXMagnifierZoomMax));
  FMagnifierCells->SetChecked(AConfig->ReadBool(kDesktop, u"MagnifierGridLines", true));
  // The desktop portal's file dialog where one answers; 0 keeps the program's own chooser.
  zrSetSystemFileDialog(AConfig->ReadBool(kGeneral, u"SystemFileDialog", true));
  UpdateNightMode();
}

void TfrmThemeEditorMain::PrepareSettingsFolder() {
  const UnicodeString folder = zrExtractFilePath(FFiles.Settings);
  UnicodeString cause;
  // The answer is kept for the whole run: SaveSettings gives up at once when it is false, instead
  // of failing again on exit. DoCreate calls this before the language is loaded, so the message is
  // in English.
  FSettingsWritable = zrPrepareWritableFolder(folder, cause);
  if (!FSettingsWritable)
    ShowError(Format(u"The settings cannot be kept in \"%s\": %s. The editor goes on with the settings it finds, "
                     u"and what changes in them is not kept.",
                     {folder, cause}));
}

bool TfrmThemeEditorMain::SaveSettings() {
  // Said once at the start already.
  if (!FSettingsWritable) return false;
  TOwned<TZRLIniFile> settings = MakeOwned<TZRLIniFile>(FFiles.Settings, false);
  SaveSettings(settings.get());
  // The settings and the layout are two files, and the second is written even if the first failed;
  // one message covers both, and the result is true only if both were written.
  bool saved = settings->UpdateFile();
  if (!FDockManager->SaveLayoutToFile(FFiles.Layout)) saved = false;
  if (!saved) ShowError(Format(u"The settings could not be written to \"%s\".", {FFiles.Settings}));
  return saved;
}

void TfrmThemeEditorMain::SaveSettings(TZRLIniFile* AConfig) {
  TZRLApplication::ConfigSave(AConfig, kGeneral);
  AConfig->WriteString(kGeneral, u"LangFile", zrLocalization()->ShortFileName());
  FDesignDesktop->ConfigSave(AConfig, kDesktop);
  FRecentProjects->ConfigSave(AConfig, kRecentProjects);
  AConfig->WriteInteger(kDesktop, u"MaginfierZoom", FMagnifierZoom->Value().AsInteger());
  AConfig->WriteBool(kDesktop, u"MagnifierGridLines", FMagnifierCells->Checked());
  // Empty for a project that was never saved, in which case the next start opens a new project.
  AConfig->WriteString(kGeneral, u"LastProject", FProject->FileName());
  AConfig->WriteBool(kGeneral, u"SystemFileDialog", zrSystemFileDialog());
  SavePosition(AConfig);
}

// ---- The project's life --------------------------------------------------------------------------

int32_t TfrmThemeEditorMain::AskUser(std::u16string_view AText, int32_t AFlags) {
  return zrMessageBox(Handle(), AText, Application()->Title(), AFlags);
}

void TfrmThemeEditorMain::ShowError(std::u16string_view AText) {
  zrMessageBox(Handle(), AText, Application()->Title(), MB_OK | MB_ICONERROR);
}

void TfrmThemeEditorMain::ApplyViewChanges() {
  // Edits made on the desktop stay in its loaded view until SaveView writes them to the project,
  // so this must run before a save or a look at Modified. Both paths end the action, since an
  // action left open would block undo and redo.
  TWQBHistoryManager* history = FProject->History();
  history->BeginAction(TKVXSaveChangesAction::StaticClass());
  try {
    FDesignDesktop->SaveView();
  } catch (...) {
    history->EndAction(true);
    throw;
  }
  history->EndAction(false);
}

bool TfrmThemeEditorMain::QuerySaveChanges() {
  // Applied first, or edits still held by the desktop would be missed and the project would look
  // unmodified.
  ApplyViewChanges();
  if (!FProject->Modified()) return true;
  switch (AskUser(zrLocalizedString(u"Common", u"sQuerySaveTheChanges", u""), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      try {
        acSaveExecute(this);
      } catch (const std::exception& E) {
        ShowError(TZRLExceptionMessageDialog::MessageOf(E));
        return false;
      }
      // The mark is the only sign of success: a file dialog cancelled inside acSaveAsExecute
      // raises nothing, but leaves the project modified, and the caller must then not go on to
      // drop it.
      return !FProject->Modified();
    case IDCANCEL:
      return false;
    default:
      return true;
  }
}

// The path is made absolute, so that an entry in the recent list or the last project does not
// depend on the folder the editor was started in.
void TfrmThemeEditorMain::OpenProject(const UnicodeString& AFileName) { LoadProject(zrExpandFileName(AFileName), true); }

void TfrmThemeEditorMain::LoadProject(const UnicodeString& AFileName, bool AAddToRecent) {
  try {
    FProject->Load(AFileName);
  } catch (...) {
    const UnicodeString cause = InnermostExceptionMessage(std::current_exception());
    // What was asked before the open is settled: the template stands in, with no name, so that
    // a save asks for one and never writes over the file that did not open.
    if (!FProject->Loaded() || !FProject->FileName().empty()) {
      FProject->SetModified(false);
      FProject->New();
    }
    // The user is shown the innermost message alone: it must say which file did not open.
    if (cause.find(u"\"" + AFileName + u"\"") != UnicodeString::npos) throw;
    // Raised instead of the first error when its message does not hold the quoted path; a message
    // that does goes on unchanged, so the file is not named twice.
    throw EKVXProjectOpenError(Format(u"Cannot open the project \"%s\". %s", {AFileName, cause}));
  }
  // Reached only after a successful load, so a file that does not open is not added to the list.
  // StartUp passes false to leave the order of the list alone.
  if (AAddToRecent) FRecentProjects->Add(AFileName);
  // Said once, before a save could make the guesses permanent.
  const std::vector<UnicodeString> recovered = FProject->RecoveredEntries();
  if (!recovered.empty()) {
    UnicodeString names;
    for (const UnicodeString& name : recovered) names += u"\n" + TKVXSkinFiles::ArchiveName(name);
    ShowError(u"These parts of the project held errors and were read as far as they could be; check them "
              u"before saving:" +
              names);
  }
}

void TfrmThemeEditorMain::acNewExecute(TObject*) {
  if (QuerySaveChanges()) FProject->New();
}

void TfrmThemeEditorMain::acOpenExecute(TObject*) {
  if (!QuerySaveChanges()) return;
  if (FFileDialog->Execute(false, Handle())) OpenProject(FFileDialog->FileName());
}

void TfrmThemeEditorMain::acSaveExecute(TObject*) {
  ApplyViewChanges();
  if (!FProject->FileName().empty())
    FProject->Save();
  else
    acSaveAsExecute(this);
}

void TfrmThemeEditorMain::acSaveAsExecute(TObject*) {
  // Cancelling returns with no sign but the modified mark, which QuerySaveChanges relies on.
  if (!FFileDialog->Execute(true, Handle())) return;
  ApplyViewChanges();
  const UnicodeString fileName = FFileDialog->FileName();
  FProject->Save(fileName);
  FRecentProjects->Add(fileName);
  // The caption holds the file name, which may change here while the modified mark does not.
  UpdateCaption();
}

bool TfrmThemeEditorMain::HistoryIsIdle() const {
  // An open action (a drag in progress) holds steps the list does not have yet; an undo in progress
  // is not entered again.
  TWQBHistoryManager* history = FProject->History();
  return history->CurrentAction() == nullptr && !history->InProcess();
}

void TfrmThemeEditorMain::acUndoExecute(TObject*) {
  if (HistoryIsIdle() && FProject->History()->CanUndo()) FProject->History()->Undo(1);
}

void TfrmThemeEditorMain::acRedoExecute(TObject*) {
  if (HistoryIsIdle() && FProject->History()->CanRedo()) FProject->History()->Redo(1);
}

void TfrmThemeEditorMain::UpdateEditActions() {
  TWQBHistoryManager* history = FProject->History();
  FUndo->SetEnabled(history->CanUndo());
  FRedo->SetEnabled(history->CanRedo());
}

void TfrmThemeEditorMain::bbExitClick(TObject*) { Close(); }

void TfrmThemeEditorMain::UpdateCaption() {
  const UnicodeString name = FProject->FileName().empty() ? UnicodeString(u"NewProject") : FProject->FileName();
  SetCaption(Format(u"%s - %s%s", {kKVXProductTitle, name, FProject->Modified() ? u"*" : u""}));
}

void TfrmThemeEditorMain::siFilePopup(TObject*) {
  FRecentMenu->Clear();
  FRecentProjects->BuildMenu(FRecentMenu, 0, TNotifyEvent::Bind<&TfrmThemeEditorMain::bliRecentProjectsClick>(this), u"%s");
  FRecentMenu->SetEnabled(FRecentMenu->Count() > 0);
}

void TfrmThemeEditorMain::bliRecentProjectsClick(TObject* Sender) {
  const auto* item = Cast<TMenuItem>(Sender);
  if (item == nullptr) return;
  // The hint holds the path itself; the caption may carry an accelerator mark.
  const UnicodeString fileName = item->Hint();
  if (QuerySaveChanges()) OpenProject(fileName);
}

void TfrmThemeEditorMain::acParametersExecute(TObject*) {
  // The dialog's commands go through the history, which leaves the project's mark to its caller.
  if (TfrmSkinAttributes::Execute(FProject.get())) FProject->SetModified(true);
}

TMenuItem* TfrmThemeEditorMain::WindowsItem(TKVXPanelTag ATag) const {
  // Null when no item has the tag. bsiWindowsPopup uses the result without a test and relies on
  // CreateMenu having made an item for each of its four tags.
  for (int32_t i = 0; i < FWindowsMenu->Count(); ++i)
    if (FWindowsMenu->Items(i)->Tag() == ATag) return FWindowsMenu->Items(i);
  return nullptr;
}

namespace {

TDockPanel* PanelOf(TKVXPanelTag ATag, TDockPanel* AStructure, TDockPanel* AInspector, TDockPanel* AHistory,
                    TDockPanel* AMagnifier) {
  // Null for a number that is not one of the four tags; bbViewStructureClick gets its tag from a
  // menu item by a cast and tests for that.
  switch (ATag) {
    case ptStructure: return AStructure;
    case ptObjectInspector: return AInspector;
    case ptHistory: return AHistory;
    case ptMagnifier: return AMagnifier;
  }
  return nullptr;
}

}  // namespace

void TfrmThemeEditorMain::bsiWindowsPopup(TObject*) {
  for (const TKVXPanelTag tag : {ptStructure, ptObjectInspector, ptHistory, ptMagnifier})
    WindowsItem(tag)->SetChecked(
        PanelOf(tag, FStructurePanel, FInspectorPanel, FHistoryPanel, FMagnifierPanel)->Visible());
}

void TfrmThemeEditorMain::bbViewStructureClick(TObject* Sender) {
  const auto* item = Cast<TMenuItem>(Sender);
  if (item == nullptr) return;
  TDockPanel* panel = PanelOf(static_cast<TKVXPanelTag>(item->Tag()), FStructurePanel, FInspectorPanel,
                              FHistoryPanel, FMagnifierPanel);
  // The check mark is not touched here: bsiWindowsPopup reads the panels' visibility when the menu
  // opens next, so a panel closed in other ways is shown right as well.
  if (panel != nullptr) panel->SetVisible(!panel->Visible());
}

void TfrmThemeEditorMain::bbViewResetClick(TObject*) {
  // Reading starts at the stream's position, which stands at the end after the layout was saved or
  // last read; without the rewind there would be nothing to load.
  FDefaultLayout->SetPosition(0);
  FDockManager->LoadLayoutFromStream(FDefaultLayout.get());
}

void TfrmThemeEditorMain::bliNightModeClick(TObject*, int32_t AIndex) {
  TZRLApplication::SetNightMode(static_cast<uint8_t>(AIndex));
  UpdateNightMode();
}

UnicodeString TfrmThemeEditorMain::HelpFile() const {
  const UnicodeString name = zrLocalizedString(u"File", u"Help", u"");
  // A bare name only: the language file cannot send the help out of its folder.
  if (name.empty() || FFiles.Help.empty() || name.find(u'/') != UnicodeString::npos) return UnicodeString();
  return FFiles.Help + name;
}

void TfrmThemeEditorMain::UpdateHelpItem() {
  // Hidden, and its F1 with it: a hidden item still answers its shortcut while enabled.
  const bool exists = !HelpFile().empty() && zrFileExists(HelpFile());
  FHelp->SetVisible(exists);
  FHelp->SetEnabled(exists);
}

bool TfrmThemeEditorMain::ShellOpen(const UnicodeString& AFileName) { return zrShellOpen(AFileName); }

void TfrmThemeEditorMain::bbHelpClick(TObject*) {
  const UnicodeString file = HelpFile();
  if (file.empty() || !zrFileExists(file)) return;
  if (!ShellOpen(file)) ShowError(Format(u"The help \"%s\" could not be opened: no program to show it was found.", {file}));
}

void TfrmThemeEditorMain::pmThemesPopup(TObject*) {
  TMenuItem* items = FThemesMenu->Items();
  items->Clear();
  TKVXSkin* skin = FProject->Skin();
  if (skin == nullptr) return;
  for (int32_t i = 0; i < skin->Themes()->Count(); ++i) {
    TKVXSkinTheme* theme = skin->Themes()->GetItem(i);
    // The theme's index travels in the item's tag and is turned back into a theme in pmThemeClick.
    // The name goes through MenuText, because a theme's name may hold an "&".
    TMenuItem* item = zrMenuAddItem(items, MenuText(theme->Name + (theme->IsDefault ? u" (default)" : u"")), 0,
                                    TNotifyEvent::Bind<&TfrmThemeEditorMain::pmThemeClick>(this), i);
    item->SetChecked(theme == skin->Theme());
  }
}

void TfrmThemeEditorMain::pmThemeClick(TObject* Sender) {
  const auto* item = Cast<TMenuItem>(Sender);
  TKVXSkin* skin = FProject->Skin();
  // The menu was filled when it opened; the tag is held against the present count, so that a
  // number left from a longer list does not reach past the end.
  if (item == nullptr || skin == nullptr || item->Tag() < 0 || item->Tag() >= skin->Themes()->Count()) return;
  TKVXSkinTheme* theme = skin->Themes()->GetItem(static_cast<int32_t>(item->Tag()));
  // The theme shown already: a step that changes nothing would only clutter the history.
  if (theme == skin->Theme()) return;
  FDesignDesktop->Run(MakeOwned<TKVXSwitchToThemeCommand>(skin, theme->Name).release());
}

void TfrmThemeEditorMain::pmStructurePopup(TObject*) {
  // The standard elements the screen still lacks where the selection is.
  FAddSpecialItem->Clear();
  const TOwned<TKVXElementMap> elements = FDesignDesktop->GetAvailableStandardElements();
  // A name is stored twice: made fit for a menu in the caption, and as it is in the hint, from
  // which HandlerAddSpecialComponent reads it. The submenu shows only when there is something to
  // add.
  const TOwned<TZRLStringList> names = elements->ToStrings();
  for (int32_t i = 0; i < names->Count(); ++i)
    zrMenuAddItem(FAddSpecialItem, MenuText(names->GetString(i)), 0,
                  TNotifyEvent::Bind<&TfrmThemeEditorMain::HandlerAddSpecialComponent>(this))
        ->SetHint(names->GetString(i));
  FAddSpecialItem->SetVisible(FAddSpecialItem->Count() > 0);
  UpdateEditMenus();
}

void TfrmThemeEditorMain::pmDesktopPopup(TObject*) { UpdateEditMenus(); }

void TfrmThemeEditorMain::HandlerAddSpecialComponent(TObject* Sender) {
  // The hint holds the element's name; the caption may carry doubled "&".
  if (const auto* item = Cast<TMenuItem>(Sender)) Helper().AddStandardElement(item->Hint());
}

void TfrmThemeEditorMain::UpdateEditMenus() {
  const TKVXDesignDesktopHelper helper = Helper();
  const bool selected = helper.HasSelectedView();
  const bool canClone = helper.CanClone();
  // Starts with everything off, so a command that gets no line here stays disabled. Copying
  // properties, graphic resources or a special choice needs just a selection, while copying the
  // structure and cloning need a tree of custom views.
  bool enabled[kKVXEditCommandCount] = {};
  enabled[kecCopyProperties] = selected;
  enabled[kecCopyGraphicResources] = selected;
  enabled[kecCopySpecial] = selected;
  enabled[kecCopyStructure] = canClone;
  enabled[kecClone] = canClone;
  // Depends on the clipboard, which other programs change without telling the window; the states
  // are therefore worked out again when a menu opens and before a shortcut is looked up.
  enabled[kecPaste] = helper.CanPaste();
  enabled[kecChangeParent] = helper.CanModifySelected();
  enabled[kecRename] = helper.CanRename();
  enabled[kecDelete] = helper.CanDelete();
  for (int32_t i = 0; i < kKVXEditCommandCount; ++i) {
    FStructureItems[i]->SetEnabled(enabled[i]);
    if (FDesktopItems[i] != nullptr) FDesktopItems[i]->SetEnabled(FStructureItems[i]->Enabled());
  }
}

bool TfrmThemeEditorMain::InputQuery(std::u16string_view ACaption, std::u16string_view APrompt, UnicodeString& AValue) {
  return KVXInputQuery(ACaption, APrompt, AValue);
}

void TfrmThemeEditorMain::RunEditCommand(TKVXEditCommand ACommand) {
  TKVXDesignDesktopHelper helper = Helper();
  // Runs on every way out, an exception included: the command may have changed the selection, the
  // tree or the clipboard, on which the states depend.
  TScopeExit update([this] { UpdateEditMenus(); });
  switch (ACommand) {
    case kecCopyProperties: helper.CopyToClipboard(KVXSnapshotProperties, KVXStoreAllButName); break;
    case kecCopyGraphicResources: helper.CopyToClipboard(KVXSnapshotProperties, KVXStoreColorsFontsDrawables); break;
    case kecCopyStructure: helper.CopyToClipboard(KVXSnapshotStructure, KVXStoreAll); break;
    case kecCopySpecial: {
      // Asked before the dialog, which would otherwise collect options for a copy that then does
      // nothing. The dialog's options replace the fixed sets of the two other property copies.
      if (!helper.HasSelectedView()) break;
      uint8_t options = 0;
      if (TfrmCopySpecial::Execute(Handle(), options)) helper.CopyToClipboard(KVXSnapshotProperties, options);
      break;
    }
    case kecPaste:
      helper.PasteFromClipboard();
      // A paste can change the properties of the view that is already inspected; when the
      // selection stays the same, no selection event would bring the rows up to date.
      FObjectInspector->ReloadData();
      break;
    case kecClone: helper.CloneSelected(); break;
    case kecChangeParent:
      if (helper.CanModifySelected()) TfrmChangeParent::Execute(Handle(), FDesignDesktop);
      break;
    case kecRename:
      // Rename calls back into InputQuery, a method of the window, in place of its default dialog
      // function. A cancelled dialog returns false and skips the reload.
      if (helper.Rename([this](std::u16string_view ACaption, std::u16string_view APrompt, UnicodeString& AValue) {
            return InputQuery(ACaption, APrompt, AValue);
          }))
        FObjectInspector->ReloadData();
      break;
    case kecDelete: helper.DeleteSelected(); break;
  }
}

bool TfrmThemeEditorMain::IsShortCut(TMessage& AMessage) {
  // A popup menu's item answers its shortcut only while enabled: the states are made anew first
  // (the clipboard may have changed hands since the menu last opened).
  const TShortCut shortCut =
      ::ShortCut(static_cast<uint16_t>(AMessage.WParam), KeyDataToShiftState(AMessage.LParam));
  // Looking in the structure's menu is enough, because it holds each shortcut that the desktop's
  // menu has. Other keys skip the work of testing the tree and the clipboard.
  if (shortCut != 0 && FStructureMenu != nullptr && FStructureMenu->FindItem(shortCut, fkShortCut) != nullptr)
    UpdateEditMenus();
  return TZRLLocalizableForm::IsShortCut(AMessage);
}

void TfrmThemeEditorMain::OpenDroppedFiles(const std::vector<UnicodeString>& AFiles) {
  // The first file with a project's extension is taken and the rest are left alone, also if the
  // user cancels at the question about unsaved changes.
  for (const UnicodeString& file : AFiles)
    if (zrIsFileExtInMask(kKVXProjectMask, zrExtractFileExt(file))) {
      if (QuerySaveChanges()) OpenProject(file);
      return;
    }
}

void TfrmThemeEditorMain::DropTargetDrop(TObject*) {
  TOwned<TZRLStringList> files;
  if (!FDropTarget->GetFiles(files)) return;
  std::vector<UnicodeString> names;
  for (int32_t i = 0; i < files->Count(); ++i) names.push_back(files->GetString(i));
  OpenDroppedFiles(names);
}

// ---- Listeners -----------------------------------------------------------------------------------

void TfrmThemeEditorMain::OnLoaded() {
  UpdateCaption();
  // PopulateViews ends by choosing a screen, and that choice loads the view through ViewChanged;
  // the desktop is thus filled from here without a call of its own.
  PopulateViews();
}

void TfrmThemeEditorMain::OnModifiedChanged() { UpdateCaption(); }

void TfrmThemeEditorMain::OnUnloading() {
  // The views were read from the project that is about to go, so they must be dropped first. The
  // unload marks the structure tree as outdated, since its rows still point to those views.
  if (FDesignDesktop != nullptr) FDesignDesktop->UnloadView();
}

void TfrmThemeEditorMain::OnUpgraded(int32_t APrevVersion, int32_t ANewVersion) {
  // Loading goes on once the notes are closed.
  TfrmUpgradeNotes::Execute(HandleAllocated() ? Handle() : nullptr, APrevVersion, ANewVersion);
}

void TfrmThemeEditorMain::acResourcesExecute(TObject*) { EditResources(); }

bool TfrmThemeEditorMain::EditResources() {
  if (FProject->Skin() == nullptr || !FProject->Loaded()) return false;
  // The inner block ends, and with it the desktop is refreshed, before the project is marked; the
  // mark is left alone when the dialog's step was not kept.
  bool kept = false;
  {
    // The desktop shows the skin as it is afterwards, also when the step was undone.
    TScopeExit refresh([this] { FDesignDesktop->FullRefresh(); });
    kept = TfrmResourceRepository::ExecuteInAction(FProject.get(),
                                                   TNotifyEvent::FromCallable([this](TObject*) { ViewChanged(); }));
  }
  if (kept) FProject->SetModified(true);
  return kept;
}

void TfrmThemeEditorMain::OnHistoryChanged() {
  // News may arrive while the window is being taken down, when the project is gone or going; there
  // is nothing to refresh then.
  if (!FProject || FDestroying) return;
  TWQBHistoryManager* history = FProject->History();
  // During an undo or redo the single commands do not rebuild the tree (see
  // DesignDesktopViewChanged), so it is done here once, and the inspector reads its object anew.
  // After an ordinary step the rows stay and their values alone are read again.
  if (history->InProcess()) {
    PopulateStructure();
    FObjectInspector->ReloadData();
  } else {
    FObjectInspector->RefreshValues();
  }
  // A view's property or placement changed: the view has reported what to repaint (its places
  // before and after), and the rest of the desktop stays as it is. Anything else (an undo, a view
  // switch, a theme, the shared colours) may reach every pixel.
  const bool viewsShowIt = !history->InProcess() && history->UndoActionCount() > 0 &&
                           KVXViewsShowAction(history->GetUndoAction(history->UndoActionCount() - 1));
  if (!viewsShowIt) FDesignDesktop->FullRefresh();
  PopulateHistory();
  UpdateEditActions();
}

// ---- Lists ---------------------------------------------------------------------------------------

void TfrmThemeEditorMain::PopulateViewLayouts() {
  // An unset index of -1 becomes 0, the default layout; a refill after a change of language keeps
  // the choice. The lock stops the refill from firing cbViewsSelect, which would run a view switch
  // and add a step to the history.
  const int32_t index = std::max(0, FViewLayouts->ItemIndex());
  FViewLayouts->LockChanges(true);
  FViewLayouts->Items()->BeginUpdate();
  FViewLayouts->Items()->Clear();
  for (const TViewLayoutItem& item : kViewLayouts)
    FViewLayouts->Items()->Add(zrLocalizedString(u"Common", item.Key, u""), item.ImageIndex);
  FViewLayouts->Items()->EndUpdate();
  FViewLayouts->SetItemIndex(index);
  FViewLayouts->LockChanges(false);
}

void TfrmThemeEditorMain::PopulateDevices() {
  std::vector<TKVXDeviceSkin*> devices;
  TKVXDeviceSkinManager::Enum([&devices](TKVXDeviceSkin* ASkin) { devices.push_back(ASkin); });
  // Devices are sorted by type first, because the drop-down list gets group headings from the
  // type: devices of one group must stand together. Within a type the names are compared
  // logically.
  std::stable_sort(devices.begin(), devices.end(), [](TKVXDeviceSkin* A, TKVXDeviceSkin* B) {
    if (A->DeviceType() != B->DeviceType()) return A->DeviceType() < B->DeviceType();
    return zrLogicalCompare(A->Name(), B->Name(), true) < 0;
  });
  FDevices->LockChanges(true);
  FDevices->Items()->BeginUpdate();
  FDevices->Items()->Clear();
  // Item 0 has no device in its data. icmDevicesSelect turns that null into an empty device name,
  // and the group callback into an empty heading.
  FDevices->Items()->Add(u"(Default)", -1);
  for (TKVXDeviceSkin* device : devices) {
    TZRLImageComboBoxItem* item = FDevices->Items()->Add(device->Name(), DeviceImageIndex(device->DeviceType()));
    item->SetData(device);
  }
  FDevices->Items()->EndUpdate();
  FDevices->SetItemIndex(0);
  FDevices->LockChanges(false);
  FDevices->OnGetDisplayItemGroupName =
      TZRLComboBoxGetDisplayTextEvent::FromCallable([this](TObject*, int32_t AIndex, UnicodeString& AGroupName) {
        const auto* device = static_cast<TKVXDeviceSkin*>(FDevices->Items()->GetItem(AIndex)->Data());
        AGroupName = device ? UnicodeString(kDeviceGroups[device->DeviceType()]) : UnicodeString();
      });
}

void TfrmThemeEditorMain::PopulateZoom() {
  FZoom->LockChanges(true);
  FZoom->Items()->Clear();
  for (int32_t zoom = 200; zoom >= 10; zoom -= 10) FZoom->Items()->AddObject(ZoomToText(zoom), nullptr);
  FZoom->SetText(ZoomToText(FDesignDesktop->Zoom()));
  FZoom->LockChanges(false);
}

void TfrmThemeEditorMain::PopulateViews() {
  std::vector<UnicodeString> names;
  for (int32_t i = 0; i < TKVXWindowInfoRepository::GetCount(); ++i)
    names.push_back(TKVXWindowInfoRepository::GetItem(i)->GetName());
  std::stable_sort(names.begin(), names.end(),
                   [](const UnicodeString& A, const UnicodeString& B) { return zrCompareStrings(A, B, true) < 0; });
  FViews->LockChanges(true);
  FViews->Items()->BeginUpdate();
  FViews->Items()->Clear();
  for (const UnicodeString& name : names) FViews->Items()->Add(name, kKVXImageView);
  FViews->Items()->EndUpdate();
  // Cleared while locked, so that the choice at the end is a change even if the main screen gets
  // the same index as before; otherwise the handler might not fire and no view would be loaded.
  FViews->SetItemIndex(-1);
  FViews->LockChanges(false);
  FitBarsToTexts();
  TZRLImageComboBoxItem* main = nullptr;
  // Choosing fires the list's event: the view is loaded through a view switch.
  FViews->SetItemIndex(FViews->Items()->FindByText(TKVXMainWindowInfo::Class()->GetName(), main) ? main->Index() : 0);
}

void TfrmThemeEditorMain::ViewChanged(std::u16string_view AStepName) {
  // Without a loaded skin there is nothing to switch to, but the warnings are still brought up to
  // date. The step name is passed on for the history; icmDevicesSelect uses it to name the device.
  if (FProject->Skin() != nullptr && FProject->Loaded())
    FDesignDesktop->Run(MakeOwned<TKVXDesignDesktopSwitchToViewCommand>(this, AStepName).release());
  UpdateWarnings();
}

void TfrmThemeEditorMain::cbViewsSelect(TObject*) { ViewChanged(); }

void TfrmThemeEditorMain::icmDevicesSelect(TObject*) {
  TZRLImageComboBoxItem* item = FDevices->SelectedItem();
  // Null both for no selection and for the "(Default)" row; in either case the layout stays and
  // the desktop gets an empty device name.
  auto* device = item ? static_cast<TKVXDeviceSkin*>(item->Data()) : nullptr;
  if (device != nullptr) {
    TKVXDeviceType layoutType;
    TKVXScreenOrientation orientation;
    // The present layout is split into device type and orientation, and the orientation is used
    // again for the new type: a landscape phone layout asks for the landscape layout of a tablet
    // when a tablet is chosen. A device of the same type changes no layout and adds no step.
    ViewLayoutToDevice(static_cast<TKVXViewLayout>(std::max(0, FViewLayouts->ItemIndex())), layoutType, orientation);
    if (layoutType != device->DeviceType()) {
      // The step is the device's choice: named after it rather than after the layout it brings.
      FViewLayouts->LockChanges(true);
      FViewLayouts->SetItemIndex(DeviceToViewLayout(device->DeviceType(), orientation));
      FViewLayouts->LockChanges(false);
      ViewChanged(Format(u"Switch to the \"%s\" device", {device->Name()}));
    }
  }
  FDesignDesktop->SetDeviceSkinName(device ? device->Name() : UnicodeString());
}

void TfrmThemeEditorMain::icmDevicesButtonClick(TObject*, int32_t AButtonIndex) {
  if (AButtonIndex == 0)
    FDesignDesktop->SetShowScreenButtons(!FDesignDesktop->ShowScreenButtons());
  else
    FDesignDesktop->SetShowFrame(!FDesignDesktop->ShowFrame());
}

void TfrmThemeEditorMain::DesignDeviceSkinChanged(TObject*, TKVXDeviceSkin* ASkin) {
  // Index 0 is "(Default)" and stands when the desktop has no device name set or no row holds
  // ASkin. The row is set under the lock, or it would fire icmDevicesSelect and the device would
  // be set once more.
  int32_t index = 0;
  if (!FDesignDesktop->DeviceSkinName().empty()) {
    TZRLImageComboBoxItem* item = nullptr;
    if (FDevices->Items()->FindByData(ASkin, item)) index = item->Index();
  }
  FDevices->LockChanges(true);
  FDevices->SetItemIndex(index);
  FDevices->LockChanges(false);
  if (FDevices->Buttons()->Count() == 2) {
    FDevices->Buttons()->GetItem(0)->SetImageIndex(FDesignDesktop->ShowScreenButtons() ? kKVXImageTabletPortrait
                                                                                       : kKVXImageButtonsHidden);
    FDevices->Buttons()->GetItem(1)->SetImageIndex(FDesignDesktop->ShowFrame() ? kKVXImageTabletPortrait
                                                                               : kKVXImageFrameHidden);
  }
}

void TfrmThemeEditorMain::ApplyZoomText() { FDesignDesktop->SetZoom(ZoomFromText(FZoom->Text())); }

void TfrmThemeEditorMain::cbZoomSelect(TObject*) { ApplyZoomText(); }

void TfrmThemeEditorMain::cbZoomKeyDown(TObject*, uint16_t& AKey, TShiftState) {
  if (AKey == VK_RETURN) {
    ApplyZoomText();
    AKey = 0;
  }
}

void TfrmThemeEditorMain::DesignDesktopZoomChanged(TObject*) {
  // The text follows the desktop under the lock; an event fired from here would send the same zoom
  // back to the desktop.
  FZoom->LockChanges(true);
  FZoom->SetText(ZoomToText(FDesignDesktop->Zoom()));
  FZoom->LockChanges(false);
}

void TfrmThemeEditorMain::PopulateViewModes() {
  // The objects of the list are the mode numbers stored as pointers, as cbViewModeSelect shows;
  // they are compared, not followed. The mode chosen before is looked up by that number, because
  // its place in the new list may differ.
  const TObject* previous = FViewMode->SelectedObject();
  TOwned<TZRLStringList> modes = MakeOwned<TZRLStringList>();
  FDesignDesktop->PopulateViewModes(modes.get());
  FViewMode->LockChanges(true);
  FViewMode->Items()->Clear();
  for (int32_t i = 0; i < modes->Count(); ++i) FViewMode->Items()->AddObject(modes->GetString(i), modes->GetObject(i));
  FViewMode->SetItemIndex(-1);
  FViewMode->LockChanges(false);
  const int32_t index = FViewMode->IndexOfObject(previous);
  // Set after the unlock, so the handler runs and the desktop takes the mode. A mode that the new
  // screen lacks gives -1 and falls back to the first.
  FViewMode->SetItemIndex(index > 0 ? index : 0);
  FitBarsToTexts();
}

void TfrmThemeEditorMain::cbViewModeSelect(TObject*) {
  // HasSelection is asked rather than the pointer, since a mode with the number 0 is stored as a
  // null object and is still a valid choice.
  if (FViewMode->HasSelection())
    FDesignDesktop->SelectViewMode(
        static_cast<TKVXWindowViewMode>(reinterpret_cast<intptr_t>(FViewMode->SelectedObject())));
}

void TfrmThemeEditorMain::PopulateScreenIndexes() {
  FScreenIndex->LockChanges(true);
  FScreenIndex->Items()->Clear();
  FScreenIndex->SetItemIndex(-1);
  FScreenIndex->LockChanges(false);
  // The pager is stored with each item, so that cbScreenIndexSelect needs no search. Page numbers
  // are shown from 1 while the index passed to the pager counts from 0: the second item reads 2
  // and selects page 1.
  TKVXSkinnedPager* pager = nullptr;
  if (FDesignDesktop->View() != nullptr && FindPager(FDesignDesktop->View(), pager)) {
    const UnicodeString mask = zrLocalizedMessage(6);
    for (int32_t i = 0; i < pager->ControlCount(); ++i) FScreenIndex->Items()->AddObject(FormatNumber(mask, i + 1), pager);
  }
  // One page leaves nothing to choose. The visibility is settled before FitBarsToTexts, which
  // counts this list only when it is visible; the choice of item 0 then comes outside the lock and
  // shows the first page.
  FScreenIndex->SetVisible(FScreenIndex->Count() > 1);
  FitBarsToTexts();
  FScreenIndex->SetItemIndex(0);
}

void TfrmThemeEditorMain::cbScreenIndexSelect(TObject*) {
  auto* pager = Cast<TKVXSkinnedPager>(FScreenIndex->SelectedObject());
  if (pager != nullptr) pager->SetActivePageIndex(FScreenIndex->ItemIndex());
}

void TfrmThemeEditorMain::DesignDesktopPlacementChanged(TObject*) {
  auto* view = Cast<TKVXBaseControl>(FDesignDesktop->SelectedObject());
  if (view != nullptr) {
    FPlace->SetCaption(zrRectToString(view->Bounds()));
    FSize->SetCaption(zrSizeToString(TSize(view->Bounds().Width(), view->Bounds().Height())));
    FZOrder->SetCaption(IntToStr(view->ZOrder()));
  } else {
    FPlace->SetCaption(u"-");
    FSize->SetCaption(u"-");
    FZOrder->SetCaption(u"-");
  }
}

void TfrmThemeEditorMain::UpdateWarnings() {
  FillList(FWarnings, [this] {
    FWarnings->Clear();
    FDesignDesktop->PopulateWarnings(TZRLStringEnumProc([this](const UnicodeString& AText) {
      TZRLTreeListNode* node = FWarnings->RootNode()->AddChild({AText});
      node->SetImageIndex(kKVXImageWarning);
    }));
  });
  TZRLTreeListSubClass* engine = FWarnings->SubClass();
  const int32_t count = FWarnings->RootNode()->ChildrenCount();
  // High enough for its rows, so it needs no scrolling: three warnings at a row height of 20 make
  // 60. The height is set before the list is shown, so the desktop above gives up the right amount
  // at once.
  if (count > 0) FWarnings->SetHeight(engine->ContentViewInfo()->GetActualNodeHeight() * count);
  FWarnings->SetVisible(count > 0);
  // Directly above the bottom bar.
  if (count > 0) FWarnings->SetTop(FBottomBar->Top() - FWarnings->Height());
}

void TfrmThemeEditorMain::UpdateMagnifier() {
  const int32_t zoom = FMagnifierZoom->Value().AsInteger();
  FMagnifier->SetZoom(zoom);
  FMagnifier->SetShowGridLines(FMagnifierCells->Checked());
  FMagnifierCells->SetEnabled(zoom > 2);
}

void TfrmThemeEditorMain::MagnifierSettingsChange(TObject*) { UpdateMagnifier(); }

void TfrmThemeEditorMain::MagnifierGlassUpdate(TObject*) {
  // Red 5, green 120 and blue 255 read "005.120.255": padding to three digits keeps the text
  // within the width LayoutMagnifierBar measured. The swatch is just invalidated here and reads
  // the colour itself when it paints.
  const TColor color = FMagnifier->ColorAtPoint();
  FMagnifierColorInfo->SetCaption(FormatFloat(u"000", GetRValue(color)) + u"." + FormatFloat(u"000", GetGValue(color)) +
                                  u"." + FormatFloat(u"000", GetBValue(color)));
  FMagnifierColorInfo2->SetCaption(u"#" + zrColorToString(color));
  const TPoint pointer = zrGetCursorPos();
  FMagnifierCoordsInfo->SetCaption(Format(u"X: %d, Y: %d", {pointer.X, pointer.Y}));
  FMagnifierColorPreview->Invalidate();
}

void TfrmThemeEditorMain::pbMagnifierColorPreviewPaint(TObject*) {
  // The colour at full opacity.
  zrDrawColorPreview(FMagnifierColorPreview->Canvas(), FMagnifierColorPreview->ClientRect(),
                     TAlphaColorHelper::FromColor(FMagnifier->ColorAtPoint(), 255));
}

// ---- History -------------------------------------------------------------------------------------

namespace {

// The texts of AAction's row: its name, then a row below it for each named command when the action
// has several, unless that is only one.
std::vector<UnicodeString> HistoryRowTexts(TWQBHistoryAction* AAction) {
  // The first text is always the action's name, so callers may use front(). With three commands of
  // which two are named the result has three texts; with one named it would have two, and the
  // second is dropped.
  std::vector<UnicodeString> texts{AAction->Name()};
  TZRLObjectList<TWQBHistoryCustomCommand>* commands = AAction->Commands();
  if (commands->Count() > 1) {
    for (int32_t i = 0; i < commands->Count(); ++i)
      if (!commands->GetItem(i)->Name().empty()) texts.push_back(commands->GetItem(i)->Name());
    if (texts.size() == 2) texts.pop_back();
  }
  return texts;
}

void AddHistoryRow(TZRLTreeListNode* ARoot, TWQBHistoryAction* AAction) {
  const std::vector<UnicodeString> texts = HistoryRowTexts(AAction);
  TZRLTreeListNode* node = ARoot->AddChild({texts.front()});
  // The row remembers its action by address. PopulateHistory compares that address later and does
  // not read through it, because the action may be gone by then.
  node->SetData(AAction);
  for (size_t i = 1; i < texts.size(); ++i) node->AddChild({texts[i]});
}

// Whether ARow still shows AAction as it is now (a merged command may have renamed the action, and a
// freed action's place may hold a new one).
bool ShowsHistoryStep(TZRLTreeListNode* ARow, TWQBHistoryAction* AAction) {
  if (ARow->Data() != AAction) return false;
  const std::vector<UnicodeString> texts = HistoryRowTexts(AAction);
  if (ARow->Caption() != texts.front() || ARow->ChildrenCount() != static_cast<int32_t>(texts.size()) - 1) return false;
  for (size_t i = 1; i < texts.size(); ++i)
    if (ARow->GetChildren(static_cast<int32_t>(i) - 1)->Caption() != texts[i]) return false;
  return true;
}

}  // namespace

void TfrmThemeEditorMain::PopulateHistory() {
  TWQBHistoryManager* history = FProject->History();
  // A command's row stands for its step's.
  TZRLTreeListNode* focused = FHistory->FocusedNode();
  while (focused != nullptr && !focused->IsTopLevel()) focused = focused->Parent();
  const int32_t focusedIndex = focused != nullptr ? focused->Index() : -1;
  FillList(FHistory, [&] {
    TZRLTreeListNode* root = FHistory->RootNode();
    const int32_t undoCount = history->UndoActionCount();
    // Row 0 is the state before the first step and row i + 1 shows step i. With three steps done
    // and two undone, steps is 5: step 3 is GetRedoAction(5 - 1 - 3 = 1), the one redone next, and
    // step 4 is GetRedoAction(0).
    const int32_t steps = undoCount + history->RedoActionCount();
    // The steps in the list's order: each done, then each undone, the one undone last first.
    const auto step = [&](int32_t AIndex) {
      return AIndex < undoCount ? history->GetUndoAction(AIndex) : history->GetRedoAction(steps - 1 - AIndex);
    };
    // The rows that still show their steps are kept with the texts they measured; from the first
    // that does not, the rows are made again (a new step adds its row, undone ones it replaced go).
    const UnicodeString first = zrLocalizedMessage(10);
    // Row 0 with another caption means that the language has changed; the list is then made anew
    // as a whole.
    if (root->ChildrenCount() > 0 && root->GetChildren(0)->Caption() != first) FHistory->Clear();
    if (root->ChildrenCount() == 0) root->AddChild({first});
    // A done step's row (its Tag at most 0) holding the same action shows it still, unless it is one
    // of the newest two: only the newest action is renamed by a merge, which the history does not
    // tell until its next step; and an action is freed only from the redo list (its row's Tag was
    // above 0) or by Clear, which the list hears before any action takes its place.
    const auto shows = [&](int32_t AIndex) {
      TZRLTreeListNode* row = root->GetChildren(AIndex + 1);
      if (AIndex < undoCount - 2 && row->Tag() <= 0) return row->Data() == step(AIndex);
      return ShowsHistoryStep(row, step(AIndex));
    };
    // Counts the leading steps whose rows still hold; a row is looked at only if it exists (kept +
    // 1 is its index). Rows behind them are then freed from the end, and the loop below adds what
    // is missing. After one new step at the end of the list this adds a single step's row, however
    // long the history is.
    int32_t kept = 0;
    while (kept < steps && kept + 1 < root->ChildrenCount() && shows(kept)) ++kept;
    while (root->ChildrenCount() > kept + 1) Free(root->GetChildren(root->ChildrenCount() - 1));
    for (int32_t i = kept; i < steps; ++i) AddHistoryRow(root, step(i));
    // Each row's Tag is its distance from the current state, which shows picture 22; a row that
    // comes into force or goes out of it is drawn in another colour.
    for (int32_t i = 0; i <= steps; ++i) {
      TZRLTreeListNode* row = root->GetChildren(i);
      // With three steps done and two undone the tags run -3, -2, -1, 0, 1, 2. GoToHistoryNode
      // takes a tag as the number of steps to undo or redo, so a wrong tag would lead to a wrong
      // state.
      const intptr_t tag = i - undoCount;
      // Asked before the new tag is stored, since it compares the old side of the current state
      // with the new one.
      if ((row->Tag() > 0) != (tag > 0)) FHistory->SubClass()->RowLookChanged(row);
      row->SetTag(tag);
      row->SetImageIndex(i == undoCount ? kKVXImageHistoryCurrent : -1);
    }
  });
  TZRLTreeListNodeList* rows = FHistory->RootNode()->SubNodes();
  const int32_t last = rows->Count() - 1;
  // While the user works in the list the focus stays at its row number, or moves to the last row
  // if the list has become shorter; otherwise it goes to the last row.
  FHistory->SetFocusedNode(rows->GetItem(FHistory->Focused() && focusedIndex >= 0 ? std::min(focusedIndex, last) : last));
}

void TfrmThemeEditorMain::GoToHistoryNode(TZRLTreeListNode* ANode) {
  // An undo from here while an action is open or another undo runs would reach into an unfinished
  // step, so the call is dropped. A tag of -2 undoes two steps, 2 redoes two, and 0 is the state
  // already in force.
  if (ANode == nullptr || !HistoryIsIdle()) return;
  const intptr_t steps = ANode->Tag();
  if (steps < 0)
    FProject->History()->Undo(static_cast<int32_t>(-steps));
  else if (steps > 0)
    FProject->History()->Redo(static_cast<int32_t>(steps));
}

void TfrmThemeEditorMain::tlHistoryCustomDrawNodeCellValue(TObject*, TCanvas* ACanvas, const TRect&,
                                                           TZRLTreeListNode* ANode, const UnicodeString&, int32_t,
                                                           TAlignment, bool&) {
  // Steps that can be redone, and the commands of a step, are written as not in force; the list
  // draws the text itself in the colour set here.
  if (ANode->Tag() > 0 || !ANode->IsTopLevel()) ACanvas->Font()->SetColor(FHistory->Style()->GetRowColorText(false));
}

void TfrmThemeEditorMain::tlHistoryNodeDblClicked(TObject*, TZRLTreeListNode* ANode) { GoToHistoryNode(ANode); }

void TfrmThemeEditorMain::tlHistoryKeyUp(TObject*, uint16_t& AKey, TShiftState) {
  if (AKey == VK_RETURN) GoToHistoryNode(FHistory->FocusedNode());
}

// ---- Structure -----------------------------------------------------------------------------------

void TfrmThemeEditorMain::KeepStructureForReload(const UnicodeString& AViewName, TKVXViewLayout AViewLayout) {
  // Rows over views freed since (an undo reloads before the tree is filled again) tell nothing:
  // what was kept before them stands.
  if (FStructureOutdated) return;
  // Kept only if the tree shows the very screen and layout that will be loaded again; otherwise
  // what was kept earlier stays in place. PopulateStructure uses it up.
  TKVXStructureState kept = TKVXStructureHelper::SaveState(FStructure, FDesignDesktop);
  if (kept.ViewName == AViewName && kept.ViewLayout == AViewLayout) FKeptStructure = std::move(kept);
}

void TfrmThemeEditorMain::PopulateStructure() {
  // The flag falls because the rows made next belong to the present view. After the filling the
  // desktop's selection is looked up again, since the old focused row may be gone; a view that the
  // search text leaves out has no row, and the focus is then left alone.
  FStructureOutdated = false;
  TKVXStructureHelper::Populate(FStructure, FDesignDesktop->View(), FStructureSearch->Text());
  TZRLTreeListNode* node = FStructure->RootNode()->Find(static_cast<const void*>(FDesignDesktop->SelectedObject()), true);
  if (node != nullptr) FStructure->SetFocusedNode(node);
  // A screen loaded again: kept until the tree is filled over a screen, and used only over the same.
  if (FKeptStructure && FDesignDesktop->View() != nullptr) {
    const TKVXStructureState kept = std::move(*FKeptStructure);
    // Spent before it is applied, whether it fits the shown screen or not: a restore that leads
    // back here, or a later screen, does not meet the old state again.
    FKeptStructure.reset();
    if (TKVXStructureHelper::IsStateOfShownScreen(kept, FDesignDesktop))
      TKVXStructureHelper::RestoreState(FStructure, FDesignDesktop, kept);
  }
}

void TfrmThemeEditorMain::edStructureSearchChange(TObject*) { PopulateStructure(); }

void TfrmThemeEditorMain::DesignDesktopViewChanged(TObject*) {
  // Each command of an undo or redo tells of its view; the history's news at the end rebuilds the
  // tree once for all of them.
  if (!FProject->History()->InProcess()) PopulateStructure();
}

void TfrmThemeEditorMain::DesignDesktopSelectionChanged(TObject*) {
  TComponent* selected = FDesignDesktop->SelectedObject();
  if (selected != nullptr) {
    TZRLTreeListNode* node = FStructure->RootNode()->Find(static_cast<const void*>(selected), true);
    // The comparison stops the echo: a focus set here comes back through
    // tlStructureSelectionChanged, which in turn leaves a desktop alone that has the view selected
    // already.
    if (node != nullptr && FStructure->FocusedNode() != node) FStructure->SetFocusedNode(node);
    // The view as the structure names it, and its kind; not the class behind it.
    if (const auto* view = Cast<TKVXBaseControl>(selected))
      FInspectorPanel->SetCaption(Format(u"%s (%s)", {ViewDisplayName(view), ViewKindName(view)}));
    else
      FInspectorPanel->SetCaption(selected->Name().empty() ? selected->ClassName() : selected->Name());
  } else {
    FInspectorPanel->SetCaption(FObjectInspectorCaption);
  }
  FObjectInspector->SetInspectedObject(selected);
}

void TfrmThemeEditorMain::tlStructureSelectionChanged(TObject*) {
  TZRLTreeListNode* node = FStructure->FocusedNode();
  if (node != nullptr && FStructure->HasSelection()) {
    auto* view = static_cast<TKVXBaseControl*>(node->Data());
    if (FDesignDesktop->SelectedObject() != view) FDesignDesktop->SetSelectedObject(view);
  }
  UpdateEditMenus();
}

void TfrmThemeEditorMain::tlStructureNodeChecked(TObject*, TZRLTreeListNode* ANode) {
  auto* view = static_cast<TKVXBaseControl*>(ANode->Data());
  // The one change of a view the history does not record.
  if (view != nullptr) view->SetVisible(ANode->Checked());
}

void TfrmThemeEditorMain::DesignDesktopVisibilityChanged(TObject*, TKVXBaseControl* AView) {
  TZRLTreeListNode* node = FStructure->RootNode()->Find(static_cast<const void*>(AView), true);
  // Without the comparison the tick and the view would answer each other: SetChecked can call
  // tlStructureNodeChecked, which sets the visibility again.
  if (node != nullptr && node->Checked() != AView->Visible()) node->SetChecked(AView->Visible());
}

void TfrmThemeEditorMain::tlStructureDragSortingNodeOver(TObject*, TZRLTreeListNode* ANode,
                                                         TZRLTreeListDropTargetInsertMode AMode, bool& AAllowed) {
  // The dragged row is taken to be the focused one. tlStructureSelectionChanged has made its view
  // the desktop's selection, which Drop insists on.
  TZRLTreeListNode* focused = FStructure->FocusedNode();
  AAllowed = focused != nullptr && TKVXDesignDesktopHelper(FDesignDesktop)
                                       .CanDrop(static_cast<TKVXBaseControl*>(ANode->Data()),
                                                static_cast<TKVXBaseControl*>(focused->Data()), AMode);
}

void TfrmThemeEditorMain::tlStructureDragSortingNodeDrop(TObject*, TZRLTreeListNode* ANode,
                                                         TZRLTreeListDropTargetInsertMode AMode, bool& AHandled) {
  // The rows follow the views: the move is a step of the history, and the tree is rebuilt from it.
  AHandled = true;
  TZRLTreeListNode* focused = FStructure->FocusedNode();
  if (focused != nullptr)
    TKVXDesignDesktopHelper(FDesignDesktop)
        .Drop(static_cast<TKVXBaseControl*>(ANode->Data()), static_cast<TKVXBaseControl*>(focused->Data()), AMode);
}

void TfrmThemeEditorMain::tlStructureGetNodeClass(TObject*, TZRLTreeListNodeClass& AClass) {
  AClass = TKVXStructureNode::StaticClass();
}

void TfrmThemeEditorMain::tlStructureKeyDown(TObject*, uint16_t& AKey, TShiftState) {
  // VK_F1 + 2 is F3, which goes to the search box above the tree; the key is cleared so that the
  // tree does not handle it as well.
  if (AKey == VK_F1 + 2) {
    FStructureSearch->SetFocus();
    AKey = 0;
  }
}

void TfrmThemeEditorMain::DesignModifiedHandler(TObject*) { FProject->SetModified(true); }

// ---- The inspector's edits -----------------------------------------------------------------------

void TfrmThemeEditorMain::RecordPropertyChange(const UnicodeString& APropPath, const Variant& AValue, bool ASetElement,
                                               bool& AAllow, bool AReplacesObject) {
  // The inspector is told not to write the value: the command writes it, and so the change lands
  // in the history and can be undone.
  AAllow = false;
  TComponent* inspected = FObjectInspector->InspectedObject();
  // Rows of an object the command frees would be left pointing at it: they go first, and come back
  // for the new object after.
  if (AReplacesObject) FObjectInspector->SetInspectedObject(nullptr);
  TScopeExit again([&] {
    if (AReplacesObject) FObjectInspector->SetInspectedObject(inspected);
  });
  FDesignDesktop->Run(MakeOwned<TKVXModifyViewPropertyCommand>(FDesignDesktop, APropPath, AValue).release());
  // The set's own row shows its elements as text.
  if (ASetElement) FObjectInspector->RefreshValues();
}

void TfrmThemeEditorMain::ObjectInspectorPropertyChanging(TObject*, TObject*, PPropInfo, TZRLPropertyEditor* AProperty,
                                                          const Variant& AValue, bool& AAllow) {
  // Two kinds of editor need more care. An element of a set leaves the set's own row out of date,
  // and an object property may be replaced as a whole, which frees the object whose rows are on
  // show.
  RecordPropertyChange(AProperty->FullName(), AValue, Cast<TZRLSetSubPropertyEditor>(AProperty) != nullptr, AAllow,
                       Cast<TZRLObjectPropertyEditor>(AProperty) != nullptr);
}

void TfrmThemeEditorMain::ObjectInspectorPropertyAdd(TObject*, TObject* AObject, PPropInfo APropInfo, bool& AAllow) {
  AAllow = ShowsProperty(AObject, APropInfo->Name);
}

bool TfrmThemeEditorMain::ShowsProperty(TObject* AObject, std::u16string_view APropName) const {
  TZRLTreeListNode* focused = FStructure->FocusedNode();
  // The short list applies to the root view's own properties only: the focused row must be a
  // top-level one and AObject the selected object. Objects nested in the root keep their full set
  // of properties.
  if (focused == nullptr || !focused->IsTopLevel() || AObject != FDesignDesktop->SelectedObject()) return true;
  return std::find(std::begin(kRootViewProperties), std::end(kRootViewProperties), APropName) !=
         std::end(kRootViewProperties);
}
