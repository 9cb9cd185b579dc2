#pragma once
// The skin in memory: its container files, its details, themes with the active one, the active
// theme's palette and decoded pictures, glyph textures and variables. The files are brought in step
// with these objects by Flush, which every save, hash and theme switch runs first. View schemas are
// read and written through TKVXSkinFiler, which knows the device layouts and their fallbacks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Object.h"
#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ThemeEditor/KVX.Skin.Files.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.Themes.h"
#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"
#include "ZRL/Base/ZRL.Classes.Collections.ListenerList.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

class TKVXSkinDetails : public TObject {
  ZRL_CLASS(TKVXSkinDetails, TObject)

 public:
  TKVXSkinDetails() = default;

  void Assign(const TKVXSkinDetails* ASource);
  TOwned<TKVXSkinDetails> Clone() const;
  bool Equals(const TObject* AObj) const override;
  // The "skin" element's attributes; the density goes through its clamp, a missing coloration mode
  // reads 1.
  void Load(const TZRLXMLNode* ANode);
  void Save(TZRLXMLNode* ANode) const;

  const UnicodeString& Author() const noexcept { return FAuthor; }
  void SetAuthor(std::u16string_view AValue) { FAuthor = AValue; }
  // 0 coloration off, 1 on, 2 the modern coloration.
  uint8_t ColorationMode() const noexcept { return FColorationMode; }
  void SetColorationMode(uint8_t AValue) noexcept { FColorationMode = AValue; }
  // 0 until set; the setter keeps it within 0.5 to 3.
  float Density() const noexcept { return FDensity; }
  void SetDensity(float AValue) noexcept;
  const UnicodeString& Name() const noexcept { return FName; }
  void SetName(std::u16string_view AValue) { FName = AValue; }
  int32_t Version() const noexcept { return FVersion; }
  void SetVersion(int32_t AValue) noexcept { FVersion = AValue; }

 private:
  UnicodeString FAuthor;
  uint8_t FColorationMode = 1;
  float FDensity = 0;
  UnicodeString FName;
  int32_t FVersion = 0;
};

// Named integer settings the player reads, such as "navigator.dragSortAreaSize".
class TKVXSkinVariables : public TZRLDictionary<UnicodeString, int32_t> {
  ZRL_CLASS(TKVXSkinVariables, TZRLDictionary)

 public:
  TKVXSkinVariables() = default;

  int32_t Get(std::u16string_view AName, int32_t ADefault) const;
  // Clears, then adds each child's "name" with its "value" (0 when absent); a name met twice raises
  // EListError 'The skin document "skin.xml" names the variable "%s" twice.'.
  void Load(const TZRLXMLNode* ANode);
  // One "variable" child per entry, in ordinal name order.
  void Save(TZRLXMLNode* ANode) const;
};

// Named textures of the atlas that the player uses as glyphs; owns them.
class TKVXSkinGlyphs : public TZRLDictionary<UnicodeString, TKVXTexture*> {
  ZRL_CLASS(TKVXSkinGlyphs, TZRLDictionary)

 public:
  explicit TKVXSkinGlyphs(TKVXSkin* ASkin);

  // Clears, then adds a copy of every texture of ASource under its name, made with this set's skin.
  void Assign(const TKVXSkinGlyphs* ASource);
  // Adds an empty texture for each standard glyph that is missing.
  void CheckDefaults();
  // The same count, and every glyph of AObj is here under its name and equal.
  bool Equals(const TObject* AObj) const override;
  // The glyph, or a new empty texture added under that name.
  TKVXTexture* GetOrCreate(std::u16string_view AName);
  // Clears, then adds a texture per child, read with the attribute prefix "value"; a name met twice
  // raises EListError 'The skin document "skin.xml" names the glyph "%s" twice.'.
  void Load(const TZRLXMLNode* ANode);
  // One "glyph" child per glyph that is not empty, in ordinal name order.
  void Save(TZRLXMLNode* ANode) const;

 private:
  TKVXSkin* FSkin;
};

class TKVXSkin : public TZRLUnknownPersistent, public virtual IKVXColorPalette {
  ZRL_CLASS(TKVXSkin, TZRLUnknownPersistent)

 public:
  // An empty skin: the built-in default theme alone, not active.
  TKVXSkin();

  // Opens the file for reading only.
  void LoadFromFile(const UnicodeString& AFileName);
  // Reads the container and "skin.xml" (missing: EKVXNotFoundException), then activates the
  // default theme. Notes the XML entries that had syntax errors and the themes' pictures that do
  // not decode (RecoveredEntries).
  void LoadFromStream(TStream* AStream);
  // Reads "skin.xml" and activates the default theme anew from the files held, after something
  // rewrote them (the format upgrade): the skin then shows what a save will keep. A "skin.xml" that
  // holds no XML, no "skin" element or views of its own (a "views" element in "skin") raises
  // EKVXSkinContentError.
  void LoadFromFiles();
  // The XML entries that had syntax errors when the container was read, and the pictures of the
  // themes that did not decode (damaged, or in no format read: each shows as none), in name order.
  // The reader opened them as far as it could follow them, and a save keeps what it read (a
  // damaged picture of the theme saved is gone): the editor tells the user before that.
  const std::vector<UnicodeString>& RecoveredEntries() const noexcept { return FRecoveredEntries; }
  // Through the safe save: a save that fails leaves the file as it was.
  void SaveToFile(std::u16string_view AFileName);
  // Flush, the PNG pass, then the container.
  void SaveToStream(TStream* AStream);

  // Stores the active theme (when there is one) into its files, then rewrites "skin.xml".
  void Flush();
  // Flush, then the MD5 digest of every entry's content in ordinal name order, lower-case hex.
  UnicodeString CalculateHash();

  // The palette colour resolved, or ADefault.
  TAlphaColor GetColor(std::u16string_view AName, TAlphaColor ADefault) override;

  TKVXSkinColorPalette* Colors() const noexcept { return FColors.get(); }
  TKVXSkinDetails* Details() const noexcept { return FDetails.get(); }
  TKVXSkinFiles* Files() const noexcept { return FFiles.get(); }
  TKVXSkinGlyphs* Glyphs() const noexcept { return FGlyphs.get(); }
  TZRLListenerList* Listeners() const noexcept { return FListeners.get(); }
  TKVXSmartImage* Logo() const noexcept { return FLogo.get(); }
  TKVXSmartImage* Preview() const noexcept { return FPreview.get(); }
  TKVXSmartImage* Texture() const noexcept { return FTexture.get(); }
  // The active theme; nullptr before the first load.
  TKVXSkinTheme* Theme() const noexcept { return FTheme; }
  // Switches to ATheme, one of Themes (any other raises EInvalidOperation): the active theme is
  // stored first, then ATheme's palette and pictures are read. Nothing changes unless all of them
  // could be read: a failure (a missing palette file or atlas) raises and leaves the previous theme
  // active with its palette and pictures. A picture whose entry does not decode shows as none (the
  // logo as the built-in one).
  void SetTheme(TKVXSkinTheme* ATheme);
  TKVXSkinThemes* Themes() const noexcept { return FThemes.get(); }
  TKVXSkinVariables* Variables() const noexcept { return FVariables.get(); }

 private:
  // The entries a theme's pictures are read from: its own, or the default theme's logo and atlas.
  struct TThemePictures {
    UnicodeString Logo;
    UnicodeString Texture;
    UnicodeString Preview;
  };
  TThemePictures PicturesOf(const TKVXSkinTheme* ATheme) const;
  // Adds to RecoveredEntries the pictures of the active theme that did not decode and those of
  // every other theme that do not.
  void NoteDamagedPictures();
  // Reads the palette file's colours into APalette, replacing those of the same name.
  void ReadPalette(std::u16string_view AFileName, TKVXSkinColorPalette* APalette) const;
  void StoreTheme(TKVXSkinTheme* ATheme);
  void WriteSkinXml();

  // Declared in the reverse of the order they go in.
  TOwned<TKVXSmartImage> FLogo;
  TOwned<TKVXSmartImage> FTexture;
  TOwned<TKVXSkinFiles> FFiles;
  TOwned<TKVXSkinColorPalette> FColors;
  TOwned<TKVXSkinDetails> FDetails;
  TOwned<TKVXSkinGlyphs> FGlyphs;
  TOwned<TKVXSkinVariables> FVariables;
  TOwned<TZRLListenerList> FListeners;
  TOwned<TKVXSmartImage> FPreview;
  TOwned<TKVXSkinThemes> FThemes;
  TKVXSkinTheme* FTheme = nullptr;
  std::vector<UnicodeString> FRecoveredEntries;
  // The active theme's pictures that did not decode when it was activated.
  std::vector<UnicodeString> FDamagedPictures;
};

// The device layouts a view schema may have its own file for.
enum TKVXViewLayout : uint8_t {
  vlDefault,
  vlPhonePortrait,
  vlPhoneLandscape,
  vlTabletPortrait,
  vlTabletLandscape,
  vlCarPC
};

// The groups of a view's properties that a filer reads and writes.
enum class TKVXStoringOption : uint8_t { Bindings, Colors, Fonts, Drawables, Position, Name, AllOther };
using TKVXStoringOptions = TSet<TKVXStoringOption, 8>;

// Reads and writes the view schemas of one device layout. A layout's file holds only what differs
// from the layout it falls back to: tablets fall back to phones of the same orientation, everything
// else to the default schema.
class TKVXSkinFiler : public TObject {
  ZRL_CLASS(TKVXSkinFiler, TObject)

 public:
  // With all seven storing options.
  TKVXSkinFiler(TKVXSkin* ASkin, TKVXViewLayout AViewLayout);

  // The schema of the filer's layout, else of its fallback, else the default one, with the layout
  // it was read from. Without a default schema raises EKVXNotFoundException with its path.
  virtual TOwned<TZRLXMLDocument> LoadViewSchema(std::u16string_view AName, TKVXViewLayout& AViewLayout);
  // Writes ASchema as the layout's file, or removes that file when ASchema equals what the layout
  // falls back to.
  virtual void SaveViewSchema(std::u16string_view AName, TZRLXMLDocument* ASchema, TKVXViewLayout AViewLayout);

  // The container name of a schema: "views\<name>.xml" and a folder per layout.
  static UnicodeString GetFileName(std::u16string_view AName, TKVXViewLayout AViewLayout);
  static TKVXViewLayout FallbackLayout(TKVXViewLayout AViewLayout) noexcept;

  TKVXStoringOptions Options() const noexcept { return FOptions; }
  void SetOptions(TKVXStoringOptions AValue) noexcept { FOptions = AValue; }
  TKVXSkin* Skin() const noexcept { return FSkin; }
  TKVXViewLayout ViewLayout() const noexcept { return FViewLayout; }

 private:
  TOwned<TZRLXMLDocument> ReadSchema(const UnicodeString& AFileName) const;

  TKVXStoringOptions FOptions;
  TKVXSkin* FSkin;
  TKVXViewLayout FViewLayout;
};

inline bool HasOption(const TKVXSkinFiler* AFiler, TKVXStoringOption AOption) {
  return AFiler->Options().Contains(AOption);
}

// A numbered attribute's name: "Color" and 2 give "Color2".
inline std::string Numbered(std::string_view AName, int32_t AIndex) { return std::string(AName) + std::to_string(AIndex); }
