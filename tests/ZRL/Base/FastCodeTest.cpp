/*
 * Checks zrFastMove against std::memmove over many sizes and overlaps, and tries the byte swaps
 * and the zero fill on small values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "ZRL/Base/ZRL.FastCode.h"

TEST(FastMove, MatchesAnOverlapSafeMoveForEverySizeAndDirection) {
  std::vector<int32_t> sizes(301);
  std::iota(sizes.begin(), sizes.end(), 0);
  sizes.insert(sizes.end(), {2047, 2048, 2049, 4099, 70000});
  for (int32_t size : sizes) {
    for (int shift : {-1, 0, 1, size + 8}) {  // overlapping below, same, above; disjoint
      // The furthest target starts at size + 16 and ends at 2 * size + 16, which leaves 16 spare
      // bytes behind it. The whole buffer is compared, so a write outside the target shows up too.
      std::vector<uint8_t> buffer(static_cast<size_t>(size) * 2 + 32);
      std::iota(buffer.begin(), buffer.end(), uint8_t{1});
      std::vector<uint8_t> expected = buffer;
      const size_t from = 8, to = static_cast<size_t>(8 + shift);
      std::memmove(expected.data() + to, expected.data() + from, static_cast<size_t>(size));
      // The source comes first here, the reverse of memmove.
      zrFastMove(buffer.data() + from, buffer.data() + to, size);
      ASSERT_EQ(buffer, expected) << "size " << size << " shift " << shift;
    }
  }
  uint8_t dest[4] = {1, 2, 3, 4};
  const uint8_t source[4] = {9, 9, 9, 9};
  // A negative size must move nothing.
  zrFastMove(source, dest, -3);
  EXPECT_EQ(dest[0], 1);
}

TEST(FastMove, SwapsAndZeroFill) {
  EXPECT_EQ(zrSwapBytes(uint16_t{0x1234}), 0x3412);
  EXPECT_EQ(zrSwapBytes(uint32_t{0x12345678}), 0x78563412u);
  uint8_t block[5] = {1, 2, 3, 4, 5};
  zrZeroMemory(block + 1, 3);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 5), std::vector<uint8_t>({1, 0, 0, 0, 5}));
  zrZeroMemory(block, 0);
  EXPECT_EQ(block[0], 1);
}
