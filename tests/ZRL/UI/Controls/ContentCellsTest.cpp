// Content cells against a content area of the test's own: which cells the viewport shows, which cell
// a point falls in, the check box and expand button of a row, drawing that restores the canvas, and
// rows built again on the cells of the last build.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Exceptions.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.CompoundControl.SubClass.ContentCells.h"

namespace {

// Rows shown in an area of the control, scrolled by a viewport.
class TTestContent : public TZRLUnknownObject, public virtual IZRLCompoundControlSubClassContent {
  ZRL_CLASS(TTestContent, TZRLUnknownObject)

 public:
  int32_t Width = 100;
  TRect Area = TRect(0, 0, 100, 50);
  int32_t ViewportY = 0;

  int32_t GetContentWidth() override { return Width; }
  TRect GetViewItemsArea() override { return Area; }
  TPoint GetViewItemsOrigin() override { return TPoint(Area.Left, Area.Top - ViewportY); }
};

// A row with a check box at (2, 2, 12, 12) and an expand button over the same place; what it draws
// is recorded, and it may be told to raise.
class TTestRowViewInfo : public TZRLCompoundControlSubClassBaseCheckableContentCellViewInfo {
  ZRL_CLASS(TTestRowViewInfo, TZRLCompoundControlSubClassBaseCheckableContentCellViewInfo)

 public:
  explicit TTestRowViewInfo(IZRLCompoundControlSubClassContent* AOwner)
      : TZRLCompoundControlSubClassBaseCheckableContentCellViewInfo(AOwner) {
    FCheckBoxRect = TRect(2, 2, 12, 12);
    FExpandButtonRect = TRect(0, 0, 14, 14);
    FExpandButtonVisible = true;
  }

  bool CheckBoxEnabled = true;
  bool Raise = false;
  std::vector<TPoint> DrawnAtOrigin;

 protected:
  bool IsCheckBoxEnabled() override { return CheckBoxEnabled; }
  void DoDraw(TCanvas* ACanvas) override {
    TPoint origin;
    GetWindowOrgEx(ACanvas->Handle(), &origin);
    DrawnAtOrigin.push_back(origin);
    if (Raise) throw EInvalidOperation(u"drawing failed");
  }
};

class ContentCells : public ::testing::Test {
 protected:
  // Rows of the given heights, one below the other, each showing the content itself as its data.
  void Rows(const std::vector<int32_t>& AHeights) {
    FCells->Clear();
    int32_t top = 0;
    for (int32_t height : AHeights) {
      TZRLCompoundControlSubClassBaseContentCell* cell = FCells->Add(FContent.get(), FViewInfo.get());
      cell->SetTop(top);
      cell->SetHeight(height);
      top += height;
    }
    FCells->UpdateVisibleBounds();
  }

  TOwned<TTestContent> FContent = MakeOwned<TTestContent>();
  TOwned<TTestRowViewInfo> FViewInfo = MakeOwned<TTestRowViewInfo>(FContent.get());
  TOwned<TZRLCompoundControlSubClassContentCellList<>> FCells =
      MakeOwned<TZRLCompoundControlSubClassContentCellList<>>(FContent.get());
};

TEST_F(ContentCells, TheVisibleRangeIsTheRowsTheViewportBandTouches) {
  const struct {
    const char* Name;
    std::vector<int32_t> Heights;
    int32_t AreaHeight;
    int32_t ViewportY;
    int32_t First;
    int32_t Last;
  } cases[] = {
      {"empty", {}, 50, 0, 0, -1},
      {"all rows above the band", {10, 10}, 50, 30, 2, 1},
      {"the band from the top", {20, 20, 20, 20}, 50, 0, 0, 2},
      {"scrolled into the second row", {20, 20, 20, 20}, 50, 25, 1, 3},
      // A row ending exactly at the band's top is out; one starting exactly at its bottom is out.
      {"exact edges", {20, 20, 20, 20}, 20, 20, 1, 1},
      {"an empty band shows nothing", {20, 20}, 0, 0, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FContent->Area = TRect(0, 10, 100, 10 + c.AreaHeight);
    FContent->ViewportY = c.ViewportY;
    Rows(c.Heights);
    EXPECT_EQ(c.First, FCells->FirstVisible());
    EXPECT_EQ(c.Last, FCells->LastVisible());
  }
}

TEST_F(ContentCells, APointOnARowsBottomEdgeBelongsToTheNextRow) {
  FContent->Area = TRect(5, 10, 105, 110);
  Rows({20, 20, 20});
  EXPECT_EQ(60, FCells->GetContentSize());
  TZRLHitTestInfo info;
  // The second row lies at y 30 .. 50 on the control: 30 is its top and the first row's bottom.
  info.SetHitPoint(TPoint(50, 30));
  ASSERT_TRUE(FCells->CalculateHitTest(&info));
  EXPECT_EQ(FContent.get(), info.HitObject());
  EXPECT_EQ(FViewInfo.get(), info.GetHitData(u"ViewInfo"));
  EXPECT_EQ(TRect(5, 30, 105, 50), FCells->GetItem(1)->Bounds());
  // Past the last row's bottom: nothing.
  info.Reset();
  info.SetHitPoint(TPoint(50, 70));
  EXPECT_FALSE(FCells->CalculateHitTest(&info));
}

TEST_F(ContentCells, ADisabledCheckBoxLetsThePointThroughToTheExpandButton) {
  const struct {
    const char* Name;
    bool Enabled;
    TPoint P;  // in the row
    bool Checkable;
    bool Expandable;
  } cases[] = {
      {"enabled check box", true, TPoint(5, 5), true, false},
      {"disabled check box", false, TPoint(5, 5), false, true},
      {"beside the check box, on the button", true, TPoint(13, 13), false, true},
      {"on neither", true, TPoint(40, 5), false, false},
  };
  Rows({20, 20});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FViewInfo->CheckBoxEnabled = c.Enabled;
    TZRLHitTestInfo info;
    // In the second row.
    info.SetHitPoint(TPoint(c.P.X, 20 + c.P.Y));
    ASSERT_TRUE(FCells->CalculateHitTest(&info));
    EXPECT_EQ(c.Checkable, info.IsCheckable());
    EXPECT_EQ(c.Expandable, info.IsExpandable());
    EXPECT_EQ(c.Checkable || c.Expandable ? crHandPoint : crDefault, info.Cursor());
  }
}

TEST_F(ContentCells, DrawingPutsTheOriginAndTheClipBackWhenARowRaises) {
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  bitmap->SetSize(100, 100);
  HDC dc = bitmap->Canvas()->Handle();
  SetWindowOrgEx(dc, 3, 4, nullptr);
  FContent->Area = TRect(0, 10, 100, 60);
  Rows({20, 20, 20});

  FCells->Draw(bitmap->Canvas());
  // Each visible row drew with the origin at its own top-left.
  EXPECT_EQ((std::vector<TPoint>{TPoint(3, -6), TPoint(3, -26), TPoint(3, -46)}), FViewInfo->DrawnAtOrigin);

  FViewInfo->Raise = true;
  EXPECT_THROW(FCells->Draw(bitmap->Canvas()), EInvalidOperation);
  TPoint origin;
  GetWindowOrgEx(dc, &origin);
  EXPECT_EQ(TPoint(3, 4), origin);
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(0, GetClipRgn(dc, clip)) << "the canvas had no clip before drawing and has none after";
  DeleteObject(clip);
}

TEST_F(ContentCells, ARebuildGivesTheLastBuildsCellsToTheNewRowsInTheirOrder) {
  Rows({10, 10, 10});
  std::vector<TZRLCompoundControlSubClassBaseContentCell*> before;
  for (int32_t i = 0; i < FCells->Count(); ++i) before.push_back(FCells->GetItem(i));

  TOwned<TTestContent> other = MakeOwned<TTestContent>();
  FCells->BeginRebuild();
  EXPECT_EQ(0, FCells->Count());
  FCells->Add(other.get(), FViewInfo.get());
  FCells->Add(FContent.get(), FViewInfo.get());
  FCells->EndRebuild();
  ASSERT_EQ(2, FCells->Count());
  EXPECT_EQ(before[0], FCells->GetItem(0));
  EXPECT_EQ(before[1], FCells->GetItem(1));
  EXPECT_EQ(other.get(), FCells->GetItem(0)->Data());
  EXPECT_EQ(0, FCells->GetItem(0)->Height()) << "a kept cell starts unplaced";

  // Growing again takes the kept third cell before making a new one.
  FCells->BeginRebuild();
  for (int32_t i = 0; i < 4; ++i) FCells->Add(FContent.get(), FViewInfo.get());
  FCells->EndRebuild();
  EXPECT_EQ(before[2], FCells->GetItem(2));
}

TEST_F(ContentCells, FindFirstVisibleLooksOnlyInsideTheVisibleRange) {
  FContent->Area = TRect(0, 0, 100, 30);
  Rows({20, 20, 20, 20});
  ASSERT_EQ(0, FCells->FirstVisible());
  ASSERT_EQ(1, FCells->LastVisible());
  TZRLCompoundControlSubClassBaseContentCell* cell = nullptr;
  EXPECT_TRUE(FCells->FindFirstVisible(1, -1, TTestContent::StaticClass(), cell));
  EXPECT_EQ(FCells->GetItem(1), cell);
  EXPECT_FALSE(FCells->FindFirstVisible(3, -1, TTestContent::StaticClass(), cell));
  EXPECT_EQ(nullptr, cell);
  EXPECT_FALSE(FCells->FindFirstVisible(0, 1, TBitmap::StaticClass(), cell)) << "no row shows a picture";
}

ZRL_IMPLEMENT_CLASS(TTestContent, IZRLCompoundControlSubClassContent)
ZRL_IMPLEMENT_CLASS(TTestRowViewInfo)

}  // namespace
