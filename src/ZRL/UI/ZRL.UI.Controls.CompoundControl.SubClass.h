#pragma once
// The logical content of a compound control: one sub-class per host window, which owns a tree of
// view infos (layout, painting, hit tests), a controller (mouse, keys, wheel, in-control drags,
// hints) and a set of pending changes behind an update lock, so that any number of edits cost one
// recalculation. The host (ZRL.UI.Controls.CompoundControl.h) forwards its painting and input here
// and answers IZRLCompoundControlSubClassContainer.
//
// Links that a change of the content can leave behind are weak (TZRLWeak): the controller's pressed
// and hovered objects, the drag-and-drop controller's drop-source object, the hint's owner. So an
// object the controller points at (a hit object) must be able to have object links: a view info of
// this unit, or any class that implements IZRLObjectLinksSupport and releases its links as it goes.
// A hit object freed between a press and its release, or during a hover, is dropped, never read.
//
// Threads: everything here runs on the main thread. A drag out of the control runs its drop source
// on a worker of its own; its begin, drop and end steps reach the drag-and-drop controller on the
// main thread (ZRL.UI.DropSource.h).

#include <cstdint>
#include <map>
#include <string_view>

#include "Platform/Classes/Component.h"
#include "Platform/Controls/Controls.h"
#include "Platform/Controls/StdCtrls.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Sets.h"
#include "Platform/Windows/ShiftState.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.ScrollBar.h"
#include "ZRL/UI/ZRL.UI.DropSource.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
#include "ZRL/UI/ZRL.UI.Hints.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

class TZRLCompoundControlSubClass;
class TZRLCompoundControlSubClassController;
class TZRLCompoundControlSubClassCustomViewInfo;
class TZRLCompoundControlSubClassDragAndDropController;
class TZRLCompoundControlSubClassDragObject;
class TZRLCompoundControlSubClassDragWindow;
class TZRLCompoundControlSubClassHintController;
class TZRLDropTarget;
class TZRLHitTestInfo;
class TZRLIniFile;
class TZRLTimer;

// ---- Change kinds -----------------------------------------------------------------------------

// What a change touches. Descendants add kinds of their own from bit 4 upward as further values of
// this enumeration, e.g. `inline constexpr auto tlcCheckState = TZRLCompoundControlChange(4);`.
enum TZRLCompoundControlChange : uint8_t {
  cckContent,    // what is drawn changed, nothing moves (focus, enabled state, hot and pressed states)
  cckViewport,   // the scroll position changed
  cckLayout,     // sizes or positions must be calculated again
  cckStructure,  // the set of cells changed: containers make their children again
};
using TZRLCompoundControlChanges = TSet<TZRLCompoundControlChange, 32>;

// The kind of input the controller is handling; ccatNone outside a handler.
enum TZRLCompoundControlActionType : uint8_t { ccatNone, ccatMouse, ccatGesture, ccatKeyboard };

// ---- Events -----------------------------------------------------------------------------------

// The owner adds its data providers to the drop source of a drag out of the control.
using TZRLCompoundControlDropSourceDataEvent = TMethod<void(TObject* Sender, TZRLDropSource* ASource)>;
// A drag out of the control ended; ACanceled when no target took anything.
using TZRLCompoundControlDropSourceFinishEvent = TMethod<void(TObject* Sender, bool ACanceled, TShiftState AShift)>;
// A drag out of the control is about to start: AAllowAction may be narrowed; AHandled vetoes it.
using TZRLCompoundControlDropSourceStartEvent =
    TMethod<void(TObject* Sender, bool& AHandled, TZRLDropSourceActions& AAllowAction)>;
// The cursor over a hit object; the handler may change AHitTestInfo's Cursor.
using TZRLCompoundControlGetCursorEvent = TMethod<void(TObject* Sender, TZRLHitTestInfo* AHitTestInfo)>;

// ---- What hit objects may do (asked at run time) ------------------------------------------------

class IZRLCheckableObject : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLCheckableObject, "{B18C15E6-E4C6-46D3-AA93-701D6922C028}")
 public:
  virtual bool CanCheck() = 0;
  virtual bool GetChecked() = 0;
  virtual void SetChecked(bool AValue) = 0;
};

class IZRLExpandableObject : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLExpandableObject, "{A4932989-00A1-4D57-995C-AD07DF218216}")
 public:
  virtual bool CanExpand() = 0;
  virtual bool GetExpanded() = 0;
  virtual void SetExpanded(bool AValue) = 0;
};

class IZRLSelectableObject : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLSelectableObject, "{EB28FBE0-8F1E-43CF-AE7B-827F5E6AA223}")
 public:
  virtual bool GetSelected() = 0;
  virtual void SetSelected(bool AValue) = 0;
};

// Told when the pointer comes onto the object and when it leaves it.
class IZRLHotTrackObject : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLHotTrackObject, "{60D219D2-C0C2-495C-A1A5-BE21B4D18224}")
 public:
  virtual void Enter() = 0;
  virtual void Leave() = 0;
};

// Told of the press on it and of the release that ends that press (wherever the pointer is then).
class IZRLPressableObject : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLPressableObject, "{56081EE7-7153-4E57-97F9-D993193E4B20}")
 public:
  virtual void MouseDown(TMouseButton AButton, TShiftState AShift, TZRLHitTestInfo* AHitTestInfo) = 0;
  virtual void MouseUp(TMouseButton AButton, TShiftState AShift, TZRLHitTestInfo* AHitTestInfo) = 0;
};

// Makes the drag object of a drag that starts on it; nullptr when it cannot be dragged there.
class IZRLDraggableObject : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLDraggableObject, "{BD93313E-7349-4FF1-9C09-80F8F7AE2551}")
 public:
  virtual TOwned<TZRLCompoundControlSubClassDragObject> CreateDragObject(TZRLHitTestInfo* AHitTestInfo) = 0;
};

// Told of a left click on it (press and release on it, no drag between).
class IZRLClickableObject : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLClickableObject, "{A3E33BD7-15C4-4804-A2AF-E17EBB3BE9DE}")
 public:
  virtual void Click(TZRLHitTestInfo* AHitTestInfo) = 0;
};

// ---- What the sub-class needs of its host -------------------------------------------------------

// Points are in the host's client coordinates.
class IZRLCompoundControlSubClassContainer : public virtual IZRLControl {
  ZRL_INTERFACE_ID(IZRLCompoundControlSubClassContainer, "{5D7DF480-3538-48AF-A293-BDA326AFE420}")
 public:
  virtual bool CanFocus() const = 0;
  virtual TWinControl* GetControl() = 0;
  virtual bool GetEnabled() = 0;
  virtual bool Focused() const = 0;
  virtual TFont* GetFont() = 0;
  virtual bool GetMouseCapture() = 0;
  virtual void SetFocus() = 0;
  virtual void SetMouseCapture(bool AValue) = 0;
  // The point unchanged while the host has no window.
  virtual TPoint ClientToScreen(const TPoint& P) const = 0;
  virtual TPoint ScreenToClient(const TPoint& P) const = 0;
  // Shows the cursor for the pointer's place again.
  virtual void UpdateCursor() = 0;
};

// ---- Hit tests ----------------------------------------------------------------------------------

// What lies under a point: the object, flags of what it can do, named extra objects, the cursor and
// the hint. Filled by the view infos from the root down; the last (upper) child that claims the
// point wins.
class TZRLHitTestInfo : public TObject {
  ZRL_CLASS(TZRLHitTestInfo, TObject)

 public:
  // Indexes of the hit flags; descendants use further ones.
  static constexpr int32_t kCheckable = 1;
  static constexpr int32_t kExpandable = 2;
  static constexpr int32_t kResizable = 3;
  static constexpr int32_t kScrollBarArea = 4;

  TZRLHitTestInfo();
  ~TZRLHitTestInfo() override;

  // The hit object's drag object when it is draggable, else that of the hit datum "ViewInfo";
  // nullptr when neither is.
  virtual TOwned<TZRLCompoundControlSubClassDragObject> CreateDragObject();
  // The default cursor, no data, no flags, the hint's defaults, no object; the hit point stays.
  virtual void Reset();

  TControlCursor Cursor() const noexcept { return FCursor; }
  void SetCursor(TControlCursor AValue) noexcept { FCursor = AValue; }
  // Only valid until the next hit test: the controller's lasting links are weak.
  TObject* HitObject() const noexcept { return FHitObject; }
  void SetHitObject(TObject* AValue) noexcept { FHitObject = AValue; }
  const TPoint& HitPoint() const noexcept { return FHitPoint; }
  void SetHitPoint(const TPoint& AValue) noexcept { FHitPoint = AValue; }
  TZRLHintData& HintData() noexcept { return FHintData; }
  const TZRLHintData& HintData() const noexcept { return FHintData; }

  // Named extra objects, not owned; keys are case-insensitive ("ViewInfo" and "viewinfo" are one).
  // Keys in use: "ViewInfo" (the view info that drew the hit object), "Hyperlink".
  TObject* GetHitData(std::u16string_view AKey) const;
  // nullptr removes the entry.
  void SetHitData(std::u16string_view AKey, TObject* AValue);

  bool GetHitFlag(int32_t AIndex) const noexcept;
  void SetHitFlag(int32_t AIndex, bool AValue);
  bool IsCheckable() const noexcept { return GetHitFlag(kCheckable); }
  void SetIsCheckable(bool AValue) { SetHitFlag(kCheckable, AValue); }
  bool IsExpandable() const noexcept { return GetHitFlag(kExpandable); }
  void SetIsExpandable(bool AValue) { SetHitFlag(kExpandable, AValue); }
  bool IsResizable() const noexcept { return GetHitFlag(kResizable); }
  void SetIsResizable(bool AValue) { SetHitFlag(kResizable, AValue); }
  bool IsScrollBarArea() const noexcept { return GetHitFlag(kScrollBarArea); }
  void SetIsScrollBarArea(bool AValue) { SetHitFlag(kScrollBarArea, AValue); }

 private:
  TControlCursor FCursor = crDefault;
  TObject* FHitObject = nullptr;
  std::map<UnicodeString, TObject*> FHitData;  // by lower-cased key
  std::vector<int32_t> FHitFlags;
  TPoint FHitPoint;
  TZRLHintData FHintData;
};

// ---- View infos ---------------------------------------------------------------------------------

// The base of view infos, controllers and painters: the sub-class they serve. They can have object
// links (released as they go), so the controller's weak links may point at them.
class TZRLCompoundControlSubClassPersistent : public TZRLUnknownObject, public virtual IZRLObjectLinksSupport {
  ZRL_CLASS(TZRLCompoundControlSubClassPersistent, TZRLUnknownObject)

 public:
  explicit TZRLCompoundControlSubClassPersistent(TZRLCompoundControlSubClass* ASubClass);
  // Weak references to the object become nullptr.
  void BeforeDestruction() override;

  TZRLCompoundControlSubClass* SubClass() const noexcept { return FSubClass; }
  TZRLScaleFactor* ScaleFactor() const;

 private:
  TZRLCompoundControlSubClass* FSubClass;
};

// One rectangle of the content that calculates, hit-tests and draws itself.
class TZRLCompoundControlSubClassCustomViewInfo : public TZRLCompoundControlSubClassPersistent {
  ZRL_CLASS(TZRLCompoundControlSubClassCustomViewInfo, TZRLCompoundControlSubClassPersistent)

 public:
  using TZRLCompoundControlSubClassPersistent::TZRLCompoundControlSubClassPersistent;

  // Bounds := R, then DoCalculate.
  virtual void Calculate(const TRect& R, TZRLCompoundControlChanges AChanges);
  // True when the hit point lies in Bounds (the right and bottom edges outside); DoCalculateHitTest
  // then fills AInfo.
  virtual bool CalculateHitTest(TZRLHitTestInfo* AInfo);
  // Through DoDraw, only when Bounds is not empty and visible on the canvas.
  void Draw(TCanvas* ACanvas);
  // Draws with the top-left corner of Bounds at (X, Y) (a drag picture), the canvas's origin
  // restored after.
  void DrawTo(TCanvas* ACanvas, int32_t X, int32_t Y);
  // Repaints Bounds.
  void Invalidate();

  const TRect& Bounds() const noexcept { return FBounds; }

 protected:
  virtual void DoCalculate(TZRLCompoundControlChanges /*AChanges*/) {}
  // Makes this view info the hit object.
  virtual void DoCalculateHitTest(TZRLHitTestInfo* AInfo);
  virtual void DoDraw(TCanvas* /*ACanvas*/) {}

  TRect FBounds;
};

// A view info with children it owns; later children lie above earlier ones.
class TZRLCompoundControlSubClassContainerViewInfo : public TZRLCompoundControlSubClassCustomViewInfo {
  ZRL_CLASS(TZRLCompoundControlSubClassContainerViewInfo, TZRLCompoundControlSubClassCustomViewInfo)

 public:
  explicit TZRLCompoundControlSubClassContainerViewInfo(TZRLCompoundControlSubClass* ASubClass);
  ~TZRLCompoundControlSubClassContainerViewInfo() override;
  // The children go first (their weak references cleared), then the container's own links.
  void BeforeDestruction() override;

  int32_t ChildCount() const noexcept;
  TZRLCompoundControlSubClassCustomViewInfo* GetChild(int32_t AIndex) const;
  // Appends AChild; answers its index.
  int32_t AddChild(TOwned<TZRLCompoundControlSubClassCustomViewInfo> AChild);
  // Frees every child.
  void ClearChildren();

 protected:
  // On cckStructure the children are freed and made again (RecreateSubCells); then
  // CalculateSubCells.
  void DoCalculate(TZRLCompoundControlChanges AChanges) override;
  // The container is the hit object unless a child, from the last to the first, claims the point.
  void DoCalculateHitTest(TZRLHitTestInfo* AInfo) override;
  // Clipped to Bounds, DoDrawCells.
  void DoDraw(TCanvas* ACanvas) override;

  virtual void CalculateSubCells(TZRLCompoundControlChanges /*AChanges*/) {}
  // The children from the first to the last.
  virtual void DoDrawCells(TCanvas* ACanvas);
  virtual void RecreateSubCells() = 0;

 private:
  TOwned<TZRLObjectList<TZRLCompoundControlSubClassCustomViewInfo>> FChildren;
};

// ---- The controller -----------------------------------------------------------------------------

// Turns the host's input into operations on the objects under the pointer.
class TZRLCompoundControlSubClassController : public TZRLCompoundControlSubClassPersistent {
  ZRL_CLASS(TZRLCompoundControlSubClassController, TZRLCompoundControlSubClassPersistent)

 public:
  explicit TZRLCompoundControlSubClassController(TZRLCompoundControlSubClass* ASubClass);
  ~TZRLCompoundControlSubClassController() override;
  // Makes the hit-test info, the drag-and-drop controller and the hint controller through their
  // factories, in this order.
  void AfterConstruction() override;
  // Frees the drag-and-drop controller (which cancels its drag), the hint controller and the
  // hit-test info.
  void BeforeDestruction() override;

  // ---- Input, as the sub-class hands it on (points in the host's client coordinates) ----
  void MouseDown(TMouseButton AButton, TShiftState AShift, const TPoint& P);
  void MouseMove(TShiftState AShift, const TPoint& P);
  void MouseUp(TMouseButton AButton, TShiftState AShift, const TPoint& P);
  // No hit test, no hint, nothing hovered.
  void MouseLeave();
  // Inside the sub-class's update lock; the hover follows the content after.
  void MouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift);
  // Escape cancels an active drag first (and is taken).
  void KeyDown(uint16_t& AKey, TShiftState AShift);
  void KeyPress(char16_t& AKey);
  void KeyUp(uint16_t& AKey, TShiftState AShift);
  // No gesture input exists here: an empty slot.
  void Gesture(bool& AHandled);
  // On a scroll-bar area: handled, no menu.
  virtual void ContextPopup(const TPoint& P, bool& AHandled);
  // A move at the pointer's place, with the keyboard's shift state: the hover follows content that
  // moved under a still pointer.
  void ReplayHotTrack();

  // The structure is gone: nothing pressed or hovered. The drag-and-drop controller hears it too.
  virtual void ProcessChanges(TZRLCompoundControlChanges AChanges);
  // While a drag is active Escape is the controller's (it cancels the drag, even in a dialog);
  // otherwise nothing is claimed.
  virtual bool WantSpecialKey(uint16_t AKey, TShiftState AShift);
  virtual void ScrollHorizontally(TScrollCode /*AScrollCode*/) {}
  virtual void ScrollVertically(TScrollCode /*AScrollCode*/) {}
  // A fresh hit test at P (client), the current pointer position when omitted.
  virtual void UpdateHitTest(const TPoint& P);
  void UpdateHitTest(int32_t X, int32_t Y) { UpdateHitTest(TPoint(X, Y)); }
  void UpdateHitTest();

  TZRLCompoundControlActionType ActionType() const noexcept { return FActionType; }
  TZRLCompoundControlSubClassDragAndDropController* DragAndDropController() const noexcept {
    return FDragAndDropController.get();
  }
  TZRLCompoundControlSubClassHintController* HintController() const noexcept { return FHintController.get(); }
  TZRLHitTestInfo* HitTest() const noexcept { return FHitTest.get(); }
  TObject* HoveredObject() const noexcept { return FHoveredObject.get(); }
  // Leave of the old object, Enter of the new one (each when it tracks hot states), then
  // HoveredObjectChanged.
  void SetHoveredObject(TObject* AValue);
  TObject* PressedObject() const noexcept { return FPressedObject.get(); }
  void SetPressedObject(TObject* AValue);
  bool IsDragActive() const noexcept;

 protected:
  virtual TOwned<TZRLCompoundControlSubClassDragAndDropController> CreateDragAndDropController();
  virtual TOwned<TZRLCompoundControlSubClassHintController> CreateHintController();
  virtual TOwned<TZRLHitTestInfo> CreateHitTest();
  // An in-control drag became active: nothing is hovered.
  virtual void DragStarted();
  virtual void HoveredObjectChanged() {}
  virtual void ProcessGesture(bool& /*AHandled*/) {}
  virtual void ProcessKeyDown(uint16_t& /*AKey*/, TShiftState /*AShift*/) {}
  virtual void ProcessKeyPress(char16_t& /*AKey*/) {}
  virtual void ProcessKeyUp(uint16_t& /*AKey*/, TShiftState /*AShift*/) {}
  virtual void ProcessContextPopup(bool& /*AHandled*/) {}
  // Left button: a checkable hit toggles its check, else an expandable one its expansion, else a
  // clickable object is clicked.
  virtual void ProcessMouseClick(TMouseButton AButton, TShiftState AShift);
  // The pressed object is pressed and released; with the left button an expandable hit toggles,
  // then a checkable one.
  virtual void ProcessMouseDblClick(TMouseButton AButton, TShiftState AShift);
  // The pressed object hears the press; a left press is where a drag may start.
  virtual void ProcessMouseDown(TMouseButton AButton, TShiftState AShift);
  // The hit object becomes the hovered one unless a drag is active.
  virtual void ProcessMouseMove(TShiftState AShift, int32_t X, int32_t Y);
  // The pressed object (let go first) hears the release.
  virtual void ProcessMouseUp(TMouseButton AButton, TShiftState AShift);
  virtual void ProcessMouseWheel(TZRLMouseWheelDirection /*ADirection*/, TShiftState /*AShift*/) {}

  // Inside the sub-class's update lock.
  void ToggleCheck(TObject* AObject);
  void ToggleExpansion(TObject* AObject);

 private:
  friend class TZRLCompoundControlSubClassDragAndDropController;
  // Sets ActionType for one handler and puts ccatNone back after it, also when it raises.
  class TActionScope;

  TZRLCompoundControlActionType FActionType = ccatNone;
  TOwned<TZRLCompoundControlSubClassDragAndDropController> FDragAndDropController;
  TOwned<TZRLCompoundControlSubClassHintController> FHintController;
  TOwned<TZRLHitTestInfo> FHitTest;
  bool FSkipClick = false;
  // Whether the press found an object: a pressed object freed before the release gives no click.
  bool FPressedSomething = false;
  TZRLWeak<TObject> FHoveredObject;
  TZRLWeak<TObject> FPressedObject;
};

// ---- The sub-class ------------------------------------------------------------------------------

// The content of one host: its view infos, its controller and its pending changes. Made with the
// host as owner (which must answer IZRLCompoundControlSubClassContainer); interfaces it does not
// answer itself are answered by the host.
class TZRLCompoundControlSubClass : public TComponent,
                                    public virtual IZRLResourceChangeListener,
                                    public virtual IZRLResourceCollection,
                                    public virtual IZRLScaleFactor {
  ZRL_CLASS(TZRLCompoundControlSubClass, TComponent)
  // Its styles, so that the host's change of resource collection makes them resolve again.
  ZRL_PUBLISHED(TZRLCompoundControlSubClass)

 public:
  // Raises Exception "IZRLCompoundControlSubClassContainer is not supported by specified owner"
  // when AOwner does not answer the container interface. Born inside an update lock.
  explicit TZRLCompoundControlSubClass(TComponent* AOwner);
  ~TZRLCompoundControlSubClass() override;
  // Under the lock: the view info, the controller, StyleHint and StyleScrollBox, in this order,
  // through their factories; then the lock ends.
  void AfterConstruction() override;
  // OnUpdateState is cleared first; then the styles, the controller and the view info go.
  void BeforeDestruction() override;
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override;

  // ---- Changes ----
  // Nested. The first lock fires OnUpdateState; the last unlock processes what is pending, then
  // fires OnUpdateState.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdateLocked() const noexcept { return FLockCount > 0; }
  // Collects AChanges; unless locked, processes everything pending at once. OnCalculated follows a
  // processing of layout or structure when nothing is left pending (never while the host is read
  // from a stream). Nothing while the sub-class is being destroyed.
  virtual void Changed(TZRLCompoundControlChanges AChanges);
  void FullRefresh() { Changed(GetFullRefreshChanges()); }
  TZRLCompoundControlChanges PendingChanges() const noexcept { return FChanges; }
  // While counted the cursor is the hourglass; the first Begin and the last End show it at once.
  void BeginLongOperation();
  void EndLongOperation();

  // ---- Painting ----
  // Nothing while changes other than content wait behind the lock; otherwise the view infos, then
  // the feedback of an active drag.
  void Draw(TCanvas* ACanvas);
  void Invalidate() { InvalidateRect(FBounds); }
  virtual void InvalidateRect(const TRect& R);
  // The host's immediate repaint, unless locked.
  void Update();

  // ---- Input (client coordinates) ----
  // Mouse, keys, the context menu and the special-key question reach the controller only while
  // EnabledContent; the wheel always does.
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y);
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y);
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y);
  void MouseLeave();
  void MouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift);
  void KeyDown(uint16_t& AKey, TShiftState AShift);
  void KeyPress(char16_t& AKey);
  void KeyUp(uint16_t& AKey, TShiftState AShift);
  void Gesture(bool& AHandled);
  void ContextPopup(const TPoint& P, bool& AHandled);
  bool WantSpecialKey(uint16_t AKey, TShiftState AShift);
  // The controller's, then the hover follows the content.
  void ScrollHorizontally(TScrollCode AScrollCode);
  void ScrollVertically(TScrollCode AScrollCode);
  // The hourglass during a long operation; the drag's cursor during a drag; crDefault while
  // disabled or locked; otherwise the hit object's (OnGetCursor may change it).
  TControlCursor GetCursor(const TPoint& P);

  // ---- The host ----
  // Through the host; a failure to focus is ignored.
  void SetFocus();
  TPoint ClientToScreen(const TPoint& P) const;
  TRect ClientToScreen(const TRect& R) const;
  TPoint ScreenToClient(const TPoint& P) const;
  TRect ScreenToClient(const TRect& R) const;

  // ---- Reactions ----
  virtual void BoundsChanged() { Changed({cckLayout}); }
  virtual void FocusChanged() { Changed({cckContent}); }
  virtual void ResourceChanged() { FullRefresh(); }
  // IZRLResourceChangeListener: a full refresh.
  void ResourceChanged(TObject* Sender, TZRLResource* AResource) override;
  // The styles take the DPI, then a full refresh.
  virtual void SetTargetDPI(int32_t AValue);
  // False here; a sub-class that sizes itself gives its content's width and height and True.
  virtual bool CalculateAutoSize(int32_t& AWidth, int32_t& AHeight);
  // Stores the section; descendants localise their own texts there.
  virtual void Localize(const UnicodeString& ASection);
  // The components below the sub-class, in the section up to and including LangSection's last ".".
  void Localize();

  // ---- Properties ----
  const TRect& Bounds() const noexcept { return FBounds; }
  // A different rectangle is stored and BoundsChanged.
  void SetBounds(const TRect& AValue);
  IZRLCompoundControlSubClassContainer* Container() const noexcept { return FContainer; }
  TZRLCompoundControlSubClassController* Controller() const noexcept { return FController.get(); }
  TZRLCompoundControlSubClassCustomViewInfo* ViewInfo() const noexcept { return FViewInfo.get(); }
  bool EnabledContent() const noexcept { return FEnabledContent; }
  // A new value is a content change.
  void SetEnabledContent(bool AValue);
  bool Focused() const;
  TFont* Font() const;
  bool MouseCapture() const;
  void SetMouseCapture(bool AValue);
  bool IsDestroying() const noexcept { return ComponentState().Contains(csDestroying); }
  bool IsLongOperation() const noexcept { return FLongOperationCount > 0; }
  // Computed once from the sub-class when never set.
  const UnicodeString& LangSection();
  void SetLangSection(const UnicodeString& AValue) { FLangSection = AValue; }
  // The host's collection when it has one.
  TZRLCustomResourceCollection* ResourceCollection() const;
  TZRLCustomResourceCollection* GetCollection() override { return ResourceCollection(); }
  TZRLScaleFactor* GetScaleFactor() override;
  TZRLScaleFactor* ScaleFactor() const;
  TZRLStyleHint* StyleHint() const noexcept { return FStyleHint.get(); }
  void SetStyleHint(TZRLStyleHint* AValue) { FStyleHint->Assign(AValue); }
  TZRLStyleScrollBox* StyleScrollBox() const noexcept { return FStyleScrollBox.get(); }
  void SetStyleScrollBox(TZRLStyleScrollBox* AValue) { FStyleScrollBox->Assign(AValue); }

  TNotifyEvent OnCalculated;
  TZRLCompoundControlDropSourceDataEvent OnDropSourceData;
  TZRLCompoundControlDropSourceFinishEvent OnDropSourceFinish;
  TZRLCompoundControlDropSourceStartEvent OnDropSourceStart;
  TZRLCompoundControlGetCursorEvent OnGetCursor;
  TNotifyEvent OnUpdateState;

 protected:
  virtual TOwned<TZRLCompoundControlSubClassController> CreateController();
  virtual TOwned<TZRLStyleScrollBox> CreateStyleScrollBox();
  virtual TOwned<TZRLCompoundControlSubClassCustomViewInfo> CreateViewInfo() = 0;
  // OnDropSourceStart; True when it set AHandled (the drag is vetoed).
  virtual bool DoDropSourceStart(TZRLDropSourceActions& AActions, TZRLIniFile* AConfig);
  virtual void DoDropSourceFinish(bool ACanceled, TShiftState AShift);
  virtual void DoDropSourceGetData(TZRLDropSource* ASource, TZRLIniFile* AConfig);
  virtual void DoGetCursor(TZRLHitTestInfo* AHitTestInfo);
  virtual bool GetFocused() const;
  // All four kinds.
  virtual TZRLCompoundControlChanges GetFullRefreshChanges() const;
  // Changes that need a layout (NeedsCalculation): the controller hears them, the root view info
  // calculates, the hit test follows the new layout (the hover stays). Always: InvalidateChanges.
  virtual void ProcessChanges(TZRLCompoundControlChanges AChanges);
  // Anything but content.
  virtual bool NeedsCalculation(TZRLCompoundControlChanges AChanges) const { return !(AChanges - cckContent).IsEmpty(); }
  // Repaints what AChanges changed, once they are processed: here the whole control.
  virtual void InvalidateChanges(TZRLCompoundControlChanges /*AChanges*/) { Invalidate(); }

 private:
  friend class TZRLCompoundControlSubClassDragAndDropController;

  TRect FBounds;
  IZRLCompoundControlSubClassContainer* FContainer = nullptr;
  TOwned<TZRLCompoundControlSubClassController> FController;
  bool FEnabledContent = true;
  UnicodeString FLangSection;
  int32_t FLockCount = 0;
  int32_t FLongOperationCount = 0;
  TOwned<TZRLCompoundControlSubClassCustomViewInfo> FViewInfo;
  TOwned<TZRLStyleHint> FStyleHint;
  TOwned<TZRLStyleScrollBox> FStyleScrollBox;
  TZRLCompoundControlChanges FChanges;
};

// ---- Drags inside the control ---------------------------------------------------------------------

// One drag, made by the object it starts on (IZRLDraggableObject) and fed by the drag-and-drop
// controller until the button goes up or the drag is cancelled. It may hand itself over to a drag out
// of the control (StartDropSource). Its drag picture and drop-zone marker live as long as it does.
class TZRLCompoundControlSubClassDragObject : public TZRLUnknownObject {
  ZRL_CLASS(TZRLCompoundControlSubClassDragObject, TZRLUnknownObject)

 public:
  TZRLCompoundControlSubClassDragObject();
  ~TZRLCompoundControlSubClassDragObject() override;
  // The windows go with it.
  void BeforeDestruction() override;

  // Turns the drag into one out of the control (see the drag-and-drop controller's).
  virtual void StartDropSource(TZRLDropSourceActions AActions, IZRLDropSourceOperation* AOperation,
                               TObject* ASourceObject);
  virtual void DragFinished(bool /*ACanceled*/) {}
  // P is the transformed pointer; the deltas since the last move may be reduced (limits, snapping):
  // the controller moves its last point by what they are on return.
  virtual void DragMove(const TPoint& P, int32_t& ADeltaX, int32_t& ADeltaY) = 0;
  // False refuses: no drag until the button is pressed again.
  virtual bool DragStart() = 0;
  // Feedback drawn over the content (insertion marks).
  virtual void Draw(TCanvas* /*ACanvas*/) {}
  virtual TPoint TransformPoint(const TPoint& P) { return P; }

  TZRLCompoundControlSubClassDragAndDropController* Controller() const noexcept { return FController; }
  TControlCursor Cursor() const;
  void SetCursor(TControlCursor AValue);
  TZRLHitTestInfo* HitTest() const;
  const TPoint& MouseCapturePoint() const;
  TZRLScaleFactor* ScaleFactor() const;
  TZRLCompoundControlSubClass* SubClass() const;
  const TRect& DragTargetScreenBounds() const noexcept { return FDragTargetScreenBounds; }
  TZRLCompoundControlSubClassDragWindow* DragWindow() const noexcept { return FDragWindow.get(); }
  TZRLCompoundControlSubClassDragWindow* DragTargetZoneWindow() const noexcept { return FDragTargetZoneWindow.get(); }

 protected:
  // The controller's auto-scroll timer, made once.
  TZRLTimer* CreateAutoScrollTimer();
  // +1 scrolls up, -1 down, 0 stops; with a point and an area: up above its top, down below its
  // bottom, else stop.
  void UpdateAutoScrollDirection(int32_t ADirection);
  void UpdateAutoScrollDirection(const TPoint& APoint, const TRect& AArea);
  // A picture of the view info under the pointer, where the view info lies on the screen.
  void ShowDragWindow(TZRLCompoundControlSubClassCustomViewInfo* AViewInfo);
  // The drop-zone marker centred on ARect (screen): arrows at both ends of ARect's height, or of its
  // width turned on its side when not AVertical. Made again only when ARect changes; hidden for an
  // empty one.
  void UpdateDragTargetZoneWindow(const TRect& ARect, bool AVertical);
  // The controller's drop target is replaced; nullptr puts the controller's own back.
  void UpdateDropTarget(TOwned<TZRLDropTarget> ATarget);

 private:
  friend class TZRLCompoundControlSubClassDragAndDropController;

  TRect FDragTargetScreenBounds;
  TOwned<TZRLCompoundControlSubClassDragWindow> FDragTargetZoneWindow;
  TOwned<TZRLCompoundControlSubClassDragWindow> FDragWindow;
  TZRLCompoundControlSubClassDragAndDropController* FController = nullptr;
};

// Runs in-control drags: waits for the drag threshold after a left press, asks the hit object for a
// drag object, then feeds it moves until the release, Escape or a cancel; bridges a drag out of the
// control to the drop source.
class TZRLCompoundControlSubClassDragAndDropController : public TZRLCompoundControlSubClassPersistent,
                                                         public virtual IZRLDropSourceOperation {
  ZRL_CLASS(TZRLCompoundControlSubClassDragAndDropController, TZRLCompoundControlSubClassPersistent)

 public:
  static constexpr uint32_t kAutoScrollInterval = 100;

  explicit TZRLCompoundControlSubClassDragAndDropController(TZRLCompoundControlSubClass* ASubClass);
  ~TZRLCompoundControlSubClassDragAndDropController() override;
  // Makes the drop target (CreateDropTarget).
  void AfterConstruction() override;
  // Cancels the drag, lets go of the drop-source operation, frees the drop target and the settings.
  void BeforeDestruction() override;

  // A left press: the capture point, nothing started yet.
  virtual void MouseDown(TShiftState AShift, int32_t X, int32_t Y);
  // Starts a drag at the threshold, or moves the active one.
  virtual void MouseMove(TShiftState AShift, int32_t X, int32_t Y);
  // Finishes an in-control drag.
  virtual void MouseUp(TShiftState AShift, int32_t X, int32_t Y);
  // Ends an active drag as cancelled (a drag out of the control as ended with no action).
  virtual void Cancel();
  // The active drag object's feedback.
  virtual void Draw(TCanvas* ACanvas);
  virtual void ProcessChanges(TZRLCompoundControlChanges /*AChanges*/) {}

  // Hands the drag over to a drag out of the control: the owner may narrow the actions or veto
  // (OnDropSourceStart), adds its data (OnDropSourceData), and the drop source runs on its own thread.
  void StartDropSource(TZRLDropSourceActions AActions, IZRLDropSourceOperation* AOperation, TObject* ASourceObject);
  // Of the auto-scroll timer: 0 stops it.
  void SetAutoScrollDirection(int32_t AValue);
  TZRLTimer* AutoScrollTimer();
  // Frees the current drop target and installs ATarget (CreateDropTarget's when nullptr).
  void SetDropTarget(TOwned<TZRLDropTarget> ATarget);

  // ---- IZRLDropSourceOperation (main thread) ----
  void DropSourceBegin() override;
  void DropSourceDrop(bool& AAllowDrop) override;
  void DropSourceEnd(TZRLDropSourceActions AActions, TShiftState AShift) override;

  TControlCursor Cursor() const noexcept { return FCursor; }
  // A change shows at once.
  void SetCursor(TControlCursor AValue);
  TZRLCompoundControlSubClassDragObject* DragObject() const noexcept { return FDragObject.get(); }
  TZRLIniFile* DropSourceConfig() const noexcept { return FDropSourceConfig.get(); }
  TObject* DropSourceObject() const noexcept { return FDropSourceObject.get(); }
  TZRLDropTarget* DropTarget() const noexcept { return FDropTarget.get(); }
  bool IsActive() const noexcept { return FIsActive; }
  bool IsDropping() const noexcept { return FIsDropping; }
  bool IsDropSourceOperation() const noexcept { return FDropSourceOperation != nullptr; }
  const TPoint& LastPoint() const noexcept { return FLastPoint; }
  const TPoint& MouseCapturePoint() const noexcept { return FMouseCapturePoint; }

 protected:
  // |Tag| wheel steps, up for a Tag of 0 or more, down otherwise.
  virtual void AutoScrollTimerHandler(TObject* Sender);
  virtual TZRLTimer* CreateAutoScrollTimer();
  // The owner's say (OnDropSourceStart); False vetoes.
  virtual bool CanStartDropSource(TZRLDropSourceActions& AActions, TObject* ASourceObject);
  // nullptr here.
  virtual TOwned<TZRLDropTarget> CreateDropTarget();
  // Ends an active drag: the timer goes, DragFinished, the default cursor, the drag object freed
  // (also when DragFinished raises).
  void Finish(bool ACanceled);

 private:
  TZRLCompoundControlSubClassController* SubClassController() const;

  TOwned<TZRLTimer> FAutoScrollTimer;
  TOwned<TZRLCompoundControlSubClassDragObject> FDragObject;
  TOwned<TZRLIniFile> FDropSourceConfig;
  TZRLWeak<TObject> FDropSourceObject;
  IRef<IZRLDropSourceOperation> FDropSourceOperation;
  TOwned<TZRLDropTarget> FDropTarget;
  bool FIsActive = false;
  bool FIsDropping = false;
  TPoint FLastPoint;
  TPoint FMouseCapturePoint;
  bool FStarted = false;
  TControlCursor FCursor = crDefault;
};

// The window of a drag picture or a drop-zone marker: a popup over the host that never takes the
// focus, lets the pointer through to what lies beneath, is shaped by its picture (magenta left out)
// and drawn at a constant alpha of 200 where a compositing manager runs.
class TZRLCompoundControlSubClassDragWindow : public TZRLForm {
  ZRL_CLASS(TZRLCompoundControlSubClassDragWindow, TZRLForm)

 public:
  static constexpr uint8_t kAlpha = 200;

  explicit TZRLCompoundControlSubClassDragWindow(TWinControl* AControl);
  ~TZRLCompoundControlSubClassDragWindow() override;

  // Copies the picture and takes its size (the place kept); AMaskByBitmap shapes the window by it.
  void SetBitmap(TBitmap* ABitmap, bool AMaskByBitmap);
  // Shows or hides it without moving, sizing, restacking or activating it.
  void SetVisible(bool AValue);

  TBitmap* Bitmap() const noexcept { return FBitmap.get(); }
  TWinControl* Control() const noexcept { return FControl.get(); }

 protected:
  void CreateParams(TCreateParams& AParams) override;
  void Paint() override;
  void WndProc(TMessage& AMessage) override;

 private:
  TOwned<TBitmap> FBitmap;
  TZRLWeak<TWinControl> FControl;
};

// ---- Hints ----------------------------------------------------------------------------------------

// Hints for hit objects, in the sub-class's font and hint style, over the host's form.
class TZRLCompoundControlSubClassHintController : public TZRLHintController {
  ZRL_CLASS(TZRLCompoundControlSubClassHintController, TZRLHintController)

 public:
  explicit TZRLCompoundControlSubClassHintController(TZRLCompoundControlSubClass* ASubClass);

  using TZRLHintController::Update;
  // The hit object, the hit point on the screen and the hit test's hint data.
  void Update(TZRLHitTestInfo* AHitTest);

  TZRLCompoundControlSubClass* SubClass() const noexcept { return FSubClass; }

 protected:
  TOwned<TZRLHintWindow> CreateHintWindow() override;
  TCustomForm* GetOwnerForm() override;

 private:
  TZRLCompoundControlSubClass* FSubClass;
};

// The hint window of a compound control: cancels its controller when the program is deactivated.
class TZRLCompoundControlSubClassHintControllerWindow : public TZRLHintWindow {
  ZRL_CLASS(TZRLCompoundControlSubClassHintControllerWindow, TZRLHintWindow)

 public:
  explicit TZRLCompoundControlSubClassHintControllerWindow(TZRLCompoundControlSubClassHintController* AController);
  // A cancel it asked for and that has not run yet is dropped.
  void BeforeDestruction() override;

  TZRLCompoundControlSubClassHintController* Controller() const noexcept { return FController; }

 protected:
  void CreateParams(TCreateParams& AParams) override;
  void Dispatch(TMessage& AMessage) override;

 private:
  TZRLCompoundControlSubClassHintController* FController;
};
