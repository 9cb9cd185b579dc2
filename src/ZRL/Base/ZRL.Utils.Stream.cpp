#include "ZRL/Base/ZRL.Utils.Stream.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>

#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

namespace {

// ACount bytes from the stream, or EReadError before anything is allocated when the stream is
// known to hold fewer (a corrupt count in a file must not reserve gigabytes).
TBytes ReadBytes(TStream* AStream, int64_t ACount) {
  if (ACount <= 0) return {};
  const int64_t size = AStream->Size();
  if (size >= 0 && ACount > size - AStream->Position()) throw EReadError(u"Stream read error");
  TBytes bytes(static_cast<size_t>(ACount));
  AStream->ReadBuffer(bytes.data(), ACount);
  return bytes;
}

UnicodeString CodeUnits(const TBytes& ABytes) { return TEncoding::Unicode()->GetString(ABytes); }

}  // namespace

void zrStreamCopy(TStream* ATarget, TStream* ASource) {
  ASource->SetPosition(0);
  zrStreamCopy(ATarget, ASource, ASource->Size());
}

void zrStreamCopy(TStream* ATarget, TStream* ASource, int64_t ASize) {
  if (ASize <= 0) return;
  if (auto* memory = dynamic_cast<TMemoryStream*>(ATarget)) {
    const int64_t needed = memory->Size() + ASize;
    if (needed > memory->Capacity()) memory->SetCapacity(needed);
  }
  ATarget->CopyFrom(ASource, ASize);
}

void zrStreamCopyFrom(TStream* ATarget, TStream* ASource, int64_t ASize, int64_t APosition) {
  ASource->SetPosition(APosition);
  zrStreamCopy(ATarget, ASource, ASize);
}

namespace {
template <class F>
bool TryMake(F AMake, TOwned<TZRLBufferedFileStream>& AStream) {
  try {
    AStream = AMake();
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace

TOwned<TZRLBufferedFileStream> zrStreamOpenForRead(const UnicodeString& AFileName) {
  return MakeOwned<TZRLBufferedFileStream>(AFileName, fmOpenRead | fmShareDenyNone,
                                           TZRLBufferedFileStream::DefaultBufferSize);
}

bool zrStreamTryOpenForRead(const UnicodeString& AFileName, TOwned<TZRLBufferedFileStream>& AStream) {
  return TryMake([&] { return zrStreamOpenForRead(AFileName); }, AStream);
}

TOwned<TZRLBufferedFileStream> zrStreamCreateForWrite(const UnicodeString& AFileName) {
  return MakeOwned<TZRLBufferedFileStream>(AFileName, fmCreate, TZRLBufferedFileStream::DefaultBufferSize);
}

bool zrStreamTryCreateForWrite(const UnicodeString& AFileName, TOwned<TZRLBufferedFileStream>& AStream) {
  return TryMake([&] { return zrStreamCreateForWrite(AFileName); }, AStream);
}

namespace {
// The file a save replaces: the target of a symbolic link, else the name itself.
std::string ReplacedFile(const UnicodeString& AFileName) {
  const std::string name = UTF8Encode(AFileName);
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(name.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : name;
}

// Creates an empty file beside ATarget under a name nobody holds; its name, or empty when the
// folder takes no new file.
std::string CreateFileBeside(const std::string& ATarget) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".~%08x", static_cast<unsigned>(random()));
    std::string name = ATarget + suffix;
    const int handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle >= 0) {
      ::close(handle);
      return name;
    }
    if (errno != EEXIST) break;
  }
  return {};
}
}  // namespace

bool zrStreamTryReplaceFile(const UnicodeString& AFileName, const std::function<void(TStream* AStream)>& AWriter) {
  const std::string target = ReplacedFile(AFileName);
  const std::string temporary = CreateFileBeside(target);
  if (temporary.empty()) return false;
  try {
    TOwned<TZRLBufferedFileStream> stream;
    if (!zrStreamTryCreateForWrite(UTF8ToString(temporary), stream)) {
      ::unlink(temporary.c_str());
      return false;
    }
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) ::fchmod(stream->Handle(), (old.st_mode & 07777) | S_IWUSR);
    AWriter(stream.get());
    stream->Flush();
    if (::fsync(stream->Handle()) != 0) RaiseLastOSError();
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

UnicodeString zrStreamReadText(TStream* AStream, TEncoding* ADefaultEncoding, TEncoding*& AEncoding) {
  AEncoding = zrDetectEncoding(AStream, ADefaultEncoding);
  TBytes bytes;
  const int64_t size = AStream->Size();
  if (size >= 0) {
    bytes = ReadBytes(AStream, size - AStream->Position());
  } else {  // a stream that cannot tell its size: read until it ends
    uint8_t block[65536];
    for (int32_t done; (done = AStream->Read(block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + done);
  }
  if (bytes.empty()) return {};
  if (AEncoding->CodePage() == TEncoding::CP_UTF8) {
    UnicodeString text;
    if (TryUTF8ToString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), text)) return text;
    return TEncoding::ANSI()->GetString(bytes);
  }
  try {
    return AEncoding->GetString(bytes);
  } catch (const EEncodingError&) {
    return TEncoding::ANSI()->GetString(bytes);
  }
}

void zrStreamBeginWriteChunk(TStream* AStream, uint32_t AChunkID, int64_t& APosition) {
  AStream->WriteLittleEndian<uint32_t>(AChunkID);
  AStream->WriteLittleEndian<uint32_t>(0);
  APosition = AStream->Position();
}

void zrStreamEndWriteChunk(TStream* AStream, int64_t APosition) {
  const int64_t position = AStream->Position();
  const int64_t size = position - APosition;
  // A negative size would be written as a huge one and corrupt the chunk as surely as an oversized one.
  if (size < 0 || size >= std::numeric_limits<int32_t>::max())
    throw EInvalidOperation(u"StreamEndWriteChunk: " + IntToStr(size) + u", " + IntToStr(position) + u", " +
                            IntToStr(APosition));
  AStream->SetPosition(APosition - 4);
  AStream->WriteLittleEndian<uint32_t>(static_cast<uint32_t>(size));
  AStream->SetPosition(APosition + size);
}

UnicodeString zrStreamReadWideChars(TStream* AStream, int32_t ACount) {
  return ACount <= 0 ? UnicodeString() : CodeUnits(ReadBytes(AStream, int64_t{ACount} * 2));
}

std::string zrStreamReadAnsiChars(TStream* AStream, int32_t ACount) {
  const TBytes bytes = ReadBytes(AStream, ACount);
  return std::string(bytes.begin(), bytes.end());
}

UnicodeString zrStreamReadString(TStream* AStream) { return zrStreamReadWideChars(AStream, zrStreamReadWord(AStream)); }

std::string zrStreamReadShortAnsiString(TStream* AStream) {
  return zrStreamReadAnsiChars(AStream, zrStreamReadWord(AStream));
}

uint16_t zrStreamReadWord(TStream* AStream) { return AStream->ReadLittleEndian<uint16_t>(); }

void zrStreamWriteWord(TStream* AStream, uint16_t AValue) { AStream->WriteLittleEndian<uint16_t>(AValue); }

void zrStreamWriteInteger(TStream* AStream, int32_t AValue) { AStream->WriteLittleEndian<int32_t>(AValue); }

int32_t zrStreamWriteBytes(TStream* AStream, const TBytes& ABytes) {
  AStream->WriteBuffer(ABytes.data(), static_cast<int64_t>(ABytes.size()));
  return static_cast<int32_t>(ABytes.size());
}

int32_t zrStreamWriteAnsiString(TStream* AStream, const std::string& S) {
  AStream->WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
  return static_cast<int32_t>(S.size());
}

int32_t zrStreamWriteText(TStream* AStream, const UnicodeString& S, TEncoding* AEncoding) {
  return zrStreamWriteBytes(AStream, (AEncoding ? AEncoding : TEncoding::Unicode())->GetBytes(S));
}

uint16_t zrStreamWriteString(TStream* AStream, const UnicodeString& S) {
  const auto length = static_cast<uint16_t>(S.size());
  zrStreamWriteWord(AStream, length);
  zrStreamWriteText(AStream, S.substr(0, length), nullptr);
  return static_cast<uint16_t>(2 + 2 * length);
}
