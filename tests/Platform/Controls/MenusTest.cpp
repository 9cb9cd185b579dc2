// The menu model: the item tree, clicks (auto-check, radio groups, actions), WM_COMMAND routing by
// command number, popping up, shortcut texts and hotkeys, and the scope of a popup menu's
// shortcuts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "Platform/Controls/Actions.h"
#include "Platform/Controls/Menus.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"

namespace {

using TLog = std::vector<std::string>;

class MenusTest : public AppFixture {
 protected:
  TMenuItem* Item(TComponent* AOwner, TMenuItem* AParent, const UnicodeString& ACaption, const std::string& ALog = {}) {
    auto* item = MakeOwned<TMenuItem>(AOwner).release();
    item->SetCaption(ACaption);
    if (!ALog.empty()) item->OnClick = TNotifyEvent::FromCallable([this, ALog](TObject*) { FLog.push_back(ALog); });
    if (AParent) AParent->Add(item);
    return item;
  }
};

// ---- Shortcut texts and hotkeys ----

TEST(ShortCutText, WrittenAndReadBack) {
  struct TCase {
    TShortCut ShortCut;
    const char16_t* Text;
  };
  const TCase cases[] = {
      {scCtrl | scShift | (VK_F1 + 3), u"Ctrl+Shift+F4"},
      {VK_DELETE, u"Del"},
      {VK_ESCAPE, u"Esc"},
      {VK_F1, u"F1"},
      {VK_F1 + 23, u"F24"},
      {scCtrl | 'C', u"Ctrl+C"},
      {scCtrl | scAlt | 'C', u"Ctrl+Alt+C"},
      {scCtrl | scShift | scAlt | '7', u"Ctrl+Shift+Alt+7"},
      {scShift | VK_INSERT, u"Shift+Ins"},
      {VK_RETURN, u"Enter"},
      {scAlt | (VK_NUMPAD0 + 5), u"Alt+Num 5"},
      {scCtrl | VK_OEM_MINUS, u"Ctrl+-"},
      {scCtrl | VK_ADD, u"Ctrl+Num +"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ShortCutToText(c.ShortCut), c.Text);
    EXPECT_EQ(TextToShortCut(c.Text), c.ShortCut) << UTF8Encode(c.Text);
  }
  EXPECT_EQ(TextToShortCut(u"ctrl+shift+f4"), scCtrl | scShift | (VK_F1 + 3)) << "case does not matter";
  EXPECT_EQ(ShortCut('S', TShiftState{ssCtrl, ssShift}), scCtrl | scShift | 'S');
  uint16_t key = 0;
  TShiftState shift;
  ShortCutToKey(scAlt | VK_DELETE, key, shift);
  EXPECT_EQ(key, VK_DELETE);
  EXPECT_EQ(shift, TShiftState{ssAlt});
}

TEST(ShortCutText, AnythingElseReadsAsNone) {
  for (const char16_t* text : {u"", u"Ctrl+", u"Ctrl", u"Hyper+A", u"F25", u"Ctrl+Ctrl+A", u"Del+Ctrl", u"Delete",
                               u" Del", u"Ctrl+Shift+", u"AB"})
    EXPECT_EQ(TextToShortCut(text), 0) << UTF8Encode(text);
  EXPECT_EQ(ShortCutToText(0), u"");
  EXPECT_EQ(ShortCutToText(scCtrl | 0xFF), u"") << "a key without a name";
}

TEST(Hotkeys, StripFindAndMatch) {
  struct TCase {
    const char16_t* Caption;
    const char16_t* Stripped;
    char16_t Hotkey;
  };
  const TCase cases[] = {
      {u"&File", u"File", u'F'},         {u"Save &as...", u"Save as...", u'a'}, {u"Tom && Jerry", u"Tom & Jerry", 0},
      {u"&&&Open", u"&Open", u'O'},      {u"End&", u"End", 0},                  {u"", u"", 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(StripHotkey(c.Caption), c.Stripped) << UTF8Encode(c.Caption);
    EXPECT_EQ(GetHotkey(c.Caption), c.Hotkey) << UTF8Encode(c.Caption);
  }
  EXPECT_TRUE(IsAccel('A', u"Save &as..."));
  EXPECT_TRUE(IsAccel(u'a', u"Save &as..."));
  EXPECT_FALSE(IsAccel('S', u"Save &as..."));
  EXPECT_FALSE(IsAccel('J', u"Tom && Jerry"));
}

// ---- The tree ----

TEST_F(MenusTest, ItemsFormATreeThatFreesWhatItHolds) {
  TForm* form = MakeForm({10, 10, 210, 110});
  auto* menu = MakeOwned<TPopupMenu>(form).release();
  TMenuItem* root = menu->Items();
  TMenuItem* a = Item(form, root, u"A");
  TMenuItem* c = Item(form, root, u"C");
  TMenuItem* b = Item(form, nullptr, u"B");
  root->Insert(1, b);
  ASSERT_EQ(root->Count(), 3);
  EXPECT_EQ(root->Items(1), b);
  EXPECT_EQ(b->Parent(), root);
  EXPECT_EQ(b->MenuIndex(), 1);
  EXPECT_EQ(b->GetParentMenu(), menu);
  TMenuItem* sub = Item(form, c, u"C1");
  EXPECT_EQ(sub->GetParentMenu(), menu);

  ExpectRaises<EMenuError>([&] { root->Add(a); }, u"Menu inserted twice");
  ExpectRaises<EMenuError>([&] { sub->Add(c); }, u"Menu inserted twice");
  ExpectRaises<EMenuError>([&] { root->Insert(4, Item(form, nullptr, u"X")); }, u"Menu index out of range");
  ExpectRaises<EMenuError>([&] { root->Items(3); }, u"Menu index out of range");

  root->Remove(b);  // out of the tree, still the form's
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(root->IndexOf(b), -1);
  Free(a);  // leaves its parent
  ASSERT_EQ(root->Count(), 1);
  EXPECT_EQ(root->Items(0), c);
  const int32_t owned = form->ComponentCount();
  Free(c);  // frees the item it holds
  EXPECT_EQ(form->ComponentCount(), owned - 2);
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(menu->FindItem(b->Command(), fkCommand), nullptr);
}

// ---- Clicks ----

TEST_F(MenusTest, ClickChecksTogglesRadioGroupsAndRunsTheAction) {
  TForm* form = MakeForm({10, 10, 210, 110});
  auto* menu = MakeOwned<TPopupMenu>(form).release();
  TMenuItem* toggle = Item(form, menu->Items(), u"Toggle", "toggle");
  toggle->SetAutoCheck(true);
  toggle->Click();
  EXPECT_TRUE(toggle->Checked());
  toggle->Click();
  EXPECT_FALSE(toggle->Checked());

  // Radio items of one group among the siblings; another group is left alone.
  TMenuItem* day = Item(form, menu->Items(), u"Day");
  TMenuItem* night = Item(form, menu->Items(), u"Night");
  TMenuItem* other = Item(form, menu->Items(), u"Other group");
  for (TMenuItem* i : {day, night, other}) {
    i->SetRadioItem(true);
    i->SetAutoCheck(true);
  }
  other->SetGroupIndex(2);
  other->SetChecked(true);
  day->Click();
  night->Click();
  EXPECT_FALSE(day->Checked());
  EXPECT_TRUE(night->Checked());
  night->Click();
  EXPECT_TRUE(night->Checked()) << "a radio item only checks";
  EXPECT_TRUE(other->Checked());

  // An action runs instead of an OnClick that is its own; an OnClick of the item's own runs instead.
  auto* action = MakeOwned<TAction>(form).release();
  action->OnExecute = TNotifyEvent::FromCallable([this](TObject*) { FLog.push_back("action"); });
  TMenuItem* linked = Item(form, menu->Items(), u"");
  linked->SetAction(action);
  linked->Click();
  linked->OnClick = TNotifyEvent::FromCallable([this](TObject*) { FLog.push_back("own"); });
  linked->Click();
  linked->SetEnabled(false);
  linked->Click();
  toggle->SetEnabled(false);
  toggle->Click();
  EXPECT_EQ(FLog, (TLog{"toggle", "toggle", "action", "own"}));
}

TEST_F(MenusTest, WmCommandClicksTheItemOfItsNumberAndNothingOnceItIsGone) {
  TForm* form = MakeForm({10, 10, 210, 110});
  auto* menu = MakeOwned<TPopupMenu>(form).release();
  TMenuItem* open = Item(form, menu->Items(), u"Open", "open");
  TMenuItem* save = Item(form, open, u"Save", "save");
  EXPECT_NE(open->Command(), save->Command());
  EXPECT_EQ(menu->FindItem(save->Command(), fkCommand), save);

  PostMessage(PopupListWindow(), WM_COMMAND, save->Command(), 0);
  PostMessage(PopupListWindow(), WM_COMMAND, open->Command(), 0);
  Pump();
  EXPECT_EQ(FLog, (TLog{"save", "open"}));

  const uint16_t gone = save->Command();
  PostMessage(PopupListWindow(), WM_COMMAND, gone, 0);
  Free(save);
  TMenuItem* later = Item(form, open, u"Later", "later");
  EXPECT_NE(later->Command(), gone) << "a number is not given again at once";
  Pump();
  EXPECT_EQ(FLog, (TLog{"save", "open"}));
  EXPECT_EQ(FindMenuItemByCommand(gone), nullptr);
}

TEST_F(MenusTest, PopupPreparesTheMenuForItsControl) {
  TForm* form = MakeForm({10, 10, 210, 110});
  auto* menu = MakeOwned<TPopupMenu>(form).release();
  auto* action = MakeOwned<TAction>(form).release();
  action->OnUpdate = TNotifyEvent::FromCallable([&](TObject*) { action->SetEnabled(false); });
  TMenuItem* item = Item(form, menu->Items(), u"Cut");
  item->SetAction(action);
  menu->OnPopup = TNotifyEvent::FromCallable([this](TObject*) { FLog.push_back("popup"); });
  auto* control = Child<TCustomControl>(form, form, {20, 20, 120, 60});
  control->SetPopupMenu(menu);
  form->Show();
  Pump();

  control->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(100, 50));
  EXPECT_EQ(FLog, TLog{"popup"});
  EXPECT_EQ(menu->PopupComponent(), control);
  EXPECT_EQ(menu->PopupPoint(), TPoint(100, 50));
  EXPECT_FALSE(item->Enabled()) << "the items' actions are updated";

  Free(control);
  EXPECT_EQ(menu->PopupComponent(), nullptr);
  menu->SetAutoPopup(false);
  auto* quiet = Child<TCustomControl>(form, form, {20, 20, 120, 60});
  quiet->SetPopupMenu(menu);
  quiet->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(100, 50));
  EXPECT_EQ(FLog, TLog{"popup"});
  Free(menu);
  EXPECT_EQ(quiet->PopupMenu(), nullptr);
}

// ---- Shortcut scope ----

struct TScopeCase {
  const char* Focus;  // "owner", "child" or "edit"
  const char* Key;    // "Del" or "Ctrl+C"
  bool WithAction;    // an action of the form has Del too
  TLog Expected;
};

class ShortCutScopeTest : public MenusTest, public testing::WithParamInterface<TScopeCase> {};

TEST_P(ShortCutScopeTest, PopupMenuKeysActOnlyWithinTheirControl) {
  const TScopeCase& c = GetParam();
  TForm* form = MakeForm({10, 10, 410, 310});
  auto* menu = MakeOwned<TPopupMenu>(form).release();
  Item(form, menu->Items(), u"Delete", "menu:delete")->SetShortCut(VK_DELETE);
  Item(form, menu->Items(), u"Copy", "menu:copy")->SetShortCut(scCtrl | 'C');
  const auto focusable = [&](TWinControl* AParent, const TRect& R, const std::string& AName) {
    auto* control = Child<TCustomControl>(form, AParent, R);
    control->SetTabStop(true);
    control->OnKeyDown = TKeyEvent::FromCallable(
        [this, AName](TObject*, uint16_t& AKey, TShiftState) {
          if (AKey != VK_CONTROL && AKey != VK_SHIFT && AKey != VK_MENU)
            FLog.push_back(AName + ":key " + std::to_string(AKey));
        });
    return control;
  };
  TCustomControl* owner = focusable(form, {10, 10, 200, 200}, "owner");
  owner->SetPopupMenu(menu);
  TCustomControl* child = focusable(owner, {10, 10, 100, 100}, "child");
  TCustomControl* edit = focusable(form, {210, 10, 390, 40}, "edit");
  if (c.WithAction) {
    auto* list = MakeOwned<TActionList>(form).release();
    auto* action = MakeOwned<TAction>(form).release();
    action->SetActionList(list);
    action->SetShortCut(VK_DELETE);
    action->OnExecute = TNotifyEvent::FromCallable([this](TObject*) { FLog.push_back("action:delete"); });
  }
  form->Show();
  Pump();
  const std::string focus = c.Focus;
  (focus == "owner" ? owner : focus == "child" ? child : edit)->SetFocus();
  Pump();
  FLog.clear();

  if (std::string(c.Key) == "Del")
    Type(VK_DELETE);
  else
    Type('C', {VK_CONTROL});
  EXPECT_EQ(FLog, c.Expected) << c.Focus << " " << c.Key << (c.WithAction ? " with the action" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortCutScopeTest,
    testing::Values(TScopeCase{"owner", "Del", false, {"menu:delete"}},
                    TScopeCase{"child", "Del", false, {"menu:delete"}},
                    TScopeCase{"edit", "Del", false, {"edit:key 46"}},
                    TScopeCase{"owner", "Ctrl+C", false, {"menu:copy"}},
                    TScopeCase{"child", "Ctrl+C", false, {"menu:copy"}},
                    TScopeCase{"edit", "Ctrl+C", false, {"edit:key 67"}},
                    TScopeCase{"owner", "Del", true, {"menu:delete"}},
                    TScopeCase{"child", "Del", true, {"menu:delete"}},
                    TScopeCase{"edit", "Del", true, {"action:delete"}},
                    TScopeCase{"edit", "Ctrl+C", true, {"edit:key 67"}}));

}  // namespace
