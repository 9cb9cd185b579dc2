// The combo box on a display, bare and under the window managers, used through XTest: typing "Ap"
// completes to Apple with the rest selected, F4 opens the popup below the combo and inside the
// screen with the current item's row focused, Enter in the popup chooses the focused row (one
// OnSelect, the popup closed), a click outside closes it without choosing, and in the popup typed
// text filters the rows and a click on a row chooses it.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Input.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
// Last: their Xlib macros must not reach the headers above.
#include "EditorsOnDisplay.h"

namespace {

class ComboBoxOnX11 : public EditorsOnDisplayFixture {
 protected:
  void SetUp() override {
    EditorsOnDisplayFixture::SetUp();
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(100, 100, 320, 120);
    FForm->SetCaption(u"Combo box");
    FCombo = MakeOwned<TZRLComboBox>(FForm).release();
    FCombo->SetParent(FForm);
    FCombo->SetBounds(20, 20, 200, 25);
    for (const char16_t* item : {u"Apple", u"Apricot", u"Banana", u"Cherry"}) FCombo->Items()->Add(item);
    FCombo->OnSelect = TNotifyEvent::FromCallable([this](TObject*) { ++FSelects; });
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] { return Active(FForm); })) << "the form did not come up";
    FCombo->SetFocus();
    ASSERT_TRUE(PumpUntil([this] { return FCombo->InnerEdit() && FCombo->InnerEdit()->Focused(); }));
  }
  bool PopupOpen() {
    TZRLCustomPopupForm* popup = FCombo->DropDownWindow();
    return popup && Viewable(popup) && GetActiveWindow() == popup->Handle();
  }

  TForm* FForm = nullptr;
  TZRLComboBox* FCombo = nullptr;
  int32_t FSelects = 0;
};

}  // namespace

TEST_F(ComboBoxOnX11, TypingCompletesF4OpensBelowEnterChoosesAndAClickOutsideCloses) {
  Type(Key(XK_A), {Key(XK_Shift_L)});
  Type(Key(XK_p));
  // "A" completes too: the wait is for the "p" that replaced its selection.
  ASSERT_TRUE(PumpUntil([this] { return FCombo->InnerEdit()->Text() == u"Apple" && FCombo->SelStart() == 2; }))
      << UTF8Encode(FCombo->InnerEdit()->Text());
  EXPECT_EQ(FCombo->SelStart(), 2);
  EXPECT_EQ(FCombo->SelLength(), 3);
  EXPECT_EQ(FCombo->ItemIndex(), 0);

  Type(Key(XK_F4));
  ASSERT_TRUE(PumpUntil([this] { return PopupOpen(); })) << "F4 did not open the popup";
  TZRLCustomComboBoxDropDownForm* popup = FCombo->DropDownForm();
  const TPoint comboAt = OnRoot(FCombo, FForm, TPoint(0, 0));
  const TPoint popupAt = RootPosition(popup);
  EXPECT_EQ(popupAt.Y, comboAt.Y + FCombo->Height() + 2) << "below the combo";
  EXPECT_EQ(popupAt.X, comboAt.X);
  EXPECT_LE(popupAt.Y + popup->Height(), DisplayHeight(FUser, DefaultScreen(FUser)));
  EXPECT_EQ(popup->VisibleRowCount(), 4);
  EXPECT_EQ(popup->FocusedRow(), 0);
  const int32_t selects = FSelects;
  Type(Key(XK_Down));
  Type(Key(XK_Return));
  ASSERT_TRUE(PumpUntil([this] { return FCombo->DropDownWindow() == nullptr; })) << "Enter did not close it";
  EXPECT_EQ(FCombo->ItemIndex(), 1);
  EXPECT_EQ(FCombo->Text(), u"Apricot");
  EXPECT_EQ(FSelects, selects + 1);

  // A click outside closes it and chooses nothing.
  Type(Key(XK_Down), {Key(XK_Alt_L)});
  ASSERT_TRUE(PumpUntil([this] { return PopupOpen(); })) << "Alt+Down did not open the popup";
  Click(FForm->ClientToScreen(TPoint(280, 90)));
  ASSERT_TRUE(PumpUntil([this] { return FCombo->DropDownWindow() == nullptr; })) << "a click outside did not close it";
  EXPECT_EQ(FCombo->ItemIndex(), 1);
  EXPECT_EQ(FSelects, selects + 1);
}

TEST_F(ComboBoxOnX11, TypedTextFiltersThePopupsRowsAndAClickOnARowChoosesIt) {
  Type(Key(XK_F4));
  ASSERT_TRUE(PumpUntil([this] { return PopupOpen(); })) << "F4 did not open the popup";
  TZRLCustomComboBoxDropDownForm* popup = FCombo->DropDownForm();
  TZRLTreeList* list = popup->List();
  ASSERT_TRUE(PumpUntil([list] { return list->Focused(); })) << "the popup's list did not take the keys";
  Type(Key(XK_a));
  Type(Key(XK_n));
  ASSERT_TRUE(PumpUntil([list] { return list->AbsoluteVisibleNodes()->Count() == 1; }))
      << "\"an\" did not leave Banana alone: " << list->AbsoluteVisibleNodes()->Count() << " rows";
  EXPECT_EQ(list->AbsoluteVisibleNodes()->GetItem(0)->Caption(), u"Banana");
  EXPECT_EQ(FSelects, 0);
  const TRect row = list->SubClass()->ContentViewInfo()->ViewItems()->GetItem(0)->Bounds();
  Click(OnRoot(list, popup, TPoint(row.Left + 10, (row.Top + row.Bottom) / 2)));
  ASSERT_TRUE(PumpUntil([this] { return FCombo->DropDownWindow() == nullptr; })) << "the click did not close it";
  EXPECT_EQ(FCombo->ItemIndex(), 2);
  EXPECT_EQ(FCombo->Text(), u"Banana");
  EXPECT_EQ(FSelects, 1);
}
