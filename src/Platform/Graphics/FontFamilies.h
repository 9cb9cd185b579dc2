#pragma once
// The installed font families with the characters they cover and their PANOSE classification, read
// from fontconfig and FreeType alone: safe on any thread (the text layer's font maps are not).

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "Platform/System/Types.h"

// One bit per UTF-16 code unit below U+10000.
using TFontCoverage = std::bitset<0x10000>;

struct TFontFamilyInfo {
  UnicodeString Name;
  // nullptr when the fonts tell no coverage.
  std::shared_ptr<const TFontCoverage> Coverage;
  // From the OS/2 table of the family's regular face; all 0 without one.
  std::array<uint8_t, 10> Panose{};
};

// Answers whether the enumeration goes on.
using TFontFamilyProc = std::function<bool(const TFontFamilyInfo& AFamily)>;

// Each installed family of scalable fonts once, by name; a family's coverage is that of all its
// faces. Stops when AProc answers False.
void EnumFontFamilies(const TFontFamilyProc& AProc);
// The family that text set in AName is drawn with: the installed family of that name (case
// ignored), else the one the font configuration substitutes for it.
TFontFamilyInfo FindFontFamily(std::u16string_view AName);

// For tests: the installed families become AFamilies until RestoreFontFamilies. FindFontFamily
// then answers a name it does not find with a family of that name without coverage or PANOSE.
void ReplaceFontFamilies(std::vector<TFontFamilyInfo> AFamilies);
void RestoreFontFamilies();
