// The tree list on a display, bare and under the window managers, used as a person uses it (XTest
// from a second connection): a wheel notch over the rows, the pointer resting on a cut cell and
// leaving it, the pointer on a header's edge; clicks with Shift and Ctrl, a cell edited with a dead
// key and pasted into, a row dragged two rows down or dragged and let go with Escape, and files
// dropped on a row by another program (which may vanish mid-drag).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/System/Guards.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.DragAndDrop.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
// Last: their Xlib macros must not reach the headers above.
#include "EditorsOnDisplay.h"
#include "Support/SelectionPeer.h"

namespace {

constexpr const char16_t* kLongValue = u"A value far too long for its column of a hundred pixels, shown whole by the hint";

class TreeListOnX11 : public EditorsOnDisplayFixture {
 protected:
  void SetUp() override {
    EditorsOnDisplayFixture::SetUp();
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(100, 100, 420, 300);
    FForm->SetCaption(u"Tree list");
    FTree = MakeOwned<TZRLTreeList>(FForm).release();
    FTree->SetParent(FForm);
    FTree->SetBounds(10, 10, 400, 280);
    FTree->BeginUpdate();
    FTree->OptionsView()->Columns()->SetVisible(true);
    for (const char16_t* caption : {u"Name", u"Value"}) FTree->Columns()->Add(caption)->SetWidth(150);
    FTree->Columns()->GetItem(1)->SetWidth(100);
    for (int32_t i = 0; i < 100; ++i)
      FTree->RootNode()->AddChild({u"Node " + IntToStr(i), i == 1 ? UnicodeString(kLongValue) : u"short"});
    FTree->EndUpdate();
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] { return Active(FForm); })) << "the form did not come up";
  }

  TZRLTreeListSubClassContentViewInfo* Content() const { return FTree->SubClass()->ContentViewInfo(); }
  void MoveTo(const TPoint& AOnRoot) {
    XTestFakeMotionEvent(FUser, -1, AOnRoot.X, AOnRoot.Y, CurrentTime);
    XFlush(FUser);
  }
  // The middle of a node's cell in a column, on the root window.
  TPoint CellOnRoot(int32_t ARow, int32_t AColumn) {
    const TRect row = Content()->FindViewItem(FTree->RootNode()->SubNodes()->GetItem(ARow))->Bounds();
    const TRect header = Content()->ColumnBarViewInfo()->Column(AColumn)->Bounds();
    return OnRoot(FTree, FForm, TPoint((header.Left + header.Right) / 2, (row.Top + row.Bottom) / 2));
  }
  TZRLHintWindow* Hint() const { return FTree->SubClass()->Controller()->HintController()->HintWindow(); }
  // A left click at a point on the root window, AHeld down around it.
  void ClickOnRoot(const TPoint& AOnRoot, std::initializer_list<KeyCode> AHeld = {}) {
    MoveTo(AOnRoot);
    for (KeyCode held : AHeld) XTestFakeKeyEvent(FUser, held, Xlib::TrueValue, CurrentTime);
    XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
    XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
    for (KeyCode held : AHeld) XTestFakeKeyEvent(FUser, held, Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }
  void Button(bool ADown) {
    XTestFakeButtonEvent(FUser, 1, ADown ? Xlib::TrueValue : Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }
  // The node at a row of the tree (every node is top-level here).
  TZRLTreeListNode* NodeAt(int32_t ARow) const { return FTree->RootNode()->SubNodes()->GetItem(ARow); }
  std::string Selected() const {
    std::string text;
    for (int32_t i = 0; i < FTree->SubClass()->SelectedCount(); ++i)
      text += (i ? "," : "") + UTF8Encode(FTree->SubClass()->GetSelected(i)->Caption());
    return text;
  }
  TZRLTreeListSubClassEditingController* Editing() const { return FTree->SubClass()->EditingController(); }
  TZRLTreeListSubClassDragAndDropController* Drags() const { return FTree->SubClass()->DragAndDropController(); }
  // Runs ASteps of another client on a thread of its own while the program's loop runs here.
  void AsAnotherClient(TPeer& APeer, const std::function<void(TPeer&)>& ASteps) {
    std::atomic<bool> done{false};
    std::thread client([&] {
      ASteps(APeer);
      done = true;
      MainThreadWakeup().Wake();
    });
    const bool ended = PumpUntil([&] { return done.load(); });
    client.join();
    EXPECT_TRUE(ended) << "the other client did not end within 60 s";
  }
  bool HintShown() const { return Hint() && Hint()->HandleAllocated() && IsWindowVisible(Hint()->Handle()); }

  TForm* FForm = nullptr;
  TZRLTreeList* FTree = nullptr;
};

}  // namespace

TEST_F(TreeListOnX11, AWheelNotchScrollsTheSystemsLinesOfRowsAndPaintsThemAtTheTop) {
  std::vector<std::pair<UnicodeString, int32_t>> painted;
  FTree->SetOnCustomDrawNode(TZRLTreeListCustomDrawNodeEvent::FromCallable(
      [&](TObject*, TCanvas*, const TRect&, TZRLTreeListNode* ANode, bool&) {
        painted.emplace_back(ANode->Caption(), Content()->FindViewItem(ANode)->Bounds().Top);
      }));
  const int32_t lines = TZRLMouseWheel::GetScrollLines({});
  ASSERT_GT(lines, 0);
  MoveTo(CellOnRoot(5, 0));
  XTestFakeButtonEvent(FUser, 5, Xlib::TrueValue, CurrentTime);
  XTestFakeButtonEvent(FUser, 5, Xlib::FalseValue, CurrentTime);
  XFlush(FUser);
  ASSERT_TRUE(PumpUntil([&] { return Content()->ViewItems()->FirstVisible() == lines; }))
      << "first row " << Content()->ViewItems()->FirstVisible();
  const UnicodeString top = u"Node " + IntToStr(lines);
  const int32_t areaTop = Content()->ViewItemsArea().Top;
  EXPECT_TRUE(PumpUntil([&] {
    for (const auto& [caption, y] : painted)
      if (caption == top && y == areaTop) return true;
    return false;
  })) << "the row now on top was not painted there";
}

TEST_F(TreeListOnX11, ACutCellsHintShowsBelowThePointerInsideTheScreenAndLeavingHidesIt) {
  const TPoint rest = CellOnRoot(1, 1);
  MoveTo(rest);
  ASSERT_TRUE(PumpUntil([&] { return HintShown(); })) << "no hint over the cut cell";
  EXPECT_EQ(Hint()->Caption(), kLongValue);
  const TRect hint = Hint()->BoundsRect();
  const TRect screen = FApplication->Screen()->DesktopRect();
  EXPECT_GT(hint.Top, rest.Y) << "below the pointer";
  EXPECT_GE(hint.Left, screen.Left);
  EXPECT_LE(hint.Right, screen.Right);
  EXPECT_LE(hint.Bottom, screen.Bottom);
  MoveTo(CellOnRoot(3, 1));  // a value that shows whole
  EXPECT_TRUE(PumpUntil([&] { return !HintShown(); })) << "the hint stayed";
}

TEST_F(TreeListOnX11, APointerOnAHeadersEdgeIsInTheResizeZone) {
  const TRect header = Content()->ColumnBarViewInfo()->Column(0)->Bounds();
  MoveTo(OnRoot(FTree, FForm, TPoint(header.Right - 2, (header.Top + header.Bottom) / 2)));
  ASSERT_TRUE(PumpUntil([&] { return FTree->HitTest()->IsResizable(); })) << "no resize zone at the edge";
  EXPECT_EQ(FTree->HitTest()->Cursor(), crHSplit);
  MoveTo(OnRoot(FTree, FForm, TPoint(header.Right - 20, (header.Top + header.Bottom) / 2)));
  EXPECT_TRUE(PumpUntil([&] { return !FTree->HitTest()->IsResizable(); }));
}

TEST_F(TreeListOnX11, CtrlAndShiftClicksSelect) {
  FTree->OptionsSelection()->SetMultiSelect(true);
  ClickOnRoot(CellOnRoot(1, 0));
  ASSERT_TRUE(PumpUntil([&] { return Selected() == "Node 1"; })) << Selected();
  ClickOnRoot(CellOnRoot(3, 0), {Key(XK_Control_L)});
  ASSERT_TRUE(PumpUntil([&] { return Selected() == "Node 1,Node 3"; })) << Selected();
  ClickOnRoot(CellOnRoot(5, 0), {Key(XK_Shift_L)});
  EXPECT_TRUE(PumpUntil([&] { return Selected() == "Node 3,Node 4,Node 5"; })) << Selected();
}

TEST_F(TreeListOnX11, APressRightOfTheColumnsDrawsARectangleThatSelectsTheRowsItSpans) {
  FTree->OptionsSelection()->SetMultiSelect(true);
  TScopeExit release([this] { Button(false); });
  const auto rightOf = [&](int32_t ARow) {
    const TRect row = Content()->FindViewItem(NodeAt(ARow))->Bounds();
    return OnRoot(FTree, FForm, TPoint(Content()->ColumnBarViewInfo()->Column(1)->Bounds().Right + 40,
                                       (row.Top + row.Bottom) / 2));
  };
  const TPoint from = rightOf(1), to(rightOf(3).X - 30, rightOf(3).Y);
  MoveTo(from);
  ASSERT_TRUE(PumpUntil([&] { return FTree->HitTest()->HitObject() == NodeAt(1); }));
  Button(true);
  for (int32_t step = 1; step <= 4; ++step)
    MoveTo(TPoint(from.X + (to.X - from.X) * step / 4, from.Y + (to.Y - from.Y) * step / 4));
  ASSERT_TRUE(PumpUntil([&] { return Selected() == "Node 1,Node 2,Node 3"; })) << Selected();
  EXPECT_FALSE(Content()->SelectionRect().IsEmpty()) << "no rectangle while the button is held";
  EXPECT_FALSE(Drags()->IsDropSourceOperation()) << "the row was dragged instead";
  Button(false);
  ASSERT_TRUE(PumpUntil([&] { return !Drags()->IsActive(); }));
  EXPECT_TRUE(Content()->SelectionRect().IsEmpty());
  EXPECT_EQ(Selected(), "Node 1,Node 2,Node 3");
}

TEST_F(TreeListOnX11, EnterEditsACellWithADeadKeyAndCtrlVPastesIntoIt) {
  const TSpareKeys keys(FUser, {XK_dead_acute});
  ASSERT_EQ(keys.Size(), 1u);
  TakeKeyboardMapping();
  FTree->OptionsBehavior()->SetEditing(true);
  ClickOnRoot(CellOnRoot(2, 0));
  ASSERT_TRUE(PumpUntil([&] { return FTree->SubClass()->FocusedNode() == NodeAt(2) && FTree->Focused(); }));
  Type(Key(XK_Return));
  ASSERT_TRUE(PumpUntil([&] { return Editing()->IsEditing(NodeAt(2)) && Editing()->EditIntf()->Focused(); }))
      << "Enter opened no editor";
  Type(keys[0]);  // dead acute, then e
  Type(Key(XK_e));
  Type(Key(XK_Return));
  ASSERT_TRUE(PumpUntil([&] { return !Editing()->IsEditing(); })) << "Enter did not store";
  EXPECT_EQ(UTF8Encode(NodeAt(2)->Caption()), "é");
  EXPECT_TRUE(PumpUntil([&] { return FTree->Focused(); })) << "the tree list takes the focus back";
  // Another program's text pasted into the editor.
  OwnClipboardAsAnotherClient("pasted");
  // The program takes the clipboard back at the end, so that xclip, which serves it, ends.
  TScopeExit ownClipboard([] { SetClipboardText(u""); });
  Type(Key(XK_Return));
  ASSERT_TRUE(PumpUntil([&] { return Editing()->IsEditing(NodeAt(2)) && Editing()->EditIntf()->Focused(); }));
  Type(Key(XK_v), {Key(XK_Control_L)});
  ASSERT_TRUE(PumpUntil([&] {
    UnicodeString value;
    Editing()->EditIntf()->InplaceGetValue(value);
    return value == u"pasted";
  })) << "Ctrl+V did not paste";
  Type(Key(XK_Return));
  ASSERT_TRUE(PumpUntil([&] { return !Editing()->IsEditing(); }));
  EXPECT_EQ(NodeAt(2)->Caption(), u"pasted");
}

TEST_F(TreeListOnX11, ARowDraggedTwoRowsDownLandsThereAndEscapeLetsAnotherGo) {
  FTree->OptionsBehavior()->SetDragSorting(true);
  // A button held by a failure here is let go, so that no later test starts with it down.
  TScopeExit release([this] { Button(false); });
  // Row 1 dragged over the lower half of row 2: the mark between rows 2 and 3, the node lands there.
  const TPoint from = OnRoot(FTree, FForm, TPoint(20, (Content()->FindViewItem(NodeAt(1))->Bounds().Top +
                                                       Content()->FindViewItem(NodeAt(1))->Bounds().Bottom) / 2));
  const TRect third = Content()->FindViewItem(NodeAt(2))->Bounds();
  const TPoint to = OnRoot(FTree, FForm, TPoint(20, third.Bottom - 3));
  MoveTo(from);
  ASSERT_TRUE(PumpUntil([&] { return FTree->HitTest()->HitObject() == NodeAt(1); }));
  Button(true);
  ASSERT_TRUE(PumpUntil([&] { return FTree->SubClass()->FocusedNode() == NodeAt(1); }));
  for (int32_t step = 1; step <= 4; ++step) MoveTo(TPoint(from.X, from.Y + (to.Y - from.Y) * step / 4));
  TZRLTreeListNode* target = NodeAt(2);
  ASSERT_TRUE(PumpUntil([&] { return Drags()->DropTargetObject() == target; })) << "no drop mark over the row";
  EXPECT_EQ(Drags()->DropTargetObjectInsertMode(), dtimAfter);
  // The mark's bar lies on the line between the two rows (found as it is painted).
  EXPECT_TRUE(PumpUntil([&] {
    const TRect mark = Content()->DropTargetViewInfo()->Bounds();
    return !mark.IsEmpty() && std::abs((mark.Top + mark.Bottom) / 2 - third.Bottom) <= 2;
  })) << "the mark is not between the rows";
  Button(false);
  ASSERT_TRUE(PumpUntil([&] { return NodeAt(2)->Caption() == u"Node 1"; })) << UTF8Encode(NodeAt(2)->Caption());
  EXPECT_EQ(NodeAt(1)->Caption(), u"Node 2");
  ASSERT_TRUE(PumpUntil([&] { return !Drags()->IsDropSourceOperation() && !Drags()->IsActive(); }));
  // Escape during another drag lets it go: nothing moves. (It starts 40 pixels aside, so that its
  // press makes no double click with the last one.)
  const TPoint aside(from.X + 40, from.Y);
  MoveTo(aside);
  ASSERT_TRUE(PumpUntil([&] { return FTree->HitTest()->HitObject() == NodeAt(1); }));
  Button(true);
  for (int32_t step = 1; step <= 4; ++step) MoveTo(TPoint(aside.X, aside.Y + (to.Y - aside.Y) * step / 4));
  ASSERT_TRUE(PumpUntil([&] { return Drags()->DropTargetObject() != nullptr; }));
  Type(Key(XK_Escape));
  ASSERT_TRUE(PumpUntil([&] { return !Drags()->IsDropSourceOperation() && !Drags()->IsActive(); }));
  Button(false);
  ASSERT_TRUE(PumpUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }));
  EXPECT_EQ(NodeAt(1)->Caption(), u"Node 2");
  EXPECT_EQ(NodeAt(2)->Caption(), u"Node 1");
  EXPECT_EQ(Drags()->DropTargetObject(), nullptr) << "no mark is left";
}

TEST_F(TreeListOnX11, FilesDroppedByAnotherProgramReachOnDropOverAndOnDropAndAVanishedOneLeavesNoMark) {
  FTree->OptionsBehavior()->SetDropTarget(true);
  std::vector<std::string> log;
  FTree->SubClass()->OnDropOver = TZRLTreeListDropOverEvent::FromCallable(
      [&](TObject*, TZRLDropTarget* AData, TZRLDropAction&, TObject*& ATarget, TZRLTreeListDropTargetInsertMode&, bool& AAllow) {
        AAllow = AData->HasFiles();
        if (log.empty() || log.back().rfind("over", 0) != 0)
          log.push_back("over " + (ATarget ? UTF8Encode(static_cast<TZRLTreeListNode*>(ATarget)->Caption()) : "-"));
      });
  FTree->SubClass()->OnDrop = TZRLTreeListDropEvent::FromCallable(
      [&](TObject*, TZRLDropTarget* AData, TZRLDropAction, TZRLTreeListNode* ATarget, TZRLTreeListDropTargetInsertMode) {
        TOwned<TZRLStringList> files;
        std::string names;
        if (AData->GetFiles(files))
          for (int32_t i = 0; i < files->Count(); ++i) names += UTF8Encode(files->GetString(i));
        log.push_back("drop " + (ATarget ? UTF8Encode(ATarget->Caption()) : "-") + " " + names);
      });
  const TPoint row = CellOnRoot(3, 0);
  {
    TPeer fileManager;
    TPeer::TDrop drop;
    AsAnotherClient(fileManager, [&](TPeer& APeer) {
      drop = APeer.DragAndDrop(row, {"text/uri-list"}, "file:///tmp/skin%20one.tvsk\r\n");
    });
    EXPECT_TRUE(drop.Accepted);
    EXPECT_TRUE(drop.Finished);
  }
  ASSERT_TRUE(PumpUntil([&] { return !log.empty() && log.back().rfind("drop", 0) == 0; }));
  EXPECT_EQ(log, (std::vector<std::string>{"over Node 3", "drop Node 3 /tmp/skin one.tvsk"}));
  EXPECT_EQ(Drags()->DropTargetObject(), nullptr);
  // A program that vanishes mid-drag: the leave takes the mark away.
  {
    TPeer vanishing;
    bool accepted = false;
    AsAnotherClient(vanishing, [&](TPeer& APeer) { accepted = APeer.DragEnter(row, {"text/uri-list"}, "file:///tmp/a"); });
    EXPECT_TRUE(accepted);
    ASSERT_TRUE(PumpUntil([&] { return Drags()->DropTargetObject() == NodeAt(3); }));
    vanishing.Vanish();
  }
  EXPECT_TRUE(PumpUntil([&] { return Drags()->DropTargetObject() == nullptr; })) << "the drop mark stayed";
}
