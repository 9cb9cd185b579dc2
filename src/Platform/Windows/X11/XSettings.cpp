/*
 * Decodes the settings block into a list, then looks up one setting in it by name. Both lookups
 * run ParseXSettings on the whole block, which pulls every field through a TReader that moves
 * forward only after checking the bytes left. The list is built locally and handed over after the
 * last setting has been read, so a failure halfway leaves the caller's vector empty and gives the
 * lookups no answer.
 */
#include "Platform/Windows/X11/XSettings.h"

#include <algorithm>

#include "Platform/Windows/X11/XResources.h"

namespace {
// Reads the data front to back in the byte order its first byte names.
class TReader {
 public:
  TReader(std::span<const uint8_t> AData, bool ABigEndian) : FData(AData), FBigEndian(ABigEndian) {}

  bool Skip(size_t ACount) {
    // FPos never passes FData.size(), so this subtraction cannot wrap, while testing FPos + ACount
    // could overflow.
    if (ACount > FData.size() - FPos) return false;
    FPos += ACount;
    return true;
  }
  bool Card8(uint8_t& AValue) {
    if (FData.size() - FPos < 1) return false;
    AValue = FData[FPos++];
    return true;
  }
  bool Card16(uint16_t& AValue) {
    if (FData.size() - FPos < 2) return false;
    const uint8_t a = FData[FPos], b = FData[FPos + 1];
    AValue = FBigEndian ? static_cast<uint16_t>(a << 8 | b) : static_cast<uint16_t>(b << 8 | a);
    FPos += 2;
    return true;
  }
  bool Card32(uint32_t& AValue) {
    uint16_t first = 0, second = 0;
    // The four-byte test comes first, so a short read does not consume half the value. Bytes 00 01
    // 80 00 give 98304 in big-endian order.
    if (FData.size() - FPos < 4 || !Card16(first) || !Card16(second)) return false;
    AValue = FBigEndian ? (uint32_t{first} << 16 | second) : (uint32_t{second} << 16 | first);
    return true;
  }
  // ALength bytes, then padding to a multiple of four.
  bool Text(size_t ALength, std::string& AText) {
    const size_t padded = (ALength + 3) & ~size_t{3};
    // Both lengths are tested because rounding a length near the top of a 32-bit size_t up to a
    // multiple of four wraps to 0. A length of 5 takes 8 bytes and stores 5.
    if (ALength > FData.size() - FPos || padded > FData.size() - FPos) return false;
    AText.assign(reinterpret_cast<const char*>(FData.data() + FPos), ALength);
    FPos += padded;
    return true;
  }
  size_t Left() const noexcept { return FData.size() - FPos; }

 private:
  std::span<const uint8_t> FData;
  bool FBigEndian;
  size_t FPos = 0;
};

// Type, pad, name length and serial: no setting takes fewer bytes.
constexpr size_t kSmallestSetting = 12;
}  // namespace

bool ParseXSettings(std::span<const uint8_t> AData, std::vector<TXSetting>& ASettings) {
  ASettings.clear();
  if (AData.empty() || AData[0] > 1) return false;
  TReader in(AData, AData[0] == 1);
  uint32_t serial = 0, count = 0;
  // Skips the byte-order byte and three more, then reads the serial only to step over it.
  if (!in.Skip(4) || !in.Card32(serial) || !in.Card32(count)) return false;
  // A count the data cannot hold is refused before anything is made for it.
  if (count > in.Left() / kSmallestSetting) return false;
  std::vector<TXSetting> settings;
  settings.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    TXSetting setting;
    uint8_t type = 0;
    uint16_t nameLength = 0;
    uint32_t lastChange = 0;
    if (!in.Card8(type) || !in.Skip(1) || !in.Card16(nameLength) || !in.Text(nameLength, setting.Name) ||
        !in.Card32(lastChange))
      return false;
    switch (type) {
      case TXSetting::stInteger: {
        uint32_t value = 0;
        if (!in.Card32(value)) return false;
        setting.Integer = static_cast<int32_t>(value);
        break;
      }
      case TXSetting::stString: {
        uint32_t length = 0;
        if (!in.Card32(length) || !in.Text(length, setting.String)) return false;
        break;
      }
      case TXSetting::stColor:
        for (uint16_t& channel : setting.Color)
          if (!in.Card16(channel)) return false;
        break;
      default: return false;  // the sizes of an unknown type are unknown too
    }
    setting.Type = static_cast<TXSetting::TType>(type);
    settings.push_back(std::move(setting));
  }
  ASettings = std::move(settings);
  return true;
}

std::optional<std::string> FindXSettingString(std::span<const uint8_t> AData, std::string_view AName) {
  std::vector<TXSetting> settings;
  if (!ParseXSettings(AData, settings)) return std::nullopt;
  for (const TXSetting& setting : settings)
    if (setting.Type == TXSetting::stString && setting.Name == AName) return setting.String;
  return std::nullopt;
}

std::optional<int32_t> XftDpiFromSettings(std::span<const uint8_t> AData) {
  std::vector<TXSetting> settings;
  if (!ParseXSettings(AData, settings)) return std::nullopt;
  for (const TXSetting& setting : settings) {
    if (setting.Type != TXSetting::stInteger || setting.Name != "Xft/DPI") continue;
    // A matching setting that gives no DPI ends the search, so a later duplicate is not consulted.
    if (setting.Integer <= 0) return std::nullopt;
    // Adding half of 1024 rounds to nearest, widened first so the sum cannot overflow: 98304 gives
    // 96 and 147968 (144.5) gives 145.
    const int64_t dpi = (int64_t{setting.Integer} + 512) / 1024;
    return static_cast<int32_t>(std::clamp<int64_t>(dpi, DefaultXftDpi, MaxXftDpi));
  }
  return std::nullopt;
}
