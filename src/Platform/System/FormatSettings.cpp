/*
 * Turns a locale's C library conventions into TFormatSettings and keeps one shared copy as the
 * user's settings. FromLocale opens a locale object, converts its texts to UTF-8, passes the
 * numeric and monetary part through FromConventions and then adds the date and time part with
 * SetDateTexts. Strftime formats are rewritten there into the format tokens that TFormatSettings
 * stores. The user's copy sits behind a mutex in a function-local service, filled by whichever
 * comes first, a read or an explicit set.
 */
#include "Platform/System/FormatSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "Platform/System/Encoding.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"

namespace {
// A separator is one UTF-16 character; anything else leaves AFallback in place.
Char SeparatorOf(std::string_view AText, Char AFallback) {
  // The size counts UTF-16 units, so an empty text, a longer text and a surrogate pair all give
  // the fallback.
  const UnicodeString text = UTF8ToString(AText);
  return text.size() == 1 ? text[0] : AFallback;
}

// Unset numbers arrive as CHAR_MAX or as a negative value; zero is a real answer.
bool Said(int AValue) { return AValue != CHAR_MAX && AValue >= 0; }

// Odd numbers put the symbol after the number, and a space adds 2: symbol after with a space is 3,
// "1 $".
uint8_t CurrencyFormatOf(bool APrecedes, bool ASpace) {
  if (APrecedes) return ASpace ? 2 : 0;
  return ASpace ? 3 : 1;
}

// The negative layout for where the symbol goes, whether a space parts it from the number, and
// where the sign goes (0 parentheses, 1 before all, 2 after all, 3 before the symbol, 4 after it).
uint8_t NegCurrFormatOf(bool APrecedes, bool ASpace, int ASignPosition) {
  // Indexed by symbol first, space, sign position. Symbol after the number with a space and the
  // sign before all is [0][1][1] = 8, "-1 $"; symbol first without a space and parentheses is
  // [1][0][0] = 0, "($1)".
  static constexpr uint8_t kLayouts[2][2][5] = {
      // symbol after the number: no space, space
      {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
      // symbol before the number: no space, space
      {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},
  };
  // Keeps the index within the five columns; an unknown position puts the sign before all.
  if (ASignPosition < 0 || ASignPosition > 4) ASignPosition = 1;
  return kLayouts[APrecedes][ASpace][ASignPosition];
}

// Returns a copy, because nl_langinfo_l's text may be overwritten by a later call and does not
// outlive the locale object.
std::string LangInfoText(nl_item AItem, locale_t ALocale) {
  const char* text = nl_langinfo_l(AItem, ALocale);
  return text ? text : "";
}

// The numeric items answer a one-byte string whose byte is the number.
int LangInfoNumber(nl_item AItem, locale_t ALocale) {
  const char* text = nl_langinfo_l(AItem, ALocale);
  // The cast makes the result the same whether plain char is signed or not: byte 0xFF becomes -1,
  // which Said rejects as it does CHAR_MAX.
  return text ? static_cast<signed char>(text[0]) : CHAR_MAX;
}

class TUserFormatSettingsService {
 public:
  TFormatSettings Get() {
    std::lock_guard lock(FLock);
    // Filled once, under the lock, so later changes to the environment have no effect. If
    // FromLocale throws, the optional stays empty and the next call tries again.
    if (!FSettings) FSettings = TFormatSettings::FromLocale("");
    return *FSettings;
  }
  void Set(const TFormatSettings& ASettings) {
    std::lock_guard lock(FLock);
    FSettings = ASettings;
  }

 private:
  std::mutex FLock;
  std::optional<TFormatSettings> FSettings;
};

TUserFormatSettingsService& UserSettingsService() {
  // Built on the first call, which C++ makes thread-safe, so it does not depend on the order of
  // static initialisation.
  static TUserFormatSettingsService service;
  return service;
}
}  // namespace

TFormatSettings TFormatSettings::Invariant() { return {}; }

// Fills only number and currency fields; dates keep their defaults. With every number unset the
// result is CurrencyFormat 0 and NegCurrFormat 1, "-$1", not the default "($1)".
TFormatSettings TFormatSettings::FromConventions(const TLocaleConventions& AConventions) {
  TFormatSettings result;
  result.DecimalSeparator = SeparatorOf(AConventions.DecimalPoint, u'.');
  // The fallback is no grouping rather than the default comma, since an empty text means the
  // locale does not group digits.
  result.ThousandSeparator = SeparatorOf(AConventions.ThousandsSeparator, u'\0');
  result.CurrencyString = UTF8ToString(AConventions.CurrencySymbol);
  if (Said(AConventions.FracDigits)) result.CurrencyDecimals = static_cast<uint8_t>(AConventions.FracDigits);
  const bool positivePrecedes = !Said(AConventions.PositiveSymbolPrecedes) || AConventions.PositiveSymbolPrecedes != 0;
  const bool positiveSpace = Said(AConventions.PositiveSeparatedBySpace) && AConventions.PositiveSeparatedBySpace != 0;
  result.CurrencyFormat = CurrencyFormatOf(positivePrecedes, positiveSpace);
  // A negative convention left unset follows the positive one, so the symbol stays on the same
  // side for both signs.
  const bool negativePrecedes =
      Said(AConventions.NegativeSymbolPrecedes) ? AConventions.NegativeSymbolPrecedes != 0 : positivePrecedes;
  const bool negativeSpace =
      Said(AConventions.NegativeSeparatedBySpace) ? AConventions.NegativeSeparatedBySpace != 0 : positiveSpace;
  const int signPosition = Said(AConventions.NegativeSignPosition) ? AConventions.NegativeSignPosition : 1;
  result.NegCurrFormat = NegCurrFormatOf(negativePrecedes, negativeSpace, signPosition);
  return result;
}

namespace {

// One strftime conversion as format tokens; ASeparator stands for the date or time separator.
std::u16string_view TokensOf(char AConversion) {
  // Minutes become "nn" because "mm" is the month. An unlisted conversion yields nothing and so
  // drops out of the format.
  switch (AConversion) {
    case 'd': return u"dd";
    case 'e': return u"d";
    case 'm': return u"mm";
    case 'y': return u"yy";
    case 'Y': return u"yyyy";
    case 'H': case 'I': return u"hh";
    case 'k': case 'l': return u"h";
    case 'M': return u"nn";
    case 'S': return u"ss";
    case 'p': return u"ampm";
    case 'b': case 'h': return u"mmm";
    case 'B': return u"mmmm";
    case 'a': return u"ddd";
    case 'A': return u"dddd";
    case 'D': return u"mm/dd/yy";
    case 'T': return u"hh:nn:ss";
    case 'R': return u"hh:nn";
    case 'r': return u"hh:nn:ss ampm";
    default: return u"";
  }
}

// A strftime format as format tokens: the first literal character between conversions becomes the
// separator ("/" or ":" in the result), other literal text is quoted.
UnicodeString ConvertFormat(const UnicodeString& AFormat, Char ASeparatorToken, Char& ASeparator) {
  UnicodeString result;
  bool separatorFound = false;
  for (size_t i = 0; i < AFormat.size(); ++i) {
    const Char c = AFormat[i];
    if (c == u'%' && i + 1 < AFormat.size()) {
      Char conversion = AFormat[++i];
      // Skips flags and modifiers, so "%-d" and "%Od" both read as "d". The bound keeps a format
      // ending in a modifier from being read past its end.
      while ((conversion == u'E' || conversion == u'O' || conversion == u'-' || conversion == u'_' || conversion == u'0') &&
             i + 1 < AFormat.size())
        conversion = AFormat[++i];
      if (conversion == u'%') {
        result += u"'%'";
      } else if (conversion < 0x80) {
        // The check for ASCII matters because the cast would cut U+0164 down to "d".
        result += TokensOf(static_cast<char>(conversion));
      }
    } else if (!separatorFound && c != u' ' && c != u',') {
      // Space and comma never become the separator. "%d.%m.%Y" gives "dd/mm/yyyy" with ASeparator
      // "."; in "%d. %m. %Y" the spaces are quoted instead. ASeparator stays untouched when no
      // literal qualifies, as with "%T".
      separatorFound = true;
      ASeparator = c;
      result += ASeparatorToken;
    } else if (separatorFound && c == ASeparator) {
      result += ASeparatorToken;
    } else {
      result += u'"';
      result += c;
      result += u'"';
    }
  }
  return result;
}

}  // namespace

void TFormatSettings::SetDateTexts(const TLocaleDateTexts& ATexts) {
  auto set = [](UnicodeString& ATarget, const std::string& AText) {
    if (!AText.empty()) ATarget = UTF8ToString(AText);
  };
  for (size_t i = 0; i < 12; ++i) {
    set(ShortMonthNames[i], ATexts.ShortMonthNames[i]);
    set(LongMonthNames[i], ATexts.LongMonthNames[i]);
  }
  for (size_t i = 0; i < 7; ++i) {
    set(ShortDayNames[i], ATexts.ShortDayNames[i]);
    set(LongDayNames[i], ATexts.LongDayNames[i]);
  }
  set(TimeAMString, ATexts.AM);
  set(TimePMString, ATexts.PM);
  if (!ATexts.DateFormat.empty()) {
    ShortDateFormat = ConvertFormat(UTF8ToString(ATexts.DateFormat), u'/', DateSeparator);
    // The long form names the day and the month, in the short form's order.
    const size_t day = ShortDateFormat.find(u'd'), month = ShortDateFormat.find(u'm'), year = ShortDateFormat.find(u'y');
    // "yyyy/mm/dd" has year 0, month 5, day 8 and takes the first form; "dd/mm/yyyy" has day 0,
    // month 3 and takes the last. A letter not found is npos, which compares as the largest
    // position.
    if (year < month && month < day)
      LongDateFormat = u"yyyy mmmm d, dddd";
    else if (month < day)
      LongDateFormat = u"dddd, mmmm d, yyyy";
    else
      LongDateFormat = u"dddd, d mmmm yyyy";
  }
  if (!ATexts.TimeFormat.empty()) {
    LongTimeFormat = ConvertFormat(UTF8ToString(ATexts.TimeFormat), u':', TimeSeparator);
    // The short form is the long one without seconds. Searching for ":ss" also works for a locale
    // that writes "%H.%M.%S", since ConvertFormat has already put ":" in place of the dot.
    ShortTimeFormat = LongTimeFormat;
    if (const size_t seconds = ShortTimeFormat.find(u":ss"); seconds != UnicodeString::npos)
      ShortTimeFormat.erase(seconds, 3);
  }
}

TFormatSettings TFormatSettings::FromLocale(const std::string& ALocaleName) {
  // A locale object of our own: reading it leaves the process's locale alone and is thread-safe.
  // Its character type tells the code set of its texts, which need not be UTF-8.
  locale_t locale =
      newlocale(LC_CTYPE_MASK | LC_NUMERIC_MASK | LC_MONETARY_MASK | LC_TIME_MASK, ALocaleName.c_str(),
                static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return Invariant();
  // Frees the locale on every way out, exceptions included.
  const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> guard(locale, &freelocale);
  const std::string codeSet = LangInfoText(CODESET, locale);
  try {
    // Goes from the locale's code set through UTF-16 to UTF-8, the form FromConventions and
    // SetDateTexts expect.
    const auto text = [&](nl_item AItem) { return UTF8Encode(CodeSetToString(LangInfoText(AItem, locale), codeSet)); };
    TFormatSettings result = FromConventions({
        .DecimalPoint = text(RADIXCHAR),
        .ThousandsSeparator = text(THOUSEP),
        .CurrencySymbol = text(CURRENCY_SYMBOL),
        .FracDigits = LangInfoNumber(FRAC_DIGITS, locale),
        .PositiveSymbolPrecedes = LangInfoNumber(P_CS_PRECEDES, locale),
        .PositiveSeparatedBySpace = LangInfoNumber(P_SEP_BY_SPACE, locale),
        .NegativeSymbolPrecedes = LangInfoNumber(N_CS_PRECEDES, locale),
        .NegativeSeparatedBySpace = LangInfoNumber(N_SEP_BY_SPACE, locale),
        .NegativeSignPosition = LangInfoNumber(N_SIGN_POSN, locale),
    });
    TLocaleDateTexts dates;
    dates.DateFormat = text(D_FMT);
    dates.TimeFormat = text(T_FMT);
    dates.AM = text(AM_STR);
    dates.PM = text(PM_STR);
    for (int i = 0; i < 12; ++i) {
      dates.ShortMonthNames[static_cast<size_t>(i)] = text(static_cast<nl_item>(ABMON_1 + i));
      dates.LongMonthNames[static_cast<size_t>(i)] = text(static_cast<nl_item>(MON_1 + i));
    }
    for (int i = 0; i < 7; ++i) {
      // ABDAY_1 and DAY_1 are Sunday, which matches the Sunday-first arrays.
      dates.ShortDayNames[static_cast<size_t>(i)] = text(static_cast<nl_item>(ABDAY_1 + i));
      dates.LongDayNames[static_cast<size_t>(i)] = text(static_cast<nl_item>(DAY_1 + i));
    }
    result.SetDateTexts(dates);
    return result;
  } catch (const EEncodingError&) {
    // One unreadable text discards everything gathered so far, so the result never mixes locale
    // and invariant values.
    return Invariant();  // a code set we cannot read
  }
}

TFormatSettings UserFormatSettings() { return UserSettingsService().Get(); }

// Replaces the stored copy whether or not it has been read; called before the first read, it keeps
// the environment from being consulted at all.
void SetUserFormatSettingsForTesting(const TFormatSettings& ASettings) { UserSettingsService().Set(ASettings); }
