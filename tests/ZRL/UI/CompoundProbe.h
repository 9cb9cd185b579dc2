/*
 * A control makes its subclass, which in turn makes the root and the controller. Cells, controller
 * and drag objects write to one log held by the subclass, so entries from different parts stand in
 * the order they happened. SetCells stores the plans and reports a structural change; the root
 * then builds a cell from each plan in RecreateSubCells and places it in CalculateSubCells. The
 * parts reach each other through static casts of SubClass(), ViewInfo() and GetChild(), which hold
 * only as long as the Create functions here make the probe's own types.
 */
#pragma once
// A compound control whose parts report what reaches them: cells placed by the test, each able to
// be hot, pressed, clicked, checked, expanded and dragged, a root that counts its calculations and
// paintings, a controller that logs what the base hands to its slots, and a drag object whose steps
// the test may script. For the compound-control tests only: include it in one file of a program,
// since it defines the classes' information.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Graphics/Gdi.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.h"

class TCompoundProbeSubClass;

// What happened, in order.
struct TCompoundLog {
  std::vector<std::string> Entries;
  void Add(std::string AEntry) { Entries.push_back(std::move(AEntry)); }
  void Clear() { Entries.clear(); }
  // Compares whole entries, not beginnings: after "down:a:0" was logged, Has("down:a") is still
  // false.
  bool Has(const std::string& AEntry) const {
    for (const std::string& entry : Entries)
      if (entry == AEntry) return true;
    return false;
  }
};

// A cell's place (in the root's coordinates) and what it can do.
struct TCellPlan {
  TCellPlan(std::string AName, const TRect& APlace) : Name(std::move(AName)), Place(APlace) {}
  // The options change the plan in place and return it, so one expression can chain several, as in
  // TCellPlan("a", place).Drag().Check(). On a temporary the returned reference ends with the
  // expression, so the result has to be copied into a TCellPlan or a vector, not kept as a
  // reference.
  TCellPlan& Drag() { Draggable = true; return *this; }
  TCellPlan& Check() { Checkable = true; return *this; }
  TCellPlan& Expand() { Expandable = true; return *this; }
  TCellPlan& ScrollBar() { ScrollBarArea = true; return *this; }
  TCellPlan& WithCursor(TControlCursor AValue) { Cursor = AValue; return *this; }
  TCellPlan& WithHint(const UnicodeString& AValue) { Hint = AValue; return *this; }

  std::string Name;
  TRect Place;
  bool Checkable = false;
  bool Expandable = false;
  bool Draggable = false;
  bool ScrollBarArea = false;
  TControlCursor Cursor = crDefault;
  UnicodeString Hint;
};

class TCompoundProbeDrag;

// Each cell has all the interfaces, whatever its plan says. The plan takes effect later: in the
// flags DoCalculateHitTest sets and in whether CreateDragObject returns an object.
class TCompoundProbeCell : public TZRLCompoundControlSubClassCustomViewInfo,
                   public virtual IZRLHotTrackObject,
                   public virtual IZRLPressableObject,
                   public virtual IZRLClickableObject,
                   public virtual IZRLDraggableObject,
                   public virtual IZRLCheckableObject,
                   public virtual IZRLExpandableObject {
  ZRL_CLASS(TCompoundProbeCell, TZRLCompoundControlSubClassCustomViewInfo)

 public:
  TCompoundProbeCell(TZRLCompoundControlSubClass* ASubClass, TCellPlan APlan)
      : TZRLCompoundControlSubClassCustomViewInfo(ASubClass), Plan(std::move(APlan)) {}

  TCompoundLog& Log() const;
  void Enter() override { Log().Add("enter:" + Plan.Name); }
  void Leave() override { Log().Add("leave:" + Plan.Name); }
  void MouseDown(TMouseButton AButton, TShiftState, TZRLHitTestInfo*) override {
    Log().Add("down:" + Plan.Name + ":" + std::to_string(static_cast<int>(AButton)));
  }
  void MouseUp(TMouseButton AButton, TShiftState, TZRLHitTestInfo*) override {
    Log().Add("up:" + Plan.Name + ":" + std::to_string(static_cast<int>(AButton)));
  }
  void Click(TZRLHitTestInfo*) override { Log().Add("click:" + Plan.Name); }
  TOwned<TZRLCompoundControlSubClassDragObject> CreateDragObject(TZRLHitTestInfo*) override;
  // The answer does not depend on the plan; Plan.Checkable acts through the hit test's checkable
  // flag instead. CanExpand and Plan.Expandable are split the same way.
  bool CanCheck() override { return true; }
  bool GetChecked() override { return Checked; }
  void SetChecked(bool AValue) override {
    // The state is stored before the entry is added, and an assignment of the value already held
    // is logged too. The bool is written as a number, so checking cell "a" gives "checked:a=1".
    Checked = AValue;
    Log().Add("checked:" + Plan.Name + "=" + std::to_string(AValue));
  }
  bool CanExpand() override { return true; }
  bool GetExpanded() override { return Expanded; }
  void SetExpanded(bool AValue) override {
    Expanded = AValue;
    Log().Add("expanded:" + Plan.Name + "=" + std::to_string(AValue));
  }

  // The cell's own copy, so it stays valid when SetCells replaces the subclass's list.
  TCellPlan Plan;
  bool Checked = false;
  bool Expanded = false;

 protected:
  void DoCalculateHitTest(TZRLHitTestInfo* AInfo) override {
    // The base fills in the info first, so where both set the same field the plan's value is the
    // one that stays.
    inherited::DoCalculateHitTest(AInfo);
    AInfo->SetIsCheckable(Plan.Checkable);
    AInfo->SetIsExpandable(Plan.Expandable);
    AInfo->SetIsScrollBarArea(Plan.ScrollBarArea);
    AInfo->SetCursor(Plan.Cursor);
    AInfo->HintData().Text = Plan.Hint;
    AInfo->SetHitData(u"ViewInfo", this);
  }
  void DoDraw(TCanvas* ACanvas) override {
    ACanvas->Brush()->SetColor(clGreen);
    ACanvas->FillRect(FBounds);
  }
};

// The cells, laid out from the root's top-left corner.
class TCompoundProbeRoot : public TZRLCompoundControlSubClassContainerViewInfo {
  ZRL_CLASS(TCompoundProbeRoot, TZRLCompoundControlSubClassContainerViewInfo)

 public:
  using TZRLCompoundControlSubClassContainerViewInfo::TZRLCompoundControlSubClassContainerViewInfo;
  TCompoundProbeSubClass* Probe() const;
  // Returns the first child with that name, so with duplicate names the later ones cannot be
  // reached here, and nullptr if there is none. The cast relies on RecreateSubCells adding nothing
  // but TCompoundProbeCell children.
  TCompoundProbeCell* Cell(const std::string& AName) const {
    for (int32_t i = 0; i < ChildCount(); ++i)
      if (auto* cell = static_cast<TCompoundProbeCell*>(GetChild(i)); cell->Plan.Name == AName) return cell;
    return nullptr;
  }

  // Nothing here sets the counters back, so a test has to zero them or compare with an earlier
  // reading.
  int32_t Calculations = 0;
  int32_t Paintings = 0;
  // Holds what the last painting saw; until Paintings has gone above 0 it is just the initial
  // true.
  bool PaintedEnabled = true;

 protected:
  void RecreateSubCells() override;
  void CalculateSubCells(TZRLCompoundControlChanges AChanges) override {
    ++Calculations;
    for (int32_t i = 0; i < ChildCount(); ++i) {
      auto* cell = static_cast<TCompoundProbeCell*>(GetChild(i));
      // The place is worked out from the plan each time, not from the cell's previous bounds, so
      // repeated calculations do not add up. With the root at Left 5, Top 7, a place of (10, 10,
      // 20, 20) becomes (15, 17, 25, 27).
      cell->Calculate(zrRectOffset(cell->Plan.Place, FBounds.Left, FBounds.Top), AChanges);
    }
  }
  void DoDraw(TCanvas* ACanvas) override;
};

class TCompoundProbeController : public TZRLCompoundControlSubClassController {
  ZRL_CLASS(TCompoundProbeController, TZRLCompoundControlSubClassController)

 public:
  using TZRLCompoundControlSubClassController::TZRLCompoundControlSubClassController;
  TCompoundLog& Log() const;

 protected:
  // The base's handling is not called, so a key is logged and nothing more; the wheel below is
  // treated the same way. Mouse down and double click do go on to the base.
  void ProcessKeyDown(uint16_t& AKey, TShiftState) override { Log().Add("key:" + std::to_string(AKey)); }
  void ProcessMouseDown(TMouseButton AButton, TShiftState AShift) override {
    // Logged before the base runs, so "sub:down" stands ahead of anything the base's handling
    // causes to be logged.
    Log().Add("sub:down");
    inherited::ProcessMouseDown(AButton, AShift);
  }
  void ProcessMouseWheel(TZRLMouseWheelDirection ADirection, TShiftState) override {
    Log().Add(ADirection == mwdUp ? "wheel:up" : "wheel:down");
  }
  void ProcessMouseDblClick(TMouseButton AButton, TShiftState AShift) override {
    Log().Add("dblclick");
    inherited::ProcessMouseDblClick(AButton, AShift);
  }
};

class TCompoundProbeSubClass : public TZRLCompoundControlSubClass {
  ZRL_CLASS(TCompoundProbeSubClass, TZRLCompoundControlSubClass)

 public:
  using TZRLCompoundControlSubClass::TZRLCompoundControlSubClass;

  TCompoundProbeRoot* Root() const { return static_cast<TCompoundProbeRoot*>(ViewInfo()); }
  // Replaces the cells and makes them again.
  void SetCells(std::vector<TCellPlan> APlans) {
    // The plans must be in place before Changed, because RecreateSubCells reads them when the
    // structure is rebuilt.
    Plans = std::move(APlans);
    Changed({cckStructure});
  }
  bool CalculateAutoSize(int32_t& AWidth, int32_t& AHeight) override {
    // The width alone decides: at zero or below, the answer is false and both arguments stay
    // untouched. The height is passed on unchecked.
    if (AutoSize.cx <= 0) return false;
    AWidth = AutoSize.cx;
    AHeight = AutoSize.cy;
    return true;
  }
  using TZRLCompoundControlSubClass::ProcessChanges;
  // The handlers a test set, which hold the test's locals.
  void ForgetHandlers() {
    // A handler that captured locals by reference must not run after they are gone, so call this
    // before they leave scope if the control lives on.
    OnCalculated = {};
    OnUpdateState = {};
    OnDropSourceData = {};
    OnDropSourceFinish = {};
    OnDropSourceStart = {};
    OnGetCursor = {};
    OnProcess = nullptr;
    OnDragStart = nullptr;
    OnDragMove = nullptr;
  }

  // Read when the root rebuilds its cells; editing the list directly changes nothing until a
  // structural change is reported, as SetCells does.
  std::vector<TCellPlan> Plans;
  TCompoundLog Log;
  TSize AutoSize;
  // Runs inside every processing, after it was logged.
  std::function<void(TZRLCompoundControlChanges)> OnProcess;
  // What the drag objects of the cells do; each may be left empty.
  std::function<bool(TCompoundProbeDrag*)> OnDragStart;
  // The two deltas come by reference, so a script can alter what the caller of DragMove gets back.
  std::function<void(TCompoundProbeDrag*, const TPoint&, int32_t&, int32_t&)> OnDragMove;

 protected:
  TOwned<TZRLCompoundControlSubClassCustomViewInfo> CreateViewInfo() override { return MakeOwned<TCompoundProbeRoot>(this); }
  TOwned<TZRLCompoundControlSubClassController> CreateController() override {
    return MakeOwned<TCompoundProbeController>(this);
  }
  void ProcessChanges(TZRLCompoundControlChanges AChanges) override {
    // The order matters: the entry is there even if OnProcess throws, and OnProcess runs before
    // the base has worked through these changes.
    Log.Add("process:" + std::to_string(AChanges.ToOrdinal()));
    if (OnProcess) OnProcess(AChanges);
    inherited::ProcessChanges(AChanges);
  }
};

// The constructor hands over a cell but no subclass, so Log() and the steps need SubClass() to
// have been set by the time they are called.
class TCompoundProbeDrag : public TZRLCompoundControlSubClassDragObject {
  ZRL_CLASS(TCompoundProbeDrag, TZRLCompoundControlSubClassDragObject)

 public:
  explicit TCompoundProbeDrag(TCompoundProbeCell* ACell) : FCell(ACell), FName(ACell->Plan.Name) {}

  bool DragStart() override {
    Log().Add("start:" + FName);
    auto* probe = static_cast<TCompoundProbeSubClass*>(SubClass());
    // Without a script the drag is accepted; a script refuses it by returning false. The "start:"
    // entry is logged in both cases.
    return probe->OnDragStart ? probe->OnDragStart(this) : true;
  }
  void DragMove(const TPoint& P, int32_t& ADeltaX, int32_t& ADeltaY) override {
    // Logged before the script runs, so the entry shows the deltas as they came in: point (12, 8)
    // with deltas 2 and -1 gives "move:12,8:2,-1".
    Log().Add("move:" + std::to_string(P.X) + "," + std::to_string(P.Y) + ":" + std::to_string(ADeltaX) + "," +
              std::to_string(ADeltaY));
    auto* probe = static_cast<TCompoundProbeSubClass*>(SubClass());
    if (probe->OnDragMove) probe->OnDragMove(this, P, ADeltaX, ADeltaY);
  }
  void DragFinished(bool ACanceled) override { Log().Add(std::string("finished:") + (ACanceled ? "canceled" : "done")); }

  TCompoundLog& Log() const { return static_cast<TCompoundProbeSubClass*>(SubClass())->Log; }
  // The helpers of the base, for the scripts.
  using TZRLCompoundControlSubClassDragObject::CreateAutoScrollTimer;
  using TZRLCompoundControlSubClassDragObject::ShowDragWindow;
  using TZRLCompoundControlSubClassDragObject::UpdateAutoScrollDirection;
  using TZRLCompoundControlSubClassDragObject::UpdateDragTargetZoneWindow;
  TCompoundProbeCell* Cell() const { return FCell.get(); }

 private:
  // Weak, since the cell may be destroyed during a drag, for example when a script replaces the
  // cells; Cell() then gives null. The name is copied so that logging does not need the cell.
  TZRLWeak<TCompoundProbeCell> FCell;
  std::string FName;
};

class TCompoundProbe : public TZRLCompoundControl {
  ZRL_CLASS(TCompoundProbe, TZRLCompoundControl)

 public:
  using TZRLCompoundControl::TZRLCompoundControl;
  TCompoundProbeSubClass* Probe() const { return static_cast<TCompoundProbeSubClass*>(SubClass()); }
  TCompoundProbeRoot* Root() const { return Probe()->Root(); }
  TCompoundLog& Log() const { return Probe()->Log; }

 protected:
  TOwned<TZRLCompoundControlSubClass> CreateSubClass() override { return MakeOwned<TCompoundProbeSubClass>(this); }
};

// These bodies stand below the classes because the static casts need the complete
// TCompoundProbeSubClass, which is only declared ahead where the functions are declared.
inline TCompoundLog& TCompoundProbeCell::Log() const { return static_cast<TCompoundProbeSubClass*>(SubClass())->Log; }
inline TCompoundLog& TCompoundProbeController::Log() const { return static_cast<TCompoundProbeSubClass*>(SubClass())->Log; }
inline TCompoundProbeSubClass* TCompoundProbeRoot::Probe() const { return static_cast<TCompoundProbeSubClass*>(SubClass()); }

inline TOwned<TZRLCompoundControlSubClassDragObject> TCompoundProbeCell::CreateDragObject(TZRLHitTestInfo*) {
  // An empty result is how a cell without Drag() declines, although it has the draggable
  // interface.
  if (!Plan.Draggable) return {};
  return MakeOwned<TCompoundProbeDrag>(this);
}

inline void TCompoundProbeRoot::RecreateSubCells() {
  // Children are added in the order of the plans, and each cell receives a copy of its plan.
  for (const TCellPlan& plan : Probe()->Plans) AddChild(MakeOwned<TCompoundProbeCell>(SubClass(), plan));
}

inline void TCompoundProbeRoot::DoDraw(TCanvas* ACanvas) {
  ++Paintings;
  PaintedEnabled = SubClass()->EnabledContent();
  ACanvas->Brush()->SetColor(clWhite);
  // The background is filled before the base draws; the other way round it would cover what the
  // base paints.
  ACanvas->FillRect(FBounds);
  inherited::DoDraw(ACanvas);
}

ZRL_IMPLEMENT_CLASS(TCompoundProbeCell, IZRLHotTrackObject, IZRLPressableObject, IZRLClickableObject, IZRLDraggableObject,
                    IZRLCheckableObject, IZRLExpandableObject)
ZRL_IMPLEMENT_CLASS(TCompoundProbeRoot)
ZRL_IMPLEMENT_CLASS(TCompoundProbeController)
ZRL_IMPLEMENT_CLASS(TCompoundProbeSubClass)
ZRL_IMPLEMENT_CLASS(TCompoundProbeDrag)
ZRL_IMPLEMENT_CLASS(TCompoundProbe)
