// The tree list editing scene: a track's tags on a form per skin and DPI, edited in place and
// reordered by dragging rows.

#include "TreeListEditingScene.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Unicode.h"
#include "SceneLoop.h"
#include "Scenes.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

namespace {

using namespace TreeListEditingScene;

// How often the scene looks at its tree lists: also inside a drag's loop, where no idle time comes.
constexpr uint32_t kWatchInterval = 20;

// Builds a two-column tree whose cells can be edited and whose rows can be dragged. The form is
// its owner, which is why a plain pointer is returned.
TZRLTreeList* MakeTree(TForm* AForm, TZRLResourceCollection* ASkin) {
  auto* tree = MakeOwned<TZRLTreeList>(AForm).release();
  tree->SetResourceCollection(ASkin);
  tree->SetParent(AForm);
  tree->SetBoundsRect(Bounds);
  // The options, columns and rows go in as one update, so the tree does not have to refresh for
  // each of them.
  tree->BeginUpdate();
  tree->OptionsView()->Columns()->SetVisible(true);
  tree->OptionsView()->Columns()->SetAutoWidth(true);
  tree->OptionsView()->Nodes()->SetGridLines({tlglHorzontal, tlglVertical});
  tree->OptionsBehavior()->SetEditing(true);
  tree->OptionsBehavior()->SetDragSorting(true);
  tree->Columns()->Add(u"Tag")->SetWidth(ColumnWidths[0]);
  tree->Columns()->Add(u"Value")->SetWidth(ColumnWidths[1]);
  // Tags and Values run in parallel: Values needs an entry for each tag. The first text fills the
  // Tag column, the second the Value column.
  for (size_t i = 0; i < std::size(Tags); ++i) tree->RootNode()->AddChild({Tags[i], Values[i]});
  tree->EndUpdate();
  return tree;
}

// The rows' tags top to bottom, joined by commas.
std::string Order(TZRLTreeList* ATree) {
  // Rows A, B and C give "A,B,C"; once C is dragged to the top the result is "C,A,B". The watcher
  // detects a finished drag by comparing these strings.
  std::string order;
  TZRLTreeListNodeList* rows = ATree->RootNode()->SubNodes();
  for (int32_t i = 0; i < rows->Count(); ++i) order += (i > 0 ? "," : "") + UTF8Encode(rows->GetItem(i)->Caption());
  return order;
}

// The drop mark as the scene reports it; empty without one.
std::string Mark(TZRLTreeList* ATree) {
  TZRLTreeListSubClass* engine = ATree->SubClass();
  const TRect bounds = engine->ContentViewInfo()->DropTargetViewInfo()->Bounds();
  TObject* target = engine->DragAndDropController()->DropTargetObject();
  // The type is checked before the cast below, since the drop target is only known to be a
  // TObject. A target without a visible mark counts as no mark.
  if (bounds.IsEmpty() || !target || !target->InheritsFrom(TZRLTreeListNode::StaticClass())) return {};
  return std::to_string(static_cast<TZRLTreeListNode*>(target)->Index()) + " " +
         std::to_string(engine->DragAndDropController()->DropTargetObjectInsertMode()) + " " +
         ScreenRectText(ATree, bounds);
}

}  // namespace

// Two handlers share the work: the first idle call announces the scene, and from then on a timer
// compares each tree with its last known state and reports the differences. The state lives in
// locals captured by reference, so the timer has to be gone before they are.
void RunTreeListEditingScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  auto application = MakeOwned<TApplication>(nullptr);
  const auto report = SceneReporter(ABackend, AReadyFile);
  std::vector<TOwned<TZRLResourceCollection>> skins;
  std::vector<TZRLTreeList*> trees;
  std::vector<TForm*> forms;
  skins = ShowSkinnedForms(application.get(), {false, true}, Form, u"Gallery: tree list editing", FormAt,
                           [&](const TSkinnedForm& AForm) {
                             TForm* form = AForm.Form;
                             TZRLResourceCollection* skin = AForm.Skin;
                             trees.push_back(MakeTree(form, skin));
                             forms.push_back(form);
                           });
  // The places on the screen; a window manager moves the forms after they show, so they are written
  // again whenever they change.
  const auto places = [&] {
    std::ostringstream cells;
    for (size_t i = 0; i < trees.size(); ++i) {
      TZRLTreeList* tree = trees[i];
      TZRLTreeListSubClassContentViewInfo* content = tree->SubClass()->ContentViewInfo();
      // This counts on the forms coming skin by skin, with both DPIs within each: 0 and 1 are
      // light, 2 and 3 dark, and the even ones use DPIs[0].
      cells << FormPlaceLine(i, i >= 2, DPIs[i % 2], forms[i], forms[i]->ClientRect());
      // Row names count positions among the view items, not tags, so after a drag Row0 is still
      // the first item, whichever tag it now shows.
      for (int32_t row = 0; row < content->ViewItems()->Count(); ++row)
        cells << "place " << i << " Row" << row << " " << ScreenRectText(tree, content->ViewItems()->GetItem(row)->Bounds())
              << "\n";
      cells << "place " << i << " Tag " << ScreenRectText(tree, content->ColumnBarViewInfo()->Column(0)->Bounds()) << "\n";
      cells << "place " << i << " Value " << ScreenRectText(tree, content->ColumnBarViewInfo()->Column(1)->Bounds())
            << "\n";
    }
    return cells.str();
  };
  TPlacesFile placesFile(AReadyFile);
  bool presented = false;
  // The starting values decide what the first look reports: the order of each tree that has rows,
  // since it differs from the empty string, but no "nomark" and no "edited", since nothing has
  // been open yet.
  std::vector<std::string> orders(trees.size()), marks(trees.size());
  std::vector<bool> editing(trees.size(), false);
  std::vector<int32_t> focused(trees.size(), -1);
  // Each change shows on the server before it is reported: the tree list paints first.
  const auto watch = [&] {
    placesFile.Write(places());
    for (size_t i = 0; i < trees.size(); ++i) {
      TZRLTreeList* tree = trees[i];
      const std::string index = std::to_string(i);
      TZRLTreeListSubClassEditingController* editor = tree->SubClass()->EditingController();
      // An editor counts as open only once it has the focus, so "editing" means that typed keys
      // will reach it. EditIntf is asked only while editing is on.
      const bool open = editor->IsEditing() && editor->EditIntf()->Focused();
      if (open != editing[i]) {
        editing[i] = open;
        tree->Update();
        // The caption is read from the row at EditedRow, whichever row was being edited, so the
        // test's input has to edit that one.
        const TZRLTreeListNode* edited = tree->RootNode()->SubNodes()->GetItem(EditedRow);
        report(open ? "editing " + index : "edited " + index + " " + UTF8Encode(edited->Caption()));
      }
      const TZRLTreeListNode* node = tree->SubClass()->FocusedNode();
      // The condition groups as (focused and node) ? index : -1. Losing the focus is remembered
      // without a report, so coming back to the same row is reported again.
      if (const int32_t row = tree->Focused() && node ? node->Index() : -1; row != focused[i]) {
        focused[i] = row;
        tree->Update();
        if (row >= 0) report("focused " + index + " " + std::to_string(row));
      }
      if (const std::string order = Order(tree); order != orders[i]) {
        orders[i] = order;
        tree->Update();
        report("order " + index + " " + order);
      }
      // The mark's text includes its rectangle, so moving the drag to another gap gives a new
      // "mark" line, and ending it gives one "nomark".
      if (const std::string mark = Mark(tree); mark != marks[i]) {
        marks[i] = mark;
        tree->Update();
        report(mark.empty() ? "nomark " + index : "mark " + index + " " + mark);
      }
    }
  };
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    // One announcement is enough here; later changes are left to the timer, which also runs during
    // a drag.
    if (presented) return;
    presented = true;
    placesFile.Write(places());
    ABackend.Sync();
    std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
    for (size_t i = 0; i < trees.size(); ++i) {
      const TAlphaColor row = trees[i]->SubClass()->StyleGetNodeBackgroundColor(false, trees[i]->RootNode()->SubNodes()->First());
      report("colour " + std::to_string(i) + " " + RgbText(TAlphaColorHelper::ToColor(row)));
    }
  });
  // Ticks before the first idle call do nothing, so no change is reported ahead of the presented
  // line. A state that comes and goes between two ticks is not seen.
  TOwned<TZRLTimer> watcher = TZRLTimer::CreateEx(TNotifyEvent::FromCallable([&](TObject*) {
                                                    if (presented) watch();
                                                  }),
                                                  kWatchInterval, true, false);
  RunForLifetime(application.get());
  // The timer goes first, so no tick looks at the trees while they are being taken apart.
  watcher.Free();
  // The controls let their skins go before the skins go.
  for (TZRLTreeList* tree : trees) tree->SetResourceCollection(nullptr);
  // The application is still alive here and frees the forms only when the function returns, so
  // trees still holding their skins would outlast them.
  skins.clear();
}
