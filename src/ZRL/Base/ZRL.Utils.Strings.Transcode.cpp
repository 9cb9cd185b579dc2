#include "ZRL/Base/ZRL.Utils.Strings.Transcode.h"

#include <cstdint>
#include <string>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"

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
  ABytes.resize(ACode.size() / 2);
  for (size_t i = 0; i < ABytes.size(); ++i) {
    if (!TZRLHexcode::Decode(ACode[2 * i], ACode[2 * i + 1], ABytes[i])) return false;
  }
  return true;
}
}  // namespace

bool TZRLHexcode::Encode(uint8_t AValue, char& AChar1, char& AChar2) {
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

UnicodeString TZRLHexcode::Encode(TStream* AStream) {
  if (!AStream) return {};
  const int64_t size = AStream->Size();
  if (size <= 0) return {};
  // The text of a block this large would not fit into a string.
  if (size > INT32_MAX / 2) throw EOutOfMemory(u"Out of memory");
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(AStream)) {
    return Encode(static_cast<const uint8_t*>(memory->Memory()), static_cast<int32_t>(size));
  }
  TBytes block(static_cast<size_t>(size));
  AStream->SetPosition(0);
  AStream->ReadBuffer(block.data(), size);
  return Encode(block.data(), static_cast<int32_t>(size));
}

UnicodeString TZRLHexcode::EncodeString(std::u16string_view AValue) {
  const std::string bytes = UTF8Encode(AValue);
  return Encode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

UnicodeString TZRLHexcode::EncodeFile(const UnicodeString& AFileName) {
  TFileStream file(AFileName, fmOpenRead | fmShareDenyNone);
  return Encode(&file);
}

bool TZRLHexcode::Decode(Char AChar1, Char AChar2, uint8_t& AValue) {
  const int high = HexValue(AChar1);
  const int low = HexValue(AChar2);
  if (high < 0 || low < 0) {
    AValue = 0;
    return false;
  }
  AValue = static_cast<uint8_t>(high << 4 | low);
  return true;
}

uint8_t TZRLHexcode::Decode(Char AChar1, Char AChar2) {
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
  if (AStream->Size() < end) AStream->SetSize(end);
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
