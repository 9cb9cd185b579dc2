// The fit check over arbitrary masks and argument kinds: it answers and never raises.
#include <cstdint>
#include <initializer_list>

#include "FuzzInput.h"
#include "Platform/System/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 2) return 0;
  // The first byte picks two argument kinds and how many of them are given (0 to 2).
  const auto kind = [](int AValue) { return static_cast<TVarRec::TKind>(AValue % (TVarRec::vtPointer + 1)); };
  const TVarRec::TKind first = kind(AData[0] & 0x07), second = kind(AData[0] >> 3 & 0x07);
  const int count = (AData[0] >> 6) % 3;
  const UnicodeString mask = FuzzBytesAsChars(AData + 1, ASize - 1);
  // An exception escaping the check ends the run as a crash.
  if (count == 0)
    FormatFits(mask, {});
  else if (count == 1)
    FormatFits(mask, {first});
  else
    FormatFits(mask, {first, second});
  return 0;
}
