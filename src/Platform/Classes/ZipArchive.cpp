#include "Platform/Classes/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "Platform/System/Format.h"
#include "Platform/System/Unicode.h"

ZRL_IMPLEMENT_CLASS(TZipReader)
ZRL_IMPLEMENT_CLASS(TZipWriter)

struct TZipHandles {
  zip_source_t* Source = nullptr;  // a reference of our own, besides the archive's
  zip_t* Archive = nullptr;
  TZipHandles() = default;
  TZipHandles(const TZipHandles&) = delete;
  TZipHandles& operator=(const TZipHandles&) = delete;
  ~TZipHandles() {
    if (Archive != nullptr) zip_discard(Archive);
    if (Source != nullptr) zip_source_free(Source);
  }
};

namespace {

UnicodeString ErrorText(zip_error_t* AError) { return UTF8ToString(zip_error_strerror(AError)); }

[[noreturn]] void RaiseTooLarge(std::u16string_view AWhat) {
  throw EZipException(Format(u"The %s is too large", {UnicodeString(AWhat)}));
}

// The end-of-central-directory record of an archive without entries: libzip writes nothing at all
// for one, which no reader takes for an archive.
constexpr uint8_t kEmptyArchive[22] = {0x50, 0x4B, 0x05, 0x06};

[[noreturn]] void RaiseUnreadableDirectory(const UnicodeString& ACause) {
  throw EZipDamagedArchive(Format(u"The ZIP archive is damaged: its central directory cannot be read (%s).", {ACause}));
}

// An entry's local header, an end record (an archive without entries) or a spanned archive's mark.
bool BeginsAsArchive(const std::vector<uint8_t>& AData) noexcept {
  if (AData.size() < 4 || AData[0] != 'P' || AData[1] != 'K') return false;
  return (AData[2] == 3 && AData[3] == 4) || (AData[2] == 5 && AData[3] == 6) || (AData[2] == 7 && AData[3] == 8);
}

uint64_t ReadLE(const uint8_t* AP, int ABytes) noexcept {
  uint64_t value = 0;
  for (int i = ABytes - 1; i >= 0; --i) value = (value << 8) | AP[i];
  return value;
}

// One record of the central directory, as far as the overlap check needs it.
struct TDirectoryRecord {
  std::string_view Name;  // as stored
  uint64_t CompressedSize = 0;
  uint64_t Offset = 0;  // of the local header
};

// The central directory that the end record at AEnd (an "PK\5\6" signature) describes, or false when
// the bytes there do not make one.
// ADirectoryOffset receives where the directory starts, which is where the entries' data ends.
bool ReadDirectory(std::span<const uint8_t> AData, size_t AEnd, std::vector<TDirectoryRecord>& ARecords,
                   uint64_t& ADirectoryOffset) {
  ARecords.clear();
  const uint8_t* end = AData.data() + AEnd;
  uint64_t count = ReadLE(end + 10, 2);
  uint64_t size = ReadLE(end + 12, 4);
  uint64_t offset = ReadLE(end + 16, 4);
  if (count == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
    // ZIP64: the locator right before the end record names the larger end record.
    if (AEnd < 20 || ReadLE(end - 20, 4) != 0x07064B50) return false;
    const uint64_t at = ReadLE(end - 20 + 8, 8);
    if (at > AData.size() || AData.size() - at < 56 || ReadLE(AData.data() + at, 4) != 0x06064B50) return false;
    count = ReadLE(AData.data() + at + 32, 8);
    size = ReadLE(AData.data() + at + 40, 8);
    offset = ReadLE(AData.data() + at + 48, 8);
  }
  if (offset > AData.size() || size > AData.size() - offset) return false;
  ADirectoryOffset = offset;
  // Each record takes at least 46 bytes: a count beyond that is no directory.
  if (count > size / 46) return false;
  ARecords.reserve(static_cast<size_t>(count));
  uint64_t at = offset;
  const uint64_t stop = offset + size;
  for (uint64_t i = 0; i < count; ++i) {
    if (stop - at < 46) return false;
    const uint8_t* record = AData.data() + at;
    if (ReadLE(record, 4) != 0x02014B50) return false;
    const uint64_t nameLength = ReadLE(record + 28, 2);
    const uint64_t extraLength = ReadLE(record + 30, 2);
    const uint64_t commentLength = ReadLE(record + 32, 2);
    if (stop - at - 46 < nameLength + extraLength + commentLength) return false;
    TDirectoryRecord entry;
    entry.Name = std::string_view(reinterpret_cast<const char*>(record + 46), nameLength);
    entry.CompressedSize = ReadLE(record + 20, 4);
    entry.Offset = ReadLE(record + 42, 4);
    const bool largeSize = ReadLE(record + 24, 4) == 0xFFFFFFFF;
    const bool largeCompressed = entry.CompressedSize == 0xFFFFFFFF;
    const bool largeOffset = entry.Offset == 0xFFFFFFFF;
    // The ZIP64 field holds, in this order, only the values that did not fit.
    for (const uint8_t *extra = record + 46 + nameLength, *extraEnd = extra + extraLength; extraEnd - extra >= 4;) {
      const uint64_t id = ReadLE(extra, 2);
      const uint64_t length = ReadLE(extra + 2, 2);
      if (static_cast<uint64_t>(extraEnd - extra - 4) < length) break;
      if (id == 0x0001) {
        const uint8_t* field = extra + 4;
        uint64_t left = length;
        auto take = [&](bool AWanted, uint64_t& AValue) {
          if (!AWanted || left < 8) return;
          AValue = ReadLE(field, 8);
          field += 8;
          left -= 8;
        };
        uint64_t uncompressed = 0;
        take(largeSize, uncompressed);
        take(largeCompressed, entry.CompressedSize);
        take(largeOffset, entry.Offset);
      }
      extra += 4 + length;
    }
    ARecords.push_back(entry);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return true;
}

}  // namespace

// ---- TZipReader ----

TZipReader::TZipReader(TStream* AStream, const TZipLimits& ALimits) : FLimits(ALimits) {
  // The size a stream tells is a hint: room for it spares regrowing a large archive block by block.
  if (const int64_t rest = AStream->Size() - AStream->Position(); rest > 0)
    FData.reserve(static_cast<size_t>(std::min(rest, FLimits.MaxTotalSize)));
  uint8_t block[65536];
  for (;;) {
    const int32_t read = AStream->Read(block, sizeof block);
    if (read <= 0) break;
    FData.insert(FData.end(), block, block + read);
  }
  // libzip takes no bytes at all for an archive without entries; a file that is empty is none.
  if (FData.empty()) throw EZipNotAnArchive(u"The data is not a ZIP archive: it is empty.");
  FHandles = std::make_unique<TZipHandles>();
  zip_error_t error;
  zip_error_init(&error);
  FHandles->Source = zip_source_buffer_create(FData.data(), FData.size(), 0, &error);
  if (FHandles->Source != nullptr) {
    FHandles->Archive = zip_open_from_source(FHandles->Source, ZIP_RDONLY, &error);
    if (FHandles->Archive != nullptr) FHandles->Source = nullptr;  // the archive's now
  }
  if (FHandles->Archive == nullptr) {
    const bool noDirectory = zip_error_code_zip(&error) == ZIP_ER_NOZIP;
    const UnicodeString cause = ErrorText(&error);
    zip_error_fini(&error);
    if (!noDirectory) RaiseUnreadableDirectory(cause);
    // Without a directory, the bytes of an archive cut short still begin with an entry's header.
    if (!BeginsAsArchive(FData))
      throw EZipNotAnArchive(u"The data is not a ZIP archive.");
    throw EZipIncompleteArchive(u"The ZIP archive is damaged or incomplete: its central directory is missing.");
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(FHandles->Archive, 0);
  if (count < 0 || count > FLimits.MaxEntries) RaiseTooLarge(u"archive");
  FEntries.reserve(static_cast<size_t>(count));
  int64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(FHandles->Archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_NAME) == 0)
      RaiseUnreadableDirectory(UTF8ToString(zip_strerror(FHandles->Archive)));
    TEntry entry;
    entry.Name = UTF8ToString(stat.name);
    const uint64_t size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
    if (size > static_cast<uint64_t>(FLimits.MaxEntrySize)) RaiseTooLarge(entry.Name);
    entry.Size = static_cast<int64_t>(size);
    total += entry.Size;
    if (total > FLimits.MaxTotalSize) RaiseTooLarge(u"archive");
    FEntries.push_back(std::move(entry));
  }
  CheckDataSpans();
}

void TZipReader::CheckDataSpans() const {
  if (FEntries.empty()) return;
  // The directory libzip follows is the one whose end record, among those near the archive's end,
  // names the same entries with the same compressed sizes.
  auto matches = [this](const std::vector<TDirectoryRecord>& ARecords) {
    if (ARecords.size() != FEntries.size()) return false;
    for (size_t i = 0; i < ARecords.size(); ++i) {
      const char* name = zip_get_name(FHandles->Archive, i, ZIP_FL_ENC_RAW);
      zip_stat_t stat;
      zip_stat_init(&stat);
      if (name == nullptr || ARecords[i].Name != name ||
          zip_stat_index(FHandles->Archive, i, ZIP_FL_ENC_RAW, &stat) != 0 ||
          (stat.valid & ZIP_STAT_COMP_SIZE) == 0 || stat.comp_size != ARecords[i].CompressedSize)
        return false;
    }
    return true;
  };
  const std::span<const uint8_t> data(FData);
  std::vector<TDirectoryRecord> records;
  uint64_t directory = 0;
  bool found = false;
  const int64_t last = static_cast<int64_t>(data.size()) - 22;
  for (int64_t at = last; at >= 0 && at >= last - 65535 && !found; --at)
    found = ReadLE(data.data() + at, 4) == 0x06054B50 && ReadDirectory(data, static_cast<size_t>(at), records, directory) &&
            matches(records);
  if (!found) RaiseUnreadableDirectory(u"it cannot be followed");

  // Each entry's local header and data, which no other entry's may share: entries that overlap
  // make a small archive inflate to many times its size.
  struct TSpan {
    uint64_t Begin;
    uint64_t End;
    int32_t Index;
  };
  std::vector<TSpan> spans;
  spans.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const uint64_t begin = records[i].Offset;
    const auto index = static_cast<int32_t>(i);
    if (begin > data.size() || data.size() - begin < 30 || ReadLE(data.data() + begin, 4) != 0x04034B50)
      RaiseDamaged(index, "its local header is missing");
    const uint64_t header = 30 + ReadLE(data.data() + begin + 26, 2) + ReadLE(data.data() + begin + 28, 2);
    if (begin > directory || records[i].CompressedSize > directory || directory - begin < header + records[i].CompressedSize)
      RaiseDamaged(index, "its data runs into the archive's directory");
    spans.push_back({begin, begin + header + records[i].CompressedSize, index});
  }
  std::sort(spans.begin(), spans.end(), [](const TSpan& A, const TSpan& B) { return A.Begin < B.Begin; });
  const TSpan* furthest = &spans.front();
  for (const TSpan& span : spans) {
    if (&span != furthest && span.Begin < furthest->End)
      throw EZipException(Format(u"The entries \"%s\" and \"%s\" share their data in the archive, which is refused.",
                                 {Name(furthest->Index), Name(span.Index)}));
    if (span.End > furthest->End) furthest = &span;
  }
}

TZipReader::~TZipReader() = default;

const TZipReader::TEntry& TZipReader::Entry(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw EArgumentOutOfRangeException(Format(u"Entry index %d is out of range", {AIndex}));
  return FEntries[static_cast<size_t>(AIndex)];
}

void TZipReader::RaiseDamaged(int32_t AIndex, const char* ACause) const {
  throw EZipException(Format(u"The entry \"%s\" is damaged (%s).", {Name(AIndex), UTF8ToString(ACause)}));
}

void TZipReader::Read(int32_t AIndex, TMemoryStream* ATarget) {
  const TEntry& entry = Entry(AIndex);
  ATarget->Clear();
  zip_file_t* file = zip_fopen_index(FHandles->Archive, static_cast<zip_uint64_t>(AIndex), 0);
  if (file == nullptr) RaiseDamaged(AIndex, zip_strerror(FHandles->Archive));
  struct TCloser {
    zip_file_t* File;
    ~TCloser() { zip_fclose(File); }
  } closer{file};

  // Read up to the declared size, and no further: an entry that holds more is refused at the first
  // byte beyond, however much more it would inflate to.
  ATarget->SetSize(entry.Size);
  auto* memory = static_cast<uint8_t*>(ATarget->Memory());
  int64_t done = 0;
  while (done < entry.Size) {
    const zip_int64_t read = zip_fread(file, memory + done, static_cast<zip_uint64_t>(entry.Size - done));
    if (read < 0) RaiseDamaged(AIndex, zip_file_strerror(file));
    if (read == 0) RaiseDamaged(AIndex, "it ends before its declared size");
    done += read;
  }
  // One more read meets the end, where libzip checks the checksum; anything more is data the
  // entry did not declare.
  uint8_t extra = 0;
  const zip_int64_t more = zip_fread(file, &extra, 1);
  if (more < 0) RaiseDamaged(AIndex, zip_file_strerror(file));
  if (more > 0) {
    ATarget->Clear();
    RaiseDamaged(AIndex, "it holds more than its declared size");
  }
}

// ---- TZipWriter ----

TZipWriter::TZipWriter() : FHandles(std::make_unique<TZipHandles>()) {
  zip_error_t error;
  zip_error_init(&error);
  FHandles->Source = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (FHandles->Source != nullptr) {
    FHandles->Archive = zip_open_from_source(FHandles->Source, ZIP_TRUNCATE, &error);
  }
  if (FHandles->Archive == nullptr) {
    const UnicodeString cause = ErrorText(&error);
    zip_error_fini(&error);
    throw EZipException(Format(u"Cannot start a ZIP archive (%s).", {cause}));
  }
  zip_error_fini(&error);
  // A reference of our own keeps the buffer past zip_close, so that Close can read it.
  zip_source_keep(FHandles->Source);
}

TZipWriter::~TZipWriter() = default;

void TZipWriter::Add(std::u16string_view AName, const void* AData, int64_t ASize) {
  if (FClosed) throw EInvalidOperation(u"The ZIP archive is closed already");
  const std::string name = UTF8Encode(AName);
  zip_source_t* data = zip_source_buffer(FHandles->Archive, AData, static_cast<zip_uint64_t>(ASize), 0);
  if (data == nullptr)
    throw EZipException(
        Format(u"Cannot add \"%s\" (%s).", {UnicodeString(AName), UTF8ToString(zip_strerror(FHandles->Archive))}));
  const zip_int64_t index = zip_file_add(FHandles->Archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(data);
    throw EZipException(
        Format(u"Cannot add \"%s\" (%s).", {UnicodeString(AName), UTF8ToString(zip_strerror(FHandles->Archive))}));
  }
  if (zip_set_file_compression(FHandles->Archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
    throw EZipException(
        Format(u"Cannot add \"%s\" (%s).", {UnicodeString(AName), UTF8ToString(zip_strerror(FHandles->Archive))}));
}

void TZipWriter::Close(TStream* AStream) {
  if (FClosed) throw EInvalidOperation(u"The ZIP archive is closed already");
  FClosed = true;
  const bool empty = zip_get_num_entries(FHandles->Archive, 0) == 0;
  if (zip_close(FHandles->Archive) != 0) {
    const UnicodeString cause = UTF8ToString(zip_strerror(FHandles->Archive));
    throw EZipException(Format(u"Cannot write the ZIP archive (%s).", {cause}));
  }
  FHandles->Archive = nullptr;
  if (empty) {
    AStream->WriteBuffer(kEmptyArchive, sizeof kEmptyArchive);
    return;
  }
  zip_source_t* source = FHandles->Source;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || zip_source_open(source) != 0)
    throw EZipException(
        Format(u"Cannot write the ZIP archive (%s).", {UTF8ToString(zip_error_strerror(zip_source_error(source)))}));
  struct TCloser {
    zip_source_t* Source;
    ~TCloser() { zip_source_close(Source); }
  } closer{source};
  uint8_t block[65536];
  uint64_t left = stat.size;
  while (left > 0) {
    const zip_int64_t read = zip_source_read(source, block, std::min<uint64_t>(left, sizeof block));
    if (read <= 0)
      throw EZipException(
          Format(u"Cannot write the ZIP archive (%s).", {UTF8ToString(zip_error_strerror(zip_source_error(source)))}));
    AStream->WriteBuffer(block, read);
    left -= static_cast<uint64_t>(read);
  }
}
