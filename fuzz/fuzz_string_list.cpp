// The string list's text loaders over arbitrary input: line splitting, delimited text and stream
// loading with any bytes. What comes out must go back in unchanged.
#include <cstdint>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/Encoding.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"

namespace {
bool SameItems(const TZRLStringList& A, const TZRLStringList& B) {
  if (A.Count() != B.Count()) return false;
  for (int32_t i = 0; i < A.Count(); ++i) {
    if (A.GetString(i) != B.GetString(i)) return false;
  }
  return true;
}

bool HasLineBreak(const TZRLStringList& AList) {
  for (int32_t i = 0; i < AList.Count(); ++i) {
    if (AList.GetString(i).find_first_of(u"\r\n\u2028") != UnicodeString::npos) return true;
  }
  return false;
}

TEncoding* EncodingOf(uint8_t ASelector) {
  switch (ASelector % 5) {
    case 0: return nullptr;
    case 1: return TEncoding::ANSI();
    case 2: return TEncoding::UTF8();
    case 3: return TEncoding::Unicode();
    default: return TEncoding::BigEndianUnicode();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const uint8_t flags = AData[0];
  const uint8_t* bytes = AData + 1;
  const size_t count = ASize - 1;

  // Pairs of bytes reach every code unit, lone surrogates and U+2028 included.
  const UnicodeString text = FuzzBytesAsUnits(bytes, count);

  auto list = MakeOwned<TZRLStringList>();
  auto copy = MakeOwned<TZRLStringList>();

  list->SetText(text);
  Check(!HasLineBreak(*list));
  copy->SetText(list->Text());
  Check(SameItems(*list, *copy));

  const Char delimiter = u",;\t\u2028"[flags % 4];
  list->SetDelimitedText(text, delimiter);
  for (int32_t i = 0; i < list->Count(); ++i) Check(list->GetString(i).find(delimiter) == UnicodeString::npos);
  // One empty item alone comes back as no item at all; every other list comes back whole.
  if (list->Count() != 1 || !list->GetString(0).empty()) {
    copy->SetDelimitedText(list->GetDelimitedText(UnicodeString(1, delimiter), true), delimiter);
    Check(SameItems(*list, *copy));
  }

  {
    TReadOnlyMemoryStream stream(bytes, static_cast<int64_t>(count));
    list->LoadFromStream(&stream, EncodingOf(flags >> 2));
  }
  Check(!HasLineBreak(*list));
  // UTF-16LE carries every text, lone surrogates included.
  TBytesStream saved;
  list->SaveToStream(&saved, (flags & 0x80) ? nullptr : TEncoding::Unicode());
  saved.SetPosition(0);
  copy->LoadFromStream(&saved, EncodingOf(flags >> 2));
  Check(SameItems(*list, *copy));
  return 0;
}
