#pragma once
// The library's text helpers on a device context: measuring with the italic overhang, text output
// with alignment and an end ellipsis, highlighted runs, and the DrawText entry that takes the
// single ExtTextOut path whenever the text needs no line breaking or prefixes.

#include <cstdint>
#include <string_view>

#include "Platform/Classes/Alignment.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Types.h"

// What a cut text ends in: U+2026.
inline constexpr std::u16string_view zrEndEllipsis = u"\u2026";

// The extent of the part of [AStartIndex, AStartIndex + ALength) (1-based) that lies inside the
// text; 0 x 0 when no part does. An italic font adds tmAveCharWidth div 2 to the width.
void zrTextSize(HDC DC, std::u16string_view AText, int32_t AStartIndex, int32_t ALength, TSize& ASize);
// The same on the measure canvas with AFont selected for the call.
void zrTextSize(TFont* AFont, std::u16string_view AText, int32_t AStartIndex, int32_t ALength, TSize& ASize);
// The height of "Qq".
int32_t zrTextHeight(HDC DC);
int32_t zrTextHeight(TFont* AFont);
// The size DrawText gives the text laid out with AFlags in AMaxWidth (plus the italic overhang).
void zrCalcTextSize(HDC DC, std::u16string_view AText, uint32_t AFlags, int32_t AMaxWidth, TSize& ASize);
void zrCalcTextSize(TFont* AFont, std::u16string_view AText, uint32_t AFlags, int32_t AMaxWidth, TSize& ASize);

// DrawText for text with a CR, word breaking, tabs, prefixes or the other flags only it knows;
// zrDrawAlignedText (one ExtTextOut) for the rest. Nothing for an empty R.
void zrDrawText(HDC DC, std::u16string_view AText, const TRect& R, uint32_t AFlags);
// The text aligned in R and clipped to it, cut with the end ellipsis when asked and too wide;
// APreventTopLeftExceed keeps it from starting left of or above R.
void zrDrawAlignedText(HDC DC, std::u16string_view AText, const TRect& R, TAlignment AHorzAlignment,
                       TVerticalAlignment AVertAlignment, bool AEndEllipsis, bool APreventTopLeftExceed = false);
// As zrDrawAlignedText, with characters [AHighlightStart, AHighlightFinish) (0-based) on a fill of
// AHighlightColor in AHighlightTextColor. The DC's clip and text colour are as they were after.
void zrDrawHighlightedText(HDC DC, std::u16string_view AText, const TRect& R, TAlignment AHorzAlignment,
                           TVerticalAlignment AVertAlignment, bool AEndEllipsis, int32_t AHighlightStart,
                           int32_t AHighlightFinish, TColor AHighlightColor, TColor AHighlightTextColor);
// ExtTextOut of the whole text at (X, Y) with the ETO_ options and no rectangle.
void zrTextOut(HDC DC, int32_t X, int32_t Y, std::u16string_view AText, uint32_t AOptions);
