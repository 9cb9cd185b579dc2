#pragma once
// Pixels, the named colours and the system colours of the platform.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/System/ColorTypes.h"
#include "Platform/System/Types.h"

// One pixel of a 32-bit top-down picture. Byte for byte cairo's ARGB32 pixel on a little-endian
// machine, so pictures can be handed to cairo without copying.
struct TRGBQuad {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;  // the alpha

  friend constexpr bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};
static_assert(sizeof(TRGBQuad) == 4);

// Pixels read from or written to a bitmap, row after row, top row first.
using TRGBColors = std::vector<TRGBQuad>;

constexpr TColor RGB(uint8_t R, uint8_t G, uint8_t B) noexcept {
  return static_cast<TColor>(R | (G << 8) | (B << 16));
}
constexpr uint8_t GetRValue(TColor AColor) noexcept { return static_cast<uint32_t>(AColor) & 0xFF; }
constexpr uint8_t GetGValue(TColor AColor) noexcept { return (static_cast<uint32_t>(AColor) >> 8) & 0xFF; }
constexpr uint8_t GetBValue(TColor AColor) noexcept { return (static_cast<uint32_t>(AColor) >> 16) & 0xFF; }

inline constexpr TColor clBlack{0x000000};
inline constexpr TColor clMaroon{0x000080};
inline constexpr TColor clGreen{0x008000};
inline constexpr TColor clOlive{0x008080};
inline constexpr TColor clNavy{0x800000};
inline constexpr TColor clPurple{0x800080};
inline constexpr TColor clTeal{0x808000};
inline constexpr TColor clGray{0x808080};
inline constexpr TColor clSilver{0xC0C0C0};
inline constexpr TColor clRed{0x0000FF};
inline constexpr TColor clLime{0x00FF00};
inline constexpr TColor clYellow{0x00FFFF};
inline constexpr TColor clBlue{0xFF0000};
inline constexpr TColor clFuchsia{0xFF00FF};
inline constexpr TColor clAqua{0xFFFF00};
inline constexpr TColor clWhite{0xFFFFFF};

inline constexpr TColor clMoneyGreen{0xC0DCC0};
inline constexpr TColor clSkyBlue{0xF0CAA6};
inline constexpr TColor clCream{0xF0FBFF};
inline constexpr TColor clMedGray{0xA4A0A0};

// Markers: "no colour" and "whoever draws chooses".
inline constexpr TColor clNone{0x1FFFFFFF};
inline constexpr TColor clDefault{0x20000000};

// System colours: the high byte set, the low byte the index into the system colour table.
constexpr TColor SystemColor(uint8_t AIndex) noexcept {
  return static_cast<TColor>(static_cast<int32_t>(0xFF000000u | AIndex));
}
inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor cl3DDkShadow = SystemColor(21);
inline constexpr TColor cl3DLight = SystemColor(22);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);
inline constexpr TColor clHotLight = SystemColor(26);
inline constexpr TColor clGradientActiveCaption = SystemColor(27);
inline constexpr TColor clGradientInactiveCaption = SystemColor(28);
inline constexpr TColor clMenuHighlight = SystemColor(29);
inline constexpr TColor clMenuBar = SystemColor(30);

// The RGB value of a colour: system colours through the program's own fixed table (black for an
// index the table does not hold), every other value as it is, markers included.
TColor ColorToRGB(TColor AColor) noexcept;

// The colour identifiers ("clRed", "clBtnFace", "clNone", ...), compared without regard to case.
bool IdentToColor(std::u16string_view AIdent, TColor& AColor) noexcept;
// The identifier of a colour that has one; false for any other value.
bool ColorToIdent(TColor AColor, UnicodeString& AIdent);
