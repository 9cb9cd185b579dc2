// StrToDateTime over arbitrary text, with the invariant settings and a day-first user's: it answers
// a date in range or false, never crashes; what it answers shows and reads back the same to the
// second.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "FuzzInput.h"
#include "Platform/System/DateTime.h"
#include "Platform/System/Unicode.h"

namespace {
TFormatSettings DayFirst() {
  TFormatSettings settings = TFormatSettings::Invariant();
  settings.DateSeparator = u'.';
  settings.ShortDateFormat = u"dd/mm/yyyy";
  settings.LongTimeFormat = u"h:nn:ss ampm";
  settings.TimeAMString = u"vorm.";
  settings.TimePMString = u"nachm.";
  return settings;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  const TFormatSettings settings = (AData[0] & 1) ? DayFirst() : TFormatSettings::Invariant();
  const UnicodeString text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(AData) + 1, ASize - 1));
  TDateTime value;
  if (!TryStrToDateTime(text, value, settings)) return 0;
  Check(std::isfinite(value));
  TDateTime back;
  Check(TryStrToDateTime(FormatDateTime(u"ddddd hh:nn:ss", value, settings), back, settings));
  Check(std::fabs(back - value) < 1.0 / 86400);
  return 0;
}
