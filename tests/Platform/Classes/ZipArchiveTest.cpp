#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Classes/ZipArchive.h"
#include "Support/ExpectRaises.h"

namespace {

struct TEntryData {
  UnicodeString Name;
  std::string Data;
};

std::string Archive(const std::vector<TEntryData>& AEntries) {
  TZipWriter writer;
  for (const TEntryData& entry : AEntries)
    writer.Add(entry.Name, entry.Data.data(), static_cast<int64_t>(entry.Data.size()));
  TMemoryStream stream;
  writer.Close(&stream);
  return {static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

std::string Content(TMemoryStream& AStream) {
  return {static_cast<const char*>(AStream.Memory()), static_cast<size_t>(AStream.Size())};
}

TOwned<TReadOnlyMemoryStream> Over(const std::string& ABytes) {
  return MakeOwned<TReadOnlyMemoryStream>(ABytes.data(), static_cast<int64_t>(ABytes.size()));
}

// The offset of the first record with this four-byte signature.
size_t Find(const std::string& AArchive, const char* ASignature) {
  const size_t at = AArchive.find(std::string(ASignature, 4));
  EXPECT_NE(at, std::string::npos);
  return at;
}

void PutUInt32(std::string& AArchive, size_t AOffset, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AArchive[AOffset + i] = static_cast<char>(AValue >> (8 * i));
}

std::string Compressible(size_t ASize) {
  std::string data;
  for (size_t i = 0; data.size() < ASize; ++i) data += "line " + std::to_string(i % 97) + "\n";
  data.resize(ASize);
  return data;
}

}  // namespace

TEST(ZipArchive, WritesAndReadsEntriesByIndexWithTheirSizes) {
  const std::string big = Compressible(200000);
  const std::string bytes = Archive(
      {{u"skin.xml", "<skin/>"}, {u"themes/day/skin.png", big}, {u"empty.txt", ""}, {u"Ünïcödé/名前.xml", "x"}});
  const auto stream = Over(bytes);
  TZipReader reader(stream.get());
  ASSERT_EQ(reader.Count(), 4);
  EXPECT_EQ(reader.Name(0), u"skin.xml");
  EXPECT_EQ(reader.Name(1), u"themes/day/skin.png");
  EXPECT_EQ(reader.Name(3), u"Ünïcödé/名前.xml");
  EXPECT_EQ(reader.Size(1), 200000);
  EXPECT_EQ(reader.Size(2), 0);
  TMemoryStream data;
  reader.Read(1, &data);
  EXPECT_EQ(Content(data), big);
  reader.Read(0, &data);  // emptied first
  EXPECT_EQ(Content(data), "<skin/>");
  reader.Read(2, &data);
  EXPECT_EQ(data.Size(), 0);
  EXPECT_THROW(reader.Read(4, &data), EArgumentOutOfRangeException);

  // Deflate (method 8) in the local header, and the data does shrink.
  EXPECT_EQ(static_cast<uint8_t>(bytes[8]), 8);
  EXPECT_LT(bytes.size(), big.size() / 4);
}

TEST(ZipArchive, AnArchiveWithoutEntriesReadsBack) {
  const std::string bytes = Archive({});
  const auto stream = Over(bytes);
  EXPECT_EQ(TZipReader(stream.get()).Count(), 0);
}

TEST(ZipArchive, RefusesWhatIsNoArchive) {
  for (const std::string& bytes : {std::string(), std::string("PK\x03\x04 not really"), std::string(100, 'x')}) {
    const auto stream = Over(bytes);
    try {
      TZipReader reader(stream.get());
      ADD_FAILURE() << "read " << bytes.size() << " bytes as an archive";
    } catch (const EZipException& error) {
      EXPECT_EQ(error.Message().rfind(u"The data is not a ZIP archive (", 0), 0u) << UTF8Encode(error.Message());
    }
  }
}

TEST(ZipArchive, WriterRefusesATwiceAddedName) {
  TZipWriter writer;
  writer.Add(u"a", "1", 1);
  EXPECT_THROW(writer.Add(u"a", "2", 1), EZipException);
}

TEST(ZipArchive, LimitsRefuseBeforeAnythingIsInflated) {
  struct TCase {
    TZipLimits Limits;
    std::vector<TEntryData> Entries;
    const char16_t* Message;  // nullptr: accepted
  };
  const TCase cases[] = {
      {{10, 100, 10}, {{u"big.bin", std::string(11, 'b')}}, u"The big.bin is too large"},
      {{10, 100, 10}, {{u"fits.bin", std::string(10, 'b')}}, nullptr},
      {{10, 15, 10}, {{u"a", std::string(8, 'a')}, {u"b", std::string(8, 'b')}}, u"The archive is too large"},
      {{10, 16, 10}, {{u"a", std::string(8, 'a')}, {u"b", std::string(8, 'b')}}, nullptr},
      {{10, 100, 2}, {{u"a", "1"}, {u"b", "2"}, {u"c", "3"}}, u"The archive is too large"},
      {{10, 100, 3}, {{u"a", "1"}, {u"b", "2"}, {u"c", "3"}}, nullptr},
  };
  for (const TCase& c : cases) {
    const std::string bytes = Archive(c.Entries);
    const auto stream = Over(bytes);
    if (c.Message == nullptr) {
      EXPECT_NO_THROW(TZipReader(stream.get(), c.Limits));
    } else {
      ExpectRaises<EZipException>([&] { TZipReader reader(stream.get(), c.Limits); }, c.Message);
    }
  }
}

TEST(ZipArchive, TheDefaultLimits) {
  const TZipLimits limits;
  EXPECT_EQ(limits.MaxEntrySize, 256 * 1024 * 1024);
  EXPECT_EQ(limits.MaxTotalSize, int64_t{1024} * 1024 * 1024);
  EXPECT_EQ(limits.MaxEntries, 65536);
}

TEST(ZipArchive, AnEntryThatDoesNotInflateToItsDeclaredSizeIsDamaged) {
  const std::string data = Compressible(5000);
  const std::string original = Archive({{u"data.txt", data}});
  // Declared sizes patched in both headers, so that the archive's own records agree.
  for (const uint32_t declared : {4000u, 6000u}) {
    std::string bytes = original;
    PutUInt32(bytes, Find(bytes, "PK\x03\x04") + 22, declared);
    PutUInt32(bytes, Find(bytes, "PK\x01\x02") + 24, declared);
    const auto stream = Over(bytes);
    TZipReader reader(stream.get());
    ASSERT_EQ(reader.Size(0), declared);
    TMemoryStream target;
    try {
      reader.Read(0, &target);
      ADD_FAILURE() << "read with the declared size " << declared;
    } catch (const EZipException& error) {
      EXPECT_EQ(error.Message().rfind(u"The entry \"data.txt\" is damaged (", 0), 0u) << UTF8Encode(error.Message());
    }
  }
  // A flipped byte of the compressed data: the inflater or the checksum notices.
  std::string bytes = original;
  bytes[Find(bytes, "PK\x03\x04") + 30 + 8 + 20] ^= 0x55;
  const auto stream = Over(bytes);
  TZipReader reader(stream.get());
  TMemoryStream target;
  EXPECT_THROW(reader.Read(0, &target), EZipException);
}

TEST(ZipArchive, AnEntryWithoutADeclaredSizeReadsWithinTheLimits) {
  std::string bytes = Archive({{u"declared.txt", std::string(8, 'd')}, {u"undeclared.txt", Compressible(20)}});
  const size_t local = bytes.find(std::string("PK\x03\x04", 4), 1);
  const size_t central = Find(bytes, "PK\x01\x02");
  PutUInt32(bytes, local + 22, 0);
  PutUInt32(bytes, bytes.find(std::string("PK\x01\x02", 4), central + 1) + 24, 0);
  struct TCase {
    TZipLimits Limits;
    const char16_t* Message;  // nullptr: read
  };
  const TCase cases[] = {
      {{100, 100, 10}, nullptr},
      {{19, 100, 10}, u"The undeclared.txt is too large"},
      {{100, 27, 10}, u"The undeclared.txt is too large"},  // with the declared entry's 8, over the total
      {{100, 28, 10}, nullptr},
  };
  for (const TCase& c : cases) {
    const auto stream = Over(bytes);
    TZipReader reader(stream.get(), c.Limits);
    ASSERT_EQ(reader.Size(1), 0);
    TMemoryStream target;
    if (c.Message == nullptr) {
      reader.Read(1, &target);
      EXPECT_EQ(Content(target), Compressible(20));
    } else {
      ExpectRaises<EZipException>([&] { reader.Read(1, &target); }, c.Message);
    }
  }
}
