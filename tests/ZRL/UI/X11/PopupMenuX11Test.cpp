// The popup menu on a display, bare and under the window managers, with input through XTest: a
// press on the desktop or on another program's window closes it; Alt+Tab taken by the window
// manager closes it and leaves no Alt held; its windows never take the focus and the owner keeps
// its active look; no pointer grab is left once it closed, also after an exception.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/UI/ZRL.UI.Menus.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.Windows.h"
// Last: its Xlib macros must not reach the headers above.
#include "UIOnDisplayFixture.h"

namespace {

// A step answers true when done; false runs it again at the next turn of the menu's loop.
using TStep = std::function<bool()>;

class PopupMenuOnX11 : public ProgramOnDisplayFixture {
 protected:
  void SetUp() override {
    ProgramOnDisplayFixture::SetUp();
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(100, 100, 320, 200);
    FForm->SetCaption(u"Menu owner");
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] { return Active(FForm); })) << "the form did not come up";
    FMenu = MakeOwned<TZRLPopupMenu>(FForm);
    zrMenuAddItem(FMenu->Items(), u"&Open", 0, TNotifyEvent());
    FSub = zrMenuAddItem(FMenu->Items(), u"&More", 0, TNotifyEvent());
    zrMenuAddItem(FSub, u"&Inner", 0, TNotifyEvent());
    FApplication->OnIdle = TIdleEvent::FromCallable([this](TObject*, bool&) { RunStep(); });
  }
  void TearDown() override {
    FMenu.Free();
    ProgramOnDisplayFixture::TearDown();
  }

  void RunStep() {
    ServeOtherClient();
    XFlush(FUser);
    if (FNext >= FSteps.size()) {
      if (TZRLMenuPopupWindow* loop = TZRLMenuController::LoopWindow()) {
        ADD_FAILURE() << "the menu is still open after the script";
        loop->CloseMenu();
      }
      return;
    }
    if (TClock::now() > FDeadline) {
      ADD_FAILURE() << "step " << FNext << " waited 60 s";
      FNext = FSteps.size();
      return;
    }
    if (FSteps[FNext]()) ++FNext;
  }
  // Pops the menu up at the form's client point and runs the script in its loop; a timer wakes the
  // loop now and then, so that the steps look at the clock and the other client.
  void PopupWith(const TPoint& AAt, std::vector<TStep> ASteps) {
    FSteps = std::move(ASteps);
    FNext = 0;
    FDeadline = TClock::now() + std::chrono::seconds(60);
    const HWND ticker = zrMessageWindow()->Handle();
    SetTimer(ticker, kTicker, 20);
    const TPoint origin = RootPosition(FForm);
    struct TStop {
      HWND Ticker;
      ~TStop() { KillTimer(Ticker, kTicker); }
    } stop{ticker};
    FMenu->Popup(origin.X + AAt.X, origin.Y + AAt.Y);
  }
  // A step that waits until the menu's window is on the screen.
  TStep MenuShown() {
    return [this] {
      TZRLMenuPopupWindow* loop = TZRLMenuController::LoopWindow();
      return loop && Viewable(loop);
    };
  }
  TStep Do(std::function<void()> AStep) {
    return [AStep = std::move(AStep)] {
      AStep();
      return true;
    };
  }
  TStep WaitFor(std::function<bool()> ACondition) { return ACondition; }
  // A step that never ends: the menu must close while it waits.
  TStep UntilClosed() {
    return [] { return false; };
  }
  bool PointerGrabbedByAnyone() {
    const int result = XGrabPointer(FUser, DefaultRootWindow(FUser), Xlib::FalseValue, ButtonPressMask,
                                    GrabModeAsync, GrabModeAsync, Xlib::NoneValue, Xlib::NoneValue, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(FUser, CurrentTime);
    XSync(FUser, Xlib::FalseValue);
    return result != GrabSuccess;
  }
  bool KeyboardFree() {
    const int result = XGrabKeyboard(FUser, DefaultRootWindow(FUser), Xlib::FalseValue, GrabModeAsync, GrabModeAsync,
                                     CurrentTime);
    if (result == GrabSuccess) XUngrabKeyboard(FUser, CurrentTime);
    XSync(FUser, Xlib::FalseValue);
    return result == GrabSuccess;
  }
  bool FocusOn(Window AWindow) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FUser, &focus, &revert);
    return focus == AWindow;
  }
  // Where the focus went and what the server holds, for a failure's message.
  std::string FocusAccount(Window AOther) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FUser, &focus, &revert);
    std::string account = "the focus is on " + std::string(focus == AOther          ? "the other window"
                                                          : focus == Native(FForm) ? "the form"
                                                                                   : "window " + std::to_string(focus));
    account += KeyboardFree() ? ", the keyboard is free" : ", the keyboard is grabbed";
    account += FApplication->Active() ? ", the program is active" : ", the program is not active";
    char keys[32];
    XQueryKeymap(FUser, keys);
    for (int code = 8; code < 256; ++code)
      if (keys[code / 8] & (1 << (code % 8)))
        if (const char* name = XKeysymToString(XkbKeycodeToKeysym(FUser, static_cast<KeyCode>(code), 0, 0)))
          account += std::string(", ") + name + " is down";
    return account;
  }
  void Key(KeySym ASym, bool ADown) {
    XTestFakeKeyEvent(FUser, XKeysymToKeycode(FUser, ASym), ADown ? Xlib::TrueValue : Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }

  TForm* FForm = nullptr;
  TOwned<TZRLPopupMenu> FMenu;
  TMenuItem* FSub = nullptr;
  std::vector<TStep> FSteps;
  size_t FNext = 0;
  TClock::time_point FDeadline;
  static constexpr uintptr_t kTicker = 0x7E57;
};

TEST_F(PopupMenuOnX11, APressOnTheDesktopClosesTheMenuAndLeavesNoGrab) {
  PopupWith(TPoint(40, 40), {MenuShown(), Do([this] { Click(TPoint(900, 900)); }), UntilClosed()});
  EXPECT_FALSE(FMenu->IsShown());
  EXPECT_LE(FNext, 2u) << "closed by the press";
  EXPECT_FALSE(PointerGrabbedByAnyone());
}

TEST_F(PopupMenuOnX11, APressOnAnotherProgramsWindowClosesTheMenu) {
  const Window other = OtherWindow(TRect(700, 100, 900, 300));
  ASSERT_TRUE(PumpUntil([&] { return OtherViewable(other); }));
  PopupWith(TPoint(40, 40), {MenuShown(), Do([this] { Click(TPoint(800, 200)); }), UntilClosed()});
  EXPECT_FALSE(FMenu->IsShown());
  EXPECT_FALSE(PointerGrabbedByAnyone());
}

TEST_F(PopupMenuOnX11, MenuWindowsTakeNoFocusAndTheOwnerStaysActive) {
  PopupWith(TPoint(40, 40), {MenuShown(), Do([this] {
                               EXPECT_TRUE(Active(FForm));
                               EXPECT_TRUE(FForm->Active());
                               Key(XK_End, true);
                               Key(XK_End, false);
                               Key(XK_Right, true);
                               Key(XK_Right, false);
                             }),
                             WaitFor([this] {
                               TZRLMenuPopupWindow* sub = TZRLMenuController::LoopWindow()->ChildMenu();
                               return sub && Viewable(sub);
                             }),
                             Do([this] {
                               EXPECT_TRUE(Active(FForm));
                               EXPECT_TRUE(FForm->Active());
                               Key(XK_Escape, true);
                               Key(XK_Escape, false);
                               Key(XK_Escape, true);
                               Key(XK_Escape, false);
                             }),
                             UntilClosed()});
  EXPECT_FALSE(FMenu->IsShown());
  EXPECT_TRUE(Active(FForm));
}

TEST_F(PopupMenuOnX11, AnExceptionInTheLoopLeavesNoGrab) {
  FSub->OnClick = TNotifyEvent::FromCallable([](TObject*) { throw std::runtime_error("opening failed"); });
  EXPECT_THROW(PopupWith(TPoint(40, 40), {MenuShown(), Do([this] {
                                            Key(XK_End, true);
                                            Key(XK_End, false);
                                            Key(XK_Return, true);
                                            Key(XK_Return, false);
                                          }),
                                          UntilClosed()}),
               std::runtime_error);
  EXPECT_FALSE(FMenu->IsShown());
  EXPECT_FALSE(zrMenuLoopIsActive());
  EXPECT_FALSE(PointerGrabbedByAnyone());
}

TEST_F(PopupMenuOnX11, AltTabTakenByTheWindowManagerClosesTheMenuAndLeavesNoAltHeld) {
  if (!UnderWindowManager()) GTEST_SKIP() << "only a window manager takes Alt+Tab";
  const Window other = OtherWindow(TRect(700, 100, 900, 300));
  ASSERT_TRUE(PumpUntil([&] { return OtherViewable(other); }));
  FForm->SetFocus();
  ActivateOther(Native(FForm));
  ASSERT_TRUE(PumpUntil([this] { return Active(FForm); }));
  // Alt closes the menu as it goes down; the Tab that follows is the window manager's.
  PopupWith(TPoint(40, 40), {MenuShown(), Do([this] { Key(XK_Alt_L, true); }), UntilClosed()});
  EXPECT_FALSE(FMenu->IsShown());
  // Alt comes up while Tab is still down: the Tab's grab hands the release to the window manager
  // whenever it gets round to taking the keyboard for its cycle, and the program never sees it.
  Key(XK_Tab, true);
  Key(XK_Alt_L, false);
  Key(XK_Tab, false);
  // The cycle is over once the other window has the focus and the window manager let go of the
  // keyboard; asking for the form before that would be undone by the cycle's end.
  ASSERT_TRUE(PumpUntil([&] { return FocusOn(other) && KeyboardFree() && !FApplication->Active(); }))
      << "the window manager's Alt+Tab did not move the focus to the other window: " << FocusAccount(other);
  // Back to the form: the next key is a plain one.
  ActivateOther(Native(FForm));
  ASSERT_TRUE(PumpUntil([this] { return Active(FForm); }));
  std::vector<uint32_t> keys;
  FForm->AddMessageFilter(TMessageFilter::FromCallable([&keys](TControl*, TMessage& M, bool&) {
    if ((M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN) && M.WParam == 'A') keys.push_back(M.Msg);
  }));
  Key(XK_a, true);
  Key(XK_a, false);
  ASSERT_TRUE(PumpUntil([&] { return !keys.empty(); }));
  EXPECT_EQ(keys.front(), static_cast<uint32_t>(WM_KEYDOWN));
}

}  // namespace
