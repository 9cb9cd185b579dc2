// The colour and font dialogs on a display, bare and under the window managers, used as a person
// uses them (XTest from a second connection): digits typed into the hex field and into a spin field
// of the modal colour dialog reach them and Enter applies and closes it; letters typed into the font
// dialog's name list move its focus to the first name they begin, and the name field follows.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Font.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FontPicker.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
// Last: their Xlib macros must not reach the headers above.
#include "EditorsOnDisplay.h"

namespace {

class PickersOnX11 : public EditorsOnDisplayFixture {
 protected:
  void SetUp() override {
    EditorsOnDisplayFixture::SetUp();
    FMain = FApplication->CreateForm<TZRLForm>();
    FMain->SetCaption(u"Skin Editor");
    FMain->SetBounds(60, 60, 900, 760);
    FMain->Show();
    ASSERT_TRUE(PumpUntil([this] { return Active(FMain); })) << "the main form did not come up";
  }
  void TearDown() override {
    FApplication->OnIdle = {};
    EditorsOnDisplayFixture::TearDown();
  }

  // Runs AInside from the modal loop once a dialog of class T is up, active and has the keyboard;
  // a dialog the input did not close is ended with mrAbort, so the test sees it stayed.
  template <class T>
  void WhenUp(std::function<void(T*)> AInside) {
    FRan = false;
    FApplication->OnIdle = TIdleEvent::FromCallable([this, AInside](TObject*, bool& ADone) {
      auto* dialog = Cast<T>(FApplication->Screen()->ActiveCustomForm());
      if (FRan || !dialog) return;
      FRan = true;
      ADone = false;
      if (!PumpUntil([&] { return Active(dialog); })) {
        ADD_FAILURE() << "the dialog never took the activation and the keyboard";
        dialog->SetModalResult(mrAbort);
        return;
      }
      TakeKeyboardMapping();
      AInside(dialog);
      // The modal loop closes the dialog once this handler returns.
      if (!PumpUntil([&] { return dialog->ModalResult() != mrNone; })) dialog->SetModalResult(mrAbort);
    });
  }
  // A click into an edit of the dialog, then its text replaced by the keys typed.
  void TypeInto(TCustomForm* ADialog, TZRLCustomEdit* AEdit, std::initializer_list<KeySym> AKeys) {
    Click(OnRoot(AEdit, ADialog, TPoint(AEdit->Width() / 2, AEdit->Height() / 2)));
    ASSERT_TRUE(PumpUntil([&] { return AEdit->Focused(); })) << "the click did not focus the field";
    Type(Key(XK_a), {Key(XK_Control_L)});
    for (KeySym key : AKeys) Type(Key(key));
  }

  TZRLForm* FMain = nullptr;
  bool FRan = false;
};

TEST_F(PickersOnX11, DigitsTypedIntoTheHexAndASpinFieldReachThemAndEnterAppliesAndCloses) {
  TAlphaColor color{0xFF0000FF};
  WhenUp<TZRLColorPickerDialog>([&](TZRLColorPickerDialog* ADialog) {
    TZRLColorPickerSubClassViewInfo* view = ADialog->Picker()->ViewInfo();
    TZRLColorPickerColorInfo* info = ADialog->Picker()->SubClass()->Color();
    TypeInto(ADialog, view->HexCode()->HexEdit(), {XK_8, XK_0, XK_f, XK_f, XK_0, XK_0, XK_0, XK_0});
    EXPECT_TRUE(PumpUntil([&] { return info->AlphaColor() == TAlphaColor{0x80FF0000}; }))
        << "the hex field holds " << UTF8Encode(view->HexCode()->HexEdit()->Text());
    // G typed as a decimal byte; the hex field, no longer focused, follows.
    TypeInto(ADialog, view->Edits(cpccG)->SpinEdit(), {XK_1, XK_2, XK_8});
    EXPECT_TRUE(PumpUntil([&] { return info->G() == 128; })) << int(info->G());
    EXPECT_EQ(view->HexCode()->HexEdit()->Text(), u"80FF8000");
    Type(Key(XK_Return));
  });
  ASSERT_TRUE(TZRLColorPickerDialog::Execute(color, FMain->Handle()));
  EXPECT_TRUE(FRan);
  EXPECT_EQ(color, TAlphaColor{0x80FF8000});
}

TEST_F(PickersOnX11, TheNameListFollowsTypedLettersAndTheNameFieldFollowsTheList) {
  TOwned<TFont> font = MakeOwned<TFont>();
  font->SetName(u"DejaVu Sans");
  font->SetSize(12);
  UnicodeString typedName;
  WhenUp<TZRLFontPickerDialog>([&](TZRLFontPickerDialog* ADialog) {
    TZRLTreeList* names = ADialog->FontNameList();
    EXPECT_TRUE(PumpUntil([&] { return names->Focused(); })) << "the name list does not have the focus";
    // The first name that begins "lib", whatever its case.
    UnicodeString expected;
    for (int32_t i = 0; i < names->AbsoluteVisibleNodes()->Count() && expected.empty(); ++i) {
      const UnicodeString caption = names->AbsoluteVisibleNodes()->GetItem(i)->Caption();
      if (caption.size() >= 3 && (caption[0] | 0x20) == u'l' && (caption[1] | 0x20) == u'i' &&
          (caption[2] | 0x20) == u'b')
        expected = caption;
    }
    ASSERT_FALSE(expected.empty()) << "no installed family begins with \"Lib\" (fonts-liberation2)";
    Type(Key(XK_l));
    Type(Key(XK_i));
    Type(Key(XK_b));
    EXPECT_TRUE(PumpUntil([&] { return ADialog->FontNameEdit()->Text() == expected; }))
        << "the name field shows " << UTF8Encode(ADialog->FontNameEdit()->Text());
    EXPECT_EQ(names->FocusedNode()->Caption(), expected);
    typedName = expected;
    Type(Key(XK_Return));
  });
  ASSERT_TRUE(TZRLFontPickerDialog::Execute(font.get(), FMain->Handle()));
  EXPECT_TRUE(FRan);
  EXPECT_EQ(font->Name(), typedName);
  EXPECT_EQ(font->Size(), 12);
}

}  // namespace
