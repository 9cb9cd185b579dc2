/*
 * Runs the scroll bars and the scrolled viewport of a compound control, whose parts are view infos
 * and not windows. The container compares its content size with its client area, hands each bar a
 * scroll info, and the bar lays its two line buttons and its thumb out from that. Input goes the
 * other way: a press, a repeat timer or a drag works out a position, the bar's OnScroll reports
 * it, and the viewport setters clamp it and announce the change. That announcement can lead back
 * into layout, and a scroll can free the part that asked for it, so positions are worked out
 * before a scroll and weak references are checked after it.
 */
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.ScrollContainer.h"

#include <algorithm>

#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Guards.h"
#include "Platform/Windows/Input.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"

ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassScrollBarPartViewInfo, IZRLHotTrackObject, IZRLPressableObject,
                    IZRLAnimateControl)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassScrollBarButtonViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassScrollBarThumbnailViewInfo, IZRLDraggableObject)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassScrollBarThumbnailDragObject)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassScrollBarViewInfo, IZRLPressableObject)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassScrollContainerViewInfo)

namespace {

// The positions of the parts among the bar's children. RecreateSubCells adds them in this order
// and the accessors and the layout fetch them by it, so the two must change together.
enum TPartIndex : int32_t { kLineDown, kLineUp, kThumbnail, kPartCount };

// The high bit of the result is set while the button is down, which makes the signed value
// negative. It tells the state at the time of the call, so a repeat timer can notice a release
// that no MouseUp reported.
bool IsLeftButtonDown() { return GetAsyncKeyState(VK_LBUTTON) < 0; }

// AExtends is a width for each side and not a rectangle: (0, 20, 16, 60) with extends (0, 2, 0, 3)
// becomes (0, 22, 16, 57).
TRect Deflated(const TRect& R, const TRect& AExtends) noexcept {
  return TRect(R.Left + AExtends.Left, R.Top + AExtends.Top, R.Right - AExtends.Right, R.Bottom - AExtends.Bottom);
}

// The exact reverse of Deflated. MoveThumb relies on that to get from the thumb's bounds to its
// inner rectangle and back without losing a pixel.
TRect Inflated(const TRect& R, const TRect& AExtends) noexcept {
  return TRect(R.Left - AExtends.Left, R.Top - AExtends.Top, R.Right + AExtends.Right, R.Bottom + AExtends.Bottom);
}

// R moved by ADelta along the bar.
TRect MovedAlong(TScrollBarKind AKind, const TRect& R, int32_t ADelta) noexcept {
  return AKind == sbHorizontal ? zrRectOffset(R, ADelta, 0) : zrRectOffset(R, 0, ADelta);
}

}  // namespace

// ==== TZRLCompoundControlSubClassScrollBarPartViewInfo ====

TZRLCompoundControlSubClassScrollBarPartViewInfo::TZRLCompoundControlSubClassScrollBarPartViewInfo(
    TZRLCompoundControlSubClassScrollBarViewInfo* AOwner, TZRLScrollBarPart APart)
    : TZRLCompoundControlSubClassCustomViewInfo(AOwner->SubClass()), FOwner(AOwner), FPart(APart) {}

// Takes this part's fade out of the manager. The bar calls it for its parts before its own
// teardown goes on, as a fade refers to the part it was made for.
void TZRLCompoundControlSubClassScrollBarPartViewInfo::EndAnimations() {
  if (AnimationManagerExists()) AnimationManager()->RemoveOwner(this);
}

// A part does not move the content itself; it passes the wanted position to the bar's OnScroll.
// The handler lays the bar out again and may free the part, so a caller that goes on afterwards
// must hold a weak reference.
void TZRLCompoundControlSubClassScrollBarPartViewInfo::Scroll(int32_t APosition) {
  if (FOwner->OnScroll.Assigned()) FOwner->OnScroll(FOwner, APosition);
}

// Pressed is tested before hovered, so a part that is both shows as pressed. Without a controller
// there is no input to reflect and the part is normal.
TZRLButtonState TZRLCompoundControlSubClassScrollBarPartViewInfo::CalculateState() const {
  const TZRLCompoundControlSubClassController* controller = SubClass()->Controller();
  if (!controller) return absNormal;
  if (controller->PressedObject() == this) return absPressed;
  if (controller->HoveredObject() == this) return absHover;
  return absNormal;
}

void TZRLCompoundControlSubClassScrollBarPartViewInfo::UpdateState() {
  const TZRLButtonState state = CalculateState();
  if (state == FState) return;
  // Going from hover to normal is the one change that fades; the others show at once.
  if (FState == absHover && state == absNormal && zrHoverFading) Fade(FState, state);
  FState = state;
  Invalidate();
}

// Cross-fades from the look of AFrom to that of ATo. Empty bounds leave nothing to paint, and
// disabled content is drawn with the disabled look, which neither frame would show.
void TZRLCompoundControlSubClassScrollBarPartViewInfo::Fade(TZRLButtonState AFrom, TZRLButtonState ATo) {
  if (FBounds.IsEmpty() || !SubClass()->EnabledContent()) return;
  TOwned<TZRLBitmapFadingAnimation> fade = MakeOwned<TZRLBitmapFadingAnimation>(this, zrHoverFadingTime, ateLinear);
  // Each frame is the part alone at its place in the control's coordinates.
  const auto paint = [this](TZRLBitmap* AFrame, TZRLButtonState AState) {
    HDC dc = AFrame->Canvas()->Handle();
    // DrawPart draws at FBounds, while the frame holds just the part. Moving the origin makes the
    // two meet: for bounds that start at (184, 40), that point lands on pixel (0, 0) of the frame.
    SetWindowOrgEx(dc, FBounds.Left, FBounds.Top, nullptr);
    FOwner->Style()->DrawPart(dc, FBounds, FOwner->Kind(), AState, FPart);
    SetWindowOrgEx(dc, 0, 0, nullptr);
  };
  paint(fade->AllocateFrame1(FBounds), AFrom);
  paint(fade->AllocateFrame2(FBounds), ATo);
  // Ownership leaves this method, since the fade has to outlive it. From here on it is reached
  // through the animation manager with this part as the key, as DoDraw and EndAnimations do.
  fade.release()->Run();
}

// The button does not matter here: the look follows from what the controller holds as pressed and
// hovered, so a press and a release both just compute it again.
void TZRLCompoundControlSubClassScrollBarPartViewInfo::MouseDown(TMouseButton, TShiftState, TZRLHitTestInfo*) {
  UpdateState();
}

void TZRLCompoundControlSubClassScrollBarPartViewInfo::MouseUp(TMouseButton, TShiftState, TZRLHitTestInfo*) {
  UpdateState();
}

void TZRLCompoundControlSubClassScrollBarPartViewInfo::DoCalculateHitTest(TZRLHitTestInfo* AInfo) {
  inherited::DoCalculateHitTest(AInfo);
  AInfo->SetIsScrollBarArea(true);
}

void TZRLCompoundControlSubClassScrollBarPartViewInfo::DoDraw(TCanvas* ACanvas) {
  HDC dc = ACanvas->Handle();
  // While a fade runs it paints the part in place of the plain state.
  if (AnimationManagerExists() && AnimationManager()->Draw(this, dc, FBounds)) return;
  // Disabled replaces the state for this drawing alone; FState is kept, so the part shows its real
  // state again once the content is enabled.
  const TZRLButtonState state = SubClass()->EnabledContent() ? FState : absDisabled;
  FOwner->Style()->DrawPart(dc, FBounds, FOwner->Kind(), state, FPart);
}

// ==== TZRLCompoundControlSubClassScrollBarButtonViewInfo ====

void TZRLCompoundControlSubClassScrollBarButtonViewInfo::BeforeDestruction() {
  TReleaseErrors errors;
  // The timer's handler is a method of this object, so the timer goes before the rest is taken
  // down.
  errors.Run([this] { FRepeatTimer.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLCompoundControlSubClassScrollBarButtonViewInfo::ScrollLine() {
  const ZRLScrollContainer::TZRLScrollInfo& info = Owner()->ScrollInfo();
  // The sum is made in 64 bits and then clamped. With a position 2 below INT32_MAX and a line of
  // 5, 32-bit arithmetic would overflow; here the result is INT32_MAX, and the viewport setter
  // brings it into the content's range.
  const int64_t step = Part() == sbpLineUp ? -int64_t{info.LineSize} : info.LineSize;
  Scroll(static_cast<int32_t>(std::clamp<int64_t>(info.Position + step, INT32_MIN, INT32_MAX)));
}

void TZRLCompoundControlSubClassScrollBarButtonViewInfo::MouseDown(TMouseButton AButton, TShiftState AShift,
                                                                   TZRLHitTestInfo* AHitTestInfo) {
  inherited::MouseDown(AButton, AShift, AHitTestInfo);
  if (AButton != mbLeft) return;
  // The first step runs the OnScroll handler, which may free this button. Without the check the
  // timer would be stored into a destroyed object.
  const TZRLWeak<TZRLCompoundControlSubClassScrollBarButtonViewInfo> alive = this;
  ScrollLine();
  if (!alive) return;
  // The first tick comes after kFirstRepeat; the handler then switches the timer to kRepeat.
  FRepeatTimer =
      TZRLTimer::CreateEx(MethodOf<&TZRLCompoundControlSubClassScrollBarButtonViewInfo::RepeatTimerHandler>(this),
                          TZRLCompoundControlSubClassScrollBarViewInfo::kFirstRepeat, true, false);
}

void TZRLCompoundControlSubClassScrollBarButtonViewInfo::MouseUp(TMouseButton AButton, TShiftState AShift,
                                                                 TZRLHitTestInfo* AHitTestInfo) {
  FRepeatTimer.Free();
  inherited::MouseUp(AButton, AShift, AHitTestInfo);
}

void TZRLCompoundControlSubClassScrollBarButtonViewInfo::RepeatTimerHandler(TObject*) {
  // A release can go elsewhere, so each tick looks at the button itself and ends the repeat once
  // it is up.
  if (!IsLeftButtonDown()) {
    FRepeatTimer.Free();
    return;
  }
  // The interval is set before the scroll because the scroll may free this button; nothing of it
  // is used afterwards.
  FRepeatTimer->SetInterval(TZRLCompoundControlSubClassScrollBarViewInfo::kRepeat);
  ScrollLine();
}

// ==== TZRLCompoundControlSubClassScrollBarThumbnailViewInfo ====

TOwned<TZRLCompoundControlSubClassDragObject> TZRLCompoundControlSubClassScrollBarThumbnailViewInfo::CreateDragObject(
    TZRLHitTestInfo*) {
  return MakeOwned<TZRLCompoundControlSubClassScrollBarThumbnailDragObject>(this);
}

// ==== TZRLCompoundControlSubClassScrollBarThumbnailDragObject ====

TZRLCompoundControlSubClassScrollBarThumbnailDragObject::TZRLCompoundControlSubClassScrollBarThumbnailDragObject(
    TZRLCompoundControlSubClassScrollBarThumbnailViewInfo* AOwner)
    : FOwner(AOwner) {}

// Keeps both the thumb's rectangle and the scroll position. The position brings the content back,
// while the rectangle brings the thumb back to the very pixel, which a layout from the position
// could miss through rounding.
bool TZRLCompoundControlSubClassScrollBarThumbnailDragObject::DragStart() {
  if (!FOwner) return false;
  FSavedBounds = FOwner->Bounds();
  FSavedPosition = FOwner->Owner()->ScrollInfo().Position;
  return true;
}

// The deltas come in as the movement asked for and go out as the movement made. The one across the
// bar becomes 0, and the one along it is cut to what the track allows, so a thumb with 10 pixels
// left that is asked for 25 reports 10.
void TZRLCompoundControlSubClassScrollBarThumbnailDragObject::DragMove(const TPoint& P, int32_t& ADeltaX,
                                                                       int32_t& ADeltaY) {
  if (!FOwner) {
    ADeltaX = ADeltaY = 0;
    return;
  }
  TZRLCompoundControlSubClassScrollBarViewInfo* bar = FOwner->Owner();
  const TScrollBarKind kind = bar->Kind();
  int32_t& along = kind == sbHorizontal ? ADeltaX : ADeltaY;
  (kind == sbHorizontal ? ADeltaY : ADeltaX) = 0;
  // The pointer may stray from the bar by kSnapBackDistance on each side before the thumb snaps
  // back.
  const TRect reach = zrRectInflate(bar->Bounds(), TZRLCompoundControlSubClassScrollBarViewInfo::kSnapBackDistance,
                                    TZRLCompoundControlSubClassScrollBarViewInfo::kSnapBackDistance);
  const TZRLWeak<TZRLCompoundControlSubClassScrollBarThumbnailViewInfo> thumb = FOwner.get();
  if (reach.Contains(P)) {
    along = bar->MoveThumb(along);
  } else {
    // Too far from the bar: the thumb and the content go back to where the drag began.
    along = zrLeadingEdge(kind, FSavedBounds) - zrLeadingEdge(kind, thumb->Bounds());
    // The way back has to be measured before this scroll, which moves the thumb: one that began at
    // 30 and now stands at 75 gives -45.
    thumb->Scroll(FSavedPosition);
    if (!thumb) return;
    thumb->Calculate(FSavedBounds, {});
  }
  // The whole bar is repainted, as the thumb also uncovers the track it has left.
  if (thumb) thumb->Owner()->Invalidate();
}

// A completed drag needs no scroll here, since each move has already applied its position. A
// cancelled one returns to the position saved at the start, and that scroll may free the thumb,
// hence the second check.
void TZRLCompoundControlSubClassScrollBarThumbnailDragObject::DragFinished(bool ACanceled) {
  if (!FOwner) return;
  const TZRLWeak<TZRLCompoundControlSubClassScrollBarThumbnailViewInfo> thumb = FOwner.get();
  if (ACanceled) thumb->Scroll(FSavedPosition);
  if (thumb) thumb->UpdateState();
}

// ==== TZRLCompoundControlSubClassScrollBarViewInfo ====

TZRLCompoundControlSubClassScrollBarViewInfo::TZRLCompoundControlSubClassScrollBarViewInfo(
    TZRLCompoundControlSubClass* ASubClass, TScrollBarKind AKind)
    : TZRLCompoundControlSubClassContainerViewInfo(ASubClass), FKind(AKind) {}

TZRLCompoundControlSubClassScrollBarViewInfo::~TZRLCompoundControlSubClassScrollBarViewInfo() = default;

void TZRLCompoundControlSubClassScrollBarViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  RecreateSubCells();
}

void TZRLCompoundControlSubClassScrollBarViewInfo::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FRepeatTimer.Free(); });
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (auto* part = Cast<TZRLCompoundControlSubClassScrollBarPartViewInfo>(GetChild(i)))
      errors.Run([part] { part->EndAnimations(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// This adds parts without removing old ones, so the bar must have no children when it runs: the
// accessors and the layout want exactly kPartCount of them.
void TZRLCompoundControlSubClassScrollBarViewInfo::RecreateSubCells() {
  AddChild(MakeOwned<TZRLCompoundControlSubClassScrollBarButtonViewInfo>(this, sbpLineDown));
  AddChild(MakeOwned<TZRLCompoundControlSubClassScrollBarButtonViewInfo>(this, sbpLineUp));
  AddChild(MakeOwned<TZRLCompoundControlSubClassScrollBarThumbnailViewInfo>(this, sbpThumbnail));
}

TZRLCompoundControlSubClassScrollBarButtonViewInfo* TZRLCompoundControlSubClassScrollBarViewInfo::LineDown() const {
  return ChildCount() == kPartCount ? Cast<TZRLCompoundControlSubClassScrollBarButtonViewInfo>(GetChild(kLineDown))
                                    : nullptr;
}

TZRLCompoundControlSubClassScrollBarButtonViewInfo* TZRLCompoundControlSubClassScrollBarViewInfo::LineUp() const {
  return ChildCount() == kPartCount ? Cast<TZRLCompoundControlSubClassScrollBarButtonViewInfo>(GetChild(kLineUp))
                                    : nullptr;
}

// Null until the bar has its full set of parts, so callers have to test the result.
TZRLCompoundControlSubClassScrollBarThumbnailViewInfo* TZRLCompoundControlSubClassScrollBarViewInfo::Thumbnail() const {
  return ChildCount() == kPartCount ? Cast<TZRLCompoundControlSubClassScrollBarThumbnailViewInfo>(GetChild(kThumbnail))
                                    : nullptr;
}

// The thumb's bounds include FThumbExtends, the margins the last layout gave it. Track arithmetic
// works on the rectangle inside them, which is empty when there is no thumb.
TRect TZRLCompoundControlSubClassScrollBarViewInfo::ThumbRect() const {
  const TZRLCompoundControlSubClassScrollBarThumbnailViewInfo* thumb = Thumbnail();
  return thumb ? Deflated(thumb->Bounds(), FThumbExtends) : TRect();
}

TZRLStyleScrollBox* TZRLCompoundControlSubClassScrollBarViewInfo::Style() const { return SubClass()->StyleScrollBox(); }

bool TZRLCompoundControlSubClassScrollBarViewInfo::IsThumbResizable() { return Style()->IsThumbResizable(FKind); }

// The thickness of the bar, taken from its background texture. A hidden bar measures 0, and that
// is how the container gives its room to the client area.
int32_t TZRLCompoundControlSubClassScrollBarViewInfo::MeasureSize() {
  if (!FVisible) return 0;
  TZRLResourceTexture* background = Style()->GetTextureBackground(FKind);
  return FKind == sbHorizontal ? background->FrameHeight() : background->FrameWidth();
}

TZRLScrollBarMetrics TZRLCompoundControlSubClassScrollBarViewInfo::Metrics() {
  TZRLResourceTexture* buttons = Style()->GetTextureButtons(FKind);
  TZRLResourceTexture* thumb = Style()->GetTextureThumb(FKind);
  const bool horizontal = FKind == sbHorizontal;
  return {horizontal ? buttons->FrameWidth() : buttons->FrameHeight(),
          horizontal ? thumb->FrameWidth() : thumb->FrameHeight(), thumb->ContentOffsets()};
}

// The scroll info and the visibility must be stored before Calculate, which reads both. The bounds
// stay as they were, so a bar that has just appeared has no thickness yet; it gets its room when
// the container calculates again.
void TZRLCompoundControlSubClassScrollBarViewInfo::SetParams(const ZRLScrollContainer::TZRLScrollInfo& AInfo) {
  FScrollInfo = zrScrollBarParams(AInfo, IsThumbResizable());
  FVisible = zrScrollBarVisible(FScrollInfo);
  Calculate(FBounds, {cckLayout});
}

void TZRLCompoundControlSubClassScrollBarViewInfo::CalculateSubCells(TZRLCompoundControlChanges AChanges) {
  inherited::CalculateSubCells(AChanges);
  // A hidden bar keeps its last layout. A change of the viewport alone is ignored here too,
  // because the new position arrives through SetParams, which asks for a layout.
  if (!FVisible || ChildCount() != kPartCount ||
      (AChanges * TZRLCompoundControlChanges{cckLayout, cckStructure}).IsEmpty())
    return;
  const TZRLScrollBarLayout layout = zrCalculateScrollBarLayout(FBounds, FKind, FScrollInfo, Metrics());
  FThumbExtends = layout.ThumbExtends;
  FTrackArea = layout.TrackArea;
  FPageSizeInPixels = layout.PageSizeInPixels;
  GetChild(kLineDown)->Calculate(layout.LineDown, AChanges);
  GetChild(kLineUp)->Calculate(layout.LineUp, AChanges);
  GetChild(kThumbnail)->Calculate(layout.ThumbBounds, AChanges);
}

void TZRLCompoundControlSubClassScrollBarViewInfo::DoCalculateHitTest(TZRLHitTestInfo* AInfo) {
  inherited::DoCalculateHitTest(AInfo);
  AInfo->SetIsScrollBarArea(true);
}

void TZRLCompoundControlSubClassScrollBarViewInfo::DoDraw(TCanvas* ACanvas) {
  Style()->DrawBackground(ACanvas->Handle(), FBounds, FKind);
  inherited::DoDraw(ACanvas);
}

// Moves the thumb by at most ADelta within the track, scrolls to match and returns the distance
// used. Bounds from 28 to 62 with extends of 2 at each end give an inner thumb of 30 to 60; moved
// by 15 it is 45 to 75, the position is worked out from 45, and the bounds become 43 to 77.
int32_t TZRLCompoundControlSubClassScrollBarViewInfo::MoveThumb(int32_t ADelta) {
  TZRLCompoundControlSubClassScrollBarThumbnailViewInfo* thumb = Thumbnail();
  if (!thumb) return 0;
  const TRect rect = ThumbRect();
  const int32_t delta = zrLimitThumbDelta(FKind, FTrackArea, zrLeadingEdge(FKind, rect), ADelta);
  const TRect moved = MovedAlong(FKind, rect, delta);
  const TRect placed = Inflated(moved, FThumbExtends);
  const TZRLWeak<TZRLCompoundControlSubClassScrollBarThumbnailViewInfo> alive = thumb;
  thumb->Scroll(zrScrollPositionAtThumb(FScrollInfo, FKind, FTrackArea, zrLeadingEdge(FKind, moved)));
  // The scroll laid the bar out from the new position; the thumb stays exactly where it was put.
  if (alive) thumb->Calculate(placed, {});
  return delta;
}

void TZRLCompoundControlSubClassScrollBarViewInfo::MouseDown(TMouseButton AButton, TShiftState AShift,
                                                             TZRLHitTestInfo* AHitTestInfo) {
  // A second button pressed during a repeat ends that repeat before anything new starts.
  StopRepeat();
  const int32_t hit = zrAlongBar(FKind, AHitTestInfo->HitPoint());
  const int32_t centre = zrCentreAlongBar(FKind, ThumbRect());
  // With the thumb's centre at 45, a press at 120 asks for a move of 75, which MoveThumb cuts at
  // the end of the track.
  if ((AButton == mbLeft && AShift.Contains(ssShift)) || AButton == mbMiddle) {
    // A jump: the thumb's centre comes under the pointer.
    MoveThumb(hit - centre);
    Invalidate();
    return;
  }
  if (AButton != mbLeft) return;
  // The sign of the step is the direction of the whole repeat. Its size is worked out afresh on
  // each tick, and 0 means there is nowhere to go.
  FRepeatStep = zrScrollTrackStep(centre, hit, FPageSizeInPixels);
  if (FRepeatStep == 0) return;
  FRepeatTimer = TZRLTimer::CreateEx(MethodOf<&TZRLCompoundControlSubClassScrollBarViewInfo::RepeatTimerHandler>(this),
                                     kFirstRepeat, true, false);
  TrackStep();
}

void TZRLCompoundControlSubClassScrollBarViewInfo::MouseUp(TMouseButton, TShiftState, TZRLHitTestInfo*) {
  StopRepeat();
}

void TZRLCompoundControlSubClassScrollBarViewInfo::StopRepeat() {
  FRepeatTimer.Free();
  FRepeatStep = 0;
}

// Moves the thumb one step towards the pointer. Over one of the parts or outside the bar nothing
// moves, but the timer runs on, so paging resumes when the pointer returns to the track.
void TZRLCompoundControlSubClassScrollBarViewInfo::TrackStep() {
  const TZRLHitTestInfo* hitTest = SubClass()->Controller()->HitTest();
  if (hitTest->HitObject() != this) return;
  const int32_t distance = zrAlongBar(FKind, hitTest->HitPoint()) - zrCentreAlongBar(FKind, ThumbRect());
  // Stops the thumb from swinging back. For a press at 150 and a centre at 50 the direction is
  // positive; once the centre has reached 160 the distance is -10, and the tick does nothing.
  if (distance == 0 || (distance > 0) != (FRepeatStep > 0)) return;
  MoveThumb(zrScrollTrackStep(0, distance, FPageSizeInPixels));
  Invalidate();
}

void TZRLCompoundControlSubClassScrollBarViewInfo::RepeatTimerHandler(TObject*) {
  if (!IsLeftButtonDown()) {
    StopRepeat();
    return;
  }
  FRepeatTimer->SetInterval(kRepeat);
  TrackStep();
}

// ==== TZRLCompoundControlSubClassScrollContainerViewInfo ====

TZRLCompoundControlSubClassScrollContainerViewInfo::TZRLCompoundControlSubClassScrollContainerViewInfo(
    TZRLCompoundControlSubClass* ASubClass)
    : TZRLCompoundControlSubClassContainerViewInfo(ASubClass) {}

TZRLCompoundControlSubClassScrollContainerViewInfo::~TZRLCompoundControlSubClassScrollContainerViewInfo() = default;

// The bars are held by the container itself and not added as children, so layout, hit test,
// drawing and release each have to pass them on explicitly.
void TZRLCompoundControlSubClassScrollContainerViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  FScrollBarHorz = CreateScrollBar(sbHorizontal);
  FScrollBarHorz->OnScroll = MethodOf<&TZRLCompoundControlSubClassScrollContainerViewInfo::HorzScroll>(this);
  FScrollBarVert = CreateScrollBar(sbVertical);
  FScrollBarVert->OnScroll = MethodOf<&TZRLCompoundControlSubClassScrollContainerViewInfo::VertScroll>(this);
}

void TZRLCompoundControlSubClassScrollContainerViewInfo::BeforeDestruction() {
  TReleaseErrors errors;
  // The bars go first, as their OnScroll handlers are methods of this object.
  errors.Run([this] { FScrollBarHorz.Free(); });
  errors.Run([this] { FScrollBarVert.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLCompoundControlSubClassScrollBarViewInfo>
TZRLCompoundControlSubClassScrollContainerViewInfo::CreateScrollBar(TScrollBarKind AKind) {
  return MakeOwned<TZRLCompoundControlSubClassScrollBarViewInfo>(SubClass(), AKind);
}

// Tests for missing bars as well, so it can be asked before AfterConstruction has made them.
TZRLVisibleScrollBars TZRLCompoundControlSubClassScrollContainerViewInfo::VisibleScrollBars() const {
  TZRLVisibleScrollBars result;
  if (FScrollBarHorz && FScrollBarHorz->Visible()) result.Include(sbHorizontal);
  if (FScrollBarVert && FScrollBarVert->Visible()) result.Include(sbVertical);
  return result;
}

void TZRLCompoundControlSubClassScrollContainerViewInfo::Calculate(const TRect& R,
                                                                   TZRLCompoundControlChanges AChanges) {
  inherited::Calculate(R, AChanges);
  // The order matters: the bars are computed from the content size and the client area, so the
  // content is laid out before they are updated. A viewport change keeps the content's layout and
  // just updates the bars.
  if (AChanges.Contains(cckLayout) || AChanges.Contains(cckStructure)) CalculateContentLayout();
  if (AChanges.Contains(cckViewport) || AChanges.Contains(cckLayout) || AChanges.Contains(cckStructure))
    UpdateScrollBars();
}

// Shares the bounds between bars, size grip and client area. In (0, 0, 200, 100) with both bars 16
// thick, the horizontal bar gets (0, 84, 184, 100), the vertical one (184, 0, 200, 84), the grip
// (184, 84, 200, 100) and the client (0, 0, 184, 84). With one bar hidden its thickness is 0, and
// the grip is empty.
void TZRLCompoundControlSubClassScrollContainerViewInfo::CalculateSubCells(TZRLCompoundControlChanges AChanges) {
  inherited::CalculateSubCells(AChanges);
  const TRect& r = FBounds;
  const int32_t h = FScrollBarHorz->MeasureSize();
  const int32_t v = FScrollBarVert->MeasureSize();
  FScrollBarHorz->Calculate(TRect(r.Left, r.Bottom - h, r.Right - v, r.Bottom), {cckLayout});
  FScrollBarVert->Calculate(TRect(r.Right - v, r.Top, r.Right, r.Bottom - h), {cckLayout});
  const TRect& horz = FScrollBarHorz->Bounds();
  const TRect& vert = FScrollBarVert->Bounds();
  FSizeGripArea = TRect(vert.Left, horz.Top, vert.Right, horz.Bottom);
  // Bars wider than the control leave it an empty client area, never a reversed one.
  FClientBounds = TRect(r.Left, r.Top, std::max(r.Left, r.Right - v), std::max(r.Top, r.Bottom - h));
}

// The bars are asked first and the search ends at the first hit, so content reaching under a bar
// does not take its input.
bool TZRLCompoundControlSubClassScrollContainerViewInfo::CalculateHitTest(TZRLHitTestInfo* AInfo) {
  return FScrollBarHorz->CalculateHitTest(AInfo) || FScrollBarVert->CalculateHitTest(AInfo) ||
         inherited::CalculateHitTest(AInfo);
}

bool TZRLCompoundControlSubClassScrollContainerViewInfo::GetScrollInfo(TScrollBarKind AKind,
                                                                       ZRLScrollContainer::TZRLScrollInfo& AInfo) {
  if (AKind == sbHorizontal) return zrGetScrollContainerInfo(FContentSize.cx, FClientBounds.Width(), FViewportX, AInfo);
  return zrGetScrollContainerInfo(FContentSize.cy, FClientBounds.Height(), FViewportY, AInfo);
}

void TZRLCompoundControlSubClassScrollContainerViewInfo::UpdateScrollBar(
    TZRLCompoundControlSubClassScrollBarViewInfo* ABar) {
  ZRLScrollContainer::TZRLScrollInfo info;
  // When there is nothing to scroll, the bar gets a fresh default info and not whatever the failed
  // call left behind.
  if (!GetScrollInfo(ABar->Kind(), info)) info = ZRLScrollContainer::TZRLScrollInfo();
  ABar->SetParams(info);
}

void TZRLCompoundControlSubClassScrollContainerViewInfo::UpdateScrollBars() {
  // The visible bars are noted first because a bar that comes or goes changes the client area, and
  // the layout just made no longer fits it.
  const TZRLVisibleScrollBars before = VisibleScrollBars();
  try {
    UpdateScrollBar(FScrollBarHorz.get());
    UpdateScrollBar(FScrollBarVert.get());
    // Setting the viewport to its own value clamps it again. With a client width of 200 and a
    // viewport at 300, content that shrinks from 500 to 400 pulls the viewport back to 200.
    SetViewportX(FViewportX);
    SetViewportY(FViewportY);
  } catch (...) {
    // Not a teardown: the bars that did change still get their room, then the failure goes on.
    if (VisibleScrollBars() != before) CalculateAgain();
    throw;
  }
  if (VisibleScrollBars() != before) CalculateAgain();
}

void TZRLCompoundControlSubClassScrollContainerViewInfo::CalculateAgain() {
  // A content that grows as its client area shrinks settles once each bar has appeared; one whose
  // size swings with the client area (text wrapped at a width below a word's) could make the bars
  // come and go for ever: past that many passes they stay as they are.
  if (FCalculatingAgain >= kMaxPassesAgain) return;
  // This counts nesting, since Calculate can come back here through UpdateScrollBars. The scope
  // exit lowers it again even when a pass throws.
  ++FCalculatingAgain;
  TScopeExit done([this] { --FCalculatingAgain; });
  Calculate(FBounds, {cckLayout});
}

void TZRLCompoundControlSubClassScrollContainerViewInfo::SetViewportX(int32_t AValue) {
  // The outer max lets 0 win when the content is smaller than the client area: 100 in 200 gives a
  // limit of -100, and the viewport stays at 0.
  const int32_t value = std::max(std::min(AValue, FContentSize.cx - FClientBounds.Width()), 0);
  if (value == FViewportX) return;
  const int32_t old = FViewportX;
  // The new value is stored before the change is announced, so a layout started by the
  // announcement sees it, finds nothing to change and does not announce it again.
  FViewportX = value;
  // The distance is that of the content, which moves against the viewport: from 30 to 50 the
  // content moves by -20.
  ContentScrolled(old - value, 0);
}

void TZRLCompoundControlSubClassScrollContainerViewInfo::SetViewportY(int32_t AValue) {
  const int32_t value = std::max(std::min(AValue, FContentSize.cy - FClientBounds.Height()), 0);
  if (value == FViewportY) return;
  const int32_t old = FViewportY;
  FViewportY = value;
  ContentScrolled(0, old - value);
}

// Each axis announces its own change, so a diagonal move calls ContentScrolled twice and an
// unchanged axis stays silent.
void TZRLCompoundControlSubClassScrollContainerViewInfo::SetViewport(const TPoint& AValue) {
  SetViewportX(AValue.X);
  SetViewportY(AValue.Y);
}

// The distances are not used here: the change is reported as one of the viewport, and Update
// follows at once.
void TZRLCompoundControlSubClassScrollContainerViewInfo::ContentScrolled(int32_t, int32_t) {
  SubClass()->Changed({cckViewport});
  SubClass()->Update();
}

// A code that yields no position leaves the viewport alone; a position out of range is clamped by
// the setter.
void TZRLCompoundControlSubClassScrollContainerViewInfo::ScrollHorizontally(TScrollCode AScrollCode) {
  ZRLScrollContainer::TZRLScrollInfo info;
  const bool scrolls = GetScrollInfo(sbHorizontal, info);
  if (const std::optional<int32_t> position = zrScrollCodePosition(AScrollCode, info, scrolls)) SetViewportX(*position);
}

void TZRLCompoundControlSubClassScrollContainerViewInfo::ScrollVertically(TScrollCode AScrollCode) {
  ZRLScrollContainer::TZRLScrollInfo info;
  const bool scrolls = GetScrollInfo(sbVertical, info);
  if (const std::optional<int32_t> position = zrScrollCodePosition(AScrollCode, info, scrolls)) SetViewportY(*position);
}

void TZRLCompoundControlSubClassScrollContainerViewInfo::ScrollByMouseWheel(TZRLMouseWheelDirection ADirection,
                                                                            TShiftState AShift) {
  const TScrollCode code = ADirection == mwdDown ? scLineDown : scLineUp;
  const bool across = AShift.Contains(ssShift);
  // Each line is a scroll of its own that reads the scroll info again, so it starts from where the
  // one before ended. With Shift the wheel scrolls sideways.
  for (int32_t i = TZRLMouseWheel::GetScrollLines(AShift); i > 0; --i) {
    if (across)
      ScrollHorizontally(code);
    else
      ScrollVertically(code);
  }
}

void TZRLCompoundControlSubClassScrollContainerViewInfo::DoDraw(TCanvas* ACanvas) {
  inherited::DoDraw(ACanvas);
  // The grip and the bars are drawn after the content, so they cover whatever of it reaches past
  // the client area.
  SubClass()->StyleScrollBox()->DrawSizeGripArea(ACanvas->Handle(), FSizeGripArea);
  FScrollBarHorz->Draw(ACanvas);
  FScrollBarVert->Draw(ACanvas);
}
