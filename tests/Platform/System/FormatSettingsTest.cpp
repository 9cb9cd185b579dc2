#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/System/FormatSettings.h"
#include "Platform/System/Unicode.h"
#include "Support/Environment.h"
#include "Support/TempFolder.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {
using TConventions = TFormatSettings::TLocaleConventions;
}  // namespace

TEST(FormatSettings, InvariantIsFixed) {
  const TFormatSettings invariant = TFormatSettings::Invariant();
  EXPECT_EQ(invariant.DecimalSeparator, u'.');
  EXPECT_EQ(invariant.ThousandSeparator, u',');
  EXPECT_EQ(invariant.CurrencyString, u"\u00A4");
  EXPECT_EQ(invariant.CurrencyDecimals, 2);
}

TEST(FormatSettings, FromConventionsMapsTheLocaleLayouts) {
  struct TCase {
    const char* Name;
    TConventions Conventions;
    Char Decimal;
    Char Thousand;
    const char16_t* Currency;
    uint8_t Decimals;
    uint8_t Format;
    uint8_t NegFormat;
  };
  const TCase cases[] = {
      // symbol first, no space; sign before all
      {"en_US", {".", ",", "$", 2, 1, 0, 1, 0, 1}, u'.', u',', u"$", 2, 0, 1},
      // symbol after with a space; sign before all
      {"de_DE", {",", ".", "\xE2\x82\xAC", 2, 0, 1, 0, 1, 1}, u',', u'.', u"\u20AC", 2, 3, 8},
      // a narrow no-break space groups the digits
      {"fr_FR", {",", "\xE2\x80\xAF", "\xE2\x82\xAC", 2, 0, 1, 0, 1, 1}, u',', u'\u202F', u"\u20AC", 2, 3, 8},
      // parentheses around a negative amount, symbol first
      {"parentheses", {".", ",", "$", 2, 1, 0, 1, 0, 0}, u'.', u',', u"$", 2, 0, 0},
      // sign right after a leading symbol, with a space before the number
      {"sign after symbol", {".", ",", "Fr.", 2, 1, 1, 1, 1, 4}, u'.', u',', u"Fr.", 2, 2, 12},
      // sign after everything, symbol last without a space
      {"sign last", {".", ",", "kr", 0, 0, 0, 0, 0, 2}, u'.', u',', u"kr", 0, 1, 7},
      // the C locale says almost nothing: no grouping, no symbol, defaults for the rest
      {"C", {".", "", "", CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX, CHAR_MAX}, u'.', u'\0', u"", 2, 0, 1},
      // a separator of more than one character cannot be used
      {"odd", {"::", "..", "$", 2, 1, 0, 1, 0, 1}, u'.', u'\0', u"$", 2, 0, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFormatSettings settings = TFormatSettings::FromConventions(c.Conventions);
    EXPECT_EQ(settings.DecimalSeparator, c.Decimal);
    EXPECT_EQ(settings.ThousandSeparator, c.Thousand);
    EXPECT_EQ(settings.CurrencyString, c.Currency);
    EXPECT_EQ(settings.CurrencyDecimals, c.Decimals);
    EXPECT_EQ(settings.CurrencyFormat, c.Format);
    EXPECT_EQ(settings.NegCurrFormat, c.NegFormat);
  }
}

TEST(FormatSettings, FromLocaleReadsTheInstalledLocale) {
  const TFormatSettings c = TFormatSettings::FromLocale("C");
  EXPECT_EQ(c.DecimalSeparator, u'.');
  EXPECT_EQ(c.ThousandSeparator, u'\0');
  EXPECT_EQ(TFormatSettings::FromLocale("xx_NOWHERE.UTF-8"), TFormatSettings::Invariant());
}

TEST(FormatSettings, FromLocaleReadsTextsInTheLocalesCodeSet) {
  // Latin-9 spells the euro sign as the one byte A4. Few systems ship such a locale: build one.
  TTempFolder folder;
  const std::filesystem::path locale = folder.Path() / "de_DE.ISO-8859-15";
  const std::string build = "localedef -c -i de_DE -f ISO-8859-15 '" + locale.string() + "' >/dev/null 2>&1";
  if (std::system(build.c_str()) == -1 || !std::filesystem::exists(locale / "LC_MONETARY"))
    GTEST_SKIP() << "localedef cannot build de_DE.ISO-8859-15 here";
  TEnvironmentGuard path("LOCPATH", folder.Path().string());  // where the C library looks for locales
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler unreported;  // newlocale never frees its copy of LOCPATH
#endif
  const TFormatSettings settings = TFormatSettings::FromLocale("de_DE.ISO-8859-15");
  EXPECT_EQ(settings.CurrencyString, u"\u20AC");
  EXPECT_EQ(settings.DecimalSeparator, u',');
  EXPECT_EQ(settings.ThousandSeparator, u'.');
}

TEST(FormatSettings, UserSettingsCanBeReplacedInTests) {
  const TFormatSettings original = UserFormatSettings();
  TFormatSettings replaced = original;
  replaced.DecimalSeparator = u'\u066B';
  SetUserFormatSettingsForTesting(replaced);
  EXPECT_EQ(UserFormatSettings().DecimalSeparator, u'\u066B');
  SetUserFormatSettingsForTesting(original);
  EXPECT_EQ(UserFormatSettings(), original);
}
