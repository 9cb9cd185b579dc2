/*
 * Connects a tree list control to its engine: the control creates the engine object, then answers
 * focus, hit-test, editing and painting questions by asking it. Most methods go straight through
 * SubClass() with no null check, so they need the engine to exist; Focused() is the exception and
 * tests for it. The hit test is one object held by the engine's controller, refreshed for a point
 * before it is read. The closing table publishes the options, styles and events under the names
 * that forms use.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"

#include "Platform/System/Properties.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

ZRL_IMPLEMENT_CLASS(TZRLCustomTreeList, IZRLFocusableControl2)
ZRL_IMPLEMENT_CLASS(TZRLTreeList)

// ==== TZRLCustomTreeList ====

TZRLCustomTreeList::TZRLCustomTreeList(TComponent* AOwner) : TZRLCompoundControl(AOwner) {
  SetFocusOnClick(true);
  SetTabStop(true);
}

TZRLCustomTreeList::~TZRLCustomTreeList() = default;

// The typed SubClass() accessor casts the base's pointer to TZRLTreeListSubClass without a check,
// so an override has to return that class or a descendant of it.
TOwned<TZRLCompoundControlSubClass> TZRLCustomTreeList::CreateSubClass() {
  return MakeOwned<TZRLTreeListSubClass>(this);
}

bool TZRLCustomTreeList::Focused() const {
  // Has to come first, because the editor lookup below dereferences the engine.
  if (!TZRLCompoundControl::SubClass()) return false;
  if (TZRLCompoundControl::Focused()) return true;
  TComponent* edit = SubClass()->EditingController()->Edit();
  // With no editor open, edit is null and the interface reference stays empty. An editor that does
  // not support IZRLInplaceControl also counts as not focused.
  const IRef<IZRLInplaceControl> inplace = edit ? Supports<IZRLInplaceControl>(edit) : IRef<IZRLInplaceControl>();
  return inplace && inplace->Focused();
}

TObject* TZRLCustomTreeList::ObjectAtPos(int32_t X, int32_t Y) {
  // Moves the shared hit test to this point; without it the answer would belong to whichever point
  // was tested last. HitTest() returns the same object but does no such update.
  UpdateHitTest(X, Y);
  return SubClass()->Controller()->HitTest()->HitObject();
}

void TZRLCustomTreeList::StartEditing(TZRLTreeListColumn* AColumn) {
  if (TZRLTreeListNode* node = SubClass()->FocusedNode()) SubClass()->StartEditing(node, AColumn);
}

void TZRLCustomTreeList::MakeFirstVisibleFocused() {
  TZRLTreeListNode* root = SubClass()->RootNode();
  // The count check keeps First() from being called on an empty list; a root without children
  // leaves the focused node as it was.
  if (root->ChildrenCount() > 0) SubClass()->SetFocusedNode(root->SubNodes()->First());
}

void TZRLCustomTreeList::TakeFocus() {
  // Replaces an already focused node too: if the fifth node was focused, the root's first child is
  // focused afterwards.
  MakeFirstVisibleFocused();
  SetFocus();
}

TZRLTreeListSubClassHitTest* TZRLCustomTreeList::HitTest() const {
  return static_cast<TZRLTreeListSubClassHitTest*>(SubClass()->Controller()->HitTest());
}

TZRLVisibleScrollBars TZRLCustomTreeList::VisibleScrolls() const {
  return SubClass()->ContentViewInfo()->VisibleScrollBars();
}

TZRLBackgroundStyle TZRLCustomTreeList::GetBackgroundStyle() {
  const TAlphaColor background = SubClass()->Style()->BackgroundColor()->GetValue();
  // An invalid colour counts as opaque, whatever its alpha. A valid one with alpha 128 gives
  // bsSemiTransparent, and one with alpha 255 gives bsOpaque.
  return TAlphaColorHelper::IsValid(background) && TAlphaColorHelper::GetAlpha(background) < 255 ? bsSemiTransparent
                                                                                                 : bsOpaque;
}

void TZRLCustomTreeList::DoFocusOnClick() {
  // The control's own focus, or an in-place editor inside it, stays as it is.
  if (!TZRLCompoundControl::Focused()) TZRLCompoundControl::DoFocusOnClick();
}

void TZRLCustomTreeList::WndProc(TMessage& AMessage) {
  if (AMessage.Msg == WM_GETDLGCODE) {
    // The value is 1 for arrows plus 128 for characters; the Tab bit, 2, stays clear. Returning
    // here keeps the base handler from replacing the result.
    AMessage.Result = kDialogCode;
    return;
  }
  TZRLCompoundControl::WndProc(AMessage);
}

// ==== TZRLTreeList ====

void TZRLTreeList::PublishProperties(TClassPublisher<TZRLTreeList>& P) {
  using C = TZRLTreeList;
  P.Event<TZRLTreeListGetNodeClassEvent>(u"OnGetNodeClass");
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"StyleHint", &C::StyleHint, &C::SetStyleHint);
  P.Property(u"StyleScrollBox", &C::StyleScrollBox, &C::SetStyleScrollBox);
  P.Property(u"Columns", &C::Columns, &C::SetColumns);
  P.Property(u"OptionsBehavior", &C::OptionsBehavior, &C::SetOptionsBehavior);
  P.Property(u"OptionsCustomizing", &C::OptionsCustomizing, &C::SetOptionsCustomizing);
  P.Property(u"OptionsSelection", &C::OptionsSelection, &C::SetOptionsSelection);
  P.Property(u"OptionsView", &C::OptionsView, &C::SetOptionsView);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Property(u"StyleInplaceEdit", &C::StyleInplaceEdit, &C::SetStyleInplaceEdit);
  P.Property(u"StyleInplaceEditButton", &C::StyleInplaceEditButton, &C::SetStyleInplaceEditButton);
  // This event and the next five, up to OnUpdateState, have no accessors in the tree list classes,
  // unlike the events after them.
  P.Event<TNotifyEvent>(u"OnCalculated");
  P.Event<TZRLCompoundControlDropSourceDataEvent>(u"OnDropSourceData");
  P.Event<TZRLCompoundControlDropSourceFinishEvent>(u"OnDropSourceFinish");
  P.Event<TZRLCompoundControlDropSourceStartEvent>(u"OnDropSourceStart");
  P.Event<TZRLCompoundControlGetCursorEvent>(u"OnGetCursor");
  P.Event<TNotifyEvent>(u"OnUpdateState");
  P.Event<TZRLTreeListConfirmationEvent>(u"OnCanDeleteSelected");
  P.Event<TZRLTreeListColumnClickEvent>(u"OnColumnClick");
  P.Event<TZRLTreeListNodeCompareEvent>(u"OnCompare");
  P.Event<TZRLCustomDrawEvent>(u"OnCustomDrawColumnBar");
  P.Event<TZRLTreeListCustomDrawNodeEvent>(u"OnCustomDrawNode");
  P.Event<TZRLTreeListCustomDrawNodeCellEvent>(u"OnCustomDrawNodeCell");
  P.Event<TZRLTreeListCustomDrawNodeCellValueEvent>(u"OnCustomDrawNodeCellValue");
  P.Event<TNotifyEvent>(u"OnDragSorting");
  P.Event<TZRLTreeListDragSortingNodeDrop>(u"OnDragSortingNodeDrop");
  P.Event<TZRLTreeListDragSortingNodeOver>(u"OnDragSortingNodeOver");
  P.Event<TZRLTreeListDropEvent>(u"OnDrop");
  P.Event<TZRLTreeListDropOverEvent>(u"OnDropOver");
  // Shares the engine's OnEditing field with the OnEditing entry below, so assigning either name
  // replaces the handler seen under both, and clearing one clears the other.
  P.Event<TZRLTreeListEditingEvent>(u"OnEditApply");
  P.Event<TZRLTreeListEditCreateEvent>(u"OnEditCreate");
  P.Event<TZRLTreeListEditedEvent>(u"OnEdited");
  P.Event<TZRLTreeListEditingEvent>(u"OnEditing");
  P.Event<TZRLTreeListEditInitializeEvent>(u"OnEditInitialize");
  P.Event<TKeyEvent>(u"OnEditKeyDown");
  P.Event<TNotifyEvent>(u"OnFocusedColumnChanged");
  P.Event<TNotifyEvent>(u"OnFocusedNodeChanged");
  P.Event<TZRLTreeListGetNodeBackgroundEvent>(u"OnGetNodeBackground");
  P.Event<TZRLTreeListGetNodeCellDisplayTextEvent>(u"OnGetNodeCellDisplayText");
  P.Event<TZRLTreeListGetNodeCellStyleEvent>(u"OnGetNodeCellStyle");
  P.Event<TZRLTreeListNodeEvent>(u"OnGetNodeChildren");
  P.Event<TZRLTreeListGetNodeGroupEvent>(u"OnGetNodeGroup");
  P.Event<TZRLTreeListGetNodeHeightEvent>(u"OnGetNodeHeight");
  P.Event<TZRLTreeListNodeEvent>(u"OnNodeChecked");
  P.Event<TZRLTreeListNodeEvent>(u"OnNodeDblClicked");
  P.Event<TZRLTreeListNodeEvent>(u"OnNodeDeleted");
  P.Event<TNotifyEvent>(u"OnSelectionChanged");
  P.Event<TNotifyEvent>(u"OnSorted");
  P.Event<TNotifyEvent>(u"OnSorting");
  P.Event<TNotifyEvent>(u"OnSortReset");
}
