#pragma once
// TInterfacedObject: the platform's reference-counted object. Its last interface reference frees it.
// Make it with MakeCounted: the count starts at 1, so that references taken inside the constructor
// or AfterConstruction cannot free it, and the IRef that MakeCounted answers holds that 1.

#include <atomic>

#include "Platform/System/Interfaces.h"

class TInterfacedObject : public TObject, public virtual IInterface {
  ZRL_CLASS(TInterfacedObject, TObject)

 public:
  static constexpr bool RefCounted = true;

  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override;
  int32_t _AddRef() override;
  int32_t _Release() override;
  // Raises EInvalidPointer "Invalid Pointer" while references remain: the object stays alive.
  void CanFree() const override;
  int32_t RefCount() const noexcept { return FRefCount.load(); }

 private:
  std::atomic<int32_t> FRefCount{1};
};
