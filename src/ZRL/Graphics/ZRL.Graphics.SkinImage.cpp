/*
 * Keeps a skin picture of one or more frames, draws it stretched, tiled or split into parts, and
 * loads and saves it. The pixels live either in FBits, wrapped by FHandle, or compressed in
 * FDormantData; CheckUnpacked turns the second into the first before pixels are touched. Drawing
 * needs premultiplied pixels, so CheckBitsState converts them in place. A cached state per frame
 * lets Draw skip transparent frames and fill one-colour ones. Changes go through Changed, which
 * drops that cache and tells the listeners once no update is open. Drawing from a bitmap goes
 * through one shared renderer, locked from DrawBegin to DrawEnd.
 */
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "Platform/Classes/ZLib.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "ZRL/Base/ZRL.Hashes.h"
#include "ZRL/Base/ZRL.Utils.Stream.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"

namespace {
// The areas come from files, so the sums are taken in 64 bits and the results kept in range.
int32_t Saturate(int64_t AValue) noexcept {
  return static_cast<int32_t>(
      std::clamp<int64_t>(AValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Rounds toward minus infinity, so that a target at negative coordinates splits as it does at
// positive ones.
int64_t FloorHalf(int64_t AValue) noexcept { return AValue >= 0 ? AValue / 2 : -((-AValue + 1) / 2); }
}  // namespace

// True means equal, not an ordering: SetTiledAreas returns early on it and Equals negates it.
bool TZRLSkinImageTiledAreas::Compare(const TZRLSkinImageTiledAreas& P) const noexcept {
  return Part1TileStart == P.Part1TileStart && Part1TileWidth == P.Part1TileWidth &&
         Part2TileStart == P.Part2TileStart && Part2TileWidth == P.Part2TileWidth;
}

// Cuts R along one axis into head, first tile, middle, second tile and tail. Head, tail and middle
// keep the length they have in the frame and the two tiles take what is left. Draw and HitTestCore
// call it once for the target and once for the frame itself, so part i of one belongs to part i of
// the other.
void zrCalculateTiledAreaParts(const TRect& R, const TZRLSkinImageTiledAreas& ATiledAreas, int32_t AFrameWidth,
                               int32_t AFrameHeight, TZRLSkinImageTiledAreasMode AMode,
                               TZRLSkinImageTiledParts& AParts) noexcept {
  const bool vertical = AMode == tpmVertical;
  const int64_t a = vertical ? R.Top : R.Left;
  const int64_t b = vertical ? R.Bottom : R.Right;
  const int64_t frame = vertical ? AFrameHeight : AFrameWidth;
  const int64_t s1 = ATiledAreas.Part1TileStart, w1 = ATiledAreas.Part1TileWidth;
  const int64_t s2 = ATiledAreas.Part2TileStart, w2 = ATiledAreas.Part2TileWidth;

  // Example: frame 100, first tile at 10 and 20 wide, second at 60 and 30 wide, target 0 to 200.
  // The head ends at 10, the tail starts at 200 - (100 - 90) = 190 and the middle is 60 - 10 - 20
  // = 30 long.
  const int64_t headEnd = a + s1;
  const int64_t tailStart = b - (frame - (s2 + w2));
  const int64_t middleLength = s2 - s1 - w1;
  int64_t middleStart = headEnd, middleEnd = tailStart;
  // With no tile at all the middle stretches from head to tail. With one tile the middle rests
  // against the side that has none. With two, the extra length is shared equally: in the example
  // above the middle starts at (30 + 160 - 30) / 2 = 80, so the tiles grow from 20 to 70 and from
  // 30 to 80.
  if (w1 > 0 || w2 > 0) {
    if (w1 <= 0)
      middleStart = headEnd;
    else if (w2 <= 0)
      middleStart = tailStart - middleLength;
    else
      middleStart = FloorHalf((headEnd + w1) + (tailStart - w2) - middleLength);
    middleEnd = middleStart + middleLength;
  }

  // Neighbouring parts share a bound, so they meet without a gap or an overlap; a tile of width 0
  // gives an empty part.
  const int64_t bounds[6] = {a, headEnd, middleStart, middleEnd, tailStart, b};
  for (int i = 0; i < 5; ++i) {
    TRect& part = AParts[i];
    // The other axis keeps the full extent of R; only the split axis is overwritten below.
    part = R;
    if (vertical) {
      part.Top = Saturate(bounds[i]);
      part.Bottom = Saturate(bounds[i + 1]);
    } else {
      part.Left = Saturate(bounds[i]);
      part.Right = Saturate(bounds[i + 1]);
    }
  }
}

// ---- The skin image ----

ZRL_IMPLEMENT_CLASS(TZRLSkinImageBitsStorage)
ZRL_IMPLEMENT_CLASS(TZRLSkinImageRenderer)
ZRL_IMPLEMENT_CLASS(TZRLSkinImage, IZRLColorSchema)

namespace {
// The first letter goes into the lowest byte, so an id read little-endian has its letters in
// stream order: "bitz" is 0x7A746962. The array of 5 accepts four letters and the closing zero,
// nothing longer.
constexpr uint32_t ChunkID(const char (&AName)[5]) noexcept {
  return static_cast<uint32_t>(static_cast<uint8_t>(AName[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(AName[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(AName[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(AName[3])) << 24;
}
constexpr uint32_t ChunkBitz = ChunkID("bitz");
constexpr uint32_t ChunkBits = ChunkID("bits");
constexpr uint32_t ChunkDraw = ChunkID("draw");
constexpr uint32_t ChunkLayt = ChunkID("layt");
constexpr uint32_t ChunkIfam = ChunkID("ifam");
constexpr uint32_t ChunkFram = ChunkID("fram");

// Eight characters are written and compared, without the closing zero; a 32-bit version, which
// must be 1, follows them in the stream.
constexpr char MagicImage[] = "ZRLIMG32";
constexpr char MagicLegacy1[] = "VaVazOde";
constexpr char MagicLegacy2[] = "TSEIMG32";

// Two separate sets of bits that share values: the first two belong to the pixel chunks, the next
// three to the draw chunk. They are stored in files, so a changed value would misread existing
// pictures.
constexpr int32_t FlagHasAlpha = 1;
constexpr int32_t FlagPremultiplied = 2;
constexpr int32_t FlagAllowColoration = 1;
constexpr int32_t FlagMargins = 2;
constexpr int32_t FlagTiledAreas = 4;

const char16_t* const SCorrupted = u"Dormant data has been corrupted";

// Streams come from outside: a side must be positive and the picture within what the platform
// makes, counted in 64 bits before anything is allocated.
void CheckImageSize(int32_t AWidth, int32_t AHeight) {
  // The sides are bounded before they are multiplied, and callers that passed this check compute
  // width * height in 32 bits.
  if (AWidth <= 0 || AHeight <= 0 || AWidth > MaxImageSide || AHeight > MaxImageSide ||
      int64_t{AWidth} * AHeight > MaxImagePixels)
    throw EZRLSkinImageException(Format(u"Cannot create image handle (%d x %d)", {AWidth, AHeight}));
}

// A size whose pixels the stored data cannot make (ACanHold bytes of pixels at most) is refused
// before the picture is made: a few bytes must not make the largest picture.
void CheckPixelsHeld(int32_t AWidth, int32_t AHeight, int64_t ACanHold) {
  // Four bytes a pixel: a claim of 100 x 100 needs 40,000 bytes.
  if (int64_t{AWidth} * AHeight * 4 > ACanHold)
    throw EZRLSkinImageException(
        Format(u"The picture claims %d x %d pixels, more than its data can hold", {AWidth, AHeight}));
}

// A byte outside its enumeration reads as the first value.
template <class E>
E ReadMode(TStream* AStream, E ALast) {
  // The byte is consumed even when it is out of range, so the fields after it are still read from
  // the right place.
  const uint8_t value = AStream->ReadLittleEndian<uint8_t>();
  return value <= static_cast<uint8_t>(ALast) ? static_cast<E>(value) : static_cast<E>(0);
}

// One statement a field, because C++ does not fix the order in which function arguments are
// evaluated. The order must match WriteRect.
TRect ReadRect(TStream* AStream) {
  TRect r;
  r.Left = AStream->ReadLittleEndian<int32_t>();
  r.Top = AStream->ReadLittleEndian<int32_t>();
  r.Right = AStream->ReadLittleEndian<int32_t>();
  r.Bottom = AStream->ReadLittleEndian<int32_t>();
  return r;
}

void WriteRect(TStream* AStream, const TRect& R) {
  for (int32_t v : {R.Left, R.Top, R.Right, R.Bottom}) AStream->WriteLittleEndian<int32_t>(v);
}

// Null bits give an empty span whatever the count, so loops over a picture without pixels do
// nothing.
std::span<TRGBQuad> PixelsOf(TRGBQuad* ABits, int32_t ACount) noexcept {
  return {ABits, ABits ? static_cast<size_t>(ACount) : 0};
}

// The one renderer and the number of images using it; both change only on the main thread.
struct TRendererUsers {
  // Set exactly while Count is above zero.
  TOwned<TZRLSkinImageRenderer> Renderer;
  int32_t Count = 0;
};
// A static inside the function is built at first use, so an image constructed during static
// initialisation finds it ready.
TRendererUsers& RendererUsers() noexcept {
  static TRendererUsers users;
  return users;
}

// The frame less its margins, kept inside the picture: margins come from files, so they may be
// negative or far beyond the frame, and the sums are taken in 64 bits.
TRect ContentInside(const TRect& AFrame, const TRect& AMargins, const TRect& ABounds) noexcept {
  // Each side is clamped on its own, so margins wider than the frame can make left pass right: a
  // frame from 0 to 10 with margins 8 and 5 gives 8 to 5. AnalyzeFrame reports such an empty
  // rectangle as 0.
  const auto side = [](int64_t AValue, int32_t ALow, int32_t AHigh) {
    return static_cast<int32_t>(std::clamp<int64_t>(AValue, ALow, AHigh));
  };
  return TRect(side(int64_t{AFrame.Left} + AMargins.Left, ABounds.Left, ABounds.Right),
               side(int64_t{AFrame.Top} + AMargins.Top, ABounds.Top, ABounds.Bottom),
               side(int64_t{AFrame.Right} - AMargins.Right, ABounds.Left, ABounds.Right),
               side(int64_t{AFrame.Bottom} - AMargins.Bottom, ABounds.Top, ABounds.Bottom));
}

void MarkBitsChanged() noexcept {
  // Instance is null while no image is registered.
  if (TZRLSkinImageRenderer* renderer = TZRLSkinImageRenderer::Instance()) renderer->SetBitsChanged(true);
}
}  // namespace

// A frame state is 0 for wholly transparent, 1 for translucent or mixed alpha, 2 for opaque with
// several colours; any other value is the single colour of the frame, alpha in the top byte. Such
// a colour has an alpha of at least 1, so it is 0x01000000 or more as unsigned bits and cannot be
// mistaken for 0, 1 or 2. 0xFF102030 is opaque, 0x80102030 is not.
bool zrIsFrameStateOpaque(TZRLSkinImageFrameState AState) noexcept {
  return AState == 2 || (AState != 0 && AState != 1 && (static_cast<uint32_t>(AState) >> 24) == 255);
}

// ---- TZRLSkinImageAnalyzer ----

namespace {
// Compares pixels with the first one and can be fed row by row, so one scan serves both a whole
// buffer and a frame inside a wider picture.
struct TScan {
  uint32_t Color;
  uint8_t Alpha;
  bool ColorVaries = false;
  bool AlphaVaries = false;

  explicit TScan(const TRGBQuad& AFirst) noexcept : Color(std::bit_cast<uint32_t>(AFirst)), Alpha(AFirst.rgbReserved) {}
  // False once the alpha varies: nothing further can change the answer.
  bool Add(const TRGBQuad* Q, int32_t ACount) noexcept {
    for (int32_t i = 0; i < ACount; ++i) {
      if (Q[i].rgbReserved != Alpha) {
        AlphaVaries = true;
        return false;
      }
      // A second colour does not end the scan: a later pixel may still differ in alpha, which
      // turns the answer from 2 into 1.
      if (std::bit_cast<uint32_t>(Q[i]) != Color) ColorVaries = true;
    }
    return true;
  }
  // The order of the tests matters: alpha 0 counts as transparent even where the colours differ. A
  // single colour is returned unpremultiplied, which is right only for premultiplied pixels: alpha
  // 51 with red 51 gives 0x33FF0000. Callers that use only the alpha may scan either form.
  TZRLSkinImageFrameState Result() const noexcept {
    if (AlphaVaries) return 1;
    if (Alpha == 0) return 0;
    if (ColorVaries) return Alpha == 255 ? 2 : 1;
    TRGBQuad q = std::bit_cast<TRGBQuad>(Color);
    TZRLColors::Unpremultiply(q);
    return static_cast<TZRLSkinImageFrameState>(std::bit_cast<uint32_t>(q));
  }
};
}  // namespace

// Null or empty input counts as transparent, so Q[0] is read only when it exists.
TZRLSkinImageFrameState TZRLSkinImageAnalyzer::Analyze(const TRGBQuad* Q, int32_t ACount) noexcept {
  if (ACount <= 0 || !Q) return 0;
  TScan scan(Q[0]);
  scan.Add(Q, ACount);
  return scan.Result();
}

// The rectangle must lie within the picture: only emptiness is tested here. Rows are AImageWidth
// pixels apart, without padding.
TZRLSkinImageFrameState TZRLSkinImageAnalyzer::AnalyzeFrame(const TRGBQuad* Q, const TRect& AFrameRect,
                                                            int32_t AImageWidth) noexcept {
  if (AFrameRect.IsEmpty() || !Q) return 0;
  const auto row = [&](int32_t Y) { return Q + (static_cast<size_t>(Y) * AImageWidth + AFrameRect.Left); };
  TScan scan(*row(AFrameRect.Top));
  for (int32_t y = AFrameRect.Top; y < AFrameRect.Bottom; ++y)
    if (!scan.Add(row(y), AFrameRect.Width())) break;
  return scan.Result();
}

// ---- TZRLSkinImageBitsStorage ----

TZRLSkinImageBitsStorage::TZRLSkinImageBitsStorage(TStream* AStream, int64_t AAvailable) {
  // AAvailable includes the length field, hence the 4: a pixel chunk of 100 bytes leaves 88 after
  // its flags and sides, so at most 84 bytes of data. State and HasAlpha are not part of this
  // data; the caller sets them.
  const int32_t size = AStream->ReadLittleEndian<int32_t>();
  // The chunk's size is read from the stream too: the stream itself must hold the data.
  if (size < 0 || size > AAvailable - 4 || size > AStream->Size() - AStream->Position())
    throw EZRLSkinImageException(SCorrupted);
  FData.resize(static_cast<size_t>(size));
  AStream->ReadBuffer(FData.data(), size);
}

// The pixel form and the alpha answer are kept beside the bytes, because the bytes alone do not
// tell them and Restore has to hand back all three.
TOwned<TZRLSkinImageBitsStorage> TZRLSkinImageBitsStorage::Compress(const TRGBQuad* ABits, int32_t ACount,
                                                                    TZRLSkinImageBitsState AState,
                                                                    TZRLBoolean AHasAlpha) {
  TOwned<TZRLSkinImageBitsStorage> storage = MakeOwned<TZRLSkinImageBitsStorage>();
  storage->FData = ZCompress(ABits, static_cast<size_t>(ACount) * sizeof(TRGBQuad), 1);
  storage->State = AState;
  storage->HasAlpha = AHasAlpha;
  return storage;
}

// Takes the compressed form as it is, so assigning from a dormant image inflates nothing.
TOwned<TZRLSkinImageBitsStorage> TZRLSkinImageBitsStorage::Clone() const {
  TOwned<TZRLSkinImageBitsStorage> clone = MakeOwned<TZRLSkinImageBitsStorage>();
  clone->FData = FData;
  clone->State = State;
  clone->HasAlpha = HasAlpha;
  return clone;
}

// ABits must have room for ACount pixels. The data must end and fill exactly that many bytes;
// anything else throws. By then ABits may be partly written, while AState and AHasAlpha are still
// untouched; CheckUnpacked blanks the pixels in that case.
void TZRLSkinImageBitsStorage::Restore(TRGBQuad* ABits, int32_t ACount, TZRLSkinImageBitsState& AState,
                                       TZRLBoolean& AHasAlpha) const {
  const size_t expected = static_cast<size_t>(ACount) * sizeof(TRGBQuad);
  const TZInflateResult result = ZDecompressInto(FData.data(), FData.size(), ABits, expected);
  if (!result.Finished || result.Written != expected) throw EZRLSkinImageException(SCorrupted);
  AState = State;
  AHasAlpha = HasAlpha;
}

// The counterpart of the reading constructor: a length, then the bytes. Flags and sides are
// written before it by WriteChunks.
void TZRLSkinImageBitsStorage::SaveToStream(TStream* AStream) const {
  AStream->WriteLittleEndian<int32_t>(DataSize());
  AStream->WriteBuffer(FData.data(), DataSize());
}

bool TZRLSkinImageBitsStorage::Equals(const TObject* AObj) const {
  if (!AObj || AObj->ClassType() != ClassType()) return false;
  return static_cast<const TZRLSkinImageBitsStorage*>(AObj)->FData == FData;
}

// Taken from the same bytes that Equals compares, so equal objects have equal hashes.
int32_t TZRLSkinImageBitsStorage::GetHashCode() const {
  return static_cast<int32_t>(TZRLHashCRC32::Calculate(FData.data(), DataSize()));
}

// ---- TZRLSkinImageRenderer ----

TZRLSkinImageRenderer::TZRLSkinImageRenderer() = default;

TZRLSkinImageRenderer::~TZRLSkinImageRenderer() {
  if (FMemDC) DeleteDC(FMemDC);
}

TZRLSkinImageRenderer* TZRLSkinImageRenderer::Instance() noexcept { return RendererUsers().Renderer.get(); }

// The count rises only after the renderer exists, so a failed creation leaves the count at 0 and
// the next image tries again. Each call needs one ReleaseUser; the image's constructor and
// destructor make the pair.
void TZRLSkinImageRenderer::AddUser() {
  TRendererUsers& users = RendererUsers();
  if (users.Count == 0) users.Renderer = MakeOwned<TZRLSkinImageRenderer>();
  ++users.Count;
}

void TZRLSkinImageRenderer::ReleaseUser() noexcept {
  TRendererUsers& users = RendererUsers();
  if (--users.Count > 0) return;
  // The method is noexcept and runs in destructors, so an error while freeing the renderer is
  // reported here; letting it out would end the program.
  try {
    users.Renderer.reset();
  } catch (...) {
    ReportTeardownError();
  }
}

// Takes the lock and, on success, keeps it until DrawEnd, because the fields set here serve every
// Draw in between. On failure it leaves the lock itself, so DrawEnd must be called only after this
// has returned.
void TZRLSkinImageRenderer::DrawBegin(HDC DC, const TRect& R, uint8_t AAlpha, HBITMAP AHandle, bool AHasAlpha) {
  FLock->Enter();
  try {
    FAlpha = AAlpha;
    FClientRect = R;
    FDestDC = DC;
    // The flag is read and cleared in one step, so a mark set by another thread in between is not
    // lost.
    if (FBitsChanged.exchange(false, std::memory_order_relaxed)) MarkBitmapDirty(AHandle);
    if (!FMemDC) {
      // Made at the first drawing and reused until the renderer is destroyed.
      FMemDC = CreateCompatibleDC(nullptr);
      if (!FMemDC) throw EOutOfMemory(u"The memory DC for skin images could not be made");
    }
    FOldBmp = SelectObject(FMemDC, AHandle);
    // Plain copying is possible only if neither the pixels nor the constant alpha let the
    // background through; everything else has to be blended.
    FOpacue = !AHasAlpha && AAlpha == 255;
    FFunc.SourceConstantAlpha = AAlpha;
  } catch (...) {
    FLock->Leave();
    throw;
  }
}

// Valid only between DrawBegin and DrawEnd: the source is whatever bitmap DrawBegin selected into
// the memory DC.
void TZRLSkinImageRenderer::Draw(const TRect& R, const TRect& ASource, bool AIsTileMode) {
  if (FOpacue) {
    if (AIsTileMode)
      zrTileBlt(FDestDC, FMemDC, R, ASource);
    else
      zrStretchBlt(FDestDC, FMemDC, R, ASource);
  } else if (AIsTileMode) {
    zrAlphaBlendTiled(FDestDC, FMemDC, R, FFunc, ASource);
  } else {
    AlphaBlend(FDestDC, R.Left, R.Top, R.Width(), R.Height(), FMemDC, ASource.Left, ASource.Top, ASource.Width(),
               ASource.Height(), FFunc);
  }
}

void TZRLSkinImageRenderer::DrawEnd() {
  // The previous bitmap goes back in so that the memory DC no longer holds the image's own bitmap,
  // which could otherwise not be freed when the image releases it.
  if (FMemDC) SelectObject(FMemDC, FOldBmp);
  FOldBmp = nullptr;
  FDestDC = nullptr;
  FLock->Leave();
}

// Blends R full of copies of ASource. A few tiles are blended one by one; more are first composed
// on a layer and blended in one call. Tiles do not overlap, so each pixel is blended once either
// way.
void zrAlphaBlendTiled(HDC DC, HDC ASourceDC, const TRect& R, const BLENDFUNCTION& ABlendFunction,
                       const TRect& ASource) {
  const int32_t w = ASource.Width(), h = ASource.Height();
  const int32_t columns = zrCeilDiv(R.Width(), w), rows = zrCeilDiv(R.Height(), h);
  if (columns == 0 || rows == 0) return;
  // The count includes tiles that are cut off: a width of 250 with tiles of 100 needs 3 columns,
  // and the clip removes the 50 that stick out. A grid of 5 x 2 still goes this way, 4 x 3 takes
  // the layer.
  if (int64_t{columns} * rows <= 10) {
    const TZRLClipGuard clip(DC);
    if (!zrIntersectClipRect(DC, R)) return;
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t column = 0; column < columns; ++column)
        AlphaBlend(DC, R.Left + column * w, R.Top + row * h, w, h, ASourceDC, ASource.Left, ASource.Top, w, h,
                   ABlendFunction);
    return;
  }
  // Only the part of R that can be seen is composed: the tiles stay anchored at R's top-left.
  TRect box;
  const int32_t kind = GetClipBox(DC, box);
  if (kind == NULLREGION || kind == RGN_ERROR) return;
  const TRect area(std::max(box.Left, R.Left), std::max(box.Top, R.Top), std::min(box.Right, R.Right),
                   std::min(box.Bottom, R.Bottom));
  if (area.IsEmpty()) return;
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(area.Width(), area.Height());
  // R is moved by the area's origin and keeps its full size, which preserves the tile phase. With
  // R at 0, the area at 130 and tiles of 100, tiling starts at -130, so the layer's first column
  // shows column 30 of a tile.
  zrTileBlt(layer->Handle(), ASourceDC, zrRectOffset(R, -area.Left, -area.Top), ASource);
  AlphaBlend(DC, area.Left, area.Top, area.Width(), area.Height(), layer->Handle(), 0, 0, area.Width(), area.Height(),
             ABlendFunction);
}

// ---- TZRLSkinImage: life and change ----

TZRLSkinImage::TZRLSkinImage() { TZRLSkinImageRenderer::AddUser(); }

// The delegated constructor has finished by the time the listener is added, so if adding it
// throws, the destructor runs and the renderer's user is released.
TZRLSkinImage::TZRLSkinImage(const TNotifyEvent& AChangeEvent) : TZRLSkinImage() { ListenerAdd(AChangeEvent); }

// BeforeDestruction may have released the bits already; ReleaseBits nulls what it frees, so a
// second call does nothing.
TZRLSkinImage::~TZRLSkinImage() {
  ReleaseBits();
  TZRLSkinImageRenderer::ReleaseUser();
}

void TZRLSkinImage::BeforeDestruction() {
  // ClearCore rather than Clear: listeners must not be called with an object that is being
  // destroyed.
  ClearCore();
  inherited::BeforeDestruction();
}

void TZRLSkinImage::ListenerAdd(const TNotifyEvent& AEvent) { FChangeListeners.Add(AEvent); }

void TZRLSkinImage::ListenerRemove(const TNotifyEvent& AEvent) { FChangeListeners.Remove(AEvent); }

// Must match one BeginUpdate, on the error path too, or listeners stay silent for good. With
// nested updates only the outermost end reaches them, and it notifies whether or not a value
// changed.
void TZRLSkinImage::EndUpdate() {
  --FUpdateCount;
  Changed();
}

// The marks are set even while an update is open, since the picture may be drawn inside one, as
// ResizeFrames does. Only the listeners wait.
void TZRLSkinImage::Changed() {
  MarkBitsChanged();
  FFramesInfoIsValid = false;
  if (FUpdateCount != 0) return;
  FChangeListeners.Walk([this](const TNotifyEvent& AListener) { AListener(this); });
}

// ---- Contents ----

void TZRLSkinImage::Assign(TPersistent* ASource) {
  // AssignCore clears this image first, so assigning it to itself would lose the pixels.
  if (ASource == this) return;
  BeginUpdate();
  try {
    AssignCore(ASource);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// A null source or one of another class leaves the image as it is. A bitmap replaces the pixels
// only; another skin image replaces pixels and parameters.
void TZRLSkinImage::AssignCore(TPersistent* ASource) {
  if (!ASource) return;
  if (auto* bitmap = Cast<TBitmap>(ASource)) return LoadFromBitmap(bitmap);
  auto* source = Cast<TZRLSkinImage>(ASource);
  if (!source) return;
  ClearCore();
  if (source->FDormantData) {
    FWidth = source->FWidth;
    FHeight = source->FHeight;
    FBitCount = source->FBitCount;
    FDormantData = source->FDormantData->Clone();
    FBitsState = source->FBitsState;
    FHasAlpha = source->FHasAlpha;
  } else if (source->FBits) {
    FWidth = source->FWidth;
    FHeight = source->FHeight;
    FBitCount = source->FBitCount;
    // AllocateBits takes its size from the three fields above, so they are set first.
    AllocateBits();
    std::memcpy(FBits, source->FBits, static_cast<size_t>(FBitCount) * sizeof(TRGBQuad));
    FBitsState = source->FBitsState;
    FHasAlpha = source->FHasAlpha;
  }
  // Comes after the pixels because SetFrameCount limits the count to the width or height now in
  // place.
  AssignParamsCore(source);
}

void TZRLSkinImage::AssignParams(TZRLSkinImage* ASkinImage) {
  BeginUpdate();
  try {
    AssignParamsCore(ASkinImage);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Both callers hold an update open, so the two fields written directly still lead to a
// notification through EndUpdate. The layout must precede the frame count, whose limit depends on
// it: given 8 vertical frames, a picture 5 pixels high ends up with 5.
void TZRLSkinImage::AssignParamsCore(TZRLSkinImage* ASkinImage) {
  if (!ASkinImage) return;
  FAllowColoration = ASkinImage->FAllowColoration;
  FSizingMode = ASkinImage->FSizingMode;
  SetHitTestMask(ASkinImage->FHitTestMask);
  SetLayout(ASkinImage->FLayout);
  SetMargins(ASkinImage->FMargins);
  SetStretchMode(ASkinImage->FStretchMode);
  SetTiledAreas(ASkinImage->FTiledAreas);
  SetTiledAreasMode(ASkinImage->FTiledAreasMode);
  SetContentOffsets(ASkinImage->FContentOffsets);
  SetFrameCount(ASkinImage->FFramesCount);
  SetHitTestMaskFrameIndex(ASkinImage->FHitTestMaskFrameIndex);
}

void TZRLSkinImage::Clear() {
  // Clearing an empty image is silent: no listener is called.
  if (Empty()) return;
  ClearCore();
  Changed();
}

// Drops the pixels in both forms and what was known about them, but keeps parameters such as
// layout, margins and frame count. It notifies nobody; that is left to the caller.
void TZRLSkinImage::ClearCore() {
  FDormantData.reset();
  ReleaseBits();
  FWidth = FHeight = FBitCount = 0;
  FHasAlpha = TZRLBoolean::Default;
  FBitsState = ibsUnpremultiplied;
  FFramesInfoIsValid = false;
}

// The old picture is dropped first, so it is gone even when the new size is refused. A zero side
// gives an empty picture without an error, a negative one throws. Callers set the pixel form and
// alpha afterwards, as ClearCore has reset them.
void TZRLSkinImage::CreateHandle(int32_t AWidth, int32_t AHeight) {
  ClearCore();
  if (AWidth == 0 || AHeight == 0) return;
  CheckImageSize(AWidth, AHeight);
  FWidth = AWidth;
  FHeight = AHeight;
  FBitCount = AWidth * AHeight;
  try {
    AllocateBits();
  } catch (...) {
    // A size without pixels would make the image look filled, so a failed allocation leaves it
    // empty.
    FWidth = FHeight = FBitCount = 0;
    throw;
  }
}

void TZRLSkinImage::AllocateBits() {
  // aligned_alloc wants a size that is a multiple of the alignment: 3 pixels are 12 bytes and take
  // 16, 5 pixels are 20 and take 32. FHandle and FBits are set only at the end, so a failure
  // leaves both as they were.
  const size_t bytes = static_cast<size_t>(FBitCount) * sizeof(TRGBQuad);
  // The platform wraps the buffer as a bitmap and frees it once the last DC has let it go.
  auto* bits = static_cast<uint8_t*>(std::aligned_alloc(16, (bytes + 15) / 16 * 16));
  if (!bits) throw EZRLSkinImageException(Format(u"Cannot create image handle (%d x %d)", {FWidth, FHeight}));
  std::memset(bits, 0, bytes);
  HBITMAP handle = CreateDIBSectionOn(FWidth, FHeight, bits, [bits] { std::free(bits); });
  if (!handle) throw EZRLSkinImageException(Format(u"Cannot create image handle (%d x %d)", {FWidth, FHeight}));
  FHandle = handle;
  FBits = reinterpret_cast<TRGBQuad*>(bits);
}

// FBits is not freed here: the buffer belongs to the bitmap, whose release callback frees it.
void TZRLSkinImage::ReleaseBits() noexcept {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
  FBits = nullptr;
}

// ABits must hold AWidth * AHeight pixels without row padding. A null pointer gives a blank
// picture of that size. The pixels count as unpremultiplied, and whether they have alpha is worked
// out when first asked.
void TZRLSkinImage::LoadFromBits(const TRGBQuad* ABits, int32_t AWidth, int32_t AHeight) {
  CreateHandle(AWidth, AHeight);
  if (FBits && ABits) std::memcpy(FBits, ABits, static_cast<size_t>(FBitCount) * sizeof(TRGBQuad));
  Changed();
}

void TZRLSkinImage::LoadFromBitmap(TBitmap* ABitmap) {
  CreateHandle(ABitmap->Width(), ABitmap->Height());
  if (FBits) {
    // Straight into the bits: a picture at the size limit is 256 MB a copy.
    BITMAPINFO info = TopDownBitmapInfo(FWidth, FHeight);
    GetDIBits(nullptr, ABitmap->Handle(), 0, static_cast<uint32_t>(FHeight), FBits, &info, DIB_RGB_COLORS);
    // These formats carry no usable alpha, so transparency comes from the key colour; other
    // formats keep the alpha they bring.
    switch (ABitmap->PixelFormat()) {
      case pf1bit:
      case pf4bit:
      case pf8bit:
      case pf15bit:
      case pf16bit:
      case pf24bit:
        TZRLColors::MakeTransparent(PixelsOf(FBits, FBitCount), TZRLColors::ToQuad(TransparentKeyColor, 255));
        break;
      default: break;
    }
    // The other alpha formats need nothing here, since CreateHandle has already set the form to
    // unpremultiplied.
    if (ABitmap->AlphaFormat() == afPremultiplied) FBitsState = ibsPremultiplied;
  }
  Changed();
}

void TZRLSkinImage::SaveToBitmap(TBitmap* ABitmap) {
  ABitmap->SetSize(FWidth, FHeight);
  if (Empty()) return;
  CheckUnpacked();
  // This converts the image's own pixels, not a copy; the next drawing converts them back.
  CheckBitsState(ibsUnpremultiplied);
  ABitmap->SetAlphaFormat(afIgnored);
  ABitmap->SetPixelFormat(pf32bit);
  WriteBitmapPixels(ABitmap->Handle(), FWidth, FHeight, FBits);
  if (!HasAlpha()) ABitmap->SetPixelFormat(pf24bit);
}

// ---- Pixels ----

void TZRLSkinImage::Dormant() {
  if (Empty() || !FBits) return;
  // Compression comes before the release, so if it throws, the live pixels are still there.
  FDormantData = TZRLSkinImageBitsStorage::Compress(FBits, FBitCount, FBitsState, FHasAlpha);
  ReleaseBits();
}

// Brings dormant pixels back; it does nothing when they are live or the picture is empty. Code
// that reads FBits calls it first.
void TZRLSkinImage::CheckUnpacked() {
  if (FBits || !FDormantData) return;
  try {
    AllocateBits();
  } catch (...) {
    // Without room the compressed pixels stay as they are.
    ReleaseBits();
    throw;
  }
  // The data is moved out before it is inflated, so the image holds its pixels in one form only,
  // and the compressed copy is freed on either way out.
  TOwned<TZRLSkinImageBitsStorage> storage = std::move(FDormantData);
  try {
    storage->Restore(FBits, FBitCount, FBitsState, FHasAlpha);
  } catch (...) {
    // The picture keeps its size with blank pixels rather than half of what it held.
    std::fill_n(FBits, FBitCount, TRGBQuad{});
    FBitsState = ibsUnpremultiplied;
    FHasAlpha = TZRLBoolean::Default;
    FFramesInfoIsValid = false;
    throw;
  }
}

// Converts the pixels in place. Fully opaque pixels are the same in both forms, so without alpha
// only the label changes.
void TZRLSkinImage::CheckBitsState(TZRLSkinImageBitsState ARequiredState) {
  if (FBitsState == ARequiredState) return;
  CheckUnpacked();
  // The form is tested again because unpacking sets it from the stored data. HasAlpha may also
  // rewrite pixels on its first call, which is why it runs before the conversion.
  if (FBitsState != ARequiredState && HasAlpha()) {
    if (ARequiredState == ibsPremultiplied)
      TZRLColors::Premultiply(PixelsOf(FBits, FBitCount));
    else
      TZRLColors::Unpremultiply(PixelsOf(FBits, FBitCount));
  }
  FBitsState = ARequiredState;
  MarkBitsChanged();
}

// Works the answer out once and keeps it in FHasAlpha. Asking can unpack the picture and even
// change its pixels through RecoveryAlpha.
bool TZRLSkinImage::HasAlpha() {
  if (FHasAlpha == TZRLBoolean::Default) {
    if (Empty()) return false;
    CheckUnpacked();
    // Unpacking may have brought the stored answer with it, which saves the scan.
    if (FHasAlpha != TZRLBoolean::Default) return FHasAlpha == TZRLBoolean::True;
    // The pixels may be in either form here, since only the alpha part of the state is used.
    const TZRLSkinImageFrameState state = TZRLSkinImageAnalyzer::Analyze(FBits, FBitCount);
    if (state == 0) {
      // No pixel has alpha. With colour somewhere, the picture carries no alpha and it is rebuilt
      // from the key colour; all bytes 0 is a cleared, wholly transparent picture.
      const auto* bytes = reinterpret_cast<const uint8_t*>(FBits);
      const bool anyColor =
          std::any_of(bytes, bytes + static_cast<size_t>(FBitCount) * 4, [](uint8_t b) { return b != 0; });
      FHasAlpha = anyColor ? zrToZRLBoolean(RecoveryAlpha()) : TZRLBoolean::True;
    } else {
      FHasAlpha = zrToZRLBoolean(!zrIsFrameStateOpaque(state));
    }
  }
  return FHasAlpha == TZRLBoolean::True;
}

// Key-coloured pixels become all zero and the others fully opaque. Both are the same premultiplied
// or not, so FBitsState stays valid. Returns whether any pixel became transparent.
bool TZRLSkinImage::RecoveryAlpha() {
  bool found = false;
  for (TRGBQuad& q : PixelsOf(FBits, FBitCount)) {
    if (TZRLColors::IsTransparent(q)) {
      q = {};
      found = true;
    } else {
      q.rgbReserved = 255;
    }
  }
  FFramesInfoIsValid = false;
  MarkBitsChanged();
  return found;
}

void TZRLSkinImage::ApplyColorSchema(TZRLColorSchema AValue) {
  if (!FAllowColoration || !AValue.IsAssigned()) return;
  CheckUnpacked();
  TZRLColors::ApplyColorSchema(PixelsOf(FBits, FBitCount), AValue);
  Changed();
}

// The pixel comes back premultiplied. Only the index is tested, so X must lie within the picture's
// width; HitTestCore ensures that by testing the frame first.
bool TZRLSkinImage::GetPixel(int32_t X, int32_t Y, TRGBQuad& APixel) {
  CheckUnpacked();
  CheckBitsState(ibsPremultiplied);
  const int64_t index = int64_t{Y} * FWidth + X;
  if (index < 0 || index >= FBitCount || !FBits) return false;
  APixel = FBits[index];
  return true;
}

// ---- Drawing ----

namespace {
// A w x h rectangle centred in R, halves rounded down; it may be larger than R.
TRect CentredIn(const TRect& R, int32_t AWidth, int32_t AHeight) noexcept {
  // Example: a width of 5 in 0 to 10 starts at 2 and ends at 7; a width of 7 in 0 to 4 starts at
  // FloorHalf(-3) = -2 and ends at 5.
  const int32_t left = Saturate(FloorHalf(int64_t{R.Left} + R.Right - AWidth));
  const int32_t top = Saturate(FloorHalf(int64_t{R.Top} + R.Bottom - AHeight));
  return TRect(left, top, Saturate(int64_t{left} + AWidth), Saturate(int64_t{top} + AHeight));
}

bool IsUniformState(TZRLSkinImageFrameState AState) noexcept { return AState != 0 && AState != 1 && AState != 2; }
}  // namespace

void TZRLSkinImage::FillUniform(HDC DC, const TRect& ATarget, TZRLSkinImageFrameState AState, uint8_t AAlpha) {
  // The colour's alpha goes through the constant alpha as a blended picture's would, so that a
  // fading skin fades on its one-colour frames too.
  const uint32_t color = static_cast<uint32_t>(AState);
  // The table gives the product of the two alphas divided by 255: 128 and 128 make 64. The colour
  // itself is not scaled, because frame states hold it unpremultiplied.
  const uint8_t alpha = TZRLColors::PremultiplyTable()[(color >> 24) * 256 + AAlpha];
  if (alpha == 0) return;
  zrFillRect(DC, ATarget, static_cast<TAlphaColor>((color & 0x00FFFFFFu) | (uint32_t{alpha} << 24)));
}

void TZRLSkinImage::Draw(HDC DC, const TRect& R, int32_t AFrameIndex, uint8_t AAlpha) {
  if (Empty() || R.IsEmpty() || !RectVisible(DC, R)) return;
  CheckUnpacked();
  // Done before the frame state and FHandle are used: blending expects premultiplied pixels, and
  // the conversion writes into the very buffer the handle shows.
  CheckBitsState(ibsPremultiplied);
  // An index outside the frames draws frame 0, so GetFrameInfo below does not throw for it.
  if (!HasFrame(AFrameIndex)) AFrameIndex = 0;
  const TZRLSkinImageFrameState state = GetFrameInfo(AFrameIndex);
  const TRect frameRect = GetFrameRect(AFrameIndex);
  if (zrIsFrameStateTransparent(state)) return;
  const TZRLSkinImageSizingMode sizing = ActualSizingMode();
  if (IsUniformState(state)) {
    // A one-colour frame looks the same however it is split or tiled, so one fill replaces the
    // bitmap work. Centring matters only in default sizing; the other modes cover all of R.
    FillUniform(DC,
                FStretchMode == isCenter && sizing == ismDefault
                    ? CentredIn(R, frameRect.Width(), frameRect.Height())
                    : R,
                state, AAlpha);
    return;
  }

  TZRLSkinImageRenderer* renderer = TZRLSkinImageRenderer::Instance();
  // Only states 1 and 2 get this far, so state != 2 tells the renderer whether the frame has to be
  // blended.
  renderer->DrawBegin(DC, R, AAlpha, FHandle, state != 2);
  // Declared after DrawBegin: if that throws it has already left the lock, and a second release
  // would be wrong.
  const TScopeExit end([renderer] { renderer->DrawEnd(); });
  const bool tile = FStretchMode == isTile;
  switch (sizing) {
    case ismMargins: {
      TZRLRectParts targets, sources;
      zrRectSplitByMargins(R, FMargins, frameRect, targets, FStretchMode);
      zrRectSplitByMargins(frameRect, FMargins, frameRect, sources, FStretchMode);
      for (int32_t i = 0; i < 8; ++i) renderer->Draw(targets[i], sources[i], tile);
      // Part 8 is the centre and has a state of its own. An opaque frame with a patterned border
      // and a plain middle has state 2, yet its centre is a single fill.
      const TZRLSkinImageFrameState content = FFramesInfoContent[static_cast<size_t>(AFrameIndex)];
      if (IsUniformState(content))
        FillUniform(DC, targets[8], content, AAlpha);
      else if (!zrIsFrameStateTransparent(content))
        renderer->Draw(targets[8], sources[8], tile);
      break;
    }
    case ismTiledAreas: {
      TZRLSkinImageTiledParts targets, sources;
      zrCalculateTiledAreaParts(R, FTiledAreas, FrameWidth(), FrameHeight(), FTiledAreasMode, targets);
      zrCalculateTiledAreaParts(frameRect, FTiledAreas, FrameWidth(), FrameHeight(), FTiledAreasMode, sources);
      for (int32_t i = 0; i < 5; ++i) renderer->Draw(targets[i], sources[i], tile);
      break;
    }
    default:
      if (FStretchMode == isCenter)
        renderer->Draw(CentredIn(R, frameRect.Width(), frameRect.Height()), frameRect, false);
      else
        renderer->Draw(R, frameRect, tile);
      break;
  }
}

void TZRLSkinImage::Draw(HDC DC, const TRect& R, int32_t AFrameIndex, bool AEnabled, uint8_t AAlpha) {
  if (AEnabled) return Draw(DC, R, AFrameIndex, AAlpha);
  if (Empty() || R.IsEmpty() || !RectVisible(DC, R)) return;
  TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(R.Width(), R.Height());
  // Drawn at full alpha, because AAlpha is applied when the layer is blended; using it here as
  // well would fade the picture twice.
  Draw(layer->Handle(), layer->ClientRect(), AFrameIndex, uint8_t{255});
  layer->MakeDisabled();
  layer->DrawBlend(DC, R, AAlpha, false);
}

// Both frames are drawn on layers of their own, mixed there, and reach DC in one blend. Blending
// them onto DC one after the other would mix the background in twice.
void TZRLSkinImage::Draw(HDC DC, const TRect& R, int32_t AFrameIndex1, int32_t AFrameIndex2, int32_t AMixAlpha) {
  if (Empty() || R.IsEmpty() || !RectVisible(DC, R)) return;
  TOwned<TZRLBitmapLayer> first = MakeOwned<TZRLBitmapLayer>(R.Width(), R.Height());
  TOwned<TZRLBitmapLayer> second = MakeOwned<TZRLBitmapLayer>(R.Width(), R.Height());
  Draw(first->Handle(), first->ClientRect(), AFrameIndex1, uint8_t{255});
  Draw(second->Handle(), second->ClientRect(), AFrameIndex2, uint8_t{255});
  const size_t count = static_cast<size_t>(first->ColorCount());
  TZRLColors::AlphaBlend(std::span(first->Colors(), count), std::span<const TRGBQuad>(second->Colors(), count),
                         AMixAlpha, false);
  first->DrawBlend(DC, R.TopLeft(), 255);
}

void TZRLSkinImage::DrawClipped(HDC DC, const TRect& AClipRect, const TRect& R, int32_t AFrameIndex, uint8_t AAlpha) {
  const TZRLClipGuard clip(DC);
  if (zrIntersectClipRect(DC, AClipRect)) Draw(DC, R, AFrameIndex, AAlpha);
}

// The two fixed modes answer without looking at the bounds or the pixels.
bool TZRLSkinImage::HitTest(const TRect& ABounds, int32_t X, int32_t Y) {
  switch (FHitTestMask) {
    case ihtmOpaque: return true;
    case ihtmTransparent: return false;
    default: return HitTestCore(ABounds, FHitTestMaskFrameIndex, X, Y);
  }
}

// Maps the point back from the target into the frame, using the same splits as Draw, and asks
// whether that pixel is at least half opaque. An empty picture is hit everywhere, even with empty
// bounds.
bool TZRLSkinImage::HitTestCore(const TRect& ABounds, int32_t AFrameIndex, int32_t X, int32_t Y) {
  if (Empty()) return true;
  const TRect frameRect = GetFrameRect(AFrameIndex);
  if (ABounds.IsEmpty()) return false;
  TPoint p(X, Y);
  const auto map = [&p, X, Y](const TRect& ATarget, const TRect& ASource) {
    // Scales the offset within the part: in a target from 0 to 200 over a source from 0 to 50, X =
    // 101 maps to 25.
    p.X = MulDiv(X - ATarget.Left, ASource.Width(), ATarget.Width()) + ASource.Left;
    p.Y = MulDiv(Y - ATarget.Top, ASource.Height(), ATarget.Height()) + ASource.Top;
  };
  // The first part, in drawing order, under the point decides; outside them all it stays as it is.
  const auto mapByParts = [&](const auto& ATargets, const auto& ASources) {
    // An empty part contains no point, so the mapping never divides by a zero side; for the
    // default mode the empty bounds were turned away above.
    for (size_t i = 0; i < ATargets.size(); ++i)
      if (ATargets[i].Contains(TPoint(X, Y))) return map(ATargets[i], ASources[i]);
  };
  switch (ActualSizingMode()) {
    case ismMargins: {
      TZRLRectParts targets, sources;
      zrRectSplitByMargins(ABounds, FMargins, frameRect, targets, FStretchMode);
      zrRectSplitByMargins(frameRect, FMargins, frameRect, sources, FStretchMode);
      mapByParts(targets, sources);
      break;
    }
    case ismTiledAreas: {
      TZRLSkinImageTiledParts targets, sources;
      zrCalculateTiledAreaParts(ABounds, FTiledAreas, FrameWidth(), FrameHeight(), FTiledAreasMode, targets);
      zrCalculateTiledAreaParts(frameRect, FTiledAreas, FrameWidth(), FrameHeight(), FTiledAreasMode, sources);
      mapByParts(targets, sources);
      break;
    }
    default: map(ABounds, frameRect); break;
  }
  TRGBQuad pixel{};
  // The frame is tested first so that a point off its edge cannot pick up a pixel of the next
  // frame. Premultiplying leaves alpha unchanged, so the threshold holds in that form.
  return frameRect.Contains(p) && GetPixel(p.X, p.Y, pixel) && pixel.rgbReserved >= 128;
}

// ---- Frames ----

TRect TZRLSkinImage::GetFrameRect(int32_t AIndex) const noexcept {
  // An index out of range means frame 0. Frames lie along one axis and span the whole of the
  // other: with a vertical layout and a frame height of 20, frame 2 covers rows 40 to 60.
  if (!HasFrame(AIndex)) AIndex = 0;
  TRect r = ClientRect();
  if (FLayout == ilVertical) {
    r.Top = AIndex * FrameHeight();
    r.Bottom = r.Top + FrameHeight();
  } else {
    r.Left = AIndex * FrameWidth();
    r.Right = r.Left + FrameWidth();
  }
  return r;
}

void TZRLSkinImage::CheckFramesInfo() {
  if (FFramesInfoIsValid) return;
  CheckUnpacked();
  // Precedes the scan because a single colour is read as premultiplied, and because the conversion
  // may rewrite pixels or drop the cache.
  CheckBitsState(ibsPremultiplied);
  FFramesInfo.resize(static_cast<size_t>(FFramesCount));
  FFramesInfoContent.resize(static_cast<size_t>(FFramesCount));
  const bool margins = ActualSizingMode() == ismMargins;
  const TRect bounds = ClientRect();
  for (int32_t i = 0; i < FFramesCount; ++i) {
    const TRect frame = GetFrameRect(i);
    const TZRLSkinImageFrameState state = TZRLSkinImageAnalyzer::AnalyzeFrame(FBits, frame, FWidth);
    FFramesInfo[i] = state;
    FFramesInfoContent[i] = state;
    // A transparent or one-colour frame has a centre of the same kind, so only the mixed states
    // need a second scan, and only when margins define a centre.
    if (margins && (state == 1 || state == 2)) {
      FFramesInfoContent[i] =
          TZRLSkinImageAnalyzer::AnalyzeFrame(FBits, ContentInside(frame, FMargins, bounds), FWidth);
    }
  }
  // Set last, so that an error on the way leaves the states to be worked out again.
  FFramesInfoIsValid = true;
}

// Unlike Draw, an index out of range is an error here, not frame 0.
TZRLSkinImageFrameState TZRLSkinImage::GetFrameInfo(int32_t AIndex) {
  CheckFramesInfo();
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= FFramesInfo.size())
    throw EZRLSkinImageException(u"Invalid FrameInfo Index");
  return FFramesInfo[AIndex];
}

TZRLSkinImageFrameState TZRLSkinImage::GetFrameContentInfo(int32_t AIndex) {
  CheckFramesInfo();
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= FFramesInfoContent.size())
    throw EZRLSkinImageException(u"Invalid FrameInfo Index");
  return FFramesInfoContent[AIndex];
}

// Tiled areas win unless margins are asked for by name, so they apply in default mode too.
// Non-zero margins also apply in default mode. Tiled mode without areas, or margins that are all
// 0, falls back to a plain picture.
TZRLSkinImageSizingMode TZRLSkinImage::ActualSizingMode() const noexcept {
  if (FSizingMode != ismMargins && !FTiledAreas.IsEmpty()) return ismTiledAreas;
  if (FSizingMode == ismTiledAreas || FMargins == TRect(0, 0, 0, 0)) return ismDefault;
  return ismMargins;
}

// ---- Equality ----

bool TZRLSkinImage::Equals(const TObject* AObj) const {
  if (!AObj || AObj->ClassType() != ClassType()) return false;
  const auto* other = static_cast<const TZRLSkinImage*>(AObj);
  if (FHeight != other->FHeight || FWidth != other->FWidth || FMargins != other->FMargins ||
      FAllowColoration != other->FAllowColoration || FHitTestMask != other->FHitTestMask ||
      FHitTestMaskFrameIndex != other->FHitTestMaskFrameIndex || FLayout != other->FLayout ||
      FStretchMode != other->FStretchMode || !FTiledAreas.Compare(other->FTiledAreas) ||
      FTiledAreasMode != other->FTiledAreasMode || FContentOffsets != other->FContentOffsets ||
      FSizingMode != other->FSizingMode || FFramesCount != other->FFramesCount)
    return false;
  // Pixels are compared in the form they are held, because a const method does not unpack: a live
  // picture and a dormant one are unequal even if they show the same.
  if ((FBits != nullptr) != (other->FBits != nullptr) || FBitCount != other->FBitCount) return false;
  if (FDormantData) return other->FDormantData && FDormantData->Equals(other->FDormantData.get());
  if (FBits) return std::memcmp(FBits, other->FBits, static_cast<size_t>(FBitCount) * sizeof(TRGBQuad)) == 0;
  return false;
}

// Follows Equals in using the pixels as they are held, so the value changes when the picture goes
// dormant or is unpacked. Do not keep it across either.
int32_t TZRLSkinImage::GetHashCode() const {
  if (FDormantData) return FDormantData->GetHashCode();
  if (!FBits) return 0;
  return static_cast<int32_t>(TZRLHashCRC32::Calculate(FBits, FBitCount * static_cast<int32_t>(sizeof(TRGBQuad))));
}

// ---- Parameters ----

void TZRLSkinImage::SetFrameCount(int32_t AValue) {
  // Every frame gets at least one row or column: 8 vertical frames over a height of 5 become 5.
  // Taking the maximum last makes the count 1 for an empty picture, so frame sizes are never
  // divided by 0.
  AValue = std::max(std::min(AValue, FLayout == ilVertical ? FHeight : FWidth), 1);
  if (AValue == FFramesCount) return;
  FFramesCount = AValue;
  Changed();
}

void TZRLSkinImage::SetFrameSize(TSize AValue) {
  if (Empty() || AValue.cx == 0 || AValue.cy == 0 || (FBits && AValue == FrameSize())) return;
  ResizeFrames(AValue);
}

// Draws each frame at its old size on a layer of its own, then stretches the layer into a new
// vertical stack, so that scaling cannot pick up colour from a neighbouring frame. Three frames
// resized to 20 x 10 make a picture of 20 x 30, whatever the layout was before.
void TZRLSkinImage::ResizeFrames(TSize AValue) {
  const int32_t count = FFramesCount;
  // A clear error before anything changes: the stack of frames must be a picture that can be made.
  CheckImageSize(AValue.cx, Saturate(int64_t{AValue.cy} * count));
  const auto update = UpdateGuard(*this);
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetAlphaFormat(afPremultiplied);
  bitmap->SetSize(AValue.cx, AValue.cy * count);
  HDC target = bitmap->Canvas()->Handle();
  const TSize frameSize = FrameSize();
  for (int32_t i = 0; i < count; ++i) {
    TOwned<TZRLBitmapLayer> layer = MakeOwned<TZRLBitmapLayer>(frameSize);
    Draw(layer->Handle(), layer->ClientRect(), i, uint8_t{255});
    layer->DrawBlend(target, TRect(0, i * AValue.cy, AValue.cx, (i + 1) * AValue.cy), 255, true);
  }
  LoadFromBitmap(bitmap.get());
  // The layout comes first, so that the count is limited by the new height and not by the width.
  SetLayout(ilVertical);
  SetFrameCount(count);
}

void TZRLSkinImage::SetAllowColoration(bool AValue) {
  // As in the setters below, an equal value returns early: it neither drops the frame states nor
  // calls listeners.
  if (AValue == FAllowColoration) return;
  FAllowColoration = AValue;
  Changed();
}

void TZRLSkinImage::SetContentOffsets(const TRect& AValue) {
  if (AValue == FContentOffsets) return;
  FContentOffsets = AValue;
  Changed();
}

void TZRLSkinImage::SetHitTestMask(TZRLSkinImageHitTestMode AValue) {
  if (AValue == FHitTestMask) return;
  FHitTestMask = AValue;
  Changed();
}

// Kept as given, without a range test: GetFrameRect reads an index outside the frames as frame 0.
void TZRLSkinImage::SetHitTestMaskFrameIndex(int32_t AValue) {
  if (AValue == FHitTestMaskFrameIndex) return;
  FHitTestMaskFrameIndex = AValue;
  Changed();
}

// The frame count is not limited anew here, so code that sets both sets the count after the
// layout.
void TZRLSkinImage::SetLayout(TZRLSkinImageLayout AValue) {
  if (AValue == FLayout) return;
  FLayout = AValue;
  Changed();
}

void TZRLSkinImage::SetMargins(const TRect& AValue) {
  if (AValue == FMargins) return;
  FMargins = AValue;
  Changed();
}

void TZRLSkinImage::SetSizingMode(TZRLSkinImageSizingMode AValue) {
  if (AValue == FSizingMode) return;
  FSizingMode = AValue;
  Changed();
}

void TZRLSkinImage::SetStretchMode(TZRLStretchMode AValue) {
  if (AValue == FStretchMode) return;
  FStretchMode = AValue;
  Changed();
}

void TZRLSkinImage::SetTiledAreas(const TZRLSkinImageTiledAreas& AValue) {
  if (AValue.Compare(FTiledAreas)) return;
  FTiledAreas = AValue;
  Changed();
}

void TZRLSkinImage::SetTiledAreasMode(TZRLSkinImageTiledAreasMode AValue) {
  if (AValue == FTiledAreasMode) return;
  FTiledAreasMode = AValue;
  Changed();
}

// ---- Streams ----

void TZRLSkinImage::SaveToStream(TStream* AStream) {
  // Settles the alpha answer before the flags are written. It may rewrite pixels, so it also has
  // to come before the frame states are worked out.
  HasAlpha();
  CheckFramesInfo();
  AStream->WriteBuffer(MagicImage, 8);
  AStream->WriteLittleEndian<int32_t>(1);
  // The number of chunks is known only after they are written, so a 0 holds its place and is
  // overwritten. The stream must therefore be able to seek; the last step returns to the end so
  // that later writes append.
  const int64_t countPosition = AStream->Position();
  AStream->WriteLittleEndian<int32_t>(0);
  int32_t count = 0;
  WriteChunks(AStream, count);
  const int64_t end = AStream->Position();
  AStream->SetPosition(countPosition);
  AStream->WriteLittleEndian<int32_t>(count);
  AStream->SetPosition(end);
}

// The order matters to ReadChunk: the pixels give the size that limits the frame count, the layout
// gives the count that sizes the state arrays, and the states come last because the setters used
// for the other chunks discard them.
void TZRLSkinImage::WriteChunks(TStream* AStream, int32_t& AChunkCount) {
  int64_t position = 0;
  if (!Empty()) {
    const int32_t flags =
        (FHasAlpha == TZRLBoolean::True ? FlagHasAlpha : 0) | (FBitsState == ibsPremultiplied ? FlagPremultiplied : 0);
    TOwned<TZRLSkinImageBitsStorage> fresh;
    // Dormant data is written as it stands, without inflating it; live pixels are compressed into
    // a temporary that lives until the chunk is written.
    const TZRLSkinImageBitsStorage* storage = FDormantData.get();
    if (!storage) {
      fresh = TZRLSkinImageBitsStorage::Compress(FBits, FBitCount, FBitsState, FHasAlpha);
      storage = fresh.get();
    }
    zrStreamBeginWriteChunk(AStream, ChunkBitz, position);
    AStream->WriteLittleEndian<int32_t>(flags);
    AStream->WriteLittleEndian<int32_t>(FWidth);
    AStream->WriteLittleEndian<int32_t>(FHeight);
    storage->SaveToStream(AStream);
    zrStreamEndWriteChunk(AStream, position);
    ++AChunkCount;
  }

  zrStreamBeginWriteChunk(AStream, ChunkDraw, position);
  AStream->WriteLittleEndian<int32_t>((FAllowColoration ? FlagAllowColoration : 0) |
                                      (FSizingMode == ismMargins ? FlagMargins : 0) |
                                      (FSizingMode == ismTiledAreas ? FlagTiledAreas : 0));
  AStream->WriteLittleEndian<uint8_t>(FStretchMode);
  zrStreamEndWriteChunk(AStream, position);
  ++AChunkCount;

  zrStreamBeginWriteChunk(AStream, ChunkLayt, position);
  AStream->WriteLittleEndian<uint8_t>(FLayout == ilVertical ? 1 : 0);
  AStream->WriteLittleEndian<int32_t>(FFramesCount);
  WriteRect(AStream, FMargins);
  WriteRect(AStream, FContentOffsets);
  AStream->WriteLittleEndian<uint8_t>(FTiledAreasMode == tpmVertical ? 1 : 0);
  WriteRect(AStream, FTiledAreas.ToRect());
  zrStreamEndWriteChunk(AStream, position);
  ++AChunkCount;

  CheckFramesInfo();
  zrStreamBeginWriteChunk(AStream, ChunkIfam, position);
  AStream->WriteLittleEndian<uint8_t>(FHitTestMask);
  AStream->WriteLittleEndian<int32_t>(FHitTestMaskFrameIndex);
  // With n frames the chunk holds 1 + 4 + 4n + 4n bytes, 29 for three frames. The reader tells
  // from this size whether the second list is there.
  for (TZRLSkinImageFrameState state : FFramesInfo) AStream->WriteLittleEndian<int32_t>(state);
  for (TZRLSkinImageFrameState state : FFramesInfoContent) AStream->WriteLittleEndian<int32_t>(state);
  zrStreamEndWriteChunk(AStream, position);
  ++AChunkCount;
}

// Clears the picture, then picks the reader by the first 12 bytes: 8 of signature and 4 of
// version. The whole load is one update, so listeners hear of it once. A stream with fewer than 12
// bytes left gives an empty picture without an error.
void TZRLSkinImage::LoadFromStream(TStream* AStream) {
  BeginUpdate();
  try {
    Clear();
    uint8_t header[12];
    int32_t got = 0;
    while (got < 12) {
      // A read may return fewer bytes than asked, so it is repeated until the header is full or
      // the stream ends.
      const int32_t n = AStream->Read(header + got, 12 - got);
      if (n <= 0) break;
      got += n;
    }
    if (got == 12) {
      int32_t version = 0;
      std::memcpy(&version, header + 8, 4);
      const auto magic = [&](const char* AMagic) { return std::memcmp(header, AMagic, 8) == 0 && version == 1; };
      if (magic(MagicImage))
        ReadChunks(AStream);
      else if (magic(MagicLegacy2))
        ReadLegacy(AStream, 2);
      else if (magic(MagicLegacy1))
        ReadLegacy(AStream, 1);
      else {
        // The 12 bytes are the beginning of some other image format, which has to be read from its
        // start.
        AStream->Seek(-12, soCurrent);
        Import(AStream);
      }
    }
    // A later pixel chunk, or no layout chunk over an image of more frames, may leave more frames
    // than the picture has rows or columns: what is written must read back the same.
    SetFrameCount(FFramesCount);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// After each chunk the stream goes to the chunk's declared end, however much was read. That is how
// unknown chunks are passed over, and it holds when a chunk throws as well.
void TZRLSkinImage::ReadChunks(TStream* AStream) {
  const int32_t count = AStream->ReadLittleEndian<int32_t>();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t id = AStream->ReadLittleEndian<uint32_t>();
    const int32_t size = AStream->ReadLittleEndian<int32_t>();
    if (size < 0) break;
    const int64_t start = AStream->Position();
    try {
      ReadChunk(AStream, id, size);
    } catch (...) {
      AStream->SetPosition(start + size);
      throw;
    }
    AStream->SetPosition(start + size);
  }
}

void TZRLSkinImage::ReadChunk(TStream* AStream, uint32_t AChunkID, int32_t AChunkSize) {
  switch (AChunkID) {
    case ChunkBitz: {
      if (FBits) throw EZRLSkinImageException(u"InvalidState");
      const int32_t flags = AStream->ReadLittleEndian<int32_t>();
      const int32_t width = AStream->ReadLittleEndian<int32_t>();
      const int32_t height = AStream->ReadLittleEndian<int32_t>();
      CheckImageSize(width, height);
      // The 12 are the three fields just read. The chunk is read and checked before ClearCore, so
      // a refused one leaves the image unchanged.
      TOwned<TZRLSkinImageBitsStorage> storage = MakeOwned<TZRLSkinImageBitsStorage>(AStream, int64_t{AChunkSize} - 12);
      // The pixels are inflated only when first drawn; a size they cannot make is refused now.
      CheckPixelsHeld(width, height, int64_t{storage->DataSize()} * ZMostInflation);
      ClearCore();
      FWidth = width;
      FHeight = height;
      FBitCount = width * height;
      FHasAlpha = zrToZRLBoolean((flags & FlagHasAlpha) != 0);
      FBitsState = (flags & FlagPremultiplied) ? ibsPremultiplied : ibsUnpremultiplied;
      // The stored data gets the flags too, because Restore overwrites the image's fields with
      // them when the picture is unpacked.
      storage->HasAlpha = FHasAlpha;
      storage->State = FBitsState;
      FDormantData = std::move(storage);
      break;
    }
    case ChunkBits: {
      const int32_t flags = AStream->ReadLittleEndian<int32_t>();
      const int32_t width = AStream->ReadLittleEndian<int32_t>();
      const int32_t height = AStream->ReadLittleEndian<int32_t>();
      CheckImageSize(width, height);
      const int64_t bytes = int64_t{width} * height * 4;
      // The pixels must fit both in the chunk as declared and in what the stream still holds; both
      // are tested before memory is taken.
      if (bytes > int64_t{AChunkSize} - 12) throw EReadError(u"Stream read error");
      CheckPixelsHeld(width, height, AStream->Size() - AStream->Position());
      CreateHandle(width, height);
      AStream->ReadBuffer(FBits, bytes);
      // Set after CreateHandle, which resets both.
      FHasAlpha = zrToZRLBoolean((flags & FlagHasAlpha) != 0);
      FBitsState = (flags & FlagPremultiplied) ? ibsPremultiplied : ibsUnpremultiplied;
      break;
    }
    case ChunkDraw: {
      const int32_t flags = AStream->ReadLittleEndian<int32_t>();
      SetAllowColoration((flags & FlagAllowColoration) != 0);
      SetStretchMode(ReadMode(AStream, isCenter));
      // If both bits are set, margins win.
      SetSizingMode((flags & FlagMargins) ? ismMargins : (flags & FlagTiledAreas) ? ismTiledAreas : ismDefault);
      break;
    }
    case ChunkLayt: {
      // Layout before count, because the layout decides whether height or width limits the count.
      SetLayout(AStream->ReadLittleEndian<uint8_t>() == 1 ? ilVertical : ilHorizontal);
      SetFrameCount(AStream->ReadLittleEndian<int32_t>());
      SetMargins(ReadRect(AStream));
      SetContentOffsets(ReadRect(AStream));
      SetTiledAreasMode(AStream->ReadLittleEndian<uint8_t>() == 1 ? tpmVertical : tpmHorizontal);
      SetTiledAreas(TZRLSkinImageTiledAreas::FormRect(ReadRect(AStream)));
      break;
    }
    case ChunkIfam: {
      // The two setters may discard the frame states, so the lists are filled after them and
      // declared valid last.
      SetHitTestMask(ReadMode(AStream, ihtmTransparent));
      SetHitTestMaskFrameIndex(AStream->ReadLittleEndian<int32_t>());
      FFramesInfo.assign(static_cast<size_t>(FFramesCount), 0);
      FFramesInfoContent.assign(static_cast<size_t>(FFramesCount), 0);
      for (TZRLSkinImageFrameState& state : FFramesInfo) state = AStream->ReadLittleEndian<int32_t>();
      // A size above 5 + 4n means that the centre states follow: for three frames the limit is 17,
      // and a full chunk has 29 bytes. Without them the centre is taken to be like its frame.
      if (AChunkSize > 5 + 4 * int64_t{FFramesCount}) {
        for (TZRLSkinImageFrameState& state : FFramesInfoContent) state = AStream->ReadLittleEndian<int32_t>();
      } else {
        FFramesInfoContent = FFramesInfo;
      }
      FFramesInfoIsValid = true;
      break;
    }
    case ChunkFram:
      SetHitTestMask(ReadMode(AStream, ihtmTransparent));
      SetHitTestMaskFrameIndex(AStream->ReadLittleEndian<int32_t>());
      break;
    default: break;
  }
}

// Here the parameters stand before the size and the pixels, so they are read into locals first and
// applied once the picture exists; the frame count could not be limited otherwise.
void TZRLSkinImage::ReadLegacy(TStream* AStream, int32_t AVersion) {
  const int32_t byteCount = AStream->ReadLittleEndian<int32_t>();
  const bool premultiplied = AStream->ReadLittleEndian<uint8_t>() != 0;
  const bool hasAlpha = AStream->ReadLittleEndian<uint8_t>() != 0;
  const int32_t frameCount = AStream->ReadLittleEndian<int32_t>();
  const TZRLSkinImageHitTestMode hitTestMask = ReadMode(AStream, ihtmTransparent);
  const int32_t hitTestMaskFrameIndex = AStream->ReadLittleEndian<int32_t>();
  const TZRLSkinImageLayout layout = ReadMode(AStream, ilVertical);
  const TRect margins = ReadRect(AStream);
  // Held as a signed 32-bit value so that taking 1 from 0 gives -1, which becomes 0; a stored 3
  // becomes 2.
  int32_t stretch = AStream->ReadLittleEndian<uint8_t>();
  // The first format counted its stretch modes from 1.
  if (AVersion == 1) stretch = stretch - 1 > 0 ? stretch - 1 : 0;
  const TZRLStretchMode stretchMode = stretch <= isCenter ? static_cast<TZRLStretchMode>(stretch) : isStretch;
  const TRect tiledAreas = ReadRect(AStream);
  const TZRLSkinImageTiledAreasMode tiledAreasMode = ReadMode(AStream, tpmVertical);
  const int32_t width = AStream->ReadLittleEndian<int32_t>();
  const int32_t height = AStream->ReadLittleEndian<int32_t>();

  // 0 x 0 is a valid empty picture; a single zero side is refused.
  if (width != 0 || height != 0) CheckImageSize(width, height);
  // Fewer pixel bytes than the size are read as they are, but the stream must hold the size.
  CheckPixelsHeld(width, height, AStream->Size() - AStream->Position());
  CreateHandle(width, height);
  if (byteCount > 0) {
    // Only what the pixels hold is read into them; a surplus is passed over, so that what follows
    // is read where the writer put it.
    const int64_t room = int64_t{FBitCount} * 4;
    // Example: 2 x 2 pixels hold 16 bytes. Of 20 stored bytes 16 are read and 4 passed over; of 10
    // stored bytes all are read and the remaining pixels stay blank.
    const int64_t taken = std::min<int64_t>(byteCount, room);
    if (taken > 0) AStream->ReadBuffer(FBits, taken);
    if (byteCount > taken) AStream->Seek(byteCount - taken, soCurrent);
  }

  SetLayout(layout);
  SetFrameCount(frameCount);
  SetTiledAreas(TZRLSkinImageTiledAreas::FormRect(tiledAreas));
  SetTiledAreasMode(tiledAreasMode);
  SetMargins(margins);
  SetHitTestMaskFrameIndex(hitTestMaskFrameIndex);
  SetHitTestMask(hitTestMask);
  SetStretchMode(stretchMode);
  FHasAlpha = zrToZRLBoolean(hasAlpha);
  FBitsState = premultiplied ? ibsPremultiplied : ibsUnpremultiplied;

  // Version 2 keeps one byte per frame here, which is not used. The count from the stream decides
  // how many to pass over, not FFramesCount, which may have been limited.
  if (AVersion == 2 && frameCount > 0) AStream->Seek(frameCount, soCurrent);
  uint8_t offsets[16];
  int32_t got = 0;
  // These offsets may be absent at the end of the stream; with fewer than 16 bytes none of them is
  // taken over.
  while (got < 16) {
    const int32_t n = AStream->Read(offsets + got, 16 - got);
    if (n <= 0) break;
    got += n;
  }
  TRect content;
  if (got == 16) {
    std::memcpy(&content.Left, offsets, 4);
    std::memcpy(&content.Top, offsets + 4, 4);
    std::memcpy(&content.Right, offsets + 8, 4);
    std::memcpy(&content.Bottom, offsets + 12, 4);
  }
  SetContentOffsets(content);
}

// Looks at two bytes and goes back, so that the chosen loader sees the stream from its start. "BM"
// marks a Windows bitmap; everything else is left to the general image loader.
void TZRLSkinImage::Import(TStream* AStream) {
  uint8_t signature[2] = {};
  const int64_t start = AStream->Position();
  const int32_t got = AStream->Read(signature, 2);
  AStream->SetPosition(start);
  if (got == 2 && signature[0] == 'B' && signature[1] == 'M') {
    TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
    bitmap->LoadFromStream(AStream);
    LoadFromBitmap(bitmap.get());
    return;
  }
  TOwned<TZRLImage> image = MakeOwned<TZRLImage>();
  image->LoadFromStream(AStream);
  TOwned<TZRLBitmap> bitmap = image->ToBitmap(afIgnored);
  // A picture may be as large as 64 million pixels from a few bytes of file: only two copies of it
  // are held at once.
  image.Free();
  LoadFromBitmap(bitmap.get());
}

void TZRLSkinImage::LoadFromFile(const UnicodeString& AFileName) {
  TOwned<TZRLBufferedFileStream> stream = zrStreamOpenForRead(AFileName);
  LoadFromStream(stream.get());
}

void TZRLSkinImage::SaveToFile(const UnicodeString& AFileName) {
  TOwned<TZRLBufferedFileStream> stream = zrStreamCreateForWrite(AFileName);
  SaveToStream(stream.get());
  // The file is replaced when the stream is freed after a complete write; that may still fail.
  stream.Free();
}

void TZRLSkinImage::SaveToFile(const UnicodeString& AFileName, TZRLImageFormatClass AFormat) {
  TOwned<TZRLBufferedFileStream> stream = zrStreamCreateForWrite(AFileName);
  SaveToStream(stream.get(), AFormat);
  stream.Free();
}

void TZRLSkinImage::LoadFromResource(HINST AInstance, std::u16string_view AName, std::u16string_view AResRoot) {
  // A bitmap resource is stored without the file header that begins with "BM", so LoadFromStream
  // could not recognise it; the bitmap class loads it instead.
  if (AResRoot == RT_BITMAP) {
    TOwned<TZRLBitmap> bitmap = MakeOwned<TZRLBitmap>();
    bitmap->LoadFromResource(AInstance, AName, RT_BITMAP);
    BeginUpdate();
    try {
      LoadFromBitmap(bitmap.get());
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TOwned<TResourceStream> stream = MakeOwned<TResourceStream>(AInstance, AName, AResRoot);
  LoadFromStream(stream.get());
}

// An empty picture writes nothing at all. Bitmaps go through SaveToBitmap, which settles the pixel
// form and depth; other formats get the pixels as they are.
void TZRLSkinImage::SaveToStream(TStream* AStream, TZRLImageFormatClass AFormat) {
  if (Empty()) return;
  if (AFormat == TZRLImageFormatBMP::Class()) {
    TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
    SaveToBitmap(bitmap.get());
    bitmap->SaveToStream(AStream);
    return;
  }
  CheckUnpacked();
  // Tells the encoder which form the pixels are in, so they need no conversion here.
  const TAlphaFormat alphaFormat = !HasAlpha()                      ? afIgnored
                                   : FBitsState == ibsPremultiplied ? afPremultiplied
                                                                    : afDefined;
  TOwned<TZRLImage> image = MakeOwned<TZRLImage>();
  image->LoadFromBits(FBits, FWidth, FHeight, alphaFormat);
  image->SaveToStream(AStream, AFormat);
}
