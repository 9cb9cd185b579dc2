/*
 * Sends writes to the tree list's options on to the engine as change signals. Setters that end in
 * Changed or a Set...FieldValue helper reach DoChanged, which turns persistent changes into
 * control changes; setters that call NotifyTreeList, FullRefresh or SelectNone go straight to the
 * listener. Each DoAssign writes signalling options through their setters, so that equal values
 * stay silent, and mostly copies the silent ones as plain fields. The view options own two nested
 * option objects, which signal for themselves to the same listener.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Options.h"

#include <algorithm>

#include "Platform/Controls/ImageList.h"
#include "Platform/System/Properties.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

// The names stand in the order of the enumerators in the header and are spelled as there,
// tlglHorzontal included; a new enumerator needs its name at the same place here.
ZRL_IMPLEMENT_ENUM(TZRLTreeListEditingStartingMode, u"esmOnDoubleClick", u"esmOnSingleClick")
ZRL_IMPLEMENT_ENUM(TZRLTreeListSortingMode, u"tlsmDisabled", u"tlsmSingle", u"tlsmMulti")
ZRL_IMPLEMENT_ENUM(TZRLTreeListGridLine, u"tlglVertical", u"tlglHorzontal")

ZRL_IMPLEMENT_CLASS(TZRLTreeListCustomOptions)
ZRL_IMPLEMENT_CLASS(TZRLTreeListCustomOptionsImage, IZRLObjectRemoveNotify)
ZRL_IMPLEMENT_CLASS(TZRLTreeListOptionsBehavior)
ZRL_IMPLEMENT_CLASS(TZRLTreeListOptionsCustomizing)
ZRL_IMPLEMENT_CLASS(TZRLTreeListOptionsSelection)
ZRL_IMPLEMENT_CLASS(TZRLTreeListOptionsViewColumns)
ZRL_IMPLEMENT_CLASS(TZRLTreeListOptionsViewNodes)
ZRL_IMPLEMENT_CLASS(TZRLTreeListOptionsView)

// ==== TZRLTreeListCustomOptions ====

void TZRLTreeListCustomOptions::DoChanged(TZRLPersistentChanges AChanges) {
  // Indexed by the value of the change, so the entries must keep the order of
  // TZRLPersistentChange: {apcLayout, apcContent} becomes {cckLayout, cckContent}. A further
  // enumerator there needs its entry here.
  static constexpr TZRLCompoundControlChange kChangeOf[] = {cckStructure, cckLayout, cckContent};
  TZRLCompoundControlChanges changes;
  for (TZRLPersistentChange change : AChanges) changes.Include(kChangeOf[change]);
  NotifyTreeList(changes);
}

// Without a listener the option is still stored by the caller; only the signal is dropped.
void TZRLTreeListCustomOptions::NotifyTreeList(TZRLCompoundControlChanges AChanges) {
  if (FTreeList) FTreeList->Changed(AChanges);
}

// ==== TZRLTreeListCustomOptionsImage ====

void TZRLTreeListCustomOptionsImage::PublishProperties(TClassPublisher<TZRLTreeListCustomOptionsImage>& P) {
  P.Property(u"Images", &TZRLTreeListCustomOptionsImage::Images, &TZRLTreeListCustomOptionsImage::SetImages);
}

// Both links are made once and kept for the object's life, while SetImages enters them in a list
// and Unregister takes them out. The change link brings in ImageListChange, the remove link brings
// in Removing.
TZRLTreeListCustomOptionsImage::TZRLTreeListCustomOptionsImage(IZRLTreeListOptionsListener* ATreeList)
    : TZRLTreeListCustomOptions(ATreeList),
      FImageLink(MakeOwned<TChangeLink>()),
      FRemoveLink(MakeCounted<TZRLResourceListenerLink>(nullptr, static_cast<IZRLObjectRemoveNotify*>(this), nullptr)) {
  FImageLink->OnChange = MethodOf<&TZRLTreeListCustomOptionsImage::ImageListChange>(this);
}

TZRLTreeListCustomOptionsImage::~TZRLTreeListCustomOptionsImage() {
  // The link may outlive this object in a remove-listener list: it passes nothing on from now.
  if (FRemoveLink) FRemoveLink->Cut();
}

// Does what SetImages(nullptr) would do, but without the closing Changed. Unregister finds the
// list through FImages, so the reference is cleared only after it.
void TZRLTreeListCustomOptionsImage::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { Unregister(); });
  FImages = nullptr;
  FRemoveLink->Cut();
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// Undoes both registrations of SetImages and must stay their mirror image. It reads FImages, so it
// has to run before that is replaced; with no list set, or one already freed, there is nothing to
// leave.
void TZRLTreeListCustomOptionsImage::Unregister() {
  TCustomImageList* images = FImages.get();
  if (!images) return;
  images->UnRegisterChanges(FImageLink.get());
  TZRLObjectLinks::UnregisterRemoveListener(FRemoveLink.get(), images);
}

// The old list is left before the new one is entered, and one signal covers both. With nullptr the
// old list is left and nothing new is registered, but the layout and content are still signalled.
// Writing the same list again would only repeat the registrations, so it returns early.
void TZRLTreeListCustomOptionsImage::SetImages(TCustomImageList* AValue) {
  if (AValue == FImages.get()) return;
  Unregister();
  FImages = AValue;
  if (AValue) {
    AValue->RegisterChanges(FImageLink.get());
    TZRLObjectLinks::RegisterRemoveListener(AValue, IRef<IZRLObjectRemoveNotify>(FRemoveLink));
  }
  Changed({apcLayout, apcContent});
}

void TZRLTreeListCustomOptionsImage::Removing(TObject* /*AObject*/) {
  // The weak reference is already clear and the list has let the change link go.
  Changed({apcLayout, apcContent});
}

void TZRLTreeListCustomOptionsImage::ImageListChange(TObject* /*Sender*/) { Changed({apcLayout, apcContent}); }

// The target refers to the same image list as the source; no pictures are copied. Derived options
// call this first and then copy their own values.
void TZRLTreeListCustomOptionsImage::DoAssign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLTreeListCustomOptionsImage>(ASource))
    SetImages(source->Images());
  else
    inherited::DoAssign(ASource);
}

// ==== TZRLTreeListOptionsBehavior ====

void TZRLTreeListOptionsBehavior::PublishProperties(TClassPublisher<TZRLTreeListOptionsBehavior>& P) {
  using C = TZRLTreeListOptionsBehavior;
  // Each default here repeats the field's initializer in the header, such as True for CellHints,
  // -1 for IncSearchColumnIndex and tlsmMulti for SortingMode. The two must be changed together: a
  // value equal to its default is not stored, so it would load as whatever the initializer gives.
  P.Property(u"AutoBestFit", &C::AutoBestFit, &C::SetAutoBestFit).Default(false);
  P.Property(u"AutoCheckParents", &C::AutoCheckParents, &C::SetAutoCheckParents).Default(false);
  P.Property(u"AutoCheckChildren", &C::AutoCheckChildren, &C::SetAutoCheckChildren).Default(false);
  P.Property(u"CellHints", &C::CellHints, &C::SetCellHints).Default(true);
  P.Property(u"Deleting", &C::Deleting, &C::SetDeleting).Default(false);
  P.Property(u"DragSorting", &C::DragSorting, &C::SetDragSorting).Default(false);
  P.Property(u"DragSortingAllowChangeLevel", &C::DragSortingAllowChangeLevel, &C::SetDragSortingAllowChangeLevel)
      .Default(false);
  P.Property(u"DropSource", &C::DropSource, &C::SetDropSource).Default(false);
  P.Property(u"DropTarget", &C::DropTarget, &C::SetDropTarget).Default(false);
  P.Property(u"DropTargetAllowCreateLevel", &C::DropTargetAllowCreateLevel, &C::SetDropTargetAllowCreateLevel)
      .Default(false);
  P.Property(u"Editing", &C::Editing, &C::SetEditing).Default(false);
  P.Property(u"EditingStartingMode", &C::EditingStartingMode, &C::SetEditingStartingMode).Default(esmOnDoubleClick);
  P.Property(u"Groups", &C::Groups, &C::SetGroups).Default(false);
  P.Property(u"GroupsAllowCollapse", &C::GroupsAllowCollapse, &C::SetGroupsAllowCollapse).Default(false);
  P.Property(u"GroupsFocus", &C::GroupsFocus, &C::SetGroupsFocus).Default(true);
  P.Property(u"GroupsFocusOnClick", &C::GroupsFocusOnClick, &C::SetGroupsFocusOnClick).Default(false);
  P.Property(u"HotTrack", &C::HotTrack, &C::SetHotTrack).Default(false);
  P.Property(u"IncSearchColumnIndex", &C::IncSearchColumnIndex, &C::SetIncSearchColumnIndex).Default(-1);
  P.Property(u"IncSearchMode", &C::IncSearchMode, &C::SetIncSearchMode).Default(ismSearch);
  P.Property(u"MouseWheelScrollLines", &C::MouseWheelScrollLines, &C::SetMouseWheelScrollLines).Default(0);
  P.Property(u"SortingMode", &C::SortingMode, &C::SetSortingMode).Default(tlsmMulti);
  P.Property(u"SortingUseMultithreading", &C::SortingUseMultithreading, &C::SetSortingUseMultithreading).Default(true);
}

// zrTreeListStore stores the value and tells whether it differed, so writing the present value
// signals nothing. The setters below built in this way follow the same rule.
void TZRLTreeListOptionsBehavior::SetAutoBestFit(bool AValue) {
  if (zrTreeListStore(FAutoBestFit, AValue)) NotifyTreeList({cckLayout});
}

// Signals content only; no check mark of a node is set or cleared here.
void TZRLTreeListOptionsBehavior::SetAutoCheckParents(bool AValue) {
  if (zrTreeListStore(FAutoCheckParents, AValue)) NotifyTreeList({cckContent});
}

void TZRLTreeListOptionsBehavior::SetAutoCheckChildren(bool AValue) {
  if (zrTreeListStore(FAutoCheckChildren, AValue)) NotifyTreeList({cckContent});
}

// The drag and drop controller answers this change by letting its present drop target go, unless a
// drag is under way; CreateDropTarget then reads the option when a target is next made.
void TZRLTreeListOptionsBehavior::SetDropTarget(bool AValue) {
  if (zrTreeListStore(FDropTarget, AValue)) NotifyTreeList({tlcDropTargetSettings});
}

void TZRLTreeListOptionsBehavior::SetGroups(bool AValue) {
  if (zrTreeListStore(FGroups, AValue)) NotifyTreeList({tlcGrouping});
}

// Calls FullRefresh in place of a Changed signal, so it has to test for a missing listener itself,
// which NotifyTreeList does for the others.
void TZRLTreeListOptionsBehavior::SetGroupsAllowCollapse(bool AValue) {
  if (FGroupsAllowCollapse == AValue) return;
  FGroupsAllowCollapse = AValue;
  if (IZRLTreeListOptionsListener* treeList = TreeList()) treeList->FullRefresh();
}

// The navigation controller answers this change by clearing the focus and the selection, since the
// focus may be on a group that can no longer take it. SetGroupsFocusOnClick sends the same change,
// with the same effect.
void TZRLTreeListOptionsBehavior::SetGroupsFocus(bool AValue) {
  if (zrTreeListStore(FGroupsFocus, AValue)) NotifyTreeList({tlcGroupsFocusSettings});
}

void TZRLTreeListOptionsBehavior::SetGroupsFocusOnClick(bool AValue) {
  if (zrTreeListStore(FGroupsFocusOnClick, AValue)) NotifyTreeList({tlcGroupsFocusSettings});
}

void TZRLTreeListOptionsBehavior::SetHotTrack(bool AValue) {
  if (zrTreeListStore(FHotTrack, AValue)) NotifyTreeList({cckContent});
}

// The value is a place among the shown columns in drawing order, not a column's own index; the
// navigation controller translates it.
void TZRLTreeListOptionsBehavior::SetIncSearchColumnIndex(int32_t AValue) {
  // Clamped before the comparison: writing -5 over -1 gives -1, counts as no change and signals
  // nothing.
  AValue = std::max(AValue, -1);
  if (FIncSearchColumnIndex == AValue) return;
  FIncSearchColumnIndex = AValue;
  NotifyTreeList({tlcIncSearchSettings});
}

// The navigation controller cancels a running search on this change before it takes the new mode.
void TZRLTreeListOptionsBehavior::SetIncSearchMode(TZRLIncrementalSearchMode AValue) {
  if (zrTreeListStore(FIncSearchMode, AValue)) NotifyTreeList({tlcIncSearchSettings});
}

void TZRLTreeListOptionsBehavior::SetSortingMode(TZRLTreeListSortingMode AValue) {
  if (zrTreeListStore(FSortingMode, AValue)) NotifyTreeList({tlcSortingMode});
}

void TZRLTreeListOptionsBehavior::DoAssign(TPersistent* ASource) {
  auto* source = Cast<TZRLTreeListOptionsBehavior>(ASource);
  // A source of another class is left to the inherited method, and none of the values below are
  // touched.
  if (!source) {
    inherited::DoAssign(ASource);
    return;
  }
  // Options whose change the engine must hear go through their setters, the rest are copied as
  // plain fields. The signals here are not gathered: a source that differs in AutoBestFit and
  // HotTrack causes two. A new option needs its line here, or Assign will leave it out.
  SetAutoBestFit(source->FAutoBestFit);
  SetAutoCheckParents(source->FAutoCheckParents);
  SetAutoCheckChildren(source->FAutoCheckChildren);
  FCellHints = source->FCellHints;
  FDeleting = source->FDeleting;
  FDragSorting = source->FDragSorting;
  FDragSortingAllowChangeLevel = source->FDragSortingAllowChangeLevel;
  FDropSource = source->FDropSource;
  SetDropTarget(source->FDropTarget);
  FDropTargetAllowCreateLevel = source->FDropTargetAllowCreateLevel;
  SetGroups(source->FGroups);
  SetGroupsAllowCollapse(source->FGroupsAllowCollapse);
  SetGroupsFocus(source->FGroupsFocus);
  SetGroupsFocusOnClick(source->FGroupsFocusOnClick);
  SetHotTrack(source->FHotTrack);
  SetIncSearchColumnIndex(source->FIncSearchColumnIndex);
  SetIncSearchMode(source->FIncSearchMode);
  FEditing = source->FEditing;
  FEditingStartingMode = source->FEditingStartingMode;
  SetSortingMode(source->FSortingMode);
  FSortingUseMultithreading = source->FSortingUseMultithreading;
  FMouseWheelScrollLines = source->FMouseWheelScrollLines;
}

// ==== TZRLTreeListOptionsCustomizing ====

void TZRLTreeListOptionsCustomizing::PublishProperties(TClassPublisher<TZRLTreeListOptionsCustomizing>& P) {
  using C = TZRLTreeListOptionsCustomizing;
  P.Property(u"ColumnOrder", &C::ColumnOrder, &C::SetColumnOrder).Default(false);
  P.Property(u"ColumnVisibility", &C::ColumnVisibility, &C::SetColumnVisibility).Default(false);
  // Made True after construction, without a published default: always stored.
  P.Property(u"ColumnWidth", &C::ColumnWidth, &C::SetColumnWidth);
}

void TZRLTreeListOptionsCustomizing::DoAssign(TPersistent* ASource) {
  auto* source = Cast<TZRLTreeListOptionsCustomizing>(ASource);
  if (!source) {
    inherited::DoAssign(ASource);
    return;
  }
  FColumnOrder = source->FColumnOrder;
  FColumnVisibility = source->FColumnVisibility;
  FColumnWidth = source->FColumnWidth;
}

// ==== TZRLTreeListOptionsSelection ====

void TZRLTreeListOptionsSelection::PublishProperties(TClassPublisher<TZRLTreeListOptionsSelection>& P) {
  using C = TZRLTreeListOptionsSelection;
  P.Property(u"FocusCell", &C::FocusCell, &C::SetFocusCell).Default(false);
  P.Property(u"MultiSelect", &C::MultiSelect, &C::SetMultiSelect).Default(false);
}

// Counts as a structure change and passes through the update lock, unlike MultiSelect below.
void TZRLTreeListOptionsSelection::SetFocusCell(bool AValue) { SetBooleanFieldValue(FFocusCell, AValue, {apcStruct}); }

// The new value is stored before SelectNone, so the listener already sees it while the selection
// is cleared. Switching on clears the selection just as switching off does.
void TZRLTreeListOptionsSelection::SetMultiSelect(bool AValue) {
  if (FMultiSelect == AValue) return;
  FMultiSelect = AValue;
  if (IZRLTreeListOptionsListener* treeList = TreeList()) treeList->SelectNone();
}

void TZRLTreeListOptionsSelection::DoAssign(TPersistent* ASource) {
  auto* source = Cast<TZRLTreeListOptionsSelection>(ASource);
  if (!source) {
    inherited::DoAssign(ASource);
    return;
  }
  // Both go through the setters, so an Assign that changes MultiSelect also clears the selection
  // of the receiving tree list.
  SetFocusCell(source->FFocusCell);
  SetMultiSelect(source->FMultiSelect);
}

// ==== TZRLTreeListOptionsViewColumns ====

void TZRLTreeListOptionsViewColumns::PublishProperties(TClassPublisher<TZRLTreeListOptionsViewColumns>& P) {
  using C = TZRLTreeListOptionsViewColumns;
  P.Property(u"AutoWidth", &C::AutoWidth, &C::SetAutoWidth).Default(false);
  P.Property(u"Height", &C::Height, &C::SetHeight).Default(0);
  P.Property(u"Visible", &C::Visible, &C::SetVisible).Default(true);
}

void TZRLTreeListOptionsViewColumns::SetAutoWidth(bool AValue) {
  SetBooleanFieldValue(FAutoWidth, AValue, {apcLayout});
}

// Writing 0 or 3 stores 5, and 30 stays 30. Once a height has been written, the automatic 0 comes
// back only through an Assign from options that still have it. Loading does not run into this, as
// 0 is the published default and is not stored.
void TZRLTreeListOptionsViewColumns::SetHeight(int32_t AValue) {
  SetIntegerFieldValue(FHeight, std::max(AValue, 5), {apcLayout});
}

void TZRLTreeListOptionsViewColumns::SetVisible(bool AValue) { SetBooleanFieldValue(FVisible, AValue, {apcStruct}); }

// The inherited call takes over the image list, and does so for any options with images. A source
// such as the node options therefore hands over its pictures here but no width, height or
// visibility.
void TZRLTreeListOptionsViewColumns::DoAssign(TPersistent* ASource) {
  inherited::DoAssign(ASource);
  if (auto* source = Cast<TZRLTreeListOptionsViewColumns>(ASource)) {
    SetAutoWidth(source->FAutoWidth);
    // The automatic height is copied as it is, not clamped as a written one.
    SetIntegerFieldValue(FHeight, source->FHeight, {apcLayout});
    SetVisible(source->FVisible);
  }
}

// ==== TZRLTreeListOptionsViewNodes ====

void TZRLTreeListOptionsViewNodes::PublishProperties(TClassPublisher<TZRLTreeListOptionsViewNodes>& P) {
  using C = TZRLTreeListOptionsViewNodes;
  P.Property(u"GridLines", &C::GridLines, &C::SetGridLines).Default(TZRLTreeListGridLines{tlglVertical, tlglHorzontal});
  P.Property(u"Height", &C::Height, &C::SetHeight).Default(0);
  P.Property(u"ImageAlignment", &C::ImageAlignment, &C::SetImageAlignment).Default(taLeftJustify);
}

void TZRLTreeListOptionsViewNodes::SetGridLines(TZRLTreeListGridLines AValue) {
  if (zrTreeListStore(FGridLines, AValue)) Changed({apcLayout});
}

// Zero stays allowed, unlike for the column header: -3 becomes 0, which is automatic.
void TZRLTreeListOptionsViewNodes::SetHeight(int32_t AValue) {
  SetIntegerFieldValue(FHeight, std::max(AValue, 0), {apcLayout});
}

void TZRLTreeListOptionsViewNodes::SetImageAlignment(TAlignment AValue) {
  if (zrTreeListStore(FImageAlignment, AValue)) Changed({apcLayout});
}

void TZRLTreeListOptionsViewNodes::DoAssign(TPersistent* ASource) {
  inherited::DoAssign(ASource);
  if (auto* source = Cast<TZRLTreeListOptionsViewNodes>(ASource)) {
    SetGridLines(source->FGridLines);
    // The setter serves here, for a stored height is already 0 or more and passes through the
    // clamp unchanged.
    SetHeight(source->FHeight);
    SetImageAlignment(source->FImageAlignment);
  }
}

// ==== TZRLTreeListOptionsView ====

void TZRLTreeListOptionsView::PublishProperties(TClassPublisher<TZRLTreeListOptionsView>& P) {
  using C = TZRLTreeListOptionsView;
  P.Property(u"Borders", &C::Borders, &C::SetBorders).Default(zrAllBorders);
  P.Property(u"CheckBoxes", &C::CheckBoxes, &C::SetCheckBoxes).Default(false);
  // Columns and Nodes are published without a default of their own; writing either one copies into
  // the nested object that is already there.
  P.Property(u"Columns", &C::Columns, &C::SetColumns);
  P.Property(u"GroupHeight", &C::GroupHeight, &C::SetGroupHeight).Default(0);
  P.Property(u"Nodes", &C::Nodes, &C::SetNodes);
}

// The nested options are made here and not in a constructor because CreateColumns and CreateNodes
// are virtual: called from a constructor of this class, they would not reach a derived class's
// override. Until this has run, Columns and Nodes give nullptr.
void TZRLTreeListOptionsView::AfterConstruction() {
  inherited::AfterConstruction();
  FColumns = CreateColumns();
  FNodes = CreateNodes();
}

TOwned<TZRLTreeListOptionsViewColumns> TZRLTreeListOptionsView::CreateColumns() {
  return MakeOwned<TZRLTreeListOptionsViewColumns>(TreeList());
}

TOwned<TZRLTreeListOptionsViewNodes> TZRLTreeListOptionsView::CreateNodes() {
  return MakeOwned<TZRLTreeListOptionsViewNodes>(TreeList());
}

void TZRLTreeListOptionsView::SetBorders(TZRLBorders AValue) {
  if (zrTreeListStore(FBorders, AValue)) Changed({apcLayout});
}

void TZRLTreeListOptionsView::SetCheckBoxes(bool AValue) { SetBooleanFieldValue(FCheckBoxes, AValue, {apcLayout}); }

// Copies the values and keeps the object, so pointers taken from Columns stay valid. The same
// holds for SetNodes.
void TZRLTreeListOptionsView::SetColumns(TZRLTreeListOptionsViewColumns* AValue) { FColumns->Assign(AValue); }

void TZRLTreeListOptionsView::SetNodes(TZRLTreeListOptionsViewNodes* AValue) { FNodes->Assign(AValue); }

void TZRLTreeListOptionsView::DoAssign(TPersistent* ASource) {
  auto* source = Cast<TZRLTreeListOptionsView>(ASource);
  if (!source) {
    inherited::DoAssign(ASource);
    return;
  }
  // The nested objects are assigned one by one, so each signals its own differences. GroupHeight
  // has no signal: when it alone differs, the engine is not told.
  SetBorders(source->FBorders);
  SetColumns(source->FColumns.get());
  SetNodes(source->FNodes.get());
  FGroupHeight = source->FGroupHeight;
  SetCheckBoxes(source->FCheckBoxes);
}
