#pragma once
// The settings a desktop's settings manager publishes on its window (the property
// _XSETTINGS_SETTINGS of the owner of _XSETTINGS_S<screen>). The data comes from another program:
// every length is checked against what is there, and data that does not add up is refused whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TXSetting {
  enum TType : uint8_t { stInteger = 0, stString = 1, stColor = 2 };
  TType Type = stInteger;
  std::string Name;
  int32_t Integer = 0;
  std::string String;      // UTF-8
  uint16_t Color[4] = {};  // red, blue, green, alpha as the format orders them
};

// False (ASettings left empty) when the data is malformed.
bool ParseXSettings(std::span<const uint8_t> AData, std::vector<TXSetting>& ASettings);
// The string setting of that name; none when the data is malformed or holds no such string.
std::optional<std::string> FindXSettingString(std::span<const uint8_t> AData, std::string_view AName);
// The screen's DPI the settings manager gives ("Xft/DPI", in 1024ths of a dot per inch), rounded and
// clamped to 96..480; none when the data is malformed or holds no such integer, or holds -1 or
// another value of no DPI (the desktop's default then holds).
std::optional<int32_t> XftDpiFromSettings(std::span<const uint8_t> AData);
