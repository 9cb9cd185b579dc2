/*
 * Tests the expression engine through a tiny language: how arguments and operators are parsed,
 * registration and its errors, folding, the cache, the nesting limit and the shared instance. The
 * tiny factory registers functions that show their parameters or return fixed marks and hands its
 * texts to the math compiler, so the result reveals how a text was split and grouped. Each fixture
 * test has its own factory and thus its own counter and cache. The last two tests do without the
 * fixture and use the shared math factory and the describing objects directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Expressions.Math.h"

namespace {
// A tiny language on the formula compiler: "f" shows the parameters it got, "g" has two overloads,
// "Counter" depends on more than its parameters, "!" is a unary and "#" a binary operator.
class TTinyFactory : public TZRLCustomExpressionFactory {
  ZRL_CLASS(TTinyFactory, TZRLCustomExpressionFactory)

 public:
  void AfterConstruction() override {
    inherited::AfterConstruction();
    // The count -1 accepts any number of arguments. The "|" between the values makes empty ones
    // visible: "f(,)" gives "[|]", two empty parameters, while "f()" gives "[]", none.
    RegisterFunction(u"f", -1, TZRLExpressionEvalProc::FromCallable([](TObject* AContext, TZRLExpressionElements* P) {
                       UnicodeString text = u"[";
                       for (int32_t i = 0; i < P->Count(); ++i)
                         text += (i ? u"|" : u"") + VarToStr(P->Evaluate(i, AContext));
                       return Variant(text + u"]");
                     }));
    // The order of these two matters: the alias "h" below copies the first "g", so "h" takes one
    // argument and refuses two.
    RegisterFunction(u"g", 1, Constant(u"g1"));
    RegisterFunction(u"g", 2, Constant(u"g2"));
    // The final false keeps this function from being folded. Its value rises with each call, and a
    // constant made in Compile would freeze it.
    RegisterFunction(u"Counter", 0, TZRLExpressionEvalProc::FromCallable([this](TObject*, TZRLExpressionElements*) {
                       return Variant(++Calls);
                     }),
                     false);
    // The result leaves out the operand, so "! ! 1 # 2 # 3" shows how far "!" reaches:
    // "((neg#2)#3)" means it took the 1 alone; had it taken everything, only "neg" would remain.
    RegisterOperator(u"!", 1, Constant(u"neg"), 5);
    // The brackets in the result record the grouping: "2 # 3 # 4" from the left reads "((2#3)#4)".
    RegisterOperator(u"#", 2, TZRLExpressionEvalProc::FromCallable([](TObject* C, TZRLExpressionElements* P) {
                       return Variant(u"(" + VarToStr(P->Evaluate(0, C)) + u"#" + VarToStr(P->Evaluate(1, C)) + u")");
                     }),
                     5);
    RegisterAlias(u"h", u"g");
  }
  // The compiler is created for this factory, so it looks up names among the functions registered
  // above while reading numbers, quotes and brackets as in formulas.
  TOwned<TZRLExpressionCompiler> CreateCompiler() override { return MakeOwned<TZRLMathExpressionCompiler>(this); }

  // Reached from the tests, which check the registration errors.
  using inherited::RegisterAlias;
  using inherited::RegisterFunction;
  using inherited::RegisterOperator;

  int32_t Calls = 0;

 private:
  // The lambda keeps the pointer, not a copy of the text, so AText must outlive the factory;
  // string literals do. The parameters are never evaluated, and the result tells only which
  // overload was chosen.
  static TZRLExpressionEvalProc Constant(const char16_t* AText) {
    return TZRLExpressionEvalProc::FromCallable([AText](TObject*, TZRLExpressionElements*) { return Variant(AText); });
  }
};
ZRL_IMPLEMENT_CLASS(TTinyFactory)

std::string Outcome(TZRLCustomExpressionFactory* AFactory, std::u16string_view AText) {
  try {
    // Folding is off here, so a row shows parsing and plain evaluation only.
    return UTF8Encode(VarToStr(AFactory->Compile(AText, false)->Evaluate(nullptr)));
  } catch (const Exception& E) {
    return UTF8Encode(E.ClassName()) + ": " + UTF8Encode(E.Message());
  }
}

class ExpressionEngine : public ::testing::Test {
 protected:
  TOwned<TTinyFactory> Factory = MakeOwned<TTinyFactory>();
};
}  // namespace

TEST_F(ExpressionEngine, ParsesArgumentsByBracketCounting) {
  // A comma separates arguments only at the call's own bracket level. In "f(1, (2 # 3) # 4, f(4,
  // 5))" the last comma lies one level deeper, so the outer call gets three arguments, not four.
  struct {
    std::u16string_view Text;
    std::string Expected;
  } const rows[] = {
      {u"f()", "[]"},
      {u"f", "[]"},  // without brackets no parameters
      {u"f('a',)", "[a|]"},
      {u"f(,)", "[|]"},
      {u"f(1, (2 # 3) # 4, f(4, 5))", "[1|((2#3)#4)|[4|5]]"},
      {u"f('a,b', \"c)\")", "[a,b|c)]"},  // commas and brackets inside quotes do not count
      {u"g(1)", "g1"},
      {u"g(1, 2)", "g2"},  // the overload by the number of arguments
      {u"h(1)", "g1"},  // an alias copies the first function of that name, and that one only
      {u"h(1, 2)", "EZRLExpressionCompiler: Syntax Error: function \"h\" has too many arguments"},
      {u"G(1)", "g1"},
      {u"g(1, 2, 3)", "EZRLExpressionCompiler: Syntax Error: function \"g\" has too many arguments"},
      {u"g", "EZRLExpressionCompiler: Syntax Error: function \"g\" has too small arguments"},
      // A missing ")" is an error, also for a call that takes any number of arguments.
      {u"f(1,2", "EZRLExpressionCompiler: Syntax Error: unequal brackets"},
      {u"f(1,(2)", "EZRLExpressionCompiler: Syntax Error: unequal brackets"},
      {u"g(1", "EZRLExpressionCompiler: Syntax Error: unequal brackets"},
      {u"f(1))", "Exception: Stack is empty"},
      {u"! ! 1 # 2 # 3", "((neg#2)#3)"},  // binary operators group from the left
  };
  for (const auto& row : rows) EXPECT_EQ(Outcome(Factory.get(), row.Text), row.Expected) << UTF8Encode(row.Text);
}

TEST_F(ExpressionEngine, CompileErrorsQuoteTheTokenAndUpTo16CharactersLeft) {
  // The quoted rest in the first row is one space and 15 digits, 16 characters in all. In "1 x"
  // nothing follows the fault, so the second line of the message is missing altogether.
  struct {
    std::u16string_view Text;
    std::string Expected;
  } const rows[] = {
      {u"1 x 23456789012345678901",
       "EZRLExpressionCompiler: Syntax Error: unexpected token\r\nToken: \"x\", Scan Cursor: \" 234567890123456\""},
      {u"1 x 2", "EZRLExpressionCompiler: Syntax Error: unexpected token\r\nToken: \"x\", Scan Cursor: \" 2\""},
      {u"1 x", "EZRLExpressionCompiler: Syntax Error: unexpected token"},
      // A "%" in the text is written as it stands, never taken for a directive.
      {u"1 %s%d", "EZRLExpressionCompiler: Syntax Error: unexpected token\r\nToken: \"%\", Scan Cursor: \"s%d\""},
  };
  for (const auto& row : rows) EXPECT_EQ(Outcome(Factory.get(), row.Text), row.Expected) << UTF8Encode(row.Text);

}

TEST_F(ExpressionEngine, RefusesBadRegistrations) {
  const auto proc = TZRLExpressionEvalProc::FromCallable([](TObject*, TZRLExpressionElements*) { return Variant(); });
  // Gives the message of the refusal, or "nothing" if the registration was accepted. An exception
  // of another class escapes and fails the test.
  const auto message = [](auto AAction) -> std::string {
    try {
      AAction();
      return "nothing";
    } catch (const EZRLExpression& E) {
      return UTF8Encode(E.Message());
    }
  };
  // Names ignore case, so "G" with two arguments collides with the registered "g"; only name and
  // argument count together must be unique. That is why "g" with three arguments is accepted
  // further down.
  EXPECT_EQ(message([&] { Factory->RegisterFunction(u"G", 2, proc); }),
            "The \"G\" function with 2 arguments already registered");
  EXPECT_EQ(message([&] { Factory->RegisterOperator(u"?", 3, proc, 1); }), "Operator must have 1 or 2 arguments");
  EXPECT_EQ(message([&] { Factory->RegisterOperator(u"#", 2, proc, 1); }),
            "The \"#\" function with 2 arguments already registered");
  // The "%s" inside the name has to come out unchanged: the name is inserted as data and not read
  // as a format.
  EXPECT_EQ(message([&] { Factory->RegisterAlias(u"k", u"no%sne"); }), "The \"no%sne\" function was not found");
  EXPECT_EQ(message([&] { Factory->RegisterFunction(u"g", 3, proc); }), "nothing");
  // Without a root an expression of this factory raises an exception at evaluation, whereas an
  // empty format string yields an empty text.
  EXPECT_THROW(TZRLExpression(Factory.get(), nullptr).Evaluate(nullptr), EZRLExpression);
  EXPECT_THROW(Factory->ToString(), Exception);
}

TEST_F(ExpressionEngine, FoldsConstantOperatorsButNotCallsThatDependOnMore) {
  TOwned<TZRLExpression> folded = Factory->Compile(u"f(1 # 2, Counter, g(3))", true);
  // "1 # 2" and "g(3)" have become the constants "(1#2)" and "g1". The call of "f" itself stays,
  // since its parameter Counter is not constant.
  EXPECT_EQ(folded->ToString(), u"f((1#2),Counter,g1)");
  // Counter starts at 1 here, which shows that Compile did not call it; the next evaluation gives
  // 2.
  EXPECT_EQ(VarToStr(folded->Evaluate(nullptr)), u"[(1#2)|1|g1]");
  EXPECT_EQ(VarToStr(folded->Evaluate(nullptr)), u"[(1#2)|2|g1]");
  // ToString puts a unary operator that stands as an operand into brackets.
  EXPECT_EQ(Factory->Compile(u"1 # ! 2", false)->ToString(), u"1 # (! 2)");
}

TEST_F(ExpressionEngine, TheCacheKeepsFoldedExpressionsAndFreesWhatItEvicts) {
  // Three different texts compete for two places below, so each round evicts entries and compiles
  // texts anew. The expected digit is cut from the text itself: position 2 of "f(3)" is "3", which
  // gives "[3]".
  Factory->SetCacheSize(2);
  EXPECT_EQ(Factory->CacheSize(), 2);
  // Under the sanitizer a leaked or reused expression fails the test.
  for (int round = 0; round < 3; ++round)
    for (const std::u16string_view text : {u"f(1)", u"f(2)", u"f(3)", u"f(1)"})
      EXPECT_EQ(VarToStr(Factory->Evaluate(UnicodeString(text), nullptr)), u"[" + UnicodeString(text.substr(2, 1)) + u"]");
  EXPECT_EQ(VarToStr(Factory->Evaluate(u"Counter", nullptr)), u"1");
  EXPECT_EQ(VarToStr(Factory->Evaluate(u"Counter", nullptr)), u"2");  // cached, never folded
  // A text that does not compile raises its error through Evaluate as well, and the cache must
  // remain usable afterwards.
  EXPECT_THROW(Factory->Evaluate(u"f(", nullptr), EZRLExpressionCompiler);
  // Size 0 turns caching off while entries are still held; evaluation has to go on working without
  // them.
  Factory->SetCacheSize(0);
  EXPECT_EQ(Factory->CacheSize(), 0);
  EXPECT_EQ(VarToStr(Factory->Evaluate(u"g(1)", nullptr)), u"g1");
}

TEST_F(ExpressionEngine, DeepNestingIsACompileErrorNotACrash) {
  // Two ways to nest: 5000 calls, each with a bracket, and 5000 unary operators with no bracket at
  // all. A limit that counted brackets alone would miss the second.
  UnicodeString calls, minus;
  for (int i = 0; i < 5000; ++i) calls += u"f(";
  calls += u"1";
  for (int i = 0; i < 5000; ++i) calls += u")";
  for (int i = 0; i < 5000; ++i) minus += u"!";
  minus += u"1";
  const std::string nested = "EZRLExpressionCompiler: Syntax Error: expression is nested too deeply";
  // Only the beginning is compared, because the token and the rest of the text may follow the
  // message.
  EXPECT_EQ(Outcome(Factory.get(), calls).substr(0, nested.size()), nested);
  EXPECT_EQ(Outcome(Factory.get(), minus).substr(0, nested.size()), nested);
  EXPECT_EQ(Outcome(Factory.get(), u"f(f(f(1)))"), "[[[1]]]");
}

TEST(ExpressionFactory, TheSharedInstanceIsMadeOnceAcrossThreads) {
  // The vector has its full size before any thread starts, so it never moves, and each thread
  // writes only its own element. Reading waits until all are joined, which makes a lock
  // unnecessary.
  std::vector<TZRLMathExpressionFactory*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = TZRLMathExpressionFactory::Instance(); });
  for (std::thread& thread : threads) thread.join();
  for (TZRLMathExpressionFactory* instance : seen) EXPECT_EQ(instance, seen[0]);
  EXPECT_EQ(seen[0]->CacheSize(), 0);
}

TEST(ExpressionElements, NamesAndOperatorsDescribeThemselves) {
  // An empty procedure is enough, since describing a function does not call it.
  const auto proc = TZRLExpressionEvalProc();
  EXPECT_EQ(TZRLExpressionFunctionInfo(u"Max", 2, true, proc, 0).ToString(), u"Max(A,B)");
  EXPECT_EQ(TZRLExpressionFunctionInfo(u"Case", -1, true, proc, 0).ToString(), u"Case(..)");
  EXPECT_EQ(TZRLExpressionFunctionInfo(u"Title", 0, true, proc, 0).ToString(), u"Title");
  // The argument count decides the form: one operand follows the sign directly, two stand around
  // it with spaces.
  EXPECT_EQ(TZRLExpressionOperatorInfo(u"-", proc, 9, 1, eoaRightToLeft).ToString(), u"-A");
  EXPECT_EQ(TZRLExpressionOperatorInfo(u"+", proc, 9, 2, eoaLeftToRight).ToString(), u"A + B");
  EXPECT_THROW(TZRLExpressionElementFunction(nullptr), EZRLExpressionCompiler);
}
