/*
 * Exercises TSet through its operators, its iteration order and its conversion to and from an
 * ordinal, then with an element numbered 100, which the ordinal cannot show.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/System/Sets.h"

namespace {
enum TColourKind : uint8_t { ckRed, ckGreen, ckBlue, ckAlpha };
enum class TWide : uint16_t { First = 0, Far = 100 };
}  // namespace

TEST(Sets, OperationsAndStoredForm) {
  using TKinds = TSet<TColourKind, 8>;
  TKinds rgb{ckRed, ckGreen, ckBlue};
  TKinds gb{ckGreen, ckBlue};
  // Bit n stands for the element with value n, so values 0, 1 and 2 give 0b0111.
  EXPECT_EQ(rgb.ToOrdinal(), 0b0111u);
  EXPECT_EQ(rgb - gb, TKinds{ckRed});
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((rgb * TKinds{ckBlue, ckAlpha}), TKinds{ckBlue});
  EXPECT_EQ(gb + ckAlpha, TKinds::FromOrdinal(0b1110));
  EXPECT_TRUE(gb <= rgb);
  EXPECT_FALSE(rgb <= gb);
  EXPECT_TRUE(TKinds{}.IsEmpty());
  EXPECT_TRUE(rgb.Contains(ckRed));
  EXPECT_FALSE(rgb.Contains(ckAlpha));
  // Bits 4 to 7 survive although the enum names no element for them.
  EXPECT_EQ(TKinds::FromOrdinal(0xFF).ToOrdinal(), 0x0Fu | 0xF0u);  // the 8 bits of the set
  std::vector<TColourKind> members(rgb.begin(), rgb.end());
  EXPECT_EQ(members, std::vector<TColourKind>({ckRed, ckGreen, ckBlue}));
}

TEST(Sets, ElementsBeyondSixtyFour) {
  TSet<TWide, 128> wide{TWide::Far};
  EXPECT_TRUE(wide.Contains(TWide::Far));
  EXPECT_FALSE(wide.Contains(TWide::First));
  EXPECT_EQ(wide.ToOrdinal(), 0u);     // the stored form holds the first 64 elements only
  TSet<TWide, 64> narrow{TWide::Far};  // out of range: ignored, never undefined
  EXPECT_TRUE(narrow.IsEmpty());
}
