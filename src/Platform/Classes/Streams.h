#pragma once
// Streams: the abstract byte stream and its memory, handle and file forms.
//
// Positions and sizes are 64-bit. Read and Write move at most ACount bytes and answer how many they
// moved; ReadBuffer and WriteBuffer move all of them or raise. Integers in streams are little-endian.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

// Whether a stream that wraps another frees it.
enum TStreamOwnership : uint8_t { soReference, soOwned };

class TStream : public TObject {
  ZRL_CLASS(TStream, TObject)
 public:
  virtual int32_t Read(void* ABuffer, int32_t ACount) = 0;
  virtual int32_t Write(const void* ABuffer, int32_t ACount) = 0;
  // The new position from the start, or -1 when the stream cannot seek there.
  virtual int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t AValue) { Seek(AValue, soBeginning); }
  // By default found by seeking to the end and back; -1 for a stream that cannot seek.
  virtual int64_t Size();
  // Raises ENotSupportedException unless the stream can be resized.
  virtual void SetSize(int64_t ANewSize);

  // Read or write exactly ACount bytes: EReadError "Stream read error" when the stream ends first,
  // EWriteError "Stream write error" when it takes fewer.
  void ReadBuffer(void* ABuffer, int64_t ACount);
  void WriteBuffer(const void* ABuffer, int64_t ACount);

  // Copies ACount bytes from ASource's position; with ACount 0 (or less), the whole of ASource from
  // its start. Answers the bytes copied.
  int64_t CopyFrom(TStream* ASource, int64_t ACount);

  template <class T>
  requires std::is_integral_v<T> T ReadLittleEndian() {
    uint8_t bytes[sizeof(T)];
    ReadBuffer(bytes, sizeof bytes);
    std::make_unsigned_t<T> value = 0;
    for (size_t i = sizeof(T); i-- > 0;) value = static_cast<std::make_unsigned_t<T>>((value << 8) | bytes[i]);
    return static_cast<T>(value);
  }

  template <class T>
  requires std::is_integral_v<T>
  void WriteLittleEndian(T AValue) {
    uint8_t bytes[sizeof(T)];
    auto value = static_cast<std::make_unsigned_t<T>>(AValue);
    for (size_t i = 0; i < sizeof(T); ++i, value = static_cast<std::make_unsigned_t<T>>(value >> 8))
      bytes[i] = static_cast<uint8_t>(value);
    WriteBuffer(bytes, sizeof bytes);
  }

  // The stream's own lock, for readers that share one stream between threads (each holds it for a
  // seek and read together). Recursive, so a holder may call code that takes it again.
  std::recursive_mutex& Monitor() noexcept { return FMonitor; }

 private:
  std::recursive_mutex FMonitor;
};

// A stream over an open file descriptor that it does not close. Failing system calls raise
// EOSError with the system's reason, except Seek, which answers -1.
class THandleStream : public TStream {
  ZRL_CLASS(THandleStream, TStream)
 public:
  explicit THandleStream(int AHandle) : FHandle(AHandle) {}

  int Handle() const noexcept { return FHandle; }

  int32_t Read(void* ABuffer, int32_t ACount) override;
  int32_t Write(const void* ABuffer, int32_t ACount) override;
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  // Truncates or extends the file (with zeros) and leaves the position at the new end.
  void SetSize(int64_t ANewSize) override;

 protected:
  int FHandle;
};

// File open modes: the low two bits are the access, bits 4 to 7 the sharing, and fmCreate creates
// or replaces the file (opened for reading and writing). Linux has no mandatory sharing: the share
// flags are accepted and not enforced.
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;
inline constexpr uint16_t fmCreate = 0xFF00;

// Opens AFileName with a mode. fmCreate only creates a new file (EEXIST for one that exists): an
// open descriptor cannot tell when its content is complete, so existing files are replaced by the
// file streams and SaveFileSafely alone. Only a regular file (or a symbolic link to one) is opened:
// a FIFO, a device or a folder is refused at once, without waiting for a writer. Answers the
// descriptor, opened close-on-exec, or -1 with errno set (ENotRegularFile for what is no regular
// file).
int FileOpenHandle(std::u16string_view AFileName, uint16_t AMode);

// The errno FileOpenHandle sets for a name that is no regular file (Linux never sets it for files).
inline constexpr int ENotRegularFile = ENOSTR;
// The reason for a failed open, as the file errors show it: the system's message, or "It is not a
// regular file." for ENotRegularFile.
UnicodeString FileErrorReason(int AErrorCode);
// Raises EReadError 'The file "%s" changed while it was read.': it ended before the size it had
// when it was opened.
[[noreturn]] void RaiseFileChanged(std::u16string_view AFileName);

// A file being replaced by a save: the new content goes into a temporary file beside the target
// (named and permitted as SaveFileSafely says) that takes the target's place only on Commit. Until
// then the target is untouched; freed uncommitted, the temporary file is removed.
class TFileReplacement {
 public:
  // Raises EFCreateError 'Cannot save "%s": <cause>.' when the temporary file cannot be made: the
  // target is a folder or no regular file, its folder is missing or takes no new file.
  explicit TFileReplacement(std::u16string_view AFileName);
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // The temporary file's descriptor, open for reading and writing.
  int Handle() const noexcept { return FHandle; }
  // Writes all of ABuffer through the save's write call (see TSaveWriteOverride). A failure raises
  // EOSError with the system's reason, and the replacement can no longer be committed.
  void Write(const void* ABuffer, size_t ACount);
  bool Failed() const noexcept { return FFailure != 0; }
  // Syncs the temporary file, renames it over the target and syncs the folder. After a failed
  // write, or when a step fails, the temporary file is removed and EFCreateError 'Cannot save "%s":
  // <cause>. The previous file is kept.' is raised (the last sentence only when there was one).
  // Does nothing once committed or given up.
  void Commit();
  // Commits, unless an exception that was not under way when the replacement was made is
  // unwinding now: the writer did not finish, so the replacement is given up quietly.
  void Close();
  // Close for destructors: a failure goes to ReportTeardownError.
  void CloseInTeardown() noexcept;

 private:
  void CreateTemporary();
  // Gives the replacement up and raises the save error with ACause.
  [[noreturn]] void Raise(std::u16string_view ACause);
  void Abandon() noexcept;

  UnicodeString FFileName;
  std::string FTarget;     // the file replaced: a symbolic link's target
  std::string FTemporary;  // empty once renamed or removed
  int FHandle = -1;
  int FFailure = 0;  // the errno of a failed write
  int FUncaughtExceptions;
  bool FTargetExists = false;
};

// A named file. Raises EFOpenError 'Cannot open file "%s". %s' with the system's reason (a folder
// is not a file), or with fmCreate the save error of TFileReplacement.
//
// fmCreate never truncates the file: the stream writes into a TFileReplacement, and reading back
// reads what was written. The file is replaced only when the stream is freed after a complete
// write. Freed while an exception unwinds, or after a failed write, the stream leaves the file
// byte for byte as it was and no temporary file. A failed replacement raises from Free (after the
// stream is gone) with the save error; a stream destroyed without Free hands it to
// ReportTeardownError. FileName() stays the target's name.
class TFileStream : public THandleStream {
  ZRL_CLASS(TFileStream, THandleStream)
 public:
  TFileStream(const UnicodeString& AFileName, uint16_t AMode);
  void BeforeDestruction() override;
  ~TFileStream() override;

  int32_t Write(const void* ABuffer, int32_t ACount) override;

  const UnicodeString& FileName() const noexcept { return FFileName; }

 private:
  UnicodeString FFileName;
  std::unique_ptr<TFileReplacement> FReplacement;  // with fmCreate
};

// Everything from AStream's position until a read answers nothing: the size a stream tells is only
// a hint (a file of /proc tells 0, a pipe none).
TBytes ReadStreamToEnd(TStream* AStream);

// A stream over one block of memory. Subclasses decide who owns the block and whether it can grow.
class TCustomMemoryStream : public TStream {
  ZRL_CLASS(TCustomMemoryStream, TStream)
 public:
  void* Memory() const noexcept { return FMemory; }

  int32_t Read(void* ABuffer, int32_t ACount) override;
  // Any position may be set, also before the start or past the end; reading there gives nothing.
  // An offset that leads outside the 64-bit range answers -1 and leaves the position alone.
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  int64_t Size() override { return FSize; }

  void SaveToStream(TStream* AStream);
  // Through SaveFileSafely.
  void SaveToFile(std::u16string_view AFileName);

 protected:
  void SetPointer(void* AMemory, int64_t ASize) noexcept;

  void* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

// A growable block that the stream owns. Bytes added past the old end (by SetSize or by writing
// after a gap) are zero.
class TMemoryStream : public TCustomMemoryStream {
  ZRL_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int32_t Write(const void* ABuffer, int32_t ACount) override;
  // Keeps the position unless it was past the new end, which then becomes the position.
  void SetSize(int64_t ANewSize) override;

  // The bytes reserved; never less than the size (a smaller request reserves the size).
  int64_t Capacity() const noexcept { return FCapacity; }
  void SetCapacity(int64_t ANewCapacity);
  void Clear();

  // Replaces the content with the whole of AStream, read from its start until a read answers
  // nothing: the size a stream tells is only a hint (a file of /proc tells 0).
  void LoadFromStream(TStream* AStream);
  // Raises EFOpenError for a file that cannot be opened or is no regular file, and the error of
  // RaiseFileChanged when the file shrinks while it is read.
  void LoadFromFile(const UnicodeString& AFileName);

 protected:
  // Moves the block to ANewCapacity bytes (0 frees it) and answers it; may raise ANewCapacity.
  virtual void* Realloc(int64_t& ANewCapacity);

 private:
  int64_t FCapacity = 0;
};

// A memory stream whose block is a byte array; Bytes() may be longer than Size() (it holds the
// whole capacity).
class TBytesStream : public TMemoryStream {
  ZRL_CLASS(TBytesStream, TMemoryStream)
 public:
  explicit TBytesStream(TBytes ABytes = {});
  ~TBytesStream() override;

  const TBytes& Bytes() const noexcept { return FBytes; }

 protected:
  void* Realloc(int64_t& ANewCapacity) override;

 private:
  TBytes FBytes;
};

// Reads a block of memory owned by someone else, who keeps it alive as long as the stream.
// Writing or resizing raises EWriteError.
class TReadOnlyMemoryStream : public TCustomMemoryStream {
  ZRL_CLASS(TReadOnlyMemoryStream, TCustomMemoryStream)
 public:
  TReadOnlyMemoryStream(const void* AMemory, int64_t ASize);

  int32_t Write(const void* ABuffer, int32_t ACount) override;
  void SetSize(int64_t ANewSize) override;

 protected:
  TReadOnlyMemoryStream() = default;
};

// ---- Saving a file ----
//
// The rule for every save of the program: a file is replaced only by complete content. A save that
// fails leaves the previous file byte for byte as it was and no temporary file behind. Routines
// that raise, raise an error naming the file and the cause; routines that answer False answer it
// for every failure and keep that same message for the caller to read.

using TSaveWriter = std::function<void(TStream* AStream)>;

// AWriter fills a new file beside the target (a TFileReplacement); it is synced, renamed over the
// target, and the folder is synced. The new file is named "." + as much of the target's name as the system's name
// limit leaves room for + "~" and eight hexadecimal digits, so a crash leaves a recognisable file;
// it gets the target's permission bits (a read-only file is replaced too, and stays read-only). A symbolic link keeps naming the file it named.
// Raises EFCreateError 'Cannot save "%s": <cause>. The previous file is kept.' (without the last
// sentence when there was none) when the file system fails; AWriter's own exceptions propagate
// unchanged. Either way the target is untouched and the new file removed.
void SaveFileSafely(std::u16string_view AFileName, const TSaveWriter& AWriter);

// Removes the temporary files that saves of AFileName cut short (the program killed) left in its
// folder: regular files of this user named exactly as SaveFileSafely names them, that no save under
// way holds. Anything else, and a folder that cannot be read, is left alone.
void RemoveSaveLeftovers(std::u16string_view AFileName);

// The write call of every save (SaveFileSafely and the file streams with fmCreate), for tests that
// need a failing disk: replaced while an
// instance lives (one at a time), ::write otherwise.
using TSaveWriteFunction = ssize_t (*)(int AHandle, const void* ABuffer, size_t ACount);
class TSaveWriteOverride {
 public:
  explicit TSaveWriteOverride(TSaveWriteFunction AWrite) noexcept;
  ~TSaveWriteOverride();
  TSaveWriteOverride(const TSaveWriteOverride&) = delete;
  TSaveWriteOverride& operator=(const TSaveWriteOverride&) = delete;

 private:
  TSaveWriteFunction FPrevious;
};
