// The editors on a display, bare and under the window managers, typed into as a person types
// (XTest from a second connection, through the input method the backend opens): characters of
// other layouts on keys of their own, a dead key and a compose sequence, AltGr; Shift+Home and a
// mouse drag select; the clipboard goes out to another client (xclip) and comes in from it.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/Input.h"
#include "ZRL/UI/Controls/SampleTextEdit.h"
// Last: their Xlib macros must not reach the headers above.
#include "EditorsOnDisplay.h"

namespace {

class EditOnX11 : public EditorsOnDisplayFixture {
 protected:
  void SetUp() override {
    EditorsOnDisplayFixture::SetUp();
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(100, 100, 320, 120);
    FForm->SetCaption(u"Edits");
    FEdit = MakeOwned<TSampleTextEdit>(FForm).release();
    FEdit->SetParent(FForm);
    FEdit->SetBounds(20, 20, 250, 25);
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] { return Active(FForm); })) << "the form did not come up";
    FEdit->Inner()->SetFocus();
    ASSERT_TRUE(PumpUntil([this] { return FEdit->Inner()->Focused(); }));
  }

  bool TextIs(const UnicodeString& AText) {
    return PumpUntil([&] { return FEdit->Inner()->Text() == AText; });
  }
  TPoint OnRoot(TControl* AControl, const TPoint& P) { return EditorsOnDisplayFixture::OnRoot(AControl, FForm, P); }

  TForm* FForm = nullptr;
  TSampleTextEdit* FEdit = nullptr;
};

}  // namespace

TEST_F(EditOnX11, TextComesInFromOtherLayoutsDeadKeysComposeAndAltGr) {
  const TSpareKeys keys(FUser, {XK_eacute, 0x101F600, XK_dead_acute, XK_Multi_key, XK_ISO_Level3_Shift, XK_at});
  ASSERT_EQ(keys.Size(), 6u);
  TakeKeyboardMapping();
  SetClipboardText(u"not pasted");
  Type(keys[0]);
  Type(keys[1]);
  ASSERT_TRUE(TextIs(u"é😀")) << UTF8Encode(FEdit->Inner()->Text());
  EXPECT_EQ(FEdit->Inner()->SelStart(), 3) << "the pair went in whole";
  Type(keys[2]);  // dead acute, then e
  Type(Key(XK_e));
  ASSERT_TRUE(TextIs(u"é😀é")) << UTF8Encode(FEdit->Inner()->Text());
  Type(keys[3]);  // Multi_key ' e
  Type(Key(XK_apostrophe));
  Type(Key(XK_e));
  ASSERT_TRUE(TextIs(u"é😀éé")) << UTF8Encode(FEdit->Inner()->Text());
  // AltGr is Ctrl+Alt to the program: a character, never a command of the edit.
  Type(keys[5], {keys[4]});
  EXPECT_TRUE(TextIs(u"é😀éé@")) << UTF8Encode(FEdit->Inner()->Text());
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  EXPECT_GE(GetKeyState(VK_MENU), 0);
}

TEST_F(EditOnX11, ShiftHomeAndAMouseDragSelect) {
  FEdit->Inner()->SetText(u"hello world");
  FEdit->Inner()->SetSelStart(11);
  Type(Key(XK_Home), {Key(XK_Shift_L)});
  ASSERT_TRUE(PumpUntil([&] { return FEdit->Inner()->SelLength() == 11; }));
  EXPECT_EQ(FEdit->Inner()->Model().Caret(), 0);
  // Pressed on the w, dragged past the end, released there.
  TZRLInnerEdit* inner = FEdit->Inner();
  const int32_t y = inner->Height() / 2;
  const TPoint from = OnRoot(inner, TPoint(inner->PositionToX(6) + 1, y));
  const TPoint to = OnRoot(inner, TPoint(inner->PositionToX(11) + 20, y));
  XTestFakeMotionEvent(FUser, -1, from.X, from.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  XTestFakeMotionEvent(FUser, -1, (from.X + to.X) / 2, to.Y, CurrentTime);
  XTestFakeMotionEvent(FUser, -1, to.X, to.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  XFlush(FUser);
  EXPECT_TRUE(PumpUntil([&] { return inner->SelText() == u"world" && GetCapture() == nullptr; }))
      << UTF8Encode(inner->SelText());
}

TEST_F(EditOnX11, CopiedTextGoesToAnotherClientAndItsTextComesBackWithCtrlVAndShiftInsert) {
  FEdit->Inner()->SetText(u"café ✓");
  FEdit->Inner()->SelectAll();
  Type(Key(XK_c), {Key(XK_Control_L)});
  // The copy is the program's once the key went through.
  ASSERT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_UNICODETEXT); }));
  EXPECT_EQ(ReadClipboardAsAnotherClient(), "caf\xC3\xA9 \xE2\x9C\x93");

  OwnClipboardAsAnotherClient("na\xC3\xAFve");
  FEdit->Inner()->SetText(u"");
  Type(Key(XK_v), {Key(XK_Control_L)});
  ASSERT_TRUE(TextIs(u"naïve")) << UTF8Encode(FEdit->Inner()->Text());
  Type(Key(XK_Insert), {Key(XK_Shift_L)});
  EXPECT_TRUE(TextIs(u"naïvenaïve")) << UTF8Encode(FEdit->Inner()->Text());
  // The program takes the clipboard back, and the other client ends.
  SetClipboardText(u"");
}
