// The text forms of colours on arbitrary input: nothing may fail, and whatever a text reads as must
// write out and read back as the same colour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzInput.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

namespace {
void Exercise(const UnicodeString& AText) {
  const TAlphaColor alphaColor = TAlphaColorHelper::FromString(AText);
  const UnicodeString alphaText = TAlphaColorHelper::ToString(alphaColor);
  Check(TAlphaColorHelper::FromString(alphaText) == alphaColor);

  const TColor color = zrStringToColor(AText);
  // Every result is a marker, a system colour (from its identifier) or a plain RGB value; the text
  // form keeps all but the system colours, which it writes unresolved.
  if (static_cast<int32_t>(color) >= 0) Check(zrStringToColor(zrColorToString(color)) == color);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // The input read both as UTF-8 and as raw UTF-16 code units.
  Exercise(UTF8ToString(std::string_view(reinterpret_cast<const char*>(AData), ASize)));
  Exercise(FuzzBytesAsUnits(AData, ASize));
  return 0;
}
