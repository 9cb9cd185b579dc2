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

namespace {
// The settings' bytes as a settings manager writes them: little-endian, the one string setting.
std::vector<uint8_t> SettingsData(const std::string& AThemeName, uint32_t ASerial) {
  std::vector<uint8_t> data;
  const auto card32 = [&data](uint32_t AValue) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(AValue >> (8 * i)));
  };
  const auto text = [&data](const std::string& AText) {
    data.insert(data.end(), AText.begin(), AText.end());
    while (data.size() % 4) data.push_back(0);
  };
  const std::string name = "Net/ThemeName";
  data = {0, 0, 0, 0};
  card32(ASerial);
  card32(1);
  data.insert(data.end(), {1, 0, static_cast<uint8_t>(name.size()), 0});
  text(name);
  card32(ASerial);
  card32(static_cast<uint32_t>(AThemeName.size()));
  text(AThemeName);
  return data;
}

// A settings manager on the test's own connection: it takes the screen's selection and announces
// itself as the protocol asks; freeing it destroys its window.
class TSettingsManager {
 public:
  TSettingsManager(Display* ADisplay, const std::string& AThemeName) : FDisplay(ADisplay) {
    const Window root = DefaultRootWindow(FDisplay);
    FWindow = XCreateSimpleWindow(FDisplay, root, 0, 0, 1, 1, 0, 0, 0);
    SetTheme(AThemeName);
    const Atom selection = XInternAtom(FDisplay, "_XSETTINGS_S0", Xlib::FalseValue);
    XSetSelectionOwner(FDisplay, selection, FWindow, CurrentTime);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = XInternAtom(FDisplay, "MANAGER", Xlib::FalseValue);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = static_cast<long>(selection);
    event.xclient.data.l[2] = static_cast<long>(FWindow);
    XSendEvent(FDisplay, root, Xlib::FalseValue, StructureNotifyMask, &event);
    XFlush(FDisplay);
  }
  ~TSettingsManager() {
    XDestroyWindow(FDisplay, FWindow);
    XFlush(FDisplay);
  }
  TSettingsManager(const TSettingsManager&) = delete;
  TSettingsManager& operator=(const TSettingsManager&) = delete;

  void SetTheme(const std::string& AThemeName) {
    const Atom property = XInternAtom(FDisplay, "_XSETTINGS_SETTINGS", Xlib::FalseValue);
    const std::vector<uint8_t> data = SettingsData(AThemeName, ++FSerial);
    XChangeProperty(FDisplay, FWindow, property, property, 8, PropModeReplace, data.data(),
                    static_cast<int>(data.size()));
    XFlush(FDisplay);
  }

 private:
  Display* FDisplay;
  Window FWindow = 0;
  uint32_t FSerial = 0;
};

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
      TSettingsManager manager(FUser, "Plain-dark");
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
