/*
 * Feeds hand-built XSETTINGS data to the parser and to the lookups for one string and for the DPI.
 * A small writer lays the bytes out in either byte order, and tests either read them back or
 * damage single bytes of a sound block and expect a refusal. The damaged offsets depend on the
 * exact names and values written, so changing those means working the offsets out again.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Windows/X11/XSettings.h"

namespace {
// Settings data as a manager writes it, in either byte order.
class TSettingsWriter {
 public:
  // The 12-byte header holds the byte order padded to four bytes, a serial and the count. The
  // count goes out before any setting, so the caller must pass the number it is going to add.
  explicit TSettingsWriter(bool ABigEndian, uint32_t ACount) : FBig(ABigEndian) {
    FData = {static_cast<uint8_t>(ABigEndian ? 1 : 0), 0, 0, 0};
    Card32(7);
    Card32(ACount);
  }
  TSettingsWriter& String(const std::string& AName, const std::string& AValue) {
    Head(1, AName);
    Card32(static_cast<uint32_t>(AValue.size()));
    Text(AValue);
    return *this;
  }
  TSettingsWriter& Integer(const std::string& AName, int32_t AValue) {
    Head(0, AName);
    Card32(static_cast<uint32_t>(AValue));
    return *this;
  }
  TSettingsWriter& Color(const std::string& AName) {
    Head(2, AName);
    for (uint16_t channel : {0x1111, 0x2222, 0x3333, 0xFFFF}) Card16(channel);
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return FData; }

 private:
  // Writes what the settings of each type share: type, a padding byte, name length, padded name
  // and serial. The value must follow directly.
  void Head(uint8_t AType, const std::string& AName) {
    FData.push_back(AType);
    FData.push_back(0);
    Card16(static_cast<uint16_t>(AName.size()));
    Text(AName);
    Card32(3);  // last-change serial
  }
  void Card16(uint16_t AValue) {
    FData.push_back(static_cast<uint8_t>(FBig ? AValue >> 8 : AValue));
    FData.push_back(static_cast<uint8_t>(FBig ? AValue : AValue >> 8));
  }
  // Sends the high half first for big-endian and the low half first otherwise. Card16 then orders
  // the bytes within each half.
  void Card32(uint32_t AValue) {
    Card16(static_cast<uint16_t>(FBig ? AValue >> 16 : AValue));
    Card16(static_cast<uint16_t>(FBig ? AValue : AValue >> 16));
  }
  // Pads by the size of the whole buffer, which works because everything written before a text
  // ends on a multiple of four. The length stored earlier does not count the padding.
  void Text(const std::string& AText) {
    FData.insert(FData.end(), AText.begin(), AText.end());
    while (FData.size() % 4) FData.push_back(0);
  }

  bool FBig;
  std::vector<uint8_t> FData;
};
}  // namespace

TEST(XSettings, SettingsOfEachTypeAreReadInEitherByteOrder) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    TSettingsWriter writer(big, 3);
    // -98304 shows that the sign survives the trip through an unsigned 32-bit value.
    writer.Integer("Xft/DPI", -98304).String("Net/ThemeName", "Plain-dark").Color("Gtk/Color");
    std::vector<TXSetting> settings;
    ASSERT_TRUE(ParseXSettings(writer.Bytes(), settings));
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings[0].Name, "Xft/DPI");
    EXPECT_EQ(settings[0].Integer, -98304);
    EXPECT_EQ(settings[1].String, "Plain-dark");
    EXPECT_EQ(settings[2].Color[1], 0x2222);
    EXPECT_EQ(settings[2].Color[3], 0xFFFF);
    EXPECT_EQ(FindXSettingString(writer.Bytes(), "Net/ThemeName"), "Plain-dark");
    EXPECT_EQ(FindXSettingString(writer.Bytes(), "Xft/DPI"), std::nullopt);  // not a string
  }
}

TEST(XSettings, DataThatDoesNotAddUpIsRefusedWhole) {
  const auto valid = [] {
    TSettingsWriter writer(false, 2);
    writer.String("Net/ThemeName", "Plain").Integer("Xft/Hinting", 1);
    return writer.Bytes();
  };
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Data;
  };
  // The offsets follow from the layout: the count is at 8 to 11 and the first setting starts at
  // 12. Its 13-character name is padded to 16 bytes from 16, the serial is at 32 and the value's
  // length at 36. "Plain" is padded to 8 bytes from 40, so the second setting starts at 48.
  std::vector<TCase> cases = {{"empty", {}}, {"only the byte order", {0}}};
  cases.push_back({"unknown byte order", valid()});
  cases.back().Data[0] = 2;
  cases.push_back({"more settings than the data holds", valid()});
  cases.back().Data[8] = 3;
  cases.push_back({"a count no data could hold", valid()});
  cases.back().Data[11] = 0xFF;
  cases.push_back({"cut inside the last setting", valid()});
  cases.back().Data.resize(cases.back().Data.size() - 2);
  cases.push_back({"a string longer than the data", valid()});
  cases.back().Data[36] = 0xF0;  // the theme name's length
  cases.push_back({"an unknown type", valid()});
  cases.back().Data[48] = 3;  // the second setting's type
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Starts with one entry, so the check for an empty list proves that a refusal clears what the
    // caller passed in.
    std::vector<TXSetting> settings = {TXSetting()};
    EXPECT_FALSE(ParseXSettings(c.Data, settings));
    EXPECT_TRUE(settings.empty());
    EXPECT_EQ(FindXSettingString(c.Data, "Net/ThemeName"), std::nullopt);
  }
  std::vector<TXSetting> settings;
  EXPECT_TRUE(ParseXSettings(valid(), settings));  // the data the cases broke is sound
}

TEST(XSettings, TheDPIIsTakenFromXftDPIInItsUnits) {
  // Values are divided by 1024 and rounded, then held between 96 and 480. 147456 is 144 * 1024, so
  // adding 511 still gives 144, while adding 512 reaches the half and gives 145. Zero and negative
  // values give no DPI at all, and the largest 32-bit value must not overflow in the rounding.
  const struct {
    int32_t Value;  // 1024ths of a dot per inch
    std::optional<int32_t> Dpi;
  } cases[] = {{96 * 1024, 96},      {144 * 1024, 144}, {147456 + 511, 144}, {147456 + 512, 145},
               {50 * 1024, 96},      {1000 * 1024, 480}, {-1, std::nullopt}, {0, std::nullopt},
               {0x7FFFFFFF, 480}};
  for (const auto& c : cases) {
    TSettingsWriter writer(false, 2);
    writer.String("Net/ThemeName", "Plain").Integer("Xft/DPI", c.Value);
    EXPECT_EQ(XftDpiFromSettings(writer.Bytes()), c.Dpi) << c.Value;
  }
  TSettingsWriter withoutDpi(false, 1);
  withoutDpi.String("Xft/DPI", "144");  // a string is no DPI
  EXPECT_EQ(XftDpiFromSettings(withoutDpi.Bytes()), std::nullopt);
  // With its last byte gone the value is incomplete, so no DPI is made from the three bytes left.
  std::vector<uint8_t> cut = TSettingsWriter(false, 1).Integer("Xft/DPI", 144 * 1024).Bytes();
  cut.pop_back();
  EXPECT_EQ(XftDpiFromSettings(cut), std::nullopt);
}
