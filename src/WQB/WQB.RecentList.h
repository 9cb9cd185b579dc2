#pragma once
// A most-recently-used list of texts (file names for the editor's recent projects) with a maximum
// length, kept as one whole section of a settings file: the bare entries, one a line, the newest
// first. Entries compare exactly: on Linux two paths that differ only in letter case are two files.

#include <cstdint>
#include <string_view>

#include "Platform/Controls/Menus.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"

class TZRLIniFile;

class TWQBCustomRecentList : public TObject {
  ZRL_CLASS(TWQBCustomRecentList, TObject)

 public:
  explicit TWQBCustomRecentList(int32_t AMaxCount);

  // S moves to the top (added when absent); then the oldest entries go while there are more than the
  // maximum (a hand-edited section longer than that is trimmed here); then OnChanged.
  virtual void Add(const UnicodeString& S);
  // Drops every entry that fails IsValid, from the last to the first; OnChanged once when one went.
  void Validate();
  // The entries become the lines of the whole section, in file order, as they stand (no trimming, the
  // maximum not applied); then OnChanged.
  virtual void ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection);
  // The whole section is replaced by the entries, newest first.
  virtual void ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection);
  // Validate, then a menu item under AParentItem per entry: caption Format(AFormatLine, [entry]), the
  // entry as its hint, AEvent and ATag.
  void BuildMenu(TMenuItem* AParentItem, intptr_t ATag, const TNotifyEvent& AEvent, std::u16string_view AFormatLine);

  TZRLStringList* Items() const noexcept { return FItems.get(); }
  // The newest entry; empty when there is none.
  UnicodeString LastAdded() const;
  int32_t MaxCount() const noexcept { return FMaxCount; }

  TNotifyEvent OnChanged;

 protected:
  virtual bool IsValid(const UnicodeString& AEntry) const = 0;
  void Changed();

 private:
  TOwned<TZRLStringList> FItems;
  int32_t FMaxCount;
};

// Recent files: an entry is valid while its file exists.
class TWQBRecentFileList : public TWQBCustomRecentList {
  ZRL_CLASS(TWQBRecentFileList, TWQBCustomRecentList)

 public:
  using TWQBCustomRecentList::TWQBCustomRecentList;

 protected:
  bool IsValid(const UnicodeString& AEntry) const override;
};
