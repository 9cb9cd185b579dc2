#pragma once
// All colour arithmetic of the graphics library: the colour types' conversions, the premultiply
// tables, per-pixel operations, HSL and HSV, and the text forms of colours.

#include <cstdint>
#include <span>
#include <string_view>

#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Font.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Types.h"

// Pictures without alpha mark their transparent pixels with this colour.
inline constexpr TColor TransparentKeyColor = clFuchsia;

// A hue shift applied to whole palettes and pictures.
struct TZRLColorSchema {
  uint8_t Hue = 0;             // target hue on the 0..255 circle of the integer HSL; 0: not assigned
  uint8_t HueIntensity = 100;  // saturation kept, in percent

  static constexpr TZRLColorSchema Create(uint8_t AHue, uint8_t AHueIntensity) noexcept { return {AHue, AHueIntensity}; }
  static constexpr TZRLColorSchema Default() noexcept { return {0, 100}; }
  constexpr bool IsAssigned() const noexcept { return Hue != 0; }
  friend constexpr bool operator==(const TZRLColorSchema&, const TZRLColorSchema&) = default;
};
static_assert(sizeof(TZRLColorSchema) == 2);

class IZRLColorSchema : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLColorSchema, "{19F1214B-9BE2-4E0A-B70C-28771671ABAF}")
 public:
  virtual void ApplyColorSchema(TZRLColorSchema AValue) = 0;
};

namespace ZRLColorDetail {
struct TTables {
  uint8_t Premultiply[65536];
  uint8_t Unpremultiply[65536];
  TTables() noexcept;
};
// Built on first use; inline so that pixel loops pay one guard test, not a call.
inline const TTables& Tables() noexcept {
  static const TTables tables;
  return tables;
}
}  // namespace ZRLColorDetail

// Class methods only. Pixels passed by reference or as a span change in place.
class TZRLColors {
 public:
  TZRLColors() = delete;

  // 256 x 256 bytes each, entry [a, b] at a * 256 + b; built on first use, read-only after.
  // Premultiply: a * b / 255 rounded. Unpremultiply: for a <= b, a * 255 / b rounded, mirrored
  // to [b, a]; [0, 0] is 255.
  static const uint8_t* PremultiplyTable() noexcept { return ZRLColorDetail::Tables().Premultiply; }
  static const uint8_t* UnpremultiplyTable() noexcept { return ZRLColorDetail::Tables().Unpremultiply; }

  static bool CompareRGB(TRGBQuad Q1, TRGBQuad Q2) noexcept;
  static bool IsDark(TColor Color);
  // True for the key colour (red 255, green 0, blue 255, whatever the alpha).
  static bool IsTransparent(TRGBQuad Q) noexcept;

  static TRGBQuad ToQuad(uint8_t A, uint8_t R, uint8_t G, uint8_t B) noexcept;
  static TRGBQuad ToQuad(TAlphaColor AColor) noexcept;
  static TRGBQuad ToQuad(TColor AColor, uint8_t AAlpha) noexcept;
  static TColor ToColor(TRGBQuad Q) noexcept;

  // Premultiplied source-over with a constant alpha (clamped to 0..255). Channel sums saturate, so
  // a source that is not premultiplied cannot wrap around.
  static void AlphaBlend(TRGBQuad& D, TRGBQuad S, int32_t AAlpha, bool AProcessPerChannelAlpha) noexcept;
  static void AlphaBlend(TColor& D, TColor S, int32_t AAlpha) noexcept;
  // The quad form over the first min(D.size(), S.size()) pixel pairs, with the same results.
  static void AlphaBlend(std::span<TRGBQuad> D, std::span<const TRGBQuad> S, int32_t AAlpha,
                         bool AProcessPerChannelAlpha) noexcept;

  // The markers (clNone, clDefault, None, Default) are left as they are.
  static void ApplyColorSchema(TColor& AColor, TZRLColorSchema AValue);
  static void ApplyColorSchema(std::span<TRGBQuad> AColors, TZRLColorSchema AValue);
  static void ApplyColorSchema(TAlphaColor& AColor, TZRLColorSchema AValue);
  // The font's colour through the TColor form, written back to the font.
  static void ApplyColorSchema(TFont* AFont, TZRLColorSchema AValue);
  static void ApplyColorSchema(TRGBQuad& AColor, TZRLColorSchema AValue);

  // True when every pixel's alpha is at least its largest colour channel.
  static bool ArePremultiplied(std::span<const TRGBQuad> AColors) noexcept;
  // Every pixel but the key colour takes AColor's hue and saturation and keeps its lightness.
  static void ChangeColor(std::span<TRGBQuad> AColors, TRGBQuad AColor) noexcept;
  static void ChangeHue(TRGBQuad& Q, uint8_t AHue, uint8_t AIntensity) noexcept;
  static void ChangeHue(std::span<TRGBQuad> AColors, uint8_t AHue, uint8_t AIntensity) noexcept;
  static void Flush(TRGBQuad& Q) noexcept;
  // Blue weighs 77, green 150 and red 28 (of 255).
  static uint8_t GrayValue(TRGBQuad Q) noexcept;
  static void Grayscale(TRGBQuad& Q) noexcept;
  static void Grayscale(std::span<TRGBQuad> AColors) noexcept;
  static TColor Invert(TColor Color) noexcept;
  static float Lightness(TColor Color);
  static float Hue(TColor Color);
  static void MakeDisabled(TRGBQuad& Q) noexcept;
  static void MakeDisabled(std::span<TRGBQuad> AColors) noexcept;
  // Pixels of AColor's RGB become 0 in all four bytes; every other pixel becomes opaque.
  static void MakeTransparent(std::span<TRGBQuad> AColors, TRGBQuad AColor) noexcept;
  // ATintColor's alpha is the strength: 0 changes nothing, 255 replaces the RGB.
  static void Tint(std::span<TRGBQuad> AColors, TRGBQuad ATintColor) noexcept;
  static void Premultiply(TRGBQuad& Q) noexcept {
    const int32_t a = Q.rgbReserved;
    if (a == 255) return;
    if (a == 0) {
      Q = {};
      return;
    }
    const uint8_t* p = PremultiplyTable() + a;
    Q.rgbBlue = p[Q.rgbBlue * 256];
    Q.rgbGreen = p[Q.rgbGreen * 256];
    Q.rgbRed = p[Q.rgbRed * 256];
  }
  static void Premultiply(std::span<TRGBQuad> AColors) noexcept;
  static void Unpremultiply(TRGBQuad& Q) noexcept {
    const int32_t a = Q.rgbReserved;
    if (a == 0 || a == 255) return;
    const uint8_t* u = UnpremultiplyTable() + a;
    Q.rgbBlue = u[Q.rgbBlue * 256];
    Q.rgbGreen = u[Q.rgbGreen * 256];
    Q.rgbRed = u[Q.rgbRed * 256];
  }
  static void Unpremultiply(std::span<TRGBQuad> AColors) noexcept;

  // Floating-point HSL, all three in 0..1.
  static void HSLtoRGB(float H, float S, float L, uint8_t& R, uint8_t& G, uint8_t& B);
  static TColor HSLtoRGB(float H, float S, float L);
  static void HSLtoRGB(float H, float S, float L, TColor& AColor);
  static void RGBtoHSL(TColor AColor, float& H, float& S, float& L);
  static void RGBtoHSL(uint8_t R, uint8_t G, uint8_t B, float& H, float& S, float& L) noexcept;

  // Integer HSL on 0..255 scales; the hue circle has 255 steps, so hue 0 and 255 are the same.
  static void HSLtoRGBi(uint8_t H, uint8_t S, uint8_t L, uint8_t& R, uint8_t& G, uint8_t& B) noexcept;
  static void HSLtoRGBi(uint8_t H, uint8_t S, uint8_t L, TColor& AColor) noexcept;
  static void RGBtoHSLi(TColor AColor, uint8_t& H, uint8_t& S, uint8_t& L) noexcept;
  static void RGBtoHSLi(uint8_t R, uint8_t G, uint8_t B, uint8_t& H, uint8_t& S, uint8_t& L) noexcept;

  // HSV with H in degrees (0 up to 360), S and V in 0..1.
  static TColor HSVtoRGB(float H, float S, float V);
  static void HSVtoRGB(float H, float S, float V, TColor& AColor);
  static void HSVtoRGB(float H, float S, float V, uint8_t& R, uint8_t& G, uint8_t& B);
  static void RGBtoHSV(uint8_t R, uint8_t G, uint8_t B, float& H, float& S, float& V) noexcept;
  static void RGBtoHSV(TColor AColor, float& H, float& S, float& V) noexcept;
};

// What TAlphaColor values can do; the colour comes first where it is the value worked on.
struct TAlphaColorHelper {
  TAlphaColorHelper() = delete;

  // "Whoever draws chooses the colour"; never drawn itself, its alpha reads 255.
  static constexpr TAlphaColor Default{0x00010203};
  // No colour: nothing is drawn.
  static constexpr TAlphaColor None{0};

  static TAlphaColor FromARGB(uint8_t A, uint8_t R, uint8_t G, uint8_t B) noexcept;
  static TAlphaColor FromColor(TColor AColor, uint8_t AAlpha) noexcept;
  static TAlphaColor FromColor(TRGBQuad Q) noexcept;
  // Hex text AARRGGBB or RRGGBB (shorter text padded with "0"); empty text and "Default" give
  // Default, "None" gives None (any case).
  static TAlphaColor FromString(std::u16string_view S);
  static TAlphaColor ApplyColorSchema(TAlphaColor AColor, TZRLColorSchema ASchema);

  static bool IsDefault(TAlphaColor AColor) noexcept { return AColor == Default; }
  static bool IsValid(TAlphaColor AColor) noexcept { return AColor != None && AColor != Default; }
  static TColor ToColor(TAlphaColor AColor) noexcept;
  static TRGBQuad ToQuad(TAlphaColor AColor) noexcept;
  // "None", "Default", or eight upper-case hex digits AARRGGBB.
  static UnicodeString ToString(TAlphaColor AColor);

  // Index 0 blue, 1 green, 2 red, 3 alpha.
  static uint8_t GetComponent(TAlphaColor AColor, int32_t AIndex) noexcept;
  static void SetComponent(TAlphaColor& AColor, int32_t AIndex, uint8_t AValue) noexcept;
  static uint8_t GetAlpha(TAlphaColor AColor) noexcept;
  static uint8_t R(TAlphaColor AColor) noexcept { return GetComponent(AColor, 2); }
  static uint8_t G(TAlphaColor AColor) noexcept { return GetComponent(AColor, 1); }
  static uint8_t B(TAlphaColor AColor) noexcept { return GetComponent(AColor, 0); }
  static uint8_t A(TAlphaColor AColor) noexcept { return GetAlpha(AColor); }
  static void SetR(TAlphaColor& AColor, uint8_t AValue) noexcept { SetComponent(AColor, 2, AValue); }
  static void SetG(TAlphaColor& AColor, uint8_t AValue) noexcept { SetComponent(AColor, 1, AValue); }
  static void SetB(TAlphaColor& AColor, uint8_t AValue) noexcept { SetComponent(AColor, 0, AValue); }
  static void SetA(TAlphaColor& AColor, uint8_t AValue) noexcept { SetComponent(AColor, 3, AValue); }
};

TAlphaColor zrResolveDefaultColor(TAlphaColor AColor, TAlphaColor ADefault) noexcept;
TColor zrResolveDefaultColor(TColor AColor, TColor ADefault) noexcept;
// "None", "Default", or six upper-case hex digits RRGGBB (system colours are not resolved).
UnicodeString zrColorToString(TColor AColor);
// A colour identifier ("clRed"), one without its prefix ("Red"), or hex text RRGGBB in which
// everything but hex digits is ignored ("#ff8000").
TColor zrStringToColor(std::u16string_view S);
