/*
 * Holds the state of a tree list (columns, groups, options, styles, selected nodes and the root
 * node) and turns edits to it into sorted, laid out and repainted rows. Mutators report change
 * flags through Changed, mostly inside a BeginUpdate/EndUpdate pair; ProcessChanges then sorts or
 * groups, hands the flags to the inherited layout step and fires the events. InvalidateChanges
 * compares the rows now shown with the snapshot of the pass before and repaints just the
 * difference where it can. Focus, hover and drop target live in the controllers, so a node or
 * group that goes away must be cleared from them first. The root node and the sorter are made on
 * first use.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.h"

#include <algorithm>
#include <vector>

#include "Platform/System/Guards.h"
#include "Platform/Windows/Windows.h"
#include "Platform/System/Properties.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Sorter.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"

ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClass, IZRLTreeList, IZRLTreeListOptionsListener)

namespace {

// Path captions end at either delimiter.
bool IsPathDelimiter(char16_t C) { return C == u'\\' || C == u'/'; }

// Takes ANode out of the list, searching from the end (where the newest selections are).
bool RemoveFromEnd(TZRLTreeListNodeList* AList, TZRLTreeListNode* ANode) {
  // Stops at the match nearest the end, so an earlier duplicate would stay in the list. An empty
  // list starts at -1 and falls through to false, which NodeRemoving reads as "was not selected".
  for (int32_t i = AList->Count() - 1; i >= 0; --i)
    if (AList->GetItem(i) == ANode) {
      AList->Delete(i);
      return true;
    }
  return false;
}

}  // namespace

// The setters registered here call Assign on the style objects owned by this class and leave the
// pointers alone, so a reference to a style stays valid after its property is set.
void TZRLTreeListSubClass::PublishProperties(TClassPublisher<TZRLTreeListSubClass>& P) {
  using S = TZRLTreeListSubClass;
  P.Property(u"Style", &S::Style, &S::SetStyle);
  P.Property(u"StyleInplaceEdit", &S::StyleInplaceEdit, &S::SetStyleInplaceEdit);
  P.Property(u"StyleInplaceEditButton", &S::StyleInplaceEditButton, &S::SetStyleInplaceEditButton);
  P.Property(u"StyleMenu", &S::StyleMenu, &S::SetStyleMenu);
}

TZRLTreeListSubClass::TZRLTreeListSubClass(TComponent* AOwner) : TZRLCompoundControlSubClass(AOwner) {}

TZRLTreeListSubClass::~TZRLTreeListSubClass() = default;

// The parts must exist before the inherited step runs, because ProcessChanges uses the editing
// controller, groups, selection, painter and options without null checks. The sorter is left out:
// Sorter() makes it on demand.
void TZRLTreeListSubClass::AfterConstruction() {
  // Still under the lock the constructor took; the compound sub-class's steps end it.
  FColumns = CreateColumns();
  FEditingController = CreateEditingController();
  FOptionsBehavior = CreateOptionsBehavior();
  FOptionsCustomizing = CreateOptionsCustomizing();
  FOptionsSelection = CreateOptionsSelection();
  FOptionsView = CreateOptionsView();
  FGroups = CreateGroups();
  FSelection = MakeOwned<TZRLTreeListNodeList>();
  FStyleInplaceEdit = MakeOwned<TZRLStyleEdit>(this);
  FStyleInplaceEditButton = MakeOwned<TZRLStyleEditButton>(this);
  FStyleTreeList = CreateStyle();
  FStyleMenu = MakeOwned<TZRLStyleMenu>(this);
  FPainter = CreatePainter();
  inherited::AfterConstruction();
}

// Each release is a separate step given to TReleaseErrors, and the inherited teardown is passed to
// Finish, so it comes after them. The order of the steps matters, since nodes and columns still
// reach into other parts while they go.
void TZRLTreeListSubClass::BeforeDestruction() {
  TReleaseErrors errors;
  // Marked going first: what goes below signals nothing and moves no focus.
  errors.Run([this] { Destroying(); });
  // An open editor belongs to a node and a column, so it is cancelled while both still exist.
  errors.Run([this] { if (FEditingController) FEditingController->Cancel(); });
  // Clear drops the focus, hover, drop target, group links and selection before the child nodes
  // go; the root node itself is freed by the next step.
  errors.Run([this] { Clear(); });
  errors.Run([this] { FRootNode.Free(); });
  // The columns leave the sorter's lists as they go, so the sorter goes after them.
  errors.Run([this] { FColumns.Free(); });
  errors.Run([this] { FGroups.Free(); });
  errors.Run([this] { FSorter.Free(); });
  errors.Run([this] { FStyleInplaceEdit.Free(); });
  errors.Run([this] { FStyleInplaceEditButton.Free(); });
  errors.Run([this] { FStyleTreeList.Free(); });
  errors.Run([this] { FStyleMenu.Free(); });
  errors.Run([this] { FOptionsBehavior.Free(); });
  errors.Run([this] { FOptionsCustomizing.Free(); });
  errors.Run([this] { FOptionsSelection.Free(); });
  errors.Run([this] { FOptionsView.Free(); });
  errors.Run([this] { FEditingController.Free(); });
  // The selection list and the painter outlive the nodes: NodeRemoving searches the list for the
  // node and has the painter forget the node's cell texts.
  errors.Run([this] { FSelection.Free(); });
  errors.Run([this] { FPainter.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// ---- Factories ----

TOwned<TZRLTreeListColumns> TZRLTreeListSubClass::CreateColumns() { return MakeOwned<TZRLTreeListColumns>(this); }

TOwned<TZRLTreeListSubClassEditingController> TZRLTreeListSubClass::CreateEditingController() {
  return MakeOwned<TZRLTreeListSubClassEditingController>(this);
}

TOwned<TZRLTreeListGroups> TZRLTreeListSubClass::CreateGroups() { return MakeOwned<TZRLTreeListGroups>(this); }

TOwned<TZRLTreeListOptionsBehavior> TZRLTreeListSubClass::CreateOptionsBehavior() {
  return MakeOwned<TZRLTreeListOptionsBehavior>(this);
}

TOwned<TZRLTreeListOptionsCustomizing> TZRLTreeListSubClass::CreateOptionsCustomizing() {
  return MakeOwned<TZRLTreeListOptionsCustomizing>(this);
}

TOwned<TZRLTreeListOptionsSelection> TZRLTreeListSubClass::CreateOptionsSelection() {
  return MakeOwned<TZRLTreeListOptionsSelection>(this);
}

TOwned<TZRLTreeListOptionsView> TZRLTreeListSubClass::CreateOptionsView() {
  return MakeOwned<TZRLTreeListOptionsView>(this);
}

TOwned<TZRLTreeListSubClassPainter> TZRLTreeListSubClass::CreatePainter() {
  return MakeOwned<TZRLTreeListSubClassPainter>(this);
}

TOwned<TZRLTreeListSubClassSorter> TZRLTreeListSubClass::CreateSorter() {
  return MakeOwned<TZRLTreeListSubClassSorter>(this);
}

TOwned<TZRLStyleTreeList> TZRLTreeListSubClass::CreateStyle() { return MakeOwned<TZRLStyleTreeList>(this); }

TOwned<TZRLCompoundControlSubClassController> TZRLTreeListSubClass::CreateController() {
  return MakeOwned<TZRLTreeListSubClassController>(this);
}

TOwned<TZRLCompoundControlSubClassCustomViewInfo> TZRLTreeListSubClass::CreateViewInfo() {
  return MakeOwned<TZRLTreeListSubClassViewInfo>(this);
}

// The node class is settled once, at the first node, and cached in FNodeClass; SetOnGetNodeClass
// empties the cache so that the question is put again.
TOwned<TZRLTreeListNode> TZRLTreeListSubClass::CreateNode() {
  if (!FNodeClass) {
    FNodeClass = TZRLTreeListStringNode::StaticClass();
    // The string node class is stored before the handler is asked, so it stands when no handler is
    // assigned or when the handler leaves the reference alone.
    DoGetNodeClass(FNodeClass);
  }
  return TZRLTreeListNode::Create(FNodeClass, this);
}

// ---- Changes ----

void TZRLTreeListSubClass::BeginUpdate() {
  // When the thread check returns false the call does nothing. EndUpdate makes the same check, so
  // a pair refused at both ends leaves the lock count as it was.
  if (CheckMainThreadEntry("TZRLTreeListSubClass::BeginUpdate")) TZRLCompoundControlSubClass::BeginUpdate();
}

void TZRLTreeListSubClass::EndUpdate() {
  if (CheckMainThreadEntry("TZRLTreeListSubClass::EndUpdate")) TZRLCompoundControlSubClass::EndUpdate();
}

void TZRLTreeListSubClass::Changed(TZRLCompoundControlChanges AChanges) {
  // A refused call loses its flags: nothing is queued for a later pass.
  if (CheckMainThreadEntry("TZRLTreeListSubClass::Changed")) inherited::Changed(AChanges);
}

// Order is the point of this method. Editing and selection are settled first, then sorting and
// grouping, then the inherited layout, and the events come after that, so their handlers see the
// new order and layout. Steps add flags to the local set when they imply more work further down.
void TZRLTreeListSubClass::ProcessChanges(TZRLCompoundControlChanges AChanges) {
  // The changes rows alone may make; the rows then must still be those the last processing laid out.
  static constexpr TZRLCompoundControlChanges kRowChanges{
      cckStructure,     tlcSorting,    tlcGrouping, tlcRowLook,   tlcSelection,
      tlcFocusedObject, tlcMakeFocusedVisible, tlcCheckState, tlcColumns};
  TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo();
  // Decides whether InvalidateChanges may repaint row by row. For example {tlcSelection,
  // tlcRowLook} minus kRowChanges is empty and qualifies, while {tlcSelection, cckLayout} leaves
  // cckLayout and does not. It also needs a snapshot from an earlier pass, the same build of the
  // rows and view items that are up to date. It is judged on the flags as they came in, before the
  // steps below add to them.
  FRowsAlone = (AChanges - kRowChanges).IsEmpty() && FShownRows && FShownRows->Built == content->RowsBuilt() &&
               !content->IsViewItemsOutdated();
  TZRLCompoundControlChanges changes = AChanges;
  // Plain repaints do not disturb an open editor: {cckContent, tlcRowLook} leaves nothing here,
  // whereas {tlcRowLook, tlcSelection} leaves tlcSelection and the editing controller is told.
  if (!(changes - cckContent - tlcRowLook).IsEmpty()) FEditingController->ProcessChanges(changes);
  // Disabled content holds no selection; NodeSetSelected refuses new ones by the same test.
  // SelectNone also clears the focused node.
  if (changes.Contains(cckContent) && !EnabledContent() && FSelection->Count() > 0) SelectNone();
  if (changes.Contains(cckStructure)) {
    // Reached when a structure change was asked for from outside. The cckStructure that the
    // sorting steps below add comes too late for this test, so sorting alone neither flushes the
    // cache nor validates the groups.
    FPainter->FlushCache();
    FGroups->Validate();
  }
  // An order made by dragging replaces the sort columns, which would otherwise undo it at the next
  // sort. With {tlcNodesDragSorted} the set grows by cckStructure and tlcGrouping, so Sort(true)
  // runs below. With tlcGroupsDragSorted the new group order is applied directly and no grouping
  // flag is added here.
  if (changes.Contains(tlcGroupsDragSorted) || changes.Contains(tlcNodesDragSorted)) {
    Sorter()->SortBy()->Clear();
    changes += cckStructure;
    if (changes.Contains(tlcGroupsDragSorted))
      Sorter()->ApplyGroupsOrder();
    else
      changes += tlcGrouping;
  }
  if (changes.Contains(tlcSorting) || changes.Contains(tlcGrouping)) {
    // The argument is true when the groups must be formed again and false when the rows are just
    // put in a new order. Both change the sequence of rows, hence the cckStructure added for the
    // layout that follows.
    Sorter()->Sort(changes.Contains(tlcGrouping));
    changes += cckStructure;
  }
  // Must follow the sorting, since the layout is built from the order the sorter leaves behind.
  inherited::ProcessChanges(changes);
  // Placed after the inherited step because best-fit widths are measured on the column view infos,
  // as CalculateBestFit shows.
  if ((changes.Contains(cckLayout) || changes.Contains(cckStructure) || changes.Contains(tlcColumns)) &&
      FOptionsBehavior->AutoBestFit())
    FColumns->ApplyBestFit(true);
  NavigationController()->ProcessChanges(changes);
  if (changes.Contains(tlcSelection)) DoSelectionChanged();
  if (changes.Contains(tlcFocusedObject)) DoFocusedNodeChanged();
  if (changes.Contains(tlcFocusedColumn)) DoFocusedColumnChanged();
  // A new sorting mode drops the sort columns and sorts again. Resort passes on no tlcSortingMode
  // of its own, so a nested pass it starts does not come back here. It stands last so that the
  // events of this pass have gone out before.
  if (changes.Contains(tlcSortingMode)) {
    Sorter()->SortBy()->Clear();
    Resort();
  }
}

// ---- IZRLTreeList ----

bool TZRLTreeListSubClass::ColumnsCanCustomizeOrder() { return FOptionsCustomizing->ColumnOrder(); }

bool TZRLTreeListSubClass::ColumnsCanCustomizeVisibility() { return FOptionsCustomizing->ColumnVisibility(); }

// Measures the column through its view info and converts the result from screen pixels: at 144 DPI
// a measured 150 becomes 100. Without a content view info, or when the column has no view info,
// the current width is returned unchanged.
int32_t TZRLTreeListSubClass::CalculateBestFit(TZRLTreeListColumn* AColumn) {
  TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo();
  TZRLTreeListSubClassColumnViewInfo* column = content ? content->ColumnBarViewInfo()->FindColumn(AColumn) : nullptr;
  // Widths are kept at 96 DPI.
  return column ? ScaleFactor()->Revert(column->CalculateBestFit()) : AColumn->Width();
}

// The list is borrowed from the content view info and is null while there is none, so callers must
// test it.
TZRLTreeListNodeList* TZRLTreeListSubClass::GetAbsoluteVisibleNodes() {
  TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo();
  return content ? content->AbsoluteVisibleNodes() : nullptr;
}

bool TZRLTreeListSubClass::GetAutoCheckParents() { return FOptionsBehavior->AutoCheckParents(); }

bool TZRLTreeListSubClass::GetAutoCheckChildren() { return FOptionsBehavior->AutoCheckChildren(); }

// Asking for this list, or for the sort list below, creates the sorter if it does not exist yet,
// so the result can be used without a null test.
TZRLTreeListColumnList* TZRLTreeListSubClass::GetGroupByList() { return Sorter()->GroupBy(); }

TZRLTreeListColumnList* TZRLTreeListSubClass::GetSortByList() { return Sorter()->SortBy(); }

// Finds the cell that shows AChild and asks it for the interface. The output is nulled first, and
// a missing view info, a child without a cell and a refusing cell all end as E_NOINTERFACE.
HRESULT TZRLTreeListSubClass::QueryChildInterface(TObject* AChild, const TGUID& AIID, void** AObj) {
  *AObj = nullptr;
  TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo();
  TZRLTreeListSubClassContentCell* cell = content ? content->FindViewItem(AChild) : nullptr;
  return cell && cell->QueryInterface(AIID, AObj) == S_OK ? S_OK : E_NOINTERFACE;
}

// Tells whether a set of flags requires a new layout. {tlcSelection, tlcFocusedObject} gives
// false; {tlcSelection, tlcColumns} gives true. This set is narrower than kRowChanges in
// ProcessChanges: tlcColumns calls for a calculation, yet the result may still be repainted row by
// row.
bool TZRLTreeListSubClass::NeedsCalculation(TZRLCompoundControlChanges AChanges) const {
  // Rows' looks, the selection and the focus move nothing: the rows and the hit test stay (the hit
  // test asks the display where the pointer is).
  static constexpr TZRLCompoundControlChanges kNoLayout{cckContent, tlcRowLook, tlcSelection, tlcFocusedObject,
                                                        tlcMakeFocusedVisible};
  return !(AChanges - kNoLayout).IsEmpty();
}

// Records what is on display so that the next pass can tell what differs. It needs a content view
// info. The row data pointers are kept as identities: InvalidateChanges compares them and does not
// follow them, so the snapshot may outlast the nodes it names.
TZRLTreeListSubClass::TShownRows TZRLTreeListSubClass::TakeShownRows() const {
  TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo();
  TShownRows shown;
  // The build mark that ProcessChanges compares with the current one to see whether the rows were
  // rebuilt since this snapshot.
  shown.Built = content->RowsBuilt();
  for (TZRLTreeListSubClassContentCell* cell : content->ShownRows()) shown.Rows.push_back({cell->Data(), cell->Bounds()});
  shown.Area = content->ViewItemsArea();
  shown.Origin = content->ViewItemsOrigin();
  shown.ContentSize = content->ContentSize();
  const TZRLVisibleScrollBars bars = content->VisibleScrollBars();
  shown.VertBar = bars.Contains(sbVertical);
  shown.HorzBar = bars.Contains(sbHorizontal);
  shown.RowsHeight = content->RowsHeight();
  shown.StripedByPlace = content->EmptyRowsStripedByPlace();
  shown.HasSubLevels = content->HasSubLevels();
  shown.Focused = Focused();
  shown.EnabledContent = EnabledContent();
  shown.FocusedColumn = FocusedColumn();
  return shown;
}

// True when nothing that affects the whole display differs, which is the condition for repainting
// single rows. Without a vertical bar a content height going from 300 to 320 still passes; with
// one it fails, because the bar must be redrawn. RowsHeight and StripedByPlace are left out on
// purpose: InvalidateChanges deals with them itself.
bool TZRLTreeListSubClass::TShownRows::SharesAllWith(const TShownRows& AOther) const {
  // The rows' height moves no bar while no vertical bar shows.
  return Area == AOther.Area && Origin == AOther.Origin && VertBar == AOther.VertBar && HorzBar == AOther.HorzBar &&
         ContentSize.cx == AOther.ContentSize.cx && (ContentSize.cy == AOther.ContentSize.cy || !VertBar) &&
         HasSubLevels == AOther.HasSubLevels && Focused == AOther.Focused && EnabledContent == AOther.EnabledContent &&
         FocusedColumn == AOther.FocusedColumn;
}

void TZRLTreeListSubClass::InvalidateChanges(TZRLCompoundControlChanges /*AChanges*/) {
  // The verdict and the changed rows are taken and reset together, so that they count for this
  // pass and do not leak into the next one.
  const bool rowsAlone = std::exchange(FRowsAlone, false);
  const std::unordered_set<TObject*> changed = std::exchange(FChangedRows, {});
  // The new snapshot is stored whichever branch follows, also before a full repaint, so that the
  // next pass compares with what this one put on screen.
  const std::optional<TShownRows> before = std::exchange(FShownRows, TakeShownRows());
  const TShownRows& after = *FShownRows;
  // Repaints everything when other changes took part, when there is no earlier snapshot, or when
  // something shared by the rows, such as the origin, a scroll bar or the focus of the control, is
  // different.
  if (!rowsAlone || !before || !before->SharesAllWith(after)) {
    Invalidate();
    return;
  }
  const auto repaint = [this, &after](TRect R) {
    // Cut to the row area, so that a partly scrolled row does not touch what lies around it. In an
    // area ending at 120 a row from 90 to 130 becomes 90 to 120; a row from 130 to 170 turns out
    // empty and is skipped.
    R = TRect(std::max(R.Left, after.Area.Left), std::max(R.Top, after.Area.Top), std::min(R.Right, after.Area.Right),
              std::min(R.Bottom, after.Area.Bottom));
    if (!R.IsEmpty()) InvalidateRect(R);
  };
  // A row stays as it was painted when its data lies at the same place and did not change.
  const auto kept = [](const std::vector<TShownRows::TRow>& ARows, const TShownRows::TRow& ARow) {
    // Data and bounds must both match. A node that moved and a place that now shows another node
    // both count as not kept.
    return std::any_of(ARows.begin(), ARows.end(), [&ARow](const TShownRows::TRow& AOther) {
      return AOther.Data == ARow.Data && AOther.Bounds == ARow.Bounds;
    });
  };
  // The two loops cover the two ends of a move. If a row goes from 0..20 to 20..40, this one
  // repaints 20..40, its new place, and the next one repaints 0..20, which it left.
  for (const TShownRows::TRow& row : after.Rows)
    if (changed.contains(row.Data) || !kept(before->Rows, row)) repaint(row.Bounds);
  for (const TShownRows::TRow& row : before->Rows)
    if (!kept(after.Rows, row)) repaint(row.Bounds);
  // The empty rows below the last are striped on from the row count.
  if (before->RowsHeight != after.RowsHeight && !(before->StripedByPlace && after.StripedByPlace)) {
    // Starts where the shorter of the two row stacks ends; above that the loops have done the
    // work. With an origin of 30 and heights of 100 before and 60 after, the area is repainted
    // from 90 down.
    const int32_t top = after.Origin.Y + std::max(0, std::min(before->RowsHeight, after.RowsHeight));
    repaint(TRect(after.Area.Left, top, after.Area.Right, after.Area.Bottom));
  }
}

// The row is noted before the change is reported, because without an update lock Changed may
// process at once, and InvalidateChanges empties the set as it runs.
void TZRLTreeListSubClass::RowLookChanged(TObject* AData) {
  FChangedRows.insert(AData);
  Changed({tlcRowLook});
}

// Keeps the selection list in step with a node's selected state. AValue goes both ways: with
// disabled content it comes back false, so the caller has to use the returned value. The update
// lock joins the deselection of other nodes and this change into one pass.
void TZRLTreeListSubClass::NodeSetSelected(TZRLTreeListNode* ANode, bool& AValue) {
  BeginUpdate();
  TScopeExit update([this] { EndUpdate(); });
  if (!EnabledContent()) AValue = false;
  // With single selection the others go first; done after the Add below, this would drop the new
  // node as well. The navigation controller's own SelectNone is used, since the one of this class
  // would clear the focused node too.
  if (AValue && !FOptionsSelection->MultiSelect()) NavigationController()->SelectNone();
  if (AValue)
    FSelection->Add(ANode);
  else
    RemoveFromEnd(FSelection.get(), ANode);
  RowLookChanged(ANode);
  Changed({tlcSelection});
}

// Reports a changed cell value with no more work than the column requires. If the list is sorted
// by column 2 and not grouped, a change at index 2 gives tlcColumns and tlcSorting, while one at
// index 3 gives tlcColumns and moves no row.
void TZRLTreeListSubClass::NodeValuesChanged(TZRLTreeListNode* ANode, int32_t AValueIndex) {
  const auto update = UpdateGuard(*this);
  RowLookChanged(ANode);
  TZRLCompoundControlChanges changes{tlcColumns};
  if (Sorter()->IsGroupedByColumn(AValueIndex)) changes += tlcGrouping;
  if (Sorter()->IsSortedByColumn(AValueIndex)) changes += tlcSorting;
  Changed(changes);
}

// ---- Removal ----

bool TZRLTreeListSubClass::IsNodeOrBelow(TObject* AObject, TZRLTreeListNode* ANode) {
  // Null means that nothing is hovered, focused or targeted, and must not count as a hit in the
  // checks of NodeRemoving.
  if (!AObject) return false;
  if (AObject == ANode) return true;
  // The class test comes before the cast because the object may be a group, and a group does not
  // lie below a node.
  return AObject->InheritsFrom(TZRLTreeListNode::StaticClass()) && ANode->IsChild(static_cast<TZRLTreeListNode*>(AObject));
}

// Picks the new focus in the order next sibling, previous sibling, group, parent. Among A, B, C
// the removal of B gives C, and that of C gives B. It reads the node's links, so it must be called
// while the node is still in the tree.
TObject* TZRLTreeListSubClass::FocusTargetAfterRemoval(TZRLTreeListNode* ANode) {
  if (TZRLTreeListNode* next = ANode->NextSibling()) return next;
  if (TZRLTreeListNode* previous = ANode->PrevSibling()) return previous;
  if (ANode->Group()) return ANode->Group();
  TZRLTreeListNode* parent = ANode->Parent();
  // The root node is not a row the user sees, so a last top-level node without a group leaves no
  // target.
  return parent == FRootNode.get() ? nullptr : parent;
}

// Takes a node out of everything that may still refer to it: cached texts, view items, selection,
// hover, start object, drop target and focus, then the tree and its group. OnNodeDeleted comes
// last, so its handler gets a node that is already detached.
void TZRLTreeListSubClass::NodeRemoving(TZRLTreeListNode* ANode) {
  if (FPainter) FPainter->CellTexts().Forget(ANode);
  TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo();
  if (content) content->ViewItemsOutdated();
  TZRLTreeListSubClassController* controller = TreeListController();
  if (controller) {
    TZRLTreeListSubClassDragAndDropController* drags = DragAndDropController();
    // A drag under way is cancelled because its source or target may be vanishing. A drop being
    // carried out is left alone, since removing nodes can be part of it.
    if (drags->IsActive() && !drags->IsDropping()) drags->Cancel();
  }
  // The selection change is reported just when the node was in the list, so removing unselected
  // nodes raises no selection event.
  if (RemoveFromEnd(FSelection.get(), ANode)) Changed({tlcSelection});
  TObject* focusTarget = nullptr;
  bool moveFocus = false;
  if (controller) {
    if (IsNodeOrBelow(controller->HoveredObject(), ANode)) controller->SetHoveredObject(nullptr);
    TZRLTreeListSubClassNavigationController* navigation = controller->NavigationController();
    if (IsNodeOrBelow(navigation->StartObject(), ANode)) navigation->SetStartObject(nullptr);
    // Clearing the target keeps the current insert mode; the object alone is what must not be held
    // on to.
    if (IsNodeOrBelow(DragAndDropController()->DropTargetObject(), ANode))
      DragAndDropController()->UpdateDropInfo(nullptr, DragAndDropController()->DropTargetObjectInsertMode());
    // The focus moves from the node itself, also when it lies below it: the node's descendants hear
    // of their removal only once the node is out of the tree.
    if (!IsDestroying() && IsNodeOrBelow(navigation->FocusedObject(), ANode)) {
      // Chosen now, while siblings, group and parent can still be read, and applied after the
      // links are cut.
      focusTarget = FocusTargetAfterRemoval(ANode);
      moveFocus = true;
    }
  }
  // Out of the tree before the focus moves on: a group focused now does not select the node again.
  ANode->SetParent(nullptr);
  ANode->SetGroup(nullptr);
  if (moveFocus) {
    TZRLTreeListSubClassNavigationController* navigation = controller->NavigationController();
    navigation->SetFocusedObject(focusTarget, true, true);
    // A target the focus may not take (one that is going too) leaves nothing focused.
    if (IsNodeOrBelow(navigation->FocusedObject(), ANode)) navigation->SetFocusedObject(nullptr, true, false);
  }
  // Marked a second time: view items brought up to date while the focus moved could otherwise pass
  // for current.
  if (content) content->ViewItemsOutdated();
  if (OnNodeDeleted.Assigned()) OnNodeDeleted(this, ANode);
}

// Clears a group from the controllers before it goes. Plain comparison is enough here, because the
// nodes of a group stay and may keep the focus. Unlike a node, a focused group passes the focus to
// nothing. Without a controller there is nothing to clear beyond the view items.
void TZRLTreeListSubClass::GroupRemoving(TZRLTreeListGroup* AGroup) {
  if (TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo()) content->ViewItemsOutdated();
  TZRLTreeListSubClassController* controller = TreeListController();
  if (!controller) return;
  if (controller->HoveredObject() == AGroup) controller->SetHoveredObject(nullptr);
  TZRLTreeListSubClassNavigationController* navigation = controller->NavigationController();
  if (navigation->StartObject() == AGroup) navigation->SetStartObject(nullptr);
  if (DragAndDropController()->DropTargetObject() == AGroup)
    DragAndDropController()->UpdateDropInfo(nullptr, DragAndDropController()->DropTargetObjectInsertMode());
  if (navigation->FocusedObject() == AGroup) navigation->SetFocusedObject(nullptr, true, true);
}

// Deletion is allowed unless a handler of OnCanDeleteSelected clears the flag.
bool TZRLTreeListSubClass::CanDeleteSelected() {
  bool allow = true;
  if (OnCanDeleteSelected.Assigned()) OnCanDeleteSelected(this, allow);
  return allow;
}

void TZRLTreeListSubClass::DeleteSelected() {
  if (!HasSelection() || !CanDeleteSelected()) return;
  // Scope exits run in reverse order, so EndUpdate comes before EndLongOperation and the
  // processing it sets off still counts as part of the long operation.
  BeginLongOperation();
  TScopeExit longOperation([this] { EndLongOperation(); });
  BeginUpdate();
  TScopeExit update([this] { EndUpdate(); });
  DoDeleteSelected();
}

void TZRLTreeListSubClass::DoDeleteSelected() {
  // Only nodes without a selected ancestor: a selected descendant goes with its ancestor, and freeing
  // it again would free it twice.
  std::vector<TZRLTreeListNode*> collected;
  // With P, its child C and an unrelated Q selected, the climb from C meets P, so P and Q are
  // collected. Nothing is freed during this loop, which keeps the indexes into FSelection valid.
  for (int32_t i = 0; i < FSelection->Count(); ++i) {
    TZRLTreeListNode* node = FSelection->GetItem(i);
    bool ancestorSelected = false;
    for (TZRLTreeListNode* parent = node->Parent(); parent && !ancestorSelected; parent = parent->Parent())
      ancestorSelected = parent->Selected();
    if (!ancestorSelected) collected.push_back(node);
  }
  // Held weakly: a handler of OnNodeDeleted may free a node that waits its turn.
  std::vector<TZRLWeak<TZRLTreeListNode>> nodes(collected.size());
  for (size_t i = 0; i < collected.size(); ++i) nodes[i] = collected[i];
  // Emptied up front so that NodeRemoving does not have to search the list for each freed node. It
  // then reports no selection change either, which is why tlcSelection is raised by hand after the
  // loop.
  FSelection->Clear();
  TReleaseErrors errors;
  // Runs from the last collected node to the first. A weak reference yields null for a node that
  // has been freed in the meantime, and such a node is passed over.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
    if (TZRLTreeListNode* node = it->get()) errors.Run([node] { Free(node); });
  Changed({tlcSelection});
  // There is no closing step to run. Finish stands after Changed so that the selection change is
  // on record by the time the errors of the loop are dealt with.
  errors.Finish([] {});
}

// Empties the tree but keeps the root node. The order goes from those who refer to nodes
// (controllers, groups, selection, view items) to the nodes themselves.
void TZRLTreeListSubClass::Clear() {
  BeginLongOperation();
  TScopeExit longOperation([this] { EndLongOperation(); });
  BeginUpdate();
  TScopeExit update([this] { EndUpdate(); });
  if (TZRLTreeListSubClassController* controller = TreeListController()) {
    // With the focus gone first, NodeRemoving finds none to move; otherwise it would hop from
    // sibling to sibling as they are removed.
    controller->NavigationController()->SetFocusedObject(nullptr, true, false);
    controller->NavigationController()->SetStartObject(nullptr);
    controller->SetHoveredObject(nullptr);
    DragAndDropController()->UpdateDropInfo(nullptr, DragAndDropController()->DropTargetObjectInsertMode());
  }
  FGroups->ClearLinks();
  if (FSelection->Count() > 0) {
    FSelection->Clear();
    Changed({tlcSelection});
  }
  if (TZRLTreeListSubClassContentViewInfo* content = ContentViewInfo()) content->ClearViewItems();
  // Uses the field and not RootNode(), which would create a root just to clear it.
  if (FRootNode) FRootNode->Clear();
}

// Throws the nodes away and loads them again, keeping the focus by path. The restore guard is
// declared after the update guard, so it runs first and the focus is set while the update lock
// still holds.
void TZRLTreeListSubClass::ReloadData() {
  BeginUpdate();
  TScopeExit update([this] { EndUpdate(); });
  // The place is kept as text because the nodes do not survive Clear. With nothing focused the
  // path is empty, FindByPath returns null for it, and SetPath leaves the focus alone.
  const UnicodeString path = GetPath(FocusedNode());
  // Also when loading raises, before the exception goes on.
  TScopeExit restore([this, &path] { SetPath(path); });
  Clear();
  // The root is marked as having children so that ChildrenNeeded has a reason to ask for them once
  // more.
  RootNode()->SetHasChildren(true);
  RootNode()->ChildrenNeeded();
}

void TZRLTreeListSubClass::SelectAll() { NavigationController()->SelectAll(); }

// Goes further than the navigation controller's method of the same name: it clears the focused
// node as well, under one lock so that both changes arrive together.
void TZRLTreeListSubClass::SelectNone() {
  BeginUpdate();
  TScopeExit update([this] { EndUpdate(); });
  NavigationController()->SelectNone();
  SetFocusedNode(nullptr);
}

// ---- Paths ----

UnicodeString TZRLTreeListSubClass::GetCaptionForPath(TZRLTreeListNode* ANode) { return ANode->GetValue(0); }

// Climbs to the root, then joins the captions from the top down, with a delimiter after each one,
// the last included: C below B below A gives A\B\C\. The root is left out, and null or the root
// itself gives an empty path.
UnicodeString TZRLTreeListSubClass::GetPath(TZRLTreeListNode* ANode) {
  std::vector<TZRLTreeListNode*> chain;
  for (TZRLTreeListNode* node = ANode; node && node != FRootNode.get(); node = node->Parent()) chain.push_back(node);
  UnicodeString path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += GetCaptionForPath(*it) + u"\\";
  return path;
}

// Walks down from the root, one caption per level, and returns the deepest node reached. Captions
// are compared whole and the path is not split, so a caption that contains a delimiter can still
// be found. Among equal captions the first child wins. An empty path gives null.
TZRLTreeListNode* TZRLTreeListSubClass::FindByPath(std::u16string_view APath, bool AIgnoreCase, bool AExactMatch) {
  if (APath.empty()) return nullptr;
  UnicodeString path(APath);
  // With a closing delimiter the last caption is matched by the same rule as the others.
  if (!IsPathDelimiter(path.back())) path += u'\\';
  std::u16string_view rest = path;
  TZRLTreeListNode* current = RootNode();
  TZRLTreeListNode* reached = nullptr;
  while (!rest.empty()) {
    TZRLTreeListNode* match = nullptr;
    size_t length = 0;
    // The count is read again at every step: loading children may run any handler.
    for (int32_t i = 0; i < current->ChildrenCount() && !match; ++i) {
      TZRLTreeListNode* child = current->SubNodes()->GetItem(i);
      const UnicodeString caption = GetCaptionForPath(child);
      if (caption.size() >= rest.size() || !IsPathDelimiter(rest[caption.size()])) continue;
      if (zrCompareStrings(rest.substr(0, caption.size()), caption, AIgnoreCase) != 0) continue;
      match = child;
      length = caption.size();
    }
    if (!match) break;
    current = reached = match;
    rest.remove_prefix(length + 1);
  }
  // A remainder means that some level had no match. For A\X without a child X, an exact search
  // gives null and a loose one gives A.
  if (AExactMatch && !rest.empty()) return nullptr;
  return reached;
}

// Ignores case and accepts a partial match, so when the node itself is gone its nearest remaining
// ancestor gets the focus. If not even the first level matches, the focus stays where it is.
void TZRLTreeListSubClass::SetPath(const UnicodeString& APath) {
  if (TZRLTreeListNode* node = FindByPath(APath, true, false)) SetFocusedNode(node);
}

// The columns are stored under the item name plus a suffix, so an item List is read from
// List.ColumnsData. ConfigSave must build the same key.
void TZRLTreeListSubClass::ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection, std::u16string_view AItem) {
  FColumns->ConfigLoad(AConfig, ASection, UnicodeString(AItem) + u".ColumnsData");
}

void TZRLTreeListSubClass::ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection, std::u16string_view AItem) {
  FColumns->ConfigSave(AConfig, ASection, UnicodeString(AItem) + u".ColumnsData");
}

// ---- Navigation, editing, sorting ----

void TZRLTreeListSubClass::StartEditing(TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn) {
  FEditingController->StartEditing(ANode, AColumn);
}

void TZRLTreeListSubClass::StopEditing() { FEditingController->Cancel(); }

void TZRLTreeListSubClass::MakeTop(TObject* AObject) { NavigationController()->MakeTop(AObject); }

void TZRLTreeListSubClass::MakeVisible(TObject* AObject) { NavigationController()->MakeVisible(AObject); }

// Scrolling goes through the navigation controller, which must exist; the viewport setters further
// down write to the content view info directly.
void TZRLTreeListSubClass::ScrollBy(int32_t ADeltaX, int32_t ADeltaY) {
  NavigationController()->ScrollBy(ADeltaX, ADeltaY);
}

void TZRLTreeListSubClass::ScrollByLines(int32_t ALines, TZRLMouseWheelDirection ADirection) {
  NavigationController()->ScrollByLines(ALines, ADirection);
}

// Empties the sort columns without reporting a change, so the rows keep their order until
// something sorts again. ResetGrouppingParams, in contrast, reports its change.
void TZRLTreeListSubClass::ResetSortingParams() { Sorter()->SortBy()->Clear(); }

// Sorts or groups without waiting for an outer update lock to end. Unlocked, the flags go the
// normal way through Changed; locked, ProcessChanges is called directly, so the caller finds the
// new order on return.
void TZRLTreeListSubClass::ProcessAtOnce(TZRLCompoundControlChanges AChanges) {
  if (IsDestroying()) return;
  BeginLongOperation();
  TScopeExit longOperation([this] { EndLongOperation(); });
  if (!IsUpdateLocked()) {
    Changed(AChanges);
    return;
  }
  // Grouping still waiting behind the lock is done along with this sort, which would otherwise
  // work on outdated groups.
  if (PendingChanges().Contains(tlcGrouping)) AChanges += tlcGrouping;
  ProcessChanges(AChanges);
}

void TZRLTreeListSubClass::Resort() { ProcessAtOnce({tlcSorting, tlcMakeFocusedVisible}); }

void TZRLTreeListSubClass::Regroup() { ProcessAtOnce({tlcGrouping, tlcMakeFocusedVisible}); }

// Sets a column's direction and sorts. sdDefault takes the column out of the sort list, other
// directions add it if it is missing. Because of the lock taken here, Resort goes through the
// locked branch of ProcessAtOnce and the rows are in order before this returns.
void TZRLTreeListSubClass::SortBy(TZRLTreeListColumn* AColumn, TZRLSortDirection ADirection,
                                  bool AResetPrevSortingParams) {
  if (!AColumn) return;
  BeginUpdate();
  TScopeExit update([this] { EndUpdate(); });
  TZRLTreeListSubClassSortByList* order = Sorter()->SortBy();
  // Read before the list is cleared, so that OnSortReset fires when sorting ends and not when
  // there was none to begin with.
  const bool wasSorting = order->Count() > 0;
  // In multi mode without a reset, sorting by A and then B leaves the list A, B; in other modes,
  // or with a reset, it leaves B.
  if (AResetPrevSortingParams || FOptionsBehavior->SortingMode() != tlsmMulti) order->Clear();
  if (ADirection == sdDefault) {
    order->Remove(AColumn);
    if (wasSorting && order->Count() == 0) zrCallNotifyEvent(this, OnSortReset);
  } else if (!order->Contains(AColumn)) {
    order->Add(AColumn);
  }
  // Also set for a column that was already in the list, which keeps its place there and changes
  // just its direction.
  AColumn->SetSortDirection(ADirection);
  Resort();
}

// Steps a column through ascending, descending and unsorted, then back to ascending. A column
// outside the sort list starts at ascending, whatever direction it still holds from before.
void TZRLTreeListSubClass::SortBy(TZRLTreeListColumn* AColumn, bool AResetPrevSortingParams) {
  if (!AColumn) return;
  TZRLSortDirection direction = sdAscending;
  if (Sorter()->SortBy()->Contains(AColumn)) {
    switch (AColumn->SortDirection()) {
      case sdAscending:
        direction = sdDescending;
        break;
      case sdDescending:
        direction = sdDefault;
        break;
      case sdDefault:
        break;
    }
  }
  SortBy(AColumn, direction, AResetPrevSortingParams);
}

// Sorts once with the given comparison. It is installed in OnCompare for the length of Resort, and
// the event is left empty afterwards, also when sorting raises.
void TZRLTreeListSubClass::Sort(const TZRLTreeListNodeCompareEvent& ACustomSortProc) {
  ResetSortingParams();
  OnCompare = ACustomSortProc;
  TScopeExit unassign([this] { OnCompare = {}; });
  Resort();
}

// Adds a column to the grouping. One that is there already is not added twice, yet grouping is
// still requested. The lock merges the change reported by the reset with the one at the end into a
// single pass.
void TZRLTreeListSubClass::GroupBy(TZRLTreeListColumn* AColumn, bool AResetPrevSortingParams) {
  if (!AColumn) return;
  BeginUpdate();
  TScopeExit update([this] { EndUpdate(); });
  if (AResetPrevSortingParams) ResetGrouppingParams();
  if (!Sorter()->GroupBy()->Contains(AColumn)) Sorter()->GroupBy()->Add(AColumn);
  Changed({tlcGrouping, tlcMakeFocusedVisible});
}

void TZRLTreeListSubClass::ResetGrouppingParams() {
  // With no grouping to drop there is nothing to report, which spares a needless regrouping.
  if (Sorter()->GroupBy()->Count() == 0) return;
  Sorter()->GroupBy()->Clear();
  Changed({tlcGrouping, tlcMakeFocusedVisible});
}

// ---- Row colours ----

TAlphaColor TZRLTreeListSubClass::StyleGetNodeBackgroundColor(bool AOdd, TZRLTreeListNode* ANode) {
  // The odd or even row colour is the base, and it is the whole answer for a row without a node.
  // The later layers (selection, hover, event handler) each overwrite what came before.
  TAlphaColor color = FStyleTreeList->GetRowColor(AOdd);
  if (!ANode) return color;
  const bool focused = Focused();
  if (ANode->Selected()) {
    // The focused colour applies when the control has the focus and the whole row carries it. With
    // cell focus on and a column focused, the row takes the ordinary selected colour.
    if (focused && FocusedObject() == ANode && !(FOptionsSelection->FocusCell() && FocusedColumn())) {
      color = FStyleTreeList->RowColorFocused()->GetValue();
    } else {
      const TAlphaColor selected = FStyleTreeList->GetRowColorSelected(focused);
      if (!TAlphaColorHelper::IsDefault(selected)) color = selected;
    }
  }
  if (FOptionsBehavior->HotTrack() && Controller()->HoveredObject() == ANode) {
    const TAlphaColor hovered = FStyleTreeList->RowColorHovered()->GetValue();
    if (TAlphaColorHelper::IsValid(hovered)) color = hovered;
  }
  // The handler has the last word and receives the colour worked out so far, so doing nothing
  // keeps it.
  if (OnGetNodeBackground.Assigned()) OnGetNodeBackground(this, ANode, color);
  return color;
}

TColor TZRLTreeListSubClass::StyleGetNodeTextColor(TZRLTreeListNode* ANode) {
  TColor color = FStyleTreeList->GetRowColorText(EnabledContent() && Container()->GetEnabled());
  if (!ANode) return color;
  // Each rule in turn; the default-colour marker keeps what the rules before gave.
  const auto take = [&color](TColor AColor) {
    if (AColor != clDefault) color = AColor;
  };
  const bool focused = Focused();
  const bool selected = ANode->Selected();
  // The order of the rules decides: the selected text colour comes first and yields to the hover
  // colour, while the focused and inactive colours below come later and override it.
  if (selected && focused) take(FStyleTreeList->RowColorSelectedText()->AsColor());
  if (FOptionsBehavior->HotTrack() && Controller()->HoveredObject() == ANode) {
    const TAlphaColor hovered = FStyleTreeList->RowColorHoveredText()->GetValue();
    if (TAlphaColorHelper::IsValid(hovered)) color = TAlphaColorHelper::ToColor(hovered);
  }
  // For a selected, focused node in a control without focus both rules apply; the inactive colour
  // wins unless it is the default marker, in which case the focused one stays.
  if (selected) {
    if (FocusedObject() == ANode) take(FStyleTreeList->RowColorFocusedText()->AsColor());
    if (!focused) take(FStyleTreeList->RowColorSelectedTextInactive()->AsColor());
  }
  return color;
}

// ---- Properties ----

void TZRLTreeListSubClass::SetColumns(TZRLTreeListColumns* AValue) { FColumns->Assign(AValue); }

// The cast relies on CreateController returning this controller class or one derived from it. The
// view info cast further down depends on CreateViewInfo in the same way.
TZRLTreeListSubClassController* TZRLTreeListSubClass::TreeListController() const {
  return static_cast<TZRLTreeListSubClassController*>(Controller());
}

TZRLTreeListSubClassNavigationController* TZRLTreeListSubClass::NavigationController() const {
  TZRLTreeListSubClassController* controller = TreeListController();
  return controller ? controller->NavigationController() : nullptr;
}

// Unlike NavigationController, this needs a controller to exist; NodeRemoving, GroupRemoving and
// Clear test for one before they call it.
TZRLTreeListSubClassDragAndDropController* TZRLTreeListSubClass::DragAndDropController() const {
  return static_cast<TZRLTreeListSubClassDragAndDropController*>(Controller()->DragAndDropController());
}

TZRLTreeListSubClassViewInfo* TZRLTreeListSubClass::TreeListViewInfo() const {
  return static_cast<TZRLTreeListSubClassViewInfo*>(ViewInfo());
}

TZRLTreeListSubClassContentViewInfo* TZRLTreeListSubClass::ContentViewInfo() const {
  TZRLTreeListSubClassViewInfo* root = TreeListViewInfo();
  return root ? root->Content() : nullptr;
}

TZRLTreeListColumn* TZRLTreeListSubClass::FocusedColumn() const {
  TZRLTreeListSubClassNavigationController* navigation = NavigationController();
  return navigation ? navigation->FocusedColumn() : nullptr;
}

// While the content is disabled, a request to focus a column becomes a request to focus none.
// SetFocusedObject follows the same rule.
void TZRLTreeListSubClass::SetFocusedColumn(TZRLTreeListColumn* AValue) {
  NavigationController()->SetFocusedColumn(EnabledContent() ? AValue : nullptr);
}

TObject* TZRLTreeListSubClass::FocusedObject() const {
  TZRLTreeListSubClassNavigationController* navigation = NavigationController();
  return navigation ? navigation->FocusedObject() : nullptr;
}

void TZRLTreeListSubClass::SetFocusedObject(TObject* AValue) {
  NavigationController()->SetFocusedObject(EnabledContent() ? AValue : nullptr, true, true);
}

TZRLTreeListGroup* TZRLTreeListSubClass::FocusedGroup() const {
  TObject* focused = FocusedObject();
  return focused && focused->InheritsFrom(TZRLTreeListGroup::StaticClass()) ? static_cast<TZRLTreeListGroup*>(focused)
                                                                            : nullptr;
}

// Falls back in steps: the focused node, then the first node of a focused group, then the first
// selected node. A result therefore does not prove that the node itself has the focus.
TZRLTreeListNode* TZRLTreeListSubClass::FocusedNode() const {
  TObject* focused = FocusedObject();
  if (focused && focused->InheritsFrom(TZRLTreeListNode::StaticClass())) return static_cast<TZRLTreeListNode*>(focused);
  if (TZRLTreeListGroup* group = FocusedGroup(); group && group->Links()->Count() > 0) return group->Links()->First();
  return FSelection->Count() > 0 ? FSelection->First() : nullptr;
}

void* TZRLTreeListSubClass::FocusedNodeData() const {
  TZRLTreeListNode* node = FocusedNode();
  return node ? node->Data() : nullptr;
}

void TZRLTreeListSubClass::SetFocusedNodeData(void* AValue) { SetFocusedNode(RootNode()->Find(AValue, true)); }

int32_t TZRLTreeListSubClass::GroupCount() const { return FGroups->Count(); }

TZRLTreeListGroup* TZRLTreeListSubClass::GetGroup(int32_t AIndex) const { return FGroups->GetItem(AIndex); }

bool TZRLTreeListSubClass::HasSelection() const { return SelectedCount() > 0 && FocusedNode() != nullptr; }

// Creating the root also settles the node class through CreateNode, so it is put off until the
// root is needed. It starts expanded and marked as having children, so that the top level can be
// loaded on request.
TZRLTreeListNode* TZRLTreeListSubClass::RootNode() {
  if (!FRootNode) {
    FRootNode = CreateNode();
    FRootNode->SetHasChildren(true);
    FRootNode->SetExpanded(true);
  }
  return FRootNode.get();
}

TCheckBoxState TZRLTreeListSubClass::SelectedCheckState() const { return FSelection->CheckState(); }

int32_t TZRLTreeListSubClass::SelectedCount() const { return FSelection->Count(); }

TZRLTreeListNode* TZRLTreeListSubClass::GetSelected(int32_t AIndex) const { return FSelection->GetItem(AIndex); }

// Made on first use; other code must go through this method and not the field, which may still be
// null.
TZRLTreeListSubClassSorter* TZRLTreeListSubClass::Sorter() {
  if (!FSorter) FSorter = CreateSorter();
  return FSorter.get();
}

int32_t TZRLTreeListSubClass::ViewportX() const { return ContentViewInfo()->ViewportX(); }

void TZRLTreeListSubClass::SetViewportX(int32_t AValue) { ContentViewInfo()->SetViewportX(AValue); }

int32_t TZRLTreeListSubClass::ViewportY() const { return ContentViewInfo()->ViewportY(); }

void TZRLTreeListSubClass::SetViewportY(int32_t AValue) { ContentViewInfo()->SetViewportY(AValue); }

void TZRLTreeListSubClass::SetOptionsBehavior(TZRLTreeListOptionsBehavior* AValue) { FOptionsBehavior->Assign(AValue); }

void TZRLTreeListSubClass::SetOptionsCustomizing(TZRLTreeListOptionsCustomizing* AValue) {
  FOptionsCustomizing->Assign(AValue);
}

void TZRLTreeListSubClass::SetOptionsSelection(TZRLTreeListOptionsSelection* AValue) {
  FOptionsSelection->Assign(AValue);
}

void TZRLTreeListSubClass::SetOptionsView(TZRLTreeListOptionsView* AValue) { FOptionsView->Assign(AValue); }

void TZRLTreeListSubClass::SetStyle(TZRLStyleTreeList* AValue) { FStyleTreeList->Assign(AValue); }

void TZRLTreeListSubClass::SetStyleInplaceEdit(TZRLStyleEdit* AValue) { FStyleInplaceEdit->Assign(AValue); }

void TZRLTreeListSubClass::SetStyleInplaceEditButton(TZRLStyleEditButton* AValue) {
  FStyleInplaceEditButton->Assign(AValue);
}

void TZRLTreeListSubClass::SetStyleMenu(TZRLStyleMenu* AValue) { FStyleMenu->Assign(AValue); }

void TZRLTreeListSubClass::SetOnGetNodeClass(const TZRLTreeListGetNodeClassEvent& AValue) {
  // Assigning the same handler again must not throw the tree away, so it ends here.
  if (AValue == FOnGetNodeClass) return;
  // Nodes of the old class cannot be mixed with those of a new one. The test stands before the
  // first assignment, so a refused handler leaves the state untouched. Taking the handler away is
  // let through even with nodes present.
  if (AValue.Assigned() && FRootNode && FRootNode->SubNodes() && FRootNode->SubNodes()->Count() > 0)
    throw EInvalidOperation(u"Cannot change class of nodes if nodes are already created");
  FOnGetNodeClass = AValue;
  BeginUpdate();
  TScopeExit update([this] { EndUpdate(); });
  // The root was itself built from the old class. Freeing it and emptying the class cache makes
  // the next RootNode call ask the new handler.
  FRootNode.Free();
  FNodeClass = nullptr;
  Changed({cckStructure});
}

// ---- Events ----

bool TZRLTreeListSubClass::CreateInplaceEdit(const TZRLInplaceInfo& AParams, TComponent*& AEdit) {
  // Null here means that a handler claimed the request without supplying an editor, and the false
  // result passes that refusal on. Editors from a handler and the default one get the same
  // initialization.
  AEdit = DoEditCreate(AParams);
  if (AEdit) DoEditInitialize(AParams, AEdit);
  return AEdit != nullptr;
}

bool TZRLTreeListSubClass::DoColumnClick(TZRLTreeListColumn* AColumn) {
  bool handled = false;
  if (OnColumnClick.Assigned()) OnColumnClick(this, AColumn->Index(), handled);
  return handled;
}

void TZRLTreeListSubClass::DoDragSorting() { zrCallNotifyEvent(this, OnDragSorting); }

// Without a handler the drop counts as not handled. DoDragSortingOver starts from the opposite
// value: there, no handler means allowed.
bool TZRLTreeListSubClass::DoDragSortingDrop(TZRLTreeListNode* ANode, TZRLTreeListDropTargetInsertMode AMode) {
  bool handled = false;
  if (OnDragSortingNodeDrop.Assigned()) OnDragSortingNodeDrop(this, ANode, AMode, handled);
  return handled;
}

bool TZRLTreeListSubClass::DoDragSortingOver(TZRLTreeListNode* ANode, TZRLTreeListDropTargetInsertMode AMode) {
  bool allowed = true;
  if (OnDragSortingNodeOver.Assigned()) OnDragSortingNodeOver(this, ANode, AMode, allowed);
  return allowed;
}

void TZRLTreeListSubClass::DoDrop(TZRLDropTarget* AData, TZRLDropAction AAction, TZRLTreeListNode* ATarget,
                                  TZRLTreeListDropTargetInsertMode AMode) {
  if (OnDrop.Assigned()) OnDrop(this, AData, AAction, ATarget, AMode);
}

// Action, target and insert mode are passed by reference, so a handler can redirect the drop as
// well as refuse it.
bool TZRLTreeListSubClass::DoDropOver(TZRLDropTarget* AData, TZRLDropAction& AAction, TObject*& ATarget,
                                      TZRLTreeListDropTargetInsertMode& AMode) {
  bool allow = true;
  if (OnDropOver.Assigned()) OnDropOver(this, AData, AAction, ATarget, AMode, allow);
  return allow;
}

void TZRLTreeListSubClass::DoFocusedColumnChanged() { zrCallNotifyEvent(this, OnFocusedColumnChanged); }

void TZRLTreeListSubClass::DoFocusedNodeChanged() { zrCallNotifyEvent(this, OnFocusedNodeChanged); }

void TZRLTreeListSubClass::DoGetNodeCellDisplayText(TZRLTreeListNode* ANode, int32_t AValueIndex, UnicodeString& AText) {
  if (OnGetNodeCellDisplayText.Assigned()) OnGetNodeCellDisplayText(this, ANode, AValueIndex, AText);
}

void TZRLTreeListSubClass::DoGetNodeCellStyle(TFont* AFont, TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn,
                                              TAlignment& AAlignment) {
  // A call without a column gets left alignment. This is set before the handler test, so the
  // caller has a defined value in either case.
  AAlignment = AColumn ? AColumn->TextAlign() : taLeftJustify;
  if (!OnGetNodeCellStyle.Assigned()) return;
  // The handler works on a copy of the style set, which is written back afterwards; the font
  // object itself is not passed to it.
  TFontStyles styles = AFont->Style();
  OnGetNodeCellStyle(this, ANode, AColumn, styles, AAlignment);
  AFont->SetStyle(styles);
}

void TZRLTreeListSubClass::DoGetNodeChildren(TZRLTreeListNode* ANode) {
  if (OnGetNodeChildren.Assigned()) OnGetNodeChildren(this, ANode);
}

void TZRLTreeListSubClass::DoGetNodeClass(TZRLTreeListNodeClass& AClass) {
  if (FOnGetNodeClass.Assigned()) FOnGetNodeClass(this, AClass);
}

// Without a handler the caller's height stands unchanged.
void TZRLTreeListSubClass::DoGetNodeHeight(TZRLTreeListNode* ANode, int32_t& AHeight) {
  if (OnGetNodeHeight.Assigned()) OnGetNodeHeight(this, ANode, AHeight);
}

void TZRLTreeListSubClass::DoNodeChecked(TZRLTreeListNode* ANode) {
  if (OnNodeChecked.Assigned()) OnNodeChecked(this, ANode);
}

// True says that a handler is assigned and was called; the event has no flag by which it could
// decline.
bool TZRLTreeListSubClass::DoNodeDblClicked(TZRLTreeListNode* ANode) {
  if (!OnNodeDblClicked.Assigned()) return false;
  OnNodeDblClicked(this, ANode);
  return true;
}

void TZRLTreeListSubClass::DoSelectionChanged() { zrCallNotifyEvent(this, OnSelectionChanged); }

void TZRLTreeListSubClass::DoSorted() { zrCallNotifyEvent(this, OnSorted); }

void TZRLTreeListSubClass::DoSorting() { zrCallNotifyEvent(this, OnSorting); }

bool TZRLTreeListSubClass::DoCustomDrawColumnBar(TCanvas* ACanvas, const TRect& R) {
  bool handled = false;
  if (OnCustomDrawColumnBar.Assigned()) OnCustomDrawColumnBar(this, ACanvas, R, handled);
  return handled;
}

bool TZRLTreeListSubClass::DoCustomDrawNode(TCanvas* ACanvas, const TRect& R, TZRLTreeListNode* ANode) {
  bool handled = false;
  if (OnCustomDrawNode.Assigned()) OnCustomDrawNode(this, ACanvas, R, ANode, handled);
  return handled;
}

bool TZRLTreeListSubClass::DoCustomDrawNodeCell(TCanvas* ACanvas, const TRect& R, TZRLTreeListNode* ANode,
                                                TZRLTreeListColumn* AColumn) {
  bool handled = false;
  if (OnCustomDrawNodeCell.Assigned()) OnCustomDrawNodeCell(this, ACanvas, R, ANode, AColumn, handled);
  return handled;
}

bool TZRLTreeListSubClass::DoCustomDrawNodeCellValue(TCanvas* ACanvas, const TRect& R, TZRLTreeListNode* ANode,
                                                     const UnicodeString& AText, int32_t AValueIndex,
                                                     TAlignment AAlignment) {
  bool handled = false;
  if (OnCustomDrawNodeCellValue.Assigned())
    OnCustomDrawNodeCellValue(this, ACanvas, R, ANode, AText, AValueIndex, AAlignment, handled);
  return handled;
}

// Three outcomes: the handler's editor, null when the handler reports the request as handled
// without one, and otherwise a standard text editor.
TComponent* TZRLTreeListSubClass::DoEditCreate(const TZRLInplaceInfo& AParams) {
  bool handled = false;
  TComponent* edit = OnEditCreate.Assigned() ? OnEditCreate(this, AParams, handled) : nullptr;
  if (edit || handled) return edit;
  // The editing controller owns the editor from here on.
  return TZRLCustomInplaceEdit::CreateInplace<TZRLEdit>(AParams).release();
}

// The event takes the column before the row, the reverse of the parameters here. DoEditing swaps
// them in the same way.
void TZRLTreeListSubClass::DoEdited(int32_t ARowIndex, int32_t AColumnIndex) {
  if (OnEdited.Assigned()) OnEdited(this, AColumnIndex, ARowIndex);
}

// The value is passed by reference, so a handler can replace the text.
void TZRLTreeListSubClass::DoEditing(int32_t ARowIndex, int32_t AColumnIndex, UnicodeString& AValue) {
  if (OnEditing.Assigned()) OnEditing(this, AColumnIndex, ARowIndex, AValue);
}

void TZRLTreeListSubClass::DoEditInitialize(const TZRLInplaceInfo& AParams, TComponent* AEdit) {
  if (OnEditInitialize.Assigned()) OnEditInitialize(this, AParams, AEdit);
}

// The key is passed by reference, so a handler can change it before the caller goes on.
void TZRLTreeListSubClass::DoEditKeyDown(uint16_t& AKey, TShiftState AShift) {
  if (OnEditKeyDown.Assigned()) OnEditKeyDown(this, AKey, AShift);
}

// ---- The compound sub-class ----

void TZRLTreeListSubClass::FocusChanged() {
  inherited::FocusChanged();
  // Losing the focus applies the edit in progress, whereas StopEditing cancels it.
  if (!Focused()) FEditingController->Apply();
}

// The styles are rescaled before the inherited step, so that what it recalculates is based on the
// new sizes. The cached cell texts belong to the old resolution and are dropped for the same
// reason.
void TZRLTreeListSubClass::SetTargetDPI(int32_t AValue) {
  FStyleInplaceEdit->SetTargetDPI(AValue);
  FStyleInplaceEditButton->SetTargetDPI(AValue);
  FStyleMenu->SetTargetDPI(AValue);
  FStyleTreeList->SetTargetDPI(AValue);
  if (FPainter) FPainter->CellTexts().Clear();
  inherited::SetTargetDPI(AValue);
}

void TZRLTreeListSubClass::Localize(const UnicodeString& ASection) {
  inherited::Localize(ASection);
  // The columns look up their texts in the same section as the control.
  FColumns->Localize(ASection);
}
