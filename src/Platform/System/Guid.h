#pragma once
// Interface identifiers, written in the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include <cstdint>

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};

  friend constexpr bool operator==(const TGUID& A, const TGUID& B) {
    if (A.D1 != B.D1 || A.D2 != B.D2 || A.D3 != B.D3) return false;
    for (int i = 0; i < 8; ++i)
      if (A.D4[i] != B.D4[i]) return false;
    return true;
  }
};

namespace GuidDetail {
consteval uint32_t HexDigit(char C) {
  if (C >= '0' && C <= '9') return static_cast<uint32_t>(C - '0');
  if (C >= 'A' && C <= 'F') return static_cast<uint32_t>(C - 'A' + 10);
  if (C >= 'a' && C <= 'f') return static_cast<uint32_t>(C - 'a' + 10);
  throw "not a hexadecimal digit in a GUID";  // a compile-time error in a consteval context
}
consteval uint32_t Hex(const char* S, int AFirst, int ACount) {
  uint32_t value = 0;
  for (int i = 0; i < ACount; ++i) value = value << 4 | HexDigit(S[AFirst + i]);
  return value;
}
}  // namespace GuidDetail

// Parses a GUID literal at compile time; a malformed literal does not compile.
consteval TGUID StringToGUID(const char (&S)[39]) {
  if (S[0] != '{' || S[9] != '-' || S[14] != '-' || S[19] != '-' || S[24] != '-' || S[37] != '}')
    throw "malformed GUID literal";
  using GuidDetail::Hex;
  TGUID g;
  g.D1 = Hex(S, 1, 8);
  g.D2 = static_cast<uint16_t>(Hex(S, 10, 4));
  g.D3 = static_cast<uint16_t>(Hex(S, 15, 4));
  g.D4[0] = static_cast<uint8_t>(Hex(S, 20, 2));
  g.D4[1] = static_cast<uint8_t>(Hex(S, 22, 2));
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<uint8_t>(Hex(S, 25 + 2 * i, 2));
  return g;
}
