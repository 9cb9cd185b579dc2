#include "ZRL/Base/ZRL.Classes.Streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

ZRL_IMPLEMENT_CLASS(TZRLSubStream)
ZRL_IMPLEMENT_CLASS(TZRLHGlobalReadOnlyStream)
ZRL_IMPLEMENT_CLASS(TZRLFileStream)

// TZRLSubStream

TZRLSubStream::TZRLSubStream(TStream* ASource, int64_t AOffset, int64_t ASize, TStreamOwnership ASourceOwnership)
    : FSource(ASource), FSourceOwnership(ASourceOwnership) {
  const int64_t sourceSize = std::max<int64_t>(ASource->Size(), 0);
  FOffset = std::clamp<int64_t>(AOffset, 0, sourceSize);
  FSize = std::clamp<int64_t>(ASize, 0, sourceSize - FOffset);
}

TZRLSubStream::~TZRLSubStream() {
  if (FSourceOwnership == soOwned) {
    try {
      Free(FSource);
    } catch (...) {
    }
  }
}

int32_t TZRLSubStream::Read(void* ABuffer, int32_t ACount) {
  const int32_t wanted = static_cast<int32_t>(std::clamp<int64_t>(FSize - FPosition, 0, std::max(ACount, 0)));
  if (wanted == 0) return 0;
  std::lock_guard<std::recursive_mutex> lock(FSource->Monitor());
  FSource->SetPosition(FOffset + FPosition);
  const int32_t done = FSource->Read(ABuffer, wanted);
  if (done > 0) FPosition += done;
  return done;
}

int32_t TZRLSubStream::Write(const void*, int32_t) { throw EInvalidOperation(u"You cannot write to SubStream"); }

int64_t TZRLSubStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  const int64_t base = AOrigin == soBeginning ? 0 : AOrigin == soCurrent ? FPosition : FSize;
  FPosition = std::clamp<int64_t>(base + AOffset, 0, FSize);
  return FPosition;
}

void TZRLSubStream::SetSize(int64_t) { throw EInvalidOperation(u"You cannot resize the SubStream"); }

// TZRLHGlobalReadOnlyStream

TZRLHGlobalReadOnlyStream::TZRLHGlobalReadOnlyStream(const TBytes* AData, TStreamOwnership ADataOwnership)
    : FData(AData), FDataOwnership(ADataOwnership) {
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
    : TZRLFileStream(zrFileCreateHandle(AFileName, AMode, ARights), AFileName) {}

TZRLFileStream::TZRLFileStream(int AHandle, UnicodeString AFileName)
    : THandleStream(AHandle), FFileName(std::move(AFileName)) {
  if (AHandle < 0) throw EFOpenError(u"Cannot open file \"" + FFileName + u"\". " + SysErrorMessage(errno));
}

TZRLFileStream::~TZRLFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TZRLFileStream::Size() {
  struct stat info {};
  if (::fstat(FHandle, &info) != 0) RaiseLastOSError();
  return info.st_size;
}
