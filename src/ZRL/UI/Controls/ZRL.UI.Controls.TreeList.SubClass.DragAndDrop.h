#pragma once
// What moves under the mouse in a tree list and what is dropped on it: columns moved and resized in
// the header, nodes and groups dragged to reorder them (drag sorting), and drops from this program
// and from others.
//
// Dragging rows always runs as a drag out of the control (the platform's drag loop, on the main
// thread), also when it lands on the same control: while it runs, the controller's drop target is a
// drag-sorting target that captured the selection when the drag began. Every node or group a drop
// target keeps is weak, so one freed during the drag (by a timer, a handler) drops out of it.

#include <cstdint>
#include <functional>
#include <vector>

#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"
#include "ZRL/UI/ZRL.UI.DropSource.h"
#include "ZRL/UI/ZRL.UI.DropTarget.h"

class TZRLTreeListSubClass;
class TZRLTreeListSubClassColumnViewInfo;
class TZRLTreeListSubClassContentViewInfo;
class TZRLTreeListSubClassHitTest;

// ---- Drop targets -------------------------------------------------------------------------------------

// The tree list's drop target: the point is turned into a target row and an insert mode, shown as the
// drop mark; a drop raises OnDrop. Holding a drag over a collapsed row for a second opens it.
class TZRLTreeListSubClassDropTarget : public TZRLDropTarget {
  ZRL_CLASS(TZRLTreeListSubClassDropTarget, TZRLDropTarget)

 public:
  static constexpr uint32_t kAutoExpandInterval = 1000;

  explicit TZRLTreeListSubClassDropTarget(TZRLTreeListSubClass* ASubClass);
  ~TZRLTreeListSubClassDropTarget() override;
  void BeforeDestruction() override;

  void DoEnter() override;
  // The drop mark goes.
  void DoLeave() override;
  // Refused while an in-control drag of this tree list runs without DragSorting; otherwise the
  // target row and mode (CalculateDropTarget), OnDropOver for data from elsewhere, the drop mark.
  void DoOver(TShiftState AShift, const TPoint& AScreenPoint, UnicodeString& AHint, bool& AAllow,
              TZRLDropAction& AAction) override;
  // ProcessDrop with the controller's IsDropping set, cleared also when a handler raises.
  void DoDrop(TShiftState AShift, const TPoint& AScreenPoint, TZRLDropAction AAction) override;

  // dtimAfter for a node without a row; dtimInto right of the node's text when CanChangeLevel;
  // else dtimAfter below the row's middle, dtimBefore on or above it (the hit point's).
  TZRLTreeListDropTargetInsertMode CalculateInsertMode(TZRLTreeListNode* ANode);

  TZRLTimer* AutoExpandTimer() const noexcept { return FAutoExpandTimer.get(); }
  TZRLTreeListSubClass* SubClass() const noexcept { return FSubClass; }
  TZRLTreeListSubClassContentViewInfo* ContentViewInfo() const;
  TZRLTreeListSubClassDragAndDropController* DragAndDropController() const;
  TZRLTreeListSubClassHitTest* HitTest() const;

 protected:
  TRect GetTargetClientRect() override;
  TPoint ScreenToClient(const TPoint& P) override;
  void DoScroll(int32_t ALines, TZRLMouseWheelDirection ADirection, const TPoint& P) override;
  // Over a node: the node and its insert mode; over the empty content: no object, dtimAfter;
  // elsewhere not allowed.
  virtual bool CalculateDropTarget(TObject*& AObject, TZRLTreeListDropTargetInsertMode& AMode);
  // OptionsBehavior.DropTargetAllowCreateLevel.
  virtual bool CanChangeLevel();
  // OnDrop with the target row as a node (nil for the empty content).
  virtual void ProcessDrop(TZRLDropAction AAction);

 private:
  void AutoExpandTimerHandler(TObject* Sender);

  TOwned<TZRLTimer> FAutoExpandTimer;
  TZRLTreeListSubClass* FSubClass;
};

// A drop that reorders: in a long operation and one update, DoDragSorting, then OnDragSorting.
class TZRLTreeListSubClassCustomDragSortingDropTarget : public TZRLTreeListSubClassDropTarget {
  ZRL_CLASS(TZRLTreeListSubClassCustomDragSortingDropTarget, TZRLTreeListSubClassDropTarget)

 public:
  using TZRLTreeListSubClassDropTarget::TZRLTreeListSubClassDropTarget;

 protected:
  virtual void DoDragSorting() = 0;
  void ProcessDrop(TZRLDropAction AAction) override;
};

// Groups dragged by their headers: the pressed group, or every selected group when it is selected.
class TZRLTreeListSubClassGroupDragSortingDropTarget : public TZRLTreeListSubClassCustomDragSortingDropTarget {
  ZRL_CLASS(TZRLTreeListSubClassGroupDragSortingDropTarget, TZRLTreeListSubClassCustomDragSortingDropTarget)

 public:
  explicit TZRLTreeListSubClassGroupDragSortingDropTarget(TZRLTreeListSubClass* ASubClass);

  // The dragged groups still alive, in group order.
  std::vector<TZRLTreeListGroup*> Selection() const;

 protected:
  bool CalculateDropTarget(TObject*& AObject, TZRLTreeListDropTargetInsertMode& AMode) override;
  void DoDragSorting() override;

 private:
  bool IsDragged(TZRLTreeListGroup* AGroup) const;

  std::vector<TZRLWeak<TZRLTreeListGroup>> FSelection;
};

// The selected nodes dragged to another place: among their siblings, or (with
// DragSortingAllowChangeLevel) under another parent of their group.
class TZRLTreeListSubClassNodeDragSortingDropTarget : public TZRLTreeListSubClassCustomDragSortingDropTarget {
  ZRL_CLASS(TZRLTreeListSubClassNodeDragSortingDropTarget, TZRLTreeListSubClassCustomDragSortingDropTarget)

 public:
  // Captures the selection: nothing when it spreads over groups, or over parents without
  // DragSortingAllowChangeLevel.
  explicit TZRLTreeListSubClassNodeDragSortingDropTarget(TZRLTreeListSubClass* ASubClass);

  // The captured nodes still alive, in selection order.
  std::vector<TZRLTreeListNode*> Selection() const;
  TZRLTreeListGroup* SelectedGroup() const noexcept { return FSelectedGroup.get(); }
  TZRLTreeListNode* SelectedLevel() const noexcept { return FSelectedLevel.get(); }

 protected:
  bool CalculateDropTarget(TObject*& AObject, TZRLTreeListDropTargetInsertMode& AMode) override;
  // OptionsBehavior.DragSortingAllowChangeLevel.
  bool CanChangeLevel() override;
  // OnDragSortingNodeDrop first; unless handled the captured nodes move to the target's place.
  void DoDragSorting() override;

 private:
  bool IsCaptured(TZRLTreeListNode* ANode) const;
  // ANode or one of its ancestors is captured.
  bool IsCapturedOrBelow(TZRLTreeListNode* ANode) const;

  TZRLWeak<TZRLTreeListGroup> FSelectedGroup;
  TZRLWeak<TZRLTreeListNode> FSelectedLevel;
  std::vector<TZRLWeak<TZRLTreeListNode>> FSelection;
  bool FCaptured = false;
};

// ---- Drag objects ---------------------------------------------------------------------------------------

// Rows dragged: handed at once to a drag out of the control (copy), during which the drop target is a
// drag-sorting target when DragSorting is on. The drag's steps are heard by a small counted object of
// its own (the drag out may outlive this drag object, which goes when the in-control drag finishes).
class TZRLTreeListSubClassCustomDragSortingObject : public TZRLCompoundControlSubClassDragObject {
  ZRL_CLASS(TZRLTreeListSubClassCustomDragSortingObject, TZRLCompoundControlSubClassDragObject)

 public:
  using TDropTargetFactory = std::function<TOwned<TZRLDropTarget>(TZRLTreeListSubClass*)>;

  explicit TZRLTreeListSubClassCustomDragSortingObject(TZRLTreeListSubClass* ASubClass);

  // With DropSource or DragSorting: the drag out starts.
  bool DragStart() override;
  void DragMove(const TPoint& /*P*/, int32_t& /*ADeltaX*/, int32_t& /*ADeltaY*/) override {}

  TZRLTreeListSubClass* SubClass() const noexcept { return FSubClass; }

 protected:
  // The drop target while the drag runs (the node drag-sorting target here).
  virtual TDropTargetFactory GetDropTargetClass() const;

 private:
  TZRLTreeListSubClass* FSubClass;
};

// A group's header dragged: the group is selected alone first unless it is selected.
class TZRLTreeListSubClassGroupDragObject : public TZRLTreeListSubClassCustomDragSortingObject {
  ZRL_CLASS(TZRLTreeListSubClassGroupDragObject, TZRLTreeListSubClassCustomDragSortingObject)

 public:
  TZRLTreeListSubClassGroupDragObject(TZRLTreeListSubClass* ASubClass, TZRLTreeListGroup* AGroup);

  void StartDropSource(TZRLDropSourceActions AActions, IZRLDropSourceOperation* AOperation,
                       TObject* ASourceObject) override;
  TZRLTreeListGroup* Group() const noexcept { return FGroup.get(); }

 protected:
  TDropTargetFactory GetDropTargetClass() const override;

 private:
  TZRLWeak<TZRLTreeListGroup> FGroup;
};

// A press on the empty content, or at a row's right end with MultiSelect, draws a rectangle over the
// rows and selects the rows it spans (the content scrolls while the pointer is above or below the
// rows); otherwise the selection is dragged out as the drag-sorting object does.
class TZRLTreeListSubClassSelectionRectDragObject : public TZRLTreeListSubClassCustomDragSortingObject {
  ZRL_CLASS(TZRLTreeListSubClassSelectionRectDragObject, TZRLTreeListSubClassCustomDragSortingObject)

 public:
  // AStartNode: the pressed node, nil for the empty content.
  TZRLTreeListSubClassSelectionRectDragObject(TZRLTreeListSubClass* ASubClass, TZRLTreeListNode* AStartNode);

  // A rectangle when CanStartSelectionRect, else a drag of the selection (only with one).
  bool DragStart() override;
  // The rectangle follows the pointer; the range from the start node (else the node nearest to the
  // press) to the node at the pointer is selected when that node changes.
  void DragMove(const TPoint& P, int32_t& ADeltaX, int32_t& ADeltaY) override;
  // The rectangle goes.
  void DragFinished(bool ACanceled) override;

  TZRLTreeListSubClassContentViewInfo* ContentViewInfo() const;
  TZRLTreeListNodeList* Selection() const;
  TZRLTreeListNode* StartNode() const noexcept { return FStartNode.get(); }
  TZRLTreeListNode* StartNodeNearest() const noexcept { return FStartNodeNearest.get(); }
  // A rectangle is being drawn (not a drag of the selection).
  bool SelectionMode() const noexcept { return FSelectionMode; }

 protected:
  // OptionsSelection.MultiSelect.
  virtual bool CanStartSelectionRect();

 private:
  // The node under the pointer; else the node on the pointer's row at the press's horizontal place;
  // else the node row nearest to the pointer towards the press.
  TZRLTreeListNode* NodeAtPointer(const TPoint& P, const TPoint& ACapture);

  TPoint FCapturePoint;  // content coordinates: it stays with the rows while they scroll
  TZRLWeak<TZRLTreeListNode> FLastHitNode;
  bool FSelectionMode = false;
  TZRLWeak<TZRLTreeListNode> FStartNode;
  TZRLWeak<TZRLTreeListNode> FStartNodeNearest;
};

// A node dragged: the selection is dragged out, unless with MultiSelect the press lies in the right
// quarter of its cell (or right of the columns), where a rectangle starts.
class TZRLTreeListSubClassNodeDragObject : public TZRLTreeListSubClassSelectionRectDragObject {
  ZRL_CLASS(TZRLTreeListSubClassNodeDragObject, TZRLTreeListSubClassSelectionRectDragObject)

 public:
  using TZRLTreeListSubClassSelectionRectDragObject::TZRLTreeListSubClassSelectionRectDragObject;

 protected:
  bool CanStartSelectionRect() override;
};

// A header dragged: the column it belongs to.
class TZRLTreeListSubClassColumnCustomDragObject : public TZRLCompoundControlSubClassDragObject {
  ZRL_CLASS(TZRLTreeListSubClassColumnCustomDragObject, TZRLCompoundControlSubClassDragObject)

 public:
  TZRLTreeListSubClassColumnCustomDragObject(TZRLTreeListSubClass* ASubClass,
                                             TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo);

  TZRLTreeListColumn* Column() const noexcept { return FColumn.get(); }
  TZRLTreeListSubClass* SubClass() const noexcept { return FSubClass; }

 protected:
  // The header of the column now (the bar is built again by layout changes).
  TZRLTreeListSubClassColumnViewInfo* ColumnViewInfo() const;

  TZRLWeak<TZRLTreeListColumn> FColumn;
  TZRLTreeListSubClass* FSubClass;
};

// A header moved to another place in the drawing order, or (with ColumnVisibility) off the bar to
// hide it. Near the ends of the bar the content scrolls sideways.
class TZRLTreeListSubClassColumnDragMoveObject : public TZRLTreeListSubClassColumnCustomDragObject {
  ZRL_CLASS(TZRLTreeListSubClassColumnDragMoveObject, TZRLTreeListSubClassColumnCustomDragObject)

 public:
  // How near the bar's ends the sideways scrolling starts, and its step a tick.
  static constexpr int32_t kAutoScrollZone = 50;
  static constexpr int32_t kAutoScrollStep = 10;

  using TZRLTreeListSubClassColumnCustomDragObject::TZRLTreeListSubClassColumnCustomDragObject;
  void BeforeDestruction() override;

  // Only with OptionsCustomizing.ColumnOrder.
  bool DragStart() override;
  void DragMove(const TPoint& P, int32_t& ADeltaX, int32_t& ADeltaY) override;
  void DragFinished(bool ACanceled) override;

  // The header under the pointer; nullptr off the headers.
  TZRLTreeListSubClassColumnViewInfo* TargetColumnViewInfo() const;
  int32_t AutoScrollDirection() const noexcept { return FAutoScrollDirection; }

 private:
  void AutoScrollTimerHandler(TObject* Sender);

  TOwned<TZRLTimer> FAutoScrollTimer;
  int32_t FAutoScrollDirection = 0;
};

// A header's right edge dragged: the column's width (under AutoWidth, traded with the next column).
class TZRLTreeListSubClassColumnDragResizeObject : public TZRLTreeListSubClassColumnCustomDragObject {
  ZRL_CLASS(TZRLTreeListSubClassColumnDragResizeObject, TZRLTreeListSubClassColumnCustomDragObject)

 public:
  using TZRLTreeListSubClassColumnCustomDragObject::TZRLTreeListSubClassColumnCustomDragObject;

  // Only for a column that CanResize.
  bool DragStart() override;
  void DragMove(const TPoint& P, int32_t& ADeltaX, int32_t& ADeltaY) override;
};
