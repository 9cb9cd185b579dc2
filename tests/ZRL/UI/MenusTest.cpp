// The menu helpers on the platform's menu model: building menus in code, what an item holds (its
// sub-items, visible items, default item, root menu), show handlers, and the count of open menu
// windows.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Controls/Menus.h"
#include "Platform/System/Exceptions.h"
#include "Support/ExpectRaises.h"
#include "ZRL/UI/ZRL.UI.Menus.h"

namespace {

using TLog = std::vector<std::string>;

// An item that logs its show notice and may run a step of the test while it is shown.
class TShowItem : public TMenuItem, public virtual IZRLMenuShowHandler {
  ZRL_CLASS(TShowItem, TMenuItem)

 public:
  TShowItem(TComponent* AOwner, TLog& ALog, std::string AName)
      : TMenuItem(AOwner), FLog(ALog), FName(std::move(AName)) {}
  void DoShow() override {
    FLog.push_back(FName);
    if (OnShown) OnShown();
  }
  std::function<void()> OnShown;

 private:
  TLog& FLog;
  std::string FName;
};

// A link that stands for nothing in particular: only its expand mode matters to the helpers.
class TLinkItem : public TShowItem, public virtual IZRLMenuItemLink {
  ZRL_CLASS(TLinkItem, TShowItem)

 public:
  using TShowItem::TShowItem;
  void EnumItems(const TZRLMenuItemEnumProc& /*AProc*/) override {}
  TZRLMenuItemLinkExpandMode GetExpandMode() override { return ExpandMode; }
  bool HasVisibleItems() override { return true; }

  TZRLMenuItemLinkExpandMode ExpandMode = lemExpandInplace;
};

class Menus : public testing::Test {
 protected:
  TMenuItem* Root() const { return FMenu->Items(); }
  TMenuItem* Plain(TMenuItem* AParent, const UnicodeString& ACaption) {
    return zrMenuAddItem(AParent, ACaption, 0, TNotifyEvent());
  }
  template <class T>
  T* Add(TMenuItem* AParent, const std::string& AName) {
    auto* item = MakeOwned<T>(AParent, FLog, AName).release();
    AParent->Add(item);
    return item;
  }

  TOwned<TPopupMenu> FMenu = MakeOwned<TPopupMenu>(nullptr);
  TLog FLog;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TShowItem, IZRLMenuShowHandler)
ZRL_IMPLEMENT_CLASS(TLinkItem, IZRLMenuItemLink)

TEST_F(Menus, AddedItemsAndSeparatorsBelongToTheirParent) {
  int clicks = 0;
  const TNotifyEvent onClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
  TMenuItem* open = zrMenuAddItem(Root(), u"&Open", u"Opens a project", scCtrl | 'O', onClick, 7);
  TMenuItem* line = zrMenuAddSeparator(Root());
  TMenuItem* quit = zrMenuAddItem(Root(), u"Quit", scAlt | 'Q', onClick, 9);
  TMenuItem* sub = zrMenuAddItem(open, u"Recent", 0, TNotifyEvent());

  ASSERT_EQ(Root()->Count(), 3);
  EXPECT_EQ(Root()->Items(0), open);
  EXPECT_EQ(Root()->Items(1), line);
  EXPECT_EQ(Root()->Items(2), quit);
  EXPECT_EQ(open->Owner(), Root());
  EXPECT_EQ(sub->Parent(), open);
  EXPECT_EQ(sub->Owner(), open);

  EXPECT_EQ(open->Caption(), u"&Open");
  EXPECT_EQ(open->Hint(), u"Opens a project");
  EXPECT_EQ(open->ShortCut(), scCtrl | 'O');
  EXPECT_EQ(open->Tag(), 7);
  EXPECT_TRUE(line->IsLine());
  EXPECT_EQ(line->ShortCut(), 0);
  EXPECT_EQ(quit->Hint(), u"");
  EXPECT_EQ(quit->Tag(), 9);
  EXPECT_EQ(sub->Tag(), 0);
  EXPECT_FALSE(sub->OnClick.Assigned());

  open->Click();
  quit->Click();
  EXPECT_EQ(clicks, 2);
}

TEST_F(Menus, SubItemsOfAPlainItemAndOfALinkByItsExpandMode) {
  TMenuItem* plain = Plain(Root(), u"Plain");
  EXPECT_FALSE(zrMenuItemHasSubItems(plain));
  Plain(plain, u"Child");
  EXPECT_TRUE(zrMenuItemHasSubItems(plain));

  auto* link = Add<TLinkItem>(Root(), "link");
  for (const auto& [mode, expected] : {std::pair{lemExpandInplace, false}, std::pair{lemExpandInSubMenu, true},
                                       std::pair{lemNoExpand, false}}) {
    link->ExpandMode = mode;
    EXPECT_EQ(zrMenuItemHasSubItems(link), expected) << static_cast<int>(mode);
  }
  // Children of its own count whatever the mode.
  Plain(link, u"Own");
  EXPECT_TRUE(zrMenuItemHasSubItems(link));
  EXPECT_FALSE(zrMenuItemHasSubItems(nullptr));
}

TEST_F(Menus, VisibleItemsLeaveOutSeparatorsAndHiddenItems) {
  EXPECT_FALSE(zrMenuHasVisibleItems(Root()));
  zrMenuAddSeparator(Root());
  auto* link = Add<TLinkItem>(Root(), "link");
  link->SetVisible(false);
  TMenuItem* hidden = Plain(Root(), u"Hidden");
  hidden->SetVisible(false);
  EXPECT_FALSE(zrMenuHasVisibleItems(Root()));

  link->SetVisible(true);
  EXPECT_TRUE(zrMenuHasVisibleItems(Root()));
  // Only the children count, not the item's own grandchildren.
  link->SetVisible(false);
  Plain(hidden, u"Grandchild");
  EXPECT_FALSE(zrMenuHasVisibleItems(Root()));
}

TEST_F(Menus, NotifyShowCallsTheChildrensHandlersInOrder) {
  Add<TShowItem>(Root(), "first");
  Plain(Root(), u"Plain");
  auto* link = Add<TLinkItem>(Root(), "link");
  auto* last = Add<TShowItem>(Root(), "last");
  Add<TShowItem>(last, "grandchild");
  zrMenuNotifyShow(Root());
  EXPECT_EQ(FLog, (TLog{"first", "link", "last"}));

  // A handler may change the menu it is shown in: an item freed before its turn is not called, one
  // added meanwhile is called next time.
  FLog.clear();
  link->OnShown = [&] {
    Free(last);
    Add<TShowItem>(Root(), "added");
  };
  zrMenuNotifyShow(Root());
  EXPECT_EQ(FLog, (TLog{"first", "link"}));
  FLog.clear();
  link->OnShown = nullptr;
  zrMenuNotifyShow(Root());
  EXPECT_EQ(FLog, (TLog{"first", "link", "added"}));
}

TEST_F(Menus, TheDefaultItemIsTheFirstChildMarkedSo) {
  TMenuItem* file = Plain(Root(), u"File");
  Plain(file, u"Nested")->SetDefault(true);
  EXPECT_EQ(zrMenuFindDefaultItem(Root()), nullptr);
  TMenuItem* second = Plain(Root(), u"Second");
  TMenuItem* third = Plain(Root(), u"Third");
  third->SetDefault(true);
  second->SetDefault(true);
  EXPECT_EQ(zrMenuFindDefaultItem(Root()), second);
  EXPECT_EQ(zrMenuFindDefaultItem(nullptr), nullptr);
}

TEST_F(Menus, TheRootMenuOfANestedItem) {
  TMenuItem* deep = Plain(Plain(Plain(Root(), u"One"), u"Two"), u"Three");
  EXPECT_EQ(zrMenuGetRootMenu(deep), FMenu.get());
  EXPECT_EQ(zrMenuGetRootMenu(Root()), FMenu.get());

  // Taken out of the tree, it belongs to no menu; one the menu itself owns still belongs to it.
  TMenuItem* parent = deep->Parent();
  parent->Remove(deep);
  EXPECT_EQ(zrMenuGetRootMenu(deep), nullptr);
  parent->Add(deep);
  TOwned<TMenuItem> loose = MakeOwned<TMenuItem>(FMenu.get());
  EXPECT_EQ(zrMenuGetRootMenu(loose.get()), FMenu.get());
  EXPECT_EQ(zrMenuGetRootMenu(nullptr), nullptr);

  TOwned<TMainMenu> mainMenu = MakeOwned<TMainMenu>(nullptr);
  EXPECT_EQ(zrMenuGetRootMenu(Plain(mainMenu->Items(), u"Edit")), mainMenu.get());
}

TEST(MenuLoop, IsActiveWhileAMenuWindowIsOpen) {
  EXPECT_FALSE(zrMenuLoopIsActive());
  zrMenuLoopWindowOpened();
  zrMenuLoopWindowOpened();  // a submenu
  zrMenuLoopWindowClosed();
  EXPECT_TRUE(zrMenuLoopIsActive());
  zrMenuLoopWindowClosed();
  EXPECT_FALSE(zrMenuLoopIsActive());
  ExpectRaises<EInvalidOperation>([] { zrMenuLoopWindowClosed(); }, u"No menu window is open");
  EXPECT_FALSE(zrMenuLoopIsActive());
  // The desktop's shadow setting is off.
  EXPECT_FALSE(zrMenuDropShadowEnabled());
}
