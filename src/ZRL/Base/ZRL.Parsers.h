#pragma once
// The tokenizer under the expression compilers, the command line and the text layout's tags. It
// walks a pointer and a count over the caller's text and never copies it: a token is a pointer into
// the scanned text plus a length. Descendants refine the token kinds by overriding GetTokenCore.

#include <cstdint>
#include <string_view>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

// The delimiters of the tokenizer and the word separators of the string routines.
inline constexpr std::u16string_view ParserDefaultDelimiters(
    u"%=:+-\\/*;,|(){}<>[].@#$^&?!\"\u201C\u201D\u00AB\u00BB' \r\n\t\0_", 39);
inline constexpr std::u16string_view ParserDefaultQuotes(u"\"'", 2);
inline constexpr std::u16string_view ParserDefaultSpaces(u" \r\n\t\0", 5);

// Token kinds of TZRLParser; descendants number their own from 6 up.
inline constexpr int32_t ttSpace = 1;
inline constexpr int32_t ttDelimiter = 2;
inline constexpr int32_t ttQuot = 3;        // a quote character on its own
inline constexpr int32_t ttQuotedText = 4;  // a whole quoted text (QuotedTextAsSingleToken)
inline constexpr int32_t ttText = 5;        // a run of characters up to the next delimiter

struct TZRLParserToken {
  void* Context = nullptr;     // free for descendants
  const Char* Data = nullptr;  // inside the scanned text, not a copy
  int32_t DataLength = 0;
  int32_t TokenType = 0;

  // Same length and the same characters; with IgnoreCase by the locale's case-insensitive compare.
  bool Compare(std::u16string_view S, bool IgnoreCase) const;
  bool StartsWith(std::u16string_view S, bool IgnoreCase) const;
  UnicodeString ToString() const;
  void Reset() noexcept { *this = TZRLParserToken(); }
};

class TZRLParser : public TObject {
  ZRL_CLASS(TZRLParser, TObject)

 public:
  TZRLParser();
  explicit TZRLParser(UnicodeString ADelimiters);
  TZRLParser(UnicodeString ADelimiters, UnicodeString AQuotes);
  TZRLParser(UnicodeString ADelimiters, UnicodeString AQuotes, UnicodeString ASpaces);

  // Scans a copy of S.
  void Initialize(UnicodeString S);
  // Scans C characters at P, which the caller keeps alive.
  void Initialize(const Char* P, int32_t C);

  // The next token that is not skipped; False at the end of the text.
  bool GetToken(TZRLParserToken& AToken);
  // The same with other character sets for this one call.
  bool GetToken(TZRLParserToken& AToken, std::u16string_view ADelimiters);
  bool GetToken(TZRLParserToken& AToken, std::u16string_view ADelimiters, std::u16string_view AQuotes,
                std::u16string_view ASpaces);
  // Skips one character; False at the end of the text.
  bool MoveToNextSymbol();

  const Char* Scan() const noexcept { return FScan; }
  int32_t ScanCount() const noexcept { return FScanCount; }

  bool QuotedTextAsSingleToken() const noexcept { return FQuotedTextAsSingleToken; }
  void SetQuotedTextAsSingleToken(bool AValue) noexcept { FQuotedTextAsSingleToken = AValue; }
  // On: a quoted-text token excludes its quotes.
  bool QuotedTextAsSingleTokenUnquot() const noexcept { return FQuotedTextAsSingleTokenUnquot; }
  void SetQuotedTextAsSingleTokenUnquot(bool AValue) noexcept { FQuotedTextAsSingleTokenUnquot = AValue; }
  bool SkipDelimiters() const noexcept { return FSkipDelimiters; }
  void SetSkipDelimiters(bool AValue) noexcept { FSkipDelimiters = AValue; }
  bool SkipQuotes() const noexcept { return FSkipQuotes; }
  void SetSkipQuotes(bool AValue) noexcept { FSkipQuotes = AValue; }
  bool SkipSpaces() const noexcept { return FSkipSpaces; }
  void SetSkipSpaces(bool AValue) noexcept { FSkipSpaces = AValue; }

 protected:
  // Reads one token at P and moves P and C past it.
  virtual bool GetTokenCore(const Char*& P, int32_t& C, TZRLParserToken& AToken);
  virtual bool IsTokenSkipped(const TZRLParserToken& AToken);
  static bool MoveToNextSymbol(const Char*& P, int32_t& C) noexcept;

  std::u16string_view Delimiters() const noexcept { return FDelimiters; }
  std::u16string_view Quotes() const noexcept { return FQuotes; }
  std::u16string_view Spaces() const noexcept { return FSpaces; }

 private:
  // The sets the scanner reads; the buffers keep the parser's own sets alive while a call of
  // GetToken points the views at the caller's.
  std::u16string_view FDelimiters;
  UnicodeString FDelimitersBuffer;
  std::u16string_view FQuotes;
  UnicodeString FQuotesBuffer;
  std::u16string_view FSpaces;
  UnicodeString FSpacesBuffer;
  const Char* FScan = nullptr;
  UnicodeString FScanBuffer;
  int32_t FScanCount = 0;
  bool FQuotedTextAsSingleToken = false;
  bool FQuotedTextAsSingleTokenUnquot = true;
  bool FSkipDelimiters = true;
  bool FSkipQuotes = false;
  bool FSkipSpaces = true;
};

// The characters from AStart up to, not including, AFinish; empty when AFinish is not after AStart.
UnicodeString zrMakeString(const Char* AStart, const Char* AFinish);
// Same length and the same characters after folding "a".."z" to upper case (no locale).
bool zrCompareTokens(const Char* P1, const Char* P2, int32_t L1, int32_t L2) noexcept;
