// The main window's history list (its rows, tags, current mark and the colour of what can be redone;
// moving the history from a row), drag sorting in the structure tree and the magnifier's read-out.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Helper.h"
#include "Editor/KVX.Designer.Resources.h"
#include "MainWindowFixture.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.DragAndDrop.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"

namespace {

// A step that changes nothing, under a name of the test's choosing (empty: unnamed).
class TTestNamedCommand : public TWQBHistoryCustomCommand {
  ZRL_CLASS(TTestNamedCommand, TWQBHistoryCustomCommand)

 public:
  explicit TTestNamedCommand(std::u16string_view AName) { FName = AName; }
  void Redo() override {}
  void Undo() override {}
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TTestNamedCommand)

namespace {

class MainWindowPanels : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    WriteSettings("[General]\r\nLangFile=English.lng\r\n");
    OpenWindow();
  }
  TKVXDesignDesktop* Desktop() const { return FWindow->DesignDesktop(); }
  TWQBHistoryManager* History() const { return Project()->History(); }
  TZRLTreeList* HistoryList() const { return FWindow->tlHistory(); }
  TZRLTreeListNode* Row(int32_t AIndex) const { return HistoryList()->RootNode()->GetChildren(AIndex); }
  // The first label of the shown view, depth first.
  TKVXSkinnedLabel* FirstLabel(TKVXBaseControl* AView = nullptr) const {
    if (AView == nullptr) AView = Desktop()->View();
    if (auto* label = Cast<TKVXSkinnedLabel>(AView)) return label;
    for (int32_t i = 0; i < AView->ControlCount(); ++i)
      if (TKVXSkinnedLabel* label = FirstLabel(AView->GetControl(i))) return label;
    return nullptr;
  }
  // One step of its own: the label's text size set to AValue.
  void EditTextSize(int32_t AValue) {
    Desktop()->SetSelectedObject(FirstLabel());
    Desktop()->Run(MakeOwned<TKVXModifyViewPropertyCommand>(Desktop(), u"TextSize", Variant(AValue)).release());
    FClock.Advance(2000);
  }
  // One step made of commands with the names given.
  void RunAction(const std::vector<std::u16string_view>& ANames) {
    History()->BeginAction(TWQBHistoryAction::StaticClass());
    for (std::u16string_view name : ANames) History()->Run(MakeOwned<TTestNamedCommand>(name).release());
    History()->EndAction(false);
  }
  // Each row as "caption tag", a command's row indented; "[22]" marks a row with the current picture.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    TZRLTreeListNode* root = HistoryList()->RootNode();
    for (int32_t i = 0; i < root->ChildrenCount(); ++i) {
      TZRLTreeListNode* row = root->GetChildren(i);
      rows.push_back(Narrow(row->Caption()) + " " + std::to_string(row->Tag()) +
                     (row->ImageIndex() == kKVXImageHistoryCurrent ? " [22]" : ""));
      for (int32_t j = 0; j < row->ChildrenCount(); ++j) rows.push_back("  " + Narrow(row->GetChildren(j)->Caption()));
    }
    return rows;
  }
  // Whether the structure's rows are the views of the shown screen, depth first.
  bool StructureMirrorsViews() const {
    std::vector<TKVXBaseControl*> views;
    std::function<void(TKVXBaseControl*)> walk = [&](TKVXBaseControl* AView) {
      views.push_back(AView);
      for (int32_t i = 0; i < AView->ControlCount(); ++i) walk(AView->GetControl(i));
    };
    walk(Desktop()->View());
    std::vector<TKVXBaseControl*> rows;
    ForEachStructureRow([&rows](TZRLTreeListNode* ARow) { rows.push_back(static_cast<TKVXBaseControl*>(ARow->Data())); });
    return !views.empty() && rows == views;
  }
  // Every row of the structure, depth first.
  void ForEachStructureRow(const std::function<void(TZRLTreeListNode*)>& AVisit) const {
    std::function<void(TZRLTreeListNode*)> walk = [&](TZRLTreeListNode* ANode) {
      for (int32_t i = 0; i < ANode->ChildrenCount(); ++i) {
        AVisit(ANode->GetChildren(i));
        walk(ANode->GetChildren(i));
      }
    };
    walk(FWindow->tlStructure()->RootNode());
  }
  // A mark none of the window's lists sets on a row: a row that still carries it was kept.
  static constexpr int32_t kKeptMark = 4711;
  // A point of a history row, on the screen.
  TPoint RowPoint(TZRLTreeListNode* ARow) {
    Pump();
    const TRect bounds = HistoryList()->SubClass()->ContentViewInfo()->FindViewItem(ARow)->Bounds();
    return HistoryList()->ClientToScreen(TPoint(bounds.Left + 40, (bounds.Top + bounds.Bottom) / 2));
  }
  // How many pixels of the row's band are exactly AColor, as the window shows them.
  int32_t PixelsOf(TZRLTreeListNode* ARow, TColor AColor) {
    Pump();
    const TRect bounds = HistoryList()->SubClass()->ContentViewInfo()->FindViewItem(ARow)->Bounds();
    const uint32_t want = (uint32_t{GetRValue(AColor)} << 16) | (uint32_t{GetGValue(AColor)} << 8) | GetBValue(AColor);
    int32_t count = 0;
    for (int32_t y = bounds.Top; y < bounds.Bottom; ++y)
      for (int32_t x = bounds.Left; x < bounds.Right; ++x) {
        const TPoint at = FWindow->ScreenToClient(HistoryList()->ClientToScreen(TPoint(x, y)));
        if ((FBackend->WindowPixel(FWindow->Handle(), at.X, at.Y) & 0xFFFFFFu) == want) ++count;
      }
    return count;
  }
};

// ---- The history list ------------------------------------------------------------------------------

// Two steps done and one undone: the first row undoes both, the current row carries the picture, the
// undone step redoes one and is written in the disabled colour; a double click on the first row undoes
// two steps, Enter released on a redo row redoes that far.
TEST_F(MainWindowPanels, TwoStepsDoneAndOneUndoneAsRows) {
  ASSERT_NE(FirstLabel(), nullptr);
  const int32_t original = FirstLabel()->TextSize();
  EditTextSize(21);
  EditTextSize(22);
  EditTextSize(23);
  FWindow->acUndo()->Execute();
  const std::string first = Narrow(zrLocalizedMessage(10));
  ASSERT_FALSE(first.empty());
  const std::string a = Narrow(History()->GetUndoAction(0)->Name());
  const std::string b = Narrow(History()->GetUndoAction(1)->Name());
  const std::string c = Narrow(History()->GetRedoAction(0)->Name());
  ASSERT_NE(a, b);
  EXPECT_EQ(Rows(), (std::vector<std::string>{first + " -2", a + " -1", b + " 0 [22]", c + " 1"}));
  // Not focused, the list shows its last row focused.
  EXPECT_EQ(HistoryList()->FocusedNode(), Row(3));

  // The colours as painted: the redo row's text, not the current row's, is in the disabled colour.
  TZRLStyleTreeList* style = HistoryList()->Style();
  const TColor disabled = style->GetRowColorText(false);
  ASSERT_NE(disabled, style->GetRowColorText(true)) << "the style gives both texts one colour";
  HistoryList()->SetFocusedNode(Row(0));
  EXPECT_GT(PixelsOf(Row(3), disabled), 0);
  EXPECT_EQ(PixelsOf(Row(2), disabled), 0);
  EXPECT_EQ(PixelsOf(Row(1), disabled), 0);

  // A double click on the first row: back to where the history began, everything redoable.
  const TPoint at = RowPoint(Row(0));
  FClock.Advance(1000);
  FBackend->Click(at);
  FBackend->Click(at);
  Pump();
  EXPECT_EQ(History()->UndoActionCount(), 0);
  EXPECT_EQ(History()->RedoActionCount(), 3);
  EXPECT_EQ(FirstLabel()->TextSize(), original);
  EXPECT_EQ(Rows(), (std::vector<std::string>{first + " 0 [22]", a + " 1", b + " 2", c + " 3"}));

  // Enter released on the third redo row, with the list focused: all three steps again; the
  // focus keeps its place among the rebuilt rows.
  HistoryList()->SetFocus();
  HistoryList()->SetFocusedNode(Row(3));
  Pump();
  FBackend->KeyDown(VK_RETURN);
  Pump();
  EXPECT_EQ(History()->UndoActionCount(), 0) << "the key's release moves the history, not its press";
  FBackend->KeyUp(VK_RETURN);
  Pump();
  EXPECT_EQ(History()->UndoActionCount(), 3);
  EXPECT_EQ(FirstLabel()->TextSize(), 23);
  EXPECT_EQ(HistoryList()->FocusedNode(), Row(3));
  // The current row, and a row while an action is open, move nothing.
  FWindow->GoToHistoryNode(Row(3));
  EXPECT_EQ(History()->UndoActionCount(), 3);
  History()->BeginAction(TWQBHistoryAction::StaticClass());
  FWindow->GoToHistoryNode(Row(0));
  History()->EndAction(true);
  EXPECT_EQ(History()->UndoActionCount(), 3);
}

// A step of several commands gets a row below it for each named command; one named command among
// them gets none, nor does a step of one command.
TEST_F(MainWindowPanels, AStepOfSeveralNamedCommandsShowsThem) {
  RunAction({u"Move two views", u"Move the second"});
  RunAction({u"Add a view", u""});
  RunAction({u"Rename a view"});
  const std::string first = Narrow(zrLocalizedMessage(10));
  EXPECT_EQ(Rows(), (std::vector<std::string>{first + " -3", "Move two views -2", "  Move two views",
                                              "  Move the second", "Add a view -1", "Rename a view 0 [22]"}));
  // A command's row is written as not in force and moves nothing.
  TZRLTreeListNode* command = Row(1)->GetChildren(1);
  FWindow->GoToHistoryNode(command);
  EXPECT_EQ(History()->UndoActionCount(), 3);
  Row(1)->SetExpanded(true);
  EXPECT_GT(PixelsOf(command, HistoryList()->Style()->GetRowColorText(false)), 0);
}

// A new step adds its row to the history list, whose other rows are kept with their texts; an undo
// keeps every row; a step after it replaces the undone step's row.
TEST_F(MainWindowPanels, ANewStepAddsItsRowAndKeepsTheOthers) {
  EditTextSize(21);
  EditTextSize(22);
  for (int32_t i = 0; i < 3; ++i) Row(i)->SetSortData(kKeptMark);
  EditTextSize(23);
  const std::string first = Narrow(zrLocalizedMessage(10));
  const std::string a = Narrow(History()->GetUndoAction(0)->Name());
  const std::string b = Narrow(History()->GetUndoAction(1)->Name());
  const std::string c = Narrow(History()->GetUndoAction(2)->Name());
  EXPECT_EQ(Rows(), (std::vector<std::string>{first + " -3", a + " -2", b + " -1", c + " 0 [22]"}));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Row(i)->SortData(), kKeptMark) << "row " << i << " was made again";
  EXPECT_NE(Row(3)->SortData(), kKeptMark);

  Row(3)->SetSortData(kKeptMark);
  FWindow->acUndo()->Execute();
  EXPECT_EQ(Rows(), (std::vector<std::string>{first + " -2", a + " -1", b + " 0 [22]", c + " 1"}));
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Row(i)->SortData(), kKeptMark) << "row " << i << " was made again";

  EditTextSize(30);
  const std::string d = Narrow(History()->GetUndoAction(2)->Name());
  ASSERT_NE(d, c);
  EXPECT_EQ(Rows(), (std::vector<std::string>{first + " -3", a + " -2", b + " -1", d + " 0 [22]"}));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Row(i)->SortData(), kKeptMark) << "row " << i << " was made again";
  EXPECT_NE(Row(3)->SortData(), kKeptMark);
}

// ---- The structure -------------------------------------------------------------------------------

// A property edit leaves the structure's rows as they were; a new view gets a row of its own and the
// other rows stay; its undo takes that row away.
TEST_F(MainWindowPanels, APropertyEditKeepsTheStructureAndANewViewAddsItsRowOnly) {
  // A view of the designer's own, which may be cloned.
  TKVXBaseControl* player = Desktop()->View()->GetControlByName(u"main_player");
  ASSERT_NE(player, nullptr);
  TKVXBaseControl* custom = TKVXBaseControl::Create<TKVXSkinnedLabel>(player, u"id/custom:label");
  FWindow->PopulateStructure();
  ForEachStructureRow([](TZRLTreeListNode* ARow) { ARow->SetSortData(kKeptMark); });
  EditTextSize(25);
  int32_t rows = 0;
  ForEachStructureRow([&rows](TZRLTreeListNode* ARow) {
    ++rows;
    EXPECT_EQ(ARow->SortData(), kKeptMark) << Narrow(ARow->Caption()) << " was made again";
  });
  EXPECT_TRUE(StructureMirrorsViews());

  TKVXDesignDesktopHelper helper(Desktop());
  Desktop()->SetSelectedObject(custom);
  ASSERT_TRUE(helper.CanClone());
  helper.CloneSelected();
  ASSERT_EQ(History()->UndoActionCount(), 2);
  EXPECT_TRUE(StructureMirrorsViews());
  int32_t made = 0;
  ForEachStructureRow([&made](TZRLTreeListNode* ARow) { made += ARow->SortData() != kKeptMark; });
  EXPECT_EQ(made, 1) << "only the clone's row is new";

  FWindow->acUndo()->Execute();
  EXPECT_TRUE(StructureMirrorsViews());
  int32_t after = 0;
  ForEachStructureRow([&after](TZRLTreeListNode*) { ++after; });
  EXPECT_EQ(after, rows);
}

// ---- Drag sorting in the structure ---------------------------------------------------------------

// Rows dragged in the structure tree move their views through the desktop's helper (one step each),
// where a drop is allowed; the tree is rebuilt from the views.
TEST_F(MainWindowPanels, DragSortingInTheStructureAllowedAndRefused) {
  TZRLTreeList* tree = FWindow->tlStructure();
  const auto view = [this](std::u16string_view AName) {
    TKVXBaseControl* page = Desktop()->View()->GetControlByName(u"main_player");
    return page != nullptr ? page->GetControlByName(AName) : nullptr;
  };
  const auto children = [&](std::u16string_view AName) {
    std::string ids;
    TKVXBaseControl* parent = view(AName);
    for (int32_t i = 0; i < parent->ControlCount(); ++i) ids += (i > 0 ? "," : "") + Narrow(parent->GetControl(i)->ID());
    return ids;
  };
  const std::string top = children(u"main.player.top");
  ASSERT_FALSE(top.empty());
  const struct {
    const char* Case;
    const char16_t* Source;
    const char16_t* Target;
    TZRLTreeListDropTargetInsertMode Mode;
    const char16_t* Where;  // the parent whose children are checked
    const char* Children;   // empty: refused
  } cases[] = {
      {"after a later sibling", u"dialogs.action.navigator", u"dialogs.player.action.share", dtimAfter,
       u"main.player.top",
       "dialogs.playlist.action.showPlaylistChooser,dialogs.player.action.share,dialogs.action.navigator,"
       "dialogs.player.action.playingTrackMenu"},
      {"before an earlier sibling", u"dialogs.player.action.share", u"dialogs.action.navigator", dtimBefore,
       u"main.player.top",
       "dialogs.player.action.share,dialogs.action.navigator,dialogs.playlist.action.showPlaylistChooser,"
       "dialogs.player.action.playingTrackMenu"},
      {"before, under another parent", u"dialogs.action.navigator", u"dialogs.player.action.nextPlaylist",
       dtimBefore, u"main.player.playlists",
       "dialogs.player.action.prevPlaylist,dialogs.action.navigator,dialogs.player.action.nextPlaylist"},
      {"into another container", u"dialogs.action.navigator", u"main.player.playlists", dtimInto,
       u"main.player.playlists",
       "dialogs.player.action.prevPlaylist,dialogs.player.action.nextPlaylist,dialogs.action.navigator"},
      {"into a view that is no container", u"dialogs.action.navigator", u"dialogs.player.action.share", dtimInto,
       u"main.player.top", ""},
      {"a container into its own child", u"main.player.top", u"dialogs.player.action.share", dtimBefore,
       u"main.player.top", ""},
  };
  // Tall enough that the rows of a case are in sight together; the structure's column wide enough
  // that "into" (right of a row's text) can be reached.
  FWindow->SetBounds(0, 0, 1200, 900);
  FWindow->dsMain()->SetLeftWidth(560);
  Pump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    History()->Clear();
    TKVXBaseControl* source = view(c.Source);
    TKVXBaseControl* target = view(c.Target);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    // The source focused in the tree (which selects it on the desktop), the target's row in sight.
    tree->SetFocusedNode(tree->RootNode()->Find(source, true));
    ASSERT_EQ(Desktop()->SelectedObject(), source);
    TZRLTreeListNode* targetRow = tree->RootNode()->Find(target, true);
    tree->MakeVisible(targetRow);
    Pump();
    TZRLTreeListSubClassContentCell* cell = tree->SubClass()->ContentViewInfo()->FindViewItem(targetRow);
    ASSERT_NE(cell, nullptr);
    const TRect row = cell->Bounds();
    const TPoint point = c.Mode == dtimInto    ? TPoint(row.Right - 3, (row.Top + row.Bottom) / 2)
                         : c.Mode == dtimAfter ? TPoint(row.Left + 60, row.Bottom - 2)
                                               : TPoint(row.Left + 60, row.Top + 2);
    auto drop = MakeOwned<TZRLTreeListSubClassNodeDragSortingDropTarget>(tree->SubClass());
    drop->DoEnter();
    UnicodeString hint;
    bool allow = false;
    TZRLDropAction action = daMove;
    drop->DoOver({}, tree->ClientToScreen(point), hint, allow, action);
    const bool allowed = c.Children[0] != '\0';
    EXPECT_EQ(allow, allowed);
    if (allow) {
      EXPECT_EQ(tree->SubClass()->DragAndDropController()->DropTargetObjectInsertMode(), c.Mode);
      drop->DoDrop({}, tree->ClientToScreen(point), action);
    }
    drop->DoLeave();
    Pump();
    if (!allowed) {
      EXPECT_EQ(children(u"main.player.top"), top);
      EXPECT_EQ(History()->UndoActionCount(), 0);
      continue;
    }
    EXPECT_EQ(children(c.Where), c.Children);
    EXPECT_EQ(History()->UndoActionCount(), 1);
    // The rows follow the views, and the moved view stays selected.
    TZRLTreeListNode* moved = tree->RootNode()->Find(view(c.Source), true);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Parent()->Data(), view(c.Where));
    EXPECT_EQ(Desktop()->SelectedObject(), view(c.Source));
    FWindow->acUndo()->Execute();
    EXPECT_EQ(children(u"main.player.top"), top);
  }
}

// The user's way: a row pressed, dragged over the lower half of a later sibling's row and let go
// there. The drop's step rebuilds the tree while the drag still holds its rows.
TEST_F(MainWindowPanels, ARowDraggedWithThePointerMovesItsView) {
  TZRLTreeList* tree = FWindow->tlStructure();
  FWindow->SetBounds(0, 0, 1000, 900);
  Pump();
  TKVXBaseControl* top = Desktop()->View()->GetControlByName(u"main_player")->GetControlByName(u"main.player.top");
  ASSERT_NE(top, nullptr);
  ASSERT_GE(top->ControlCount(), 3);
  TKVXBaseControl* source = top->GetControl(0);
  TKVXBaseControl* target = top->GetControl(2);
  TZRLTreeListNode* sourceRow = tree->RootNode()->Find(source, true);
  tree->MakeVisible(sourceRow);
  tree->MakeVisible(tree->RootNode()->Find(target, true));
  Pump();
  const auto rowOf = [&](TKVXBaseControl* AView) {
    return tree->SubClass()->ContentViewInfo()->FindViewItem(tree->RootNode()->Find(AView, true))->Bounds();
  };
  const TPoint from = tree->ClientToScreen(TPoint(rowOf(source).Left + 60, (rowOf(source).Top + rowOf(source).Bottom) / 2));
  const TPoint to = tree->ClientToScreen(TPoint(rowOf(target).Left + 60, rowOf(target).Bottom - 3));
  FBackend->MovePointer(from);
  Pump();
  FBackend->Press(TPointerButton::Left, from);
  Pump();
  ASSERT_EQ(Desktop()->SelectedObject(), source) << "the pressed row selects its view";
  for (int32_t step = 1; step <= 4; ++step) {
    FBackend->MovePointer(TPoint(from.X, from.Y + (to.Y - from.Y) * step / 4));
    Pump();
  }
  TZRLTreeListSubClassDragAndDropController* drags = tree->SubClass()->DragAndDropController();
  // The drag's loop runs beside the main one: its news comes through the queue.
  // (It passes the row's upper half on its way: the mark is before the row for a while.)
  ASSERT_TRUE(PumpUntil([&] {
    return drags->DropTargetObject() == tree->RootNode()->Find(target, true) &&
           drags->DropTargetObjectInsertMode() == dtimAfter;
  })) << "no drop mark below the target's row";
  FBackend->Release(TPointerButton::Left, to);
  ASSERT_TRUE(PumpUntil([&] { return !drags->IsDropSourceOperation() && !drags->IsActive(); }));
  EXPECT_EQ(top->GetControl(2), source);
  EXPECT_EQ(History()->UndoActionCount(), 1);
  TZRLTreeListNode* moved = tree->RootNode()->Find(source, true);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->Index(), 2);
}

// An undo or redo rebuilds the structure once, when the history has moved: views a step makes anew
// (a view switch undone loads the screen again) have rows again, and no row is left on a view that
// went.
// The inspector's panel names the selected view as the structure does, and its kind.
TEST_F(MainWindowPanels, TheInspectorsCaptionNamesTheViewAndItsKind) {
  auto* panel = Cast<TDockPanel>(FWindow->FindComponent(u"dpObjectInspector"));
  ASSERT_NE(panel, nullptr);
  TKVXSkinnedLabel* label = FirstLabel();
  ASSERT_NE(label, nullptr);
  label->SetDescription(u"Track title");
  Desktop()->SetSelectedObject(label);
  EXPECT_EQ(panel->Caption(), u"Track title (Label)");
  Desktop()->SetSelectedObject(nullptr);
  EXPECT_EQ(panel->Caption(), FWindow->ObjectInspectorCaption());
}

TEST_F(MainWindowPanels, TheStructureFollowsViewsAStepMakesAnew) {
  TZRLTreeList* tree = FWindow->tlStructure();
  const auto mirrors = [this] { return StructureMirrorsViews(); };
  TZRLImageComboBox* screens = FWindow->cbViews();
  ASSERT_GT(screens->Count(), 1);
  const int32_t main = screens->ItemIndex();
  TKVXBaseControl* mainView = Desktop()->View();
  screens->SetItemIndex(main == 0 ? 1 : 0);
  ASSERT_NE(Desktop()->View(), mainView);
  EXPECT_TRUE(mirrors());
  FWindow->acUndo()->Execute();
  EXPECT_EQ(screens->ItemIndex(), main);
  EXPECT_TRUE(mirrors());
  FWindow->acRedo()->Execute();
  EXPECT_NE(screens->ItemIndex(), main);
  EXPECT_TRUE(mirrors());
  // Painted with the rows as they are (a row on a freed view would be read here).
  tree->Invalidate();
  Pump();
}

// ---- The magnifier ------------------------------------------------------------------------------

// The read-out of the pixel under the pointer on a screen the test paints; the grid box is usable
// from zoom 3 on.
TEST_F(MainWindowPanels, TheMagnifierReadsThePixelUnderThePointer) {
  const TSize screen(1024, 768);
  std::vector<uint32_t> pixels(static_cast<size_t>(screen.cx) * screen.cy, 0xFF000000u);
  pixels[static_cast<size_t>(20) * screen.cx + 10] = 0xFF123456u;
  FBackend->SetScreenPicture(screen.cx, screen.cy, std::move(pixels));
  FBackend->MovePointer(TPoint(10, 20));
  // A tick reports what the last paint found: two ticks, and the read-out is the pixel's.
  Advance(40);
  Advance(40);
  EXPECT_EQ(Narrow(FWindow->lbMagnifierColorInfo()->Caption()), "018.052.086");
  EXPECT_EQ(Narrow(FWindow->lbMagnifierColorInfo2()->Caption()), "#123456");
  EXPECT_EQ(Narrow(FWindow->lbMagnifierCoordsInfo()->Caption()), "X: 10, Y: 20");
  // The swatch shows it, framed.
  TZRLPanel* swatch = FWindow->pbMagnifierColorPreview();
  // The read-outs stand in a row right of the swatch, clear of the zoom and the grid box.
  int32_t right = swatch->BoundsRect().Right;
  for (TZRLLabel* label :
       {FWindow->lbMagnifierColorInfo(), FWindow->lbMagnifierColorInfo2(), FWindow->lbMagnifierCoordsInfo()}) {
    EXPECT_GE(label->Left(), right) << Narrow(label->Name());
    right = label->BoundsRect().Right;
  }
  const TPoint centre =
      FWindow->ScreenToClient(swatch->ClientToScreen(TPoint(swatch->ClientWidth() / 2, swatch->ClientHeight() / 2)));
  Pump();
  EXPECT_EQ(FBackend->WindowPixel(FWindow->Handle(), centre.X, centre.Y) & 0xFFFFFFu, 0x123456u);

  for (const auto& [zoom, enabled] : std::vector<std::pair<int32_t, bool>>{{1, false}, {2, false}, {3, true}, {50, true}}) {
    FWindow->seZoom()->SetValue(zoom);
    EXPECT_EQ(FWindow->cbMagnifierCells()->Enabled(), enabled) << zoom;
    EXPECT_EQ(FWindow->MagnifierGlass()->Zoom(), std::max(zoom, 2)) << zoom;
  }
}

}  // namespace
