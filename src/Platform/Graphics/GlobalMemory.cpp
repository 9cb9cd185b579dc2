/*
 * Keeps each memory block as a heap object whose address is its handle, so a successful allocation
 * passes ownership to the caller until GlobalFree deletes it.
 */
#include "Platform/Graphics/GlobalMemory.h"

#include <memory>
#include <vector>

struct TGlobalBlock {
  std::vector<uint8_t> Bytes;
  int32_t LockCount = 0;
};

HGLOBAL GlobalAlloc(uint32_t /*AFlags*/, size_t ASize) noexcept {
  try {
    auto block = std::make_unique<TGlobalBlock>();
    block->Bytes.resize(ASize);
    return block.release();
  } catch (...) {  // bad_alloc, or length_error for a size no vector holds
    return nullptr;
  }
}

HGLOBAL GlobalAllocCopy(const uint8_t* ABytes, size_t ASize) noexcept {
  try {
    auto block = std::make_unique<TGlobalBlock>();
    block->Bytes.assign(ABytes, ABytes + ASize);
    return block.release();
  } catch (...) {
    return nullptr;
  }
}

void* GlobalLock(HGLOBAL AMem) noexcept {
  if (!AMem || AMem->Bytes.empty()) return nullptr;
  ++AMem->LockCount;
  return AMem->Bytes.data();
}

bool GlobalUnlock(HGLOBAL AMem) noexcept {
  if (!AMem || AMem->LockCount == 0) return false;
  // With two locks held, the first unlock answers true and the second false; a further call is
  // turned away above, so the count never goes below 0.
  return --AMem->LockCount > 0;
}

size_t GlobalSize(HGLOBAL AMem) noexcept { return AMem ? AMem->Bytes.size() : 0; }

HGLOBAL GlobalFree(HGLOBAL AMem) noexcept {
  delete AMem;
  return nullptr;
}
