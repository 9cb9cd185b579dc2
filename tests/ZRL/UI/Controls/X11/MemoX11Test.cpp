// The library's memo on a display, bare and under the window managers, used as a person uses it
// (XTest from a second connection): characters of other layouts on keys of their own and a compose
// sequence, Enter; Shift+Down and a mouse drag selecting across wrapped lines; the clipboard out to
// another client (xclip) and two lines of it back with Shift+Insert; the wheel over the text
// moving the skinned thumb.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/Input.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Memo.h"
// Last: their Xlib macros must not reach the headers above.
#include "EditorsOnDisplay.h"

namespace {

class MemoOnX11 : public EditorsOnDisplayFixture {
 protected:
  void SetUp() override {
    EditorsOnDisplayFixture::SetUp();
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(100, 100, 320, 200);
    FForm->SetCaption(u"Memo");
    FMemo = MakeOwned<TZRLMemo>(FForm).release();
    FMemo->SetParent(FForm);
    FMemo->SetBounds(20, 20, 250, 140);
    FMemo->SetScrollBars(ssVertical);
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] { return Active(FForm); })) << "the form did not come up";
    FMemo->InnerMemo()->SetFocus();
    ASSERT_TRUE(PumpUntil([this] { return FMemo->InnerMemo()->Focused(); }));
  }

  bool TextIs(const UnicodeString& AText) {
    return PumpUntil([&] { return FMemo->Text() == AText; });
  }
  // Where the caret stands before APosition, on the root window, halfway down its line.
  TPoint AtPosition(int32_t APosition) {
    TZRLInnerMemo* inner = FMemo->InnerMemo();
    const TPoint p = inner->PositionToPoint(APosition);
    return OnRoot(inner, FForm, TPoint(p.X, p.Y + inner->LineHeight() / 2));
  }
  // Words that wrap into several lines of the memo.
  static UnicodeString Words() {
    UnicodeString text;
    for (int i = 0; i < 30; ++i) text += (i ? u" " : u"") + UnicodeString(u"word") + char16_t(u'a' + i % 26);
    return text;
  }

  TForm* FForm = nullptr;
  TZRLMemo* FMemo = nullptr;
};

}  // namespace

TEST_F(MemoOnX11, TextComesInFromOtherLayoutsAndComposeWithEnterBetween) {
  const TSpareKeys keys(FUser, {XK_eacute, 0x101F600, XK_Multi_key});
  ASSERT_EQ(keys.Size(), 3u);
  TakeKeyboardMapping();
  Type(keys[0]);
  Type(keys[1]);
  ASSERT_TRUE(TextIs(u"é😀")) << UTF8Encode(FMemo->Text());
  EXPECT_EQ(FMemo->SelStart(), 3) << "the pair went in whole";
  Type(Key(XK_Return));
  Type(keys[2]);  // Multi_key ' e
  Type(Key(XK_apostrophe));
  Type(Key(XK_e));
  ASSERT_TRUE(TextIs(u"é😀\r\né")) << UTF8Encode(FMemo->Text());
  EXPECT_EQ(FMemo->Lines()->Count(), 2);
  EXPECT_EQ(FMemo->CaretPos(), TPoint(1, 1));
}

TEST_F(MemoOnX11, ShiftDownAndAMouseDragSelectAcrossWrappedLines) {
  TZRLInnerMemo* inner = FMemo->InnerMemo();
  FMemo->SetText(Words());
  ASSERT_GE(inner->VisualLineCount(), 4) << "the paragraph wraps";
  FMemo->SetSelStart(2);
  Type(Key(XK_Down), {Key(XK_Shift_L)});
  ASSERT_TRUE(PumpUntil([&] { return inner->VisualLineOf(inner->Model().Caret()) == 1; }));
  EXPECT_EQ(inner->Model().Anchor(), 2);
  // Pressed on the second line shown, dragged to the fourth, released there.
  const int32_t height = inner->LineHeight();
  const int32_t from = inner->PointToPosition(TPoint(5, height + height / 2));
  const int32_t to = inner->PointToPosition(TPoint(30, 3 * height + height / 2));
  ASSERT_EQ(inner->VisualLineOf(from), 1);
  ASSERT_EQ(inner->VisualLineOf(to), 3);
  const TPoint start = AtPosition(from);
  const TPoint end = AtPosition(to);
  XTestFakeMotionEvent(FUser, -1, start.X, start.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  XTestFakeMotionEvent(FUser, -1, (start.X + end.X) / 2, (start.Y + end.Y) / 2, CurrentTime);
  XTestFakeMotionEvent(FUser, -1, end.X, end.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  XFlush(FUser);
  EXPECT_TRUE(PumpUntil([&] { return inner->Model().Caret() == to && GetCapture() == nullptr; }))
      << inner->Model().Caret() << " for " << to;
  EXPECT_EQ(inner->Model().Anchor(), from);
  EXPECT_EQ(FMemo->SelText(), FMemo->Text().substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

TEST_F(MemoOnX11, CopiedLinesGoToAnotherClientAndItsTwoLinesComeBackAsCRLF) {
  FMemo->SetText(u"café\r\n✓ done");
  FMemo->InnerMemo()->SelectAll();
  Type(Key(XK_c), {Key(XK_Control_L)});
  ASSERT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_UNICODETEXT); }));
  EXPECT_EQ(ReadClipboardAsAnotherClient(), "caf\xC3\xA9\r\n\xE2\x9C\x93 done");

  OwnClipboardAsAnotherClient("first\nsecond");
  FMemo->SetText(u"");
  Type(Key(XK_Insert), {Key(XK_Shift_L)});
  EXPECT_TRUE(TextIs(u"first\r\nsecond")) << UTF8Encode(FMemo->Text());
  EXPECT_EQ(FMemo->Lines()->Count(), 2);
  // The program takes the clipboard back, and the other client ends.
  SetClipboardText(u"");
}

TEST_F(MemoOnX11, TheWheelOverTheTextMovesTheLinesAndTheSkinnedThumb) {
  UnicodeString text;
  for (int i = 0; i < 40; ++i) text += (i ? u"\r\n" : u"") + UnicodeString(u"line");
  FMemo->SetText(text);
  TZRLScrollBar* bar = FMemo->ScrollBarVert();
  ASSERT_TRUE(PumpUntil([&] { return bar->Enabled(); }));
  const int32_t thumb = bar->ViewInfo()->Thumbnail()->Bounds().Top;
  const TPoint over = OnRoot(FMemo->InnerMemo(), FForm, TPoint(20, 20));
  XTestFakeMotionEvent(FUser, -1, over.X, over.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 5, Xlib::TrueValue, CurrentTime);
  XTestFakeButtonEvent(FUser, 5, Xlib::FalseValue, CurrentTime);
  XFlush(FUser);
  ASSERT_TRUE(PumpUntil([&] { return FMemo->InnerMemo()->TopLine() == 3; })) << FMemo->InnerMemo()->TopLine();
  EXPECT_EQ(bar->ScrollInfo().Position, 3);
  EXPECT_GT(bar->ViewInfo()->Thumbnail()->Bounds().Top, thumb);
}
