// The message box on a display, bare and under the window managers, used as a person uses it
// (XTest from a second connection): while it is open the activation stays put over an idle second;
// a click on its owner changes nothing and the keys still reach the box; Esc does nothing in a box
// without Cancel, an access key presses its button, Enter the default one, and the window
// manager's close gives Cancel. The file chooser the same way: it keeps the activation over its
// owner, a typed folder is entered, a box it asks over itself hands the keys back when answered, and
// a typed name is taken.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "Support/TempFolder.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileChooser.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.MessageForm.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
// Last: its Xlib macros must not reach the headers above.
#include "ZRL/UI/X11/UIOnDisplayFixture.h"

namespace {

class MessageBoxOnX11 : public ProgramOnDisplayFixture {
 protected:
  void SetUp() override {
    ProgramOnDisplayFixture::SetUp();
    FMain = FApplication->CreateForm<TZRLForm>();
    FMain->SetCaption(u"Skin Editor");
    FMain->SetBounds(100, 100, 640, 420);
    FMain->OnMouseDown =
        TMouseEvent::FromCallable([this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++FOwnerClicks; });
    FMain->Show();
    FObserver = FApplication->AddSentMessageObserver([this](HWND, uint32_t AMsg, WPARAM, LPARAM) {
      if (AMsg == WM_ACTIVATE || AMsg == WM_NCACTIVATE || AMsg == WM_SETFOCUS || AMsg == WM_KILLFOCUS) ++FActivations;
    });
  }
  void TearDown() override {
    FApplication->OnIdle = {};
    FApplication->RemoveSentMessageObserver(FObserver);
    ProgramOnDisplayFixture::TearDown();
  }

  TZRLMessageForm* Box() { return Cast<TZRLMessageForm>(FApplication->Screen()->ActiveCustomForm()); }
  bool XFocusOn(TWinControl* AControl) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FUser, &focus, &revert);
    return focus == Native(AControl);
  }
  TZRLFileChooserForm* Chooser() { return Cast<TZRLFileChooserForm>(FApplication->Screen()->ActiveCustomForm()); }
  // The form is up and has the activation and the window system's focus.
  bool Settled(TCustomForm* AForm) {
    return AForm && Viewable(AForm) && XFocusOn(AForm) && GetActiveWindow() == AForm->Handle();
  }
  bool Settled() { return Settled(Box()); }
  void PumpIdleSecond() {
    const auto end = TClock::now() + std::chrono::seconds(1);
    PumpUntil([&] { return TClock::now() >= end; });
  }
  void Key(KeySym ASym, KeySym AHeld = 0) {
    const KeyCode held = AHeld ? XKeysymToKeycode(FUser, AHeld) : 0;
    const KeyCode key = XKeysymToKeycode(FUser, ASym);
    if (held) XTestFakeKeyEvent(FUser, held, Xlib::TrueValue, CurrentTime);
    XTestFakeKeyEvent(FUser, key, Xlib::TrueValue, CurrentTime);
    XTestFakeKeyEvent(FUser, key, Xlib::FalseValue, CurrentTime);
    if (held) XTestFakeKeyEvent(FUser, held, Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }
  void Type(const std::string& AText) {
    for (char c : AText) Key(c == '.' ? XK_period : XStringToKeysym(std::string(1, c).c_str()));
  }
  // Shows a box over the main form; AInside runs once it has settled, from the modal loop.
  int32_t Run(int32_t AFlags, std::function<void()> AInside) {
    bool ran = false;
    FApplication->OnIdle = TIdleEvent::FromCallable([this, &ran, AInside](TObject*, bool& ADone) {
      if (ran || !Box()) return;
      ran = true;
      ADone = false;
      if (!PumpUntil([this] { return Settled(); })) {
        ADD_FAILURE() << "the box never took the activation and the focus";
        Box()->SetModalResult(999);
        return;
      }
      AInside();
      // Bounded: a box the input did not close is ended, and the result tells.
      if (!PumpUntil([this] { return !Box() || Box()->ModalResult() != mrNone; })) Box()->SetModalResult(999);
    });
    const int32_t result = zrMessageBox(FMain->Handle(), u"The skin has changes. Save them?", u"", AFlags);
    FApplication->OnIdle = {};
    EXPECT_TRUE(ran);
    return result;
  }

  TZRLForm* FMain = nullptr;
  int32_t FOwnerClicks = 0;
  int32_t FActivations = 0;
  uint32_t FObserver = 0;
};

TEST_F(MessageBoxOnX11, TheBoxKeepsTheActivationAndTheKeysAndAClickOnTheOwnerChangesNothing) {
  ASSERT_TRUE(PumpUntil([&] { return Viewable(FMain) && XFocusOn(FMain); }));
  const int32_t result = Run(MB_YESNO | MB_ICONQUESTION, [&] {
    FActivations = 0;
    PumpIdleSecond();
    EXPECT_EQ(FActivations, 0) << "the activation went round while the box was open";
    // Esc: the box has no Cancel, so nothing happens.
    Key(XK_Escape);
    PumpIdleSecond();
    EXPECT_EQ(Box()->ModalResult(), mrNone);

    // A click on the owner, away from the box.
    const TPoint away = FMain->ClientToScreen(TPoint(20, 20));
    Click(away);
    if (UnderWindowManager()) {
      EXPECT_TRUE(PumpUntil([&] { return Settled(); })) << "the focus stayed off the box";
    }
    PumpIdleSecond();
    EXPECT_EQ(FOwnerClicks, 0);
    FActivations = 0;
    PumpIdleSecond();
    EXPECT_EQ(FActivations, 0) << "the activation went round after the click";
    EXPECT_TRUE(Settled());
    // The keys still reach the box: Alt+N is No.
    Key(XK_n, XK_Alt_L);
    EXPECT_TRUE(PumpUntil([&] { return !Box() || Box()->ModalResult() != mrNone; }));
  });
  EXPECT_EQ(result, IDNO);
}

TEST_F(MessageBoxOnX11, EnterPressesTheDefaultEscGivesCancelAndSoDoesTheWindowManagersClose) {
  ASSERT_TRUE(PumpUntil([&] { return Viewable(FMain); }));
  EXPECT_EQ(Run(MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, [&] { Key(XK_Return); }), IDNO);
  EXPECT_EQ(Run(MB_YESNOCANCEL | MB_ICONWARNING, [&] { Key(XK_Escape); }), IDCANCEL);
  EXPECT_EQ(Run(MB_OKCANCEL,
                [&] {
                  // The close a window manager asks of a window: through it where one runs.
                  XEvent event{};
                  event.xclient.type = ClientMessage;
                  event.xclient.format = 32;
                  event.xclient.window = Native(Box());
                  if (UnderWindowManager()) {
                    event.xclient.message_type = XInternAtom(FUser, "_NET_CLOSE_WINDOW", Xlib::FalseValue);
                    event.xclient.data.l[0] = CurrentTime;
                    event.xclient.data.l[1] = 2;
                    XSendEvent(FUser, DefaultRootWindow(FUser), Xlib::FalseValue,
                               SubstructureRedirectMask | SubstructureNotifyMask, &event);
                  } else {
                    event.xclient.message_type = XInternAtom(FUser, "WM_PROTOCOLS", Xlib::FalseValue);
                    event.xclient.data.l[0] =
                        static_cast<long>(XInternAtom(FUser, "WM_DELETE_WINDOW", Xlib::FalseValue));
                    event.xclient.data.l[1] = CurrentTime;
                    XSendEvent(FUser, Native(Box()), Xlib::FalseValue, NoEventMask, &event);
                  }
                  XFlush(FUser);
                }),
            IDCANCEL);
}

TEST_F(MessageBoxOnX11, TheChooserKeepsTheKeysEntersATypedFolderAsksOverItselfAndTakesATypedName) {
  TTempFolder folder;
  std::filesystem::create_directory(folder.Path() / "sub");
  std::ofstream(folder.Path() / "sub" / "c.tvsk") << "x";
  ASSERT_TRUE(PumpUntil([&] { return Viewable(FMain) && XFocusOn(FMain); }));
  TOwned<TZRLFileDialog> dialog = MakeOwned<TZRLFileDialog>(nullptr);
  dialog->SetFilter(u"Skin Projects|*.tvsk;");
  dialog->SetInitialDir(folder.File(u""));
  bool ran = false, asked = false, answered = false;
  FApplication->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool& ADone) {
    // The question runs its own loop inside the chooser's: it is answered from that loop's idle.
    if (Box() && !answered) {
      answered = true;
      ADone = false;
      asked = PumpUntil([&] { return Settled(Box()); });
      Key(XK_Return);  // No, its default
      return;
    }
    if (ran || !Chooser()) return;
    ran = true;
    ADone = false;
    TZRLFileChooserForm* chooser = Chooser();
    const auto nameFocused = [&] {
      return Settled(chooser) && chooser->NameEdit()->ContainsControl(chooser->ActiveControl());
    };
    if (!PumpUntil(nameFocused)) {
      ADD_FAILURE() << "the chooser never took the activation and the focus";
      chooser->SetModalResult(mrCancel);
      return;
    }
    // A click on the owner changes nothing; the keys stay with the chooser.
    Click(FMain->ClientToScreen(TPoint(20, 20)));
    if (UnderWindowManager()) {
      EXPECT_TRUE(PumpUntil(nameFocused)) << "the focus stayed off the chooser";
    }
    PumpIdleSecond();
    EXPECT_EQ(FOwnerClicks, 0);
    // A typed folder is entered.
    Type("sub");
    Key(XK_Return);
    EXPECT_TRUE(PumpUntil([&] { return chooser->Model()->Folder() == folder.File(u"sub/"); }));
    // A name that is there: the box asks over the chooser; No gives the keys back.
    Type("c.tvsk");
    Key(XK_Return);
    EXPECT_TRUE(PumpUntil([&] { return answered && !Box() && Settled(chooser); }))
        << "the chooser did not get the keys back";
    // The name edit still holds the name: a new one typed over it is taken.
    chooser->NameEdit()->SelectAll();
    Type("b");
    Key(XK_Return);
    if (!PumpUntil([&] { return !Chooser() || Chooser()->ModalResult() != mrNone; })) chooser->SetModalResult(mrCancel);
  });
  const bool chosen = dialog->Execute(true, FMain->Handle());
  FApplication->OnIdle = {};
  EXPECT_TRUE(ran);
  EXPECT_TRUE(asked) << "no question about replacing the file";
  EXPECT_TRUE(chosen);
  EXPECT_EQ(dialog->FileName(), folder.File(u"sub/b.tvsk"));
}

}  // namespace
