#pragma once
// Reading ICO files (type 1): the directory, and each entry as a picture. An entry is a PNG file or
// a device-independent bitmap whose header height is doubled, followed by a 1-bit AND mask. ICO
// files are never written.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Graphics/ImageCodecs.h"

struct TIconEntry {
  int32_t Width = 0;  // as the directory tells it (a stored 0 means 256)
  int32_t Height = 0;
  uint16_t BitCount = 0;
  uint32_t Offset = 0;
  uint32_t Size = 0;
};

// Raises EInvalidGraphic for a file that is no icon (a cursor is named as one), holds no entry, or
// has an entry that reaches past the end of the file.
std::vector<TIconEntry> ReadIconDirectory(std::span<const uint8_t> AData);
// The picture of one entry of ReadIconDirectory(AData).
TDecodedImage DecodeIconEntry(std::span<const uint8_t> AData, const TIconEntry& AEntry, TAlphaRepresentation AAlpha);
// One picture per entry, in directory order.
std::vector<TDecodedImage> DecodeIcon(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha);
// The index of the entry whose size is nearest ASize by ASize (the most colours among equals).
size_t NearestIconEntry(const std::vector<TIconEntry>& AEntries, int32_t ASize);
