// The tree list's rows and the navigation controller's focus on the headless screen: which nodes are
// rows (expanded nodes in pre-order, group rows, the incremental search's filter), where they lie,
// scrolling by lines, the nearest node to a point, ranges of rows selected, and where the focus
// goes when its row goes.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Windows/ShiftState.h"
#include "TreeListEngineFixture.h"

namespace {

class TreeListRows : public TreeListEngineFixture {};

TEST_F(TreeListRows, RowsAreTheExpandedNodesInPreOrder) {
  TZRLTreeListSubClass* engine = Make();
  AddTree(u"a(a1(x),a2),b(b1),c");
  EXPECT_EQ("a,a1,x,a2,b,b1,c", Rows());
  EXPECT_TRUE(Content()->HasSubLevels());
  Node(u"b")->SetExpanded(false);
  Node(u"a\\a1")->SetExpanded(false);
  EXPECT_EQ("a,a1,a2,b,c", Rows());
  EXPECT_EQ(5, engine->AbsoluteVisibleNodes()->Count());
  EXPECT_EQ(2, Node(u"a\\a2")->AbsoluteVisibleIndex());
  EXPECT_EQ(-1, Node(u"b\\b1")->AbsoluteVisibleIndex());
  // Each row below the one before it.
  TZRLTreeListSubClassContentViewInfo::TViewItems* rows = Content()->ViewItems();
  for (int32_t i = 0; i < rows->Count(); ++i) {
    EXPECT_EQ(20 * i, rows->GetItem(i)->Top());
    EXPECT_EQ(20, rows->GetItem(i)->Height());
  }
  engine->Clear();
  AddTree(u"a,b");
  EXPECT_FALSE(Content()->HasSubLevels());
}

TEST_F(TreeListRows, AGroupRowComesBeforeTheFirstNodeOfEachGroup) {
  TZRLTreeListSubClass* engine = Make();
  AddTree(u"a(a1),b,c");
  engine->OptionsBehavior()->SetGroups(true);
  engine->OnGetNodeGroup = TZRLTreeListGetNodeGroupEvent::FromCallable(
      [](TObject*, TZRLTreeListNode* ANode, UnicodeString& AName) { AName = ANode->Caption() == u"c" ? u"G2" : u"G1"; });
  engine->Regroup();
  TZRLTreeListGroup* first = engine->Groups()->Find(u"G1");
  EXPECT_EQ("[G1],a,a1,b,[G2],c", Rows());
  // A collapsed group hides its nodes only when groups may collapse.
  first->SetExpanded(false);
  engine->Changed({cckStructure});
  EXPECT_EQ("[G1],a,a1,b,[G2],c", Rows());
  engine->OptionsBehavior()->SetGroupsAllowCollapse(true);
  EXPECT_EQ("[G1],[G2],c", Rows());
  // A focused node whose row goes gives the focus to its group's row.
  first->SetExpanded(true);
  engine->Changed({cckStructure});
  engine->SetFocusedNode(Node(u"b"));
  first->SetExpanded(false);
  engine->Changed({cckStructure});
  EXPECT_EQ("[G1]", CaptionOf(engine->FocusedObject()));
  // A group left without nodes goes with the next structure change, and its row with it.
  Free(Node(u"c"));
  EXPECT_EQ("[G1]", Rows());
  EXPECT_EQ(1, engine->GroupCount());
}

TEST_F(TreeListRows, ARowsHeightComesFromOnGetNodeHeightAndIsNeverBelowOnePixel) {
  TZRLTreeListSubClass* engine = Make();
  AddTree(u"a,b,c");
  engine->OnGetNodeHeight = TZRLTreeListGetNodeHeightEvent::FromCallable([](TObject*, TZRLTreeListNode* ANode, int32_t& AHeight) {
    if (ANode->Caption() == u"a") AHeight = 35;
    if (ANode->Caption() == u"b") AHeight = -4;
  });
  engine->Changed({cckLayout});
  TZRLTreeListSubClassContentViewInfo::TViewItems* rows = Content()->ViewItems();
  EXPECT_EQ(35, rows->GetItem(0)->Height());
  EXPECT_EQ(1, rows->GetItem(1)->Height());
  EXPECT_EQ(36, rows->GetItem(2)->Top());
  EXPECT_EQ(56, Content()->ContentSize().cy);
  // A horizontal grid line adds its pixel below each row.
  engine->OnGetNodeHeight = {};
  engine->OptionsView()->Nodes()->SetGridLines({tlglHorzontal});
  EXPECT_EQ(21, Content()->ViewItems()->GetItem(0)->Height());
}

TEST_F(TreeListRows, FilteringKeepsTheMatchesAndTheirAncestorsAndSearchesChildrenNotLoadedYet) {
  TZRLTreeListSubClass* engine = Make();
  engine->OptionsBehavior()->SetIncSearchColumnIndex(0);
  engine->OptionsBehavior()->SetIncSearchMode(ismFilter);
  AddTree(u"alpha(beta,gamma(delta)),epsilon");
  // epsilon's children come when someone needs them; it stays collapsed.
  engine->OnGetNodeChildren = TZRLTreeListNodeEvent::FromCallable([](TObject*, TZRLTreeListNode* ANode) {
    if (ANode->Caption() == u"epsilon") ANode->AddChild({u"zeta"});
  });
  Node(u"epsilon")->SetHasChildren(true);
  ASSERT_EQ("alpha,beta,gamma,delta,epsilon", Rows());

  TZRLIncrementalSearch* search = engine->NavigationController()->IncSearch();
  search->ProcessKey(u'e');
  search->ProcessKey(u't');
  EXPECT_EQ(u"et", search->Text());
  EXPECT_EQ("alpha,beta,epsilon", Rows()) << "epsilon stays for the zeta it holds";
  EXPECT_TRUE(Node(u"epsilon")->ChildrenLoaded());
  EXPECT_EQ("alpha", CaptionOf(engine->FocusedObject())) << "the first row left takes the focus";
  // A text nothing holds is refused: the rows stay.
  search->ProcessKey(u'q');
  EXPECT_EQ(u"et", search->Text());
  search->Cancel();
  EXPECT_EQ("alpha,beta,gamma,delta,epsilon", Rows());
}

TEST_F(TreeListRows, ScrollingByLinesCountsAPartlyHiddenFirstRowAsALine) {
  const struct {
    int32_t From;
    int32_t Lines;
    TZRLMouseWheelDirection Direction;
    int32_t To;
  } cases[] = {
      {0, 1, mwdDown, 20},   {0, 2, mwdDown, 40},  {5, 1, mwdDown, 20},  {5, 1, mwdUp, 0},
      {20, 1, mwdUp, 0},     {45, 2, mwdUp, 20},   {140, 3, mwdDown, 150}, {0, 1, mwdUp, 0},
  };
  TZRLTreeListSubClass* engine = Make(50);
  AddTree(u"r0,r1,r2,r3,r4,r5,r6,r7,r8,r9");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.From) + (c.Direction == mwdDown ? " down " : " up ") + std::to_string(c.Lines));
    engine->SetViewportY(c.From);
    ASSERT_EQ(c.From, engine->ViewportY());
    engine->ScrollByLines(c.Lines, c.Direction);
    EXPECT_EQ(c.To, engine->ViewportY());
  }
}

TEST_F(TreeListRows, TheNearestNodeIsFoundAboveOrBelowAPointAmongNodeRows) {
  const struct {
    int32_t Y;
    int32_t Direction;
    const char* Node;
  } cases[] = {
      {30, -1, "a1"}, {30, 1, "a1"}, {20, -1, "a1"}, {20, 1, "a"},   {-5, 1, "a"},
      {-5, -1, "-"},  {500, -1, "c"}, {500, 1, "-"}, {45, 1, "b"},
  };
  TZRLTreeListSubClass* engine = Make(200);
  AddTree(u"a(a1),b,c");
  engine->BeginUpdate();
  // A group row between a1 and b is no node row: b still lies at 60 .. 80.
  TZRLTreeListGroup* group = engine->Groups()->Add(u"G");
  Node(u"b")->SetGroup(group);
  Node(u"c")->SetGroup(group);
  engine->Changed({cckStructure});
  engine->EndUpdate();
  ASSERT_EQ("a,a1,[G],b,c", Rows());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Y) + (c.Direction < 0 ? " up" : " down"));
    EXPECT_EQ(c.Node, CaptionOf(Content()->FindNearestNode(TPoint(10, c.Y), c.Direction)));
  }
}

TEST_F(TreeListRows, ARangeWithCtrlAndAnUnselectedAnchorUnselectsItsRows) {
  TZRLTreeListSubClass* engine = Make(200);
  engine->OptionsSelection()->SetMultiSelect(true);
  AddTree(u"a,b,c,d,e");
  TZRLTreeListSubClassNavigationController* navigation = engine->NavigationController();
  navigation->SelectRange(Node(u"b"), Node(u"d"), TShiftState{ssShift});
  EXPECT_EQ("b,c,d", Selected());
  EXPECT_EQ("d", CaptionOf(engine->FocusedObject()));
  // The anchor a is not selected: Ctrl takes the range out of the selection (the focus, once on c,
  // selects c again).
  navigation->SelectRange(Node(u"a"), Node(u"c"), TShiftState{ssShift, ssCtrl});
  EXPECT_EQ("d,c", Selected());
  // A selected anchor with Ctrl adds the range, keeping the rest.
  navigation->SelectRange(Node(u"d"), Node(u"e"), TShiftState{ssShift, ssCtrl});
  EXPECT_EQ("d,c,e", Selected());
  // Without Ctrl the selection is dropped first; a range upward selects the same rows.
  navigation->SelectRange(Node(u"c"), Node(u"a"), TShiftState{ssShift});
  EXPECT_EQ("a,b,c", Selected());
  // A node without a row selects nothing.
  Node(u"e")->SetParent(Node(u"d"));
  Node(u"d")->SetExpanded(false);
  navigation->SelectRange(Node(u"a"), Node(u"d\\e"), TShiftState{ssShift});
  EXPECT_EQ("a,b,c", Selected());
}

TEST_F(TreeListRows, InvertingAndSelectingAllWorkOnEveryRow) {
  TZRLTreeListSubClass* engine = Make(200);
  AddTree(u"a,b(b1),c");
  TZRLTreeListSubClassNavigationController* navigation = engine->NavigationController();
  engine->SetFocusedNode(Node(u"a"));
  navigation->SelectInvert();
  EXPECT_EQ("a", Selected()) << "nothing without MultiSelect";
  engine->OptionsSelection()->SetMultiSelect(true);
  Node(u"a")->SetSelected(true);
  Node(u"b\\b1")->SetSelected(true);
  navigation->SelectInvert();
  EXPECT_EQ("b,c", Selected());
  EXPECT_EQ("b", CaptionOf(engine->FocusedObject()));
  engine->SelectAll();
  EXPECT_EQ("b,c,a,b1", Selected());
  EXPECT_EQ("b", CaptionOf(engine->FocusedObject()));
  engine->SelectNone();
  EXPECT_EQ("", Selected());
  EXPECT_EQ(nullptr, engine->FocusedObject());
}

TEST_F(TreeListRows, AFocusedNodeWhoseRowGoesGivesTheFocusToItsNearestAncestorWithARow) {
  TZRLTreeListSubClass* engine = Make(200);
  engine->OptionsSelection()->SetMultiSelect(true);
  AddTree(u"a(b(c)),d");
  engine->SetFocusedNode(Node(u"a\\b\\c"));
  bool focusedNodeChanged = false;
  engine->OnFocusedNodeChanged = TNotifyEvent::FromCallable([&](TObject*) { focusedNodeChanged = true; });
  Node(u"a")->SetExpanded(false);
  EXPECT_EQ("a", CaptionOf(engine->FocusedObject()));
  EXPECT_EQ("c,a", Selected()) << "the selection stays";
  EXPECT_TRUE(focusedNodeChanged);
  // A focused node taken out of the tree leaves nothing focused.
  engine->SetFocusedNode(Node(u"d"));
  TZRLTreeListNode* d = Node(u"d");
  d->SetParent(nullptr);
  EXPECT_EQ(nullptr, engine->FocusedObject());
  EXPECT_EQ(nullptr, (engine->SetFocusedNode(d), engine->FocusedObject())) << "a node outside the tree is no focus";
  Free(d);
}

TEST_F(TreeListRows, TheFocusedRowIsScrolledIntoView) {
  TZRLTreeListSubClass* engine = Make(50);
  AddTree(u"r0,r1,r2,r3,r4,r5,r6,r7,r8,r9");
  TZRLTreeListSubClassNavigationController* navigation = engine->NavigationController();
  engine->SetFocusedNode(Node(u"r8"));
  EXPECT_EQ(130, engine->ViewportY()) << "r8's bottom (180) at the area's bottom (50)";
  EXPECT_TRUE(navigation->IsVisible(Node(u"r8")));
  EXPECT_FALSE(navigation->IsVisible(Node(u"r0")));
  engine->SetFocusedNode(Node(u"r2"));
  EXPECT_EQ(40, engine->ViewportY());
  engine->MakeTop(Node(u"r5"));
  EXPECT_EQ(100, engine->ViewportY());
  // A row inside a collapsed node is expanded to first.
  engine->Clear();
  AddTree(u"a(b(c))", false);
  engine->MakeVisible(Node(u"a\\b\\c"));
  EXPECT_EQ("a,b,c", Rows());
}

TEST_F(TreeListRows, RowsReadAfterANodeWentAreBuiltAgainFirst) {
  TZRLTreeListSubClass* engine = Make();
  AddTree(u"a,b,c");
  engine->BeginUpdate();
  Free(Node(u"b"));
  EXPECT_TRUE(Content()->IsViewItemsOutdated());
  EXPECT_EQ(nullptr, Content()->FindViewItem(Node(u"a"))) << "nothing is found in outdated rows";
  EXPECT_EQ("a,c", Rows());
  EXPECT_EQ(20, Content()->ViewItems()->GetItem(1)->Top());
  engine->EndUpdate();
  EXPECT_EQ("a,c", Rows());
}

}  // namespace
