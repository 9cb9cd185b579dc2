// The tree list's input on the headless screen: keys and clicks typed as a user types them and
// delivered through the loop, and the in-place editor.

#include <string>
#include <vector>

#include "Support/ExpectRaises.h"
#include "TreeListInputFixture.h"

namespace {

using TreeListInput = TreeListInputFixture;

// ---- Keys ------------------------------------------------------------------------------------------------

// Not keys: the held keys go down and stay down (kHold), or come up (kLetGo).
constexpr uint16_t kHold = 0xFFFE;
// Both markers lie above the virtual key codes, which fit in one byte, so neither can be mistaken
// for a key. The key loop tests for them before typing, and neither is sent to the backend.
constexpr uint16_t kLetGo = 0xFFFF;

// One row of the key table: the state to set up, the keys to send and the three results to
// compare. Name goes into the trace, so a failure tells which row broke.
struct TKeyCase {
  const char* Name;
  const char16_t* Tree;
  // Set up before the keys: the focused node's path ("" for none) and the options.
  const char16_t* Focus;
  bool MultiSelect;
  // Pairs of a key and the keys held around it. The loop runs after each pair, so a modifier
  // listed in one pair is up again before the next unless kHold keeps it down.
  std::vector<std::pair<uint16_t, std::vector<uint16_t>>> Keys;
  std::string WantFocus;
  // Captions in the order of selection, not of rows: Ctrl+A with b focused gives "b,a,b1,c", the
  // row that was already selected staying first.
  std::string WantSelected;
  // The shown rows from the top. Children of a collapsed node are absent, so Left on a in
  // "a(a1,a2),b" is seen as "a,b".
  std::string WantRows;
};

// Runs the whole table on one engine, refilled for each case. The two Shift cases differ in
// whether Shift comes up between the keys: held over two Downs from b it selects b,c,d, while
// releasing it after the first Down makes the later Shift+Up range from d and leave c,d.
TEST_F(TreeListInput, KeysMoveTheFocusSelectRangesAndExpand) {
  const std::vector<TKeyCase> cases = {
      {"the first Down focuses the first row only", u"a,b,c", u"", false, {{VK_DOWN, {}}}, "a", "a", "a,b,c"},
      {"Down and Up", u"a,b,c", u"a", false, {{VK_DOWN, {}}, {VK_DOWN, {}}, {VK_UP, {}}}, "b", "b", "a,b,c"},
      {"End then Home", u"a,b,c", u"b", false, {{VK_END, {}}, {VK_HOME, {}}}, "a", "a", "a,b,c"},
      {"Down stops at the last row", u"a,b", u"b", false, {{VK_DOWN, {}}}, "b", "b", "a,b"},
      {"Page Down moves by the visible rows", u"a,b,c,d,e,f,g,h,i,j", u"a", false, {{VK_NEXT, {}}}, "e", "e",
       "a,b,c,d,e,f,g,h,i,j"},
      {"Page Up moves back", u"a,b,c,d,e,f,g,h,i,j", u"j", false, {{VK_PRIOR, {}}}, "f", "f",
       "a,b,c,d,e,f,g,h,i,j"},
      {"Left collapses first", u"a(a1,a2),b", u"a", false, {{VK_LEFT, {}}}, "a", "a", "a,b"},
      {"Left then goes to the parent", u"a(a1,a2),b", u"a\\a2", false, {{VK_LEFT, {}}}, "a", "a", "a,a1,a2,b"},
      {"Right expands first, then goes to the first child", u"a(a1),b", u"a", false,
       {{VK_LEFT, {}}, {VK_RIGHT, {}}, {VK_RIGHT, {}}}, "a1", "a1", "a,a1,b"},
      {"Shift+Down without MultiSelect moves alone", u"a,b,c", u"a", false, {{VK_DOWN, {VK_SHIFT}}}, "b", "b",
       "a,b,c"},
      {"Shift held ranges from the anchor", u"a,b,c,d", u"b", true,
       {{kHold, {VK_SHIFT}}, {VK_DOWN, {}}, {VK_DOWN, {}}, {kLetGo, {VK_SHIFT}}}, "d", "b,c,d", "a,b,c,d"},
      {"Shift up drops the anchor", u"a,b,c,d", u"b", true,
       {{VK_DOWN, {VK_SHIFT}}, {VK_DOWN, {}}, {VK_UP, {VK_SHIFT}}}, "c", "c,d", "a,b,c,d"},
      {"Ctrl+A selects every node row", u"a,b(b1),c", u"b", true, {{'A', {VK_CONTROL}}}, "b", "b,a,b1,c",
       "a,b,b1,c"},
      {"keypad * inverts the selection", u"a,b,c", u"b", true, {{VK_MULTIPLY, {}}}, "a", "a,c", "a,b,c"},
  };
  // The default height of 100 shows five rows of 20. Page Down from a (row 0) therefore lands on e
  // (row 4), and Page Up from j (row 9) on f (row 5).
  TZRLTreeListSubClass* engine = MakeFocused(u"");
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The nodes of the last case must go first, since the cases reuse the same captions and Node
    // finds a node by its path.
    engine->Clear();
    engine->OptionsSelection()->SetMultiSelect(c.MultiSelect);
    AddTree(c.Tree);
    // An empty path leaves nothing focused. The first case depends on this: Down then takes row a
    // instead of moving on to b.
    if (*c.Focus) engine->SetFocusedNode(Node(c.Focus));
    Pump();
    for (const auto& [key, held] : c.Keys) {
      // An ordinary entry presses the held keys, types the key and releases them. kHold does the
      // first step alone and kLetGo the last alone, so a modifier can span several entries.
      if (key != kLetGo)
        for (uint16_t h : held) FBackend->KeyDown(h);
      if (key != kHold && key != kLetGo) FBackend->TypeKey(key);
      if (key != kHold)
        for (uint16_t h : held) FBackend->KeyUp(h);
      Pump();
    }
    EXPECT_EQ(Focused(), c.WantFocus);
    EXPECT_EQ(Selected(), c.WantSelected);
    EXPECT_EQ(Rows(), c.WantRows);
  }
}

TEST_F(TreeListInput, TheRowUnderAStillPointerIsLitAfterTheKeysScroll) {
  // Five rows of twenty show; the pointer rests over the second shown row. From sets the scroll
  // (the view shows a to e after a, f to j after j), then Focus is focused and the key typed.
  const struct {
    const char16_t* From;
    const char16_t* Focus;
    uint16_t Key;
    // The second row of the view after the key. Down from e scrolls a to e into b to f, so c is
    // lit; End shows f to j, so g is lit.
    const char* WantHovered;
  } cases[] = {
      {u"a", u"a", VK_END, "g"},  {u"a", u"j", VK_HOME, "b"},  {u"a", u"e", VK_DOWN, "c"},
      {u"j", u"f", VK_UP, "f"},   {u"a", u"e", VK_NEXT, "f"},  {u"j", u"f", VK_PRIOR, "c"},
      {u"a", u"a", VK_NEXT, "b"},  // the focus moves within the view: the same row stays lit
  };
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c,d,e,f,g,h,i,j");
  engine->OptionsBehavior()->SetHotTrack(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Focus) + " key " + std::to_string(c.Key));
    // The order matters: focusing From scrolls the view to a known place whatever the last case
    // left, and Focus, already inside that view, then moves the focus without scrolling.
    engine->SetFocusedNode(Node(c.From));
    engine->SetFocusedNode(Node(c.Focus));
    Pump();
    // The pointer comes in from outside, so the row under it is lit before the key.
    FBackend->MovePointer(FHost->ClientToScreen(TPoint(-20, -20)));
    // The move outside is delivered before the move back in; otherwise the pointer might never be
    // seen to leave, and the row lit by the last case could remain.
    Pump();
    FBackend->MovePointer(FHost->ClientToScreen(TPoint(150, 30)));
    Pump();
    // Turns the pointer's height of 30 into a row letter. Unscrolled, 30 / 20 is 1, which is b;
    // scrolled to the end the viewport is at 100, and 130 / 20 is 6, which is g.
    const char under = static_cast<char>('a' + (Content()->ViewportY() + 30) / 20);
    ASSERT_EQ(CaptionOf(engine->Controller()->HoveredObject()), std::string(1, under));
    // No pointer move follows the key, so a change of the lit row can come from the scrolling
    // alone.
    Type(c.Key);
    EXPECT_EQ(CaptionOf(engine->Controller()->HoveredObject()), c.WantHovered);
  }
}

TEST_F(TreeListInput, GroupRowsTakeTheFocusOnlyWhenGroupsFocus) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c,d");
  TZRLTreeListGroup* first = engine->Groups()->Add(u"G1");
  TZRLTreeListGroup* second = engine->Groups()->Add(u"G2");
  Node(u"a")->SetGroup(first);
  Node(u"b")->SetGroup(first);
  Node(u"c")->SetGroup(second);
  Node(u"d")->SetGroup(second);
  // Reports the new grouping as a structure change; the rows are read after the loop has run, with
  // the group headers in brackets.
  engine->Changed({cckStructure});
  Pump();
  ASSERT_EQ(Rows(), "[G1],a,b,[G2],c,d");
  // Home passes over an expanded group to its first node.
  engine->SetFocusedNode(Node(u"d"));
  Type(VK_HOME);
  EXPECT_EQ(Focused(), "a");
  engine->SetFocusedNode(Node(u"c"));
  // c is the first row of G2, so the row above it is the header. This half of the test relies on
  // groups taking the focus by default; the option is switched off further down.
  Type(VK_UP);
  EXPECT_EQ(Focused(), "[G2]");
  engine->OptionsBehavior()->SetGroupsFocus(false);
  engine->SetFocusedNode(Node(u"c"));
  Type(VK_UP);
  EXPECT_EQ(Focused(), "b") << "the header is passed over to the previous group's last row";
}

TEST_F(TreeListInput, FocusCellMovesAcrossTheShownColumnsBeforeExpanding) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a(a1)");
  engine->BeginUpdate();
  for (const char16_t* caption : {u"one", u"two", u"three"}) engine->Columns()->Add(caption);
  // Hides the middle column, so that moving right from column 0 must land on column 2 and moving
  // left must return to 0.
  engine->Columns()->GetItem(1)->SetVisible(false);
  engine->OptionsSelection()->SetFocusCell(true);
  engine->EndUpdate();
  engine->SetFocusedNode(Node(u"a"));
  Pump();
  Type(VK_RIGHT);
  EXPECT_EQ(engine->FocusedColumn(), engine->Columns()->GetItem(2)) << "from the first column past the hidden one";
  Type(VK_LEFT);
  EXPECT_EQ(engine->FocusedColumn(), engine->Columns()->GetItem(0));
  Type(VK_LEFT);
  EXPECT_EQ(Focused(), "a") << "left of the first column Left collapses";
  EXPECT_EQ(Rows(), "a");
  // The three presses do three different things: the first moves from column 0 to column 2, the
  // second expands the collapsed a, and the third goes to a1.
  Type(VK_RIGHT);
  Type(VK_RIGHT);
  Type(VK_RIGHT);
  EXPECT_EQ(Focused(), "a1") << "right of the last column Right expands, then goes to the first child";
  EXPECT_EQ(engine->FocusedColumn(), nullptr) << "a new focused row starts without a column";
}

TEST_F(TreeListInput, SpaceChecksTheSelectionAndDeleteNeedsDeleting) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c");
  engine->OptionsSelection()->SetMultiSelect(true);
  engine->SetFocusedNode(Node(u"a"));
  Type(VK_DOWN, {VK_SHIFT});
  ASSERT_EQ(Selected(), "a,b");
  // Space acts on the whole selection, not just on the focused b: a and b are both checked, and c,
  // outside the selection, is not.
  Type(VK_SPACE);
  EXPECT_TRUE(Node(u"a")->Checked());
  EXPECT_TRUE(Node(u"b")->Checked());
  EXPECT_FALSE(Node(u"c")->Checked());
  Type(VK_DELETE);
  EXPECT_EQ(Rows(), "a,b,c") << "Delete does nothing without OptionsBehavior.Deleting";
  engine->OptionsBehavior()->SetDeleting(true);
  // The selection is still a and b after Space and the refused Delete, so both rows go at once.
  Type(VK_DELETE);
  EXPECT_EQ(Rows(), "c");
}

// ---- Incremental search --------------------------------------------------------------------------------

TEST_F(TreeListInput, TypedCharactersSearchFromTheFocusedRowAndWrap) {
  TZRLTreeListSubClass* engine = MakeFocused(u"apple,banana,avocado,cherry");
  // No columns were added, yet index 0 is valid and makes the search run over the node captions.
  engine->OptionsBehavior()->SetIncSearchColumnIndex(0);
  engine->SetFocusedNode(Node(u"banana"));
  Pump();
  TypeString(u"a");
  EXPECT_EQ(Focused(), "avocado") << "from the focused row down";
  // The search text is now "ap". Neither avocado nor cherry below it matches, so the search goes
  // on from the top and finds apple.
  TypeString(u"p");
  EXPECT_EQ(Focused(), "apple") << "wrapping to the start";
  TypeString(u"z");
  EXPECT_EQ(Focused(), "apple") << "a character that finds nothing is refused";
  EXPECT_TRUE(engine->TreeListController()->WantSpecialKey(VK_ESCAPE, {})) << "Escape is claimed while searching";
  // The first Escape ends the search, which is why the key has to be claimed while the search is
  // active.
  Type(VK_ESCAPE);
  EXPECT_FALSE(engine->NavigationController()->IncSearch()->Active());
}

// ---- Mouse ---------------------------------------------------------------------------------------------

TEST_F(TreeListInput, ClicksSelectAsTheModifiersSay) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c,d");
  engine->OptionsSelection()->SetMultiSelect(true);
  ClickRow(0);
  EXPECT_EQ(Selected(), "a");
  ClickRow(2, {VK_CONTROL});
  EXPECT_EQ(Selected(), "a,c");
  // The Ctrl click before moved the focus to c, so the range runs from c to d. It replaces the
  // selection, and a is dropped.
  ClickRow(3, {VK_SHIFT});
  EXPECT_EQ(Selected(), "c,d") << "Shift ranges from the anchor (the focused row)";
  ClickRow(2, {VK_CONTROL});
  EXPECT_EQ(Selected(), "d") << "Ctrl on a selected row unselects it";
  ClickRow(0, {VK_CONTROL});
  // The order is that of selecting: a was added after d, though its row stands above.
  ASSERT_EQ(Selected(), "d,a");
  // A right press in the selection keeps it; outside it selects alone.
  ClickRow(3, {}, TPointerButton::Right);
  EXPECT_EQ(Selected(), "d,a");
  ClickRow(1, {}, TPointerButton::Right);
  EXPECT_EQ(Selected(), "b");
}

TEST_F(TreeListInput, APlainPressInAMultiSelectionKeepsItUntilTheRelease) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c");
  engine->OptionsSelection()->SetMultiSelect(true);
  engine->SetFocusedNode(Node(u"a"));
  Type(VK_END, {VK_SHIFT});
  ASSERT_EQ(Selected(), "a,b,c");
  const TPoint at = FHost->ClientToScreen(TPoint(150, 30));
  // Press and release are sent apart, with the loop run between them, so that the selection can be
  // read while the button is down. A height of 30 falls in row 1, which is b.
  FBackend->Press(TPointerButton::Left, at);
  Pump();
  EXPECT_EQ(Selected(), "a,b,c") << "the press keeps the selection (a drag may start)";
  FBackend->Release(TPointerButton::Left, at);
  Pump();
  EXPECT_EQ(Selected(), "b");
  EXPECT_EQ(Focused(), "b");
}

TEST_F(TreeListInput, AWheelNotchScrollsTheListsOwnLinesWhenSet) {
  // Ten rows make 200 pixels in a view of 60, leaving enough room below for the whole scroll, so
  // the end of the list does not cut it short.
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c,d,e,f,g,h,i,j", 60);
  engine->OptionsBehavior()->SetMouseWheelScrollLines(2);
  FBackend->Wheel(-120, FHost->ClientToScreen(TPoint(50, 30)));
  Pump();
  // One notch of -120 scrolls down by the two lines set above, and 2 lines of 20 pixels are 40.
  EXPECT_EQ(Content()->ViewportY(), 40);
}

TPoint Middle(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

// What a menu would show, instead of showing it.
class TMenuRecorder : public TZRLUnknownObject, public virtual IZRLMenuPopupWindow {
  ZRL_CLASS(TMenuRecorder, TZRLUnknownObject)

 public:
  // Static because the factory makes the recorder and the tests hold no pointer to it. The
  // contents outlive both the recorder and the test, so a test that expects no menu must clear the
  // list first.
  static inline std::vector<std::pair<UnicodeString, bool>> Shown;  // caption, checked
  static inline TRect At;
  void PopupEx(TMenuItem* AItems, const TRect& AControlRect) override {
    // Starts afresh, so the list describes the latest menu alone. Captions and checks are copied
    // as they stand when the menu opens, and later clicks on its items do not alter them.
    Shown.clear();
    At = AControlRect;
    for (int32_t i = 0; i < AItems->Count(); ++i)
      Shown.emplace_back(AItems->Items(i)->Caption(), AItems->Items(i)->Checked());
  }
};
ZRL_IMPLEMENT_CLASS(TMenuRecorder, IZRLMenuPopupWindow)

class TreeListHeader : public TreeListInput {
 protected:
  void SetUp() override {
    TreeListInput::SetUp();
    // Setting a factory returns the one in force before, which is kept for TearDown. The setting
    // is static and not tied to one menu, so it reaches the menu the engine makes for itself.
    FBefore = TZRLPopupMenu::SetPopupWindowFactory(
        [](TZRLPopupMenu*) -> TOwned<TObject> { return MakeOwned<TMenuRecorder>(); });
  }
  void TearDown() override {
    // Without this, menus in later tests would still get recorders in place of their usual
    // windows.
    TZRLPopupMenu::SetPopupWindowFactory(FBefore);
    TreeListInput::TearDown();
  }
  // Columns one, two, three of 60 at 96 DPI on a shown bar 20 high; rows from 20 down.
  TZRLTreeListSubClass* MakeColumns(std::u16string_view ATree) {
    // The height of 120 is the bar of 20 plus five rows. Column one covers x from 0 to 60, two
    // from 60 to 120 and three from 120 to 180, which the click points in these tests rely on.
    TZRLTreeListSubClass* engine = MakeFocused(ATree, 120);
    engine->BeginUpdate();
    engine->OptionsView()->Columns()->SetVisible(true);
    engine->OptionsView()->Columns()->SetHeight(20);
    for (const char16_t* caption : {u"one", u"two", u"three"}) engine->Columns()->Add(caption)->SetWidth(60);
    engine->EndUpdate();
    Pump();
    return engine;
  }
  void ClickAt(const TPoint& P, TPointerButton AButton = TPointerButton::Left) {
    FBackend->Click(FHost->ClientToScreen(P), AButton);
    Pump();
  }
  void DoubleClickAt(const TPoint& P) {
    // Both clicks go out at the same point before the loop runs, so nothing else is handled
    // between them and they can count as a double click.
    FBackend->Click(FHost->ClientToScreen(P));
    FBackend->Click(FHost->ClientToScreen(P));
    Pump();
  }

  TZRLMenuPopupWindowFactory FBefore;
};

TEST_F(TreeListHeader, ARightClickOnTheHeaderOffersTheColumnsInDrawingOrder) {
  TZRLTreeListSubClass* engine = MakeColumns(u"a");
  // Drawing order and collection order now differ: three is drawn first, then one, then two.
  // GetItem keeps using the collection order, as the checks after the menu clicks show.
  engine->Columns()->GetItem(2)->SetDrawIndex(0);
  engine->Columns()->GetItem(1)->SetVisible(false);
  Pump();
  TMenuRecorder::Shown.clear();
  ClickAt({10, 10}, TPointerButton::Right);
  EXPECT_TRUE(TMenuRecorder::Shown.empty()) << "only with OptionsCustomizing.ColumnVisibility";
  engine->OptionsCustomizing()->SetColumnVisibility(true);
  ClickAt({10, 10}, TPointerButton::Right);
  const std::vector<std::pair<UnicodeString, bool>> want = {{u"three", true}, {u"one", true}, {u"two", false}};
  EXPECT_EQ(TMenuRecorder::Shown, want);
  EXPECT_EQ(TMenuRecorder::At.TopLeft(), FHost->ClientToScreen(TPoint(10, 10)));
  TZRLPopupMenu* menu = engine->TreeListController()->ColumnCustomizationMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->Options()->CloseMenuOnItemCheck()) << "the menu stays open while columns are checked";
  // Menu items follow the drawing order, so item 1 is column one, which is shown and gets hidden,
  // and item 2 is column two, which is hidden and gets shown.
  menu->Items()->Items(1)->Click();
  EXPECT_FALSE(engine->Columns()->GetItem(0)->Visible());
  menu->Items()->Items(2)->Click();
  EXPECT_TRUE(engine->Columns()->GetItem(1)->Visible());
  // A right click on a row opens nothing.
  TMenuRecorder::Shown.clear();
  // The bar ends at 20, so a height of 30 is in the first row.
  ClickAt({10, 30}, TPointerButton::Right);
  EXPECT_TRUE(TMenuRecorder::Shown.empty());
}

TEST_F(TreeListHeader, HeaderClicksCycleTheSortAndCtrlAddsAColumn) {
  TZRLTreeListSubClass* engine = MakeColumns(u"b,c,a");
  TZRLTreeListColumn* one = engine->Columns()->GetItem(0);
  TZRLTreeListColumn* two = engine->Columns()->GetItem(1);
  ClickAt({20, 10});
  EXPECT_EQ(one->SortDirection(), sdAscending);
  EXPECT_EQ(Rows(), "a,b,c");
  ClickAt({20, 10});
  EXPECT_EQ(one->SortDirection(), sdDescending);
  EXPECT_EQ(Rows(), "c,b,a");
  // Ctrl stays down through the loop run inside ClickAt, so the click is handled with the modifier
  // still held.
  FBackend->KeyDown(VK_CONTROL);
  ClickAt({80, 10});
  FBackend->KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(one->SortByIndex(), 0);
  EXPECT_EQ(two->SortByIndex(), 1) << "Ctrl adds the column to the sort order";
  ClickAt({80, 10});
  EXPECT_EQ(one->SortByIndex(), -1) << "a plain click sorts by that column alone";
}

TEST_F(TreeListHeader, TheHeaderCheckBoxChecksEveryTopLevelNode) {
  TZRLTreeListSubClass* engine = MakeColumns(u"a,b(b1)");
  engine->OptionsView()->SetCheckBoxes(true);
  Pump();
  const TRect box = engine->ContentViewInfo()->ColumnBarViewInfo()->Column(0)->CheckBoxRect();
  // An empty rectangle would still yield a middle point, and the click would then land on
  // something else; stopping here keeps the cause clear.
  ASSERT_FALSE(box.IsEmpty());
  ClickAt(Middle(box));
  EXPECT_TRUE(Node(u"a")->Checked());
  EXPECT_TRUE(Node(u"b")->Checked());
  ClickAt(Middle(box));
  EXPECT_FALSE(Node(u"a")->Checked());
}

TEST_F(TreeListHeader, ADoubleClickOnTheResizeZoneFitsTheColumn) {
  TZRLTreeListSubClass* engine = MakeColumns(u"a rather long caption here,b");
  // Two pixels inside the right edge of column one, which lies at 60.
  DoubleClickAt({58, 10});
  EXPECT_GT(engine->Columns()->GetItem(0)->Width(), 60);
  EXPECT_EQ(engine->Columns()->GetItem(0)->Width(), engine->CalculateBestFit(engine->Columns()->GetItem(0)));
}

TEST_F(TreeListHeader, GroupClicksCheckToggleAndFocus) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c", 120);
  engine->BeginUpdate();
  engine->OptionsView()->SetCheckBoxes(true);
  engine->OptionsBehavior()->SetGroupsAllowCollapse(true);
  TZRLTreeListGroup* first = engine->Groups()->Add(u"G1");
  TZRLTreeListGroup* second = engine->Groups()->Add(u"G2");
  Node(u"a")->SetGroup(first);
  Node(u"b")->SetGroup(first);
  Node(u"c")->SetGroup(second);
  engine->Changed({cckStructure});
  engine->EndUpdate();
  Pump();
  TZRLTreeListSubClassContentCell* cell = nullptr;
  ASSERT_TRUE(Content()->ViewItems()->Find(first, cell));
  TZRLTreeListSubClassContentGroupCellViewInfo* groups = Content()->GroupViewInfo();
  // The view info is not tied to one group: it has to be initialized for a group before its
  // rectangles are read. They are relative to the group's cell, hence the offset by the cell's
  // corner below.
  groups->Initialize(first);
  const TPoint origin = cell->Bounds().TopLeft();
  const TPoint checkBox = Middle(zrRectOffset(groups->CheckBoxRect(), origin.X, origin.Y));
  const TPoint button = Middle(zrRectOffset(groups->ExpandButtonRect(), origin.X, origin.Y));
  const TPoint text(groups->TextRect().Left + origin.X + 2, groups->TextRect().Top + origin.Y + 2);
  ClickAt(checkBox);
  EXPECT_TRUE(Node(u"a")->Checked() && Node(u"b")->Checked());
  EXPECT_FALSE(Node(u"c")->Checked());
  ClickAt(text);
  EXPECT_EQ(Focused(), "a") << "a click on a group focuses its first node";
  ClickAt(button);
  EXPECT_FALSE(first->Expanded());
  EXPECT_TRUE(second->Expanded());
  // With Alt every group takes the opposite of this group's state.
  FBackend->KeyDown(VK_MENU);
  // G1 is collapsed at this point, so its opposite is expanded, and both groups end up expanded.
  // The button's point still holds because G1's header is the first row and does not move when its
  // nodes are hidden.
  ClickAt(button);
  FBackend->KeyUp(VK_MENU);
  Pump();
  EXPECT_TRUE(first->Expanded());
  EXPECT_TRUE(second->Expanded());
}

// ---- Editing ---------------------------------------------------------------------------------------------

TEST_F(TreeListInput, EnterEditsTheFocusedCellAndEnterStoresThroughTheEvents) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c");
  engine->OptionsBehavior()->SetEditing(true);
  std::vector<std::string> log;
  // The value is passed by reference and stored after the handler returns. Typing x logs "x",
  // since the log is written before the change, and the node then gets "x!".
  engine->OnEditing = TZRLTreeListEditingEvent::FromCallable(
      [&](TObject*, int32_t AColumn, int32_t ARow, UnicodeString& AValue) {
        log.push_back("editing " + std::to_string(ARow) + "," + std::to_string(AColumn) + " " + UTF8Encode(AValue));
        AValue += u"!";
      });
  engine->OnEdited = TZRLTreeListEditedEvent::FromCallable([&](TObject*, int32_t AColumn, int32_t ARow) {
    log.push_back("edited " + std::to_string(ARow) + "," + std::to_string(AColumn));
  });
  engine->SetFocusedNode(Node(u"b"));
  Pump();
  Type(VK_RETURN);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_TRUE(Editor()->Focused());
  EXPECT_EQ(Editor()->Text(), u"b");
  // b is row 1 and begins at 20, so the editor begins at 21.
  EXPECT_EQ(Editor()->BoundsRect().Top, 21) << "one pixel inside the row";
  // Selects the old text, so that x replaces b instead of being added to it.
  TypeHeld(*FBackend, 'A', {VK_CONTROL});
  TypeString(u"x");
  Type(VK_RETURN);
  EXPECT_FALSE(Editing()->IsEditing());
  EXPECT_EQ(Rows(), "a,x!,c");
  EXPECT_EQ(log, (std::vector<std::string>{"editing 1,0 x", "edited 1,0"}));
  EXPECT_TRUE(FHost->Focused()) << "the host takes the focus back";
  // Escape discards.
  Type(VK_RETURN);
  TypeString(u"y");
  Type(VK_ESCAPE);
  EXPECT_FALSE(Editing()->IsEditing());
  EXPECT_EQ(Rows(), "a,x!,c");
  // Still the two entries of the first edit: an edit dropped by Escape calls neither event.
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(TreeListInput, DownInTheEditorStoresAndMovesToTheNextRow) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c");
  engine->OptionsBehavior()->SetEditing(true);
  engine->SetFocusedNode(Node(u"a"));
  Pump();
  Type(VK_RETURN);
  ASSERT_TRUE(Editing()->IsEditing());
  TypeString(u"1");
  // Down ends the edit and moves the focus to b, but opens no editor there.
  Type(VK_DOWN);
  EXPECT_FALSE(Editing()->IsEditing());
  EXPECT_EQ(Rows(), "1,b,c") << "the editor selects its text as it takes the focus";
  EXPECT_EQ(Focused(), "b");
}

TEST_F(TreeListInput, ScrollingOrFocusLossEndsTheEdit) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c,d,e,f,g,h", 60);
  engine->OptionsBehavior()->SetEditing(true);
  engine->SetFocusedNode(Node(u"a"));
  Pump();
  Type(VK_RETURN);
  TypeString(u"1");
  // A wheel notch scrolls: the edit is dropped, nothing stored.
  FBackend->Wheel(-120, FHost->ClientToScreen(TPoint(50, 30)));
  Pump();
  EXPECT_FALSE(Editing()->IsEditing());
  EXPECT_EQ(Node(u"a")->Caption(), u"a");
  // The editor's exit (the focus going elsewhere) stores.
  engine->SetFocusedNode(Node(u"a"));
  Pump();
  Type(VK_RETURN);
  TypeString(u"2");
  ASSERT_TRUE(Editor() && Editor()->Focused());
  // Calls the exit handler directly in place of moving the focus away, which is why the editor
  // must exist and have the focus at this point.
  Editor()->OnExit(Editor());
  Pump();
  EXPECT_FALSE(Editing()->IsEditing());
  EXPECT_EQ(Rows().substr(0, 2), "2,");
}

TEST_F(TreeListInput, AHiddenCellCannotBeEditedAndNothingIsLeftOpen) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a(a1)");
  engine->OptionsBehavior()->SetEditing(true);
  TZRLTreeListColumn* hidden = engine->Columns()->Add(u"hidden");
  engine->Columns()->Add(u"shown");
  hidden->SetVisible(false);
  Pump();
  // The node's row is shown but the column is not. The call must raise before an edit is open, or
  // the controller would be left editing a cell with no place on screen.
  ExpectRaises<EZRLTreeListException>([&] { engine->StartEditing(Node(u"a"), hidden); },
                                      u"Cannot edit a hidden cell");
  EXPECT_FALSE(Editing()->IsEditing());
  Node(u"a")->SetExpanded(false);
  Pump();
  // The node still exists while its parent is collapsed, though it has no row. It is reached
  // through the parent, and this time the hidden row is what makes the edit fail.
  TZRLTreeListNode* collapsed = Node(u"a")->SubNodes()->First();
  ExpectRaises<EZRLTreeListException>([&] { engine->StartEditing(collapsed, nullptr); }, u"Cannot edit a hidden cell");
  EXPECT_FALSE(Editing()->IsEditing());
}

TEST_F(TreeListInput, AnEditorWithoutTheInplaceInterfaceIsClosedAtOnce) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a");
  engine->OptionsBehavior()->SetEditing(true);
  TZRLWeak<TComponent> made;
  engine->OnEditCreate = TZRLTreeListEditCreateEvent::FromCallable(
      [&](TObject*, const TZRLInplaceInfo&, bool&) -> TComponent* {
        // The handler gives up its ownership, so freeing the component falls to the engine. The
        // weak reference turns false once that has happened, without keeping the component alive.
        TComponent* plain = MakeOwned<TComponent>(nullptr).release();
        made = plain;
        return plain;
      });
  engine->StartEditing(Node(u"a"));
  EXPECT_FALSE(Editing()->IsEditing());
  // The refused editor is freed later, not inside StartEditing, so the loop has to run before the
  // weak reference is checked.
  Pump();
  EXPECT_FALSE(made) << "the refused editor is freed from the loop";
}

TEST_F(TreeListInput, SingleClickEditingStartsOnTheRelease) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b");
  engine->OptionsBehavior()->SetEditing(true);
  engine->OptionsBehavior()->SetEditingStartingMode(esmOnSingleClick);
  const TPoint at = FHost->ClientToScreen(TPoint(150, 30));
  FBackend->Press(TPointerButton::Left, at);
  Pump();
  EXPECT_FALSE(Editing()->IsEditing());
  FBackend->Release(TPointerButton::Left, at);
  Pump();
  EXPECT_TRUE(Editing()->IsEditing(Node(u"b")));
}

// The value goes into the node that was edited, wherever its row went, and nowhere once it is gone.
TEST_F(TreeListInput, AnEditIsStoredIntoTheEditedNodeEvenWhenOnEditingChangesTheTree) {
  TZRLTreeListSubClass* engine = MakeFocused(u"a,b,c");
  engine->OptionsBehavior()->SetEditing(true);
  bool insert = true;
  engine->OnEditing = TZRLTreeListEditingEvent::FromCallable([&](TObject*, int32_t, int32_t, UnicodeString&) {
    if (insert) {
      // Puts a new row on top while the value is being stored, moving b from row 1 to row 2.
      // Storing by the old row number would overwrite a.
      engine->RootNode()->AddChild({u"new"})->SetIndex(0);
    } else {
      // The lookup by "B" works because the first edit renamed b, and because this handler runs
      // before "zzz" is stored.
      Free(Node(u"B"));
    }
  });
  engine->SetFocusedNode(Node(u"b"));
  Pump();
  Type(VK_RETURN);
  TypeHeld(*FBackend, 'A', {VK_CONTROL});
  TypeString(u"B");
  Type(VK_RETURN);
  EXPECT_EQ(Rows(), "new,a,B,c") << "not the row above, where the edited node stood when editing began";
  // A handler that frees the edited node: nothing is stored anywhere.
  insert = false;
  engine->SetFocusedNode(Node(u"B"));
  Pump();
  Type(VK_RETURN);
  TypeHeld(*FBackend, 'A', {VK_CONTROL});
  TypeString(u"zzz");
  Type(VK_RETURN);
  EXPECT_EQ(Rows(), "new,a,c");
  EXPECT_FALSE(Editing()->IsEditing());
}

}  // namespace
