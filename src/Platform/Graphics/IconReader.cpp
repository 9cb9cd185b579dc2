/*
 * Turns the bytes of an ICO file into directory entries and the entries into pictures.
 * ReadIconDirectory checks that each entry's byte range lies inside the file, and DecodeIconEntry
 * cuts that range out without testing it again, so an entry must be used with the bytes it was
 * read from. NearestIconEntry compares directory sizes and decodes nothing.
 */
#include "Platform/Graphics/IconReader.h"

#include <cstdlib>

#include "Platform/Graphics/ImageCodecRows.h"
#include "Platform/System/Format.h"

using namespace ImageCodecDetail;

namespace {

constexpr std::u16string_view kIconFormat = u"ICO";

// Little-endian: bytes 20 01 (hex) read as 0x0120, or 288. The caller has to make sure that both
// bytes exist.
uint16_t Get16(std::span<const uint8_t> AData, size_t AOffset) {
  return static_cast<uint16_t>(AData[AOffset] | AData[AOffset + 1] << 8);
}
uint32_t Get32(std::span<const uint8_t> AData, size_t AOffset) {
  return static_cast<uint32_t>(Get16(AData, AOffset)) | static_cast<uint32_t>(Get16(AData, AOffset + 2)) << 16;
}

}  // namespace

std::vector<TIconEntry> ReadIconDirectory(std::span<const uint8_t> AData) {
  if (AData.size() < 6 || Get16(AData, 0) != 0) RaiseDecodeError(kIconFormat, u"the icon directory is missing");
  // Cursors share the layout, with hot spots where icons keep planes and bit counts.
  if (const uint16_t type = Get16(AData, 2); type == 2)
    RaiseDecodeError(kIconFormat, u"the file is a cursor, and only icons are read");
  else if (type != 1)
    RaiseDecodeError(kIconFormat, Format(u"the directory's type is %d, not an icon's 1", {type}));
  const size_t count = Get16(AData, 4);
  if (count == 0) RaiseDecodeError(kIconFormat, u"the icon holds no pictures");
  // The header takes 6 bytes and each entry 16, so two entries need 38. Passing this test covers
  // every read in the loop below.
  if (AData.size() < 6 + count * 16) RaiseDecodeError(kIconFormat, u"the icon directory ends early");
  std::vector<TIconEntry> entries;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 6 + i * 16;
    TIconEntry entry;
    entry.Width = AData[at] == 0 ? 256 : AData[at];
    entry.Height = AData[at + 1] == 0 ? 256 : AData[at + 1];
    entry.BitCount = Get16(AData, at + 6);
    entry.Size = Get32(AData, at + 8);
    entry.Offset = Get32(AData, at + 12);
    // Summed in 64 bits: in 32 bits, offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 and pass.
    if (uint64_t{entry.Offset} + entry.Size > AData.size())
      RaiseDecodeError(kIconFormat, Format(u"entry %d lies beyond the end of the file", {i + 1}));
    entries.push_back(entry);
  }
  return entries;
}

TDecodedImage DecodeIconEntry(std::span<const uint8_t> AData, const TIconEntry& AEntry, TAlphaRepresentation AAlpha) {
  const auto data = AData.subspan(AEntry.Offset, AEntry.Size);
  // The entry's own leading bytes choose the decoder; the directory's size and bit count play no
  // part.
  if (const TImageCodec* png = FindImageCodec(MimeTypePNG); png->Matches(data)) return DecodePNG(data, AAlpha);
  return DecodeDIB(data, 0, true, AAlpha);
}

std::vector<TDecodedImage> DecodeIcon(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha) {
  std::vector<TDecodedImage> pictures;
  for (const TIconEntry& entry : ReadIconDirectory(AData)) pictures.push_back(DecodeIconEntry(AData, entry, AAlpha));
  return pictures;
}

size_t NearestIconEntry(const std::vector<TIconEntry>& AEntries, int32_t ASize) {
  size_t best = 0;
  for (size_t i = 1; i < AEntries.size(); ++i) {
    const auto distance = [ASize](const TIconEntry& AEntry) {
      return std::abs(AEntry.Width - ASize) + std::abs(AEntry.Height - ASize);
    };
    const int64_t d = distance(AEntries[i]), bestD = distance(AEntries[best]);
    // For size 40, entries of 32 and 48 are both 16 away, so the higher bit count wins; if that
    // ties too, the earlier entry stays. An empty list yields 0, which is no valid index, but
    // ReadIconDirectory refuses a file without entries.
    if (d < bestD || (d == bestD && AEntries[i].BitCount > AEntries[best].BitCount)) best = i;
  }
  return best;
}
