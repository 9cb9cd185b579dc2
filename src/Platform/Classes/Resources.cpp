#include "Platform/Classes/Resources.h"

#include "Platform/System/Exceptions.h"
#include "Platform/System/StringUtils.h"

ZRL_IMPLEMENT_CLASS(TResourceStream)

const TResourceEntry* FindResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType) noexcept {
  if (!AInstance) return nullptr;
  for (const TResourceEntry* entry : AInstance->Entries)
    if (SameText(entry->Name, AName) && SameText(entry->Type, AType)) return entry;
  return nullptr;
}

TResourceStream::TResourceStream(HINST AInstance, std::u16string_view AResName, std::u16string_view AResType) {
  const TResourceEntry* entry = FindResource(AInstance, AResName, AResType);
  if (!entry) throw EResNotFound(UnicodeString(u"Resource ").append(AResName).append(u" not found"));
  SetPointer(const_cast<uint8_t*>(entry->Data), static_cast<int64_t>(entry->Size));
}
