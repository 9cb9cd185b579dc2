#pragma once
// The tree list's four option objects (behaviour, customizing, selection, view with its column
// header and node settings). Each stores its values, copies them in Assign, and tells the engine
// what a change affects through IZRLTreeListOptionsListener: a change is signalled only when the
// value differs. Changes counted as structure, layout or content go through the option object's
// update lock (so an Assign signals them once); the behaviour options and MultiSelect call the
// listener at once.

#include <cstdint>

#include "Platform/Classes/Alignment.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/System/Sets.h"
#include "Platform/System/TypeInfo.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Edit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"

class TZRLResourceListenerLink;

enum TZRLTreeListEditingStartingMode : uint8_t { esmOnDoubleClick, esmOnSingleClick };
ZRL_DECLARE_TYPE_INFO(TZRLTreeListEditingStartingMode);

enum TZRLTreeListSortingMode : uint8_t { tlsmDisabled, tlsmSingle, tlsmMulti };
ZRL_DECLARE_TYPE_INFO(TZRLTreeListSortingMode);

enum TZRLTreeListGridLine : uint8_t { tlglVertical, tlglHorzontal };
ZRL_DECLARE_TYPE_INFO(TZRLTreeListGridLine);
using TZRLTreeListGridLines = TSet<TZRLTreeListGridLine, 8>;

// What the option objects tell the engine.
class IZRLTreeListOptionsListener : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLTreeListOptionsListener, "{FF1054E8-6B4A-4011-926C-02B5E3A2AA4F}")
 public:
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void Changed(TZRLCompoundControlChanges AChanges) = 0;
  virtual void FullRefresh() = 0;
  virtual void ReloadData() = 0;
  virtual void SelectNone() = 0;
};

class TZRLTreeListCustomOptions : public TZRLCustomOptionsPersistent {
  ZRL_CLASS(TZRLTreeListCustomOptions, TZRLCustomOptionsPersistent)

 public:
  using FactorySignature = TFactorySignature<IZRLTreeListOptionsListener*>;

  // ATreeList (not counted) hears the changes; it may be nullptr.
  explicit TZRLTreeListCustomOptions(IZRLTreeListOptionsListener* ATreeList) : FTreeList(ATreeList) {}

  IZRLTreeListOptionsListener* TreeList() const noexcept { return FTreeList; }

 protected:
  // Structure, layout and content become cckStructure, cckLayout and cckContent.
  void DoChanged(TZRLPersistentChanges AChanges) override;
  // Straight to the listener, past the update lock.
  void NotifyTreeList(TZRLCompoundControlChanges AChanges);

 private:
  IZRLTreeListOptionsListener* FTreeList;
};

// Options that show pictures of an image list: a change of the list, and the list going, change
// the layout and the content.
class TZRLTreeListCustomOptionsImage : public TZRLTreeListCustomOptions, public virtual IZRLObjectRemoveNotify {
  ZRL_CLASS(TZRLTreeListCustomOptionsImage, TZRLTreeListCustomOptions)
  ZRL_PUBLISHED(TZRLTreeListCustomOptionsImage)

 public:
  explicit TZRLTreeListCustomOptionsImage(IZRLTreeListOptionsListener* ATreeList);
  ~TZRLTreeListCustomOptionsImage() override;
  // Lets the image list go without telling anyone.
  void BeforeDestruction() override;

  // nullptr once the list is freed.
  TCustomImageList* Images() const noexcept { return FImages.get(); }
  void SetImages(TCustomImageList* AValue);
  // The image list goes.
  void Removing(TObject* AObject) override;

 protected:
  void DoAssign(TPersistent* ASource) override;

 private:
  void ImageListChange(TObject* Sender);
  // Leaves the list's change link and remove listeners.
  void Unregister();

  TOwned<TChangeLink> FImageLink;
  TZRLWeak<TCustomImageList> FImages;
  // Stands for this object among the list's remove listeners, which hold counted references.
  IRef<TZRLResourceListenerLink> FRemoveLink;
};

class TZRLTreeListOptionsBehavior : public TZRLTreeListCustomOptions {
  ZRL_CLASS(TZRLTreeListOptionsBehavior, TZRLTreeListCustomOptions)
  ZRL_PUBLISHED(TZRLTreeListOptionsBehavior)

 public:
  using TZRLTreeListCustomOptions::TZRLTreeListCustomOptions;

  bool AutoBestFit() const noexcept { return FAutoBestFit; }
  void SetAutoBestFit(bool AValue);
  bool AutoCheckParents() const noexcept { return FAutoCheckParents; }
  void SetAutoCheckParents(bool AValue);
  bool AutoCheckChildren() const noexcept { return FAutoCheckChildren; }
  void SetAutoCheckChildren(bool AValue);
  bool CellHints() const noexcept { return FCellHints; }
  void SetCellHints(bool AValue) noexcept { FCellHints = AValue; }
  bool Deleting() const noexcept { return FDeleting; }
  void SetDeleting(bool AValue) noexcept { FDeleting = AValue; }
  bool DragSorting() const noexcept { return FDragSorting; }
  void SetDragSorting(bool AValue) noexcept { FDragSorting = AValue; }
  bool DragSortingAllowChangeLevel() const noexcept { return FDragSortingAllowChangeLevel; }
  void SetDragSortingAllowChangeLevel(bool AValue) noexcept { FDragSortingAllowChangeLevel = AValue; }
  bool DropSource() const noexcept { return FDropSource; }
  void SetDropSource(bool AValue) noexcept { FDropSource = AValue; }
  bool DropTarget() const noexcept { return FDropTarget; }
  void SetDropTarget(bool AValue);
  bool DropTargetAllowCreateLevel() const noexcept { return FDropTargetAllowCreateLevel; }
  void SetDropTargetAllowCreateLevel(bool AValue) noexcept { FDropTargetAllowCreateLevel = AValue; }
  bool Editing() const noexcept { return FEditing; }
  void SetEditing(bool AValue) noexcept { FEditing = AValue; }
  TZRLTreeListEditingStartingMode EditingStartingMode() const noexcept { return FEditingStartingMode; }
  void SetEditingStartingMode(TZRLTreeListEditingStartingMode AValue) noexcept { FEditingStartingMode = AValue; }
  bool Groups() const noexcept { return FGroups; }
  void SetGroups(bool AValue);
  // A change refreshes the whole control.
  bool GroupsAllowCollapse() const noexcept { return FGroupsAllowCollapse; }
  void SetGroupsAllowCollapse(bool AValue);
  bool GroupsFocus() const noexcept { return FGroupsFocus; }
  void SetGroupsFocus(bool AValue);
  bool GroupsFocusOnClick() const noexcept { return FGroupsFocusOnClick; }
  void SetGroupsFocusOnClick(bool AValue);
  bool HotTrack() const noexcept { return FHotTrack; }
  void SetHotTrack(bool AValue);
  // -1 switches the search off; lower values are stored as -1.
  int32_t IncSearchColumnIndex() const noexcept { return FIncSearchColumnIndex; }
  void SetIncSearchColumnIndex(int32_t AValue);
  TZRLIncrementalSearchMode IncSearchMode() const noexcept { return FIncSearchMode; }
  void SetIncSearchMode(TZRLIncrementalSearchMode AValue);
  // Lines a wheel notch scrolls when above 0; otherwise the control's own step.
  int32_t MouseWheelScrollLines() const noexcept { return FMouseWheelScrollLines; }
  void SetMouseWheelScrollLines(int32_t AValue) noexcept { FMouseWheelScrollLines = AValue; }
  TZRLTreeListSortingMode SortingMode() const noexcept { return FSortingMode; }
  void SetSortingMode(TZRLTreeListSortingMode AValue);
  bool SortingUseMultithreading() const noexcept { return FSortingUseMultithreading; }
  void SetSortingUseMultithreading(bool AValue) noexcept { FSortingUseMultithreading = AValue; }

 protected:
  void DoAssign(TPersistent* ASource) override;

 private:
  bool FAutoBestFit = false;
  bool FAutoCheckParents = false;
  bool FAutoCheckChildren = false;
  bool FCellHints = true;
  bool FDeleting = false;
  bool FDragSorting = false;
  bool FDragSortingAllowChangeLevel = false;
  bool FDropSource = false;
  bool FDropTarget = false;
  bool FDropTargetAllowCreateLevel = false;
  bool FEditing = false;
  TZRLTreeListEditingStartingMode FEditingStartingMode = esmOnDoubleClick;
  bool FGroups = false;
  bool FGroupsAllowCollapse = false;
  bool FGroupsFocus = true;
  bool FGroupsFocusOnClick = false;
  bool FHotTrack = false;
  int32_t FIncSearchColumnIndex = -1;
  TZRLIncrementalSearchMode FIncSearchMode = ismSearch;
  int32_t FMouseWheelScrollLines = 0;
  TZRLTreeListSortingMode FSortingMode = tlsmMulti;
  bool FSortingUseMultithreading = true;
};

// What the user may change of the columns; changes tell nobody.
class TZRLTreeListOptionsCustomizing : public TZRLTreeListCustomOptions {
  ZRL_CLASS(TZRLTreeListOptionsCustomizing, TZRLTreeListCustomOptions)
  ZRL_PUBLISHED(TZRLTreeListOptionsCustomizing)

 public:
  using TZRLTreeListCustomOptions::TZRLTreeListCustomOptions;

  // A loaded column layout applies its order only when set.
  bool ColumnOrder() const noexcept { return FColumnOrder; }
  void SetColumnOrder(bool AValue) noexcept { FColumnOrder = AValue; }
  // A loaded column layout applies its visibility only when set.
  bool ColumnVisibility() const noexcept { return FColumnVisibility; }
  void SetColumnVisibility(bool AValue) noexcept { FColumnVisibility = AValue; }
  bool ColumnWidth() const noexcept { return FColumnWidth; }
  void SetColumnWidth(bool AValue) noexcept { FColumnWidth = AValue; }

 protected:
  void DoAssign(TPersistent* ASource) override;

 private:
  bool FColumnOrder = false;
  bool FColumnVisibility = false;
  bool FColumnWidth = true;
};

class TZRLTreeListOptionsSelection : public TZRLTreeListCustomOptions {
  ZRL_CLASS(TZRLTreeListOptionsSelection, TZRLTreeListCustomOptions)
  ZRL_PUBLISHED(TZRLTreeListOptionsSelection)

 public:
  using TZRLTreeListCustomOptions::TZRLTreeListCustomOptions;

  // The focus moves by cell rather than by row.
  bool FocusCell() const noexcept { return FFocusCell; }
  void SetFocusCell(bool AValue);
  // Every change clears the selection.
  bool MultiSelect() const noexcept { return FMultiSelect; }
  void SetMultiSelect(bool AValue);

 protected:
  void DoAssign(TPersistent* ASource) override;

 private:
  bool FFocusCell = false;
  bool FMultiSelect = false;
};

// The column header bar.
class TZRLTreeListOptionsViewColumns : public TZRLTreeListCustomOptionsImage {
  ZRL_CLASS(TZRLTreeListOptionsViewColumns, TZRLTreeListCustomOptionsImage)
  ZRL_PUBLISHED(TZRLTreeListOptionsViewColumns)

 public:
  using TZRLTreeListCustomOptionsImage::TZRLTreeListCustomOptionsImage;

  bool AutoWidth() const noexcept { return FAutoWidth; }
  void SetAutoWidth(bool AValue);
  // 0 (automatic) only as the default: a written value below 5 is stored as 5.
  int32_t Height() const noexcept { return FHeight; }
  void SetHeight(int32_t AValue);
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue);

 protected:
  void DoAssign(TPersistent* ASource) override;

 private:
  bool FAutoWidth = false;
  int32_t FHeight = 0;
  bool FVisible = true;
};

// The node rows.
class TZRLTreeListOptionsViewNodes : public TZRLTreeListCustomOptionsImage {
  ZRL_CLASS(TZRLTreeListOptionsViewNodes, TZRLTreeListCustomOptionsImage)
  ZRL_PUBLISHED(TZRLTreeListOptionsViewNodes)

 public:
  using TZRLTreeListCustomOptionsImage::TZRLTreeListCustomOptionsImage;

  TZRLTreeListGridLines GridLines() const noexcept { return FGridLines; }
  void SetGridLines(TZRLTreeListGridLines AValue);
  // 0 (automatic) and up: negative values are stored as 0.
  int32_t Height() const noexcept { return FHeight; }
  void SetHeight(int32_t AValue);
  TAlignment ImageAlignment() const noexcept { return FImageAlignment; }
  void SetImageAlignment(TAlignment AValue);

 protected:
  void DoAssign(TPersistent* ASource) override;

 private:
  TZRLTreeListGridLines FGridLines{tlglVertical, tlglHorzontal};
  int32_t FHeight = 0;
  TAlignment FImageAlignment = taLeftJustify;
};

class TZRLTreeListOptionsView : public TZRLTreeListCustomOptions {
  ZRL_CLASS(TZRLTreeListOptionsView, TZRLTreeListCustomOptions)
  ZRL_PUBLISHED(TZRLTreeListOptionsView)

 public:
  using TZRLTreeListCustomOptions::TZRLTreeListCustomOptions;
  // Makes the column and node options through the factories, with the same listener.
  void AfterConstruction() override;

  TZRLBorders Borders() const noexcept { return FBorders; }
  void SetBorders(TZRLBorders AValue);
  bool CheckBoxes() const noexcept { return FCheckBoxes; }
  void SetCheckBoxes(bool AValue);
  // Writing copies the given options' values.
  TZRLTreeListOptionsViewColumns* Columns() const noexcept { return FColumns.get(); }
  void SetColumns(TZRLTreeListOptionsViewColumns* AValue);
  // 0: automatic. Stored only: it takes effect at the next calculation of the layout.
  int32_t GroupHeight() const noexcept { return FGroupHeight; }
  void SetGroupHeight(int32_t AValue) noexcept { FGroupHeight = AValue; }
  TZRLTreeListOptionsViewNodes* Nodes() const noexcept { return FNodes.get(); }
  void SetNodes(TZRLTreeListOptionsViewNodes* AValue);

 protected:
  // A derived tree list makes derived nested options here.
  virtual TOwned<TZRLTreeListOptionsViewColumns> CreateColumns();
  virtual TOwned<TZRLTreeListOptionsViewNodes> CreateNodes();
  void DoAssign(TPersistent* ASource) override;

 private:
  TZRLBorders FBorders = zrAllBorders;
  bool FCheckBoxes = false;
  TOwned<TZRLTreeListOptionsViewColumns> FColumns;
  int32_t FGroupHeight = 0;
  TOwned<TZRLTreeListOptionsViewNodes> FNodes;
};
