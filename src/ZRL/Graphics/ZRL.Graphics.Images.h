#pragma once
// The picture formats the library knows. Each format is a class used through a class reference:
// one constant object per class answers its class operations.

#include <array>
#include <cstdint>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Types.h"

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
