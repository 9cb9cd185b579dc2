/*
 * Compiles format strings, plain text with "%" macros in it, and compares what they evaluate to,
 * or the class and message of the exception, with expected texts. The fixture owns one factory
 * that adds two context macros and an alias to the inherited functions; gtest builds a new fixture
 * for each test, so a changed delimiter, error mode or Title ends with its test. Tables go through
 * Outcome, while tests on the tree itself call Compile and look at Root or ToString. The last test
 * changes number settings that live outside the factory and has to put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Expressions.FormatString.h"

namespace {
// The generic functions plus two macros whose values come from the context.
class TTrackFactory : public TZRLFormatStringFactory {
  ZRL_CLASS(TTrackFactory, TZRLFormatStringFactory)

 protected:
  // The inherited call comes first: the alias below copies "Up", which is registered there, and an
  // alias for a name not yet known raises an exception.
  void RegisterFunctions() override {
    inherited::RegisterFunctions();
    // Title is read through the captured pointer at each evaluation, so a new Title shows in an
    // expression compiled earlier. The factory must therefore outlive the expressions compiled
    // from it.
    RegisterMacro(u"Title", 0, TZRLFormatStringMacroProc::FromCallable([this](TObject*) { return Title; }));
    RegisterMacro(u"Artist", 0, TZRLFormatStringMacroProc::FromCallable([](TObject*) { return UnicodeString(u"Band"); }));
    RegisterAlias(u"Upper", u"Up");
  }

 public:
  UnicodeString Title = u"Song";
};
ZRL_IMPLEMENT_CLASS(TTrackFactory)

class FormatStrings : public ::testing::Test {
 protected:
  // Compile and Evaluate share one try block, so a row reads the same whether its error arises
  // while parsing, while folding or only at evaluation. Exceptions not derived from Exception pass
  // through and fail the test.
  std::string Outcome(std::u16string_view AText, bool AOptimize = false) {
    try {
      return UTF8Encode(zrExpressionValueToText(Factory->Compile(AText, AOptimize)->Evaluate(nullptr)));
    } catch (const Exception& E) {
      return UTF8Encode(E.ClassName()) + ": " + UTF8Encode(E.Message());
    }
  }

  TOwned<TTrackFactory> Factory = MakeOwned<TTrackFactory>();
};

struct TRow {
  std::u16string_view Text;
  std::string Expected;
};
}  // namespace

TEST_F(FormatStrings, KeepsTheTextAroundMacrosCharacterForCharacter) {
  // A "%" is plain text only at the very end; elsewhere it must lead to a known name, so "50% off"
  // and "50%%" both fail. The line with token and cursor appears only while text is left after the
  // fault: "off" remains in the first, nothing in the second.
  const TRow rows[] = {
      {u"", ""},
      {u"Hello, %Up(world)!", "Hello, WORLD!"},
      {u"  \"%Title\"  ('x') [%Artist]  ", "  \"Song\"  ('x') [Band]  "},
      {u"a\tb\r\nc", "a\tb\r\nc"},
      {u"100%", "100%"},  // a "%" at the very end stays
      {u"(%Title) - %Artist, 2 * 3 = 6?", "(Song) - Band, 2 * 3 = 6?"},
      {u"%Up(%Title and %Artist)", "SONG AND BAND"},
      {u"%Upper(x)", "X"},
      {u"%up(x)", "X"},
      {u"50% off", "EZRLExpressionCompiler: Syntax Error: Unknown function\r\nToken: \"%\", Scan Cursor: \"off\""},
      {u"50%%", "EZRLExpressionCompiler: Syntax Error: Unknown function"},
      {u"%Nope", "EZRLExpressionCompiler: Syntax Error: Unknown function"},
      {u"%Up", "EZRLExpressionCompiler: Syntax Error: function \"Up\" has too small arguments"},
      {u"%Case(a,b", "EZRLExpressionCompiler: Syntax Error: unequal brackets"},
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(Outcome(row.Text), row.Expected) << UTF8Encode(row.Text);
    // With folding, "%Up(world)" is worked out inside Compile instead of Evaluate, and neither the
    // text nor the error may differ for it.
    EXPECT_EQ(Outcome(row.Text, true), row.Expected) << UTF8Encode(row.Text) << " (folded)";
  }
}

TEST_F(FormatStrings, EmptyTextIsItsTemplateAndPlainTextFoldsToOneConstant) {
  TOwned<TZRLExpression> empty = Factory->Compile(u"", false);
  // Nothing was compiled, so there is no root, and evaluation has to manage without one.
  EXPECT_EQ(empty->Root(), nullptr);
  EXPECT_EQ(VarToStr(empty->Evaluate(nullptr)), u"");
  TOwned<TZRLExpression> plain = Factory->Compile(u"no macros, here", true);
  EXPECT_TRUE(Is<TZRLExpressionElementConstant>(plain->Root()));
  EXPECT_EQ(VarToStr(plain->Evaluate(nullptr)), u"no macros, here");
  // Macros are never folded; constant runs around them are joined.
  TOwned<TZRLExpression> mixed = Factory->Compile(u"a b %Up(c) d %Title!", true);
  // The root joins its parameters in order. The pointer leads into the tree that mixed holds, so
  // it is good only as long as mixed lives.
  auto* parts = As<TZRLFormatStringConcatenateFunction>(mixed->Root())->Params();
  EXPECT_EQ(parts->Count(), 3);  // "a b C d ", %Title, "!"
  EXPECT_EQ(mixed->ToString(), u"a b C d %Title!");
  Factory->Title = u"Other";
  EXPECT_EQ(VarToStr(mixed->Evaluate(nullptr)), u"a b C d Other!");
  // A single macro keeps the type of its value.
  EXPECT_EQ(Factory->Compile(u"%Length(abc)", false)->Evaluate(nullptr).VarType(), varInteger);
}

TEST_F(FormatStrings, TheFunctionsWorkAsTheirTableSays) {
  // "%Case" returns its first argument that is neither empty nor the number 0, and "%IF" tests its
  // condition in the same way. The second argument of "%StrLeft" and "%StrRight" is a count if it
  // reads as a number, otherwise a separator: for "a-b-c", "-" splits at the first dash into "a"
  // and "b-c". In the nested "%Replace" row each call multiplies the length by 16; five calls
  // reach 16^6 = 16777216, exactly the limit, and the sixth passes it. "%Inc" treats the step "x"
  // as 0, and its sum may leave the 32-bit range.
  const TRow rows[] = {
      {u"%Caps(hello wORLD-again)", "Hello World-Again"},
      {u"%Caps2(hello wORLD)", "Hello WORLD"},
      {u"%Low(ABC)", "abc"},
      {u"%Case(,%Dec(1,1),abc)", "abc"},  // empty, the number 0, abc
      {u"%Case(,0,abc)", "0"},            // an argument written as text is a text
      {u"%Case(,)", ""},
      {u"%Case()", ""},
      {u"%Case(%Dec(1,1),%Length(ab))", "2"},
      {u"%IF(x,yes,no)", "yes"},
      {u"%IF(,yes,no)", "no"},
      {u"%IF(%Dec(1,1),yes,no)", "no"},
      {u"%IFEqual(file2,file2,same,other)", "same"},
      {u"%IFGreater(file10,file9,more,less)", "more"},  // natural order
      {u"%IFGreaterOrEqual(a,b,yes,no)", "no"},
      {u"%Char(65)", "A"},
      {u"%Char(A)", "A"},
      {u"%Format(0.00,2.5)", "2.50"},
      {u"%Format(0.00,abc)", "abc"},
      {u"%Length(abc)", "3"},
      {u"%Replace(a-b-c,-,+)", "a+b+c"},
      {u"%Replace(abc,,x)", "abc"},
      {u"%Replace(%Replace(%Replace(%Replace(%Replace(%Replace(aaaaaaaaaaaaaaaa,a,aaaaaaaaaaaaaaaa),a,aaaaaaaaaaaaaaaa),"
       u"a,aaaaaaaaaaaaaaaa),a,aaaaaaaaaaaaaaaa),a,aaaaaaaaaaaaaaaa),a,aaaaaaaaaaaaaaaa)",
       "EZRLExpression: The text grows beyond 16777216 characters"},
      {u"%StrCopy(abcdef,2,3)", "bcd"},
      {u"%StrCopy(abcdef,0,2)", "ab"},    // a position before 1 counts as 1
      {u"%StrCopy(abcdef,5,100)", "ef"},
      {u"%StrCopy(abcdef,10,2)", ""},     // past the end
      {u"%StrCopy(abcdef,2,-1)", ""},
      {u"%StrCopy(abcdef,x,2)", "EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Integer)"},
      {u"%StrLeft(a-b-c,-)", "a"},
      {u"%StrLeft(a-b-c,2)", "a-"},
      {u"%StrLeft(a-b-c,99)", "a-b-c"},
      {u"%StrLeft(a-b-c,-3)", ""},
      {u"%StrLeft(a-b-c,+)", "a-b-c"},
      {u"%StrRight(a-b-c,-)", "b-c"},
      {u"%StrRight(a-b-c,2)", "-c"},
      {u"%StrRight(a-b-c,99)", "a-b-c"},
      {u"%StrRight(a-b-c,0)", ""},
      {u"%StrPos(b,abc)", "2"},
      {u"%StrPos(x,abc)", "0"},
      {u"[%StrTrim(  a b  )]", "[a b]"},
      {u"%Transliterate(Жук)", "Zhuk"},
      {u"%Detransliterate(Zhuk)", "Жук"},
      {u"%Inc(5,x)", "5"},
      {u"%Dec(5,7)", "-2"},
      {u"%Inc(2147483647,1)", "2147483648"},
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(Outcome(row.Text), row.Expected) << UTF8Encode(row.Text);
    EXPECT_EQ(Outcome(row.Text, true), row.Expected) << UTF8Encode(row.Text) << " (folded)";
  }
}

TEST_F(FormatStrings, MacroDelimiterOnBothSides) {
  // The closing "%" is required only of a macro without arguments; a call already ends at its ")",
  // so "%Up(x)!" needs none.
  Factory->SetMacroDelimiterOnBothSides(true);
  EXPECT_EQ(Outcome(u"[%Title%]"), "[Song]");
  EXPECT_EQ(Outcome(u"%Up(x)!"), "X!");
  EXPECT_EQ(Outcome(u"%Title x"),
            "EZRLExpressionCompiler: Syntax Error: macro closing tag is missing\r\nToken: \"Title\", Scan Cursor: \" x\"");
  EXPECT_EQ(Outcome(u"%Title"), "EZRLExpressionCompiler: Syntax Error: macro closing tag is missing");
  // ToString follows the setting too, so its text compiles back: the second "%" closes Title and
  // the third opens Up.
  EXPECT_EQ(Factory->Compile(u"%Title%%Up(a)", false)->ToString(), u"%Title%%Up(a)");
  Factory->SetMacroDelimiterOnBothSides(false);
  // With the setting off, the "%" after Title opens a new macro, and "]" is no function name.
  EXPECT_EQ(Outcome(u"[%Title%]"), "EZRLExpressionCompiler: Syntax Error: Unknown function");
  EXPECT_EQ(Factory->Compile(u"%Title %Up(a)", false)->ToString(), u"%Title %Up(a)");
}

TEST_F(FormatStrings, WithoutCompileErrorsWhatWasCompiledBeforeTheErrorStands) {
  // What was finished before the fault is kept: "%Title is 50% off" gives "Song is 50" and loses
  // everything from the second "%" on. If nothing was finished, the source text is the result
  // instead of an empty one.
  Factory->SetShowCompileErrors(false);
  const TRow rows[] = {
      {u"%Title is 50% off", "Song is 50"},
      {u"a %Case(b,c", "a "},  // the unclosed call is dropped whole
      {u"x %Nope y", "x "},
      // The error arises while the call's arguments are read: nothing was compiled, so the text
      // shows as it stands.
      {u"%Up(ab%Nope)", "%Up(ab%Nope)"},
      {u"%Nope", "%Nope"},
  };
  for (const TRow& row : rows) EXPECT_EQ(Outcome(row.Text), row.Expected) << UTF8Encode(row.Text);
}

TEST_F(FormatStrings, EnumMacrosListsByCategoryAndNameWithoutAliases) {
  std::vector<UnicodeString> texts;
  Factory->EnumMacros([&](const UnicodeString& AText, TZRLExpressionFunctionInfo*) { texts.push_back(AText); });
  // Title is registered before Artist yet listed after it, as names are sorted within their
  // category. Letters stand for a fixed number of arguments, ".." for any number, and the alias
  // "Upper" is missing.
  const std::vector<UnicodeString> expected = {
      u"%Artist",       u"%Dec(A,B)",    u"%Inc(A,B)",         u"%Title",     u"%Caps(A)",
      u"%Caps2(A)",     u"%Low(A)",      u"%Up(A)",            u"%Case(..)",  u"%IF(A,B,C)",
      u"%IFEqual(A,B,C,D)", u"%IFGreater(A,B,C,D)", u"%IFGreaterOrEqual(A,B,C,D)", u"%Char(A)",
      u"%Detransliterate(A)", u"%Format(A,B)", u"%Length(A)", u"%Replace(A,B,C)", u"%StrCopy(A,B,C)",
      u"%StrLeft(A,B)", u"%StrPos(A,B)", u"%StrRight(A,B)", u"%StrTrim(A)", u"%Transliterate(A)",
  };
  EXPECT_EQ(texts, expected);

  Factory->SetMacroDelimiterOnBothSides(true);
  // The callback appends, so without this the first entries would still be those of the earlier
  // run.
  texts.clear();
  Factory->EnumMacros([&](const UnicodeString& AText, TZRLExpressionFunctionInfo*) { texts.push_back(AText); });
  EXPECT_EQ(texts[0], u"%Artist%");
  EXPECT_EQ(texts[1], u"%Dec(A,B)");
}

TEST_F(FormatStrings, NumbersAreFormattedInTheUsersForm) {
  const TFormatSettings original = UserFormatSettings();
  TFormatSettings comma = TFormatSettings::Invariant();
  comma.DecimalSeparator = u',';
  SetUserFormatSettingsForTesting(comma);
  // The mask and the argument are written with "." whatever the user settings are; only the output
  // takes the comma.
  EXPECT_EQ(Outcome(u"%Format(0.00,2.5) km"), "2,50 km");
  // A failed EXPECT_EQ does not leave the test, so the settings are restored after a mismatch as
  // well. An ASSERT above would skip this line.
  SetUserFormatSettingsForTesting(original);
}
