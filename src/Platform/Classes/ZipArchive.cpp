#include "Platform/Classes/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <string>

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
  if (FData.empty()) throw EZipException(u"The data is not a ZIP archive (it is empty).");
  FHandles = std::make_unique<TZipHandles>();
  zip_error_t error;
  zip_error_init(&error);
  FHandles->Source = zip_source_buffer_create(FData.data(), FData.size(), 0, &error);
  if (FHandles->Source != nullptr) {
    FHandles->Archive = zip_open_from_source(FHandles->Source, ZIP_RDONLY, &error);
    if (FHandles->Archive != nullptr) FHandles->Source = nullptr;  // the archive's now
  }
  if (FHandles->Archive == nullptr) {
    const UnicodeString cause = ErrorText(&error);
    zip_error_fini(&error);
    throw EZipException(Format(u"The data is not a ZIP archive (%s).", {cause}));
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(FHandles->Archive, 0);
  if (count < 0 || count > FLimits.MaxEntries) RaiseTooLarge(u"archive");
  FEntries.reserve(static_cast<size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(FHandles->Archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_NAME) == 0)
      throw EZipException(
          Format(u"The data is not a ZIP archive (%s).", {UTF8ToString(zip_strerror(FHandles->Archive))}));
    TEntry entry;
    entry.Name = UTF8ToString(stat.name);
    const uint64_t size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
    if (size > static_cast<uint64_t>(FLimits.MaxEntrySize)) RaiseTooLarge(entry.Name);
    entry.Size = static_cast<int64_t>(size);
    FTotalSize += entry.Size;
    if (FTotalSize > FLimits.MaxTotalSize) RaiseTooLarge(u"archive");
    FEntries.push_back(std::move(entry));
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

  if (entry.Size > 0) {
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
    if (more > 0) RaiseDamaged(AIndex, "it holds more than its declared size");
    return;
  }
  // No size declared: read in blocks, within what the limits leave.
  const int64_t allowed = std::min(FLimits.MaxEntrySize, FLimits.MaxTotalSize - FTotalSize);
  uint8_t block[65536];
  int64_t done = 0;
  for (;;) {
    const zip_int64_t read = zip_fread(file, block, sizeof block);
    if (read < 0) RaiseDamaged(AIndex, zip_file_strerror(file));
    if (read == 0) break;
    done += read;
    if (done > allowed) {
      ATarget->Clear();
      RaiseTooLarge(entry.Name);
    }
    ATarget->WriteBuffer(block, read);
  }
  FTotalSize += done;
  ATarget->SetPosition(0);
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
