// The library's strict UTF-8 decoder against the lenient one of the platform: on valid input both
// give the same text, which encodes back to the input; any input the lenient decoder had to repair
// is rejected by the strict one.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string_view bytes(reinterpret_cast<const char*>(AData), ASize);
  const UnicodeString strict = zrUTF8ToUnicode(bytes);
  const UnicodeString lenient = UTF8ToString(bytes);
  if (!strict.empty()) {
    if (strict != lenient || zrUnicodeToUTF8(strict) != bytes) std::abort();
  } else if (!bytes.empty() && lenient.find(u'\uFFFD') == UnicodeString::npos) {
    std::abort();
  }
  return 0;
}
