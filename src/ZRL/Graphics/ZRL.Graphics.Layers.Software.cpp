#include "ZRL/Graphics/ZRL.Graphics.Layers.Software.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/WorkPool.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.PixelMath.h"

ZRL_IMPLEMENT_CLASS(TZRLBlendModeSoftwareImpl::TChunk)
ZRL_IMPLEMENT_CLASS(TZRLStackBlurSoftwareImpl, IZRLBlurFilterCore)

namespace {
using TBlendTable = std::array<uint8_t, 65536>;

int32_t BlendFunction(TZRLBlendMode AMode, int32_t F, int32_t B) noexcept {
  switch (AMode) {
    case bmMultiply: return F * B / 256;
    case bmScreen: return 255 - (255 - F) * (255 - B) / 256;
    case bmOverlay: return B < 128 ? 2 * F * B / 256 : 255 - 2 * (255 - F) * (255 - B) / 256;
    case bmAddition: return F + B;
    case bmSubstract: return B - F;
    case bmDifference: return std::abs(F - B);
    case bmDivide: return MulDiv(256, B, F + 1);
    case bmLighten: return std::max(F, B);
    case bmDarken: return std::min(F, B);
    default: return 0;
  }
}

TBlendTable BuildTable(TZRLBlendMode AMode) noexcept {
  TBlendTable table;
  for (int32_t f = 0; f <= 255; ++f)
    for (int32_t b = 0; b <= 255; ++b) table[f * 256 + b] = static_cast<uint8_t>(std::clamp(BlendFunction(AMode, f, b), 0, 255));
  return table;
}

// One function-local static per mode: each is built on its own first use, and the language makes
// concurrent first calls wait for the one that builds it.
template <TZRLBlendMode AMode>
const uint8_t* TableOf() noexcept {
  static const TBlendTable table = BuildTable(AMode);
  return table.data();
}
}  // namespace

const uint8_t* TZRLBlendModeSoftwareImpl::Table(TZRLBlendMode AMode) noexcept {
  switch (AMode) {
    case bmMultiply: return TableOf<bmMultiply>();
    case bmScreen: return TableOf<bmScreen>();
    case bmOverlay: return TableOf<bmOverlay>();
    case bmAddition: return TableOf<bmAddition>();
    case bmSubstract: return TableOf<bmSubstract>();
    case bmDifference: return TableOf<bmDifference>();
    case bmDivide: return TableOf<bmDivide>();
    case bmLighten: return TableOf<bmLighten>();
    case bmDarken: return TableOf<bmDarken>();
    default: return nullptr;
  }
}

namespace {
// The foreground pixel combined with the background pixel through the table, before the blend
// at the constant alpha. A transparent foreground combines to nothing, which the blend turns into
// the background exactly as it was; onto a transparent background the foreground goes as it is.
TRGBQuad Combine(TRGBQuad F, TRGBQuad B, const uint8_t* ATable, const uint8_t* P) noexcept {
  if (F.rgbReserved == 0) return {};
  if (B.rgbReserved == 0) return F;
  TRGBQuad c = F;
  TZRLColors::Unpremultiply(c);
  const int32_t keep = (255 - B.rgbReserved) * 256, mix = B.rgbReserved * 256;
  // The background's channel is taken as stored (premultiplied).
  c.rgbBlue = static_cast<uint8_t>(P[keep + c.rgbBlue] + P[mix + ATable[c.rgbBlue * 256 + B.rgbBlue]]);
  c.rgbGreen = static_cast<uint8_t>(P[keep + c.rgbGreen] + P[mix + ATable[c.rgbGreen * 256 + B.rgbGreen]]);
  c.rgbRed = static_cast<uint8_t>(P[keep + c.rgbRed] + P[mix + ATable[c.rgbRed * 256 + B.rgbRed]]);
  TZRLColors::Premultiply(c);
  return c;
}

// A block of combined pixels is worked out first (ACombine (foreground, background, count,
// combined)), then blended onto the background in one run.
template <class TCombine>
void BlendInBlocks(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount, uint8_t AAlpha,
                   TCombine ACombine) noexcept {
  constexpr int32_t kBlock = 256;
  TRGBQuad combined[kBlock];
  for (int32_t start = 0; start < ACount; start += kBlock) {
    const int32_t n = std::min(kBlock, ACount - start);
    ACombine(AForeground + start, ABackground + start, n, combined);
    TZRLColors::AlphaBlend({ABackground + start, static_cast<size_t>(n)}, {combined, static_cast<size_t>(n)}, AAlpha,
                           true);
  }
}

#if defined(__SSE2__)
using namespace ZRLPixelMath;

// Combine for two pixels in 16-bit lanes: the foreground F, the background B, the unpremultiplied
// foreground U and the mode's values T for U's and B's channels. Arithmetic that gives the tables'
// values bit for bit (at alpha 255 both premultiply steps leave a channel as it is).
__m128i CombineHalf(__m128i F, __m128i B, __m128i U, __m128i T) noexcept {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i fa = SpreadAlpha(F), ba = SpreadAlpha(B);
  const __m128i mixed = _mm_add_epi16(Mul255(U, _mm_sub_epi16(full, ba)), Mul255(T, ba));
  __m128i c = _mm_or_si128(_mm_andnot_si128(alphaLanes, Mul255(mixed, fa)), _mm_and_si128(alphaLanes, F));
  const __m128i bTransparent = _mm_cmpeq_epi16(ba, zero);
  c = _mm_or_si128(_mm_and_si128(bTransparent, F), _mm_andnot_si128(bTransparent, c));
  return _mm_andnot_si128(_mm_cmpeq_epi16(fa, zero), c);
}

// Combine for four pixels, their two halves widened to 16-bit lanes and handed to AHalf with the
// foreground and background halves; AHalf answers the combined half.
template <class THalf>
void Combine4(const TRGBQuad* F, const TRGBQuad* B, TRGBQuad* C, THalf AHalf) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(F));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B));
  const __m128i low = AHalf(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(b, zero), 0);
  const __m128i high = AHalf(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(b, zero), 1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(C), _mm_packus_epi16(low, high));
}

// The unpremultiply table's entry for each lane's channel c and its pixel's alpha a (for alpha 0
// and 255 what Unpremultiply leaves, or a lane the combine discards):
// MulDiv(min(c, a), 255, max(c, a)) = (255 n + d div 2) div d. The sum fits 16 bits; as floats
// the correctly rounded quotient is never as close to the next integer as 1 / d, so truncating
// it is exact.
__m128i Unpremultiply2(__m128i F) noexcept {
  const __m128i zero = _mm_setzero_si128(), a = SpreadAlpha(F);
  // A transparent black channel divides by 1: its lane is discarded, and no 0 / 0 is made.
  const __m128i n = _mm_min_epi16(F, a), d = _mm_max_epi16(_mm_max_epi16(F, a), _mm_set1_epi16(1));
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(n, _mm_set1_epi16(255)), _mm_srli_epi16(d, 1));
  auto quotient = [&](__m128i ASum, __m128i ADivisor) {
    return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(ASum), _mm_cvtepi32_ps(ADivisor)));
  };
  return _mm_packs_epi32(quotient(_mm_unpacklo_epi16(sum, zero), _mm_unpacklo_epi16(d, zero)),
                         quotient(_mm_unpackhi_epi16(sum, zero), _mm_unpackhi_epi16(d, zero)));
}

// The mode's function of each 16-bit lane pair, as its table holds it (clamped to 0..255).
template <TZRLBlendMode AMode>
__m128i ModeFunction(__m128i F, __m128i B) noexcept {
  const __m128i full = _mm_set1_epi16(255);
  // F * B and (255 - F) * (255 - B) are below 2^16; the products are taken as unsigned.
  if constexpr (AMode == bmMultiply) return _mm_srli_epi16(_mm_mullo_epi16(F, B), 8);
  if constexpr (AMode == bmScreen)
    return _mm_sub_epi16(full, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, F), _mm_sub_epi16(full, B)), 8));
  if constexpr (AMode == bmOverlay) {
    const __m128i dark = _mm_srli_epi16(_mm_mullo_epi16(F, B), 7);
    const __m128i light =
        _mm_sub_epi16(full, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, F), _mm_sub_epi16(full, B)), 7));
    const __m128i below = _mm_cmplt_epi16(B, _mm_set1_epi16(128));
    return _mm_or_si128(_mm_and_si128(below, dark), _mm_andnot_si128(below, light));
  }
  if constexpr (AMode == bmAddition) return _mm_min_epi16(_mm_add_epi16(F, B), full);
  if constexpr (AMode == bmSubstract) return _mm_subs_epu16(B, F);
  if constexpr (AMode == bmDifference) return _mm_or_si128(_mm_subs_epu16(F, B), _mm_subs_epu16(B, F));
  if constexpr (AMode == bmLighten) return _mm_max_epi16(F, B);
  if constexpr (AMode == bmDarken) return _mm_min_epi16(F, B);
}

template <TZRLBlendMode AMode>
void CombineArithmetic(const TRGBQuad* AForeground, const TRGBQuad* ABackground, int32_t ACount,
                       TRGBQuad* ACombined) noexcept {
  auto half = [](__m128i F, __m128i B, int) {
    const __m128i u = Unpremultiply2(F);
    return CombineHalf(F, B, u, ModeFunction<AMode>(u, B));
  };
  const int32_t wide = ACount & ~3;
  for (int32_t i = 0; i < wide; i += 4) Combine4(AForeground + i, ABackground + i, ACombined + i, half);
  if (wide < ACount) {
    // The last pixels, padded to four.
    TRGBQuad f[4] = {}, b[4] = {}, c[4];
    std::copy(AForeground + wide, AForeground + ACount, f);
    std::copy(ABackground + wide, ABackground + ACount, b);
    Combine4(f, b, c, half);
    std::copy(c, c + (ACount - wide), ACombined + wide);
  }
}

template <TZRLBlendMode AMode>
void BlendArithmetic(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount, uint8_t AAlpha) noexcept {
  BlendInBlocks(AForeground, ABackground, ACount, AAlpha, &CombineArithmetic<AMode>);
}
#endif

using TArithmeticBlend = void (*)(const TRGBQuad*, TRGBQuad*, int32_t, uint8_t) noexcept;

// The modes whose function is plain arithmetic; bmDivide's rounded quotient stays in its table.
TArithmeticBlend ArithmeticBlendOf(TZRLBlendMode AMode) noexcept {
#if defined(__SSE2__)
  switch (AMode) {
    case bmMultiply: return &BlendArithmetic<bmMultiply>;
    case bmScreen: return &BlendArithmetic<bmScreen>;
    case bmOverlay: return &BlendArithmetic<bmOverlay>;
    case bmAddition: return &BlendArithmetic<bmAddition>;
    case bmSubstract: return &BlendArithmetic<bmSubstract>;
    case bmDifference: return &BlendArithmetic<bmDifference>;
    case bmLighten: return &BlendArithmetic<bmLighten>;
    case bmDarken: return &BlendArithmetic<bmDarken>;
    default: break;
  }
#endif
  return nullptr;
}
}  // namespace

void TZRLBlendModeSoftwareImpl::BlendTable(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount,
                                           const uint8_t* ATable, uint8_t AAlpha) noexcept {
  const uint8_t* p = TZRLColors::PremultiplyTable();
  const uint8_t* u = TZRLColors::UnpremultiplyTable();
  BlendInBlocks(AForeground, ABackground, ACount, AAlpha,
                [&](const TRGBQuad* AFore, const TRGBQuad* ABack, int32_t ACountOf, TRGBQuad* ACombined) {
                  int32_t i = 0;
#if defined(__SSE2__)
                  // Only the look-ups are done one by one.
                  TRGBQuad straight[4], looked[4];
                  const __m128i zero = _mm_setzero_si128();
                  for (; i + 4 <= ACountOf; i += 4) {
                    for (int32_t k = 0; k < 4; ++k) {
                      const TRGBQuad f = AFore[i + k], b = ABack[i + k];
                      const uint8_t* ua = u + f.rgbReserved;
                      TRGBQuad& s = straight[k];
                      s = {ua[f.rgbBlue * 256], ua[f.rgbGreen * 256], ua[f.rgbRed * 256], f.rgbReserved};
                      looked[k] = {ATable[s.rgbBlue * 256 + b.rgbBlue], ATable[s.rgbGreen * 256 + b.rgbGreen],
                                   ATable[s.rgbRed * 256 + b.rgbRed], 0};
                    }
                    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(straight));
                    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(looked));
                    Combine4(AFore + i, ABack + i, ACombined + i, [&](__m128i F, __m128i B, int AHalf) {
                      return AHalf ? CombineHalf(F, B, _mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(t, zero))
                                   : CombineHalf(F, B, _mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(t, zero));
                    });
                  }
#endif
                  for (; i < ACountOf; ++i) ACombined[i] = Combine(AFore[i], ABack[i], ATable, p);
                });
}

bool TZRLBlendModeSoftwareImpl::HasArithmetic(TZRLBlendMode AMode) noexcept {
  return ArithmeticBlendOf(AMode) != nullptr;
}

void TZRLBlendModeSoftwareImpl::Blend(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount,
                                      TZRLBlendMode AMode, uint8_t AAlpha) noexcept {
  if (const TArithmeticBlend blend = ArithmeticBlendOf(AMode))
    blend(AForeground, ABackground, ACount, AAlpha);
  else if (const uint8_t* table = Table(AMode))
    BlendTable(AForeground, ABackground, ACount, table, AAlpha);
}


void TZRLBlendModeSoftwareImpl::BlendGrayscale(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount,
                                               uint8_t AAlpha) noexcept {
  const uint8_t* p = TZRLColors::PremultiplyTable();
  for (int32_t i = 0; i < ACount; ++i) {
    TRGBQuad& b = ABackground[i];
    TRGBQuad grey = b;
    TZRLColors::Grayscale(grey);
    TZRLColors::AlphaBlend(b, grey, p[AAlpha * 256 + AForeground[i].rgbReserved], true);
  }
}

std::vector<int32_t> TZRLBlendModeSoftwareImpl::ChunkSizes(int32_t ACount, int32_t AProcessorCount) {
  if (ACount <= MaxSingleChunk) return {std::max(ACount, 0)};
  // A machine that cannot tell its processor count still gets one chunk.
  const int32_t count = std::max(AProcessorCount, 1);
  std::vector<int32_t> sizes(count, ACount / count);
  sizes.back() += ACount % count;
  return sizes;
}

// ---- Blend modes on layers ----

void TZRLBlendModeSoftwareImpl::Initialize() {
  if (!FLock) FLock = Construct<TZRLCriticalSection>();
  BlendFunctions() = {&DoNormal,     &DoMultiply, &DoScreen,  &DoOverlay, &DoAddition, &DoSubstract,
                      &DoDifference, &DoDivide,   &DoLighten, &DoDarken,  &DoGrayScale};
}

void TZRLBlendModeSoftwareImpl::Finalize() {
  BlendFunctions() = {};
  // The tables are the kernels' own and live as long as the program.
  FreeAndNil(FLock);
}

void TZRLBlendModeSoftwareImpl::DoNormal(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer,
                                         uint8_t AAlpha) {
  AForegroundLayer->DrawBlend(ABackgroundLayer->Handle(), TPoint(0, 0), AAlpha);
}

#define ZRL_BLEND_MODE(Name, Mode)                                                                                 \
  void TZRLBlendModeSoftwareImpl::Name(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer,       \
                                       uint8_t AAlpha) {                                                           \
    RunMode(Mode, ABackgroundLayer, AForegroundLayer, AAlpha);                                                     \
  }
ZRL_BLEND_MODE(DoMultiply, bmMultiply)
ZRL_BLEND_MODE(DoScreen, bmScreen)
ZRL_BLEND_MODE(DoOverlay, bmOverlay)
ZRL_BLEND_MODE(DoAddition, bmAddition)
ZRL_BLEND_MODE(DoSubstract, bmSubstract)
ZRL_BLEND_MODE(DoDifference, bmDifference)
ZRL_BLEND_MODE(DoDivide, bmDivide)
ZRL_BLEND_MODE(DoLighten, bmLighten)
ZRL_BLEND_MODE(DoDarken, bmDarken)
#undef ZRL_BLEND_MODE

void TZRLBlendModeSoftwareImpl::DoGrayScale(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer,
                                            uint8_t AAlpha) {
  RunChunked(ABackgroundLayer, AForegroundLayer, AAlpha, &GrayscaleStep);
}

namespace {
TZRLCriticalSection& BlendLock(TZRLCriticalSection* ALock) {
  if (!ALock) throw EInvalidOperation(u"The blend modes are not installed: the graphics library has not started");
  return *ALock;
}
}  // namespace

void TZRLBlendModeSoftwareImpl::RunMode(TZRLBlendMode AMode, TZRLBitmapLayer* ABackgroundLayer,
                                        TZRLBitmapLayer* AForegroundLayer, uint8_t AAlpha) {
  TZRLCriticalSectionGuard guard(BlendLock(FLock));
  if (!HasArithmetic(AMode)) Table(AMode);  // built here on the mode's first run, not in the chunks
  FCurrentMode = AMode;
  RunChunked(ABackgroundLayer, AForegroundLayer, AAlpha, &ModeStep);
}

void TZRLBlendModeSoftwareImpl::RunChunked(TZRLBitmapLayer* ABackgroundLayer, TZRLBitmapLayer* AForegroundLayer,
                                           uint8_t AAlpha, TZRLMultithreadedOperation::TFilterProc AStep) {
  TZRLCriticalSectionGuard guard(BlendLock(FLock));
  FCurrentAlpha = AAlpha;
  if (ABackgroundLayer->Width() != AForegroundLayer->Width() || ABackgroundLayer->Height() != AForegroundLayer->Height())
    throw EInvalidOperation(u"TZRLBlendModeSoftwareImpl");
  TChunks chunks;
  std::vector<void*> pieces;
  int32_t offset = 0;
  for (const int32_t count : ChunkSizes(ABackgroundLayer->ColorCount(), static_cast<int32_t>(ProcessorCount()))) {
    TChunk* chunk = Construct<TChunk>();
    chunks.Add(chunk);
    chunk->Count = count;
    chunk->Source = AForegroundLayer->Colors() + offset;
    chunk->Target = ABackgroundLayer->Colors() + offset;
    pieces.push_back(chunk);
    offset += count;
  }
  TZRLMultithreadedOperation::Run(pieces.data(), static_cast<int32_t>(pieces.size()), AStep);
}

void TZRLBlendModeSoftwareImpl::ModeStep(void* AChunk) {
  const TChunk& chunk = *static_cast<const TChunk*>(AChunk);
  Blend(chunk.Source, chunk.Target, chunk.Count, FCurrentMode, FCurrentAlpha);
}

void TZRLBlendModeSoftwareImpl::GrayscaleStep(void* AChunk) {
  const TChunk& chunk = *static_cast<const TChunk*>(AChunk);
  BlendGrayscale(chunk.Source, chunk.Target, chunk.Count, FCurrentAlpha);
}

// ---- Stack blur ----

IRef<IZRLBlurFilterCore> TZRLStackBlurSoftwareImpl::DoCreateBlurFilterCore() {
  return MakeCounted<TZRLStackBlurSoftwareImpl>();
}

void TZRLStackBlurSoftwareImpl::Apply(HDC /*DC*/, TRGBQuad* AColors, int32_t AWidth, int32_t AHeight) {
  if (AWidth > 0 && AHeight > 0) Apply({AColors, static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight)}, AWidth, AHeight);
}

void TZRLStackBlurSoftwareImpl::Setup(int32_t ARadius) {
  if (ARadius > MaxRadius)
    throw EArgumentOutOfRangeException(u"The blur radius " + IntToStr(ARadius) + u" is larger than " + IntToStr(MaxRadius));
  if (ARadius == FRadius) return;
  FRadius = ARadius;
  const uint64_t divisor = ARadius > 0 ? uint64_t(ARadius + 1) * uint64_t(ARadius + 1) : 1;
  // ceil(2^32 / d): for sums below 256 d the error term stays under 2^32 / d, so the quotient is exact.
  FDivFactor = ((uint64_t{1} << 32) + divisor - 1) / divisor;
}

void TZRLStackBlurSoftwareImpl::Apply(std::span<TRGBQuad> AColors, int32_t AWidth, int32_t AHeight) const {
  if (FRadius <= 0 || AWidth <= 0 || AHeight <= 0) return;
  if (AColors.size() < static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight))
    throw EArgumentOutOfRangeException(u"The picture to blur holds fewer pixels than its width times its height");
  BlurRows(AColors.data(), AWidth, AHeight);
  BlurColumns(AColors.data(), AWidth, AHeight);
}

// Both passes keep, per channel, the weighted sum S(x) and two running sums:
//   Out(x) = p[x - r] + ... + p[x],   In(x) = p[x + 1] + ... + p[x + r + 1],
// so that S(x + 1) = S(x) - Out(x) + In(x); indices outside the line repeat the edge pixel.

void TZRLStackBlurSoftwareImpl::BlurRows(TRGBQuad* AColors, int32_t AWidth, int32_t AHeight) const {
  const int32_t r = FRadius, last = AWidth - 1;
  const uint64_t factor = FDivFactor;
  std::vector<uint8_t> line(static_cast<size_t>(AWidth) * 4);
  auto at = [&](int32_t X, int32_t C) -> int32_t { return line[std::clamp(X, 0, last) * 4 + C]; };
  for (int32_t y = 0; y < AHeight; ++y) {
    auto* row = reinterpret_cast<uint8_t*>(AColors + static_cast<size_t>(y) * AWidth);
    std::copy(row, row + line.size(), line.begin());
    int32_t sum[4], out[4], in[4];
    for (int32_t c = 0; c < 4; ++c) {
      sum[c] = 0;
      in[c] = 0;
      for (int32_t k = -r; k <= r; ++k) sum[c] += (r + 1 - std::abs(k)) * at(k, c);
      for (int32_t k = 1; k <= r + 1; ++k) in[c] += at(k, c);
      out[c] = (r + 1) * at(0, c);
    }
    for (int32_t x = 0; x < AWidth; ++x) {
      for (int32_t c = 0; c < 4; ++c) {
        row[x * 4 + c] = static_cast<uint8_t>((static_cast<uint64_t>(sum[c]) * factor) >> 32);
        const int32_t next = at(x + 1, c);
        sum[c] += in[c] - out[c];
        out[c] += next - at(x - r, c);
        in[c] += at(x + r + 2, c) - next;
      }
    }
  }
}

void TZRLStackBlurSoftwareImpl::BlurColumns(TRGBQuad* AColors, int32_t AWidth, int32_t AHeight) const {
  const int32_t r = FRadius, last = AHeight - 1;
  const size_t n = static_cast<size_t>(AWidth) * 4;
  const uint64_t factor = FDivFactor;
  auto row = [&](int32_t Y) { return reinterpret_cast<uint8_t*>(AColors + static_cast<size_t>(std::clamp(Y, 0, last)) * AWidth); };
  // All columns advance together, a row at a time. The rows already written are needed once more
  // as they were, for r rows, so the last r + 1 of them are kept in a ring.
  std::vector<int32_t> sum(n, 0), out(n), in(n, 0);
  std::vector<uint8_t> ring(n * static_cast<size_t>(r + 1));
  for (int32_t k = -r; k <= r; ++k) {
    const uint8_t* source = row(k);
    const int32_t weight = r + 1 - std::abs(k);
    for (size_t j = 0; j < n; ++j) sum[j] += weight * source[j];
  }
  for (int32_t k = 1; k <= r + 1; ++k) {
    const uint8_t* source = row(k);
    for (size_t j = 0; j < n; ++j) in[j] += source[j];
  }
  for (size_t j = 0; j < n; ++j) out[j] = (r + 1) * row(0)[j];

  for (int32_t y = 0; y < AHeight; ++y) {
    uint8_t* target = row(y);
    uint8_t* saved = ring.data() + static_cast<size_t>(y % (r + 1)) * n;
    std::copy(target, target + n, saved);
    for (size_t j = 0; j < n; ++j) target[j] = static_cast<uint8_t>((static_cast<uint64_t>(sum[j]) * factor) >> 32);
    if (y == last) break;
    const uint8_t* leaving = ring.data() + static_cast<size_t>(std::max(y - r, 0) % (r + 1)) * n;
    const uint8_t* next = row(y + 1);
    const uint8_t* entering = row(y + r + 2);
    for (size_t j = 0; j < n; ++j) {
      sum[j] += in[j] - out[j];
      out[j] += next[j] - leaving[j];
      in[j] += entering[j] - next[j];
    }
  }
}

void InitializeLayersSoftware() {
  TZRLBlendModeSoftwareImpl::Initialize();
  BlurFilterCoreFactory() = &TZRLStackBlurSoftwareImpl::DoCreateBlurFilterCore;
}

void FinalizeLayersSoftware() {
  BlurFilterCoreFactory() = nullptr;
  TZRLBlendModeSoftwareImpl::Finalize();
}
