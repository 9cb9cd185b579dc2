// The drop-down edit and the search box on a display, bare and under the window managers, used as
// a person uses them (XTest from a second connection): a drop-down near the screen's bottom opens
// above its edit and inside the monitor, takes the keys while its form stays drawn active, closes on
// Escape, on a click elsewhere and on a click on its own button (without opening again); a dead key
// typed into the search box reaches OnChange once, after the delay.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.DropDown.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SearchBox.h"
// Last: their Xlib macros must not reach the headers above.
#include "ZRL/UI/X11/UIOnDisplayFixture.h"
#include "Platform/X11/SpareKeys.h"

namespace {

// A form that remembers how it was last told to draw its frame.
class TWatchedForm : public TForm {
  ZRL_CLASS(TWatchedForm, TForm)

 public:
  using TForm::TForm;
  int32_t DrawnActive = -1;

 protected:
  void WndProc(TMessage& AMessage) override {
    if (AMessage.Msg == WM_NCACTIVATE) DrawnActive = AMessage.WParam != 0 ? 1 : 0;
    TForm::WndProc(AMessage);
  }
};

// An 80-pixel popup that counts the keys it is given.
class TCountingPopup : public TZRLCustomPopupForm {
  ZRL_CLASS(TCountingPopup, TZRLCustomPopupForm)

 public:
  explicit TCountingPopup(TComponent* AOwner) : TZRLCustomPopupForm(AOwner) {
    SetBounds(0, 0, 160, 80);
    SetKeyPreview(true);
  }
  static inline int32_t Keys = 0;

 protected:
  void KeyDown(uint16_t& AKey, TShiftState AShift) override {
    ++Keys;
    TZRLCustomPopupForm::KeyDown(AKey, AShift);
  }
};

class TCountingDropDownEdit : public TZRLCustomDropDownEdit {
  ZRL_CLASS(TCountingDropDownEdit, TZRLCustomDropDownEdit)

 public:
  using TZRLCustomDropDownEdit::TZRLCustomDropDownEdit;

 protected:
  TClass GetDropDownFormClass() override { return TCountingPopup::StaticClass(); }
};

// Says when each edit reached it.
class TTimedSearchEdit : public TZRLSearchEdit {
  ZRL_CLASS(TTimedSearchEdit, TZRLSearchEdit)

 public:
  using TZRLSearchEdit::TZRLSearchEdit;
  std::chrono::steady_clock::time_point LastEdit;

 protected:
  void Changed() override {
    LastEdit = std::chrono::steady_clock::now();
    TZRLSearchEdit::Changed();
  }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TWatchedForm)
ZRL_IMPLEMENT_CLASS(TCountingPopup)
ZRL_IMPLEMENT_CLASS(TCountingDropDownEdit)
ZRL_IMPLEMENT_CLASS(TTimedSearchEdit)

namespace {

class DropDownOnX11 : public ProgramOnDisplayFixture {
 protected:
  void SetUp() override {
    ProgramOnDisplayFixture::SetUp();
    TCountingPopup::Keys = 0;
  }
  void Type(KeyCode AKey) {
    XTestFakeKeyEvent(FUser, AKey, Xlib::TrueValue, CurrentTime);
    XTestFakeKeyEvent(FUser, AKey, Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }
  KeyCode Key(KeySym AKeysym) { return XKeysymToKeycode(FUser, AKeysym); }
  // The form shown and active, with the user's first click on it over.
  void ShowAndActivate(TForm* AForm, const TPoint& AFreeSpot) {
    AForm->Show();
    ASSERT_TRUE(PumpUntil([&] { return Viewable(AForm); })) << "the form did not come up";
    int32_t clicks = 0;
    AForm->OnMouseUp = TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++clicks; });
    Click(AForm->ClientToScreen(AFreeSpot));
    ASSERT_TRUE(PumpUntil([&] { return Active(AForm) && clicks > 0; })) << "the form never became active";
    AForm->OnMouseUp = {};
  }
};

}  // namespace

TEST_F(DropDownOnX11, NearTheBottomItOpensAboveTakesTheKeysAndClosesOnEscapeAClickElsewhereAndItsButton) {
  const int32_t screenHeight = DisplayHeight(FUser, DefaultScreen(FUser));
  auto* form = FApplication->CreateForm<TWatchedForm>();
  form->SetCaption(u"Drop-down");
  // Low enough that the popup has no room below the edit, high enough that a window manager's frame
  // still fits on the screen.
  const int32_t formTop = screenHeight - 130;
  form->SetBounds(200, formTop, 300, 80);
  auto* edit = MakeOwned<TCountingDropDownEdit>(form).release();
  edit->SetParent(form);
  edit->SetBounds(20, 40, 200, 23);
  int32_t dropDowns = 0, editMouseUps = 0;
  edit->OnDropDown = TNotifyEvent::FromCallable([&](TObject*) { ++dropDowns; });
  edit->OnMouseUp = TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++editMouseUps; });
  ShowAndActivate(form, TPoint(250, 10));
  // A window manager may have placed it by its own rules: asked again, it moves the window there.
  if (RootPosition(form).Y < formTop) form->SetBounds(200, formTop, 300, 80);
  ASSERT_TRUE(PumpUntil([&] { return RootPosition(form).Y >= formTop; }))
      << "the form is not where it asked to be: " << RootPosition(form).Y;
  const TRect& button = edit->ButtonViewInfo()->Bounds();
  const TPoint buttonCentre = edit->ClientToScreen(TPoint((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2));
  const auto open = [&] {
    const int32_t before = dropDowns;
    Click(buttonCentre);
    ASSERT_TRUE(PumpUntil([&] {
      TZRLCustomPopupForm* popup = edit->DropDownWindow();
      return dropDowns > before && popup && Viewable(popup) && GetActiveWindow() == popup->Handle();
    })) << "the popup did not open and take the activation";
  };

  open();
  TZRLCustomPopupForm* popup = edit->DropDownWindow();
  const TPoint at = RootPosition(popup);
  // Where the edit is on the root: the form's client area there, and the edit in it.
  const TPoint formAt = RootPosition(form);
  const TPoint inForm = edit->ClientToParent(TPoint(0, 0), form);
  const TPoint editAt(formAt.X + inForm.X, formAt.Y + inForm.Y);
  EXPECT_EQ(at.Y + popup->Height(), editAt.Y - 2) << "above the edit";
  EXPECT_GE(at.Y, 0);
  EXPECT_EQ(at.X, editAt.X);
  EXPECT_EQ(form->DrawnActive, 1) << "the form stays drawn active while its popup has the keys";
  EXPECT_TRUE(edit->Focused());
  Type(Key(XK_a));
  ASSERT_TRUE(PumpUntil([] { return TCountingPopup::Keys > 0; })) << "the popup never got the key";
  Type(Key(XK_Escape));
  ASSERT_TRUE(PumpUntil([&] { return edit->DropDownWindow() == nullptr; })) << "Escape did not close it";

  open();
  // A click elsewhere on the form.
  Click(form->ClientToScreen(TPoint(250, 10)));
  ASSERT_TRUE(PumpUntil([&] { return edit->DropDownWindow() == nullptr; })) << "a click elsewhere did not close it";

  open();
  const int32_t opened = dropDowns;
  const int32_t mouseUps = editMouseUps;
  Click(buttonCentre);
  // The click's release reached the edit: by then a second opening would have begun.
  ASSERT_TRUE(PumpUntil([&] { return edit->DropDownWindow() == nullptr && editMouseUps > mouseUps; }))
      << "a click on the button did not close it";
  EXPECT_EQ(dropDowns, opened) << "the click that closed it opened it again";
  EXPECT_EQ(edit->DropDownWindow(), nullptr);
  EXPECT_EQ(form->DrawnActive, 1);
}

TEST_F(DropDownOnX11, ADeadKeyTypedIntoTheSearchBoxReachesOnChangeOnceAfterTheDelay) {
  const TSpareKeys keys(FUser, {XK_dead_acute});
  ASSERT_EQ(keys.Size(), 1u);
  XSync(FUser, Xlib::FalseValue);
  FBackend->Sync();
  FApplication->ProcessMessages();
  auto* form = FApplication->CreateForm<TForm>();
  form->SetBounds(100, 100, 320, 100);
  form->SetCaption(u"Search");
  auto* search = MakeOwned<TTimedSearchEdit>(form).release();
  search->SetParent(form);
  search->SetBounds(20, 20, 250, 23);
  int32_t changes = 0;
  UnicodeString reported;
  std::chrono::steady_clock::time_point changedAt;
  search->OnChange = TNotifyEvent::FromCallable([&](TObject*) {
    ++changes;
    reported = search->Text();
    changedAt = std::chrono::steady_clock::now();
  });
  ShowAndActivate(form, TPoint(300, 80));
  search->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return search->Focused(); }));
  Type(keys[0]);
  Type(Key(XK_e));
  ASSERT_TRUE(PumpUntil([&] { return changes > 0; })) << UTF8Encode(search->Text());
  EXPECT_EQ(reported, u"\u00E9");
  EXPECT_GE(changedAt - search->LastEdit, std::chrono::milliseconds(740));
  EXPECT_FALSE(search->ChangePending()) << "nothing more waits";
  EXPECT_EQ(changes, 1);
}
