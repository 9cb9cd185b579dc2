// Hex decoding of arbitrary input: into the middle of a stream that already holds bytes, and as
// UTF-8 text. Bad code must leave the stream exactly as it was; good code must encode back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Utils.Strings.Transcode.h"

namespace {
void Exercise(const UnicodeString& ACode) {
  static const char kBefore[] = "0123456789";
  TMemoryStream stream;
  stream.WriteBuffer(kBefore, 10);
  stream.SetPosition(4);
  if (TZRLHexcode::Decode(ACode, &stream)) {
    Check(stream.Position() == 4);
    Check(stream.Size() == std::max<int64_t>(10, 4 + static_cast<int64_t>(ACode.size() / 2)));
    Check(std::memcmp(stream.Memory(), kBefore, 4) == 0);
    const auto* decoded = static_cast<const uint8_t*>(stream.Memory()) + 4;
    Check(TZRLHexcode::Encode(decoded, static_cast<int32_t>(ACode.size() / 2)) == UpperCase(ACode));
  } else {
    Check(stream.Position() == 4 && stream.Size() == 10 && std::memcmp(stream.Memory(), kBefore, 10) == 0);
  }
  TZRLHexcode::DecodeString(ACode);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // The input read both as UTF-8 and as raw UTF-16 code units.
  Exercise(UTF8ToString(std::string_view(reinterpret_cast<const char*>(AData), ASize)));
  Exercise(FuzzBytesAsUnits(AData, ASize));
  return 0;
}
