/*
 * Keeps a skin's list of themes, each with a name, file names and a few flags, and moves that list
 * to and from XML. A new list starts with a clone of one process-wide default theme, so
 * InitializeSkinThemes has to run before a list is built. Names are checked and compared as themes
 * are inserted or loaded, because the lower-cased name also serves as the theme's folder. Adding
 * from a base theme copies files through the skin, and deleting removes files that no other theme
 * names. Loading replaces the whole list and is refused while the skin has an active theme.
 */
#include "ThemeEditor/KVX.Skin.Themes.h"

#include <algorithm>
#include <array>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/StringUtils.h"
#include "ThemeEditor/KVX.Skin.h"

ZRL_IMPLEMENT_CLASS(TKVXSkinTheme)
ZRL_IMPLEMENT_CLASS(TKVXSkinThemes)

namespace {

// The one owner of the shared default theme. It is created empty on first use, which is how
// TKVXSkinTheme::Default can tell that InitializeSkinThemes has not run.
TOwned<TKVXSkinTheme>& DefaultThemeSlot() noexcept {
  static TOwned<TKVXSkinTheme> slot;
  return slot;
}

// Container names hold "\"; skin.xml holds "/".
UnicodeString Replaced(std::u16string_view AText, Char AFrom, Char ATo) {
  UnicodeString result(AText);
  std::replace(result.begin(), result.end(), AFrom, ATo);
  return result;
}

UnicodeString ReadFileName(const TZRLXMLNode* ANode, std::string_view AAttrName) {
  return Replaced(ANode->Attributes()->GetValue(AAttrName), u'/', u'\\');
}

// The name, with its grayscale flag after it when that is set.
void WriteFileName(TZRLXMLNode* ANode, std::string_view AAttrName, const UnicodeString& AFileName,
                   std::string_view AFlagName, bool AFlag) {
  // Without a name the flag is dropped too, so a grayscale flag with no file reads back as false.
  if (AFileName.empty()) return;
  ANode->Attributes()->Add(AAttrName, Replaced(AFileName, u'\\', u'/'));
  if (AFlag) ANode->Attributes()->Add(AFlagName, u"1");
}

// The pointers lead into ATheme itself, so they hold only while that theme lives. IsNamedByOther
// and RemoveFiles both walk this array: a further file name left out here would be neither
// protected nor removed.
std::array<const UnicodeString*, 4> FileNamesOf(const TKVXSkinTheme* ATheme) {
  return {&ATheme->LogoFileName, &ATheme->TextureFileName, &ATheme->PreviewFileName, &ATheme->XmlFileName};
}

}  // namespace

void InitializeSkinThemes() {
  TOwned<TKVXSkinTheme> theme = MakeOwned<TKVXSkinTheme>();
  theme->Name = u"Default";
  theme->LogoFileName = u"logo.png";
  theme->TextureFileName = u"skin.png";
  theme->XmlFileName = u"skin.xml";
  theme->IsDefault = true;
  DefaultThemeSlot() = std::move(theme);
}

void FinalizeSkinThemes() { DefaultThemeSlot().Free(); }

// ---- TKVXSkinTheme --------------------------------------------------------------------------------

const TKVXSkinTheme* TKVXSkinTheme::Default() {
  const TKVXSkinTheme* theme = DefaultThemeSlot().get();
  if (theme == nullptr) throw EInvalidOperation(u"The skin model has not been started");
  return theme;
}

// Clone relies on this copy, so a field added to the theme must be added here as well. A null
// source or the theme itself changes nothing.
void TKVXSkinTheme::Assign(const TKVXSkinTheme* ASource) {
  if (ASource == nullptr || ASource == this) return;
  ColorationMode = ASource->ColorationMode;
  IsDefault = ASource->IsDefault;
  LogoFileName = ASource->LogoFileName;
  LogoIsGrayscale = ASource->LogoIsGrayscale;
  Name = ASource->Name;
  PreviewFileName = ASource->PreviewFileName;
  Purpose = ASource->Purpose;
  TextureFileName = ASource->TextureFileName;
  TextureIsGrayscale = ASource->TextureIsGrayscale;
  XmlFileName = ASource->XmlFileName;
}

TOwned<TKVXSkinTheme> TKVXSkinTheme::Clone() const {
  TOwned<TKVXSkinTheme> clone = MakeOwned<TKVXSkinTheme>();
  clone->Assign(this);
  return clone;
}

bool TKVXSkinTheme::Equals(const TObject* AObj) const {
  // The class must match exactly, which is what permits the static_cast below.
  if (AObj == nullptr || AObj->ClassType() != ClassType()) return false;
  const auto* other = static_cast<const TKVXSkinTheme*>(AObj);
  return Name == other->Name && IsDefault == other->IsDefault && Purpose == other->Purpose &&
         LogoFileName == other->LogoFileName && TextureFileName == other->TextureFileName &&
         ColorationMode == other->ColorationMode && PreviewFileName == other->PreviewFileName &&
         XmlFileName == other->XmlFileName;
}

// Replaces all four names, whatever they held: a theme called "Night" gets "themes\night\skin.png"
// and so on. Nothing is created in the container here; the names may point at files that do not
// exist yet.
void TKVXSkinTheme::InitializeFileNames() {
  const UnicodeString folder = u"themes\\" + AnsiLowerCase(Name) + u"\\";
  LogoFileName = folder + u"logo.png";
  TextureFileName = folder + u"skin.png";
  PreviewFileName = folder + u"preview.png";
  XmlFileName = folder + u"skin.xml";
}

void TKVXSkinTheme::Load(const TZRLXMLNode* ANode) {
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  Name = attributes->GetValue("name");
  LogoFileName = ReadFileName(ANode, "logo");
  // Only "1" is ever written, and only for a grayscale picture: a missing flag is a colour one.
  LogoIsGrayscale = attributes->GetValueAsBoolean("logoIsGrayscale", false);
  TextureFileName = ReadFileName(ANode, "skin");
  TextureIsGrayscale = attributes->GetValueAsBoolean("skinIsGrayscale", false);
  // 255 stands for a missing attribute. Save leaves the attribute out at 255, so the value
  // survives a round trip.
  ColorationMode = static_cast<uint8_t>(attributes->GetValueAsInteger("colorationMode", 255));
  XmlFileName = ReadFileName(ANode, "xml");
  PreviewFileName = ReadFileName(ANode, "preview");
  const UnicodeString purpose = attributes->GetValue("purpose");
  // Any other text, or none, gives ttNone, for which Save writes no attribute.
  Purpose = purpose == u"day" ? ttDayMode : purpose == u"night" ? ttNightMode : ttNone;
  // Presence alone counts; the attribute's value is not looked at.
  IsDefault = attributes->Contains("isDefault");
}

void TKVXSkinTheme::Save(TZRLXMLNode* ANode) const {
  TZRLXMLAttributes* attributes = ANode->Attributes();
  attributes->Add("name", Name);
  WriteFileName(ANode, "logo", LogoFileName, "logoIsGrayscale", LogoIsGrayscale);
  WriteFileName(ANode, "skin", TextureFileName, "skinIsGrayscale", TextureIsGrayscale);
  if (ColorationMode != 255) attributes->Add("colorationMode", ColorationMode);
  if (!XmlFileName.empty()) attributes->Add("xml", Replaced(XmlFileName, u'\\', u'/'));
  if (!PreviewFileName.empty()) attributes->Add("preview", Replaced(PreviewFileName, u'\\', u'/'));
  if (Purpose == ttDayMode) attributes->Add("purpose", u"day");
  if (Purpose == ttNightMode) attributes->Add("purpose", u"night");
  if (IsDefault) attributes->Add("isDefault", u"1");
}

// ---- TKVXSkinThemes -------------------------------------------------------------------------------

TKVXSkinThemes::TKVXSkinThemes(TKVXSkin* ASkin) : FList(MakeOwned<TZRLObjectList<TKVXSkinTheme>>()), FSkin(ASkin) {
  TOwned<TKVXSkinTheme> theme(TKVXSkinTheme::Default()->Clone());
  // The list takes over the theme only once Add has returned. Releasing after it means that an
  // exception in Add still frees the theme; Insert and Load follow the same order.
  FList->Add(theme.get());
  theme.release();
}

// The name becomes one folder under "themes\", so whatever would give no folder, another folder or
// a nested one is refused: ".." would lead back out of "themes\". The first cause that applies is
// the one reported.
void TKVXSkinThemes::CheckName(std::u16string_view AName) {
  const char16_t* cause = nullptr;
  if (AName.empty())
    cause = u"it is empty";
  else if (AName == u"." || AName == u"..")
    cause = u"it is no folder name of its own";
  else if (AName.find_first_of(u"/\\") != std::u16string_view::npos)
    cause = u"it holds a \"/\" or \"\\\"";
  else if (std::any_of(AName.begin(), AName.end(), [](Char C) { return C < 0x20 || C == 0x7F; }))
    cause = u"it holds a control character";
  if (cause != nullptr)
    throw EInvalidOperation(
        Format(u"The theme name \"%s\" cannot be used: %s.", {UnicodeString(AName), UnicodeString(cause)}));
}

// The second test matches how InitializeFileNames builds the folder. Two names with the same
// lower-case form would share files even if AnsiSameText told them apart.
bool TKVXSkinThemes::SameName(std::u16string_view A, std::u16string_view B) {
  return AnsiSameText(A, B) || AnsiLowerCase(A) == AnsiLowerCase(B);
}

TKVXSkinTheme* TKVXSkinThemes::Add(std::u16string_view AName) { return Insert(Count(), AName); }

TKVXSkinTheme* TKVXSkinThemes::Insert(int32_t AIndex, std::u16string_view AName) {
  CheckName(AName);
  if (Find(AName) != nullptr) throw EInvalidOperation(u"TKVXSkinThemes.Add");
  TOwned<TKVXSkinTheme> theme = MakeOwned<TKVXSkinTheme>();
  theme->Name = AName;
  // An index out of range is pulled to the nearest end: with 3 themes, -1 inserts at 0 and 10
  // inserts at 3.
  FList->Insert(std::clamp(AIndex, 0, Count()), theme.get());
  return theme.release();
}

TKVXSkinTheme* TKVXSkinThemes::Add(std::u16string_view AName, std::u16string_view ABaseThemeName) {
  TKVXSkinTheme* theme = Add(AName);
  const TKVXSkinTheme* base = Find(ABaseThemeName);
  // An unknown base is treated like the default one: the theme is added with no files of its own.
  if (base == nullptr || base == FindDefault()) return theme;
  theme->InitializeFileNames();
  TKVXSkinFiles* files = FSkin->Files();
  for (auto [source, target] :
       {std::pair{&base->LogoFileName, &theme->LogoFileName}, std::pair{&base->XmlFileName, &theme->XmlFileName},
        std::pair{&base->TextureFileName, &theme->TextureFileName}})
    if (!files->Clone(*source, *target)) target->clear();
  return theme;
}

TKVXSkinTheme* TKVXSkinThemes::FindDefault() const {
  for (TKVXSkinTheme* theme : *FList)
    if (theme->IsDefault) return theme;
  return nullptr;
}

TKVXSkinTheme* TKVXSkinThemes::Default() const {
  TKVXSkinTheme* theme = FindDefault();
  if (theme == nullptr) throw EInvalidOperation(u"TKVXSkinThemes.Default");
  return theme;
}

// The order matters. The skin moves to the default theme while the old one still exists, then the
// files go, as their names are read from the theme, and the theme leaves the list last. An unknown
// name and the default theme are both refused.
void TKVXSkinThemes::Delete(std::u16string_view AName) {
  TKVXSkinTheme* theme = Find(AName);
  if (theme == nullptr || theme == FindDefault()) throw EInvalidOperation(u"TKVXSkinThemes.Delete");
  if (FSkin->Theme() == theme) FSkin->SetTheme(Default());
  RemoveFiles(theme);
  FList->Remove(theme);
}

TKVXSkinTheme* TKVXSkinThemes::Find(std::u16string_view AName) const {
  for (TKVXSkinTheme* theme : *FList)
    if (SameName(theme->Name, AName)) return theme;
  return nullptr;
}

bool TKVXSkinThemes::Find(std::u16string_view AName, TKVXSkinTheme*& ATheme) const {
  ATheme = Find(AName);
  return ATheme != nullptr;
}

// The first match in list order wins. Asking for ttNone finds the first theme without a purpose.
TKVXSkinTheme* TKVXSkinThemes::Find(TKVXSkinThemePurpose APurpose) const {
  for (TKVXSkinTheme* theme : *FList)
    if (theme->Purpose == APurpose) return theme;
  return nullptr;
}

bool TKVXSkinThemes::Find(TKVXSkinThemePurpose APurpose, TKVXSkinTheme*& ATheme) const {
  ATheme = Find(APurpose);
  return ATheme != nullptr;
}

bool TKVXSkinThemes::IsNamedByOther(std::u16string_view AFileName, const TKVXSkinTheme* AExcept) const {
  for (const TKVXSkinTheme* theme : *FList) {
    if (theme == AExcept) continue;
    for (const UnicodeString* name : FileNamesOf(theme))
      if (*name == AFileName) return true;
  }
  return false;
}

// A file shared with another theme stays until the last theme naming it is deleted. ATheme itself
// is left out of that check because it is still in the list at this point.
void TKVXSkinThemes::RemoveFiles(const TKVXSkinTheme* ATheme) const {
  for (const UnicodeString* name : FileNamesOf(ATheme))
    if (!name->empty() && !IsNamedByOther(*name, ATheme)) FSkin->Files()->Remove(*name);
}

void TKVXSkinThemes::Load(const TZRLXMLNode* ANode) {
  // The active theme is an item of the list.
  if (FSkin != nullptr && FSkin->Theme() != nullptr) throw EInvalidOperation(u"TKVXSkinThemes.Load");
  // Read aside first: a list that fails halfway keeps the themes it had.
  TOwned<TZRLObjectList<TKVXSkinTheme>> list = MakeOwned<TZRLObjectList<TKVXSkinTheme>>();
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    TOwned<TKVXSkinTheme> theme = MakeOwned<TKVXSkinTheme>();
    theme->Load(ANode->Nodes(i));
    CheckName(theme->Name);
    // Each theme is compared with those read before it, so "Night" followed by "night" fails at
    // the second one.
    for (const TKVXSkinTheme* other : *list)
      if (SameName(other->Name, theme->Name))
        throw EInvalidOperation(Format(u"The themes \"%s\" and \"%s\" would share one folder: theme names must "
                                       u"differ in more than letter case.",
                                       {other->Name, theme->Name}));
    list->Add(theme.get());
    theme.release();
  }
  bool hasDefault = false;
  for (const TKVXSkinTheme* theme : *list) hasDefault = hasDefault || theme->IsDefault;
  if (!hasDefault)
    throw EInvalidOperation(u"The skin's list of themes has no default theme (none is marked \"isDefault\").");
  // The former themes leave with the local list when this returns, so pointers to them must not be
  // kept across a load.
  std::swap(FList, list);
}

// Themes are written in list order, and Load takes the child nodes in the same order, so positions
// are kept.
void TKVXSkinThemes::Save(TZRLXMLNode* ANode) const {
  for (const TKVXSkinTheme* theme : *FList) theme->Save(ANode->Add("theme"));
}
