/*
 * Keeps a picture as a pixel buffer with a drawing handle laid over it, and reads the size of BMP,
 * JPEG, GIF and PNG data from the first header bytes without decoding it. Loading from a file,
 * resource, stream, bitmap, graphic or raw pixels ends in Adopt, which picks the format and
 * settles the alpha representation. Adopt, cropping and alpha conversion all go through Replace,
 * which swaps buffer and handle together so that they match. The drawing overloads narrow down to
 * one that takes a graphics, a target and a source rectangle, and cropping and scaling use it too.
 */
#include "ZRL/Graphics/ZRL.Graphics.Images.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Math.h"
#include "Platform/System/StringUtils.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Gdiplus.h"

ZRL_IMPLEMENT_CLASS(TZRLImage)

namespace {

// A short read counts as failure, so a truncated header is never parsed from half-filled bytes.
bool ReadExactly(TStream* AStream, void* ABuffer, int32_t ACount) { return AStream->Read(ABuffer, ACount) == ACount; }

// The bytes are promoted to int before the shift, so the result is 0 to 65535: 0x2C 0x01 gives
// 0x012C, which is 300.
int32_t LittleEndian16(const uint8_t* ABytes) { return ABytes[0] | ABytes[1] << 8; }
int32_t BigEndian16(const uint8_t* ABytes) { return ABytes[0] << 8 | ABytes[1]; }
int32_t LittleEndian32(const uint8_t* ABytes) {
  // The halves are joined unsigned because shifting a high half of 0x8000 or more into a signed
  // int could overflow; the cast then yields a negative number for such values.
  return static_cast<int32_t>(static_cast<uint32_t>(LittleEndian16(ABytes)) |
                              static_cast<uint32_t>(LittleEndian16(ABytes + 2)) << 16);
}
int32_t BigEndian32(const uint8_t* ABytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(BigEndian16(ABytes)) << 16 |
                              static_cast<uint32_t>(BigEndian16(ABytes + 2)));
}

// ASize is written even when the result is false, so callers must go by the result and not by the
// size.
bool SetSize(TSize& ASize, int32_t AWidth, int32_t AHeight) {
  ASize = TSize(AWidth, AHeight);
  return AWidth > 0 && AHeight > 0;
}

// The three markers left out lie in the same range but start Huffman tables (C4), a reserved
// segment (C8) and arithmetic coding conditions (CC), none of which hold the picture's sides.
bool IsStartOfFrame(uint8_t AMarker) {
  return AMarker >= 0xC0 && AMarker <= 0xCF && AMarker != 0xC4 && AMarker != 0xC8 && AMarker != 0xCC;
}

}  // namespace

// Defaults for a format that overrides none of these: it matches no data, needs no signature bytes
// and has no clipboard format.
bool TZRLImageFormat::CheckSignature(const std::array<uint8_t, 4>&) const { return false; }
int32_t TZRLImageFormat::SignatureSize() const { return 0; }
uint16_t TZRLImageFormat::ClipboardFormat() const { return 0; }

// ---- BMP ----

TZRLImageFormatClass TZRLImageFormatBMP::Class() noexcept {
  // One object serves the whole program, so formats can be told apart by comparing pointers, as
  // Adopt does.
  static const TZRLImageFormatBMP format;
  return &format;
}

bool TZRLImageFormatBMP::CheckSignature(const std::array<uint8_t, 4>& ASignature) const {
  return ASignature[0] == 'B' && ASignature[1] == 'M';
}

uint16_t TZRLImageFormatBMP::ClipboardFormat() const { return CF_BITMAP; }

// Reads forward from the current position, which must be the start of the file header. The first 4
// bytes after it give the info header's own size, and that decides whether the sides are 16 or 32
// bits wide.
bool TZRLImageFormatBMP::GetSize(TStream* AStream, TSize& ASize) const {
  uint8_t fileHeader[14];
  if (!ReadExactly(AStream, fileHeader, sizeof fileHeader) || fileHeader[0] != 'B' || fileHeader[1] != 'M')
    return false;
  uint8_t header[12];
  if (!ReadExactly(AStream, header, 4)) return false;
  if (LittleEndian32(header) == 12) {  // OS/2 core header: 16-bit sides
    if (!ReadExactly(AStream, header + 4, 4)) return false;
    return SetSize(ASize, LittleEndian16(header + 4), LittleEndian16(header + 6));
  }
  if (!ReadExactly(AStream, header + 4, 8)) return false;
  // A negative height is a top-down bitmap of that height.
  const int32_t height = LittleEndian32(header + 8);
  // INT32_MIN has no positive counterpart, so it is left negative and SetSize turns it down.
  return SetSize(ASize, LittleEndian32(header + 4), height < 0 && height != INT32_MIN ? -height : height);
}

// ---- JPEG ----

TZRLImageFormatClass TZRLImageFormatJPEG::Class() noexcept {
  static const TZRLImageFormatJPEG format;
  return &format;
}

bool TZRLImageFormatJPEG::CheckSignature(const std::array<uint8_t, 4>& ASignature) const {
  return ASignature[0] == 0xFF && ASignature[1] == 0xD8 && ASignature[2] == 0xFF;
}

// Walks the segments from one marker to the next until a frame header gives the sides. Each pass
// reads at least 2 bytes and never moves back, so the loop ends on a stream of finite length.
bool TZRLImageFormatJPEG::GetSize(TStream* AStream, TSize& ASize) const {
  for (;;) {
    uint8_t marker[2];
    if (!ReadExactly(AStream, marker, 2) || marker[0] != 0xFF) return false;
    // The start-of-image marker stands alone, without a length, so the next marker follows
    // directly.
    if (marker[1] == 0xD8) continue;
    if (marker[1] == 0xD9) return false;
    uint8_t length[2];
    // Compressed data follows the start-of-scan segment and cannot be skipped by length, so a scan
    // reached before a frame header means failure.
    if (!ReadExactly(AStream, length, 2) || marker[1] == 0xDA) return false;
    // A length below 2 would move the reader back into the bytes it has read.
    const int32_t remaining = BigEndian16(length) - 2;
    if (remaining < 0) return false;
    if (IsStartOfFrame(marker[1])) {
      uint8_t frame[5];
      if (!ReadExactly(AStream, frame, sizeof frame)) return false;
      // The frame holds one byte of sample precision, then height before width: 08 01 E0 02 80 is
      // 640 wide and 480 high.
      return SetSize(ASize, BigEndian16(frame + 3), BigEndian16(frame + 1));
    }
    if (AStream->Seek(remaining, soCurrent) < 0) return false;
  }
}

// A different object from the one TZRLImageFormatJPEG::Class returns, so the two compare unequal;
// Adopt stores this one for JPEG data.
TZRLImageFormatClass TZRLImageFormatJPG::Class() noexcept {
  static const TZRLImageFormatJPG format;
  return &format;
}

// ---- GIF ----

TZRLImageFormatClass TZRLImageFormatGIF::Class() noexcept {
  static const TZRLImageFormatGIF format;
  return &format;
}

bool TZRLImageFormatGIF::CheckSignature(const std::array<uint8_t, 4>& ASignature) const {
  return ASignature[0] == 'G' && ASignature[1] == 'I' && ASignature[2] == 'F';
}

bool TZRLImageFormatGIF::GetSize(TStream* AStream, TSize& ASize) const {
  uint8_t screen[4];
  // Skips the 6 bytes of signature and version, such as GIF89a. The seek is absolute, so the GIF
  // must begin at the start of the stream, whatever the current position is.
  if (AStream->Seek(6, soBeginning) != 6 || !ReadExactly(AStream, screen, sizeof screen)) return false;
  return SetSize(ASize, LittleEndian16(screen), LittleEndian16(screen + 2));
}

// ---- PNG ----

TZRLImageFormatClass TZRLImageFormatPNG::Class() noexcept {
  static const TZRLImageFormatPNG format;
  return &format;
}

// Only the three letters are compared here; GetSize checks all 8 signature bytes.
bool TZRLImageFormatPNG::CheckSignature(const std::array<uint8_t, 4>& ASignature) const {
  return ASignature[1] == 'P' && ASignature[2] == 'N' && ASignature[3] == 'G';
}

uint16_t TZRLImageFormatPNG::ClipboardFormat() const {
  // The name is registered on the first call only, and the number is kept for later calls.
  static const uint16_t format = RegisterClipboardFormat(u"PNG");
  return format;
}

bool TZRLImageFormatPNG::GetSize(TStream* AStream, TSize& ASize) const {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes reach just past the sides: 8 of signature, 4 of chunk length, 4 of chunk type IHDR,
  // then width at 16 and height at 20. A side with its top bit set comes out negative and is
  // refused by SetSize.
  uint8_t header[24];
  if (!ReadExactly(AStream, header, sizeof header) || !std::equal(kSignature, kSignature + 8, header) ||
      header[12] != 'I' || header[13] != 'H' || header[14] != 'D' || header[15] != 'R')
    return false;
  return SetSize(ASize, BigEndian32(header + 16), BigEndian32(header + 20));
}

// ---- TZRLImage ----

namespace {

// A view into the image's own buffer, valid only while that buffer lives. It treats the rows as
// one run, with no padding between them.
std::span<TRGBQuad> QuadsOf(TDecodedImage& AImage) noexcept {
  return {reinterpret_cast<TRGBQuad*>(AImage.Bits()), static_cast<size_t>(AImage.Width()) * AImage.Height()};
}

// The canvas's settings saved, the picture's applied, and the saved ones put back when it goes.
class TDrawSettingsGuard {
 public:
  // The old modes are read in the initialiser list, before the body changes any of them. Pixel
  // offset and interpolation are left alone when the picture has them at default, while the
  // compositing mode is set either way.
  TDrawSettingsGuard(TGpGraphics& AGraphics, const TZRLImage& AImage)
      : FGraphics(AGraphics),
        FCompositingMode(AGraphics.CompositingMode()),
        FPixelOffsetMode(AGraphics.PixelOffsetMode()),
        FInterpolationMode(AGraphics.InterpolationMode()) {
    if (AImage.PixelOffsetMode() != ipomDefault)
      AGraphics.SetPixelOffsetMode(AImage.PixelOffsetMode() == ipomHalf ? pomHalf : pomNone);
    if (AImage.StretchQuality() != sqDefault)
      AGraphics.SetInterpolationMode(static_cast<TGpInterpolationMode>(AImage.StretchQuality()));
    AGraphics.SetCompositingMode(AImage.ComposingMode() == cmReplace ? cmSourceCopy : cmSourceOver);
  }
  // Runs when drawing throws as well, so a caller's graphics gets its modes back in either case.
  ~TDrawSettingsGuard() {
    FGraphics.SetCompositingMode(FCompositingMode);
    FGraphics.SetPixelOffsetMode(FPixelOffsetMode);
    FGraphics.SetInterpolationMode(FInterpolationMode);
  }
  TDrawSettingsGuard(const TDrawSettingsGuard&) = delete;
  TDrawSettingsGuard& operator=(const TDrawSettingsGuard&) = delete;

 private:
  // Held by reference, so the graphics must outlive the guard.
  TGpGraphics& FGraphics;
  TGpCompositingMode FCompositingMode;
  TGpPixelOffsetMode FPixelOffsetMode;
  TGpInterpolationMode FInterpolationMode;
};

TOwned<TGpGraphics> GraphicsOn(HDC DC) {
  TOwned<TGpGraphics> graphics;
  zrGdipCheck(GpCreateFromDC(DC, graphics));
  return graphics;
}

}  // namespace

TZRLImage::TZRLImage(HBITMAP ABitmap) { LoadFromBitmap(ABitmap); }

TZRLImage::TZRLImage(TBitmap* ABitmap, TAlphaFormat AAlphaFormat) { LoadFromBitmap(ABitmap, AAlphaFormat); }

TZRLImage::TZRLImage(HINST AInstance, std::u16string_view AResName, std::u16string_view AResType) {
  LoadFromResource(AInstance, AResName, AResType);
}

TZRLImage::TZRLImage(TStream* AStream) { LoadFromStream(AStream); }

TZRLImage::TZRLImage(const UnicodeString& AFileName) { LoadFromFile(AFileName); }

TZRLImage::TZRLImage(int32_t AWidth, int32_t AHeight) {
  CheckImageSize(u"bitmap", AWidth, AHeight);
  // Goes straight to Replace, as there is no MIME type to choose a format from.
  Replace(TDecodedImage(AWidth, AHeight, TAlphaRepresentation::Premultiplied, u""));
}

TZRLImage::TZRLImage(const TRGBQuad* ABits, int32_t AWidth, int32_t AHeight) {
  LoadFromBits(ABits, AWidth, AHeight, afPremultiplied);
}

// Bitmaps are tried before graphics in general, so their pixels are read directly and not redrawn
// by LoadFromGraphic. Assigning an image to itself does nothing.
void TZRLImage::Assign(TObject* ASource) {
  if (auto* bitmap = Cast<TBitmap>(ASource))
    LoadFromBitmap(bitmap, afPremultiplied);
  else if (auto* graphic = Cast<TGraphic>(ASource))
    LoadFromGraphic(graphic);
  else if (auto* image = Cast<TZRLImage>(ASource); image && image != this)
    Replace(TDecodedImage(image->FBits));
}

TOwned<TZRLImage> TZRLImage::Clone() const {
  TOwned<TZRLImage> result = MakeOwned<TZRLImage>();
  // Replace is used and not Adopt, so straight pixels stay straight and the format is copied from
  // this image instead of being worked out again.
  result->Replace(TDecodedImage(FBits));
  result->FFormat = FFormat;
  result->FStretchQuality = FStretchQuality;
  result->FPixelOffsetMode = FPixelOffsetMode;
  return result;
}

// The new handle is made first: if that raises, the old pixels and handle are still in place. The
// handle refers to the pixels without copying them, so moving a TDecodedImage must keep its buffer
// at the same address. An empty image leaves an empty handle.
void TZRLImage::Replace(TDecodedImage&& AImage) {
  TGpImage handle;
  if (!AImage.Empty())
    zrGdipCheck(TGpImage::Create(AImage.Width(), AImage.Height(), AImage.Stride(), AImage.Bits(), AImage.Alpha(), handle));
  FBits = std::move(AImage);
  FHandle = handle;
}

void TZRLImage::Adopt(TDecodedImage&& AImage) {
  // Copied before the move below, after which AImage can no longer be relied on.
  const UnicodeString mimeType = AImage.MimeType();
  Replace(std::move(AImage));
  // BMP is the fallback, both for pixels made in memory and for decoded types not listed below.
  FFormat = TZRLImageFormatBMP::Class();
  if (mimeType.empty()) return;  // made in memory: held as made
  if (SameText(mimeType, MimeTypeGIF))
    FFormat = TZRLImageFormatGIF::Class();
  else if (SameText(mimeType, MimeTypeJPEG))
    FFormat = TZRLImageFormatJPG::Class();
  else if (SameText(mimeType, MimeTypePNG))
    FFormat = TZRLImageFormatPNG::Class();
  // Only PNG pictures may keep straight alpha; the call does nothing if the pixels are
  // premultiplied already.
  if (FFormat != TZRLImageFormatPNG::Class()) ConvertToBitmap();
}

void TZRLImage::LoadFromBitmap(HBITMAP ABitmap) {
  BITMAP info;
  // A handle that GetObject cannot describe raises EGdipException before info is used.
  if (GetObject(ABitmap, sizeof info, &info) == 0) zrGdipCheck(TGpStatus::InvalidParameter);
  const std::vector<TRGBQuad> pixels = ReadBitmapPixels(ABitmap, info.bmWidth, info.bmHeight);
  LoadFromBits(pixels.data(), info.bmWidth, info.bmHeight, afIgnored);
}

void TZRLImage::LoadFromBitmap(TBitmap* ABitmap, TAlphaFormat AAlphaFormat) {
  // Only 32-bit bitmaps can carry alpha. The others take the HBITMAP path, where AAlphaFormat
  // plays no part and the pixels become opaque.
  if (ABitmap->PixelFormat() != pf32bit) return LoadFromBitmap(ABitmap->Handle());
  TRGBColors colors;
  zrGetBitmapColors(ABitmap, colors);
  LoadFromBits(colors.data(), ABitmap->Width(), ABitmap->Height(), AAlphaFormat);
}

// ABits must hold AWidth * AHeight pixels, top row first as they are copied in one block. The
// pointer and the size are checked before the buffer is made.
void TZRLImage::LoadFromBits(const TRGBQuad* ABits, int32_t AWidth, int32_t AHeight, TAlphaFormat AAlphaFormat) {
  if (!ABits) zrGdipCheck(TGpStatus::InvalidParameter);
  CheckImageSize(u"bitmap", AWidth, AHeight);
  TDecodedImage image(AWidth, AHeight,
                      AAlphaFormat == afPremultiplied ? TAlphaRepresentation::Premultiplied : TAlphaRepresentation::Straight,
                      u"");
  std::memcpy(image.Bits(), ABits, image.ByteCount());
  // With alpha forced to 255 the colours read the same as straight or premultiplied, so nothing
  // else needs changing.
  if (AAlphaFormat == afIgnored)
    for (TRGBQuad& q : QuadsOf(image)) q.rgbReserved = 255;
  Adopt(std::move(image));
}

void TZRLImage::LoadFromFile(const UnicodeString& AFileName) {
  // Other programs may read the file while it is loaded, but not write to it.
  TOwned<TFileStream> stream = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream.get());
}

// Draws the graphic on a temporary bitmap in one of three ways: 32-bit with its own partial
// transparency, 32-bit with a key colour that is made transparent afterwards, or 24-bit, which
// loads as opaque.
void TZRLImage::LoadFromGraphic(TGraphic* AGraphic) {
  const bool partial = AGraphic->SupportsPartialTransparency();
  const bool transparent = !partial && AGraphic->Transparent();
  TZRLBitmap bitmap(AGraphic->Width(), AGraphic->Height(), partial || transparent ? pf32bit : pf24bit, true);
  if (transparent) {
    // The background must be filled before drawing, so that the places the graphic leaves
    // uncovered still have the key colour when MakeTransparent looks for it.
    bitmap.Canvas()->Brush()->SetColor(clFuchsia);
    bitmap.Canvas()->FillRect(bitmap.ClientRect());
  }
  bitmap.Canvas()->Draw(0, 0, AGraphic);
  if (transparent) bitmap.MakeTransparent(clFuchsia);
  LoadFromBitmap(&bitmap, afPremultiplied);
}

void TZRLImage::LoadFromResource(HINST AInstance, std::u16string_view AResName, std::u16string_view AResType) {
  TOwned<TResourceStream> stream = MakeOwned<TResourceStream>(AInstance, AResName, AResType);
  LoadFromStream(stream.get());
}

void TZRLImage::LoadFromStream(TStream* AStream) {
  const TBytes data = ReadStreamToEnd(AStream);
  // Only a PNG keeps its straight pixels; the rest are decoded premultiplied at once, which is what
  // converting them afterwards would give.
  const bool png = FindImageCodec(MimeTypePNG)->Matches(data);
  Adopt(DecodeImage(data, png ? TAlphaRepresentation::Straight : TAlphaRepresentation::Premultiplied));
}

void TZRLImage::SaveToFile(const UnicodeString& AFileName) { SaveToFile(AFileName, FFormat); }

void TZRLImage::SaveToFile(const UnicodeString& AFileName, TZRLImageFormatClass AFormat) {
  TOwned<TFileStream> stream = MakeOwned<TFileStream>(AFileName, fmCreate);
  SaveToStream(stream.get(), AFormat);
  stream.Free();
}

void TZRLImage::SaveToStream(TStream* AStream) { SaveToStream(AStream, FFormat); }

// Both the empty image and the missing encoder raise before anything is written to AStream.
void TZRLImage::SaveToStream(TStream* AStream, TZRLImageFormatClass AFormat) {
  if (Empty()) throw EInvalidOperation(u"Image is empty");
  const UnicodeString mimeType = AFormat->MimeType();
  const TImageCodec* codec = nullptr;
  if (!zrGdipGetEncoderClsid(mimeType, codec))
    throw EInvalidArgument(::Format(u"Codec for the \"%s\" was not found", {mimeType}));
  codec->Encode(FBits, AStream);
}

void TZRLImage::ApplyColorSchema(TZRLColorSchema AColorSchema) {
  if (!AColorSchema.IsAssigned() || Empty()) return;
  // Changes the pixels in place; the handle lies over the same buffer, so it needs no renewal.
  TZRLColors::ApplyColorSchema(QuadsOf(FBits), AColorSchema);
}

// Works on a copy because the existing handle was made for straight alpha, and Replace needs an
// image marked as premultiplied to make a fitting one. A straight red of 200 at alpha 128 becomes
// about 100.
void TZRLImage::ConvertToBitmap() {
  if (Empty() || FBits.Alpha() == TAlphaRepresentation::Premultiplied) return;
  TDecodedImage converted(FBits.Width(), FBits.Height(), TAlphaRepresentation::Premultiplied, FBits.MimeType());
  std::memcpy(converted.Bits(), FBits.Bits(), FBits.ByteCount());
  TZRLColors::Premultiply(QuadsOf(converted));
  Replace(std::move(converted));
}

TOwned<TZRLBitmap> TZRLImage::ToBitmap(TAlphaFormat AAlphaFormat) const {
  TOwned<TZRLBitmap> bitmap = MakeOwned<TZRLBitmap>(Width(), Height(), pf32bit);
  if (Empty()) return bitmap;
  // Marked as the pixels are, then switched: the bitmap converts them.
  bitmap->SetAlphaFormat(FBits.Alpha() == TAlphaRepresentation::Premultiplied ? afPremultiplied : afIgnored);
  WriteBitmapPixels(bitmap->Handle(), Width(), Height(), reinterpret_cast<const TRGBQuad*>(FBits.Bits()));
  bitmap->SetAlphaFormat(AAlphaFormat);
  return bitmap;
}

// The margins are amounts to cut from each side, not a rectangle: 100x80 with left 10, top 5,
// right 20 and bottom 15 leaves 70x60.
void TZRLImage::Crop(const TRect& ACropMargins) {
  CropAndResize(ACropMargins, Width() - ACropMargins.Left - ACropMargins.Right,
                Height() - ACropMargins.Top - ACropMargins.Bottom);
}

// An unchanged size without margins returns before the check, so it never raises. Any other size
// below 1 raises even when the image is empty.
void TZRLImage::CropAndResize(const TRect& ACropMargins, int32_t AWidth, int32_t AHeight) {
  if (AWidth == Width() && AHeight == Height() && zrRectIsNull(ACropMargins)) return;
  if (AWidth < 1 || AHeight < 1)
    throw EInvalidOperation(::Format(u"The %dx%d is not valid resolution for an image", {AWidth, AHeight}));
  if (Empty()) return;
  // The result is premultiplied even when the source pixels are straight.
  TDecodedImage resized(AWidth, AHeight, TAlphaRepresentation::Premultiplied, FBits.MimeType());
  TGpImage target;
  // The target lies over the pixels of resized, so what is drawn on it lands directly in the
  // buffer that Replace takes over.
  zrGdipCheck(TGpImage::Create(AWidth, AHeight, resized.Stride(), resized.Bits(), TAlphaRepresentation::Premultiplied, target));
  TOwned<TGpGraphics> graphics;
  zrGdipCheck(GpCreateFromImage(target, graphics));
  // Half-pixel offset keeps the edges of a stretched picture lined up with the target's edges. A
  // pixel offset mode set on the image overrides it inside Draw.
  graphics->SetPixelOffsetMode(pomHalf);
  Draw(graphics.get(), TRect(0, 0, AWidth, AHeight), zrRectContent(ClientRect(), ACropMargins), 255, false);
  // The graphics must be gone before its pixels are moved into FBits.
  graphics.reset();
  Replace(std::move(resized));
}

void TZRLImage::Resize(int32_t AWidth, int32_t AHeight) { CropAndResize(TRect(), AWidth, AHeight); }

// Equal arguments leave the picture alone. Otherwise each side is scaled on its own: 100x40 at 3/2
// becomes 150x60, while a side that falls to 0, such as 10 at 1/100, makes CropAndResize raise.
void TZRLImage::Scale(int32_t ANumerator, int32_t ADenominator) {
  if (ANumerator != ADenominator)
    Resize(MulDiv(Width(), ANumerator, ADenominator), MulDiv(Height(), ANumerator, ADenominator));
}

void TZRLImage::Scale(float AScaleFactor) {
  // Each side is rounded to a whole pixel, so small factors can bring one down to 0, which
  // CropAndResize refuses.
  if (AScaleFactor != 1.0f)
    Resize(static_cast<int32_t>(Round(Width() * AScaleFactor)), static_cast<int32_t>(Round(Height() * AScaleFactor)));
}

void TZRLImage::Draw(HDC DC, const TRect& R, const TRect& ASource, const TRect& AMargins, uint8_t AAlpha, bool ATile) {
  // The temporary graphics lives until the end of the whole statement, so it outlasts the drawing
  // and is freed right after it.
  Draw(GraphicsOn(DC).get(), R, ASource, AMargins, AAlpha, ATile);
}

void TZRLImage::Draw(HDC DC, const TRect& R, const TRect& ASource, uint8_t AAlpha, bool ATile) {
  Draw(GraphicsOn(DC).get(), R, ASource, AAlpha, ATile);
}

void TZRLImage::Draw(HDC DC, const TRect& R, uint8_t AAlpha, bool ATile) {
  Draw(GraphicsOn(DC).get(), R, AAlpha, ATile);
}

void TZRLImage::Draw(TGpGraphics* AGraphics, const TRect& R, const TRect& ASource, const TRect& AMargins,
                     uint8_t AAlpha, bool ATile) {
  if (zrRectIsNull(AMargins)) return Draw(AGraphics, R, ASource, AAlpha, ATile);
  TZRLRectParts sourceParts, destParts;
  zrRectSplitByMargins(ASource, AMargins, ASource, sourceParts, isStretch);
  zrRectSplitByMargins(R, AMargins, ASource, destParts, isStretch);
  // Both rectangles are split by the same margins, so part i of the source belongs in part i of
  // the target. Parts that come out empty draw nothing.
  for (size_t i = 0; i < destParts.size(); ++i) Draw(AGraphics, destParts[i], sourceParts[i], AAlpha, ATile);
}

// The other overloads end here. An empty picture or a null graphics draws nothing.
void TZRLImage::Draw(TGpGraphics* AGraphics, const TRect& R, const TRect& ASource, uint8_t AAlpha, bool ATile) {
  if (Empty() || !AGraphics) return;
  // With all three settings at default the graphics is used with the modes it already has, which
  // saves storing and restoring them.
  if (FStretchQuality == sqDefault && FPixelOffsetMode == ipomDefault && FComposingMode == cmOver)
    return zrGdipDrawImage(AGraphics, FHandle, R, ASource, ATile, AAlpha);
  // Must be a named variable: a temporary would put the old modes back before the picture is
  // drawn.
  TDrawSettingsGuard settings(*AGraphics, *this);
  zrGdipDrawImage(AGraphics, FHandle, R, ASource, ATile, AAlpha);
}

void TZRLImage::Draw(TGpGraphics* AGraphics, const TRect& R, uint8_t AAlpha, bool ATile) {
  Draw(AGraphics, R, ClientRect(), AAlpha, ATile);
}
