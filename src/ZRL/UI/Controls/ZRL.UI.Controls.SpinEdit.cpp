/*
 * Limits, steps and shows a number in an edit box between two spin buttons. Keys, wheel and
 * buttons end in Spin, typed text in EditorChange and option changes in OptionsChanged; these
 * paths meet in TZRLSpinEdit::SetValue, which normalises, limits, stores and reports the number.
 * Text goes the other way through UpdateDisplayText and PushText. Two pieces of state keep the
 * directions apart: FChanging stops a typed value from rewriting the text under the user, and
 * FTextLockCount stops a pushed text from being read back as typing. A delay timer finally brings
 * typed text and value together.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"

#include <algorithm>
#include <cmath>

#include "Platform/System/Format.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

ZRL_IMPLEMENT_ENUM(TZRLSpinEditValueType, u"evtInteger", u"evtFloat")
ZRL_IMPLEMENT_ENUM(TZRLSpinEditAssignedValue, u"seavIncCount", u"seavMaxValue", u"seavMinValue")

ZRL_IMPLEMENT_CLASS(TZRLSpinEditOptionsValue)
ZRL_IMPLEMENT_CLASS(TZRLStyleSpinButton)
ZRL_IMPLEMENT_CLASS(TZRLSpinButtonViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLCustomSpinEdit)
ZRL_IMPLEMENT_CLASS(TZRLInnerSpinEdit)
ZRL_IMPLEMENT_CLASS(TZRLSpinEdit)

namespace {

constexpr uintptr_t kAutoClickTimerID = 0x5E1;

// Also counts 0x7F, which Ctrl+Backspace sends; without it KeyPress would refuse that key with a
// beep.
bool IsControlCharacter(char16_t AChar) noexcept { return AChar < 0x20 || AChar == 0x7F; }

// Values that differ, or differ in type (an integer 2 and a float 2 are not the same value here).
bool SameValue(const Variant& A, const Variant& B) {
  // The type check makes a switch from integer 2 to float 2 count as a change, so the newly typed
  // value is stored and reported.
  if (A.VarType() != B.VarType()) return false;
  const std::optional<TVariantRelationship> relation = VarTryCompareValue(A, B);
  return relation && *relation == vrEqual;
}

}  // namespace

// ==== Numbers ====

Variant zrSpinEditNormalized(const Variant& AValue, TZRLSpinEditValueType AValueType) {
  double number = 0;
  // NaN has to go before the clamp: its comparisons are all false, so std::clamp would hand it on
  // unchanged.
  if (!AValue.IsNumeric() || !AValue.TryAsDouble(number) || std::isnan(number)) number = 0;
  // Clamping comes before the integer conversion, so that stays in range: 3000000000 becomes
  // 2147483647 instead of overflowing.
  number = std::clamp(number, -kZRLSpinEditLimit, kZRLSpinEditLimit);
  if (AValueType == evtFloat) return Variant(number);
  return Variant(Variant(number).AsInteger());
}

UnicodeString zrSpinEditValueText(const Variant& AValue, TZRLSpinEditValueType AValueType,
                                  const TFormatSettings& ASettings) {
  const Variant value = zrSpinEditNormalized(AValue, AValueType);
  if (AValueType == evtFloat) return FormatFloat(u"0.00######", value.AsDouble(), ASettings);
  return IntToStr(value.AsInteger());
}

UnicodeString zrSpinEditDisplayText(std::u16string_view AFormat, const UnicodeString& AText) {
  if (!FormatFits(AFormat, {TVarRec::vtUnicodeString})) return AText;
  return Format(AFormat, {AText});
}

bool zrIsSpinEditText(std::u16string_view AText, const TFormatSettings& ASettings, bool AAllowEmpty) {
  if (AText.empty()) return AAllowEmpty;
  // The character test comes first so that the parser's own tolerance does not matter: "1e5" fails
  // here on its 'e'. Order is left to the parser: "1-2" has only permitted characters but is no
  // number.
  for (const char16_t c : AText)
    if (c != u'-' && c != ASettings.DecimalSeparator && (c < u'0' || c > u'9')) return false;
  double value = 0;
  return AText == u"-" || TryStrToFloat(AText, value, ASettings);
}

// ==== TZRLSpinEditOptionsValue ====

void TZRLSpinEditOptionsValue::PublishProperties(TClassPublisher<TZRLSpinEditOptionsValue>& P) {
  using O = TZRLSpinEditOptionsValue;
  P.Property(u"ValueType", &O::ValueType, &O::SetValueType).Default(evtInteger);
  P.Property(u"AssignedValues", &O::AssignedValues, &O::SetAssignedValues).Default(TZRLSpinEditAssignedValues{});
  P.Property(u"DisplayFormat", &O::DisplayFormat, &O::SetDisplayFormat).Stored(&O::IsDisplayFormatStored);
  // The three numbers are stored by their assigned flag, not by comparison with a default, so a
  // MaxValue deliberately set to 0 is still written.
  P.Property(u"IncCount", &O::IncCount, &O::SetIncCount).Stored(&O::IsIncCountStored);
  P.Property(u"MaxValue", &O::MaxValue, &O::SetMaxValue).Stored(&O::IsMaxValueStored);
  P.Property(u"MinValue", &O::MinValue, &O::SetMinValue).Stored(&O::IsMinValueStored);
}

TZRLSpinEditOptionsValue::TZRLSpinEditOptionsValue(TZRLSpinEdit* AOwner) : FOwner(AOwner) {}

TPersistent* TZRLSpinEditOptionsValue::GetOwner() const { return FOwner; }

// Touches the flags alone. A limit whose flag is cleared keeps its number in FValues and applies
// again with that number once the flag returns.
void TZRLSpinEditOptionsValue::SetAssignedValues(TZRLSpinEditAssignedValues AValue) {
  if (FAssignedValues == AValue) return;
  FAssignedValues = AValue;
  Changed({apcContent});
}

void TZRLSpinEditOptionsValue::SetDisplayFormat(const UnicodeString& AValue) {
  // The default is put in before the comparison, so setting an empty format over "%s" is no change
  // and notifies nobody.
  const UnicodeString value = AValue.empty() ? UnicodeString(kDefaultDisplayFormat) : AValue;
  if (FDisplayFormat == value) return;
  FDisplayFormat = value;
  Changed({apcContent});
}

void TZRLSpinEditOptionsValue::SetValueType(TZRLSpinEditValueType AValue) {
  if (FValueType == AValue) return;
  FValueType = AValue;
  // Normalized reads FValueType, so the new type must be set first. Going from float to integer
  // loses the fraction for good: an IncCount of 2.5 becomes 2 and stays 2 after switching back.
  for (Variant& value : FValues) value = Normalized(value);
  Changed({apcContent});
}

void TZRLSpinEditOptionsValue::SetValue(TZRLSpinEditAssignedValue AIndex, const Variant& AValue) {
  // Changed can be called twice below, once for the flag and once for the number; the guard spans
  // both.
  const auto update = UpdateGuard(*this);
  // The flag is handled before the early return for an equal number. MaxValue starts as 0, so
  // setting it to 0 on new options changes no number but must still switch the limit on.
  if (!FAssignedValues.Contains(AIndex)) {
    FAssignedValues.Include(AIndex);
    Changed({apcContent});
  }
  const Variant value = Normalized(AValue);
  if (SameValue(FValues[AIndex], value)) return;
  FValues[AIndex] = value;
  const auto compare = [](const Variant& A, const Variant& B) { return A.AsDouble() < B.AsDouble(); };
  // With an assigned MinValue of 10, a new MaxValue of 5 pulls MinValue down to 5. The other limit
  // is written straight into FValues, so its own setter does not run and adjust back. An
  // unassigned limit is left alone.
  if (AIndex == seavMaxValue && FAssignedValues.Contains(seavMinValue) && compare(value, MinValue()))
    FValues[seavMinValue] = value;
  if (AIndex == seavMinValue && FAssignedValues.Contains(seavMaxValue) && compare(MaxValue(), value))
    FValues[seavMaxValue] = value;
  Changed({apcContent});
}

void TZRLSpinEditOptionsValue::DoAssign(TPersistent* ASource) {
  auto* source = Cast<TZRLSpinEditOptionsValue>(ASource);
  if (!source) {
    inherited::DoAssign(ASource);
    return;
  }
  // The type goes first because the number setters below normalise to the current type; a step of
  // 0.5 set while the type is still integer would become 0.
  SetValueType(source->ValueType());
  SetMaxValue(source->MaxValue());
  SetMinValue(source->MinValue());
  SetIncCount(source->IncCount());
  SetDisplayFormat(source->DisplayFormat());
  // The flags go last: the three number setters above mark their values assigned, and this puts
  // back the source's own set.
  SetAssignedValues(source->AssignedValues());
}

void TZRLSpinEditOptionsValue::DoChanged(TZRLPersistentChanges) {
  if (FOwner) FOwner->OptionsChanged();
}

// ==== Buttons ====

void TZRLStyleSpinButton::InitializeTextures() { Texture()->InitailizeDefaults(u"EditBox.Textures.SpinButton"); }

void TZRLSpinButtonViewInfo::DrawBackground(TCanvas* ACanvas, const TRect&) {
  // The part serves only to pick the artwork: abpDropDown selects the increase button's frames,
  // and nothing drops down.
  Style()->Draw(ACanvas->Handle(), ButtonRect(), State(), Tag() > 0 ? abpDropDown : abpButton);
}

// ==== TZRLCustomSpinEdit ====

void TZRLCustomSpinEdit::PublishProperties(TClassPublisher<TZRLCustomSpinEdit>& P) {
  using C = TZRLCustomSpinEdit;
  P.Property(u"AutoHeight", &C::AutoHeight, &C::SetAutoHeight).Default(true);
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Property(u"StyleButton", &C::StyleButton, &C::SetStyleButton);
}

TZRLCustomSpinEdit::TZRLCustomSpinEdit(TComponent* AOwner) : TZRLCustomEdit(AOwner) {
  // Each click is a click: two quick ones step twice.
  TControlStyle style = ControlStyle();
  style.Exclude(csDoubleClicks);
  SetControlStyle(style);
}

TZRLCustomSpinEdit::~TZRLCustomSpinEdit() = default;

void TZRLCustomSpinEdit::AfterConstruction() {
  // Here, not in the constructor: the buttons' owner is the whole control.
  FButtonLeft = MakeOwned<TZRLSpinButtonViewInfo>(this);
  // The tag is the button's direction. Its sign chooses the side in CalculateButtons and the
  // frames in DrawBackground, and it is multiplied into the count passed to Spin, so it must stay
  // -1 or +1.
  FButtonLeft->SetTag(-1);
  FButtonRight = MakeOwned<TZRLSpinButtonViewInfo>(this);
  FButtonRight->SetTag(+1);
  TZRLCustomEdit::AfterConstruction();
}

void TZRLCustomSpinEdit::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { StopAutoClick(); });
  errors.Run([this] {
    // The buttons are made in AfterConstruction, so they can still be null if construction did not
    // get that far.
    if (FButtonLeft) FButtonLeft->EndAnimations();
    if (FButtonRight) FButtonRight->EndAnimations();
  });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLStyleButton> TZRLCustomSpinEdit::CreateStyleButton() { return MakeOwned<TZRLStyleSpinButton>(this); }

// Made without a component owner; the returned TOwned holds it.
TOwned<TWinControl> TZRLCustomSpinEdit::CreateEditor() { return MakeOwned<TZRLInnerSpinEdit>(nullptr); }

void TZRLCustomSpinEdit::InitializeEditor() {
  TZRLCustomEdit::InitializeEditor();
  if (TZRLInnerEdit* edit = InnerEdit()) edit->SetText(u"0");
}

void TZRLCustomSpinEdit::CalculateAutoHeight(int32_t& AHeight) {
  AHeight = std::max(GetTextHeight(), StyleButton()->Texture()->FrameHeight());
}

void TZRLCustomSpinEdit::CalculateButtons(TRect& R) {
  TZRLCustomEdit::CalculateButtons(R);
  // Laid out while it is being made, before its buttons are there.
  if (!FButtonLeft || !FButtonRight) return;
  const TRect client = ClientRect();
  const TSize frame = StyleButton()->Texture()->FrameSize();
  // A 16 by 20 frame in a control 40 high gives a button 32 wide. A frame without height gives 0,
  // where MulDiv would return -1 for a zero divisor.
  const int32_t width = frame.cy > 0 ? MulDiv(frame.cx, client.Height(), frame.cy) : 0;
  for (TZRLCustomButtonViewInfo* button : {FButtonLeft.get(), FButtonRight.get()}) {
    // ButtonAt skips disabled buttons, so this copy of the control's state is what keeps a
    // disabled control from starting the auto-repeat.
    button->SetIsEnabled(Enabled());
    button->Calculate(button->Tag() < 0 ? TRect(client.Left, client.Top, client.Left + width, client.Bottom)
                                        : TRect(client.Right - width, client.Top, client.Right, client.Bottom));
  }
  // Max and min can only narrow R, which keeps any space the inherited layout has already taken.
  R.Left = std::max(R.Left, FButtonLeft->Bounds().Right);
  R.Right = std::min(R.Right, FButtonRight->Bounds().Left);
}

void TZRLCustomSpinEdit::GetEditorBounds(TRect& R) {
  const TRect client = ClientRect();
  const int32_t left = FButtonLeft ? FButtonLeft->Bounds().Right : client.Left;
  const int32_t right = FButtonRight ? FButtonRight->Bounds().Left : client.Right;
  // In a control too narrow for both buttons they overlap: 50 wide with buttons of 32 gives left
  // 32 and right 18. The max turns that into an empty width instead of a negative one.
  R = TRect(left, client.Top + 1, std::max(left, right), client.Bottom - 1);
}

void TZRLCustomSpinEdit::DrawContent(TCanvas* ACanvas) {
  TZRLCustomEdit::DrawContent(ACanvas);
  FButtonLeft->Draw(ACanvas);
  FButtonRight->Draw(ACanvas);
}

void TZRLCustomSpinEdit::KeyDown(uint16_t& AKey, TShiftState AShift) {
  // The inherited call can run user handlers, and one of them may destroy the control. The weak
  // reference is tested before any member is touched; the mouse methods do the same.
  const TZRLWeak<TZRLCustomSpinEdit> alive = this;
  TZRLCustomEdit::KeyDown(AKey, AShift);
  if (!alive) return;
  switch (AKey) {
    case VK_RETURN: UpdateDisplayText(); break;
    case VK_UP: Spin(+1); break;
    case VK_DOWN: Spin(-1); break;
    // Other keys leave with AKey untouched. A key that the inherited call has already set to 0
    // also ends here and does not step.
    default: return;
  }
  AKey = 0;
}

TZRLCustomButtonViewInfo* TZRLCustomSpinEdit::ButtonAt(const TPoint& P) const {
  for (TZRLCustomButtonViewInfo* button : {FButtonLeft.get(), FButtonRight.get()})
    if (button->IsEnabled() && button->Bounds().Contains(P)) return button;
  return nullptr;
}

void TZRLCustomSpinEdit::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomSpinEdit> alive = this;
  TZRLCustomEdit::MouseDown(AButton, AShift, X, Y);
  if (!alive) return;
  const TPoint p(X, Y);
  FButtonLeft->MouseDown(AButton, p);
  FButtonRight->MouseDown(AButton, p);
  if (AButton != mbLeft) return;
  // Pressing does not step yet. The step comes either from MouseUp after a short click or from
  // AutoClickTick while the button is held.
  if (TZRLCustomButtonViewInfo* button = ButtonAt(p)) StartAutoClick(button);
}

void TZRLCustomSpinEdit::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomSpinEdit> alive = this;
  TZRLCustomEdit::MouseMove(AShift, X, Y);
  if (!alive) return;
  FButtonLeft->MouseMove(TPoint(X, Y));
  FButtonRight->MouseMove(TPoint(X, Y));
}

void TZRLCustomSpinEdit::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomSpinEdit> alive = this;
  TZRLCustomEdit::MouseUp(AButton, AShift, X, Y);
  if (!alive) return;
  const TPoint p(X, Y);
  // Read before StopAutoClick, which clears the field.
  TZRLCustomButtonViewInfo* held = FAutoClickButton;
  // A short click (released over its button before the repeat began) steps once.
  const bool click = AButton == mbLeft && held && held->Bounds().Contains(p) && FAutoClickTimerWaitCount > 0;
  if (AButton == mbLeft) StopAutoClick();
  FButtonLeft->MouseUp(AButton, p);
  FButtonRight->MouseUp(AButton, p);
  // Stepping comes last, after the timer has stopped and both buttons have seen the release,
  // because it can run change handlers.
  if (click) Spin(held->Tag());
}

void TZRLCustomSpinEdit::MouseLeave() {
  TZRLCustomEdit::MouseLeave();
  // A point above the client area lies outside both buttons, so neither stays under the mouse.
  FButtonLeft->MouseMove(TPoint(-1, -1));
  FButtonRight->MouseMove(TPoint(-1, -1));
}

bool TZRLCustomSpinEdit::DoMouseWheelDown(TShiftState AShift, TPoint AMousePos) {
  if (TZRLCustomEdit::DoMouseWheelDown(AShift, AMousePos)) return true;
  Spin(-1);
  // Reported as taken even when the value already sits at a limit and does not move.
  return true;
}

bool TZRLCustomSpinEdit::DoMouseWheelUp(TShiftState AShift, TPoint AMousePos) {
  if (TZRLCustomEdit::DoMouseWheelUp(AShift, AMousePos)) return true;
  Spin(+1);
  return true;
}

void TZRLCustomSpinEdit::StartAutoClick(TZRLCustomButtonViewInfo* AButton) {
  FAutoClickButton = AButton;
  FAutoClickTimerWaitCount = kAutoClickWaitCount;
  // If SetTimer fails there is no repeat, but a short click still steps: the button and the wait
  // count are set, and that is all MouseUp looks at.
  FAutoClickTimer = SetTimer(Handle(), kAutoClickTimerID, kAutoClickInterval) != 0;
}

void TZRLCustomSpinEdit::StopAutoClick() {
  FAutoClickButton = nullptr;
  if (!FAutoClickTimer) return;
  FAutoClickTimer = false;
  // A window's timers go with the window, so without a handle there is nothing left to kill.
  if (HandleAllocated()) KillTimer(Handle(), kAutoClickTimerID);
}

void TZRLCustomSpinEdit::AutoClickTick() {
  if (FAutoClickTimerWaitCount > 0) {
    --FAutoClickTimerWaitCount;
    return;
  }
  // Held means pressed here and not released: a press whose release went elsewhere (the capture
  // taken away) holds nothing.
  if (!FAutoClickButton || GetCapture() != Handle()) {
    StopAutoClick();
    return;
  }
  // With IncCount 1 the right button adds 10 a tick. Ten ticks of holding add 50, since the first
  // five only count down the wait.
  Spin(kAutoClickStep * FAutoClickButton->Tag());
}

void TZRLCustomSpinEdit::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_TIMER:
      // Timers with another ID go on to the inherited procedure.
      if (AMessage.WParam == kAutoClickTimerID) {
        AutoClickTick();
        return;
      }
      break;
    case WM_CANCELMODE: StopAutoClick(); break;
    case CM_ENABLEDCHANGED: {
      if (!Enabled()) StopAutoClick();
      const TZRLWeak<TZRLCustomSpinEdit> alive = this;
      TZRLCustomEdit::WndProc(AMessage);
      // The buttons take over the enabled state in CalculateButtons, so the change needs more than
      // the inherited handling.
      if (alive) FullRefresh();
      return;
    }
    default: break;
  }
  TZRLCustomEdit::WndProc(AMessage);
}

// ==== TZRLInnerSpinEdit ====

TZRLInnerSpinEdit::TZRLInnerSpinEdit(TComponent* AOwner) : TZRLInnerEdit(AOwner) { SetAlignment(taCenter); }

// In "12.50" with the "2" selected, inserting "7" gives "17.50". The selection must lie within the
// text, as substr throws for a start beyond the end.
UnicodeString TZRLInnerSpinEdit::TextWith(std::u16string_view AInserted) const {
  const std::u16string_view text = Model().EditText();
  UnicodeString result(text.substr(0, static_cast<size_t>(SelStart())));
  result.append(AInserted);
  result.append(text.substr(static_cast<size_t>(SelStart() + SelLength())));
  return result;
}

void TZRLInnerSpinEdit::KeyPress(char16_t& AKey) {
  TZRLInnerEdit::KeyPress(AKey);
  // Copy, paste, Backspace and the other control characters pass: they type no character.
  if (AKey == 0 || IsControlCharacter(AKey)) return;
  const TFormatSettings settings = UserFormatSettings();
  // Replaced in AKey itself and before the test, so the character tested is also the one that is
  // typed.
  if (AKey == u'.') AKey = settings.DecimalSeparator;
  // The whole resulting text is tested, not the key alone: '-' before "12" gives "-12" and passes,
  // after it "12-" and is refused.
  if (AKey > 0xFF || !zrIsSpinEditText(TextWith(std::u16string_view(&AKey, 1)), settings, false)) {
    AKey = 0;
    MessageBeep(0);
  }
}

void TZRLInnerSpinEdit::ExecuteCommand(TEditCommand ACommand) {
  if (ACommand != ecPaste || !CommandEnabled(ecPaste)) {
    TZRLInnerEdit::ExecuteCommand(ACommand);
    return;
  }
  // What the paste would leave: the clipboard's first line in place of the selection.
  UnicodeString pasted;
  if (!GetClipboardText(pasted)) return;
  // The explicit length 3 brings the null character into the search set. "12\r\n34" is cut to
  // "12"; when nothing is found, npos loses to the size and the text stays whole.
  pasted.resize(std::min(pasted.size(), pasted.find_first_of(std::u16string_view(u"\r\n\0", 3))));
  if (!zrIsSpinEditText(TextWith(pasted), UserFormatSettings(), false)) {
    MessageBeep(0);
    return;
  }
  const TZRLWeak<TZRLInnerSpinEdit> alive = this;
  TZRLInnerEdit::ExecuteCommand(ACommand);
  if (!alive) return;
  // Shows the result without waiting for the validation delay: "5000" pasted under a MaxValue of
  // 100 turns into "100" at once.
  if (auto* owner = Cast<TZRLSpinEdit>(Parent())) owner->UpdateDisplayText();
}

// ==== TZRLSpinEdit ====

void TZRLSpinEdit::PublishProperties(TClassPublisher<TZRLSpinEdit>& P) {
  using C = TZRLSpinEdit;
  P.Property(u"OptionsValue", &C::OptionsValue, &C::SetOptionsValue);
  P.Property(u"Value", &C::Value, &C::SetValue).Stored(&C::IsValueStored);
  P.Event<TZRLEditGetDisplayTextEvent>(u"OnGetDisplayText");
}

TZRLSpinEdit::TZRLSpinEdit(TComponent* AOwner) : TZRLCustomSpinEdit(AOwner) {
  FOptionsValue = MakeOwned<TZRLSpinEditOptionsValue>(this);
}

TZRLSpinEdit::~TZRLSpinEdit() = default;

void TZRLSpinEdit::BeforeDestruction() {
  TReleaseErrors errors;
  // The timer goes before the inherited teardown, so no tick reaches a control that is partly
  // taken down.
  errors.Run([this] { FValidateDelayTimer.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLSpinEdit::SetDefaultSize() { SetBounds(Left(), Top(), kDefaultWidth, kDefaultHeight); }

// The zero is normalised first because SameValue also compares types; a float 0 would differ from
// a plain integer 0 and be stored.
bool TZRLSpinEdit::IsValueStored() const { return !SameValue(FValue, FOptionsValue->Normalized(0)); }

void TZRLSpinEdit::SetValue(const Variant& AValue) {
  TZRLSpinEditOptionsValue* options = FOptionsValue.get();
  Variant value = options->Normalized(AValue);
  const TZRLSpinEditAssignedValues assigned = options->AssignedValues();
  // With limits 10 and 100, 250 becomes 100 and 3 becomes 10. MinValue is tested last, so it wins
  // if the two limits ever contradict each other.
  if (assigned.Contains(seavMaxValue) && value.AsDouble() > options->MaxValue().AsDouble()) value = options->MaxValue();
  if (assigned.Contains(seavMinValue) && value.AsDouble() < options->MinValue().AsDouble()) value = options->MinValue();
  value = options->Normalized(value);
  // Compared after limiting, so stepping up at the maximum reports no change.
  if (SameValue(value, FValue)) return;
  FValue = value;
  if (!FChanging) UpdateDisplayText();
  Changed();
}

void TZRLSpinEdit::OptionsChanged() {
  // Passing the field itself works because SetValue derives a new Variant from it before FValue is
  // overwritten.
  SetValue(FValue);
  // Needed besides SetValue, which returns early when the number is the same, as after a change of
  // DisplayFormat alone.
  UpdateDisplayText();
}

void TZRLSpinEdit::Spin(int32_t ACount) {
  // Computed in double so that an integer cannot overflow: 2147483647 plus 10 is 2147483657 here,
  // and SetValue then brings it back to 2147483647.
  SetValue(FValue.AsDouble() + ACount * FOptionsValue->IncCount().AsDouble());
  if (TZRLInnerEdit* edit = InnerEdit()) edit->SelectAll();
}

UnicodeString TZRLSpinEdit::DisplayText() {
  const TZRLSpinEditValueType type = FOptionsValue->ValueType();
  UnicodeString text =
      zrSpinEditDisplayText(FOptionsValue->DisplayFormat(), zrSpinEditValueText(FValue, type, UserFormatSettings()));
  if (FOnGetDisplayText.Assigned()) FOnGetDisplayText(this, FValue, text);
  return text;
}

bool TZRLSpinEdit::EditorFocused() const {
  const TZRLInnerEdit* edit = InnerEdit();
  return edit && edit->Focused();
}

void TZRLSpinEdit::UpdateDisplayText() {
  TZRLInnerEdit* edit = InnerEdit();
  if (!edit) return;
  if (!EditorFocused()) {
    PushText(DisplayText());
    return;
  }
  // While focused the text is the plain number, since with "1.50 px" in the editor KeyPress would
  // refuse further digits and EditorChange would read 0. The caret is taken before the text is
  // replaced and put back afterwards.
  const int32_t caret = edit->SelStart();
  PushText(zrSpinEditValueText(FValue, FOptionsValue->ValueType(), UserFormatSettings()));
  edit->SetSelStart(caret);
}

void TZRLSpinEdit::PushText(const UnicodeString& AText) {
  TZRLInnerEdit* edit = InnerEdit();
  if (!edit || edit->Text() == AText) return;
  // Keeps EditorChange from reading the text back. Otherwise 1.123456789, shown as "1.12345679",
  // would replace the exact value with the rounded one. The scope exit releases the lock even if
  // SetText throws.
  ++FTextLockCount;
  const TScopeExit unlocked([this] { --FTextLockCount; });
  edit->SetText(AText);
}

void TZRLSpinEdit::SetOnGetDisplayText(const TZRLEditGetDisplayTextEvent& AValue) {
  FOnGetDisplayText = AValue;
  if (!EditorFocused()) UpdateDisplayText();
}

bool TZRLSpinEdit::ValidationPending() const { return FValidateDelayTimer && FValidateDelayTimer->Enabled(); }

void TZRLSpinEdit::InitializeEditor() {
  TZRLCustomSpinEdit::InitializeEditor();
  // Connected after the inherited call, so the initial "0" it writes does not arrive here as an
  // edit.
  if (TZRLInnerEdit* edit = InnerEdit()) edit->OnChange = MethodOf<&TZRLSpinEdit::EditorChange>(this);
  UpdateDisplayText();
}

void TZRLSpinEdit::EditorChange(TObject*) {
  if (FTextLockCount > 0 || IsLoading() || !EditorFocused()) return;
  double number = 0;
  // Unfinished text such as "-" or an empty one counts as 0, which SetValue still limits: with a
  // MinValue of 5 the value becomes 5.
  if (!TryStrToFloat(InnerEdit()->Text(), number, UserFormatSettings())) number = 0;
  {
    // The typed text stays as it is until the validation.
    FChanging = true;
    // Reset even if a change handler throws. A handler that sets Value meanwhile changes the
    // number, but the text waits for the validation.
    const TScopeExit changed([this] { FChanging = false; });
    SetValue(number);
  }
  if (!FValidateDelayTimer) {
    FValidateDelayTimer =
        TZRLTimer::CreateEx(MethodOf<&TZRLSpinEdit::ValidateDelayTimerTick>(this), kValidateDelay, false, false);
  }
  FValidateDelayTimer->SetEnabled(true);
  // Restarting moves the deadline with each change: edits at 0 and 500 ms are validated at about
  // 1250 ms.
  FValidateDelayTimer->Restart();
}

void TZRLSpinEdit::ValidateDelayTimerTick(TObject*) {
  TZRLInnerEdit* edit = InnerEdit();
  // A selection or an empty text is still being worked on: the timer keeps running.
  if (!edit || edit->SelLength() > 0 || edit->Text().empty()) return;
  FValidateDelayTimer->SetEnabled(false);
  // With a MaxValue of 100 a typed "500" has already set the value to 100 while the text still
  // says "500"; the rewrite makes it "100", and the difference causes the beep.
  const UnicodeString before = edit->Text();
  UpdateDisplayText();
  if (InnerEdit() && InnerEdit()->Text() != before) MessageBeep(0);
}

void TZRLSpinEdit::EditorFocusChanged(bool AEntered) {
  const TZRLWeak<TZRLSpinEdit> alive = this;
  // The text is replaced before SelectAll, so the selection covers the new text.
  UpdateDisplayText();
  TZRLInnerEdit* edit = InnerEdit();
  if (AEntered && edit && edit->AutoSelect()) edit->SelectAll();
  if (alive) TZRLCustomSpinEdit::EditorFocusChanged(AEntered);
}

void TZRLSpinEdit::DoLoaded() {
  TZRLCustomSpinEdit::DoLoaded();
  UpdateDisplayText();
}
