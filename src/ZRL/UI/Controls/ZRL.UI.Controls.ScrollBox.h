#pragma once
// The scroll box: a styled container whose child controls scroll. Its border and its skinned scroll
// bars lie in the window's frame (the non-client area), so the client area is exactly what the
// children scroll in; the bars are the scroll container's view infos, drawn into the frame and
// driven by the frame's mouse messages. A scroll moves the child windows.
//
// The sub-class works in window coordinates (the frame's top-left is its origin); the children and
// MakeVisible in client coordinates.

#include <cstdint>

#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.ScrollContainer.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.h"
#include "ZRL/UI/ZRL.UI.Controls.ScrollBar.h"

class TZRLCustomScrollBox;

// The bars' textures, and the box's border and content colours.
class TZRLScrollBoxStyle : public TZRLStyleScrollBox {
  ZRL_CLASS(TZRLScrollBoxStyle, TZRLStyleScrollBox)
  ZRL_PUBLISHED(TZRLScrollBoxStyle)

 public:
  using TZRLStyleScrollBox::TZRLStyleScrollBox;

  TZRLResourceColor* ColorBorder1() { return GetColor(0); }
  TZRLResourceColor* ColorBorder2() { return GetColor(1); }
  TZRLResourceColor* ColorContent1() { return GetColor(2); }
  TZRLResourceColor* ColorContent2() { return GetColor(3); }

  // ColorBorder1 outside, ColorBorder2 a pixel inside, on the sides named.
  void DrawBorder(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders);
  // ColorContent1 at the top to ColorContent2 at the bottom.
  void DrawContent(TCanvas* ACanvas, const TRect& R);
  // Either content colour a real colour with an alpha below 255.
  bool IsTransparentBackground();

 protected:
  void InitializeResources() override;
};

class TZRLScrollBoxSubClassViewInfo : public TZRLCompoundControlSubClassScrollContainerViewInfo {
  ZRL_CLASS(TZRLScrollBoxSubClassViewInfo, TZRLCompoundControlSubClassScrollContainerViewInfo)

 public:
  using TZRLCompoundControlSubClassScrollContainerViewInfo::TZRLCompoundControlSubClassScrollContainerViewInfo;

 protected:
  // The box's children are its content.
  void CalculateContentLayout() override;
  // The child windows move.
  void ContentScrolled(int32_t ADeltaX, int32_t ADeltaY) override;
  void RecreateSubCells() override {}

 private:
  TZRLCustomScrollBox* Box() const;
};

// The wheel and the scroll messages move the viewport.
class TZRLScrollBoxSubClassController : public TZRLCompoundControlSubClassController {
  ZRL_CLASS(TZRLScrollBoxSubClassController, TZRLCompoundControlSubClassController)

 public:
  using TZRLCompoundControlSubClassController::TZRLCompoundControlSubClassController;
  void ScrollHorizontally(TScrollCode AScrollCode) override;
  void ScrollVertically(TScrollCode AScrollCode) override;

 protected:
  void ProcessMouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift) override;

 private:
  TZRLScrollBoxSubClassViewInfo* ViewInfo() const;
};

class TZRLScrollBoxSubClass : public TZRLCompoundControlSubClass {
  ZRL_CLASS(TZRLScrollBoxSubClass, TZRLCompoundControlSubClass)

 public:
  using TZRLCompoundControlSubClass::TZRLCompoundControlSubClass;
  TZRLScrollBoxStyle* Style() const { return static_cast<TZRLScrollBoxStyle*>(StyleScrollBox()); }
  TZRLScrollBoxSubClassViewInfo* ViewInfo() const {
    return static_cast<TZRLScrollBoxSubClassViewInfo*>(TZRLCompoundControlSubClass::ViewInfo());
  }

 protected:
  TOwned<TZRLCompoundControlSubClassController> CreateController() override;
  TOwned<TZRLStyleScrollBox> CreateStyleScrollBox() override;
  TOwned<TZRLCompoundControlSubClassCustomViewInfo> CreateViewInfo() override;
};

class TZRLCustomScrollBox : public TZRLCompoundControl {
  ZRL_CLASS(TZRLCustomScrollBox, TZRLCompoundControl)

 public:
  // The room a bordered side takes, at any DPI: the border is drawn in single pixels.
  static constexpr int32_t kBorderSize = 2;

  explicit TZRLCustomScrollBox(TComponent* AOwner);
  ~TZRLCustomScrollBox() override;

  // Nothing for nil; a control inside the box, in any depth, scrolls into view.
  void MakeVisible(TControl* AControl);
  // Client coordinates. Along each axis the viewport moves by the least that shows the rectangle,
  // unless it sticks out on both sides or is not narrower than the client area.
  void MakeVisible(const TRect& ARect);
  // Holds the content's size while the children change, and takes it again at the last enable.
  void DisableAutoRange();
  void EnableAutoRange();
  // The children move by the deltas; the box repaints at once.
  virtual void ScrollBy(int32_t ADeltaX, int32_t ADeltaY);
  // The children's extent: see the document of the containers.
  virtual TSize CalculateContentSize();

  TZRLBorders Borders() const noexcept { return FBorders; }
  void SetBorders(TZRLBorders AValue);
  TZRLScrollBoxSubClass* SubClass() const noexcept {
    return static_cast<TZRLScrollBoxSubClass*>(TZRLCompoundControl::SubClass());
  }
  TZRLScrollBoxStyle* Style() const { return SubClass()->Style(); }
  void SetStyle(TZRLScrollBoxStyle* AValue) { SubClass()->SetStyleScrollBox(AValue); }
  TPoint ViewPoint() const;
  // X, then Y, each held in the content.
  void SetViewPoint(const TPoint& AValue);
  int32_t RedrawLockCount() const noexcept { return FRedrawLocked; }
  // The border's room on each side (2 pixels on each bordered side).
  TRect BorderMargins() const;
  // The client area's top-left in window coordinates.
  TPoint ClientOffset() const;

  // In scrolled coordinates: the children are laid out where the viewport puts them.
  void AdjustClientRect(TRect& ARect) override;
  TRect ClientRect() const override;
  TZRLBackgroundStyle GetBackgroundStyle() override;
  // The client area less the visible opaque children, and both bars in the frame; nothing while
  // the redraw is locked.
  void InvalidateRect(const TRect& R) override;
  bool IsMouseAtControl() override;
  void WndProc(TMessage& AMessage) override;

  TZRLCustomDrawEvent OnCustomDraw;

 protected:
  TOwned<TZRLCompoundControlSubClass> CreateSubClass() override;
  void AlignControls(TControl* AControl, TRect& ARect) override;
  void BoundsChanged() override;
  void CreateParams(TCreateParams& AParams) override;
  void DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  // The content's background only: the bars are the frame's.
  void Paint() override;

 private:
  // The sub-class learns the content's size; the frame follows a bar that came or went.
  void UpdateContent();
  void RecalculateFrame();
  void PaintFrame();
  // A screen point in window coordinates.
  TPoint ScreenToWindow(const TPoint& P) const;
  void NonClientMouse(uint32_t AMsg, const TPoint& AScreen);

  TZRLBorders FBorders = zrAllBorders;
  uint8_t FRedrawLocked = 0;
};

class TZRLScrollBox : public TZRLCustomScrollBox {
  ZRL_CLASS(TZRLScrollBox, TZRLCustomScrollBox)
  ZRL_PUBLISHED(TZRLScrollBox)

 public:
  using TZRLCustomScrollBox::TZRLCustomScrollBox;
};
