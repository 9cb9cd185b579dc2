// The monitor list over the window layer's monitors, and the screen helpers.

#include <gtest/gtest.h>

#include <vector>

#include "UIFixture.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

namespace {
// Monitors that change without telling the layer (as between a change and its notice), and a
// count of how often they were listed.
class TQuietMonitors : public THeadlessBackend {
 public:
  TQuietMonitors() : THeadlessBackend(TSize(1024, 768)) {}
  std::vector<TMonitor> Monitors() override {
    ++Listings;
    return List;
  }
  std::vector<TMonitor> List = {{TRect(0, 0, 1024, 768), TRect(0, 0, 1024, 740), true}};
  int32_t Listings = 0;
};

class Desktop : public UIFixture {
 protected:
  std::unique_ptr<THeadlessBackend> MakeBackend() override { return std::make_unique<TQuietMonitors>(); }
  TQuietMonitors& Screen() { return static_cast<TQuietMonitors&>(*FBackend); }
};
}  // namespace

TEST_F(Desktop, RectanglesMoveOntoTheMonitorThatHoldsTheirCentre) {
  // Two monitors side by side, the second one lower.
  Screen().List = {{TRect(0, 0, 1000, 800), TRect(0, 0, 1000, 760), true},
                   {TRect(1000, 100, 1600, 600), TRect(1000, 100, 1600, 600), false}};
  struct TCase {
    const char* Name;
    TRect Given;
    TRect Expected;
  };
  const std::vector<TCase> cases = {
      {"inside", TRect(10, 10, 110, 60), TRect(10, 10, 110, 60)},
      {"above and left", TRect(-50, -20, 50, 30), TRect(0, 0, 100, 50)},
      {"right and below", TRect(950, 780, 1050, 830), TRect(900, 750, 1000, 800)},
      {"on the second monitor, above it", TRect(1200, 50, 1300, 250), TRect(1200, 100, 1300, 300)},
      {"past the second monitor's right", TRect(1550, 200, 1650, 300), TRect(1500, 200, 1600, 300)},
      // Larger than the monitor: it ends on the right and bottom edges.
      {"larger than the monitor", TRect(-100, -100, 1100, 900), TRect(-200, -200, 1000, 800)},
      {"off every monitor: the nearest", TRect(2000, 700, 2100, 750), TRect(1500, 550, 1600, 600)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(zrMakeRectVisibleOnMonitor(c.Given), c.Expected);
  }
  Screen().List.clear();  // no monitor at all: nothing to move onto
  EXPECT_EQ(zrMakeRectVisibleOnMonitor(TRect(-50, -20, 50, 30)), TRect(-50, -20, 50, 30));
}

TEST_F(Desktop, FindByHandleListsTheMonitorsAgainOnceForAnUnknownHandle) {
  TZRLScreenHelper* helper = zrScreenHelper();
  ASSERT_EQ(helper->MonitorCount(), 1);
  const HMONITOR first = helper->GetMonitor(0)->Handle();

  Screen().Listings = 0;
  EXPECT_EQ(helper->FindByHandle(first), helper->GetMonitor(0));
  EXPECT_EQ(helper->FindByHandle(nullptr), nullptr);
  EXPECT_EQ(Screen().Listings, 0);

  // A second monitor came unannounced: its handle is unknown to the list until it is listed again.
  Screen().List.push_back({TRect(1024, 0, 2048, 768), TRect(1024, 0, 2048, 768), false});
  const HMONITOR second = MonitorFromPoint(TPoint(1500, 10), MONITOR_DEFAULTTONULL);
  TZRLMonitor* found = helper->FindByHandle(second);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Index(), 1);
  EXPECT_EQ(found->BoundsRect(), TRect(1024, 0, 2048, 768));
  EXPECT_FALSE(found->Primary());

  Screen().Listings = 0;
  EXPECT_EQ(helper->FindByHandle(reinterpret_cast<HMONITOR>(uintptr_t{99})), nullptr);
  EXPECT_EQ(Screen().Listings, 1);
}

TEST_F(Desktop, MonitorsFollowDisplayChangesAndReadTheirInformationAfresh) {
  FBackend->SetDPI(120);  // told to the layer: the helper lists again
  Pump();
  TZRLMonitor* primary = zrGetPrimaryMonitor();
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(primary->PixelsPerInch(), 120);
  EXPECT_EQ(primary->WorkareaRect(), TRect(0, 0, 1024, 740));
  EXPECT_TRUE(primary->HandleIsValid());
  EXPECT_EQ(TZRLApplication::GetTargetDPI(nullptr), 120);

  // The monitor goes unannounced: what is read of it now is empty.
  Screen().List.clear();
  EXPECT_FALSE(primary->HandleIsValid());
  EXPECT_EQ(primary->BoundsRect(), TRect());
  EXPECT_FALSE(primary->Primary());
  EXPECT_EQ(zrGetMonitorBoundsAt(TPoint(10, 10)), TRect());
}

TEST_F(Desktop, CursorHelpers) {
  EXPECT_EQ(zrGetCursorSize(), TSize(32, 32));
  FBackend->MovePointer(TPoint(40, 30));
  EXPECT_EQ(zrGetCursorPos(), TPoint(40, 30));
  EXPECT_EQ(zrWindowFromCursor(), nullptr);  // none of ours there
}
