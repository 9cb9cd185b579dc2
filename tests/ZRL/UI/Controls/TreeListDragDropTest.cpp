// The tree list's drop targets and drags on the headless screen, with a manual clock: the insert
// mode, drag sorting of nodes and groups, drops from elsewhere, auto-expansion, and columns moved and
// resized with the mouse.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/System/Clock.h"
#include "TreeListInputFixture.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.DragAndDrop.h"

namespace {

class TreeListDrop : public TreeListInputFixture {
 protected:
  void SetUp() override {
    SetTickClock(&FClock);
    TreeListInputFixture::SetUp();
  }
  void TearDown() override {
    TreeListInputFixture::TearDown();
    SetTickClock(nullptr);
  }
  std::unique_ptr<THeadlessBackend> MakeBackend() override {
    return std::make_unique<THeadlessBackend>(TSize(1024, 768), &FClock);
  }
  void Advance(uint32_t AMilliseconds) {
    FClock.Advance(AMilliseconds);
    Pump();
  }
  // A point of the host on the screen.
  TPoint At(int32_t X, int32_t Y) const { return FHost->ClientToScreen(TPoint(X, Y)); }
  // The drag comes over AScreen; whether the target takes it there.
  bool Over(TZRLDropTarget* ATarget, const TPoint& AScreen) {
    UnicodeString hint;
    bool allow = false;
    TZRLDropAction action = daCopy;
    ATarget->DoOver({}, AScreen, hint, allow, action);
    return allow;
  }
  // Enters, comes over AScreen and drops there when allowed; false when refused.
  bool DropAt(TZRLDropTarget* ATarget, const TPoint& AScreen) {
    ATarget->DoEnter();
    const bool allow = Over(ATarget, AScreen);
    if (allow) ATarget->DoDrop({}, AScreen, daCopy);
    ATarget->DoLeave();
    Pump();
    return allow;
  }
  void SelectNodes(const std::vector<const char16_t*>& APaths) {
    Engine()->NavigationController()->SelectNone();
    for (const char16_t* path : APaths) Node(path)->SetSelected(true);
  }
  TZRLTreeListSubClassDragAndDropController* Drags() const { return Engine()->DragAndDropController(); }

  TManualClock FClock{1000};
};

TEST_F(TreeListDrop, TheInsertModeTurnsAtTheRowsMiddlePixelAndEmptyContentIsAfter) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c");
  auto target = MakeOwned<TZRLTreeListSubClassDropTarget>(engine);
  target->DoEnter();
  // Row b spans 20 .. 40: its middle is 30.
  EXPECT_TRUE(Over(target.get(), At(6, 30)));
  EXPECT_EQ(CaptionOf(Drags()->DropTargetObject()), "b");
  EXPECT_EQ(Drags()->DropTargetObjectInsertMode(), dtimBefore);
  EXPECT_TRUE(Over(target.get(), At(6, 31)));
  EXPECT_EQ(Drags()->DropTargetObjectInsertMode(), dtimAfter);
  EXPECT_TRUE(Over(target.get(), At(6, 90)));
  EXPECT_EQ(Drags()->DropTargetObject(), nullptr) << "below the rows";
  EXPECT_EQ(Drags()->DropTargetObjectInsertMode(), dtimAfter);
  target->DoLeave();
  EXPECT_EQ(Drags()->DropTargetObject(), nullptr) << "the mark goes with the drag";
}

TEST_F(TreeListDrop, ADropFromElsewhereGoesThroughOnDropOverAndOnDrop) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c");
  std::vector<std::string> log;
  bool refuse = false;
  engine->OnDropOver = TZRLTreeListDropOverEvent::FromCallable(
      [&](TObject*, TZRLDropTarget*, TZRLDropAction&, TObject*& ATarget, TZRLTreeListDropTargetInsertMode& AMode,
          bool& AAllow) {
        log.push_back("over " + CaptionOf(ATarget) + " " + std::to_string(AMode));
        AAllow = !refuse;
      });
  engine->OnDrop = TZRLTreeListDropEvent::FromCallable(
      [&](TObject*, TZRLDropTarget*, TZRLDropAction, TZRLTreeListNode* ATarget, TZRLTreeListDropTargetInsertMode AMode) {
        log.push_back("drop " + CaptionOf(ATarget) + " " + std::to_string(AMode));
        EXPECT_TRUE(Drags()->IsDropping());
      });
  auto target = MakeOwned<TZRLTreeListSubClassDropTarget>(engine);
  EXPECT_TRUE(DropAt(target.get(), At(6, 45)));
  EXPECT_EQ(log, (std::vector<std::string>{"over c 0", "drop c 0"}));
  // A type the handler refuses: nothing dropped, no mark.
  log.clear();
  refuse = true;
  target->DoEnter();
  EXPECT_FALSE(Over(target.get(), At(6, 45)));
  EXPECT_EQ(Drags()->DropTargetObject(), nullptr);
  target->DoLeave();
  EXPECT_EQ(log, (std::vector<std::string>{"over c 0"}));
  EXPECT_EQ(Rows(), "a,b,c");
}

TEST_F(TreeListDrop, ADropHandlerThatRaisesLeavesIsDroppingCleared) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b");
  engine->OnDrop = TZRLTreeListDropEvent::FromCallable(
      [&](TObject*, TZRLDropTarget*, TZRLDropAction, TZRLTreeListNode* ATarget, TZRLTreeListDropTargetInsertMode) {
        Free(ATarget);
        throw Exception(u"the drop failed");
      });
  auto target = MakeOwned<TZRLTreeListSubClassDropTarget>(engine);
  target->DoEnter();
  ASSERT_TRUE(Over(target.get(), At(6, 5)));
  EXPECT_THROW(target->DoDrop({}, At(6, 5), daCopy), Exception);
  EXPECT_FALSE(Drags()->IsDropping());
  EXPECT_EQ(Rows(), "b") << "the tree as the handler left it";
  target->DoLeave();
}

TEST_F(TreeListDrop, HoldingADragOverACollapsedNodeForASecondExpandsIt) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a(a1),b");
  Node(u"a")->SetExpanded(false);
  auto target = MakeOwned<TZRLTreeListSubClassDropTarget>(engine);
  target->DoEnter();
  ASSERT_TRUE(Over(target.get(), At(6, 5)));
  Advance(999);
  EXPECT_FALSE(Node(u"a")->Expanded());
  Advance(1);
  EXPECT_TRUE(Node(u"a")->Expanded());
  EXPECT_EQ(Rows(), "a,a1,b");
  target->DoLeave();
}

// ---- Node drag sorting ----------------------------------------------------------------------------------

struct TSortCase {
  const char* Name;
  const char16_t* Tree;
  std::vector<const char16_t*> Selected;
  TPoint Point;  // in the host
  bool ChangeLevel;
  std::string WantRows;  // "" when refused
};

TEST_F(TreeListDrop, NodeDragSortingPlacesTheCapturedNodes) {
  const std::vector<TSortCase> cases = {
      {"before a row", u"a,b,c,d,e", {u"b"}, {6, 62}, false, "a,c,b,d,e"},
      {"after a row", u"a,b,c,d,e", {u"b"}, {6, 78}, false, "a,c,d,b,e"},
      {"three nodes keep their order", u"a,b,c,d,e", {u"d", u"b", u"e"}, {6, 2}, false, "d,b,e,a,c"},
      {"before the next sibling changes nothing", u"a,b,c", {u"b"}, {6, 42}, false, ""},
      {"after the previous sibling changes nothing", u"a,b,c", {u"b"}, {6, 18}, false, ""},
      {"onto a captured node", u"a,b,c", {u"b"}, {6, 25}, false, ""},
      {"another parent without changing levels", u"a(a1),b,c", {u"c"}, {6, 25}, false, ""},
      {"into a node", u"a(a1),b,c", {u"c"}, {150, 5}, true, "a,a1,c,b"},
      {"across parents", u"a(a1,a2),b", {u"b"}, {6, 22}, true, "a,b,a1,a2"},
      {"captures over parents without changing levels", u"a(a1),b,c", {u"a\\a1", u"b"}, {6, 78}, false, ""},
  };
  TZRLTreeListSubClass* engine = MakeFocused(u"");
  engine->OptionsSelection()->SetMultiSelect(true);
  for (const TSortCase& c : cases) {
    SCOPED_TRACE(c.Name);
    engine->Clear();
    AddTree(c.Tree);
    engine->OptionsBehavior()->SetDragSortingAllowChangeLevel(c.ChangeLevel);
    Pump();
    const std::string before = Rows();
    SelectNodes(c.Selected);
    auto target = MakeOwned<TZRLTreeListSubClassNodeDragSortingDropTarget>(engine);
    const bool dropped = DropAt(target.get(), At(c.Point.X, c.Point.Y));
    EXPECT_EQ(dropped, !c.WantRows.empty());
    EXPECT_EQ(Rows(), c.WantRows.empty() ? before : c.WantRows);
  }
}

// A handler of OnDragSortingNodeOver that selects another sibling: that sibling was not dragged and
// keeps its place (emptying the place of every selected child lost it from its parent's list).
TEST_F(TreeListDrop, ANodeSelectedDuringTheDragIsNotMoved) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c,d,e");
  engine->OptionsSelection()->SetMultiSelect(true);
  SelectNodes({u"b"});
  auto target = MakeOwned<TZRLTreeListSubClassNodeDragSortingDropTarget>(engine);
  engine->OnDragSortingNodeOver = TZRLTreeListDragSortingNodeOver::FromCallable(
      [&](TObject*, TZRLTreeListNode*, TZRLTreeListDropTargetInsertMode, bool&) { Node(u"c")->SetSelected(true); });
  ASSERT_TRUE(DropAt(target.get(), At(6, 78)));
  EXPECT_EQ(Rows(), "a,c,d,b,e");
  EXPECT_EQ(engine->RootNode()->ChildrenCount(), 5);
}

TEST_F(TreeListDrop, OnDragSortingNodeDropMayDoTheMoveItself) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c");
  SelectNodes({u"a"});
  std::vector<std::string> log;
  engine->OnDragSortingNodeDrop = TZRLTreeListDragSortingNodeDrop::FromCallable(
      [&](TObject*, TZRLTreeListNode* ANode, TZRLTreeListDropTargetInsertMode AMode, bool& AHandled) {
        log.push_back(CaptionOf(ANode) + " " + std::to_string(AMode));
        AHandled = true;
      });
  engine->OnDragSorting = TNotifyEvent::FromCallable([&](TObject*) { log.push_back("sorted"); });
  auto target = MakeOwned<TZRLTreeListSubClassNodeDragSortingDropTarget>(engine);
  ASSERT_TRUE(DropAt(target.get(), At(6, 58)));
  EXPECT_EQ(Rows(), "a,b,c") << "the handler moved nothing";
  EXPECT_EQ(log, (std::vector<std::string>{"c 1", "sorted"}));
}

// A timer that frees a captured node and the drop target's row while the drag runs.
TEST_F(TreeListDrop, NodesFreedDuringTheDragDropOutOfIt) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c,d,e");
  engine->OptionsSelection()->SetMultiSelect(true);
  SelectNodes({u"b", u"c"});
  auto target = MakeOwned<TZRLTreeListSubClassNodeDragSortingDropTarget>(engine);
  target->DoEnter();
  ASSERT_TRUE(Over(target.get(), At(6, 78)));
  ASSERT_EQ(CaptionOf(Drags()->DropTargetObject()), "d");
  TOwned<TZRLTimer> timer = TZRLTimer::CreateEx(TNotifyEvent::FromCallable([&](TObject* Sender) {
                                                  static_cast<TZRLTimer*>(Sender)->SetEnabled(false);
                                                  Free(Node(u"c"));
                                                  Free(Node(u"d"));
                                                }),
                                                10, true, false);
  Advance(10);
  EXPECT_EQ(Drags()->DropTargetObject(), nullptr);
  ASSERT_TRUE(Over(target.get(), At(6, 58)));  // e now stands in row 2
  target->DoDrop({}, At(6, 58), daCopy);
  target->DoLeave();
  EXPECT_EQ(Rows(), "a,e,b");
}

TEST_F(TreeListDrop, GroupDragSortingMovesTheDraggedGroups) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c");
  engine->BeginUpdate();
  const char16_t* names[] = {u"G1", u"G2", u"G3"};
  const char16_t* nodes[] = {u"a", u"b", u"c"};
  for (int i = 0; i < 3; ++i) Node(nodes[i])->SetGroup(engine->Groups()->Add(names[i]));
  engine->Changed({cckStructure});
  engine->EndUpdate();
  Pump();
  ASSERT_EQ(Rows(), "[G1],a,[G2],b,[G3],c");
  // Where the group rows are (their height is the group font's).
  auto rowOf = [&](TObject* AObject) {
    TZRLTreeListSubClassContentCell* cell = nullptr;
    EXPECT_TRUE(Content()->ViewItems()->Find(AObject, cell));
    return cell ? cell->Bounds() : TRect();
  };
  TZRLTreeListGroup* third = engine->Groups()->GetItem(2);
  // The press on G3's header captures it.
  engine->TreeListController()->UpdateHitTest(TPoint(6, rowOf(third).Top + 2));
  auto target = MakeOwned<TZRLTreeListSubClassGroupDragSortingDropTarget>(engine);
  ASSERT_EQ(target->Selection().size(), 1u);
  EXPECT_FALSE(DropAt(target.get(), At(6, rowOf(Node(u"b")).Top + 2))) << "over G2's rows is before G3: no change";
  EXPECT_TRUE(DropAt(target.get(), At(6, rowOf(engine->Groups()->GetItem(0)).Top + 2)));
  std::string order;
  for (int32_t i = 0; i < engine->Groups()->Count(); ++i) order += UTF8Encode(engine->Groups()->GetItem(i)->Caption());
  EXPECT_EQ(order, "G3G1G2");
}

// ---- Columns ----------------------------------------------------------------------------------------------

class TreeListColumnDrag : public TreeListDrop {
 protected:
  // Three columns of 60 at 96 DPI on a shown column bar 20 high.
  TZRLTreeListSubClass* MakeColumns() {
    TZRLTreeListSubClass* engine = MakeFocused(u"a,b");
    engine->BeginUpdate();
    engine->OptionsView()->Columns()->SetVisible(true);
    engine->OptionsView()->Columns()->SetHeight(20);
    for (const char16_t* caption : {u"one", u"two", u"three"}) engine->Columns()->Add(caption)->SetWidth(60);
    engine->EndUpdate();
    Pump();
    return engine;
  }
  // A left drag in the host from one point to another, through the loop.
  void Drag(const TPoint& AFrom, const TPoint& ATo) {
    FBackend->MovePointer(At(AFrom.X, AFrom.Y));
    Pump();
    FBackend->Press(TPointerButton::Left, At(AFrom.X, AFrom.Y));
    Pump();
    FBackend->MovePointer(At(AFrom.X + (ATo.X - AFrom.X) / 2, ATo.Y));
    Pump();
    FBackend->MovePointer(At(ATo.X, ATo.Y));
    Pump();
    FBackend->Release(TPointerButton::Left, At(ATo.X, ATo.Y));
    Pump();
  }
};

TEST_F(TreeListColumnDrag, AHeadersEdgeDraggedResizesTheColumn) {
  TZRLTreeListSubClass* engine = MakeColumns();
  Drag({58, 10}, {88, 10});
  EXPECT_EQ(engine->Columns()->GetItem(0)->Width(), 90);
  // Clamped at 2: the edge stops with it.
  Drag({88, 10}, {-50, 10});
  EXPECT_EQ(engine->Columns()->GetItem(0)->Width(), 2);
}

TEST_F(TreeListColumnDrag, UnderAutoWidthTheNextColumnGivesTheWidth) {
  TZRLTreeListSubClass* engine = MakeColumns();
  engine->OptionsView()->Columns()->SetAutoWidth(true);
  Pump();
  TZRLTreeListSubClassColumnBarViewInfo* bar = engine->ContentViewInfo()->ColumnBarViewInfo();
  const int32_t total = bar->Column(0)->ActualWidth() + bar->Column(1)->ActualWidth();
  const int32_t edge = bar->Column(0)->Bounds().Right;
  Drag({edge - 2, 10}, {edge + 18, 10});
  EXPECT_EQ(engine->Columns()->GetItem(0)->Width() + engine->Columns()->GetItem(1)->Width(), total);
  EXPECT_GT(engine->Columns()->GetItem(0)->Width(), engine->Columns()->GetItem(1)->Width());
}

TEST_F(TreeListColumnDrag, AHeaderDraggedMovesOrHidesTheColumn) {
  TZRLTreeListSubClass* engine = MakeColumns();
  engine->OptionsCustomizing()->SetColumnOrder(true);
  engine->OptionsCustomizing()->SetColumnVisibility(true);
  TZRLTreeListColumn* one = engine->Columns()->GetItem(0);
  Drag({20, 10}, {150, 10});
  EXPECT_EQ(one->DrawIndex(), 2);
  // Off the bar: hidden.
  Drag({150, 10}, {150, 80});
  EXPECT_FALSE(one->Visible());
}

}  // namespace
