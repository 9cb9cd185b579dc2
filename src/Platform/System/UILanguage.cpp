#include "Platform/System/UILanguage.h"

#include <unicode/uloc.h>

#include <cstdlib>
#include <string>

namespace {

std::optional<uint16_t>& FixedLanguage() {
  static std::optional<uint16_t> value;
  return value;
}

}  // namespace

uint16_t LanguageIdOfLocale(std::string_view ALocale) {
  std::string name(ALocale);
  if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name.size() > 200) return 0;
  // ICU reads the POSIX form itself: the code set goes, "@latin" becomes the script.
  char canonical[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_canonicalize(name.c_str(), canonical, sizeof canonical, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return 0;
  const uint16_t id = static_cast<uint16_t>(uloc_getLCID(canonical) & 0xFFFF);
  // A language without a country ("fr") is the language's own, neutral identifier; the language
  // files carry the default country's (0x040C), as Windows reports a user's language.
  return id != 0 && id < 0x400 ? static_cast<uint16_t>(id | 0x400) : id;
}

uint16_t GetUserDefaultUILanguage() {
  if (FixedLanguage()) return *FixedLanguage();
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) return LanguageIdOfLocale(value);
  return 0;
}

void SetUserDefaultUILanguageForTesting(std::optional<uint16_t> AValue) { FixedLanguage() = AValue; }
