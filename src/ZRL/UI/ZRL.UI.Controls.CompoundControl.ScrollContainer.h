#pragma once
// The root view info of a compound control whose content can outgrow it (the tree list, the scroll
// box, the formatted label, the design desktop): a content size and a viewport (the scroll offset),
// a horizontal and a vertical scroll bar drawn inside the control with the size-grip corner between
// them, and scrolling by the bars, by scroll codes and by the wheel. The bars are view infos of the
// compound control (no windows), drawn with the sub-class's scroll-box style; their arithmetic is in
// ZRL.UI.Controls.CompoundControl.ScrollGeometry.h.
//
// A bar that appears or vanishes changes the client area, so the container lays itself out once
// more whenever the set of visible bars changes (at most twice more for one change: a content whose
// size swings with the client area could otherwise make the bars come and go for ever).
//
// Threads: the main thread only; the bars' repeat timers and fades tick on it.

#include <cstdint>

#include "Platform/Controls/StdCtrls.h"
#include "Platform/System/Sets.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/UI/ZRL.UI.Animation.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.ScrollGeometry.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"
#include "ZRL/UI/ZRL.UI.Controls.ScrollBar.h"

using TZRLVisibleScrollBars = TSet<TScrollBarKind, 8>;
// A bar asks its owner to scroll to APosition.
using TZRLScrollBarPositionEvent = TMethod<void(TObject* Sender, int32_t APosition)>;

class TZRLCompoundControlSubClassScrollBarViewInfo;

// ---- The parts of a bar --------------------------------------------------------------------------

// A line button or the thumb: pressed while it is the controller's pressed object, hovered while it
// is the hovered one; drawn disabled while the content is; from hover back to normal it fades.
class TZRLCompoundControlSubClassScrollBarPartViewInfo : public TZRLCompoundControlSubClassCustomViewInfo,
                                                         public virtual IZRLHotTrackObject,
                                                         public virtual IZRLPressableObject,
                                                         public virtual IZRLAnimateControl {
  ZRL_CLASS(TZRLCompoundControlSubClassScrollBarPartViewInfo, TZRLCompoundControlSubClassCustomViewInfo)

 public:
  TZRLCompoundControlSubClassScrollBarPartViewInfo(TZRLCompoundControlSubClassScrollBarViewInfo* AOwner,
                                                   TZRLScrollBarPart APart);
  // A running fade holds the part: the bar ends it before the part goes.
  void EndAnimations();

  // The bar's owner hears that the bar should stand at APosition.
  void Scroll(int32_t APosition);
  // The state the controller's pressed and hovered objects give; a change repaints the part.
  void UpdateState();

  // IZRLHotTrackObject
  void Enter() override { UpdateState(); }
  void Leave() override { UpdateState(); }
  // IZRLPressableObject
  void MouseDown(TMouseButton AButton, TShiftState AShift, TZRLHitTestInfo* AHitTestInfo) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, TZRLHitTestInfo* AHitTestInfo) override;
  // IZRLAnimateControl: every frame of a fade repaints the part.
  void Invalidate() override { TZRLCompoundControlSubClassCustomViewInfo::Invalidate(); }

  TZRLCompoundControlSubClassScrollBarViewInfo* Owner() const noexcept { return FOwner; }
  TZRLScrollBarPart Part() const noexcept { return FPart; }
  TZRLButtonState State() const noexcept { return FState; }

 protected:
  // The part is the hit object, in a scroll-bar area.
  void DoCalculateHitTest(TZRLHitTestInfo* AInfo) override;
  // Its fade, else the style's picture of the part in its state (disabled while the content is).
  void DoDraw(TCanvas* ACanvas) override;

 private:
  TZRLButtonState CalculateState() const;
  void Fade(TZRLButtonState AFrom, TZRLButtonState ATo);

  TZRLCompoundControlSubClassScrollBarViewInfo* FOwner;
  TZRLScrollBarPart FPart;
  TZRLButtonState FState = absNormal;
};

// A line button: a left press scrolls a line at once, again after 400 ms and then every 60 ms until
// the release.
class TZRLCompoundControlSubClassScrollBarButtonViewInfo : public TZRLCompoundControlSubClassScrollBarPartViewInfo {
  ZRL_CLASS(TZRLCompoundControlSubClassScrollBarButtonViewInfo, TZRLCompoundControlSubClassScrollBarPartViewInfo)

 public:
  using TZRLCompoundControlSubClassScrollBarPartViewInfo::TZRLCompoundControlSubClassScrollBarPartViewInfo;
  void BeforeDestruction() override;

  void MouseDown(TMouseButton AButton, TShiftState AShift, TZRLHitTestInfo* AHitTestInfo) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, TZRLHitTestInfo* AHitTestInfo) override;

  TZRLTimer* RepeatTimer() const noexcept { return FRepeatTimer.get(); }

 private:
  void ScrollLine();
  // A release the control never saw (the button came up elsewhere) ends the repeat too.
  void RepeatTimerHandler(TObject* Sender);

  TOwned<TZRLTimer> FRepeatTimer;
};

// The thumb, dragged inside the control.
class TZRLCompoundControlSubClassScrollBarThumbnailViewInfo : public TZRLCompoundControlSubClassScrollBarPartViewInfo,
                                                              public virtual IZRLDraggableObject {
  ZRL_CLASS(TZRLCompoundControlSubClassScrollBarThumbnailViewInfo, TZRLCompoundControlSubClassScrollBarPartViewInfo)

 public:
  using TZRLCompoundControlSubClassScrollBarPartViewInfo::TZRLCompoundControlSubClassScrollBarPartViewInfo;

  TOwned<TZRLCompoundControlSubClassDragObject> CreateDragObject(TZRLHitTestInfo* AHitTestInfo) override;
};

// One drag of the thumb: the content follows the thumb; farther than 120 pixels from the bar the
// thumb and the content go back to where the drag began, and come along again when the pointer
// returns; a cancelled drag goes back too.
class TZRLCompoundControlSubClassScrollBarThumbnailDragObject : public TZRLCompoundControlSubClassDragObject {
  ZRL_CLASS(TZRLCompoundControlSubClassScrollBarThumbnailDragObject, TZRLCompoundControlSubClassDragObject)

 public:
  explicit TZRLCompoundControlSubClassScrollBarThumbnailDragObject(
      TZRLCompoundControlSubClassScrollBarThumbnailViewInfo* AOwner);

  // Keeps the thumb's place and the position.
  bool DragStart() override;
  void DragMove(const TPoint& P, int32_t& ADeltaX, int32_t& ADeltaY) override;
  void DragFinished(bool ACanceled) override;

  TZRLCompoundControlSubClassScrollBarThumbnailViewInfo* Owner() const noexcept { return FOwner.get(); }

 private:
  TZRLWeak<TZRLCompoundControlSubClassScrollBarThumbnailViewInfo> FOwner;
  TRect FSavedBounds;
  int32_t FSavedPosition = 0;
};

// ---- A bar ---------------------------------------------------------------------------------------

// Its parts are children made in this order: the line-down button, the line-up button, the thumb.
// A press on the track pages toward the pointer, at once, after 400 ms and then every 60 ms, and
// stops once the thumb reaches the pointer; with Shift, or with the middle button, the thumb jumps
// so that its centre lies under the pointer.
class TZRLCompoundControlSubClassScrollBarViewInfo : public TZRLCompoundControlSubClassContainerViewInfo,
                                                     public virtual IZRLPressableObject {
  ZRL_CLASS(TZRLCompoundControlSubClassScrollBarViewInfo, TZRLCompoundControlSubClassContainerViewInfo)

 public:
  static constexpr uint32_t kFirstRepeat = 400;
  static constexpr uint32_t kRepeat = 60;
  // How far beyond the bar a thumb drag may go before the thumb goes back.
  static constexpr int32_t kSnapBackDistance = 120;

  TZRLCompoundControlSubClassScrollBarViewInfo(TZRLCompoundControlSubClass* ASubClass, TScrollBarKind AKind);
  ~TZRLCompoundControlSubClassScrollBarViewInfo() override;
  // The parts.
  void AfterConstruction() override;
  // The repeat stops and the parts' fades end before the parts go.
  void BeforeDestruction() override;

  // The style's answer for the bar's kind.
  virtual bool IsThumbResizable();
  // The thickness across the bar: its background picture's, or 0 while the bar is hidden.
  int32_t MeasureSize();
  // Keeps AInfo (a thumb that keeps its picture's length folds the page into the range), shows the
  // bar while it can scroll, and lays it out again.
  void SetParams(const ZRLScrollContainer::TZRLScrollInfo& AInfo);
  // Moves the thumb by ADelta along the bar, held in the track area; the owner scrolls to the
  // position the new place stands for and the thumb stays where it was put. Answers the distance
  // moved.
  int32_t MoveThumb(int32_t ADelta);

  // IZRLPressableObject: a press on the track, and its release.
  void MouseDown(TMouseButton AButton, TShiftState AShift, TZRLHitTestInfo* AHitTestInfo) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, TZRLHitTestInfo* AHitTestInfo) override;

  TScrollBarKind Kind() const noexcept { return FKind; }
  int32_t PageSizeInPixels() const noexcept { return FPageSizeInPixels; }
  const ZRLScrollContainer::TZRLScrollInfo& ScrollInfo() const noexcept { return FScrollInfo; }
  TZRLTimer* RepeatTimer() const noexcept { return FRepeatTimer.get(); }
  const TRect& ThumbExtends() const noexcept { return FThumbExtends; }
  const TRect& TrackArea() const noexcept { return FTrackArea; }
  bool Visible() const noexcept { return FVisible; }
  TZRLCompoundControlSubClassScrollBarButtonViewInfo* LineDown() const;
  TZRLCompoundControlSubClassScrollBarButtonViewInfo* LineUp() const;
  TZRLCompoundControlSubClassScrollBarThumbnailViewInfo* Thumbnail() const;
  // The thumb's rectangle without the reach of its picture.
  TRect ThumbRect() const;
  TZRLStyleScrollBox* Style() const;

  TZRLScrollBarPositionEvent OnScroll;

 protected:
  // The parts' places, while the bar shows and has its three parts.
  void CalculateSubCells(TZRLCompoundControlChanges AChanges) override;
  // The bar (or a part) is the hit object, in a scroll-bar area.
  void DoCalculateHitTest(TZRLHitTestInfo* AInfo) override;
  // The background, then the parts.
  void DoDraw(TCanvas* ACanvas) override;
  void RecreateSubCells() override;

 private:
  TZRLScrollBarMetrics Metrics();
  // One page step toward the pointer, while the bar is still the hit object and the pointer still
  // lies on the side the press began on.
  void TrackStep();
  void RepeatTimerHandler(TObject* Sender);
  void StopRepeat();

  TScrollBarKind FKind;
  int32_t FPageSizeInPixels = 0;
  ZRLScrollContainer::TZRLScrollInfo FScrollInfo;
  TOwned<TZRLTimer> FRepeatTimer;
  int32_t FRepeatStep = 0;  // the first step's direction and size
  TRect FThumbExtends;
  TRect FTrackArea;
  bool FVisible = false;
};

// ---- The container -------------------------------------------------------------------------------

class TZRLCompoundControlSubClassScrollContainerViewInfo : public TZRLCompoundControlSubClassContainerViewInfo {
  ZRL_CLASS(TZRLCompoundControlSubClassScrollContainerViewInfo, TZRLCompoundControlSubClassContainerViewInfo)

 public:
  explicit TZRLCompoundControlSubClassScrollContainerViewInfo(TZRLCompoundControlSubClass* ASubClass);
  ~TZRLCompoundControlSubClassScrollContainerViewInfo() override;
  // Both bars (CreateScrollBar), the horizontal one first; each moves its viewport coordinate.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // As any container; then the content's layout on a layout or structure change, and the bars on
  // a viewport, layout or structure change.
  void Calculate(const TRect& R, TZRLCompoundControlChanges AChanges) override;
  // The horizontal bar, the vertical bar, then the content.
  bool CalculateHitTest(TZRLHitTestInfo* AInfo) override;

  // The direction's information from the content size, the client area and the viewport; False
  // when the content does not outgrow the client area.
  virtual bool GetScrollInfo(TScrollBarKind AKind, ZRLScrollContainer::TZRLScrollInfo& AInfo);
  // A line or a page back or on, the top or the bottom; other codes leave the viewport.
  void ScrollHorizontally(TScrollCode AScrollCode);
  void ScrollVertically(TScrollCode AScrollCode);
  // A line per wheel line (TZRLMouseWheel::GetScrollLines): across with Shift, else up or down.
  void ScrollByMouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift);

  TZRLCompoundControlSubClassScrollBarViewInfo* ScrollBarHorz() const noexcept { return FScrollBarHorz.get(); }
  TZRLCompoundControlSubClassScrollBarViewInfo* ScrollBarVert() const noexcept { return FScrollBarVert.get(); }
  const TRect& SizeGripArea() const noexcept { return FSizeGripArea; }
  // Bounds without the visible bars.
  const TRect& ClientBounds() const noexcept { return FClientBounds; }
  const TSize& ContentSize() const noexcept { return FContentSize; }
  int32_t ViewportX() const noexcept { return FViewportX; }
  // Held within 0 .. content width - client width (that bound first); a change scrolls the content.
  void SetViewportX(int32_t AValue);
  int32_t ViewportY() const noexcept { return FViewportY; }
  void SetViewportY(int32_t AValue);
  TPoint Viewport() const noexcept { return TPoint(FViewportX, FViewportY); }
  // X, then Y.
  void SetViewport(const TPoint& AValue);
  TZRLVisibleScrollBars VisibleScrollBars() const;

 protected:
  virtual TOwned<TZRLCompoundControlSubClassScrollBarViewInfo> CreateScrollBar(TScrollBarKind AKind);
  // Sets ContentSize and lays the content out in ClientBounds.
  virtual void CalculateContentLayout() = 0;
  // The bar's parameters from GetScrollInfo, or all zero when that is False.
  virtual void UpdateScrollBar(TZRLCompoundControlSubClassScrollBarViewInfo* ABar);
  // The viewport moved by the deltas: a viewport change of the sub-class, shown at once.
  // Descendants move child windows or repaint everything.
  virtual void ContentScrolled(int32_t ADeltaX, int32_t ADeltaY);
  // Both bars, then the viewport held in its new bounds; a change of the visible bars lays the
  // container out once more (also when the update raised).
  virtual void UpdateScrollBars();
  // The bars' places, the size grip between them, and ClientBounds.
  void CalculateSubCells(TZRLCompoundControlChanges AChanges) override;
  // The content clipped to Bounds, the size grip, the horizontal bar, the vertical bar.
  void DoDraw(TCanvas* ACanvas) override;
  void RecreateSubCells() override {}

  void SetContentSize(const TSize& AValue) noexcept { FContentSize = AValue; }

 private:
  // Both bars may appear one after the other.
  static constexpr int32_t kMaxPassesAgain = 2;

  // One more layout pass for a changed set of visible bars.
  void CalculateAgain();
  void HorzScroll(TObject* /*Sender*/, int32_t APosition) { SetViewportX(APosition); }
  void VertScroll(TObject* /*Sender*/, int32_t APosition) { SetViewportY(APosition); }

  TOwned<TZRLCompoundControlSubClassScrollBarViewInfo> FScrollBarHorz;
  TOwned<TZRLCompoundControlSubClassScrollBarViewInfo> FScrollBarVert;
  TRect FSizeGripArea;
  int32_t FViewportX = 0;
  int32_t FViewportY = 0;
  TRect FClientBounds;
  TSize FContentSize;
  int32_t FCalculatingAgain = 0;
};
