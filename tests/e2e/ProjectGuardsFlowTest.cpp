// What stands between the user and lost work: closing the window or opening another project while
// the open one is edited asks first, and every way of saying no keeps the project as it was.

#include <gtest/gtest.h>

#include <string>

#include "EditorFlow.h"

namespace e2e {
namespace {

using ProjectGuardsFlow = TEditorFlow;

// Close an edited project: Cancel keeps it; No ends the program without writing. An untitled edited
// project: Yes asks for a name, and Escape in that dialog keeps the program running.
TEST_F(ProjectGuardsFlow, ClosingAnEditedProjectAsksAndOnlyNoDropsTheEdit) {
  const fs::path project = Project("designer.tvsk");
  const std::string bytes = FileBytes(project);
  const std::string title = EditorTitle(project.string());

  Step("a start on the project, a view moved by a key");
  ASSERT_TRUE(Start({project.string()}));
  const Window window = WaitForEditor(title);
  ASSERT_NE(window, 0u);
  TEditorState state = State(window);
  ASSERT_FALSE(EditAView(window, state, title).empty()) << "no edit made";

  Step("Alt+F4, Cancel");
  ASSERT_TRUE(FDriver.CloseByWindowManager(window));
  Window box = WaitForQuestion();
  ASSERT_NE(box, 0u) << "closing an edited project asked nothing";
  FDriver.Key(XK_Escape);
  ASSERT_TRUE(FDriver.WaitUntilGone(box));
  ASSERT_TRUE(Running(window)) << "Cancel did not keep the program";
  EXPECT_EQ(FDriver.Title(window).value_or(""), title + "*") << "Cancel lost the edit";

  Step("Alt+F4, No");
  ASSERT_TRUE(FDriver.CloseByWindowManager(window));
  box = WaitForQuestion();
  ASSERT_NE(box, 0u);
  FDriver.Key(XK_n, TXDriver::kAlt);
  ASSERT_TRUE(WaitForExit()) << "No did not end the program";
  EXPECT_EQ(FileBytes(project), bytes) << "No wrote the project";

  Step("a start on the template, a view moved by a key");
  WriteSettings("");
  ASSERT_TRUE(Start());
  const std::string untitled = EditorTitle("NewProject");
  const Window again = WaitForEditor(untitled);
  ASSERT_NE(again, 0u);
  state = State(again);
  ASSERT_FALSE(EditAView(again, state, untitled).empty()) << "no edit made";

  Step("Alt+F4, Yes, Escape in the file chooser");
  ASSERT_TRUE(FDriver.CloseByWindowManager(again));
  box = WaitForQuestion();
  ASSERT_NE(box, 0u);
  FDriver.Key(XK_y, TXDriver::kAlt);
  const Window chooser = FDriver.WaitForWindow([](const std::string& ATitle) { return ATitle.rfind(kProduct, 0) != 0; }, {}, true);
  ASSERT_NE(chooser, 0u) << "Yes on an untitled project asked for no name";
  ASSERT_TRUE(FDriver.Activate(chooser));
  FDriver.Key(XK_Escape);
  ASSERT_TRUE(FDriver.WaitUntilGone(chooser));
  ASSERT_TRUE(Running(again)) << "a Save As cancelled still closed the program";
  EXPECT_EQ(FDriver.Title(again).value_or(""), untitled + "*");
}

// An edited project, then Ctrl+O and Cancel; then File, Recent Projects, an entry and Cancel: the
// project stays, still edited, and no file dialog shows.
TEST_F(ProjectGuardsFlow, OpeningAnotherProjectOverAnEditedOneAsksAndCancelKeepsIt) {
  const fs::path project = Project("designer.tvsk");
  fs::copy_file(project, Folder() / "other.tvsk");
  const std::string title = EditorTitle(project.string());
  WriteSettings(project.string(), "[RecentProjects]\r\n" + (Folder() / "other.tvsk").string() + "\r\n");

  Step("a start on the last project, a view moved by a key");
  ASSERT_TRUE(Start());
  const Window window = WaitForEditor(title);
  ASSERT_NE(window, 0u);
  TEditorState state = State(window);
  const std::string edited = EditAView(window, state, title);
  ASSERT_FALSE(edited.empty()) << "no edit made";
  const TRect moved = state.ViewRect(edited);

  Step("Ctrl+O, Cancel");
  FDriver.Key(XK_o, TXDriver::kControl);
  Window box = WaitForQuestion();
  ASSERT_NE(box, 0u) << "Ctrl+O over an edited project asked nothing";
  FDriver.Key(XK_Escape);
  ASSERT_TRUE(FDriver.WaitUntilGone(box));
  state = State(window);
  EXPECT_EQ(state.Value("title"), title + "*");
  EXPECT_EQ(Text(state.ViewRect(edited)), Text(moved)) << "the edit did not stay";

  Step("Alt+F, Up to Recent Projects, Right, Enter on its entry, Cancel");
  ASSERT_TRUE(FDriver.Activate(window));
  FDriver.Key(XK_f, TXDriver::kAlt);
  FDriver.Key(XK_Up);
  FDriver.Key(XK_Up);
  FDriver.Key(XK_Right);
  Screenshot(Folder(), "recent-projects");
  FDriver.Key(XK_Return);
  box = WaitForQuestion();
  ASSERT_NE(box, 0u) << "a recent project over an edited one asked nothing";
  FDriver.Key(XK_Escape);
  ASSERT_TRUE(FDriver.WaitUntilGone(box));
  state = State(window);
  EXPECT_EQ(state.Value("title"), title + "*") << "the project did not stay";
  EXPECT_EQ(Text(state.ViewRect(edited)), Text(moved)) << "the edit did not stay";
}

}  // namespace
}  // namespace e2e
