// The picture controls on the fixture's display, bare and under the window managers, the pointer
// moved and pressed through XTest from a second connection: the magnifier shows another client's
// window under the pointer, and a crop handle dragged out of the window and released there leaves
// no capture behind.

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "Platform/Windows/X11/X11Backend.h"
#include "Support/Environment.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Images.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.MagnifierGlass.h"
// Last: it brings Xlib's macros.
#include "ZRL/UI/X11/UIOnDisplayFixture.h"

namespace {

class PictureControls : public ProgramOnDisplayFixture {
 protected:
  void SetUp() override {
    ProgramOnDisplayFixture::SetUp();
    // The pointer starts away from everything a test shows.
    XTestFakeMotionEvent(FUser, -1, 5, 5, CurrentTime);
    XSync(FUser, Xlib::FalseValue);
  }

  // A form at (100, 100) of the given client size, shown and on the screen.
  TForm* ShowForm(int32_t AWidth, int32_t AHeight) {
    TForm* form = FApplication->CreateForm<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, AWidth, AHeight);
    form->SetColor(clWhite);
    form->Show();
    EXPECT_TRUE(PumpUntil([&] { return Viewable(form); }));
    return form;
  }
  void MoveTo(const TPoint& AAt) { XTestFakeMotionEvent(FUser, -1, AAt.X, AAt.Y, CurrentTime); }
  void Button(bool ADown) { XTestFakeButtonEvent(FUser, 1, ADown ? Xlib::TrueValue : Xlib::FalseValue, CurrentTime); }
  // A screen pixel as the server shows it, 0xRRGGBB.
  uint32_t ScreenPixel(const TPoint& AAt) {
    XImage* image = XGetImage(FUser, DefaultRootWindow(FUser), AAt.X, AAt.Y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFFu;
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return pixel;
  }
};

TEST_F(PictureControls, TheMagnifierShowsAnotherClientsWindowUnderThePointer) {
  TForm* form = ShowForm(200, 200);
  auto* magnifier = MakeOwned<TZRLMagnifierGlass>(form).release();
  magnifier->SetParent(form);
  magnifier->SetBounds(0, 0, 200, 200);
  magnifier->SetBorders({});
  magnifier->SetZoom(4);
  int32_t updates = 0;
  magnifier->OnUpdate = TNotifyEvent::FromCallable([&updates](TObject*) { ++updates; });

  // Another program's window, away from ours, filled by the server in pure green.
  const int screen = DefaultScreen(FUser);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = Xlib::TrueValue;
  attributes.background_pixel = 0x00FF00;
  const Window other = XCreateWindow(FUser, DefaultRootWindow(FUser), 600, 300, 200, 200, 0,
                                     DefaultDepth(FUser, screen), InputOutput, DefaultVisual(FUser, screen),
                                     CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(FUser, other);
  XSync(FUser, Xlib::FalseValue);
  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(TPoint(700, 400)) == 0x00FF00u; }));

  MoveTo(TPoint(700, 400));
  // A tick after the pointer got there paints the green; one more has it on the server.
  ASSERT_TRUE(PumpUntil([&] { return updates > 0 && magnifier->ColorAtPoint() == clLime; }))
      << "the magnifier saw " << std::hex << static_cast<uint32_t>(magnifier->ColorAtPoint());
  const int32_t seen = updates;
  ASSERT_TRUE(PumpUntil([&] { return updates > seen + 1; }));
  FBackend->Sync();
  // An enlarged pixel away from the crosshair and the grid lines, as the server shows it.
  EXPECT_EQ(ScreenPixel(magnifier->ClientToScreen(TPoint(22, 22))), 0x00FF00u);

  XDestroyWindow(FUser, other);
  XSync(FUser, Xlib::FalseValue);
}

TEST_F(PictureControls, ACropHandleDraggedOutOfTheWindowAndReleasedThereLeavesNoCapture) {
  TForm* form = ShowForm(220, 120);
  auto* selector = MakeOwned<TZRLSubImageSelector>(form).release();
  selector->SetParent(form);
  selector->SetBounds(10, 10, 200, 100);
  selector->SetImageSize(TSize(400, 200));
  selector->SetImageCrop(TRect(100, 50, 200, 150));  // framed at (50, 25, 100, 75)
  int32_t changes = 0;
  selector->OnChanged = TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; });
  ASSERT_TRUE(PumpUntil([&] { return selector->HandleAllocated() && IsWindowVisible(selector->Handle()); }));

  // Onto the right-bottom handle, pressed, out past the window's corner, released out there.
  const TPoint handle = selector->ClientToScreen(TPoint(95, 70));
  MoveTo(handle);
  ASSERT_TRUE(PumpUntil([&] { return selector->HitTest() == sfeCornerRightBottom; }));
  Button(true);
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() == selector->Handle(); }));
  const TPoint outside = form->ClientToScreen(TPoint(320, 200));
  MoveTo(TPoint(handle.X + 20, handle.Y + 10));
  MoveTo(outside);
  // The pointer is held to the picture: the crop reaches its right and bottom edges.
  ASSERT_TRUE(PumpUntil([&] { return selector->ImageCrop() == TRect(100, 50, 400, 200); }))
      << "crop right " << selector->ImageCrop().Right << ", bottom " << selector->ImageCrop().Bottom;
  Button(false);
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() == nullptr; }));

  // Nobody holds the pointer: another program can grab it. (The program's own connection is
  // synced first: its release of the grab may still wait in its output buffer.)
  FBackend->Sync();
  XSync(FUser, Xlib::FalseValue);
  PumpUntil([] { return true; });
  EXPECT_EQ(XGrabPointer(FUser, DefaultRootWindow(FUser), Xlib::FalseValue, ButtonPressMask, GrabModeAsync,
                         GrabModeAsync, Xlib::NoneValue, Xlib::NoneValue, CurrentTime),
            GrabSuccess);
  XUngrabPointer(FUser, CurrentTime);
  XSync(FUser, Xlib::FalseValue);

  // Back over the selector with no button down, the pointer only hovers.
  const int32_t changed = changes;
  MoveTo(selector->ClientToScreen(TPoint(150, 60)));
  ASSERT_TRUE(PumpUntil([&] { return selector->HitTest() == sfeClient; }));
  MoveTo(selector->ClientToScreen(TPoint(195, 62)));
  ASSERT_TRUE(PumpUntil([&] { return selector->HitTest() == sfeRight; }));
  EXPECT_EQ(selector->ImageCrop(), TRect(100, 50, 400, 200));
  EXPECT_EQ(changes, changed);
}

}  // namespace
