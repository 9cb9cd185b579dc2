#pragma once
// Themes of a skin: variants of its look (a day and a night one, say), each with its own logo,
// texture atlas, preview and palette file in the container. One theme is the default; the others
// keep only what differs from it and fall back to its files and colours for the rest.

#include <cstdint>
#include <string_view>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

class TKVXSkin;

enum TKVXSkinThemePurpose : uint8_t { ttNone, ttDayMode, ttNightMode };

class TKVXSkinTheme : public TObject {
  ZRL_CLASS(TKVXSkinTheme, TObject)

 public:
  // ColorationMode 255, everything else empty, False or ttNone.
  TKVXSkinTheme() = default;

  // The theme a skin starts with, whose files lie at the container's root: "Default", "logo.png",
  // "skin.png" and the palette in the root "skin.xml". Lives while the skin model runs; raises
  // EInvalidOperation before it has started.
  static const TKVXSkinTheme* Default();

  // Copies all fields, the grayscale flags too.
  void Assign(const TKVXSkinTheme* ASource);
  TOwned<TKVXSkinTheme> Clone() const;
  // Same class, name, default flag, purpose, coloration mode and file names (texts compared
  // exactly); the grayscale flags are not compared.
  bool Equals(const TObject* AObj) const override;
  // The theme's own folder: "themes\" + the name in lower case + "\" and the four standard names.
  void InitializeFileNames();

  void Load(const TZRLXMLNode* ANode);
  void Save(TZRLXMLNode* ANode) const;

  // 255: not set, the skin's coloration mode applies.
  uint8_t ColorationMode = 255;
  bool IsDefault = false;
  // Container names; an empty one falls back to the default theme's file.
  UnicodeString LogoFileName;
  bool LogoIsGrayscale = false;
  UnicodeString Name;
  UnicodeString PreviewFileName;
  TKVXSkinThemePurpose Purpose = ttNone;
  UnicodeString TextureFileName;
  bool TextureIsGrayscale = false;
  // The theme's palette file; empty: no colours of its own.
  UnicodeString XmlFileName;
};

class TKVXSkinThemes : public TObject {
  ZRL_CLASS(TKVXSkinThemes, TObject)

 public:
  // Starts with a copy of the built-in default theme.
  explicit TKVXSkinThemes(TKVXSkin* ASkin);

  int32_t Count() const noexcept { return FList->Count(); }
  TKVXSkinTheme* GetItem(int32_t AIndex) const { return FList->GetItem(AIndex); }
  bool Contains(const TKVXSkinTheme* ATheme) const { return IndexOf(ATheme) >= 0; }
  int32_t IndexOf(const TKVXSkinTheme* ATheme) const { return FList->IndexOf(const_cast<TKVXSkinTheme*>(ATheme)); }

  // A new theme with that name and nothing else set. A name already taken (see SameName) raises
  // EInvalidOperation "TKVXSkinThemes.Add"; one that cannot be a folder name, CheckName's error.
  TKVXSkinTheme* Add(std::u16string_view AName);
  // As Add(AName), at AIndex of the list (kept within 0 .. Count).
  TKVXSkinTheme* Insert(int32_t AIndex, std::u16string_view AName);
  // As Add(AName); based on a theme other than the default one, the new theme gets its own folder
  // with copies of the base theme's logo, palette file and texture (a name whose entry is missing
  // is cleared). The preview is not copied; its name stays.
  TKVXSkinTheme* Add(std::u16string_view AName, std::u16string_view ABaseThemeName);
  // The first theme marked as default; none raises EInvalidOperation "TKVXSkinThemes.Default".
  TKVXSkinTheme* Default() const;
  // Removes the theme (found ignoring case) with those of its files no other theme names. The
  // skin's active theme is first switched to the default one. A missing or default theme raises
  // EInvalidOperation "TKVXSkinThemes.Delete".
  void Delete(std::u16string_view AName);

  // A theme's name is its folder's name (in lower case): it must be one folder name of its own.
  // Raises EInvalidOperation 'The theme name "%s" cannot be used: <cause>.' for an empty name, "."
  // or "..", a name with "/" or "\" or a control character.
  static void CheckName(std::u16string_view AName);
  // Names equal ignoring case, or equal once made a folder name: such themes would share a folder.
  static bool SameName(std::u16string_view A, std::u16string_view B);

  // By name (SameName); nullptr when none.
  TKVXSkinTheme* Find(std::u16string_view AName) const;
  bool Find(std::u16string_view AName, TKVXSkinTheme*& ATheme) const;
  // The first theme with that purpose; nullptr when none.
  TKVXSkinTheme* Find(TKVXSkinThemePurpose APurpose) const;
  bool Find(TKVXSkinThemePurpose APurpose, TKVXSkinTheme*& ATheme) const;

  // Removes the container entries named by ATheme's file names that no other theme names, so
  // that a theme pointing at another's files never takes them away.
  void RemoveFiles(const TKVXSkinTheme* ATheme) const;

  // Replaces the whole list with one theme per child element, in document order. Only while the
  // skin has no active theme: otherwise raises EInvalidOperation "TKVXSkinThemes.Load". A list that
  // Add could not have made raises EInvalidOperation and keeps the themes held: a name CheckName
  // refuses, two names that SameName takes for one, no theme marked as default.
  void Load(const TZRLXMLNode* ANode);
  // One "theme" child per theme, in list order.
  void Save(TZRLXMLNode* ANode) const;

 private:
  TKVXSkinTheme* FindDefault() const;
  bool IsNamedByOther(std::u16string_view AFileName, const TKVXSkinTheme* AExcept) const;

  TOwned<TZRLObjectList<TKVXSkinTheme>> FList;
  TKVXSkin* FSkin;
};

// The built-in default theme's life, run by the skin model's start and end.
void InitializeSkinThemes();
void FinalizeSkinThemes();
