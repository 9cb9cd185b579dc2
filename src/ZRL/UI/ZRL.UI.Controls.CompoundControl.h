#pragma once
// The window of a compound control: it owns no content of its own. It makes one sub-class
// (ZRL.UI.Controls.CompoundControl.SubClass.h), keeps the sub-class's Bounds on its adjusted client
// rectangle and hands it painting, input, focus, the enabled state, fonts, resources, the DPI,
// cursors, scroll messages and localisation; in return it is the sub-class's container. The tree
// list, the formatted label, the colour picker, the scroll box and the design desktop derive from it.
//
// Order of input: the mouse goes to the sub-class first, then to the window's own handling (which
// focuses on a click); keys go to the window's own handling first (the form's dialog keys among
// them), then to the sub-class. A wheel notch is always taken here, never passed to the parent.

#include <cstdint>

#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"

class TZRLCompoundControl : public TZRLCustomControl, public virtual IZRLCompoundControlSubClassContainer {
  ZRL_CLASS(TZRLCompoundControl, TZRLCustomControl)
  ZRL_PUBLISHED(TZRLCompoundControl)

 public:
  explicit TZRLCompoundControl(TComponent* AOwner);
  ~TZRLCompoundControl() override;
  // The sub-class (CreateSubClass), then the control's own steps with the sub-class locked, then a
  // full refresh ends that lock with every change kind pending.
  void AfterConstruction() override;
  // The sub-class goes first.
  void BeforeDestruction() override;

  // ---- Forwarded to the sub-class ----
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdateLocked() const noexcept;
  void BeginLongOperation();
  void EndLongOperation();
  void UpdateHitTest(int32_t X, int32_t Y);
  void UpdateHitTest(const TPoint& P);
  // At the pointer's current place.
  void UpdateHitTest();

  TZRLCompoundControlSubClass* SubClass() const noexcept { return FSubClass.get(); }
  TZRLStyleHint* StyleHint() const;
  void SetStyleHint(TZRLStyleHint* AValue);
  TZRLStyleScrollBox* StyleScrollBox() const;
  void SetStyleScrollBox(TZRLStyleScrollBox* AValue);
  const TNotifyEvent& OnCalculated() const;
  void SetOnCalculated(const TNotifyEvent& AValue);
  const TNotifyEvent& OnUpdateState() const;
  void SetOnUpdateState(const TNotifyEvent& AValue);

  // ---- IZRLCompoundControlSubClassContainer ----
  TZRLScaleFactor* GetScaleFactor() override { return TZRLCustomControl::GetScaleFactor(); }
  void InvalidateRect(const TRect& R) override { TZRLCustomControl::InvalidateRect(R); }
  // The window's immediate repaint.
  void Update() override { TZRLCustomControl::Update(); }
  bool CanFocus() const override { return TZRLCustomControl::CanFocus(); }
  TWinControl* GetControl() override { return this; }
  bool GetEnabled() override { return Enabled(); }
  // The window or one of its children (an in-place editor) has the focus; False without a window.
  bool Focused() const override;
  TFont* GetFont() override { return Font(); }
  bool GetMouseCapture() override { return MouseCapture(); }
  void SetFocus() override { TZRLCustomControl::SetFocus(); }
  void SetMouseCapture(bool AValue) override { TZRLCustomControl::SetMouseCapture(AValue); }
  TPoint ClientToScreen(const TPoint& P) const override;
  TPoint ScreenToClient(const TPoint& P) const override;
  // WM_SETCURSOR to itself while it has a window and is not going.
  void UpdateCursor() override;

  TControlCursor GetCursor(const TPoint& P) override;
  void Localize(const UnicodeString& ASection) override;
  using TZRLCustomControl::ResourceChanged;
  // Inside the sub-class's update: the sub-class's, then the control's own.
  void ResourceChanged() override;
  // The sub-class's first (no hover, no hint), then the control's own.
  void MouseLeave() override;

 protected:
  // The content: a sub-class owned by this control.
  virtual TOwned<TZRLCompoundControlSubClass> CreateSubClass() = 0;

  void BoundsChanged() override;
  // The sub-class's content size with the control's non-client margins around it, when it sizes
  // itself; never while it is locked.
  bool CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) override;
  void DoContextPopup(TPoint AMousePos, bool& AHandled) override;
  void DoFullRefresh() override;
  bool DoMouseWheelDown(TShiftState AShift, TPoint AMousePos) override;
  bool DoMouseWheelUp(TShiftState AShift, TPoint AMousePos) override;
  void FocusChanged() override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  void KeyPress(char16_t& AKey) override;
  void KeyUp(uint16_t& AKey, TShiftState AShift) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void Paint() override;
  // The control's styles, then the sub-class's, resolve in the new collection.
  void ResourceCollectionChanged() override;
  // 320 x 240.
  void SetDefaultSize() override;
  void SetTargetDPI(int32_t AValue) override;
  void WndProc(TMessage& AMessage) override;

 private:
  TOwned<TZRLCompoundControlSubClass> FSubClass;
};
