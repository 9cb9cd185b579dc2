/*
 * Turns mouse and arrow-key input into a crop rectangle over a picture, and computes, hit-tests
 * and paints the frame around it. The crop is held in image pixels as floats; CalculateLayout
 * derives the display rectangle and the frame's regions from it, and has to run after a change of
 * image size, crop, client area or scale. A press records the start point, start crop and drag
 * mode; moves then send DragRect's result through SetImageCropF, which clamps, lays out and
 * notifies. Painting and hit tests read the regions left by the last layout.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.Images.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"

ZRL_IMPLEMENT_ENUM(TZRLSelectionFrameHitTestCode, u"sfeNone", u"sfeClient", u"sfeFrame", u"sfeLeft", u"sfeTop",
                   u"sfeRight", u"sfeBottom", u"sfeCornerLeftTop", u"sfeCornerRightTop", u"sfeCornerLeftBottom",
                   u"sfeCornerRightBottom")
ZRL_IMPLEMENT_ENUM(TZRLSelectionFrameHandleAlignment, u"sfhaInside", u"sfhaOutside")
ZRL_IMPLEMENT_ENUM(TZRLSubImageSelectorDragMode, u"dmNone", u"dmMove", u"dmDrawNew", u"dmResizeLeft", u"dmResizeTop",
                   u"dmResizeRight", u"dmResizeBottom", u"dmResizeCornerLeftTop", u"dmResizeCornerRightTop",
                   u"dmResizeCornerLeftBottom", u"dmResizeCornerRightBottom")

ZRL_IMPLEMENT_CLASS(TZRLSelectionFrame)
ZRL_IMPLEMENT_CLASS(TZRLSubImageSelector)

namespace {

// Without a scale factor the length stays in 96-DPI pixels.
int32_t Scaled(const TZRLScaleFactor* AScaleFactor, int32_t AValue) {
  return AScaleFactor ? AScaleFactor->Apply(AValue) : AValue;
}

// The frame band, the line, and the handles' limits, in 96-DPI pixels.
constexpr int32_t kFrameSize = 3;
constexpr int32_t kLineSize = 1;
constexpr int32_t kSideHandleLimit = 16;
constexpr int32_t kCornerHandleLimit = 12;
// What the frame line keeps clear around each handle, in lines.
constexpr int32_t kHandleGap = 2;
// The darkening of the picture outside the crop.
constexpr TAlphaColor kShade{0xA0000000};

// A rectangle narrower or lower than twice D turns inside out, so Calculate tests the result with
// IsEmpty before cutting it out.
TRect Shrunk(const TRect& R, int32_t D) { return zrRectInflate(R, -D, -D); }

}  // namespace

// ==== TZRLSelectionFrame ====

TZRLSelectionFrame::TZRLSelectionFrame() {
  // The region objects live as long as the frame; Calculate refills them and does not replace
  // them.
  for (TOwned<TZRLRegion>& region : FElements) region = MakeOwned<TZRLRegion>();
}

TZRLSelectionFrame::~TZRLSelectionFrame() = default;

void TZRLSelectionFrame::SetAllowedElements(TZRLSelectionFrameElements AValue) noexcept {
  // These two have no slot in FElements, so they must not get into the set.
  FAllowedElements = AValue - TZRLSelectionFrameElements{sfeNone, sfeClient};
}

TZRLRegion* TZRLSelectionFrame::Element(TZRLSelectionFrameElement AElement) const {
  // sfeFrame (2) is slot 0 and sfeCornerRightBottom (10) is slot 8. The index is not checked, so
  // callers must not pass sfeNone or sfeClient.
  return FElements[AElement - sfeFirstElement].get();
}

// Builds the whole frame line first, then cuts a gap around each handle that is present. Bounds of
// 100 x 60 at 96 DPI give corners of 12 x 12 and side handles 16 long; the left one spans 22 to 38
// down the side.
void TZRLSelectionFrame::Calculate(const TRect& ABounds, const TZRLScaleFactor* AScaleFactor) {
  FBounds = ABounds;
  const int32_t frame = Scaled(AScaleFactor, kFrameSize);
  const int32_t line = Scaled(AScaleFactor, kLineSize);
  const int32_t sideLimit = Scaled(AScaleFactor, kSideHandleLimit);
  const int32_t cornerLimit = Scaled(AScaleFactor, kCornerHandleLimit);
  FFrameSize = frame;
  const TRect& b = FBounds;
  // A third of the shorter side at most, so two corners on one side cannot meet. Bounds 2 pixels
  // wide give 0, which leaves all handles empty.
  const int32_t thickness = std::max(0, std::min(cornerLimit, std::min(b.Width(), b.Height()) / 3));

  TZRLRegion* frameLine = Element(sfeFrame);
  if (FAllowedElements.Contains(sfeFrame)) {
    // Outside, the line sits 2 pixels in at 96 DPI (3 - 1), which undoes the growth made by
    // CalculateBounds and lands on the control's own edge.
    const TRect outer = FHandleAlignment == sfhaOutside ? Shrunk(b, frame - line) : b;
    const TRect inner = FHandleAlignment == sfhaOutside ? Shrunk(b, frame) : Shrunk(b, line);
    frameLine->Combine(outer, rcmCopy);
    // With no room for an inside, the line's region stays a filled rectangle.
    if (!inner.IsEmpty()) frameLine->Combine(inner, rcmDiff);
  } else {
    frameLine->Reset();
  }

  // A side handle's length: at most the limit, and room for the corners and the band either side.
  const auto sideLength = [&](int32_t ASide) {
    // On a side of 30 the corners are 10 thick, so 30 - 33 is negative and the side handle is
    // dropped while the corners stay.
    const int32_t length = std::min(sideLimit, ASide - (3 * thickness + frame));
    return length < 1 ? 0 : length;
  };
  const int32_t h = sideLength(b.Height());
  const int32_t w = sideLength(b.Width());
  const int32_t y = (b.Top + b.Bottom - h) / 2;
  const int32_t x = (b.Left + b.Right - w) / 2;
  const struct {
    TZRLSelectionFrameElement Element;
    TRect Rect;
  } handles[] = {
      {sfeCornerLeftTop, {b.Left, b.Top, b.Left + thickness, b.Top + thickness}},
      {sfeCornerRightTop, {b.Right - thickness, b.Top, b.Right, b.Top + thickness}},
      {sfeCornerLeftBottom, {b.Left, b.Bottom - thickness, b.Left + thickness, b.Bottom}},
      {sfeCornerRightBottom, {b.Right - thickness, b.Bottom - thickness, b.Right, b.Bottom}},
      {sfeLeft, {b.Left, y, b.Left + thickness, y + h}},
      {sfeRight, {b.Right - thickness, y, b.Right, y + h}},
      {sfeBottom, {x, b.Bottom - thickness, x + w, b.Bottom}},
      {sfeTop, {x, b.Top, x + w, b.Top + thickness}},
  };
  for (const auto& handle : handles) {
    TZRLRegion* region = Element(handle.Element);
    // The reset clears what an earlier Calculate left. A handle skipped here also cuts no gap, so
    // the line runs on through its place.
    if (!FAllowedElements.Contains(handle.Element) || handle.Rect.IsEmpty()) {
      region->Reset();
      continue;
    }
    // The line stops short of each handle.
    const int32_t gap = kHandleGap * line;
    frameLine->Combine(zrRectInflate(handle.Rect, gap, gap), rcmDiff);
    region->Combine(handle.Rect, rcmCopy);
  }
}

TRect TZRLSelectionFrame::CalculateBounds(const TRect& AControlBounds, const TZRLScaleFactor* AScaleFactor) const {
  if (FHandleAlignment == sfhaInside) return AControlBounds;
  // Must stay the same difference, scaled the same way, as the one Calculate shrinks by. At 96 DPI
  // a control at 10 to 50 gets bounds of 8 to 52.
  const int32_t grow = Scaled(AScaleFactor, kFrameSize) - Scaled(AScaleFactor, kLineSize);
  return zrRectInflate(AControlBounds, grow, grow);
}

TZRLSelectionFrameHitTestCode TZRLSelectionFrame::CalculateHitTest(const TPoint& P) const {
  // The extra band outside the bounds makes the thin frame easier to hit: with a left edge at 100,
  // a point at 98 still counts.
  if (!zrRectInflate(FBounds, FFrameSize, FFrameSize).Contains(P)) return sfeNone;
  for (int32_t e = sfeLastElement; e >= sfeFirstElement; --e) {
    const auto element = static_cast<TZRLSelectionFrameElement>(e);
    if (Element(element)->Contains(P)) return element;
  }
  // Points in the gaps beside handles, or just outside the bounds, end here. They count as
  // sfeFrame even when that element is not allowed.
  return Shrunk(FBounds, FFrameSize).Contains(P) ? sfeClient : sfeFrame;
}

// Paints just the part of each region within the band, so a handle 12 thick shows as a 3-pixel
// strip although its whole area reacts to the pointer. The inversion works on the pixels already
// there, so the picture has to be drawn first.
void TZRLSelectionFrame::Draw(HDC DC, TZRLSelectionFrameHitTestCode ASelectedElement) {
  if (FBounds.IsEmpty()) return;
  const int32_t saved = SaveDC(DC);
  TScopeExit restored([DC, saved] { RestoreDC(DC, saved); });
  // Regions are in logical coordinates; a clip is in device ones.
  TPoint origin;
  GetWindowOrgEx(DC, &origin);
  TZRLRegion band(FBounds);
  band.Combine(Shrunk(FBounds, FFrameSize), rcmDiff);
  SelectObject(DC, GetStockObject(WHITE_BRUSH));
  for (int32_t e = sfeFirstElement; e <= sfeLastElement; ++e) {
    const auto element = static_cast<TZRLSelectionFrameElement>(e);
    TZRLRegion clip;
    // Works on a copy, because the element's own region still serves hit tests.
    clip.Combine(Element(element), rcmCopy);
    clip.Combine(&band, rcmAnd);
    if (clip.Empty()) continue;
    // With a window origin of (10, 5) and no other mapping, logical (12, 5) is device (2, 0).
    clip.Offset(-origin.X, -origin.Y);
    // Saved per element, because RGN_AND narrows the clip already set: without the restore, the
    // next element would be cut down to its overlap with this one, which is nothing.
    const int32_t inner = SaveDC(DC);
    ExtSelectClipRgn(DC, clip.Handle(), RGN_AND);
    if (element == ASelectedElement)
      zrDrawHatch(DC, FBounds, clWhite, clBlack, 1);
    else
      PatBlt(DC, FBounds.Left, FBounds.Top, FBounds.Width(), FBounds.Height(), PATINVERT);
    RestoreDC(DC, inner);
  }
}

// ==== TZRLSubImageSelector ====

void TZRLSubImageSelector::PublishProperties(TClassPublisher<TZRLSubImageSelector>& P) {
  P.Event<TNotifyEvent>(u"OnChanged");
  P.Event<TZRLSubImageSelectorPaintEvent>(u"OnPaint");
}

TZRLSubImageSelector::TZRLSubImageSelector(TComponent* AOwner) : TZRLCustomControl(AOwner) {
  // Has to exist before a bounds or DPI change arrives, since CalculateLayout uses it unchecked.
  FSelection = MakeOwned<TZRLSelectionFrame>();
  SetControlStyle(ControlStyle() + csCaptureMouse);
  // The arrow keys reach the control only while it has the focus.
  SetFocusOnClick(true);
}

TZRLSubImageSelector::~TZRLSubImageSelector() = default;

void TZRLSubImageSelector::SetImageSize(const TSize& AValue) {
  if (AValue == FImageSize) return;
  FImageSize = AValue;
  const float side = static_cast<float>(std::max(0, std::min(AValue.cx, AValue.cy)));
  // A size of 640 x 480 gives a crop of 0, 0, 480, 480. This bypasses SetImageCropF, so OnChanged
  // is not called.
  FImageCrop = TRectF{0, 0, side, side};
  CalculateLayout();
}

TRect TZRLSubImageSelector::ImageCrop() const {
  return TRect(static_cast<int32_t>(Round(FImageCrop.Left)), static_cast<int32_t>(Round(FImageCrop.Top)),
               static_cast<int32_t>(Round(FImageCrop.Right)), static_cast<int32_t>(Round(FImageCrop.Bottom)));
}

void TZRLSubImageSelector::SetImageCrop(const TRect& AValue) {
  SetImageCropF(TRectF{static_cast<float>(AValue.Left), static_cast<float>(AValue.Top),
                       static_cast<float>(AValue.Right), static_cast<float>(AValue.Bottom)});
}

// Clamps each side on its own, so a rectangle past an edge is cut and not moved: 90 to 120 in an
// image 100 wide becomes 90 to 100. The minimum crop size is not applied here; DragRect does that
// for the pointer. The early return compares the value before clamping, so one that clamps to the
// current crop still notifies.
void TZRLSubImageSelector::SetImageCropF(const TRectF& AValue) {
  if (AValue == FImageCrop) return;
  const float width = static_cast<float>(FImageSize.cx);
  const float height = static_cast<float>(FImageSize.cy);
  FImageCrop = TRectF{std::clamp(AValue.Left, 0.0f, width), std::clamp(AValue.Top, 0.0f, height),
                      std::clamp(AValue.Right, 0.0f, width), std::clamp(AValue.Bottom, 0.0f, height)};
  CalculateLayout();
  // Comes after the layout, so a handler reads a frame that matches the new crop.
  zrCallNotifyEvent(this, OnChanged);
}

void TZRLSubImageSelector::CalculateLayout() {
  const TSize shown = GetScaleFactor()->Apply(FImageSize);
  FDisplayImageRect = zrFitRect(ClientRect(), shown.cx, shown.cy, 3, true);
  if (FDisplayImageRect.IsEmpty() || FImageSize.cx <= 0) {
    // Nothing shown: no frame either.
    FSelection->Calculate(TRect(), GetScaleFactor());
  } else {
    // One factor, taken from the width, serves both axes. An image 800 wide shown 400 wide gives
    // 0.5, so a crop edge at 100 lies 50 pixels from the picture's left.
    const double k = static_cast<double>(FDisplayImageRect.Width()) / FImageSize.cx;
    const auto at = [k](float AValue) { return static_cast<int32_t>(Round(AValue * k)); };
    TRect frame(at(FImageCrop.Left), at(FImageCrop.Top), at(FImageCrop.Right), at(FImageCrop.Bottom));
    frame = zrRectOffset(frame, FDisplayImageRect.Left, FDisplayImageRect.Top);
    FSelection->Calculate(frame, GetScaleFactor());
  }
  if (HandleAllocated() && !IsDestroying()) {
    Invalidate();
    // Paints at once instead of waiting for the queue, so the frame keeps up with a drag.
    Update();
  }
}

void TZRLSubImageSelector::BoundsChanged() {
  TZRLCustomControl::BoundsChanged();
  CalculateLayout();
}

void TZRLSubImageSelector::SetTargetDPI(int32_t AValue) {
  // The base goes first, as the layout reads the scale factor.
  TZRLCustomControl::SetTargetDPI(AValue);
  CalculateLayout();
}

// The order matters: the picture, then the frame that inverts it, then the shade around the crop.
// A disabled control shows the picture alone.
void TZRLSubImageSelector::Paint() {
  TZRLCustomControl::Paint();
  if (OnPaint.Assigned()) OnPaint(this, Canvas(), FDisplayImageRect);
  if (!Enabled()) return;
  const HDC dc = Canvas()->Handle();
  FSelection->Draw(dc, FHitTest);
  const int32_t saved = SaveDC(dc);
  TScopeExit restored([dc, saved] { RestoreDC(dc, saved); });
  const TRect& crop = FSelection->Bounds();
  // Keeps the crop bright: the shade below is filled over the whole picture rectangle and this
  // hole stays out of it.
  ExcludeClipRect(dc, crop.Left, crop.Top, crop.Right, crop.Bottom);
  zrFillRect(dc, FDisplayImageRect, kShade);
}

TZRLSubImageSelectorDragMode TZRLSubImageSelector::DragModeOf(TZRLSelectionFrameHitTestCode AHitTest,
                                                              TShiftState AShift) noexcept {
  switch (AHitTest) {
    case sfeNone: return dmDrawNew;
    case sfeClient: return dmMove;
    case sfeFrame:
      // A modifier key lets a new crop start on the frame line, which matters when the crop fills
      // the picture and leaves no outside to press on.
      return AShift.Contains(ssShift) || AShift.Contains(ssCtrl) || AShift.Contains(ssAlt) ? dmDrawNew : dmMove;
    case sfeLeft: return dmResizeLeft;
    case sfeTop: return dmResizeTop;
    case sfeRight: return dmResizeRight;
    case sfeBottom: return dmResizeBottom;
    case sfeCornerLeftTop: return dmResizeCornerLeftTop;
    case sfeCornerRightTop: return dmResizeCornerRightTop;
    case sfeCornerLeftBottom: return dmResizeCornerLeftBottom;
    case sfeCornerRightBottom: return dmResizeCornerRightBottom;
  }
  return dmNone;
}

TControlCursor TZRLSubImageSelector::CursorOf(TZRLSubImageSelectorDragMode AMode) noexcept {
  switch (AMode) {
    case dmNone: return crDefault;
    case dmDrawNew: return crCross;
    case dmMove: return crSizeAll;
    case dmResizeLeft:
    case dmResizeRight: return crSizeWE;
    case dmResizeTop:
    case dmResizeBottom: return crSizeNS;
    case dmResizeCornerLeftTop:
    case dmResizeCornerRightBottom: return crSizeNWSE;
    case dmResizeCornerRightTop:
    case dmResizeCornerLeftBottom: return crSizeNESW;
  }
  return crDefault;
}

TControlCursor TZRLSubImageSelector::GetCursor(const TPoint& P) {
  // Tests the point afresh and reads the keys held now, so the frame line shows the cross while
  // Shift, Ctrl or Alt is down.
  return CursorOf(DragModeOf(FSelection->CalculateHitTest(P), zrGetShiftState()));
}

void TZRLSubImageSelector::WndProc(TMessage& AMessage) {
  if (AMessage.Msg == WM_GETDLGCODE) {
    // Without this a dialog would use the arrow keys to move the focus. Nothing else is asked for,
    // so Tab still leaves the control.
    AMessage.Result = DLGC_WANTARROWS;
    return;
  }
  TZRLCustomControl::WndProc(AMessage);
}

void TZRLSubImageSelector::UpdateHitTest(const TPoint& P) {
  const TZRLSelectionFrameHitTestCode hit = FSelection->CalculateHitTest(P);
  // Paint hatches the element in FHitTest, so a repaint is needed just when it changes.
  if (hit == FHitTest) return;
  FHitTest = hit;
  Invalidate();
}

void TZRLSubImageSelector::MouseLeave() {
  TZRLCustomControl::MouseLeave();
  if (FHitTest == sfeNone || IsDestroying()) return;
  FHitTest = sfeNone;
  Invalidate();
}

void TZRLSubImageSelector::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TZRLCustomControl::MouseDown(AButton, AShift, X, Y);
  if (AButton != mbLeft) return;
  const TPoint p(X, Y);
  FDragCapturePoint = p;
  // Moves are measured from this start crop and point and not from the previous step, so rounding
  // and clamping do not add up during a drag.
  FDragCaptureRect = FImageCrop;
  UpdateHitTest(p);
  // UpdateHitTest has to run first, as the mode comes from FHitTest. A press outside the picture
  // starts no drag.
  FDragMode = FDisplayImageRect.Contains(p) ? DragModeOf(FHitTest, AShift) : dmNone;
}

void TZRLSubImageSelector::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  TZRLCustomControl::MouseMove(AShift, X, Y);
  if (!AShift.Contains(ssLeft)) {
    // Also ends a drag whose button release was not seen. While a drag runs, FHitTest is left
    // alone, so the dragged element stays hatched.
    FDragMode = dmNone;
    UpdateHitTest(TPoint(X, Y));
    UpdateCursor();
    return;
  }
  // DragRect divides by these sizes.
  if (FDragMode == dmNone || FDisplayImageRect.IsEmpty() || FImageSize.cx <= 0 || FImageSize.cy <= 0) return;
  SetImageCropF(DragRect(AShift, TPoint(X, Y)));
}

// Computes the crop for pointer position P from the drag's start: apply the mode, square if asked,
// bring the size within limits, then shift back into the picture. Pointer distances are converted
// to image pixels: an image 800 wide shown 400 wide turns 20 pixels into 40.
TRectF TZRLSubImageSelector::DragRect(TShiftState AShift, const TPoint& P) const {
  const TRect& display = FDisplayImageRect;
  const float imageWidth = static_cast<float>(FImageSize.cx);
  const float imageHeight = static_cast<float>(FImageSize.cy);
  // A pointer beyond the picture counts as on its edge. The right and bottom are included, so a
  // crop can reach the image's last pixel.
  const TPoint at(std::clamp(P.X, display.Left, display.Right), std::clamp(P.Y, display.Top, display.Bottom));
  const float dx = static_cast<float>(at.X - FDragCapturePoint.X) * imageWidth / static_cast<float>(display.Width());
  const float dy = static_cast<float>(at.Y - FDragCapturePoint.Y) * imageHeight / static_cast<float>(display.Height());
  const TRectF& from = FDragCaptureRect;
  TRectF r = from;
  // These stop at the picture's edge but not at the opposite side of the crop, so the width or
  // height may come out negative here; the minimum below corrects that.
  const auto moveLeft = [&] { r.Left = std::max(0.0f, from.Left + dx); };
  const auto moveTop = [&] { r.Top = std::max(0.0f, from.Top + dy); };
  const auto moveRight = [&] { r.Right = std::min(imageWidth, from.Right + dx); };
  const auto moveBottom = [&] { r.Bottom = std::min(imageHeight, from.Bottom + dy); };
  switch (FDragMode) {
    case dmNone: break;
    // Not limited here, so the size is kept; the shift at the end brings it back. In an image 800
    // wide, 700 to 800 moved by 40 becomes 740 to 840, then 700 to 800 again.
    case dmMove: r = TRectF{from.Left + dx, from.Top + dy, from.Right + dx, from.Bottom + dy}; break;
    case dmDrawNew: {
      const float k = static_cast<float>(display.Width()) / imageWidth;
      // Taking the smaller and the larger coordinate lets the user draw in any direction. At a
      // factor of 0.5, a drag from 50 back to 30 gives 60 to 100 in image pixels.
      const float left = static_cast<float>(std::min(FDragCapturePoint.X, at.X) - display.Left);
      const float top = static_cast<float>(std::min(FDragCapturePoint.Y, at.Y) - display.Top);
      const float right = static_cast<float>(std::max(FDragCapturePoint.X, at.X) - display.Left);
      const float bottom = static_cast<float>(std::max(FDragCapturePoint.Y, at.Y) - display.Top);
      r = TRectF{left / k, top / k, right / k, bottom / k};
      break;
    }
    case dmResizeLeft: moveLeft(); break;
    case dmResizeTop: moveTop(); break;
    case dmResizeRight: moveRight(); break;
    case dmResizeBottom: moveBottom(); break;
    case dmResizeCornerLeftTop: moveLeft(), moveTop(); break;
    case dmResizeCornerRightTop: moveRight(), moveTop(); break;
    case dmResizeCornerLeftBottom: moveLeft(), moveBottom(); break;
    case dmResizeCornerRightBottom: moveRight(), moveBottom(); break;
  }
  // Sizes from here on keep the top-left corner.
  float width = r.Width();
  float height = r.Height();
  if (AShift.Contains(ssShift) || AShift.Contains(ssCtrl) || AShift.Contains(ssAlt)) {
    // The shorter side wins: 60 x 40 becomes 40 x 40.
    height = std::min(width, height);
    width = height;
  }
  const float minimum = static_cast<float>(kMinimumCropSize);
  // The image size is applied last, so it beats the minimum: an image 6 pixels high gets a crop 6
  // high, not 10.
  height = std::min(std::max(height, minimum), imageHeight);
  width = std::min(std::max(width, minimum), imageWidth);
  // Dragging the left edge from 100 to 250 with the right at 200 gives a width of -50, raised to
  // 10, so the crop becomes 250 to 260.
  r.Right = r.Left + width;
  r.Bottom = r.Top + height;
  // Back into the picture.
  const auto offset = [&r](float ADX, float ADY) {
    r = TRectF{r.Left + ADX, r.Top + ADY, r.Right + ADX, r.Bottom + ADY};
  };
  // The size already fits the image, so at most one shift per axis takes effect. A new crop at 795
  // to 805 in an image 800 wide moves to 790 to 800.
  if (r.Top < 0) offset(0, -r.Top);
  if (r.Bottom > imageHeight) offset(0, imageHeight - r.Bottom);
  if (r.Left < 0) offset(-r.Left, 0);
  if (r.Right > imageWidth) offset(imageWidth - r.Right, 0);
  return r;
}

void TZRLSubImageSelector::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  // Releasing another button leaves a left-button drag running.
  if (AButton == mbLeft) FDragMode = dmNone;
  TZRLCustomControl::MouseUp(AButton, AShift, X, Y);
}

// LParam is the window that gains the capture; when it is this control itself, the drag goes on.
void TZRLSubImageSelector::WMCaptureChanged(TMessage& AMessage) {
  // Without the capture the drag cannot be followed to its end.
  if (reinterpret_cast<HWND>(AMessage.LParam) != Handle()) FDragMode = dmNone;
  TZRLCustomControl::WMCaptureChanged(AMessage);
}

void TZRLSubImageSelector::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TZRLCustomControl::KeyDown(AKey, AShift);
  // Set around the crop change so an OnChanged handler can tell a key from the pointer; the scope
  // guard clears it even if the handler throws.
  FIsKeyboardAction = true;
  TScopeExit done([this] { FIsKeyboardAction = false; });
  // Starts from the rounded crop, so the first key press after a drag also snaps it to whole
  // pixels: 10.4 moved right becomes 11.
  const TRect crop = ImageCrop();
  switch (AKey) {
    case VK_LEFT:
      // The edge test keeps the size. Without it, a crop of 0 to 50 moved left would be clamped to
      // 0 to 49 and lose a pixel with each press.
      if (crop.Left > 0) SetImageCrop(zrRectOffset(crop, -1, 0));
      break;
    case VK_UP:
      if (crop.Top > 0) SetImageCrop(zrRectOffset(crop, 0, -1));
      break;
    case VK_RIGHT:
      if (crop.Right < FImageSize.cx) SetImageCrop(zrRectOffset(crop, 1, 0));
      break;
    case VK_DOWN:
      if (crop.Bottom < FImageSize.cy) SetImageCrop(zrRectOffset(crop, 0, 1));
      break;
    default: break;
  }
}
