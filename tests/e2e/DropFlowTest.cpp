// Files dropped on the design desktop by another program (an XDND source of the tests' own): the
// first project among them opens; files of other kinds are left alone.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "EditorFlow.h"
// Last: Xlib's macros.
#include "Support/SelectionPeer.h"

namespace e2e {
namespace {

using DropFlow = TEditorFlow;

TEST_F(DropFlow, AProjectDroppedWithATextFileOpensATextFileAloneDoesNothing) {
  const fs::path project = Project("designer.tvsk");
  const fs::path notes = Folder() / "notes.txt";
  std::ofstream(notes) << "not a project\n";
  const std::string untitled = EditorTitle("NewProject");

  Step("a first start");
  ASSERT_TRUE(Start());
  const Window window = WaitForEditor(untitled);
  ASSERT_NE(window, 0u);
  TEditorState state = State(window);
  const TPoint desktop = Center(ControlRect(state, "DesignDesktop"));

  Step("a text file and the project dropped on the desktop");
  TPeer peer;
  const TPeer::TDrop both =
      peer.DragAndDrop(desktop, {"text/uri-list"}, "file://" + notes.string() + "\r\nfile://" + project.string() + "\r\n");
  EXPECT_TRUE(both.Finished) << "the desktop refused the drop";
  ASSERT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& ATitle) { return ATitle == EditorTitle(project.string()); }))
      << "the dropped project did not open";

  Step("the text file alone dropped on the desktop");
  peer.DragAndDrop(desktop, {"text/uri-list"}, "file://" + notes.string() + "\r\n");
  state = State(window);
  EXPECT_EQ(state.Value("title"), EditorTitle(project.string())) << "a text file dropped alone changed the project";
  EXPECT_EQ(state.Value("modified"), "0");
}

}  // namespace
}  // namespace e2e
