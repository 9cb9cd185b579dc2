/*
 * Provides text helpers: conversion, search, comparison, splitting, case changes, time formatting,
 * pooled string builders and a matcher for several words. Whole-word search and replacement share
 * FindOccurrence. Natural order comes in two forms: LogicalCompareWith compares two texts
 * directly, while TZRLLogicalOrder first ranks the characters in use, so its texts go through Add
 * and then Prepare before Compare or AppendKey. A builder taken from TZRLStringBuilderManager::Get
 * is given back through Release, which keeps it for reuse when it is not too large.
 * TZRLSearchString holds its lock from BeginComparing to EndComparing, so those calls must come in
 * pairs.
 */
#include "ZRL/Base/ZRL.Utils.Strings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Platform/System/Encoding.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Parsers.h"

namespace {
constexpr size_t npos = std::u16string_view::npos;

bool IsWordSeparator(Char C) noexcept { return ParserDefaultDelimiters.find(C) != npos; }

// A null pointer or a length of 0 or less becomes an empty view, which spares the callers their
// own tests.
std::u16string_view View(const Char* P, int32_t ALength) noexcept {
  return P && ALength > 0 ? std::u16string_view(P, static_cast<size_t>(ALength)) : std::u16string_view();
}

// The next occurrence of ASubStr in AText at or after AFrom (0-based), ignoring case when asked;
// with AWholeWords a rejected occurrence is passed over as a whole. Folding never makes or unmakes
// a separator, so words are told apart in AText itself.
size_t FindOccurrence(std::u16string_view AText, std::u16string_view ASubStr, size_t AFrom, bool AIgnoreCase,
                      bool AWholeWords) {
  if (ASubStr.empty()) return npos;
  for (;;) {
    const size_t found = AIgnoreCase ? AnsiFindUpperCase(AText, ASubStr, AFrom) : AText.find(ASubStr, AFrom);
    if (found == npos || !AWholeWords) return found;
    const size_t end = found + ASubStr.size();
    const bool startsWord = found == 0 || IsWordSeparator(AText[found - 1]);
    const bool endsWord = end == AText.size() || IsWordSeparator(AText[end]);
    if (startsWord && endsWord) return found;
    // Searching for the word "ab" in "xabab ab" rejects the places 1 and 3, each time going on
    // behind the rejected text, and accepts 6 if the space is a separator.
    AFrom = end;
  }
}

// The digits of a run are compared by value: leading zeros do not count, then the longer run is the
// larger number, then the first differing digit decides. No run is too long for this.
int32_t CompareDigitRuns(std::u16string_view A, std::u16string_view B) {
  // Strips the leading zeros: "007" against "12" becomes "7" against "12", and the shorter run is
  // the smaller number. "0" and "00" both become empty and compare equal.
  const auto significant = [](std::u16string_view ARun) {
    size_t zeros = 0;
    while (zeros < ARun.size() && DigitValue(ARun[zeros]) == 0) ++zeros;
    return ARun.substr(zeros);
  };
  A = significant(A);
  B = significant(B);
  if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
  for (size_t i = 0; i < A.size(); ++i) {
    const int32_t a = DigitValue(A[i]);
    const int32_t b = DigitValue(B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

// IsDigit without a call for ASCII.
bool IsDigitChar(Char C) noexcept { return C < 0x80 ? C >= u'0' && C <= u'9' : IsDigit(C); }

// Moves the caller's pointer and length past the run, so that the comparison goes on with the
// first character behind it.
std::u16string_view TakeDigitRun(const Char*& P, int32_t& L) {
  const Char* start = P;
  while (L > 0 && IsDigitChar(*P)) {
    ++P;
    --L;
  }
  return std::u16string_view(start, static_cast<size_t>(P - start));
}

// Natural order with ACompareChars(P1, P2) ordering two single characters.
template <class TCompareChars>
int32_t LogicalCompareWith(const Char* P1, const Char* P2, int32_t L1, int32_t L2, TCompareChars ACompareChars) {
  // Equal characters that are no digits compare equal one by one: the common run of them goes at once.
  while (L1 > 0 && L2 > 0 && *P1 == *P2 && !IsDigitChar(*P1)) {
    // Equal digits must not be skipped here, because a run counts as a whole: without their common
    // "1", "10" and "100" would leave "0" and "00", which compare equal.
    ++P1, --L1;
    ++P2, --L2;
  }
  while (L1 > 0) {
    if (L2 <= 0) return 1;
    int32_t step;
    // Numbers are compared when both sides stand at a digit, so "file9" comes before "file10". A
    // digit against any other character is compared as a single character.
    if (IsDigitChar(*P1) && IsDigitChar(*P2)) {
      const std::u16string_view run1 = TakeDigitRun(P1, L1);
      const std::u16string_view run2 = TakeDigitRun(P2, L2);
      step = CompareDigitRuns(run1, run2);
    } else {
      step = ACompareChars(P1, P2);
      ++P1, --L1;
      ++P2, --L2;
    }
    if (step != 0) return step;
  }
  // One text has run out with no difference found: the one with characters left is the larger, and
  // two finished texts are equal.
  return L2 > 0 ? -1 : 0;
}

// Upper-cases the character at AIndex of S (both halves of a surrogate pair); answers whether that
// changed it.
bool UpperCaseAt(UnicodeString& S, size_t AIndex) {
  // A high half followed by a low half is one character and is folded as a pair, since neither
  // half is a letter by itself.
  const bool pair = AIndex + 1 < S.size() && (S[AIndex] & 0xFC00) == 0xD800 && (S[AIndex + 1] & 0xFC00) == 0xDC00;
  const std::u16string_view original = std::u16string_view(S).substr(AIndex, pair ? 2 : 1);
  const UnicodeString upper = AnsiUpperCase(original);
  if (upper == original) return false;
  // Written over the original in place, so the upper-case form must have as many code units as the
  // original.
  std::copy(upper.begin(), upper.end(), S.begin() + static_cast<std::ptrdiff_t>(AIndex));
  return true;
}

// N with at least AMinDigits digits.
void AppendPadded(TStringBuilder& ABuilder, int64_t N, int32_t AMinDigits) {
  // Counts the digits of N, which must not be negative: 7 with a minimum of 3 has one digit, gets
  // two zeros in front and reads "007".
  int32_t digits = 1;
  for (int64_t rest = N / 10; rest > 0; rest /= 10) ++digits;
  ABuilder.Append(u'0', AMinDigits - digits).Append(N);
}

struct TTimePartUnit {
  TZRLFormatTimePart Part;
  int64_t Seconds;
};
// Largest first, as they are written.
constexpr TTimePartUnit kTimeUnits[] = {{ftpDays, 86400}, {ftpHours, 3600}, {ftpMinutes, 60}, {ftpSeconds, 1}};

// Builders are freed where nothing can raise: the pool's end and a release from a destructor.
void FreeBuilder(TStringBuilder* ABuilder) noexcept {
  try {
    Free(ABuilder);
  } catch (...) {
    ReportTeardownError();
  }
}

// The builders waiting for reuse. The slots are only ever swapped atomically, so a builder is never
// handed to two callers.
class TStringBuilderPool {
 public:
  // A builder of this capacity or more is freed instead of kept, so that one huge text does not
  // hold its memory in the pool.
  static constexpr int32_t MaxPooledCapacity = 1048576;

  static TStringBuilderPool& Instance() {
    static TStringBuilderPool pool;
    return pool;
  }
  ~TStringBuilderPool() {
    for (std::atomic<TStringBuilder*>& slot : FSlots) FreeBuilder(slot.exchange(nullptr));
  }

  TStringBuilder* Take() noexcept {
    for (std::atomic<TStringBuilder*>& slot : FSlots) {
      // The exchange empties the slot in the same step that reads it, so two threads cannot both
      // get the builder. When every slot is found empty the answer is null and Get makes a new
      // one.
      if (TStringBuilder* builder = slot.exchange(nullptr)) return builder;
    }
    return nullptr;
  }
  // Pushes ABuilder in at the front; answers what falls out at the back.
  TStringBuilder* Put(TStringBuilder* ABuilder) noexcept {
    // Each builder moves one slot back until an empty slot takes one: putting C before A and B
    // gives C, A, B. With all four slots full the last builder is the answer, and the caller must
    // free it.
    for (std::atomic<TStringBuilder*>& slot : FSlots) {
      ABuilder = slot.exchange(ABuilder);
      if (!ABuilder) break;
    }
    return ABuilder;
  }

 private:
  TStringBuilderPool() = default;
  std::atomic<TStringBuilder*> FSlots[4]{};
};
}  // namespace

// Conversion

UnicodeString zrAnsiToUnicode(std::string_view S) { return zrAnsiToUnicode(S, 0); }

UnicodeString zrAnsiToUnicode(std::string_view S, int32_t ACodePage) {
  if (S.empty()) return {};
  return TEncoding::GetEncoding(static_cast<uint32_t>(ACodePage))
      ->GetString(std::span(reinterpret_cast<const uint8_t*>(S.data()), S.size()));
}

std::string zrUnicodeToUTF8(std::u16string_view S) { return UTF8Encode(S); }

UnicodeString zrUTF8ToUnicode(std::string_view S) {
  UnicodeString result;
  TryUTF8ToString(S, result);
  return result;
}

TEncoding* zrDetectEncoding(TStream* AStream, TEncoding* ADefaultEncoding) {
  uint8_t bytes[3];
  const int64_t start = AStream->Position();
  // A negative answer from Read is taken as 0, because the number becomes an unsigned length
  // below.
  const int32_t read = std::max(AStream->Read(bytes, sizeof bytes), 0);
  // Marks are looked for in whatever could be read: an empty UTF-16 text is its 2-byte mark alone.
  TEncoding* encoding = nullptr;
  const int32_t mark =
      TEncoding::GetBufferEncoding(std::span(bytes, static_cast<size_t>(read)), encoding, ADefaultEncoding);
  // The mark's length is 0 when none was found, which puts all the bytes read back in front of the
  // caller. zrStreamReadText tells a mark by this move.
  AStream->SetPosition(start + mark);
  return encoding;
}

bool zrHasUnicodeChars(std::u16string_view S) noexcept {
  // The limit is 127, so the DEL character counts along with everything above ASCII.
  return std::any_of(S.begin(), S.end(), [](Char C) { return C >= 127; });
}

bool zrTryStrToInt64(const Char* P, int32_t ALength, int64_t& AValue) noexcept {
  const std::u16string_view text = View(P, ALength);
  const bool negative = !text.empty() && text[0] == u'-';
  const std::u16string_view digits = text.substr(negative ? 1 : 0);
  // A minus sign alone gives False, as does a plus sign or a blank in the loop below. AValue then
  // stays as it was.
  if (digits.empty()) return false;
  uint64_t value = 0;  // unsigned, so that an overlong number wraps instead of overflowing
  for (const Char c : digits) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
  }
  // Negated while still unsigned, so that -9223372036854775808 comes out right although its
  // positive value does not fit a signed 64-bit number.
  AValue = static_cast<int64_t>(negative ? 0 - value : value);
  return true;
}

int64_t zrStrToInt64Def(const Char* P, int32_t ALength, int64_t ADefault) noexcept {
  int64_t value;
  return zrTryStrToInt64(P, ALength, value) ? value : ADefault;
}

// Search and compare

int32_t zrPos(Char AChar, std::u16string_view AText) noexcept {
  const size_t found = AText.find(AChar);
  return found == npos ? 0 : static_cast<int32_t>(found + 1);
}

int32_t zrPos(std::u16string_view ASubStr, std::u16string_view AText, bool AIgnoreCase, int32_t AOffset) {
  // The common call goes straight to the search: on short names the calls around it weigh.
  if (ASubStr.empty() || AOffset < 1 || static_cast<size_t>(AOffset) > AText.size()) return 0;
  // Offsets and answers count from 1, the search from 0: "b" in "abcb" from offset 3 is searched
  // from index 2, found at index 3 and answered as 4.
  const auto from = static_cast<size_t>(AOffset - 1);
  const size_t found = AIgnoreCase ? AnsiFindUpperCase(AText, ASubStr, from) : AText.find(ASubStr, from);
  return found == npos ? 0 : static_cast<int32_t>(found + 1);
}

int32_t zrPos(std::u16string_view ASubStr, std::u16string_view AText, bool AIgnoreCase, bool AWholeWords,
              int32_t AOffset) {
  if (ASubStr.empty() || AOffset < 1 || static_cast<size_t>(AOffset) > AText.size()) return 0;
  const size_t found = FindOccurrence(AText, ASubStr, static_cast<size_t>(AOffset - 1), AIgnoreCase, AWholeWords);
  return found == npos ? 0 : static_cast<int32_t>(found + 1);
}

const Char* zrStrScan(const Char* P, Char C) noexcept {
  if (!P) return nullptr;
  // Ends at the terminator before comparing it, so a search for the zero character itself gives
  // null.
  for (; *P; ++P) {
    if (*P == C) return P;
  }
  return nullptr;
}

const Char* zrStrScan(const Char* P, int32_t ALength, Char C) noexcept {
  const std::u16string_view text = View(P, ALength);
  const size_t found = text.find(C);
  // A null P makes an empty view in which nothing is found, so P is added to only when it points
  // at text.
  return found == npos ? nullptr : P + found;
}

int32_t zrCompareStrings(std::u16string_view S1, std::u16string_view S2, bool AIgnoreCase) {
  return AIgnoreCase ? AnsiCompareText(S1, S2) : AnsiCompareStr(S1, S2);
}

int32_t zrCompareStrings(const Char* P1, const Char* P2, int32_t L1, int32_t L2, bool AIgnoreCase) {
  return zrCompareStrings(View(P1, L1), View(P2, L2), AIgnoreCase);
}

bool zrSameText(std::u16string_view S1, std::u16string_view S2) {
  // The lengths are compared first, which settles many cases cheaply and makes texts of different
  // length differ whatever the comparison rules say.
  return S1.size() == S2.size() && AnsiSameText(S1, S2);
}

bool zrSameText(std::u16string_view S, std::initializer_list<std::u16string_view> AStrings) {
  return std::any_of(AStrings.begin(), AStrings.end(), [S](std::u16string_view A) { return zrSameText(S, A); });
}

bool zrBeginsWith(std::u16string_view AText, std::u16string_view APrefix, bool AIgnoreCase) {
  if (APrefix.empty()) return true;
  return AText.size() >= APrefix.size() && zrCompareStrings(AText.substr(0, APrefix.size()), APrefix, AIgnoreCase) == 0;
}

bool zrEndsWith(std::u16string_view AText, std::u16string_view ASuffix, bool AIgnoreCase) {
  if (ASuffix.empty()) return true;
  return AText.size() >= ASuffix.size() &&
         zrCompareStrings(AText.substr(AText.size() - ASuffix.size()), ASuffix, AIgnoreCase) == 0;
}

int32_t zrLogicalCompare(std::u16string_view S1, std::u16string_view S2, bool AIgnoreCase) {
  return zrLogicalCompare(S1.data(), S2.data(), static_cast<int32_t>(S1.size()), static_cast<int32_t>(S2.size()),
                          AIgnoreCase);
}

int32_t zrLogicalCompare(const Char* P1, const Char* P2, int32_t L1, int32_t L2, bool AIgnoreCase) {
  return LogicalCompareWith(P1, P2, L1, L2,
                            [AIgnoreCase](const Char* A, const Char* B) { return zrCompareStrings(A, B, 1, 1, AIgnoreCase); });
}

// One flag for each possible 16-bit code unit, so every Char is a valid index.
TZRLLogicalOrder::TZRLLogicalOrder(bool AIgnoreCase) : FIgnoreCase(AIgnoreCase), FUsed(65536) {}

void TZRLLogicalOrder::Add(std::u16string_view AText) {
  for (const Char c : AText) FUsed[c] = true;
}

void TZRLLogicalOrder::Prepare() {
  std::vector<Char> used;
  for (size_t c = 0; c < FUsed.size(); ++c)
    if (FUsed[c]) used.push_back(static_cast<Char>(c));
  const auto compare = [this](Char A, Char B) { return zrCompareStrings(&A, &B, 1, 1, FIgnoreCase); };
  std::sort(used.begin(), used.end(), [&compare](Char A, Char B) { return compare(A, B) < 0; });
  // A character that was never added keeps place 0 and ties with the lowest one. For a true order,
  // each text to be compared has to be added before this runs.
  FPlace.assign(65536, 0);
  uint16_t place = 0;
  for (size_t i = 0; i < used.size(); ++i) {
    // Characters that compare equal share a place: if "a" and "A" are equal and "b" follows, the
    // places are 0, 0 and 1. At most 65,536 places are needed, so 16 bits hold them.
    if (i > 0 && compare(used[i - 1], used[i]) != 0) ++place;
    FPlace[used[i]] = place;
  }
  // A run of digits meets a character that is no digit by the place of its first digit; one key
  // for every run serves only while no such character has a place within the digits' span.
  uint32_t lowest = UINT32_MAX;
  uint32_t highest = 0;
  for (const Char c : used)
    if (IsDigitChar(c)) {
      lowest = std::min<uint32_t>(lowest, FPlace[c]);
      highest = std::max<uint32_t>(highest, FPlace[c]);
    }
  // If the digits span places 5 to 14 and some other character has place 7, Compare puts some
  // digits before it and some after, which a single place for every run cannot show. Without any
  // digits lowest stays at its maximum, the test finds nothing and keys are possible.
  FHasKeys = std::none_of(used.begin(), used.end(),
                          [&](Char C) { return !IsDigitChar(C) && FPlace[C] >= lowest && FPlace[C] <= highest; });
  FDigitPlace = lowest == UINT32_MAX ? 0 : static_cast<uint16_t>(lowest);
}

void TZRLLogicalOrder::AppendKey(std::u16string_view AText, std::vector<uint8_t>& AKey) const {
  // 16-bit units, high byte first, so that memcmp orders them as numbers.
  const auto put = [&AKey](uint32_t AUnit) {
    // Appends to AKey without clearing it, so what the caller already has in it stays in front.
    AKey.push_back(static_cast<uint8_t>(AUnit >> 8));
    AKey.push_back(static_cast<uint8_t>(AUnit));
  };
  const Char* p = AText.data();
  const Char* const end = p + AText.size();
  while (p < end) {
    if (!IsDigitChar(*p)) {
      put(FPlace[*p++]);
      continue;
    }
    // A run: its significant length in two units, then its digits' values.
    while (p < end && IsDigitChar(*p) && DigitValue(*p) == 0) ++p;
    // The leading zeros are behind p now, so "007" and "7" get the same key, and a run of zeros
    // has length 0 and no digit units.
    const Char* const first = p;
    while (p < end && IsDigitChar(*p)) ++p;
    const auto length = static_cast<uint32_t>(p - first);
    // The length goes before the digits, so that 9 with length 1 sorts below 10 with length 2.
    // "a07" becomes five units: the place of "a", the digit place, 0, 1 and 7.
    put(FDigitPlace);
    put(length >> 16);
    put(length & 0xFFFF);
    for (const Char* d = first; d < p; ++d) put(static_cast<uint32_t>(DigitValue(*d)));
  }
}

int32_t TZRLLogicalOrder::Compare(std::u16string_view S1, std::u16string_view S2) const {
  return LogicalCompareWith(S1.data(), S2.data(), static_cast<int32_t>(S1.size()), static_cast<int32_t>(S2.size()),
                            [this](const Char* A, const Char* B) {
                              // The places found by Prepare stand in for a language comparison of
                              // each pair, and digit runs are still compared by value.
                              const int32_t a = FPlace[*A];
                              const int32_t b = FPlace[*B];
                              return a < b ? -1 : a > b ? 1 : 0;
                            });
}

// Building and editing

int32_t zrExplodeString(std::u16string_view AText, std::u16string_view ADelimiters,
                        std::vector<UnicodeString>& AParts) {
  AParts.clear();
  // An empty text answers 0 but still leaves one empty part, so AParts[0] can be read after every
  // call. TZRLTimeFormat::FormatEx relies on that.
  if (AText.empty()) {
    AParts.emplace_back();
    return 0;
  }
  // With n delimiters there are n + 1 parts, so the list is sized once.
  const auto delimiters = static_cast<size_t>(
      std::count_if(AText.begin(), AText.end(), [ADelimiters](Char C) { return ADelimiters.find(C) != npos; }));
  AParts.reserve(delimiters + 1);
  return zrExplodeString(AText, ADelimiters, [&AParts](const Char* AStart, const Char* AFinish) {
    AParts.emplace_back(AStart, AFinish);
    return true;
  });
}

int32_t zrExplodeString(std::u16string_view AText, std::u16string_view ADelimiters,
                        const TZRLExplodeStringProc& AProc) {
  if (AText.empty()) return 0;
  int32_t count = 0;
  size_t start = 0;
  for (;;) {
    // Empty parts are kept: "a,,b" gives three parts and "a," gives two, the last one empty.
    const size_t end =
        ADelimiters.size() == 1 ? AText.find(ADelimiters[0], start) : AText.find_first_of(ADelimiters, start);
    const size_t finish = end == npos ? AText.size() : end;
    ++count;
    // The part is counted before AProc sees it, so a part at which AProc stops the walk is
    // included in the answer.
    if (!AProc(AText.data() + start, AText.data() + finish) || end == npos) return count;
    start = end + 1;
  }
}

int32_t zrExplodeStringAsIntegerArray(std::u16string_view AText, Char ADelimiter, int32_t* AArray, int32_t ACount) {
  if (!AArray || ACount <= 0) return 0;
  int32_t stored = 0;
  zrExplodeString(AText, std::u16string_view(&ADelimiter, 1), [&](const Char* AStart, const Char* AFinish) {
    // A part that is no number is stored as 0 and keeps its place: "1,x,3" with room for two
    // stores 1 and 0, then stops. Elements beyond the answer are not written.
    AArray[stored++] = static_cast<int32_t>(zrStrToInt64Def(AStart, static_cast<int32_t>(AFinish - AStart), 0));
    return stored < ACount;
  });
  return stored;
}

UnicodeString zrStringReplace(std::u16string_view AText, std::u16string_view ASearch, std::u16string_view AReplacement,
                              bool AIgnoreCase, bool AWholeWords) {
  // Plain replacement is the platform's; only whole words need the search below.
  if (!AWholeWords)
    return StringReplace(AText, ASearch, AReplacement,
                         AIgnoreCase ? TReplaceFlags{rfReplaceAll, rfIgnoreCase} : TReplaceFlags{rfReplaceAll});
  if (ASearch.empty()) return UnicodeString(AText);
  UnicodeString result;
  size_t from = 0;
  for (size_t found; (found = FindOccurrence(AText, ASearch, from, AIgnoreCase, true)) != npos;
       from = found + ASearch.size()) {
    // The search goes on in AText behind the occurrence, so text brought in by AReplacement is
    // never searched itself.
    result.append(AText.substr(from, found - from)).append(AReplacement);
  }
  return result.append(AText.substr(from));
}

// Replaces the two characters backslash and "n" with a carriage return and a line feed.
UnicodeString zrDecodeLineBreaks(std::u16string_view S) { return StringReplace(S, u"\\n", u"\r\n", {rfReplaceAll}); }

UnicodeString zrReplaceChars(std::u16string_view AText, std::u16string_view AChars, Char AReplacement) {
  UnicodeString result(AText);
  for (Char& c : result) {
    if (AChars.find(c) != npos) c = AReplacement;
  }
  return result;
}

UnicodeString zrDupeString(std::u16string_view AText, int32_t ACount) {
  // Multiplied in 64 bits, so that 70,000 characters taken 70,000 times are seen as 4,900,000,000
  // and refused instead of wrapping. A negative count gives a negative length and an empty text.
  const int64_t length = static_cast<int64_t>(AText.size()) * ACount;
  if (length <= 0) return {};
  if (length > std::numeric_limits<int32_t>::max()) throw EOutOfMemory(u"Out of memory");
  TZRLPooledStringBuilder builder(static_cast<int32_t>(length));
  for (int32_t i = 0; i < ACount; ++i) builder->Append(AText);
  return builder->ToString();
}

UnicodeString zrTrim(std::u16string_view S) { return Trim(S); }

void zrStrLCopy(Char* ADest, std::u16string_view ASource, int32_t AMaxLength) noexcept {
  if (!ADest || AMaxLength <= 0) return;
  // ADest must have room for AMaxLength characters, because all of them are written. "abc" with a
  // limit of 5 is followed by two zeros; a source that reaches the limit leaves no terminator.
  std::fill_n(ADest, AMaxLength, u'\0');
  std::copy_n(ASource.begin(), std::min(ASource.size(), static_cast<size_t>(AMaxLength)), ADest);
}

UnicodeString zrCapitalizeWords(std::u16string_view S, bool AKeepCase) {
  // With AKeepCase just the first letters change: "hELLO" gives "HELLO" with it and "Hello"
  // without.
  UnicodeString result = AKeepCase ? UnicodeString(S) : AnsiLowerCase(S);
  for (size_t i = 0; i < result.size(); ++i) {
    // "don't" stays one word.
    if (i == 0 || (IsWordSeparator(result[i - 1]) && result[i - 1] != u'\'')) UpperCaseAt(result, i);
  }
  return result;
}

UnicodeString zrCapitalizeFirst(std::u16string_view S) {
  UnicodeString result = AnsiLowerCase(S);
  for (size_t i = 0; i < result.size(); ++i) {
    // Goes on until a character really changes, so the capital falls on the first letter that has
    // one: "123 ABC" becomes "123 Abc".
    if (UpperCaseAt(result, i)) break;
  }
  return result;
}

// TZRLTimeFormat

UnicodeString TZRLTimeFormat::Format(int64_t ATimeInMilliSeconds, TZRLFormatTimeParts AParts,
                                     bool ASuppressZeroValues) {
  return FormatCore(static_cast<double>(ATimeInMilliSeconds) / 1000, AParts, u":", ASuppressZeroValues);
}

UnicodeString TZRLTimeFormat::FormatEx(float ATimeInSeconds, TZRLFormatTimeParts AParts, bool ASuppressZeroValues) {
  return FormatCore(ATimeInSeconds, AParts, u":", ASuppressZeroValues);
}

UnicodeString TZRLTimeFormat::FormatEx(float ATimeInSeconds, TZRLFormatTimeParts AParts,
                                       std::u16string_view APartDelimiter, bool ASuppressZeroValues) {
  return FormatCore(ATimeInSeconds, AParts, APartDelimiter, ASuppressZeroValues);
}

UnicodeString TZRLTimeFormat::FormatEx(float ATimeInSeconds, std::u16string_view AFormatString) {
  std::vector<UnicodeString> fields;
  // The fields are the letters of the parts, the delimiter and the flags. 3661 seconds with
  // "HMS;:;Z" read "1:01:01"; without the "Z" they read "01:01:01".
  zrExplodeString(AFormatString, u";", fields);
  TZRLFormatTimeParts parts;
  for (const Char letter : fields[0]) {
    switch (letter) {
      case u'Z': parts += ftpMilliSeconds; break;
      case u'S': parts += ftpSeconds; break;
      case u'M': parts += ftpMinutes; break;
      case u'H': parts += ftpHours; break;
      case u'D': parts += ftpDays; break;
      default: break;
    }
  }
  // A missing second field means ":", while an empty one joins the parts with nothing between
  // them.
  const std::u16string_view delimiter = fields.size() > 1 ? std::u16string_view(fields[1]) : u":";
  const bool suppressZeroValues = fields.size() > 2 && zrPos(u'Z', fields[2]) > 0;
  return FormatCore(ATimeInSeconds, parts, delimiter, suppressZeroValues);
}

UnicodeString TZRLTimeFormat::FormatCore(double ATimeInSeconds, TZRLFormatTimeParts AParts,
                                         std::u16string_view APartDelimiter, bool ASuppressZeroValues) {
  const bool negative = ATimeInSeconds < 0;
  const double seconds = std::fabs(ATimeInSeconds);
  // The time in whole milliseconds. Shown milliseconds round to the nearest one, so that a rest of
  // 999.5 ms or more carries into the seconds instead of reading "1000". Without them the time is
  // raised to the next whole unit of the smallest part shown.
  int64_t rest;
  if (AParts.Contains(ftpMilliSeconds)) {
    // 59.9996 seconds become 60000 ms, which minutes, seconds and milliseconds show as
    // "01:00.000".
    rest = Trunc(seconds * 1000 + 0.5);
  } else {
    int64_t unit = 86400;
    // Walked from the smallest unit up, so the first part found is the smallest one shown. This
    // depends on the order of the table.
    for (auto it = std::rbegin(kTimeUnits); it != std::rend(kTimeUnits); ++it) {
      if (AParts.Contains(it->Part)) {
        unit = it->Seconds;
        break;
      }
    }
    // With hours and minutes shown the unit is 60: 61 seconds are raised to two whole minutes and
    // read "00:02".
    rest = Trunc(std::ceil(seconds / static_cast<double>(unit)) * static_cast<double>(unit) * 1000);
  }

  TZRLPooledStringBuilder text(32);
  for (const TTimePartUnit& unit : kTimeUnits) {
    if (!AParts.Contains(unit.Part)) continue;
    const int64_t unitMs = unit.Seconds * 1000;
    // The largest part shown takes everything above it: without days, 90000 seconds give 25 hours.
    const int64_t n = rest / unitMs;
    rest -= n * unitMs;
    const bool first = text->Length() == 0;
    // Leading days and hours of zero are dropped but minutes stay, so 5 seconds read "0:05". A
    // zero after a part already written is kept.
    if (ASuppressZeroValues && first && n == 0 && (unit.Part == ftpDays || unit.Part == ftpHours)) continue;
    if (!first) text->Append(APartDelimiter);
    AppendPadded(*text, n, (ASuppressZeroValues && first) ? 1 : 2);
  }
  if (AParts.Contains(ftpMilliSeconds)) {
    // Whatever the larger parts did not take is left in rest. With milliseconds alone there is no
    // dot, and 1500 ms read "1500".
    if (text->Length() > 0) text->Append(u'.');
    AppendPadded(*text, rest, 3);
  }
  UnicodeString result = text->ToString();
  if (negative && !result.empty()) result.insert(result.begin(), u'-');
  return result;
}

bool TZRLTimeFormat::Parse(std::u16string_view S, float& ATimeInSeconds) {
  double time = -1;  // stays negative only when a negative number was given
  // The first call lifts the starting -1 to 0 before it adds, so the marker does not enter the
  // sum.
  const auto add = [&time](double ASeconds) { time = std::max(time, 0.0) + ASeconds; };
  int32_t value;
  std::u16string_view rest = S;
  const size_t dot = rest.rfind(u'.');
  if (dot != npos && TryStrToInt(rest.substr(dot + 1), value)) {
    // The digits after the dot are a number of milliseconds, not a decimal fraction: "1.500" gives
    // 1.5 seconds and "1.5" gives 1.005.
    add(value * 0.001);
    rest = rest.substr(0, dot);
  }
  size_t colon = rest.rfind(u':');
  // The parts are taken off from the right: "1:02:03.250" adds 0.25, 3, 120 and 3600 to reach
  // 3723.25.
  if (colon != npos && TryStrToInt(rest.substr(colon + 1), value)) {
    add(value);
    rest = rest.substr(0, colon);
    colon = rest.rfind(u':');
    if (colon != npos && TryStrToInt(rest.substr(colon + 1), value)) {
      add(value * 60.0);
      add(StrToIntDef(rest.substr(0, colon), 0) * 3600.0);
    } else {
      add(StrToIntDef(rest, 0) * 60.0);
    }
  } else {
    // Text that is no number counts as 0 here, so an empty text gives 0 seconds and True.
    add(StrToIntDef(rest, 0));
  }
  ATimeInSeconds = static_cast<float>(time);
  return time >= 0;
}

// TZRLStringBuilderManager

TStringBuilder* TZRLStringBuilderManager::Get(int32_t ACapacity) {
  TStringBuilder* builder = TStringBuilderPool::Instance().Take();
  if (!builder) return MakeOwned<TStringBuilder>(ACapacity).release();  // comes back through Release
  // A reused builder still holds its last text. It is cleared first, so that the new capacity
  // cannot be smaller than the text inside.
  builder->Clear();
  builder->SetCapacity(ACapacity);
  return builder;
}

void TZRLStringBuilderManager::Release(TStringBuilder*& ABuilder) noexcept {
  // The caller's pointer becomes null at once, so a second Release of the same variable does
  // nothing.
  TStringBuilder* builder = std::exchange(ABuilder, nullptr);
  if (!builder) return;
  if (builder->Capacity() < TStringBuilderPool::MaxPooledCapacity)
    builder = TStringBuilderPool::Instance().Put(builder);
  // Frees a builder too large to keep, or the one pushed out of the pool; the latter is null when
  // a slot was free.
  FreeBuilder(builder);
}

// TZRLSearchString

ZRL_IMPLEMENT_CLASS(TZRLSearchString)

TZRLSearchString::TZRLSearchString() : FLock(MakeOwned<TZRLCriticalSection>()) {}

// The other constructor runs first and creates FLock, which both setters enter.
TZRLSearchString::TZRLSearchString(std::u16string_view AMask, bool AIgnoreCase) : TZRLSearchString() {
  SetIgnoreCase(AIgnoreCase);
  SetValue(AMask);
}

void TZRLSearchString::SetIgnoreCase(bool AValue) {
  TZRLCriticalSectionGuard guard(*FLock);  // recursive: SetValue takes it again
  if (AValue == FIgnoreCase) return;
  FIgnoreCase = AValue;
  // The words of the mask are stored already folded, so a change of the case rule has to cut them
  // again.
  SetValue(FValue);
}

void TZRLSearchString::SetValue(std::u16string_view AValue) {
  TZRLCriticalSectionGuard guard(*FLock);
  // AValue may be a view of FValue itself: the words are cut before FValue is replaced.
  const UnicodeString upper = FIgnoreCase ? AnsiUpperCase(AValue) : UnicodeString();
  std::vector<UnicodeString> mask;
  if (!AValue.empty())
    zrExplodeString(FIgnoreCase ? std::u16string_view(upper) : AValue, std::u16string_view(&FSeparator, 1), mask);
  // Copied before it is assigned, since AValue may look into the text being replaced.
  FValue = UnicodeString(AValue);
  FEmpty = FValue.empty();
  FMask = std::move(mask);
  // AddToCompare uses one index for both lists, so they must keep the same length.
  FMaskResult.assign(FMask.size(), false);
}

bool TZRLSearchString::ValueIsNumeric() const {
  int32_t value;
  return TryStrToInt(FValue, value);
}

void TZRLSearchString::BeginComparing() {
  // The lock stays held on return, so that no other thread changes the mask or its results before
  // EndComparing. Several texts may be added in between, and a word found in any one of them
  // counts.
  FLock->Enter();
  std::fill(FMaskResult.begin(), FMaskResult.end(), false);
}

void TZRLSearchString::AddToCompare(std::u16string_view S) {
  UnicodeString text = FIgnoreCase ? AnsiUpperCase(S) : UnicodeString(S);
  for (size_t i = 0; i < FMask.size(); ++i) {
    if (FMaskResult[i]) continue;
    const UnicodeString& word = FMask[i];
    if (word.empty()) {
      FMaskResult[i] = true;  // two separators in a row
      continue;
    }
    // With the words "an" and "an", "banana" satisfies both but "ban" only the first. The found
    // characters are blanked rather than removed, so that their neighbours do not join into a new
    // match.
    const size_t found = text.find(word);
    if (found == npos) continue;
    // One occurrence serves one word only.
    std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(found), word.size(), u'\0');
    FMaskResult[i] = true;
  }
}

bool TZRLSearchString::EndComparing() {
  // Read before the lock is given back, because another comparison may then reset the results. An
  // empty mask has nothing left to find and matches every text.
  const bool matched = std::all_of(FMaskResult.begin(), FMaskResult.end(), [](bool AMatched) { return AMatched; });
  FLock->Leave();
  return matched;
}

bool TZRLSearchString::Compare(std::u16string_view S) {
  BeginComparing();
  try {
    AddToCompare(S);
  } catch (...) {
    // Not a teardown: the lock is given back and the caller still sees why the comparison failed.
    FLock->Leave();
    throw;
  }
  // Stands outside the try block, so that the handler cannot give the lock back a second time.
  return EndComparing();
}
