#pragma once
// The picture formats the library knows (each format is a class used through a class reference:
// one constant object per class answers its class operations) and the picture that loads, converts,
// crops, resizes, saves and draws any of them.

#include <array>
#include <cstdint>
#include <string_view>

#include "Platform/Classes/Resources.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

class TZRLImageFormat;
using TZRLImageFormatClass = const TZRLImageFormat*;

class TZRLImageFormat {
 public:
  virtual ~TZRLImageFormat() = default;

  // Whether the first four bytes of a file are this format's signature.
  virtual bool CheckSignature(const std::array<uint8_t, 4>& ASignature) const;
  // How many of those bytes are significant.
  virtual int32_t SignatureSize() const;
  virtual uint16_t ClipboardFormat() const;
  virtual UnicodeString Description() const = 0;
  virtual UnicodeString Ext() const = 0;
  // The picture's size from the file header at the stream's position, without decoding it. False
  // when the stream ends early, the header is not this format's, or a side is not positive.
  virtual bool GetSize(TStream* AStream, TSize& ASize) const = 0;
  virtual UnicodeString MimeType() const = 0;

 protected:
  TZRLImageFormat() = default;
};

class TZRLImageFormatBMP : public TZRLImageFormat {
 public:
  static TZRLImageFormatClass Class() noexcept;

  bool CheckSignature(const std::array<uint8_t, 4>& ASignature) const override;
  int32_t SignatureSize() const override { return 2; }
  uint16_t ClipboardFormat() const override;
  UnicodeString Description() const override { return u"Bitmap Image"; }
  UnicodeString Ext() const override { return u".bmp"; }
  bool GetSize(TStream* AStream, TSize& ASize) const override;
  UnicodeString MimeType() const override { return u"image/bmp"; }
};

class TZRLImageFormatJPEG : public TZRLImageFormat {
 public:
  static TZRLImageFormatClass Class() noexcept;

  bool CheckSignature(const std::array<uint8_t, 4>& ASignature) const override;
  int32_t SignatureSize() const override { return 3; }
  UnicodeString Description() const override { return u"JPEG Image"; }
  UnicodeString Ext() const override { return u".jpeg"; }
  bool GetSize(TStream* AStream, TSize& ASize) const override;
  UnicodeString MimeType() const override { return u"image/jpeg"; }
};

class TZRLImageFormatJPG : public TZRLImageFormatJPEG {
 public:
  static TZRLImageFormatClass Class() noexcept;

  UnicodeString Ext() const override { return u".jpg"; }
  UnicodeString MimeType() const override { return u"image/jpg"; }
};

class TZRLImageFormatGIF : public TZRLImageFormat {
 public:
  static TZRLImageFormatClass Class() noexcept;

  bool CheckSignature(const std::array<uint8_t, 4>& ASignature) const override;
  int32_t SignatureSize() const override { return 3; }
  UnicodeString Description() const override { return u"GIF Image"; }
  UnicodeString Ext() const override { return u".gif"; }
  // Seeks to offset 6 from the start, where the logical screen's size is.
  bool GetSize(TStream* AStream, TSize& ASize) const override;
  UnicodeString MimeType() const override { return u"image/gif"; }
};

class TZRLImageFormatPNG : public TZRLImageFormat {
 public:
  static TZRLImageFormatClass Class() noexcept;

  // Any first byte, then "PNG".
  bool CheckSignature(const std::array<uint8_t, 4>& ASignature) const override;
  int32_t SignatureSize() const override { return 4; }
  // The registered format "PNG", registered on first use.
  uint16_t ClipboardFormat() const override;
  UnicodeString Description() const override { return u"PNG Image"; }
  UnicodeString Ext() const override { return u".png"; }
  bool GetSize(TStream* AStream, TSize& ASize) const override;
  UnicodeString MimeType() const override { return u"image/png"; }
};

// ---- The picture ----

enum TZRLImageCompositingMode : uint8_t { cmOver, cmReplace };
enum TZRLImagePixelOffsetMode : uint8_t { ipomDefault, ipomHalf, ipomNone };
// The canvas's interpolation modes, in their order.
enum TZRLImageStretchQuality : uint8_t {
  sqDefault,
  sqLowQuality,
  sqHighQuality,
  sqBilinear,
  sqBicubic,
  sqNearestNeighbor,
  sqHighQualityBilinear,
  sqHighQualityBicubic
};

// A picture held in 32 bits with its own copy of the pixels. A PNG file keeps its straight pixels;
// JPEG, GIF and BMP files are held premultiplied; pictures made from pixels or bitmaps are held as
// they were made. A failed load leaves the picture held before as it was.
class TZRLImage : public TObject {
  ZRL_CLASS(TZRLImage, TObject)
 public:
  TZRLImage() = default;
  explicit TZRLImage(HBITMAP ABitmap);
  TZRLImage(TBitmap* ABitmap, TAlphaFormat AAlphaFormat);
  TZRLImage(HINST AInstance, std::u16string_view AResName, std::u16string_view AResType);
  explicit TZRLImage(TStream* AStream);
  explicit TZRLImage(const UnicodeString& AFileName);
  // Transparent and premultiplied.
  TZRLImage(int32_t AWidth, int32_t AHeight);
  // The pixels taken as premultiplied.
  TZRLImage(const TRGBQuad* ABits, int32_t AWidth, int32_t AHeight);

  // A platform bitmap, another graphic or another picture (whose pixels are copied; its format and
  // settings are not); anything else changes nothing.
  void Assign(TObject* ASource);
  // A copy with the same pixels, Format, StretchQuality and PixelOffsetMode.
  TOwned<TZRLImage> Clone() const;

  // The bitmap's pixels, opaque: a bitmap handle carries no alpha format. Every bitmap here is
  // 32-bit, so there is no palette to take.
  void LoadFromBitmap(HBITMAP ABitmap);
  // A pf32bit bitmap by its pixels taken in AAlphaFormat; any other by its handle.
  void LoadFromBitmap(TBitmap* ABitmap, TAlphaFormat AAlphaFormat);
  // The pixels are copied; afIgnored makes them opaque. EInvalidGraphic for a size beyond the
  // picture limits (a side below 1 included).
  void LoadFromBits(const TRGBQuad* ABits, int32_t AWidth, int32_t AHeight, TAlphaFormat AAlphaFormat);
  void LoadFromFile(const UnicodeString& AFileName);
  // The graphic drawn at its size: with per-pixel alpha when it has it, with its transparent colour
  // cleared when it is transparent, opaque otherwise.
  void LoadFromGraphic(TGraphic* AGraphic);
  void LoadFromResource(HINST AInstance, std::u16string_view AResName, std::u16string_view AResType);
  // A PNG, JPEG, GIF or BMP file from the stream's position; EInvalidGraphic for anything else.
  void LoadFromStream(TStream* AStream);

  // In the picture's Format, or in AFormat. EInvalidOperation "Image is empty" for an empty picture;
  // EInvalidArgument 'Codec for the "%s" was not found' for a format nothing writes.
  void SaveToFile(const UnicodeString& AFileName);
  void SaveToFile(const UnicodeString& AFileName, TZRLImageFormatClass AFormat);
  void SaveToStream(TStream* AStream);
  void SaveToStream(TStream* AStream, TZRLImageFormatClass AFormat);

  // Applied to the pixels as held: straight for a PNG file, premultiplied for the rest.
  void ApplyColorSchema(TZRLColorSchema AColorSchema);
  // Holds the pixels premultiplied.
  void ConvertToBitmap();
  // A 32-bit bitmap of the pixels in AAlphaFormat.
  TOwned<TZRLBitmap> ToBitmap(TAlphaFormat AAlphaFormat) const;

  void Crop(const TRect& ACropMargins);
  // The picture less the margins, drawn into a new premultiplied picture of AWidth x AHeight
  // through the picture's own draw settings. EInvalidOperation "The %dx%d is not valid resolution
  // for an image" for a side below 1.
  void CropAndResize(const TRect& ACropMargins, int32_t AWidth, int32_t AHeight);
  void Resize(int32_t AWidth, int32_t AHeight);
  void Scale(int32_t ANumerator, int32_t ADenominator);
  void Scale(float AScaleFactor);

  // ASource stretched into R (or repeated with ATile) at the constant alpha AAlpha; with margins, the
  // nine parts the margins cut, the corners at their own size.
  void Draw(HDC DC, const TRect& R, const TRect& ASource, const TRect& AMargins, uint8_t AAlpha = 255,
            bool ATile = false);
  void Draw(HDC DC, const TRect& R, const TRect& ASource, uint8_t AAlpha = 255, bool ATile = false);
  void Draw(HDC DC, const TRect& R, uint8_t AAlpha = 255, bool ATile = false);
  void Draw(TGpGraphics* AGraphics, const TRect& R, const TRect& ASource, const TRect& AMargins, uint8_t AAlpha,
            bool ATile);
  void Draw(TGpGraphics* AGraphics, const TRect& R, const TRect& ASource, uint8_t AAlpha, bool ATile);
  void Draw(TGpGraphics* AGraphics, const TRect& R, uint8_t AAlpha, bool ATile);

  TRect ClientRect() const noexcept { return TRect(0, 0, Width(), Height()); }
  bool Empty() const noexcept { return FBits.Empty(); }
  int32_t Width() const noexcept { return FBits.Width(); }
  int32_t Height() const noexcept { return FBits.Height(); }
  // The pixels and how their colours relate to their alpha.
  const TDecodedImage& Pixels() const noexcept { return FBits; }
  const TGpImage& Handle() const noexcept { return FHandle; }

  TZRLImageCompositingMode ComposingMode() const noexcept { return FComposingMode; }
  void SetComposingMode(TZRLImageCompositingMode AValue) noexcept { FComposingMode = AValue; }
  TZRLImagePixelOffsetMode PixelOffsetMode() const noexcept { return FPixelOffsetMode; }
  void SetPixelOffsetMode(TZRLImagePixelOffsetMode AValue) noexcept { FPixelOffsetMode = AValue; }
  TZRLImageStretchQuality StretchQuality() const noexcept { return FStretchQuality; }
  void SetStretchQuality(TZRLImageStretchQuality AValue) noexcept { FStretchQuality = AValue; }
  // The format the picture was loaded as, which the one-argument saves write.
  TZRLImageFormatClass Format() const noexcept { return FFormat; }

 private:
  TDecodedImage FBits;
  TZRLImageCompositingMode FComposingMode = cmOver;
  TGpImage FHandle;
  TZRLImagePixelOffsetMode FPixelOffsetMode = ipomDefault;
  TZRLImageStretchQuality FStretchQuality = sqDefault;
  // A picture never loaded from a file is a memory bitmap.
  TZRLImageFormatClass FFormat = TZRLImageFormatBMP::Class();

  // Takes the pixels over and sets Format from the file they came from (BMP for pictures made in
  // memory); pictures from files other than PNG are then held premultiplied.
  void Adopt(TDecodedImage&& AImage);
  // Takes the pixels over; Format unchanged.
  void Replace(TDecodedImage&& AImage);
};
