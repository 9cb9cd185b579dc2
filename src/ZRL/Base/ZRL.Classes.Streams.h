#pragma once
// The library's stream classes: a read-only window on another stream, a read-only view of a block
// of bytes handed over by the clipboard, and the file streams every file of the program is read
// and written through.

#include <cstdint>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Types.h"

// A read-only window of ASize bytes at AOffset of a source stream. Several windows on one source
// may be read from different threads: each read holds the source's monitor while it seeks and reads.
class TZRLSubStream : public TStream {
  ZRL_CLASS(TZRLSubStream, TStream)

 public:
  // The offset is limited to the source's size and the size to what remains after the offset.
  TZRLSubStream(TStream* ASource, int64_t AOffset, int64_t ASize, TStreamOwnership ASourceOwnership);
  ~TZRLSubStream() override;

  int32_t Read(void* ABuffer, int32_t ACount) override;
  // Raises EInvalidOperation "You cannot write to SubStream".
  int32_t Write(const void* ABuffer, int32_t ACount) override;
  // The result is limited to 0 .. Size.
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  int64_t Size() override { return FSize; }
  // Raises EInvalidOperation "You cannot resize the SubStream".
  void SetSize(int64_t ANewSize) override;

 private:
  int64_t FOffset;
  int64_t FPosition = 0;
  int64_t FSize;
  TStream* FSource;
  TStreamOwnership FSourceOwnership;
};

// Reads a block of bytes that the clipboard hands over (its "global memory"). The stream frees the
// block when it owns it; otherwise the owner keeps it alive as long as the stream.
class TZRLHGlobalReadOnlyStream : public TCustomMemoryStream {
  ZRL_CLASS(TZRLHGlobalReadOnlyStream, TCustomMemoryStream)

 public:
  TZRLHGlobalReadOnlyStream(const TBytes* AData, TStreamOwnership ADataOwnership);
  ~TZRLHGlobalReadOnlyStream() override;

  // Both raise EInvalidOperation "You cannot modify read-only stream".
  int32_t Write(const void* ABuffer, int32_t ACount) override;
  void SetSize(int64_t ANewSize) override;

 private:
  const TBytes* FData;
  TStreamOwnership FDataOwnership;
};

// A file opened through zrFileCreateHandle; it closes its descriptor when freed.
class TZRLFileStream : public THandleStream {
  ZRL_CLASS(TZRLFileStream, THandleStream)

 public:
  // Takes the descriptor. An invalid one (-1) raises EFOpenError 'Cannot open file "%s". %s' with
  // the system's reason for the last error.
  explicit TZRLFileStream(int AHandle);
  TZRLFileStream(const UnicodeString& AFileName, uint16_t AMode);
  // ARights are the attributes and flags of the open routine (none on Linux).
  TZRLFileStream(const UnicodeString& AFileName, uint16_t AMode, uint32_t ARights);
  ~TZRLFileStream() override;

  const UnicodeString& FileName() const noexcept { return FFileName; }
  // Asked of the file system.
  int64_t Size() override;

 private:
  TZRLFileStream(int AHandle, UnicodeString AFileName);

  UnicodeString FFileName;
};
