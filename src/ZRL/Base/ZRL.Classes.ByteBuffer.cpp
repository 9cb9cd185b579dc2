/*
 * Holds a zero-filled block of bytes with a count of how many are in use, and compares data
 * containers by content. FSize is the capacity and FUsed stays within 0 to FSize; resizing
 * replaces the block, so a data pointer taken earlier no longer holds.
 */
#include "ZRL/Base/ZRL.Classes.ByteBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Platform/System/Exceptions.h"

ZRL_IMPLEMENT_CLASS(TZRLByteBuffer)

namespace {
uint8_t* AllocateZeroed(int32_t ASize) {
  if (ASize <= 0) return nullptr;
  auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(ASize), 1));
  if (!block) throw EOutOfMemory(u"Out of memory");
  return block;
}
}  // namespace

bool zrDataContainersEqual(IZRLDataContainer* A, IZRLDataContainer* B) {
  if (A == B) return true;
  if (!A || !B) return false;
  const int64_t size = A->GetDataSize();
  if (size != B->GetDataSize()) return false;
  if (size <= 0) return true;
  const void* dataA = A->GetData();
  const void* dataB = B->GetData();
  if (dataA == dataB) return true;
  return dataA && dataB && std::memcmp(dataA, dataB, static_cast<size_t>(size)) == 0;
}

TZRLByteBuffer::TZRLByteBuffer(int32_t ASize) {
  if (ASize < 0) throw EInvalidArgument(ClassName());
  FData = AllocateZeroed(ASize);
  FSize = ASize;
}

TZRLByteBuffer::TZRLByteBuffer(uint8_t* ABuffer, int32_t ASize) {
  if (ASize < 0) throw EInvalidArgument(ClassName());
  if (ASize == 0) {
    // The buffer takes ABuffer over, so an empty one is freed at once. ABuffer must come from
    // malloc or calloc, since std::free releases it here and in the destructor.
    std::free(ABuffer);
    return;
  }
  FData = ABuffer;
  FSize = ASize;
}

TZRLByteBuffer::~TZRLByteBuffer() { std::free(FData); }

void TZRLByteBuffer::SetSize(int32_t AValue) {
  if (AValue == FSize || AValue < 0) return;
  // Allocated before anything changes, so running out of memory leaves the buffer as it was.
  uint8_t* block = AllocateZeroed(AValue);
  // Only used bytes survive: with 10 used, a resize to 32 keeps 10 and a resize to 4 keeps 4.
  const int32_t kept = std::min(FUsed, AValue);
  if (kept > 0) std::memcpy(block, FData, static_cast<size_t>(kept));
  std::free(FData);
  FData = block;
  FSize = AValue;
  FUsed = kept;
}

void TZRLByteBuffer::SetUsed(int32_t AValue) noexcept { FUsed = std::clamp(AValue, 0, FSize); }

void TZRLByteBuffer::Flush(bool AZeroMem) {
  if (AZeroMem && FSize > 0) std::memset(FData, 0, static_cast<size_t>(FSize));
  FUsed = 0;
}

bool TZRLByteBuffer::Equals(const TObject* AObj) const {
  if (!AObj || AObj->ClassType() != ClassType()) return false;
  const auto* other = static_cast<const TZRLByteBuffer*>(AObj);
  // Compares the whole capacity, leaving FUsed out: unused bytes count too.
  return other->FSize == FSize && (FSize == 0 || std::memcmp(other->FData, FData, static_cast<size_t>(FSize)) == 0);
}
