#include "ZRL/Graphics/ZRL.Graphics.Layers.Software.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/WorkPool.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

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

using TArithmeticBlend = void (*)(const TRGBQuad*, TRGBQuad*, int32_t, uint8_t) noexcept;

#if defined(__SSE2__)
// Pixel arithmetic in 16-bit lanes, written once in the compiler's vector types and compiled for
// three widths: SSE2 everywhere, AVX2 and AVX-512 where the processor has them. W is the width in
// bytes of a vector of words; it holds W / 8 pixels, four lanes (blue, green, red, alpha) each.
#define ZRL_INLINE inline __attribute__((always_inline))
// The wide vectors never cross a call: everything below is inlined into the entry of its width (GCC's
// note on passing them by value is switched off for this file in its CMakeLists.txt). A helper that
// stays a call (as a constexpr function does at -O0) is compiled for SSE2 and returns a 32- or
// 64-byte vector in memory, where the AVX entry reads a register: constants are therefore made at
// compile time, never by a call.
#define ZRL_PIXEL_LANES(W)                                                                                       \
  typedef uint8_t TBytes##W __attribute__((vector_size(W / 2)));                                               \
  typedef uint16_t TWords##W __attribute__((vector_size(W)));                                                  \
  typedef int32_t TInts##W __attribute__((vector_size(2 * W)));                                                \
  typedef float TFloats##W __attribute__((vector_size(2 * W)));                                               \
  template <size_t... I>                                                                                       \
  constexpr TWords##W LaneIndexes##W(std::index_sequence<I...>) {                                              \
    return TWords##W{static_cast<uint16_t>(I)...};                                                             \
  }                                                                                                            \
  constexpr TWords##W LaneIndexes(TWords##W) { return LaneIndexes##W(std::make_index_sequence<W / 2>()); }    \
  /* Each byte with a zero byte above it: one zero-extending load, where a conversion is split in two. */   \
  template <size_t... I>                                                                                       \
  ZRL_INLINE TWords##W Widen##W(TBytes##W V, std::index_sequence<I...>) {                                     \
    return reinterpret_cast<TWords##W>(__builtin_shufflevector(V, TBytes##W{}, (I % 2 ? W / 2 : I / 2)...));  \
  }                                                                                                            \
  ZRL_INLINE TWords##W Widen(TBytes##W V) { return Widen##W(V, std::make_index_sequence<W>()); }               \
  ZRL_INLINE TBytes##W Narrow(TWords##W V) { return __builtin_convertvector(V, TBytes##W); }                  \
  /* Each pixel's alpha in all four of its lanes. */                                                           \
  template <size_t... I>                                                                                       \
  ZRL_INLINE TWords##W SpreadAlpha##W(TWords##W V, std::index_sequence<I...>) {                               \
    return __builtin_shufflevector(V, V, (I | 3)...);                                                          \
  }                                                                                                            \
  ZRL_INLINE TWords##W SpreadAlpha(TWords##W V) { return SpreadAlpha##W(V, std::make_index_sequence<W / 2>()); } \
  /* A / B per lane, truncated; through int32 both ways, which the processors convert in vectors. */          \
  ZRL_INLINE TWords##W Quotient(TWords##W A, TWords##W B) {                                                    \
    const TFloats##W a = __builtin_convertvector(__builtin_convertvector(A, TInts##W), TFloats##W);           \
    const TFloats##W b = __builtin_convertvector(__builtin_convertvector(B, TInts##W), TFloats##W);           \
    return __builtin_convertvector(__builtin_convertvector(a / b, TInts##W), TWords##W);                      \
  }
ZRL_PIXEL_LANES(16)
ZRL_PIXEL_LANES(32)
ZRL_PIXEL_LANES(64)
#undef ZRL_PIXEL_LANES

template <class TWords, class TBytes>
struct TPixelLanes {
  static constexpr int32_t Pixels = sizeof(TBytes) / 4;
  static constexpr TWords kLaneIndexes = LaneIndexes(TWords{});

  static ZRL_INLINE TWords Load(const TRGBQuad* P) noexcept {
    TBytes bytes;
    std::memcpy(&bytes, P, sizeof bytes);
    return Widen(bytes);
  }
  // Every lane must be 0..255.
  static ZRL_INLINE void Store(TRGBQuad* P, TWords V) noexcept {
    const TBytes bytes = Narrow(V);
    std::memcpy(static_cast<void*>(P), &bytes, sizeof bytes);
  }
  static ZRL_INLINE TWords Splat(uint16_t AValue) noexcept { return TWords{} + AValue; }
  // A where AMask's lane is true, else B; written as bits, as the compiler turns a vector ?: of
  // unsigned lanes into scalar code.
  template <class TMask>
  static ZRL_INLINE TWords Select(TMask AMask, TWords A, TWords B) noexcept {
    const auto mask = reinterpret_cast<TWords>(AMask);
    return (mask & A) | (~mask & B);
  }
  static ZRL_INLINE TWords Min(TWords A, TWords B) noexcept { return A < B ? A : B; }
  static ZRL_INLINE TWords Max(TWords A, TWords B) noexcept { return A > B ? A : B; }
  // A * B / 255 rounded to nearest, for bytes: bit for bit the premultiply table's entry.
  static ZRL_INLINE TWords Mul255(TWords A, TWords B) noexcept {
    const TWords t = A * B + 128;
    return (t + (t >> 8)) >> 8;
  }

  // The unpremultiply table's entry for each lane's channel c and its pixel's alpha a (for alpha 0
  // and 255 what Unpremultiply leaves, or a lane the combine discards):
  // MulDiv(min(c, a), 255, max(c, a)) = (255 n + d div 2) div d. The sum fits 16 bits; as floats
  // the correctly rounded quotient is never as close to the next integer as 1 / d, so truncating
  // it is exact.
  static ZRL_INLINE TWords Unpremultiply(TWords F, TWords AAlpha) noexcept {
    // A transparent black channel divides by 1: its lane is discarded, and no 0 / 0 is made.
    const TWords n = Min(F, AAlpha), d = Max(Max(F, AAlpha), Splat(1));
    return Quotient(n * 255 + (d >> 1), d);
  }

  // The mode's function of each lane pair, as its table holds it (clamped to 0..255).
  template <TZRLBlendMode AMode>
  static ZRL_INLINE TWords ModeFunction(TWords F, TWords B) noexcept {
    const TWords full = Splat(255);
    // F * B and (255 - F) * (255 - B) are below 2^16.
    if constexpr (AMode == bmMultiply) return F * B >> 8;
    if constexpr (AMode == bmScreen) return full - ((full - F) * (full - B) >> 8);
    if constexpr (AMode == bmOverlay) return Select(B < Splat(128), F * B >> 7, full - ((full - F) * (full - B) >> 7));
    if constexpr (AMode == bmAddition) return Min(F + B, full);
    if constexpr (AMode == bmSubstract) return Max(B, F) - F;
    if constexpr (AMode == bmDifference) return Max(B, F) - Min(B, F);
    if constexpr (AMode == bmLighten) return Max(F, B);
    if constexpr (AMode == bmDarken) return Min(F, B);
  }

  // Combine for the foreground F, given the unpremultiplied foreground U, the mode's values T for
  // U's and the background's channels, and F's and the background's alphas spread: the table path's
  // Combine bit for bit (at alpha 255 both premultiply steps leave a channel as it is).
  static ZRL_INLINE TWords Combine(TWords F, TWords U, TWords T, TWords FAlpha, TWords BAlpha) noexcept {
    const TWords mixed = Mul255(U, Splat(255) - BAlpha) + Mul255(T, BAlpha);
    const TWords zero{};
    const TWords c = Select(((kLaneIndexes & 3) == 3) | (BAlpha == zero), F, Mul255(mixed, FAlpha));
    return Select(FAlpha == zero, zero, c);
  }

  // TZRLColors::AlphaBlend with per-channel alpha: C over D at the constant AAlpha, saturating.
  static ZRL_INLINE TWords Over(TWords C, TWords D, TWords AAlpha) noexcept {
    const TWords scaled = Mul255(C, AAlpha);
    return Min(scaled + Mul255(D, Splat(255) - SpreadAlpha(scaled)), Splat(255));
  }

  // The blend of Pixels pixels: combined through the mode's arithmetic and blended onto the
  // background at the constant alpha.
  template <TZRLBlendMode AMode>
  static ZRL_INLINE void BlendArithmetic(const TRGBQuad* AForeground, TRGBQuad* ABackground, TWords AAlpha) noexcept {
    const TWords f = Load(AForeground), b = Load(ABackground);
    const TWords fa = SpreadAlpha(f), ba = SpreadAlpha(b);
    const TWords u = Unpremultiply(f, fa);
    Store(ABackground, Over(Combine(f, u, ModeFunction<AMode>(u, b), fa, ba), b, AAlpha));
  }

  template <TZRLBlendMode AMode>
  static ZRL_INLINE void BlendArithmetic(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount,
                                         uint8_t AAlpha) noexcept {
    const TWords alpha = Splat(AAlpha);
    const int32_t wide = ACount - ACount % Pixels;
    for (int32_t i = 0; i < wide; i += Pixels) BlendArithmetic<AMode>(AForeground + i, ABackground + i, alpha);
    if (wide < ACount) {
      // The last pixels, padded.
      TRGBQuad f[Pixels] = {}, b[Pixels] = {};
      std::copy(AForeground + wide, AForeground + ACount, f);
      std::copy(ABackground + wide, ABackground + ACount, b);
      BlendArithmetic<AMode>(f, b, alpha);
      std::copy(b, b + (ACount - wide), ABackground + wide);
    }
  }
};

template <TZRLBlendMode AMode>
__attribute__((target("avx512f,avx512bw"))) void BlendArithmetic64(const TRGBQuad* AForeground, TRGBQuad* ABackground,
                                                                   int32_t ACount, uint8_t AAlpha) noexcept {
  TPixelLanes<TWords64, TBytes64>::BlendArithmetic<AMode>(AForeground, ABackground, ACount, AAlpha);
}

template <TZRLBlendMode AMode>
__attribute__((target("avx2"))) void BlendArithmetic32(const TRGBQuad* AForeground, TRGBQuad* ABackground,
                                                       int32_t ACount, uint8_t AAlpha) noexcept {
  TPixelLanes<TWords32, TBytes32>::BlendArithmetic<AMode>(AForeground, ABackground, ACount, AAlpha);
}

template <TZRLBlendMode AMode>
void BlendArithmetic16(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount, uint8_t AAlpha) noexcept {
  TPixelLanes<TWords16, TBytes16>::BlendArithmetic<AMode>(AForeground, ABackground, ACount, AAlpha);
}

// The entry of AMode's arithmetic at AWidth bytes.
template <TZRLBlendMode AMode>
TArithmeticBlend ArithmeticAt(int32_t AWidth) noexcept {
  return AWidth == 64 ? &BlendArithmetic64<AMode> : AWidth == 32 ? &BlendArithmetic32<AMode> : &BlendArithmetic16<AMode>;
}
#undef ZRL_INLINE
#endif

// The modes whose function is plain arithmetic; bmDivide's rounded quotient stays in its table.
TArithmeticBlend ArithmeticBlendOf(TZRLBlendMode AMode, int32_t AWidth) noexcept {
#if defined(__SSE2__)
  switch (AMode) {
    case bmMultiply: return ArithmeticAt<bmMultiply>(AWidth);
    case bmScreen: return ArithmeticAt<bmScreen>(AWidth);
    case bmOverlay: return ArithmeticAt<bmOverlay>(AWidth);
    case bmAddition: return ArithmeticAt<bmAddition>(AWidth);
    case bmSubstract: return ArithmeticAt<bmSubstract>(AWidth);
    case bmDifference: return ArithmeticAt<bmDifference>(AWidth);
    case bmLighten: return ArithmeticAt<bmLighten>(AWidth);
    case bmDarken: return ArithmeticAt<bmDarken>(AWidth);
    default: break;
  }
#endif
  return nullptr;
}

std::vector<int32_t> ProcessorArithmeticWidths() {
  std::vector<int32_t> widths;
#if defined(__SSE2__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) widths.push_back(64);
  if (__builtin_cpu_supports("avx2")) widths.push_back(32);
  widths.push_back(16);
#endif
  return widths;
}
}  // namespace

void TZRLBlendModeSoftwareImpl::BlendTable(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount,
                                           const uint8_t* ATable, uint8_t AAlpha) noexcept {
  const uint8_t* p = TZRLColors::PremultiplyTable();
  const uint8_t* u = TZRLColors::UnpremultiplyTable();
  // A block of combined pixels is worked out first, then blended onto the background in one run.
  constexpr int32_t kBlock = 256;
  TRGBQuad combined[kBlock];
  for (int32_t start = 0; start < ACount; start += kBlock) {
    const int32_t n = std::min(kBlock, ACount - start);
    const TRGBQuad* foreground = AForeground + start;
    TRGBQuad* background = ABackground + start;
    int32_t i = 0;
#if defined(__SSE2__)
    // Only the look-ups are done one by one.
    using TLanes = TPixelLanes<TWords16, TBytes16>;
    TRGBQuad straight[TLanes::Pixels], looked[TLanes::Pixels];
    for (; i + TLanes::Pixels <= n; i += TLanes::Pixels) {
      for (int32_t k = 0; k < TLanes::Pixels; ++k) {
        const TRGBQuad f = foreground[i + k], b = background[i + k];
        const uint8_t* ua = u + f.rgbReserved;
        TRGBQuad& s = straight[k];
        s = {ua[f.rgbBlue * 256], ua[f.rgbGreen * 256], ua[f.rgbRed * 256], f.rgbReserved};
        looked[k] = {ATable[s.rgbBlue * 256 + b.rgbBlue], ATable[s.rgbGreen * 256 + b.rgbGreen],
                     ATable[s.rgbRed * 256 + b.rgbRed], 0};
      }
      const TWords16 f = TLanes::Load(foreground + i), b = TLanes::Load(background + i);
      TLanes::Store(combined + i, TLanes::Combine(f, TLanes::Load(straight), TLanes::Load(looked), SpreadAlpha(f),
                                                  SpreadAlpha(b)));
    }
#endif
    for (; i < n; ++i) combined[i] = Combine(foreground[i], background[i], ATable, p);
    TZRLColors::AlphaBlend({background, static_cast<size_t>(n)}, {combined, static_cast<size_t>(n)}, AAlpha, true);
  }
}

bool TZRLBlendModeSoftwareImpl::HasArithmetic(TZRLBlendMode AMode) noexcept {
  return ArithmeticBlendOf(AMode, 16) != nullptr;
}

const std::vector<int32_t>& TZRLBlendModeSoftwareImpl::ArithmeticWidths() {
  static const std::vector<int32_t> widths = ProcessorArithmeticWidths();
  return widths;
}

void TZRLBlendModeSoftwareImpl::BlendArithmetic(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount,
                                                TZRLBlendMode AMode, uint8_t AAlpha, int32_t AWidth) noexcept {
  // A width the processor lacks would stop the program at its first instruction.
  if (std::ranges::find(ArithmeticWidths(), AWidth) == ArithmeticWidths().end()) return;
  if (const TArithmeticBlend blend = ArithmeticBlendOf(AMode, AWidth)) blend(AForeground, ABackground, ACount, AAlpha);
}

void TZRLBlendModeSoftwareImpl::Blend(const TRGBQuad* AForeground, TRGBQuad* ABackground, int32_t ACount,
                                      TZRLBlendMode AMode, uint8_t AAlpha) noexcept {
  if (HasArithmetic(AMode))
    BlendArithmetic(AForeground, ABackground, ACount, AMode, AAlpha, ArithmeticWidths().front());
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
  if (!FLock) FLock = MakeOwned<TZRLCriticalSection>().release();  // freed by Finalize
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
    TChunk* chunk = chunks[chunks.Add(MakeOwned<TChunk>())];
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
