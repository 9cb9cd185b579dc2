/*
 * Measures and draws text on a GDI device context and keeps shaped texts for the cells of lists.
 * The drawing functions choose between DrawText, which knows line breaks and prefixes, and a
 * single clipped ExtTextOut whose text and position LayOut works out. The cache links three
 * containers: a list of entries in order of use, a hash index whose keys view the entries' own
 * strings, and an ordered map from cells to the entry each drew last. DrawAligned finds or makes
 * an entry and attaches the cell; Detach, Erase and Forget keep both ends of these links in step.
 */
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <utility>

#include "Platform/Graphics/Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"

namespace {

// The overhang GDI leaves out of an italic font's extents.
int32_t ItalicOverhang(HDC DC) {
  TEXTMETRIC tm;
  // Also 0 when GetTextMetrics fails, so callers add the result without a check. An average width
  // of 7 gives 3.
  return GetTextMetrics(DC, tm) && tm.tmItalic ? tm.tmAveCharWidth / 2 : 0;
}

// Where zrDrawAlignedText puts the text: what is drawn (cut with the ellipsis when asked), how many
// characters of the original it keeps, its size and top-left.
struct TAlignedText {
  UnicodeString Text;
  // Leaves the ellipsis out: a text cut after five characters has Kept 5 while Text holds six.
  int32_t Kept = 0;
  TSize Size;
  TPoint Position;
};

// Where text of ASize stands in R, aligned.
TPoint AlignedPosition(const TSize& ASize, const TRect& R, TAlignment AHorzAlignment, TVerticalAlignment AVertAlignment,
                       bool APreventTopLeftExceed) {
  // With R from 10 to 110, a text 30 wide starts at 80 on the right and at (10 + 110 - 30) / 2 =
  // 45 in the centre.
  int32_t x = AHorzAlignment == taRightJustify ? R.Right - ASize.cx
              : AHorzAlignment == taCenter     ? (R.Left + R.Right - ASize.cx) / 2
                                               : R.Left;
  int32_t y = AVertAlignment == taAlignBottom      ? R.Bottom - ASize.cy
              : AVertAlignment == taVerticalCenter ? (R.Top + R.Bottom - ASize.cy) / 2
                                                   : R.Top;
  // A text larger than R starts before its edge when right, bottom or centre aligned, and clipping
  // hides its beginning. These limits show the beginning instead.
  if (APreventTopLeftExceed) {
    x = std::max(x, R.Left);
    y = std::max(y, R.Top);
  }
  return TPoint(x, y);
}

TAlignedText LayOut(HDC DC, std::u16string_view AText, const TRect& R, TAlignment AHorzAlignment,
                    TVerticalAlignment AVertAlignment, bool AEndEllipsis, bool APreventTopLeftExceed) {
  TAlignedText result;
  result.Text = AText;
  result.Kept = static_cast<int32_t>(AText.size());
  zrTextSize(DC, AText, 1, result.Kept, result.Size);
  if (AEndEllipsis && R.Width() < result.Size.cx) {
    TSize ellipsis;
    zrTextSize(DC, zrEndEllipsis, 1, static_cast<int32_t>(zrEndEllipsis.size()), ellipsis);
    int32_t fit = 0;
    TSize ignored;
    // With R 100 wide and an ellipsis of 12 the text may take 88. When R is narrower than the
    // ellipsis the limit is 0 rather than negative.
    GetTextExtentExPoint(DC, AText, std::max(0, R.Width() - ellipsis.cx), &fit, nullptr, ignored);
    result.Kept = fit;
    result.Text = UnicodeString(AText.substr(0, fit)) + UnicodeString(zrEndEllipsis);
    // Alignment needs the width of what is drawn, so the cut text replaces the first measurement.
    zrTextSize(DC, result.Text, 1, static_cast<int32_t>(result.Text.size()), result.Size);
  }
  result.Position = AlignedPosition(result.Size, R, AHorzAlignment, AVertAlignment, APreventTopLeftExceed);
  return result;
}

void DrawLaidOut(HDC DC, const TAlignedText& AText, const TRect& R) {
  ExtTextOut(DC, AText.Position.X, AText.Position.Y, ETO_CLIPPED, &R, AText.Text, nullptr);
}

bool HasCR(std::u16string_view AText) { return AText.find(u'\r') != std::u16string_view::npos; }

}  // namespace

void zrTextSize(HDC DC, std::u16string_view AText, int32_t AStartIndex, int32_t ALength, TSize& ASize) {
  ASize = TSize();
  // Only the part inside the text counts, whatever the start and length say.
  const int64_t first = std::max<int64_t>(AStartIndex, 1);
  // Summed in 64 bits, so a large length cannot overflow. last lies one past the end: in a text of
  // 5, start 4 and length 10 give first 4 and last 6, two characters from offset 3.
  const int64_t last = std::min<int64_t>(int64_t{AStartIndex} + ALength, static_cast<int64_t>(AText.size()) + 1);
  if (last <= first) return;
  GetTextExtentPoint32(DC, AText.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first)), ASize);
  ASize.cx += ItalicOverhang(DC);
}

void zrTextSize(TFont* AFont, std::u16string_view AText, int32_t AStartIndex, int32_t ALength, TSize& ASize) {
  zrMeasureWithFont(AFont->Handle(), [&](HDC ADC) { zrTextSize(ADC, AText, AStartIndex, ALength, ASize); });
}

int32_t zrTextHeight(HDC DC) {
  TSize size;
  zrTextSize(DC, u"Qq", 1, 2, size);
  return size.cy;
}

int32_t zrTextHeight(TFont* AFont) {
  int32_t height = 0;
  zrMeasureWithFont(AFont->Handle(), [&](HDC ADC) { height = zrTextHeight(ADC); });
  return height;
}

void zrCalcTextSize(HDC DC, std::u16string_view AText, uint32_t AFlags, int32_t AMaxWidth, TSize& ASize) {
  // DT_CALCRECT makes DrawText fit r to the text instead of drawing; the 2 is just a starting
  // height.
  TRect r(0, 0, AMaxWidth, 2);
  DrawText(DC, AText, r, AFlags | DT_CALCRECT);
  r.Right += ItalicOverhang(DC);
  ASize = r.Size();
}

void zrCalcTextSize(TFont* AFont, std::u16string_view AText, uint32_t AFlags, int32_t AMaxWidth, TSize& ASize) {
  zrMeasureWithFont(AFont->Handle(), [&](HDC ADC) { zrCalcTextSize(ADC, AText, AFlags, AMaxWidth, ASize); });
}

void zrDrawText(HDC DC, std::u16string_view AText, const TRect& R, uint32_t AFlags) {
  if (R.IsEmpty()) return;
  const bool cr = HasCR(AText);
  const bool needsDrawText =
      cr || (AFlags & (DT_WORDBREAK | DT_EXPANDTABS | DT_EXTERNALLEADING | DT_HIDEPREFIX | DT_PREFIXONLY)) != 0 ||
      ((AFlags & DT_NOPREFIX) == 0 && AText.find(u'&') != std::u16string_view::npos);
  if (needsDrawText) {
    // DrawText honours DT_VCENTER and DT_BOTTOM only together with DT_SINGLELINE.
    if ((AFlags & DT_WORDBREAK) == 0 && !cr) AFlags |= DT_SINGLELINE;
    TRect r = R;
    DrawText(DC, AText, r, AFlags);
    return;
  }
  // Right wins over centre, and bottom over vertical centre, when both bits are set. DT_LEFT and
  // DT_TOP are 0, so they can only be the fallback.
  const TAlignment horizontal = (AFlags & DT_RIGHT) ? taRightJustify : (AFlags & DT_CENTER) ? taCenter : taLeftJustify;
  const TVerticalAlignment vertical = (AFlags & DT_BOTTOM)    ? taAlignBottom
                                      : (AFlags & DT_VCENTER) ? taVerticalCenter
                                                              : taAlignTop;
  zrDrawAlignedText(DC, AText, R, horizontal, vertical, (AFlags & DT_END_ELLIPSIS) != 0, false);
}

void zrDrawAlignedText(HDC DC, std::u16string_view AText, const TRect& R, TAlignment AHorzAlignment,
                       TVerticalAlignment AVertAlignment, bool AEndEllipsis, bool APreventTopLeftExceed) {
  if (R.IsEmpty() || !RectVisible(DC, R) || AText.empty()) return;
  if (HasCR(AText)) {
    const uint32_t horizontal = AHorzAlignment == taRightJustify ? DT_RIGHT
                                : AHorzAlignment == taCenter     ? DT_CENTER
                                                                 : DT_LEFT;
    const uint32_t vertical = AVertAlignment == taAlignBottom      ? DT_BOTTOM
                              : AVertAlignment == taVerticalCenter ? DT_VCENTER
                                                                   : DT_TOP;
    TRect r = R;
    DrawText(DC, AText, r, horizontal | vertical | (AEndEllipsis ? uint32_t{DT_END_ELLIPSIS} : 0u));
    return;
  }
  // The position is R's corner whatever the text's size, so this case needs no measuring.
  if (AHorzAlignment == taLeftJustify && AVertAlignment == taAlignTop && !AEndEllipsis) {
    ExtTextOut(DC, R.Left, R.Top, ETO_CLIPPED, &R, AText, nullptr);
    return;
  }
  DrawLaidOut(DC, LayOut(DC, AText, R, AHorzAlignment, AVertAlignment, AEndEllipsis, APreventTopLeftExceed), R);
}

void zrDrawHighlightedText(HDC DC, std::u16string_view AText, const TRect& R, TAlignment AHorzAlignment,
                           TVerticalAlignment AVertAlignment, bool AEndEllipsis, int32_t AHighlightStart,
                           int32_t AHighlightFinish, TColor AHighlightColor, TColor AHighlightTextColor) {
  if (AHighlightStart >= AHighlightFinish) {
    zrDrawAlignedText(DC, AText, R, AHorzAlignment, AVertAlignment, AEndEllipsis, false);
    return;
  }
  // Both passes below draw this one layout, so the highlighted characters line up with the rest.
  const TAlignedText text = LayOut(DC, AText, R, AHorzAlignment, AVertAlignment, AEndEllipsis, false);
  TSize before, through;
  zrTextSize(DC, text.Text, 1, AHighlightStart, before);
  // The highlight stops at the kept characters: for 2 to 10 in a text cut to 6, before measures
  // two characters and through measures six, which leaves the ellipsis outside.
  zrTextSize(DC, text.Text, 1, std::min(AHighlightFinish, text.Kept), through);
  const TRect highlight(text.Position.X + before.cx, R.Top, text.Position.X + through.cx, R.Bottom);

  const int32_t saved = SaveDC(DC);
  // Puts the clip back if drawing throws. A Saved of 0 means there is nothing to restore.
  struct TRestoreDC {
    HDC DC;
    int32_t Saved;
    ~TRestoreDC() {
      if (Saved) RestoreDC(DC, Saved);
    }
  } restoreDC{DC, saved};
  ExcludeClipRect(DC, highlight.Left, highlight.Top, highlight.Right, highlight.Bottom);
  DrawLaidOut(DC, text, R);
  // The second pass draws inside the area just excluded, so the clip has to be back first. The
  // exchange keeps the destructor from restoring twice.
  RestoreDC(DC, std::exchange(restoreDC.Saved, 0));

  if (highlight.IsEmpty()) return;
  TZRLClipGuard clip(DC);
  if (!zrIntersectClipRect(DC, highlight)) return;
  zrFillRect(DC, highlight, AHighlightColor);
  // SetTextColor returns the colour it replaces, so building the guard both sets the new colour
  // and remembers the old one.
  struct TRestoreColor {
    HDC DC;
    TColor Old;
    ~TRestoreColor() { SetTextColor(DC, Old); }
  } restoreColor{DC, SetTextColor(DC, ColorToRGB(AHighlightTextColor))};
  DrawLaidOut(DC, text, R);
}

void zrTextOut(HDC DC, int32_t X, int32_t Y, std::u16string_view AText, uint32_t AOptions) {
  ExtTextOut(DC, X, Y, AOptions, nullptr, AText, nullptr);
}

// ---- TZRLTextLayoutCache ----

struct TZRLTextLayoutCache::TEntry {
  // The index key views this string, so it must not change while the entry is in FIndex. List
  // nodes do not move, which keeps the view valid.
  std::u16string Text;
  const void* Font = nullptr;
  int32_t CutWidth = -1;
  // What is drawn: the text, or its start and the ellipsis; Size as zrTextSize measures that.
  TShapedText Shown;
  TSize Size;
  // The cells that drew it last.
  std::vector<TCell> Cells;
  // The entry's own place in the list, so that moving or erasing it needs no search.
  TEntries::iterator Self;

  TKey Key() const { return {Text, Font, CutWidth}; }
  // Whether it is what a rectangle AWidth wide shows of AText in AFont.
  bool Serves(std::u16string_view AText, const void* AFont, int32_t AWidth) const {
    // Compared as bytes: char16_t's traits compare unit by unit, several times slower.
    return Font == AFont && (CutWidth < 0 ? Size.cx <= AWidth : CutWidth == AWidth) && Text.size() == AText.size() &&
           std::memcmp(Text.data(), AText.data(), AText.size() * sizeof(char16_t)) == 0;
  }
};

namespace {

// A cell is recorded only while the records stay within this many an entry: many cells showing one
// text (a column of "True") share its entry without growing the records past the bound.
constexpr size_t kCellRecordsPerEntry = 4;

}  // namespace

size_t TZRLTextLayoutCache::TKeyHash::operator()(const TKey& AKey) const noexcept {
  const size_t text = std::hash<std::u16string_view>()(AKey.Text);
  return text ^ (std::hash<const void*>()(AKey.Font) * 31 + static_cast<size_t>(AKey.CutWidth) * 131);
}

bool TZRLTextLayoutCache::TCellOrder::operator()(const TCell& A, const TCell& B) const noexcept {
  // std::less orders unrelated pointers, which the plain operator does not promise.
  if (A.Owner != B.Owner) return std::less<const void*>()(A.Owner, B.Owner);
  return A.Part < B.Part;
}

// At least 1, since Make returns an entry that must survive its own trimming.
TZRLTextLayoutCache::TZRLTextLayoutCache(size_t ACapacity) : FCapacity(std::max<size_t>(ACapacity, 1)) {}

TZRLTextLayoutCache::~TZRLTextLayoutCache() = default;

void TZRLTextLayoutCache::DrawAligned(HDC DC, const void* AOwner, int32_t APart, std::u16string_view AText,
                                      const TRect& R, TAlignment AHorzAlignment, TVerticalAlignment AVertAlignment) {
  if (R.IsEmpty() || !RectVisible(DC, R) || AText.empty()) return;
  if (HasCR(AText)) {
    zrDrawAlignedText(DC, AText, R, AHorzAlignment, AVertAlignment, true);
    return;
  }
  const void* font = TextFontIdentity(DC);
  const TCell cell{AOwner, APart};
  TEntry* entry = nullptr;
  // A cell drawn again unchanged finds its entry here without hashing the text.
  if (const auto record = FCells.find(cell); record != FCells.end()) {
    if (record->second->Serves(AText, font, R.Width()))
      entry = record->second;
    else
      Detach(cell, *record->second);  // the cell's text, font or width changed
  }
  if (!entry) {
    // The uncut entry serves every width from its own up, a cut one just its exact width: a text
    // 80 wide has one entry for cells of 80 and more, and another for each narrower width.
    entry = Find({AText, font, -1});
    if (entry && !entry->Serves(AText, font, R.Width())) entry = nullptr;
    if (!entry) entry = Find({AText, font, R.Width()});
  }
  if (entry) {
    ++FHits;
    // splice moves the node itself, so the iterators in FIndex and Self stay valid.
    FEntries.splice(FEntries.begin(), FEntries, entry->Self);
  } else {
    ++FMisses;
    entry = &Make(DC, AText, font, R.Width());
  }
  Attach(cell, *entry);
  const TPoint position = AlignedPosition(entry->Size, R, AHorzAlignment, AVertAlignment, false);
  if (!entry->Shown.Draw(DC, position.X, position.Y, R)) zrDrawAlignedText(DC, AText, R, AHorzAlignment, AVertAlignment, true);
}

TZRLTextLayoutCache::TEntry* TZRLTextLayoutCache::Find(const TKey& AKey) {
  const auto found = FIndex.find(AKey);
  return found == FIndex.end() ? nullptr : &*found->second;
}

TZRLTextLayoutCache::TEntry& TZRLTextLayoutCache::Make(HDC DC, std::u16string_view AText, const void* AFont,
                                                       int32_t AWidth) {
  // As zrDrawAlignedText lays it out (LayOut), from one shaping of the text.
  TShapedText whole;
  whole.Shape(DC, AText);
  const int32_t overhang = ItalicOverhang(DC);
  TEXTMETRIC tm;
  GetTextMetrics(DC, tm);
  // Goes in at the front, while trimming takes entries from the back, so the new entry is not the
  // one dropped.
  FEntries.emplace_front();
  TEntry& entry = FEntries.front();
  entry.Self = FEntries.begin();
  entry.Text.assign(AText);
  entry.Font = AFont;
  entry.Size = TSize(whole.Width() + overhang, tm.tmHeight);
  if (AWidth < entry.Size.cx) {
    const int32_t fit = whole.Fit(std::max(0, AWidth - EllipsisWidth(DC, AFont)));
    entry.CutWidth = AWidth;
    entry.Shown.Shape(DC, std::u16string(AText.substr(0, static_cast<size_t>(fit))) + std::u16string(zrEndEllipsis));
    entry.Size.cx = entry.Shown.Width() + overhang;
  } else {
    entry.Shown = std::move(whole);
  }
  // Indexed only now that text, font and cut width are final, because the key is made of them.
  FIndex.emplace(entry.Key(), entry.Self);
  while (FEntries.size() > FCapacity) Erase(std::prev(FEntries.end()));
  return entry;
}

int32_t TZRLTextLayoutCache::EllipsisWidth(HDC DC, const void* AFont) {
  const auto [found, made] = FEllipsisWidths.try_emplace(AFont, 0);
  if (made) {
    TSize size;
    zrTextSize(DC, zrEndEllipsis, 1, static_cast<int32_t>(zrEndEllipsis.size()), size);
    found->second = size.cx;
  }
  return found->second;
}

void TZRLTextLayoutCache::Attach(const TCell& ACell, TEntry& AEntry) {
  // DrawAligned has already detached a cell whose entry no longer serves it, so a record found
  // here points to AEntry.
  const auto [record, made] = FCells.try_emplace(ACell, &AEntry);
  if (!made) return;  // already this entry's
  // With a capacity of 512 the bound is 2048 records. Beyond it the new record is taken back, and
  // the entry is drawn without remembering the cell.
  if (FCells.size() > kCellRecordsPerEntry * FCapacity) {
    FCells.erase(record);
    return;
  }
  AEntry.Cells.push_back(ACell);
}

void TZRLTextLayoutCache::Detach(const TCell& ACell, TEntry& AEntry) {
  FCells.erase(ACell);
  std::erase(AEntry.Cells, ACell);
  // This may destroy AEntry, so the caller must not use it afterwards.
  if (AEntry.Cells.empty()) Erase(AEntry.Self);
}

void TZRLTextLayoutCache::Erase(TEntries::iterator AEntry) {
  for (const TCell& cell : AEntry->Cells) FCells.erase(cell);
  // The index goes before the node, since its key views the node's string.
  FIndex.erase(AEntry->Key());
  FEntries.erase(AEntry);
}

void TZRLTextLayoutCache::Forget(const void* AOwner) {
  // The smallest part number finds the owner's first cell; the others follow it in the map's
  // order.
  auto record = FCells.lower_bound({AOwner, INT32_MIN});
  while (record != FCells.end() && record->first.Owner == AOwner) {
    // The entry's list is cleaned while the record still exists, as the cell is read from it.
    std::erase(record->second->Cells, record->first);
    record = FCells.erase(record);
  }
}

void TZRLTextLayoutCache::Clear() {
  // Records and index go before the entries they point into. The hit and miss counts carry on.
  FCells.clear();
  FIndex.clear();
  FEntries.clear();
  FEllipsisWidths.clear();
}
