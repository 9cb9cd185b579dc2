/*
 * Keeps a list of distinct entries with the latest in front, loads and saves it as text, and turns
 * it into menu items. Add, Validate and ConfigLoad report through Changed; BuildMenu validates
 * first, so building a menu can itself shorten the list and raise OnChanged.
 */
#include "WQB/WQB.RecentList.h"

#include "Platform/System/Format.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/UI/ZRL.UI.Menus.h"

ZRL_IMPLEMENT_CLASS(TWQBCustomRecentList)
ZRL_IMPLEMENT_CLASS(TWQBRecentFileList)

TWQBCustomRecentList::TWQBCustomRecentList(int32_t AMaxCount)
    : FItems(MakeOwned<TZRLStringList>()), FMaxCount(AMaxCount) {
  // Linux file names: "a.tvsk" and "A.tvsk" are two files.
  FItems->SetIgnoryCase(false);
}

void TWQBCustomRecentList::Add(const UnicodeString& S) {
  const int32_t index = FItems->IndexOf(S);
  // The old place goes first, so an entry is never listed twice. With a maximum of 3, adding c to
  // a, b, c gives c, a, b; adding d then gives d, c, a.
  if (index >= 0) FItems->Delete(index);
  FItems->Insert(0, S);
  while (FItems->Count() > FMaxCount) FItems->Delete(FItems->Count() - 1);
  Changed();
}

void TWQBCustomRecentList::Validate() {
  bool removed = false;
  // Backwards, because a deletion shifts only the entries already checked.
  for (int32_t i = FItems->Count() - 1; i >= 0; --i)
    if (!IsValid(FItems->GetString(i))) {
      FItems->Delete(i);
      removed = true;
    }
  if (removed) Changed();
}

void TWQBCustomRecentList::ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection) {
  FItems->SetText(AConfig->GetSectionData(ASection));
  Changed();
}

void TWQBCustomRecentList::ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection) {
  AConfig->SetSectionData(ASection, FItems->Text());
}

void TWQBCustomRecentList::BuildMenu(TMenuItem* AParentItem, intptr_t ATag, const TNotifyEvent& AEvent,
                                     std::u16string_view AFormatLine) {
  Validate();
  // A format line that cannot take one string is passed over, and the bare entry becomes the
  // caption.
  const bool formats = FormatFits(AFormatLine, {TVarRec::vtUnicodeString});
  for (int32_t i = 0; i < FItems->Count(); ++i) {
    const UnicodeString entry = FItems->GetString(i);
    zrMenuAddItem(AParentItem, formats ? Format(AFormatLine, {entry}) : entry, entry, 0, AEvent, ATag);
  }
}

UnicodeString TWQBCustomRecentList::LastAdded() const { return FItems->Count() > 0 ? FItems->First() : UnicodeString(); }

void TWQBCustomRecentList::Changed() {
  if (OnChanged.Assigned()) OnChanged(this);
}

bool TWQBRecentFileList::IsValid(const UnicodeString& AEntry) const { return zrFileExists(AEntry); }
