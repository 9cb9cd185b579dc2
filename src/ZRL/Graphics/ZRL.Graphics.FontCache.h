#pragma once
// The process's fonts by full description and target DPI, so that controls drawn at several DPIs
// share one font per description; and, per installed family, the characters it covers and its
// PANOSE classification, gathered once in the background for the font list and for substitute
// fonts. Call from the main thread; the background loader is the only other thread involved.

#include <array>
#include <cstdint>

#include "Platform/Graphics/FontFamilies.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Generics.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Object.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

// The key of a cached font.
struct TZRLFontData {
  TFontCharset Charset = DEFAULT_CHARSET;
  // Negative: the character height, positive: the cell height, in pixels at 96 DPI.
  int32_t Height = 0;
  int32_t Orientation = 0;  // tenths of a degree
  TFontPitch Pitch = fpDefault;
  TFontQuality Quality = fqDefault;
  TFontStyles Style;
  int32_t TargetDPI = 0;  // 0 or 96: not scaled
  UnicodeString Name;
};

// Names are equal ignoring case, and hash so too: names that differ only in case share an entry.
template <>
struct TDefaultComparison<TZRLFontData> {
  static bool Equals(const TZRLFontData& ALeft, const TZRLFontData& ARight);
  // The Bob Jenkins hash of the fixed-size fields, then of the upper-cased name's UTF-8 bytes.
  static int32_t GetHashCode(const TZRLFontData& AValue);
};

class TZRLFontDataComparer : public TInterfacedObject, public virtual IEqualityComparer<TZRLFontData> {
  ZRL_CLASS(TZRLFontDataComparer, TInterfacedObject)

 public:
  using TObject::Equals;
  using TObject::GetHashCode;

  bool Equals(const TZRLFontData& ALeft, const TZRLFontData& ARight) override;
  int32_t GetHashCode(const TZRLFontData& AValue) override;
};

// The characters a font family covers and its PANOSE classification.
class TZRLFontGlyphSet : public TObject {
  ZRL_CLASS(TZRLFontGlyphSet, TObject)

 public:
  // A family without coverage data covers nothing; any other also covers U+0000..U+00FF and the
  // symbol area U+F000..U+F0FF.
  explicit TZRLFontGlyphSet(const TFontFamilyInfo& AFamily);

  const std::array<uint8_t, 10>& Panose() const noexcept { return FPanose; }
  bool Contains(Char W) const noexcept { return FSet.test(W); }
  // The sum of the squared differences of the ten PANOSE bytes.
  int32_t GetPanoseDistance(const TZRLFontGlyphSet* ASet) const noexcept;

 private:
  std::array<uint8_t, 10> FPanose{};
  TFontCoverage FSet;
};

// A cached font: the font (owned) and the glyph set of its name (shared with the cache).
class TZRLFontInfo : public TObject {
  ZRL_CLASS(TZRLFontInfo, TObject)

 public:
  // Takes over AFont, which must be a font handle nobody else owns.
  TZRLFontInfo(HFONT AFont, TZRLFontGlyphSet* AGlyphSet);

  TFont* Font() const noexcept { return FFont.get(); }
  TZRLFontGlyphSet* GlyphSet() const noexcept { return FGlyphSet; }
  // Gives AFont a handle of the cached font's description unless it has that description already.
  void AssignTo(TFont* AFont) const;

 private:
  TOwned<TFont> FFont;
  TZRLFontGlyphSet* FGlyphSet;
};

class TZRLFontCache {
 public:
  // The cached info of the key, made on the first request. Never waits for the loader.
  static TZRLFontInfo* GetInfo(const TZRLFontData& AFontData);
  static TZRLFontInfo* GetInfo(std::u16string_view AName, TFontStyles AStyle, int32_t AHeight, int32_t ATargetDPI,
                               TFontQuality AQuality);
  // The info of AFont's description (not scaled).
  static TZRLFontInfo* GetInfo(TFont* AFont);
  // Every family name the cache knows, once the loader has finished: it is started here when it
  // has not started yet.
  static void EnumFonts(const TZRLStringEnumProc& AProc);
  // The font of AFontInfo's description in the family that covers ACharacter and is closest to
  // AFontInfo's by PANOSE (the first found among equals); nullptr when no family covers it. Waits
  // for the loader as EnumFonts does. DC is not used.
  static TZRLFontInfo* GetSubstituteFont(HDC DC, const TZRLFontInfo* AFontInfo, Char ACharacter);
};

// The unit's start: the cache, and the loader's start once the program's first frame is on the screen.
void InitializeFontCache();
// The unit's end: drops a loader start still pending, cancels a running loader and waits for it,
// and frees every info, font and glyph set.
void FinalizeFontCache();
