// The tree list's nodes against a fake engine: children loaded on demand, check marks, moves,
// deletion and the walks that call out, the string node's values and copying.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"
#include "Support/FakeTreeList.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"

namespace {

// A node that keeps no values: the base node's SetValue stands.
class TValuelessNode : public TZRLTreeListNode {
  // Goes with the ZRL_IMPLEMENT_CLASS line at the end of the file. The class name given here is
  // the one the refused SetValue is expected to report, as "TValuelessNode.SetValue".
  ZRL_CLASS(TValuelessNode, TZRLTreeListNode)

 public:
  using TZRLTreeListNode::TZRLTreeListNode;
  // GetValue returns a reference, so the empty string has to outlive the call. That is why it is a
  // member of the node and not a local.
  const UnicodeString& GetValue(int32_t) const override { return FNothing; }
  int32_t GetValuesCount() const override { return 0; }

 private:
  UnicodeString FNothing;
};

// A content cell: what the engine shows a node in.
class THotCell : public TZRLUnknownObject, public virtual IZRLHotTrackObject {
  ZRL_CLASS(THotCell, TZRLUnknownObject)

 public:
  // Counts the calls of Enter, so that a test can tell that a call made through the node arrived
  // at this very cell.
  int32_t Entered = 0;
  void Enter() override { ++Entered; }
  void Leave() override {}
};

// Change masks as the fake engine records them. Tests compare whole vectors of them, so both the
// number of notifications and the exact bits matter.
constexpr uint64_t kContentChange = 1;
constexpr uint64_t kStructureChange = 8;
// 200 is 8 + 64 + 128, so it already holds kStructureChange. A move to another parent adds
// kContentChange and is recorded as 201.
constexpr uint64_t kFullStructure = 200;  // structure, sorting and grouping

class TreeListNodes : public ::testing::Test {
 protected:
  // Runs after each test while FTree still exists, so a path that raises or returns early without
  // giving back a lock fails the test that took it.
  void TearDown() override {
    EXPECT_EQ(FTree->UpdateDepth, 0) << "the engine's update lock is left taken";
    EXPECT_EQ(FTree->LongOperationDepth, 0) << "a long operation is left running";
  }

  TZRLTreeListNode* Root() { return FTree->Root(); }
  // The caption is passed as the only entry of the value list and so becomes value 0. Tests that
  // need more columns call AddChild themselves.
  static TZRLTreeListNode* Add(TZRLTreeListNode* AParent, std::u16string_view ACaption) {
    return AParent->AddChild({ACaption});
  }
  // The loaded children below ANode by caption: "a(a1,a2),b".
  static std::string Shape(TZRLTreeListNode* ANode) {
    std::string text;
    // Reads SubNodes() and not ChildrenCount() or GetChildren(), because those load the children
    // of an announced node and would change the state being looked at. The list may be null, which
    // the loop condition covers.
    const TZRLTreeListNodeList* children = ANode->SubNodes();
    for (int32_t i = 0; children && i < children->Count(); ++i) {
      TZRLTreeListNode* child = children->GetItem(i);
      if (i > 0) text += ",";
      text += UTF8Encode(child->Caption());
      // Brackets appear only around at least one child, so a node with an empty list and a node
      // without a list both print as the bare caption.
      if (child->SubNodes() && child->SubNodes()->Count() > 0) text += "(" + Shape(child) + ")";
    }
    return text;
  }
  static std::string Captions(const std::vector<TZRLTreeListNode*>& ANodes) {
    std::string text;
    for (TZRLTreeListNode* node : ANodes) text += (text.empty() ? "" : ",") + UTF8Encode(node->Caption());
    return text;
  }

  TOwned<TFakeTreeList> FTree = MakeOwned<TFakeTreeList>();
};

// ---- Loading on demand -----------------------------------------------------------------------------

TEST_F(TreeListNodes, EveryReaderOfTheChildrenLoadsThemOnce) {
  // Each entry is one way of asking for children. GetChildren(0) is a valid index here only
  // because the populate handler below adds two nodes.
  const struct {
    const char* Reader;
    std::function<void(TZRLTreeListNode*)> Read;
  } readers[] = {
      {"ChildrenCount", [](TZRLTreeListNode* N) { N->ChildrenCount(); }},
      {"GetChildren", [](TZRLTreeListNode* N) { N->GetChildren(0); }},
      {"ChildrenCheckState", [](TZRLTreeListNode* N) { N->ChildrenCheckState(); }},
      {"GetChild", [](TZRLTreeListNode* N) { Supports<IZRLTreeNodeLink>(N)->GetChild(); }},
      {"Expanded", [](TZRLTreeListNode* N) { N->SetExpanded(true); }},
  };
  FTree->OnPopulate = [](TZRLTreeListNode* ANode) {
    Add(ANode, u"x");
    Add(ANode, u"y");
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.Reader);
    TZRLTreeListNode* node = Add(Root(), u"n");
    node->SetHasChildren(true);
    EXPECT_FALSE(node->ChildrenLoaded());
    // Adding the node leaves records of its own. They are dropped here so that Populated holds
    // only what the two reads cause.
    FTree->ClearRecords();
    reader.Read(node);
    reader.Read(node);
    // The reader ran twice, yet the node is listed once: the second read found the children
    // loaded. A repeated load would show as two entries here and as "x,y,x,y" in the shape.
    EXPECT_EQ(FTree->Populated, std::vector<TZRLTreeListNode*>{node});
    EXPECT_EQ(FTree->LongOperations, 1);
    EXPECT_EQ(Shape(node), "x,y");
    EXPECT_TRUE(node->ChildrenLoaded());
    Free(node);
    // Set back by hand so that the next reader's count starts from zero again and can be compared
    // with 1.
    FTree->LongOperations = 0;
  }
}

TEST_F(TreeListNodes, SearchesAndWalksSeeNothingBelowAnUnloadedNode) {
  TZRLTreeListNode* lazy = Add(Root(), u"lazy");
  lazy->SetHasChildren(true);
  // The handler would supply exactly the node searched for, so a search that loaded children on
  // its way would find it and fail the test.
  FTree->OnPopulate = [](TZRLTreeListNode* ANode) { Add(ANode, u"hidden"); };

  EXPECT_EQ(Root()->Find(u"hidden", 0, true), nullptr);
  std::vector<TZRLTreeListNode*> seen;
  Root()->ForEach([&](TZRLTreeListNode* ANode) { seen.push_back(ANode); }, true);
  EXPECT_EQ(Captions(seen), "lazy");
  // Called on the unloaded node itself, this does not load it, even with the recursive flag.
  // Expanding from its parent does, as ExpandingEveryLevelLoadsALazyTreeLevelByLevel shows.
  lazy->ExpandCollapseChildren(true, true);
  EXPECT_FALSE(lazy->IsChild(Root()));
  EXPECT_TRUE(FTree->Populated.empty());
  EXPECT_TRUE(lazy->HasChildren()) << "the expand button stays until the children are read";
}

TEST_F(TreeListNodes, AHandlerThatAddsNothingMakesALeaf) {
  TZRLTreeListNode* node = Add(Root(), u"n");
  node->SetHasChildren(true);
  // No populate handler is set in this test. Before the first read the announcement alone makes
  // the node expandable; ChildrenCount() then finds nothing and withdraws it.
  EXPECT_TRUE(Supports<IZRLExpandableObject>(node)->CanExpand());
  EXPECT_EQ(node->ChildrenCount(), 0);
  EXPECT_FALSE(node->HasChildren());
  EXPECT_FALSE(Supports<IZRLExpandableObject>(node)->CanExpand());
  EXPECT_EQ(node->GetChild(), nullptr);
}

TEST_F(TreeListNodes, ARaisingHandlerLeavesALeafAndTheLocksReleased) {
  TZRLTreeListNode* node = Add(Root(), u"n");
  node->SetHasChildren(true);
  FTree->OnPopulate = [](TZRLTreeListNode*) { throw EInvalidOperation(u"no children today"); };
  ExpectRaises<EInvalidOperation>([&] { node->ChildrenCount(); }, u"no children today");
  EXPECT_FALSE(node->HasChildren());
  EXPECT_EQ(FTree->UpdateDepth, 0);
  EXPECT_EQ(FTree->LongOperationDepth, 0);
  // A failed load counts as done: the second call returns 0 without raising and Populated stays at
  // one entry. Otherwise a raising handler would be called again with each read of the node.
  EXPECT_EQ(node->ChildrenCount(), 0) << "nothing is asked again";
  EXPECT_EQ(FTree->Populated.size(), 1u);
  // The list is there but empty, so index 0 is already out of bounds and the list's own error
  // comes through, not the handler's.
  ExpectRaises<EListError>([&] { node->GetChildren(0); }, u"List index out of bounds (0)");
}

TEST_F(TreeListNodes, ExpandingEveryLevelLoadsALazyTreeLevelByLevel) {
  FTree->OnPopulate = [](TZRLTreeListNode* ANode) {
    // Ends the tree. Each added node is announced as having children, so without this limit the
    // recursive expansion would go on loading new levels. Nodes of levels 0 and 1 get two children
    // each, those of level 2 none, which makes 2 + 4 + 8 nodes.
    if (ANode->Level() >= 2) return;
    for (const char16_t* caption : {u"p", u"q"}) Add(ANode, caption)->SetHasChildren(true);
  };
  // The root has to be loaded first, since ExpandCollapseChildren does not load the node it is
  // called on, only the nodes below it that it expands.
  Root()->ChildrenCount();
  Root()->ExpandCollapseChildren(true, true);
  EXPECT_EQ(Shape(Root()), "p(p(p,q),q(p,q)),q(p(p,q),q(p,q))");
  // Fourth-level nodes were announced, and loading them found nothing.
  EXPECT_FALSE(Root()->GetChildren(0)->GetChildren(0)->GetChildren(0)->HasChildren());
}

TEST_F(TreeListNodes, ExpandingChangesTheRowsOnlyInsideTheShownTree) {
  TZRLTreeListNode* parent = Add(Root(), u"parent");
  TZRLTreeListNode* child = Add(parent, u"child");
  child->SetHasChildren(true);
  FTree->OnPopulate = [](TZRLTreeListNode* ANode) { Add(ANode, u"grandchild"); };
  FTree->ClearRecords();
  // Expanding loads the grandchild, and its arrival is reported as 200. The expansion itself would
  // be an 8, which is missing because no row appears under a collapsed parent.
  child->SetExpanded(true);  // its parent is collapsed
  EXPECT_EQ(Shape(child), "grandchild");
  EXPECT_EQ(FTree->Changes, std::vector<uint64_t>{kFullStructure}) << "only the grandchild's arrival";
  FTree->ClearRecords();
  child->SetExpanded(false);
  EXPECT_TRUE(FTree->Changes.empty());
  // The parent is a child of the root, so its expansion does show rows and reports a single 8.
  // Nothing is loaded, hence no 200.
  parent->SetExpanded(true);
  EXPECT_EQ(FTree->Changes, std::vector<uint64_t>{kStructureChange});

  // Created by the engine but given no parent, so the test owns it. It is a local and goes before
  // FTree does.
  TOwned<TZRLTreeListNode> outside = FTree->CreateNode();
  FTree->ClearRecords();
  outside->SetExpanded(true);
  EXPECT_TRUE(FTree->Changes.empty()) << "a node outside the tree is shown nowhere";
}

// ---- Check marks -----------------------------------------------------------------------------------

struct TCheckTree {
  // The shape is P(a,b,c(c1,c2)): leaves beside a branch, so that a state has to travel two
  // levels, from c1 through c to P.
  TZRLTreeListNode *P, *A, *B, *C, *C1, *C2;
  std::string States() const {
    std::string text;
    // The first entry is spelled as a std::pair to fix the element type, which lets the others be
    // bare braces.
    for (auto [name, node] : {std::pair{"P", P}, {"a", A}, {"b", B}, {"c", C}, {"c1", C1}, {"c2", C2}}) {
      const TCheckBoxState state = node->CheckState();
      text += std::string(text.empty() ? "" : " ") + name + ":" + (state == cbChecked ? "x" : state == cbGrayed ? "?" : "-");
    }
    return text;
  }
};

// Each row runs one action under one pair of options and compares all six nodes as text, "x" for
// checked, "?" for grayed, "-" for unchecked. Comparing all of them also catches a node that
// changed when it should not.
TEST_F(TreeListNodes, CheckStatesFollowTheAutoCheckOptions) {
  const struct {
    bool Parents, Children;
    const char* Action;
    std::function<void(TCheckTree&)> Act;
    const char* Expected;
  } cases[] = {
      {false, false, "check P", [](TCheckTree& T) { T.P->SetChecked(true); }, "P:x a:- b:- c:- c1:- c2:-"},
      {false, true, "check P", [](TCheckTree& T) { T.P->SetChecked(true); }, "P:x a:x b:x c:x c1:x c2:x"},
      // The mark is stored, but the parent reads its children's state.
      {true, false, "check P", [](TCheckTree& T) { T.P->SetChecked(true); }, "P:- a:- b:- c:- c1:- c2:-"},
      {true, true, "check P", [](TCheckTree& T) { T.P->SetChecked(true); }, "P:x a:x b:x c:x c1:x c2:x"},
      {false, false, "check a and c1",
       [](TCheckTree& T) {
         T.A->SetChecked(true);
         T.C1->SetChecked(true);
       },
       "P:- a:x b:- c:- c1:x c2:-"},
      {true, false, "check a and c1",
       [](TCheckTree& T) {
         // c has one checked child of two and turns gray. P then sees checked, unchecked and gray
         // children and turns gray too, although neither c nor P was written.
         T.A->SetChecked(true);
         T.C1->SetChecked(true);
       },
       "P:? a:x b:- c:? c1:x c2:-"},
      // A grayed child counts as unchecked: with a and b checked and c grayed, P is grayed.
      {true, true, "check a, b and c1",
       [](TCheckTree& T) {
         // Even with both options on, c2 stays unchecked: c turned gray because of c1, and this
         // derived state is not passed down to its other child.
         T.A->SetChecked(true);
         T.B->SetChecked(true);
         T.C1->SetChecked(true);
       },
       "P:? a:x b:x c:? c1:x c2:-"},
      {true, true, "check every leaf",
       [](TCheckTree& T) {
         // Neither c nor P is written here. c becomes checked once c1 and c2 both are, and with a
         // and b checked P follows.
         for (TZRLTreeListNode* node : {T.A, T.B, T.C1, T.C2}) node->SetChecked(true);
       },
       "P:x a:x b:x c:x c1:x c2:x"},
      {true, true, "write grayed", [](TCheckTree& T) { T.P->SetChildrenCheckState(cbGrayed); },
       "P:- a:- b:- c:- c1:- c2:-"},
      // b shows no check mark and keeps it.
      {false, false, "check the children with b disabled",
       [](TCheckTree& T) {
         // With both options off the write reaches only the direct children: a and c are checked,
         // c1 and c2 are not, and P does not derive a state from them. b is passed over because
         // its mark is disabled.
         T.B->SetCheckMarkEnabled(false);
         T.P->SetChildrenCheckState(cbChecked);
       },
       "P:- a:x b:- c:x c1:- c2:-"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.Action) + (test.Parents ? ", parents" : "") + (test.Children ? ", children" : ""));
    // Set before the nodes are added, since a new child may take its parent's mark when children
    // follow.
    FTree->AutoCheckParents = test.Parents;
    FTree->AutoCheckChildren = test.Children;
    TCheckTree tree;
    tree.P = Add(Root(), u"P");
    tree.A = Add(tree.P, u"a");
    tree.B = Add(tree.P, u"b");
    tree.C = Add(tree.P, u"c");
    tree.C1 = Add(tree.C, u"c1");
    tree.C2 = Add(tree.C, u"c2");
    test.Act(tree);
    EXPECT_EQ(tree.States(), test.Expected);
    // Takes the whole branch out, so the next row starts with fresh, unchecked nodes under the
    // root.
    Free(tree.P);
  }
}

TEST_F(TreeListNodes, CheckingNotifiesEachNodeThatChangedAndNewChildrenTakeTheMark) {
  FTree->AutoCheckChildren = true;
  TZRLTreeListNode* parent = Add(Root(), u"P");
  Add(parent, u"a");
  TZRLTreeListNode* b = Add(parent, u"b");
  // Checked ahead of its parent so that the later write finds one child that already has the mark
  // and one that does not.
  b->SetChecked(true);
  FTree->ClearRecords();
  parent->SetChecked(true);
  // b was checked already: only a and the parent changed, children before their parent.
  EXPECT_EQ(Captions(FTree->CheckedNodes), "a,P");
  // One change for each node that really changed, a and P. An entry for b would make it three.
  EXPECT_EQ(FTree->Changes, (std::vector<uint64_t>{16, 16}));
  EXPECT_TRUE(Add(parent, u"new")->Checked());
  FTree->ClearRecords();
  parent->SetChecked(true);
  EXPECT_TRUE(FTree->CheckedNodes.empty()) << "an equal write tells nobody";
}

// ---- Moves -----------------------------------------------------------------------------------------

TEST_F(TreeListNodes, AnInvalidParentRaisesAndChangesNothing) {
  TZRLTreeListNode* a = Add(Root(), u"a");
  TZRLTreeListNode* a1 = Add(a, u"a1");
  TZRLTreeListNode* a11 = Add(a1, u"a11");
  Add(Root(), u"b");
  FTree->ClearRecords();
  // The node itself, its child and its grandchild. Accepting any of them would hang the branch
  // below itself, cut off from the root, so the check has to cover the whole depth and come before
  // anything is detached.
  for (TZRLTreeListNode* parent : {a, a1, a11}) {
    ExpectRaises<EZRLTreeListException>([&] { a->SetParent(parent); }, u"Invalid Parent");
    EXPECT_EQ(Shape(Root()), "a(a1(a11)),b");
  }
  EXPECT_TRUE(FTree->Changes.empty());
}

TEST_F(TreeListNodes, MovingANodeAppendsItToItsNewParent) {
  TZRLTreeListNode* a = Add(Root(), u"a");
  TZRLTreeListNode* b = Add(Root(), u"b");
  TZRLTreeListNode* c = Add(Root(), u"c");
  FTree->ClearRecords();
  // From "a,b,c", a leaves the first place and becomes the only child of c. The move is reported
  // once, not as a removal followed by an insertion.
  a->SetParent(c);
  EXPECT_EQ(Shape(Root()), "b,c(a)");
  // The moved rows may keep their places at another level: the content is painted again whole.
  EXPECT_EQ(FTree->Changes, std::vector<uint64_t>{kFullStructure | kContentChange});
  EXPECT_EQ(a->Level(), 1);
  EXPECT_EQ(a->TopLevel(), c);

  FTree->ClearRecords();
  // A null parent takes the node out without freeing it. With no siblings its index reads 0, and
  // the same pointer can be put back below.
  b->SetParent(nullptr);
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(b->Index(), 0);
  EXPECT_EQ(Shape(Root()), "c(a)");
  b->SetParent(Root());
  EXPECT_EQ(Shape(Root()), "c(a),b") << "back in at the end";
  // Setting the parent it already has is no move. Only leaving and coming back are recorded below,
  // so there are two entries and not three.
  b->SetParent(Root());
  EXPECT_EQ(FTree->Changes, (std::vector<uint64_t>{kFullStructure, kFullStructure}));
}

TEST_F(TreeListNodes, IndexMovesANodeAmongItsSiblings) {
  for (const char16_t* caption : {u"a", u"b", u"c"}) Add(Root(), caption);
  TZRLTreeListNode* c = Root()->GetChildren(2);
  FTree->ClearRecords();
  // From "a,b,c" the last node goes to the front and the others shift by one. It is taken as a
  // final position, so 0 to 2 are valid with three siblings and 3 raises.
  c->SetIndex(0);
  EXPECT_EQ(Shape(Root()), "c,a,b");
  EXPECT_EQ(c->NextSibling()->Caption(), u"a");
  EXPECT_EQ(c->PrevSibling(), nullptr);
  EXPECT_EQ(FTree->Changes, std::vector<uint64_t>{kFullStructure});
  ExpectRaises<EZRLTreeListException>([&] { c->SetIndex(3); }, u"Index out of range (3).  Must be >= 0 and < 3");
  ExpectRaises<EZRLTreeListException>([&] { c->SetIndex(-1); }, u"Index out of range (-1).  Must be >= 0 and < 3");
  EXPECT_EQ(Shape(Root()), "c,a,b");

  TOwned<TZRLTreeListNode> outside = FTree->CreateNode();
  // An index of 5 would raise for a node with siblings. Without a parent the call returns before
  // any range check.
  outside->SetIndex(5);  // without a parent: nothing
  EXPECT_EQ(outside->Index(), 0);
}

// ---- Deletion --------------------------------------------------------------------------------------

TEST_F(TreeListNodes, DeletingTellsTheEngineParentFirstAndChildrenLastToFirst) {
  // Runs once with an engine that takes a removed node out of its parent and once with one that
  // leaves it in. The outcome must be the same, so the nodes cannot rely on the engine for
  // detaching.
  for (bool engineDetaches : {true, false}) {
    SCOPED_TRACE(engineDetaches ? "the engine takes the node out" : "the engine leaves it");
    FTree->DetachRemovedNodes = engineDetaches;
    TZRLTreeListNode* parent = Add(Root(), u"P");
    TZRLTreeListNode* a = Add(parent, u"a");
    TZRLTreeListNode* a1 = Add(a, u"a1");
    Add(a, u"a2");
    Add(parent, u"b");
    TZRLTreeListGroup* group = FTree->Groups()->Add(u"G");
    a->SetGroup(group);
    // The weak pointers turn null when their nodes are destroyed. This proves that the nodes are
    // freed, not merely unlinked.
    TZRLWeak<TZRLTreeListNode> weakA = a;
    TZRLWeak<TZRLTreeListNode> weakA1 = a1;
    std::string removed;
    FTree->OnRemoving = [&](TZRLTreeListNode* ANode) {
      removed += (removed.empty() ? "" : ",") + UTF8Encode(ANode->Caption());
      // Checked at each notification: the parent gives up its list before the first child goes, so
      // a handler that looks at the parent cannot reach a node being deleted.
      EXPECT_EQ(parent->ChildrenCount(), 0) << "the children list has left the parent";
    };

    parent->DeleteChildren();
    // The handler refers to locals of this pass, so it is taken off before they end and before the
    // parent itself is freed.
    FTree->OnRemoving = nullptr;
    // b goes first as the last child. Then a is announced before its own children, which again go
    // from last to first: a2, a1.
    EXPECT_EQ(removed, "b,a,a2,a1");
    EXPECT_EQ(weakA.get(), nullptr);
    EXPECT_EQ(weakA1.get(), nullptr);
    // a was the only member of the group. Deleting it has to remove its link too, or the group
    // would keep pointing at a freed node.
    EXPECT_EQ(group->Links()->Count(), 0);
    EXPECT_EQ(parent->ChildrenCount(), 0);
    EXPECT_FALSE(parent->HasChildren());
    Free(parent);
    FTree->Groups()->Validate();
  }
}

TEST_F(TreeListNodes, ANodeFreedByItsOwnerLeavesItsParent) {
  // With an engine that leaves nodes in place, only the node's own destruction can remove it from
  // the parent's list.
  FTree->DetachRemovedNodes = false;
  TZRLTreeListNode* a = Add(Root(), u"a");
  Add(Root(), u"b");
  Free(a);
  EXPECT_EQ(Shape(Root()), "b");
}

TEST_F(TreeListNodes, WalksSkipNodesFreedDuringThemAndLeaveAddedOnesForTheNext) {
  const struct {
    const char* Callee;
    const char* Visited;
    const char* Left;
    std::function<void(TZRLTreeListNode*)> Act;
  } cases[] = {
      {"frees the next sibling", "a,c,d,a1", "a(a1),c,d",
       [](TZRLTreeListNode* N) {
         // The walk visits the siblings of a level before going below any of them. Freed while a
         // is visited, b is skipped, and c, d and then a1 still follow.
         if (N->Caption() == u"a") Free(N->NextSibling());
       }},
      {"frees itself", "a,b,c,d", "",
       [](TZRLTreeListNode* N) {
         // a1 is missing from the visited list because it goes with a, before the walk gets to the
         // level below.
         if (N->Level() == 0) Free(N);
       }},
      {"frees the node it walks below", "a,b,c,d,a1", "b,c,d",
       [](TZRLTreeListNode* N) {
         // a1 frees the node whose children are being walked, and itself with it. The walk has to
         // end without touching either again.
         if (N->Caption() == u"a1") Free(N->Parent());
       }},
      {"clears the root", "a", "",
       [](TZRLTreeListNode* N) {
         // Reached through the tree list, not the parent. All nodes go at once, so nothing after a
         // is visited.
         if (N->Caption() == u"a") N->TreeList()->GetRootNode()->Clear();
       }},
      // e waits for the next walk of the root's children; a's children are walked after a2 came.
      {"adds siblings and children", "a,b,c,d,a1,a2", "a(a1,a2),b,c,d,e",
       [](TZRLTreeListNode* N) {
         if (N->Caption() != u"a") return;
         Add(N->Parent(), u"e");
         Add(N, u"a2");
       }},
  };
  for (bool engineDetaches : {true, false})
    for (const auto& test : cases) {
      SCOPED_TRACE(std::string("a callee that ") + test.Callee + (engineDetaches ? "" : ", the engine leaving nodes in"));
      FTree->DetachRemovedNodes = engineDetaches;
      // The cases leave different remains, so each starts from an empty root and builds
      // a(a1),b,c,d anew.
      Root()->Clear();
      Add(Add(Root(), u"a"), u"a1");
      for (const char16_t* caption : {u"b", u"c", u"d"}) Add(Root(), caption);
      std::vector<std::string> visited;
      Root()->ForEach(
          [&](TZRLTreeListNode* ANode) {
            // The caption is copied before the action runs, since the action may free the node.
            // For the same reason strings are collected here and not node pointers.
            visited.push_back(UTF8Encode(ANode->Caption()));
            test.Act(ANode);
          },
          true);
      std::string text;
      for (const std::string& caption : visited) text += (text.empty() ? "" : ",") + caption;
      EXPECT_EQ(text, test.Visited);
      EXPECT_EQ(Shape(Root()), test.Left);
    }
}

// ---- Values ----------------------------------------------------------------------------------------

TEST_F(TreeListNodes, StringNodesPadStoreCaseChangesAndIgnoreEqualValues) {
  TZRLTreeListNode* node = Root()->AddChild({u"zero", u"one"});
  FTree->ClearRecords();
  // The node has values 0 and 1. Writing index 5 fills 2 to 4 with empty strings, giving six
  // values, but reports only index 5.
  node->SetValue(5, u"x");
  EXPECT_EQ(node->ValuesCount(), 6);
  for (int32_t i : {2, 3, 4}) EXPECT_EQ(node->GetValue(i), u"");
  EXPECT_EQ(node->GetValue(5), u"x");
  EXPECT_EQ(node->GetValue(6), u"");
  EXPECT_EQ(node->GetValue(-1), u"");
  // An equal value and a negative index are both dropped silently: neither changes the count nor
  // adds an entry to ValueChanges.
  node->SetValue(0, u"zero");
  node->SetValue(-1, u"minus");
  EXPECT_EQ(node->ValuesCount(), 6);
  // The comparison is exact, so "zero" to "Zero" counts as a change and is reported for value 0,
  // although Find ignores case.
  node->SetCaption(u"Zero");
  EXPECT_EQ(node->Caption(), u"Zero");
  EXPECT_EQ(FTree->ValueChanges, (std::vector<int32_t>{5, 0}));

  FTree->ClearRecords();
  EXPECT_EQ(node->AddValues({}), -1);
  // With six values present the new ones get indexes 6 and 7, and the result is the index of the
  // last one added. An empty list adds nothing and gives -1.
  EXPECT_EQ(node->AddValues({u"six", u"seven"}), 7);
  node->DeleteValues();
  EXPECT_EQ(node->ValuesCount(), 0);
  // Nothing is left to delete, so the single -1 below comes from the first call.
  node->DeleteValues();
  EXPECT_EQ(FTree->ValueChanges, (std::vector<int32_t>{6, 7, -1}));
}

TEST_F(TreeListNodes, ABaseNodeRefusesValuesWithItsClassName) {
  // A tree of its own, because the node class is chosen when the tree is made and FTree makes
  // another kind.
  TOwned<TFakeTreeList> tree = MakeOwned<TFakeTreeList>(TValuelessNode::StaticClass());
  TZRLTreeListNode* node = tree->Root()->AddChild();
  ExpectRaises<ENotSupportedException>([&] { node->AddValue(u"x"); }, u"TValuelessNode.SetValue");
  ExpectRaises<ENotSupportedException>([&] { tree->Root()->AddChild({u"x"}); }, u"TValuelessNode.SetValue");
  // TearDown looks only at FTree, so the lock of this local tree has to be checked here after the
  // refused values.
  EXPECT_EQ(tree->UpdateDepth, 0);
  EXPECT_EQ(tree->Root()->ChildrenCount(), 2) << "the child was made before its value was refused";
  ExpectRaises<EInvalidOperation>([&] { TZRLTreeListNode::Create(TZRLTreeListNode::StaticClass(), tree.get()); },
                                  u"Cannot create an instance of TZRLTreeListNode");
  // A class that is not a node at all fails with a cast error, unlike the base node class above,
  // which is a node but cannot be created.
  EXPECT_THROW(TZRLTreeListNode::Create(TZRLTreeListColumn::StaticClass(), tree.get()), EInvalidCast);
}

// ---- Searching -------------------------------------------------------------------------------------

TEST_F(TreeListNodes, FindLooksAtChildrenBeforeTheirSubtreesAndIgnoresCase) {
  TZRLTreeListNode* p = Add(Root(), u"p");
  TZRLTreeListNode* deep = Add(p, u"\u00C4rger");
  // The search text stands in value 1 here and in value 0 in the deep node, so the column passed
  // to Find decides which one matches. The differing umlauts show that case is ignored beyond
  // ASCII too.
  TZRLTreeListNode* shallow = Root()->AddChild({u"r", u"\u00E4RGER"});
  deep->SetTag(7);
  shallow->SetTag(7);
  int payload = 0;
  deep->SetData(&payload);

  EXPECT_EQ(Root()->Find(u"\u00E4rger", 0, true), deep);
  EXPECT_EQ(Root()->Find(u"\u00E4rger", 0, false), nullptr);
  EXPECT_EQ(Root()->Find(u"\u00C4rger", 1, true), shallow);
  TZRLTreeListNode* found = nullptr;
  // The intptr_t argument picks the search by tag. Both nodes carry 7, and a depth-first walk
  // would meet the deep one first, under p.
  EXPECT_TRUE(Root()->Find(found, intptr_t{7}, true));
  EXPECT_EQ(found, shallow) << "the root's own children come first";
  EXPECT_EQ(Root()->Find(&payload, true), deep);
  // found still holds the shallow node from the search above. A failed search must set it to null
  // and not leave the old result.
  EXPECT_FALSE(Root()->Find(found, [](TZRLTreeListNode*) { return false; }, true));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(Root()->IsChild(deep));
  EXPECT_TRUE(p->IsChild(deep));
  EXPECT_FALSE(deep->IsChild(p));
  EXPECT_FALSE(shallow->IsChild(shallow));
}

// ---- Copying and the rest --------------------------------------------------------------------------

TEST_F(TreeListNodes, AssignCopiesContentAndChildrenButNotSelectionOrGroup) {
  TZRLTreeListNode* source = Root()->AddChild({u"s", u"one"});
  int payload = 0;
  source->SetTag(42);
  source->SetData(&payload);
  source->SetImageIndex(3);
  source->SetChecked(true);
  source->SetExpanded(true);
  source->SetSelected(true);
  source->SetCheckMarkEnabled(false);
  source->SetGroup(FTree->Groups()->Add(u"G"));
  // Announced but not yet read: the source has no child nodes until Assign asks for them.
  source->SetHasChildren(true);
  FTree->OnPopulate = [](TZRLTreeListNode* ANode) {
    if (ANode->Caption() == u"s") Add(Add(ANode, u"c1"), u"c11");
  };

  TZRLTreeListNode* target = Root()->AddChild({u"old", u"values", u"three"});
  // The old child and the third value have no counterpart in the source. They must be gone
  // afterwards, not merged with the copy.
  Add(target, u"old child");
  target->Assign(source);
  EXPECT_EQ(Shape(target), "c1(c11)") << "the source's children were loaded to be copied";
  EXPECT_EQ(target->ValuesCount(), 2);
  EXPECT_EQ(target->GetValue(1), u"one");
  EXPECT_EQ(target->Tag(), 42);
  EXPECT_EQ(target->Data(), &payload);
  EXPECT_EQ(target->ImageIndex(), 3);
  EXPECT_TRUE(target->Checked());
  EXPECT_TRUE(target->Expanded());
  EXPECT_FALSE(target->Selected());
  // The source's mark is disabled while the target keeps its own setting, even though the checked
  // state itself is copied.
  EXPECT_TRUE(target->CheckMarkEnabled());
  EXPECT_EQ(target->Group(), nullptr);

  // Copying onto itself must do nothing. Emptying the target first would destroy the content to be
  // copied.
  target->Assign(target);
  EXPECT_EQ(Shape(target), "c1(c11)");
  TZRLTreeListNode* grandchild = target->GetChildren(0)->GetChildren(0);
  // The source hangs below the target, and replacing the target's children would free it in the
  // middle of the copy. The call is refused before anything is changed.
  ExpectRaises<EZRLTreeListException>([&] { target->Assign(grandchild); }, u"A node cannot copy its own descendant");
  EXPECT_EQ(Shape(target), "c1(c11)");
  target->Assign(nullptr);
  EXPECT_EQ(Shape(target), "");
  EXPECT_EQ(target->ValuesCount(), 0);
}

TEST_F(TreeListNodes, SelectionGoesThroughTheEngine) {
  TZRLTreeListNode* node = Add(Root(), u"n");
  bool refuse = true;
  // The value comes in by reference, so the engine can turn a request down by writing false. The
  // node then stays unselected without raising.
  FTree->OnSetSelected = [&](TZRLTreeListNode*, bool& AValue) {
    EXPECT_EQ(FTree->UpdateDepth, 1);
    if (refuse) AValue = false;
  };
  node->SetSelected(true);
  EXPECT_FALSE(node->Selected());
  refuse = false;
  // The same write through the interface has to pass the engine as well, so the handler's check of
  // the update depth runs again.
  Supports<IZRLSelectableObject>(node)->SetSelected(true);
  EXPECT_TRUE(node->Selected());
}

TEST_F(TreeListNodes, ANodeAnswersItsCapabilitiesAndItsGroupAsParent) {
  TZRLTreeListNode* parent = Add(Root(), u"P");
  TZRLTreeListNode* node = Add(parent, u"n");
  IRef<IZRLTreeNodeLink> link = Supports<IZRLTreeNodeLink>(node);
  EXPECT_EQ(link->GetParent(), parent);
  TZRLTreeListGroup* group = FTree->Groups()->Add(u"G");
  node->SetGroup(group);
  // Once the node is in a group, the link interface answers the group, while before it answered
  // the parent node.
  EXPECT_EQ(link->GetParent(), group);
  link.reset();
  IRef<IZRLCheckableObject> checkable = Supports<IZRLCheckableObject>(node);
  EXPECT_TRUE(checkable->CanCheck());
  checkable->SetChecked(true);
  EXPECT_TRUE(node->Checked());
  node->SetCheckMarkEnabled(false);
  EXPECT_FALSE(checkable->CanCheck());
  checkable.reset();
  EXPECT_EQ(Supports<IZRLHotTrackObject>(node), nullptr) << "no cell shows the node";
  TOwned<THotCell> cell = MakeOwned<THotCell>();
  // Only this node has a cell. Asking it for hot tracking, which it does not implement, is then
  // answered by the cell.
  FTree->OnCellOf = [&](TObject* AChild) -> IInterface* { return AChild == node ? cell.get() : nullptr; };
  Supports<IZRLHotTrackObject>(node)->Enter();
  EXPECT_EQ(cell->Entered, 1) << "the cell answers what the node does not";
  EXPECT_NE(Supports<IZRLExpandableObject>(node), nullptr);
  // The handler refers to the local cell, which goes before the fixture's tree, so it is taken off
  // while the cell still exists.
  FTree->OnCellOf = nullptr;
  // The rows are filled by hand, so the visible index is simply the position in this list: parent
  // 0, node 1. A node that is not listed gives -1.
  FTree->Rows()->Add(parent);
  FTree->Rows()->Add(node);
  EXPECT_EQ(node->AbsoluteVisibleIndex(), 1);
  EXPECT_EQ(Add(parent, u"hidden")->AbsoluteVisibleIndex(), -1);
}

}  // namespace

// Completes the ZRL_CLASS declarations above. THotCell also names its interface here.
ZRL_IMPLEMENT_CLASS(TValuelessNode)
ZRL_IMPLEMENT_CLASS(THotCell, IZRLHotTrackObject)
