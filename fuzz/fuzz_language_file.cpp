// A language file over arbitrary bytes, the first half its texts and the second its links: loading
// never raises but for an unknown code page, every key a link names exists afterwards, and a
// message part never holds the separator.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.MUI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const size_t half = ASize / 2;
  TOwned<TZRLLocalization> language = MakeOwned<TZRLLocalization>();
  TReadOnlyMemoryStream texts(AData, static_cast<int64_t>(half));
  try {
    language->LoadFromStream(&texts);
  } catch (const EEncodingError&) {
  }
  TAnsiCodePage::Instance().SetValue(TAnsiCodePage::DefaultCodePage);

  TOwned<TZRLIniFile> links = MakeOwned<TZRLIniFile>();
  TReadOnlyMemoryStream linkBytes(AData + half, static_cast<int64_t>(ASize - half));
  links->LoadFromStream(&linkBytes);
  language->ExpandLinks(links.get());

  TOwned<TZRLStringList> keys = MakeOwned<TZRLStringList>();
  for (int32_t s = 0; s < links->SectionCount(); ++s) {
    const UnicodeString section = links->Sections(s);
    keys->Clear();
    links->ReadKeys(section, keys.get());
    for (int32_t k = 0; k < keys->Count(); ++k) {
      UnicodeString text;
      Check(language->ReadStringEx(section, keys->GetString(k), text));
      for (int32_t part = 0; part < 4; ++part) Check(zrMessagePart(text, part).find(u'|') == UnicodeString::npos);
    }
  }
  return 0;
}
