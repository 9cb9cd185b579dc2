/*
 * Runs a control's content without being a window itself: the container passes in input, bounds
 * and painting, and the subclass hands them to a tree of view infos and a controller. Changes
 * gather in FChanges while the update lock is held; when it opens, Changed lets the controller
 * drop stale objects, recalculates the tree and refreshes the hit test. Mouse input goes through
 * the one shared hit test to hovering, pressing, clicking and dragging. A drag either follows the
 * mouse here or becomes a drop source on a worker thread, reporting back through DropSourceBegin,
 * DropSourceDrop and DropSourceEnd.
 */
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "Platform/Classes/Resources.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/System/StringUtils.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/UI/ZRL.UI.DropTarget.h"

ZRL_IMPLEMENT_CLASS(TZRLHitTestInfo)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassPersistent, IZRLObjectLinksSupport)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassCustomViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassContainerViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassController)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClass, IZRLResourceChangeListener, IZRLResourceCollection, IZRLScaleFactor)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassDragObject)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassDragAndDropController, IZRLDropSourceOperation)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassDragWindow)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassHintController)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassHintControllerWindow)

// ==== TZRLHitTestInfo ====

TZRLHitTestInfo::TZRLHitTestInfo() { FHintData.Reset(); }

TZRLHitTestInfo::~TZRLHitTestInfo() = default;

// The hit object is asked first, then the object stored under "ViewInfo". The first one that
// supports dragging decides, even when it returns no drag object. The result is empty when neither
// supports it.
TOwned<TZRLCompoundControlSubClassDragObject> TZRLHitTestInfo::CreateDragObject() {
  for (TObject* candidate : {FHitObject, GetHitData(u"ViewInfo")})
    if (IRef<IZRLDraggableObject> draggable = Supports<IZRLDraggableObject>(candidate))
      return draggable->CreateDragObject(this);
  return {};
}

// The hit point is not cleared, so whoever resets for a new place must set the point too, as
// UpdateHitTest does.
void TZRLHitTestInfo::Reset() {
  FCursor = crDefault;
  FHitData.clear();
  FHitFlags.clear();
  FHintData.Reset();
  FHitObject = nullptr;
}

TObject* TZRLHitTestInfo::GetHitData(std::u16string_view AKey) const {
  // Keys are lowered here and in SetHitData alike, so "ViewInfo" and "viewinfo" name the same
  // entry.
  const auto found = FHitData.find(AnsiLowerCase(AKey));
  return found != FHitData.end() ? found->second : nullptr;
}

void TZRLHitTestInfo::SetHitData(std::u16string_view AKey, TObject* AValue) {
  UnicodeString key = AnsiLowerCase(AKey);
  // A null value removes the entry, so the map holds no null objects and a missing key reads the
  // same as a cleared one.
  if (AValue)
    FHitData[std::move(key)] = AValue;
  else
    FHitData.erase(key);
}

bool TZRLHitTestInfo::GetHitFlag(int32_t AIndex) const noexcept {
  return std::find(FHitFlags.begin(), FHitFlags.end(), AIndex) != FHitFlags.end();
}

void TZRLHitTestInfo::SetHitFlag(int32_t AIndex, bool AValue) {
  // Erasing first keeps an index in the list at most once, however often the flag is set.
  std::erase(FHitFlags, AIndex);
  if (AValue) FHitFlags.push_back(AIndex);
}

// ==== TZRLCompoundControlSubClassPersistent ====

TZRLCompoundControlSubClassPersistent::TZRLCompoundControlSubClassPersistent(TZRLCompoundControlSubClass* ASubClass)
    : FSubClass(ASubClass) {}

void TZRLCompoundControlSubClassPersistent::BeforeDestruction() {
  TReleaseErrors errors;
  // The links are released while the object is still whole, ahead of the inherited destruction.
  errors.Run([this] { TZRLObjectLinks::Release(this); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLScaleFactor* TZRLCompoundControlSubClassPersistent::ScaleFactor() const { return FSubClass->ScaleFactor(); }

// ==== TZRLCompoundControlSubClassCustomViewInfo ====

void TZRLCompoundControlSubClassCustomViewInfo::Calculate(const TRect& R, TZRLCompoundControlChanges AChanges) {
  // The bounds are stored before DoCalculate, so that overrides can place their parts inside
  // FBounds.
  FBounds = R;
  DoCalculate(AChanges);
}

// The result tells a container whether this view info took the point; the container stops looking
// among the siblings at the first True. Outside the bounds AInfo is left as it was.
bool TZRLCompoundControlSubClassCustomViewInfo::CalculateHitTest(TZRLHitTestInfo* AInfo) {
  // TRect::Contains leaves the right and bottom edges outside.
  if (!FBounds.Contains(AInfo->HitPoint())) return false;
  DoCalculateHitTest(AInfo);
  return true;
}

void TZRLCompoundControlSubClassCustomViewInfo::DoCalculateHitTest(TZRLHitTestInfo* AInfo) { AInfo->SetHitObject(this); }

void TZRLCompoundControlSubClassCustomViewInfo::Draw(TCanvas* ACanvas) {
  // RectVisible tests against the clipping region of the canvas, so parts outside the area being
  // painted cost no drawing.
  if (FBounds.IsEmpty() || !RectVisible(ACanvas->Handle(), FBounds)) return;
  DoDraw(ACanvas);
}

// Draws the view info as if its top left corner lay at X, Y, by moving the window origin instead
// of recalculating. With bounds starting at (30, 20) and a target of (0, 0) the shift passed on is
// (-30, -20). The old origin comes back even when Draw throws.
void TZRLCompoundControlSubClassCustomViewInfo::DrawTo(TCanvas* ACanvas, int32_t X, int32_t Y) {
  const HDC dc = ACanvas->Handle();
  TPoint origin;
  zrMoveWindowOrg(dc, X - FBounds.Left, Y - FBounds.Top, origin);
  TScopeExit restore([dc, origin] { SetWindowOrgEx(dc, origin.X, origin.Y, nullptr); });
  Draw(ACanvas);
}

void TZRLCompoundControlSubClassCustomViewInfo::Invalidate() { SubClass()->InvalidateRect(FBounds); }

// ==== TZRLCompoundControlSubClassContainerViewInfo ====

TZRLCompoundControlSubClassContainerViewInfo::TZRLCompoundControlSubClassContainerViewInfo(
    TZRLCompoundControlSubClass* ASubClass)
    : TZRLCompoundControlSubClassCustomViewInfo(ASubClass),
      FChildren(MakeOwned<TZRLObjectList<TZRLCompoundControlSubClassCustomViewInfo>>()) {}

TZRLCompoundControlSubClassContainerViewInfo::~TZRLCompoundControlSubClassContainerViewInfo() = default;

void TZRLCompoundControlSubClassContainerViewInfo::BeforeDestruction() {
  TReleaseErrors errors;
  // The children go while the container is still whole, before the inherited part is destroyed.
  errors.Run([this] { ClearChildren(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

int32_t TZRLCompoundControlSubClassContainerViewInfo::ChildCount() const noexcept { return FChildren->Count(); }

TZRLCompoundControlSubClassCustomViewInfo* TZRLCompoundControlSubClassContainerViewInfo::GetChild(int32_t AIndex) const {
  return FChildren->GetItem(AIndex);
}

// The list takes ownership of the child, which lives until ClearChildren. The order of adding
// matters: it is the drawing order, and the reverse of the order in which hits are tested.
int32_t TZRLCompoundControlSubClassContainerViewInfo::AddChild(TOwned<TZRLCompoundControlSubClassCustomViewInfo> AChild) {
  return FChildren->Add(std::move(AChild));
}

void TZRLCompoundControlSubClassContainerViewInfo::ClearChildren() { FChildren->Clear(); }

void TZRLCompoundControlSubClassContainerViewInfo::DoCalculate(TZRLCompoundControlChanges AChanges) {
  inherited::DoCalculate(AChanges);
  // On a structure change the children are freed and made anew before they are calculated; other
  // changes keep the same objects. Pointers to children do not outlast cckStructure, which is why
  // the controller clears its hovered and pressed objects before this runs.
  if (AChanges.Contains(cckStructure)) {
    ClearChildren();
    RecreateSubCells();
  }
  CalculateSubCells(AChanges);
}

void TZRLCompoundControlSubClassContainerViewInfo::DoCalculateHitTest(TZRLHitTestInfo* AInfo) {
  // The container enters itself as the hit object first, and a child that contains the point then
  // overwrites it. The deepest view info under the point wins, and the container stays the hit
  // where no child lies.
  inherited::DoCalculateHitTest(AInfo);
  // Later children lie above earlier ones.
  for (int32_t i = ChildCount() - 1; i >= 0; --i)
    if (GetChild(i)->CalculateHitTest(AInfo)) break;
}

void TZRLCompoundControlSubClassContainerViewInfo::DoDraw(TCanvas* ACanvas) {
  // The clip set below must not reach the siblings drawn afterwards, so the DC state is saved and
  // comes back on leaving, also after an exception.
  const int32_t saved = zrSaveDC(ACanvas);
  TScopeExit restore([ACanvas, saved] { zrRestoreDC(ACanvas, saved); });
  if (zrIntersectClipRect(ACanvas->Handle(), FBounds)) DoDrawCells(ACanvas);
}

void TZRLCompoundControlSubClassContainerViewInfo::DoDrawCells(TCanvas* ACanvas) {
  for (int32_t i = 0; i < ChildCount(); ++i) GetChild(i)->Draw(ACanvas);
}

// ==== TZRLCompoundControlSubClassController ====

class TZRLCompoundControlSubClassController::TActionScope {
 public:
  // Marks what kind of input the controller is handling for the length of a block. Scopes do not
  // stack: the destructor sets ccatNone and not the former type, so an inner scope also ends the
  // outer one's mark.
  TActionScope(TZRLCompoundControlSubClassController* AController, TZRLCompoundControlActionType AType)
      : FController(AController) {
    FController->FActionType = AType;
  }
  ~TActionScope() { FController->FActionType = ccatNone; }
  TActionScope(const TActionScope&) = delete;
  TActionScope& operator=(const TActionScope&) = delete;

 private:
  TZRLCompoundControlSubClassController* FController;
};

TZRLCompoundControlSubClassController::TZRLCompoundControlSubClassController(TZRLCompoundControlSubClass* ASubClass)
    : TZRLCompoundControlSubClassPersistent(ASubClass) {}

TZRLCompoundControlSubClassController::~TZRLCompoundControlSubClassController() = default;

// The helpers are made here and not in the constructor, where a virtual Create method would not
// reach a derived class's version.
void TZRLCompoundControlSubClassController::AfterConstruction() {
  inherited::AfterConstruction();
  FHitTest = CreateHitTest();
  FDragAndDropController = CreateDragAndDropController();
  FHintController = CreateHintController();
}

void TZRLCompoundControlSubClassController::BeforeDestruction() {
  TReleaseErrors errors;
  // The drag controller goes first because its own BeforeDestruction cancels a running drag, and
  // the drag object's DragFinished can still ask for the hit test that is freed two steps later.
  errors.Run([this] { FDragAndDropController.Free(); });
  errors.Run([this] { FHintController.Free(); });
  errors.Run([this] { FHitTest.Free(); });
  errors.Run([this] {
    FHoveredObject.reset();
    FPressedObject.reset();
  });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLCompoundControlSubClassDragAndDropController> TZRLCompoundControlSubClassController::CreateDragAndDropController() {
  return MakeOwned<TZRLCompoundControlSubClassDragAndDropController>(SubClass());
}

TOwned<TZRLCompoundControlSubClassHintController> TZRLCompoundControlSubClassController::CreateHintController() {
  return MakeOwned<TZRLCompoundControlSubClassHintController>(SubClass());
}

TOwned<TZRLHitTestInfo> TZRLCompoundControlSubClassController::CreateHitTest() { return MakeOwned<TZRLHitTestInfo>(); }

bool TZRLCompoundControlSubClassController::IsDragActive() const noexcept {
  // The null test lets this be asked before AfterConstruction has made the drag controller and
  // after it was freed.
  return FDragAndDropController && FDragAndDropController->IsActive();
}

// A press ends what the last one left over, a drag or a hint, before it looks at the new point.
// The object found becomes the pressed object, against which MouseMove and MouseUp compare later.
void TZRLCompoundControlSubClassController::MouseDown(TMouseButton AButton, TShiftState AShift, const TPoint& P) {
  TActionScope scope(this, ccatMouse);
  FSkipClick = false;
  FDragAndDropController->Cancel();
  FHintController->Cancel();
  UpdateHitTest(P);
  SetPressedObject(FHitTest->HitObject());
  // Remembers that there was an object at all. MouseUp needs this to tell a press on nothing from
  // a press on an object that has since been freed, as PressedObject() is null in both cases.
  FPressedSomething = PressedObject() != nullptr;
  // The second press of a double click takes no capture and prepares no drag. FSkipClick keeps the
  // release that follows from counting as one more click.
  if (AShift.Contains(ssDouble)) {
    ProcessMouseDblClick(AButton, AShift - ssDouble);
    FSkipClick = true;
  } else {
    SubClass()->SetMouseCapture(true);
    ProcessMouseDown(AButton, AShift);
  }
}

void TZRLCompoundControlSubClassController::MouseMove(TShiftState AShift, const TPoint& P) {
  TActionScope scope(this, ccatMouse);
  UpdateHitTest(P);
  // The drag controller sees the move before hovering does, because this very move may start the
  // drag; hovering and hints are then left out.
  FDragAndDropController->MouseMove(AShift, P.X, P.Y);
  if (IsDragActive()) {
    // A press that became a drag clicks nothing, even when the drag is cancelled before the release.
    FSkipClick = true;
    return;
  }
  ProcessMouseMove(AShift, P.X, P.Y);
  // While the mouse is captured, between a press and its release, no new hint is prepared.
  if (!SubClass()->MouseCapture()) FHintController->Update(FHitTest.get());
}

void TZRLCompoundControlSubClassController::MouseUp(TMouseButton AButton, TShiftState AShift, const TPoint& P) {
  TActionScope scope(this, ccatMouse);
  UpdateHitTest(P);
  // Read before the drag controller's MouseUp, which finishes the drag and would make
  // IsDragActive() False. Without it a drag ending on its own source could count as a click.
  const bool wasDragging = IsDragActive();
  FDragAndDropController->MouseUp(AShift, P.X, P.Y);
  // A pressed object that went meanwhile is no object the release can be on.
  const bool pressedObjectGone = FPressedSomething && !PressedObject();
  // A click needs press and release on the same object. Both being null also matches, so a press
  // and release on empty ground reaches ProcessMouseClick with a null hit object.
  if (!wasDragging && !FSkipClick && !pressedObjectGone && PressedObject() == FHitTest->HitObject())
    ProcessMouseClick(AButton, AShift);
  ProcessMouseUp(AButton, AShift);
  SubClass()->SetMouseCapture(false);
  // The press is forgotten even when the pressed object supports no pressing and ProcessMouseUp
  // therefore left it in place.
  SetPressedObject(nullptr);
  FPressedSomething = false;
}

void TZRLCompoundControlSubClassController::MouseLeave() {
  // The hit test is emptied before the hovered object is told to leave, so its Leave handler finds
  // no hit object from the old pointer position.
  FHitTest->Reset();
  FHintController->Cancel();
  SetHoveredObject(nullptr);
}

void TZRLCompoundControlSubClassController::MouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift) {
  {
    // The block ends both guards before the replay: first the update lock, which processes the
    // scrolled layout, then the action scope. Inside the block, the replay's hit test would meet
    // the layout from before the scroll, as changes wait for the lock.
    TActionScope scope(this, ccatMouse);
    SubClass()->BeginUpdate();
    TScopeExit unlock([this] { SubClass()->EndUpdate(); });
    ProcessMouseWheel(ADirection, AShift);
  }
  ReplayHotTrack();
}

// Scrolling moves the content under a pointer that stands still, and no mouse message comes of
// that. A move at the current cursor place brings hovering, hints and a running drag up to date.
void TZRLCompoundControlSubClassController::ReplayHotTrack() {
  TPoint P;
  if (!GetCursorPos(P)) return;
  MouseMove(zrGetShiftState(), SubClass()->ScreenToClient(P));
}

void TZRLCompoundControlSubClassController::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TActionScope scope(this, ccatKeyboard);
  // Escape cancels a drag and is still passed on to ProcessKeyDown, with AKey unchanged.
  if (AKey == VK_ESCAPE) FDragAndDropController->Cancel();
  ProcessKeyDown(AKey, AShift);
}

void TZRLCompoundControlSubClassController::KeyPress(char16_t& AKey) {
  TActionScope scope(this, ccatKeyboard);
  ProcessKeyPress(AKey);
}

void TZRLCompoundControlSubClassController::KeyUp(uint16_t& AKey, TShiftState AShift) {
  TActionScope scope(this, ccatKeyboard);
  ProcessKeyUp(AKey, AShift);
}

void TZRLCompoundControlSubClassController::Gesture(bool& AHandled) {
  TActionScope scope(this, ccatGesture);
  ProcessGesture(AHandled);
}

void TZRLCompoundControlSubClassController::ContextPopup(const TPoint& P, bool& AHandled) {
  UpdateHitTest(P);
  // Over a scroll bar the request counts as handled and the press stays as it is, so
  // ProcessContextPopup is not asked. Elsewhere the capture and the press are dropped first, and a
  // release arriving later no longer finds a pressed object.
  if (FHitTest->IsScrollBarArea()) {
    AHandled = true;
    return;
  }
  SubClass()->SetMouseCapture(false);
  SetPressedObject(nullptr);
  FPressedSomething = false;
  ProcessContextPopup(AHandled);
}

void TZRLCompoundControlSubClassController::ProcessChanges(TZRLCompoundControlChanges AChanges) {
  // Called before the view infos are recalculated. The hovered object gets its Leave while it
  // still exists; after the recalculation its view info may be gone.
  if (AChanges.Contains(cckStructure)) {
    SetPressedObject(nullptr);
    SetHoveredObject(nullptr);
  }
  FDragAndDropController->ProcessChanges(AChanges);
}

bool TZRLCompoundControlSubClassController::WantSpecialKey(uint16_t AKey, TShiftState /*AShift*/) {
  // The key is claimed just while a drag runs, where it cancels the drag. At other times Escape is
  // left to whoever asked.
  return AKey == VK_ESCAPE && IsDragActive();
}

void TZRLCompoundControlSubClassController::UpdateHitTest(const TPoint& P) {
  // The point is set after the reset and before the tree is asked, since CalculateHitTest reads it
  // from the info. Without a root view info the result stays empty apart from the point.
  FHitTest->Reset();
  FHitTest->SetHitPoint(P);
  if (TZRLCompoundControlSubClassCustomViewInfo* root = SubClass()->ViewInfo()) root->CalculateHitTest(FHitTest.get());
}

void TZRLCompoundControlSubClassController::UpdateHitTest() {
  TPoint P;
  // When the cursor position cannot be read, the screen point (-1, -1) stands in for it, so the
  // hit test is renewed all the same and keeps no objects from the old layout.
  if (!GetCursorPos(P)) P = TPoint(-1, -1);
  UpdateHitTest(SubClass()->ScreenToClient(P));
}

void TZRLCompoundControlSubClassController::SetHoveredObject(TObject* AValue) {
  if (FHoveredObject.get() == AValue) return;
  TObject* old = FHoveredObject.get();
  // The new object is stored before the old one's Leave, so a nested call from Leave with the same
  // object returns at the first line and does not repeat the change.
  FHoveredObject = AValue;
  if (IRef<IZRLHotTrackObject> hot = Supports<IZRLHotTrackObject>(old)) hot->Leave();
  // Leave may have freed the new object or set another one.
  if (FHoveredObject.get() == AValue)
    if (IRef<IZRLHotTrackObject> hot = Supports<IZRLHotTrackObject>(AValue)) hot->Enter();
  HoveredObjectChanged();
}

void TZRLCompoundControlSubClassController::SetPressedObject(TObject* AValue) { FPressedObject = AValue; }

void TZRLCompoundControlSubClassController::DragStarted() { SetHoveredObject(nullptr); }

void TZRLCompoundControlSubClassController::ProcessMouseClick(TMouseButton AButton, TShiftState /*AShift*/) {
  if (AButton != mbLeft) return;
  TObject* hit = FHitTest->HitObject();
  // At most one action comes of a click, in this order: check, expand, click. An object marked
  // both checkable and expandable is toggled as a check here and does not expand.
  if (FHitTest->IsCheckable())
    ToggleCheck(hit);
  else if (FHitTest->IsExpandable())
    ToggleExpansion(hit);
  else if (IRef<IZRLClickableObject> clickable = Supports<IZRLClickableObject>(hit))
    clickable->Click(FHitTest.get());
}

void TZRLCompoundControlSubClassController::ProcessMouseDblClick(TMouseButton AButton, TShiftState AShift) {
  if (IRef<IZRLPressableObject> pressable = Supports<IZRLPressableObject>(PressedObject())) {
    pressable->MouseDown(AButton, AShift, FHitTest.get());
    pressable->MouseUp(AButton, AShift, FHitTest.get());
  }
  // Unlike a single click, a double click does both: an object that is expandable and checkable is
  // expanded or collapsed and then has its check toggled.
  if (AButton != mbLeft) return;
  if (FHitTest->IsExpandable()) ToggleExpansion(FHitTest->HitObject());
  if (FHitTest->IsCheckable()) ToggleCheck(FHitTest->HitObject());
}

void TZRLCompoundControlSubClassController::ProcessMouseDown(TMouseButton AButton, TShiftState AShift) {
  if (IRef<IZRLPressableObject> pressable = Supports<IZRLPressableObject>(PressedObject()))
    pressable->MouseDown(AButton, AShift, FHitTest.get());
  if (AButton == mbLeft) {
    // This only records where the press was. The drag itself starts in MouseMove, once the pointer
    // has gone far enough with the left button alone held down.
    const TPoint& P = FHitTest->HitPoint();
    FDragAndDropController->MouseDown(AShift, P.X, P.Y);
  }
}

void TZRLCompoundControlSubClassController::ProcessMouseMove(TShiftState /*AShift*/, int32_t /*X*/, int32_t /*Y*/) {
  // The extra test matters to callers other than MouseMove, which already returns before this
  // point during a drag: a drag leaves no object hovered.
  if (!IsDragActive()) SetHoveredObject(FHitTest->HitObject());
}

void TZRLCompoundControlSubClassController::ProcessMouseUp(TMouseButton AButton, TShiftState AShift) {
  if (IRef<IZRLPressableObject> pressable = Supports<IZRLPressableObject>(PressedObject())) {
    // Cleared before the object hears of the release, so code run by its MouseUp no longer finds
    // it as the pressed object. The local reference still serves for the call.
    SetPressedObject(nullptr);
    pressable->MouseUp(AButton, AShift, FHitTest.get());
  }
}

void TZRLCompoundControlSubClassController::ToggleCheck(TObject* AObject) {
  // The lock gathers all changes that the switch raises into one recalculation, and the scope exit
  // opens it again even when a handler throws.
  SubClass()->BeginUpdate();
  TScopeExit unlock([this] { SubClass()->EndUpdate(); });
  if (IRef<IZRLCheckableObject> checkable = Supports<IZRLCheckableObject>(AObject))
    if (checkable->CanCheck()) checkable->SetChecked(!checkable->GetChecked());
}

void TZRLCompoundControlSubClassController::ToggleExpansion(TObject* AObject) {
  SubClass()->BeginUpdate();
  TScopeExit unlock([this] { SubClass()->EndUpdate(); });
  // There is no counterpart of CanCheck here: an object that supports expansion is switched
  // without being asked first.
  if (IRef<IZRLExpandableObject> expandable = Supports<IZRLExpandableObject>(AObject))
    expandable->SetExpanded(!expandable->GetExpanded());
}

// ==== TZRLCompoundControlSubClass ====

namespace {

// The pointer is handed out without a reference of its own. It relies on the owner outliving the
// components it owns, and an owner without the interface stops the construction with an exception.
IZRLCompoundControlSubClassContainer* ContainerOf(TComponent* AOwner) {
  if (IRef<IZRLCompoundControlSubClassContainer> container = Supports<IZRLCompoundControlSubClassContainer>(AOwner))
    return container.get();
  throw Exception(u"IZRLCompoundControlSubClassContainer is not supported by specified owner");
}

}  // namespace

void TZRLCompoundControlSubClass::PublishProperties(TClassPublisher<TZRLCompoundControlSubClass>& P) {
  using S = TZRLCompoundControlSubClass;
  P.Property(u"StyleHint", &S::StyleHint, &S::SetStyleHint);
  P.Property(u"StyleScrollBox", &S::StyleScrollBox, &S::SetStyleScrollBox);
}

TZRLCompoundControlSubClass::TZRLCompoundControlSubClass(TComponent* AOwner)
    : TComponent(AOwner), FContainer(ContainerOf(AOwner)) {
  // This lock is opened at the end of AfterConstruction. Until then changes are merely gathered,
  // because ProcessChanges uses FController and FViewInfo without testing for null.
  BeginUpdate();
}

TZRLCompoundControlSubClass::~TZRLCompoundControlSubClass() = default;

void TZRLCompoundControlSubClass::AfterConstruction() {
  // Declared first so that it runs last: EndUpdate processes the gathered changes when the view
  // info, the controller and the styles are all there. It also balances the constructor's
  // BeginUpdate if a creation step throws.
  TScopeExit unlock([this] { EndUpdate(); });
  inherited::AfterConstruction();
  SetEnabledContent(true);
  FViewInfo = CreateViewInfo();
  FController = CreateController();
  FStyleHint = MakeOwned<TZRLStyleHint>(this);
  FStyleScrollBox = CreateStyleScrollBox();
}

void TZRLCompoundControlSubClass::BeforeDestruction() {
  // Cleared before anything is freed, so that an update lock opened or closed during the
  // destruction tells no handler about a half-destroyed object.
  OnUpdateState = {};
  TReleaseErrors errors;
  // Marked going first, so that nothing freed below asks for a recalculation.
  errors.Run([this] { Destroying(); });
  errors.Run([this] { FStyleHint.Free(); });
  errors.Run([this] { FStyleScrollBox.Free(); });
  // The controller goes before the view infos: freeing it cancels a drag and lets go of the
  // hovered and pressed objects, which may be view infos and must still exist then.
  errors.Run([this] { FController.Free(); });
  errors.Run([this] { FViewInfo.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// The component's own interfaces come first; what it does not know is asked of the owner. A caller
// holding the subclass can thus reach interfaces that only the container control offers.
HRESULT TZRLCompoundControlSubClass::QueryInterface(const TGUID& AIID, void** AObj) {
  const HRESULT own = inherited::QueryInterface(AIID, AObj);
  if (own == S_OK || !Owner()) return own;
  return Owner()->QueryInterface(AIID, AObj);
}

TOwned<TZRLCompoundControlSubClassController> TZRLCompoundControlSubClass::CreateController() {
  return MakeOwned<TZRLCompoundControlSubClassController>(this);
}

TOwned<TZRLStyleScrollBox> TZRLCompoundControlSubClass::CreateStyleScrollBox() {
  return MakeOwned<TZRLStyleScrollBox>(this);
}

void TZRLCompoundControlSubClass::BeginUpdate() {
  // Locks nest, and the event comes at the outermost ones only: Begin, Begin, End, End runs the
  // count through 1, 2, 1, 0 and calls OnUpdateState at the first and the last step.
  if (++FLockCount == 1) zrCallNotifyEvent(this, OnUpdateState);
}

void TZRLCompoundControlSubClass::EndUpdate() {
  // A call without a matching BeginUpdate is ignored, as a negative count would swallow the next
  // lock.
  if (FLockCount <= 0) return;
  if (--FLockCount == 0) {
    // The gathered changes are processed before the event, so a handler of OnUpdateState meets a
    // calculated layout.
    Changed(FChanges);
    zrCallNotifyEvent(this, OnUpdateState);
  }
}

void TZRLCompoundControlSubClass::Changed(TZRLCompoundControlChanges AChanges) {
  if (IsDestroying()) return;
  // Added before the lock is tested, so a change raised under a lock is kept for later.
  // Changed({}) adds nothing and just processes what is waiting, which is how Draw uses it.
  FChanges += AChanges;
  if (IsUpdateLocked() || FChanges.IsEmpty()) return;
  // Changes raised while a set is processed wait behind the processing's own lock, which tells
  // nobody, and are processed after it, until nothing is left.
  TZRLCompoundControlChanges processed;
  // If processing cckLayout raises cckContent, the nested call adds it to FChanges and returns at
  // the lock; the next turn takes it. The loop ends only when a turn raises nothing new, so a step
  // that raises its own change each time would keep it running.
  while (!FChanges.IsEmpty()) {
    const TZRLCompoundControlChanges processing = std::exchange(FChanges, TZRLCompoundControlChanges());
    processed += processing;
    ++FLockCount;
    TScopeExit unlock([this] { --FLockCount; });
    ProcessChanges(processing);
  }
  // OnCalculated comes once for the whole run, however many turns it took, and only if one of them
  // touched layout or structure. While the owner is still being read from its stream it is not
  // called.
  if (!processed.Contains(cckLayout) && !processed.Contains(cckStructure)) return;
  if (Owner() && Owner()->ComponentState().Contains(csReading)) return;
  zrCallNotifyEvent(this, OnCalculated);
}

TZRLCompoundControlChanges TZRLCompoundControlSubClass::GetFullRefreshChanges() const {
  return {cckContent, cckViewport, cckLayout, cckStructure};
}

void TZRLCompoundControlSubClass::ProcessChanges(TZRLCompoundControlChanges AChanges) {
  if (NeedsCalculation(AChanges)) {
    // The order matters: the controller lets go of objects the calculation may free, the view
    // infos are then calculated, and the hit test is renewed last because its old hit object may
    // be gone. Invalidating follows even when nothing had to be calculated.
    FController->ProcessChanges(AChanges);
    FViewInfo->Calculate(FBounds, AChanges);
    FController->UpdateHitTest();
  }
  InvalidateChanges(AChanges);
}

void TZRLCompoundControlSubClass::BeginLongOperation() {
  // Long operations nest as well; the cursor is refreshed when the first begins and when the last
  // one ends. GetCursor shows the hourglass in between.
  if (++FLongOperationCount == 1) FContainer->UpdateCursor();
}

void TZRLCompoundControlSubClass::EndLongOperation() {
  if (FLongOperationCount <= 0) return;
  if (--FLongOperationCount == 0) FContainer->UpdateCursor();
}

void TZRLCompoundControlSubClass::Draw(TCanvas* ACanvas) {
  // The paint itself shows the content.
  FChanges -= cckContent;
  // Processes what is waiting before painting. Under an update lock the changes stay, and the next
  // line then paints nothing rather than a layout that no longer fits. A waiting cckContent alone
  // does not stop the paint, as it was removed above.
  if (!FChanges.IsEmpty()) Changed({});
  if (!FChanges.IsEmpty()) return;
  FViewInfo->Draw(ACanvas);
  // The drag draws after the view infos and so lies over them.
  FController->DragAndDropController()->Draw(ACanvas);
}

void TZRLCompoundControlSubClass::InvalidateRect(const TRect& R) { FContainer->InvalidateRect(R); }

void TZRLCompoundControlSubClass::Update() {
  // While updates are locked the immediate repaint is left out, since Draw could refuse to paint
  // with changes still waiting.
  if (!IsUpdateLocked()) FContainer->Update();
}

void TZRLCompoundControlSubClass::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  if (FEnabledContent) FController->MouseDown(AButton, AShift, TPoint(X, Y));
}

void TZRLCompoundControlSubClass::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  if (FEnabledContent) FController->MouseMove(AShift, TPoint(X, Y));
}

void TZRLCompoundControlSubClass::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  if (FEnabledContent) FController->MouseUp(AButton, AShift, TPoint(X, Y));
}

void TZRLCompoundControlSubClass::MouseLeave() {
  if (FEnabledContent) FController->MouseLeave();
}

void TZRLCompoundControlSubClass::MouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift) {
  // Unlike the other mouse and keyboard input here, the wheel does not depend on FEnabledContent:
  // disabled content can still be scrolled.
  FController->MouseWheel(ADirection, AShift);
}

void TZRLCompoundControlSubClass::KeyDown(uint16_t& AKey, TShiftState AShift) {
  if (FEnabledContent) FController->KeyDown(AKey, AShift);
}

void TZRLCompoundControlSubClass::KeyPress(char16_t& AKey) {
  if (FEnabledContent) FController->KeyPress(AKey);
}

void TZRLCompoundControlSubClass::KeyUp(uint16_t& AKey, TShiftState AShift) {
  if (FEnabledContent) FController->KeyUp(AKey, AShift);
}

void TZRLCompoundControlSubClass::Gesture(bool& AHandled) {
  if (FEnabledContent) FController->Gesture(AHandled);
}

void TZRLCompoundControlSubClass::ContextPopup(const TPoint& P, bool& AHandled) {
  if (FEnabledContent) FController->ContextPopup(P, AHandled);
}

bool TZRLCompoundControlSubClass::WantSpecialKey(uint16_t AKey, TShiftState AShift) {
  return FEnabledContent && FController->WantSpecialKey(AKey, AShift);
}

void TZRLCompoundControlSubClass::ScrollHorizontally(TScrollCode AScrollCode) {
  FController->ScrollHorizontally(AScrollCode);
  // A scroll bar moves the content without moving the pointer, so hovering is replayed here just
  // as after the wheel.
  FController->ReplayHotTrack();
}

void TZRLCompoundControlSubClass::ScrollVertically(TScrollCode AScrollCode) {
  FController->ScrollVertically(AScrollCode);
  FController->ReplayHotTrack();
}

TControlCursor TZRLCompoundControlSubClass::GetCursor(const TPoint& P) {
  // The first case that applies decides: a long operation, then a running drag, then the default
  // cursor for disabled or locked content, and last the place under the pointer. Under a lock the
  // layout may be out of date, so it is not hit-tested.
  if (IsLongOperation()) return crHourGlass;
  TZRLCompoundControlSubClassDragAndDropController* drags = FController->DragAndDropController();
  if (drags->IsActive()) return drags->Cursor();
  if (!FEnabledContent || IsUpdateLocked()) return crDefault;
  // This renews the controller's shared hit test, not a private copy. OnGetCursor may then change
  // the cursor stored in it before it is returned.
  FController->UpdateHitTest(P);
  DoGetCursor(FController->HitTest());
  return FController->HitTest()->Cursor();
}

void TZRLCompoundControlSubClass::DoGetCursor(TZRLHitTestInfo* AHitTestInfo) {
  if (OnGetCursor.Assigned()) OnGetCursor(this, AHitTestInfo);
}

bool TZRLCompoundControlSubClass::DoDropSourceStart(TZRLDropSourceActions& AActions, TZRLIniFile* /*AConfig*/) {
  bool handled = false;
  if (OnDropSourceStart.Assigned()) OnDropSourceStart(this, handled, AActions);
  return handled;
}

void TZRLCompoundControlSubClass::DoDropSourceFinish(bool ACanceled, TShiftState AShift) {
  if (OnDropSourceFinish.Assigned()) OnDropSourceFinish(this, ACanceled, AShift);
}

void TZRLCompoundControlSubClass::DoDropSourceGetData(TZRLDropSource* ASource, TZRLIniFile* /*AConfig*/) {
  if (OnDropSourceData.Assigned()) OnDropSourceData(this, ASource);
}

void TZRLCompoundControlSubClass::SetFocus() {
  if (!FContainer->CanFocus()) return;
  try {
    FContainer->SetFocus();
  } catch (...) {
    // A control that cannot take the focus now (its form hidden) simply stays unfocused.
  }
}

TPoint TZRLCompoundControlSubClass::ClientToScreen(const TPoint& P) const { return FContainer->ClientToScreen(P); }

TRect TZRLCompoundControlSubClass::ClientToScreen(const TRect& R) const {
  return TRect(ClientToScreen(R.TopLeft()), ClientToScreen(R.BottomRight()));
}

TPoint TZRLCompoundControlSubClass::ScreenToClient(const TPoint& P) const { return FContainer->ScreenToClient(P); }

TRect TZRLCompoundControlSubClass::ScreenToClient(const TRect& R) const {
  return TRect(ScreenToClient(R.TopLeft()), ScreenToClient(R.BottomRight()));
}

void TZRLCompoundControlSubClass::ResourceChanged(TObject* /*Sender*/, TZRLResource* /*AResource*/) { ResourceChanged(); }

void TZRLCompoundControlSubClass::SetTargetDPI(int32_t AValue) {
  // The styles take the new DPI before the refresh, which would otherwise calculate the layout
  // with their old measures.
  FStyleScrollBox->SetTargetDPI(AValue);
  FStyleHint->SetTargetDPI(AValue);
  FullRefresh();
}

bool TZRLCompoundControlSubClass::CalculateAutoSize(int32_t& /*AWidth*/, int32_t& /*AHeight*/) { return false; }

void TZRLCompoundControlSubClass::Localize(const UnicodeString& ASection) { FLangSection = ASection; }

void TZRLCompoundControlSubClass::Localize() {
  const UnicodeString& section = LangSection();
  // The component is localized in the section of its parent, up to and including the last dot: a
  // section "Form.Grid" passes on "Form.". A section without a dot passes on an empty one.
  const size_t dot = section.rfind(u'.');
  zrLocalizeComponent(dot == UnicodeString::npos ? std::u16string_view() : std::u16string_view(section).substr(0, dot + 1),
                      this);
}

void TZRLCompoundControlSubClass::SetBounds(const TRect& AValue) {
  // Equal bounds stop here, so a container may report its size repeatedly without causing a
  // recalculation.
  if (FBounds == AValue) return;
  FBounds = AValue;
  BoundsChanged();
}

void TZRLCompoundControlSubClass::SetEnabledContent(bool AValue) {
  if (FEnabledContent == AValue) return;
  FEnabledContent = AValue;
  Changed({cckContent});
}

bool TZRLCompoundControlSubClass::GetFocused() const { return FContainer->Focused(); }

bool TZRLCompoundControlSubClass::Focused() const { return GetFocused(); }

TFont* TZRLCompoundControlSubClass::Font() const { return FContainer->GetFont(); }

bool TZRLCompoundControlSubClass::MouseCapture() const { return FContainer->GetMouseCapture(); }

void TZRLCompoundControlSubClass::SetMouseCapture(bool AValue) { FContainer->SetMouseCapture(AValue); }

const UnicodeString& TZRLCompoundControlSubClass::LangSection() {
  // Looked up on first use and kept from then on. A section given earlier through Localize takes
  // its place, and no lookup is made.
  if (FLangSection.empty()) FLangSection = zrLocalizationSection(this);
  return FLangSection;
}

TZRLCustomResourceCollection* TZRLCompoundControlSubClass::ResourceCollection() const {
  // The resources are those of the container, if it offers any; callers must expect null.
  if (IRef<IZRLResourceCollection> collection = Supports<IZRLResourceCollection>(FContainer))
    return collection->GetCollection();
  return nullptr;
}

TZRLScaleFactor* TZRLCompoundControlSubClass::GetScaleFactor() { return FContainer->GetScaleFactor(); }

TZRLScaleFactor* TZRLCompoundControlSubClass::ScaleFactor() const { return FContainer->GetScaleFactor(); }

// ==== TZRLCompoundControlSubClassDragObject ====

TZRLCompoundControlSubClassDragObject::TZRLCompoundControlSubClassDragObject() = default;

TZRLCompoundControlSubClassDragObject::~TZRLCompoundControlSubClassDragObject() = default;

void TZRLCompoundControlSubClassDragObject::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FDragWindow.Free(); });
  errors.Run([this] { FDragTargetZoneWindow.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// This and the other forwarding methods below need FController, which the drag controller sets
// just before DragStart. They work from DragStart on, but not in a drag object's constructor.
void TZRLCompoundControlSubClassDragObject::StartDropSource(TZRLDropSourceActions AActions,
                                                            IZRLDropSourceOperation* AOperation, TObject* ASourceObject) {
  FController->StartDropSource(AActions, AOperation, ASourceObject);
}

TControlCursor TZRLCompoundControlSubClassDragObject::Cursor() const { return FController->Cursor(); }

void TZRLCompoundControlSubClassDragObject::SetCursor(TControlCursor AValue) { FController->SetCursor(AValue); }

TZRLHitTestInfo* TZRLCompoundControlSubClassDragObject::HitTest() const {
  return SubClass()->Controller()->HitTest();
}

const TPoint& TZRLCompoundControlSubClassDragObject::MouseCapturePoint() const {
  return FController->MouseCapturePoint();
}

TZRLScaleFactor* TZRLCompoundControlSubClassDragObject::ScaleFactor() const { return SubClass()->ScaleFactor(); }

TZRLCompoundControlSubClass* TZRLCompoundControlSubClassDragObject::SubClass() const {
  return FController->SubClass();
}

// A drag that wants to scroll by itself must call this once. Until the timer exists,
// UpdateAutoScrollDirection has no effect.
TZRLTimer* TZRLCompoundControlSubClassDragObject::CreateAutoScrollTimer() { return FController->AutoScrollTimer(); }

void TZRLCompoundControlSubClassDragObject::UpdateAutoScrollDirection(int32_t ADirection) {
  FController->SetAutoScrollDirection(ADirection);
}

void TZRLCompoundControlSubClassDragObject::UpdateAutoScrollDirection(const TPoint& APoint, const TRect& AArea) {
  int32_t direction = 0;
  // With an area from 100 to 300, Y 90 gives 1 (wheel up), Y 310 gives -1 (wheel down), and 100 to
  // 300 inclusive gives 0, which stops the timer.
  if (APoint.Y < AArea.Top)
    direction = 1;
  else if (APoint.Y > AArea.Bottom)
    direction = -1;
  UpdateAutoScrollDirection(direction);
}

void TZRLCompoundControlSubClassDragObject::ShowDragWindow(TZRLCompoundControlSubClassCustomViewInfo* AViewInfo) {
  TWinControl* control = SubClass()->Container()->GetControl();
  if (!FDragWindow) FDragWindow = MakeOwned<TZRLCompoundControlSubClassDragWindow>(control);
  const TRect bounds = AViewInfo->Bounds();
  TZRLBitmap picture(bounds.Width(), bounds.Height(), pf24bit, true);
  // The picture is as large as the view info, so drawing moves to its corner (0, 0). The window
  // then goes to the same place on the screen, and the picture first appears exactly over its
  // original.
  AViewInfo->DrawTo(picture.Canvas(), 0, 0);
  FDragWindow->SetBitmap(&picture, true);
  const TPoint topLeft = SubClass()->ClientToScreen(bounds.TopLeft());
  FDragWindow->SetBounds(topLeft.X, topLeft.Y, bounds.Width(), bounds.Height());
  FDragWindow->SetVisible(true);
}

namespace {

// The marker: "CCDW_DOWN" at the top and "CCDW_UP" at the bottom of a magenta strip ALength long
// between them, turned on its side for a horizontal zone.
TOwned<TZRLBitmap> MakeDropZoneMarker(int32_t ALength, bool AVertical) {
  TZRLBitmap down, up;
  down.LoadFromResourceName(HInstance(), u"CCDW_DOWN");
  up.LoadFromResourceName(HInstance(), u"CCDW_UP");
  const int32_t width = std::max(down.Width(), up.Width());
  // With arrows 10 pixels high each and ALength 50 the marker is 70 high, so the arrows lie
  // outside the zone's length. A negative length counts as 0.
  const int32_t height = down.Height() + up.Height() + std::max(ALength, 0);
  TOwned<TZRLBitmap> marker = MakeOwned<TZRLBitmap>(width, height, pf24bit);
  TCanvas* canvas = marker->Canvas();
  canvas->Brush()->SetColor(clFuchsia);
  canvas->FillRect(TRect(0, 0, width, height));
  canvas->Draw((width - down.Width()) / 2, 0, &down);
  canvas->Draw((width - up.Width()) / 2, height - up.Height(), &up);
  // Turned after drawing, so one arrangement serves both directions. Width and height change
  // places, which is why the caller measures the finished marker.
  if (!AVertical) marker->Rotate(br270, false);
  return marker;
}

// Rounds down on both sides of zero, where plain division rounds towards it: 5 gives 2 and -5
// gives -3, not -2. Screen coordinates are negative on a monitor left of or above the primary one,
// and the marker is centred there in the same way.
int32_t HalfRoundedDown(int32_t AValue) noexcept { return AValue >= 0 ? AValue / 2 : -((1 - AValue) / 2); }

}  // namespace

void TZRLCompoundControlSubClassDragObject::UpdateDragTargetZoneWindow(const TRect& ARect, bool AVertical) {
  // Drag moves often repeat the same zone; the marker is then not built again. The test for the
  // window lets the very first call through even if its rectangle equals the stored one.
  if (FDragTargetZoneWindow && ARect == FDragTargetScreenBounds) return;
  if (!FDragTargetZoneWindow)
    FDragTargetZoneWindow = MakeOwned<TZRLCompoundControlSubClassDragWindow>(SubClass()->Container()->GetControl());
  FDragTargetScreenBounds = ARect;
  // An empty rectangle means no target. The window is hidden but kept for the next zone, and the
  // rectangle is already stored, so repeated empty calls return at the top.
  if (ARect.IsEmpty()) {
    FDragTargetZoneWindow->SetVisible(false);
    return;
  }
  TOwned<TZRLBitmap> marker = MakeDropZoneMarker(AVertical ? ARect.Height() : ARect.Width(), AVertical);
  FDragTargetZoneWindow->SetBitmap(marker.get(), true);
  // Centres the marker on the zone: from 100 to 200 with a marker 120 wide gives (300 - 120) / 2 =
  // 90, so it covers 90 to 210 around the middle at 150.
  const int32_t left = HalfRoundedDown(ARect.Left + ARect.Right - marker->Width());
  const int32_t top = HalfRoundedDown(ARect.Top + ARect.Bottom - marker->Height());
  FDragTargetZoneWindow->SetBounds(left, top, marker->Width(), marker->Height());
  FDragTargetZoneWindow->SetVisible(true);
}

void TZRLCompoundControlSubClassDragObject::UpdateDropTarget(TOwned<TZRLDropTarget> ATarget) {
  FController->SetDropTarget(std::move(ATarget));
}

// ==== TZRLCompoundControlSubClassDragAndDropController ====

TZRLCompoundControlSubClassDragAndDropController::TZRLCompoundControlSubClassDragAndDropController(
    TZRLCompoundControlSubClass* ASubClass)
    : TZRLCompoundControlSubClassPersistent(ASubClass), FDropSourceConfig(MakeOwned<TZRLIniFile>()) {}

TZRLCompoundControlSubClassDragAndDropController::~TZRLCompoundControlSubClassDragAndDropController() = default;

void TZRLCompoundControlSubClassDragAndDropController::AfterConstruction() {
  inherited::AfterConstruction();
  FDropTarget = CreateDropTarget();
}

void TZRLCompoundControlSubClassDragAndDropController::BeforeDestruction() {
  TReleaseErrors errors;
  // A running drag is ended first, while the timer, the operation and the configuration it may use
  // still exist.
  errors.Run([this] { Cancel(); });
  // The drop source's proxy hears that its owner went: a drag still running ends with no action.
  errors.Run([this] { TZRLObjectLinks::Release(this); });
  errors.Run([this] {
    FDropSourceOperation.reset();
    FDropSourceObject.reset();
  });
  errors.Run([this] { FAutoScrollTimer.Free(); });
  errors.Run([this] { FDropTarget.Free(); });
  errors.Run([this] { FDropSourceConfig.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLCompoundControlSubClassController* TZRLCompoundControlSubClassDragAndDropController::SubClassController() const {
  return SubClass()->Controller();
}

void TZRLCompoundControlSubClassDragAndDropController::MouseDown(TShiftState /*AShift*/, int32_t X, int32_t Y) {
  // Allows one new attempt at a drag. Both points start at the press: FMouseCapturePoint stays
  // there to measure the distance, FLastPoint follows the drag.
  FStarted = false;
  FMouseCapturePoint = TPoint(X, Y);
  FLastPoint = FMouseCapturePoint;
}

void TZRLCompoundControlSubClassDragAndDropController::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  // With a second button held as well, no drag begins, and without the mouse capture none does
  // either.
  const bool onlyLeft = AShift.Contains(ssLeft) && !AShift.Contains(ssRight) && !AShift.Contains(ssMiddle);
  if (!FIsActive && !FStarted && onlyLeft && SubClass()->MouseCapture()) {
    if (!zrCanStartDragging(X - FMouseCapturePoint.X, Y - FMouseCapturePoint.Y, ScaleFactor())) return;
    // Set before the tests that may refuse the drag, so a refusal holds until the next MouseDown
    // and the following moves do not ask again.
    FStarted = true;
    TZRLCompoundControlSubClassController* controller = SubClassController();
    // The hit test is taken back to the press point, as the pointer has already moved past the
    // threshold and may be over something else. If another object lies there by now, nothing is
    // dragged.
    controller->UpdateHitTest(FLastPoint);
    TZRLHitTestInfo* hitTest = controller->HitTest();
    if (controller->PressedObject() != hitTest->HitObject()) return;
    TOwned<TZRLCompoundControlSubClassDragObject> dragObject = hitTest->CreateDragObject();
    if (!dragObject) return;
    // Must come before DragStart, which may use the subclass, the cursor or the drop source, and
    // all of these go through FController.
    dragObject->FController = this;
    if (!dragObject->DragStart()) return;  // the refused object goes with dragObject
    FDragObject = std::move(dragObject);
    FIsActive = true;
    controller->DragStarted();
    // FLastPoint changes into the drag object's coordinates, in which the moves below are measured
    // as well; mixing the two would give a jump at the first move.
    FLastPoint = FDragObject->TransformPoint(FLastPoint);
    SetCursor(hitTest->Cursor());
  }
  // Once a drop source has taken over, mouse moves are no longer passed to DragMove.
  if (!FIsActive || IsDropSourceOperation()) return;
  const TPoint P = FDragObject->TransformPoint(TPoint(X, Y));
  int32_t deltaX = P.X - FLastPoint.X;
  int32_t deltaY = P.Y - FLastPoint.Y;
  FDragObject->DragMove(P, deltaX, deltaY);
  // Advances by the deltas as they stand after DragMove, not to P. If DragMove cuts a delta of 10
  // to 6, the last point moves from 40 to 46, and the 4 pixels left over count in the next move.
  FLastPoint = TPoint(FLastPoint.X + deltaX, FLastPoint.Y + deltaY);
}

void TZRLCompoundControlSubClassDragAndDropController::MouseUp(TShiftState /*AShift*/, int32_t /*X*/, int32_t /*Y*/) {
  // With a drop source running, the end of the drag is reported by DropSourceEnd and not by the
  // release of the button.
  if (!IsDropSourceOperation()) Finish(false);
}

void TZRLCompoundControlSubClassDragAndDropController::Finish(bool ACanceled) {
  if (!FIsActive) return;
  // Cleared before DragFinished, so a Cancel or Finish called from within it returns at once and
  // the drag ends a single time.
  FIsActive = false;
  FAutoScrollTimer.Free();
  // The drag object goes whatever DragFinished does; the cursor is the default one again.
  TOwned<TZRLCompoundControlSubClassDragObject> dragObject = std::move(FDragObject);
  TScopeExit cleanUp([this, &dragObject] {
    SetCursor(crDefault);
    dragObject.reset();
  });
  dragObject->DragFinished(ACanceled);
}

void TZRLCompoundControlSubClassDragAndDropController::Cancel() {
  if (!FIsActive) return;
  if (IsDropSourceOperation()) {
    // The drop source's proxy lets go of this controller: its drag stops at the next turn of its loop.
    TZRLObjectLinks::Release(this);
    // An empty set of actions stands for a cancelled drag, so this leads to Finish(true) like the
    // other branch, after the operation and its references have been let go.
    DropSourceEnd({}, zrGetShiftState());
  } else {
    Finish(true);
  }
}

void TZRLCompoundControlSubClassDragAndDropController::Draw(TCanvas* ACanvas) {
  if (FIsActive && FDragObject) FDragObject->Draw(ACanvas);
}

TZRLTimer* TZRLCompoundControlSubClassDragAndDropController::AutoScrollTimer() { return CreateAutoScrollTimer(); }

TZRLTimer* TZRLCompoundControlSubClassDragAndDropController::CreateAutoScrollTimer() {
  // Made on first request and freed by Finish, so each drag that scrolls gets its own timer and no
  // direction is carried over.
  if (!FAutoScrollTimer)
    FAutoScrollTimer = TZRLTimer::CreateEx(
        TNotifyEvent::Bind<&TZRLCompoundControlSubClassDragAndDropController::AutoScrollTimerHandler>(this),
        kAutoScrollInterval, false, false);
  return FAutoScrollTimer.get();
}

void TZRLCompoundControlSubClassDragAndDropController::SetAutoScrollDirection(int32_t AValue) {
  if (!FAutoScrollTimer) return;
  // The tag carries both direction and speed for the handler: the sign chooses the way, the amount
  // the number of wheel steps per tick. 0 switches the timer off.
  FAutoScrollTimer->SetTag(AValue);
  FAutoScrollTimer->SetEnabled(AValue != 0);
}

void TZRLCompoundControlSubClassDragAndDropController::AutoScrollTimerHandler(TObject* /*Sender*/) {
  const auto tag = static_cast<int32_t>(FAutoScrollTimer->Tag());
  const TZRLMouseWheelDirection direction = tag >= 0 ? mwdUp : mwdDown;
  // A tag of -3 sends three wheel steps down. Each goes through SubClass()->MouseWheel, which
  // replays the mouse move afterwards, so the drag follows the scrolled content.
  for (int32_t step = std::abs(tag); step > 0; --step) SubClass()->MouseWheel(direction, {});
}

void TZRLCompoundControlSubClassDragAndDropController::SetCursor(TControlCursor AValue) {
  // The container is asked to refresh the cursor only on a real change, since drag objects may set
  // it on every move.
  if (FCursor == AValue) return;
  FCursor = AValue;
  SubClass()->Container()->UpdateCursor();
}

TOwned<TZRLDropTarget> TZRLCompoundControlSubClassDragAndDropController::CreateDropTarget() { return {}; }

void TZRLCompoundControlSubClassDragAndDropController::SetDropTarget(TOwned<TZRLDropTarget> ATarget) {
  FDropTarget.Free();
  // Without a target given, the default from CreateDropTarget returns; in this class that is none.
  FDropTarget = ATarget ? std::move(ATarget) : CreateDropTarget();
}

bool TZRLCompoundControlSubClassDragAndDropController::CanStartDropSource(TZRLDropSourceActions& AActions,
                                                                          TObject* /*ASourceObject*/) {
  // The answer is turned round: True from DoDropSourceStart means a handler has dealt with the
  // start itself, and then no drop source is run.
  return !SubClass()->DoDropSourceStart(AActions, FDropSourceConfig.get());
}

void TZRLCompoundControlSubClassDragAndDropController::StartDropSource(TZRLDropSourceActions AActions,
                                                                       IZRLDropSourceOperation* AOperation,
                                                                       TObject* ASourceObject) {
  // Emptied before CanStartDropSource, which passes it on to be filled, so nothing of an earlier
  // drag reaches the new one.
  FDropSourceConfig->Clear();
  // The order counts: CanStartDropSource may change AActions, and only afterwards is an empty set
  // a refusal.
  if (!CanStartDropSource(AActions, ASourceObject) || AActions.IsEmpty()) return;
  FDropSourceObject = ASourceObject;
  // Stored before the worker starts, because the steps it reports are dropped as long as no
  // operation is known here.
  FDropSourceOperation = AOperation;
  // The worker's drop source holds this proxy and not the controller.
  // TZRLObjectLinks::Release(this) cuts the tie when the drag is cancelled or the controller goes.
  IRef<IInterface> proxy = MakeCounted<TZRLDropSourceOwnerProxy, IInterface>(static_cast<TObject*>(this));
  TOwned<TZRLDropSource> source = MakeOwned<TZRLDropSource>(proxy.get());
  source->SetAllowedActions(AActions);
  source->DataProviders()->Add(MakeOwned<TZRLDragDropDataProviderConfig>(FDropSourceConfig.get()));
  // The data is asked for here, before the source is moved into ExecuteInThread and can no longer
  // be touched from this method.
  SubClass()->DoDropSourceGetData(source.get(), FDropSourceConfig.get());
  // From here on the drop source is its worker's: this controller hears only its steps.
  TZRLDropSource::ExecuteInThread(std::move(source));
}

void TZRLCompoundControlSubClassDragAndDropController::DropSourceBegin() {
  if (!IsDropSourceOperation()) return;
  SubClassController()->UpdateHitTest(FLastPoint);
  FDropSourceOperation->DropSourceBegin();
}

void TZRLCompoundControlSubClassDragAndDropController::DropSourceDrop(bool& AAllowDrop) {
  // A report that comes after the operation ended must not drop anything, so it is refused
  // explicitly.
  if (!IsDropSourceOperation()) {
    AAllowDrop = false;
    return;
  }
  FIsDropping = true;
  // FIsDropping is True just during the operation's own drop and falls back even if that throws.
  TScopeExit dropped([this] { FIsDropping = false; });
  FDropSourceOperation->DropSourceDrop(AAllowDrop);
}

void TZRLCompoundControlSubClassDragAndDropController::DropSourceEnd(TZRLDropSourceActions AActions, TShiftState AShift) {
  if (!IsDropSourceOperation()) return;
  // Moved out first, so that Finish and anything called from the operation no longer see a running
  // drop source, and a second DropSourceEnd returns at the top.
  IRef<IZRLDropSourceOperation> operation = std::move(FDropSourceOperation);
  FDropSourceObject.reset();
  {
    // Finish runs after the operation has heard of the end, also when it throws. No actions count
    // as cancelled. OnDropSourceFinish follows when the drag object is already gone.
    TScopeExit finish([this, AActions] { Finish(AActions.IsEmpty()); });
    operation->DropSourceEnd(AActions, AShift);
  }
  SubClass()->DoDropSourceFinish(AActions.IsEmpty(), AShift);
}

// ==== TZRLCompoundControlSubClassDragWindow ====

TZRLCompoundControlSubClassDragWindow::TZRLCompoundControlSubClassDragWindow(TWinControl* AControl)
    : TZRLForm(nullptr), FBitmap(MakeOwned<TBitmap>()), FControl(AControl) {
  SetBorderStyle(bsNone);
  SetAlphaBlend(true);
  SetAlphaBlendValue(kAlpha);
}

TZRLCompoundControlSubClassDragWindow::~TZRLCompoundControlSubClassDragWindow() = default;

void TZRLCompoundControlSubClassDragWindow::CreateParams(TCreateParams& AParams) {
  inherited::CreateParams(AParams);
  AParams.Style = WS_POPUP;
  // Never focused, and the pointer passes through to the windows beneath.
  AParams.ExStyle |= WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  // For a popup window this is the owner, not a parent: the drag window stays above the control's
  // top-level window and goes with it.
  if (FControl && FControl->HandleAllocated()) AParams.WndParent = GetAncestor(FControl->Handle(), GA_ROOT);
}

void TZRLCompoundControlSubClassDragWindow::SetBitmap(TBitmap* ABitmap, bool AMaskByBitmap) {
  FBitmap->Assign(ABitmap);
  SetBounds(Left(), Top(), FBitmap->Width(), FBitmap->Height());
  // The region takes its shape from the copied bitmap, so it must follow Assign. After a
  // successful SetWindowRgn the system owns the region, and it must not be deleted here.
  if (AMaskByBitmap) SetWindowRgn(Handle(), zrCreateRegionFromBitmap(FBitmap.get()), true);
  Invalidate();
}

void TZRLCompoundControlSubClassDragWindow::SetVisible(bool AValue) {
  const uint32_t flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  // Shows or hides without activating, moving or restacking the window, so the focus stays where
  // the drag began; the zero coordinates are ignored because of the flags.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, flags | (AValue ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TZRLCompoundControlSubClassDragWindow::Paint() { Canvas()->Draw(0, 0, FBitmap.get()); }

void TZRLCompoundControlSubClassDragWindow::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    // The first two messages are answered here in full: hit tests fall through to what lies
    // beneath, and a click does not activate the window. WM_ACTIVATE still goes on to the
    // inherited handling.
    case WM_NCHITTEST: AMessage.Result = HTTRANSPARENT; return;
    case WM_MOUSEACTIVATE: AMessage.Result = MA_NOACTIVATE; return;
    case WM_ACTIVATE:
      // The window that lost the activation keeps its active caption.
      if ((AMessage.WParam & 0xFFFF) != WA_INACTIVE && AMessage.LParam)
        SendMessage(reinterpret_cast<HWND>(AMessage.LParam), WM_NCACTIVATE, 1, 0);
      break;
    default: break;
  }
  inherited::WndProc(AMessage);
}

// ==== TZRLCompoundControlSubClassHintController ====

TZRLCompoundControlSubClassHintController::TZRLCompoundControlSubClassHintController(
    TZRLCompoundControlSubClass* ASubClass)
    : FSubClass(ASubClass) {}

void TZRLCompoundControlSubClassHintController::Update(TZRLHitTestInfo* AHitTest) {
  // The hit point is in client coordinates, while a hint window is placed on the screen, hence the
  // conversion.
  Update(AHitTest->HitObject(), FSubClass->ClientToScreen(AHitTest->HitPoint()), AHitTest->HintData());
}

TOwned<TZRLHintWindow> TZRLCompoundControlSubClassHintController::CreateHintWindow() {
  return MakeOwned<TZRLCompoundControlSubClassHintControllerWindow>(this);
}

TCustomForm* TZRLCompoundControlSubClassHintController::GetOwnerForm() {
  return GetParentForm(FSubClass->Container()->GetControl());
}

// ==== TZRLCompoundControlSubClassHintControllerWindow ====

TZRLCompoundControlSubClassHintControllerWindow::TZRLCompoundControlSubClassHintControllerWindow(
    TZRLCompoundControlSubClassHintController* AController)
    : TZRLHintWindow(nullptr), FController(AController) {
  TZRLCompoundControlSubClass* subClass = AController->SubClass();
  // The font is copied, so later changes to the control's font do not touch a hint already made.
  // Without one the hint window keeps its own.
  if (TFont* font = subClass->Font()) Font()->Assign(font);
  SetStyle(subClass->StyleHint());
}

void TZRLCompoundControlSubClassHintControllerWindow::BeforeDestruction() {
  TReleaseErrors errors;
  // Takes back a Cancel that Dispatch may have postponed under this window's name; it must not run
  // once the window is gone.
  errors.Run([this] { TZRLMainThread::Unsubscribe(this); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLCompoundControlSubClassHintControllerWindow::CreateParams(TCreateParams& AParams) {
  inherited::CreateParams(AParams);
  TWinControl* control = FController->SubClass()->Container()->GetControl();
  // Owned by the control's top-level window, so the hint stays above it. Without a window handle
  // the inherited parameters stand.
  if (control && control->HandleAllocated()) AParams.WndParent = GetAncestor(control->Handle(), GA_ROOT);
}

void TZRLCompoundControlSubClassHintControllerWindow::Dispatch(TMessage& AMessage) {
  inherited::Dispatch(AMessage);
  // The program went to the background: the hint goes, but not from inside this window's own
  // message (the controller frees the window).
  if (AMessage.Msg == WM_ACTIVATEAPP && AMessage.WParam == 0)
    TZRLMainThread::RunPostponed([controller = FController] { controller->Cancel(); }, this);
}
