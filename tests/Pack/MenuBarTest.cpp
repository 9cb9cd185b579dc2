// The menu bar on the headless screen: the keys (Alt, F10, Alt+letter, Left, Right, Escape, Enter),
// OnPopup before a menu shows, list items and the checked list, hidden and disabled items, an
// action's caption and shortcut, and where the main menu's and a popup menu's shortcuts act.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pack/Pack.MenuBar.h"
#include "PackFixture.h"
#include "Platform/Controls/Actions.h"
#include "Platform/Windows/Input.h"
#include "Support/HeadlessTyping.h"
#include "ZRL/UI/ZRL.UI.Menus.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.Windows.h"

namespace {

class MenuBar : public PackFixture {
 protected:
  void SetUp() override {
    PackFixture::SetUp();
    FMenu = MakeOwned<TMainMenu>(FForm).release();
    FForm->SetMenu(FMenu);
    FBar = MakeOwned<TPackMenuBar>(FForm).release();
    FBar->SetParent(FForm);
    FBar->SetMenu(FMenu);
    FEdit = MakeOwned<TCustomControl>(FForm).release();
    FEdit->SetParent(FForm);
    FEdit->SetBounds(10, 100, 200, 30);
    FEdit->SetTabStop(true);
    FOther = MakeOwned<TCustomControl>(FForm).release();
    FOther->SetParent(FForm);
    FOther->SetBounds(10, 150, 200, 30);
    FOther->SetTabStop(true);

    FActions = MakeOwned<TActionList>(FForm).release();
    FSave = MakeOwned<TAction>(FForm).release();
    FSave->SetActionList(FActions);
    FSave->SetCaption(u"&Save");
    FSave->SetShortCut(scCtrl | 'S');
    FSave->OnExecute = TNotifyEvent::FromCallable([this](TObject*) { FLog.push_back(u"save"); });

    FFile = AddTop(u"&File");
    FFile->OnPopup = TNotifyEvent::FromCallable([this](TObject*) {
      FLog.push_back(TZRLMenuController::LoopWindow() ? u"popup while shown" : u"popup");
      FRecentList->SetItems(FRecent);
    });
    Add(FFile, u"&New");
    TMenuItem* save = Add(FFile, u"");
    save->SetAction(FSave);
    FRecentMenu = zrMenuAddItem(FFile, u"&Recent Projects", 0, TNotifyEvent());
    FRecentList = MakeOwned<TPackListItem>(FRecentMenu).release();
    FRecentMenu->Add(FRecentList);
    FRecentList->OnListClick = TPackListClickEvent::FromCallable([this](TObject*, int32_t AIndex) {
      FLog.push_back(u"recent " + std::u16string(1, static_cast<char16_t>(u'0' + AIndex)));
    });
    Add(FFile, u"E&xit");
    TPackMenuItem* edit = AddTop(u"&Edit");
    Add(edit, u"&Undo")->SetEnabled(false);
    Add(edit, u"&Redo");
    Add(edit, u"Secret")->SetVisible(false);
    AddTop(u"&Hidden")->SetVisible(false);
    TPackMenuItem* night = AddTop(u"&Night");
    night->SetPictureOnly(true);
    FNightList = MakeOwned<TPackListItem>(night).release();
    night->Add(FNightList);
    FNightList->SetShowCheck(true);
    FNightList->SetItems({u"Follow the system", u"Light", u"Dark"});
    FNightList->SetItemIndex(0);
    Pump();
    FEdit->SetFocus();
    Pump();
  }

  TPackMenuItem* AddTop(std::u16string_view ACaption) {
    TOwned<TPackMenuItem> item = MakeOwned<TPackMenuItem>(FMenu->Items());
    item->SetCaption(UnicodeString(ACaption));
    FMenu->Items()->Add(item.get());
    return item.release();
  }
  TMenuItem* Add(TMenuItem* AParent, std::u16string_view ACaption) {
    const UnicodeString caption(ACaption);
    return zrMenuAddItem(AParent, ACaption, 0, TNotifyEvent::FromCallable([this, caption](TObject*) {
                           FLog.push_back(StripHotkey(caption));
                         }));
  }

  // The rows the open menu's top window shows, by their captions.
  static std::vector<std::u16string> OpenRows() {
    std::vector<std::u16string> rows;
    TZRLMenuPopupWindow* window = TZRLMenuController::LoopWindow();
    while (window && window->ChildMenu()) window = window->ChildMenu();
    if (!window) return rows;
    for (int32_t i = 0; i < window->ItemCount(); ++i)
      if (window->Items(i)->Visible()) rows.emplace_back(StripHotkey(window->Items(i)->MenuItem()->Caption()));
    return rows;
  }
  static TMenuItem* OpenRow(std::u16string_view ACaption) {
    TZRLMenuPopupWindow* window = TZRLMenuController::LoopWindow();
    while (window && window->ChildMenu()) window = window->ChildMenu();
    for (int32_t i = 0; window && i < window->ItemCount(); ++i)
      if (StripHotkey(window->Items(i)->MenuItem()->Caption()) == ACaption) return window->Items(i)->MenuItem();
    return nullptr;
  }

  // AKey with AHeld down around it; a letter types its lower case, as X11 gives it with Alt held.
  TStep Key(uint16_t AKey, std::initializer_list<uint16_t> AHeld = {}) {
    return Do([this, AKey, held = std::vector<uint16_t>(AHeld)] {
      for (uint16_t key : held) FBackend->KeyDown(key);
      const char16_t letter = AKey >= u'A' && AKey <= u'Z' ? static_cast<char16_t>(AKey - u'A' + u'a') : 0;
      FBackend->TypeKey(AKey, letter ? std::u16string_view(&letter, 1) : std::u16string_view());
      for (uint16_t key : held) FBackend->KeyUp(key);
    });
  }
  static TStep WaitFor(std::function<bool()> ACondition) { return ACondition; }
  static TStep WaitForRows(std::vector<std::u16string> ARows) {
    return [ARows] { return OpenRows() == ARows; };
  }
  TStep WaitClosed() {
    return [] { return TZRLMenuController::LoopWindow() == nullptr; };
  }

  TMainMenu* FMenu = nullptr;
  TPackMenuBar* FBar = nullptr;
  TCustomControl* FEdit = nullptr;
  TCustomControl* FOther = nullptr;
  TActionList* FActions = nullptr;
  TAction* FSave = nullptr;
  TPackMenuItem* FFile = nullptr;
  TMenuItem* FRecentMenu = nullptr;
  TPackListItem* FRecentList = nullptr;
  TPackListItem* FNightList = nullptr;
  std::vector<UnicodeString> FRecent;
  std::vector<std::u16string> FLog;
};

const std::vector<std::u16string> kFileRows{u"New", u"Save", u"Recent Projects", u"Exit"};
const std::vector<std::u16string> kEditRows{u"Undo", u"Redo"};
const std::vector<std::u16string> kNightRows{u"Follow the system", u"Light", u"Dark"};

TEST_F(MenuBar, ShowsTheVisibleTopLevelItemsTheNightItemByItsPictureOnly) {
  const std::vector<TMenuItem*> items = FBar->VisibleItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->Caption(), u"&File");
  EXPECT_EQ(items[1]->Caption(), u"&Edit");
  EXPECT_EQ(items[2]->Caption(), u"&Night");
  // Without a picture list the night item keeps its caption's room; each item lies right of the last.
  EXPECT_EQ(FBar->ItemRect(0).Left, 0);
  EXPECT_EQ(FBar->ItemRect(1).Left, FBar->ItemRect(0).Right);
  EXPECT_EQ(FBar->ItemAtPos(Centre(FBar->ItemRect(1))), 1);
  EXPECT_EQ(FBar->Align(), alTop);
  EXPECT_EQ(FBar->Height(), 22);
}

TEST_F(MenuBar, TheKeyboardTable) {
  RunLoop({
      // Alt alone enters the bar on its first item, with the keyboard; Right and Left move, wrapping.
      Key(VK_MENU),
      Do([this] {
        EXPECT_TRUE(FBar->InBarMode());
        EXPECT_EQ(FBar->HotIndex(), 0);
        EXPECT_TRUE(FBar->Focused());
        EXPECT_EQ(TZRLMenuController::LoopWindow(), nullptr);
      }),
      Key(VK_RIGHT),
      Do([this] { EXPECT_EQ(FBar->HotIndex(), 1); }),
      Key(VK_LEFT),
      Key(VK_LEFT),
      Do([this] { EXPECT_EQ(FBar->HotIndex(), 2); }),
      // Escape leaves and gives the keyboard back.
      Key(VK_ESCAPE),
      Do([this] {
        EXPECT_FALSE(FBar->InBarMode());
        EXPECT_EQ(FBar->HotIndex(), -1);
        EXPECT_TRUE(FEdit->Focused());
      }),
      // F10 enters too; Enter opens the marked item's menu.
      Key(VK_F10),
      Do([this] { EXPECT_TRUE(FBar->InBarMode()); }),
      Key(VK_RETURN),
      WaitForRows(kFileRows),
      Do([this] {
        EXPECT_TRUE(FBar->IsMenuOpen());
        EXPECT_EQ(FBar->HotIndex(), 0);
      }),
      // Right and Left go from menu to menu, round the bar.
      Key(VK_RIGHT),
      WaitForRows(kEditRows),
      Do([this] { EXPECT_EQ(FBar->HotIndex(), 1); }),
      Key(VK_LEFT),
      WaitForRows(kFileRows),
      Key(VK_LEFT),
      WaitForRows(kNightRows),
      // Escape closes the menu and leaves the bar.
      Key(VK_ESCAPE),
      WaitClosed(),
      Do([this] {
        EXPECT_FALSE(FBar->InBarMode());
        EXPECT_FALSE(FBar->IsMenuOpen());
        EXPECT_TRUE(FEdit->Focused());
      }),
      // Alt+letter from the edit opens that item's menu; Alt alone again does nothing more.
      Key('E', {VK_MENU}),
      WaitForRows(kEditRows),
      Key(VK_ESCAPE),
      WaitClosed(),
      Do([this] {
        EXPECT_FALSE(FBar->InBarMode()) << "the Alt of Alt+E does not enter the bar";
        EXPECT_GE(GetKeyState(VK_MENU), 0);
      }),
      // A letter on the bar opens the item it marks; Enter on a row runs it after the menu closed.
      Key(VK_MENU),
      Key('F'),
      WaitForRows(kFileRows),
      Key(VK_DOWN),
      Key(VK_RETURN),
      WaitClosed(),
  });
  Pump();
  // File opened by Enter, again by Left, and by its letter.
  EXPECT_EQ(FLog, (std::vector<std::u16string>{u"popup", u"popup", u"popup", u"New"}));
}

TEST_F(MenuBar, AnAltThatClosesAMenuDoesNotEnterTheBar) {
  RunLoop({Key('F', {VK_MENU}), WaitForRows(kFileRows), Key(VK_MENU), WaitClosed(),
           Do([this] { EXPECT_FALSE(FBar->InBarMode()); })});
}

TEST_F(MenuBar, OnPopupRunsBeforeTheMenuShowsAndFillsTheListWhichIsEnabledOnlyWithEntries) {
  // No recent projects: the list is disabled and its submenu has nothing to open.
  RunLoop({Key('F', {VK_MENU}), WaitForRows(kFileRows), Key('R'), Do([] { EXPECT_EQ(OpenRows(), kFileRows); }),
           Key(VK_ESCAPE), WaitClosed()});
  EXPECT_FALSE(FRecentList->Enabled());
  EXPECT_EQ(FLog.front(), u"popup") << "OnPopup ran before the menu showed";

  FRecent = {u"/home/user/one.tvsk", u"/home/user/R&D.tvsk"};
  FLog.clear();
  // The submenu opens by its letter with its first row marked; the second is chosen.
  RunLoop({Key('F', {VK_MENU}), WaitForRows(kFileRows), Key('R'),
           WaitForRows({u"/home/user/one.tvsk", u"/home/user/R&D.tvsk"}), Key(VK_DOWN), Key(VK_RETURN), WaitClosed()});
  Pump();
  EXPECT_TRUE(FRecentList->Enabled());
  EXPECT_EQ(FLog, (std::vector<std::u16string>{u"popup", u"recent 1"}));
}

TEST_F(MenuBar, TheCheckedListChecksOneEntryAndAClickMovesTheCheck) {
  RunLoop({Key('N', {VK_MENU}), WaitForRows(kNightRows), Do([] {
             EXPECT_TRUE(OpenRow(u"Follow the system")->Checked());
             EXPECT_FALSE(OpenRow(u"Dark")->Checked());
           }),
           Key(VK_END), Key(VK_RETURN), WaitClosed()});
  Pump();
  EXPECT_EQ(FNightList->ItemIndex(), 2);
  TMenuItem* rows = FNightList->Entries()->Items();
  EXPECT_FALSE(rows->Items(0)->Checked());
  EXPECT_TRUE(rows->Items(2)->Checked());
  // Entries given anew keep the check where it was while it is still among them.
  FNightList->SetItems({u"a", u"b", u"c"});
  EXPECT_TRUE(FNightList->Entries()->Items()->Items(2)->Checked());
  FNightList->SetItems({u"a"});
  EXPECT_EQ(FNightList->ItemIndex(), -1);
}

TEST_F(MenuBar, HiddenItemsDoNotShowAndDisabledOnesDoNotRun) {
  RunLoop({Key('E', {VK_MENU}), WaitForRows(kEditRows), Key(VK_HOME), Key(VK_RETURN), Key('U'), Key(VK_ESCAPE),
           WaitClosed()});
  Pump();
  EXPECT_TRUE(FLog.empty()) << "the disabled Undo ran";
  // Alt+H names the hidden item: nothing opens.
  FBackend->KeyDown(VK_MENU);
  FBackend->TypeKey('H', u"h");
  FBackend->KeyUp(VK_MENU);
  Pump();
  EXPECT_EQ(TZRLMenuController::LoopWindow(), nullptr);
  EXPECT_FALSE(FBar->IsMenuOpen());
}

TEST_F(MenuBar, AnItemBoundToAnActionShowsItsCaptionAndShortcut) {
  RunLoop({Key('F', {VK_MENU}), WaitForRows(kFileRows), Do([] {
             TMenuItem* save = OpenRow(u"Save");
             ASSERT_NE(save, nullptr);
             EXPECT_EQ(ShortCutToText(save->ShortCut()), u"Ctrl+S");
           }),
           Key(VK_ESCAPE), WaitClosed()});
  FSave->SetCaption(u"&Save As...");
  RunLoop({Key('F', {VK_MENU}), WaitForRows({u"New", u"Save As...", u"Recent Projects", u"Exit"}), Key(VK_ESCAPE),
           WaitClosed()});
}

TEST_F(MenuBar, TheMainMenusShortcutActsFromEveryControlAPopupMenusOnlyFromItsOwner) {
  TOwned<TZRLPopupMenu> popup = MakeOwned<TZRLPopupMenu>(FForm);
  zrMenuAddItem(popup->Items(), u"Delete view", scCtrl | 'D',
                TNotifyEvent::FromCallable([this](TObject*) { FLog.push_back(u"popup delete"); }));
  FOther->SetPopupMenu(popup.get());
  zrMenuAddItem(FFile, u"Duplicate", scCtrl | 'D', TNotifyEvent::FromCallable([this](TObject*) { FLog.push_back(u"main"); }));

  for (TWinControl* control : {static_cast<TWinControl*>(FEdit), static_cast<TWinControl*>(FOther)}) {
    control->SetFocus();
    Pump();
    TypeHeld(*FBackend, 'S', {VK_CONTROL});
    TypeHeld(*FBackend, 'D', {VK_CONTROL});
    Pump();
  }
  EXPECT_EQ(FLog, (std::vector<std::u16string>{u"save", u"main", u"save", u"popup delete"}));
  FOther->SetPopupMenu(nullptr);
}

}  // namespace
