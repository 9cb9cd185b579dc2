#include "ThemeEditor/KVX.Skin.Images.h"

#include <span>

#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

ZRL_IMPLEMENT_CLASS(TKVXSmartImage)

bool TKVXSmartImage::IsGrayscale() const noexcept {
  const TDecodedImage& image = Image();
  if (image.Empty()) return true;
  // An HSL saturation above 0 is exactly a pixel whose channels differ.
  const uint8_t* pixel = image.Bits();
  const uint8_t* const end = pixel + image.ByteCount();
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
