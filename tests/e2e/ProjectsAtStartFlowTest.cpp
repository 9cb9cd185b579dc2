// The projects a start opens, and projects that must not open: the program started as a user
// starts it, watched through its windows' titles, its settings file and the project files.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "EditorFlow.h"

namespace e2e {
namespace {

const std::string kTemplateTitle = EditorTitle("NewProject");

using ProjectsFlow = TEditorFlow;

TEST_F(ProjectsFlow, AStartOpensTheCommandLinesProjectElseTheLastOneElseTheTemplate) {
  const fs::path last = Project("designer.tvsk");
  fs::copy_file(last, Folder() / "other.tvsk");
  const fs::path other = Folder() / "other.tvsk";

  Step("a first start, without a last project");
  ASSERT_TRUE(Start());
  Window window = WaitForEditor(kTemplateTitle);
  ASSERT_NE(window, 0u) << "no window titled \"" << kTemplateTitle << "\"";
  ASSERT_TRUE(Quit(window));
  EXPECT_EQ(IniValues(Settings())["General/LastProject"], "");

  Step("a start with a last project");
  WriteSettings(last.string());
  ASSERT_TRUE(Start());
  window = WaitForEditor(EditorTitle(last.string()));
  ASSERT_NE(window, 0u) << "the last project did not open";
  ASSERT_TRUE(Quit(window));
  EXPECT_EQ(IniValues(Settings())["General/LastProject"], last.string());
  EXPECT_EQ(RecentProjects(), std::vector<std::string>{}) << "the last project is not made recent by a start";

  Step("a start with a project on the command line and a last project");
  ASSERT_TRUE(Start({other.string()}));
  window = WaitForEditor(EditorTitle(other.string()));
  ASSERT_NE(window, 0u) << "the command line's project did not open";
  ASSERT_TRUE(Quit(window));
  EXPECT_EQ(RecentProjects(), std::vector<std::string>{other.string()});
}

// A last project that cannot open gives the template, and is not tried again at the next start.
TEST_F(ProjectsFlow, ALastProjectGoneOrCorruptGivesTheTemplate) {
  Step("a start whose last project is gone");
  WriteSettings((Folder() / "gone.tvsk").string());
  ASSERT_TRUE(Start());
  Window window = WaitForEditor(kTemplateTitle);
  ASSERT_NE(window, 0u) << "no template in place of a missing last project";
  ASSERT_TRUE(Quit(window));

  Step("a start whose last project is corrupt");
  const fs::path corrupt = Project("truncated.tvsk");
  const std::string bytes = FileBytes(corrupt);
  WriteSettings(corrupt.string());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(AnswerErrorBox());
  window = WaitForEditor(kTemplateTitle);
  ASSERT_NE(window, 0u) << "no template in place of a corrupt last project";
  ASSERT_TRUE(Quit(window));
  EXPECT_EQ(FileBytes(corrupt), bytes) << "the corrupt project was written to";
  EXPECT_EQ(IniValues(Settings())["General/LastProject"], "") << "a corrupt last project is tried again next time";
}

// Each hostile project: an error box, the template in its place, the file untouched and not made
// recent, and a save of the template asks for a name. A project with an XML syntax error opens,
// with a message.
TEST_F(ProjectsFlow, HostileProjectsLeaveTheTemplateAndTheirFilesUntouched) {
  for (const char* name : {"truncated.tvsk", "dot-dot.tvsk", "bomb.tvsk"}) {
    Step(std::string("opening ") + name);
    const fs::path project = Project(name);
    const std::string bytes = FileBytes(project);
    ASSERT_TRUE(Start({project.string()}));
    ASSERT_TRUE(AnswerErrorBox());
    Window window = WaitForEditor(kTemplateTitle);
    ASSERT_NE(window, 0u) << "no template in place of " << name;

    Step(std::string("Ctrl+S after ") + name);
    ASSERT_TRUE(FDriver.Activate(window));
    FDriver.Key(XK_s, TXDriver::kControl);
    const Window chooser = FDriver.WaitForWindow([](const std::string& ATitle) { return ATitle.rfind(kProduct, 0) != 0; },
                                                 {}, true);
    ASSERT_NE(chooser, 0u) << "Ctrl+S on the template asked for no name";
    ASSERT_TRUE(FDriver.Activate(chooser));
    FDriver.Key(XK_Escape);
    ASSERT_TRUE(FDriver.WaitUntilGone(chooser));
    ASSERT_TRUE(Quit(window));
    EXPECT_EQ(FileBytes(project), bytes) << name << " was written to";
    EXPECT_EQ(RecentProjects(), std::vector<std::string>{}) << name << " was made recent";
  }

  Step("opening syntax-error.tvsk");
  const fs::path project = Project("syntax-error.tvsk");
  ASSERT_TRUE(Start({project.string()}));
  ASSERT_TRUE(AnswerErrorBox()) << "no message naming the entry read past its error";
  const Window window = WaitForEditor(EditorTitle(project.string()));
  ASSERT_NE(window, 0u) << "the project with a syntax error did not open";
  ASSERT_TRUE(Quit(window));
}

}  // namespace
}  // namespace e2e
