#pragma once
// Text routines over UnicodeString, under the names the program's code uses for them.
//
// The plain names (UpperCase, CompareText, SameText, ...) fold the ASCII letters only: they serve
// identifiers, keys and file formats, where the result must not depend on the user's language.
// The Ansi... names are the linguistic ones: simple one-to-one Unicode case mapping (the length
// never changes, so a position found in a mapped copy holds in the original text) and ICU
// collation in the user's locale. Positions are 1-based with 0 for "not found".

#include <cstdint>
#include <string_view>

#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"

UnicodeString UpperCase(std::u16string_view S);
UnicodeString LowerCase(std::u16string_view S);
// Ordinal comparison of the UTF-16 code units: < 0, 0 or > 0.
int32_t CompareStr(std::u16string_view S1, std::u16string_view S2) noexcept;
bool SameStr(std::u16string_view S1, std::u16string_view S2) noexcept;
// Ordinal comparison after folding "a".."z" to upper case.
int32_t CompareText(std::u16string_view S1, std::u16string_view S2) noexcept;
bool SameText(std::u16string_view S1, std::u16string_view S2) noexcept;

UnicodeString AnsiUpperCase(std::u16string_view S);
UnicodeString AnsiLowerCase(std::u16string_view S);
// AnsiUpperCase(S) written to AOut, which has room for S.size() units: no copy is made.
void AnsiUpperCaseInto(std::u16string_view S, Char* AOut) noexcept;
// AnsiUpperCase(S1) == AnsiUpperCase(S2), decided as the texts are read.
bool AnsiSameUpperCase(std::u16string_view S1, std::u16string_view S2) noexcept;
// The first 0-based position at or after AFrom where AnsiUpperCase(S) holds AnsiUpperCase(ASubStr);
// npos when there is none or ASubStr is empty.
size_t AnsiFindUpperCase(std::u16string_view S, std::u16string_view ASubStr, size_t AFrom);
// Collation in the user's locale: -1, 0 or 1. Safe on any thread.
int32_t AnsiCompareStr(std::u16string_view S1, std::u16string_view S2);
int32_t AnsiCompareText(std::u16string_view S1, std::u16string_view S2);
bool AnsiSameStr(std::u16string_view S1, std::u16string_view S2);
bool AnsiSameText(std::u16string_view S1, std::u16string_view S2);

// Without the leading and/or trailing characters of code 32 or below.
UnicodeString Trim(std::u16string_view S);
UnicodeString TrimLeft(std::u16string_view S);
UnicodeString TrimRight(std::u16string_view S);

// 1-based position of the first ASubStr in S at or after AOffset; 0 when absent, when ASubStr is
// empty or when AOffset is outside S.
int32_t Pos(std::u16string_view ASubStr, std::u16string_view S, int32_t AOffset = 1) noexcept;

enum TReplaceFlag : uint8_t { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag, 8>;

// Replaces the first (or, with rfReplaceAll, every) AOldPattern; rfIgnoreCase matches through
// AnsiUpperCase. An empty AOldPattern leaves S unchanged.
UnicodeString StringReplace(std::u16string_view S, std::u16string_view AOldPattern, std::u16string_view ANewPattern,
                            TReplaceFlags AFlags);

// ACount copies of C; empty for ACount <= 0.
UnicodeString StringOfChar(Char C, int32_t ACount);

// A decimal digit: "0".."9" below code 256, the Unicode decimal-digit category above.
bool IsDigit(Char C) noexcept;
// The value 0..9 of such a digit; -1 for any other character.
int32_t DigitValue(Char C) noexcept;
