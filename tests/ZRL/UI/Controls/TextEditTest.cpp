// The text edit, the drop-downs and the panel on the headless screen: text normalised through the
// input mask, floats and dates under other locales, the selection, the hint from the language file,
// painting without an inner edit, the drop-down's lifecycle and TZRLDropDown's control.

#include <gtest/gtest.h>

#include <string>

#include "EditorsFixture.h"
#include "Platform/System/DateTime.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Input.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.DropDown.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"

namespace {

// A popup of a fixed size that says whether it outlived its own close event.
class TTestDropDownPopup : public TZRLCustomPopupForm {
  ZRL_CLASS(TTestDropDownPopup, TZRLCustomPopupForm)

 public:
  explicit TTestDropDownPopup(TComponent* AOwner) : TZRLCustomPopupForm(AOwner) { SetBounds(0, 0, 150, 80); }
  static inline int32_t ClosesOutlived = 0;

 protected:
  void DoPopupClosed() override {
    TZRLCustomPopupForm::DoPopupClosed();
    // Reading a field after the event: AddressSanitizer stops here if the event freed the popup.
    if (Popuped() == false) ++ClosesOutlived;
  }
};

class TTestDropDownEdit : public TZRLCustomDropDownEdit {
  ZRL_CLASS(TTestDropDownEdit, TZRLCustomDropDownEdit)

 public:
  using TZRLCustomDropDownEdit::TZRLCustomDropDownEdit;
  using TZRLCustomDropDownEdit::TextRect;

 protected:
  TClass GetDropDownFormClass() override { return TTestDropDownPopup::StaticClass(); }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TTestDropDownPopup)
ZRL_IMPLEMENT_CLASS(TTestDropDownEdit)

namespace {

// The comma locale of a person who writes dates day first.
TFormatSettings CommaLocale() {
  TFormatSettings settings = TFormatSettings::Invariant();
  settings.DecimalSeparator = u',';
  settings.ThousandSeparator = u'.';
  settings.DateSeparator = u'/';
  settings.TimeSeparator = u'-';
  settings.ShortDateFormat = u"dd/MM/yyyy";
  settings.LongTimeFormat = u"HH-mm-ss";
  return settings;
}

class TextEdit : public EditorsFixture {
 protected:
  void TearDown() override {
    SetUserFormatSettingsForTesting(TFormatSettings::FromLocale(""));
    EditorsFixture::TearDown();
  }
  TZRLEdit* MakeEdit(TZRLEditInputMask AMask = eimText) {
    TZRLEdit* edit = Make<TZRLEdit>(TRect(10, 10, 200, 33));
    edit->SetInputMask(AMask);
    edit->OnChange = TNotifyEvent::FromCallable([this](TObject*) { ++FChanges; });
    return edit;
  }
  // The columns of R (the control's client coordinates) with a pixel of AInk in them, counted as
  // runs: one per glyph that stands apart.
  int32_t InkRuns(TControl* AControl, const TRect& R, TColor AInk) {
    int32_t runs = 0;
    bool inRun = false;
    for (int32_t x = R.Left; x < R.Right; ++x) {
      bool ink = false;
      for (int32_t y = R.Top; y < R.Bottom && !ink; ++y) ink = PixelOf(AControl, x, y) == AInk;
      if (ink && !inRun) ++runs;
      inRun = ink;
    }
    return runs;
  }

  int32_t FChanges = 0;
};

}  // namespace

TEST_F(TextEdit, AssignedTextIsNormalisedThroughTheInputMaskWithOneChangeEach) {
  const struct {
    TZRLEditInputMask Mask;
    const char16_t* Assigned;
    const char16_t* Text;
  } cases[] = {
      {eimInteger, u"12abc", u"0"},
      {eimInteger, u"7", u"7"},
      {eimInteger, u"99999999999", u"0"},
      {eimFloat, u"1.5", u"1.5"},
      {eimFloat, u"1.5.5", u"0"},
      {eimDateAndTime, u"2021.03.04 05:06:07", u"2021.03.04 05:06:07"},
      {eimDateAndTime, u"tomorrow", u"1899.12.30 00:00:00"},
      {eimText, u"12abc", u"12abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Assigned));
    TZRLEdit* edit = MakeEdit(c.Mask);
    FChanges = 0;
    edit->SetText(c.Assigned);
    EXPECT_EQ(edit->Text(), c.Text);
    EXPECT_EQ(edit->InnerEdit()->Text(), c.Text);
    EXPECT_EQ(FChanges, 1);
    // The same text, or one that normalises to it, changes nothing.
    edit->SetText(c.Assigned);
    edit->SetText(c.Text);
    EXPECT_EQ(FChanges, 1);
    FreeControl(edit);
  }
  // A value that is no number is the zero too, never an exception.
  TZRLEdit* edit = MakeEdit(eimInteger);
  edit->SetValue(u"seven");
  EXPECT_EQ(edit->Text(), u"0");
  edit->SetValue(7);
  EXPECT_EQ(edit->Value().AsInteger(), 7);
  // A text held before the mask came (a stream may name them in any order) becomes the mask's.
  TZRLEdit* late = MakeEdit();
  late->SetInputMask(eimDateAndTime);
  EXPECT_EQ(late->Text(), u"") << "an empty text stays empty";
  late->SetInputMask(eimText);
  late->SetText(u"12abc");
  FChanges = 0;
  late->SetInputMask(eimInteger);
  EXPECT_EQ(late->Text(), u"0");
  EXPECT_EQ(FChanges, 1);
}

TEST_F(TextEdit, TheDateAndTimeKeepsItsOwnFormatUnderAnyLocale) {
  SetUserFormatSettingsForTesting(CommaLocale());
  TZRLEdit* edit = MakeEdit(eimDateAndTime);
  TDateTime when = 0;
  ASSERT_TRUE(TryEncodeDateTime(2021, 3, 4, 5, 6, 7, 0, when));
  edit->SetValue(Variant::FromDateTime(when));
  EXPECT_EQ(edit->Text(), u"2021.03.04 05:06:07");
  EXPECT_EQ(edit->InnerEdit()->EditMask(), u"0000.00.00 00:00:00;1;_");
  EXPECT_DOUBLE_EQ(edit->Value().AsDateTime(), when);
  // Typed digits fill the mask; the text then reads back as the same date.
  edit->SetValue(0.0);
  edit->InnerEdit()->SetFocus();
  edit->InnerEdit()->SetSelStart(0);
  TypeText(u"20210304050607");
  EXPECT_EQ(edit->Text(), u"2021.03.04 05:06:07");
  EXPECT_DOUBLE_EQ(edit->Value().AsDateTime(), when);
  // In place the value crosses as the variant's text, and comes back from it.
  UnicodeString crossed;
  edit->InplaceGetValue(crossed);
  edit->SetValue(0.0);
  edit->InplaceSetValue(crossed);
  EXPECT_EQ(edit->Text(), u"2021.03.04 05:06:07");
}

TEST_F(TextEdit, FloatsCrossTheInPlaceContractAsInvariantTextUnderACommaLocale) {
  SetUserFormatSettingsForTesting(CommaLocale());
  TZRLEdit* edit = MakeEdit(eimFloat);
  // The host hands over invariant text: one and a half, never zero.
  edit->InplaceSetValue(u"1.5");
  EXPECT_DOUBLE_EQ(edit->Value().AsDouble(), 1.5);
  EXPECT_EQ(edit->Text(), u"1,5") << "the form shows the user's settings";
  UnicodeString crossed;
  edit->InplaceGetValue(crossed);
  EXPECT_EQ(crossed, u"1.5");
  // What the user types in their own settings goes back invariant.
  edit->InplaceSetFocus();
  TypeText(u"2,25");
  EXPECT_EQ(edit->Text(), u"2,25");
  edit->InplaceGetValue(crossed);
  EXPECT_EQ(crossed, u"2.25");
  // A point typed under the comma locale is taken too.
  edit->SelectAll();
  TypeText(u"3.5");
  edit->InplaceGetValue(crossed);
  EXPECT_EQ(crossed, u"3.5");
  edit->SetValue(0.75);
  EXPECT_EQ(edit->Text(), u"0,75");
}

TEST_F(TextEdit, SelTextReplacesTheSelectionAndTheResultIsNormalised) {
  TZRLEdit* edit = MakeEdit();
  edit->SetText(u"hello world");
  edit->SetSelStart(6);
  edit->SetSelLength(5);
  EXPECT_EQ(edit->SelText(), u"world");
  FChanges = 0;
  edit->SetSelText(u"there");
  EXPECT_EQ(edit->Text(), u"hello there");
  EXPECT_EQ(FChanges, 1);
  edit->SelectAll();
  EXPECT_EQ(edit->SelLength(), 11);
  // Text pasted by the program into an integer edit is held to integers.
  TZRLEdit* number = MakeEdit(eimInteger);
  number->SetText(u"12");
  number->SetSelStart(2);
  number->SetSelText(u"abc");
  EXPECT_EQ(number->Text(), u"0");
  EXPECT_EQ(number->InnerEdit()->Text(), u"0");
}

TEST_F(TextEdit, AFontChangeWhileTypingKeepsTheSelection) {
  TZRLEdit* edit = MakeEdit();
  edit->SetFocus();
  Pump();
  TypeText(u"ab");
  // Night mode, a DPI change or a skin change refresh the edit's font in the middle of typing.
  edit->Font()->SetHeight(-20);
  Pump();
  EXPECT_EQ(edit->SelLength(), 0);
  TypeText(u"c");
  EXPECT_EQ(edit->Text(), u"abc");
}

TEST_F(TextEdit, LocalizeTakesTheHintFromKeyTh) {
  TTempFolder folder;
  const UnicodeString before = zrLanguageFolder();
  zrSetLanguageFolder(folder.File(u""));
  WriteFile(folder.Path() / "English.lng", "[FormFind.edQuery]\r\nth=Type to find\r\n");
  zrLocalization()->LoadFromFile(u"English.lng");
  TZRLEdit* edit = MakeEdit();
  edit->SetTextHint(u"Search");
  edit->Localize(u"FormFind.edOther");
  EXPECT_EQ(edit->TextHint(), u"Search") << "a missing key keeps the hint";
  edit->Localize(u"FormFind.edQuery");
  EXPECT_EQ(edit->TextHint(), u"Type to find");
  EXPECT_EQ(edit->InnerEdit()->TextHint(), u"Type to find");
  FinalizeLocalization();
  InitializeLocalization();
  zrSetLanguageFolder(before);
}

TEST_F(TextEdit, WithoutAnInnerEditThePasswordShowsOneXPerCharacterAndTheHintTheDisabledColour) {
  auto* edit = Make<TTestDropDownEdit>(TRect(10, 10, 200, 33));
  edit->Font()->SetHeight(-16);
  Pump();
  ASSERT_EQ(edit->Editor(), nullptr);
  const TRect text = edit->TextRect();
  edit->SetTextHint(u"Hint");
  EXPECT_GT(InkRuns(edit, text, kTextDisabled), 0) << "an empty unfocused edit shows its hint";
  EXPECT_EQ(InkRuns(edit, text, kText), 0);
  edit->SetPasswordChar(true);
  edit->SetText(u"ab\U0001F600");
  EXPECT_EQ(InkRuns(edit, text, kText), 3) << "a pair is one character";
  EXPECT_EQ(InkRuns(edit, text, kTextDisabled), 0);
  // An edit with an inner edit hands it the same character.
  TZRLEdit* password = MakeEdit();
  password->SetPasswordChar(true);
  EXPECT_EQ(password->InnerEdit()->PasswordChar(), u'x');
}

// ---- Drop-down edit ----

namespace {

class DropDownEdit : public EditorsFixture {
 protected:
  void SetUp() override {
    EditorsFixture::SetUp();
    TTestDropDownPopup::ClosesOutlived = 0;
    FEdit = Make<TTestDropDownEdit>(TRect(10, 10, 200, 33));
    FEdit->OnDropDown = TNotifyEvent::FromCallable([this](TObject*) { ++FDropDowns; });
    Pump();
  }
  TPoint ButtonCentre() const {
    const TRect& r = FEdit->ButtonViewInfo()->Bounds();
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }

  TTestDropDownEdit* FEdit = nullptr;
  int32_t FDropDowns = 0;
};

}  // namespace

TEST_F(DropDownEdit, TheButtonIsASquareAtTheRightEndShownPressedWhileThePopupIsOpen) {
  const TRect& button = FEdit->ButtonViewInfo()->Bounds();
  // The border's pixel and one more on each side.
  EXPECT_EQ(button.Right, FEdit->Width() - 2);
  EXPECT_EQ(button.Top, 2);
  EXPECT_EQ(button.Bottom, FEdit->Height() - 2);
  EXPECT_EQ(button.Width(), button.Height());
  EXPECT_LE(FEdit->TextRect().Right, button.Left);
  EXPECT_EQ(FEdit->GetCursor(ButtonCentre()), crHandPoint);
  EXPECT_EQ(PixelOf(FEdit, button.Left + 1, button.Top + 1), FrameColor(5 + absNormal));
  ClickAt(FEdit, ButtonCentre());
  ASSERT_NE(FEdit->DropDownWindow(), nullptr);
  EXPECT_EQ(FDropDowns, 1);
  EXPECT_TRUE(FEdit->DropDownWindow()->Popuped());
  EXPECT_EQ(GetActiveWindow(), FEdit->DropDownWindow()->Handle()) << "the popup takes the keys";
  EXPECT_TRUE(FEdit->Focused()) << "the focus inside the popup counts as the edit's";
  EXPECT_EQ(FEdit->ButtonViewInfo()->State(), absPressed);
  EXPECT_EQ(PixelOf(FEdit, button.Left + 1, button.Top + 1), FrameColor(5 + absPressed));
  // Below the edit, as wide as it.
  const TRect popup = FEdit->DropDownWindow()->BoundsRect();
  EXPECT_EQ(popup.TopLeft(), FEdit->ClientToScreen(TPoint(0, FEdit->Height() + 2)));
  EXPECT_EQ(popup.Width(), FEdit->Width());
  // At 144 DPI the button is still a square, 1.5 pixels inside the frame.
  Type(VK_ESCAPE);
  FForm->ScaleForPPI(144);
  Pump();
  EXPECT_EQ(FEdit->ButtonViewInfo()->Bounds().Width(), FEdit->ButtonViewInfo()->Bounds().Height());
  EXPECT_EQ(FEdit->ButtonViewInfo()->Bounds().Right, FEdit->Width() - 1 - 2);
}

TEST_F(DropDownEdit, ADisabledEditDropsNothingAndDisablingOneClosesItsPopup) {
  FEdit->SetEnabled(false);
  EXPECT_FALSE(FEdit->DropDown());
  ClickAt(FEdit, ButtonCentre());
  EXPECT_EQ(FDropDowns, 0);
  EXPECT_EQ(FEdit->DropDownWindow(), nullptr);
  FEdit->SetEnabled(true);
  ASSERT_TRUE(FEdit->DropDown());
  EXPECT_FALSE(FEdit->DropDown()) << "open already";
  const TZRLWeak<TZRLCustomPopupForm> popup = FEdit->DropDownWindow();
  FEdit->SetEnabled(false);
  EXPECT_EQ(FEdit->DropDownWindow(), nullptr);
  Pump();
  EXPECT_FALSE(popup);
  // A handler that disables the edit keeps the popup from being made.
  FEdit->SetEnabled(true);
  FEdit->OnDropDown = TNotifyEvent::FromCallable([this](TObject*) { FEdit->SetEnabled(false); });
  EXPECT_TRUE(FEdit->DropDown());
  EXPECT_EQ(FEdit->DropDownWindow(), nullptr);
}

TEST_F(DropDownEdit, AClickOnTheButtonWhileOpenClosesThePopupWithoutOpeningItAgain) {
  ClickAt(FEdit, ButtonCentre());
  ASSERT_NE(FEdit->DropDownWindow(), nullptr);
  ClickAt(FEdit, ButtonCentre());
  EXPECT_EQ(FEdit->DropDownWindow(), nullptr);
  EXPECT_EQ(FDropDowns, 1);
  EXPECT_EQ(FEdit->ButtonViewInfo()->IsDown(), false);
  // The next click opens it again; a press on the text opens it at once.
  ClickAt(FEdit, ButtonCentre());
  EXPECT_EQ(FDropDowns, 2);
  ClickAt(FForm, TPoint(300, 300));
  ASSERT_EQ(FEdit->DropDownWindow(), nullptr) << "a click elsewhere closes it";
  FBackend->Press(TPointerButton::Left, FEdit->ClientToScreen(TPoint(10, 10)));
  Pump();
  EXPECT_NE(FEdit->DropDownWindow(), nullptr);
  FBackend->Release(TPointerButton::Left, FEdit->ClientToScreen(TPoint(10, 10)));
  Pump();
  EXPECT_EQ(FDropDowns, 3);
}

TEST_F(DropDownEdit, ThePopupIsFreedFromTheQueueNeverInsideItsOwnEvent) {
  ASSERT_TRUE(FEdit->DropDown());
  const TZRLWeak<TZRLCustomPopupForm> popup = FEdit->DropDownWindow();
  // Closed by its own key: the close event returns to a popup that is still there.
  FBackend->TypeKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(TTestDropDownPopup::ClosesOutlived, 1);
  // Freed from the queue at its first turn.
  EXPECT_FALSE(popup) << "never freed from the queue";
  EXPECT_EQ(FEdit->DropDownWindow(), nullptr);
  // Closed by the program from a handler of the popup's own: the same.
  ASSERT_TRUE(FEdit->DropDown());
  const TZRLWeak<TZRLCustomPopupForm> second = FEdit->DropDownWindow();
  second->OnKeyDown = TKeyEvent::FromCallable([this](TObject*, uint16_t&, TShiftState) { FEdit->CloseDropDown(); });
  second->SetKeyPreview(true);
  FBackend->TypeKey('A');
  Pump();
  EXPECT_FALSE(second);
  EXPECT_EQ(FEdit->DropDownWindow(), nullptr);
  // An edit freed while its popup is open takes the popup and its postponed free with it.
  ASSERT_TRUE(FEdit->DropDown());
  const TZRLWeak<TZRLCustomPopupForm> third = FEdit->DropDownWindow();
  FEdit->DropDownWindow()->PopupClose();
  FreeControl(FEdit);
  Pump();
  EXPECT_FALSE(third);
}

// ---- TZRLDropDown ----

namespace {

class DropDownButton : public EditorsFixture {
 protected:
  void SetUp() override {
    EditorsFixture::SetUp();
    FDrop = Make<TZRLDropDown>(TRect(10, 10, 130, 35));
    FDrop->SetCaption(u"Options");
    FPanel = Make<TZRLPanel>(TRect(10, 100, 170, 180));
    FPanel->SetName(u"pnOptions");
    Pump();
  }
  TZRLDropDown* FDrop = nullptr;
  TZRLPanel* FPanel = nullptr;
};

}  // namespace

TEST_F(DropDownButton, ItsControlShowsInThePopupAndComesBackHiddenAndUnaligned) {
  EXPECT_EQ(FDrop->Width(), 120);
  FDrop->DropDown();
  EXPECT_EQ(FDrop->DropDownWindow(), nullptr) << "nothing to show without a control";
  FDrop->SetControl(FPanel);
  ClickAt(FDrop, TPoint(60, 12));
  TZRLCustomPopupForm* popup = FDrop->DropDownWindow();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(FPanel->Parent(), popup);
  EXPECT_TRUE(FPanel->Visible());
  EXPECT_GE(popup->Height(), 80) << "the popup sizes itself to the control";
  EXPECT_EQ(FDrop->ButtonViewInfo()->State(), absPressed);
  // Whatever its handlers did to it meanwhile.
  FPanel->SetAlign(alClient);
  Type(VK_ESCAPE);
  EXPECT_EQ(FDrop->DropDownWindow(), nullptr);
  EXPECT_EQ(FPanel->Parent(), FDrop);
  EXPECT_FALSE(FPanel->Visible());
  EXPECT_EQ(FPanel->Align(), alNone);
}

TEST_F(DropDownButton, NeitherItselfNorAControlHoldingItCanBeItsControlAndAFreedControlIsForgotten) {
  try {
    FDrop->SetControl(FDrop);
    ADD_FAILURE() << "itself was taken";
  } catch (const EInvalidArgument& error) {
    EXPECT_EQ(error.Message(), u"The " + FDrop->Name() + u" cannot be used as child");
  }
  auto* holder = Make<TZRLPanel>(TRect(200, 10, 400, 90));
  holder->SetName(u"pnHolder");
  auto* inner = Make<TZRLDropDown>(TRect(10, 10, 100, 35), holder);
  try {
    inner->SetControl(holder);
    ADD_FAILURE() << "the panel that holds it was taken";
  } catch (const EInvalidArgument& error) {
    EXPECT_EQ(error.Message(), u"The pnHolder cannot be used as child");
  }
  EXPECT_EQ(inner->Control(), nullptr);
  FDrop->SetControl(FPanel);
  FreeControl(FPanel);
  EXPECT_EQ(FDrop->Control(), nullptr);
  FDrop->DropDown();
  EXPECT_EQ(FDrop->DropDownWindow(), nullptr);
}

TEST_F(DropDownButton, SpaceAndEnterOpenItFromTheKeyboard) {
  FDrop->SetControl(FPanel);
  FDrop->SetFocus();
  Pump();
  Type(VK_SPACE);
  ASSERT_NE(FDrop->DropDownWindow(), nullptr);
  Type(VK_ESCAPE);
  EXPECT_EQ(FDrop->DropDownWindow(), nullptr);
  FDrop->SetFocus();
  Pump();
  Type(VK_RETURN);
  EXPECT_NE(FDrop->DropDownWindow(), nullptr);
}

TEST_F(DropDownButton, APanelTellsOfItsWindowAndPaintsBeforeItsHandler) {
  int32_t created = 0, destroyed = 0, painted = 0;
  auto* panel = MakeOwned<TZRLPanel>(FForm).release();
  panel->OnHandleCreate = TNotifyEvent::FromCallable([&](TObject*) { ++created; });
  panel->OnHandleDestroy = TNotifyEvent::FromCallable([&](TObject*) { ++destroyed; });
  panel->OnPaint = TNotifyEvent::FromCallable([&](TObject* Sender) {
    ++painted;
    // Drawn over what the panel painted.
    static_cast<TZRLPanel*>(Sender)->Canvas()->Brush()->SetColor(clRed);
    static_cast<TZRLPanel*>(Sender)->Canvas()->FillRect(TRect(5, 5, 10, 10));
  });
  panel->SetParent(FForm);
  panel->SetBounds(250, 250, 60, 40);
  Pump();
  EXPECT_EQ(created, 1);
  EXPECT_GT(painted, 0);
  EXPECT_EQ(PixelOf(panel, 6, 6), clRed);
  Free(panel);
  EXPECT_EQ(destroyed, 1);
}
