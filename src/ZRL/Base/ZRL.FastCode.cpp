#include "ZRL/Base/ZRL.FastCode.h"

#include <cstring>

// The C library's memmove is already vectorised for the processor it runs on.
void zrFastMove(const void* ASource, void* ADest, int32_t ACount) noexcept {
  if (ACount <= 0 || ASource == ADest) return;
  std::memmove(ADest, ASource, static_cast<size_t>(ACount));
}

uint16_t zrSwapBytes(uint16_t AValue) noexcept { return __builtin_bswap16(AValue); }

uint32_t zrSwapBytes(uint32_t AValue) noexcept { return __builtin_bswap32(AValue); }

void zrZeroMemory(void* P, int32_t ACount) noexcept {
  if (ACount > 0) std::memset(P, 0, static_cast<size_t>(ACount));
}
