// The editors on a display, bare and under the window managers, typed into as a person types
// (XTest from a second connection, through the input method the backend opens): characters of
// other layouts on keys of their own, a dead key and a compose sequence, AltGr; Shift+Home and a
// mouse drag select; the clipboard goes out to another client (xclip) and comes in from it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/Input.h"
#include "ZRL/UI/Controls/SampleTextEdit.h"
// Last: their Xlib macros must not reach the headers above.
#include "ZRL/UI/X11/UIOnDisplayFixture.h"
#include "Platform/X11/SpareKeys.h"

namespace {

class EditOnX11 : public ProgramOnDisplayFixture {
 protected:
  void SetUp() override {
    ProgramOnDisplayFixture::SetUp();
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

  // Pressed and released; AHeld go down around it.
  void Type(KeyCode AKey, std::initializer_list<KeyCode> AHeld = {}) {
    for (KeyCode held : AHeld) XTestFakeKeyEvent(FUser, held, Xlib::TrueValue, CurrentTime);
    XTestFakeKeyEvent(FUser, AKey, Xlib::TrueValue, CurrentTime);
    XTestFakeKeyEvent(FUser, AKey, Xlib::FalseValue, CurrentTime);
    for (KeyCode held : AHeld) XTestFakeKeyEvent(FUser, held, Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }
  KeyCode Key(KeySym AKeysym) { return XKeysymToKeycode(FUser, AKeysym); }
  bool TextIs(const UnicodeString& AText) {
    return PumpUntil([&] { return FEdit->Inner()->Text() == AText; });
  }
  TPoint OnRoot(TControl* AControl, const TPoint& P) {
    const TPoint inForm = AControl->ClientToParent(P, FForm);
    const TPoint origin = RootPosition(FForm);
    return TPoint(origin.X + inForm.X, origin.Y + inForm.Y);
  }
  // What another client reads from the clipboard, served by the program meanwhile.
  std::string ReadClipboardAsAnotherClient() {
    std::string printed;
    std::atomic<bool> done{false};
    std::thread reader([&] {
      if (FILE* pipe = ::popen("xclip -o -selection clipboard 2>&1", "r")) {
        char buffer[256];
        while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) printed.append(buffer, got);
        ::pclose(pipe);
      }
      done = true;
    });
    const bool served = PumpUntil([&] { return done.load(); });
    reader.join();
    EXPECT_TRUE(served);
    return printed;
  }
  // Another client takes the clipboard with the text and keeps it (xclip stays behind to serve it
  // until someone else takes the clipboard). xclip's first process may end before the one it leaves
  // behind owns the clipboard: the wait is for the server to name another owner.
  void OwnClipboardAsAnotherClient(const std::string& AText) {
    const Atom clipboard = XInternAtom(FUser, "CLIPBOARD", Xlib::FalseValue);
    const Window before = XGetSelectionOwner(FUser, clipboard);
    FILE* pipe = ::popen("xclip -i -selection clipboard", "w");
    ASSERT_NE(pipe, nullptr);
    std::fwrite(AText.data(), 1, AText.size(), pipe);
    ASSERT_EQ(::pclose(pipe), 0);
    ASSERT_TRUE(PumpUntil([&] {
      const Window owner = XGetSelectionOwner(FUser, clipboard);
      return owner != 0 && owner != before;  // 0: no owner
    })) << "xclip did not take the clipboard";
  }

  TForm* FForm = nullptr;
  TSampleTextEdit* FEdit = nullptr;
};

}  // namespace

TEST_F(EditOnX11, TextComesInFromOtherLayoutsDeadKeysComposeAndAltGr) {
  const TSpareKeys keys(FUser, {XK_eacute, 0x101F600, XK_dead_acute, XK_Multi_key, XK_ISO_Level3_Shift, XK_at});
  ASSERT_EQ(keys.Size(), 6u);
  // The backend hears of the new mapping before the keys come: the server has sent the notice
  // once its connection is in step, and the program's loop reads it.
  XSync(FUser, Xlib::FalseValue);
  FBackend->Sync();
  FApplication->ProcessMessages();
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
