#pragma once
// The spin edit: a number edited as a centred text between two skinned spin buttons (decrease on the
// left, increase on the right). The value is an integer or a floating-point number, held inside
// optional limits and the 32-bit range; the step is IncCount. Up, Down and the wheel step once;
// a click on a button steps once, and a button held down steps ten times every 100 ms from its
// sixth tick on (a window timer of the control).
//
// Text: while the inner edit has the focus it shows the plain value text ("1.50" for a float, at
// least two and at most eight decimals, the user's separator); otherwise DisplayFormat with that
// text as its one argument ("%s px" gives "1.50 px"). Typing takes only digits, '-' and the
// decimal separator ('.' types it) into a text that stays a number (or a lone "-"); anything else
// is refused with a beep, and so is pasted text that is no number. Every typed change sets the
// value at once; 750 ms after the last one the text is rewritten to the value it stands for (a
// beep when that changed it).

#include <array>
#include <cstdint>
#include <string_view>

#include "Platform/System/Variant.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Edit.h"

enum TZRLSpinEditValueType : uint8_t { evtInteger, evtFloat };
ZRL_DECLARE_TYPE_INFO(TZRLSpinEditValueType);
enum TZRLSpinEditAssignedValue : uint8_t { seavIncCount, seavMaxValue, seavMinValue };
ZRL_DECLARE_TYPE_INFO(TZRLSpinEditAssignedValue);
using TZRLSpinEditAssignedValues = TSet<TZRLSpinEditAssignedValue, 8>;

// Sender, the value, the text to show (it comes in formatted by DisplayFormat).
using TZRLEditGetDisplayTextEvent = TMethod<void(TObject* Sender, const Variant& AValue, UnicodeString& AText)>;

class TZRLSpinEdit;

// ---- Numbers ------------------------------------------------------------------------------------

// The largest magnitude a spin edit holds: -2147483647 .. 2147483647 (not -2147483648).
inline constexpr double kZRLSpinEditLimit = 2147483647.0;
// AValue clamped to the limit and typed: an Integer for evtInteger (halves round to even, as every
// variant conversion does), a Double for evtFloat. What is no number (a text, NaN) is 0.
Variant zrSpinEditNormalized(const Variant& AValue, TZRLSpinEditValueType AValueType);
// The plain text of a value: an integer as decimal digits; a float with "0.00######" and ASettings.
UnicodeString zrSpinEditValueText(const Variant& AValue, TZRLSpinEditValueType AValueType,
                                  const TFormatSettings& ASettings);
// AFormat with AText as its one argument; a mask that cannot take one text ("%d", a lone "%",
// two directives) shows AText as it is.
UnicodeString zrSpinEditDisplayText(std::u16string_view AFormat, const UnicodeString& AText);
// Whether AText may stand in a spin edit: only '-', digits and ADecimalSeparator, and either "-"
// alone or a number in ASettings. With AAllowEmpty the empty text too.
bool zrIsSpinEditText(std::u16string_view AText, const TFormatSettings& ASettings, bool AAllowEmpty);

// ---- Options ------------------------------------------------------------------------------------

class TZRLSpinEditOptionsValue : public TZRLLockablePersistent {
  ZRL_CLASS(TZRLSpinEditOptionsValue, TZRLLockablePersistent)
  ZRL_PUBLISHED(TZRLSpinEditOptionsValue)

 public:
  static constexpr const char16_t* kDefaultDisplayFormat = u"%s";

  explicit TZRLSpinEditOptionsValue(TZRLSpinEdit* AOwner);

  TPersistent* GetOwner() const override;

  // Set as a whole; a limit that is not assigned holds nothing back.
  TZRLSpinEditAssignedValues AssignedValues() const noexcept { return FAssignedValues; }
  void SetAssignedValues(TZRLSpinEditAssignedValues AValue);
  // An empty value becomes "%s".
  const UnicodeString& DisplayFormat() const noexcept { return FDisplayFormat; }
  void SetDisplayFormat(const UnicodeString& AValue);
  bool IsDisplayFormatStored() const { return FDisplayFormat != kDefaultDisplayFormat; }
  // Normalises the three values again.
  TZRLSpinEditValueType ValueType() const noexcept { return FValueType; }
  void SetValueType(TZRLSpinEditValueType AValue);

  // The setters mark the value assigned and keep MinValue <= MaxValue: a new MaxValue lowers an
  // assigned MinValue above it, a new MinValue raises an assigned MaxValue below it.
  const Variant& IncCount() const noexcept { return FValues[seavIncCount]; }
  void SetIncCount(const Variant& AValue) { SetValue(seavIncCount, AValue); }
  const Variant& MaxValue() const noexcept { return FValues[seavMaxValue]; }
  void SetMaxValue(const Variant& AValue) { SetValue(seavMaxValue, AValue); }
  const Variant& MinValue() const noexcept { return FValues[seavMinValue]; }
  void SetMinValue(const Variant& AValue) { SetValue(seavMinValue, AValue); }
  bool IsIncCountStored() const { return FAssignedValues.Contains(seavIncCount); }
  bool IsMaxValueStored() const { return FAssignedValues.Contains(seavMaxValue); }
  bool IsMinValueStored() const { return FAssignedValues.Contains(seavMinValue); }

  // AValue normalised to the value type.
  Variant Normalized(const Variant& AValue) const { return zrSpinEditNormalized(AValue, FValueType); }

 protected:
  // ValueType, MaxValue, MinValue, IncCount, DisplayFormat, AssignedValues, in that order.
  void DoAssign(TPersistent* ASource) override;
  // The spin edit takes its value anew.
  void DoChanged(TZRLPersistentChanges AChanges) override;

 private:
  void SetValue(TZRLSpinEditAssignedValue AIndex, const Variant& AValue);

  TZRLSpinEditAssignedValues FAssignedValues;
  UnicodeString FDisplayFormat = kDefaultDisplayFormat;
  TZRLSpinEdit* FOwner;
  std::array<Variant, 3> FValues{Variant(1), Variant(0), Variant(0)};
  TZRLSpinEditValueType FValueType = evtInteger;
};

// ---- Buttons ------------------------------------------------------------------------------------

// The spin buttons' texture, "EditBox.Textures.SpinButton": five frames of the decrease button,
// then five of the increase button.
class TZRLStyleSpinButton : public TZRLStyleEditButton {
  ZRL_CLASS(TZRLStyleSpinButton, TZRLStyleEditButton)

 public:
  using TZRLStyleEditButton::TZRLStyleEditButton;

 protected:
  void InitializeTextures() override;
};

// A spin button: Tag -1 decreases (frame = state), +1 increases (frame = state + 5).
class TZRLSpinButtonViewInfo : public TZRLCustomButtonViewInfo {
  ZRL_CLASS(TZRLSpinButtonViewInfo, TZRLCustomButtonViewInfo)

 public:
  using TZRLCustomButtonViewInfo::TZRLCustomButtonViewInfo;

 protected:
  void DrawBackground(TCanvas* ACanvas, const TRect& R) override;
};

// ---- The control --------------------------------------------------------------------------------

class TZRLCustomSpinEdit : public TZRLCustomEdit {
  ZRL_CLASS(TZRLCustomSpinEdit, TZRLCustomEdit)
  ZRL_PUBLISHED(TZRLCustomSpinEdit)

 public:
  // The auto-repeat: a tick every 100 ms; five ticks of waiting, then ten steps a tick.
  static constexpr uint32_t kAutoClickInterval = 100;
  static constexpr int32_t kAutoClickWaitCount = 5;
  static constexpr int32_t kAutoClickStep = 10;

  explicit TZRLCustomSpinEdit(TComponent* AOwner);
  ~TZRLCustomSpinEdit() override;
  void AfterConstruction() override;
  // The auto-repeat stops and the buttons' fades end.
  void BeforeDestruction() override;

  TZRLCustomButtonViewInfo* ButtonLeft() const noexcept { return FButtonLeft.get(); }
  TZRLCustomButtonViewInfo* ButtonRight() const noexcept { return FButtonRight.get(); }
  // The inner edit, nil while there is none.
  TZRLInnerEdit* InnerEdit() const { return Cast<TZRLInnerEdit>(Editor()); }

  void MouseLeave() override;
  void WndProc(TMessage& AMessage) override;

 protected:
  // Steps the value ACount times IncCount; nothing here.
  virtual void Spin(int32_t /*ACount*/) {}
  // The inner edit's text from the value; nothing here.
  virtual void UpdateDisplayText() {}

  TOwned<TZRLStyleButton> CreateStyleButton() override;
  TOwned<TWinControl> CreateEditor() override;
  void InitializeEditor() override;
  // The larger of the font's text height and the spin texture's frame height.
  void CalculateAutoHeight(int32_t& AHeight) override;
  // The spin buttons at the client rectangle's two ends, each the texture's frame scaled to the
  // control's height; R keeps what lies between.
  void CalculateButtons(TRect& R) override;
  // Between the buttons, a pixel inside the top and the bottom.
  void GetEditorBounds(TRect& R) override;
  void DrawContent(TCanvas* ACanvas) override;
  // Enter shows the value anew, Up and Down step; all three are taken.
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  // A step a notch, unless a handler took it.
  bool DoMouseWheelDown(TShiftState AShift, TPoint AMousePos) override;
  bool DoMouseWheelUp(TShiftState AShift, TPoint AMousePos) override;

 private:
  void StartAutoClick(TZRLCustomButtonViewInfo* AButton);
  void StopAutoClick();
  void AutoClickTick();
  TZRLCustomButtonViewInfo* ButtonAt(const TPoint& P) const;

  TZRLCustomButtonViewInfo* FAutoClickButton = nullptr;
  bool FAutoClickTimer = false;
  int32_t FAutoClickTimerWaitCount = 0;
  TOwned<TZRLCustomButtonViewInfo> FButtonLeft;
  TOwned<TZRLCustomButtonViewInfo> FButtonRight;
};

// The inner edit of a spin edit: centred text, typing held to a number, pasted text that is no
// number refused.
class TZRLInnerSpinEdit : public TZRLInnerEdit {
  ZRL_CLASS(TZRLInnerSpinEdit, TZRLInnerEdit)

 public:
  explicit TZRLInnerSpinEdit(TComponent* AOwner);

  // A paste whose result is no number (nor a lone "-") beeps and changes nothing; one that is
  // shows the value it stands for at once.
  void ExecuteCommand(TEditCommand ACommand) override;

 protected:
  // The inner edit's rules and the owner's OnKeyPress; then '.' types the user's separator, and a
  // character that would not leave a number (or a lone "-") is refused with a beep.
  void KeyPress(char16_t& AKey) override;

 private:
  // The text with AInserted in place of the selection.
  UnicodeString TextWith(std::u16string_view AInserted) const;
};

class TZRLSpinEdit : public TZRLCustomSpinEdit {
  ZRL_CLASS(TZRLSpinEdit, TZRLCustomSpinEdit)
  ZRL_PUBLISHED(TZRLSpinEdit)

 public:
  static constexpr uint32_t kValidateDelay = 750;
  static constexpr int32_t kDefaultWidth = 100;
  static constexpr int32_t kDefaultHeight = 20;

  explicit TZRLSpinEdit(TComponent* AOwner);
  ~TZRLSpinEdit() override;
  void BeforeDestruction() override;

  TZRLSpinEditOptionsValue* OptionsValue() const noexcept { return FOptionsValue.get(); }
  void SetOptionsValue(TZRLSpinEditOptionsValue* AValue) { FOptionsValue->Assign(AValue); }
  // Normalised, limited by MaxValue and then MinValue where assigned, normalised again; a value that
  // differs (or differs in type) is stored, shown (unless it was typed) and reported (OnChange).
  const Variant& Value() const noexcept { return FValue; }
  void SetValue(const Variant& AValue);
  bool IsValueStored() const;
  // The text the control shows while it is not being edited.
  UnicodeString DisplayText();
  // Whether a typed text waits for its validation.
  bool ValidationPending() const;

  const TZRLEditGetDisplayTextEvent& OnGetDisplayText() const noexcept { return FOnGetDisplayText; }
  // Shows the text anew while the inner edit has no focus.
  void SetOnGetDisplayText(const TZRLEditGetDisplayTextEvent& AValue);

 protected:
  friend class TZRLSpinEditOptionsValue;
  friend class TZRLInnerSpinEdit;

  // The options changed: the value is taken anew (limited and typed) and shown.
  void OptionsChanged();
  void Spin(int32_t ACount) override;
  void UpdateDisplayText() override;
  // The plain value text on entering (all of it selected with AutoSelect), the formatted one on
  // leaving.
  void EditorFocusChanged(bool AEntered) override;
  void InitializeEditor() override;
  void SetDefaultSize() override;
  void DoLoaded() override;

 private:
  bool EditorFocused() const;
  void EditorChange(TObject* Sender);
  void ValidateDelayTimerTick(TObject* Sender);
  // AText into the inner edit without taking it back as typed text.
  void PushText(const UnicodeString& AText);

  bool FChanging = false;
  int32_t FTextLockCount = 0;
  TOwned<TZRLSpinEditOptionsValue> FOptionsValue;
  TOwned<TZRLTimer> FValidateDelayTimer;
  Variant FValue{0};
  TZRLEditGetDisplayTextEvent FOnGetDisplayText;
};
