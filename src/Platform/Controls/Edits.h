#pragma once
// The single-line edit: TCustomEdit draws an edit model (EditModel.h) in its font on one line and
// takes the keyboard, the mouse and the clipboard for it as every edit control does
// (EditControl.h); TCustomMaskEdit adds the input mask; TEdit publishes the plain edit's
// properties. It has no border and paints every pixel of its client area.
//
// Its own keys: Home and End to the text's ends. The mouse: a press puts the caret at the
// character boundary nearest the pointer, and a drag past the left or right edge scrolls the text
// a character every 100 ms. Characters other than Backspace that are control characters type
// nothing; a surrogate pair goes in whole.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Classes/Alignment.h"
#include "Platform/Controls/EditControl.h"

class TCustomEdit : public TCustomEditControl {
  ZRL_CLASS(TCustomEdit, TCustomEditControl)

 public:
  explicit TCustomEdit(TComponent* AOwner);
  ~TCustomEdit() override;

  // ---- Properties ----
  // taLeftJustify, taCenter (ES_CENTER) or taRightJustify, while the text is narrower than the edit.
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  // Focus that comes from the keyboard (or the program) selects the whole text; a click does not.
  bool AutoSelect() const noexcept { return FAutoSelect; }
  void SetAutoSelect(bool AValue) noexcept { FAutoSelect = AValue; }
  // 0: none; else shown once per character, and the text can be neither copied nor cut.
  char16_t PasswordChar() const noexcept { return FPasswordChar; }
  void SetPasswordChar(char16_t AValue);
  // Shown in the gray text colour while the edit is empty and has no focus.
  const UnicodeString& TextHint() const noexcept { return FTextHint; }
  void SetTextHint(const UnicodeString& AValue);

  // ---- Geometry, in client coordinates ----
  // Where the caret stands before the unit APosition.
  int32_t PositionToX(int32_t APosition);
  // The character boundary nearest X.
  int32_t XToPosition(int32_t X);
  // The height of a line of the font.
  int32_t TextHeight();

 protected:
  // The mask the model keeps; what TCustomMaskEdit sets.
  void SetModelMask(std::u16string_view AMask);

  bool CanCopy() const override { return FPasswordChar == 0; }
  // The control's text follows the model; the caret is kept in view and shown, the edit
  // repaints, and a new text is announced.
  void ModelChanged(bool ATextChanged) override;
  // Home and End.
  bool KeyPressed(uint16_t AKey, TShiftState AShift) override;
  void CaretToPoint(const TPoint& P, bool AExtend) override;
  int32_t CharacterAtPoint(const TPoint& P) override;
  bool BeyondEdge(const TPoint& P) override;
  void DragScroll(const TPoint& P) override;
  int32_t CaretHeight() override;
  void UpdateCaret() override;
  // With AutoSelect, focus from the keyboard or the program selects all.
  void FocusGained(bool AByMouse) override;

  // With AutoSize the height is the font's line.
  bool CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) override;
  void Paint() override;
  void Resize() override;
  void CMTextChanged(TMessage& AMessage) override;
  void CMFontChanged(TMessage& AMessage) override;

 private:
  // Where each position of the text is drawn, relative to the text's start.
  struct TLayout {
    bool Valid = false;
    UnicodeString Shown;                   // the text, or the password characters
    // Character boundaries of the text, 0 to its length: found when a click or a password needs
    // them, not at every key (the breaks cost as much as the measuring).
    std::vector<int32_t> Boundaries;
    bool BoundariesValid = false;
    std::vector<int32_t> X;                // per position of the text, 0 to its length
    int32_t Width = 0;
    int32_t Height = 0;
  };

  const TLayout& Layout();
  const std::vector<int32_t>& Boundaries();
  int32_t TextOrigin();
  void ScrollToCaret();

  TLayout FLayout;
  UnicodeString FTextHint;
  TAlignment FAlignment = taLeftJustify;
  char16_t FPasswordChar = 0;
  int32_t FScrollX = 0;
  bool FAutoSelect = true;
  bool FSyncingText = false;  // the control's text follows the model: no CM_TEXTCHANGED of ours
};

class TCustomMaskEdit : public TCustomEdit {
  ZRL_CLASS(TCustomMaskEdit, TCustomEdit)

 public:
  using TCustomEdit::TCustomEdit;

  // Empty: no mask. The text is kept, formatted to the new mask.
  const UnicodeString& EditMask() const noexcept { return Model().Mask().Source(); }
  void SetEditMask(const UnicodeString& AValue);
  bool IsMasked() const noexcept { return !Model().Mask().Empty(); }
  // The text as shown, blanks as the mask's blank character.
  const UnicodeString& EditText() const noexcept { return Model().EditText(); }
};

class TEdit : public TCustomEdit {
  ZRL_CLASS(TEdit, TCustomEdit)
  ZRL_PUBLISHED(TEdit)

 public:
  using TCustomEdit::TCustomEdit;
};
