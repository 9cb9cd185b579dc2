// The shared resources dialog as a designer meets it: a shared colour added and kept as one step and
// saved; a visit cancelled leaving nothing; the texture atlas copied out to another program as
// image/png and a picture of another program's pasted in, kept as one step.

#include <gtest/gtest.h>

#include <string>

#include "EditorFlow.h"

namespace e2e {
namespace {

constexpr char kResourcesCaption[] = "Resource Repository";
constexpr char kResourcesForm[] = "frmResourceRepository";
constexpr char kColorForm[] = "frmDrawablePropertyEditor";

// A PNG's width and height from its header (0 x 0 for anything else).
TSize PngSize(const std::string& ABytes) {
  if (ABytes.size() < 24 || ABytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {};
  const auto number = [&](size_t AAt) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(ABytes[AAt + i]);
    return static_cast<int32_t>(value);
  };
  return {number(16), number(20)};
}

std::string Text(const TSize& ASize) { return std::to_string(ASize.cx) + " x " + std::to_string(ASize.cy); }

class ResourcesFlow : public TEditorFlow {
 protected:
  // F8 and the dialog over the window, its controls in the state.
  Window OpenResources(Window AWindow, TEditorState& AState) {
    FDriver.Key(XK_F8);
    const Window dialog = FDriver.WaitForDialog(kResourcesCaption);
    if (dialog == 0) return 0;
    AState = StateWhen(AWindow, [](const TEditorState& AAnswer) {
      return !DialogControlRect(AAnswer, kResourcesForm, "btnOK").IsEmpty();
    });
    return dialog;
  }
  // The state once AName of AForm is on the screen (a page chosen, a dialog shown).
  TEditorState StateWithControl(Window AWindow, const std::string& AName, const std::string& AForm) {
    return StateWhen(AWindow, [&](const TEditorState& AAnswer) { return !DialogControlRect(AAnswer, AForm, AName).IsEmpty(); });
  }
  // A button of a dialog clicked; false when the dialog never showed it.
  bool ClickButton(const TEditorState& AState, const std::string& AName, const std::string& AForm) {
    const TRect button = DialogControlRect(AState, AForm, AName);
    if (button.IsEmpty()) return false;
    FDriver.Click(Center(button));
    return true;
  }
  // The image editor's popup menu over the picture (a right click), its item ACaption clicked;
  // false when the menu never showed the item or stayed open.
  bool PictureMenu(Window AWindow, const TRect& APicture, const std::string& ACaption) {
    FDriver.Click(TPoint(APicture.Left + 8, APicture.Top + 8), 3);
    TEditorState state = StateWhen(AWindow, [&](const TEditorState& AState) { return !MenuRow(AState, ACaption).IsEmpty(); });
    return ChooseFromMenu(AWindow, state, ACaption);
  }
};

// F8, Add (its name as proposed), OK in the colour dialog, OK: one step, and the saved theme holds
// "colors.new". F8, Add, Cancel in the colour dialog, Cancel: nothing. F8, the Texture Map, Copy: another
// program reads an image/png of the atlas's size. A picture made by ImageMagick offered by xclip,
// Paste, OK: one step, and the saved atlas is that picture.
TEST_F(ResourcesFlow, ASharedColourAddedACancelledVisitAndTheAtlasCopiedAndPasted) {
  const fs::path project = Project("designer.tvsk");
  const std::string title = EditorTitle(project.string());
  const auto atlas = ArchiveEntry(project, "themes/default/skin.png");
  ASSERT_TRUE(atlas);
  const TSize atlasSize = PngSize(*atlas);
  ASSERT_GT(atlasSize.cx, 0);

  Step("a start on the project");
  ASSERT_TRUE(Start({project.string()}));
  const Window window = WaitForEditor(title);
  ASSERT_NE(window, 0u);
  TEditorState state = State(window);
  const size_t steps = state.UndoSteps().size();

  Step("F8, Shared Colors, Add, the proposed name taken");
  Window dialog = OpenResources(window, state);
  ASSERT_NE(dialog, 0u) << "F8 opened no resources dialog";
  FDriver.Click(Center(TabRect(state, "pcPages", "Shared Colors")));
  state = StateWithControl(window, "btnAdd", kResourcesForm);
  ASSERT_TRUE(ClickButton(state, "btnAdd", kResourcesForm)) << "no Add button on the Shared Colors page";
  Window query = FDriver.WaitForDialog("New Shared Colour");
  ASSERT_NE(query, 0u) << "Add asked no name";
  ASSERT_TRUE(FDriver.WaitForFocus(query)) << "the name query never took the focus";
  FDriver.Key(XK_Return);
  ASSERT_TRUE(FDriver.WaitUntilGone(query));

  Step("OK in the colour dialog, OK in the resources dialog");
  ASSERT_NE(FDriver.WaitForDialog("colors.new"), 0u) << "the new colour was not edited";
  state = StateWithControl(window, "btnOk", kColorForm);
  ASSERT_TRUE(ClickButton(state, "btnOk", kColorForm));
  state = StateWhen(window, [](const TEditorState& AAnswer) { return DialogControlRect(AAnswer, kColorForm, "btnOk").IsEmpty(); });
  ASSERT_TRUE(ClickButton(state, "btnOK", kResourcesForm));
  ASSERT_TRUE(FDriver.WaitUntilGone(dialog));
  ASSERT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& AText) { return AText == title + "*"; }))
      << "OK left the project unmodified";
  state = State(window);
  EXPECT_EQ(state.UndoSteps().size(), steps + 1) << "the visit is not one step";
  EXPECT_TRUE(state.RedoSteps().empty());

  Step("Ctrl+S");
  ASSERT_TRUE(FDriver.WaitForFocus(window)) << "the focus did not come back to the window";
  FDriver.Key(XK_s, TXDriver::kControl);
  ASSERT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& AText) { return AText == title; }));
  const auto colours = ArchiveEntry(project, "themes/default/skin.xml");
  ASSERT_TRUE(colours);
  EXPECT_NE(colours->find("name=\"colors.new\""), std::string::npos) << *colours;
  const std::string saved = FileBytes(project);

  Step("F8, Add, the proposed name taken, Cancel in the colour dialog, Cancel");
  state = State(window);
  const size_t savedSteps = state.UndoSteps().size();
  dialog = OpenResources(window, state);
  ASSERT_NE(dialog, 0u);
  ASSERT_TRUE(ClickButton(state, "btnAdd", kResourcesForm));
  query = FDriver.WaitForDialog("New Shared Colour");
  ASSERT_NE(query, 0u);
  ASSERT_TRUE(FDriver.WaitForFocus(query)) << "the name query never took the focus";
  FDriver.Key(XK_Return);
  ASSERT_TRUE(FDriver.WaitUntilGone(query));
  ASSERT_NE(FDriver.WaitForDialog("colors.new1"), 0u) << "the second colour was not proposed as colors.new1";
  state = StateWithControl(window, "btnCancel", kColorForm);
  ASSERT_TRUE(ClickButton(state, "btnCancel", kColorForm));
  ASSERT_TRUE(FDriver.WaitForFocus(dialog)) << "the focus did not come back to the resources dialog";
  state = StateWhen(window, [](const TEditorState& AAnswer) { return DialogControlRect(AAnswer, kColorForm, "btnCancel").IsEmpty(); });
  ASSERT_TRUE(ClickButton(state, "btnCancel", kResourcesForm));
  ASSERT_TRUE(FDriver.WaitUntilGone(dialog)) << "Cancel left the resources dialog open";
  state = State(window);
  EXPECT_EQ(state.Value("title"), title) << "a cancelled visit marked the project modified";
  EXPECT_EQ(state.UndoSteps().size(), savedSteps) << "a cancelled visit left a step";
  EXPECT_TRUE(state.RedoSteps().empty()) << "a cancelled visit left a step to redo";

  Step("F8, Texture Map, Copy from the picture's menu");
  dialog = OpenResources(window, state);
  ASSERT_NE(dialog, 0u);
  FDriver.Click(Center(TabRect(state, "pcPages", "Texture Map")));
  state = StateWithControl(window, "imgTexture", kResourcesForm);
  const TRect picture = DialogControlRect(state, kResourcesForm, "imgTexture");
  ASSERT_FALSE(picture.IsEmpty()) << "the Texture Map page shows no picture";
  EXPECT_EQ(Text(TSize{picture.Width(), picture.Height()}), Text(atlasSize)) << "the picture is not shown at its size";
  ASSERT_TRUE(PictureMenu(window, picture, "Copy")) << "the picture's menu offered no Copy";
  state = State(window);  // the item, which runs once the menu has closed, has run

  Step("xclip reads the copy as image/png while the dialog is open");
  const auto targets = ClipboardTargets();
  EXPECT_NE(std::find(targets.begin(), targets.end(), "image/png"), targets.end()) << "Copy offers no image/png";
  const auto copied = ClipboardAs("image/png");
  ASSERT_TRUE(copied) << "xclip could not read the copy";
  EXPECT_EQ(Text(PngSize(*copied)), Text(atlasSize));

  Step("xclip offers ImageMagick's picture, Paste from the picture's menu, OK");
  const fs::path made = Folder() / "pasted.png";
  ASSERT_TRUE(Output({"convert", "-size", "40x24", "xc:#3366CC", "PNG32:" + made.string()})) << "ImageMagick made no picture";
  const std::string offered = FileBytes(made);
  const auto offer = XclipOffers("image/png", offered);
  ASSERT_TRUE(offer) << "xclip never took the clipboard";
  ASSERT_TRUE(PictureMenu(window, picture, "Paste")) << "the picture's menu offered no Paste";
  state = StateWhen(window, [](const TEditorState& AAnswer) {
    const TRect shown = DialogControlRect(AAnswer, kResourcesForm, "imgTexture");
    return shown.Width() == 40 && shown.Height() == 24;
  });
  ASSERT_EQ(DialogControlRect(state, kResourcesForm, "imgTexture").Width(), 40) << "Paste did not take the picture";
  ASSERT_TRUE(ClickButton(state, "btnOK", kResourcesForm));
  ASSERT_TRUE(FDriver.WaitUntilGone(dialog));
  ASSERT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& AText) { return AText == title + "*"; }));
  state = State(window);
  EXPECT_EQ(state.UndoSteps().size(), savedSteps + 1) << "the paste is not one step";

  Step("Ctrl+S: the atlas is the pasted picture");
  ASSERT_TRUE(FDriver.WaitForFocus(window)) << "the focus did not come back to the window";
  FDriver.Key(XK_s, TXDriver::kControl);
  ASSERT_TRUE(FDriver.WaitForTitleOf(window, [&](const std::string& AText) { return AText == title; }));
  const auto pasted = ArchiveEntry(project, "themes/default/skin.png");
  ASSERT_TRUE(pasted);
  EXPECT_EQ(Text(PngSize(*pasted)), "40 x 24");
  EXPECT_NE(FileBytes(project), saved);
}

}  // namespace
}  // namespace e2e
