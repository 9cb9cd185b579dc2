#include "Platform/Classes/Resources.h"

#include <algorithm>

#include "Platform/System/Exceptions.h"

ZRL_IMPLEMENT_CLASS(TResourceStream)

namespace {
char16_t AsciiUpper(char16_t C) { return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C; }

bool SameAsciiText(std::u16string_view A, std::u16string_view B) {
  return std::ranges::equal(A, B, [](char16_t X, char16_t Y) { return AsciiUpper(X) == AsciiUpper(Y); });
}
}  // namespace

const TResourceEntry* FindResource(HINST AInstance, const UnicodeString& AName, const UnicodeString& AType) noexcept {
  if (!AInstance) return nullptr;
  for (const TResourceEntry* entry : AInstance->Entries)
    if (SameAsciiText(entry->Name, AName) && SameAsciiText(entry->Type, AType)) return entry;
  return nullptr;
}

TResourceStream::TResourceStream(HINST AInstance, const UnicodeString& AResName, const UnicodeString& AResType) {
  const TResourceEntry* entry = FindResource(AInstance, AResName, AResType);
  if (!entry) throw EResNotFound(u"Resource " + AResName + u" not found");
  SetPointer(const_cast<uint8_t*>(entry->Data), static_cast<int64_t>(entry->Size));
}
