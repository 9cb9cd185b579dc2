/*
 * Keeps a skin as live objects beside a container of named file entries and carries data between
 * the two. Loading fills the container, checks "skin.xml", fills the details, themes, glyphs and
 * variables from it and then activates the default theme, which decodes that theme's palette and
 * pictures. Saving and hashing go the other way: the active theme's palette and pictures are
 * encoded into entries, "skin.xml" is rebuilt, and then the container is written or digested. The
 * palette and pictures in memory belong to the active theme alone, so a switch stores them before
 * it reads the next theme's. View schemas bypass these objects: the filer reads and writes them
 * straight in the container, choosing the entry by device layout.
 */
#include "ThemeEditor/KVX.Skin.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

#include "Platform/Classes/Resources.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "ZRL/Base/ZRL.Classes.Collections.StringComparer.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

ZRL_IMPLEMENT_CLASS(TKVXSkinDetails)
ZRL_IMPLEMENT_CLASS(TKVXSkinVariables)
ZRL_IMPLEMENT_CLASS(TKVXSkinGlyphs)
ZRL_IMPLEMENT_CLASS(TKVXSkin, IKVXColorPalette)
ZRL_IMPLEMENT_CLASS(TKVXSkinFiler)

namespace {

// The glyph names that CheckDefaults makes sure exist. Adding a name here gives checked skins an
// empty texture under it, which Save leaves out until it is filled.
constexpr std::array<const char16_t*, 7> kStandardGlyphs = {u"glyph.bookmarks", u"glyph.dspManager", u"glyph.home",
                                                            u"glyph.playlist",  u"glyph.queue",      u"glyph.settings",
                                                            u"glyph.sleepTimer"};

// The keys of a dictionary in ordinal order: what the skin writes goes in one order, however the
// dictionary was filled.
template <class V>
std::vector<UnicodeString> SortedKeys(const TZRLDictionary<UnicodeString, V>& ADictionary) {
  // The keys are copies, so a caller may remove entries from the dictionary while it walks the
  // result, as StoreTheme does with the palette.
  std::vector<UnicodeString> keys;
  keys.reserve(static_cast<size_t>(ADictionary.Count()));
  for (const auto& item : ADictionary) keys.push_back(item.Key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The caller owns the document. Reader errors pass through, so a caller that wants its own message
// has to check the entry beforehand, as LoadFromFiles does.
TOwned<TZRLXMLDocument> ReadDocument(TStream* AStream) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  document->LoadFromStream(AStream);
  return document;
}

// The entry decoded; False when the entry is missing or holds no picture.
bool TryDecode(TKVXSkinFiles* AFiles, const UnicodeString& AFileName, TKVXSmartImage* AImage) {
  if (AFileName.empty() || !AFiles->ContainsKey(AFileName)) return false;
  // Only a picture that cannot be decoded counts as "no picture"; other errors go on to the
  // caller. Unlike DecodeEntry, a failure here does not clear AImage, so its content must not be
  // used after False.
  try {
    AImage->LoadFromStream(AFiles->Get(AFileName));
    return true;
  } catch (const EInvalidGraphic&) {
    return false;
  }
}

// The entry decoded into AImage. False, with AImage empty, when it holds no picture that can be shown:
// damaged, or in no format that is read. A missing entry raises as Get does.
bool DecodeEntry(TKVXSkinFiles* AFiles, const UnicodeString& AFileName, TKVXSmartImage* AImage) {
  try {
    AImage->LoadFromStream(AFiles->Get(AFileName));
    return true;
  } catch (const EInvalidGraphic&) {
    // A failed read may leave part of a picture behind. Clearing it lets SetTheme go on with the
    // same object, either as no picture or as the target of the built-in logo.
    AImage->Clear();
    return false;
  }
}

// The list error of a glyph or variable that "skin.xml" names twice.
[[noreturn]] void RaiseNamedTwice(std::u16string_view AWhat, const UnicodeString& AName) {
  throw EListError(
      Format(u"The skin document \"skin.xml\" names the %s \"%s\" twice.", {UnicodeString(AWhat), AName}));
}

// The logo a skin shows when its themes have none.
void LoadBuiltInLogo(TKVXSmartImage* AImage) {
  // A build without its generated pictures shows no logo.
  const TResourceEntry* entry = FindResource(HInstance(), u"DEFAULT_LOGO", u"PNG");
  // AImage stays as it was passed in, so the caller has to hand over an empty one.
  if (entry == nullptr) return;
  TReadOnlyMemoryStream stream(entry->Data, static_cast<int64_t>(entry->Size));
  AImage->LoadFromStream(&stream);
}

}  // namespace

// ---- TKVXSkinDetails ------------------------------------------------------------------------------

void TKVXSkinDetails::Assign(const TKVXSkinDetails* ASource) {
  // A null source changes nothing here, whereas the glyphs' Assign empties its set on null. The
  // fields are copied directly and not through SetDensity, so an unset density of 0 stays 0 and a
  // clone equals its source.
  if (ASource == nullptr || ASource == this) return;
  FAuthor = ASource->FAuthor;
  FColorationMode = ASource->FColorationMode;
  FDensity = ASource->FDensity;
  FName = ASource->FName;
  FVersion = ASource->FVersion;
}

TOwned<TKVXSkinDetails> TKVXSkinDetails::Clone() const {
  TOwned<TKVXSkinDetails> clone = MakeOwned<TKVXSkinDetails>();
  clone->Assign(this);
  return clone;
}

bool TKVXSkinDetails::Equals(const TObject* AObj) const {
  // The classes must match exactly: a descendant is unequal even with the same fields, and the
  // cast below relies on this test.
  if (AObj == nullptr || AObj->ClassType() != ClassType()) return false;
  const auto* other = static_cast<const TKVXSkinDetails*>(AObj);
  return FAuthor == other->FAuthor && FColorationMode == other->FColorationMode && FDensity == other->FDensity &&
         FName == other->FName && FVersion == other->FVersion;
}

// Clamps to the range 0.5 to 3: 4 gives 3, 2 stays 2 and 0.2 gives 0.5.
void TKVXSkinDetails::SetDensity(float AValue) noexcept {
  // A NaN from a file becomes the smallest density too.
  FDensity = AValue >= 3.0F ? 3.0F : AValue > 0.5F ? AValue : 0.5F;
}

void TKVXSkinDetails::Load(const TZRLXMLNode* ANode) {
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  FName = attributes->GetValue("name");
  FAuthor = attributes->GetValue("author");
  // A missing density reads as 0 and the clamp turns it into 0.5, so a loaded skin never has the 0
  // of a new object.
  SetDensity(static_cast<float>(attributes->GetValueAsDouble("density", 0)));
  FVersion = attributes->GetValueAsInteger("version", 0);
  FColorationMode = static_cast<uint8_t>(attributes->GetValueAsInteger("colorationMode", 1));
}

void TKVXSkinDetails::Save(TZRLXMLNode* ANode) const {
  TZRLXMLAttributes* attributes = ANode->Attributes();
  attributes->Add("name", FName);
  attributes->Add("author", FAuthor);
  // Written as held: details whose density was never set write 0, which comes back as 0.5 on the
  // next load.
  attributes->SetValueAsDouble("density", FDensity);
  attributes->Add("version", FVersion);
  attributes->Add("colorationMode", FColorationMode);
}

// ---- TKVXSkinVariables ----------------------------------------------------------------------------

int32_t TKVXSkinVariables::Get(std::u16string_view AName, int32_t ADefault) const {
  int32_t value = 0;
  // ADefault stands in only for a name that is absent; a variable stored with the value 0 answers
  // 0.
  return TryGetValue(UnicodeString(AName), value) ? value : ADefault;
}

void TKVXSkinVariables::Load(const TZRLXMLNode* ANode) {
  Clear();
  // Each child counts as a variable whatever its element is called. A repeated name stops the load
  // with the earlier variables already in the set and the former ones gone.
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TZRLXMLAttributes* attributes = ANode->Nodes(i)->Attributes();
    const UnicodeString name = attributes->GetValue("name");
    // Tested before Add so that the error names the document and the variable.
    if (ContainsKey(name)) RaiseNamedTwice(u"variable", name);
    Add(name, attributes->GetValueAsInteger("value", 0));
  }
}

void TKVXSkinVariables::Save(TZRLXMLNode* ANode) const {
  for (const UnicodeString& name : SortedKeys(*this)) {
    TZRLXMLAttributes* attributes = ANode->Add("variable")->Attributes();
    attributes->Add("name", name);
    attributes->Add("value", GetItem(name));
  }
}

// ---- TKVXSkinGlyphs -------------------------------------------------------------------------------

TKVXSkinGlyphs::TKVXSkinGlyphs(TKVXSkin* ASkin) : TZRLDictionary(TDictionaryOwnerships{doOwnsValues}), FSkin(ASkin) {}

void TKVXSkinGlyphs::Assign(const TKVXSkinGlyphs* ASource) {
  // Has to come before Clear, which would otherwise empty the source as well. A null source leaves
  // the set empty.
  if (ASource == this) return;
  Clear();
  if (ASource == nullptr) return;
  // The copies belong to this set's skin, whichever skin the source's textures belong to.
  for (const auto& item : *ASource) {
    TOwned<TKVXTexture> copy = MakeOwned<TKVXTexture>(FSkin);
    copy->Assign(item.Value);
    // Add comes before release: if Add raises, the local owner still frees the copy; once it has
    // succeeded, the dictionary owns the texture and the local must let go. GetOrCreate and Load
    // keep the same order.
    Add(item.Key, copy.get());
    copy.release();
  }
}

void TKVXSkinGlyphs::CheckDefaults() {
  // Glyphs already present are left untouched, and the new ones are empty, so a check alone adds
  // nothing to "skin.xml".
  for (const char16_t* name : kStandardGlyphs) GetOrCreate(name);
}

bool TKVXSkinGlyphs::Equals(const TObject* AObj) const {
  if (AObj == nullptr || AObj->ClassType() != ClassType()) return false;
  const auto* other = static_cast<const TKVXSkinGlyphs*>(AObj);
  // With equal counts and unique names, finding each of the other set's glyphs here proves that
  // neither set has an extra one, so one pass is enough.
  if (other->Count() != Count()) return false;
  for (const auto& item : *other) {
    TKVXTexture* texture = nullptr;
    if (!TryGetValue(item.Key, texture) || !texture->Equals(item.Value)) return false;
  }
  return true;
}

// The set keeps ownership of the texture it answers: the pointer holds only until the glyph is
// removed or the set is cleared, which Load and Assign both do.
TKVXTexture* TKVXSkinGlyphs::GetOrCreate(std::u16string_view AName) {
  const UnicodeString name(AName);
  TKVXTexture* texture = nullptr;
  if (TryGetValue(name, texture)) return texture;
  TOwned<TKVXTexture> created = MakeOwned<TKVXTexture>(FSkin);
  Add(name, created.get());
  return created.release();
}

void TKVXSkinGlyphs::Load(const TZRLXMLNode* ANode) {
  Clear();
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TZRLXMLNode* child = ANode->Nodes(i);
    const UnicodeString name = child->Attributes()->GetValue("name");
    // The test precedes the reading of the texture, so a repeated name raises before anything is
    // made for it; glyphs read up to then stay in the set.
    if (ContainsKey(name)) RaiseNamedTwice(u"glyph", name);
    TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(FSkin);
    texture->Load(child, "value");
    Add(name, texture.get());
    texture.release();
  }
}

void TKVXSkinGlyphs::Save(TZRLXMLNode* ANode) const {
  for (const UnicodeString& name : SortedKeys(*this)) {
    const TKVXTexture* texture = GetItem(name);
    // An empty glyph is not written, so it is absent after the next load until GetOrCreate or
    // CheckDefaults adds it again.
    if (texture->IsEmpty()) continue;
    TZRLXMLNode* child = ANode->Add("glyph");
    child->Attributes()->Add("name", name);
    texture->Save(child, "value", true);
  }
}

// ---- TKVXSkin -------------------------------------------------------------------------------------

TKVXSkin::TKVXSkin()
    : FLogo(MakeOwned<TKVXSmartImage>()),
      FTexture(MakeOwned<TKVXSmartImage>()),
      FFiles(MakeOwned<TKVXSkinFiles>()),
      FColors(MakeOwned<TKVXSkinColorPalette>(MakeCounted<TZRLStringComparer, IEqualityComparer<UnicodeString>>(true))),
      FDetails(MakeOwned<TKVXSkinDetails>()),
      FGlyphs(MakeOwned<TKVXSkinGlyphs>(this)),
      FVariables(MakeOwned<TKVXSkinVariables>()),
      FListeners(MakeOwned<TZRLListenerList>()),
      FPreview(MakeOwned<TKVXSmartImage>()),
      FThemes(MakeOwned<TKVXSkinThemes>(this)) {}

void TKVXSkin::LoadFromFile(const UnicodeString& AFileName) {
  TOwned<TFileStream> stream = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(stream.get());
}

void TKVXSkin::LoadFromStream(TStream* AStream) {
  // The old theme is dropped before its container is replaced. Were it still active, the switch at
  // the end of the load could store its palette and pictures into the new files.
  FTheme = nullptr;
  FFiles->LoadFromStream(AStream);
  FRecoveredEntries.clear();
  for (const UnicodeString& name : FFiles->SortedNames())
    if (zrIsFileExtInMask(u"*.xml;", zrExtractFileExt(name)) && FFiles->XmlSyntax(name) == xsRecovered)
      FRecoveredEntries.push_back(name);
  LoadFromFiles();
  // Runs last because it needs the active theme and the list of damaged pictures, both of which
  // LoadFromFiles sets through SetTheme.
  NoteDamagedPictures();
}

TKVXSkin::TThemePictures TKVXSkin::PicturesOf(const TKVXSkinTheme* ATheme) const {
  // The logo and the atlas fall back to the default theme's names, the preview does not. A theme
  // that names only a preview thus gets the default theme's logo and atlas with its own preview.
  // For the default theme the fallback is itself, so a name can still be empty.
  const TKVXSkinTheme* defaultTheme = FThemes->Default();
  return {ATheme->LogoFileName.empty() ? defaultTheme->LogoFileName : ATheme->LogoFileName,
          ATheme->TextureFileName.empty() ? defaultTheme->TextureFileName : ATheme->TextureFileName,
          ATheme->PreviewFileName};
}

void TKVXSkin::NoteDamagedPictures() {
  // Every picture a theme names is read once now, so that a damaged one is named when the skin
  // opens, not first when its theme shows (or is saved).
  std::set<UnicodeString> damaged(FDamagedPictures.begin(), FDamagedPictures.end());
  // A theme must be active here, as PicturesOf reads through the pointer.
  const TThemePictures active = PicturesOf(FTheme);
  // SetTheme has already tried the active theme's pictures and its failures are in the set above,
  // so these names count as read. An atlas that other themes inherit from the active default theme
  // is not decoded again.
  std::set<UnicodeString> read = {active.Logo, active.Texture, active.Preview};
  for (int32_t i = 0; i < FThemes->Count(); ++i) {
    const TThemePictures pictures = PicturesOf(FThemes->GetItem(i));
    for (const UnicodeString* name : {&pictures.Logo, &pictures.Texture, &pictures.Preview}) {
      // The insert stands last, so a name is marked as read only when it is about to be decoded,
      // and a picture shared by several themes is decoded once. A name without an entry is passed
      // over: it is missing, not damaged.
      if (name->empty() || !FFiles->ContainsKey(*name) || !read.insert(*name).second) continue;
      TOwned<TKVXSmartImage> picture = MakeOwned<TKVXSmartImage>();
      if (!DecodeEntry(FFiles.get(), *name, picture.get())) damaged.insert(*name);
    }
  }
  FRecoveredEntries.insert(FRecoveredEntries.end(), damaged.begin(), damaged.end());
  // Sorted first because unique drops only equal neighbours; the XML names and the picture names
  // were appended one after the other.
  std::sort(FRecoveredEntries.begin(), FRecoveredEntries.end());
  FRecoveredEntries.erase(std::unique(FRecoveredEntries.begin(), FRecoveredEntries.end()), FRecoveredEntries.end());
}

void TKVXSkin::LoadFromFiles() {
  // Needed here as well, since this can be called by itself after the entries were rewritten. With
  // a theme still active, SetTheme would either return at once or first store the old state over
  // the rewritten files.
  FTheme = nullptr;
  // Any ZIP archive opens as far as this: one without the skin document is some other file.
  if (!FFiles->ContainsKey(u"skin.xml")) throw EKVXSkinContentError(u"The file is not a skin project: it holds no skin.xml.");
  if (FFiles->XmlSyntax(u"skin.xml") == xsNoXml)
    throw EKVXSkinContentError(u"The skin document \"skin.xml\" cannot be read: it holds no XML.");
  const TOwned<TZRLXMLDocument> document = ReadDocument(FFiles->Get(u"skin.xml"));
  const TZRLXMLNode* skin = document->FindNode("skin");
  if (skin == nullptr)
    throw EKVXSkinContentError(u"The skin document \"skin.xml\" cannot be read: it has no \"skin\" element.");
  // Views kept inside the document would open as none and be gone with the next save, which
  // writes the document from the skin alone.
  if (skin->FindNode("views") != nullptr)
    throw EKVXSkinContentError(
        u"The skin document \"skin.xml\" holds views of its own (a \"views\" element); views are read only from "
        u"the project's \"views\" folder, so the project cannot be opened.");
  // The checks above come before the first change to the details, themes, glyphs and variables, so
  // a document they refuse leaves those as they were, though no theme is active any more.
  FDetails->Load(skin);
  if (const TZRLXMLNode* node = skin->FindNode("colors")) FColors->Load(node);
  if (const TZRLXMLNode* node = skin->FindNode("themes")) FThemes->Load(node);
  if (const TZRLXMLNode* node = skin->FindNode("glyphs")) FGlyphs->Load(node);
  if (const TZRLXMLNode* node = skin->FindNode("variables")) FVariables->Load(node);
  // Activation comes last because it follows the file names that the themes have just read.
  SetTheme(FThemes->Default());
}

void TKVXSkin::SaveToFile(std::u16string_view AFileName) {
  // Asked before the save starts, because the message has to tell whether a file was there
  // beforehand.
  const bool exists = zrFileExists(AFileName);
  SaveFileSafely(AFileName, [this, AFileName, exists](TStream* AStream) {
    // Only the PNG pass's error is reworded. It is raised again inside the callback, so the safe
    // save still sees a failure; other errors pass unchanged.
    try {
      SaveToStream(AStream);
    } catch (const EKVXPngPassError& E) {
      // The user saves the project: the message names it, not the pass's temporary file.
      throw EFCreateError(Format(u"Cannot save \"%s\": %s.%s",
                                 {UnicodeString(AFileName), E.Message(),
                                  UnicodeString(exists ? u" The previous file is kept." : u"")}));
    }
  });
}

void TKVXSkin::SaveToStream(TStream* AStream) {
  // The order matters: Flush puts the current pictures into the container, the PNG pass then works
  // on those, and only then is the container written out.
  Flush();
  FFiles->Optimize();
  FFiles->SaveToStream(AStream);
}

void TKVXSkin::Flush() {
  // The theme goes first, because storing it can change its file names and grayscale flags, and
  // "skin.xml" must record the new ones. Without an active theme only "skin.xml" is rewritten.
  if (FTheme != nullptr) StoreTheme(FTheme);
  WriteSkinXml();
}

UnicodeString TKVXSkin::CalculateHash() {
  // Asking for the hash therefore rewrites entries in the container; it is not a read-only query.
  Flush();
  return FFiles->CalculateHash();
}

TAlphaColor TKVXSkin::GetColor(std::u16string_view AName, TAlphaColor ADefault) {
  return FColors->GetColor(AName, ADefault);
}

void TKVXSkin::ReadPalette(std::u16string_view AFileName, TKVXSkinColorPalette* APalette) const {
  const TOwned<TZRLXMLDocument> document = ReadDocument(FFiles->Get(AFileName));
  // A document without a "skin" or "colors" element adds no colours and raises nothing; a missing
  // entry raises from Get.
  if (const TZRLXMLNode* skin = document->FindNode("skin"))
    if (const TZRLXMLNode* colors = skin->FindNode("colors")) APalette->Append(colors);
}

void TKVXSkin::SetTheme(TKVXSkinTheme* ATheme) {
  if (ATheme == nullptr) throw EInvalidOperation(u"No theme to activate");
  // Returns before anything is stored or read, so choosing the active theme again neither flushes
  // nor discards unsaved edits.
  if (FTheme != nullptr && FTheme->Equals(ATheme)) return;
  // The skin keeps the theme it activates: only one of its own can be.
  if (!FThemes->Contains(ATheme)) throw EInvalidOperation(u"The theme is not one of the skin's themes");
  // Stored before anything is read: if the default theme is the active one, its edited palette and
  // pictures must be in the container for the new theme to inherit them. The names are likewise
  // taken only afterwards, as storing may change them.
  if (FTheme != nullptr) Flush();
  const TKVXSkinTheme* defaultTheme = FThemes->Default();

  // Everything is read aside first and taken only when all of it could be read: a theme with a
  // missing file leaves the active one with its own palette and pictures, which the next store
  // writes back where they came from.
  TOwned<TKVXSkinColorPalette> palette(FColors->Clone());
  palette->Clear();
  // The default theme's colours go in first and the theme's own replace those of the same name. If
  // the default has A and B and the theme has only B, the result is the default's A and the
  // theme's B. The default theme skips this step, so its file is read once.
  if (ATheme != defaultTheme && !defaultTheme->XmlFileName.empty())
    ReadPalette(defaultTheme->XmlFileName, palette.get());
  if (!ATheme->XmlFileName.empty()) ReadPalette(ATheme->XmlFileName, palette.get());

  // An atlas emptied in the editor is saved without a file name (an empty picture is never
  // written), so no name at all means no atlas; a name without its entry is a broken project. A
  // picture whose entry is damaged shows as none (the logo as the built-in one): nothing of it is
  // drawn.
  const TThemePictures names = PicturesOf(ATheme);
  std::vector<UnicodeString> damaged;
  TOwned<TKVXSmartImage> texture = MakeOwned<TKVXSmartImage>();
  if (!names.Texture.empty() && !DecodeEntry(FFiles.get(), names.Texture, texture.get()))
    damaged.push_back(names.Texture);

  TOwned<TKVXSmartImage> logo = MakeOwned<TKVXSmartImage>();
  // Unlike the atlas, whose name without an entry raises from Get, a logo without an entry is
  // replaced by the built-in one, and a preview without an entry is just left empty.
  if (!FFiles->ContainsKey(names.Logo)) {
    LoadBuiltInLogo(logo.get());
  } else if (!DecodeEntry(FFiles.get(), names.Logo, logo.get())) {
    damaged.push_back(names.Logo);
    LoadBuiltInLogo(logo.get());
  }

  TOwned<TKVXSmartImage> preview = MakeOwned<TKVXSmartImage>();
  if (!names.Preview.empty() && FFiles->ContainsKey(names.Preview) &&
      !DecodeEntry(FFiles.get(), names.Preview, preview.get()))
    damaged.push_back(names.Preview);

  // The point of commitment: the reads that can fail on a missing or unreadable entry lie above.
  FTheme = ATheme;
  FDamagedPictures = std::move(damaged);
  // The palette and image objects are refilled, not replaced, so pointers that callers got from
  // Colors, Texture, Logo or Preview still point to the skin's objects after a switch.
  FColors->Assign(palette.get());
  // Moved, not copied: the atlas alone may hold 64 MB of pixels.
  FTexture->SetImage(texture->TakeImage());
  FLogo->SetImage(logo->TakeImage());
  FPreview->SetImage(preview->TakeImage());
}

// The pictures and the palette come from the skin's own fields, so ATheme has to be the active
// theme; any other would be given the active theme's content.
void TKVXSkin::StoreTheme(TKVXSkinTheme* ATheme) {
  const TKVXSkinTheme* defaultTheme = FThemes->Default();
  const bool inherits = ATheme != defaultTheme;
  // The theme as it will be once stored: in its own folder, without what it shares with the
  // default theme. Nothing in the container changes until all of it is encoded.
  TOwned<TKVXSkinTheme> stored(ATheme->Clone());
  stored->InitializeFileNames();

  // FileName and the flag point into the stored copy, so the loop below can clear a name or set a
  // flag there while ATheme stays as it was.
  struct TPicture {
    const TKVXSmartImage* Image;
    UnicodeString* FileName;
    const UnicodeString& DefaultFileName;
    bool* IsGrayscale;
  };
  // Only gives the preview's row a place to write to, so that the loop treats the three pictures
  // alike; the value is not kept.
  bool previewIsGrayscale = false;
  const TPicture pictures[] = {
      {FLogo.get(), &stored->LogoFileName, defaultTheme->LogoFileName, &stored->LogoIsGrayscale},
      {FTexture.get(), &stored->TextureFileName, defaultTheme->TextureFileName, &stored->TextureIsGrayscale},
      {FPreview.get(), &stored->PreviewFileName, defaultTheme->PreviewFileName, &previewIsGrayscale}};

  std::vector<std::pair<UnicodeString, TOwned<TMemoryStream>>> written;
  for (const TPicture& picture : pictures) {
    // An empty picture has no file: the theme falls back or shows none.
    bool drop = picture.Image->Empty();
    if (!drop && inherits) {
      TOwned<TKVXSmartImage> inherited = MakeOwned<TKVXSmartImage>();
      // A picture is dropped only if the default theme's entry decodes and equals it. If that
      // entry is missing or damaged, the theme keeps a file of its own. A logo equal to the
      // default's is thus not stored twice, and its cleared name makes PicturesOf fall back.
      drop = TryDecode(FFiles.get(), picture.DefaultFileName, inherited.get()) && inherited->Equals(picture.Image);
    }
    *picture.IsGrayscale = !drop && picture.Image->IsGrayscale();
    if (drop) {
      picture.FileName->clear();
      continue;
    }
    TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
    picture.Image->SaveToStream(stream.get());
    written.emplace_back(*picture.FileName, std::move(stream));
  }

  // Works on a clone, because inherited colours are removed below while the palette on show must
  // stay whole.
  TOwned<TKVXSkinColorPalette> colors(FColors->Clone());
  if (inherits) {
    TOwned<TKVXSkinColorPalette> inherited(FColors->Clone());
    inherited->Clear();
    if (!defaultTheme->XmlFileName.empty()) ReadPalette(defaultTheme->XmlFileName, inherited.get());
    for (const UnicodeString& name : SortedKeys(*colors)) {
      TKVXSkinColor* color = nullptr;
      // Keeps only what differs from the default theme. With A red and B blue there, and A red and
      // B green here, only B is written, and ReadPalette lays it over the default's colours at the
      // next switch.
      if (inherited->TryGetValue(name, color) && color->Equals(colors->GetItem(name))) colors->Remove(name);
    }
    // A theme without colours of its own gets no palette file. This holds only for inheriting
    // themes: the default theme's file is written even when its palette is empty.
    if (colors->Count() == 0) stored->XmlFileName.clear();
  }
  if (!stored->XmlFileName.empty()) {
    TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
    colors->Save(document->Add("skin")->Add("colors"));
    TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
    document->SaveToStream(stream.get(), TZRLXMLDocumentFormatSettings::Default());
    written.emplace_back(stored->XmlFileName, std::move(stream));
  }

  // Runs while ATheme still has its old file names, and before the new entries are made: an old
  // and a new name may be the same, and a later removal would take the fresh entry with it.
  FThemes->RemoveFiles(ATheme);
  for (const auto& [name, stream] : written) {
    TMemoryStream* entry = FFiles->New(name);
    entry->WriteBuffer(stream->Memory(), stream->Size());
    // Writing leaves the position at the end; it goes back to the start so that the next reader
    // begins at the first byte.
    entry->SetPosition(0);
  }
  // Assigned into the existing object, so the active theme's pointer and the list of themes go on
  // referring to the same theme.
  ATheme->Assign(stored.get());
}

void TKVXSkin::WriteSkinXml() {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  TZRLXMLNode* skin = document->Add("skin");
  // The details become attributes of the "skin" element itself, the other groups its children.
  // Colours are not written here: StoreTheme puts them in the theme's own palette file.
  FDetails->Save(skin);
  FThemes->Save(skin->Add("themes"));
  FGlyphs->Save(skin->Add("glyphs"));
  FVariables->Save(skin->Add("variables"));
  TMemoryStream* stream = FFiles->New(u"skin.xml");
  document->SaveToStream(stream, TZRLXMLDocumentFormatSettings::Default());
  stream->SetPosition(0);
}

// ---- TKVXSkinFiler --------------------------------------------------------------------------------

TKVXSkinFiler::TKVXSkinFiler(TKVXSkin* ASkin, TKVXViewLayout AViewLayout)
    : FOptions{TKVXStoringOption::Bindings,  TKVXStoringOption::Colors,   TKVXStoringOption::Fonts,
               TKVXStoringOption::Drawables, TKVXStoringOption::Position, TKVXStoringOption::Name,
               TKVXStoringOption::AllOther},
      FSkin(ASkin),
      FViewLayout(AViewLayout) {}

UnicodeString TKVXSkinFiler::GetFileName(std::u16string_view AName, TKVXViewLayout AViewLayout) {
  // Indexed by the value of TKVXViewLayout, so the folders must stay in the order of that enum.
  // For the name "main", vlTabletPortrait (3) gives "views\tablet\portrait\main.xml".
  static constexpr const char16_t* kFolders[] = {u"views\\",
                                                 u"views\\phone\\portrait\\",
                                                 u"views\\phone\\landscape\\",
                                                 u"views\\tablet\\portrait\\",
                                                 u"views\\tablet\\landscape\\",
                                                 u"views\\carpc\\landscape\\"};
  // A value beyond the table uses the default folder, so the index stays in range.
  const size_t layout = static_cast<size_t>(AViewLayout) < std::size(kFolders) ? AViewLayout : vlDefault;
  UnicodeString name(kFolders[layout]);
  name += AName;
  name += u".xml";
  return name;
}

TKVXViewLayout TKVXSkinFiler::FallbackLayout(TKVXViewLayout AViewLayout) noexcept {
  // Answers a single step; callers go on to vlDefault themselves. Phones and vlCarPC have no step
  // in between.
  switch (AViewLayout) {
    case vlTabletPortrait: return vlPhonePortrait;
    case vlTabletLandscape: return vlPhoneLandscape;
    default: return vlDefault;
  }
}

TOwned<TZRLXMLDocument> TKVXSkinFiler::ReadSchema(const UnicodeString& AFileName) const {
  return ReadDocument(FSkin->Files()->Get(AFileName));
}

TOwned<TZRLXMLDocument> TKVXSkinFiler::LoadViewSchema(std::u16string_view AName, TKVXViewLayout& AViewLayout) {
  TKVXViewLayout layout = FViewLayout;
  // For vlTabletLandscape the order is the tablet's landscape file, the phone's landscape file,
  // then the default one. The default is not tested for presence, so its absence raises from the
  // read below.
  if (!FSkin->Files()->ContainsKey(GetFileName(AName, layout))) {
    layout = FallbackLayout(layout);
    if (layout != vlDefault && !FSkin->Files()->ContainsKey(GetFileName(AName, layout))) layout = vlDefault;
  }
  TOwned<TZRLXMLDocument> schema = ReadSchema(GetFileName(AName, layout));
  // Set only after the read has succeeded, so a failed load leaves the caller's layout unchanged.
  AViewLayout = layout;
  return schema;
}

void TKVXSkinFiler::SaveViewSchema(std::u16string_view AName, TZRLXMLDocument* ASchema, TKVXViewLayout AViewLayout) {
  const UnicodeString fileName = GetFileName(AName, AViewLayout);
  // The default schema has nothing to fall back to, so it is written without a comparison.
  if (AViewLayout != vlDefault) {
    UnicodeString fallback = GetFileName(AName, FallbackLayout(AViewLayout));
    // Follows the same chain as LoadViewSchema, so ASchema is compared with exactly what a load
    // would find if this layout had no file. The two must change together.
    if (!FSkin->Files()->ContainsKey(fallback)) fallback = GetFileName(AName, vlDefault);
    if (FSkin->Files()->ContainsKey(fallback) && ReadSchema(fallback)->Equals(ASchema)) {
      // From now on the layout follows its fallback: a later change to that schema shows in this
      // layout too.
      FSkin->Files()->Remove(fileName);
      return;
    }
  }
  // Written aside first: a schema the writer refuses leaves the file as it was.
  TMemoryStream written;
  ASchema->SaveToStream(&written, TZRLXMLDocumentFormatSettings::Text(true, true, true));
  TMemoryStream* stream = FSkin->Files()->New(fileName);
  stream->WriteBuffer(written.Memory(), written.Size());
  stream->SetPosition(0);
}
