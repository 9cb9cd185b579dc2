#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Sorter.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <vector>

#include "Platform/System/Guards.h"
#include "ZRL/Base/ZRL.Threading.Sorting.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.h"

// Orders groups by the places it was given; groups without one go last.
class TZRLTreeListGroupPlaceComparer : public TComparer<TZRLTreeListGroup*> {
  ZRL_CLASS(TZRLTreeListGroupPlaceComparer, TComparer<TZRLTreeListGroup*>)

 public:
  explicit TZRLTreeListGroupPlaceComparer(std::unordered_map<TZRLTreeListGroup*, int32_t> APlaces)
      : FPlaces(std::move(APlaces)) {}

  int32_t Compare(TZRLTreeListGroup* const& ALeft, TZRLTreeListGroup* const& ARight) override {
    const int32_t left = PlaceOf(ALeft);
    const int32_t right = PlaceOf(ARight);
    return (left > right) - (left < right);
  }

 private:
  int32_t PlaceOf(TZRLTreeListGroup* AGroup) const {
    const auto found = FPlaces.find(AGroup);
    return found == FPlaces.end() ? INT32_MAX : found->second;
  }

  std::unordered_map<TZRLTreeListGroup*, int32_t> FPlaces;
};

ZRL_IMPLEMENT_CLASS(TZRLTreeListGroupPlaceComparer)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassSortByList)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassSorter)

// ==== Comparing values ====

namespace {

// The value of an ASCII digit of ABase (10 or 16, either case); -1 for anything else.
int32_t DigitValue(Char C, int32_t ABase) noexcept {
  const int32_t letter = (C | 0x20) - u'a';  // 'A' and 'a' alike
  const int32_t value = C >= u'0' && C <= u'9' ? C - u'0' : letter >= 0 && letter < 6 ? letter + 10 : ABase;
  return value < ABase ? value : -1;
}

template <class T>
int32_t Sign(T AValue) noexcept {
  return (AValue > 0) - (AValue < 0);
}

}  // namespace

int32_t zrTreeListTextToInteger(std::u16string_view AText) noexcept {
  size_t i = 0;
  while (i < AText.size() && (AText[i] == u' ' || AText[i] == u'\t')) ++i;
  bool negative = false;
  if (i < AText.size() && (AText[i] == u'-' || AText[i] == u'+')) negative = AText[i++] == u'-';
  int32_t base = 10;
  if (i < AText.size() && AText[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < AText.size() && AText[i] == u'0' && (AText[i + 1] == u'x' || AText[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // The magnitude stops growing just past the largest one a 32-bit value can take, so a number of
  // any length neither overflows nor wraps.
  constexpr uint64_t kBeyond = uint64_t{1} << 31 | 1;
  uint64_t magnitude = 0;
  for (int32_t digit = 0; i < AText.size() && (digit = DigitValue(AText[i], base)) >= 0; ++i)
    magnitude = std::min(magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit), kBeyond);
  if (negative) return magnitude >= (uint64_t{1} << 31) ? INT32_MIN : -static_cast<int32_t>(magnitude);
  return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

int32_t zrTreeListCompareValues(std::u16string_view ALeft, std::u16string_view ARight,
                                TZRLTreeListCompareMode ACompareMode) {
  switch (ACompareMode) {
    case tlcmInteger:
      return Sign(int64_t{zrTreeListTextToInteger(ALeft)} - zrTreeListTextToInteger(ARight));
    case tlcmSmart:
      return Sign(zrLogicalCompare(ALeft, ARight, true));
    case tlcmString:
    case tlcmUndefined:
      break;
  }
  return Sign(zrCompareStrings(ALeft, ARight, false));
}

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
// Measured with TreeListBench's sorts (docs/benchmarks.md, "Parallel sort"): where the parallel sort
// of a level began to beat the one-thread sort, by what its comparison reads.
constexpr int32_t kThreadedSortMinimumForTexts = 2000;
constexpr int32_t kThreadedSortMinimumForNumbers = 4000;
}  // namespace

int32_t TZRLTreeListSubClassSorter::ThreadedSortMinimum() {
  if (FSubClass->OnCompare.Assigned()) return kThreadedSortMinimumForTexts;
  for (int32_t i = 0; i < FSortBy->Count(); ++i)
    if (FSortBy->GetItem(i)->CompareMode() != tlcmInteger) return kThreadedSortMinimumForTexts;
  return kThreadedSortMinimumForNumbers;
}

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

int32_t TZRLTreeListSubClassSorter::Compare(TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight) {
  int32_t result = 0;
  if (FSubClass->OnCompare.Assigned()) {
    FSubClass->OnCompare(FSubClass, ALeft, ARight, result);
  } else {
    for (int32_t i = 0; i < FSortBy->Count() && result == 0; ++i)
      result = CompareByColumn(ALeft, ARight, FSortBy->GetItem(i));
  }
  // Compared, not subtracted: sort data of nodes never sorted may be anything.
  return result != 0 ? result : Sign(int64_t{ALeft->SortData()} - ARight->SortData());
}

int32_t TZRLTreeListSubClassSorter::CompareByColumn(TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight,
                                                    TZRLTreeListColumn* AColumn) {
  return CompareByColumn(ALeft, ARight, AColumn->SortDirection(), AColumn->CompareMode(), AColumn->Index());
}

int32_t TZRLTreeListSubClassSorter::CompareByColumn(TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight,
                                                    TZRLSortDirection ADirection, TZRLTreeListCompareMode ACompareMode,
                                                    int32_t AColumnIndex) {
  const int32_t result = zrTreeListCompareValues(ALeft->GetValue(AColumnIndex), ARight->GetValue(AColumnIndex),
                                                 ACompareMode);
  return ADirection == sdDescending ? -result : result;
}

int32_t TZRLTreeListSubClassSorter::CompareByGroup(TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight) {
  TZRLTreeListGroup* left = ALeft->Group();
  TZRLTreeListGroup* right = ARight->Group();
  if (left == right) return 0;
  if (!left) return -1;
  if (!right) return 1;
  return zrCompareStrings(left->Caption(), right->Caption(), false);
}

bool TZRLTreeListSubClassSorter::IsGroupingActive() {
  return FSubClass->OptionsBehavior()->Groups() && (FSubClass->OnGetNodeGroup.Assigned() || FGroupBy->Count() > 0);
}

UnicodeString TZRLTreeListSubClassSorter::GetGroupName(TZRLTreeListNode* ANode) {
  UnicodeString name;
  if (FSubClass->OnGetNodeGroup.Assigned()) {
    FSubClass->OnGetNodeGroup(FSubClass, ANode, name);
    return name;
  }
  for (int32_t i = 0; i < FGroupBy->Count(); ++i) {
    if (i > 0) name += u" / ";
    name += ANode->GetValue(FGroupBy->GetItem(i)->Index());
  }
  return name;
}

// ---- Sorting ----

void TZRLTreeListSubClassSorter::Sort(bool ARegroup) {
  TZRLTreeListNode* root = FSubClass->RootNode();
  TZRLTreeListNodeList* top = root->ChildrenLoaded() ? root->SubNodes() : nullptr;
  if (!top || top->Count() == 0) return;
  const bool regroup = ARegroup && (IsGroupingActive() || FSubClass->Groups()->Count() > 0);
  if (!regroup && !IsSortingNeeded()) return;
  FSubClass->DoSorting();
  try {
    FSubClass->BeginUpdate();
    TScopeExit update([this] { FSubClass->EndUpdate(); });
    if (ARegroup) ReassignGroups();
    // From here on the groups hold their nodes; whatever the sort does, the root's children follow
    // them again, or a group would show its header above each run of its nodes.
    TScopeExit structure([this] {
      if (IsGroupingActive()) {
        RelinkGroups();
        ApplyGroupsOrder();
      }
      FSubClass->Changed({cckStructure});
    });
    SortNodes(root->SubNodes());
  } catch (...) {
    FSubClass->DoSorted();
    throw;
  }
  FSubClass->DoSorted();
}

void TZRLTreeListSubClassSorter::SortNodes(TZRLTreeListNodeList* AList) {
  if (!AList || !IsSortingNeeded()) return;
  const int32_t count = AList->Count();
  // Every sort data is written before the comparisons start: they may run on other threads.
  for (int32_t i = 0; i < count; ++i) AList->GetItem(i)->SetSortData(i);
  TZRLMultithreadedListSorter::Sort(
      AList,
      [this](void* const& ALeft, void* const& ARight) {
        return Compare(static_cast<TZRLTreeListNode*>(ALeft), static_cast<TZRLTreeListNode*>(ARight));
      },
      FSubClass->OptionsBehavior()->SortingUseMultithreading() && count >= ThreadedSortMinimum());
  for (int32_t i = 0; i < AList->Count(); ++i) SortNodes(AList->GetItem(i)->SubNodes());
}

// ---- Grouping ----

void TZRLTreeListSubClassSorter::ReassignGroups() {
  TZRLTreeListNodeList* top = FSubClass->RootNode()->SubNodes();
  TZRLTreeListGroups* groups = FSubClass->Groups();
  const int32_t count = top->Count();
  if (!IsGroupingActive()) {
    groups->ClearLinks();
    // With the links emptied, each node leaves its group at once.
    for (int32_t i = 0; i < count; ++i) top->GetItem(i)->SetGroup(nullptr);
    return;
  }
  // Every caption is asked for before any node moves: a handler that raises leaves the groups as
  // they were (a group made meanwhile without nodes goes with the next structure change).
  std::vector<TZRLTreeListGroup*> targets(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TZRLTreeListNode* node = top->GetItem(i);
    const UnicodeString caption = GetGroupName(node);
    TZRLTreeListGroup* current = node->Group();
    targets[static_cast<size_t>(i)] = current && current->Caption() == caption ? current : groups->Add(caption);
  }
  if (top->Count() != count)
    throw EZRLTreeListException(u"The tree list's top-level nodes changed while their groups were asked for");
  // The links are filled again in the nodes' order. Nodes that move leave their groups while the
  // links are empty, so that no move searches a group's links: a regroup costs one step a node.
  groups->ClearLinks();
  for (int32_t i = 0; i < count; ++i) {
    TZRLTreeListNode* node = top->GetItem(i);
    if (node->Group() != targets[static_cast<size_t>(i)]) node->SetGroup(nullptr);
  }
  for (int32_t i = 0; i < count; ++i) {
    TZRLTreeListNode* node = top->GetItem(i);
    if (node->Group())
      node->Group()->Links()->Add(node);
    else
      node->SetGroup(targets[static_cast<size_t>(i)]);
  }
}

void TZRLTreeListSubClassSorter::RelinkGroups() {
  TZRLTreeListNodeList* top = FSubClass->RootNode()->SubNodes();
  TZRLTreeListGroups* groups = FSubClass->Groups();
  groups->ClearLinks();
  std::unordered_map<TZRLTreeListGroup*, int32_t> places;
  for (int32_t i = 0; i < top->Count(); ++i) {
    TZRLTreeListNode* node = top->GetItem(i);
    TZRLTreeListGroup* group = node->Group();
    if (!group) continue;
    group->Links()->Add(node);
    places.try_emplace(group, static_cast<int32_t>(places.size()));
  }
  groups->Sort(MakeCounted<TZRLTreeListGroupPlaceComparer, IComparer<TZRLTreeListGroup*>>(std::move(places)));
}

void TZRLTreeListSubClassSorter::ApplyGroupsOrder() {
  TZRLTreeListNode* root = FSubClass->RootNode();
  TZRLTreeListNodeList* top = root->SubNodes();
  if (!top || top->Count() == 0) return;
  // Top-level nodes without a group first (they have no header to go under), then each group's.
  std::vector<void*> order;
  order.reserve(static_cast<size_t>(top->Count()));
  for (int32_t i = 0; i < top->Count(); ++i)
    if (!top->GetItem(i)->Group()) order.push_back(top->GetItem(i));
  TZRLTreeListGroups* groups = FSubClass->Groups();
  for (int32_t g = 0; g < groups->Count(); ++g) {
    TZRLTreeListGroup* group = groups->GetItem(g);
    TZRLTreeListNodeList* links = group->Links();
    for (int32_t i = 0; i < links->Count(); ++i)
      if (TZRLTreeListNode* node = links->GetItem(i); node->Parent() == root && node->Group() == group)
        order.push_back(node);
  }
  // Links that do not list every top-level node exactly once would lose nodes: the order stays.
  if (order.size() != static_cast<size_t>(top->Count())) return;
  std::copy(order.begin(), order.end(), top->List());
}
