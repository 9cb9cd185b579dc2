// Edits of the screen's structure as a user makes them in the structure tree: a container deleted
// with its children and brought back; a row dragged onto another, saved, undone and saved again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorFlow.h"

namespace e2e {
namespace {

class StructureEditsFlow : public TEditorFlow {
 protected:
  // The views from AName down, as the state lists them (level, name, class, rectangle); empty when
  // there is no such view.
  static std::vector<std::vector<std::string>> Subtree(const TEditorState& AState, const std::string& AName) {
    std::vector<std::vector<std::string>> views;
    int32_t level = -1;
    for (const auto& view : AState.Of("view")) {
      if (view.size() < 3) continue;
      const int32_t at = std::stoi(view[0]);
      if (level >= 0 && at <= level) break;
      if (level < 0 && view[1] == AName) level = at;
      if (level >= 0) views.push_back(view);
    }
    return views;
  }
  // The structure tree's rows from AText down (level, check, text; not where they show).
  static std::vector<std::vector<std::string>> SubtreeRows(const TEditorState& AState, const std::string& AText) {
    std::vector<std::vector<std::string>> rows;
    int32_t level = -1;
    for (const auto& row : AState.Of("structure")) {
      if (row.size() < 4) continue;
      const int32_t at = std::stoi(row[0]);
      if (level >= 0 && at <= level) break;
      if (level < 0 && row[3] == AText) level = at;
      if (level >= 0) rows.push_back({row[0], row[1], row[3]});
    }
    return rows;
  }
  // The name of the view AName is a child of, as the state lists the views (depth first).
  static std::string ParentOf(const TEditorState& AState, const std::string& AName) {
    std::vector<std::string> path;  // the names down to the current level
    for (const auto& view : AState.Of("view")) {
      if (view.size() < 2) continue;
      const size_t level = static_cast<size_t>(std::stoi(view[0]));
      path.resize(level);
      if (view[1] == AName) return level > 0 ? path[level - 1] : std::string();
      path.push_back(view[1]);
    }
    return {};
  }
  // Whether the saved project holds AChild inside AContainer (whose children close before it does).
  static bool SavedInside(const fs::path& AProject, const std::string& AChild, const std::string& AContainer) {
    const auto xml = ArchiveEntry(AProject, "views/main_player.xml");
    if (!xml) return false;
    const size_t open = xml->find("name=\"" + AContainer + "\"");
    const size_t close = xml->find("</", open);
    const size_t child = xml->find("name=\"" + AChild + "\"");
    return open != std::string::npos && child != std::string::npos && open < child && child < close;
  }
};

// Del on a container's row (a container of the user's own, with two labels): one step named after
// the container, the container and its labels gone; Ctrl+Z brings them back whole: the same views
// in the same order and places, the same rows.
TEST_F(StructureEditsFlow, AContainerDeletedWithItsChildrenAndBroughtBack) {
  const fs::path project = Project("designer.tvsk");
  const std::string box = "id/custom:e2e.box";
  TEditorState state;
  Step("the project open on the player's screen, e2e.label clicked (its rows show)");
  const Window window = OpenOnThePlayer(project, state);
  ASSERT_NE(window, 0u);
  FDriver.Click(Center(state.ViewRect("e2e.label")));
  state = State(window);
  ASSERT_EQ(FocusedRow(state), "e2e.label");
  const size_t steps = state.UndoSteps().size();

  Step("e2e.box's row clicked, its labels' rows shown (Right), Del");
  const TRect row = ShowRow(window, state, "e2e.box");
  ASSERT_FALSE(row.IsEmpty()) << "e2e.box's row is not shown";
  FDriver.Click(TPoint(row.Left + row.Width() / 3, Center(row).Y));
  FDriver.Key(XK_Right);
  state = State(window);
  ASSERT_EQ(state.Selected(), box);
  const auto views = state.Of("view");
  const auto rows = SubtreeRows(state, "e2e.box");
  ASSERT_EQ(Subtree(state, box).size(), 3u) << "the container and its two labels";
  ASSERT_EQ(rows.size(), 3u) << "the container's row and its labels' rows";
  FDriver.Key(XK_Delete);
  ASSERT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& ATitle) { return ATitle == EditorTitle(project.string()) + "*"; }))
      << "Del changed nothing";
  state = State(window);
  ASSERT_EQ(state.UndoSteps().size(), steps + 1) << "the delete is not one step of the history";
  EXPECT_EQ(state.UndoSteps().back(), "Delete the \"e2e.box\"");
  EXPECT_TRUE(Subtree(state, box).empty()) << "the container stayed";
  EXPECT_TRUE(SubtreeRows(state, "e2e.box").empty()) << "the container's row stayed";
  EXPECT_EQ(state.Of("view").size(), views.size() - 3) << "more than the container and its labels went";

  Step("Ctrl+Z");
  FDriver.Key(XK_z, TXDriver::kControl);
  state = State(window);
  EXPECT_EQ(state.UndoSteps().size(), steps);
  EXPECT_EQ(state.Of("view"), views) << "the views did not come back as they were";
  EXPECT_EQ(SubtreeRows(state, "e2e.box"), rows) << "the rows did not come back as they were";
}

// e2e.label's row dropped on e2e.container's row: the label moves into the container (one step);
// saved, it is nested. The save adds its own step (the view written into the files): Ctrl+Z twice
// takes the save's step and then the move back, and saved again, the label is not nested.
TEST_F(StructureEditsFlow, ARowDraggedOntoAContainerNestsItAndCtrlZTakesItOut) {
  const fs::path project = Project("designer.tvsk");
  TEditorState state;
  Step("the project open on the player's screen");
  const Window window = OpenOnThePlayer(project, state);
  ASSERT_NE(window, 0u);
  ASSERT_EQ(ParentOf(state, "e2e.label"), "main_player");
  const size_t steps = state.UndoSteps().size();

  Step("e2e.label clicked on the desktop (its row shows), then dragged onto e2e.container's row, right of its text");
  FDriver.Click(Center(state.ViewRect("e2e.label")));
  state = State(window);
  ASSERT_EQ(FocusedRow(state), "e2e.label");
  // The container's row scrolled into view brings the label's, just above it.
  const TRect onto = ShowRow(window, state, "e2e.container");
  const TRect from = RowRect(state, "e2e.label");
  ASSERT_TRUE(Inside(from, ControlRect(state, "tlStructure"))) << "the label's row is not shown whole";
  // A row takes a dragged row into itself right of the end of its text; over the text the drop goes
  // before or after it (and before the container, where the label already is, is no move at all).
  const TPoint target(onto.Right - 4, Center(onto).Y);
  FDriver.Drag(TPoint(from.Left + from.Width() / 3, Center(from).Y), target, 16, [&] {
    // A user's hand rests over the row a moment: a few more moves there.
    for (int32_t i = 1; i <= 4; ++i) FDriver.MoveTo(TPoint(target.X + i % 2, target.Y));
    const auto drop = StateWhen(window, [](const TEditorState& AState) {
                        return !AState.Of("structure-drop").empty();
                      }).Of("structure-drop");
    EXPECT_FALSE(drop.empty()) << "no row under the drag takes it";
  });
  // The drop ends the drag's loop, where the state is answered as soon as asked: the project's title
  // marked changed tells that the drop has been made.
  EXPECT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& ATitle) { return ATitle == EditorTitle(project.string()) + "*"; }))
      << "the drop changed nothing";
  state = State(window);
  EXPECT_EQ(ParentOf(state, "e2e.label"), "e2e.container") << "the row did not go into the container";
  EXPECT_EQ(state.UndoSteps().size(), steps + 1) << "the drop is not one step";

  Step("Ctrl+S");
  FDriver.Key(XK_s, TXDriver::kControl);
  ASSERT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& ATitle) { return ATitle == EditorTitle(project.string()); }));
  EXPECT_TRUE(SavedInside(project, "e2e.label", "e2e.container")) << "the saved project does not nest the label";

  Step("Ctrl+Z twice (the save's step, then the move), Ctrl+S");
  FDriver.Key(XK_z, TXDriver::kControl);
  state = State(window);
  EXPECT_EQ(state.RedoSteps(), std::vector<std::string>{"Save View"}) << "the first Ctrl+Z is not the save's step";
  EXPECT_EQ(ParentOf(state, "e2e.label"), "e2e.container") << "undoing the save moved the label";
  FDriver.Key(XK_z, TXDriver::kControl);
  state = State(window);
  EXPECT_EQ(ParentOf(state, "e2e.label"), "main_player") << "undo left the label in the container";
  FDriver.Key(XK_s, TXDriver::kControl);
  ASSERT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& ATitle) { return ATitle == EditorTitle(project.string()); }));
  EXPECT_FALSE(SavedInside(project, "e2e.label", "e2e.container")) << "the saved project still nests the label";
  EXPECT_TRUE(ArchiveEntry(project, "views/main_player.xml")->find("name=\"e2e.label\"") != std::string::npos);
}

}  // namespace
}  // namespace e2e
