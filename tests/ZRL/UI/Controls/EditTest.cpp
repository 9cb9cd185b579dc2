// The base editors on the headless screen, on an application's form (keys pass its dialog stage)
// with a manual clock and a collection of the test's own: the layout of the box and its buttons,
// what the inner edit takes and deletes, the keyboard's way through the container, the in-place
// contract as a host uses it, the context menu's commands, the Windows 11 look, and the
// type-to-find search.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EditorsFixture.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Font.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/Guards.h"
#include "Platform/Windows/Clipboard.h"
#include "SampleTextEdit.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.Windows.h"

namespace {

// Tests build editors on FForm through Make, drive them with keys, pointer input and the clock,
// then read back bounds, pixels, text and focus. Input that is posted takes effect when Pump runs,
// so checks on its results come after it. InplaceEdit below builds on this class and adds a host
// control for the in-place contract.
class Edit : public EditorsFixture {
 protected:
  void TearDown() override {
    // The flag sits in a shared object that outlives the test. Clearing it here, and not at the
    // end of the test that sets it, keeps the next test on the plain look even when an assertion
    // has returned early.
    TZRLWindowsVersion::Current().IsWin11OrLater = false;
    EditorsFixture::TearDown();
  }

  TSampleTextEdit* Make(const TRect& R, TWinControl* AParent = nullptr) {
    return EditorsFixture::Make<TSampleTextEdit>(R, AParent);
  }
};

TEST_F(Edit, AutoHeightFollowsTheTextHeightWithOrWithoutBorders) {
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 40));
  // Pins the text height, so the sums below do not depend on the font the machine has. The pinned
  // 15 is not scaled either: at 144 DPI the expected height still starts from 15.
  edit->FixedTextHeight = 15;
  // The 40 asked for gives way to the automatic height: 15 of text, 4 of padding and 4 for the
  // borders make 23. Without borders the same sum is 15 + 4 = 19.
  edit->SetBounds(10, 10, 121, 40);
  EXPECT_EQ(edit->Height(), 23);
  edit->SetBorders(false);
  EXPECT_EQ(edit->Height(), 19);
  edit->SetAutoHeight(false);
  edit->SetBounds(10, 10, 121, 40);
  EXPECT_EQ(edit->Height(), 40);
  // At 144 DPI the 4 pixels scale; the borders' 4 do not.
  edit->SetBorders(true);
  edit->SetAutoHeight(true);
  // 144 DPI is one and a half times 96, so the padding of 4 becomes 6 and the height comes to 15 +
  // 6 + 4 = 25.
  FForm->ScaleForPPI(144);
  edit->SetBounds(10, 10, 121, 40);
  EXPECT_EQ(edit->Height(), 15 + 6 + 4);
}

TEST_F(Edit, ButtonsStandFromTheRightAndAHiddenOneLeavesNoGap) {
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 33));
  edit->Buttons()->Add(u"A");
  TZRLEditButton* middle = edit->Buttons()->Add(u"B");
  edit->Buttons()->Add(u"C");
  Pump();
  // Both helpers ask the view info anew at each call, so after the middle button is hidden they
  // give the new layout and not remembered numbers.
  const auto left = [edit](int32_t AIndex) { return edit->Buttons()->GetItem(AIndex)->ViewInfo()->Bounds().Left; };
  const auto right = [edit](int32_t AIndex) { return edit->Buttons()->GetItem(AIndex)->ViewInfo()->Bounds().Right; };
  // The frame's pixel and a pixel of gap on each side of the area; a pixel between buttons.
  EXPECT_EQ(right(2), 121 - 2);
  // With a width of 121 the last button spans 101 to 119. The pixel between buttons puts the right
  // edge of the middle one at 100.
  EXPECT_EQ(left(2), 121 - 2 - 18);
  EXPECT_EQ(right(1), left(2) - 1);
  EXPECT_EQ(right(0), left(1) - 1);
  EXPECT_EQ(edit->Buttons()->GetItem(0)->ViewInfo()->Bounds().Top, 2);
  EXPECT_EQ(edit->Buttons()->GetItem(0)->ViewInfo()->Bounds().Bottom, edit->Height() - 2);
  // The editor ends before the left-most button.
  EXPECT_LE(edit->Inner()->BoundsRect().Right, left(0));
  middle->SetVisible(false);
  // The first button moves up to where the middle one ended, 101 - 1 = 100. The layout has to be
  // current as soon as it is read, since no Pump runs between the hiding and this check.
  EXPECT_EQ(right(0), left(2) - 1);
  EXPECT_EQ(middle->ViewInfo()->Bounds().Width(), 0);
  // Drawn from the texture, each in its place.
  EXPECT_EQ(PixelOf(edit, left(2) + 1, 3), FrameColor(0));
  // Over an enabled button the hand; a disabled one and the text take the default.
  EXPECT_EQ(edit->GetCursor(TPoint(left(2) + 5, 10)), crHandPoint);
  edit->Buttons()->GetItem(2)->SetEnabled(false);
  EXPECT_EQ(edit->GetCursor(TPoint(left(2) + 5, 10)), crDefault);
  EXPECT_EQ(edit->GetCursor(TPoint(10, 10)), crDefault);
}

TEST_F(Edit, AButtonWithAnImageShowsTheImageOnlyAndClicksThroughItsViewInfo) {
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 33));
  TZRLEditButton* button = edit->Buttons()->Add(u"...");
  int32_t clicks = 0;
  button->OnClick = TNotifyEvent::FromCallable([&](TObject* Sender) {
    EXPECT_EQ(Sender, button);
    ++clicks;
  });
  EXPECT_EQ(button->ViewInfo()->Caption(), u"...");
  // The index alone empties the shown caption: this edit has been given no image list. An index of
  // -1 means no image and brings the text back.
  button->SetImageIndex(0);
  EXPECT_EQ(button->ViewInfo()->Caption(), u"");
  button->SetImageIndex(-1);
  EXPECT_EQ(button->ViewInfo()->Caption(), u"...");
  Pump();
  const TRect bounds = button->ViewInfo()->Bounds();
  // The button's bounds are in the edit's client coordinates, while the backend clicks at a point
  // on the screen.
  FBackend->Click(edit->ClientToScreen(TPoint(bounds.Left + 4, bounds.Top + 4)));
  Pump();
  EXPECT_EQ(clicks, 1);
  // Assign copies the looks, not the handler or the enabled state.
  TSampleTextEdit* other = Make(TRect(10, 50, 131, 73));
  // Width and enabled state are both moved off their defaults before the copy. Only then can the
  // checks tell a property that is copied (30 arrives) from one that is left alone (the copy is
  // still enabled).
  button->SetEnabled(false);
  button->SetWidth(30);
  other->SetButtons(edit->Buttons());
  ASSERT_EQ(other->Buttons()->Count(), 1);
  EXPECT_EQ(other->Buttons()->GetItem(0)->Width(), 30);
  EXPECT_TRUE(other->Buttons()->GetItem(0)->Enabled());
  EXPECT_FALSE(other->Buttons()->GetItem(0)->OnClick.Assigned());
}

TEST_F(Edit, AFreedButtonsImageListLeavesTheButtonsWithoutIt) {
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 33));
  // The list has no owner but this variable, so the test can destroy it while the edit still
  // refers to it.
  TOwned<TCustomImageList> images = MakeOwned<TCustomImageList>(nullptr);
  edit->SetButtonsImages(images.get());
  edit->Buttons()->Add(u"x")->SetImageIndex(0);
  Pump();
  images.Free();
  // The edit has to drop its pointer when the list is destroyed. A pointer kept here would be
  // followed by the paint below.
  EXPECT_EQ(edit->ButtonsImages(), nullptr);
  EXPECT_EQ(edit->GetImages(), nullptr);
  edit->Invalidate();
  Pump();  // paints the button without the list (AddressSanitizer watches)
}

TEST_F(Edit, TypedCharactersAreTakenAsTheInputMaskAllows) {
  // A row gives the mask, the text already there, what is typed after it and the text wanted. A
  // lone sign is accepted as the start of an integer. 2147483647 is the largest 32-bit signed
  // value, so an 8 in place of the last 7 would overflow and is refused.
  const struct {
    TZRLEditInputMask Mask;
    const char16_t* Before;
    const char16_t* Typed;
    const char16_t* Want;
  } cases[] = {
      {eimInteger, u"", u"-", u"-"},
      {eimInteger, u"", u"+", u"+"},
      {eimInteger, u"", u"a", u""},
      {eimInteger, u"214748364", u"7", u"2147483647"},
      {eimInteger, u"214748364", u"8", u"214748364"},
      {eimFloat, u"1", u".5", u"1.5"},
      {eimFloat, u"1", u",5", u"1,5"},
      {eimFloat, u"1.5", u"e", u"1.5"},
      {eimText, u"", u"a-", u"a-"},
  };
  TFormatSettings comma = TFormatSettings::Invariant();
  // With a comma as the user's decimal separator, the float rows show that both the point and the
  // comma are taken, and that the typed one stays as it is: 1.5 and 1,5.
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  SetUserFormatSettingsForTesting(comma);
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 33));
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(UnicodeString(c.Before) + u" + " + c.Typed));
    edit->Inner()->SetInputMask(c.Mask);
    edit->Inner()->SetText(c.Before);
    edit->Inner()->SetFocus();
    // 100 lies past the end of each text in the table, which puts the caret at the end, so the
    // typed characters are appended.
    edit->Inner()->SetSelStart(100);
    TypeText(c.Typed);
    EXPECT_EQ(edit->Inner()->Text(), c.Want);
  }
  // The override is global to the program, so it is replaced before the test goes on, or later
  // tests would still see the comma.
  SetUserFormatSettingsForTesting(TFormatSettings::FromLocale(""));
  // The date and time takes the fixed mask and says so in its hint.
  edit->Inner()->SetInputMask(eimDateAndTime);
  EXPECT_EQ(edit->Inner()->EditMask(), u"0000.00.00 00:00:00;1;_");
  EXPECT_EQ(edit->Inner()->Hint(), u"yyyy.MM.dd hh:mm:ss");
  // Going back to plain text has to clear both the mask and the hint that the date and time mode
  // put there.
  edit->Inner()->SetInputMask(eimText);
  EXPECT_EQ(edit->Inner()->EditMask(), u"");
  EXPECT_EQ(edit->Inner()->Hint(), u"");
}

TEST(WordDeletion, RemovesTheWordAndTheDelimitersAroundItAsTheDirectionSays) {
  // Forwards, the range takes the delimiters at the caret, the word after them and one delimiter
  // behind it: in "a,, ;b c" from 1 it is 1 to 7, which leaves "ac". Backwards it takes the
  // delimiters before the caret and the word, but keeps the delimiter in front of that word: in "a
  // b,, ;c" from 7 it is 2 to 7, which leaves "a c".
  const struct {
    const char16_t* Text;
    int32_t Caret;
    int32_t Direction;
    const char16_t* Left;
  } cases[] = {
      {u"foo bar", 0, +1, u"bar"},
      {u"foo bar", 7, -1, u"foo "},
      {u"foo bar", 3, +1, u"foo"},
      {u"foo bar", 4, -1, u"bar"},
      {u"a,, ;b c", 1, +1, u"ac"},
      {u"a b,, ;c", 7, -1, u"a c"},
      {u"foo", 3, +1, u"foo"},
      {u"foo", 0, -1, u"foo"},
      {u"(x)", 1, +1, u"("},
      {u"«ab» cd", 0, +1, u" cd"},
      {u"x\u00A0y z", 0, +1, u"z"},  // a no-break space is no delimiter
  };
  for (const auto& c : cases) {
    const std::u16string text = c.Text;
    // The end is exclusive, so the text before start joined to the text from end on is what
    // remains. At the edge of the text, as with "foo" and the caret at 3 going forwards, start
    // equals end and nothing goes.
    const auto [start, end] = zrWordDeletionRange(text, c.Caret, c.Direction);
    EXPECT_EQ(text.substr(0, start) + text.substr(end), c.Left) << UTF8Encode(text) << " at " << c.Caret;
  }
  int32_t delimiters = 0;
  // Counts the delimiters among the code units below U+3000. A character added to the set or
  // dropped from it there changes the count, even if no row above uses it.
  for (char32_t c = 0; c < 0x3000; ++c) delimiters += zrIsWordDelimiter(static_cast<char16_t>(c)) ? 1 : 0;
  EXPECT_EQ(delimiters, 39);
}

TEST_F(Edit, CtrlDeleteAndCtrlBackspaceDeleteWordsOfAWritableEditOnly) {
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 33));
  int32_t changes = 0;
  edit->Inner()->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  edit->Inner()->SetText(u"foo bar");
  edit->Inner()->SetFocus();
  edit->Inner()->SetSelStart(0);
  // Forgets what the setup above may have counted, so that the 1 expected below stands for the
  // deletion alone: a whole word goes as one change, not one for each character.
  changes = 0;
  Type(VK_DELETE, {VK_CONTROL});
  EXPECT_EQ(edit->Inner()->Text(), u"bar");
  EXPECT_EQ(changes, 1);
  edit->Inner()->SetText(u"foo bar");
  edit->Inner()->SetSelStart(7);
  Type(VK_BACK, {VK_CONTROL});
  EXPECT_EQ(edit->Inner()->Text(), u"foo ");
  // The caret ends where the removed word began, at index 4 after "foo ".
  EXPECT_EQ(edit->Inner()->SelStart(), 4);
  // One undo step brings the word back.
  Type('Z', {VK_CONTROL});
  EXPECT_EQ(edit->Inner()->Text(), u"foo bar");
  // Read-only: nothing goes, and Ctrl+A still selects.
  edit->Inner()->SetReadOnly(true);
  // The caret goes to the end so that Ctrl+Backspace has a word before it to take, if the
  // read-only state did not prevent it.
  edit->Inner()->SetSelStart(7);
  Type(VK_BACK, {VK_CONTROL});
  Type(VK_DELETE, {VK_CONTROL});
  EXPECT_EQ(edit->Inner()->Text(), u"foo bar");
  Type('A', {VK_CONTROL});
  EXPECT_EQ(edit->Inner()->SelLength(), 7);
}

TEST_F(Edit, TheKeyboardGoesThroughTheContainerToItsEditor) {
  TWinControl* sink = FocusSink();
  // The explicit order of sink, edit, next makes the Tab steps below predictable, whatever order
  // the controls were created in.
  sink->SetTabOrder(0);
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 33));
  edit->SetTabOrder(1);
  TSampleTextEdit* next = Make(TRect(10, 50, 131, 73));
  next->SetTabOrder(2);
  std::vector<std::string> log;
  edit->OnEnter = TNotifyEvent::FromCallable([&](TObject*) { log.push_back("enter"); });
  edit->OnExit = TNotifyEvent::FromCallable([&](TObject*) { log.push_back("exit"); });
  // The key is pressed in the inner editor, but the event names the container as its sender, so a
  // handler on the edit need not know of the control inside it.
  edit->OnKeyDown = TKeyEvent::FromCallable([&](TObject* Sender, uint16_t& AKey, TShiftState) {
    EXPECT_EQ(Sender, edit);
    log.push_back("key " + std::to_string(AKey));
  });
  Pump();
  sink->SetFocus();
  Pump();
  Type(VK_TAB);
  EXPECT_TRUE(edit->Inner()->Focused()) << "Tab lands in the editor, not in its container";
  // The container reports itself focused while its inner editor holds the focus.
  EXPECT_TRUE(edit->Focused());
  Type('Q');
  Type(VK_TAB);
  EXPECT_TRUE(next->Inner()->Focused());
  Type(VK_TAB, {VK_SHIFT});
  EXPECT_TRUE(edit->Inner()->Focused());
  // Tab is the form's: it moves the focus and is no key of the edit's.
  const std::vector<std::string> want = {"enter", "key 81", "exit", "enter"};
  // The first "enter" comes from Tab out of the sink, 81 is the code of Q, "exit" comes from Tab
  // to the next edit and the last "enter" from Shift+Tab back. The comparison stands before the
  // focus calls below, which would add to the log.
  EXPECT_EQ(log, want);
  // Focus given to the container goes on to the editor.
  sink->SetFocus();
  edit->SetFocus();
  Pump();
  EXPECT_TRUE(edit->Inner()->Focused());
}

TEST_F(Edit, TheLookFollowsTheFocusTheEnabledStateAndTheWindowsVersion) {
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 33));
  edit->Inner()->SetText(u"x");
  Pump();
  // Takes the focus away first, so the pixels below show the unfocused look.
  FocusSink()->SetFocus();
  EXPECT_EQ(PixelOf(edit, 0, 10), kBorder);
  EXPECT_EQ(PixelOf(edit, 60, 1), kContent);
  EXPECT_EQ(edit->Inner()->Color(), kContent);
  EXPECT_EQ(edit->Inner()->Font()->Color(), kText);
  edit->Inner()->SetFocus();
  EXPECT_EQ(PixelOf(edit, 0, 10), kBorderFocused);
  EXPECT_EQ(PixelOf(edit, 60, edit->Height() - 2), kContent);
  // Windows 11: the frame keeps its colour and a bar of MulDiv(2, DPI, 96) rows marks the focus.
  TZRLWindowsVersion::Current().IsWin11OrLater = true;
  // Setting the version flag does not tell the edit anything, so it has to be repainted by hand.
  edit->Invalidate();
  EXPECT_EQ(PixelOf(edit, 0, 10), kBorder);
  EXPECT_EQ(PixelOf(edit, 60, edit->Height() - 1), kBorderFocused);
  EXPECT_EQ(PixelOf(edit, 60, edit->Height() - 2), kBorderFocused);
  EXPECT_EQ(PixelOf(edit, 60, edit->Height() - 3), kContent);
  FForm->ScaleForPPI(192);
  Pump();
  // At 192 DPI the bar is MulDiv(2, 192, 96) = 4 rows high: rows 1 to 4 counted from the bottom
  // have the focus colour and the fifth is content again.
  for (int32_t row = 1; row <= 4; ++row) EXPECT_EQ(PixelOf(edit, 60, edit->Height() - row), kBorderFocused) << row;
  EXPECT_EQ(PixelOf(edit, 60, edit->Height() - 5), kContent);
  FocusSink()->SetFocus();
  EXPECT_EQ(PixelOf(edit, 60, edit->Height() - 1), kBorder);
  // Disabled: the disabled content, and the editor in the disabled colours.
  edit->SetEnabled(false);
  EXPECT_EQ(PixelOf(edit, 3, 3), kContentDisabled);
  EXPECT_EQ(edit->Inner()->Color(), kContentDisabled);
  EXPECT_EQ(edit->Inner()->Font()->Color(), kTextDisabled);
}

TEST_F(Edit, TheHintIsTheButtonsUnderThePointerElseTheEditsAndTheButtonsHoverHidesTheOneShown) {
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 33));
  edit->SetHint(u"The edit");
  edit->SetShowHint(true);
  TZRLEditButton* button = edit->Buttons()->Add(u"...");
  button->SetHint(u"The button");
  Pump();
  // Gives the text of the hint on screen, or "-" when there is no hint window or it is hidden. The
  // window can exist while hidden, so its caption alone would not tell.
  const auto shown = [&] {
    THintWindow* window = FApplication->HintWindow();
    return window && IsWindowVisible(window->Handle()) ? window->Caption() : UnicodeString(u"-");
  };
  const auto moveTo = [&](const TPoint& P) {
    FBackend->MovePointer(edit->ClientToScreen(P));
    Pump();
  };
  const TRect bounds = button->ViewInfo()->Bounds();
  moveTo(TPoint(1, 1));  // the frame: the container's own, not its editor's
  // Hints wait on the manual clock. Moving it on by 600 brings the hint up without the test having
  // to sleep.
  Advance(600);
  EXPECT_EQ(shown(), u"The edit");
  moveTo(TPoint(bounds.Left + 3, bounds.Top + 3));
  ASSERT_EQ(button->ViewInfo()->State(), absHover);
  EXPECT_EQ(shown(), u"-") << "the button's hover hides the edit's hint";
  moveTo(TPoint(bounds.Left + 4, bounds.Top + 3));
  Advance(600);
  EXPECT_EQ(shown(), u"The button");
}

TEST_F(Edit, LocalizeTakesTheButtonsCaptionsFromTheirKeys) {
  TTempFolder folder;
  const UnicodeString before = zrLanguageFolder();
  zrSetLanguageFolder(folder.File(u""));
  // The number in b[N] is the button's position from 0. The file leaves out b[1] on purpose, to
  // show what a missing key does when its section exists.
  WriteFile(folder.Path() / "English.lng", "[FormEdit.edPath]\r\nb[0]=Browse\r\nb[2]=Clear\r\n");
  zrLocalization()->LoadFromFile(u"English.lng");
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 33));
  for (const char16_t* caption : {u"a", u"b", u"c"}) edit->Buttons()->Add(caption);
  edit->Localize(u"FormEdit.edUnknown");
  EXPECT_EQ(edit->Buttons()->GetItem(0)->Caption(), u"a") << "a section the file lacks changes nothing";
  edit->Localize(u"FormEdit.edPath");
  EXPECT_EQ(edit->Buttons()->GetItem(0)->Caption(), u"Browse");
  EXPECT_EQ(edit->Buttons()->GetItem(1)->Caption(), u"") << "a key the section lacks empties the caption";
  EXPECT_EQ(edit->Buttons()->GetItem(2)->Caption(), u"Clear");
  EXPECT_EQ(edit->LangSection(), u"FormEdit.edPath");
  // The loaded texts and the language folder are shared by the whole program. Both are put back,
  // or later tests would run with this file's captions and a folder that goes with the test.
  FinalizeLocalization();
  InitializeLocalization();
  zrSetLanguageFolder(before);
}

// ---- In place ----

class InplaceEdit : public Edit {
 protected:
  void SetUp() override {
    Edit::SetUp();
    // The form is the host's owner, so release() leaves the freeing to it and FHost is a plain
    // pointer.
    FHost = MakeOwned<TCustomControl>(FForm).release();
    FHost->SetParent(FForm);
    FHost->SetBounds(50, 50, 300, 200);
    // The host must be able to hold the focus, because it ends editing by taking the focus back.
    FHost->SetTabStop(true);
    Pump();
  }
  // Describes a cell of 150 by 18 in the host's coordinates, whose text starts 6 pixels in from
  // the left. The handlers capture the fixture, so the editor must not outlive it.
  TZRLInplaceInfo Params() {
    TZRLInplaceInfo info;
    info.Bounds = TRect(20, 40, 170, 58);
    info.TextBounds = TRect(26, 40, 170, 58);
    info.Parent = FHost;
    info.OnApply = TNotifyEvent::FromCallable([this](TObject* Sender) { Applied(Sender); });
    // Records the keys the host gets to see. Enter starts the whole closing sequence: the host
    // takes the focus, the editor's exit raises OnApply, and Applied reads the value and queues
    // the editor for freeing.
    info.OnKeyDown = TKeyEvent::FromCallable([this](TObject*, uint16_t& AKey, TShiftState) {
      FKeys.push_back(AKey);
      // The host ends editing on Enter by taking the focus back.
      if (AKey == VK_RETURN) FHost->SetFocus();
    });
    return info;
  }
  // What a host does on OnApply: reads the value, then frees the editor from the queue.
  void Applied(TObject* Sender) {
    auto* edit = Cast<TZRLCustomInplaceEdit>(Sender);
    ASSERT_NE(edit, nullptr);
    UnicodeString value;
    Supports<IZRLInplaceControl>(edit)->InplaceGetValue(value);
    FApplied.push_back(value);
    // OnApply runs inside the editor's own exit, so freeing it here would destroy an object whose
    // methods are still on the stack. release() passes the ownership on and leaves FEditor empty,
    // so TearDown has nothing left to free.
    FreeLater(FEditor.release());
  }
  // As the tree list opens an editor: made, asked for the contract, given the text, focused.
  void Open(const UnicodeString& AText) {
    FEditor = TZRLCustomInplaceEdit::CreateInplace(TSampleTextEdit::StaticClass(), Params());
    // The weak reference shows later whether the editor is gone, once FEditor no longer holds it.
    FWatch = FEditor.get();
    IRef<IZRLInplaceControl> contract = Supports<IZRLInplaceControl>(FEditor.get());
    ASSERT_TRUE(contract);
    contract->InplaceSetValue(AText);
    contract->InplaceSetFocus();
    // Lets go of the interface before messages run, so the test holds no reference to an editor
    // the host may free.
    contract = nullptr;
    Pump();
  }

  void TearDown() override {
    // A host frees its editor before it goes itself.
    FEditor.Free();
    Edit::TearDown();
  }

  // Owned by the form. A test that frees the host itself has to set this to null.
  TCustomControl* FHost = nullptr;
  TOwned<TZRLCustomInplaceEdit> FEditor;
  TZRLWeak<TZRLCustomInplaceEdit> FWatch;
  std::vector<UnicodeString> FApplied;
  std::vector<uint16_t> FKeys;
};

TEST_F(InplaceEdit, TheEditorStandsOverTheCellWithItsTextWhereTheCellsWas) {
  Open(u"cell");
  auto* edit = static_cast<TSampleTextEdit*>(FEditor.get());
  EXPECT_TRUE(edit->Inplace());
  EXPECT_EQ(edit->Parent(), FHost);
  EXPECT_EQ(edit->Owner(), nullptr);
  // The left edge is the text's 26 less the 2 pixels of inset, so 24 and not the cell's 20. The
  // other three edges are the cell's.
  EXPECT_EQ(edit->BoundsRect(), TRect(24, 40, 170, 58));
  EXPECT_FALSE(edit->Borders());
  EXPECT_FALSE(edit->AutoHeight());
  EXPECT_TRUE(edit->Inner()->Focused());
  // The base places the editor 2 pixels in: the text starts at the cell's text.
  EXPECT_EQ(edit->Inner()->ClientToScreen(TPoint(0, 0)).X, FHost->ClientToScreen(TPoint(26, 0)).X);
}

TEST_F(InplaceEdit, SpecialKeysStayInTheEditorAndReachTheHostFirst) {
  Open(u"cell");
  auto* edit = static_cast<TSampleTextEdit*>(FEditor.get());
  // A non-zero answer to this message claims the key for the control. Without it the form's dialog
  // handling would use Tab to move the focus and Escape to cancel.
  EXPECT_EQ(edit->Inner()->Perform(CM_WANTSPECIALKEY, VK_TAB, 0), 1);
  EXPECT_EQ(edit->Inner()->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
  Type(VK_LEFT);
  Type(VK_TAB);
  EXPECT_TRUE(edit->Inner()->Focused()) << "Tab stays in the editor in place";
  TypeText(u"s");
  // A character sent as Unicode input arrives as a key down with the code VK_PACKET, not with the
  // code of a letter key. The host therefore sees VK_PACKET for the typed "s".
  const std::vector<uint16_t> want = {VK_LEFT, VK_TAB, VK_PACKET};
  EXPECT_EQ(FKeys, want);
}

TEST_F(InplaceEdit, LeavingTheEditorAppliesAndTheHostFreesItAfterOnApplyReturns) {
  Open(u"cell");
  EXPECT_EQ(static_cast<TSampleTextEdit*>(FEditor.get())->Inner()->SelLength(), 4) << "focused with all selected";
  // End drops the selection and puts the caret last. Typed straight away, the "!" would replace
  // the selected "cell" and the value would be "!" alone.
  Type(VK_END);
  TypeText(u"!");
  Type(VK_RETURN);  // the host takes the focus back: OnExit is OnApply
  ASSERT_EQ(FApplied.size(), 1u);
  EXPECT_EQ(FApplied[0], u"cell!");
  Pump();  // the queue frees it, never inside its own exit
  EXPECT_FALSE(FWatch);
  EXPECT_TRUE(FHost->Focused());
}

TEST_F(InplaceEdit, AHostThatWentHearsNothingFromItsEditor) {
  Open(u"cell");
  TSampleTextEdit* edit = static_cast<TSampleTextEdit*>(FEditor.get());
  // The host goes while its editor still has the focus, as a panel closing with the tree in it.
  FHost->RemoveControl(edit);
  // The editor moves to the form before the host is freed. Left as the host's child, it would be
  // destroyed with it.
  edit->SetParent(FForm);
  Free(FHost);
  FHost = nullptr;
  EXPECT_EQ(edit->InplaceHost(), nullptr);
  // Leaving the editor would normally raise OnApply. With its host gone the handler must not be
  // called, so FApplied stays empty.
  FocusSink()->SetFocus();
  Pump();
  EXPECT_TRUE(FApplied.empty());
  FEditor.Free();
}

// ---- The context menu ----

// Stands for the menu's windows: records what a popup would show.
class TMenuRecorder : public TZRLUnknownObject, public virtual IZRLMenuPopupWindow {
  ZRL_CLASS(TMenuRecorder, TZRLUnknownObject)

 public:
  // Static because the factory makes a new recorder for a popup and the tests hold no pointer to
  // it. The rows of the latest popup stay here for the test to read.
  static inline std::vector<std::pair<UnicodeString, bool>> Shown;
  static inline TRect At;
  // Records and returns at once, where a real menu would run a loop until it closes. The test can
  // therefore check the rows right after the input that opened the menu.
  void PopupEx(TMenuItem* AItems, const TRect& AControlRect) override {
    Shown.clear();
    At = AControlRect;
    for (int32_t i = 0; i < AItems->Count(); ++i)
      Shown.emplace_back(AItems->Items(i)->Caption(), AItems->Items(i)->Enabled());
  }
};
ZRL_IMPLEMENT_CLASS(TMenuRecorder, IZRLMenuPopupWindow)

TEST_F(Edit, TheContextMenuOffersTheEditsCommandsAsTheyStand) {
  // The factory is set for the class, not for one menu, so the former one is kept and put back at
  // the end.
  const TZRLMenuPopupWindowFactory before = TZRLPopupMenu::SetPopupWindowFactory(
      [](TZRLPopupMenu*) -> TOwned<TObject> { return MakeOwned<TMenuRecorder>(); });
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 33));
  edit->Inner()->SetText(u"word");
  // The clipboard is shared with the rest of the system. Emptying it makes the disabled Paste row
  // certain.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  Pump();
  FocusSink()->SetFocus();
  Pump();
  // A right click on an unfocused editor focuses it and selects all first.
  FBackend->Click(edit->Inner()->ClientToScreen(TPoint(3, 3)), TPointerButton::Right);
  Pump();
  EXPECT_TRUE(edit->Inner()->Focused());
  EXPECT_EQ(edit->Inner()->SelLength(), 4);
  // Undo is disabled because nothing has been edited yet, Paste because the clipboard is empty and
  // Select All because the whole text is selected. The separators count as rows, so Copy is item
  // 3, Paste 4 and Delete 5 in the clicks below.
  const std::vector<std::pair<UnicodeString, bool>> all = {
      {u"&Undo", false}, {u"-", true},      {u"Cu&t", true},        {u"&Copy", true},
      {u"&Paste", false}, {u"&Delete", true}, {u"-", true}, {u"Select &All", false},
  };
  EXPECT_EQ(TMenuRecorder::Shown, all);
  EXPECT_EQ(TMenuRecorder::At.TopLeft(), edit->Inner()->ClientToScreen(TPoint(3, 3)));
  // A chosen item runs its command on the editor.
  TZRLPopupMenu* menu = edit->Inner()->ContextMenu();
  ASSERT_NE(menu, nullptr);
  // The order matters: Copy needs the selection that Delete removes. Together they fill the
  // clipboard and leave something to undo, which is why Paste and Undo are enabled at the next
  // popup.
  menu->Items()->Items(3)->Click();  // Copy
  menu->Items()->Items(5)->Click();  // Delete
  EXPECT_EQ(edit->Inner()->Text(), u"");
  // From the keyboard (Shift+F10) the menu opens below the caret, with what is left to do.
  Type(VK_F10, {VK_SHIFT});
  const std::vector<std::pair<UnicodeString, bool>> empty = {
      {u"&Undo", true}, {u"-", true},      {u"Cu&t", false},       {u"&Copy", false},
      {u"&Paste", true}, {u"&Delete", false}, {u"-", true}, {u"Select &All", false},
  };
  EXPECT_EQ(TMenuRecorder::Shown, empty);
  // A y equal to the inner editor's height is its lower edge, so the menu does not cover the line
  // being edited.
  EXPECT_EQ(TMenuRecorder::At.Top, edit->Inner()->ClientToScreen(TPoint(0, edit->Inner()->Height())).Y);
  menu->Items()->Items(4)->Click();  // Paste
  EXPECT_EQ(edit->Inner()->Text(), u"word");
  // A menu the edit has of its own goes first.
  TOwned<TZRLPopupMenu> own = MakeOwned<TZRLPopupMenu>(nullptr);
  own->Items()->Add(own->CreateMenuItem(own.get()).release());
  own->Items()->Items(0)->SetCaption(u"Own");
  edit->SetPopupMenu(own.get());
  Type(VK_F10, {VK_SHIFT});
  ASSERT_EQ(TMenuRecorder::Shown.size(), 1u);
  EXPECT_EQ(TMenuRecorder::Shown[0].first, u"Own");
  // Detaches the menu before its owner goes out of scope and frees it.
  edit->SetPopupMenu(nullptr);
  TZRLPopupMenu::SetPopupWindowFactory(before);
}

void LoadLanguageText(const char* AText) {
  // The stream gets the bytes of the text without its closing zero.
  TBytesStream stream(TBytes(AText, AText + std::strlen(AText)));
  zrLocalization()->LoadFromStream(&stream);
}

TEST_F(Edit, TheContextMenuTakesItsCaptionsFromTheLanguageFileAtEachPopup) {
  const TZRLMenuPopupWindowFactory before = TZRLPopupMenu::SetPopupWindowFactory(
      [](TZRLPopupMenu*) -> TOwned<TObject> { return MakeOwned<TMenuRecorder>(); });
  // Runs on whichever way the test ends, an early return included, so neither the recorder nor
  // these captions reach the next test.
  TScopeExit restore([before] {
    TZRLPopupMenu::SetPopupWindowFactory(before);
    LoadLanguageText("");
  });
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 33));
  edit->Inner()->SetFocus();
  Pump();
  const auto captions = [] {
    std::vector<UnicodeString> texts;
    for (const auto& [caption, enabled] : TMenuRecorder::Shown) texts.push_back(caption);
    return texts;
  };
  // A file that has some of the keys: those change, the others stay English.
  LoadLanguageText("[EditMenu]\nCut=Aus&schneiden\nSelectAll=Alles &markieren\n");
  Type(VK_F10, {VK_SHIFT});
  EXPECT_EQ(captions(), (std::vector<UnicodeString>{u"&Undo", u"-", u"Aus&schneiden", u"&Copy", u"&Paste", u"&Delete",
                                                    u"-", u"Alles &markieren"}));
  // Another language after the menu was made: the next popup reads it.
  LoadLanguageText("[EditMenu]\nUndo=&Annuler\n");
  Type(VK_F10, {VK_SHIFT});
  // Cut and Select All are English again: loading a file replaces the earlier texts and does not
  // add to them.
  EXPECT_EQ(captions(), (std::vector<UnicodeString>{u"&Annuler", u"-", u"Cu&t", u"&Copy", u"&Paste", u"&Delete", u"-",
                                                    u"Select &All"}));
}

TEST_F(Edit, TheContextMenuShowsInTheLibrarysMenuAndRunsTheChosenCommandAfterItCloses) {
  TSampleTextEdit* edit = Make(TRect(10, 10, 131, 33));
  edit->Inner()->SetText(u"word");
  Pump();
  FocusSink()->SetFocus();
  Pump();
  std::vector<std::pair<UnicodeString, bool>> shown;
  // A right click opens the menu; in its loop the test reads the rows and clicks Delete.
  FBackend->Click(edit->Inner()->ClientToScreen(TPoint(3, 3)), TPointerButton::Right);
  // The menu runs its own loop inside Pump, so code after Pump would come too late to click in it.
  // This callback runs once the right click has been handled, while the menu is open, and its
  // click on Delete is what ends the loop.
  FBackend->AfterInput([&] {
    TZRLMenuPopupWindow* window = TZRLMenuController::LoopWindow();
    // A failed ASSERT leaves only this callback, not the test.
    ASSERT_NE(window, nullptr) << "no menu opened";
    TZRLMenuItemControl* remove = nullptr;
    for (int32_t i = 0; i < window->ItemCount(); ++i) {
      TZRLMenuItemControl* row = window->Items(i);
      shown.emplace_back(row->MenuItem()->Caption(), row->MenuItem()->Enabled());
      if (row->MenuItem()->Caption() == u"&Delete") remove = row;
    }
    ASSERT_NE(remove, nullptr);
    FBackend->Click(remove->ClientToScreen(TPoint(remove->Width() / 2, remove->Height() / 2)));
  });
  Pump();
  // This test leaves the clipboard as it finds it, so the Paste row is compared with what the
  // clipboard holds at the moment.
  const std::vector<std::pair<UnicodeString, bool>> want = {
      {u"&Undo", false}, {u"-", true},      {u"Cu&t", true},        {u"&Copy", true},
      {u"&Paste", IsClipboardFormatAvailable(CF_UNICODETEXT)}, {u"&Delete", true}, {u"-", true}, {u"Select &All", false},
  };
  EXPECT_EQ(shown, want);
  EXPECT_EQ(TZRLMenuController::LoopWindow(), nullptr);
  EXPECT_EQ(edit->Inner()->Text(), u"");
  EXPECT_TRUE(edit->Inner()->Focused());
}

// ---- Tab in a popup's own loop ----

class TEditPopup : public TZRLCustomPopupForm {
  ZRL_CLASS(TEditPopup, TZRLCustomPopupForm)

 public:
  using TZRLCustomPopupForm::TZRLCustomPopupForm;
  // Has to be called before the popup is shown: it decides whether showing it runs a loop or
  // returns at once.
  void SetOwnLoop(bool AValue) { FOwnMessageLoop = AValue; }
};
ZRL_IMPLEMENT_CLASS(TEditPopup)

TEST_F(Edit, TabInAPopupsOwnLoopMovesTheFocusAndTypesNothing) {
  auto* popup = MakeOwned<TEditPopup>(FForm).release();
  popup->SetBounds(0, 0, 200, 100);
  TSampleTextEdit* first = Make(TRect(10, 10, 131, 33), popup);
  TSampleTextEdit* second = Make(TRect(10, 50, 131, 73), popup);
  popup->SetOwnLoop(true);
  bool moved = false;
  // The question marks are texts that the editors cannot give here. If the callback does not run,
  // the comparison with an empty text fails instead of passing by accident.
  UnicodeString firstText = u"?", secondText = u"?";
  // Queued before the popup opens, because the call that opens it returns only when its loop ends.
  // The steps run inside that loop.
  TZRLMainThread::RunPostponed(
      [&] {
        first->Inner()->SetFocus();
        FBackend->TypeKey(VK_TAB);
        // The key is only queued by TypeKey, so the focus and the texts are read after it has been
        // handled. Closing the popup from here ends the loop; without that the test would hang.
        FBackend->AfterInput([&] {
          moved = second->Inner()->Focused();
          firstText = first->Inner()->Text();
          secondText = second->Inner()->Text();
          popup->PopupClose();
        });
      },
      nullptr);
  popup->PopupUnderControl(FocusSink(), taLeftJustify);  // returns once its loop ended
  Pump();
  EXPECT_TRUE(moved);
  EXPECT_EQ(firstText, u"");
  EXPECT_EQ(secondText, u"");
}

// ---- Incremental search ----

TEST(IncrementalSearch, WhichKeysItTakes) {
  TOwned<TZRLIncrementalSearch> search = MakeOwned<TZRLIncrementalSearch>();
  // Inactive and Active say whether the key is taken before and during a search. Space alone
  // differs: it cannot start a search but belongs to one that is running. Modifiers refuse the
  // letter in both states, and VK_F20 + 1 is the first code past the refused function keys.
  const struct {
    uint16_t Key;
    TShiftState Shift;
    bool Inactive;
    bool Active;
  } cases[] = {
      {'A', {}, true, true},           {'A', {ssShift}, false, false}, {'A', {ssCtrl}, false, false},
      {'A', {ssAlt}, false, false},    {VK_SPACE, {}, false, true},    {VK_RETURN, {}, false, false},
      {VK_SHIFT, {}, false, false},    {VK_CONTROL, {}, false, false}, {VK_MENU, {}, false, false},
      {VK_INSERT, {}, false, false},   {VK_DELETE, {}, false, false},  {VK_LWIN, {}, false, false},
      {VK_F1, {}, false, false},       {VK_F20, {}, false, false},     {VK_F20 + 1, {}, true, true},
      {VK_BACK, {}, true, true},       {VK_DOWN, {}, true, true},
  };
  for (const auto& c : cases) EXPECT_EQ(search->CanProcessKey(c.Key, c.Shift), c.Inactive) << c.Key;
  // One character makes the search active, so the same table can be checked against its second
  // column.
  search->ProcessKey(u'x');
  ASSERT_TRUE(search->Active());
  for (const auto& c : cases) EXPECT_EQ(search->CanProcessKey(c.Key, c.Shift), c.Active) << c.Key;
  // While inactive a handler decides whether a key starts a search.
  search->Cancel();
  // The handler is asked about a key the search would take, so AResult comes in true and the
  // handler may only have to turn it down: A is refused and 7 stays accepted.
  const TZRLIncrementalSearchCanStartEvent digitsOnly =
      TZRLIncrementalSearchCanStartEvent::FromCallable([](uint16_t AKey, TShiftState, bool& AResult) {
        EXPECT_TRUE(AResult);
        AResult = AKey >= '0' && AKey <= '9';
      });
  EXPECT_FALSE(search->CanProcessKey('A', {}, digitsOnly));
  EXPECT_TRUE(search->CanProcessKey('7', {}, digitsOnly));
}

TEST(IncrementalSearch, TypingBackspaceEscapeAndARefusingLookup) {
  TOwned<TZRLIncrementalSearch> search = MakeOwned<TZRLIncrementalSearch>();
  int32_t changes = 0;
  search->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  EXPECT_FALSE(search->ProcessKey(u' ')) << "a space does not start a search";
  EXPECT_FALSE(search->ProcessKey(VK_SPACE, {}));
  EXPECT_TRUE(search->ProcessKey(u'a'));
  EXPECT_TRUE(search->ProcessKey(u' '));
  // The key code of Space is claimed while a search runs but adds nothing; the character does
  // that. The text below therefore has one space, not two.
  EXPECT_TRUE(search->ProcessKey(VK_SPACE, {}));
  EXPECT_FALSE(search->ProcessKey(VK_SPACE, {ssCtrl}));
  EXPECT_FALSE(search->ProcessKey(u'\t'));
  // The emoji is a surrogate pair and comes as two UTF-16 units, one call for each, as typed input
  // delivers it.
  EXPECT_TRUE(search->ProcessKey(u"😀"[0]));
  EXPECT_TRUE(search->ProcessKey(u"😀"[1]));
  EXPECT_EQ(search->Text(), u"a 😀");
  EXPECT_TRUE(search->ProcessKey(VK_BACK, {}));
  EXPECT_EQ(search->Text(), u"a ") << "the pair goes whole";
  // Five changes: "a", the space, the two halves of the pair and the Backspace. The refused keys
  // and the claimed Space key are not counted.
  EXPECT_EQ(changes, 5);
  // A lookup that finds nothing refuses the character; the change is told all the same.
  search->OnLookup = TLookupEvent::FromCallable([&](TObject*, bool& AFound) {
    EXPECT_FALSE(AFound);
    // The lookup sees the text with the new character already in it and AFound set to false. For
    // "a b" it stays false and the text goes back to "a "; for "a c" it becomes true and the
    // character stays.
    AFound = search->Text() != u"a b";
  });
  search->ProcessKey(u'b');
  EXPECT_EQ(search->Text(), u"a ");
  search->ProcessKey(u'c');
  EXPECT_EQ(search->Text(), u"a c");
  EXPECT_TRUE(search->ProcessKey(VK_ESCAPE, {}));
  EXPECT_FALSE(search->Active());
  EXPECT_EQ(search->Text(), u"");
  EXPECT_FALSE(search->ProcessKey('Q', {}));
}

TEST(IncrementalSearch, HighlightBoundsAndContainsInBothModes) {
  TOwned<TZRLIncrementalSearch> search = MakeOwned<TZRLIncrementalSearch>();
  int32_t start = -1, finish = -1;
  EXPECT_FALSE(search->GetHighlightBounds(u"abc", start, finish));
  // Without an active search each text counts as a match, so a list that filters by Contains would
  // show its rows, while there is nothing to highlight.
  EXPECT_TRUE(search->Contains(u"anything")) << "inactive";
  search->ProcessKey(u'A');
  search->ProcessKey(u'b');
  // The text searched for is "Ab", compared without regard to case. ismSearch matches at the start
  // of the text only, ismFilter anywhere, taking the first match: in "xxABab" that is 2 to 4, with
  // the end exclusive.
  const struct {
    TZRLIncrementalSearchMode Mode;
    const char16_t* Text;
    bool Found;
    int32_t Start, Finish;
  } cases[] = {
      {ismSearch, u"abc", true, 0, 2},   {ismSearch, u"cab", false, 0, 0}, {ismFilter, u"cab", true, 1, 3},
      {ismFilter, u"xxABab", true, 2, 4}, {ismFilter, u"a", false, 0, 0},  {ismSearch, u"ÅB", false, 0, 0},
  };
  int32_t changes = 0;
  search->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  for (const auto& c : cases) {
    search->SetMode(c.Mode);
    start = finish = -1;
    EXPECT_EQ(search->GetHighlightBounds(c.Text, start, finish), c.Found) << UTF8Encode(c.Text);
    EXPECT_EQ(search->Contains(c.Text), c.Found);
    // When nothing is found the bounds have no meaning, so they are not compared.
    if (!c.Found) continue;
    EXPECT_EQ(start, c.Start);
    EXPECT_EQ(finish, c.Finish);
  }
  // The rows run through search, filter and search again, which makes two changes. Setting the
  // mode that is already in force tells nothing.
  EXPECT_EQ(changes, 2) << "a change of mode is told while the search is active";
  search->Cancel();
  changes = 0;
  search->SetMode(ismSearch);
  EXPECT_EQ(changes, 0);
}

}  // namespace
