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

// Tests drags in two ways: some hand screen points straight to a drop target through DoEnter,
// DoOver, DoDrop and DoLeave, others press, move and release the mouse through the headless
// backend and the loop. Both then read the outcome as captions and as the state of the engine's
// drag controller. One manual clock serves the ticks and the backend, so delays pass when a test
// advances it. A drag-sorting target is made after the nodes or the group to drag are chosen,
// since it captures them before the drag comes over a row.
class TreeListDrop : public TreeListInputFixture {
 protected:
  // The clock goes in before the base set-up, so whatever that set-up starts already runs on
  // manual time.
  void SetUp() override {
    SetTickClock(&FClock);
    TreeListInputFixture::SetUp();
  }
  // The reverse order of SetUp: the base goes down while the clock is still in place, and the
  // pointer is taken back afterwards because FClock is a member and dies with the fixture.
  void TearDown() override {
    TreeListInputFixture::TearDown();
    SetTickClock(nullptr);
  }
  // The backend gets the same clock as the ticks. With two clocks, Advance would move one and
  // leave the other standing.
  std::unique_ptr<THeadlessBackend> MakeBackend() override {
    return std::make_unique<THeadlessBackend>(TSize(1024, 768), &FClock);
  }
  // Time moves first and the loop runs after it, so a timer that falls due fires inside this call
  // and a test can check its effect on the next line.
  void Advance(uint32_t AMilliseconds) {
    FClock.Advance(AMilliseconds);
    Pump();
  }
  // A point of the host on the screen.
  TPoint At(int32_t X, int32_t Y) const { return FHost->ClientToScreen(TPoint(X, Y)); }
  // The drag comes over AScreen; whether the target takes it there.
  bool Over(TZRLDropTarget* ATarget, const TPoint& AScreen) {
    // Hint and action are thrown away. allow starts false, so a target that leaves it alone counts
    // as refusing the drag.
    UnicodeString hint;
    bool allow = false;
    TZRLDropAction action = daCopy;
    ATarget->DoOver({}, AScreen, hint, allow, action);
    return allow;
  }
  // Enters, comes over AScreen and drops there when allowed; false when refused.
  bool DropAt(TZRLDropTarget* ATarget, const TPoint& AScreen) {
    // DoDrop is skipped after a refusal, but DoLeave runs in both cases to end the drag. The last
    // Pump lets pending changes reach the view before the caller reads Rows. An exception from
    // DoDrop would pass over DoLeave, so a test with a raising handler has to make the calls
    // itself.
    ATarget->DoEnter();
    const bool allow = Over(ATarget, AScreen);
    if (allow) ATarget->DoDrop({}, AScreen, daCopy);
    ATarget->DoLeave();
    Pump();
    return allow;
  }
  // The selection follows the order of APaths, and drag sorting moves the nodes in that order.
  // More than one path needs MultiSelect on: without it the next node replaces the one before.
  void SelectNodes(const std::vector<const char16_t*>& APaths) {
    Engine()->NavigationController()->SelectNone();
    for (const char16_t* path : APaths) Node(path)->SetSelected(true);
  }
  TZRLTreeListSubClassDragAndDropController* Drags() const { return Engine()->DragAndDropController(); }
  // The left button pressed, the pointer moved and the button released at points of the host,
  // through the loop.
  void PressAt(const TPoint& P) {
    FBackend->MovePointer(At(P.X, P.Y));
    Pump();
    FBackend->Press(TPointerButton::Left, At(P.X, P.Y));
    Pump();
  }
  void MoveTo(const TPoint& P) {
    FBackend->MovePointer(At(P.X, P.Y));
    Pump();
  }
  void ReleaseAt(const TPoint& P) {
    FBackend->Release(TPointerButton::Left, At(P.X, P.Y));
    Pump();
  }

  TManualClock FClock{1000};
};

// The drag controller holds the target and mode that the last DoOver found, so they are read after
// each call. Row b's middle pixel still counts as its upper half: 30 gives before, 31 gives after.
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

// DoOver raises OnDropOver and DoDrop raises OnDrop; the over handler decides through AAllow
// whether the second step comes at all. Neither handler moves a node, so the rows must still read
// a,b,c at the end.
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
  // Row c spans 40 to 60 with its middle at 50, so 45 is before c, logged as mode 0.
  EXPECT_TRUE(DropAt(target.get(), At(6, 45)));
  EXPECT_EQ(log, (std::vector<std::string>{"over c 0", "drop c 0"}));
  // A type the handler refuses: nothing dropped, no mark.
  log.clear();
  refuse = true;
  // Called step by step instead of through DropAt, because the cleared target has to be seen
  // before DoLeave, which clears it as well.
  target->DoEnter();
  EXPECT_FALSE(Over(target.get(), At(6, 45)));
  EXPECT_EQ(Drags()->DropTargetObject(), nullptr);
  target->DoLeave();
  EXPECT_EQ(log, (std::vector<std::string>{"over c 0"}));
  EXPECT_EQ(Rows(), "a,b,c");
}

TEST_F(TreeListDrop, ADropHandlerThatRaisesLeavesIsDroppingCleared) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b");
  // The handler frees the very node it was given and then raises. DoDrop may therefore not read
  // the target again while the exception passes through, and has to reset IsDropping on that way
  // out too.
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

// No second DoOver comes between the two advances, so the expansion has to come from a timer and
// not from the pointer moving. The delay is exactly 1000 ms: nothing at 999, expanded one
// millisecond later.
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
  // In the order of selection, which is also the order the moved nodes end up in: d, b, e dropped
  // before a gives d,b,e,a,c.
  std::vector<const char16_t*> Selected;
  TPoint Point;  // in the host
  // Whether a node may get another parent. When false, a drop beside a node under a different
  // parent is refused.
  bool ChangeLevel;
  std::string WantRows;  // "" when refused
};

TEST_F(TreeListDrop, NodeDragSortingPlacesTheCapturedNodes) {
  // Rows are 20 high and the half of the row picks the side. With a to e, 62 is the upper half of
  // d (60 to 80), so b lands before d; 78 is the lower half, so b lands after it. In the case that
  // drops into a node, x is 150 and c becomes a's last child, behind a1.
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
    // Empty WantRows asks for two things: the drag is refused, and the rows stay as they were
    // before it.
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
        // Handled tells the engine to leave the nodes alone, yet OnDragSorting still follows, so a
        // handler that does the move itself gets the same closing event. The point 58 is in the
        // lower half of c, hence mode 1.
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
  // The timer switches itself off first, so the nodes are looked up and freed once. It takes away
  // c, one of the two captured nodes, and d, the row marked as target.
  TOwned<TZRLTimer> timer = TZRLTimer::CreateEx(TNotifyEvent::FromCallable([&](TObject* Sender) {
                                                  static_cast<TZRLTimer*>(Sender)->SetEnabled(false);
                                                  Free(Node(u"c"));
                                                  Free(Node(u"d"));
                                                }),
                                                10, true, false);
  Advance(10);
  EXPECT_EQ(Drags()->DropTargetObject(), nullptr);
  ASSERT_TRUE(Over(target.get(), At(6, 58)));  // e now stands in row 2
  // With c and d gone the rows are a, b, e, and 58 is the lower half of e (40 to 60). Of the
  // captured nodes b is left, so it alone moves behind e.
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
  // The target takes its group from the controller's last hit test, so it has to be made after
  // UpdateHitTest.
  auto target = MakeOwned<TZRLTreeListSubClassGroupDragSortingDropTarget>(engine);
  ASSERT_EQ(target->Selection().size(), 1u);
  EXPECT_FALSE(DropAt(target.get(), At(6, rowOf(Node(u"b")).Top + 2))) << "over G2's rows is before G3: no change";
  EXPECT_TRUE(DropAt(target.get(), At(6, rowOf(engine->Groups()->GetItem(0)).Top + 2)));
  std::string order;
  for (int32_t i = 0; i < engine->Groups()->Count(); ++i) order += UTF8Encode(engine->Groups()->GetItem(i)->Caption());
  EXPECT_EQ(order, "G3G1G2");
}

// ---- Selection rectangle ---------------------------------------------------------------------------------

class TreeListSelectionRect : public TreeListDrop {
 protected:
  // Rows of 20 in a host 100 high, MultiSelect on; with AColumnWidth one column that wide (the
  // column bar hidden, so rows still start at the top).
  TZRLTreeListSubClass* MakeRows(std::u16string_view ATree, int32_t AColumnWidth = 0) {
    TZRLTreeListSubClass* engine = MakeFocused(ATree);
    engine->OptionsSelection()->SetMultiSelect(true);
    if (AColumnWidth > 0) engine->Columns()->Add(u"name")->SetWidth(AColumnWidth);
    Pump();
    return engine;
  }
  // The drag running now is a rectangle being drawn.
  bool DrawsRectangle() const {
    auto* drag = Cast<TZRLTreeListSubClassSelectionRectDragObject>(Drags()->DragObject());
    return drag && drag->SelectionMode();
  }
};

// Each move sets the selection anew from the rows between press and pointer, so the range shrinks
// as well as grows. From the press at 90, a pointer at 30 spans b, c and d, while one at 75 spans
// just d (60 to 80).
TEST_F(TreeListSelectionRect, ADragOnTheEmptyContentSelectsTheRowsItSpans) {
  MakeRows(u"a,b,c,d");  // rows end at 80
  PressAt({100, 90});
  MoveTo({100, 70});
  ASSERT_TRUE(DrawsRectangle());
  EXPECT_EQ(Selected(), "d") << "the row nearest to the press upwards starts the range";
  MoveTo({40, 30});
  EXPECT_EQ(Selected(), "b,c,d");
  EXPECT_EQ(Focused(), "b");
  EXPECT_EQ(Content()->SelectionRect(), TRect(40, 30, 100, 90)) << "content coordinates, corners ordered";
  MoveTo({40, 75});
  EXPECT_EQ(Selected(), "d");
  // Back below the rows: a rectangle over no row selects nothing.
  MoveTo({40, 85});
  EXPECT_EQ(Selected(), "");
  MoveTo({40, 50});
  ReleaseAt({40, 50});
  EXPECT_EQ(Content()->SelectionRect(), TRect()) << "the rectangle goes with the drag";
  EXPECT_EQ(Selected(), "c,d");
}

TEST_F(TreeListSelectionRect, WithoutMultiSelectNothingIsDrawn) {
  TZRLTreeListSubClass* engine = MakeRows(u"a,b,c,d");
  engine->OptionsSelection()->SetMultiSelect(false);
  PressAt({100, 90});
  MoveTo({100, 30});
  EXPECT_EQ(Drags()->DragObject(), nullptr) << "no selection to drag out either";
  ReleaseAt({100, 30});
  EXPECT_EQ(Selected(), "");
}

// Only a press in the right quarter of a node's cell, or right of the columns, draws a rectangle;
// elsewhere on the row the node itself is dragged.
TEST_F(TreeListSelectionRect, APressOnARowDrawsOnlyAtItsRightEnd) {
  struct TCase {
    int32_t ColumnWidth;
    int32_t X;
    bool MultiSelect;
    bool Rectangle;
  };
  TZRLTreeListSubClass* engine = MakeRows(u"a,b,c,d");
  // The right quarter of a column 100 wide begins after 75, so 76 draws and 75 does not. Without
  // MultiSelect, or without a column, the far right end of the row draws no rectangle either.
  for (const TCase& c : {TCase{100, 76, true, true}, TCase{100, 75, true, false}, TCase{100, 30, true, false},
                         TCase{100, 150, true, true}, TCase{100, 90, false, false}, TCase{0, 190, true, false}}) {
    SCOPED_TRACE("column " + std::to_string(c.ColumnWidth) + ", x " + std::to_string(c.X));
    engine->Columns()->Clear();
    if (c.ColumnWidth > 0) engine->Columns()->Add(u"name")->SetWidth(c.ColumnWidth);
    engine->OptionsSelection()->SetMultiSelect(c.MultiSelect);
    engine->NavigationController()->SelectNone();
    Advance(1000);  // no double click with the last case's press
    PressAt({c.X, 10});
    MoveTo({c.X, 50});
    EXPECT_EQ(DrawsRectangle(), c.Rectangle);
    ReleaseAt({c.X, 50});
    // From 10 to 50 the rectangle touches a, b and c (40 to 60). When the node is dragged instead,
    // the selection stays at a, set by the press.
    EXPECT_EQ(Selected(), c.Rectangle ? "a,b,c" : "a");
  }
}

TEST_F(TreeListSelectionRect, BelowTheRowsTheContentScrollsAndTheRangeFollows) {
  TZRLTreeListSubClass* engine = MakeRows(u"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t", 100);  // 400 high in 100
  // The captions are single letters in alphabetical order and the range runs downwards, so
  // comparing the last one as text tells how far it reaches.
  auto lastSelected = [engine] { return CaptionOf(engine->GetSelected(engine->SelectedCount() - 1)); };
  PressAt({90, 10});
  MoveTo({90, 110});
  ASSERT_TRUE(DrawsRectangle());
  EXPECT_EQ(Selected(), "a,b,c,d,e,f") << "f's row starts at 100, the last passed";
  const int32_t viewport = Content()->ViewportY();
  Advance(TZRLCompoundControlSubClassDragAndDropController::kAutoScrollInterval);
  EXPECT_GT(Content()->ViewportY(), viewport);
  MoveTo({90, 111});
  EXPECT_GT(lastSelected(), "f") << "the rows that scrolled in are selected at the next move";
  EXPECT_EQ(Content()->SelectionRect().Top, 10) << "the rectangle starts where the press was in the rows";
  ReleaseAt({90, 111});
  const int32_t released = Content()->ViewportY();
  Advance(TZRLCompoundControlSubClassDragAndDropController::kAutoScrollInterval);
  EXPECT_EQ(Content()->ViewportY(), released) << "the scrolling stops with the drag";
}

// A node freed while the rectangle is drawn (by a timer, a handler) ends the drag: the rectangle goes
// and nothing the drag held is touched afterwards.
TEST_F(TreeListSelectionRect, ANodeFreedDuringTheDragEndsIt) {
  MakeRows(u"a,b,c,d", 100);
  PressAt({90, 30});
  MoveTo({90, 50});
  ASSERT_EQ(Selected(), "b,c");
  TOwned<TZRLTimer> timer = TZRLTimer::CreateEx(TNotifyEvent::FromCallable([&](TObject* Sender) {
                                                  static_cast<TZRLTimer*>(Sender)->SetEnabled(false);
                                                  Free(Node(u"b"));
                                                }),
                                                10, true, false);
  Advance(10);
  EXPECT_EQ(Drags()->DragObject(), nullptr);
  EXPECT_EQ(Content()->SelectionRect(), TRect());
  // The button is still down here. These late moves and the release find no drag, so c, left
  // selected after b was freed, stays the selection.
  MoveTo({90, 70});
  ReleaseAt({90, 70});
  EXPECT_EQ(Selected(), "c");
}

// ---- Hints ----------------------------------------------------------------------------------------------

// Hints show only over a control of the active form: the host moves onto one.
TEST_F(TreeListDrop, ACutCellShowsItsValueAsHintOnlyWithCellHints) {
  const std::u16string value = u"a value far too long for a row two hundred pixels wide, cut at its end";
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b");
  Node(u"a")->SetCaption(value);
  TForm* form = FApplication->CreateForm<TForm>();
  form->SetBounds(20, 20, 300, 200);
  form->Show();
  FHost->SetParent(form);
  FApplication->SetShowHint(true);
  FBackend->Activate(form->Handle());
  Pump();
  TZRLCompoundControlSubClassHintController* hints = engine->Controller()->HintController();
  const auto shown = [&] { return hints->HintWindow() && IsWindowVisible(hints->HintWindow()->Handle()); };
  const auto rest = [&](const TPoint& P) {
    // The hint pause counts from the pointer coming to rest; 10 ms more put the clock clearly past
    // it.
    MoveTo(P);
    Advance(static_cast<uint32_t>(FApplication->HintPause()) + 10);
  };
  rest({100, 10});
  ASSERT_TRUE(shown()) << "no hint over the cut cell";
  EXPECT_EQ(hints->HintWindow()->Caption(), value);
  // The next row lies under the hint (below the pointer): the pointer goes through it.
  ASSERT_TRUE(hints->HintWindow()->BoundsRect().Contains(At(100, 30)));
  rest({100, 30});
  EXPECT_FALSE(shown()) << "b shows whole";
  engine->OptionsBehavior()->SetCellHints(false);
  rest({100, 10});
  EXPECT_FALSE(shown()) << "CellHints off";
}

// ---- Columns ----------------------------------------------------------------------------------------------

class TreeListColumnDrag : public TreeListDrop {
 protected:
  // Three columns of 60 at 96 DPI on a shown column bar 20 high.
  TZRLTreeListSubClass* MakeColumns() {
    TZRLTreeListSubClass* engine = MakeFocused(u"a,b");
    // Here the column bar is shown, so the headers take y 0 to 20 and the rows start below them;
    // the columns end at x 60, 120 and 180.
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
    PressAt(AFrom);
    // The halfway move begins the drag before the end point is reached. From x 20 to 150 it goes
    // to 85, already at the height of the end point.
    MoveTo({AFrom.X + (ATo.X - AFrom.X) / 2, ATo.Y});
    MoveTo(ATo);
    ReleaseAt(ATo);
  }
};

TEST_F(TreeListColumnDrag, AHeadersEdgeDraggedResizesTheColumn) {
  TZRLTreeListSubClass* engine = MakeColumns();
  // The first column's edge is at 60 and the press at 58 grabs it. Moving 30 to the right makes
  // the width 90, and the new edge at 90 is grabbed at 88.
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
  // Actual widths, because AutoWidth fits the columns to the bar and they need not be the 60 that
  // was set.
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
  // x 150 lies over the third header (120 to 180), so the first column becomes the last, at draw
  // index 2. The next drag picks it up there and lets go at y 80, well below the bar.
  Drag({20, 10}, {150, 10});
  EXPECT_EQ(one->DrawIndex(), 2);
  // Off the bar: hidden.
  Drag({150, 10}, {150, 80});
  EXPECT_FALSE(one->Visible());
}

}  // namespace
