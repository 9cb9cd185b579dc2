/*
 * Lists font families with their character coverage and PANOSE bytes, and finds the family a name
 * is drawn with. Faces come from fontconfig and are grouped by family name; each group is folded
 * into one TFontFamilyInfo, with FreeType used to read the OS/2 table. Both queries first look at
 * a replacement list kept under a lock, and while one is set fontconfig is not asked. The grouped
 * face pointers belong to the font set, so the set must outlive the grouping.
 */
#include "Platform/Graphics/FontFamilies.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"

namespace {

// ---- The test seam ----

struct TReplacedFamilies {
  std::mutex Lock;
  std::optional<std::vector<TFontFamilyInfo>> Families;
};

TReplacedFamilies& Replaced() {
  static TReplacedFamilies replaced;
  return replaced;
}

// Copies the list out, so the caller's callback runs without the lock; a callback that itself
// called FindFontFamily would otherwise block on it.
std::optional<std::vector<TFontFamilyInfo>> ReplacedFamilies() {
  TReplacedFamilies& replaced = Replaced();
  const std::lock_guard lock(replaced.Lock);
  return replaced.Families;
}

// ---- fontconfig and FreeType ----

struct TPatternFree {
  void operator()(FcPattern* P) const noexcept { FcPatternDestroy(P); }
};
struct TObjectSetFree {
  void operator()(FcObjectSet* S) const noexcept { FcObjectSetDestroy(S); }
};
struct TFontSetFree {
  void operator()(FcFontSet* S) const noexcept { FcFontSetDestroy(S); }
};
using TPattern = std::unique_ptr<FcPattern, TPatternFree>;
using TFontSet = std::unique_ptr<FcFontSet, TFontSetFree>;

// Takes the first family name of a face, so a face with several names is grouped under that one.
// The string belongs to the pattern and is copied.
std::string FamilyOf(const FcPattern* AFace) {
  FcChar8* family = nullptr;
  if (FcPatternGetString(AFace, FC_FAMILY, 0, &family) != FcResultMatch || !family) return {};
  return reinterpret_cast<const char*>(family);
}

// The scalable faces of the family AFamily, or all of them for nullptr.
TFontSet ListFaces(const char* AFamily) {
  const TPattern pattern(FcPatternCreate());
  if (!pattern) return nullptr;
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  if (AFamily) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(AFamily));
  const std::unique_ptr<FcObjectSet, TObjectSetFree> objects(
      FcObjectSetBuild(FC_FAMILY, FC_CHARSET, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr));
  if (!objects) return nullptr;
  return TFontSet(FcFontList(nullptr, pattern.get(), objects.get()));
}

void AddCoverage(const FcPattern* AFace, TFontCoverage& ACoverage, bool& AFound) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(AFace, FC_CHARSET, 0, &charset) != FcResultMatch || !charset) return;
  AFound = true;
  FcChar32 map[FC_CHARSET_MAP_SIZE];
  // Pages at 0x10000 and above are left out, because the bitset ends there.
  FcChar32 next = 0;
  for (FcChar32 page = FcCharSetFirstPage(charset, map, &next); page != FC_CHARSET_DONE && page < 0x10000;
       page = FcCharSetNextPage(charset, map, &next)) {
    // A page is 256 characters in eight 32-bit words: on page 0x0400, word 2 and bit 5 stand for
    // 0x0400 + 69 = 0x0445.
    for (int32_t word = 0; word < FC_CHARSET_MAP_SIZE; ++word)
      for (int32_t bit = 0; bit < 32; ++bit)
        if (map[word] & (FcChar32{1} << bit)) ACoverage.set(page + static_cast<FcChar32>(word * 32 + bit));
  }
}

// How far a face is from the family's upright regular face.
int32_t RegularDistance(const FcPattern* AFace) {
  int32_t weight = FC_WEIGHT_REGULAR;
  int32_t slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(AFace, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(AFace, FC_SLANT, 0, &slant);
  // The 1000 makes slant outweigh weight: an upright bold face scores 200 - 80 = 120, a regular
  // italic one 1000, so the bold one counts as nearer.
  return std::abs(weight - FC_WEIGHT_REGULAR) + (slant != FC_SLANT_ROMAN ? 1000 : 0);
}

std::array<uint8_t, 10> ReadPanose(FT_Library ALibrary, const FcPattern* AFace) {
  std::array<uint8_t, 10> panose{};
  FcChar8* file = nullptr;
  int32_t index = 0;
  if (!ALibrary || FcPatternGetString(AFace, FC_FILE, 0, &file) != FcResultMatch || !file) return panose;
  FcPatternGetInteger(AFace, FC_INDEX, 0, &index);
  FT_Face face = nullptr;
  if (FT_New_Face(ALibrary, reinterpret_cast<const char*>(file), index, &face) != 0) return panose;
  // FreeType marks a missing OS/2 table with version 0xFFFF. The table belongs to the face, so its
  // bytes are copied before FT_Done_Face.
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF)
    std::copy(std::begin(os2->panose), std::end(os2->panose), panose.begin());
  FT_Done_Face(face);
  return panose;
}

// One FreeType library per enumeration: FreeType libraries are not shared between threads.
class TFreeType {
 public:
  TFreeType() {
    if (FT_Init_FreeType(&FLibrary) != 0) FLibrary = nullptr;
  }
  ~TFreeType() {
    if (FLibrary) FT_Done_FreeType(FLibrary);
  }
  TFreeType(const TFreeType&) = delete;
  TFreeType& operator=(const TFreeType&) = delete;
  FT_Library Library() const noexcept { return FLibrary; }

 private:
  FT_Library FLibrary = nullptr;
};

// The family made of AFaces (all of one family).
TFontFamilyInfo DescribeFamily(FT_Library ALibrary, const std::string& AName, const std::vector<const FcPattern*>& AFaces) {
  TFontFamilyInfo family;
  family.Name = UTF8ToString(AName);
  auto coverage = std::make_shared<TFontCoverage>();
  bool found = false;
  const FcPattern* regular = nullptr;
  for (const FcPattern* face : AFaces) {
    AddCoverage(face, *coverage, found);
    // On a tie the earlier face stays, since only a smaller distance replaces it.
    if (!regular || RegularDistance(face) < RegularDistance(regular)) regular = face;
  }
  // Without any character set the coverage stays null, which differs from a coverage with no bit
  // set.
  if (found) family.Coverage = std::move(coverage);
  if (regular) family.Panose = ReadPanose(ALibrary, regular);
  return family;
}

// The installed faces grouped by family, families by name.
std::map<std::string, std::vector<const FcPattern*>> GroupFaces(const FcFontSet* AFaces) {
  std::map<std::string, std::vector<const FcPattern*>> families;
  if (!AFaces) return families;
  for (int32_t i = 0; i < AFaces->nfont; ++i)
    if (std::string name = FamilyOf(AFaces->fonts[i]); !name.empty()) families[std::move(name)].push_back(AFaces->fonts[i]);
  return families;
}

// The name of the family fontconfig draws AName with.
std::string SubstituteFamily(const std::string& AName) {
  const TPattern pattern(FcPatternCreate());
  if (!pattern) return {};
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(AName.c_str()));
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // Both substitutions have to run before FcFontMatch, which expects the configuration's rules and
  // the defaults to be filled in.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const TPattern match(FcFontMatch(nullptr, pattern.get(), &result));
  return match ? FamilyOf(match.get()) : std::string();
}

}  // namespace

void EnumFontFamilies(const TFontFamilyProc& AProc) {
  if (auto families = ReplacedFamilies()) {
    for (const TFontFamilyInfo& family : *families)
      if (!AProc(family)) return;
    return;
  }
  const TFontSet faces = ListFaces(nullptr);
  const TFreeType freeType;
  for (const auto& [name, familyFaces] : GroupFaces(faces.get()))
    if (!AProc(DescribeFamily(freeType.Library(), name, familyFaces))) return;
}

TFontFamilyInfo FindFontFamily(std::u16string_view AName) {
  {
    // The inner block gives the lock back before the fontconfig lookup starts.
    TReplacedFamilies& replaced = Replaced();
    const std::lock_guard lock(replaced.Lock);
    if (replaced.Families) {
      for (const TFontFamilyInfo& family : *replaced.Families)
        if (AnsiSameUpperCase(family.Name, AName)) return family;
      return TFontFamilyInfo{UnicodeString(AName), nullptr, {}};
    }
  }
  std::string name = UTF8Encode(AName);
  TFontSet faces = ListFaces(name.c_str());
  // Nothing is installed under that name, so the faces of fontconfig's substitute are listed, and
  // the answer then carries the substitute's name instead of AName.
  if (!faces || faces->nfont == 0) {
    name = SubstituteFamily(name);
    if (name.empty()) return TFontFamilyInfo{UnicodeString(AName), nullptr, {}};
    faces = ListFaces(name.c_str());
  }
  const auto grouped = GroupFaces(faces.get());
  if (grouped.empty()) return TFontFamilyInfo{UnicodeString(AName), nullptr, {}};
  const TFreeType freeType;
  // A face can match by a name other than its first, so several groups may come back; the first in
  // name order is taken.
  return DescribeFamily(freeType.Library(), grouped.begin()->first, grouped.begin()->second);
}

void ReplaceFontFamilies(std::vector<TFontFamilyInfo> AFamilies) {
  TReplacedFamilies& replaced = Replaced();
  const std::lock_guard lock(replaced.Lock);
  replaced.Families = std::move(AFamilies);
}

void RestoreFontFamilies() {
  TReplacedFamilies& replaced = Replaced();
  const std::lock_guard lock(replaced.Lock);
  replaced.Families.reset();
}
