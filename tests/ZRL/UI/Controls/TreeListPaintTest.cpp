// The tree list's layout, painting and hit test on the headless screen. Expected places come from
// the skin's textures of known frame sizes and from our own text measuring, never from fixed pixels
// of another system.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Controls/ImageList.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "Platform/Windows/Messages.h"
#include "TreeListEngineFixture.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Sorter.h"

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kWhite = 0xFFFFFF;

// Sets the alpha byte: Opaque(kRed) is 0xFFFF0000, and black is written Opaque(0), since a plain 0
// would have alpha 0. Pixels read back are compared with the bare constants.
TAlphaColor Opaque(uint32_t ARGB) { return TAlphaColor{0xFF000000u | ARGB}; }

}  // namespace

class TreeListPaint : public TreeListEngineFixture {
 protected:
  // White rows (odd ones too) on white, black text, no grid lines.
  void PlainColors() {
    // Call this before setting a test's own colours, because it overwrites the four set here.
    TZRLStyleTreeList* style = Engine()->Style();
    style->BackgroundColor()->SetValue(Opaque(kWhite));
    style->RowColor1()->SetValue(Opaque(kWhite));
    style->RowColor2()->SetValue(Opaque(kWhite));
    style->RowColorText()->SetValue(Opaque(0));
  }
  // Columns of these widths (96-DPI pixels), captions "c0", "c1", ...
  void AddColumns(const std::vector<int32_t>& AWidths) {
    // Adding and sizing stand under one update, so the list need not be laid out with a column
    // still at its starting width.
    Engine()->BeginUpdate();
    for (size_t i = 0; i < AWidths.size(); ++i) {
      TZRLTreeListColumn* column = Engine()->Columns()->Add(u"c" + IntToStr(static_cast<int32_t>(i)));
      column->SetWidth(AWidths[i]);
    }
    Engine()->EndUpdate();
  }
  TZRLTreeListSubClassColumnViewInfo* Header(int32_t AVisibleIndex) const {
    return Content()->ColumnBarViewInfo()->Column(AVisibleIndex);
  }
  int32_t Scaled(int32_t AValue) const { return Engine()->ScaleFactor()->Apply(AValue); }
  // A fresh hit test at a client point.
  TZRLTreeListSubClassHitTest* HitAt(int32_t X, int32_t Y) {
    // The hit test is worked out first and then fetched. The object belongs to the controller, so
    // take what is needed from it before asking about another point.
    FHost->UpdateHitTest(X, Y);
    return static_cast<TZRLTreeListSubClassHitTest*>(Engine()->Controller()->HitTest());
  }
  // The row's cell view info initialised for a node.
  TZRLTreeListSubClassContentNodeCellViewInfo* RowOf(TZRLTreeListNode* ANode) {
    // One view info serves the node rows. A second call initialises the same object for another
    // node, so rectangles of two rows have to be compared as values, not through two kept
    // pointers.
    TZRLTreeListSubClassContentNodeCellViewInfo* row = Content()->NodeViewInfo();
    // A node with no view item in the current layout gets the common node height instead.
    TZRLTreeListSubClassContentCell* cell = Content()->FindViewItem(ANode);
    row->Initialize(ANode, cell ? cell->Height() : Content()->GetActualNodeHeight());
    return row;
  }
  // Every pixel of the control, row by row.
  std::vector<uint32_t> Pixels() const {
    // The pixel at x, y ends up at index y * Width + x, so two results can be compared as long as
    // the control keeps its size.
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < FHost->Height(); ++y)
      for (int32_t x = 0; x < FHost->Width(); ++x) pixels.push_back(PixelOf(FHost, x, y));
    return pixels;
  }
  // Some pixel of R is neither of the two colours: text was drawn there.
  bool HasInk(const TRect& R, uint32_t ABackground) const {
    // Stops at the first pixel that differs from ABackground. Right and Bottom lie outside the
    // tested area, and an empty rectangle has no ink.
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x)
        if (PixelOf(FHost, x, y) != ABackground) return true;
    return false;
  }
};

// ---- Layout -------------------------------------------------------------------------------------

TEST_F(TreeListPaint, RowPartsIndentOnlyWithSubLevelsByTheButtonAndItsGapAtBothDPIs) {
  for (const int32_t dpi : {96, 144}) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
    // The list is made anew for either DPI, so no option or node carries over from the first
    // round.
    Make(200);
    Engine()->OptionsView()->SetCheckBoxes(true);
    Engine()->OptionsView()->Nodes()->SetHeight(0);  // measured
    if (dpi != 96) FHost->ScaleForPPI(dpi);
    TZRLTreeListSubClassPainter* painter = Engine()->Painter();
    if (dpi == 96) {
      // The skin's textures: the row button 10 x 10, the check box 13 x 13; the offsets 4.
      EXPECT_EQ(painter->GetNodeExpandButtonSize(), TSize(10, 10));
      EXPECT_EQ(painter->GetCheckBoxSize(), TSize(13, 13));
    }
    // Read after the scaling, so the places computed from these sizes hold at both DPIs.
    const int32_t button = painter->GetNodeExpandButtonSize().cx;
    const int32_t box = painter->GetCheckBoxSize().cx;
    const TRect offsets = painter->GetNodeContentOffsets();
    EXPECT_EQ(offsets, TRect(Scaled(4), Scaled(4), Scaled(4), Scaled(4)));
    EXPECT_EQ(Content()->GetActualNodeHeight(), zrTextHeight(FHost->Font()) + offsets.Top + offsets.Bottom);

    AddTree(u"x,y");
    EXPECT_EQ(RowOf(Node(u"x"))->CheckBoxRect().Left, offsets.Left) << "no sub-levels: no indentation";
    TRect first;
    // The null column stands for a list without columns, as this one is.
    RowOf(Node(u"x"))->GetCellTextExtends(nullptr, first);
    // At 96 DPI this is 4 for the offset, 13 for the check box and 5 for the gap, so the text
    // starts at 22.
    EXPECT_EQ(first.Left, offsets.Left + box + Scaled(5));

    // Once a node has children, the childless x leaves room for a button too: at 96 DPI its check
    // box moves from 4 to 4 + 15 = 19.
    AddTree(u"a(b(c))");
    const int32_t level = button + Scaled(5);
    EXPECT_EQ(Engine()->Painter()->GetLevelOffset(), level);
    for (const auto& [path, depth] : std::vector<std::pair<std::u16string, int32_t>>{{u"x", 0}, {u"a\\b", 1}, {u"a\\b\\c", 2}}) {
      TZRLTreeListSubClassContentNodeCellViewInfo* row = RowOf(Node(path));
      // At 96 DPI a level is 10 + 5 = 15, so at depth 2 the button stands at 4 + 2 * 15 = 34 and
      // the check box one level further, at 49.
      EXPECT_EQ(row->ExpandButtonRect().Left, offsets.Left + depth * level) << depth;
      EXPECT_EQ(row->ExpandButtonRect().Width(), button);
      EXPECT_EQ(row->CheckBoxRect().Left, offsets.Left + (depth + 1) * level) << depth;
      // Counted from the row's own top, not the list's; the division drops an odd pixel.
      const int32_t middle = (row->Bounds().Height() - box) / 2;
      EXPECT_EQ(row->CheckBoxRect().Top, middle) << "centred";
    }
    EXPECT_TRUE(RowOf(Node(u"a\\b"))->ExpandButtonVisible());
    EXPECT_FALSE(RowOf(Node(u"a\\b\\c"))->ExpandButtonVisible()) << "a leaf shows no button";

    // A horizontal grid line adds its pixel below each row.
    const int32_t height = Content()->GetActualNodeHeight();
    Engine()->Style()->GridColor()->SetValue(Opaque(kGreen));
    Engine()->OptionsView()->Nodes()->SetGridLines({tlglHorzontal});
    // One pixel at either DPI: the line is not scaled.
    EXPECT_EQ(Content()->FindViewItem(Node(u"x"))->Height(), height + 1);
  }
}

TEST_F(TreeListPaint, TheImageStandsLeftRightOrCentredAndOnlyLeftAndRightTakeTextRoom) {
  Make(200);
  TOwned<TImageList> images = MakeOwned<TImageList>(nullptr);
  images->SetSize(16, 16);
  Engine()->OptionsView()->Nodes()->SetImages(images.get());
  AddColumns({120, 80});
  AddTree(u"a");
  const TRect offsets = Engine()->Painter()->GetNodeContentOffsets();
  struct TCase {
    TAlignment Alignment;
    int32_t ImageLeft;
    TRect Extends;  // the first cell's text margins
  };
  // With offsets of 4 in a cell 120 wide, left puts the image at 4 and the text at 4 + 16 + 5 =
  // 25. Right puts the image at 120 - 4 - 16 = 100 and keeps 25 free on that side. Centre puts it
  // at 4 + 96 / 2 = 52 and leaves the text margins alone, so text and image may overlap.
  const TCase cases[] = {
      {taLeftJustify, offsets.Left, TRect(offsets.Left + 16 + 5, offsets.Top, offsets.Right, offsets.Bottom)},
      {taRightJustify, 120 - offsets.Right - 16, TRect(offsets.Left, offsets.Top, offsets.Right + 16 + 5, offsets.Bottom)},
      {taCenter, offsets.Left + (120 - offsets.Left - offsets.Right - 16) / 2, offsets},
  };
  for (const TCase& c : cases) {
    Engine()->OptionsView()->Nodes()->SetImageAlignment(c.Alignment);
    // Initialised again for each alignment, so that the rectangles belong to the setting under
    // test.
    TZRLTreeListSubClassContentNodeCellViewInfo* row = RowOf(Node(u"a"));
    EXPECT_EQ(row->ImageRect().Left, c.ImageLeft) << int(c.Alignment);
    EXPECT_EQ(row->ImageRect().Width(), 16);
    TRect extends;
    row->GetCellTextExtends(Header(0), extends);
    EXPECT_EQ(extends, c.Extends) << int(c.Alignment);
    row->GetCellTextExtends(Header(1), extends);
    EXPECT_EQ(extends, offsets) << "the other cells keep the plain offsets";
  }
}

TEST_F(TreeListPaint, AGroupRowIsMeasuredOrFixedAndHasItsCheckBoxWhereATopLevelNodeHasIts) {
  Make(200);
  Engine()->OptionsView()->SetCheckBoxes(true);
  Engine()->OptionsBehavior()->SetGroupsAllowCollapse(true);
  AddTree(u"a(a1),b");
  TZRLTreeListGroup* group = Engine()->Groups()->Add(u"G");
  // The nodes join the group under one update, and the refresh rebuilds the rows so that the
  // group's own row stands above its nodes.
  Engine()->BeginUpdate();
  Node(u"a")->SetGroup(group);
  Node(u"b")->SetGroup(group);
  Engine()->FullRefresh();
  Engine()->EndUpdate();
  ASSERT_EQ(Rows(), "[G],a,a1,b");
  TOwned<TFont> font = MakeOwned<TFont>();
  // The group header has the style's font, not the control's, so the expected height is measured
  // with a copy of that one.
  Engine()->Style()->GroupHeaderFont()->AssignTo(font.get());
  const TRect offsets = Engine()->Painter()->GetGroupContentOffsets();
  EXPECT_EQ(Content()->FindViewItem(group)->Height(), zrTextHeight(font.get()) + offsets.Top + offsets.Bottom);
  TZRLTreeListSubClassContentGroupCellViewInfo* row = Content()->GroupViewInfo();
  row->Initialize(group, Content()->FindViewItem(group)->Height());
  // The list has sub-levels, so node rows leave room for an expand button before the check box.
  // The group row has to leave the same room although its own button stands at the right.
  EXPECT_EQ(row->CheckBoxRect().Left, RowOf(Node(u"a"))->CheckBoxRect().Left);
  EXPECT_EQ(row->TextRect().Left, row->CheckBoxRect().Right + 5);
  EXPECT_EQ(row->ExpandButtonRect().Right, 200 - offsets.Right) << "at the visible right end";
  // From left to right come check box, gap, text, gap and button, so a long caption ends before
  // the button and does not run under it.
  EXPECT_EQ(row->TextRect().Right, row->ExpandButtonRect().Left - 5);
  EXPECT_EQ(row->BackgroundBounds().Top, -1) << "one pixel over the row above";
  Engine()->OptionsView()->SetGroupHeight(30);  // stored only: the next layout takes it
  Engine()->FullRefresh();
  EXPECT_EQ(Content()->FindViewItem(group)->Height(), 30);
}

TEST_F(TreeListPaint, TheColumnBarIsHiddenFixedOrMeasuredAtBothDPIs) {
  for (const int32_t dpi : {96, 144}) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
    Make(200);
    if (dpi != 96) FHost->ScaleForPPI(dpi);
    AddColumns({100});
    TZRLTreeListOptionsViewColumns* options = Engine()->OptionsView()->Columns();
    EXPECT_EQ(Content()->GetActualColumnBarHeight(), 0) << "hidden";
    options->SetVisible(true);
    TOwned<TFont> font = MakeOwned<TFont>();
    Engine()->Style()->ColumnHeaderFont()->AssignTo(font.get());
    const TRect offsets = Engine()->Painter()->GetColumnContentOffsets();
    // This test does not switch check boxes on, yet their height counts: the bar takes the taller
    // of box and text, plus the offsets.
    const int32_t measured =
        std::max(Engine()->Painter()->GetCheckBoxSize().cy, zrTextHeight(font.get())) + offsets.Top + offsets.Bottom;
    EXPECT_EQ(Content()->GetActualColumnBarHeight(), measured);
    EXPECT_EQ(Header(0)->Bounds().Height(), measured);
    EXPECT_EQ(Content()->ViewItemsArea().Top, measured) << "the rows start below the bar";
    options->SetHeight(30);
    // The option is in 96-DPI pixels: 30 stays 30 at 96 DPI and becomes 45 at 144.
    EXPECT_EQ(Content()->GetActualColumnBarHeight(), Scaled(30));
  }
}

TEST_F(TreeListPaint, OnlyTheFirstHeaderHasACheckBoxAndTheSortIndexShowsOnlyWhenTwoColumnsSort) {
  Make(200);
  Engine()->OptionsView()->SetCheckBoxes(true);
  Engine()->OptionsView()->Columns()->SetVisible(true);
  AddColumns({100, 100});
  AddTree(u"a,b");
  EXPECT_FALSE(Header(0)->CheckBoxRect().IsEmpty());
  EXPECT_TRUE(Header(1)->CheckBoxRect().IsEmpty());
  // A top-level node's check box and the header's stand in one line, less the offsets' difference.
  const int32_t shift = Engine()->Painter()->GetColumnContentOffsets().Left - Engine()->Painter()->GetNodeContentOffsets().Left;
  EXPECT_EQ(Header(0)->CheckBoxRect().Left, RowOf(Node(u"a"))->CheckBoxRect().Left + shift);

  TZRLTreeListColumnList* sortBy = Engine()->Sorter()->SortBy();
  // Sorting takes two steps here, the column's direction and its place in the sort list. The
  // refresh then lays the headers out again, which the rectangles read afterwards rely on.
  const auto sortOn = [&](int32_t AIndex) {
    Engine()->Columns()->GetItem(AIndex)->SetSortDirection(sdAscending);
    sortBy->Add(Engine()->Columns()->GetItem(AIndex));
    Engine()->FullRefresh();
  };
  // Column 1 sorts first and keeps its arrow when column 0 joins it, so the same header is
  // examined without and with an index.
  sortOn(1);
  EXPECT_TRUE(Header(0)->SortArrowRect().IsEmpty());
  EXPECT_EQ(Header(1)->SortArrowRect().Width(), Engine()->Painter()->GetColumnSortArrowSize().cx);
  EXPECT_TRUE(Header(1)->SortArrowIndexRect().IsEmpty()) << "one column sorts: no index";
  EXPECT_EQ(Header(1)->TextRect().Right, Header(1)->SortArrowRect().Left - 5);
  sortOn(0);
  EXPECT_FALSE(Header(1)->SortArrowIndexRect().IsEmpty());
  EXPECT_EQ(Header(1)->SortArrowIndexRect().Top, Header(1)->SortArrowRect().Top + 4);
  // Once an index is shown, it is the part that ends at the content's right edge.
  EXPECT_EQ(Header(1)->SortArrowIndexRect().Right, zrRectContent(Header(1)->Bounds(), Engine()->Painter()->GetColumnContentOffsets()).Right);
  sortBy->Clear();
}

TEST_F(TreeListPaint, AutoWidthSharesTheBarOutInPassesAndNoColumnGoesBelowTwoPixels) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> Widths;
    std::vector<bool> Resizable;
    std::vector<int32_t> Expected;
  };
  // The bar is 200 wide. Widened: 50 over three columns is 16 each with 2 left, so 67, 67, 66.
  // Narrowed: 100 to take is 33 each with 1 left, so 66, 67, 67. In the third case 110 must go:
  // the first column can give 8 before it reaches 2, so the second gives the other 102 and ends at
  // 198. A fixed 50 leaves 150 for its neighbour.
  const TCase cases[] = {
      {"widened, odd pixels to the first", {50, 50, 50}, {true, true, true}, {67, 67, 66}},
      {"narrowed, odd pixel from the first", {100, 100, 100}, {true, true, true}, {66, 67, 67}},
      {"none below 2", {10, 300}, {true, true}, {2, 198}},
      {"a fixed column keeps its width", {50, 50}, {false, true}, {50, 150}},
      {"one column fills the bar", {40}, {true}, {200}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Make(100);
    Engine()->OptionsView()->Columns()->SetAutoWidth(true);
    AddColumns(c.Widths);
    // The flags are set once the columns are already in place under AutoWidth, so the widths read
    // below must take account of a flag that changes later.
    for (size_t i = 0; i < c.Resizable.size(); ++i) Engine()->Columns()->GetItem(int32_t(i))->SetCanResize(c.Resizable[i]);
    std::vector<int32_t> widths;
    for (int32_t i = 0; i < Content()->ColumnBarViewInfo()->ColumnCount(); ++i) widths.push_back(Header(i)->ActualWidth());
    EXPECT_EQ(widths, c.Expected);
    EXPECT_FALSE(Header(int32_t(c.Widths.size()) - 1)->Borders().Contains(mRight)) << "the last has no right border";
  }
}

// ---- Painting -----------------------------------------------------------------------------------

TEST_F(TreeListPaint, OddRowsAndTheEmptyRowsBelowTakeTheSecondRowColour) {
  Make(100);
  PlainColors();
  Engine()->Style()->RowColor1()->SetValue(Opaque(kRed));
  Engine()->Style()->RowColor2()->SetValue(Opaque(kBlue));
  AddTree(u"a,b");
  Pump();
  // Rows of 20: a, b, then three empty rows.
  const uint32_t expected[] = {kRed, kBlue, kRed, kBlue, kRed};
  // x = 190 is well to the right of the one-letter captions, and row * 20 + 10 is the middle of a
  // row. The stripes go on by row number past the last node.
  for (int32_t row = 0; row < 5; ++row) EXPECT_EQ(PixelOf(FHost, 190, row * 20 + 10), expected[row]) << row;
}

TEST_F(TreeListPaint, TheBordersNamedAreFramedAndTakeTwoPixelsAtEveryDPI) {
  Make(100);
  PlainColors();
  Engine()->Style()->BorderColor()->SetValue(Opaque(kRed));
  // Both row colours are blue, so the pixels at y = 50 are blue whichever row they fall into after
  // scaling.
  Engine()->Style()->RowColor1()->SetValue(Opaque(kBlue));
  Engine()->Style()->RowColor2()->SetValue(Opaque(kBlue));
  Engine()->OptionsView()->SetBorders({mLeft, mTop});
  FHost->ScaleForPPI(144);
  AddTree(u"a");
  Pump();
  // The two pixels are one of frame and one of background inside it, at x = 0 and 1 on the left,
  // so the content starts at 2.
  EXPECT_EQ(Content()->Bounds().TopLeft(), TPoint(2, 2)) << "2 pixels, not scaled";
  EXPECT_EQ(PixelOf(FHost, 0, 50), kRed) << "the left border's frame";
  EXPECT_EQ(PixelOf(FHost, 1, 50), kWhite) << "the background inside it";
  EXPECT_EQ(PixelOf(FHost, 2, 50), kBlue) << "the rows";
  EXPECT_EQ(PixelOf(FHost, 199, 50), kBlue) << "no right border";
}

TEST_F(TreeListPaint, GridLinesRunBelowEveryRowAndRightOfEveryCellButTheLastUnderAutoWidth) {
  Make(100);
  PlainColors();
  Engine()->Style()->GridColor()->SetValue(Opaque(kGreen));
  Engine()->OptionsView()->Nodes()->SetGridLines({tlglHorzontal, tlglVertical});
  AddColumns({100, 100});
  AddTree(u"a");
  Pump();
  // The line adds a pixel to the row: the row proper is 0 to 19 and the line is at 20. The next
  // row therefore starts at 21 and has its line at 21 + 20 = 41.
  EXPECT_EQ(PixelOf(FHost, 150, 20), kGreen) << "below the row, in its added pixel";
  EXPECT_EQ(PixelOf(FHost, 150, 19), kWhite);
  // The vertical line takes the last pixel inside the cell, 99 of 0 to 99, and adds nothing to the
  // width.
  EXPECT_EQ(PixelOf(FHost, 99, 10), kGreen) << "right of the first cell";
  EXPECT_EQ(PixelOf(FHost, 150, 41), kGreen) << "the empty rows have grid lines too";
  EXPECT_EQ(PixelOf(FHost, 99, 30), kGreen);
}

TEST_F(TreeListPaint, TheFocusedCellIsFilledOnlyWhileTheTreeListHasTheFocus) {
  Make(100);
  PlainColors();
  Engine()->Style()->RowColorFocused()->SetValue(Opaque(kBlue));
  Engine()->OptionsSelection()->SetFocusCell(true);
  AddColumns({100, 100});
  AddTree(u"a,b");
  // The fill needs three things at once: the control's focus, the focused node and the focused
  // column.
  FHost->SetFocus();
  Engine()->SetFocusedNode(Node(u"b"));
  Engine()->SetFocusedColumn(Engine()->Columns()->GetItem(1));
  Pump();
  EXPECT_EQ(PixelOf(FHost, 190, 30), kBlue) << "the focused cell";
  // Checked for not being blue instead of for being white, since the rest of the focused row may
  // carry a selection colour that this test does not set.
  EXPECT_NE(PixelOf(FHost, 90, 30), kBlue) << "the other cell of the row";
  EXPECT_NE(PixelOf(FHost, 190, 10), kBlue) << "another row";
}

TEST_F(TreeListPaint, TheFocusRectangleMarksOnlyAnUnselectedFocusedNodeAndTheSearchMatchIsHighlighted) {
  Make(100);
  PlainColors();
  Engine()->Style()->FocusRectColor()->SetValue(Opaque(kRed));
  // The fills of selected and focused rows are made white, so that red along a row can be put down
  // to the rectangle.
  Engine()->Style()->RowColorSelected()->SetValue(Opaque(kWhite));
  Engine()->Style()->RowColorSelectedInactive()->SetValue(Opaque(kWhite));
  Engine()->Style()->RowColorFocused()->SetValue(Opaque(kWhite));
  Engine()->Style()->IncSearchColor()->SetValue(Opaque(kGreen));
  AddTree(u"alpha,beta");
  // Counts the red pixels along the row's top line. More than 20 of 200 are asked for, so a broken
  // line passes and a few stray pixels do not.
  const auto framed = [&](int32_t ARowTop) {
    int32_t red = 0;
    for (int32_t x = 0; x < 200; ++x) red += PixelOf(FHost, x, ARowTop) == kRed ? 1 : 0;
    return red > 20;
  };
  Engine()->SetFocusedNode(Node(u"beta"));  // focused and selected
  Pump();
  EXPECT_FALSE(framed(20)) << "a selected focused node has no focus rectangle";
  // Taking the selection away leaves the focus where it is, which is the state that calls for the
  // rectangle.
  Node(u"beta")->SetSelected(false);
  Pump();
  EXPECT_TRUE(framed(20)) << "an unselected focused node has one";
  EXPECT_FALSE(framed(0));

  // The search's match in the focused row: its characters on IncSearchColor.
  Engine()->OptionsBehavior()->SetIncSearchColumnIndex(0);
  Engine()->SetFocusedNode(Node(u"alpha"));
  ASSERT_TRUE(Engine()->NavigationController()->IncSearch()->ProcessKey(u'a'));
  Pump();
  int32_t highlighted = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 60; ++x) highlighted += PixelOf(FHost, x, y) == kGreen ? 1 : 0;
  EXPECT_GT(highlighted, 20) << "no highlight behind the matched \"a\"";
  // "beta" contains an "a" as well, but it is not the focused row.
  for (int32_t x = 0; x < 60; ++x) EXPECT_NE(PixelOf(FHost, x, 30), kGreen) << "another row";
}

TEST_F(TreeListPaint, TheSelectionRectangleIsTranslucentWithAnOpaqueFrame) {
  Make(100);
  PlainColors();
  Engine()->Style()->SelectionRectColor()->SetValue(Opaque(kBlue));
  AddTree(u"a,b");
  // Set on the content directly, without a drag. The frame's left line is at x = 10, while x = 60
  // and y = 40 are already outside.
  Content()->SetSelectionRect(TRect(10, 10, 60, 40));
  Pump();
  EXPECT_EQ(PixelOf(FHost, 10, 20), kBlue) << "the frame";
  // 150 / 4 is 37, inside the rectangle and to the right of the captions, so plain white lies
  // under the blue.
  const uint32_t inside = PixelOf(FHost, 150 / 4, 25);
  // White under blue at 100 of 255: red and green fall to 155 of 255.
  EXPECT_EQ(inside & 0xFF, 0xFFu);
  // The tolerance of 2 allows for rounding in the blend. Blue stays at 255 because it is full in
  // both colours.
  EXPECT_NEAR(int32_t(inside >> 16), 155, 2);
  EXPECT_EQ(PixelOf(FHost, 70, 25), kWhite) << "outside";
}

TEST_F(TreeListPaint, TheDropMarkIsABarAtTheEdgeForEachInsertModeOrAFrameOver) {
  Make(200);
  PlainColors();
  AddTree(u"a,b(b1),c");
  const TRect b = Content()->FindViewItem(Node(u"b"))->Bounds();
  // The mark for dropping into a node is indented by two levels, 2 * 15 = 30 pixels.
  const int32_t levels = 2 * Engine()->Painter()->GetLevelOffset();
  // No check boxes are shown, but their place still tells where a row's content starts after the
  // room for the expand button.
  const int32_t left = RowOf(Node(u"b"))->CheckBoxRect().Left;
  struct TCase {
    TZRLTreeListDropTargetInsertMode Mode;
    TRect Mark;
  };
  // Rows of 20: b at 20, its child b1 at 40; the mark after b goes below b1.
  const TCase cases[] = {
      {dtimBefore, TRect(left, b.Top - 2, b.Right, b.Top + 1)},
      {dtimAfter, TRect(left, b.Bottom + 20 - 2, b.Right, b.Bottom + 20 + 1)},
      {dtimInto, TRect(left + levels, b.Bottom - 2, b.Right, b.Bottom + 1)},
      {dtimOver, TRect(left, b.Top, b.Right, b.Bottom)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Mode));
    // No drag is running: the target is handed to the controller directly, and the refresh lays
    // the mark out before it is painted.
    Engine()->DragAndDropController()->UpdateDropInfo(Node(u"b"), c.Mode);
    Engine()->FullRefresh();
    Pump();
    EXPECT_EQ(Content()->DropTargetViewInfo()->Bounds(), c.Mark);
    EXPECT_EQ(PixelOf(FHost, c.Mark.Left + 30, c.Mark.Top), 0u) << "drawn in the text colour";
    // Five pixels below the top edge is inside b's row, where a filled mark would be black.
    if (c.Mode == dtimOver) {
      EXPECT_EQ(PixelOf(FHost, c.Mark.Left + 30, c.Mark.Top + 5), kWhite) << "only a frame";
    }
  }
  // Takes the target away again, so that the controller does not go on holding node b.
  Engine()->DragAndDropController()->UpdateDropInfo(nullptr, dtimBefore);
}

TEST_F(TreeListPaint, CustomDrawingTakesOverARowACellOrAValue) {
  Make(100);
  PlainColors();
  AddColumns({100, 100});
  AddTree(u"a,b");
  struct THandlers {
    void Row(TObject*, TCanvas* ACanvas, const TRect& R, TZRLTreeListNode* ANode, bool& AHandled) {
      AHandled = ANode->Caption() == u"a";
      if (AHandled) zrFillRect(ACanvas->Handle(), R, TColor(kGreen));
    }
    void Cell(TObject*, TCanvas* ACanvas, const TRect& R, TZRLTreeListNode*, TZRLTreeListColumn* AColumn, bool& AHandled) {
      // Takes over column 1 in the rows that get as far as drawing their cells, and leaves column
      // 0 to the list.
      AHandled = AColumn->Index() == 1;
      if (AHandled) zrFillRect(ACanvas->Handle(), R, clRed);
    }
  } handlers;
  Engine()->OnCustomDrawNode = MethodOf<&THandlers::Row>(&handlers);
  Engine()->OnCustomDrawNodeCell = MethodOf<&THandlers::Cell>(&handlers);
  Pump();
  // This point is in column 1, so green instead of red also shows that the cell handler does not
  // draw in a row already handled.
  EXPECT_EQ(PixelOf(FHost, 150, 10), kGreen) << "row a drawn by its handler";
  EXPECT_EQ(PixelOf(FHost, 150, 30), kRed) << "b's second cell drawn by its handler";
  EXPECT_TRUE(HasInk(TRect(0, 20, 100, 40), kWhite)) << "b's first cell drawn as usual";
}

TEST_F(TreeListPaint, AHoveredRowRepaintsOnEnterAndLeave) {
  Make(100);
  PlainColors();
  Engine()->Style()->RowColorHovered()->SetValue(Opaque(kGreen));
  Engine()->OptionsBehavior()->SetHotTrack(true);
  AddTree(u"a,b");
  Pump();
  // The backend takes screen coordinates, so the point in row b is converted first.
  FBackend->MovePointer(OnScreen(FHost, TPoint(150, 30)));
  Pump();
  EXPECT_EQ(PixelOf(FHost, 190, 30), kGreen);
  EXPECT_EQ(PixelOf(FHost, 190, 10), kWhite);
  // Going straight from b to a makes one row lose the hover and the other gain it in one move, and
  // both have to be repainted.
  FBackend->MovePointer(OnScreen(FHost, TPoint(150, 10)));
  Pump();
  EXPECT_EQ(PixelOf(FHost, 190, 30), kWhite) << "left";
  EXPECT_EQ(PixelOf(FHost, 190, 10), kGreen) << "entered";
}

TEST_F(TreeListPaint, BufferedAndDirectPaintingGiveTheSamePixels) {
  Make(120);
  Engine()->OptionsView()->SetCheckBoxes(true);
  Engine()->OptionsView()->Columns()->SetVisible(true);
  Engine()->OptionsView()->Nodes()->SetGridLines({tlglHorzontal, tlglVertical});
  AddColumns({90, 90});
  AddTree(u"a(a1,a2),b");
  Pump();
  const std::vector<uint32_t> buffered = Pixels();
  FHost->SetDoubleBuffered(false);
  // Without this the pixels of the buffered paint could simply still be standing, and the
  // comparison would prove nothing.
  FHost->Invalidate();
  Pump();
  EXPECT_EQ(Pixels(), buffered);
}

TEST_F(TreeListPaint, AHugeValueWithControlCharactersPaintsInsideItsCellWithoutRaising) {
  Make(100);
  PlainColors();
  AddColumns({100, 100});
  // Far longer than a cell can show. The control characters stand among the first 13, in the part
  // that is drawn and not in a tail that would be cut off anyway.
  UnicodeString huge(100000, u'W');
  huge[5] = u'\n';
  huge[9] = u'\t';
  huge[12] = 0x01;
  TZRLTreeListNode* node = Engine()->RootNode()->AddChild({huge, u"x"});
  EXPECT_NO_THROW(Pump());
  EXPECT_TRUE(HasInk(TRect(0, 0, 100, 20), kWhite));
  // The second cell shows its own text only: nothing of the first runs into it past the "x".
  EXPECT_FALSE(HasInk(TRect(130, 0, 200, 20), kWhite));
  // With an argument of 100 the result may have at most 201 characters, twice that and one more,
  // so the work of drawing does not grow with the length of the value.
  const UnicodeString visible = TZRLTreeListSubClassPainter::VisibleText(huge, 100);
  EXPECT_LE(visible.size(), 201u);
  EXPECT_EQ(visible.find_first_of(u"\n\t\x01"), UnicodeString::npos);
  (void)node;
}

TEST_F(TreeListPaint, ACellsTextIsLaidOutOnceAndAgainWhenItsTextFontWidthOrDPIChanges) {
  Make(100);
  PlainColors();
  AddTree(u"alpha,a text too long to show whole in the list's width,gamma");
  TZRLTextLayoutCache& texts = Engine()->Painter()->CellTexts();
  // What the list shows laid out from nothing: the kept layouts must show the same.
  const auto fresh = [&] {
    // Dropping the kept layouts forces new ones, which also raises Misses. That is why the steps
    // after the first fresh() look at Count instead.
    texts.Clear();
    FHost->Invalidate();
    Pump();
    return Pixels();
  };
  const auto repainted = [&] {
    FHost->Invalidate();
    Pump();
    return Pixels();
  };
  Pump();
  // Three nodes with one cell each make three layouts.
  const uint64_t made = texts.Misses();
  EXPECT_EQ(made, 3u);
  const std::vector<uint32_t> before = repainted();
  EXPECT_EQ(texts.Misses(), made) << "drawn again, nothing laid out";

  Node(u"alpha")->SetValue(0, u"beta");
  Pump();
  // The two other cells come from the cache, so three misses become four.
  EXPECT_EQ(texts.Misses(), made + 1);
  // The picture has to be taken before fresh() clears the cache and paints again. The steps below
  // keep to the same order.
  const std::vector<uint32_t> changed = Pixels();
  EXPECT_NE(changed, before);
  EXPECT_EQ(changed, fresh()) << "the new text";

  TFontStyles bold;
  bold.Include(fsBold);
  FHost->Font()->SetStyle(bold);
  Pump();
  const std::vector<uint32_t> inBold = Pixels();
  EXPECT_EQ(texts.Count(), 3u) << "the regular font's layouts went";
  EXPECT_EQ(inBold, fresh());

  // The narrower list moves the place where the long text is cut, so its old layout cannot serve
  // although text and font are the same.
  FHost->SetWidth(150);
  Pump();
  EXPECT_EQ(Pixels(), fresh()) << "the long text cut to the new width";

  FHost->ScaleForPPI(144);
  Pump();
  EXPECT_EQ(texts.Count(), 3u) << "only the new DPI's layouts";
  const std::vector<uint32_t> scaled = Pixels();
  EXPECT_EQ(scaled, fresh());
  // fresh() has just filled the cache, so this paint draws from kept layouts and has to look the
  // same.
  EXPECT_EQ(repainted(), scaled);
}

TEST_F(TreeListPaint, AFreedNodeLeavesNoCellRecordBehind) {
  Make(100);
  AddColumns({100, 100});
  Engine()->RootNode()->AddChild({u"a", u"1"});
  Engine()->RootNode()->AddChild({u"b", u"2"});
  Pump();
  TZRLTextLayoutCache& texts = Engine()->Painter()->CellTexts();
  // Two nodes by two columns.
  EXPECT_EQ(texts.CellCount(), 4u);
  // No paint comes between this and the next check: the records have to go with the node itself,
  // not at the next paint.
  Free(Node(u"a"));
  EXPECT_EQ(texts.CellCount(), 2u);
  Pump();
  Engine()->Clear();
  EXPECT_EQ(texts.CellCount(), 0u);
  // A node made where the freed ones stood shows its own text.
  Engine()->RootNode()->AddChild({u"c", u"3"});
  Pump();
  // One node with two cells; a record left from the earlier nodes would raise the count.
  EXPECT_EQ(texts.CellCount(), 2u);
}

// ---- Hit test -----------------------------------------------------------------------------------

TEST_F(TreeListPaint, HitFlagsAndCursorsFollowThePartUnderThePoint) {
  Make(200);
  Engine()->OptionsView()->SetCheckBoxes(true);
  Engine()->OptionsView()->Columns()->SetVisible(true);
  Engine()->OptionsCustomizing()->SetColumnWidth(true);
  AddColumns({100, 100});
  AddTree(u"a(a1)");
  // Row rectangles are relative to the row. The first row starts right below the bar, so adding
  // the bar's height turns them into client points.
  const int32_t bar = Content()->ColumnBarHeight();
  TZRLTreeListSubClassContentNodeCellViewInfo* row = RowOf(Node(u"a"));
  const TPoint box = zrRectCenterPoint(zrRectOffset(row->CheckBoxRect(), 0, bar));
  const TPoint button = zrRectCenterPoint(zrRectOffset(row->ExpandButtonRect(), 0, bar));
  TRect text;
  row->GetCellTextExtends(Header(0), text);
  struct TCase {
    const char* Name;
    TPoint P;
    int32_t Flag;  // -1: none of 1, 2, 3, 6, 7
    TControlCursor Cursor;
  };
  // The first header ends at 100. The point at 94 is inside its resize zone and the one at 92 is
  // not, which holds the zone's left limit between them.
  const TCase cases[] = {
      {"check box", box, TZRLHitTestInfo::kCheckable, crHandPoint},
      {"expand button", button, TZRLHitTestInfo::kExpandable, crHandPoint},
      {"text", TPoint(text.Left + 2, bar + 10), TZRLTreeListSubClassHitTest::kText, crDefault},
      {"second cell's text", TPoint(150, bar + 10), TZRLTreeListSubClassHitTest::kText, crDefault},
      {"header's resize zone", TPoint(100 - 6, 5), TZRLHitTestInfo::kResizable, crHSplit},
      {"header left of the zone", TPoint(100 - 8, 5), -1, crDefault},
  };
  for (const TCase& c : cases) {
    TZRLTreeListSubClassHitTest* hit = HitAt(c.P.X, c.P.Y);
    // All five flags are read at each point, so a part that raises its own flag and a second one
    // fails too. With -1 none of them may be set.
    for (const int32_t flag : {1, 2, 3, 6, 7}) EXPECT_EQ(hit->GetHitFlag(flag), flag == c.Flag) << c.Name << " " << flag;
    EXPECT_EQ(hit->Cursor(), c.Cursor) << c.Name;
  }
  EXPECT_TRUE(HitAt(150, bar + 10)->HitAtNode());
  EXPECT_EQ(HitAt(150, bar + 10)->Column(), Engine()->Columns()->GetItem(1));
  EXPECT_TRUE(HitAt(50, 5)->HitAtColumn());
  EXPECT_TRUE(HitAt(50, 190)->HitAtContentArea());
  // A finished hit test refuses to have its column changed from outside.
  EXPECT_THROW(HitAt(50, 5)->SetColumnViewInfo(nullptr), EInvalidOperation);

  // No resize zone without the option, nor for the one column under AutoWidth.
  Engine()->OptionsCustomizing()->SetColumnWidth(false);
  // 97 is nearer to the edge than the 94 that was in the zone while the option was on.
  EXPECT_FALSE(HitAt(100 - 3, 5)->IsResizable());
  Engine()->OptionsCustomizing()->SetColumnWidth(true);
  // With column 1 hidden, column 0 fills the bar under AutoWidth, and there is no neighbour to
  // make up for a change of its width.
  Engine()->Columns()->GetItem(1)->SetVisible(false);
  Engine()->OptionsView()->Columns()->SetAutoWidth(true);
  EXPECT_FALSE(HitAt(Header(0)->Bounds().Right - 3, 5)->IsResizable());
}

TEST_F(TreeListPaint, HintsShowANarrowCaptionAHiddenCaptionAndACutCell) {
  Make(200);
  Engine()->OptionsView()->Columns()->SetVisible(true);
  // The columns lie at 0 to 30, 30 to 130 and 130 to 190, so x = 10, 80 and 160 below fall into
  // the first, second and third.
  AddColumns({30, 100, 60});
  Engine()->Columns()->GetItem(0)->SetCaption(u"A caption far wider than its column");
  Engine()->Columns()->GetItem(2)->SetTextVisible(false);
  AddTree(u"a short one");
  Engine()->RootNode()->SubNodes()->First()->SetValue(1, u"a value much too long for a hundred pixels");
  const int32_t bar = Content()->ColumnBarHeight();

  TZRLTreeListSubClassHitTest* hit = HitAt(10, 5);
  EXPECT_EQ(hit->HintData().Text, u"A caption far wider than its column");
  // A cut caption gets its hint over the text's place; the hidden one further down gets it over
  // the whole header.
  EXPECT_EQ(hit->HintData().ScreenBounds, Engine()->ClientToScreen(Header(0)->TextRect()));
  hit = HitAt(160, 5);
  EXPECT_EQ(hit->HintData().Text, u"c2") << "a caption that never shows";
  EXPECT_EQ(hit->HintData().ScreenBounds, Engine()->ClientToScreen(Header(2)->Bounds()));
  EXPECT_EQ(HitAt(80, 5)->HintData().Text, u"") << "a caption that fits";

  hit = HitAt(80, bar + 10);
  EXPECT_EQ(hit->HintData().Text, u"a value much too long for a hundred pixels");
  TRect extends;
  Content()->NodeViewInfo()->GetCellTextExtends(Header(1), extends);
  // This is the cell's rectangle less its text margins: 30 and 130 are the second column's edges,
  // and the row starts at the bar's height.
  EXPECT_EQ(hit->HintData().ScreenBounds,
            Engine()->ClientToScreen(TRect(30 + extends.Left, bar + extends.Top, 130 - extends.Right,
                                           bar + Content()->GetActualNodeHeight() - extends.Bottom)));
  // The third column was given no value in this row.
  EXPECT_EQ(HitAt(160, bar + 10)->HintData().Text, u"") << "a cell that shows whole";
}

// A change of rows repaints the rows that look different and no others, and what it paints is what
// a whole paint would: the rows that lose and take the focus, a check mark, a new row, the rows that
// move, with the empty rows below striped on as before.
TEST_F(TreeListPaint, AChangeOfRowsRepaintsTheRowsThatLookDifferentOnly) {
  Make(200);
  Engine()->OptionsView()->SetCheckBoxes(true);
  // The stripes differ in colour, so a row that moved without being repainted gives itself away by
  // its old stripe.
  Engine()->Style()->RowColor1()->SetValue(Opaque(kWhite));
  Engine()->Style()->RowColor2()->SetValue(Opaque(kGreen));
  AddTree(u"a,b(b1),c,d");
  Engine()->SetFocusedNode(Node(u"a"));
  Pump();
  const int32_t width = FHost->ClientWidth();
  // Rows AFirst to ALast - 1; none when both are 0.
  const auto rows = [width](int32_t AFirst, int32_t ALast) { return TRect(0, AFirst * 20, width, ALast * 20); };
  // The steps build on each other. The rows start as a, b, b1, c, d, so c is row 3 and e comes in
  // as row 5. Collapsing b takes b1 out and moves c, d and e up, so rows 1 to 5 change, the last
  // because it is now empty. Moving e to the top pushes a, b, c and d down, so rows 0 to 4 change.
  const struct {
    const char* Name;
    std::function<void()> Change;
    TRect Repainted;
  } cases[] = {
      {"the focused node focused again", [&] { Engine()->SetFocusedNode(Node(u"a")); }, TRect()},
      {"a picture set to the one it has", [&] { Node(u"c")->SetImageIndex(Node(u"c")->ImageIndex()); }, TRect()},
      {"the focus moved to the next row", [&] { Engine()->SetFocusedNode(Node(u"b")); }, rows(0, 2)},
      {"a check mark set", [&] { Node(u"c")->SetChecked(true); }, rows(3, 4)},
      {"a row added at the end", [&] { AddTree(u"e"); }, rows(5, 6)},
      {"a node collapsed", [&] { Node(u"b")->SetExpanded(false); }, rows(1, 6)},
      {"a row moved to the top", [&] { Node(u"e")->SetIndex(0); }, rows(0, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Pump();
    // Empties the update region, so that the rectangle read after the change holds what the change
    // itself invalidated.
    ValidateRect(FHost->Handle(), nullptr);
    c.Change();
    TRect update;
    // Gives the bounding rectangle of the invalid region, or an empty one if nothing is invalid.
    // It has to be read before Pump, since painting validates the window.
    GetUpdateRect(FHost->Handle(), &update, false);
    EXPECT_EQ(update, c.Repainted);
    Pump();
    const std::vector<uint32_t> painted = Pixels();
    // A row that changed without being invalidated still has its old pixels in painted, and this
    // paint of everything brings the difference out.
    FHost->Invalidate();
    Pump();
    EXPECT_EQ(Pixels(), painted) << "what was painted differs from a whole paint";
  }
}
