// The tree list control: what it publishes reaches the engine, its focus rules and its dialog code.

#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "Platform/Controls/Edits.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"

namespace {

// An in-place control that says whether it has the focus as the test tells it.
class TFakeInplaceControl : public TComponent, public virtual IZRLInplaceControl {
  ZRL_CLASS(TFakeInplaceControl, TComponent)

 public:
  using TComponent::TComponent;
  // Written directly by the test and returned by Focused, so no real window or focus change is
  // needed.
  bool HasFocus = false;
  void InplaceGetValue(UnicodeString& /*AValue*/) override {}
  bool Focused() const override { return HasFocus; }
  void InplaceSetFocus() override {}
  void InplaceSetValue(std::u16string_view /*AValue*/) override {}
};

// An editing controller whose open editor the test sets.
class TFakeEditingController : public TZRLTreeListSubClassEditingController {
  ZRL_CLASS(TFakeEditingController, TZRLTreeListSubClassEditingController)

 public:
  using TZRLTreeListSubClassEditingController::TZRLTreeListSubClassEditingController;
  // Sets the inherited editor field directly, without going through the start of an edit. Null
  // closes it again.
  void Open(TComponent* AEdit) { FEdit = AEdit; }
};

// Exists to put the fake controller in place: the tree list creates this engine, and the engine
// creates the controller through the override below.
class TFakeEditingEngine : public TZRLTreeListSubClass {
  ZRL_CLASS(TFakeEditingEngine, TZRLTreeListSubClass)

 public:
  using TZRLTreeListSubClass::TZRLTreeListSubClass;

 protected:
  TOwned<TZRLTreeListSubClassEditingController> CreateEditingController() override {
    return MakeOwned<TFakeEditingController>(this);
  }
};

class TFakeEditingTreeList : public TZRLTreeList {
  ZRL_CLASS(TFakeEditingTreeList, TZRLTreeList)

 public:
  using TZRLTreeList::TZRLTreeList;
  // The cast holds because CreateSubClass always makes the fake engine here, and that engine makes
  // only the fake controller.
  TFakeEditingController* Editing() const { return static_cast<TFakeEditingController*>(EditingController()); }

 protected:
  TOwned<TZRLCompoundControlSubClass> CreateSubClass() override { return MakeOwned<TFakeEditingEngine>(this); }
};

}  // namespace

// The registrations stand outside the unnamed namespace, yet can name its classes because they are
// in the same source file.
ZRL_IMPLEMENT_CLASS(TFakeInplaceControl, IZRLInplaceControl)
ZRL_IMPLEMENT_CLASS(TFakeEditingController)
ZRL_IMPLEMENT_CLASS(TFakeEditingEngine)
ZRL_IMPLEMENT_CLASS(TFakeEditingTreeList)

class TreeListControl : public ControlsFixture {};

TEST_F(TreeListControl, ThePublishedPropertiesAreTheEnginesOwn) {
  TZRLTreeList* tree = Place<TZRLTreeList>(TRect(0, 0, 200, 100));
  TZRLTreeListSubClass* engine = tree->SubClass();
  // Each published name is paired with the engine's object. The comparison is by pointer, so a
  // copy with equal settings would fail.
  const struct {
    const char16_t* Name;
    TObject* Expected;
  } objects[] = {
      {u"Columns", engine->Columns()},
      {u"OptionsBehavior", engine->OptionsBehavior()},
      {u"OptionsCustomizing", engine->OptionsCustomizing()},
      {u"OptionsSelection", engine->OptionsSelection()},
      {u"OptionsView", engine->OptionsView()},
      {u"Style", engine->Style()},
      {u"StyleInplaceEdit", engine->StyleInplaceEdit()},
      {u"StyleInplaceEditButton", engine->StyleInplaceEditButton()},
      {u"StyleHint", engine->StyleHint()},
      {u"StyleScrollBox", engine->StyleScrollBox()},
  };
  for (const auto& o : objects) {
    PPropInfo info = FindPropInfo(tree, o.Name);
    // Stops the test on an unknown name, since the next line needs a valid property.
    ASSERT_TRUE(info) << UTF8Encode(o.Name);
    EXPECT_EQ(GetObjectProp(tree, info), o.Expected) << UTF8Encode(o.Name);
  }
  // Writing through the registry assigns into the engine's object.
  TOwned<TZRLTreeListOptionsView> view = MakeOwned<TZRLTreeListOptionsView>(nullptr);
  view->SetCheckBoxes(true);
  // The settings are copied: the engine keeps its own options object, and the test still owns the
  // one it passed.
  SetObjectProp(tree, FindPropInfo(tree, u"OptionsView"), view.get());
  EXPECT_TRUE(engine->OptionsView()->CheckBoxes());
  EXPECT_EQ(tree->OptionsView(), engine->OptionsView());

  // Only checks that these names are published; where a handler is kept is tested separately.
  for (const char16_t* event :
       {u"OnGetNodeClass", u"OnCanDeleteSelected", u"OnColumnClick", u"OnCompare", u"OnCustomDrawColumnBar",
        u"OnCustomDrawNode", u"OnCustomDrawNodeCell", u"OnCustomDrawNodeCellValue", u"OnDragSorting",
        u"OnDragSortingNodeDrop", u"OnDragSortingNodeOver", u"OnDrop", u"OnDropOver", u"OnEditApply", u"OnEditCreate",
        u"OnEdited", u"OnEditing", u"OnEditInitialize", u"OnEditKeyDown", u"OnFocusedColumnChanged",
        u"OnFocusedNodeChanged", u"OnGetNodeBackground", u"OnGetNodeCellDisplayText", u"OnGetNodeCellStyle",
        u"OnGetNodeChildren", u"OnGetNodeGroup", u"OnGetNodeHeight", u"OnNodeChecked", u"OnNodeDblClicked",
        u"OnNodeDeleted", u"OnSelectionChanged", u"OnSorted", u"OnSorting", u"OnSortReset"})
    EXPECT_TRUE(FindPropInfo(tree, event)) << UTF8Encode(event);
}

TEST_F(TreeListControl, EventsAreKeptInTheEngineAndOnEditApplyIsOnEditing) {
  TZRLTreeList* tree = Place<TZRLTreeList>(TRect(0, 0, 200, 100));
  int32_t calls = 0;
  // Handlers set on the control are called by its engine, so Sender is the engine and not the
  // control. A handler that casts Sender to the tree list would be wrong.
  tree->SetOnNodeChecked(TZRLTreeListNodeEvent::FromCallable([&](TObject* Sender, TZRLTreeListNode*) {
    EXPECT_EQ(Sender, tree->SubClass()) << "the engine sends";
    ++calls;
  }));
  tree->SubClass()->DoNodeChecked(nullptr);
  EXPECT_EQ(calls, 1);

  // The two handlers do the same and are never called; they serve to tell by comparison which one
  // is held.
  const auto apply = TZRLTreeListEditingEvent::FromCallable([](TObject*, int32_t, int32_t, UnicodeString&) {});
  const auto editing = TZRLTreeListEditingEvent::FromCallable([](TObject*, int32_t, int32_t, UnicodeString&) {});
  tree->SetOnEditApply(apply);
  EXPECT_EQ(tree->OnEditing(), apply);
  EXPECT_EQ(tree->SubClass()->OnEditing, apply);
  // Both properties share one place in the engine, so the later write replaces the handler set
  // through the other name.
  tree->SetOnEditing(editing);
  EXPECT_EQ(tree->OnEditApply(), editing);
}

TEST_F(TreeListControl, FocusedNodeDataFocusesWhatFindMeetsFirstAndAnUnknownPointerClearsTheFocus) {
  TZRLTreeList* tree = Place<TZRLTreeList>(TRect(0, 0, 200, 100));
  int shared = 0;
  int other = 0;
  TZRLTreeListNode* a = tree->RootNode()->AddChild({u"a"});
  TZRLTreeListNode* deep = a->AddChild({u"deep"});
  TZRLTreeListNode* b = tree->RootNode()->AddChild({u"b"});
  // The same pointer is put on two nodes to show the search order. Going depth first would meet
  // deep before b, because a was added first.
  deep->SetData(&shared);
  b->SetData(&shared);
  tree->SetFocusedNodeData(&shared);
  EXPECT_EQ(tree->FocusedNode(), b) << "the root's children before deeper levels";
  EXPECT_EQ(tree->FocusedNodeData(), &shared);
  // No node carries this pointer, so the focus is cleared instead of staying on b.
  tree->SetFocusedNodeData(&other);
  EXPECT_EQ(tree->FocusedNode(), nullptr);

  tree->StartEditing();  // no focused node: nothing
  EXPECT_FALSE(tree->EditingController()->IsEditing());
  tree->MakeFirstVisibleFocused();
  EXPECT_EQ(tree->FocusedNode(), a);
  EXPECT_EQ(tree->GetPath(), u"a\\");
}

TEST_F(TreeListControl, FocusedCountsAnOpenInPlaceControlThatHasTheFocus) {
  auto* tree = Place<TFakeEditingTreeList>(TRect(0, 0, 200, 100));
  TFakeInplaceControl inplace(nullptr);
  EXPECT_FALSE(tree->Focused());
  tree->Editing()->Open(&inplace);
  // An open editor is not enough; it must have the focus itself.
  EXPECT_FALSE(tree->Focused());
  inplace.HasFocus = true;
  EXPECT_TRUE(tree->Focused());
  // Also takes the local control out of the controller before it is destroyed at the end of the
  // test.
  tree->Editing()->Open(nullptr);
  EXPECT_FALSE(tree->Focused());
}

TEST_F(TreeListControl, TheDialogGetsArrowsAndCharactersAndAClickLeavesTheFocusInAnInnerEditor) {
  TZRLTreeList* tree = Place<TZRLTreeList>(TRect(0, 0, 200, 100));
  // 129 is DLGC_WANTCHARS (128) plus DLGC_WANTARROWS (1). Tab is not asked for, so it still moves
  // between the dialog's controls.
  EXPECT_EQ(tree->Perform(WM_GETDLGCODE, 0, 0), 129);
  EXPECT_TRUE(tree->TabStop());

  // The tree is passed as the owner and frees the editor, so the test must give up its own hold.
  auto* inner = MakeOwned<TEdit>(tree).release();
  inner->SetParent(tree);
  inner->SetBoundsRect(TRect(100, 60, 180, 80));
  Pump();
  inner->SetFocus();
  Pump();
  ASSERT_TRUE(inner->Focused());
  // The point lies outside the editor, which begins at 100,60, so the click lands on the tree list
  // itself.
  FBackend->Click(tree->ClientToScreen(TPoint(20, 20)));
  Pump();
  EXPECT_TRUE(inner->Focused()) << "the editor keeps the focus";
  // Focus inside a child counts as focus of the tree list.
  EXPECT_TRUE(tree->Focused());

  TZRLTreeList* plain = Place<TZRLTreeList>(TRect(200, 0, 400, 100));
  Pump();
  FBackend->Click(plain->ClientToScreen(TPoint(20, 20)));
  Pump();
  EXPECT_EQ(GetFocus(), plain->Handle()) << "without an editor the click focuses the tree list";
}

TEST_F(TreeListControl, ASemiTransparentBackgroundColourMakesASemiTransparentControl) {
  TZRLTreeList* tree = Place<TZRLTreeList>(TRect(0, 0, 200, 100));
  tree->Style()->BackgroundColor()->SetValue(TAlphaColor{0xFFFFFFFF});
  EXPECT_EQ(tree->GetBackgroundStyle(), bsOpaque);
  // The top byte of the colour is its alpha: 0xFF is fully opaque, while 0x80 lets about half of
  // what lies behind show through.
  tree->Style()->BackgroundColor()->SetValue(TAlphaColor{0x80FFFFFF});
  EXPECT_EQ(tree->GetBackgroundStyle(), bsSemiTransparent);
}
