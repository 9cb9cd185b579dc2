#pragma once
// ZIP archives held in memory, over libzip. The reader takes an archive as bytes, lists its entries
// by index with the sizes its central directory declares and inflates one entry at a time into a
// memory block; the writer collects entries, compressed with Deflate, and writes the archive into a
// stream. Entry names are only ever text here: nothing is extracted to the disk.
//
//   TZipReader reader(stream);
//   for (int32_t i = 0; i < reader.Count(); ++i) reader.Read(i, target);

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

ZRL_EXCEPTION_CLASS(EZipException, Exception);
// Bytes that are no ZIP archive at all: empty, or no archive's signature anywhere a reader looks.
ZRL_EXCEPTION_CLASS(EZipNotAnArchive, EZipException);
// An archive whose central directory does not read.
ZRL_EXCEPTION_CLASS(EZipDamagedArchive, EZipException);
// Bytes that begin as an archive but hold no central directory: a file cut short.
ZRL_EXCEPTION_CLASS(EZipIncompleteArchive, EZipDamagedArchive);

// What a reader accepts of an archive from outside. The declared sizes are checked before anything
// is inflated, and an entry that inflates beyond what it declared is refused as damaged at the first
// byte beyond.
struct TZipLimits {
  int64_t MaxEntrySize = int64_t{256} << 20;
  int64_t MaxTotalSize = int64_t{1} << 30;
  int64_t MaxEntries = 65536;
};

struct TZipHandles;

class TZipReader : public TObject {
  ZRL_CLASS(TZipReader, TObject)
 public:
  // Reads the archive from AStream's position to its end. Raises EZipNotAnArchive "The data is not a
  // ZIP archive." (": it is empty." for no bytes) for anything else, EZipIncompleteArchive "The ZIP
  // archive is damaged or incomplete: its central directory is missing." for bytes that begin as an
  // archive but end before its directory, EZipDamagedArchive "The ZIP archive is damaged: its
  // central directory cannot be read (<cause>)." for a directory that does not read; EZipException "The %s is too large" (an entry's name, or
  // "archive" for the count or the sum) when the central directory declares more than ALimits, and
  // refuses, before anything is inflated, entries whose data another entry's overlaps ('The entries
  // "%s" and "%s" share their data in the archive, which is refused.') or whose header or data lies
  // outside the archive ('The entry "%s" is damaged (<cause>).').
  explicit TZipReader(TStream* AStream, const TZipLimits& ALimits = {});
  ~TZipReader() override;

  int32_t Count() const noexcept { return static_cast<int32_t>(FEntries.size()); }
  // The entry's name as stored ("/" between folders), decoded from UTF-8 (or code page 437 for
  // archives that do not mark their names as UTF-8).
  const UnicodeString& Name(int32_t AIndex) const { return Entry(AIndex).Name; }
  // The uncompressed size the central directory declares.
  int64_t Size(int32_t AIndex) const { return Entry(AIndex).Size; }

  // Inflates the entry into ATarget (emptied first). Raises EZipException 'The entry "%s" is damaged
  // (<cause>).' for data that does not inflate to exactly its declared size and checksum.
  void Read(int32_t AIndex, TMemoryStream* ATarget);

 private:
  struct TEntry {
    UnicodeString Name;
    int64_t Size = 0;
  };
  const TEntry& Entry(int32_t AIndex) const;
  [[noreturn]] void RaiseDamaged(int32_t AIndex, const char* ACause) const;
  // The overlap check of the constructor, on the central directory read from FData.
  void CheckDataSpans() const;

  TZipLimits FLimits;
  std::vector<uint8_t> FData;  // the archive's bytes: libzip reads them in place
  std::unique_ptr<TZipHandles> FHandles;
  std::vector<TEntry> FEntries;
};

class TZipWriter : public TObject {
  ZRL_CLASS(TZipWriter, TObject)
 public:
  TZipWriter();
  ~TZipWriter() override;

  // Adds an entry compressed with Deflate. The bytes are read when Close runs: they must stay as
  // they are until then. Raises EZipException for a name the archive holds already.
  void Add(std::u16string_view AName, const void* AData, int64_t ASize);
  // Writes the archive to AStream at its position. The writer takes no entries after.
  void Close(TStream* AStream);

 private:
  std::unique_ptr<TZipHandles> FHandles;
  bool FClosed = false;
};
