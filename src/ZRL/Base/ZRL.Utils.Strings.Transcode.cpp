/*
 * Turns bytes into hexadecimal text and back, and Russian letters into Latin ones and back.
 * Blocks, streams, texts and files are all encoded by the overload that takes a pointer and a
 * length; a text becomes UTF-8 bytes first, a file is read through a stream. The decoders of whole
 * codes share DecodeBytes, which fills a separate buffer, so a bad pair is found before any output
 * is written. Transliteration uses one table in both directions, and decoding depends on the order
 * of its entries.
 */
#include "ZRL/Base/ZRL.Utils.Strings.Transcode.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "Platform/System/Exceptions.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Classes.Streams.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(Char AChar) {
  if (AChar >= u'0' && AChar <= u'9') return AChar - u'0';
  if (AChar >= u'A' && AChar <= u'F') return AChar - u'A' + 10;
  if (AChar >= u'a' && AChar <= u'f') return AChar - u'a' + 10;
  return -1;
}

// All the pairs of ACode as bytes; false for empty or odd-length code or a pair that is not hex.
bool DecodeBytes(std::u16string_view ACode, TBytes& ABytes) {
  if (ACode.empty() || ACode.size() % 2 != 0) return false;
  // After False the buffer may hold the pairs decoded before the bad one, so a caller must drop
  // it, as both callers here do.
  ABytes.resize(ACode.size() / 2);
  for (size_t i = 0; i < ABytes.size(); ++i) {
    if (!TZRLHexcode::Decode(ACode[2 * i], ACode[2 * i + 1], ABytes[i])) return false;
  }
  return true;
}
}  // namespace

bool TZRLHexcode::Encode(uint8_t AValue, char& AChar1, char& AChar2) {
  // The high half comes first: 0xAF gives "A" and then "F".
  AChar1 = kHexDigits[AValue >> 4];
  AChar2 = kHexDigits[AValue & 0x0F];
  return true;
}

UnicodeString TZRLHexcode::Encode(const uint8_t* B, int32_t Len) {
  UnicodeString out;
  if (!B || Len <= 0) return out;
  out.reserve(2 * static_cast<size_t>(Len));
  for (int32_t i = 0; i < Len; ++i) {
    out += static_cast<Char>(kHexDigits[B[i] >> 4]);
    out += static_cast<Char>(kHexDigits[B[i] & 0x0F]);
  }
  return out;
}

namespace {
// The text of a block this large would not fit into a string.
void CheckEncodable(int64_t ASize) {
  // Each byte becomes two digits, so 1,073,741,823 bytes is the largest block whose digit count
  // still fits a signed 32-bit number.
  if (ASize > INT32_MAX / 2) throw EOutOfMemory(u"Out of memory");
}
}  // namespace

UnicodeString TZRLHexcode::Encode(TStream* AStream) {
  if (!AStream) return {};
  if (auto* memory = Cast<TCustomMemoryStream>(AStream)) {
    CheckEncodable(memory->Size());
    return Encode(static_cast<const uint8_t*>(memory->Memory()), static_cast<int32_t>(memory->Size()));
  }
  // The size is only a hint (a file of /proc tells 0): read until a read answers nothing.
  CheckEncodable(AStream->Size());
  // The stream is left where the reading ended; its earlier position is not restored.
  AStream->SetPosition(0);
  const TBytes block = ReadStreamToEnd(AStream);
  // Checked again on what was really read, because the size told before may have been too small.
  // It also keeps the cast below in range.
  CheckEncodable(static_cast<int64_t>(block.size()));
  return Encode(block.data(), static_cast<int32_t>(block.size()));
}

UnicodeString TZRLHexcode::EncodeString(std::u16string_view AValue) {
  const std::string bytes = UTF8Encode(AValue);
  return Encode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

UnicodeString TZRLHexcode::EncodeFile(const UnicodeString& AFileName) {
  TZRLFileStream file(AFileName, fmOpenRead | fmShareDenyNone);
  return Encode(&file);
}

bool TZRLHexcode::Decode(Char AChar1, Char AChar2, uint8_t& AValue) {
  const int high = HexValue(AChar1);
  const int low = HexValue(AChar2);
  if (high < 0 || low < 0) {
    AValue = 0;
    return false;
  }
  // "4" and "f" give 4 * 16 + 15 = 79.
  AValue = static_cast<uint8_t>(high << 4 | low);
  return true;
}

uint8_t TZRLHexcode::Decode(Char AChar1, Char AChar2) {
  // Needs no starting value: the call below sets it on both outcomes, to 0 for a bad pair.
  uint8_t value;
  Decode(AChar1, AChar2, value);
  return value;
}

bool TZRLHexcode::Decode(std::u16string_view ACode, TStream* AStream) {
  if (!AStream) return false;
  // Everything is decoded before the stream is touched, so bad code cannot cut or spoil the bytes
  // already there.
  TBytes bytes;
  if (!DecodeBytes(ACode, bytes)) return false;
  const int64_t start = AStream->Position();
  const int64_t end = start + static_cast<int64_t>(bytes.size());
  // Grows the stream but never cuts it. At position 10, 4 bytes need a size of 14: a stream of 12
  // bytes grows, while one of 20 keeps its size and its bytes from 14 on.
  if (AStream->Size() < end) AStream->SetSize(end);
  // Set again so that the write does not depend on where SetSize left the position.
  AStream->SetPosition(start);
  AStream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  AStream->SetPosition(start);
  return true;
}

UnicodeString TZRLHexcode::DecodeString(std::u16string_view ACode) {
  TBytes bytes;
  if (!DecodeBytes(ACode, bytes)) return {};
  return UTF8ToString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {
struct TTranslitLetter {
  Char Letter;
  std::u16string_view Latin;
};

// In the order of the alphabet, which decides between letters that share a Latin form.
constexpr TTranslitLetter kTranslitTable[] = {
    {u'а', u"a"},  {u'б', u"b"}, {u'в', u"v"},  {u'г', u"g"},  {u'д', u"d"},  {u'е', u"e"},   {u'ё', u"yo"},
    {u'ж', u"zh"}, {u'з', u"z"}, {u'и', u"i"},  {u'й', u"i'"}, {u'к', u"k"},  {u'л', u"l"},   {u'м', u"m"},
    {u'н', u"n"},  {u'о', u"o"}, {u'п', u"p"},  {u'р', u"r"},  {u'с', u"s"},  {u'т', u"t"},   {u'у', u"u"},
    {u'ф', u"f"},  {u'х', u"h"}, {u'ц', u"ts"}, {u'ч', u"ch"}, {u'ш', u"sh"}, {u'щ', u"sch"}, {u'ь', u"'"},
    {u'ы', u"y"},  {u'ъ', u"'"}, {u'э', u"e"},  {u'ю', u"yu"}, {u'я', u"ya"},
};
// The length of "sch", the longest form in the table. A longer form added there would never be
// matched by Decode unless this grew with it.
constexpr size_t kLongestLatin = 3;

bool IsUpperCase(Char C) { return AnsiLowerCase(std::u16string_view(&C, 1))[0] != C; }
}  // namespace

UnicodeString TZRLTranslit::Encode(std::u16string_view S) {
  UnicodeString out;
  out.reserve(S.size());
  for (const Char c : S) {
    const Char lower = AnsiLowerCase(std::u16string_view(&c, 1))[0];
    const auto* entry = std::find_if(std::begin(kTranslitTable), std::end(kTranslitTable),
                                     [lower](const TTranslitLetter& AEntry) { return AEntry.Letter == lower; });
    // The table holds lower-case letters, so a difference between lower and c marks an upper-case
    // one. zrCapitalizeFirst then makes "sch" into "Sch" and leaves a bare apostrophe as it is.
    if (entry == std::end(kTranslitTable))
      out += c;
    else if (lower != c)
      out += zrCapitalizeFirst(entry->Latin);
    else
      out += entry->Latin;
  }
  return out;
}

UnicodeString TZRLTranslit::Decode(std::u16string_view S) {
  UnicodeString out;
  out.reserve(S.size());
  size_t i = 0;
  while (i < S.size()) {
    const TTranslitLetter* match = nullptr;
    // The longest piece is tried first: in "schi" the piece "sch" gives "щ" and "i" then gives
    // "и", whereas single characters first would begin with "с". Near the end the piece is cut to
    // what remains.
    size_t length = std::min(kLongestLatin, S.size() - i);
    for (; length > 0; --length) {
      const std::u16string_view piece = S.substr(i, length);
      for (const TTranslitLetter& entry : kTranslitTable) {
        if (zrSameText(piece, entry.Latin)) {
          match = &entry;
          break;
        }
      }
      if (match) break;
    }
    if (!match) {
      out += S[i++];
      continue;
    }
    // The first character alone decides the case: "Sch" and "SCH" both give "Щ", "sCH" gives "щ".
    // An apostrophe has no case, so it comes back as a lower-case letter.
    out += IsUpperCase(S[i]) ? AnsiUpperCase(std::u16string_view(&match->Letter, 1))[0] : match->Letter;
    i += length;
  }
  return out;
}
