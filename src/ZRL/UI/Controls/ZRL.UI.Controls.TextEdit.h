#pragma once
// The text edit: the library's one-line editor of a text or a typed value. Its text is kept here and
// mirrored into the inner edit; an input mask makes it an integer, a floating-point number or a
// date and time, and every text assigned is normalised through that type (text, value, text), so
// "12abc" in an integer edit becomes "0". Typed text is taken as it stands.
//
// Locales: a float is read with the user's settings, else the invariant ones, and shown with the
// user's; across the in-place contract (the object inspector, the tree list) it goes as invariant
// text both ways. A date and time is always "yyyy.MM.dd hh:mm:ss", whatever the locale.
//
// A control of this kind without an inner edit (the drop-down edit and the pick-only combo boxes)
// paints its text itself: DrawText, or OnCustomDraw in its place.

#include <cstdint>
#include <string_view>

#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Variant.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Edit.h"

// Sender, the canvas, whether the handler drew (so DrawText is left out), the content rectangle.
using TZRLTextEditCustomDrawEvent = TMethod<void(TObject* Sender, TCanvas* ACanvas, bool& AHandled, const TRect& R)>;

class TZRLCustomTextEdit : public TZRLCustomInplaceEdit {
  ZRL_CLASS(TZRLCustomTextEdit, TZRLCustomInplaceEdit)

 public:
  // The character a password edit shows for each character of its text.
  static constexpr char16_t kPasswordChar = u'x';

  explicit TZRLCustomTextEdit(TComponent* AOwner);
  ~TZRLCustomTextEdit() override;

  // Nothing when equal; otherwise normalised through the input mask (TextToValue, then
  // ValueToText), and stored, copied into the inner edit and Changed when it still differs.
  // Also the control's Caption: the text lives here, not in the control's own.
  const UnicodeString& Text() const noexcept override { return FText; }
  void SetText(const UnicodeString& AValue);
  // Where the text is drawn, in client coordinates, from the last layout: what a text may take.
  const TRect& TextRect() const noexcept { return FTextRect; }
  // TextToValue(Text); the setter sets Text to ValueToText(AValue).
  Variant Value();
  void SetValue(const Variant& AValue);

  // A text held already (not an empty one) is normalised to the new type.
  TZRLEditInputMask InputMask() const noexcept { return FInputMask; }
  void SetInputMask(TZRLEditInputMask AValue);
  // UTF-16 units; 0 for no limit.
  int32_t MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(int32_t AValue);
  bool PasswordChar() const noexcept { return FPasswordChar; }
  void SetPasswordChar(bool AValue);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool AValue);
  const UnicodeString& TextHint() const noexcept { return FTextHint; }
  void SetTextHint(const UnicodeString& AValue);

  // Read from the inner edit (0 or empty without one); the setters make the window first.
  int32_t SelStart() const;
  void SetSelStart(int32_t AValue);
  int32_t SelLength() const;
  void SetSelLength(int32_t AValue);
  UnicodeString SelText() const;
  // Replaces the selection, then takes the inner edit's text as Text (normalised).
  void SetSelText(const UnicodeString& AValue);
  void SelectAll();

  // The inner edit, nil while there is none.
  TZRLInnerEdit* InnerEdit() const { return Cast<TZRLInnerEdit>(Editor()); }

  // Then TextHint from key "th" of the section (kept when the key is missing).
  void Localize(const UnicodeString& ASection) override;

  // IZRLInplaceControl: the value crosses as invariant text.
  void InplaceGetValue(UnicodeString& AValue) override;
  void InplaceSetFocus() override;
  void InplaceSetValue(std::u16string_view AValue) override;

  TZRLTextEditCustomDrawEvent OnCustomDraw;

 protected:
  // Without an inner edit: the display text (or the hint in the disabled colour while empty and
  // unfocused), left-aligned and centred vertically in the text rectangle.
  virtual void DrawText(TCanvas* ACanvas);
  virtual void SetTextCore(const UnicodeString& AText);
  // With PasswordChar one kPasswordChar per character of AText, else AText.
  virtual void GetDisplayText(std::u16string_view AText, UnicodeString& AResult);
  // eimInteger a 32-bit integer, eimFloat a Double (the user's settings, else the invariant ones),
  // eimDateAndTime a date in the fixed format; 0 for a text that does not convert. eimText the text.
  virtual void TextToValue(std::u16string_view AText, Variant& AValue);
  // eimDateAndTime in the fixed format; the others with the user's settings.
  virtual void ValueToText(const Variant& AValue, UnicodeString& AText);
  // OnCustomDraw with the content rectangle; whether it drew.
  virtual bool DoCustomDraw(TCanvas* ACanvas);
  // The mask the inner edit filters typed characters by: the input mask here.
  virtual TZRLEditInputMask InnerInputMask() const { return FInputMask; }
  // The inner edit's text was typed (or pasted), before it is taken as Text: a descendant may
  // change it (the combo box completes it). Its changes here are not taken back as typed.
  virtual void EditorTextTyped(TZRLInnerEdit* /*AEdit*/) {}

  TOwned<TWinControl> CreateEditor() override;
  // The inner edit's changes become the control's.
  void InitializeEditor() override;
  // Colours and font, then PushEditorParams.
  void UpdateEditorParams() override;
  // A non-empty selection stays when the focus comes.
  void FocusEditor() override;
  // The content rectangle, and inside it the text rectangle, 2 pixels (scaled) smaller each side.
  void CalculateContent(const TRect& R) override;
  void GetEditorBounds(TRect& R) override { R = FTextRect; }
  void DoLoaded() override;
  void SetDefaultSize() override;
  void Paint() override;

  const TRect& ContentRect() const noexcept { return FContentRect; }
  // Where the text starts, for a descendant that puts something before it (an image).
  void SetTextRectLeft(int32_t ALeft) noexcept { FTextRect.Left = ALeft; }

 private:
  // AText through the input mask: TextToValue, then ValueToText.
  UnicodeString Normalised(std::u16string_view AText);
  // Stored, copied into the inner edit and Changed, when it differs from Text.
  void StoreText(const UnicodeString& AText);
  void EditorChange(TObject* Sender);
  // The password, mask, length, read-only flag, text and hint, under the text lock (the colours
  // and the font are the base's: assigning them again would reset the editor's caret).
  void PushEditorParams();
  // Text into the inner edit under the lock, so that its change is not taken back.
  void PushTextToEditor();

  TZRLEditInputMask FInputMask = eimText;
  int32_t FMaxLength = 0;
  bool FPasswordChar = false;
  bool FReadOnly = false;
  UnicodeString FTextHint;
  TRect FContentRect;
  UnicodeString FText;
  int32_t FTextChangeLockCount = 0;
  TRect FTextRect;
};

// The text edit on forms and the tree list's default in-place editor.
class TZRLEdit : public TZRLCustomTextEdit {
  ZRL_CLASS(TZRLEdit, TZRLCustomTextEdit)
  ZRL_PUBLISHED(TZRLEdit)

 public:
  using TZRLCustomTextEdit::TZRLCustomTextEdit;
};
