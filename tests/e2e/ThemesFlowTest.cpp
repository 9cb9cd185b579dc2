// The skin's themes from the tool bar's Themes button: the other theme's colours on the device, one
// step of the history, and back with Ctrl+Z.

#include <gtest/gtest.h>

#include <string>

#include "EditorFlow.h"

namespace e2e {
namespace {

using ThemesFlow = TEditorFlow;

// The fixture's default theme paints the status bar red, its "Night" theme blue.
constexpr uint32_t kDefaultStatusBar = 0xFFC82828u;
constexpr uint32_t kNightStatusBar = 0xFF2850C8u;

// Each check compares with figures taken before the switch: the number of undo steps, the
// desktop's rectangle and the count of red pixels. The order therefore matters: measure, switch,
// then undo.
TEST_F(ThemesFlow, TheOtherThemeFromTheThemesButtonThenCtrlZ) {
  const fs::path project = Project("designer.tvsk");
  Step("a start on the project");
  ASSERT_TRUE(Start({project.string()}));
  const Window window = WaitForEditor(EditorTitle(project.string()));
  ASSERT_NE(window, 0u);
  TEditorState state = State(window);
  const TRect desktop = ControlRect(state, "DesignDesktop");
  const size_t steps = state.UndoSteps().size();
  TScreenshot shot = Screenshot(Folder(), "1-default");
  const int64_t red = PixelsOf(shot, desktop, kDefaultStatusBar);
  // More than half the desktop's width in red pixels shows that a bar is painted, not a few stray
  // dots. The exact count is kept, since the later checks expect the same number again.
  ASSERT_GT(red, desktop.Width() / 2) << "no status bar in the default theme's colour";
  EXPECT_EQ(PixelsOf(shot, desktop, kNightStatusBar), 0);

  Step("a click on the Themes button: its menu lists both themes, the default one checked");
  // The state returned here holds the menu's rows, and ChooseFromMenu needs it below.
  state = OpenMenu(window, Center(ControlRect(state, "btnThemes")), "Night");
  const auto defaultRow = state.Find("menu", 1, "Default (default)");
  ASSERT_TRUE(defaultRow && defaultRow->size() > 2) << "the menu has no row for the default theme";
  EXPECT_EQ((*defaultRow)[2], "1") << "the theme shown is not checked";
  EXPECT_EQ(state.Find("menu", 1, "Night")->at(2), "0");

  Step("a click on \"Night\"");
  ASSERT_TRUE(ChooseFromMenu(window, state, "Night")) << "the menu stayed open";
  state = StateWhen(window, [&](const TEditorState& AState) { return AState.UndoSteps().size() == steps + 1; });
  ASSERT_EQ(state.UndoSteps().size(), steps + 1) << "the theme's switch is not one step";
  shot = Screenshot(Folder(), "2-night");
  EXPECT_EQ(PixelsOf(shot, desktop, kDefaultStatusBar), 0) << "the default theme's status bar stayed";
  // The same rectangle and an equal count mean that only the bar's colour changed, not its size or
  // place.
  EXPECT_EQ(PixelsOf(shot, desktop, kNightStatusBar), red) << "the status bar is not in the other theme's colour";

  Step("Ctrl+Z");
  // No click goes to the window first, so this also shows that the keyboard works there again
  // after the menu.
  FDriver.Key(XK_z, TXDriver::kControl);
  state = StateWhen(window, [&](const TEditorState& AState) { return AState.UndoSteps().size() == steps; });
  EXPECT_EQ(state.UndoSteps().size(), steps) << "Ctrl+Z after the menu did not undo the switch";
  shot = Screenshot(Folder(), "3-undone");
  EXPECT_EQ(PixelsOf(shot, desktop, kDefaultStatusBar), red) << "undo did not bring the default theme back";
  EXPECT_EQ(PixelsOf(shot, desktop, kNightStatusBar), 0);
}

}  // namespace
}  // namespace e2e
