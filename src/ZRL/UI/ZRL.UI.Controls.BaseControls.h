#pragma once
// What every control of the library shares: the padding and margins given in 96-DPI pixels, the
// wheel arithmetic, and the small routines the controls call on each other (scrolling an item into
// view, drop-down keys, drag thresholds, the DPI a control is shown at).

#include <cstdint>

#include "Platform/Classes/Persistent.h"
#include "Platform/Controls/Controls.h"
#include "Platform/System/Guards.h"
#include "Platform/System/TypeInfo.h"
#include "Platform/System/Types.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/UI/ZRL.UI.Animation.h"
#include "ZRL/UI/ZRL.UI.Resources.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

enum TZRLOrientation : uint8_t { oHorizontal, oVertical };
ZRL_DECLARE_TYPE_INFO(TZRLOrientation);
enum TZRLSelectionMode : uint8_t { smUnselect, smSelect, smInvert };
enum TZRLMouseWheelDirection : uint8_t { mwdDown, mwdUp };

// ---- Padding and margins ----------------------------------------------------------------------

// Four sides in 96-DPI pixels, kept in one array indexed Bottom 0, Left 1, Right 2, Top 3.
class TZRLPadding : public TPersistent {
  ZRL_CLASS(TZRLPadding, TPersistent)
  ZRL_PUBLISHED(TZRLPadding)

 public:
  static constexpr int32_t kBottom = 0;
  static constexpr int32_t kLeft = 1;
  static constexpr int32_t kRight = 2;
  static constexpr int32_t kTop = 3;

  explicit TZRLPadding(int32_t ADefaultValue);

  // Copies the four sides of another padding (neither Scalable nor the default), then Changed.
  void Assign(TPersistent* ASource) override;
  // True when the owner has to store this object: All or a side is stored, or Scalable is off.
  virtual bool IsStored() const;

  // The common value when the four sides are equal, else 0.
  int32_t All() const noexcept;
  void SetAll(int32_t AValue);
  int32_t Side(int32_t AIndex) const noexcept { return FData[AIndex]; }
  void SetSide(int32_t AIndex, int32_t AValue);
  int32_t Bottom() const noexcept { return FData[kBottom]; }
  int32_t Left() const noexcept { return FData[kLeft]; }
  int32_t Right() const noexcept { return FData[kRight]; }
  int32_t Top() const noexcept { return FData[kTop]; }
  bool Scalable() const noexcept { return FScalable; }
  void SetScalable(bool AValue);
  TRect Margins() const noexcept;
  void SetMargins(const TRect& AValue);
  int32_t DefaultValue() const noexcept { return FDefaultValue; }

  // Each side times the factor, truncated toward zero (3 at 125 % stays 3); the stored values when
  // not scalable or at 1:1.
  TRect GetScaledMargins(const TZRLScaleFactor* AScaleFactor) const;

  const TNotifyEvent& OnChanged() const noexcept { return FOnChanged; }
  void SetOnChanged(const TNotifyEvent& AValue) { FOnChanged = AValue; }

 protected:
  virtual void Changed();

 private:
  bool AllEqual() const noexcept;
  bool IsAllStored() const;
  bool IsSideStored(int32_t AIndex) const;

  int32_t FData[4] = {};
  int32_t FDefaultValue = 0;
  bool FScalable = true;
  TNotifyEvent FOnChanged;
};

// The type of every control's Margins: 3 pixels on each side unless set.
class TZRLMargins : public TZRLPadding {
  ZRL_CLASS(TZRLMargins, TZRLPadding)

 public:
  static constexpr int32_t kDefault = 3;
  TZRLMargins() : TZRLPadding(kDefault) {}
  explicit TZRLMargins(int32_t ADefaultValue) : TZRLPadding(ADefaultValue) {}
};

// ---- Mouse tracking ---------------------------------------------------------------------------

class IZRLMouseTracking : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLMouseTracking, "{38A56452-B7C5-4B72-B872-84BAC2163EC7}")
 public:
  virtual bool IsMouseAtControl() = 0;
  virtual void MouseEnter() = 0;
  virtual void MouseLeave() = 0;
};

// One 50-ms timer for every hovered control: a control joins on a mouse move and is told it was
// entered; each tick asks the listed controls, the last first, whether the pointer is still there
// and tells those it left.
class TZRLMouseTracking : public TZRLTimerList<IZRLMouseTracking*> {
  ZRL_CLASS(TZRLMouseTracking, TZRLTimerList<IZRLMouseTracking*>)

 public:
  static constexpr uint32_t kInterval = 50;
  TZRLMouseTracking();

  // Takes a control out without MouseLeave: what a control does as it goes.
  void RemoveOwner(TObject* AObject);

 protected:
  void DoAdding(IZRLMouseTracking* const& AObject) override;
  void DoTimer(IZRLMouseTracking* const& AObject) override;
};

// The shared tracking, made on first use and freed at the unit's end.
TZRLMouseTracking* MouseTracking();

// ---- What controls ask of each other ---------------------------------------------------------

class IZRLControl : public virtual IZRLScaleFactor {
  ZRL_INTERFACE_ID(IZRLControl, "{D41EBD0F-D2EE-4517-AD7E-EEE8FC0ACFD4}")
 public:
  // R in the control's client coordinates.
  virtual void InvalidateRect(const TRect& R) = 0;
  virtual void Update() = 0;
};

class IZRLCursorProvider : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLCursorProvider, "{2FCA84BF-1DFE-40AC-88C8-893791B1AB8F}")
 public:
  // The cursor at P (client coordinates); crDefault leaves the choice to the parent.
  virtual TControlCursor GetCursor(const TPoint& P) = 0;
};

class IZRLFocusableControl : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLFocusableControl, "{789F1399-A5A1-4096-9DEE-8A788489F75E}")
 public:
  virtual bool CanFocus() const = 0;
  virtual void SetFocus() = 0;
};

// Sender, the point in the control's client coordinates, and the hint text to change.
using TZRLGetHintEvent = TMethod<void(TObject* Sender, int32_t X, int32_t Y, UnicodeString& AHint)>;

// ---- Controls ---------------------------------------------------------------------------------

// What lies under a control's own picture: nothing (it paints every pixel), the parent's picture
// alone, or the parent's picture with the control's background blended over it.
enum TZRLBackgroundStyle : uint8_t { bsOpaque, bsTransparent, bsSemiTransparent };

// The scale-change messages a windowed control sends itself around every change of its scale.
inline constexpr uint32_t CM_ZRL_SCALECHANGING = 0xBF00;
inline constexpr uint32_t CM_ZRL_SCALECHANGED = 0xBF01;

// A double frame and a vertical gradient; either colour may be translucent.
class TZRLStyleBackground : public TZRLStyle {
  ZRL_CLASS(TZRLStyleBackground, TZRLStyle)
  ZRL_PUBLISHED(TZRLStyleBackground)

 public:
  using TZRLStyle::TZRLStyle;

  TZRLResourceColor* ColorBorder1() { return GetColor(0); }
  TZRLResourceColor* ColorBorder2() { return GetColor(1); }
  TZRLResourceColor* ColorContent1() { return GetColor(2); }
  TZRLResourceColor* ColorContent2() { return GetColor(3); }

  // ColorBorder1 outside, ColorBorder2 inside, on the sides named.
  void DrawBorder(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders);
  // ColorContent1 at the top to ColorContent2 at the bottom.
  void DrawContent(TCanvas* ACanvas, const TRect& R);
  // A real content colour with an alpha below 255.
  bool IsTransparentBackground();

 protected:
  void InitializeResources() override;
};

class TZRLCustomControl;

// The bookkeeping the controls share about parents and scale changes.
class TZRLControlsHelper {
 public:
  TZRLControlsHelper() = delete;

  // False when ANewParent is the parent already and the control is not being read from a stream.
  static bool CanSetParent(TControl* AControl, TWinControl* ANewParent) noexcept;
  // The first of AOwner and its owners that answers IZRLScaleFactor.
  static bool GetScaleFactor(TComponent* AOwner, IRef<IZRLScaleFactor>& AIntf);
  static bool IsChildOrSelf(TWinControl* AParent, TControl* AControl) noexcept;
  // After every SetParent of a library control: it takes the new parent's scale factor.
  static void UpdateScaleFactorOnParentChange(TControl* AControl);
  // The two ends of the outermost scale-change bracket: alignment and AutoSize are held while the
  // sizes change, so anchored children keep their distances.
  static void ScaleChanging(TWinControl* AControl, bool& AAutoSize);
  static void ScaleChanged(TWinControl* AControl, bool AAutoSize);
  // Messages a windowed control lets this see before its own handling: WM_SETCURSOR, which takes
  // the cursor of the non-windowed child under the pointer, else the control's own, per point.
  // True when handled.
  static bool ProcessMessage(TWinControl* ACaller, TMessage& AMessage);
};

// What both bases keep of their resource collection: the collection (free-notified and listened
// to) and the guard that makes one change of it one ResourceChanged of the control. The collection
// lists a counted link in the control's place, which is cut as the control goes: either side may
// be freed first.
class TZRLControlResources {
 public:
  TZRLControlResources() = default;
  TZRLControlResources(const TZRLControlResources&) = delete;
  TZRLControlResources& operator=(const TZRLControlResources&) = delete;
  ~TZRLControlResources();

  TZRLCustomResourceCollection* Collection() const noexcept { return FCollection; }
  // Leaves the old collection and joins AValue; false when AValue is the collection already.
  bool Assign(TComponent* AControl, IZRLResourceChangeListener* AListener, TZRLCustomResourceCollection* AValue);
  // A change report: from the collection, ARefreshStyles runs first and the styles' own reports
  // meanwhile are part of this change, not changes of their own; AChanged runs once. A nil Sender
  // with no collection is the collection let go: the styles fall back to the root's resources.
  template <class FRefreshStyles, class FChanged>
  void Changed(TObject* Sender, FRefreshStyles&& ARefreshStyles, FChanged&& AChanged) {
    if (FRefreshing) return;
    if (Sender == FCollection) {
      FRefreshing = true;
      TScopeExit refreshed([this] { FRefreshing = false; });
      ARefreshStyles();
    }
    AChanged();
  }

 private:
  TZRLCustomResourceCollection* FCollection = nullptr;
  IRef<TZRLResourceListenerLink> FLink;  // made with the first collection
  bool FRefreshing = false;
};

// What both bases of the library's controls are made of, over the platform's base TBase
// (TGraphicControl or TCustomControl): the margins in 96-DPI pixels and the scale factor they are
// written at, the resource collection, the hint text, and the making and the going of a control.
template <class TBase>
class TZRLControlBase : public TBase,
                        public virtual IZRLScaleFactor,
                        public virtual IZRLControl,
                        public virtual IZRLCursorProvider,
                        public virtual IZRLMouseTracking,
                        public virtual IZRLResourceCollection,
                        public virtual IZRLResourceChangeListener,
                        public virtual IZRLObjectLinksSupport,
                        public virtual IZRLColorSchema {
 public:
  using inherited = TBase;
  // IInterface as every component lists it: the check of the declarations cannot see through TBase.
  ZRL_TEMPLATE_CLASS(TZRLControlBase, IInterface, IZRLScaleFactor, IZRLControl, IZRLCursorProvider, IZRLMouseTracking,
                     IZRLResourceCollection, IZRLResourceChangeListener, IZRLObjectLinksSupport, IZRLColorSchema)

 public:
  explicit TZRLControlBase(TComponent* AOwner);
  ~TZRLControlBase() override;
  // The default size, the margins and the background kind, once the control is whole.
  void AfterConstruction() override;
  // Marks the control destroying, tells its free-notification partners, lets go of the collection,
  // stops being its form's control to focus (a windowed one), then leaves the shared services.
  void BeforeDestruction() override;

  TZRLScaleFactor* GetScaleFactor() override { return FScaleFactor.get(); }
  // In 96-DPI pixels; written, scaled, into the platform's alignment margins.
  TZRLMargins* Margins() const noexcept { return FMargins.get(); }
  void SetMargins(TZRLMargins* AValue) { FMargins->Assign(AValue); }
  // The scale factor follows the change, the target DPI and the margins follow the factor.
  void ChangeScale(int32_t M, int32_t D, bool AIsDpiChange) override;
  using TBase::ChangeScale;
  // A new parent's scale factor is taken.
  void SetParent(TWinControl* AParent) override;
  TControlCursor GetCursor(const TPoint& P) override;
  // Every published object property that is not a component gets the schema.
  void ApplyColorSchema(TZRLColorSchema ASchema) override;

  virtual void ResourceChanged() = 0;
  TZRLCustomResourceCollection* ResourceCollection() const noexcept { return FResources.Collection(); }
  // The old collection is left, the new one joined, and the control follows it as after a change.
  void SetResourceCollection(TZRLCustomResourceCollection* AValue);
  TZRLCustomResourceCollection* GetCollection() override { return FResources.Collection(); }
  // From the collection (its styles resolve again first) or from a style or resource it owns.
  void ResourceChanged(TObject* Sender, TZRLResource* AResource) override;

  TZRLGetHintEvent OnGetHint;

 protected:
  virtual void DoGetHint(const TPoint& P, UnicodeString& AHint);
  virtual void SetDefaultSize() {}
  virtual void SetTargetDPI(int32_t /*AValue*/) {}
  virtual void ResourceCollectionChanged();
  // csOpaque exactly while the background is opaque.
  virtual void UpdateBackgroundStyle() = 0;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  bool IsMarginsStored() const { return FMargins->IsStored(); }

 private:
  void MarginsChanged(TObject* ASender);
  void ApplyMargins();

  TOwned<TZRLMargins> FMargins;
  TOwned<TZRLScaleFactor> FScaleFactor;
  TZRLControlResources FResources;
};

extern template class TZRLControlBase<TGraphicControl>;
extern template class TZRLControlBase<TCustomControl>;

// The non-windowed base of the library's controls.
class TZRLGraphicControl : public TZRLControlBase<TGraphicControl> {
  ZRL_CLASS(TZRLGraphicControl, TZRLControlBase<TGraphicControl>)
  ZRL_PUBLISHED(TZRLGraphicControl)

 public:
  explicit TZRLGraphicControl(TComponent* AOwner);
  ~TZRLGraphicControl() override;

  bool MouseInControl() const noexcept { return FMouseInControl; }
  void AdjustSize() override;
  // The platform's, then OnBoundsChanged.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void WndProc(TMessage& AMessage) override;

  // R offset into the parent's window, when it has one.
  void InvalidateRect(const TRect& R) override;
  void Update() override { TGraphicControl::Update(); }

  // While it holds the capture the pointer counts as over it: a drag outside keeps it entered.
  bool IsMouseAtControl() override;
  void MouseEnter() override;
  void MouseLeave() override;

  virtual TZRLBackgroundStyle GetBackgroundStyle() { return bsOpaque; }
  using inherited::ResourceChanged;
  void ResourceChanged() override;

  TNotifyEvent OnBoundsChanged;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  void Loaded() override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  // Repaints only when the kind changes.
  void UpdateBackgroundStyle() override;
  // Shows a changed cursor at once while the pointer is over the control.
  void UpdateCursor();

 private:
  bool FMouseInControl = false;
};

// The windowed base of the library's controls.
class TZRLCustomControl : public TZRLControlBase<TCustomControl>,
                          public virtual IZRLFocusableControl,
                          public virtual IZRLLocalizableComponent {
  ZRL_CLASS(TZRLCustomControl, TZRLControlBase<TCustomControl>)
  ZRL_PUBLISHED(TZRLCustomControl)

 public:
  explicit TZRLCustomControl(TComponent* AOwner);
  ~TZRLCustomControl() override;

  TZRLPadding* Padding() const noexcept { return FPadding.get(); }
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool AValue);
  bool FocusOnClick() const noexcept { return FFocusOnClick; }
  void SetFocusOnClick(bool AValue) noexcept { FFocusOnClick = AValue; }
  bool IsHovered() const noexcept { return FIsHovered; }
  bool IsDesigning() const noexcept { return ComponentState().Contains(csDesigning); }
  bool IsDestroying() const noexcept { return ComponentState().Contains(csDestroying); }
  bool IsLoading() const noexcept { return ComponentState().Contains(csLoading); }
  // The section the control reads its texts from: the one Localize stored, else the one the
  // localisation computes for the control, kept from then on.
  const UnicodeString& LangSection();

  // Lays the control out again and repaints it (nothing while loading or destroying).
  void FullRefresh();
  void AdjustClientRect(TRect& ARect) override;
  // Through SetBounds first, so that the constraints and AutoSize run.
  void AdjustSize() override;
  // Inside the CM_ZRL_SCALECHANGING and CM_ZRL_SCALECHANGED bracket.
  void ChangeScale(int32_t M, int32_t D, bool AIsDpiChange) override;
  using TCustomControl::ChangeScale;
  void ScaleForPPI(int32_t ANewPPI) override;
  void WndProc(TMessage& AMessage) override;

  void Invalidate() override { InvalidateRect(ClientRect()); }
  // In the control's window, while it has one and is not going.
  void InvalidateRect(const TRect& R) override;
  void Update() override { TCustomControl::Update(); }
  bool CanFocus() const override { return TCustomControl::CanFocus(); }
  void SetFocus() override { TCustomControl::SetFocus(); }
  // Stores the section; controls with texts read them there.
  void Localize(const UnicodeString& ASection) override;

  bool IsMouseAtControl() override;
  void MouseEnter() override;
  void MouseLeave() override;

  virtual TZRLBackgroundStyle GetBackgroundStyle() { return FTransparent ? bsTransparent : bsOpaque; }
  using inherited::ResourceChanged;
  void ResourceChanged() override;

 protected:
  // Desktop composition is never on here; kept for controls that decide on it.
  virtual bool AllowCompositionPainting() { return true; }
  virtual void BoundsChanged() {}
  virtual void GetContentOffset(TRect& R) const { R = TRect(); }
  virtual void DoFullRefresh() {}
  virtual void DoLoaded() {}
  virtual void DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R);
  virtual void DrawTransparentBackground(HDC DC);
  virtual void FocusChanged() {}
  // What a press does with FocusOnClick: the control takes the focus.
  virtual void DoFocusOnClick();
  void Loaded() override;
  void PaintWindow(HDC ADC) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  // Lays out without a window too: WM_SIZE does it once there is one.
  void Resize() override;

  // Repaints whenever it has a window.
  void UpdateBackgroundStyle() override;
  // Shows a changed cursor at once while the pointer is over the control.
  void UpdateCursor();

 private:
  void PaddingChanged(TObject* ASender);

  bool FFocusOnClick = false;
  bool FIsHovered = false;
  UnicodeString FLangSection;
  TOwned<TZRLPadding> FPadding;
  int32_t FScaleChangeCount = 0;
  bool FScaleChangeAutoSize = false;
  bool FTransparent = false;
};

// A windowed control with a double frame on the sides named in Borders.
class TZRLContainer : public TZRLCustomControl {
  ZRL_CLASS(TZRLContainer, TZRLCustomControl)
  ZRL_PUBLISHED(TZRLContainer)

 public:
  explicit TZRLContainer(TComponent* AOwner);
  ~TZRLContainer() override;
  // Makes the style through CreateStyle, which a descendant may answer with a style of its own.
  void AfterConstruction() override;

  TZRLBorders Borders() const noexcept { return FBorders; }
  void SetBorders(TZRLBorders AValue);
  TZRLStyleBackground* Style() const noexcept { return FStyle.get(); }
  // Assigned into the container's own style, never taking its place.
  void SetStyle(TZRLStyleBackground* AValue) { FStyle->Assign(AValue); }
  TZRLBackgroundStyle GetBackgroundStyle() override;

 protected:
  virtual TOwned<TZRLStyleBackground> CreateStyle();
  void DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) override;
  void SetTargetDPI(int32_t AValue) override { FStyle->SetTargetDPI(AValue); }
  void Paint() override;

  // 2 pixels on each bordered side at any DPI: the frame is drawn in single pixels.
  void GetContentOffset(TRect& R) const override;

 private:
  TZRLBorders FBorders = zrAllBorders;
  TOwned<TZRLStyleBackground> FStyle;
};

// ---- Sub-control ------------------------------------------------------------------------------

// A second control glued to one side of its owner, in the owner's parent, laid out with the owner.
class TZRLSubControlOptions : public TPersistent {
  ZRL_CLASS(TZRLSubControlOptions, TPersistent)
  ZRL_PUBLISHED(TZRLSubControlOptions)

 public:
  static constexpr int32_t kIndent = 5;

  explicit TZRLSubControlOptions(TControl* AOwner);
  ~TZRLSubControlOptions() override;
  void BeforeDestruction() override;

  void Assign(TPersistent* ASource) override;

  TZRLBoolean Align() const noexcept { return FAlign; }
  void SetAlign(TZRLBoolean AValue);
  TZRLBorder Position() const noexcept { return FPosition; }
  void SetPosition(TZRLBorder AValue);
  TWinControl* Control() const noexcept { return FControl; }
  // Raises EInvalidArgument "The control cannot be set as sub-control" for the owner itself, one
  // of its parents, or a control that cannot be placed beside the owner; Control is nil then.
  void SetControl(TWinControl* AValue);

  // R: the owner's area in its own coordinates; the sub-control is placed at its side and R gives
  // up that side's room.
  virtual void AlignControl(TRect& R);
  virtual void AdjustSize(int32_t& AWidth, int32_t& AHeight);
  virtual void ReduceClientRect(int32_t& AWidth, int32_t& AHeight);
  // The owner hands on its free notifications: a freed sub-control is forgotten.
  virtual void Notification(TComponent* AComponent);
  // Gives the sub-control the focus when it can take it.
  bool SetFocus();

 protected:
  virtual void Changed();
  // The filter on the sub-control's messages: it follows the sub-control's moves.
  virtual void ControlMessage(TControl* AControl, TMessage& AMessage, bool& AHandled);

 private:
  bool Validate();
  void Release();
  int32_t Indent() const;

  TZRLBoolean FAlign = TZRLBoolean::Default;
  TWinControl* FControl = nullptr;
  TControl* FOwner;
  TZRLBorder FPosition = mRight;
  bool FAligning = false;
};

// ---- Mouse wheel ------------------------------------------------------------------------------

class TZRLMouseWheel {
 public:
  TZRLMouseWheel() = delete;

  // mwdUp for a negative value, else mwdDown.
  static TZRLMouseWheelDirection GetDirection(int32_t AValue) noexcept;
  // The lines one notch scrolls: the Ctrl setting when Ctrl is held, else the Alt setting when Alt
  // is, else the plain one; a setting of 0 or less means the system's wheel scroll lines.
  static int32_t GetScrollLines(TShiftState AState);
  // A horizontal wheel message as the vertical one with Shift held and the delta negated.
  static TMessage HWheelToVWheel(const TMessage& AMessage) noexcept;

  // Nothing in the program sets these; 0 means the system's setting.
  static int32_t ScrollLines;
  static int32_t ScrollLinesWithAlt;
  static int32_t ScrollLinesWithCtrl;
};

// ---- Global routines --------------------------------------------------------------------------

// The key flags (MK_...) of a shift state; Alt has none and is dropped.
uint16_t ShiftStateToKeys(TShiftState AShift) noexcept;
// How far to scroll so that the item ATop..ABottom shows in AVisibleTop..AVisibleBottom; an item
// taller than the view keeps its top visible.
int32_t zrCalculateMakeVisibleDelta(int32_t ATop, int32_t ABottom, int32_t AVisibleTop,
                                    int32_t AVisibleBottom) noexcept;
// True when the larger absolute delta reaches the system drag threshold at the factor.
bool zrCanStartDragging(int32_t ADeltaX, int32_t ADeltaY, const TZRLScaleFactor* AScaleFactor);
// The DPI of the monitor that holds P.
int32_t zrGetDPIAtPoint(const TPoint& P);
// The DPI at the centre of the control's window: its normal-position rectangle when the window
// placement can be read, else its client rectangle on the screen.
int32_t zrGetDPIOfControl(TWinControl* AControl);
// The width of R plus an indent of 5 pixels at the factor; the width itself when it is 0 or less.
int32_t zrWidthWithIndent(const TRect& R, const TZRLScaleFactor* AScaleFactor);
// F4 without Shift, Alt and Ctrl, or Down with Alt alone.
bool zrIsDropDownCommand(uint16_t AKey, TShiftState AShift) noexcept;
// SetFocus on an assigned control; false when unassigned or when SetFocus raised.
bool zrSafeSetFocus(TWinControl* AControl) noexcept;

// ---- Shared styles, small interfaces, option sets and helper routines --------------------------

// Hover changes of buttons, scroll-bar parts, scroll containers and the palette cross-fade, over the
// library's fade time. Both are fixed for the whole program.
inline constexpr bool zrHoverFading = true;
inline constexpr uint32_t zrHoverFadingTime = zrAnimationFadeTime;

// The background style with the text colours of an enabled and a disabled control.
class TZRLStyleContent : public TZRLStyleBackground {
  ZRL_CLASS(TZRLStyleContent, TZRLStyleBackground)
  ZRL_PUBLISHED(TZRLStyleContent)

 public:
  using TZRLStyleBackground::TZRLStyleBackground;

  TZRLResourceColor* ColorText() { return GetColor(4); }
  TZRLResourceColor* ColorTextDisabled() { return GetColor(5); }

  TColor GetTextColor(bool AEnabled);

 protected:
  void InitializeResources() override;
};

// The checkerboard that shows through translucent colours, with an optional frame.
class TZRLStyleHatch : public TZRLStyle {
  ZRL_CLASS(TZRLStyleHatch, TZRLStyle)
  ZRL_PUBLISHED(TZRLStyleHatch)

 public:
  using TZRLStyle::TZRLStyle;

  TZRLResourceColor* ColorBorder() { return GetColor(0); }
  TZRLResourceColor* ColorContent1() { return GetColor(1); }
  TZRLResourceColor* ColorContent2() { return GetColor(2); }

  // Cells of ASize pixels, ColorContent2 in the top-left one.
  void Draw(TCanvas* ACanvas, const TRect& R, int32_t ASize);
  // The same inside a 1-pixel frame in ColorBorder on the sides named.
  void Draw(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders, int32_t ASize);
  // AColor over the hatch, framed in ColorBorder.
  void DrawColorPreview(TCanvas* ACanvas, const TRect& R, TAlphaColor AColor);

 protected:
  void InitializeResources() override;
};

// Takes the focus the way the control prefers (the tree list focuses its first node first).
class IZRLFocusableControl2 : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLFocusableControl2, "{AB5AF65A-6996-48AF-A881-F3A3CC1CB662}")
 public:
  virtual void TakeFocus() = 0;
};

// The platform edit inside one of the library's editors, pointing back to its editor.
class IZRLInnerControl : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLInnerControl, "{8F98096E-7A0D-4D77-82AB-B9724B3C6596}")
 public:
  virtual TWinControl* GetOwnerControl() = 0;
};

// What a host (tree list, object inspector) asks of the editor it opened over a cell.
class IZRLInplaceControl : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLInplaceControl, "{494D7949-6E70-6C61-6365-436F6E74726F}")
 public:
  virtual void InplaceGetValue(UnicodeString& AValue) = 0;
  virtual bool Focused() const = 0;
  virtual void InplaceSetFocus() = 0;
  virtual void InplaceSetValue(std::u16string_view AValue) = 0;
};

// A menu that opens below a control's rectangle on the screen.
class IZRLPopup : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLPopup, "{EDDF3E8C-C4DA-4AE7-9CED-78F068DDB8AE}")
 public:
  virtual void PopupUnderControl(const TRect& ControlRect) = 0;
};

// The host's request to an in-place editor: where the cell is, whose it is, and whom to tell.
struct TZRLInplaceInfo {
  TRect Bounds;  // the cell, in the parent's client coordinates
  int32_t ColumnIndex = 0;
  TWinControl* Parent = nullptr;
  int32_t RowIndex = 0;
  TRect TextBounds;  // where the cell's text is drawn
  TNotifyEvent OnApply;
  TNotifyEvent OnCancel;
  TKeyEvent OnKeyDown;

  void Reset() { *this = TZRLInplaceInfo(); }
};

// The base of option sets: a setter stores a new value and reports the kinds of change it makes.
class TZRLCustomOptionsPersistent : public TZRLLockablePersistent {
  ZRL_CLASS(TZRLCustomOptionsPersistent, TZRLLockablePersistent)

 protected:
  // Each stores AValue and calls Changed(AChanges) only when AValue differs from the field.
  void SetBooleanFieldValue(bool& AField, bool AValue, TZRLPersistentChanges AChanges);
  void SetIntegerFieldValue(int32_t& AField, int32_t AValue, TZRLPersistentChanges AChanges);
  // NaN compares unequal to everything, itself included, so it is always taken as a change.
  void SetSingleFieldValue(float& AField, float AValue, TZRLPersistentChanges AChanges);
};

// What a form designer hears of the form it designs. The program designs no forms, so nothing
// answers it there; a root component that does is told of changes below it.
class IZRLDesignerNotify : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLDesignerNotify, "{6C0E2F5A-93B4-4D1E-8A57-2E4F0B9C71D3}")
 public:
  virtual void Modified() = 0;
};

// Tells the designer of AComponent's root (its top owner, when that answers IZRLDesignerNotify) that
// the component changed; nothing while it or an owner is loading, being written or being destroyed.
void zrDesignerSetModified(TComponent* AComponent);

// A real colour (neither None nor Default) with an alpha below 255 in either resource.
bool zrIsSemitransparent(TZRLResourceColor* AColor1, TZRLResourceColor* AColor2);

// Saves the state of the canvas's DC; answers the level for zrRestoreDC (0 on failure).
int32_t zrSaveDC(TCanvas* ACanvas);
// Back to the saved level, then the canvas selects its own tools again: the restored DC holds the
// ones selected at the save. False when the level was not saved.
bool zrRestoreDC(TCanvas* ACanvas, int32_t ASavedDC);

// Drawing of the control's window and its children off, and on again; ARedraw repaints all of it.
// Nothing for a control without a window.
void zrLockRedraw(TWinControl* AControl);
void zrUnlockRedraw(TWinControl* AControl, bool ARedraw = true);
// Invalidates the window and all its children, backgrounds included.
void zrFullRedraw(TWinControl* AControl);

using TZRLCustomDrawEvent = TMethod<void(TObject* Sender, TCanvas* ACanvas, const TRect& R, bool& AHandled)>;
// The event's AHandled; false when unassigned.
bool zrCallCustomDrawEvent(const TZRLCustomDrawEvent& AEvent, TObject* Sender, TCanvas* ACanvas, const TRect& R);

// A control of AClass owned and parented by AParent, with bounds R, alignment and anchors applied
// in that order. EInvalidCast for a class that is no control, EArgumentNilException without a
// parent to own it; a control that fails while being set up is freed.
TControl* zrCreateControl(TClass AClass, TWinControl* AParent, const TRect& R, TAlign AAlign = alNone,
                          TAnchors AAnchors = DefaultAnchors);
// The same into a typed variable; EInvalidCast before anything is made when AClass is no T.
template <class T>
void zrCreateControl(T*& AControl, TClass AClass, TWinControl* AParent, const TRect& R, TAlign AAlign = alNone,
                     TAnchors AAnchors = DefaultAnchors) {
  if (!AClass || !AClass->InheritsFrom(T::StaticClass())) throw EInvalidCast(u"Invalid class typecast");
  AControl = static_cast<T*>(zrCreateControl(AClass, AParent, R, AAlign, AAnchors));
}

// The unit's start (the application's settings find a control's DPI through zrGetDPIOfControl) and
// end (the mouse tracking goes).
void InitializeBaseControls();
void FinalizeBaseControls();
