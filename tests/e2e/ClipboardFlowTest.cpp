// The designer's clipboard as other programs fill it: the editor's block read while one of its
// modal boxes is open, a foreign block offered under the designer's format, text alone.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "EditorFlow.h"

namespace e2e {
namespace {

class ClipboardFlow : public TEditorFlow {
 protected:
  // Shift+F10: the focused control's popup menu, as the state shows it once its Paste row does.
  TEditorState PopupMenu(Window AWindow) {
    FDriver.Key(XK_F10, TXDriver::kShift);
    return StateWhen(AWindow, [](const TEditorState& AState) { return AState.Find("menu", 1, "Paste").has_value(); });
  }
  // Whether the open menu's Paste row is enabled.
  static bool PasteEnabled(const TEditorState& AState) {
    const auto row = AState.Find("menu", 1, "Paste");
    return row && row->size() > 3 && (*row)[3] == "1";
  }
  // Escape, and the state once no menu is open.
  TEditorState CloseMenu(Window AWindow) {
    FDriver.Key(XK_Escape);
    return StateWhen(AWindow, [](const TEditorState& AState) { return AState.Of("menu").empty(); });
  }
  // xclip's offer ended, and the clipboard without an owner: the next xclip may get the same window
  // number from the server, which would pass for the former owner.
  bool Withdraw(std::unique_ptr<TClipboardOffer>& AOffer) {
    AOffer.reset();
    return FDriver.WaitUntil([&] { return FDriver.SelectionOwner("CLIPBOARD") == 0; });
  }
};

// The label's attributes copied; Copy Special's box open over the window, where another program
// still reads them. Then 4 KiB of noise offered as "KVX:DESIGNER": Ctrl+V shows an error box and
// changes nothing; the keys go to the window again once the box is answered (its popup menu's Paste
// enabled). Then text alone on the clipboard: Paste disabled, and Ctrl+V does nothing.
TEST_F(ClipboardFlow, AForeignBlockShowsAnErrorAndTextAloneCannotBePasted) {
  const fs::path project = Project("designer.tvsk");
  TEditorState state;
  Step("the project open on the player's screen, e2e.label clicked");
  const Window window = OpenOnThePlayer(project, state);
  ASSERT_NE(window, 0u);
  FDriver.Click(Center(state.ViewRect("e2e.label")));
  state = State(window);
  ASSERT_EQ(state.Selected(), "e2e.label");

  Step("Ctrl+C, then Ctrl+Alt+C: xclip reads the block while Copy Special's box is open");
  FDriver.Key(XK_c, TXDriver::kControl);
  FDriver.Key(XK_c, TXDriver::kControl | TXDriver::kAlt);
  const Window copySpecial = FDriver.WaitForDialog("Copy Special");
  ASSERT_NE(copySpecial, 0u) << "Ctrl+Alt+C showed no Copy Special box";
  const auto block = ClipboardAs("KVX:DESIGNER");
  ASSERT_TRUE(block) << "the block was not served while the box was open";
  EXPECT_EQ(block->substr(0, 2), std::string("\x00\x5F", 2));
  ASSERT_TRUE(FDriver.Activate(copySpecial));
  FDriver.Key(XK_Escape);
  ASSERT_TRUE(FDriver.WaitUntilGone(copySpecial)) << "Escape left Copy Special open";

  state = State(window);
  const auto views = state.Of("view");
  const auto rows = state.Of("structure");
  const size_t steps = state.UndoSteps().size();

  Step("xclip offers 4 KiB of random bytes as KVX:DESIGNER, Ctrl+V, Enter in the error box");
  std::string noise(4096, '\0');
  std::mt19937 random(91);
  for (char& c : noise) c = static_cast<char>(random());
  auto offer = XclipOffers("KVX:DESIGNER", noise);
  ASSERT_TRUE(offer) << "xclip never took the clipboard";
  ASSERT_TRUE(FDriver.Activate(window));
  FDriver.Key(XK_v, TXDriver::kControl);
  ASSERT_TRUE(AnswerErrorBox()) << "a block that does not load showed no error";
  state = State(window);
  EXPECT_EQ(state.UndoSteps().size(), steps) << "a bad block left a step";
  EXPECT_EQ(state.Of("view"), views) << "a bad block changed the views";
  EXPECT_EQ(state.Of("structure"), rows) << "a bad block changed the structure tree";
  EXPECT_EQ(state.Selected(), "e2e.label");
  EXPECT_EQ(state.Value("modified"), "0") << "a bad block marked the project modified";

  Step("Shift+F10 (the window has the keys again without a click): Paste enabled; Escape");
  state = PopupMenu(window);
  ASSERT_TRUE(state.Find("menu", 1, "Paste")) << "Shift+F10 after the error box opened no popup menu";
  EXPECT_TRUE(PasteEnabled(state)) << "Paste is disabled with a block of the designer's format offered";
  state = CloseMenu(window);
  ASSERT_TRUE(state.Of("menu").empty()) << "Escape left the popup menu open";

  Step("xclip offers text alone; Shift+F10: Paste disabled; Escape, Ctrl+V");
  ASSERT_TRUE(Withdraw(offer)) << "the clipboard kept an owner after xclip ended";
  const auto text = XclipOffers("UTF8_STRING", "just text");
  ASSERT_TRUE(text) << "xclip never took the clipboard";
  state = PopupMenu(window);
  ASSERT_TRUE(state.Find("menu", 1, "Paste")) << "Shift+F10 opened no popup menu";
  EXPECT_FALSE(PasteEnabled(state)) << "Paste is enabled with text alone on the clipboard";
  state = CloseMenu(window);
  FDriver.Key(XK_v, TXDriver::kControl);
  state = State(window);
  EXPECT_EQ(state.UndoSteps().size(), steps);
  EXPECT_EQ(state.Of("view"), views);
  EXPECT_EQ(state.Value("modified"), "0");
}

}  // namespace
}  // namespace e2e
