#pragma once
// The tree list's engine: the logical content of every tree list, the compound control's sub-class
// that the tree list control makes and forwards to. It owns the columns, the groups, the invisible
// root node and the selection, makes the option objects, the styles, the painter, the sorter and the
// editing controller, turns what nodes, columns and options report into one change set and processes
// that set in a fixed order (ProcessChanges).
//
// Removal. A node that goes (NodeRemoving, before its children) leaves the selection; the hover, the
// Shift anchor and the drop target let it go when they are it or lie below it; when the focus is on
// it or below it, the focus moves from the node itself to its next sibling, else its previous one,
// else its parent link (its group, else its parent node; nil at the top), dropping the selection.
// Deleting the selection frees only the selected nodes that have no selected ancestor (their
// selected descendants go with them).
//
// Threads: the main thread only. Changed, BeginUpdate and EndUpdate from another thread raise
// EInvalidOperation in the test build (and do nothing elsewhere). The one exception is the sort step
// of ProcessChanges, whose comparisons may run on pool threads while the main thread waits; nothing
// else of the engine, no event and no repaint, runs meanwhile.

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>
#include <string_view>

#include "Platform/Classes/Alignment.h"
#include "Platform/Controls/Controls.h"
#include "Platform/Graphics/Graphics.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Edit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Options.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"
#include "ZRL/UI/ZRL.UI.DropTarget.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

class TZRLIniFile;
class TZRLStyleTreeList;
class TZRLTreeListSubClassContentViewInfo;
class TZRLTreeListSubClassPainter;
class TZRLTreeListSubClassSorter;
class TZRLTreeListSubClassViewInfo;

// ---- Events -----------------------------------------------------------------------------------------

using TZRLTreeListConfirmationEvent = TMethod<void(TObject* Sender, bool& AAllow)>;
using TZRLTreeListColumnClickEvent = TMethod<void(TObject* Sender, int32_t AIndex, bool& AHandled)>;
using TZRLTreeListNodeCompareEvent =
    TMethod<void(TObject* Sender, TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight, int32_t& AResult)>;
using TZRLTreeListCustomDrawNodeEvent =
    TMethod<void(TObject* Sender, TCanvas* ACanvas, const TRect& R, TZRLTreeListNode* ANode, bool& AHandled)>;
using TZRLTreeListCustomDrawNodeCellEvent = TMethod<void(TObject* Sender, TCanvas* ACanvas, const TRect& R,
                                                         TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn,
                                                         bool& AHandled)>;
using TZRLTreeListCustomDrawNodeCellValueEvent =
    TMethod<void(TObject* Sender, TCanvas* ACanvas, const TRect& R, TZRLTreeListNode* ANode,
                 const UnicodeString& ADisplayValue, int32_t AValueIndex, TAlignment AValueAlignment, bool& AHandled)>;
using TZRLTreeListDragSortingNodeDrop =
    TMethod<void(TObject* Sender, TZRLTreeListNode* ANode, TZRLTreeListDropTargetInsertMode AMode, bool& AHandled)>;
using TZRLTreeListDragSortingNodeOver =
    TMethod<void(TObject* Sender, TZRLTreeListNode* ANode, TZRLTreeListDropTargetInsertMode AMode, bool& AAllowed)>;
using TZRLTreeListDropEvent = TMethod<void(TObject* Sender, TZRLDropTarget* Data, TZRLDropAction Action,
                                           TZRLTreeListNode* Target, TZRLTreeListDropTargetInsertMode Mode)>;
using TZRLTreeListDropOverEvent =
    TMethod<void(TObject* Sender, TZRLDropTarget* Data, TZRLDropAction& Action, TObject*& Target,
                 TZRLTreeListDropTargetInsertMode& Mode, bool& Allow)>;
using TZRLTreeListEditCreateEvent =
    TMethod<TComponent*(TObject* Sender, const TZRLInplaceInfo& AParams, bool& AHandled)>;
using TZRLTreeListEditedEvent = TMethod<void(TObject* Sender, int32_t AColumnIndex, int32_t ARowIndex)>;
using TZRLTreeListEditingEvent =
    TMethod<void(TObject* Sender, int32_t AColumnIndex, int32_t ARowIndex, UnicodeString& AValue)>;
using TZRLTreeListEditInitializeEvent =
    TMethod<void(TObject* Sender, const TZRLInplaceInfo& AParams, TComponent* AEdit)>;
using TZRLTreeListGetNodeBackgroundEvent =
    TMethod<void(TObject* Sender, TZRLTreeListNode* ANode, TAlphaColor& AColor)>;
using TZRLTreeListGetNodeCellDisplayTextEvent =
    TMethod<void(TObject* Sender, TZRLTreeListNode* ANode, int32_t AValueIndex, UnicodeString& AText)>;
using TZRLTreeListGetNodeCellStyleEvent =
    TMethod<void(TObject* Sender, TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn, TFontStyles& AFontStyles,
                 TAlignment& ATextAlignment)>;
using TZRLTreeListNodeEvent = TMethod<void(TObject* Sender, TZRLTreeListNode* ANode)>;
using TZRLTreeListGetNodeClassEvent = TMethod<void(TObject* Sender, TZRLTreeListNodeClass& AClass)>;
using TZRLTreeListGetNodeGroupEvent =
    TMethod<void(TObject* Sender, TZRLTreeListNode* ANode, UnicodeString& AGroupName)>;
using TZRLTreeListGetNodeHeightEvent = TMethod<void(TObject* Sender, TZRLTreeListNode* ANode, int32_t& AHeight)>;

// ---- The engine -------------------------------------------------------------------------------------

class TZRLTreeListSubClass : public TZRLCompoundControlSubClass,
                             public virtual IZRLTreeList,
                             public virtual IZRLTreeListOptionsListener {
  ZRL_CLASS(TZRLTreeListSubClass, TZRLCompoundControlSubClass)
  ZRL_PUBLISHED(TZRLTreeListSubClass)

 public:
  explicit TZRLTreeListSubClass(TComponent* AOwner);
  ~TZRLTreeListSubClass() override;
  // Under the sub-class's lock: the columns, the editing controller, the four option objects, the
  // groups, the selection, the in-place edit style, its button style, the tree list style, the menu
  // style and the painter, in this order, through their factories; then the compound sub-class's
  // parts (view info, controller).
  void AfterConstruction() override;
  // The compound sub-class's, the editor cancelled, the tree cleared; then the parts go.
  void BeforeDestruction() override;

  // ---- IZRLTreeList and IZRLTreeListOptionsListener ----
  void BeginLongOperation() override { TZRLCompoundControlSubClass::BeginLongOperation(); }
  void EndLongOperation() override { TZRLCompoundControlSubClass::EndLongOperation(); }
  void BeginUpdate() override;
  void EndUpdate() override;
  void Changed(TZRLCompoundControlChanges AChanges) override;
  bool ColumnsCanCustomizeOrder() override;
  bool ColumnsCanCustomizeVisibility() override;
  // The column's header's best fit (caption and every row's cell), at 96 DPI; its Width while it
  // is not shown.
  int32_t CalculateBestFit(TZRLTreeListColumn* AColumn) override;
  TOwned<TZRLTreeListNode> CreateNode() override;
  TZRLTreeListNodeList* GetAbsoluteVisibleNodes() override;
  bool GetAutoCheckParents() override;
  bool GetAutoCheckChildren() override;
  TZRLTreeListColumnList* GetGroupByList() override;
  TObject* GetObject() override { return this; }
  TZRLTreeListNode* GetRootNode() override { return RootNode(); }
  TZRLTreeListColumnList* GetSortByList() override;
  // The row's cell that shows AChild answers.
  HRESULT QueryChildInterface(TObject* AChild, const TGUID& AIID, void** AObj) override;
  void GroupRemoving(TZRLTreeListGroup* AGroup) override;
  void NodeChecked(TZRLTreeListNode* ANode) override { DoNodeChecked(ANode); }
  void NodePopulateChildren(TZRLTreeListNode* ANode) override { DoGetNodeChildren(ANode); }
  void NodeRemoving(TZRLTreeListNode* ANode) override;
  // In one update: False while the content is disabled; selecting without MultiSelect drops the
  // selection first; the node joins or leaves the selection list; content and selection change.
  void NodeSetSelected(TZRLTreeListNode* ANode, bool& AValue) override;
  // The node's row and the columns; grouping and sorting when the value's column groups or sorts.
  void NodeValuesChanged(TZRLTreeListNode* ANode, int32_t AValueIndex) override;
  void RowLookChanged(TObject* AData) override;
  void FullRefresh() override { TZRLCompoundControlSubClass::FullRefresh(); }
  // In one update: the focused node's path kept, the tree cleared and loaded again from the root
  // (OnGetNodeChildren), the path focused again (also when loading raised).
  void ReloadData() override;
  // In one update: the navigation controller's SelectNone, then no focused node.
  void SelectNone() override;

  // ---- Content ----
  // Only with a selection that may be deleted (CanDeleteSelected): DoDeleteSelected in a long
  // operation and one update.
  virtual void DeleteSelected();
  // In a long operation and one update: no focus, the groups' links and the selection emptied, the
  // rows emptied, every node freed.
  virtual void Clear();
  void SelectAll();
  // The caption texts of the node's ancestors and its own, each followed by "\"; empty for nil and
  // the root.
  UnicodeString GetPath(TZRLTreeListNode* ANode);
  // Walks down from the root one caption at a time (each followed by "/" or "\" in APath, compared
  // as the locale does, ignoring case when asked), loading children on the way. nil when no caption
  // matched, and with AExactMatch when text is left over; else the deepest node reached.
  TZRLTreeListNode* FindByPath(std::u16string_view APath, bool AIgnoreCase = true, bool AExactMatch = false);
  // Focuses FindByPath(APath, True, False); a path that names nothing changes nothing.
  virtual void SetPath(const UnicodeString& APath);
  virtual void ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection, std::u16string_view AItem);
  virtual void ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection, std::u16string_view AItem);

  // ---- Navigation, editing, sorting ----
  void StartEditing(TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn = nullptr);
  void StopEditing();
  void MakeTop(TObject* AObject);
  void MakeVisible(TObject* AObject);
  void ScrollBy(int32_t ADeltaX, int32_t ADeltaY);
  void ScrollByLines(int32_t ALines, TZRLMouseWheelDirection ADirection);
  // The sort-by list emptied (each column ascending again); tells nobody.
  void ResetSortingParams();
  // In a long operation, at once (inside an update too): sorted again and the focus made visible,
  // with any grouping pending.
  void Resort();
  // Nothing for nil. In one update: the sort order emptied first when asked or when the sorting mode
  // is not tlsmMulti; sdDefault takes the column out of the order (OnSortReset when that ends all
  // sorting), another direction appends it unless it is there; the column takes the direction;
  // Resort.
  void SortBy(TZRLTreeListColumn* AColumn, TZRLSortDirection ADirection, bool AResetPrevSortingParams);
  // A header click (reset: Ctrl not held): ascending for a column that does not sort, else the next
  // of ascending, descending, not sorting.
  void SortBy(TZRLTreeListColumn* AColumn, bool AResetPrevSortingParams = true);
  // A direction without the reset argument would convert to it and pick the click form.
  void SortBy(TZRLTreeListColumn* AColumn, TZRLSortDirection ADirection) = delete;
  // Sorts once by ACustomSortProc: the sort order emptied, the handler set as OnCompare, Resort, then
  // OnCompare cleared (a handler assigned before is not put back).
  void Sort(const TZRLTreeListNodeCompareEvent& ACustomSortProc);
  // Nothing for nil. In one update: the grouping emptied first when asked, the column appended
  // unless it groups already; grouped again and the focus made visible.
  void GroupBy(TZRLTreeListColumn* AColumn, bool AResetPrevSortingParams = true);
  // An empty grouping changes nothing; else it is emptied, then grouped again (the groups go).
  void ResetGrouppingParams();
  // In a long operation, at once: grouped and sorted again, the focus made visible.
  void Regroup();

  // ---- Row colours ----
  virtual TAlphaColor StyleGetNodeBackgroundColor(bool AOdd, TZRLTreeListNode* ANode);
  virtual TColor StyleGetNodeTextColor(TZRLTreeListNode* ANode);

  // ---- Properties ----
  TZRLTreeListNodeList* AbsoluteVisibleNodes() { return GetAbsoluteVisibleNodes(); }
  TZRLTreeListColumns* Columns() const noexcept { return FColumns.get(); }
  void SetColumns(TZRLTreeListColumns* AValue);
  TZRLTreeListSubClassController* TreeListController() const;
  TZRLTreeListSubClassNavigationController* NavigationController() const;
  TZRLTreeListSubClassDragAndDropController* DragAndDropController() const;
  TZRLTreeListSubClassEditingController* EditingController() const noexcept { return FEditingController.get(); }
  TZRLTreeListSubClassViewInfo* TreeListViewInfo() const;
  TZRLTreeListSubClassContentViewInfo* ContentViewInfo() const;
  TZRLTreeListColumn* FocusedColumn() const;
  // nil while the content is disabled.
  void SetFocusedColumn(TZRLTreeListColumn* AValue);
  TZRLTreeListGroup* FocusedGroup() const;
  void SetFocusedGroup(TZRLTreeListGroup* AValue) { SetFocusedObject(AValue); }
  // The focused node; else a focused group's first node; else the first selected node; else nil.
  TZRLTreeListNode* FocusedNode() const;
  void SetFocusedNode(TZRLTreeListNode* AValue) { SetFocusedObject(AValue); }
  void* FocusedNodeData() const;
  // Focuses the loaded node that holds AValue (searched through loaded children only).
  void SetFocusedNodeData(void* AValue);
  TObject* FocusedObject() const;
  // Dropping the selection and made visible; nil while the content is disabled.
  void SetFocusedObject(TObject* AValue);
  int32_t GroupCount() const;
  TZRLTreeListGroup* GetGroup(int32_t AIndex) const;
  TZRLTreeListGroups* Groups() const noexcept { return FGroups.get(); }
  // Something is selected and there is a focused node.
  bool HasSelection() const;
  // Made on first read, with children announced and expanded.
  TZRLTreeListNode* RootNode();
  TCheckBoxState SelectedCheckState() const;
  int32_t SelectedCount() const;
  TZRLTreeListNode* GetSelected(int32_t AIndex) const;
  TZRLTreeListNodeList* Selection() const noexcept { return FSelection.get(); }
  // Made on first read.
  TZRLTreeListSubClassSorter* Sorter();
  int32_t ViewportX() const;
  void SetViewportX(int32_t AValue);
  int32_t ViewportY() const;
  void SetViewportY(int32_t AValue);
  TZRLTreeListOptionsBehavior* OptionsBehavior() const noexcept { return FOptionsBehavior.get(); }
  void SetOptionsBehavior(TZRLTreeListOptionsBehavior* AValue);
  TZRLTreeListOptionsCustomizing* OptionsCustomizing() const noexcept { return FOptionsCustomizing.get(); }
  void SetOptionsCustomizing(TZRLTreeListOptionsCustomizing* AValue);
  TZRLTreeListOptionsSelection* OptionsSelection() const noexcept { return FOptionsSelection.get(); }
  void SetOptionsSelection(TZRLTreeListOptionsSelection* AValue);
  TZRLTreeListOptionsView* OptionsView() const noexcept { return FOptionsView.get(); }
  void SetOptionsView(TZRLTreeListOptionsView* AValue);
  TZRLTreeListSubClassPainter* Painter() const noexcept { return FPainter.get(); }
  TZRLStyleTreeList* Style() const noexcept { return FStyleTreeList.get(); }
  void SetStyle(TZRLStyleTreeList* AValue);
  TZRLStyleEdit* StyleInplaceEdit() const noexcept { return FStyleInplaceEdit.get(); }
  void SetStyleInplaceEdit(TZRLStyleEdit* AValue);
  TZRLStyleEditButton* StyleInplaceEditButton() const noexcept { return FStyleInplaceEditButton.get(); }
  void SetStyleInplaceEditButton(TZRLStyleEditButton* AValue);
  TZRLStyleMenu* StyleMenu() const noexcept { return FStyleMenu.get(); }
  void SetStyleMenu(TZRLStyleMenu* AValue);
  const TZRLTreeListGetNodeClassEvent& OnGetNodeClass() const noexcept { return FOnGetNodeClass; }
  // EInvalidOperation "Cannot change class of nodes if nodes are already created" when assigning a
  // handler while the root has children; otherwise the tree goes and the next node is of the class
  // the new handler names. Clearing it never raises.
  void SetOnGetNodeClass(const TZRLTreeListGetNodeClassEvent& AValue);

  // ---- Events ----
  TZRLTreeListConfirmationEvent OnCanDeleteSelected;
  TZRLTreeListColumnClickEvent OnColumnClick;
  TZRLTreeListNodeCompareEvent OnCompare;
  TZRLCustomDrawEvent OnCustomDrawColumnBar;
  TZRLTreeListCustomDrawNodeEvent OnCustomDrawNode;
  TZRLTreeListCustomDrawNodeCellEvent OnCustomDrawNodeCell;
  TZRLTreeListCustomDrawNodeCellValueEvent OnCustomDrawNodeCellValue;
  TNotifyEvent OnDragSorting;
  TZRLTreeListDragSortingNodeDrop OnDragSortingNodeDrop;
  TZRLTreeListDragSortingNodeOver OnDragSortingNodeOver;
  TZRLTreeListDropEvent OnDrop;
  TZRLTreeListDropOverEvent OnDropOver;
  TZRLTreeListEditCreateEvent OnEditCreate;
  TZRLTreeListEditedEvent OnEdited;
  TZRLTreeListEditingEvent OnEditing;
  TZRLTreeListEditInitializeEvent OnEditInitialize;
  TKeyEvent OnEditKeyDown;
  TNotifyEvent OnFocusedColumnChanged;
  TNotifyEvent OnFocusedNodeChanged;
  TZRLTreeListGetNodeBackgroundEvent OnGetNodeBackground;
  TZRLTreeListGetNodeCellDisplayTextEvent OnGetNodeCellDisplayText;
  TZRLTreeListGetNodeCellStyleEvent OnGetNodeCellStyle;
  TZRLTreeListNodeEvent OnGetNodeChildren;
  TZRLTreeListGetNodeGroupEvent OnGetNodeGroup;
  TZRLTreeListGetNodeHeightEvent OnGetNodeHeight;
  TZRLTreeListNodeEvent OnNodeChecked;
  TZRLTreeListNodeEvent OnNodeDblClicked;
  TZRLTreeListNodeEvent OnNodeDeleted;
  TNotifyEvent OnSelectionChanged;
  TNotifyEvent OnSorted;
  TNotifyEvent OnSorting;
  TNotifyEvent OnSortReset;

  // ---- What the view infos and controllers ask ----
  virtual bool CanDeleteSelected();
  virtual bool CreateInplaceEdit(const TZRLInplaceInfo& AParams, TComponent*& AEdit);
  virtual UnicodeString GetCaptionForPath(TZRLTreeListNode* ANode);
  virtual bool DoColumnClick(TZRLTreeListColumn* AColumn);
  virtual void DoDragSorting();
  virtual bool DoDragSortingDrop(TZRLTreeListNode* ANode, TZRLTreeListDropTargetInsertMode AMode);
  virtual bool DoDragSortingOver(TZRLTreeListNode* ANode, TZRLTreeListDropTargetInsertMode AMode);
  virtual void DoDrop(TZRLDropTarget* AData, TZRLDropAction AAction, TZRLTreeListNode* ATarget,
                      TZRLTreeListDropTargetInsertMode AMode);
  virtual bool DoDropOver(TZRLDropTarget* AData, TZRLDropAction& AAction, TObject*& ATarget,
                          TZRLTreeListDropTargetInsertMode& AMode);
  virtual void DoFocusedColumnChanged();
  virtual void DoFocusedNodeChanged();
  virtual void DoGetNodeCellDisplayText(TZRLTreeListNode* ANode, int32_t AValueIndex, UnicodeString& AText);
  // The column's alignment (left without a column); the event may change it and the font's styles.
  virtual void DoGetNodeCellStyle(TFont* AFont, TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn,
                                  TAlignment& AAlignment);
  virtual void DoGetNodeChildren(TZRLTreeListNode* ANode);
  virtual void DoGetNodeClass(TZRLTreeListNodeClass& AClass);
  virtual void DoGetNodeHeight(TZRLTreeListNode* ANode, int32_t& AHeight);
  virtual void DoNodeChecked(TZRLTreeListNode* ANode);
  // True exactly when OnNodeDblClicked is assigned.
  virtual bool DoNodeDblClicked(TZRLTreeListNode* ANode);
  virtual void DoSelectionChanged();
  virtual void DoSorted();
  virtual void DoSorting();
  virtual bool DoCustomDrawColumnBar(TCanvas* ACanvas, const TRect& R);
  virtual bool DoCustomDrawNode(TCanvas* ACanvas, const TRect& R, TZRLTreeListNode* ANode);
  virtual bool DoCustomDrawNodeCell(TCanvas* ACanvas, const TRect& R, TZRLTreeListNode* ANode,
                                    TZRLTreeListColumn* AColumn);
  virtual bool DoCustomDrawNodeCellValue(TCanvas* ACanvas, const TRect& R, TZRLTreeListNode* ANode,
                                         const UnicodeString& AText, int32_t AValueIndex, TAlignment AAlignment);
  // OnEditCreate's editor when it answers one or sets AHandled; else the default in-place edit.
  virtual TComponent* DoEditCreate(const TZRLInplaceInfo& AParams);
  virtual void DoEdited(int32_t ARowIndex, int32_t AColumnIndex);
  virtual void DoEditing(int32_t ARowIndex, int32_t AColumnIndex, UnicodeString& AValue);
  virtual void DoEditInitialize(const TZRLInplaceInfo& AParams, TComponent* AEdit);
  virtual void DoEditKeyDown(uint16_t& AKey, TShiftState AShift);

  // ---- The compound sub-class ----
  void FocusChanged() override;
  void SetTargetDPI(int32_t AValue) override;
  void Localize(const UnicodeString& ASection) override;
  using TZRLCompoundControlSubClass::Localize;

 protected:
  virtual TOwned<TZRLTreeListColumns> CreateColumns();
  virtual TOwned<TZRLTreeListSubClassEditingController> CreateEditingController();
  virtual TOwned<TZRLTreeListGroups> CreateGroups();
  virtual TOwned<TZRLTreeListOptionsBehavior> CreateOptionsBehavior();
  virtual TOwned<TZRLTreeListOptionsCustomizing> CreateOptionsCustomizing();
  virtual TOwned<TZRLTreeListOptionsSelection> CreateOptionsSelection();
  virtual TOwned<TZRLTreeListOptionsView> CreateOptionsView();
  virtual TOwned<TZRLTreeListSubClassPainter> CreatePainter();
  virtual TOwned<TZRLTreeListSubClassSorter> CreateSorter();
  virtual TOwned<TZRLStyleTreeList> CreateStyle();
  // Frees the collected selection: see the removal rule above.
  virtual void DoDeleteSelected();

  TOwned<TZRLCompoundControlSubClassController> CreateController() override;
  TOwned<TZRLCompoundControlSubClassCustomViewInfo> CreateViewInfo() override;
  // In this order: an open editor closes on anything but content; a disabled content loses its
  // selection; a structure change flushes the painter and frees the groups without nodes; nodes or
  // groups moved by drag sorting drop the sort order; sorting (and grouping); the compound
  // sub-class's processing (layout, hit test, repaint); best fit of the automatic columns; the
  // navigation controller's part; the selection, focused node and focused column events, in this
  // order; a change of the sorting mode drops the sort order and sorts again.
  void ProcessChanges(TZRLCompoundControlChanges AChanges) override;
  // Changes of rows' looks, of the selection and of the focus move nothing.
  bool NeedsCalculation(TZRLCompoundControlChanges AChanges) const override;
  // Changes of rows alone (their looks, rows added, removed or moved, the selection, the focus)
  // repaint the rows that look different, when the rows were laid out by the last processing and
  // nothing every row shares (the area, the scroll position, a scroll bar, the indent) changed;
  // anything else repaints the whole control.
  void InvalidateChanges(TZRLCompoundControlChanges AChanges) override;

 private:
  // What the rows in the area showed after the last processing, and what all of them share.
  struct TShownRows {
    struct TRow {
      TObject* Data;
      TRect Bounds;
    };
    std::vector<TRow> Rows;
    uint64_t Built = 0;  // the content's RowsBuilt
    TRect Area;
    TPoint Origin;
    TSize ContentSize;
    bool VertBar = false;
    bool HorzBar = false;
    int32_t RowsHeight = 0;
    bool StripedByPlace = false;  // the empty rows below the last
    bool HasSubLevels = false;
    bool Focused = false;
    bool EnabledContent = true;
    TObject* FocusedColumn = nullptr;
    // Whether the two differ in anything every row shares.
    bool SharesAllWith(const TShownRows& AOther) const;
  };
  TShownRows TakeShownRows() const;

  // The focus moves off ANode before it goes: its next sibling, else its previous one, else its
  // parent link; nil at the top.
  TObject* FocusTargetAfterRemoval(TZRLTreeListNode* ANode);
  // AObject is ANode or lies below it.
  static bool IsNodeOrBelow(TObject* AObject, TZRLTreeListNode* ANode);
  // In a long operation: AChanges processed now, also inside an update (a caller's, or the
  // processing's own), where they would otherwise wait for its end; a pending tlcGrouping joins them.
  void ProcessAtOnce(TZRLCompoundControlChanges AChanges);

  TOwned<TZRLTreeListColumns> FColumns;
  TOwned<TZRLTreeListSubClassEditingController> FEditingController;
  TOwned<TZRLTreeListGroups> FGroups;
  TOwned<TZRLTreeListOptionsBehavior> FOptionsBehavior;
  TOwned<TZRLTreeListOptionsCustomizing> FOptionsCustomizing;
  TOwned<TZRLTreeListOptionsSelection> FOptionsSelection;
  TOwned<TZRLTreeListOptionsView> FOptionsView;
  TOwned<TZRLTreeListSubClassPainter> FPainter;
  TOwned<TZRLTreeListNode> FRootNode;
  TOwned<TZRLTreeListNodeList> FSelection;
  TOwned<TZRLTreeListSubClassSorter> FSorter;
  TOwned<TZRLStyleEdit> FStyleInplaceEdit;
  TOwned<TZRLStyleEditButton> FStyleInplaceEditButton;
  TOwned<TZRLStyleMenu> FStyleMenu;
  TOwned<TZRLStyleTreeList> FStyleTreeList;
  TZRLTreeListGetNodeClassEvent FOnGetNodeClass;
  TZRLTreeListNodeClass FNodeClass = nullptr;
  // The rows whose looks changed since the last processing.
  std::unordered_set<TObject*> FChangedRows;
  // The rows as the last processing left them; none until the first.
  std::optional<TShownRows> FShownRows;
  // Whether the changes in processing may repaint rows alone.
  bool FRowsAlone = false;
};
