// Number text from arbitrary input: integer and float parsing, Format with an arbitrary format
// string over a fixed argument list, FormatFloat with an arbitrary picture.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "FuzzInput.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"

namespace {
TFormatSettings CommaStyle() {
  TFormatSettings settings;
  settings.DecimalSeparator = u',';
  settings.ThousandSeparator = u'\u202F';
  settings.CurrencyString = u"\u20AC";
  settings.CurrencyFormat = 3;
  settings.NegCurrFormat = 15;
  return settings;
}

void Exercise(const UnicodeString& AText, const TFormatSettings& ASettings) {
  int32_t integer = 0;
  if (TryStrToInt(AText, integer)) Check(StrToInt(IntToStr(integer)) == integer);
  int64_t wide = 0;
  if (TryStrToInt64(AText, wide)) Check(StrToInt64(IntToStr(wide)) == wide);
  uint64_t unsignedWide = 0;
  if (TryStrToUInt64(AText, unsignedWide)) {
    uint64_t again = 0;
    Check(TryStrToUInt64(IntToStr(unsignedWide), again) && again == unsignedWide);
  }
  try {
    StrToInt(AText);
  } catch (const EConvertError&) {
  }

  double value = 0;
  if (TryStrToFloat(AText, value, ASettings)) {
    // What FloatToStr writes reads back to a value it writes the same way.
    const UnicodeString shown = FloatToStr(value, ASettings);
    Check(FloatToStr(StrToFloat(shown, ASettings), ASettings) == shown);
  }

  const UnicodeString name = u"name";
  try {
    Format(AText,
           {42, int64_t{-7}, std::numeric_limits<uint64_t>::max(), 1.5, -1e300,
            std::numeric_limits<double>::quiet_NaN(), name, u"text", Char(u'c'), true, nullptr, 3, 0.0005},
           ASettings);
  } catch (const EConvertError&) {
  }

  for (const double number : {1234.5678, -0.0001, 0.0, -2.5, 1e300, 5e-324}) FormatFloat(AText, number, ASettings);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // The input read both as UTF-8 and as raw UTF-16 code units (unpaired surrogates included).
  const UnicodeString utf8 = UTF8ToString(std::string_view(reinterpret_cast<const char*>(AData), ASize));
  const UnicodeString units = FuzzBytesAsUnits(AData, ASize);
  for (const UnicodeString* text : {&utf8, static_cast<const UnicodeString*>(&units)}) {
    Exercise(*text, TFormatSettings::Invariant());
    Exercise(*text, CommaStyle());
  }
  return 0;
}
