#include "Platform/Classes/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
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

int FileOpenHandle(std::u16string_view AFileName, uint16_t AMode) {
  const int flags = (AMode & fmCreate) == fmCreate ? O_RDWR | O_CREAT | O_TRUNC : AccessFlags(AMode);
  if (flags == -1) {
    errno = EINVAL;
    return -1;
  }
  const std::string name = UTF8Encode(AFileName);
  // Without O_NONBLOCK a FIFO nobody writes to would hold the open for good; the flag is taken off
  // again once the file is known to be a regular one.
  const int handle = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (handle < 0) {
    struct stat info;
    // A FIFO opened for writing with no reader fails with ENXIO: name the real cause.
    if (errno == ENXIO && ::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) errno = ENotRegularFile;
    return -1;
  }
  struct stat info;
  int error = 0;
  if (::fstat(handle, &info) != 0)
    error = errno;
  else if (S_ISDIR(info.st_mode))  // open() accepts a folder for reading
    error = EISDIR;
  else if (!S_ISREG(info.st_mode))
    error = ENotRegularFile;
  else if (::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0)
    error = errno;
  if (error != 0) {
    ::close(handle);
    errno = error;
    return -1;
  }
  return handle;
}

UnicodeString FileErrorReason(int AErrorCode) {
  return AErrorCode == ENotRegularFile ? UnicodeString(u"It is not a regular file.") : SysErrorMessage(AErrorCode);
}

void RaiseFileChanged(std::u16string_view AFileName) {
  throw EReadError(u"The file \"" + UnicodeString(AFileName) + u"\" changed while it was read.");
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
  const UnicodeString reason = FileErrorReason(errno);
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

void TCustomMemoryStream::SaveToFile(std::u16string_view AFileName) {
  SaveFileSafely(AFileName, [this](TStream* AStream) { SaveToStream(AStream); });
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
  // Read aside first, so that a failing read leaves the content as it was.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(AStream->Size(), 0)) + kCopyBlockSize);
  size_t filled = 0;
  for (;;) {
    if (bytes.size() - filled < kCopyBlockSize)
      bytes.resize(bytes.size() + std::max<size_t>(bytes.size() / 2, kCopyBlockSize));
    const int32_t done =
        AStream->Read(bytes.data() + filled, ClampToInt32(static_cast<int64_t>(bytes.size() - filled)));
    if (done <= 0) break;
    filled += static_cast<size_t>(done);
  }
  SetSize(static_cast<int64_t>(filled));
  if (filled > 0) std::memcpy(FMemory, bytes.data(), filled);
}

void TMemoryStream::LoadFromFile(const UnicodeString& AFileName) {
  TOwned<TFileStream> file = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  const int64_t size = file->Size();
  LoadFromStream(file.get());
  if (FSize < size) RaiseFileChanged(AFileName);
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

// ---- Saving a file ----

namespace {
// Replaced only by TSaveWriteOverride, which tests use to fake a full disk.
std::atomic<TSaveWriteFunction> GSaveWrite{&::write};

constexpr size_t kSaveBufferSize = 65536;
// The temporary name adds a leading "." and "~" with eight hexadecimal digits.
constexpr size_t kTemporaryNameExtra = 10;

std::string FolderOf(const std::string& APath) {
  const size_t slash = APath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : APath.substr(0, slash);
}

// The target's name cut to AMaxBytes, never inside a UTF-8 sequence.
std::string NamePrefix(const std::string& AName, size_t AMaxBytes) {
  if (AName.size() <= AMaxBytes) return AName;
  size_t length = AMaxBytes;
  while (length > 0 && (static_cast<unsigned char>(AName[length]) & 0xC0) == 0x80) --length;
  return AName.substr(0, length);
}

// The file a save replaces: the target of a symbolic link, else the name itself.
std::string ReplacedFile(const std::string& AName) {
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(AName.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : AName;
}

// Writes through one buffer and the replaceable write call; remembers a failure of its own, so the
// save can tell it from an exception of the writer.
class TSaveStream final : public THandleStream {
 public:
  explicit TSaveStream(int AHandle) : THandleStream(AHandle) { FBuffer.reserve(kSaveBufferSize); }

  int32_t Write(const void* ABuffer, int32_t ACount) override {
    if (ACount <= 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(ABuffer);
    if (FBuffer.size() + static_cast<size_t>(ACount) > kSaveBufferSize) Flush();
    if (static_cast<size_t>(ACount) >= kSaveBufferSize) {
      WriteOut(bytes, static_cast<size_t>(ACount));
    } else {
      FBuffer.insert(FBuffer.end(), bytes, bytes + ACount);
    }
    return ACount;
  }
  int32_t Read(void* ABuffer, int32_t ACount) override {
    Flush();
    return THandleStream::Read(ABuffer, ACount);
  }
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override {
    if (AOrigin == soCurrent && AOffset == 0) {  // the position alone
      const int64_t position = THandleStream::Seek(0, soCurrent);
      return position < 0 ? position : position + static_cast<int64_t>(FBuffer.size());
    }
    Flush();
    return THandleStream::Seek(AOffset, AOrigin);
  }
  void SetSize(int64_t ANewSize) override {
    Flush();
    THandleStream::SetSize(ANewSize);
  }

  void Flush() {
    WriteOut(FBuffer.data(), FBuffer.size());
    FBuffer.clear();
  }
  // The errno of the stream's own failure, 0 when none.
  int Failure() const noexcept { return FFailure; }

 private:
  void WriteOut(const uint8_t* AData, size_t ACount) {
    while (ACount > 0) {
      const ssize_t done = GSaveWrite.load()(FHandle, AData, ACount);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        FFailure = done < 0 ? errno : ENOSPC;  // a write that takes nothing is a full disk
        RaiseLastOSError(FFailure);
      }
      AData += done;
      ACount -= static_cast<size_t>(done);
    }
  }

  std::vector<uint8_t> FBuffer;
  int FFailure = 0;
};

// Closes and removes the temporary file unless the save got as far as renaming it.
class TTemporaryFile {
 public:
  TTemporaryFile(std::string AName, int AHandle) : FName(std::move(AName)), FHandle(AHandle) {}
  ~TTemporaryFile() {
    if (FHandle >= 0) ::close(FHandle);
    if (!FName.empty()) ::unlink(FName.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  int Handle() const noexcept { return FHandle; }
  const std::string& Name() const noexcept { return FName; }
  // Answers 0 or the errno of close (some file systems report a failed write only there).
  int Close() noexcept {
    const int result = ::close(std::exchange(FHandle, -1));
    return result == 0 || errno == EINTR ? 0 : errno;
  }
  void Keep() noexcept { FName.clear(); }

 private:
  std::string FName;
  int FHandle;
};

class TSaveFailure {
 public:
  TSaveFailure(std::u16string_view AFileName, bool ATargetExists)
      : FFileName(AFileName), FTargetExists(ATargetExists) {}

  [[noreturn]] void Raise(std::u16string_view ACause) const {
    UnicodeString message = u"Cannot save \"" + UnicodeString(FFileName) + u"\": " + UnicodeString(ACause) + u".";
    if (FTargetExists) message += u" The previous file is kept.";
    throw EFCreateError(message);
  }
  [[noreturn]] void RaiseSystem(int AErrorCode) const { Raise(SysErrorMessage(AErrorCode)); }

 private:
  std::u16string_view FFileName;
  bool FTargetExists;
};

// Creates the temporary file beside ATarget.
TTemporaryFile CreateTemporaryBeside(const std::string& ATarget, const TSaveFailure& AFailure) {
  const std::string folder = FolderOf(ATarget);
  const size_t nameStart = ATarget.rfind('/') + 1;  // 0 without a folder part
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const size_t maxName = limit > static_cast<long>(kTemporaryNameExtra) ? static_cast<size_t>(limit) : 255;
  const std::string prefix =
      ATarget.substr(0, nameStart) + "." + NamePrefix(ATarget.substr(nameStart), maxName - kTemporaryNameExtra) + "~";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[9];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    std::string temporary = prefix + suffix;
    const int handle = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle >= 0) return TTemporaryFile(std::move(temporary), handle);
    if (errno == EEXIST) continue;
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS)
      AFailure.Raise(u"the folder \"" + UTF8ToString(folder) + u"\" takes no new file (" + SysErrorMessage(error) +
                     u")");
    AFailure.RaiseSystem(error);
  }
  AFailure.RaiseSystem(EEXIST);
}

void SyncFolder(const std::string& AFolder) {
  const int handle = ::open(AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  // The new file is in place by now; a folder that cannot be synced leaves only the timing of its
  // entry to the system.
  ::fsync(handle);
  ::close(handle);
}
}  // namespace

TSaveWriteOverride::TSaveWriteOverride(TSaveWriteFunction AWrite) noexcept : FPrevious(GSaveWrite.exchange(AWrite)) {}

TSaveWriteOverride::~TSaveWriteOverride() { GSaveWrite.store(FPrevious); }

void SaveFileSafely(std::u16string_view AFileName, const TSaveWriter& AWriter) {
  const std::string target = ReplacedFile(UTF8Encode(AFileName));
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  const TSaveFailure failure(AFileName, exists && S_ISREG(old.st_mode));
  if (exists && !S_ISREG(old.st_mode))
    failure.Raise(S_ISDIR(old.st_mode) ? u"it is a folder" : u"it is not a regular file");

  TTemporaryFile temporary = CreateTemporaryBeside(target, failure);
  if (exists && ::fchmod(temporary.Handle(), (old.st_mode & 07777) | S_IWUSR) != 0) failure.RaiseSystem(errno);
  TSaveStream stream(temporary.Handle());
  try {
    AWriter(&stream);
    stream.Flush();
  } catch (...) {
    if (stream.Failure() == 0) throw;  // the writer's own error
    failure.RaiseSystem(stream.Failure());
  }
  if (::fsync(temporary.Handle()) != 0) failure.RaiseSystem(errno);
  if (const int error = temporary.Close(); error != 0) failure.RaiseSystem(error);
  if (::rename(temporary.Name().c_str(), target.c_str()) != 0) failure.RaiseSystem(errno);
  temporary.Keep();
  SyncFolder(FolderOf(target));
}
