/*
 * Turns keys, mouse input and engine changes of a tree list into focus, selection, scrolling,
 * sorting, editing and drop marks. The controller receives the input and hands keys and presses to
 * the navigation controller, which keeps the focused object and column. Objects are found through
 * the content's rows, so one without a row cannot be scrolled to or end a range. Most steps run
 * between BeginUpdate and EndUpdate, and their effects come back through ProcessChanges. One cell
 * editor exists at a time, and changes beyond the content close it. Weak references guard objects
 * that a handler may free.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Platform/System/Guards.h"
#include "ZRL/UI/ZRL.UI.Menus.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.DragAndDrop.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.h"

ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassNavigationController)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassController)
ZRL_IMPLEMENT_CLASS(TZRLTreeListColumnCustomizationPopup)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassEditingController)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassDragAndDropController)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassHintController)

namespace {

// The object's parent link: a node's group, else its parent node; nil for a group and the root.
TObject* ParentLink(TObject* AObject) {
  if (IRef<IZRLTreeNodeLink> link = Supports<IZRLTreeNodeLink>(AObject)) return link->GetParent();
  return nullptr;
}

}  // namespace

// ==== TZRLTreeListSubClassNavigationController ====

TZRLTreeListSubClassNavigationController::TZRLTreeListSubClassNavigationController(
    TZRLTreeListSubClassController* AController)
    : TZRLCompoundControlSubClassPersistent(AController->SubClass()),
      FController(AController),
      FIncSearch(MakeOwned<TZRLIncrementalSearch>()) {
  // The search reports back through these two events: IncSearchLookup finds a matching node,
  // IncSearchChanged refreshes the view. The mode is read from the options at once, so the engine
  // must have its behaviour options before this controller is made.
  FIncSearch->OnChange = MethodOf<&TZRLTreeListSubClassNavigationController::IncSearchChanged>(this);
  FIncSearch->OnLookup = MethodOf<&TZRLTreeListSubClassNavigationController::IncSearchLookup>(this);
  FIncSearch->SetMode(OptionsBehavior()->IncSearchMode());
}

TZRLTreeListSubClassNavigationController::~TZRLTreeListSubClassNavigationController() = default;

// The search holds method pointers to this object, so it goes first, while the controller is still
// whole.
void TZRLTreeListSubClassNavigationController::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FIncSearch.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLTreeListSubClass* TZRLTreeListSubClassNavigationController::TreeList() const {
  return static_cast<TZRLTreeListSubClass*>(SubClass());
}

TZRLTreeListSubClassContentViewInfo* TZRLTreeListSubClassNavigationController::ContentViewInfo() const {
  return TreeList()->ContentViewInfo();
}

TZRLTreeListOptionsBehavior* TZRLTreeListSubClassNavigationController::OptionsBehavior() const {
  return TreeList()->OptionsBehavior();
}

TZRLTreeListOptionsSelection* TZRLTreeListSubClassNavigationController::OptionsSelection() const {
  return TreeList()->OptionsSelection();
}

bool TZRLTreeListSubClassNavigationController::MultiSelect() const { return OptionsSelection()->MultiSelect(); }

TZRLTreeListNodeList* TZRLTreeListSubClassNavigationController::VisibleNodes() const {
  return TreeList()->AbsoluteVisibleNodes();
}

// A node belongs to the tree when the climb through its parents ends at the present root. A node
// that was taken out ends at itself or at some other top and is refused; groups are accepted
// without a check.
bool TZRLTreeListSubClassNavigationController::IsInTree(TObject* AObject) const {
  if (zrIsTreeListGroup(AObject)) return true;
  if (!AObject || !AObject->InheritsFrom(TZRLTreeListNode::StaticClass())) return false;
  const TZRLTreeListNode* node = static_cast<TZRLTreeListNode*>(AObject);
  while (node->Parent()) node = node->Parent();
  return node == TreeList()->RootNode();
}

// ---- Input ----

TObject* TZRLTreeListSubClassNavigationController::FindRowObject(uint16_t AKey) {
  TZRLTreeListSubClassContentViewInfo::TViewItems* rows = ContentViewInfo()->ViewItems();
  const int32_t count = rows->Count();
  if (count == 0) return nullptr;
  TZRLTreeListSubClassContentCell* cell = nullptr;
  // A focused object without a row counts as row 0, so Down then leads to row 1.
  int32_t index = GetContentCellForObject(FocusedObject(), cell) ? rows->IndexOf(cell) : 0;
  // With rows 5 to 14 in view a page is 9 rows, so one row of the old page stays in sight. The
  // lower bound of 1 keeps the page keys moving when a single row fits.
  const int32_t page = std::max(rows->LastVisible() - rows->FirstVisible(), 1);
  int32_t step = 1;
  switch (AKey) {
    case VK_UP: index -= 1; step = -1; break;
    case VK_DOWN: index += 1; break;
    case VK_PRIOR: index -= page; step = -1; break;
    case VK_NEXT: index += page; break;
    case VK_HOME: index = 0; break;
    case VK_END: index = count - 1; step = -1; break;
    default: return nullptr;
  }
  // Page Up from row 3 with a page of 9 gives -6, which becomes row 0. The arrow keys are held at
  // the first and last row in the same way.
  index = std::clamp(index, 0, count - 1);
  // Group rows that may not take the focus are passed over in the key's direction.
  for (; index >= 0 && index < count; index += step) {
    TObject* data = rows->GetItem(index)->Data();
    if (!zrIsTreeListGroup(data)) return data;
    // Home passes over an expanded group even where groups may take the focus, and so lands on its
    // first node. A collapsed group is a valid target for Home, unless groups take no focus at
    // all.
    const bool skip = !OptionsBehavior()->GroupsFocus() ||
                      (AKey == VK_HOME && static_cast<TZRLTreeListGroup*>(data)->Expanded());
    if (!skip) return data;
  }
  // Reached when only barred groups lie in the key's direction: Up from the first node below the
  // first group tries row 0, then runs out. MoveTo ignores the nullptr and the focus stays.
  return nullptr;
}

void TZRLTreeListSubClassNavigationController::MoveTo(TObject* AObject, TShiftState AShift) {
  // Both cases come from ordinary keys: no row was found, a node has no child or parent, or Left
  // was pressed on a top node whose parent is the root.
  if (!AObject || AObject == TreeList()->RootNode()) return;
  // The anchor is set when Shift goes down and cleared when it comes up. Ctrl without an anchor
  // therefore just moves the focus.
  if (MultiSelect() && (AShift.Contains(ssShift) || AShift.Contains(ssCtrl)) && StartObject())
    SelectRange(StartObject(), AObject, AShift);
  else
    SetFocusedObject(AObject, true, true);
}

TZRLTreeListColumn* TZRLTreeListSubClassNavigationController::NextShownColumn(bool AForward) const {
  const TZRLTreeListColumnList* columns = TreeList()->Columns()->DrawingItems();
  const int32_t count = columns->Count();
  int32_t at = -1;
  for (int32_t i = 0; i < count; ++i)
    if (columns->GetItem(i) == FocusedColumn()) at = i;
  // Without a focused column Right starts from the first column.
  if (at < 0) {
    if (!AForward || count == 0) return nullptr;
    at = 0;
  }
  // Walks the drawing order and steps over hidden columns: with A focused, B hidden and C shown,
  // Right gives C. Past either end the result is nullptr, and KeyDown goes on to expand, collapse
  // or move by node.
  for (int32_t i = at + (AForward ? 1 : -1); i >= 0 && i < count; i += AForward ? 1 : -1)
    if (columns->GetItem(i)->Visible()) return columns->GetItem(i);
  return nullptr;
}

// Handles the navigation, selection, editing and marking keys, and offers what is left to the
// incremental search. AKey becomes 0 only when that last step uses the key; the keys handled above
// it keep their value. Delete, Return and the search each depend on a behaviour option and do
// nothing while it is off.
void TZRLTreeListSubClassNavigationController::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TZRLTreeListSubClass* treeList = TreeList();
  switch (AKey) {
    case VK_RETURN:
      if (OptionsBehavior()->Editing() && treeList->FocusedNode())
        treeList->StartEditing(treeList->FocusedNode(), FocusedColumn());
      return;
    case VK_SHIFT:
      // A held Shift key repeats its key-down, so the anchor is set only if there is none;
      // otherwise it would follow the focus and the range would never grow.
      if (!StartObject()) SetStartObject(FocusedObject());
      return;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT: {
      // With nothing focused the first such key only puts the focus on the first row, whichever
      // key it is.
      if (!FocusedObject()) {
        TZRLTreeListSubClassContentViewInfo::TViewItems* rows = ContentViewInfo()->ViewItems();
        if (rows->Count() > 0) SetFocusedObject(rows->GetItem(0)->Data(), true, true);
        return;
      }
      if (AKey != VK_LEFT && AKey != VK_RIGHT) {
        {
          // The inner block ends the update before ReplayHotTrack runs, so that the hot row is
          // looked up in rows that have already moved.
          treeList->BeginUpdate();
          TScopeExit update([treeList] { treeList->EndUpdate(); });
          // SetFocusedObject clears the focused column, so it is remembered here and set again
          // after the move; the user goes up and down within one column.
          TZRLTreeListColumn* column = FocusedColumn();
          MoveTo(FindRowObject(AKey), AShift);
          SetFocusedColumn(column);
        }
        // The rows may have scrolled under a still pointer: the lit row is the one beneath it.
        FController->ReplayHotTrack();
        return;
      }
      treeList->BeginUpdate();
      TScopeExit update([treeList] { treeList->EndUpdate(); });
      const bool right = AKey == VK_RIGHT;
      // With cell focus, Left and Right first go from cell to cell. Only when no shown column is
      // left in that direction do they act on the node.
      if (OptionsSelection()->FocusCell()) {
        if (TZRLTreeListColumn* column = NextShownColumn(right)) {
          SetFocusedColumn(column);
          return;
        }
      }
      TObject* focused = FocusedObject();
      IRef<IZRLExpandableObject> expandable = Supports<IZRLExpandableObject>(focused);
      // Right on a collapsed object expands it and Left on an expanded one collapses it. If the
      // state already fits the key, the focus moves instead, to the child with Right or to the
      // parent with Left.
      if (expandable && expandable->CanExpand() && expandable->GetExpanded() != right) {
        expandable->SetExpanded(right);
        return;
      }
      IRef<IZRLTreeNodeLink> link = Supports<IZRLTreeNodeLink>(focused);
      if (link) MoveTo(right ? link->GetChild() : link->GetParent(), AShift);
      return;
    }
    case VK_DELETE:
      if (OptionsBehavior()->Deleting()) treeList->DeleteSelected();
      return;
    case VK_MULTIPLY:
      SelectInvert();
      return;
    case VK_ADD:
      if (AShift.Contains(ssCtrl)) treeList->Columns()->ApplyBestFit(false);
      return;
    default:
      break;
  }
  // The shift state must be exactly Ctrl; with Shift or Alt added the key is not taken here.
  if (AKey == 'A' && AShift == TShiftState{ssCtrl}) {
    SelectAll();
    return;
  }
  // While a search is running a space is offered to it first, as part of the text. Otherwise, or
  // if the search does not take it, the space toggles check marks.
  if (AKey == VK_SPACE && FIncSearch->Active() && FIncSearch->ProcessKey(AKey, AShift)) return;
  if (AKey == VK_SPACE) {
    // The focused object's mark toggles and the whole selection takes its new state.
    IRef<IZRLCheckableObject> checkable = Supports<IZRLCheckableObject>(FocusedObject());
    if (!checkable || !checkable->CanCheck()) return;
    treeList->BeginUpdate();
    TScopeExit update([treeList] { treeList->EndUpdate(); });
    const bool checked = !checkable->GetChecked();
    checkable->SetChecked(checked);
    // The selection is gathered before any mark is set, and held weakly, so a node that goes
    // meanwhile is passed over. Every node gets the same state: if the focused one was unchecked,
    // all become checked, and those already checked stay so.
    std::vector<TZRLWeak<TZRLTreeListNode>> selection;
    for (int32_t i = 0; i < treeList->SelectedCount(); ++i) selection.emplace_back(treeList->GetSelected(i));
    for (const TZRLWeak<TZRLTreeListNode>& node : selection)
      if (node && node->CanCheck()) node->SetChecked(checked);
    return;
  }
  // The search sees the key only when a search column is set, and AKey is cleared only when the
  // search has really used it.
  if (IncSearchColumnIndex() >= 0 && FIncSearch->CanProcessKey(AKey, AShift) && FIncSearch->ProcessKey(AKey, AShift))
    AKey = 0;
}

void TZRLTreeListSubClassNavigationController::KeyPress(char16_t& AKey) {
  if (IncSearchColumnIndex() < 0) return;
  if (FIncSearch->ProcessKey(AKey)) AKey = 0;
}

// Ends the range selection begun with Shift; the next Shift press takes the object focused at that
// time as its anchor.
void TZRLTreeListSubClassNavigationController::KeyUp(uint16_t& AKey, TShiftState /*AShift*/) {
  if (AKey == VK_SHIFT) SetStartObject(nullptr);
}

TObject* TZRLTreeListSubClassNavigationController::ClickFocusTarget(TObject* AObject) const {
  // Unless groups are focused on a click, a click on an expanded group that has nodes puts the
  // focus on the first of them. A collapsed or empty group takes it itself. Callers still select
  // the object that was clicked, not this target.
  if (!zrIsTreeListGroup(AObject) || OptionsBehavior()->GroupsFocusOnClick()) return AObject;
  auto* group = static_cast<TZRLTreeListGroup*>(AObject);
  if (group->Expanded() && group->Links()->Count() > 0) return group->Links()->First();
  return AObject;
}

void TZRLTreeListSubClassNavigationController::MouseDown(TMouseButton AButton, TShiftState AShift) {
  // Cleared before the early return, so that a press on a part with its own action leaves no old
  // mark for MouseUp.
  FWasSelected = false;
  TZRLTreeListSubClassHitTest* hit = static_cast<TZRLTreeListSubClassHitTest*>(Controller()->HitTest());
  if (hit->HasAction()) return;
  if (Supports<IZRLSelectableObject>(hit->HitObject()))
    SelectOnMouseDown(AButton, AShift);
  else if (AButton == mbLeft && hit->HitAtContentArea())
    SelectNone();
}

void TZRLTreeListSubClassNavigationController::SelectOnMouseDown(TMouseButton AButton, TShiftState AShift) {
  TObject* object = Controller()->HitTest()->HitObject();
  IRef<IZRLSelectableObject> selectable = Supports<IZRLSelectableObject>(object);
  if (!selectable) return;
  // Read before anything below changes the selection. In multi-select a plain press on a selected
  // object leaves the others selected, and MouseUp uses this mark to narrow the selection to that
  // object once the button is released on it.
  FWasSelected = selectable->GetSelected();
  TZRLTreeListSubClass* treeList = TreeList();
  treeList->BeginUpdate();
  TScopeExit update([treeList] { treeList->EndUpdate(); });
  if (AButton != mbLeft) {
    // A right or middle press keeps a selection it lands in.
    if (!FWasSelected) {
      SetFocusedObject(ClickFocusTarget(object), true, true);
      SelectObject(object, smSelect, false);
    }
    return;
  }
  const bool shift = AShift.Contains(ssShift);
  const bool ctrl = AShift.Contains(ssCtrl);
  if (MultiSelect() && (shift || ctrl || FWasSelected)) {
    if (shift) {
      // Without an anchor from the Shift key the range begins at the focused object.
      SelectRange(StartObject() ? StartObject() : FocusedObject(), object, AShift);
      return;
    }
    SetFocusedObject(ClickFocusTarget(object), false, false);
    // SetFocusedObject selects the object it focuses, so unselecting with Ctrl must come after it;
    // in the other order a clicked node would end up selected again.
    SelectObject(object, ctrl && FWasSelected ? smUnselect : smSelect, false);
    return;
  }
  SetFocusedObject(ClickFocusTarget(object), true, true);
  SelectObject(object, smSelect, false);
}

void TZRLTreeListSubClassNavigationController::MouseUp(TMouseButton AButton, TShiftState AShift) {
  TZRLTreeListSubClassHitTest* hit = static_cast<TZRLTreeListSubClassHitTest*>(Controller()->HitTest());
  TObject* object = hit->HitObject();
  // Taken and reset in one step, before the return below, so a release of another button or over
  // another object also ends the mark.
  const bool wasSelected = std::exchange(FWasSelected, false);
  if (AButton != mbLeft || !object || object != Controller()->PressedObject()) return;
  const bool modifiers = MultiSelect() && (AShift.Contains(ssShift) || AShift.Contains(ssCtrl));
  TZRLTreeListNode* node = hit->HitAtNode() ? hit->Node() : nullptr;
  TZRLTreeListSubClassEditingController* editing = TreeList()->EditingController();
  // Completes the press that left a multiple selection standing: the object is now focused and
  // selected alone. A node being edited is left out, because the changes that go with setting the
  // focus would close its editor.
  if (wasSelected && !modifiers && !(node && editing->IsEditing(node))) {
    SetFocusedObject(ClickFocusTarget(object), true, !hit->HasAction());
    SelectObject(object, smSelect, false);
  }
  // Comes after the focus has been set, for the same reason: an editor opened earlier would be
  // closed again by those changes. With an action part or a modifier no edit begins.
  if (node && !hit->HasAction() && !modifiers && OptionsBehavior()->EditingStartingMode() == esmOnSingleClick)
    TreeList()->StartEditing(node, hit->Column());
}

// ---- Focus ----

void TZRLTreeListSubClassNavigationController::SetFocusedObject(TObject* AObject, bool ADropSelection,
                                                                bool AMakeVisible) {
  // Selecting and expanding below may lead back here; such an inner call is dropped and the outer
  // one decides the focus.
  if (FFocusing) return;
  // A node taken out of the tree, or one whose subtree is going, never takes the focus.
  if (AObject && (AObject == TreeList()->RootNode() || !IsInTree(AObject))) return;
  FFocusing = true;
  // Declared before the update guard and therefore run after it: the flag still stands while
  // EndUpdate runs, and attempts to set the focus from there are dropped too.
  TScopeExit focused([this] { FFocusing = false; });
  TZRLTreeListSubClass* treeList = TreeList();
  treeList->BeginUpdate();
  TScopeExit update([treeList] { treeList->EndUpdate(); });
  // A filter stays on when the focus moves, for IncSearchChanged itself sets the focus after
  // filtering and must not cancel the search by doing so.
  if (FIncSearch->Mode() != ismFilter) FIncSearch->Cancel();
  // A selection that is the object alone stays: its row need not be painted again.
  TZRLTreeListNodeList* selection = treeList->Selection();
  const bool selectedAlone = AObject && selection->Count() == 1 && selection->First() == AObject;
  if (ADropSelection && !selectedAlone) SelectNone();
  if (AObject) {
    // The ancestors are opened first, so that the object can have a row by the time it is selected
    // and scrolled to. The focused object is always asked to become selected, even when the caller
    // keeps the old selection.
    ExpandTo(AObject);
    SelectObject(AObject, smSelect, false);
  }
  // The rows that lose and take the focus are painted again.
  TZRLCompoundControlChanges changes{tlcRowLook};
  // Any newly set focus drops the focused column, also when the object stays the same. Callers
  // that want to keep it must set it again afterwards.
  if (FFocusedColumn) {
    FFocusedColumn = nullptr;
    changes += {cckContent, tlcFocusedColumn};
  }
  if (TObject* focused = FFocusedObject.get(); focused != AObject) {
    // Both rows are reported, the one that loses the focus and the one that takes it, so neither
    // keeps its old look. Either may be missing, when the focus is set for the first time or
    // cleared.
    if (focused) treeList->RowLookChanged(focused);
    if (AObject) treeList->RowLookChanged(AObject);
    FFocusedObject = AObject;
    changes += tlcFocusedObject;
  }
  // Only asks for the scrolling. ProcessChanges does it later, after the focus has been checked
  // against the new rows.
  if (AMakeVisible && AObject) changes += tlcMakeFocusedVisible;
  treeList->Changed(changes);
}

void TZRLTreeListSubClassNavigationController::SetFocusedColumn(TZRLTreeListColumn* AColumn) {
  // A hidden column cannot be focused; asking for one clears the focused column. Setting a column
  // also brings its cell into view, while clearing it scrolls nothing.
  if (AColumn && !AColumn->Visible()) AColumn = nullptr;
  if (FFocusedColumn.get() == AColumn) return;
  TZRLTreeListSubClass* treeList = TreeList();
  treeList->BeginUpdate();
  TScopeExit update([treeList] { treeList->EndUpdate(); });
  FFocusedColumn = AColumn;
  TZRLCompoundControlChanges changes{cckContent, tlcFocusedColumn};
  if (AColumn) changes += tlcMakeFocusedVisible;
  treeList->Changed(changes);
}

void TZRLTreeListSubClassNavigationController::ValidateFocusedObject() {
  TZRLTreeListSubClassContentCell* cell = nullptr;
  if (TObject* focused = FFocusedObject.get(); focused && !GetContentCellForObject(focused, cell)) {
    // Climbs to the nearest ancestor that still has a row: when the parent of the focused node is
    // collapsed, the parent takes the focus. If none has a row, the target ends as nullptr and the
    // focus is cleared. The selection is not dropped and nothing scrolls.
    TObject* target = ParentLink(focused);
    while (target && !GetContentCellForObject(target, cell)) target = ParentLink(target);
    SetFocusedObject(target, false, false);
  }
  // A focused column that was removed or hidden is given up as well, without looking for a
  // neighbour.
  if (TZRLTreeListColumn* column = FFocusedColumn.get();
      column && (!TreeList()->Columns()->IsValid(column) || !column->Visible()))
    SetFocusedColumn(nullptr);
}

// ---- Scrolling ----

void TZRLTreeListSubClassNavigationController::ExpandTo(TObject* AObject) {
  // Starts at the object's parent, so the object itself is not expanded. The groups on the way are
  // opened like the nodes.
  std::vector<TObject*> ancestors;
  for (TObject* link = ParentLink(AObject); link; link = ParentLink(link)) ancestors.push_back(link);
  // From the top down: expanding a node loads its children, among them the next one down.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
    if (IRef<IZRLExpandableObject> expandable = Supports<IZRLExpandableObject>(*it)) expandable->SetExpanded(true);
}

bool TZRLTreeListSubClassNavigationController::GetContentCellForObject(TObject* AObject,
                                                                       TZRLTreeListSubClassContentCell*& ACell) {
  ACell = nullptr;
  return AObject && ContentViewInfo()->ViewItems()->Find(AObject, ACell);
}

TPoint TZRLTreeListSubClassNavigationController::CalculateMakeVisibleDelta(TZRLTreeListSubClassContentCell* ACell,
                                                                           TZRLTreeListColumn* AColumn) {
  TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo();
  const TRect area = content->ViewItemsArea();
  const TRect row = ACell->Bounds();
  // Y is the scroll that brings the row into the area and X stays 0 unless a column is given. With
  // automatic column width the horizontal part is left out altogether.
  TPoint delta(0, zrCalculateMakeVisibleDelta(row.Top, row.Bottom, area.Top, area.Bottom));
  if (AColumn && AColumn->Visible() && !TreeList()->OptionsView()->Columns()->AutoWidth()) {
    // The column's place: the shown columns before it in the drawing order, at the engine's scale.
    int32_t left = row.Left;
    // Example: shown columns of 100 and 60 with a hidden one of 80 between them, at a scale of
    // 150%. The last one begins 150 right of the row's left edge and ends at 240, because the
    // hidden width is not counted.
    const TZRLTreeListColumnList* columns = TreeList()->Columns()->DrawingItems();
    for (int32_t i = 0; i < columns->Count() && columns->GetItem(i) != AColumn; ++i)
      if (columns->GetItem(i)->Visible()) left += ScaleFactor()->Apply(columns->GetItem(i)->Width());
    const int32_t right = left + ScaleFactor()->Apply(AColumn->Width());
    delta.X = zrCalculateMakeVisibleDelta(left, right, area.Left, area.Right);
  }
  return delta;
}

void TZRLTreeListSubClassNavigationController::MakeVisible(TObject* AObject, TZRLTreeListColumn* AColumn) {
  if (!AObject) return;
  // Only objects whose ancestors are expanded have rows, so this must precede the lookup. One that
  // still has none, for example because it is filtered out, is left alone.
  ExpandTo(AObject);
  TZRLTreeListSubClassContentCell* cell = nullptr;
  if (!GetContentCellForObject(AObject, cell)) return;
  const TPoint delta = CalculateMakeVisibleDelta(cell, AColumn);
  ScrollBy(delta.X, delta.Y);
}

void TZRLTreeListSubClassNavigationController::MakeTop(TObject* AObject) {
  if (!AObject) return;
  ExpandTo(AObject);
  TZRLTreeListSubClassContentCell* cell = nullptr;
  if (!GetContentCellForObject(AObject, cell)) return;
  // A row whose top is at 240 in an area that begins at 40 is scrolled by 200, also when it was
  // already in view; this is where it differs from MakeVisible.
  ScrollBy(0, cell->Bounds().Top - ContentViewInfo()->ViewItemsArea().Top);
}

bool TZRLTreeListSubClassNavigationController::IsVisible(TObject* AObject) {
  TZRLTreeListSubClassContentCell* cell = nullptr;
  // Without a row the object is not visible. Otherwise only the vertical place counts, since no
  // column is passed, and a row cut off at an edge needs scrolling and so counts as not visible.
  return GetContentCellForObject(AObject, cell) && CalculateMakeVisibleDelta(cell) == TPoint(0, 0);
}

void TZRLTreeListSubClassNavigationController::ScrollBy(int32_t ADeltaX, int32_t ADeltaY) {
  TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo();
  // An axis with no distance is not written at all, so its viewport setter is not called
  // needlessly.
  if (ADeltaX != 0) content->SetViewportX(content->ViewportX() + ADeltaX);
  if (ADeltaY != 0) content->SetViewportY(content->ViewportY() + ADeltaY);
}

void TZRLTreeListSubClassNavigationController::ScrollByLines(int32_t ALines, TZRLMouseWheelDirection ADirection) {
  ContentViewInfo()->ScrollByLines(ALines, ADirection);
}

// ---- Selection ----

void TZRLTreeListSubClassNavigationController::SelectObject(TObject* AObject, TZRLSelectionMode AMode,
                                                            bool AIsMedium) {
  // AIsMedium stands for an object between the two ends of a range: a group there is not selected
  // along with the nodes. Objects that cannot be selected are passed over silently.
  if (!AObject || (AIsMedium && zrIsTreeListGroup(AObject))) return;
  IRef<IZRLSelectableObject> selectable = Supports<IZRLSelectableObject>(AObject);
  if (!selectable) return;
  switch (AMode) {
    case smUnselect:
      selectable->SetSelected(false);
      break;
    case smSelect:
      selectable->SetSelected(true);
      break;
    case smInvert:
      selectable->SetSelected(!selectable->GetSelected());
      break;
  }
}

void TZRLTreeListSubClassNavigationController::SelectAll() {
  TZRLTreeListNodeList* nodes = VisibleNodes();
  if (!nodes || nodes->Count() == 0) return;
  // The focus stays where it is if there is one. Handing it to SelectRange matters, because that
  // call sets the focus in any case and nullptr would clear it.
  TObject* focus = FocusedObject() ? FocusedObject() : nodes->First();
  SelectRange(nodes->First(), nodes->Last(), smSelect, false, true, focus);
}

void TZRLTreeListSubClassNavigationController::SelectInvert() {
  if (!MultiSelect() || ContentViewInfo()->ViewItems()->Count() == 0) return;
  TZRLTreeListSubClass* treeList = TreeList();
  treeList->BeginUpdate();
  TScopeExit update([treeList] { treeList->EndUpdate(); });
  // No focus object is passed: SetFocusedObject selects what it focuses and would bring back a row
  // that was just unselected. With A selected among A, B and C, the result is B and C, and one of
  // the selected nodes takes the focus in the next step.
  SelectRange(0, ContentViewInfo()->ViewItems()->Count() - 1, smInvert, false, false, nullptr);
  if (treeList->SelectedCount() > 0) SetFocusedObject(treeList->GetSelected(0), false, true);
}

void TZRLTreeListSubClassNavigationController::SelectNone() {
  TZRLTreeListSubClass* treeList = TreeList();
  TZRLTreeListNodeList* selection = treeList->Selection();
  if (selection->Count() == 0) return;
  treeList->BeginUpdate();
  TScopeExit update([treeList] { treeList->EndUpdate(); });
  while (selection->Count() > 0) {
    // Comparing the counts makes sure that each pass shortens the list, so the loop comes to an
    // end. Nodes are taken from the end.
    const int32_t count = selection->Count();
    selection->Last()->SetSelected(false);
    // A node listed but no longer marked selected leaves the list all the same.
    if (selection->Count() == count) selection->Delete(count - 1);
  }
}

void TZRLTreeListSubClassNavigationController::SelectRange(TObject* AFirst, TObject* ALast, TShiftState AShift) {
  const bool ctrl = AShift.Contains(ssCtrl);
  IRef<IZRLSelectableObject> anchor = Supports<IZRLSelectableObject>(AFirst);
  // With Ctrl the range takes the state of its anchor: an unselected anchor makes it an
  // unselecting range. Without Ctrl the range is always selected and replaces the old selection.
  const TZRLSelectionMode mode = ctrl && anchor && !anchor->GetSelected() ? smUnselect : smSelect;
  SelectRange(AFirst, ALast, mode, !ctrl, true, ALast);
}

void TZRLTreeListSubClassNavigationController::SelectRange(TObject* AFirst, TObject* ALast, TZRLSelectionMode AMode,
                                                           bool ADropSelection, bool AMakeVisible,
                                                           TObject* AFocusObject) {
  TZRLTreeListSubClassContentViewInfo::TViewItems* rows = ContentViewInfo()->ViewItems();
  TZRLTreeListSubClassContentCell* first = nullptr;
  TZRLTreeListSubClassContentCell* last = nullptr;
  // Both ends must have rows. If one has none, nothing happens: the old selection is not dropped
  // and the focus does not move.
  if (!rows->Find(AFirst, first) || !rows->Find(ALast, last)) return;
  SelectRange(rows->IndexOf(first), rows->IndexOf(last), AMode, ADropSelection, AMakeVisible, AFocusObject);
}

void TZRLTreeListSubClassNavigationController::SelectRange(int32_t AFirstIndex, int32_t ALastIndex,
                                                           TZRLSelectionMode AMode, bool ADropSelection,
                                                           bool AMakeVisible, TObject* AFocusObject) {
  TZRLTreeListSubClassContentViewInfo::TViewItems* rows = ContentViewInfo()->ViewItems();
  if (rows->Count() == 0) return;
  // The ends may come in either order and may lie outside the rows: 7 and 3 give rows 3 to 7, and
  // with ten rows 5 and 20 give 5 to 9.
  const int32_t low = std::clamp(std::min(AFirstIndex, ALastIndex), 0, rows->Count() - 1);
  const int32_t high = std::clamp(std::max(AFirstIndex, ALastIndex), 0, rows->Count() - 1);
  // The rows' objects first: selecting calls out, and nothing read from the rows may change meanwhile.
  std::vector<TObject*> objects;
  objects.reserve(static_cast<size_t>(high - low + 1));
  for (int32_t i = low; i <= high; ++i) {
    TObject* data = rows->GetItem(i)->Data();
    // Groups inside the range are left out, while a group at either end was picked by the user and
    // stays in.
    if (i != low && i != high && zrIsTreeListGroup(data)) continue;
    objects.push_back(data);
  }
  TZRLTreeListSubClass* treeList = TreeList();
  treeList->BeginUpdate();
  TScopeExit update([treeList] { treeList->EndUpdate(); });
  if (ADropSelection) SelectNone();
  for (TObject* object : objects) SelectObject(object, AMode, false);
  // Set last and without dropping the selection, otherwise the range just selected would be lost.
  SetFocusedObject(AFocusObject, false, AMakeVisible);
}

// ---- Changes ----

void TZRLTreeListSubClassNavigationController::ProcessChanges(TZRLCompoundControlChanges AChanges) {
  // Groups may have lost or gained the right to the focus, so the focus and the selection are
  // cleared rather than checked.
  if (AChanges.Contains(tlcGroupsFocusSettings)) SetFocusedObject(nullptr, true, true);
  if (AChanges.Contains(tlcIncSearchSettings)) {
    FIncSearch->Cancel();
    FIncSearch->SetMode(OptionsBehavior()->IncSearchMode());
  }
  // The focus is validated before it is scrolled to: after a structure change the focused object
  // may have no row, and MakeVisible should aim at the ancestor that took its place.
  if (AChanges.Contains(cckStructure)) ValidateFocusedObject();
  if (AChanges.Contains(tlcMakeFocusedVisible)) MakeVisible(FocusedObject(), FocusedColumn());
}

// ---- Incremental search ----

int32_t TZRLTreeListSubClassNavigationController::IncSearchColumnIndex() const {
  // The option counts shown columns in drawing order, the result is the column's own index. If A
  // (index 2) is drawn first, then a hidden B (index 0), then C (index 1), place 1 means C and
  // gives 1. A place beyond the last shown column gives 0, a negative one -1 for no search.
  const int32_t place = OptionsBehavior()->IncSearchColumnIndex();
  if (place < 0) return -1;
  const TZRLTreeListColumnList* columns = TreeList()->Columns()->DrawingItems();
  int32_t shown = 0;
  for (int32_t i = 0; i < columns->Count(); ++i) {
    TZRLTreeListColumn* column = columns->GetItem(i);
    if (!column->Visible()) continue;
    if (shown++ == place) return column->Index();
  }
  return 0;
}

bool TZRLTreeListSubClassNavigationController::GetHighlightBounds(std::u16string_view AText, int32_t AColumnIndex,
                                                                  int32_t& AStart, int32_t& AFinish) const {
  // Only text in the search column is highlighted; when this gives False, AStart and AFinish are
  // not to be used.
  return AColumnIndex == IncSearchColumnIndex() && FIncSearch->GetHighlightBounds(AText, AStart, AFinish);
}

void TZRLTreeListSubClassNavigationController::IncSearchChanged(TObject* /*Sender*/) {
  TZRLTreeListSubClass* treeList = TreeList();
  if (FIncSearch->Mode() == ismFilter) {
    // The rows are filtered again; the first that is left takes the focus.
    treeList->Changed({cckStructure});
    // Read after the structure change was signalled, since the nodes listed before it belong to
    // the old filter. An empty result leaves the focus to ValidateFocusedObject.
    if (TZRLTreeListNodeList* nodes = VisibleNodes(); nodes && nodes->Count() > 0)
      SetFocusedObject(nodes->First(), true, true);
  }
  treeList->Changed({cckContent});
}

void TZRLTreeListSubClassNavigationController::IncSearchLookup(TObject* /*Sender*/, bool& AFound) {
  const int32_t column = IncSearchColumnIndex();
  TZRLTreeListNodeList* nodes = VisibleNodes();
  if (column < 0 || !nodes || nodes->Count() == 0) return;
  const int32_t count = nodes->Count();
  // The search starts at the focused node itself, so typing one more letter stays on a node that
  // still matches. If no listed node has the focus, IndexOf gives -1 and the search starts at 0.
  const int32_t start = std::max(nodes->IndexOf(TreeList()->FocusedNode()), 0);
  for (int32_t step = 0; step < count; ++step) {
    // Wraps round once: with 10 nodes and a start of 8 the order is 8, 9, 0 and so on up to 7.
    // AFound is written only on a match.
    TZRLTreeListNode* node = nodes->GetItem((start + step) % count);
    if (!FIncSearch->Contains(node->GetValue(column))) continue;
    SetFocusedObject(node, true, true);
    AFound = true;
    return;
  }
}

// ==== TZRLTreeListColumnCustomizationPopup ====

void TZRLTreeListColumnCustomizationPopup::AfterConstruction() {
  inherited::AfterConstruction();
  // The menu stays open after a click, so that several columns can be shown or hidden in one go.
  Options()->SetCloseMenuOnItemCheck(false);
}

// ==== TZRLTreeListSubClassController ====

TZRLTreeListSubClassController::TZRLTreeListSubClassController(TZRLTreeListSubClass* ASubClass)
    : TZRLCompoundControlSubClassController(ASubClass) {}

TZRLTreeListSubClassController::~TZRLTreeListSubClassController() = default;

void TZRLTreeListSubClassController::AfterConstruction() {
  inherited::AfterConstruction();
  // Made here rather than in the constructor, so that a derived controller's override of
  // CreateNavigationController is the one called.
  FNavigationController = CreateNavigationController();
}

void TZRLTreeListSubClassController::BeforeDestruction() {
  TReleaseErrors errors;
  // The navigation controller keeps a pointer to this object, so it is released before the
  // inherited teardown.
  errors.Run([this] { FNavigationController.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLTreeListSubClass* TZRLTreeListSubClassController::TreeList() const {
  return static_cast<TZRLTreeListSubClass*>(SubClass());
}

TOwned<TZRLCompoundControlSubClassDragAndDropController> TZRLTreeListSubClassController::CreateDragAndDropController() {
  return MakeOwned<TZRLTreeListSubClassDragAndDropController>(SubClass());
}

TOwned<TZRLCompoundControlSubClassHintController> TZRLTreeListSubClassController::CreateHintController() {
  return MakeOwned<TZRLTreeListSubClassHintController>(SubClass());
}

TOwned<TZRLHitTestInfo> TZRLTreeListSubClassController::CreateHitTest() {
  TOwned<TZRLTreeListSubClassHitTest> hitTest = MakeOwned<TZRLTreeListSubClassHitTest>();
  hitTest->SetSubClass(TreeList());
  return hitTest;
}

void TZRLTreeListSubClassController::ProcessMouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift) {
  // With Shift the wheel goes to the content's own handling, and the MouseWheelScrollLines option
  // does not apply.
  if (AShift.Contains(ssShift))
    TreeList()->ContentViewInfo()->ScrollByMouseWheel(ADirection, AShift);
  else {
    // The list's own count, when set, stands for the system's.
    const int32_t lines = TreeList()->OptionsBehavior()->MouseWheelScrollLines();
    TreeList()->ScrollByLines(lines > 0 ? lines : TZRLMouseWheel::GetScrollLines(AShift), ADirection);
  }
}

void TZRLTreeListSubClassController::ProcessKeyDown(uint16_t& AKey, TShiftState AShift) {
  FNavigationController->KeyDown(AKey, AShift);
}

void TZRLTreeListSubClassController::ProcessKeyPress(char16_t& AKey) { FNavigationController->KeyPress(AKey); }

void TZRLTreeListSubClassController::ProcessKeyUp(uint16_t& AKey, TShiftState AShift) {
  FNavigationController->KeyUp(AKey, AShift);
}

void TZRLTreeListSubClassController::ProcessMouseDown(TMouseButton AButton, TShiftState AShift) {
  // A handler called by the inherited method may free this controller, so the navigation is
  // touched only if it still exists.
  TZRLWeak<TObject> self(this);
  inherited::ProcessMouseDown(AButton, AShift);
  if (self) FNavigationController->MouseDown(AButton, AShift);
}

void TZRLTreeListSubClassController::ProcessMouseUp(TMouseButton AButton, TShiftState AShift) {
  TZRLWeak<TObject> self(this);
  // The navigation goes first here, the reverse of the press: it compares the hit object with
  // PressedObject before the inherited method deals with the release. Starting an edit may free
  // the controller, hence the same check.
  FNavigationController->MouseUp(AButton, AShift);
  if (self) inherited::ProcessMouseUp(AButton, AShift);
}

void TZRLTreeListSubClassController::ProcessMouseClick(TMouseButton AButton, TShiftState AShift) {
  auto* hit = static_cast<TZRLTreeListSubClassHitTest*>(HitTest());
  if (hit->HitAtColumn())
    ProcessColumnClick(AButton, AShift, hit->Column());
  else if (hit->HitAtGroup())
    ProcessGroupClick(AButton, AShift, hit->Group());
  else
    inherited::ProcessMouseClick(AButton, AShift);
}

void TZRLTreeListSubClassController::ProcessMouseDblClick(TMouseButton AButton, TShiftState AShift) {
  auto* hit = static_cast<TZRLTreeListSubClassHitTest*>(HitTest());
  if (AButton != mbLeft) return inherited::ProcessMouseDblClick(AButton, AShift);
  TZRLTreeListSubClass* treeList = TreeList();
  if (hit->HitAtColumn()) {
    // On the resize edge a double click fits the column to its content. Elsewhere on the header
    // the second click counts as one more click, so fast clicking is not lost for sorting.
    if (hit->IsResizable())
      hit->Column()->ApplyBestFit();
    else
      ProcessColumnClick(AButton, AShift, hit->Column());
    return;
  }
  if (hit->HitAtGroup()) {
    TZRLTreeListGroup* group = hit->Group();
    if (hit->HasAction()) return ProcessGroupClick(AButton, AShift, group);
    treeList->BeginUpdate();
    TScopeExit update([treeList] { treeList->EndUpdate(); });
    if (AShift.Contains(ssAlt))
      treeList->Groups()->SetExpanded(group->Expanded());
    else
      group->SetExpanded(!group->Expanded());
    // Looked at after the toggle: only a group that is now open passes the focus on to its first
    // node, and only if groups are not focused on a click themselves.
    if (!treeList->OptionsBehavior()->GroupsFocusOnClick() && group->Expanded() && group->Links()->Count() > 0)
      FNavigationController->SetFocusedObject(group->Links()->First(), true, true);
    return;
  }
  if (hit->HitAtNode() && !hit->HasAction()) {
    TZRLTreeListNode* node = hit->Node();
    TZRLWeak<TZRLTreeListNode> weakNode(node);
    if (treeList->OptionsBehavior()->EditingStartingMode() == esmOnDoubleClick)
      treeList->StartEditing(node, hit->Column());
    // The node expands or collapses only when no edit has begun and DoNodeDblClicked has not dealt
    // with the double click. Both the editing and that call may free the node, so it is checked
    // again after each.
    if (!treeList->EditingController()->IsEditing() && weakNode && !treeList->DoNodeDblClicked(node))
      if (weakNode) node->SetExpanded(!node->Expanded());
    return;
  }
  inherited::ProcessMouseDblClick(AButton, AShift);
}

void TZRLTreeListSubClassController::ProcessColumnClick(TMouseButton AButton, TShiftState AShift,
                                                        TZRLTreeListColumn* AColumn) {
  if (AButton != mbLeft || !AColumn) return;
  auto* hit = static_cast<TZRLTreeListSubClassHitTest*>(HitTest());
  // The check box in the header acts on the nodes directly below the root: if all are checked they
  // are unchecked, and from any other state, mixed included, they become checked.
  if (hit->IsCheckable()) {
    TZRLTreeListNodeList* children = TreeList()->RootNode()->SubNodes();
    if (!children) return;
    children->SetCheckState(children->CheckState() == cbChecked ? cbUnchecked : cbChecked);
    return;
  }
  // A click on the resize edge belongs to the resizing and must not sort.
  if (hit->IsResizable()) return;
  TZRLTreeListSubClass* engine = TreeList();
  // DoColumnClick is asked first even when sorting is disabled; if it returns True, the sorting is
  // skipped.
  if (engine->DoColumnClick(AColumn) || engine->OptionsBehavior()->SortingMode() == tlsmDisabled) return;
  // With Ctrl the column joins the sort order; otherwise it sorts alone.
  engine->SortBy(AColumn, !AShift.Contains(ssCtrl));
}

void TZRLTreeListSubClassController::ProcessGroupClick(TMouseButton AButton, TShiftState AShift,
                                                       TZRLTreeListGroup* AGroup) {
  if (AButton != mbLeft || !AGroup) return;
  auto* hit = static_cast<TZRLTreeListSubClassHitTest*>(HitTest());
  if (hit->IsCheckable()) {
    AGroup->SetChecked(!AGroup->GetChecked());
  } else if (hit->IsExpandable()) {
    // With Alt all groups take the state the clicked one would get: a click on a collapsed group
    // opens every group.
    if (AShift.Contains(ssAlt))
      TreeList()->Groups()->SetExpanded(!AGroup->Expanded());
    else
      AGroup->SetExpanded(!AGroup->Expanded());
  }
}

void TZRLTreeListSubClassController::ProcessContextPopup(bool& AHandled) {
  inherited::ProcessContextPopup(AHandled);
  auto* hit = static_cast<TZRLTreeListSubClassHitTest*>(HitTest());
  // The inherited method has had its turn and may have handled the request. The menu belongs to
  // the header, so a request over the rows is left unhandled here.
  if (AHandled || !TreeList()->OptionsCustomizing()->ColumnVisibility() || !(hit->HitAtColumn() || hit->HitAtColumnBar()))
    return;
  ShowColumnCustomizationMenu(hit->HitPoint());
  AHandled = true;
}

TOwned<TZRLPopupMenu> TZRLTreeListSubClassController::CreateColumnCustomizationPopup() {
  return MakeOwned<TZRLTreeListColumnCustomizationPopup>(nullptr);
}

void TZRLTreeListSubClassController::UpdateColumnCustomizationMenu() {
  TZRLPopupMenu* menu = FColumnsOrderCustomizationMenu.get();
  // Built anew for every showing, so captions, order and visibility are those of the moment. Items
  // follow the drawing order, but each carries the column's own index as its tag, which the click
  // handler uses to find the column.
  menu->Items()->Clear();
  menu->Style()->Assign(TreeList()->StyleMenu());
  menu->Style()->SetCollection(TreeList()->StyleMenu()->Collection());
  const TZRLTreeListColumnList* columns = TreeList()->Columns()->DrawingItems();
  for (int32_t i = 0; i < columns->Count(); ++i) {
    TZRLTreeListColumn* column = columns->GetItem(i);
    TMenuItem* item =
        zrMenuAddItem(menu->Items(), column->Caption(), TShortCut(0),
                      MethodOf<&TZRLTreeListSubClassController::ColumnCustomizationMenuClick>(this), column->Index());
    // The item turns its own mark when clicked, so the click handler can take Checked as the
    // wanted visibility.
    item->SetAutoCheck(true);
    item->SetChecked(column->Visible());
  }
}

void TZRLTreeListSubClassController::ShowColumnCustomizationMenu(const TPoint& P) {
  // The menu object is made at the first use and kept; only its items change afterwards.
  if (!FColumnsOrderCustomizationMenu) FColumnsOrderCustomizationMenu = CreateColumnCustomizationPopup();
  UpdateColumnCustomizationMenu();
  const TPoint at = TreeList()->Container()->ClientToScreen(P);
  FColumnsOrderCustomizationMenu->Popup(at.X, at.Y);
}

void TZRLTreeListSubClassController::ColumnCustomizationMenuClick(TObject* Sender) {
  auto* item = Cast<TMenuItem>(Sender);
  TZRLTreeListColumns* columns = TreeList()->Columns();
  // The tag is an index from the time the menu was filled, so it is checked against the present
  // number of columns.
  if (!item || item->Tag() < 0 || item->Tag() >= columns->Count()) return;
  columns->GetItem(static_cast<int32_t>(item->Tag()))->SetVisible(item->Checked());
}

void TZRLTreeListSubClassController::ScrollHorizontally(TScrollCode AScrollCode) {
  TreeList()->ContentViewInfo()->ScrollHorizontally(AScrollCode);
}

void TZRLTreeListSubClassController::ScrollVertically(TScrollCode AScrollCode) {
  TreeList()->ContentViewInfo()->ScrollVertically(AScrollCode);
}

bool TZRLTreeListSubClassController::WantSpecialKey(uint16_t AKey, TShiftState AShift) {
  // Escape is claimed only while there is an edit or a search to cancel. At other times the
  // inherited method decides, so that the key can still reach, for example, a dialog's cancel
  // button.
  if (AKey == VK_ESCAPE &&
      (TreeList()->EditingController()->IsEditing() || FNavigationController->IncSearch()->Active()))
    return true;
  return inherited::WantSpecialKey(AKey, AShift);
}

TOwned<TZRLTreeListSubClassNavigationController> TZRLTreeListSubClassController::CreateNavigationController() {
  return MakeOwned<TZRLTreeListSubClassNavigationController>(this);
}

// ==== TZRLTreeListSubClassEditingController ====

TZRLTreeListSubClassEditingController::TZRLTreeListSubClassEditingController(TZRLTreeListSubClass* ASubClass)
    : TZRLCompoundControlSubClassPersistent(ASubClass) {}

TZRLTreeListSubClassEditingController::~TZRLTreeListSubClassEditingController() = default;

void TZRLTreeListSubClassEditingController::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { Cancel(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLTreeListSubClass* TZRLTreeListSubClassEditingController::TreeList() const {
  return static_cast<TZRLTreeListSubClass*>(SubClass());
}

bool TZRLTreeListSubClassEditingController::IsEditing(int32_t ARowIndex, int32_t AColumnIndex) const noexcept {
  return IsEditing() && FParams.RowIndex == ARowIndex && FParams.ColumnIndex == AColumnIndex;
}

bool TZRLTreeListSubClassEditingController::IsEditing(TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn) const noexcept {
  // Without a column any edited cell of the node counts. The node is compared by identity and not
  // by row, so the answer holds when rows have shifted.
  return IsEditing() && ANode && FEditNode.get() == ANode && (!AColumn || AColumn->Index() == FParams.ColumnIndex);
}

void TZRLTreeListSubClassEditingController::StartEditing(TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn) {
  // An editor still open is closed without storing its value; a caller who wants it kept must call
  // Apply first.
  Cancel();
  TZRLTreeListSubClass* treeList = TreeList();
  if (!ANode || !treeList->OptionsBehavior()->Editing()) return;
  // While this count is above 0, Apply returns at once. Moving the focus and making the editor can
  // raise exit events, which must not store a half-prepared edit.
  ++FApplyLockCount;
  TScopeExit unlock([this] { --FApplyLockCount; });
  // Done before the editor exists, because the change of the focused column would close it.
  treeList->SetFocusedColumn(AColumn);
  if (TZRLCompoundControlSubClassController* controller = treeList->Controller())
    controller->HintController()->Cancel();

  TZRLTreeListSubClassContentViewInfo* content = treeList->ContentViewInfo();
  TZRLTreeListSubClassContentCell* cell = nullptr;
  TZRLTreeListSubClassColumnViewInfo* column = AColumn ? content->ColumnBarViewInfo()->FindColumn(AColumn) : nullptr;
  // The node needs a row, and a given column must be visible and present in the column bar;
  // otherwise there is no place to put the editor. The apply lock is released on this way out too.
  if (!content->ViewItems()->Find(ANode, cell) || (AColumn && (!AColumn->Visible() || !column)))
    throw EZRLTreeListException(u"Cannot edit a hidden cell");

  FParams.Reset();
  // Without a column the first one by index is edited. RowIndex is the node's place among the
  // visible nodes and serves the events; the value itself goes to the node kept in FEditNode.
  FParams.ColumnIndex = AColumn ? AColumn->Index() : 0;
  FParams.RowIndex = treeList->AbsoluteVisibleNodes()->IndexOf(ANode);
  FParams.OnApply = MethodOf<&TZRLTreeListSubClassEditingController::ApplyHandler>(this);
  FParams.OnCancel = MethodOf<&TZRLTreeListSubClassEditingController::CancelHandler>(this);
  FParams.OnKeyDown = MethodOf<&TZRLTreeListSubClassEditingController::KeyDownHandler>(this);
  FParams.Parent = treeList->Container()->GetControl();
  // The cell in the host's client coordinates, inside its grid lines.
  TZRLTreeListSubClassContentNodeCellViewInfo* nodes = content->NodeViewInfo();
  // This view info is shared by all rows, so it must be set to this node before its bounds are
  // read. Those are relative to the row and are moved to the row's place next.
  nodes->Initialize(ANode, cell->Height());
  TRect bounds = nodes->CellBounds(column);
  bounds = zrRectOffset(bounds, cell->Bounds().Left, cell->Bounds().Top);
  // Example: a cell from 100 to 180 in a row from 240 to 260, with both kinds of lines. Right
  // becomes 179 and Bottom 259, then the inset gives Top 241 and Bottom 258.
  if (nodes->HasVertSeparators()) --bounds.Right;
  if (nodes->HasHorzSeparators()) bounds.Bottom = std::min(bounds.Bottom, cell->Bounds().Bottom - 1);
  ++bounds.Top;
  --bounds.Bottom;
  TRect extends;
  nodes->GetCellTextExtends(column, extends);
  FParams.Bounds = bounds;
  FParams.TextBounds = zrRectContent(bounds, extends);

  TComponent* edit = nullptr;
  // No editor is an ordinary outcome, not an error: the parameters are reset and the cell is
  // simply not edited.
  if (!treeList->CreateInplaceEdit(FParams, edit) || !edit) {
    FParams.Reset();
    return;
  }
  FEdit = edit;
  FEditNode = ANode;
  FEditIntf = Supports<IZRLInplaceControl>(edit);
  // An editor that is no in-place control can neither take nor give a value, so Close puts it away
  // again.
  if (!FEditIntf) {
    Close({});
    return;
  }
  FEditIntf->InplaceSetValue(ANode->GetValue(FParams.ColumnIndex));
  FEditIntf->InplaceSetFocus();
}

void TZRLTreeListSubClassEditingController::Apply() {
  if (!FEdit || FApplyLockCount > 0) return;
  ++FApplyLockCount;
  // The close guard below is declared later and so runs first, while the lock still holds: an exit
  // event caused by hiding the editor cannot start a second Apply.
  TScopeExit unlock([this] { --FApplyLockCount; });
  // Closed in every case, also when a handler raises.
  TScopeExit close([this] { Close({}); });
  UnicodeString value;
  FEditIntf->InplaceGetValue(value);
  // Copied because a handler that changes the tree closes the editor, which resets FParams; the
  // calls below still need both indices.
  const int32_t row = FParams.RowIndex;
  const int32_t column = FParams.ColumnIndex;
  // The node edited, wherever its row is by the time the value is stored; a node freed meanwhile
  // takes nothing. (A handler's change to the tree closes the editor, so the link is kept here.)
  const TZRLWeak<TZRLTreeListNode> node(FEditNode.get());
  TZRLTreeListSubClass* treeList = TreeList();
  // If this raises, the value is not stored, and the guards still close the editor and release the
  // lock.
  treeList->DoEditing(row, column, value);
  if (node) node->SetValue(column, value);
  treeList->DoEdited(row, column);
}

void TZRLTreeListSubClassEditingController::Cancel() { Close({}); }

void TZRLTreeListSubClassEditingController::ProcessChanges(TZRLCompoundControlChanges AChanges) {
  // A plain repaint leaves the editor open, since {cckContent} minus cckContent is empty.
  // {cckContent, cckLayout} leaves cckLayout and closes it, as the cell may have moved.
  if (!(AChanges - cckContent).IsEmpty()) Close(AChanges);
}

void TZRLTreeListSubClassEditingController::ApplyHandler(TObject* Sender) {
  // A closed editor is freed later and may still raise events; they no longer match FEdit and are
  // ignored.
  if (Sender == FEdit) Apply();
}

void TZRLTreeListSubClassEditingController::CancelHandler(TObject* Sender) {
  if (Sender == FEdit) Cancel();
}

void TZRLTreeListSubClassEditingController::KeyDownHandler(TObject* Sender, uint16_t& AKey, TShiftState AShift) {
  if (Sender != FEdit) return;
  TZRLTreeListSubClass* treeList = TreeList();
  // Runs before the editor's own keys are looked at. Each key used below is cleared before Apply
  // or Cancel, so that it does not go on to the editor as well.
  treeList->DoEditKeyDown(AKey, AShift);
  switch (AKey) {
    case VK_RETURN:
      AKey = 0;
      Apply();
      break;
    case VK_ESCAPE:
      AKey = 0;
      Cancel();
      break;
    case VK_UP:
    case VK_DOWN: {
      auto* control = Cast<TControl>(FEdit);
      // An editor that wants the arrow keys itself, such as one with several lines, keeps them and
      // the edit goes on.
      if (control && (control->Perform(WM_GETDLGCODE) & DLGC_WANTARROWS) != 0) break;
      // Kept because AKey is cleared first. The value is stored, then the same key moves the focus
      // as if it had been pressed in the tree.
      uint16_t key = AKey;
      AKey = 0;
      Apply();
      TZRLTreeListSubClassNavigationController* navigation = treeList->NavigationController();
      navigation->KeyDown(key, AShift);
      navigation->KeyUp(key, AShift);
      break;
    }
    default:
      break;
  }
}

void TZRLTreeListSubClassEditingController::Close(TZRLCompoundControlChanges AChanges) {
  if (!FEdit) return;
  // The fields are emptied before anything is called on the editor: a Close or Apply that hiding
  // or refocusing brings about finds no editor and returns at once.
  TComponent* edit = FEdit;
  // Asked before the control is hidden, as hiding takes the focus away.
  const bool hadFocus = FEditIntf && FEditIntf->Focused();
  FEdit = nullptr;
  FEditIntf = nullptr;
  FEditNode = nullptr;
  FParams.Reset();
  if (auto* control = Cast<TControl>(edit)) {
    // Nothing of the editor answers any more: it may still be inside its own event.
    if (auto* inplace = Cast<TZRLCustomInplaceEdit>(control)) {
      inplace->OnExit = {};
      inplace->OnKeyDown = {};
    }
    control->Hide();
  }
  FreeLater(edit);
  TZRLTreeListSubClass* treeList = TreeList();
  // After a viewport change the focused node is not brought back into view, for that would undo
  // the scrolling that closed the editor.
  if (!AChanges.Contains(cckViewport) && treeList->FocusedNode())
    treeList->NavigationController()->MakeVisible(treeList->FocusedNode());
  IZRLCompoundControlSubClassContainer* host = treeList->Container();
  // The focus returns to the tree only if the editor had it; if the user has gone to another
  // control, it stays there.
  if (hadFocus && host && host->CanFocus()) {
    try {
      host->SetFocus();
    } catch (const Exception&) {
      // The focus stays where it went; the edit is over all the same.
    }
  }
}

// ==== TZRLTreeListSubClassHintController ====

bool TZRLTreeListSubClassHintController::CanShowHint(TObject* AHintOwner, const TZRLHintData& AHintData) {
  if (!inherited::CanShowHint(AHintOwner, AHintData)) return false;
  auto* engine = static_cast<TZRLTreeListSubClass*>(SubClass());
  // CellHints concerns only hints that belong to nodes. Hints of other owners, or of none, follow
  // the inherited decision alone.
  return !AHintOwner || !AHintOwner->InheritsFrom(TZRLTreeListNode::StaticClass()) ||
         engine->OptionsBehavior()->CellHints();
}

// ==== TZRLTreeListSubClassDragAndDropController ====

bool TZRLTreeListSubClassDragAndDropController::UpdateDropInfo(TObject* AObject, TZRLTreeListDropTargetInsertMode AMode) {
  // False means that the mark stays as it was, so moving the pointer within the same place of a
  // row causes no repaint.
  if (FDropTargetObject.get() == AObject && FDropTargetObjectInsertMode == AMode) return false;
  FDropTargetObject = AObject;
  FDropTargetObjectInsertMode = AMode;
  // The content paints the mark where the controller says.
  SubClass()->Changed({cckContent});
  return true;
}

void TZRLTreeListSubClassDragAndDropController::ProcessChanges(TZRLCompoundControlChanges AChanges) {
  // During a drag, whether it comes in or starts here, the target stays in use and the change is
  // passed over.
  if (AChanges.Contains(tlcDropTargetSettings) && !IsActive() && !IsDropSourceOperation()) SetDropTarget(nullptr);
}

TOwned<TZRLDropTarget> TZRLTreeListSubClassDragAndDropController::CreateDropTarget() {
  auto* engine = static_cast<TZRLTreeListSubClass*>(SubClass());
  // With the option off there is no drop target at all, rather than one that refuses everything.
  if (!engine->OptionsBehavior()->DropTarget()) return nullptr;
  return MakeOwned<TZRLTreeListSubClassDropTarget>(engine);
}
