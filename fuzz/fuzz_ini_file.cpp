// The INI loader over arbitrary bytes: any byte order mark, any line ends, any header. What it
// reads saves and reads back to the same model, and the typed readers never raise.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"

namespace {
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
  ini->LoadFromStream(&stream);

  TMemoryStream saved;
  ini->SaveToStream(&saved, ini->Encoding());
  saved.SetPosition(0);
  TOwned<TZRLIniFile> back = MakeOwned<TZRLIniFile>();
  back->LoadFromStream(&saved);
  Check(back->Equals(ini.get()));

  for (int32_t i = 0; i < ini->SectionCount(); ++i) {
    const UnicodeString section = ini->Sections(i);
    TOwned<TZRLStringList> keys = MakeOwned<TZRLStringList>();
    ini->ReadKeys(section, keys.get());
    for (int32_t k = 0; k < keys->Count(); ++k) {
      const UnicodeString key = keys->GetString(k);
      ini->ReadInteger(section, key, 0);
      ini->ReadFloat(section, key, 0);
      ini->ReadColor(section, key, TColor{0});
      ini->ReadRect(section, key);
      TMemoryStream data;
      ini->ReadStream(section, key, &data);
    }
    ini->ReadStrings(section, keys.get());
  }
  return 0;
}
