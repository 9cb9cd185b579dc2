// The combo boxes on the headless screen: ItemIndex clamped and OnSelect only on a real change,
// the text and the modes, auto-completion, the item objects handed back, the keys and the wheel,
// the popup's rows, height and choosing, in place, the image beside the text, Localize, streams and
// UI insight.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorsFixture.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/System/Math.h"
#include "Platform/Windows/Input.h"
#include "Support/ComponentBytes.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"

namespace {

// The text's rectangle, to see where the text starts.
class TTestImageComboBox : public TZRLImageComboBox {
  ZRL_CLASS(TTestImageComboBox, TZRLImageComboBox)

 public:
  using TZRLImageComboBox::TZRLImageComboBox;
  using TZRLImageComboBox::TextRect;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TTestImageComboBox)

namespace {

// FSelects starts at 0 in each test, because gtest builds a new fixture object for every TEST_F.
class ComboBox : public EditorsFixture {
 protected:
  // Sets the mode before the items and hooks OnSelect last, so that filling the combo can never
  // count as a selection. An empty list gives a combo without items, whose index is -1. Every
  // combo made here adds to the same FSelects, so a test with two of them has to keep their
  // selections apart itself.
  TZRLComboBox* MakeCombo(std::initializer_list<const char16_t*> AItems, TZRLComboBoxMode AMode = cbmEdit) {
    TZRLComboBox* combo = Make<TZRLComboBox>(TRect(10, 10, 200, 33));
    combo->SetMode(AMode);
    for (const char16_t* item : AItems) combo->Items()->Add(item);
    combo->OnSelect = TNotifyEvent::FromCallable([this](TObject*) { ++FSelects; });
    Pump();
    return combo;
  }
  // Only for a combo in cbmEdit mode: in cbmList mode InnerEdit() is null and this would
  // dereference it.
  UnicodeString EditorText(TZRLComboBox* ACombo) { return ACombo->InnerEdit()->Text(); }

  // Counts the OnSelect calls of all combos from MakeCombo. SetItemIndex in a test's setup counts
  // too, so tests that measure from a later point set it back to 0 first.
  int32_t FSelects = 0;
};

}  // namespace

TEST_F(ComboBox, ItemIndexIsClampedAndOnSelectFollowsRealChangesOnly) {
  TZRLComboBox* combo = MakeCombo({u"Apple", u"Apricot", u"Banana", u"Cherry"});
  // Each pair is the index given and the index expected with four items, where the valid range is
  // -1 to 3. The repeated {1, 1} and the final {99, 3}, which clamps to the index already set, are
  // the cases that must stay silent.
  const std::pair<int32_t, int32_t> cases[] = {{10, 3}, {-5, -1}, {1, 1}, {1, 1}, {3, 3}, {99, 3}};
  // A new combo has nothing chosen, so the count starts from -1. The indices then run 3, -1, 1, 1,
  // 3, 3, which makes four changes.
  int32_t changes = 0, last = -1;
  for (const auto& [given, expected] : cases) {
    combo->SetItemIndex(given);
    EXPECT_EQ(combo->ItemIndex(), expected) << given;
    // Compares the clamped results, not the given values: 99 after 3 is a different argument but
    // the same index, so it adds nothing.
    if (expected != last) ++changes;
    last = expected;
  }
  EXPECT_EQ(FSelects, changes);
  EXPECT_EQ(combo->Text(), u"Cherry");
  // Locked: the index changes, OnSelect stays quiet.
  combo->LockChanges(true);
  // A real change from 3 to 0. Without the lock it would raise FSelects from 4 to 5.
  combo->SetItemIndex(0);
  combo->LockChanges(false);
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(FSelects, changes);
  // Empty: always -1.
  TZRLComboBox* empty = MakeCombo({});
  // With no items the highest index is 0 - 1 = -1, so values above, inside and below the usual
  // range all land there.
  for (const int32_t given : {0, 5, -3}) {
    empty->SetItemIndex(given);
    EXPECT_EQ(empty->ItemIndex(), -1);
  }
}

TEST_F(ComboBox, TheTextFindsItsItemAndAPickOnlyComboTakesOnlyItems) {
  TZRLComboBox* combo = MakeCombo({u"Apple", u"Banana"});
  combo->SetText(u"Banana");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(FSelects, 0) << "the text finds the item without OnSelect";
  // An editing combo accepts free text. The index drops to -1 because no item matches, and must
  // not stay on Banana.
  combo->SetText(u"Kiwi");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), u"Kiwi");
  // A pick-only combo keeps no text that is no item.
  TZRLComboBox* list = MakeCombo({u"Apple", u"Banana"}, cbmList);
  EXPECT_EQ(list->InnerEdit(), nullptr);
  int32_t changes = 0;
  // Hooked after the combo is built, so only the two SetText calls below are counted. The refused
  // "Kiwi" leaves the empty text as it was and therefore raises no OnChange.
  list->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  list->SetText(u"Kiwi");
  EXPECT_EQ(list->Text(), u"");
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(changes, 0);
  list->SetText(u"Apple");
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_EQ(changes, 1);
  // Switching modes: the inner edit comes and goes.
  list->SetMode(cbmEdit);
  Pump();
  ASSERT_NE(list->InnerEdit(), nullptr);
  // The inner edit is created by the mode switch, so it has to be given the text the combo already
  // had.
  EXPECT_EQ(EditorText(list), u"Apple");
  list->SetMode(cbmList);
  EXPECT_EQ(list->InnerEdit(), nullptr);
  // The items changing: the index follows the text.
  combo->SetText(u"Banana");
  // Banana was item 1. With Avocado put in front the order is Avocado, Apple, Banana, so an index
  // left untouched would now point at Apple.
  combo->Items()->Insert(0, u"Avocado");
  EXPECT_EQ(combo->ItemIndex(), 2);
}

TEST_F(ComboBox, TypingCompletesToTheFirstItemItBegins) {
  TZRLComboBox* combo = MakeCombo({u"Apple", u"Apricot"});
  combo->SetFocus();
  Pump();
  // Both items begin with "Ap", so the order of the items decides and Apple wins.
  TypeText(u"Ap");
  EXPECT_EQ(EditorText(combo), u"Apple");
  // The completed part "ple" is selected: it starts after the two typed characters and is three
  // long. That lets the next key overwrite it.
  EXPECT_EQ(combo->SelStart(), 2);
  EXPECT_EQ(combo->SelLength(), 3);
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->Text(), u"Apple");
  // The "r" replaces the selected "ple", which leaves "Apr" as the typed text. Only Apricot begins
  // with that.
  TypeText(u"r");
  EXPECT_EQ(EditorText(combo), u"Apricot");
  EXPECT_EQ(combo->ItemIndex(), 1);
  // Backspace and Delete never complete.
  Type(VK_BACK);
  // Backspace removes just the selected "icot". If it completed again, the text would jump back to
  // Apricot and could never be shortened.
  EXPECT_EQ(EditorText(combo), u"Apr");
  EXPECT_EQ(combo->ItemIndex(), -1);
  Type(VK_BACK);
  EXPECT_EQ(EditorText(combo), u"Ap");
  // Moves the caret between "A" and "p", so that Delete has a character to its right to remove.
  Type(VK_LEFT);
  Type(VK_DELETE);
  EXPECT_EQ(EditorText(combo), u"A");
  // Case counts: "ap" finds nothing.
  combo->SelectAll();
  TypeText(u"ap");
  EXPECT_EQ(EditorText(combo), u"ap");
  EXPECT_EQ(combo->ItemIndex(), -1);
  // Without AutoComplete nothing is completed.
  combo->SetAutoComplete(false);
  // Selects the old text so that the typing replaces it and does not append to it.
  combo->SelectAll();
  TypeText(u"Ap");
  EXPECT_EQ(EditorText(combo), u"Ap");
}

TEST_F(ComboBox, ObjectsOfItemsThatGoAreHandedBackOnce) {
  TZRLComboBox* combo = MakeCombo({});
  // The test owns these objects. The combo only holds pointers to them, and the list is cleared
  // before they go out of scope.
  TOwned<TObject> a = MakeOwned<TObject>(), b = MakeOwned<TObject>(), c = MakeOwned<TObject>();
  combo->AddItem(u"a", a.get());
  combo->AddItem(u"none", nullptr);
  combo->AddItem(u"b", b.get());
  combo->AddItem(u"c", c.get());
  std::vector<TObject*> handed;
  combo->OnDeleteItemObject = TZRLComboBoxDeleteItemObjectEvent::FromCallable(
      [&](TObject*, TObject* AObject) { handed.push_back(AObject); });
  // The items are a, none, b, c, so index 3 is c and b's object is found at index 2.
  combo->SetItemIndex(3);
  EXPECT_EQ(combo->SelectedObject(), c.get());
  EXPECT_EQ(combo->IndexOfObject(b.get()), 2);
  combo->Items()->Delete(1);
  EXPECT_TRUE(handed.empty()) << "an item without an object hands nothing back";
  combo->Items()->Delete(0);
  combo->Items()->Clear();
  // Delete(0) hands back a, then Clear hands back the rest from the last item to the first: c
  // before b. The vector would also show an object handed back twice.
  EXPECT_EQ(handed, (std::vector<TObject*>{a.get(), c.get(), b.get()}));
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->SelectedObject(), nullptr);
}

TEST_F(ComboBox, KeysAndTheWheelStepTheIndexWithinTheItems) {
  TZRLComboBox* combo = MakeCombo({u"One", u"Two", u"Three"}, cbmList);
  combo->SetFocus();
  Pump();
  combo->SetItemIndex(0);
  // The SetItemIndex(0) above was a real change from -1 and has already counted once.
  FSelects = 0;
  Type(VK_UP);
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(FSelects, 0) << "Up at the first item changes nothing";
  Type(VK_DOWN);
  Type(VK_DOWN);
  Type(VK_DOWN);
  EXPECT_EQ(combo->ItemIndex(), 2);
  // Three presses but two selections: 0 to 1, 1 to 2, and the third stays at the last item.
  EXPECT_EQ(FSelects, 2);
  // The wheel event takes screen coordinates, so the point inside the combo is converted first.
  const TPoint middle = combo->ClientToScreen(TPoint(20, combo->Height() / 2));
  // A positive delta is the wheel turned away from the user, which steps towards the first item:
  // from 2 to 1.
  FBackend->Wheel(WHEEL_DELTA, middle);
  Pump();
  EXPECT_EQ(combo->ItemIndex(), 1);
  // The arrows are the combo's: the form does not move the focus with them.
  EXPECT_TRUE(combo->Focused());
  // In an editing combo the arrows step too and select the text.
  TZRLComboBox* edit = MakeCombo({u"One", u"Two"});
  edit->SetFocus();
  Pump();
  // Nothing is chosen yet, so Down goes from -1 to the first item. The selection length of 3 is
  // the whole of "One".
  Type(VK_DOWN);
  EXPECT_EQ(edit->ItemIndex(), 0);
  EXPECT_EQ(edit->SelLength(), 3);
}

TEST_F(ComboBox, F4AndAltDownOpenThePopupAsHighAsItsRows) {
  TZRLComboBox* combo = MakeCombo({u"A", u"B", u"C"});
  combo->SetFocus();
  Pump();
  combo->SetItemIndex(1);
  Type(VK_F1 + 3);  // F4
  TZRLCustomComboBoxDropDownForm* popup = combo->DropDownForm();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->Rows().size(), 3u);
  EXPECT_EQ(popup->VisibleRowCount(), 3);
  EXPECT_EQ(popup->FocusedRow(), 1) << "the current item's row is focused";
  // As high as the list's frame and its rows.
  TZRLTreeListSubClass* engine = popup->List()->SubClass();
  // The row height is read from the list itself, so the expected popup height holds for whatever
  // font or scale is in use.
  const int32_t rowHeight = engine->ContentViewInfo()->GetActualNodeHeight();
  const TRect borders = engine->TreeListViewInfo()->BorderWidths();
  // Kept as plain numbers because the popup and its list are gone after CloseDropDown, while the
  // twenty-item case below still needs them.
  const int32_t frame = borders.Top + borders.Bottom;
  EXPECT_GT(rowHeight, 0);
  EXPECT_EQ(popup->Height(), frame + 3 * rowHeight);
  EXPECT_GE(popup->Top(), combo->ClientToScreen(TPoint(0, combo->Height())).Y) << "below the combo";
  combo->CloseDropDown();
  Pump();

  // Twenty items: eight rows; DropDownListSize 0 and 100 are 1 and 25.
  for (int32_t i = 0; i < 17; ++i) combo->Items()->Add(u"item " + IntToStr(i));
  Type(VK_DOWN, {VK_MENU});
  popup = combo->DropDownForm();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->VisibleRowCount(), 8);
  EXPECT_EQ(popup->Height(), frame + 8 * rowHeight);
  combo->CloseDropDown();
  Pump();
  combo->SetDropDownListSize(0);
  EXPECT_EQ(combo->DropDownListSize(), 1);
  combo->SetDropDownListSize(100);
  EXPECT_EQ(combo->DropDownListSize(), 25);

  // No items: no rows, no height.
  TZRLComboBox* empty = MakeCombo({});
  // Opening still succeeds without items; only the height shows that there is nothing to list.
  ASSERT_TRUE(empty->DropDown());
  ASSERT_NE(empty->DropDownForm(), nullptr);
  EXPECT_EQ(empty->DropDownForm()->Height(), 0);
}

TEST_F(ComboBox, ARowChosenSelectsOnceAndClosesThePopup) {
  TZRLComboBox* combo = MakeCombo({u"A", u"B", u"C"});
  // AText arrives holding the item's own text, so appending turns "C" into "C #2". Only the
  // display changes, not the item.
  combo->OnGetDisplayItemName = TZRLComboBoxGetDisplayTextEvent::FromCallable(
      [](TObject*, int32_t AIndex, UnicodeString& AText) { AText += u" #" + IntToStr(AIndex); });
  combo->OnGetDisplayItemGroupName = TZRLComboBoxGetDisplayTextEvent::FromCallable(
      [](TObject*, int32_t AIndex, UnicodeString& AText) { AText = AIndex < 2 ? u"first" : u"second"; });
  ASSERT_TRUE(combo->DropDown());
  TZRLCustomComboBoxDropDownForm* popup = combo->DropDownForm();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->Rows()[2].Text, u"C #2");
  EXPECT_EQ(popup->Rows()[2].GroupName, u"second");
  // Nothing is chosen in the combo yet, so no row is focused.
  EXPECT_EQ(popup->FocusedRow(), -1);
  popup->ChooseRow(2);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(FSelects, 1);
  // The selection is made at once, inside ChooseRow. The popup is checked only after the pending
  // messages have run.
  Pump();
  EXPECT_EQ(combo->DropDownForm(), nullptr) << "the popup closed and went";
  // Enter in the popup chooses the focused row; a handler of OnSelect that frees the combo is safe.
  ASSERT_TRUE(combo->DropDown());
  // Replaces the counting handler from MakeCombo, so it has to count for itself. It moves the
  // focus away and detaches the resources before handing the combo to FreeLater, and nothing after
  // this may use the combo.
  combo->OnSelect = TNotifyEvent::FromCallable([this, combo](TObject*) {
    ++FSelects;
    FocusSink()->SetFocus();
    combo->SetResourceCollection(nullptr);
    FreeLater(combo);
  });
  // The popup opens on item 2, the current one. Moving off it makes Enter a real change; choosing
  // the same item again would not raise OnSelect.
  Type(VK_UP);
  Type(VK_RETURN);
  EXPECT_EQ(FSelects, 2);
  Pump();
}

TEST_F(ComboBox, TypedTextFiltersThePopupsRowsAndEnterChoosesTheOneFocused) {
  TZRLComboBox* combo = MakeCombo({u"Apple", u"Apricot", u"Banana", u"Cherry", u"Mango"}, cbmList);
  combo->SetFocus();
  Pump();
  Type(VK_F1 + 3);  // F4
  TZRLCustomComboBoxDropDownForm* popup = combo->DropDownForm();
  ASSERT_NE(popup, nullptr);
  TZRLTreeList* list = popup->List();
  ASSERT_TRUE(list->Focused()) << "the list has the keys";
  const int32_t height = popup->Height();
  // Rows that hold the text anywhere, in any case, stay; the first of them is focused.
  TypeText(u"AN");
  ASSERT_EQ(list->AbsoluteVisibleNodes()->Count(), 2);
  EXPECT_EQ(list->AbsoluteVisibleNodes()->GetItem(0)->Caption(), u"Banana");
  EXPECT_EQ(list->AbsoluteVisibleNodes()->GetItem(1)->Caption(), u"Mango");
  // FocusedRow counts in the unfiltered rows: Banana is the first row shown but still row 2. The
  // choice can therefore be mapped to the right item while a filter is on.
  EXPECT_EQ(popup->FocusedRow(), 2);
  EXPECT_EQ(popup->Height(), height) << "the popup keeps its height while the rows are filtered";
  // A character that leaves no row is refused; Backspace widens the filter again.
  TypeText(u"x");
  // "ANx" matches nothing, so the filter stays "AN" with its two rows.
  EXPECT_EQ(list->AbsoluteVisibleNodes()->Count(), 2);
  // Removes the "N", since the refused "x" was never added. The filter becomes "A".
  Type(VK_BACK);
  EXPECT_EQ(list->AbsoluteVisibleNodes()->Count(), 5 - 1) << "\"a\" is in every item but Cherry";
  // Escape ends the search first: every row is back, the first focused, the popup still open.
  Type(VK_ESCAPE);
  // The same popup object is expected, which rules out one that was closed and opened again.
  ASSERT_EQ(combo->DropDownForm(), popup);
  EXPECT_EQ(list->AbsoluteVisibleNodes()->Count(), 5);
  EXPECT_EQ(popup->FocusedRow(), 0);
  Type(VK_DOWN);
  EXPECT_EQ(popup->FocusedRow(), 1);
  EXPECT_EQ(FSelects, 0) << "moving in the popup chooses nothing";
  Type(VK_RETURN);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), u"Apricot");
  EXPECT_EQ(FSelects, 1);
  Pump();
  EXPECT_EQ(combo->DropDownForm(), nullptr);

  // Without auto-completion the popup does not search; Escape closes it, choosing nothing.
  combo->SetAutoComplete(false);
  // The index is now 1 and the popup is opened again to check that the typed "an" leaves all five
  // rows in place.
  Type(VK_F1 + 3);
  ASSERT_NE(combo->DropDownForm(), nullptr);
  TypeText(u"an");
  EXPECT_EQ(combo->DropDownForm()->List()->AbsoluteVisibleNodes()->Count(), 5);
  // With no search to end, a single Escape closes the popup, unlike the first one above.
  Type(VK_ESCAPE);
  Pump();
  EXPECT_EQ(combo->DropDownForm(), nullptr);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(FSelects, 1);
}

TEST_F(ComboBox, AClickOnARowChoosesItAPressMovedToAnotherRowDoesNotAndTheHoveredRowIsLit) {
  constexpr TColor kRow1 = TColor(0x101010), kRow2 = TColor(0x202020), kHovered = TColor(0x30C030);
  // The rows get three distinct colours, so that a single pixel tells whether a row is plain or
  // hovered.
  FCollection->Add<TZRLResourceColor>(u"TreeList.Colors.Row1")->SetAsColor(kRow1);
  FCollection->Add<TZRLResourceColor>(u"TreeList.Colors.Row2")->SetAsColor(kRow2);
  FCollection->Add<TZRLResourceColor>(u"TreeList.Colors.RowHovered")->SetAsColor(kHovered);
  TZRLComboBox* combo = MakeCombo({u"A", u"B", u"C", u"D", u"E"}, cbmList);
  ASSERT_TRUE(combo->DropDown());
  Pump();
  TZRLCustomComboBoxDropDownForm* popup = combo->DropDownForm();
  ASSERT_NE(popup, nullptr);
  TZRLTreeList* list = popup->List();
  // Belongs to the popup's list, so rowAt and pixelOfRow may be called only while this popup is
  // open.
  const auto* rows = list->SubClass()->ContentViewInfo()->ViewItems();
  ASSERT_EQ(rows->Count(), 5);
  // Where row i lies on the screen: the middle of its left part, clear of the scroll bar.
  const auto rowAt = [&](int32_t ARow) {
    const TRect r = rows->GetItem(ARow)->Bounds();
    return list->ClientToScreen(TPoint(r.Left + 10, (r.Top + r.Bottom) / 2));
  };
  const auto pixelOfRow = [&](int32_t ARow) {
    const TPoint p = popup->ScreenToClient(rowAt(ARow));
    // Lets pending painting finish first; otherwise the pixel could still show the state before
    // the pointer moved.
    Pump();
    const uint32_t pixel = FBackend->WindowPixel(popup->Handle(), p.X, p.Y - 2);
    // The window pixel has red in its third byte, while a TColor has it in the lowest. RGB puts
    // its first argument lowest, so 0xFF0000 read from the window becomes 0x0000FF.
    return RGB(static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel));
  };
  // The row colours alternate from row 0, so even rows have Row1 and odd rows Row2.
  EXPECT_EQ(pixelOfRow(3), kRow2);
  FBackend->MovePointer(rowAt(3));
  Pump();
  EXPECT_EQ(pixelOfRow(3), kHovered) << "hot tracking";
  EXPECT_EQ(pixelOfRow(2), kRow1);
  FBackend->MovePointer(rowAt(2));
  Pump();
  EXPECT_EQ(pixelOfRow(3), kRow2) << "the row left is plain again";
  EXPECT_EQ(pixelOfRow(2), kHovered);

  // Pressed on one row and let go on another: nothing is chosen, the popup stays.
  FBackend->Press(TPointerButton::Left, rowAt(1));
  Pump();
  FBackend->MovePointer(rowAt(3));
  FBackend->Release(TPointerButton::Left, rowAt(3));
  Pump();
  EXPECT_EQ(FSelects, 0);
  // The popup must survive the cancelled press, because the click below uses its rows again.
  ASSERT_EQ(combo->DropDownForm(), popup);
  // A click on a row chooses it, once, and closes the popup.
  FBackend->Click(rowAt(3));
  Pump();
  EXPECT_EQ(combo->ItemIndex(), 3);
  EXPECT_EQ(FSelects, 1);
  Pump();
  EXPECT_EQ(combo->DropDownForm(), nullptr);
}

TEST_F(ComboBox, ThePopupGroupsItsRowsAndTheComboDrawsTheRowsItWants) {
  TZRLComboBox* combo = MakeCombo({u"Red", u"Green", u"Small", u"Large"}, cbmList);
  combo->OnGetDisplayItemGroupName = TZRLComboBoxGetDisplayTextEvent::FromCallable(
      [](TObject*, int32_t AIndex, UnicodeString& AText) { AText = AIndex < 2 ? u"Colours" : u"Sizes"; });
  std::vector<int32_t> drawn;
  combo->OnCustomDrawItem = TZRLComboBoxCustomDrawItemEvent::FromCallable(
      [&](TObject*, TCanvas* ACanvas, const TRect& R, int32_t AIndex, bool& AHandled) {
        drawn.push_back(AIndex);
        // Set for every row, so that rows 0 to 2 are explicitly left to the list and only "Large"
        // is drawn here.
        AHandled = AIndex == 3;
        if (AHandled) {
          ACanvas->Brush()->SetColor(TColor(0x0000FF));
          ACanvas->FillRect(R);
        }
      });
  combo->SetItemIndex(2);
  ASSERT_TRUE(combo->DropDown());
  Pump();
  TZRLCustomComboBoxDropDownForm* popup = combo->DropDownForm();
  ASSERT_NE(popup, nullptr);
  TZRLTreeList* list = popup->List();
  ASSERT_EQ(list->GroupCount(), 2);
  EXPECT_EQ(list->GetGroup(0)->Caption(), u"Colours");
  EXPECT_EQ(list->GetGroup(1)->Caption(), u"Sizes");
  EXPECT_EQ(popup->VisibleRowCount(), 6) << "two group headers and four items";
  // View items include the group headers: header, Red, Green, header, Small, Large. "Large" is
  // view item 5 although its item index is 3.
  const auto* rows = list->SubClass()->ContentViewInfo()->ViewItems();
  const TRect borders = list->SubClass()->TreeListViewInfo()->BorderWidths();
  // Measures from the top of the first view item to the bottom of the last instead of multiplying
  // a row height, so headers may differ in height from items.
  EXPECT_EQ(popup->Height(), borders.Top + borders.Bottom + rows->GetItem(5)->Top() + rows->GetItem(5)->Height() -
                                 rows->GetItem(0)->Top());
  // The focused row is counted without headers: "Small" is view item 4 but row 2.
  EXPECT_EQ(popup->FocusedRow(), 2) << "the current item's row, not its group";
  EXPECT_EQ(drawn, (std::vector<int32_t>{0, 1, 2, 3})) << "the combo is asked for every item's row by its index";
  const TRect large = rows->GetItem(5)->Bounds();
  const TPoint p = popup->ScreenToClient(list->ClientToScreen(TPoint(large.Left + 10, (large.Top + large.Bottom) / 2)));
  const uint32_t pixel = FBackend->WindowPixel(popup->Handle(), p.X, p.Y);
  // The brush colour 0x0000FF is red as a TColor, and the window pixel has red in its third byte.
  // The mask drops the top byte, which is not part of the colour.
  EXPECT_EQ(pixel & 0xFFFFFF, 0xFF0000u) << "the row the combo drew itself";
  combo->CloseDropDown();
  Pump();
}

TEST_F(ComboBox, InPlaceAComboOnlyPicksAndAChosenItemAppliesTheCell) {
  int32_t applied = 0;
  TZRLInplaceInfo info;
  info.Parent = FForm;
  info.Bounds = TRect(10, 50, 200, 70);
  info.TextBounds = TRect(14, 50, 200, 70);
  // Counts how often the edited cell is applied; one choice must apply it exactly once.
  info.OnApply = TNotifyEvent::FromCallable([&](TObject*) { ++applied; });
  TOwned<TZRLComboBox> combo = TZRLCustomInplaceEdit::CreateInplace<TZRLComboBox>(info);
  combo->SetResourceCollection(FCollection.get());
  combo->Items()->Add(u"x");
  combo->Items()->Add(u"y");
  Pump();
  EXPECT_EQ(combo->Mode(), cbmList);
  ASSERT_TRUE(combo->DropDown());
  combo->DropDownForm()->ChooseRow(1);
  // Checked before any Pump: the cell is applied during ChooseRow itself, not when the popup
  // closes.
  EXPECT_EQ(applied, 1);
  UnicodeString value;
  combo->InplaceGetValue(value);
  EXPECT_EQ(value, u"y");
  Pump();
  combo->SetResourceCollection(nullptr);
}

TEST_F(ComboBox, LocalizeTakesTheItemsTextsAndKeepsTheIndex) {
  TTempFolder folder;
  // The language folder is shared by the whole program, so it is kept here and put back at the end
  // for the tests that follow.
  const UnicodeString before = zrLanguageFolder();
  zrSetLanguageFolder(folder.File(u""));
  // There is deliberately no i[1], so the middle item has to keep its own text "M". The key th
  // supplies the text hint.
  WriteFile(folder.Path() / "English.lng", "[Form.cbSize]\r\ni[0]=Small\r\ni[2]=Large\r\nth=Pick a size\r\n");
  zrLocalization()->LoadFromFile(u"English.lng");
  TZRLComboBox* combo = MakeCombo({u"S", u"M", u"L"}, cbmList);
  combo->SetItemIndex(2);
  // Choosing "L" above counted once; from here on only Localize could raise OnSelect.
  FSelects = 0;
  combo->Localize(u"Form.cbSize");
  EXPECT_EQ(combo->Items()->Text(), u"Small\r\nM\r\nLarge\r\n");
  // The chosen item's text changes from "L" to "Large". Looking the old text up again would find
  // nothing and lose the choice, so the index has to be what is kept.
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), u"Large");
  EXPECT_EQ(combo->TextHint(), u"Pick a size");
  EXPECT_EQ(FSelects, 0);
  // Drops the loaded English.lng by building the localization anew, so its texts do not reach
  // other tests.
  FinalizeLocalization();
  InitializeLocalization();
  zrSetLanguageFolder(before);
}

TEST_F(ComboBox, ItemsAndTheIndexGoThroughAStream) {
  TZRLComboBox* combo = MakeCombo({u"One", u"Two", u"Three"}, cbmList);
  combo->SetItemIndex(1);
  // Differs from the default of 8, so the copy can have 12 only if the stream carried it.
  combo->SetDropDownListSize(12);
  const std::string bytes = SaveToBytes(combo);
  // Made without MakeCombo, so its items, index and mode can come only from the stream.
  TZRLComboBox* copy = Make<TZRLComboBox>(TRect(10, 50, 200, 73));
  int32_t selects = 0;
  // Hooked before loading, so an OnSelect raised while the index is read would be counted.
  copy->OnSelect = TNotifyEvent::FromCallable([&](TObject*) { ++selects; });
  LoadFromBytes(bytes, copy);
  EXPECT_EQ(copy->Items()->Text(), u"One\r\nTwo\r\nThree\r\n");
  EXPECT_EQ(copy->ItemIndex(), 1);
  EXPECT_EQ(copy->Text(), u"Two");
  EXPECT_EQ(copy->Mode(), cbmList);
  EXPECT_EQ(copy->DropDownListSize(), 12);
  EXPECT_EQ(selects, 0) << "no OnSelect while loading";
}

TEST_F(ComboBox, TheImageComboShowsTheImageAndTheTextTwoPixelsAfterIt) {
  // Only the size of the list is set and no picture is added: the test checks indices and
  // positions, not drawn images. It is declared outside the loop because both passes share it.
  TOwned<TImageList> images = MakeOwned<TImageList>(nullptr);
  images->SetSize(16, 16);
  for (const int32_t dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    TTestImageComboBox* combo = Make<TTestImageComboBox>(TRect(10, 10, 200, 40));
    combo->SetImages(images.get());
    combo->Items()->Add(u"Day", 0);
    combo->Items()->Add(u"Night", 1);
    combo->SetItemIndex(1);
    // The combo is laid out at 96 DPI and then scaled with its form, so 144 is run last and the
    // form is never scaled back.
    if (dpi != 96) FForm->ScaleForPPI(dpi);
    Pump();
    EXPECT_EQ(combo->Text(), u"Night");
    EXPECT_EQ(combo->SelectedItem()->ImageIndex(), 1);
    const TRect image = combo->ImageRect();
    // A plain image list is the size it is at any DPI (the program picks a list per scale).
    const int32_t size = 16;
    EXPECT_EQ(image.Width(), size);
    EXPECT_EQ(image.Height(), size);
    // The gap scales although the image does not: MulDiv(2, 144, 96) is 3 pixels at 144 DPI, and 2
    // at 96.
    EXPECT_EQ(combo->TextRect().Left, image.Right + MulDiv(2, dpi, 96));
    TZRLImageComboBoxItem* found = nullptr;
    ASSERT_TRUE(combo->Items()->FindByText(u"Day", found));
    EXPECT_EQ(found->Index(), 0);
    // The lookup is case-sensitive, so "day" does not find "Day".
    EXPECT_FALSE(combo->Items()->FindByText(u"day", found));
    // The popup's rows show the items' images from the combo's list.
    ASSERT_TRUE(combo->DropDown());
    TZRLTreeList* list = combo->DropDownForm()->List();
    EXPECT_EQ(list->OptionsView()->Nodes()->Images(), images.get());
    ASSERT_EQ(list->RootNode()->ChildrenCount(), 2);
    EXPECT_EQ(list->RootNode()->GetChildren(1)->ImageIndex(), 1);
    EXPECT_EQ(list->RootNode()->GetChildren(1)->Caption(), u"Night");
    combo->CloseDropDown();
    Pump();
    // The items change: the index stays within them.
    combo->Items()->Delete(1);
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Text(), u"Day");
    // Detaches the shared list before the combo is freed, ready for the next pass.
    combo->SetImages(nullptr);
    FreeControl(combo);
  }
}

TEST_F(ComboBox, InsightOffersEachItemAndTheTextWhileNothingIsChosen) {
  TZRLComboBox* combo = MakeCombo({u"Red", u"Green"});
  // "Blue" is no item, so the index is -1 and the adapter has only the text to offer as a caption.
  combo->SetText(u"Blue");
  const TZRLUIInsightAdapter* adapter = nullptr;
  ASSERT_TRUE(TZRLUIInsight::GetAdapter(combo, adapter));
  UnicodeString caption;
  EXPECT_TRUE(adapter->GetCaption(combo, caption));
  EXPECT_EQ(caption, u"Blue");
  combo->SetItemIndex(0);
  // With Red chosen the combo no longer gives a caption of its own.
  EXPECT_FALSE(adapter->GetCaption(combo, caption));
}
