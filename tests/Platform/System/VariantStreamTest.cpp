// The Variant as bytes: every kind comes back with its type and value (the small integers as
// Integer), and bytes that are not a value raise EReadError.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Platform/System/Currency.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Object.h"
#include "Platform/System/VariantStream.h"

TEST(VariantStream, EveryKindComesBackWithItsTypeAndValue) {
  struct TRow {
    const char* Name;
    Variant Value;
    // This can differ from the type written: the 8-bit and 16-bit integers, signed or not, all
    // come back as varInteger.
    TVarType ReadType;
  };
  // The smallest 32-bit integer is spelled as a subtraction because 2147483648 does not fit an
  // int32_t before the minus sign is applied. The unsigned rows from 0x80000000 up would turn
  // negative as a signed Integer, so they must keep varLongWord.
  const std::vector<TRow> rows = {
      {"empty", Variant(), varEmpty},
      {"null", Variant::Null(), varNull},
      {"true", Variant(true), varBoolean},
      {"false", Variant(false), varBoolean},
      {"shortint", Variant(static_cast<int8_t>(-7)), varInteger},
      {"byte", Variant(static_cast<uint8_t>(200)), varInteger},
      {"smallint", Variant(static_cast<int16_t>(-30000)), varInteger},
      {"word", Variant(static_cast<uint16_t>(60000)), varInteger},
      {"integer", Variant(static_cast<int32_t>(-2147483647 - 1)), varInteger},
      {"ARGB from 0x80000000 up", Variant(static_cast<uint32_t>(0x80000000u)), varLongWord},
      {"white ARGB", Variant(static_cast<uint32_t>(0xFFFFFFFFu)), varLongWord},
      {"int64", Variant(std::numeric_limits<int64_t>::min()), varInt64},
      {"uint64", Variant(std::numeric_limits<uint64_t>::max()), varUInt64},
      {"single", Variant(0.1F), varSingle},
      {"double", Variant(1.5e300), varDouble},
      {"currency", Variant(Currency::FromScaled(-12345678)), varCurrency},
      {"date", Variant::FromDateTime(45000.25), varDate},
      {"text", Variant(UnicodeString(u"Gr\u00fc\u00dfe \U0001F3B5")), varUString},
      {"empty text", Variant(UnicodeString()), varUString},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const Variant read = VariantFromBytes(VariantToBytes(row.Value));
    EXPECT_EQ(read.VarType(), row.ReadType);
    // Empty and Null carry no value, so their type alone is compared.
    if (!row.Value.IsEmpty() && !row.Value.IsNull()) {
      EXPECT_EQ(VarCompareValue(read, row.Value), vrEqual);
      // The text form is compared as well as the value, so a difference that shows only when the
      // value is printed is also caught.
      EXPECT_EQ(read.AsString(), row.Value.AsString());
    }
  }
  // The payload is little-endian: the kind byte, then the value's low byte first.
  const std::vector<uint8_t> argb = VariantToBytes(Variant(static_cast<uint32_t>(0x80402010u)));
  EXPECT_EQ(argb, (std::vector<uint8_t>{8, 0x10, 0x20, 0x40, 0x80}));
  // A text is its code-unit count and UTF-16 code units.
  EXPECT_EQ(VariantToBytes(Variant(u"ab")), (std::vector<uint8_t>{15, 2, 0, 0, 0, 'a', 0, 'b', 0}));
}

TEST(VariantStream, BytesThatAreNoValueRaiseAReadError) {
  struct TRow {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char16_t* Message;
  };
  // Each cut-short row stops before its payload is complete: the double has 7 of its 8 bytes, and
  // the text with a count of 3 needs 6 bytes but has 4. The huge count asks for 0xFFFFFFFF units
  // with 2 bytes left and must end in the same error.
  const std::vector<TRow> rows = {
      {"nothing", {}, u"Stream read error"},
      {"unknown kind", {16}, u"Unknown Variant kind 16"},
      {"kind 255", {255, 0, 0, 0, 0}, u"Unknown Variant kind 255"},
      {"integer cut short", {7, 1, 2, 3}, u"Stream read error"},
      {"double cut short", {12, 0, 0, 0, 0, 0, 0, 0}, u"Stream read error"},
      {"boolean without its byte", {2}, u"Stream read error"},
      {"text count cut short", {15, 2, 0}, u"Stream read error"},
      {"text shorter than its count", {15, 3, 0, 0, 0, 'a', 0, 'b', 0}, u"Stream read error"},
      {"a huge count", {15, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, u"Stream read error"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // A plain try block is used because the message is checked too. An exception of another type
    // leaves the loop and fails the test.
    try {
      VariantFromBytes(row.Bytes);
      // This failure does not stop the test, so the remaining rows still run.
      ADD_FAILURE() << "no error";
    } catch (const EReadError& error) {
      EXPECT_EQ(error.Message(), row.Message);
    }
  }
  // An object reference has no bytes.
  TObject object;
  // The refusal comes while writing, hence EWriteError and not the EReadError of the rows above.
  EXPECT_THROW(VariantToBytes(Variant(&object)), EWriteError);
}
