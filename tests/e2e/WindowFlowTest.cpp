// The window as the user arranges and sees it: the zoom and the panels kept from one run to the
// next, and its layout and colours at 96 and 144 DPI, in the day and the night skin.

#include <gtest/gtest.h>

#include <string>

#include "EditorFlow.h"
// Last: Xlib's macros.
#include "Support/XftDpi.h"

namespace e2e {
namespace {

class WindowFlow : public TEditorFlow {
 protected:
  // The tool bar's free end, right of the palette: the tool bar's own colour shows there.
  static TRect ToolbarsFreeEnd(const TEditorState& AState) {
    const TRect toolbar = ControlRect(AState, "pnlToolbar");
    return TRect(ControlRect(AState, "cbComponents").Right + 2, toolbar.Top + 2, toolbar.Right - 2, toolbar.Bottom - 2);
  }

  // A first start (its zoom chosen to show the device whole, below 100 %), zoomed in by three
  // Ctrl+wheel notches over the desktop; 0 when it did not show.
  Window StartZoomedOut(TEditorState& AState) {
    Step("a first start, Ctrl+wheel up three notches over the desktop");
    if (!Start()) return 0;
    const Window window = WaitForEditor(EditorTitle("NewProject"));
    if (window == 0) return 0;
    AState = State(window);
    const int32_t first = std::stoi(AState.Value("zoom"));
    EXPECT_LT(first, 100) << "the first start did not choose a zoom that shows the device";
    FDriver.Wheel(Center(ControlRect(AState, "DesignDesktop")), 3, TXDriver::kControl);
    AState = State(window);
    FZoomedOut = std::to_string(first + 15);
    EXPECT_EQ(AState.Value("zoom"), FZoomedOut);
    return window;
  }

  // Alt+F4, then a start again: the zoom kept, History still hidden and Structure shown. 0 when
  // the program did not quit or did not show again.
  Window RestartZoomedOutWithoutHistory(Window AWindow, TEditorState& AState) {
    Step("Alt+F4, a start again");
    if (!Quit(AWindow)) return 0;
    EXPECT_EQ(IniValues(Settings())["Desktop/Zoom"], FZoomedOut);
    if (!Start()) return 0;
    const Window window = WaitForEditor(EditorTitle("NewProject"));
    if (window == 0) return 0;
    AState = State(window);
    EXPECT_EQ(AState.Value("zoom"), FZoomedOut) << "the zoom was not kept";
    EXPECT_EQ(AState.Find("panel", 0, "dpHistory")->at(1), "0") << "the hidden panel came back";
    EXPECT_EQ(AState.Find("panel", 0, "dpStructure")->at(1), "1");
    return window;
  }

  // The zoom StartZoomedOut left.
  std::string FZoomedOut;
};

// Ctrl+wheel zooms the desktop; the History panel closed by its button; both as they were after a
// restart.
TEST_F(WindowFlow, TheZoomAndAClosedPanelAreKeptForTheNextStart) {
  TEditorState state;
  const Window window = StartZoomedOut(state);
  ASSERT_NE(window, 0u);

  Step("the History panel's close button");
  const auto history = state.Find("panel", 0, "dpHistory");
  ASSERT_TRUE(history && history->size() > 2 && (*history)[1] == "1") << "no History panel shown";
  FDriver.Click(Center(TEditorState::Rect((*history)[2])));
  state = State(window);
  EXPECT_EQ(state.Find("panel", 0, "dpHistory")->at(1), "0") << "the close button left the panel";
  EXPECT_NE(RestartZoomedOutWithoutHistory(window, state), 0u);
}

// Flow 12 through the menus: Ctrl+wheel zooms the desktop; night mode "on" chosen from the menu
// bar's night-mode menu darkens the window at once; History hidden through the Windows menu; all
// three as they were after a restart.
TEST_F(WindowFlow, TheZoomNightModeAndAPanelHiddenFromTheMenusAreKeptForTheNextStart) {
  TEditorState state;
  Window window = StartZoomedOut(state);
  ASSERT_NE(window, 0u);
  const TRect free = ToolbarsFreeEnd(state);
  const int64_t area = int64_t{free.Width()} * free.Height();
  EXPECT_GT(PixelsOf(Screenshot(Folder(), "1-day"), free, 0xFFFFFFFFu), area * 9 / 10) << "not day to begin with";

  Step("the menu bar's night-mode menu, \"Night mode: on\"");
  state = OpenMenu(window, Center(MenuBarItem(state, "siNightMode")), "Night mode: on");
  ASSERT_EQ(state.Find("menu", 1, "Night mode: follow the system")->at(2), "1") << "the first start's setting is not checked";
  ASSERT_TRUE(ChooseFromMenu(window, state, "Night mode: on")) << "the menu stayed open";
  TScreenshot shot = Screenshot(Folder(), "2-night");
  EXPECT_GT(PixelsOf(shot, free, 0xFF262626u), area * 9 / 10) << "the tool bar is not dark: mostly " << std::hex
                                                               << MostCommonColour(shot, free);

  Step("the Windows menu, History");
  state = OpenMenu(window, Center(MenuBarItem(state, "bsiWindows")), "History");
  EXPECT_EQ(state.Find("menu", 1, "History")->at(2), "1") << "History is shown but not checked";
  ASSERT_TRUE(ChooseFromMenu(window, state, "History")) << "the menu stayed open";
  EXPECT_EQ(state.Find("panel", 0, "dpHistory")->at(1), "0") << "the menu left the History panel";

  window = RestartZoomedOutWithoutHistory(window, state);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(IniValues(Settings())["General/NightMode"], "2");
  shot = Screenshot(Folder(), "3-restarted");
  EXPECT_GT(PixelsOf(shot, free, 0xFF262626u), area * 9 / 10) << "night mode was not kept: mostly " << std::hex
                                                               << MostCommonColour(shot, free);
}

// At 96 and 144 DPI, day and night: the tool bar 58 pixels high at 96 DPI, scaled by the DPI, the
// side columns 220 wide at 96 DPI and alike, at 144 DPI no wider than that scaled (on this
// 1280-pixel screen they give way to what the centre's bars need); the tool bar white by day and
// FF262626 by night; the device frame FF222222 by day and black by night, round the screen's view.
TEST_F(WindowFlow, TheWindowsLayoutAndColoursAt96And144DpiByDayAndNight) {
  for (const int32_t dpi : {96, 144})
    for (const bool night : {false, true}) {
      const std::string name = std::to_string(dpi) + (night ? "-night" : "-day");
      SCOPED_TRACE(name);
      Step("a start at " + name);
      const TXftDpi resources(FDriver.Dpy(), dpi);
      WriteSettings("", night ? "NightMode=2\r\n" : "");
      ASSERT_TRUE(Start());
      const Window window = WaitForEditor(EditorTitle("NewProject"));
      ASSERT_NE(window, 0u);
      const TEditorState state = State(window);
      const auto scaled = [dpi](int32_t AValue) { return AValue * dpi / 96; };
      const TRect toolbar = ControlRect(state, "pnlToolbar");
      EXPECT_EQ(toolbar.Height(), scaled(58));
      const int32_t side = ControlRect(state, "dpStructure").Width();
      if (dpi == 96)
        EXPECT_EQ(side, 220);
      else
        EXPECT_LE(side, scaled(220));
      EXPECT_EQ(ControlRect(state, "dpObjectInspector").Width(), side);
      EXPECT_NEAR(ControlRect(state, "dpHistory").Width(), side, 1);

      const TScreenshot shot = Screenshot(Folder(), name);
      const TRect free = ToolbarsFreeEnd(state);
      EXPECT_GT(PixelsOf(shot, free, night ? 0xFF262626u : 0xFFFFFFFFu), free.Width() * free.Height() * 9 / 10)
          << "the tool bar's colour: mostly " << std::hex << MostCommonColour(shot, free);
      // The frame round the screen's view, on the desktop.
      const TRect desktop = ControlRect(state, "DesignDesktop");
      const auto root = state.Find("view", 0, "0");
      ASSERT_TRUE(root && root->size() > 3);
      const TRect view = TEditorState::Rect((*root)[3]);
      ASSERT_FALSE(view.IsEmpty());
      EXPECT_GT(view.Left, desktop.Left) << "the view is not inside the desktop";
      EXPECT_GT(view.Top, desktop.Top) << "the view is not inside the desktop";
      const TRect leftOfView(desktop.Left, std::max(view.Top, desktop.Top), view.Left, std::min(view.Bottom, desktop.Bottom));
      EXPECT_GT(PixelsOf(shot, leftOfView, night ? 0xFF000000u : 0xFF222222u), leftOfView.Height())
          << "no device frame left of the view: mostly " << std::hex << MostCommonColour(shot, leftOfView);
      ASSERT_TRUE(Quit(window));
    }
}

}  // namespace
}  // namespace e2e
