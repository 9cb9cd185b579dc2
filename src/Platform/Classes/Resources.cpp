#include "Platform/Classes/Resources.h"

#include "Platform/System/Exceptions.h"
#include "Platform/System/StringUtils.h"

ZRL_IMPLEMENT_CLASS(TResourceStream)

const TResourceEntry* FindResource(HINST AInstance, const UnicodeString& AName, const UnicodeString& AType) noexcept {
  if (!AInstance) return nullptr;
  for (const TResourceEntry* entry : AInstance->Entries)
    if (SameText(entry->Name, AName) && SameText(entry->Type, AType)) return entry;
  return nullptr;
}

TResourceStream::TResourceStream(HINST AInstance, const UnicodeString& AResName, const UnicodeString& AResType) {
  const TResourceEntry* entry = FindResource(AInstance, AResName, AResType);
  if (!entry) throw EResNotFound(u"Resource " + AResName + u" not found");
  SetPointer(const_cast<uint8_t*>(entry->Data), static_cast<int64_t>(entry->Size));
}
