// The fast UTF converters against a plain one-code-point-at-a-time reference: the fuzzer's bytes as
// UTF-8 (strict and lenient decoding) and as UTF-16 code units (encoding).
#include <cstdint>
#include <string_view>

#include "../tests/Support/PlainUTF.h"
#include "FuzzInput.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string_view bytes(reinterpret_cast<const char*>(AData), ASize);
  const auto strict = PlainUTF::Decode(bytes, true);
  UnicodeString decoded;
  Check(TryUTF8ToString(bytes, decoded) == strict.has_value());
  if (strict) Check(decoded == *strict);
  Check(zrUTF8ToUnicode(bytes) == strict.value_or(UnicodeString()));
  Check(UTF8ToString(bytes) == *PlainUTF::Decode(bytes, false));
  const UnicodeString units = FuzzBytesAsUnits(AData, ASize);
  Check(UTF8Encode(units) == PlainUTF::Encode(units));
  Check(zrUnicodeToUTF8(units) == PlainUTF::Encode(units));
  return 0;
}
