#pragma once
// What the edit and the memo share of their commands: the keys that run them and what each does to
// the model and the clipboard (CF_UNICODETEXT).

#include <cstdint>

#include "Platform/Controls/EditModel.h"
#include "Platform/Windows/ShiftState.h"

// What an edit's context menu offers.
enum TEditCommand : uint8_t { ecUndo, ecCut, ecCopy, ecPaste, ecDelete, ecSelectAll };

// The command a key runs: Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+Z, Ctrl+Insert (copy),
// Shift+Insert (paste) and Shift+Delete (cut, with or without Ctrl). Ctrl means Ctrl without Alt: AltGr, which comes as
// Ctrl+Alt, types its character. False for any other key.
bool EditCommandOfKey(uint16_t AKey, TShiftState AShift, TEditCommand& ACommand);
// Whether the command applies now: Undo after an edit, Cut and Delete with a selection of a
// writable model, Copy with a selection, Paste into a writable model with text on the clipboard,
// Select All unless everything is selected. ACanCopy false (a password) refuses Cut and Copy.
bool EditCommandEnabled(const TEditModel& AModel, TEditCommand ACommand, bool ACanCopy);
// Runs the command where it applies; answers whether the text changed.
bool RunEditCommand(TEditModel& AModel, TEditCommand ACommand, bool ACanCopy);
