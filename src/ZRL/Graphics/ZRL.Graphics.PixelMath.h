#pragma once
// SSE2 steps shared by the pixel loops of the graphics library: eight 16-bit lanes hold two
// pixels' blue, green, red and alpha.

#if defined(__SSE2__)
#include <emmintrin.h>

namespace ZRLPixelMath {
// A * B / 255 rounded to nearest, for bytes: bit for bit the premultiply table's entry.
inline __m128i Mul255(__m128i A, __m128i B) noexcept {
  return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(A, B), _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Each pixel's alpha lane in all four of its lanes.
inline __m128i SpreadAlpha(__m128i V) noexcept {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(V, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
}  // namespace ZRLPixelMath
#endif
