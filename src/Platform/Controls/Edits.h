#pragma once
// The single-line edit: TCustomEdit draws an edit model (EditModel.h) in its font and takes the
// keyboard, the mouse and the clipboard for it; TCustomMaskEdit adds the input mask; TEdit
// publishes the plain edit's properties. It has no border and paints every pixel of its client area.
//
// Keys (WM_KEYDOWN, after KeyDown): Left and Right by characters (a surrogate pair or a base with
// its marks as one), with Ctrl by words; Home and End; Shift extends the selection; Delete;
// Ctrl+A selects all; Ctrl+C and Ctrl+Insert copy, Ctrl+X and Shift+Delete cut, Ctrl+V and
// Shift+Insert paste (CF_UNICODETEXT); Ctrl+Z undoes (AltGr, which is Ctrl+Alt, is none of them).
// Characters (WM_CHAR, after KeyPress): Backspace deletes, other control characters type nothing,
// a surrogate pair goes in whole. The mouse: a press puts the caret at the nearest character
// boundary (Shift extends), a drag selects and scrolls the text past the edges, a double click
// selects a word. The edit claims the arrows and characters (WM_GETDLGCODE): Tab, Enter and Escape
// are the form's.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Classes/Alignment.h"
#include "Platform/Controls/Controls.h"
#include "Platform/Controls/EditCommands.h"
#include "Platform/Controls/EditModel.h"
#include "Platform/System/Delegates.h"

class TCustomEdit : public TCustomControl {
  ZRL_CLASS(TCustomEdit, TCustomControl)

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
  // The selection shows only while the edit has the focus.
  bool HideSelection() const noexcept { return FHideSelection; }
  void SetHideSelection(bool AValue);
  // UTF-16 units; 0: no limit.
  int32_t MaxLength() const noexcept { return FModel.MaxLength(); }
  void SetMaxLength(int32_t AValue) noexcept { FModel.SetMaxLength(AValue); }
  // 0: none; else shown once per character, and the text can be neither copied nor cut.
  char16_t PasswordChar() const noexcept { return FPasswordChar; }
  void SetPasswordChar(char16_t AValue);
  bool ReadOnly() const noexcept { return FModel.ReadOnly(); }
  void SetReadOnly(bool AValue) noexcept { FModel.SetReadOnly(AValue); }
  // Shown in the gray text colour while the edit is empty and has no focus.
  const UnicodeString& TextHint() const noexcept { return FTextHint; }
  void SetTextHint(const UnicodeString& AValue);

  // ---- Selection and editing ----
  int32_t SelStart() const noexcept { return FModel.SelStart(); }
  // Past the text clamps; the selection collapses there.
  void SetSelStart(int32_t AValue);
  int32_t SelLength() const noexcept { return FModel.SelLength(); }
  void SetSelLength(int32_t AValue);
  UnicodeString SelText() const { return UnicodeString(FModel.SelText()); }
  // Replaces the selection (EM_REPLACESEL: read-only or not, within MaxLength).
  void SetSelText(std::u16string_view AValue);
  void SelectAll();
  void ClearSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  bool CanUndo() const noexcept { return FModel.CanUndo(); }
  void Undo();
  void ClearUndo() noexcept { FModel.ClearUndo(); }
  // Whether the context menu offers a command now, and running it.
  bool CommandEnabled(TEditCommand ACommand) const;
  void ExecuteCommand(TEditCommand ACommand);
  const TEditModel& Model() const noexcept { return FModel; }

  // ---- Geometry, in client coordinates ----
  // Where the caret stands before the unit APosition.
  int32_t PositionToX(int32_t APosition);
  // The character boundary nearest X.
  int32_t XToPosition(int32_t X);
  // The height of a line of the font.
  int32_t TextHeight();

  // Every change of the text, the program's included, once; none for the same text.
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  // The colour of TextHint, and of the text while disabled.
  virtual TColor GrayTextColor();
  // The mask the model keeps; what TCustomMaskEdit sets.
  void SetModelMask(std::u16string_view AMask);

  // With AutoSize the height is the font's line.
  bool CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) override;
  void Paint() override;
  void Resize() override;
  // The window's own handling: focus and caret, keys, characters, the mouse, the cursor.
  void DefaultHandler(TMessage& AMessage) override;
  void CMTextChanged(TMessage& AMessage) override;
  void CMFontChanged(TMessage& AMessage) override;
  void CMEnabledChanged(TMessage& AMessage) override;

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
  HDC MeasureDC();
  int32_t TextOrigin();
  int32_t CaretWidth() const;
  bool SelectionShown();
  // After the model changed: the control's text follows, the caret is kept in view and shown,
  // the edit repaints, and a new text is announced.
  void ModelChanged(bool ATextChanged);
  void ScrollToCaret();
  void UpdateCaret();
  // False for a key the edit leaves to the window's default.
  bool KeyPressed(uint16_t AKey, TShiftState AShift);
  void CharTyped(char16_t AChar);
  void MousePressed(const TPoint& P, bool ADouble, TShiftState AShift);
  void MouseDragged(const TPoint& P);
  void EndDrag();
  void DragScrollTick();
  void FocusGained();
  void FocusLost();

  TEditModel FModel;
  TLayout FLayout;
  HDC FMeasureDC = nullptr;
  UnicodeString FTextHint;
  TAlignment FAlignment = taLeftJustify;
  char16_t FPasswordChar = 0;
  int32_t FScrollX = 0;
  bool FAutoSelect = true;
  bool FHideSelection = true;
  bool FSyncingText = false;  // the control's text follows the model: no CM_TEXTCHANGED of ours
  bool FFocusByMouse = false;
  bool FDragging = false;
  bool FHasCaret = false;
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
