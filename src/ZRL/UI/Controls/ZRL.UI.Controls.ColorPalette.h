#pragma once
// The colour palette: a fixed list of colours shown as a grid of small cells, one of which is the
// selected colour. The classic layout puts the cells in rows that wrap; the office layout gives each
// colour a column with lighter and darker tints of it below. The control always takes the size of
// its cells.

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Classes/Collection.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/TypeInfo.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

class TZRLColorPalette;

enum TZRLColorPaletteStyle : uint8_t { cpsOffice, cpsClassic };
ZRL_DECLARE_TYPE_INFO(TZRLColorPaletteStyle);

// One colour of the palette; a change tells the collection.
class TZRLColorPaletteItem : public TCollectionItem {
  ZRL_CLASS(TZRLColorPaletteItem, TCollectionItem)
  ZRL_PUBLISHED(TZRLColorPaletteItem)

 public:
  using TCollectionItem::TCollectionItem;
  void Assign(TPersistent* ASource) override;

  TAlphaColor Color() const noexcept { return FColor; }
  void SetColor(TAlphaColor AValue);

 private:
  TAlphaColor FColor{0};
};

// The palette's colours. A change of the whole list sizes the palette again; every change repaints it.
class TZRLColorPaletteItems : public TCollection {
  ZRL_CLASS(TZRLColorPaletteItems, TCollection)

 public:
  explicit TZRLColorPaletteItems(TZRLColorPalette* AOwner);

  TZRLColorPaletteItem* Add(TAlphaColor AColor);
  // The style's own colours in place of the list's, in one update.
  void Populate(TZRLColorPaletteStyle AStyle);
  TZRLColorPaletteItem* Items(int32_t AIndex) const { return static_cast<TZRLColorPaletteItem*>(TCollection::Items(AIndex)); }

  // The office layout's 15 colours and the classic one's 20 (the 8-bit system palette's static
  // colours), in order.
  static const std::vector<TAlphaColor>& DefaultColors(TZRLColorPaletteStyle AStyle);

 protected:
  void Update(TCollectionItem* AItem) override;

 private:
  TZRLColorPalette* FPalette;
};

// How the palette lays its cells out; any change lays the palette out again.
class TZRLColorPaletteOptionsView : public TZRLCustomOptionsPersistent {
  ZRL_CLASS(TZRLColorPaletteOptionsView, TZRLCustomOptionsPersistent)
  ZRL_PUBLISHED(TZRLColorPaletteOptionsView)

 public:
  static constexpr int32_t kAutomaticSpacing = -1;
  static constexpr int32_t kMaxTintCount = 10;

  explicit TZRLColorPaletteOptionsView(TZRLColorPalette* AOwner) : FPalette(AOwner) {}

  // A cell's side in 96-DPI pixels: 16, never below 1.
  int32_t CellSize() const noexcept { return FCellSize; }
  void SetCellSize(int32_t AValue);
  // Between cells, in 96-DPI pixels; -1 (every negative value) spreads the cells over the width.
  int32_t CellSpacing() const noexcept { return FCellSpacing; }
  void SetCellSpacing(int32_t AValue);
  TZRLColorPaletteStyle Style() const noexcept { return FStyle; }
  void SetStyle(TZRLColorPaletteStyle AValue);
  // The tints below each office colour: 1 to 10, 5 unless set.
  int32_t StyleOfficeTintCount() const noexcept { return FStyleOfficeTintCount; }
  void SetStyleOfficeTintCount(int32_t AValue);

 protected:
  void DoAssign(TPersistent* ASource) override;
  void DoChanged(TZRLPersistentChanges AChanges) override;

 private:
  int32_t FCellSize = 16;
  int32_t FCellSpacing = kAutomaticSpacing;
  TZRLColorPaletteStyle FStyle = cpsOffice;
  int32_t FStyleOfficeTintCount = 5;
  TZRLColorPalette* FPalette;
};

// The cells' double frame (the selected cell's in colours of its own) and the hatch under translucent
// colours.
class TZRLStyleColorPalette : public TZRLStyle {
  ZRL_CLASS(TZRLStyleColorPalette, TZRLStyle)
  ZRL_PUBLISHED(TZRLStyleColorPalette)

 public:
  using TZRLStyle::TZRLStyle;

  TZRLResourceColor* ColorBorder1() { return GetColor(0); }
  TZRLResourceColor* ColorBorder2() { return GetColor(1); }
  TZRLResourceColor* ColorHatch1() { return GetColor(2); }
  TZRLResourceColor* ColorHatch2() { return GetColor(3); }
  TZRLResourceColor* ColorSelectedBorder1() { return GetColor(4); }
  TZRLResourceColor* ColorSelectedBorder2() { return GetColor(5); }

  // The outer line on ABorders, the inner one a pixel inside it on the same sides.
  void DrawFrame(TCanvas* ACanvas, const TRect& R, bool ASelected, TZRLBorders ABorders);
  // Cells of 4 pixels, ColorHatch2 at the top left.
  void DrawHatch(TCanvas* ACanvas, const TRect& R);

 protected:
  void InitializeResources() override;
};

class TZRLColorPaletteViewInfo;

// One cell: where it is, which sides it frames and the colour it shows.
class TZRLColorPaletteItemViewInfo : public TObject {
  ZRL_CLASS(TZRLColorPaletteItemViewInfo, TObject)

 public:
  TZRLColorPaletteItemViewInfo(TZRLColorPaletteViewInfo* AViewInfo, const TRect& ABounds, TAlphaColor AColor,
                               TZRLBorders ABorders)
      : FBorders(ABorders), FBounds(ABounds), FColor(AColor), FViewInfo(AViewInfo) {}

  TZRLBorders Borders() const noexcept { return FBorders; }
  const TRect& Bounds() const noexcept { return FBounds; }
  TAlphaColor Color() const noexcept { return FColor; }
  // Its colour is the palette's.
  bool Selected() const;
  // The hatch, the colour over it and the frame; the selected cell is then left out of the clip.
  void Draw(TCanvas* ACanvas);

 private:
  TZRLBorders FBorders;
  TRect FBounds;
  TAlphaColor FColor;
  TZRLColorPaletteViewInfo* FViewInfo;
};

// Where every cell of the palette goes, and the size they take together.
class TZRLColorPaletteViewInfo : public TObject {
  ZRL_CLASS(TZRLColorPaletteViewInfo, TObject)

 public:
  explicit TZRLColorPaletteViewInfo(TZRLColorPalette* AOwner) : FOwner(AOwner) {}

  // Lays the cells out from ABounds' top-left; ABounds' width decides the wrapping and the spacing.
  void Calculate(const TRect& ABounds);
  // The cells in order, between saving and restoring the DC's state.
  void Draw(TCanvas* ACanvas);
  // The first cell holding P, nullptr when none does.
  TZRLColorPaletteItemViewInfo* HitTest(const TPoint& P) const;

  const std::vector<TOwned<TZRLColorPaletteItemViewInfo>>& Cells() const noexcept { return FCells; }
  int32_t Height() const noexcept { return FHeight; }
  int32_t Width() const noexcept { return FWidth; }
  TZRLColorPalette* Owner() const noexcept { return FOwner; }

  // The tint with factor AFactor (1 the lightest, 0 the darkest) in AColor's band of lightness:
  // 0.8 and above, below 0.5, or between. Hue, saturation and alpha stay.
  static TAlphaColor Tint(TAlphaColor AColor, double AFactor);

 private:
  void CalculateClassic(const TRect& ABounds, int32_t ACellSize, int32_t ASpacing);
  void CalculateOffice(const TRect& ABounds, int32_t ACellSize, int32_t ASpacing);
  void AddCell(const TRect& ABounds, TAlphaColor AColor, TZRLBorders ABorders);

  std::vector<TOwned<TZRLColorPaletteItemViewInfo>> FCells;
  int32_t FHeight = 0;
  TZRLColorPalette* FOwner;
  int32_t FWidth = 0;
};

// Shows its items as cells; a click on a cell makes its colour the palette's Color. The hint names
// the colour under the pointer.
class TZRLColorPalette : public TZRLCustomControl {
  ZRL_CLASS(TZRLColorPalette, TZRLCustomControl)
  ZRL_PUBLISHED(TZRLColorPalette)

 public:
  explicit TZRLColorPalette(TComponent* AOwner);
  ~TZRLColorPalette() override;

  // The selected colour; a change fires OnColorChanged and repaints. Hides the control's own Color,
  // which is the background the palette never paints.
  TAlphaColor Color() const noexcept { return FColor; }
  void SetColor(TAlphaColor AValue);
  TZRLColorPaletteItems* Items() const noexcept { return FItems.get(); }
  void SetItems(TZRLColorPaletteItems* AValue) { FItems->Assign(AValue); }
  TZRLColorPaletteOptionsView* OptionsView() const noexcept { return FOptionsView.get(); }
  void SetOptionsView(TZRLColorPaletteOptionsView* AValue) { FOptionsView->Assign(AValue); }
  TZRLStyleColorPalette* Style() const noexcept { return FStyle.get(); }
  void SetStyle(TZRLStyleColorPalette* AValue) { FStyle->Assign(AValue); }
  TZRLColorPaletteViewInfo* ViewInfo() const noexcept { return FViewInfo.get(); }

  // The size follows the cells laid out in the width given.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  TZRLBackgroundStyle GetBackgroundStyle() override { return bsTransparent; }

  TNotifyEvent OnColorChanged;

 protected:
  void Paint() override;
  void SetTargetDPI(int32_t AValue) override { FStyle->SetTargetDPI(AValue); }
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;

 private:
  TAlphaColor FColor{0};
  std::optional<TAlphaColor> FHoveredColor;  // the colour of the cell under the pointer
  TOwned<TZRLColorPaletteItems> FItems;
  TOwned<TZRLColorPaletteOptionsView> FOptionsView;
  TOwned<TZRLStyleColorPalette> FStyle;
  TOwned<TZRLColorPaletteViewInfo> FViewInfo;
};
