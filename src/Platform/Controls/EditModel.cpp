/*
 * Keeps an edit's text, its selection and one undo step consistent with each other. Typing,
 * pasting and replacing go through Replace or, under a mask, ReplaceMasked, and from there into
 * Edit, which records the undo step; SetText and ReplaceRange bypass that and drop the step. Under
 * a mask FText holds the displayed text, literals and blanks included, and Text() derives the
 * saved form. Code that writes FText must also call Changed with the start and the removed and
 * inserted lengths.
 */
#include "Platform/Controls/EditModel.h"

#include "Platform/System/TextBreaks.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t AChar) noexcept { return AChar >= 0xD800 && AChar <= 0xDBFF; }
bool IsLowSurrogate(char16_t AChar) noexcept { return AChar >= 0xDC00 && AChar <= 0xDFFF; }
bool IsControl(char16_t AChar) noexcept { return AChar < 0x20 || AChar == 0x7F; }
// CR, LF, VT, FF, NEL and the Unicode line and paragraph separators.
bool IsLineBreak(char16_t AChar) noexcept {
  return AChar == u'\r' || AChar == u'\n' || AChar == 0x0B || AChar == 0x0C || AChar == 0x85 || AChar == 0x2028 ||
         AChar == 0x2029;
}

}  // namespace

UnicodeString WholeText(std::u16string_view AText) {
  UnicodeString result(AText);
  for (size_t i = 0; i < result.size(); ++i) {
    if (IsHighSurrogate(result[i]) && i + 1 < result.size() && IsLowSurrogate(result[i + 1]))
      ++i;
    else if (IsHighSurrogate(result[i]) || IsLowSurrogate(result[i]))
      result[i] = kReplacement;
  }
  return result;
}

UnicodeString SingleLineText(std::u16string_view AText) {
  // The length 3 is given because the set ends in a NUL. Without a match npos is cut to the size
  // and the whole text stays; "ab", CR LF, "cd" gives "ab".
  return WholeText(AText.substr(0, std::min(AText.find_first_of(std::u16string_view(u"\r\n\0", 3)), AText.size())));
}

UnicodeString MultiLineText(std::u16string_view AText) {
  UnicodeString result;
  result.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    if (IsLineBreak(c)) {
      // CR LF is one break, not two. A lone LF becomes CR LF as well, so "a", LF, "b" grows from 3
      // units to 4.
      if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') ++i;
      result.append(u"\r\n");
    } else if (c == u'\t' || !IsControl(c)) {
      result.push_back(c);
    }
  }
  return WholeText(result);
}

// ==== TEditMask ====

TEditMask::TEditMask(std::u16string_view AMask) : FSource(AMask) {
  size_t i = 0;
  // Up to the first bare semicolon each character is a place: 0 takes a digit, others are
  // literals, and a backslash makes the next character a literal, even a 0 or a semicolon. A
  // backslash at the very end stands for itself.
  for (; i < AMask.size() && AMask[i] != u';'; ++i) {
    if (AMask[i] == u'\\' && i + 1 < AMask.size()) {
      FPlaces.push_back({false, AMask[++i]});
    } else {
      FPlaces.push_back({AMask[i] == u'0', AMask[i] == u'0' ? char16_t(0) : AMask[i]});
    }
  }
  if (i < AMask.size()) {
    // Two fields may follow: "00/00;0;_" leaves the literals out of the saved text and shows _ for
    // an empty place. A first field that is empty or starts with anything but 0 keeps the
    // literals.
    const std::u16string_view rest = AMask.substr(i + 1);
    FSavesLiterals = rest.empty() || rest[0] != u'0';
    const size_t second = rest.find(u';');
    if (second != std::u16string_view::npos && second + 1 < rest.size()) FBlank = rest[second + 1];
  }
}

bool TEditMask::Accepts(int32_t APlace, char16_t AChar) const {
  return APlace >= 0 && APlace < Length() && IsInput(APlace) && AChar >= u'0' && AChar <= u'9';
}

UnicodeString TEditMask::BlankText() const {
  UnicodeString result;
  result.reserve(FPlaces.size());
  for (const TPlace& place : FPlaces) result.push_back(place.Input ? FBlank : place.Literal);
  return result;
}

UnicodeString TEditMask::Format(std::u16string_view AText) const {
  UnicodeString result = BlankText();
  size_t next = 0;
  for (int32_t place = 0; place < Length(); ++place) {
    // With saved literals the text lines up place by place ("12/34"); without them next counts
    // input places alone ("1234"). A character that is no digit leaves its place blank but is used
    // up, so "1 34" shows as "1_/34" when the blank is _.
    const size_t from = FSavesLiterals ? static_cast<size_t>(place) : next;
    if (!IsInput(place) || from >= AText.size()) continue;
    if (Accepts(place, AText[from])) result[static_cast<size_t>(place)] = AText[from];
    ++next;
  }
  return result;
}

UnicodeString TEditMask::Unformat(std::u16string_view AEditText) const {
  UnicodeString result;
  for (int32_t place = 0; place < Length() && place < static_cast<int32_t>(AEditText.size()); ++place) {
    const char16_t c = AEditText[static_cast<size_t>(place)];
    // A blank is saved as a space, so the digits after it keep their places when Format reads the
    // text back.
    if (IsInput(place))
      result.push_back(c == FBlank ? u' ' : c);
    else if (FSavesLiterals)
      result.push_back(c);
  }
  return result;
}

// ==== TEditModel ====

UnicodeString TEditModel::Text() const { return FMask.Empty() ? FText : FMask.Unformat(FText); }

UnicodeString TEditModel::Normalized(std::u16string_view AText) const {
  return FMultiLine ? MultiLineText(AText) : WholeText(AText);
}

bool TEditModel::SetText(std::u16string_view AText) {
  UnicodeString text = FMask.Empty() ? Normalized(AText) : FMask.Format(AText);
  const bool changed = text != FText;
  Changed(0, Length(), static_cast<int32_t>(text.size()));
  FText = std::move(text);
  FAnchor = FCaret = 0;
  FPendingHigh = 0;
  ClearUndo();
  return changed;
}

void TEditModel::SetMultiLine(bool AValue) {
  if (FMultiLine == AValue) return;
  FMultiLine = AValue;
  SetText(UnicodeString(FText));
}

void TEditModel::SetMask(std::u16string_view AMask) {
  // Read under the old mask, before it goes: when neither mask saves literals, "12/34" is taken as
  // "1234" and shows as "12-34" under 00-00.
  const UnicodeString text = Text();
  FMask = TEditMask(AMask);
  SetText(text);
}

int32_t TEditModel::Snap(int32_t APosition) const noexcept {
  const int32_t at = std::clamp(APosition, 0, Length());
  if (at > 0 && at < Length() && IsLowSurrogate(FText[static_cast<size_t>(at)]) &&
      IsHighSurrogate(FText[static_cast<size_t>(at - 1)]))
    return at - 1;
  // A line break is one character: never between its CR and its LF.
  if (FMultiLine && at > 0 && at < Length() && FText[static_cast<size_t>(at)] == u'\n' &&
      FText[static_cast<size_t>(at - 1)] == u'\r')
    return at - 1;
  return at;
}

void TEditModel::SetSelection(int32_t AAnchor, int32_t ACaret) {
  FAnchor = Snap(AAnchor);
  FCaret = Snap(ACaret);
  // Setting the selection ends the typing run, so the next character starts a new undo step.
  FTyping = false;
}

void TEditModel::SetCaret(int32_t APosition, bool AExtend) { SetSelection(AExtend ? FAnchor : APosition, APosition); }

void TEditModel::MoveCaret(TEditCaretMove AMove, bool AExtend) {
  int32_t to = FCaret;
  switch (AMove) {
    // Without AExtend a selection collapses to one of its ends instead of moving on: 2 to 5 goes
    // to 2 on a left move and to 5 on a right move.
    case ecmCharLeft: to = !AExtend && HasSelection() ? SelStart() : PreviousCharacterBoundary(FText, FCaret); break;
    case ecmCharRight: to = !AExtend && HasSelection() ? SelEnd() : NextCharacterBoundary(FText, FCaret); break;
    case ecmWordLeft: to = PreviousWordStart(FText, FCaret); break;
    case ecmWordRight: to = NextWordStart(FText, FCaret); break;
    case ecmHome: to = 0; break;
    case ecmEnd: to = Length(); break;
  }
  SetCaret(to, AExtend);
}

std::pair<int32_t, int32_t> TEditModel::WordAt(int32_t APosition) const {
  if (FText.empty()) return {0, 0};
  // A position at the end counts as the last character. With breaks 0, 2, 3 and 5, position 3
  // answers 3 to 5.
  const int32_t at = std::clamp(APosition, 0, Length() - 1);
  const std::vector<int32_t> breaks = TextBreaks(FText, TTextBreakKind::Word);
  for (size_t i = 0; i + 1 < breaks.size(); ++i)
    if (at < breaks[i + 1]) return {breaks[i], breaks[i + 1]};
  return {0, Length()};
}

UnicodeString TEditModel::TakePending() {
  if (!FPendingHigh) return {};
  FPendingHigh = 0;
  return UnicodeString(1, kReplacement);
}

bool TEditModel::TypeCharacter(char16_t AChar) {
  if (FReadOnly) {
    FPendingHigh = 0;
    return false;
  }
  UnicodeString text;
  // A surrogate pair comes in two calls: the high half waits in FPendingHigh, and the low half
  // completes it as one edit. A high half left alone becomes U+FFFD when the next character comes.
  if (IsLowSurrogate(AChar) && FPendingHigh) {
    text = {FPendingHigh, AChar};
    FPendingHigh = 0;
  } else {
    text = TakePending();
    if (IsHighSurrogate(AChar))
      FPendingHigh = AChar;
    else if (IsLowSurrogate(AChar))
      text.push_back(kReplacement);
    else if (FMultiLine && IsLineBreak(AChar))
      text.append(u"\r\n");
    else if (!IsControl(AChar))
      text.push_back(AChar);
  }
  if (text.empty()) return false;
  return FMask.Empty() ? Replace(text, true) : ReplaceMasked(text, true);
}

bool TEditModel::Paste(std::u16string_view AText) {
  FPendingHigh = 0;
  if (FReadOnly) return false;
  const UnicodeString text = FMultiLine ? MultiLineText(AText) : SingleLineText(AText);
  return FMask.Empty() ? Replace(text, false) : ReplaceMasked(text, false);
}

bool TEditModel::ReplaceSelection(std::u16string_view AText) {
  FPendingHigh = 0;
  if (FReadOnly) return false;
  return FMask.Empty() ? Replace(Normalized(AText), false) : ReplaceMasked(AText, false);
}

bool TEditModel::ReplaceRange(int32_t AStart, int32_t ALength, std::u16string_view AText) {
  FPendingHigh = 0;
  const int32_t start = Snap(AStart);
  // Summed in 64 bits, so a start of 5 with the largest length reaches the end of the text instead
  // of overflowing.
  const int32_t end =
      Snap(static_cast<int32_t>(std::min<int64_t>(int64_t{std::max(AStart, 0)} + std::max(ALength, 0), Length())));
  const UnicodeString text = Normalized(AText);
  // The undo step's offsets refer to the text before this change, so the step cannot be kept.
  ClearUndo();
  FAnchor = FCaret = start + static_cast<int32_t>(text.size());
  if (end == start && text.empty()) return false;
  Changed(start, end - start, static_cast<int32_t>(text.size()));
  FText.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
  return true;
}

bool TEditModel::DeleteSelection() {
  FPendingHigh = 0;
  if (FReadOnly || !HasSelection()) return false;
  return FMask.Empty() ? Replace({}, false) : ReplaceMasked({}, false);
}

bool TEditModel::DeleteBackward() {
  if (HasSelection() || FReadOnly) return DeleteSelection();
  FPendingHigh = 0;
  if (FCaret == 0) return false;
  if (!FMask.Empty()) {
    // Literals are stepped over: in "12/34" with the caret at 3, the 2 is blanked and the caret
    // goes to 1. Places are blanked, not removed, because the text must keep the mask's length.
    int32_t place = FCaret - 1;
    while (place >= 0 && !FMask.IsInput(place)) --place;
    if (place < 0) return false;
    const bool changed = FText[static_cast<size_t>(place)] != FMask.Blank();
    Edit(place, 1, UnicodeString(1, FMask.Blank()), false);
    FAnchor = FCaret = place;
    return changed;
  }
  // One code point: a pair goes whole, a mark goes before its base.
  const int32_t from = Snap(FCaret - 1);
  Edit(from, FCaret - from, {}, false);
  FAnchor = FCaret = from;
  return true;
}

bool TEditModel::DeleteForward() {
  if (HasSelection() || FReadOnly) return DeleteSelection();
  FPendingHigh = 0;
  if (!FMask.Empty()) {
    int32_t place = FCaret;
    while (place < Length() && !FMask.IsInput(place)) ++place;
    if (place >= Length()) return false;
    const bool changed = FText[static_cast<size_t>(place)] != FMask.Blank();
    Edit(place, 1, UnicodeString(1, FMask.Blank()), false);
    return changed;
  }
  if (FCaret == Length()) return false;
  const int32_t to = NextCharacterBoundary(FText, FCaret);
  Edit(FCaret, to - FCaret, {}, false);
  FAnchor = FCaret;
  return true;
}

bool TEditModel::Undo() {
  FPendingHigh = 0;
  if (!FUndo || FReadOnly) return false;
  TUndo back = std::move(*FUndo);
  // Taken before it is overwritten, since it becomes the Replaced text of the step that undoes
  // this undo.
  UnicodeString now = FText.substr(static_cast<size_t>(back.Start), static_cast<size_t>(back.Length));
  const bool changed = now != back.Replaced;
  FText.replace(static_cast<size_t>(back.Start), static_cast<size_t>(back.Length), back.Replaced);
  Changed(back.Start, back.Length, static_cast<int32_t>(back.Replaced.size()));
  // A second undo brings the edit back.
  FUndo = TUndo{back.Start, static_cast<int32_t>(back.Replaced.size()), std::move(now), FAnchor, FCaret};
  // Comes last: the new step above has to hold the present selection, and Snap has to see the
  // restored text.
  FAnchor = Snap(back.Anchor);
  FCaret = Snap(back.Caret);
  FTyping = false;
  return changed;
}

void TEditModel::ClearUndo() noexcept {
  FUndo.reset();
  FTyping = false;
}

// Callers move the caret after this call, because the step stores the selection from before the
// edit. Typing "abc" at 0 opens a step of length 1 and extends it to 3, so one undo removes all
// three. Under a mask the length stays and Replaced keeps the text from before the run. FTyping
// ends up false; only the typing paths set it again.
void TEditModel::Edit(int32_t AStart, int32_t ARemoved, std::u16string_view AInserted, bool ATyping) {
  const auto inserted = static_cast<int32_t>(AInserted.size());
  // Typing goes on where it ended: right after the step's text, or (a mask's) over the same part.
  const bool continues = ATyping && FTyping && FCaret == FTypingEnd && !HasSelection() && FUndo &&
                         ((ARemoved == 0 && AStart == FUndo->Start + FUndo->Length) ||
                          (AStart == FUndo->Start && ARemoved == FUndo->Length));
  if (!continues)
    FUndo = TUndo{AStart, inserted, FText.substr(static_cast<size_t>(AStart), static_cast<size_t>(ARemoved)), FAnchor, FCaret};
  else if (ARemoved == 0)
    FUndo->Length += inserted;
  else
    FUndo->Length = inserted;
  FText.replace(static_cast<size_t>(AStart), static_cast<size_t>(ARemoved), AInserted);
  Changed(AStart, ARemoved, inserted);
  FTyping = false;
}

UnicodeString TEditModel::FitRoom(std::u16string_view AText) const {
  if (FMaxLength <= 0) return UnicodeString(AText);
  // The selection's own units count as free: a limit of 10, a text of 9 and a selection of 2 leave
  // room for 3. A text already over the limit can make this negative.
  const int64_t room = int64_t{FMaxLength} - (Length() - SelLength());
  if (room >= static_cast<int64_t>(AText.size())) return UnicodeString(AText);
  if (room <= 0) return {};
  // At the last character boundary that fits: never half a pair, never a base without its marks.
  int32_t cut = 0;
  for (const int32_t at : TextBreaks(AText, TTextBreakKind::Character))
    if (at <= room) cut = at;
  return UnicodeString(AText.substr(0, static_cast<size_t>(cut)));
}

bool TEditModel::Replace(std::u16string_view AText, bool ATyping) {
  const UnicodeString fitted = FitRoom(AText);
  // Text that does not fit at all changes nothing, not even the selection it would replace.
  if (fitted.empty() && (!AText.empty() || !HasSelection())) return false;
  const int32_t start = SelStart();
  Edit(start, SelLength(), fitted, ATyping);
  FAnchor = FCaret = start + static_cast<int32_t>(fitted.size());
  // Set after Edit, which clears it; together with FTypingEnd it lets the next character join this
  // undo step.
  FTyping = ATyping;
  FTypingEnd = FCaret;
  return true;
}

bool TEditModel::ReplaceMasked(std::u16string_view AText, bool ATyping) {
  // Works on a copy, so refused text leaves the model untouched. Selected input places are blanked
  // while the literals stay.
  UnicodeString next = FText;
  for (int32_t place = SelStart(); place < SelEnd(); ++place)
    if (FMask.IsInput(place)) next[static_cast<size_t>(place)] = FMask.Blank();
  int32_t at = SelStart();
  bool taken = false;
  bool placed = false;
  // With mask 00/00 and the caret at 0, "12/34" fills places 0 and 1, the slash steps over the
  // literal at 2, and 3 and 4 fill the rest. "1234" ends the same, as a digit passes the literal
  // by. A character its place does not accept is skipped; once no input place is left, the rest is
  // dropped.
  for (const char16_t c : AText) {
    // A literal typed where it stands (or before it) steps over it.
    int32_t place = at;
    while (place < Length() && !FMask.IsInput(place) && FMask.Literal(place) != c) ++place;
    if (place < Length() && !FMask.IsInput(place)) {
      at = place + 1;
      taken = true;
      continue;
    }
    place = at;
    while (place < Length() && !FMask.IsInput(place)) ++place;
    if (place >= Length()) break;
    if (!FMask.Accepts(place, c)) continue;
    next[static_cast<size_t>(place)] = c;
    at = place + 1;
    taken = placed = true;
  }
  // A character no place takes changes nothing at all.
  if (!AText.empty() && !taken) return false;
  // After a digit the caret passes the literals that follow, so typing "12" leaves it at 3. A
  // deletion places nothing and leaves it at the selection's start.
  if (placed)
    while (at < Length() && !FMask.IsInput(at)) ++at;
  // Compared before Edit overwrites FText. Stepping over a literal alone gives false, though the
  // caret moves.
  const bool changed = next != FText;
  // A mask's text keeps its length: the step is the whole of it.
  Edit(0, Length(), next, ATyping);
  FAnchor = FCaret = at;
  FTyping = ATyping;
  FTypingEnd = FCaret;
  return changed;
}
