#pragma once
// Integer geometry shared by the drawing code and the controls: rectangles by their four sides,
// margins (the same record read as four border widths), scaling by integer fractions, centring and
// fitting content, and the nine-part split that resizable frames are drawn with. Then the value
// objects built on it: the scale factor of a control, form or image set; size and four-side
// properties the object inspector edits; the calculator that shares a length among items.

#include <array>
#include <cstdint>

#include "Platform/System/Delegates.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.Collections.List.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.h"

class TMargins;

enum TZRLBorder : uint8_t { mLeft, mTop, mRight, mBottom };
ZRL_DECLARE_TYPE_INFO(TZRLBorder);
using TZRLBorders = TSet<TZRLBorder, 8>;
inline constexpr TZRLBorders zrAllBorders{mLeft, mTop, mRight, mBottom};

// How the parts of a split fill a larger area.
enum TZRLStretchMode : uint8_t { isStretch, isTile, isCenter };
ZRL_DECLARE_TYPE_INFO(TZRLStretchMode);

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

// ---- Scale factor -----------------------------------------------------------------------------

// The exact fraction by which an object scales its 96-DPI sizes, kept reduced, with listeners that
// hear when it changes.
class TZRLScaleFactor : public TObject {
  ZRL_CLASS(TZRLScaleFactor, TObject)

 public:
  // Factor 1/1; AChangeEvent (when assigned) becomes the first listener.
  explicit TZRLScaleFactor(TNotifyEvent AChangeEvent);
  TZRLScaleFactor(TPersistent* AOwner, TNotifyEvent AChangeEvent);

  int32_t Numerator() const noexcept { return FNumerator; }
  int32_t Denominator() const noexcept { return FDenominator; }
  TPersistent* Owner() const noexcept { return FOwner; }
  // The factor is not 1.
  bool Assigned() const noexcept { return FNumerator != FDenominator; }

  // Stores the reduced fraction and tells every listener, in order of addition (one removed during
  // the run is not called after); nothing when the reduced fraction is the current one.
  void Assign(int32_t ANumerator, int32_t ADenominator);
  void Assign(const TZRLScaleFactor* ASource);
  // Stores both parts as given, unreduced and without telling anyone (for an owner setting its own
  // factor while it is being built).
  void AssignSilent(int32_t ANumerator, int32_t ADenominator);
  // Multiplies the current factor. Raises EArgumentOutOfRangeException "Argument out of range" when
  // the reduced product does not fit 32 bits.
  void Change(int32_t ANumerator, int32_t ADenominator);
  // A new factor of the same value, without owner and listeners.
  TOwned<TZRLScaleFactor> Clone() const;

  // V times the factor, rounded as MulDiv rounds (halves away from zero).
  int32_t Apply(int32_t V) const noexcept;
  TPoint Apply(const TPoint& V) const noexcept;
  TSize Apply(const TSize& V) const noexcept;
  TRect Apply(const TRect& V) const noexcept;
  // Unrounded.
  float ApplyF(float V) const noexcept;
  // V divided by the factor.
  int32_t Revert(int32_t V) const noexcept;
  TPoint Revert(const TPoint& V) const noexcept;
  TSize Revert(const TSize& V) const noexcept;
  TRect Revert(const TRect& V) const noexcept;

  // Appends AEvent (nothing when unassigned; an event added twice is called twice).
  void ListenerAdd(TNotifyEvent AEvent);
  // Removes the first equal entry.
  void ListenerRemove(TNotifyEvent AEvent);

 private:
  // V times ANumerator / ADenominator (int32_t, TPoint, TSize or TRect); V itself when they are equal.
  template <class T>
  static T Scale(const T& V, int32_t ANumerator, int32_t ADenominator) noexcept;

  int32_t FNumerator = 1;
  int32_t FDenominator = 1;
  TOwned<TZRLList<TNotifyEvent>> FListeners;  // exists while it holds a listener
  TPersistent* FOwner = nullptr;
};

// Answered by the controls, forms and popup menus that have a scale factor; code that needs an
// object's factor asks for it up the owner chain.
class IZRLScaleFactor : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLScaleFactor, "{3E9B1C7A-5D2F-4B8E-9A61-7C4D0F2E8B53}")
 public:
  virtual TZRLScaleFactor* GetScaleFactor() = 0;
};

// ---- Size and four-side properties --------------------------------------------------------------

using TZRLSizeValidateEvent = TMethod<void(TObject* Sender, TSize& AValue)>;
using TZRLRectValidateEvent = TMethod<void(TObject* Sender, TRect& AValue)>;

// A size property with a default (which form streams leave out), validation and a change event.
class TZRLSize : public TZRLUnknownPersistent {
  ZRL_CLASS(TZRLSize, TZRLUnknownPersistent)
  ZRL_PUBLISHED(TZRLSize)

 public:
  // Value and default 0. The owner calls Reset when it wants the default as value.
  explicit TZRLSize(TNotifyEvent AChangeEvent);
  TZRLSize(TNotifyEvent AChangeEvent, const TSize& ADefaultValue);

  // From another TZRLSize its value; from anything else nothing.
  void Assign(TPersistent* ASource) override;
  void Reset();
  // "width,height".
  UnicodeString ToString() const override;
  // Width or height is 0.
  bool IsEmpty() const noexcept { return FValue.cx == 0 || FValue.cy == 0; }

  int32_t Width() const noexcept { return FValue.cx; }
  void SetWidth(int32_t AValue);
  int32_t Height() const noexcept { return FValue.cy; }
  void SetHeight(int32_t AValue);
  // The common value of width and height; 0 when they differ.
  int32_t All() const noexcept { return FValue.cx == FValue.cy ? FValue.cx : 0; }
  void SetAll(int32_t AValue);
  const TSize& Value() const noexcept { return FValue; }
  // The validated value is stored, and reported, only when it differs from the current one.
  void SetValue(const TSize& AValue);
  const TSize& DefaultValue() const noexcept { return FDefaultValue; }
  void SetDefaultValue(const TSize& AValue) { FDefaultValue = AValue; }
  const TZRLSizeValidateEvent& OnValidate() const noexcept { return FOnValidate; }
  void SetOnValidate(TZRLSizeValidateEvent AValue) { FOnValidate = std::move(AValue); }

 protected:
  virtual void DoChanged();
  // Raises negative width and height to 0, then lets OnValidate correct the value.
  virtual void DoValidate(TSize& AValue);

 private:
  bool IsWidthStored() const noexcept { return FValue.cx != FDefaultValue.cx; }
  bool IsHeightStored() const noexcept { return FValue.cy != FDefaultValue.cy; }

  TSize FDefaultValue;
  TSize FValue;
  TNotifyEvent FOnChange;
  TZRLSizeValidateEvent FOnValidate;
};

// Four sides (paddings, margins) with a default, validation and a change event. Negative sides are
// allowed.
class TZRLRect : public TZRLUnknownPersistent {
  ZRL_CLASS(TZRLRect, TZRLUnknownPersistent)
  ZRL_PUBLISHED(TZRLRect)

 public:
  explicit TZRLRect(TNotifyEvent AChangeEvent);
  TZRLRect(TNotifyEvent AChangeEvent, const TRect& ADefaultValue);

  // From another TZRLRect its value; from anything else nothing.
  void Assign(TPersistent* ASource) override;
  void Reset();
  // "left,top,right,bottom".
  UnicodeString ToString() const override;

  // The sides by index: 0 left, 1 top, 2 right, 3 bottom.
  int32_t Side(int32_t AIndex) const;
  void SetSide(int32_t AIndex, int32_t AValue);
  int32_t Left() const { return Side(0); }
  void SetLeft(int32_t AValue) { SetSide(0, AValue); }
  int32_t Top() const { return Side(1); }
  void SetTop(int32_t AValue) { SetSide(1, AValue); }
  int32_t Right() const { return Side(2); }
  void SetRight(int32_t AValue) { SetSide(2, AValue); }
  int32_t Bottom() const { return Side(3); }
  void SetBottom(int32_t AValue) { SetSide(3, AValue); }
  // The common value of the four sides; 0 when they differ.
  int32_t All() const noexcept;
  void SetAll(int32_t AValue);
  const TRect& Value() const noexcept { return FValue; }
  // The validated value is stored, and reported, only when it differs from the current one.
  void SetValue(const TRect& AValue);
  const TRect& DefaultValue() const noexcept { return FDefaultValue; }
  void SetDefaultValue(const TRect& AValue) { FDefaultValue = AValue; }
  const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(TNotifyEvent AValue) { FOnChange = std::move(AValue); }
  const TZRLRectValidateEvent& OnValidate() const noexcept { return FOnValidate; }
  void SetOnValidate(TZRLRectValidateEvent AValue) { FOnValidate = std::move(AValue); }

 protected:
  virtual void DoChanged();
  // Lets OnValidate correct the value.
  virtual void DoValidate(TRect& AValue);

 private:
  bool IsSideStored(int32_t AIndex) const;

  TRect FDefaultValue;
  TRect FValue;
  TNotifyEvent FOnChange;
  TZRLRectValidateEvent FOnValidate;
};

// ---- Auto-size calculator -------------------------------------------------------------------------

class TZRLAutoSizeItem : public TObject {
  ZRL_CLASS(TZRLAutoSizeItem, TObject)

 public:
  int32_t Size = 0;
  int32_t MinSize = 0;
  int32_t MaxSize = 0;
};

// Shares AvailableSize among its items within their minimum and maximum sizes: growth goes in
// proportion to the items' sizes while there is at least one unit per item, the rest one unit per
// item from the last item backwards; an overfull list shrinks one unit per item from the last
// backwards down to the minima.
class TZRLAutoSizeCalculator : public TZRLObjectList<TZRLAutoSizeItem> {
  ZRL_CLASS(TZRLAutoSizeCalculator, TZRLObjectList<TZRLAutoSizeItem>)

 public:
  using inherited::Add;
  // MaxSize is AMinSize for an item that cannot resize, else AMaxSize (no limit for 0); Size is
  // at least AMinSize.
  void Add(int32_t ASize, int32_t AMinSize, int32_t AMaxSize, bool ACanResize);
  void Add(int32_t AMinSize, int32_t AMaxSize, bool ACanResize);
  void Calculate();

  int32_t AvailableSize() const noexcept { return FAvailableSize; }
  void SetAvailableSize(int32_t AValue) noexcept { FAvailableSize = AValue; }

 private:
  int32_t FAvailableSize = 0;
};
