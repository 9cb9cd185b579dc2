#pragma once
// The tree list's view infos, painter and style: the root (borders around the content), the content
// (a scroll container whose rows are content cells: which nodes are rows, where they lie, which of
// them the viewport shows), the shared row view infos a row is measured, drawn and hit-tested
// through, the painter's sizes and offsets, and TZRLStyleTreeList with its resources.
//
// Rows. A structure change rebuilds them (RecreateSubCells): the expanded nodes in pre-order, a group
// row before the first node of each group, one content cell a row; a layout or structure change
// places them (PlaceViewItems: tops and heights). The cells of the last build are kept and given to
// the next one. A node freed between two builds leaves the rows outdated: whoever reads the rows
// before the next structure change is processed (AbsoluteVisibleNodes, ViewItems) gets them built
// again first, so no row ever hands out a freed node.
//
// Painting. The root paints the background and its borders; the content the column bar, then,
// clipped to the rows' area, only the rows of the visible range (found by halving, so a long list
// costs what a short one does), the striped empty rows below them, the selection rectangle and the
// drop mark. A row draws only the cells that meet the clip; a text is cut to what its cell can show
// before it is measured, so a value of any length costs what a cell's width of it does.
//
// Resources are read at each paint from the style (a style's Reset makes them again): nothing here
// keeps a pointer to a colour, font or texture across a paint.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Graphics/Graphics.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.CompoundControl.SubClass.ContentCells.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Options.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.ScrollContainer.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

class TZRLTreeListSubClass;
class TZRLTreeListSubClassColumnBarViewInfo;
class TZRLTreeListSubClassColumnViewInfo;
class TZRLTreeListSubClassContentViewInfo;
class TZRLTreeListDropTargetViewInfo;

// ---- Style ------------------------------------------------------------------------------------------

class TZRLStyleTreeList : public TZRLStyle {
  ZRL_CLASS(TZRLStyleTreeList, TZRLStyle)
  ZRL_PUBLISHED(TZRLStyleTreeList)

 public:
  using TZRLStyle::TZRLStyle;

  TZRLResourceColor* BorderColor() { return GetColor(0); }
  TZRLResourceColor* BackgroundColor() { return GetColor(1); }
  TZRLResourceColor* BackgroundColorDisabled() { return GetColor(2); }
  // No ID: the default-colour marker, which draws in the row's font colour.
  TZRLResourceColor* FocusRectColor() { return GetColor(3); }
  TZRLResourceColor* GridColor() { return GetColor(4); }
  TZRLResourceColor* IncSearchColor() { return GetColor(5); }
  TZRLResourceColor* IncSearchColorText() { return GetColor(6); }
  TZRLResourceColor* SelectionRectColor() { return GetColor(7); }
  TZRLResourceColor* GroupHeaderColor() { return GetColor(8); }
  TZRLResourceColor* GroupHeaderColorBorder() { return GetColor(9); }
  TZRLResourceColor* RowColor1() { return GetColor(10); }
  TZRLResourceColor* RowColor2() { return GetColor(11); }
  TZRLResourceColor* RowColorFocused() { return GetColor(12); }
  TZRLResourceColor* RowColorFocusedText() { return GetColor(13); }
  TZRLResourceColor* RowColorHovered() { return GetColor(14); }
  TZRLResourceColor* RowColorHoveredText() { return GetColor(15); }
  TZRLResourceColor* RowColorSelected() { return GetColor(16); }
  TZRLResourceColor* RowColorSelectedInactive() { return GetColor(17); }
  TZRLResourceColor* RowColorSelectedText() { return GetColor(18); }
  TZRLResourceColor* RowColorSelectedTextInactive() { return GetColor(19); }
  TZRLResourceColor* RowColorDisabledText() { return GetColor(20); }
  TZRLResourceColor* RowColorText() { return GetColor(21); }
  TZRLResourceTexture* CheckMark() { return GetTexture(0); }
  TZRLResourceTexture* ColumnHeader() { return GetTexture(1); }
  TZRLResourceTexture* ColumnHeaderSortingArrow() { return GetTexture(2); }
  TZRLResourceTexture* GroupHeaderExpandButton() { return GetTexture(3); }
  TZRLResourceTexture* RowExpandButton() { return GetTexture(4); }
  TZRLResourceFont* ColumnHeaderFont() { return GetFont(0); }
  TZRLResourceFont* GroupHeaderFont() { return GetFont(1); }
  TZRLResourceMargins* GroupHeaderContentOffsets() { return GetMargins(0); }
  TZRLResourceMargins* RowContentOffsets() { return GetMargins(1); }

  // RowColor2 for odd rows, else RowColor1.
  TAlphaColor GetRowColor(bool AOdd);
  // RowColorSelectedInactive without the focus when it is set, else RowColorSelected.
  TAlphaColor GetRowColorSelected(bool AFocused);
  // RowColorSelectedTextInactive without the focus when it is set, else RowColorSelectedText.
  TColor GetRowColorSelectedText(bool AFocused);
  TColor GetRowColorText(bool AEnabled);

  // R filled with BackgroundColor (BackgroundColorDisabled), framed in BorderColor on ABorders.
  void DrawBackground(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders, bool AEnabled);
  // R filled with GroupHeaderColor, framed in GroupHeaderColorBorder on ABorders.
  void DrawGroupHeader(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders);
  // Frame 0 of ColumnHeader with those borders.
  void DrawHeader(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders);
  // Frame 2 x AForward + AEnabled of ColumnHeaderSortingArrow.
  void DrawHeaderSortingArrow(TCanvas* ACanvas, const TRect& R, bool AForward, bool AEnabled);
  // Frame 5 x check state + button state of CheckMark.
  void DrawCheckMark(TCanvas* ACanvas, const TRect& R, TZRLButtonState AState, TCheckBoxState ACheckState);

 protected:
  void InitializeResources() override;
};

// ---- Painter ----------------------------------------------------------------------------------------

// What the tree list's parts measure and how they are drawn, in pixels at the engine's scale:
// textures by one frame of their picture (at the picture's own scale), offsets from the style's
// margins scaled by the engine.
class TZRLTreeListSubClassPainter : public TZRLCompoundControlSubClassPersistent {
  ZRL_CLASS(TZRLTreeListSubClassPainter, TZRLCompoundControlSubClassPersistent)

 public:
  // A text is cut to this many characters a pixel of its rectangle before it is shaped: no glyph
  // is narrower than half a pixel, so what is cut off would never show.
  static constexpr int32_t kCharsPerPixel = 2;

  explicit TZRLTreeListSubClassPainter(TZRLTreeListSubClass* ASubClass);

  // AImages' picture AIndex in R.
  virtual void DrawImage(TCanvas* ACanvas, const TRect& R, TCustomImageList* AImages, int32_t AIndex,
                         bool AEnabled);
  // Cached pictures are dropped; nothing is cached.
  virtual void FlushCache() {}
  virtual void DrawCheckBox(TCanvas* ACanvas, const TRect& R, TCheckBoxState AState, bool AEnabled);
  virtual TSize GetCheckBoxSize();
  virtual void DrawColumnBackground(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders);
  virtual void DrawColumnSortArrow(TCanvas* ACanvas, const TRect& R, bool AForward, bool AEnabled);
  // The content offsets of the column header's picture.
  virtual TRect GetColumnContentOffsets();
  virtual TSize GetColumnSortArrowSize();
  // The header font at two thirds of its height (rounded as MulDiv does).
  virtual void PrepareCanvasFontForSortingMark(TCanvas* ACanvas);
  virtual void PrepareCanvasForColumn(TCanvas* ACanvas);
  // A 3-pixel frame for dtimOver, else a filled bar, in RowColorText.
  virtual void DrawDropTarget(TCanvas* ACanvas, const TRect& R, TZRLTreeListDropTargetInsertMode AMode);
  // The thickness of a drop-target bar: 3.
  virtual int32_t GetDropTargetBorderThin();
  virtual void DrawGroupBackground(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders);
  virtual void DrawGroupExpandButton(TCanvas* ACanvas, const TRect& R, bool AExpanded);
  virtual TRect GetGroupContentOffsets();
  virtual TSize GetGroupExpandButtonSize();
  virtual void PrepareCanvasForGroup(TCanvas* ACanvas);
  virtual void DrawNodeBackground(TCanvas* ACanvas, const TRect& R, TAlphaColor AColor);
  // Frame = expanded, + 2 when selected and the texture has four frames.
  virtual void DrawNodeExpandButton(TCanvas* ACanvas, const TRect& R, bool AExpanded, bool ASelected);
  // A 1-pixel GridColor line along R's bottom (horizontal) or right (vertical) edge.
  virtual void DrawNodeSeparatorHorz(TCanvas* ACanvas, const TRect& R);
  virtual void DrawNodeSeparatorVert(TCanvas* ACanvas, const TRect& R);
  // The indent of a level: the row expand button's width and the gap of 5.
  virtual int32_t GetLevelOffset();
  virtual TRect GetNodeContentOffsets();
  virtual TSize GetNodeExpandButtonSize();
  // The host's font in the node's text colour (nil: the plain text colour).
  virtual void PrepareCanvasForNode(TCanvas* ACanvas, TZRLTreeListNode* ANode);
  // SelectionRectColor at alpha 100, framed opaque.
  virtual void DrawSelectionRect(TCanvas* ACanvas, const TRect& R);

  // One line, vertically centred, cut with an end ellipsis; control characters show as spaces.
  void DrawText(TCanvas* ACanvas, std::u16string_view AText, const TRect& R, TAlignment AAlignment);
  // The same for the text of a node's cell, laid out once and kept while its text, font and width
  // stay.
  void DrawCellText(TCanvas* ACanvas, const TZRLTreeListNode* ANode, int32_t AColumnIndex, std::u16string_view AText,
                    const TRect& R, TAlignment AAlignment);
  // The cells' laid-out texts: emptied when the host's font or DPI changes, a node's records go
  // with the node.
  TZRLTextLayoutCache& CellTexts() noexcept { return FCellTexts; }
  // The same with characters [AStart, AFinish) on IncSearchColor in IncSearchColorText.
  void DrawHighlightedText(TCanvas* ACanvas, std::u16string_view AText, const TRect& R, TAlignment AAlignment,
                           int32_t AStart, int32_t AFinish);
  void PrepareCanvasForNode(TCanvas* ACanvas) { PrepareCanvasForNode(ACanvas, nullptr); }
  // The part of AText a rectangle AWidth pixels wide can show, control characters as spaces.
  static UnicodeString VisibleText(std::u16string_view AText, int32_t AWidth);

  TZRLTreeListSubClass* TreeList() const;
  TZRLStyleTreeList* Style() const;

 private:
  TZRLTextLayoutCache FCellTexts;
  // The host's font as the cells' texts were laid out in it.
  const void* FCellTextsFont = nullptr;
};

// ---- View infos -------------------------------------------------------------------------------------

class TZRLTreeListSubClassCustomViewInfo : public TZRLCompoundControlSubClassCustomViewInfo {
  ZRL_CLASS(TZRLTreeListSubClassCustomViewInfo, TZRLCompoundControlSubClassCustomViewInfo)

 public:
  explicit TZRLTreeListSubClassCustomViewInfo(TZRLTreeListSubClass* ASubClass);

  TZRLTreeListSubClass* TreeList() const;
  TZRLTreeListSubClassPainter* Painter() const;
};

// The root: the background framed on the sides OptionsView.Borders names, the content inside.
class TZRLTreeListSubClassViewInfo : public TZRLTreeListSubClassCustomViewInfo {
  ZRL_CLASS(TZRLTreeListSubClassViewInfo, TZRLTreeListSubClassCustomViewInfo)

 public:
  // Unscaled, on each side listed in OptionsView.Borders.
  static constexpr int32_t kBorderWidth = 2;

  explicit TZRLTreeListSubClassViewInfo(TZRLTreeListSubClass* ASubClass);
  ~TZRLTreeListSubClassViewInfo() override;
  // The content (CreateContentViewInfo).
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The content first; the root itself where the point lies in the borders.
  bool CalculateHitTest(TZRLHitTestInfo* AInfo) override;

  TZRLBorders Borders() const;
  TRect BorderWidths() const;
  TZRLTreeListSubClassContentViewInfo* Content() const noexcept { return FContent.get(); }

 protected:
  virtual TOwned<TZRLTreeListSubClassContentViewInfo> CreateContentViewInfo();
  virtual void GetContentBounds(TRect& R);
  void DoCalculate(TZRLCompoundControlChanges AChanges) override;
  void DoDraw(TCanvas* ACanvas) override;

 private:
  TOwned<TZRLTreeListSubClassContentViewInfo> FContent;
};

// ---- Hit test ---------------------------------------------------------------------------------------

// What lies under a point of a tree list: a column header, the column bar, a group, a node or the
// empty content, with the flags of the part hit.
class TZRLTreeListSubClassHitTest : public TZRLHitTestInfo {
  ZRL_CLASS(TZRLTreeListSubClassHitTest, TZRLHitTestInfo)

 public:
  static constexpr int32_t kImage = 6;
  static constexpr int32_t kText = 7;

  // A check box, an expand button or a resize zone.
  virtual bool HasAction() const;
  // A header: its resize object on the resize zone, else its move object; a group header: the group
  // drag object; a node: the node drag object; the empty content with rows: the selection
  // rectangle; anything else: none.
  TOwned<TZRLCompoundControlSubClassDragObject> CreateDragObject() override;
  // The engine the hit test serves (set by the controller that makes it).
  void SetSubClass(TZRLTreeListSubClass* AValue) noexcept { FSubClass = AValue; }

  bool HitAtColumn() const;
  bool HitAtColumnBar() const;
  bool HitAtContentArea() const;
  bool HitAtGroup() const;
  bool HitAtNode() const;
  TZRLTreeListGroup* Group() const;
  TZRLTreeListNode* Node() const;
  // The hit datum "Column", else the column of ColumnViewInfo.
  TZRLTreeListColumn* Column() const;
  // A node hit's cell (the hit datum "ColumnViewInfo"), else the hit object when it is a header.
  TZRLTreeListSubClassColumnViewInfo* ColumnViewInfo() const;
  // Only on a node hit: EInvalidOperation (the class's name) otherwise.
  void SetColumnViewInfo(TZRLTreeListSubClassColumnViewInfo* AValue);
  bool IsImage() const noexcept { return GetHitFlag(kImage); }
  void SetIsImage(bool AValue) { SetHitFlag(kImage, AValue); }
  bool IsText() const noexcept { return GetHitFlag(kText); }
  void SetIsText(bool AValue) { SetHitFlag(kText, AValue); }

 private:
  TZRLTreeListSubClass* FSubClass = nullptr;
};

// ---- The column bar ---------------------------------------------------------------------------------

// A shown column's header: its width at the engine's scale and the places of its check box, image,
// caption and sort arrow.
class TZRLTreeListSubClassColumnViewInfo : public TZRLTreeListSubClassCustomViewInfo {
  ZRL_CLASS(TZRLTreeListSubClassColumnViewInfo, TZRLTreeListSubClassCustomViewInfo)

 public:
  // The resize zone: at most this many pixels left of the header's right edge.
  static constexpr int32_t kResizeZone = 6;
  // The sort index's top below the arrow's, unscaled.
  static constexpr int32_t kSortIndexOffset = 4;

  TZRLTreeListSubClassColumnViewInfo(TZRLTreeListSubClass* ASubClass, TZRLTreeListColumn* AColumn,
                                     TZRLTreeListSubClassColumnBarViewInfo* AColumnBar, int32_t AVisibleIndex);

  // The column's Width, scaled.
  virtual void CalculateActualWidth();
  // The width with the caption's whole text (only when the text shows).
  virtual int32_t CalculateAutoWidth();
  // The larger of the auto width and the widest cell of the column over all rows.
  virtual int32_t CalculateBestFit();

  int32_t ActualWidth() const noexcept { return FActualWidth; }
  void SetActualWidth(int32_t AValue) noexcept { FActualWidth = AValue; }
  int32_t AbsoluteIndex() const noexcept { return FAbsoluteIndex; }
  TZRLBorders Borders() const noexcept { return FBorders; }
  const TRect& CheckBoxRect() const noexcept { return FCheckBoxRect; }
  TCheckBoxState CheckBoxState() const noexcept { return FCheckBoxState; }
  TZRLTreeListColumn* Column() const noexcept { return FColumn; }
  const TRect& ImageRect() const noexcept { return FImageRect; }
  const TRect& SortArrowIndexRect() const noexcept { return FSortArrowIndexRect; }
  const TSize& SortArrowIndexSize() const noexcept { return FSortArrowIndexSize; }
  const TRect& SortArrowRect() const noexcept { return FSortArrowRect; }
  int32_t SortByIndex() const noexcept { return FSortByIndex; }
  void SetSortByIndex(int32_t AValue) noexcept { FSortByIndex = AValue; }
  const TRect& TextRect() const noexcept { return FTextRect; }
  int32_t VisibleIndex() const noexcept { return FVisibleIndex; }
  bool IsFirst() const noexcept { return FVisibleIndex == 0; }
  bool IsLast() const;
  // More than one column sorts.
  bool IsMultiColumnSorting() const;

 protected:
  virtual void CalculateColumnContent(TRect& R);
  virtual void CalculateCheckBox(TRect& R);
  virtual void CalculateImage(TRect& R, bool ATextVisible);
  virtual void CalculateSortArrow(TRect& R);
  virtual void DrawSortArrow(TCanvas* ACanvas);
  void DoCalculate(TZRLCompoundControlChanges AChanges) override;
  void DoCalculateHitTest(TZRLHitTestInfo* AInfo) override;
  void DoDraw(TCanvas* ACanvas) override;

 private:
  int32_t FActualWidth = 0;
  TCheckBoxState FCheckBoxState = cbUnchecked;
  TSize FSortArrowIndexSize{-1, -1};
  int32_t FAbsoluteIndex;
  TZRLBorders FBorders;
  TRect FCheckBoxRect;
  TZRLTreeListColumn* FColumn;
  TZRLTreeListSubClassColumnBarViewInfo* FColumnBar;
  TRect FImageRect;
  TRect FSortArrowIndexRect;
  TRect FSortArrowRect;
  int32_t FSortByIndex = -1;
  TRect FTextRect;
  int32_t FTextRoom = 0;  // the text's width before an overfilled header cuts it to 0
  int32_t FVisibleIndex;
};

// The header bar: a header for every shown column in drawing order, placed left to right; under
// AutoWidth the columns share the bar's width.
class TZRLTreeListSubClassColumnBarViewInfo : public TZRLCompoundControlSubClassContainerViewInfo {
  ZRL_CLASS(TZRLTreeListSubClassColumnBarViewInfo, TZRLCompoundControlSubClassContainerViewInfo)

 public:
  explicit TZRLTreeListSubClassColumnBarViewInfo(TZRLTreeListSubClassContentViewInfo* AOwner);

  // The bar's width shared out among the resizable columns (see the .cpp); R is the bar's area.
  virtual void DistributeAutoWidth(const TRect& R);
  // The sum of the actual widths.
  int32_t MeasureWidth() const;
  // The header at a place among the shown columns; nullptr outside.
  TZRLTreeListSubClassColumnViewInfo* Column(int32_t AVisibleIndex) const;
  // The header of a column; nullptr when it is not shown.
  TZRLTreeListSubClassColumnViewInfo* FindColumn(TZRLTreeListColumn* AColumn) const;
  int32_t ColumnCount() const noexcept { return ChildCount(); }
  TZRLTreeListSubClassContentViewInfo* Owner() const noexcept { return FOwner; }
  TZRLTreeListSubClass* TreeList() const;

 protected:
  virtual TOwned<TZRLTreeListSubClassColumnViewInfo> CreateColumnViewInfo(TZRLTreeListColumn* AColumn);
  // Actual widths, AutoWidth's share, places, then each header's own layout.
  virtual void CalculateColumns(const TRect& R, TZRLCompoundControlChanges AChanges);
  void CalculateSubCells(TZRLCompoundControlChanges AChanges) override;
  // OnCustomDrawColumnBar may take over; else the headers and the bar right of the last one.
  void DoDrawCells(TCanvas* ACanvas) override;
  void RecreateSubCells() override;

 private:
  TZRLTreeListSubClassContentViewInfo* FOwner;
};

// The mark of where a drop lands: a bar above, below or inside a row, or a frame around it.
class TZRLTreeListDropTargetViewInfo : public TObject {
  ZRL_CLASS(TZRLTreeListDropTargetViewInfo, TObject)

 public:
  explicit TZRLTreeListDropTargetViewInfo(TZRLTreeListSubClassContentViewInfo* AOwner);

  // A bar 3 thick centred on R's top (dtimBefore), bottom (dtimAfter) or bottom indented by two
  // levels (dtimInto); R itself for dtimOver.
  virtual void CalculateInsertMark(TRect& R);
  // Empty unless the drag-and-drop controller's drop target is shown as a row.
  virtual void Calculate();
  virtual void Draw(TCanvas* ACanvas);
  // Repaints the mark's place.
  void Invalidate();

  const TRect& Bounds() const noexcept { return FBounds; }
  TZRLTreeListDropTargetInsertMode InsertMode() const noexcept { return FInsertMode; }
  TZRLTreeListSubClassDragAndDropController* DragAndDropController() const;
  TObject* DropTargetObject() const;
  TZRLTreeListSubClassContentViewInfo* Owner() const noexcept { return FOwner; }

 private:
  TZRLTreeListSubClassContentViewInfo* FOwner;
  TRect FBounds;
  TZRLTreeListDropTargetInsertMode FInsertMode = dtimBefore;
};

// One row: a node or a group. The pointer over it repaints it on enter and leave while rows track
// the pointer or show check boxes.
class TZRLTreeListSubClassContentCell : public TZRLCompoundControlSubClassBaseContentCell,
                                        public virtual IZRLHotTrackObject {
  ZRL_CLASS(TZRLTreeListSubClassContentCell, TZRLCompoundControlSubClassBaseContentCell)

 public:
  using TZRLCompoundControlSubClassBaseContentCell::TZRLCompoundControlSubClassBaseContentCell;

  void Enter() override;
  void Leave() override;

  // The row's place among the node rows (AbsoluteVisibleNodes); -1 for a group row.
  int32_t NodeIndex() const noexcept { return FNodeIndex; }
  void SetNodeIndex(int32_t AValue) noexcept { FNodeIndex = AValue; }

 private:
  void InvalidateIfTracked();

  int32_t FNodeIndex = -1;
};

// The view info of a kind of row, owned by the content.
class TZRLTreeListSubClassContentCellViewInfo : public TZRLCompoundControlSubClassBaseCheckableContentCellViewInfo {
  ZRL_CLASS(TZRLTreeListSubClassContentCellViewInfo, TZRLCompoundControlSubClassBaseCheckableContentCellViewInfo)

 public:
  explicit TZRLTreeListSubClassContentCellViewInfo(TZRLTreeListSubClassContentViewInfo* AOwner);

  // The data object is the navigation controller's focused object.
  bool IsFocused() const;
  TZRLTreeListSubClassContentViewInfo* Owner() const noexcept { return FOwner; }
  TZRLTreeListSubClass* TreeList() const;
  TZRLTreeListSubClassPainter* Painter() const;

 protected:
  // The style's FocusRectColor.
  TColor GetFocusRectColor() override;

  TZRLTreeListSubClassContentViewInfo* FOwner;
};

class TZRLTreeListSubClassContentGroupCellViewInfo : public TZRLTreeListSubClassContentCellViewInfo {
  ZRL_CLASS(TZRLTreeListSubClassContentGroupCellViewInfo, TZRLTreeListSubClassContentCellViewInfo)

 public:
  using TZRLTreeListSubClassContentCellViewInfo::TZRLTreeListSubClassContentCellViewInfo;

  // The text between the content offsets, the expand button at its right (with collapsing), the
  // check box where a top-level node has its own.
  void Calculate(int32_t AWidth, int32_t AHeight) override;
  using TZRLTreeListSubClassContentCellViewInfo::Calculate;
  // Laid out again when collapsing is allowed and the row's width is not the content's.
  void Initialize(TObject* AData) override;
  using TZRLTreeListSubClassContentCellViewInfo::Initialize;
  // The group row's height.
  int32_t MeasureHeight() override;
  TZRLTreeListGroup* Group() const;
  const TRect& BackgroundBounds() const noexcept { return FBackgroundBounds; }
  const TRect& TextRect() const noexcept { return FTextRect; }

 protected:
  void DoDraw(TCanvas* ACanvas) override;
  // The row less its bottom pixel.
  TRect DoGetFocusRect() override;
  // The group is focused and the engine has the focus.
  bool HasFocusRect() override;
  bool IsCheckBoxEnabled() override;

 private:
  TRect FBackgroundBounds;
  TRect FTextRect;
};

class TZRLTreeListSubClassContentNodeCellViewInfo : public TZRLTreeListSubClassContentCellViewInfo {
  ZRL_CLASS(TZRLTreeListSubClassContentNodeCellViewInfo, TZRLTreeListSubClassContentCellViewInfo)

 public:
  using TZRLTreeListSubClassContentCellViewInfo::TZRLTreeListSubClassContentCellViewInfo;

  // Grid lines, then the first cell's parts: indentation by level (only with sub-levels), expand
  // button, check box and image, and the text extents of both kinds of cell.
  void Calculate(int32_t AWidth, int32_t AHeight) override;
  using TZRLTreeListSubClassContentCellViewInfo::Calculate;
  void Initialize(TObject* AData) override;
  // The height passed in loses the pixel of a horizontal grid line.
  void Initialize(TObject* AData, int32_t AHeight) override;
  // The node row height, then OnGetNodeHeight (at least 1), then the pixel of a horizontal grid line.
  int32_t MeasureHeight() override;

  // A text wider than this is measured only this far (its auto width).
  static constexpr int32_t kMaxMeasuredWidth = 16384;

  // The node's place among the rows: looked up once per initialisation; an empty row's own count.
  int32_t AbsoluteNodeIndex();
  // A row without data below the last one, striped as row AIndex.
  void DrawEmptyRow(TCanvas* ACanvas, int32_t AIndex, const TRect& ABounds);
  // The next initialisation's node takes this place among the rows without looking it up (the
  // content paints its rows in order and knows each one's place).
  void SetNextNodeIndex(int32_t AValue) noexcept { FNextNodeIndex = AValue; }
  // Where a top-level node's check box starts (the expand button's room when there are sub-levels).
  int32_t TopLevelCheckBoxLeft();
  // The width the node's text in this column needs, with the cell's text extents.
  virtual int32_t CalculateCellAutoWidth(TZRLTreeListNode* ANode, TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo);
  // The margins around the cell's text: the first cell's hold the row's parts.
  virtual void GetCellTextExtends(TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo, TRect& R);
  // The cell of a column in row coordinates (the whole row for nil).
  TRect CellBounds(TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo) const;
  // The number of shown columns, at least 1.
  int32_t CellCount() const;
  // The first cell's parts, laid out for the initialised node's level and height.
  const TRect& CheckBoxRect() {
    ValidateParts();
    return FCheckBoxRect;
  }
  const TRect& ExpandButtonRect() {
    ValidateParts();
    return FExpandButtonRect;
  }
  const TRect& ImageRect() {
    ValidateParts();
    return FImageRect;
  }
  bool HasHorzSeparators() const noexcept { return FHasHorzSeparators; }
  bool HasVertSeparators() const noexcept { return FHasVertSeparators; }
  // 0 for a top-level node.
  int32_t Level() const { return Node() ? Node()->Level() : 0; }
  TZRLTreeListNode* Node() const;
  TZRLTreeListOptionsViewNodes* OptionsNodes() const;

 protected:
  virtual void CalculateCheckBox(int32_t& X);
  virtual void CalculateExpandButton(int32_t& X);
  virtual void CalculateImage(int32_t& X);
  // A hook for descendants: the cell under the point is known.
  virtual void DoCalculateCellHitTest(const TPoint& /*P*/, TZRLTreeListSubClassHitTest* /*AInfo*/) {}
  // Background, focused cell, grid line, then OnCustomDrawNode or each cell that meets the clip.
  void DoDraw(TCanvas* ACanvas) override;
  virtual void DrawCell(TCanvas* ACanvas, const TRect& R, TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo);
  virtual void DrawCellValue(TCanvas* ACanvas, const TRect& R, TAlignment AAlignment, int32_t AColumnIndex,
                             const UnicodeString& AText);
  // Where the cell's text goes: the cell less its text extents.
  TRect CellTextRect(TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo);
  // The cell under the point: its hint when cut, then text, image, check box and expand button.
  void DoCalculateHitTest(const TPoint& P, const TRect& ABounds, TZRLHitTestInfo* AInfo) override;
  // The focused column's cell when a shown column is focused, else the whole row.
  TRect DoGetFocusRect() override;
  // The node is focused and not selected.
  bool HasFocusRect() override;
  // The node's CheckMarkEnabled.
  bool IsCheckBoxEnabled() override;

 private:
  // The cell's text as drawn: the value, then OnGetNodeCellDisplayText; the alignment and the
  // canvas font's styles from OnGetNodeCellStyle.
  UnicodeString CellText(TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn, TFont* AFont, TAlignment& AAlignment);
  // The parts laid out again when the level or the height differs from theirs.
  void ValidateParts();

  int32_t FAbsoluteNodeIndex = -1;
  int32_t FEmptyRowIndex = 0;
  int32_t FNextNodeIndex = -1;
  int32_t FLayoutHeight = -1;  // the height the parts were laid out for
  bool FHasHorzSeparators = false;
  bool FHasVertSeparators = false;
  TRect FImageRect;
  int32_t FLevel = -1;  // the level the parts were laid out for
  // [0] the other cells' text margins, [1] the first cell's.
  TRect FTextExtends[2];
};

// The rows, shown in a scroll container below the column bar's band.
class TZRLTreeListSubClassContentViewInfo : public TZRLCompoundControlSubClassScrollContainerViewInfo,
                                            public virtual IZRLCompoundControlSubClassContent {
  ZRL_CLASS(TZRLTreeListSubClassContentViewInfo, TZRLCompoundControlSubClassScrollContainerViewInfo)

 public:
  using TViewItems = TZRLCompoundControlSubClassContentCellList<TZRLTreeListSubClassContentCell>;
  // Room made in the lists of rows at every build.
  static constexpr int32_t kRowsCapacity = 10240;

  explicit TZRLTreeListSubClassContentViewInfo(TZRLTreeListSubClass* ASubClass);
  ~TZRLTreeListSubClassContentViewInfo() override;
  // The row lists and the shared row view infos, through their factories.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The scroll bars, then the rows.
  bool CalculateHitTest(TZRLHitTestInfo* AInfo) override;
  // Lines of the vertical bar are node rows.
  bool GetScrollInfo(TScrollBarKind AKind, ZRLScrollContainer::TZRLScrollInfo& AInfo) override;

  // ---- The rows ----
  // The nodes shown as rows, top to bottom (built again first when outdated).
  TZRLTreeListNodeList* AbsoluteVisibleNodes();
  // The rows (built again first when outdated).
  TViewItems* ViewItems();
  // The row of AData, without building anything; nullptr when it has none or the rows are outdated.
  TZRLTreeListSubClassContentCell* FindViewItem(TObject* AData) const;
  // A node went: the rows are built again before they are read next.
  void ViewItemsOutdated() noexcept { FViewItemsOutdated = true; }
  bool IsViewItemsOutdated() const noexcept { return FViewItemsOutdated; }
  // Counts the builds of the rows.
  uint64_t RowsBuilt() const noexcept { return FRowsBuilt; }
  // The rows in the area as they stand, top to bottom, without building anything (none while they
  // are outdated).
  std::vector<TZRLTreeListSubClassContentCell*> ShownRows() const;
  // The rows' height, and whether the empty rows below them are striped by their place alone (every
  // row a node row of the empty rows' height), as they stand; -1 and false while outdated.
  int32_t RowsHeight() const;
  bool EmptyRowsStripedByPlace();
  // Empties the rows at once (the tree is cleared).
  void ClearViewItems();
  // The first node row from the first visible row down, and the last from the last visible row up.
  TZRLTreeListNode* FirstVisibleNode();
  TZRLTreeListNode* LastVisibleNode();
  // Among node rows: upward (ADirection < 0) the one whose top lies at or above P.Y and nearest to
  // it, downward the one whose bottom lies at or below P.Y and nearest; the first of equal distances.
  // P in content coordinates.
  TZRLTreeListNode* FindNearestNode(const TPoint& P, int32_t ADirection);
  // ALines rows up or down (mwdUp, mwdDown): a partly hidden first row counts as a line.
  void ScrollByLines(int32_t ALines, TZRLMouseWheelDirection ADirection);
  // While locked, rows keep their tops and heights (columns resized by a drag).
  void LockViewItemsPlacement() noexcept { ++FLockViewItemsPlacement; }
  void UnlockViewItemsPlacement() noexcept { --FLockViewItemsPlacement; }

  // ---- IZRLCompoundControlSubClassContent ----
  int32_t GetContentWidth() override { return ContentSize().cx; }
  TRect GetViewItemsArea() override { return ViewItemsArea(); }
  TPoint GetViewItemsOrigin() override { return ViewItemsOrigin(); }

  // The client area below the column bar's band.
  TRect ViewItemsArea() const;
  // Where content (0, 0) lies: the area's top-left less the viewport.
  TPoint ViewItemsOrigin() const;
  int32_t ColumnBarHeight() const noexcept { return FColumnBarHeight; }
  bool HasSubLevels() const noexcept { return FHasSubLevels; }
  const TRect& SelectionRect() const noexcept { return FSelectionRect; }
  // A different rectangle repaints the content.
  void SetSelectionRect(const TRect& AValue);
  TZRLTreeListSubClassColumnBarViewInfo* ColumnBarViewInfo() const noexcept { return FColumnBarViewInfo.get(); }
  TZRLTreeListDropTargetViewInfo* DropTargetViewInfo() const noexcept { return FDropTargetViewInfo.get(); }
  TZRLTreeListSubClassContentGroupCellViewInfo* GroupViewInfo() const noexcept { return FGroupViewInfo.get(); }
  TZRLTreeListSubClassContentNodeCellViewInfo* NodeViewInfo() const noexcept { return FNodeViewInfo.get(); }
  TZRLTreeListSubClass* TreeList() const;
  TZRLTreeListSubClassPainter* Painter() const;

  // The row heights: the options' when set (scaled), else measured once with the font and the
  // content offsets, until the next layout change.
  virtual int32_t GetActualColumnBarHeight();
  virtual int32_t GetActualGroupHeight();
  virtual int32_t GetActualNodeHeight();

 protected:
  virtual void CalculateViewItemTemplates();
  // Some top-level node has children.
  virtual void CalculateHasSubLevels();
  // Each row's top (the heights before it) and height (its measure); then the visible range.
  virtual void PlaceViewItems();
  // The column bar's band: the top of the client area, its width from Left - ViewportX across the
  // content (the area's width under AutoWidth).
  virtual void CalculateColumnBarBounds(TRect& R);
  // The widths of the shown columns, at the engine's scale.
  virtual int32_t CalculateContentWidth();
  virtual TOwned<TZRLTreeListSubClassColumnBarViewInfo> CreateColumnBarViewInfo();
  virtual TOwned<TZRLTreeListDropTargetViewInfo> CreateDropTargetViewInfo();
  virtual TOwned<TZRLTreeListSubClassContentGroupCellViewInfo> CreateGroupViewInfo();
  virtual TOwned<TZRLTreeListSubClassContentNodeCellViewInfo> CreateNodeViewInfo();
  virtual TOwned<TViewItems> CreateViewItems();
  // How far a line down or up moves the viewport.
  virtual int32_t GetLineDownOffset();
  virtual int32_t GetLineUpOffset();
  // Appends ANode's children as rows (loading them on demand), each expanded child's children right
  // after it.
  virtual void PopulateViewItems(TZRLTreeListNode* ANode);

  // A layout change measures the row heights again; a viewport change moves the visible range.
  void DoCalculate(TZRLCompoundControlChanges AChanges) override;
  void CalculateSubCells(TZRLCompoundControlChanges AChanges) override;
  void CalculateContentLayout() override;
  // Builds the rows.
  void RecreateSubCells() override;
  // The column bar; clipped to the rows' area the visible rows, the empty rows, the selection
  // rectangle and the drop mark.
  void DoDrawCells(TCanvas* ACanvas) override;
  // Below the last row to the bottom: rows without data, striped on from the node count.
  virtual void DrawEmptyRows(TCanvas* ACanvas);

 private:
  // With an incremental search in filter mode: the node's text in the searched column, or that of
  // one of its descendants (loaded on demand), holds the search text.
  bool MatchesFilter(TZRLTreeListNode* ANode, int32_t AColumnIndex);
  void ValidateViewItems();

  TOwned<TZRLTreeListNodeList> FAbsoluteVisibleNodes;
  TOwned<TZRLTreeListSubClassColumnBarViewInfo> FColumnBarViewInfo;
  TOwned<TZRLTreeListDropTargetViewInfo> FDropTargetViewInfo;
  TOwned<TZRLTreeListSubClassContentGroupCellViewInfo> FGroupViewInfo;
  int32_t FLockViewItemsPlacement = 0;
  int32_t FMeasuredGroupHeight = -1;
  int32_t FMeasuredNodeHeight = -1;
  TOwned<TZRLTreeListSubClassContentNodeCellViewInfo> FNodeViewInfo;
  TRect FSelectionRect;
  TOwned<TViewItems> FViewItems;
  bool FHasSubLevels = false;
  bool FViewItemsOutdated = false;
  uint64_t FRowsBuilt = 0;
  int32_t FColumnBarHeight = 0;
};
