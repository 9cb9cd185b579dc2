#include "ZRL/Graphics/ZRL.Graphics.Images.h"

#include <algorithm>
#include <climits>

#include "Platform/Graphics/ClipboardFormats.h"

namespace {

bool ReadExactly(TStream* AStream, void* ABuffer, int32_t ACount) { return AStream->Read(ABuffer, ACount) == ACount; }

int32_t LittleEndian16(const uint8_t* ABytes) { return ABytes[0] | ABytes[1] << 8; }
int32_t BigEndian16(const uint8_t* ABytes) { return ABytes[0] << 8 | ABytes[1]; }
int32_t LittleEndian32(const uint8_t* ABytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(LittleEndian16(ABytes)) |
                              static_cast<uint32_t>(LittleEndian16(ABytes + 2)) << 16);
}
int32_t BigEndian32(const uint8_t* ABytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(BigEndian16(ABytes)) << 16 |
                              static_cast<uint32_t>(BigEndian16(ABytes + 2)));
}

bool SetSize(TSize& ASize, int32_t AWidth, int32_t AHeight) {
  ASize = TSize(AWidth, AHeight);
  return AWidth > 0 && AHeight > 0;
}

bool IsStartOfFrame(uint8_t AMarker) {
  return AMarker >= 0xC0 && AMarker <= 0xCF && AMarker != 0xC4 && AMarker != 0xC8 && AMarker != 0xCC;
}

}  // namespace

bool TZRLImageFormat::CheckSignature(const std::array<uint8_t, 4>&) const { return false; }
int32_t TZRLImageFormat::SignatureSize() const { return 0; }
uint16_t TZRLImageFormat::ClipboardFormat() const { return 0; }

// ---- BMP ----

TZRLImageFormatClass TZRLImageFormatBMP::Class() noexcept {
  static const TZRLImageFormatBMP format;
  return &format;
}

bool TZRLImageFormatBMP::CheckSignature(const std::array<uint8_t, 4>& ASignature) const {
  return ASignature[0] == 'B' && ASignature[1] == 'M';
}

uint16_t TZRLImageFormatBMP::ClipboardFormat() const { return CF_BITMAP; }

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

bool TZRLImageFormatJPEG::GetSize(TStream* AStream, TSize& ASize) const {
  for (;;) {
    uint8_t marker[2];
    if (!ReadExactly(AStream, marker, 2) || marker[0] != 0xFF) return false;
    if (marker[1] == 0xD8) continue;
    if (marker[1] == 0xD9) return false;
    uint8_t length[2];
    if (!ReadExactly(AStream, length, 2) || marker[1] == 0xDA) return false;
    // A length below 2 would move the reader back into the bytes it has read.
    const int32_t remaining = BigEndian16(length) - 2;
    if (remaining < 0) return false;
    if (IsStartOfFrame(marker[1])) {
      uint8_t frame[5];
      if (!ReadExactly(AStream, frame, sizeof frame)) return false;
      return SetSize(ASize, BigEndian16(frame + 3), BigEndian16(frame + 1));
    }
    if (AStream->Seek(remaining, soCurrent) < 0) return false;
  }
}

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
  if (AStream->Seek(6, soBeginning) != 6 || !ReadExactly(AStream, screen, sizeof screen)) return false;
  return SetSize(ASize, LittleEndian16(screen), LittleEndian16(screen + 2));
}

// ---- PNG ----

TZRLImageFormatClass TZRLImageFormatPNG::Class() noexcept {
  static const TZRLImageFormatPNG format;
  return &format;
}

bool TZRLImageFormatPNG::CheckSignature(const std::array<uint8_t, 4>& ASignature) const {
  return ASignature[1] == 'P' && ASignature[2] == 'N' && ASignature[3] == 'G';
}

uint16_t TZRLImageFormatPNG::ClipboardFormat() const {
  static const uint16_t format = RegisterClipboardFormat(u"PNG");
  return format;
}

bool TZRLImageFormatPNG::GetSize(TStream* AStream, TSize& ASize) const {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t header[24];
  if (!ReadExactly(AStream, header, sizeof header) || !std::equal(kSignature, kSignature + 8, header) ||
      header[12] != 'I' || header[13] != 'H' || header[14] != 'D' || header[15] != 'R')
    return false;
  return SetSize(ASize, BigEndian32(header + 16), BigEndian32(header + 20));
}
