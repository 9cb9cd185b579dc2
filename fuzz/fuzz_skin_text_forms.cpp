// The skin files' text forms of colours, colour values, rectangles and sizes on arbitrary input:
// nothing may fail, and whatever a text reads as must write out and read back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzInput.h"
#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.Skin.Colors.h"

namespace {
void Exercise(const UnicodeString& AText) {
  const TAlphaColor color = SkinStrToColor(AText);
  Check(SkinStrToColor(SkinColorToStr(color)) == color);

  const Variant value = SkinStrToColorValue(AText);
  if (value.IsStr())
    Check(SkinStrToColorValue(u'@' + value.AsString()).AsString() == value.AsString());
  else
    Check(value.AsCardinal() == static_cast<uint32_t>(color));

  const TRect rect = SkinStrToRect(AText);
  Check(SkinStrToRect(SkinRectToStr(rect)) == rect);
  const TSize size = SkinStrToSize(AText);
  Check(SkinStrToSize(SkinSizeToStr(size)) == size);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  Exercise(UTF8ToString(std::string_view(reinterpret_cast<const char*>(AData), ASize)));
  Exercise(FuzzBytesAsUnits(AData, ASize));
  Exercise(FuzzBytesAsChars(AData, ASize));
  return 0;
}
