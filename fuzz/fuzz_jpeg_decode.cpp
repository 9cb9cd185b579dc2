// The JPEG decoder over any bytes: it either gives a picture within the size limits or raises
// EInvalidGraphic; it never crashes, reads outside the data or leaks.
#include <cstddef>
#include <cstdint>

#include "FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  FuzzDecoder(DecodeJPEG, AData, ASize);
  return 0;
}
