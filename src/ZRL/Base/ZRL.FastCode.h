#pragma once
// The block move every storage routine of the library goes through, byte-order swaps for the
// big-endian fields of image headers, and a zero fill.

#include <cstdint>

// Copies ACount bytes; correct for overlapping ranges in either direction; nothing when ACount <= 0.
void zrFastMove(const void* ASource, void* ADest, int32_t ACount) noexcept;
uint16_t zrSwapBytes(uint16_t AValue) noexcept;
uint32_t zrSwapBytes(uint32_t AValue) noexcept;
void zrZeroMemory(void* P, int32_t ACount) noexcept;
