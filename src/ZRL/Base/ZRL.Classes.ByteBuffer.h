#pragma once
// A growable block of bytes with a count of the bytes in use (the buffer behind buffered file
// streams), and the comparison of two data containers by content.

#include <cstdint>
#include <span>

#include "Platform/System/Interfaces.h"
#include "Platform/System/Object.h"

// Something that holds a block of bytes.
class IZRLDataContainer : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLDataContainer, "{FBF02DB8-6F2B-42AC-9F87-FB8A313CDDD7}")
 public:
  virtual const void* GetData() = 0;
  virtual int64_t GetDataSize() = 0;
};

// True for the same reference, or for two containers with the same size and the same bytes; false
// when either is missing.
bool zrDataContainersEqual(IZRLDataContainer* A, IZRLDataContainer* B);

// The block exists exactly when Size > 0 and is owned by the buffer, which allocates it with
// std::calloc and frees it with std::free. Always 0 <= Used <= Size.
class TZRLByteBuffer : public TObject {
  ZRL_CLASS(TZRLByteBuffer, TObject)
 public:
  // A zero-filled block of ASize bytes. A negative size raises EInvalidArgument.
  explicit TZRLByteBuffer(int32_t ASize);
  // CreateOwned: takes over ABuffer, a block of ASize bytes from std::malloc, std::calloc or
  // std::realloc, and frees it later (at once when ASize is 0). A negative size raises
  // EInvalidArgument and leaves the block to the caller.
  TZRLByteBuffer(uint8_t* ABuffer, int32_t ASize);
  ~TZRLByteBuffer() override;

  uint8_t* Data() const noexcept { return FData; }
  std::span<uint8_t> DataArr() const noexcept { return {FData, static_cast<size_t>(FSize)}; }
  int32_t Size() const noexcept { return FSize; }
  // A new zero-filled block of AValue bytes that keeps the bytes in use that still fit (and only
  // those); Used becomes their count. A negative size or the same size changes nothing.
  void SetSize(int32_t AValue);
  int32_t Used() const noexcept { return FUsed; }
  // Clamped to 0..Size.
  void SetUsed(int32_t AValue) noexcept;
  int32_t Unused() const noexcept { return FSize - FUsed; }

  // Nothing in use any more; with AZeroMem the whole block is cleared too.
  virtual void Flush(bool AZeroMem);
  // The same class exactly, the same size and the same bytes over the whole block (not only the
  // bytes in use).
  bool Equals(const TObject* AObj) const override;

 protected:
  int32_t FUsed = 0;

 private:
  uint8_t* FData = nullptr;
  int32_t FSize = 0;
};
