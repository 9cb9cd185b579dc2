#pragma once
// The design desktop: a scrollable, zoomable compound control that shows a content (in the editor a
// skinned view on a device frame), keeps one selected object with a selection frame around it, lets
// the user move and resize that object by mouse and keys, and zooms with Ctrl and the wheel around
// the pointer. It knows nothing of skins: a descendant supplies a content adapter (where objects are,
// who their parent is, how their placement changes) and a content view info (how the content is
// measured, hit-tested and painted).
//
// Three kinds of coordinates meet here (docs/design-desktop.md): content units (a view's pixels),
// desktop units (content units times the scaling factor, with the content offsets around them) and
// the control's client pixels (desktop units times the zoom, less the viewport).
//
// Objects of the content are components that can have object links (TZRLComponent): the controller's
// hovered and pressed objects and a drag's object are weak links to them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Images.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.ScrollContainer.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.h"

class TCustomDesignDesktop;
class TDesignDesktopSubClass;
class TDesignDesktopSelectorCode;
class TDesignDesktopSubClassViewInfo;
class TZRLIniFile;

// ---- What a descendant supplies ------------------------------------------------------------------

// Geometry and placement of the content's objects, in content units.
class TDesignDesktopContentAdapter : public TZRLUnknownObject {
  ZRL_CLASS(TDesignDesktopContentAdapter, TZRLUnknownObject)

 public:
  // Applies the four side offsets to the object's placement; on return AOffsets holds the part
  // that was applied (the rest carries over to the next move of a drag).
  virtual void AdjustSizes(TComponent* AComponent, TRect& AOffsets) = 0;
  // The object's rectangle; False when it has none.
  virtual bool GetChildBounds(TComponent* AComponent, TRect& ABounds) = 0;
  virtual TComponent* GetParent(TComponent* AComponent) = 0;
  // The frame's elements that may be dragged: every one here.
  virtual TZRLSelectionFrameElements GetSelectors(TComponent* AComponent);
  // A mouse drag of the object is about to start; False refuses it. AState is whatever the adapter
  // wants back at the end.
  virtual bool PlacementChanging(TComponent* AComponent, TOwned<TObject>& AState) = 0;
  // The drag ended. AComponent is nullptr when the object went during the drag (the drag then ends
  // as cancelled), so that what PlacementChanging opened can still be closed. AState goes after.
  virtual void PlacementChanged(TComponent* AComponent, bool ACanceled, TObject* AState) = 0;
};

// Measures, hit-tests and paints the content.
class TDesignDesktopContentViewInfo : public TZRLUnknownObject {
  ZRL_CLASS(TDesignDesktopContentViewInfo, TZRLUnknownObject)

 public:
  // DoCalculate, only while the content is ready.
  void Calculate(const TRect& R);
  // The object at P (content units); nullptr while the content is not ready.
  TComponent* HitTest(const TPoint& P);

  // Margins around the content (the device frame), in desktop units.
  TRect ContentOffsets() { return GetContentOffsets(); }
  bool IsReady() { return GetIsReady(); }
  // Desktop units per content unit.
  float ScalingFactor() { return GetScalingFactor(); }

  // The canvas is transformed to desktop units.
  virtual void DrawBackground(TGpGraphics* ACanvas) = 0;
  // The canvas is transformed to content units.
  virtual void DrawContent(TGpGraphics* ACanvas) = 0;
  // Desktop units, over the content.
  virtual void DrawDeviceFrame(TGpGraphics* ACanvas) = 0;
  // Where DrawBackground and DrawDeviceFrame leave no pixel uncovered or see-through, in desktop
  // units: the desktop's own background is not painted there. None here.
  virtual std::vector<TRect> OpaqueAreas();
  // The content's size in desktop units, without its offsets.
  virtual TSize MeasureContentSize() = 0;

 protected:
  virtual void DoCalculate(const TRect& R) = 0;
  virtual TComponent* DoHitTest(const TPoint& P) = 0;
  virtual TRect GetContentOffsets() = 0;
  virtual bool GetIsReady() = 0;
  virtual float GetScalingFactor() = 0;
};

// ---- The selection frame and its drag ------------------------------------------------------------

// The frame round the selected object, its handles outside it; it makes the drag of its elements.
class TDesignDesktopSelectionFrame : public TZRLSelectionFrame,
                                     public virtual IZRLDraggableObject,
                                     public virtual IZRLObjectLinksSupport {
  ZRL_CLASS(TDesignDesktopSelectionFrame, TZRLSelectionFrame)

 public:
  explicit TDesignDesktopSelectionFrame(TDesignDesktopSubClassViewInfo* AViewInfo);
  // Weak references to the frame become nullptr.
  void BeforeDestruction() override;

  // A drag of the element in the hit datum "code": the frame, a side or a corner; nullptr otherwise.
  TOwned<TZRLCompoundControlSubClassDragObject> CreateDragObject(TZRLHitTestInfo* AHitTestInfo) override;

  TDesignDesktopSubClassViewInfo* ViewInfo() const noexcept { return FViewInfo; }

 private:
  TDesignDesktopSubClassViewInfo* FViewInfo;
};

// One drag of the selected object's frame: the pointer's moves, in content units, add up per side
// in an accumulator, and what the adapter applies of it is taken off, so a rest carries over.
class TDesignDesktopSelectionFrameDragObject : public TZRLCompoundControlSubClassDragObject {
  ZRL_CLASS(TDesignDesktopSelectionFrameDragObject, TZRLCompoundControlSubClassDragObject)

 public:
  TDesignDesktopSelectionFrameDragObject(TDesignDesktopSubClassViewInfo* AViewInfo,
                                         TZRLSelectionFrameElement AElement);

  // PlacementChanging for the selected object; its refusal refuses the drag.
  bool DragStart() override;
  // The element's sides take the deltas; the object gone, the drag ends as cancelled.
  void DragMove(const TPoint& P, int32_t& ADeltaX, int32_t& ADeltaY) override;
  // PlacementChanged (nullptr and cancelled when the object went), then the state goes.
  void DragFinished(bool ACanceled) override;
  // Client pixels to content units.
  TPoint TransformPoint(const TPoint& P) override;

  TDesignDesktopContentAdapter* Adapter() const noexcept { return FAdapter; }
  TComponent* Component() const noexcept { return FComponent.get(); }
  TZRLSelectionFrameElement Element() const noexcept { return FElement; }
  // What has not been applied yet.
  const TRect& Offsets() const noexcept { return FOffsets; }
  TDesignDesktopSubClassViewInfo* ViewInfo() const noexcept { return FViewInfo; }

 private:
  TDesignDesktopContentAdapter* FAdapter;
  TZRLWeak<TComponent> FComponent;
  TZRLSelectionFrameElement FElement;
  TRect FOffsets;
  TOwned<TObject> FState;
  TDesignDesktopSubClassViewInfo* FViewInfo;
};

// ---- The sub-class -------------------------------------------------------------------------------

// The content in a scroll container: its layout, the zoom matrices, coordinate maps, painting and
// hit test.
class TDesignDesktopSubClassViewInfo : public TZRLCompoundControlSubClassScrollContainerViewInfo {
  ZRL_CLASS(TDesignDesktopSubClassViewInfo, TZRLCompoundControlSubClassScrollContainerViewInfo)

 public:
  explicit TDesignDesktopSubClassViewInfo(TZRLCompoundControlSubClass* ASubClass);
  ~TDesignDesktopSubClassViewInfo() override;
  // The adapter and the content view info, through the desktop's factories.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // A content point in client pixels: round(s x P) + offsets, zoomed, less the viewport.
  TPoint ContentToControl(const TPoint& P);
  // Corner by corner.
  TRect ContentToControl(const TRect& R);
  // Back: plus the viewport, unzoomed, less the offsets, divided by s and rounded.
  TPoint ControlToContent(const TPoint& P);
  // The selection frame's bounds for the object's content rectangle AContentBounds.
  TRect SelectionBounds(const TRect& AContentBounds);
  // Uniform scale AZoom / 100 and its inverse.
  void SetZoom(int32_t AZoom);

  TDesignDesktopContentAdapter* ContentAdapter() const noexcept { return FContentAdapter.get(); }
  TDesignDesktopContentViewInfo* ContentViewInfo() const noexcept { return FContentViewInfo.get(); }
  TCustomDesignDesktop* Desktop() const;
  TDesignDesktopSelectionFrame* Selection() const noexcept { return FSelection.get(); }
  const TGpMatrix& ZoomMatrix() const noexcept { return FZoomMatrix; }
  const TGpMatrix& ZoomMatrixInv() const noexcept { return FZoomMatrixInv; }

 protected:
  // The content's size with its offsets, zoomed; the content view info laid out in content units.
  void CalculateContentLayout() override;
  // The selection frame's elements first, then the content's objects.
  void DoCalculateHitTest(TZRLHitTestInfo* AInfo) override;
  // The background, the content and the device frame through the vector canvas, then the frame.
  void DoDrawCells(TCanvas* ACanvas) override;

 private:
  // The frame round the selected object where the adapter places it, else an empty one.
  void CalculateSelection();
  // The style's content background, left out where the content view info paints opaque.
  void DrawDesktopBackground(TCanvas* ACanvas);

  TOwned<TDesignDesktopContentAdapter> FContentAdapter;
  TOwned<TDesignDesktopContentViewInfo> FContentViewInfo;
  TOwned<TDesignDesktopSelectionFrame> FSelection;
  // What the hit datum "code" points at: the element of the last hit test.
  TOwned<TDesignDesktopSelectorCode> FHitCode;
  TGpMatrix FZoomMatrix;
  TGpMatrix FZoomMatrixInv;
};

// The hot element of the frame; the wheel scrolls by pixels.
class TDesignDesktopSubClassController : public TZRLCompoundControlSubClassController {
  ZRL_CLASS(TDesignDesktopSubClassController, TZRLCompoundControlSubClassController)

 public:
  // Pixels per wheel notch.
  static constexpr int32_t kWheelStep = 15;

  using TZRLCompoundControlSubClassController::TZRLCompoundControlSubClassController;

  void ScrollHorizontally(TScrollCode AScrollCode) override;
  void ScrollVertically(TScrollCode AScrollCode) override;

  // The frame's element under the pointer, or the one being dragged.
  TZRLSelectionFrameHitTestCode HotSelector() const noexcept { return FHotSelector; }
  // A change repaints.
  void SetHotSelector(TZRLSelectionFrameHitTestCode AValue);

 protected:
  // Without a drag: the hit datum "code" while the frame is the hit object, else none.
  void ProcessMouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  // 15 pixels a notch: across with Shift, else up or down.
  void ProcessMouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift) override;

 private:
  TDesignDesktopSubClassViewInfo* ViewInfo() const;

  TZRLSelectionFrameHitTestCode FHotSelector = sfeNone;
};

class TDesignDesktopSubClass : public TZRLCompoundControlSubClass {
  ZRL_CLASS(TDesignDesktopSubClass, TZRLCompoundControlSubClass)

 public:
  using TZRLCompoundControlSubClass::TZRLCompoundControlSubClass;

  TDesignDesktopSubClassController* Controller() const;
  TCustomDesignDesktop* Desktop() const;
  TDesignDesktopSubClassViewInfo* ViewInfo() const;

 protected:
  TOwned<TZRLCompoundControlSubClassController> CreateController() override;
  TOwned<TZRLCompoundControlSubClassCustomViewInfo> CreateViewInfo() override;
};

// ---- The control ---------------------------------------------------------------------------------

class TCustomDesignDesktop : public TZRLCompoundControl {
  ZRL_CLASS(TCustomDesignDesktop, TZRLCompoundControl)
  ZRL_PUBLISHED(TCustomDesignDesktop)

 public:
  static constexpr int32_t kMinZoom = 10;
  static constexpr int32_t kMaxZoom = 200;
  static constexpr int32_t kDefaultZoom = 100;
  // Per Ctrl + wheel notch.
  static constexpr int32_t kZoomStep = 5;
  // Per arrow key, and with Ctrl.
  static constexpr int32_t kKeyStep = 1;
  static constexpr int32_t kKeyStepLarge = 5;

  // Takes the focus when clicked.
  explicit TCustomDesignDesktop(TComponent* AOwner);
  ~TCustomDesignDesktop() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // "Zoom" of ASection (100 when missing or no number), held to 10..200.
  virtual void ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection);
  virtual void ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection);
  // Repaints the object's frame where the adapter places it.
  void InvalidateObject(TComponent* AObject);

  TZRLHitTestInfo* HitTest() const;
  TComponent* SelectedObject() const noexcept { return FSelectedObject; }
  // A new object: OnSelectionChanged, then a repaint (not while the desktop goes).
  void SetSelectedObject(TComponent* AValue);
  TZRLStyleContent* Style() const noexcept { return FStyle.get(); }
  // Assigned into the desktop's own style.
  void SetStyle(TZRLStyleContent* AValue) { FStyle->Assign(AValue); }
  TDesignDesktopSubClass* SubClass() const;
  int32_t Zoom() const noexcept { return FZoom; }
  // Held to 10..200; a change sets the zoom matrices, fires OnZoom and lays everything out again.
  void SetZoom(int32_t AValue);
  // The largest zoom that is a multiple of AStep up to AMost at which the content, with its frame,
  // shows whole in the client area (the least zoom when none does; the zoom as it is before there is
  // content).
  int32_t ZoomToFit(int32_t AMost, int32_t AStep);

  TNotifyEvent OnModified;
  TNotifyEvent OnSelectionChanged;
  TNotifyEvent OnZoom;

 protected:
  friend class TDesignDesktopSubClassViewInfo;

  virtual TOwned<TDesignDesktopContentAdapter> CreateContentAdapter() = 0;
  virtual TOwned<TDesignDesktopContentViewInfo> CreateContentViewInfo() = 0;
  virtual TOwned<TZRLStyleContent> CreateStyle();
  virtual void DoModified();
  virtual void DoSelectionChanged();
  virtual void DoZoom();

  TOwned<TZRLCompoundControlSubClass> CreateSubClass() override;
  // Nothing where the view info paints: it paints its bounds whole.
  void DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) override;
  // Ctrl + wheel zooms around the pointer; without Ctrl the wheel scrolls.
  bool DoMouseWheel(TShiftState AShift, int32_t AWheelDelta, TPoint AMousePos) override;
  // After the inherited handling: Escape selects the parent (unless it ended a drag), the arrows
  // move the selected object (Shift: resize its right or bottom side), by 1 or with Ctrl by 5.
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  // The selected object going clears the selection.
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void SetTargetDPI(int32_t AValue) override;
  // Arrow keys reach the control (WM_GETDLGCODE answers DLGC_WANTARROWS too).
  void WndProc(TMessage& AMessage) override;

 private:
  TComponent* FSelectedObject = nullptr;
  TOwned<TZRLStyleContent> FStyle;
  int32_t FZoom = kDefaultZoom;
};
