// The tokenizer over arbitrary text with every combination of its flags and character sets: tokens
// lie inside the text, in order, and the scan always moves on.
#include <cstdint>
#include <string_view>

#include "FuzzInput.h"
#include "ZRL/Base/ZRL.Parsers.h"

namespace {
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const uint8_t flags = AData[0];
  // Byte-wide text reaches the ASCII delimiters and quotes often; pairs of bytes reach the rest.
  const UnicodeString text =
      flags & 0x80 ? FuzzBytesAsUnits(AData + 1, ASize - 1) : FuzzBytesAsChars(AData + 1, ASize - 1);

  TOwned<TZRLParser> parser = (flags & 0x40) ? MakeOwned<TZRLParser>(u",; ", u"'", u" ") : MakeOwned<TZRLParser>();
  parser->SetQuotedTextAsSingleToken(flags & 0x01);
  parser->SetQuotedTextAsSingleTokenUnquot(flags & 0x02);
  parser->SetSkipDelimiters(flags & 0x04);
  parser->SetSkipQuotes(flags & 0x08);
  parser->SetSkipSpaces(flags & 0x10);
  parser->Initialize(text);

  const Char* begin = parser->Scan();
  const Char* end = begin + text.size();
  const Char* previousEnd = begin;
  TZRLParserToken token;
  for (size_t count = 0;; ++count) {
    Check(count <= text.size());
    const int32_t before = parser->ScanCount();
    const bool found = (flags & 0x20) && count % 2 ? parser->GetToken(token, u"\"'x") : parser->GetToken(token);
    Check(parser->Scan() + parser->ScanCount() == end);
    if (!found) {
      Check(parser->ScanCount() == 0);
      break;
    }
    Check(parser->ScanCount() < before);
    Check(token.TokenType >= ttSpace && token.TokenType <= ttText);
    Check(token.DataLength >= 0 && token.Data >= previousEnd && token.Data + token.DataLength <= end);
    Check(token.Data + token.DataLength <= parser->Scan());
    const UnicodeString value = token.ToString();
    Check(token.Compare(value, false) && token.StartsWith(value, true));
    Check(zrCompareTokens(token.Data, value.data(), token.DataLength, static_cast<int32_t>(value.size())));
    previousEnd = token.Data + token.DataLength;
  }
  return 0;
}
