// Edits made with the mouse on the design desktop: a drag of the selection frame that the user takes
// back before releasing the button, a view made from the component palette, and their undo.

#include <gtest/gtest.h>

#include <string>

#include "EditorFlow.h"

namespace e2e {
namespace {

class DesktopEditsFlow : public TEditorFlow {
 protected:
  // The fixture project open, the player's screen shown at 50 %, AName selected by a click on it.
  Window OpenAndSelect(const std::string& AName, TEditorState& AState) {
    const fs::path project = Project("designer.tvsk");
    FTitle = EditorTitle(project.string());
    if (!Start({project.string()})) return 0;
    const Window window = WaitForEditor(FTitle);
    if (!window) return 0;
    AState = State(window);
    FDriver.Wheel(Center(ControlRect(AState, "DesignDesktop")), -10, TXDriver::kControl);
    ShowSecondScreen(window, AState);
    // Right of the view's middle, away from the children a container holds at its left.
    const TRect view = AState.ViewRect(AName);
    FDriver.Click(TPoint(view.Right - 4, Center(view).Y));
    AState = State(window);
    return AState.Selected() == AName ? window : 0;
  }

  std::string FTitle;
};

// Escape before the release puts the view back and leaves no step; Ctrl+Z before the release does
// nothing (it would undo under the drag's open step), and the drag ends as one step.
TEST_F(DesktopEditsFlow, ADragTakenBackWithEscapeLeavesNothingAndCtrlZWaitsForTheRelease) {
  TEditorState state;
  Step("the project open, e2e.label selected");
  const Window window = OpenAndSelect("e2e.label", state);
  ASSERT_NE(window, 0u) << "e2e.label could not be selected";
  const TRect placed = state.ViewRect("e2e.label");
  const size_t steps = state.UndoSteps().size();

  Step("the frame dragged by (30, 20), Escape before the release");
  auto grip = FrameGrip(state);
  ASSERT_TRUE(grip);
  FDriver.Drag(*grip, TPoint(grip->X + 30, grip->Y + 20), 8, [&] {
    EXPECT_NE(Text(State(window).ViewRect("e2e.label")), Text(placed)) << "the view did not follow the drag";
    FDriver.Key(XK_Escape);
  });
  state = State(window);
  EXPECT_EQ(Text(state.ViewRect("e2e.label")), Text(placed)) << "Escape did not put the view back";
  EXPECT_EQ(state.UndoSteps().size(), steps) << "a drag taken back left a step";
  EXPECT_EQ(state.Value("modified"), "0");

  Step("a key step (Right), then the frame dragged by (30, 20) with Ctrl+Z before the release");
  FDriver.Key(XK_Right);
  state = State(window);
  ASSERT_EQ(state.UndoSteps().size(), steps + 1) << "Right made no step";
  const TRect stepped = state.ViewRect("e2e.label");
  // From the frame's other grip, far from the first press: two presses close together are a double
  // click.
  grip = FrameGrip(state, 1);
  ASSERT_TRUE(grip);
  FDriver.Drag(*grip, TPoint(grip->X + 30, grip->Y + 20), 8, [&] {
    const TEditorState mid = State(window);
    EXPECT_NE(Text(mid.ViewRect("e2e.label")), Text(stepped)) << "the view did not follow the drag";
    FDriver.Key(XK_z, TXDriver::kControl);
    const TEditorState after = State(window);
    EXPECT_EQ(after.RedoSteps().size(), 0u) << "Ctrl+Z mid-drag undid a step";
  });
  state = State(window);
  EXPECT_EQ(state.UndoSteps().size(), steps + 2) << "Ctrl+Z mid-drag undid a step, or the drag made none";
  EXPECT_EQ(state.RedoSteps().size(), 0u) << "Ctrl+Z mid-drag undid a step";
  const TRect dragged = state.ViewRect("e2e.label");
  EXPECT_NEAR(dragged.Left - stepped.Left, 30, 2) << Text(stepped) << " became " << Text(dragged);
  EXPECT_NEAR(dragged.Top - stepped.Top, 20, 2) << Text(stepped) << " became " << Text(dragged);
}

// The palette's label entry, then a click in e2e.container: an 80 x 80 label inside it, one step;
// Ctrl+Z takes it away.
TEST_F(DesktopEditsFlow, ALabelMadeFromThePaletteInAContainerAndUndone) {
  TEditorState state;
  Step("the project open, e2e.container selected");
  const Window window = OpenAndSelect("e2e.container", state);
  ASSERT_NE(window, 0u) << "e2e.container could not be selected";
  const size_t steps = state.UndoSteps().size();
  const size_t views = state.Of("view").size();
  const TRect container = state.ViewRect("e2e.container");
  const TRect second = state.ViewRect("e2e.container.second");

  Step("the palette's label entry, then a click in e2e.container right of its labels");
  const auto entry = state.Find("palette", 0, "TKVXSkinnedLabel");
  ASSERT_TRUE(entry && entry->size() > 1) << "no label entry in the palette";
  FDriver.Click(Center(TEditorState::Rect((*entry)[1])));
  state = State(window);
  ASSERT_EQ(state.Find("palette", 0, "TKVXSkinnedLabel")->at(2), "1") << "the click did not choose the palette's entry";
  FDriver.Click(TPoint((second.Right + container.Right) / 2, Center(container).Y));
  state = State(window);
  EXPECT_EQ(state.UndoSteps().size(), steps + 1) << "making the view is not one step";
  ASSERT_EQ(state.Of("view").size(), views + 1) << "no view made";
  const auto made = state.Find("view", 1, state.Selected());
  ASSERT_TRUE(made) << "the view made is not selected";
  EXPECT_EQ((*made)[0], "3") << "the view was not made inside e2e.container";
  EXPECT_EQ((*made)[2], "TKVXSkinnedLabel");
  // 80 x 80 in the skin's units: as wide as tall on the screen, and wider than the fixture's labels
  // are tall (32).
  const TRect rect = TEditorState::Rect((*made)[3]);
  EXPECT_NEAR(rect.Width(), rect.Height(), 1) << Text(rect);
  EXPECT_NEAR(rect.Width(), state.ViewRect("e2e.container.first").Height() * 80 / 32, 2) << Text(rect);

  Step("Ctrl+Z");
  FDriver.Key(XK_z, TXDriver::kControl);
  state = State(window);
  EXPECT_EQ(state.Of("view").size(), views) << "undo left the view";
  EXPECT_EQ(state.UndoSteps().size(), steps);
}

}  // namespace
}  // namespace e2e
