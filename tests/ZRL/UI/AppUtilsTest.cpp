// The application's window as the library sees it: which window, minimising and ending.

#include <gtest/gtest.h>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.AppUtils.h"

namespace {

class AppUtilsTest : public testing::Test {
 protected:
  void SetUp() override { FApplication = MakeOwned<TApplication>(nullptr); }
  void TearDown() override { FApplication.reset(); }

  TForm* ShowMainForm() {
    TForm* form = FApplication->CreateForm<TForm>();
    form->SetBounds(10, 10, 200, 150);
    form->Show();
    FApplication->ProcessMessages();
    return form;
  }

  TOwned<TApplication> FApplication;
};

TEST_F(AppUtilsTest, HandleIsTheMainFormsWindowWhileItHasOne) {
  EXPECT_EQ(TZRLAppUtils::GetHandle(), nullptr);  // no main form yet
  TForm* main = ShowMainForm();
  // The desktop lists the main form whether or not it is asked to stand on the taskbar.
  for (bool onTaskBar : {false, true}) {
    FApplication->SetMainFormOnTaskBar(onTaskBar);
    EXPECT_EQ(TZRLAppUtils::GetHandle(), main->Handle()) << onTaskBar;
  }
  FApplication.reset();
  EXPECT_EQ(TZRLAppUtils::GetHandle(), nullptr);
}

TEST_F(AppUtilsTest, MinimiseAndRestoreTheMainForm) {
  TForm* main = ShowMainForm();
  EXPECT_FALSE(TZRLAppUtils::IsMinimized());
  TZRLAppUtils::RestoreIfMinimized();  // nothing to restore
  EXPECT_EQ(main->WindowState(), wsNormal);
  TZRLAppUtils::Minimize();
  EXPECT_TRUE(TZRLAppUtils::IsMinimized());
  EXPECT_EQ(main->WindowState(), wsMinimized);
  TZRLAppUtils::RestoreIfMinimized();
  EXPECT_FALSE(TZRLAppUtils::IsMinimized());
  EXPECT_EQ(main->WindowState(), wsNormal);
}

TEST_F(AppUtilsTest, PostTerminateClosesTheMainFormOrQuits) {
  // Without a main form: WM_QUIT.
  TZRLAppUtils::PostTerminate();
  FApplication->ProcessMessages();
  EXPECT_TRUE(FApplication->Terminated());

  FApplication.reset();
  FApplication = MakeOwned<TApplication>(nullptr);
  TForm* main = ShowMainForm();
  bool asked = false;
  main->OnCloseQuery = TCloseQueryEvent::FromCallable([&](TObject*, bool& ACanClose) {
    asked = true;
    ACanClose = true;
  });
  TZRLAppUtils::PostTerminate();
  EXPECT_FALSE(asked);  // posted, not sent
  FApplication->ProcessMessages();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(FApplication->Terminated());
  main->OnCloseQuery = {};
}

}  // namespace
