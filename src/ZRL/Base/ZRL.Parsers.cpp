/*
 * Cuts a text into tokens by walking a pointer and a remaining count over it, and compares or
 * copies the pieces found. Initialize sets the position; GetToken then asks GetTokenCore for one
 * token after another, which moves the position past each, and IsTokenSkipped decides whether the
 * loop hands it out or goes on. Three character sets, held as views, drive the classification and
 * can be replaced for a single call. Tokens point into the scanned text, so they are usable only
 * while that text stays alive and unchanged.
 */
#include "ZRL/Base/ZRL.Parsers.h"

#include <algorithm>
#include <utility>

#include "Platform/System/StringUtils.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

ZRL_IMPLEMENT_CLASS(TZRLParser)

namespace {
bool Contains(std::u16string_view ASet, Char C) noexcept { return ASet.find(C) != std::u16string_view::npos; }

// Points a parser's character sets elsewhere for one call and restores them however it ends.
class TSetsOverride {
 public:
  // Copies the three views before the caller assigns new ones, so the object has to be made ahead
  // of the first assignment.
  TSetsOverride(std::u16string_view& ADelimiters, std::u16string_view& AQuotes, std::u16string_view& ASpaces)
      : FDelimiters(ADelimiters), FQuotes(AQuotes), FSpaces(ASpaces), FSaved{ADelimiters, AQuotes, ASpaces} {}
  ~TSetsOverride() {
    FDelimiters = FSaved[0];
    FQuotes = FSaved[1];
    FSpaces = FSaved[2];
  }
  TSetsOverride(const TSetsOverride&) = delete;
  TSetsOverride& operator=(const TSetsOverride&) = delete;

 private:
  std::u16string_view& FDelimiters;
  std::u16string_view& FQuotes;
  std::u16string_view& FSpaces;
  std::u16string_view FSaved[3];
};
}  // namespace

bool TZRLParserToken::Compare(std::u16string_view S, bool IgnoreCase) const {
  if (DataLength != static_cast<int32_t>(S.size())) return false;
  if (IgnoreCase) return zrCompareStrings(Data, S.data(), DataLength, DataLength, true) == 0;
  return std::u16string_view(Data, static_cast<size_t>(DataLength)) == S;
}

bool TZRLParserToken::StartsWith(std::u16string_view S, bool IgnoreCase) const {
  // A prefix longer than the token is turned away first, so that the compare below stays inside
  // the token.
  if (DataLength < static_cast<int32_t>(S.size())) return false;
  const int32_t length = static_cast<int32_t>(S.size());
  if (IgnoreCase) return zrCompareStrings(Data, S.data(), length, length, true) == 0;
  return std::u16string_view(Data, S.size()) == S;
}

UnicodeString TZRLParserToken::ToString() const {
  // After Reset the length is 0 and Data is null, so the pointer is used only for a positive
  // length.
  return DataLength > 0 ? UnicodeString(Data, static_cast<size_t>(DataLength)) : UnicodeString();
}

// The default sets live as long as the program: nothing to copy.
TZRLParser::TZRLParser()
    : FDelimiters(ParserDefaultDelimiters), FQuotes(ParserDefaultQuotes), FSpaces(ParserDefaultSpaces) {}

TZRLParser::TZRLParser(UnicodeString ADelimiters)
    : TZRLParser(std::move(ADelimiters), UnicodeString(ParserDefaultQuotes)) {}

TZRLParser::TZRLParser(UnicodeString ADelimiters, UnicodeString AQuotes)
    : TZRLParser(std::move(ADelimiters), std::move(AQuotes), UnicodeString(ParserDefaultSpaces)) {}

TZRLParser::TZRLParser(UnicodeString ADelimiters, UnicodeString AQuotes, UnicodeString ASpaces)
    : FDelimitersBuffer(std::move(ADelimiters)), FQuotesBuffer(std::move(AQuotes)), FSpacesBuffer(std::move(ASpaces)) {
  // Set in the body, not in the initializer list: each view is declared before its buffer and
  // would be initialized before the buffer exists.
  FDelimiters = FDelimitersBuffer;
  FQuotes = FQuotesBuffer;
  FSpaces = FSpacesBuffer;
}

void TZRLParser::Initialize(UnicodeString S) {
  FScanBuffer = std::move(S);
  // Taken after the move, because the pointer has to lead into the parser's own buffer and not
  // into S.
  FScan = FScanBuffer.data();
  FScanCount = static_cast<int32_t>(FScanBuffer.size());
}

void TZRLParser::Initialize(const Char* P, int32_t C) {
  FScanBuffer.clear();
  FScan = P;
  // A null pointer or a negative count gives an empty text, so the first GetToken answers False.
  FScanCount = P ? std::max(C, 0) : 0;
}

bool TZRLParser::GetToken(TZRLParserToken& AToken) {
  for (;;) {
    AToken.Reset();
    // The position is passed by reference, so skipped tokens are consumed too and the loop always
    // resumes behind them.
    if (!GetTokenCore(FScan, FScanCount, AToken)) return false;
    if (!IsTokenSkipped(AToken)) return true;
  }
}

bool TZRLParser::GetToken(TZRLParserToken& AToken, std::u16string_view ADelimiters) {
  // The caller's views are in force only until this returns, so their characters need to live no
  // longer than the call.
  TSetsOverride restore(FDelimiters, FQuotes, FSpaces);
  FDelimiters = ADelimiters;
  return GetToken(AToken);
}

bool TZRLParser::GetToken(TZRLParserToken& AToken, std::u16string_view ADelimiters, std::u16string_view AQuotes,
                          std::u16string_view ASpaces) {
  TSetsOverride restore(FDelimiters, FQuotes, FSpaces);
  FDelimiters = ADelimiters;
  FQuotes = AQuotes;
  FSpaces = ASpaces;
  return GetToken(AToken);
}

bool TZRLParser::MoveToNextSymbol() { return MoveToNextSymbol(FScan, FScanCount); }

bool TZRLParser::MoveToNextSymbol(const Char*& P, int32_t& C) noexcept {
  if (C <= 0) return false;
  ++P;
  --C;
  return true;
}

bool TZRLParser::GetTokenCore(const Char*& P, int32_t& C, TZRLParserToken& AToken) {
  // GetToken has just reset the token, so for it the end of the text means False. An override that
  // passes in a token it has already filled gets True.
  if (C <= 0) return AToken.DataLength > 0;
  const Char ch = *P;
  const auto takeOne = [&](int32_t AType) {
    AToken.Data = P;
    AToken.DataLength = 1;
    AToken.TokenType = AType;
    MoveToNextSymbol(P, C);
    return true;
  };

  // The order of the tests decides the kind: the default delimiters also contain the spaces and
  // quotes, which would all come out as ttDelimiter if that set were tested first.
  if (Contains(FSpaces, ch)) return takeOne(ttSpace);
  if (Contains(FQuotes, ch)) {
    if (FQuotedTextAsSingleToken) {
      // Only the same quote character closes the text; there is no escape and no doubling.
      const Char* start = P + 1;
      const Char* scan = start;
      int32_t left = C - 1;
      while (left > 0 && *scan != ch) {
        ++scan;
        --left;
      }
      // For 'ab' c the count is 6 and left starts at 5; two steps reach the closing quote with
      // left at 3. The token is ab, length 2, or 'ab', length 4, with its quotes kept, and the
      // scan resumes at the space with C at 2.
      if (left > 0) {
        AToken.Data = start;
        AToken.DataLength = static_cast<int32_t>(scan - start);
        AToken.TokenType = ttQuotedText;
        if (!FQuotedTextAsSingleTokenUnquot) {
          --AToken.Data;
          AToken.DataLength += 2;
        }
        P = scan + 1;
        C = left - 1;
        return true;  // also for an empty quoted text: the scan goes on after it
      }
    }
    // Also reached when no closing quote was found: the search used its own copies of the
    // position, so only the quote is consumed and the text behind it is scanned normally.
    return takeOne(ttQuot);
  }
  if (Contains(FDelimiters, ch)) return takeOne(ttDelimiter);

  // The first character is no delimiter, so the run has at least one character and the scan
  // advances. Only FDelimiters ends it: with "," as the sole delimiter, "a b,c" gives "a b",
  // although the space is in FSpaces.
  const Char* start = P;
  while (C > 0 && !Contains(FDelimiters, *P)) MoveToNextSymbol(P, C);
  AToken.Data = start;
  AToken.DataLength = static_cast<int32_t>(P - start);
  AToken.TokenType = ttText;
  return true;
}

bool TZRLParser::IsTokenSkipped(const TZRLParserToken& AToken) {
  switch (AToken.TokenType) {
    case ttQuot: return FSkipQuotes;
    case ttSpace: return FSkipSpaces;
    case ttDelimiter: return FSkipDelimiters;
    default: return false;
  }
}

UnicodeString zrMakeString(const Char* AStart, const Char* AFinish) {
  if (!AStart || !AFinish || AFinish <= AStart) return {};
  return UnicodeString(AStart, AFinish);
}

bool zrCompareTokens(const Char* P1, const Char* P2, int32_t L1, int32_t L2) noexcept {
  if (L1 != L2) return false;
  // Answered before the views are built, since a negative length would turn into a huge size_t.
  if (L1 <= 0) return true;
  return SameText(std::u16string_view(P1, static_cast<size_t>(L1)), std::u16string_view(P2, static_cast<size_t>(L2)));
}
