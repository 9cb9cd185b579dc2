#pragma once
// The tree list's data model: the nodes under one invisible root, the node lists, the columns with
// their drawing order and their saved layout, and the groups. None of it paints, sorts or hit-tests:
// it stores state, loads children on demand and tells the engine what changed, through IZRLTreeList
// (which the engine implements, ZRL.UI.Controls.TreeList.SubClass). So all of it runs headless
// against any implementation of that interface.
//
// Ownership: the engine owns the root node; a node owns its children (its children list frees the
// nodes it still holds); a node taken out of the tree (Parent set to nil) belongs to whoever took it
// out, who frees it or gives it a parent again. Freeing a node takes it out of its parent and its
// group first. Every link to a node kept outside the tree is a TZRLWeak: a node releases its object
// links as it goes.
//
// Lists that call out (ForEach, ExpandCollapseChildren, deleting children, a list's CheckState, a
// group's Selected) walk with TZRLTreeListNodeList::Walk: every node present when the walk began and
// still in the list at its turn is called once, nodes freed or taken out meanwhile are skipped, and
// nodes added meanwhile wait for the next walk.
//
// Threads: the main thread only. The one exception is sorting: while the main thread waits, pool
// threads call GetValue and GetValuesCount, which only read.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Classes/Alignment.h"
#include "Platform/Classes/Collection.h"
#include "Platform/Controls/StdCtrls.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Generics.h"
#include "Platform/System/TypeInfo.h"
#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"
#include "ZRL/Base/ZRL.Classes.Collections.List.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.Collections.UntypedList.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"

class TStream;
class TZRLIniFile;
class TZRLTreeListColumn;
class TZRLTreeListColumnList;
class TZRLTreeListColumns;
class TZRLTreeListGroup;
class TZRLTreeListGroups;
class TZRLTreeListNode;
class TZRLTreeListNodeList;

// ---- The tree list's change kinds -----------------------------------------------------------------
// The engine's change set is the compound control's; the tree list adds these kinds to it.
inline constexpr auto tlcCheckState = TZRLCompoundControlChange(4);      // a node's check mark
inline constexpr auto tlcColumns = TZRLCompoundControlChange(5);         // a node value (best fit)
inline constexpr auto tlcSorting = TZRLCompoundControlChange(6);         // sort again
inline constexpr auto tlcGrouping = TZRLCompoundControlChange(7);        // group again (and sort)
inline constexpr auto tlcSelection = TZRLCompoundControlChange(8);       // the selection list
inline constexpr auto tlcFocusedObject = TZRLCompoundControlChange(9);   // the focused node or group
inline constexpr auto tlcFocusedColumn = TZRLCompoundControlChange(10);  // the focused column
inline constexpr auto tlcMakeFocusedVisible = TZRLCompoundControlChange(11);
inline constexpr auto tlcGroupsDragSorted = TZRLCompoundControlChange(12);
inline constexpr auto tlcNodesDragSorted = TZRLCompoundControlChange(13);
inline constexpr auto tlcIncSearchSettings = TZRLCompoundControlChange(14);
inline constexpr auto tlcDropTargetSettings = TZRLCompoundControlChange(15);
inline constexpr auto tlcGroupsFocusSettings = TZRLCompoundControlChange(16);
inline constexpr auto tlcSortingMode = TZRLCompoundControlChange(17);
// Rows of their own look changed (a picture, the selection, the focus, a check mark, children):
// the tree list repaints those rows, and whatever rows moved, unless anything else changed too.
inline constexpr auto tlcRowLook = TZRLCompoundControlChange(18);

// What a move of nodes touches: the cells, the sort order and the groups (200).
inline constexpr TZRLCompoundControlChanges zrTreeListStructureChanges{cckStructure, tlcSorting, tlcGrouping};

enum TZRLSortDirection : uint8_t { sdDefault, sdAscending, sdDescending };
ZRL_DECLARE_TYPE_INFO(TZRLSortDirection);

// How the sorter compares a column's values.
enum TZRLTreeListCompareMode : uint8_t { tlcmUndefined, tlcmString, tlcmInteger, tlcmSmart };
ZRL_DECLARE_TYPE_INFO(TZRLTreeListCompareMode);

ZRL_EXCEPTION_CLASS(EZRLTreeListException, Exception);

// Stores AValue in AField; true when that changed the field. The model's setters signal only then.
template <class T, class V>
bool zrTreeListStore(T& AField, V&& AValue) {
  if (AField == AValue) return false;
  AField = std::forward<V>(AValue);
  return true;
}

using TZRLTreeListNodeFilterFunc = std::function<bool(TZRLTreeListNode* ANode)>;
using TZRLTreeListNodeForEachFunc = std::function<void(TZRLTreeListNode* ANode)>;
// A node class: TZRLTreeListNode or a descendant, made by TZRLTreeListNode::Create.
using TZRLTreeListNodeClass = TClass;

// ---- The engine as the data model sees it ----------------------------------------------------------

// Nodes, columns and groups hold it without a reference count.
class IZRLTreeList : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLTreeList, "{DB422536-BE6F-4F23-A26A-5A832AEB3881}")
 public:
  virtual void BeginLongOperation() = 0;
  virtual void EndLongOperation() = 0;
  virtual void BeginUpdate() = 0;
  // The pending changes are processed when the last lock goes.
  virtual void EndUpdate() = 0;
  virtual void Changed(TZRLCompoundControlChanges AChanges) = 0;
  virtual bool ColumnsCanCustomizeOrder() = 0;
  virtual bool ColumnsCanCustomizeVisibility() = 0;
  // The width that fits the column's content, in 96-DPI pixels.
  virtual int32_t CalculateBestFit(TZRLTreeListColumn* AColumn) = 0;
  // A new node of the tree list's node class, made with this interface.
  virtual TOwned<TZRLTreeListNode> CreateNode() = 0;
  // The nodes laid out as rows, top to bottom.
  virtual TZRLTreeListNodeList* GetAbsoluteVisibleNodes() = 0;
  virtual bool GetAutoCheckParents() = 0;
  virtual bool GetAutoCheckChildren() = 0;
  virtual TZRLTreeListColumnList* GetGroupByList() = 0;
  virtual TObject* GetObject() = 0;
  virtual TZRLTreeListNode* GetRootNode() = 0;
  virtual TZRLTreeListColumnList* GetSortByList() = 0;
  // An interface of the content cell that shows AChild; E_NOINTERFACE when there is none.
  virtual HRESULT QueryChildInterface(TObject* AChild, const TGUID& AIID, void** AObj) = 0;
  virtual void GroupRemoving(TZRLTreeListGroup* AGroup) = 0;
  virtual void NodeChecked(TZRLTreeListNode* ANode) = 0;
  // The node's children are needed: the owner adds them with AddChild.
  virtual void NodePopulateChildren(TZRLTreeListNode* ANode) = 0;
  virtual void NodeRemoving(TZRLTreeListNode* ANode) = 0;
  // The node's selection is about to become AValue; the engine may turn it to false.
  virtual void NodeSetSelected(TZRLTreeListNode* ANode, bool& AValue) = 0;
  // ANode's value at that index changed; -1: all its values went.
  virtual void NodeValuesChanged(TZRLTreeListNode* ANode, int32_t AValueIndex) = 0;
  // The row of AData (a node or a group) looks different: it is repainted once the changes are
  // processed (tlcRowLook).
  virtual void RowLookChanged(TObject* AData) = 0;
};

// The tree's shape as the compound control's hit tests and drags follow it.
class IZRLTreeNodeLink : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLTreeNodeLink, "{3835D639-CD13-4B14-981B-28C485350BBF}")
 public:
  // The first child; nullptr when there is none.
  virtual TObject* GetChild() = 0;
  virtual TObject* GetParent() = 0;
};

// ---- Node lists ------------------------------------------------------------------------------------

// Nodes, not owned: a node's children (whose owner frees them), a group's links, the engine's
// selection and rows.
class TZRLTreeListNodeList : public TZRLList<void> {
  ZRL_CLASS(TZRLTreeListNodeList, TZRLList<void>)

 public:
  ~TZRLTreeListNodeList() override;
  // In the node pool, as the nodes are (see TZRLTreeListNode).
  static void* operator new(size_t ASize);
  static void operator delete(void* AList, size_t ASize) noexcept;
  // Ends the walks still running over the list: nothing of it is called any more.
  void BeforeDestruction() override;

  // The list's index error outside 0 .. Count - 1.
  TZRLTreeListNode* GetItem(int32_t AIndex) const { return static_cast<TZRLTreeListNode*>(Get(AIndex)); }
  TZRLTreeListNode* operator[](int32_t AIndex) const { return GetItem(AIndex); }
  TZRLTreeListNode* First() const { return GetItem(0); }
  TZRLTreeListNode* Last() const { return GetItem(Count() - 1); }

  // cbGrayed when some items read Checked and some do not, cbChecked when all do, else cbUnchecked
  // (also for an empty list). A grayed node does not read Checked.
  TCheckBoxState CheckState() const;
  // Nothing for cbGrayed or an empty list; otherwise, inside one update of the engine, every item
  // that shows a check mark is checked or unchecked, from the last to the first.
  void SetCheckState(TCheckBoxState AValue);
  void GetCheckUncheckInfo(int32_t& ACheckedCount, int32_t& AUncheckedCount) const;
  // Stops at the first item that makes both true.
  void GetCheckUncheckInfo(bool& AHasChecked, bool& AHasUnchecked) const;
  // ANode lies below one of the items (loaded children only).
  bool IsChild(TZRLTreeListNode* ANode) const;

  // Calls ACall for every node in the list now that is still in it at its turn, from the first to
  // the last (WalkBackward: from the last); a node that leaves the list before its turn is not
  // called, one added meanwhile waits for the next walk. The callee may free nodes of the list, the
  // list itself or its owner: the walk reads nothing of them afterwards.
  void Walk(const TZRLTreeListNodeForEachFunc& ACall);
  void WalkBackward(const TZRLTreeListNodeForEachFunc& ACall);
  // The same while ACall answers true; false when a call stopped it.
  bool WalkWhile(const TZRLTreeListNodeFilterFunc& ACall);

 protected:
  void Notify(void* APtr, TListNotification AAction) override;

 private:
  friend class TZRLTreeListNode;
  class TWalk;
  // Takes ANode out without anything reported as deleted, searching from the end; false when it is
  // not listed.
  bool ExtractFromEnd(TZRLTreeListNode* ANode);

  TWalk* FWalks = nullptr;  // the innermost walk over the list, linked to the others
};

// ---- Nodes -----------------------------------------------------------------------------------------

class TZRLTreeListNode : public TZRLUnknownObject,
                         public virtual IZRLTreeNodeLink,
                         public virtual IZRLSelectableObject,
                         public virtual IZRLObjectLinksSupport,
                         public virtual IZRLExpandableObject,
                         public virtual IZRLCheckableObject {
  ZRL_CLASS(TZRLTreeListNode, TZRLUnknownObject)

 public:
  // A node class is made with the engine it belongs to.
  using FactorySignature = TFactorySignature<IZRLTreeList*>;

  // Check mark enabled, no image, sort data -1.
  explicit TZRLTreeListNode(IZRLTreeList* ATreeList);
  ~TZRLTreeListNode() override;
  // Tells the engine first (NodeRemoving), leaves the parent and the group when the engine has not
  // taken it out, releases the object links, then clears the node: its children go last to first.
  void BeforeDestruction() override;

  // A node of AClass (TZRLTreeListNode or a descendant) for ATreeList: the virtual constructor.
  // EInvalidCast for another class, EInvalidOperation for an abstract one.
  static TOwned<TZRLTreeListNode> Create(TZRLTreeListNodeClass AClass, IZRLTreeList* ATreeList);
  // Nodes live in the node pool (ZRL.UI.Controls.TreeList.NodePool.h), packed side by side apart
  // from their values, so that a walk over a long tree reads memory in order. Under AddressSanitizer
  // each node is a heap block of its own, so that a freed node read again, or one never freed, is
  // still caught.
  static void* operator new(size_t ASize);
  static void operator delete(void* ANode, size_t ASize) noexcept;

  // Own interfaces first, then the content cell that shows the node (the engine's answer).
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override;

  // A new child at the end, made by the engine; the second form adds the values to it.
  TZRLTreeListNode* AddChild();
  TZRLTreeListNode* AddChild(std::initializer_list<std::u16string_view> AValues);
  // Writes S at index ValuesCount; that index.
  int32_t AddValue(std::u16string_view S);
  // The index of the last value added; -1 for none.
  int32_t AddValues(std::initializer_list<std::u16string_view> AValues);
  // Clears the node, then copies ANode (see DoAssign). Nothing for the node itself; a descendant,
  // which the clearing would free, raises EZRLTreeListException "A node cannot copy its own
  // descendant".
  void Assign(TZRLTreeListNode* ANode);
  // Loads the children on demand: once, when HasChildren was set and there are no children yet.
  void ChildrenNeeded();
  // The children, then the values.
  virtual void Clear();
  // Frees every child, the last first, after the children list left the node.
  virtual void DeleteChildren();
  virtual void DeleteValues() {}
  void ExpandCollapseChildren(bool AExpanded, bool ARecursive);
  // ANode lies below this node, through loaded children only.
  bool IsChild(TZRLTreeListNode* ANode) const;

  // The searches look only at loaded children and never load any: the direct children first, then
  // (when recursive) each child's subtree in order.
  bool Find(TZRLTreeListNode*& ANode, const TZRLTreeListNodeFilterFunc& AFunc, bool ARecursive);
  // A value equal to AValue ignoring case.
  bool Find(TZRLTreeListNode*& ANode, std::u16string_view AValue, int32_t AColumnIndex, bool ARecursive);
  bool Find(TZRLTreeListNode*& ANode, intptr_t ATag, bool ARecursive);
  bool Find(TZRLTreeListNode*& ANode, const void* AData, bool ARecursive);
  TZRLTreeListNode* Find(const void* AData, bool ARecursive);
  TZRLTreeListNode* Find(std::u16string_view AValue, int32_t AColumnIndex, bool ARecursive);
  // AFunc for each loaded child, then, when recursive, ForEach on each child. The callee may add,
  // move and free nodes (see the walks above); nothing happens below children never loaded.
  void ForEach(const TZRLTreeListNodeForEachFunc& AFunc, bool ARecursive);

  // The values. GetValue answers stored text without copying it; an index without a value gives
  // the empty text. Sorting reads them on pool threads, so neither changes anything.
  virtual const UnicodeString& GetValue(int32_t AIndex) const = 0;
  virtual int32_t GetValuesCount() const = 0;
  // ENotSupportedException "<class name>.SetValue" here; nodes that store values override it.
  virtual void SetValue(int32_t AIndex, std::u16string_view S);
  virtual int32_t GetValuesCapacity() const { return 0; }
  virtual void SetValuesCapacity(int32_t /*AValue*/) {}
  const UnicodeString& Caption() const { return GetValue(0); }
  void SetCaption(std::u16string_view AValue) { SetValue(0, AValue); }
  int32_t ValuesCapacity() const { return GetValuesCapacity(); }
  int32_t ValuesCount() const { return GetValuesCount(); }

  // The children: loaded on demand by every read.
  TZRLTreeListNode* GetChildren(int32_t AIndex);
  int32_t ChildrenCount();
  bool ChildrenLoaded() const { return HasChildren() && FSubNodes; }
  // The children list as it is, loading nothing: nullptr until the first child is added or loaded.
  TZRLTreeListNodeList* SubNodes() const noexcept { return FSubNodes.get(); }
  // The children list's check state (cbUnchecked without children); writing it sets every child's.
  TCheckBoxState ChildrenCheckState();
  void SetChildrenCheckState(TCheckBoxState AValue);
  // Set, or children there. Writing it stores the field and tells nobody.
  bool HasChildren() const { return GetHasChildren(); }
  void SetHasChildren(bool AValue) { FHasChildren = AValue; }

  // With AutoCheckParents and loaded children the children's state, else the stored mark.
  TCheckBoxState CheckState();
  bool Checked() { return CheckState() == cbChecked; }
  // Stores the mark (with AutoCheckChildren also into the loaded children's), tells the engine.
  void SetChecked(bool AValue) override;
  bool CheckMarkEnabled() const noexcept { return FCheckMarkEnabled; }
  void SetCheckMarkEnabled(bool AValue);
  void* Data() const noexcept { return FData; }
  void SetData(void* AValue) noexcept { FData = AValue; }
  bool Expanded() const noexcept { return FExpanded; }
  // Expanding loads the children; the rows change when every ancestor up to the root is expanded.
  void SetExpanded(bool AValue) override;
  TZRLTreeListGroup* Group() const noexcept { return FGroup; }
  int32_t ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int32_t AValue);
  // The place among the parent's children; 0 outside them.
  int32_t Index() const;
  // Moves the node among its parent's children; EZRLTreeListException "Index out of range (%d).
  // Must be >= 0 and < %d" for a place outside them. Nothing without a parent.
  void SetIndex(int32_t AValue);
  // No parent, or a child of the root.
  bool IsTopLevel() const noexcept { return !FParent || !FParent->FParent; }
  int32_t Level() const noexcept;
  bool Selected() const noexcept { return FSelected; }
  // The engine may refuse: the node then stays unselected.
  void SetSelected(bool AValue) override;
  intptr_t Tag() const noexcept { return FTag; }
  void SetTag(intptr_t AValue) noexcept { FTag = AValue; }
  TZRLTreeListNode* NextSibling() const;
  TZRLTreeListNode* PrevSibling() const;
  TZRLTreeListNode* Parent() const noexcept { return FParent; }
  // Moves the node to the end of AValue's children (see the ownership rule above). Making it its own
  // parent or a child of one of its descendants raises EZRLTreeListException "Invalid Parent" and
  // changes nothing.
  void SetParent(TZRLTreeListNode* AValue);
  // The first top-level ancestor, or the node itself.
  TZRLTreeListNode* TopLevel() noexcept;
  IZRLTreeList* TreeList() const noexcept { return FTreeList; }
  // The place among the engine's rows; -1 when not shown.
  int32_t AbsoluteVisibleIndex() const;

  // For the engine's grouping: lists the node under AGroup (nullptr: under none).
  void SetGroup(TZRLTreeListGroup* AGroup);
  // The sorter's scratch value.
  int32_t SortData() const noexcept { return FSortData; }
  void SetSortData(int32_t AValue) noexcept { FSortData = AValue; }

  // IZRLTreeNodeLink: the first child (loaded on demand); the group, else the parent.
  TObject* GetChild() override;
  TObject* GetParent() override;
  // IZRLSelectableObject, IZRLExpandableObject, IZRLCheckableObject.
  bool GetSelected() override { return Selected(); }
  bool CanExpand() override { return HasChildren(); }
  bool GetExpanded() override { return Expanded(); }
  bool CanCheck() override { return CheckMarkEnabled(); }
  bool GetChecked() override { return Checked(); }

 protected:
  // Copies Tag, Checked, Expanded, Data, ImageIndex, the values and (loading them) the children,
  // each child assigned from the source's. Not Selected, CheckMarkEnabled, HasChildren or the group.
  virtual void DoAssign(TZRLTreeListNode* ANode);
  virtual bool GetHasChildren() const;

 private:
  friend class TZRLTreeListNodeList;
  // Takes the node out of the list that holds it among its siblings, without a notice.
  void LeaveSiblings();
  // The children list the node is listed in as its parent's child now; nullptr outside it.
  TZRLTreeListNodeList* ParentChildren() const noexcept;

  // The flags side by side: a tree holds one node a row.
  void* FData = nullptr;
  TZRLTreeListGroup* FGroup = nullptr;
  TZRLTreeListNode* FParent = nullptr;
  intptr_t FTag = 0;
  IZRLTreeList* FTreeList;
  TOwned<TZRLTreeListNodeList> FSubNodes;
  // The list that holds the node among its siblings: its parent's children, or the list its parent
  // is deleting.
  TZRLTreeListNodeList* FSiblings = nullptr;
  int32_t FImageIndex = -1;
  int32_t FSortData = -1;
  bool FCheckMarkEnabled = true;
  bool FHasChildren = false;
  bool FSelected = false;
  bool FChecked = false;
  bool FExpanded = false;
};

// The default node: its values are strings it keeps.
class TZRLTreeListStringNode : public TZRLTreeListNode {
  ZRL_CLASS(TZRLTreeListStringNode, TZRLTreeListNode)

 public:
  using TZRLTreeListNode::TZRLTreeListNode;

  const UnicodeString& GetValue(int32_t AIndex) const override;
  int32_t GetValuesCount() const override { return static_cast<int32_t>(FValues.size()); }
  // A negative index and a value equal to the stored one (compared case-sensitively) are ignored;
  // otherwise the values are padded with empty ones up to AIndex, S stored and the engine told.
  void SetValue(int32_t AIndex, std::u16string_view S) override;
  int32_t GetValuesCapacity() const override { return static_cast<int32_t>(FValues.capacity()); }
  void SetValuesCapacity(int32_t AValue) override;
  // Tells the engine (-1) when the node had room for values.
  void DeleteValues() override;

 private:
  // Kept in the node itself rather than in a list object of its own: a tree holds one node a row, so
  // a list object a node would double what making a row allocates. Empty until the first value.
  std::vector<UnicodeString> FValues;
};

// ---- Columns ---------------------------------------------------------------------------------------

class TZRLTreeListColumn : public TZRLCollectionItem {
  ZRL_CLASS(TZRLTreeListColumn, TZRLCollectionItem)
  ZRL_PUBLISHED(TZRLTreeListColumn)

 public:
  using TZRLCollectionItem::TZRLCollectionItem;
  // Sets the defaults (InitializeDefaults), then joins the collection.
  void AfterConstruction() override;
  // From another column: its settings, not its tag, place or sort state; anything else is ignored.
  void Assign(TPersistent* ASource) override;

  // The width follows the content: turning it on clears CanResize.
  bool AutoBestFit() const noexcept { return FAutoBestFit; }
  void SetAutoBestFit(bool AValue);
  // Turns AutoBestFit off.
  bool CanResize() const noexcept { return FCanResize; }
  void SetCanResize(bool AValue);
  const UnicodeString& Caption() const noexcept { return FCaption; }
  void SetCaption(const UnicodeString& AValue);
  TZRLTreeListCompareMode CompareMode() const noexcept { return FCompareMode; }
  void SetCompareMode(TZRLTreeListCompareMode AValue);
  // The place in the drawing order; a written one is clamped to the columns.
  int32_t DrawIndex() const;
  void SetDrawIndex(int32_t AValue);
  int32_t ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int32_t AValue);
  intptr_t Tag() const noexcept { return FTag; }
  void SetTag(intptr_t AValue) noexcept { FTag = AValue; }
  TAlignment TextAlign() const noexcept { return FTextAlign; }
  void SetTextAlign(TAlignment AValue);
  bool TextVisible() const noexcept { return FTextVisible; }
  void SetTextVisible(bool AValue);
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue);
  // In 96-DPI pixels, at least 2; writing it turns AutoBestFit off.
  int32_t Width() const noexcept { return FWidth; }
  void SetWidth(int32_t AValue);

  TZRLTreeListColumns* Columns() const;
  // The places in the engine's group-by and sort-by lists; -1 when absent.
  int32_t GroupByIndex() const;
  int32_t SortByIndex() const;
  // The neighbours in the drawing order.
  TZRLTreeListColumn* NextSibling() const;
  TZRLTreeListColumn* PrevSibling() const;
  TZRLSortDirection SortDirection() const noexcept { return FSortDirection; }
  // For the engine's sorting and the layout loader; tells nobody.
  void SetSortDirection(TZRLSortDirection AValue) noexcept { FSortDirection = AValue; }

  // The width the content needs, when CanResize or AutoBestFit (AutoBestFit stays).
  void ApplyBestFit();
  // The caption from the language file: key "c[<Index>]" of ASection, the caption as default.
  virtual void Localize(std::u16string_view ASection);

  // Published storing rules.
  bool IsCanResizeStored() const { return !FCanResize && !FAutoBestFit; }
  bool IsDrawIndexStored() const { return DrawIndex() != Index(); }
  bool IsWidthStored() const { return FWidth != 100 && !FAutoBestFit; }

 protected:
  virtual void InitializeDefaults();
  // Leaves the sort-by list, then the cells change.
  virtual void VisibleChanged();
  void Changed(TZRLCompoundControlChanges AChanges);

 private:
  IZRLTreeList* TreeList() const;
  // Stores the width clamped to at least 2, cckLayout when it changed.
  void StoreWidth(int32_t AValue);

  bool FAutoBestFit = false;
  bool FCanResize = true;
  UnicodeString FCaption;
  TZRLTreeListCompareMode FCompareMode = tlcmSmart;
  int32_t FImageIndex = -1;
  intptr_t FTag = 0;
  TAlignment FTextAlign = taLeftJustify;
  bool FTextVisible = true;
  bool FVisible = true;
  int32_t FWidth = 100;
  TZRLSortDirection FSortDirection = sdDefault;
};

// Columns, not owned.
class TZRLTreeListColumnList : public TZRLObjectList<TZRLTreeListColumn> {
  ZRL_CLASS(TZRLTreeListColumnList, TZRLObjectList<TZRLTreeListColumn>)

 public:
  TZRLTreeListColumnList() : TZRLObjectList(false) {}
  bool IsValidIndex(int32_t AIndex) const noexcept { return IsValid(AIndex); }
};

// The column layout saved in the settings: 7 bytes a column, in collection order, no header:
//   byte 0     DrawIndex (its low 8 bits)
//   byte 1     SortDirection's ordinal minus 1, modulo 256: 255 sdDefault, 0 sdAscending, 1 sdDescending
//   bytes 2-3  SortByIndex, signed 16 bits, little-endian (-1: the column does not sort)
//   byte 4     Visible: 1 shown, 0 hidden
//   bytes 5-6  Width (its low 16 bits), unsigned, little-endian
inline constexpr int32_t zrTreeListColumnLayoutRecordSize = 7;

class TZRLTreeListColumns : public TCollection {
  ZRL_CLASS(TZRLTreeListColumns, TCollection)

 public:
  // The engine heads the collection's name path.
  explicit TZRLTreeListColumns(IZRLTreeList* AOwner);
  ~TZRLTreeListColumns() override;

  using TCollection::Add;
  // A new column with that caption.
  TZRLTreeListColumn* Add(const UnicodeString& AText);
  // Every column's best fit, or only those with AutoBestFit.
  void ApplyBestFit(bool AAuto);
  // The first column whose caption equals ACaption ignoring case; nullptr when none.
  TZRLTreeListColumn* FindByCaption(std::u16string_view ACaption) const;
  TZRLTreeListColumn* First() const { return GetItem(0); }
  TZRLTreeListColumn* Last() const { return GetItem(Count() - 1); }
  TZRLTreeListColumn* GetItem(int32_t AIndex) const { return static_cast<TZRLTreeListColumn*>(Items(AIndex)); }
  void SetItem(int32_t AIndex, TZRLTreeListColumn* AValue) { TCollection::SetItem(AIndex, AValue); }
  TZRLTreeListColumn* GetDrawingItem(int32_t AIndex) const { return FDrawingItems->GetItem(AIndex); }
  const TZRLTreeListColumnList* DrawingItems() const noexcept { return FDrawingItems.get(); }
  bool IsValid(TZRLTreeListColumn* AColumn) const { return AColumn && FDrawingItems->Contains(AColumn); }
  bool IsValid(int32_t AIndex) const noexcept { return AIndex >= 0 && AIndex < Count(); }
  void Localize(std::u16string_view ASection);
  int32_t VisibleCount() const;
  IZRLTreeList* TreeList() const noexcept { return FTreeList; }

  // The engine's update lock, in place of a counter of the collection's own: every change reaches
  // the engine at once and the engine batches them.
  void BeginUpdate() override;
  void EndUpdate() override;

  // The layout records of every column.
  void ConfigSave(TStream* AStream) const;
  // Reads one record per column, in collection order, as far as the stream holds whole records.
  // What a record holds out of range is left out, the column keeps it as it was; nothing is read
  // past the stream's end and nothing raises for what the stream holds.
  void ConfigLoad(TStream* AStream);
  // As the hexadecimal stream value of key AItem in ASection. Loading a missing key changes nothing.
  void ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection, std::u16string_view AItem) const;
  void ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection, std::u16string_view AItem);

 protected:
  TCollectionItemClass GetItemClass() const override;
  void Notify(TCollectionItem* AItem, TCollectionNotification AAction) override;
  // One column changed: cckLayout; the collection as a whole: cckStructure.
  void Update(TCollectionItem* AItem) override;

 private:
  friend class TZRLTreeListColumn;
  IZRLTreeList* FTreeList;
  TOwned<TZRLTreeListColumnList> FDrawingItems;
};

// ---- Groups ----------------------------------------------------------------------------------------

class TZRLTreeListGroup : public TZRLUnknownPersistent,
                          public virtual IZRLTreeNodeLink,
                          public virtual IZRLSelectableObject,
                          public virtual IZRLExpandableObject,
                          public virtual IZRLCheckableObject,
                          public virtual IZRLObjectLinksSupport {
  ZRL_CLASS(TZRLTreeListGroup, TZRLUnknownPersistent)
  ZRL_PUBLISHED(TZRLTreeListGroup)

 public:
  TZRLTreeListGroup(const UnicodeString& ACaption, TZRLTreeListGroups* AOwner);
  ~TZRLTreeListGroup() override;
  // Tells the engine, releases the object links, then lets the links go.
  void BeforeDestruction() override;
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override;

  const UnicodeString& Caption() const noexcept { return FCaption; }
  // The links' check state; writing sets every linked node that shows a check mark (not cbGrayed).
  TCheckBoxState CheckBoxState() const { return FLinks->CheckState(); }
  void SetCheckBoxState(TCheckBoxState AValue) { FLinks->SetCheckState(AValue); }
  bool Expanded() const noexcept { return FExpanded; }
  void SetExpanded(bool AValue) override;
  int32_t Index() const;
  // Every linked node selected, and through expanded nodes every descendant; true without links.
  bool Selected() const;
  void SetSelected(bool AValue) override;
  TZRLTreeListNodeList* Links() const noexcept { return FLinks.get(); }
  TZRLTreeListGroup* NextSibling() const;
  TZRLTreeListGroup* PrevSibling() const;
  int32_t SortData() const noexcept { return FSortData; }

  TObject* GetChild() override;
  TObject* GetParent() override { return nullptr; }
  bool GetSelected() override { return Selected(); }
  bool CanExpand() override { return true; }
  bool GetExpanded() override { return Expanded(); }
  bool CanCheck() override { return true; }
  bool GetChecked() override { return CheckBoxState() == cbChecked; }
  void SetChecked(bool AValue) override { SetCheckBoxState(AValue ? cbChecked : cbUnchecked); }

 private:
  friend class TZRLTreeListGroups;
  IZRLTreeList* TreeList() const;

  UnicodeString FCaption;
  TOwned<TZRLTreeListNodeList> FLinks;
  TZRLTreeListGroups* FOwner;
  bool FExpanded = true;
  int32_t FSortData = 0;
};

// Whether a hit object is a group's row: hit tests answer nodes, groups and columns alike.
inline bool zrIsTreeListGroup(const TObject* AObject) {
  return AObject && AObject->InheritsFrom(TZRLTreeListGroup::StaticClass());
}

// Orders groups by their sort data, ascending.
class TZRLTreeListGroupSortDataComparer : public TComparer<TZRLTreeListGroup*> {
  ZRL_CLASS(TZRLTreeListGroupSortDataComparer, TComparer<TZRLTreeListGroup*>)

 public:
  int32_t Compare(TZRLTreeListGroup* const& ALeft, TZRLTreeListGroup* const& ARight) override;
};

// The groups, owned, found by caption (case-sensitive).
class TZRLTreeListGroups : public TZRLObjectList<TZRLTreeListGroup> {
  ZRL_CLASS(TZRLTreeListGroups, TZRLObjectList<TZRLTreeListGroup>)

 public:
  explicit TZRLTreeListGroups(IZRLTreeList* ATreeList);

  // The group of that caption, made and appended when there is none.
  TZRLTreeListGroup* Add(const UnicodeString& ACaption);
  TZRLTreeListGroup* Find(const UnicodeString& ACaption) const;
  // Empties every group's links; the groups stay.
  void ClearLinks();
  // Every group's Expanded, from the last to the first, inside one update of the engine.
  void SetExpanded(bool AValue);
  void Sort(const IRef<IComparer<TZRLTreeListGroup*>>& AComparer);
  // In the order of each group's first linked node; groups without links last.
  void SortByNodeIndex();
  // Frees the groups without links.
  void Validate();
  IZRLTreeList* TreeList() const noexcept { return FTreeList; }

 protected:
  virtual TOwned<TZRLTreeListGroup> CreateGroup(const UnicodeString& ACaption);
  using TZRLObjectList<TZRLTreeListGroup>::Notify;
  // Keeps the caption index in step.
  void Notify(TZRLTreeListGroup* const& AItem, TCollectionNotification AAction) override;

 private:
  IZRLTreeList* FTreeList;
  TOwned<TZRLDictionary<UnicodeString, TZRLTreeListGroup*>> FIndex;
};
