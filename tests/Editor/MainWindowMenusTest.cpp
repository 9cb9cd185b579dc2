// The main window's menus: the structure's and the desktop's popup menus (their states over
// selections and the clipboard, what their items run, the reach of their shortcuts), the File
// menu's recent projects, the Windows menu, the night mode, the themes and the help.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Dialogs.Attributes.h"
#include "Editor/KVX.Dialogs.Small.h"
#include "MainWindowFixture.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Support/HeadlessTyping.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/UI/ZRL.UI.Application.h"

namespace {

class MainWindowMenus : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    WriteSettings("[General]\r\nLangFile=English.lng\r\n");
    OpenWindow();
  }
  void TearDown() override {
    TZRLApplication::SetNightMode(0);
    MainWindowFixture::TearDown();
  }
  TKVXDesignDesktop* Desktop() const { return FWindow->DesignDesktop(); }
  TWQBHistoryManager* History() const { return Project()->History(); }
  THeadlessBackend* Headless() const { return static_cast<THeadlessBackend*>(FBackend.get()); }
  // Views are found by ID every time: commands free and make them again.
  TKVXBaseControl* V(std::u16string_view AName) const {
    TKVXBaseControl* view = Desktop()->View()->GetControlByName(AName);
    EXPECT_NE(view, nullptr) << "no view " << Narrow(UnicodeString(AName));
    return view;
  }
  // Custom views on the player's page: outer > (first, inner > leaf); the structure shows them.
  TKVXBaseControl* AddCustomTree() {
    auto* outer = TKVXBaseControl::Create<TKVXSkinnedContainer>(V(u"main_player"), u"id/custom:outer");
    TKVXBaseControl::Create<TKVXSkinnedLabel>(outer, u"id/custom:first");
    auto* inner = TKVXBaseControl::Create<TKVXSkinnedContainer>(outer, u"id/custom:inner");
    TKVXBaseControl::Create<TKVXSkinnedLabel>(inner, u"id/custom:leaf");
    FWindow->PopulateStructure();
    return outer;
  }
  void ChooseView(std::u16string_view AName) {
    TZRLImageComboBoxItem* item = nullptr;
    ASSERT_TRUE(FWindow->cbViews()->Items()->FindByText(AName, item));
    FWindow->cbViews()->SetItemIndex(item->Index());
  }
  void Select(TKVXBaseControl* AView) {
    Desktop()->SetSelectedObject(AView);
    FWindow->UpdateEditMenus();
  }
  // The items' states in the menus' order, "1" enabled; the desktop's twins must agree.
  std::string States() const {
    std::string states;
    for (int32_t i = 0; i < kKVXEditCommandCount; ++i) {
      const auto command = static_cast<TKVXEditCommand>(i);
      const bool enabled = FWindow->StructureItem(command)->Enabled();
      states += enabled ? "1" : "0";
      if (TMenuItem* twin = FWindow->DesktopItem(command)) {
        EXPECT_EQ(twin->Enabled(), enabled) << "the desktop's twin of item " << i;
        EXPECT_EQ(twin->Caption(), FWindow->StructureItem(command)->Caption());
      }
    }
    return states;
  }
  static void EmptyTheClipboard() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
  }
  // A designer block of AView's properties.
  static TBytes PropertiesOf(TKVXBaseControl* AView) {
    TMemoryStream stream;
    WriteViewSnapshot(AView, &stream, KVXSnapshotProperties, KVXStoreAllButName);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return TBytes(bytes, bytes + stream.Size());
  }
  // Another program takes the clipboard with ABlock under the designer's format.
  void OfferDesignerBlock(const TBytes& ABlock) {
    Headless()->SetClipboardOfOtherProgram({{CF_KVXDESIGNER(), ABlock}});
  }
  bool HoldsDesignerBlock() const {
    const auto content = Headless()->Clipboard();
    return content && content->Find(CF_KVXDESIGNER()) != nullptr;
  }
  static std::vector<std::string> Captions(TMenuItem* AParent) {
    std::vector<std::string> captions;
    for (int32_t i = 0; i < AParent->Count(); ++i) captions.push_back(Narrow(AParent->Items(i)->Caption()));
    return captions;
  }
};

// ---- The structure's and the desktop's popup menus ----

// Items in order: Copy Properties, Copy Graphic Resources, Copy Structure, Copy Special, Paste,
// Clone, Change Parent, Rename, Delete.
TEST_F(MainWindowMenus, EditItemsFollowTheSelectionAndTheClipboardTwinsIncluded) {
  TKVXBaseControl* outer = AddCustomTree();
  const TBytes block = PropertiesOf(V(u"id/custom:leaf"));
  // A pager whose pages are exactly its companions, emptied so that it may go.
  ChooseView(u"fileinfo");
  auto* pager = Cast<TKVXSkinnedPager>(V(u"dialogs.fileinfo.tabs"));
  ASSERT_NE(pager, nullptr);
  for (int32_t page = 0; page < pager->ControlCount(); ++page)
    while (pager->GetControl(page)->ControlCount() > 0) Free(pager->GetControl(page)->GetControl(0));
  const struct {
    const char* Case;
    std::u16string_view Screen;
    std::u16string_view Selected;  // empty: nothing; "root": the screen's root view
    const char* Empty;             // with nothing of ours on the clipboard
    const char* Held;              // with a designer block on it
  } cases[] = {
      {"nothing selected", u"main", u"", "000000000", "000000000"},
      {"the root", u"main", u"root", "110100000", "110110000"},
      {"a custom tree", u"main", u"id/custom:outer", "111101111", "111111111"},
      {"a custom leaf", u"main", u"id/custom:leaf", "111101111", "111111111"},
      {"a built-in view", u"main", u"main.player.liveLyrics", "110100110", "110110110"},
      {"a pager with its companions", u"fileinfo", u"dialogs.fileinfo.tabs", "110100111", "110110111"},
  };
  // The custom tree lives on the main screen: chosen again, the view is read back from the desktop's
  // saved state, so it is made anew.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    ChooseView(c.Screen);
    if (c.Screen == u"main" && Desktop()->View()->GetControlByName(u"id/custom:outer") == nullptr) outer = AddCustomTree();
    TKVXBaseControl* view = c.Selected.empty()          ? nullptr
                            : c.Selected == u"root" ? Desktop()->View()
                                                    : V(c.Selected);
    EmptyTheClipboard();
    Select(view);
    EXPECT_EQ(States(), c.Empty);
    OfferDesignerBlock(block);
    FWindow->UpdateEditMenus();
    EXPECT_EQ(States(), c.Held);
    // Text of another program is not the designer's.
    EmptyTheClipboard();
    Headless()->SetClipboardOfOtherProgram({{CF_UNICODETEXT, TBytes{'h', 0, 'i', 0}}});
    FWindow->UpdateEditMenus();
    EXPECT_EQ(States(), c.Empty);
  }
  EXPECT_NE(outer, nullptr);
  // The desktop's menu has no Rename.
  EXPECT_EQ(FWindow->DesktopItem(kecRename), nullptr);
}

TEST_F(MainWindowMenus, AddSpecialItemListsOnlyWhatTheScreenLacksThere) {
  ChooseView(u"fileinfo");
  TKVXBaseControl* tab = V(u"dialogs.fileinfo.tabs.tab1");
  ASSERT_NE(tab, nullptr);
  TKVXBaseControl* parent = tab->Parent();
  const auto popup = [this] { FWindow->pmStructure()->OnPopup(FWindow->pmStructure()); };
  Select(nullptr);
  popup();
  EXPECT_FALSE(FWindow->miAddSpecialItem()->Visible()) << "nothing selected, nothing to add";
  Select(parent);
  popup();
  const std::vector<std::string> before = Captions(FWindow->miAddSpecialItem());
  EXPECT_EQ(std::count(before.begin(), before.end(), "dialogs.fileinfo.tabs.tab1"), 0) << "it is there already";
  // Deleted through its item, the element is offered where it stood.
  Select(tab);
  FWindow->StructureItem(kecDelete)->Click();
  EXPECT_EQ(Desktop()->View()->GetControlByName(u"dialogs.fileinfo.tabs.tab1"), nullptr);
  Select(parent);
  popup();
  ASSERT_TRUE(FWindow->miAddSpecialItem()->Visible());
  TMenuItem* offered = nullptr;
  for (int32_t i = 0; i < FWindow->miAddSpecialItem()->Count(); ++i)
    if (FWindow->miAddSpecialItem()->Items(i)->Caption() == u"dialogs.fileinfo.tabs.tab1")
      offered = FWindow->miAddSpecialItem()->Items(i);
  ASSERT_NE(offered, nullptr);
  const int32_t steps = History()->UndoActionCount();
  offered->Click();
  EXPECT_NE(Desktop()->View()->GetControlByName(u"dialogs.fileinfo.tabs.tab1"), nullptr);
  EXPECT_EQ(History()->UndoActionCount(), steps + 1);
  FWindow->acUndo()->Execute();
  EXPECT_EQ(Desktop()->View()->GetControlByName(u"dialogs.fileinfo.tabs.tab1"), nullptr);
}

TEST_F(MainWindowMenus, TheItemsRunTheStructureOperationsAsSteps) {
  AddCustomTree();
  History()->Clear();
  EmptyTheClipboard();
  // Copy Structure of the custom tree: the designer's block, and Paste enabled.
  Select(V(u"id/custom:outer"));
  ASSERT_FALSE(FWindow->StructureItem(kecPaste)->Enabled());
  FWindow->DesktopItem(kecCopyStructure)->Click();
  EXPECT_TRUE(HoldsDesignerBlock());
  EXPECT_TRUE(FWindow->StructureItem(kecPaste)->Enabled());
  EXPECT_EQ(History()->UndoActionCount(), 0) << "a copy is no step";
  // Clone: one step.
  const int32_t children = V(u"main_player")->ControlCount();
  FWindow->StructureItem(kecClone)->Click();
  EXPECT_EQ(V(u"main_player")->ControlCount(), children + 1);
  EXPECT_EQ(History()->UndoActionCount(), 1);
  // Rename through the input query; the inspector shows the new description.
  Select(V(u"id/custom:first"));
  FWindow->TextAnswers = {u"Cover title"};
  FWindow->StructureItem(kecRename)->Click();
  EXPECT_EQ(V(u"id/custom:first")->Description(), u"Cover title");
  EXPECT_EQ(History()->UndoActionCount(), 2);
  ASSERT_NE(FWindow->ObjectInspector()->FindItem(u"Description"), nullptr);
  EXPECT_EQ(FWindow->ObjectInspector()->FindItem(u"Description")->GetValue(1), u"Cover title");
  // Cancelled: nothing.
  FWindow->StructureItem(kecRename)->Click();
  EXPECT_EQ(History()->UndoActionCount(), 2);
  // Copy Properties of the label, pasted onto the leaf.
  FWindow->StructureItem(kecCopyProperties)->Click();
  Select(V(u"id/custom:leaf"));
  FWindow->DesktopItem(kecPaste)->Click();
  EXPECT_EQ(V(u"id/custom:leaf")->Description(), u"Cover title");
  EXPECT_EQ(History()->UndoActionCount(), 3);
  // Delete of three levels: one step, undone whole.
  Select(V(u"id/custom:outer"));
  FWindow->DesktopItem(kecDelete)->Click();
  EXPECT_EQ(V(u"main_player")->ControlCount(), children);
  EXPECT_EQ(History()->UndoActionCount(), 4);
  FWindow->acUndo()->Execute();
  ASSERT_NE(Desktop()->View()->GetControlByName(u"id/custom:leaf"), nullptr);
  EXPECT_EQ(V(u"id/custom:leaf")->Description(), u"Cover title");
}

// The popup menus' shortcuts act only with the focus in the structure tree or on the desktop.
TEST_F(MainWindowMenus, ShortcutsActOnlyFromTheStructureAndTheDesktop) {
  AddCustomTree();
  History()->Clear();
  Select(V(u"id/custom:leaf"));
  // Del typed into a cell of the inspector edits the cell.
  TZRLObjectInspector* inspector = FWindow->ObjectInspector();
  TZRLObjectInspectorNode* row = inspector->FindItem(u"Description");
  ASSERT_NE(row, nullptr);
  inspector->Inspector()->SetFocusedNode(row);
  inspector->Inspector()->StartValueEditing(row);
  Pump();
  auto* editor = Cast<TWinControl>(inspector->Inspector()->EditingController()->Edit());
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->Focused());
  TypeHeld(*Headless(), VK_DELETE);
  TypeHeld(*Headless(), 'C', {VK_CONTROL});
  Pump();
  EXPECT_NE(Desktop()->View()->GetControlByName(u"id/custom:leaf"), nullptr) << "Del in a cell deleted the view";
  EXPECT_EQ(History()->UndoActionCount(), 0);
  inspector->Inspector()->EditingController()->Cancel();
  Pump();

  // From the structure tree: Ctrl+C copies, Del deletes.
  EmptyTheClipboard();
  FWindow->tlStructure()->SetFocus();
  Pump();
  TypeHeld(*Headless(), 'C', {VK_CONTROL});
  Pump();
  EXPECT_TRUE(HoldsDesignerBlock());
  TypeHeld(*Headless(), VK_DELETE);
  Pump();
  EXPECT_EQ(Desktop()->View()->GetControlByName(u"id/custom:leaf"), nullptr);
  EXPECT_EQ(History()->UndoActionCount(), 1);

  // From the desktop, with a block another program put on the clipboard since the menus last
  // looked: Ctrl+V pastes it.
  Select(V(u"id/custom:first"));
  EmptyTheClipboard();
  FWindow->UpdateEditMenus();
  ASSERT_FALSE(FWindow->DesktopItem(kecPaste)->Enabled());
  V(u"id/custom:inner")->SetDescription(u"From elsewhere");
  OfferDesignerBlock(PropertiesOf(V(u"id/custom:inner")));
  Desktop()->SetFocus();
  Pump();
  TypeHeld(*Headless(), 'V', {VK_CONTROL});
  Pump();
  EXPECT_EQ(V(u"id/custom:first")->Description(), u"From elsewhere");
  EXPECT_EQ(History()->UndoActionCount(), 2);
}

// Redo answers Ctrl+Y as well as Ctrl+Shift+Z, and its menu item names both.
TEST_F(MainWindowMenus, RedoAnswersBothItsKeysAndTheMenuNamesThem) {
  auto* redo = Cast<TMenuItem>(FWindow->FindComponent(u"bbRedo"));
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(redo->ShortCutText(), u"Ctrl+Shift+Z, Ctrl+Y");
  AddCustomTree();
  History()->Clear();
  Select(V(u"id/custom:leaf"));
  FWindow->StructureItem(kecDelete)->Click();
  ASSERT_EQ(History()->UndoActionCount(), 1);
  Desktop()->SetFocus();
  for (const bool secondKey : {false, true}) {
    SCOPED_TRACE(secondKey ? "Ctrl+Y" : "Ctrl+Shift+Z");
    TypeHeld(*Headless(), 'Z', {VK_CONTROL});
    Pump();
    ASSERT_EQ(History()->RedoActionCount(), 1);
    if (secondKey)
      TypeHeld(*Headless(), 'Y', {VK_CONTROL});
    else
      TypeHeld(*Headless(), 'Z', {VK_CONTROL, VK_SHIFT});
    Pump();
    EXPECT_EQ(History()->RedoActionCount(), 0);
    EXPECT_EQ(History()->UndoActionCount(), 1);
  }
}

// ---- The main menu ----

TEST_F(MainWindowMenus, RecentProjectsDropDeletedFilesAndAskBeforeOpening) {
  const UnicodeString kept = CopyTemplate("kept.tvsk");
  const UnicodeString gone = CopyTemplate("gone.tvsk");
  FWindow->RecentProjects()->Add(kept);
  FWindow->RecentProjects()->Add(gone);
  std::filesystem::remove(FFolder.Path() / "gone.tvsk");
  FWindow->siFile()->DoPopup();
  EXPECT_EQ(Captions(FWindow->bsiRecentProjects()), std::vector<std::string>{Narrow(kept)});
  EXPECT_EQ(FWindow->RecentProjects()->Items()->Count(), 1);
  EXPECT_TRUE(FWindow->bsiRecentProjects()->Enabled());

  // Cancel keeps the modified project; No opens the clicked one.
  Project()->SetModified(true);
  FWindow->Answers = {IDCANCEL};
  FWindow->bsiRecentProjects()->Items(0)->Click();
  EXPECT_EQ(FWindow->Questions.size(), 1u);
  EXPECT_TRUE(Project()->FileName().empty());
  EXPECT_TRUE(Project()->Modified());
  FWindow->Answers = {IDNO};
  FWindow->bsiRecentProjects()->Items(0)->Click();
  EXPECT_EQ(Project()->FileName(), kept);

  // With none left the submenu is disabled.
  Project()->SetModified(false);
  FWindow->acNew()->Execute();
  std::filesystem::remove(FFolder.Path() / "kept.tvsk");
  FWindow->siFile()->DoPopup();
  EXPECT_EQ(FWindow->bsiRecentProjects()->Count(), 0);
  EXPECT_FALSE(FWindow->bsiRecentProjects()->Enabled());
}

TEST_F(MainWindowMenus, WindowsItemsShowTheirPanelsPressedToggleThemAndResetRestores) {
  const TKVXPanelTag tags[] = {ptStructure, ptObjectInspector, ptHistory, ptMagnifier};
  const char* names[] = {"dpStructure", "dpObjectInspector", "dpHistory", "dpMagnifier"};
  FWindow->bsiWindows()->DoPopup();
  for (const TKVXPanelTag tag : tags) EXPECT_TRUE(FWindow->WindowsItem(tag)->Checked()) << int(tag);
  for (size_t i = 0; i < std::size(tags); ++i) {
    SCOPED_TRACE(names[i]);
    auto* panel = Cast<TDockPanel>(FWindow->FindComponent(UTF8ToString(names[i])));
    ASSERT_NE(panel, nullptr);
    FWindow->WindowsItem(tags[i])->Click();
    EXPECT_FALSE(panel->Visible());
    FWindow->bsiWindows()->DoPopup();
    EXPECT_FALSE(FWindow->WindowsItem(tags[i])->Checked());
    FWindow->WindowsItem(tags[i])->Click();
    EXPECT_TRUE(panel->Visible());
  }
  // Hidden, floated and resized panels come back to the layout the window was built with.
  auto* history = Cast<TDockPanel>(FWindow->FindComponent(u"dpHistory"));
  auto* structure = Cast<TDockPanel>(FWindow->FindComponent(u"dpStructure"));
  const int32_t width = FWindow->dsMain()->LeftWidth();
  FWindow->WindowsItem(ptHistory)->Click();
  FWindow->dsMain()->SetLeftWidth(width + 80);
  structure->Float(TRect());
  Pump();
  FWindow->bbViewReset()->Click();
  Pump();
  EXPECT_TRUE(history->Visible());
  EXPECT_FALSE(structure->Floating());
  EXPECT_EQ(FWindow->dsMain()->LeftWidth(), width);
}

TEST_F(MainWindowMenus, NightModeListChecksTheSetting) {
  TPackListItem* list = FWindow->bliNightMode();
  ASSERT_EQ(list->Items().size(), 3u);
  EXPECT_EQ(Narrow(UnicodeString(list->Items()[0])), "Night mode: follow the system");
  EXPECT_EQ(Narrow(UnicodeString(list->Items()[2])), "Night mode: on");
  EXPECT_TRUE(FWindow->siNightMode()->PictureOnly());
  for (int32_t setting : {2, 1, 0}) {
    SCOPED_TRACE(setting);
    list->Entries()->Items()->Items(setting)->Click();
    EXPECT_EQ(TZRLApplication::NightMode(), setting);
    EXPECT_EQ(list->ItemIndex(), setting);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(list->Entries()->Items()->Items(i)->Checked(), i == setting);
  }
  // A setting made elsewhere (the settings file) shows too.
  TZRLApplication::SetNightMode(1);
  FWindow->ApplyResources();
  EXPECT_EQ(list->ItemIndex(), 1);
}

TEST_F(MainWindowMenus, ThemesMenuMarksTheDefaultAndTheCurrentAndSwitchesAsAStep) {
  TKVXSkin* skin = Project()->Skin();
  skin->Themes()->Add(u"Rock & Roll");
  History()->Clear();
  TZRLPopupMenu* menu = FWindow->pmThemes();
  EXPECT_EQ(FWindow->btnThemes()->DropDownMenu(), menu);
  menu->OnPopup(menu);
  const UnicodeString defaultName = skin->Themes()->Default()->Name;
  EXPECT_EQ(Captions(menu->Items()), (std::vector<std::string>{Narrow(defaultName) + " (default)", "Rock && Roll"}));
  EXPECT_TRUE(menu->Items()->Items(0)->Checked());
  EXPECT_FALSE(menu->Items()->Items(1)->Checked());
  // The current theme again: no step.
  menu->Items()->Items(0)->Click();
  EXPECT_EQ(History()->UndoActionCount(), 0);
  menu->Items()->Items(1)->Click();
  EXPECT_EQ(skin->Theme()->Name, u"Rock & Roll");
  EXPECT_EQ(History()->UndoActionCount(), 1);
  menu->OnPopup(menu);
  EXPECT_FALSE(menu->Items()->Items(0)->Checked());
  EXPECT_TRUE(menu->Items()->Items(1)->Checked());
  FWindow->acUndo()->Execute();
  EXPECT_EQ(skin->Theme()->Name, defaultName);
}

TEST_F(MainWindowMenus, HelpShowsOnlyWithItsFile) {
  // The fixture's folder has no "Help/".
  EXPECT_FALSE(FWindow->bbHelp()->Visible());
  EXPECT_FALSE(FWindow->bbHelp()->Enabled()) << "F1 of a hidden item would still answer";
  std::filesystem::create_directories(FFolder.Path() / "Help");
  std::ofstream(FFolder.Path() / "Help" / "index.html") << "<html></html>";
  FWindow->Localize();
  ASSERT_TRUE(FWindow->bbHelp()->Visible());
  EXPECT_EQ(FWindow->bbHelp()->ShortCut(), VK_F1);
  FWindow->bbHelp()->Click();
  EXPECT_EQ(FWindow->Opened, std::vector<UnicodeString>{FFolder.File(u"Help/index.html")});
}

TEST_F(MainWindowMenus, TheMenuBarReadsFileEditThemeWindowsHelpAndTheNightPicture) {
  std::vector<std::string> captions;
  for (TMenuItem* item : FWindow->MenuBar()->VisibleItems()) captions.push_back(Narrow(item->Caption()));
  EXPECT_EQ(captions, (std::vector<std::string>{"&File", "&Edit", "&Theme", "&Windows", "?", "Night mode"}));
  EXPECT_EQ(FWindow->acParameters()->ShortCut(), VK_F1 + 3);
  EXPECT_EQ(FWindow->acResources()->ShortCut(), VK_F1 + 7);
}

}  // namespace

namespace {

// The items that open a dialog, the dialog answered from the idle turns of its modal loop.
class MainWindowMenuDialogs : public DialogDriver<MainWindowMenus> {};

TEST_F(MainWindowMenuDialogs, CopySpecialCopiesTheCheckedPartsAndChangeParentMovesAsAStep) {
  AddCustomTree();
  History()->Clear();
  EmptyTheClipboard();
  Select(V(u"id/custom:leaf"));
  OnIdleSteps({[&] {
    TfrmCopySpecial* dialog = Active<TfrmCopySpecial>();
    ASSERT_NE(dialog, nullptr);
    // Each time from nothing checked.
    EXPECT_FALSE(dialog->cbBindings()->Checked());
    EXPECT_FALSE(dialog->cbGraphicResources()->Checked());
    dialog->cbGraphicResources()->SetChecked(true);
    dialog->btnOK()->Click();
  }});
  FWindow->DesktopItem(kecCopySpecial)->Click();
  const auto content = Headless()->Clipboard();
  const TBytes* block = content ? content->Find(CF_KVXDESIGNER()) : nullptr;
  ASSERT_NE(block, nullptr);
  ASSERT_GE(block->size(), 2u);
  EXPECT_EQ((*block)[0], KVXSnapshotProperties);
  EXPECT_EQ((*block)[1], 0x0A) << "colours and drawables";

  TKVXBaseControl* target = V(u"id/custom:outer");
  OnIdleSteps({[&] {
    TfrmChangeParent* dialog = Active<TfrmChangeParent>();
    ASSERT_NE(dialog, nullptr);
    dialog->tlContainers()->SetFocusedNodeData(target);
    dialog->btnOK()->Click();
  }});
  FWindow->StructureItem(kecChangeParent)->Click();
  EXPECT_EQ(V(u"id/custom:leaf")->Parent(), target);
  EXPECT_EQ(History()->UndoActionCount(), 1);
  FWindow->acUndo()->Execute();
  EXPECT_EQ(V(u"id/custom:leaf")->Parent(), V(u"id/custom:inner"));
}

TEST_F(MainWindowMenuDialogs, AboutShowsTheAboutBoxAndKeptThemeAttributesMarkTheProject) {
  bool about = false;
  OnIdleSteps({[&] {
    TfrmAbout* dialog = Active<TfrmAbout>();
    ASSERT_NE(dialog, nullptr);
    about = true;
    dialog->btnOK()->Click();
  }});
  ASSERT_TRUE(FWindow->bbAbout()->Enabled());
  FWindow->bbAbout()->Click();
  EXPECT_TRUE(about);

  Project()->SetModified(false);
  OnIdleSteps({[&] {
    TfrmSkinAttributes* dialog = Active<TfrmSkinAttributes>();
    ASSERT_NE(dialog, nullptr);
    dialog->edAuthor()->SetText(u"Someone else");
    dialog->btnOK()->Click();
  }});
  FWindow->acParameters()->Execute();
  EXPECT_TRUE(Project()->Modified()) << "a kept edit leaves the project unmarked";
  EXPECT_EQ(History()->UndoActionCount(), 1);
}

}  // namespace
