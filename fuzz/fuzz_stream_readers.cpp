// The stream readers that take outside input: text with a byte order mark, and the length-prefixed
// strings of binary records, read through a window of the input. No input may crash them, read
// outside the data, or loop; a read past the end must raise the stream read error.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Classes.Streams.h"
#include "ZRL/Base/ZRL.Utils.Stream.h"

namespace {
// Reads records until the data runs out: a selector byte, then the record it names.
void ReadRecords(TStream& AStream) {
  try {
    for (;;) {
      const int64_t before = AStream.Position();
      switch (AStream.ReadLittleEndian<uint8_t>() % 4) {
        case 0: zrStreamReadString(&AStream); break;
        case 1: zrStreamReadShortAnsiString(&AStream); break;
        case 2: zrStreamReadWideChars(&AStream, static_cast<int16_t>(zrStreamReadWord(&AStream))); break;
        default: zrStreamReadAnsiChars(&AStream, AStream.ReadLittleEndian<int32_t>()); break;
      }
      Check(AStream.Position() > before && AStream.Position() <= AStream.Size());
    }
  } catch (const EReadError&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 2) return 0;
  TEncoding* const defaults[] = {nullptr, TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode()};
  TReadOnlyMemoryStream data(AData + 2, static_cast<int64_t>(ASize - 2));
  // The second byte places a window on the data: the readers see only what lies inside it.
  TZRLSubStream window(&data, AData[1] % 8, static_cast<int64_t>(ASize), soReference);

  TEncoding* encoding = nullptr;
  zrStreamReadText(&window, defaults[AData[0] % 4], encoding);
  Check(encoding != nullptr && window.Position() == window.Size());

  window.SetPosition(0);
  ReadRecords(window);
  return 0;
}
