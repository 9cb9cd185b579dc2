/*
 * Carries a drag over the tree list from the press to the result. A drag object decides whether a
 * drag may start; for rows it starts a drop source whose operation swaps a sorting drop target
 * into the drag-and-drop controller for the length of the drag. The drop target turns each pointer
 * position into a target object and insert mode and stores both in that controller, where the drop
 * later reads them back, so the last hover decides where a drop lands. Selection rectangles and
 * column drags need no drop target: they change the selection, order, visibility or widths
 * directly from the pointer's moves and the release.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.DragAndDrop.h"

#include <algorithm>

#include "Platform/System/Guards.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Math.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.h"

ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassDropTarget)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassCustomDragSortingDropTarget)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassGroupDragSortingDropTarget)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassNodeDragSortingDropTarget)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassCustomDragSortingObject)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassGroupDragObject)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassSelectionRectDragObject)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassNodeDragObject)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassColumnCustomDragObject)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassColumnDragMoveObject)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassColumnDragResizeObject)

namespace {

// Nil answers false, so callers may pass a drop target that was cleared.
bool IsNode(const TObject* AObject) { return AObject && AObject->InheritsFrom(TZRLTreeListNode::StaticClass()); }

// The cursor the program draws for a column dragged off the bar (it is hidden on release).
constexpr TControlCursor kRemoveCursor = -25;

// The group of a node's top-level node; the group itself for a group.
TZRLTreeListGroup* GroupOf(TObject* AObject) {
  if (zrIsTreeListGroup(AObject)) return static_cast<TZRLTreeListGroup*>(AObject);
  if (!IsNode(AObject)) return nullptr;
  // Nodes at any depth belong to the group of their topmost ancestor. Nil comes back when there is
  // no such ancestor or it has no group, so callers must expect it.
  TZRLTreeListNode* top = static_cast<TZRLTreeListNode*>(AObject)->TopLevel();
  return top ? top->Group() : nullptr;
}

}  // namespace

// ==== TZRLTreeListSubClassDropTarget ====

TZRLTreeListSubClassDropTarget::TZRLTreeListSubClassDropTarget(TZRLTreeListSubClass* ASubClass)
    : TZRLDropTarget(nullptr), FSubClass(ASubClass) {
  SetTarget(ASubClass->Container()->GetControl());
}

TZRLTreeListSubClassDropTarget::~TZRLTreeListSubClassDropTarget() = default;

void TZRLTreeListSubClassDropTarget::BeforeDestruction() {
  TReleaseErrors errors;
  // The timer's handler is bound to this object, so the timer goes before the base's part is torn
  // down.
  errors.Run([this] { FAutoExpandTimer.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLTreeListSubClassContentViewInfo* TZRLTreeListSubClassDropTarget::ContentViewInfo() const {
  return FSubClass->ContentViewInfo();
}

TZRLTreeListSubClassDragAndDropController* TZRLTreeListSubClassDropTarget::DragAndDropController() const {
  return FSubClass->DragAndDropController();
}

TZRLTreeListSubClassHitTest* TZRLTreeListSubClassDropTarget::HitTest() const {
  return static_cast<TZRLTreeListSubClassHitTest*>(FSubClass->Controller()->HitTest());
}

TRect TZRLTreeListSubClassDropTarget::GetTargetClientRect() { return ContentViewInfo()->ClientBounds(); }

TPoint TZRLTreeListSubClassDropTarget::ScreenToClient(const TPoint& P) {
  return FSubClass->Container()->ScreenToClient(P);
}

void TZRLTreeListSubClassDropTarget::DoScroll(int32_t ALines, TZRLMouseWheelDirection ADirection, const TPoint& /*P*/) {
  FSubClass->ScrollByLines(ALines, ADirection);
}

void TZRLTreeListSubClassDropTarget::DoEnter() {
  inherited::DoEnter();
  // Made at each entry and freed in DoLeave; DoOver switches it on while there is a target and off
  // again when there is none.
  FAutoExpandTimer = TZRLTimer::CreateEx(MethodOf<&TZRLTreeListSubClassDropTarget::AutoExpandTimerHandler>(this),
                                         kAutoExpandInterval, false, false);
}

void TZRLTreeListSubClassDropTarget::DoLeave() {
  FAutoExpandTimer.Free();
  // Clearing the stored target takes the drop mark away and leaves nothing for a later drop to
  // read.
  DragAndDropController()->UpdateDropInfo(nullptr, dtimInto);
  inherited::DoLeave();
}

void TZRLTreeListSubClassDropTarget::DoOver(TShiftState AShift, const TPoint& AScreenPoint, UnicodeString& AHint,
                                            bool& AAllow, TZRLDropAction& AAction) {
  // Refused until a place is found, so the early return below also leaves the drop forbidden.
  AAllow = false;
  TZRLTreeListSubClassDragAndDropController* controller = DragAndDropController();
  // An active controller means that the drag began in this control. Such a drag is judged by
  // DragSorting and CalculateDropTarget alone; DoDropOver is asked about foreign data.
  const bool ownDrag = controller->IsActive();
  if (ownDrag && !FSubClass->OptionsBehavior()->DragSorting()) return;
  const TPoint p = ScreenToClient(AScreenPoint);
  CheckAutoScroll(p);
  // CalculateDropTarget gets no point: it works from the controller's hit test, which must
  // therefore be moved to the pointer first.
  FSubClass->Controller()->UpdateHitTest(p);
  TObject* target = nullptr;
  TZRLTreeListDropTargetInsertMode mode = dtimInto;
  AAllow = CalculateDropTarget(target, mode);
  // Data from elsewhere is the owner's to judge.
  if (AAllow && !ownDrag) AAllow = FSubClass->DoDropOver(this, AAction, target, mode);
  // A refused place must not stay stored, or the mark would remain and a drop would find a target
  // that was turned down.
  if (!AAllow) target = nullptr;
  // Restarted on a change of target or mode only. Hover calls over the same place leave the
  // countdown alone, so a pointer at rest lets it run out and the row expands.
  if (controller->UpdateDropInfo(target, mode) && FAutoExpandTimer) FAutoExpandTimer->Restart();
  if (FAutoExpandTimer) FAutoExpandTimer->SetEnabled(target != nullptr);
  (void)AShift;
  (void)AHint;
}

void TZRLTreeListSubClassDropTarget::DoDrop(TShiftState AShift, const TPoint& AScreenPoint, TZRLDropAction AAction) {
  TZRLTreeListSubClassDragAndDropController* controller = DragAndDropController();
  controller->SetDropping(true);
  // The flag falls on every way out, also when ProcessDrop throws; otherwise IsDropping would stay
  // true after the drop.
  TScopeExit dropped([this] {
    // The controller outlives a drop: the engine frees its controllers only with itself.
    DragAndDropController()->SetDropping(false);
  });
  ProcessDrop(AAction);
  (void)AShift;
  (void)AScreenPoint;
}

// Over a row the target is its node; over the rest of the content area the drop is allowed with a
// nil target, which ProcessDrop hands on as a nil node. Elsewhere it is refused and both outputs
// keep the caller's values.
bool TZRLTreeListSubClassDropTarget::CalculateDropTarget(TObject*& AObject, TZRLTreeListDropTargetInsertMode& AMode) {
  TZRLTreeListSubClassHitTest* hit = HitTest();
  if (hit->HitAtNode()) {
    AObject = hit->Node();
    AMode = CalculateInsertMode(hit->Node());
    return true;
  }
  if (hit->HitAtContentArea()) {
    AObject = nullptr;
    AMode = dtimAfter;
    return true;
  }
  return false;
}

bool TZRLTreeListSubClassDropTarget::CanChangeLevel() { return FSubClass->OptionsBehavior()->DropTargetAllowCreateLevel(); }

// Picks into, before or after from the pointer's place in the row. Into is possible only when
// levels may change, and it is tested first, so right of the text the upper and lower halves no
// longer count.
TZRLTreeListDropTargetInsertMode TZRLTreeListSubClassDropTarget::CalculateInsertMode(TZRLTreeListNode* ANode) {
  TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo();
  TZRLTreeListSubClassContentCell* cell = nullptr;
  // A node without a row has no bounds to compare with, so it counts as after.
  if (!ANode || !content->ViewItems()->Find(ANode, cell)) return dtimAfter;
  const TPoint p = HitTest()->HitPoint();
  const TRect row = cell->Bounds();
  if (CanChangeLevel()) {
    // Right of the end of the node's text in its first cell.
    TZRLTreeListSubClassContentNodeCellViewInfo* nodes = content->NodeViewInfo();
    // The node cell view info is set up for one node at a time; without this the measurements
    // below would belong to whichever node it held before.
    nodes->Initialize(ANode, cell->Height());
    TZRLTreeListSubClassColumnViewInfo* first = content->ColumnBarViewInfo()->Column(0);
    TRect extends;
    nodes->GetCellTextExtends(first, extends);
    // The auto width is the text's width with both extents.
    const int32_t textRight =
        row.Left + nodes->CellBounds(first).Left + nodes->CalculateCellAutoWidth(ANode, first) - extends.Right;
    // With the row and cell starting at 0, an auto width of 120 and a right extent of 6, the text
    // ends at 114: X = 115 means into, while X = 114 falls through to the half test.
    if (p.X > textRight) return dtimInto;
  }
  // A row from 100 to 120 has its middle at 110: Y = 110 still gives before, Y = 111 gives after.
  return p.Y > (row.Top + row.Bottom) / 2 ? dtimAfter : dtimBefore;
}

void TZRLTreeListSubClassDropTarget::ProcessDrop(TZRLDropAction AAction) {
  TObject* target = DragAndDropController()->DropTargetObject();
  // The target and mode are those stored by the last DoOver; they are not worked out again from
  // the drop point. Anything but a node goes on as nil.
  FSubClass->DoDrop(this, AAction, IsNode(target) ? static_cast<TZRLTreeListNode*>(target) : nullptr,
                    DragAndDropController()->DropTargetObjectInsertMode());
}

void TZRLTreeListSubClassDropTarget::AutoExpandTimerHandler(TObject* /*Sender*/) {
  // One tick per countdown: DoOver has to switch the timer on again. The target is read at the
  // tick, so a node freed in the meantime is not expanded.
  FAutoExpandTimer->SetEnabled(false);
  if (IRef<IZRLExpandableObject> expandable = Supports<IZRLExpandableObject>(DragAndDropController()->DropTargetObject()))
    if (expandable->CanExpand()) expandable->SetExpanded(true);
}

// ==== TZRLTreeListSubClassCustomDragSortingDropTarget ====

void TZRLTreeListSubClassCustomDragSortingDropTarget::ProcessDrop(TZRLDropAction /*AAction*/) {
  // The drop action is ignored, since sorting moves rows within the tree. The guards unwind in
  // reverse order: the update ends first, so the work it releases still runs inside the long
  // operation.
  TZRLTreeListSubClass* engine = SubClass();
  engine->BeginLongOperation();
  TScopeExit longOperation([engine] { engine->EndLongOperation(); });
  engine->BeginUpdate();
  TScopeExit update([engine] { engine->EndUpdate(); });
  DoDragSorting();
  // Called within the same update as the move, so both reach the control as one change set.
  engine->DoDragSorting();
}

// ==== TZRLTreeListSubClassGroupDragSortingDropTarget ====

TZRLTreeListSubClassGroupDragSortingDropTarget::TZRLTreeListSubClassGroupDragSortingDropTarget(
    TZRLTreeListSubClass* ASubClass)
    : TZRLTreeListSubClassCustomDragSortingDropTarget(ASubClass) {
  // Reads the hit test as it stands when the drag begins, since the target is made in
  // DropSourceBegin. Off a group header the list stays empty, and DoDragSorting then does nothing.
  TZRLTreeListSubClassHitTest* hit = HitTest();
  if (!hit->HitAtGroup()) return;
  TZRLTreeListGroup* pressed = hit->Group();
  // An unselected group is dragged alone; a selected one takes every selected group along.
  if (!pressed->Selected()) {
    FSelection.emplace_back(pressed);
    return;
  }
  // Collected by index, so the dragged groups keep their order among themselves when DoDragSorting
  // inserts them as one block.
  TZRLTreeListGroups* groups = ASubClass->Groups();
  for (int32_t i = 0; i < groups->Count(); ++i)
    if (groups->GetItem(i)->Selected()) FSelection.emplace_back(groups->GetItem(i));
}

// Groups freed during the drag have cleared their weak links and are left out.
std::vector<TZRLTreeListGroup*> TZRLTreeListSubClassGroupDragSortingDropTarget::Selection() const {
  std::vector<TZRLTreeListGroup*> groups;
  for (const TZRLWeak<TZRLTreeListGroup>& group : FSelection)
    if (group) groups.push_back(group.get());
  return groups;
}

bool TZRLTreeListSubClassGroupDragSortingDropTarget::IsDragged(TZRLTreeListGroup* AGroup) const {
  // The nil test matters: a link cleared by a freed group also reads as nil and would otherwise
  // match. It also lets callers pass the missing neighbour of the first or last group.
  return AGroup && std::any_of(FSelection.begin(), FSelection.end(),
                               [AGroup](const TZRLWeak<TZRLTreeListGroup>& AItem) { return AItem.get() == AGroup; });
}

bool TZRLTreeListSubClassGroupDragSortingDropTarget::CalculateDropTarget(TObject*& AObject,
                                                                         TZRLTreeListDropTargetInsertMode& AMode) {
  TZRLTreeListSubClassHitTest* hit = HitTest();
  TZRLTreeListGroup* group = GroupOf(hit->HitObject());
  TZRLTreeListSubClassContentCell* header = nullptr;
  // A group is no target for itself, and one without a header row offers no place for the mark.
  if (!group || IsDragged(group) || !ContentViewInfo()->ViewItems()->Find(group, header)) return false;
  if (hit->HitAtGroup()) {
    // On a header the dragged groups go before that group; on its nodes they go behind it.
    AObject = group;
    AMode = dtimBefore;
  } else if (!group->Expanded()) {
    AObject = group;
    AMode = dtimAfter;
  } else if (TZRLTreeListGroup* next = group->NextSibling()) {
    // Behind an expanded group is the same place as before the next one, and the mark then lies on
    // the next header, below all the nodes between.
    AObject = next;
    AMode = dtimBefore;
  } else {
    // The last group has no header after it, so the mark goes under its last node. DoDragSorting
    // gets back to the group through GroupOf.
    AObject = group->Links()->Count() > 0 ? static_cast<TObject*>(group->Links()->Last()) : group;
    AMode = dtimAfter;
  }
  // Places that would change nothing.
  if (zrIsTreeListGroup(AObject)) {
    auto* target = static_cast<TZRLTreeListGroup*>(AObject);
    // With groups A, B, C and B dragged, before C is refused because C's previous sibling is B,
    // and after A because A's next one is B.
    if (AMode == dtimBefore && (IsDragged(target) || IsDragged(target->PrevSibling()))) return false;
    if (AMode == dtimAfter && (IsDragged(target) || IsDragged(target->NextSibling()))) return false;
  }
  return true;
}

void TZRLTreeListSubClassGroupDragSortingDropTarget::DoDragSorting() {
  TObject* targetObject = DragAndDropController()->DropTargetObject();
  // The stored target may be a node, the last one of the last group; its group is what counts
  // here.
  TZRLTreeListGroup* target = GroupOf(targetObject);
  const std::vector<TZRLTreeListGroup*> dragged = Selection();
  if (dragged.empty() || !target) return;
  const TZRLTreeListDropTargetInsertMode mode = DragAndDropController()->DropTargetObjectInsertMode();
  TZRLTreeListGroups* groups = SubClass()->Groups();
  // The new order: the dragged groups' places emptied, the dragged groups at the target's place.
  std::vector<TZRLTreeListGroup*> order;
  for (int32_t i = 0; i < groups->Count(); ++i) order.push_back(groups->GetItem(i));
  // The place is taken while the list is still complete. Dragging B before D in A, B, C, D gives
  // 3; B's old entry is emptied rather than removed, so 3 still points at D, and inserting there
  // and then dropping the empty entry yields A, C, B, D.
  const size_t at = static_cast<size_t>(groups->IndexOf(target) + (mode == dtimAfter ? 1 : 0));
  for (TZRLTreeListGroup*& group : order)
    if (IsDragged(group)) group = nullptr;
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), dragged.begin(), dragged.end());
  std::erase(order, nullptr);
  // Filled from the front: places below i are already final, and each index is looked up anew
  // because earlier moves shift the groups behind them.
  for (int32_t i = 0; i < static_cast<int32_t>(order.size()); ++i) groups->Move(groups->IndexOf(order[i]), i);
  SubClass()->Changed({tlcGroupsDragSorted});
}

// ==== TZRLTreeListSubClassNodeDragSortingDropTarget ====

TZRLTreeListSubClassNodeDragSortingDropTarget::TZRLTreeListSubClassNodeDragSortingDropTarget(
    TZRLTreeListSubClass* ASubClass)
    : TZRLTreeListSubClassCustomDragSortingDropTarget(ASubClass) {
  TZRLTreeListNodeList* selection = ASubClass->Selection();
  // Every early return leaves FCaptured false, which makes CalculateDropTarget refuse all places
  // for this drag.
  if (selection->Count() == 0) return;
  TZRLTreeListNode* first = selection->First();
  TZRLTreeListNode* level = first->Parent();
  TZRLTreeListGroup* group = GroupOf(first);
  const bool changeLevel = ASubClass->OptionsBehavior()->DragSortingAllowChangeLevel();
  for (int32_t i = 0; i < selection->Count(); ++i) {
    TZRLTreeListNode* node = selection->GetItem(i);
    // A selection over several groups, or parents without changing levels, cannot be sorted.
    if (GroupOf(node) != group || (!changeLevel && node->Parent() != level)) return;
  }
  // Stored only after the whole selection passed the check, so these two hold for all captured
  // nodes: one group, and one parent when levels may not change.
  FSelectedLevel = level;
  FSelectedGroup = group;
  // The order of the selection becomes the order in which the nodes are inserted, whatever their
  // places in the tree were.
  for (int32_t i = 0; i < selection->Count(); ++i) FSelection.emplace_back(selection->GetItem(i));
  FCaptured = true;
}

// Nodes freed since the capture drop out here, so callers get pointers that are valid now, until
// other code runs.
std::vector<TZRLTreeListNode*> TZRLTreeListSubClassNodeDragSortingDropTarget::Selection() const {
  std::vector<TZRLTreeListNode*> nodes;
  for (const TZRLWeak<TZRLTreeListNode>& node : FSelection)
    if (node) nodes.push_back(node.get());
  return nodes;
}

bool TZRLTreeListSubClassNodeDragSortingDropTarget::IsCaptured(TZRLTreeListNode* ANode) const {
  return ANode && std::any_of(FSelection.begin(), FSelection.end(),
                              [ANode](const TZRLWeak<TZRLTreeListNode>& AItem) { return AItem.get() == ANode; });
}

// Checks the node and its ancestors. Without it a node could be dropped into its own subtree and
// become its own ancestor.
bool TZRLTreeListSubClassNodeDragSortingDropTarget::IsCapturedOrBelow(TZRLTreeListNode* ANode) const {
  for (TZRLTreeListNode* node = ANode; node; node = node->Parent())
    if (IsCaptured(node)) return true;
  return false;
}

bool TZRLTreeListSubClassNodeDragSortingDropTarget::CanChangeLevel() {
  return SubClass()->OptionsBehavior()->DragSortingAllowChangeLevel();
}

bool TZRLTreeListSubClassNodeDragSortingDropTarget::CalculateDropTarget(TObject*& AObject,
                                                                        TZRLTreeListDropTargetInsertMode& AMode) {
  // Also refuses once every captured node has been freed.
  if (!FCaptured || Selection().empty()) return false;
  TZRLTreeListSubClassHitTest* hit = HitTest();
  TZRLTreeListNode* target = nullptr;
  if (hit->HitAtNode()) {
    target = hit->Node();
    // Nodes stay within their group, and without level changes they also stay among their
    // siblings.
    if (GroupOf(target) != FSelectedGroup.get() || IsCapturedOrBelow(target)) return false;
    if (!CanChangeLevel() && target->Parent() != FSelectedLevel.get()) return false;
    AMode = CalculateInsertMode(target);
  } else if (hit->HitAtGroup() && hit->Group() == FSelectedGroup.get() && hit->Group()->Links()->Count() > 0) {
    // The header of the nodes' own group stands for the place before its first node.
    target = hit->Group()->Links()->First();
    AMode = dtimBefore;
  } else {
    return false;
  }
  // Places that would change nothing.
  const int32_t index = target->Index();
  TZRLTreeListNodeList* siblings = target->Parent() ? target->Parent()->SubNodes() : nullptr;
  auto sibling = [&](int32_t AIndex) -> TZRLTreeListNode* {
    // Out of range gives nil, which IsCaptured answers with false, so the first and last child
    // need no case of their own.
    return siblings && AIndex >= 0 && AIndex < siblings->Count() ? siblings->GetItem(AIndex) : nullptr;
  };
  // With siblings N0, N1, N2 and N1 alone captured, before N2 and after N0 would both leave N1
  // where it is, so both are refused.
  if (AMode == dtimBefore && (IsCaptured(target) || IsCaptured(sibling(index - 1)))) return false;
  if (AMode == dtimAfter && (IsCaptured(target) || IsCaptured(sibling(index + 1)))) return false;
  if (AMode == dtimInto && IsCaptured(target)) return false;
  AObject = target;
  // The place is possible by the tree's own rules; the engine's DoDragSortingOver has the last
  // word.
  return SubClass()->DoDragSortingOver(target, AMode);
}

void TZRLTreeListSubClassNodeDragSortingDropTarget::DoDragSorting() {
  TObject* targetObject = DragAndDropController()->DropTargetObject();
  if (!IsNode(targetObject)) return;
  TZRLTreeListSubClass* engine = SubClass();
  auto* target = static_cast<TZRLTreeListNode*>(targetObject);
  const TZRLTreeListDropTargetInsertMode mode = DragAndDropController()->DropTargetObjectInsertMode();
  // DoDragSortingDrop may run code that frees the target, so the plain pointer is used afterwards
  // only if this link still holds.
  const TZRLWeak<TZRLTreeListNode> weakTarget(target);
  // True from DoDragSortingDrop means that the drop was dealt with there, and the move below is
  // left out.
  if (!engine->DoDragSortingDrop(target, mode) && weakTarget) {
    // The handler may have freed nodes: only the captured nodes still alive move.
    const std::vector<TZRLTreeListNode*> captured = Selection();
    TZRLTreeListNode* parent = mode == dtimInto ? target : target->Parent();
    if (parent && !captured.empty()) {
      // Taken before any node changes its parent, because newcomers raise the child count. For a
      // drop into a parent with three children it is 3, the place behind them.
      int32_t at = mode == dtimInto ? parent->ChildrenCount() : target->Index() + (mode == dtimAfter ? 1 : 0);
      // All captured nodes must be children of the parent before the order is read; otherwise the
      // inserted block would make the list longer than the real one.
      for (TZRLTreeListNode* node : captured)
        if (node->Parent() != parent) node->SetParent(parent);
      // The new order of the parent's children: the captured nodes' places emptied (only theirs:
      // a child selected by a handler meanwhile stays where it is), the captured nodes inserted at
      // the target's place in captured order.
      TZRLTreeListNodeList* children = parent->SubNodes();
      std::vector<TZRLTreeListNode*> order;
      order.reserve(static_cast<size_t>(children->Count()) + captured.size());
      for (int32_t i = 0; i < children->Count(); ++i) order.push_back(children->GetItem(i));
      at = std::clamp(at, 0, static_cast<int32_t>(order.size()));
      order.insert(order.begin() + at, captured.begin(), captured.end());
      // Each captured node now stands twice, and only the copy in the inserted block survives.
      // Children A, B, C, D with B and D dropped before A: at = 0 gives B, D, A, B, C, D, and
      // emptying the later B and D leaves B, D, A, C.
      for (size_t i = 0; i < order.size(); ++i) {
        const bool inserted = i >= static_cast<size_t>(at) && i < static_cast<size_t>(at) + captured.size();
        if (!inserted && IsCaptured(order[i])) order[i] = nullptr;
      }
      // The length is again children->Count(). The copy below depends on that, as it writes into
      // the list's own storage without resizing it.
      std::erase(order, nullptr);
      // A permutation of the same children: written in place, every node keeps its list.
      std::copy(order.begin(), order.end(), reinterpret_cast<TZRLTreeListNode**>(children->List()));
      // After a drop into a collapsed node the moved rows would otherwise be out of sight.
      parent->SetExpanded(true);
    }
  }
  // Sent also when DoDragSortingDrop did the work or no node was left to move.
  engine->Changed({tlcNodesDragSorted});
}

// ==== TZRLTreeListSubClassCustomDragSortingObject ====

namespace {

// Hears the steps of a drag of rows out of the control: while it runs, the controller's drop target
// is a drag-sorting one (with DragSorting), and the default one comes back at its end.
class TZRLTreeListDragSortingOperation : public TZRLInterfacedObject, public virtual IZRLDropSourceOperation {
  ZRL_CLASS(TZRLTreeListDragSortingOperation, TZRLInterfacedObject)

 public:
  TZRLTreeListDragSortingOperation(TZRLTreeListSubClass* ASubClass,
                                   TZRLTreeListSubClassCustomDragSortingObject::TDropTargetFactory AFactory)
      : FSubClass(ASubClass), FFactory(std::move(AFactory)) {}

  // The controller that asks lives as long as the engine; it lets go of this object before it goes.
  void DropSourceBegin() override {
    // The factory runs here and not when the drag object is made, because the sorting target
    // captures the selection in its constructor and the selection may still change up to the
    // start.
    if (FSubClass->OptionsBehavior()->DragSorting()) FSubClass->DragAndDropController()->SetDropTarget(FFactory(FSubClass));
  }
  void DropSourceDrop(bool& /*AAllowDrop*/) override {}
  void DropSourceEnd(TZRLDropSourceActions /*AActions*/, TShiftState /*AShift*/) override {
    // Runs at the end of every drag, also one for which no sorting target was set.
    FSubClass->DragAndDropController()->SetDropTarget(nullptr);
  }

 private:
  TZRLTreeListSubClass* FSubClass;
  TZRLTreeListSubClassCustomDragSortingObject::TDropTargetFactory FFactory;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TZRLTreeListDragSortingOperation, IZRLDropSourceOperation)

TZRLTreeListSubClassCustomDragSortingObject::TZRLTreeListSubClassCustomDragSortingObject(TZRLTreeListSubClass* ASubClass)
    : FSubClass(ASubClass) {}

bool TZRLTreeListSubClassCustomDragSortingObject::DragStart() {
  TZRLTreeListOptionsBehavior* options = FSubClass->OptionsBehavior();
  // Either option is enough to start: one lets the rows' data out, the other sorts within the
  // tree.
  if (!options->DropSource() && !options->DragSorting()) return false;
  // GetDropTargetClass is virtual, so each kind of drag object supplies the sorting target that
  // fits what it drags.
  const IRef<IZRLDropSourceOperation> operation =
      MakeCounted<TZRLTreeListDragSortingOperation, IZRLDropSourceOperation>(FSubClass, GetDropTargetClass());
  StartDropSource({dsaCopy}, operation.get(), nullptr);
  return true;
}

TZRLTreeListSubClassCustomDragSortingObject::TDropTargetFactory
TZRLTreeListSubClassCustomDragSortingObject::GetDropTargetClass() const {
  return [](TZRLTreeListSubClass* ASubClass) -> TOwned<TZRLDropTarget> {
    return MakeOwned<TZRLTreeListSubClassNodeDragSortingDropTarget>(ASubClass);
  };
}

// ==== TZRLTreeListSubClassGroupDragObject ====

TZRLTreeListSubClassGroupDragObject::TZRLTreeListSubClassGroupDragObject(TZRLTreeListSubClass* ASubClass,
                                                                         TZRLTreeListGroup* AGroup)
    : TZRLTreeListSubClassCustomDragSortingObject(ASubClass), FGroup(AGroup) {}

void TZRLTreeListSubClassGroupDragObject::StartDropSource(TZRLDropSourceActions AActions,
                                                          IZRLDropSourceOperation* AOperation, TObject* ASourceObject) {
  // The pressed group becomes the whole selection before the drop source starts, so that the
  // sorting target made at the start finds it selected. A group freed since the press is skipped.
  if (TZRLTreeListGroup* group = FGroup.get(); group && !group->Selected()) {
    TZRLTreeListSubClass* engine = SubClass();
    engine->BeginUpdate();
    // The guard ends with this block, so the new selection is applied before the drag itself
    // begins.
    TScopeExit update([engine] { engine->EndUpdate(); });
    engine->NavigationController()->SelectNone();
    group->SetSelected(true);
  }
  inherited::StartDropSource(AActions, AOperation, ASourceObject);
}

TZRLTreeListSubClassCustomDragSortingObject::TDropTargetFactory TZRLTreeListSubClassGroupDragObject::GetDropTargetClass()
    const {
  return [](TZRLTreeListSubClass* ASubClass) -> TOwned<TZRLDropTarget> {
    return MakeOwned<TZRLTreeListSubClassGroupDragSortingDropTarget>(ASubClass);
  };
}

// ==== TZRLTreeListSubClassSelectionRectDragObject ====

TZRLTreeListSubClassSelectionRectDragObject::TZRLTreeListSubClassSelectionRectDragObject(TZRLTreeListSubClass* ASubClass,
                                                                                         TZRLTreeListNode* AStartNode)
    : TZRLTreeListSubClassCustomDragSortingObject(ASubClass), FStartNode(AStartNode) {}

TZRLTreeListSubClassContentViewInfo* TZRLTreeListSubClassSelectionRectDragObject::ContentViewInfo() const {
  return SubClass()->ContentViewInfo();
}

TZRLTreeListNodeList* TZRLTreeListSubClassSelectionRectDragObject::Selection() const { return SubClass()->Selection(); }

bool TZRLTreeListSubClassSelectionRectDragObject::CanStartSelectionRect() {
  return SubClass()->OptionsSelection()->MultiSelect();
}

bool TZRLTreeListSubClassSelectionRectDragObject::DragStart() {
  // Without a rectangle the press drags the selected nodes, provided there are some.
  if (!CanStartSelectionRect()) return SubClass()->SelectedCount() > 0 && inherited::DragStart();
  const TPoint origin = ContentViewInfo()->ViewItemsOrigin();
  // Kept relative to the rows' origin so that scrolling does not move it. A press at Y = 150 with
  // the origin at 20 is stored as 130; once the origin is at -80, DragMove places it at 50.
  FCapturePoint = TPoint(HitTest()->HitPoint().X - origin.X, HitTest()->HitPoint().Y - origin.Y);
  // The range is not touched until the pointer reaches a node other than the pressed one.
  FLastHitNode = FStartNode.get();
  CreateAutoScrollTimer();
  // Tells DragMove and DragFinished that this drag draws a rectangle; in a drag of nodes they do
  // nothing.
  FSelectionMode = true;
  return true;
}

// Three tries: the node under the pointer, the one at the pointer's height in the column of the
// press, then the nearest one, looked for from the pointer back towards the press.
TZRLTreeListNode* TZRLTreeListSubClassSelectionRectDragObject::NodeAtPointer(const TPoint& P, const TPoint& ACapture) {
  TZRLCompoundControlSubClassController* controller = SubClass()->Controller();
  auto* hit = static_cast<TZRLTreeListSubClassHitTest*>(controller->HitTest());
  controller->UpdateHitTest(P);
  if (TZRLTreeListNode* node = hit->Node()) return node;
  // Beside the rows (left or right of the control): the row at the pointer's height.
  controller->UpdateHitTest(TPoint(ACapture.X, P.Y));
  TZRLTreeListNode* node = hit->Node();
  // The hit test is shared by the whole controller, so it is put back to the real pointer; the
  // node was read before that.
  controller->UpdateHitTest(P);
  return node ? node : ContentViewInfo()->FindNearestNode(P, ACapture.Y - P.Y);
}

void TZRLTreeListSubClassSelectionRectDragObject::DragMove(const TPoint& P, int32_t& /*ADeltaX*/, int32_t& /*ADeltaY*/) {
  if (!FSelectionMode) return;
  TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo();
  UpdateAutoScrollDirection(P, content->ViewItemsArea());
  // The rows' places on the control now (they may have scrolled since the press).
  const TPoint origin = content->ViewItemsOrigin();
  const TPoint capture(FCapturePoint.X + origin.X, FCapturePoint.Y + origin.Y);
  const TPoint pointer(P.X - origin.X, P.Y - origin.Y);
  // Sorted so that dragging up or left also works: a press at (100, 130) and a pointer at (40, 60)
  // give the rectangle 40, 60, 100, 130.
  content->SetSelectionRect(TRect(std::min(FCapturePoint.X, pointer.X), std::min(FCapturePoint.Y, pointer.Y),
                                  std::max(FCapturePoint.X, pointer.X), std::max(FCapturePoint.Y, pointer.Y)));
  FStartNodeNearest = content->FindNearestNode(capture, P.Y - capture.Y);
  TZRLTreeListNode* node = NodeAtPointer(P, capture);
  // The rectangle follows every move, but the selection is rebuilt only when the pointer comes to
  // another node.
  if (node == FLastHitNode.get()) return;
  FLastHitNode = node;
  TZRLTreeListSubClassNavigationController* navigation = SubClass()->NavigationController();
  // A press on the empty area, or a start node freed since, falls back to the node nearest to the
  // press.
  TZRLTreeListNode* first = FStartNode ? FStartNode.get() : FStartNodeNearest.get();
  if (node && first)
    navigation->SelectRange(first, node, zrGetShiftState());
  else
    navigation->SelectNone();
}

void TZRLTreeListSubClassSelectionRectDragObject::DragFinished(bool /*ACanceled*/) {
  // The rectangle goes whether the drag was cancelled or not; the selection it made stays.
  if (FSelectionMode) ContentViewInfo()->SetSelectionRect(TRect());
}

// ==== TZRLTreeListSubClassNodeDragObject ====

bool TZRLTreeListSubClassNodeDragObject::CanStartSelectionRect() {
  TZRLTreeListSubClassHitTest* hit = static_cast<TZRLTreeListSubClassHitTest*>(HitTest());
  // The split lies at three quarters of the column under the pointer: with its left edge at 200
  // and a width of 400 the limit is 500, so a press at 501 draws a rectangle and one at 500 drags
  // the node.
  if (!inherited::CanStartSelectionRect() || !hit->HitAtNode()) return false;
  // A press on the text drags the node; one at the row's right end draws a rectangle.
  if (TZRLTreeListSubClassColumnViewInfo* column = hit->ColumnViewInfo())
    return hit->HitPoint().X > column->Bounds().Left + MulDiv(column->Bounds().Width(), 3, 4);
  // On a row but on no column: beyond the last column a rectangle starts, while without any
  // columns the whole row drags the node.
  return SubClass()->Columns()->Count() > 0;
}

// ==== TZRLTreeListSubClassColumnCustomDragObject ====

TZRLTreeListSubClassColumnCustomDragObject::TZRLTreeListSubClassColumnCustomDragObject(
    TZRLTreeListSubClass* ASubClass, TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo)
    : FColumn(AColumnViewInfo->Column()), FSubClass(ASubClass) {}

TZRLTreeListSubClassColumnViewInfo* TZRLTreeListSubClassColumnCustomDragObject::ColumnViewInfo() const {
  TZRLTreeListColumn* column = FColumn.get();
  // Looked up from the column at each call rather than kept from the constructor, since the
  // header's view info may be replaced during a drag. Nil when the column is gone or not on the
  // bar.
  return column ? FSubClass->ContentViewInfo()->ColumnBarViewInfo()->FindColumn(column) : nullptr;
}

// ==== TZRLTreeListSubClassColumnDragMoveObject ====

void TZRLTreeListSubClassColumnDragMoveObject::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FAutoScrollTimer.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

bool TZRLTreeListSubClassColumnDragMoveObject::DragStart() {
  TZRLTreeListSubClassColumnViewInfo* header = ColumnViewInfo();
  if (!header || !FSubClass->OptionsCustomizing()->ColumnOrder()) return false;
  ShowDragWindow(header);
  return true;
}

TZRLTreeListSubClassColumnViewInfo* TZRLTreeListSubClassColumnDragMoveObject::TargetColumnViewInfo() const {
  TZRLHitTestInfo* hit = HitTest();
  TObject* object = hit->HitObject();
  // The hit object may be a node, a group or nil as well, so its class is checked before the cast.
  return object && object->InheritsFrom(TZRLTreeListSubClassColumnViewInfo::StaticClass())
             ? static_cast<TZRLTreeListSubClassColumnViewInfo*>(object)
             : nullptr;
}

void TZRLTreeListSubClassColumnDragMoveObject::DragMove(const TPoint& P, int32_t& ADeltaX, int32_t& ADeltaY) {
  if (TZRLCompoundControlSubClassDragWindow* window = DragWindow()) {
    window->SetVisible(true);
    window->SetBounds(window->Left() + ADeltaX, window->Top() + ADeltaY, window->Width(), window->Height());
  }
  // Near the ends of the bar the content scrolls sideways.
  TZRLTreeListSubClassColumnBarViewInfo* bar = FSubClass->ContentViewInfo()->ColumnBarViewInfo();
  const TRect& barBounds = bar->Bounds();
  const TRect& bounds = FSubClass->Bounds();
  // Only the part of the bar inside the control counts: scrolled sideways, the bar can reach past
  // both edges, and zones measured from its own ends would lie out of the pointer's reach.
  const TRect overlap(std::max(barBounds.Left, bounds.Left), std::max(barBounds.Top, bounds.Top),
                      std::min(barBounds.Right, bounds.Right), std::min(barBounds.Bottom, bounds.Bottom));
  int32_t direction = 0;
  if (overlap.Right > overlap.Left && overlap.Bottom > overlap.Top) {
    if (P.X < overlap.Left + kAutoScrollZone)
      direction = -1;
    else if (P.X > overlap.Right - kAutoScrollZone)
      direction = 1;
  }
  if (direction != 0 && !FAutoScrollTimer)
    FAutoScrollTimer = TZRLTimer::CreateEx(MethodOf<&TZRLTreeListSubClassColumnDragMoveObject::AutoScrollTimerHandler>(this),
                                           1, false, false);
  // The handler reads the direction at each tick, so the scrolling goes on while the pointer rests
  // near an edge and no moves arrive.
  FAutoScrollDirection = direction;
  if (FAutoScrollTimer) FAutoScrollTimer->SetEnabled(direction != 0);

  TZRLTreeListSubClassColumnViewInfo* target = TargetColumnViewInfo();
  TZRLTreeListSubClassColumnViewInfo* dragged = ColumnViewInfo();
  if (!target || !dragged) {
    UpdateDragTargetZoneWindow(TRect(), true);
    // The removal cursor appears only where a release may hide the column, which DragFinished ties
    // to the same option.
    SetCursor(FSubClass->OptionsCustomizing()->ColumnVisibility() ? kRemoveCursor : crDefault);
    return;
  }
  // A one-pixel strip on the edge the column would land at: right when it moves right.
  const TRect header = target->Bounds();
  // Dragging the column at index 1 onto the one at index 3, whose header spans 300 to 400, puts
  // the strip at 399; dragging leftwards puts it at the header's left edge.
  const int32_t x = dragged->VisibleIndex() < target->VisibleIndex() ? header.Right - 1 : header.Left;
  const TRect strip(x, header.Top, x + 1, header.Bottom);
  IZRLCompoundControlSubClassContainer* host = FSubClass->Container();
  UpdateDragTargetZoneWindow(TRect(host->ClientToScreen(strip.TopLeft()), host->ClientToScreen(strip.BottomRight())), true);
  SetCursor(crDefault);
}

void TZRLTreeListSubClassColumnDragMoveObject::DragFinished(bool ACanceled) {
  // Stopped first, so no tick scrolls the content while the release is being handled.
  FAutoScrollTimer.Free();
  TZRLTreeListColumn* column = FColumn.get();
  if (ACanceled || !column) return;
  // Over a header the column takes that column's draw index. Anywhere else it is hidden when the
  // option allows it, except over a scroll bar, where a release changes nothing.
  if (TZRLTreeListSubClassColumnViewInfo* target = TargetColumnViewInfo())
    column->SetDrawIndex(target->Column()->DrawIndex());
  else if (FSubClass->OptionsCustomizing()->ColumnVisibility() && !HitTest()->IsScrollBarArea())
    column->SetVisible(false);
}

void TZRLTreeListSubClassColumnDragMoveObject::AutoScrollTimerHandler(TObject* /*Sender*/) {
  if (FAutoScrollDirection != 0)
    FSubClass->NavigationController()->ScrollBy(FAutoScrollDirection * kAutoScrollStep, 0);
}

// ==== TZRLTreeListSubClassColumnDragResizeObject ====

bool TZRLTreeListSubClassColumnDragResizeObject::DragStart() {
  TZRLTreeListColumn* column = FColumn.get();
  return column && column->CanResize();
}

void TZRLTreeListSubClassColumnDragResizeObject::DragMove(const TPoint& /*P*/, int32_t& ADeltaX, int32_t& /*ADeltaY*/) {
  TZRLTreeListColumn* column = FColumn.get();
  TZRLTreeListSubClassColumnViewInfo* header = ColumnViewInfo();
  if (!column || !header) {
    // Reports that the edge did not move at all.
    ADeltaX = 0;
    return;
  }
  TZRLTreeListSubClassContentViewInfo* content = FSubClass->ContentViewInfo();
  content->LockViewItemsPlacement();
  // Declared before the update guard further down, so under AutoWidth the update ends while the
  // placement is still locked, and the unlock comes last.
  TScopeExit unlock([content] { content->UnlockViewItemsPlacement(); });
  const TZRLScaleFactor* scale = FSubClass->ScaleFactor();
  if (!FSubClass->OptionsView()->Columns()->AutoWidth()) {
    const int32_t shown = header->ActualWidth();
    // Widths are stored unscaled. At 150% a shown width of 150 and a delta of 30 ask for 120; if
    // the column stops at 110, it shows 165 and the delta becomes 15.
    column->SetWidth(scale->Revert(shown + ADeltaX));
    // The edge follows the pointer only as far as the width really went.
    ADeltaX = scale->Apply(column->Width()) - shown;
    return;
  }
  // Under AutoWidth the total stays: width moves between the column and the next one.
  TZRLTreeListSubClassColumnBarViewInfo* bar = content->ColumnBarViewInfo();
  TZRLTreeListSubClassColumnViewInfo* nextHeader = bar->Column(header->VisibleIndex() + 1);
  FSubClass->BeginUpdate();
  TScopeExit update([this] { FSubClass->EndUpdate(); });
  // All shown widths are read before the first is written, since setting one column could change
  // what the others show.
  std::vector<std::pair<TZRLTreeListColumn*, int32_t>> shownWidths;
  for (int32_t i = 0; bar->Column(i); ++i) shownWidths.emplace_back(bar->Column(i)->Column(), bar->Column(i)->ActualWidth());
  // AutoWidth may show widths that differ from the stored ones. Storing the shown ones first gives
  // the exchange below a base that matches the screen.
  for (const auto& [shownColumn, width] : shownWidths) shownColumn->SetWidth(scale->Revert(width));
  // The last column has no neighbour to trade with, so its edge stays put.
  if (!nextHeader) {
    ADeltaX = 0;
    return;
  }
  TZRLTreeListColumn* next = nextHeader->Column();
  const int32_t columnShown = header->ActualWidth();
  const int32_t nextShown = nextHeader->ActualWidth();
  // The column that shrinks goes first, because its limit decides how much there is to give. From
  // 100 and 80 with a delta of -30, a column that stops at 80 makes the delta -20, and the next
  // one gets 100: the total stays 180.
  if (ADeltaX <= 0) {
    column->SetWidth(scale->Revert(columnShown + ADeltaX));
    ADeltaX = scale->Apply(column->Width()) - columnShown;
    next->SetWidth(scale->Revert(nextShown - ADeltaX));
  } else {
    // Growing, the neighbour shrinks first: from 100 and 80 with a delta of 50, a neighbour that
    // stops at 60 gives 20, so the column becomes 120 and the total is again 180.
    next->SetWidth(scale->Revert(nextShown - ADeltaX));
    ADeltaX = nextShown - scale->Apply(next->Width());
    column->SetWidth(scale->Revert(columnShown + ADeltaX));
  }
}
