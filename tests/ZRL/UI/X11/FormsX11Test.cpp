// The library's forms on a display, bare and under the window managers, with input through XTest:
// a stay-on-top form is "above" and steps back while a modal dialog runs; a popup form closes when
// another client's window is clicked and when the program loses the activation; a form whose
// close command is disabled ignores the window manager's close; a position saved and read again
// three times stays put; and a change of the display's Xft.dpi rescales a form while the target
// DPI is automatic.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
// Last: its Xlib macros must not reach the headers above.
#include "UIOnDisplayFixture.h"

namespace {

class FormsOnX11 : public ProgramOnDisplayFixture {
 protected:
  void TearDown() override {
    TZRLApplication::SetTargetDPI(0);
    ProgramOnDisplayFixture::TearDown();
  }

  std::vector<long> Longs(Window AWindow, const char* AProperty) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> result;
    if (XGetWindowProperty(FUser, AWindow, XInternAtom(FUser, AProperty, Xlib::FalseValue), 0, 64, Xlib::FalseValue,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Xlib::SuccessValue &&
        data && format == 32) {
      const auto* values = reinterpret_cast<const long*>(data);
      result.assign(values, values + count);
    }
    if (data) XFree(data);
    return result;
  }
  bool HasAboveState(TWinControl* AControl) {
    const long above = static_cast<long>(XInternAtom(FUser, "_NET_WM_STATE_ABOVE", Xlib::FalseValue));
    for (long state : Longs(Native(AControl), "_NET_WM_STATE"))
      if (state == above) return true;
    return false;
  }
  // The close a window manager asks of a window: WM_DELETE_WINDOW; under a window manager the
  // request goes through it (_NET_CLOSE_WINDOW).
  void AskToClose(TWinControl* AControl) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.format = 32;
    if (UnderWindowManager()) {
      event.xclient.window = Native(AControl);
      event.xclient.message_type = XInternAtom(FUser, "_NET_CLOSE_WINDOW", Xlib::FalseValue);
      event.xclient.data.l[0] = CurrentTime;
      event.xclient.data.l[1] = 2;  // a pager: the user's own request
      XSendEvent(FUser, DefaultRootWindow(FUser), Xlib::FalseValue,
                 SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
      event.xclient.window = Native(AControl);
      event.xclient.message_type = XInternAtom(FUser, "WM_PROTOCOLS", Xlib::FalseValue);
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(FUser, "WM_DELETE_WINDOW", Xlib::FalseValue));
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(FUser, Native(AControl), Xlib::FalseValue, NoEventMask, &event);
    }
    XFlush(FUser);
  }

  template <class T = TZRLForm>
  T* MakeForm(const UnicodeString& AName, const TRect& ABounds) {
    T* form = MakeOwned<T>(FApplication.get()).release();
    form->SetName(AName);
    form->SetCaption(AName);
    form->SetBoundsRect(ABounds);
    return form;
  }

  int32_t FClosedPopups = 0;
};

TEST_F(FormsOnX11, AStayOnTopFormIsAboveAndStepsBackWhileAModalDialogRuns) {
  TZRLForm* main = MakeForm(u"FormMain", TRect(100, 100, 500, 400));
  main->Show();
  TZRLForm* palette = MakeForm(u"FormPalette", TRect(560, 100, 760, 400));
  palette->SetBorderStyle(bsSizeToolWin);
  palette->SetStayOnTop(true);
  palette->Show();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(palette) && HasAboveState(palette); })) << "not above";

  TZRLForm* dialog = MakeForm(u"FormDialog", TRect(150, 150, 350, 250));
  dialog->SetBorderStyle(bsDialog);
  bool steppedBack = false;
  FApplication->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool& ADone) {
    if (!dialog->Modal() || dialog->ModalResult() != mrNone) return;
    steppedBack = PumpUntil([&] { return Viewable(dialog) && !HasAboveState(palette); });
    dialog->SetModalResult(mrOk);
    ADone = false;  // the modal loop looks at the result before it waits again
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  FApplication->OnIdle = {};
  EXPECT_TRUE(steppedBack) << "still above while the modal dialog ran";
  EXPECT_TRUE(PumpUntil([&] { return HasAboveState(palette); })) << "not above again after it";
}

TEST_F(FormsOnX11, APopupFormClosesWhenAnotherProgramsWindowIsClickedOrTakesTheActivation) {
  const Window other = OtherWindow(TRect(700, 300, 900, 450));
  ASSERT_TRUE(PumpUntil([&] { return OtherViewable(other); }));
  TZRLForm* main = MakeForm(u"FormMain", TRect(100, 100, 500, 400));
  auto* drop = MakeOwned<TZRLLabel>(main).release();
  drop->SetParent(main);
  drop->SetBounds(20, 20, 160, 24);
  drop->SetCaption(u"Drop down");
  main->Show();
  auto* popup = MakeOwned<TZRLCustomPopupForm>(main).release();
  popup->SetBounds(0, 0, 200, 120);
  popup->OnClosePopup = TNotifyEvent::FromCallable([this](TObject*) { ++FClosedPopups; });
  const int32_t& closed = FClosedPopups;

  int32_t mainClicks = 0;
  main->OnMouseUp = TMouseEvent::FromCallable(
      [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++mainClicks; });
  const auto openPopup = [&] {
    // The user clicks the program's window first: it has the activation when the popup opens, and
    // the click is over (a click on the owner would close the popup).
    ASSERT_TRUE(PumpUntil([&] { return Viewable(main); }));
    const int32_t clicks = mainClicks;
    Click(main->ClientToScreen(TPoint(300, 200)));
    ASSERT_TRUE(PumpUntil([&] { return Active(main) && mainClicks > clicks; })) << "the main form never became active";
    popup->PopupUnderControl(drop, taLeftJustify);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(popup) && GetActiveWindow() == popup->Handle(); }));
    EXPECT_EQ(RootPosition(popup), drop->ClientToScreen(TPoint(0, drop->Height() + 2)));
  };

  openPopup();
  Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(FUser, other, DefaultRootWindow(FUser), 100, 75, &x, &y, &child);
  Click(TPoint(x, y));
  ASSERT_TRUE(PumpUntil([&] { return !popup->Popuped(); })) << "still open after a click on another program";
  EXPECT_TRUE(PumpUntil([&] { return !Viewable(popup); }));
  EXPECT_EQ(closed, 1);

  openPopup();
  // Another program takes the activation without a click.
  ActivateOther(other);
  ASSERT_TRUE(PumpUntil([&] { return !popup->Popuped(); })) << "still open after the program lost the activation";
  EXPECT_EQ(closed, 2);
  main->OnMouseUp = {};
}

TEST_F(FormsOnX11, WithTheCloseCommandDisabledTheWindowManagersCloseDoesNothing) {
  TZRLForm* locked = MakeForm(u"FormLocked", TRect(100, 100, 400, 300));
  TZRLForm* plain = MakeForm(u"FormPlain", TRect(450, 100, 750, 300));
  int lockedCloses = 0, plainCloses = 0;
  locked->OnCloseQuery = TCloseQueryEvent::FromCallable([&](TObject*, bool& ACanClose) {
    ++lockedCloses;
    ACanClose = false;
  });
  plain->OnCloseQuery = TCloseQueryEvent::FromCallable([&](TObject*, bool& ACanClose) {
    ++plainCloses;
    ACanClose = false;
  });
  locked->Show();
  plain->Show();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(locked) && Viewable(plain); }));
  zrDisableCloseButton(locked->Handle());
  // Its motif hints no longer offer the close function (bit 32).
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<long> hints = Longs(Native(locked), "_MOTIF_WM_HINTS");
    return hints.size() >= 2 && (hints[1] & 32) == 0;
  }));
  AskToClose(locked);
  AskToClose(plain);
  // The plain form's close came in after the locked form's request: by then it was handled.
  ASSERT_TRUE(PumpUntil([&] { return plainCloses > 0; })) << "the plain form was never asked to close";
  EXPECT_EQ(lockedCloses, 0);
  EXPECT_TRUE(Viewable(locked));
}

TEST_F(FormsOnX11, APositionSavedAndReadThreeTimesStaysWhereItWas) {
  TOwned<TZRLIniFile> config = MakeOwned<TZRLIniFile>(UnicodeString(), false);
  TZRLForm* form = MakeForm(u"FormPlace", TRect(180, 140, 580, 440));
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(form) && RootPosition(form) == TPoint(180, 140); }))
      << "shown at " << RootPosition(form).X << "," << RootPosition(form).Y;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const TRect before = form->BoundsRect();
    form->SavePosition(config.get());
    Free(form);
    form = MakeForm(u"FormPlace", TRect(0, 0, 200, 100));
    form->LoadPosition(config.get());
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return Viewable(form) && RootPosition(form) == before.TopLeft(); }))
        << "read back at " << RootPosition(form).X << "," << RootPosition(form).Y << " instead of " << before.Left
        << "," << before.Top;
    EXPECT_EQ(form->BoundsRect(), before);
  }
}

TEST_F(FormsOnX11, AChangeOfXftDpiRescalesAFormWhileTheTargetDPIIsAutomatic) {
  const Window root = DefaultRootWindow(FUser);
  const Atom resources = XInternAtom(FUser, "RESOURCE_MANAGER", Xlib::FalseValue);
  // The root's resources as they were, put back at the end.
  std::optional<std::string> saved;
  {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(FUser, root, resources, 0, 1 << 20, Xlib::FalseValue, XA_STRING, &type, &format, &count,
                           &after, &data) == Xlib::SuccessValue &&
        data)
      saved = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
  }
  const auto setDpi = [&](int ADpi) {
    const std::string text = "Xft.dpi:\t" + std::to_string(ADpi) + "\n";
    XChangeProperty(FUser, root, resources, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XFlush(FUser);
  };
  struct TRestore {
    std::function<void()> Run;
    ~TRestore() { Run(); }
  } restore{[&] {
    if (saved)
      XChangeProperty(FUser, root, resources, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(saved->data()), static_cast<int>(saved->size()));
    else
      XDeleteProperty(FUser, root, resources);
    XFlush(FUser);
  }};
  int displayChanges = 0;
  const uint32_t observer = FApplication->AddSentMessageObserver([&](HWND, uint32_t AMsg, WPARAM, LPARAM) {
    if (AMsg == WM_DISPLAYCHANGE) ++displayChanges;
  });

  setDpi(96);
  TZRLForm* form = MakeForm(u"FormDpi", TRect(100, 100, 400, 300));
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return Viewable(form) && form->CurrentPPI() == 96; }));
  setDpi(144);
  ASSERT_TRUE(PumpUntil([&] { return form->CurrentPPI() == 144; })) << "not rescaled to 144 DPI";
  EXPECT_EQ(form->Width(), 450);
  EXPECT_EQ(form->ScaleFactor()->Apply(100), 150);
  EXPECT_TRUE(PumpUntil([&] {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(FUser, Native(form), &attributes) && attributes.width == 450;
  })) << "the window did not follow";

  // A target DPI of its own: the display's change leaves the form as it is.
  TZRLApplication::SetTargetDPI(120);
  EXPECT_EQ(form->CurrentPPI(), 120);
  const int before = displayChanges;
  setDpi(192);
  ASSERT_TRUE(PumpUntil([&] { return displayChanges > before; }));
  EXPECT_EQ(form->CurrentPPI(), 120);
  TZRLApplication::SetTargetDPI(0);
  EXPECT_EQ(form->CurrentPPI(), 192) << "automatic again: the display's";
  FApplication->RemoveSentMessageObserver(observer);
}

}  // namespace
