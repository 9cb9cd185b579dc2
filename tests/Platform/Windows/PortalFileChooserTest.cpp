// The desktop portal's file chooser driven headless: a stand-in portal on a private session bus
// answers OpenFile and SaveFile; what the program asks, what it reads from the Response, its owner
// disabled while the dialog is up, and no portal at all.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/System/Unicode.h"
#include "Platform/Windows/PortalFileChooser.h"
#include "Support/Environment.h"
#include "Support/SessionBus.h"
#include "WindowFixture.h"

namespace {

// Each test gets the fixture's headless screen as well, since the chooser may be given an owner
// window and runs a message loop while it waits.
class PortalFileChooser : public WindowFixture {
 protected:
  // The editor's request: one filter pair, a save proposing a name in a folder.
  static TPortalFileRequest Request(bool ASave, HWND AOwner = nullptr) {
    TPortalFileRequest request;
    request.Owner = AOwner;
    request.Save = ASave;
    request.Title = ASave ? u"Save As" : u"Open";
    // The order of the pairs matters: an answer reports its filter as an index into this list, so
    // "Pictures" comes back as 1.
    request.Filters = {{u"Skin Projects", {u"*.tvsk"}}, {u"Pictures", {u"*.png", u"*.jpg"}}};
    request.CurrentFilter = 0;
    if (ASave) {
      request.CurrentFolder = u"/tmp/projects";
      request.CurrentName = u"skin.tvsk";
    }
    return request;
  }
};

TEST_F(PortalFileChooser, AsksThePortalAndReadsItsResponse) {
  TPrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  // The chooser takes no bus argument, so this variable is how it finds the private bus. The guard
  // has to stay alive across each call that runs the chooser.
  const TEnvironmentGuard onBus("DBUS_SESSION_BUS_ADDRESS", bus.Address());
  TStandInFileChooser portal(bus.Address());
  ASSERT_TRUE(portal.Ready());
  struct TCase {
    const char* Name;
    bool Save;
    TStandInFileChooser::TResponse Response;
    TPortalFileOutcome Outcome;
    std::vector<UnicodeString> Files;
    int32_t Filter;
  };
  // Each row pairs a raw Response (code, URIs, filter name) with the answer expected from it. In
  // the first, %20 becomes a space and the two UTF-8 bytes %C3%A9 become the single character
  // U+00E9. A response code of 0 is not enough for Chosen: a URI that is no local file, or two
  // files for a save, still ends as Cancelled with no files.
  const std::vector<TCase> cases = {
      {"an open", false, {0, {"file:///tmp/a%20b/skin%C3%A9.tvsk"}, "Pictures"}, TPortalFileOutcome::Chosen,
       {u"/tmp/a b/skin\u00E9.tvsk"}, 1},
      {"a save", true, {0, {"file://localhost/tmp/projects/new.tvsk"}, ""}, TPortalFileOutcome::Chosen,
       {u"/tmp/projects/new.tvsk"}, -1},
      {"a cancel", false, {1, {}, ""}, TPortalFileOutcome::Cancelled, {}, -1},
      {"a chosen file on another machine", false, {0, {"sftp://host/skin.tvsk"}, ""}, TPortalFileOutcome::Cancelled,
       {}, -1},
      {"a save of two files", true, {0, {"file:///a.tvsk", "file:///b.tvsk"}, ""}, TPortalFileOutcome::Cancelled, {},
       -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The answer is set before the request, because RunPortalFileChooser returns only once it has
    // an outcome.
    portal.Answer(c.Response);
    const TPortalFileAnswer answer = RunPortalFileChooser(Request(c.Save));
    EXPECT_EQ(answer.Outcome, c.Outcome);
    EXPECT_EQ(answer.Files, c.Files);
    EXPECT_EQ(answer.Filter, c.Filter);
  }

  // The portal keeps its calls in the order they came, one for each case, so calls[0] belongs to
  // "an open" and calls[1] to "a save".
  const std::vector<TStandInFileChooser::TCall> calls = portal.Calls();
  ASSERT_EQ(calls.size(), cases.size());
  const TStandInFileChooser::TCall& open = calls[0];
  EXPECT_EQ(open.Method, "OpenFile");
  EXPECT_EQ(open.Title, "Open");
  EXPECT_EQ(open.Parent, "") << "the headless screen has no window name to give";
  EXPECT_EQ(open.Options.at("modal"), "true");
  EXPECT_EQ(open.Options.at("multiple"), "false");
  EXPECT_EQ(open.Options.at("filters"), "[(Skin Projects,[(0,*.tvsk)]),(Pictures,[(0,*.png),(0,*.jpg)])]");
  EXPECT_EQ(open.Options.at("current_filter"), "(Skin Projects,[(0,*.tvsk)])");
  EXPECT_FALSE(open.Options.contains("current_name"));
  const TStandInFileChooser::TCall& save = calls[1];
  EXPECT_EQ(save.Method, "SaveFile");
  EXPECT_EQ(save.Options.at("current_name"), "skin.tvsk");
  EXPECT_EQ(save.Options.at("current_folder"), "/tmp/projects");
  EXPECT_FALSE(save.Options.contains("multiple"));
  EXPECT_NE(open.Options.at("handle_token"), save.Options.at("handle_token")) << "each request has its own token";
}

// While the portal's dialog is up, the loop runs and the owner's window takes no input; it is
// enabled again when the answer comes.
TEST_F(PortalFileChooser, TheOwnerIsDisabledWhileTheDialogIsUp) {
  TPrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  const TEnvironmentGuard onBus("DBUS_SESSION_BUS_ADDRESS", bus.Address());
  TStandInFileChooser portal(bus.Address());
  ASSERT_TRUE(portal.Ready());
  // The owner starts visible and enabled, so the disabled state seen below can only come from the
  // chooser.
  const HWND owner = Make("owner", WS_OVERLAPPED | WS_VISIBLE, TRect(10, 10, 110, 90), nullptr);
  // Stays without a value if WM_USER is never dispatched, which tells a loop that did not run from
  // an owner that stayed enabled.
  std::optional<bool> enabledMeanwhile;
  RegisterClass(u"Prober", TWindowProc::FromCallable([&](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
                  if (AMsg == WM_USER) {
                    enabledMeanwhile = IsWindowEnabled(owner);
                    // Lets the held answer go. Without it the dialog would have no reply and the
                    // chooser would keep waiting.
                    portal.Release();
                    return LRESULT(0);
                  }
                  return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                }));
  const HWND prober = CreateWindowEx(0, u"Prober", u"", WS_POPUP, 0, 0, 1, 1, nullptr);
  // Delivered by the loop the dialog runs, which the answer held back until then ends.
  PostMessage(prober, WM_USER, 0, 0);
  // The true holds the response back until Release is called, so the posted message is handled
  // while the dialog is still up.
  portal.Answer({0, {"file:///tmp/skin.tvsk"}, ""}, true);
  const TPortalFileAnswer answer = RunPortalFileChooser(Request(false, owner));
  EXPECT_EQ(answer.Outcome, TPortalFileOutcome::Chosen);
  ASSERT_TRUE(enabledMeanwhile.has_value()) << "the loop did not run while the dialog was up";
  EXPECT_FALSE(*enabledMeanwhile);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(prober);
}

TEST_F(PortalFileChooser, WithoutABusOrAPortalTheCallerChoosesItself) {
  {
    // The inner scope ends this guard before the second half sets the same variable for its own
    // bus.
    const TEnvironmentGuard noBus("DBUS_SESSION_BUS_ADDRESS", "");
    EXPECT_EQ(RunPortalFileChooser(Request(false)).Outcome, TPortalFileOutcome::Unavailable);
  }
  TPrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  const TEnvironmentGuard onBus("DBUS_SESSION_BUS_ADDRESS", bus.Address());
  EXPECT_EQ(RunPortalFileChooser(Request(true)).Outcome, TPortalFileOutcome::Unavailable);
}

}  // namespace
