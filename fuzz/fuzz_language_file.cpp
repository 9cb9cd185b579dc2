// A language file over arbitrary bytes, the first half its texts and the second its links: loading
// never raises but for an unknown code page, every key a link names exists afterwards, and a
// message part never holds the separator. The same texts as the program's language file give the
// dialogs' texts (every caption stays non-empty and free of the separator, the size units too)
// and the language's icon (empty, or a picture with a size).
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Icon.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"

namespace {

void CheckText(const UnicodeString& AText) { Check(!AText.empty() && AText.find(u'|') == UnicodeString::npos); }

void CheckDialogTexts(const uint8_t* AData, size_t AHalf) {
  TReadOnlyMemoryStream texts(AData, static_cast<int64_t>(AHalf));
  try {
    zrLocalization()->LoadFromStream(&texts);
  } catch (const EEncodingError&) {
    TAnsiCodePage::Instance().SetValue(TAnsiCodePage::DefaultCodePage);
    return;
  }
  TAnsiCodePage::Instance().SetValue(TAnsiCodePage::DefaultCodePage);
  TZRLDialogsStrs::ApplyLocalization();
  for (int32_t i = 0; i < kMessageButtonCount; ++i)
    CheckText(TZRLDialogsStrs::ButtonCaption(static_cast<TZRLMessageButton>(i)));
  for (int32_t i = 0; i < 4; ++i) CheckText(TZRLDialogsStrs::MessageBoxCaption(static_cast<TZRLMessageType>(i)));
  const TZRLFileSizeUnits& units = TZRLFileSizeUnits::Current();
  for (const UnicodeString* unit : {&units.Bytes, &units.Kilobytes, &units.Megabytes, &units.Gigabytes})
    CheckText(*unit);

  TZRLLocalizationInfo info;
  TIcon icon;
  Check(zrReadLanguageInfo(zrLocalization(), info, &icon));
  Check(icon.Empty() == (icon.Width() == 0));
  if (!icon.Empty()) Check(icon.Width() > 0 && icon.Height() > 0);
}

}  // namespace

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
  CheckDialogTexts(AData, half);
  return 0;
}
