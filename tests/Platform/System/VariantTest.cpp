// The rules of docs/variant.md, one row per rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>

#include "Platform/System/Generics.h"
#include "Platform/System/Object.h"
#include "Platform/System/Unicode.h"
#include "Platform/System/Variant.h"

namespace {
// How a row ends when it does not give a value.
enum class TRaise { Nothing, TypeCast, Overflow, InvalidOp, ZeroDivide, InvalidFloat, DivByZero, FloatOverflow };

struct TOutcome {
  Variant Value;
  TRaise Raise = TRaise::Nothing;
  template <class T>
  requires std::constructible_from<Variant, T> TOutcome(T AValue) : Value(std::move(AValue)) {}
  TOutcome(TRaise ARaise) : Raise(ARaise) {}
};

const char* RaiseName(TRaise ARaise) {
  switch (ARaise) {
    case TRaise::Nothing: return "nothing";
    case TRaise::TypeCast: return "EVariantTypeCastError";
    case TRaise::Overflow: return "EVariantOverflowError";
    case TRaise::InvalidOp: return "EVariantInvalidOpError";
    case TRaise::ZeroDivide: return "EZeroDivide";
    case TRaise::InvalidFloat: return "EInvalidOp";
    case TRaise::DivByZero: return "EDivByZero";
    case TRaise::FloatOverflow: return "EOverflow";
  }
  return "?";
}

std::string Describe(const Variant& V) {
  std::string text = UTF8Encode(VarTypeAsText(V.VarType()));
  if (V.IsEmpty() || V.IsNull()) return text;
  if (V.IsObject()) return text + " " + std::to_string(reinterpret_cast<uintptr_t>(V.AsObject()));
  if (V.IsStr()) return text + " \"" + UTF8Encode(V.AsString()) + "\"";
  if (V.VarType() == varUInt64) return text + " " + std::to_string(V.AsUInt64());
  if (V.IsOrdinal()) return text + " " + std::to_string(V.AsInt64());
  return text + " " + std::to_string(V.AsDouble());
}

// Same type and same value (Null and Empty are only a type).
bool Same(const Variant& A, const Variant& B) {
  if (A.VarType() != B.VarType()) return false;
  if (A.IsEmpty() || A.IsNull()) return true;
  if (A.IsObject()) return A.AsObject() == B.AsObject();
  if (A.IsStr()) return A.AsString() == B.AsString();
  if (A.VarType() == varUInt64) return A.AsUInt64() == B.AsUInt64();
  if (A.IsOrdinal()) return A.AsInt64() == B.AsInt64();
  if (A.VarType() == varCurrency) return A.AsCurrency() == B.AsCurrency();
  const double a = A.AsDouble(), b = B.AsDouble();
  return a == b || (std::isnan(a) && std::isnan(b));
}

TRaise Run(const std::function<Variant()>& AAction, Variant& AResult) {
  try {
    AResult = AAction();
    return TRaise::Nothing;
  } catch (const EVariantTypeCastError&) {
    return TRaise::TypeCast;
  } catch (const EVariantOverflowError&) {
    return TRaise::Overflow;
  } catch (const EVariantInvalidOpError&) {
    return TRaise::InvalidOp;
  } catch (const EZeroDivide&) {
    return TRaise::ZeroDivide;
  } catch (const EInvalidOp&) {
    return TRaise::InvalidFloat;
  } catch (const EDivByZero&) {
    return TRaise::DivByZero;
  } catch (const EOverflow&) {
    return TRaise::FloatOverflow;
  }
}

void Expect(const std::function<Variant()>& AAction, const TOutcome& AExpected, const std::string& ARow) {
  Variant result;
  const TRaise raised = Run(AAction, result);
  if (AExpected.Raise != TRaise::Nothing || raised != TRaise::Nothing) {
    EXPECT_EQ(RaiseName(raised), std::string(RaiseName(AExpected.Raise))) << ARow;
    return;
  }
  EXPECT_TRUE(Same(result, AExpected.Value))
      << ARow << ": got " << Describe(result) << ", expected " << Describe(AExpected.Value);
}

Variant Cy(int64_t AScaled) { return Currency::FromScaled(AScaled); }
Variant Date(double ADays) { return Variant::FromDateTime(ADays); }

class TThing : public TObject {
  ZRL_CLASS(TThing, TObject)

 public:
  UnicodeString ToString() const override { return u"a thing"; }
};
ZRL_IMPLEMENT_CLASS(TThing)

TThing thing1, thing2;
TObject* const obj1 = &thing1;
TObject* const obj2 = &thing2;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(Variant, Conversions) {
  struct {
    Variant Value;
    TVarType Target;
    TOutcome Expected;
  } const rows[] = {
      // Empty is the zero of every type; Null converts to nothing but Null.
      {Variant(), varInteger, 0},
      {Variant(), varDouble, 0.0},
      {Variant(), varBoolean, false},
      {Variant(), varUString, u""},
      {Variant(), varObject, static_cast<TObject*>(nullptr)},
      {Variant::Null(), varInteger, TRaise::TypeCast},
      {Variant::Null(), varUString, TRaise::TypeCast},
      {Variant::Null(), varNull, Variant::Null()},
      // Asking for Empty never raises.
      {Variant::Null(), varEmpty, Variant()},
      {obj1, varEmpty, Variant()},
      // Booleans: True is -1 as a number.
      {true, varInteger, -1},
      {true, varDouble, -1.0},
      {true, varUString, u"True"},
      {false, varUString, u"False"},
      // Floats to integers round half to even and must fit.
      {2.5, varInteger, 2},
      {3.5, varInteger, 4},
      {-2.5, varInteger, -2},
      {2.4999, varInteger, 2},
      {1e10, varInteger, TRaise::Overflow},
      {1e10, varInt64, int64_t{10000000000}},
      {kNaN, varInteger, TRaise::Overflow},
      {1e39, varSingle, TRaise::Overflow},
      // Any number that is not 0 is True.
      {0.7, varBoolean, true},
      {0.0, varBoolean, false},
      {-3, varBoolean, true},
      // Integers keep their value or raise.
      {int64_t{5000000000}, varInteger, TRaise::Overflow},
      {std::numeric_limits<uint64_t>::max(), varInt64, TRaise::Overflow},
      {-1, varLongWord, TRaise::Overflow},
      {-1, varUInt64, TRaise::Overflow},
      {300, varByte, TRaise::Overflow},
      {-128, varShortInt, int8_t{-128}},
      {4294967295u, varInt64, int64_t{4294967295}},
      // Currency has four decimals; floats round to them half to even.
      {Cy(25000), varInteger, 2},
      {Cy(35000), varInteger, 4},
      {Cy(12345), varDouble, 1.2345},
      {1.23456, varCurrency, Cy(12346)},
      {7, varCurrency, Cy(70000)},
      {1e15, varCurrency, TRaise::Overflow},
      // Dates are days.
      {Date(2.5), varDouble, 2.5},
      {3, varDate, Date(3)},
      // Object references are neither numbers nor texts; as text they show the object.
      {obj1, varInteger, TRaise::TypeCast},
      {obj1, varBoolean, TRaise::TypeCast},
      {obj1, varUString, u"a thing"},
      {static_cast<TObject*>(nullptr), varUString, u""},
      {5, varObject, TRaise::TypeCast},
      // Texts are read as numbers (invariant settings): integer texts exactly, float texts rounded.
      {u"12", varInteger, 12},
      {u"$FF", varInteger, 255},
      {u"2.5", varInteger, 2},
      {u"3.5", varInteger, 4},
      {u"abc", varInteger, TRaise::TypeCast},
      {u"18446744073709551615", varUInt64, std::numeric_limits<uint64_t>::max()},
      {u"10000000000000000001", varUInt64, uint64_t{10000000000000000001u}},
      {u"1.5", varDouble, 1.5},
      {u"1,5", varDouble, TRaise::TypeCast},
      {u"abc", varDouble, TRaise::TypeCast},
      {u"", varDouble, TRaise::TypeCast},
      {Variant::Null(), varDouble, TRaise::TypeCast},
      {obj1, varDouble, TRaise::TypeCast},
      {u"1.23456", varCurrency, Cy(12346)},
      {u"true", varBoolean, true},
      {u"FALSE", varBoolean, false},
      {u"0", varBoolean, false},
      {u"0.5", varBoolean, true},
      {u"yes", varBoolean, TRaise::TypeCast},
      {u"2024-02-29", varDate, Date(45351)},
      {u"2024-02-29 06:00:00", varDate, Date(45351.25)},
      {u"3.5", varDate, Date(3.5)},
      {u"2024-02-30", varDate, TRaise::TypeCast},
      // Numbers as text: exact, "." as decimal separator, Single at its own precision.
      {42, varUString, u"42"},
      {int64_t{-5000000000}, varUString, u"-5000000000"},
      {std::numeric_limits<uint64_t>::max(), varUString, u"18446744073709551615"},
      {1.5, varUString, u"1.5"},
      {1e20, varUString, u"1E20"},
      {0.1f, varUString, u"0.1"},
      {Cy(15000), varUString, u"1.5"},
      {Cy(-12345), varUString, u"-1.2345"},
      {Cy(70000), varUString, u"7"},
      {Date(45351.25), varUString, u"2024-02-29 06:00:00"},
      {Date(45351), varUString, u"2024-02-29"},
      {Date(-693593), varUString, u"0001-01-01"},
      {Date(2958465.5), varUString, u"9999-12-31 12:00:00"},
      // Days outside the years 1..9999 have no date text.
      {Date(-693594), varUString, TRaise::Overflow},
      {Date(2958466), varUString, TRaise::Overflow},
      {Date(1e300), varUString, TRaise::Overflow},
      {Date(kNaN), varUString, TRaise::Overflow},
  };
  for (const auto& row : rows) {
    const std::string name = Describe(row.Value) + " as " + UTF8Encode(VarTypeAsText(row.Target));
    Expect([&] { return row.Value.AsType(row.Target); }, row.Expected, name);
    // The form that does not raise agrees: nothing where AsDouble raises.
    if (row.Target == varDouble) {
      double tried = -7;
      const bool converted = row.Value.TryAsDouble(tried);
      EXPECT_EQ(converted, row.Expected.Raise == TRaise::Nothing) << name;
      if (converted && row.Expected.Raise == TRaise::Nothing) {
        EXPECT_EQ(tried, row.Expected.Value.AsDouble()) << name;
      }
    }
  }

  EXPECT_EQ(VarToStr(Variant::Null()), u"");
}

TEST(Variant, TextWithGivenSettings) {
  TFormatSettings comma = TFormatSettings::Invariant();
  comma.DecimalSeparator = u',';
  EXPECT_EQ(Variant(1.5).AsString(comma), u"1,5");
  EXPECT_EQ(VarToStr(Cy(15000), comma), u"1,5");
  EXPECT_EQ(Variant(u"1,5").AsDouble(comma), 1.5);
  EXPECT_THROW(Variant(u"1.5").AsDouble(comma), EVariantTypeCastError);
  EXPECT_EQ(Variant(u"1.5").AsDouble(), 1.5);  // without settings: the invariant ones
}

TEST(Variant, Arithmetic) {
  constexpr int32_t maxInt = std::numeric_limits<int32_t>::max();
  constexpr int32_t minInt = std::numeric_limits<int32_t>::min();
  constexpr int64_t maxInt64 = std::numeric_limits<int64_t>::max();
  constexpr int64_t minInt64 = std::numeric_limits<int64_t>::min();
  constexpr uint64_t maxUInt64 = std::numeric_limits<uint64_t>::max();
  const auto add = [](const Variant& A, const Variant& B) { return A + B; };
  const auto sub = [](const Variant& A, const Variant& B) { return A - B; };
  const auto mul = [](const Variant& A, const Variant& B) { return A * B; };
  const auto div = [](const Variant& A, const Variant& B) { return A / B; };
  using TBinary = std::function<Variant(const Variant&, const Variant&)>;
  struct {
    const char* Operator;
    TBinary Operation;
    Variant A, B;
    TOutcome Expected;
  } const rows[] = {
      // Integers stay Integer and grow to Int64 when the result does not fit.
      {"+", add, 2, 3, 5},
      {"+", add, maxInt, 1, int64_t{2147483648}},
      {"-", sub, minInt, 1, int64_t{-2147483649}},
      {"*", mul, 65536, 65536, int64_t{4294967296}},
      {"+", add, uint8_t{200}, uint8_t{100}, 300},
      {"+", add, 4294967295u, 1, int64_t{4294967296}},
      {"+", add, int64_t{1}, 1, int64_t{2}},
      {"+", add, maxInt64, 1, TRaise::Overflow},
      {"*", mul, maxUInt64, 2, TRaise::Overflow},
      {"+", add, maxUInt64, 0, maxUInt64},
      {"-", sub, uint64_t{1}, 2, int64_t{-1}},
      // Booleans count as -1 and 0; Empty as 0, or as "" beside a text.
      {"+", add, true, 1, 0},
      {"+", add, Variant(), 5, 5},
      {"+", add, Variant(), Variant(), 0},
      {"+", add, u"ab", Variant(), u"ab"},
      // Two texts are joined.
      {"+", add, u"ab", u"cd", u"abcd"},
      // A float makes the result Double; Single too.
      {"+", add, 1, 0.5, 1.5},
      {"+", add, 0.5f, 0.25f, 0.75},
      {"*", mul, 3, 0.5, 1.5},
      // Currency stays exact.
      {"+", add, Cy(15000), 1, Cy(25000)},
      {"*", mul, Cy(15000), Cy(15000), Cy(22500)},
      {"*", mul, Cy(1), Cy(5000), Cy(0)},  // 0.00005 rounds to the even 0.0000
      {"+", add, Cy(15000), 0.25, 1.75},
      // A date plus or minus days is a date; the difference of two dates is days.
      {"+", add, Date(10), 1, Date(11)},
      {"+", add, 1.5, Date(10), Date(11.5)},
      {"-", sub, Date(11), Date(10), 1.0},
      {"*", mul, Date(2), 2, 4.0},
      // Null wins; objects cannot compute.
      {"+", add, Variant::Null(), 1, Variant::Null()},
      {"*", mul, u"ab", Variant::Null(), Variant::Null()},
      {"+", add, obj1, 1, TRaise::InvalidOp},
      {"+", add, u"ab", obj1, TRaise::InvalidOp},
      // Division is always Double.
      {"/", div, 7, 2, 3.5},
      {"/", div, 6, 3, 2.0},
      {"/", div, 1, 0, TRaise::ZeroDivide},
      {"/", div, 0, 0, TRaise::InvalidFloat},
      {"/", div, u"0", 0.0, TRaise::InvalidFloat},
      // No infinity or NaN comes out: finite operands that overflow raise, non-finite ones are invalid.
      {"*", mul, 1e308, 10, TRaise::FloatOverflow},
      {"+", add, 1.7e308, 1.7e308, TRaise::FloatOverflow},
      {"/", div, 1e308, 1e-10, TRaise::FloatOverflow},
      {"*", mul, Date(1e308), 10, TRaise::FloatOverflow},
      {"+", add, kInf, 1, TRaise::InvalidFloat},
      {"*", mul, kNaN, 0, TRaise::InvalidFloat},
      {"/", div, 1, kInf, TRaise::InvalidFloat},
      {"-", sub, u"INF", 1, TRaise::InvalidFloat},
      // Integer division and remainder truncate toward zero, on the operands' integer values.
      {"div", VarIntDiv, 7, 2, 3},
      {"div", VarIntDiv, -7, 2, -3},
      {"mod", VarMod, -7, 2, -1},
      {"mod", VarMod, 7, -2, 1},
      {"div", VarIntDiv, 7.5, 2, 4},  // 7.5 rounds to 8
      {"div", VarIntDiv, 7, 0, TRaise::DivByZero},
      {"mod", VarMod, 7, 0, TRaise::DivByZero},
      {"div", VarIntDiv, minInt64, -1, TRaise::Overflow},
      {"div", VarIntDiv, int64_t{10}, 3, int64_t{3}},
      // Logic: two Booleans give a Boolean, anything else the bits of the integers.
      {"and", VarAnd, true, false, false},
      {"or", VarOr, true, false, true},
      {"xor", VarXor, true, true, false},
      {"and", VarAnd, 12, 10, 8},
      {"or", VarOr, 12, 3, 15},
      {"xor", VarXor, 12, 10, 6},
      {"and", VarAnd, true, 3, 3},
      {"and", VarAnd, Variant::Null(), true, Variant::Null()},
      // A text operand is read as a number (Double), or as an integer for the integer operations.
      {"+", add, u"1", 2, 3.0},
      {"-", sub, u"10", u"4", 6.0},
      {"*", mul, u"2", u"3", 6.0},
      {"+", add, u"abc", 1, TRaise::TypeCast},
      {"div", VarIntDiv, u"7", 2, 3},
      {"and", VarAnd, u"12", 10, 8},
  };
  for (const auto& row : rows)
    Expect([&] { return row.Operation(row.A, row.B); }, row.Expected,
           Describe(row.A) + " " + row.Operator + " " + Describe(row.B));
}

TEST(Variant, UnaryOperations) {
  const auto neg = [](const Variant& A) { return -A; };
  using TUnary = std::function<Variant(const Variant&)>;
  struct {
    const char* Operator;
    TUnary Operation;
    Variant A;
    TOutcome Expected;
  } const rows[] = {
      {"-", neg, 5, -5},
      {"-", neg, std::numeric_limits<int32_t>::min(), int64_t{2147483648}},
      {"-", neg, std::numeric_limits<int64_t>::min(), TRaise::Overflow},
      {"-", neg, uint64_t{5}, int64_t{-5}},
      {"-", neg, 1.5, -1.5},
      {"-", neg, 1.5f, -1.5f},
      {"-", neg, Cy(15000), Cy(-15000)},
      {"-", neg, Date(2), Date(-2)},
      {"-", neg, true, 1},
      {"-", neg, Variant(), 0},
      {"-", neg, Variant::Null(), Variant::Null()},
      {"-", neg, u"1.5", -1.5},
      {"-", neg, kInf, TRaise::InvalidFloat},
      {"-", neg, std::numeric_limits<float>::quiet_NaN(), TRaise::InvalidFloat},
      {"-", neg, obj1, TRaise::InvalidOp},
      {"not", VarNot, true, false},
      {"not", VarNot, 0, -1},
      {"not", VarNot, 5, -6},
      {"not", VarNot, uint64_t{0}, std::numeric_limits<uint64_t>::max()},
      {"not", VarNot, Variant::Null(), Variant::Null()},
      {"not", VarNot, obj1, TRaise::InvalidOp},
  };
  for (const auto& row : rows)
    Expect([&] { return row.Operation(row.A); }, row.Expected, std::string(row.Operator) + " " + Describe(row.A));
}

TEST(Variant, Comparison) {
  struct {
    Variant A, B;
    TVariantRelationship Expected;
    TRaise Raise = TRaise::Nothing;
  } const rows[] = {
      // Empty and Null equal only themselves, and are not less or greater than anything.
      {Variant(), Variant(), vrEqual},
      {Variant::Null(), Variant::Null(), vrEqual},
      {Variant(), Variant::Null(), vrNotEqual},
      {Variant::Null(), 0, vrNotEqual},
      {0, Variant(), vrNotEqual},
      {Variant(), u"", vrNotEqual},
      // Numbers by value, whatever their types.
      {1, 2, vrLessThan},
      {2, 1.5, vrGreaterThan},
      {uint8_t{5}, int64_t{5}, vrEqual},
      {std::numeric_limits<uint64_t>::max(), int64_t{-1}, vrGreaterThan},
      {Cy(15000), 1.5, vrEqual},
      {Date(3), 3, vrEqual},
      {kNaN, 1, vrNotEqual},
      {kNaN, kNaN, vrNotEqual},
      // Booleans as -1 and 0.
      {true, false, vrLessThan},
      {true, -1, vrEqual},
      // Texts ordinally, by UTF-16 code unit.
      {u"abc", u"abd", vrLessThan},
      {u"B", u"a", vrLessThan},
      {u"ab", u"ab", vrEqual},
      {u"10", u"9", vrLessThan},
      // A text against a number is read as a number, against a Boolean as a Boolean.
      {u"10", 9, vrGreaterThan},
      {9.5, u"10", vrLessThan},
      {u"True", true, vrEqual},
      {u"0", false, vrEqual},
      {u"abc", 1, vrNotEqual, TRaise::TypeCast},
      {2.5, u"", vrNotEqual, TRaise::TypeCast},
      {u"yes", true, vrNotEqual, TRaise::TypeCast},
      // Object references by identity only.
      {obj1, obj1, vrEqual},
      {obj1, obj2, vrNotEqual},
      {obj1, Variant(), vrNotEqual},
      {obj1, 1, vrNotEqual, TRaise::InvalidOp},
      {u"x", obj1, vrNotEqual, TRaise::InvalidOp},
  };
  for (const auto& row : rows) {
    const std::string name = Describe(row.A) + " vs " + Describe(row.B);
    // The form that does not raise answers nothing exactly where VarCompareValue raises.
    const std::optional<TVariantRelationship> tried = VarTryCompareValue(row.A, row.B);
    EXPECT_EQ(tried, row.Raise == TRaise::Nothing ? std::optional(row.Expected) : std::nullopt) << name;
    if (row.Raise != TRaise::Nothing) {
      Expect(
          [&] {
            VarCompareValue(row.A, row.B);
            return Variant();
          },
          row.Raise, name);
    } else {
      EXPECT_EQ(VarCompareValue(row.A, row.B), row.Expected) << name;
    }
  }
}

TEST(Variant, DefaultComparisonAgreesWithItsHash) {
  using TComparison = TDefaultComparison<Variant>;
  const Variant values[] = {
      Variant(), Variant::Null(), true, false, u"True", u"true", u"False",   u"1",        u" 1", u"-1",
      u"0",      u"abc",          u"",  -1,    0,       1,       int64_t{1}, uint64_t{1}, 1.0,   -0.0,
      Cy(10000), Date(1),         kNaN, obj1,  obj2,
  };
  for (const Variant& a : values) {
    for (const Variant& b : values) {
      SCOPED_TRACE(Describe(a) + " against " + Describe(b));
      EXPECT_EQ(TComparison::Compare(a, b), -TComparison::Compare(b, a));
      if (TComparison::Equals(a, b)) {
        EXPECT_EQ(TComparison::GetHashCode(a), TComparison::GetHashCode(b));
      }
    }
  }
  // True would otherwise equal both texts, which differ from each other.
  EXPECT_FALSE(TComparison::Equals(true, u"True"));
  EXPECT_FALSE(TComparison::Equals(true, u"1"));
  EXPECT_FALSE(TComparison::Equals(u"True", u"1"));
  EXPECT_TRUE(TComparison::Equals(true, -1));
}
