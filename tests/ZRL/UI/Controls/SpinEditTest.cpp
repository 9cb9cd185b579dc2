// The spin edit on the headless screen with a manual clock: values held in their limits and typed,
// the limits kept in order, the text while focused and the display format otherwise (masks that
// cannot take the text show it plain), the typing filter and pasted text, the delayed validation,
// the buttons' click and auto-repeat, keys and the wheel, and a stream.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EditorsFixture.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/Input.h"
#include "Support/ComponentBytes.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"

namespace {

// Counts its measures of the auto height into a counter of the test's.
class TMeasuringSpinEdit : public TZRLSpinEdit {
  ZRL_CLASS(TMeasuringSpinEdit, TZRLSpinEdit)

 public:
  using TZRLSpinEdit::TZRLSpinEdit;
  int32_t* Measures = nullptr;

 protected:
  void CalculateAutoHeight(int32_t& AHeight) override {
    if (Measures) ++*Measures;
    TZRLSpinEdit::CalculateAutoHeight(AHeight);
  }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TMeasuringSpinEdit)

namespace {

class SpinEdit : public EditorsFixture {
 protected:
  void SetUp() override {
    EditorsFixture::SetUp();
    SetUserFormatSettingsForTesting(TFormatSettings::Invariant());
    // 20 x 17 frames, as the built-in skins have them.
    AddTexture(u"EditBox.Textures.SpinButton", 20, 17, 10);
    FSpin = Make<TZRLSpinEdit>(TRect(10, 10, 130, 30));
    FSpin->OnChange = TNotifyEvent::FromCallable([this](TObject*) { ++FChanges; });
    Pump();
  }
  void TearDown() override {
    SetUserFormatSettingsForTesting(TFormatSettings::FromLocale(""));
    EditorsFixture::TearDown();
  }
  TZRLSpinEditOptionsValue* Options() const { return FSpin->OptionsValue(); }
  UnicodeString Shown() const { return FSpin->InnerEdit()->Text(); }
  void Limit(const Variant& AMin, const Variant& AMax) {
    Options()->SetMinValue(AMin);
    Options()->SetMaxValue(AMax);
  }
  void Focus() {
    FSpin->SetFocus();
    Pump();
    ASSERT_TRUE(FSpin->InnerEdit()->Focused());
  }
  // The middle of a spin button, on the screen.
  TPoint ButtonPoint(TZRLCustomButtonViewInfo* AButton) const {
    return FSpin->ClientToScreen(TPoint((AButton->Bounds().Left + AButton->Bounds().Right) / 2, (AButton->Bounds().Top + AButton->Bounds().Bottom) / 2));
  }
  void Paste(std::u16string_view AText) {
    ASSERT_TRUE(SetClipboardText(AText));
    Type('V', {VK_CONTROL});
  }

  TZRLSpinEdit* FSpin = nullptr;
  int32_t FChanges = 0;
};

}  // namespace

TEST_F(SpinEdit, ValuesAreLimitedAndTypedByTheValueType) {
  struct TCase {
    TZRLSpinEditValueType Type;
    bool Limited;  // MinValue 0, MaxValue 10
    Variant Given;
    Variant Expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TCase cases[] = {
      {evtInteger, true, 12, 10},
      {evtInteger, true, -3, 0},
      {evtInteger, true, 2.6, 3},
      // Halves go to the even neighbour, as every conversion of a variant does.
      {evtInteger, true, 2.5, 2},
      {evtInteger, true, 3.5, 4},
      {evtInteger, false, 3e9, 2147483647},
      {evtInteger, false, -3e9, -2147483647},
      {evtInteger, false, -2147483648.0, -2147483647},
      {evtInteger, false, nan, 0},
      {evtInteger, false, Variant(u"12"), 0},
      {evtFloat, true, 2.6, 2.6},
      {evtFloat, true, 10.5, 10.0},
      {evtFloat, true, -0.25, 0.0},
      {evtFloat, false, 1e300, 2147483647.0},
      {evtFloat, false, -std::numeric_limits<double>::infinity(), -2147483647.0},
      {evtFloat, false, nan, 0.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.Type) << " given " << UTF8Encode(VarToStr(c.Given)));
    FSpin->SetValue(0);
    Options()->SetAssignedValues({});
    Options()->SetValueType(c.Type);
    if (c.Limited) Limit(0, 10);
    FSpin->SetValue(c.Given);
    EXPECT_EQ(FSpin->Value().VarType(), c.Expected.VarType());
    EXPECT_EQ(FSpin->Value().AsDouble(), c.Expected.AsDouble());
  }
}

TEST_F(SpinEdit, LimitsStayInOrderAndTheValueIsTakenAnew) {
  Limit(8, 20);
  FSpin->SetValue(9);
  FChanges = 0;
  // A new MaxValue below MinValue lowers it, and the value comes down with them.
  Options()->SetMaxValue(5);
  EXPECT_EQ(Options()->MinValue().AsInteger(), 5);
  EXPECT_EQ(FSpin->Value().AsInteger(), 5);
  EXPECT_EQ(FChanges, 1);
  // A new MinValue above MaxValue raises it.
  Options()->SetMinValue(9);
  EXPECT_EQ(Options()->MaxValue().AsInteger(), 9);
  EXPECT_EQ(FSpin->Value().AsInteger(), 9);
  EXPECT_EQ(FChanges, 2);
  // A limit not assigned holds nothing back.
  Options()->SetAssignedValues({seavMinValue});
  FSpin->SetValue(100);
  EXPECT_EQ(FSpin->Value().AsInteger(), 100);
  // The value type types the options and the value anew.
  Options()->SetValueType(evtFloat);
  EXPECT_EQ(FSpin->Value().VarType(), varDouble);
  EXPECT_EQ(Options()->MinValue().VarType(), varDouble);
}

TEST_F(SpinEdit, TheTextIsPlainWhileFocusedAndFormattedOtherwise) {
  Options()->SetValueType(evtFloat);
  Options()->SetDisplayFormat(u"%s px");
  FSpin->SetValue(1.5);
  EXPECT_EQ(Shown(), u"1.50 px");
  Focus();
  EXPECT_EQ(Shown(), u"1.50");
  EXPECT_EQ(FSpin->InnerEdit()->SelLength(), 4);
  FSpin->SetValue(1.123456789);
  EXPECT_EQ(Shown(), u"1.12345679");
  FocusSink()->SetFocus();
  Pump();
  EXPECT_EQ(Shown(), u"1.12345679 px");
  FSpin->SetOnGetDisplayText(TZRLEditGetDisplayTextEvent::FromCallable(
      [](TObject*, const Variant& AValue, UnicodeString& AText) { AText = u"<" + AText + u">" + VarToStr(AValue); }));
  EXPECT_EQ(Shown(), u"<1.12345679 px>1.123456789");
  // An empty format is "%s".
  Options()->SetDisplayFormat(u"");
  EXPECT_EQ(Options()->DisplayFormat(), u"%s");
}

TEST_F(SpinEdit, AMaskThatCannotTakeTheTextShowsItPlain) {
  FSpin->SetValue(2);
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"%s px", u"2 px"}, {u"%d", u"2"}, {u"50%", u"2"}, {u"%", u"2"}, {u"%s %s", u"2"},
      {u"%%s", u"2"},      {u"%5s|", u"    2|"},
  };
  for (const auto& [mask, shown] : cases) {
    SCOPED_TRACE(UTF8Encode(mask));
    Options()->SetDisplayFormat(mask);
    FSpin->SetValue(3);
    FSpin->SetValue(2);
    EXPECT_EQ(Shown(), shown);
  }
}

TEST_F(SpinEdit, TypingTakesOnlyWhatLeavesANumber) {
  Focus();
  const int32_t bells = FBackend->Bells();
  TypeText(u"ab");
  EXPECT_EQ(FBackend->Bells(), bells + 2);
  EXPECT_EQ(Shown(), u"0");  // still all selected: the focus selected it
  TypeText(u"-");
  EXPECT_EQ(Shown(), u"-");
  EXPECT_EQ(FBackend->Bells(), bells + 2);
  TypeText(u"12-");
  EXPECT_EQ(Shown(), u"-12");
  EXPECT_EQ(FBackend->Bells(), bells + 3);
  EXPECT_EQ(FSpin->Value().AsInteger(), -12);
  // A character of another script beeps too.
  TypeText(u"\u0663");
  EXPECT_EQ(FBackend->Bells(), bells + 4);
}

TEST_F(SpinEdit, AFullStopTypesTheUsersSeparator) {
  TFormatSettings comma = TFormatSettings::Invariant();
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  SetUserFormatSettingsForTesting(comma);
  Options()->SetValueType(evtFloat);
  Focus();
  TypeText(u"2.25");
  EXPECT_EQ(Shown(), u"2,25");
  EXPECT_EQ(FSpin->Value().AsDouble(), 2.25);
  Advance(TZRLSpinEdit::kValidateDelay);
  EXPECT_EQ(Shown(), u"2,25");
}

TEST_F(SpinEdit, TypedTextIsRewrittenToItsValueAfterTheDelayWithABeep) {
  Limit(0, 10);
  Focus();
  TypeText(u"12");
  // The value follows at once; the text waits.
  EXPECT_EQ(FSpin->Value().AsInteger(), 10);
  EXPECT_EQ(Shown(), u"12");
  const int32_t bells = FBackend->Bells();
  Advance(TZRLSpinEdit::kValidateDelay - 1);
  EXPECT_EQ(Shown(), u"12");
  Advance(1);
  EXPECT_EQ(Shown(), u"10");
  EXPECT_EQ(FBackend->Bells(), bells + 1);
  EXPECT_FALSE(FSpin->ValidationPending());
  // A text that stands for itself is left as it is, without a beep.
  FSpin->InnerEdit()->SelectAll();
  TypeText(u"7");
  Advance(TZRLSpinEdit::kValidateDelay);
  EXPECT_EQ(Shown(), u"7");
  EXPECT_EQ(FBackend->Bells(), bells + 1);
  // While text is selected the validation waits.
  TypeText(u"-");  // "7-" is refused: one beep, nothing changes
  FSpin->InnerEdit()->SelectAll();
  Type(VK_BACK);
  EXPECT_EQ(Shown(), u"");
  Advance(TZRLSpinEdit::kValidateDelay * 2);
  EXPECT_TRUE(FSpin->ValidationPending());
  EXPECT_EQ(Shown(), u"");
}

TEST_F(SpinEdit, PastedTextThatIsNoNumberIsRefusedAndANumberIsLimited) {
  Limit(-5, 10);
  FSpin->SetValue(4);
  Focus();
  const int32_t bells = FBackend->Bells();
  const std::pair<const char16_t*, bool> refused[] = {
      {u"abc", true}, {u"1e5", true}, {u"INF", true}, {u"--1", true}, {u"1.2.3", true}, {u" 7", true},
  };
  for (const auto& [text, _] : refused) {
    SCOPED_TRACE(UTF8Encode(text));
    FSpin->InnerEdit()->SelectAll();
    Paste(text);
    EXPECT_EQ(Shown(), u"4");
    EXPECT_EQ(FSpin->Value().AsInteger(), 4);
  }
  EXPECT_EQ(FBackend->Bells(), bells + 6);
  FSpin->InnerEdit()->SelectAll();
  Paste(u"7\r\nignored");
  EXPECT_EQ(FSpin->Value().AsInteger(), 7);
  EXPECT_EQ(Shown(), u"7");
  FSpin->InnerEdit()->SelectAll();
  Paste(u"999");
  EXPECT_EQ(FSpin->Value().AsInteger(), 10);
  EXPECT_EQ(Shown(), u"10");
  EXPECT_EQ(FBackend->Bells(), bells + 6);
}

TEST_F(SpinEdit, AClickStepsOnceAndAHeldButtonRepeats) {
  const TPoint increase = ButtonPoint(FSpin->ButtonRight());
  const TPoint decrease = ButtonPoint(FSpin->ButtonLeft());
  ASSERT_GT(FSpin->ButtonRight()->Bounds().Left, FSpin->ButtonLeft()->Bounds().Right);
  FBackend->Click(increase);
  Pump();
  EXPECT_EQ(FSpin->Value().AsInteger(), 1);
  FBackend->Click(decrease);
  FBackend->Click(decrease);
  Pump();
  EXPECT_EQ(FSpin->Value().AsInteger(), -1);

  // Held for one second from 0: five ticks of waiting, then ten a tick.
  FSpin->SetValue(0);
  FBackend->Press(TPointerButton::Left, increase);
  Pump();
  for (int32_t i = 0; i < 10; ++i) Advance(TZRLCustomSpinEdit::kAutoClickInterval);
  FBackend->Release(TPointerButton::Left, increase);
  Pump();
  EXPECT_EQ(FSpin->Value().AsInteger(), 50);
  // Released, it stops.
  Advance(1000);
  EXPECT_EQ(FSpin->Value().AsInteger(), 50);

  // With IncCount 2, a hold that began repeating steps nothing more on its release.
  Options()->SetIncCount(2);
  FBackend->Press(TPointerButton::Left, decrease);
  Pump();
  for (int32_t i = 0; i < 6; ++i) Advance(TZRLCustomSpinEdit::kAutoClickInterval);
  FBackend->Release(TPointerButton::Left, decrease);
  Pump();
  EXPECT_EQ(FSpin->Value().AsInteger(), 30);
}

TEST_F(SpinEdit, KeysAndTheWheelStepByIncCount) {
  Options()->SetIncCount(5);
  Focus();
  Type(VK_UP);
  Type(VK_UP);
  EXPECT_EQ(FSpin->Value().AsInteger(), 10);
  EXPECT_EQ(Shown(), u"10");
  EXPECT_EQ(FSpin->InnerEdit()->SelLength(), 2);
  Type(VK_DOWN);
  EXPECT_EQ(FSpin->Value().AsInteger(), 5);
  const TPoint middle = FSpin->ClientToScreen(TPoint(FSpin->Width() / 2, FSpin->Height() / 2));
  FBackend->Wheel(WHEEL_DELTA, middle);
  Pump();
  EXPECT_EQ(FSpin->Value().AsInteger(), 10);
  FBackend->Wheel(-2 * WHEEL_DELTA, middle);
  Pump();
  EXPECT_EQ(FSpin->Value().AsInteger(), 0);
  // A handler that takes the wheel keeps it.
  FSpin->OnMouseWheel = TMouseWheelEvent::FromCallable(
      [](TObject*, TShiftState, int32_t, TPoint, bool& AHandled) { AHandled = true; });
  FBackend->Wheel(WHEEL_DELTA, middle);
  Pump();
  EXPECT_EQ(FSpin->Value().AsInteger(), 0);
}

TEST_F(SpinEdit, TheButtonsTakeTheTexturesFramesScaledToTheHeight) {
  FSpin->SetAutoHeight(false);
  FSpin->SetBounds(10, 10, 120, 34);
  Pump();
  // 20 x 17 frames at 34 pixels high: 40 wide.
  EXPECT_EQ(FSpin->ButtonLeft()->Bounds(), TRect(0, 0, 40, 34));
  EXPECT_EQ(FSpin->ButtonRight()->Bounds(), TRect(80, 0, 120, 34));
  // Normal frames: 0 for the decrease button, 5 for the increase button.
  EXPECT_EQ(PixelOf(FSpin, 20, 17), FrameColor(0));
  EXPECT_EQ(PixelOf(FSpin, 100, 17), FrameColor(5));
  FSpin->SetEnabled(false);
  EXPECT_EQ(PixelOf(FSpin, 20, 17), FrameColor(absDisabled));
  EXPECT_EQ(PixelOf(FSpin, 100, 17), FrameColor(absDisabled + 5));
  // AutoHeight: the frame's height when the font's text is lower.
  FSpin->SetAutoHeight(true);
  EXPECT_EQ(FSpin->Height(), std::max(17, FSpin->InnerEdit()->TextHeight()));
}

TEST_F(SpinEdit, TheOptionsAndTheValueGoThroughAStream) {
  Options()->SetValueType(evtFloat);
  Limit(-1.5, 100);
  Options()->SetIncCount(0.25);
  Options()->SetDisplayFormat(u"%s px");
  FSpin->SetValue(12.75);
  const std::string bytes = SaveToBytes(FSpin);
  TZRLSpinEdit* copy = Make<TZRLSpinEdit>(TRect(10, 50, 130, 70));
  LoadFromBytes(bytes, copy);
  EXPECT_EQ(copy->OptionsValue()->ValueType(), evtFloat);
  EXPECT_EQ(copy->OptionsValue()->AssignedValues(),
            (TZRLSpinEditAssignedValues{seavIncCount, seavMaxValue, seavMinValue}));
  EXPECT_EQ(copy->OptionsValue()->MinValue().AsDouble(), -1.5);
  EXPECT_EQ(copy->OptionsValue()->IncCount().AsDouble(), 0.25);
  EXPECT_EQ(copy->Value().AsDouble(), 12.75);
  EXPECT_EQ(copy->InnerEdit()->Text(), u"12.75 px");
  // The defaults are not written.
  TZRLSpinEdit* plain = Make<TZRLSpinEdit>(TRect(10, 80, 130, 100));
  const std::string plainBytes = SaveToBytes(plain);
  for (const char* name : {"IncCount", "MaxValue", "MinValue", "DisplayFormat", "AssignedValues"})
    EXPECT_EQ(plainBytes.find(name), std::string::npos) << name;
}

// A box taller than a line (the buttons' height, or made taller) keeps its text in the middle.
TEST_F(SpinEdit, TheTextIsCentredInABoxTallerThanALine) {
  FSpin->SetAutoHeight(false);
  FSpin->SetBounds(10, 10, 120, 60);
  Pump();
  const TRect text = FSpin->InnerEdit()->BoundsRect();
  EXPECT_EQ(text.Height(), FSpin->InnerEdit()->TextHeight());
  EXPECT_NEAR(text.Top + text.Bottom, FSpin->ClientRect().Top + FSpin->ClientRect().Bottom, 1);
}

TEST_F(SpinEdit, OneBeingFreedMeasuresNothing) {
  // At the program's end the fonts may be gone before the controls: a spin edit whose inner edit
  // leaves it as it goes is laid out again, and must not measure text then.
  int32_t measures = 0;
  TMeasuringSpinEdit* spin = Make<TMeasuringSpinEdit>(TRect(10, 50, 130, 70));
  spin->Measures = &measures;
  spin->SetBounds(10, 50, 120, 20);
  EXPECT_GT(measures, 0) << "it measures while it lives";
  spin->SetResourceCollection(nullptr);
  measures = 0;
  Free(spin);
  EXPECT_EQ(measures, 0);
}
