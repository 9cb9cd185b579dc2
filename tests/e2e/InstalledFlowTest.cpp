// The installed program (the install step's tree, which ctest's fixture "installed_tree" makes once
// a run) started as a desktop starts it, with a home and XDG folders of the flow's own: it finds its
// data in <prefix>/share, keeps its settings in the user's configuration folder and never beside
// itself, and says once when that folder cannot be written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "EditorFlow.h"

namespace e2e {
namespace {

class InstalledFlow : public TEditorFlow {
 protected:
  void SetUp() override {
    TEditorFlow::SetUp();
    if (!fs::exists(Installed()))
      GTEST_SKIP() << "no installed program at " << Installed() << ": ctest's fixture install_tree makes it";
    fs::create_directories(Folder() / "home");
    RunInstead(Installed(), {"HOME=" + (Folder() / "home").string(), "XDG_CONFIG_HOME=" + Config().string(),
                             "XDG_CACHE_HOME=" + (Folder() / "cache").string()});
  }
  static fs::path Installed() { return fs::path(INSTALL_ROOT) / "usr/bin/tavu-skin-editor"; }
  fs::path Config() const { return Folder() / "config"; }
  fs::path UserFolder() const { return Config() / "tavu-skin-editor"; }
  fs::path UserSettings() const { return UserFolder() / "tavu-skin-editor.ini"; }

  // A first start asks for the language: the one there is, taken with Enter.
  testing::AssertionResult ChooseTheLanguage() {
    const Window dialog = FDriver.WaitForTitle("Select Language");
    if (!dialog) return testing::AssertionFailure() << "no language asked for";
    if (!FDriver.Activate(dialog)) return testing::AssertionFailure() << "the language dialog never took the focus";
    FDriver.Key(XK_Return);
    if (!FDriver.WaitUntilGone(dialog)) return testing::AssertionFailure() << "Enter left the language dialog open";
    return testing::AssertionSuccess();
  }
};

TEST_F(InstalledFlow, OpensTheCommandLinesProjectAndKeepsItsSettingsInTheUsersFolder) {
  const fs::path project = Project("designer.tvsk");

  Step("a first start with a project on the command line");
  ASSERT_TRUE(Start({project.string()}));
  ASSERT_TRUE(ChooseTheLanguage());
  Window window = WaitForEditor(EditorTitle(project.string()));
  ASSERT_NE(window, 0u) << "the installed program did not open the project";
  ASSERT_TRUE(Quit(window));
  auto values = IniValues(UserSettings());
  EXPECT_EQ(values["General/LangFile"], "English.lng");
  EXPECT_EQ(values["General/LastProject"], project.string());
  EXPECT_EQ(values["RecentProjects/" + project.string()], "") << "not in the recent list";
  EXPECT_TRUE(fs::exists(UserFolder() / "tavu-skin-editor.layout"));
  EXPECT_FALSE(fs::exists(Installed().parent_path() / "tavu-skin-editor.ini")) << "settings written beside the program";

  Step("a second start reads them: no language is asked for, the last project opens");
  ASSERT_TRUE(Start());
  window = WaitForEditor(EditorTitle(project.string()));
  ASSERT_NE(window, 0u) << "the second start did not open the last project";
  ASSERT_TRUE(Quit(window));
}

// The start says it once; the program works, and its exit says nothing more (a second box would
// keep it from ending).
TEST_F(InstalledFlow, ASettingsFolderThatCannotBeWrittenIsSaidOnce) {
  const fs::path project = Project("designer.tvsk");
  const bool root = ::geteuid() == 0;
  if (root) {
    // Permissions do not stop root: a file stands where the folder would be.
    fs::create_directories(Config());
    std::ofstream(UserFolder()) << "not a folder";
  } else {
    fs::create_directories(UserFolder());
    std::ofstream(UserSettings(), std::ios::binary) << "[General]\r\nLangFile=English.lng\r\n";
    fs::permissions(UserFolder(), fs::perms::owner_read | fs::perms::owner_exec);
  }

  Step("a start over a settings folder that cannot be written");
  ASSERT_TRUE(Start({project.string()}));
  const Window box = FDriver.WaitForTitle(kProduct);
  ASSERT_NE(box, 0u) << "no message about the settings folder";
  ASSERT_TRUE(FDriver.Activate(box));
  FDriver.Key(XK_Return);
  ASSERT_TRUE(FDriver.WaitUntilGone(box));
  if (root) {
    ASSERT_TRUE(ChooseTheLanguage());
  }
  const Window window = WaitForEditor(EditorTitle(project.string()));
  ASSERT_NE(window, 0u) << "the program did not go on to open the project";
  ASSERT_TRUE(Quit(window));
  if (!root) fs::permissions(UserFolder(), fs::perms::owner_all);
}

}  // namespace
}  // namespace e2e
