#pragma once
// Rows of a compound control's content without one view object a row: a vertical run of light cells
// (the row's data object, its top and its height) and a few shared cell view infos, one per kind of
// row, initialised for a cell just before it is measured, drawn or hit-tested. The tree list and the
// object inspector keep their rows so: thousands of rows cost a small cell each and a handful of
// view infos.
//
// The view infos hold one row's state only while that row is handled, so they are not reentrant: the
// owner draws and hit-tests one cell at a time, on the main thread.

#include <cstdint>
#include <vector>

#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Object.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"

class TZRLCompoundControlSubClassBaseContentCell;
class TZRLCompoundControlSubClassBaseContentCellViewInfo;
template <class T = TZRLCompoundControlSubClassBaseContentCell>
class TZRLCompoundControlSubClassContentCellList;

// The content area that owns the cells, as the cells see it.
class IZRLCompoundControlSubClassContent : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLCompoundControlSubClassContent, "{EE51759E-3F6D-4449-A331-B16EB4FBB9A2}")
 public:
  // The width of the content, which is every cell's width.
  virtual int32_t GetContentWidth() = 0;
  // The client area the rows are shown in (control coordinates).
  virtual TRect GetViewItemsArea() = 0;
  // Where content coordinate (0, 0) lies on the control: the area's top-left less the viewport.
  virtual TPoint GetViewItemsOrigin() = 0;
};

// ---- A row ----------------------------------------------------------------------------------------

class TZRLCompoundControlSubClassBaseContentCell : public TZRLUnknownObject {
  ZRL_CLASS(TZRLCompoundControlSubClassBaseContentCell, TZRLUnknownObject)

 public:
  // A cell class is made with the row's data and the view info that draws its kind of row.
  using FactorySignature = TFactorySignature<TObject*, TZRLCompoundControlSubClassBaseContentCellViewInfo*>;

  TZRLCompoundControlSubClassBaseContentCell(TObject* AData, TZRLCompoundControlSubClassBaseContentCellViewInfo* AViewInfo);

  // The row's rectangle in content coordinates: left 0, its top, the content's width, its height.
  virtual TRect GetCellBounds() const;
  // GetCellBounds on the control (moved by the content's origin).
  TRect Bounds() const;
  void CalculateHitTest(TZRLHitTestInfo* AInfo);
  void Draw(TCanvas* ACanvas);
  // The view info initialised for the data measures it.
  int32_t MeasureHeight();

  TObject* Data() const noexcept { return FData; }
  int32_t Height() const noexcept { return FHeight; }
  void SetHeight(int32_t AValue) noexcept { FHeight = AValue; }
  int32_t Top() const noexcept { return FTop; }
  void SetTop(int32_t AValue) noexcept { FTop = AValue; }
  TZRLCompoundControlSubClassBaseContentCellViewInfo* ViewInfo() const noexcept { return FViewInfo; }

 private:
  template <class>
  friend class TZRLCompoundControlSubClassContentCellList;
  // A kept cell shows another row (the list's rebuild).
  void Reuse(TObject* AData, TZRLCompoundControlSubClassBaseContentCellViewInfo* AViewInfo) noexcept {
    FData = AData;
    FViewInfo = AViewInfo;
    FHeight = 0;
    FTop = 0;
  }

  TObject* FData;
  int32_t FHeight = 0;
  int32_t FTop = 0;
  TZRLCompoundControlSubClassBaseContentCellViewInfo* FViewInfo;  // shared, not owned
};

// ---- The view info of a kind of row ---------------------------------------------------------------

// Draws and hit-tests one row at a time in cell coordinates ((0, 0) is the row's top-left).
class TZRLCompoundControlSubClassBaseContentCellViewInfo : public TZRLUnknownObject {
  ZRL_CLASS(TZRLCompoundControlSubClassBaseContentCellViewInfo, TZRLUnknownObject)

 public:
  explicit TZRLCompoundControlSubClassBaseContentCellViewInfo(IZRLCompoundControlSubClassContent* AOwner);

  // Stores the size.
  virtual void Calculate(int32_t AWidth, int32_t AHeight);
  // Calculate again with the stored size.
  void Calculate();
  // Stores the data object.
  virtual void Initialize(TObject* AData);
  // Stores the height, then Initialize(AData).
  virtual void Initialize(TObject* AData, int32_t AHeight);
  // The height of Bounds.
  virtual int32_t MeasureHeight();

  // Initialised for AData at the height of ABounds: AData becomes the hit object, the view info the
  // hit datum "ViewInfo", then DoCalculateHitTest with the point relative to ABounds.
  void CalculateHitTest(TObject* AData, const TRect& ABounds, TZRLHitTestInfo* AInfo);
  // Draws the row at ABounds: the canvas's origin moves to the row's top-left (and back, also when
  // drawing raises), the view info is initialised, DoDraw, then the focus rectangle when it has one.
  void Draw(TCanvas* ACanvas, TObject* AData, const TRect& ABounds);

  IZRLCompoundControlSubClassContent* Owner() const noexcept { return FOwner; }
  TObject* Data() const noexcept { return FData; }
  // (0, 0, width, height).
  TRect Bounds() const noexcept { return TRect(0, 0, FWidth, FHeight); }

 protected:
  virtual void DoDraw(TCanvas* ACanvas) = 0;
  // P is relative to the row; nothing here.
  virtual void DoCalculateHitTest(const TPoint& /*P*/, const TRect& /*ABounds*/, TZRLHitTestInfo* /*AInfo*/) {}
  virtual TRect DoGetFocusRect() { return Bounds(); }
  // The default-colour marker: the canvas's font colour.
  virtual TColor GetFocusRectColor() { return clDefault; }
  virtual bool HasFocusRect() { return false; }

  TObject* FData = nullptr;
  int32_t FHeight = 0;
  int32_t FWidth = 0;

 private:
  IZRLCompoundControlSubClassContent* FOwner;
};

// A row with a check box and an expand button, their rectangles in cell coordinates filled by the
// derived view info's calculation.
class TZRLCompoundControlSubClassBaseCheckableContentCellViewInfo
    : public TZRLCompoundControlSubClassBaseContentCellViewInfo {
  ZRL_CLASS(TZRLCompoundControlSubClassBaseCheckableContentCellViewInfo,
            TZRLCompoundControlSubClassBaseContentCellViewInfo)

 public:
  using TZRLCompoundControlSubClassBaseContentCellViewInfo::TZRLCompoundControlSubClassBaseContentCellViewInfo;

  const TRect& CheckBoxRect() const noexcept { return FCheckBoxRect; }
  const TRect& ExpandButtonRect() const noexcept { return FExpandButtonRect; }
  bool ExpandButtonVisible() const noexcept { return FExpandButtonVisible; }

 protected:
  // On an enabled check box: the check-box flag; else on a visible expand button: the expand flag;
  // either way the hand cursor. A disabled check box lets the point through to the button.
  void DoCalculateHitTest(const TPoint& P, const TRect& ABounds, TZRLHitTestInfo* AInfo) override;
  virtual bool IsCheckBoxEnabled() { return true; }

  TRect FCheckBoxRect;
  TRect FExpandButtonRect;
  bool FExpandButtonVisible = false;
};

// ---- The rows -------------------------------------------------------------------------------------

// The cells in ascending Top order, owned, and the range of them the viewport shows. Rebuilding the
// rows (BeginRebuild ... EndRebuild) keeps the cells it had and gives them to the new rows, so a
// structure change of a long list allocates nothing for the rows it had before.
template <>
class TZRLCompoundControlSubClassContentCellList<TZRLCompoundControlSubClassBaseContentCell>
    : public TZRLObjectList<TZRLCompoundControlSubClassBaseContentCell> {
  ZRL_CLASS(TZRLCompoundControlSubClassContentCellList, TZRLObjectList<TZRLCompoundControlSubClassBaseContentCell>)

 public:
  using TCell = TZRLCompoundControlSubClassBaseContentCell;

  // ACellClass: the class of the cells Add makes (TCell or a descendant).
  explicit TZRLCompoundControlSubClassContentCellList(IZRLCompoundControlSubClassContent* AOwner,
                                                      TClass ACellClass = TCell::StaticClass());
  ~TZRLCompoundControlSubClassContentCellList() override;
  // The kept cells go with the list.
  void BeforeDestruction() override;

  // A cell for the data and view info, appended.
  TCell* Add(TObject* AData, TZRLCompoundControlSubClassBaseContentCellViewInfo* AViewInfo);
  // Frees every cell (the kept ones too) and recomputes the visible range.
  void Clear();
  // The list is empty and the cells it had are kept for the Adds that follow; EndRebuild keeps
  // those left over (always call it, also when the rebuild raised).
  void BeginRebuild();
  void EndRebuild();

  // The first cell showing AData (a scan from the start).
  bool Find(TObject* AData, TCell*& ACell) const;
  // False for an index outside the list.
  bool GetCell(int32_t AIndex, TCell*& ACell) const;
  // From AStartFromIndex by ADirection (+1 or -1), within FirstVisible .. LastVisible, the first cell
  // whose data is of ADataClass (or derived); False (and nullptr) when none.
  bool FindFirstVisible(int32_t AStartFromIndex, int32_t ADirection, TClass ADataClass, TCell*& ACell) const;
  // The bottom of the last cell less the top of the first; 0 when empty.
  int32_t GetContentSize() const;
  // The range of cells in the viewport's band; run after the cells are placed or the view scrolled.
  void UpdateVisibleBounds();
  // The first visible cell whose Bounds hold the hit point handles the hit test; True when one did.
  bool CalculateHitTest(TZRLHitTestInfo* AInfo);
  // Clipped to GetClipRect, the visible cells in order; the canvas's clip is put back after, also
  // when a cell raises.
  void Draw(TCanvas* ACanvas);
  // The content's rows area.
  virtual TRect GetClipRect();

  // Count when no cell lies in the band.
  int32_t FirstVisible() const noexcept { return FFirstVisible; }
  int32_t LastVisible() const noexcept { return FLastVisible; }
  IZRLCompoundControlSubClassContent* Owner() const noexcept { return FOwner; }
  TClass CellClass() const noexcept { return FCellClass; }

 private:
  int32_t FFirstVisible = 0;
  int32_t FLastVisible = -1;
  IZRLCompoundControlSubClassContent* FOwner;
  TClass FCellClass;
  // Cells of an earlier build, waiting to show rows again.
  std::vector<TCell*> FKept;
};

// The typed form: cells of class T.
template <class T>
class TZRLCompoundControlSubClassContentCellList
    : public TZRLCompoundControlSubClassContentCellList<TZRLCompoundControlSubClassBaseContentCell> {
 public:
  using inherited = TZRLCompoundControlSubClassContentCellList<TZRLCompoundControlSubClassBaseContentCell>;
  ZRL_TEMPLATE_CLASS(TZRLCompoundControlSubClassContentCellList)

 public:
  explicit TZRLCompoundControlSubClassContentCellList(IZRLCompoundControlSubClassContent* AOwner,
                                                      TClass ACellClass = T::StaticClass())
      : inherited(AOwner, ACellClass) {}

  T* Add(TObject* AData, TZRLCompoundControlSubClassBaseContentCellViewInfo* AViewInfo) {
    return static_cast<T*>(inherited::Add(AData, AViewInfo));
  }
  T* GetItem(int32_t AIndex) const { return static_cast<T*>(inherited::GetItem(AIndex)); }
  T* operator[](int32_t AIndex) const { return GetItem(AIndex); }
  bool Find(TObject* AData, T*& ACell) const {
    return Typed([&](TCell*& ACellFound) { return inherited::Find(AData, ACellFound); }, ACell);
  }
  bool GetCell(int32_t AIndex, T*& ACell) const {
    return Typed([&](TCell*& ACellFound) { return inherited::GetCell(AIndex, ACellFound); }, ACell);
  }
  bool FindFirstVisible(int32_t AStartFromIndex, int32_t ADirection, TClass ADataClass, T*& ACell) const {
    return Typed(
        [&](TCell*& ACellFound) {
          return inherited::FindFirstVisible(AStartFromIndex, ADirection, ADataClass, ACellFound);
        },
        ACell);
  }

 private:
  // The base's search with its untyped out parameter, answered typed.
  template <class F>
  static bool Typed(F&& ASearch, T*& ACell) {
    TCell* cell = nullptr;
    const bool found = ASearch(cell);
    ACell = static_cast<T*>(cell);
    return found;
  }
};
