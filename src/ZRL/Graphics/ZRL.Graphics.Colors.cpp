/*
 * Converts, blends and recolours colours held as quads, as TColor or as 32-bit alpha colours, and
 * turns them to and from text. Applying a colour schema ends in ChangeHue, which takes a pixel to
 * integer HSL with RGBtoHSLi, swaps the hue, scales the saturation and returns through HSLtoRGBi.
 * Much of the byte arithmetic is looked up in two 256 by 256 tables filled once by the TTables
 * constructor. The hue, grey and disabled steps leave pixels of the transparent key colour alone.
 * Default and None are markers rather than colours, so conversions between the types and to text
 * test for them before touching any channel.
 */
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Platform/System/Math.h"
#include "ZRL/Graphics/ZRL.Graphics.PixelMath.h"

namespace ZRLColorDetail {
// Only pairs with a <= b are computed and each result is stored under both index orders. A
// division therefore puts the smaller byte over the larger whichever comes first: (100, 200) and
// (200, 100) both read 100 * 255 / 200 = 127.5, rounded to 128.
TTables::TTables() noexcept {
  for (int32_t a = 0; a <= 255; ++a) {
    for (int32_t b = a; b <= 255; ++b) {
      const auto p = static_cast<uint8_t>(MulDiv(a, b, 255));
      // MulDiv answers -1 for the zero divisor, so [0, 0] reads 255 as a byte.
      const auto u = static_cast<uint8_t>(MulDiv(a, 255, b));
      Premultiply[a * 256 + b] = Premultiply[b * 256 + a] = p;
      Unpremultiply[a * 256 + b] = Unpremultiply[b * 256 + a] = u;
    }
  }
}
}  // namespace ZRLColorDetail

namespace {
// Both indices must lie in 0..255; there is no range check, so callers clamp first.
inline uint8_t P(const uint8_t* ATable, int32_t A, int32_t B) noexcept { return ATable[A * 256 + B]; }

inline uint8_t ClampByte(int64_t AValue) noexcept { return static_cast<uint8_t>(std::clamp<int64_t>(AValue, 0, 255)); }

int32_t Max3(int32_t A, int32_t B, int32_t C) noexcept { return std::max(A, std::max(B, C)); }
int32_t Min3(int32_t A, int32_t B, int32_t C) noexcept { return std::min(A, std::min(B, C)); }

// Round half to even, kept inside a byte for values outside the documented ranges.
uint8_t RoundByte(float AValue) { return ClampByte(Round(AValue)); }

// Integer hue curve on a circle of 255 steps: it climbs from M1 to M2 below 42, holds M2 below
// 127, falls back below 170 and then stays at M1. One wrap is enough because callers pass a byte
// hue shifted by at most 85, so H lies in -85..340.
int32_t HueChannelI(int32_t H, int32_t M1, int32_t M2) noexcept {
  if (H < 0) H += 255;
  if (H > 255) H -= 255;
  int32_t v;
  if (H < 42)
    v = M1 + (M2 - M1) * H / 42;
  else if (H < 127)
    v = M2;
  else if (H < 170)
    v = M1 + (M2 - M1) * (1020 - 6 * H) / 255;
  else
    v = M1;
  // The falling branch starts a little above M2: H = 127 gives 1020 - 762 = 258, so M1 = 0 and M2
  // = 255 yield 258. Without the cap the caller's cast to a byte would wrap that to 2.
  return std::min(v, 255);
}

// X is counted in whole turns. Subtracting the floor wraps negative values too, so -1/3 becomes
// 2/3, and the factor 6 gives the sector of the curve.
float HueChannelF(float X, float M1, float M2) noexcept {
  const float h = (X - std::floor(X)) * 6;
  if (h < 1) return M1 + (M2 - M1) * h;
  if (h < 3) return M2;
  if (h < 4) return M1 + (M2 - M1) * (4 - h);
  return M1;
}

uint32_t Bits(TAlphaColor AColor) noexcept { return static_cast<uint32_t>(AColor); }

int32_t HexDigit(Char C) noexcept {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// Two hex digits; 0 when either is not one.
uint8_t HexPair(Char C1, Char C2) noexcept {
  const int32_t hi = HexDigit(C1), lo = HexDigit(C2);
  return hi < 0 || lo < 0 ? 0 : static_cast<uint8_t>(hi * 16 + lo);
}

UnicodeString HexBytes(std::initializer_list<uint8_t> ABytes) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  UnicodeString result;
  for (uint8_t b : ABytes) {
    result += kDigits[b >> 4];
    result += kDigits[b & 15];
  }
  return result;
}

// Folds A to Z only, so the result does not depend on the locale.
bool SameAsciiText(std::u16string_view A, std::u16string_view B) noexcept {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    auto fold = [](Char C) { return C >= u'A' && C <= u'Z' ? static_cast<Char>(C + 32) : C; };
    if (fold(A[i]) != fold(B[i])) return false;
  }
  return true;
}
}  // namespace


// Alpha is not compared, so pixels differing only in alpha count as equal.
bool TZRLColors::CompareRGB(TRGBQuad Q1, TRGBQuad Q2) noexcept {
  return Q1.rgbBlue == Q2.rgbBlue && Q1.rgbGreen == Q2.rgbGreen && Q1.rgbRed == Q2.rgbRed;
}

bool TZRLColors::IsDark(TColor Color) { return Lightness(Color) < 0.45f; }

// Alpha is ignored, and green is compared with 0 rather than with the key's own green, so
// TransparentKeyColor must be a colour without green.
bool TZRLColors::IsTransparent(TRGBQuad Q) noexcept {
  return Q.rgbGreen == 0 && Q.rgbBlue == GetBValue(TransparentKeyColor) && Q.rgbRed == GetRValue(TransparentKeyColor);
}

// The initialiser follows the memory order of RGBQUAD: blue, green, red, reserved.
TRGBQuad TZRLColors::ToQuad(uint8_t A, uint8_t R, uint8_t G, uint8_t B) noexcept { return {B, G, R, A}; }

// GetAlpha reads the Default marker as 255, so that marker gives an opaque quad here, unlike
// TAlphaColorHelper::ToQuad, which takes the stored alpha byte.
TRGBQuad TZRLColors::ToQuad(TAlphaColor AColor) noexcept {
  return ToQuad(TAlphaColorHelper::GetAlpha(AColor), TAlphaColorHelper::R(AColor), TAlphaColorHelper::G(AColor),
                TAlphaColorHelper::B(AColor));
}

// System colours carry an index instead of channels, so ColorToRGB must resolve them before the
// channels are split.
TRGBQuad TZRLColors::ToQuad(TColor AColor, uint8_t AAlpha) noexcept {
  const TColor rgb = ColorToRGB(AColor);
  return ToQuad(AAlpha, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor TZRLColors::ToColor(TRGBQuad Q) noexcept { return RGB(Q.rgbRed, Q.rgbGreen, Q.rgbBlue); }

// Source channels are scaled by the constant alone, not by their own alpha, so S must be
// premultiplied when per-channel alpha is on. With AAlpha 128, an opaque source red of 100 over
// 200 gives 50 + 100 = 150: a2 is 128 and the destination keeps 127/255 of itself.
void TZRLColors::AlphaBlend(TRGBQuad& D, TRGBQuad S, int32_t AAlpha, bool AProcessPerChannelAlpha) noexcept {
  const uint8_t* p = PremultiplyTable();
  const int32_t alpha = std::clamp(AAlpha, 0, 255);
  const int32_t a2 = AProcessPerChannelAlpha ? P(p, S.rgbReserved, alpha) : alpha;
  if (a2 == 255 && alpha == 255) {
    D = S;
    return;
  }
  const int32_t inverse = 255 - a2;
  // The cap matters when a source channel exceeds its alpha: red 255 with alpha 0 over red 255
  // sums to 510, which would wrap in a byte.
  auto mix = [&](uint8_t& AD, uint8_t AS) { AD = static_cast<uint8_t>(std::min(255, P(p, AS, alpha) + P(p, AD, inverse))); };
  mix(D.rgbRed, S.rgbRed);
  mix(D.rgbBlue, S.rgbBlue);
  mix(D.rgbGreen, S.rgbGreen);
  mix(D.rgbReserved, S.rgbReserved);
}

// Blends as many pixels as the shorter span holds; the rest of a longer D stays unchanged.
void TZRLColors::AlphaBlend(std::span<TRGBQuad> D, std::span<const TRGBQuad> S, int32_t AAlpha,
                            bool AProcessPerChannelAlpha) noexcept {
  const size_t count = std::min(D.size(), S.size());
  const int32_t alpha = std::clamp(AAlpha, 0, 255);
  size_t i = 0;
#if defined(__SSE2__)
  using namespace ZRLPixelMath;
  // Four pixels at a time. The short cut "D becomes S" needs no branch here: at full alpha the
  // sums give S exactly.
  const __m128i zero = _mm_setzero_si128(), constant = _mm_set1_epi16(static_cast<int16_t>(alpha));
  const __m128i full = _mm_set1_epi16(255);
  // Takes whole groups of four only: of 10 pixels, two rounds do 0 to 7 and the loop at the end
  // does 8 and 9.
  for (; i + 4 <= count; i += 4) {
    // Unaligned loads, because a span of quads need not start on a 16-byte boundary.
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S.data() + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(D.data() + i));
    __m128i sums[2];
    for (int half = 0; half < 2; ++half) {
      // Widens the bytes to 16-bit lanes, two pixels per half, so that a sum above 255 survives
      // until the pack.
      const __m128i s16 = half ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
      const __m128i d16 = half ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
      const __m128i scaled = Mul255(s16, constant);
      // With per-channel alpha, A2 is the source's alpha times the constant: the scaled alpha lane.
      const __m128i a2 = AProcessPerChannelAlpha ? SpreadAlpha(scaled) : constant;
      sums[half] = _mm_add_epi16(scaled, Mul255(d16, _mm_sub_epi16(full, a2)));
    }
    // Packing saturates each sum at 255, as the quad form does.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(D.data() + i), _mm_packus_epi16(sums[0], sums[1]));
  }
#endif
  // Finishes the remainder, or the whole range when the SSE2 block is not compiled in, as i is
  // then still 0.
  for (; i < count; ++i) AlphaBlend(D[i], S[i], alpha, AProcessPerChannelAlpha);
}

// Both sides are made opaque, so AAlpha alone sets the mix. D ends as a plain RGB value even if it
// was a system colour.
void TZRLColors::AlphaBlend(TColor& D, TColor S, int32_t AAlpha) noexcept {
  TRGBQuad d = ToQuad(D, 255);
  AlphaBlend(d, ToQuad(S, 255), AAlpha, true);
  D = ToColor(d);
}

void TZRLColors::ApplyColorSchema(TColor& AColor, TZRLColorSchema AValue) {
  // A marker would come back as a drawn colour (clNone as white), so it stays a marker.
  if (!AValue.IsAssigned() || AColor == clNone || AColor == clDefault) return;
  TRGBQuad q = ToQuad(AColor, 255);
  ApplyColorSchema(q, AValue);
  AColor = ToColor(q);
}

// Goes through the TColor overload, so a font colour of clNone or clDefault is set back as it was.
void TZRLColors::ApplyColorSchema(TFont* AFont, TZRLColorSchema AValue) {
  if (!AFont || !AValue.IsAssigned()) return;
  TColor color = AFont->Color();
  ApplyColorSchema(color, AValue);
  AFont->SetColor(color);
}

void TZRLColors::ApplyColorSchema(std::span<TRGBQuad> AColors, TZRLColorSchema AValue) {
  if (AValue.IsAssigned()) ChangeHue(AColors, AValue.Hue, AValue.HueIntensity);
}

// The alpha survives, because ChangeHue rewrites only the three colour channels.
void TZRLColors::ApplyColorSchema(TAlphaColor& AColor, TZRLColorSchema AValue) {
  if (!AValue.IsAssigned() || !TAlphaColorHelper::IsValid(AColor)) return;
  TRGBQuad q = ToQuad(AColor);
  ApplyColorSchema(q, AValue);
  AColor = TAlphaColorHelper::FromColor(q);
}

void TZRLColors::ApplyColorSchema(TRGBQuad& AColor, TZRLColorSchema AValue) {
  if (AValue.IsAssigned()) ChangeHue(AColor, AValue.Hue, AValue.HueIntensity);
}

// Tests that no channel exceeds its alpha. That is necessary but not sufficient: a fully opaque
// picture passes whatever its colours, and so does an empty span.
bool TZRLColors::ArePremultiplied(std::span<const TRGBQuad> AColors) noexcept {
  return std::all_of(AColors.begin(), AColors.end(), [](const TRGBQuad& Q) {
    return Q.rgbReserved >= Max3(Q.rgbBlue, Q.rgbGreen, Q.rgbRed);
  });
}

// Takes hue and saturation from AColor and only the lightness from each pixel, keeping its alpha.
// A pixel of (200, 100, 50) has lightness 255 * (200 + 50) / 510 = 125. A grey AColor has
// saturation 0 and turns the pixels grey.
void TZRLColors::ChangeColor(std::span<TRGBQuad> AColors, TRGBQuad AColor) noexcept {
  uint8_t h, s, l;
  RGBtoHSLi(AColor.rgbRed, AColor.rgbGreen, AColor.rgbBlue, h, s, l);
  for (TRGBQuad& q : AColors) {
    if (IsTransparent(q)) continue;
    const int32_t lightness = MulDiv(255, Max3(q.rgbRed, q.rgbGreen, q.rgbBlue) + Min3(q.rgbRed, q.rgbGreen, q.rgbBlue), 510);
    HSLtoRGBi(h, s, static_cast<uint8_t>(lightness), q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
}

// AIntensity is a percentage of the pixel's own saturation: 120 at 150 becomes 180, while 200 at
// 150 would be 300 and stops at 255. Grey pixels have saturation 0 and so stay grey under any hue.
void TZRLColors::ChangeHue(TRGBQuad& Q, uint8_t AHue, uint8_t AIntensity) noexcept {
  if (IsTransparent(Q)) return;
  uint8_t h, s, l;
  RGBtoHSLi(Q.rgbRed, Q.rgbGreen, Q.rgbBlue, h, s, l);
  // An intensity above 100 saturates rather than wrapping around to a pale colour.
  const auto saturation = ClampByte(MulDiv(s, AIntensity, 100));
  HSLtoRGBi(AHue, saturation, l, Q.rgbRed, Q.rgbGreen, Q.rgbBlue);
}

void TZRLColors::ChangeHue(std::span<TRGBQuad> AColors, uint8_t AHue, uint8_t AIntensity) noexcept {
  for (TRGBQuad& q : AColors) ChangeHue(q, AHue, AIntensity);
}

void TZRLColors::Flush(TRGBQuad& Q) noexcept { Q = {}; }

// The weights 77, 150 and 28 add up to 255 and no rounded product exceeds its weight, so the sum
// fits a byte and white stays 255.
uint8_t TZRLColors::GrayValue(TRGBQuad Q) noexcept {
  const uint8_t* p = PremultiplyTable();
  return static_cast<uint8_t>(P(p, Q.rgbBlue, 77) + P(p, Q.rgbGreen, 150) + P(p, Q.rgbRed, 28));
}

void TZRLColors::Grayscale(TRGBQuad& Q) noexcept {
  if (IsTransparent(Q)) return;
  Q.rgbBlue = Q.rgbGreen = Q.rgbRed = GrayValue(Q);
}

void TZRLColors::Grayscale(std::span<TRGBQuad> AColors) noexcept {
  for (TRGBQuad& q : AColors) Grayscale(q);
}

// Flips the three colour bytes after resolving system colours, so 0x0000FF becomes 0xFFFF00.
TColor TZRLColors::Invert(TColor Color) noexcept {
  return static_cast<TColor>(static_cast<int32_t>(ColorToRGB(Color)) ^ 0xFFFFFF);
}

float TZRLColors::Lightness(TColor Color) {
  float h, s, l;
  RGBtoHSL(Color, h, s, l);
  return l;
}

float TZRLColors::Hue(TColor Color) {
  float h, s, l;
  RGBtoHSL(Color, h, s, l);
  return h;
}

// Expects and returns premultiplied pixels. The grey is taken from the straight colour and then
// multiplied by the halved alpha; taking it from the premultiplied channels would apply the old
// alpha twice. Opaque white becomes 128 in all four bytes.
void TZRLColors::MakeDisabled(TRGBQuad& Q) noexcept {
  if (IsTransparent(Q) || Q.rgbReserved == 0) return;
  const uint8_t* p = PremultiplyTable();
  TRGBQuad straight = Q;
  Unpremultiply(straight);
  const uint8_t alpha = P(p, straight.rgbReserved, 128);
  const uint8_t grey = P(p, GrayValue(straight), alpha);
  Q = {grey, grey, grey, alpha};
}

void TZRLColors::MakeDisabled(std::span<TRGBQuad> AColors) noexcept {
  for (TRGBQuad& q : AColors) MakeDisabled(q);
}

// Every pixel that does not match becomes fully opaque, so alpha the picture held before is lost.
void TZRLColors::MakeTransparent(std::span<TRGBQuad> AColors, TRGBQuad AColor) noexcept {
  for (TRGBQuad& q : AColors) {
    if (CompareRGB(q, AColor))
      q = {};
    else
      q.rgbReserved = 255;
  }
}

// The tint's alpha is its strength and its colour is straight, not premultiplied; the pixels keep
// their own alpha. At strength 64, a tint red of 200 over a pixel red of 100 gives 75 + 50 = 125.
void TZRLColors::Tint(std::span<TRGBQuad> AColors, TRGBQuad ATintColor) noexcept {
  const int32_t t = ATintColor.rgbReserved;
  if (t == 0) return;
  if (t == 255) {
    for (TRGBQuad& q : AColors) {
      q.rgbBlue = ATintColor.rgbBlue;
      q.rgbGreen = ATintColor.rgbGreen;
      q.rgbRed = ATintColor.rgbRed;
    }
    return;
  }
  const uint8_t* p = PremultiplyTable();
  // The tint's share is the same for all pixels, so it is computed once. It is at most t and the
  // pixel's share at most 255 - t, so the sums below need no cap.
  const uint8_t blue = P(p, ATintColor.rgbBlue, t), green = P(p, ATintColor.rgbGreen, t), red = P(p, ATintColor.rgbRed, t);
  for (TRGBQuad& q : AColors) {
    q.rgbBlue = static_cast<uint8_t>(P(p, q.rgbBlue, 255 - t) + blue);
    q.rgbGreen = static_cast<uint8_t>(P(p, q.rgbGreen, 255 - t) + green);
    q.rgbRed = static_cast<uint8_t>(P(p, q.rgbRed, 255 - t) + red);
  }
}

void TZRLColors::Premultiply(std::span<TRGBQuad> AColors) noexcept {
  for (TRGBQuad& q : AColors) Premultiply(q);
}

void TZRLColors::Unpremultiply(std::span<TRGBQuad> AColors) noexcept {
  for (TRGBQuad& q : AColors) Unpremultiply(q);
}

// H is in turns, S and L in 0..1. m1 and m2 are the lowest and highest channel levels, and the
// three channels read one curve a third of a turn apart. H = 0, S = 1, L = 0.5 gives m1 = 0 and m2
// = 1, hence pure red.
void TZRLColors::HSLtoRGB(float H, float S, float L, uint8_t& R, uint8_t& G, uint8_t& B) {
  if (S == 0) {
    R = G = B = RoundByte(L * 255);
    return;
  }
  const float m2 = L <= 0.5f ? L * (1 + S) : L + S - L * S;
  const float m1 = 2 * L - m2;
  R = RoundByte(HueChannelF(H + 1.0f / 3, m1, m2) * 255);
  G = RoundByte(HueChannelF(H, m1, m2) * 255);
  B = RoundByte(HueChannelF(H - 1.0f / 3, m1, m2) * 255);
}

TColor TZRLColors::HSLtoRGB(float H, float S, float L) {
  uint8_t r, g, b;
  HSLtoRGB(H, S, L, r, g, b);
  return RGB(r, g, b);
}

void TZRLColors::HSLtoRGB(float H, float S, float L, TColor& AColor) { AColor = HSLtoRGB(H, S, L); }

void TZRLColors::RGBtoHSL(TColor AColor, float& H, float& S, float& L) {
  const TColor rgb = ColorToRGB(AColor);
  RGBtoHSL(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), H, S, L);
}

void TZRLColors::RGBtoHSL(uint8_t R, uint8_t G, uint8_t B, float& H, float& S, float& L) noexcept {
  const int32_t max = Max3(R, G, B), min = Min3(R, G, B);
  L = static_cast<float>(max + min) / 510;
  // Greys have no hue, and leaving here also keeps the divisors below from being 0: max + min for
  // black, 510 - max - min for white.
  if (max == min) {
    H = S = 0;
    return;
  }
  const auto delta = static_cast<float>(max - min);
  S = L < 0.5f ? delta / static_cast<float>(max + min) : delta / static_cast<float>(510 - max - min);
  if (R == max)
    H = (G - B) / delta;
  else if (G == max)
    H = 2 + (B - R) / delta;
  else
    H = 4 + (R - G) / delta;
  // H was counted in sixths of a turn and is negative for reds leaning to blue: (255, 0, 128)
  // gives about -0.084, which wraps to 0.916.
  H /= 6;
  if (H < 0) H += 1;
}

void TZRLColors::HSLtoRGBi(uint8_t H, uint8_t S, uint8_t L, uint8_t& R, uint8_t& G, uint8_t& B) noexcept {
  if (S == 0) {
    R = G = B = L;
    return;
  }
  // Integer form of the same two levels. H = 0, S = 255, L = 128 gives m2 = 128 * 510 / 255 = 256
  // and m1 = 0; HueChannelI caps red at 255, and the 85-step shifts, a third of the circle, leave
  // green and blue at 0.
  const int32_t m2 = L <= 128 ? L * (S + 255) / 255 : L + S - P(PremultiplyTable(), L, S);
  const int32_t m1 = 2 * L - m2;
  R = static_cast<uint8_t>(HueChannelI(H + 85, m1, m2));
  G = static_cast<uint8_t>(HueChannelI(H, m1, m2));
  B = static_cast<uint8_t>(HueChannelI(H - 85, m1, m2));
}

void TZRLColors::HSLtoRGBi(uint8_t H, uint8_t S, uint8_t L, TColor& AColor) noexcept {
  uint8_t r, g, b;
  HSLtoRGBi(H, S, L, r, g, b);
  AColor = RGB(r, g, b);
}

void TZRLColors::RGBtoHSLi(TColor AColor, uint8_t& H, uint8_t& S, uint8_t& L) noexcept {
  const TColor rgb = ColorToRGB(AColor);
  RGBtoHSLi(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), H, S, L);
}

void TZRLColors::RGBtoHSLi(uint8_t R, uint8_t G, uint8_t B, uint8_t& H, uint8_t& S, uint8_t& L) noexcept {
  const int32_t max = Max3(R, G, B), min = Min3(R, G, B);
  L = static_cast<uint8_t>(MulDiv(255, max + min, 510));
  if (max == min) {
    H = S = 0;
    return;
  }
  const int32_t delta = max - min;
  // L was rounded, so a sum of 255 already counts as 128 and takes the upper formula; there both
  // divisors are 255, so the result is the same.
  S = static_cast<uint8_t>(L >= 128 ? MulDiv(255, delta, 510 - max - min) : MulDiv(255, delta, max + min));
  int32_t d;
  // Hue is built in units of one sixth of 255, with offsets of two and four sixths for green and
  // blue: pure green gives 510 / 6 = 85, pure blue 1020 / 6 = 170.
  if (R == max)
    d = MulDiv(255, G - B, delta);
  else if (G == max)
    d = MulDiv(255, B - R, delta) + 510;
  else
    d = MulDiv(255, R - G, delta) + 1020;
  int32_t h = d / 6;  // truncates toward zero
  // Wraps by 255, not 256, to match the circle HueChannelI uses: (255, 0, 128) gives -128 / 6 =
  // -21, then 234.
  if (h < 0) h += 255;
  H = static_cast<uint8_t>(h);
}

TColor TZRLColors::HSVtoRGB(float H, float S, float V) {
  uint8_t r, g, b;
  HSVtoRGB(H, S, V, r, g, b);
  return RGB(r, g, b);
}

void TZRLColors::HSVtoRGB(float H, float S, float V, TColor& AColor) { AColor = HSVtoRGB(H, S, V); }

// H is in degrees, from 0 up to but not including 360, the range RGBtoHSV returns; i is the
// 60-degree sector and f the position within it. H = 90 with S = V = 1 gives i = 1, f = 0.5, q =
// 127.5, hence (128, 255, 0).
void TZRLColors::HSVtoRGB(float H, float S, float V, uint8_t& R, uint8_t& G, uint8_t& B) {
  const int64_t i = Trunc(H / 60) % 6;
  const float f = H / 60 - static_cast<float>(i);
  const float v = V * 255;
  const float p = v * (1 - S);
  const float q = v * (1 - S * f);
  const float t = v * (1 - S * (1 - f));
  float r, g, b;
  switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  R = RoundByte(r);
  G = RoundByte(g);
  B = RoundByte(b);
}

void TZRLColors::RGBtoHSV(uint8_t R, uint8_t G, uint8_t B, float& H, float& S, float& V) noexcept {
  const int32_t max = Max3(R, G, B), min = Min3(R, G, B);
  V = static_cast<float>(max) / 255;
  // Black has max 0 and would divide by zero, so its saturation is set to 0.
  S = max == 0 ? 0 : 1 - static_cast<float>(min) / static_cast<float>(max);
  if (max == min) {
    H = 0;
    return;
  }
  const auto delta = static_cast<float>(max - min);
  if (R == max)
    H = static_cast<float>((G - B) * 60) / delta;
  else if (G == max)
    H = static_cast<float>((B - R) * 60) / delta + 120;
  else
    H = static_cast<float>((R - G) * 60) / delta + 240;
  if (H < 0) H += 360;
}

void TZRLColors::RGBtoHSV(TColor AColor, float& H, float& S, float& V) noexcept {
  const TColor rgb = ColorToRGB(AColor);
  RGBtoHSV(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), H, S, V);
}

// Alpha sits in the top byte and blue in the lowest, while a TColor keeps red lowest; the two must
// not be cast into each other.
TAlphaColor TAlphaColorHelper::FromARGB(uint8_t A, uint8_t R, uint8_t G, uint8_t B) noexcept {
  return static_cast<TAlphaColor>((uint32_t{A} << 24) | (uint32_t{R} << 16) | (uint32_t{G} << 8) | B);
}

// The markers pass through as markers and AAlpha is then ignored.
TAlphaColor TAlphaColorHelper::FromColor(TColor AColor, uint8_t AAlpha) noexcept {
  if (AColor == clDefault) return Default;
  if (AColor == clNone) return None;
  const TColor rgb = ColorToRGB(AColor);
  return FromARGB(AAlpha, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TAlphaColor TAlphaColorHelper::FromColor(TRGBQuad Q) noexcept {
  return FromARGB(Q.rgbReserved, Q.rgbRed, Q.rgbGreen, Q.rgbBlue);
}

TAlphaColor TAlphaColorHelper::FromString(std::u16string_view S) {
  // The two words ToString writes for the markers read back as the markers.
  if (S.empty() || SameAsciiText(S, u"Default")) return Default;
  if (SameAsciiText(S, u"None")) return None;
  // Up to six characters: padded with "0" to six, opaque in front; seven: one "0" in front.
  UnicodeString text = S.size() <= 6 ? u"FF" : S.size() == 7 ? u"0" : u"";
  text += S;
  // Zeros go at the end, so "1234" becomes "FF123400": alpha FF, red 12, green 34, blue 00. Every
  // length now gives at least the eight characters read below; anything after the eighth is
  // ignored, and a pair with a bad digit counts as 0.
  if (S.size() < 6) text.append(6 - S.size(), u'0');
  return FromARGB(HexPair(text[0], text[1]), HexPair(text[2], text[3]), HexPair(text[4], text[5]),
                  HexPair(text[6], text[7]));
}

TAlphaColor TAlphaColorHelper::ApplyColorSchema(TAlphaColor AColor, TZRLColorSchema ASchema) {
  TZRLColors::ApplyColorSchema(AColor, ASchema);
  return AColor;
}

TColor TAlphaColorHelper::ToColor(TAlphaColor AColor) noexcept {
  if (AColor == Default) return clDefault;
  if (AColor == None) return clNone;
  return RGB(R(AColor), G(AColor), B(AColor));
}

TRGBQuad TAlphaColorHelper::ToQuad(TAlphaColor AColor) noexcept {
  return TZRLColors::ToQuad(GetComponent(AColor, 3), R(AColor), G(AColor), B(AColor));
}

UnicodeString TAlphaColorHelper::ToString(TAlphaColor AColor) {
  if (AColor == None) return u"None";
  if (AColor == Default) return u"Default";
  return HexBytes({GetComponent(AColor, 3), R(AColor), G(AColor), B(AColor)});
}

// Index 0 is blue, 1 green, 2 red and 3 alpha. The range test also keeps the shift below 32 bits.
uint8_t TAlphaColorHelper::GetComponent(TAlphaColor AColor, int32_t AIndex) noexcept {
  if (AIndex < 0 || AIndex > 3) return 0;
  return static_cast<uint8_t>(Bits(AColor) >> (AIndex * 8));
}

void TAlphaColorHelper::SetComponent(TAlphaColor& AColor, int32_t AIndex, uint8_t AValue) noexcept {
  if (AIndex < 0 || AIndex > 3) return;
  const int32_t shift = AIndex * 8;
  // Clears the byte before inserting the new one: index 1 with 0x40 turns 0xFF102030 into
  // 0xFF104030.
  AColor = static_cast<TAlphaColor>((Bits(AColor) & ~(0xFFu << shift)) | (uint32_t{AValue} << shift));
}

uint8_t TAlphaColorHelper::GetAlpha(TAlphaColor AColor) noexcept {
  return AColor == Default ? 255 : GetComponent(AColor, 3);
}

// Replaces only the Default marker; None is passed on unchanged.
TAlphaColor zrResolveDefaultColor(TAlphaColor AColor, TAlphaColor ADefault) noexcept {
  return AColor == TAlphaColorHelper::Default ? ADefault : AColor;
}

TColor zrResolveDefaultColor(TColor AColor, TColor ADefault) noexcept { return AColor == clDefault ? ADefault : AColor; }

UnicodeString zrColorToString(TColor AColor) {
  if (AColor == clNone) return u"None";
  if (AColor == clDefault) return u"Default";
  return HexBytes({GetRValue(AColor), GetGValue(AColor), GetBValue(AColor)});
}

TColor zrStringToColor(std::u16string_view S) {
  TColor result = clNone;
  // The second try adds the "cl" prefix, so the "None" and "Default" that zrColorToString writes
  // are looked up as clNone and clDefault.
  if (IdentToColor(S, result) || IdentToColor(u"cl" + UnicodeString(S), result)) return result;
  // Only hex digits survive, and no lower-case letter outside ASCII folds into one, so folding
  // ASCII alone gives what the locale's rules would.
  const auto digits = static_cast<size_t>(std::count_if(S.begin(), S.end(), [](Char c) { return HexDigit(c) >= 0; }));
  // An odd number of digits gets a zero in front and a short text zeros at the end: "#12345" reads
  // as 012345 and "#1234" as 123400. Text without any hex digit gives black, and digits after the
  // sixth are ignored.
  UnicodeString hex = digits % 2 == 1 ? u"0" : u"";
  for (Char c : S) {
    if (HexDigit(c) >= 0) hex += c;
  }
  if (hex.size() < 6) hex.append(6 - hex.size(), u'0');
  return RGB(HexPair(hex[0], hex[1]), HexPair(hex[2], hex[3]), HexPair(hex[4], hex[5]));
}
