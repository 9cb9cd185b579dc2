#pragma once
// Character (grapheme cluster) and word boundaries of UTF-16 text, by ICU's break rules, for caret
// moves and for cutting text without splitting what reads as one character. Offsets count UTF-16
// units from 0; 0 and the text's length are always boundaries.

#include <cstdint>
#include <string_view>
#include <vector>

enum class TTextBreakKind : uint8_t { Character, Word };

// Every boundary of AText in ascending order, from 0 to its length.
std::vector<int32_t> TextBreaks(std::u16string_view AText, TTextBreakKind AKind);

// The next and previous character boundary after or before AOffset (clamped into the text): a
// surrogate pair or a base with its combining marks is crossed as one.
int32_t NextCharacterBoundary(std::u16string_view AText, int32_t AOffset);
int32_t PreviousCharacterBoundary(std::u16string_view AText, int32_t AOffset);

// Word starts: boundaries that begin a run of letters, digits or punctuation (not of white
// space). Next answers the text's length and Previous 0 when there is none further.
int32_t NextWordStart(std::u16string_view AText, int32_t AOffset);
int32_t PreviousWordStart(std::u16string_view AText, int32_t AOffset);
