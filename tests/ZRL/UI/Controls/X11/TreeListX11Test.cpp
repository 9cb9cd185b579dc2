// The tree list on a display, bare and under the window managers, used as a person uses it (XTest
// from a second connection): a wheel notch over the rows, the pointer resting on a cut cell and
// leaving it, the pointer on a header's edge.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/System/NumberText.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
// Last: their Xlib macros must not reach the headers above.
#include "EditorsOnDisplay.h"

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
