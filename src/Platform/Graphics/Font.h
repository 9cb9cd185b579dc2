#pragma once
// The description of a font: face name, colour, height and style. What the settings and text forms
// keep of a font; measuring and drawing with it belong to the device context.

#include <cstdint>
#include <string_view>

#include "Platform/Classes/Persistent.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, 8>;

class TFont : public TPersistent {
  ZRL_CLASS(TFont, TPersistent)

 public:
  const UnicodeString& Name() const noexcept { return FName; }
  void SetName(std::u16string_view AValue) { FName = AValue; }
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor AValue) noexcept { FColor = AValue; }
  // Negative: the height of the characters; positive: of the cells (characters and leading).
  int32_t Height() const noexcept { return FHeight; }
  void SetHeight(int32_t AValue) noexcept { FHeight = AValue; }
  TFontStyles Style() const noexcept { return FStyle; }
  void SetStyle(TFontStyles AValue) noexcept { FStyle = AValue; }

 private:
  // 8 points at 96 pixels per inch, black, plain.
  UnicodeString FName = u"Tahoma";
  TColor FColor{0};
  int32_t FHeight = -11;
  TFontStyles FStyle;
};
