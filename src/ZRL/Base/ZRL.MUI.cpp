/*
 * Keeps one process-wide language file behind a mutex and turns its keys into the texts of
 * components, string lists and messages. Loading a file sets the 8-bit code page, completes the
 * texts from English where needed, and then informs listeners and forms in a fixed order. Forms
 * and other callers come back through the free routines at the end, which read from the shared
 * object and walk component trees. The language folder has to be set before a file is loaded by
 * its bare name, and finalizing gives up both the folder and the shared object.
 */
#include "ZRL/Base/ZRL.MUI.h"

#include <exception>
#include <mutex>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Icon.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Variant.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/Base/ZRL.Utils.Strings.Transcode.h"
#include "Platform/System/Guards.h"

ZRL_IMPLEMENT_CLASS(TZRLLocalization)

namespace {
constexpr std::u16string_view kFileSection = u"File";
constexpr std::u16string_view kMessageSection = u"MSG";
constexpr std::u16string_view kBaseLanguage = u"English.lng";
constexpr std::u16string_view kCompleteLanguage = u"Russian.lng";

// The language folder and the process-wide language file.
struct TLocalizationState {
  // Held while Instance is created, looked up or moved out, but not while listeners are changed or
  // the object is destroyed.
  std::mutex Lock;
  UnicodeString Folder;
  TOwned<TZRLLocalization> Instance;
};

// A function-local static is built on the first call, so code that runs during static
// initialization can already use it.
TLocalizationState& State() {
  static TLocalizationState state;
  return state;
}

// ASection + "." + AName, without the dot when ASection is empty.
UnicodeString JoinSection(std::u16string_view ASection, std::u16string_view AName) {
  UnicodeString result(ASection);
  if (!result.empty()) result += u'.';
  result += AName;
  return result;
}

// The component's published text property of that name, or nullptr.
PPropInfo TextProperty(TComponent* AComponent, std::u16string_view AName) {
  PPropInfo info = GetPropInfo(AComponent, AName);
  // Only a writable string property qualifies, so a component that lacks one, or has a property of
  // that name with another type, is passed over silently.
  return info && info->PropType->Kind == tkUString && info->IsWritable() ? info : nullptr;
}

void SetTextProperty(TComponent* AComponent, std::u16string_view AName, const UnicodeString& AValue) {
  if (PPropInfo info = TextProperty(AComponent, AName)) SetPropValue(AComponent, info, Variant(AValue));
}

// The class is looked up by name at run time, which spares this unit a dependency on menus and
// actions. A name that is not registered simply answers false.
bool InheritsFromRegistered(TComponent* AComponent, std::u16string_view AClassName) {
  const TClass registered = GetClass(AClassName);
  return registered && AComponent->InheritsFrom(registered);
}

bool IsLinkedToAction(TComponent* AComponent) {
  PPropInfo info = GetPropInfo(AComponent, u"Action");
  return info && info->PropType->Kind == tkClass && GetObjectProp(AComponent, info) != nullptr;
}

bool IsSeparator(TComponent* AComponent) {
  if (!InheritsFromRegistered(AComponent, u"TMenuItem")) return false;
  PPropInfo caption = GetPropInfo(AComponent, u"Caption");
  return caption && caption->PropType->Kind == tkUString && VarToStr(GetPropValue(AComponent, caption)) == u"-";
}

void LocalizeTexts(TZRLLocalization* ALocalization, std::u16string_view ASection, TComponent* AComponent) {
  const UnicodeString& name = AComponent->Name();
  const UnicodeString hintKey = name + u".h";
  UnicodeString text;
  if (InheritsFromRegistered(AComponent, u"TBasicAction")) {
    // An action's caption is whatever the file says, empty without a key.
    SetTextProperty(AComponent, u"Caption", ALocalization->ReadString(ASection, name, u""));
    text = ALocalization->ReadString(ASection, hintKey, u"");
    if (!text.empty()) SetTextProperty(AComponent, u"Hint", text);
    return;
  }
  // A linked component shows its action's texts; a separator's "-" is what makes it one.
  if (IsLinkedToAction(AComponent) || IsSeparator(AComponent)) return;
  // ReadStringEx tells an absent key from an empty one: an absent key keeps the present caption,
  // while a key with an empty value clears it.
  if (ALocalization->ReadStringEx(ASection, name, text)) SetTextProperty(AComponent, u"Caption", text);
  if (ALocalization->ReadStringEx(ASection, hintKey, text)) SetTextProperty(AComponent, u"Hint", text);
}

// Owned components are looked up in the same section as their owner; only a localizable component
// gets a longer one. With ASection "Form1", a Button1 owned by a plain Panel1 uses key "Button1"
// of "Form1", while a localizable Grid1 is handed "Form1.Grid1" and its owned components are left
// to it.
void LocalizeTree(TZRLLocalization* ALocalization, std::u16string_view ASection, TComponent* AComponent) {
  LocalizeTexts(ALocalization, ASection, AComponent);
  if (IRef<IZRLLocalizableComponent> localizable = Supports<IZRLLocalizableComponent>(AComponent)) {
    localizable->Localize(JoinSection(ASection, AComponent->Name()));
    return;
  }
  for (int32_t i = 0; i < AComponent->ComponentCount(); ++i)
    LocalizeTree(ALocalization, ASection, AComponent->Components(i));
}
}  // namespace

// ---- TZRLLocalization ----

TZRLLocalization::TZRLLocalization(const UnicodeString& AFileName, bool /*AAutoSave*/)
    : TZRLIniFile(AFileName, false), FListeners(MakeOwned<TZRLListenerList>()) {}

void TZRLLocalization::LoadFromFile(const UnicodeString& AFileName) {
  // The folder and the name are joined as they stand, so the folder must already end with a
  // separator.
  inherited::LoadFromFile(zrLanguageFolder() + AFileName);
}

void TZRLLocalization::LoadFromStream(TStream* AStream) {
  inherited::LoadFromStream(AStream);
  // Read before LangChanged merges English in, so the English file's code page cannot stand in for
  // one this file lacks. The code page is also set before any listener or form reacts to the new
  // texts.
  const int32_t codePage = ReadInteger(kFileSection, u"ANSICP", 0);
  std::exception_ptr codePageError;
  try {
    TAnsiCodePage::Instance().SetValue(codePage == 0 ? TAnsiCodePage::DefaultCodePage
                                                     : static_cast<uint32_t>(codePage));
  } catch (const EEncodingError&) {
    codePageError = std::current_exception();
  }
  // The texts are loaded either way: the forms take them up before the error is shown.
  LangChanged();
  if (codePageError)
    throw EEncodingError(u"The language file " + ShortFileName() + u" names the code page " + IntToStr(codePage) +
                             u", which is not known",
                         codePageError);
}

bool TZRLLocalization::ReadStringEx(std::u16string_view ASection, std::u16string_view AKey, UnicodeString& AValue) {
  const bool found = inherited::ReadStringEx(ASection, AKey, AValue);
  // The observer also hears of misses, and it runs before the line breaks are decoded.
  if (FReadObserver) FReadObserver(ASection, AKey, found);
  if (!found) return false;
  AValue = zrDecodeLineBreaks(AValue);
  return true;
}

void TZRLLocalization::LangChanged() {
  const UnicodeString shortName = ShortFileName();
  // The names are compared without regard to case. Loading "German.lng" merges the English file,
  // while "russian.lng" is left as it is. The merge comes before any notification, so listeners
  // and forms see the completed texts.
  if (!SameText(shortName, kBaseLanguage) && !SameText(shortName, kCompleteLanguage))
    Merge(zrLanguageFolder() + UnicodeString(kBaseLanguage), false);
  FListeners->Enum<IZRLLocalizationListener2>([](IZRLLocalizationListener2* AListener) { AListener->LangLoaded(); });
  FListeners->Enum<IZRLLocalizationListener3>([](IZRLLocalizationListener3* AListener) { AListener->LangApplying(); });
  // The windows are collected after the first two rounds of listeners, so a form created by one of
  // them is included. SendMessage returns only when the window has handled the message, which is
  // why the last round can count on the forms being done.
  const TFormWindows forms = GetFormWindows();
  if (forms.MainForm) SendMessage(forms.MainForm, WM_LANGUAGECHANGED, 0, 0);
  for (HWND form : forms.Forms) SendMessage(form, WM_LANGUAGECHANGED, 0, 0);
  FListeners->Enum<IZRLLocalizationListener>([](IZRLLocalizationListener* AListener) { AListener->LangChanged(); });
}

void TZRLLocalization::ExpandLinks(TZRLIniFile* ALinks) {
  TOwned<TZRLStringList> keys = MakeOwned<TZRLStringList>();
  for (int32_t s = 0; s < ALinks->SectionCount(); ++s) {
    const UnicodeString section = ALinks->Sections(s);
    keys->Clear();
    ALinks->ReadKeys(section, keys.get());
    for (int32_t k = 0; k < keys->Count(); ++k) {
      const UnicodeString key = keys->GetString(k);
      // A key the file already has wins over its link. Filled keys are written to this same
      // object, so a link can use the result of an earlier link, but one that points to a key
      // filled later gets an empty text.
      if (ExistsKey(section, key)) continue;
      const UnicodeString link = ALinks->ReadString(section, key, u"");
      // The first character is a marker; a ">" after it splits the source's section from its key.
      const std::u16string_view target = link.empty() ? std::u16string_view() : std::u16string_view(link).substr(1);
      // In section "Form1", the link "@Common>Ok" leaves the target "Common>Ok" with the split at
      // 6, giving key "Ok" of section "Common". "@Ok" has no split and reads "Ok" of "Form1". The
      // target is a view into link, which must stay alive until the text is read.
      const size_t split = target.find(u'>');
      const UnicodeString text = split == std::u16string_view::npos
                                     ? ReadString(section, target, u"")
                                     : ReadString(target.substr(0, split), target.substr(split + 1), u"");
      WriteString(section, key, text);
    }
  }
}

void TZRLLocalization::ExpandLinks(HINST AInst, std::u16string_view AName, std::u16string_view AType) {
  TOwned<TZRLIniFile> links = MakeOwned<TZRLIniFile>();
  links->LoadFromResource(AInst, AName, AType);
  ExpandLinks(links.get());
}

void TZRLLocalization::ListenerAdd(const IRef<IZRLLocalizationListener>& AListener) {
  // Goes through zrLocalization, so adding a listener creates the shared object if there is none
  // yet.
  zrLocalization()->FListeners->Add(IRef<IInterface>(AListener));
}

void TZRLLocalization::ListenerRemove(IZRLLocalizationListener* AListener) {
  TLocalizationState& state = State();
  TZRLLocalization* instance;
  {
    // Looks the object up without creating it, so a listener removed after FinalizeLocalization
    // does not bring it back.
    std::lock_guard guard(state.Lock);
    instance = state.Instance.get();
  }
  if (instance) instance->FListeners->Remove(AListener);
}

int32_t TZRLLocalization::LangID() { return ReadInteger(kFileSection, u"LangId", 0); }

void TZRLLocalization::SetLangID(int32_t AValue) { WriteInteger(kFileSection, u"LangId", AValue); }

UnicodeString TZRLLocalization::ShortFileName() const { return zrExtractFileName(FileName()); }

// ---- Routines ----

const UnicodeString& zrLanguageFolder() { return State().Folder; }

// File names are appended directly to AFolder, so it needs its trailing separator.
void zrSetLanguageFolder(std::u16string_view AFolder) { State().Folder = AFolder; }

TZRLLocalization* zrLocalization() {
  TLocalizationState& state = State();
  // Creating the object under the lock gives concurrent first callers the same one. The mutex is
  // not recursive, so the constructor must not call back into this function. The state keeps
  // ownership, and the returned pointer is good until FinalizeLocalization.
  std::lock_guard guard(state.Lock);
  if (!state.Instance) state.Instance = MakeOwned<TZRLLocalization>();
  return state.Instance.get();
}

UnicodeString zrLocalizedString(std::u16string_view ASection, std::u16string_view AKey, std::u16string_view ADefault) {
  return zrLocalization()->ReadString(ASection, AKey, ADefault);
}

UnicodeString zrLocalizedMessage(int32_t AID) { return zrLocalizedString(kMessageSection, IntToStr(AID), u""); }

// Each pass drops one leading part, and the return cuts at the next bar. For "Open|Save|Close" and
// index 1, the first bar is at 4, "Save|Close" remains and "Save" is returned. Index 3 uses up the
// text and gives an empty string; a negative index acts like 0.
UnicodeString zrMessagePart(std::u16string_view AText, int32_t AIndex) {
  for (int32_t i = 0; i < AIndex; ++i) {
    const size_t bar = AText.find(u'|');
    AText = bar == std::u16string_view::npos ? std::u16string_view() : AText.substr(bar + 1);
  }
  return UnicodeString(AText.substr(0, AText.find(u'|')));
}

UnicodeString zrLocalizedMessagePart(int32_t AID, int32_t AIndex) {
  return zrMessagePart(zrLocalizedMessage(AID), AIndex);
}

// Climbs the owners until a root answers or there is no owner left. A Grid1 owned by Panel1, under
// a root that answers "Form1", gives "Form1.Panel1.Grid1". An unnamed component adds nothing, not
// even a dot.
UnicodeString zrLocalizationSection(TComponent* AComponent) {
  if (!AComponent) return {};
  if (IRef<IZRLLocalizableComponentRoot> root = Supports<IZRLLocalizableComponentRoot>(AComponent))
    return root->GetLangSection();
  const UnicodeString ownerSection = zrLocalizationSection(AComponent->Owner());
  return AComponent->Name().empty() ? ownerSection : JoinSection(ownerSection, AComponent->Name());
}

void zrLocalizeComponent(std::u16string_view ASection, TComponent* AComponent) {
  TZRLLocalization* localization = zrLocalization();
  // The check for an empty file matters because LocalizeTexts blanks the caption of an action
  // without a key; without it, every action in the tree would lose its caption while no language
  // is loaded.
  if (!AComponent || localization->IsEmpty()) return;
  LocalizeTree(localization, ASection, AComponent);
}

void zrLocalizeStrings(std::u16string_view ASection, TZRLStringList* AStrings) {
  TZRLLocalization* localization = zrLocalization();
  // The guard must be a named variable: a temporary would end at once instead of covering the
  // whole loop.
  const auto update = UpdateGuard(*AStrings);
  for (int32_t i = 0; i < AStrings->Count(); ++i)
    AStrings->SetString(i, localization->ReadString(ASection, u"i[" + IntToStr(i) + u"]", AStrings->GetString(i)));
}

void zrEnumLanguageFiles(TZRLStringList* AList) {
  zrEnumFiles(zrLanguageFolder(), u"*.lng;", AList);
  // Sorts the whole list, including entries AList held before the call.
  AList->SortLogical();
}

// Reads from AFile alone and leaves the process-wide object as it is, so languages can be
// described without switching to them.
bool zrReadLanguageInfo(TZRLIniFile* AFile, TZRLLocalizationInfo& AInfo, TIcon* AIcon) {
  AInfo.Author = AFile->ReadString(kFileSection, u"Author", u"");
  AInfo.LangID = AFile->ReadInteger(kFileSection, u"LangId", 0);
  AInfo.Name = AFile->ReadString(kFileSection, u"Name", u"");
  AInfo.VersionID = AFile->ReadInteger(kFileSection, u"VersionId", 0);
  if (AIcon) {
    // Cleared first, so an icon object reused for several languages does not keep the previous
    // picture when this one has none.
    AIcon->Clear();
    const UnicodeString hex = AFile->ReadString(kFileSection, u"Icon", u"");
    TMemoryStream bytes;
    if (TZRLHexcode::Decode(hex, &bytes)) {
      try {
        AIcon->LoadFromBytes({static_cast<const uint8_t*>(bytes.Memory()), static_cast<size_t>(bytes.Size())});
      } catch (const EInvalidGraphic&) {
        // A language whose icon is broken is still offered, without a picture.
      }
    }
  }
  return true;
}

void InitializeLocalization() { zrSetLanguageFolder(zrGetApplicationDataDir() + u"Langs/"); }

void FinalizeLocalization() {
  TLocalizationState& state = State();
  TOwned<TZRLLocalization> instance;
  {
    std::lock_guard guard(state.Lock);
    // Moved out under the lock but freed after it is released. Code that calls ListenerRemove
    // during the destruction then finds no instance and returns, where holding the lock would
    // block it.
    instance = std::move(state.Instance);
    state.Folder.clear();
  }
  instance.Free();
}
