/*
 * Compiles formulas with the shared math factory and checks the value with its type, the syntax
 * and arithmetic errors, constant folding and the number format. Outcome reduces a formula to one
 * string, either "Type value" through Describe or "Class: message" from a caught exception, so
 * that one table can hold both. The tables of values and of arithmetic errors run unfolded and
 * folded, because folding moves the calculation from Evaluate into Compile. Random numbers and
 * user settings are state outside the factory: the tests seed the first and restore the second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Random.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Expressions.Math.h"

namespace {
// What evaluating a text gave: the value as "Type value", or the exception's class and message.
std::string Describe(const Variant& V) {
  // The type is part of the result because the text alone hides it: "2 ^ 3 ^ 2" is the Double 64,
  // which prints just like an Integer 64.
  return UTF8Encode(VarTypeAsText(V.VarType())) + " " + UTF8Encode(VarToStr(V));
}

std::string Outcome(std::u16string_view AText, bool AOptimize) {
  try {
    TOwned<TZRLExpression> expression = TZRLMathExpressionFactory::Instance()->Compile(AText, AOptimize);
    return Describe(expression->Evaluate(nullptr));
  } catch (const Exception& E) {
    return UTF8Encode(E.ClassName()) + ": " + UTF8Encode(E.Message());
  }
}
}  // namespace

TEST(MathExpressions, EvaluatesByPriorityGroupingAndTheFormOfMinus) {
  // Numbers that tell the groupings apart: "2 ^ 3 ^ 2" is 8 ^ 2 = 64, from the right it would be 2
  // ^ 9 = 512; "10 - 4 - 3" would be 9. Comparisons rank level with "+", so "2 > 1 + 1" is 1 + 1 =
  // 2, where a tighter "+" would give 0. Round takes a half to the even neighbour, hence 2 for 2.5
  // but 4 for 3.5. The words and, or and xor work on bits: 6 and 3 is 110 and 011, which leaves
  // 010 = 2.
  struct {
    std::u16string_view Text;
    std::string Expected;
  } const rows[] = {
      {u"2 + 3 * 4", "Integer 14"},
      {u"2 ^ 3 ^ 2", "Double 64"},  // left grouping
      {u"-2 ^ 2", "Double -4"},     // the power binds tighter than the unary minus
      {u"10 - 4 - 3", "Integer 3"},
      {u"- - 3", "Integer 3"},       // unary operators group from the right
      {u"2 * (-3)", "Integer -6"},
      {u"7 div 2", "Integer 3"},
      {u"7 mod 2", "Integer 1"},
      {u"7 / 2", "Double 3.5"},
      {u"1 + 2 > 2", "Integer 1"},   // (1 + 2) > 2
      {u"2 > 1 + 1", "Integer 2"},   // (2 > 1) + 1
      {u"3 >= 3", "Integer 1"},
      {u"3 <= 2", "Integer 0"},
      {u"2 <> 2", "Integer 0"},
      {u"'a' <> 2", "Integer 1"},
      {u"'file2' < 'file10'", "Integer 1"},  // texts compare in natural order
      {u"1.5E3", "Double 1500"},
      {u"2147483648.0", "Double 2147483648"},
      {u"If(1 > 2, 10, 20)", "Integer 20"},
      {u"Max(2, 2)", "Double 2"},
      {u"Min(3, 1)", "Double 1"},
      {u"Round(2.5)", "Int64 2"},
      {u"Round(3.5)", "Int64 4"},
      {u"Trunc(-1.7)", "Int64 -1"},
      {u"abs(-2)", "Double 2"},  // names ignore the case of ASCII letters
      {u"LogN(2, 8)", "Double 3"},
      {u"Power(2, 10)", "Double 1024"},
      {u"1 or 2", "Integer 3"},
      {u"6 and 3", "Integer 2"},
      {u"6 xor 3", "Integer 5"},
      {u"not 0", "Integer 1"},
      {u"not 5", "Integer 0"},
      {u"not ''", "Boolean True"},
      {u"'ab' + 'cd'", "UnicodeString abcd"},
      {u"\"a)b,c\" + 'd'", "UnicodeString a)b,cd"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Outcome(row.Text, false), row.Expected) << UTF8Encode(row.Text);
    EXPECT_EQ(Outcome(row.Text, true), row.Expected) << UTF8Encode(row.Text) << " (folded)";
  }
}

TEST(MathExpressions, RejectsWhatIsNoFormula) {
  const std::string unexpected = "EZRLExpressionCompiler: Syntax Error: unexpected token";
  // Compare these with the accepted forms in the table above. A minus after another operator needs
  // brackets, as in "2 * (-3)"; the exponent sign is a capital E only; and 2147483647 is the
  // largest integer literal, while "2147483648.0" passes because the point makes it a Double.
  struct {
    std::u16string_view Text;
    std::string Expected;
  } const rows[] = {
      {u"2 * -3", "EZRLExpressionCompiler: Syntax Error: function \"*\" has too small arguments\r\n"
                  "Token: \"-\", Scan Cursor: \"3\""},
      {u"+5", unexpected + "\r\nToken: \"+\", Scan Cursor: \"5\""},  // no unary plus
      {u"1.5e3", unexpected + "\r\nToken: \"\", Scan Cursor: \"e3\""},  // the cursor is at the fault
      {u"1.2.3", unexpected + "\r\nToken: \"\", Scan Cursor: \".3\""},
      {u".5", unexpected + "\r\nToken: \".\", Scan Cursor: \"5\""},
      {u"2147483648", unexpected},  // an integer must fit 32 bits; nothing is left to show
      {u"1E", unexpected},
      {u"", "EZRLExpressionCompiler: Syntax Error: expression is invalid"},
      {u"1 2", "EZRLExpressionCompiler: Syntax Error: expression is invalid"},
      {u"(1", "EZRLExpressionCompiler: Syntax Error: unequal brackets"},
      {u"1)", "Exception: Stack is empty"},
      {u"x + 1", unexpected + "\r\nToken: \"x\", Scan Cursor: \" + 1\""},
      {u"Abs", "EZRLExpressionCompiler: Syntax Error: function \"Abs\" has too small arguments"},
      {u"Abs(1, 2)", "EZRLExpressionCompiler: Syntax Error: function \"Abs\" has too many arguments"},
      {u"Max(1, 2", "EZRLExpressionCompiler: Syntax Error: unequal brackets"},
      {u"'open", unexpected + "\r\nToken: \"'\", Scan Cursor: \"open\""},
  };
  for (const auto& row : rows) EXPECT_EQ(Outcome(row.Text, false), row.Expected) << UTF8Encode(row.Text);
}

TEST(MathExpressions, ArithmeticErrorsRaiseTheirDefinedExceptionFoldedOrNot) {
  // Which exception arises depends on the operation: "/" by zero raises EZeroDivide, 0/0
  // EInvalidOp, and the integer operators div and mod EDivByZero. LogN(1, 5) divides by Ln(1) = 0
  // and so counts as a division by zero. Power(10, 400) exceeds the largest Double, about 1.8E308,
  // and Round(1E300) does not fit into an Int64, whose limit is about 9.2E18.
  struct {
    std::u16string_view Text;
    std::string Expected;
  } const rows[] = {
      {u"1/0", "EZeroDivide: Floating point division by zero"},
      {u"0/0", "EInvalidOp: Invalid floating point operation"},
      {u"Ln(0)", "EInvalidOp: Invalid floating point operation"},
      {u"Ln(-1)", "EInvalidOp: Invalid floating point operation"},
      {u"Log10(0)", "EInvalidOp: Invalid floating point operation"},
      {u"LogN(1, 5)", "EZeroDivide: Floating point division by zero"},
      {u"Exp(1000)", "EOverflow: Floating point overflow"},
      {u"Power(10, 400)", "EOverflow: Floating point overflow"},
      {u"Power(0, -1)", "EZeroDivide: Floating point division by zero"},
      {u"(-8) ^ 0.5", "EInvalidOp: Invalid floating point operation"},
      {u"1E308 * 10.0", "EOverflow: Floating point overflow"},
      {u"7 div 0", "EDivByZero: Division by zero"},
      {u"7 mod 0", "EDivByZero: Division by zero"},
      {u"Round(1E300)", "EInvalidOp: Invalid floating point operation"},
      {u"Trunc(-1E300)", "EInvalidOp: Invalid floating point operation"},
      {u"Abs('INF')", "EInvalidOp: Invalid floating point operation"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Outcome(row.Text, false), row.Expected) << UTF8Encode(row.Text);
    EXPECT_EQ(Outcome(row.Text, true), row.Expected) << UTF8Encode(row.Text) << " (folded)";
  }
  // "and" does not evaluate its second operand after a 0, but folding evaluates constants early.
  EXPECT_EQ(Outcome(u"0 and 1/0", false), "Integer 0");
  EXPECT_EQ(Outcome(u"0 and 1/0", true), "EZeroDivide: Floating point division by zero");
}

TEST(MathExpressions, FoldsConstantsButNeverRandom) {
  TZRLMathExpressionFactory* factory = TZRLMathExpressionFactory::Instance();
  // Folding goes from the inside out: Abs(-1) becomes 1, then 1 + 1 becomes 2, and a single
  // constant remains as the root.
  TOwned<TZRLExpression> folded = factory->Compile(u"Abs(-1) + 1", true);
  EXPECT_TRUE(Is<TZRLExpressionElementConstant>(folded->Root()));
  EXPECT_EQ(folded->ToString(), u"2");
  // Unfolded, the tree keeps its shape, and ToString sets a space after the unary minus.
  EXPECT_EQ(factory->Compile(u"Abs(-1) + 1", false)->ToString(), u"Abs(- 1) + 1");

  TOwned<TZRLExpression> random = factory->Compile(u"Random + (1 - 1)", true);
  // Only the constant side is folded, 1 - 1 to 0. Random stays a call, and with it the sum that
  // contains it.
  EXPECT_EQ(random->ToString(), u"Random + 0");
  RandSeed(1);
  const double first = random->Evaluate(nullptr).AsDouble();
  const double second = random->Evaluate(nullptr).AsDouble();
  EXPECT_NE(first, second);
  // The same seed restarts the sequence, so the first draw must come back. That shows each
  // evaluation drawing from the generator, with no draw spent during Compile.
  RandSeed(1);
  EXPECT_EQ(random->Evaluate(nullptr).AsDouble(), first);
}

TEST(MathExpressions, TextsUseTheUserSettingsWhileToStringStaysInvariant) {
  // A copy is taken before the change, as the settings apply to whatever runs later in this
  // process, and the other tests expect results such as "3.5" with a point.
  const TFormatSettings original = UserFormatSettings();
  TFormatSettings comma = TFormatSettings::Invariant();
  comma.DecimalSeparator = u',';
  SetUserFormatSettingsForTesting(comma);
  // A number meets a text as text, in the form the user reads.
  EXPECT_EQ(Outcome(u"1.5 = '1,5'", false), "Integer 1");
  TZRLMathExpressionFactory* factory = TZRLMathExpressionFactory::Instance();
  // The text of a tree compiles back: its constants are written with ".".
  EXPECT_EQ(factory->Compile(u"(1 + 2.5) * (-(3 - 1))", false)->ToString(), u"(1 + 2.5) * (- (3 - 1))");
  // The folded constant is a calculated value, not a piece of the source text, and it too is
  // written with "." although the user's separator is now a comma.
  EXPECT_EQ(factory->Compile(u"2.5 * 3", true)->ToString(), u"7.5");
  SetUserFormatSettingsForTesting(original);
}
