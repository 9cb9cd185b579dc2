// The desktop's theme name as a settings manager of the test's own publishes it on the display:
// it decides the look while the settings portal cannot (absent, or without a preference), and its
// change flips the look once.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Windows/Windows.h"
#include "Support/Environment.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/UI/ApplicationRecorder.h"
#include "Support/SessionBus.h"
// Last: its Xlib macros must not reach the headers above.
#include "UIOnDisplayFixture.h"
#include "Support/XSettingsManager.h"

namespace {
const TZRLApplicationChanges kNight{acNightMode};

class SettingsManager : public UIOnDisplayFixture {
 protected:
  void SetUp() override {
    UIOnDisplayFixture::SetUp();
    FListener = MakeCounted<TRecordingListener, IInterface>();
    TZRLApplication::ListenerAdd(FListener);
  }
  void TearDown() override {
    FListener.reset();
    UIOnDisplayFixture::TearDown();
  }

  TRecordingListener& Listener() { return *static_cast<TRecordingListener*>(InterfaceObject(FListener.get())); }

  // The theme name flips the look each way once.
  void ExpectTheThemeNameToDecide() {
    TZRLApplication::UpdateNightModeState();
    ASSERT_FALSE(TZRLApplication::IsNightMode());  // no settings manager yet: light
    {
      TXSettingsManager manager(FUser, "Plain-dark");
      ASSERT_TRUE(PumpUntil([this] { return !Listener().Calls.empty(); }));
      EXPECT_TRUE(TZRLApplication::IsNightMode());
      manager.SetTheme("Plain");
      ASSERT_TRUE(PumpUntil([this] { return Listener().Calls.size() > 1; }));
      EXPECT_FALSE(TZRLApplication::IsNightMode());
      manager.SetTheme("Other-DARK");
      ASSERT_TRUE(PumpUntil([this] { return Listener().Calls.size() > 2; }));
      EXPECT_TRUE(TZRLApplication::IsNightMode());
    }
    // The settings manager gone: the preference cannot be read, which is light.
    ASSERT_TRUE(PumpUntil([this] { return Listener().Calls.size() > 3; }));
    EXPECT_FALSE(TZRLApplication::IsNightMode());
    EXPECT_EQ(Listener().Calls, (std::vector<TZRLApplicationChanges>{kNight, kNight, kNight, kNight}));
  }

  IRef<IInterface> FListener;
};
}  // namespace

TEST_F(SettingsManager, TheThemeNameDecidesWithoutAPortal) { ExpectTheThemeNameToDecide(); }

TEST_F(SettingsManager, TheThemeNameDecidesWhileThePortalHasNoPreference) {
  TPrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  const TEnvironmentGuard onBus("DBUS_SESSION_BUS_ADDRESS", bus.Address());
  TStandInPortal portal(bus.Address(), 0);
  ASSERT_TRUE(portal.Ready());
  ExpectTheThemeNameToDecide();
}
