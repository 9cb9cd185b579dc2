// The skinned buttons on a form of the headless screen, driven by the application's loop: the
// state rules, what clicks and what does not, the drop-down button's routing, keys and
// accelerators, check and radio boxes, the default buttons, and handlers that free their button.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Controls/Actions.h"
#include "Platform/Controls/Menus.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "SkinnedControlFixture.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/UI/ZRL.UI.Animation.h"
#include "Platform/Graphics/Gdi.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"
#include "ZRL/UI/ZRL.UI.Menus.h"

// A menu that opens below a control, as the library's popup menu does: it only counts.
class TTestPopupMenu : public TPopupMenu, public virtual IZRLPopup {
  // The test menu is assigned to a button as a plain TPopupMenu. The button reaches
  // PopupUnderControl through the IZRLPopup interface, which ZRL_IMPLEMENT_CLASS names below.
  ZRL_CLASS(TTestPopupMenu, TPopupMenu)

 public:
  using TPopupMenu::TPopupMenu;
  // Nothing appears on the screen, so a test needs no step to close the menu. The rectangle is
  // kept because the tests compare it with the button's bounds in screen coordinates.
  void PopupUnderControl(const TRect& ControlRect) override {
    ++Popups;
    Under = ControlRect;
  }
  int32_t Popups = 0;
  TRect Under;
};

ZRL_IMPLEMENT_CLASS(TTestPopupMenu, IZRLPopup)

namespace {

constexpr int32_t kFrameWidth = 20;  // the button texture's frames: 20 x 21
constexpr int32_t kFrameHeight = 21;
constexpr int32_t kMark = 13;        // the check and radio marks
// The function key codes are consecutive, so three past F1 is F4.
constexpr uint16_t kKeyF4 = VK_F1 + 3;
// The order matches the names listed in SetUp: normal, hover, pressed, disabled. SetUp pairs the
// two lists by index.
const TColor kTextColors[] = {clBlack, clBlue, clRed, clGray};

// The tests share one resource collection with small known textures, one log of clicks and one
// optional hook. Make builds a control that reports into both. The input helpers send events to
// the backend and then run the loop, so a test can check results on the next line.
class Buttons : public SkinnedControlFixture {
 protected:
  void SetUp() override {
    SkinnedControlFixture::SetUp();
    AddTexture(u"Buttons.Textures.Button", kFrameWidth, kFrameHeight, 15);
    AddTexture(u"Buttons.Textures.CheckBox", kMark, kMark, 15);
    AddTexture(u"Buttons.Textures.RadioBox", kMark, kMark, 10);
    const char16_t* colors[] = {u"Buttons.Colors.Text", u"Buttons.Colors.TextHover", u"Buttons.Colors.TextPressed",
                                u"Buttons.Colors.TextDisabled"};
    // Colour i belongs to name i, so both lists must keep the same length and order.
    for (int32_t i = 0; i < 4; ++i) FCollection->Add<TZRLResourceColor>(colors[i])->SetAsColor(kTextColors[i]);
    // The two line colours differ so that the test of the check box's line can tell its upper
    // pixel row from its lower one.
    FCollection->Add<TZRLResourceColor>(u"Labels.Colors.Line1")->SetAsColor(clNavy);
    FCollection->Add<TZRLResourceColor>(u"Labels.Colors.Line2")->SetAsColor(clWhite);
  }

  // Creates a control, owned by and placed in AParent, and returns a pointer the caller does not
  // own. The caller must not delete it with a smart pointer; tests that remove a control early
  // free it explicitly.
  template <class T>
  T* Make(TWinControl* AParent, const TRect& ABounds, const UnicodeString& ACaption = u"") {
    // The release hands the lifetime to AParent, which was passed as the owner.
    auto* control = MakeOwned<T>(AParent).release();
    control->SetResourceCollection(FCollection.get());
    control->SetParent(AParent);
    control->SetCaption(ACaption);
    control->SetBoundsRect(ABounds);
    // The log entry is written, and the tag read, before the hook runs. The hook may free the
    // control, so nothing after it may touch the control.
    control->OnClick = TNotifyEvent::FromCallable([this, control](TObject*) {
      Log += "click " + std::to_string(control->Tag()) + " ";
      if (OnClick) OnClick(control);
    });
    return control;
  }
  // The centre of a control, on the screen.
  static TPoint Centre(const TControl* AControl) {
    // Integer halves: a button of 100 x 25 gives the client point (50, 12).
    return AControl->ClientToScreen(TPoint(AControl->Width() / 2, AControl->Height() / 2));
  }
  void ClickAt(const TPoint& AScreen) {
    FBackend->Click(AScreen);
    Pump();
  }
  // AText is the character the key produces, left empty for keys such as F4 that produce none.
  // Accelerators and Enter are tested with their character as well as their key.
  void Type(uint16_t AKey, std::u16string_view AText = {}) {
    FBackend->TypeKey(AKey, AText);
    Pump();
  }
  // The modifier goes down first and comes up last, so the key arrives while it is held.
  void TypeWith(uint16_t AModifier, uint16_t AKey, std::u16string_view AText = {}) {
    FBackend->KeyDown(AModifier);
    FBackend->TypeKey(AKey, AText);
    FBackend->KeyUp(AModifier);
    Pump();
  }

  // Entries are appended and never removed by the fixture, each with a trailing space, as in
  // "click 0 ". A test with several parts either clears the log or compares with the whole
  // history.
  std::string Log;
  // An extra step for the click handler, run after the entry is logged. It is empty unless a test
  // sets it.
  std::function<void(TControl*)> OnClick;
};

// Sets one flag per row of a fresh view info and reads the state.
struct FlagCase {
  // The members stand in the order of the table's columns, because the rows are filled by
  // position.
  const char* Name;
  bool Enabled, Pressed, Active, Focused, Down, Default;
  TZRLButtonState State;
};

}  // namespace

TEST_F(Buttons, TheStateFollowsTheFlagsFirstMatchWins) {
  auto* button = Make<TZRLSimpleButton>(FForm, TRect(10, 10, 110, 35));
  for (const FlagCase& c : std::vector<FlagCase>{
           {"nothing", true, false, false, false, false, false, absNormal},
           {"disabled beats everything", false, true, true, true, true, true, absDisabled},
           {"pressed beats hover and active", true, true, true, true, false, true, absPressed},
           {"down shows pressed", true, false, true, false, true, false, absPressed},
           {"hover beats focus", true, false, true, true, false, false, absHover},
           {"focused", true, false, false, true, false, false, absActive},
           {"default", true, false, false, false, false, true, absActive},
       }) {
    SCOPED_TRACE(c.Name);
    // Each row gets a fresh view info, so no flag is left from the row before. No window message
    // is involved: the flags are set directly and the state is read back.
    TOwned<TZRLButtonViewInfo> viewInfo = MakeOwned<TZRLButtonViewInfo>(button);
    viewInfo->SetIsEnabled(c.Enabled);
    viewInfo->SetIsFocused(c.Focused);
    viewInfo->SetIsPressed(c.Pressed);
    viewInfo->SetIsActive(c.Active);
    viewInfo->SetIsDown(c.Down);
    viewInfo->SetIsDefault(c.Default);
    EXPECT_EQ(viewInfo->State(), c.State);
  }
  // Losing the focus lets go of a press; a press without focus (no focus on click) stays.
  TOwned<TZRLButtonViewInfo> viewInfo = MakeOwned<TZRLButtonViewInfo>(button);
  // The press has to follow the focus here: it is the change from focused to unfocused that drops
  // it. The second press below is made with no focus to lose, so it holds.
  viewInfo->SetIsFocused(true);
  viewInfo->SetIsPressed(true);
  viewInfo->SetIsFocused(false);
  EXPECT_FALSE(viewInfo->IsPressed());
  EXPECT_EQ(viewInfo->State(), absNormal);
  viewInfo->SetIsPressed(true);
  EXPECT_EQ(viewInfo->State(), absPressed);
}

// Each row puts a view info into a starting state with From, applies one change with To, and asks
// the animation manager whether a fade is running for that view info. Only the changes that leave
// hover for normal or active start one.
TEST_F(Buttons, HoverFadesOnlyIntoNormalOrActive) {
  auto* button = Make<TZRLSimpleButton>(FForm, TRect(10, 10, 110, 35));
  struct Case {
    const char* Name;
    std::function<void(TZRLButtonViewInfo*)> From, To;
    bool Fades;
  };
  // The active flag is the one that gives the hover state, while the state named absActive comes
  // from focus or default.
  const auto hover = [](TZRLButtonViewInfo* V) { V->SetIsActive(true); };
  for (const Case& c : std::vector<Case>{
           {"hover to normal", hover, [](TZRLButtonViewInfo* V) { V->SetIsActive(false); }, true},
           {"hover to active", [](TZRLButtonViewInfo* V) { V->SetIsDefault(true), V->SetIsActive(true); },
            [](TZRLButtonViewInfo* V) { V->SetIsActive(false); }, true},
           {"hover to pressed", hover, [](TZRLButtonViewInfo* V) { V->SetIsPressed(true); }, false},
           {"hover to disabled", hover, [](TZRLButtonViewInfo* V) { V->SetIsEnabled(false); }, false},
           {"normal to hover", [](TZRLButtonViewInfo*) {}, hover, false},
           {"active to normal", [](TZRLButtonViewInfo* V) { V->SetIsDefault(true); },
            [](TZRLButtonViewInfo* V) { V->SetIsDefault(false); }, false},
       }) {
    SCOPED_TRACE(c.Name);
    TOwned<TZRLButtonViewInfo> viewInfo = MakeOwned<TZRLButtonViewInfo>(button);
    viewInfo->Calculate(TRect(0, 0, 100, 25));
    c.From(viewInfo.get());
    TZRLAnimation* fade = nullptr;
    // Reaching the starting state must not start a fade itself, or the check after To could not
    // tell which change caused it.
    ASSERT_FALSE(AnimationManager()->Find(viewInfo.get(), fade));
    c.To(viewInfo.get());
    EXPECT_EQ(AnimationManager()->Find(viewInfo.get(), fade), c.Fades);
    // The view info is freed at the end of this pass, so its fade is ended while it still exists.
    viewInfo->EndAnimations();
  }
}

TEST_F(Buttons, ReleasingOutsideDoesNotClickComingBackDoesAndThePressShowsThroughout) {
  auto* button = Make<TZRLSimpleButton>(FForm, TRect(10, 10, 110, 35), u"OK");
  Pump();
  const TPoint inside = Centre(button);
  // A point on the form well clear of the button, which ends at (110, 35).
  const TPoint outside = Screen(TPoint(300, 200));
  FBackend->Press(TPointerButton::Left, inside);
  FBackend->MovePointer(outside);
  Pump();
  EXPECT_EQ(button->ViewInfo()->State(), absPressed);  // held down, outside too
  FBackend->Release(TPointerButton::Left, outside);
  Pump();
  EXPECT_EQ(Log, "");
  // The mouse capture has to be given up even when the release makes no click, or later mouse
  // input would still go to the button.
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(button->ViewInfo()->IsPressed());

  FBackend->Press(TPointerButton::Left, inside);
  FBackend->MovePointer(outside);
  FBackend->MovePointer(inside);
  FBackend->Release(TPointerButton::Left, inside);
  Pump();
  EXPECT_EQ(Log, "click 0 ");
  // The pointer is over the button and the button is focused as well; hover wins over focus, so
  // the state is absHover and not absActive.
  EXPECT_EQ(button->ViewInfo()->State(), absHover);
  EXPECT_TRUE(button->Focused());  // it took the focus on the press
}

TEST_F(Buttons, SpaceHoldsTheButtonDownAndEscapeLetsGoWithoutAClick) {
  auto* button = Make<TZRLSimpleButton>(FForm, TRect(10, 10, 110, 35), u"OK");
  button->SetFocus();
  Pump();
  // The key goes down without coming up, so the pressed state can be seen between the two. The
  // click comes only with the key up.
  FBackend->KeyDown(VK_SPACE, u" ");
  Pump();
  EXPECT_EQ(button->ViewInfo()->State(), absPressed);
  FBackend->KeyUp(VK_SPACE);
  Pump();
  EXPECT_EQ(Log, "click 0 ");
  // The press is over and focus remains, which gives absActive.
  EXPECT_EQ(button->ViewInfo()->State(), absActive);

  FBackend->KeyDown(VK_SPACE, u" ");
  Type(VK_ESCAPE);
  EXPECT_FALSE(button->ViewInfo()->IsPressed());
  // Space is still held when Escape cancels the press, so its key up arrives with nothing pressed.
  // The log keeps the single click from the first half.
  FBackend->KeyUp(VK_SPACE);
  Pump();
  EXPECT_EQ(Log, "click 0 ");
}

// Each row removes one more candidate for the click and checks who takes it. The order is the
// button's own OnClick, action or modal result, then the menu's default item, then the menu
// itself. A button of kind sbkDropDown skips the default item and opens its menu.
TEST_F(Buttons, ADropDownButtonsClickIsItsOwnThenTheDefaultItemThenTheMenu) {
  struct Case {
    const char* Name;
    TZRLButtonKind Kind;
    std::function<void(TZRLButton*)> Setup;
    bool DefaultItem;
    std::string Log;
    int32_t Popups;
  };
  for (const Case& c : std::vector<Case>{
           {"its OnClick", sbkDropDownButton, [](TZRLButton*) {}, true, "click 0 ", 0},
           {"its action", sbkDropDownButton,
            [](TZRLButton* B) {
              // Make has given the button an OnClick. It is removed so that the click must be
              // answered by the action alone.
              B->OnClick = {};
              auto* action = MakeOwned<TAction>(B).release();
              // The action leaves its trace in the tag instead of the log, so the row expects an
              // empty log and a tag of 1.
              action->SetOnExecute(TNotifyEvent::FromCallable([B](TObject*) { B->SetTag(B->Tag() + 1); }));
              B->SetAction(action);
            },
            true, "", 0},
           {"its modal result", sbkDropDownButton,
            [](TZRLButton* B) {
              B->OnClick = {};
              // This row leaves nothing in the log either. Its proof is the form's modal result,
              // compared with the button's at the end of the pass.
              B->SetModalResult(mrOk);
            },
            true, "", 0},
           {"the menu's default item", sbkDropDownButton, [](TZRLButton* B) { B->OnClick = {}; }, true, "default ", 0},
           {"no default item: the menu", sbkDropDownButton, [](TZRLButton* B) { B->OnClick = {}; }, false, "", 1},
           {"a drop-down arrow opens the menu", sbkDropDown, [](TZRLButton* B) { B->OnClick = {}; }, true, "", 1},
       }) {
    SCOPED_TRACE(c.Name);
    Log.clear();
    // The form outlives the rows, so the mrOk set in one row must not reach the comparison of the
    // next.
    FForm->SetModalResult(mrNone);
    auto* button = Make<TZRLButton>(FForm, TRect(10, 10, 130, 35), u"Save");
    button->SetKind(c.Kind);
    auto* menu = MakeOwned<TTestPopupMenu>(button).release();
    // An ordinary item stands before the default one, so a button that simply ran the first item
    // would log "other " and fail.
    zrMenuAddItem(menu->Items(), u"Save as", 0, TNotifyEvent::FromCallable([this](TObject*) { Log += "other "; }));
    TMenuItem* item =
        zrMenuAddItem(menu->Items(), u"Save", 0, TNotifyEvent::FromCallable([this](TObject*) { Log += "default "; }));
    item->SetDefault(c.DefaultItem);
    button->SetDropDownMenu(menu);
    c.Setup(button);
    Pump();
    // The button is 120 wide and its drop-down part takes the last 20, so x = 20 falls in the main
    // part, which ends at 100.
    ClickAt(button->ClientToScreen(TPoint(20, 12)));  // the button's own part
    EXPECT_EQ(Log, c.Log);
    EXPECT_EQ(menu->Popups, c.Popups);
    if (c.Popups > 0) {
      const TPoint origin = button->ClientToScreen(TPoint(0, 0));
      // The menu receives the whole button's rectangle in screen coordinates, 120 x 25, and not
      // just that of the part clicked.
      EXPECT_EQ(menu->Under, TRect(origin.X, origin.Y, origin.X + 120, origin.Y + 25));
      EXPECT_EQ(menu->PopupComponent(), button);
    }
    if (button->Action()) {
      // Only the row with an action gets here. A tag of 1 means that the action ran exactly once.
      EXPECT_EQ(button->Tag(), 1);
    }
    // Both are mrNone in the rows without a modal result. In the row that sets mrOk, the click
    // must have copied it to the form.
    EXPECT_EQ(FForm->ModalResult(), button->ModalResult());
    // Every row places its button at the same spot, so the old one has to go before the next is
    // made.
    FreeControl(button);
  }
}

TEST_F(Buttons, TheDropDownPartOpensTheMenuUnlessOnDropDownClickTakesIt) {
  auto* button = Make<TZRLButton>(FForm, TRect(10, 10, 130, 35), u"Save");
  button->SetKind(sbkDropDownButton);
  // The drop-down part is as wide as one texture frame: 120 - 20 = 100, so it covers 100 to 120
  // and the main part 0 to 100.
  EXPECT_EQ(button->DropDownViewInfo()->Bounds(), TRect(120 - kFrameWidth, 0, 120, 25));
  EXPECT_EQ(button->ViewInfo()->Bounds(), TRect(0, 0, 120 - kFrameWidth, 25));
  auto* menu = MakeOwned<TTestPopupMenu>(button).release();
  button->SetDropDownMenu(menu);
  Pump();
  // x = 110 lies in the middle of the drop-down part.
  const TPoint dropDown = button->ClientToScreen(TPoint(110, 12));
  ClickAt(dropDown);
  EXPECT_EQ(menu->Popups, 1);
  EXPECT_EQ(Log, "");  // not the button's own click
  button->OnDropDownClick = TNotifyEvent::FromCallable([this](TObject*) { Log += "drop-down "; });
  ClickAt(dropDown);
  // The count stays at 1 from the first click: the handler replaces the menu and does not run
  // beside it.
  EXPECT_EQ(menu->Popups, 1);
  EXPECT_EQ(Log, "drop-down ");
  // The menu belongs to the button but is freed first. The button must clear its pointer, or a
  // later click or its own destruction would use a freed menu.
  Free(menu);  // the button forgets it
  EXPECT_EQ(button->DropDownMenu(), nullptr);
}

TEST_F(Buttons, F4OrAltDownOpensADropDownButtonFromTheKeyboard) {
  auto* button = Make<TZRLButton>(FForm, TRect(10, 10, 130, 35), u"Save");
  auto* other = Make<TZRLSimpleButton>(FForm, TRect(10, 50, 130, 75), u"Other");  // where a plain Down would go
  button->SetKind(sbkDropDownButton);
  button->OnDropDownClick = TNotifyEvent::FromCallable([this](TObject*) { Log += "drop-down "; });
  button->SetFocus();
  Pump();
  Type(kKeyF4);
  EXPECT_EQ(Log, "drop-down ");
  // VK_MENU is the Alt key. Focus is checked afterwards because a Down treated as navigation would
  // move it to the button below.
  TypeWith(VK_MENU, VK_DOWN);
  EXPECT_EQ(Log, "drop-down drop-down ");
  EXPECT_TRUE(button->Focused());
  TypeWith(VK_SHIFT, kKeyF4);  // not with Shift
  EXPECT_EQ(Log, "drop-down drop-down ");
  // The handler is still assigned, so an unchanged log shows that the kind alone turns the key
  // off.
  button->SetKind(sbkDropDown);  // nor on another kind
  Type(kKeyF4);
  EXPECT_EQ(Log, "drop-down drop-down ");
  EXPECT_FALSE(other->Focused());
}

TEST_F(Buttons, AcceleratorsAndEnterArriveAsDialogCharacters) {
  auto* save = Make<TZRLSimpleButton>(FForm, TRect(10, 10, 110, 35), u"&Save");
  // Different tags let the log show which of the three controls was clicked.
  save->SetTag(1);
  auto* ok = Make<TZRLSimpleButton>(FForm, TRect(10, 50, 110, 75), u"OK");
  ok->SetTag(2);
  ok->SetDefault(true);
  auto* box = Make<TZRLCheckBox>(FForm, TRect(10, 90, 200, 110), u"Remember");
  box->SetTag(3);
  // Focus starts on a check box, which does not count as a focused button, so neither Enter nor
  // the accelerator is helped by where the focus is.
  box->SetFocus();
  Pump();
  Log.clear();
  TypeWith(VK_MENU, 'S', u"s");  // Alt+S
  EXPECT_EQ(Log, "click 1 ");
  EXPECT_TRUE(save->Focused());  // the accelerator brings the focus along

  box->SetFocus();
  Pump();
  Log.clear();
  Type(VK_RETURN, u"\r");  // the default button takes Enter while no button has the focus
  EXPECT_EQ(Log, "click 2 ");

  save->SetFocus();
  Pump();
  Log.clear();
  Type(VK_RETURN, u"\r");  // now the focused button does, and the default one stands down
  EXPECT_EQ(Log, "click 1 ");
  save->SetEnabled(false);
  // The message is sent straight to the button, without the form's routing. Zero means that the
  // button did not take the character.
  EXPECT_EQ(save->Perform(CM_DIALOGCHAR, 's'), 0);  // disabled: not its key
}

// The controller keeps the default buttons of all forms in one list and knows the focused button.
// The owner decides which of them stand down: ok and plain belong to the first form, elsewhere to
// the second.
TEST_F(Buttons, DefaultButtonsStandDownWhileAButtonOfTheirOwnerHasTheFocus) {
  TForm* second = FApplication->CreateForm<TForm>();
  second->SetBounds(600, 20, 200, 200);
  second->Show();
  auto* ok = Make<TZRLSimpleButton>(FForm, TRect(10, 10, 110, 35), u"OK");
  auto* plain = Make<TZRLSimpleButton>(FForm, TRect(10, 50, 110, 75), u"Plain");
  auto* box = Make<TZRLCheckBox>(FForm, TRect(10, 90, 200, 110), u"Remember");
  auto* elsewhere = MakeOwned<TZRLSimpleButton>(second).release();
  // This button is built without Make because it needs neither a caption nor a click log. Its
  // owner and its parent are both the second form.
  elsewhere->SetParent(second);
  TZRLDefaultButtonsController* controller = zrDefaultButtonsController();
  ASSERT_NE(controller, nullptr);
  ok->SetDefault(true);
  elsewhere->SetDefault(true);
  // Only the buttons set as default are registered; plain is not, though it can still become the
  // focused button.
  EXPECT_EQ(controller->Count(), 2);
  EXPECT_TRUE(ok->ViewInfo()->IsDefault());
  EXPECT_EQ(ok->ViewInfo()->State(), absActive);
  EXPECT_TRUE(elsewhere->ViewInfo()->IsDefault());

  FForm->Show();
  plain->SetFocus();
  Pump();
  EXPECT_EQ(controller->FocusedButton(), plain);
  // ok is still registered and set as default. Only the flag its view info shows is off while
  // plain has the focus.
  EXPECT_FALSE(ok->ViewInfo()->IsDefault());
  EXPECT_TRUE(elsewhere->ViewInfo()->IsDefault());  // another owner's

  box->SetFocus();  // no button focused: every default button is default again
  Pump();
  EXPECT_EQ(controller->FocusedButton(), nullptr);
  EXPECT_TRUE(ok->ViewInfo()->IsDefault());

  ok->SetDefault(false);
  EXPECT_FALSE(controller->IsRegistered(ok));
  EXPECT_FALSE(ok->ViewInfo()->IsDefault());
  Free(elsewhere);  // it leaves the controller as it goes
  // The count goes from 2 to 1 when ok stops being a default button and to 0 when elsewhere is
  // freed.
  EXPECT_EQ(controller->Count(), 0);
}

// Covers two ways for a click to end its button. In the first the button is destroyed inside its
// own click, so code after the handler must not use it. In the second the destruction waits until
// the message has been handled, so the rest of the click still takes effect.
TEST_F(Buttons, AClickHandlerMayFreeItsButtonOrTheFocusedDefaultOne) {
  auto* ok = Make<TZRLSimpleButton>(FForm, TRect(10, 10, 110, 35), u"OK");
  ok->SetDefault(true);
  auto* other = Make<TZRLSimpleButton>(FForm, TRect(10, 50, 110, 75), u"Other");
  other->SetDefault(true);
  auto* gone = Make<TZRLSimpleButton>(FForm, TRect(10, 90, 110, 115), u"Gone");
  gone->SetModalResult(mrOk);
  gone->SetDefault(true);
  gone->SetFocus();
  Pump();
  ASSERT_EQ(zrDefaultButtonsController()->FocusedButton(), gone);
  ASSERT_FALSE(ok->ViewInfo()->IsDefault());
  // The hook receives a TControl, so the cast relies on every control clicked in this test being a
  // TZRLSimpleButton.
  OnClick = [](TControl* AControl) {
    static_cast<TZRLSimpleButton*>(AControl)->SetResourceCollection(nullptr);
    Free(AControl);
  };
  // The click comes straight from its view info, outside any message to the button: the handler
  // frees it at once, the focused default button.
  TZRLButtonViewInfo* viewInfo = gone->ViewInfo();
  viewInfo->MouseDown(mbLeft, TPoint(5, 5));
  // The click happens inside MouseUp. When it returns, both gone and viewInfo point at freed
  // objects and are not used again.
  viewInfo->MouseUp(mbLeft, TPoint(5, 5));
  EXPECT_EQ(Log, "click 0 ");
  EXPECT_EQ(zrDefaultButtonsController()->FocusedButton(), nullptr);
  // Three buttons were registered, ok, other and gone. The freed one has removed itself.
  EXPECT_EQ(zrDefaultButtonsController()->Count(), 2);
  EXPECT_TRUE(ok->ViewInfo()->IsDefault());  // no button has the focus now
  EXPECT_EQ(FForm->ModalResult(), mrNone);    // the gone button's result is not taken
  Pump();

  // A click the loop delivers: the button handles the message, so the handler queues its free.
  Log.clear();
  OnClick = [](TControl* AControl) {
    static_cast<TZRLSimpleButton*>(AControl)->SetResourceCollection(nullptr);
    // The button is on the call stack of its own message here, so freeing it at once would pull it
    // from under the code that returns to it.
    FreeLater(AControl);
  };
  other->SetModalResult(mrOk);
  ClickAt(Centre(other));
  EXPECT_EQ(Log, "click 0 ");
  // Only ok is left of the three registered buttons.
  EXPECT_EQ(zrDefaultButtonsController()->Count(), 1);
  EXPECT_EQ(FForm->ControlCount(), 1);      // gone after the dispatch
  EXPECT_EQ(FForm->ModalResult(), mrOk);    // it was still there when its click ended
}

TEST_F(Buttons, AModalResultClosesTheModalFormAfterOnClick) {
  // The dialog belongs to the test form, which frees it; closing it does not end its life within
  // this test.
  auto* dialog = MakeOwned<TForm>(FForm).release();
  dialog->SetBounds(100, 100, 200, 100);
  auto* button = Make<TZRLSimpleButton>(dialog, TRect(50, 40, 150, 65), u"OK");
  button->SetModalResult(mrOk);
  OnClick = [this, dialog](TControl*) { Log += "result " + std::to_string(dialog->ModalResult()) + " "; };
  // ShowModal does not return until the dialog closes, so the click must be queued beforehand and
  // run by the modal loop. The button's centre is worked out only then, with the dialog on the
  // screen.
  TZRLMainThread::RunPostponed([this, button] { FBackend->Click(Centre(button)); }, this);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  // The handler still saw 0, which is mrNone, so the button's result reaches the form only after
  // OnClick has returned.
  EXPECT_EQ(Log, "click 0 result 0 ");
}

TEST_F(Buttons, NoHintWhilePressedAndTheCaptionStandsInForAMissingHint) {
  auto* button = Make<TZRLSimpleButton>(FForm, TRect(10, 10, 110, 35), u"Open");
  THintInfo info;
  info.HintStr = u"Opens";
  // A result of 0 lets the hint show, and any other value suppresses it.
  EXPECT_EQ(button->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
  button->ViewInfo()->SetIsPressed(true);
  EXPECT_NE(button->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
  button->ViewInfo()->SetIsPressed(false);
  button->SetShowCaption(false);
  // Only the drawn caption is empty. The button keeps its own, which is what the hint falls back
  // on below.
  EXPECT_EQ(button->ViewInfo()->Caption(), u"");
  // The text must be empty for the caption to step in; a hint of its own would be left as it is.
  info.HintStr.clear();
  EXPECT_EQ(button->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.HintStr, u"Open");
}

TEST_F(Buttons, APushButtonLaysOutItsArrowImageAndTextAndDrawsItsStatesFrame) {
  auto* button = Make<TZRLButton>(FForm, TRect(10, 10, 130, 35), u"Save");
  button->SetKind(sbkDropDown);
  TZRLButtonViewInfo* viewInfo = button->ViewInfo();
  // Content: the bounds less 1 on each side; the arrow 7 wide, 5 inside the right edge; the text
  // 1 inside what is left of the arrow's 5-pixel gap.
  EXPECT_EQ(viewInfo->FocusRect(), TRect(0, 0, 120, 25));
  // The content runs from 1 to 119 across. The arrow's right edge is 119 - 5 = 114 and its left
  // 114 - 7 = 107. The text ends at 107 - 5 - 1 = 101.
  EXPECT_EQ(viewInfo->ArrowRect(), TRect(107, 1, 114, 24));
  EXPECT_EQ(viewInfo->TextRect(), TRect(2, 1, 101, 24));
  // PixelAt takes form coordinates, so (12, 12) is 2 pixels inside a button placed at (10, 10),
  // clear of its text and arrow.
  EXPECT_EQ(PixelAt(TPoint(12, 12)), FrameColor(absNormal));
  button->SetEnabled(false);
  EXPECT_EQ(PixelAt(TPoint(12, 12)), FrameColor(absDisabled));
  button->SetEnabled(true);
  button->SetKind(sbkDropDownButton);  // the main part shows the split face, the drop-down part the arrow's
  // The texture holds five frames for each part, one per state, so a frame's index is five times
  // the part plus the state.
  EXPECT_EQ(PixelAt(TPoint(12, 12)), FrameColor(5 * abpDropDown + absNormal));
  // x = 128 on the form is 118 in the button, inside the drop-down part that starts at 100.
  EXPECT_EQ(PixelAt(TPoint(128, 12)), FrameColor(5 * abpDropDownArrow + absNormal));
  // A pointing hand over a button, unless its cursor is set.
  EXPECT_EQ(button->GetCursor(TPoint(5, 5)), crHandPoint);
  button->SetCursor(crIBeam);
  EXPECT_EQ(button->GetCursor(TPoint(5, 5)), crIBeam);
}

TEST_F(Buttons, AnImageKeepsLeftOfTheCaptionOrTakesTheMiddleAndFollowsTheDPI) {
  // A list of one red picture, 16 x 16 at 96 DPI.
  auto* images = MakeOwned<TZRLImageList>(FForm).release();
  images->SetSize(16);
  TOwned<TBitmap> picture = MakeOwned<TBitmap>();
  picture->SetPixelFormat(pf32bit);
  picture->SetAlphaFormat(afDefined);
  picture->SetSize(16, 16);
  // TRGBQuad stores blue, green, red and then the fourth byte, used here as alpha. These values
  // are therefore an opaque red.
  const std::vector<TRGBQuad> red(16 * 16, TRGBQuad{0, 0, 255, 255});
  WriteBitmapPixels(picture->Handle(), 16, 16, red.data());
  images->AddBitmap(picture.get());
  auto* button = Make<TZRLSimpleButton>(FForm, TRect(10, 10, 130, 40), u"Go");
  button->SetImages(images);
  button->SetImageIndex(0);
  TZRLButtonViewInfo* viewInfo = button->ViewInfo();
  // The content is the bounds less 1 on each side: the image at its left, centred down it; the
  // text 5 and 1 right of the image.
  EXPECT_EQ(viewInfo->ImageRect(), TRect(1, 7, 17, 23));
  EXPECT_EQ(viewInfo->TextRect().Left, 17 + 5 + 1);
  EXPECT_EQ(PixelAt(TPoint(10 + 8, 10 + 15)), clRed);
  button->SetCaption(u"");
  // Without a caption the image is centred across as well: (120 - 16) / 2 = 52, up to 68.
  EXPECT_EQ(viewInfo->ImageRect(), TRect(52, 7, 68, 23));
  // 144 DPI is one and a half times 96, so the 16-pixel image becomes 24 wide.
  button->ScaleForPPI(144);
  EXPECT_EQ(viewInfo->ImageRect().Width(), 24);
  // The point is taken from the button's current bounds, since the scaling may have changed them.
  EXPECT_EQ(PixelAt(TPoint(button->Left() + button->Width() / 2, button->Top() + button->Height() / 2)), clRed);
  images->SetSize(20);  // the list's change lays the button out again
  // The new size is scaled too: 20 x 1.5 = 30.
  EXPECT_EQ(viewInfo->ImageRect().Width(), 30);
}

TEST_F(Buttons, AllowGrayedGoesRoundThreeStatesOnClicks) {
  for (const bool grayed : {false, true}) {
    SCOPED_TRACE(grayed ? "with AllowGrayed" : "without");
    auto* box = Make<TZRLCheckBox>(FForm, TRect(10, 10, 200, 30), u"Loop");
    box->SetAllowGrayed(grayed);
    Pump();
    const TRect markRect = box->ViewInfo()->CheckMarkRect();
    // The click is aimed at the mark, 3 pixels inside its corner, because a click in the empty
    // space beside the text would pass to the parent.
    const TPoint mark = box->ClientToScreen(TPoint(markRect.Left + 3, markRect.Top + 3));
    std::vector<TCheckBoxState> seen;
    for (int32_t i = 0; i < 3; ++i) {
      ClickAt(mark);
      seen.push_back(box->State());
    }
    const std::vector<TCheckBoxState> expected =
        grayed ? std::vector<TCheckBoxState>{cbChecked, cbGrayed, cbUnchecked}
               : std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbChecked};
    EXPECT_EQ(seen, expected);
    // Every change of state by a click fires OnClick, including the one back to unchecked.
    EXPECT_EQ(Log, "click 0 click 0 click 0 ");
    Log.clear();
    FreeControl(box);
  }
}

TEST_F(Buttons, CheckingARadioBoxUnchecksItsGroupInItsParentOnly) {
  auto* panel = MakeOwned<TZRLContainer>(FForm).release();
  panel->SetParent(FForm);
  // The panel gives the fourth box a different parent, with the same group index as the boxes A
  // and B.
  panel->SetBounds(250, 10, 200, 200);
  auto* a = Make<TZRLRadioBox>(FForm, TRect(10, 10, 200, 30), u"A");
  auto* b = Make<TZRLRadioBox>(FForm, TRect(10, 40, 200, 60), u"B");
  auto* c = Make<TZRLRadioBox>(FForm, TRect(10, 70, 200, 90), u"C");
  c->SetGroupIndex(1);
  auto* d = Make<TZRLRadioBox>(panel, TRect(10, 10, 180, 30), u"D");
  auto* sub = MakeOwned<TZRLContainer>(FForm).release();
  sub->SetBounds(10, 200, 50, 20);
  a->SubControl()->SetPosition(mRight);
  a->SubControl()->SetControl(sub);
  // Three boxes can be checked together because no two of them share both parent and group.
  for (TZRLRadioBox* box : {a, c, d}) box->SetChecked(true);
  EXPECT_TRUE(sub->Enabled());
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(sub->Enabled());  // the unchecked box's sub-control follows
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(c->Checked());  // another group
  EXPECT_TRUE(d->Checked());  // another parent
  // Setting a checked radio box to unchecked or grayed is ignored, so code cannot leave the group
  // without a choice this way.
  b->SetState(cbUnchecked);   // only checking another unchecks it
  EXPECT_TRUE(b->Checked());
  b->SetState(cbGrayed);
  EXPECT_TRUE(b->Checked());
  ClickAt(b->ClientToScreen(TPoint(3, 10)));  // a click on a checked one keeps it checked
  EXPECT_TRUE(b->Checked());
  ClickAt(a->ClientToScreen(TPoint(3, 10)));
  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked());
}

TEST_F(Buttons, ASubControlStaysDisabledWhileItsBoxIsUncheckedOrDisabled) {
  auto* box = Make<TZRLCheckBox>(FForm, TRect(10, 10, 200, 30), u"Limit");
  auto* sub = MakeOwned<TZRLContainer>(FForm).release();
  sub->SetBounds(0, 0, 60, 20);
  // The box is unchecked when it receives the sub-control, which is disabled at once without
  // waiting for a change of state.
  box->SubControl()->SetControl(sub);
  EXPECT_FALSE(sub->Enabled());
  sub->SetEnabled(true);  // code cannot enable it behind the box's back
  EXPECT_FALSE(sub->Enabled());
  box->SetChecked(true);
  EXPECT_TRUE(sub->Enabled());
  box->SetEnabled(false);
  EXPECT_FALSE(sub->Enabled());
  box->SetEnabled(true);
  // The box was still checked while it was disabled, so enabling it brings the sub-control back.
  EXPECT_TRUE(sub->Enabled());
  box->SetChecked(false);
  EXPECT_FALSE(sub->Enabled());
  // Below the box it lines up with the text, 5 pixels right of the mark.
  box->SubControl()->SetPosition(mBottom);
  // With the box at 10, a 13-pixel mark and a gap of 5, the sub-control starts at 28.
  EXPECT_EQ(sub->Left(), box->Left() + kMark + 5);
  EXPECT_GE(sub->Top(), box->Top() + box->ViewInfo()->Bounds().Bottom);
}

TEST_F(Buttons, ACheckBoxSizesItselfToItsTextAndLeavesTheRestToItsParent) {
  auto* box = Make<TZRLCheckBox>(FForm, TRect(10, 10, 400, 60), u"Remember me");
  TZRLCheckBoxViewInfo* viewInfo = box->ViewInfo();
  // The text's size depends on the font, so the expected sizes are built from the measured value
  // and not from fixed numbers.
  const TSize text = viewInfo->TextSize();
  ASSERT_GT(text.cx, 0);
  // The bounds asked for, 390 x 50, are given up for the text's: mark, gap, text and 2 pixels
  // more. The height is that of the text plus 2, or of the mark where that is larger.
  EXPECT_EQ(box->Width(), kMark + 2 + 5 + text.cx);
  EXPECT_EQ(box->Height(), std::max(text.cy + 2, kMark));
  const TRect mark = viewInfo->CheckMarkRect();
  EXPECT_EQ(mark.Left, 0);
  EXPECT_EQ(mark.Width(), kMark);
  EXPECT_EQ(mark.Top, (box->Height() - kMark) / 2);
  // 13 + 5 - 2 = 16, and the focus rectangle begins 2 pixels further left, at 14.
  EXPECT_EQ(viewInfo->TextRect().Left, kMark + 5 - 2);
  EXPECT_EQ(viewInfo->FocusRect().Left, viewInfo->TextRect().Left - 2);

  // Wider than its text, clicks beside the text reach the parent.
  box->SetAutoSize(false);
  // The automatic size must be off first, or the box would shrink back to its text and leave no
  // empty space to click.
  box->SetBounds(10, 10, 400, box->Height());
  Pump();
  std::string parent;
  FForm->OnMouseDown = TMouseEvent::FromCallable(
      [&parent](TObject*, TMouseButton, TShiftState, int32_t X, int32_t) { parent += std::to_string(X) + " "; });
  const int32_t beside = viewInfo->FocusRect().Right + 20;
  EXPECT_EQ(box->Perform(CM_HITTEST, 0, MAKELPARAM(beside, 5)), 0);
  EXPECT_EQ(box->Perform(CM_HITTEST, 0, MAKELPARAM(3, 5)), 1);
  const TPoint besideOnScreen = box->ClientToScreen(TPoint(beside, 5));
  // This message carries screen coordinates, unlike the hit test above. HTTRANSPARENT tells
  // Windows to offer the mouse to the window beneath, here the parent form.
  EXPECT_EQ(box->Perform(WM_NCHITTEST, 0, MAKELPARAM(besideOnScreen.X, besideOnScreen.Y)), HTTRANSPARENT);
  ClickAt(besideOnScreen);
  // The form reports its own coordinates, so the box's left edge of 10 is added.
  EXPECT_EQ(parent, std::to_string(10 + beside) + " ");
  EXPECT_EQ(box->State(), cbUnchecked);
  // The handler refers to a local string of this test, while the form lives on beyond it.
  FForm->OnMouseDown = {};

  // A line runs through the rest of the row, left open beside the text.
  box->SetShowLine(true);
  // The line is two rows high: Line1's navy on top and Line2's white under it.
  EXPECT_EQ(viewInfo->LineRect().Height(), 2);
  EXPECT_EQ(viewInfo->LineRect().Right, 400);
  const int32_t lineY = viewInfo->LineRect().Top;
  EXPECT_EQ(PixelAt(TPoint(10 + 390, 10 + lineY)), clNavy);
  EXPECT_EQ(PixelAt(TPoint(10 + 390, 10 + lineY + 1)), clWhite);
  EXPECT_NE(PixelAt(TPoint(10 + viewInfo->TextRect().Right + 2, 10 + lineY)), clNavy);
  // With the line showing, the same empty part of the row belongs to the box and takes the mouse
  // again.
  EXPECT_EQ(box->Perform(CM_HITTEST, 0, MAKELPARAM(390, lineY)), 1);
}

TEST_F(Buttons, TheInplaceCheckBoxTalksInTheBooleanWords) {
  TZRLInplaceInfo info;
  info.Parent = FForm;
  info.Bounds = TRect(10, 20, 210, 40);
  info.TextBounds = TRect(30, 20, 210, 40);
  int32_t applied = 0;
  info.OnApply = TNotifyEvent::FromCallable([&applied](TObject*) { ++applied; });
  TOwned<TZRLInplaceCheckBox> box = TZRLInplaceCheckBox::CreateInplace(info);
  box->SetResourceCollection(FCollection.get());
  // The left edge comes from TextBounds and the width from Bounds: 30 + (210 - 10) = 230.
  EXPECT_EQ(box->BoundsRect(), TRect(30, 20, 230, 40));
  box->InplaceSetValue(u"True");
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(box->Caption(), u"True");
  UnicodeString value;
  box->InplaceGetValue(value);
  EXPECT_EQ(value, u"True");
  box->InplaceSetValue(u"1");  // only the word is True
  EXPECT_FALSE(box->Checked());
  box->InplaceGetValue(value);
  EXPECT_EQ(value, u"False");
  // The box is 200 wide, so x = 190 is far beyond its short caption. An ordinary check box without
  // a line would let this point through.
  EXPECT_EQ(box->Perform(CM_HITTEST, 0, MAKELPARAM(190, 5)), 1);  // all of it takes the mouse
  Pump();
  ClickAt(box->ClientToScreen(TPoint(3, 10)));
  // Exactly one: the click applies the value, while the earlier calls to InplaceSetValue did not.
  EXPECT_EQ(applied, 1);
  EXPECT_TRUE(box->Checked());
  // Focus leaves the box before it is freed at the end of the test. The box is declared after the
  // counter its handler refers to, so it is destroyed first.
  FocusSink()->SetFocus();
  box->SetResourceCollection(nullptr);
}

TEST_F(Buttons, ACheckBoxFollowsItsActionsCheckedWhileTheyAgree) {
  auto* box = Make<TZRLCheckBox>(FForm, TRect(10, 10, 200, 30), u"Wrap");
  auto* action = MakeOwned<TAction>(FForm).release();
  box->SetAction(action);
  // Both were unchecked before this change, which is what makes the box follow.
  action->SetChecked(true);  // they agreed: the box follows
  EXPECT_TRUE(box->Checked());
  box->SetChecked(false);
  action->SetChecked(false);  // they did not: the box keeps its own
  EXPECT_FALSE(box->Checked());
  box->SetChecked(true);
  action->SetChecked(true);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(box->GetCursor(TPoint(5, 5)), crHandPoint);
  box->SetShowCheckMark(false);  // a box without a mark is no button to point at
  EXPECT_EQ(box->GetCursor(TPoint(5, 5)), crDefault);
  // Hiding the mark also takes the box out of the Tab order.
  EXPECT_FALSE(box->TabStop());
}
