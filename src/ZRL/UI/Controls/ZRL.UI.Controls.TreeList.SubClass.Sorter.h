#pragma once
// The tree list's sorter: the sort-by and group-by column lists, the comparison of two nodes, and
// the sorting and grouping that the engine's change processing runs.
//
// Sorting orders the children of every loaded level (levels never loaded stay as they are) by the
// OnCompare handler, else by the sort-by columns in turn; nodes that compare equal keep their
// previous order, since each node's sort data holds its previous place and decides every tie. So the
// order is total, and the parallel sort (unstable by itself) gives the one-thread sort's order.
//
// Grouping lists the top-level nodes under group headers, one group a caption (OnGetNodeGroup's
// text, else the group-by columns' values joined by " / "); the root's children then follow the
// groups, each group in the order of its first node.
//
// Threads: everything here runs on the main thread, except Compare and what it calls (OnCompare,
// the nodes' GetValue, the compare modes), which run on pool threads (and the main thread beside
// them, dispatching nothing) for a level of ThreadedSortMinimum nodes or more with
// OptionsBehavior.SortingUseMultithreading on. A comparison only reads. One that raises: on the one-thread path the exception reaches
// the caller (OnSorted still fires); on the parallel path the range it was sorting or merging stays
// unsorted and the error goes to the error hook, the sort going on.

#include <cstdint>
#include <string_view>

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

// An integer compare mode's value of a text: leading blanks, an optional sign, "$" or "0x" for
// hexadecimal, then the leading digits (0 when there are none); whatever follows is ignored and
// nothing raises. A value beyond the 32-bit range is clamped to it, so a very long number sorts
// after (or, negative, before) every number that fits.
int32_t zrTreeListTextToInteger(std::u16string_view AText) noexcept;

// Two values compared in a compare mode: negative, 0 or positive as the left one goes first, ties
// or goes last, ascending. Any texts compare; none raises.
int32_t zrTreeListCompareValues(std::u16string_view ALeft, std::u16string_view ARight,
                                TZRLTreeListCompareMode ACompareMode);

class TZRLTreeListSubClassSorter : public TZRLUnknownObject {
  ZRL_CLASS(TZRLTreeListSubClassSorter, TZRLUnknownObject)

 public:
  explicit TZRLTreeListSubClassSorter(TZRLTreeListSubClass* ASubClass);
  ~TZRLTreeListSubClassSorter() override;

  // OnCompare is assigned or some column sorts.
  virtual bool IsSortingNeeded();
  // The fewest nodes of a level that sort on threads (with the option on): 2,000, or 4,000 when
  // every sort-by column compares integers. Measured: below these counts the threads' overhead
  // costs more than the comparisons they share, and two numbers compare in a fraction of the time
  // two texts take. An OnCompare handler counts as comparing texts.
  virtual int32_t ThreadedSortMinimum();
  // OnCompare's answer (starting at 0), else the sort-by columns' in turn until one is not 0; a tie
  // goes to the nodes' previous places (their sort data). May run on pool threads: reads only.
  virtual int32_t Compare(TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight);
  // OnGetNodeGroup is assigned, or some column groups and AColumnIndex is -1 (any column) or the
  // collection index of a grouping column.
  virtual bool IsGroupedByColumn(int32_t AColumnIndex);
  // The same for sorting: OnCompare, the sort-by list.
  virtual bool IsSortedByColumn(int32_t AColumnIndex);
  // By the column's direction, compare mode and collection index.
  int32_t CompareByColumn(TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight, TZRLTreeListColumn* AColumn);
  // The nodes' values at AColumnIndex (GetValue, not the display text) in the compare mode, negated
  // for sdDescending.
  virtual int32_t CompareByColumn(TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight, TZRLSortDirection ADirection,
                                  TZRLTreeListCompareMode ACompareMode, int32_t AColumnIndex);
  // 0 for the same group; a node without a group first; else the captions, case-sensitively, in the
  // locale's order. For callers ordering nodes by group: the engine's own sort does not use it.
  virtual int32_t CompareByGroup(TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight);
  // OptionsBehavior.Groups is on and OnGetNodeGroup is assigned or some column groups.
  bool IsGroupingActive();
  // The group caption of a top-level node: OnGetNodeGroup's text (starting empty); else the values
  // of the group-by columns joined by " / " (empty without group-by columns).
  virtual UnicodeString GetGroupName(TZRLTreeListNode* ANode);

  // Nothing when the root's children are not there (or not loaded), or when there is nothing to
  // sort and no grouping to make or undo. Otherwise OnSorting; in one update: the root's children
  // loaded, with ARegroup the top-level nodes put into their groups again, every loaded level
  // sorted, and with grouping the groups' links and the groups put in the sorted order and the
  // root's children following the groups; a structure change. Then OnSorted, also when a step
  // raised (the exception goes on). With grouping, the root's children follow the groups also when
  // the sort raised, so no group is shown in two places.
  virtual void Sort(bool ARegroup);
  // The root's children follow the groups' order, each group's nodes in its links' order.
  virtual void ApplyGroupsOrder();

  TZRLTreeListColumnList* GroupBy() const noexcept { return FGroupBy.get(); }
  TZRLTreeListSubClassSortByList* SortBy() const noexcept { return FSortBy.get(); }
  TZRLTreeListSubClass* SubClass() const noexcept { return FSubClass; }

 protected:
  // Nothing for nil or when nothing sorts. Each node's sort data becomes its place in AList, AList
  // is sorted with Compare (on threads when the option allows and AList holds ThreadedSortMinimum
  // nodes or more), then the same for every node's loaded children.
  virtual void SortNodes(TZRLTreeListNodeList* AList);
  // With grouping, every top-level node whose group is missing or has another caption moves to the
  // group of its caption (made when there is none); without, no node keeps a group. Groups left
  // empty are freed by the engine's structure processing.
  virtual void ReassignGroups();
  // Each group lists its nodes in the order of the root's children; the groups follow their first
  // nodes (groups without nodes last).
  virtual void RelinkGroups();

 private:
  TOwned<TZRLTreeListColumnList> FGroupBy;
  TOwned<TZRLTreeListSubClassSortByList> FSortBy;
  TZRLTreeListSubClass* FSubClass;
};
