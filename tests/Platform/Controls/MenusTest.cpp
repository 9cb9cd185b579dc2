// The menu model: the item tree, clicks (auto-check, radio groups, actions), WM_COMMAND routing by
// command number, popping up, shortcut texts and hotkeys, the scope of a popup menu's shortcuts and
// those of hidden and disabled items, and menus in component streams.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Actions.h"
#include "Platform/Controls/Menus.h"
#include "Platform/System/Unicode.h"
#include "Support/ComponentBytes.h"
#include "Support/ExpectRaises.h"

namespace {

using namespace std::string_literals;
using TLog = std::vector<std::string>;

// Adds a short way to build items to the common fixture. Clicks are recorded in FLog, so a test
// can check which handlers ran and in what order.
class MenusTest : public AppFixture {
 protected:
  TMenuItem* Item(TComponent* AOwner, TMenuItem* AParent, const UnicodeString& ACaption, const std::string& ALog = {}) {
    // release gives up the smart pointer's hold: from here on the item is freed by its owner or,
    // when AOwner is null, by the item that holds it.
    auto* item = MakeOwned<TMenuItem>(AOwner).release();
    item->SetCaption(ACaption);
    // Without a log text the item gets no OnClick at all, which the tests of linked actions depend
    // on. ALog is captured by copy because the handler runs long after this call.
    if (!ALog.empty()) item->OnClick = TNotifyEvent::FromCallable([this, ALog](TObject*) { FLog.push_back(ALog); });
    // With a null parent the item stays outside every tree, ready for a test to insert it.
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
  // Each row is read in both directions. The modifiers are written in the order Ctrl, Shift, Alt,
  // and function keys count up from VK_F1, so VK_F1 + 3 is F4. In "Ctrl+Num +" the last plus
  // belongs to the key's name and must not be taken for a separator.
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
  // Builds a shortcut from a key and a set of modifiers; ShortCutToKey below takes one apart
  // again.
  EXPECT_EQ(ShortCut('S', TShiftState{ssCtrl, ssShift}), scCtrl | scShift | 'S');
  uint16_t key = 0;
  TShiftState shift;
  ShortCutToKey(scAlt | VK_DELETE, key, shift);
  EXPECT_EQ(key, VK_DELETE);
  EXPECT_EQ(shift, TShiftState{ssAlt});
}

TEST(ShortCutText, AnythingElseReadsAsNone) {
  // These fail for different reasons: no key after the modifiers, a modifier unknown, given twice
  // or placed after the key, a function key past F24, a leading space, a long name where only
  // "Del" is known, or two letters. Each must give 0 rather than a shortcut made from the part
  // that could be read.
  for (const char16_t* text : {u"", u"Ctrl+", u"Ctrl", u"Hyper+A", u"F25", u"Ctrl+Ctrl+A", u"Del+Ctrl", u"Delete",
                               u" Del", u"Ctrl+Shift+", u"AB"})
    EXPECT_EQ(TextToShortCut(text), 0) << UTF8Encode(text);
  EXPECT_EQ(ShortCutToText(0), u"");
  // The known modifier is not written alone: without a name for the key the whole text is empty.
  EXPECT_EQ(ShortCutToText(scCtrl | 0xFF), u"") << "a key without a name";
}

TEST(Hotkeys, StripFindAndMatch) {
  // A caption, the same caption as it is shown, and the character its single ampersand marks, or 0
  // for none.
  struct TCase {
    const char16_t* Caption;
    const char16_t* Stripped;
    char16_t Hotkey;
  };
  // Two ampersands stand for one that is shown, and a single one marks the character after it.
  // "&&&Open" is read from the left: the first two give "&", the third marks the O. One at the
  // very end marks nothing and is dropped.
  const TCase cases[] = {
      {u"&File", u"File", u'F'},         {u"Save &as...", u"Save as...", u'a'}, {u"Tom && Jerry", u"Tom & Jerry", 0},
      {u"&&&Open", u"&Open", u'O'},      {u"End&", u"End", 0},                  {u"", u"", 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(StripHotkey(c.Caption), c.Stripped) << UTF8Encode(c.Caption);
    EXPECT_EQ(GetHotkey(c.Caption), c.Hotkey) << UTF8Encode(c.Caption);
  }
  EXPECT_TRUE(IsAccel('A', u"Save &as..."));
  // Upper and lower case match alike, although GetHotkey returns the character as it is written in
  // the caption.
  EXPECT_TRUE(IsAccel(u'a', u"Save &as..."));
  EXPECT_FALSE(IsAccel('S', u"Save &as..."));
  // The doubled ampersand is text, so the J near it is no hotkey.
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
  // A and C are already in place, so inserting at 1 puts B between them and moves C to 2.
  root->Insert(1, b);
  ASSERT_EQ(root->Count(), 3);
  EXPECT_EQ(root->Items(1), b);
  EXPECT_EQ(b->Parent(), root);
  EXPECT_EQ(b->MenuIndex(), 1);
  EXPECT_EQ(b->GetParentMenu(), menu);
  TMenuItem* sub = Item(form, c, u"C1");
  // The menu is found from any depth, here through the item C.
  EXPECT_EQ(sub->GetParentMenu(), menu);

  ExpectRaises<EMenuError>([&] { root->Add(a); }, u"Menu inserted twice");
  // c already has a parent, and taking it into its own child would also close the tree into a
  // ring.
  ExpectRaises<EMenuError>([&] { sub->Add(c); }, u"Menu inserted twice");
  // With three items, 4 is past the end even for an insertion, and 3 is already past the end for
  // reading.
  ExpectRaises<EMenuError>([&] { root->Insert(4, Item(form, nullptr, u"X")); }, u"Menu index out of range");
  ExpectRaises<EMenuError>([&] { root->Items(3); }, u"Menu index out of range");

  // Removing only undoes the link; the item itself lives on, which is why b can still be used
  // below.
  root->Remove(b);  // out of the tree, still the form's
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(root->IndexOf(b), -1);
  Free(a);  // leaves its parent
  ASSERT_EQ(root->Count(), 1);
  EXPECT_EQ(root->Items(0), c);
  // Both c and its child belong to the form, so freeing c must lower the form's count by two, not
  // one.
  const int32_t owned = form->ComponentCount();
  Free(c);  // frees the item it holds
  EXPECT_EQ(form->ComponentCount(), owned - 2);
  EXPECT_EQ(root->Count(), 0);
  // b still has its command number, but the menu searches only its own tree, which b has left.
  EXPECT_EQ(menu->FindItem(b->Command(), fkCommand), nullptr);
}

// ---- Clicks ----

TEST_F(MenusTest, ClickChecksTogglesRadioGroupsAndRunsTheAction) {
  TForm* form = MakeForm({10, 10, 210, 110});
  auto* menu = MakeOwned<TPopupMenu>(form).release();
  TMenuItem* toggle = Item(form, menu->Items(), u"Toggle", "toggle");
  toggle->SetAutoCheck(true);
  // The item checks itself as part of the click and still runs its OnClick, so the two clicks
  // leave two entries in the log.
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
  // Day and Night keep the group they were created with, which makes them exclude each other. This
  // one is moved to group 2 and keeps its check through their clicks.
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
  // The item has no OnClick set by the test, so the action runs. Once it has its own, the next
  // click logs "own" and the action stays silent.
  linked->Click();
  linked->OnClick = TNotifyEvent::FromCallable([this](TObject*) { FLog.push_back("own"); });
  linked->Click();
  // A disabled item ignores the click, so neither this one nor the toggle below adds to the log.
  linked->SetEnabled(false);
  linked->Click();
  toggle->SetEnabled(false);
  toggle->Click();
  // The order shows it all: two clicks on the toggle, one run of the action, one of the item's own
  // handler, and nothing from the disabled items.
  EXPECT_EQ(FLog, (TLog{"toggle", "toggle", "action", "own"}));
}

TEST_F(MenusTest, WmCommandClicksTheItemOfItsNumberAndNothingOnceItIsGone) {
  TForm* form = MakeForm({10, 10, 210, 110});
  auto* menu = MakeOwned<TPopupMenu>(form).release();
  TMenuItem* open = Item(form, menu->Items(), u"Open", "open");
  TMenuItem* save = Item(form, open, u"Save", "save");
  EXPECT_NE(open->Command(), save->Command());
  // The search goes down the tree: Save is not in the menu itself but under Open.
  EXPECT_EQ(menu->FindItem(save->Command(), fkCommand), save);

  // The numbers alone decide which item is clicked, so the messages go to the window shared by
  // popup menus and do not name a menu. An item with items below it can be clicked in this way
  // too.
  PostMessage(PopupListWindow(), WM_COMMAND, save->Command(), 0);
  PostMessage(PopupListWindow(), WM_COMMAND, open->Command(), 0);
  Pump();
  EXPECT_EQ(FLog, (TLog{"save", "open"}));

  // Copied while the item is alive, since it cannot be asked any more after Free.
  const uint16_t gone = save->Command();
  // Posted before the item is freed and handled after it, so the message arrives with a number
  // that belongs to nobody. Were the number reused straight away, "later" would be clicked in its
  // place.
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
  // The update handler disables the action, so a disabled item further down proves that opening
  // the menu ran the update.
  action->OnUpdate = TNotifyEvent::FromCallable([&](TObject*) { action->SetEnabled(false); });
  TMenuItem* item = Item(form, menu->Items(), u"Cut");
  item->SetAction(action);
  menu->OnPopup = TNotifyEvent::FromCallable([this](TObject*) { FLog.push_back("popup"); });
  auto* control = Child<TCustomControl>(form, form, {20, 20, 120, 60});
  control->SetPopupMenu(menu);
  form->Show();
  Pump();

  // The message is performed directly with a point of its own, and the menu must keep both that
  // point and the control it was opened for.
  control->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(100, 50));
  EXPECT_EQ(FLog, TLog{"popup"});
  EXPECT_EQ(menu->PopupComponent(), control);
  EXPECT_EQ(menu->PopupPoint(), TPoint(100, 50));
  EXPECT_FALSE(item->Enabled()) << "the items' actions are updated";

  Free(control);
  // The menu forgets the control when it is freed and so does not keep a pointer to it.
  EXPECT_EQ(menu->PopupComponent(), nullptr);
  // With automatic opening off, the same message does not open the menu: the log still has its
  // single entry.
  menu->SetAutoPopup(false);
  auto* quiet = Child<TCustomControl>(form, form, {20, 20, 120, 60});
  quiet->SetPopupMenu(menu);
  quiet->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(100, 50));
  EXPECT_EQ(FLog, TLog{"popup"});
  Free(menu);
  // The link is cleared from the other side too: freeing the menu resets the control that used it.
  EXPECT_EQ(quiet->PopupMenu(), nullptr);
}

// ---- Shortcut scope ----

struct TScopeCase {
  const char* Focus;  // "owner", "child" or "edit"
  const char* Key;    // "Del" or "Ctrl+C"
  bool WithAction;    // an action of the form has Del too
  TLog Expected;
};

// Runs the test below once for each row of the table, each time with a new fixture and so an empty
// form.
class ShortCutScopeTest : public MenusTest, public testing::WithParamInterface<TScopeCase> {};

TEST_P(ShortCutScopeTest, PopupMenuKeysActOnlyWithinTheirControl) {
  const TScopeCase& c = GetParam();
  TForm* form = MakeForm({10, 10, 410, 310});
  auto* menu = MakeOwned<TPopupMenu>(form).release();
  Item(form, menu->Items(), u"Delete", "menu:delete")->SetShortCut(VK_DELETE);
  Item(form, menu->Items(), u"Copy", "menu:copy")->SetShortCut(scCtrl | 'C');
  // Makes a control that can take the focus and logs the keys that reach it. A key used up by a
  // shortcut does not get this far, so the log shows who acted on it.
  const auto focusable = [&](TWinControl* AParent, const TRect& R, const std::string& AName) {
    auto* control = Child<TCustomControl>(form, AParent, R);
    control->SetTabStop(true);
    control->OnKeyDown = TKeyEvent::FromCallable(
        [this, AName](TObject*, uint16_t& AKey, TShiftState) {
          // Ctrl+C also sends a key down for Ctrl itself; leaving the modifiers out keeps the log
          // to the key that matters.
          if (AKey != VK_CONTROL && AKey != VK_SHIFT && AKey != VK_MENU)
            FLog.push_back(AName + ":key " + std::to_string(AKey));
        });
    return control;
  };
  TCustomControl* owner = focusable(form, {10, 10, 200, 200}, "owner");
  owner->SetPopupMenu(menu);
  // The child has no popup menu of its own. It lies inside the owner, so the owner's shortcuts
  // should reach it as well.
  TCustomControl* child = focusable(owner, {10, 10, 100, 100}, "child");
  // This control is a sibling of the owner, outside the reach of its menu.
  TCustomControl* edit = focusable(form, {210, 10, 390, 40}, "edit");
  if (c.WithAction) {
    auto* list = MakeOwned<TActionList>(form).release();
    auto* action = MakeOwned<TAction>(form).release();
    // The action is tied to a list owned by the form, which puts its Delete in competition with
    // the menu item's.
    action->SetActionList(list);
    action->SetShortCut(VK_DELETE);
    action->OnExecute = TNotifyEvent::FromCallable([this](TObject*) { FLog.push_back("action:delete"); });
  }
  form->Show();
  Pump();
  const std::string focus = c.Focus;
  (focus == "owner" ? owner : focus == "child" ? child : edit)->SetFocus();
  Pump();
  // Drops whatever was logged while the form was shown and the focus moved, so that only the typed
  // key counts.
  FLog.clear();

  if (std::string(c.Key) == "Del")
    Type(VK_DELETE);
  else
    Type('C', {VK_CONTROL});
  EXPECT_EQ(FLog, c.Expected) << c.Focus << " " << c.Key << (c.WithAction ? " with the action" : "");
}

// Within the owner and its child the menu takes both keys, even when the action has Delete too. In
// the edit the menu is out of reach: Delete goes to the action if there is one and otherwise
// arrives as key 46, and Ctrl+C arrives as key 67 either way.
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

// ---- Hidden and disabled items' shortcuts ----

namespace {

// The state of the item and the log expected from pressing its shortcut.
struct THiddenCase {
  const char* What;
  bool Visible;
  bool Enabled;
  TLog Expected;
};

class HiddenShortCutTest : public MenusTest, public testing::WithParamInterface<THiddenCase> {};

// A hidden item still answers its shortcut, as the menu model has it; only what is disabled must not
// run, and its key reaches the focused control.
TEST_P(HiddenShortCutTest, HiddenItemsActDisabledOnesLeaveTheKeyToTheControl) {
  const THiddenCase& c = GetParam();
  TForm* form = MakeForm({10, 10, 410, 310});
  auto* menu = MakeOwned<TPopupMenu>(form).release();
  TMenuItem* item = Item(form, menu->Items(), u"Delete", "menu:delete");
  item->SetShortCut(VK_DELETE);
  // Visibility and the enabled state are set separately, so the table can show which of the two
  // decides.
  item->SetVisible(c.Visible);
  item->SetEnabled(c.Enabled);
  auto* control = Child<TCustomControl>(form, form, {10, 10, 200, 200});
  control->SetTabStop(true);
  control->SetPopupMenu(menu);
  // Delete is typed without modifiers, so no key has to be filtered out here.
  control->OnKeyDown = TKeyEvent::FromCallable([this](TObject*, uint16_t& AKey, TShiftState) {
    FLog.push_back("control:key " + std::to_string(AKey));
  });
  form->Show();
  Pump();
  control->SetFocus();
  Pump();
  FLog.clear();

  Type(VK_DELETE);
  EXPECT_EQ(FLog, c.Expected) << c.What;
}

// The last row combines both states: being hidden does not matter, being disabled does, and the
// key goes to the control.
INSTANTIATE_TEST_SUITE_P(Table, HiddenShortCutTest,
                         testing::Values(THiddenCase{"hidden", false, true, {"menu:delete"}},
                                         THiddenCase{"disabled", true, false, {"control:key 46"}},
                                         THiddenCase{"hidden and disabled", false, false, {"control:key 46"}}));

// ---- Component streams ----

// The tree as text: "caption(child, child)" for each item.
std::string TreeOf(TMenuItem* AItem) {
  std::string text;
  // The item passed in is not written itself, only what it holds, so a menu's root gives the list
  // of its top items. Each child with children calls the method again in brackets, as in
  // "&File(Open(Recent), -), Quit".
  for (int32_t i = 0; i < AItem->Count(); ++i) {
    TMenuItem* child = AItem->Items(i);
    if (i > 0) text += ", ";
    text += UTF8Encode(child->Caption());
    if (child->Count() > 0) text += "(" + TreeOf(child) + ")";
  }
  return text;
}

}  // namespace

TEST_F(MenusTest, AMenuKeepsItsItemTreeInAComponentStream) {
  // Built with no owners at all: the smart pointer holds the menu and the menu's tree holds the
  // items.
  TOwned<TPopupMenu> menu = MakeOwned<TPopupMenu>(nullptr);
  TMenuItem* file = Item(nullptr, menu->Items(), u"&File");
  file->SetName(u"FileItem");
  TMenuItem* open = Item(nullptr, file, u"Open");
  open->SetShortCut(scCtrl | 'O');
  Item(nullptr, open, u"Recent");
  Item(nullptr, file, u"-");
  TMenuItem* quit = Item(nullptr, menu->Items(), u"Quit");
  quit->SetEnabled(false);
  // Items made in code, owned by nothing, still travel with the tree.
  const std::string bytes = SaveToBytes(menu.get());

  TOwned<TPopupMenu> back = MakeOwned<TPopupMenu>(nullptr);
  LoadFromBytes(bytes, back.get());
  // Compares three levels at once: Recent under Open under File.
  EXPECT_EQ(TreeOf(back->Items()), "&File(Open(Recent), -), Quit");
  TMenuItem* backFile = back->Items()->Items(0);
  EXPECT_EQ(backFile->Name(), u"FileItem");
  EXPECT_EQ(backFile->Owner(), back->Items()) << "each item is owned by the item it was added to";
  EXPECT_EQ(backFile->Items(0)->Owner(), backFile);
  EXPECT_EQ(backFile->Items(0)->ShortCut(), scCtrl | 'O');
  EXPECT_FALSE(back->Items()->Items(1)->Enabled());
  EXPECT_FALSE(backFile->Items(0)->Items(0)->ComponentState().Contains(csLoading)) << "every item is told Loaded";
  // Saving what was read must give the same bytes, so nothing was lost, added or put in another
  // order on the way.
  EXPECT_EQ(SaveToBytes(back.get()), bytes);

  // Read into a menu that has items, the stream's come after them; names stay unique among siblings.
  ExpectRaises<EReadError>([&] { LoadFromBytes(bytes, back.get()); },
                           u"Error reading \"FileItem\": A component named FileItem already exists");
  // The new name makes room for the FileItem of the next read. The loop after it removes what the
  // refused read left behind the two original items; it frees the item at 2 each time because the
  // rest move up.
  backFile->SetName(u"OldFile");
  while (back->Items()->Count() > 2) Free(back->Items()->Items(2));
  LoadFromBytes(bytes, back.get());
  EXPECT_EQ(TreeOf(back->Items()), "&File(Open(Recent), -), Quit, &File(Open(Recent), -), Quit");
}

TEST_F(MenusTest, ABadChildInAStreamFailsNamingWhereItWas) {
  TOwned<TPopupMenu> menu = MakeOwned<TPopupMenu>(nullptr);
  // File and Save stay unnamed on purpose: the error messages below then have to point to them by
  // class and index, while OpenItem is given by name.
  TMenuItem* file = Item(nullptr, menu->Items(), u"File");
  Item(nullptr, file, u"Open")->SetName(u"OpenItem");
  Item(nullptr, file, u"Save");
  const std::string bytes = SaveToBytes(menu.get());
  // Patches a copy of the good bytes. ANth counts the occurrences from 0, so 1 replaces the second
  // one, and the original stays intact for the next row.
  const auto replaced = [&](const std::string& AFrom, const std::string& ATo, int ANth = 0) {
    std::string patched = bytes;
    size_t at = patched.find(AFrom);
    while (ANth-- > 0) at = patched.find(AFrom, at + 1);
    patched.replace(at, AFrom.size(), ATo);
    return patched;
  };
  // Names of classes and properties are patched together with the length byte before them, so a
  // replacement may be longer or shorter and the stream can still be read up to the name under
  // test.
  const auto name = [](const std::string& AName) { return static_cast<char>(AName.size()) + AName; };
  struct TCase {
    const char* What;
    std::string Bytes;
    std::u16string_view Message;
  };
  const TCase cases[] = {
      {"unknown class", replaced(name("TMenuItem"), name("TMenuItex"), 1),
       u"Error reading \"TMenuItem[0]\": Class TMenuItex not found"},
      {"class the parent holds none of", replaced(name("TMenuItem"), name("TBasicAction")),
       u"A TPopupMenu holds no TBasicAction"},
      {"name that is no identifier", replaced("O\0p\0e\0n\0I\0t\0e\0m\0"s, "O\0p\0e\0n\0 \0t\0e\0m\0"s),
       u"Error reading \"TMenuItem[0].Open tem\": 'Open tem' is not a valid component name"},
      {"unknown property of a child", replaced(name("Caption"), name("Caprice"), 2),
       u"Error reading \"TMenuItem[0].TMenuItem[1].Caprice\": Property does not exist"},
  };
  for (const TCase& c : cases) {
    // A new menu for each row, since a failed read may leave items behind that would shift the
    // indexes in the next message.
    TOwned<TPopupMenu> target = MakeOwned<TPopupMenu>(nullptr);
    ExpectRaises<EReadError>([&] { LoadFromBytes(c.Bytes, target.get()); }, c.Message);
    // What was made stays, and nothing is left loading.
    for (int32_t i = 0; i < target->Items()->Count(); ++i)
      EXPECT_FALSE(target->Items()->Items(i)->ComponentState().Contains(csLoading)) << c.What;
  }
  // Cuts the stream at every length, from nothing up to one byte short of the whole. Each must
  // raise EReadError, wherever in a name, a value or a nested item the bytes stop.
  for (size_t size = 0; size < bytes.size(); ++size) {
    TOwned<TPopupMenu> target = MakeOwned<TPopupMenu>(nullptr);
    EXPECT_THROW(LoadFromBytes(bytes.substr(0, size), target.get()), EReadError) << size;
  }
}

TEST_F(MenusTest, ItemsNestedTooDeeplyInAStreamAreRefused) {
  TOwned<TPopupMenu> menu = MakeOwned<TPopupMenu>(nullptr);
  TMenuItem* parent = menu->Items();
  // Each new item goes into the one before, so this is a single chain 40 items deep, not 40
  // siblings.
  for (int i = 0; i < 40; ++i) parent = Item(nullptr, parent, u"Level");
  TOwned<TPopupMenu> target = MakeOwned<TPopupMenu>(nullptr);
  TMemoryStream stream;
  TWriter(&stream).WriteComponent(menu.get());
  // Writing left the position at the end; without going back to 0 there would be nothing to read.
  stream.SetPosition(0);
  try {
    TReader(&stream).ReadComponent(target.get());
    // Reached only if the read ends without an exception, which must count as a failure here.
    ADD_FAILURE() << "read 40 levels";
  } catch (const EReadError& error) {
    // Only a part of the message is compared, because the text around it is not what this test is
    // about.
    EXPECT_NE(error.Message().find(u"Components are nested too deeply"), std::u16string::npos);
  }
}
