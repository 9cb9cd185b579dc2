// The message box on a display, bare and under the window managers, used as a person uses it
// (XTest from a second connection): while it is open the activation stays put over an idle second;
// a click on its owner changes nothing and the keys still reach the box; Esc does nothing in a box
// without Cancel, an access key presses its button, Enter the default one, and the window
// manager's close gives Cancel.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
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
  // The box is up, has the activation and the window system's focus, and its default button the
  // program's.
  bool Settled() {
    TZRLMessageForm* box = Box();
    return box && Viewable(box) && XFocusOn(box) && GetActiveWindow() == box->Handle();
  }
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

}  // namespace
