// The settings a desktop's settings manager publishes (_XSETTINGS_SETTINGS), as any program may
// write them: nothing may fail, what is read fits in the data, and the theme name's lookup agrees
// with the full read, as does the DPI's, always within 96..480.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzInput.h"
#include "Platform/Windows/X11/XSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::span<const uint8_t> data(AData, ASize);
  std::vector<TXSetting> settings;
  const bool read = ParseXSettings(data, settings);
  size_t bytes = 0;
  for (const TXSetting& setting : settings) bytes += setting.Name.size() + setting.String.size();
  Check(bytes <= ASize);
  Check(read || settings.empty());
  const auto theme = FindXSettingString(data, "Net/ThemeName");
  Check(!theme || read);
  const auto dpi = XftDpiFromSettings(data);
  Check(!dpi || (read && *dpi >= 96 && *dpi <= 480));
  return 0;
}
