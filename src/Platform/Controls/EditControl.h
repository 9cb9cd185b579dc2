#pragma once
// What the single-line edit and the memo share (TCustomEditControl): a model of their text
// (EditModel.h) fed keys, characters, the mouse and the clipboard; the caret while focused; the
// selection shown as HideSelection says; a drag that selects, and scrolls on a 100 ms timer while
// the pointer stays beyond an edge; the commands and their keys (EditCommands.h). Each control
// lays its text out, draws it and says where a point falls in it.
//
// The window's own handling: WM_GETDLGCODE claims the arrows and characters (Tab, Enter and Escape
// are the form's unless a control claims more); the I-beam over the text; WM_KEYDOWN (after
// KeyDown): the command keys, Left and Right by characters (with Ctrl by words), Delete, then the
// control's own keys; WM_CHAR (after KeyPress): Backspace deletes, the rest is typed; a press
// places the caret (Shift extends) and starts a drag, a double click selects the word under the
// pointer; the focus brings the caret and takes it away.

#include <cstdint>
#include <string_view>

#include "Platform/Controls/Controls.h"
#include "Platform/Controls/EditCommands.h"
#include "Platform/Controls/EditModel.h"
#include "Platform/System/Delegates.h"

class TCustomEditControl : public TCustomControl {
  ZRL_CLASS(TCustomEditControl, TCustomControl)

 public:
  explicit TCustomEditControl(TComponent* AOwner);
  ~TCustomEditControl() override;

  // ---- Properties ----
  // The selection shows only while the control has the focus.
  bool HideSelection() const noexcept { return FHideSelection; }
  void SetHideSelection(bool AValue);
  // UTF-16 units; 0: no limit.
  int32_t MaxLength() const noexcept { return FModel.MaxLength(); }
  void SetMaxLength(int32_t AValue) noexcept { FModel.SetMaxLength(AValue); }
  // Still moves, selects and copies.
  bool ReadOnly() const noexcept { return FModel.ReadOnly(); }
  void SetReadOnly(bool AValue) noexcept { FModel.SetReadOnly(AValue); }

  // ---- Selection and editing ----
  int32_t SelStart() const noexcept { return FModel.SelStart(); }
  // Past the text clamps; the selection collapses there.
  void SetSelStart(int32_t AValue);
  int32_t SelLength() const noexcept { return FModel.SelLength(); }
  void SetSelLength(int32_t AValue);
  UnicodeString SelText() const { return UnicodeString(FModel.SelText()); }
  // Replaces the selection (EM_REPLACESEL: within MaxLength; nothing while read-only).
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
  // Virtual: an edit may refuse a command's result (a number edit refuses text that is no number).
  virtual void ExecuteCommand(TEditCommand ACommand);
  const TEditModel& Model() const noexcept { return FModel; }

  // Every change of the text, the program's included, once; none for the same text.
  TNotifyEvent OnChange;

 protected:
  TEditModel& EditModel() noexcept { return FModel; }
  virtual void Change();
  // The colour of the text while disabled (and of the edit's hint).
  virtual TColor GrayTextColor();
  // Whether the text may leave the control: copy and cut (a password's may not).
  virtual bool CanCopy() const { return true; }

  // After the model changed: the control follows (AChanged: its text changed), keeps the caret in
  // view, repaints, and announces a new text.
  virtual void ModelChanged(bool AChanged) = 0;
  // The control's own keys after the shared ones; false leaves the key to the window's default.
  virtual bool KeyPressed(uint16_t AKey, TShiftState AShift) = 0;
  // The caret to the character boundary nearest P; AExtend keeps the anchor.
  virtual void CaretToPoint(const TPoint& P, bool AExtend) = 0;
  // The character under P (a line's last right of its end), for a double click.
  virtual int32_t CharacterAtPoint(const TPoint& P) = 0;
  // Whether P lies beyond an edge the text scrolls past while a drag holds it there; a tick of
  // that scrolling, P the pointer.
  virtual bool BeyondEdge(const TPoint& P) = 0;
  virtual void DragScroll(const TPoint& P) = 0;
  // The caret's height, and its place (while there is a caret).
  virtual int32_t CaretHeight() = 0;
  virtual void UpdateCaret() = 0;
  // The focus came (from a click: AByMouse): the caret is made, the control follows the model.
  virtual void FocusGained(bool AByMouse);
  virtual void FocusLost();

  HDC MeasureDC();
  int32_t CaretWidth() const;
  bool HasCaret() const noexcept { return FHasCaret; }
  bool SelectionShown();
  bool Dragging() const noexcept { return FDragging; }
  void EndDrag();

  // The window's own handling: focus and caret, keys, characters, the mouse, the cursor.
  void DefaultHandler(TMessage& AMessage) override;
  void CMEnabledChanged(TMessage& AMessage) override;

 private:
  bool SharedKeyPressed(uint16_t AKey, TShiftState AShift);
  void CharTyped(char16_t AChar);
  void MousePressed(const TPoint& P, bool ADouble, TShiftState AShift);
  void MouseDragged(const TPoint& P);
  void DragScrollTick();

  TEditModel FModel;
  HDC FMeasureDC = nullptr;
  bool FHideSelection = true;
  bool FFocusByMouse = false;  // the focus comes from a press
  bool FDragging = false;
  bool FHasCaret = false;
};
