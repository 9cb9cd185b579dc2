// The four header readers of the picture formats over any bytes, from any starting position: they
// answer without crashing or looping, and a size they find is positive.
#include <cstddef>
#include <cstdint>

#include "Platform/Classes/Streams.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const TZRLImageFormatClass formats[] = {TZRLImageFormatBMP::Class(), TZRLImageFormatJPEG::Class(),
                                          TZRLImageFormatGIF::Class(), TZRLImageFormatPNG::Class()};
  // The first byte picks the format and the starting position.
  TReadOnlyMemoryStream stream(AData + 1, static_cast<int64_t>(ASize - 1));
  stream.SetPosition((AData[0] >> 2) % 8);
  TSize size;
  if (formats[AData[0] % 4]->GetSize(&stream, size) && (size.cx <= 0 || size.cy <= 0)) __builtin_trap();
  return 0;
}
