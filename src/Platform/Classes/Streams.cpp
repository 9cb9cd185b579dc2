#include "Platform/Classes/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"

ZRL_IMPLEMENT_CLASS(TStream)
ZRL_IMPLEMENT_CLASS(THandleStream)
ZRL_IMPLEMENT_CLASS(TFileStream)
ZRL_IMPLEMENT_CLASS(TCustomMemoryStream)
ZRL_IMPLEMENT_CLASS(TMemoryStream)
ZRL_IMPLEMENT_CLASS(TBytesStream)
ZRL_IMPLEMENT_CLASS(TReadOnlyMemoryStream)

namespace {
// Large copies move through one buffer of this size.
constexpr int32_t kCopyBlockSize = 61440;
// Memory streams reserve in steps of this many bytes.
constexpr int64_t kMemoryDelta = 0x2000;

int32_t ClampToInt32(int64_t AValue) {
  return static_cast<int32_t>(std::min<int64_t>(AValue, std::numeric_limits<int32_t>::max()));
}

// The open flags of a mode's access bits; -1 for the undefined fourth value.
int AccessFlags(uint16_t AMode) {
  switch (AMode & 3) {
    case fmOpenRead: return O_RDONLY;
    case fmOpenWrite: return O_WRONLY;
    case fmOpenReadWrite: return O_RDWR;
    default: return -1;
  }
}
}  // namespace

int FileOpenHandle(const UnicodeString& AFileName, uint16_t AMode) {
  const int flags = (AMode & fmCreate) == fmCreate ? O_RDWR | O_CREAT | O_TRUNC : AccessFlags(AMode);
  if (flags == -1) {
    errno = EINVAL;
    return -1;
  }
  const int handle = ::open(UTF8Encode(AFileName).c_str(), flags | O_CLOEXEC, 0666);
  if (handle < 0) return -1;
  struct stat info;
  if (::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode)) {  // open() accepts a folder for reading
    ::close(handle);
    errno = EISDIR;
    return -1;
  }
  return handle;
}

// TStream

int64_t TStream::Size() {
  const int64_t position = Seek(0, soCurrent);
  if (position < 0) return -1;
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw ENotSupportedException(ClassName() + u" cannot be resized"); }

void TStream::ReadBuffer(void* ABuffer, int64_t ACount) {
  auto* target = static_cast<uint8_t*>(ABuffer);
  // A stream may hand over fewer bytes than asked (a pipe does); only a read of nothing means the end.
  while (ACount > 0) {
    const int32_t done = Read(target, ClampToInt32(ACount));
    if (done <= 0) throw EReadError(u"Stream read error");
    target += done;
    ACount -= done;
  }
}

void TStream::WriteBuffer(const void* ABuffer, int64_t ACount) {
  const auto* source = static_cast<const uint8_t*>(ABuffer);
  while (ACount > 0) {
    const int32_t done = Write(source, ClampToInt32(ACount));
    if (done <= 0) throw EWriteError(u"Stream write error");
    source += done;
    ACount -= done;
  }
}

int64_t TStream::CopyFrom(TStream* ASource, int64_t ACount) {
  if (ACount <= 0) {
    ASource->SetPosition(0);
    ACount = ASource->Size();
  }
  const int64_t total = ACount;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::clamp<int64_t>(ACount, 0, kCopyBlockSize)));
  while (ACount > 0) {
    const int32_t block = static_cast<int32_t>(std::min<int64_t>(ACount, kCopyBlockSize));
    ASource->ReadBuffer(buffer.data(), block);
    WriteBuffer(buffer.data(), block);
    ACount -= block;
  }
  return total;
}

// THandleStream

int32_t THandleStream::Read(void* ABuffer, int32_t ACount) {
  if (ACount <= 0) return 0;
  ssize_t done;
  do {
    done = ::read(FHandle, ABuffer, static_cast<size_t>(ACount));
  } while (done < 0 && errno == EINTR);
  if (done < 0) RaiseLastOSError();
  return static_cast<int32_t>(done);
}

int32_t THandleStream::Write(const void* ABuffer, int32_t ACount) {
  if (ACount <= 0) return 0;
  ssize_t done;
  do {
    done = ::write(FHandle, ABuffer, static_cast<size_t>(ACount));
  } while (done < 0 && errno == EINTR);
  if (done < 0) RaiseLastOSError();
  return static_cast<int32_t>(done);
}

int64_t THandleStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  const off_t result = ::lseek(FHandle, static_cast<off_t>(AOffset), kWhence[AOrigin]);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

void THandleStream::SetSize(int64_t ANewSize) {
  if (::ftruncate(FHandle, static_cast<off_t>(ANewSize)) != 0) RaiseLastOSError();
  Seek(ANewSize, soBeginning);
}

// TFileStream

TFileStream::TFileStream(const UnicodeString& AFileName, uint16_t AMode) : THandleStream(-1), FFileName(AFileName) {
  FHandle = FileOpenHandle(AFileName, AMode);
  if (FHandle >= 0) return;
  const UnicodeString reason = SysErrorMessage(errno);
  if ((AMode & fmCreate) == fmCreate) throw EFCreateError(u"Cannot create file \"" + AFileName + u"\". " + reason);
  throw EFOpenError(u"Cannot open file \"" + AFileName + u"\". " + reason);
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// TCustomMemoryStream

int32_t TCustomMemoryStream::Read(void* ABuffer, int32_t ACount) {
  if (FPosition < 0 || ACount <= 0 || FPosition >= FSize) return 0;
  const int32_t done = static_cast<int32_t>(std::min<int64_t>(FSize - FPosition, ACount));
  std::memcpy(ABuffer, static_cast<const uint8_t*>(FMemory) + FPosition, static_cast<size_t>(done));
  FPosition += done;
  return done;
}

int64_t TCustomMemoryStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  int64_t position = AOffset;
  // A position beyond the 64-bit range cannot be reached: the stream stays where it is.
  if (AOrigin == soCurrent && __builtin_add_overflow(FPosition, AOffset, &position)) return -1;
  if (AOrigin == soEnd && __builtin_add_overflow(FSize, AOffset, &position)) return -1;
  FPosition = position;
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* AStream) { AStream->WriteBuffer(FMemory, FSize); }

void TCustomMemoryStream::SaveToFile(const UnicodeString& AFileName) {
  TOwned<TFileStream> file = MakeOwned<TFileStream>(AFileName, fmCreate);
  SaveToStream(file.get());
}

void TCustomMemoryStream::SetPointer(void* AMemory, int64_t ASize) noexcept {
  FMemory = AMemory;
  FSize = ASize;
}

// TMemoryStream

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

int32_t TMemoryStream::Write(const void* ABuffer, int32_t ACount) {
  if (FPosition < 0 || ACount <= 0 || ACount > std::numeric_limits<int64_t>::max() - FPosition) return 0;
  const int64_t end = FPosition + ACount;
  if (end > FSize) {
    if (end > FCapacity) SetCapacity(std::max(end, FCapacity + FCapacity / 4));
    // A write after a gap leaves zeros in the gap, never old heap contents.
    if (FPosition > FSize)
      std::memset(static_cast<uint8_t*>(FMemory) + FSize, 0, static_cast<size_t>(FPosition - FSize));
    FSize = end;
  }
  std::memcpy(static_cast<uint8_t*>(FMemory) + FPosition, ABuffer, static_cast<size_t>(ACount));
  FPosition = end;
  return ACount;
}

void TMemoryStream::SetSize(int64_t ANewSize) {
  if (ANewSize < 0) throw EStreamError(u"Invalid stream size");
  const int64_t oldSize = FSize;
  // Capacity never drops below the size, so shrink the size first.
  FSize = std::min(FSize, ANewSize);
  SetCapacity(ANewSize);
  if (ANewSize > oldSize)
    std::memset(static_cast<uint8_t*>(FMemory) + oldSize, 0, static_cast<size_t>(ANewSize - oldSize));
  FSize = ANewSize;
  if (FPosition > ANewSize) FPosition = ANewSize;
}

void TMemoryStream::SetCapacity(int64_t ANewCapacity) {
  ANewCapacity = std::max(ANewCapacity, FSize);
  FMemory = Realloc(ANewCapacity);
  FCapacity = ANewCapacity;
}

void TMemoryStream::Clear() {
  FSize = 0;
  FPosition = 0;
  SetCapacity(0);
}

void TMemoryStream::LoadFromStream(TStream* AStream) {
  AStream->SetPosition(0);
  const int64_t count = AStream->Size();
  if (count < 0) throw EReadError(u"Stream read error");
  SetSize(count);
  AStream->ReadBuffer(FMemory, count);
}

void TMemoryStream::LoadFromFile(const UnicodeString& AFileName) {
  TOwned<TFileStream> file = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file.get());
}

void* TMemoryStream::Realloc(int64_t& ANewCapacity) {
  // No block comes near the top of the 64-bit range, and rounding up there would overflow.
  if (ANewCapacity > std::numeric_limits<int64_t>::max() - (kMemoryDelta - 1))
    throw EOutOfMemory(u"Out of memory while expanding memory stream");
  if (ANewCapacity > 0 && ANewCapacity != FSize) ANewCapacity = (ANewCapacity + kMemoryDelta - 1) & ~(kMemoryDelta - 1);
  if (ANewCapacity == FCapacity) return FMemory;
  if (ANewCapacity == 0) {
    std::free(FMemory);
    return nullptr;
  }
  void* memory = std::realloc(FMemory, static_cast<size_t>(ANewCapacity));
  if (!memory) throw EOutOfMemory(u"Out of memory while expanding memory stream");
  return memory;
}

// TBytesStream

TBytesStream::TBytesStream(TBytes ABytes) : FBytes(std::move(ABytes)) {
  const auto size = static_cast<int64_t>(FBytes.size());
  SetPointer(FBytes.data(), size);
  SetCapacity(size);
}

// The array owns the block: keep the memory stream's destructor from freeing it.
TBytesStream::~TBytesStream() { FMemory = nullptr; }

void* TBytesStream::Realloc(int64_t& ANewCapacity) {
  // The array grows geometrically by itself; reserving exactly keeps Bytes() close to the data.
  FBytes.resize(static_cast<size_t>(ANewCapacity));
  return FBytes.data();
}

// TReadOnlyMemoryStream

TReadOnlyMemoryStream::TReadOnlyMemoryStream(const void* AMemory, int64_t ASize) {
  SetPointer(const_cast<void*>(AMemory), ASize);
}

int32_t TReadOnlyMemoryStream::Write(const void*, int32_t) { throw EWriteError(u"Cannot write to a read-only stream"); }

void TReadOnlyMemoryStream::SetSize(int64_t) { throw EWriteError(u"Cannot write to a read-only stream"); }
