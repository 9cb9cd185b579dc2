/*
 * Keeps a one-line text in FText and mirrors it into an inner edit when there is one; without any
 * editor the control draws the text itself. Assigned text passes from SetText through Normalised
 * and StoreText to SetTextCore, and then to the inner edit and Changed, while typed text enters at
 * EditorChange and is not normalised. Code that writes to the inner edit raises
 * FTextChangeLockCount, so that EditorChange does not take the write for typing. The input mask
 * selects the conversions in TextToValue and ValueToText, on which the typed value and the
 * in-place calls rest.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"

#include <climits>

#include "Platform/Graphics/Text.h"
#include "Platform/System/DateTime.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/Guards.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

ZRL_IMPLEMENT_CLASS(TZRLCustomTextEdit)
ZRL_IMPLEMENT_CLASS(TZRLEdit)

namespace {

// The second unit of a UTF-16 pair. U+1F600 is D83D DE00 and only DE00 is in this range, so
// leaving such units out counts the pair once.
bool IsLowSurrogate(char16_t AChar) noexcept { return AChar >= 0xDC00 && AChar <= 0xDFFF; }

// A date, a number of days, or a text in the edit's own format or the variant's; anything else
// (and a date beyond the years 1 to 9999) is the zero date, as a text that does not parse is.
TDateTime DateTimeOf(const Variant& AValue) {
  TDateTime value = 0;
  // The edit's fixed format is tried first; a string that fails it still gets the variant's own
  // conversion below.
  if (AValue.IsStr() && TryStrToDateTime(AValue.AsString(), value, zrEditDateTimeFormatSettings())) return value;
  try {
    value = AValue.AsDateTime();
  } catch (const EVariantError&) {
    return 0;
  }
  return IsDateTimeInRange(value) ? value : 0;
}

}  // namespace

// ==== TZRLCustomTextEdit ====

TZRLCustomTextEdit::TZRLCustomTextEdit(TComponent* AOwner) : TZRLCustomInplaceEdit(AOwner) {}

TZRLCustomTextEdit::~TZRLCustomTextEdit() = default;

void TZRLCustomTextEdit::SetText(const UnicodeString& AValue) {
  if (AValue != FText) StoreText(Normalised(AValue));
}

UnicodeString TZRLCustomTextEdit::Normalised(std::u16string_view AText) {
  Variant value;
  TextToValue(AText, value);
  UnicodeString text;
  ValueToText(value, text);
  return text;
}

void TZRLCustomTextEdit::StoreText(const UnicodeString& AText) {
  // SetText compared the raw text, this compares the normalised one: "07" assigned to an integer
  // edit holding "7" becomes "7" and ends here, without a Changed.
  if (AText == FText) return;
  // A descendant may keep another text (a pick-only combo keeps only its items').
  const UnicodeString old = FText;
  SetTextCore(AText);
  if (FText == old) return;
  // Pushed before Changed, so that whatever Changed sets off finds the inner edit in step with
  // FText.
  PushTextToEditor();
  Changed();
}

// Assigned and typed text both reach FText through here, so an override governs both. It only
// stores; the callers update the inner edit and notify.
void TZRLCustomTextEdit::SetTextCore(const UnicodeString& AText) { FText = AText; }

Variant TZRLCustomTextEdit::Value() {
  Variant value;
  TextToValue(FText, value);
  return value;
}

void TZRLCustomTextEdit::SetValue(const Variant& AValue) {
  UnicodeString text;
  ValueToText(AValue, text);
  // SetText does the conversion to the mask's type: the string variant "12x" in an integer edit
  // leaves ValueToText unchanged and is stored as "0".
  SetText(text);
}

void TZRLCustomTextEdit::TextToValue(std::u16string_view AText, Variant& AValue) {
  switch (FInputMask) {
    case eimInteger: {
      int32_t value = 0;
      AValue = TryStrToInt(AText, value) ? value : 0;
      return;
    }
    case eimFloat: {
      // Typed text is the user's; text handed over by a host is invariant.
      double value = 0;
      // The order matters: with a decimal comma in the user's settings "1,5" converts at the first
      // try, and only a text that fails there is read as invariant.
      if (!TryStrToFloat(AText, value, UserFormatSettings()) && !TryStrToFloat(AText, value)) value = 0;
      AValue = value;
      return;
    }
    case eimDateAndTime: {
      TDateTime value = 0;
      if (!TryStrToDateTime(AText, value, zrEditDateTimeFormatSettings())) value = 0;
      AValue = Variant::FromDateTime(value);
      return;
    }
    case eimText: AValue = UnicodeString(AText); return;
  }
}

void TZRLCustomTextEdit::ValueToText(const Variant& AValue, UnicodeString& AText) {
  // Only the date mask converts the variant here. Under the others it is written out as it is,
  // whatever the mask.
  if (FInputMask == eimDateAndTime) {
    AText = FormatDateTime(zrEditDateTimeFormat(), DateTimeOf(AValue), zrEditDateTimeFormatSettings());
    return;
  }
  AText = VarToStr(AValue, UserFormatSettings());
}

void TZRLCustomTextEdit::GetDisplayText(std::u16string_view AText, UnicodeString& AResult) {
  if (!FPasswordChar) {
    AResult = UnicodeString(AText);
    return;
  }
  // One character per character: a surrogate pair is one.
  AResult.clear();
  for (char16_t c : AText)
    if (!IsLowSurrogate(c)) AResult.push_back(kPasswordChar);
}

void TZRLCustomTextEdit::SetInputMask(TZRLEditInputMask AValue) {
  if (FInputMask == AValue) return;
  // Set first, since PushEditorParams and Normalised below both work by the new mask. With "007"
  // held, a change from eimText to eimInteger ends with "7".
  FInputMask = AValue;
  PushEditorParams();
  // The text held becomes the new type's (a text read before its mask included); an empty one
  // stays empty.
  if (!FText.empty()) StoreText(Normalised(FText));
}

void TZRLCustomTextEdit::SetMaxLength(int32_t AValue) {
  // FText is not shortened here; the limit is only handed to the inner edit.
  FMaxLength = AValue;
  PushEditorParams();
}

void TZRLCustomTextEdit::SetPasswordChar(bool AValue) {
  FPasswordChar = AValue;
  PushEditorParams();
  Invalidate();
}

void TZRLCustomTextEdit::SetReadOnly(bool AValue) {
  // No Invalidate, unlike the password and hint setters: DrawText does not depend on this flag.
  FReadOnly = AValue;
  PushEditorParams();
}

void TZRLCustomTextEdit::SetTextHint(const UnicodeString& AValue) {
  FTextHint = AValue;
  PushEditorParams();
  Invalidate();
}

int32_t TZRLCustomTextEdit::SelStart() const {
  const TZRLInnerEdit* edit = InnerEdit();
  return edit ? edit->SelStart() : 0;
}

void TZRLCustomTextEdit::SetSelStart(int32_t AValue) {
  HandleNeeded();
  // A window does not imply an inner edit; without one the call has no effect.
  if (TZRLInnerEdit* edit = InnerEdit()) edit->SetSelStart(AValue);
}

int32_t TZRLCustomTextEdit::SelLength() const {
  const TZRLInnerEdit* edit = InnerEdit();
  return edit ? edit->SelLength() : 0;
}

void TZRLCustomTextEdit::SetSelLength(int32_t AValue) {
  HandleNeeded();
  if (TZRLInnerEdit* edit = InnerEdit()) edit->SetSelLength(AValue);
}

UnicodeString TZRLCustomTextEdit::SelText() const {
  const TZRLInnerEdit* edit = InnerEdit();
  return edit ? edit->SelText() : UnicodeString();
}

void TZRLCustomTextEdit::SetSelText(const UnicodeString& AValue) {
  HandleNeeded();
  TZRLInnerEdit* edit = InnerEdit();
  if (!edit) return;
  {
    // The edit's change is taken below, normalised, rather than as typed text.
    ++FTextChangeLockCount;
    // The guard lowers the count on every way out, an exception included; a count left raised
    // would make EditorChange ignore all later typing.
    const TScopeExit unlocked([this] { --FTextChangeLockCount; });
    edit->SetSelText(AValue);
  }
  // Typing "0" before the "7" of an integer edit this way gives "07", which normalises to "7".
  // StoreText then sees no change and pushes nothing, hence the push that follows.
  SetText(edit->Text());
  // A text that normalised back to the old one leaves the edit showing the old one.
  PushTextToEditor();
}

void TZRLCustomTextEdit::SelectAll() {
  SetSelStart(0);
  SetSelLength(INT32_MAX);
}

void TZRLCustomTextEdit::Localize(const UnicodeString& ASection) {
  TZRLCustomInplaceEdit::Localize(ASection);
  SetTextHint(zrLocalizedString(ASection, u"th", FTextHint));
}

// Taken from Value, not FText: with a decimal comma the text "1,5" becomes the number 1.5 and
// leaves as "1.5".
void TZRLCustomTextEdit::InplaceGetValue(UnicodeString& AValue) { AValue = VarToStr(Value()); }

void TZRLCustomTextEdit::InplaceSetFocus() {
  SetFocus();
  // Comes after SetFocus, so that the whole text ends up selected whatever the focus did to the
  // selection.
  SelectAll();
}

void TZRLCustomTextEdit::InplaceSetValue(std::u16string_view AValue) {
  // The host's text is invariant: "1.5" is one and a half under any locale.
  double number = 0;
  // Parsed here because TextToValue would try the user's settings first. The number is then shown
  // in the user's format, so "1.5" may be stored as "1,5". A text that is no invariant number goes
  // on as text.
  if (FInputMask == eimFloat && TryStrToFloat(AValue, number))
    SetValue(number);
  else
    SetValue(UnicodeString(AValue));
}

// Has no component owner; the returned TOwned holds it.
TOwned<TWinControl> TZRLCustomTextEdit::CreateEditor() { return MakeOwned<TZRLInnerEdit>(nullptr); }

void TZRLCustomTextEdit::InitializeEditor() {
  TZRLCustomInplaceEdit::InitializeEditor();
  if (TZRLInnerEdit* edit = InnerEdit()) edit->OnChange = MethodOf<&TZRLCustomTextEdit::EditorChange>(this);
}

void TZRLCustomTextEdit::UpdateEditorParams() {
  TZRLCustomInplaceEdit::UpdateEditorParams();
  PushEditorParams();
}

void TZRLCustomTextEdit::PushEditorParams() {
  TZRLInnerEdit* edit = InnerEdit();
  if (!edit) return;
  ++FTextChangeLockCount;
  const TScopeExit unlocked([this] { --FTextChangeLockCount; });
  edit->SetPasswordChar(FPasswordChar ? kPasswordChar : u'\0');
  if (edit->InputMask() != InnerInputMask()) edit->SetInputMask(InnerInputMask());
  edit->SetMaxLength(FMaxLength);
  edit->SetReadOnly(FReadOnly);
  // The text goes along with every parameter, so FText must be current before a push, or the old
  // text would replace the one shown.
  edit->SetText(FText);
  edit->SetTextHint(FTextHint);
}

void TZRLCustomTextEdit::PushTextToEditor() {
  TZRLInnerEdit* edit = InnerEdit();
  if (!edit) return;
  ++FTextChangeLockCount;
  const TScopeExit unlocked([this] { --FTextChangeLockCount; });
  edit->SetText(FText);
}

void TZRLCustomTextEdit::EditorChange(TObject*) {
  // Raised while this class itself writes to the inner edit, whose text then already comes from
  // FText or is taken by the caller.
  if (FTextChangeLockCount > 0) return;
  TZRLInnerEdit* edit = InnerEdit();
  if (!edit) return;
  {
    ++FTextChangeLockCount;
    const TScopeExit unlocked([this] { --FTextChangeLockCount; });
    EditorTextTyped(edit);
  }
  // Typed text is taken as it stands: normalising it would fight the typing.
  SetTextCore(edit->Text());
  // SetTextCore may have stored something other than what was typed; the push makes the inner edit
  // show what FText holds.
  PushEditorParams();
  Changed();
}

void TZRLCustomTextEdit::FocusEditor() {
  TZRLInnerEdit* edit = InnerEdit();
  if (!edit) {
    TZRLCustomInplaceEdit::FocusEditor();
    return;
  }
  // Read before the base moves the focus, which may change the selection.
  const int32_t start = edit->SelStart();
  const int32_t length = edit->SelLength();
  TZRLCustomInplaceEdit::FocusEditor();
  // Focusing can run other code that replaces the editor, so the old pointer is used only if it is
  // still the current one.
  if (length > 0 && edit == InnerEdit()) {
    edit->SetSelStart(start);
    edit->SetSelLength(length);
  }
}

void TZRLCustomTextEdit::CalculateContent(const TRect& R) {
  FContentRect = R;
  const int32_t inset = GetScaleFactor()->Apply(2);
  // With an inset of 2, a content rectangle of (0, 0, 100, 24) gives a text rectangle of (2, 2,
  // 98, 22).
  FTextRect = TRect(R.Left + inset, R.Top + inset, R.Right - inset, R.Bottom - inset);
}

void TZRLCustomTextEdit::DoLoaded() {
  TZRLCustomInplaceEdit::DoLoaded();
  if (!FText.empty()) Changed();
}

void TZRLCustomTextEdit::SetDefaultSize() {
  if (!Inplace()) TZRLCustomInplaceEdit::SetDefaultSize();
}

void TZRLCustomTextEdit::Paint() {
  TZRLCustomInplaceEdit::Paint();
  // Asks for Editor, not InnerEdit: an editor of any other class also stops the drawing here.
  if (Editor()) return;
  TCanvas* canvas = Canvas();
  if (!DoCustomDraw(canvas)) DrawText(canvas);
}

bool TZRLCustomTextEdit::DoCustomDraw(TCanvas* ACanvas) {
  bool handled = false;
  // handled starts as false, so DrawText still runs when there is no handler or the handler leaves
  // it alone.
  if (OnCustomDraw.Assigned()) OnCustomDraw(this, ACanvas, handled, FContentRect);
  return handled;
}

void TZRLCustomTextEdit::DrawText(TCanvas* ACanvas) {
  AssignTextParams(ACanvas);
  // Keeps the text output from filling its background over what the base has painted.
  ACanvas->Brush()->SetStyle(bsClear);
  UnicodeString text;
  // A focused empty control shows no hint. The hint bypasses GetDisplayText, so it stays readable
  // in a password edit.
  if (Focused() || !FText.empty()) {
    GetDisplayText(FText, text);
  } else {
    text = FTextHint;
    ACanvas->Font()->SetColor(Style()->ColorTextDisabled()->AsColor());
  }
  // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX draws an "&" as itself
  // instead of underlining the next character.
  zrDrawText(ACanvas->Handle(), text, FTextRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ==== TZRLEdit ====

void TZRLEdit::PublishProperties(TClassPublisher<TZRLEdit>& P) {
  using C = TZRLEdit;
  P.Property(u"AutoHeight", &C::AutoHeight, &C::SetAutoHeight).Default(true);
  P.Property(u"Borders", &C::Borders, &C::SetBorders).Default(true);
  P.Property(u"Buttons", &C::Buttons, &C::SetButtons);
  // The caption is the text, which "Text" stores.
  P.Property(u"Caption", &C::Caption, &C::SetCaption).Stored(false);
  P.Property(u"ButtonsImages", &C::ButtonsImages, &C::SetButtonsImages);
  // The defaults from here to ReadOnly equal the field initialisers in the class; change them
  // together.
  P.Property(u"InputMask", &C::InputMask, &C::SetInputMask).Default(eimText);
  P.Property(u"MaxLength", &C::MaxLength, &C::SetMaxLength).Default(0);
  P.Property(u"PasswordChar", &C::PasswordChar, &C::SetPasswordChar).Default(false);
  P.Property(u"ReadOnly", &C::ReadOnly, &C::SetReadOnly).Default(false);
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Property(u"StyleButton", &C::StyleButton, &C::SetStyleButton);
  // Reading Text before or after InputMask gives the same result: SetText normalises by the mask
  // held, and SetInputMask normalises a text already held.
  P.Property(u"Text", &C::Text, &C::SetText);
  P.Property(u"TextHint", &C::TextHint, &C::SetTextHint);
}
