// The application settings: the settings file's keys, the night-mode rule against the desktop's
// preference, and the listeners' notifications.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Support/SessionBus.h"
#include "UIFixture.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/UI/ApplicationRecorder.h"
#include "ZRL/UI/ZRL.UI.Application.h"

namespace {
// What a listener is told when the look flips under a schema that changes no colours. The second
// set, below, is what a flip reports once a real schema is in force, since the schema's effect
// changes along with the look.
const TZRLApplicationChanges kNight{acNightMode};
const TZRLApplicationChanges kNightAndSchema{acNightMode, acColorSchema};

// Runs each test with a live TApplication, which holds the hint settings, and one recording
// listener. The setters under test are static, so the listener is the tests' view of what they
// announced.
class Application : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    FApplication = MakeOwned<TApplication>(nullptr);
    // Added after the application exists and before the test body, so the record starts empty and
    // holds just what the test causes.
    FListener = MakeCounted<TRecordingListener, IInterface>();
    TZRLApplication::ListenerAdd(FListener);
  }
  void TearDown() override {
    FListener.reset();
    FApplication.reset();
    UIFixture::TearDown();
  }

  // The fixture keeps the listener by its interface, which is what ListenerAdd takes; going
  // through InterfaceObject reaches the recorder behind it. Valid until TearDown resets FListener.
  TRecordingListener& Listener() { return *static_cast<TRecordingListener*>(InterfaceObject(FListener.get())); }
  // The desktop's theme name (none: it gives none), heard as the desktop tells of a switch.
  void SetDesktopTheme(std::optional<UnicodeString> AName) {
    FBackend->SetThemeName(std::move(AName));
    // The theme name arrives as a desktop event, so nothing has reacted to it until the queue is
    // pumped.
    Pump();
  }

  TOwned<TApplication> FApplication;
  IRef<IInterface> FListener;
};
}  // namespace

// Runs every row through a load, a check of the values read back, and a save into an empty file.
// The expected text shows which keys differ from their defaults and in what form they are written.
TEST_F(Application, SettingsFileLoadsThroughTheSettersAndSavesOnlyWhatDiffersFromTheDefaults) {
  struct TCase {
    const char* Name;
    std::u16string Stored;  // the section's lines
    int32_t TargetDPI;
    uint8_t NightMode;
    TZRLColorSchema Schema;
    int32_t HidePause;
    bool ShowHint;
    std::u16string Saved;  // the section's lines written back
  };
  // A stored schema packs two bytes: 12805 is 50 * 256 + 5 and reads as Create(5, 50), and 25610
  // is 100 * 256 + 10 and reads as Create(10, 100). 12800 has a low byte of 0 and is not written
  // back.
  const TZRLColorSchema plain = TZRLColorSchema::Default();
  const std::vector<TCase> cases = {
      {"nothing stored", u"", 0, 0, plain, 10000, true, u""},
      {"too small a DPI", u"TargetDPI=50\r\n", 96, 0, plain, 10000, true, u"TargetDPI=96\r\n"},
      {"too large a DPI", u"TargetDPI=1000\r\n", 480, 0, plain, 10000, true, u"TargetDPI=480\r\n"},
      {"automatic DPI", u"TargetDPI=0\r\n", 0, 0, plain, 10000, true, u""},
      {"schema", u"ColorSchema=12805\r\n", 0, 0, TZRLColorSchema::Create(5, 50), 10000, true, u"ColorSchema=12805\r\n"},
      {"schema without a hue", u"ColorSchema=12800\r\n", 0, 0, TZRLColorSchema::Create(0, 50), 10000, true, u""},
      {"hints off", u"HideHintPause=0\r\n", 0, 0, plain, 0, false, u"HideHintPause=0\r\n"},
      {"negative pause", u"HideHintPause=-5\r\n", 0, 0, plain, -5, false, u"HideHintPause=-5\r\n"},
      {"default pause", u"HideHintPause=10000\r\n", 0, 0, plain, 10000, true, u""},
      {"night mode as a byte", u"NightMode=258\r\n", 0, 2, plain, 10000, true, u"NightMode=2\r\n"},
      {"all of them, saved in their order",
       u"HideHintPause=3000\r\nNightMode=1\r\nTargetDPI=144\r\nColorSchema=25610\r\n", 144, 1,
       TZRLColorSchema::Create(10, 100), 3000, true,
       u"ColorSchema=25610\r\nTargetDPI=144\r\nNightMode=1\r\nHideHintPause=3000\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from the defaults, the last case's settings put back by loading nothing.
    TOwned<TZRLIniFile> defaults = MakeOwned<TZRLIniFile>();
    TZRLApplication::ConfigLoad(defaults.get(), u"General");

    TOwned<TZRLIniFile> stored = MakeOwned<TZRLIniFile>();
    stored->SetSectionData(u"General", c.Stored);
    TZRLApplication::ConfigLoad(stored.get(), u"General");
    // A DPI other than 0 is clamped to 96..480, so 50 becomes 96 and 1000 becomes 480. 0 means
    // automatic and must escape the clamp.
    EXPECT_EQ(TZRLApplication::TargetDPI(), c.TargetDPI);
    // The mode is cut to a byte: 258 is 0x102 and leaves 2.
    EXPECT_EQ(TZRLApplication::NightMode(), c.NightMode);
    EXPECT_EQ(TZRLApplication::ColorSchema(), c.Schema);
    EXPECT_EQ(FApplication->HintHidePause(), c.HidePause);
    // Showing hints follows from the pause: 0 and -5 turn them off, 3000 and 10000 leave them on.
    // The negative pause itself is kept, so it is saved again as -5.
    EXPECT_EQ(FApplication->ShowHint(), c.ShowHint);

    TOwned<TZRLIniFile> saved = MakeOwned<TZRLIniFile>();
    TZRLApplication::ConfigSave(saved.get(), u"General");
    EXPECT_EQ(saved->GetSectionData(u"General"), c.Saved);
    // Saving over the stored keys removes those back at their defaults.
    TZRLApplication::ConfigSave(stored.get(), u"General");
    // Only rows that save nothing have a full expectation for the reused file. In the last row the
    // stored keys stand in another order than a fresh save gives them.
    if (c.Saved.empty()) {
      EXPECT_EQ(stored->GetSectionData(u"General"), u"");
    }
  }
}

TEST_F(Application, LoadingSetsTheDPIThenTheNightModeThenTheSchema) {
  TOwned<TZRLIniFile> stored = MakeOwned<TZRLIniFile>();
  // The keys stand in the reverse of the order expected below, so the order of the notifications
  // has to come from the loader and not from the file.
  stored->SetSectionData(u"General", u"ColorSchema=12805\r\nNightMode=2\r\nTargetDPI=120\r\n");
  TZRLApplication::ConfigLoad(stored.get(), u"General");
  // The night mode flips before a schema is assigned, so its notification carries no schema.
  const std::vector<TZRLApplicationChanges> expected = {{acScalingMode}, kNight, {acColorSchema}};
  EXPECT_EQ(Listener().Calls, expected);
}

// Setting 0 follows the desktop, 1 is light and 2 is dark whatever the desktop says. A theme
// counts as dark by its ending, in either letter case, an unreadable one counts as light, and the
// unknown setting 7 stays light even on a dark desktop.
TEST_F(Application, NightModeFollowsTheSettingAndTheDesktop) {
  struct TCase {
    uint8_t Setting;
    std::optional<UnicodeString> Desktop;  // none: the preference cannot be read
    bool Night;
  };
  // A row a setting.
  // clang-format off
  const std::vector<TCase> cases = {
      {0, u"Plain", false},  {0, u"Plain-Dark", true},  {0, std::nullopt, false},
      {1, u"Plain", false},  {1, u"Plain-dark", false}, {1, std::nullopt, false},
      {2, u"Plain", true},   {2, u"Plain-dark", true},  {2, std::nullopt, true},
      {7, u"Plain-dark", false},
  };
  // clang-format on
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << int{c.Setting} << ", desktop "
                                    << (c.Desktop ? std::string(c.Desktop->begin(), c.Desktop->end()) : "unreadable"));
    // Rows share the static settings, so both the desktop and the setting are given anew before
    // the look is read.
    SetDesktopTheme(c.Desktop);
    TZRLApplication::SetNightMode(c.Setting);
    EXPECT_EQ(TZRLApplication::IsNightMode(), c.Night);
  }
}

TEST_F(Application, TheDesktopSwitchingFlipsTheLookOnceAndTheSchemaTravelsWithIt) {
  SetDesktopTheme(u"Plain");
  SetDesktopTheme(u"Plain-dark");
  EXPECT_TRUE(TZRLApplication::IsNightMode());
  SetDesktopTheme(u"Other-DARK");  // another dark theme: no flip
  // Three theme switches, one entry: the first finds the look light already and the third finds it
  // dark already.
  EXPECT_EQ(Listener().Calls, std::vector<TZRLApplicationChanges>{kNight});

  TZRLApplication::SetColorSchema(TZRLColorSchema::Create(40, 80));
  // Setting the schema made an entry of its own, which must not be counted with the flip that
  // follows.
  Listener().Calls.clear();
  SetDesktopTheme(u"Plain");
  EXPECT_FALSE(TZRLApplication::IsNightMode());
  EXPECT_EQ(Listener().Calls, std::vector<TZRLApplicationChanges>{kNightAndSchema});
}

// Listeners hear of the effective look, not of the setting. Going from automatic to always dark on
// a dark desktop alters the setting from 0 to 2 but no colour, so nobody is told.
TEST_F(Application, AlwaysDarkWhileTheDesktopIsDarkChangesTheSettingSilently) {
  SetDesktopTheme(u"Plain-dark");
  ASSERT_TRUE(TZRLApplication::IsNightMode());
  Listener().Calls.clear();
  TZRLApplication::SetNightMode(2);
  EXPECT_EQ(TZRLApplication::NightMode(), 2);
  EXPECT_TRUE(TZRLApplication::IsNightMode());
  EXPECT_TRUE(Listener().Calls.empty());
  // With the setting fixed the desktop no longer counts.
  SetDesktopTheme(u"Plain");
  EXPECT_TRUE(TZRLApplication::IsNightMode());
  EXPECT_TRUE(Listener().Calls.empty());
}

// Eight calls make four notifications: 144, then 500 clamped to 480, then the schemas 5/50 and
// 5/60. The repeats of 144, 480 and 5/50 change nothing, and neither does fixing the light look.
TEST_F(Application, SettersTellOnlyOfChanges) {
  TZRLApplication::SetTargetDPI(144);
  TZRLApplication::SetTargetDPI(144);
  TZRLApplication::SetTargetDPI(500);  // clamped to 480: a change
  TZRLApplication::SetTargetDPI(480);
  TZRLApplication::SetColorSchema(TZRLColorSchema::Create(5, 50));
  TZRLApplication::SetColorSchema(TZRLColorSchema::Create(5, 50));
  TZRLApplication::SetColorSchema(TZRLColorSchema::Create(5, 60));
  TZRLApplication::SetNightMode(1);  // light already: the look stays
  const std::vector<TZRLApplicationChanges> expected = {
      {acScalingMode}, {acScalingMode}, {acColorSchema}, {acColorSchema}};
  EXPECT_EQ(Listener().Calls, expected);
}

TEST_F(Application, TheOnlyListenerLeavingWhileToldLeavesTheListUsable) {
  // The fixture's listener leaves first; the one left removes itself inside its notification.
  TZRLApplication::ListenerRemove(FListener.get());
  IRef<IInterface> only = MakeCounted<TRecordingListener, IInterface>();
  auto* recorder = static_cast<TRecordingListener*>(InterfaceObject(only.get()));
  IInterface* raw = only.get();
  // The step holds a bare pointer; a counted one would make the recorder keep itself alive for as
  // long as the step is stored.
  recorder->OnFirstCall = [raw] { TZRLApplication::ListenerRemove(raw); };
  TZRLApplication::ListenerAdd(only);
  TZRLApplication::SetTargetDPI(120);
  EXPECT_EQ(recorder->Calls.size(), 1u);

  TZRLApplication::SetTargetDPI(144);  // nobody listens
  EXPECT_EQ(recorder->Calls.size(), 1u);
  // Added again, the recorder stays in the list this time, because its step was taken out before
  // it ran and does not run twice.
  TZRLApplication::ListenerAdd(only);
  TZRLApplication::SetTargetDPI(168);
  EXPECT_EQ(recorder->Calls.size(), 2u);
  // Taken off the list before the last reference held here goes out of scope.
  TZRLApplication::ListenerRemove(raw);
}

TEST_F(Application, ActualColorsFollowTheLookAndTheSchema) {
  const TAlphaColor day = TAlphaColor(0xFF'FF'00'00u), night = TAlphaColor(0xFF'00'00'80u);
  EXPECT_EQ(TZRLApplication::GetActualColor(day, night), day);
  TZRLApplication::SetNightMode(2);
  EXPECT_EQ(TZRLApplication::GetActualColor(day, night), night);
  // The same red and navy as above in the other layout: TColor keeps red in its lowest byte, so
  // 0x0000FF is red and 0x800000 is half blue.
  EXPECT_EQ(TZRLApplication::GetActualColor(TColor(0x0000FF), TColor(0x800000)), TColor(0x800000));

  const TZRLColorSchema schema = TZRLColorSchema::Create(85, 100);
  TZRLApplication::SetColorSchema(schema);
  TAlphaColor tinted = night;
  TZRLColors::ApplyColorSchema(tinted, schema);
  // Guards the last check: if this schema left navy as it is, comparing with the tinted colour
  // would prove nothing.
  ASSERT_NE(tinted, night);
  EXPECT_EQ(TZRLApplication::GetActualColor(day, night), tinted);
}

// Adds the sources from the weakest to the strongest, so each step must override the one before:
// the monitor's 144, the control function's 192, then the setting's 120. The function is asked
// even for a null control.
TEST_F(Application, TargetDPIIsTheSettingElseTheControlsMonitorsElseThePrimaryMonitors) {
  FBackend->SetDPI(144);
  Pump();
  EXPECT_EQ(TZRLApplication::GetTargetDPI(nullptr), 144);
  TZRLApplication::SetDPIOfControlFunc([](TWinControl*) { return 192; });
  EXPECT_EQ(TZRLApplication::GetTargetDPI(nullptr), 192);
  TZRLApplication::SetTargetDPI(120);
  EXPECT_EQ(TZRLApplication::GetTargetDPI(nullptr), 120);
  // The function is static state and would outlive the test, so it is withdrawn here.
  TZRLApplication::SetDPIOfControlFunc(nullptr);
}

// The settings portal's answer decides before the theme name: 1 prefers dark, 2 light; without a
// portal, or with its answer 0 (no preference), the theme name decides.
TEST_F(Application, TheSettingsPortalAnswersFirstAndTheThemeNameWhenItCannot) {
  TPrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  // Declared after the bus and so destroyed before it: the variable is put back while the bus it
  // names still exists.
  const TEnvironmentGuard onBus("DBUS_SESSION_BUS_ADDRESS", bus.Address());
  struct TCase {
    const char* Name;
    std::optional<uint32_t> Portal;  // none: nobody serves the portal's name
    const char16_t* Theme;
    bool Night;
  };
  const std::vector<TCase> cases = {
      {"portal light over a dark theme", 2, u"Plain-dark", false},
      {"portal dark over a light theme", 1, u"Plain", true},
      {"no portal, dark theme", std::nullopt, u"Plain-dark", true},
      {"no portal, light theme", std::nullopt, u"Plain", false},
      {"no preference, dark theme", 0, u"Plain-dark", true},
      {"no preference, light theme", 0, u"Plain", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Lives for one row. Its end takes the portal off the bus, so a row without a portal is not
    // answered by the one of the row before.
    std::optional<TStandInPortal> portal;
    if (c.Portal) {
      portal.emplace(bus.Address(), *c.Portal);
      // The portal has to be on the bus before it is asked, or the theme name would decide and the
      // row would test the wrong source.
      ASSERT_TRUE(portal->Ready());
    }
    SetDesktopTheme(c.Theme);
    // Asks again explicitly, as a portal that came or went with the row is a change the theme
    // switch does not tell of.
    TZRLApplication::UpdateNightModeState();
    EXPECT_EQ(TZRLApplication::IsNightMode(), c.Night);
  }
}

TEST_F(Application, ThePortalTellingOfASwitchFlipsTheLookOnce) {
  TPrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  const TEnvironmentGuard onBus("DBUS_SESSION_BUS_ADDRESS", bus.Address());
  // Starts at light, so the first switch to 1 is a real flip.
  TStandInPortal portal(bus.Address(), 2);
  ASSERT_TRUE(portal.Ready());
  TZRLApplication::UpdateNightModeState();  // the bus is joined as the portal is first asked
  ASSERT_FALSE(TZRLApplication::IsNightMode());

  portal.Switch(1);
  // The switch comes over the bus from the portal, so the test pumps until the listener has heard
  // it instead of pumping once.
  ASSERT_TRUE(PumpUntil([this] { return !Listener().Calls.empty(); }));
  EXPECT_TRUE(TZRLApplication::IsNightMode());
  portal.Switch(1);  // told again without a change: the look stays
  portal.Switch(2);
  ASSERT_TRUE(PumpUntil([this] { return Listener().Calls.size() > 1; }));
  EXPECT_FALSE(TZRLApplication::IsNightMode());
  // Three switches, two notifications. One made by the repeated 1 would end the wait above while
  // the look is still dark, or leave a third entry here.
  EXPECT_EQ(Listener().Calls, (std::vector<TZRLApplicationChanges>{kNight, kNight}));
}
