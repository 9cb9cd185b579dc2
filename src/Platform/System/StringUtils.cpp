#include "Platform/System/StringUtils.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/utf16.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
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

// The upper-case image of one code point, kept when it would change the length.
UChar32 UpperCodePoint(UChar32 ACode) noexcept {
  const UChar32 mapped = u_toupper(ACode);
  return U16_LENGTH(mapped) == U16_LENGTH(ACode) ? mapped : ACode;
}

// The code point of S that starts at AIndex (a lone surrogate stands for itself), its upper-case
// image and its length in units.
struct TFoldedCode {
  UChar32 Upper;
  int32_t Length;
};
TFoldedCode FoldedCodeAt(std::u16string_view S, size_t AIndex) noexcept {
  const Char c = S[AIndex];
  if (U16_IS_LEAD(c) && AIndex + 1 < S.size() && U16_IS_TRAIL(S[AIndex + 1]))
    return {UpperCodePoint(U16_GET_SUPPLEMENTARY(c, S[AIndex + 1])), 2};
  return {UpperCodePoint(c), 1};
}

// Unit AIndex of AnsiUpperCase(S), found without mapping the rest.
Char UpperUnitAt(std::u16string_view S, size_t AIndex) noexcept {
  const Char c = S[AIndex];
  if (c < 0x80) return AsciiUpper(c);
  if (!U16_IS_SURROGATE(c)) return static_cast<Char>(UpperCodePoint(c));
  if (U16_IS_LEAD(c)) {
    if (AIndex + 1 >= S.size() || !U16_IS_TRAIL(S[AIndex + 1])) return c;
    return U16_LEAD(UpperCodePoint(U16_GET_SUPPLEMENTARY(c, S[AIndex + 1])));
  }
  if (AIndex == 0 || !U16_IS_LEAD(S[AIndex - 1])) return c;
  return U16_TRAIL(UpperCodePoint(U16_GET_SUPPLEMENTARY(S[AIndex - 1], c)));
}

// For each ASCII unit, the one unit beyond ASCII whose upper-case image it is: 0 for none, 0xFFFF
// for several. A search for a pattern starting with ASCII then looks at no other unit beyond it.
const std::array<Char, 128>& AsciiImageSources() {
  static const std::array<Char, 128> sources = [] {
    std::array<Char, 128> out{};
    for (UChar32 c = 0x80; c < 0x10000; ++c) {
      if (U16_IS_SURROGATE(c)) continue;
      const UChar32 upper = UpperCodePoint(c);
      if (upper < 0x80) out[static_cast<size_t>(upper)] = out[static_cast<size_t>(upper)] ? Char{0xFFFF} : static_cast<Char>(c);
    }
    return out;
  }();
  return sources;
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

// A thread's collator with what is known of it: whether the locale tailors the root order (then
// texts of plain ASCII compare by their letters ignoring case only under the root order) and the
// order of the single ASCII characters, which natural-order compares ask for one by one.
struct TThreadCollator {
  CollatorPtr Collator;
  bool Tailored = true;
  std::array<uint8_t, 128> AsciiRank{};  // equal ranks: equal characters
};

// Collators are not safe to share between threads while comparing: each thread opens its own
// (ICU caches the locale's data, so this is cheap after the first).
TThreadCollator& ThreadCollator(bool AIgnoreCase) {
  thread_local TThreadCollator collators[2];
  TThreadCollator& slot = collators[AIgnoreCase ? 1 : 0];
  if (!slot.Collator) {
    UErrorCode error = U_ZERO_ERROR;
    CollatorPtr collator(ucol_open(CollationLocale().c_str(), &error));
    if (U_FAILURE(error)) {
      error = U_ZERO_ERROR;
      collator.reset(ucol_open("", &error));
    }
    if (U_FAILURE(error) || !collator) throw EOutOfMemory(u"Out of memory");
    // Secondary strength tells accents apart but not case.
    if (AIgnoreCase) ucol_setStrength(collator.get(), UCOL_SECONDARY);
    int32_t rulesLength = 0;
    ucol_getRules(collator.get(), &rulesLength);
    slot.Tailored = rulesLength != 0;
    std::array<Char, 128> order{};
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Char>(i);
    const auto compare = [&collator](Char A, Char B) {
      return ucol_strcoll(collator.get(), &A, 1, &B, 1);
    };
    std::stable_sort(order.begin(), order.end(), [&compare](Char A, Char B) { return compare(A, B) == UCOL_LESS; });
    uint8_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (i > 0 && compare(order[i - 1], order[i]) != UCOL_EQUAL) ++rank;
      slot.AsciiRank[order[i]] = rank;
    }
    slot.Collator = std::move(collator);
  }
  return slot;
}

// Whether the locale tailors the root order: the same for every thread's collator, so it is read once.
bool LocaleTailorsOrder() {
  static const bool tailored = ThreadCollator(true).Tailored;
  return tailored;
}

int32_t Collate(std::u16string_view S1, std::u16string_view S2, bool AIgnoreCase) {
  TThreadCollator& collator = ThreadCollator(AIgnoreCase);
  if (S1.size() == 1 && S2.size() == 1 && S1[0] < 0x80 && S2[0] < 0x80) {
    const int32_t rank1 = collator.AsciiRank[S1[0]];
    const int32_t rank2 = collator.AsciiRank[S2[0]];
    return rank1 < rank2 ? -1 : rank1 > rank2 ? 1 : 0;
  }
  const UCollationResult result = ucol_strcoll(collator.Collator.get(), S1.data(), static_cast<int32_t>(S1.size()),
                                               S2.data(), static_cast<int32_t>(S2.size()));
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

// Printable ASCII: under the root order every such character weighs on its own, so such texts are
// equal ignoring case exactly when their letters are.
bool IsPlainAscii(std::u16string_view S) noexcept {
  return std::all_of(S.begin(), S.end(), [](Char C) { return C >= 0x20 && C < 0x7F; });
}

// Printable ASCII and the letters of the Latin, Greek and Cyrillic blocks (without their combining
// marks): under the root order none of them is ignorable or joins its neighbour in a contraction.
bool WeighsAlone(Char C) noexcept {
  return (C >= 0x20 && C < 0x7F) || (C >= 0xC0 && C < 0x250) || (C >= 0x370 && C < 0x500 && !(C >= 0x483 && C <= 0x489));
}

// For each unit below U+0500: its upper and lower case images (upper in the low half) when it
// weighs alone, else 0. Two such units are case partners or equal exactly when their entries are.
constexpr Char kWeighsAloneEnd = 0x500;
const std::array<uint32_t, kWeighsAloneEnd>& CasePartners() {
  static const std::array<uint32_t, kWeighsAloneEnd> table = [] {
    std::array<uint32_t, kWeighsAloneEnd> out{};
    for (Char c = 0; c < kWeighsAloneEnd; ++c)
      if (WeighsAlone(c))
        out[c] = static_cast<uint32_t>(u_toupper(c) & 0xFFFF) | static_cast<uint32_t>(u_tolower(c) & 0xFFFF) << 16;
    return out;
  }();
  return table;
}

bool IsAsciiLetterOrDigit(Char C) noexcept {
  return (C >= u'0' && C <= u'9') || ((C | 0x20) >= u'a' && (C | 0x20) <= u'z');
}

// What the root order at the second level (accents, not case) says of two texts, where it is known
// without the collator.
enum class TCaseMatch : uint8_t { Same, Differ, Unknown };

// Same: the texts are of units that weigh alone and differ only where a letter stands for its case
// partner (the same upper and the same lower case), which the root order tells apart at the third
// level only. Differ: the first unit pair that is neither equal nor case partners is two ASCII
// letters or digits of different letters ignoring case (each has a primary weight of its own),
// with printable ASCII or the text's end on both sides in both texts, so that no contraction or
// ignorable character reaches them. Unknown otherwise.
TCaseMatch MatchButForCase(std::u16string_view S1, std::u16string_view S2) noexcept {
  if (S1.size() != S2.size()) return TCaseMatch::Unknown;
  const std::array<uint32_t, kWeighsAloneEnd>& partners = CasePartners();
  const Char* p1 = S1.data();
  const Char* p2 = S2.data();
  const size_t n = S1.size();
  size_t i = 0;
  // Four units of printable ASCII at a time: equal once "a".."z" are upper-cased.
  constexpr uint64_t kLanes = 0x0080008000800080u;
  const auto printable = [](uint64_t AWord) {
    return ((AWord + 0x0060006000600060u) & kLanes) == kLanes && ((AWord + 0x0001000100010001u) & kLanes) == 0;
  };
  const auto upper = [](uint64_t AWord) {
    const uint64_t aboveZ = AWord + 0x0005000500050005u;  // bit 7 set in lanes above "z"
    const uint64_t fromA = AWord + 0x001F001F001F001Fu;   // bit 7 set in lanes from "a"
    return AWord ^ (((fromA & ~aboveZ) & kLanes) >> 2);
  };
  for (; n - i >= 4; i += 4) {
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, p1 + i, sizeof a);
    std::memcpy(&b, p2 + i, sizeof b);
    if (((a | b) & 0xFF80FF80FF80FF80u) != 0 || !printable(a) || !printable(b)) break;
    if (a != b && upper(a) != upper(b)) break;  // the unit-wise loop finds which
  }
  const auto printableAt = [n](const Char* AText, size_t AIndex) {
    return AIndex >= n || (AText[AIndex] >= 0x20 && AText[AIndex] < 0x7F);
  };
  bool weighAlone = true;
  for (; i < n; ++i) {
    const Char a = p1[i];
    const Char b = p2[i];
    const uint32_t entry = a < kWeighsAloneEnd ? partners[a] : 0;
    if (a == b) {
      weighAlone = weighAlone && entry != 0;
      continue;
    }
    if (entry != 0 && b < kWeighsAloneEnd && entry == partners[b]) continue;
    const bool differ = IsAsciiLetterOrDigit(a) && IsAsciiLetterOrDigit(b) && (i == 0 || (printableAt(p1, i - 1) && printableAt(p2, i - 1))) &&
                        printableAt(p1, i + 1) && printableAt(p2, i + 1);
    return differ ? TCaseMatch::Differ : TCaseMatch::Unknown;
  }
  return weighAlone ? TCaseMatch::Same : TCaseMatch::Unknown;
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

UnicodeString AnsiUpperCase(std::u16string_view S) {
  UnicodeString out(S.size(), u'\0');
  AnsiUpperCaseInto(S, out.data());
  return out;
}

void AnsiUpperCaseInto(std::u16string_view S, Char* AOut) noexcept {
  size_t i = 0;
  while (i < S.size()) {
    // Four ASCII units at a time: the lanes holding "a".."z" get bit 5 cleared.
    if (S.size() - i >= 4) {
      uint64_t word;
      std::memcpy(&word, S.data() + i, sizeof word);
      if ((word & 0xFF80FF80FF80FF80u) == 0) {
        const uint64_t aboveZ = word + 0x0005000500050005u;  // bit 7 set in lanes above "z"
        const uint64_t fromA = word + 0x001F001F001F001Fu;   // bit 7 set in lanes from "a"
        word ^= ((fromA & ~aboveZ) & 0x0080008000800080u) >> 2;
        std::memcpy(AOut + i, &word, sizeof word);
        i += 4;
        continue;
      }
    }
    const Char c = S[i];
    if (c < 0x80) {
      AOut[i++] = AsciiUpper(c);
      continue;
    }
    const TFoldedCode folded = FoldedCodeAt(S, i);
    if (folded.Length == 1) {
      AOut[i++] = static_cast<Char>(folded.Upper);
    } else {
      AOut[i++] = U16_LEAD(folded.Upper);
      AOut[i++] = U16_TRAIL(folded.Upper);
    }
  }
}

bool AnsiSameUpperCase(std::u16string_view S1, std::u16string_view S2) noexcept {
  if (S1.size() != S2.size()) return false;
  size_t i = 0;
  while (i < S1.size()) {
    const Char a = S1[i];
    const Char b = S2[i];
    if (a < 0x80 && b < 0x80) {
      if (a != b && AsciiUpper(a) != AsciiUpper(b)) return false;
      ++i;
      continue;
    }
    // Upper-casing keeps every code point's length, so code points of different lengths differ.
    const TFoldedCode folded1 = FoldedCodeAt(S1, i);
    const TFoldedCode folded2 = FoldedCodeAt(S2, i);
    if (folded1.Length != folded2.Length || folded1.Upper != folded2.Upper) return false;
    i += static_cast<size_t>(folded1.Length);
  }
  return true;
}

size_t AnsiFindUpperCase(std::u16string_view S, std::u16string_view ASubStr, size_t AFrom) {
  if (ASubStr.empty() || ASubStr.size() > S.size()) return std::u16string_view::npos;
  // Both texts are mapped unit by unit as they are read: a short pattern costs more to copy than
  // the few places where its first unit matches.
  const Char* text = S.data();
  const Char* pattern = ASubStr.data();
  const Char first = UpperUnitAt(ASubStr, 0);
  const Char firstLower = AsciiLower(first);
  const size_t length = ASubStr.size();
  const size_t last = S.size() - length;
  // Whether the pattern is found at AAt, its first unit already matched.
  const auto matchesAt = [&](size_t AAt) {
    for (size_t k = 1; k < length; ++k) {
      const Char t = text[AAt + k];
      const Char p = pattern[k];
      if ((t | p) < 0x80) {
        if (t != p && AsciiUpper(t) != AsciiUpper(p)) return false;
      } else if ((t != p || U16_IS_SURROGATE(t)) && UpperUnitAt(S, AAt + k) != UpperUnitAt(ASubStr, k)) {
        // A surrogate's image depends on its partner, so equal surrogates are mapped too.
        return false;
      }
    }
    return true;
  };
  // An ASCII unit maps to the first one only when it is one of its two cases.
  const auto firstAt = [&](size_t AAt) {
    const Char c = text[AAt];
    return c < 0x80 ? c == first || c == firstLower : UpperUnitAt(S, AAt) == first;
  };
  size_t at = AFrom;
#if defined(__SSE2__)
  // Eight units at a time: only the first pattern unit's two cases and the units beyond ASCII that
  // may map to it are looked at one by one.
  const Char source = first < 0x80 ? AsciiImageSources()[first] : Char{0xFFFF};
  const __m128i wantUpper = _mm_set1_epi16(static_cast<int16_t>(first));
  const __m128i wantLower = _mm_set1_epi16(static_cast<int16_t>(firstLower));
  // Every unit beyond ASCII when several may map to the first, else the one that does (if any).
  const __m128i wantSource = _mm_set1_epi16(static_cast<int16_t>(source == 0xFFFF ? first : source));
  const __m128i highBits = _mm_set1_epi16(static_cast<int16_t>(source == 0xFFFF ? 0xFF80 : 0));
  const __m128i zero = _mm_setzero_si128();
  for (; at <= last && S.size() - at >= 8; at += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i beyond = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(units, highBits), zero), _mm_set1_epi16(-1));
    const __m128i cases = _mm_or_si128(_mm_cmpeq_epi16(units, wantUpper), _mm_cmpeq_epi16(units, wantLower));
    const __m128i hits = _mm_or_si128(_mm_or_si128(cases, _mm_cmpeq_epi16(units, wantSource)), beyond);
    auto mask = static_cast<uint32_t>(_mm_movemask_epi8(hits)) & 0x5555u;
    while (mask != 0) {
      const size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask)) / 2;
      mask &= mask - 1;
      if (candidate > last) return std::u16string_view::npos;
      if (firstAt(candidate) && matchesAt(candidate)) return candidate;
    }
  }
#endif
  for (; at <= last; ++at)
    if (firstAt(at) && matchesAt(at)) return at;
  return std::u16string_view::npos;
}

UnicodeString AnsiLowerCase(std::u16string_view S) { return MapCodePoints(S, u_tolower); }

int32_t AnsiCompareStr(std::u16string_view S1, std::u16string_view S2) { return Collate(S1, S2, false); }

int32_t AnsiCompareText(std::u16string_view S1, std::u16string_view S2) { return Collate(S1, S2, true); }

bool AnsiSameStr(std::u16string_view S1, std::u16string_view S2) { return AnsiCompareStr(S1, S2) == 0; }

bool AnsiSameText(std::u16string_view S1, std::u16string_view S2) {
  if (!LocaleTailorsOrder()) {
    // Equal texts are never told Differ, so the walk comes first: most texts compared differ.
    const TCaseMatch match = MatchButForCase(S1, S2);
    if (match != TCaseMatch::Unknown) return match == TCaseMatch::Same;
    if (S1 == S2) return true;
    if (IsPlainAscii(S1) && IsPlainAscii(S2)) return false;
    return AnsiCompareText(S1, S2) == 0;
  }
  return S1 == S2 || AnsiCompareText(S1, S2) == 0;
}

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
