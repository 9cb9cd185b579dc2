#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"

#include <algorithm>
#include <vector>

#include "Platform/System/Guards.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.h"

ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassNavigationController)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassController)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassEditingController)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassDragAndDropController)

namespace {

// The object's parent link: a node's group, else its parent node; nil for a group and the root.
TObject* ParentLink(TObject* AObject) {
  if (IRef<IZRLTreeNodeLink> link = Supports<IZRLTreeNodeLink>(AObject)) return link->GetParent();
  return nullptr;
}

bool IsGroup(const TObject* AObject) { return AObject && AObject->InheritsFrom(TZRLTreeListGroup::StaticClass()); }

}  // namespace

// ==== TZRLTreeListSubClassNavigationController ====

TZRLTreeListSubClassNavigationController::TZRLTreeListSubClassNavigationController(
    TZRLTreeListSubClassController* AController)
    : TZRLCompoundControlSubClassPersistent(AController->SubClass()),
      FController(AController),
      FIncSearch(MakeOwned<TZRLIncrementalSearch>()) {
  FIncSearch->OnChange = MethodOf<&TZRLTreeListSubClassNavigationController::IncSearchChanged>(this);
  FIncSearch->OnLookup = MethodOf<&TZRLTreeListSubClassNavigationController::IncSearchLookup>(this);
  FIncSearch->SetMode(OptionsBehavior()->IncSearchMode());
}

TZRLTreeListSubClassNavigationController::~TZRLTreeListSubClassNavigationController() = default;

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

bool TZRLTreeListSubClassNavigationController::IsInTree(TObject* AObject) const {
  if (IsGroup(AObject)) return true;
  if (!AObject || !AObject->InheritsFrom(TZRLTreeListNode::StaticClass())) return false;
  const TZRLTreeListNode* node = static_cast<TZRLTreeListNode*>(AObject);
  while (node->Parent()) node = node->Parent();
  return node == TreeList()->RootNode();
}

// ---- Focus ----

void TZRLTreeListSubClassNavigationController::SetFocusedObject(TObject* AObject, bool ADropSelection,
                                                                bool AMakeVisible) {
  if (FFocusing) return;
  // A node taken out of the tree, or one whose subtree is going, never takes the focus.
  if (AObject && (AObject == TreeList()->RootNode() || !IsInTree(AObject))) return;
  FFocusing = true;
  TScopeExit focused([this] { FFocusing = false; });
  TZRLTreeListSubClass* treeList = TreeList();
  treeList->BeginUpdate();
  TScopeExit update([treeList] { treeList->EndUpdate(); });
  if (FIncSearch->Mode() != ismFilter) FIncSearch->Cancel();
  if (ADropSelection) SelectNone();
  if (AObject) {
    ExpandTo(AObject);
    SelectObject(AObject, smSelect, false);
  }
  TZRLCompoundControlChanges changes{cckContent};
  if (FFocusedColumn) {
    FFocusedColumn = nullptr;
    changes += tlcFocusedColumn;
  }
  if (FFocusedObject.get() != AObject) {
    FFocusedObject = AObject;
    changes += tlcFocusedObject;
  }
  if (AMakeVisible && AObject) changes += tlcMakeFocusedVisible;
  treeList->Changed(changes);
}

void TZRLTreeListSubClassNavigationController::SetFocusedColumn(TZRLTreeListColumn* AColumn) {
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
    TObject* target = ParentLink(focused);
    while (target && !GetContentCellForObject(target, cell)) target = ParentLink(target);
    SetFocusedObject(target, false, false);
  }
  if (TZRLTreeListColumn* column = FFocusedColumn.get();
      column && (!TreeList()->Columns()->IsValid(column) || !column->Visible()))
    SetFocusedColumn(nullptr);
}

// ---- Scrolling ----

void TZRLTreeListSubClassNavigationController::ExpandTo(TObject* AObject) {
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
  TPoint delta(0, zrCalculateMakeVisibleDelta(row.Top, row.Bottom, area.Top, area.Bottom));
  if (AColumn && AColumn->Visible() && !TreeList()->OptionsView()->Columns()->AutoWidth()) {
    // The column's place: the shown columns before it in the drawing order, at the engine's scale.
    int32_t left = row.Left;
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
  ScrollBy(0, cell->Bounds().Top - ContentViewInfo()->ViewItemsArea().Top);
}

bool TZRLTreeListSubClassNavigationController::IsVisible(TObject* AObject) {
  TZRLTreeListSubClassContentCell* cell = nullptr;
  return GetContentCellForObject(AObject, cell) && CalculateMakeVisibleDelta(cell) == TPoint(0, 0);
}

void TZRLTreeListSubClassNavigationController::ScrollBy(int32_t ADeltaX, int32_t ADeltaY) {
  TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo();
  if (ADeltaX != 0) content->SetViewportX(content->ViewportX() + ADeltaX);
  if (ADeltaY != 0) content->SetViewportY(content->ViewportY() + ADeltaY);
}

void TZRLTreeListSubClassNavigationController::ScrollByLines(int32_t ALines, TZRLMouseWheelDirection ADirection) {
  ContentViewInfo()->ScrollByLines(ALines, ADirection);
}

// ---- Selection ----

void TZRLTreeListSubClassNavigationController::SelectObject(TObject* AObject, TZRLSelectionMode AMode,
                                                            bool AIsMedium) {
  if (!AObject || (AIsMedium && IsGroup(AObject))) return;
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
  TObject* focus = FocusedObject() ? FocusedObject() : nodes->First();
  SelectRange(nodes->First(), nodes->Last(), smSelect, false, true, focus);
}

void TZRLTreeListSubClassNavigationController::SelectInvert() {
  if (!MultiSelect() || ContentViewInfo()->ViewItems()->Count() == 0) return;
  TZRLTreeListSubClass* treeList = TreeList();
  treeList->BeginUpdate();
  TScopeExit update([treeList] { treeList->EndUpdate(); });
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
    const int32_t count = selection->Count();
    selection->Last()->SetSelected(false);
    // A node listed but no longer marked selected leaves the list all the same.
    if (selection->Count() == count) selection->Delete(count - 1);
  }
}

void TZRLTreeListSubClassNavigationController::SelectRange(TObject* AFirst, TObject* ALast, TShiftState AShift) {
  const bool ctrl = AShift.Contains(ssCtrl);
  IRef<IZRLSelectableObject> anchor = Supports<IZRLSelectableObject>(AFirst);
  const TZRLSelectionMode mode = ctrl && anchor && !anchor->GetSelected() ? smUnselect : smSelect;
  SelectRange(AFirst, ALast, mode, !ctrl, true, ALast);
}

void TZRLTreeListSubClassNavigationController::SelectRange(TObject* AFirst, TObject* ALast, TZRLSelectionMode AMode,
                                                           bool ADropSelection, bool AMakeVisible,
                                                           TObject* AFocusObject) {
  TZRLTreeListSubClassContentViewInfo::TViewItems* rows = ContentViewInfo()->ViewItems();
  TZRLTreeListSubClassContentCell* first = nullptr;
  TZRLTreeListSubClassContentCell* last = nullptr;
  if (!rows->Find(AFirst, first) || !rows->Find(ALast, last)) return;
  SelectRange(rows->IndexOf(first), rows->IndexOf(last), AMode, ADropSelection, AMakeVisible, AFocusObject);
}

void TZRLTreeListSubClassNavigationController::SelectRange(int32_t AFirstIndex, int32_t ALastIndex,
                                                           TZRLSelectionMode AMode, bool ADropSelection,
                                                           bool AMakeVisible, TObject* AFocusObject) {
  TZRLTreeListSubClassContentViewInfo::TViewItems* rows = ContentViewInfo()->ViewItems();
  if (rows->Count() == 0) return;
  const int32_t low = std::clamp(std::min(AFirstIndex, ALastIndex), 0, rows->Count() - 1);
  const int32_t high = std::clamp(std::max(AFirstIndex, ALastIndex), 0, rows->Count() - 1);
  // The rows' objects first: selecting calls out, and nothing read from the rows may change meanwhile.
  std::vector<TObject*> objects;
  objects.reserve(static_cast<size_t>(high - low + 1));
  for (int32_t i = low; i <= high; ++i) {
    TObject* data = rows->GetItem(i)->Data();
    if (i != low && i != high && IsGroup(data)) continue;
    objects.push_back(data);
  }
  TZRLTreeListSubClass* treeList = TreeList();
  treeList->BeginUpdate();
  TScopeExit update([treeList] { treeList->EndUpdate(); });
  if (ADropSelection) SelectNone();
  for (TObject* object : objects) SelectObject(object, AMode, false);
  SetFocusedObject(AFocusObject, false, AMakeVisible);
}

// ---- Changes ----

void TZRLTreeListSubClassNavigationController::ProcessChanges(TZRLCompoundControlChanges AChanges) {
  if (AChanges.Contains(tlcGroupsFocusSettings)) SetFocusedObject(nullptr, true, true);
  if (AChanges.Contains(tlcIncSearchSettings)) {
    FIncSearch->Cancel();
    FIncSearch->SetMode(OptionsBehavior()->IncSearchMode());
  }
  if (AChanges.Contains(cckStructure)) ValidateFocusedObject();
  if (AChanges.Contains(tlcMakeFocusedVisible)) MakeVisible(FocusedObject(), FocusedColumn());
}

// ---- Incremental search ----

int32_t TZRLTreeListSubClassNavigationController::IncSearchColumnIndex() const {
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
  return AColumnIndex == IncSearchColumnIndex() && FIncSearch->GetHighlightBounds(AText, AStart, AFinish);
}

void TZRLTreeListSubClassNavigationController::IncSearchChanged(TObject* /*Sender*/) {
  TZRLTreeListSubClass* treeList = TreeList();
  if (FIncSearch->Mode() == ismFilter) {
    // The rows are filtered again; the first that is left takes the focus.
    treeList->Changed({cckStructure});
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
  const int32_t start = std::max(nodes->IndexOf(TreeList()->FocusedNode()), 0);
  for (int32_t step = 0; step < count; ++step) {
    TZRLTreeListNode* node = nodes->GetItem((start + step) % count);
    if (!FIncSearch->Contains(node->GetValue(column))) continue;
    SetFocusedObject(node, true, true);
    AFound = true;
    return;
  }
}

// ==== TZRLTreeListSubClassController ====

TZRLTreeListSubClassController::TZRLTreeListSubClassController(TZRLTreeListSubClass* ASubClass)
    : TZRLCompoundControlSubClassController(ASubClass) {}

TZRLTreeListSubClassController::~TZRLTreeListSubClassController() = default;

void TZRLTreeListSubClassController::AfterConstruction() {
  inherited::AfterConstruction();
  FNavigationController = CreateNavigationController();
}

void TZRLTreeListSubClassController::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FNavigationController.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLTreeListSubClass* TZRLTreeListSubClassController::TreeList() const {
  return static_cast<TZRLTreeListSubClass*>(SubClass());
}

TOwned<TZRLCompoundControlSubClassDragAndDropController> TZRLTreeListSubClassController::CreateDragAndDropController() {
  return MakeOwned<TZRLTreeListSubClassDragAndDropController>(SubClass());
}

TOwned<TZRLHitTestInfo> TZRLTreeListSubClassController::CreateHitTest() {
  return MakeOwned<TZRLTreeListSubClassHitTest>();
}

void TZRLTreeListSubClassController::ProcessMouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift) {
  if (AShift.Contains(ssShift))
    TreeList()->ContentViewInfo()->ScrollByMouseWheel(ADirection, AShift);
  else
    TreeList()->ScrollByLines(TZRLMouseWheel::GetScrollLines(AShift), ADirection);
}

TOwned<TZRLTreeListSubClassNavigationController> TZRLTreeListSubClassController::CreateNavigationController() {
  return MakeOwned<TZRLTreeListSubClassNavigationController>(this);
}

// ==== TZRLTreeListSubClassEditingController ====

TZRLTreeListSubClassEditingController::TZRLTreeListSubClassEditingController(TZRLTreeListSubClass* ASubClass)
    : TZRLCompoundControlSubClassPersistent(ASubClass) {}

// ==== TZRLTreeListSubClassDragAndDropController ====

bool TZRLTreeListSubClassDragAndDropController::UpdateDropInfo(TObject* AObject, TZRLTreeListDropTargetInsertMode AMode) {
  if (FDropTargetObject.get() == AObject && FDropTargetObjectInsertMode == AMode) return false;
  FDropTargetObject = AObject;
  FDropTargetObjectInsertMode = AMode;
  return true;
}
