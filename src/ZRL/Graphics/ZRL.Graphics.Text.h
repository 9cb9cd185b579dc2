#pragma once
// The library's text helpers on a device context: measuring with the italic overhang, text output
// with alignment and an end ellipsis, highlighted runs, and the DrawText entry that takes the
// single ExtTextOut path whenever the text needs no line breaking or prefixes.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Classes/Alignment.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Types.h"

// What a cut text ends in: U+2026.
inline constexpr std::u16string_view zrEndEllipsis = u"\u2026";

// The extent of the part of [AStartIndex, AStartIndex + ALength) (1-based) that lies inside the
// text; 0 x 0 when no part does. An italic font adds tmAveCharWidth div 2 to the width.
void zrTextSize(HDC DC, std::u16string_view AText, int32_t AStartIndex, int32_t ALength, TSize& ASize);
// The same on the measure canvas with AFont selected for the call.
void zrTextSize(TFont* AFont, std::u16string_view AText, int32_t AStartIndex, int32_t ALength, TSize& ASize);
// The height of "Qq".
int32_t zrTextHeight(HDC DC);
int32_t zrTextHeight(TFont* AFont);
// The size DrawText gives the text laid out with AFlags in AMaxWidth (plus the italic overhang).
void zrCalcTextSize(HDC DC, std::u16string_view AText, uint32_t AFlags, int32_t AMaxWidth, TSize& ASize);
void zrCalcTextSize(TFont* AFont, std::u16string_view AText, uint32_t AFlags, int32_t AMaxWidth, TSize& ASize);

// DrawText for text with a CR, word breaking, tabs, prefixes or the other flags only it knows;
// zrDrawAlignedText (one ExtTextOut) for the rest. Nothing for an empty R.
void zrDrawText(HDC DC, std::u16string_view AText, const TRect& R, uint32_t AFlags);
// The text aligned in R and clipped to it, cut with the end ellipsis when asked and too wide;
// APreventTopLeftExceed keeps it from starting left of or above R.
void zrDrawAlignedText(HDC DC, std::u16string_view AText, const TRect& R, TAlignment AHorzAlignment,
                       TVerticalAlignment AVertAlignment, bool AEndEllipsis, bool APreventTopLeftExceed = false);
// As zrDrawAlignedText, with characters [AHighlightStart, AHighlightFinish) (0-based) on a fill of
// AHighlightColor in AHighlightTextColor. The DC's clip and text colour are as they were after.
void zrDrawHighlightedText(HDC DC, std::u16string_view AText, const TRect& R, TAlignment AHorzAlignment,
                           TVerticalAlignment AVertAlignment, bool AEndEllipsis, int32_t AHighlightStart,
                           int32_t AHighlightFinish, TColor AHighlightColor, TColor AHighlightTextColor);
// ExtTextOut of the whole text at (X, Y) with the ETO_ options and no rectangle.
void zrTextOut(HDC DC, int32_t X, int32_t Y, std::u16string_view AText, uint32_t AOptions);

// The laid-out texts of a list's cells, each shaped once and kept: a cell drawn again with the same
// text, font and width shapes and measures nothing, its end ellipsis included. An entry is found by
// what decides its layout (the text, the font and, for a text cut with the ellipsis, the width it
// was cut to); a text that fits serves every width it fits. A cell (an owner and a part of it, a
// list's node and column) remembers the entry it drew last, so that the entry goes when the cell
// draws another text and no other cell shows it, and Forget drops what an owner that goes left.
// Bounded: the least recently used entry goes first. Main thread only, as all text is.
class TZRLTextLayoutCache {
 public:
  static constexpr size_t kDefaultCapacity = 512;

  explicit TZRLTextLayoutCache(size_t ACapacity = kDefaultCapacity);
  ~TZRLTextLayoutCache();
  TZRLTextLayoutCache(const TZRLTextLayoutCache&) = delete;
  TZRLTextLayoutCache& operator=(const TZRLTextLayoutCache&) = delete;

  // What zrDrawAlignedText(DC, AText, R, AHorzAlignment, AVertAlignment, true) draws, from the
  // entry of AText in the DC's font (made when there is none) for the cell (AOwner, APart).
  void DrawAligned(HDC DC, const void* AOwner, int32_t APart, std::u16string_view AText, const TRect& R,
                   TAlignment AHorzAlignment, TVerticalAlignment AVertAlignment);
  // The cells of AOwner are no more: their records go (the entries stay while the bound allows).
  void Forget(const void* AOwner);
  // Everything goes: a new font or DPI.
  void Clear();

  size_t Count() const noexcept { return FEntries.size(); }
  size_t Capacity() const noexcept { return FCapacity; }
  // The cells that remember an entry.
  size_t CellCount() const noexcept { return FCells.size(); }
  // Draws served by a kept entry, and entries made (each one text shaped).
  uint64_t Hits() const noexcept { return FHits; }
  uint64_t Misses() const noexcept { return FMisses; }

 private:
  struct TEntry;
  struct TKey {
    std::u16string_view Text;
    const void* Font = nullptr;
    int32_t CutWidth = -1;  // -1: not cut
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    size_t operator()(const TKey& AKey) const noexcept;
  };
  struct TCell {
    const void* Owner = nullptr;
    int32_t Part = 0;
    bool operator==(const TCell&) const = default;
  };
  // By owner, then part: an owner's cells lie side by side.
  struct TCellOrder {
    bool operator()(const TCell& A, const TCell& B) const noexcept;
  };
  using TEntries = std::list<TEntry>;

  TEntry* Find(const TKey& AKey);
  TEntry& Make(HDC DC, std::u16string_view AText, const void* AFont, int32_t AWidth);
  int32_t EllipsisWidth(HDC DC, const void* AFont);
  void Attach(const TCell& ACell, TEntry& AEntry);
  // The cell no longer shows AEntry, which goes when no other cell does.
  void Detach(const TCell& ACell, TEntry& AEntry);
  void Erase(TEntries::iterator AEntry);

  size_t FCapacity;
  // The most recently used first.
  TEntries FEntries;
  std::unordered_map<TKey, TEntries::iterator, TKeyHash> FIndex;
  std::map<TCell, TEntry*, TCellOrder> FCells;
  std::unordered_map<const void*, int32_t> FEllipsisWidths;
  uint64_t FHits = 0;
  uint64_t FMisses = 0;
};
