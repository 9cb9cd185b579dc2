// The file dialog's system chooser: the desktop portal's dialog where a portal answers on the
// session bus and the program allows it, the program's own chooser otherwise; the dialog's request
// as the portal gets it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/Environment.h"
#include "Support/SessionBus.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileChooser.h"

namespace {

TEST(SystemFileChooser, ThePortalWhereOneAnswersAndAllowedElseTheProgramsOwn) {
  TPrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
  const TEnvironmentGuard onBus("DBUS_SESSION_BUS_ADDRESS", bus.Address());
  int32_t ownRuns = 0;
  const TZRLFileChooser own = [&ownRuns](const TZRLFileChooserRequest&, std::vector<UnicodeString>& AFiles, int32_t&) {
    ++ownRuns;
    AFiles = {u"/own/skin.tvsk"};
    return true;
  };
  TZRLFileChooserRequest request;
  request.Filter = u"Skin Projects (*.tvsk;)|*.tvsk;";
  std::vector<UnicodeString> files;
  int32_t filterIndex = 1;

  // Nobody serves the portal's name.
  EXPECT_TRUE(zrRunSystemFileChooser(request, files, filterIndex, own));
  EXPECT_EQ(ownRuns, 1);
  EXPECT_EQ(files, std::vector<UnicodeString>{u"/own/skin.tvsk"});

  TStandInFileChooser portal(bus.Address());
  ASSERT_TRUE(portal.Ready());
  // Code 0 is an accepted dialog. The file URI has to come back as the plain path
  // /portal/skin.tvsk, and the filter's name as its one-based place in the request, here 1.
  portal.Answer({0, {"file:///portal/skin.tvsk"}, "Skin Projects"});
  // Emptied so that the path of the run before cannot pass for this run's answer.
  files.clear();
  EXPECT_TRUE(zrRunSystemFileChooser(request, files, filterIndex, own));
  EXPECT_EQ(ownRuns, 1);
  EXPECT_EQ(files, std::vector<UnicodeString>{u"/portal/skin.tvsk"});
  EXPECT_EQ(filterIndex, 1);

  portal.Answer({1, {}, ""});
  files.clear();
  EXPECT_FALSE(zrRunSystemFileChooser(request, files, filterIndex, own)) << "a cancel in the portal is a cancel";
  EXPECT_EQ(ownRuns, 1);

  // The setting belongs to the program and not to a request, so it is turned back on before the
  // checks; left off, it would send later callers to the own chooser.
  zrSetSystemFileDialog(false);
  EXPECT_TRUE(zrRunSystemFileChooser(request, files, filterIndex, own));
  zrSetSystemFileDialog(true);
  EXPECT_EQ(ownRuns, 2);
  // The two calls are the accepted dialog and the cancelled one.
  EXPECT_EQ(portal.Calls().size(), 2u) << "the portal was asked with the system's dialog turned off";
}

// The filter "Skin Projects" with *.tvsk, the selected pair, and a save's folder and name.
TEST(SystemFileChooser, ThePortalsRequestFromTheDialogs) {
  TZRLFileChooserRequest request;
  request.Owner = reinterpret_cast<HWND>(7);
  request.SaveDialog = true;
  request.Title = u"Save As";
  request.Filter = u"Skin Projects (*.tvsk;)|*.tvsk;|Pictures|*.png;*.jpg";
  // The dialog counts filters from one and the portal request from zero, so the second pair, 2,
  // becomes CurrentFilter 1.
  request.FilterIndex = 2;
  request.FileName = u"skin.tvsk";
  TPortalFileRequest portal = zrPortalFileRequest(request, u"/work/");
  EXPECT_EQ(portal.Owner, request.Owner);
  EXPECT_TRUE(portal.Save);
  EXPECT_EQ(portal.Title, u"Save As");
  ASSERT_EQ(portal.Filters.size(), 2u);
  EXPECT_EQ(portal.Filters[0].Name, u"Skin Projects");
  EXPECT_EQ(portal.Filters[0].Patterns, std::vector<UnicodeString>{u"*.tvsk"});
  EXPECT_EQ(portal.Filters[1].Name, u"Pictures");
  EXPECT_EQ(portal.Filters[1].Patterns, (std::vector<UnicodeString>{u"*.png", u"*.jpg"}));
  EXPECT_EQ(portal.CurrentFilter, 1);
  EXPECT_EQ(portal.CurrentName, u"skin.tvsk");
  EXPECT_EQ(portal.CurrentFolder, u"/work/");
  // The request's own folder wins over the one passed as the second argument, which only fills in
  // for an empty InitialDir.
  request.InitialDir = u"/projects/";
  EXPECT_EQ(zrPortalFileRequest(request, u"/work/").CurrentFolder, u"/projects/");

  request.SaveDialog = false;
  request.Title.clear();
  request.Options = {ofAllowMultiSelect};
  // There are only two pairs, so 9 selects none of them and the portal gets -1.
  request.FilterIndex = 9;
  portal = zrPortalFileRequest(request, u"/work/");
  EXPECT_TRUE(portal.Multiple);
  EXPECT_EQ(portal.Title, u"Open") << "the own chooser's title where the dialog gives none";
  EXPECT_EQ(portal.CurrentFilter, -1);
  EXPECT_TRUE(portal.CurrentName.empty() && portal.CurrentFolder.empty()) << "an open proposes no name";
}

}  // namespace
