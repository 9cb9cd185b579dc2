// The desktop's own file dialog: the editor on a session bus of the flow's own which, as
// dbus-run-session's does, starts Debian's xdg-desktop-portal and its GTK chooser when asked.
// Ctrl+O opens the portal's dialog over the editor; a path typed into it through XTest is chosen,
// and the editor opens that project. Skipped, with a message, where the portal is not installed or
// does not answer (the program's own chooser then comes).

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "EditorFlow.h"
#include "Support/Environment.h"
#include "Support/SessionBus.h"

namespace e2e {
namespace {

class PortalFlow : public TEditorFlow {
 protected:
  // The program ends before its bus, whose services end with it.
  void TearDown() override {
    TEditorFlow::TearDown();
    FBus.reset();
  }
  std::optional<TPrivateSessionBus> FBus;
};

TEST_F(PortalFlow, TheProjectChosenInThePortalsDialogOpens) {
  for (const char* service : {"/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-gtk"})
    if (!fs::exists(service)) GTEST_SKIP() << service << " is not installed (scripts/setup-deps installs it)";
  const fs::path project = Project("designer.tvsk");
  // The services the bus starts take the flow's environment: a home of the flow's own (GTK writes
  // its recent files there), and GNOME's session, the one the GTK chooser serves.
  const fs::path home = Folder() / "home";
  fs::create_directories(home);
  const TEnvironmentGuard homeGuard("HOME", home.string());
  const TEnvironmentGuard config("XDG_CONFIG_HOME", (home / ".config").string());
  const TEnvironmentGuard data("XDG_DATA_HOME", (home / ".local/share").string());
  const TEnvironmentGuard cache("XDG_CACHE_HOME", (home / ".cache").string());
  const TEnvironmentGuard desktop("XDG_CURRENT_DESKTOP", "GNOME");
  const TEnvironmentGuard backend("GDK_BACKEND", "x11");
  // GTK's chooser starts in the current folder, not in "Recent", where a path typed is a search.
  const TEnvironmentGuard settings("GSETTINGS_BACKEND", "keyfile");
  fs::create_directories(home / ".config/glib-2.0/settings");
  std::ofstream(home / ".config/glib-2.0/settings/keyfile") << "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n";
  FBus.emplace(true);
  ASSERT_FALSE(FBus->Address().empty()) << "dbus-daemon did not start";
  RunInstead("./ThemeEditor", {"DBUS_SESSION_BUS_ADDRESS=" + FBus->Address()});

  Step("the editor started on the flow's session bus");
  ASSERT_TRUE(Start());
  Window window = WaitForEditor(EditorTitle("NewProject"));
  ASSERT_NE(window, 0u) << "no editor window";

  Step("Ctrl+O asks the portal for a project");
  ASSERT_TRUE(FDriver.Activate(window));
  FDriver.Key(XK_o, TXDriver::kControl);
  const Window dialog = FDriver.WaitForTitle("Open");
  ASSERT_NE(dialog, 0u) << "no file dialog came";
  if (FDriver.ClassOf(dialog) == "SkinEditor")
    GTEST_SKIP() << "the desktop portal did not answer on the flow's session bus: the program's own chooser came";
  EXPECT_EQ(FDriver.TransientFor(dialog), window) << "the portal's dialog does not stand over the editor";

  Step("the project's path typed into the portal's dialog and chosen");
  ASSERT_TRUE(FDriver.Activate(dialog));
  // Ctrl+L opens GTK's location entry.
  FDriver.Key(XK_l, TXDriver::kControl);
  FDriver.Type(project.string());
  FDriver.Key(XK_Return);
  window = WaitForEditor(EditorTitle(project.string()));
  ASSERT_NE(window, 0u) << "the project chosen in the portal's dialog did not open";
  ASSERT_TRUE(Quit(window));
}

}  // namespace
}  // namespace e2e
