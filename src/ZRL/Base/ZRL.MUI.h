#pragma once
// Localization: every user-visible text comes from one language file, an INI file named after its
// language ("English.lng") in the language folder. Code asks for a text by section and key with the
// built-in English text as default; numbered messages live in section "MSG"; forms are localized by
// walking their components. Loading a language tells the listeners and every form.
//
// A language file:
//   [File]    Author, LangId, Name, VersionId, Icon (hex bytes), ANSICP (the 8-bit code page)
//   [MSG]     1=..., 2=... (a message may hold parts separated by "|")
//   [Form1]   Button1=caption, Button1.h=hint, i[0]=first item of a string list ...
// In every value backslash-n stands for a line break.

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "Platform/Classes/Component.h"
#include "Platform/Classes/Resources.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.Classes.Collections.ListenerList.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"

class TIcon;

// Sent to every form once a language file was loaded; forms re-localize themselves on it.
inline constexpr uint32_t WM_LANGUAGECHANGED = WM_USER + 101;

// A component that sets its own texts (and those of its parts) from a section.
class IZRLLocalizableComponent : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLLocalizableComponent, "{6B0E2F4A-91C3-4D7E-A5B8-2C4F6E8A0D13}")
 public:
  virtual void Localize(const UnicodeString& ASection) = 0;
};

// A component whose section (for itself and everything below it) is its own choice: forms.
class IZRLLocalizableComponentRoot : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLLocalizableComponentRoot, "{C2D74A19-3E8B-4F60-8B1D-7A95E0C3F248}")
 public:
  virtual UnicodeString GetLangSection() = 0;
};

// Told of a new language after every form has re-localized itself.
class IZRLLocalizationListener : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLLocalizationListener, "{0F8A3C5E-7B21-4D96-AE40-95C1D7B2E6F1}")
 public:
  virtual void LangChanged() = 0;
};

// Told first, before the forms: texts that the forms show are taken up here.
class IZRLLocalizationListener2 : public virtual IZRLLocalizationListener {
  ZRL_INTERFACE_ID(IZRLLocalizationListener2, "{8D3E61B7-2A4C-4F1B-9C58-E7A0B4D92C36}")
 public:
  virtual void LangLoaded() = 0;
};

// Told second, still before the forms.
class IZRLLocalizationListener3 : public virtual IZRLLocalizationListener {
  ZRL_INTERFACE_ID(IZRLLocalizationListener3, "{E41B9D07-6C5A-4B83-B2F9-0A7D3E5C18A4}")
 public:
  virtual void LangApplying() = 0;
};

struct TZRLLocalizationInfo {
  UnicodeString Author;
  int32_t LangID = 0;
  UnicodeString Name;
  int32_t VersionID = 0;
};

// The language file. Never written back; every text read from it has its line breaks expanded.
class TZRLLocalization : public TZRLIniFile {
  ZRL_CLASS(TZRLLocalization, TZRLIniFile)

 public:
  TZRLLocalization() : TZRLLocalization(UnicodeString(), false) {}
  // AFileName is a bare name in the language folder; AAutoSave is ignored.
  TZRLLocalization(const UnicodeString& AFileName, bool AAutoSave);

  // Loads AFileName ("English.lng") from the language folder. A missing file leaves the texts empty
  // and tells nobody.
  void LoadFromFile(const UnicodeString& AFileName) override;
  // Loads the texts, sets the 8-bit code page from "ANSICP" of section "File" (0: Windows-1252),
  // then LangChanged. A code page that is not known keeps the one before and raises
  // EEncodingError once everyone was told of the new language.
  void LoadFromStream(TStream* AStream) override;
  bool ReadStringEx(std::u16string_view ASection, std::u16string_view AKey, UnicodeString& AValue) override;

  // Told of every text asked for, with whether the file has it: a check that a language file holds
  // every text a program reads listens here. Empty by default.
  using TReadObserver = std::function<void(std::u16string_view ASection, std::u16string_view AKey, bool AFound)>;
  void SetReadObserver(TReadObserver AObserver) { FReadObserver = std::move(AObserver); }

  // Completes a newly loaded language from English (unless it is English or Russian, which are
  // complete) and tells the listeners and every form: IZRLLocalizationListener2, then
  // IZRLLocalizationListener3, then the main form and every form, then IZRLLocalizationListener.
  void LangChanged();

  // Fills the keys this file lacks from other keys. Each key of ALinks names its source: a marker
  // character, then "Section>Key" or just "Key" (of the link's own section). A missing source gives
  // an empty text.
  void ExpandLinks(TZRLIniFile* ALinks);
  // As above, with the links read from a resource of AInst.
  void ExpandLinks(HINST AInst, std::u16string_view AName, std::u16string_view AType);

  // The listeners of the process-wide object. Removing does nothing when it was never made.
  static void ListenerAdd(const IRef<IZRLLocalizationListener>& AListener);
  static void ListenerRemove(IZRLLocalizationListener* AListener);

  // Key "LangId" of section "File"; 0 when absent.
  int32_t LangID();
  void SetLangID(int32_t AValue);
  // The loaded file's name without its folder.
  UnicodeString ShortFileName() const;

 private:
  TOwned<TZRLListenerList> FListeners;
  TReadObserver FReadObserver;
};

// The language folder: the program's folder followed by "Langs/" once the library has started.
const UnicodeString& zrLanguageFolder();
void zrSetLanguageFolder(std::u16string_view AFolder);

// The process-wide language file, made empty on first use.
TZRLLocalization* zrLocalization();
// The key's text, or ADefault when the key is missing.
UnicodeString zrLocalizedString(std::u16string_view ASection, std::u16string_view AKey, std::u16string_view ADefault);
// Key AID of section "MSG"; empty when missing.
UnicodeString zrLocalizedMessage(int32_t AID);
// The AIndex-th part (from 0) of a "|"-separated text; empty when there are fewer parts.
UnicodeString zrMessagePart(std::u16string_view AText, int32_t AIndex);
UnicodeString zrLocalizedMessagePart(int32_t AID, int32_t AIndex);

// The section of a component: what a root answers, else the owner's section, a dot and the name.
UnicodeString zrLocalizationSection(TComponent* AComponent);
// Sets a component tree's captions and hints from ASection. Nothing at all while no language is
// loaded. An action takes the caption of its key (empty without one) and the hint of its ".h" key
// when that is not empty. Another component takes the texts of the keys that exist into its
// published Caption and Hint, unless it is linked to an action or is a separator menu item. A
// localizable component localizes itself (and what it owns) from ASection + "." + its name; the
// walk goes into the owned components of every other one.
void zrLocalizeComponent(std::u16string_view ASection, TComponent* AComponent);
// Item i becomes the text of key "i[i]", the item kept where the key is missing.
void zrLocalizeStrings(std::u16string_view ASection, TZRLStringList* AStrings);
// Adds the full names of the language files to AList, then sorts it logically (Lang2 before Lang10).
void zrEnumLanguageFiles(TZRLStringList* AList);
// Author, LangId, Name and VersionId of section "File" (0 for missing numbers); True. With AIcon,
// the icon the key "Icon" holds as hexadecimal text; an icon that is missing, not hexadecimal or
// no icon file leaves AIcon empty.
bool zrReadLanguageInfo(TZRLIniFile* AFile, TZRLLocalizationInfo& AInfo, TIcon* AIcon = nullptr);

// The library's start sets the language folder; its end frees the language file and clears the folder.
void InitializeLocalization();
void FinalizeLocalization();
