// The tree list's engine on the headless screen: the order in which a change set is processed, what
// removing nodes does to the focus, the selection, the anchor, the hover and the drop target (under
// AddressSanitizer, where a freed node read again fails), paths, the node class, the row colours and
// the style's resources, the selection rules and the main-thread rule.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Support/ExpectRaises.h"
#include "TreeListEngineFixture.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Sorter.h"

namespace {

// ---- A recording engine ------------------------------------------------------------------------------

class TRecordingEngine;

// Calls the tree list's engine directly on trees written as text and reads rows, focus and
// selection back as captions. For the order of change processing, a recording engine makes a
// recording sorter and controller in its factory methods; both reach the engine through SubClass
// and append to its Log, as do its own event methods. That engine is chosen through MakeEngine,
// which has to be set before Make builds the host. The later tests use the plain engine, and
// TreeListLoading fills its nodes from a table of captions.
class TRecordingSorter : public TZRLTreeListSubClassSorter {
  ZRL_CLASS(TRecordingSorter, TZRLTreeListSubClassSorter)

 public:
  using TZRLTreeListSubClassSorter::TZRLTreeListSubClassSorter;
  // Defined below the engine, whose full type is needed to reach Log; the same goes for the
  // controller's ProcessChanges.
  void Sort(bool ARegroup) override;
};

class TRecordingController : public TZRLTreeListSubClassController {
  ZRL_CLASS(TRecordingController, TZRLTreeListSubClassController)

 public:
  using TZRLTreeListSubClassController::TZRLTreeListSubClassController;
  void ProcessChanges(TZRLCompoundControlChanges AChanges) override;
};

// Logs the steps of ProcessChanges it can see: sorting, the compound sub-class's processing (the
// controller hears it first), best fit and the three events.
class TRecordingEngine : public TZRLTreeListSubClass {
  ZRL_CLASS(TRecordingEngine, TZRLTreeListSubClass)

 public:
  using TZRLTreeListSubClass::TZRLTreeListSubClass;
  std::vector<std::string> Log;

  // The width kept: a width that changes would lay the columns out once more.
  int32_t CalculateBestFit(TZRLTreeListColumn* AColumn) override {
    Log.push_back("best fit");
    return AColumn->Width();
  }
  // None of these three overrides calls the inherited method, so a recording engine logs the
  // events and does nothing more for them.
  void DoSelectionChanged() override { Log.push_back("selection"); }
  void DoFocusedNodeChanged() override { Log.push_back("focused node"); }
  void DoFocusedColumnChanged() override { Log.push_back("focused column"); }

 protected:
  // The two factories are what makes the static_casts in the recorders valid: the recorders are
  // made with this engine as their sub-class.
  TOwned<TZRLTreeListSubClassSorter> CreateSorter() override { return MakeOwned<TRecordingSorter>(this); }
  TOwned<TZRLCompoundControlSubClassController> CreateController() override {
    return MakeOwned<TRecordingController>(this);
  }
};

void TRecordingSorter::Sort(bool ARegroup) {
  // The inherited Sort is not called, so the log shows the request and the order of the nodes
  // stays untouched.
  static_cast<TRecordingEngine*>(SubClass())->Log.push_back(ARegroup ? "sort and group" : "sort");
}

void TRecordingController::ProcessChanges(TZRLCompoundControlChanges AChanges) {
  // Logged before the inherited processing, so steps set off in there come after "layout" in the
  // log.
  static_cast<TRecordingEngine*>(SubClass())->Log.push_back("layout");
  TZRLTreeListSubClassController::ProcessChanges(AChanges);
}

std::string Joined(const std::vector<std::string>& AItems) {
  std::string text;
  for (const std::string& item : AItems) text += (text.empty() ? "" : ",") + item;
  return text;
}

class TreeListEngine : public TreeListEngineFixture {};

// ---- Change processing -------------------------------------------------------------------------------

TEST_F(TreeListEngine, AChangeSetIsProcessedInItsFixedOrder) {
  const struct {
    const char* Name;
    TZRLCompoundControlChanges Changes;
    bool AutoBestFit;
    const char* Log;
    bool SortOrderDropped;
  } cases[] = {
      {"sorting before the layout", {tlcSorting}, false, "sort,layout", false},
      {"grouping sorts and groups", {tlcGrouping}, false, "sort and group,layout", false},
      {"best fit after the layout, only with AutoBestFit", {cckLayout}, true, "layout,best fit", false},
      {"no best fit without it", {cckLayout, tlcColumns}, false, "layout", false},
      {"the events after the layout: selection, focused node, focused column",
       {tlcFocusedColumn, tlcFocusedObject, tlcSelection},
       false,
       "layout,selection,focused node,focused column",
       false},
      {"dragged nodes drop the sort order and group again", {tlcNodesDragSorted}, false, "sort and group,layout", true},
      {"a new sorting mode drops the sort order and sorts again last",
       {tlcSortingMode},
       false,
       "layout,sort,layout",
       true},
  };
  // Set before Make, since the host asks for its engine when it is built. The fixture's TearDown
  // takes the factory away again.
  TTestTreeListHost::MakeEngine = [](TComponent* AOwner) -> TOwned<TZRLTreeListSubClass> {
    return MakeOwned<TRecordingEngine>(AOwner);
  };
  auto* engine = static_cast<TRecordingEngine*>(Make());
  TZRLTreeListColumn* column = engine->Columns()->Add(u"c");
  // The column wants best fit in every case, so it is the engine's AutoBestFit option that decides
  // whether the step is logged.
  column->SetAutoBestFit(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    engine->OptionsBehavior()->SetAutoBestFit(c.AutoBestFit);
    // A sort column in place before the change makes a dropped sort order visible. The log is
    // emptied after it, because adding the column and setting the option may log steps of their
    // own.
    engine->Sorter()->SortBy()->Add(column);
    engine->Log.clear();
    // Outside an update lock a change is processed before Changed returns, so the log can be read
    // at once. A new sorting mode shows a second pass: layout, then sort, then layout again.
    engine->Changed(c.Changes);
    EXPECT_EQ(c.Log, Joined(engine->Log));
    EXPECT_EQ(c.SortOrderDropped, engine->Sorter()->SortBy()->Count() == 0);
    engine->Sorter()->SortBy()->Clear();
  }
}

// ---- Removal -----------------------------------------------------------------------------------------

TEST_F(TreeListEngine, TheFocusLeavesARemovedNodeForItsNextSiblingElseThePreviousElseItsParent) {
  // With a1, a2, a3 under a, removing a2 focuses a3, and removing the last one, a3, focuses a2. An
  // only child hands the focus to its parent a even with b in the tree, and removing the last node
  // of the tree leaves nothing focused.
  const struct {
    const char16_t* Tree;
    const char16_t* Removed;
    const char* Focus;
  } cases[] = {
      {u"a(a1,a2,a3)", u"a\\a2", "a3"},
      {u"a(a1,a2,a3)", u"a\\a3", "a2"},
      {u"a(a1),b", u"a\\a1", "a"},
      {u"a", u"a", "-"},
  };
  TZRLTreeListSubClass* engine = Make();
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Removed));
    engine->Clear();
    AddTree(c.Tree);
    engine->SetFocusedNode(Node(c.Removed));
    Free(Node(c.Removed));
    EXPECT_EQ(c.Focus, CaptionOf(engine->FocusedObject()));
    // Selected gives empty text where CaptionOf gives "-", so the two are matched here. Comparing
    // with a std::string compares the characters, not the pointers.
    EXPECT_EQ(c.Focus == std::string("-") ? "" : c.Focus, Selected()) << "the focus takes the selection along";
  }
}

TEST_F(TreeListEngine, AFocusBelowARemovedNodeMovesFromThatNodeAndNoFreedNodeStaysFocusedOrSelected) {
  const struct {
    const char* Name;
    // Run later, once per case: the nodes do not exist while the table is built, so each lambda
    // looks them up by path when called.
    std::function<void()> Remove;
    const char* Focus;
  } cases[] = {
      {"its parent freed", [this] { Free(Node(u"a\\b")); }, "a"},
      {"its grandparent freed", [this] { Free(Node(u"a")); }, "e"},
      {"its grandparent's children deleted", [this] { Node(u"a")->DeleteChildren(); }, "a"},
      {"the tree cleared", [this] { Engine()->Clear(); }, "-"},
  };
  TZRLTreeListSubClass* engine = Make();
  TZRLTreeListSubClassNavigationController* navigation = engine->NavigationController();
  TZRLTreeListSubClassDragAndDropController* drags = engine->DragAndDropController();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    engine->Clear();
    AddTree(u"a(b(c,d)),e");
    // Focus, anchor, drop target and hover all point below b. That way every removal in the table
    // takes them as descendants of a node removed, not as that node itself.
    engine->SetFocusedNode(Node(u"a\\b\\c"));
    navigation->SetStartObject(Node(u"a\\b\\d"));
    drags->UpdateDropInfo(Node(u"a\\b\\d"), dtimInto);
    engine->Controller()->SetHoveredObject(Node(u"a\\b\\c"));
    // What the first node that goes sees as it goes: its focused, anchored, hovered or targeted
    // descendants were let go before its own removal was told.
    std::vector<std::string> seen;
    engine->OnNodeDeleted = TZRLTreeListNodeEvent::FromCallable([&](TObject*, TZRLTreeListNode*) {
      if (!seen.empty()) return;
      seen = {CaptionOf(engine->FocusedObject()), CaptionOf(navigation->StartObject()),
              CaptionOf(drags->DropTargetObject()), CaptionOf(engine->Controller()->HoveredObject())};
    });
    c.Remove();
    // The handler refers to seen, a local of this pass through the loop, so it is taken off before
    // that goes.
    engine->OnNodeDeleted = {};
    EXPECT_EQ((std::vector<std::string>{c.Focus, "-", "-", "-"}), seen);
    EXPECT_EQ(c.Focus, CaptionOf(engine->FocusedObject()));
    EXPECT_EQ(c.Focus == std::string("-") ? "" : c.Focus, Selected());
  }
}

TEST_F(TreeListEngine, DeletingTheSelectionFreesOnlyNodesWithoutASelectedAncestor) {
  const struct {
    const char* Name;
    std::vector<const char16_t*> Selection;  // in this order
    // The order in which OnNodeDeleted comes, a parent before its children. With o selected before
    // p the calls are still p,c,o, so this is not the order of selection.
    const char* Deleted;
    const char* Left;
  } cases[] = {
      {"a grandchild before its grandparent", {u"g\\p\\c", u"g"}, "g,p,c", "o"},
      {"a grandparent before its grandchild", {u"g", u"g\\p\\c"}, "g,p,c", "o"},
      {"a parent and its child", {u"g\\p", u"g\\p\\c"}, "p,c", "g,o"},
      {"two siblings' subtrees", {u"o", u"g\\p"}, "p,c,o", "g"},
  };
  TZRLTreeListSubClass* engine = Make();
  engine->OptionsSelection()->SetMultiSelect(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    engine->Clear();
    AddTree(u"g(p(c)),o");
    // Selects the nodes one at a time to keep the listed order. With both g and c selected,
    // freeing g frees c too; a second Free of c would hit a dead object.
    for (const char16_t* path : c.Selection) Node(path)->SetSelected(true);
    std::vector<std::string> deleted;
    engine->OnNodeDeleted = TZRLTreeListNodeEvent::FromCallable(
        [&](TObject*, TZRLTreeListNode* ANode) { deleted.push_back(UTF8Encode(ANode->Caption())); });
    bool selectionChanged = false;
    engine->OnSelectionChanged = TNotifyEvent::FromCallable([&](TObject*) { selectionChanged = true; });
    engine->DeleteSelected();
    // Both handlers refer to locals of the loop body and the engine lives on, so they come off
    // before the next round.
    engine->OnNodeDeleted = {};
    engine->OnSelectionChanged = {};
    EXPECT_EQ(c.Deleted, Joined(deleted));
    EXPECT_EQ(c.Left, Rows());
    EXPECT_EQ(0, engine->SelectedCount());
    EXPECT_TRUE(selectionChanged);
  }
}

TEST_F(TreeListEngine, DeletingTheSelectionAsksFirstAndNeedsAFocusedNode) {
  TZRLTreeListSubClass* engine = Make();
  AddTree(u"a,b");
  engine->DeleteSelected();
  EXPECT_EQ("a,b", Rows());
  engine->SetFocusedNode(Node(u"a"));
  // With a focused, and so selected, the handler's refusal is now the one thing that stops the
  // deletion.
  engine->OnCanDeleteSelected = TZRLTreeListConfirmationEvent::FromCallable([](TObject*, bool& AAllow) { AAllow = false; });
  engine->DeleteSelected();
  EXPECT_EQ("a,b", Rows());
  engine->OnCanDeleteSelected = {};
  engine->DeleteSelected();
  EXPECT_EQ("b", Rows());
  EXPECT_EQ("b", CaptionOf(engine->FocusedObject()));
}

// ---- Paths -------------------------------------------------------------------------------------------

TEST_F(TreeListEngine, FindByPathWalksDownOneCaptionAtATime) {
  // ExactMatch decides what happens when the walk gets stuck: Alpha\Nothing gives Alpha without it
  // and nil with it. If the first caption already fails, as in Nothing\Beta, there is no node to
  // fall back on. Both slashes separate captions, a trailing one is ignored, and Alpha2 is not
  // taken for Alpha.
  const struct {
    const char16_t* Path;
    bool IgnoreCase;
    bool ExactMatch;
    const char* Found;
  } cases[] = {
      {u"Alpha\\Beta", true, false, "Beta"},
      {u"Alpha/Beta", true, false, "Beta"},
      {u"Alpha\\Beta\\Gamma\\", true, true, "Gamma"},
      {u"alpha\\beta", true, false, "Beta"},
      {u"alpha\\beta", false, false, "-"},
      {u"Alpha\\Nothing", false, false, "Alpha"},
      {u"Alpha\\Nothing", false, true, "-"},
      {u"Nothing\\Beta", true, false, "-"},
      {u"Alpha2", true, true, "Alpha2"},
      {u"", true, false, "-"},
  };
  TZRLTreeListSubClass* engine = Make();
  AddTree(u"Alpha(Beta(Gamma)),Alpha2");
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Path));
    EXPECT_EQ(c.Found, CaptionOf(engine->FindByPath(c.Path, c.IgnoreCase, c.ExactMatch)));
  }
  // GetPath ends with the separator, and FindByPath takes the path back in that form. Nil and the
  // root give empty text instead of raising.
  EXPECT_EQ(u"Alpha\\Beta\\Gamma\\", engine->GetPath(Node(u"Alpha\\Beta\\Gamma")));
  EXPECT_EQ(u"", engine->GetPath(nullptr));
  EXPECT_EQ(u"", engine->GetPath(engine->RootNode()));
  // A path that names nothing changes nothing.
  engine->SetFocusedNode(Node(u"Alpha2"));
  engine->SetPath(u"Nothing\\");
  EXPECT_EQ("Alpha2", CaptionOf(engine->FocusedObject()));
}

// Children come through OnGetNodeChildren from a table of captions; a caption may be told to raise.
class TreeListLoading : public TreeListEngine {
 protected:
  // Make runs before the handler is set, as it creates the engine the handler belongs to. The
  // tests start the loading themselves with ReloadData.
  void SetUp() override {
    TreeListEngine::SetUp();
    Make();
    Engine()->OnGetNodeChildren = TZRLTreeListNodeEvent::FromCallable([this](TObject*, TZRLTreeListNode* ANode) {
      const std::string caption = ANode == Engine()->RootNode() ? "" : UTF8Encode(ANode->Caption());
      // Counted before the raise, so a failed attempt to load shows up in Loads too.
      ++Loads[caption];
      if (caption == Failing) throw EInvalidOperation(u"cannot list " + UTF8ToString(caption));
      // Every child is marked as having children without being asked, which makes the engine load
      // it when it is needed. A caption without an entry, such as z, gets an empty list from
      // operator[] and so adds nothing.
      for (const char16_t* child : Children[caption]) ANode->AddChild({child})->SetHasChildren(true);
    });
  }

  std::map<std::string, std::vector<const char16_t*>> Children{{"", {u"a", u"b"}}, {"a", {u"x", u"y"}}, {"y", {u"z"}}};
  std::map<std::string, int32_t> Loads;
  // No caption in the table is "-", so nothing fails until a test sets another one.
  std::string Failing = "-";
};

TEST_F(TreeListLoading, ReloadingFocusesTheSamePathAgain) {
  TZRLTreeListSubClass* engine = Engine();
  engine->ReloadData();
  engine->SetPath(u"a\\y\\z\\");
  TZRLTreeListNode* before = engine->FocusedNode();
  ASSERT_EQ("z", CaptionOf(before));
  EXPECT_EQ(u"a\\y\\z\\", engine->GetPath(before));
  engine->ReloadData();
  EXPECT_EQ("z", CaptionOf(engine->FocusedNode()));
  EXPECT_EQ(u"a\\y\\z\\", engine->GetPath(engine->FocusedNode()));
  // One load of y for each of the two times the path was focused.
  EXPECT_EQ(2, Loads["y"]);
}

TEST_F(TreeListLoading, AHandlerThatRaisesLeavesTheNodeALeafAndTheEngineUnlocked) {
  TZRLTreeListSubClass* engine = Engine();
  engine->ReloadData();
  engine->SetPath(u"a\\y\\z\\");
  // The second load of y fails while the path is focused again.
  Failing = "y";
  // The reload lists the root and a again, then fails at y on the way back to z. The exception
  // reaches the caller, but the update lock and the long operation have to be released first.
  ExpectRaises<EInvalidOperation>([engine] { engine->ReloadData(); }, u"cannot list y");
  EXPECT_FALSE(engine->IsUpdateLocked());
  EXPECT_FALSE(engine->IsLongOperation());
  TZRLTreeListNode* y = Node(u"a\\y");
  ASSERT_TRUE(y);
  EXPECT_FALSE(y->HasChildren()) << "a node whose children cannot be listed is a leaf";
  EXPECT_EQ("y", CaptionOf(engine->FindByPath(u"a\\y\\z"))) << "the deepest node reached";
  // Failing from the root: nothing loads, nothing is focused, the failure reaches the caller.
  Failing = "";
  ExpectRaises<EInvalidOperation>([engine] { engine->ReloadData(); }, u"cannot list ");
  EXPECT_EQ(nullptr, engine->FocusedNode());
  EXPECT_EQ("", Rows());
  EXPECT_FALSE(engine->IsUpdateLocked());
}

// ---- The node class ----------------------------------------------------------------------------------

class TOtherNode : public TZRLTreeListStringNode {
  ZRL_CLASS(TOtherNode, TZRLTreeListStringNode)

 public:
  using TZRLTreeListStringNode::TZRLTreeListStringNode;
};

TEST_F(TreeListEngine, TheNodeClassChangesOnlyWhileNoNodeExists) {
  TZRLTreeListSubClass* engine = Make();
  const auto other = TZRLTreeListGetNodeClassEvent::FromCallable(
      [](TObject*, TZRLTreeListNodeClass& AClass) { AClass = TOtherNode::StaticClass(); });
  engine->SetOnGetNodeClass(other);
  AddTree(u"a");
  EXPECT_TRUE(Node(u"a")->InheritsFrom(TOtherNode::StaticClass()));

  // Leaves AClass as it comes, so the nodes get the default class.
  const auto plain = TZRLTreeListGetNodeClassEvent::FromCallable([](TObject*, TZRLTreeListNodeClass&) {});
  ExpectRaises<EInvalidOperation>([&] { engine->SetOnGetNodeClass(plain); },
                                  u"Cannot change class of nodes if nodes are already created");
  // The refused handler has to leave everything as it was: the former handler stays set and node a
  // stays in the tree.
  EXPECT_TRUE(engine->OnGetNodeClass() == other);
  EXPECT_EQ("a", Rows());

  engine->Clear();
  engine->SetOnGetNodeClass(plain);
  AddTree(u"b");
  EXPECT_FALSE(Node(u"b")->InheritsFrom(TOtherNode::StaticClass()));
  // Clearing the handler never raises: the nodes go with it.
  engine->SetOnGetNodeClass({});
  EXPECT_EQ("", Rows());
}

// ---- Selection ---------------------------------------------------------------------------------------

TEST_F(TreeListEngine, WithoutMultiSelectOneNodeIsSelected) {
  TZRLTreeListSubClass* engine = Make();
  AddTree(u"a,b,c");
  Node(u"a")->SetSelected(true);
  Node(u"b")->SetSelected(true);
  EXPECT_EQ("b", Selected());
  EXPECT_FALSE(Node(u"a")->Selected());
  // b is selected up to here. Had it been kept, the list below would hold b beside a and c.
  engine->OptionsSelection()->SetMultiSelect(true);
  Node(u"a")->SetSelected(true);
  Node(u"c")->SetSelected(true);
  EXPECT_EQ("a,c", Selected()) << "turning MultiSelect on dropped the selection";
}

TEST_F(TreeListEngine, DisabledContentSelectsNothingAndLosesItsSelection) {
  TZRLTreeListSubClass* engine = Make();
  engine->OptionsSelection()->SetMultiSelect(true);
  AddTree(u"a,b");
  Node(u"a")->SetSelected(true);
  // Disabling empties the selection, and while it lasts SetSelected and SetFocusedNode are ignored
  // without raising. Enabling again brings nothing back by itself: a stays unselected although
  // MultiSelect would allow it beside b.
  engine->SetEnabledContent(false);
  EXPECT_EQ("", Selected()) << "a content change of a disabled content empties the selection";
  Node(u"b")->SetSelected(true);
  EXPECT_FALSE(Node(u"b")->Selected());
  engine->SetFocusedNode(Node(u"b"));
  EXPECT_EQ(nullptr, engine->FocusedObject());
  engine->SetEnabledContent(true);
  Node(u"b")->SetSelected(true);
  EXPECT_EQ("b", Selected());
}

// ---- Row colours and the style -----------------------------------------------------------------------

TEST_F(TreeListEngine, TheStylesResourcesHaveTheirDefaultIDs) {
  TZRLStyleTreeList* style = Make()->Style();
  // Border, content and plain text colours use the EditBox names and the check mark a Buttons one,
  // so they follow the same resources as the controls named there.
  const struct {
    TZRLResource* Resource;
    const char16_t* ID;
  } cases[] = {
      {style->BorderColor(), u"EditBox.Colors.Border"},
      {style->BackgroundColor(), u"EditBox.Colors.Content"},
      {style->BackgroundColorDisabled(), u"EditBox.Colors.ContentDisabled"},
      {style->FocusRectColor(), u""},
      {style->GridColor(), u"TreeList.Colors.Grid"},
      {style->IncSearchColor(), u"TreeList.Colors.IncSearch"},
      {style->IncSearchColorText(), u"TreeList.Colors.IncSearchText"},
      {style->SelectionRectColor(), u"TreeList.Colors.SelectionRect"},
      {style->GroupHeaderColor(), u"TreeList.Colors.GroupHeader"},
      {style->GroupHeaderColorBorder(), u"TreeList.Colors.GroupHeaderBorder"},
      {style->RowColor1(), u"TreeList.Colors.Row1"},
      {style->RowColor2(), u"TreeList.Colors.Row2"},
      {style->RowColorFocused(), u"TreeList.Colors.RowFocused"},
      {style->RowColorFocusedText(), u"TreeList.Colors.RowFocusedText"},
      {style->RowColorHovered(), u"TreeList.Colors.RowHovered"},
      {style->RowColorHoveredText(), u"TreeList.Colors.RowHoveredText"},
      {style->RowColorSelected(), u"TreeList.Colors.RowSelected"},
      {style->RowColorSelectedInactive(), u"TreeList.Colors.RowSelectedInactive"},
      {style->RowColorSelectedText(), u"TreeList.Colors.RowSelectedText"},
      {style->RowColorSelectedTextInactive(), u"TreeList.Colors.RowSelectedTextInactive"},
      {style->RowColorDisabledText(), u"EditBox.Colors.TextDisabled"},
      {style->RowColorText(), u"EditBox.Colors.Text"},
      {style->CheckMark(), u"Buttons.Textures.CheckBox"},
      {style->ColumnHeader(), u"TreeList.Textures.ColumnHeader"},
      {style->ColumnHeaderSortingArrow(), u"TreeList.Textures.ColumnHeaderSortingArrow"},
      {style->GroupHeaderExpandButton(), u"TreeList.Textures.GroupHeaderExpandButton"},
      {style->RowExpandButton(), u"TreeList.Textures.RowExpandButton"},
      {style->ColumnHeaderFont(), u"TreeList.Fonts.ColumnHeader"},
      {style->GroupHeaderFont(), u"TreeList.Fonts.GroupHeader"},
      {style->GroupHeaderContentOffsets(), u"TreeList.Margins.GroupHeaderContentOffsets"},
      {style->RowContentOffsets(), u"TreeList.Margins.RowContentOffsets"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ID, c.Resource->ID()) << UTF8Encode(c.ID);
  EXPECT_EQ(clDefault, style->FocusRectColor()->AsColor());
  EXPECT_FALSE(style->FocusRectColor()->IsAlphaSupported());
  EXPECT_TRUE(style->RowColor2()->IsAlphaSupported());
  EXPECT_FALSE(style->RowColorText()->IsAlphaSupported());
  EXPECT_EQ(TRect(4, 4, 4, 4), style->RowContentOffsets()->GetValue());
}

TEST_F(TreeListEngine, ARowsBackgroundAndTextColourFollowTheRules) {
  // Six different values, so a wrong background tells which rule was applied instead.
  constexpr TAlphaColor row1{0xFF101010}, row2{0xFF202020}, focused{0xFF303030}, selected{0xFF404040},
      inactive{0xFF505050}, hovered{0xFF606060};
  // The focused colour beats the selected one, unless a cell has the focus: then the row keeps the
  // selected background while its text stays in the focused colour. An inactive colour of Default
  // falls back to the selected one, and a hover colour of None to the row's own, again with the
  // text unaffected.
  const struct {
    const char* Name;
    bool Odd;
    bool Selected;
    bool FocusedNode;
    bool EngineFocused;
    bool FocusCellColumn;
    bool HotTrackHovered;
    TAlphaColor InactiveColor;
    TAlphaColor HoveredColor;
    TAlphaColor Background;
    TColor Text;
  } cases[] = {
      {"plain even row", false, false, false, true, false, false, inactive, hovered, row1, clBlack},
      {"plain odd row", true, false, false, true, false, false, inactive, hovered, row2, clBlack},
      {"selected and focused", false, true, true, true, false, false, inactive, hovered, focused, clYellow},
      {"a focused cell leaves the row selected", false, true, true, true, true, false, inactive, hovered, selected,
       clYellow},
      {"selected, another node focused", false, true, false, true, false, false, inactive, hovered, selected, clRed},
      {"selected without the focus", false, true, false, false, false, false, inactive, hovered, inactive, clGreen},
      {"no inactive colour", false, true, false, false, false, false, TAlphaColorHelper::Default, hovered, selected,
       clGreen},
      {"hovered", false, false, false, true, false, true, inactive, hovered, hovered, clBlue},
      {"hovered without a hover colour", false, false, false, true, false, true, inactive,
       TAlphaColorHelper::None, row1, clBlue},
  };
  TZRLTreeListSubClass* engine = Make();
  TZRLStyleTreeList* style = engine->Style();
  style->RowColor1()->SetValue(row1);
  style->RowColor2()->SetValue(row2);
  style->RowColorFocused()->SetValue(focused);
  style->RowColorSelected()->SetValue(selected);
  style->RowColorText()->SetAsColor(clBlack);
  style->RowColorSelectedText()->SetAsColor(clRed);
  style->RowColorFocusedText()->SetAsColor(clYellow);
  style->RowColorSelectedTextInactive()->SetAsColor(clGreen);
  style->RowColorHoveredText()->SetAsColor(clBlue);
  engine->Columns()->Add(u"c");
  AddTree(u"a,b");
  TZRLTreeListNode* a = Node(u"a");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    style->RowColorSelectedInactive()->SetValue(c.InactiveColor);
    style->RowColorHovered()->SetValue(c.HoveredColor);
    engine->OptionsBehavior()->SetHotTrack(c.HotTrackHovered);
    engine->OptionsSelection()->SetFocusCell(c.FocusCellColumn);
    // Order matters: focusing a node selects it as well, so a's selection is set afterwards to
    // what the case wants. With the focus on b and a selected, a is selected without being
    // focused.
    engine->SetFocusedNode(c.FocusedNode ? a : Node(u"b"));
    a->SetSelected(c.Selected);
    if (c.FocusCellColumn) engine->SetFocusedColumn(engine->Columns()->First());
    engine->Controller()->SetHoveredObject(c.HotTrackHovered ? a : nullptr);
    // The keyboard focus moves off the host to the form for the inactive cases, and the ASSERT
    // below makes sure it did.
    if (c.EngineFocused)
      FHost->SetFocus();
    else
      Form()->SetFocus();
    ASSERT_EQ(c.EngineFocused, engine->Focused());
    EXPECT_EQ(c.Background, engine->StyleGetNodeBackgroundColor(c.Odd, a));
    EXPECT_EQ(c.Text, engine->StyleGetNodeTextColor(a));
  }
  // Without a node: the row colour and the text colour; a disabled content's text is disabled.
  EXPECT_EQ(row2, engine->StyleGetNodeBackgroundColor(true, nullptr));
  style->RowColorDisabledText()->SetAsColor(clGray);
  engine->SetEnabledContent(false);
  EXPECT_EQ(clGray, engine->StyleGetNodeTextColor(nullptr));
  // The handler has the last word on the background.
  engine->OnGetNodeBackground = TZRLTreeListGetNodeBackgroundEvent::FromCallable(
      [](TObject*, TZRLTreeListNode*, TAlphaColor& AColor) { AColor = TAlphaColor{0xFF0000FF}; });
  // The handler's colour wins although the content is still disabled here.
  EXPECT_EQ(TAlphaColor{0xFF0000FF}, engine->StyleGetNodeBackgroundColor(false, a));
}

// ---- The in-place editor ------------------------------------------------------------------------------

TEST_F(TreeListEngine, TheEditorIsAnInplaceEditUnlessOnEditCreateAnswersOrHandlesIt) {
  TZRLTreeListSubClass* engine = Make();
  TZRLInplaceInfo info;
  info.Bounds = TRect(0, 20, 150, 40);
  // The text begins 24 from the left, and the editor is expected at 22: two pixels further left
  // make up for its own inset before the text.
  info.TextBounds = TRect(24, 20, 150, 40);
  info.Parent = FHost;
  TComponent* edit = nullptr;
  ASSERT_TRUE(engine->CreateInplaceEdit(info, edit));
  // The new editor comes back through a raw pointer and belongs to the caller, so it is taken over
  // at once.
  TOwned<TComponent> made(edit);
  auto* inplace = Cast<TZRLEdit>(edit);
  ASSERT_NE(nullptr, inplace) << "the default editor is a " << UTF8Encode(edit->ClassName());
  EXPECT_TRUE(inplace->Inplace());
  EXPECT_EQ(FHost, inplace->Parent());
  EXPECT_EQ(TRect(22, 20, 150, 40), inplace->BoundsRect()) << "its text starts where the cell's did";
  made.Free();

  // The handler's own editor, or none when it handled the request without one.
  TOwned<TZRLEdit> own = MakeOwned<TZRLEdit>(nullptr);
  for (const bool answers : {true, false}) {
    engine->OnEditCreate = TZRLTreeListEditCreateEvent::FromCallable(
        [&](TObject*, const TZRLInplaceInfo&, bool& AHandled) -> TComponent* {
          // With answers true the handler returns an editor and leaves AHandled false. With
          // answers false it returns nil but reports the request as handled, which keeps the
          // engine from making its default editor: the result is false and edit is nil.
          AHandled = !answers;
          return answers ? own.get() : nullptr;
        });
    EXPECT_EQ(answers, engine->CreateInplaceEdit(info, edit));
    EXPECT_EQ(answers ? own.get() : nullptr, edit);
  }
}

// ---- Threads -----------------------------------------------------------------------------------------

TEST_F(TreeListEngine, AChangeFromAnotherThreadRaises) {
  TZRLTreeListSubClass* engine = Make();
  AddTree(u"a");
  std::vector<std::string> raised;
  std::thread([&] {
    for (const auto& call : std::vector<std::function<void()>>{[&] { engine->Changed({cckStructure}); },
                                                               [&] { engine->BeginUpdate(); },
                                                               [&] { engine->EndUpdate(); }}) {
      // Caught for each call apart, so one refusal does not hide the next; an exception that left
      // the thread's function would end the program.
      try {
        call();
      } catch (const EInvalidOperation& E) {
        raised.push_back(UTF8Encode(E.Message()));
      }
    }
  }).join();
  // Read after join, so the two threads do not touch raised at the same time. The messages come in
  // the order of the calls.
  EXPECT_EQ((std::vector<std::string>{"TZRLTreeListSubClass::Changed called from another thread than the main thread",
                                      "TZRLTreeListSubClass::BeginUpdate called from another thread than the main thread",
                                      "TZRLTreeListSubClass::EndUpdate called from another thread than the main thread"}),
            raised);
  // BeginUpdate has to raise before it takes the lock, or the lock would be left held here.
  EXPECT_FALSE(engine->IsUpdateLocked());
  EXPECT_EQ("a", Rows());
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TTestTreeListHost)
ZRL_IMPLEMENT_CLASS(TRecordingSorter)
ZRL_IMPLEMENT_CLASS(TRecordingController)
ZRL_IMPLEMENT_CLASS(TRecordingEngine)
ZRL_IMPLEMENT_CLASS(TOtherNode)
