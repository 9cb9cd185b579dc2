#pragma once
// What the core benchmark's topics share: the realistic names they work on.

#include <cstdint>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "Platform/System/Types.h"

namespace CoreBench {
// ACount distinct names such as "Slider.caption.12345678" in mixed case, one in eight holding a
// word outside ASCII (Latin, Greek or Cyrillic). The same seed gives the same names.
std::vector<UnicodeString> Names(int64_t ACount, uint64_t ASeed = 42);
// AText with every letter's case turned over (the simple mapping), so it equals AText ignoring case.
UnicodeString SwapCase(const UnicodeString& AText);
// A UTF-16 unit in upper case (the simple mapping; surrogates as they are): the references' case
// folding, inline as a fast library's would be.
inline Char FoldUnit(Char C) {
  if (C < 0x80) return C >= u'a' && C <= u'z' ? static_cast<Char>(C - 32) : C;
  if (U16_IS_SURROGATE(C)) return C;
  return static_cast<Char>(u_toupper(C));
}
}  // namespace CoreBench
