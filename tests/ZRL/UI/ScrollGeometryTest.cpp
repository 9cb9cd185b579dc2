// The scroll container's arithmetic on its own: the information a content and a client area give,
// when a bar shows, where its parts go, which position a thumb's place stands for (also on a track
// with no room), and where each scroll code takes the viewport.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.ScrollGeometry.h"

// The stand-alone scroll bar has a record of the same name.
using TContainerScrollInfo = ZRLScrollContainer::TZRLScrollInfo;

namespace {

// A vertical bar 15 thick and 130 long with buttons of 15: the track runs from y 15 to y 115.
constexpr TRect kVertical{0, 0, 15, 130};
constexpr TZRLScrollBarMetrics kPlain{15, 10, TRect()};

TContainerScrollInfo Info(int32_t AMax, int32_t APage, int32_t APosition) { return {0, AMax, 5, APage, APosition}; }

}  // namespace

TEST(ScrollContainerGeometry, AContentGivesScrollInformationOnlyWhenItOutgrowsTheClientArea) {
  struct Case {
    const char* Name;
    int32_t Content, Client, Viewport;
    bool Scrolls;
    TContainerScrollInfo Expected;
  };
  for (const Case& c : std::vector<Case>{
           {"content as large as the client", 100, 100, 0, false, Info(99, 100, 0)},
           {"one pixel more", 101, 100, 0, true, Info(100, 100, 0)},
           {"three times the client", 300, 100, 40, true, Info(299, 100, 40)},
           {"no content, no client", 0, 0, 0, false, Info(-1, 0, 0)},
           {"a single pixel in no client", 1, 0, 0, false, Info(0, 0, 0)},
       }) {
    SCOPED_TRACE(c.Name);
    TContainerScrollInfo info{7, 7, 7, 7, 7};
    EXPECT_EQ(zrGetScrollContainerInfo(c.Content, c.Client, c.Viewport, info), c.Scrolls);
    EXPECT_EQ(info, c.Expected);
  }
}

TEST(ScrollContainerGeometry, ABarShowsWhileMoreThanOnePositionLiesBesideThePage) {
  struct Case {
    const char* Name;
    TContainerScrollInfo Given;
    bool Resizable;
    TContainerScrollInfo Kept;
    bool Visible;
  };
  for (const Case& c : std::vector<Case>{
           {"three pages", Info(299, 100, 0), true, Info(299, 100, 0), true},
           {"one pixel beyond the page", Info(100, 100, 0), true, Info(100, 100, 0), false},
           {"two pixels beyond it", Info(101, 100, 0), true, Info(101, 100, 0), true},
           {"nothing to scroll", TContainerScrollInfo(), true, TContainerScrollInfo(), false},
           {"a fixed thumb folds the page into the range", Info(299, 100, 30), false, Info(199, 0, 30), true},
       }) {
    SCOPED_TRACE(c.Name);
    const TContainerScrollInfo kept = zrScrollBarParams(c.Given, c.Resizable);
    EXPECT_EQ(kept, c.Kept);
    EXPECT_EQ(zrScrollBarVisible(kept), c.Visible);
  }
}

TEST(ScrollContainerGeometry, TheThumbShowsThePagesShareAndTravelsTheTrackArea) {
  struct Case {
    const char* Name;
    TContainerScrollInfo Info;
    TZRLScrollBarMetrics Metrics;
    TRect Thumb, ThumbBounds, TrackArea;
    int32_t PageSizeInPixels;
  };
  for (const Case& c : std::vector<Case>{
           // 100 x 100 / 300 = 33 of the 100-pixel track; the leading edge has 67 pixels of room.
           {"at the top", Info(299, 100, 0), kPlain, {0, 15, 15, 48}, {0, 15, 15, 48}, {0, 15, 15, 82}, 33},
           {"half way, rounded as MulDiv",
            Info(299, 100, 100),
            kPlain,
            {0, 49, 15, 82},
            {0, 49, 15, 82},
            {0, 15, 15, 82},
            33},
           {"at the end it touches the line-down button",
            Info(299, 100, 200),
            kPlain,
            {0, 82, 15, 115},
            {0, 82, 15, 115},
            {0, 15, 15, 82},
            33},
           {"a position past the end stays at the end",
            Info(299, 100, 900),
            kPlain,
            {0, 82, 15, 115},
            {0, 82, 15, 115},
            {0, 15, 15, 82},
            33},
           {"a very long content keeps the picture's length",
            Info(999'999'999, 100, 0),
            kPlain,
            {0, 15, 15, 25},
            {0, 15, 15, 25},
            {0, 15, 15, 105},
            1},
           // A 20-pixel picture reaching 4 pixels beyond the thumb at each end: at least 12 long.
           {"the picture's reach is no part of the thumb",
            Info(9999, 100, 0),
            {15, 20, TRect(3, 4, 3, 4)},
            {0, 15, 15, 27},
            {0, 11, 15, 31},
            {0, 15, 15, 103},
            1},
       }) {
    SCOPED_TRACE(c.Name);
    const TZRLScrollBarLayout layout = zrCalculateScrollBarLayout(kVertical, sbVertical, c.Info, c.Metrics);
    EXPECT_EQ(layout.LineUp, TRect(0, 0, 15, 15));
    EXPECT_EQ(layout.LineDown, TRect(0, 115, 15, 130));
    EXPECT_EQ(layout.Track, TRect(0, 15, 15, 115));
    EXPECT_EQ(layout.Thumb, c.Thumb);
    EXPECT_EQ(layout.ThumbBounds, c.ThumbBounds);
    EXPECT_EQ(layout.TrackArea, c.TrackArea);
    EXPECT_EQ(layout.PageSizeInPixels, c.PageSizeInPixels);
  }
}

TEST(ScrollContainerGeometry, AHorizontalBarLaysOutAlongX) {
  const TZRLScrollBarLayout layout = zrCalculateScrollBarLayout(TRect(10, 200, 140, 215), sbHorizontal,
                                                                Info(299, 100, 200), {15, 20, TRect(3, 4, 3, 4)});
  EXPECT_EQ(layout.LineUp, TRect(10, 200, 25, 215));
  EXPECT_EQ(layout.LineDown, TRect(125, 200, 140, 215));
  EXPECT_EQ(layout.ThumbExtends, TRect(3, 0, 3, 0));  // across the bar the picture fills it
  EXPECT_EQ(layout.Thumb, TRect(92, 200, 125, 215));
  EXPECT_EQ(layout.ThumbBounds, TRect(89, 200, 128, 215));
}

TEST(ScrollContainerGeometry, ABarTooShortForItsPartsHasAnEmptyTrackArea) {
  // A 20-pixel track and a picture of 30: the thumb fills the track and cannot move.
  const TZRLScrollBarLayout full =
      zrCalculateScrollBarLayout(TRect(0, 0, 15, 50), sbVertical, Info(299, 100, 150), {15, 30, TRect()});
  EXPECT_EQ(full.Thumb, TRect(0, 15, 15, 35));
  EXPECT_TRUE(full.TrackArea.IsEmpty());
  // Shorter than its two buttons: no track at all, and nothing drawn as a thumb.
  const TZRLScrollBarLayout none =
      zrCalculateScrollBarLayout(TRect(0, 0, 15, 20), sbVertical, Info(299, 100, 0), kPlain);
  EXPECT_EQ(none.Track.Height(), 0);
  EXPECT_TRUE(none.Thumb.IsEmpty());
}

TEST(ScrollContainerGeometry, AThumbsPlaceStandsForAPositionAndAnEmptyTrackKeepsTheOneThereIs) {
  const TRect area(0, 15, 15, 82);  // 67 pixels of room
  const TContainerScrollInfo info = Info(299, 100, 120);
  struct Case {
    const char* Name;
    TRect TrackArea;
    int32_t LeadingEdge, Position;
  };
  for (const Case& c : std::vector<Case>{
           {"at the start", area, 15, 0},
           {"at the end: the whole scrollable part", area, 82, 200},
           {"a third of the way", area, 15 + 22, 66},  // 200 x 22 / 67 = 65.7
           {"beyond the end", area, 300, 200},
           {"an empty track area", TRect(0, 15, 15, 15), 15, 120},
       }) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(zrScrollPositionAtThumb(info, sbVertical, c.TrackArea, c.LeadingEdge), c.Position);
  }
  // A drag delta keeps the leading edge in the area; on an empty one the thumb stays.
  EXPECT_EQ(zrLimitThumbDelta(sbVertical, area, 20, -30), -5);
  EXPECT_EQ(zrLimitThumbDelta(sbVertical, area, 20, 100), 62);
  EXPECT_EQ(zrLimitThumbDelta(sbVertical, area, 20, 7), 7);
  EXPECT_EQ(zrLimitThumbDelta(sbVertical, TRect(0, 15, 15, 15), 15, 40), 0);
  EXPECT_EQ(zrLimitThumbDelta(sbHorizontal, TRect(30, 0, 90, 15), 50, 100), 40);
}

TEST(ScrollContainerGeometry, ATrackStepGoesTowardThePointByAtMostAPage) {
  EXPECT_EQ(zrScrollTrackStep(40, 100, 33), 33);
  EXPECT_EQ(zrScrollTrackStep(40, 60, 33), 20);
  EXPECT_EQ(zrScrollTrackStep(40, 0, 33), -33);
  EXPECT_EQ(zrScrollTrackStep(40, 40, 33), 0);
}

TEST(ScrollContainerGeometry, LinePageTopAndBottomMoveTheViewportAndOtherCodesLeaveIt) {
  const TContainerScrollInfo info = Info(299, 100, 40);
  struct Case {
    TScrollCode Code;
    std::optional<int32_t> Position;      // with a range
    std::optional<int32_t> WithoutRange;  // when the content does not scroll
  };
  for (const Case& c : std::vector<Case>{
           {scLineUp, 35, 0},
           {scLineDown, 45, 0},
           {scPageUp, -60, 0},  // the viewport's setter clamps
           {scPageDown, 140, 0},
           {scTop, 0, 0},
           {scBottom, 299, 0},
           {scPosition, std::nullopt, std::nullopt},
           {scTrack, std::nullopt, std::nullopt},
           {scEndScroll, std::nullopt, std::nullopt},
       }) {
    SCOPED_TRACE(static_cast<int>(c.Code));
    EXPECT_EQ(zrScrollCodePosition(c.Code, info, true), c.Position);
    EXPECT_EQ(zrScrollCodePosition(c.Code, info, false), c.WithoutRange);
  }
}
