/*
 * Runs the mask formatter over tables of mask, arguments and expected text. Rows that should
 * succeed go through CheckCases, which formats each one under the given settings and reports a
 * raised Exception as a failure of that row. Masks that do not suit their arguments are expected
 * to raise EConvertError, with one message for a mismatch and another for a missing argument. The
 * last test puts similar questions to FormatFits, which sees argument kinds only and answers with
 * a bool.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Unicode.h"

namespace {
// Owns nothing: the views and the argument list point at storage of the calling expression, so a
// row is good only until the CheckCases call returns.
struct TCase {
  std::u16string_view Format;
  std::initializer_list<TVarRec> Args;
  std::u16string_view Text;
};

// The Exception is caught inside the loop so that a row that raises is reported and the rows after
// it still run.
void CheckCases(std::initializer_list<TCase> ACases, const TFormatSettings& ASettings = TFormatSettings::Invariant()) {
  for (const TCase& c : ACases) {
    SCOPED_TRACE(UTF8Encode(c.Format));
    try {
      EXPECT_EQ(Format(c.Format, c.Args, ASettings), c.Text);
    } catch (const Exception& E) {
      ADD_FAILURE() << UTF8Encode(E.Message());
    }
  }
}

// The two currency numbers choose the pattern. Format 3 puts the symbol after the amount with a
// space, "1.234,50 €", and negative format 8 does the same behind a leading minus.
TFormatSettings GermanStyle() {
  TFormatSettings settings;
  settings.DecimalSeparator = u',';
  settings.ThousandSeparator = u'.';
  settings.CurrencyString = u"\u20AC";
  settings.CurrencyFormat = 3;
  settings.NegCurrFormat = 8;
  return settings;
}
}  // namespace

// Precision is the least number of digits and does not count the sign; width is applied afterwards
// to the whole text. So "%6.3d" with -7 makes "007", then "-007", then two blanks in front to
// reach six characters.
TEST(Format, Integers) {
  const UnicodeString text = u"x";
  CheckCases({
      {u"%d", {42}, u"42"},
      {u"%d items", {-42}, u"-42 items"},
      {u"%5d|", {42}, u"   42|"},
      {u"%-5d|", {42}, u"42   |"},
      {u"%.3d", {7}, u"007"},
      {u"%.3d", {-7}, u"-007"},
      {u"%6.3d", {-7}, u"  -007"},
      {u"%d", {std::numeric_limits<int64_t>::min()}, u"-9223372036854775808"},
      {u"%d", {std::numeric_limits<uint64_t>::max()}, u"18446744073709551615"},
      {u"%u", {-1}, u"4294967295"},  // a 32-bit value is read as unsigned 32 bits
      {u"%u", {int64_t{-1}}, u"18446744073709551615"},
      {u"%u", {uint32_t{4000000000u}}, u"4000000000"},
      {u"%x", {255}, u"FF"},
      {u"%.4x", {255}, u"00FF"},
      {u"%x", {-1}, u"FFFFFFFF"},
      {u"%x", {int64_t{-1}}, u"FFFFFFFFFFFFFFFF"},
      {u"%D %X", {1, 10}, u"1 A"},  // the type letter in either case
      {u"X: %d, Y: %d", {-3, 4}, u"X: -3, Y: 4"},
  });
}

// For text, precision is a maximum: "%.2s" cuts "abcdef" to "ab". A null character pointer counts
// as empty text, and a pointer is shown as hex digits padded with zeros to 16.
TEST(Format, TextAndPointers) {
  const UnicodeString name = u"Tavu";
  int anything = 0;
  CheckCases({
      {u"%s", {u"abc"}, u"abc"},
      {u"[%s]", {name}, u"[Tavu]"},
      {u"%s", {std::u16string_view(u"view")}, u"view"},
      {u"%s%s", {Char(u'a'), static_cast<const char16_t*>(nullptr)}, u"a"},
      {u"%.2s", {u"abcdef"}, u"ab"},
      {u"%6s|%-6s|", {u"ab", u"cd"}, u"    ab|cd    |"},
      {u"100%%", {}, u"100%"},
      {u"%p", {reinterpret_cast<const void*>(uintptr_t{0x1234})}, u"0000000000001234"},
      {u"%p", {nullptr}, u"0000000000000000"},
  });
  // The address differs from run to run, so only its length can be checked.
  EXPECT_EQ(Format(u"%p", {&anything}).size(), 16u);
}

// A star takes its number from the argument list ahead of the value. "%*.*f" with 6, 1, 2.25 reads
// width 6 and precision 1, rounds to "2.3" and pads with three blanks.
TEST(Format, IndexesAndStars) {
  CheckCases({
      {u"%1:s %0:s", {u"a", u"b"}, u"b a"},
      {u"%1:s %s %0:s", {u"a", u"b", u"c"}, u"b c a"},  // counting goes on after an index
      {u"%0:s-%0:s", {u"a"}, u"a-a"},
      {u"%*d|", {5, 42}, u"   42|"},
      {u"%-*d|", {4, 1}, u"1   |"},
      {u"%.*f", {1, 2.25}, u"2.3"},
      {u"%*.*f", {size_t{6}, 1, 2.25}, u"   2.3"},
  });
}

// Halves round away from zero on the decimal form: 1.005 is stored slightly below that value and
// still gives 1.01. With "%e" and "%g" precision counts significant digits, not decimals, so
// "%.3e" shows 1.23. "%.3g" keeps 123.45 fixed as 123, but 1234.5 has four integer digits and
// turns into 1.23E3.
TEST(Format, Floats) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  CheckCases({
      {u"%f", {1.5}, u"1.50"},
      {u"%f", {1.5f}, u"1.50"},
      {u"%.0f", {2.5}, u"3"},
      {u"%.2f", {1.005}, u"1.01"},
      {u"%.1f", {-0.04}, u"0.0"},  // rounds to zero: no minus sign
      {u"%.1f", {-0.05}, u"-0.1"},
      {u"%1.1f", {12.345}, u"12.3"},
      {u"%.30f", {0.5}, u"0.500000000000000000"},  // at most 18 decimals
      {u"%f", {1e20}, u"100000000000000000000.00"},
      {u"%n", {1234567.891}, u"1,234,567.89"},
      {u"%.0n", {-1234.5}, u"-1,235"},
      {u"%e", {1234.5}, u"1.23450000000000E+003"},
      {u"%.3e", {-0.00012345}, u"-1.23E-004"},
      {u"%.1e", {9.96}, u"1E+001"},
      {u"%e", {0.0}, u"0.00000000000000E+000"},
      {u"%.3e", {1e300}, u"1.00E+300"},
      {u"%g", {0.5}, u"0.5"},
      {u"%g", {1e20}, u"1E20"},
      {u"%.3g", {1234.5}, u"1.23E3"},
      {u"%.3g", {123.45}, u"123"},
      {u"%m", {1234.5}, u"\u00A41,234.50"},
      {u"%m", {-1234.5}, u"(\u00A41,234.50)"},
      {u"%.0m", {2.5}, u"\u00A43"},
      {u"%8.2f|", {nan}, u"     NAN|"},
  });
}

// "%f" takes only the decimal separator from the settings, while "%n" and "%m" group thousands as
// well.
TEST(Format, FloatsFollowTheSettings) {
  CheckCases(
      {
          {u"%.2f", {1234.5}, u"1234,50"},
          {u"%n", {1234.5}, u"1.234,50"},
          {u"%g", {1.5e-7}, u"1,5E-7"},
          {u"%m", {1234.5}, u"1.234,50 \u20AC"},
          {u"%m", {-1234.5}, u"-1.234,50 \u20AC"},
      },
      GermanStyle());
}

// Kinds are not converted into each other: an integer is refused by "%f" and "%s", and a Boolean
// or a character by "%d". A width or precision taken through a star must be an integer, not
// negative and within limits.
TEST(Format, MismatchesRaise) {
  struct TBad {
    std::u16string_view Format;
    std::initializer_list<TVarRec> Args;
  };
  // Brace initialisation of the array keeps the argument lists alive as long as the array itself.
  // The last row's precision, 2^40, has 32 zero low bits, so narrowing it before the range check
  // would let it pass as 0.
  const TBad cases[] = {
      {u"%d", {u"x"}},
      {u"%d", {1.5}},
      {u"%d", {true}},
      {u"%d", {Char(u'1')}},
      {u"%s", {1}},
      {u"%s", {true}},
      {u"%f", {1}},
      {u"%p", {1}},
      {u"%z", {1}},
      {u"%", {1}},
      {u"%5", {1}},
      {u"%.", {1}},
      {u"%:d", {1}},
      {u"%*d", {u"5", 1}},
      {u"%*d", {-5, 1}},
      {u"%99999d", {1}},
      {u"%.*d", {int64_t{1} << 40, 1}},
  };
  for (const TBad& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Format));
    try {
      Format(c.Format, c.Args);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), u"Format '" + UnicodeString(c.Format) + u"' invalid or incompatible with argument");
    }
  }
}

// In "%*d" the star uses up the single argument as the width, which leaves none for the value.
TEST(Format, MissingArgumentsRaise) {
  for (const std::u16string_view format : {u"%d %d", u"%2:d", u"%*d"}) {
    SCOPED_TRACE(UTF8Encode(format));
    try {
      Format(format, {1});
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), u"No argument for format '" + UnicodeString(format) + u"'");
    }
  }
}

// A fit is exact: each kind given must be used by the mask, and repeating an index is fine. "%1:s"
// with two texts fails because the first is never shown, while "%0:s %0:s" fits a single text.
TEST(Format, FitCheckAnswersWhetherAMaskTakesItsArgumentsWithoutRaising) {
  using K = TVarRec::TKind;
  // Kinds carry no values, so "%*d" with two integers fits here although Format raises when the
  // width turns out to be -5.
  struct {
    std::u16string_view Mask;
    std::initializer_list<K> Kinds;
    bool Fits;
  } const rows[] = {
      {u"%s", {K::vtUnicodeString}, true},
      {u"%s px", {K::vtUnicodeString}, true},
      {u"%d", {K::vtUnicodeString}, false},
      {u"%d", {K::vtInteger}, true},
      {u"50%", {K::vtInteger}, false},  // cut off
      {u"50%", {}, false},
      {u"%s %s", {K::vtUnicodeString}, false},
      {u"%s", {K::vtUnicodeString, K::vtUnicodeString}, false},  // the second is never shown
      {u"%%s", {K::vtUnicodeString}, false},
      {u"%%s", {}, true},
      {u"%.1f", {K::vtExtended}, true},
      {u"%.1f", {K::vtInteger}, false},
      {u"%.0f %%", {K::vtExtended}, true},
      {u"%f %f", {K::vtExtended}, false},
      {u"%", {}, false},
      {u"%*d", {K::vtInteger, K::vtInteger}, true},
      {u"%.*f", {K::vtInteger, K::vtExtended}, true},
      {u"%*d", {K::vtUnicodeString, K::vtInteger}, false},
      {u"%*d", {K::vtInteger}, false},
      {u"%0:s %0:s", {K::vtUnicodeString}, true},
      {u"%1:s", {K::vtUnicodeString, K::vtUnicodeString}, false},
      {u"%q", {K::vtInteger}, false},
      {u"%99999d", {K::vtInteger}, false},
      {u"plain", {}, true},
  };
  for (const auto& row : rows) EXPECT_EQ(FormatFits(row.Mask, row.Kinds), row.Fits) << UTF8Encode(row.Mask);
}
