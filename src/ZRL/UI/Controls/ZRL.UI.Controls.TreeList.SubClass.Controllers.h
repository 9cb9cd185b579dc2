#pragma once
// The tree list's controllers: the controller that owns the navigation controller, the navigation
// controller (the focused object and column, the Shift anchor, the incremental search, selection of
// objects and ranges of rows, scrolling rows into view, and what a change set does to the focus),
// the editing controller (one in-place editor at a time) and the drag-and-drop controller (the drop
// target object).
//
// Every link to a node or group kept here is weak (the focused object, the anchor, the drop target,
// the focused column): a node that goes clears them, and the engine moves the focus off a node before
// it goes (ZRL.UI.Controls.TreeList.SubClass.h).

#include <cstdint>

#include "Platform/Windows/ShiftState.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Edit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

class TZRLTreeListSubClass;
class TZRLTreeListSubClassContentCell;
class TZRLTreeListSubClassContentViewInfo;
class TZRLTreeListSubClassController;
class TZRLTreeListOptionsBehavior;
class TZRLTreeListOptionsSelection;

// Where a drop goes relative to the target row.
enum TZRLTreeListDropTargetInsertMode : uint8_t { dtimBefore, dtimAfter, dtimInto, dtimOver };

// ---- Navigation -------------------------------------------------------------------------------------

class TZRLTreeListSubClassNavigationController : public TZRLCompoundControlSubClassPersistent {
  ZRL_CLASS(TZRLTreeListSubClassNavigationController, TZRLCompoundControlSubClassPersistent)

 public:
  explicit TZRLTreeListSubClassNavigationController(TZRLTreeListSubClassController* AController);
  ~TZRLTreeListSubClassNavigationController() override;
  void BeforeDestruction() override;

  // ---- Input ----
  // The keys of the tree list (docs/tree-list.md, "Keys"); any other key goes to the incremental
  // search. The navigation keys only focus the first row while nothing is focused.
  virtual void KeyDown(uint16_t& AKey, TShiftState AShift);
  // Characters go to the incremental search while it is on.
  virtual void KeyPress(char16_t& AKey);
  // Shift up lets go of the anchor.
  virtual void KeyUp(uint16_t& AKey, TShiftState AShift);
  // A press on a node or group selects it (SelectOnMouseDown); the left button on the empty area
  // drops the selection; nothing on a check box, expand button or resize zone.
  virtual void MouseDown(TMouseButton AButton, TShiftState AShift);
  // A plain left click on an object selected before the press keeps only that object; then with
  // esmOnSingleClick a node's cell is edited.
  virtual void MouseUp(TMouseButton AButton, TShiftState AShift);
  virtual void SelectOnMouseDown(TMouseButton AButton, TShiftState AShift);

  // ---- Focus ----
  // Ignored for the root, for a node outside the tree and while another focus change runs. In one
  // update: the search is cancelled (unless it filters), the selection dropped (ADropSelection), the
  // ancestors expanded, the object selected, the focused column cleared and the object focused;
  // then the content changes, with the focused object and column changes when they changed and the
  // make-visible change when AMakeVisible and the object is not nil.
  void SetFocusedObject(TObject* AObject, bool ADropSelection, bool AMakeVisible);
  // A hidden column counts as nil. A change, in one update: content and focused column, and the
  // make-visible change for a column.
  void SetFocusedColumn(TZRLTreeListColumn* AColumn);
  // After a structure change: a focused object without a row gives the focus to its nearest ancestor
  // (parent links) that has one, or to nil, keeping the selection and the scroll position; a focused
  // column that left the drawing order or is hidden is cleared.
  void ValidateFocusedObject();

  // ---- Scrolling ----
  // The ancestors expanded (parent links: the group, else the parent node), from the top down.
  void ExpandTo(TObject* AObject);
  // The row that shows AObject.
  bool GetContentCellForObject(TObject* AObject, TZRLTreeListSubClassContentCell*& ACell);
  // How far to scroll so that the row (and the column, when one is shown) lies in the rows' area.
  TPoint CalculateMakeVisibleDelta(TZRLTreeListSubClassContentCell* ACell, TZRLTreeListColumn* AColumn = nullptr);
  // The ancestors expanded, then scrolled so that its row lies in the rows' area.
  void MakeVisible(TObject* AObject, TZRLTreeListColumn* AColumn = nullptr);
  // The ancestors expanded, then scrolled so that its row is the top one.
  virtual void MakeTop(TObject* AObject);
  // It has a row and that row lies in the rows' area.
  bool IsVisible(TObject* AObject);
  // The viewport moves by the deltas (held in the content).
  void ScrollBy(int32_t ADeltaX, int32_t ADeltaY);
  void ScrollByLines(int32_t ALines, TZRLMouseWheelDirection ADirection);

  // ---- Selection ----
  // A selectable object (not a group when AIsMedium) is unselected, selected or toggled.
  virtual void SelectObject(TObject* AObject, TZRLSelectionMode AMode, bool AIsMedium);
  // With rows: all node rows selected, the selection kept, the focused object (else the first node
  // row) focused and made visible.
  virtual void SelectAll();
  // With MultiSelect and rows: every row toggles (the focus goes), then the first selected node is
  // focused and made visible.
  virtual void SelectInvert();
  // The last selected node is unselected until none is left.
  virtual void SelectNone();
  // From AFirst (the anchor) to ALast as the keyboard and the mouse select with Shift: unselects when
  // Ctrl is held and the anchor is not selected, else selects; drops the selection unless Ctrl is
  // held; ALast is focused and made visible.
  void SelectRange(TObject* AFirst, TObject* ALast, TShiftState AShift);
  // Only when both have rows: in one update, the selection dropped (ADropSelection), every row
  // between them (both included, either way round) given AMode, groups strictly inside the range
  // left out; then AFocusObject focused without dropping the selection.
  void SelectRange(TObject* AFirst, TObject* ALast, TZRLSelectionMode AMode, bool ADropSelection, bool AMakeVisible,
                   TObject* AFocusObject);
  // The same by row indexes (clamped to the rows).
  void SelectRange(int32_t AFirstIndex, int32_t ALastIndex, TZRLSelectionMode AMode, bool ADropSelection,
                   bool AMakeVisible, TObject* AFocusObject);

  // What the engine's change set does here: the groups' focus settings clear the focus, the search
  // settings cancel the search and take its mode, a structure change validates the focus, the
  // make-visible change scrolls the focused object and column into view.
  void ProcessChanges(TZRLCompoundControlChanges AChanges);

  // ---- Incremental search ----
  // The value index searched: OptionsBehavior.IncSearchColumnIndex is a place among the shown
  // columns, mapped to that column's collection index (0 past them); -1 switches the search off.
  int32_t IncSearchColumnIndex() const;
  // For the searched value index only: where the search text stands in AText.
  bool GetHighlightBounds(std::u16string_view AText, int32_t AColumnIndex, int32_t& AStart, int32_t& AFinish) const;

  // ---- Properties ----
  TZRLTreeListColumn* FocusedColumn() const noexcept { return FFocusedColumn.get(); }
  TObject* FocusedObject() const noexcept { return FFocusedObject.get(); }
  TZRLIncrementalSearch* IncSearch() const noexcept { return FIncSearch.get(); }
  // The anchor of a Shift selection.
  TObject* StartObject() const noexcept { return FStartObject.get(); }
  void SetStartObject(TObject* AValue) { FStartObject = AValue; }
  bool MultiSelect() const;
  TZRLTreeListNodeList* VisibleNodes() const;
  TZRLTreeListSubClassController* Controller() const noexcept { return FController; }
  TZRLTreeListOptionsBehavior* OptionsBehavior() const;
  TZRLTreeListOptionsSelection* OptionsSelection() const;
  TZRLTreeListSubClass* TreeList() const;
  TZRLTreeListSubClassContentViewInfo* ContentViewInfo() const;

 private:
  // Up, Down, Page Up, Page Down, Home, End: the row the key reaches, skipping group rows that may
  // not take the focus; nil when none is left that way.
  TObject* FindRowObject(uint16_t AKey);
  // To AObject as a key moves: a range from the anchor with MultiSelect and Shift or Ctrl, else
  // focused alone. Nothing for nil.
  void MoveTo(TObject* AObject, TShiftState AShift);
  // Left and Right: the next shown column that way, nil at the end.
  TZRLTreeListColumn* NextShownColumn(bool AForward) const;
  // The object a click focuses: a group's first node while it is expanded, unless groups take the
  // focus on a click.
  TObject* ClickFocusTarget(TObject* AObject) const;
  // The search's events.
  void IncSearchChanged(TObject* Sender);
  void IncSearchLookup(TObject* Sender, bool& AFound);
  // AObject lies in the tree under the engine's root (a group always does).
  bool IsInTree(TObject* AObject) const;

  TZRLTreeListSubClassController* FController;
  TZRLWeak<TZRLTreeListColumn> FFocusedColumn;
  TZRLWeak<TObject> FFocusedObject;
  bool FFocusing = false;
  TOwned<TZRLIncrementalSearch> FIncSearch;
  TZRLWeak<TObject> FStartObject;
  TPoint FTapLocation;
  bool FWasSelected = false;
};

// ---- The controller ---------------------------------------------------------------------------------

// The menu of the columns that a right click on the header opens: it stays open while columns are
// checked and unchecked.
class TZRLTreeListColumnCustomizationPopup : public TZRLPopupMenu {
  ZRL_CLASS(TZRLTreeListColumnCustomizationPopup, TZRLPopupMenu)

 public:
  using TZRLPopupMenu::TZRLPopupMenu;
  void AfterConstruction() override;
};

// The compound control's controller of a tree list: it owns the navigation controller and makes the
// tree list's hit test; a wheel notch scrolls by rows (across with Shift). The handling of keys, the
// mouse and the column customization menu comes with the tree list's interaction.
class TZRLTreeListSubClassController : public TZRLCompoundControlSubClassController {
  ZRL_CLASS(TZRLTreeListSubClassController, TZRLCompoundControlSubClassController)

 public:
  explicit TZRLTreeListSubClassController(TZRLTreeListSubClass* ASubClass);
  ~TZRLTreeListSubClassController() override;
  // The base's parts, then the navigation controller (CreateNavigationController).
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TZRLTreeListSubClassNavigationController* NavigationController() const noexcept {
    return FNavigationController.get();
  }
  TZRLTreeListSubClass* TreeList() const;
  // The column customization menu, once it was first shown.
  TZRLPopupMenu* ColumnCustomizationMenu() const noexcept { return FColumnsOrderCustomizationMenu.get(); }
  // The scroll bars' codes move the content.
  void ScrollHorizontally(TScrollCode AScrollCode) override;
  void ScrollVertically(TScrollCode AScrollCode) override;

 protected:
  TOwned<TZRLCompoundControlSubClassDragAndDropController> CreateDragAndDropController() override;
  TOwned<TZRLCompoundControlSubClassHintController> CreateHintController() override;
  TOwned<TZRLHitTestInfo> CreateHitTest() override;
  virtual TOwned<TZRLTreeListSubClassNavigationController> CreateNavigationController();
  // Keys go to the navigation controller.
  void ProcessKeyDown(uint16_t& AKey, TShiftState AShift) override;
  void ProcessKeyPress(char16_t& AKey) override;
  void ProcessKeyUp(uint16_t& AKey, TShiftState AShift) override;
  // The base first (the press, where a drag may start), then the navigation controller.
  void ProcessMouseDown(TMouseButton AButton, TShiftState AShift) override;
  // The navigation controller first, then the base.
  void ProcessMouseUp(TMouseButton AButton, TShiftState AShift) override;
  // Headers and group rows are the controller's own; the rest is the base's.
  void ProcessMouseClick(TMouseButton AButton, TShiftState AShift) override;
  void ProcessMouseDblClick(TMouseButton AButton, TShiftState AShift) override;
  // Left button: the header check box checks every top-level node, or unchecks them when all are.
  virtual void ProcessColumnClick(TMouseButton AButton, TShiftState AShift, TZRLTreeListColumn* AColumn);
  // Left button: the group's check box toggles its nodes' marks; its expand button toggles it (with
  // Alt every group takes the opposite of its state).
  virtual void ProcessGroupClick(TMouseButton AButton, TShiftState AShift, TZRLTreeListGroup* AGroup);

 public:
  // Escape while an editor is open or a search runs, besides the base's.
  bool WantSpecialKey(uint16_t AKey, TShiftState AShift) override;

 protected:
  // The base's first; unhandled, with ColumnVisibility, a right click on the header opens the column
  // customization menu there.
  void ProcessContextPopup(bool& AHandled) override;
  virtual TOwned<TZRLPopupMenu> CreateColumnCustomizationPopup();
  // The item's column is shown or hidden as the item is checked.
  virtual void ColumnCustomizationMenuClick(TObject* Sender);
  // Made anew at each opening: the engine's menu style, one check item per column in drawing order.
  virtual void UpdateColumnCustomizationMenu();
  // P in the host's client coordinates.
  virtual void ShowColumnCustomizationMenu(const TPoint& P);
  // The wheel's lines of rows down or up; across with Shift.
  void ProcessMouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift) override;

 private:
  TOwned<TZRLTreeListSubClassNavigationController> FNavigationController;
  TOwned<TZRLPopupMenu> FColumnsOrderCustomizationMenu;
};

// ---- Editing ----------------------------------------------------------------------------------------

// One in-place editor at a time, over one cell. The editor is made by the engine (OnEditCreate, else
// an in-place TZRLEdit), owned here and freed later from the loop (FreeLater), never inside its own
// event. The edited node is held weakly: a value is stored into that node, wherever its row went
// meanwhile, and nowhere once it was freed.
class TZRLTreeListSubClassEditingController : public TZRLCompoundControlSubClassPersistent {
  ZRL_CLASS(TZRLTreeListSubClassEditingController, TZRLCompoundControlSubClassPersistent)

 public:
  explicit TZRLTreeListSubClassEditingController(TZRLTreeListSubClass* ASubClass);
  ~TZRLTreeListSubClassEditingController() override;
  // An open editor is closed (cancelled).
  void BeforeDestruction() override;

  bool IsEditing() const noexcept { return FEdit != nullptr; }
  bool IsEditing(int32_t ARowIndex, int32_t AColumnIndex) const noexcept;
  // The node's editor is open (in AColumn, or in any column for nil).
  bool IsEditing(TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn = nullptr) const noexcept;
  // An open editor is cancelled; with OptionsBehavior.Editing an editor opens over the node's cell
  // of AColumn (the first cell for nil) with the node's value and takes the focus.
  // EZRLTreeListException "Cannot edit a hidden cell" when the node has no row or the column is not
  // shown; nothing is left open then. An editor without IZRLInplaceControl is closed at once.
  void StartEditing(TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn);
  // The editor's text through OnEditing into the edited node's value, then OnEdited; the editor is
  // closed in every case. Ignored while an editor is being set up or applied.
  void Apply();
  // The editor is closed, nothing stored.
  void Cancel();
  // A change set with more than content closes an open editor without storing.
  void ProcessChanges(TZRLCompoundControlChanges AChanges);

  TComponent* Edit() const noexcept { return FEdit; }
  IZRLInplaceControl* EditIntf() const noexcept { return FEditIntf.get(); }
  TZRLTreeListNode* EditNode() const noexcept { return FEditNode.get(); }
  int32_t ColumnIndex() const noexcept { return FParams.ColumnIndex; }
  int32_t RowIndex() const noexcept { return FParams.RowIndex; }

 protected:
  // The editor's OnApply, OnCancel and OnKeyDown.
  virtual void ApplyHandler(TObject* Sender);
  virtual void CancelHandler(TObject* Sender);
  // OnEditKeyDown first; Enter applies, Escape cancels; Up and Down apply, then move the focus a row
  // (unless the editor wants the arrow keys).
  virtual void KeyDownHandler(TObject* Sender, uint16_t& AKey, TShiftState AShift);
  // The editor goes (later, from the loop); unless AChanges holds a viewport change the focused node
  // is scrolled into view; the host takes the focus back when the engine had it.
  void Close(TZRLCompoundControlChanges AChanges);
  TZRLTreeListSubClass* TreeList() const;

  // The open editor, owned (a descendant's test double may set it).
  TComponent* FEdit = nullptr;
  IRef<IZRLInplaceControl> FEditIntf;
  TZRLWeak<TZRLTreeListNode> FEditNode;
  TZRLInplaceInfo FParams;
  int32_t FApplyLockCount = 0;
};

// ---- Hints ------------------------------------------------------------------------------------------

// A node's cut cell shows its hint only with OptionsBehavior.CellHints; headers always may.
class TZRLTreeListSubClassHintController : public TZRLCompoundControlSubClassHintController {
  ZRL_CLASS(TZRLTreeListSubClassHintController, TZRLCompoundControlSubClassHintController)

 public:
  using TZRLCompoundControlSubClassHintController::TZRLCompoundControlSubClassHintController;

 protected:
  bool CanShowHint(TObject* AHintOwner, const TZRLHintData& AHintData) override;
};

// ---- Drag and drop ----------------------------------------------------------------------------------

class TZRLTreeListSubClassDragAndDropController : public TZRLCompoundControlSubClassDragAndDropController {
  ZRL_CLASS(TZRLTreeListSubClassDragAndDropController, TZRLCompoundControlSubClassDragAndDropController)

 public:
  using TZRLCompoundControlSubClassDragAndDropController::TZRLCompoundControlSubClassDragAndDropController;

  // Stores both when either differs and repaints the drop mark; True when something changed.
  bool UpdateDropInfo(TObject* AObject, TZRLTreeListDropTargetInsertMode AMode);
  // The drop target's settings changed: a new drop target unless a drag runs.
  void ProcessChanges(TZRLCompoundControlChanges AChanges) override;

  // A drop runs: the base's drop from a drag out of the control, or a drop on the tree list's drop
  // target (SetDropping around it).
  bool IsDropping() const noexcept { return FDropping || inherited::IsDropping(); }
  void SetDropping(bool AValue) noexcept { FDropping = AValue; }

  TObject* DropTargetObject() const noexcept { return FDropTargetObject.get(); }
  TZRLTreeListDropTargetInsertMode DropTargetObjectInsertMode() const noexcept { return FDropTargetObjectInsertMode; }

 protected:
  // The tree list's drop target with OptionsBehavior.DropTarget, none otherwise.
  TOwned<TZRLDropTarget> CreateDropTarget() override;

 private:
  TZRLWeak<TObject> FDropTargetObject;
  TZRLTreeListDropTargetInsertMode FDropTargetObjectInsertMode = dtimBefore;
  bool FDropping = false;
};
