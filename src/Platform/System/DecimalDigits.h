#pragma once
// The decimal value number text works on: a finite double rounded to 15 significant digits, the
// digits it shows. Every further rounding (to a number of decimals or of significant digits) is
// done on these digits, halves away from zero, so 1.005 shown with two decimals is 1.01.
// Shared by the float routines of NumberText and Format; not for other callers.

#include <string>
#include <string_view>

#include "Platform/System/Types.h"

struct TDecimalDigits {
  static constexpr int kSignificantDigits = 15;

  bool Negative = false;
  std::string Digits;  // '0'..'9' without leading or trailing zeros; empty for zero
  int Exponent = 0;    // the value is 0.Digits times ten to the power of Exponent

  // AValue must be finite. Negative zero is zero.
  static TDecimalDigits Of(double AValue);

  bool IsZero() const { return Digits.empty(); }
  // Keeps ACount leading digits (none or fewer makes the value zero or one unit of the last kept
  // place), rounding the rest half away from zero.
  void RoundToLength(int ACount);
  void RoundToDecimals(int ADecimals) { RoundToLength(Exponent + ADecimals); }
  // The digits before the decimal point ("" below one) and the digit at a place after it.
  std::string IntegerDigits() const;
  char DecimalDigit(int AIndex) const;
  // How many digits follow the decimal point before the trailing zeros.
  int DecimalCount() const;
};

// Appends ASCII digits (and signs) to a UTF-16 text.
void AppendDigits(UnicodeString& AOut, std::string_view ADigits);

// "NAN", "INF" or "-INF" for a value that is not finite; empty otherwise.
UnicodeString NonFiniteText(double AValue);

// The general form: fixed notation unless the value needs more than APrecision digits before the
// point or is below 0.0001, then scientific with a bare exponent ("1E20", "1.5E-7").
UnicodeString GeneralFloatText(double AValue, int APrecision, Char ADecimalSeparator);

// Digits with AThousandSeparator (none when u'\0') between each group of three.
UnicodeString GroupedDigits(std::string_view ADigits, Char AThousandSeparator);

// The unsigned fixed form of ADecimal, which is already rounded: integer digits (at least "0"),
// then ADecimals digits after the separator.
UnicodeString FixedDigitsText(const TDecimalDigits& ADecimal, int ADecimals, Char ADecimalSeparator,
                              Char AThousandSeparator);
