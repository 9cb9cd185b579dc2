#pragma once
// Integer geometry shared by the drawing code and the controls: rectangles by their four sides,
// margins (the same record read as four border widths), scaling by integer fractions, centring and
// fitting content, and the nine-part split that resizable frames are drawn with.

#include <array>
#include <cstdint>

#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"

class TMargins;

enum TZRLBorder : uint8_t { mLeft, mTop, mRight, mBottom };
using TZRLBorders = TSet<TZRLBorder, 8>;
inline constexpr TZRLBorders zrAllBorders{mLeft, mTop, mRight, mBottom};

// How the parts of a split fill a larger area.
enum TZRLStretchMode : uint8_t { isStretch, isTile, isCenter };

struct TZRLRange {
  int32_t Start = 0;
  int32_t Finish = 0;

  constexpr TZRLRange() = default;
  constexpr TZRLRange(int32_t AStart, int32_t AFinish) : Start(AStart), Finish(AFinish) {}
  static constexpr TZRLRange Create(int32_t AStart, int32_t AFinish) { return {AStart, AFinish}; }
  friend constexpr bool operator==(const TZRLRange&, const TZRLRange&) = default;
};

// The nine parts of a split, in this order: left-top, left, left-bottom, top, bottom, right,
// right-top, right-bottom, centre. Callers index it.
using TZRLRectParts = std::array<TRect, 9>;

// A div B rounded up for A > 0 and B <> 0; otherwise 0.
int32_t zrCeilDiv(int32_t A, int32_t B) noexcept;
// Divides both by their common factors; values below 2 stay as they are.
void zrReduceFraction(int32_t& ANumerator, int32_t& ADenominator) noexcept;

inline constexpr int32_t zrRectWidth(const TRect& R) noexcept { return R.Right - R.Left; }
inline constexpr int32_t zrRectHeight(const TRect& R) noexcept { return R.Bottom - R.Top; }
inline constexpr bool zrRectIsNull(const TRect& R) noexcept {
  return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0;
}

void zrRectAddSides(TRect& R, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) noexcept;
void zrRectAddSides(TRect& R, const TRect& ASides) noexcept;
TRect zrMarginsForBorders(const TRect& AMargins, TZRLBorders ABorders) noexcept;
TRect zrMarginsBetween(const TRect& AOuter, const TRect& AInner) noexcept;
TRect zrRectContent(const TRect& R, const TRect& AMargins) noexcept;
TRect zrRectContent(const TRect& R, const TRect& AMargins, TZRLBorders ABorders) noexcept;
TRect zrRectContent(const TRect& R, int32_t AWidth, TZRLBorders ABorders) noexcept;
TRect zrRectSetSize(const TRect& R, int32_t AWidth, int32_t AHeight) noexcept;
// Halves round toward minus infinity.
TPoint zrRectCenterPoint(const TRect& R) noexcept;
// A rectangle of that size centred in R; the odd pixel goes to the right or bottom side.
TRect zrRectCenter(const TRect& R, int32_t AWidth, int32_t AHeight) noexcept;
TRect zrRectInflate(const TRect& R, int32_t DX, int32_t DY) noexcept;
TRect zrRectOffset(const TRect& R, int32_t DX, int32_t DY) noexcept;
// Sets AMargins' Left, Bottom, Right and Top from R, in that order.
void zrRectToMargins(const TRect& R, TMargins* AMargins);

TPoint zrPointScale(const TPoint& P, int32_t ANumerator, int32_t ADenominator) noexcept;
// Each side times the factor, rounded half to even.
TRect zrRectScale(const TRect& R, float AFactor);
TRectF zrRectScale(const TRectF& R, float AFactor) noexcept;
TRect zrRectScaleXY(const TRect& R, int32_t ANumeratorX, int32_t ADenominatorX, int32_t ANumeratorY,
                    int32_t ADenominatorY) noexcept;
// R from one window's client coordinates to another's. Defined by the window layer, which owns the
// windows' positions.
TRect zrMapWindowRect(HWND AFromWnd, HWND AToWnd, const TRect& R);

// The size at which content is shown in an area: 0 unchanged, 1 stretched, 2 fitted proportionally,
// 3 fitted proportionally only when too large, 4 filling proportionally; other modes unchanged.
TSize zrFitSize(const TSize& AArea, int32_t AContentWidth, int32_t AContentHeight, int32_t AMode);
TRect zrFitRect(const TRect& R, int32_t AContentWidth, int32_t AContentHeight, int32_t AMode, bool ACenter);

// Splits R into nine parts by margins defined on the source picture ASource. With isCenter the
// borders are rebalanced so that the centre keeps the size of the source's centre. Nothing is
// clamped: margins larger than R give inverted parts.
void zrRectSplitByMargins(const TRect& R, const TRect& AMargins, const TRect& ASource, TZRLRectParts& AParts,
                          TZRLStretchMode AMode) noexcept;
// The parts copied at their own size: with isCenter only the centre, otherwise the four corners.
bool zrIsUnstretchedPart(int32_t APart, TZRLStretchMode AMode) noexcept;
