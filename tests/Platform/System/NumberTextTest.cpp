/*
 * Checks the conversions between numbers and text in both directions, mostly through tables of
 * input and expected result. For parsing, the Try form says whether a text is accepted, and the
 * raising and default-value forms are then held to the same answer. Floating point parsing is also
 * compared bit for bit with std::from_chars on generated texts. The last tables cover the picture
 * strings of FormatFloat and the separators taken from the settings.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"

namespace {
// Traces and std::string concatenation need narrow text, so the UTF-16 inputs pass through here.
std::string Utf8(std::u16string_view AText) { return UTF8Encode(AText); }

// Swaps the roles of comma and point, so a separator fixed in the code instead of read from the
// settings shows up as a wrong result.
TFormatSettings GermanStyle() {
  TFormatSettings settings;
  settings.DecimalSeparator = u',';
  settings.ThousandSeparator = u'.';
  return settings;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

// The second argument asks for words; without it true is -1, not 1.
TEST(NumberText, BoolToStrInWordsOrAsTheNumberATrueIs) {
  EXPECT_EQ(BoolToStr(true, true), u"True");
  EXPECT_EQ(BoolToStr(false, true), u"False");
  EXPECT_EQ(BoolToStr(true), u"-1");
  EXPECT_EQ(BoolToStr(false), u"0");
}

// The argument's own type decides how it is read: 4000000000 as uint32_t would come out negative
// if it passed through int32_t. The minimum values matter because their magnitude does not fit the
// same signed type, so negating them first would overflow.
TEST(NumberText, IntToStrCoversEveryWidth) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-42), u"-42");
  EXPECT_EQ(IntToStr(std::numeric_limits<int32_t>::min()), u"-2147483648");
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), u"-9223372036854775808");
  EXPECT_EQ(IntToStr(std::numeric_limits<uint64_t>::max()), u"18446744073709551615");
  EXPECT_EQ(IntToStr(uint32_t{4000000000u}), u"4000000000");
  EXPECT_EQ(IntToStr(int8_t{-5}), u"-5");
}

// The second argument is a minimum digit count, and zero still gives one digit. Types narrower
// than 32 bits are widened with their sign first, which is why int16_t -1 shows eight F's and not
// four.
TEST(NumberText, IntToHexPadsAndShowsTwosComplement) {
  EXPECT_EQ(IntToHex(0, 0), u"0");
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  EXPECT_EQ(IntToHex(0xABCDE, 2), u"ABCDE");  // never cut
  EXPECT_EQ(IntToHex(-1, 2), u"FFFFFFFF");    // a 32-bit integer shows its 32 bits
  EXPECT_EQ(IntToHex(int16_t{-1}, 0), u"FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-1}, 0), u"FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(uint64_t{0x8000000000000000u}, 20), u"00008000000000000000");
}

// Decimal text is checked against the signed range, hex text against the number of bits.
// "$FFFFFFFF" fills 32 bits and reads as -1, "$100000000" needs a 33rd and is refused, and leading
// zeros do not count towards the limit.
TEST(NumberText, StrToIntCases) {
  struct TCase {
    std::u16string_view Text;
    bool Valid;
    int32_t Value;
  };
  // The value in a refused row is a filler and is not compared.
  const TCase cases[] = {
      {u"0", true, 0},
      {u"123", true, 123},
      {u"-123", true, -123},
      {u"+7", true, 7},
      {u"007", true, 7},
      {u"   42", true, 42},  // leading blanks are skipped...
      {u"42 ", false, 0},    // ...trailing ones are not
      {u"\t42", false, 0},   // a blank is a space only
      {u"", false, 0},
      {u" ", false, 0},
      {u"-", false, 0},
      {u"12a", false, 0},
      {u"1 2", false, 0},
      {u"1.0", false, 0},
      {u"1e3", false, 0},
      {u"\u0663", false, 0},  // digits of other scripts are not digits here
      {u"$FF", true, 255},
      {u"$ff", true, 255},
      {u"0x1F", true, 31},
      {u"0X1f", true, 31},
      {u"-$10", true, -16},
      {u" +0x10", true, 16},
      {u"x10", false, 0},
      {u"$", false, 0},
      {u"0x", false, 0},
      {u"$G", false, 0},
      {u"$FFFFFFFF", true, -1},  // hex digits are the bit pattern
      {u"$80000000", true, std::numeric_limits<int32_t>::min()},
      {u"$000000000000FF", true, 255},
      {u"$100000000", false, 0},
      {u"2147483647", true, 2147483647},
      {u"2147483648", false, 0},
      {u"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {u"-2147483649", false, 0},
      {u"99999999999999999999", false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.Text));
    // No row expects -99, so a value still at -99 after a successful parse means that nothing was
    // written.
    int32_t value = -99;
    EXPECT_EQ(TryStrToInt(c.Text, value), c.Valid);
    if (c.Valid) {
      EXPECT_EQ(value, c.Value);
      EXPECT_EQ(StrToInt(c.Text), c.Value);
    } else {
      // The same text must fail in all three forms: false from the Try form, the default from the
      // Def form and an exception from the plain one.
      EXPECT_EQ(StrToIntDef(c.Text, -99), -99);
      EXPECT_THROW(StrToInt(c.Text), EConvertError);
    }
  }
}

// Same rules with 64 bits. The sign is applied after the hex digits are read, so
// "-0x7fffffffffffffff" is one above the minimum, and "$10000000000000000" fails because it needs
// 65 bits.
TEST(NumberText, StrToInt64Cases) {
  struct TCase {
    std::u16string_view Text;
    bool Valid;
    int64_t Value;
  };
  const TCase cases[] = {
      {u"2147483648", true, 2147483648},
      {u"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {u"9223372036854775808", false, 0},
      {u"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
      {u"-9223372036854775809", false, 0},
      {u"$FFFFFFFFFFFFFFFF", true, -1},
      {u"$10000000000000000", false, 0},
      {u"  -0x7fffffffffffffff", true, -std::numeric_limits<int64_t>::max()},
      {u"12 ", false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.Text));
    int64_t value = -99;
    EXPECT_EQ(TryStrToInt64(c.Text, value), c.Valid);
    if (c.Valid)
      EXPECT_EQ(StrToInt64(c.Text), c.Value);
    else
      EXPECT_EQ(StrToInt64Def(c.Text, -99), -99);
  }
}

// 10000000000000000001 lies between the signed and the unsigned maximum, so it fails in any parser
// that goes through int64_t.
TEST(NumberText, TryStrToUInt64Cases) {
  struct TCase {
    std::u16string_view Text;
    bool Valid;
    uint64_t Value;
  };
  const TCase cases[] = {
      {u"18446744073709551615", true, std::numeric_limits<uint64_t>::max()},
      {u"10000000000000000001", true, 10000000000000000001u},
      {u" +0x8000000000000000", true, 0x8000000000000000u},
      {u"18446744073709551616", false, 0},
      {u"-1", false, 0},
      {u"-0", false, 0},  // no minus sign at all
      {u"1 ", false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.Text));
    uint64_t value = 99;
    EXPECT_EQ(TryStrToUInt64(c.Text, value), c.Valid);
    // A refused text must leave the caller's variable as it was, here 99.
    EXPECT_EQ(value, c.Valid ? c.Value : 99);
  }
}

TEST(NumberText, StrToIntNamesTheText) {
  // FAIL returns from the test at once, so the handler below is reached only by a raised
  // exception.
  try {
    StrToInt64(u"12abc");
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"'12abc' is not a valid integer value");
  }
}

// The value is rounded to 15 significant digits and trailing zeros are dropped, so 0.1 + 0.2,
// stored as 0.30000000000000004, shows as 0.3. Fixed notation covers up to 15 integer digits and
// goes down to 0.0001; 1E15 and 1E-5 are the first powers of ten beyond it on either side.
// Negative zero loses its sign.
TEST(NumberText, FloatToStrCases) {
  struct TCase {
    double Value;
    std::u16string_view Text;
  };
  const TCase cases[] = {
      {0.0, u"0"},
      {-0.0, u"0"},
      {1, u"1"},
      {-1.5, u"-1.5"},
      {0.1, u"0.1"},
      {0.1 + 0.2, u"0.3"},  // 15 significant digits hide the binary noise
      {1.0 / 3, u"0.333333333333333"},
      {2.0 / 3, u"0.666666666666667"},
      {1234.5, u"1234.5"},
      {9.9999999999999991, u"10"},
      {100000000000000, u"100000000000000"},  // 15 integer digits are still fixed
      {999999999999999, u"999999999999999"},
      {1e15, u"1E15"},  // 16 are not
      {123456789012345678.0, u"1.23456789012346E17"},
      {1e20, u"1E20"},
      {-2.5e21, u"-2.5E21"},
      {0.0001, u"0.0001"},
      {0.00012345, u"0.00012345"},
      {0.00001, u"1E-5"},
      {1.5e-7, u"1.5E-7"},
      {1.7976931348623157e308, u"1.79769313486232E308"},
      {4.9406564584124654e-324, u"4.94065645841247E-324"},
      // Exactly half a unit of the 15th digit: away from zero, not to even.
      {100000000000000.5, u"100000000000001"},
      {100000000000002.5, u"100000000000003"},
      {kNaN, u"NAN"},
      {kInf, u"INF"},
      {-kInf, u"-INF"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(FloatToStr(c.Value), c.Text);
  }
  EXPECT_EQ(FloatToStr(-1.5, GermanStyle()), u"-1,5");
  EXPECT_EQ(FloatToStr(1.5e-7, GermanStyle()), u"1,5E-7");
}

// Blanks are allowed on both sides here, while the integer parsers take them only in front. The
// mantissa needs at least one digit, before or after the separator, and an exponent letter needs
// digits after it. Too small a number becomes zero but too large a one is refused, and a zero
// mantissa stays zero whatever its exponent.
TEST(NumberText, StrToFloatCases) {
  struct TCase {
    std::u16string_view Text;
    bool Valid;
    double Value;
  };
  const TCase cases[] = {
      {u"1.5", true, 1.5},
      {u"  -1.5  ", true, -1.5},  // blanks on both sides
      {u"+2", true, 2},
      {u".5", true, 0.5},
      {u"5.", true, 5},
      {u"0.1", true, 0.1},
      {u"1e3", true, 1000},
      {u"1E-3", true, 0.001},
      {u"-1.5e+3", true, -1500},
      {u"1.5E-7", true, 1.5e-7},
      {u"123456789012345678901234567890", true, 123456789012345678901234567890.0},
      {u"1.7976931348623157e308", true, 1.7976931348623157e308},
      {u"1e-400", true, 0},  // too small for a double: zero
      {u"0e999999999999999999999", true, 0},
      {u"1e400", false, 0},  // too large: not a number we can hold
      {u"1e99999999999999999999", false, 0},
      {u"", false, 0},
      {u" ", false, 0},
      {u".", false, 0},
      {u"-", false, 0},
      {u"e3", false, 0},
      {u"1e", false, 0},
      {u"1e+", false, 0},
      {u"1,5", false, 0},  // only the settings' separator
      {u"1,000", false, 0},
      {u"1.5.2", false, 0},
      {u"1 5", false, 0},
      {u"\t1", false, 0},
      {u"0x10", false, 0},
      {u"$10", false, 0},
      {u"INFINITY", false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.Text));
    double value = -99;
    EXPECT_EQ(TryStrToFloat(c.Text, value), c.Valid);
    if (c.Valid)
      EXPECT_EQ(value, c.Value);
    else
      EXPECT_EQ(StrToFloatDef(c.Text, -99), -99);
  }
}

// The loop compares texts and not values, because 15 digits are too few to tell every double from
// its neighbours. What must hold is that writing, reading and writing again gives the same text.
TEST(NumberText, StrToFloatReadsWhatFloatToStrWrites) {
  double value = 0;
  // NaN is unequal to itself, so it needs isnan where the infinities can be compared directly.
  ASSERT_TRUE(TryStrToFloat(u"NAN", value));
  EXPECT_TRUE(std::isnan(value));
  EXPECT_EQ(StrToFloat(u"inf"), kInf);
  EXPECT_EQ(StrToFloat(u" -INF "), -kInf);
  for (const double v : {0.1, -1234.5678, 1e20, 1.5e-7, 123456789012345.0, 4.94065645841247E-324}) {
    EXPECT_EQ(FloatToStr(StrToFloat(FloatToStr(v))), FloatToStr(v));
  }
  // The settings' separator replaces the point instead of being accepted beside it.
  EXPECT_EQ(StrToFloat(u"1,5", GermanStyle()), 1.5);
  EXPECT_FALSE(TryStrToFloat(u"1.5", value, GermanStyle()));
}

// The fixed seed gives the same texts on each run, so a failure can be repeated.
TEST(NumberText, StrToFloatGivesTheBitsFromCharsGives) {
  // Digit counts and exponents on both sides of the exact short path's limits (53 bits, 1e22).
  std::mt19937_64 random(5);
  // Each text has an optional minus, up to 20 digits on each side of the point and, about half the
  // time, an exponent from -30 to 30.
  for (int n = 0; n < 50000; ++n) {
    std::string text = random() % 2 ? "-" : "";
    const int integerDigits = static_cast<int>(random() % 21);
    const int fractionDigits = static_cast<int>(random() % 21);
    for (int k = 0; k < integerDigits; ++k) text += static_cast<char>('0' + random() % 10);
    // Without this a draw of no digits on both sides would leave an empty text, a lone minus or a
    // bare exponent, none of which is a number.
    if (integerDigits == 0) text += '0';
    if (fractionDigits > 0) text += '.';
    for (int k = 0; k < fractionDigits; ++k) text += static_cast<char>('0' + random() % 10);
    if (random() % 2) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    double expected = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
    // Guards the generator: a text that std::from_chars does not read to its end would give no
    // valid expectation.
    ASSERT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    double value = 0;
    ASSERT_TRUE(TryStrToFloat(UTF8ToString(text), value)) << text;
    // Comparing bits tells -0.0 from 0.0, which == treats as equal. ASSERT stops at the first
    // difference instead of reporting up to 50000.
    ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << text;
  }
  // The largest exact mantissa and one past it.
  EXPECT_EQ(StrToFloat(u"9007199254740992e22"), 9007199254740992e22);
  // This is 2^53 + 1, which no double can hold. It lies halfway between 2^53 and 2^53 + 2 and goes
  // to the even mantissa, 9007199254740992, just as the literal does.
  EXPECT_EQ(StrToFloat(u"9007199254740993"), 9007199254740993.0);
  EXPECT_EQ(StrToFloat(u"-0.000e5"), 0.0);
  // The comparison above also passes for +0.0, so the sign is checked on its own.
  EXPECT_TRUE(std::signbit(StrToFloat(u"-0.000e5")));
}

// Under the default settings the comma is no separator, and the message quotes the text as it was
// given.
TEST(NumberText, StrToFloatNamesTheText) {
  try {
    StrToFloat(u"1,5");
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"'1,5' is not a valid floating point value");
  }
}

// A picture has up to three sections, for positive, negative and zero, and the choice is made
// after rounding: -0.01 under "0.0;(0.0);'zero'" becomes zero and takes the third. Without a third
// section, zero uses the first. Digits fill the placeholders from the right, so literals may stand
// among them and "00-00" turns 1234 into "12-34".
TEST(NumberText, FormatFloatCases) {
  struct TCase {
    std::u16string_view Format;
    double Value;
    std::u16string_view Text;
  };
  // In scientific pictures the placeholders before the point set how many integer digits are
  // shown, so "00.0E+0" writes 1234 as 12.3E+2. Rounding can carry into the exponent: 9.999 with
  // two decimals becomes 10.00 and is written as 1.00E+0001.
  const TCase cases[] = {
      // Rounding: half away from zero on the value's 15-digit decimal form.
      {u"0", 2.5, u"3"},
      {u"0", -2.5, u"-3"},
      {u"0", 0.4999, u"0"},
      {u"0.00", 1.005, u"1.01"},
      {u"0.00", 2.675, u"2.68"},
      {u"0.0 k", 1.25, u"1.3 k"},
      {u"0.0 k", 2.5, u"2.5 k"},
      {u"0.0 k", 3.15, u"3.2 k"},
      {u"0.0", 9.96, u"10.0"},
      // Placeholders.
      {u"000", 7, u"007"},
      {u"000", 1234, u"1234"},  // more digits than placeholders: all shown
      {u"#", 0, u""},
      {u"#.##", 0.5, u".5"},
      {u"0.##", 1, u"1"},
      {u"0.##", 1.5, u"1.5"},
      {u"0.00##", 1.5, u"1.50"},
      {u"0.00######", 1.23456789, u"1.23456789"},
      {u"#0.#", 0.04, u"0"},
      {u"00-00", 1234, u"12-34"},
      {u"0.0.0", 1.25, u"1.25"},  // only the first point counts
      {u".00", 1.5, u"1.50"},
      {u"0", 1e20, u"100000000000000000000"},
      {u"0.00", 123456789012345678.0, u"123456789012346000.00"},
      // Thousands.
      {u"#,##0.00", 1234567.891, u"1,234,567.89"},
      {u"#,##0", 123, u"123"},
      {u"#,##0", 0, u"0"},
      {u"#,##0", -1234, u"-1,234"},
      {u"#,#", 1234567, u"1,234,567"},
      {u"0,000", 1000, u"1,000"},
      // Scientific.
      {u"0.00E+00", 1234.5, u"1.23E+03"},
      {u"0.00E-00", 1234.5, u"1.23E03"},
      {u"0.00e-00", 0.0012345, u"1.23e-03"},
      {u"0.0E+0", 0, u"0.0E+0"},
      {u"00.0E+0", 1234, u"12.3E+2"},
      {u"0.##E+000", 1e100, u"1E+100"},
      {u"0.00E+0000000", 9.999, u"1.00E+0001"},  // four exponent digits at most
      // Literal text.
      {u"'#'0", 5, u"#5"},
      {u"\"a;b\"0", 5, u"a;b5"},
      {u"0\" m\"", 12, u"12 m"},
      {u"'unclosed", 5, u"unclosed"},
      // Sections.
      {u"0.0;(0.0)", -1.5, u"(1.5)"},
      {u"0.0;(0.0)", 0, u"0.0"},
      {u"0.0;(0.0);'zero'", 0, u"zero"},
      {u"0.0;;'zero'", -1.5, u"-1.5"},        // an empty section falls back to the first
      {u"0.0;(0.0);'zero'", -0.01, u"zero"},  // rounds to zero: shown as zero
      {u"0.0", -0.01, u"0.0"},                // and never as "-0.0"
      {u"0.0;(0.0);'zero';ignored", 0, u"zero"},
      // The general form when there is no picture to follow.
      {u"", 1.5, u"1.5"},
      {u";(0)", 1e20, u"1E20"},
      {u";(0)", -2, u"(2)"},
      {u"0.00", kNaN, u"NAN"},
      {u"0.00", -kInf, u"-INF"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.Format) + " with " + std::to_string(c.Value));
    EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Text);
  }
}

// Comma and point in the picture are only roles; the characters written come from the settings. A
// null thousand separator turns grouping off even though the picture asks for it.
TEST(NumberText, FormatFloatUsesTheSettingsSeparators) {
  EXPECT_EQ(FormatFloat(u"#,##0.00", 1234.5, GermanStyle()), u"1.234,50");
  TFormatSettings ungrouped = GermanStyle();
  ungrouped.ThousandSeparator = u'\0';
  EXPECT_EQ(FormatFloat(u"#,##0.00", 1234.5, ungrouped), u"1234,50");
}
