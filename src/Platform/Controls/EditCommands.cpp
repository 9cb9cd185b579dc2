/*
 * Turns a key into an edit command, tells whether a command applies, and runs it against the model
 * and the clipboard. RunEditCommand tests the conditions itself or leaves them to the model, so a
 * caller with a key need not ask EditCommandEnabled first. Its answer covers the text alone: a
 * copy or a new selection gives false.
 */
#include "Platform/Controls/EditCommands.h"

#include <utility>

#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/Input.h"

bool EditCommandOfKey(uint16_t AKey, TShiftState AShift, TEditCommand& ACommand) {
  const bool shift = AShift.Contains(ssShift);
  const bool ctrl = AShift.Contains(ssCtrl) && !AShift.Contains(ssAlt);
  // Ctrl is looked at before Shift, so Ctrl+Shift+Insert copies.
  if (AKey == VK_INSERT && (ctrl || shift)) {
    ACommand = ctrl ? ecCopy : ecPaste;
    return true;
  }
  if (AKey == VK_DELETE && shift) {
    ACommand = ecCut;
    return true;
  }
  static constexpr std::pair<uint16_t, TEditCommand> kCtrlKeys[] = {
      {'A', ecSelectAll}, {'C', ecCopy}, {'X', ecCut}, {'V', ecPaste}, {'Z', ecUndo}};
  // Shift is not looked at here: Ctrl+Shift+Z undoes as Ctrl+Z does.
  for (const auto& [key, command] : kCtrlKeys)
    if (ctrl && AKey == key) {
      ACommand = command;
      return true;
    }
  return false;
}

bool EditCommandEnabled(const TEditModel& AModel, TEditCommand ACommand, bool ACanCopy) {
  const bool selected = AModel.HasSelection();
  switch (ACommand) {
    case ecUndo: return AModel.CanUndo() && !AModel.ReadOnly();
    case ecCut: return selected && !AModel.ReadOnly() && ACanCopy;
    case ecCopy: return selected && ACanCopy;
    case ecPaste: return !AModel.ReadOnly() && IsClipboardFormatAvailable(CF_UNICODETEXT);
    case ecDelete: return selected && !AModel.ReadOnly();
    case ecSelectAll: return AModel.SelLength() < AModel.Length();
  }
  return false;
}

bool RunEditCommand(TEditModel& AModel, TEditCommand ACommand, bool ACanCopy) {
  switch (ACommand) {
    case ecUndo: return AModel.Undo();
    case ecCut:
      // The order matters: the selection is deleted only once SetClipboardText has answered true,
      // so text the clipboard refuses stays in the edit.
      return ACanCopy && !AModel.ReadOnly() && AModel.HasSelection() && SetClipboardText(AModel.SelText()) &&
             AModel.DeleteSelection();
    case ecCopy:
      if (ACanCopy && AModel.HasSelection()) SetClipboardText(AModel.SelText());
      return false;
    case ecPaste: {
      UnicodeString text;
      return !AModel.ReadOnly() && GetClipboardText(text) && AModel.Paste(text);
    }
    case ecDelete: return AModel.DeleteSelection();
    case ecSelectAll: AModel.SelectAll(); return false;
  }
  return false;
}
