#pragma once
// TZRLStringComparer: compares and hashes texts for string-keyed maps.

#include <cstdint>

#include "Platform/System/Generics.h"
#include "Platform/System/InterfacedObject.h"

// Orders texts in the user's locale and compares and hashes them for string-keyed maps. Ignoring
// case, equality and hash both work on the upper-cased text, so keys that are equal always hash
// equal; with case, texts are equal when their UTF-16 code units are.
class TZRLStringComparer : public TInterfacedObject,
                           public virtual IComparer<UnicodeString>,
                           public virtual IEqualityComparer<UnicodeString> {
  ZRL_CLASS(TZRLStringComparer, TInterfacedObject)

 public:
  using TObject::Equals;
  using TObject::GetHashCode;

  explicit TZRLStringComparer(bool AIgnoreCase) : FIgnoreCase(AIgnoreCase) {}

  int32_t Compare(const UnicodeString& ALeft, const UnicodeString& ARight) override;
  bool Equals(const UnicodeString& ALeft, const UnicodeString& ARight) override;
  // The Bob Jenkins hash of the text's UTF-16 code units (upper-cased first when ignoring case).
  int32_t GetHashCode(const UnicodeString& AValue) override;
  bool IgnoreCase() const noexcept { return FIgnoreCase; }

 private:
  bool FIgnoreCase;
};
