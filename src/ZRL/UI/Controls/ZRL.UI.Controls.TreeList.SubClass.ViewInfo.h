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

#include <cstdint>

#include "Platform/Graphics/Graphics.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.CompoundControl.SubClass.ContentCells.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Options.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.ScrollContainer.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

class TZRLTreeListSubClass;
class TZRLTreeListSubClassContentViewInfo;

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

 protected:
  void InitializeResources() override;
};

// ---- Painter ----------------------------------------------------------------------------------------

// What the tree list's parts measure, in pixels at the engine's scale: textures by one frame of their
// picture (at the picture's own scale), offsets from the style's margins scaled by the engine. The
// drawing slots come with the painting of rows and headers.
class TZRLTreeListSubClassPainter : public TZRLCompoundControlSubClassPersistent {
  ZRL_CLASS(TZRLTreeListSubClassPainter, TZRLCompoundControlSubClassPersistent)

 public:
  explicit TZRLTreeListSubClassPainter(TZRLTreeListSubClass* ASubClass);

  // Cached pictures are dropped; nothing is cached yet.
  virtual void FlushCache() {}
  virtual TSize GetCheckBoxSize();
  // The content offsets of the column header's picture.
  virtual TRect GetColumnContentOffsets();
  virtual TSize GetColumnSortArrowSize();
  // The thickness of a drop-target bar: 3.
  virtual int32_t GetDropTargetBorderThin();
  virtual TRect GetGroupContentOffsets();
  virtual TSize GetGroupExpandButtonSize();
  // The indent of a level: the row expand button's width and the gap of 5.
  virtual int32_t GetLevelOffset();
  virtual TRect GetNodeContentOffsets();
  virtual TSize GetNodeExpandButtonSize();

  TZRLTreeListSubClass* TreeList() const;
  TZRLStyleTreeList* Style() const;
};

// ---- View infos -------------------------------------------------------------------------------------

class TZRLTreeListSubClassCustomViewInfo : public TZRLCompoundControlSubClassCustomViewInfo {
  ZRL_CLASS(TZRLTreeListSubClassCustomViewInfo, TZRLCompoundControlSubClassCustomViewInfo)

 public:
  explicit TZRLTreeListSubClassCustomViewInfo(TZRLTreeListSubClass* ASubClass);

  TZRLTreeListSubClass* TreeList() const;
  TZRLTreeListSubClassPainter* Painter() const;
};

// The root: the content inside the borders named by OptionsView.Borders.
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

// One row: a node or a group. The pointer over it repaints it on enter and leave while rows track
// the pointer or show check boxes.
class TZRLTreeListSubClassContentCell : public TZRLCompoundControlSubClassBaseContentCell,
                                        public virtual IZRLHotTrackObject {
  ZRL_CLASS(TZRLTreeListSubClassContentCell, TZRLCompoundControlSubClassBaseContentCell)

 public:
  using TZRLCompoundControlSubClassBaseContentCell::TZRLCompoundControlSubClassBaseContentCell;

  void Enter() override;
  void Leave() override;

 private:
  void InvalidateIfTracked();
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
  // Rows are drawn with the painting of rows.
  void DoDraw(TCanvas* /*ACanvas*/) override {}

  TZRLTreeListSubClassContentViewInfo* FOwner;
};

class TZRLTreeListSubClassContentGroupCellViewInfo : public TZRLTreeListSubClassContentCellViewInfo {
  ZRL_CLASS(TZRLTreeListSubClassContentGroupCellViewInfo, TZRLTreeListSubClassContentCellViewInfo)

 public:
  using TZRLTreeListSubClassContentCellViewInfo::TZRLTreeListSubClassContentCellViewInfo;

  // The group row's height.
  int32_t MeasureHeight() override;
  TZRLTreeListGroup* Group() const;

 protected:
  // The row less its bottom pixel.
  TRect DoGetFocusRect() override;
  // The group is focused and the engine has the focus.
  bool HasFocusRect() override;
};

class TZRLTreeListSubClassContentNodeCellViewInfo : public TZRLTreeListSubClassContentCellViewInfo {
  ZRL_CLASS(TZRLTreeListSubClassContentNodeCellViewInfo, TZRLTreeListSubClassContentCellViewInfo)

 public:
  using TZRLTreeListSubClassContentCellViewInfo::TZRLTreeListSubClassContentCellViewInfo;

  // Stores the size and whether grid lines are drawn.
  void Calculate(int32_t AWidth, int32_t AHeight) override;
  using TZRLTreeListSubClassContentCellViewInfo::Calculate;
  void Initialize(TObject* AData) override;
  // The height passed in loses the pixel of a horizontal grid line.
  void Initialize(TObject* AData, int32_t AHeight) override;
  // The node row height, then OnGetNodeHeight (at least 1), then the pixel of a horizontal grid line.
  int32_t MeasureHeight() override;

  // The node's place among the rows: looked up once per initialisation.
  int32_t AbsoluteNodeIndex();
  bool HasHorzSeparators() const noexcept { return FHasHorzSeparators; }
  bool HasVertSeparators() const noexcept { return FHasVertSeparators; }
  // 0 for a top-level node.
  int32_t Level() const { return Node() ? Node()->Level() : 0; }
  TZRLTreeListNode* Node() const;
  TZRLTreeListOptionsViewNodes* OptionsNodes() const;

 protected:
  // The node is focused and not selected.
  bool HasFocusRect() override;
  // The node's CheckMarkEnabled.
  bool IsCheckBoxEnabled() override;

 private:
  int32_t FAbsoluteNodeIndex = -1;
  bool FHasHorzSeparators = false;
  bool FHasVertSeparators = false;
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

 private:
  // With an incremental search in filter mode: the node's text in the searched column, or that of
  // one of its descendants (loaded on demand), holds the search text.
  bool MatchesFilter(TZRLTreeListNode* ANode, int32_t AColumnIndex);
  void ValidateViewItems();

  TOwned<TZRLTreeListNodeList> FAbsoluteVisibleNodes;
  TOwned<TZRLTreeListSubClassContentGroupCellViewInfo> FGroupViewInfo;
  int32_t FLockViewItemsPlacement = 0;
  int32_t FMeasuredGroupHeight = -1;
  int32_t FMeasuredNodeHeight = -1;
  TOwned<TZRLTreeListSubClassContentNodeCellViewInfo> FNodeViewInfo;
  TRect FSelectionRect;
  TOwned<TViewItems> FViewItems;
  bool FHasSubLevels = false;
  bool FViewItemsOutdated = false;
  int32_t FColumnBarHeight = 0;
};
