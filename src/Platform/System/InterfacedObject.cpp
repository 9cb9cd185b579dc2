/*
 * Counts references atomically: the release that brings the count to zero frees the object, and a
 * free attempted while the count is not zero raises.
 */
#include "Platform/System/InterfacedObject.h"

#include "Platform/System/Exceptions.h"

ZRL_IMPLEMENT_CLASS(TInterfacedObject, IInterface)

HRESULT TInterfacedObject::QueryInterface(const TGUID& AIID, void** AObj) {
  return GetInterface(AIID, AObj) ? S_OK : E_NOINTERFACE;
}

int32_t TInterfacedObject::_AddRef() { return ++FRefCount; }

int32_t TInterfacedObject::_Release() {
  const int32_t count = --FRefCount;
  // FRefCount may be gone after this call, so the answer comes from the local count.
  if (count == 0) ObjectDetail::FreeObject(this);
  return count;
}

void TInterfacedObject::CanFree() const {
  if (FRefCount.load() != 0) throw EInvalidPointer(u"Invalid Pointer");
  inherited::CanFree();
}
