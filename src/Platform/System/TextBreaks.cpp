/*
 * Finds character and word boundaries by running ICU break iterators over the caller's text. Every
 * query points an iterator kept by the calling thread at its text, so threads share nothing and
 * need no lock. Character moves ask ICU directly for the neighbouring boundary, while word moves
 * list all word breaks of the text, drop the segments of pure white space and scan the starts that
 * are left.
 */
#include "Platform/System/TextBreaks.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

#include "Platform/System/Exceptions.h"

namespace {
struct TBreakCloser {
  void operator()(UBreakIterator* AIterator) const noexcept { ubrk_close(AIterator); }
};
using TBreakPtr = std::unique_ptr<UBreakIterator, TBreakCloser>;

// One iterator of each kind per thread, kept open: opening one loads ICU's rules.
UBreakIterator* ThreadIterator(TTextBreakKind AKind, std::u16string_view AText) {
  thread_local TBreakPtr iterators[2];
  TBreakPtr& slot = iterators[AKind == TTextBreakKind::Word ? 1 : 0];
  UErrorCode error = U_ZERO_ERROR;
  if (!slot) {
    slot.reset(ubrk_open(AKind == TTextBreakKind::Word ? UBRK_WORD : UBRK_CHARACTER, "", nullptr, 0, &error));
    if (U_FAILURE(error) || !slot) throw EOutOfMemory(u"Out of memory");
  }
  // ICU refers to the text instead of copying it, so the iterator is usable only while AText's
  // buffer lives and until this thread's next call for the same kind.
  ubrk_setText(slot.get(), AText.data(), static_cast<int32_t>(AText.size()), &error);
  if (U_FAILURE(error)) throw EOutOfMemory(u"Out of memory");
  return slot.get();
}

int32_t Clamp(std::u16string_view AText, int32_t AOffset) noexcept {
  return std::clamp(AOffset, 0, static_cast<int32_t>(AText.size()));
}

// Whether the segment from AStart holds anything but white space.
bool StartsWord(std::u16string_view AText, int32_t AStart, int32_t AEnd) {
  // U16_NEXT moves i itself, by two units for a surrogate pair, hence no increment here.
  for (int32_t i = AStart; i < AEnd;) {
    UChar32 code;
    U16_NEXT(AText.data(), i, AEnd, code);
    if (!u_isUWhiteSpace(code)) return true;
  }
  return false;
}

std::vector<int32_t> WordStarts(std::u16string_view AText) {
  const std::vector<int32_t> breaks = TextBreaks(AText, TTextBreakKind::Word);
  std::vector<int32_t> starts;
  // The last break ends the text and begins no segment: "ab cd" breaks at 0, 2, 3 and 5, and its
  // starts are 0 and 3.
  for (size_t i = 0; i + 1 < breaks.size(); ++i)
    if (StartsWord(AText, breaks[i], breaks[i + 1])) starts.push_back(breaks[i]);
  return starts;
}
}  // namespace

std::vector<int32_t> TextBreaks(std::u16string_view AText, TTextBreakKind AKind) {
  std::vector<int32_t> result{0};
  if (AText.empty()) return result;
  UBreakIterator* iterator = ThreadIterator(AKind, AText);
  // Iteration begins at 0 and ubrk_next answers the boundary after it, so 0 is put in beforehand.
  for (int32_t at = ubrk_next(iterator); at != UBRK_DONE; at = ubrk_next(iterator)) result.push_back(at);
  return result;
}

int32_t NextCharacterBoundary(std::u16string_view AText, int32_t AOffset) {
  const int32_t from = Clamp(AText, AOffset);
  if (from == static_cast<int32_t>(AText.size())) return from;
  const int32_t at = ubrk_following(ThreadIterator(TTextBreakKind::Character, AText), from);
  return at == UBRK_DONE ? static_cast<int32_t>(AText.size()) : at;
}

int32_t PreviousCharacterBoundary(std::u16string_view AText, int32_t AOffset) {
  const int32_t from = Clamp(AText, AOffset);
  if (from == 0) return 0;
  const int32_t at = ubrk_preceding(ThreadIterator(TTextBreakKind::Character, AText), from);
  return at == UBRK_DONE ? 0 : at;
}

int32_t NextWordStart(std::u16string_view AText, int32_t AOffset) {
  const int32_t from = Clamp(AText, AOffset);
  for (int32_t start : WordStarts(AText))
    if (start > from) return start;
  return static_cast<int32_t>(AText.size());
}

int32_t PreviousWordStart(std::u16string_view AText, int32_t AOffset) {
  const int32_t from = Clamp(AText, AOffset);
  const std::vector<int32_t> starts = WordStarts(AText);
  for (auto it = starts.rbegin(); it != starts.rend(); ++it)
    if (*it < from) return *it;
  return 0;
}
