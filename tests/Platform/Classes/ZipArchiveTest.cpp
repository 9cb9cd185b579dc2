/*
 * Writes archives with TZipWriter and reads them back with TZipReader, then patches finished
 * archives or builds them byte by byte to see the damaged ones refused. Archive turns entries into
 * bytes, Over puts a stream on such bytes for the reader, and Content takes out what was read; the
 * tests keep bytes and stream alive while a reader works on them. Refusals come at two moments:
 * structure, limits and shared data are judged when the reader is constructed, the contents of an
 * entry only when Read inflates it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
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
  // The archive is complete only after Close has put it into the stream, so the bytes are taken
  // after that.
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
  // Looks at all bytes, the entries' data included, so it suits only archives whose data does not
  // hold the signature before the record that is wanted.
  const size_t at = AArchive.find(std::string(ASignature, 4));
  EXPECT_NE(at, std::string::npos);
  return at;
}

void PutUInt32(std::string& AArchive, size_t AOffset, uint32_t AValue) {
  // Overwrites four bytes with the lowest first, as ZIP stores its numbers. The length stays the
  // same, so the other offsets in the archive remain right.
  for (int i = 0; i < 4; ++i) AArchive[AOffset + i] = static_cast<char>(AValue >> (8 * i));
}

std::string Compressible(size_t ASize) {
  std::string data;
  // The lines repeat after 97 numbers, which lets the data shrink well without being one single
  // run.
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
  // Four entries have the indexes 0 to 3, so 4 is the first one outside.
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

// Bytes of another kind are told apart from an archive cut short or with a directory that does not
// read, each said once.
TEST(ZipArchive, RefusesWhatIsNoArchiveApartFromADamagedOne) {
  const std::string archive = Archive({{u"a.txt", std::string(2000, 'a')}, {u"b.txt", "b"}});
  std::string badDirectory = archive;
  // Byte 16 of the end record holds the offset of the central directory. Set to the size of the
  // archive, it points just behind the last byte while the end record itself can still be found.
  PutUInt32(badDirectory, Find(badDirectory, "PK\x05\x06") + 16, static_cast<uint32_t>(archive.size()));
  const struct {
    const char* Name;
    std::string Bytes;
    const char16_t* Message;
  } cases[] = {
      {"empty", "", u"The data is not a ZIP archive: it is empty."},
      {"text", std::string(100, 'x'), u"The data is not a ZIP archive."},
      {"a local header's signature and garbage", "PK\x03\x04 not really",
       u"The ZIP archive is damaged or incomplete: its central directory is missing."},
      {"cut in half", archive.substr(0, archive.size() / 2),
       u"The ZIP archive is damaged or incomplete: its central directory is missing."},
      {"a directory beyond the end", badDirectory,
       u"The ZIP archive is damaged: its central directory cannot be read (Zip archive inconsistent)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto stream = Over(c.Bytes);
    ExpectRaises<EZipException>([&] { TZipReader reader(stream.get()); }, c.Message);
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
  // The braces hold the largest entry, the largest total and the largest number of entries. Each
  // refusal is followed by a case that just reaches the limit: 11 bytes against 10, then 10; 8 + 8
  // = 16 against 15, then against 16; three entries against 2, then against 3.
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
    // The uncompressed size stands at byte 22 of the local header and at byte 24 of the central
    // record. The real one is 5000, so one pass declares too little and the other too much.
    // Construction accepts both and Size repeats the claim; only reading the data can disprove it.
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
      // The reason in the parentheses may differ between the two sizes, so only the beginning of
      // the message is compared.
      EXPECT_EQ(error.Message().rfind(u"The entry \"data.txt\" is damaged (", 0), 0u) << UTF8Encode(error.Message());
    }
  }
  // A flipped byte of the compressed data: the inflater or the checksum notices.
  std::string bytes = original;
  // Skips the 30 fixed bytes of the local header and the eight of the name data.txt, then goes 20
  // bytes into the compressed data, so that the headers stay intact.
  bytes[Find(bytes, "PK\x03\x04") + 30 + 8 + 20] ^= 0x55;
  const auto stream = Over(bytes);
  TZipReader reader(stream.get());
  TMemoryStream target;
  EXPECT_THROW(reader.Read(0, &target), EZipException);
}

TEST(ZipArchive, AnEntryThatInflatesPastItsDeclaredSizeIsRefused) {
  // Declared empty in both headers, but a megabyte of zeros inside.
  std::string bytes = Archive({{u"declared.txt", std::string(8, 'd')}, {u"zeros.bin", std::string(1 << 20, '\0')}});
  // The search starts at 1 to pass the first entry's header at offset 0 and find the one of
  // zeros.bin. The central records are handled alike, from one byte behind the first match.
  const size_t local = bytes.find(std::string("PK\x03\x04", 4), 1);
  const size_t central = Find(bytes, "PK\x01\x02");
  PutUInt32(bytes, local + 22, 0);
  PutUInt32(bytes, bytes.find(std::string("PK\x01\x02", 4), central + 1) + 24, 0);
  const auto stream = Over(bytes);
  TZipReader reader(stream.get());
  ASSERT_EQ(reader.Size(1), 0);
  TMemoryStream target;
  ExpectRaises<EZipException>([&] { reader.Read(1, &target); },
                              u"The entry \"zeros.bin\" is damaged (it holds more than its declared size).");
  // Nothing of the surplus may reach the target, and the reader has to stay usable for the other
  // entries.
  EXPECT_EQ(target.Size(), 0);
  reader.Read(0, &target);
  EXPECT_EQ(Content(target), std::string(8, 'd'));
}

namespace {

uint32_t Crc32(std::string_view AData) {
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : AData) {
    crc ^= static_cast<uint8_t>(c);
    // 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch.
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  // The start with all ones and this final inversion belong to the checksum that ZIP uses; without
  // them the readable hand-made entries would be taken for damaged.
  return ~crc;
}

void Put(std::string& AOut, uint32_t AValue, int ABytes) {
  // Appends the lowest byte first and drops what lies above ABytes: 20 in two bytes becomes 14 00.
  for (int i = 0; i < ABytes; ++i) AOut += static_cast<char>(AValue >> (8 * i));
}

// A stored entry's local header and data.
std::string LocalEntry(const std::string& AName, const std::string& AData) {
  std::string out("PK\x03\x04", 4);
  Put(out, 20, 2);  // version needed
  Put(out, 0, 2);   // flags
  Put(out, 0, 2);   // stored
  Put(out, 0, 4);   // time and date
  Put(out, Crc32(AData), 4);
  // Stored data is not compressed, so the compressed and the uncompressed size are the same
  // number.
  Put(out, static_cast<uint32_t>(AData.size()), 4);
  Put(out, static_cast<uint32_t>(AData.size()), 4);
  Put(out, static_cast<uint32_t>(AName.size()), 2);
  Put(out, 0, 2);
  return out + AName + AData;
}

// One central record for each entry, pointing wherever it says, after ABody.
struct TCentralRecord {
  std::string Name;
  // Counted from the start of the archive and written as given, so that a test can point a record
  // at the wrong place.
  uint32_t Offset;
  std::string Data;  // what the record declares: its size and checksum
};

std::string HandMade(const std::string& ABody, const std::vector<TCentralRecord>& ARecords) {
  std::string directory;
  for (const TCentralRecord& record : ARecords) {
    directory += std::string("PK\x01\x02", 4);
    Put(directory, 20, 2);  // made by
    Put(directory, 20, 2);  // needed
    Put(directory, 0, 2);
    Put(directory, 0, 2);
    Put(directory, 0, 4);
    Put(directory, Crc32(record.Data), 4);
    Put(directory, static_cast<uint32_t>(record.Data.size()), 4);
    Put(directory, static_cast<uint32_t>(record.Data.size()), 4);
    Put(directory, static_cast<uint32_t>(record.Name.size()), 2);
    Put(directory, 0, 2);  // extra
    Put(directory, 0, 2);  // comment
    Put(directory, 0, 2);  // disk
    Put(directory, 0, 2);  // internal attributes
    Put(directory, 0, 4);  // external attributes
    Put(directory, record.Offset, 4);
    directory += record.Name;
  }
  std::string end("PK\x05\x06", 4);
  Put(end, 0, 4);
  // The number of entries is stored twice, for this disk and for the whole archive. With a single
  // disk both are equal.
  Put(end, static_cast<uint32_t>(ARecords.size()), 2);
  Put(end, static_cast<uint32_t>(ARecords.size()), 2);
  Put(end, static_cast<uint32_t>(directory.size()), 4);
  // The directory follows ABody directly, so its offset is the size of ABody.
  Put(end, static_cast<uint32_t>(ABody.size()), 4);
  Put(end, 0, 2);
  return ABody + directory + end;
}

// AArchive (of one entry, made by any writer) with more central records that point at its entry.
std::string WithAliases(const std::string& AArchive, const std::vector<std::string>& ANames) {
  // The end record is the last one, so it is searched from the back, where compressed data cannot
  // be mistaken for it first.
  const size_t end = AArchive.rfind(std::string("PK\x05\x06", 4));
  uint32_t offset = 0;
  // Goes from the highest byte down to the lowest, each step moving the earlier ones up by eight
  // bits.
  for (int i = 3; i >= 0; --i) offset = (offset << 8) | static_cast<uint8_t>(AArchive[end + 16 + i]);
  const size_t nameLength = static_cast<uint8_t>(AArchive[offset + 28]) | static_cast<uint8_t>(AArchive[offset + 29]) << 8;
  std::string directory = AArchive.substr(offset, end - offset);
  const std::string record = AArchive.substr(offset, 46 + nameLength);  // no extra field, no comment
  for (const std::string& name : ANames) {
    // An alias keeps the 46 fixed bytes with their sizes, checksum and local header offset, so it
    // leads to the same data; only the name differs. Its length is written into one byte with 0
    // above it, so names have to stay below 256 bytes.
    std::string alias = record.substr(0, 46) + name;
    alias[28] = static_cast<char>(name.size());
    alias[29] = 0;
    directory += alias;
  }
  std::string tail = AArchive.substr(end);
  const auto count = static_cast<uint16_t>(1 + ANames.size());
  // Both counts in the end record have to include the aliases, or they would contradict the
  // directory.
  for (const size_t at : {size_t{8}, size_t{10}}) {
    tail[at] = static_cast<char>(count);
    tail[at + 1] = static_cast<char>(count >> 8);
  }
  std::string size;
  Put(size, static_cast<uint32_t>(directory.size()), 4);
  // The directory has grown but still begins at the same offset, so its size at byte 12 changes
  // and the offset at byte 16 does not.
  tail.replace(12, 4, size);
  return AArchive.substr(0, offset) + directory + tail;
}

}  // namespace

TEST(ZipArchive, EntriesThatShareTheirDataAreRefusedBeforeAnythingIsInflated) {
  // Four records of one deflated stream of zeros: each within the limits, together four times the
  // data, and the archive small.
  const std::string bomb = WithAliases(Archive({{u"a.bin", std::string(8 << 20, '\0')}}), {"b.bin", "c.bin", "d.bin"});
  // Makes sure that the case is what it claims: four times 8 MiB declared by an archive of less
  // than 64 KiB.
  ASSERT_LT(bomb.size(), 64u << 10);
  auto stream = Over(bomb);
  ExpectRaises<EZipException>([&] { TZipReader reader(stream.get()); },
                              u"The entries \"a.bin\" and \"b.bin\" share their data in the archive, which is refused.");

  // Hand-made archives of stored entries.
  const std::string first = LocalEntry("first.txt", "first data");
  const std::string second = LocalEntry("second.txt", "second data");
  // The second entry's header begins where the first entry ends: 30 fixed bytes, nine of name and
  // ten of data, so at 49.
  const auto firstSize = static_cast<uint32_t>(first.size());
  // An entry whose data holds a whole other entry, which a record names too.
  const std::string quoted = LocalEntry("outer.txt", second);
  struct TCase {
    const char* Name;
    std::string Archive;
    const char16_t* Message;  // nullptr: reads
  };
  // In quoted, the inner header begins behind the outer one's 30 fixed bytes and the nine of
  // outer.txt, at 39. Its record comes first in the directory, yet the message expects outer.txt
  // first, so entries are compared by their place in the archive. An offset of firstSize - 4 falls
  // into the first entry's data, where no signature stands. The last case declares more data than
  // lies before the directory.
  const TCase cases[] = {
      {"apart", HandMade(first + second, {{"first.txt", 0, "first data"}, {"second.txt", firstSize, "second data"}}),
       nullptr},
      {"one header twice",
       HandMade(first, {{"first.txt", 0, "first data"}, {"again.txt", 0, "first data"}}),
       u"The entries \"first.txt\" and \"again.txt\" share their data in the archive, which is refused."},
      {"a header inside another entry's data",
       HandMade(quoted, {{"second.txt", 30 + 9, "second data"}, {"outer.txt", 0, second}}),
       u"The entries \"outer.txt\" and \"second.txt\" share their data in the archive, which is refused."},
      {"no header where a record points",
       HandMade(first + second, {{"first.txt", 0, "first data"}, {"second.txt", firstSize - 4, "second data"}}),
       u"The entry \"second.txt\" is damaged (its local header is missing)."},
      {"data into the directory",
       HandMade(first, {{"first.txt", 0, "first data, and more of it than the archive holds"}}),
       u"The entry \"first.txt\" is damaged (its data runs into the archive's directory)."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    stream = Over(c.Archive);
    if (c.Message != nullptr) {
      ExpectRaises<EZipException>([&] { TZipReader reader(stream.get()); }, c.Message);
      continue;
    }
    TZipReader reader(stream.get());
    ASSERT_EQ(reader.Count(), 2);
    TMemoryStream target;
    // Indexes follow the order of the central records, so 1 is second.txt.
    reader.Read(1, &target);
    EXPECT_EQ(Content(target), "second data");
  }
}
