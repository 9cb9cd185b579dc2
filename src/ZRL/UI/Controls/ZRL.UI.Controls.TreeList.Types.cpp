/*
 * Implements the data side of a tree list: nodes with lazily loaded children, columns with a
 * separate drawing order, and groups that link nodes under a caption. Setters store a value and
 * report the change to the IZRLTreeList engine, usually inside an UpdateGuard so that several
 * changes are reported together. A node's FParent, FSiblings and the parent's FSubNodes describe
 * one relation and have to change together, which SetParent, LeaveSiblings and DeleteChildren see
 * to. Because engine calls can remove nodes in the middle of a loop, loops that call out go
 * through TWalk, which each list notifies when a node leaves it.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "Platform/Classes/Streams.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.NodePool.h"

ZRL_IMPLEMENT_ENUM(TZRLSortDirection, u"sdDefault", u"sdAscending", u"sdDescending")
ZRL_IMPLEMENT_ENUM(TZRLTreeListCompareMode, u"tlcmUndefined", u"tlcmString", u"tlcmInteger", u"tlcmSmart")

ZRL_IMPLEMENT_CLASS(TZRLTreeListNodeList)
ZRL_IMPLEMENT_CLASS(TZRLTreeListNode, IZRLTreeNodeLink, IZRLSelectableObject, IZRLObjectLinksSupport,
                    IZRLExpandableObject, IZRLCheckableObject)
ZRL_IMPLEMENT_CLASS(TZRLTreeListStringNode)
ZRL_IMPLEMENT_CLASS(TZRLTreeListColumn)
ZRL_IMPLEMENT_CLASS(TZRLTreeListColumnList)
ZRL_IMPLEMENT_CLASS(TZRLTreeListColumns)
ZRL_IMPLEMENT_CLASS(TZRLTreeListGroup, IZRLTreeNodeLink, IZRLSelectableObject, IZRLExpandableObject,
                    IZRLCheckableObject, IZRLObjectLinksSupport)
ZRL_IMPLEMENT_CLASS(TZRLTreeListGroupSortDataComparer)
ZRL_IMPLEMENT_CLASS(TZRLTreeListGroups)

// ==== Walks ====

// A walk in progress over a node list: the nodes it had when it began, in order. A node that leaves
// the list is forgotten (its entry cleared) before anyone can free it, so the walk never reads a
// node that went; a list that goes ends its walks.
class TZRLTreeListNodeList::TWalk {
 public:
  // The walk registers itself only after the snapshot is complete, so an exception from the
  // reserve leaves no dangling pointer in FWalks. Walks on the same list chain through FOuter, the
  // newest first.
  explicit TWalk(TZRLTreeListNodeList& AList) : FList(&AList), FOuter(AList.FWalks) {
    FNodes.reserve(static_cast<size_t>(AList.Count()));
    for (int32_t i = 0; i < AList.Count(); ++i) FNodes.push_back(AList.GetItem(i));
    AList.FWalks = this;
  }
  // A null FList means the list has already gone and there is nothing to unlink from. Otherwise
  // the chain is searched for this walk instead of assuming that it is the newest.
  ~TWalk() {
    if (!FList) return;
    for (TWalk** link = &FList->FWalks; *link; link = &(*link)->FOuter)
      if (*link == this) {
        *link = FOuter;
        break;
      }
  }
  // The list holds the address of the walk, so a copy would be an unregistered walk that is never
  // told about nodes leaving.
  TWalk(const TWalk&) = delete;
  TWalk& operator=(const TWalk&) = delete;

  // ACall for each node still listed, first to last, while it answers true.
  template <class F>
  bool EachWhile(F&& ACall) {
    // The size is read again at each step because Forget can shorten FNodes during ACall. With
    // nodes A, B and C, a call on A that deletes B clears entry 1, so the walk goes on to C; nodes
    // added meanwhile are not visited.
    for (size_t i = 0; i < FNodes.size(); ++i)
      if (TZRLTreeListNode* node = FNodes[i]; node && !ACall(node)) return false;
    return true;
  }
  template <class F>
  void Each(F&& ACall) {
    EachWhile([&ACall](TZRLTreeListNode* ANode) {
      ACall(ANode);
      return true;
    });
  }
  template <class F>
  void EachBackward(F&& ACall) {
    // The index is decremented in the test, so the body sees size - 1 down to 0.
    for (size_t i = FNodes.size(); i-- > 0;) {
      if (i >= FNodes.size()) {  // forgotten nodes were trimmed off the end meanwhile
        // Setting i to the size makes the next test step to the last remaining entry. If four
        // nodes shrink to one during the call at i = 3, the next i is 2, which is reset to 1, and
        // the loop then visits entry 0.
        i = FNodes.size();
        continue;
      }
      if (TZRLTreeListNode* node = FNodes[i]) ACall(node);
    }
  }

 private:
  friend class TZRLTreeListNodeList;

  // Nodes mostly leave from the end (children are deleted last to first), so the search starts
  // there and forgotten entries at the end are dropped.
  void Forget(void* ANode) noexcept {
    // Only the address is compared, so ANode is not read through here.
    for (size_t i = FNodes.size(); i-- > 0;)
      if (FNodes[i] == ANode) {
        // The entry is cleared and not erased, because erasing would shift later nodes under the
        // index of a loop in progress.
        FNodes[i] = nullptr;
        break;
      }
    while (!FNodes.empty() && !FNodes.back()) FNodes.pop_back();
  }
  // Emptying FNodes makes a running loop stop at its next test, and the null FList keeps the
  // destructor away from the list that went. FOuter stays, so the caller can still step on to the
  // next walk.
  void End() noexcept {
    FList = nullptr;
    FNodes.clear();
  }

  // Null once the list has gone.
  TZRLTreeListNodeList* FList;
  // The next older walk on the same list, or null at the end of the chain.
  TWalk* FOuter;
  // Holds null for a node that left the list during the walk.
  std::vector<TZRLTreeListNode*> FNodes;
};

// ==== TZRLTreeListNodeList ====

TZRLTreeListNodeList::~TZRLTreeListNodeList() {
  // Also for a list deleted without Free.
  for (TWalk* walk = std::exchange(FWalks, nullptr); walk; walk = walk->FOuter) walk->End();
}

// FWalks is emptied before the inherited teardown, so removals that it reports find no walk to
// update. The destructor repeats the loop harmlessly, since the exchange has left null behind.
void TZRLTreeListNodeList::BeforeDestruction() {
  for (TWalk* walk = std::exchange(FWalks, nullptr); walk; walk = walk->FOuter) walk->End();
  inherited::BeforeDestruction();
}

// Every action other than an addition counts as the pointer leaving the list. The walks forget it
// before the inherited handling runs.
void TZRLTreeListNodeList::Notify(void* APtr, TListNotification AAction) {
  if (AAction != lnAdded)
    for (TWalk* walk = FWalks; walk; walk = walk->FOuter) walk->Forget(APtr);
  inherited::Notify(APtr, AAction);
}

// Takes out the last match without freeing the node, and answers false when the node is not
// listed.
bool TZRLTreeListNodeList::ExtractFromEnd(TZRLTreeListNode* ANode) {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (Get(i) == ANode) {
      ExtractAt(i);
      return true;
    }
  return false;
}

// Derives one state from two flags: only checked nodes give cbChecked, a mixture gives cbGrayed,
// and an empty list counts as cbUnchecked. One checked node among three sets both flags and so
// gives cbGrayed.
TCheckBoxState TZRLTreeListNodeList::CheckState() const {
  bool hasChecked = false;
  bool hasUnchecked = false;
  GetCheckUncheckInfo(hasChecked, hasUnchecked);
  if (hasChecked) return hasUnchecked ? cbGrayed : cbChecked;
  return cbUnchecked;
}

// cbGrayed only describes a mixture, so it cannot be applied and is ignored. The empty test has to
// come first because the tree list is reached through the first node. Nodes with a disabled check
// mark keep their state, so the list can still read as grayed afterwards.
void TZRLTreeListNodeList::SetCheckState(TCheckBoxState AValue) {
  if (AValue == cbGrayed || Count() == 0) return;
  const bool checked = AValue == cbChecked;
  const auto update = UpdateGuard(*First()->TreeList());
  WalkBackward([checked](TZRLTreeListNode* ANode) {
    if (ANode->CheckMarkEnabled()) ANode->SetChecked(checked);
  });
}

void TZRLTreeListNodeList::GetCheckUncheckInfo(int32_t& ACheckedCount, int32_t& AUncheckedCount) const {
  ACheckedCount = 0;
  AUncheckedCount = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    if (GetItem(i)->Checked())
      ++ACheckedCount;
    else
      ++AUncheckedCount;
  }
}

// Stops as soon as both kinds have been seen, since further nodes cannot change the answer.
void TZRLTreeListNodeList::GetCheckUncheckInfo(bool& AHasChecked, bool& AHasUnchecked) const {
  AHasChecked = false;
  AHasUnchecked = false;
  for (int32_t i = 0; i < Count() && !(AHasChecked && AHasUnchecked); ++i) {
    if (GetItem(i)->Checked())
      AHasChecked = true;
    else
      AHasUnchecked = true;
  }
}

// Asks about descendants of the listed nodes. A listed node does not count merely for being in the
// list.
bool TZRLTreeListNodeList::IsChild(TZRLTreeListNode* ANode) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItem(i)->IsChild(ANode)) return true;
  return false;
}

// The temporary walk lives until the end of the full expression, so it stays registered for as
// long as ACall is being run.
void TZRLTreeListNodeList::Walk(const TZRLTreeListNodeForEachFunc& ACall) { TWalk(*this).Each(ACall); }

void TZRLTreeListNodeList::WalkBackward(const TZRLTreeListNodeForEachFunc& ACall) { TWalk(*this).EachBackward(ACall); }

// Answers false when ACall stopped the walk, and true when it reached the end, which includes an
// empty list.
bool TZRLTreeListNodeList::WalkWhile(const TZRLTreeListNodeFilterFunc& ACall) { return TWalk(*this).EachWhile(ACall); }

// ==== TZRLTreeListNode ====

namespace {
// Gives functions that return a reference something lasting to refer to when there is no value.
const UnicodeString& EmptyValue() {
  static const UnicodeString empty;
  return empty;
}
}  // namespace

TZRLTreeListNode::TZRLTreeListNode(IZRLTreeList* ATreeList) : FTreeList(ATreeList) {}

TZRLTreeListNode::~TZRLTreeListNode() {
  // Only for a node deleted without Free: nothing may keep pointing at it.
  LeaveSiblings();
  // Destructors are noexcept by default, so an exception that got out of here would terminate the
  // program. It is reported instead.
  try {
    TZRLObjectLinks::Release(this);
  } catch (...) {
    ReportTeardownError();
  }
}

// The engine is told first, while the node still has its parent, group and children. Each step
// runs under errors.Run so that a failure in one does not keep the later ones from detaching the
// node.
void TZRLTreeListNode::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FTreeList->NodeRemoving(this); });
  // The engine takes the node out of its parent and group; where it did not, the node does, so
  // that no list keeps it after it goes.
  errors.Run([this] {
    if (FParent) SetParent(nullptr);
  });
  errors.Run([this] { SetGroup(nullptr); });
  // SetParent may have raised before it reached its own LeaveSiblings, so the list is left
  // directly here. If that was already done, FSiblings is null and this does nothing.
  LeaveSiblings();
  FParent = nullptr;
  errors.Run([this] { TZRLObjectLinks::Release(this); });
  // DeleteChildren, called from here, puts children that could not be deleted back into FSubNodes,
  // which is where the loop below finds them.
  errors.Run([this] { Clear(); });
  // Children that refused to go stay alive without a parent rather than point at this one.
  if (FSubNodes)
    while (FSubNodes->Count() > 0) {
      TZRLTreeListNode* child = FSubNodes->Last();
      // This is what lowers the count and lets the loop end, so the child's FSiblings has to name
      // this very list.
      child->LeaveSiblings();
      child->FParent = nullptr;
    }
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// The caller owns the new node, which has no parent until SetParent is called.
TOwned<TZRLTreeListNode> TZRLTreeListNode::Create(TZRLTreeListNodeClass AClass, IZRLTreeList* ATreeList) {
  return TOwned<TZRLTreeListNode>(CreateObject<TZRLTreeListNode>(AClass, ATreeList));
}

namespace {

// Under AddressSanitizer the nodes and their lists are heap blocks of their own, so that one read
// after it was freed, freed twice or never freed is caught (the pool would hide all three).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kTreeOnHeap = true;
#elif defined(__has_feature)
constexpr bool kTreeOnHeap = __has_feature(address_sanitizer);
#else
constexpr bool kTreeOnHeap = false;
#endif

// Allocation and release test the same compile-time constant, so a block always goes back to where
// it came from.
void* AllocateInTree(size_t ASize) {
  return kTreeOnHeap ? ::operator new(ASize) : TZRLTreeListNodePool::Shared().Allocate(ASize);
}

// ASize has to be the size the block was requested with, because the pool receives it along with
// the address.
void ReleaseInTree(void* AObject, size_t ASize) noexcept {
  if (kTreeOnHeap)
    ::operator delete(AObject);
  else
    TZRLTreeListNodePool::Shared().Release(AObject, ASize);
}

}  // namespace

// A derived node class inherits this operator, so ASize is the size of the class being created and
// may exceed that of the base.
void* TZRLTreeListNode::operator new(size_t ASize) { return AllocateInTree(ASize); }

void TZRLTreeListNode::operator delete(void* ANode, size_t ASize) noexcept { ReleaseInTree(ANode, ASize); }

void* TZRLTreeListNodeList::operator new(size_t ASize) { return AllocateInTree(ASize); }

void TZRLTreeListNodeList::operator delete(void* AList, size_t ASize) noexcept { ReleaseInTree(AList, ASize); }

// The object's own interfaces come first; for the rest, the tree list may answer on the node's
// behalf.
HRESULT TZRLTreeListNode::QueryInterface(const TGUID& AIID, void** AObj) {
  if (inherited::QueryInterface(AIID, AObj) == S_OK) return S_OK;
  return FTreeList->QueryChildInterface(this, AIID, AObj);
}

// FSiblings is cleared before the extraction, which makes a second call harmless. FParent is left
// alone, so callers have to set it themselves.
void TZRLTreeListNode::LeaveSiblings() {
  // From the end: children are deleted from the last to the first, so a long list is never scanned
  // from its start once for every child.
  if (TZRLTreeListNodeList* siblings = std::exchange(FSiblings, nullptr)) siblings->ExtractFromEnd(this);
}

// FSiblings can name a list that is no longer the parent's, as while DeleteChildren works on a
// detached one. The comparison then fails, and the node acts as one without siblings.
TZRLTreeListNodeList* TZRLTreeListNode::ParentChildren() const noexcept {
  if (!FParent || !FSiblings || FSiblings != FParent->FSubNodes.get()) return nullptr;
  return FSiblings;
}

TZRLTreeListNode* TZRLTreeListNode::AddChild() {
  const auto update = UpdateGuard(*FTreeList);
  TOwned<TZRLTreeListNode> node = FTreeList->CreateNode();
  TZRLTreeListNode* child = node.get();
  // Once listed the child is this node's; should telling the engine raise after that, the child
  // takes itself out again as it goes.
  child->SetParent(this);
  // Released only after SetParent has returned, so a node that it refused, or failed to list, is
  // still freed by its owner.
  node.release();
  return child;
}

TZRLTreeListNode* TZRLTreeListNode::AddChild(std::initializer_list<std::u16string_view> AValues) {
  const auto update = UpdateGuard(*FTreeList);
  TZRLTreeListNode* child = AddChild();
  child->AddValues(AValues);
  return child;
}

// Writing at the current count appends: with two values present, the new one gets index 2, which
// is also the result.
int32_t TZRLTreeListNode::AddValue(std::u16string_view S) {
  const int32_t index = GetValuesCount();
  SetValue(index, S);
  return index;
}

// Returns the index of the last value added, or -1 for an empty list.
int32_t TZRLTreeListNode::AddValues(std::initializer_list<std::u16string_view> AValues) {
  const auto update = UpdateGuard(*FTreeList);
  // Room for all of them at once: a node's values are mostly added together, when it is made.
  const auto count = static_cast<int32_t>(AValues.size());
  // With two values present and three to add, this asks for room for five.
  if (count > 0 && GetValuesCapacity() < GetValuesCount() + count) SetValuesCapacity(GetValuesCount() + count);
  int32_t index = -1;
  for (std::u16string_view value : AValues) index = AddValue(value);
  return index;
}

// A descendant is refused because Clear would delete it before it could be copied. A null ANode
// just clears this node.
void TZRLTreeListNode::Assign(TZRLTreeListNode* ANode) {
  if (ANode == this) return;
  if (ANode && IsChild(ANode)) throw EZRLTreeListException(u"A node cannot copy its own descendant");
  const auto update = UpdateGuard(*FTreeList);
  Clear();
  if (ANode) DoAssign(ANode);
}

void TZRLTreeListNode::DoAssign(TZRLTreeListNode* ANode) {
  FTag = ANode->FTag;
  SetChecked(ANode->Checked());
  SetExpanded(ANode->Expanded());
  FData = ANode->FData;
  SetImageIndex(ANode->ImageIndex());
  const int32_t count = ANode->GetValuesCount();
  SetValuesCapacity(count);
  // AddValue appends, so value i lands at index i only because Assign has emptied the values
  // beforehand.
  for (int32_t i = 0; i < count; ++i) AddValue(ANode->GetValue(i));
  // Loads the source's children first, so that a node that was never opened is copied with its
  // content.
  ANode->ChildrenNeeded();
  if (ANode->FSubNodes)
    TZRLTreeListNodeList::TWalk(*ANode->FSubNodes).Each([this](TZRLTreeListNode* AChild) {
      // Assign recurses into the next level, so the whole subtree is copied, loading the source's
      // levels on the way.
      AddChild()->Assign(AChild);
    });
}

// Loads the children on first need. An existing FSubNodes counts as loaded, so once a child has
// been added by hand the populate call is not made.
void TZRLTreeListNode::ChildrenNeeded() {
  if (!FHasChildren || FSubNodes) return;
  IZRLTreeList* treeList = FTreeList;
  treeList->BeginLongOperation();
  const TScopeExit endLongOperation([treeList] { treeList->EndLongOperation(); });
  // Declared after endLongOperation, so it is destroyed first and the update closes before the
  // long operation ends.
  const auto update = UpdateGuard(*treeList);
  FHasChildren = false;  // a handler that reads the children meanwhile loads nothing again
  treeList->NodePopulateChildren(this);
  // The flag was only a promise until now. If nothing was added it stays false, and the node no
  // longer claims to have children.
  FHasChildren = FSubNodes && FSubNodes->Count() > 0;
}

void TZRLTreeListNode::Clear() {
  const auto update = UpdateGuard(*FTreeList);
  DeleteChildren();
  DeleteValues();
}

// Deletes the children from a list detached from this node, so code that runs meanwhile sees a
// node without children. If such code adds one, it goes into a fresh FSubNodes and is not caught
// up in the deletion.
void TZRLTreeListNode::DeleteChildren() {
  if (!FSubNodes) return;
  const auto update = UpdateGuard(*FTreeList);
  TOwned<TZRLTreeListNodeList> children = std::move(FSubNodes);
  // Each child leaves the detached list as it goes (see BeforeDestruction); those that refuse to go
  // stay in it.
  TReleaseErrors errors;
  // Errors are collected so that one child that fails does not stop the deletion of the others.
  children->WalkBackward([&errors](TZRLTreeListNode* AChild) { errors.Run([AChild] { Free(AChild); }); });
  if (children->Count() > 0) {
    if (!FSubNodes) {
      // The list object keeps its address, so the FSiblings of the remaining children is still
      // right.
      FSubNodes = std::move(children);
    } else {
      while (children->Count() > 0) {
        TZRLTreeListNode* child = children->First();
        child->LeaveSiblings();
        // New children appeared in a second list meanwhile. The remaining ones are moved there,
        // and FSiblings has to follow or LeaveSiblings would search the wrong list.
        child->FSiblings = FSubNodes.get();
        FSubNodes->Add(child);
      }
    }
  }
  children.reset();
  FTreeList->RowLookChanged(this);  // its expand button
  FTreeList->Changed({cckStructure});
  // Raised last, after the lists are consistent again and the tree has been told.
  errors.Raise();
}

// This node itself is not touched. When expanding recursively, SetExpanded loads a child's
// children before ForEach goes down into them, so levels that were not loaded yet are reached too.
void TZRLTreeListNode::ExpandCollapseChildren(bool AExpanded, bool ARecursive) {
  ForEach([AExpanded](TZRLTreeListNode* ANode) { ANode->SetExpanded(AExpanded); }, ARecursive);
}

// True for a descendant at any depth, and false for null and for the node itself. The cost depends
// on the depth of ANode and not on the size of the tree. For root > A > B, asking root about B
// climbs from B to A, whose parent is root.
bool TZRLTreeListNode::IsChild(TZRLTreeListNode* ANode) const {
  // Up from ANode, through lists that are its parents' children now.
  for (const TZRLTreeListNode* node = ANode; node; node = node->FParent) {
    if (!node->ParentChildren()) return false;
    if (node->FParent == this) return true;
  }
  return false;
}

// Tests all direct children before going deeper. If child A has a matching child and its sibling B
// matches as well, B is found. Children not loaded yet are neither loaded nor searched, and ANode
// is null when nothing matches.
bool TZRLTreeListNode::Find(TZRLTreeListNode*& ANode, const TZRLTreeListNodeFilterFunc& AFunc, bool ARecursive) {
  ANode = nullptr;
  if (!ChildrenLoaded()) return false;
  TZRLTreeListNodeList::TWalk walk(*FSubNodes);
  // EachWhile continues on true, so the filter's answer is inverted: a match stores the node and
  // stops the walk.
  const bool notFound = walk.EachWhile([&](TZRLTreeListNode* AChild) {
    if (!AFunc(AChild)) return true;
    ANode = AChild;
    return false;
  });
  if (notFound && ARecursive)
    walk.EachWhile([&](TZRLTreeListNode* AChild) { return !AChild->Find(ANode, AFunc, true); });
  return ANode != nullptr;
}

// A string node gives empty text for a column it has no value for, so such a node is compared as
// if it held an empty string.
bool TZRLTreeListNode::Find(TZRLTreeListNode*& ANode, std::u16string_view AValue, int32_t AColumnIndex,
                            bool ARecursive) {
  return Find(
      ANode, [&](TZRLTreeListNode* AChild) { return zrSameText(AChild->GetValue(AColumnIndex), AValue); }, ARecursive);
}

bool TZRLTreeListNode::Find(TZRLTreeListNode*& ANode, intptr_t ATag, bool ARecursive) {
  return Find(
      ANode, [ATag](TZRLTreeListNode* AChild) { return AChild->FTag == ATag; }, ARecursive);
}

// Compares the pointers only; the data behind them is not read.
bool TZRLTreeListNode::Find(TZRLTreeListNode*& ANode, const void* AData, bool ARecursive) {
  return Find(
      ANode, [AData](TZRLTreeListNode* AChild) { return AChild->FData == AData; }, ARecursive);
}

TZRLTreeListNode* TZRLTreeListNode::Find(const void* AData, bool ARecursive) {
  TZRLTreeListNode* node = nullptr;
  Find(node, AData, ARecursive);
  return node;
}

TZRLTreeListNode* TZRLTreeListNode::Find(std::u16string_view AValue, int32_t AColumnIndex, bool ARecursive) {
  TZRLTreeListNode* node = nullptr;
  Find(node, AValue, AColumnIndex, ARecursive);
  return node;
}

// The function runs for all direct children before any grandchild, and the second pass skips
// children that the first one removed. Nothing is loaded for this node.
void TZRLTreeListNode::ForEach(const TZRLTreeListNodeForEachFunc& AFunc, bool ARecursive) {
  if (!ChildrenLoaded()) return;
  // One walk for both passes; this node may go during the first, so only the walk is read after it.
  TZRLTreeListNodeList::TWalk walk(*FSubNodes);
  walk.Each(AFunc);
  if (ARecursive) walk.Each([&AFunc](TZRLTreeListNode* AChild) { AChild->ForEach(AFunc, true); });
}

// The base class has nowhere to store a value; a node class that holds values provides its own
// version.
void TZRLTreeListNode::SetValue(int32_t /*AIndex*/, std::u16string_view /*S*/) {
  throw ENotSupportedException(ClassName() + u".SetValue");
}

TZRLTreeListNode* TZRLTreeListNode::GetChildren(int32_t AIndex) {
  ChildrenNeeded();
  // Without a list no index is valid, so the error is raised here before FSubNodes is used.
  if (!FSubNodes) ListIndexError(AIndex);
  return FSubNodes->GetItem(AIndex);
}

// Counting loads the children. GetHasChildren answers from the flag without loading and suits code
// that only needs to know whether there are some.
int32_t TZRLTreeListNode::ChildrenCount() {
  ChildrenNeeded();
  return FSubNodes ? FSubNodes->Count() : 0;
}

TCheckBoxState TZRLTreeListNode::ChildrenCheckState() {
  ChildrenNeeded();
  return FSubNodes ? FSubNodes->CheckState() : cbUnchecked;
}

void TZRLTreeListNode::SetChildrenCheckState(TCheckBoxState AValue) {
  ChildrenNeeded();
  if (FSubNodes) FSubNodes->SetCheckState(AValue);
}

bool TZRLTreeListNode::GetHasChildren() const { return FHasChildren || (FSubNodes && FSubNodes->Count() > 0); }

// With automatic parent checking, the state comes from the loaded children and the node's own
// FChecked is ignored.
TCheckBoxState TZRLTreeListNode::CheckState() {
  if (FTreeList->GetAutoCheckParents() && ChildrenLoaded()) return ChildrenCheckState();
  return FChecked ? cbChecked : cbUnchecked;
}

// The new value is compared with Checked(), not with the raw field. Loaded children follow
// recursively, and NodeChecked is called only after they have been updated. Children added later
// take over the parent's state in SetParent.
void TZRLTreeListNode::SetChecked(bool AValue) {
  if (AValue == Checked()) return;
  IZRLTreeList* treeList = FTreeList;
  const auto update = UpdateGuard(*treeList);
  FChecked = AValue;
  if (treeList->GetAutoCheckChildren() && ChildrenLoaded())
    FSubNodes->Walk([AValue](TZRLTreeListNode* AChild) { AChild->SetChecked(AValue); });
  // The parents show their children's state.
  for (TZRLTreeListNode* node = this; node; node = treeList->GetAutoCheckParents() ? node->FParent : nullptr)
    treeList->RowLookChanged(node);
  treeList->NodeChecked(this);
  treeList->Changed({tlcCheckState});
}

void TZRLTreeListNode::SetCheckMarkEnabled(bool AValue) {
  if (zrTreeListStore(FCheckMarkEnabled, AValue)) FTreeList->Changed({cckContent});
}

// The flag is set before the children are loaded, so a populate handler already sees the node as
// expanded.
void TZRLTreeListNode::SetExpanded(bool AValue) {
  if (FExpanded == AValue) return;
  FExpanded = AValue;
  if (AValue) ChildrenNeeded();
  FTreeList->RowLookChanged(this);
  // The rows change only when the node lies in the shown tree: every ancestor expanded up to the root.
  const TZRLTreeListNode* top = this;
  for (const TZRLTreeListNode* ancestor = FParent; ancestor; ancestor = ancestor->FParent) {
    // Under a collapsed ancestor the node shows no rows, so there is nothing to rebuild. For root
    // > A > B with A collapsed, expanding B returns here.
    if (!ancestor->FExpanded) return;
    top = ancestor;
  }
  // A detached subtree ends at some other top node, and changes in it do not concern the shown
  // rows.
  if (top == FTreeList->GetRootNode()) FTreeList->Changed({cckStructure});
}

void TZRLTreeListNode::SetImageIndex(int32_t AValue) {
  if (zrTreeListStore(FImageIndex, AValue)) FTreeList->RowLookChanged(this);
}

// A node outside its parent's list reports 0, not -1.
int32_t TZRLTreeListNode::Index() const {
  const TZRLTreeListNodeList* siblings = ParentChildren();
  return siblings ? siblings->IndexOf(const_cast<TZRLTreeListNode*>(this)) : 0;
}

// A node without siblings ignores the call. The present index is accepted silently, while a place
// that ChangePlace refuses raises an exception.
void TZRLTreeListNode::SetIndex(int32_t AValue) {
  TZRLTreeListNodeList* siblings = ParentChildren();
  if (!siblings) return;
  const int32_t current = siblings->IndexOf(this);
  if (AValue == current) return;
  if (!siblings->ChangePlace(current, AValue))
    throw EZRLTreeListException(
        Format(u"Index out of range (%d).  Must be >= 0 and < %d", {AValue, siblings->Count()}));
  FTreeList->Changed(zrTreeListStructureChanges);
}

// A top-level node has level 0 and its child level 1.
int32_t TZRLTreeListNode::Level() const noexcept {
  int32_t level = 0;
  for (const TZRLTreeListNode* node = this; !node->IsTopLevel(); node = node->FParent) ++level;
  return level;
}

void TZRLTreeListNode::SetSelected(bool AValue) {
  if (FSelected == AValue) return;
  const auto update = UpdateGuard(*FTreeList);
  // The engine receives a variable it can change, and what it leaves there is stored. Until then
  // FSelected keeps the old state.
  bool value = AValue;
  FTreeList->NodeSetSelected(this, value);
  FSelected = value;
}

TZRLTreeListNode* TZRLTreeListNode::NextSibling() const {
  const TZRLTreeListNodeList* siblings = ParentChildren();
  if (!siblings) return nullptr;
  const int32_t index = siblings->IndexOf(const_cast<TZRLTreeListNode*>(this)) + 1;
  return index < siblings->Count() ? siblings->GetItem(index) : nullptr;
}

TZRLTreeListNode* TZRLTreeListNode::PrevSibling() const {
  const TZRLTreeListNodeList* siblings = ParentChildren();
  if (!siblings) return nullptr;
  const int32_t index = siblings->IndexOf(const_cast<TZRLTreeListNode*>(this)) - 1;
  return index >= 0 ? siblings->GetItem(index) : nullptr;
}

// Self and descendants are refused before anything changes, since either would close a cycle in
// the parent chain. A null AValue detaches the node without freeing it, which leaves it to the
// caller.
void TZRLTreeListNode::SetParent(TZRLTreeListNode* AValue) {
  if (AValue && (AValue == this || IsChild(AValue))) throw EZRLTreeListException(u"Invalid Parent");
  if (AValue == FParent) return;
  // A node that moves takes its rows to other levels, where they may keep their places.
  const bool moves = FParent && AValue;
  // Gaining or losing a child can change the look of both parents, so both are marked.
  if (FParent) FTreeList->RowLookChanged(FParent);
  if (AValue) FTreeList->RowLookChanged(AValue);
  // A group link belongs to the node's old place and must not survive the move.
  SetGroup(nullptr);
  LeaveSiblings();
  FParent = AValue;
  if (AValue) {
    // The field is written directly, because the change reported at the end covers the node.
    if (FTreeList->GetAutoCheckChildren()) FChecked = AValue->Checked();
    if (!AValue->FSubNodes) AValue->FSubNodes = MakeOwned<TZRLTreeListNodeList>();
    AValue->FSubNodes->Add(this);
    // Set only after Add has succeeded, so a failed Add leaves no pointer to a list that does not
    // hold the node.
    FSiblings = AValue->FSubNodes.get();
  }
  FTreeList->Changed(moves ? zrTreeListStructureChanges + cckContent : zrTreeListStructureChanges);
}

TZRLTreeListNode* TZRLTreeListNode::TopLevel() noexcept {
  TZRLTreeListNode* node = this;
  while (!node->IsTopLevel()) node = node->FParent;
  return node;
}

// Gives -1 when the tree list has no list of visible rows.
int32_t TZRLTreeListNode::AbsoluteVisibleIndex() const {
  const TZRLTreeListNodeList* rows = FTreeList->GetAbsoluteVisibleNodes();
  return rows ? rows->IndexOf(const_cast<TZRLTreeListNode*>(this)) : -1;
}

// The node joins the new group before it leaves the old one, so if Add raises, it is still
// properly linked to its old group.
void TZRLTreeListNode::SetGroup(TZRLTreeListGroup* AGroup) {
  if (AGroup == FGroup) return;
  if (AGroup) AGroup->Links()->Add(this);
  if (FGroup) FGroup->Links()->ExtractFromEnd(this);
  FGroup = AGroup;
}

TObject* TZRLTreeListNode::GetChild() { return ChildrenCount() > 0 ? FSubNodes->First() : nullptr; }

// When a node is grouped, the group stands in for the parent seen from outside, while FParent
// still holds the real one.
TObject* TZRLTreeListNode::GetParent() {
  if (FGroup) return FGroup;
  return FParent;
}

// ==== TZRLTreeListStringNode ====

const UnicodeString& TZRLTreeListStringNode::GetValue(int32_t AIndex) const {
  // An index outside the stored values is not an error and reads as empty text.
  if (AIndex < 0 || AIndex >= GetValuesCount()) return EmptyValue();
  return FValues[static_cast<size_t>(AIndex)];
}

void TZRLTreeListStringNode::SetValue(int32_t AIndex, std::u16string_view S) {
  if (AIndex < 0) return;
  const auto index = static_cast<size_t>(AIndex);
  // Only an existing equal value ends the call. Empty text written past the end still extends the
  // values, which AddValue relies on.
  if (index < FValues.size() && FValues[index] == S) return;
  // With one value stored, writing index 3 makes four, of which 1 and 2 are empty.
  if (index >= FValues.size()) FValues.resize(index + 1);  // the values between stay empty
  FValues[index] = S;
  TreeList()->NodeValuesChanged(this, AIndex);
}

// Only grows the storage; a smaller request is ignored.
void TZRLTreeListStringNode::SetValuesCapacity(int32_t AValue) {
  if (AValue > GetValuesCapacity()) FValues.reserve(static_cast<size_t>(AValue));
}

void TZRLTreeListStringNode::DeleteValues() {
  if (FValues.capacity() == 0) return;
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  std::vector<UnicodeString>().swap(FValues);
  // The -1 stands for no single value, as all of them went.
  TreeList()->NodeValuesChanged(this, -1);
}

// ==== TZRLTreeListColumn ====

void TZRLTreeListColumn::PublishProperties(TClassPublisher<TZRLTreeListColumn>& P) {
  using C = TZRLTreeListColumn;
  // The defaults declared here have to match InitializeDefaults. A property that equals its
  // default is left out when the object is streamed, so a difference would bring back another
  // value on loading.
  P.Property(u"AutoBestFit", &C::AutoBestFit, &C::SetAutoBestFit).Default(false);
  // SetCanResize and SetWidth both switch AutoBestFit off, so reading either back after
  // AutoBestFit undoes it. This makes it matter when the two are stored.
  P.Property(u"CanResize", &C::CanResize, &C::SetCanResize).Stored(&C::IsCanResizeStored);
  P.Property(u"Caption", &C::Caption, &C::SetCaption);
  P.Property(u"CompareMode", &C::CompareMode, &C::SetCompareMode).Default(tlcmSmart);
  P.Property(u"DrawIndex", &C::DrawIndex, &C::SetDrawIndex).Stored(&C::IsDrawIndexStored);
  P.Property(u"ImageIndex", &C::ImageIndex, &C::SetImageIndex).Default(-1);
  P.Property(u"Index", &C::Index, &C::SetIndex);
  P.Property(u"Tag", &C::Tag, &C::SetTag);
  P.Property(u"TextAlign", &C::TextAlign, &C::SetTextAlign).Default(taLeftJustify);
  P.Property(u"TextVisible", &C::TextVisible, &C::SetTextVisible).Default(true);
  P.Property(u"Visible", &C::Visible, &C::SetVisible).Default(true);
  P.Property(u"Width", &C::Width, &C::SetWidth).Stored(&C::IsWidthStored);
}

void TZRLTreeListColumn::AfterConstruction() {
  InitializeDefaults();
  inherited::AfterConstruction();
}

// Writes the fields directly, as the setters would report changes and affect one another.
void TZRLTreeListColumn::InitializeDefaults() {
  FAutoBestFit = false;
  FCanResize = true;
  FCompareMode = tlcmSmart;
  FImageIndex = -1;
  FTag = 0;
  FTextAlign = taLeftJustify;
  FTextVisible = true;
  FVisible = true;
  FWidth = 100;
}

// A source of another type is ignored. Fields are copied past the setters, since SetWidth and
// SetCanResize would clear AutoBestFit, and one change is reported for all. The tag, index and
// drawing position stay as they are.
void TZRLTreeListColumn::Assign(TPersistent* ASource) {
  auto* source = Cast<TZRLTreeListColumn>(ASource);
  if (!source || source == this) return;
  FAutoBestFit = source->FAutoBestFit;
  FCanResize = source->FCanResize;
  FCaption = source->FCaption;
  FImageIndex = source->FImageIndex;
  FCompareMode = source->FCompareMode;
  FTextAlign = source->FTextAlign;
  FTextVisible = source->FTextVisible;
  FVisible = source->FVisible;
  FWidth = source->FWidth;
  Changed({cckStructure});
}

TZRLTreeListColumns* TZRLTreeListColumn::Columns() const { return static_cast<TZRLTreeListColumns*>(Collection()); }

IZRLTreeList* TZRLTreeListColumn::TreeList() const {
  const TZRLTreeListColumns* columns = Columns();
  return columns ? columns->FTreeList : nullptr;
}

void TZRLTreeListColumn::Changed(TZRLCompoundControlChanges AChanges) {
  if (IZRLTreeList* treeList = TreeList()) treeList->Changed(AChanges);
}

// Automatic fitting excludes resizing by hand, so switching it on clears FCanResize. Switching it
// off does not restore that flag.
void TZRLTreeListColumn::SetAutoBestFit(bool AValue) {
  if (FAutoBestFit == AValue) return;
  FAutoBestFit = AValue;
  if (AValue) {
    FCanResize = false;
    Changed({cckLayout});
  }
}

// Either value ends automatic fitting first, which keeps the two modes from being on together.
void TZRLTreeListColumn::SetCanResize(bool AValue) {
  SetAutoBestFit(false);
  if (FCanResize == AValue) return;
  FCanResize = AValue;
  Changed({cckLayout});
}

void TZRLTreeListColumn::SetCaption(const UnicodeString& AValue) {
  if (zrTreeListStore(FCaption, AValue)) Changed({cckContent});
}

void TZRLTreeListColumn::SetCompareMode(TZRLTreeListCompareMode AValue) {
  if (zrTreeListStore(FCompareMode, AValue)) Changed({tlcSorting});
}

// The position in FDrawingItems, which is independent of Index. It is -1 for a column without a
// collection.
int32_t TZRLTreeListColumn::DrawIndex() const {
  const TZRLTreeListColumns* columns = Columns();
  return columns ? columns->FDrawingItems->IndexOf(const_cast<TZRLTreeListColumn*>(this)) : -1;
}

void TZRLTreeListColumn::SetDrawIndex(int32_t AValue) {
  TZRLTreeListColumns* columns = Columns();
  if (!columns) return;
  const int32_t current = DrawIndex();
  // Positions out of range go to the nearest end: with four columns, 9 becomes 3 and -2 becomes 0.
  AValue = std::clamp(AValue, 0, columns->Count() - 1);
  if (current < 0 || current == AValue) return;
  columns->FDrawingItems->Move(current, AValue);
  Changed({cckStructure});
}

void TZRLTreeListColumn::SetImageIndex(int32_t AValue) {
  if (zrTreeListStore(FImageIndex, AValue)) Changed({cckContent});
}

void TZRLTreeListColumn::SetTextAlign(TAlignment AValue) {
  if (zrTreeListStore(FTextAlign, AValue)) Changed({cckContent});
}

void TZRLTreeListColumn::SetTextVisible(bool AValue) {
  if (zrTreeListStore(FTextVisible, AValue)) Changed({cckContent});
}

void TZRLTreeListColumn::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  auto store = [this, AValue] {
    FVisible = AValue;
    VisibleChanged();
  };
  if (TZRLTreeListColumns* columns = Columns()) {
    // The guard needs a collection, so a column without one stores the value directly.
    const auto update = UpdateGuard(*columns);
    store();
  } else {
    store();
  }
}

// A column leaves the sort list whenever its visibility changes, whether it is hidden or shown.
// The re-sort is reported only if it was actually in that list.
void TZRLTreeListColumn::VisibleChanged() {
  IZRLTreeList* treeList = TreeList();
  if (!treeList) return;
  if (TZRLTreeListColumnList* sortBy = treeList->GetSortByList(); sortBy && sortBy->Remove(this) >= 0)
    treeList->Changed({tlcSorting});
  treeList->Changed({cckStructure});
}

// A width set by hand ends automatic fitting. StoreWidth is the way to change the width and keep
// the fitting on.
void TZRLTreeListColumn::SetWidth(int32_t AValue) {
  SetAutoBestFit(false);
  StoreWidth(AValue);
}

void TZRLTreeListColumn::StoreWidth(int32_t AValue) {
  // No column gets narrower than 2, so 0 or a negative width is stored as 2.
  AValue = std::max(AValue, 2);
  if (FWidth == AValue) return;
  FWidth = AValue;
  Changed({cckLayout});
}

int32_t TZRLTreeListColumn::GroupByIndex() const {
  IZRLTreeList* treeList = TreeList();
  const TZRLTreeListColumnList* groupBy = treeList ? treeList->GetGroupByList() : nullptr;
  return groupBy ? groupBy->IndexOf(const_cast<TZRLTreeListColumn*>(this)) : -1;
}

int32_t TZRLTreeListColumn::SortByIndex() const {
  IZRLTreeList* treeList = TreeList();
  const TZRLTreeListColumnList* sortBy = treeList ? treeList->GetSortByList() : nullptr;
  return sortBy ? sortBy->IndexOf(const_cast<TZRLTreeListColumn*>(this)) : -1;
}

// Neighbours follow the drawing order, not the collection order, and hidden columns are included.
TZRLTreeListColumn* TZRLTreeListColumn::NextSibling() const {
  const TZRLTreeListColumns* columns = Columns();
  if (!columns) return nullptr;
  const int32_t index = DrawIndex() + 1;
  return index < columns->FDrawingItems->Count() ? columns->FDrawingItems->GetItem(index) : nullptr;
}

TZRLTreeListColumn* TZRLTreeListColumn::PrevSibling() const {
  const TZRLTreeListColumns* columns = Columns();
  if (!columns) return nullptr;
  const int32_t index = DrawIndex() - 1;
  return index >= 0 ? columns->FDrawingItems->GetItem(index) : nullptr;
}

void TZRLTreeListColumn::ApplyBestFit() {
  IZRLTreeList* treeList = TreeList();
  // A column that is neither resizable nor fitted automatically keeps its width. StoreWidth is
  // used because SetWidth would switch AutoBestFit off.
  if (treeList && (FCanResize || FAutoBestFit)) StoreWidth(treeList->CalculateBestFit(this));
}

// The key uses the collection index, so the column at index 2 looks up "c[2]" wherever it is
// drawn.
void TZRLTreeListColumn::Localize(std::u16string_view ASection) {
  SetCaption(zrLocalizedString(ASection, u"c[" + IntToStr(Index()) + u"]", FCaption));
}

// ==== TZRLTreeListColumns ====

namespace {
TPersistent* NamePathOwner(IZRLTreeList* ATreeList) {
  return ATreeList ? Cast<TPersistent>(ATreeList->GetObject()) : nullptr;
}

// What a layout record's direction byte stands for. Bytes no layout writes read as ascending, so a
// damaged file never yields a direction outside the three.
TZRLSortDirection SortDirectionFromByte(uint8_t AByte) {
  // ConfigSave writes the direction minus one in a single byte, so sdDefault wraps round to 255,
  // ascending becomes 0 and descending 1.
  switch (AByte) {
    case 255: return sdDefault;
    case 1: return sdDescending;
    default: return sdAscending;
  }
}
}  // namespace

TZRLTreeListColumns::TZRLTreeListColumns(IZRLTreeList* AOwner)
    : TCollection(NamePathOwner(AOwner), CollectionItemClass<TZRLTreeListColumn>()),
      FTreeList(AOwner),
      FDrawingItems(MakeOwned<TZRLTreeListColumnList>()) {}

TZRLTreeListColumns::~TZRLTreeListColumns() = default;

TCollectionItemClass TZRLTreeListColumns::GetItemClass() const { return CollectionItemClass<TZRLTreeListColumn>(); }

TZRLTreeListColumn* TZRLTreeListColumns::Add(const UnicodeString& AText) {
  const auto update = UpdateGuard(*this);
  auto* column = static_cast<TZRLTreeListColumn*>(Add());
  column->SetCaption(AText);
  return column;
}

// With AAuto true only columns in automatic mode are fitted; otherwise ApplyBestFit decides for
// each column.
void TZRLTreeListColumns::ApplyBestFit(bool AAuto) {
  const auto update = UpdateGuard(*this);
  for (int32_t i = 0; i < Count(); ++i)
    if (TZRLTreeListColumn* column = GetItem(i); !AAuto || column->AutoBestFit()) column->ApplyBestFit();
}

TZRLTreeListColumn* TZRLTreeListColumns::FindByCaption(std::u16string_view ACaption) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (zrSameText(GetItem(i)->Caption(), ACaption)) return GetItem(i);
  return nullptr;
}

void TZRLTreeListColumns::Localize(std::u16string_view ASection) {
  const auto update = UpdateGuard(*this);
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->Localize(ASection);
}

int32_t TZRLTreeListColumns::VisibleCount() const {
  int32_t count = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItem(i)->Visible()) ++count;
  return count;
}

void TZRLTreeListColumns::BeginUpdate() {
  if (FTreeList) FTreeList->BeginUpdate();
}

void TZRLTreeListColumns::EndUpdate() {
  if (FTreeList) FTreeList->EndUpdate();
}

// Keeps the drawing, group and sort lists in step with the collection, so that none of them holds
// a column that is leaving. A new column is drawn last.
void TZRLTreeListColumns::Notify(TCollectionItem* AItem, TCollectionNotification AAction) {
  inherited::Notify(AItem, AAction);
  auto* column = static_cast<TZRLTreeListColumn*>(AItem);
  if (AAction == cnAdded) {
    FDrawingItems->Add(column);
  } else if (AAction == cnExtracting || AAction == cnDeleting) {
    FDrawingItems->Remove(column);
    if (!FTreeList) return;
    if (TZRLTreeListColumnList* groupBy = FTreeList->GetGroupByList()) groupBy->Remove(column);
    if (TZRLTreeListColumnList* sortBy = FTreeList->GetSortByList()) sortBy->Remove(column);
  }
}

void TZRLTreeListColumns::Update(TCollectionItem* AItem) {
  inherited::Update(AItem);
  // A null item means the collection as a whole changed, which needs more than a new layout.
  if (FTreeList) FTreeList->Changed({AItem ? cckLayout : cckStructure});
}

// Writes one fixed-size record per column in collection order, two-byte values with the low byte
// first. A width of 300 is stored as 44 and 1. The drawing index has one byte and the width two,
// so they hold at most 255 and 65535.
void TZRLTreeListColumns::ConfigSave(TStream* AStream) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const TZRLTreeListColumn* column = GetItem(i);
    const auto drawIndex = static_cast<uint8_t>(column->DrawIndex());
    // An unsorted column has index -1, stored as two bytes of 255, which ConfigLoad reads back as
    // -1.
    const auto sortIndex = static_cast<uint16_t>(static_cast<int16_t>(column->SortByIndex()));
    const auto width = static_cast<uint16_t>(column->Width());
    const uint8_t record[zrTreeListColumnLayoutRecordSize] = {
        drawIndex,
        static_cast<uint8_t>(column->SortDirection() - 1),
        static_cast<uint8_t>(sortIndex & 0xFF),
        static_cast<uint8_t>(sortIndex >> 8),
        static_cast<uint8_t>(column->Visible() ? 1 : 0),
        static_cast<uint8_t>(width & 0xFF),
        static_cast<uint8_t>(width >> 8),
    };
    AStream->WriteBuffer(record, sizeof record);
  }
}

// Matches records to columns by collection index. Widths and visibility are applied while reading,
// but the drawing and sort orders only once all records are known.
void TZRLTreeListColumns::ConfigLoad(TStream* AStream) {
  const auto update = UpdateGuard(*this);
  TZRLTreeListColumnList* sortBy = FTreeList ? FTreeList->GetSortByList() : nullptr;
  // The sort order is rebuilt from the records, so the old one has to go first.
  if (sortBy) sortBy->Clear();
  const int32_t count = Count();
  // The slot number is the position and its content the column index, with -1 for empty. Positions
  // are applied from 0 upwards, so a later move does not disturb columns already placed.
  std::vector<int32_t> drawingSlots(static_cast<size_t>(count), -1);
  std::vector<int32_t> sortSlots(static_cast<size_t>(count), -1);
  const bool applyVisibility = FTreeList && FTreeList->ColumnsCanCustomizeVisibility();
  for (int32_t i = 0; i < count; ++i) {
    uint8_t record[zrTreeListColumnLayoutRecordSize];
    // A short read ends the loop, so columns beyond the stored records keep their visibility and
    // width.
    if (AStream->Read(record, sizeof record) != static_cast<int32_t>(sizeof record)) break;
    TZRLTreeListColumn* column = GetItem(i);
    if (applyVisibility) column->SetVisible(record[4] != 0);
    // The shift binds tighter than the or, so bytes 44 and 1 give 44 + 256 = 300.
    if (column->CanResize()) column->SetWidth(record[5] | record[6] << 8);
    // If two records claim the same position, the later one takes the slot.
    if (record[0] < count) drawingSlots[record[0]] = i;
    const auto sortIndex = static_cast<int16_t>(record[2] | record[3] << 8);
    // Filters out the -1 of unsorted columns as well as positions beyond the present column count.
    if (sortIndex >= 0 && sortIndex < count) {
      sortSlots[static_cast<size_t>(sortIndex)] = i;
      column->SetSortDirection(SortDirectionFromByte(record[1]));
    }
  }
  // Each pass stops at the first empty slot, and at the last column.
  if (FTreeList && FTreeList->ColumnsCanCustomizeOrder())
    for (int32_t v = 0; v < count && drawingSlots[static_cast<size_t>(v)] >= 0; ++v)
      GetItem(drawingSlots[static_cast<size_t>(v)])->SetDrawIndex(v);
  if (sortBy)
    for (int32_t j = 0; j < count && sortSlots[static_cast<size_t>(j)] >= 0; ++j)
      sortBy->Add(GetItem(sortSlots[static_cast<size_t>(j)]));
  if (FTreeList) FTreeList->Changed({tlcSorting});
}

void TZRLTreeListColumns::ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection,
                                     std::u16string_view AItem) const {
  TMemoryStream stream;
  ConfigSave(&stream);
  // Writing left the position at the end, so the stream is rewound before it is handed on.
  stream.SetPosition(0);
  AConfig->WriteStream(ASection, AItem, &stream);
}

void TZRLTreeListColumns::ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection, std::u16string_view AItem) {
  // A missing key leaves the present layout untouched, including the sort order, which the stream
  // version would clear.
  if (!AConfig->ExistsKey(ASection, AItem)) return;
  TMemoryStream stream;
  if (AConfig->ReadStream(ASection, AItem, &stream)) ConfigLoad(&stream);
}

// ==== TZRLTreeListGroup ====

void TZRLTreeListGroup::PublishProperties(TClassPublisher<TZRLTreeListGroup>& P) {
  using C = TZRLTreeListGroup;
  P.Property(u"Caption", &C::Caption);
  P.Property(u"CheckBoxState", &C::CheckBoxState, &C::SetCheckBoxState);
  P.Property(u"Expanded", &C::Expanded, &C::SetExpanded);
  P.Property(u"Index", &C::Index);
  P.Property(u"Selected", &C::Selected, &C::SetSelected);
}

TZRLTreeListGroup::TZRLTreeListGroup(const UnicodeString& ACaption, TZRLTreeListGroups* AOwner)
    : FCaption(ACaption), FLinks(MakeOwned<TZRLTreeListNodeList>()), FOwner(AOwner) {}

TZRLTreeListGroup::~TZRLTreeListGroup() {
  // Only for a group deleted without Free.
  try {
    TZRLObjectLinks::Release(this);
  } catch (...) {
    ReportTeardownError();
  }
}

// The tree list is told while the group still has its nodes, and the link list goes only after
// they have been unlinked, as SetGroup reaches it through the group.
void TZRLTreeListGroup::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] {
    if (IZRLTreeList* treeList = TreeList()) treeList->GroupRemoving(this);
  });
  errors.Run([this] { TZRLObjectLinks::Release(this); });
  // The nodes still listed here would point at a group that went.
  if (FLinks)
    while (FLinks->Count() > 0) FLinks->Last()->SetGroup(nullptr);
  errors.Run([this] { FLinks.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

HRESULT TZRLTreeListGroup::QueryInterface(const TGUID& AIID, void** AObj) {
  if (inherited::QueryInterface(AIID, AObj) == S_OK) return S_OK;
  IZRLTreeList* treeList = TreeList();
  // A group without an owner has no tree list to ask.
  return treeList ? treeList->QueryChildInterface(this, AIID, AObj) : E_NOINTERFACE;
}

IZRLTreeList* TZRLTreeListGroup::TreeList() const { return FOwner ? FOwner->TreeList() : nullptr; }

void TZRLTreeListGroup::SetExpanded(bool AValue) {
  if (FExpanded == AValue) return;
  FExpanded = AValue;
  if (IZRLTreeList* treeList = TreeList()) treeList->Changed({cckStructure});
}

int32_t TZRLTreeListGroup::Index() const { return FOwner ? FOwner->IndexOf(const_cast<TZRLTreeListGroup*>(this)) : -1; }

namespace {
// The node and, through expanded nodes, the loaded descendants, all selected.
bool SelectedThroughExpanded(TZRLTreeListNode* ANode) {
  if (!ANode->Selected()) return false;
  // Children of a collapsed node are not shown, so they have no say in the answer.
  if (!ANode->Expanded() || !ANode->ChildrenLoaded()) return true;
  const TZRLTreeListNodeList* children = ANode->SubNodes();
  for (int32_t i = 0; i < children->Count(); ++i)
    if (!SelectedThroughExpanded(children->GetItem(i))) return false;
  return true;
}

void SelectThroughExpanded(TZRLTreeListNode* ANode, bool AValue) {
  ANode->SetSelected(AValue);
  if (ANode->Expanded() && ANode->ChildrenLoaded())
    ANode->SubNodes()->Walk([AValue](TZRLTreeListNode* AChild) { SelectThroughExpanded(AChild, AValue); });
}
}  // namespace

// The group stores no selection of its own but derives it from its nodes, so an empty group reads
// as selected.
bool TZRLTreeListGroup::Selected() const {
  for (int32_t i = 0; i < FLinks->Count(); ++i)
    if (!SelectedThroughExpanded(FLinks->GetItem(i))) return false;
  return true;
}

void TZRLTreeListGroup::SetSelected(bool AValue) {
  IZRLTreeList* treeList = TreeList();
  if (!treeList) return;
  const auto update = UpdateGuard(*treeList);
  FLinks->Walk([AValue](TZRLTreeListNode* ANode) { SelectThroughExpanded(ANode, AValue); });
}

TZRLTreeListGroup* TZRLTreeListGroup::NextSibling() const {
  if (!FOwner) return nullptr;
  const int32_t index = Index() + 1;
  return index < FOwner->Count() ? FOwner->GetItem(index) : nullptr;
}

TZRLTreeListGroup* TZRLTreeListGroup::PrevSibling() const {
  if (!FOwner) return nullptr;
  const int32_t index = Index() - 1;
  return index >= 0 ? FOwner->GetItem(index) : nullptr;
}

TObject* TZRLTreeListGroup::GetChild() { return FLinks->Count() > 0 ? FLinks->First() : nullptr; }

// ==== TZRLTreeListGroupSortDataComparer ====

int32_t TZRLTreeListGroupSortDataComparer::Compare(TZRLTreeListGroup* const& ALeft, TZRLTreeListGroup* const& ARight) {
  // Compared, not subtracted: the difference of a large value and a negative one would overflow.
  return (ALeft->SortData() > ARight->SortData()) - (ALeft->SortData() < ARight->SortData());
}

// ==== TZRLTreeListGroups ====

TZRLTreeListGroups::TZRLTreeListGroups(IZRLTreeList* ATreeList)
    : TZRLObjectList(true),
      FTreeList(ATreeList),
      FIndex(MakeOwned<TZRLDictionary<UnicodeString, TZRLTreeListGroup*>>()) {}

// Captions are unique: asking for one that exists returns that group and creates nothing.
TZRLTreeListGroup* TZRLTreeListGroups::Add(const UnicodeString& ACaption) {
  if (TZRLTreeListGroup* group = Find(ACaption)) return group;
  TOwned<TZRLTreeListGroup> group = CreateGroup(ACaption);
  // Taken before the move, because the owning pointer is empty afterwards.
  TZRLTreeListGroup* result = group.get();
  TZRLObjectList::Add(std::move(group));
  return result;
}

TZRLTreeListGroup* TZRLTreeListGroups::Find(const UnicodeString& ACaption) const {
  TZRLTreeListGroup* group = nullptr;
  return FIndex->TryGetValue(ACaption, group) ? group : nullptr;
}

// Empties the link lists only. The groups stay listed until Validate, and the FGroup fields of the
// nodes are not changed here.
void TZRLTreeListGroups::ClearLinks() {
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->Links()->Clear();
}

void TZRLTreeListGroups::SetExpanded(bool AValue) {
  const auto update = UpdateGuard(*FTreeList);
  // Counts down and tests the index again, since reacting to a change may shorten the list.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (i < Count()) GetItem(i)->SetExpanded(AValue);
}

void TZRLTreeListGroups::Sort(const IRef<IComparer<TZRLTreeListGroup*>>& AComparer) { TZRLObjectList::Sort(AComparer); }

void TZRLTreeListGroups::SortByNodeIndex() {
  for (int32_t i = 0; i < Count(); ++i) {
    TZRLTreeListGroup* group = GetItem(i);
    // A group sorts by the index of its first linked node, and an empty one goes to the end. First
    // nodes at 4 and 0 plus an empty group give the order 0, 4, empty.
    group->FSortData = group->Links()->Count() > 0 ? group->Links()->First()->Index() : INT32_MAX;
  }
  Sort(MakeCounted<TZRLTreeListGroupSortDataComparer, IComparer<TZRLTreeListGroup*>>());
}

// Deletes groups left without nodes. Going backwards means a deletion only shifts groups already
// checked, and the test of i covers a deletion that takes others with it.
void TZRLTreeListGroups::Validate() {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (i < Count() && GetItem(i)->Links()->Count() == 0) Delete(i);
}

TOwned<TZRLTreeListGroup> TZRLTreeListGroups::CreateGroup(const UnicodeString& ACaption) {
  return MakeOwned<TZRLTreeListGroup>(ACaption, this);
}

// Keeps the caption index in step with the list. The index is updated before the inherited call,
// which may free a removed group and with it the caption used as the key.
void TZRLTreeListGroups::Notify(TZRLTreeListGroup* const& AItem, TCollectionNotification AAction) {
  if (AAction == cnAdded) {
    FIndex->AddOrSetValue(AItem->Caption(), AItem);
  } else if (AAction == cnRemoved || AAction == cnExtracted) {
    TZRLTreeListGroup* indexed = nullptr;
    // The entry is removed only if it still names this group, as another one with the same caption
    // may have replaced it.
    if (FIndex->TryGetValue(AItem->Caption(), indexed) && indexed == AItem) FIndex->Remove(AItem->Caption());
  }
  inherited::Notify(AItem, AAction);
}
