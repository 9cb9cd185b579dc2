// A project of an older version opened through Ctrl+O: the upgrade notes over the window first,
// then, once they are closed (Alt+F4), the project, and the keyboard back in the window.

#include <gtest/gtest.h>

#include <string>

#include "EditorFlow.h"

namespace e2e {
namespace {

using UpgradeFlow = TEditorFlow;

TEST_F(UpgradeFlow, AnOlderProjectShowsTheUpgradeNotesThenOpens) {
  const fs::path project = Project("upgrade-2700.tvsk");
  const std::string title = EditorTitle(project.string());

  Step("a first start");
  ASSERT_TRUE(Start());
  const Window window = WaitForEditor(EditorTitle("NewProject"));
  ASSERT_NE(window, 0u);

  Step("Ctrl+O, the 2700 project's path typed into the file chooser, Enter");
  ASSERT_TRUE(FDriver.Activate(window));
  FDriver.Key(XK_o, TXDriver::kControl);
  const Window chooser = FDriver.WaitForWindow([](const std::string& AText) { return AText.find("Skin Editor") == std::string::npos; },
                                               {}, true);
  ASSERT_NE(chooser, 0u) << "Ctrl+O showed no file chooser";
  ASSERT_TRUE(FDriver.Activate(chooser));
  FDriver.Type(project.string());
  FDriver.Key(XK_Return);

  Step("the upgrade notes over the window");
  const Window notes = FDriver.WaitForDialog("Project Upgraded");
  ASSERT_NE(notes, 0u) << "no upgrade notes";
  EXPECT_EQ(FDriver.TransientFor(notes), window) << "the notes do not stand over the editor's window";
  TEditorState state = State(window);
  ASSERT_TRUE(state.Find("dialog", 0, "frmUpgradeNotes")) << "the program shows no notes dialog";
  // The project waits for the notes.
  EXPECT_EQ(state.Value("title"), EditorTitle("NewProject"));
  const auto log = state.Find("dialog-control", 1, "meLog");
  ASSERT_TRUE(log && log->size() > 4);
  const std::string& text = (*log)[4];
  EXPECT_NE(text.find("made for version 2.70 and has been upgraded to version 3.20"), std::string::npos) << text;
  // The notes of every version after 2.7, up to this one.
  for (const char* version : {"2.8:", "2.9:", "3.0:", "3.2:"}) EXPECT_NE(text.find(version), std::string::npos) << version;

  Step("Alt+F4 on the notes");
  ASSERT_TRUE(FDriver.CloseByWindowManager(notes));
  ASSERT_TRUE(FDriver.WaitUntilGone(notes)) << "Alt+F4 left the notes open";
  ASSERT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& AText) { return AText.rfind(title, 0) == 0; }))
      << "the project never opened after the notes";
  state = State(window);
  // The Alt of Alt+F4 went down in the notes and comes up in the main window: no menu bar takes the keyboard.
  for (const auto& item : state.Of("menubar")) EXPECT_EQ(item.at(3), "0") << item[0] << " has the keyboard";
  EXPECT_TRUE(state.Of("dialog").empty());
  const auto root = state.Find("view", 0, "0");
  ASSERT_TRUE(root && root->size() > 3) << "no views on the desktop";
  const TRect screen = TEditorState::Rect((*root)[3]);
  const TRect desktop = ControlRect(state, "DesignDesktop");
  EXPECT_TRUE(!screen.IsEmpty() && screen.Left > desktop.Left && screen.Top > desktop.Top && screen.Left < desktop.Right &&
              screen.Top < desktop.Bottom)
      << "the screen's view at " << Text(screen) << " is not on the desktop at " << Text(desktop);
  // The player's label of a 2.7 name, under its name of today.
  EXPECT_TRUE(state.Find("view", 1, "dialogs.exportplaylist.label.formatsWarning")) << "the project's views were not upgraded";
  EXPECT_FALSE(state.Find("view", 1, "lbFormatsWarning"));
  EXPECT_FALSE(state.Of("structure").empty()) << "the structure tree is empty";

  Step("Ctrl+O typed at once: the keyboard is back in the window after the notes");
  FDriver.Key(XK_o, TXDriver::kControl);
  const Window again = FDriver.WaitForWindow([](const std::string& AText) { return AText.find("Skin Editor") == std::string::npos; },
                                             {}, true);
  ASSERT_NE(again, 0u) << "Ctrl+O after the notes showed no file chooser";
  ASSERT_TRUE(FDriver.Activate(again));
  FDriver.Key(XK_Escape);
  EXPECT_TRUE(FDriver.WaitUntilGone(again));
  EXPECT_EQ(State(window).Value("title").rfind(title, 0), 0u) << "Escape in the chooser changed the project";
}

}  // namespace
}  // namespace e2e
