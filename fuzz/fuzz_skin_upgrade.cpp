// The format upgrade over projects of every older version. The first byte picks the stored version
// and how the rest is read: as a project's ZIP archive, or as entries split at NUL bytes, each
// named by its first byte after one of the files the steps look at (so that XML reaches every rule
// without going through Deflate). The conversion may stop only with the XML reader's own errors,
// or, before it changes anything, on an ".xml" entry that holds no XML; when it ends, the project is at the current version, the sleep timer's screen is gone and an older
// file dialog has its banner beside every item row.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSkinModel.h"
#include "Platform/Classes/Streams.h"
#include "ThemeEditor/KVX.Skin.Upgrade.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

namespace {
constexpr std::array<int32_t, 7> kVersions = {2500, 2600, 2700, 2800, 2850, 2900, 3000};

constexpr std::array<std::u16string_view, 14> kNames = {
    u"skin.xml",
    u"themes\\default\\skin.xml",
    u"views\\main.xml",
    u"views\\playlist.xml",
    u"views\\filedialog.files.xml",
    u"views\\filedialog.files.item.xml",
    u"views\\phone\\portrait\\filedialog.files.item.xml",
    u"views\\filedialog.files.item.checked.xml",
    u"views\\filedialog.files.banner.xml",
    u"views\\sleeptimer.xml",
    u"views\\navigator.xml",
    u"views\\dspmanager.xml",
    u"views\\dspmanager.equalizer.xml",
    u"themes\\default\\skin.png",
};

void AddEntries(TKVXSkinFiles& AFiles, const uint8_t* AData, size_t ASize) {
  size_t start = 0;
  while (start < ASize) {
    size_t end = start;
    while (end < ASize && AData[end] != 0) ++end;
    if (end > start) {
      const std::u16string_view name = kNames[AData[start] % kNames.size()];
      TMemoryStream* stream = AFiles.New(name);
      stream->WriteBuffer(AData + start + 1, static_cast<int64_t>(end - start - 1));
      stream->SetPosition(0);
    }
    start = end + 1;
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartSkinModelForTheRun();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  const int32_t version = kVersions[(AData[0] & 0x7F) % kVersions.size()];
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  if (AData[0] & 0x80) {
    files->SetArchiveLimits({int64_t{4} << 20, int64_t{16} << 20, 4096});
    TReadOnlyMemoryStream stream(AData + 1, static_cast<int64_t>(ASize - 1));
    try {
      files->LoadFromStream(&stream);
    } catch (const EZipException&) {
      return 0;
    } catch (const EListError&) {
      return 0;
    } catch (const EKVXSkinContentError&) {
      return 0;
    }
  } else {
    AddEntries(*files, AData + 1, ASize - 1);
  }

  // What holds no XML is never replaced by what the reader made of it.
  std::vector<std::pair<UnicodeString, std::string>> noXml;
  for (const UnicodeString& name : files->SortedNames())
    if (zrIsFileExtInMask(u"*.xml;", zrExtractFileExt(name)) && files->XmlSyntax(name) == xsNoXml) {
      TMemoryStream* stream = files->Get(name);
      noXml.emplace_back(name, std::string(static_cast<const char*>(stream->Memory()), stream->Size()));
    }
  try {
    Check(TKVXSkinConverter::Convert(files.get(), version, 3200) == 3200);
  } catch (const EKVXSkinContentError&) {
    for (const auto& [name, content] : noXml) {
      // A step removes whole files, and one copies each item row over its banner, whatever that held.
      if (!files->ContainsKey(name) || zrSameText(zrExtractFileName(name), u"filedialog.files.banner.xml")) continue;
      TMemoryStream* stream = files->Get(name);
      Check(std::string(static_cast<const char*>(stream->Memory()), stream->Size()) == content);
    }
    return 0;
  } catch (const EZRLXMLDocument&) {
    return 0;
  } catch (const EReadError&) {
    return 0;
  }
  for (const UnicodeString& name : files->SortedNames()) {
    Check(!zrEndsWith(name, u"sleepTimer.xml", true));
    if (version < 2900 && zrSameText(zrExtractFileName(name), u"filedialog.files.item.xml"))
      Check(files->ContainsKey(zrExtractFilePath(name) + u"filedialog.files.banner.xml"));
  }
  return 0;
}
