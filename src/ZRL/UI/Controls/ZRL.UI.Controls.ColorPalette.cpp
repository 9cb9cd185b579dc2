/*
 * Lays a list of colours out as cells, paints them and lets a mouse press pick one. SetBounds
 * gives a width to the view info's Calculate, which reads the items and options, rebuilds the cell
 * list and returns the size the control then takes. Painting, clicks and hovering work from that
 * stored list and compute no positions themselves. The selection is a colour, not a cell, so each
 * cell finds out while drawing whether it is selected.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPalette.h"

#include <algorithm>

#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"

ZRL_IMPLEMENT_ENUM(TZRLColorPaletteStyle, u"cpsOffice", u"cpsClassic")

ZRL_IMPLEMENT_CLASS(TZRLColorPaletteItem)
ZRL_IMPLEMENT_CLASS(TZRLColorPaletteItems)
ZRL_IMPLEMENT_CLASS(TZRLColorPaletteOptionsView)
ZRL_IMPLEMENT_CLASS(TZRLStyleColorPalette)
ZRL_IMPLEMENT_CLASS(TZRLColorPaletteItemViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLColorPaletteViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLColorPalette)

namespace {

// The size of the hatch's cells under translucent colours.
constexpr int32_t kPaletteHatchSize = 4;
// How far each tint cell reaches over the one above it.
constexpr int32_t kTintOverlap = 2;

}  // namespace

// ==== TZRLColorPaletteItem ====

void TZRLColorPaletteItem::PublishProperties(TClassPublisher<TZRLColorPaletteItem>& P) {
  P.Property(u"Color", &TZRLColorPaletteItem::Color, &TZRLColorPaletteItem::SetColor).Default(TAlphaColor{0});
}

void TZRLColorPaletteItem::Assign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLColorPaletteItem>(ASource)) {
    SetColor(source->FColor);
    return;
  }
  TCollectionItem::Assign(ASource);
}

void TZRLColorPaletteItem::SetColor(TAlphaColor AValue) {
  if (FColor == AValue) return;
  FColor = AValue;
  Changed(false);
}

// ==== TZRLColorPaletteItems ====

TZRLColorPaletteItems::TZRLColorPaletteItems(TZRLColorPalette* AOwner)
    : TCollection(AOwner, CollectionItemClass<TZRLColorPaletteItem>()), FPalette(AOwner) {}

// Both lists are built on first use and stay until the program ends, so the reference remains
// valid. Every entry is opaque, and none is TAlphaColor{0}, the value that CalculateOffice leaves
// without tints.
const std::vector<TAlphaColor>& TZRLColorPaletteItems::DefaultColors(TZRLColorPaletteStyle AStyle) {
  static const std::vector<TAlphaColor> office = {
      TAlphaColor{0xFF0000FF}, TAlphaColor{0xFF00FF00}, TAlphaColor{0xFFFF0000}, TAlphaColor{0xFFFFFF00},
      TAlphaColor{0xFFFF00FF}, TAlphaColor{0xFF00FFFF}, TAlphaColor{0xFF000080}, TAlphaColor{0xFF008000},
      TAlphaColor{0xFF800000}, TAlphaColor{0xFF808000}, TAlphaColor{0xFF800080}, TAlphaColor{0xFF008080},
      TAlphaColor{0xFFFFFFFF}, TAlphaColor{0xFF808080}, TAlphaColor{0xFF000000}};
  // The static colours of the classic 8-bit system palette, in its order.
  static const std::vector<TAlphaColor> classic = {
      TAlphaColor{0xFF000000}, TAlphaColor{0xFF800000}, TAlphaColor{0xFF008000}, TAlphaColor{0xFF808000},
      TAlphaColor{0xFF000080}, TAlphaColor{0xFF800080}, TAlphaColor{0xFF008080}, TAlphaColor{0xFFC0C0C0},
      TAlphaColor{0xFFC0DCC0}, TAlphaColor{0xFFA6CAF0}, TAlphaColor{0xFFFFFBF0}, TAlphaColor{0xFFA0A0A4},
      TAlphaColor{0xFF808080}, TAlphaColor{0xFFFF0000}, TAlphaColor{0xFF00FF00}, TAlphaColor{0xFFFFFF00},
      TAlphaColor{0xFF0000FF}, TAlphaColor{0xFFFF00FF}, TAlphaColor{0xFF00FFFF}, TAlphaColor{0xFFFFFFFF}};
  return AStyle == cpsClassic ? classic : office;
}

TZRLColorPaletteItem* TZRLColorPaletteItems::Add(TAlphaColor AColor) {
  // Creating the item and colouring it would be two changes; the bracket makes them one. The guard
  // closes it even when an exception leaves the method.
  BeginUpdate();
  TScopeExit ended([this] { EndUpdate(); });
  auto* item = static_cast<TZRLColorPaletteItem*>(TCollection::Add());
  item->SetColor(AColor);
  return item;
}

void TZRLColorPaletteItems::Populate(TZRLColorPaletteStyle AStyle) {
  // The brackets of the single Add calls nest in this one, so the palette hears of the new list
  // once, not after clearing and again for each colour.
  BeginUpdate();
  TScopeExit ended([this] { EndUpdate(); });
  Clear();
  for (TAlphaColor color : DefaultColors(AStyle)) Add(color);
}

void TZRLColorPaletteItems::Update(TCollectionItem* AItem) {
  // The palette's members are destroyed in reverse order of declaration, so its view info, style
  // and options are gone before the items. A change reported that late must not reach them.
  if (FPalette->IsDestroying()) return;
  if (!AItem) FPalette->AdjustSize();
  FPalette->Invalidate();
}

// ==== TZRLColorPaletteOptionsView ====

void TZRLColorPaletteOptionsView::PublishProperties(TClassPublisher<TZRLColorPaletteOptionsView>& P) {
  using O = TZRLColorPaletteOptionsView;
  // The defaults here repeat the initial values of the fields in the class; the two have to change
  // together.
  P.Property(u"CellSize", &O::CellSize, &O::SetCellSize).Default(16);
  P.Property(u"CellSpacing", &O::CellSpacing, &O::SetCellSpacing).Default(kAutomaticSpacing);
  P.Property(u"Style", &O::Style, &O::SetStyle).Default(cpsOffice);
  P.Property(u"StyleOfficeTintCount", &O::StyleOfficeTintCount, &O::SetStyleOfficeTintCount).Default(5);
}

void TZRLColorPaletteOptionsView::SetCellSize(int32_t AValue) {
  // Never below 1, because the classic layout divides by the cell size.
  SetIntegerFieldValue(FCellSize, std::max(AValue, 1), {apcLayout});
}

void TZRLColorPaletteOptionsView::SetCellSpacing(int32_t AValue) {
  // Every negative value becomes -1, so there is a single stored value for automatic spacing; 0 is
  // a real spacing and puts the cells side by side.
  SetIntegerFieldValue(FCellSpacing, std::max(AValue, kAutomaticSpacing), {apcLayout});
}

void TZRLColorPaletteOptionsView::SetStyle(TZRLColorPaletteStyle AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  Changed({apcLayout});
}

void TZRLColorPaletteOptionsView::SetStyleOfficeTintCount(int32_t AValue) {
  SetIntegerFieldValue(FStyleOfficeTintCount, std::clamp(AValue, 1, kMaxTintCount), {apcLayout});
}

void TZRLColorPaletteOptionsView::DoAssign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLColorPaletteOptionsView>(ASource)) {
    // The values go through the setters, which keep the ranges. FPalette is not copied: these
    // options stay tied to their own palette.
    SetStyle(source->FStyle);
    SetCellSize(source->FCellSize);
    SetCellSpacing(source->FCellSpacing);
    SetStyleOfficeTintCount(source->FStyleOfficeTintCount);
    return;
  }
  TZRLCustomOptionsPersistent::DoAssign(ASource);
}

void TZRLColorPaletteOptionsView::DoChanged(TZRLPersistentChanges) {
  if (FPalette) FPalette->FullRefresh();
}

// ==== TZRLStyleColorPalette ====

void TZRLStyleColorPalette::PublishProperties(TClassPublisher<TZRLStyleColorPalette>& P) {
  using S = TZRLStyleColorPalette;
  P.Indexed(u"ColorBorder1", 0, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorBorder2", 1, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorHatch1", 2, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorHatch2", 3, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorSelectedBorder1", 4, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorSelectedBorder2", 5, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
}

void TZRLStyleColorPalette::InitializeResources() {
  // The index ties three places together: the resource name here, the published property and the
  // accessor in the class. Moving a colour means changing all three.
  GetColor(0)->InitailizeDefaults(u"Common.Colors.Border1", true);
  GetColor(1)->InitailizeDefaults(u"Common.Colors.Border2", true);
  GetColor(2)->InitailizeDefaults(u"Common.Colors.Hatch1", clWhite);
  GetColor(3)->InitailizeDefaults(u"Common.Colors.Hatch2", TColor{0xBFBFBF});
  GetColor(4)->InitailizeDefaults(u"Common.Colors.Text", true);
  GetColor(5)->InitailizeDefaults(u"Common.Colors.Border2", true);
}

void TZRLStyleColorPalette::DrawFrame(TCanvas* ACanvas, const TRect& R, bool ASelected, TZRLBorders ABorders) {
  TZRLResourceColor* outer = ASelected ? ColorSelectedBorder1() : ColorBorder1();
  TZRLResourceColor* inner = ASelected ? ColorSelectedBorder2() : ColorBorder2();
  zrDrawDoubleFrame(ACanvas->Handle(), R, outer->GetValue(), inner->GetValue(), ABorders);
}

void TZRLStyleColorPalette::DrawHatch(TCanvas* ACanvas, const TRect& R) {
  zrDrawHatch(ACanvas->Handle(), R, ColorHatch1()->AsColor(), ColorHatch2()->AsColor(), kPaletteHatchSize);
}

// ==== TZRLColorPaletteItemViewInfo ====

bool TZRLColorPaletteItemViewInfo::Selected() const { return FColor == FViewInfo->Owner()->Color(); }

void TZRLColorPaletteItemViewInfo::Draw(TCanvas* ACanvas) {
  TZRLStyleColorPalette* style = FViewInfo->Owner()->Style();
  style->DrawHatch(ACanvas, FBounds);
  // The colour goes over the hatch: an opaque one hides it, a translucent one lets it show
  // through. The frame comes after both, or the fill would cover it.
  zrFillRect(ACanvas->Handle(), FBounds, FColor);
  style->DrawFrame(ACanvas, FBounds, false, FBorders);
  // Selection compares colours, so cells of equal colour are all marked, and none is when the
  // palette's colour is not among them.
  if (!Selected()) return;
  // All sides this time: a tint in the middle of a column has only left and right borders of its
  // own, but the selection frame must close round it.
  style->DrawFrame(ACanvas, FBounds, true, zrAllBorders);
  // No later cell, a tint reaching over this one, paints over the selection's frame.
  ExcludeClipRect(ACanvas->Handle(), FBounds.Left, FBounds.Top, FBounds.Right, FBounds.Bottom);
}

// ==== TZRLColorPaletteViewInfo ====

TAlphaColor TZRLColorPaletteViewInfo::Tint(TAlphaColor AColor, double AFactor) {
  float h = 0, s = 0, l = 0;
  TZRLColors::RGBtoHSL(TAlphaColorHelper::R(AColor), TAlphaColorHelper::G(AColor), TAlphaColorHelper::B(AColor), h, s,
                       l);
  const double x = AFactor;
  double lightness = 0;
  // The colour's own lightness only picks the band; the place within it comes from the factor. A
  // lightness of 0.6 with factor 5/6 gives 0.5 * 5/6 + 0.5, about 0.92, and with 1/6 about 0.58.
  // The dark band ends at 0.49, so tints of a dark colour stay below the middle one.
  if (l >= 0.8f)
    lightness = x * 0.2 + 0.8;
  else if (l < 0.5f)
    lightness = x * 0.49;
  else
    lightness = x * 0.5 + 0.5;
  uint8_t r = 0, g = 0, b = 0;
  TZRLColors::HSLtoRGB(h, s, static_cast<float>(lightness), r, g, b);
  return TAlphaColorHelper::FromARGB(TAlphaColorHelper::A(AColor), r, g, b);
}

void TZRLColorPaletteViewInfo::AddCell(const TRect& ABounds, TAlphaColor AColor, TZRLBorders ABorders) {
  FCells.push_back(MakeOwned<TZRLColorPaletteItemViewInfo>(this, ABounds, AColor, ABorders));
}

void TZRLColorPaletteViewInfo::Calculate(const TRect& ABounds) {
  // This destroys the cells of the last layout: a pointer got from HitTest or Cells does not
  // outlive the call.
  FCells.clear();
  FWidth = 0;
  FHeight = 0;
  const TZRLColorPaletteOptionsView* options = FOwner->OptionsView();
  const TZRLScaleFactor* factor = FOwner->GetScaleFactor();
  // Clamped again after scaling, since a factor below 1 could bring a small cell down to 0.
  const int32_t cellSize = std::max(1, factor->Apply(options->CellSize()));
  const int32_t count = FOwner->Items()->Count();
  // Without items the size stays 0 by 0.
  if (count == 0) return;
  int32_t spacing = 0;
  if (options->CellSpacing() >= 0) {
    spacing = factor->Apply(options->CellSpacing());
  } else if (count > 1) {
    // Automatic spacing shares the free width among the count - 1 gaps; a single cell has no gap
    // and would divide by zero. Office puts all cells in one row: 15 cells of 16 in a width of 300
    // leave 60, so 60 / 14 = 4. Classic shares only what whole cells leave over: 10 cells of 16 in
    // 175 give 15 / 9 = 1.
    const int32_t width = ABounds.Width();
    spacing = options->Style() == cpsClassic ? (width % cellSize) / (count - 1)
                                             : (width - cellSize * count) / (count - 1);
  }
  // An office row wider than the bounds gives a negative share: 15 cells of 16 in 100 would come
  // to -10. The cells then touch and the row runs past the width given.
  spacing = std::max(spacing, 0);
  if (options->Style() == cpsClassic)
    CalculateClassic(ABounds, cellSize, spacing);
  else
    CalculateOffice(ABounds, cellSize, spacing);
}

void TZRLColorPaletteViewInfo::CalculateClassic(const TRect& ABounds, int32_t ACellSize, int32_t ASpacing) {
  TPoint at = ABounds.TopLeft();
  TRect used(at, at);
  // Twenty cells of 16 without spacing in a width of 50 go three to a row, as a fourth would end
  // at 64. That makes seven rows and a used size of 48 by 112.
  for (int32_t i = 0; i < FOwner->Items()->Count(); ++i) {
    // A row always takes its first cell, however narrow the bounds.
    if (at.X > ABounds.Left && at.X + ACellSize > ABounds.Right) at = TPoint(ABounds.Left, at.Y + ACellSize + ASpacing);
    const TRect cell(at.X, at.Y, at.X + ACellSize, at.Y + ACellSize);
    AddCell(cell, FOwner->Items()->Items(i)->Color(), zrAllBorders);
    // Measured from the cells' edges, so the spacing after the last cell of a row is not counted.
    used.Right = std::max(used.Right, cell.Right);
    used.Bottom = std::max(used.Bottom, cell.Bottom);
    at.X += ACellSize + ASpacing;
  }
  FWidth = used.Width();
  FHeight = used.Height();
}

void TZRLColorPaletteViewInfo::CalculateOffice(const TRect& ABounds, int32_t ACellSize, int32_t ASpacing) {
  const int32_t count = FOwner->Items()->Count();
  const int32_t tints = FOwner->OptionsView()->StyleOfficeTintCount();
  FWidth = ACellSize * count + ASpacing * (count - 1);
  // For cells of 16, a spacing of 4 and 5 tints this is 16 + 4 + 80 - 10 + 2 = 92. The tints start
  // at 20, 34, 48, 62 and 76, and the last one ends at 92.
  FHeight = ACellSize + ASpacing + ACellSize * tints - kTintOverlap * tints + kTintOverlap;
  for (int32_t i = 0; i < count; ++i) {
    const TAlphaColor color = FOwner->Items()->Items(i)->Color();
    const int32_t left = ABounds.Left + i * (ACellSize + ASpacing);
    AddCell(TRect(left, ABounds.Top, left + ACellSize, ABounds.Top + ACellSize), color, zrAllBorders);
    // An item with the value 0 shows its main cell only; its column keeps its place and the height
    // stays the same.
    if (color == TAlphaColor{0}) continue;
    int32_t top = ABounds.Top + ACellSize + ASpacing;
    for (int32_t t = 0; t < tints; ++t) {
      // The column's frame runs round all its tints: a top on the first, a bottom on the last.
      TZRLBorders borders{mLeft, mRight};
      if (t == 0) borders += mTop;
      if (t == tints - 1) borders += mBottom;
      // The factors fall from the top down and leave out both ends: 5 tints get 5/6, 4/6, 3/6, 2/6
      // and 1/6, never 1 or 0.
      const double factor = 1.0 - static_cast<double>(t + 1) / (tints + 1);
      AddCell(TRect(left, top, left + ACellSize, top + ACellSize), Tint(color, factor), borders);
      // The next tint covers the last two pixel rows of this one, so the tints join into one strip
      // without a gap.
      top += ACellSize - kTintOverlap;
    }
  }
}

void TZRLColorPaletteViewInfo::Draw(TCanvas* ACanvas) {
  // Selected cells cut themselves out of the clip while drawing. Restoring the state gives those
  // areas back, also when drawing a cell throws.
  const int32_t saved = zrSaveDC(ACanvas);
  TScopeExit restored([ACanvas, saved] { zrRestoreDC(ACanvas, saved); });
  for (const TOwned<TZRLColorPaletteItemViewInfo>& cell : FCells) cell->Draw(ACanvas);
}

TZRLColorPaletteItemViewInfo* TZRLColorPaletteViewInfo::HitTest(const TPoint& P) const {
  // Where two tints overlap, the earlier and therefore upper cell is found. A point in the spacing
  // between cells finds none.
  for (const TOwned<TZRLColorPaletteItemViewInfo>& cell : FCells)
    if (cell->Bounds().Contains(P)) return cell.get();
  return nullptr;
}

// ==== TZRLColorPalette ====

void TZRLColorPalette::PublishProperties(TClassPublisher<TZRLColorPalette>& P) {
  using C = TZRLColorPalette;
  P.Property(u"FocusOnClick", &C::FocusOnClick, &C::SetFocusOnClick).Default(false);
  P.Property(u"Items", &C::Items, &C::SetItems);
  P.Property(u"OptionsView", &C::OptionsView, &C::SetOptionsView);
  P.Property(u"Color", &C::Color, &C::SetColor).Default(TAlphaColor{0});
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Event<TNotifyEvent>(u"OnColorChanged");
}

TZRLColorPalette::TZRLColorPalette(TComponent* AOwner) : TZRLCustomControl(AOwner) {
  FStyle = MakeOwned<TZRLStyleColorPalette>(this);
  FItems = MakeOwned<TZRLColorPaletteItems>(this);
  FViewInfo = MakeOwned<TZRLColorPaletteViewInfo>(this);
  FOptionsView = MakeOwned<TZRLColorPaletteOptionsView>(this);
  // A cell is painted in several layers; buffering keeps the steps between them off the screen.
  SetDoubleBuffered(true);
  // Last, because it reads the style from the options, and laying the new list out needs the view
  // info, the items and the options in place.
  FItems->Populate(FOptionsView->Style());
}

TZRLColorPalette::~TZRLColorPalette() = default;

void TZRLColorPalette::SetColor(TAlphaColor AValue) {
  if (FColor == AValue) return;
  FColor = AValue;
  // The new colour is already stored, so a handler reads it from Color, and setting the same
  // colour again from there ends at the check above.
  zrCallNotifyEvent(this, OnColorChanged);
  Invalidate();
}

void TZRLColorPalette::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (FViewInfo) {
    // Laid out from 0, 0, as the cells are in the control's own coordinates. Only the width has
    // influence: with the default items and options at 96 DPI, a request for 300 by 50 becomes 296
    // by 92.
    FViewInfo->Calculate(TRect(0, 0, AWidth, AHeight));
    AWidth = FViewInfo->Width();
    AHeight = FViewInfo->Height();
  }
  TZRLCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TZRLColorPalette::Paint() { FViewInfo->Draw(Canvas()); }

void TZRLColorPalette::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TZRLCustomControl::MouseDown(AButton, AShift, X, Y);
  // Any mouse button picks, and a press between cells changes nothing. The colour is passed by
  // value, so it survives even if an OnColorChanged handler causes a new layout that destroys the
  // cell.
  if (const TZRLColorPaletteItemViewInfo* cell = FViewInfo->HitTest(TPoint(X, Y))) SetColor(cell->Color());
}

void TZRLColorPalette::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  TZRLCustomControl::MouseMove(AShift, X, Y);
  const TZRLColorPaletteItemViewInfo* cell = FViewInfo->HitTest(TPoint(X, Y));
  // An empty optional means no cell, which keeps that case apart from a cell whose colour is 0.
  const std::optional<TAlphaColor> hovered = cell ? std::optional<TAlphaColor>(cell->Color()) : std::nullopt;
  // Compares colours, not cells: moving within a cell, or on to another of the same colour, leaves
  // the hint alone.
  if (hovered == FHoveredColor) return;
  FHoveredColor = hovered;
  // A hint already on show would still name the previous colour, so it is cancelled before the
  // text changes. Off the cells the text becomes empty.
  if (Application()) Application()->CancelHint();
  SetHint(hovered ? TAlphaColorHelper::ToString(*hovered) : UnicodeString());
}
