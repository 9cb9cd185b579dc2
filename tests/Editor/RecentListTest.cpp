// The recent projects list: order, the maximum, exact comparison, validation and the settings
// section it lives in.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Platform/Controls/Menus.h"
#include "Support/TempFolder.h"
#include "WQB/WQB.RecentList.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"

namespace {

// Tests the recent files list by its results after Add, after a round trip through an ini file,
// and after a check against files on disk. Entries copies the list in its own order, newest first,
// so that a whole order is compared at once. Changes are counted through OnChanged, which is set
// just before the operations whose notifications matter.
std::vector<UnicodeString> Entries(const TWQBCustomRecentList& AList) {
  std::vector<UnicodeString> entries;
  for (int32_t i = 0; i < AList.Items()->Count(); ++i) entries.push_back(AList.Items()->GetString(i));
  return entries;
}

TEST(RecentList, AddMovesToTheTopAndTrimsToTheMaximum) {
  TWQBRecentFileList list(3);
  int32_t changes = 0;
  list.OnChanged = TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; });
  for (const char16_t* path : {u"/a.tvsk", u"/b.tvsk", u"/c.tvsk"}) list.Add(path);
  list.Add(u"/a.tvsk");
  EXPECT_EQ(Entries(list), (std::vector<UnicodeString>{u"/a.tvsk", u"/c.tvsk", u"/b.tvsk"}));
  EXPECT_EQ(list.LastAdded(), u"/a.tvsk");
  list.Add(u"/d.tvsk");
  EXPECT_EQ(Entries(list), (std::vector<UnicodeString>{u"/d.tvsk", u"/a.tvsk", u"/c.tvsk"}));
  // Two paths that differ in letter case are two files.
  list.Add(u"/D.tvsk");
  EXPECT_EQ(Entries(list), (std::vector<UnicodeString>{u"/D.tvsk", u"/d.tvsk", u"/a.tvsk"}));
  // Six calls of Add, six notifications: three new paths, one moved to the top and two that push
  // the oldest out. Moving or trimming adds no second one.
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(TWQBRecentFileList(10).LastAdded(), u"");
}

// The section holds bare paths, newest first; a hand-edited one longer than the maximum loads
// whole and is trimmed by the next Add; paths with "=" or ";" come back as they were.
TEST(RecentList, TheSettingsSectionRoundTrip) {
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  std::string text = "[RecentProjects]\r\n";
  for (int i = 0; i < 12; ++i) text += "/p" + std::to_string(i) + ".tvsk\r\n";
  text += "[Other]\r\nKey=1\r\n";
  ini->LoadFromString(UTF8ToString(text));
  TWQBRecentFileList list(10);
  list.ConfigLoad(ini.get(), u"RecentProjects");
  EXPECT_EQ(list.Items()->Count(), 12);
  list.Add(u"/new.tvsk");
  EXPECT_EQ(list.Items()->Count(), 10);
  // The new path takes index 0 and /p0 to /p8 move to 1 to 9, so /p9, /p10 and /p11 are the ones
  // dropped.
  EXPECT_EQ(list.Items()->GetString(9), u"/p8.tvsk");
  list.Add(u"/odd=name;x.tvsk");
  list.Add(u"/with spaces/a b.tvsk");
  list.ConfigSave(ini.get(), u"RecentProjects");
  TOwned<TZRLIniFile> again = MakeOwned<TZRLIniFile>();
  TMemoryStream stream;
  ini->SaveToStream(&stream);
  stream.SetPosition(0);
  again->LoadFromStream(&stream);
  TWQBRecentFileList loaded(10);
  loaded.ConfigLoad(again.get(), u"RecentProjects");
  EXPECT_EQ(Entries(loaded), Entries(list));
  // Saving the list rewrites its own section and leaves its neighbour as it was.
  EXPECT_EQ(again->ReadInteger(u"Other", u"Key", 0), 1);
}

TEST(RecentList, ValidateAndTheMenuDropMissingFiles) {
  TTempFolder folder;
  std::ofstream(folder.Path() / "here.tvsk") << "x";
  TWQBRecentFileList list(10);
  list.Add(folder.File(u"gone.tvsk"));
  list.Add(folder.File(u"here.tvsk"));
  list.Add(folder.File(u"also-gone.tvsk"));
  int32_t changes = 0;
  // Set after the three calls of Add, so that the count starts with BuildMenu.
  list.OnChanged = TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; });
  TOwned<TMenuItem> menu = MakeOwned<TMenuItem>(nullptr);
  list.BuildMenu(menu.get(), 7, TNotifyEvent(), u"&%s");
  // Two files are missing, yet building the menu reports a single change.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Entries(list), std::vector<UnicodeString>{folder.File(u"here.tvsk")});
  ASSERT_EQ(menu->Count(), 1);
  EXPECT_EQ(menu->Items(0)->Caption(), u"&" + folder.File(u"here.tvsk"));
  EXPECT_EQ(menu->Items(0)->Hint(), folder.File(u"here.tvsk"));
  EXPECT_EQ(menu->Items(0)->Tag(), 7);
  list.Validate();
  // What is left exists on disk, so checking again changes nothing and reports nothing.
  EXPECT_EQ(changes, 1);
}

}  // namespace
