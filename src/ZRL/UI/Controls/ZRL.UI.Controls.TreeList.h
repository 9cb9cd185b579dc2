#pragma once
// The tree list control that forms place: a compound control whose content is the tree list's
// engine (TZRLTreeListSubClass). TZRLCustomTreeList forwards its surface to the engine;
// TZRLTreeList publishes the engine's options, styles and events. Every published property and
// event is the engine's own: reading and writing reach the engine's field of that name, and the
// events' Sender is the engine.
//
// Focus: a click takes the focus only when neither the control nor a window inside it (an open
// in-place editor) has it; the control claims the arrow keys and characters from the dialog's
// navigation (129), so Tab and Enter keep their dialog meaning. Touch panning is not offered: the
// X11 core input has no gestures.

#include <cstdint>
#include <string_view>

#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.h"

class TZRLIniFile;

// The getter and setter of a published event kept in the engine.
#define ZRL_TREE_LIST_EVENT(AType, AName)                                    \
  const AType& AName() const noexcept { return SubClass()->AName; }         \
  void Set##AName(const AType& AValue) noexcept { SubClass()->AName = AValue; }

class TZRLCustomTreeList : public TZRLCompoundControl, public virtual IZRLFocusableControl2 {
  ZRL_CLASS(TZRLCustomTreeList, TZRLCompoundControl)

 public:
  // The answer to the dialog's key question: the arrows and the characters.
  static constexpr LRESULT kDialogCode = DLGC_WANTARROWS | DLGC_WANTCHARS;

  // Takes the focus on a click and in the tab order.
  explicit TZRLCustomTreeList(TComponent* AOwner);
  ~TZRLCustomTreeList() override;

  // ---- Forwarded to the engine ----
  void Clear() { SubClass()->Clear(); }
  void DeleteSelected() { SubClass()->DeleteSelected(); }
  // The control or an open in-place editor reporting it has the focus; False without an engine.
  bool Focused() const override;
  // The hit object at the point (client): a node, a group, a column or nil.
  TObject* ObjectAtPos(int32_t X, int32_t Y);
  void ReloadData() { SubClass()->ReloadData(); }
  // Editing of the focused node in AColumn; nothing without a focused node.
  void StartEditing(TZRLTreeListColumn* AColumn = nullptr);
  void ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection, std::u16string_view AItem) {
    SubClass()->ConfigLoad(AConfig, ASection, AItem);
  }
  void ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection, std::u16string_view AItem) {
    SubClass()->ConfigSave(AConfig, ASection, AItem);
  }
  // The root's first child focused, when it has children.
  void MakeFirstVisibleFocused();
  void MakeTop(TZRLTreeListNode* ANode) { SubClass()->MakeTop(ANode); }
  void MakeVisible(TZRLTreeListNode* ANode) { SubClass()->MakeVisible(ANode); }
  void GroupBy(TZRLTreeListColumn* AColumn, bool AResetPrevSortingParams = true) {
    SubClass()->GroupBy(AColumn, AResetPrevSortingParams);
  }
  void Regroup() { SubClass()->Regroup(); }
  void ResetGrouppingParams() { SubClass()->ResetGrouppingParams(); }
  void ResetSortingParams() { SubClass()->ResetSortingParams(); }
  void Resort() { SubClass()->Resort(); }
  void Sort(const TZRLTreeListNodeCompareEvent& ACustomSortProc) { SubClass()->Sort(ACustomSortProc); }
  void SortBy(TZRLTreeListColumn* AColumn, TZRLSortDirection ADirection, bool AResetPrevSortingParams) {
    SubClass()->SortBy(AColumn, ADirection, AResetPrevSortingParams);
  }
  // A header click's cycle (see the engine).
  void SortBy(TZRLTreeListColumn* AColumn, bool AResetPrevSortingParams = true) {
    SubClass()->SortBy(AColumn, AResetPrevSortingParams);
  }
  // A direction without the reset argument would convert to it and pick the click form.
  void SortBy(TZRLTreeListColumn* AColumn, TZRLSortDirection ADirection) = delete;
  UnicodeString GetPath() { return SubClass()->GetPath(SubClass()->FocusedNode()); }
  UnicodeString GetPath(TZRLTreeListNode* ANode) { return SubClass()->GetPath(ANode); }
  void SetPath(const UnicodeString& APath) { SubClass()->SetPath(APath); }
  void SelectAll() { SubClass()->SelectAll(); }
  void SelectNone() { SubClass()->SelectNone(); }
  TZRLTreeListGroup* GetGroup(int32_t AIndex) const { return SubClass()->GetGroup(AIndex); }
  TZRLTreeListNode* GetSelected(int32_t AIndex) const { return SubClass()->GetSelected(AIndex); }

  // ---- IZRLFocusableControl2 ----
  // The root's first child focused, then the keyboard focus.
  void TakeFocus() override;

  TZRLTreeListNodeList* AbsoluteVisibleNodes() const { return SubClass()->AbsoluteVisibleNodes(); }
  TZRLTreeListSubClassEditingController* EditingController() const { return SubClass()->EditingController(); }
  TZRLTreeListColumn* FocusedColumn() const { return SubClass()->FocusedColumn(); }
  void SetFocusedColumn(TZRLTreeListColumn* AValue) { SubClass()->SetFocusedColumn(AValue); }
  TZRLTreeListGroup* FocusedGroup() const { return SubClass()->FocusedGroup(); }
  void SetFocusedGroup(TZRLTreeListGroup* AValue) { SubClass()->SetFocusedGroup(AValue); }
  TZRLTreeListNode* FocusedNode() const { return SubClass()->FocusedNode(); }
  void SetFocusedNode(TZRLTreeListNode* AValue) { SubClass()->SetFocusedNode(AValue); }
  void* FocusedNodeData() const { return SubClass()->FocusedNodeData(); }
  // The node the root's recursive Find by data meets first; no focus when none holds it.
  void SetFocusedNodeData(void* AValue) { SubClass()->SetFocusedNodeData(AValue); }
  int32_t GroupCount() const { return SubClass()->GroupCount(); }
  bool HasSelection() const { return SubClass()->HasSelection(); }
  TZRLTreeListSubClassHitTest* HitTest() const;
  TZRLTreeListNode* RootNode() const { return SubClass()->RootNode(); }
  TCheckBoxState SelectedCheckState() const { return SubClass()->SelectedCheckState(); }
  int32_t SelectedCount() const { return SubClass()->SelectedCount(); }
  TZRLTreeListSubClass* SubClass() const noexcept {
    return static_cast<TZRLTreeListSubClass*>(TZRLCompoundControl::SubClass());
  }
  int32_t ViewportX() const { return SubClass()->ViewportX(); }
  void SetViewportX(int32_t AValue) { SubClass()->SetViewportX(AValue); }
  int32_t ViewportY() const { return SubClass()->ViewportY(); }
  void SetViewportY(int32_t AValue) { SubClass()->SetViewportY(AValue); }
  TZRLVisibleScrollBars VisibleScrolls() const;

  // Semi-transparent when the style's background colour lets something through.
  TZRLBackgroundStyle GetBackgroundStyle() override;

 protected:
  TOwned<TZRLCompoundControlSubClass> CreateSubClass() override;
  // Not while a window inside the control (an in-place editor) has the focus.
  void DoFocusOnClick() override;
  void WndProc(TMessage& AMessage) override;
};

class TZRLTreeList : public TZRLCustomTreeList {
  ZRL_CLASS(TZRLTreeList, TZRLCustomTreeList)
  ZRL_PUBLISHED(TZRLTreeList)

 public:
  using TZRLCustomTreeList::TZRLCustomTreeList;

  TZRLTreeListColumns* Columns() const { return SubClass()->Columns(); }
  void SetColumns(TZRLTreeListColumns* AValue) { SubClass()->SetColumns(AValue); }
  TZRLTreeListOptionsBehavior* OptionsBehavior() const { return SubClass()->OptionsBehavior(); }
  void SetOptionsBehavior(TZRLTreeListOptionsBehavior* AValue) { SubClass()->SetOptionsBehavior(AValue); }
  TZRLTreeListOptionsCustomizing* OptionsCustomizing() const { return SubClass()->OptionsCustomizing(); }
  void SetOptionsCustomizing(TZRLTreeListOptionsCustomizing* AValue) { SubClass()->SetOptionsCustomizing(AValue); }
  TZRLTreeListOptionsSelection* OptionsSelection() const { return SubClass()->OptionsSelection(); }
  void SetOptionsSelection(TZRLTreeListOptionsSelection* AValue) { SubClass()->SetOptionsSelection(AValue); }
  TZRLTreeListOptionsView* OptionsView() const { return SubClass()->OptionsView(); }
  void SetOptionsView(TZRLTreeListOptionsView* AValue) { SubClass()->SetOptionsView(AValue); }
  TZRLStyleTreeList* Style() const { return SubClass()->Style(); }
  void SetStyle(TZRLStyleTreeList* AValue) { SubClass()->SetStyle(AValue); }
  TZRLStyleEdit* StyleInplaceEdit() const { return SubClass()->StyleInplaceEdit(); }
  void SetStyleInplaceEdit(TZRLStyleEdit* AValue) { SubClass()->SetStyleInplaceEdit(AValue); }
  TZRLStyleEditButton* StyleInplaceEditButton() const { return SubClass()->StyleInplaceEditButton(); }
  void SetStyleInplaceEditButton(TZRLStyleEditButton* AValue) { SubClass()->SetStyleInplaceEditButton(AValue); }

  // Published first: a form sets the node class before anything makes nodes.
  const TZRLTreeListGetNodeClassEvent& OnGetNodeClass() const noexcept { return SubClass()->OnGetNodeClass(); }
  void SetOnGetNodeClass(const TZRLTreeListGetNodeClassEvent& AValue) { SubClass()->SetOnGetNodeClass(AValue); }
  ZRL_TREE_LIST_EVENT(TZRLTreeListConfirmationEvent, OnCanDeleteSelected)
  ZRL_TREE_LIST_EVENT(TZRLTreeListColumnClickEvent, OnColumnClick)
  ZRL_TREE_LIST_EVENT(TZRLTreeListNodeCompareEvent, OnCompare)
  ZRL_TREE_LIST_EVENT(TZRLCustomDrawEvent, OnCustomDrawColumnBar)
  ZRL_TREE_LIST_EVENT(TZRLTreeListCustomDrawNodeEvent, OnCustomDrawNode)
  ZRL_TREE_LIST_EVENT(TZRLTreeListCustomDrawNodeCellEvent, OnCustomDrawNodeCell)
  ZRL_TREE_LIST_EVENT(TZRLTreeListCustomDrawNodeCellValueEvent, OnCustomDrawNodeCellValue)
  ZRL_TREE_LIST_EVENT(TNotifyEvent, OnDragSorting)
  ZRL_TREE_LIST_EVENT(TZRLTreeListDragSortingNodeDrop, OnDragSortingNodeDrop)
  ZRL_TREE_LIST_EVENT(TZRLTreeListDragSortingNodeOver, OnDragSortingNodeOver)
  ZRL_TREE_LIST_EVENT(TZRLTreeListDropEvent, OnDrop)
  ZRL_TREE_LIST_EVENT(TZRLTreeListDropOverEvent, OnDropOver)
  ZRL_TREE_LIST_EVENT(TZRLTreeListEditCreateEvent, OnEditCreate)
  ZRL_TREE_LIST_EVENT(TZRLTreeListEditedEvent, OnEdited)
  ZRL_TREE_LIST_EVENT(TZRLTreeListEditingEvent, OnEditing)
  ZRL_TREE_LIST_EVENT(TZRLTreeListEditInitializeEvent, OnEditInitialize)
  ZRL_TREE_LIST_EVENT(TKeyEvent, OnEditKeyDown)
  ZRL_TREE_LIST_EVENT(TNotifyEvent, OnFocusedColumnChanged)
  ZRL_TREE_LIST_EVENT(TNotifyEvent, OnFocusedNodeChanged)
  ZRL_TREE_LIST_EVENT(TZRLTreeListGetNodeBackgroundEvent, OnGetNodeBackground)
  ZRL_TREE_LIST_EVENT(TZRLTreeListGetNodeCellDisplayTextEvent, OnGetNodeCellDisplayText)
  ZRL_TREE_LIST_EVENT(TZRLTreeListGetNodeCellStyleEvent, OnGetNodeCellStyle)
  ZRL_TREE_LIST_EVENT(TZRLTreeListNodeEvent, OnGetNodeChildren)
  ZRL_TREE_LIST_EVENT(TZRLTreeListGetNodeGroupEvent, OnGetNodeGroup)
  ZRL_TREE_LIST_EVENT(TZRLTreeListGetNodeHeightEvent, OnGetNodeHeight)
  ZRL_TREE_LIST_EVENT(TZRLTreeListNodeEvent, OnNodeChecked)
  ZRL_TREE_LIST_EVENT(TZRLTreeListNodeEvent, OnNodeDblClicked)
  ZRL_TREE_LIST_EVENT(TZRLTreeListNodeEvent, OnNodeDeleted)
  ZRL_TREE_LIST_EVENT(TNotifyEvent, OnSelectionChanged)
  ZRL_TREE_LIST_EVENT(TNotifyEvent, OnSorted)
  ZRL_TREE_LIST_EVENT(TNotifyEvent, OnSorting)
  ZRL_TREE_LIST_EVENT(TNotifyEvent, OnSortReset)
  // A second name of OnEditing: one handler under both.
  const TZRLTreeListEditingEvent& OnEditApply() const noexcept { return SubClass()->OnEditing; }
  void SetOnEditApply(const TZRLTreeListEditingEvent& AValue) noexcept { SubClass()->OnEditing = AValue; }
};

#undef ZRL_TREE_LIST_EVENT
