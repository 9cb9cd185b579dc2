// Track format strings over arbitrary text: compiled with the shared track factory (whose compile
// errors stay quiet), evaluated on the sample track and on a changed copy of it with each
// combination of the context's switches, and used to order the two. Nothing may raise but the
// program's own exceptions; an order that draws no random numbers is the same both ways round.
#include <cstdint>

#include "FuzzInput.h"
#include "Platform/System/DateTime.h"
#include "Platform/System/Exceptions.h"
#include "WQB/WQB.FileInfo.Formatter.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

namespace {
TWQBFileInfo* ChangedSample() {
  static TWQBFileInfo* sample = [] {
    auto* info = Construct<TWQBFileInfo>();
    info->Assign(TWQBFileInfoPreview::Instance());
    info->SetArtist(u"The Other Artist 10");
    info->SetTitle(u"\u00C9t\u00E9 2");
    info->SetFileName(u"/music/Album/CD2/02 track.flac");
    info->StreamInfo.Channels.Count = 6;
    info->StreamInfo.Duration = 4000000;
    info->SetFileSize(int64_t{5} << 31);
    return info;
  }();
  return sample;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 2) return 0;
  const uint8_t flags = AData[0];
  const int32_t fileNumber = static_cast<int8_t>(AData[1]);
  const UnicodeString text =
      flags & 0x80 ? FuzzBytesAsUnits(AData + 2, ASize - 2) : FuzzBytesAsChars(AData + 2, ASize - 2);

  static const bool once = [] {
    SetNowForTesting(45678.5);
    TWQBCustomFileInfo::SetFileDateProvider([](std::u16string_view, TDateTime& ACreation, TDateTime& AModification) {
      ACreation = 0;
      AModification = 45000.123;
    });
    return true;
  }();
  (void)once;

  TWQBFileInfoFormatStringFactory* factory = TWQBFileInfoFormatStringFactory::Instance();
  TWQBCustomFileInfo* const infos[] = {TWQBFileInfoPreview::Instance(), ChangedSample()};
  try {
    TOwned<TWQBFileInfoFormatString> format = factory->Compile(text, flags & 0x01);
    const UnicodeString tree = format->ToString();
    for (TWQBCustomFileInfo* info : infos) {
      TWQBFileInfoFormatStringContext context(info, fileNumber, flags & 0x08 ? u"OGG" : u"");
      TWQBFileInfoFormatStringSettings settings;
      if (flags & 0x02) settings += fsShortPaths;
      if (flags & 0x04) settings += fsFormatValues;
      context.SetSettings(settings);
      (void)VarToStr(format->Evaluate(&context));
    }
    const int32_t forth = format->Compare(infos[0], infos[1]);
    const int32_t back = format->Compare(infos[1], infos[0]);
    if (zrPos(u"Random", tree, true) == 0) {
      Check((forth < 0) == (back > 0) && (forth == 0) == (back == 0));
      Check(format->Compare(infos[0], infos[0]) == 0);
    }
  } catch (const Exception&) {
  }
  return 0;
}
