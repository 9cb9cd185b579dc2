// The user's interface language as a Windows language identifier, from the locale the environment
// names for messages.
#include <gtest/gtest.h>

#include "Platform/System/UILanguage.h"
#include "Support/Environment.h"

// The part after the dot does not affect the result, and a language without a country still gets
// an identifier, as "fr" gives 0x040C.
TEST(UILanguage, PosixLocalesMapToTheirIdentifiersAndTheRestToZero) {
  const struct {
    const char* Locale;
    uint16_t Expected;
  } cases[] = {
      {"de_DE.UTF-8", 0x0407},
      {"en_US", 0x0409},
      {"en_GB.ISO-8859-1", 0x0809},
      {"ru_RU.UTF-8", 0x0419},
      {"pt_BR", 0x0416},
      {"fr", 0x040C},
      {"C", 0},
      {"C.UTF-8", 0},
      {"POSIX", 0},
      {"", 0},
      {"xx_YY", 0},
      {"../../etc/passwd", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageIdOfLocale(c.Locale), c.Expected) << c.Locale;
}

TEST(UILanguage, LcAllWinsOverLcMessagesWhichWinsOverLangAndTestsMayFixTheAnswer) {
  // LC_ALL is emptied first because a value from the machine running the test would win over the
  // other two. An empty variable counts as not set.
  TEnvironmentGuard all("LC_ALL", ""), messages("LC_MESSAGES", "de_DE.UTF-8"), lang("LANG", "ru_RU.UTF-8");
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0407);
  {
    // The guard puts the empty LC_ALL back at the end of its block, so the next block starts from
    // the outer settings.
    TEnvironmentGuard set("LC_ALL", "fr_FR.UTF-8");
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x040C);
  }
  {
    TEnvironmentGuard unset("LC_MESSAGES", "");
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0419);
  }
  SetUserDefaultUILanguageForTesting(0x0416);
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0416);
  // An empty optional removes the fixed answer, and the environment decides again.
  SetUserDefaultUILanguageForTesting(std::nullopt);
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0407);
}
