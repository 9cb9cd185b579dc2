#pragma once
// The library's stream classes: a read-only window on another stream, a read-only view of a block
// of bytes handed over by the clipboard, and the file streams every file of the program is read
// and written through.

#include <cstdint>
#include <memory>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.ByteBuffer.h"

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

// A file opened through zrFileCreateHandle; it closes its descriptor when freed. With fmCreate it
// replaces the file as TFileStream does: never truncated, replaced only when the stream is freed
// after a complete write, and Free raises when that fails.
class TZRLFileStream : public THandleStream {
  ZRL_CLASS(TZRLFileStream, THandleStream)

 public:
  // Takes the descriptor. An invalid one (-1) raises EFOpenError 'Cannot open file "%s". %s' with
  // the system's reason for the last error.
  explicit TZRLFileStream(int AHandle);
  TZRLFileStream(const UnicodeString& AFileName, uint16_t AMode);
  // ARights are the attributes and flags of the open routine (none on Linux).
  TZRLFileStream(const UnicodeString& AFileName, uint16_t AMode, uint32_t ARights);
  void BeforeDestruction() override;
  ~TZRLFileStream() override;

  int32_t Write(const void* ABuffer, int32_t ACount) override;
  const UnicodeString& FileName() const noexcept { return FFileName; }
  // Asked of the file system.
  int64_t Size() override;

 protected:
  // Whether the stream replaces its file (fmCreate): a failed write is then reported by the
  // replacement when the stream is freed.
  bool Replaces() const noexcept { return FReplacement != nullptr; }

 private:
  TZRLFileStream(int AHandle, UnicodeString AFileName);

  UnicodeString FFileName;
  std::unique_ptr<TFileReplacement> FReplacement;  // with fmCreate
};

// A file stream read and written through one large buffer. Subclasses keep the buffer; this class
// keeps the logical position and the file's size, and refuses to be read or written itself.
class TZRLCustomBufferedFileStream : public TZRLFileStream {
  ZRL_CLASS(TZRLCustomBufferedFileStream, TZRLFileStream)

 public:
  static constexpr int32_t DefaultBufferSize = 262144;
  static constexpr int32_t MinBufferSize = 1024;

  // Both raise ENotSupportedException with the class name.
  int32_t Read(void* ABuffer, int32_t ACount) override;
  int32_t Write(const void* ABuffer, int32_t ACount) override;
  // From the start, the position or the size; the result is limited to 0 .. Size, so the
  // position never passes the end.
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  // The file's size, asked once and kept until the file changes.
  int64_t Size() override;
  // Writes the buffer back first; the position is kept unless it was past the new end.
  void SetSize(int64_t ANewSize) override;
  // Writes what the buffer holds of changes to the file. Raises (EOSError, or EWriteError for a
  // write that takes nothing) when the file does not take all of it; the changes stay buffered.
  virtual void Flush() {}

 protected:
  // A file opened for writing only is opened for reading and writing.
  TZRLCustomBufferedFileStream(const UnicodeString& AFileName, uint16_t AMode);
  // The size a buffer gets: ARequested, or DefaultBufferSize when that is below MinBufferSize.
  static int32_t BufferSizeFor(int32_t ARequested) noexcept;

  int64_t FNativeSize = -1;  // -1: not known
  int64_t FBufferAllocationBase = 0;
  int64_t FBufferPosition = 0;
};

// The buffer holds the file's bytes from FBufferAllocationBase on, Used() of them valid. Reads and
// writes inside it are memory copies; a write lands only inside or right after the valid bytes, so
// whatever the buffer writes back is the file's own bytes or new ones, never stale memory.
class TZRLBufferedFileStream : public TZRLCustomBufferedFileStream {
  ZRL_CLASS(TZRLBufferedFileStream, TZRLCustomBufferedFileStream)

 public:
  TZRLBufferedFileStream(const UnicodeString& AFileName, uint16_t AMode, int32_t ABufferSize = DefaultBufferSize);
  // Free writes back what was not flushed. When that fails, Free raises and the stream stays alive
  // without the changes, so a second Free releases it; a stream deleted without Free hands the
  // failure to ReportTeardownError. A stream that replaces its file (fmCreate) gives the
  // replacement up instead, and Free (or the teardown hook) gets the save error.
  void BeforeDestruction() override;
  ~TZRLBufferedFileStream() override;

  // Raises the error of RaiseFileChanged when the file ends before the size it was found to have.
  int32_t Read(void* ABuffer, int32_t ACount) override;
  int32_t Write(const void* ABuffer, int32_t ACount) override;
  int64_t Size() override;
  void SetSize(int64_t ANewSize) override;
  void Flush() override;

  int32_t BufferSize() const noexcept { return FBuffer->Size(); }

 private:
  // Writes the buffer back when modified, then loads it from the file at the logical position.
  void Refill();
  // Empties the buffer (after writing it back).
  void DropBuffer();
  int64_t BufferEnd() const noexcept { return FBufferAllocationBase + FBuffer->Used(); }

  TOwned<TZRLByteBuffer> FBuffer;
  bool FBufferModified = false;
};
