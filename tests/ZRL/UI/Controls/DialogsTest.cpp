// The library's dialogs on the headless screen: the message box's buttons, default, picture and
// caption from MessageBox flags; the texts from the language file; the box as a user meets it
// (Enter, Esc, accelerators, clicks and the window's close); the exception handler; the file
// dialog's run around its chooser; the input query; and the language list.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/DateTime.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Backend.h"
#include "Platform/System/UILanguage.h"
#include "Platform/Windows/Input.h"
#include "Support/Environment.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Strings.Transcode.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Memo.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileChooser.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileNames.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.MessageForm.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/UIFixture.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"

namespace {

namespace fs = std::filesystem;

// Feeds AText to the shared localization as if it were a language file. The length comes from
// strlen, so the closing zero is not part of the stream, and an empty text gives an empty stream,
// which TearDown uses to drop what a test loaded. The dialogs' own texts need
// TZRLDialogsStrs::ApplyLocalization or ResetLocalization as well.
void LoadLanguage(const char* AText) {
  TBytesStream stream(TBytes(AText, AText + std::strlen(AText)));
  zrLocalization()->LoadFromStream(&stream);
}

// Keeps the order of the buttons, so comparing the result with a list checks the order and the
// number of buttons as well as their texts.
std::vector<UnicodeString> Captions(const TZRLMessageTaskDialog& ADialog) {
  std::vector<UnicodeString> captions;
  for (const TZRLMessageTaskButton& button : ADialog.Buttons()) captions.push_back(button.Caption);
  return captions;
}

// A modal call does not return to the test until its dialog closes, so a test first queues its
// input and its checks with OnIdleSteps and then makes the call. The steps run inside the modal
// loop, copy what they see into locals, and the test compares those afterwards.
class Dialogs : public UIFixture {
 protected:
  // The base set-up comes first and the application is made on top of it. The dialogs' texts are
  // static and outlive a test, so they are reset here too; a test must not depend on a language
  // that another one applied.
  void SetUp() override {
    UIFixture::SetUp();
    FApplication = MakeOwned<TApplication>(nullptr);
    TZRLDialogsStrs::ResetLocalization();
  }
  // Undoes SetUp in reverse. OnIdle goes first because its handler captures this fixture and uses
  // FApplication, which is freed next. The language data is emptied before the texts are reset,
  // and the base is torn down last.
  void TearDown() override {
    FApplication->OnIdle = {};
    FApplication.reset();
    LoadLanguage("");
    TZRLDialogsStrs::ResetLocalization();
    UIFixture::TearDown();
  }

  // Runs the steps one after another, once each, from the idle of the loop that waits.
  void OnIdleSteps(std::vector<std::function<void()>> ASteps) {
    // Replaces the whole queue, so steps left over from an earlier dialog that closed before
    // reaching them are dropped here and do not run in the next one.
    FSteps = std::move(ASteps);
    FApplication->OnIdle = TIdleEvent::FromCallable([this](TObject*, bool& ADone) {
      // With no steps left ADone keeps the value the loop gave it, so the handler does not keep
      // the loop spinning.
      if (FSteps.empty()) return;
      // The step is moved out and erased before it runs. A step may pump messages or open another
      // modal loop, and an idle in there would enter this handler again; were the step still at
      // the front, it would run twice. It also stays alive if it queues new steps itself.
      std::function<void()> step = std::move(FSteps.front());
      FSteps.erase(FSteps.begin());
      step();
      // Asks for another idle, and the posted WM_NULL gives the loop a message to wake up for.
      // Without them a step that queues no input, such as the empty ones, could leave the loop
      // waiting and the next step would not run.
      ADone = false;
      PostMessage(FApplication->Handle(), WM_NULL, 0, 0);
    });
  }
  // Presses the held keys, types AKey with AText as the characters it produces, and releases the
  // held keys again, so a Ctrl or Alt does not leak into the next key. The keys go through the
  // backend's input, so their effect shows once the loop has handled them, usually in a later
  // step.
  void Type(uint16_t AKey, std::initializer_list<uint16_t> AHeld = {}, std::u16string_view AText = {}) {
    for (uint16_t held : AHeld) FBackend->KeyDown(held);
    FBackend->TypeKey(AKey, AText);
    for (uint16_t held : AHeld) FBackend->KeyUp(held);
  }
  // The result is in screen coordinates, as FBackend->Click takes them. For a control 75 wide and
  // 25 high the point is (37, 12) in its client area, since the halves are cut to whole pixels.
  static TPoint Centre(TControl* AControl) {
    return AControl->ClientToScreen(TPoint(AControl->Width() / 2, AControl->Height() / 2));
  }
  // Opens the focused combo's list with F4 and clicks its row ARow; the list's row count.
  int32_t ClickComboRow(TZRLBasicComboBox* ACombo, int32_t ARow) {
    // The focus comes first because F4 goes to the focused control. The result is -1 when no list
    // came up; a row past the end gives the count without a click, so a caller that compares the
    // count sees both cases.
    ACombo->SetFocus();
    Type(VK_F1 + 3);  // F4
    // Lets the combo handle F4 before its drop-down form is asked for.
    Pump();
    TZRLCustomComboBoxDropDownForm* popup = ACombo->DropDownForm();
    if (!popup || !popup->List()) return -1;
    TZRLTreeList* list = popup->List();
    const auto* rows = list->SubClass()->ContentViewInfo()->ViewItems();
    if (ARow >= rows->Count()) return rows->Count();
    // A row's bounds are in the list's client coordinates. The click goes 10 pixels in from the
    // left edge and halfway down: a row from 20 to 40 is clicked at y = 30.
    const TRect r = rows->GetItem(ARow)->Bounds();
    FBackend->Click(list->ClientToScreen(TPoint(r.Left + 10, (r.Top + r.Bottom) / 2)));
    return rows->Count();
  }
  // The message box showing now.
  TZRLMessageForm* Box() { return Cast<TZRLMessageForm>(FApplication->Screen()->ActiveCustomForm()); }
  // Shows a box and runs AInput in it; when the box is still open afterwards it is ended with
  // 999, so that the test sees it stayed.
  int32_t RunBox(int32_t AFlags, std::function<void()> AInput, std::u16string_view AMessage = u"Save the changes?") {
    // The first empty step gives the box time to show and become the active form, since Box()
    // finds it through the activation. The empty step after the input lets the loop handle the
    // queued keys and clicks before the last step decides that the box stayed open.
    OnIdleSteps({[] {}, std::move(AInput), [] {},
                 [this] {
                   // Box() gives null when the active form is not a message box, so a box that has
                   // already closed keeps the result its button gave.
                   if (TZRLMessageForm* box = Box()) box->SetModalResult(999);
                 }});
    // Blocks until the box closes and returns its result, or the 999 from the last step. The empty
    // caption leaves the title to the picture's kind.
    return zrMessageBox(nullptr, AMessage, u"", AFlags);
  }

  TOwned<TApplication> FApplication;
  // Steps still to run, the next one at the front. The idle handler takes them out one by one.
  std::vector<std::function<void()>> FSteps;
};

// Builds the dialog's description from the flags without showing it. Each row of the table gives
// the flags and caption that go in, and the buttons, default, picture, title and Esc result that
// must come out.
TEST_F(Dialogs, MessageBoxFlagsGiveTheButtonsTheDefaultThePictureAndTheCaption) {
  const struct {
    int32_t Flags;
    // The caption passed in. When it is empty the title follows the picture, as Information or
    // Error, and stays empty without one; a given caption such as "Mine" wins over the picture's
    // Warning.
    const char16_t* Caption;
    std::vector<UnicodeString> Buttons;
    // Index of the default button. A second or third default that the set does not have falls back
    // to the first: MB_OK with MB_DEFBUTTON2 and MB_YESNO with MB_DEFBUTTON3 both expect 0. The
    // value 0x300 on a set of three expects the last one, index 2.
    int32_t Default;
    TZRLMessageIcon Icon;
    const char16_t* Title;
    // What Esc returns: IDCANCEL where the set has a Cancel button, IDOK for the box with OK
    // alone, and 0 where Esc has no answer, as with Yes and No.
    int32_t Escape;
  } cases[] = {
      {MB_OK, u"", {u"OK"}, 0, zmiNone, u"", IDOK},
      {MB_OK | MB_DEFBUTTON2, u"", {u"OK"}, 0, zmiNone, u"", IDOK},
      {MB_OKCANCEL | MB_ICONINFORMATION, u"", {u"OK", u"Cancel"}, 0, zmiInformation, u"Information", IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON3,
       u"",
       {u"&Abort", u"&Retry", u"&Ignore"},
       2,
       zmiError,
       u"Error",
       0},
      {MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2,
       u"",
       {u"&Yes", u"&No", u"Cancel"},
       1,
       zmiWarning,
       u"Warning",
       IDCANCEL},
      {MB_YESNOCANCEL | 0x300, u"", {u"&Yes", u"&No", u"Cancel"}, 2, zmiNone, u"", IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, u"", {u"&Yes", u"&No"}, 0, zmiQuestion, u"Confirm", 0},
      {MB_YESNO | MB_DEFBUTTON3, u"", {u"&Yes", u"&No"}, 0, zmiNone, u"", 0},
      {MB_RETRYCANCEL | MB_ICONWARNING, u"Mine", {u"&Retry", u"Cancel"}, 0, zmiWarning, u"Mine", IDCANCEL},
      // Other type values take the set of the first test they pass.
      {6, u"", {u"&Yes", u"&No"}, 0, zmiNone, u"", 0},
      {7, u"", {u"&Retry", u"Cancel"}, 0, zmiNone, u"", IDCANCEL},
      // Both the error and the information bits: the error's mask is tested first.
      {MB_ICONERROR | MB_ICONINFORMATION, u"", {u"OK"}, 0, zmiError, u"Error", IDOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.Flags));
    TZRLMessageTaskDialog dialog(u"Text", c.Caption, c.Flags);
    EXPECT_EQ(Captions(dialog), c.Buttons);
    // Compares the flag of every button, so exactly one default is accepted; a second button
    // marked as default would fail as well.
    for (size_t i = 0; i < dialog.Buttons().size(); ++i)
      EXPECT_EQ(dialog.Buttons()[i].Default, static_cast<int32_t>(i) == c.Default) << i;
    EXPECT_EQ(dialog.MainIcon(), c.Icon);
    EXPECT_EQ(dialog.Caption(), c.Title);
    EXPECT_EQ(dialog.Text(), u"Text");
    EXPECT_EQ(dialog.EscapeResult(), c.Escape);
  }
  // Every button's result.
  const int32_t results[] = {6, 7, 1, 2, 3, 4, 5, 12, 13, 14, -1, 8};
  // The enum's value is the index into results, so the array must have an entry for each button,
  // in the enum's order. A button added to the enum needs its result added at the same place, or
  // the loop reads past the end.
  for (int32_t i = 0; i < kMessageButtonCount; ++i)
    EXPECT_EQ(zrMessageButtonResult(static_cast<TZRLMessageButton>(i)), results[i]);
}

// Texts are given by position in lists parted by "|", and a position that is empty or not there
// keeps its English text. Later checks switch to a language without these keys, to see that
// nothing of the first one remains.
TEST_F(Dialogs, TheLanguageFileReplacesOnlyTheTextsItHasAndTheSizeUnitsReachTheFormatter) {
  // BS names the first two buttons and leaves the rest. The middle part of MsgBoxCaptions is
  // empty, so the error caption stays English while the warning and the information change.
  // SizePrefixes replaces the first two units and leaves MB.
  LoadLanguage(
      "[CommonDialogs]\nBS=Ja|Nein\nMsgBoxCaptions=Achtung||Info\nSizePrefixes=By|KiB\nB4=Anwenden\nL1=Ordner\n");
  // LoadLanguage fills the language data; this call carries it over to the dialogs' texts and to
  // the units of the size formatter.
  TZRLDialogsStrs::ApplyLocalization();
  EXPECT_EQ(TZRLDialogsStrs::ButtonCaption(zmbYes), u"Ja");
  EXPECT_EQ(TZRLDialogsStrs::ButtonCaption(zmbNo), u"Nein");
  EXPECT_EQ(TZRLDialogsStrs::ButtonCaption(zmbOK), u"OK");
  EXPECT_EQ(TZRLDialogsStrs::ButtonCaption(zmbClose), u"&Close");
  EXPECT_EQ(TZRLDialogsStrs::MessageBoxCaption(zmtWarning), u"Achtung");
  EXPECT_EQ(TZRLDialogsStrs::MessageBoxCaption(zmtError), u"Error");
  EXPECT_EQ(TZRLDialogsStrs::MessageBoxCaption(zmtInformation), u"Info");
  EXPECT_EQ(TZRLDialogsStrs::ApplyCaption(), u"Anwenden");
  EXPECT_EQ(TZRLDialogsStrs::BrowseFolderCaption(), u"Ordner");
  EXPECT_EQ(TZRLDialogsStrs::NewFolderCaption(), u"New folder");
  // 1000 is below 1024 and so is still counted in the first unit, 2048 reaches the second, and 3 *
  // 1024 * 1024 the third, which the file does not name. The larger two check the ending alone, so
  // the way the number is written is left open.
  EXPECT_EQ(zrFormatFileSize(1000, true), u"1000 By");
  EXPECT_TRUE(zrFormatFileSize(2048, true).ends_with(u" KiB"));
  EXPECT_TRUE(zrFormatFileSize(3 * 1024 * 1024, true).ends_with(u" MB"));
  // Every later box shows them.
  TZRLMessageTaskDialog box(u"Text", u"", MB_YESNOCANCEL | MB_ICONWARNING);
  EXPECT_EQ(Captions(box), (std::vector<UnicodeString>{u"Ja", u"Nein", u"Cancel"}));
  EXPECT_EQ(box.Caption(), u"Achtung");

  // Another language that lacks the keys gives English back.
  LoadLanguage("[Other]\nA=B\n");
  // Applying starts again from the English texts and not from the ones in force. Otherwise "Ja"
  // and "By" would survive a change to a language that lacks the keys.
  TZRLDialogsStrs::ApplyLocalization();
  EXPECT_EQ(TZRLDialogsStrs::ButtonCaption(zmbYes), u"&Yes");
  EXPECT_EQ(TZRLDialogsStrs::ApplyCaption(), u"Apply");
  EXPECT_EQ(zrFormatFileSize(1000, true), u"1000 B");
}

// Every case shows a real box and ends it with queued input, so the result passes through the
// focus, the access keys and the modal loop. Where 999 comes back, the input closed nothing.
TEST_F(Dialogs, TheBoxAsAUserMeetsItEnterTheDefaultAccessKeysClicksEscAndTheClose) {
  // Enter presses the default button, which has the focus.
  EXPECT_EQ(RunBox(MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, [this] { Type(VK_RETURN); }), IDNO);
  // Without a default flag Enter means the first button. In the next line the second button is
  // asked for in a box that has one, and Enter must still find OK.
  EXPECT_EQ(RunBox(MB_YESNOCANCEL, [this] { Type(VK_RETURN); }), IDYES);
  EXPECT_EQ(RunBox(MB_OK | MB_DEFBUTTON2, [this] { Type(VK_RETURN); }), IDOK);
  // Ctrl+Enter too: never an OK the box does not have.
  EXPECT_EQ(RunBox(MB_YESNO | MB_DEFBUTTON2, [this] { Type(VK_RETURN, {VK_CONTROL}); }), IDNO);
  // The access keys, with Alt and without.
  EXPECT_EQ(RunBox(MB_YESNOCANCEL, [this] { Type('N', {VK_MENU}, u"n"); }), IDNO);
  // A plain letter works as an access key here because no edit has the focus that would take it as
  // text.
  EXPECT_EQ(RunBox(MB_ABORTRETRYIGNORE, [this] { Type('I', {}, u"i"); }), IDIGNORE);
  // Every button of every set returns its result when clicked.
  for (int32_t flags : {MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL}) {
    // A model that is not shown, built from the same flags. It gives the number of buttons and the
    // result expected of each, so the loop needs no table of its own.
    const TZRLMessageTaskDialog model(u"", u"", flags);
    for (size_t i = 0; i < model.Buttons().size(); ++i) {
      SCOPED_TRACE("flags " + std::to_string(flags) + " button " + std::to_string(i));
      // The box is looked up when the step runs, because it does not exist before zrMessageBox is
      // called. Its buttons stand in the order of the model's, so the index i means the same
      // button in both.
      EXPECT_EQ(RunBox(flags, [this, i] { FBackend->Click(Centre(Box()->Buttons()[i])); }),
                model.Buttons()[i].ModalResult);
    }
  }

  // Esc and the window's close: Cancel where the box has it, OK in the OK-only box, else nothing.
  const struct {
    int32_t Flags;
    int32_t Result;  // 999: the box stayed open
  } escapes[] = {{MB_OK, IDOK},   {MB_OKCANCEL, IDCANCEL},   {MB_YESNOCANCEL, IDCANCEL}, {MB_RETRYCANCEL, IDCANCEL},
                 {MB_YESNO, 999}, {MB_ABORTRETRYIGNORE, 999}};
  for (const auto& c : escapes) {
    SCOPED_TRACE("flags " + std::to_string(c.Flags));
    // Each set is shown twice, once for Esc and once for the window's close, and both must give
    // the same answer.
    EXPECT_EQ(RunBox(c.Flags, [this] { Type(VK_ESCAPE); }), c.Result);
    bool closeDisabled = false;
    EXPECT_EQ(RunBox(c.Flags,
                     [this, &closeDisabled] {
                       // Read before the close is requested, while the box and its handle are
                       // still there. CS_NOCLOSE is the class style that takes the close command
                       // away from a window.
                       closeDisabled = (GetClassStyle(Box()->Handle()) & CS_NOCLOSE) != 0;
                       // Asked for also where the style rules the close out. The request can still
                       // arrive, and the form has to refuse it by itself; otherwise a Yes/No box
                       // would end with an answer nobody gave.
                       BackendCloseRequested(Box()->Handle());
                     }),
              c.Result);
    // The close is disabled in just those sets where Esc does nothing, so the title bar does not
    // offer what the box would refuse.
    EXPECT_EQ(closeDisabled, c.Result == 999);
  }
}

TEST_F(Dialogs, TheBoxStandsOverItsParentWithThePictureLeftAndTheButtonsBottomRight) {
  auto* main = FApplication->CreateForm<TZRLForm>();
  // Left, top, width and height, so the centre lies at 100 + 600 / 2 = 400 across and 80 + 400 / 2
  // = 280 down. The box's centre is compared with these two numbers below.
  main->SetBounds(100, 80, 600, 400);
  main->Show();
  // Filled in by the step while the box is open and compared after the call, when the box can no
  // longer be reached through Box().
  TRect pictureBounds, textBounds, formBounds, clientRect;
  std::vector<TRect> buttons;
  HWND owner = nullptr;
  OnIdleSteps({[] {},
               [&] {
                 TZRLMessageForm* box = Box();
                 owner = box->OwnerHandle();
                 pictureBounds = box->Picture()->BoundsRect();
                 textBounds = box->TextLabel()->BoundsRect();
                 formBounds = box->BoundsRect();
                 clientRect = box->ClientRect();
                 for (TZRLButton* button : box->Buttons()) buttons.push_back(button->BoundsRect());
                 // Index 1 is the second button, which MB_DEFBUTTON2 makes the default.
                 EXPECT_EQ(box->ActiveControl(), box->Buttons()[1]) << "the default button has the focus";
                 // Ends the box from code, since this test is about places and not about input.
                 box->SetModalResult(IDCANCEL);
               }});
  EXPECT_EQ(zrMessageBox(main->Handle(), u"The skin has changes. " + UnicodeString(40, u'x') + u" Save them?", u"",
                         MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2),
            IDCANCEL);
  EXPECT_EQ(owner, main->Handle());
  // Centred on the parent.
  EXPECT_NEAR((formBounds.Left + formBounds.Right) / 2, 400, 1);
  // One pixel of tolerance allows for an odd width or height, whose half is cut to a whole pixel.
  EXPECT_NEAR((formBounds.Top + formBounds.Bottom) / 2, 280, 1);
  EXPECT_EQ(pictureBounds, TRect(12, 12, 44, 44));
  EXPECT_GE(textBounds.Left, pictureBounds.Right);
  ASSERT_EQ(buttons.size(), 3u);
  for (size_t i = 1; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i].Left, buttons[i - 1].Right + 6) << "6 pixels apart, in order";
    EXPECT_EQ(buttons[i].Top, buttons[0].Top);
  }
  // The last button ends 12 pixels from the right and bottom edges, the same margin the picture
  // has at the top left. The other buttons follow from it by the gaps of 6, so the row is anchored
  // at the right.
  EXPECT_EQ(buttons.back().Right, clientRect.Right - 12);
  EXPECT_EQ(buttons.back().Bottom, clientRect.Bottom - 12);
  EXPECT_GT(buttons[0].Top, std::max(textBounds.Bottom, pictureBounds.Bottom));

  // A long text wraps at two thirds of the work area.
  TRect wrapped;
  OnIdleSteps({[] {},
               [&] {
                 wrapped = Box()->TextLabel()->BoundsRect();
                 Box()->SetModalResult(IDOK);
               }});
  UnicodeString words;
  // 120 times five characters make 600, far more than fits on one line of the widest box allowed.
  for (int i = 0; i < 120; ++i) words += u"word ";
  zrMessageBox(main->Handle(), words, u"", MB_OK);
  // 1024 * 2 / 3 is 682, so with its margin of 12 the text may reach x = 670 at most. The height
  // above 36 pixels in the next line shows that the text was broken into several lines and not cut
  // off.
  EXPECT_LE(wrapped.Right + 12, 1024 * 2 / 3);
  EXPECT_GT(wrapped.Height(), 3 * 12);
}

TEST_F(Dialogs, ThePicturesAreDrawnToFillTheirPlaceAtAnySize) {
  auto* form = FApplication->CreateForm<TZRLForm>();
  // The form's place on the screen does not matter to the samples, because WindowPixel is asked
  // with coordinates inside the window.
  form->SetBounds(10, 10, 300, 200);
  auto* picture = MakeOwned<TZRLMessagePicture>(form).release();
  picture->SetParent(form);
  form->Show();
  // Sampled at fractions of the side: the sign's body, its white or black mark, and outside it.
  const struct {
    TZRLMessageIcon Icon;
    // Fractions of the side, so one row serves both sizes: 0.25 is pixel 8 of 32 and pixel 12 of
    // 48. A sign drawn at a fixed size would miss its colours in one of the two.
    float BodyX, BodyY;
    uint32_t Body;
    float MarkX, MarkY;
    uint32_t Mark;
  } cases[] = {{zmiWarning, 0.25f, 0.8f, 0xF2B01E, 0.5f, 0.45f, 0x262626},
               {zmiError, 0.5f, 0.2f, 0xD83B3B, 0.5f, 0.5f, 0xFFFFFF},
               {zmiInformation, 0.25f, 0.5f, 0x2F74D0, 0.5f, 0.6f, 0xFFFFFF},
               {zmiQuestion, 0.25f, 0.5f, 0x2F74D0, 0.5f, 0.75f, 0xFFFFFF}};
  for (const int32_t size : {32, 48}) {
    picture->SetBounds(20, 20, size, size);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(size) + " " + std::to_string(c.Icon));
      picture->SetIcon(c.Icon);
      // WindowPixel reads what was last presented, so the form is painted again and the messages
      // are pumped before any sample is taken.
      form->Repaint();
      Pump();
      const auto at = [&](float X, float Y) {
        // The 20 is the picture's place on the form, and the mask drops the byte above the three
        // colour bytes. The cast cuts toward zero: at size 32, 0.8 gives 25.6 and so pixel 25.
        return FBackend->WindowPixel(form->Handle(), 20 + static_cast<int32_t>(X * size),
                                     20 + static_cast<int32_t>(Y * size)) &
               0xFFFFFF;
      };
      EXPECT_EQ(at(c.BodyX, c.BodyY), c.Body);
      EXPECT_EQ(at(c.MarkX, c.MarkY), c.Mark);
      // At size 32 the first sample is the picture's own pixel (0, 0), and the second lies 6
      // pixels left of the picture, since -6.4 is cut to -6. Equal colours mean that the corner
      // was left unpainted.
      EXPECT_EQ(at(0.02f, 0.02f), at(-0.2f, 0.5f)) << "the corner is the form's background";
    }
  }
}

// RunImmediately makes the worker wait until the main thread has run its function, and the main
// thread is inside the box's loop at that time. The loop must therefore serve such calls itself,
// or a worker would hang for as long as a box is open.
TEST_F(Dialogs, WhileABoxIsOpenAnotherThreadsWaitingCallIsServed) {
  // Atomic because they cross threads: returned is set by the worker and read by the main thread
  // while both run. The plain bool below is touched by the main thread alone.
  std::atomic<bool> served = false, returned = false;
  bool returnedWhileOpen = false;
  std::thread worker;
  OnIdleSteps({[] {},
               [&] {
                 // Started from a step, so the main thread is already in the box's loop when the
                 // call comes in.
                 worker = std::thread([&] {
                   TZRLMainThread::RunImmediately([&] { served = true; });
                   returned = true;
                 });
               },
               [&] {
                 // Waits with the box still open. The box is ended afterwards, so a call that was
                 // served by the closing alone would leave this false.
                 returnedWhileOpen = PumpUntil([&] { return returned.load(); });
                 Box()->SetModalResult(IDOK);
               }});
  EXPECT_EQ(zrMessageBox(nullptr, u"Working", u"", MB_OK), IDOK);
  // Needed before the test returns: the worker refers to locals of this function, and destroying a
  // std::thread that was not joined ends the program.
  worker.join();
  EXPECT_TRUE(served);
  EXPECT_TRUE(returnedWhileOpen) << "the call waited until the box closed";
}

TEST_F(Dialogs, TheModalStateEndsAlsoWhenShowingRaises) {
  auto events = MakeOwned<TApplicationEvents>(FApplication.get());
  int32_t begins = 0, ends = 0;
  events->OnModalBegin = TNotifyEvent::FromCallable([&](TObject*) {
    // One zrMessageBox call raises the begin event twice, and the second one throws here. The
    // first modal state is complete by then and the second is just being entered, so both paths of
    // the unwinding are used.
    if (++begins == 2) throw EInvalidOperation(u"refused");
  });
  events->OnModalEnd = TNotifyEvent::FromCallable([&](TObject*) { ++ends; });
  EXPECT_THROW(zrMessageBox(nullptr, u"Text", u"", MB_OK), EInvalidOperation);
  EXPECT_EQ(begins, 2);
  // Each begin has its end although showing failed. A missing end would leave the level above 0,
  // and the program would go on as if a dialog were open.
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(FApplication->ModalLevel(), 0);
}

TEST_F(Dialogs, TheHandlerShowsTheInnermostMessageUnderTheTitleOverTheActiveForm) {
  // Makes an exception that carries another one inside. The inner one has to be really thrown and
  // caught, because std::current_exception gives something only while an exception is being
  // handled.
  const auto nested = [](const char16_t* AOuter, const char16_t* AInner) {
    try {
      throw EInvalidOperation(AInner);
    } catch (...) {
      return Exception(AOuter, std::current_exception());
    }
  };
  EXPECT_EQ(TZRLExceptionMessageDialog::MessageOf(EInvalidOperation(u"plain")), u"plain");
  EXPECT_EQ(TZRLExceptionMessageDialog::MessageOf(nested(u"outer", u"inner")), u"inner");
  // An inner exception without a text is passed over, so the user gets the outer message and not
  // an empty box.
  EXPECT_EQ(TZRLExceptionMessageDialog::MessageOf(nested(u"outer", u"")), u"outer");
  std::exception_ptr middle;
  try {
    // Builds three levels, top over middle over deepest, to show that the search goes down to the
    // last one and does not stop after one step.
    throw nested(u"middle", u"deepest");
  } catch (...) {
    middle = std::current_exception();
  }
  EXPECT_EQ(TZRLExceptionMessageDialog::MessageOf(Exception(u"top", middle)), u"deepest");

  // The title becomes the caption of the exception's box, which show() checks each time.
  FApplication->SetTitle(u"Skin Editor");
  auto* main = FApplication->CreateForm<TZRLForm>();
  main->SetBounds(50, 50, 400, 300);
  main->Show();
  auto* tool = FApplication->CreateForm<TZRLForm>();
  tool->SetBounds(500, 50, 200, 200);
  // Raises the same nested exception through the application, answers the box with Enter, checks
  // what it showed and returns its owner. The callers differ in which form is active, so the owner
  // is the one value left to them.
  const auto show = [&] {
    UnicodeString caption, text;
    HWND owner = nullptr;
    TZRLMessageIcon icon = zmiNone;
    size_t buttons = 0;
    OnIdleSteps({[] {},
                 [&] {
                   TZRLMessageForm* box = Box();
                   caption = box->Caption();
                   text = box->TextLabel()->Caption();
                   owner = box->OwnerHandle();
                   icon = box->Picture()->Icon();
                   buttons = box->Buttons().size();
                   Type(VK_RETURN);
                 }});
    FApplication->ShowException(nested(u"Saving failed", u"The disk is full"));
    EXPECT_EQ(caption, u"Skin Editor");
    EXPECT_EQ(text, u"The disk is full");
    EXPECT_EQ(icon, zmiError);
    EXPECT_EQ(buttons, 1u);
    return owner;
  };
  EXPECT_EQ(show(), main->Handle()) << "the active form";
  tool->Show();
  // Lets the activation that follows from showing the form take effect; the owner is chosen by the
  // form that is active when the box comes up.
  Pump();
  EXPECT_EQ(show(), tool->Handle()) << "the active form";
  tool->Hide();
  Pump();
  // Leaves no window of the program active, so the handler has to fall back to the main form as
  // the owner.
  SetActiveWindow(nullptr);
  Pump();
  EXPECT_EQ(show(), main->Handle()) << "no active form: the main form";
}

// ---- The file dialog ----

// Answers with the files it is given (or raises, or changes the current folder first).
class TScriptedWrapper : public TZRLFileDialogCustomWrapper {
  ZRL_CLASS(TScriptedWrapper, TZRLFileDialogCustomWrapper)
 public:
  using TZRLFileDialogCustomWrapper::TZRLFileDialogCustomWrapper;
  // Plays the user's part from gScript in place of a real chooser. It returns true after filling
  // in the dialog, and false for a cancel.
  bool Execute() override;
};
ZRL_IMPLEMENT_CLASS(TScriptedWrapper)

struct TScript {
  std::vector<UnicodeString> Files;
  // Counted from 1, as the dialog's own FilterIndex is: 1 is the first pair of the filter.
  int32_t FilterIndex = 1;
  bool Cancel = false;
  bool Raise = false;
  UnicodeString ChangeDirTo;
  // The request as the wrapper got it, kept so that a test can see which folder, name and
  // extensions the dialog worked out before the chooser ran.
  TZRLFileChooserRequest Seen;
};
// Global because the wrapper is made inside the dialog's Execute, where the test cannot hand it
// anything. Tests assign {} before a run, so that neither answers nor Seen carry over from the one
// before.
TScript gScript;

bool TScriptedWrapper::Execute() {
  // Recorded before anything can end the run, so the request can be checked after a cancel or an
  // exception as well.
  gScript.Seen = Request();
  // Changed ahead of the raise and the cancel, so both of those runs leave with a different
  // current folder, which the dialog then has to put back.
  if (!gScript.ChangeDirTo.empty()) zrSetCurrentDir(gScript.ChangeDirTo);
  if (gScript.Raise) throw EInvalidOperation(u"The chooser failed");
  if (gScript.Cancel) return false;
  // The answer goes straight into the dialog's list and filter index. Adding the extension and
  // remembering the folder are left to the dialog, and these are what the tests look at.
  for (const UnicodeString& file : gScript.Files) FDialog->Files()->Add(file);
  FDialog->SetFilterIndex(gScript.FilterIndex);
  return true;
}

// Replaces nothing but the wrapper, so the rest of TZRLFileDialog::Execute runs as it does in the
// program.
class TScriptedFileDialog : public TZRLFileDialog {
  ZRL_CLASS(TScriptedFileDialog, TZRLFileDialog)
 public:
  using TZRLFileDialog::TZRLFileDialog;

 protected:
  TOwned<TZRLFileDialogCustomWrapper> CreateWrapper(HWND AParent, bool ASaveDialog) override {
    return MakeOwned<TScriptedWrapper>(AParent, this, ASaveDialog);
  }
};
ZRL_IMPLEMENT_CLASS(TScriptedFileDialog)

constexpr const char16_t* kProjects = u"Skin Projects (*.tvsk)|*.tvsk;|Pictures|*.png;*.jpg|All files|*.*";

// One run of steps on shared state: the folder remembered for "Projects" is handed from dialog to
// dialog, so the order of the parts matters. The later checks expect the folder that the second
// dialog left.
TEST_F(Dialogs, AFileDialogRunRemembersItsFolderPerIdentityAndACancelOrAFailureChangesNothing) {
  // Remembered folders outlive a dialog. Ending and starting the library's dialogs clears what an
  // earlier test may have stored under the same identity.
  FinalizeDialogs();
  InitializeDialogs();
  EXPECT_EQ(TZRLFileDialog::RememberedFolder(u"Projects"), u"") << "a run of the program starts with none";
  TOwned<TScriptedFileDialog> first = MakeOwned<TScriptedFileDialog>(nullptr);
  TOwned<TScriptedFileDialog> second = MakeOwned<TScriptedFileDialog>(nullptr);
  EXPECT_EQ(first->Options().ToOrdinal(), 147459u);
  for (TZRLFileDialog* dialog : {first.get(), second.get()}) {
    dialog->SetMRUId(u"Projects");
    dialog->SetFilter(kProjects);
  }
  gScript = {};
  gScript.Files = {u"/data/skins/night"};
  ASSERT_TRUE(first->Execute(true, nullptr));
  // The script answers with a name that has no extension. Filter index 1 selects the first pair,
  // whose mask *.tvsk supplies it.
  EXPECT_EQ(first->FileName(), u"/data/skins/night.tvsk") << "the extension of the selected pair";
  // The extensions of all pairs in their order, one for each mask: *.png;*.jpg gives two, *.*
  // gives the star. The semicolon at the end of the first mask adds no empty entry.
  EXPECT_EQ(gScript.Seen.DefaultExts, u"tvsk;png;jpg;*");
  EXPECT_EQ(TZRLFileDialog::RememberedFolder(u"Projects"), u"/data/skins/");

  // The other dialog of the same identity starts there; one with its own folder starts in that.
  gScript = {};
  gScript.Files = {u"/data/pictures/a.png"};
  gScript.FilterIndex = 2;
  ASSERT_TRUE(second->Execute(false, nullptr));
  // The second dialog was given no folder of its own, so it starts in the one the first dialog
  // stored under the same identity.
  EXPECT_EQ(gScript.Seen.InitialDir, u"/data/skins/");
  EXPECT_EQ(second->FileName(), u"/data/pictures/a.png") << "opening adds no extension";
  EXPECT_EQ(second->FilterIndex(), 2);
  EXPECT_EQ(TZRLFileDialog::RememberedFolder(u"Projects"), u"/data/pictures/");
  // A folder set by the program goes before the remembered one, which by now is /data/pictures/.
  second->SetInitialDir(u"/elsewhere/");
  gScript = {};
  gScript.Cancel = true;
  EXPECT_FALSE(second->Execute(false, nullptr));
  EXPECT_EQ(gScript.Seen.InitialDir, u"/elsewhere/");

  // A proposed name with a folder: the name alone, and the folder where nothing else says.
  TOwned<TScriptedFileDialog> plain = MakeOwned<TScriptedFileDialog>(nullptr);
  // This dialog has neither an identity nor a folder, so the folder part of the name is the one
  // source left for where to start.
  plain->SetFileName(u"/home/ann/skins/dusk.tvsk");
  gScript = {};
  gScript.Cancel = true;
  plain->Execute(true, nullptr);
  EXPECT_EQ(gScript.Seen.FileName, u"dusk.tvsk");
  EXPECT_EQ(gScript.Seen.InitialDir, u"/home/ann/skins/");

  // A cancel and a failure change nothing; the current folder comes back in both cases.
  TTempFolder folder;
  const UnicodeString current = zrGetCurrentDir();
  // Both ways of failing go through the same checks. The index is set to 2 before each run, so a
  // dialog that reset it to its default on the way out would be noticed.
  for (const bool raise : {false, true}) {
    SCOPED_TRACE(raise ? "raise" : "cancel");
    gScript = {};
    gScript.Cancel = !raise;
    gScript.Raise = raise;
    // The script moves the current folder to the temporary one. Without that the check of
    // zrGetCurrentDir below would pass even if the dialog restored nothing.
    gScript.ChangeDirTo = folder.File(u"");
    const UnicodeString nameBefore = first->FileName();
    first->SetFilterIndex(2);
    if (raise)
      EXPECT_THROW(first->Execute(true, nullptr), EInvalidOperation);
    else
      EXPECT_FALSE(first->Execute(true, nullptr));
    EXPECT_EQ(first->FileName(), nameBefore);
    EXPECT_EQ(first->FilterIndex(), 2);
    // The list is emptied by a run that fails, while FileName keeps the value from the last
    // successful one.
    EXPECT_EQ(first->Files()->Count(), 0);
    EXPECT_EQ(TZRLFileDialog::RememberedFolder(u"Projects"), u"/data/pictures/");
    EXPECT_EQ(zrGetCurrentDir(), current);
    EXPECT_EQ(FApplication->ModalLevel(), 0);
  }

  // Multi-select gives every full name; FileName is the first.
  gScript = {};
  gScript.Files = {u"/p/a.png", u"/p/b.png", u"/p/c.png"};
  first->SetOptions(first->Options() + ofAllowMultiSelect);
  ASSERT_TRUE(first->Execute(false, nullptr));
  EXPECT_EQ(first->Files()->Count(), 3);
  EXPECT_EQ(first->FileName(), u"/p/a.png");

  // Without a chooser installed (the library's start installs ours) the program is told so.
  zrSetFileChooser(nullptr);
  // The library's class and not the scripted one, because the scripted wrapper answers by itself
  // and would not notice that the chooser is gone.
  TOwned<TZRLFileDialog> real = MakeOwned<TZRLFileDialog>(nullptr);
  EXPECT_THROW(real->Execute(false, nullptr), ENotSupportedException);
  EXPECT_EQ(zrGetCurrentDir(), current);
}

// ---- The chooser's form ----

// A folder of two folders and three files, and a home with a user folder.
class DialogsChooser : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    // The names differ in case and are made in the wrong order, so the listing Alpha, beta shows a
    // sort that ignores case; a plain comparison of codes would also put "Alpha" first, but the
    // languages test covers the lower case against the upper.
    for (const char* name : {"beta", "Alpha"}) fs::create_directory(Folder.Path() / name);
    // 2000 bytes against the single byte of the other files, so the size column has two different
    // texts to show.
    WriteFile(Folder.Path() / "a.tvsk", std::string(2000, 'x'));
    WriteFile(Folder.Path() / "c.tvsk", "x");
    WriteFile(Folder.Path() / "notes.txt", "x");
    fs::create_directories(Home.Path() / "Documents");
    fs::create_directories(Home.Path() / ".config");
    // Of the three folders named here Documents is the one that should become a place. Music is
    // not created in this home, and the desktop's entry is the home itself, which would otherwise
    // be listed twice.
    WriteFile(Home.Path() / ".config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
              "XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DESKTOP_DIR=\"$HOME/\"\n");
    // Starting the dialogs afresh forgets the folders of earlier tests and installs the library's
    // chooser, which the first file dialog test takes away.
    FinalizeDialogs();
    InitializeDialogs();
  }
  void TearDown() override {
    // The dialogs are ended while the application still exists; the base frees it.
    FinalizeDialogs();
    Dialogs::TearDown();
  }
  UnicodeString HomeFolder() const { return WithoutSlash(Home.File(u"")); }
  // Cuts off the last character without looking at it, so APath must not be empty and must end in
  // a slash, as File(u"") returns it.
  static UnicodeString WithoutSlash(UnicodeString APath) {
    APath.pop_back();
    return APath;
  }
  TZRLFileChooserRequest Request(bool ASave, TZRLFileDialogOptions AOptions = kDefaultFileDialogOptions) const {
    TZRLFileChooserRequest request;
    request.SaveDialog = ASave;
    request.Filter = u"Skin Projects|*.tvsk;|All files|*.*";
    request.InitialDir = Folder.File(u"");
    request.Options = AOptions;
    return request;
  }
  TOwned<TZRLFileChooserForm> MakeChooser(const TZRLFileChooserRequest& ARequest) const {
    return TZRLForm::CreateDialog<TZRLFileChooserForm>(
        nullptr, ARequest, Folder.File(u""), HomeFolder(),
        zrChooserPlaces(HomeFolder(), HomeFolder() + u"/.config/user-dirs.dirs"));
  }
  // Reads the top-level rows from first to last, so a comparison covers the order and the number
  // of rows too.
  static std::vector<UnicodeString> Column(TZRLTreeList* AList, int32_t AColumn) {
    std::vector<UnicodeString> values;
    for (int32_t i = 0; i < AList->RootNode()->ChildrenCount(); ++i)
      values.push_back(AList->RootNode()->GetChildren(i)->GetValue(AColumn));
    return values;
  }
  // Null while a message box stands over the chooser, because the active form is then the box.
  // Steps use this to tell which of the two has the input.
  TZRLFileChooserForm* Chooser() { return Cast<TZRLFileChooserForm>(FApplication->Screen()->ActiveCustomForm()); }
  // A file dialog over the folder that runs the library's chooser.
  TOwned<TZRLFileDialog> MakeFileDialog(TZRLFileDialogOptions AOptions = kDefaultFileDialogOptions) const {
    TOwned<TZRLFileDialog> dialog = MakeOwned<TZRLFileDialog>(nullptr);
    dialog->SetFilter(u"Skin Projects|*.tvsk;|All files|*.*");
    dialog->SetInitialDir(Folder.File(u""));
    dialog->SetOptions(AOptions);
    return dialog;
  }
  // The steps, then the chooser cancelled if it is still open (the test then sees the run fail).
  void ChooserSteps(std::vector<std::function<void()>> ASteps) {
    // An empty step goes in front so that the chooser is showing when the caller's first step
    // runs, and another after the caller's last so that its keys are handled. The closing steps
    // then do nothing if all went as planned.
    ASteps.insert(ASteps.begin(), [] {});
    ASteps.push_back([] {});
    ASteps.push_back([this] {
      // The box goes before the chooser: while it is open Chooser() is null, and the step after
      // this one would find nothing to close.
      if (TZRLMessageForm* box = Box()) box->SetModalResult(IDCANCEL);
    });
    ASteps.push_back([this] {
      if (TZRLFileChooserForm* chooser = Chooser()) chooser->SetModalResult(mrCancel);
    });
    OnIdleSteps(std::move(ASteps));
  }
  void TypeText(std::u16string_view AText) {
    // A letter's virtual key code is that of its capital, so "b" is sent as key 'B' with the text
    // "b". Other characters use their own code as the key. The text is a view of the one character
    // c, which lives for the call.
    for (char16_t c : AText) Type(static_cast<uint16_t>(c >= u'a' && c <= u'z' ? c - u'a' + 'A' : c), {}, {&c, 1});
  }

  TTempFolder Folder;
  // Must stay above FHome: members are constructed in the order of declaration, and FHome reads
  // this folder's path.
  TTempFolder Home;
  // The chooser's places come from this home.
  TEnvironmentGuard FHome{"HOME", Home.Path().string()};
  // An empty value counts as unset by the XDG rules, so the user's folders are looked up in
  // .config under the HOME set above and not in the settings of whoever runs the tests.
  TEnvironmentGuard FConfigHome{"XDG_CONFIG_HOME", ""};
};

TEST_F(DialogsChooser, TheFormShowsFoldersFirstThenTheMatchingFilesWithTheirSizeAndDateAndThePlaces) {
  // Made but not shown, as the lists and captions can be read without a window on the screen.
  TOwned<TZRLFileChooserForm> form = MakeChooser(Request(true));
  EXPECT_EQ(form->Caption(), u"Save As");
  EXPECT_EQ(form->BorderStyle(), bsSizeable);
  EXPECT_EQ(form->FolderEdit()->Text(), Folder.File(u""));
  // notes.txt does not match the first pair and is left out. The folders are listed whatever the
  // pair is.
  EXPECT_EQ(Column(form->FileList(), 0), (std::vector<UnicodeString>{u"Alpha", u"beta", u"a.tvsk", u"c.tvsk"}));
  EXPECT_EQ(Column(form->FileList(), 1),
            (std::vector<UnicodeString>{u"Folder", u"Folder", zrFormatFileSize(2000, true), zrFormatFileSize(1, true)}));
  // The model's entries and the list's rows run in parallel, so entry 2 is a.tvsk in row 2. The
  // time comes from the entry because the file's real time is not known in advance.
  const std::vector<TZRLChooserEntry>& entries = form->Model()->Entries();
  EXPECT_EQ(Column(form->FileList(), 2)[2], FormatDateTime(u"yyyy-mm-dd hh:nn", entries[2].Modified));
  // Home, the user's folders that exist and are not home, and the root.
  EXPECT_EQ(Column(form->PlacesList(), 0), (std::vector<UnicodeString>{u"Home", u"Documents", u"/"}));
  EXPECT_EQ(form->Places()[1].Folder, Home.File(u"Documents/"));
  // The type combo holds the pairs; another pair lists the folder again.
  ASSERT_EQ(form->TypeCombo()->Count(), 2);
  EXPECT_EQ(form->TypeCombo()->ItemIndex(), 0);
  // The combo counts from 0 and the filter from 1, so item 1 is filter index 2.
  form->TypeCombo()->SetItemIndex(1);
  EXPECT_EQ(form->Model()->FilterIndex(), 2);
  EXPECT_EQ(Column(form->FileList(), 0),
            (std::vector<UnicodeString>{u"Alpha", u"beta", u"a.tvsk", u"c.tvsk", u"notes.txt"}));

  // The title, else the kind of dialog; fixed in size without ofEnableSizing.
  TZRLFileChooserRequest open = Request(false, {ofFileMustExist});
  open.Title = u"Open a Skin";
  TOwned<TZRLFileChooserForm> fixed = MakeChooser(open);
  EXPECT_EQ(fixed->Caption(), u"Open a Skin");
  EXPECT_EQ(fixed->BorderStyle(), bsDialog);
  open.Title = u"";
  EXPECT_EQ(MakeChooser(open)->Caption(), u"Open");
}

TEST_F(DialogsChooser, TheLayoutFillsTheFormAtEveryScaleAndFollowsItsSize) {
  for (const int32_t dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    // The application's target DPI scales the form as it shows, as it does every dialog.
    TZRLApplication::SetTargetDPI(dpi);
    // The target DPI is global. The guard also resets it when the ASSERT below leaves the
    // function, and as it is declared before the form, the form is destroyed first.
    TScopeExit reset([] { TZRLApplication::SetTargetDPI(0); });
    TOwned<TZRLFileChooserForm> form = MakeChooser(Request(true));
    form->Show();
    ASSERT_EQ(form->PixelsPerInch(), dpi);
    const auto check = [&] {
      const TRect client = form->ClientRect();
      // Sizes are given for 96 DPI and scaled: 8 stays 8 at 96 and becomes 12 at 144. The same
      // holds for the button's least width, 96 and then 144.
      const int32_t padding = 8 * dpi / 96;
      const TRect folder = form->FolderEdit()->BoundsRect(), up = form->UpButton()->BoundsRect();
      const TRect places = form->PlacesList()->BoundsRect(), files = form->FileList()->BoundsRect();
      const TRect name = form->NameEdit()->BoundsRect(), type = form->TypeCombo()->BoundsRect();
      const TRect ok = form->OKButton()->BoundsRect(), cancel = form->CancelButton()->BoundsRect();
      EXPECT_EQ(folder.Left, padding);
      EXPECT_EQ(up.Right, client.Right - padding);
      EXPECT_LT(folder.Right, up.Left);
      // Most of these checks compare neighbours rather than fixed places, since the edits' heights
      // depend on the font. The edges that touch the form's border are compared exactly.
      EXPECT_GT(places.Top, std::max(folder.Bottom, up.Bottom));
      EXPECT_EQ(places.Top, files.Top);
      EXPECT_LT(places.Right, files.Left);
      EXPECT_EQ(files.Right, client.Right - padding);
      EXPECT_LT(files.Bottom, std::min(name.Top, ok.Top));
      EXPECT_LT(name.Bottom, type.Top);
      EXPECT_LT(name.Right, ok.Left);
      EXPECT_LT(ok.Bottom, cancel.Top);
      EXPECT_EQ(cancel.Right, client.Right - padding);
      EXPECT_EQ(cancel.Bottom, client.Bottom - padding);
      EXPECT_GE(ok.Width(), 96 * dpi / 96);
    };
    check();
    // Grows the form by 200 x 100 at 96 DPI and 300 x 150 at 144. The second check fails if the
    // lists or the buttons stay where they were.
    form->SetBounds(form->Left(), form->Top(), form->Width() + 200 * dpi / 96, form->Height() + 100 * dpi / 96);
    check();
  }
}

TEST_F(DialogsChooser, ATypedNameAndEnterGiveTheFileWithTheExtensionOfThePair) {
  TOwned<TZRLFileDialog> dialog = MakeFileDialog();
  bool shown = false;
  ChooserSteps({[&] {
                  shown = Chooser() != nullptr;
                  // No control is focused first, so the letter arrives in the name edit only if
                  // the chooser gives it the focus when it opens.
                  TypeText(u"b");
                },
                [&] { Type(VK_RETURN); }});
  ASSERT_TRUE(dialog->Execute(true, nullptr));
  EXPECT_TRUE(shown) << "the library's start installs the chooser";
  // The typed "b" has no extension and the first pair is selected, so the result is b.tvsk. No
  // such file exists in the folder, and so no question about overwriting comes up.
  EXPECT_EQ(dialog->FileName(), Folder.File(u"b.tvsk"));
  EXPECT_EQ(dialog->FilterIndex(), 1);

  // Ctrl+Enter chooses too (a modal form's own rule would close with OK and no file).
  ChooserSteps({[&] { TypeText(u"d"); }, [&] { Type(VK_RETURN, {VK_CONTROL}); }});
  ASSERT_TRUE(dialog->Execute(true, nullptr));
  EXPECT_EQ(dialog->FileName(), Folder.File(u"d.tvsk"));
}

TEST_F(DialogsChooser, AnotherPairChosenInTheTypeCombosListListsTheFolderAgain) {
  TOwned<TZRLFileDialog> dialog = MakeFileDialog();
  int32_t rows = 0;
  std::vector<UnicodeString> before, after;
  bool closed = false;
  ChooserSteps({[&] {
                  before = Column(Chooser()->FileList(), 0);
                  // Goes through the drop-down as a user would, and not through SetItemIndex; row
                  // 1 is "All files".
                  rows = ClickComboRow(Chooser()->TypeCombo(), 1);
                },
                [&] {
                  // Either outcome counts as closed: the combo may give its drop-down form up or
                  // keep it hidden.
                  closed = Chooser()->TypeCombo()->DropDownForm() == nullptr ||
                           !IsWindowVisible(Chooser()->TypeCombo()->DropDownForm()->Handle());
                  after = Column(Chooser()->FileList(), 0);
                  // The focus is moved off the combo so that Enter is handled as it is in the name
                  // edit.
                  Chooser()->NameEdit()->SetFocus();
                  Chooser()->NameEdit()->SetText(u"notes.txt");
                  Type(VK_RETURN);
                }});
  ASSERT_TRUE(dialog->Execute(false, nullptr));
  EXPECT_EQ(rows, 2) << "one row a pair";
  EXPECT_TRUE(closed);
  EXPECT_EQ(before, (std::vector<UnicodeString>{u"Alpha", u"beta", u"a.tvsk", u"c.tvsk"}));
  EXPECT_EQ(after, (std::vector<UnicodeString>{u"Alpha", u"beta", u"a.tvsk", u"c.tvsk", u"notes.txt"}));
  EXPECT_EQ(dialog->FilterIndex(), 2);
  EXPECT_EQ(dialog->FileName(), Folder.File(u"notes.txt"));
}

TEST_F(DialogsChooser, FoldersAreEnteredFromTheListTheFolderEditUpAndThePlaces) {
  // With ofFileMustExist a file has to be there to be chosen; the run ends on c.tvsk, which is.
  TOwned<TZRLFileDialog> dialog = MakeFileDialog(kDefaultFileDialogOptions + ofFileMustExist);
  std::vector<UnicodeString> folders;
  UnicodeString warning;
  ChooserSteps({// Enter on a folder's row goes into it.
                [&] {
                  Chooser()->FileList()->SetFocus();
                  // Entries are numbered as they are listed, folders first: 0 is Alpha, 1 is beta,
                  // 2 is a.tvsk and 3 is c.tvsk.
                  Chooser()->FileList()->SetFocusedNode(Chooser()->EntryNode(1));
                  Type(VK_RETURN);
                },
                [&] {
                  // Each step first records where the step before it has led and then makes the
                  // next move, because the input is handled between the steps.
                  folders.push_back(Chooser()->Model()->Folder());
                  FBackend->Click(Centre(Chooser()->UpButton()));
                },
                // A folder typed into the folder edit; then one that is not there.
                [&] {
                  folders.push_back(Chooser()->Model()->Folder());
                  Chooser()->FolderEdit()->SetFocus();
                  // A name without a path is taken from the folder shown, so this leads to Alpha
                  // inside the test's folder.
                  Chooser()->FolderEdit()->SetText(u"Alpha");
                  Type(VK_RETURN);
                },
                [&] {
                  folders.push_back(Chooser()->Model()->Folder());
                  Chooser()->FolderEdit()->SetText(u"missing");
                  Type(VK_RETURN);
                },
                [&] {
                  warning = Box() ? Box()->TextLabel()->Caption() : u"";
                  // Meant for the warning, which is the active form here. The chooser below stays
                  // open, and the following steps go on in it.
                  Type(VK_ESCAPE);
                },
                [&] {
                  // Both values must still be Alpha: the model has not moved, and the edit shows
                  // the real folder again in place of "missing".
                  folders.push_back(Chooser()->Model()->Folder());
                  folders.push_back(Chooser()->FolderEdit()->Text());
                  // A place.
                  Chooser()->PlacesList()->SetFocusedNode(Chooser()->PlacesList()->RootNode()->GetChildren(1));
                },
                [&] {
                  // Focusing the row was enough to go to the place; no Enter was sent. Place 1 is
                  // Documents, after Home.
                  folders.push_back(Chooser()->Model()->Folder());
                  // Back to the test's folder, since Documents is empty and has no entry 3.
                  Chooser()->GoToFolder(Folder.File(u""));
                  // A file's row and Enter choose it.
                  Chooser()->FileList()->SetFocus();
                  Chooser()->FileList()->SetFocusedNode(Chooser()->EntryNode(3));
                  Type(VK_RETURN);
                }});
  ASSERT_TRUE(dialog->Execute(false, nullptr));
  // In order: into beta, up again, into Alpha, the folder and then the edit after the failed name,
  // and the place.
  EXPECT_EQ(folders, (std::vector<UnicodeString>{Folder.File(u"beta/"), Folder.File(u""), Folder.File(u"Alpha/"),
                                                 Folder.File(u"Alpha/"), Folder.File(u"Alpha/"),
                                                 Home.File(u"Documents/")}));
  EXPECT_NE(warning.find(u"cannot be opened"), UnicodeString::npos) << UTF8Encode(warning);
  EXPECT_EQ(dialog->FileName(), Folder.File(u"c.tvsk"));
}

TEST_F(DialogsChooser, AnOverwriteAnsweredNoKeepsTheChooserOpenAndEscCancelsChangingNothing) {
  TOwned<TZRLFileDialog> dialog = MakeFileDialog();
  // A name from before the run, which the cancelled run has to leave as it is.
  dialog->SetFileName(u"/before/skin.tvsk");
  bool asked = false, stayed = false;
  ChooserSteps({[&] {
                  // a.tvsk exists in the folder, and the dialog runs as a save, so Enter must lead
                  // to a question and not to a result.
                  Chooser()->NameEdit()->SetText(u"a.tvsk");
                  Type(VK_RETURN);
                },
                [&] {
                  asked = Box() && Box()->TextLabel()->Caption().find(u"already exists") != UnicodeString::npos;
                  Type(VK_RETURN);  // No is the default
                },
                [&] {
                  // The active form is the chooser again, so the No closed the question alone. The
                  // Esc after it is the chooser's own.
                  stayed = Chooser() != nullptr;
                  Type(VK_ESCAPE);
                }});
  EXPECT_FALSE(dialog->Execute(true, nullptr));
  EXPECT_TRUE(asked);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(dialog->FileName(), u"/before/skin.tvsk");
  EXPECT_EQ(dialog->Files()->Count(), 0);
}

TEST_F(DialogsChooser, SeveralSelectedFilesAreTakenTogetherWithMultiSelect) {
  TOwned<TZRLFileDialog> dialog = MakeFileDialog(kDefaultFileDialogOptions + ofAllowMultiSelect);
  UnicodeString shownNames;
  ChooserSteps({[&] {
                  TZRLFileChooserForm* chooser = Chooser();
                  // Entries 2 and 3 are the two files; the folders before them are not selected.
                  chooser->EntryNode(2)->SetSelected(true);
                  chooser->EntryNode(3)->SetSelected(true);
                },
                [&] {
                  // Read one step after the selection. Each name stands in quotation marks with a
                  // space between them, and Enter must split that text into two files again.
                  shownNames = Chooser()->NameEdit()->Text();
                  Type(VK_RETURN);
                }});
  ASSERT_TRUE(dialog->Execute(false, nullptr));
  EXPECT_EQ(shownNames, u"\"a.tvsk\" \"c.tvsk\"");
  ASSERT_EQ(dialog->Files()->Count(), 2);
  EXPECT_EQ(dialog->Files()->GetString(0), Folder.File(u"a.tvsk"));
  EXPECT_EQ(dialog->Files()->GetString(1), Folder.File(u"c.tvsk"));
}

// ---- The input query ----

TEST_F(Dialogs, InputQueryValidatesEveryValueAndClosesOnlyWhenItMay) {
  // The type of each value chooses its editor: the string gets a text mask, the int32_t an integer
  // mask, and the double further below a float mask. The same type is used when the text is
  // written back.
  std::vector<UnicodeString> prompts{u"Name", u"Width"};
  std::vector<Variant> values{Variant(UnicodeString(u"Dusk")), Variant(int32_t(320))};
  // One prompt for two values is refused before anything is shown, so no steps are queued for it.
  EXPECT_THROW(TZRLInputQueryDialog::Execute(u"Size", std::span<const UnicodeString>(prompts.data(), 1),
                                             std::span<Variant>(values)),
               EInvalidArgument);
  try {
    // The same call again, because EXPECT_THROW checks the type and does not give access to the
    // message.
    TZRLInputQueryDialog::Execute(u"Size", std::span<const UnicodeString>(prompts.data(), 1),
                                  std::span<Variant>(values));
  } catch (const EInvalidArgument& error) {
    EXPECT_EQ(error.Message(), u"TZRLInputQueryDialog");
  }

  // The width must not be 0: OK and Enter do nothing while it is.
  // The dialog showing now, found once it took the activation.
  TZRLInputQueryDialog* dialog = nullptr;
  // A step of its own, run after the dialog has become active. The later steps use the pointer,
  // which is good for as long as this dialog is open.
  const auto find = [&] { dialog = Cast<TZRLInputQueryDialog>(FApplication->Screen()->ActiveCustomForm()); };
  // Ends the loop when the keys before closed nothing.
  const auto end = [&] {
    // Looks the dialog up anew and does not use the stored pointer, which may belong to a dialog
    // that is gone. A run that should have closed then ends with mrAbort and fails its check and
    // does not hang.
    if (auto* open = Cast<TZRLInputQueryDialog>(FApplication->Screen()->ActiveCustomForm()))
      open->SetModalResult(mrAbort);
  };
  const auto validate = [](TObject*, int32_t AIndex, const UnicodeString& AText, bool& AValid) {
    // Speaks for the second value alone and leaves AValid as it came for the first. An empty width
    // is refused too, since a user passes through it while typing another number.
    if (AIndex == 1) AValid = AText != u"0" && !AText.empty();
  };
  bool okEnabled = true, stayed = false;
  OnIdleSteps({[] {}, find,
               [&] {
                 EXPECT_EQ(Cast<TZRLEdit>(dialog->Editors(0))->InputMask(), eimText);
                 EXPECT_EQ(Cast<TZRLEdit>(dialog->Editors(1))->InputMask(), eimInteger);
                 EXPECT_EQ(dialog->Labels(1)->Caption(), u"Width");
                 // The first editor has the focus (its inner edit does).
                 TWinControl* active = dialog->ActiveControl();
                 // The edit may hand the focus to a control inside itself, so the active control
                 // is accepted as the editor or as its child.
                 EXPECT_TRUE(active == dialog->Editors(0) || active->Parent() == dialog->Editors(0));
                 Cast<TZRLEdit>(dialog->Editors(1))->SetText(u"0");
               },
               [&] {
                 // Setting the text to "0" in the step before has already run the validation, so
                 // OK is disabled before Enter is tried.
                 okEnabled = dialog->ButtonOK()->Enabled();
                 Type(VK_RETURN);
               },
               [&] {
                 // Enter went through the loop and left no result behind, so the dialog is still
                 // open for the valid value.
                 stayed = dialog->ModalResult() == mrNone;
                 Cast<TZRLEdit>(dialog->Editors(1))->SetText(u"640");
               },
               [&] { Type(VK_RETURN); }, end});
  ASSERT_TRUE(TZRLInputQueryDialog::Execute(u"Size", prompts, values, nullptr, validate));
  EXPECT_FALSE(okEnabled);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(VarToStr(values[0]), u"Dusk");
  // The text "640" came back as an integer. The untouched name was written back unchanged.
  EXPECT_EQ(values[1].AsInteger(), 640);

  // Esc cancels whatever was typed; the value stays.
  UnicodeString name = u"Dawn";
  // The overload for a single string. The text is changed before Esc, so a dialog that wrote each
  // change through at once would be caught.
  OnIdleSteps({[] {}, find, [&] { Cast<TZRLEdit>(dialog->Editors(0))->SetText(u"Noon"); }, [&] { Type(VK_ESCAPE); }, end});
  EXPECT_FALSE(TZRLInputQueryDialog::Execute(u"Rename", u"Name", name));
  EXPECT_EQ(name, u"Dawn");

  // Ctrl+Enter applies from a control that takes Enter itself; a float keeps its type.
  Variant scale(1.5);
  OnIdleSteps({[] {}, find,
               [&] {
                 EXPECT_EQ(Cast<TZRLEdit>(dialog->Editors(0))->InputMask(), eimFloat);
                 Cast<TZRLEdit>(dialog->Editors(0))->SetText(u"2.25");
                 dialog->Editors(0)->SetFocus();
               },
               [&] { Type(VK_RETURN, {VK_CONTROL}); }, end});
  ASSERT_TRUE(TZRLInputQueryDialog::Execute(u"Scale", u"Factor", scale));
  // Written back as a float and not as the text from the edit; 2.25 has an exact binary form.
  EXPECT_TRUE(scale.IsFloat());
  EXPECT_DOUBLE_EQ(scale.AsDouble(), 2.25);
}

// A query whose editor is a memo, which takes Enter itself.
class TMemoQueryDialog : public TZRLInputQueryDialog {
  ZRL_CLASS(TMemoQueryDialog, TZRLInputQueryDialog)
 public:
  using TZRLInputQueryDialog::TZRLInputQueryDialog;
  using TZRLInputQueryDialog::Initialize;

 protected:
  // The base makes its editors from this class, so one override puts a memo in place of the edit.
  TClass GetEditorClass() override { return TZRLMemo::StaticClass(); }
  // Empty so that nothing made for the usual editor is applied to the memo.
  void InitializeEditor(TWinControl*) override {}
};
ZRL_IMPLEMENT_CLASS(TMemoQueryDialog)

TEST_F(Dialogs, CtrlEnterAppliesFromAnEditorThatTakesEnterItself) {
  TOwned<TMemoQueryDialog> dialog = MakeOwned<TMemoQueryDialog>(nullptr);
  // Called directly, where the other tests go through Execute; the using line above makes it
  // public. It creates one editor, which must exist before Editors(0) is asked for.
  dialog->Initialize(1);
  auto* memo = Cast<TZRLMemo>(dialog->Editors(0));
  ASSERT_NE(memo, nullptr);
  // Starts at a value that differs from mrNone, so the check below also fails when the step that
  // reads the result did not run.
  TModalResult afterEnter = -1;
  OnIdleSteps({[] {}, [&] { memo->SetFocus(); }, [&] { Type(VK_RETURN); },
               [&] {
                 // Tells the two keys apart: the plain Enter must have left the dialog open, and
                 // Ctrl+Enter then closes it with mrOk.
                 afterEnter = dialog->ModalResult();
                 Type(VK_RETURN, {VK_CONTROL});
               },
               [&] { dialog->SetModalResult(mrAbort); }});  // ends the loop when nothing closed it
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(afterEnter, mrNone) << "Enter is the memo's";
  EXPECT_NE(memo->Text().find(u'\n'), UnicodeString::npos) << "the memo took the Enter as a line break";
}

// A query that counts its cancel and apply paths.
class TCountingQueryDialog : public TMemoQueryDialog {
  ZRL_CLASS(TCountingQueryDialog, TMemoQueryDialog)
 public:
  using TMemoQueryDialog::TMemoQueryDialog;
  // The counters are public so that the test can read them after the dialog has closed; the object
  // outlives ShowModal.
  int32_t Cancels = 0;
  int32_t Applies = 0;

 protected:
  // Counts and then goes on to the base, so the dialog still closes as usual and a path that runs
  // twice shows as 2.
  void DoCancel(TObject* Sender) override {
    ++Cancels;
    TMemoQueryDialog::DoCancel(Sender);
  }
  void DoApply(TObject* Sender) override {
    ++Applies;
    TMemoQueryDialog::DoApply(Sender);
  }
};
ZRL_IMPLEMENT_CLASS(TCountingQueryDialog)

TEST_F(Dialogs, EveryWayOutButOKRunsTheCancelPathOnce) {
  const struct {
    const char* Way;
    // Takes the dialog as an argument because each case gets its own. The ways that go through
    // keys ignore it and type into whatever has the focus.
    std::function<void(TCountingQueryDialog*)> Close;
    TModalResult Result;
    int32_t Cancels;
    int32_t Applies;
  } cases[] = {
      {"the Cancel button", [](TCountingQueryDialog* D) { D->ButtonCancel()->Click(); }, mrCancel, 1, 0},
      {"Esc", [this](TCountingQueryDialog*) { Type(VK_ESCAPE); }, mrCancel, 1, 0},
      {"the window's close", [](TCountingQueryDialog* D) { BackendCloseRequested(D->Handle()); }, mrCancel, 1, 0},
      {"the OK button", [](TCountingQueryDialog* D) { D->ButtonOK()->Click(); }, mrOk, 0, 1},
      {"Ctrl+Enter", [this](TCountingQueryDialog*) { Type(VK_RETURN, {VK_CONTROL}); }, mrOk, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Way);
    // A new dialog for every way out, so both counters start from 0 and no result is left from the
    // case before.
    TOwned<TCountingQueryDialog> dialog = MakeOwned<TCountingQueryDialog>(nullptr);
    dialog->Initialize(1);
    TCountingQueryDialog* d = dialog.get();
    // The memo gets the focus first, so Esc and Ctrl+Enter are tried from an editor that takes
    // keys itself.
    OnIdleSteps({[] {}, [d] { d->Editors(0)->SetFocus(); }, [&c, d] { c.Close(d); },
                 [d] { d->SetModalResult(mrAbort); }});  // ends the loop when nothing closed it
    EXPECT_EQ(dialog->ShowModal(), c.Result);
    EXPECT_EQ(dialog->Cancels, c.Cancels);
    EXPECT_EQ(dialog->Applies, c.Applies);
  }
}

// ---- Languages ----

// An ICO file of one 16 x 16 PNG picture of one colour, as hexadecimal text.
UnicodeString IconHex(uint8_t ARed) {
  // A picture made in memory and encoded here keeps the test free of files. ARed gives each icon
  // its own colour.
  TDecodedImage picture(16, 16, TAlphaRepresentation::Straight, u"image/png");
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // Four bytes a pixel in the order blue, green, red, alpha, with full alpha, so the picture
      // is opaque.
      uint8_t* p = picture.Row(y) + x * 4;
      p[0] = 0;
      p[1] = 0;
      p[2] = ARed;
      p[3] = 255;
    }
  TMemoryStream png;
  EncodePNG(picture, &png);
  const auto size = static_cast<uint32_t>(png.Size());
  std::vector<uint8_t> file{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
  // Adds the PNG's size and its offset, four bytes each with the lowest first. The 14 bytes above
  // and these 8 make 22, which is where the picture starts. Changing the number of header bytes
  // means changing the 22.
  for (uint32_t v : {size, 22u})
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  const auto* bytes = static_cast<const uint8_t*>(png.Memory());
  file.insert(file.end(), bytes, bytes + size);
  return TZRLHexcode::Encode(file.data(), static_cast<int32_t>(file.size()));
}

TEST_F(Dialogs, TheLanguageListSortsByNameAndChoosesTheUsersLanguageThenEnglishThenTheFirst) {
  struct TFile {
    const char16_t* Name;
    int32_t LangID;
    UnicodeString Icon;
  };
  // Given out of order to test the sorting, with two names that differ in case alone. The icons
  // cover two good ones, text that is not hexadecimal, hexadecimal text that is no icon, and none
  // at all.
  const std::vector<TFile> files = {{u"russian", 0x419, IconHex(10)},
                                    {u"Deutsch", 0x407, u"nothex"},
                                    {u"English", 0x409, IconHex(20)},
                                    {u"deutsch", 0x807, u"0000"},
                                    {u"Alemannisch", 0x484, u""}};
  // Makes a source for Populate that stands in for the language folder. The lambda keeps a
  // reference, so the vector must live until Populate returns; a temporary in the same call does,
  // as it lasts to the end of the full expression.
  const auto enumerate = [&](const std::vector<TFile>& AFiles) {
    return [&AFiles](TZRLIniFile* AInfo, const std::function<void(int32_t)>& AProc) {
      for (size_t i = 0; i < AFiles.size(); ++i) {
        // One object carries the data of every file in turn, so it is emptied first. AProc must be
        // called while it holds the file's values, and the number passed is what the list keeps as
        // the item's tag.
        AInfo->Clear();
        AInfo->WriteString(u"File", u"Name", AFiles[i].Name);
        AInfo->WriteInteger(u"File", u"LangId", AFiles[i].LangID);
        AInfo->WriteString(u"File", u"Icon", AFiles[i].Icon);
        AProc(static_cast<int32_t>(i));
      }
    };
  };
  TOwned<TImageList> images = MakeOwned<TImageList>(nullptr);
  TZRLLanguageList list(images.get());
  list.Populate(enumerate(files));
  std::vector<UnicodeString> names;
  std::vector<int32_t> tags, imageIndexes;
  for (const TZRLLanguageItem& item : list.Items()) {
    names.push_back(item.Text);
    tags.push_back(item.Tag);
    imageIndexes.push_back(item.ImageIndex);
  }
  EXPECT_EQ(names, (std::vector<UnicodeString>{u"Alemannisch", u"Deutsch", u"deutsch", u"English", u"russian"}))
      << "sorted ignoring case, an equal name after the one there";
  // The tags lead from the sorted place back to the file: the first name, Alemannisch, was file 4,
  // and russian at the end was file 0.
  EXPECT_EQ(tags, (std::vector<int32_t>{4, 1, 3, 2, 0}));
  // Pictures are numbered as the files were read and not as they are sorted: russian came first
  // and has 0, English has 1. The failed icons took no number, which is why the image list holds
  // two.
  EXPECT_EQ(imageIndexes, (std::vector<int32_t>{-1, -1, -1, 1, 0})) << "bad icons give no picture";
  EXPECT_EQ(images->Count(), 2);

  // The exact identifier wins: 0x807 picks "deutsch" at place 2 although 0x407 stands before it.
  list.SelectDefaultLanguage(0x807);
  EXPECT_EQ(list.ItemIndex(), 2);
  // No file has this language, so the choice falls to the one with 0x409, at place 3.
  list.SelectDefaultLanguage(0x40C);
  EXPECT_EQ(list.ItemIndex(), 3) << "English";
  // Without an image list the items are filled in all the same, as this part is about the choice
  // alone.
  TZRLLanguageList noEnglish(nullptr);
  noEnglish.Populate(enumerate({files[0], files[1]}));
  noEnglish.SelectDefaultLanguage(0x40C);
  EXPECT_EQ(noEnglish.ItemIndex(), 0) << "the first by name";
  TZRLLanguageList none(nullptr);
  none.Populate(enumerate({}));
  none.SelectDefaultLanguage(0x409);
  EXPECT_EQ(none.ItemIndex(), -1) << "nothing to load";
}

TEST_F(Dialogs, TheLanguageDialogOffersTheFilesChoosesTheUsersLanguageAndLoadsTheChosenOne) {
  TTempFolder languages;
  // Writes a language file with the three values the list reads and one text of its own, Greeting,
  // which later shows which file was loaded.
  const auto write = [&](const char* AFile, const char16_t* AName, int32_t ALangID, const UnicodeString& AIcon,
                         const char* AGreeting) {
    WriteFile(languages.Path() / AFile, "[File]\nName=" + UTF8Encode(AName) + "\nLangId=" + std::to_string(ALangID) +
                                            "\nIcon=" + UTF8Encode(AIcon) + "\n[Test]\nGreeting=" + AGreeting + "\n");
  };
  write("de.lng", u"Deutsch", 0x407, IconHex(200), "Hallo");
  write("en.lng", u"English", 0x409, u"broken", "Hello");
  const UnicodeString folderBefore = zrLanguageFolder();
  // The folder and the user's language are global. Both are put back by the guard below, also when
  // a check leaves the function early.
  zrSetLanguageFolder(languages.File(u""));
  SetUserDefaultUILanguageForTesting(0x407);
  TScopeExit restore([&] {
    zrSetLanguageFolder(folderBefore);
    SetUserDefaultUILanguageForTesting(std::nullopt);
  });
  const auto dialog = [this] { return Cast<TZRLLanguageDialog>(FApplication->Screen()->ActiveCustomForm()); };

  std::vector<UnicodeString> names;
  std::vector<int32_t> images;
  // Begins at -2, because -1 is what an empty choice gives and would hide a step that did not run.
  int32_t chosen = -2;
  bool stayed = false, closeOffered = true;
  UnicodeString caption;
  TRect client, editor, ok;
  int32_t rows = 0, chosenInList = -1;
  OnIdleSteps({[] {},
               [&] {
                 TZRLLanguageDialog* shown = dialog();
                 caption = shown->Caption();
                 for (int32_t i = 0; i < shown->Editor()->Count(); ++i) {
                   names.push_back(shown->Editor()->Items()->GetItem(i)->Text());
                   images.push_back(shown->Editor()->Items()->GetItem(i)->ImageIndex());
                 }
                 chosen = shown->Editor()->ItemIndex();
                 client = shown->ClientRect();
                 editor = shown->Editor()->BoundsRect();
                 ok = shown->ButtonOK()->BoundsRect();
                 // Read before the close is tried. The dialog must be answered with a language, so
                 // the title bar should not offer a way around it.
                 closeOffered = (GetClassStyle(shown->Handle()) & CS_NOCLOSE) == 0;
                 // Neither the window manager's close nor Esc closes it.
                 BackendCloseRequested(shown->Handle());
                 Type(VK_ESCAPE);
               },
               [&] {
                 // One step later, so that both the close request and Esc have been handled by the
                 // loop.
                 stayed = dialog() != nullptr;
                 rows = ClickComboRow(dialog()->Editor(), 1);  // English, in the combo's list
               },
               [&] {
                 chosenInList = dialog()->Editor()->ItemIndex();
                 // Enter stands for OK and loads the language now chosen.
                 Type(VK_RETURN);
               }});
  TZRLLanguageDialog::Execute(nullptr);
  EXPECT_EQ(caption, u"Select Language");
  EXPECT_EQ(names, (std::vector<UnicodeString>{u"Deutsch", u"English"}));
  EXPECT_GE(images[0], 0);
  EXPECT_EQ(images[1], -1) << "a broken icon gives no picture";
  EXPECT_EQ(chosen, 0) << "the user's language";
  // 220 x 75: the combo across the top and OK below it, inside their margins.
  EXPECT_EQ(client, TRect(0, 0, 220, 75));
  EXPECT_EQ(editor.Left, 8);
  EXPECT_EQ(editor.Top, 8);
  EXPECT_EQ(editor.Right, 212);
  // OK is 100 wide and centred in 220, from 60 to 160, and ends 8 above the lower edge, at 75 - 8
  // = 67. Its height comes from the button itself, so the font may change it.
  EXPECT_EQ(ok, TRect(60, 75 - 8 - ok.Height(), 160, 67));
  EXPECT_LE(editor.Bottom + 8, ok.Top);
  EXPECT_FALSE(closeOffered);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(chosenInList, 1);
  // "Hello" comes from the English file. The user's language was German, so this is the choice
  // made in the list and not the one offered at first.
  EXPECT_EQ(zrLocalizedString(u"Test", u"Greeting", u""), u"Hello");

  // Without files: an empty list, OK, and nothing loaded.
  LoadLanguage("");
  fs::remove(languages.Path() / "de.lng");
  fs::remove(languages.Path() / "en.lng");
  int32_t count = -1;
  OnIdleSteps({[] {},
               [&] {
                 count = dialog()->Editor()->Count();
                 Type(VK_RETURN);
               }});
  // With no files the dialog still opens and closes with Enter, and the text stays at the empty
  // default that is passed in.
  TZRLLanguageDialog::Execute(nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(zrLocalizedString(u"Test", u"Greeting", u""), u"");
}

}  // namespace
