// The ICO reader over any bytes: the directory and every entry either read within the size limits
// or raise EInvalidGraphic; the nearest-size choice always names an entry.
#include <cstddef>
#include <cstdint>

#include "FuzzImage.h"
#include "Platform/Graphics/IconReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  FuzzDecoder(
      [](std::span<const uint8_t> AFile, TAlphaRepresentation AAlpha) {
        const std::vector<TIconEntry> entries = ReadIconDirectory(AFile);
        FuzzCheck(NearestIconEntry(entries, 32) < entries.size());
        TDecodedImage last;
        for (const TIconEntry& entry : entries) {
          try {
            last = DecodeIconEntry(AFile, entry, AAlpha);
          } catch (const EInvalidGraphic&) {
          }
        }
        if (last.Empty()) throw EInvalidGraphic(u"no entry decoded");
        return last;
      },
      AData, ASize);
  return 0;
}
