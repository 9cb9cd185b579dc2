#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Sorter.h"

#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.h"

ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassSortByList)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassSorter)

// ==== TZRLTreeListSubClassSortByList ====

TZRLTreeListSubClassSortByList::TZRLTreeListSubClassSortByList() { UpdateNotificationFlag(); }

void TZRLTreeListSubClassSortByList::Notify(TZRLTreeListColumn* const& AItem, TCollectionNotification AAction) {
  inherited::Notify(AItem, AAction);
  if (AAction == cnRemoved) AItem->SetSortDirection(sdAscending);
}

void TZRLTreeListSubClassSortByList::UpdateNotificationFlag() {
  inherited::UpdateNotificationFlag();
  SetNotifications(true);
}

// ==== TZRLTreeListSubClassSorter ====

TZRLTreeListSubClassSorter::TZRLTreeListSubClassSorter(TZRLTreeListSubClass* ASubClass)
    : FGroupBy(MakeOwned<TZRLTreeListColumnList>()),
      FSortBy(MakeOwned<TZRLTreeListSubClassSortByList>()),
      FSubClass(ASubClass) {}

TZRLTreeListSubClassSorter::~TZRLTreeListSubClassSorter() = default;

bool TZRLTreeListSubClassSorter::IsSortingNeeded() { return FSubClass->OnCompare.Assigned() || FSortBy->Count() > 0; }

namespace {

// The handler answers for every column; else the list, for any column (-1) or for one in it.
bool ByColumn(bool AHandlerAssigned, const TZRLTreeListColumnList* AList, TZRLTreeListColumns* AColumns,
              int32_t AColumnIndex) {
  if (AHandlerAssigned) return true;
  if (AList->Count() == 0) return false;
  if (AColumnIndex == -1) return true;
  return AColumns->IsValid(AColumnIndex) && AList->Contains(AColumns->GetItem(AColumnIndex));
}

}  // namespace

bool TZRLTreeListSubClassSorter::IsGroupedByColumn(int32_t AColumnIndex) {
  return ByColumn(FSubClass->OnGetNodeGroup.Assigned(), FGroupBy.get(), FSubClass->Columns(), AColumnIndex);
}

bool TZRLTreeListSubClassSorter::IsSortedByColumn(int32_t AColumnIndex) {
  return ByColumn(FSubClass->OnCompare.Assigned(), FSortBy.get(), FSubClass->Columns(), AColumnIndex);
}
