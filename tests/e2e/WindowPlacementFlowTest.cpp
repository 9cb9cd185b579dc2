// Where the main window comes up on a desktop with a window manager: the first start stands in the
// screen's middle, framed by the window manager with its title bar on the screen; a later start
// comes back where the last one was closed.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Flow.h"

namespace e2e {
namespace {

class WindowPlacementFlow : public TFlow {
 protected:
  // The window manager's frame around AWindow (left, right, top, bottom), once it has said.
  std::optional<std::vector<long>> FrameExtents(Window AWindow) {
    std::optional<std::vector<long>> extents;
    FDriver.WaitUntil([&] {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(FDriver.Dpy(), AWindow, FDriver.AtomOf("_NET_FRAME_EXTENTS"), 0, 4, Xlib::FalseValue,
                             XA_CARDINAL, &type, &format, &count, &after, &data) == Xlib::SuccessValue &&
          data && format == 32 && count == 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        extents = std::vector<long>(values, values + 4);
      }
      if (data) XFree(data);
      return extents.has_value();
    });
    return extents;
  }
  // AWindow's client area and its frame lie on the screen, with a title bar above the client.
  testing::AssertionResult FramedOnTheScreen(Window AWindow, TRect& AClient) {
    const std::optional<std::vector<long>> extents = FrameExtents(AWindow);
    if (!extents) return testing::AssertionFailure() << "the window manager never framed the window";
    const auto& e = *extents;
    AClient = FDriver.ScreenRect(AWindow);
    const TRect frame(AClient.Left - e[0], AClient.Top - e[2], AClient.Right + e[1], AClient.Bottom + e[3]);
    const Screen* screen = DefaultScreenOfDisplay(FDriver.Dpy());
    if (e[2] <= e[3]) return testing::AssertionFailure() << "no title bar: the frame's top is " << e[2] << " pixels";
    if (frame.Left < 0 || frame.Top < 0 || frame.Right > WidthOfScreen(screen) || frame.Bottom > HeightOfScreen(screen))
      return testing::AssertionFailure() << "the frame (" << frame.Left << ", " << frame.Top << ", " << frame.Right
                                         << ", " << frame.Bottom << ") leaves the screen";
    return testing::AssertionSuccess();
  }
  testing::AssertionResult Quit(Window AWindow) {
    if (!FDriver.CloseByWindowManager(AWindow)) return testing::AssertionFailure() << "the window never took the focus";
    if (!WaitForExit()) return testing::AssertionFailure() << "the program still runs 60 s after Alt+F4";
    return testing::AssertionSuccess();
  }
};

TEST_F(WindowPlacementFlow, TheFirstStartIsCentredUnderItsTitleBarAndALaterStartComesBackThere) {
  const std::string title = EditorTitle("NewProject");
  Step("a first start");
  ASSERT_TRUE(Start());
  Window window = WaitForEditor(title);
  ASSERT_NE(window, 0u) << "no window titled \"" << title << "\"";
  TRect first;
  ASSERT_TRUE(FramedOnTheScreen(window, first));
  const Screen* screen = DefaultScreenOfDisplay(FDriver.Dpy());
  EXPECT_NEAR(first.Left + first.Right, WidthOfScreen(screen), 1);
  EXPECT_NEAR(first.Top + first.Bottom, HeightOfScreen(screen), 1);
  ASSERT_TRUE(Quit(window));
  EXPECT_FALSE(IniValues(Settings())["FormMain/WindowRect"].empty()) << "the window's place was not kept";

  Step("a second start");
  ASSERT_TRUE(Start());
  window = WaitForEditor(title);
  ASSERT_NE(window, 0u) << "no window titled \"" << title << "\" at the second start";
  TRect second;
  ASSERT_TRUE(FramedOnTheScreen(window, second));
  EXPECT_EQ(second, first);
  ASSERT_TRUE(Quit(window));
}

}  // namespace
}  // namespace e2e
