// The shared resources dialog on the headless screen, driven through its controls from the modal
// loop's idle turns, with the colour editor's answers injected: what Apply records (exactly what
// differs, one command each), the one history action round the visit (kept on OK, named after a
// lone named command, undone on Cancel and when a step raises), the working palette (swatches that
// follow references before Apply, colours added on the way recorded once), the themes, the close
// question, Generate, and pictures from outside that do not decode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "DialogFixture.h"
#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Resources.h"
#include "Editor/KVX.Dialogs.ColorPicker.h"
#include "Editor/KVX.Dialogs.Resources.h"
#include "Pack/Pack.ImageEditor.h"
#include "Platform/Controls/Actions.h"
#include "Platform/System/Guards.h"
#include "Support/Bitmap32.h"
#include "Support/TempFolder.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ScrollBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.MessageForm.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"

namespace {

// Drives the shared resources dialog through its modal run. A test queues idle steps and then
// calls ExecuteInAction, which shows the dialog, lets the steps work on it and returns whether the
// visit was kept; the expectations after it read the skin and the undo history. The steps
// therefore have to be queued before the call, and one of them has to close the dialog. Run wraps
// this for a single step. SetUp replaces the colour editor with a function that answers at once,
// so editing a colour opens no second dialog unless a test takes that function out.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// Fills every byte with AShade, alpha included, so size and shade together make one picture differ
// from another when Equals compares them.
TOwned<TKVXSmartImage> Picture(int32_t AWidth, int32_t AHeight, uint8_t AShade) {
  TDecodedImage pixels(AWidth, AHeight, TAlphaRepresentation::Straight, u"image/png");
  std::fill_n(pixels.Bits(), pixels.ByteCount(), AShade);
  TOwned<TKVXSmartImage> picture = MakeOwned<TKVXSmartImage>();
  picture->SetImage(std::move(pixels));
  return picture;
}

class ResourcesDialog : public ProjectDialogFixture {
 protected:
  void PrepareProject() override {
    AddColor(u"test.base", Variant(kRed));
    // A text value is a reference by name: test.ref has no colour of its own and shows what
    // test.base holds.
    AddColor(u"test.ref", Variant(UnicodeString(u"test.base")));
    // Gives the switching tests a second theme to go to; Default stays the current one.
    Skin()->Themes()->Add(u"Night");
  }
  void SetUp() override {
    ProjectDialogFixture::SetUp();
    // The colour editor answers what the test says: by default it sets blue.
    TfrmResourceRepository::SetColorEditor(
        [this](HWND, TKVXSkinProject*, TKVXSkinColor* AColor, TKVXSkinColorPalette* APalette, const UnicodeString&) {
          ++FEditorRuns;
          // FEditorAnswer is read at the moment of the call, so a test may set it after SetUp. The
          // comma expression sets blue and then yields true, which means the edit was accepted.
          return FEditorAnswer ? FEditorAnswer(AColor, APalette) : (AColor->SetValue(Variant(kBlue)), true);
        });
  }
  void TearDown() override {
    // The injected function belongs to the form class and captures this fixture, so it has to be
    // taken out before the fixture goes.
    TfrmResourceRepository::SetColorEditor({});
    // The chooser one test installs refers to that test's locals; resetting it here also covers a
    // test that ends early.
    zrSetFileChooser(nullptr);
    ProjectDialogFixture::TearDown();
  }

  void AddColor(const UnicodeString& AName, const Variant& AValue) {
    TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
    color->SetValue(AValue);
    // release() hands the new colour over to the palette.
    Skin()->Colors()->AddOrSetValue(AName, color.release());
  }
  // Runs the dialog in its action with AStep once it is up; the dialog is then closed by OK unless
  // the step closed it.
  bool Run(const std::function<void(TfrmResourceRepository*)>& AStep, bool AClickOK = true) {
    // Capturing by reference is sound because ExecuteInAction runs the step before this method
    // returns.
    OnIdleSteps({[&] {
      TfrmResourceRepository* dialog = Active<TfrmResourceRepository>();
      ASSERT_NE(dialog, nullptr);
      AStep(dialog);
      // Asks again which form is active, because the step may have closed the dialog. The pointer
      // is only compared until it is known to be the active one.
      if (AClickOK && Active<TfrmResourceRepository>() == dialog) dialog->btnOK()->Click();
    }});
    return TfrmResourceRepository::ExecuteInAction(FProject.get(), FApplyHandler);
  }
  // The edit and remove actions work on the focused row, so a step calls this before it executes
  // either.
  static void Focus(TfrmResourceRepository* ADialog, std::u16string_view AName) {
    TZRLTreeListNode* node = ADialog->ColorNode(AName);
    ASSERT_NE(node, nullptr) << UTF8Encode(UnicodeString(AName));
    ADialog->tlColors()->SetFocusedNode(node);
  }
  // Reads the stored number, so it suits colours that hold a value and not those that hold a name.
  // A missing colour gives 0, which is neither kRed nor kBlue.
  static uint32_t ColorOf(TKVXSkinColorPalette* APalette, const UnicodeString& AName) {
    TKVXSkinColor* color = nullptr;
    return APalette->TryGetValue(AName, color) ? color->Value().AsCardinal() : 0;
  }

  // Handed to ExecuteInAction by Run, so a test sets it before calling Run; left empty, nothing is
  // notified.
  TNotifyEvent FApplyHandler;
  // Empty means the default answer: set blue and accept.
  std::function<bool(TKVXSkinColor*, TKVXSkinColorPalette*)> FEditorAnswer;
  int32_t FEditorRuns = 0;
};

TEST_F(ResourcesDialog, ApplyRecordsExactlyWhatDiffers) {
  // Only the logo: one picture command, and the action keeps its own name (the command has none).
  const TOwned<TKVXSmartImage> logo = Picture(8, 6, 0x40);
  int32_t applies = 0;
  FApplyHandler = TNotifyEvent::FromCallable([&](TObject*) { ++applies; });
  ASSERT_TRUE(Run([&](TfrmResourceRepository* dialog) {
    // This changes the dialog's own picture. The skin's logo follows when OK applies it.
    dialog->ImageEditor(TfrmResourceRepository::pgLogo)->SetPicture(logo.get());
    EXPECT_TRUE(dialog->Modified());
    EXPECT_TRUE(dialog->btnApply()->Enabled());
  }));
  // No step pressed Apply, so this one call comes from OK, which applies what is pending before it
  // closes.
  EXPECT_EQ(applies, 1);
  ASSERT_EQ(History()->UndoActionCount(), 1);
  TWQBHistoryAction* action = History()->GetUndoAction(0);
  ASSERT_EQ(action->Commands()->Count(), 1);
  EXPECT_NE(Cast<TKVXModifyImageCommand>(action->Commands()->GetItem(0)), nullptr);
  EXPECT_EQ(action->Name(), u"Edit the repository");
  EXPECT_TRUE(Skin()->Logo()->Equals(logo.get()));

  // A palette edit: one colours command, the pictures (equal pixel for pixel) left alone.
  ASSERT_TRUE(Run([&](TfrmResourceRepository* dialog) {
    Focus(dialog, u"test.base");
    dialog->acEdit()->Execute();
  }));
  ASSERT_EQ(History()->UndoActionCount(), 2);
  // Undo actions are numbered from the oldest: 0 is still the logo, 1 is the palette edit.
  action = History()->GetUndoAction(1);
  ASSERT_EQ(action->Commands()->Count(), 1);
  EXPECT_NE(Cast<TKVXModifyColorsCommand>(action->Commands()->GetItem(0)), nullptr);
  EXPECT_EQ(ColorOf(Skin()->Colors(), u"test.base"), kBlue);

  // Each is one step.
  History()->Undo(1);
  EXPECT_EQ(ColorOf(Skin()->Colors(), u"test.base"), kRed);
  // The newest step goes first, so the colour is red again while the logo of the earlier step is
  // still in place.
  EXPECT_TRUE(Skin()->Logo()->Equals(logo.get()));
  History()->Undo(1);
  EXPECT_FALSE(Skin()->Logo()->Equals(logo.get()));
}

// The texture map's transparent parts show a checkerboard against which the atlas's white glyphs
// and its black ones both read: at least 3:1 (the WCAG contrast, from the painted pixels) against
// every cell, by day and by night, the night's cells the darker.
TEST_F(ResourcesDialog, WhiteAndBlackGlyphsReadOverTheTextureMapsCheckerboard) {
  // Relative luminance as WCAG defines it: each channel is made linear before the three are
  // weighted, so white gives 1 and black gives 0.
  const auto luminance = [](const TRGBQuad& AColor) {
    const auto channel = [](uint8_t AValue) {
      const double c = AValue / 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(AColor.rgbRed) + 0.7152 * channel(AColor.rgbGreen) + 0.0722 * channel(AColor.rgbBlue);
  };
  const auto contrast = [&](const TRGBQuad& A, const TRGBQuad& B) {
    const double a = luminance(A);
    const double b = luminance(B);
    // The lighter colour goes on top, so the order of the arguments does not matter; white against
    // black gives 1.05 / 0.05 = 21. To reach 3 against both glyphs, a cell's luminance has to lie
    // between 0.1 and 0.3.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
  };
  // An atlas of a white and a black 8 x 8 glyph side by side, transparent around them.
  TDecodedImage pixels(48, 24, TAlphaRepresentation::Straight, u"image/png");
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      std::fill_n(pixels.Row(y) + x * 4, 4, uint8_t{255});
      // Each pixel has four bytes with alpha last. The black glyph needs nothing but its alpha,
      // since its colour bytes stay 0; it starts at column 16, so the first byte written in a row
      // is 16 * 4 + 3 = 67.
      pixels.Row(y)[(16 + x) * 4 + 3] = 255;
    }
  TOwned<TKVXSmartImage> atlas = MakeOwned<TKVXSmartImage>();
  atlas->SetImage(std::move(pixels));
  TOwned<TdmResources> resources = MakeOwned<TdmResources>(FApplication.get());
  // Night mode belongs to the application and not to the dialog, so it is reset on the way out,
  // whichever way the test ends.
  const TScopeExit day([] { TZRLApplication::SetNightMode(0); });
  double dayCells = 0;
  Run(
      [&](TfrmResourceRepository* dialog) {
        dialog->ImageEditor(TfrmResourceRepository::pgTexture)->SetPicture(atlas.get());
        dialog->pcPages()->SetActiveIndex(TfrmResourceRepository::pgTexture);
        // Mode 1 is day and 2 is night. Day has to come first, because its brightness is stored
        // and the night's is compared with it.
        for (const int32_t nightMode : {1, 2}) {
          SCOPED_TRACE(nightMode == 1 ? "day" : "night");
          TZRLApplication::SetNightMode(nightMode);
          Pump();
          TZRLScrollBox* box = dialog->ImageBox(TfrmResourceRepository::pgTexture);
          TTestBitmap32 shown(64, 32);
          box->PaintTo(shown.DC(), 0, 0);
          // The picture is painted from the top left corner at its own size, so (3, 3) falls on
          // the white glyph and (19, 3), which is 16 + 3, on the black one. The two ASSERTs
          // confirm that before any contrast is worked out.
          const TRGBQuad white = shown.At(3, 3);
          const TRGBQuad black = shown.At(19, 3);
          ASSERT_EQ(white.rgbGreen, 255);
          ASSERT_EQ(black.rgbGreen, 0);
          // Two neighbouring cells of the board, below the glyphs.
          const TRGBQuad cells[] = {shown.At(3, 19), shown.At(11, 19)};
          // The two points lie 8 pixels apart in one row. Equal greys there would mean a plain
          // ground, on which the contrast checks alone could still pass.
          EXPECT_NE(cells[0].rgbGreen, cells[1].rgbGreen) << "no checkerboard";
          for (const TRGBQuad& cell : cells) {
            EXPECT_GE(contrast(white, cell), 3.0) << "cell grey " << int(cell.rgbGreen);
            EXPECT_GE(contrast(black, cell), 3.0) << "cell grey " << int(cell.rgbGreen);
          }
          // The sum of both cells is compared, so it does not matter which of the two is the
          // lighter one in either mode.
          const double both = luminance(cells[0]) + luminance(cells[1]);
          if (nightMode == 1)
            dayCells = both;
          else
            EXPECT_LT(both, dayCells);
        }
        // The atlas has left the dialog with a pending change. Cancel discards it, and Run is told
        // not to press OK as well.
        dialog->btnCancel()->Click();
      },
      false);
}

TEST_F(ResourcesDialog, OKWithoutChangesAndCancelLeaveNoStep) {
  // OK on an untouched dialog returns false, the same answer as Cancel: the result says whether
  // anything was kept, not which button was pressed.
  EXPECT_FALSE(Run([](TfrmResourceRepository*) {}));
  EXPECT_EQ(History()->UndoActionCount(), 0);
  EXPECT_EQ(History()->CurrentAction(), nullptr);

  // Cancel after adding a theme: the theme goes again with everything else.
  const int32_t themes = Skin()->Themes()->Count();
  bool added = false;
  // AddTheme opens the name query, which the next step then finds as the active form. That is why
  // the work is split into one step per form.
  OnIdleSteps({[&] { Active<TfrmResourceRepository>()->AddTheme(); },
               [&] {
                 auto* query = Active<TZRLInputQueryDialog>();
                 ASSERT_NE(query, nullptr);
                 Cast<TZRLEdit>(query->Editors(0))->SetText(u"Dusk");
                 query->ButtonOK()->Click();
               },
               [&] {
                 // Read before Cancel: the theme really is in the skin during the visit, so its
                 // absence afterwards shows that Cancel took it back.
                 added = Skin()->Themes()->Find(u"Dusk") != nullptr;
                 Active<TfrmResourceRepository>()->btnCancel()->Click();
               }});
  EXPECT_FALSE(TfrmResourceRepository::ExecuteInAction(FProject.get(), {}));
  EXPECT_TRUE(added);
  EXPECT_EQ(Skin()->Themes()->Count(), themes);
  EXPECT_EQ(Skin()->Themes()->Find(u"Dusk"), nullptr);
  // The current theme is checked too, because a theme that has been taken away must not stay the
  // current one.
  EXPECT_EQ(Skin()->Theme()->Name, u"Default");
  EXPECT_EQ(History()->UndoActionCount(), 0);
}

TEST_F(ResourcesDialog, OKWithOneNamedCommandNamesTheActionAfterIt) {
  // The switch is a command of its own and does not wait for Apply. Nothing else joins it in this
  // visit, so its name becomes the name of the action.
  ASSERT_TRUE(Run([this](TfrmResourceRepository* dialog) { dialog->SwitchToTheme(Skin()->Themes()->Find(u"Night")); }));
  ASSERT_EQ(History()->UndoActionCount(), 1);
  EXPECT_EQ(History()->GetUndoAction(0)->Name(), u"Switch to the \"Night\" theme");
}

TEST_F(ResourcesDialog, AThemeSwitchAppliesPendingPaletteEditsToTheFirstTheme) {
  // The flags start with the opposite of what is expected, so a step that never ran cannot pass.
  bool deleteOnDefault = true, deleteOnNight = false;
  UnicodeString shownAfterSwitch;
  ASSERT_TRUE(Run([&](TfrmResourceRepository* dialog) {
    // Button 1 of the theme box is the one that deletes. Its state is copied out during the step
    // because the dialog is closed when the expectations run.
    deleteOnDefault = dialog->icbThemes()->Buttons()->GetItem(1)->Enabled();
    Focus(dialog, u"test.base");
    dialog->acEdit()->Execute();
    dialog->SwitchToTheme(Skin()->Themes()->Find(u"Night"));
    deleteOnNight = dialog->icbThemes()->Buttons()->GetItem(1)->Enabled();
    shownAfterSwitch = dialog->icbThemes()->Text();
    // Nothing is pending any more: the switch has already turned the edit into a command.
    EXPECT_FALSE(dialog->Modified());
  }));
  EXPECT_FALSE(deleteOnDefault);  // the default theme is never offered for deleting
  EXPECT_TRUE(deleteOnNight);
  EXPECT_EQ(shownAfterSwitch, u"Night");
  EXPECT_EQ(Skin()->Theme()->Name, u"Night");
  // The edit went to the first theme, before the switch: one step holds both.
  ASSERT_EQ(History()->UndoActionCount(), 1);
  TWQBHistoryAction* action = History()->GetUndoAction(0);
  ASSERT_EQ(action->Commands()->Count(), 2);
  EXPECT_NE(Cast<TKVXModifyColorsCommand>(action->Commands()->GetItem(0)), nullptr);
  EXPECT_NE(Cast<TKVXSwitchToThemeCommand>(action->Commands()->GetItem(1)), nullptr);
  // Colors() gives the palette of the current theme, so the first theme has to be current again
  // before its colour can be read.
  Skin()->SetTheme(Skin()->Themes()->Find(u"Default"));
  EXPECT_EQ(ColorOf(Skin()->Colors(), u"test.base"), kBlue);
}

TEST_F(ResourcesDialog, AReferringSwatchFollowsTheReferredColourBeforeApply) {
  TAlphaColor before{0}, after{0};
  UnicodeString refText;
  EXPECT_FALSE(Run(
      [&](TfrmResourceRepository* dialog) {
        before = TfrmResourceRepository::SwatchColor(dialog->ColorNode(u"test.ref"));
        Focus(dialog, u"test.base");
        dialog->acEdit()->Execute();
        // The row is looked up by name a second time and not kept from before the edit, so it does
        // not matter whether the list was rebuilt in between.
        after = TfrmResourceRepository::SwatchColor(dialog->ColorNode(u"test.ref"));
        dialog->btnCancel()->Click();
      },
      false));
  EXPECT_EQ(static_cast<uint32_t>(before), kRed);
  EXPECT_EQ(static_cast<uint32_t>(after), kBlue);
  // Nothing reached the skin.
  EXPECT_EQ(ColorOf(Skin()->Colors(), u"test.base"), kRed);
  EXPECT_EQ(History()->UndoActionCount(), 0);
}

TEST_F(ResourcesDialog, AColourAddedInTheColourEditorIsRecordedOnceOnApply) {
  // The editor adds a colour to the palette it was given, as the shared colours dialog does.
  FEditorAnswer = [](TKVXSkinColor* AColor, TKVXSkinColorPalette* APalette) {
    TOwned<TKVXSkinColor> added = MakeOwned<TKVXSkinColor>();
    added->SetValue(Variant(kBlue));
    APalette->Add(KVXProposeSharedColorName(APalette), added.release());
    // Has to name the colour just added. The palette holds no colors.new yet, so that is the name
    // KVXProposeSharedColorName has returned.
    AColor->SetValue(Variant(UnicodeString(u"colors.new")));
    return true;
  };
  // Cancelled: no trace, and undoing every step touches nothing the dialog freed.
  EXPECT_FALSE(Run(
      [&](TfrmResourceRepository* dialog) {
        Focus(dialog, u"test.base");
        dialog->acEdit()->Execute();
        // The row is there as soon as the editor returns, before anything is applied.
        EXPECT_NE(dialog->ColorNode(u"colors.new"), nullptr);
        dialog->btnCancel()->Click();
      },
      false));
  EXPECT_FALSE(Skin()->Colors()->ContainsKey(u"colors.new"));
  EXPECT_EQ(History()->UndoActionCount(), 0);
  History()->Undo(History()->UndoActionCount());

  // Kept: one colours command holds both the new colour and the reference to it.
  ASSERT_TRUE(Run([&](TfrmResourceRepository* dialog) {
    Focus(dialog, u"test.base");
    dialog->acEdit()->Execute();
  }));
  ASSERT_EQ(History()->UndoActionCount(), 1);
  // Two colours changed, the one added and the one that now refers to it, yet there is one
  // command.
  ASSERT_EQ(History()->GetUndoAction(0)->Commands()->Count(), 1);
  EXPECT_EQ(ColorOf(Skin()->Colors(), u"colors.new"), kBlue);
  // Follows two references: test.ref names test.base, which now names colors.new, which is blue.
  EXPECT_EQ(Skin()->GetColor(u"test.ref", TAlphaColor{0}), TAlphaColor{kBlue});
  History()->Undo(1);
  EXPECT_FALSE(Skin()->Colors()->ContainsKey(u"colors.new"));
  EXPECT_EQ(ColorOf(Skin()->Colors(), u"test.base"), kRed);
}

// The shared colours dialog itself, as the program opens it: a colour added in it lands in the
// working palette only; Cancel leaves no trace, and undoing every step reaches nothing freed.
TEST_F(ResourcesDialog, TheSharedColoursDialogAddsToTheWorkingPaletteOnly) {
  // Takes the injected answer out, so that the edit action opens the real colour dialog.
  TfrmResourceRepository::SetColorEditor({});
  // Kept outside the steps, because in the later ones the colour dialog or the name query may be
  // the active form and Active could not find this one.
  TfrmResourceRepository* dialog = nullptr;
  bool pickerShown = false, added = false;
  OnIdleSteps({[&] {
                 dialog = Active<TfrmResourceRepository>();
                 Focus(dialog, u"test.base");
                 dialog->acEdit()->Execute();
               },
               [&] {
                 TfrmColorPicker* picker = Active<TfrmColorPicker>();
                 // The result is noted here and checked after the run, so a dialog that did not
                 // open shows up as a failed expectation and not as a null pointer.
                 pickerShown = picker != nullptr;
                 if (picker) picker->AddSharedColor();
               },
               [&] {
                 auto* query = Active<TZRLInputQueryDialog>();
                 ASSERT_NE(query, nullptr);
                 Cast<TZRLEdit>(query->Editors(0))->SetText(u"test.added");
                 query->ButtonOK()->Click();
               },
               [&] {
                 if (TfrmColorPicker* picker = Active<TfrmColorPicker>()) picker->btnOk()->Click();
               },
               [&] {
                 // Looks in the palette and in the list, since the new colour has to reach both
                 // while the dialog is still open.
                 added = dialog->ColorPalette()->ContainsKey(u"test.added") && dialog->ColorNode(u"test.added");
                 dialog->btnCancel()->Click();
               }});
  EXPECT_FALSE(TfrmResourceRepository::ExecuteInAction(FProject.get(), {}));
  EXPECT_TRUE(pickerShown);
  EXPECT_TRUE(added);
  EXPECT_FALSE(Skin()->Colors()->ContainsKey(u"test.added"));
  EXPECT_EQ(History()->UndoActionCount(), 0);
  EXPECT_EQ(History()->CurrentAction(), nullptr);
}

TEST_F(ResourcesDialog, AddAndRemoveColours) {
  TfrmResourceRepository* dialog = nullptr;
  bool clashRefused = false;
  UnicodeString proposed, group;
  OnIdleSteps({[&] {
                 dialog = Active<TfrmResourceRepository>();
                 dialog->acAdd()->Execute();
               },
               [&] {
                 // Add asks for a free name, refusing one the palette holds, then edits the new colour.
                 auto* query = Active<TZRLInputQueryDialog>();
                 ASSERT_NE(query, nullptr);
                 auto* edit = Cast<TZRLEdit>(query->Editors(0));
                 proposed = edit->Text();
                 edit->SetText(u"test.base");
                 // The OK button follows the text as it changes, so its state can be read right
                 // after the clashing name is set. The second text frees it again for the click
                 // below.
                 clashRefused = !query->ButtonOK()->Enabled();
                 edit->SetText(u"extra_one");
                 query->ButtonOK()->Click();
               },
               [&] {
                 TZRLTreeListNode* node = dialog->ColorNode(u"extra_one");
                 ASSERT_NE(node, nullptr);
                 // Column 2 holds the group, which for extra_one is the part before the
                 // underscore.
                 group = node->GetValue(2);
                 Focus(dialog, u"test.ref");
                 dialog->acRemove()->Execute();
                 EXPECT_EQ(dialog->ColorNode(u"test.ref"), nullptr);
                 dialog->btnOK()->Click();
               }});
  ASSERT_TRUE(TfrmResourceRepository::ExecuteInAction(FProject.get(), {}));
  EXPECT_EQ(proposed, u"colors.new");
  EXPECT_TRUE(clashRefused);
  // Accepting the name runs the editor once. Its default answer explains why extra_one ends up
  // blue.
  EXPECT_EQ(FEditorRuns, 1);
  EXPECT_EQ(group, u"extra");
  EXPECT_EQ(ColorOf(Skin()->Colors(), u"extra_one"), kBlue);
  EXPECT_FALSE(Skin()->Colors()->ContainsKey(u"test.ref"));
  ASSERT_EQ(History()->UndoActionCount(), 1);
  // The added colour and the removed one are applied together and recorded as one command.
  EXPECT_EQ(History()->GetUndoAction(0)->Commands()->Count(), 1);
}

// Colours without a group stand without a header row (which would be an empty one); the named
// groups keep theirs.
TEST_F(ResourcesDialog, OnlyNamedGroupsHaveAHeaderRow) {
  // Has to be in the skin before Run, as the dialog builds its list from what it finds there.
  AddColor(u"plain", Variant(kRed));
  Run(
      [](TfrmResourceRepository* dialog) {
        TZRLTreeListSubClass* engine = dialog->tlColors()->SubClass();
        // Asking for the view items makes the engine lay its rows out; the search in the loop
        // reads that layout.
        engine->ContentViewInfo()->ViewItems();  // laid out
        int32_t unnamed = 0;
        for (int32_t i = 0; i < engine->GroupCount(); ++i) {
          TZRLTreeListGroup* group = engine->GetGroup(i);
          TZRLTreeListSubClassContentCell* cell = nullptr;
          // Only the result matters here: it says whether the layout holds a row for this group.
          const bool row = engine->ContentViewInfo()->ViewItems()->Find(group, cell);
          SCOPED_TRACE(UTF8Encode(group->Caption()));
          EXPECT_EQ(row, !group->Caption().empty());
          if (group->Caption().empty()) ++unnamed;
        }
        // Without this count the loop would also pass if no unnamed group existed at all.
        EXPECT_EQ(unnamed, 1);
        // Its colour is still listed.
        EXPECT_NE(dialog->ColorNode(u"plain"), nullptr);
        dialog->btnCancel()->Click();
      },
      false);
}

TEST_F(ResourcesDialog, GroupsAndProposedNames) {
  // A dot decides before an underscore, wherever the two stand: a_b.c is cut at the dot and gives
  // a_b, although the underscore comes first. An underscore counts when there is no dot. A name
  // with neither, or with nothing before the dot, has no group.
  const struct {
    const char16_t* Name;
    const char16_t* Group;
  } cases[] = {{u"text.primary", u"text"}, {u"text_primary", u"text"}, {u"a.b_c", u"a"},
               {u"a_b.c", u"a_b"},         {u"plain", u""},          {u".dot", u""}};
  for (const auto& c : cases) EXPECT_EQ(KVXSharedColorGroup(c.Name), c.Group) << UTF8Encode(c.Name);
  TOwned<TKVXSkinColorPalette> palette = MakeOwned<TKVXSkinColorPalette>();
  EXPECT_EQ(KVXProposeSharedColorName(palette.get()), u"colors.new");
  palette->Add(u"colors.new", MakeOwned<TKVXSkinColor>().release());
  palette->Add(u"colors.new1", MakeOwned<TKVXSkinColor>().release());
  // The plain name is tried first, then numbers from 1 upwards; with colors.new and colors.new1
  // taken, 2 is the first one free.
  EXPECT_EQ(KVXProposeSharedColorName(palette.get()), u"colors.new2");
}

TEST_F(ResourcesDialog, TheThemeTexts) {
  // Set on the skin before the dialog opens, so no command is recorded and the visit below still
  // counts as unchanged.
  Skin()->Themes()->Find(u"Night")->Purpose = ttNightMode;
  Skin()->Themes()->Add(u"Plain");
  std::vector<UnicodeString> texts;
  std::vector<int32_t> images;
  EXPECT_FALSE(Run([&](TfrmResourceRepository* dialog) {
    for (int32_t i = 0; i < dialog->icbThemes()->Items()->Count(); ++i) {
      texts.push_back(dialog->icbThemes()->Items()->GetItem(i)->Text());
      images.push_back(dialog->icbThemes()->Items()->GetItem(i)->ImageIndex());
    }
  }));
  // Three forms of the text: the first theme without a purpose is marked as the base, a theme with
  // a purpose names it, and any other shows its bare name.
  EXPECT_EQ(texts, (std::vector<UnicodeString>{u"Default (base)", u"Night (default - night)", u"Plain"}));
  EXPECT_EQ(images, (std::vector<int32_t>{14, 13, 13}));
  // A default theme with a purpose says the purpose.
  Skin()->Theme()->Purpose = ttDayMode;
  texts.clear();
  EXPECT_FALSE(Run([&](TfrmResourceRepository* dialog) { texts.push_back(dialog->icbThemes()->Text()); }));
  EXPECT_EQ(texts.front(), u"Default (default - day)");
}

TEST_F(ResourcesDialog, ClosingWhileModifiedAsks) {
  const struct {
    int32_t Answer;
    bool StaysOpen;
    bool Kept;
  } cases[] = {{IDCANCEL, true, false}, {IDNO, false, false}, {IDYES, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    // The shade depends on the answer, so each round has its own picture: IDYES is 6 and gives
    // 0x86. A logo left over from another round could not pass for this one.
    const TOwned<TKVXSmartImage> logo = Picture(4, 4, 0x80 + c.Answer);
    TfrmResourceRepository* dialog = nullptr;
    bool asked = false, open = false;
    OnIdleSteps({[&] {
                   dialog = Active<TfrmResourceRepository>();
                   dialog->ImageEditor(TfrmResourceRepository::pgLogo)->SetPicture(logo.get());
                   // With a change pending this brings up the question, which the next step finds
                   // as the active form.
                   dialog->Close();
                 },
                 [&] {
                   auto* box = Active<TZRLMessageForm>();
                   asked = box != nullptr;
                   if (box) box->SetModalResult(c.Answer);
                 },
                 [&] {
                   // After No or Yes the dialog has closed, so the pointer is compared and not
                   // followed unless it is still the active form.
                   open = Active<TfrmResourceRepository>() == dialog;
                   // Cancelling the question leaves the dialog open, and the run would not end
                   // unless this step closed it.
                   if (open) dialog->btnCancel()->Click();
                 }});
    EXPECT_EQ(TfrmResourceRepository::ExecuteInAction(FProject.get(), {}), c.Kept);
    EXPECT_TRUE(asked);
    EXPECT_EQ(open, c.StaysOpen);
    EXPECT_EQ(Skin()->Logo()->Equals(logo.get()), c.Kept);
  }
}

TEST_F(ResourcesDialog, TheToolbarFollowsThePageAndGenerateMakesAPreview) {
  // Loaded before the dialog opens, so that its label takes the text with the two number places.
  LoadLanguage("[frmResourceRepository]\nlbPreviewNotes=%d by %d pixels\n");
  UnicodeString notes, colorsNotes;
  bool generateOnColors = true, editOnPreview = true, toolbarOnPreview = false;
  int32_t width = 0, height = 0;
  ASSERT_TRUE(Run([&](TfrmResourceRepository* dialog) {
    colorsNotes = dialog->lbNotes()->Caption();
    generateOnColors = dialog->acGenerate()->Visible();
    dialog->pcPages()->SetActiveIndex(TfrmResourceRepository::pgPreview);
    // There is one toolbar for the pages: it moves to the active page, so its parent has to change
    // with the tab.
    toolbarOnPreview = dialog->pnlToolbar()->Parent() == dialog->pcPages()->ActivePage();
    notes = dialog->lbNotes()->Caption();
    editOnPreview = dialog->acEdit()->Visible();
    dialog->acGenerate()->Execute();
    // Read from the dialog's own picture while it is open. That the skin has the same width
    // afterwards shows that OK applied it.
    width = dialog->ImageEditor(TfrmResourceRepository::pgPreview)->Picture()->Width();
    height = dialog->ImageEditor(TfrmResourceRepository::pgPreview)->Picture()->Height();
  }));
  EXPECT_EQ(colorsNotes, u"");
  EXPECT_FALSE(generateOnColors);
  EXPECT_TRUE(toolbarOnPreview);
  EXPECT_FALSE(editOnPreview);
  EXPECT_EQ(notes, u"270 by 480 pixels");
  EXPECT_EQ(width, 270);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(Skin()->Preview()->Width(), 270);

  // A translation the numbers do not fit stands as it is.
  LoadLanguage("[frmResourceRepository]\nlbPreviewNotes=%s wide\n");
  EXPECT_FALSE(Run([&](TfrmResourceRepository* dialog) {
    dialog->pcPages()->SetActiveIndex(TfrmResourceRepository::pgPreview);
    notes = dialog->lbNotes()->Caption();
  }));
  // %s does not fit the whole numbers of the size, so the text is shown unformatted and no error
  // is raised.
  EXPECT_EQ(notes, u"%s wide");
}

TEST_F(ResourcesDialog, APictureThatDoesNotDecodeLeavesPictureAndModifiedStateAsTheyWere) {
  TTempFolder folder;
  const std::filesystem::path broken = folder.Path() / "broken.png";
  // Starts with the eight bytes of a PNG signature, followed by text that is no image data. Binary
  // mode keeps the line ends inside the signature as written.
  std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
  // Stands in for the file dialog: it hands back the one path, and true means that a file was
  // chosen.
  zrSetFileChooser([&](const TZRLFileChooserRequest&, std::vector<UnicodeString>& AFiles, int32_t&) {
    AFiles = {UTF8ToString(broken.string())};
    return true;
  });
  bool raised = false, modified = true, same = false;
  EXPECT_FALSE(Run([&](TfrmResourceRepository* dialog) {
    dialog->pcPages()->SetActiveIndex(TfrmResourceRepository::pgTexture);
    // Caught inside the step, so that the error does not end the modal run and the dialog can be
    // examined in the state the failed load left it in.
    try {
      dialog->acAdd()->Execute();  // on a picture page: Load
    } catch (const EInvalidGraphic&) {
      raised = true;
    }
    modified = dialog->Modified();
    same = dialog->ImageEditor(TfrmResourceRepository::pgTexture)->Picture()->Equals(Skin()->Texture());
  }));
  EXPECT_TRUE(raised);
  EXPECT_FALSE(modified);
  EXPECT_TRUE(same);
}

TEST_F(ResourcesDialog, AStepThatRaisesLeavesNoActionOpen) {
  const TOwned<TKVXSmartImage> logo = Picture(5, 5, 0x33);
  // Throws while the changes are being applied. The step itself just sets the logo; the handler is
  // reached through the OK that Run presses afterwards.
  FApplyHandler = TNotifyEvent::FromCallable([](TObject*) { throw EInvalidOperation(u"the view did not load"); });
  // The error has to come out of ExecuteInAction to the caller, and the checks below show that the
  // visit was undone on the way.
  EXPECT_THROW(Run([&](TfrmResourceRepository* dialog) {
                 dialog->ImageEditor(TfrmResourceRepository::pgLogo)->SetPicture(logo.get());
               }),
               EInvalidOperation);
  EXPECT_EQ(History()->CurrentAction(), nullptr);
  EXPECT_EQ(History()->UndoActionCount(), 0);
  // The logo was changed in the dialog before the error, so this shows that no part of the visit
  // stayed behind.
  EXPECT_FALSE(Skin()->Logo()->Equals(logo.get()));
  // The next command is a step of its own, not swallowed by an action left open.
  History()->Run(MakeOwned<TKVXModifyImageCommand>(Skin()->Logo(), logo.get()).release());
  // Had an action been left open, the command would have joined it and the count would still be 0.
  EXPECT_EQ(History()->UndoActionCount(), 1);
}

}  // namespace
