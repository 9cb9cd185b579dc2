#include "Platform/System/StringUtils.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Platform/System/Exceptions.h"

namespace {
Char AsciiUpper(Char C) noexcept { return C >= u'a' && C <= u'z' ? static_cast<Char>(C - 32) : C; }
Char AsciiLower(Char C) noexcept { return C >= u'A' && C <= u'Z' ? static_cast<Char>(C + 32) : C; }

int32_t Sign(int64_t AValue) noexcept { return AValue < 0 ? -1 : AValue > 0 ? 1 : 0; }

// Maps every code point through AMap, keeping a code point whose image would need a different
// number of code units (no simple mapping does that today, but the length is a promise).
template <class TMap>
UnicodeString MapCodePoints(std::u16string_view S, TMap AMap) {
  UnicodeString out(S);
  const int32_t length = static_cast<int32_t>(S.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 code;
    U16_NEXT(S.data(), i, length, code);
    const UChar32 mapped = AMap(code);
    if (mapped == code || U16_LENGTH(mapped) != i - start) continue;
    int32_t at = start;
    U16_APPEND_UNSAFE(out.data(), at, mapped);
  }
  return out;
}

struct CollatorCloser {
  void operator()(UCollator* ACollator) const noexcept { ucol_close(ACollator); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

// The user's locale as ICU reads it from the environment. The C/POSIX locale's own collation orders
// by code point and cannot ignore case, so it falls back to the root collation.
const std::string& CollationLocale() {
  static const std::string locale = [] {
    std::string name = uloc_getDefault();
    if (name == "en_US_POSIX" || name == "c" || name == "posix") name.clear();
    return name;
  }();
  return locale;
}

// Collators are not safe to share between threads while comparing: each thread opens its own
// (ICU caches the locale's data, so this is cheap after the first).
UCollator* ThreadCollator(bool AIgnoreCase) {
  thread_local CollatorPtr collators[2];
  CollatorPtr& slot = collators[AIgnoreCase ? 1 : 0];
  if (!slot) {
    UErrorCode error = U_ZERO_ERROR;
    slot.reset(ucol_open(CollationLocale().c_str(), &error));
    if (U_FAILURE(error)) {
      error = U_ZERO_ERROR;
      slot.reset(ucol_open("", &error));
    }
    if (U_FAILURE(error) || !slot) throw EOutOfMemory(u"Out of memory");
    // Secondary strength tells accents apart but not case.
    if (AIgnoreCase) ucol_setStrength(slot.get(), UCOL_SECONDARY);
  }
  return slot.get();
}

int32_t Collate(std::u16string_view S1, std::u16string_view S2, bool AIgnoreCase) {
  const UCollationResult result = ucol_strcoll(ThreadCollator(AIgnoreCase), S1.data(), static_cast<int32_t>(S1.size()),
                                               S2.data(), static_cast<int32_t>(S2.size()));
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

bool IsBlank(Char C) noexcept { return C <= u' '; }

std::u16string_view TrimmedLeft(std::u16string_view S) noexcept {
  return S.substr(static_cast<size_t>(std::find_if_not(S.begin(), S.end(), IsBlank) - S.begin()));
}

std::u16string_view TrimmedRight(std::u16string_view S) noexcept {
  size_t length = S.size();
  while (length > 0 && IsBlank(S[length - 1])) --length;
  return S.substr(0, length);
}
}  // namespace

UnicodeString UpperCase(std::u16string_view S) {
  UnicodeString out(S);
  std::transform(out.begin(), out.end(), out.begin(), AsciiUpper);
  return out;
}

UnicodeString LowerCase(std::u16string_view S) {
  UnicodeString out(S);
  std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
  return out;
}

int32_t CompareStr(std::u16string_view S1, std::u16string_view S2) noexcept { return Sign(S1.compare(S2)); }

bool SameStr(std::u16string_view S1, std::u16string_view S2) noexcept { return S1 == S2; }

int32_t CompareText(std::u16string_view S1, std::u16string_view S2) noexcept {
  const size_t common = std::min(S1.size(), S2.size());
  for (size_t i = 0; i < common; ++i) {
    const Char a = AsciiUpper(S1[i]);
    const Char b = AsciiUpper(S2[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return Sign(static_cast<int64_t>(S1.size()) - static_cast<int64_t>(S2.size()));
}

bool SameText(std::u16string_view S1, std::u16string_view S2) noexcept {
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

UnicodeString AnsiUpperCase(std::u16string_view S) { return MapCodePoints(S, u_toupper); }

UnicodeString AnsiLowerCase(std::u16string_view S) { return MapCodePoints(S, u_tolower); }

int32_t AnsiCompareStr(std::u16string_view S1, std::u16string_view S2) { return Collate(S1, S2, false); }

int32_t AnsiCompareText(std::u16string_view S1, std::u16string_view S2) { return Collate(S1, S2, true); }

bool AnsiSameStr(std::u16string_view S1, std::u16string_view S2) { return AnsiCompareStr(S1, S2) == 0; }

bool AnsiSameText(std::u16string_view S1, std::u16string_view S2) { return AnsiCompareText(S1, S2) == 0; }

UnicodeString Trim(std::u16string_view S) { return UnicodeString(TrimmedRight(TrimmedLeft(S))); }

UnicodeString TrimLeft(std::u16string_view S) { return UnicodeString(TrimmedLeft(S)); }

UnicodeString TrimRight(std::u16string_view S) { return UnicodeString(TrimmedRight(S)); }

int32_t Pos(std::u16string_view ASubStr, std::u16string_view S, int32_t AOffset) noexcept {
  if (ASubStr.empty() || AOffset < 1 || static_cast<size_t>(AOffset) > S.size()) return 0;
  const size_t found = S.find(ASubStr, static_cast<size_t>(AOffset - 1));
  return found == std::u16string_view::npos ? 0 : static_cast<int32_t>(found + 1);
}

UnicodeString StringReplace(std::u16string_view S, std::u16string_view AOldPattern, std::u16string_view ANewPattern,
                            TReplaceFlags AFlags) {
  if (AOldPattern.empty()) return UnicodeString(S);
  const bool ignoreCase = AFlags.Contains(rfIgnoreCase);
  // Matches are found in upper-cased copies of the same length and cut from S itself.
  const UnicodeString searchText = ignoreCase ? AnsiUpperCase(S) : UnicodeString();
  const UnicodeString pattern = ignoreCase ? AnsiUpperCase(AOldPattern) : UnicodeString();
  const std::u16string_view haystack = ignoreCase ? std::u16string_view(searchText) : S;
  const std::u16string_view needle = ignoreCase ? std::u16string_view(pattern) : AOldPattern;

  UnicodeString out;
  size_t from = 0;
  for (;;) {
    const size_t found = haystack.find(needle, from);
    if (found == std::u16string_view::npos) break;
    out.append(S.substr(from, found - from)).append(ANewPattern);
    from = found + needle.size();
    if (!AFlags.Contains(rfReplaceAll)) break;
  }
  out.append(S.substr(from));
  return out;
}

UnicodeString StringOfChar(Char C, int32_t ACount) {
  return ACount > 0 ? UnicodeString(static_cast<size_t>(ACount), C) : UnicodeString();
}

bool IsDigit(Char C) noexcept {
  if (C < 256) return C >= u'0' && C <= u'9';
  return !U16_IS_SURROGATE(C) && u_charType(C) == U_DECIMAL_DIGIT_NUMBER;
}

int32_t DigitValue(Char C) noexcept { return IsDigit(C) ? u_charDigitValue(C) : -1; }
