/*
 * Provides streams over a section of another stream, over read-only memory, and over files with or
 * without a buffer. A file opened with fmCreate is written through a TFileReplacement, which then
 * owns the handle; other files use the handle directly. The buffered stream keeps one window of
 * the file in memory: reads and writes move only a logical position, and Refill and Flush carry
 * bytes between window and file. Errors in saving can be raised only from BeforeDestruction, so
 * that step does the last flush and close, and the destructors just catch what it didn't handle.
 */
#include "ZRL/Base/ZRL.Classes.Streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.FastCode.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

ZRL_IMPLEMENT_CLASS(TZRLSubStream)
ZRL_IMPLEMENT_CLASS(TZRLHGlobalReadOnlyStream)
ZRL_IMPLEMENT_CLASS(TZRLFileStream)
ZRL_IMPLEMENT_CLASS(TZRLCustomBufferedFileStream)
ZRL_IMPLEMENT_CLASS(TZRLBufferedFileStream)

// TZRLSubStream

TZRLSubStream::TZRLSubStream(TStream* ASource, int64_t AOffset, int64_t ASize, TStreamOwnership ASourceOwnership)
    : FSource(ASource), FSourceOwnership(ASourceOwnership) {
  // The section is cut to what the source holds now; later growth isn't seen. With a source of 100
  // bytes, offset 80 and size 50 give a section of 20 bytes, and offset 120 gives an empty one at
  // 100.
  const int64_t sourceSize = std::max<int64_t>(ASource->Size(), 0);
  FOffset = std::clamp<int64_t>(AOffset, 0, sourceSize);
  FSize = std::clamp<int64_t>(ASize, 0, sourceSize - FOffset);
}

TZRLSubStream::~TZRLSubStream() {
  if (FSourceOwnership == soOwned) {
    try {
      Free(FSource);
    } catch (...) {
      ReportTeardownError();
    }
  }
}

int32_t TZRLSubStream::Read(void* ABuffer, int32_t ACount) {
  // Never reads past the section: with size 20 and position 15, a request for 10 becomes 5. A
  // negative ACount becomes 0.
  const int32_t wanted = static_cast<int32_t>(std::clamp<int64_t>(FSize - FPosition, 0, std::max(ACount, 0)));
  if (wanted == 0) return 0;
  // Positioning the source and reading from it must be one step, because other substreams may
  // share the source and move its position. For the same reason the position is set again before
  // each read.
  std::lock_guard<std::recursive_mutex> lock(FSource->Monitor());
  FSource->SetPosition(FOffset + FPosition);
  const int32_t done = FSource->Read(ABuffer, wanted);
  if (done > 0) FPosition += done;
  return done;
}

int32_t TZRLSubStream::Write(const void*, int32_t) { throw EInvalidOperation(u"You cannot write to SubStream"); }

int64_t TZRLSubStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  const int64_t base = AOrigin == soBeginning ? 0 : AOrigin == soCurrent ? FPosition : FSize;
  // Positions outside the section are pulled to its nearest end, without an error. In a section of
  // 20 bytes, -5 from the end gives 15 and +5 gives 20.
  FPosition = std::clamp<int64_t>(base + AOffset, 0, FSize);
  return FPosition;
}

void TZRLSubStream::SetSize(int64_t) { throw EInvalidOperation(u"You cannot resize the SubStream"); }

// TZRLHGlobalReadOnlyStream

TZRLHGlobalReadOnlyStream::TZRLHGlobalReadOnlyStream(const TBytes* AData, TStreamOwnership ADataOwnership)
    : FData(AData), FDataOwnership(ADataOwnership) {
  // The stream works on AData's own bytes, so they must stay in place and unresized while it
  // lives. The const_cast only satisfies SetPointer; Write and SetSize raise. A null AData leaves
  // the stream without memory.
  if (FData) SetPointer(const_cast<uint8_t*>(FData->data()), static_cast<int64_t>(FData->size()));
}

TZRLHGlobalReadOnlyStream::~TZRLHGlobalReadOnlyStream() {
  if (FDataOwnership == soOwned) delete FData;
}

int32_t TZRLHGlobalReadOnlyStream::Write(const void*, int32_t) {
  throw EInvalidOperation(u"You cannot modify read-only stream");
}

void TZRLHGlobalReadOnlyStream::SetSize(int64_t) { throw EInvalidOperation(u"You cannot modify read-only stream"); }

// TZRLFileStream

TZRLFileStream::TZRLFileStream(int AHandle) : TZRLFileStream(AHandle, UnicodeString()) {}

TZRLFileStream::TZRLFileStream(const UnicodeString& AFileName, uint16_t AMode) : TZRLFileStream(AFileName, AMode, 0) {}

TZRLFileStream::TZRLFileStream(const UnicodeString& AFileName, uint16_t AMode, uint32_t ARights)
    : THandleStream(-1), FFileName(AFileName) {
  // The whole fmCreate mask must be set, not just some of its bits. FHandle is only borrowed from
  // the replacement here, which is why the destructor doesn't close it itself.
  if ((AMode & fmCreate) == fmCreate) {
    FReplacement = std::make_unique<TFileReplacement>(AFileName);
    FHandle = FReplacement->Handle();
    return;
  }
  FHandle = zrFileCreateHandle(AFileName, AMode, ARights);
  if (FHandle < 0) throw EFOpenError(u"Cannot open file \"" + FFileName + u"\". " + FileErrorReason(errno));
}

TZRLFileStream::TZRLFileStream(int AHandle, UnicodeString AFileName)
    : THandleStream(AHandle), FFileName(std::move(AFileName)) {
  // The reason is taken from errno, so a caller passing a failed handle must do so before another
  // system call changes it. A valid handle belongs to the stream from here on and is closed by the
  // destructor.
  if (AHandle < 0) throw EFOpenError(u"Cannot open file \"" + FFileName + u"\". " + FileErrorReason(errno));
}

void TZRLFileStream::BeforeDestruction() {
  TReleaseErrors errors;
  // Closing the replacement can fail, and here the failure can still reach the caller of Free. It
  // is collected first so that the inherited step runs as well.
  if (FReplacement) errors.Run([this] { FReplacement->Close(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLFileStream::~TZRLFileStream() {
  // Only one branch may close the handle: a second close could hit a descriptor the system has
  // since given to another file.
  if (FReplacement)
    FReplacement->CloseInTeardown();  // closes the handle too
  else if (FHandle >= 0)
    ::close(FHandle);
}

int32_t TZRLFileStream::Write(const void* ABuffer, int32_t ACount) {
  if (!FReplacement) return THandleStream::Write(ABuffer, ACount);
  // Must come before the cast to size_t, which would turn a negative count into a huge one.
  if (ACount <= 0) return 0;
  FReplacement->Write(ABuffer, static_cast<size_t>(ACount));
  return ACount;
}

int64_t TZRLFileStream::Size() {
  struct stat info {};
  if (::fstat(FHandle, &info) != 0) RaiseLastOSError();
  return info.st_size;
}

// TZRLCustomBufferedFileStream

namespace {
// The buffer is loaded from the file around every write, so write access needs read access too.
uint16_t WithReadAccess(uint16_t AMode) noexcept {
  constexpr uint16_t access = 0x0003;
  // Only the two access bits are replaced, so the sharing bits above them are kept: write-only
  // with a sharing mode becomes read-write with that same mode.
  return (AMode & access) == fmOpenWrite ? static_cast<uint16_t>((AMode & ~access) | fmOpenReadWrite) : AMode;
}
}  // namespace

TZRLCustomBufferedFileStream::TZRLCustomBufferedFileStream(const UnicodeString& AFileName, uint16_t AMode)
    : TZRLFileStream(AFileName, WithReadAccess(AMode)) {}

int32_t TZRLCustomBufferedFileStream::BufferSizeFor(int32_t ARequested) noexcept {
  // A size below the minimum, zero and negative included, gives the default size, not the minimum.
  return ARequested < MinBufferSize ? DefaultBufferSize : ARequested;
}

int32_t TZRLCustomBufferedFileStream::Read(void*, int32_t) { throw ENotSupportedException(ClassName()); }

int32_t TZRLCustomBufferedFileStream::Write(const void*, int32_t) { throw ENotSupportedException(ClassName()); }

// Moves only the logical position; the file's own position and the buffer stay as they are until
// the next read or write needs them. Clamping to Size() means a seek can't leave a gap beyond the
// end.
int64_t TZRLCustomBufferedFileStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  const int64_t base = AOrigin == soBeginning ? 0 : AOrigin == soCurrent ? FBufferPosition : Size();
  FBufferPosition = std::clamp<int64_t>(base + AOffset, 0, Size());
  return FBufferPosition;
}

int64_t TZRLCustomBufferedFileStream::Size() {
  // A negative FNativeSize means unknown. The size is asked once and kept until Flush or SetSize
  // resets it.
  if (FNativeSize < 0) FNativeSize = TZRLFileStream::Size();
  return FNativeSize;
}

void TZRLCustomBufferedFileStream::SetSize(int64_t ANewSize) {
  // Pending bytes go out before the cut; written later, they could make the file longer again.
  Flush();
  if (::ftruncate(FHandle, static_cast<off_t>(ANewSize)) != 0) RaiseLastOSError();
  FNativeSize = -1;
  FBufferPosition = std::min(FBufferPosition, ANewSize);
}

// TZRLBufferedFileStream

TZRLBufferedFileStream::TZRLBufferedFileStream(const UnicodeString& AFileName, uint16_t AMode, int32_t ABufferSize)
    : TZRLCustomBufferedFileStream(AFileName, AMode), FBuffer(MakeOwned<TZRLByteBuffer>(BufferSizeFor(ABufferSize))) {
  // Loads the first window at position 0, which also lets Size() count bytes of files whose
  // reported size is too small.
  Refill();
}

void TZRLBufferedFileStream::BeforeDestruction() {
  TReleaseErrors errors;
  // The flush must precede the inherited step, which closes the file. Clearing FBufferModified
  // after a failure keeps the destructor from trying the same write again.
  errors.Run([this] {
    try {
      Flush();
    } catch (...) {
      // The changes are dropped and the stream goes; Free raises the failure after. A replacement
      // remembers it and raises it below as the failed save, naming the file.
      FBufferModified = false;
      if (!Replaces()) throw;
    }
  });
  errors.Finish([this] { TZRLCustomBufferedFileStream::BeforeDestruction(); });
}

TZRLBufferedFileStream::~TZRLBufferedFileStream() {
  // Only a stream deleted without Free still holds changes here.
  try {
    Flush();
  } catch (...) {
    if (!Replaces()) ReportTeardownError();  // else the replacement reports it as it closes
  }
}

void TZRLBufferedFileStream::Flush() {
  if (!FBufferModified) return;
  // The inherited Seek is named because this class's own moves only the logical position. All
  // valid bytes are written from the window's start, even if just a few changed.
  THandleStream::Seek(FBufferAllocationBase, soBeginning);
  const uint8_t* data = FBuffer->Data();
  for (int32_t left = FBuffer->Used(); left > 0;) {
    const int32_t done = TZRLFileStream::Write(data, left);  // raises EOSError when the system refuses
    if (done <= 0) throw EWriteError(u"Stream write error");
    data += done;
    left -= done;
  }
  // Reached only after the last byte is written: when a write raises, the buffer stays marked as
  // changed and a later Flush starts over from the window's start.
  FBufferModified = false;
  FNativeSize = -1;
}

void TZRLBufferedFileStream::Refill() {
  // Must come before the window moves, since Flush writes to the old FBufferAllocationBase.
  Flush();
  FBufferAllocationBase = FBufferPosition;
  THandleStream::Seek(FBufferAllocationBase, soBeginning);
  int32_t filled = 0;
  // A read may return fewer bytes than asked, so it repeats until the buffer is full or nothing
  // more comes. Used() is 0 afterwards only when no byte could be read at the position.
  while (filled < FBuffer->Size()) {
    const int32_t done = THandleStream::Read(FBuffer->Data() + filled, FBuffer->Size() - filled);
    if (done <= 0) break;
    filled += done;
  }
  FBuffer->SetUsed(filled);
}

void TZRLBufferedFileStream::DropBuffer() {
  Flush();
  FBuffer->SetUsed(0);
  FBufferAllocationBase = FBufferPosition;
}

int32_t TZRLBufferedFileStream::Read(void* ABuffer, int32_t ACount) {
  auto* target = static_cast<uint8_t*>(ABuffer);
  int32_t done = 0;
  while (done < ACount) {
    // Half-open: at the end of the valid bytes the buffer has nothing more to give.
    if (FBufferPosition < FBufferAllocationBase || FBufferPosition >= BufferEnd()) {
      Refill();
      if (FBuffer->Used() == 0) {  // the end of the file
        // Before the size it had, the file was cut short by someone else meanwhile.
        if (FBufferPosition < FNativeSize) RaiseFileChanged(FileName());
        break;
      }
    }
    const auto offset = static_cast<int32_t>(FBufferPosition - FBufferAllocationBase);
    // Copies what the window still holds, and the loop fetches the rest. With a window of 1000
    // bytes from 0, position 990 and a request for 30, 10 bytes are copied, Refill moves the
    // window to 990 + 10 = 1000, and 20 more follow.
    const int32_t count = std::min(FBuffer->Used() - offset, ACount - done);
    zrFastMove(FBuffer->Data() + offset, target + done, count);
    FBufferPosition += count;
    done += count;
  }
  return done;
}

int32_t TZRLBufferedFileStream::Write(const void* ABuffer, int32_t ACount) {
  const auto* source = static_cast<const uint8_t*>(ABuffer);
  int32_t done = 0;
  while (done < ACount) {
    // The write must start inside the valid bytes or right after them, and before the buffer's
    // end; anywhere else the buffer is loaded at the position first, so that the file's bytes
    // around the write are kept.
    if (FBufferPosition < FBufferAllocationBase || FBufferPosition > BufferEnd() ||
        FBufferPosition >= FBufferAllocationBase + FBuffer->Size())
      Refill();
    const auto offset = static_cast<int32_t>(FBufferPosition - FBufferAllocationBase);
    // Limited by the buffer's full size, not by Used(), so a write can run past the valid bytes
    // and extend them.
    const int32_t count = std::min(FBuffer->Size() - offset, ACount - done);
    zrFastMove(source + done, FBuffer->Data() + offset, count);
    // With 200 valid bytes, writing 50 at offset 200 raises Used() to 250, while writing 50 at
    // offset 100 leaves it at 200. The bytes reach the file with the next Flush.
    FBuffer->SetUsed(std::max(FBuffer->Used(), offset + count));
    FBufferModified = true;
    FBufferPosition += count;
    done += count;
  }
  return done;
}

int64_t TZRLBufferedFileStream::Size() {
  // The buffer's bytes are there even where the system tells a smaller size (a file of /proc
  // tells 0).
  const int64_t size = TZRLCustomBufferedFileStream::Size();
  // Appended bytes not yet flushed count too: 50 bytes added to a file of 1000 give 1050. An empty
  // buffer is left out, because its end is only a position and proves no bytes there.
  return FBuffer->Used() > 0 ? std::max(size, BufferEnd()) : size;
}

void TZRLBufferedFileStream::SetSize(int64_t ANewSize) {
  // The window is emptied first; otherwise bytes beyond the new end would still be readable from
  // it and count in Size().
  DropBuffer();
  TZRLCustomBufferedFileStream::SetSize(ANewSize);
}
