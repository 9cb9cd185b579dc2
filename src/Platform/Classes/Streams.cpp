#include "Platform/Classes/Streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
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
  const int flags = (AMode & fmCreate) == fmCreate ? O_RDWR | O_CREAT | O_EXCL : AccessFlags(AMode);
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
  if ((AMode & fmCreate) == fmCreate) {
    FReplacement = std::make_unique<TFileReplacement>(AFileName);
    FHandle = FReplacement->Handle();
    return;
  }
  FHandle = FileOpenHandle(AFileName, AMode);
  if (FHandle < 0) throw EFOpenError(u"Cannot open file \"" + AFileName + u"\". " + FileErrorReason(errno));
}

void TFileStream::BeforeDestruction() {
  TReleaseErrors errors;
  if (FReplacement) errors.Run([this] { FReplacement->Close(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TFileStream::~TFileStream() {
  if (FReplacement)
    FReplacement->CloseInTeardown();  // closes the handle too
  else if (FHandle >= 0)
    ::close(FHandle);
}

int32_t TFileStream::Write(const void* ABuffer, int32_t ACount) {
  if (!FReplacement) return THandleStream::Write(ABuffer, ACount);
  if (ACount <= 0) return 0;
  FReplacement->Write(ABuffer, static_cast<size_t>(ACount));
  return ACount;
}

TBytes ReadStreamToEnd(TStream* AStream) {
  constexpr auto kBlock = static_cast<size_t>(kCopyBlockSize);
  const int64_t size = AStream->Size();
  const int64_t position = size > 0 ? AStream->Position() : 0;
  TBytes bytes;
  // Room for one more block than the size tells, so that the read which finds the end needs no move.
  bytes.reserve((size > position && position >= 0 ? static_cast<size_t>(size - position) : 0) + kBlock);
  size_t filled = 0;
  for (;;) {
    bytes.resize(std::max(bytes.capacity(), filled + kBlock));
    const int32_t done =
        AStream->Read(bytes.data() + filled, ClampToInt32(static_cast<int64_t>(bytes.size() - filled)));
    if (done <= 0) break;
    filled += static_cast<size_t>(done);
  }
  bytes.resize(filled);
  return bytes;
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
  const TBytes bytes = ReadStreamToEnd(AStream);
  SetSize(static_cast<int64_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(FMemory, bytes.data(), bytes.size());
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

// Writes through one buffer into the replacement; a failure of its own is the replacement's.
class TSaveStream final : public THandleStream {
  ZRL_CLASS(TSaveStream, THandleStream)

 public:
  explicit TSaveStream(TFileReplacement& AReplacement)
      : THandleStream(AReplacement.Handle()), FReplacement(AReplacement) {
    FBuffer.reserve(kSaveBufferSize);
  }

  int32_t Write(const void* ABuffer, int32_t ACount) override {
    if (ACount <= 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(ABuffer);
    if (FBuffer.size() + static_cast<size_t>(ACount) > kSaveBufferSize) Flush();
    if (static_cast<size_t>(ACount) >= kSaveBufferSize) {
      FReplacement.Write(bytes, static_cast<size_t>(ACount));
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
    FReplacement.Write(FBuffer.data(), FBuffer.size());
    FBuffer.clear();
  }

 private:
  TFileReplacement& FReplacement;
  std::vector<uint8_t> FBuffer;
};
ZRL_IMPLEMENT_CLASS(TSaveStream)

void SyncFolder(const std::string& AFolder) {
  const int handle = ::open(AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  // The new file is in place by now; a folder that cannot be synced leaves only the timing of its
  // entry to the system.
  ::fsync(handle);
  ::close(handle);
}
}  // namespace

// TFileReplacement

TFileReplacement::TFileReplacement(std::u16string_view AFileName)
    : FFileName(AFileName),
      FTarget(ReplacedFile(UTF8Encode(AFileName))),
      FUncaughtExceptions(std::uncaught_exceptions()) {
  struct stat old {};
  const bool exists = ::stat(FTarget.c_str(), &old) == 0;
  FTargetExists = exists && S_ISREG(old.st_mode);
  if (exists && !S_ISREG(old.st_mode)) Raise(S_ISDIR(old.st_mode) ? u"it is a folder" : u"it is not a regular file");
  CreateTemporary();
  if (exists && ::fchmod(FHandle, old.st_mode & 07777) != 0) Raise(SysErrorMessage(errno));
}

TFileReplacement::~TFileReplacement() { Abandon(); }

namespace {

// The name of a save's temporary file without its eight hexadecimal digits: "." + as much of the
// target's name as the folder's name limit leaves room for + "~".
std::string TemporaryNamePrefix(const std::string& ATarget, const std::string& AFolder) {
  const size_t nameStart = ATarget.rfind('/') + 1;  // 0 without a folder part
  const long limit = ::pathconf(AFolder.c_str(), _PC_NAME_MAX);
  const size_t maxName = limit > static_cast<long>(kTemporaryNameExtra) ? static_cast<size_t>(limit) : 255;
  return "." + NamePrefix(ATarget.substr(nameStart), maxName - kTemporaryNameExtra) + "~";
}

}  // namespace

void RemoveSaveLeftovers(std::u16string_view AFileName) {
  const std::string target = ReplacedFile(UTF8Encode(AFileName));
  const std::string folder = FolderOf(target);
  const std::string prefix = TemporaryNamePrefix(target, folder);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, &::closedir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.size() != prefix.size() + 8 || !name.starts_with(prefix) ||
        !std::all_of(name.begin() + static_cast<ptrdiff_t>(prefix.size()), name.end(),
                     [](char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'); }))
      continue;
    const int handle = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) continue;
    struct stat info {};
    // A save under way holds its file locked: only a file nobody holds is a leftover.
    if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::flock(handle, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    ::close(handle);
  }
}

void TFileReplacement::CreateTemporary() {
  const std::string folder = FolderOf(FTarget);
  const size_t nameStart = FTarget.rfind('/') + 1;  // 0 without a folder part
  const std::string prefix = FTarget.substr(0, nameStart) + TemporaryNamePrefix(FTarget, folder);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[9];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    std::string temporary = prefix + suffix;
    FHandle = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FHandle >= 0) {
      // Held while the save lives, so that RemoveSaveLeftovers leaves this file alone; a save cut
      // short lets go of it with its process.
      ::flock(FHandle, LOCK_EX | LOCK_NB);
      FTemporary = std::move(temporary);
      return;
    }
    if (errno == EEXIST) continue;
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS)
      Raise(u"the folder \"" + UTF8ToString(folder) + u"\" takes no new file (" + SysErrorMessage(error) + u")");
    Raise(SysErrorMessage(error));
  }
  Raise(SysErrorMessage(EEXIST));
}

void TFileReplacement::Write(const void* ABuffer, size_t ACount) {
  const auto* data = static_cast<const uint8_t*>(ABuffer);
  while (ACount > 0) {
    const ssize_t done = GSaveWrite.load()(FHandle, data, ACount);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      FFailure = done < 0 ? errno : ENOSPC;  // a write that takes nothing is a full disk
      RaiseLastOSError(FFailure);
    }
    data += done;
    ACount -= static_cast<size_t>(done);
  }
}

void TFileReplacement::Commit() {
  if (FHandle < 0) return;
  if (FFailure != 0) Raise(SysErrorMessage(FFailure));
  if (::fsync(FHandle) != 0) Raise(SysErrorMessage(errno));
  // Some file systems report a failed write only when the file is closed.
  const int closed = ::close(std::exchange(FHandle, -1));
  if (closed != 0 && errno != EINTR) Raise(SysErrorMessage(errno));
  if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) Raise(SysErrorMessage(errno));
  FTemporary.clear();
  SyncFolder(FolderOf(FTarget));
}

void TFileReplacement::Close() {
  if (std::uncaught_exceptions() > FUncaughtExceptions)
    Abandon();
  else
    Commit();
}

void TFileReplacement::CloseInTeardown() noexcept {
  try {
    Close();
  } catch (...) {
    ReportTeardownError();
  }
}

void TFileReplacement::Raise(std::u16string_view ACause) {
  Abandon();
  UnicodeString message = u"Cannot save \"" + FFileName + u"\": " + UnicodeString(ACause) + u".";
  if (FTargetExists) message += u" The previous file is kept.";
  throw EFCreateError(message);
}

void TFileReplacement::Abandon() noexcept {
  if (FHandle >= 0) ::close(std::exchange(FHandle, -1));
  if (!FTemporary.empty()) ::unlink(FTemporary.c_str());
  FTemporary.clear();
}

TSaveWriteOverride::TSaveWriteOverride(TSaveWriteFunction AWrite) noexcept : FPrevious(GSaveWrite.exchange(AWrite)) {}

TSaveWriteOverride::~TSaveWriteOverride() { GSaveWrite.store(FPrevious); }

void SaveFileSafely(std::u16string_view AFileName, const TSaveWriter& AWriter) {
  TFileReplacement replacement(AFileName);
  TSaveStream stream(replacement);
  try {
    AWriter(&stream);
    stream.Flush();
  } catch (...) {
    if (!replacement.Failed()) throw;  // the writer's own error; the replacement is given up
  }
  replacement.Commit();  // after a failed write, raises the save error naming the cause
}
