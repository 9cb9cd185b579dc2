/*
 * Keeps a second, premultiplied copy of the picture for drawing and prepares the picture's
 * clipboard data. DrawingImage builds the copy on demand and Changed throws it away, so the two
 * cached fields are either both filled for the current pixels or both empty. The straight pixels
 * of the base class stay the source for everything else, including the grayscale test and saving.
 */
#include "ThemeEditor/KVX.Skin.Images.h"

#include <span>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Guards.h"
#include "Platform/Windows/Clipboard.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"

ZRL_IMPLEMENT_CLASS(TKVXSmartImage, IInterface, IZRLObjectLinksSupport)

void TKVXSmartImage::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { TZRLObjectLinks::Release(this); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

bool TKVXSmartImage::IsGrayscale() const noexcept {
  const TDecodedImage& image = Image();
  if (image.Empty()) return true;
  // An HSL saturation above 0 is exactly a pixel whose channels differ.
  const uint8_t* pixel = image.Bits();
  const uint8_t* const end = pixel + image.ByteCount();
  // Only the first three bytes of each pixel are compared: 10, 10, 10 passes with whatever alpha,
  // while 10, 10, 11 ends the scan.
  for (; pixel != end; pixel += 4)
    if (pixel[0] != pixel[1] || pixel[1] != pixel[2]) return false;
  return true;
}

const TGpImage& TKVXSmartImage::DrawingImage() {
  if (FDrawingImage.Empty() && !Empty()) {
    TDecodedImage premultiplied = Image();
    TZRLColors::Premultiply(std::span(reinterpret_cast<TRGBQuad*>(premultiplied.Bits()),
                                      static_cast<size_t>(premultiplied.Width()) * premultiplied.Height()));
    TGpImage image;
    if (TGpImage::Create(premultiplied.Width(), premultiplied.Height(), premultiplied.Stride(), premultiplied.Bits(),
                         TAlphaRepresentation::Premultiplied, image) == TGpStatus::Ok) {
      // Both fields are set only after Create succeeded. After a failure they stay empty, the
      // caller gets an empty image and the next call tries again.
      FPremultiplied = std::move(premultiplied);
      FDrawingImage = image;
    }
  }
  return FDrawingImage;
}

void TKVXSmartImage::Changed(TObject* ASender) {
  FDrawingImage = TGpImage();
  FPremultiplied = TDecodedImage();
  inherited::Changed(ASender);
}

void TKVXSmartImage::SaveToClipboardFormat(uint16_t& AFormat, HGLOBAL& AData) const {
  uint16_t bitmapFormat = 0;
  HGLOBAL bitmap = nullptr;
  inherited::SaveToClipboardFormat(bitmapFormat, bitmap);
  if (MimeType() != MimeTypePNG) {
    AFormat = bitmapFormat;
    AData = bitmap;
    return;
  }
  // A clipboard that is not ours to fill leaves the block to us.
  if (SetClipboardData(bitmapFormat, bitmap) == nullptr) GlobalFree(bitmap);
  TOwned<TMemoryStream> png = MakeOwned<TMemoryStream>();
  SaveToStream(png.get());
  HGLOBAL block = GlobalAllocCopy(static_cast<const uint8_t*>(png->Memory()), static_cast<size_t>(png->Size()));
  // The bitmap has been placed or freed by now, so raising here does not leak it, and the output
  // parameters are still untouched.
  if (block == nullptr) throw EOutOfMemory(u"Out of memory");
  AFormat = TZRLImageFormatPNG::Class()->ClipboardFormat();
  AData = block;
}
