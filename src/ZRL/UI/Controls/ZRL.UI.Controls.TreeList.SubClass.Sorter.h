#pragma once
// The tree list's sorter: the sort-by and group-by column lists and the questions the engine asks
// of them. Sorting the nodes and grouping them come with the tree list's sorting: until then Sort
// keeps the order and makes no groups.

#include <cstdint>

#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"

class TZRLTreeListSubClass;

// A column that leaves the sort order sorts ascending when it comes back.
class TZRLTreeListSubClassSortByList : public TZRLTreeListColumnList {
  ZRL_CLASS(TZRLTreeListSubClassSortByList, TZRLTreeListColumnList)

 public:
  TZRLTreeListSubClassSortByList();

 protected:
  using TZRLTreeListColumnList::Notify;
  void Notify(TZRLTreeListColumn* const& AItem, TCollectionNotification AAction) override;
  void UpdateNotificationFlag() override;
};

class TZRLTreeListSubClassSorter : public TZRLUnknownObject {
  ZRL_CLASS(TZRLTreeListSubClassSorter, TZRLUnknownObject)

 public:
  explicit TZRLTreeListSubClassSorter(TZRLTreeListSubClass* ASubClass);
  ~TZRLTreeListSubClassSorter() override;

  // OnCompare is assigned or some column sorts.
  virtual bool IsSortingNeeded();
  // OnGetNodeGroup is assigned, or some column groups and AColumnIndex is -1 (any column) or the
  // collection index of a grouping column.
  virtual bool IsGroupedByColumn(int32_t AColumnIndex);
  // The same for sorting: OnCompare, the sort-by list.
  virtual bool IsSortedByColumn(int32_t AColumnIndex);
  // Sorts the loaded levels (and groups the top level again when ARegroup); the order stays as it
  // is for now.
  virtual void Sort(bool /*ARegroup*/) {}
  // The root's children follow the groups' order; the order stays as it is for now.
  virtual void ApplyGroupsOrder() {}

  TZRLTreeListColumnList* GroupBy() const noexcept { return FGroupBy.get(); }
  TZRLTreeListSubClassSortByList* SortBy() const noexcept { return FSortBy.get(); }
  TZRLTreeListSubClass* SubClass() const noexcept { return FSubClass; }

 private:
  TOwned<TZRLTreeListColumnList> FGroupBy;
  TOwned<TZRLTreeListSubClassSortByList> FSortBy;
  TZRLTreeListSubClass* FSubClass;
};
