/*
 * Copies between streams, reads and writes little-endian values and counted strings, and opens
 * files for buffered reading or writing. The counted readers take a 16-bit count first and then go
 * through ReadBytes, which checks the count against what the stream still holds before it
 * allocates. Chunks are written by a pair of calls: the position given back by
 * zrStreamBeginWriteChunk goes to zrStreamEndWriteChunk once the payload is written. The try forms
 * wrap the raising ones in TryRun, which turns an exception into False and a message.
 */
#include "ZRL/Base/ZRL.Utils.Stream.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <limits>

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
  // A negative size skips this check and leaves it to ReadBuffer to raise on a short stream. With
  // a size of 10 and the position at 6, a count of 5 raises here, because 4 bytes remain.
  if (size >= 0 && ACount > size - AStream->Position()) throw EReadError(u"Stream read error");
  TBytes bytes(static_cast<size_t>(ACount));
  AStream->ReadBuffer(bytes.data(), ACount);
  return bytes;
}

UnicodeString CodeUnits(const TBytes& ABytes) { return TEncoding::Unicode()->GetString(ABytes); }

}  // namespace

void zrStreamCopy(TStream* ATarget, TStream* ASource) {
  // The source is rewound, so its earlier position is lost.
  ASource->SetPosition(0);
  zrStreamCopy(ATarget, ASource, ASource->Size());
}

void zrStreamCopy(TStream* ATarget, TStream* ASource, int64_t ASize) {
  if (ASize <= 0) return;
  if (auto* memory = Cast<TMemoryStream>(ATarget)) {
    // Room is counted from the target's end, not from its position, so a copy over existing bytes
    // reserves more than it uses. A size of 100 with 50 bytes to come asks for 150; a capacity of
    // 200 is then left alone.
    const int64_t needed = memory->Size() + ASize;
    if (needed > memory->Capacity()) memory->SetCapacity(needed);
  }
  ATarget->CopyFrom(ASource, ASize);
}

void zrStreamCopyFrom(TStream* ATarget, TStream* ASource, int64_t ASize, int64_t APosition) {
  // The source moves to APosition even when ASize is 0 or less and nothing is copied.
  ASource->SetPosition(APosition);
  zrStreamCopy(ATarget, ASource, ASize);
}

namespace {
// Every failure becomes False and its message.
template <class F>
bool TryRun(F AWork, UnicodeString& AError) {
  try {
    AWork();
    // Cleared after the work, so that a message the caller's variable held before does not survive
    // a success.
    AError.clear();
    return true;
  } catch (const std::exception&) {
    AError = ExceptionMessage(std::current_exception());
    return false;
  }
}
}  // namespace

TOwned<TZRLBufferedFileStream> zrStreamOpenForRead(const UnicodeString& AFileName) {
  return MakeOwned<TZRLBufferedFileStream>(AFileName, fmOpenRead | fmShareDenyNone,
                                           TZRLBufferedFileStream::DefaultBufferSize);
}

bool zrStreamTryOpenForRead(const UnicodeString& AFileName, TOwned<TZRLBufferedFileStream>& AStream,
                            UnicodeString& AError) {
  // When the open raises, the assignment is not reached and AStream still holds what the caller
  // had in it.
  return TryRun([&] { AStream = zrStreamOpenForRead(AFileName); }, AError);
}

bool zrStreamTryOpenForRead(const UnicodeString& AFileName, TOwned<TZRLBufferedFileStream>& AStream) {
  UnicodeString error;
  return zrStreamTryOpenForRead(AFileName, AStream, error);
}

TOwned<TZRLBufferedFileStream> zrStreamCreateForWrite(const UnicodeString& AFileName) {
  return MakeOwned<TZRLBufferedFileStream>(AFileName, fmCreate, TZRLBufferedFileStream::DefaultBufferSize);
}

bool zrStreamTryCreateForWrite(const UnicodeString& AFileName, TOwned<TZRLBufferedFileStream>& AStream,
                               UnicodeString& AError) {
  return TryRun([&] { AStream = zrStreamCreateForWrite(AFileName); }, AError);
}

bool zrStreamTryCreateForWrite(const UnicodeString& AFileName, TOwned<TZRLBufferedFileStream>& AStream) {
  UnicodeString error;
  return zrStreamTryCreateForWrite(AFileName, AStream, error);
}

bool zrStreamTryReplaceFile(std::u16string_view AFileName, const TSaveWriter& AWriter, UnicodeString& AError) {
  return TryRun([&] { SaveFileSafely(AFileName, AWriter); }, AError);
}

bool zrStreamTryReplaceFile(std::u16string_view AFileName, const TSaveWriter& AWriter) {
  UnicodeString error;
  return zrStreamTryReplaceFile(AFileName, AWriter, error);
}

UnicodeString zrStreamReadText(TStream* AStream, TEncoding* ADefaultEncoding, TEncoding*& AEncoding) {
  const int64_t start = AStream->Position();
  AEncoding = zrDetectEncoding(AStream, ADefaultEncoding);
  // zrDetectEncoding leaves the stream just past a mark, so a moved position is the sign that one
  // was found: 3 bytes on for UTF-8, 2 for UTF-16.
  const bool declared = ADefaultEncoding != nullptr || AStream->Position() != start;
  const TBytes bytes = ReadStreamToEnd(AStream);
  if (bytes.empty()) return {};
  if (declared) return AEncoding->GetString(bytes);
  try {
    return AEncoding->GetString(bytes);
  } catch (const EEncodingError&) {
    // The same bytes are decoded again from the first one, so a text never mixes two encodings.
    return TEncoding::ANSI()->GetString(bytes);
  }
}

void zrStreamBeginWriteChunk(TStream* AStream, uint32_t AChunkID, int64_t& APosition) {
  AStream->WriteLittleEndian<uint32_t>(AChunkID);
  // Holds the place of the size. With the stream at 100 the ID goes to 100, this zero to 104, and
  // APosition becomes 108.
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
  // The size field is the 4 bytes just before the payload. For a payload from 108 to 128, 20 is
  // written at 104 and the stream then returns to 128, ready for the next chunk.
  AStream->SetPosition(APosition - 4);
  AStream->WriteLittleEndian<uint32_t>(static_cast<uint32_t>(size));
  AStream->SetPosition(APosition + size);
}

UnicodeString zrStreamReadWideChars(TStream* AStream, int32_t ACount) {
  // The doubling is done in 64 bits, since a count above 1,073,741,823 would overflow 32.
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
  // Count and text are cut alike, so a reader stays in step with the stream: 65,537 code units
  // give a count of 1, one code unit and the answer 4.
  const auto length = static_cast<uint16_t>(S.size());
  zrStreamWriteWord(AStream, length);
  zrStreamWriteText(AStream, S.substr(0, length), nullptr);
  return static_cast<uint16_t>(2 + 2 * length);
}
