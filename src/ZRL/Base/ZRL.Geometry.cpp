#include "ZRL/Base/ZRL.Geometry.h"

#include <algorithm>
#include <numeric>

#include "Platform/Classes/Margins.h"
#include "Platform/System/Math.h"

int32_t zrCeilDiv(int32_t A, int32_t B) noexcept {
  if (A <= 0 || B == 0) return 0;
  return A / B + (A % B != 0 ? 1 : 0);
}

void zrReduceFraction(int32_t& ANumerator, int32_t& ADenominator) noexcept {
  // Dividing by the greatest common divisor gives what repeated trial division would, at once.
  if (ANumerator < 2 || ADenominator < 2) return;
  const int32_t divisor = std::gcd(ANumerator, ADenominator);
  ANumerator /= divisor;
  ADenominator /= divisor;
}

void zrRectAddSides(TRect& R, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) noexcept {
  R.Left += ALeft;
  R.Top += ATop;
  R.Right += ARight;
  R.Bottom += ABottom;
}

void zrRectAddSides(TRect& R, const TRect& ASides) noexcept {
  zrRectAddSides(R, ASides.Left, ASides.Top, ASides.Right, ASides.Bottom);
}

TRect zrMarginsForBorders(const TRect& AMargins, TZRLBorders ABorders) noexcept {
  return {ABorders.Contains(mLeft) ? AMargins.Left : 0, ABorders.Contains(mTop) ? AMargins.Top : 0,
          ABorders.Contains(mRight) ? AMargins.Right : 0, ABorders.Contains(mBottom) ? AMargins.Bottom : 0};
}

TRect zrMarginsBetween(const TRect& AOuter, const TRect& AInner) noexcept {
  return {AInner.Left - AOuter.Left, AInner.Top - AOuter.Top, AOuter.Right - AInner.Right,
          AOuter.Bottom - AInner.Bottom};
}

TRect zrRectContent(const TRect& R, const TRect& AMargins) noexcept {
  return {R.Left + AMargins.Left, R.Top + AMargins.Top, R.Right - AMargins.Right, R.Bottom - AMargins.Bottom};
}

TRect zrRectContent(const TRect& R, const TRect& AMargins, TZRLBorders ABorders) noexcept {
  return zrRectContent(R, zrMarginsForBorders(AMargins, ABorders));
}

TRect zrRectContent(const TRect& R, int32_t AWidth, TZRLBorders ABorders) noexcept {
  return zrRectContent(R, TRect(AWidth, AWidth, AWidth, AWidth), ABorders);
}

TRect zrRectSetSize(const TRect& R, int32_t AWidth, int32_t AHeight) noexcept {
  return {R.Left, R.Top, R.Left + AWidth, R.Top + AHeight};
}

namespace {
// Halves toward minus infinity, in 64 bits so that the sum cannot overflow.
int32_t HalfDown(int64_t AValue) noexcept { return static_cast<int32_t>(AValue >> 1); }
}  // namespace

TPoint zrRectCenterPoint(const TRect& R) noexcept {
  return {HalfDown(int64_t{R.Left} + R.Right), HalfDown(int64_t{R.Top} + R.Bottom)};
}

TRect zrRectCenter(const TRect& R, int32_t AWidth, int32_t AHeight) noexcept {
  const int32_t left = HalfDown(int64_t{R.Left} + R.Right - AWidth);
  const int32_t top = HalfDown(int64_t{R.Top} + R.Bottom - AHeight);
  return {left, top, left + AWidth, top + AHeight};
}

TRect zrRectInflate(const TRect& R, int32_t DX, int32_t DY) noexcept {
  return {R.Left - DX, R.Top - DY, R.Right + DX, R.Bottom + DY};
}

TRect zrRectOffset(const TRect& R, int32_t DX, int32_t DY) noexcept {
  return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}

void zrRectToMargins(const TRect& R, TMargins* AMargins) {
  AMargins->SetLeft(R.Left);
  AMargins->SetBottom(R.Bottom);
  AMargins->SetRight(R.Right);
  AMargins->SetTop(R.Top);
}

TPoint zrPointScale(const TPoint& P, int32_t ANumerator, int32_t ADenominator) noexcept {
  return {MulDiv(P.X, ANumerator, ADenominator), MulDiv(P.Y, ANumerator, ADenominator)};
}

TRect zrRectScale(const TRect& R, float AFactor) {
  // The products are taken in double: in float, sides near halves would round differently.
  const double factor = AFactor;
  auto scale = [factor](int32_t ASide) { return static_cast<int32_t>(Round(ASide * factor)); };
  return {scale(R.Left), scale(R.Top), scale(R.Right), scale(R.Bottom)};
}

TRectF zrRectScale(const TRectF& R, float AFactor) noexcept {
  return {R.Left * AFactor, R.Top * AFactor, R.Right * AFactor, R.Bottom * AFactor};
}

TRect zrRectScaleXY(const TRect& R, int32_t ANumeratorX, int32_t ADenominatorX, int32_t ANumeratorY,
                    int32_t ADenominatorY) noexcept {
  return {MulDiv(R.Left, ANumeratorX, ADenominatorX), MulDiv(R.Top, ANumeratorY, ADenominatorY),
          MulDiv(R.Right, ANumeratorX, ADenominatorX), MulDiv(R.Bottom, ANumeratorY, ADenominatorY)};
}

TSize zrFitSize(const TSize& AArea, int32_t AContentWidth, int32_t AContentHeight, int32_t AMode) {
  if (AContentWidth <= 0 || AContentHeight <= 0) return {0, 0};
  const double ratioW = static_cast<double>(AArea.cx) / AContentWidth;
  const double ratioH = static_cast<double>(AArea.cy) / AContentHeight;
  auto fullWidth = [&] { return TSize(AArea.cx, static_cast<int32_t>(Round(AContentHeight * ratioW))); };
  auto fullHeight = [&] { return TSize(static_cast<int32_t>(Round(AContentWidth * ratioH)), AArea.cy); };
  switch (AMode) {
    case 1:
      return AArea;
    case 2:
      return ratioH >= ratioW ? fullWidth() : fullHeight();
    case 3:
      if (std::min(ratioW, ratioH) >= 1) return {AContentWidth, AContentHeight};
      return ratioH > ratioW ? fullWidth() : fullHeight();
    case 4:
      return ratioH < ratioW ? fullWidth() : fullHeight();
    default:
      return {AContentWidth, AContentHeight};
  }
}

TRect zrFitRect(const TRect& R, int32_t AContentWidth, int32_t AContentHeight, int32_t AMode, bool ACenter) {
  const TSize size = zrFitSize(R.Size(), AContentWidth, AContentHeight, AMode);
  return ACenter ? zrRectCenter(R, size.cx, size.cy) : zrRectSetSize(R, size.cx, size.cy);
}

void zrRectSplitByMargins(const TRect& R, const TRect& AMargins, const TRect& ASource, TZRLRectParts& AParts,
                          TZRLStretchMode AMode) noexcept {
  TRect m = AMargins;
  if (AMode == isCenter) {
    const TRect centre = zrRectContent(ASource, AMargins);
    if (m.Left != 0 || m.Right != 0) {
      const int32_t rest = zrRectWidth(R) - zrRectWidth(centre);
      m.Left = MulDiv(m.Left, rest, m.Left + m.Right);
      m.Right = rest - m.Left;
    }
    if (m.Top != 0 || m.Bottom != 0) {
      const int32_t rest = zrRectHeight(R) - zrRectHeight(centre);
      m.Top = MulDiv(m.Top, rest, m.Top + m.Bottom);
      m.Bottom = rest - m.Top;
    }
  }
  const TRect i = zrRectContent(R, m);
  AParts[0] = {R.Left, R.Top, i.Left, i.Top};
  AParts[1] = {R.Left, i.Top, i.Left, i.Bottom};
  AParts[2] = {R.Left, i.Bottom, i.Left, R.Bottom};
  AParts[3] = {i.Left, R.Top, i.Right, i.Top};
  AParts[4] = {i.Left, i.Bottom, i.Right, R.Bottom};
  AParts[5] = {i.Right, i.Top, R.Right, i.Bottom};
  AParts[6] = {i.Right, R.Top, R.Right, i.Top};
  AParts[7] = {i.Right, i.Bottom, R.Right, R.Bottom};
  AParts[8] = i;
}

bool zrIsUnstretchedPart(int32_t APart, TZRLStretchMode AMode) noexcept {
  if (AMode == isCenter) return APart == 8;
  return APart == 0 || APart == 2 || APart == 6 || APart == 7;
}
