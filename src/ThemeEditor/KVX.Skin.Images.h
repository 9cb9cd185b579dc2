#pragma once
// The skin's picture class: the active theme's logo, texture atlas and preview.

#include "Platform/Graphics/SmartPicture.h"
#include "Platform/Graphics/VectorCanvas.h"

class TKVXSmartImage : public TSmartPicture {
  ZRL_CLASS(TKVXSmartImage, TSmartPicture)
 public:
  // True for an empty picture and for one whose every pixel has no colour saturation (red, green
  // and blue equal); alpha does not count.
  bool IsGrayscale() const noexcept;

  // The picture as the vector canvas draws it: premultiplied pixels, made on the first call and
  // kept until the picture changes (the picture itself keeps the file's straight pixels). Empty for
  // an empty picture. Valid until the picture changes.
  const TGpImage& DrawingImage();

  // Drops the premultiplied pixels before anyone hears of the change.
  void Changed(TObject* ASender) override;

 private:
  TDecodedImage FPremultiplied;
  TGpImage FDrawingImage;
};
