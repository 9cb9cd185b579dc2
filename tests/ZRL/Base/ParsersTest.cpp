/*
 * Drives TZRLParser over short texts and compares the tokens it yields. Tokenize feeds a text in
 * and collects tokens until the parser reports the end, so a case is just a text, a set of flags
 * and the expected list. Further tests cover delimiter sets passed for a single call, parsing a
 * part of a buffer, and the comparison helpers. A parser has to be given its text with Initialize
 * before tokens are requested, and its tokens point into that text instead of owning a copy.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Parsers.h"

namespace {
// Keeps its own copy of the text, so collected tokens stay comparable after the parser has moved
// on.
struct Token {
  int32_t Type;
  UnicodeString Text;
  friend bool operator==(const Token&, const Token&) = default;
  // GoogleTest finds this friend by argument-dependent lookup and uses it to show tokens when a
  // comparison fails.
  friend void PrintTo(const Token& T, std::ostream* os) {
    *os << T.Type << ":\"" << std::string(T.Text.begin(), T.Text.end()) << '"';
  }
};

// The initial values equal the parser's own defaults, so a case has to change just the flags it is
// about.
struct Flags {
  bool QuotedText = false;
  bool Unquot = true;
  bool SkipDelimiters = true;
  bool SkipQuotes = false;
  bool SkipSpaces = true;
};

std::vector<Token> Tokenize(TZRLParser& AParser, const UnicodeString& AText) {
  AParser.Initialize(AText);
  std::vector<Token> tokens;
  TZRLParserToken token;
  while (AParser.GetToken(token)) {
    tokens.push_back({token.TokenType, token.ToString()});
    // Breaks off at 101 tokens, far above what any case here expects, so a runaway parser fails
    // the comparison.
    if (tokens.size() > 100) break;  // a parser that stops advancing must not hang the test
  }
  return tokens;
}

// A descendant whose token reading fails on a "!".
class TFailingParser : public TZRLParser {
  ZRL_CLASS(TFailingParser, TZRLParser)

 protected:
  bool GetTokenCore(const Char*& P, int32_t& C, TZRLParserToken& AToken) override {
    // The count is tested first because P may not be read when no characters are left. Raising
    // before the base call leaves the position on the "!".
    if (C > 0 && *P == u'!') throw EConvertError(u"bad token");
    return TZRLParser::GetTokenCore(P, C, AToken);
  }
};
ZRL_IMPLEMENT_CLASS(TFailingParser)
}  // namespace

TEST(Parser, TokenStreamsForFlagCombinations) {
  Flags defaults;
  Flags delimitersShown;
  delimitersShown.SkipDelimiters = false;
  // Copied from delimitersShown, so spaces are shown in addition to delimiters, not instead of
  // them.
  Flags everythingShown = delimitersShown;
  everythingShown.SkipSpaces = false;
  Flags quoted;
  quoted.QuotedText = true;
  Flags quotedWithQuotes = quoted;
  quotedWithQuotes.Unquot = false;
  Flags quotesSkipped;
  quotesSkipped.SkipQuotes = true;

  // With quoted text on, 'a b' becomes one token. An unterminated quote falls back to a lone quote
  // token followed by plain text, and an empty pair still yields a token with empty text, which
  // must not be taken for the end.
  struct Case {
    const char* Name;
    UnicodeString Text;
    Flags Options;
    std::vector<Token> Expected;
  } cases[] = {
      {"defaults skip spaces and delimiters", u"a + b", defaults, {{ttText, u"a"}, {ttText, u"b"}}},
      {"delimiters shown", u"a + b", delimitersShown, {{ttText, u"a"}, {ttDelimiter, u"+"}, {ttText, u"b"}}},
      {"spaces shown",
       u"a + b",
       everythingShown,
       {{ttText, u"a"}, {ttSpace, u" "}, {ttDelimiter, u"+"}, {ttSpace, u" "}, {ttText, u"b"}}},
      {"quotes on their own",
       u"x 'a b' y",
       defaults,
       {{ttText, u"x"}, {ttQuot, u"'"}, {ttText, u"a"}, {ttText, u"b"}, {ttQuot, u"'"}, {ttText, u"y"}}},
      {"quoted text", u"x 'a b' y", quoted, {{ttText, u"x"}, {ttQuotedText, u"a b"}, {ttText, u"y"}}},
      {"quoted text with its quotes",
       u"x 'a b' y",
       quotedWithQuotes,
       {{ttText, u"x"}, {ttQuotedText, u"'a b'"}, {ttText, u"y"}}},
      {"unterminated quote", u"'abc", quoted, {{ttQuot, u"'"}, {ttText, u"abc"}}},
      {"each quote closes only itself",
       u"\"it's\" 'say \"hi\"'",
       quoted,
       {{ttQuotedText, u"it's"}, {ttQuotedText, u"say \"hi\""}}},
      {"empty quoted text goes on", u"x '' y", quoted, {{ttText, u"x"}, {ttQuotedText, u""}, {ttText, u"y"}}},
      {"empty quoted text with its quotes", u"''", quotedWithQuotes, {{ttQuotedText, u"''"}}},
      {"quotes skipped", u"'a'", quotesSkipped, {{ttText, u"a"}}},
      {"empty text", u"", defaults, {}},
      {"only skipped tokens", u" \t+\r\n", defaults, {}},
      {"NUL is a space", UnicodeString(u"a\0b", 3), defaults, {{ttText, u"a"}, {ttText, u"b"}}},
      {"typographic quotes delimit", u"«x»“y”", defaults, {{ttText, u"x"}, {ttText, u"y"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh parser per case keeps flags and position from carrying over.
    TOwned<TZRLParser> parser = MakeOwned<TZRLParser>();
    parser->SetQuotedTextAsSingleToken(c.Options.QuotedText);
    parser->SetQuotedTextAsSingleTokenUnquot(c.Options.Unquot);
    parser->SetSkipDelimiters(c.Options.SkipDelimiters);
    parser->SetSkipQuotes(c.Options.SkipQuotes);
    parser->SetSkipSpaces(c.Options.SkipSpaces);
    EXPECT_EQ(Tokenize(*parser, c.Text), c.Expected);
  }
}

TEST(Parser, DefaultsAndOwnSets) {
  TOwned<TZRLParser> parser = MakeOwned<TZRLParser>();
  EXPECT_FALSE(parser->QuotedTextAsSingleToken());
  EXPECT_TRUE(parser->QuotedTextAsSingleTokenUnquot());
  EXPECT_TRUE(parser->SkipDelimiters());
  EXPECT_FALSE(parser->SkipQuotes());
  EXPECT_TRUE(parser->SkipSpaces());
  // Size and last character together notice an entry lost from, or added to, the default set.
  EXPECT_EQ(ParserDefaultDelimiters.size(), 39u);
  EXPECT_EQ(ParserDefaultDelimiters.back(), u'_');

  // Spaces not in the delimiter set do not end a text run.
  TOwned<TZRLParser> commas = MakeOwned<TZRLParser>(u",");
  // Skipping spaces is on by default, yet "a b" stays whole: the space is judged by the delimiter
  // set first.
  EXPECT_EQ(Tokenize(*commas, u"a b,c"), (std::vector<Token>{{ttText, u"a b"}, {ttText, u"c"}}));
}

TEST(Parser, TemporarySetsAreRestoredAfterTheCallEvenWhenItRaises) {
  TOwned<TFailingParser> parser = MakeOwned<TFailingParser>();
  TZRLParserToken token;
  // With "," as the only delimiter the space belongs to the text; afterwards the own sets are back.
  parser->Initialize(u"a b,c d");
  ASSERT_TRUE(parser->GetToken(token, u","));
  EXPECT_EQ(token.ToString(), u"a b");
  // Reads "c" because the parser's own sets end the run at the space. Had "," stayed in force, the
  // token would be "c d".
  ASSERT_TRUE(parser->GetToken(token));
  EXPECT_EQ(token.ToString(), u"c");

  parser->Initialize(u"a 'b' c");
  // With all three sets empty nothing can end a run, so quotes and spaces become part of one
  // token.
  ASSERT_TRUE(parser->GetToken(token, u"", u"", u""));
  EXPECT_EQ(token.ToString(), u"a 'b' c");

  parser->Initialize(u"!x y");
  // The error strikes while the temporary set is in force. After stepping over the "!", reading
  // "x" and not "x y" proves that the own sets came back.
  EXPECT_THROW(parser->GetToken(token, u","), EConvertError);
  ASSERT_TRUE(parser->MoveToNextSymbol());
  ASSERT_TRUE(parser->GetToken(token));
  EXPECT_EQ(token.ToString(), u"x");
}

TEST(Parser, ScansOnlyTheGivenCharacters) {
  const UnicodeString text = u"abc,def";
  TOwned<TZRLParser> parser = MakeOwned<TZRLParser>();
  // The length stops the scan after "abc", although the buffer goes on with ",def".
  parser->Initialize(text.data(), 3);
  TZRLParserToken token;
  ASSERT_TRUE(parser->GetToken(token));
  // The token points into the caller's buffer, so the text must outlive the tokens taken from it.
  EXPECT_EQ(token.Data, text.data());
  EXPECT_EQ(token.DataLength, 3);
  EXPECT_FALSE(parser->GetToken(token));
  // A failed read also resets the token, so the previous type cannot be mistaken for a new result.
  EXPECT_EQ(token.TokenType, 0);

  parser->Initialize(u"ab");
  EXPECT_TRUE(parser->MoveToNextSymbol());
  // Counts the characters still to be scanned: 2 at the start, 1 after one step, 0 after two, when
  // a further step is refused.
  EXPECT_EQ(parser->ScanCount(), 1);
  EXPECT_TRUE(parser->MoveToNextSymbol());
  EXPECT_FALSE(parser->MoveToNextSymbol());
  EXPECT_EQ(parser->ScanCount(), 0);
}

TEST(Parser, TokenComparisons) {
  const UnicodeString text = u"Äbc";
  TZRLParserToken token{nullptr, text.data(), 3, ttText};
  EXPECT_TRUE(token.Compare(u"Äbc", false));
  EXPECT_FALSE(token.Compare(u"äBC", false));
  EXPECT_TRUE(token.Compare(u"äBC", true));
  // Compare needs equal lengths, here 2 against 3, while StartsWith accepts the same shorter text.
  EXPECT_FALSE(token.Compare(u"äB", true));
  EXPECT_TRUE(token.StartsWith(u"äB", true));
  EXPECT_FALSE(token.StartsWith(u"äB", false));
  EXPECT_TRUE(token.StartsWith(u"", false));
  // A prefix of 4 characters is longer than the token's 3 and must be refused without reading past
  // its end.
  EXPECT_FALSE(token.StartsWith(u"Äbcd", false));
  token.Reset();
  EXPECT_EQ(token.Data, nullptr);
  EXPECT_EQ(token.ToString(), u"");
}

TEST(Parser, MakeStringAndAsciiTokenCompare) {
  const UnicodeString text = u"abcdef";
  // The end pointer is exclusive: from offset 1 to 4 takes the characters at 1, 2 and 3. A
  // reversed or empty range gives an empty string.
  EXPECT_EQ(zrMakeString(text.data() + 1, text.data() + 4), u"bcd");
  EXPECT_EQ(zrMakeString(text.data() + 4, text.data() + 1), u"");
  EXPECT_EQ(zrMakeString(text.data() + 2, text.data() + 2), u"");

  // Case is ignored for ASCII letters alone, so "ä" and "Ä" differ here although the token's own
  // Compare can match them.
  struct Case {
    std::u16string_view A, B;
    bool Equal;
  } cases[] = {{u"abc", u"ABC", true},   {u"aBc", u"AbC", true}, {u"ä", u"Ä", false},
               {u"abc", u"abcd", false}, {u"", u"", true},       {u"a1_", u"A1_", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(
        zrCompareTokens(c.A.data(), c.B.data(), static_cast<int32_t>(c.A.size()), static_cast<int32_t>(c.B.size())),
        c.Equal);
  }
}
