#pragma once
// What the fuzz targets share: reading the fuzzer's bytes as text, and failing an invariant.

#include <cstddef>
#include <cstdint>

#include "Platform/System/Types.h"

// Stops the run where an invariant fails, so that libFuzzer keeps the input.
inline void Check(bool ACondition) {
  if (!ACondition) __builtin_trap();
}

// The bytes as UTF-16 code units, two bytes each (low byte first); an odd last byte is dropped.
inline UnicodeString FuzzBytesAsUnits(const uint8_t* AData, size_t ASize) {
  UnicodeString text;
  text.reserve(ASize / 2);
  for (size_t i = 0; i + 1 < ASize; i += 2) text.push_back(static_cast<Char>(AData[i] | AData[i + 1] << 8));
  return text;
}

// Each byte as one code unit: reaches the ASCII delimiters, quotes and digits often.
inline UnicodeString FuzzBytesAsChars(const uint8_t* AData, size_t ASize) { return UnicodeString(AData, AData + ASize); }
