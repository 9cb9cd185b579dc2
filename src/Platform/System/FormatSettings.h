#pragma once
// The conventions number text follows: separators and the currency layout.
//
// Every routine of number text takes its settings explicitly; the overloads without settings use
// the invariant ones, so stored text never depends on who runs the program. The user's settings
// are read once from the environment (LC_ALL, LC_NUMERIC, LC_MONETARY, LANG) through the locale's
// conventions; the process's C locale is never changed.

#include <array>
#include <cstdint>
#include <string>

#include "Platform/System/Types.h"

struct TFormatSettings {
  Char DecimalSeparator = u'.';
  Char ThousandSeparator = u',';  // u'\0' when the locale groups no digits
  UnicodeString CurrencyString = u"\u00A4";
  // Where the currency symbol goes, by number: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  uint8_t CurrencyFormat = 0;
  // The negative layouts, by number: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$",
  // 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $",
  // 14 "($ 1)", 15 "(1 $)".
  uint8_t NegCurrFormat = 0;
  uint8_t CurrencyDecimals = 2;

  // Dates and times (see FormatDateTime in DateTime.h for the format tokens).
  Char DateSeparator = u'/';
  Char TimeSeparator = u':';
  UnicodeString ShortDateFormat = u"MM/dd/yyyy";
  UnicodeString LongDateFormat = u"dddd, dd MMMMM yyyy";
  UnicodeString ShortTimeFormat = u"HH:mm";
  UnicodeString LongTimeFormat = u"HH:mm:ss";
  UnicodeString TimeAMString = u"AM";
  UnicodeString TimePMString = u"PM";
  std::array<UnicodeString, 12> ShortMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  std::array<UnicodeString, 12> LongMonthNames{u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                               u"July",    u"August",   u"September", u"October", u"November", u"December"};
  // Sunday first.
  std::array<UnicodeString, 7> ShortDayNames{u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  std::array<UnicodeString, 7> LongDayNames{u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                            u"Thursday", u"Friday", u"Saturday"};

  // "." and ",", the generic currency sign, English month and day names, "MM/dd/yyyy" and
  // "HH:mm:ss": the settings of every stored number.
  static TFormatSettings Invariant();
  // The conventions of the named locale ("de_DE.UTF-8"; "" names the environment's), its texts
  // read in the locale's code set; the invariant settings when the locale is not installed or its
  // code set is not known. Date and time formats come from the locale's strftime formats.
  static TFormatSettings FromLocale(const std::string& ALocaleName);

  // A locale's numeric and monetary conventions as the C library reports them (UTF-8 text;
  // the numbers as in struct lconv, CHAR_MAX where the locale says nothing).
  struct TLocaleConventions {
    std::string DecimalPoint;
    std::string ThousandsSeparator;
    std::string CurrencySymbol;
    int FracDigits;
    int PositiveSymbolPrecedes;
    int PositiveSeparatedBySpace;
    int NegativeSymbolPrecedes;
    int NegativeSeparatedBySpace;
    int NegativeSignPosition;
  };
  static TFormatSettings FromConventions(const TLocaleConventions& AConventions);

  // A locale's date and time texts (UTF-8): its strftime formats for dates and times, month and
  // day names (Sunday first) and the AM and PM texts.
  struct TLocaleDateTexts {
    std::string DateFormat;
    std::string TimeFormat;
    std::array<std::string, 12> ShortMonthNames, LongMonthNames;
    std::array<std::string, 7> ShortDayNames, LongDayNames;
    std::string AM, PM;
  };
  // Sets the date and time fields from ATexts; empty texts keep the invariant ones.
  void SetDateTexts(const TLocaleDateTexts& ATexts);

  friend bool operator==(const TFormatSettings&, const TFormatSettings&) = default;
};

// The user's settings: those of the environment, read on first use.
TFormatSettings UserFormatSettings();

// Test only: makes ASettings the user's settings from now on, so that code showing numbers the
// user's way can be checked without depending on the machine's locale.
void SetUserFormatSettingsForTesting(const TFormatSettings& ASettings);
