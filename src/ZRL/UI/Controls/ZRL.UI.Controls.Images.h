#pragma once
// The selection frame: the geometry of a rectangle with a frame line and eight resize handles, what
// lies under a point and how it is painted (inverted, the element under the pointer hatched). The
// sub-image selector: a control that shows a picture its owner paints and lets the user pick a crop
// of it with such a frame, by mouse and arrow keys.

#include <array>
#include <cstdint>

#include "Platform/Controls/Controls.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Sets.h"
#include "Platform/System/TypeInfo.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"

// What lies under a point. sfeFrame to sfeCornerRightBottom are the frame's elements, each with a
// region of its own; sfeNone (outside) and sfeClient (inside) have none.
enum TZRLSelectionFrameHitTestCode : uint8_t {
  sfeNone,
  sfeClient,
  sfeFrame,
  sfeLeft,
  sfeTop,
  sfeRight,
  sfeBottom,
  sfeCornerLeftTop,
  sfeCornerRightTop,
  sfeCornerLeftBottom,
  sfeCornerRightBottom
};
ZRL_DECLARE_TYPE_INFO(TZRLSelectionFrameHitTestCode);
// One of sfeFrame to sfeCornerRightBottom.
using TZRLSelectionFrameElement = TZRLSelectionFrameHitTestCode;
inline constexpr TZRLSelectionFrameElement sfeFirstElement = sfeFrame;
inline constexpr TZRLSelectionFrameElement sfeLastElement = sfeCornerRightBottom;
using TZRLSelectionFrameElements = TSet<TZRLSelectionFrameHitTestCode, 16>;
// Every element: stored as 2044.
inline constexpr TZRLSelectionFrameElements zrAllSelectionFrameElements{
    sfeFrame,         sfeLeft,           sfeTop,
    sfeRight,         sfeBottom,         sfeCornerLeftTop,
    sfeCornerRightTop, sfeCornerLeftBottom, sfeCornerRightBottom};

// Inside: the frame line is the bounds' outermost pixel ring. Outside: the bounds are a selected
// control's grown by CalculateBounds, and the line is the control's outermost ring.
enum TZRLSelectionFrameHandleAlignment : uint8_t { sfhaInside, sfhaOutside };
ZRL_DECLARE_TYPE_INFO(TZRLSelectionFrameHandleAlignment);

enum TZRLSubImageSelectorDragMode : uint8_t {
  dmNone,
  dmMove,
  dmDrawNew,
  dmResizeLeft,
  dmResizeTop,
  dmResizeRight,
  dmResizeBottom,
  dmResizeCornerLeftTop,
  dmResizeCornerRightTop,
  dmResizeCornerLeftBottom,
  dmResizeCornerRightBottom
};
ZRL_DECLARE_TYPE_INFO(TZRLSubImageSelectorDragMode);

// The geometry of a selection rectangle: one region per element, computed for given bounds and
// scale. Lengths are 96-DPI pixels scaled one by one: the frame band 3, the line 1, the side handles
// at most 16 long, the handles at most 12 thick.
class TZRLSelectionFrame : public TZRLUnknownObject {
  ZRL_CLASS(TZRLSelectionFrame, TZRLUnknownObject)

 public:
  TZRLSelectionFrame();
  ~TZRLSelectionFrame() override;

  // Sets Bounds and builds every element's region again.
  void Calculate(const TRect& ABounds, const TZRLScaleFactor* AScaleFactor);
  // The bounds to pass to Calculate for a selected control: AControlBounds as they are when the
  // handles sit inside, grown on every side by 3 - 1 pixels (each scaled on its own) outside.
  TRect CalculateBounds(const TRect& AControlBounds, const TZRLScaleFactor* AScaleFactor) const;
  // Outside Bounds grown by the frame band: sfeNone. Then the regions, corners first, the sides in
  // the order bottom, right, top, left, then the frame line. Else sfeClient inside the band, and
  // sfeFrame on it.
  TZRLSelectionFrameHitTestCode CalculateHitTest(const TPoint& P) const;
  // Inverts the band (the frame size wide, inside Bounds) where each element's region lies, and
  // hatches ASelectedElement's instead, in 1-pixel cells of white and black, black at the top left.
  // DC's state is as it was afterwards.
  void Draw(HDC DC, TZRLSelectionFrameHitTestCode ASelectedElement);

  TZRLSelectionFrameElements AllowedElements() const noexcept { return FAllowedElements; }
  // Takes effect at the next Calculate. sfeNone and sfeClient are never elements.
  void SetAllowedElements(TZRLSelectionFrameElements AValue) noexcept;
  const TRect& Bounds() const noexcept { return FBounds; }
  // The band's width at the last Calculate.
  int32_t FrameSize() const noexcept { return FFrameSize; }
  TZRLSelectionFrameHandleAlignment HandleAlignment() const noexcept { return FHandleAlignment; }
  void SetHandleAlignment(TZRLSelectionFrameHandleAlignment AValue) noexcept { FHandleAlignment = AValue; }
  // The element's region (empty when it is not allowed or has no room).
  TZRLRegion* Element(TZRLSelectionFrameElement AElement) const;

 private:
  static constexpr int32_t kElementCount = sfeLastElement - sfeFirstElement + 1;

  TZRLSelectionFrameElements FAllowedElements = zrAllSelectionFrameElements;
  TRect FBounds;
  std::array<TOwned<TZRLRegion>, kElementCount> FElements;
  int32_t FFrameSize = 3;
  TZRLSelectionFrameHandleAlignment FHandleAlignment = sfhaInside;
};

// Sender, the canvas and where the picture is to be drawn (the display rectangle).
using TZRLSubImageSelectorPaintEvent = TMethod<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect)>;

// Shows a picture of ImageSize pixels, which its owner paints in OnPaint, reduced to fit the client
// area and centred, and a crop of it in image pixels. Outside the crop the picture is darkened; the
// crop's frame is inverted. The pointer moves the crop, draws a new one or drags an edge or a
// corner; the arrow keys move it one image pixel.
class TZRLSubImageSelector : public TZRLCustomControl {
  ZRL_CLASS(TZRLSubImageSelector, TZRLCustomControl)
  ZRL_PUBLISHED(TZRLSubImageSelector)

 public:
  // The smallest crop the pointer can make, in image pixels.
  static constexpr int32_t kMinimumCropSize = 10;

  explicit TZRLSubImageSelector(TComponent* AOwner);
  ~TZRLSubImageSelector() override;

  const TSize& ImageSize() const noexcept { return FImageSize; }
  // A new size makes the crop the largest square at the top left.
  void SetImageSize(const TSize& AValue);
  // The crop rounded to whole image pixels.
  TRect ImageCrop() const;
  // Through the crop rule: each side clamped into the image, then OnChanged.
  void SetImageCrop(const TRect& AValue);
  // Where the picture is shown, in client coordinates.
  const TRect& DisplayImageRect() const noexcept { return FDisplayImageRect; }
  // True while a key moves the crop.
  bool IsKeyboardAction() const noexcept { return FIsKeyboardAction; }
  // The element under the pointer, as last seen.
  TZRLSelectionFrameHitTestCode HitTest() const noexcept { return FHitTest; }
  TZRLSelectionFrame* Selection() const noexcept { return FSelection.get(); }

  // The cursor of the drag a press at P would start (crCross outside the picture too).
  TControlCursor GetCursor(const TPoint& P) override;
  TZRLBackgroundStyle GetBackgroundStyle() override { return bsTransparent; }
  // The pointer gone, no element stays marked as under it.
  void MouseLeave() override;
  void WndProc(TMessage& AMessage) override;

  TNotifyEvent OnChanged;
  TZRLSubImageSelectorPaintEvent OnPaint;

  // The drag a press on AHitTest starts with AShift held, and the cursor that shows it.
  static TZRLSubImageSelectorDragMode DragModeOf(TZRLSelectionFrameHitTestCode AHitTest, TShiftState AShift) noexcept;
  static TControlCursor CursorOf(TZRLSubImageSelectorDragMode AMode) noexcept;

 protected:
  void BoundsChanged() override;
  void SetTargetDPI(int32_t AValue) override;
  void Paint() override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void WMCaptureChanged(TMessage& AMessage) override;

 private:
  void CalculateLayout();
  // The crop rule.
  void SetImageCropF(const TRectF& AValue);
  TRectF DragRect(TShiftState AShift, const TPoint& P) const;
  void UpdateHitTest(const TPoint& P);

  TRect FDisplayImageRect;
  TPoint FDragCapturePoint;
  TRectF FDragCaptureRect;
  TZRLSubImageSelectorDragMode FDragMode = dmNone;
  TZRLSelectionFrameHitTestCode FHitTest = sfeNone;
  TRectF FImageCrop;
  TSize FImageSize;
  bool FIsKeyboardAction = false;
  TOwned<TZRLSelectionFrame> FSelection;
};
