/*
 * Lays out, draws and hit-tests the rows of a scrolled content area. A cell holds only its data,
 * top and height; the painting and hit logic sits in a view info that can serve many cells, so it
 * is loaded with a cell's data before each use. The list finds the range of cells inside the
 * visible band once, and drawing, hit tests and the visible search then stay within it. A rebuild
 * runs BeginRebuild, an Add per row, then EndRebuild, and reuses the old cell objects; the visible
 * range is stale until the last step.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.CompoundControl.SubClass.ContentCells.h"

#include <algorithm>

#include "Platform/Graphics/Gdi.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Guards.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"

ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassBaseContentCell)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassBaseContentCellViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLCompoundControlSubClassBaseCheckableContentCellViewInfo)
ZRL_IMPLEMENT_CLASS_NAMED(TZRLCompoundControlSubClassContentCellList<TZRLCompoundControlSubClassBaseContentCell>,
                          "TZRLCompoundControlSubClassContentCellList")

// ==== TZRLCompoundControlSubClassBaseContentCell ====

TZRLCompoundControlSubClassBaseContentCell::TZRLCompoundControlSubClassBaseContentCell(
    TObject* AData, TZRLCompoundControlSubClassBaseContentCellViewInfo* AViewInfo)
    : FData(AData), FViewInfo(AViewInfo) {}

// In content coordinates, so scrolling leaves it unchanged; Bounds adds the origin of the view.
TRect TZRLCompoundControlSubClassBaseContentCell::GetCellBounds() const {
  return TRect(0, FTop, FViewInfo->Owner()->GetContentWidth(), FTop + FHeight);
}

TRect TZRLCompoundControlSubClassBaseContentCell::Bounds() const {
  const TPoint origin = FViewInfo->Owner()->GetViewItemsOrigin();
  return zrRectOffset(GetCellBounds(), origin.X, origin.Y);
}

void TZRLCompoundControlSubClassBaseContentCell::CalculateHitTest(TZRLHitTestInfo* AInfo) {
  FViewInfo->CalculateHitTest(FData, Bounds(), AInfo);
}

void TZRLCompoundControlSubClassBaseContentCell::Draw(TCanvas* ACanvas) { FViewInfo->Draw(ACanvas, FData, Bounds()); }

// Loads the data without a height, so the view info still carries the height of its previous use
// while it measures.
int32_t TZRLCompoundControlSubClassBaseContentCell::MeasureHeight() {
  FViewInfo->Initialize(FData);
  return FViewInfo->MeasureHeight();
}

// ==== TZRLCompoundControlSubClassBaseContentCellViewInfo ====

TZRLCompoundControlSubClassBaseContentCellViewInfo::TZRLCompoundControlSubClassBaseContentCellViewInfo(
    IZRLCompoundControlSubClassContent* AOwner)
    : FOwner(AOwner) {}

void TZRLCompoundControlSubClassBaseContentCellViewInfo::Calculate(int32_t AWidth, int32_t AHeight) {
  FWidth = AWidth;
  FHeight = AHeight;
}

void TZRLCompoundControlSubClassBaseContentCellViewInfo::Calculate() { Calculate(FWidth, FHeight); }

void TZRLCompoundControlSubClassBaseContentCellViewInfo::Initialize(TObject* AData) { FData = AData; }

// The height is stored first, so it already belongs to the new cell when Initialize(AData) runs.
void TZRLCompoundControlSubClassBaseContentCellViewInfo::Initialize(TObject* AData, int32_t AHeight) {
  FHeight = AHeight;
  Initialize(AData);
}

int32_t TZRLCompoundControlSubClassBaseContentCellViewInfo::MeasureHeight() { return Bounds().Height(); }

void TZRLCompoundControlSubClassBaseContentCellViewInfo::CalculateHitTest(TObject* AData, const TRect& ABounds,
                                                                        TZRLHitTestInfo* AInfo) {
  // The view info may still hold the cell it served last, so it is loaded anew before it answers
  // for this one.
  Initialize(AData, ABounds.Height());
  AInfo->SetHitObject(AData);
  AInfo->SetHitData(u"ViewInfo", this);
  const TPoint& hit = AInfo->HitPoint();
  // The point is passed relative to the cell: a hit at Y 130 in a cell whose top is at 100 arrives
  // as 30.
  DoCalculateHitTest(TPoint(hit.X - ABounds.Left, hit.Y - ABounds.Top), ABounds, AInfo);
}

void TZRLCompoundControlSubClassBaseContentCellViewInfo::Draw(TCanvas* ACanvas, TObject* AData, const TRect& ABounds) {
  HDC dc = ACanvas->Handle();
  TPoint origin;
  zrMoveWindowOrg(dc, ABounds.Left, ABounds.Top, origin);
  // Puts the window origin back on every way out, including the early return and an exception from
  // DoDraw; otherwise the next cell would be drawn shifted.
  TScopeExit restore([dc, origin] { SetWindowOrgEx(dc, origin.X, origin.Y, nullptr); });
  Initialize(AData, ABounds.Height());
  DoDraw(ACanvas);
  if (!HasFocusRect()) return;
  TColor color = GetFocusRectColor();
  // Read after DoDraw, so a default focus colour follows the font colour that the drawing left on
  // the canvas.
  if (color == clDefault) color = ACanvas->Font()->Color();
  zrDrawFocusRect(dc, DoGetFocusRect(), color);
}

// ==== TZRLCompoundControlSubClassBaseCheckableContentCellViewInfo ====

void TZRLCompoundControlSubClassBaseCheckableContentCellViewInfo::DoCalculateHitTest(const TPoint& P,
                                                                                   const TRect& /*ABounds*/,
                                                                                   TZRLHitTestInfo* AInfo) {
  // The check box wins where the two rectangles overlap, but a disabled one lets the point through
  // to the expand button. A point on neither keeps the cursor as it was.
  if (FCheckBoxRect.Contains(P) && IsCheckBoxEnabled())
    AInfo->SetIsCheckable(true);
  else if (FExpandButtonVisible && FExpandButtonRect.Contains(P))
    AInfo->SetIsExpandable(true);
  else
    return;
  AInfo->SetCursor(crHandPoint);
}

// ==== TZRLCompoundControlSubClassContentCellList ====

using TZRLContentCellList = TZRLCompoundControlSubClassContentCellList<TZRLCompoundControlSubClassBaseContentCell>;

TZRLContentCellList::TZRLCompoundControlSubClassContentCellList(IZRLCompoundControlSubClassContent* AOwner,
                                                               TClass ACellClass)
    : FOwner(AOwner), FCellClass(ACellClass) {}

TZRLContentCellList::~TZRLCompoundControlSubClassContentCellList() = default;

void TZRLContentCellList::BeforeDestruction() {
  TReleaseErrors errors;
  // FKept is emptied before the first cell is freed, so nothing that runs during the release can
  // find a pointer to a freed cell there.
  for (TCell* cell : std::exchange(FKept, {})) errors.Run([cell] { ::Free(cell); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLContentCellList::TCell* TZRLContentCellList::Add(TObject* AData,
                                                      TZRLCompoundControlSubClassBaseContentCellViewInfo* AViewInfo) {
  if (!FKept.empty()) {
    TCell* cell = FKept.back();
    cell->Reuse(AData, AViewInfo);
    // The list owns it again from here on.
    inherited::Add(cell);
    // Removed only after the list has taken the cell: if Reuse or Add throws, FKept still holds it
    // and it is not lost.
    FKept.pop_back();
    return cell;
  }
  TOwned<TCell> cell(CreateObject<TCell>(FCellClass, AData, AViewInfo));
  TCell* result = cell.get();
  inherited::Add(std::move(cell));
  return result;
}

// Also drops the cells kept for reuse. The visible range is computed after the list is empty,
// which makes it 0 to -1, so loops over it do nothing.
void TZRLContentCellList::Clear() {
  TReleaseErrors errors;
  for (TCell* cell : std::exchange(FKept, {})) errors.Run([cell] { ::Free(cell); });
  inherited::Clear();
  UpdateVisibleBounds();
  errors.Finish([] {});
}

void TZRLContentCellList::BeginRebuild() {
  // The cells are taken back in reverse, so that the rows get them in their old order.
  FKept.reserve(FKept.size() + static_cast<size_t>(Count()));
  // Add takes from the back: rows A, B, C are stored as C, B, A, and the first Add gets A again.
  // The room reserved above means no push_back can fail halfway, with cells held by both lists.
  for (int32_t i = Count() - 1; i >= 0; --i) FKept.push_back(GetItem(i));
  // Emptied without freeing what FKept holds now, keeping the room for the rows to come.
  SetOwnsObjects(false);
  TScopeExit owning([this] { SetOwnsObjects(true); });
  SetCount(0);
}

// Needs the new cells' tops and heights to be set. Kept cells that no row took stay in FKept for
// the next rebuild, or until Clear or destruction.
void TZRLContentCellList::EndRebuild() { UpdateVisibleBounds(); }

bool TZRLContentCellList::Find(TObject* AData, TCell*& ACell) const {
  for (TCell* cell : *this)
    if (cell->Data() == AData) {
      ACell = cell;
      return true;
    }
  ACell = nullptr;
  return false;
}

bool TZRLContentCellList::GetCell(int32_t AIndex, TCell*& ACell) const {
  ACell = IsValid(AIndex) ? GetItem(AIndex) : nullptr;
  return ACell != nullptr;
}

// Steps by ADirection from the start index, which is itself tested first. A start outside the
// visible range finds nothing, even if later steps would enter it; a zero direction is refused
// because the loop would never move.
bool TZRLContentCellList::FindFirstVisible(int32_t AStartFromIndex, int32_t ADirection, TClass ADataClass,
                                          TCell*& ACell) const {
  ACell = nullptr;
  if (ADirection == 0) return false;
  for (int32_t i = AStartFromIndex; i != -1 && i >= FFirstVisible && i <= FLastVisible; i += ADirection) {
    TCell* cell = GetItem(i);
    if (cell->Data() && cell->Data()->InheritsFrom(ADataClass)) {
      ACell = cell;
      return true;
    }
  }
  return false;
}

int32_t TZRLContentCellList::GetContentSize() const {
  if (Count() == 0) return 0;
  // Measured from the first cell's top, not from zero: a first top of 10 and a last cell at 70
  // with height 20 give 80.
  return Last()->Top() + Last()->Height() - First()->Top();
}

namespace {

// The first index in [ALow, AHigh) whose cell answers true, for a test that is false up to some index
// and true from there on; AHigh when none does.
template <class F>
int32_t FirstIndexWhere(int32_t ALow, int32_t AHigh, F&& ATest) {
  // The answer stays within ALow to AHigh throughout, and an empty range returns ALow without
  // calling the test.
  while (ALow < AHigh) {
    const int32_t middle = ALow + (AHigh - ALow) / 2;
    if (ATest(middle))
      AHigh = middle;
    else
      ALow = middle + 1;
  }
  return ALow;
}

}  // namespace

void TZRLContentCellList::UpdateVisibleBounds() {
  const TRect area = FOwner->GetViewItemsArea();
  // The visible area moved into content coordinates, to compare with the cells' tops. With an area
  // from 0 to 100 and an origin of -50 the band is 50 to 150; cells 20 high from top 0 then give 2
  // (bottom 60) as first and 7 (top 140) as last.
  const int32_t bandTop = area.Top - FOwner->GetViewItemsOrigin().Y;
  const int32_t bandBottom = bandTop + area.Height();
  // The cells lie in ascending Top order without overlap, so both ends are found by halving.
  FFirstVisible = FirstIndexWhere(0, Count(), [&](int32_t I) {
    const TCell* cell = GetItem(I);
    return cell->Top() + cell->Height() > bandTop;
  });
  // The last cell whose top lies above the band's bottom; none (an empty band) shows nothing.
  FLastVisible = FirstIndexWhere(FFirstVisible, Count(), [&](int32_t I) { return GetItem(I)->Top() >= bandBottom; }) - 1;
}

bool TZRLContentCellList::CalculateHitTest(TZRLHitTestInfo* AInfo) {
  // The check against Count matters during a rebuild, when the range may still describe the longer
  // old list.
  for (int32_t i = FFirstVisible; i <= FLastVisible && i < Count(); ++i) {
    TCell* cell = GetItem(i);
    if (!cell->Bounds().Contains(AInfo->HitPoint())) continue;
    cell->CalculateHitTest(AInfo);
    return true;
  }
  return false;
}

void TZRLContentCellList::Draw(TCanvas* ACanvas) {
  TZRLClipGuard clip(ACanvas->Handle());
  // Nothing is drawn when the clip region and the cells' area do not meet; the guard above holds
  // the clipping change to this call.
  if (!zrIntersectClipRect(ACanvas->Handle(), GetClipRect())) return;
  for (int32_t i = FFirstVisible; i <= FLastVisible && i < Count(); ++i) GetItem(i)->Draw(ACanvas);
}

TRect TZRLContentCellList::GetClipRect() { return FOwner->GetViewItemsArea(); }
