#pragma once
// The skinned scroll bar: the scroll-box style every scroll bar of the library draws with (the
// stand-alone bar here, the scroll containers', the scroll box's and the memo's size grip), and a
// non-windowed scroll bar made of a view info (geometry and drawing), its items (the two buttons and
// the thumb, each fading out of its hover look) and a controller (the mouse, the auto-repeat of the
// buttons and page areas, and dragging the thumb).
//
// Geometry, along the bar: the line-up button at the near end, the line-down button at the far
// end, the track between them, and the thumb on the track; the page areas lie between the thumb and
// the buttons. A resizable thumb is as long as the page's share of the range (at least the thumb
// texture's length); a fixed one (a thumb texture that is centred and has no margins) keeps the
// texture's length, and the page is folded into the range.

#include <cstdint>

#include "Platform/Controls/StdCtrls.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Interfaces.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/UI/ZRL.UI.Animation.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

struct TZRLScrollInfo {
  int32_t Max = 0;
  int32_t Min = 0;
  int32_t Page = 0;
  int32_t Position = 0;

  friend bool operator==(const TZRLScrollInfo&, const TZRLScrollInfo&) = default;
};

enum TZRLScrollBarPart : uint8_t { sbpNone, sbpLineUp, sbpLineDown, sbpThumbnail, sbpPageUp, sbpPageDown };
ZRL_DECLARE_TYPE_INFO(TZRLScrollBarPart);

// ---- The style ----------------------------------------------------------------------------------

// The textures of every skinned scroll bar. The buttons texture holds the line-up button in the
// states normal, hover, pressed and disabled, then the line-down button in the same four; the thumb
// texture one frame per state; the background one frame.
class TZRLStyleScrollBox : public TZRLStyle {
  ZRL_CLASS(TZRLStyleScrollBox, TZRLStyle)
  ZRL_PUBLISHED(TZRLStyleScrollBox)

 public:
  using TZRLStyle::TZRLStyle;

  TZRLResourceTexture* TextureBackgroundHorz() { return GetTexture(0); }
  TZRLResourceTexture* TextureBackgroundVert() { return GetTexture(1); }
  TZRLResourceTexture* TextureButtonsHorz() { return GetTexture(2); }
  TZRLResourceTexture* TextureButtonsVert() { return GetTexture(3); }
  TZRLResourceTexture* TextureThumbHorz() { return GetTexture(4); }
  TZRLResourceTexture* TextureThumbVert() { return GetTexture(5); }
  TZRLResourceTexture* TextureSizeGripArea() { return GetTexture(6); }

  TZRLResourceTexture* GetTextureBackground(TScrollBarKind AKind) { return GetTexture(AKind == sbHorizontal ? 0 : 1); }
  TZRLResourceTexture* GetTextureButtons(TScrollBarKind AKind) { return GetTexture(AKind == sbHorizontal ? 2 : 3); }
  TZRLResourceTexture* GetTextureThumb(TScrollBarKind AKind) { return GetTexture(AKind == sbHorizontal ? 4 : 5); }

  void DrawBackground(HDC DC, const TRect& R, TScrollBarKind AKind);
  // The buttons and the thumb in a state; the page areas draw nothing.
  void DrawPart(HDC DC, const TRect& R, TScrollBarKind AKind, TZRLButtonState AState, TZRLScrollBarPart APart);
  // Nothing for an empty R.
  void DrawSizeGripArea(HDC DC, const TRect& R);
  // False for a thumb texture that is centred and has no margins: such a thumb keeps its length.
  bool IsThumbResizable(TScrollBarKind AKind);

 protected:
  void InitializeResources() override;
};

// ---- What the view info asks of its owner ---------------------------------------------------------

class IZRLScrollBar : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLScrollBar, "{1C60D02A-9DA5-41B9-A616-C57075B728F9}")
 public:
  virtual bool AllowFading() = 0;
  // The pointer in the bar's coordinates.
  virtual void CalcCursorPos(TPoint& P) = 0;
  virtual int32_t GetButtonDownSize() = 0;
  virtual int32_t GetButtonUpSize() = 0;
  virtual bool GetEnabled() = 0;
  // The thickness across the bar.
  virtual int32_t GetScrollBarSize() = 0;
  // Room drawn around the thumb that also takes the mouse.
  virtual void GetThumbnailMargins(TRect& R) = 0;
  virtual bool IsThumbResizable() = 0;
  // The thumb's minimum length, or its length when it is not resizable.
  virtual int32_t GetThumbnailSize() = 0;
  // Whether the owner holds the mouse capture.
  virtual bool IsCaptured() = 0;
  virtual void DrawBackground(TCanvas* ACanvas, const TRect& R) = 0;
  virtual void DrawPart(TCanvas* ACanvas, const TRect& R, TZRLButtonState AState, TZRLScrollBarPart APart) = 0;
  virtual void InvalidateRect(const TRect& R, bool AUpdateNow) = 0;
  // The owner hears of a scroll step and may change the position it goes to.
  virtual void Scroll(TScrollCode ACode, int32_t& APosition) = 0;
};

// ---- The view info ------------------------------------------------------------------------------

class TZRLScrollBarViewInfo;

// A button or the thumb: its place, its state, and the fade out of its hover look.
class TZRLScrollBarViewInfoItem : public TZRLUnknownObject, public virtual IZRLAnimateControl {
  ZRL_CLASS(TZRLScrollBarViewInfoItem, TZRLUnknownObject)

 public:
  TZRLScrollBarViewInfoItem(TZRLScrollBarViewInfo* AOwner, TZRLScrollBarPart APart);
  // A running fade holds the item: the view info ends it before the item goes.
  void EndAnimations();

  // Its running fade, else the owner's picture of the part.
  void Draw(TCanvas* ACanvas);
  // The owner repaints the item's place.
  void Invalidate() override;
  // The state the owner's enabled state and hot and pressed parts give; a change repaints, and
  // from hover to normal it fades.
  void UpdateState();

  const TRect& Bounds() const noexcept { return FBounds; }
  void SetBounds(const TRect& AValue) noexcept { FBounds = AValue; }
  TZRLScrollBarViewInfo* Owner() const noexcept { return FOwner; }
  TZRLScrollBarPart Part() const noexcept { return FPart; }
  TZRLButtonState State() const noexcept { return FState; }

 private:
  TZRLButtonState CalculateState() const;
  void Fade(TZRLButtonState AFrom, TZRLButtonState ATo);

  TRect FBounds;
  TZRLScrollBarViewInfo* FOwner;
  TZRLScrollBarPart FPart;
  TZRLButtonState FState = absNormal;
};

class TZRLScrollBarViewInfo : public TZRLUnknownObject, public virtual IZRLObjectLinksSupport {
  ZRL_CLASS(TZRLScrollBarViewInfo, TZRLUnknownObject)

 public:
  // Pixels beyond the bar's bounds a thumb drag may wander before the thumb goes back.
  static constexpr int32_t kDragSnapDistance = 120;

  TZRLScrollBarViewInfo(IZRLScrollBar* AOwner, TScrollBarKind AKind);
  ~TZRLScrollBarViewInfo() override;
  // The items' fades end, and weak references to the view info are cleared: a scroll handler may
  // free the bar under a drag.
  void BeforeDestruction() override;

  // Lays the buttons and the thumb into ABounds and updates the items' states.
  virtual void Calculate(const TRect& ABounds);
  // Holds the thickness across the bar at the owner's bar size.
  virtual void CheckScrollBarSizes(int32_t& AWidth, int32_t& AHeight);
  // The part under P: the thumb (with the owner's margins around it) first, then the buttons, then
  // the page areas.
  virtual TZRLScrollBarPart HitTest(const TPoint& P);
  // Background, line-up and line-down buttons, thumb.
  void Draw(TCanvas* ACanvas);
  // Normalises and stores the values, lays the bar out again and repaints it when ARedraw is set and
  // anything changed; true when the position changed.
  bool SetScrollParams(int32_t AMin, int32_t AMax, int32_t APosition, int32_t APage, bool ARedraw);
  // Moves the thumb with the mouse from where the drag began; the position follows the thumb.
  virtual void DragThumbnail(int32_t X, int32_t Y, TPoint& ASavedThumbnailPos, TPoint& ADownMousePos);
  // The position the thumb's place stands for.
  int32_t PositionFromThumbnail();

  const TRect& Bounds() const noexcept { return FBounds; }
  TZRLScrollBarViewInfoItem* ButtonDown() const noexcept { return FButtonDown.get(); }
  TZRLScrollBarViewInfoItem* ButtonUp() const noexcept { return FButtonUp.get(); }
  TZRLScrollBarViewInfoItem* Thumbnail() const noexcept { return FThumbnail.get(); }
  TZRLScrollBarPart HotPart() const noexcept { return FHotPart; }
  void SetHotPart(TZRLScrollBarPart AValue);
  TZRLScrollBarPart PressedPart() const noexcept { return FPressedPart; }
  void SetPressedPart(TZRLScrollBarPart AValue);
  TScrollBarKind Kind() const noexcept { return FKind; }
  void SetKind(TScrollBarKind AValue);
  IZRLScrollBar* Owner() const noexcept { return FOwner; }
  TRect PageDownRect() const;
  TRect PageUpRect() const;
  const TZRLScrollInfo& ScrollInfo() const noexcept { return FScrollInfo; }
  // Only the position, as a thumb drag stores it: the thumb stays where the mouse put it.
  void SetPosition(int32_t AValue) noexcept { FScrollInfo.Position = AValue; }
  uint16_t SmallChange() const noexcept { return FSmallChange; }
  void SetSmallChange(uint16_t AValue) noexcept { FSmallChange = AValue; }
  int32_t ThumbnailSize() const noexcept { return FThumbnailSize; }
  // The track between the buttons, along the bar: where it starts and how long it is.
  int32_t TrackStart() const noexcept;
  int32_t TrackLength() const noexcept;

 protected:
  // ARange scaled by how far the thumb stands from the track's start over the room it can move in;
  // 0 when it has no room.
  virtual int32_t ThumbnailOffsetToValue(int32_t ARange);
  virtual void CalculateButtonDown(TRect& R);
  virtual void CalculateButtonUp(TRect& R);
  virtual void CalculateThumbnail(TRect& R);
  virtual void CalculateParts();

 private:
  bool IsHorizontal() const noexcept { return FKind == sbHorizontal; }
  // The coordinate along the bar.
  int32_t Along(const TPoint& P) const noexcept { return IsHorizontal() ? P.X : P.Y; }
  // R with its start along the bar at AStart and its length ALength, across the bar's thickness.
  TRect AlongBar(int32_t AStart, int32_t ALength) const noexcept;
  void UpdateItemStates();

  TRect FBounds;
  TOwned<TZRLScrollBarViewInfoItem> FButtonDown;
  TOwned<TZRLScrollBarViewInfoItem> FButtonUp;
  TZRLScrollBarPart FHotPart = sbpNone;
  TScrollBarKind FKind;
  IZRLScrollBar* FOwner;
  TZRLScrollBarPart FPressedPart = sbpNone;
  TZRLScrollInfo FScrollInfo{100, 0, 0, 0};
  uint16_t FSmallChange = 1;
  TOwned<TZRLScrollBarViewInfoItem> FThumbnail;
  int32_t FThumbnailSize = 0;
};

// ---- The controller -----------------------------------------------------------------------------

// The mouse on a scroll bar: a press on a button or a page area scrolls once and again after
// 400 ms, then every 60 ms while the pointer stays on it; a press on the thumb (or one with Shift,
// or with the middle button, anywhere) drags the thumb.
class TZRLScrollBarController : public TObject {
  ZRL_CLASS(TZRLScrollBarController, TObject)

 public:
  static constexpr uint32_t kFirstRepeat = 400;
  static constexpr uint32_t kRepeat = 60;

  explicit TZRLScrollBarController(TZRLScrollBarViewInfo* AViewInfo);
  ~TZRLScrollBarController() override;

  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y);
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y);
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y);
  void MouseEnter();
  void MouseLeave();
  // Ends a press: the repeat stops, a dragged thumb gives its position, and the owner hears the
  // end of the scrolling. Nothing while nothing is pressed.
  void Cancel();
  // One step by the code: clamped to the range, offered to the owner, clamped again; nothing when
  // the position stays. A track step stores the position only. False when the owner's handler
  // freed the bar, and with it this controller.
  bool Scroll(TScrollCode ACode);

  TZRLScrollBarViewInfo* ViewInfo() const noexcept { return FViewInfo; }
  TZRLTimer* Timer() const noexcept { return FTimer.get(); }

 private:
  void TimerHandler(TObject* Sender);
  bool IsRepeatingPart(TZRLScrollBarPart APart) const noexcept;
  void Invalidate(bool AUpdateNow);

  TPoint FDownMousePos;
  TPoint FSaveThumbnailPos;
  TOwned<TZRLTimer> FTimer;
  TZRLScrollBarViewInfo* FViewInfo;
};

// ---- The control --------------------------------------------------------------------------------

class TZRLScrollBar : public TZRLGraphicControl, public virtual IZRLScrollBar {
  ZRL_CLASS(TZRLScrollBar, TZRLGraphicControl)
  ZRL_PUBLISHED(TZRLScrollBar)

 public:
  static constexpr int32_t kDefaultWidth = 200;
  static constexpr int32_t kDefaultHeight = 20;

  explicit TZRLScrollBar(TComponent* AOwner);
  ~TZRLScrollBar() override;

  // The thickness across the bar is the background texture's, unless the bar is being read.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void AdjustSize() override;
  void SetScrollParams(int32_t AMin, int32_t AMax, int32_t APosition, int32_t APageSize, bool ARedraw = true);
  void SetScrollParams(const SCROLLINFO& AInfo, bool ARedraw = true);

  TZRLBackgroundStyle GetBackgroundStyle() override;
  void MouseEnter() override;
  void MouseLeave() override;
  void WndProc(TMessage& AMessage) override;

  TScrollBarKind Kind() const noexcept { return FKind; }
  void SetKind(TScrollBarKind AValue);
  uint16_t SmallChange() const noexcept { return FViewInfo->SmallChange(); }
  // Values below 2 are stored as 1.
  void SetSmallChange(uint16_t AValue);
  TZRLStyleScrollBox* Style() const noexcept { return FStyle.get(); }
  // Assigned into the bar's own style.
  void SetStyle(TZRLStyleScrollBox* AValue) { FStyle->Assign(AValue); }
  const TZRLScrollInfo& ScrollInfo() const noexcept { return FViewInfo->ScrollInfo(); }
  TZRLScrollBarViewInfo* ViewInfo() const noexcept { return FViewInfo.get(); }
  TZRLScrollBarController* Controller() const noexcept { return FController.get(); }

  TScrollEvent OnScroll;

  // IZRLScrollBar
  bool AllowFading() override { return zrHoverFading; }
  void CalcCursorPos(TPoint& P) override;
  int32_t GetButtonDownSize() override { return ButtonLength(); }
  int32_t GetButtonUpSize() override { return ButtonLength(); }
  bool GetEnabled() override { return Enabled(); }
  int32_t GetScrollBarSize() override;
  void GetThumbnailMargins(TRect& R) override { R = TRect(); }
  bool IsThumbResizable() override { return FStyle->IsThumbResizable(FKind); }
  int32_t GetThumbnailSize() override;
  bool IsCaptured() override { return MouseCapture(); }
  void DrawBackground(TCanvas* ACanvas, const TRect& R) override;
  void DrawPart(TCanvas* ACanvas, const TRect& R, TZRLButtonState AState, TZRLScrollBarPart APart) override;
  using TZRLGraphicControl::InvalidateRect;
  void InvalidateRect(const TRect& R, bool AUpdateNow) override;
  // Fires OnScroll.
  void Scroll(TScrollCode ACode, int32_t& APosition) override;

 protected:
  void SetDefaultSize() override;
  void SetTargetDPI(int32_t AValue) override { FStyle->SetTargetDPI(AValue); }
  void Paint() override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;

 private:
  int32_t ButtonLength();

  TOwned<TZRLScrollBarController> FController;
  TScrollBarKind FKind = sbHorizontal;
  TOwned<TZRLStyleScrollBox> FStyle;
  TOwned<TZRLScrollBarViewInfo> FViewInfo;
  // A middle press takes the capture itself: the platform takes it for the left button only.
  bool FMiddleCapture = false;
};
