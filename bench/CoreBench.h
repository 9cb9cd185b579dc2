#pragma once
// What the core benchmark's topics share: the realistic names they work on.

#include <cstdint>
#include <vector>

#include "Platform/System/Types.h"

namespace CoreBench {
// ACount distinct names such as "Slider.caption.12345678" in mixed case, one in eight holding a
// word outside ASCII (Latin, Greek or Cyrillic). The same seed gives the same names.
std::vector<UnicodeString> Names(int64_t ACount, uint64_t ASeed = 42);
// AText with every letter's case turned over (the simple mapping), so it equals AText ignoring case.
UnicodeString SwapCase(const UnicodeString& AText);
}  // namespace CoreBench
