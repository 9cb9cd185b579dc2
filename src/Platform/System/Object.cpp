#include "Platform/System/Object.h"

bool TClassInfo::InheritsFrom(TClass AClass) const noexcept {
  for (TClass c = this; c; c = c->Parent)
    if (c == AClass) return true;
  return false;
}

const TInterfaceEntry* TClassInfo::FindInterface(const TGUID& AIID) const noexcept {
  for (TClass c = this; c; c = c->Parent)
    for (const TInterfaceEntry& entry : c->Interfaces)
      if (entry.IID == AIID) return &entry;
  return nullptr;
}

TClass TObject::StaticClass() noexcept {
  static const TClassInfo info = ObjectDetail::MakeClassInfo<TObject>(u"TObject", nullptr, &info);
  return &info;
}

int32_t TObject::GetHashCode() const {
  const auto address = reinterpret_cast<uintptr_t>(this);
  return static_cast<int32_t>(address ^ (address >> 32));
}

bool TObject::GetInterface(const TGUID& AIID, void** AObj) {
  const TInterfaceEntry* entry = ClassType()->FindInterface(AIID);
  *AObj = entry ? entry->Get(this) : nullptr;
  return entry != nullptr;
}

void TReleaseErrors::Free(TObject* AObject) {
  if (!AObject) return;
  try {
    AObject->BeforeDestruction();
  } catch (const ObjectDetail::TReleasedWithError& E) {
    Keep(E.Error);
  }
  delete AObject;
}

void Free(TObject* AObject) {
  TReleaseErrors errors;
  errors.Free(AObject);
  errors.Raise();
}
