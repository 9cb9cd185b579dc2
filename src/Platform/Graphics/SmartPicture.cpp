/*
 * Holds one decoded picture in FImage and moves it between streams, clipboard blocks, canvases and
 * other pictures. Whatever enters is straight alpha or is made so first, and saving, drawing and
 * comparing work on those same pixels. Changed follows each replacement of the picture, and a
 * decoder that raises leaves the old one in place without a notification.
 */
#include "Platform/Graphics/SmartPicture.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "Platform/Graphics/ClipboardFormats.h"

ZRL_IMPLEMENT_CLASS(TSmartPicture)

namespace {

// The formats a picture reads: the codecs' GIF reader stays out, as a GIF is no picture of ours.
constexpr std::u16string_view kReadFormats[] = {MimeTypePNG, MimeTypeJPEG, MimeTypeBMP};

// Divides each colour by its alpha, rounding to nearest: 64 at alpha 128 gives (64 * 255 + 64) /
// 128 = 128. A colour above its alpha would pass 255 and is capped; alpha 0 gives 0, which also
// avoids the division by zero.
void MakeStraight(TDecodedImage& AImage) {
  if (AImage.Empty() || AImage.Alpha() == TAlphaRepresentation::Straight) return;
  TDecodedImage straight(AImage.Width(), AImage.Height(), TAlphaRepresentation::Straight, AImage.MimeType());
  const uint8_t* source = AImage.Bits();
  uint8_t* target = straight.Bits();
  for (size_t i = 0; i < AImage.ByteCount(); i += 4) {
    const uint32_t alpha = source[i + 3];
    for (size_t c = 0; c < 3; ++c)
      target[i + c] =
          alpha == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (source[i + c] * 255u + alpha / 2) / alpha));
    target[i + 3] = static_cast<uint8_t>(alpha);
  }
  AImage = std::move(straight);
}

}  // namespace

void TSmartPicture::Assign(TPersistent* ASource) {
  if (ASource == nullptr) {
    Clear();
    return;
  }
  if (Is<TSmartPicture>(ASource)) {
    // Assigning a picture to itself neither copies nor notifies.
    if (ASource != this) {
      const auto* source = static_cast<TSmartPicture*>(ASource);
      FImage = source->FImage;
      Changed(this);
    }
    return;
  }
  inherited::Assign(ASource);
}

void TSmartPicture::SetImage(TDecodedImage AImage) {
  MakeStraight(AImage);
  FImage = std::move(AImage);
  Changed(this);
}

TDecodedImage TSmartPicture::TakeImage() {
  // A plain move would empty the pixels but leave the old width and height in FImage, so a fresh
  // image takes its place.
  TDecodedImage image = std::exchange(FImage, TDecodedImage());
  if (!image.Empty()) Changed(this);
  return image;
}

void TSmartPicture::Clear() {
  if (FImage.Empty()) return;
  FImage = TDecodedImage();
  Changed(this);
}

void TSmartPicture::LoadFromStream(TStream* AStream) {
  std::vector<uint8_t> data;
  std::span<const uint8_t> bytes;
  if (Is<TCustomMemoryStream>(AStream)) {
    // Decoded where it lies: a skin's atlas is tens of megabytes, read from memory streams.
    auto* memory = static_cast<TCustomMemoryStream*>(AStream);
    const int64_t size = memory->Size();
    const int64_t position = memory->Position();
    // With size 100 and position 20 the last 80 bytes are decoded. The position goes to the end
    // before decoding, as if they had been read, and stays there if the decoder raises. At or past
    // the end, bytes stays empty.
    if (position >= 0 && position < size) {
      bytes = {static_cast<const uint8_t*>(memory->Memory()) + position, static_cast<size_t>(size - position)};
      memory->SetPosition(size);
    }
  } else {
    uint8_t block[65536];
    for (;;) {
      // A read may return less than a full block, so only the bytes received are appended, and the
      // loop ends at zero or less.
      const int32_t read = AStream->Read(block, sizeof block);
      if (read <= 0) break;
      data.insert(data.end(), block, block + read);
    }
    bytes = data;
  }
  for (std::u16string_view format : kReadFormats) {
    const TImageCodec* codec = FindImageCodec(format);
    // The first codec whose signature matches decides; if it then fails, its exception goes to the
    // caller and no other format is tried.
    if (codec == nullptr || !codec->Matches(bytes)) continue;
    FImage = codec->Decode(bytes, TAlphaRepresentation::Straight);
    Changed(this);
    return;
  }
  throw EInvalidGraphic(u"The data is not a PNG, JPEG or BMP picture.");
}

void TSmartPicture::Draw(TCanvas* ACanvas, const TRect& R) {
  if (Empty() || R.IsEmpty()) return;
  // The bitmap premultiplies the pixels when told they are, and blends them.
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(Width(), Height());
  // The pixels already lie as TRGBQuad does, blue first and without row padding, so the block is
  // passed unconverted.
  WriteBitmapPixels(bitmap->Handle(), Width(), Height(), reinterpret_cast<const TRGBQuad*>(FImage.Bits()));
  bitmap->SetAlphaFormat(afPremultiplied);
  bitmap->Draw(ACanvas, R);
}

// Without as_const this overload would call itself without end.
void TSmartPicture::SaveToStream(TStream* AStream) { std::as_const(*this).SaveToStream(AStream); }

void TSmartPicture::SaveToStream(TStream* AStream) const {
  if (FImage.Empty()) throw EInvalidGraphic(u"An empty picture cannot be saved as PNG.");
  EncodePNG(FImage, AStream);
}

bool TSmartPicture::Equals(const TObject* AObj) const {
  if (AObj == this) return true;
  if (AObj == nullptr || AObj->ClassType() != ClassType()) return false;
  const TDecodedImage& other = static_cast<const TSmartPicture*>(AObj)->FImage;
  // Two empty pictures are equal, and neither reaches memcmp with a null block. The comparison is
  // by stored bytes, so fully transparent pixels of different colours differ; the MIME type is not
  // compared.
  if (FImage.Empty() || other.Empty()) return FImage.Empty() == other.Empty();
  return FImage.Width() == other.Width() && FImage.Height() == other.Height() &&
         std::memcmp(FImage.Bits(), other.Bits(), FImage.ByteCount()) == 0;
}

void TSmartPicture::SaveToClipboardFormat(uint16_t& AFormat, HGLOBAL& AData) const {
  if (FImage.Empty()) throw EInvalidGraphic(u"An empty picture cannot be put on the clipboard.");
  TOwned<TMemoryStream> bitmap = MakeOwned<TMemoryStream>();
  EncodeBMP(FImage, bitmap.get(), 32);
  HGLOBAL block = GlobalAllocCopy(static_cast<const uint8_t*>(bitmap->Memory()), static_cast<size_t>(bitmap->Size()));
  // AFormat and AData are set only once the block exists, so a failure leaves both untouched. The
  // block passes to the caller and is not freed here.
  if (block == nullptr) throw EOutOfMemory(u"Out of memory");
  AFormat = CF_BITMAP;
  AData = block;
}

bool TSmartPicture::CanLoadClipboardFormat(uint16_t AFormat) {
  return AFormat == CF_BITMAP || AFormat == RegisterClipboardFormat(u"PNG");
}

void TSmartPicture::LoadFromClipboardFormat(uint16_t AFormat, HGLOBAL AData) {
  const bool png = AFormat == RegisterClipboardFormat(u"PNG");
  if (!png && AFormat != CF_BITMAP) throw EInvalidGraphic(u"The clipboard holds no picture in a format read here.");
  const size_t size = GlobalSize(AData);
  void* memory = size > 0 ? GlobalLock(AData) : nullptr;
  if (memory == nullptr) throw EInvalidGraphic(u"The clipboard's picture is empty.");
  // Releases the lock on every way out, including an exception from the decoder.
  struct TUnlock {
    HGLOBAL Block;
    ~TUnlock() { GlobalUnlock(Block); }
  } unlock{AData};
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(memory), size);
  // The block is named by its format, so it is read only as that format.
  TDecodedImage image = png ? DecodePNG(bytes, TAlphaRepresentation::Straight)
                            : DecodeBMP(bytes, TAlphaRepresentation::Straight);
  FImage = std::move(image);
  Changed(this);
}
