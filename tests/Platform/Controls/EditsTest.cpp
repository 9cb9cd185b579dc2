// The single-line edit on the headless screen, fed as a user feeds it: keys typed through the
// backend and the application's loop (so they pass its key stage), the pointer pressed, dragged
// and double-clicked, the clipboard shared with the edit's commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "Platform/Controls/Edits.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Windows/Clipboard.h"
#include "Support/HeadlessTyping.h"

namespace {

// An edit whose gray text is pure red, so that the hint's pixels tell themselves apart.
class TRedHintEdit : public TEdit {
  ZRL_CLASS(TRedHintEdit, TEdit)
 public:
  using TEdit::TEdit;

 protected:
  TColor GrayTextColor() override { return clRed; }
};
ZRL_IMPLEMENT_CLASS(TRedHintEdit)

class Edits : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    FForm = MakeForm({10, 10, 410, 210});
    FForm->SetColor(clWhite);
    FEdit = Place<TRedHintEdit>(20);
    FNext = Place<TEdit>(60);
    FEdit->OnChange = TNotifyEvent::FromCallable([this](TObject*) { ++FChanges; });
    FForm->Show();
    Pump();
    FEdit->SetFocus();
    Pump();
  }

  template <class T>
  T* Place(int32_t ATop) {
    return Child<T>(FForm, FForm, {20, ATop, 220, ATop + 20});
  }
  void TypeText(std::u16string_view AText) {
    ::TypeText(*FBackend, AText);
    Pump();
  }
  // A point of the edit's client area on the screen, halfway down.
  TPoint At(TCustomEdit* AEdit, int32_t X) const { return AEdit->ClientToScreen({X, AEdit->Height() / 2}); }
  // A click; the clock moves on after it, so the next is a click of its own, not a double one.
  void ClickAt(TCustomEdit* AEdit, int32_t X) {
    FBackend->Click(At(AEdit, X));
    Pump();
    FClock.Advance(1000);
  }
  void Advance(uint32_t AMilliseconds) {
    FClock.Advance(AMilliseconds);
    Pump();
  }
  // The edit's pixel as the form last presented it, 0xRRGGBB.
  uint32_t PixelOf(TControl* AControl, int32_t X, int32_t Y) {
    Pump();
    const TPoint p = FForm->ScreenToClient(AControl->ClientToScreen({X, Y}));
    return FBackend->WindowPixel(FForm->Handle(), p.X, p.Y) & 0xFFFFFFu;
  }
  // Columns of the edit holding a pixel for which AInk answers true.
  template <class F>
  std::vector<int32_t> InkColumns(TControl* AControl, F&& AInk) {
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < AControl->Width(); ++x)
      for (int32_t y = 0; y < AControl->Height(); ++y)
        if (AInk(PixelOf(AControl, x, y))) {
          columns.push_back(x);
          break;
        }
    return columns;
  }
  static bool Dark(uint32_t APixel) { return (APixel & 0xFF) < 0x80 && ((APixel >> 8) & 0xFF) < 0x80; }
  static bool Reddish(uint32_t APixel) { return (APixel >> 16) > 0xC0 && ((APixel >> 8) & 0xFF) < 0x80; }
  static UnicodeString Clipboard() {
    UnicodeString text;
    return GetClipboardText(text) ? text : u"<none>";
  }

  TForm* FForm = nullptr;
  TRedHintEdit* FEdit = nullptr;
  TEdit* FNext = nullptr;
  int32_t FChanges = 0;
};

struct TKeyCase {
  const char* Name;
  std::u16string Text;
  int32_t Anchor;
  int32_t Caret;
  uint16_t Key;
  std::vector<uint16_t> Held;
  int32_t WantAnchor;
  int32_t WantCaret;
};

TEST_F(Edits, KeysMoveByCharactersAsTheyReadAndByWords) {
  const std::u16string pair = u"a😀b";             // the pair at 1..3
  const std::u16string marks = u"ae\u0301\u0323b";  // e with two marks at 1..4
  const TKeyCase cases[] = {
      {"Right crosses a pair", pair, 1, 1, VK_RIGHT, {}, 3, 3},
      {"Left crosses a pair", pair, 3, 3, VK_LEFT, {}, 1, 1},
      {"Right crosses a base and its marks", marks, 1, 1, VK_RIGHT, {}, 4, 4},
      {"Left crosses them", marks, 4, 4, VK_LEFT, {}, 1, 1},
      {"Shift+Right extends", u"abc", 1, 1, VK_RIGHT, {VK_SHIFT}, 1, 2},
      {"Shift+Left extends over a pair", pair, 3, 3, VK_LEFT, {VK_SHIFT}, 3, 1},
      {"Left from a selection lands on its start", u"abcd", 3, 1, VK_LEFT, {}, 1, 1},
      {"Right from a selection lands on its end", u"abcd", 1, 3, VK_RIGHT, {}, 3, 3},
      {"Ctrl+Right goes to the next word", u"foo bar baz", 1, 1, VK_RIGHT, {VK_CONTROL}, 4, 4},
      {"Ctrl+Left goes to the word's start", u"foo bar baz", 6, 6, VK_LEFT, {VK_CONTROL}, 4, 4},
      {"Ctrl+Right after the last word's start ends", u"foo bar", 5, 5, VK_RIGHT, {VK_CONTROL}, 7, 7},
      {"Ctrl+Shift+Left extends by a word", u"foo bar", 7, 7, VK_LEFT, {VK_CONTROL, VK_SHIFT}, 7, 4},
      {"Home", u"abc", 2, 2, VK_HOME, {}, 0, 0},
      {"Shift+Home", u"abc", 2, 2, VK_HOME, {VK_SHIFT}, 2, 0},
      {"End", u"abc", 1, 1, VK_END, {}, 3, 3},
      {"Shift+End from a selection keeps its anchor", u"abcd", 2, 1, VK_END, {VK_SHIFT}, 2, 4},
  };
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FEdit->SetText(c.Text);
    FEdit->SetSelStart(c.Anchor);
    FEdit->SetSelLength(c.Caret - c.Anchor);
    if (c.Caret < c.Anchor) {
      // A caret before its anchor: extended there by Shift+Left.
      FEdit->SetSelStart(c.Anchor);
      for (int32_t i = c.Anchor; i > c.Caret; --i) Type(VK_LEFT, {VK_SHIFT});
    }
    ASSERT_EQ(FEdit->Model().Anchor(), c.Anchor);
    ASSERT_EQ(FEdit->Model().Caret(), c.Caret);
    for (uint16_t held : c.Held) FBackend->KeyDown(held);
    FBackend->TypeKey(c.Key);
    for (uint16_t held : c.Held) FBackend->KeyUp(held);
    Pump();
    EXPECT_EQ(FEdit->Model().Anchor(), c.WantAnchor);
    EXPECT_EQ(FEdit->Model().Caret(), c.WantCaret);
  }
}

TEST_F(Edits, TypedTextGoesInWholeAndTheChangesAreCountedOncePerChange) {
  TypeText(u"ab😀");
  EXPECT_EQ(FEdit->Text(), u"ab😀");
  EXPECT_EQ(FEdit->SelStart(), 4);
  EXPECT_EQ(FChanges, 3) << "the pair is one change";
  // Backspace takes the pair whole.
  Type(VK_BACK, {});
  EXPECT_EQ(FEdit->Text(), u"ab");
  // A lone surrogate typed becomes U+FFFD, so nothing broken is stored.
  FBackend->TypeKey(VK_PACKET, std::u16string(1, char16_t(0xD83D)));
  TypeText(u"c");
  EXPECT_EQ(FEdit->Text(), u"ab\uFFFDc");
  // The same text again, caret moves and refused keys change nothing.
  const int32_t changes = FChanges;
  FEdit->SetText(FEdit->Text());
  Type(VK_LEFT);
  Type(VK_TAB);  // the form's key: the focus goes on, no character comes
  EXPECT_EQ(FChanges, changes);
  EXPECT_TRUE(FNext->Focused());
  EXPECT_EQ(FNext->Text(), u"");
  FEdit->SetText(u"new");
  EXPECT_EQ(FChanges, changes + 1);
}

TEST_F(Edits, AClickLandsOnTheNearestBoundaryOfTheMeasuredText) {
  FEdit->SetText(u"WWWW");
  const int32_t left = FEdit->PositionToX(1);
  const int32_t right = FEdit->PositionToX(2);
  ASSERT_GT(right - left, 4);
  const int32_t middle = (left + right) / 2;
  ClickAt(FEdit, middle - 1);
  EXPECT_EQ(FEdit->SelStart(), 1);
  ClickAt(FEdit, middle + 1);
  EXPECT_EQ(FEdit->SelStart(), 2);
  // Shift+click extends from the caret.
  FBackend->KeyDown(VK_SHIFT);
  ClickAt(FEdit, FEdit->PositionToX(4));
  FBackend->KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(FEdit->Model().Anchor(), 2);
  EXPECT_EQ(FEdit->Model().Caret(), 4);
}

TEST_F(Edits, ADragPastTheEdgeSelectsAndScrollsUntilTheButtonComesUp) {
  std::u16string text;
  for (int i = 0; i < 10; ++i) text += u"0123456789";
  FEdit->SetText(text);
  FEdit->SetSelStart(0);
  ASSERT_GT(FEdit->PositionToX(100), FEdit->Width());
  FBackend->Press(TPointerButton::Left, At(FEdit, 1));
  Pump();
  EXPECT_EQ(FEdit->Model().Caret(), 0);
  FBackend->MovePointer(At(FEdit, FEdit->Width() + 30));
  Pump();
  const int32_t first = FEdit->Model().Caret();
  EXPECT_EQ(FEdit->Model().Anchor(), 0);
  EXPECT_GT(FEdit->PositionToX(first), FEdit->Width() - 2) << "the caret is where the pointer went";
  // Held out there, it goes on: the text scrolls under the pointer.
  Advance(100);
  Advance(100);
  EXPECT_EQ(FEdit->Model().Caret(), first + 2);
  EXPECT_LT(FEdit->PositionToX(0), 0);
  EXPECT_LE(FEdit->PositionToX(first + 2), FEdit->Width());
  FBackend->Release(TPointerButton::Left, At(FEdit, FEdit->Width() + 30));
  Pump();
  Advance(500);
  EXPECT_EQ(FEdit->Model().Caret(), first + 2);
  EXPECT_EQ(FEdit->SelLength(), first + 2);
}

TEST_F(Edits, ADoubleClickSelectsTheWordUnderThePointer) {
  FEdit->SetText(u"foo bar baz");
  const TPoint onBar = At(FEdit, (FEdit->PositionToX(4) + FEdit->PositionToX(5)) / 2);
  FBackend->Click(onBar);
  FBackend->Click(onBar);
  Pump();
  EXPECT_EQ(FEdit->SelStart(), 4);
  EXPECT_EQ(FEdit->SelText(), u"bar");
}

TEST_F(Edits, AutoSelectWhenTheFocusComesFromTheKeyboardOnly) {
  FNext->SetText(u"hello");
  Type(VK_TAB);
  ASSERT_TRUE(FNext->Focused());
  EXPECT_EQ(FNext->SelText(), u"hello");
  Type(VK_TAB, {VK_SHIFT});
  ASSERT_TRUE(FEdit->Focused());
  ClickAt(FNext, FNext->PositionToX(2));
  ASSERT_TRUE(FNext->Focused());
  EXPECT_EQ(FNext->SelLength(), 0);
  EXPECT_EQ(FNext->SelStart(), 2);
  FEdit->SetAutoSelect(false);
  FEdit->SetText(u"kept");
  FEdit->SetSelStart(1);
  Type(VK_TAB, {VK_SHIFT});
  ASSERT_TRUE(FEdit->Focused());
  EXPECT_EQ(FEdit->SelLength(), 0);
  EXPECT_EQ(FEdit->SelStart(), 1);
}

TEST_F(Edits, MaxLengthHoldsTypingAndCutsAPasteAtACharacterBoundary) {
  FEdit->SetMaxLength(5);
  TypeText(u"abcdefg");
  EXPECT_EQ(FEdit->Text(), u"abcde");
  // Over a selection the paste takes the selection's room too.
  FEdit->SetSelStart(1);
  FEdit->SetSelLength(2);
  SetClipboardText(u"XYZ");
  Type('V', {VK_CONTROL});
  EXPECT_EQ(FEdit->Text(), u"aXYde");
  // Three units of room take one pair of two, never half of the second.
  FEdit->SetText(u"ab");
  FEdit->SetSelStart(2);
  SetClipboardText(u"😀😀");
  Type(VK_INSERT, {VK_SHIFT});
  EXPECT_EQ(FEdit->Text(), u"ab😀");
  // No room: nothing at all, the selection stays.
  FEdit->SelectAll();
  FEdit->SetMaxLength(0);
  EXPECT_EQ(FEdit->SelLength(), 4);
}

TEST_F(Edits, PastedTextEndsAtItsFirstLineBreakAndComesWhole) {
  const struct {
    std::u16string Clipboard;
    std::u16string Want;
  } cases[] = {
      {u"one\r\ntwo", u"one"},
      {u"one\ntwo", u"one"},
      {std::u16string(u"a\0b", 3), u"a"},
      {std::u16string(u"x") + char16_t(0xD800) + u"y", u"x\uFFFDy"},
      {std::u16string(u"x") + char16_t(0xDC00), u"x\uFFFD"},
      {u"\r\nall gone", u""},
  };
  for (const auto& c : cases) {
    FEdit->SetText(u"");
    SetClipboardText(c.Clipboard);
    Type('V', {VK_CONTROL});
    EXPECT_EQ(FEdit->Text(), c.Want);
  }
}

TEST_F(Edits, APasswordIsShownOneCharacterEachAndCannotBeCopiedOrCut) {
  FEdit->SetPasswordChar(u'*');
  FNext->SetPasswordChar(u'*');
  FEdit->SetText(u"ae\u0301😀");  // three characters in five units
  FNext->SetText(u"abc");
  EXPECT_EQ(FEdit->PositionToX(5) - FEdit->PositionToX(0), FNext->PositionToX(3) - FNext->PositionToX(0));
  EXPECT_EQ(FEdit->PositionToX(3), FNext->PositionToX(2));
  SetClipboardText(u"before");
  FEdit->SelectAll();
  Type('C', {VK_CONTROL});
  Type(VK_INSERT, {VK_CONTROL});
  Type('X', {VK_CONTROL});
  Type(VK_DELETE, {VK_SHIFT});
  EXPECT_EQ(Clipboard(), u"before");
  EXPECT_EQ(FEdit->Text(), u"ae\u0301😀");
  EXPECT_FALSE(FEdit->CommandEnabled(ecCopy));
  EXPECT_FALSE(FEdit->CommandEnabled(ecCut));
  EXPECT_TRUE(FEdit->CommandEnabled(ecDelete));
  // A plain edit copies the selection itself, not the whole text.
  FNext->SetPasswordChar(0);
  FNext->SetFocus();
  FNext->SetSelStart(1);
  FNext->SetSelLength(2);
  Type('C', {VK_CONTROL});
  EXPECT_EQ(Clipboard(), u"bc");
}

TEST_F(Edits, TheHintShowsOnlyWhileTheEditIsEmptyAndUnfocused) {
  FEdit->SetTextHint(u"Search");
  const auto hinted = [this] { return !InkColumns(FEdit, Reddish).empty(); };
  EXPECT_FALSE(hinted()) << "focused";
  FNext->SetFocus();
  EXPECT_TRUE(hinted());
  FEdit->SetText(u"x");
  EXPECT_FALSE(hinted()) << "with text";
  EXPECT_FALSE(InkColumns(FEdit, Dark).empty());
}

TEST_F(Edits, CentredTextStandsInTheMiddleUntilItIsWiderThanTheEdit) {
  FEdit->SetAlignment(taCenter);
  FEdit->SetText(u"Centre");
  FNext->SetFocus();  // no caret in the picture
  const std::vector<int32_t> ink = InkColumns(FEdit, Dark);
  ASSERT_FALSE(ink.empty());
  const int32_t leftRoom = ink.front();
  const int32_t rightRoom = FEdit->Width() - 1 - ink.back();
  EXPECT_GT(leftRoom, 40);
  EXPECT_LE(std::abs(leftRoom - rightRoom), 3) << leftRoom << " and " << rightRoom;
  // Wider than the edit: from the left edge, as a left-aligned edit shows it.
  std::u16string wide;
  for (int i = 0; i < 8; ++i) wide += u"Centre";
  FEdit->SetText(wide);
  EXPECT_EQ(FEdit->PositionToX(0), 0);
}

TEST_F(Edits, TheSelectionIsHighlightedOverTheMeasuredTextWhileFocused) {
  FEdit->SetText(u"abcd");
  FEdit->SetSelStart(1);
  FEdit->SetSelLength(2);
  const uint32_t highlight = static_cast<uint32_t>(ColorToRGB(clHighlight));
  const uint32_t rgb = ((highlight & 0xFF) << 16) | (highlight & 0xFF00) | ((highlight >> 16) & 0xFF);
  const std::vector<int32_t> lit = InkColumns(FEdit, [rgb](uint32_t APixel) { return APixel == rgb; });
  ASSERT_FALSE(lit.empty());
  EXPECT_EQ(lit.front(), FEdit->PositionToX(1));
  EXPECT_EQ(lit.back(), FEdit->PositionToX(3) - 1);
  // Hidden without the focus; shown again with HideSelection off.
  FNext->SetFocus();
  EXPECT_TRUE(InkColumns(FEdit, [rgb](uint32_t APixel) { return APixel == rgb; }).empty());
  FEdit->SetHideSelection(false);
  EXPECT_FALSE(InkColumns(FEdit, [rgb](uint32_t APixel) { return APixel == rgb; }).empty());
}

TEST_F(Edits, UndoTakesBackTheTypingAsOneStepAndASecondUndoBringsItBack) {
  FEdit->SetText(u"x");
  FEdit->SetSelStart(1);
  TypeText(u"abc");
  Type(VK_LEFT);
  Type(VK_BACK);
  EXPECT_EQ(FEdit->Text(), u"xac");
  Type('Z', {VK_CONTROL});
  EXPECT_EQ(FEdit->Text(), u"xabc");
  Type('Z', {VK_CONTROL});
  EXPECT_EQ(FEdit->Text(), u"xac");
  FEdit->ExecuteCommand(ecUndo);
  EXPECT_EQ(FEdit->Text(), u"xabc");
  // Assigned text leaves nothing to undo.
  FEdit->SetText(u"fresh");
  Type('Z', {VK_CONTROL});
  EXPECT_EQ(FEdit->Text(), u"fresh");
}

TEST_F(Edits, TheDateAndTimeMaskTakesDigitsAndKeepsItsLiterals) {
  auto* masked = Place<TCustomMaskEdit>(100);
  masked->SetEditMask(u"0000.00.00 00:00:00;1;_");
  EXPECT_EQ(masked->EditText(), u"____.__.__ __:__:__");
  masked->SetFocus();
  masked->SetSelStart(0);
  TypeText(u"20210304050607");
  EXPECT_EQ(masked->Text(), u"2021.03.04 05:06:07");
  EXPECT_EQ(masked->SelStart(), 19);
  // Letters are refused; Backspace blanks the place before the caret, over a literal.
  TypeText(u"x");
  EXPECT_EQ(masked->Text(), u"2021.03.04 05:06:07");
  masked->SetSelStart(5);
  Type(VK_BACK);
  EXPECT_EQ(masked->EditText(), u"202_.03.04 05:06:07");
  EXPECT_EQ(masked->SelStart(), 3);
  // A digit skips the literal after it; the literal typed before it steps over it.
  TypeText(u"9");
  EXPECT_EQ(masked->SelStart(), 5);
  masked->SetSelStart(4);
  TypeText(u".1");
  EXPECT_EQ(masked->Text(), u"2029.13.04 05:06:07");
  EXPECT_EQ(masked->SelStart(), 6);
  // Assigned text goes place by place; what a place does not take stays blank.
  masked->SetText(u"1999.12.3x 23:59:58");
  EXPECT_EQ(masked->EditText(), u"1999.12.3_ 23:59:58");
  EXPECT_EQ(masked->Text(), u"1999.12.3  23:59:58");
}

TEST_F(Edits, CommandsAreEnabledAsTheEditsStateAllows) {
  FEdit->SetText(u"abc");
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  struct TState {
    bool Undo, Cut, Copy, Paste, Delete, SelectAll;
  };
  const auto state = [this] {
    return TState{FEdit->CommandEnabled(ecUndo), FEdit->CommandEnabled(ecCut),    FEdit->CommandEnabled(ecCopy),
                  FEdit->CommandEnabled(ecPaste), FEdit->CommandEnabled(ecDelete), FEdit->CommandEnabled(ecSelectAll)};
  };
  const auto expect = [&](const char* AWhen, TState AWant) {
    SCOPED_TRACE(AWhen);
    const TState got = state();
    EXPECT_EQ(got.Undo, AWant.Undo);
    EXPECT_EQ(got.Cut, AWant.Cut);
    EXPECT_EQ(got.Copy, AWant.Copy);
    EXPECT_EQ(got.Paste, AWant.Paste);
    EXPECT_EQ(got.Delete, AWant.Delete);
    EXPECT_EQ(got.SelectAll, AWant.SelectAll);
  };
  expect("before any edit, an empty clipboard, no selection", {false, false, false, false, false, true});
  FEdit->SelectAll();
  expect("all selected", {false, true, true, false, true, false});
  SetClipboardText(u"t");
  FEdit->SetSelStart(1);
  expect("text on the clipboard", {false, false, false, true, false, true});
  TypeText(u"x");
  expect("after an edit", {true, false, false, true, false, true});
  FEdit->SetReadOnly(true);
  FEdit->SelectAll();
  expect("read-only", {false, false, true, false, false, false});
  FEdit->SetSelStart(0);
  TypeText(u"y");
  Type(VK_DELETE);
  EXPECT_EQ(FEdit->Text(), u"axbc");
}

TEST_F(Edits, SelectionPastTheTextClampsAndNeverSplitsAPair) {
  FEdit->SetText(u"a😀");
  FEdit->SetSelStart(100);
  EXPECT_EQ(FEdit->SelStart(), 3);
  FEdit->SetSelStart(2);  // inside the pair
  EXPECT_EQ(FEdit->SelStart(), 1);
  FEdit->SetSelLength(100);
  EXPECT_EQ(FEdit->SelLength(), 2);
  FEdit->SetSelStart(-5);
  EXPECT_EQ(FEdit->SelStart(), 0);
  // Assigned text is made whole too.
  FEdit->SetText(std::u16string(u"z") + char16_t(0xDE00));
  EXPECT_EQ(FEdit->Text(), u"z\uFFFD");
}

TEST_F(Edits, AutoSizeGivesTheFontsLineAndFollowsTheFont) {
  EXPECT_EQ(FEdit->Height(), FEdit->TextHeight());
  FEdit->Font()->SetHeight(-30);
  EXPECT_EQ(FEdit->Height(), FEdit->TextHeight());
  EXPECT_GT(FEdit->Height(), 30);
}

}  // namespace
