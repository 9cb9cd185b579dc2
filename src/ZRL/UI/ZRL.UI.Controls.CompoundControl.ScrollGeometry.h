#pragma once
// The arithmetic of a scroll container's bars, kept apart from the view infos that use it: what a
// content size and a client area make of a bar's scroll information, where the buttons, the track
// and the thumb of a bar go, which position a thumb's place stands for, and where a scroll code
// takes the viewport. Nothing here draws or holds state.
//
// Along a bar: the line-up button at the near end, the line-down button at the far end, the track
// between them. The thumb is at least as long as its picture allows and at most as long as the
// track; its leading edge moves in the track area, the track shortened at its far end by the
// thumb's length. The thumb's picture may reach beyond the thumb along the bar (the extends).

#include <cstdint>
#include <optional>

#include "Platform/Controls/StdCtrls.h"
#include "Platform/System/Types.h"

namespace ZRLScrollContainer {

// A scroll container's own scroll information (the stand-alone scroll bar has a record of the same
// name without LineSize). Range = Max - Min + 1; the scrollable part = range - Page.
struct TZRLScrollInfo {
  int32_t Min = 0;
  int32_t Max = 0;
  int32_t LineSize = 0;
  int32_t Page = 0;
  int32_t Position = 0;

  int64_t Range() const noexcept { return int64_t{Max} - Min + 1; }
  int64_t Scrollable() const noexcept { return Range() - Page; }

  friend bool operator==(const TZRLScrollInfo&, const TZRLScrollInfo&) = default;
};

}  // namespace ZRLScrollContainer

// The pixels a scroll line takes.
inline constexpr int32_t zrScrollContainerLineSize = 5;

// The information of one direction: a content of AContentLength shown in AClientLength from
// AViewport on (Min 0, Max the content's last pixel, a line of zrScrollContainerLineSize). False
// when the content does not outgrow the client area (Max below Page, or no more than one pixel).
bool zrGetScrollContainerInfo(int32_t AContentLength, int32_t AClientLength, int32_t AViewport,
                              ZRLScrollContainer::TZRLScrollInfo& AInfo);

// What a bar keeps of the information it is given: a thumb that keeps its picture's length stands
// for no page, so the page comes off the range.
ZRLScrollContainer::TZRLScrollInfo zrScrollBarParams(const ZRLScrollContainer::TZRLScrollInfo& AInfo,
                                                     bool AThumbResizable);
// A bar shows while the range holds more than one position besides the page.
bool zrScrollBarVisible(const ZRLScrollContainer::TZRLScrollInfo& AInfo) noexcept;

// What a bar's pictures measure, in pixels at the control's DPI.
struct TZRLScrollBarMetrics {
  int32_t ButtonLength = 0;   // each line button, along the bar
  int32_t ThumbLength = 0;    // the thumb picture's frame, along the bar
  TRect ThumbContentOffsets;  // how far the thumb's picture reaches beyond the thumb
};

struct TZRLScrollBarLayout {
  TRect LineUp;
  TRect LineDown;
  TRect Track;
  // The extends along the bar only: across it the picture fills the bar.
  TRect ThumbExtends;
  // The thumb's logical rectangle, and the rectangle its picture takes.
  TRect Thumb;
  TRect ThumbBounds;
  // Where the thumb's leading edge may go; empty when the thumb is as long as the track.
  TRect TrackArea;
  int32_t PageSizeInPixels = 0;
};

// The parts of a bar at ABounds showing AInfo (as the bar keeps it).
TZRLScrollBarLayout zrCalculateScrollBarLayout(const TRect& ABounds, TScrollBarKind AKind,
                                               const ZRLScrollContainer::TZRLScrollInfo& AInfo,
                                               const TZRLScrollBarMetrics& AMetrics);

// The coordinate along the bar: X for a horizontal bar, Y for a vertical one.
inline int32_t zrAlongBar(TScrollBarKind AKind, const TPoint& P) noexcept { return AKind == sbHorizontal ? P.X : P.Y; }
// The leading edge and the centre of a rectangle along the bar.
inline int32_t zrLeadingEdge(TScrollBarKind AKind, const TRect& R) noexcept {
  return AKind == sbHorizontal ? R.Left : R.Top;
}
inline int32_t zrCentreAlongBar(TScrollBarKind AKind, const TRect& R) noexcept {
  return AKind == sbHorizontal ? (R.Left + R.Right) / 2 : (R.Top + R.Bottom) / 2;
}

// How far a thumb whose leading edge stands at ALeadingEdge may move by ADelta without leaving the
// track area.
int32_t zrLimitThumbDelta(TScrollBarKind AKind, const TRect& ATrackArea, int32_t ALeadingEdge, int32_t ADelta) noexcept;

// The position a thumb's leading edge stands for: Min plus the scrollable part in the share of the
// track area the edge has covered. An empty track area (a thumb as long as the track) has no share
// to give: the current position stays.
int32_t zrScrollPositionAtThumb(const ZRLScrollContainer::TZRLScrollInfo& AInfo, TScrollBarKind AKind,
                                const TRect& ATrackArea, int32_t ALeadingEdge) noexcept;

// A step of a press on the track: the distance from the thumb's centre to the point, at most one
// page in pixels either way.
int32_t zrScrollTrackStep(int32_t AThumbCentre, int32_t AHitPoint, int32_t APageSizeInPixels) noexcept;

// Where a scroll code takes the viewport: a line or a page back or on, the top or the bottom; 0
// when the content does not scroll (AHasRange False). Any other code (the thumb's, the end of a
// scroll) leaves the viewport as it is: no value.
std::optional<int32_t> zrScrollCodePosition(TScrollCode ACode, const ZRLScrollContainer::TZRLScrollInfo& AInfo,
                                            bool AHasRange) noexcept;
