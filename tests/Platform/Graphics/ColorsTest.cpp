/*
 * Pins down how colours are laid out in memory, resolved and named. System colours resolve to
 * plain RGB values, while clNone and clDefault pass through as they are. Names convert both ways
 * through an output parameter, and the result tells whether there was a match.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Graphics/Colors.h"

namespace {
TEST(PlatformColors, PixelIsCairoARGB32) {
  // cairo's ARGB32 is a native 32-bit word 0xAARRGGBB; on this machine blue is the first byte.
  const TRGBQuad q{0x11, 0x22, 0x33, 0x44};
  uint32_t word;
  std::memcpy(&word, &q, 4);
  EXPECT_EQ(word, 0x44332211u);
}

TEST(PlatformColors, ColorToRGB) {
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(ColorToRGB(SystemColor(200)), clBlack);  // no such system colour
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ColorToRGB(clDefault), clDefault);
  EXPECT_EQ(ColorToRGB(RGB(1, 2, 3)), RGB(1, 2, 3));
}

TEST(PlatformColors, Identifiers) {
  struct Case {
    const char16_t* Ident;
    TColor Color;
  } cases[] = {{u"clRed", clRed},       {u"CLRED", clRed},         {u"clFuchsia", clFuchsia},
               {u"clCream", clCream},   {u"clBtnFace", clBtnFace}, {u"clMenuBar", clMenuBar},
               {u"clNone", clNone},     {u"clDefault", clDefault}};
  for (const Case& c : cases) {
    // Black is none of the expected colours, so a match that forgot to write its result would
    // fail.
    TColor color = clBlack;
    EXPECT_TRUE(IdentToColor(c.Ident, color)) << static_cast<int32_t>(c.Color);
    EXPECT_EQ(color, c.Color);
  }
  TColor untouched = clAqua;
  // The prefix is part of the name, and a failed lookup leaves the output alone.
  EXPECT_FALSE(IdentToColor(u"Red", untouched));
  EXPECT_FALSE(IdentToColor(u"", untouched));
  EXPECT_EQ(untouched, clAqua);

  UnicodeString ident;
  EXPECT_TRUE(ColorToIdent(clSilver, ident));
  EXPECT_EQ(ident, u"clSilver");
  EXPECT_TRUE(ColorToIdent(clInfoBk, ident));
  EXPECT_EQ(ident, u"clInfoBk");
  EXPECT_FALSE(ColorToIdent(RGB(1, 2, 3), ident));
}
}  // namespace
