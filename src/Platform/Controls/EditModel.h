#pragma once
// What an edit holds, as plain data: the text, the caret and the anchor of the selection, the
// length limit, one level of undo and an optional input mask. Nothing here knows of windows, fonts
// or the clipboard: the edit and the memo controls measure, draw and feed it keys.
//
// Positions count UTF-16 units from 0 and never fall inside a surrogate pair. Text comes in whole:
// a lone surrogate (typed, pasted or assigned) becomes U+FFFD; pasted text ends at its first line
// break or NUL and is cut to the room MaxLength leaves, at a character boundary; a position past the
// text is clamped, one inside a pair moves to the pair's start.
//
// A multi-line model (the memo's) keeps its line breaks, each as CR LF: every kind of break that is
// pasted or assigned becomes one, Enter types one, NULs and the other control characters but Tab
// go, and no position falls between a CR and its LF. A break counts 2 against MaxLength.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/System/Types.h"

// An input mask: '0' takes a digit, '\' makes the next character a literal, every other character
// is a literal. After the first ';' a '0' says the literals are not part of Text (anything else
// says they are); after the second ';' comes the character shown in a blank place ('_' when
// absent). "0000.00.00 00:00:00;1;_" is the date and time of the library's editors.
class TEditMask {
 public:
  TEditMask() = default;
  explicit TEditMask(std::u16string_view AMask);

  bool Empty() const noexcept { return FPlaces.empty(); }
  int32_t Length() const noexcept { return static_cast<int32_t>(FPlaces.size()); }
  const UnicodeString& Source() const noexcept { return FSource; }
  // Whether the place takes input (else it holds its literal).
  bool IsInput(int32_t APlace) const { return FPlaces[static_cast<size_t>(APlace)].Input; }
  char16_t Literal(int32_t APlace) const { return FPlaces[static_cast<size_t>(APlace)].Literal; }
  bool Accepts(int32_t APlace, char16_t AChar) const;
  char16_t Blank() const noexcept { return FBlank; }
  bool SavesLiterals() const noexcept { return FSavesLiterals; }
  // The edit text with every input place blank.
  UnicodeString BlankText() const;
  // The edit text AText stands for: with saved literals place by place, else input places in
  // order; a character a place does not take (a space among them) leaves it blank.
  UnicodeString Format(std::u16string_view AText) const;
  // Text of the edit text: blanks as spaces, the literals only when saved.
  UnicodeString Unformat(std::u16string_view AEditText) const;

 private:
  struct TPlace {
    bool Input = false;
    char16_t Literal = 0;
  };
  UnicodeString FSource;
  std::vector<TPlace> FPlaces;
  char16_t FBlank = u'_';
  bool FSavesLiterals = true;
};

enum TEditCaretMove : uint8_t { ecmCharLeft, ecmCharRight, ecmWordLeft, ecmWordRight, ecmHome, ecmEnd };

// What a change of the text replaced: ARemoved units from Start by AInserted ones.
struct TEditChange {
  int32_t Start = 0;
  int32_t Removed = 0;
  int32_t Inserted = 0;
};

class TEditModel {
 public:
  // ---- Text ----
  // As the edit shows it: with a mask, blanks as the mask's blank character.
  const UnicodeString& EditText() const noexcept { return FText; }
  // Without a mask the edit text; with one, blanks as spaces and literals only when saved.
  UnicodeString Text() const;
  // Takes the text as it is (lone surrogates made U+FFFD; with a mask, formatted to it; line
  // breaks and MaxLength are the paste's rules, not the program's); the caret goes to 0 and
  // nothing is left to undo. Answers whether the edit text changed.
  bool SetText(std::u16string_view AText);
  int32_t Length() const noexcept { return static_cast<int32_t>(FText.size()); }
  // UTF-16 units; 0 or less: no limit. A lower limit leaves a longer text as it is.
  int32_t MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(int32_t AValue) noexcept { FMaxLength = AValue; }
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool AValue) noexcept { FReadOnly = AValue; }
  // Keeps line breaks as CR LF (see above). Switching takes the text again.
  bool MultiLine() const noexcept { return FMultiLine; }
  void SetMultiLine(bool AValue);
  // The part of the text the last change replaced (everything for SetText), for a view that
  // lays out only what changed.
  const TEditChange& LastChange() const noexcept { return FLastChange; }
  const TEditMask& Mask() const noexcept { return FMask; }
  // The text is kept (formatted to the new mask); nothing is left to undo.
  void SetMask(std::u16string_view AMask);

  // ---- Selection: from the anchor to the caret ----
  int32_t Caret() const noexcept { return FCaret; }
  int32_t Anchor() const noexcept { return FAnchor; }
  int32_t SelStart() const noexcept { return std::min(FAnchor, FCaret); }
  int32_t SelEnd() const noexcept { return std::max(FAnchor, FCaret); }
  int32_t SelLength() const noexcept { return SelEnd() - SelStart(); }
  bool HasSelection() const noexcept { return FAnchor != FCaret; }
  std::u16string_view SelText() const { return std::u16string_view(FText).substr(SelStart(), SelLength()); }
  // Both clamped into the text and out of any pair.
  void SetSelection(int32_t AAnchor, int32_t ACaret);
  // The caret to APosition; the anchor goes with it unless AExtend.
  void SetCaret(int32_t APosition, bool AExtend);
  void SelectAll() { SetSelection(0, Length()); }
  // Character moves cross a surrogate pair or a base with its marks as one; word moves go to the
  // previous or next word start. Without AExtend a character move from a selection lands on its
  // near edge.
  void MoveCaret(TEditCaretMove AMove, bool AExtend);
  // The word (or run of spaces or punctuation) the character at APosition belongs to, as start
  // and end; at the end of the text the last one.
  std::pair<int32_t, int32_t> WordAt(int32_t APosition) const;

  // ---- Editing: each answers whether the text changed; nothing changes while read-only ----
  // A typed UTF-16 unit: a high surrogate waits for its low one and goes in with it; a lone one
  // becomes U+FFFD. Control characters type nothing, but any line break types one into a
  // multi-line model. Consecutive typing is one undo step.
  bool TypeCharacter(char16_t AChar);
  // Pasted text in place of the selection: up to its first line break or NUL (multi-line: every
  // line, breaks as CR LF), lone surrogates as U+FFFD, cut to the room MaxLength leaves. With a
  // mask each character is typed in turn.
  bool Paste(std::u16string_view AText);
  // Replaces the selection with AText as it is (made whole, within MaxLength): SelText's setter.
  bool ReplaceSelection(std::u16string_view AText);
  // The program's edit of part of the text (a memo's line): AText as SetText takes it in place of
  // ALength units from AStart (both kept in the text and out of pairs), read-only or not and past
  // MaxLength; the caret goes after it and nothing is left to undo.
  bool ReplaceRange(int32_t AStart, int32_t ALength, std::u16string_view AText);
  // The selection, else the character before the caret (a pair as one; a base keeps its marks
  // after the last of them goes).
  bool DeleteBackward();
  // The selection, else the character after the caret with its marks.
  bool DeleteForward();
  bool DeleteSelection();
  bool CanUndo() const noexcept { return FUndo.has_value(); }
  // Back to the text and selection before the last edit; a second undo brings the edit back.
  bool Undo();
  void ClearUndo() noexcept;

 private:
  // What undoing the last edit puts back: the text it replaced, in place of the Length units from
  // Start that stand there now, and the selection before it. Only the changed part is kept, so a
  // long text costs an edit no copy of itself.
  struct TUndo {
    int32_t Start = 0;
    int32_t Length = 0;
    UnicodeString Replaced;
    int32_t Anchor = 0;
    int32_t Caret = 0;
  };

  // ARemoved units from AStart replaced by AInserted, with what they were kept to undo; typing that
  // goes on where the last typing ended joins its undo step. Reported as the last change.
  void Edit(int32_t AStart, int32_t ARemoved, std::u16string_view AInserted, bool ATyping);
  // The selection replaced by AText, already whole; answers whether the text changed.
  bool Replace(std::u16string_view AText, bool ATyping);
  bool ReplaceMasked(std::u16string_view AText, bool ATyping);
  int32_t Snap(int32_t APosition) const noexcept;
  UnicodeString FitRoom(std::u16string_view AText) const;
  // The character a pending high surrogate leaves when nothing completes it.
  UnicodeString TakePending();
  // AText as this model keeps assigned text: made whole, and multi-line with its breaks as CR LF.
  UnicodeString Normalized(std::u16string_view AText) const;
  void Changed(int32_t AStart, int32_t ARemoved, int32_t AInserted) noexcept { FLastChange = {AStart, ARemoved, AInserted}; }

  UnicodeString FText;
  int32_t FAnchor = 0;
  int32_t FCaret = 0;
  int32_t FMaxLength = 0;
  bool FReadOnly = false;
  bool FMultiLine = false;
  TEditChange FLastChange;
  TEditMask FMask;
  std::optional<TUndo> FUndo;
  bool FTyping = false;     // the last edit typed at FTypingEnd: more typing joins its undo step
  int32_t FTypingEnd = 0;
  char16_t FPendingHigh = 0;
};

// AText with each lone surrogate replaced by U+FFFD.
UnicodeString WholeText(std::u16string_view AText);
// AText up to its first CR, LF or NUL, made whole.
UnicodeString SingleLineText(std::u16string_view AText);
// AText made whole, with every line break (CR LF, CR, LF, NEL, VT, FF, U+2028, U+2029) as CR LF and
// without NULs or the other control characters but Tab.
UnicodeString MultiLineText(std::u16string_view AText);
