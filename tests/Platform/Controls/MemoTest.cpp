// The memo on the headless screen, fed as a user feeds it: keys typed through the backend and the
// application's loop, the pointer pressed, dragged and double-clicked, the clipboard shared with the
// memo's commands, the scroll messages a bar sends; and what the parent hears.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "Platform/Controls/Memo.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/System/Exceptions.h"
#include "Platform/Windows/Clipboard.h"
#include "Support/HeadlessTyping.h"

namespace {

// Words that wrap a paragraph of the memo into several lines.
std::u16string Words(int32_t ACount) {
  std::u16string text;
  // The final letter runs from a to z and then starts over, so Words(12) is "worda wordb ...
  // wordl": 12 words of 5 characters and 11 spaces, 71 characters with no line break in them.
  for (int32_t i = 0; i < ACount; ++i) text += (i ? u" " : u"") + std::u16string(u"word") + char16_t(u'a' + i % 26);
  return text;
}

// "line <AIndex>".
std::u16string Line(int32_t AIndex) {
  std::u16string text;
  // The digits and letters are plain ASCII, so widening them one by one gives valid UTF-16.
  for (char c : "line " + std::to_string(AIndex)) text.push_back(static_cast<char16_t>(c));
  return text;
}

// ACount lines "line 0", "line 1", ... joined by CR LF.
std::u16string NumberedLines(int32_t ACount) {
  std::u16string text;
  // The break goes before every line but the first, so the text does not end in one and
  // NumberedLines(50) shows as exactly 50 lines. The tests that compute the last top line as 50 or
  // 40 less a page rest on this.
  for (int32_t i = 0; i < ACount; ++i) text += (i ? u"\r\n" : u"") + Line(i);
  return text;
}

// A visible form with one focused memo that has a vertical bar. The fixture listens at two ends,
// the memo's own OnChange and the WM_COMMAND messages the form receives, so a test can compare
// what the memo reports with what its parent hears.
class Memo : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    FForm = MakeForm({10, 10, 410, 310});
    FForm->SetColor(clWhite);
    FMemo = Child<TMemo>(FForm, FForm, {20, 20, 220, 140});
    FMemo->SetScrollBars(ssVertical);
    // Attached before any test sets a text, so the count in FChanges starts with the first change
    // a test makes.
    FMemo->OnChange = TNotifyEvent::FromCallable([this](TObject*) { ++FChanges; });
    FForm->AddMessageFilter(TMessageFilter::FromCallable([this](TControl*, TMessage& AMessage, bool&) {
      // The high word of WParam carries the notification code, such as EN_CHANGE or EN_VSCROLL.
      // The filter only records it and leaves its bool parameter alone.
      if (AMessage.Msg == WM_COMMAND) FNotices.push_back(static_cast<uint32_t>(AMessage.WParam >> 16));
    }));
    // The form is shown and its messages are run before the focus is set, because the keys typed
    // later go to whatever control holds the focus.
    FForm->Show();
    Pump();
    FMemo->SetFocus();
    Pump();
  }

  // The member hides the free function of the same name, hence the leading :: in its body. The
  // pump afterwards lets the memo handle the characters before the test looks at it.
  void TypeText(std::u16string_view AText) {
    ::TypeText(*FBackend, AText);
    Pump();
  }
  // The backend takes pointer positions on the screen, while the tests think in the memo's client
  // area.
  TPoint At(int32_t X, int32_t Y) const { return FMemo->ClientToScreen({X, Y}); }
  // Where the caret stands before APosition, on the screen, a little into its line.
  TPoint AtPosition(int32_t APosition) const {
    const TPoint p = FMemo->PositionToPoint(APosition);
    // Half a line down keeps the point inside the line; its top edge would lie on the border with
    // the line above.
    return At(p.X, p.Y + FMemo->LineHeight() / 2);
  }
  // A click; the clock moves on after it, so the next is a click of its own, not a double one.
  void ClickAt(const TPoint& AScreen) {
    FBackend->Click(AScreen);
    Pump();
    FClock.Advance(1000);
  }
  // Moving the clock alone runs nothing: the pump delivers what has fallen due, such as the
  // scrolling step of a drag held past the edge.
  void Advance(uint32_t AMilliseconds) {
    FClock.Advance(AMilliseconds);
    Pump();
  }
  SCROLLINFO VerticalInfo() {
    // SIF_ALL asks for the range, the page and the position together, so one call serves all the
    // checks on the bar. A failed query is reported here but does not end the test.
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    EXPECT_TRUE(GetScrollInfo(FMemo->Handle(), SB_VERT, info));
    return info;
  }
  int32_t Count(uint32_t ANotice) const { return static_cast<int32_t>(std::count(FNotices.begin(), FNotices.end(), ANotice)); }
  static UnicodeString Clipboard() {
    UnicodeString text;
    // A failed read gives a marker text instead of an empty one, so it cannot pass for a clipboard
    // that holds an empty string.
    return GetClipboardText(text) ? text : u"<none>";
  }

  TForm* FForm = nullptr;
  TMemo* FMemo = nullptr;
  // Counts on through a whole test; a test that needs a fresh count sets it to 0 itself.
  int32_t FChanges = 0;
  // Notification codes in the order the form received them.
  std::vector<uint32_t> FNotices;
};

// One row of the typing table: the memo's state before, what is typed, and the text and caret
// expected after.
struct TTypingCase {
  const char* Name;
  std::u16string Text;
  // Counted in UTF-16 units from the start of the text, where a line break takes 2 and a surrogate
  // pair takes 2. In "ab\r\ncd" the second line therefore starts at 4.
  int32_t Caret;
  // 0 sets no limit: the rows with 0 grow their text freely.
  int32_t MaxLength;
  bool ReadOnly;
  // What is typed: characters, or a key when Key is set.
  std::u16string Typed;
  // 0 means that the row types its characters instead of a key.
  uint16_t Key;
  std::u16string Want;
  int32_t WantCaret;
};

}  // namespace

// Breaks and surrogate pairs are two units each but are edited as one. With "abc" and a limit of 4
// there is room for one unit: of "xyz" only the x goes in, while Enter or a pair would need 5 and
// leaves the text as it was.
TEST_F(Memo, TypingEditsLinesAndKeepsBreaksWhole) {
  const TTypingCase cases[] = {
      {"characters", u"ab", 1, 0, false, u"xy", 0, u"axyb", 3},
      {"a pair goes in whole", u"ab", 1, 0, false, u"😀", 0, u"a😀b", 3},
      {"Enter breaks the line", u"ab", 1, 0, false, u"", VK_RETURN, u"a\r\nb", 3},
      {"Backspace at a line's start joins it to the one before", u"ab\r\ncd", 4, 0, false, u"", VK_BACK, u"abcd", 2},
      {"Delete at a line's end joins the next one", u"ab\r\ncd", 2, 0, false, u"", VK_DELETE, u"abcd", 2},
      {"Backspace after a pair takes it whole", u"a😀", 3, 0, false, u"", VK_BACK, u"a", 1},
      {"MaxLength holds typing", u"abc", 3, 4, false, u"xyz", 0, u"abcx", 4},
      {"a line break counts 2", u"abc", 3, 4, false, u"", VK_RETURN, u"abc", 3},
      {"a pair that does not fit stays out", u"abc", 3, 4, false, u"😀", 0, u"abc", 3},
      {"read-only refuses characters", u"ab", 1, 0, true, u"xy", 0, u"ab", 1},
      {"read-only refuses Enter", u"ab", 1, 0, true, u"", VK_RETURN, u"ab", 1},
      {"read-only refuses Backspace", u"ab", 1, 0, true, u"", VK_BACK, u"ab", 1},
  };
  for (const TTypingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FMemo->SetReadOnly(false);
    FMemo->SetText(c.Text);
    FMemo->SetMaxLength(c.MaxLength);
    FMemo->SetReadOnly(c.ReadOnly);
    // The caret is placed last, after the new text and the limits are in, so that nothing set up
    // for the row can move it again.
    FMemo->SetSelStart(c.Caret);
    if (c.Key)
      Type(c.Key);
    else
      TypeText(c.Typed);
    EXPECT_EQ(FMemo->Text(), c.Want);
    // The caret is checked along with the text: a pair typed at 1 must leave it at 3, behind both
    // halves, not between them.
    EXPECT_EQ(FMemo->SelStart(), c.WantCaret);
  }
}

// Which keys the memo keeps and which it gives up to the form. Tab moves the focus and leaves no
// character in either memo.
TEST_F(Memo, TabAndEscapeAreTheFormsAndAReadOnlyMemoLeavesEnterToIt) {
  auto* next = Child<TMemo>(FForm, FForm, {20, 160, 220, 200});
  FMemo->SetText(u"ab");
  Type(VK_TAB);
  EXPECT_TRUE(next->Focused());
  EXPECT_EQ(FMemo->Text(), u"ab");
  EXPECT_EQ(next->Text(), u"");
  // Enter stays in a writable memo; a read-only one lets the form have it.
  bool dialogKey = false;
  // CM_DIALOGKEY with VK_RETURN arriving at the form is the sign that the memo did not keep Enter
  // for itself.
  FForm->AddMessageFilter(TMessageFilter::FromCallable([&](TControl*, TMessage& AMessage, bool&) {
    if (AMessage.Msg == CM_DIALOGKEY && AMessage.WParam == VK_RETURN) dialogKey = true;
  }));
  Type(VK_RETURN);
  EXPECT_FALSE(dialogKey);
  // Enter in an empty memo leaves a lone break.
  EXPECT_EQ(next->Text(), u"\r\n");
  next->SetReadOnly(true);
  Type(VK_RETURN);
  EXPECT_TRUE(dialogKey);
}

TEST_F(Memo, LinesAndTextStayInStep) {
  // One break of each kind, LF, CR and CR LF, to show that they are all stored alike.
  FMemo->SetText(u"one\ntwo\rthree\r\n");
  EXPECT_EQ(FMemo->Text(), u"one\r\ntwo\r\nthree\r\n") << "every break read as CR LF";
  TStrings* lines = FMemo->Lines();
  // A break at the very end starts no line.
  ASSERT_EQ(lines->Count(), 3);
  EXPECT_EQ(lines->Get(1), u"two");
  // Put replaces the words of the line and leaves its break in place.
  lines->Put(1, u"2");
  EXPECT_EQ(FMemo->Text(), u"one\r\n2\r\nthree\r\n");
  // A line set to text with breaks becomes as many lines.
  lines->Put(0, u"a\nb");
  EXPECT_EQ(lines->Count(), 4);
  EXPECT_EQ(FMemo->Text(), u"a\r\nb\r\n2\r\nthree\r\n");
  // From a, b, 2, three: deleting the first gives b, 2, three; inserting at 1 gives b, x, 2,
  // three; the added line goes to the end, and the text keeps its closing break.
  lines->Delete(0);
  lines->Insert(1, u"x");
  lines->Add(u"last");
  EXPECT_EQ(FMemo->Text(), u"b\r\nx\r\n2\r\nthree\r\nlast\r\n");
  EXPECT_EQ(lines->IndexOf(u"three"), 3);
  // Five lines have the indexes 0 to 4, so 5 is already past the last line, and 7 lies past the
  // end for an insertion too.
  EXPECT_THROW(lines->Get(5), EListError);
  EXPECT_THROW(lines->Insert(7, u""), EListError);
  // Without a break at the end an added line gets one before it.
  FMemo->SetText(u"a");
  lines->Add(u"b");
  EXPECT_EQ(FMemo->Text(), u"a\r\nb");
  // The last line has no break of its own, so deleting it leaves the break that ended "a".
  lines->Delete(1);
  EXPECT_EQ(FMemo->Text(), u"a\r\n");
  lines->Clear();
  EXPECT_EQ(lines->Count(), 0);
  // An empty text has no lines, but an empty line is written as its break, so the count can tell
  // the two apart.
  lines->Add(u"");
  EXPECT_EQ(lines->Count(), 1);
  EXPECT_EQ(FMemo->Text(), u"\r\n");
  // The program's changes go in past MaxLength and into a read-only memo.
  FMemo->SetMaxLength(2);
  FMemo->SetReadOnly(true);
  // The new text is 8 units long against a MaxLength of 2, and still goes in whole, with its LF
  // turned into CR LF.
  lines->SetText(u"abc\ndef");
  EXPECT_EQ(FMemo->Text(), u"abc\r\ndef");
  EXPECT_EQ(lines->Count(), 2);
}

TEST_F(Memo, TheTextIsTheModelsForTheControlAndTheWindowAlike) {
  FMemo->SetText(u"ab");
  FMemo->SetSelStart(2);
  TypeText(u"c");
  Type(VK_RETURN);
  // Read through the base class, to show that the general Text and Caption give the memo's current
  // text, typed characters included.
  const TControl* control = FMemo;
  EXPECT_EQ(control->Text(), u"abc\r\n");
  EXPECT_EQ(control->Caption(), u"abc\r\n");
  // Three letters and a break of two units.
  EXPECT_EQ(SendMessage(FMemo->Handle(), WM_GETTEXTLENGTH, 0, 0), 5);
  char16_t buffer[4] = {};
  // The 4 counts the terminating NUL, so three characters fit and the answer, 3, leaves the NUL
  // out.
  EXPECT_EQ(SendMessage(FMemo->Handle(), WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(GetWindowText(FMemo->Handle()), u"abc\r\n");
  // Assigning what it holds changes nothing; anything else is taken whole.
  FChanges = 0;
  FMemo->SetText(u"abc\r\n");
  EXPECT_EQ(FChanges, 0);
  // The caption is another way to the same text, so emptying it empties the memo and counts as a
  // change.
  FMemo->SetCaption(u"");
  EXPECT_EQ(FMemo->Text(), u"");
  EXPECT_EQ(FChanges, 1);
  // What is pasted is the window's text as well.
  SetClipboardText(u"d\ne");
  Type('V', {VK_CONTROL});
  EXPECT_EQ(GetWindowText(FMemo->Handle()), u"d\r\ne");
}

TEST_F(Memo, CaretPosAndSelLineCountTheLinesOfTheText) {
  FMemo->SetText(u"ab\r\ncde\r\nf");
  FMemo->SetSelStart(6);
  EXPECT_EQ(FMemo->CaretPos(), TPoint(2, 1));
  FMemo->SetCaretPos(TPoint(9, 2));
  EXPECT_EQ(FMemo->SelStart(), 10) << "clamped to the line";
  // Row 7 becomes row 2, the last one, where column 1 is again position 10.
  FMemo->SetCaretPos(TPoint(1, 7));
  EXPECT_EQ(FMemo->SelStart(), 10) << "clamped to the last line";
}

TEST_F(Memo, OnChangeFiresOncePerChangeAndTheParentHearsIt) {
  FMemo->SetText(u"ab");
  EXPECT_EQ(FChanges, 1);
  FMemo->SetText(u"ab");
  FMemo->SetText(UnicodeString(u"ab"));
  EXPECT_EQ(FChanges, 1) << "none for the same text";
  FMemo->SetText(u"a\nb");
  FMemo->SetText(u"a\r\nb");
  EXPECT_EQ(FChanges, 2) << "LF and CR LF are the same text";
  // Each typed character is a change of its own, so two of them take the count from 2 to 4.
  TypeText(u"xy");
  EXPECT_EQ(FChanges, 4);
  // Moving the caret is no change; only Enter and Backspace count, which makes 6.
  Type(VK_LEFT);
  Type(VK_RETURN);
  Type(VK_BACK);
  EXPECT_EQ(FChanges, 6);
  FMemo->Lines()->Add(u"z");
  EXPECT_EQ(FChanges, 7);
  FMemo->SetReadOnly(true);
  TypeText(u"q");
  EXPECT_EQ(FChanges, 7);
  // The parent is told once for each OnChange, whether the change came from the keyboard or from
  // the program.
  EXPECT_EQ(Count(EN_CHANGE), FChanges);
}

TEST_F(Memo, TheCaretGoesOverWrappedLinesAsTheyShow) {
  FMemo->SetText(Words(12));
  const int32_t lines = FMemo->VisualLineCount();
  // An ASSERT, because the steps below walk on the second line shown and look at the start of the
  // third.
  ASSERT_GE(lines, 3) << "the paragraph wraps";
  FMemo->SetSelStart(0);
  // Down keeps the column across the lines; End and Home stay on the line shown.
  const int32_t x = FMemo->PositionToPoint(2).X;
  FMemo->SetSelStart(2);
  Type(VK_DOWN);
  EXPECT_EQ(FMemo->VisualLineOf(FMemo->SelStart()), 1);
  // Characters of two lines seldom begin at the same pixel, so the caret lands on a near one; 12
  // pixels is the slack allowed.
  EXPECT_NEAR(FMemo->PositionToPoint(FMemo->SelStart()).X, x, 12);
  Type(VK_END);
  const int32_t end = FMemo->SelStart();
  EXPECT_EQ(FMemo->VisualLineOf(end), 2) << "the end of a wrapped line is where the next one starts";
  EXPECT_EQ(FMemo->Text()[static_cast<size_t>(end) - 1], u' ') << "after the space it wrapped after";
  EXPECT_EQ(FMemo->CaretPos().Y, 0);
  TPoint caret;
  GetCaretPos(caret);
  // One position serves both the end of a wrapped line and the start of the next. The caret drawn
  // at one line height from the top shows that the memo remembers which of the two is meant.
  EXPECT_EQ(caret.Y, FMemo->LineHeight()) << "but the caret shows at the end of the line it ended";
  EXPECT_GT(caret.X, x);
  Type(VK_HOME);
  EXPECT_EQ(FMemo->VisualLineOf(FMemo->SelStart()), 1);
  EXPECT_EQ(FMemo->PositionToPoint(FMemo->SelStart()).X, 0);
  Type(VK_UP);
  EXPECT_EQ(FMemo->SelStart(), 0);
  // Ctrl+End and Ctrl+Home go to the text's ends.
  Type(VK_END, {VK_CONTROL});
  EXPECT_EQ(FMemo->SelStart(), static_cast<int32_t>(FMemo->Text().size()));
  Type(VK_HOME, {VK_CONTROL});
  EXPECT_EQ(FMemo->SelStart(), 0);
  // Up and Down cross line breaks too, to the nearest column of a shorter line.
  FMemo->SetText(u"abcdef\r\nab\r\nabcdef");
  // The lines start at 0, 8 and 12. Column 5 does not exist in "ab", so Down stops at its end, 10;
  // the next Down returns to column 5, at 12 + 5 = 17.
  FMemo->SetSelStart(5);
  Type(VK_DOWN);
  EXPECT_EQ(FMemo->SelStart(), 10);
  Type(VK_DOWN);
  EXPECT_EQ(FMemo->SelStart(), 17) << "the column kept from the first line";
}

TEST_F(Memo, PageDownMovesTheCaretAndTheLinesByThePage) {
  FMemo->SetText(NumberedLines(50));
  const int32_t page = FMemo->VisibleLineCount();
  // The page depends on the height of a line, so the expectations are written in terms of it; this
  // makes sure it is large enough to mean something.
  ASSERT_GT(page, 2);
  Type(VK_NEXT);
  EXPECT_EQ(FMemo->CaretPos().Y, page);
  EXPECT_EQ(FMemo->TopLine(), page);
  Type(VK_NEXT, {VK_SHIFT});
  EXPECT_EQ(FMemo->CaretPos().Y, 2 * page);
  std::u16string selected;
  // The caret is in column 0 before and after the step, so the selection is whole lines, each with
  // its break.
  for (int32_t i = page; i < 2 * page; ++i) selected += Line(i) + u"\r\n";
  EXPECT_EQ(FMemo->SelText(), selected);
  Type(VK_PRIOR);
  EXPECT_EQ(FMemo->CaretPos().Y, page);
  EXPECT_EQ(FMemo->TopLine(), page);
  Type(VK_END, {VK_CONTROL});
  EXPECT_EQ(FMemo->TopLine(), 50 - page) << "the last page stays full";
  EXPECT_EQ(FMemo->VisualLineOf(FMemo->SelStart()) - FMemo->TopLine(), page - 1) << "the caret kept in view";
}

TEST_F(Memo, ShiftExtendsAndADragSelectsAcrossLinesScrollingPastTheEdge) {
  FMemo->SetText(NumberedLines(30));
  FMemo->SetSelStart(2);
  Type(VK_DOWN, {VK_SHIFT});
  Type(VK_RIGHT, {VK_SHIFT});
  EXPECT_EQ(FMemo->SelText(), u"ne 0\r\nlin");
  Type(VK_UP, {VK_SHIFT});
  EXPECT_EQ(FMemo->SelText(), u"n") << "the anchor stays where the selection began";
  // A press on line 1, dragged to line 3.
  FBackend->Press(TPointerButton::Left, AtPosition(FMemo->Lines()->Text().find(u"line 1")));
  Pump();
  // Four characters into the line, so the drag ends behind "line" and before the space.
  FBackend->MovePointer(AtPosition(static_cast<int32_t>(FMemo->Lines()->Text().find(u"line 3")) + 4));
  Pump();
  EXPECT_EQ(FMemo->SelText(), u"line 1\r\nline 2\r\nline");
  // Held below the memo, the lines scroll under the pointer every 100 ms and the selection grows.
  FBackend->MovePointer(At(10, FMemo->ClientHeight() + 20));
  Pump();
  const int32_t shown = FMemo->VisibleLineCount();
  // Moving the pointer past the edge scrolls nothing by itself; each of the two intervals that
  // follow moves the lines by one.
  EXPECT_EQ(FMemo->TopLine(), 0);
  Advance(100);
  Advance(100);
  EXPECT_EQ(FMemo->TopLine(), 2);
  EXPECT_EQ(FMemo->CaretPos().Y, shown + 1) << "on the last line shown";
  FBackend->Release(TPointerButton::Left, At(10, FMemo->ClientHeight() + 20));
  Pump();
  // Long enough for five more steps, had the scrolling gone on.
  Advance(500);
  EXPECT_EQ(FMemo->TopLine(), 2) << "nothing scrolls once the button is up";
  // The scrolling moved only the free end of the selection; the anchor is still where the button
  // went down.
  EXPECT_EQ(FMemo->Model().Anchor(), static_cast<int32_t>(FMemo->Lines()->Text().find(u"line 1")));
}

TEST_F(Memo, ADoubleClickSelectsTheWordUnderThePointer) {
  FMemo->SetText(u"first line\r\nfoo bar baz");
  // The first line takes 10 characters and its break 2, so "bar" covers 16 to 18 and 17 is inside
  // the word. The clock stands still between the clicks, which makes them a double one.
  const TPoint onBar = AtPosition(17);
  FBackend->Click(onBar);
  FBackend->Click(onBar);
  Pump();
  EXPECT_EQ(FMemo->SelText(), u"bar");
  EXPECT_EQ(FMemo->SelStart(), 16);
}

TEST_F(Memo, CutCopyAndPasteGoThroughTheClipboardWithBreaksAsCRLF) {
  FMemo->SetText(u"one\r\ntwo");
  FMemo->SelectAll();
  Type('C', {VK_CONTROL});
  EXPECT_EQ(Clipboard(), u"one\r\ntwo");
  SetClipboardText(u"a\nb\rc\r\nd");
  FMemo->SetSelStart(3);
  // The pasted text is four letters and three breaks, 4 + 3 * 2 = 10 units once they are CR LF, so
  // the caret goes from 3 to 13.
  Type(VK_INSERT, {VK_SHIFT});
  EXPECT_EQ(FMemo->Text(), u"onea\r\nb\r\nc\r\nd\r\ntwo");
  EXPECT_EQ(FMemo->SelStart(), 3 + 10);
  FMemo->SetSelStart(0);
  // "onea" and its break, 6 units, so the cut takes the whole first line.
  FMemo->SetSelLength(6);
  Type('X', {VK_CONTROL});
  EXPECT_EQ(Clipboard(), u"onea\r\n");
  EXPECT_EQ(FMemo->Text(), u"b\r\nc\r\nd\r\ntwo");
  // Shift+Delete is the other key for cutting; without a selection it must not fall back to
  // deleting the next character.
  Type(VK_DELETE, {VK_SHIFT});
  EXPECT_EQ(FMemo->Text(), u"b\r\nc\r\nd\r\ntwo") << "nothing selected, nothing cut";
  FMemo->SetSelLength(3);
  Type(VK_INSERT, {VK_CONTROL});
  EXPECT_EQ(Clipboard(), u"b\r\n");
  // Read-only: copied, never cut or pasted into.
  FMemo->SetReadOnly(true);
  FMemo->SelectAll();
  Type('X', {VK_CONTROL});
  Type('V', {VK_CONTROL});
  EXPECT_EQ(FMemo->Text(), u"b\r\nc\r\nd\r\ntwo");
  Type('C', {VK_CONTROL});
  EXPECT_EQ(Clipboard(), u"b\r\nc\r\nd\r\ntwo");
  // Everything is still selected here, so it is the read-only state that disables pasting and
  // cutting, and copying stays enabled.
  EXPECT_FALSE(FMemo->CommandEnabled(ecPaste));
  EXPECT_FALSE(FMemo->CommandEnabled(ecCut));
  EXPECT_TRUE(FMemo->CommandEnabled(ecCopy));
}

TEST_F(Memo, PastedBadInputIsNormalisedAndCutAtMaxLength) {
  struct TPasteCase {
    const char* Name;
    std::u16string Pasted;
    int32_t MaxLength;
    std::u16string Want;
  };
  // The first literal is split after its hex escapes because the letters e and f after them would
  // be read as more hex digits. The second has an explicit length of 6, since it would otherwise
  // end at its NUL. In the row with a break at the limit, "def" stays out as well: the cut is made
  // at the first thing that does not fit, and what follows is not used to fill the room left.
  const TPasteCase cases[] = {
      {"every kind of break", std::u16string(u"a\rb\nc\r\nd\x0B" "e\x0C" "f\u0085g\u2028h\u2029i"), 0,
       u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni"},
      {"NULs and control characters go, tabs stay", std::u16string(u"a\0b\x01\tc", 6), 0, u"ab\tc"},
      {"lone surrogates", std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00), 0, u"a\uFFFDb\uFFFD"},
      {"cut at MaxLength", u"abcdef", 4, u"abcd"},
      {"a break that does not fit whole stays out", u"abc\r\ndef", 4, u"abc"},
      {"a pair that does not fit stays out", u"abc😀", 4, u"abc"},
  };
  for (const TPasteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FMemo->SetText(u"");
    FMemo->SetMaxLength(c.MaxLength);
    SetClipboardText(c.Pasted);
    // The clipboard keeps text up to a NUL; past one, the model still takes the rest whole.
    if (c.Pasted.find(char16_t(0)) != std::u16string::npos)
      FMemo->SetSelText(c.Pasted);
    else
      Type('V', {VK_CONTROL});
    EXPECT_EQ(FMemo->Text(), c.Want);
  }
  // Megabytes come in whole, wrapped paragraph by paragraph.
  FMemo->SetMaxLength(0);
  // Clears the text of the last row; the limit of 4 is lifted just before, or the large paste
  // would be cut short.
  FMemo->SetText(u"");
  std::u16string big;
  for (int32_t i = 0; i < 40000; ++i) big += u"a line of text, pasted\n";
  SetClipboardText(big);
  Type('V', {VK_CONTROL});
  EXPECT_EQ(FMemo->Lines()->Count(), 40000);
  // Each of the 40000 LFs gains a CR: 23 units a line become 24.
  EXPECT_EQ(FMemo->Text().size(), big.size() + 40000);
  EXPECT_EQ(FMemo->CaretPos().Y, 40000);
}

TEST_F(Memo, UndoGoesBackAndASecondUndoBringsTheEditBack) {
  FMemo->SetText(u"ab\r\ncd");
  FMemo->SetSelStart(2);
  Type(VK_DELETE);
  ASSERT_EQ(FMemo->Text(), u"abcd");
  Type('Z', {VK_CONTROL});
  EXPECT_EQ(FMemo->Text(), u"ab\r\ncd");
  EXPECT_EQ(FMemo->Lines()->Count(), 2);
  // The second undo reverses the first, so the two lines are one again.
  Type('Z', {VK_CONTROL});
  EXPECT_EQ(FMemo->Text(), u"abcd");
  // Typing is one step, Enter among it.
  TypeText(u"x");
  Type(VK_RETURN);
  TypeText(u"y");
  EXPECT_EQ(FMemo->Text(), u"abx\r\nycd");
  // A single undo takes back x, the break and y together.
  FMemo->Undo();
  EXPECT_EQ(FMemo->Text(), u"abcd");
  EXPECT_EQ(FMemo->Lines()->Get(0), u"abcd");
}

TEST_F(Memo, ScrollInformationFollowsTheLinesThePageAndThePosition) {
  const int32_t page = FMemo->VisibleLineCount();
  SCROLLINFO info = VerticalInfo();
  // An empty memo still has one line, number 0, so the range is 0 to 0.
  EXPECT_EQ(info.nMax, 0);
  SCROLLBARINFO bar;
  ASSERT_TRUE(GetScrollBarInfo(FMemo->Handle(), OBJID_VSCROLL, bar));
  // The first state describes the bar as a whole, not one of its arrows.
  EXPECT_TRUE(bar.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) << "nothing to scroll: disabled";
  for (int32_t i = 0; i < 3 * page; ++i) FMemo->Lines()->Add(u"line");
  info = VerticalInfo();
  EXPECT_EQ(info.nMax, 3 * page);  // the break at the end starts one more, empty line
  EXPECT_EQ(static_cast<int32_t>(info.nPage), page);
  EXPECT_EQ(info.nPos, FMemo->TopLine());
  ASSERT_TRUE(GetScrollBarInfo(FMemo->Handle(), OBJID_VSCROLL, bar));
  EXPECT_FALSE(bar.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
  // Higher, the page grows; narrower, a long paragraph wraps into more lines.
  FMemo->SetHeight(FMemo->Height() + 3 * FMemo->LineHeight());
  EXPECT_EQ(static_cast<int32_t>(VerticalInfo().nPage), page + 3);
  FMemo->SetText(Words(20));
  // Taken before the width is halved; how many lines the words make depends on the font, so only
  // the growth is checked.
  const int32_t wide = VerticalInfo().nMax;
  FMemo->SetWidth(FMemo->Width() / 2);
  EXPECT_GT(VerticalInfo().nMax, wide);
  // The horizontal bar, when asked for, never scrolls: the lines wrap.
  FMemo->SetScrollBars(ssBoth);
  ASSERT_TRUE(GetScrollBarInfo(FMemo->Handle(), OBJID_HSCROLL, bar));
  EXPECT_TRUE(bar.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
  EXPECT_FALSE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  FMemo->SetScrollBars(ssNone);
  ASSERT_TRUE(GetScrollBarInfo(FMemo->Handle(), OBJID_VSCROLL, bar));
  EXPECT_TRUE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
}

TEST_F(Memo, ScrollMessagesMoveTheLinesClampedAndThePartHearsOfIt) {
  FMemo->SetText(NumberedLines(40));
  const int32_t page = FMemo->VisibleLineCount();
  // The largest top line that still leaves the last page full.
  const int32_t last = 40 - page;
  // A message code with its thumb position, the top line to start from, and the one expected
  // afterwards.
  struct TScrollCase {
    uint32_t Code;
    int32_t Thumb;
    int32_t From;
    int32_t Want;
  };
  const TScrollCase cases[] = {
      {SB_LINEDOWN, 0, 0, 1},        {SB_LINEUP, 0, 1, 0},          {SB_LINEUP, 0, 0, 0},
      {SB_PAGEDOWN, 0, 0, page},     {SB_PAGEUP, 0, page + 1, 1},   {SB_PAGEUP, 0, 1, 0},
      {SB_THUMBTRACK, 7, 0, 7},      {SB_THUMBPOSITION, 9, 0, 9},   {SB_THUMBPOSITION, 999, 0, last},
      {SB_BOTTOM, 0, 3, last},       {SB_TOP, 0, 3, 0},             {SB_PAGEDOWN, 0, last, last},
      {SB_ENDSCROLL, 0, 5, 5},
  };
  for (const TScrollCase& c : cases) {
    SCOPED_TRACE(c.Code);
    FMemo->SetTopLine(c.From);
    // WM_VSCROLL carries the code in the low word and the thumb position in the high word.
    SendMessage(FMemo->Handle(), WM_VSCROLL, MAKEWPARAM(static_cast<int32_t>(c.Code), c.Thumb), 0);
    EXPECT_EQ(FMemo->TopLine(), c.Want);
    EXPECT_EQ(VerticalInfo().nPos, c.Want);
  }
  // The caret stays where it was; a scroll tells the parent.
  EXPECT_EQ(FMemo->SelStart(), 0);
  FNotices.clear();
  FMemo->SetTopLine(0);
  SendMessage(FMemo->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(Count(EN_VSCROLL), 2);
  // Sideways nothing moves.
  SendMessage(FMemo->Handle(), WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(FMemo->TopLine(), 1);
}

TEST_F(Memo, TheWheelScrollsTheSystemsLinesANotchAndKeyboardScrollingTellsTheParent) {
  FMemo->SetText(NumberedLines(40));
  // A negative turn moves towards the end of the text, three lines for one notch.
  FBackend->Wheel(-WHEEL_DELTA, At(10, 10));
  Pump();
  EXPECT_EQ(FMemo->TopLine(), 3);
  FBackend->Wheel(WHEEL_DELTA, At(10, 10));
  Pump();
  EXPECT_EQ(FMemo->TopLine(), 0);
  FNotices.clear();
  for (int32_t i = 0; i < FMemo->VisibleLineCount(); ++i) Type(VK_DOWN);
  EXPECT_EQ(FMemo->TopLine(), 1);
  EXPECT_EQ(Count(EN_VSCROLL), 1);
  EXPECT_EQ(VerticalInfo().nPos, 1);
}

TEST_F(Memo, TheSelectionShowsInTheHighlightOverEveryLineItCovers) {
  FMemo->SetText(u"aaaa\r\n\r\nbbbb");
  FMemo->SelectAll();
  Pump();
  const int32_t height = FMemo->LineHeight();
  // Pixels are read from the form's window, so the point is taken from the memo to the screen and
  // back into the form. The mask keeps the three colour bytes.
  const auto pixel = [&](int32_t X, int32_t Y) {
    const TPoint p = FForm->ScreenToClient(FMemo->ClientToScreen({X, Y}));
    return FBackend->WindowPixel(FForm->Handle(), p.X, p.Y) & 0xFFFFFFu;
  };
  const TColor highlight = ColorToRGB(clHighlight);
  // A TColor has red in its lowest byte, while the pixel has it in the highest of the three, so
  // the parts are put together the other way round.
  const uint32_t rgb = uint32_t{GetRValue(highlight)} << 16 | uint32_t{GetGValue(highlight)} << 8 | GetBValue(highlight);
  // Above the glyphs, in the cell's leading.
  EXPECT_EQ(pixel(1, 1), rgb) << "the first line";
  EXPECT_EQ(pixel(1, height + 1), rgb) << "the empty line's break";
  EXPECT_EQ(pixel(1, 2 * height + 1), rgb) << "the last line";
  // Four letters end well before the right edge, where the background must still show.
  EXPECT_NE(pixel(FMemo->ClientWidth() - 2, 1), rgb) << "not past the line's end";
  // Without the focus, HideSelection hides it.
  Child<TMemo>(FForm, FForm, {20, 160, 220, 200})->SetFocus();
  Pump();
  EXPECT_NE(pixel(1, 1), rgb);
}

