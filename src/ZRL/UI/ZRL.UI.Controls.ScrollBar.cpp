/*
 * Implements a skinned scroll bar in three layers. The control supplies texture sizes, painting
 * and the OnScroll event; the view info keeps the range, the rectangles and the hot and pressed
 * parts; the controller turns mouse, timer and scroll messages into scroll codes. A step goes from
 * the controller to the owner, which may change the position, and the answer comes back through
 * SetScrollParams, which recalculates the thumb and repaints. A handler may destroy the bar, so
 * code that calls the owner holds a weak reference and stops once it is empty.
 */
#include "ZRL/UI/ZRL.UI.Controls.ScrollBar.h"

#include <algorithm>
#include <limits>

#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/ShiftState.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"

ZRL_IMPLEMENT_ENUM(TZRLScrollBarPart, u"sbpNone", u"sbpLineUp", u"sbpLineDown", u"sbpThumbnail", u"sbpPageUp",
                   u"sbpPageDown")
ZRL_IMPLEMENT_CLASS(TZRLStyleScrollBox)
ZRL_IMPLEMENT_CLASS(TZRLScrollBarViewInfoItem, IZRLAnimateControl)
ZRL_IMPLEMENT_CLASS(TZRLScrollBarViewInfo, IZRLObjectLinksSupport)
ZRL_IMPLEMENT_CLASS(TZRLScrollBarController)
ZRL_IMPLEMENT_CLASS(TZRLScrollBar, IZRLScrollBar)

namespace {

// Brings a 64-bit result back to 32 bits by stopping at the limits instead of wrapping round to
// the other sign.
int32_t Narrow(int64_t AValue) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(AValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Meant for the four line and page parts only: sbpNone or the thumb would come out as scPageDown.
// MouseDown and TimerHandler sort those out before they call.
TScrollCode StepCodeOf(TZRLScrollBarPart APart) {
  switch (APart) {
    case sbpLineUp: return scLineUp;
    case sbpLineDown: return scLineDown;
    case sbpPageUp: return scPageUp;
    default: return scPageDown;
  }
}

}  // namespace

// ==== TZRLStyleScrollBox ====

void TZRLStyleScrollBox::PublishProperties(TClassPublisher<TZRLStyleScrollBox>& P) {
  using S = TZRLStyleScrollBox;
  P.Indexed(u"TextureBackgroundHorz", 0, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"TextureBackgroundVert", 1, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"TextureButtonsHorz", 2, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"TextureButtonsVert", 3, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"TextureThumbHorz", 4, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"TextureThumbVert", 5, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"TextureSizeGripArea", 6, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
}

void TZRLStyleScrollBox::InitializeResources() {
  static constexpr const char16_t* kIDs[] = {
      u"ScrollBox.Textures.Horz.Background", u"ScrollBox.Textures.Vert.Background", u"ScrollBox.Textures.Horz.Buttons",
      u"ScrollBox.Textures.Vert.Buttons",    u"ScrollBox.Textures.Horz.Thumb",      u"ScrollBox.Textures.Vert.Thumb",
      u"ScrollBox.Textures.SizeGrip"};
  // The names in kIDs follow the indexes published above, horizontal before vertical for each
  // pair, and the count here has to match the list.
  for (int32_t i = 0; i < 7; ++i) GetTexture(i)->InitailizeDefaults(kIDs[i]);
}

void TZRLStyleScrollBox::DrawBackground(HDC DC, const TRect& R, TScrollBarKind AKind) {
  GetTextureBackground(AKind)->Draw(DC, R, 0);
}

void TZRLStyleScrollBox::DrawPart(HDC DC, const TRect& R, TScrollBarKind AKind, TZRLButtonState AState,
                                  TZRLScrollBarPart APart) {
  switch (APart) {
    case sbpLineUp: GetTextureButtons(AKind)->Draw(DC, R, AState); break;
    // One texture serves both buttons: the line-down pictures start four frames after the line-up
    // ones, so state 2 draws frame 6.
    case sbpLineDown: GetTextureButtons(AKind)->Draw(DC, R, AState + 4); break;
    case sbpThumbnail: GetTextureThumb(AKind)->Draw(DC, R, AState); break;
    default: break;
  }
}

void TZRLStyleScrollBox::DrawSizeGripArea(HDC DC, const TRect& R) {
  if (!R.IsEmpty()) TextureSizeGripArea()->Draw(DC, R, 0);
}

// A thumb picture that is centred and has no margins cannot be stretched, so it keeps its own
// length. SetScrollParams then works without a page.
bool TZRLStyleScrollBox::IsThumbResizable(TScrollBarKind AKind) {
  TZRLResourceTexture* thumb = GetTextureThumb(AKind);
  return !(thumb->StretchMode() == isCenter && zrRectIsNull(thumb->Margins()));
}

// ==== TZRLScrollBarViewInfoItem ====

TZRLScrollBarViewInfoItem::TZRLScrollBarViewInfoItem(TZRLScrollBarViewInfo* AOwner, TZRLScrollBarPart APart)
    : FOwner(AOwner), FPart(APart) {}

void TZRLScrollBarViewInfoItem::EndAnimations() {
  if (AnimationManagerExists()) AnimationManager()->RemoveOwner(this);
}

// A part without room, such as the thumb of a disabled bar, is skipped. While a fade runs it draws
// the part in place of the plain state.
void TZRLScrollBarViewInfoItem::Draw(TCanvas* ACanvas) {
  if (FBounds.IsEmpty()) return;
  if (AnimationManagerExists() && AnimationManager()->Draw(this, ACanvas->Handle(), FBounds)) return;
  FOwner->Owner()->DrawPart(ACanvas, FBounds, FState, FPart);
}

void TZRLScrollBarViewInfoItem::Invalidate() { FOwner->Owner()->InvalidateRect(FBounds, false); }

// Pressed is tested before hot, since a held part is normally both. A held page area matches none
// of the three items, so nothing looks pressed then.
TZRLButtonState TZRLScrollBarViewInfoItem::CalculateState() const {
  if (!FOwner->Owner()->GetEnabled()) return absDisabled;
  if (FPart == FOwner->PressedPart()) return absPressed;
  if (FPart == FOwner->HotPart()) return absHover;
  return absNormal;
}

void TZRLScrollBarViewInfoItem::UpdateState() {
  const TZRLButtonState state = CalculateState();
  if (state == FState) return;
  // Only leaving hover for normal fades; other changes, such as a press, show at once.
  if (FState == absHover && state == absNormal && FOwner->Owner()->AllowFading()) Fade(FState, state);
  FState = state;
  Invalidate();
}

void TZRLScrollBarViewInfoItem::Fade(TZRLButtonState AFrom, TZRLButtonState ATo) {
  if (FBounds.IsEmpty()) return;
  TOwned<TZRLBitmapFadingAnimation> fade =
      MakeOwned<TZRLBitmapFadingAnimation>(this, zrHoverFadingTime, ateLinear);
  // Each frame is the item alone at its place in the bar's coordinates.
  const auto paint = [this](TZRLBitmap* AFrame, TZRLButtonState AState) {
    TCanvas* canvas = AFrame->Canvas();
    // DrawPart paints at the item's place in the bar, while the frame holds the item alone. With
    // FBounds starting at x = 100, this origin maps 100 to the frame's column 0.
    SetWindowOrgEx(canvas->Handle(), FBounds.Left, FBounds.Top, nullptr);
    FOwner->Owner()->DrawPart(canvas, FBounds, AState, FPart);
    SetWindowOrgEx(canvas->Handle(), 0, 0, nullptr);
  };
  paint(fade->AllocateFrame1(FBounds), AFrom);
  paint(fade->AllocateFrame2(FBounds), ATo);
  // The local owner lets go before Run, so leaving this method does not delete the running
  // animation.
  fade.release()->Run();
}

// ==== TZRLScrollBarViewInfo ====

TZRLScrollBarViewInfo::TZRLScrollBarViewInfo(IZRLScrollBar* AOwner, TScrollBarKind AKind)
    : FKind(AKind), FOwner(AOwner) {
  FButtonDown = MakeOwned<TZRLScrollBarViewInfoItem>(this, sbpLineDown);
  FThumbnail = MakeOwned<TZRLScrollBarViewInfoItem>(this, sbpThumbnail);
  FButtonUp = MakeOwned<TZRLScrollBarViewInfoItem>(this, sbpLineUp);
}

TZRLScrollBarViewInfo::~TZRLScrollBarViewInfo() = default;

void TZRLScrollBarViewInfo::BeforeDestruction() {
  TReleaseErrors errors;
  // The fades are registered under the items, so they are ended while the items still exist.
  for (TZRLScrollBarViewInfoItem* item : {FButtonDown.get(), FThumbnail.get(), FButtonUp.get()})
    errors.Run([item] { item->EndAnimations(); });
  errors.Run([this] { TZRLObjectLinks::Release(this); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// Builds a rectangle across the bar's full thickness from a start and a length along it. In a
// vertical bar of 17 by 200 at the origin, start 20 and length 30 give (0, 20, 17, 50).
TRect TZRLScrollBarViewInfo::AlongBar(int32_t AStart, int32_t ALength) const noexcept {
  if (IsHorizontal()) return TRect(AStart, FBounds.Top, AStart + ALength, FBounds.Bottom);
  return TRect(FBounds.Left, AStart, FBounds.Right, AStart + ALength);
}

int32_t TZRLScrollBarViewInfo::TrackStart() const noexcept {
  return IsHorizontal() ? FButtonUp->Bounds().Right : FButtonUp->Bounds().Bottom;
}

// Negative when the two buttons overlap: in a bar 20 long with buttons of 17, the track starts at
// 17 and ends at 3, giving -14. CalculateThumbnail then leaves the thumb out.
int32_t TZRLScrollBarViewInfo::TrackLength() const noexcept {
  const int32_t end = IsHorizontal() ? FButtonDown->Bounds().Left : FButtonDown->Bounds().Top;
  return end - TrackStart();
}

void TZRLScrollBarViewInfo::Calculate(const TRect& ABounds) {
  FBounds = ABounds;
  FThumbnailSize = FOwner->GetThumbnailSize();
  CalculateParts();
  UpdateItemStates();
}

// The thumb comes last because the track it lies on is measured between the bounds of the two
// buttons.
void TZRLScrollBarViewInfo::CalculateParts() {
  TRect r;
  CalculateButtonDown(r);
  FButtonDown->SetBounds(r);
  CalculateButtonUp(r);
  FButtonUp->SetBounds(r);
  CalculateThumbnail(r);
  FThumbnail->SetBounds(r);
}

void TZRLScrollBarViewInfo::CalculateButtonDown(TRect& R) {
  const int32_t size = FOwner->GetButtonDownSize();
  R = AlongBar((IsHorizontal() ? FBounds.Right : FBounds.Bottom) - size, size);
}

void TZRLScrollBarViewInfo::CalculateButtonUp(TRect& R) {
  R = AlongBar(IsHorizontal() ? FBounds.Left : FBounds.Top, FOwner->GetButtonUpSize());
}

// Leaves R empty, and so hides the thumb, when the bar is disabled or the track is shorter than
// the smallest thumb. With 0 to 99, Page 10, Position 45 and a track of 200, the length is 10 *
// 200 / 100 = 20 and the offset 180 * 45 / 90 = 90. The offset uses the length after it was raised
// to the minimum, so the last position still ends at the line-down button.
void TZRLScrollBarViewInfo::CalculateThumbnail(TRect& R) {
  R = TRect();
  if (!FOwner->GetEnabled()) return;
  const int32_t track = TrackLength();
  const TZRLScrollInfo& info = FScrollInfo;
  int32_t length = 0;
  int32_t offset = 0;
  if (info.Page != 0) {
    const int64_t range = int64_t{info.Max} - info.Min + 1;
    length = std::min(MulDivClamped(info.Page, track, range), track);
    if (track < FThumbnailSize || info.Max == info.Min) return;
    length = std::max(length, FThumbnailSize);
    const int64_t free = range - info.Page;  // the positions the thumb's start can take
    offset = MulDivClamped(track - length, std::min<int64_t>(int64_t{info.Position} - info.Min, free), free);
  } else {
    length = FThumbnailSize;
    if (track < length) return;
    const int32_t room = track - length;
    if (info.Max != info.Min && room > 0)
      offset = MulDivClamped(room, int64_t{info.Position} - info.Min, int64_t{info.Max} - info.Min);
    // The position may stand one past Max: the thumb still ends at the line-down button.
    offset = std::clamp(offset, 0, std::max(room, 0));
  }
  R = AlongBar(TrackStart() + offset, length);
}

void TZRLScrollBarViewInfo::CheckScrollBarSizes(int32_t& AWidth, int32_t& AHeight) {
  const int32_t size = FOwner->GetScrollBarSize();
  if (size <= 0) return;  // no texture to take it from: the size given stays
  if (IsHorizontal())
    AHeight = size;
  else
    AWidth = size;
}

TRect TZRLScrollBarViewInfo::PageUpRect() const {
  const TRect& thumb = FThumbnail->Bounds();
  if (thumb.IsEmpty()) return TRect();
  return IsHorizontal() ? TRect(TrackStart(), FBounds.Top, thumb.Left, FBounds.Bottom)
                        : TRect(FBounds.Left, TrackStart(), FBounds.Right, thumb.Top);
}

TRect TZRLScrollBarViewInfo::PageDownRect() const {
  const TRect& thumb = FThumbnail->Bounds();
  if (thumb.IsEmpty()) return TRect();
  const TRect& down = FButtonDown->Bounds();
  return IsHorizontal() ? TRect(thumb.Right, FBounds.Top, down.Left, FBounds.Bottom)
                        : TRect(FBounds.Left, thumb.Bottom, FBounds.Right, down.Top);
}

// The thumb is tested first and with its margins added, so where it reaches over a button or a
// page area the thumb wins.
TZRLScrollBarPart TZRLScrollBarViewInfo::HitTest(const TPoint& P) {
  const TRect& thumb = FThumbnail->Bounds();
  if (!thumb.IsEmpty()) {
    TRect margins;
    FOwner->GetThumbnailMargins(margins);
    const TRect shown(thumb.Left - margins.Left, thumb.Top - margins.Top, thumb.Right + margins.Right,
                      thumb.Bottom + margins.Bottom);
    if (shown.Contains(P)) return sbpThumbnail;
  }
  if (FButtonUp->Bounds().Contains(P)) return sbpLineUp;
  if (FButtonDown->Bounds().Contains(P)) return sbpLineDown;
  if (PageUpRect().Contains(P)) return sbpPageUp;
  if (PageDownRect().Contains(P)) return sbpPageDown;
  return sbpNone;
}

void TZRLScrollBarViewInfo::Draw(TCanvas* ACanvas) {
  FOwner->DrawBackground(ACanvas, FBounds);
  FButtonUp->Draw(ACanvas);
  FButtonDown->Draw(ACanvas);
  FThumbnail->Draw(ACanvas);
}

// Normalises the values, stores them and recalculates, and returns whether the position changed.
// With a thumb of fixed length, 0 to 99 and Page 10 are stored as 0 to 89 without a page. Passing
// the stored values in again, as the controller does after a step, therefore does not shorten the
// range a second time. The sums are 64-bit because the range may span all of int32_t.
bool TZRLScrollBarViewInfo::SetScrollParams(int32_t AMin, int32_t AMax, int32_t APosition, int32_t APage,
                                            bool ARedraw) {
  int64_t max = AMax;
  int64_t page = std::max(APage, 0);  // a negative page means none
  if (!FOwner->IsThumbResizable()) {
    // A thumb of fixed length stands for no page: the page's room comes off the range.
    if (page >= 2) max -= page;
    page = 0;
  }
  max = std::max<int64_t>(max, AMin);
  // Keeps the page below the number of positions, so the divisor in CalculateThumbnail is at least
  // 1.
  page = std::min(page, max - AMin);
  // The last position is where the final page starts: with 0 to 99 and Page 10, a request for 95
  // becomes 90.
  const int64_t position = std::clamp<int64_t>(APosition, AMin, max - page + 1);
  const TZRLScrollInfo info{Narrow(max), AMin, Narrow(page), Narrow(position)};
  const bool changed = !(info == FScrollInfo);
  const bool positionChanged = info.Position != FScrollInfo.Position;
  FScrollInfo = info;
  Calculate(FBounds);
  if (ARedraw && changed) FOwner->InvalidateRect(FBounds, FPressedPart == sbpThumbnail);
  return positionChanged;
}

// The reverse of the offset in CalculateThumbnail: a thumb 90 pixels into 180 pixels of room, over
// a range of 90, stands for 45.
int32_t TZRLScrollBarViewInfo::ThumbnailOffsetToValue(int32_t ARange) {
  const TRect& thumb = FThumbnail->Bounds();
  const int32_t length = IsHorizontal() ? thumb.Width() : thumb.Height();
  const int32_t room = TrackLength() - length;
  // A thumb as long as the track cannot move: it stands at the start of the range.
  if (room <= 0) return 0;
  return MulDivClamped(ARange, Along(thumb.TopLeft()) - TrackStart(), room);
}

int32_t TZRLScrollBarViewInfo::PositionFromThumbnail() {
  const TZRLScrollInfo& info = FScrollInfo;
  if (FThumbnail->Bounds().IsEmpty()) return info.Position;
  // The span has to match the one that placed the thumb: Max - Min + 1 - Page with a page, plain
  // Max - Min without.
  const int64_t range = int64_t{info.Max} - info.Min + (info.Page != 0 ? 1 - int64_t{info.Page} : 0);
  return Narrow(int64_t{info.Min} + ThumbnailOffsetToValue(Narrow(range)));
}

// Works from the positions saved at the press and not from the last move, so rounding does not
// build up. A thumb saved at 40 with the mouse pressed at 50 and now at 75 goes to 65. Once the
// pointer is farther than kDragSnapDistance from the bar, the thumb returns to its saved place,
// and the owner hears of that as another track step.
void TZRLScrollBarViewInfo::DragThumbnail(int32_t X, int32_t Y, TPoint& ASavedThumbnailPos, TPoint& ADownMousePos) {
  const TRect& thumb = FThumbnail->Bounds();
  if (thumb.IsEmpty()) return;
  const int32_t length = IsHorizontal() ? thumb.Width() : thumb.Height();
  const TRect reach = zrRectInflate(FBounds, kDragSnapDistance, kDragSnapDistance);
  int32_t start = Along(ASavedThumbnailPos);
  if (reach.Contains(TPoint(X, Y))) {
    const int32_t delta = Along(TPoint(X, Y)) - Along(ADownMousePos);
    // The inner maximum keeps the upper limit from falling below the lower one, which std::clamp
    // requires.
    start = std::clamp(start + delta, TrackStart(), std::max(TrackStart(), TrackStart() + TrackLength() - length));
  }
  FThumbnail->SetBounds(AlongBar(start, length));
  const int32_t position = PositionFromThumbnail();
  if (position != FScrollInfo.Position) {
    // The owner hears the track step and may answer another position.
    const TZRLWeak<TZRLScrollBarViewInfo> alive = this;
    int32_t answer = position;
    FOwner->Scroll(scTrack, answer);
    if (!alive) return;
    // Only the number follows the owner's answer; the thumb stays under the mouse until Cancel
    // recalculates it.
    FScrollInfo.Position = std::clamp(answer, FScrollInfo.Min, FScrollInfo.Max);
  }
  FOwner->InvalidateRect(FBounds, true);
}

void TZRLScrollBarViewInfo::SetHotPart(TZRLScrollBarPart AValue) {
  if (FHotPart == AValue) return;
  FHotPart = AValue;
  UpdateItemStates();
}

void TZRLScrollBarViewInfo::SetPressedPart(TZRLScrollBarPart AValue) {
  if (FPressedPart == AValue) return;
  FPressedPart = AValue;
  UpdateItemStates();
}

void TZRLScrollBarViewInfo::SetKind(TScrollBarKind AValue) {
  if (FKind == AValue) return;
  FKind = AValue;
  Calculate(FBounds);
}

void TZRLScrollBarViewInfo::UpdateItemStates() {
  FButtonUp->UpdateState();
  FButtonDown->UpdateState();
  FThumbnail->UpdateState();
}

// ==== TZRLScrollBarController ====

TZRLScrollBarController::TZRLScrollBarController(TZRLScrollBarViewInfo* AViewInfo) : FViewInfo(AViewInfo) {
  FTimer = TZRLTimer::CreateEx(MethodOf<&TZRLScrollBarController::TimerHandler>(this), kFirstRepeat, false, false);
}

TZRLScrollBarController::~TZRLScrollBarController() = default;

bool TZRLScrollBarController::IsRepeatingPart(TZRLScrollBarPart APart) const noexcept {
  return APart == sbpLineUp || APart == sbpLineDown || APart == sbpPageUp || APart == sbpPageDown;
}

void TZRLScrollBarController::Invalidate(bool AUpdateNow) {
  FViewInfo->Owner()->InvalidateRect(FViewInfo->Bounds(), AUpdateNow);
}

// A press on the thumb, or a jump, starts a drag; a press on another part makes one step and
// starts the repeat. In a jump with the thumb from 40 to 60 and a click at 120, the saved centre
// is 50, so the drag moves the thumb by 70 and its centre lands at 120.
void TZRLScrollBarController::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  if (AButton == mbRight) return;
  // The middle button jumps, as Shift with the left one does.
  if (AButton == mbMiddle) AShift.Include(ssShift);
  TZRLScrollBarPart part = FViewInfo->HitTest(TPoint(X, Y));
  if (part == sbpNone) return;
  const TRect thumb = FViewInfo->Thumbnail()->Bounds();
  const TZRLWeak<TZRLScrollBarViewInfo> alive = FViewInfo;
  if (part == sbpThumbnail || (AShift.Contains(ssShift) && !thumb.IsEmpty())) {
    FSaveThumbnailPos = thumb.TopLeft();
    // A jump takes the thumb's centre as where the mouse went down, so the drag to the pointer
    // brings the centre under it.
    FDownMousePos = part == sbpThumbnail ? TPoint(X, Y) : TPoint((thumb.Left + thumb.Right) / 2, (thumb.Top + thumb.Bottom) / 2);
    int32_t position = FViewInfo->ScrollInfo().Position;
    FViewInfo->Owner()->Scroll(scTrack, position);
    if (!alive) return;
    if (part != sbpThumbnail) {
      FViewInfo->DragThumbnail(X, Y, FSaveThumbnailPos, FDownMousePos);
      if (!alive) return;
      part = sbpThumbnail;
    }
  } else {
    // False means that the view info went away in the owner's handler, and nothing more may be
    // touched.
    if (!Scroll(StepCodeOf(part))) return;
    // The repeat leaves the interval at kRepeat, so each press has to set the longer first wait
    // again.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(kFirstRepeat);
    FTimer->SetEnabled(true);
  }
  FViewInfo->SetHotPart(part);
  FViewInfo->SetPressedPart(part);
  Invalidate(true);
}

// During a drag the hot part is left alone, even when the pointer strays off the thumb. The method
// returns straight after the drag step because the owner's handler may have destroyed the view
// info.
void TZRLScrollBarController::MouseMove(TShiftState, int32_t X, int32_t Y) {
  const TZRLScrollBarPart pressed = FViewInfo->PressedPart();
  if (pressed == sbpThumbnail) {
    FViewInfo->DragThumbnail(X, Y, FSaveThumbnailPos, FDownMousePos);
    return;
  }
  const TZRLScrollBarPart part = FViewInfo->HitTest(TPoint(X, Y));
  FViewInfo->SetHotPart(part);
  // Off the pressed part the repeat waits; back on it, it goes on.
  if (pressed != sbpNone) FTimer->SetEnabled(part == pressed);
}

void TZRLScrollBarController::MouseUp(TMouseButton, TShiftState, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLScrollBarViewInfo> alive = FViewInfo;
  // Cancel clears the hot part, so it is looked up again for the place where the button was
  // released.
  Cancel();
  if (alive) FViewInfo->SetHotPart(FViewInfo->HitTest(TPoint(X, Y)));
}

void TZRLScrollBarController::MouseEnter() { Invalidate(false); }

void TZRLScrollBarController::MouseLeave() {
  if (FViewInfo->PressedPart() != sbpThumbnail) FViewInfo->SetHotPart(sbpNone);
}

// Stops the repeat when the capture is lost or no line or page part is held. Off the pressed part
// the timer is switched off, and MouseMove starts it again on the way back. The step comes last
// because it may destroy the objects used here.
void TZRLScrollBarController::TimerHandler(TObject*) {
  const TZRLScrollBarPart pressed = FViewInfo->PressedPart();
  IZRLScrollBar* owner = FViewInfo->Owner();
  if (!owner->IsCaptured() || !IsRepeatingPart(pressed)) {
    Cancel();
    return;
  }
  FTimer->SetInterval(kRepeat);
  TPoint p;
  owner->CalcCursorPos(p);
  const bool over = FViewInfo->HitTest(p) == pressed;
  FTimer->SetEnabled(over);
  if (over) Scroll(StepCodeOf(pressed));
}

// Ends a press and does nothing when no part is held. A drag first reports scPosition with the
// value under the thumb, and then each press reports scEndScroll. The pressed part is cleared
// before that last call, so a handler that leads back here finds nothing to end. The final
// Calculate moves the thumb from where the mouse left it to the place of the stored position.
void TZRLScrollBarController::Cancel() {
  const TZRLScrollBarPart pressed = FViewInfo->PressedPart();
  if (pressed == sbpNone) return;
  FTimer->SetEnabled(false);
  if (pressed == sbpThumbnail) {
    FViewInfo->SetPosition(FViewInfo->PositionFromThumbnail());
    if (!Scroll(scPosition)) return;
  }
  FViewInfo->SetHotPart(sbpNone);
  FViewInfo->SetPressedPart(sbpNone);
  if (!Scroll(scEndScroll)) return;
  FViewInfo->Calculate(FViewInfo->Bounds());
  Invalidate(false);
}

// Works out the new position, lets the owner change it and stores the answer. The result is false
// only when the view info was destroyed in that call; true does not mean that the position moved.
// The info is a copy, so the answer is compared with the position from before the handler ran.
bool TZRLScrollBarController::Scroll(TScrollCode ACode) {
  const TZRLScrollInfo info = FViewInfo->ScrollInfo();
  const int64_t small = FViewInfo->SmallChange();
  // Without a page, as with a thumb of fixed length, a page step is as long as a line step.
  const int64_t page = std::max<int64_t>(info.Page, small);
  int64_t position = info.Position;
  switch (ACode) {
    case scLineUp: position -= small; break;
    case scLineDown: position += small; break;
    case scPageUp: position -= page; break;
    case scPageDown: position += page; break;
    case scTop: position = info.Min; break;
    case scBottom: position = info.Max; break;
    default: break;
  }
  int32_t answer = Narrow(std::clamp<int64_t>(position, info.Min, info.Max));
  const TZRLWeak<TZRLScrollBarViewInfo> alive = FViewInfo;
  FViewInfo->Owner()->Scroll(ACode, answer);
  if (!alive) return false;
  answer = std::clamp(answer, info.Min, info.Max);
  if (answer == info.Position) return true;
  if (ACode == scTrack) {
    // The thumb stays where the mouse put it.
    FViewInfo->SetPosition(answer);
    Invalidate(false);
    return true;
  }
  FViewInfo->SetScrollParams(info.Min, info.Max, answer, info.Page, true);
  return true;
}

// ==== TZRLScrollBar ====

void TZRLScrollBar::PublishProperties(TClassPublisher<TZRLScrollBar>& P) {
  using C = TZRLScrollBar;
  P.Property(u"Kind", &C::Kind, &C::SetKind).Default(sbHorizontal);
  P.Property(u"SmallChange", &C::SmallChange, &C::SetSmallChange).Default(1);
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Event<TScrollEvent>(u"OnScroll");
}

TZRLScrollBar::TZRLScrollBar(TComponent* AOwner) : TZRLGraphicControl(AOwner) {
  SetControlStyle({csCaptureMouse, csOpaque});
  // The order is needed: the view info takes its sizes from the bar's style, and the controller is
  // given the finished view info.
  FStyle = MakeOwned<TZRLStyleScrollBox>(this);
  FViewInfo = MakeOwned<TZRLScrollBarViewInfo>(this, FKind);
  FController = MakeOwned<TZRLScrollBarController>(FViewInfo.get());
}

TZRLScrollBar::~TZRLScrollBar() = default;

void TZRLScrollBar::SetDefaultSize() { SetBounds(Left(), Top(), kDefaultWidth, kDefaultHeight); }

void TZRLScrollBar::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // The skin sets the thickness and the caller the length. During loading the stored size is taken
  // as it is. The view info is tested because bounds may be set before the constructor has made
  // it.
  if (FViewInfo && !ComponentState().Contains(csLoading)) FViewInfo->CheckScrollBarSizes(AWidth, AHeight);
  TZRLGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (FViewInfo) FViewInfo->Calculate(ClientRect());
}

void TZRLScrollBar::AdjustSize() {
  // A new kind, DPI or skin may bring another thickness.
  SetBounds(Left(), Top(), Width(), Height());
}

void TZRLScrollBar::SetScrollParams(int32_t AMin, int32_t AMax, int32_t APosition, int32_t APageSize, bool ARedraw) {
  FViewInfo->SetScrollParams(AMin, AMax, APosition, APageSize, ARedraw);
}

void TZRLScrollBar::SetScrollParams(const SCROLLINFO& AInfo, bool ARedraw) {
  // Capped before the cast: a page of 0xFFFFFFFF becomes the largest int32_t, where a plain cast
  // would give -1 and count as no page.
  const auto page = static_cast<int32_t>(std::min<uint32_t>(AInfo.nPage, std::numeric_limits<int32_t>::max()));
  SetScrollParams(AInfo.nMin, AInfo.nMax, AInfo.nPos, page, ARedraw);
}

TZRLBackgroundStyle TZRLScrollBar::GetBackgroundStyle() {
  return FStyle->GetTextureBackground(FKind)->HasAlpha() ? bsSemiTransparent : bsOpaque;
}

void TZRLScrollBar::SetKind(TScrollBarKind AValue) {
  if (FKind == AValue) return;
  // The bar's own kind has to change first, because the view info's recalculation asks the bar for
  // sizes that depend on it.
  FKind = AValue;
  FViewInfo->SetKind(AValue);
  UpdateBackgroundStyle();
  AdjustSize();
  Invalidate();
}

// A step of 0 would leave the line buttons without effect, so the smallest is 1.
void TZRLScrollBar::SetSmallChange(uint16_t AValue) { FViewInfo->SetSmallChange(std::max<uint16_t>(AValue, 1)); }

int32_t TZRLScrollBar::ButtonLength() {
  TZRLResourceTexture* buttons = FStyle->GetTextureButtons(FKind);
  return FKind == sbHorizontal ? buttons->FrameWidth() : buttons->FrameHeight();
}

int32_t TZRLScrollBar::GetScrollBarSize() {
  TZRLResourceTexture* background = FStyle->GetTextureBackground(FKind);
  return FKind == sbHorizontal ? background->FrameHeight() : background->FrameWidth();
}

int32_t TZRLScrollBar::GetThumbnailSize() {
  TZRLResourceTexture* thumb = FStyle->GetTextureThumb(FKind);
  return FKind == sbHorizontal ? thumb->FrameWidth() : thumb->FrameHeight();
}

void TZRLScrollBar::CalcCursorPos(TPoint& P) {
  if (!GetCursorPos(P)) P = TPoint(-1, -1);
  P = ScreenToClient(P);
}

void TZRLScrollBar::DrawBackground(TCanvas* ACanvas, const TRect& R) {
  FStyle->DrawBackground(ACanvas->Handle(), R, FKind);
}

void TZRLScrollBar::DrawPart(TCanvas* ACanvas, const TRect& R, TZRLButtonState AState, TZRLScrollBarPart APart) {
  FStyle->DrawPart(ACanvas->Handle(), R, FKind, AState, APart);
}

void TZRLScrollBar::InvalidateRect(const TRect& R, bool AUpdateNow) {
  TZRLGraphicControl::InvalidateRect(R);
  if (AUpdateNow) Update();
}

void TZRLScrollBar::Scroll(TScrollCode ACode, int32_t& APosition) {
  if (OnScroll.Assigned()) OnScroll(this, ACode, APosition);
}

void TZRLScrollBar::Paint() { FViewInfo->Draw(Canvas()); }

void TZRLScrollBar::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TZRLGraphicControl::MouseDown(AButton, AShift, X, Y);
  if (AButton == mbMiddle && !MouseCapture()) {
    // The platform captures for the left button only; a middle press drags the thumb too.
    SetMouseCapture(true);
    // Remembers that this press took the capture, so MouseUp gives back only what was taken here.
    FMiddleCapture = MouseCapture();
  }
  FController->MouseDown(AButton, AShift, X, Y);
}

void TZRLScrollBar::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  TZRLGraphicControl::MouseMove(AShift, X, Y);
  FController->MouseMove(AShift, X, Y);
}

void TZRLScrollBar::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TZRLGraphicControl::MouseUp(AButton, AShift, X, Y);
  if (AButton == mbMiddle && FMiddleCapture) {
    FMiddleCapture = false;
    SetMouseCapture(false);
  }
  FController->MouseUp(mbLeft, AShift, X, Y);
}

void TZRLScrollBar::MouseEnter() {
  TZRLGraphicControl::MouseEnter();
  FController->MouseEnter();
}

void TZRLScrollBar::MouseLeave() {
  TZRLGraphicControl::MouseLeave();
  FController->MouseLeave();
}

void TZRLScrollBar::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case CN_HSCROLL:
    case CN_VSCROLL:
      // The low word holds the scroll code, and codes beyond scEndScroll are ignored. The
      // controller computes the position itself and does not read the one in the high word.
      if (const auto code = static_cast<uint32_t>(AMessage.WParam & 0xFFFF); code <= scEndScroll)
        FController->Scroll(static_cast<TScrollCode>(code));
      return;
    case WM_CANCELMODE:
      FController->Cancel();
      return;
    default:
      break;
  }
  TZRLGraphicControl::WndProc(AMessage);
  switch (AMessage.Msg) {
    case CM_ENABLEDCHANGED:
      // Recalculating before Cancel empties the thumb of a disabled bar. PositionFromThumbnail
      // then returns the stored position, so a drag cut short here ends at the last value tracked.
      FViewInfo->Calculate(ClientRect());
      if (!Enabled()) {
        FController->Cancel();
        SetMouseCapture(false);
      }
      Invalidate();
      break;
    case CM_VISIBLECHANGED:
      if (!Visible()) {
        FController->Cancel();
        SetMouseCapture(false);
      }
      break;
    default:
      break;
  }
}
