#pragma once
// TSmartPicture: a picture read from a PNG, JPEG or BMP file (told apart by their signatures) and
// written as PNG. It keeps the pixels as the file holds them, with straight alpha, so reading a PNG
// and writing it again changes no pixel, semi-transparent ones included. It is a graphic like the
// layer's others: TPicture makes one for a ".png" file, and a canvas draws it.

#include <cstdint>

#include "Platform/Classes/Persistent.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/GlobalMemory.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Types.h"

class TSmartPicture : public TGraphic {
  ZRL_CLASS(TSmartPicture, TGraphic)
 public:
  TSmartPicture() = default;

  bool Empty() const noexcept override { return FImage.Empty(); }
  int32_t Width() const noexcept override { return FImage.Width(); }
  int32_t Height() const noexcept override { return FImage.Height(); }
  bool SupportsPartialTransparency() const override { return true; }
  // The pixels: blue, green, red, alpha, straight, rows top-down. Empty for an empty picture.
  const TDecodedImage& Image() const noexcept { return FImage; }
  // The MIME type of the file the picture was read from ("image/png" for pixels set directly).
  const UnicodeString& MimeType() const noexcept { return FImage.MimeType(); }

  // Copies another TSmartPicture (or empties itself for nil); anything else raises EConvertError.
  void Assign(TPersistent* ASource) override;
  // Replaces the pixels; premultiplied pixels are turned straight.
  void SetImage(TDecodedImage AImage);
  // Empties the picture.
  void Clear();
  // Hands the pixels over without copying them and empties the picture.
  TDecodedImage TakeImage();

  // Blends the picture into R of the canvas by its alpha, stretched with nearest-neighbour sampling.
  void Draw(TCanvas* ACanvas, const TRect& R) override;

  // Decodes the rest of AStream. A file that is no PNG, JPEG or BMP, or a broken one, raises
  // EInvalidGraphic and leaves the picture as it was.
  void LoadFromStream(TStream* AStream) override;
  // Writes the picture as PNG. An empty picture has no PNG form: EInvalidGraphic. Writing changes
  // nothing, so a const picture can be written too.
  void SaveToStream(TStream* AStream) override;
  void SaveToStream(TStream* AStream) const;

  // The picture for the clipboard: a bitmap (CF_BITMAP, a block holding a 32-bit BMP file with its
  // alpha) in a new block for the caller to place. An empty picture raises EInvalidGraphic.
  // Descendants may hand back a richer format.
  virtual void SaveToClipboardFormat(uint16_t& AFormat, HGLOBAL& AData) const;
  // A block of the clipboard, read within its size: the registered "PNG" format as a PNG file,
  // CF_BITMAP as a BMP file. Any other format, or data that does not decode, raises
  // EInvalidGraphic and leaves the picture as it was.
  void LoadFromClipboardFormat(uint16_t AFormat, HGLOBAL AData);
  // Whether LoadFromClipboardFormat reads the format.
  static bool CanLoadClipboardFormat(uint16_t AFormat);

  // Same class, same size and the same pixels, byte for byte. Two empty pictures are equal.
  bool Equals(const TObject* AObj) const override;

 private:
  TDecodedImage FImage;
};
