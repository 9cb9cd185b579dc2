/*
 * Does rectangle arithmetic on plain values first, then builds stateful objects on it. Centring,
 * fitting and the nine-part split reduce to a few helpers that add or subtract sides, and scaling
 * by integer fractions goes through MulDiv. The scale factor keeps a numerator and denominator,
 * routes its public changes except the silent one through one Assign, and calls its listeners from
 * there. The size and four-side objects send every edit through SetValue, which validates a copy,
 * compares it, stores it and only then notifies. The calculator expects its items and available
 * size to be set before Calculate, which rewrites the items' sizes in place.
 */
#include "ZRL/Base/ZRL.Geometry.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <type_traits>

#include "Platform/Classes/Margins.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

ZRL_IMPLEMENT_ENUM(TZRLBorder, u"mLeft", u"mTop", u"mRight", u"mBottom")
ZRL_IMPLEMENT_ENUM(TZRLStretchMode, u"isStretch", u"isTile", u"isCenter")

int32_t zrCeilDiv(int32_t A, int32_t B) noexcept {
  // A zero or negative A counts as nothing to divide. For 7 and 3 the quotient 2 leaves a
  // remainder, so the result is 3; testing the remainder avoids the sum A + B - 1, which could
  // overflow.
  if (A <= 0 || B == 0) return 0;
  return A / B + (A % B != 0 ? 1 : 0);
}

// Works in place: 144/96 has the divisor 48 and becomes 3/2. Zero and negative parts are left
// alone, so 0/5 stays 0/5 and does not compare equal to 0/1.
void zrReduceFraction(int32_t& ANumerator, int32_t& ADenominator) noexcept {
  // Dividing by the greatest common divisor gives what repeated trial division would, at once.
  if (ANumerator < 2 || ADenominator < 2) return;
  const int32_t divisor = std::gcd(ANumerator, ADenominator);
  ANumerator /= divisor;
  ADenominator /= divisor;
}

// Every value is added as it is, so a positive right or bottom moves that edge outward, whereas
// zrRectContent moves it inward.
void zrRectAddSides(TRect& R, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) noexcept {
  R.Left += ALeft;
  R.Top += ATop;
  R.Right += ARight;
  R.Bottom += ABottom;
}

void zrRectAddSides(TRect& R, const TRect& ASides) noexcept {
  zrRectAddSides(R, ASides.Left, ASides.Top, ASides.Right, ASides.Bottom);
}

// A side missing from the set becomes 0, so the content rectangle computed from the result keeps
// R's own edge there.
TRect zrMarginsForBorders(const TRect& AMargins, TZRLBorders ABorders) noexcept {
  return {ABorders.Contains(mLeft) ? AMargins.Left : 0, ABorders.Contains(mTop) ? AMargins.Top : 0,
          ABorders.Contains(mRight) ? AMargins.Right : 0, ABorders.Contains(mBottom) ? AMargins.Bottom : 0};
}

// The inverse of zrRectContent: taking the result off AOuter gives AInner again. Outer {0, 0, 100,
// 50} and inner {3, 4, 95, 48} give {3, 4, 5, 2}.
TRect zrMarginsBetween(const TRect& AOuter, const TRect& AInner) noexcept {
  return {AInner.Left - AOuter.Left, AInner.Top - AOuter.Top, AOuter.Right - AInner.Right,
          AOuter.Bottom - AInner.Bottom};
}

// Right and Bottom of AMargins are widths measured inward, not coordinates. Nothing is clamped, so
// margins wider than R give a rectangle whose Right lies left of its Left.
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

// The size is taken off before halving, so the result has exactly the requested size. A width of 5
// in 0..10 gives 2..7; a width of 15 gives -3..12, overhanging on both sides.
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
  // Halves go to the even neighbour, so at factor 0.5 a side of 5 becomes 2 and a side of 7
  // becomes 4. The MulDiv functions round the same halves to 3 and 4.
  auto scale = [factor](int32_t ASide) { return static_cast<int32_t>(Round(ASide * factor)); };
  return {scale(R.Left), scale(R.Top), scale(R.Right), scale(R.Bottom)};
}

TRectF zrRectScale(const TRectF& R, float AFactor) noexcept {
  return {R.Left * AFactor, R.Top * AFactor, R.Right * AFactor, R.Bottom * AFactor};
}

TRect zrMapWindowRect(HWND AFromWnd, HWND AToWnd, const TRect& R) {
  TPoint corners[2] = {R.TopLeft(), R.BottomRight()};
  MapWindowPoints(AFromWnd, AToWnd, corners, 2);
  return TRect(corners[0], corners[1]);
}

// Edges are scaled, not the width, so rectangles that share an edge still share it afterwards. The
// price is a width that can be off by one: at 3/2 the span 1..2 becomes 2..3, one wide, while a
// length of 1 scales to 2.
TRect zrRectScaleXY(const TRect& R, int32_t ANumeratorX, int32_t ADenominatorX, int32_t ANumeratorY,
                    int32_t ADenominatorY) noexcept {
  return {MulDiv(R.Left, ANumeratorX, ADenominatorX), MulDiv(R.Top, ANumeratorY, ADenominatorY),
          MulDiv(R.Right, ANumeratorX, ADenominatorX), MulDiv(R.Bottom, ANumeratorY, ADenominatorY)};
}

TSize zrFitSize(const TSize& AArea, int32_t AContentWidth, int32_t AContentHeight, int32_t AMode) {
  // Comes before the ratios because they divide by the content size. Empty content gives an empty
  // size in every mode, even the stretched one.
  if (AContentWidth <= 0 || AContentHeight <= 0) return {0, 0};
  const double ratioW = static_cast<double>(AArea.cx) / AContentWidth;
  const double ratioH = static_cast<double>(AArea.cy) / AContentHeight;
  // Each helper takes one side from the area exactly and derives only the other by rounding, so
  // the fitted side never misses the area by a pixel.
  auto fullWidth = [&] { return TSize(AArea.cx, static_cast<int32_t>(Round(AContentHeight * ratioW))); };
  auto fullHeight = [&] { return TSize(static_cast<int32_t>(Round(AContentWidth * ratioH)), AArea.cy); };
  switch (AMode) {
    case 1: return AArea;
    // The smaller ratio decides, so nothing sticks out. Content 200 x 50 in an area 100 x 100 has
    // the ratios 0.5 and 2 and becomes 100 x 25; mode 4 takes the larger ratio and gives 400 x
    // 100.
    case 2: return ratioH >= ratioW ? fullWidth() : fullHeight();
    case 3:
      if (std::min(ratioW, ratioH) >= 1) return {AContentWidth, AContentHeight};
      return ratioH > ratioW ? fullWidth() : fullHeight();
    case 4: return ratioH < ratioW ? fullWidth() : fullHeight();
    default: return {AContentWidth, AContentHeight};
  }
}

// Uncentred content starts at R's top left corner. In modes that can exceed the area, the result
// extends past R and the caller has to clip.
TRect zrFitRect(const TRect& R, int32_t AContentWidth, int32_t AContentHeight, int32_t AMode, bool ACenter) {
  const TSize size = zrFitSize(R.Size(), AContentWidth, AContentHeight, AMode);
  return ACenter ? zrRectCenter(R, size.cx, size.cy) : zrRectSetSize(R, size.cx, size.cy);
}

void zrRectSplitByMargins(const TRect& R, const TRect& AMargins, const TRect& ASource, TZRLRectParts& AParts,
                          TZRLStretchMode AMode) noexcept {
  TRect m = AMargins;
  // The centre keeps its source size and the borders share what remains, in the proportion of
  // their margins. With R 100 wide, a source 30 wide and margins 10 and 5, the centre is 15 and 85
  // remain: left gets 57, right 28.
  if (AMode == isCenter) {
    const TRect centre = zrRectContent(ASource, AMargins);
    // With both margins 0 there is no proportion to keep and MulDiv would divide by zero. The
    // centre then spans the whole of R in this direction.
    if (m.Left != 0 || m.Right != 0) {
      const int32_t rest = zrRectWidth(R) - zrRectWidth(centre);
      m.Left = MulDiv(m.Left, rest, m.Left + m.Right);
      // The remainder rather than a second rounded product, so that both borders and the centre
      // add up to R exactly.
      m.Right = rest - m.Left;
    }
    if (m.Top != 0 || m.Bottom != 0) {
      const int32_t rest = zrRectHeight(R) - zrRectHeight(centre);
      m.Top = MulDiv(m.Top, rest, m.Top + m.Bottom);
      m.Bottom = rest - m.Top;
    }
  }
  // From here on the modes are alike: all nine parts are cut along the edges of R and of this
  // inner rectangle, so neighbours share their edges without gap or overlap.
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

// The numbers are positions in TZRLRectParts and have to follow any change to the order in which
// zrRectSplitByMargins fills it.
bool zrIsUnstretchedPart(int32_t APart, TZRLStretchMode AMode) noexcept {
  if (AMode == isCenter) return APart == 8;
  return APart == 0 || APart == 2 || APart == 6 || APart == 7;
}

// ---- Scale factor -----------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TZRLScaleFactor)

TZRLScaleFactor::TZRLScaleFactor(TNotifyEvent AChangeEvent) : TZRLScaleFactor(nullptr, std::move(AChangeEvent)) {}

TZRLScaleFactor::TZRLScaleFactor(TPersistent* AOwner, TNotifyEvent AChangeEvent) : FOwner(AOwner) {
  ListenerAdd(std::move(AChangeEvent));
}

void TZRLScaleFactor::Assign(int32_t ANumerator, int32_t ADenominator) {
  zrReduceFraction(ANumerator, ADenominator);
  // Compared after reduction, so assigning 120/96 to a factor of 5/4 changes nothing and calls
  // nobody.
  if (ANumerator == FNumerator && ADenominator == FDenominator) return;
  // Both parts are stored before the first call, so a listener that reads the factor from its
  // sender gets the new one.
  FNumerator = ANumerator;
  FDenominator = ADenominator;
  if (!FListeners) return;
  // The listeners as they are now: one may remove itself (even the last, which frees the list)
  // while it is called, or remove another, which may be gone by its turn.
  const std::vector<TNotifyEvent> listeners = FListeners->ToArray();
  for (const TNotifyEvent& listener : listeners)
    if (FListeners && FListeners->Contains(listener)) listener(this);
}

void TZRLScaleFactor::Assign(const TZRLScaleFactor* ASource) { Assign(ASource->Numerator(), ASource->Denominator()); }

// Because the parts stay unreduced, a later Assign of the same ratio can count as a change: after
// 120/96 it stores 5/4 and calls the listeners.
void TZRLScaleFactor::AssignSilent(int32_t ANumerator, int32_t ADenominator) {
  FNumerator = ANumerator;
  FDenominator = ADenominator;
}

void TZRLScaleFactor::Change(int32_t ANumerator, int32_t ADenominator) {
  // The products may pass 32 bits while their reduced fraction fits.
  int64_t numerator = int64_t{ANumerator} * FNumerator;
  int64_t denominator = int64_t{ADenominator} * FDenominator;
  // The same rule as in zrReduceFraction, applied in 64 bits: 3/2 changed by 2/3 is 6/6 and
  // becomes 1/1.
  if (numerator >= 2 && denominator >= 2) {
    const int64_t divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
  }
  const auto fits = [](int64_t AValue) { return AValue >= INT32_MIN && AValue <= INT32_MAX; };
  // Checked before the narrowing casts and before Assign, so a failed call leaves the factor as it
  // was and the listeners uncalled.
  if (!fits(numerator) || !fits(denominator)) throw EArgumentOutOfRangeException(u"Argument out of range");
  Assign(static_cast<int32_t>(numerator), static_cast<int32_t>(denominator));
}

// The copy goes through Assign, so a factor stored unreduced by AssignSilent arrives reduced in
// the clone.
TOwned<TZRLScaleFactor> TZRLScaleFactor::Clone() const {
  TOwned<TZRLScaleFactor> clone = MakeOwned<TZRLScaleFactor>(TNotifyEvent());
  clone->Assign(this);
  return clone;
}

// One body serves all the value types; Apply passes the fraction as it is and Revert passes it
// upside down. A type outside the four stops the compilation at the static_assert.
template <class T>
T TZRLScaleFactor::Scale(const T& V, int32_t ANumerator, int32_t ADenominator) noexcept {
  if (ANumerator == ADenominator) return V;
  if constexpr (std::is_same_v<T, int32_t>) {
    return MulDiv(V, ANumerator, ADenominator);
  } else if constexpr (std::is_same_v<T, TPoint>) {
    return zrPointScale(V, ANumerator, ADenominator);
  } else if constexpr (std::is_same_v<T, TSize>) {
    const TPoint scaled = zrPointScale(TPoint(V.cx, V.cy), ANumerator, ADenominator);
    return {scaled.X, scaled.Y};
  } else {
    static_assert(std::is_same_v<T, TRect>);
    return zrRectScaleXY(V, ANumerator, ADenominator, ANumerator, ADenominator);
  }
}

int32_t TZRLScaleFactor::Apply(int32_t V) const noexcept { return Scale(V, FNumerator, FDenominator); }
TPoint TZRLScaleFactor::Apply(const TPoint& V) const noexcept { return Scale(V, FNumerator, FDenominator); }
TSize TZRLScaleFactor::Apply(const TSize& V) const noexcept { return Scale(V, FNumerator, FDenominator); }
TRect TZRLScaleFactor::Apply(const TRect& V) const noexcept { return Scale(V, FNumerator, FDenominator); }

float TZRLScaleFactor::ApplyF(float V) const noexcept { return FNumerator * V / FDenominator; }

// Not an exact inverse, since both directions round: at 1/2, Apply turns 3 into 2 and Revert turns
// that 2 into 4. Keep the unscaled value where it will be needed again.
int32_t TZRLScaleFactor::Revert(int32_t V) const noexcept { return Scale(V, FDenominator, FNumerator); }
TPoint TZRLScaleFactor::Revert(const TPoint& V) const noexcept { return Scale(V, FDenominator, FNumerator); }
TSize TZRLScaleFactor::Revert(const TSize& V) const noexcept { return Scale(V, FDenominator, FNumerator); }
TRect TZRLScaleFactor::Revert(const TRect& V) const noexcept { return Scale(V, FDenominator, FNumerator); }

void TZRLScaleFactor::ListenerAdd(TNotifyEvent AEvent) {
  if (!AEvent.Assigned()) return;
  if (!FListeners) FListeners = MakeOwned<TZRLList<TNotifyEvent>>();
  FListeners->Add(std::move(AEvent));
}

void TZRLScaleFactor::ListenerRemove(TNotifyEvent AEvent) {
  if (!FListeners) return;
  FListeners->Remove(AEvent);
  // Dropping the empty list keeps the rule that a null FListeners means nobody listens, which
  // Assign tests before it copies anything.
  if (FListeners->Count() == 0) FListeners.reset();
}

// ---- Size and four-side properties --------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TZRLSize)

void TZRLSize::PublishProperties(TClassPublisher<TZRLSize>& P) {
  P.Property(u"Width", &TZRLSize::Width, &TZRLSize::SetWidth).Stored(&TZRLSize::IsWidthStored);
  P.Property(u"Height", &TZRLSize::Height, &TZRLSize::SetHeight).Stored(&TZRLSize::IsHeightStored);
  P.Property(u"All", &TZRLSize::All, &TZRLSize::SetAll);
}

TZRLSize::TZRLSize(TNotifyEvent AChangeEvent) : FOnChange(std::move(AChangeEvent)) {}

TZRLSize::TZRLSize(TNotifyEvent AChangeEvent, const TSize& ADefaultValue)
    : FDefaultValue(ADefaultValue), FOnChange(std::move(AChangeEvent)) {}

// Goes through SetValue, so this object's own validation and change event apply. The source's
// default and its handlers are not taken over.
void TZRLSize::Assign(TPersistent* ASource) {
  if (auto* size = Cast<TZRLSize>(ASource)) SetValue(size->Value());
}

// The default passes validation like any other value, so OnValidate can still alter it.
void TZRLSize::Reset() { SetValue(FDefaultValue); }

UnicodeString TZRLSize::ToString() const { return zrSizeToString(FValue); }

void TZRLSize::SetWidth(int32_t AValue) {
  if (AValue != FValue.cx) SetValue({AValue, FValue.cy});
}

void TZRLSize::SetHeight(int32_t AValue) {
  if (AValue != FValue.cy) SetValue({FValue.cx, AValue});
}

// Sets both in one step, so the owner hears one change instead of two.
void TZRLSize::SetAll(int32_t AValue) { SetValue({AValue, AValue}); }

void TZRLSize::SetValue(const TSize& AValue) {
  // A copy, because validation may rewrite it. The comparison follows validation, so setting -5
  // where 0 is stored becomes 0 and raises no event.
  TSize value = AValue;
  DoValidate(value);
  if (value == FValue) return;
  FValue = value;
  DoChanged();
}

void TZRLSize::DoChanged() { zrCallNotifyEvent(this, FOnChange); }

void TZRLSize::DoValidate(TSize& AValue) {
  // The handler runs last: it never receives a negative size, and what it writes is taken without
  // another clamp.
  AValue.cx = std::max(AValue.cx, 0);
  AValue.cy = std::max(AValue.cy, 0);
  if (FOnValidate.Assigned()) FOnValidate(this, AValue);
}

ZRL_IMPLEMENT_CLASS(TZRLRect)

void TZRLRect::PublishProperties(TClassPublisher<TZRLRect>& P) {
  // The position of each name is the index that Side, SetSide and IsSideStored receive, so the
  // order has to match SideOf.
  const char16_t* const sides[] = {u"Left", u"Top", u"Right", u"Bottom"};
  for (int32_t i = 0; i < 4; ++i)
    P.Indexed(sides[i], i, &TZRLRect::Side, &TZRLRect::SetSide).Stored(&TZRLRect::IsSideStored);
  P.Property(u"All", &TZRLRect::All, &TZRLRect::SetAll);
}

namespace {
// The side of a rectangle by index: 0 left, 1 top, 2 right, 3 bottom.
template <class R>
auto& SideOf(R& ARect, int32_t AIndex) {
  // Returns a reference in the constness of its argument: read-only for FValue in const methods,
  // writable for the local copy in SetSide. Any other index falls out of the switch and raises.
  switch (AIndex) {
    case 0: return ARect.Left;
    case 1: return ARect.Top;
    case 2: return ARect.Right;
    case 3: return ARect.Bottom;
  }
  throw EArgumentOutOfRangeException(u"Argument out of range");
}
}  // namespace

TZRLRect::TZRLRect(TNotifyEvent AChangeEvent) : FOnChange(std::move(AChangeEvent)) {}

TZRLRect::TZRLRect(TNotifyEvent AChangeEvent, const TRect& ADefaultValue)
    : FDefaultValue(ADefaultValue), FOnChange(std::move(AChangeEvent)) {}

void TZRLRect::Assign(TPersistent* ASource) {
  if (auto* rect = Cast<TZRLRect>(ASource)) SetValue(rect->Value());
}

void TZRLRect::Reset() { SetValue(FDefaultValue); }

UnicodeString TZRLRect::ToString() const { return zrRectToString(FValue); }

int32_t TZRLRect::Side(int32_t AIndex) const { return SideOf(FValue, AIndex); }

void TZRLRect::SetSide(int32_t AIndex, int32_t AValue) {
  TRect value = FValue;
  // Refers into the copy, not into FValue, so the new side reaches the object only through
  // SetValue and its validation. A bad index raises before anything has changed.
  int32_t& side = SideOf(value, AIndex);
  if (side == AValue) return;
  side = AValue;
  SetValue(value);
}

// A result of 0 is ambiguous: the sides may differ, or all may be 0.
int32_t TZRLRect::All() const noexcept {
  const bool same = FValue.Left == FValue.Top && FValue.Top == FValue.Right && FValue.Right == FValue.Bottom;
  return same ? FValue.Left : 0;
}

void TZRLRect::SetAll(int32_t AValue) { SetValue({AValue, AValue, AValue, AValue}); }

void TZRLRect::SetValue(const TRect& AValue) {
  TRect value = AValue;
  DoValidate(value);
  if (value == FValue) return;
  FValue = value;
  DoChanged();
}

void TZRLRect::DoChanged() { zrCallNotifyEvent(this, FOnChange); }

void TZRLRect::DoValidate(TRect& AValue) {
  if (FOnValidate.Assigned()) FOnValidate(this, AValue);
}

bool TZRLRect::IsSideStored(int32_t AIndex) const { return Side(AIndex) != SideOf(FDefaultValue, AIndex); }

// ---- Auto-size calculator -------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TZRLAutoSizeItem)
ZRL_IMPLEMENT_CLASS(TZRLAutoSizeCalculator)

void TZRLAutoSizeCalculator::Add(int32_t ASize, int32_t AMinSize, int32_t AMaxSize, bool ACanResize) {
  TOwned<TZRLAutoSizeItem> item = MakeOwned<TZRLAutoSizeItem>();
  item->MinSize = AMinSize;
  // Equal limits pin an item that cannot resize. For the others a maximum of 0 becomes the largest
  // integer, so Calculate needs no special case for unlimited items.
  item->MaxSize = !ACanResize ? AMinSize : AMaxSize != 0 ? AMaxSize : INT32_MAX;
  item->Size = std::max(ASize, AMinSize);
  inherited::Add(item.get());
  // Given up only after the list has taken the item; if adding raises, the local owner still frees
  // it.
  item.release();
}

void TZRLAutoSizeCalculator::Add(int32_t AMinSize, int32_t AMaxSize, bool ACanResize) {
  Add(AMinSize, AMinSize, AMaxSize, ACanResize);
}

void TZRLAutoSizeCalculator::Calculate() {
  const auto freeSpace = [this] {
    // Summed in 64 bits, since several large items together can pass the 32-bit range.
    int64_t used = 0;
    for (TZRLAutoSizeItem* item : *this) used += item->Size;
    return static_cast<int64_t>(FAvailableSize) - used;
  };

  // Growth in proportion to the items' sizes while every item can get a unit.
  for (int64_t previous = 0;;) {
    const int64_t free = freeSpace();
    // Also leaves at once when the items are overfull, because free is negative then; shrinking is
    // left to the second loop.
    if (free < Count()) break;
    for (TZRLAutoSizeItem* item : *this) {
      // Each pass hands out a share of the free space measured against the whole length. With 100
      // available and sizes 10 and 30, 60 are free and the items gain 6 and 18; further passes end
      // at 26 and 74.
      const int64_t grown = int64_t{item->Size} + MulDiv(item->Size, static_cast<int32_t>(free), FAvailableSize);
      // What the maximum cuts off stays in the free space, and the next pass offers it to the
      // items that can still grow.
      item->Size = static_cast<int32_t>(std::min<int64_t>(grown, item->MaxSize));
    }
    // An unchanged free space means that the last pass moved nothing, as when the items are at
    // their maxima or their shares round to 0. Without this test the loop would not end.
    if (free == 0 || free == previous) break;
    previous = free;
  }

  // The rest one unit at a time, from the last item backwards, within the items' limits.
  for (int64_t previous = 0;;) {
    int64_t free = freeSpace();
    // Shrinking is needed even after growth, because rounded shares can overshoot: sizes 9, 3 and
    // 3 with 18 available have 3 free but gain 2, 1 and 1, making 19. This loop takes the extra
    // unit back from the last item that may shrink.
    const int32_t step = free > 0 ? 1 : free < 0 ? -1 : 0;
    for (int32_t i = Count() - 1; step != 0 && i >= 0 && free != 0; --i) {
      TZRLAutoSizeItem* item = GetItem(i);
      const int64_t size = int64_t{item->Size} + step;
      // An item at its limit is skipped and the unit passes to the one before it.
      if (size >= item->MinSize && size <= item->MaxSize) {
        item->Size = static_cast<int32_t>(size);
        free -= step;
      }
    }
    // When a whole sweep moves nothing, all items are at their limits and the total stays
    // different from the available size.
    if (free == 0 || free == previous) break;
    previous = free;
  }
}
