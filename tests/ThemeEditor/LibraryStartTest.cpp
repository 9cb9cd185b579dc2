// The program's start and end: the skin model's routine starts the whole chain beneath it (graphics,
// core library, platform) and ends it, and does so again after an end, as a program that restarts
// its libraries would.

#include <gtest/gtest.h>

#include "Platform/System/ClassRegistry.h"
#include "Platform/Windows/Windows.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.SkinModel.h"
#include "ZRL/Base/ZRL.Threading.h"

namespace {
struct TChainState {
  bool SkinClasses;   // the skin model's registrations
  bool Screens;       // the player's screens and their album art
  bool PostponedRuns;  // the core library's call window and queue
  bool Windows;       // the platform's window layer
};

TChainState ChainState() {
  TChainState state{};
  state.SkinClasses = GetClass(u"TKVXSkinColor") != nullptr;
  state.Screens = TKVXWindowInfoRepository::GetCount() == 6 && DefaultAlbumArt() != nullptr;
  bool ran = false;
  TZRLMainThread::RunPostponed([&ran] { ran = true; }, nullptr);
  TZRLMainThread::CheckSynchronize();
  state.PostponedRuns = ran;
  RegisterClass(u"LibraryStartProbe", {});
  if (const HWND window = CreateWindow(u"LibraryStartProbe", u"", true)) {
    state.Windows = true;
    DestroyWindow(window);
  }
  UnregisterClass(u"LibraryStartProbe");
  return state;
}
}  // namespace

TEST(LibraryStart, TheWholeChainStartsAndEndsTwiceInARow) {
  FinalizeSkinModel();  // the test main's start
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const TChainState ended = ChainState();
    EXPECT_FALSE(ended.SkinClasses);
    EXPECT_FALSE(ended.Screens);
    EXPECT_EQ(TKVXWindowInfoRepository::GetCount(), 0);
    EXPECT_FALSE(ended.PostponedRuns);
    EXPECT_FALSE(ended.Windows);

    InitializeSkinModel();
    const TChainState started = ChainState();
    EXPECT_TRUE(started.SkinClasses);
    EXPECT_TRUE(started.Screens);
    EXPECT_TRUE(started.PostponedRuns);
    EXPECT_TRUE(started.Windows);
    EXPECT_NO_THROW(FinalizeSkinModel());
  }
  InitializeSkinModel();  // for the tests after this one, and the test main's end
}
