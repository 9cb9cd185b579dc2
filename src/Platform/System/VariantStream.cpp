/*
 * Turns a Variant into a kind byte plus payload and builds it again from the same layout.
 * WriteVariant and ReadVariant are two switches that must stay in step, because the kind alone
 * tells the reader how wide the payload is and how to decode it. Both go through the little-endian
 * helpers, so the bytes do not depend on the machine's byte order. VariantToBytes and
 * VariantFromBytes run the same pair over memory, appending to a vector or advancing a position
 * through a span.
 */
#include "Platform/System/VariantStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Platform/System/Currency.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"

namespace {
// The kind byte. The numbers are the stream's own and never change.
enum TVariantKind : uint8_t {
  vkEmpty = 0,
  vkNull = 1,
  vkBoolean = 2,
  vkShortInt = 3,
  vkByte = 4,
  vkSmallint = 5,
  vkWord = 6,
  vkInteger = 7,
  vkCardinal = 8,
  vkInt64 = 9,
  vkUInt64 = 10,
  vkSingle = 11,
  vkDouble = 12,
  vkCurrency = 13,
  vkDate = 14,
  vkText = 15,
};

// Shifts the bytes out lowest first: 0x1234 as uint16_t goes out as 34 12. Callers cast signed
// values to the unsigned type of the same width, which keeps the bit pattern.
template <class U>
void WriteLittleEndian(U AValue, const TVariantByteWriter& AWrite) {
  uint8_t bytes[sizeof(U)];
  for (size_t i = 0; i < sizeof(U); ++i) bytes[i] = static_cast<uint8_t>(AValue >> (8 * i));
  AWrite(bytes, sizeof(U));
}

template <class U>
U ReadLittleEndian(const TVariantByteReader& ARead) {
  uint8_t bytes[sizeof(U)];
  ARead(bytes, sizeof(U));
  U value = 0;
  // The cast to U comes before the shift, as a uint8_t would otherwise be promoted to int, too
  // narrow for the 56-bit shift a uint64_t needs.
  for (size_t i = 0; i < sizeof(U); ++i) value |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
  return value;
}

void WriteKind(TVariantKind AKind, const TVariantByteWriter& AWrite) { AWrite(&AKind, 1); }
}  // namespace

void WriteVariant(const Variant& AValue, const TVariantByteWriter& AWrite) {
  switch (AValue.VarType()) {
    case varEmpty: WriteKind(vkEmpty, AWrite); return;
    case varNull: WriteKind(vkNull, AWrite); return;
    case varBoolean:
      WriteKind(vkBoolean, AWrite);
      WriteLittleEndian<uint8_t>(AValue.AsBoolean() ? 1 : 0, AWrite);
      return;
    case varShortInt:
      WriteKind(vkShortInt, AWrite);
      // -2 becomes the byte FE, which ReadVariant casts through int8_t to get -2 back rather than
      // 254.
      WriteLittleEndian(static_cast<uint8_t>(AValue.AsInteger()), AWrite);
      return;
    case varByte:
      WriteKind(vkByte, AWrite);
      WriteLittleEndian(static_cast<uint8_t>(AValue.AsInteger()), AWrite);
      return;
    case varSmallint:
      WriteKind(vkSmallint, AWrite);
      WriteLittleEndian(static_cast<uint16_t>(AValue.AsInteger()), AWrite);
      return;
    case varWord:
      WriteKind(vkWord, AWrite);
      WriteLittleEndian(static_cast<uint16_t>(AValue.AsInteger()), AWrite);
      return;
    case varInteger:
      WriteKind(vkInteger, AWrite);
      WriteLittleEndian(static_cast<uint32_t>(AValue.AsInteger()), AWrite);
      return;
    case varLongWord:
      WriteKind(vkCardinal, AWrite);
      WriteLittleEndian(AValue.AsCardinal(), AWrite);
      return;
    case varInt64:
      WriteKind(vkInt64, AWrite);
      WriteLittleEndian(static_cast<uint64_t>(AValue.AsInt64()), AWrite);
      return;
    case varUInt64:
      WriteKind(vkUInt64, AWrite);
      WriteLittleEndian(AValue.AsUInt64(), AWrite);
      return;
    case varSingle:
      WriteKind(vkSingle, AWrite);
      // AsDouble widened the float; narrowing it again gives the same number, whose 32 bits are
      // then stored as they are.
      WriteLittleEndian(std::bit_cast<uint32_t>(static_cast<float>(AValue.AsDouble())), AWrite);
      return;
    case varDouble:
      WriteKind(vkDouble, AWrite);
      WriteLittleEndian(std::bit_cast<uint64_t>(AValue.AsDouble()), AWrite);
      return;
    case varCurrency:
      WriteKind(vkCurrency, AWrite);
      WriteLittleEndian(static_cast<uint64_t>(AValue.AsCurrency().Scaled), AWrite);
      return;
    case varDate:
      WriteKind(vkDate, AWrite);
      WriteLittleEndian(std::bit_cast<uint64_t>(AValue.AsDateTime()), AWrite);
      return;
    case varUString: {
      // The count is in UTF-16 units, not bytes: "ab" gives 0F, then 02 00 00 00, then 61 00 62
      // 00.
      const UnicodeString text = AValue.AsString();
      WriteKind(vkText, AWrite);
      WriteLittleEndian(static_cast<uint32_t>(text.size()), AWrite);
      for (char16_t unit : text) WriteLittleEndian(static_cast<uint16_t>(unit), AWrite);
      return;
    }
    default: break;
  }
  // Nothing has been written at this point, since each kind byte is written inside its own case.
  throw EWriteError(u"A Variant holding an object cannot be written");
}

Variant ReadVariant(const TVariantByteReader& ARead) {
  const auto kind = ReadLittleEndian<uint8_t>(ARead);
  switch (kind) {
    case vkEmpty: return Variant();
    case vkNull: return Variant::Null();
    case vkBoolean: return Variant(ReadLittleEndian<uint8_t>(ARead) != 0);
    // The small integers come back as Integer, which every integer property takes.
    case vkShortInt: return Variant(static_cast<int32_t>(static_cast<int8_t>(ReadLittleEndian<uint8_t>(ARead))));
    case vkByte: return Variant(static_cast<int32_t>(ReadLittleEndian<uint8_t>(ARead)));
    // The signed cast decides the result: the bytes FF FF give -1 here but 65535 for vkWord.
    case vkSmallint: return Variant(static_cast<int32_t>(static_cast<int16_t>(ReadLittleEndian<uint16_t>(ARead))));
    case vkWord: return Variant(static_cast<int32_t>(ReadLittleEndian<uint16_t>(ARead)));
    case vkInteger: return Variant(static_cast<int32_t>(ReadLittleEndian<uint32_t>(ARead)));
    case vkCardinal: return Variant(ReadLittleEndian<uint32_t>(ARead));
    case vkInt64: return Variant(static_cast<int64_t>(ReadLittleEndian<uint64_t>(ARead)));
    case vkUInt64: return Variant(ReadLittleEndian<uint64_t>(ARead));
    case vkSingle: return Variant(std::bit_cast<float>(ReadLittleEndian<uint32_t>(ARead)));
    case vkDouble: return Variant(std::bit_cast<double>(ReadLittleEndian<uint64_t>(ARead)));
    case vkCurrency: return Variant(Currency::FromScaled(static_cast<int64_t>(ReadLittleEndian<uint64_t>(ARead))));
    // FromDateTime keeps the Date type; the plain double constructor would give a Double.
    case vkDate: return Variant::FromDateTime(std::bit_cast<double>(ReadLittleEndian<uint64_t>(ARead)));
    case vkText: {
      const auto length = ReadLittleEndian<uint32_t>(ARead);
      // Read in pieces, so that a huge count in a short stream fails before it allocates much.
      UnicodeString text;
      constexpr uint32_t kPiece = 4096;
      for (uint32_t done = 0; done < length;) {
        // A length of 5000 is read as 4096 and then 904 units, so 8192 and 1808 bytes. A length of
        // 0 skips the loop and gives an empty text, not an Empty variant.
        const uint32_t count = std::min(kPiece, length - done);
        std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
        ARead(bytes.data(), bytes.size());
        for (uint32_t i = 0; i < count; ++i)
          text.push_back(static_cast<char16_t>(bytes[2 * i] | (static_cast<uint16_t>(bytes[2 * i + 1]) << 8)));
        done += count;
      }
      return Variant(std::move(text));
    }
    default: break;
  }
  throw EReadError(Format(u"Unknown Variant kind %d", {static_cast<int32_t>(kind)}));
}

std::vector<uint8_t> VariantToBytes(const Variant& AValue) {
  std::vector<uint8_t> bytes;
  WriteVariant(AValue, [&bytes](const void* ABuffer, size_t ACount) {
    const auto* first = static_cast<const uint8_t*>(ABuffer);
    bytes.insert(bytes.end(), first, first + ACount);
  });
  return bytes;
}

Variant VariantFromBytes(std::span<const uint8_t> ABytes) {
  size_t position = 0;
  return ReadVariant([&](void* ABuffer, size_t ACount) {
    // position never exceeds the size, so this subtraction cannot wrap, whereas position + ACount
    // could.
    if (ABytes.size() - position < ACount) throw EReadError(u"Stream read error");
    std::memcpy(ABuffer, ABytes.data() + position, ACount);
    position += ACount;
  });
}
