// The compound scene: a small grid built on the compound-control framework, on four forms (day and
// night, 96 and 144 DPI), with hover, a draggable cell, its drag picture and the drop-zone marker.

#include "CompoundScene.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Classes/Resources.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "SceneLoop.h"
#include "Scenes.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
#include "ZRL/UI/ZRL.UI.Styles.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

namespace {

using namespace CompoundScene;

// Holds the five colours that the cells draw with. Each accessor reads the slot that
// InitializeResources fills under the same index, so the two lists must change together.
class TGalleryGridStyle : public TZRLStyle {
  ZRL_CLASS(TGalleryGridStyle, TZRLStyle)
 public:
  using TZRLStyle::TZRLStyle;
  TColor Cell() { return GetColor(0)->AsColor(); }
  TColor Hot() { return GetColor(1)->AsColor(); }
  TColor Draggable() { return GetColor(2)->AsColor(); }
  TColor Border() { return GetColor(3)->AsColor(); }
  TColor Text() { return GetColor(4)->AsColor(); }

 protected:
  // Each slot gets a name to look up in the skin and a colour to use by default. Slots 0 to 4 are
  // Cell, Hot, Draggable, Border and Text, in the order of the accessors above.
  void InitializeResources() override {
    GetColor(0)->InitailizeDefaults(u"Common.Colors.Content", RGB(255, 255, 255));
    GetColor(1)->InitailizeDefaults(u"Common.Colors.Activity1", RGB(178, 178, 178));
    GetColor(2)->InitailizeDefaults(u"Common.Colors.Activity2", RGB(239, 104, 0));
    GetColor(3)->InitailizeDefaults(u"Common.Colors.Border1", RGB(188, 188, 188));
    GetColor(4)->InitailizeDefaults(u"Common.Colors.Text", RGB(0, 0, 0));
  }
};

class TGalleryGridSubClass;

// One numbered cell; the draggable one makes a drag object.
class TGalleryGridCell : public TZRLCompoundControlSubClassCustomViewInfo,
                         public virtual IZRLHotTrackObject,
                         public virtual IZRLDraggableObject {
  ZRL_CLASS(TGalleryGridCell, TZRLCompoundControlSubClassCustomViewInfo)
 public:
  TGalleryGridCell(TZRLCompoundControlSubClass* ASubClass, int32_t ANumber, int32_t APosition)
      : TZRLCompoundControlSubClassCustomViewInfo(ASubClass), Number(ANumber), Position(APosition) {}

  TGalleryGridSubClass* Grid() const;
  void Enter() override;
  void Leave() override { Invalidate(); }
  TOwned<TZRLCompoundControlSubClassDragObject> CreateDragObject(TZRLHitTestInfo*) override;
  // Asks the controller each time instead of keeping a flag, so Enter and Leave only have to
  // repaint the cell.
  bool Hot() const;

  int32_t Number;
  int32_t Position;

 protected:
  void DoDraw(TCanvas* ACanvas) override;
};

// The root of the grid's view: makes one cell for each entry of the subclass's Order, then lays
// the cells out row by row.
class TGalleryGridViewInfo : public TZRLCompoundControlSubClassContainerViewInfo {
  ZRL_CLASS(TGalleryGridViewInfo, TZRLCompoundControlSubClassContainerViewInfo)
 public:
  using TZRLCompoundControlSubClassContainerViewInfo::TZRLCompoundControlSubClassContainerViewInfo;
  TGalleryGridSubClass* Grid() const;
  // The cast holds because RecreateSubCells adds nothing but TGalleryGridCell. APosition must be
  // below ChildCount().
  TGalleryGridCell* Cell(int32_t APosition) const { return static_cast<TGalleryGridCell*>(GetChild(APosition)); }

 protected:
  void RecreateSubCells() override;
  void CalculateSubCells(TZRLCompoundControlChanges AChanges) override;
  void DoDraw(TCanvas* ACanvas) override;
};

// Keeps what outlives a rebuild of the view: the order of the cells, the drop position and the
// style. The cells are made from Order and are replaced when it changes, so state kept in a cell
// would be lost.
class TGalleryGridSubClass : public TZRLCompoundControlSubClass {
  ZRL_CLASS(TGalleryGridSubClass, TZRLCompoundControlSubClass)
  ZRL_PUBLISHED(TGalleryGridSubClass)
 public:
  TGalleryGridStyle* GridStyle() const { return Style.get(); }
  explicit TGalleryGridSubClass(TComponent* AOwner) : TZRLCompoundControlSubClass(AOwner) {
    // Numbers start at 1 and positions at 0, so the draggable cell's number is DraggableIndex + 1
    // wherever it is looked up.
    for (int32_t i = 0; i < Columns * Rows; ++i) Order.push_back(i + 1);
  }
  void AfterConstruction() override {
    // The style is in place before the base's step runs, since SetTargetDPI and the drawing of the
    // cells use Style without checking it.
    Style = MakeOwned<TGalleryGridStyle>(this);
    TZRLCompoundControlSubClass::AfterConstruction();
  }
  void BeforeDestruction() override {
    Style.Free();
    TZRLCompoundControlSubClass::BeforeDestruction();
  }
  TGalleryGridViewInfo* Root() const { return static_cast<TGalleryGridViewInfo*>(ViewInfo()); }
  void SetTargetDPI(int32_t AValue) override {
    // The style takes the new DPI before the base does, so whatever the base works out in answer
    // meets a style already at that DPI.
    Style->SetTargetDPI(AValue);
    TZRLCompoundControlSubClass::SetTargetDPI(AValue);
  }
  // The draggable cell goes before the cell at APosition (the end when it is the count).
  void MoveDraggable(int32_t APosition) {
    // Searches by number, since earlier moves may have put the cell anywhere. Order must contain
    // it: erase needs a real element, not end().
    const auto from = std::find(Order.begin(), Order.end(), DraggableIndex + 1);
    const int32_t fromIndex = static_cast<int32_t>(from - Order.begin());
    Order.erase(from);
    // The erase shifts later entries down by one, so a target beyond the old place is lowered by
    // one. With 1 2 3 4 and cell 2 draggable, APosition 3 leaves 1 3 4 and inserts at 2, giving 1
    // 3 2 4; APosition 0 gives 2 1 3 4; APosition 1 or 2 changes nothing.
    Order.insert(Order.begin() + (APosition > fromIndex ? APosition - 1 : APosition), DraggableIndex + 1);
    // Number and Position are given to a cell when it is made, so a new order needs new cells and
    // not only a new layout.
    Changed({cckStructure});
  }

  TOwned<TGalleryGridStyle> Style;
  std::vector<int32_t> Order;  // the numbers of the cells, position by position
  // Is -1 when no drag runs or the pointer is over no cell. The drag object writes it and the
  // scene's idle handler reads it.
  int32_t DropPosition = -1;   // where the marker stands during a drag

 protected:
  TOwned<TZRLCompoundControlSubClassCustomViewInfo> CreateViewInfo() override {
    return MakeOwned<TGalleryGridViewInfo>(this);
  }
};

// The drag of the draggable cell: its picture follows the pointer, the marker stands in the gap
// before the cell under the pointer.
class TGalleryGridDrag : public TZRLCompoundControlSubClassDragObject {
  ZRL_CLASS(TGalleryGridDrag, TZRLCompoundControlSubClassDragObject)
 public:
  explicit TGalleryGridDrag(TGalleryGridCell* ACell) : FCell(ACell) {}

  bool DragStart() override {
    // The cell is held weakly and may be gone by now; returning false then refuses the drag.
    if (!FCell) return false;
    ShowDragWindow(FCell.get());
    return true;
  }
  void DragMove(const TPoint& P, int32_t& ADeltaX, int32_t& ADeltaY) override {
    TZRLCompoundControlSubClassDragWindow* picture = DragWindow();
    // The picture moves by the same distance as the pointer, which keeps the grip point under it.
    // The deltas themselves are left as they came.
    picture->SetBounds(picture->Left() + ADeltaX, picture->Top() + ADeltaY, picture->Width(), picture->Height());
    auto* grid = static_cast<TGalleryGridSubClass*>(SubClass());
    // Cleared on every move, so that a pointer in a gap or outside the grid leaves -1 and an empty
    // zone instead of the last cell's.
    grid->DropPosition = -1;
    TRect zone;
    for (int32_t i = 0; i < grid->Root()->ChildCount(); ++i) {
      const TRect cell = grid->Root()->Cell(i)->Bounds();
      if (!cell.Contains(P)) continue;
      grid->DropPosition = i;
      const int32_t gap = ScaleFactor()->Apply(Gap);
      // Puts the one-pixel marker in the middle of the gap to the left of the cell. With Left 20
      // and a gap of 5, the gap covers 15 to 19 and x is 20 - 3 = 17.
      const int32_t x = cell.Left - (gap + 1) / 2;
      // Cell bounds are in the control's coordinates, but the marker is a window of its own and is
      // placed on the screen.
      zone = SubClass()->ClientToScreen(TRect(x, cell.Top, x + 1, cell.Bottom));
    }
    UpdateDragTargetZoneWindow(zone, true);
  }
  void DragFinished(bool ACanceled) override {
    auto* grid = static_cast<TGalleryGridSubClass*>(SubClass());
    // Read before it is cleared. DragMove only stores indexes of existing cells, so a drag can put
    // the cell before the last one but never after it.
    const int32_t position = grid->DropPosition;
    grid->DropPosition = -1;
    // A cancelled drag, or one that ends over no cell, leaves the order as it was.
    if (!ACanceled && position >= 0) grid->MoveDraggable(position);
  }

 private:
  // Weak, because the view may rebuild its cells while the drag object still exists.
  TZRLWeak<TGalleryGridCell> FCell;
};

class TGalleryGrid : public TZRLCompoundControl {
  ZRL_CLASS(TGalleryGrid, TZRLCompoundControl)
 public:
  using TZRLCompoundControl::TZRLCompoundControl;
  TGalleryGridSubClass* Grid() const { return static_cast<TGalleryGridSubClass*>(SubClass()); }

 protected:
  TOwned<TZRLCompoundControlSubClass> CreateSubClass() override { return MakeOwned<TGalleryGridSubClass>(this); }
};

TGalleryGridSubClass* TGalleryGridCell::Grid() const { return static_cast<TGalleryGridSubClass*>(SubClass()); }

bool TGalleryGridCell::Hot() const { return SubClass()->Controller()->HoveredObject() == this; }

void TGalleryGridCell::Enter() { Invalidate(); }

TOwned<TZRLCompoundControlSubClassDragObject> TGalleryGridCell::CreateDragObject(TZRLHitTestInfo*) {
  // An empty result means no drag. The test is on the number and not the position, so the same
  // cell stays draggable after it has moved.
  if (Number != DraggableIndex + 1) return {};
  return MakeOwned<TGalleryGridDrag>(this);
}

void TGalleryGridCell::DoDraw(TCanvas* ACanvas) {
  TGalleryGridStyle* style = Grid()->Style.get();
  // The draggable colour is tested first, so that cell looks the same whether hovered or not.
  const TColor fill = Number == DraggableIndex + 1 ? style->Draggable() : Hot() ? style->Hot() : style->Cell();
  const HDC dc = ACanvas->Handle();
  HBRUSH border = CreateSolidBrush(style->Border());
  // The whole cell is filled with the border colour and then covered by a fill one pixel smaller
  // on each side. What remains is a border one pixel wide at either DPI.
  FillRect(dc, FBounds, border);
  // Each brush is made anew for each paint, so it must be deleted here or the GDI handles would
  // pile up.
  DeleteObject(border);
  HBRUSH brush = CreateSolidBrush(fill);
  const TRect inner(FBounds.Left + 1, FBounds.Top + 1, FBounds.Right - 1, FBounds.Bottom - 1);
  FillRect(dc, inner, brush);
  DeleteObject(brush);
  // The control's font is copied first and coloured afterwards, as the copy would bring its own
  // colour.
  ACanvas->Font()->Assign(SubClass()->Font());
  ACanvas->Font()->SetColor(style->Text());
  // Without a clear brush the text would paint a background box over the fill.
  ACanvas->Brush()->SetStyle(bsClear);
  const UnicodeString text = UTF8ToString(std::to_string(Number));
  const TSize size = ACanvas->TextExtent(text);
  // Centres the text in both directions. For bounds from 10 to 70 and a text 12 wide, x is (80 -
  // 12) / 2 = 34, which leaves 24 on either side.
  ACanvas->TextOut((FBounds.Left + FBounds.Right - size.cx) / 2, (FBounds.Top + FBounds.Bottom - size.cy) / 2, text);
}

TGalleryGridSubClass* TGalleryGridViewInfo::Grid() const { return static_cast<TGalleryGridSubClass*>(SubClass()); }

void TGalleryGridViewInfo::RecreateSubCells() {
  const std::vector<int32_t>& order = Grid()->Order;
  for (size_t i = 0; i < order.size(); ++i)
    AddChild(MakeOwned<TGalleryGridCell>(SubClass(), order[i], static_cast<int32_t>(i)));
}

void TGalleryGridViewInfo::CalculateSubCells(TZRLCompoundControlChanges AChanges) {
  const TZRLScaleFactor* factor = ScaleFactor();
  // The constants are at 96 DPI and are scaled one by one before being added up. Cell needs its
  // namespace here, since the method Cell of this class hides the constant.
  const int32_t gap = factor->Apply(Gap), width = factor->Apply(CompoundScene::Cell.cx),
                height = factor->Apply(CompoundScene::Cell.cy);
  for (int32_t i = 0; i < ChildCount(); ++i) {
    const int32_t column = i % Columns, row = i / Columns;
    // A gap stands before the first column as well as between columns. With 3 columns, a gap of 8
    // and a width of 60, child 4 is in column 1 of row 1, and its left is 8 + 68 = 76 from the
    // grid's edge.
    const int32_t left = FBounds.Left + gap + column * (width + gap);
    const int32_t top = FBounds.Top + gap + row * (height + gap);
    GetChild(i)->Calculate(TRect(left, top, left + width, top + height), AChanges);
  }
}

void TGalleryGridViewInfo::DoDraw(TCanvas* ACanvas) {
  // The form's background shows between the cells: the control paints none of its own.
  TZRLCompoundControlSubClassContainerViewInfo::DoDraw(ACanvas);
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TGalleryGridStyle)
ZRL_IMPLEMENT_CLASS(TGalleryGridCell, IZRLHotTrackObject, IZRLDraggableObject)
ZRL_IMPLEMENT_CLASS(TGalleryGridViewInfo)
ZRL_IMPLEMENT_CLASS(TGalleryGridSubClass)

// The grid's style is published, so that a new resource collection reaches it.
void TGalleryGridSubClass::PublishProperties(TClassPublisher<TGalleryGridSubClass>& P) {
  P.Property(u"GridStyle", &TGalleryGridSubClass::GridStyle);
}
ZRL_IMPLEMENT_CLASS(TGalleryGridDrag)
ZRL_IMPLEMENT_CLASS(TGalleryGrid)

void RunCompoundScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  auto application = MakeOwned<TApplication>(nullptr);
  const auto report = SceneReporter(ABackend, AReadyFile);
  std::vector<TOwned<TZRLResourceCollection>> skins;
  std::vector<TGalleryGrid*> grids;
  // Day comes before night and each skin has a form for each DPI. The idle handler relies on this:
  // grids 2 and 3 are night, and i % 2 picks the DPI.
  skins = ShowSkinnedForms(application.get(), {false, true}, Form, u"Gallery: compound", FormAt,
                           [&](const TSkinnedForm& AForm) {
                             TForm* form = AForm.Form;
                             TZRLResourceCollection* skin = AForm.Skin;
                             // The form owns the grid from here on; grids only keeps plain
                             // pointers.
                             auto* grid = MakeOwned<TGalleryGrid>(form).release();
                             grid->SetResourceCollection(skin);
                             grid->SetParent(form);
                             grid->SetTransparent(true);
                             grid->SetBoundsRect(Grid);
                             grids.push_back(grid);
                           });
  // What was reported of each grid.
  struct TSeen {
    // Starts at -2, which is neither a position nor the -1 for no cell, so the first value seen
    // counts as a change.
    int32_t Dragging = -2;  // the drop position reported last
    bool Dropped = false;
    TObject* Hovered = nullptr;
  };
  std::vector<TSeen> seen(grids.size());
  bool presented = false;
  // Captures the locals by reference, which holds because RunForLifetime returns before they go.
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    if (!presented) {
      presented = true;
      std::ofstream cells(AReadyFile + ".cells");
      for (size_t i = 0; i < grids.size(); ++i) {
        TGalleryGrid* grid = grids[i];
        TCustomForm* form = GetParentForm(grid);
        cells << FormPlaceLine(i, i >= 2, DPIs[i % 2], form, form->ClientRect());
        TGalleryGridViewInfo* root = grid->Grid()->Root();
        for (int32_t c = 0; c < root->ChildCount(); ++c)
          cells << "cell " << i << " " << c << " " << ScreenRectText(grid, root->Cell(c)->Bounds()) << "\n";
      }
      // The cells file is closed, and so complete, before the ready file appears and tells the
      // test that it may read.
      cells.close();
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      return;
    }
    for (size_t i = 0; i < grids.size(); ++i) {
      TGalleryGridSubClass* grid = grids[i]->Grid();
      TSeen& state = seen[i];
      TZRLCompoundControlSubClassDragAndDropController* drags = grid->Controller()->DragAndDropController();
      TZRLCompoundControlSubClassDragObject* drag = drags->DragObject();
      TZRLCompoundControlSubClassDragWindow* marker = drag ? drag->DragTargetZoneWindow() : nullptr;
      // Reports a position once, and only when the marker is visible, so the rectangle sent is one
      // that stands on the screen.
      if (marker && IsWindowVisible(marker->Handle()) && grid->DropPosition != state.Dragging) {
        state.Dragging = grid->DropPosition;
        report("dragging " + std::to_string(i) + " " + std::to_string(grid->DropPosition) + " " +
               ScreenRectText(marker, marker->ClientRect()));
      }
      // DragFinished has already cleared DropPosition, so the position reported last is used.
      // Dropped limits this to one line for each grid.
      if (!drags->IsActive() && state.Dragging >= 0 && !state.Dropped) {
        state.Dropped = true;
        report("dropped " + std::to_string(i) + " " + std::to_string(state.Dragging));
      }
      TObject* hovered = grid->Controller()->HoveredObject();
      if (hovered != state.Hovered) {
        // The pointer is only compared later, since a rebuild may destroy the cell. Null is stored
        // too, without a report, so coming back to the same cell is reported again.
        state.Hovered = hovered;
        if (auto* cell = Cast<TGalleryGridCell>(hovered))
          report("hovered " + std::to_string(i) + " " + std::to_string(cell->Position));
      }
    }
  });
  RunForLifetime(application.get());
  // The controls let their skins go before the skins go.
  for (TGalleryGrid* grid : grids) grid->SetResourceCollection(nullptr);
  skins.clear();
}
