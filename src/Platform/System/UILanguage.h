#pragma once
// The user's interface language as a Windows language identifier (0x0407 German, 0x0409 English
// of the United States): ICU's identifier of the POSIX locale the environment names for messages
// (LC_ALL, else LC_MESSAGES, else LANG), its low 16 bits; a language named without its country
// takes its default country's ("fr" gives 0x040C). The language files carry these numbers.

#include <cstdint>
#include <optional>
#include <string_view>

// 0 when the environment names no locale, or one that has no identifier ("C", "POSIX").
uint16_t GetUserDefaultUILanguage();
// The identifier of a POSIX locale name ("de_DE.UTF-8", "pt_BR", "sr_RS@latin"); 0 when none maps.
uint16_t LanguageIdOfLocale(std::string_view ALocale);
// Tests fix the answer of GetUserDefaultUILanguage; std::nullopt reads the environment again.
void SetUserDefaultUILanguageForTesting(std::optional<uint16_t> AValue);
