#pragma once
// A stand-in for the tree list engine: it answers IZRLTreeList as the engine does for the data model
// (nodes of one class, a root node, the sort-by and group-by lists, the update and long-operation
// locks) and records what the model tells it. Its settings and hooks let a test play the engine's
// part: whether NodeRemoving takes the node out of the tree as the engine does, what a node's
// children are when they are needed, whether a selection is refused.

#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/System/Object.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"

class TFakeTreeList : public TZRLUnknownObject, public virtual IZRLTreeList {
  ZRL_CLASS(TFakeTreeList, TZRLUnknownObject)

 public:
  explicit TFakeTreeList(TZRLTreeListNodeClass ANodeClass = TZRLTreeListStringNode::StaticClass())
      : FNodeClass(ANodeClass),
        FSortBy(MakeOwned<TZRLTreeListColumnList>()),
        FGroupBy(MakeOwned<TZRLTreeListColumnList>()),
        FRows(MakeOwned<TZRLTreeListNodeList>()) {}
  // The nodes go first, while the columns and groups they may name are still there.
  void BeforeDestruction() override {
    FRoot.reset();
    FGroups.reset();
    FColumns.reset();
    inherited::BeforeDestruction();
  }

  // The settings the engine reads from its options.
  bool AutoCheckParents = false;
  bool AutoCheckChildren = false;
  bool CanCustomizeOrder = true;
  bool CanCustomizeVisibility = true;
  // NodeRemoving takes the node out of its parent (and so its group), as the engine does.
  bool DetachRemovedNodes = true;
  // Whether calls are recorded (a benchmark turns it off).
  bool Recording = true;
  int32_t BestFit = 60;

  // The hooks; empty ones do nothing.
  std::function<void(TZRLTreeListNode*)> OnPopulate;
  std::function<void(TZRLTreeListNode*)> OnRemoving;
  std::function<void(TZRLTreeListNode*, bool&)> OnSetSelected;
  // The content cell that shows a node or group: what answers the interfaces they do not.
  std::function<IInterface*(TObject*)> OnCellOf;

  // What was recorded.
  std::vector<uint64_t> Changes;  // each Changed call's set as its ordinal
  std::vector<TZRLTreeListNode*> Populated;
  std::vector<TZRLTreeListNode*> Removed;
  std::vector<TZRLTreeListNode*> CheckedNodes;
  std::vector<int32_t> ValueChanges;
  std::vector<TObject*> ChangedRows;  // RowLookChanged's
  std::vector<TZRLTreeListGroup*> RemovedGroups;
  int32_t UpdateDepth = 0;
  int32_t LongOperationDepth = 0;
  int32_t LongOperations = 0;

  void ClearRecords() {
    Changes.clear();
    Populated.clear();
    Removed.clear();
    CheckedNodes.clear();
    ValueChanges.clear();
    ChangedRows.clear();
    RemovedGroups.clear();
  }
  // The union of every change recorded.
  uint64_t AllChanges() const {
    uint64_t all = 0;
    for (uint64_t changes : Changes) all |= changes;
    return all;
  }

  // The root, made on first use with children announced and expanded.
  TZRLTreeListNode* Root() {
    if (!FRoot) {
      FRoot = CreateNode();
      FRoot->SetExpanded(true);
      FRoot->SetHasChildren(true);
    }
    return FRoot.get();
  }
  TZRLTreeListColumns* Columns() {
    if (!FColumns) FColumns = MakeOwned<TZRLTreeListColumns>(this);
    return FColumns.get();
  }
  TZRLTreeListGroups* Groups() {
    if (!FGroups) FGroups = MakeOwned<TZRLTreeListGroups>(this);
    return FGroups.get();
  }
  TZRLTreeListColumnList* SortBy() const noexcept { return FSortBy.get(); }
  TZRLTreeListColumnList* GroupBy() const noexcept { return FGroupBy.get(); }
  TZRLTreeListNodeList* Rows() const noexcept { return FRows.get(); }

  // IZRLTreeList
  void BeginLongOperation() override {
    ++LongOperationDepth;
    ++LongOperations;
  }
  void EndLongOperation() override { --LongOperationDepth; }
  void BeginUpdate() override { ++UpdateDepth; }
  void EndUpdate() override { --UpdateDepth; }
  void Changed(TZRLCompoundControlChanges AChanges) override {
    if (Recording) Changes.push_back(AChanges.ToOrdinal());
  }
  bool ColumnsCanCustomizeOrder() override { return CanCustomizeOrder; }
  bool ColumnsCanCustomizeVisibility() override { return CanCustomizeVisibility; }
  int32_t CalculateBestFit(TZRLTreeListColumn*) override { return BestFit; }
  TOwned<TZRLTreeListNode> CreateNode() override { return TZRLTreeListNode::Create(FNodeClass, this); }
  TZRLTreeListNodeList* GetAbsoluteVisibleNodes() override { return FRows.get(); }
  bool GetAutoCheckParents() override { return AutoCheckParents; }
  bool GetAutoCheckChildren() override { return AutoCheckChildren; }
  TZRLTreeListColumnList* GetGroupByList() override { return FGroupBy.get(); }
  TObject* GetObject() override { return this; }
  TZRLTreeListNode* GetRootNode() override { return FRoot.get(); }
  TZRLTreeListColumnList* GetSortByList() override { return FSortBy.get(); }
  HRESULT QueryChildInterface(TObject* AChild, const TGUID& AIID, void** AObj) override {
    IInterface* cell = OnCellOf ? OnCellOf(AChild) : nullptr;
    return cell ? cell->QueryInterface(AIID, AObj) : E_NOINTERFACE;
  }
  void GroupRemoving(TZRLTreeListGroup* AGroup) override {
    if (Recording) RemovedGroups.push_back(AGroup);
  }
  void NodeChecked(TZRLTreeListNode* ANode) override {
    if (Recording) CheckedNodes.push_back(ANode);
  }
  void NodePopulateChildren(TZRLTreeListNode* ANode) override {
    if (Recording) Populated.push_back(ANode);
    if (OnPopulate) OnPopulate(ANode);
  }
  void NodeRemoving(TZRLTreeListNode* ANode) override {
    if (Recording) Removed.push_back(ANode);
    FRows->Remove(ANode);
    if (OnRemoving) OnRemoving(ANode);
    if (DetachRemovedNodes) ANode->SetParent(nullptr);
  }
  void NodeSetSelected(TZRLTreeListNode* ANode, bool& AValue) override {
    if (OnSetSelected) OnSetSelected(ANode, AValue);
  }
  void NodeValuesChanged(TZRLTreeListNode*, int32_t AValueIndex) override {
    if (Recording) ValueChanges.push_back(AValueIndex);
  }
  void RowLookChanged(TObject* AData) override {
    if (Recording) ChangedRows.push_back(AData);
  }

 private:
  TZRLTreeListNodeClass FNodeClass;
  TOwned<TZRLTreeListNode> FRoot;
  TOwned<TZRLTreeListColumns> FColumns;
  TOwned<TZRLTreeListGroups> FGroups;
  TOwned<TZRLTreeListColumnList> FSortBy;
  TOwned<TZRLTreeListColumnList> FGroupBy;
  TOwned<TZRLTreeListNodeList> FRows;
};

// Inline: the header is included by several files of one program.
inline ZRL_IMPLEMENT_CLASS(TFakeTreeList, IZRLTreeList)
