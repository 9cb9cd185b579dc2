// A designer's session, as a user meets the editor: a project opened through Ctrl+O, a view chosen
// on the desktop and in the structure tree, a property typed into the inspector, undone and redone,
// the view dragged, its attributes copied and pasted onto another view through the X clipboard, the
// project saved and opened again. Watched through the window's title, its
// state (what the test build writes on request), the screen and the saved project. Run under each
// window manager (SKINEDITOR_TEST_WM).

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "EditorFlow.h"

namespace e2e {
namespace {

using DesignerSessionFlow = TEditorFlow;

// The value of an attribute in an element's text; empty without it.
std::string Attribute(const std::string& AElement, const std::string& AName) {
  // The pattern starts with a space, so a name matches only as a whole attribute: "size" finds
  // nothing in text_size="40". AName goes into the pattern unescaped, so a character with a
  // meaning in regular expressions would act as one.
  std::smatch value;
  return std::regex_search(AElement, value, std::regex(" " + AName + "=\"([^\"]*)\"")) ? value[1].str() : std::string();
}

// One session in which each step starts from what the last one left: selection, focus, zoom and
// history. A TEditorState is a snapshot, so it is read again after a gesture, while rectangles and
// screenshots from earlier snapshots are kept on purpose as the values to compare with. ASSERT
// stands where later steps could not go on.
TEST_F(DesignerSessionFlow, OpenSelectEditUndoRedoDragCopyPasteSaveAndReopen) {
  const fs::path project = Project("designer.tvsk");

  Step("a first start");
  ASSERT_TRUE(Start());
  const Window window = WaitForEditor(EditorTitle("NewProject"));
  ASSERT_NE(window, 0u) << "no window over the template";

  Step("Ctrl+O, the project's path typed into the file chooser, Enter");
  ASSERT_TRUE(FDriver.Activate(window));
  FDriver.Key(XK_o, TXDriver::kControl);
  // The chooser is known by what its title lacks: a window without "Skin Editor" in its title is
  // taken for it.
  const Window chooser = FDriver.WaitForWindow([](const std::string& ATitle) { return ATitle.find("Skin Editor") == std::string::npos; },
                                               {}, true);
  ASSERT_NE(chooser, 0u) << "Ctrl+O showed no file chooser";
  ASSERT_TRUE(FDriver.Activate(chooser));
  FDriver.Type(project.string());
  FDriver.Key(XK_Return);
  // The comparison is exact, so a title with the "*" of a modified project would not end the wait.
  ASSERT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& ATitle) { return ATitle == EditorTitle(project.string()); }))
      << "the project's path never reached the title";
  TEditorState state = State(window);
  ASSERT_FALSE(state.Records.empty()) << "the test build wrote no state";
  EXPECT_EQ(state.Value("modified"), "0");
  // The base for the later counts of the history: the edit makes it opened + 1, the drag opened +
  // 2, the paste opened + 3.
  const size_t opened = state.UndoSteps().size();
  // The state's rectangles are where X has the window.
  const TRect client = FDriver.ScreenRect(window);
  const TRect desktop = ControlRect(state, "DesignDesktop");
  EXPECT_TRUE(Inside(desktop, client)) << "the desktop at " << Text(desktop) << " lies outside the window at " << Text(client);

  Step("Ctrl+wheel over the desktop to 50 %, from the zoom the first start chose to show the phone whole");
  const int32_t firstZoom = std::stoi(state.Value("zoom"));
  EXPECT_LT(firstZoom, 100);
  // A notch counts as 5 points of zoom and a negative number zooms out: from 75 %, (50 - 75) / 5
  // turns the wheel by -5. The division drops a remainder, so the count is exact only when the
  // difference is a multiple of five.
  if (firstZoom != 50) FDriver.Wheel(Center(desktop), (50 - firstZoom) / 5, TXDriver::kControl);
  state = State(window);
  EXPECT_EQ(state.Value("zoom"), "50");

  Step("the second screen chosen in the screen list below the desktop");
  // This replaces state with a snapshot of the second screen, so the views' rectangles have to be
  // read after it. The desktop's own rectangle, read before, stays in use for the rest of this
  // run.
  ShowSecondScreen(window, state);
  const TRect label = state.ViewRect("e2e.label");
  ASSERT_TRUE(Inside(label, desktop)) << "e2e.label at " << Text(label) << " is not on the desktop at " << Text(desktop);

  Step("a click on e2e.label on the desktop");
  TScreenshot before = Screenshot(Folder(), "1-before-click");
  FDriver.Click(Center(label));
  state = State(window);
  EXPECT_EQ(state.Selected(), "e2e.label");
  EXPECT_EQ(FocusedRow(state), "e2e.label") << "the structure's row did not follow the click";
  TScreenshot after = Screenshot(Folder(), "2-label-selected");
  // The frame is drawn round the label, so the area compared is 8 pixels larger on each side:
  // 100,100,200,120 becomes 92,92,208,128.
  EXPECT_GT(ChangedPixels(before, after, Inflated(label, 8)), 0) << "no frame round the label";

  Step("a click on e2e.container's row in the structure tree");
  // ShowRow may turn the wheel over the tree and then refreshes state; an empty rectangle means
  // the row did not come into view within its 40 tries.
  const TRect containerRow = ShowRow(window, state, "e2e.container");
  ASSERT_FALSE(containerRow.IsEmpty()) << "e2e.container's row is not shown";
  FDriver.Click(TPoint(containerRow.Left + containerRow.Width() / 3, Center(containerRow).Y));
  state = State(window);
  EXPECT_EQ(state.Selected(), "e2e.container") << "the desktop's selection did not follow the row";
  EXPECT_EQ(FocusedRow(state), "e2e.container");

  Step("Right and Down in the tree: the container's first label");
  // The click on the row gave the tree the keys. Right opens the container's row, so that Down
  // lands on its first child.
  FDriver.Key(XK_Right);
  FDriver.Key(XK_Down);
  state = State(window);
  ASSERT_EQ(state.Selected(), "e2e.container.first");
  // The label's place before any edit: the measure for the repainted area and for the drag.
  const TRect first = state.ViewRect("e2e.container.first");
  ASSERT_TRUE(Inside(first, desktop));

  Step("F3 in the inspector, \"TextSize\" and Enter typed into its search box");
  const auto anyRow = state.Of("inspector");
  ASSERT_FALSE(anyRow.empty()) << "the inspector shows no rows for the label";
  // Cell 2 of an inspector row is its name cell and cell 3 its value cell. A click on the first
  // row's name gives the inspector the keys, which F3 needs to reach it.
  FDriver.Click(Center(TEditorState::Rect(anyRow.front()[2])));
  FDriver.Key(XK_F3);
  FDriver.Type("TextSize");
  FDriver.Key(XK_Return);
  state = State(window);
  auto textSize = InspectorRow(state, "TextSize");
  ASSERT_TRUE(textSize) << "no TextSize row after the search";
  EXPECT_LE(state.Of("inspector").size(), 3u) << "the search left other rows";

  Step("40 typed into TextSize, Enter");
  // Taken with the label already selected, so its frame is in this picture and in the later ones;
  // the comparison after undo uses it too.
  before = Screenshot(Folder(), "3-before-edit");
  FDriver.Click(Center(TEditorState::Rect((*textSize)[3])));
  // Selects the old value, so that 40 replaces it instead of being added to it.
  FDriver.Key(XK_a, TXDriver::kControl);
  FDriver.Type("40");
  FDriver.Key(XK_Return);
  ASSERT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& ATitle) { return ATitle == EditorTitle(project.string()) + "*"; }))
      << "no \"*\" in the title after the edit";
  state = State(window);
  EXPECT_EQ(state.UndoSteps().size(), opened + 1) << "the edit is not one step of the history";
  // The row found earlier is a copy from an older snapshot and still holds the old value and
  // cells.
  textSize = InspectorRow(state, "TextSize");
  ASSERT_TRUE(textSize);
  EXPECT_EQ((*textSize)[1], "40");
  after = Screenshot(Folder(), "4-edited");
  const TRect repainted = Inflated(first, 8);  // the label and its frame
  EXPECT_GT(ChangedPixels(before, after, first), 0) << "the label was not repainted";
  // All changed pixels of the desktop less those round the label: 350 - 350 gives 0, one stray
  // pixel elsewhere gives 1. The sum relies on the 8-pixel margin lying on the desktop, since
  // changes beyond its edge would be subtracted without having been counted.
  EXPECT_EQ(ChangedPixels(before, after, desktop) - ChangedPixels(before, after, repainted), 0)
      << "pixels changed on the desktop outside the label";

  Step("Ctrl+Z");
  FDriver.Key(XK_z, TXDriver::kControl);
  state = State(window);
  EXPECT_EQ(state.UndoSteps().size(), opened);
  EXPECT_EQ(state.RedoSteps().size(), 1u);
  const TScreenshot undone = Screenshot(Folder(), "5-undone");
  // Only the desktop is compared; the title and the inspector may differ. The selection has to be
  // the same as before the edit, or its frame alone would change pixels.
  EXPECT_EQ(ChangedPixels(before, undone, desktop), 0) << "undo did not give the earlier pixels";

  Step("Ctrl+Shift+Z");
  FDriver.Key(XK_z, TXDriver::kControl | TXDriver::kShift);
  state = State(window);
  EXPECT_EQ(state.UndoSteps().size(), opened + 1);
  EXPECT_EQ(state.RedoSteps().size(), 0u);
  const TScreenshot redone = Screenshot(Folder(), "6-redone");
  EXPECT_EQ(ChangedPixels(after, redone, desktop), 0) << "redo did not give the later pixels";

  Step("the frame dragged by (40, 24)");
  // The grip comes from the snapshot taken after the redo, and the drag moves the view selected
  // then.
  const auto grip = FrameGrip(state);
  ASSERT_TRUE(grip) << "no selection frame to drag";
  FDriver.Drag(*grip, TPoint(grip->X + 40, grip->Y + 24));
  state = State(window);
  EXPECT_EQ(state.UndoSteps().size(), opened + 2) << "the drag is not one step of the history";
  const TRect moved = state.ViewRect("e2e.container.first");
  const TRect container = state.ViewRect("e2e.container");
  // Both rectangles are in screen pixels, like the drag: a Left of 100 may become anything from
  // 138 to 142.
  EXPECT_NEAR(moved.Left - first.Left, 40, 2) << Text(first) << " became " << Text(moved);
  EXPECT_NEAR(moved.Top - first.Top, 24, 2) << Text(first) << " became " << Text(moved);
  EXPECT_EQ(moved.Width(), first.Width());

  Step("Ctrl+C: another program reads the label's attributes as \"KVX:DESIGNER\"");
  FDriver.Key(XK_c, TXDriver::kControl);
  std::optional<std::string> block;
  // The read is repeated until it succeeds, because the keystroke and the copy run in another
  // process; block keeps the bytes of the read that succeeded.
  ASSERT_TRUE(FDriver.WaitUntil([&] {
    block = ClipboardAs("KVX:DESIGNER");
    return block.has_value();
  })) << "xclip never read \"KVX:DESIGNER\" after Ctrl+C; targets: " << testing::PrintToString(ClipboardTargets());
  // The attributes' mode, every storing option but the name, then the view as binary XML.
  ASSERT_GE(block->size(), 6u);
  // The length is given because the literal begins with a zero byte, at which a plain C string
  // would end.
  EXPECT_EQ(block->substr(0, 6), std::string("\x00\x5F" "SXML", 6)) << testing::PrintToString(block->substr(0, 6));

  Step("e2e.container.second's row clicked; xclip offers the block back");
  const TRect second = state.ViewRect("e2e.container.second");
  const TRect secondRow = ShowRow(window, state, "e2e.container.second");
  ASSERT_FALSE(secondRow.IsEmpty()) << "e2e.container.second's row is not shown";
  FDriver.Click(TPoint(secondRow.Left + secondRow.Width() * 2 / 3, Center(secondRow).Y));  // on its text, right of its check box
  state = State(window);
  ASSERT_EQ(state.Selected(), "e2e.container.second");
  // A non-null offer means the clipboard's owner has changed and lists this target. Without that,
  // Ctrl+V could paste the program's own copy. The offer has to stay in scope until the paste is
  // done, since its destruction ends xclip.
  const auto offer = XclipOffers("KVX:DESIGNER", *block);
  ASSERT_TRUE(offer) << "xclip never took the clipboard from the program";

  Step("Ctrl+V: the attributes pasted onto e2e.container.second");
  FDriver.Key(XK_v, TXDriver::kControl);
  // The paste waits for bytes from xclip, so the state is polled until a step is added; the check
  // below then demands exactly one.
  state = StateWhen(window, [&](const TEditorState& AState) { return AState.UndoSteps().size() > opened + 2; });
  EXPECT_EQ(state.UndoSteps().size(), opened + 3) << "the paste is not one step of the history";
  // Its own name kept, the label took the first one's size and place.
  const TRect pasted = state.ViewRect("e2e.container.second");
  // No tolerance here: both labels lie in the same container, so equal attributes give equal
  // rectangles.
  EXPECT_EQ(Text(pasted), Text(moved)) << "e2e.container.second at " << Text(second) << " did not take the attributes";
  textSize = InspectorRow(state, "TextSize");
  ASSERT_TRUE(textSize) << "no TextSize row for the pasted label";
  EXPECT_EQ((*textSize)[1], "40");

  Step("Ctrl+S");
  FDriver.Key(XK_s, TXDriver::kControl);
  // The "*" going is the sign that the save is done, so the archive is read only after it.
  ASSERT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& ATitle) { return ATitle == EditorTitle(project.string()); }))
      << "the \"*\" stayed after Ctrl+S";
  const auto saved = ArchiveEntry(project, "views/main_player.xml");
  ASSERT_TRUE(saved) << "zipfile cannot read the saved project";
  std::smatch element;
  // "[^>]*" keeps the match inside one tag. The match refers to the text in saved, which must
  // outlive it.
  ASSERT_TRUE(std::regex_search(*saved, element, std::regex("<[^>]*name=\"e2e.container.first\"[^>]*>")));
  EXPECT_NE(element.str().find("text_size=\"40\""), std::string::npos) << element.str();
  // These margins are the label's place before the drag.
  EXPECT_EQ(element.str().find("placement_margins=\"8 8 0 0\""), std::string::npos) << "the move was not saved: " << element.str();
  std::smatch pastedElement;
  ASSERT_TRUE(std::regex_search(*saved, pastedElement, std::regex("<[^>]*name=\"e2e.container.second\"[^>]*>")));
  EXPECT_NE(pastedElement.str().find("text_size=\"40\""), std::string::npos) << pastedElement.str();
  EXPECT_EQ(Attribute(pastedElement.str(), "placement_margins"), Attribute(element.str(), "placement_margins"))
      << "the pasted place was not saved: " << pastedElement.str();

  Step("Alt+F4, then a start with the saved project as the last one");
  ASSERT_TRUE(FDriver.CloseByWindowManager(window));
  // The first run must have ended before the next start. That start names no project, so the path
  // in the title shows that the program remembered it.
  ASSERT_TRUE(WaitForExit()) << "the program still runs after Alt+F4";
  ASSERT_TRUE(Start());
  const Window again = WaitForEditor(EditorTitle(project.string()));
  ASSERT_NE(again, 0u) << "the saved project did not open at the next start";
  state = State(again);
  EXPECT_EQ(state.Value("zoom"), "50");
  ShowSecondScreen(again, state);
  const TRect reopened = state.ViewRect("e2e.container.first");
  EXPECT_EQ(reopened.Width(), moved.Width());
  const TRect containerAgain = state.ViewRect("e2e.container");
  // The window may stand elsewhere in this run, so the offset from the container is compared: 360
  // - 300 before and 370 - 310 now are both 60. It can be exact because both runs are at 50 %.
  EXPECT_EQ(reopened.Left - containerAgain.Left, moved.Left - container.Left) << "the move did not come back";
  EXPECT_EQ(reopened.Top - containerAgain.Top, moved.Top - container.Top) << "the move did not come back";
  // Both rectangles come from the same snapshot, so they can be compared directly.
  EXPECT_EQ(Text(state.ViewRect("e2e.container.second")), Text(reopened)) << "the pasted place did not come back";

  Step("e2e.label clicked (the tree shows the screen's rows), e2e.container's row clicked, Right, Down twice, "
       "\"TextSize\" searched in the inspector");
  FDriver.Click(Center(state.ViewRect("e2e.label")));
  state = State(again);
  const TRect containerRowAgain = ShowRow(again, state, "e2e.container");
  ASSERT_FALSE(containerRowAgain.IsEmpty()) << "e2e.container's row is not shown";
  FDriver.Click(TPoint(containerRowAgain.Left + containerRowAgain.Width() / 3, Center(containerRowAgain).Y));
  FDriver.Key(XK_Right);
  FDriver.Key(XK_Down);
  // The first Down reaches the container's first label, this one the second.
  FDriver.Key(XK_Down);
  state = State(again);
  ASSERT_EQ(state.Selected(), "e2e.container.second");
  const auto anyRowAgain = state.Of("inspector");
  ASSERT_FALSE(anyRowAgain.empty()) << "the inspector shows no rows for the label";
  // The new run's inspector has not been searched yet, so the focus click, F3 and the search are
  // needed again.
  FDriver.Click(Center(TEditorState::Rect(anyRowAgain.front()[2])));
  FDriver.Key(XK_F3);
  FDriver.Type("TextSize");
  FDriver.Key(XK_Return);
  state = State(again);
  textSize = InspectorRow(state, "TextSize");
  ASSERT_TRUE(textSize) << "no TextSize row after the search";
  EXPECT_EQ((*textSize)[1], "40") << "the pasted text size did not come back";
}

}  // namespace
}  // namespace e2e
