// The project container over any bytes: it either reads an archive within its limits or raises one
// of the container's errors, leaving what it held. Entries that share their data, inflate past
// their declared size or are named to leave the project are refused (the seeds hold each kind).
// What it reads has no empty entry, no "/" in a name and no name it would refuse to save, and saves
// and reads back to the same content.
#include <cstdint>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "ThemeEditor/KVX.Skin.Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  // Smaller limits than a project's, so that a run stays within the fuzzer's memory.
  files->SetArchiveLimits({int64_t{4} << 20, int64_t{16} << 20, 4096});
  files->New(u"held.xml")->WriteBuffer("held", 4);
  TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
  try {
    files->LoadFromStream(&stream);
  } catch (const EZipException&) {
    Check(files->Count() == 1 && files->ContainsKey(u"held.xml"));
    return 0;
  } catch (const EListError&) {
    Check(files->Count() == 1 && files->ContainsKey(u"held.xml"));
    return 0;
  } catch (const EKVXSkinContentError&) {
    Check(files->Count() == 1 && files->ContainsKey(u"held.xml"));
    return 0;
  }
  for (const UnicodeString& name : files->SortedNames()) {
    Check(name.find(u'/') == UnicodeString::npos);
    Check(files->Get(name)->Size() > 0);
    TKVXSkinFiles::CheckEntryName(name);
  }
  const UnicodeString hash = files->CalculateHash();
  TMemoryStream saved;
  files->SaveToStream(&saved);
  saved.SetPosition(0);
  TOwned<TKVXSkinFiles> back = MakeOwned<TKVXSkinFiles>();
  back->LoadFromStream(&saved);
  Check(back->SortedNames() == files->SortedNames());
  Check(back->CalculateHash() == hash);
  return 0;
}
