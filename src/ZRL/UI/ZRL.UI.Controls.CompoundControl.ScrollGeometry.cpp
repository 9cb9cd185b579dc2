/*
 * Turns a content size, a client size and a viewport into scroll information, and that information
 * into the rectangles and steps of a bar. zrGetScrollContainerInfo fills the record,
 * zrScrollBarParams adapts it to the kind of thumb, and zrCalculateScrollBarLayout places the
 * parts. The way back from pixels starts at the layout's TrackArea: zrLimitThumbDelta keeps a
 * dragged thumb in it, and zrScrollPositionAtThumb reads a position from it. The functions share
 * no state, so callers must pass the same adapted record to layout and hit arithmetic.
 */
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.ScrollGeometry.h"

#include <algorithm>
#include <limits>

#include "Platform/System/Math.h"

// The stand-alone scroll bar has a record of the same name.
using TContainerScrollInfo = ZRLScrollContainer::TZRLScrollInfo;

namespace {

// Sums are made in 64 bits and cut to the int32_t limits here, so an extreme input ends at the
// limit instead of wrapping round.
int32_t Narrow(int64_t AValue) noexcept {
  return static_cast<int32_t>(
      std::clamp<int64_t>(AValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// ABounds cut to AStart .. AEnd along the bar, across its whole thickness.
TRect AlongBar(const TRect& ABounds, TScrollBarKind AKind, int32_t AStart, int32_t AEnd) noexcept {
  if (AKind == sbHorizontal) return TRect(AStart, ABounds.Top, AEnd, ABounds.Bottom);
  return TRect(ABounds.Left, AStart, ABounds.Right, AEnd);
}

int32_t TrailingEdge(TScrollBarKind AKind, const TRect& R) noexcept {
  return AKind == sbHorizontal ? R.Right : R.Bottom;
}

}  // namespace

// Max is the last pixel, so content 101 in client 100 gives Max 100 and True, while content 100
// gives 99 and False. AInfo is filled in both cases.
bool zrGetScrollContainerInfo(int32_t AContentLength, int32_t AClientLength, int32_t AViewport, TContainerScrollInfo& AInfo) {
  AInfo = TContainerScrollInfo();
  AInfo.LineSize = zrScrollContainerLineSize;
  AInfo.Page = AClientLength;
  AInfo.Max = Narrow(int64_t{AContentLength} - 1);
  AInfo.Position = AViewport;
  return AInfo.Max >= AInfo.Page && AInfo.Max > AInfo.Min;
}

TContainerScrollInfo zrScrollBarParams(const TContainerScrollInfo& AInfo, bool AThumbResizable) {
  TContainerScrollInfo info = AInfo;
  if (!AThumbResizable) {
    // Scrollable() stays the same: Max 399 with Page 100 becomes Max 299 with Page 0, and both
    // leave 300.
    info.Max = Narrow(int64_t{info.Max} - info.Page);
    info.Page = 0;
  }
  return info;
}

bool zrScrollBarVisible(const TContainerScrollInfo& AInfo) noexcept { return int64_t{AInfo.Page} + 1 < AInfo.Range(); }

// Example: a horizontal bar 0..100 with buttons of 10 has the track 10..90. Range 400 and Page 100
// give a thumb of 20, if its picture needs no more, so the track area is 10..70. Position 150 of
// 300 scrollable puts the thumb at 40..60.
TZRLScrollBarLayout zrCalculateScrollBarLayout(const TRect& ABounds, TScrollBarKind AKind, const TContainerScrollInfo& AInfo,
                                               const TZRLScrollBarMetrics& AMetrics) {
  TZRLScrollBarLayout layout;
  const bool horizontal = AKind == sbHorizontal;
  const TRect& offsets = AMetrics.ThumbContentOffsets;
  layout.ThumbExtends =
      horizontal ? TRect(offsets.Left, 0, offsets.Right, 0) : TRect(0, offsets.Top, 0, offsets.Bottom);
  const int32_t extendsAlong = horizontal ? offsets.Left + offsets.Right : offsets.Top + offsets.Bottom;

  const int32_t nearEnd = zrLeadingEdge(AKind, ABounds);
  const int32_t farEnd = TrailingEdge(AKind, ABounds);
  const int32_t button = std::max(AMetrics.ButtonLength, 0);
  layout.LineUp = AlongBar(ABounds, AKind, nearEnd, nearEnd + button);
  layout.LineDown = AlongBar(ABounds, AKind, farEnd - button, farEnd);
  // A bar shorter than its two buttons has no track.
  const int32_t trackStart = nearEnd + button;
  const int32_t trackLength = std::max(farEnd - button - trackStart, 0);
  layout.Track = AlongBar(ABounds, AKind, trackStart, trackStart + trackLength);

  const int64_t range = std::max<int64_t>(AInfo.Range(), 1);
  layout.PageSizeInPixels = std::max(MulDivClamped(AInfo.Page, trackLength, range), 1);
  // The track length is applied last and wins over the picture's minimum, so room below cannot be
  // negative.
  const int32_t thumbLength =
      std::min(std::max(layout.PageSizeInPixels, AMetrics.ThumbLength - extendsAlong), trackLength);
  const int32_t room = trackLength - thumbLength;
  layout.TrackArea = AlongBar(ABounds, AKind, trackStart, trackStart + room);

  const int64_t scrollable = AInfo.Scrollable();
  const int32_t offset =
      scrollable > 0
          ? MulDivClamped(room, std::clamp<int64_t>(int64_t{AInfo.Position} - AInfo.Min, 0, scrollable), scrollable)
          : 0;
  layout.Thumb = AlongBar(ABounds, AKind, trackStart + offset, trackStart + offset + thumbLength);
  const TRect& e = layout.ThumbExtends;
  layout.ThumbBounds = TRect(layout.Thumb.Left - e.Left, layout.Thumb.Top - e.Top, layout.Thumb.Right + e.Right,
                             layout.Thumb.Bottom + e.Bottom);
  return layout;
}

int32_t zrLimitThumbDelta(TScrollBarKind AKind, const TRect& ATrackArea, int32_t ALeadingEdge,
                          int32_t ADelta) noexcept {
  const int32_t first = zrLeadingEdge(AKind, ATrackArea);
  // std::clamp needs ordered limits, hence the max with first. In a track area 10..70, an edge at
  // 40 with ADelta 50 may move 30.
  const int32_t last = std::max(TrailingEdge(AKind, ATrackArea), first);
  return Narrow(std::clamp<int64_t>(int64_t{ALeadingEdge} + ADelta, first, last) - ALeadingEdge);
}

int32_t zrScrollPositionAtThumb(const TContainerScrollInfo& AInfo, TScrollBarKind AKind, const TRect& ATrackArea,
                                int32_t ALeadingEdge) noexcept {
  const int32_t first = zrLeadingEdge(AKind, ATrackArea);
  const int32_t length = TrailingEdge(AKind, ATrackArea) - first;
  if (length <= 0) return AInfo.Position;
  // The inverse of the layout's offset: edge 40 in 10..70 has covered 30 of 60, which makes 150 of
  // 300 scrollable.
  const int32_t covered = std::clamp(ALeadingEdge - first, 0, length);
  return Narrow(int64_t{AInfo.Min} + MulDivClamped(AInfo.Scrollable(), covered, length));
}

int32_t zrScrollTrackStep(int32_t AThumbCentre, int32_t AHitPoint, int32_t APageSizeInPixels) noexcept {
  const int64_t page = std::max(APageSizeInPixels, 0);
  return Narrow(std::clamp<int64_t>(int64_t{AHitPoint} - AThumbCentre, -page, page));
}

std::optional<int32_t> zrScrollCodePosition(TScrollCode ACode, const TContainerScrollInfo& AInfo, bool AHasRange) noexcept {
  int64_t position = AInfo.Position;
  switch (ACode) {
    case scLineUp: position -= AInfo.LineSize; break;
    case scLineDown: position += AInfo.LineSize; break;
    case scPageUp: position -= AInfo.Page; break;
    case scPageDown: position += AInfo.Page; break;
    case scTop: position = AInfo.Min; break;
    case scBottom: position = AInfo.Max; break;
    default: return std::nullopt;
  }
  // The result is not cut to Min..Max here: a line up from 0 with LineSize 5 gives -5.
  return AHasRange ? Narrow(position) : 0;
}
