#pragma once
// The control framework: TControl (a rectangle of a parent that paints and takes the mouse),
// TWinControl (a control with children and a window made on demand), TGraphicControl (painted by
// its parent's window) and TCustomControl (a windowed control that paints on a canvas).
//
// Messages reach a control through its message filters (what other code watches or takes of them),
// then its WindowProc, which calls WndProc, then Dispatch: the handler of the message number, or DefaultHandler (for a
// windowed control the window's default procedure). A windowed parent hands mouse messages to the
// graphic child under the point (CM_HITTEST decides) or holding the mouse capture.
//
// Layout works without windows: SetBounds stores the bounds and aligns the parent's children;
// a window, when there is one, follows. Children are aligned top, bottom, left, right, client,
// each side by position and then by creation; alCustom children are left to CustomAlignPosition.
// Anchored alNone children keep their distances as the parent's client area changes.
//
// The heavy state (font, constraints, margins, canvas) sits behind a private pointer so that this
// header stays light for every control of the program.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Classes/Alignment.h"
#include "Platform/Classes/Component.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"
#include "Platform/Windows/Messages.h"

class TFont;
class TCanvas;
class TBasicAction;
class TControlActionLink;
class TPopupMenu;
class TControlCanvas;
class TMargins;
class TSizeConstraints;
class TControl;
class TWinControl;
struct TControlData;
struct TDeviceContext;
using HDC = TDeviceContext*;

// The same set as Platform/Windows/Input.h's, declared here without that header.
enum TShiftStateItem : uint8_t;
using TShiftState = TSet<TShiftStateItem, 8>;

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
ZRL_DECLARE_TYPE_INFO(TAlign);
inline constexpr TAnchors DefaultAnchors{akLeft, akTop};

enum TControlStyleItem : uint8_t {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents,
  csNeedsBorderPaint,
  csParentBackground,
  csPannable,
  csAlignWithMargins,
  csGestures,
  csPaintBlackOpaqueOnGlass,
  csOverrideStylePaint
};
using TControlStyle = TSet<TControlStyleItem, 32>;

enum TControlStateItem : uint8_t {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking,
  csAlignmentNeeded
};
using TControlState = TSet<TControlStateItem, 16>;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
ZRL_DECLARE_TYPE_INFO(TMouseButton);

// Declared where they are published; nothing of the platform starts a drag or a dock of controls.
enum TDragMode : uint8_t { dmManual, dmAutomatic };
ZRL_DECLARE_TYPE_INFO(TDragMode);
enum TDragKind : uint8_t { dkDrag, dkDock };
ZRL_DECLARE_TYPE_INFO(TDragKind);
// Text runs left to right whatever the mode says.
enum TBiDiMode : uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
ZRL_DECLARE_TYPE_INFO(TBiDiMode);

// A control's cursor: a number of the screen's cursor table; the negative ones are the system's.
using TControlCursor = int16_t;
inline constexpr TControlCursor crDefault = 0;
inline constexpr TControlCursor crNone = -1;
inline constexpr TControlCursor crArrow = -2;
inline constexpr TControlCursor crCross = -3;
inline constexpr TControlCursor crIBeam = -4;
inline constexpr TControlCursor crSizeNESW = -6;
inline constexpr TControlCursor crSizeNS = -7;
inline constexpr TControlCursor crSizeNWSE = -8;
inline constexpr TControlCursor crSizeWE = -9;
inline constexpr TControlCursor crUpArrow = -10;
inline constexpr TControlCursor crHourGlass = -11;
// A splitter between side-by-side parts (a column's edge): the east-west arrows.
inline constexpr TControlCursor crHSplit = -14;
inline constexpr TControlCursor crNo = -18;
inline constexpr TControlCursor crAppStart = -19;
inline constexpr TControlCursor crHelp = -20;
inline constexpr TControlCursor crHandPoint = -21;
inline constexpr TControlCursor crSizeAll = -22;

using TWndMethod = TMethod<void(TMessage& AMessage)>;
// Sees a control's message before the control does; setting AHandled ends the message there.
using TMessageFilter = TMethod<void(TControl* AControl, TMessage& AMessage, bool& AHandled)>;
using TWindowProc = TMethod<LRESULT(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam)>;
using TMouseEvent = TMethod<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = TMethod<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseWheelEvent =
    TMethod<void(TObject* Sender, TShiftState Shift, int32_t WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = TMethod<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
// MousePos is in client coordinates, (-1, -1) when the menu was asked for from the keyboard.
using TContextPopupEvent = TMethod<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
// Setting Key to 0 (or Key to u'\0') ends the key there.
using TKeyEvent = TMethod<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = TMethod<void(TObject* Sender, char16_t& Key)>;

// What a window is made with; CreateParams fills it and a subclass may change it.
struct TCreateParams {
  UnicodeString Caption;
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  HWND WndParent = nullptr;  // the parent of a child window, the owner of a top-level
  uint32_t WindowClassStyle = 0;
  UnicodeString WinClassName;
};

// The shift state of a mouse message's key flags (MK_...), Alt read from the key state.
TShiftState KeysToShiftState(WPARAM AKeys);
// The shape a cursor number shows: the system's for the negative numbers, nullptr for crDefault,
// crNone and the numbers of the screen's own table (which the forms library keeps).
struct TCursor;
using HCURSOR = const TCursor*;
HCURSOR SystemCursorOf(TControlCursor ACursor);

// ---- TControl ----

class TControl : public TComponent {
  ZRL_CLASS(TControl, TComponent)
  ZRL_PUBLISHED(TControl)

 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  // Leaves the parent and lets go of the capture while the control is whole.
  void BeforeDestruction() override;

  // ---- Place ----
  TWinControl* Parent() const noexcept { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  int32_t Left() const noexcept { return FLeft; }
  int32_t Top() const noexcept { return FTop; }
  int32_t Width() const noexcept { return FWidth; }
  int32_t Height() const noexcept { return FHeight; }
  void SetLeft(int32_t AValue) { SetBounds(AValue, FTop, FWidth, FHeight); }
  void SetTop(int32_t AValue) { SetBounds(FLeft, AValue, FWidth, FHeight); }
  void SetWidth(int32_t AValue) { SetBounds(FLeft, FTop, AValue, FHeight); }
  void SetHeight(int32_t AValue) { SetBounds(FLeft, FTop, FWidth, AValue); }
  // The size is held within the constraints; the parent re-aligns its children after.
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect BoundsRect() const noexcept { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  // In the control's own coordinates.
  virtual TRect ClientRect() const;
  int32_t ClientWidth() const { return ClientRect().Width(); }
  int32_t ClientHeight() const { return ClientRect().Height(); }
  void SetClientSize(const TSize& ASize);
  // The client area's top-left on the screen (through the parents when there is no window).
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(const TPoint& APoint) const;
  TPoint ScreenToClient(const TPoint& APoint) const;
  TPoint ClientToParent(const TPoint& APoint, TWinControl* AParent = nullptr) const;
  TPoint ParentToClient(const TPoint& APoint, TWinControl* AParent = nullptr) const;

  // ---- Layout ----
  TAlign Align() const noexcept { return FAlign; }
  void SetAlign(TAlign AValue);
  TAnchors Anchors() const noexcept { return FAnchors; }
  void SetAnchors(TAnchors AValue);
  bool AlignWithMargins() const noexcept { return FAlignWithMargins; }
  void SetAlignWithMargins(bool AValue);
  TMargins* Margins() const;
  void SetMargins(TMargins* AValue);
  TSizeConstraints* Constraints() const;
  void SetConstraints(TSizeConstraints* AValue);
  bool AutoSize() const noexcept { return FAutoSize; }
  virtual void SetAutoSize(bool AValue);
  // Sizes the control to its content when AutoSize is on (CanAutoSize says how).
  virtual void AdjustSize();
  // Asks the parent to align its children again.
  void RequestAlign();
  // While set, bounds changes keep the anchor origin (a parent scaling its children).
  bool AnchorMove() const noexcept { return FAnchorMove; }
  void SetAnchorMove(bool AValue) noexcept { FAnchorMove = AValue; }
  // Takes the current bounds and the parent's client size as the origin anchors move from.
  void UpdateAnchorRules();

  // ---- Scaling ----
  // Scales bounds (MulDiv), margins, constraints and a font not taken from the parent by M / D.
  virtual void ChangeScale(int32_t M, int32_t D, bool AIsDpiChange);
  void ChangeScale(int32_t M, int32_t D) { ChangeScale(M, D, false); }
  // Scales from the control's current pixels per inch to ANewPPI.
  virtual void ScaleForPPI(int32_t ANewPPI);
  int32_t CurrentPPI() const noexcept { return FCurrentPPI; }

  // ---- State ----
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const noexcept { return FEnabled; }
  virtual void SetEnabled(bool AValue);
  // Visible with every parent visible, up to a window on the screen.
  virtual bool Showing() const;
  TControlStyle ControlStyle() const noexcept { return FControlStyle; }
  void SetControlStyle(TControlStyle AValue) noexcept { FControlStyle = AValue; }
  TControlState ControlState() const noexcept { return FControlState; }
  void SetControlState(TControlState AValue) noexcept { FControlState = AValue; }

  // ---- Looks ----
  TFont* Font() const;
  void SetFont(TFont* AValue);
  bool ParentFont() const noexcept { return FParentFont; }
  void SetParentFont(bool AValue);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor AValue);
  bool ParentColor() const noexcept { return FParentColor; }
  void SetParentColor(bool AValue);
  const UnicodeString& Caption() const noexcept { return Text(); }
  void SetCaption(const UnicodeString& AValue) { SetText(AValue); }
  // A control whose text lives elsewhere (the memo's model) answers it from there.
  virtual const UnicodeString& Text() const noexcept { return FText; }
  // Nothing for the text it has; else stored, given to the window, and CM_TEXTCHANGED follows.
  void SetText(const UnicodeString& AValue);
  const UnicodeString& Hint() const;
  void SetHint(const UnicodeString& AValue);
  bool ShowHint() const noexcept { return FShowHint; }
  void SetShowHint(bool AValue);
  bool ParentShowHint() const noexcept { return FParentShowHint; }
  void SetParentShowHint(bool AValue);
  TControlCursor Cursor() const noexcept { return FCursor; }
  void SetCursor(TControlCursor AValue);
  TBiDiMode BiDiMode() const noexcept { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode AValue) noexcept { FBiDiMode = AValue; }
  bool ParentBiDiMode() const noexcept { return FParentBiDiMode; }
  void SetParentBiDiMode(bool AValue) noexcept { FParentBiDiMode = AValue; }
  TDragMode DragMode() const noexcept { return FDragMode; }
  void SetDragMode(TDragMode AValue) noexcept { FDragMode = AValue; }
  TDragKind DragKind() const noexcept { return FDragKind; }
  void SetDragKind(TDragKind AValue) noexcept { FDragKind = AValue; }
  TControlCursor DragCursor() const noexcept { return FDragCursor; }
  void SetDragCursor(TControlCursor AValue) noexcept { FDragCursor = AValue; }
  // The menu a right click or the menu key pops up (AutoPopup), unless OnContextPopup handles it.
  TPopupMenu* PopupMenu() const;
  void SetPopupMenu(TPopupMenu* AValue);
  // The action the control shows through its action link (ActionChange takes the action's state;
  // a click executes it).
  TBasicAction* Action() const;
  void SetAction(TBasicAction* AValue);
  TControlActionLink* ActionLink() const;
  // Updates the action (its OnUpdate), which the control then follows.
  virtual void InitiateAction();

  // ---- Painting ----
  virtual void Invalidate();
  // Paints what waits now.
  virtual void Update();
  void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront() { SetZOrder(true); }
  void SendToBack() { SetZOrder(false); }

  // ---- Messages ----
  // Through the message filters, then WindowProc; answers the message's result. Each message is a
  // dispatch of the control: while one runs, the control is busy (BusyReason) and Free waits.
  LRESULT Perform(uint32_t AMsg, WPARAM AWParam = 0, LPARAM ALParam = 0);
  // The same for a message record the caller keeps (a broadcast passes one on).
  void PerformMessage(TMessage& AMessage);
  const TWndMethod& WindowProc() const noexcept { return FWindowProc; }
  // The control's own procedure, for a subclass that routes its messages elsewhere; an unassigned
  // one gives the control its own WndProc back. Code outside the control watches or takes its
  // messages with a filter instead.
  void SetWindowProc(const TWndMethod& AValue);
  // Filters see every message the control gets, in the order added, before WindowProc; one that
  // sets AHandled ends the message. Removable in any order, also while a message is being filtered
  // (a filter removed meanwhile sees no more of it; one added meanwhile sees the next message).
  void AddMessageFilter(const TMessageFilter& AFilter);
  void RemoveMessageFilter(const TMessageFilter& AFilter);
  // Names the message the control (or one of its children, or of the controls it owns) is handling,
  // empty when none: such a control waits for its dispatch to end before it is freed.
  UnicodeString BusyReason() const override;
  virtual void WndProc(TMessage& AMessage);
  // The handler of the message's number, else DefaultHandler.
  virtual void Dispatch(TMessage& AMessage);
  virtual void DefaultHandler(TMessage& AMessage);

  // ---- Mouse ----
  bool MouseCapture() const;
  void SetMouseCapture(bool AValue);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TContextPopupEvent OnContextPopup;
  TNotifyEvent OnResize;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  // Published for the forms that name them; nothing of the platform raises them.
  TNotifyEvent OnDragDrop;
  TNotifyEvent OnDragOver;
  TNotifyEvent OnEndDock;
  TNotifyEvent OnEndDrag;
  TNotifyEvent OnStartDock;
  TNotifyEvent OnStartDrag;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

  // OnClick, or the action when OnClick is the action's own (or unassigned).
  virtual void Click();
  virtual void DblClick();
  // Takes the action's caption, enabled, hint, visible and OnClick; with ACheckDefaults only
  // where the control still has its defaults.
  virtual void ActionChange(TObject* ASender, bool ACheckDefaults);
  // The link the control holds its action by; a subclass links more of its properties.
  virtual TOwned<TControlActionLink> CreateActionLink();
  virtual void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState AShift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y);
  // OnMouseWheel first; unhandled, whole notches go to DoMouseWheelDown or DoMouseWheelUp.
  virtual bool DoMouseWheel(TShiftState AShift, int32_t AWheelDelta, TPoint AMousePos);
  virtual bool DoMouseWheelDown(TShiftState AShift, TPoint AMousePos);
  virtual bool DoMouseWheelUp(TShiftState AShift, TPoint AMousePos);
  virtual void DoContextPopup(TPoint AMousePos, bool& AHandled);

  virtual void Resize();
  // The size the control takes when AutoSize is on; false keeps the size it has.
  virtual bool CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight);
  virtual bool CanResize(int32_t& ANewWidth, int32_t& ANewHeight);
  // Holds the size within the constraints.
  virtual void ConstrainedResize(int32_t& AWidth, int32_t& AHeight);
  // Moves or sizes without asking the constraints or the parent (the parent aligning its children).
  void UpdateBoundsRect(const TRect& R);
  virtual void SetZOrder(bool ATopMost);
  // Invalidates the control's place in the parent's window.
  void InvalidateControl(bool AIsVisible, bool AIsOpaque);
  // What WM_PAINT of a graphic control or PaintWindow of a custom control draws.
  virtual void Paint() {}

  virtual void VisibleChanging() {}
  // Lets go of a DC the control's canvas took from a window that goes.
  virtual void FreeDeviceContext() {}
  // What the control's parent gives it: font, colour, hint showing.
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();

  // Message handlers, by message number (Dispatch).
  virtual void WMMouse(TMessage& AMessage);
  virtual void WMMouseWheel(TMessage& AMessage);
  virtual void WMContextMenu(TMessage& AMessage);
  virtual void WMWindowPosChanged(TMessage& AMessage);
  virtual void CMVisibleChanged(TMessage& AMessage);
  virtual void CMEnabledChanged(TMessage& AMessage);
  virtual void CMFontChanged(TMessage& AMessage);
  virtual void CMColorChanged(TMessage& AMessage);
  virtual void CMTextChanged(TMessage& AMessage);
  virtual void CMHitTest(TMessage& AMessage);
  virtual void CMMouseWheel(TMessage& AMessage);
  virtual void CMParentFontChanged(TMessage& AMessage);
  virtual void CMParentColorChanged(TMessage& AMessage);
  virtual void CMParentShowHintChanged(TMessage& AMessage);

  // The pixels per inch the control's sizes are at, for a top-level that knows them better (a form
  // read at its stream's pixels per inch) before it scales.
  void SetCurrentPPI(int32_t AValue) noexcept { FCurrentPPI = AValue; }
  TControlData& Data() const noexcept { return *FData; }
  bool IsColorStored() const;
  bool IsFontStored() const;
  bool IsShowHintStored() const;

 private:
  friend class TWinControl;
  friend class TApplication;

  // The control, or the first of its children and owned controls, that is handling a message.
  const TControl* Dispatching() const;
  // How AAsker names ABusy (what Dispatching found) in its BusyReason: "it handles message 0x0202"
  // when it is ABusy itself, "its TButton handles message 0x0202" else.
  static UnicodeString DispatchingReason(const TObject* AAsker, const TControl* ABusy);
  void DoMouseDown(TMessage& AMessage, TMouseButton AButton, TShiftState AShift);
  void DoMouseUp(TMessage& AMessage, TMouseButton AButton);
  void ApplyBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool AFromWindow);
  void MarginsChanged(TObject* ASender);
  void ConstraintsChanged(TObject* ASender);
  void FontChanged(TObject* ASender);
  void AnchorsFollowParent(const TSize& AParentSize);

  std::unique_ptr<TControlData> FData;
  TWinControl* FParent = nullptr;
  TWndMethod FWindowProc;
  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FCurrentPPI = 96;
  int32_t FWheelAccumulator = 0;
  int32_t FDispatchCount = 0;       // messages being handled now
  uint32_t FDispatchedMessage = 0;  // the innermost of them
  uint64_t FCreationOrder = 0;
  TColor FColor;
  UnicodeString FText;
  TControlStyle FControlStyle;
  TControlState FControlState;
  TAnchors FAnchors = DefaultAnchors;
  TAlign FAlign = alNone;
  TControlCursor FCursor = crDefault;
  TControlCursor FDragCursor = -12;  // crDrag
  TBiDiMode FBiDiMode = bdLeftToRight;
  TDragMode FDragMode = dmManual;
  TDragKind FDragKind = dkDrag;
  bool FVisible = true;
  bool FEnabled = true;
  bool FParentFont = true;
  bool FParentColor = true;
  bool FShowHint = false;
  bool FParentShowHint = true;
  bool FParentBiDiMode = true;
  bool FAutoSize = false;
  bool FAlignWithMargins = false;
  bool FAnchorMove = false;
};

// ---- TWinControl ----

class TWinControl : public TControl {
  ZRL_CLASS(TWinControl, TControl)
  ZRL_PUBLISHED(TWinControl)

 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  // Frees the children it owns, gives the rest up and destroys the window.
  void BeforeDestruction() override;

  // ---- Children ----
  int32_t ControlCount() const noexcept { return FControls.Count(); }
  // From the bottom of the z-order to the top. Raises EListError for an index out of range.
  TControl* Controls(int32_t AIndex) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // Asked by SetParent before AControl leaves its old parent: raising refuses it as a child, and it
  // stays where it was. The base takes every control.
  virtual void ValidateChild(TControl* /*AControl*/) {}
  bool ContainsControl(TControl* AControl) const;
  // Calls ACall(TControl*) for each child, bottom first, while the calls may add, remove or free
  // children: one taken out before its turn is not called, one added meanwhile waits for the next
  // walk.
  template <class F>
  void WalkControls(F&& ACall) {
    FControls.Walk(std::forward<F>(ACall));
  }
  // The topmost visible child at APos (client coordinates) whose CM_HITTEST answers non-zero;
  // disabled ones only with AAllowDisabled, windowed ones only with AAllowWinControls.
  TControl* ControlAtPos(const TPoint& APos, bool AAllowDisabled, bool AAllowWinControls = false) const;

  // ---- The window ----
  HWND Handle();
  bool HandleAllocated() const noexcept { return FHandle != nullptr; }
  void HandleNeeded();
  // A window that is not one of ours to place this control in (when it has no parent control).
  HWND ParentWindow() const noexcept { return FParentWindow; }
  void SetParentWindow(HWND AValue);
  // Shows or hides the window (made when needed) as the control's and its parents' visibility say:
  // what a top-level calls once it is built, and what a change of visibility runs by itself.
  void UpdateControlState();
  // Destroys the window now and makes it again as soon as it is needed, keeping the children,
  // bounds, visibility and focus.
  void RecreateWnd();
  void DestroyHandle();
  bool Showing() const override { return FShowing; }
  bool DoubleBuffered() const noexcept { return FDoubleBuffered; }
  void SetDoubleBuffered(bool AValue);
  bool Ctl3D() const noexcept { return FCtl3D; }
  void SetCtl3D(bool AValue) noexcept { FCtl3D = AValue; }
  bool ParentCtl3D() const noexcept { return FParentCtl3D; }
  void SetParentCtl3D(bool AValue) noexcept { FParentCtl3D = AValue; }
  int32_t TabOrder() const noexcept { return FTabOrder; }
  void SetTabOrder(int32_t AValue) noexcept { FTabOrder = AValue; }
  bool TabStop() const noexcept { return FTabStop; }
  void SetTabStop(bool AValue) noexcept { FTabStop = AValue; }

  // ---- Focus and the keyboard ----
  virtual bool CanFocus() const;
  virtual bool Focused() const;
  virtual void SetFocus();
  // Every windowed descendant in tab order: each child (by TabOrder, then as they came) followed
  // by its own. A control that hands the keyboard to a child of its own may take itself out.
  virtual void GetTabOrderList(std::vector<TWinControl*>& AList) const;
  // The next control after ACurControl (nullptr: from the start) that can take the focus, round
  // the list; with ACheckTabStop only tab stops, with ACheckParent only this control's children.
  TWinControl* FindNextControl(TWinControl* ACurControl, bool AGoForward, bool ACheckTabStop, bool ACheckParent) const;
  // Focuses the next control from ACurControl (tab stops only with ACheckTabStop; without, among
  // ACurControl's siblings: the arrows within a group).
  void SelectNext(TWinControl* ACurControl, bool AGoForward, bool ACheckTabStop);
  // Focuses the first tab stop, else the first control that can take the focus.
  void SelectFirst();

  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // ---- Layout ----
  void DisableAlign();
  // Aligns the children once the last DisableAlign is matched, when something asked for it.
  void EnableAlign();
  bool AlignDisabled() const noexcept { return FAlignLevel > 0; }
  void Realign();
  // Aligns the children after AControl changed (nullptr: any).
  void AlignControl(TControl* AControl);
  // The area the children are aligned in; a subclass takes borders and padding off.
  virtual void AdjustClientRect(TRect& ARect);
  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;
  void ChangeScale(int32_t M, int32_t D, bool AIsDpiChange) override;
  using TControl::ChangeScale;
  void ScaleForPPI(int32_t ANewPPI) override;
  // Scales the children (and theirs) to ANewPPI, not the control itself.
  virtual void ScaleControlsForDpi(int32_t ANewPPI);

  // ---- Scrolling and painting ----
  // Moves every child control, and its window, by the delta.
  void ScrollBy(int32_t ADeltaX, int32_t ADeltaY);
  // Paints the control and its children into ADC with the control's top-left at (X, Y).
  void PaintTo(HDC ADC, int32_t X, int32_t Y);
  void Invalidate() override;
  void Update() override;
  // Paints the graphic children over ADC in z-order, each at its place and clipped to itself.
  void PaintControls(HDC ADC, TControl* AFirst);

  void WndProc(TMessage& AMessage) override;
  void Dispatch(TMessage& AMessage) override;
  // WM_GETTEXTLENGTH and WM_GETTEXT answer the control's Text (a memo's is what was typed); the
  // rest goes to DefWindowProc.
  void DefaultHandler(TMessage& AMessage) override;
  // Shows the shape of a cursor number as the top-level maps it (a form through the screen's
  // table); false when the number maps to none there, so that the window's default stays.
  bool ShowCursorShape(TControlCursor ACursor);

 protected:
  virtual void CreateParams(TCreateParams& AParams);
  virtual void CreateWnd();
  virtual void DestroyWnd();
  virtual void CreateHandle();
  // Paints the window's own content into ADC; TCustomControl paints its canvas there.
  virtual void PaintWindow(HDC ADC);
  // BeginPaint when the message brings no DC, PaintWindow, then the graphic children.
  void PaintHandler(TMessage& AMessage);
  // Positions the children: sides, then client, then custom.
  virtual void AlignControls(TControl* AControl, TRect& ARect);
  // Where an alCustom child goes; the base leaves it where it is.
  virtual void CustomAlignPosition(TControl* AControl, int32_t& ANewLeft, int32_t& ANewTop, int32_t& ANewWidth,
                                   int32_t& ANewHeight, TRect& AAlignRect);
  bool CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) override;
  void SetZOrder(bool ATopMost) override;
  void Loaded() override;
  // Shows or hides the window as Showing says, and the children's with it.
  void UpdateShowing();
  // Sends AMsg to every child control.
  void NotifyControls(uint32_t AMsg);
  // Mouse messages of the graphic child under the point or holding the capture.
  bool IsControlMouseMsg(TMessage& AMessage);

  // The keyboard: KeyDown, KeyPress and KeyUp run the events; a Key set to 0 ends there.
  virtual void KeyDown(uint16_t& AKey, TShiftState AShift);
  virtual void KeyPress(char16_t& AKey);
  virtual void KeyUp(uint16_t& AKey, TShiftState AShift);
  virtual void DoEnter();
  virtual void DoExit();
  // The top-level's part in the pipeline: a form sees its controls' keys first (KeyPreview) and
  // keeps track of the focused control. The base does neither.
  virtual bool PreviewsKeys() const { return false; }
  // The shape a cursor number shows over the top-level's windows (nullptr with true: none); false
  // leaves the choice to the window's default. A form adds the screen's table and global cursor.
  virtual bool CursorShape(TControlCursor ACursor, HCURSOR& AShape);
  virtual void FocusedControlChanged(TWinControl* /*AControl*/) {}
  // Sends the message to every child until one answers non-zero.
  void Broadcast(TMessage& AMessage);

  // CN_KEYDOWN: shortcuts, CM_CHILDKEY up the parents, then the dialog keys a control does not
  // claim (WM_GETDLGCODE, CM_WANTSPECIALKEY) to the form as CM_DIALOGKEY.
  virtual void CNKeyDown(TMessage& AMessage);
  // CN_CHAR: characters the control does not want go to the form as CM_DIALOGCHAR.
  virtual void CNChar(TMessage& AMessage);
  virtual void WMKeyDown(TMessage& AMessage);
  virtual void WMKeyUp(TMessage& AMessage);
  virtual void WMChar(TMessage& AMessage);
  virtual void WMSetFocus(TMessage& AMessage);
  virtual void WMKillFocus(TMessage& AMessage);
  virtual void CMChildKey(TMessage& AMessage);
  virtual void CMDialogKey(TMessage& AMessage);
  virtual void CMDialogChar(TMessage& AMessage);
  virtual void CMEnter(TMessage& AMessage);
  virtual void CMExit(TMessage& AMessage);
  virtual void WMPaint(TMessage& AMessage);
  virtual void WMEraseBkgnd(TMessage& AMessage);
  // Paints the client area into the message's DC, as WM_PAINT with a DC does.
  virtual void WMPrintClient(TMessage& AMessage);
  virtual void WMSetCursor(TMessage& AMessage);
  virtual void WMNCDestroy(TMessage& AMessage);
  virtual void WMCaptureChanged(TMessage& AMessage);
  void WMContextMenu(TMessage& AMessage) override;
  void WMWindowPosChanged(TMessage& AMessage) override;
  void CMVisibleChanged(TMessage& AMessage) override;
  void CMEnabledChanged(TMessage& AMessage) override;
  void CMFontChanged(TMessage& AMessage) override;
  void CMColorChanged(TMessage& AMessage) override;
  virtual void CMShowingChanged(TMessage& AMessage);
  virtual void CMRecreateWnd(TMessage& AMessage);

 private:
  friend class TControl;

  void DoAlign(TAlign AAlign, TRect& ARect);
  void CreateChildHandles();
  void PlaceWindowInZOrder();
  void ReadBoundsFromWindow();
  bool RootCanShow() const;
  friend TWinControl* FindControl(HWND AWnd);
  static const TWindowProc& ClassProc();
  static LRESULT InitialWndProc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam);
  LRESULT MainWndProc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam);

  TCalloutList<TControl*, caWaitForNextWalk> FControls;  // z-order, bottom first
  HWND FHandle = nullptr;
  HWND FParentWindow = nullptr;
  TControl* FCaptureControl = nullptr;  // the graphic child holding the mouse
  int32_t FAlignLevel = 0;
  int32_t FTabOrder = -1;
  uint64_t FInsertCount = 0;  // numbers the children in the order they came
  bool FShowing = false;
  bool FDoubleBuffered = false;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  bool FTabStop = false;
  bool FAligning = false;
  bool FKeepAnchors = false;  // scrolling or scaling: children's moves keep their anchor origin
};

// Finds the control of a window of ours; nullptr for other windows.
TWinControl* FindControl(HWND AWnd);
// The outermost parent of a control (itself without one): its form.
TWinControl* TopParent(const TControl* AControl);
// The shift state of a key message's LParam: Shift and Ctrl read from the key state, Alt from bit 29.
TShiftState KeyDataToShiftState(LPARAM AKeyData);
// The control under a screen point: the window's control, or its graphic child at the point.
TControl* FindDragTarget(const TPoint& APos, bool AAllowDisabled);

// ---- TGraphicControl and TCustomControl ----

class TGraphicControl : public TControl {
  ZRL_CLASS(TGraphicControl, TControl)

 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const;
  void Dispatch(TMessage& AMessage) override;

 protected:
  virtual void WMPaint(TMessage& AMessage);
  void FreeDeviceContext() override;

 private:
  TOwned<TControlCanvas> FCanvas;
};

class TCustomControl : public TWinControl {
  ZRL_CLASS(TCustomControl, TWinControl)

 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() const;

 protected:
  void PaintWindow(HDC ADC) override;
  void FreeDeviceContext() override;

 private:
  TOwned<TControlCanvas> FCanvas;
};
