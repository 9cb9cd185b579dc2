// The tree list scene: a tree list of 10,020 nodes on a form per skin and DPI.

#include "TreeListScene.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/NumberText.h"
#include "SceneLoop.h"
#include "Scenes.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

namespace {

using namespace TreeListScene;

// The side of a tile in pixels. The image list's size has to match it for the strip to split into
// the right pictures.
constexpr int32_t kImageSize = 16;

// A rounded tile a level: blue, green, orange.
void AddLevelPictures(TImageList* AImages) {
  // The bytes are in blue, green, red, alpha order: the third entry is red E0, green 90 and blue
  // 20, which makes the orange.
  static constexpr TRGBQuad kFills[] = {{0xD0, 0x70, 0x20, 255}, {0x40, 0xA0, 0x30, 255}, {0x20, 0x90, 0xE0, 255}};
  constexpr int32_t count = static_cast<int32_t>(std::size(kFills));
  const int32_t width = kImageSize * count;
  // Three tiles side by side, 48 by 16 pixels, starting fully transparent; what the loops leave
  // out stays so.
  std::vector<TRGBQuad> pixels(static_cast<size_t>(width) * kImageSize, TRGBQuad{0, 0, 0, 0});
  for (int32_t i = 0; i < count; ++i)
    for (int32_t y = 1; y < kImageSize - 1; ++y)
      for (int32_t x = 1; x < kImageSize - 1; ++x) {
        // dx and dy are the distances to the nearest edges, at least 1 here. Only a sum of 2 fails
        // the test, so each tile loses just its four corner pixels: (1, 1) stays clear, (2, 1) is
        // filled.
        const int32_t dx = std::min(x, kImageSize - 1 - x), dy = std::min(y, kImageSize - 1 - y);
        if (dx + dy >= 3) pixels[static_cast<size_t>(y) * width + i * kImageSize + x] = kFills[i];
      }
  TOwned<TBitmap> strip = MakeOwned<TBitmap>();
  strip->SetPixelFormat(pf32bit);
  // Makes the alpha bytes count. Pixels are either opaque or wholly zero, so straight and
  // premultiplied alpha come to the same values.
  strip->SetAlphaFormat(afDefined);
  strip->SetSize(width, kImageSize);
  WriteBitmapPixels(strip->Handle(), width, kImageSize, pixels.data());
  // The list cuts the wide strip into pictures of its own size, giving indexes 0, 1 and 2 for the
  // three levels. The caller must have set that size before.
  AImages->Add(strip.get());
}

// Adds TopCount * (1 + ChildCount * (1 + GrandchildCount)) nodes in one update; without it, each
// of the thousands of additions could make the tree refresh.
void FillTree(TZRLTreeList* ATree) {
  TZRLTreeListSubClass* engine = ATree->SubClass();
  engine->BeginUpdate();
  static constexpr const char16_t* kKinds[] = {u"Screen", u"View", u"Item"};
  for (int32_t top = 0; top < TopCount; ++top) {
    // Names build on each other: "Screen 1", then "View Screen 1.2", then "Item Screen 1.2.3". The
    // grouping handler in MakeTree reads the number back out of the top-level name, so the two
    // must change together.
    const UnicodeString topName = u"Screen " + IntToStr(top + 1);
    TZRLTreeListNode* screen = engine->RootNode()->AddChild({topName, kKinds[0], IntToStr(ChildCount)});
    screen->SetImageIndex(0);
    for (int32_t child = 0; child < ChildCount; ++child) {
      const UnicodeString childName = topName + u"." + IntToStr(child + 1);
      TZRLTreeListNode* view = screen->AddChild({u"View " + childName, kKinds[1], IntToStr(GrandchildCount)});
      view->SetImageIndex(1);
      // Value 1 is the Kind column. This one cell gets the text meant to be cut off, and the
      // places file reports its position as "Cut".
      if (top == 0 && child == 0) view->SetValue(1, CutText);
      for (int32_t item = 0; item < GrandchildCount; ++item) {
        // Sizes are spread out but the same on each run, from 12 to 911: item 0 gets 12, item 1
        // gets 49, and item 25 gets 925 % 900 + 12 = 37.
        TZRLTreeListNode* leaf =
            view->AddChild({u"Item " + childName + u"." + IntToStr(item + 1), kKinds[2], IntToStr((item * 37) % 900 + 12)});
        leaf->SetImageIndex(2);
        leaf->SetChecked(item % 3 == 0);
      }
      // Only the first view of each screen is open, so a screen shows itself, its views and one
      // set of items. The first screen's first view must stay visible for KindTextRect.
      view->SetExpanded(child == 0);
    }
    screen->SetExpanded(true);
  }
  engine->EndUpdate();
}

// Sets up columns and grouping, then fills the tree, then sorts it. The grouping handler is in
// place before the sort, because the sort is what forms the groups.
TZRLTreeList* MakeTree(TForm* AForm, TZRLResourceCollection* ASkin, TImageList* AImages) {
  auto* tree = MakeOwned<TZRLTreeList>(AForm).release();
  tree->SetResourceCollection(ASkin);
  tree->SetParent(AForm);
  tree->SetBoundsRect(Bounds);
  tree->BeginUpdate();
  tree->OptionsView()->SetCheckBoxes(true);
  tree->OptionsView()->Columns()->SetVisible(true);
  tree->OptionsView()->Nodes()->SetImages(AImages);
  tree->OptionsView()->Nodes()->SetGridLines({tlglHorzontal, tlglVertical});
  tree->OptionsBehavior()->SetGroupsAllowCollapse(true);
  static constexpr const char16_t* kCaptions[] = {u"Name", u"Kind", u"Size"};
  for (size_t i = 0; i < std::size(kCaptions); ++i)
    tree->Columns()->Add(kCaptions[i])->SetWidth(ColumnWidths[i]);
  tree->Columns()->GetItem(2)->SetTextAlign(taRightJustify);
  // The first half of the screens are the player's, the rest dialogs.
  tree->OptionsBehavior()->SetGroups(true);
  tree->SetOnGetNodeGroup(TZRLTreeListGetNodeGroupEvent::FromCallable(
      [](TObject*, TZRLTreeListNode* ANode, UnicodeString& AGroupName) {
        // The literal's size counts its terminating zero, hence the - 1: seven characters are
        // skipped and "Screen 12" gives 12. With a TopCount of 20, screens 1 to 10 fall in the
        // first group and 11 to 20 in the second. A caption without a number counts as 0 and joins
        // the first.
        const int32_t number = StrToIntDef(ANode->Caption().substr(std::size(u"Screen ") - 1), 0);
        AGroupName = number <= TopCount / 2 ? u"Player screens" : u"Dialogs";
      }));
  tree->EndUpdate();
  FillTree(tree);
  // Sorted by name in natural order ("Screen 2" before "Screen 10"), which is the order written;
  // sorting groups the top level too.
  tree->SortBy(tree->Columns()->GetItem(0), sdAscending, true);
  return tree;
}

// The text rectangle of a node's Kind cell, in the tree list's client coordinates.
TRect KindTextRect(TZRLTreeList* ATree, TZRLTreeListNode* ANode) {
  // Works out the cell the way the tree lays it out, from the row's place, the column's bounds and
  // the text margins. ANode needs a view item, so its parents and its group must be expanded.
  TZRLTreeListSubClassContentViewInfo* content = ATree->SubClass()->ContentViewInfo();
  TZRLTreeListSubClassColumnViewInfo* kind = content->ColumnBarViewInfo()->Column(1);
  const TRect row = content->FindViewItem(ANode)->Bounds();
  TZRLTreeListSubClassContentNodeCellViewInfo* rows = content->NodeViewInfo();
  // The node view info serves one node at a time and must be pointed at ANode before it is asked
  // for margins or bounds.
  rows->Initialize(ANode, row.Height());
  TRect extends;
  rows->GetCellTextExtends(kind, extends);
  const TRect cell = rows->CellBounds(kind);
  // The cell is relative to the row, and extends holds margins rather than a rectangle. A row at
  // (10, 100), a cell from 200 to 280 across and 20 high, and margins of 4 and 2 give (214, 102)
  // to (286, 118).
  return TRect(row.Left + cell.Left + extends.Left, row.Top + extends.Top, row.Left + cell.Right - extends.Right,
               row.Top + cell.Bottom - extends.Bottom);
}

// The column bar's height as our own measuring gives it.
int32_t MeasuredHeaderHeight(TZRLTreeList* ATree) {
  TOwned<TFont> font = MakeOwned<TFont>();
  ATree->Style()->ColumnHeaderFont()->AssignTo(font.get());
  TZRLTreeListSubClassPainter* painter = ATree->SubClass()->Painter();
  const TRect offsets = ATree->Style()->ColumnHeader()->ContentOffsets();
  // The taller of text and check box decides, plus the padding: text of 15, a box of 13 and
  // offsets of 4 and 4 give 23.
  return std::max(zrTextHeight(font.get()), painter->GetCheckBoxSize().cy) + offsets.Top + offsets.Bottom;
}

}  // namespace

// The first idle call announces the scene with each tree's header height and row colour. Later
// calls compare the active form, scroll position and hint with the last known ones and report only
// what changed.
void RunTreeListScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  auto application = MakeOwned<TApplication>(nullptr);
  const auto report = SceneReporter(ABackend, AReadyFile);
  std::vector<TOwned<TZRLResourceCollection>> skins;
  std::vector<TZRLTreeList*> trees;
  std::vector<TForm*> forms;
  skins = ShowSkinnedForms(application.get(), {false, true}, Form, u"Gallery: tree list", FormAt,
                           [&](const TSkinnedForm& AForm) {
                             TForm* form = AForm.Form;
                             TZRLResourceCollection* skin = AForm.Skin;
                             // Each form owns its own picture list, so the list stays around as
                             // long as the form does.
                             auto* images = MakeOwned<TImageList>(form).release();
                             images->SetColorDepth(cd32Bit);
                             images->SetSize(kImageSize, kImageSize);
                             AddLevelPictures(images);
                             TZRLTreeList* tree = MakeTree(form, skin, images);
                             trees.push_back(tree);
                             forms.push_back(form);
                           });
  // The places on the screen; a window manager moves the forms after they show, so they are written
  // again whenever they change.
  const auto places = [&] {
    std::ostringstream cells;
    for (size_t i = 0; i < trees.size(); ++i) {
      TZRLTreeList* tree = trees[i];
      TZRLTreeListSubClassContentViewInfo* content = tree->SubClass()->ContentViewInfo();
      TZRLTreeListSubClassColumnBarViewInfo* bar = content->ColumnBarViewInfo();
      cells << FormPlaceLine(i, i >= 2, DPIs[i % 2], forms[i], forms[i]->ClientRect());
      cells << "place " << i << " Tree " << ScreenRectText(tree, tree->ClientRect()) << "\n";
      cells << "place " << i << " Header " << ScreenRectText(tree, bar->Bounds()) << "\n";
      cells << "place " << i << " Arrow " << ScreenRectText(tree, bar->Column(0)->SortArrowRect()) << "\n";
      cells << "place " << i << " Rows " << ScreenRectText(tree, content->ViewItemsArea()) << "\n";
      // The cut cell: the Kind of the first top-level node's first child; the probe: a pixel of the
      // first top-level node's row right of its Kind, in the row's colour.
      TZRLTreeListNode* first = tree->RootNode()->SubNodes()->First();
      cells << "place " << i << " Cut " << ScreenRectText(tree, KindTextRect(tree, first->SubNodes()->First())) << "\n";
      const TRect kind = KindTextRect(tree, first);
      // Two pixels in from the right end of the text area, at mid height, where a short
      // left-aligned text does not reach. The rectangle written below is one pixel wide and high,
      // as its right and bottom edges are exclusive.
      const TPoint probe(kind.Right - 2, (kind.Top + kind.Bottom) / 2);
      cells << "place " << i << " Probe " << ScreenRectText(tree, TRect(probe.X, probe.Y, probe.X + 1, probe.Y + 1))
            << "\n";
    }
    return cells.str();
  };
  TPlacesFile placesFile(AReadyFile);
  bool presented = false;
  // Starting at 0 means an unscrolled list reports nothing; the first "top" line comes with the
  // first scroll.
  std::vector<int32_t> tops(trees.size(), 0);
  std::vector<std::string> hints(trees.size());
  TForm* active = nullptr;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    placesFile.Write(places());
    if (!presented) {
      presented = true;
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      for (size_t i = 0; i < trees.size(); ++i) {
        TZRLTreeListNode* first = trees[i]->RootNode()->SubNodes()->First();
        const TAlphaColor row = trees[i]->SubClass()->StyleGetNodeBackgroundColor(false, first);
        report("header " + std::to_string(i) + " " + std::to_string(MeasuredHeaderHeight(trees[i])));
        report("colour " + std::to_string(i) + " " + RgbText(TAlphaColorHelper::ToColor(row)));
      }
      return;
    }
    // A switch to a window outside the scene, or to none, is remembered but not reported, so
    // returning to the same form gives a new "active" line.
    if (TForm* now = application->Screen()->ActiveForm(); now != active) {
      active = now;
      for (size_t i = 0; i < forms.size(); ++i)
        if (forms[i] == active) report("active " + std::to_string(i));
    }
    for (size_t i = 0; i < trees.size(); ++i) {
      TZRLTreeListSubClassContentViewInfo* content = trees[i]->SubClass()->ContentViewInfo();
      if (const int32_t top = content->ViewItems()->FirstVisible(); top != tops[i]) {
        tops[i] = top;
        report("top " + std::to_string(i) + " " + std::to_string(top));
      }
      TZRLHintWindow* hint = trees[i]->SubClass()->Controller()->HintController()->HintWindow();
      std::string shown;
      // The order of the tests matters: the handle is asked for only when there is a hint window
      // and it already has one.
      if (hint && hint->HandleAllocated() && IsWindowVisible(hint->Handle()))
        shown = "hint " + std::to_string(i) + " " + ScreenRectText(hint, hint->ClientRect()) + " " +
                std::to_string(hint->Caption().size());
      // The text holds the hint's place and its caption's length, so a hint that moves or changes
      // length is reported again. An empty text after a shown hint becomes "nohint".
      if (shown == hints[i]) continue;
      report(shown.empty() ? "nohint " + std::to_string(i) : shown);
      hints[i] = shown;
    }
  });
  RunForLifetime(application.get());
  // The controls let their skins go before the skins go.
  for (TZRLTreeList* tree : trees) tree->SetResourceCollection(nullptr);
  // The trees live on until the application goes at the end of the function, so they must have
  // dropped their skins by this point.
  skins.clear();
}
