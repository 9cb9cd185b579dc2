// The main window as a desktop's scale changes under it: a settings manager of the test's own
// takes the screen's DPI from 96 to 144 ("Xft/DPI") while the window is maximised and while it is
// not, bare and under the window managers. Its docked panels stay inside its client area, a
// maximised window stays maximised (and restores at the new scale), a normal one grows about its
// centre and stays on the screen, and the next start puts its title bar on the screen.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Editor/KVX.Designer.MainForm.h"
#include "Editor/KVX.Designer.Resources.h"
#include "Support/TempFolder.h"
#include "EditorOnDisplay.h"
// Last: they bring Xlib's macros.
#include "Support/XSettingsManager.h"

namespace {

// The window with its files in the test's folder and nobody to answer: no language is chosen, a
// question is answered No.
class TDisplayMainWindow : public TfrmThemeEditorMain {
  ZRL_CLASS(TDisplayMainWindow, TfrmThemeEditorMain)

 public:
  using TfrmThemeEditorMain::TfrmThemeEditorMain;
  static inline UnicodeString Folder;
  std::vector<UnicodeString> Errors;

 protected:
  TKVXEditorFiles GetEditorFiles() override { return TKVXEditorFiles::Beside(Folder + u"ThemeEditor"); }
  void ChooseLanguage() override {}
  int32_t AskUser(std::u16string_view, int32_t) override { return IDNO; }
  void ShowError(std::u16string_view AText) override { Errors.emplace_back(AText); }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TDisplayMainWindow)

namespace {

class MainWindowScaleOnX11 : public EditorOnDisplay<ProgramOnDisplayFixture> {
 protected:
  void SetUp() override {
    EditorOnDisplay::SetUp();
    if (HasFatalFailure()) return;
    MakeOwned<TdmResources>(FApplication.get()).release();
    TDisplayMainWindow::Folder = FFolder.File(u"");
    FSettings.emplace(FUser, "Plain");
    FSettings->SetDpi(96);
  }
  void TearDown() override {
    Close();
    FProject.Free();  // before the application, as the program frees them
    FApplication.reset();
    // The desktop's DPI goes back to the resources' once its manager is gone.
    FSettings.reset();
    EditorOnDisplay::TearDown();
  }

  // The window as the program starts it, shown with its project, the server's geometry agreeing.
  void Start() {
    FWindow = FApplication->CreateForm<TDisplayMainWindow>();
    FWindow->Show();
    ASSERT_TRUE(PumpUntil([this] { return Viewable(FWindow) && FWindow->Project()->Loaded() && Settled(); }))
        << "the window did not show";
  }
  // Frees the window: its settings are written as it goes.
  void Close() {
    if (FWindow == nullptr) return;
    EXPECT_EQ(FWindow->Errors, std::vector<UnicodeString>());
    TDisplayMainWindow* window = std::exchange(FWindow, nullptr);
    Free(window);
    PumpUntil([] { return true; });
  }

  // The window stands on the server where the program has it.
  bool Settled() {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(FUser, Native(FWindow), &attributes)) return false;
    const TRect bounds = FWindow->BoundsRect();
    return RootPosition(FWindow) == bounds.TopLeft() && attributes.width == bounds.Width() &&
           attributes.height == bounds.Height();
  }
  // What the window manager's frame puts above the window (0 without one).
  int32_t FrameTop() {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int32_t top = 0;
    if (XGetWindowProperty(FUser, Native(FWindow), XInternAtom(FUser, "_NET_FRAME_EXTENTS", Xlib::FalseValue), 0, 4,
                           Xlib::FalseValue, XA_CARDINAL, &type, &format, &count, &after, &data) == Xlib::SuccessValue &&
        data && format == 32 && count == 4)
      top = static_cast<int32_t>(reinterpret_cast<const long*>(data)[2]);
    if (data) XFree(data);
    return top;
  }

  // The window on the screen with its title bar, every docked panel inside its client area.
  void ExpectWholeAndReachable(const char* AWhen) {
    SCOPED_TRACE(AWhen);
    const TPoint at = RootPosition(FWindow);
    const TSize screen(DisplayWidth(FUser, DefaultScreen(FUser)), DisplayHeight(FUser, DefaultScreen(FUser)));
    EXPECT_GE(at.Y - FrameTop(), 0) << "the title bar is above the screen";
    EXPECT_GE(at.X, 0);
    EXPECT_LE(at.X + FWindow->Width(), screen.cx);
    EXPECT_LE(at.Y + FWindow->Height(), screen.cy);
    const TRect client = FWindow->ClientRect();
    for (TDockPanel* panel : FWindow->dsMain()->Panels()) {
      if (!panel->Visible() || panel->Floating()) continue;
      const TPoint topLeft = FWindow->ScreenToClient(panel->ClientToScreen(TPoint(0, 0)));
      const TRect r(topLeft.X, topLeft.Y, topLeft.X + panel->Width(), topLeft.Y + panel->Height());
      EXPECT_TRUE(r.Left >= client.Left && r.Top >= client.Top && r.Right <= client.Right && r.Bottom <= client.Bottom)
          << UTF8Encode(panel->Name()) << " at " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom
          << " outside 0,0," << client.Right << "," << client.Bottom;
    }
  }

  TTempFolder FFolder;
  std::optional<TXSettingsManager> FSettings;
  TDisplayMainWindow* FWindow = nullptr;
};

TEST_F(MainWindowScaleOnX11, AScaleChangeKeepsTheWindowWholeAndItsNextStartReachable) {
  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised ? "maximised" : "normal");
    std::filesystem::remove(FFolder.Path() / "ThemeEditor.ini");
    std::filesystem::remove(FFolder.Path() / "ThemeEditor.layout");
    FSettings->SetDpi(96);
    Start();
    ASSERT_TRUE(PumpUntil([this] { return FWindow->CurrentPPI() == 96; }));
    if (maximised) {
      FWindow->SetWindowState(wsMaximized);
      ASSERT_TRUE(PumpUntil([this] { return FWindow->WindowState() == wsMaximized && Settled(); }));
    }
    const TRect before = FWindow->BoundsRect();

    FSettings->SetDpi(144);
    ASSERT_TRUE(PumpUntil([this] { return FWindow->CurrentPPI() == 144 && Settled(); })) << "not rescaled";
    if (maximised) {
      EXPECT_EQ(FWindow->WindowState(), wsMaximized);
      EXPECT_EQ(FWindow->BoundsRect(), before);
    } else {
      EXPECT_GT(FWindow->Width(), before.Width());
      EXPECT_GT(FWindow->Height(), before.Height());
    }
    ExpectWholeAndReachable("at 144 DPI");
    if (maximised) {
      FWindow->SetWindowState(wsNormal);
      ASSERT_TRUE(PumpUntil([this] { return FWindow->WindowState() == wsNormal && Settled(); }));
      ExpectWholeAndReachable("restored");
    }
    const TRect closed = FWindow->BoundsRect();
    Close();

    Start();
    EXPECT_EQ(FWindow->WindowState(), wsNormal);
    // Kept at 96 DPI and scaled back: within a pixel of its rounding.
    EXPECT_NEAR(FWindow->Width(), closed.Width(), 1) << "the size kept";
    EXPECT_NEAR(FWindow->Height(), closed.Height(), 1) << "the size kept";
    ExpectWholeAndReachable("started again");
    Close();
  }
}

}  // namespace
