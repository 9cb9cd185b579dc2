// Smoke tests: the gallery shows a scene on the fixture's Xvfb, xwd takes the screenshot (not our
// own code), and the checks read its structure: windows where expected, the colours of regions,
// text in a rectangle, shapes, and the cursors the pointer shows over each window. Input goes in
// through XTest. Each screenshot is also written as a PNG beside the test's output.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <thread>

#include "Platform/System/Guards.h"
#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"
#include "Support/Environment.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.h"
#include "Xwd.h"
#include "gallery/DialogsScene.h"
#include "gallery/PickersScene.h"
#include "gallery/DrawableScene.h"
#include "gallery/Scenes.h"
// Last: Xlib's macros must not reach the headers above.
#include "Support/SelectionPeer.h"
#include "Support/ManagedWindows.h"
#include "Support/XDriver.h"
#include "Support/XftDpi.h"

namespace {

namespace fs = std::filesystem;

// Where screenshots and the gallery's files go: a folder of each window manager's own under a
// window manager's run, so that runs side by side never share a file.
fs::path OutputDir() {
  const char* wm = std::getenv("SKINEDITOR_TEST_WM");
  return wm != nullptr && *wm != 0 ? fs::path(SMOKE_OUTPUT_DIR) / wm : fs::path(SMOKE_OUTPUT_DIR);
}

// Polls ADone every 20 ms until it answers true, for at most 60 s (a loaded machine is slow).
bool WaitFor(const std::function<bool()>& ADone) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ADone()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ADone();
}

// The gallery showing a scene; ended when the test ends, passed or failed.
class TGalleryRun {
 public:
  // AOption: the gallery's third argument ("night"), if any.
  explicit TGalleryRun(const std::string& AScene, const std::string& AOption = {})
      : FReady(OutputDir() / (AScene + ".ready")), FWatchDisplay(XOpenDisplay(nullptr)) {
    if (FWatchDisplay) FManaged.emplace(FWatchDisplay);
    fs::create_directories(OutputDir());
    fs::remove(FReady);
    fs::remove(FReady.string() + ".result");
    fs::remove(FReady.string() + ".area");
    TProcessOptions options;
    options.WaitForExit = false;
    std::vector<UnicodeString> arguments{UTF8ToString(GALLERY_PATH), UTF8ToString(AScene), UTF8ToString(FReady.string())};
    if (!AOption.empty()) arguments.push_back(UTF8ToString(AOption));
    const TProcessResult result = ExecuteProcess(arguments, options);
    FPid = result.Started ? result.ProcessId : 0;
  }
  // The next scene starts on a screen without this one: the gallery has gone, and a window manager
  // has let go of its windows (the next gallery's windows may get the same ids).
  ~TGalleryRun() {
    if (FPid > 0 && ::kill(FPid, SIGTERM) == 0) WaitFor([this] { return ::kill(FPid, 0) != 0; });
    if (FManaged) FManaged->WaitUntilLetGo();
    if (FWatchDisplay) XCloseDisplay(FWatchDisplay);
  }
  TGalleryRun(const TGalleryRun&) = delete;
  TGalleryRun& operator=(const TGalleryRun&) = delete;

  bool Started() const { return FPid > 0; }
  // Started, with its scene on the server; or why not.
  testing::AssertionResult Shown() const {
    if (!Started()) return testing::AssertionFailure() << "the gallery did not start";
    if (!WaitUntilShown()) return testing::AssertionFailure() << "the gallery showed nothing within 60 s";
    return testing::AssertionSuccess();
  }
  // The gallery wrote its ready file: the scene's pictures are on the server.
  bool WaitUntilShown() const {
    return WaitFor([this] { return fs::exists(FReady) && fs::file_size(FReady) > 0; });
  }
  // The rectangle the gallery wrote to the ready file's companion (".area": "area L T R B").
  TRect Area() const {
    std::ifstream file(FReady.string() + ".area");
    std::string word;
    TRect r;
    file >> word >> r.Left >> r.Top >> r.Right >> r.Bottom;
    return word == "area" ? r : TRect();
  }
  // The gallery wrote the line into its ready file (what it reports after the scene is shown).
  bool WaitForReport(const std::string& ALine) const {
    std::string line;
    return WaitForReportStartingWith(ALine, line, true);
  }
  // The same for the last line that begins with APrefix (the whole line when AWhole), into ALine.
  // ALine may come in holding an earlier wait's line: only a line of this report ends the wait.
  bool WaitForReportStartingWith(const std::string& APrefix, std::string& ALine, bool AWhole = false) const {
    std::string found;
    const bool reported = WaitFor([&] {
      std::ifstream file(FReady);
      for (std::string line; std::getline(file, line);)
        if (AWhole ? line == APrefix : line.rfind(APrefix, 0) == 0) found = line;
      return !found.empty();
    });
    if (reported) ALine = found;
    return reported;
  }
  // The ACount-th line that begins with APrefix, into ALine (a scene reporting the same event again).
  bool WaitForNthReport(const std::string& APrefix, size_t ACount, std::string& ALine) const {
    return WaitFor([&] {
      std::ifstream file(FReady);
      size_t seen = 0;
      for (std::string line; std::getline(file, line);)
        if (line.rfind(APrefix, 0) == 0 && ++seen == ACount) ALine = line;
      return seen >= ACount;
    });
  }
  // The forms of a scene on four forms and the places on them, from "<ready file>.cells": lines
  // "form <index> <dark> <dpi> <left> <top> <right> <bottom>", and lines "<APlaceKind> <index>
  // <name> <left> <top> <right> <bottom>" for what stands on form <index>.
  struct TSceneForm {
    bool Dark = false;
    int32_t DPI = 0;
    TRect Bounds;
    std::map<std::string, TRect> Places;
  };
  std::vector<TSceneForm> SceneForms(const std::string& APlaceKind) const {
    std::vector<TSceneForm> forms;
    std::ifstream cells(fs::path(FReady).concat(".cells"));
    for (std::string kind; cells >> kind;) {
      size_t index = 0;
      TRect r;
      if (kind == "form") {
        int32_t dark = 0, dpi = 0;
        cells >> index >> dark >> dpi >> r.Left >> r.Top >> r.Right >> r.Bottom;
        forms.push_back({dark != 0, dpi, r, {}});
        continue;
      }
      std::string name;
      cells >> index >> name >> r.Left >> r.Top >> r.Right >> r.Bottom;
      if (kind != APlaceKind || index >= forms.size()) {
        ADD_FAILURE() << "unexpected line in the places: " << kind << " " << index;
        return {};
      }
      forms[index].Places[name] = r;
    }
    return forms;
  }

 private:
  fs::path FReady;
  Display* FWatchDisplay;
  std::optional<TManagedWindowsWatch> FManaged;
  int32_t FPid = 0;
};

// While it lives, an X error marks it failed instead of ending the test: a window that goes
// meanwhile (a hint's) makes one.
class TXErrorTrap {
 public:
  explicit TXErrorTrap(Display* ADisplay) : FDisplay(ADisplay), FFormer(XSetErrorHandler(&Mark)) { Reset(); }
  ~TXErrorTrap() {
    XSync(FDisplay, Xlib::FalseValue);
    XSetErrorHandler(FFormer);
  }
  TXErrorTrap(const TXErrorTrap&) = delete;
  TXErrorTrap& operator=(const TXErrorTrap&) = delete;
  // Whether an error came since the trap was set or reset (what was asked is on the server first).
  bool Failed() const {
    XSync(FDisplay, Xlib::FalseValue);
    return FailedFlag();
  }
  void Reset() { FailedFlag() = false; }

 private:
  static bool& FailedFlag() {
    static bool failed = false;
    return failed;
  }
  static int Mark(Display*, XErrorEvent*) {
    FailedFlag() = true;
    return 0;
  }
  Display* FDisplay;
  XErrorHandler FFormer;
};

class Smoke : public testing::Test {
 protected:
  void SetUp() override {
    FDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(FDisplay, nullptr) << "no display: run through ctest, whose fixture starts Xvfb";
    ASSERT_TRUE(FDriver.Connected());
    // The pointer starts in the screen's far corner, away from every scene: where an earlier test
    // left it, a scene's control could take it as resting there and show its hint before the test
    // moves it.
    FDriver.MoveTo(TPoint(DisplayWidth(FDisplay, DefaultScreen(FDisplay)) - 1,
                          DisplayHeight(FDisplay, DefaultScreen(FDisplay)) - 1));
  }
  void TearDown() override {
    if (FDisplay) XCloseDisplay(FDisplay);
  }

  // One pixel at a screen point as the window there holds it on the server now (0xFFRRGGBB; 0 when
  // it cannot be read): the window's, not the screen's, for the reason ServerArea gives.
  uint32_t ServerPixel(const TPoint& P) {
    const TScreenshot area = ServerArea(TRect(P.X, P.Y, P.X + 1, P.Y + 1));
    return area.Pixels.empty() ? 0u : area.Pixels.front();
  }

  // A rectangle given in screen coordinates as the window under its top-left corner holds it on the
  // server now (0xFFRRGGBB; empty when it cannot be read). The window's pixels, not the screen's:
  // under a window manager whose frames have another depth than our windows (metacity's have 32
  // bits), the server copies our windows onto the screen itself, and at times it leaves the screen
  // behind for good (a drop mark presented and held by the window, and never on the screen).
  TScreenshot ServerArea(const TRect& R) {
    const TXErrorTrap errors(FDisplay);
    const Window root = DefaultRootWindow(FDisplay);
    Window window = root;
    int32_t x = R.Left, y = R.Top;
    // Down to the deepest window at the corner, and the corner in its coordinates.
    for (Window child = root; child != 0;) {
      window = child;
      int inX = 0, inY = 0;
      if (!XTranslateCoordinates(FDisplay, root, window, R.Left, R.Top, &inX, &inY, &child)) return {};
      x = inX;
      y = inY;
    }
    XWindowAttributes attributes;
    if (R.IsEmpty() || !XGetWindowAttributes(FDisplay, window, &attributes) || x < 0 || y < 0 ||
        x + R.Width() > attributes.width || y + R.Height() > attributes.height)
      return {};
    XImage* image = XGetImage(FDisplay, window, x, y, static_cast<unsigned>(R.Width()),
                              static_cast<unsigned>(R.Height()), AllPlanes, ZPixmap);
    if (!image || errors.Failed()) {
      if (image) XDestroyImage(image);
      return {};
    }
    TScreenshot area{R.Width(), R.Height(), {}};
    for (int32_t row = 0; row < R.Height(); ++row)
      for (int32_t column = 0; column < R.Width(); ++column)
        area.Pixels.push_back(0xFF000000u | (static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFFu));
    XDestroyImage(image);
    return area;
  }

  // Waits (up to 60 s, as WaitFor) until the rectangle (screen coordinates) holds one colour other
  // than ANot in its window on the server; that colour goes to AColour.
  testing::AssertionResult WaitForServerFill(const TRect& R, uint32_t ANot, uint32_t& AColour) {
    TScreenshot area;
    const auto filled = [&] {
      area = ServerArea(R);
      if (area.Pixels.empty() || area.Pixels.front() == ANot) return false;
      return std::all_of(area.Pixels.begin(), area.Pixels.end(), [&](uint32_t P) { return P == area.Pixels.front(); });
    };
    if (WaitFor(filled)) {
      AColour = area.Pixels.front();
      return testing::AssertionSuccess();
    }
    if (area.Pixels.empty()) return testing::AssertionFailure() << "the area could not be read from its window";
    // Where it differs from its first pixel, or that the first is the colour it must not be.
    std::ostringstream held;
    held << std::hex << std::uppercase;
    const auto other = std::find_if(area.Pixels.begin(), area.Pixels.end(), [&](uint32_t P) { return P != area.Pixels.front(); });
    if (area.Pixels.front() == ANot)
      held << "it holds " << ANot << " at its top-left";
    else
      held << "(" << std::dec << R.Left + (other - area.Pixels.begin()) % R.Width() << ","
           << R.Top + (other - area.Pixels.begin()) / R.Width() << std::hex << ") is " << *other << ", not "
           << area.Pixels.front();
    return testing::AssertionFailure() << held.str();
  }

  // The whole screen through xwd, also written as <name>.png beside the test's output.
  TScreenshot Screenshot(const std::string& AName) {
    const fs::path xwd = OutputDir() / (AName + ".xwd");
    TProcessOptions options;
    options.TimeoutMilliseconds = 60'000;
    const TProcessResult result =
        ExecuteProcess({u"xwd", u"-root", u"-silent", u"-out", UTF8ToString(xwd.string())}, options);
    if (!result.Started || result.ExitCode != 0) throw std::runtime_error("xwd failed (is x11-apps installed?)");
    std::ifstream file(xwd, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TScreenshot shot = ReadXwd(bytes);
    OverlayWindows(shot, DefaultRootWindow(FDisplay));
    WritePng(shot, (OutputDir() / (AName + ".png")).string());
    fs::remove(xwd);
    return shot;
  }

  // Paints over AShot, in stacking order, what each shown window of the screen's depth under
  // AWindow holds on the server, for the reason ServerArea gives: the screen may lag behind the
  // windows for good under a window manager whose frames have another depth (their own pixels, the
  // frames' decorations, stay as the screen shows them).
  void OverlayWindows(TScreenshot& AShot, Window AWindow) {
    TXErrorTrap errors(FDisplay);
    const int depth = DefaultDepth(FDisplay, DefaultScreen(FDisplay));
    const std::function<void(Window)> overlay = [&](Window AParent) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(FDisplay, AParent, &root, &parent, &children, &count)) return;
      const std::vector<Window> below(children, children + count);  // bottom first
      if (children) XFree(children);
      for (const Window window : below) {
        XWindowAttributes attributes;
        errors.Reset();
        if (!XGetWindowAttributes(FDisplay, window, &attributes) || errors.Failed() || attributes.map_state != IsViewable ||
            attributes.c_class == InputOnly)
          continue;
        if (attributes.depth == depth) {
          int x = 0, y = 0;
          Window child = 0;
          XTranslateCoordinates(FDisplay, window, DefaultRootWindow(FDisplay), 0, 0, &x, &y, &child);
          // What of the window lies on the screen, in its own coordinates.
          const TRect onScreen(std::max(0, -x), std::max(0, -y), std::min(attributes.width, AShot.Width - x),
                               std::min(attributes.height, AShot.Height - y));
          XImage* image = onScreen.IsEmpty() ? nullptr
                                             : XGetImage(FDisplay, window, onScreen.Left, onScreen.Top,
                                                         static_cast<unsigned>(onScreen.Width()),
                                                         static_cast<unsigned>(onScreen.Height()), AllPlanes, ZPixmap);
          if (image && !errors.Failed())
            for (int32_t row = 0; row < onScreen.Height(); ++row)
              for (int32_t column = 0; column < onScreen.Width(); ++column)
                AShot.Pixels[static_cast<size_t>(y + onScreen.Top + row) * AShot.Width + x + onScreen.Left + column] =
                    0xFF000000u | (static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFFu);
          if (image) XDestroyImage(image);
        }
        overlay(window);
      }
    };
    overlay(AWindow);
  }

  // Moves the pointer and answers once the server shows a cursor AMatches accepts.
  bool PointerShows(const TPoint& AAt, const std::function<bool(const XFixesCursorImage&)>& AMatches) {
    FDriver.MoveTo(AAt);
    return WaitFor([&] {
      XFixesCursorImage* image = XFixesGetCursorImage(FDisplay);
      const bool matches = image && AMatches(*image);
      if (image) XFree(image);
      return matches;
    });
  }

  Display* FDisplay = nullptr;
  // The hands: every click, key and wheel notch goes through it.
  TXDriver FDriver;
};

// Colours as the screenshot holds them.
uint32_t Rgb(TColor AColor) {
  const auto c = static_cast<uint32_t>(AColor);
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Where R's pixels differ from AColor, as text for the failure; empty when R is all AColor.
std::string NotFilled(const TScreenshot& AShot, const TRect& R, uint32_t AColor) {
  for (int32_t y = R.Top; y < R.Bottom; ++y)
    for (int32_t x = R.Left; x < R.Right; ++x)
      if (AShot.Pixel(x, y) != AColor) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d,%d) is %08X, not %08X", x, y, AShot.Pixel(x, y), AColor);
        return text;
      }
  return {};
}

TPoint Center(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

TRect Offset(const TRect& R, const TPoint& AOrigin) {
  return TRect(R.Left + AOrigin.X, R.Top + AOrigin.Y, R.Right + AOrigin.X, R.Bottom + AOrigin.Y);
}

bool SameImage(const XFixesCursorImage& AShown, int32_t AWidth, int32_t AHeight, const TPoint& AHotSpot,
               const uint32_t* APixels) {
  if (AShown.width != AWidth || AShown.height != AHeight || AShown.xhot != AHotSpot.X || AShown.yhot != AHotSpot.Y)
    return false;
  for (int32_t i = 0; i < AWidth * AHeight; ++i)
    if (static_cast<uint32_t>(AShown.pixels[i]) != APixels[i]) return false;
  return true;
}

// A hint's frame whose top-left corner is ACorner: framed all round in ABorder and inside the
// screen. ARight and ABottom answer the frame's last column and row.
void ExpectHintFrame(const TScreenshot& AShot, const TPoint& ACorner, uint32_t ABorder, int32_t& ARight,
                     int32_t& ABottom) {
  ASSERT_EQ(AShot.Pixel(ACorner.X, ACorner.Y), ABorder);
  EXPECT_NE(AShot.Pixel(ACorner.X, ACorner.Y - 1), ABorder);
  EXPECT_NE(AShot.Pixel(ACorner.X - 1, ACorner.Y), ABorder);
  int32_t right = ACorner.X;
  while (right + 1 < AShot.Width && AShot.Pixel(right + 1, ACorner.Y) == ABorder) ++right;
  int32_t bottom = ACorner.Y;
  while (bottom + 1 < AShot.Height && AShot.Pixel(ACorner.X, bottom + 1) == ABorder) ++bottom;
  ASSERT_GT(right - ACorner.X, 40);
  ASSERT_GT(bottom - ACorner.Y, 10);
  EXPECT_LT(right, AShot.Width - 1);
  EXPECT_LT(bottom, AShot.Height - 1);
  EXPECT_EQ(NotFilled(AShot, TRect(right, ACorner.Y, right + 1, bottom + 1), ABorder), "");
  EXPECT_EQ(NotFilled(AShot, TRect(ACorner.X, bottom, right + 1, bottom + 1), ABorder), "");
  ARight = right;
  ABottom = bottom;
}

}  // namespace

TEST_F(Smoke, WindowsSceneTopLevelChildrenPopupsShapesAndCursors) {
  using namespace WindowsScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const TScreenshot shot = Screenshot("windows");
  ASSERT_EQ(shot.Width, 1280);
  ASSERT_EQ(shot.Height, 1024);

  // The top-level and its children where expected, each in its colour up to its edges.
  const TPoint client(Form.Left, Form.Top);
  EXPECT_EQ(NotFilled(shot, Offset(LeftChild, client), Rgb(LeftColor)), "");
  EXPECT_EQ(NotFilled(shot, Offset(RightChild, client), Rgb(RightColor)), "");
  EXPECT_EQ(NotFilled(shot, TRect(Form.Left, Form.Bottom - 30, Form.Right, Form.Bottom), Rgb(FormColor)), "");
  EXPECT_EQ(NotFilled(shot, TRect(Form.Left + LeftChild.Right, Form.Top + LeftChild.Top,
                                  Form.Left + RightChild.Left, Form.Top + LeftChild.Bottom),
                      Rgb(FormColor)),
            "");
  // The caption's text: dark ink inside its rectangle, none around it.
  const TRect caption = Offset(Caption, client);
  int32_t ink = 0;
  for (int32_t y = caption.Top; y < caption.Bottom; ++y)
    for (int32_t x = caption.Left; x < caption.Right; ++x)
      if ((shot.Pixel(x, y) & 0xFF) < 0x60) ++ink;
  EXPECT_GT(ink, 50);
  EXPECT_EQ(NotFilled(shot, TRect(caption.Left, caption.Bottom, caption.Right, caption.Bottom + 8), Rgb(FormColor)),
            "");

  // The popups; the shaped one shows the root through its cut corner.
  EXPECT_EQ(NotFilled(shot, Popup, Rgb(PopupColor)), "");
  const uint32_t root = shot.Pixel(1270, 1014);
  EXPECT_NE(root, Rgb(ShapedColor));
  EXPECT_EQ(NotFilled(shot, TRect(ShapedPopup.Left, ShapedPopup.Top, ShapedPopup.Left + ShapedCut,
                                  ShapedPopup.Top + ShapedCut),
                      root),
            "");
  EXPECT_EQ(NotFilled(shot, TRect(ShapedPopup.Left + ShapedCut, ShapedPopup.Top, ShapedPopup.Right, ShapedPopup.Bottom),
                      Rgb(ShapedColor)),
            "");
  EXPECT_EQ(NotFilled(shot, TRect(ShapedPopup.Left, ShapedPopup.Top + ShapedCut, ShapedPopup.Right, ShapedPopup.Bottom),
                      Rgb(ShapedColor)),
            "");

  // The theme's hand over the left child, exactly the DMZ picture.
  XcursorImage* hand = XcursorLibraryLoadImage("hand2", "DMZ-White", 32);
  ASSERT_NE(hand, nullptr) << "the DMZ cursor theme is missing (dmz-cursor-theme)";
  const bool handShown = PointerShows(Center(Offset(LeftChild, client)), [hand](const XFixesCursorImage& AShown) {
    return SameImage(AShown, static_cast<int32_t>(hand->width), static_cast<int32_t>(hand->height),
                     TPoint(static_cast<int32_t>(hand->xhot), static_cast<int32_t>(hand->yhot)), hand->pixels);
  });
  XcursorImageDestroy(hand);
  EXPECT_TRUE(handShown);
  // Our own picture over the right child.
  const std::vector<uint32_t> own = OwnCursorPixels();
  EXPECT_TRUE(PointerShows(Center(Offset(RightChild, client)), [&own](const XFixesCursorImage& AShown) {
    return SameImage(AShown, OwnCursorSize, OwnCursorSize, OwnCursorHotSpot, own.data());
  }));
}

TEST_F(Smoke, ControlsSceneLaysOutNestedPanelsAt96And144Dpi) {
  using namespace ControlsScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const TScreenshot shot = Screenshot("controls");

  for (const TLayout& at : {At96, At144}) {
    SCOPED_TRACE(at.Form.Width() == At96.Form.Width() ? "96 DPI" : "144 DPI");
    const TPoint form = at.Form.TopLeft();
    const TPoint client = Offset(at.Client, form).TopLeft();
    // Each panel and box fills exactly its rectangle: its colour inside, its parent's just outside.
    struct TExpected {
      TRect Where;
      TColor Color;
      TColor Around;
      TRect Uncovered;  // what its children leave of it, in its own coordinates
    };
    const TRect clientLeft(0, 0, at.Box.Left, at.Bottom.Top);  // left of the free box, above the bottom panel
    const TExpected expected[] = {
        {Offset(at.Top, form), TopColor, FormColor, {0, 0, at.Top.Width(), at.Top.Height()}},
        {Offset(at.Left, form), LeftColor, FormColor, {0, 0, at.Left.Width(), at.Left.Height()}},
        {Offset(at.Client, form), ClientColor, FormColor, clientLeft},
        {Offset(at.Bottom, client), BottomColor, ClientColor, {0, 0, at.Bottom.Width(), at.Bottom.Height()}},
        {Offset(at.Box, client), BoxColor, ClientColor, {0, 0, at.Box.Width(), at.Box.Height()}},
    };
    for (const TExpected& e : expected) {
      const TRect& r = e.Where;
      EXPECT_EQ(NotFilled(shot, Offset(e.Uncovered, r.TopLeft()), Rgb(e.Color)), "");
      EXPECT_EQ(NotFilled(shot, TRect(r.Left - 1, r.Top, r.Left, r.Bottom), Rgb(e.Around)), "") << "left of it";
      EXPECT_EQ(NotFilled(shot, TRect(r.Right, r.Top, r.Right + 1, r.Bottom), Rgb(e.Around)), "") << "right of it";
      EXPECT_EQ(NotFilled(shot, TRect(r.Left, r.Top - 1, r.Right, r.Top), Rgb(e.Around)), "") << "above it";
      EXPECT_EQ(NotFilled(shot, TRect(r.Left, r.Bottom, r.Right, r.Bottom + 1), Rgb(e.Around)), "") << "below it";
    }
    // The right box reaches the client panel's right edge; its left edge and bottom show the panel.
    const TRect right = Offset(at.RightBox, client);
    EXPECT_EQ(NotFilled(shot, right, Rgb(RightBoxColor)), "");
    EXPECT_EQ(NotFilled(shot, TRect(right.Left - 1, right.Top, right.Left, right.Bottom), Rgb(ClientColor)), "");
    EXPECT_EQ(NotFilled(shot, TRect(right.Left, right.Bottom, right.Right, right.Bottom + 1), Rgb(ClientColor)), "");
    // The form's own colour in its corners, outside every margin.
    EXPECT_EQ(NotFilled(shot, TRect(form.X, form.Y, form.X + 2, at.Form.Bottom), Rgb(FormColor)), "");
  }
}

// Where R's pixels are not one grey (equal red, green and blue) darker than white, as text for the
// failure; empty when they are.
std::string NotOneGrey(const TScreenshot& AShot, const TRect& R) {
  const uint32_t first = AShot.Pixel(R.Left, R.Top);
  for (int32_t y = R.Top; y < R.Bottom; ++y)
    for (int32_t x = R.Left; x < R.Right; ++x) {
      const uint32_t p = AShot.Pixel(x, y);
      const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (p != first || r != g || g != b || r == 0xFF) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d,%d) is %08X, first %08X", x, y, p, first);
        return text;
      }
    }
  return {};
}

TEST_F(Smoke, ImagesSceneDrawsEachPictureInItsCellEnabledAndDisabledInGrey) {
  using namespace ImagesScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const TScreenshot shot = Screenshot("images");
  const TPoint form = Form.TopLeft();
  for (int32_t i = 0; i < Count; ++i)
    for (bool enabled : {true, false}) {
      SCOPED_TRACE("picture " + std::to_string(i) + (enabled ? " enabled" : " disabled"));
      const TRect picture = Offset(PictureRect(i, enabled), form);
      const TRect square(picture.Left + Margin, picture.Top + Margin, picture.Right - Margin, picture.Bottom - Margin);
      if (enabled)
        EXPECT_EQ(NotFilled(shot, square, Rgb(Colors[i])), "");
      else
        EXPECT_EQ(NotOneGrey(shot, square), "");
      // The transparent margin and the rest of the cell inside its frame show the form.
      const TRect cell = Offset(CellRect(i, enabled), form);
      EXPECT_EQ(NotFilled(shot, TRect(cell.Left + 1, cell.Top + 1, cell.Right - 1, square.Top), Rgb(FormColor)), "");
      EXPECT_EQ(NotFilled(shot, TRect(cell.Left + 1, square.Bottom, cell.Right - 1, cell.Bottom - 1), Rgb(FormColor)),
                "");
      EXPECT_EQ(NotFilled(shot, TRect(cell.Left + 1, square.Top, square.Left, square.Bottom), Rgb(FormColor)), "");
      EXPECT_EQ(NotFilled(shot, TRect(square.Right, square.Top, cell.Right - 1, square.Bottom), Rgb(FormColor)), "");
      EXPECT_EQ(NotFilled(shot, TRect(cell.Left, cell.Top, cell.Right, cell.Top + 1), Rgb(CellColor)), "");
    }
}

TEST_F(Smoke, ModalDialogCentresOnItsOwnerIgnoresClicksThereAndClosesOnEnter) {
  using namespace ModalScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const TScreenshot shot = Screenshot("modal");
  // The dialog centred on its owner, its button inside, the owner around it.
  const TRect button = Offset(Button, Dialog.TopLeft());
  EXPECT_EQ(NotFilled(shot, button, Rgb(ButtonColor)), "");
  EXPECT_EQ(NotFilled(shot, TRect(Dialog.Left, Dialog.Top, Dialog.Right, button.Top), Rgb(DialogColor)), "");
  EXPECT_EQ(NotFilled(shot, TRect(button.Right, button.Top, Dialog.Right, Dialog.Bottom), Rgb(DialogColor)), "");
  EXPECT_EQ(NotFilled(shot, TRect(Dialog.Left - 1, Dialog.Top, Dialog.Left, Dialog.Bottom), Rgb(OwnerColor)), "");
  EXPECT_EQ(NotFilled(shot, TRect(Dialog.Left, Dialog.Bottom, Dialog.Right, Dialog.Bottom + 1), Rgb(OwnerColor)), "");
  EXPECT_EQ(NotFilled(shot, TRect(Owner.Left, Owner.Top, Owner.Right, Dialog.Top - 1), Rgb(OwnerColor)), "");

  // Presses on the owner reach nothing; Enter closes the dialog through its default button.
  for (int32_t i = 0; i < 2; ++i) {
    FDriver.Click(OwnerClick);
  }
  FDriver.Key(XK_Return);
  const fs::path resultFile = OutputDir() / "modal.ready.result";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(resultFile) && fs::file_size(resultFile) > 0; }))
      << "the dialog did not close within 60 s";
  std::ifstream file(resultFile);
  std::string result((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(result, "result 1 presses 0\n");
}

TEST_F(Smoke, ResourcesSceneColourFontAndTextureAtTwoDPIs) {
  using namespace ResourcesScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const TScreenshot shot = Screenshot("resources");
  const TPoint client(Form.Left, Form.Top);
  auto near = [](uint32_t APixel, uint32_t AExpected) {
    for (int32_t shift : {0, 8, 16}) {
      const int32_t a = static_cast<int32_t>((APixel >> shift) & 0xFF);
      const int32_t b = static_cast<int32_t>((AExpected >> shift) & 0xFF);
      if (std::abs(a - b) > 2) return false;
    }
    return true;
  };
  auto inkIn = [&](const TRect& R) {
    int32_t ink = 0;
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x)
        if ((shot.Pixel(x, y) & 0xFF) < 0x60 && ((shot.Pixel(x, y) >> 16) & 0xFF) < 0x60) ++ink;
    return ink;
  };

  for (const TRow& row : Rows) {
    SCOPED_TRACE(row.DPI);
    // The swatch inside its two frames: the colour blended over each of the hatch's two greys.
    const TRect color = Offset(row.Color, client);
    const int32_t side = color.Height();
    const TRect swatch(color.Left + 2, color.Top + 2, color.Left + side - 2, color.Bottom - 2);
    int32_t overWhite = 0;
    int32_t overGrey = 0;
    for (int32_t y = swatch.Top; y < swatch.Bottom; ++y)
      for (int32_t x = swatch.Left; x < swatch.Right; ++x) {
        const uint32_t pixel = shot.Pixel(x, y) & 0xFFFFFF;
        if (near(pixel, SwatchOverWhite)) {
          ++overWhite;
        } else if (near(pixel, SwatchOverGrey)) {
          ++overGrey;
        } else {
          ADD_FAILURE() << std::hex << "swatch pixel (" << std::dec << x << "," << y << ") is " << std::hex << pixel;
          return;
        }
      }
    EXPECT_GT(overWhite, 0);
    EXPECT_GT(overGrey, 0);

    // Text right of the colour's and the font's samples, and the texture's text.
    const TRect font = Offset(row.Font, client);
    EXPECT_GT(inkIn(TRect(color.Left + side, color.Top, color.Right, color.Bottom)), 20);
    EXPECT_GT(inkIn(TRect(font.Left + font.Height(), font.Top, font.Right, font.Bottom)), 20);
    EXPECT_GT(inkIn(Offset(row.TextureText, client)), 10);

    // The texture's first frame, at its size for the row's DPI, and nothing of the second.
    TRect blue(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    const TPoint at(row.TextureAt.X + client.X, row.TextureAt.Y + client.Y);
    for (int32_t y = at.Y - 4; y < at.Y + 2 * row.FrameSide + 4; ++y)
      for (int32_t x = at.X - 4; x < at.X + 2 * row.FrameSide + 4; ++x)
        if (shot.Pixel(x, y) == Rgb(TextureColor)) {
          blue.Left = std::min(blue.Left, x);
          blue.Top = std::min(blue.Top, y);
          blue.Right = std::max(blue.Right, x + 1);
          blue.Bottom = std::max(blue.Bottom, y + 1);
        }
    EXPECT_EQ(blue, TRect(at.X, at.Y, at.X + row.FrameSide, at.Y + row.FrameSide));
  }
}

TEST_F(Smoke, SkinsSceneShowsEveryBuiltInTextureFrameByFrameOnItsBackground) {
  using namespace SkinsScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const TScreenshot shot = Screenshot("skins");
  struct TWindow {
    bool Dark;
    int32_t DPI;
    TRect Bounds;
    std::vector<TRect> Cells;
    std::vector<int32_t> Own;  // of each cell's frame's pixels, those in the background's colour
  };
  std::vector<TWindow> windows;
  std::ifstream file(OutputDir() / (std::string(Name) + ".ready.cells"));
  for (std::string kind; file >> kind;) {
    TRect r;
    if (kind == "window") {
      int32_t dark = 0, dpi = 0;
      file >> dark >> dpi >> r.Left >> r.Top >> r.Right >> r.Bottom;
      windows.push_back({dark != 0, dpi, r, {}, {}});
    } else {
      ASSERT_EQ(kind, "cell");
      ASSERT_FALSE(windows.empty());
      int32_t own = 0;
      file >> r.Left >> r.Top >> r.Right >> r.Bottom >> own;
      windows.back().Cells.push_back(r);
      windows.back().Own.push_back(own);
    }
  }
  // Day and night, each at both DPIs, with the same frames.
  ASSERT_EQ(windows.size(), 4u);
  for (const TWindow& window : windows) {
    SCOPED_TRACE(std::string(window.Dark ? "night " : "day ") + std::to_string(window.DPI));
    EXPECT_GT(window.Cells.size(), 100u);
    EXPECT_EQ(window.Cells.size(), windows[0].Cells.size());
    const uint32_t background = 0xFF000000u | (window.Dark ? NightBackground : DayBackground);
    EXPECT_EQ(NotFilled(shot, TRect(window.Bounds.Left, window.Bounds.Top, window.Bounds.Right,
                                    window.Bounds.Top + Border),
                        background),
              "");
    for (size_t i = 0; i < window.Cells.size(); ++i) {
      const TRect& cell = window.Cells[i];
      ASSERT_TRUE(window.Bounds.Contains(cell.TopLeft()));
      // The frame fills its cell: no background inside but where the frame has that colour itself,
      // background in the gap around it.
      int32_t uncovered = 0;
      for (int32_t y = cell.Top; y < cell.Bottom; ++y)
        for (int32_t x = cell.Left; x < cell.Right; ++x)
          if (shot.Pixel(x, y) == background) ++uncovered;
      EXPECT_LT(window.Own[i], cell.Width() * cell.Height()) << "nothing of the frame differs from the background";
      EXPECT_EQ(uncovered, window.Own[i]) << cell.Left << "," << cell.Top;
      EXPECT_EQ(NotFilled(shot, TRect(cell.Left - 1, cell.Top, cell.Left, cell.Bottom), background), "");
      EXPECT_EQ(NotFilled(shot, TRect(cell.Right, cell.Top, cell.Right + 1, cell.Bottom), background), "");
      EXPECT_EQ(NotFilled(shot, TRect(cell.Left, cell.Bottom, cell.Right, cell.Bottom + 1), background), "");
    }
  }
}

TEST_F(Smoke, ScreensSceneShowsEveryScreenPreparedInItsDeviceFrame) {
  using namespace ScreensScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const TScreenshot shot = Screenshot("screens");
  const std::vector<TWindow> windows = Layout(shot.Width);
  ASSERT_EQ(windows.size(), 6u);
  for (const TWindow& window : windows) {
    SCOPED_TRACE("device type " + std::to_string(window.Type) + ", orientation " + std::to_string(window.Orientation) +
                 ", " + std::to_string(window.Dpi) + " DPI");
    ASSERT_LE(window.Bounds.Bottom, shot.Height);
    for (size_t i = 0; i < window.Frames.size(); ++i) {
      SCOPED_TRACE(UTF8Encode(ScreenNames[i]));
      const TFrame& frame = window.Frames[i];
      const TPoint origin = window.Bounds.TopLeft();
      // The screen's content holds drawn views: many colours, not one.
      const TRect content = Offset(frame.Content, origin);
      std::set<uint32_t> colours;
      for (int32_t y = content.Top + 1; y < content.Bottom - 1; ++y)
        for (int32_t x = content.Left + 1; x < content.Right - 1; ++x) colours.insert(shot.Pixel(x, y));
      EXPECT_GE(colours.size(), 3u);

      // The frame's widest side beside the screen, away from its rounded corners and its edges, is
      // the frame's colour.
      TRect screen = frame.Content;
      for (const TRect& part : {frame.StatusBar, frame.Buttons})
        if (!part.IsEmpty()) screen = TRect(std::min(screen.Left, part.Left), std::min(screen.Top, part.Top),
                                            std::max(screen.Right, part.Right), std::max(screen.Bottom, part.Bottom));
      const TRect& outer = frame.Bounds;
      const TRect sides[] = {{outer.Left, screen.Top, screen.Left, screen.Bottom},
                             {screen.Right, screen.Top, outer.Right, screen.Bottom},
                             {screen.Left, outer.Top, screen.Right, screen.Top},
                             {screen.Left, screen.Bottom, screen.Right, outer.Bottom}};
      const TRect* widest = &sides[0];
      for (const TRect& side : sides)
        if (std::min(side.Width(), side.Height()) > std::min(widest->Width(), widest->Height())) widest = &side;
      TRect band = *widest;
      if (band.Width() < band.Height())
        band = TRect(band.Left + 2, band.Top + band.Height() / 4, band.Right - 2, band.Bottom - band.Height() / 4);
      else
        band = TRect(band.Left + band.Width() / 4, band.Top + 2, band.Right - band.Width() / 4, band.Bottom - 2);
      ASSERT_FALSE(band.IsEmpty());
      EXPECT_EQ(NotFilled(shot, Offset(band, origin), Rgb(FrameColor)), "");
    }
  }
}

TEST_F(Smoke, HintsSceneShowsTheHintBelowTheRestingPointerAt96And144Dpi) {
  using namespace HintsScene;
  for (const int32_t dpi : {96, 144}) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    const TXftDpi setting(FDisplay, dpi);
    TGalleryRun gallery(Name);
    ASSERT_TRUE(gallery.Shown());
    // Into the control, and to rest there.
    FDriver.MoveTo(TPoint(RestAt.X - 10, RestAt.Y - 10));
    FDriver.MoveTo(RestAt);
    ASSERT_TRUE(gallery.WaitForReport("hint shown")) << "no hint within 60 s";
    const TScreenshot shot = Screenshot("hints-" + std::to_string(dpi));

    // The frame's top-left corner at the pointer, below the 32 rows of a cursor the window system draws.
    const uint32_t border = Rgb(BorderColor);
    const TPoint corner(RestAt.X, RestAt.Y + 32);
    int32_t right = 0, bottom = 0;
    ExpectHintFrame(shot, corner, border, right, bottom);
    if (HasFatalFailure()) return;
    // The text keeps its padding, 8 pixels at 96 DPI and 12 at 144, and shows beyond it.
    const int32_t padding = dpi == 96 ? 8 : 12;
    EXPECT_EQ(NotFilled(shot, TRect(corner.X + 1, corner.Y + 1, corner.X + padding, bottom), 0xFFFFFFFFu), "");
    int32_t firstInk = right;
    for (int32_t y = corner.Y + 1; y < bottom; ++y)
      for (int32_t x = corner.X + 1; x < right; ++x)
        if ((shot.Pixel(x, y) & 0xFF) < 0x60) firstInk = std::min(firstInk, x);
    EXPECT_LE(firstInk - corner.X, padding + 3);
  }
}

TEST_F(Smoke, DropSceneTakesAFileManagersDragOnEitherTargetWithASkinnedHintAt96And144DpiDayAndNight) {
  using namespace DropScene;
  for (const int32_t dpi : {96, 144})
    for (const bool night : {false, true}) {
      const std::string variant = std::to_string(dpi) + (night ? "-night" : "-day");
      SCOPED_TRACE(variant);
      const TXftDpi setting(FDisplay, dpi);
      TGalleryRun gallery(Name, night ? "night" : "");
      ASSERT_TRUE(gallery.Shown());
      // Laid out at 96 DPI, scaled to the display's.
      const TRect area = gallery.Area();
      EXPECT_NEAR(area.Width(), Area.Width() * dpi / 96, 1);
      EXPECT_NEAR(area.Height(), Area.Height() * dpi / 96, 1);
      const uint32_t background = Screenshot("drop-" + variant + "-before").Pixel(area.Left + 4, area.Bottom - 4);

      // A file manager drags two files, one name with spaces, one with letters beyond ASCII, into the
      // right half: the pointer moves there and the drag follows it.
      const TPoint at(area.Left + area.Width() * 3 / 4, area.Top + area.Height() / 3);
      FDriver.MoveTo(at);
      TPeer fileManager;
      EXPECT_TRUE(fileManager.DragEnter(at, {"text/uri-list"},
                                        "file:///home/user/Skins/night%20blue.tvsk\r\nfile:///tmp/%C3%A9t%C3%A9.png\r\n"));
      ASSERT_TRUE(gallery.WaitForReport("hint shown")) << "no hint within 60 s";
      const TScreenshot during = Screenshot("drop-" + variant + "-drag");
      // The skinned hint below and right of the cursor (its position plus its 32 x 32 size): framed
      // in one colour, light by day and dark by night, its text in the other.
      const TPoint corner(at.X + 32, at.Y + 32);
      const uint32_t border = during.Pixel(corner.X, corner.Y);
      int32_t right = 0, bottom = 0;
      ExpectHintFrame(during, corner, border, right, bottom);
      if (HasFatalFailure()) return;
      const uint32_t inside = during.Pixel(corner.X + 2, corner.Y + 2);
      const int32_t lightness = static_cast<int32_t>((inside >> 16 & 0xFF) + (inside >> 8 & 0xFF) + (inside & 0xFF)) / 3;
      if (night)
        EXPECT_LT(lightness, 0x60) << std::hex << inside;
      else
        EXPECT_GT(lightness, 0xC0) << std::hex << inside;
      int32_t ink = 0;
      for (int32_t y = corner.Y + 1; y < bottom; ++y)
        for (int32_t x = corner.X + 1; x < right; ++x) {
          const uint32_t p = during.Pixel(x, y);
          const int32_t l = static_cast<int32_t>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
          if (std::abs(l - lightness) > 0x60) ++ink;
        }
      EXPECT_GT(ink, 40) << "no text in the hint";

      const TPeer::TDrop drop = fileManager.DragDrop();
      EXPECT_TRUE(drop.Finished);
      EXPECT_EQ(drop.Action, "XdndActionCopy");
      ASSERT_TRUE(gallery.WaitForReport("dropped 2 right"));
      // The hint has gone and the names stand in the right half only, from its top.
      const TScreenshot after = Screenshot("drop-" + variant + "-dropped");
      const TRect leftHalf(area.Left + 2, area.Top, area.Left + area.Width() / 2 - 2, area.Bottom);
      const TRect rightHalf(area.Left + area.Width() / 2 + 2, area.Top, area.Right, area.Bottom);
      EXPECT_EQ(NotFilled(after, leftHalf, background), "");
      int32_t names = 0;
      for (int32_t y = rightHalf.Top; y < rightHalf.Top + rightHalf.Height() / 3; ++y)
        for (int32_t x = rightHalf.Left; x < rightHalf.Right; ++x)
          if (after.Pixel(x, y) != background) ++names;
      EXPECT_GT(names, 100);
      EXPECT_EQ(NotFilled(after, TRect(rightHalf.Left, rightHalf.Bottom - rightHalf.Height() / 3, rightHalf.Right,
                                       rightHalf.Bottom),
                          background),
                "");
      EXPECT_EQ(NotFilled(after, TRect(corner.X, corner.Y, corner.X + 40, corner.Y + 10),
                          after.Pixel(corner.X - 1, corner.Y - 1)),
                "")
          << "the hint stayed";
    }
}

TEST_F(Smoke, BaseSceneBorderedTranslucentContainerAndASkinnedHint) {
  using namespace BaseScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const TScreenshot before = Screenshot("base");

  // The panel's outer frame is the only lime on the screen: its first pixel is the panel's corner.
  const uint32_t outer = Rgb(OuterBorder), inner = Rgb(InnerBorder);
  TPoint panel(-1, -1);
  for (int32_t y = 0; y < before.Height && panel.X < 0; ++y)
    for (int32_t x = 0; x < before.Width; ++x)
      if (before.Pixel(x, y) == outer) {
        panel = TPoint(x, y);
        break;
      }
  ASSERT_GE(panel.X, 0) << "no frame on the screen";
  const int32_t w = Panel.Width(), h = Panel.Height();
  // The double frame, one pixel of each colour, on every side (away from the corners).
  EXPECT_EQ(NotFilled(before, TRect(panel.X + 2, panel.Y, panel.X + w - 2, panel.Y + 1), outer), "");
  EXPECT_EQ(NotFilled(before, TRect(panel.X + 2, panel.Y + 1, panel.X + w - 2, panel.Y + 2), inner), "");
  EXPECT_EQ(NotFilled(before, TRect(panel.X, panel.Y + 2, panel.X + 1, panel.Y + h - 2), outer), "");
  EXPECT_EQ(NotFilled(before, TRect(panel.X + 1, panel.Y + 2, panel.X + 2, panel.Y + h - 2), inner), "");
  EXPECT_EQ(NotFilled(before, TRect(panel.X + w - 1, panel.Y + 2, panel.X + w, panel.Y + h - 2), outer), "");
  EXPECT_EQ(NotFilled(before, TRect(panel.X + w - 2, panel.Y + 2, panel.X + w - 1, panel.Y + h - 2), inner), "");
  EXPECT_EQ(NotFilled(before, TRect(panel.X + 2, panel.Y + h - 1, panel.X + w - 2, panel.Y + h), outer), "");
  EXPECT_EQ(NotFilled(before, TRect(panel.X + 2, panel.Y + h - 2, panel.X + w - 2, panel.Y + h - 1), inner), "");
  // Inside, on rows down the panel, half white over the gradient beside it on the same row: neither
  // the white nor the gradient, each channel halfway between them.
  const uint32_t white = Rgb(ContentColor);
  for (const int32_t dy : {10, h / 2, h - 10}) {
    SCOPED_TRACE("row " + std::to_string(dy));
    const uint32_t gradient = before.Pixel(panel.X - 10, panel.Y + dy);
    const uint32_t blended = before.Pixel(panel.X + 20, panel.Y + dy);
    EXPECT_NE(blended, white);
    EXPECT_NE(blended, gradient);
    for (const int32_t shift : {0, 8, 16}) {
      const int32_t expected = (static_cast<int32_t>((gradient >> shift) & 0xFF) * (255 - ContentOpacity) +
                                static_cast<int32_t>((white >> shift) & 0xFF) * ContentOpacity) / 255;
      EXPECT_NEAR(static_cast<int32_t>((blended >> shift) & 0xFF), expected, 3) << "channel at bit " << shift;
    }
  }

  // Into the bare control, and to rest there.
  const TPoint rest(panel.X + RestAt.X, panel.Y + RestAt.Y);
  FDriver.MoveTo(TPoint(rest.X - 10, rest.Y - 10));
  FDriver.MoveTo(rest);
  ASSERT_TRUE(gallery.WaitForReport("hint shown")) << "no hint within 60 s";
  const TScreenshot shot = Screenshot("base-hint");
  // The skinned hint's frame starts in the pointer's column, a little below it.
  const uint32_t border = Rgb(HintBorder);
  int32_t top = rest.Y + 1;
  while (top < rest.Y + 64 && shot.Pixel(rest.X, top) != border) ++top;
  ASSERT_LT(top, rest.Y + 64) << "no hint frame below the pointer";
  int32_t right = 0, bottom = 0;
  ExpectHintFrame(shot, TPoint(rest.X, top), border, right, bottom);

  // A cursor per point of one non-windowed control: the theme's hand over its left strip only.
  XcursorImage* hand = XcursorLibraryLoadImage("hand2", "DMZ-White", 32);
  ASSERT_NE(hand, nullptr) << "the DMZ cursor theme is missing (dmz-cursor-theme)";
  const auto isHand = [hand](const XFixesCursorImage& AShown) {
    return SameImage(AShown, static_cast<int32_t>(hand->width), static_cast<int32_t>(hand->height),
                     TPoint(static_cast<int32_t>(hand->xhot), static_cast<int32_t>(hand->yhot)), hand->pixels);
  };
  EXPECT_TRUE(PointerShows(TPoint(panel.X + Bare.Left + HandStrip / 2, panel.Y + Bare.Top + 20), isHand));
  EXPECT_TRUE(PointerShows(rest, [&isHand](const XFixesCursorImage& AShown) { return !isHand(AShown); }));
  XcursorImageDestroy(hand);
}

TEST_F(Smoke, PicturesSceneSelectorPalettesBevelAndMagnifierInDayAndNightAt96And144Dpi) {
  using namespace PicturesScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  // Where the gallery put everything, window by window.
  struct TCell {
    TRect Bounds;
    uint32_t Color;
  };
  struct TWindowPlaces {
    bool Dark = false;
    int32_t DPI = 0;
    TRect Bounds, Display, Frame, Bevel, Magnifier, Square;
    uint32_t Line1 = 0, Line2 = 0, Grid = 0;
    int32_t Zoom = 0;
    std::vector<TCell> Cells;
  };
  std::vector<TWindowPlaces> windows;
  TPoint handle;
  {
    std::ifstream file(OutputDir() / (std::string(Name) + ".ready.pictures"));
    const auto read = [&file] {
      TRect r;
      file >> r.Left >> r.Top >> r.Right >> r.Bottom;
      return r;
    };
    const auto color = [&file] {
      std::string text;
      file >> text;
      return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
    };
    for (std::string kind; file >> kind;) {
      if (kind == "window") {
        TWindowPlaces w;
        int32_t dark = 0;
        file >> dark >> w.DPI;
        w.Dark = dark != 0;
        w.Bounds = read();
        windows.push_back(w);
        continue;
      }
      if (kind == "handle") {
        file >> handle.X >> handle.Y;
        continue;
      }
      ASSERT_FALSE(windows.empty()) << kind;
      TWindowPlaces& w = windows.back();
      if (kind == "selector") {
        w.Display = read();
        w.Frame = read();
      } else if (kind == "cell") {
        const TRect r = read();
        w.Cells.push_back({r, color()});
      } else if (kind == "bevel") {
        w.Bevel = read();
        w.Line1 = color();
        w.Line2 = color();
      } else if (kind == "magnifier") {
        w.Magnifier = read();
        file >> w.Zoom;
        w.Grid = color();
      } else {
        ASSERT_EQ(kind, "square");
        w.Square = read();
      }
    }
  }
  ASSERT_EQ(windows.size(), 4u);

  // The pointer rests on the first window's red square: every magnifier shows it.
  const TPoint rest = Center(windows[0].Square);
  FDriver.MoveTo(TPoint(rest.X - 5, rest.Y - 5));
  FDriver.MoveTo(rest);
  ASSERT_TRUE(gallery.WaitForReport("magnified red")) << "the magnifiers showed no red within 60 s";
  const TScreenshot shot = Screenshot("pictures");

  const auto near = [](uint32_t APixel, uint32_t AExpected, int32_t ATolerance) {
    for (int32_t shift : {0, 8, 16})
      if (std::abs(static_cast<int32_t>((APixel >> shift) & 0xFF) - static_cast<int32_t>((AExpected >> shift) & 0xFF)) >
          ATolerance)
        return false;
    return true;
  };
  const auto rgb = [](uint32_t AArgb) { return 0xFF000000u | (AArgb & 0xFFFFFFu); };
  const uint32_t red = Rgb(clRed), cyan = Rgb(clAqua);
  for (const TWindowPlaces& w : windows) {
    SCOPED_TRACE(std::string(w.Dark ? "night " : "day ") + std::to_string(w.DPI));
    // The crop's frame inverted over the picture (red under its top-left corner and its top line),
    // the picture outside the crop darkened (black at 160 of 255), inside it as it is.
    const TRect& f = w.Frame;
    EXPECT_EQ(shot.Pixel(f.Left + 1, f.Top + 1), cyan);
    EXPECT_EQ(shot.Pixel(f.Left + f.Width() / 4, f.Top), cyan);
    EXPECT_EQ(shot.Pixel(f.Left + f.Width() / 4, f.Top + f.Height() / 4), red);
    EXPECT_TRUE(near(shot.Pixel(w.Display.Left + 5, w.Display.Top + 5), 0x5F0000, 2))
        << std::hex << shot.Pixel(w.Display.Left + 5, w.Display.Top + 5);
    EXPECT_TRUE(near(shot.Pixel(w.Display.Right - 6, w.Display.Bottom - 6), 0x5F5F00, 2));
    EXPECT_TRUE(near(shot.Pixel(f.Left + f.Width() / 4, f.Top - 2), 0x5F0000, 2));

    // Every cell of both palettes in its colour at its place: 15 columns of a colour and 5 tints,
    // and the 20 classic colours.
    EXPECT_EQ(w.Cells.size(), 15u * 6 + 20);
    for (const TCell& cell : w.Cells) {
      const TPoint c = Center(cell.Bounds);
      EXPECT_EQ(shot.Pixel(c.X, c.Y), rgb(cell.Color)) << c.X << "," << c.Y;
    }

    // The bevel's two lines along its top, the window's background inside it.
    const uint32_t background = 0xFF000000u | (w.Dark ? SkinsScene::NightBackground : SkinsScene::DayBackground);
    const int32_t middle = (w.Bevel.Left + w.Bevel.Right) / 2;
    EXPECT_EQ(shot.Pixel(middle, w.Bevel.Top), rgb(w.Line1));
    EXPECT_EQ(shot.Pixel(middle, w.Bevel.Top + 1), rgb(w.Line2));
    EXPECT_EQ(shot.Pixel(w.Bevel.Left, (w.Bevel.Top + w.Bevel.Bottom) / 2), rgb(w.Line1));
    EXPECT_EQ(shot.Pixel(middle, (w.Bevel.Top + w.Bevel.Bottom) / 2), background);

    // The magnifier: red, a grid line every zoomed pixel (every tenth 3 wide), a cyan crosshair.
    const TRect& m = w.Magnifier;
    const int32_t z = w.Zoom;
    EXPECT_EQ(z, w.DPI == 96 ? Zoom : Zoom * 3 / 2);
    const int32_t row = m.Top + 3 * z + z / 2;
    const uint32_t grid = rgb(w.Grid);
    for (int32_t c = 1; c < m.Width() / z; ++c) {
      EXPECT_EQ(shot.Pixel(m.Left + c * z, row), grid) << "column " << c;
      EXPECT_EQ(shot.Pixel(m.Left + c * z + z / 2, row), red) << "column " << c;
    }
    for (int32_t r = 1; r < m.Height() / z; ++r) EXPECT_EQ(shot.Pixel(m.Left + z / 2, m.Top + r * z), grid) << r;
    EXPECT_EQ(shot.Pixel(m.Left + 10 * z - 1, row), grid);
    EXPECT_EQ(shot.Pixel(m.Left + 10 * z + 1, row), grid);
    EXPECT_EQ(shot.Pixel(m.Left + 10 * z + 2, row), red);
    const TPoint cross(m.Left + m.Width() / (2 * z) * z - z / 2, m.Top + m.Height() / (2 * z) * z - z / 2);
    EXPECT_TRUE(near(shot.Pixel(cross.X, cross.Y), cyan, 8)) << std::hex << shot.Pixel(cross.X, cross.Y);
    EXPECT_TRUE(near(shot.Pixel(cross.X - 3, cross.Y), cyan, 8));
    EXPECT_TRUE(near(shot.Pixel(cross.X, cross.Y + 3), cyan, 8));
    EXPECT_EQ(NotFilled(shot, TRect(w.Square.Left, w.Square.Top, w.Square.Right, w.Square.Bottom), red), "");
  }

  // The first window's crop: its bottom-right handle dragged 20 right and 10 down.
  FDriver.Drag(handle, TPoint(handle.X + Drag.X, handle.Y + Drag.Y), 2);
  FDriver.MoveTo(rest);
  ASSERT_TRUE(gallery.WaitForReport("crop " + std::to_string(Dragged.Left) + " " + std::to_string(Dragged.Top) + " " +
                                    std::to_string(Dragged.Right) + " " + std::to_string(Dragged.Bottom)));
  // The frame's new bottom-right corner, inverted over the picture's yellow, reaches the server.
  const TRect& f = windows[0].Frame;
  const TPoint corner(f.Right + Drag.X - 2, f.Bottom + Drag.Y - 2);
  EXPECT_TRUE(WaitFor([&] { return ServerPixel(corner) == Rgb(clBlue); })) << std::hex << ServerPixel(corner);
  const TScreenshot dragged = Screenshot("pictures-dragged");
  EXPECT_EQ(dragged.Pixel(f.Right - 2, f.Bottom - 2), Rgb(clYellow));  // inside the crop now
}

TEST_F(Smoke, FormsSceneLabelsReplacedImageListsAndAPopupAboveItsControlDayAndNight) {
  using namespace FormsScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  std::map<std::string, TRect> at;
  {
    std::ifstream file(OutputDir() / (std::string(Name) + ".ready.cells"));
    std::string what;
    TRect r;
    while (file >> what >> r.Left >> r.Top >> r.Right >> r.Bottom) at[what] = r;
  }
  for (const char* what : {"dialog96", "dialog144", "control", "popup", "line96", "text96", "link96", "picture96",
                           "line144", "text144", "link144", "picture144"})
    ASSERT_TRUE(at.count(what)) << what << " is not in the gallery's list";
  const auto rgb = [](uint32_t AColor) { return 0xFF000000u | AColor; };
  const auto holds = [](const TScreenshot& AShot, const TRect& R, uint32_t AColor) {
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x)
        if (AShot.Pixel(x, y) == AColor) return true;
    return false;
  };
  // The popup: above its control near the screen's bottom, wholly on the screen.
  const TRect popup = at["popup"], control = at["control"];
  EXPECT_LE(popup.Bottom, control.Top);
  EXPECT_EQ(popup.Left, control.Left);
  EXPECT_GE(popup.Top, 0);
  EXPECT_LE(popup.Bottom, DisplayHeight(FDisplay, DefaultScreen(FDisplay)));
  // The 144-DPI pictures are half as large again.
  EXPECT_EQ(at["picture96"].Width(), PictureSize);
  EXPECT_EQ(at["picture144"].Width(), PictureSize * 3 / 2);

  const auto check = [&](const TScreenshot& AShot, const TSkinColors& ASkin, TColor APicture96, TColor APicture144) {
    for (const char* dpi : {"96", "144"}) {
      SCOPED_TRACE(std::string("at ") + dpi);
      const std::string suffix = dpi;
      const TRect dialog = at["dialog" + suffix], line = at["line" + suffix], text = at["text" + suffix];
      EXPECT_EQ(AShot.Pixel(dialog.Right - 10, dialog.Bottom - 10), rgb(ASkin.Background)) << "the skin's background";
      EXPECT_TRUE(holds(AShot, text, rgb(ASkin.Text))) << "the skin's text colour";
      // The separator: its two colours in its two rows beside the text, and a gap after the text.
      EXPECT_EQ(NotFilled(AShot, TRect(text.Right + 8, line.Top, line.Right, line.Top + 1), rgb(ASkin.Line1)), "");
      EXPECT_EQ(NotFilled(AShot, TRect(text.Right + 8, line.Top + 1, line.Right, line.Top + 2), rgb(ASkin.Line2)), "");
      EXPECT_EQ(AShot.Pixel(text.Right + 2, line.Top), rgb(ASkin.Background));
      // The picture of the list the form chose for its DPI and the night mode.
      const TRect picture = at["picture" + suffix];
      EXPECT_EQ(AShot.Pixel(picture.Left + 2, picture.Top + picture.Height() / 2),
                Rgb(suffix == "96" ? APicture96 : APicture144));
    }
  };
  const TScreenshot day = Screenshot("forms-day");
  check(day, Day, DayPicture, DayPicture150);
  EXPECT_FALSE(holds(day, at["link96"], rgb(Day.Hyperlink))) << "a link not hovered has the text's colour";

  // F2 into the popup, which has the activation: night mode.
  FDriver.Key(XK_F2);
  ASSERT_TRUE(gallery.WaitForReport("night shown")) << "no night mode within 60 s";
  // The pointer on the 96-DPI link: it takes the link colour.
  const TPoint link = Center(at["link96"]);
  FDriver.MoveTo(TPoint(link.X - 5, link.Y));
  FDriver.MoveTo(link);
  // Reported once the loop is idle with the link painted again and on the server.
  ASSERT_TRUE(gallery.WaitForReport("link hovered")) << "the link was not hovered within 60 s";
  const TScreenshot night = Screenshot("forms-night");
  check(night, Night, NightPicture, NightPicture150);
  EXPECT_TRUE(holds(night, at["link96"], rgb(Night.Hyperlink))) << "the hovered link's colour";
  EXPECT_FALSE(holds(night, at["link144"], rgb(Night.Hyperlink))) << "only the hovered link";
}

// The base scene at 96 and at 144 DPI: the form and its panel are half as large again at 144, not
// only the hint.
TEST_F(Smoke, BaseSceneScalesItsFormAndPanelWithTheDpi) {
  using namespace BaseScene;
  // The smallest rectangle holding every pixel AIs accepts.
  const auto bounds = [](const TScreenshot& AShot, const std::function<bool(uint32_t)>& AIs) {
    TRect box(AShot.Width, AShot.Height, 0, 0);
    for (int32_t y = 0; y < AShot.Height; ++y)
      for (int32_t x = 0; x < AShot.Width; ++x)
        if (AIs(AShot.Pixel(x, y)))
          box = TRect(std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1));
    return box;
  };
  // The gradient from red to blue fills the form's client area; the panel's outer frame is lime.
  const auto gradient = [](uint32_t APixel) {
    const int32_t r = (APixel >> 16) & 0xFF, g = (APixel >> 8) & 0xFF, b = APixel & 0xFF;
    return g < 8 && r + b >= 245 && r + b <= 265;
  };
  const uint32_t lime = Rgb(OuterBorder);
  TSize form[2], panel[2];
  for (const int32_t i : {0, 1}) {
    const int32_t dpi = i == 0 ? 96 : 144;
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    const TXftDpi setting(FDisplay, dpi);
    TGalleryRun gallery(Name);
    ASSERT_TRUE(gallery.Shown());
    const TScreenshot shot = Screenshot("base-" + std::to_string(dpi));
    form[i] = bounds(shot, gradient).Size();
    panel[i] = bounds(shot, [lime](uint32_t APixel) { return APixel == lime; }).Size();
    ASSERT_GT(panel[i].cx, 0) << "no panel on the screen";
  }
  for (const auto& [at96, at144] : {std::pair{form[0], form[1]}, std::pair{panel[0], panel[1]}}) {
    EXPECT_NEAR(at144.cx, at96.cx * 3 / 2, 2) << at96.cx << " x " << at96.cy << " at 96 DPI";
    EXPECT_NEAR(at144.cy, at96.cy * 3 / 2, 2) << at96.cx << " x " << at96.cy << " at 96 DPI";
  }
}

TEST_F(Smoke, ButtonsSceneHoversClicksAndScrollsInBothSkinsAtTwoDPIs) {
  using namespace ButtonsScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const auto forms = gallery.SceneForms("control");
  ASSERT_EQ(forms.size(), 4u);
  const TScreenshot before = Screenshot("buttons");

  std::vector<TRect> thumbs;  // each form's thumb after one page
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const auto& form = forms[i];
    // The unchecked box, on its mark at the left of the row.
    const TRect box = form.Places.at("Unchecked");
    FDriver.Click(TPoint(box.Left + 6 * form.DPI / 96, (box.Top + box.Bottom) / 2));
    ASSERT_TRUE(gallery.WaitForReport("checked " + std::to_string(i) + " 1")) << "the box was not checked";
    // The horizontal bar's page area right of the thumb: one page.
    const TRect bar = form.Places.at("Horz");
    const TRect thumb = form.Places.at("Thumb");
    FDriver.Click(TPoint(thumb.Right + (bar.Right - thumb.Right) / 3, (bar.Top + bar.Bottom) / 2));
    std::string line;
    ASSERT_TRUE(gallery.WaitForReportStartingWith("scrolled " + std::to_string(i) + " ", line))
        << "the bar did not scroll";
    std::istringstream words(line);
    std::string word;
    int32_t index = 0, position = 0;
    TRect moved;
    words >> word >> index >> position >> moved.Left >> moved.Top >> moved.Right >> moved.Bottom;
    EXPECT_EQ(position, BarPage);
    EXPECT_EQ(moved.Width(), thumb.Width());
    EXPECT_GT(moved.Left, thumb.Right - 2);  // a page of 20 of 100 moves it about its own length
    thumbs.push_back(moved);
  }

  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const auto& form = forms[i];
    const TRect plain = form.Places.at("Plain");
    FDriver.MoveTo(Center(plain));
    ASSERT_TRUE(gallery.WaitForReport("hovered " + std::to_string(i))) << "no hover within 60 s";
    const TScreenshot shot = Screenshot("buttons-" + std::to_string(i));
    // The hovered face differs from the face it had; the button beside it kept its own.
    const int32_t inset = 6 * form.DPI / 96;
    const TPoint face(plain.Left + inset, plain.Top + inset);
    EXPECT_NE(shot.Pixel(face.X, face.Y), before.Pixel(face.X, face.Y));
    const TRect menu = form.Places.at("Arrow");
    EXPECT_EQ(shot.Pixel(menu.Left + inset, menu.Top + inset), before.Pixel(menu.Left + inset, menu.Top + inset));
    // The clicked box's mark changed.
    const TRect box = form.Places.at("Unchecked");
    const int32_t mark = 13 * form.DPI / 96;
    bool changed = false;
    for (int32_t y = box.Top; y < box.Bottom && !changed; ++y)
      for (int32_t x = box.Left; x < box.Left + mark; ++x)
        if (shot.Pixel(x, y) != before.Pixel(x, y)) changed = true;
    EXPECT_TRUE(changed) << "the box's mark looks as before";
    // The thumb's picture moved along the bar by what it moved.
    const TRect thumb = form.Places.at("Thumb");
    const int32_t dx = thumbs[i].Left - thumb.Left;
    std::string moved;
    for (int32_t y = thumb.Top + 1; y < thumb.Bottom - 1 && moved.empty(); ++y)
      for (int32_t x = thumb.Left; x < thumb.Right; ++x)
        if (shot.Pixel(x + dx, y) != before.Pixel(x, y)) {
          moved = "(" + std::to_string(x + dx) + "," + std::to_string(y) + ") differs from the thumb before";
          break;
        }
    EXPECT_EQ(moved, "");
  }
}

namespace {

// How far apart two colours are: the largest difference of a channel.
int32_t ColorDistance(uint32_t A, uint32_t B) {
  int32_t most = 0;
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(static_cast<int32_t>((A >> shift) & 0xFF) - static_cast<int32_t>((B >> shift) & 0xFF)));
  return most;
}

}  // namespace

TEST_F(Smoke, EditsSceneShowsSelectionHintPasswordAndButtonsInBothSkinsAtTwoDPIs) {
  using namespace EditsScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  struct TSceneForm {
    int32_t DPI = 0;
    std::map<std::string, TRect> Controls;
    TRect Selection;
    std::vector<TRect> Buttons;
    uint32_t Content = 0, TextDisabled = 0, Highlight = 0;
  };
  std::vector<TSceneForm> forms;
  std::ifstream cells(OutputDir() / (std::string(Name) + ".ready.cells"));
  for (std::string kind; cells >> kind;) {
    size_t index = 0;
    TRect r;
    cells >> index;
    if (kind == "form") {
      int32_t dark = 0, dpi = 0;
      cells >> dark >> dpi >> r.Left >> r.Top >> r.Right >> r.Bottom;
      forms.push_back({dpi, {}, {}, {}});
      continue;
    }
    ASSERT_LT(index, forms.size());
    TSceneForm& form = forms[index];
    if (kind == "colors") {
      cells >> form.Content >> form.TextDisabled >> form.Highlight;
      continue;
    }
    std::string name;
    if (kind == "control") cells >> name;
    cells >> r.Left >> r.Top >> r.Right >> r.Bottom;
    if (kind == "control")
      form.Controls[name] = r;
    else if (kind == "selection")
      form.Selection = r;
    else if (kind == "button")
      form.Buttons.push_back(r);
  }
  ASSERT_EQ(forms.size(), 4u);
  const TScreenshot shot = Screenshot("edits");
  const auto pixel = [&shot](int32_t X, int32_t Y) { return shot.Pixel(X, Y) & 0xFFFFFFu; };
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const TSceneForm& form = forms[i];
    // The selection: the highlight over the measured word, the word's glyphs drawn over it, and
    // the text's own left of it.
    const TRect selected = form.Selection;
    ASSERT_GT(selected.Width(), 20);
    int32_t lit = 0, glyphs = 0;
    for (int32_t y = selected.Top; y < selected.Bottom; ++y)
      for (int32_t x = selected.Left; x < selected.Right; ++x) (pixel(x, y) == form.Highlight ? lit : glyphs)++;
    EXPECT_GT(lit, selected.Width() * selected.Height() / 2);
    EXPECT_GT(glyphs, selected.Width());
    for (int32_t y = selected.Top; y < selected.Bottom; ++y) {
      EXPECT_NE(pixel(selected.Left - 1, y), form.Highlight) << "the highlight starts where the word does";
      EXPECT_NE(pixel(selected.Right, y), form.Highlight) << "and ends where it ends";
    }
    // The hint: drawn, and in the disabled colour, never darker or brighter than it.
    const TRect hint = form.Controls.at("Hint.Inner");
    const int32_t disabled = ColorDistance(form.Content, form.TextDisabled);
    int32_t farthest = 0;
    for (int32_t y = hint.Top; y < hint.Bottom; ++y)
      for (int32_t x = hint.Left; x < hint.Right; ++x) farthest = std::max(farthest, ColorDistance(pixel(x, y), form.Content));
    EXPECT_GE(farthest, disabled / 2) << "no hint to be seen";
    EXPECT_LE(farthest, disabled + 8) << "the hint is not in the disabled colour";
    // The password: one glyph per character.
    const TRect password = form.Controls.at("Password.Inner");
    int32_t glyphRuns = 0;
    bool inGlyph = false;
    for (int32_t x = password.Left; x < password.Right; ++x) {
      bool ink = false;
      for (int32_t y = password.Top; y < password.Bottom && !ink; ++y) ink = ColorDistance(pixel(x, y), form.Content) > 64;
      if (ink && !inGlyph) ++glyphRuns;
      inGlyph = ink;
    }
    EXPECT_EQ(glyphRuns, static_cast<int32_t>(std::u16string_view(Password).size()));
    // The buttons: side by side at the right edge, right of the editor, each drawn.
    const TRect edit = form.Controls.at("Buttons");
    ASSERT_EQ(form.Buttons.size(), 2u);
    EXPECT_GE(form.Buttons[1].Right, edit.Right - 1 - 2 * form.DPI / 96);
    EXPECT_LE(form.Buttons[1].Right, edit.Right - 2);
    EXPECT_LT(form.Buttons[0].Right, form.Buttons[1].Left);
    EXPECT_LE(form.Controls.at("Buttons.Inner").Right, form.Buttons[0].Left);
    for (const TRect& button : form.Buttons) {
      int32_t drawn = 0;
      for (int32_t y = button.Top; y < button.Bottom; ++y)
        for (int32_t x = button.Left; x < button.Right; ++x) drawn += pixel(x, y) != form.Content ? 1 : 0;
      EXPECT_GT(drawn, button.Width()) << "the button's face is not drawn";
    }
  }
}

TEST_F(Smoke, MemoSceneTakesATypedLineAndTheWheelInBothSkinsAtTwoDPIs) {
  using namespace MemoScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  struct TSceneForm {
    int32_t DPI = 0;
    std::map<std::string, TRect> Controls;
    TPoint Click;
    uint32_t Content = 0, Text = 0;
  };
  std::vector<TSceneForm> forms;
  std::ifstream cells(fs::path(SMOKE_OUTPUT_DIR) / (std::string(Name) + ".ready.cells"));
  for (std::string kind; cells >> kind;) {
    size_t index = 0;
    TRect r;
    cells >> index;
    if (kind == "form") {
      int32_t dark = 0, dpi = 0;
      cells >> dark >> dpi >> r.Left >> r.Top >> r.Right >> r.Bottom;
      forms.push_back({dpi, {}, {}, 0, 0});
      continue;
    }
    ASSERT_LT(index, forms.size());
    TSceneForm& form = forms[index];
    if (kind == "click") {
      cells >> form.Click.X >> form.Click.Y;
    } else if (kind == "colors") {
      cells >> form.Content >> form.Text;
    } else {
      ASSERT_EQ(kind, "control");
      std::string name;
      cells >> name >> r.Left >> r.Top >> r.Right >> r.Bottom;
      form.Controls[name] = r;
    }
  }
  ASSERT_EQ(forms.size(), 4u);
  const TScreenshot before = Screenshot("memo-before");
  struct TScrolled {
    TRect Thumb, Line;
    std::string Text;
  };
  std::vector<TScrolled> scrolled(forms.size());
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const TSceneForm& form = forms[i];
    FDriver.Click(form.Click);
    // "Café 😀 typed", Enter: "é" and "😀" on keys of their own, as on a keyboard of another layout.
    FDriver.Type("Café 😀 typed");
    FDriver.Key(XK_Return);
    // A notch of the wheel over the text.
    const TRect inner = form.Controls.at("Inner");
    FDriver.Wheel(Center(inner), -1);
    const std::string prefix = "scrolled " + std::to_string(i) + " " + std::to_string(WheelLines) + " ";
    std::string line;
    ASSERT_TRUE(WaitFor([&] {
      std::ifstream file(fs::path(SMOKE_OUTPUT_DIR) / (std::string(Name) + ".ready"));
      for (std::string candidate; std::getline(file, candidate);)
        if (candidate.rfind(prefix, 0) == 0) {
          line = candidate;
          return true;
        }
      return false;
    })) << "the wheel did not scroll the memo";
    std::istringstream words(line.substr(prefix.size()));
    TScrolled& result = scrolled[i];
    words >> result.Thumb.Left >> result.Thumb.Top >> result.Thumb.Right >> result.Thumb.Bottom >> result.Line.Left >>
        result.Line.Top >> result.Line.Right >> result.Line.Bottom;
    std::getline(words >> std::ws, result.Text);
    EXPECT_EQ(result.Text, UTF8Encode(Typed));
  }
  const TScreenshot shot = Screenshot("memo");
  const auto pixel = [&shot](int32_t X, int32_t Y) { return shot.Pixel(X, Y) & 0xFFFFFFu; };
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const TSceneForm& form = forms[i];
    const TScrolled& result = scrolled[i];
    // The typed line shows on the row the wheel brought it to, its glyphs in the text's colour.
    const TRect inner = form.Controls.at("Inner");
    const int32_t height = result.Line.Height();
    ASSERT_GT(height, 0);
    EXPECT_EQ(result.Line.Top - inner.Top, ((form.Click.Y - inner.Top) / height - WheelLines) * height);
    const int32_t contrast = ColorDistance(form.Text, form.Content);
    int32_t ink = 0, right = 0;
    for (int32_t y = result.Line.Top; y < result.Line.Bottom; ++y)
      for (int32_t x = result.Line.Left; x < result.Line.Right; ++x)
        if (2 * ColorDistance(pixel(x, y), form.Content) > contrast) {
          ++ink;
          right = std::max(right, x);
        }
    EXPECT_GT(ink, 60 * form.DPI / 96) << "no text to be seen on the typed line";
    EXPECT_GT(right - result.Line.Left, 40 * form.DPI / 96) << "the typed line is shorter than what was typed";
    // The thumb moved down with the text, its picture whole at its new place.
    const TRect thumb = form.Controls.at("Thumb");
    EXPECT_GT(result.Thumb.Top, thumb.Top);
    EXPECT_EQ(result.Thumb.Height(), thumb.Height());
    const int32_t dy = result.Thumb.Top - thumb.Top;
    std::string moved;
    for (int32_t y = thumb.Top; y < thumb.Bottom && moved.empty(); ++y)
      for (int32_t x = thumb.Left; x < thumb.Right; ++x)
        if (shot.Pixel(x, y + dy) != before.Pixel(x, y)) {
          moved = "(" + std::to_string(x) + "," + std::to_string(y + dy) + ") differs from the thumb before";
          break;
        }
    EXPECT_EQ(moved, "");
  }
}

TEST_F(Smoke, MenuSceneOpensBelowTheClickWithItsSubmenuAndClosesOnTheDesktop) {
  using namespace MenuScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const auto reported = [&](const std::string& APrefix, TRect& ARect) {
    return WaitFor([&] {
      std::ifstream file(OutputDir() / (std::string(Name) + ".ready"));
      for (std::string line; std::getline(file, line);)
        if (line.rfind(APrefix, 0) == 0) {
          std::istringstream words(line.substr(APrefix.size()));
          words >> ARect.Left >> ARect.Top >> ARect.Right >> ARect.Bottom;
          return true;
        }
      return false;
    });
  };
  for (size_t i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    const bool dark = i >= 2;
    const int32_t dpi = DPIs[i % 2];
    SCOPED_TRACE(std::string(dark ? "night " : "day ") + std::to_string(dpi) + " DPI");
    const TPoint form = FormAt(dark, dpi);
    const TPoint click(form.X + ClickAt.X * dpi / 96, form.Y + ClickAt.Y * dpi / 96);
    FDriver.Click(click, 3);
    TRect menu, row, first, checked, submenu;
    ASSERT_TRUE(reported("menu " + n + " ", menu)) << "no menu within 60 s";
    ASSERT_TRUE(reported("row " + n + " ", row));
    ASSERT_TRUE(reported("first " + n + " ", first));
    ASSERT_TRUE(reported("checked " + n + " ", checked));
    // Below and right of the click: at (x, y + 1) of the point the menu was asked for.
    EXPECT_EQ(menu.TopLeft(), TPoint(click.X, click.Y + 1));
    // Resting on "Recent" opens its submenu after the delay, beside the row.
    FDriver.MoveTo(Center(row));
    ASSERT_TRUE(reported("submenu " + n + " ", submenu)) << "no submenu within 60 s";
    EXPECT_EQ(submenu.Left, row.Right);
    EXPECT_GT(submenu.Bottom, row.Top);
    EXPECT_LT(submenu.Top, row.Bottom);
    const TScreenshot shot = Screenshot("menu-" + n);
    // The border ring is drawn round the menu: its corner is not the form's background.
    EXPECT_NE(shot.Pixel(menu.Left, menu.Top), shot.Pixel(click.X - 2, click.Y - 2));
    // The gutter is one strip down the rows ("Open" to "Word wrap"), up to its rule.
    // Pixels of R that are not AColor.
    const auto differing = [&shot](const TRect& R, uint32_t AColor) {
      int count = 0;
      for (int32_t y = R.Top; y < R.Bottom; ++y)
        for (int32_t x = R.Left; x < R.Right; ++x) count += shot.Pixel(x, y) != AColor ? 1 : 0;
      return count;
    };
    const uint32_t strip = shot.Pixel(first.Left + 1, first.Top);
    EXPECT_EQ(differing(TRect(first.Left + 1, first.Top, first.Left + 2, checked.Bottom), strip), 0);
    int32_t rule = first.Left + 1;
    while (rule < first.Right && shot.Pixel(rule, first.Top) == strip) ++rule;
    ASSERT_LT(rule, first.Left + first.Width() / 2) << "no gutter";
    // The checked row has its mark in the gutter; the plain row has none.
    EXPECT_EQ(differing(TRect(first.Left, first.Top, rule, first.Bottom), strip), 0);
    EXPECT_GT(differing(TRect(checked.Left, checked.Top, rule, checked.Bottom), strip), 0);
    // The shortcut keeps the row's right padding: the last columns of "Open  Ctrl+O" are bare.
    const TRect padding(first.Right - 3 * dpi / 96, first.Top, first.Right, first.Bottom);
    EXPECT_EQ(differing(padding, shot.Pixel(first.Right - 1, first.Top)), 0);
    // A press on the desktop closes both windows.
    FDriver.Click(TPoint(1270, 1010));
    ASSERT_TRUE(gallery.WaitForReport("closed " + n)) << "the menu stayed open";
  }
}

TEST_F(Smoke, CompoundSceneDragsACellWithItsPictureAndMarkerAndHoversAgainAfterTheDrop) {
  using namespace CompoundScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const auto forms = gallery.SceneForms("cell");
  ASSERT_EQ(forms.size(), 4u);
  const auto cell = [](const auto& AForm, int32_t APosition) { return AForm.Places.at(std::to_string(APosition)); };
  // Magenta at any strength: the marker's key colour must never reach the screen.
  const auto magentaIn = [](const TScreenshot& AShot, const TRect& R) {
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x) {
        const uint32_t p = AShot.Pixel(x, y);
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r > 0xC0 && b > 0xC0 && g < 0x60) return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    return std::string();
  };
  const int32_t target = 2;  // the marker before the third cell
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const auto& form = forms[i];
    ASSERT_EQ(form.Places.size(), static_cast<size_t>(Columns * Rows));
    const TRect dragged = cell(form, DraggableIndex);
    const TPoint from = Center(dragged), to = Center(cell(form, target));
    FDriver.MoveTo(from);
    FDriver.Press();
    for (int32_t step = 1; step <= 4; ++step)
      FDriver.MoveTo(TPoint(from.X + (to.X - from.X) * step / 4, from.Y + (to.Y - from.Y) * step / 4));
    std::string line;
    ASSERT_TRUE(gallery.WaitForReportStartingWith("dragging " + std::to_string(i) + " " + std::to_string(target) + " ", line))
        << "no marker within 60 s";
    std::istringstream words(line);
    std::string word;
    int32_t index = 0, position = 0;
    TRect marker;
    words >> word >> index >> position >> marker.Left >> marker.Top >> marker.Right >> marker.Bottom;
    const TScreenshot during = Screenshot("compound-" + std::to_string(i) + "-drag");

    // The drag picture: the cell's orange face, moved with the pointer.
    const TPoint shift(to.X - from.X, to.Y - from.Y);
    const TPoint face(dragged.Left + shift.X + 4, dragged.Top + shift.Y + 4);
    const uint32_t picture = during.Pixel(face.X, face.Y);
    EXPECT_GT((picture >> 16) & 0xFF, 0xC0u) << std::hex << picture;
    EXPECT_LT(picture & 0xFF, 0x40u) << std::hex << picture;
    // The marker: centred on the gap left of the target cell, as high as the cell and its arrows,
    // black arrows in white rims at both ends (seen on either skin), nothing magenta.
    const TRect zone = cell(form, target);
    const int32_t gap = Gap * form.DPI / 96;
    EXPECT_NEAR((marker.Left + marker.Right) / 2, zone.Left - gap / 2, 2);
    const int32_t arrow = 8;
    EXPECT_EQ(marker.Height(), zone.Height() + 2 * arrow);
    const auto pixelsOf = [&](uint32_t AColor, int32_t ATop, int32_t ABottom) {
      int32_t count = 0;
      for (int32_t y = ATop; y < ABottom; ++y)
        for (int32_t x = marker.Left; x < marker.Right; ++x)
          if ((during.Pixel(x, y) & 0xFFFFFF) == AColor) ++count;
      return count;
    };
    for (const auto& [top, where] : {std::pair(marker.Top, "top"), std::pair(marker.Bottom - arrow, "bottom")}) {
      EXPECT_GT(pixelsOf(0x000000, top, top + arrow), 10) << "no arrow at the " << where;
      EXPECT_GT(pixelsOf(0xFFFFFF, top, top + arrow), 10) << "no rim at the " << where;
    }
    EXPECT_EQ(magentaIn(during, marker), "");
    EXPECT_EQ(magentaIn(during, form.Bounds), "");

    FDriver.Release();
    ASSERT_TRUE(gallery.WaitForReport("dropped " + std::to_string(i) + " " + std::to_string(target)));
    // After the drop the hover follows the pointer again.
    const int32_t other = Columns + 1;
    FDriver.MoveTo(Center(cell(form, other)));
    ASSERT_TRUE(gallery.WaitForReport("hovered " + std::to_string(i) + " " + std::to_string(other)))
        << "no hover after the drop";
    const TScreenshot after = Screenshot("compound-" + std::to_string(i) + "-hover");
    const uint32_t hot = form.Dark ? 0x4A4A4Au : 0xB2B2B2u;
    const TRect hovered = cell(form, other);
    EXPECT_EQ(after.Pixel(hovered.Left + 3, hovered.Top + 3) & 0xFFFFFF, hot);
    EXPECT_EQ(magentaIn(after, form.Bounds), "");
  }
}

TEST_F(Smoke, FormattedSceneScrollsByTheWheelsLinesAndShowsTheHandOverALinkInBothSkinsAtTwoDPIs) {
  using namespace FormattedScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const auto forms = gallery.SceneForms("place");
  ASSERT_EQ(forms.size(), 4u);
  std::string line;
  ASSERT_TRUE(gallery.WaitForReportStartingWith("lines ", line));
  const int32_t lines = std::stoi(line.substr(6));
  ASSERT_GT(lines, 0);
  const TScreenshot before = Screenshot("formatted");

  // A notch down over each label: it scrolls by the wheel's lines of 5 pixels, and its thumb moves.
  std::vector<int32_t> shifts;
  std::vector<TRect> thumbs;
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const TRect client = forms[i].Places.at("Client");
    const TRect link = forms[i].Places.at("Link");
    const TRect thumb = forms[i].Places.at("Thumb");
    // The link in the skin's link colour.
    line.clear();  // the wait answers the line it finds
    ASSERT_TRUE(gallery.WaitForReportStartingWith("linkcolor " + std::to_string(i) + " ", line));
    const uint32_t linkColor =
        Rgb(TColor(static_cast<int32_t>(std::stoul(line.substr(line.rfind(' ') + 1), nullptr, 16))));
    bool linkColored = false;
    for (int32_t y = link.Top; y < link.Bottom && !linkColored; ++y)
      for (int32_t x = link.Left; x < link.Right; ++x) linkColored |= before.Pixel(x, y) == linkColor;
    EXPECT_TRUE(linkColored) << "no pixel of the link in its colour";

    const TPoint middle = Center(client);
    FDriver.Wheel(middle, -1);
    line.clear();
    ASSERT_TRUE(gallery.WaitForReportStartingWith("scrolled " + std::to_string(i) + " ", line))
        << "the wheel did not scroll the label";
    std::istringstream words(line);
    std::string word;
    int32_t index = 0, viewport = 0;
    TRect moved;
    words >> word >> index >> viewport >> moved.Left >> moved.Top >> moved.Right >> moved.Bottom;
    EXPECT_EQ(viewport, lines * 5);
    EXPECT_GT(moved.Top, thumb.Top);
    EXPECT_EQ(moved.Size(), thumb.Size());
    shifts.push_back(viewport);
    thumbs.push_back(moved);
  }
  const TScreenshot after = Screenshot("formatted-scrolled");

  XcursorImage* hand = XcursorLibraryLoadImage("hand2", "DMZ-White", 32);
  ASSERT_NE(hand, nullptr) << "the DMZ cursor theme is missing (dmz-cursor-theme)";
  const auto isHand = [hand](const XFixesCursorImage& AShown) {
    return SameImage(AShown, static_cast<int32_t>(hand->width), static_cast<int32_t>(hand->height),
                     TPoint(static_cast<int32_t>(hand->xhot), static_cast<int32_t>(hand->yhot)), hand->pixels);
  };
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const TRect client = forms[i].Places.at("Client");
    const TRect thumb = forms[i].Places.at("Thumb");
    const int32_t shift = shifts[i];
    // The rows moved up by the scroll, pixel for pixel.
    std::string rows;
    for (int32_t y = client.Top; y + shift < client.Bottom && rows.empty(); ++y)
      for (int32_t x = client.Left; x < client.Right; ++x)
        if (after.Pixel(x, y) != before.Pixel(x, y + shift)) {
          rows = "(" + std::to_string(x) + "," + std::to_string(y) + ") is not the row " + std::to_string(shift) +
                 " pixels below it before";
          break;
        }
    EXPECT_EQ(rows, "");
    // The thumb's picture is the same, where it went.
    std::string picture;
    for (int32_t y = thumb.Top; y < thumb.Bottom && picture.empty(); ++y)
      for (int32_t x = thumb.Left; x < thumb.Right; ++x)
        if (after.Pixel(x, thumbs[i].Top + y - thumb.Top) != before.Pixel(x, y)) {
          picture = "(" + std::to_string(x) + "," + std::to_string(y) + ") of the thumb differs";
          break;
        }
    EXPECT_EQ(picture, "");
    // The hand over the link, where the scroll took it; the plain cursor beside the text.
    const TRect link = forms[i].Places.at("Link");
    const TPoint on(Center(link).X, Center(link).Y - shift);
    EXPECT_TRUE(PointerShows(on, isHand));
    EXPECT_TRUE(PointerShows(TPoint(client.Right - 3, on.Y),
                             [&isHand](const XFixesCursorImage& AShown) { return !isHand(AShown); }));
  }
  XcursorImageDestroy(hand);
}

TEST_F(Smoke, DesktopSceneKeepsTheFrameOnTheMovedRectangleThroughADragAndAZoomAndShowsThePaletteByNight) {
  using namespace DesktopScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  // The colours the palettes' pictures give the cursor button's face and the bar's ground.
  std::vector<std::pair<uint32_t, uint32_t>> colours;
  for (int32_t i = 0; i < 2; ++i) {
    std::string line;
    ASSERT_TRUE(gallery.WaitForReportStartingWith("colours " + std::to_string(i) + " ", line));
    std::istringstream words(line);
    std::string word, face, ground;
    words >> word >> word >> face >> ground;
    colours.emplace_back(0xFF000000u | std::stoul(face, nullptr, 16), 0xFF000000u | std::stoul(ground, nullptr, 16));
  }
  // A window manager places the forms after they show, and the gallery writes the places again:
  // they hold once the cursor buttons' faces show where they say.
  std::vector<TGalleryRun::TSceneForm> forms;
  const auto cursorFace = [](const TRect& ACursor) { return TPoint(ACursor.Left + 2, (ACursor.Top + ACursor.Bottom) / 2); };
  ASSERT_TRUE(WaitFor([&] {
    forms = gallery.SceneForms("place");
    if (forms.size() != 2) return false;
    for (size_t i = 0; i < forms.size(); ++i)
      if (!forms[i].Places.contains("cursor") || ServerPixel(cursorFace(forms[i].Places.at("cursor"))) != colours[i].first)
        return false;
    return true;
  })) << "the places never matched the screen";
  const auto near = [](uint32_t APixel, uint32_t AColor) {
    for (int32_t shift : {0, 8, 16})
      if (std::abs(static_cast<int32_t>((APixel >> shift) & 0xFF) - static_cast<int32_t>((AColor >> shift) & 0xFF)) > 48)
        return false;
    return true;
  };
  const auto rgb = [](TColor AColor) {
    return static_cast<uint32_t>(GetRValue(AColor)) << 16 | static_cast<uint32_t>(GetGValue(AColor)) << 8 | GetBValue(AColor);
  };
  const uint32_t container = rgb(ContainerColor), selected = rgb(SelectedColor);
  // The state line a desktop reported last; it waits for one that AAccept takes.
  struct TState {
    int32_t Zoom = 0;
    TPoint Viewport;
    TRect Bounds;
    int32_t Hot = -1;
  };
  const auto waitForState = [&](size_t AIndex, const std::function<bool(const TState&)>& AAccept, TState& AState) {
    return WaitFor([&] {
      std::ifstream file(OutputDir() / (std::string(Name) + ".ready"));
      TState last;
      bool any = false;
      for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string word;
        size_t index = 0;
        TState state;
        words >> word >> index;
        if (word != "state" || index != AIndex) continue;
        words >> state.Zoom >> state.Viewport.X >> state.Viewport.Y >> state.Bounds.Left >> state.Bounds.Top >>
            state.Bounds.Right >> state.Bounds.Bottom >> state.Hot;
        last = state;
        any = true;
      }
      if (!any || !AAccept(last)) return false;
      AState = last;
      return true;
    });
  };
  // The frame's handles at the corners of the rectangle as the maps put it: just outside each corner
  // the container's colour inverted, a little further out the container, a little inside the
  // rectangle.
  const auto checkFrame = [&](const TScreenshot& AShot, const TRect& AClient, const TState& AState) {
    const double zoom = AState.Zoom / 100.0;
    const auto map = [&](int32_t AContent, int32_t AOrigin, int32_t AViewport) {
      return AOrigin + static_cast<int32_t>(std::nearbyint((AContent + FrameWidth) * zoom)) - AViewport;
    };
    const int32_t left = map(AState.Bounds.Left, AClient.Left, AState.Viewport.X);
    const int32_t top = map(AState.Bounds.Top, AClient.Top, AState.Viewport.Y);
    const int32_t right = map(AState.Bounds.Right, AClient.Left, AState.Viewport.X);
    const int32_t bottom = map(AState.Bounds.Bottom, AClient.Top, AState.Viewport.Y);
    // Per corner: the pixel just outside it, and the way outward.
    const struct {
      TPoint Outside;
      TPoint Out;
    } corners[] = {{{left - 1, top - 1}, {-1, -1}},
                   {{right, top - 1}, {1, -1}},
                   {{left - 1, bottom}, {-1, 1}},
                   {{right, bottom}, {1, 1}}};
    for (const auto& c : corners) {
      SCOPED_TRACE(testing::Message() << "corner at " << c.Outside.X << ", " << c.Outside.Y);
      EXPECT_TRUE(near(AShot.Pixel(c.Outside.X, c.Outside.Y), container ^ 0xFFFFFFu))
          << std::hex << AShot.Pixel(c.Outside.X, c.Outside.Y);
      EXPECT_TRUE(near(AShot.Pixel(c.Outside.X + 3 * c.Out.X, c.Outside.Y + 3 * c.Out.Y), container))
          << std::hex << AShot.Pixel(c.Outside.X + 3 * c.Out.X, c.Outside.Y + 3 * c.Out.Y);
      EXPECT_TRUE(near(AShot.Pixel(c.Outside.X - 5 * c.Out.X, c.Outside.Y - 5 * c.Out.Y), selected))
          << std::hex << AShot.Pixel(c.Outside.X - 5 * c.Out.X, c.Outside.Y - 5 * c.Out.Y);
    }
  };
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const auto& form = forms[i];
    const TRect client = form.Places.at("client");
    const TRect corner = form.Places.at("corner");
    const TPoint rest(client.Left + 4, client.Bottom - 4);  // on the device frame: nothing there
    TState state;
    ASSERT_TRUE(waitForState(i, [](const TState&) { return true; }, state));
    EXPECT_EQ(state.Zoom, Zoom);
    EXPECT_EQ(state.Bounds, Selected);

    // The palette: nothing chosen, so the cursor button is down (the night face by night), on the
    // bar's ground of the skin.
    const TScreenshot before = Screenshot("desktop-" + std::to_string(i));
    const TPoint face = cursorFace(form.Places.at("cursor"));
    const TRect bar = form.Places.at("bar");
    EXPECT_EQ(before.Pixel(face.X, face.Y), colours[i].first);
    EXPECT_EQ(before.Pixel(bar.Right - 40, (bar.Top + bar.Bottom) / 2), colours[i].second);
    checkFrame(before, client, state);

    // A drag of the bottom-right handle by (30, 24) pixels: 20 and 16 content units at 150 %. The
    // handle turns hot first (the desktop has the pointer); the pointer leaves the handle only once
    // the drag has ended (a window manager may hold the first press into an inactive window back
    // for a moment).
    const TPoint from((corner.Left + corner.Right) / 2, (corner.Top + corner.Bottom) / 2);
    FDriver.MoveTo(from);
    ASSERT_TRUE(waitForState(i, [](const TState& AState) { return AState.Hot == HotCorner; }, state))
        << "the handle never turned hot";
    FDriver.Drag(from, TPoint(from.X + 30, from.Y + 24), 6);
    ASSERT_TRUE(waitForState(i, [](const TState& AState) { return AState.Bounds.Right != Selected.Right; }, state))
        << "the drag moved nothing within 60 s";
    FDriver.MoveTo(rest);
    ASSERT_TRUE(waitForState(i, [](const TState& AState) { return AState.Hot == 0; }, state))
        << "the handle stayed hot";
    EXPECT_EQ(state.Bounds.TopLeft(), Selected.TopLeft());
    EXPECT_NEAR(state.Bounds.Right - Selected.Right, 20, 1);
    EXPECT_NEAR(state.Bounds.Bottom - Selected.Bottom, 16, 1);
    checkFrame(Screenshot("desktop-" + std::to_string(i) + "-dragged"), client, state);

    // Ctrl and the wheel up over the rectangle: 155 %, around the pointer.
    FDriver.Wheel(Center(client), 1, TXDriver::kControl);
    FDriver.MoveTo(rest);
    ASSERT_TRUE(waitForState(i, [](const TState& AState) { return AState.Zoom == Zoom + 5 && AState.Hot == 0; }, state))
        << "no zoom within 60 s";
    checkFrame(Screenshot("desktop-" + std::to_string(i) + "-zoomed"), client, state);
  }
}

TEST_F(Smoke, DropDownsSceneOpensAboveClearsAndDisablesInBothSkinsAtTwoDPIs) {
  using namespace DropDownsScene;
  const int32_t screenWidth = DisplayWidth(FDisplay, DefaultScreen(FDisplay));
  const int32_t screenHeight = DisplayHeight(FDisplay, DefaultScreen(FDisplay));
  const auto click = [this](const TRect& R) { FDriver.Click(Center(R)); };
  for (const bool night : {false, true}) {
    const std::string skin = night ? "night" : "day";
    SCOPED_TRACE(skin);
    TGalleryRun gallery(Name, night ? "night" : "");
    ASSERT_TRUE(gallery.Shown());
    const auto forms = gallery.SceneForms("control");
    ASSERT_EQ(forms.size(), 2u);
    std::map<size_t, std::array<uint32_t, 3>> colors;  // content, content disabled, focused border
    std::ifstream colorLines(fs::path(SMOKE_OUTPUT_DIR) / (std::string(Name) + ".ready.colors"));
    for (std::string word; colorLines >> word;) {
      size_t index = 0;
      std::array<uint32_t, 3> c{};
      colorLines >> index >> c[0] >> c[1] >> c[2];
      colors[index] = c;
    }
    ASSERT_EQ(colors.size(), 2u);
    for (size_t i = 0; i < forms.size(); ++i) {
      const auto& form = forms[i];
      const std::string index = std::to_string(i);
      const std::string shotName = "drop-downs-" + skin + "-" + std::to_string(form.DPI);
      SCOPED_TRACE(shotName);
      const auto [content, contentDisabled, borderFocused] = colors[i];
      const TRect edit = form.Places.at("Edit");

      // The drop-down edit's button: its popup opens above it, inside the screen, and the form
      // stays drawn active with the edit's frame in the focused colour.
      click(form.Places.at("EditButton"));
      std::string line;
      ASSERT_TRUE(gallery.WaitForReportStartingWith("dropped " + index + " ", line)) << "the popup did not open";
      std::istringstream words(line);
      std::string word;
      size_t reported = 0;
      TRect popup;
      int32_t drawnActive = 0;
      words >> word >> reported >> popup.Left >> popup.Top >> popup.Right >> popup.Bottom >> drawnActive;
      EXPECT_EQ(popup.Bottom, edit.Top - 2) << "above the edit";
      EXPECT_EQ(popup.Left, edit.Left);
      EXPECT_EQ(popup.Width(), edit.Width());
      EXPECT_EQ(popup.Height(), PopupHeight * form.DPI / 96);
      EXPECT_GE(popup.Top, 0);
      EXPECT_LE(popup.Right, screenWidth);
      EXPECT_LE(edit.Bottom, screenHeight);
      EXPECT_EQ(drawnActive, 1);
      const TScreenshot open = Screenshot(shotName + "-open");
      const auto rgb = [](const TScreenshot& AShot, int32_t X, int32_t Y) { return AShot.Pixel(X, Y) & 0xFFFFFFu; };
      EXPECT_EQ(rgb(open, (edit.Left + edit.Right) / 2, edit.Top), borderFocused) << "the edit shows itself focused";
      int32_t drawn = 0;
      for (int32_t y = popup.Top; y < popup.Bottom; ++y)
        for (int32_t x = popup.Left; x < popup.Right; ++x) drawn += rgb(open, x, y) != 0 ? 1 : 0;
      EXPECT_GT(drawn, popup.Width() * popup.Height() * 9 / 10) << "the popup is not drawn";

      // The clear button empties the search box and goes (the click closes the popup too); the
      // group's check box disables the group's children.
      click(form.Places.at("Clear"));
      ASSERT_TRUE(gallery.WaitForReport("cleared " + index)) << "the search box was not cleared";
      click(form.Places.at("CheckMark"));
      ASSERT_TRUE(gallery.WaitForReport("toggled " + index + " 0")) << "the group's check box did not toggle";
      const TScreenshot after = Screenshot(shotName + "-after");
      EXPECT_EQ(NotFilled(after, form.Places.at("Clear"), 0xFF000000u | content), "") << "the clear button is still drawn";
      const TRect child = form.Places.at("GroupEdit");
      EXPECT_EQ(rgb(after, child.Right - 4, child.Top + 3), contentDisabled) << "the group's edit is not drawn disabled";
      EXPECT_EQ(rgb(open, child.Right - 4, child.Top + 3), content);
    }
  }
}

TEST_F(Smoke, SkinDesktopSceneShowsThePhoneAtBothDpisAndAClickSelectsTheViewUnderIt) {
  using namespace SkinDesktopScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  // A window manager places the forms after they show, and the gallery writes the places again:
  // they hold once every device's frame shows where they say.
  std::vector<TGalleryRun::TSceneForm> forms;
  const uint32_t frame = Rgb(FrameColor);
  const auto inFrame = [](const TRect& ADevice, const TRect& AScreen) {
    return TPoint(ADevice.Left + 3, (AScreen.Bottom + ADevice.Bottom) / 2);  // the chin under the screen
  };
  ASSERT_TRUE(WaitFor([&] {
    forms = gallery.SceneForms("place");
    if (forms.size() != 4) return false;
    for (const auto& form : forms)
      if (!form.Places.contains("screen") || !form.Places.contains("selected") ||
          ServerPixel(inFrame(form.Places.at("device"), form.Places.at("screen"))) != frame)
        return false;
    return true;
  })) << "the places never matched the screen";
  const TScreenshot shot = Screenshot(Name);
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const auto& form = forms[i];
    EXPECT_EQ(form.DPI, i < 2 ? 96 : 144);
    const TRect device = form.Places.at("device"), screen = form.Places.at("screen");
    const TRect status = form.Places.at("status"), buttons = form.Places.at("buttons");
    // The phone keeps its proportions at both DPIs: the zoom follows the DPI.
    EXPECT_NEAR(device.Width() * 96.0 / form.DPI, forms[0].Places.at("device").Width(), 2.0);
    EXPECT_NEAR(device.Height() * 96.0 / form.DPI, forms[0].Places.at("device").Height(), 2.0);
    EXPECT_TRUE(device.Contains(screen.TopLeft()) && device.Contains(TPoint(screen.Right - 1, screen.Bottom - 1)));
    // The frame, the template's status bar and navigation bar (no colours of their own: black) and
    // the home button's circle in white on it.
    // Read from the window, not the screenshot: under metacity the screen may lag behind it.
    EXPECT_EQ(ServerPixel(inFrame(device, screen)), frame);
    EXPECT_EQ(ServerPixel(Center(status)), 0xFF000000u);
    EXPECT_EQ(ServerPixel(TPoint(buttons.Left + 2, Center(buttons).Y)), 0xFF000000u);
    EXPECT_EQ(ServerPixel(Center(form.Places.at("home"))), 0xFFFFFFFFu);
  }
  // A click near the bottom of each screen (the player's panel, away from the selected list and its
  // frame) selects the view there.
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const TRect screen = forms[i].Places.at("screen");
    const TPoint at(Center(screen).X, screen.Bottom - screen.Height() / 20);
    FDriver.Click(at);
    std::string line;
    EXPECT_TRUE(WaitFor([&] {
      std::ifstream file(OutputDir() / (std::string(Name) + ".ready"));
      for (std::string text; std::getline(file, text);) {
        std::istringstream words(text);
        std::string word;
        size_t index = 0;
        TRect r;
        words >> word >> index >> r.Left >> r.Top >> r.Right >> r.Bottom;
        if (word == "selected" && index == i && r.Contains(at) && r != forms[i].Places.at("selected")) return true;
      }
      return false;
    })) << "no view under " << at.X << ", " << at.Y << " was selected";
  }
  Screenshot(std::string(Name) + "-clicked");
}

TEST_F(Smoke, ContainersSceneSwitchesPagesScrollsAndSlidesInBothSkinsAtTwoDPIs) {
  using namespace ContainersScene;
  for (const bool night : {false, true}) {
    const std::string skin = night ? "night" : "day";
    SCOPED_TRACE(skin);
    TGalleryRun gallery(Name, night ? "night" : "");
    ASSERT_TRUE(gallery.Shown());
    std::map<size_t, uint32_t> borders;
    std::ifstream colorLines(OutputDir() / (std::string(Name) + ".ready.colors"));
    for (std::string word; colorLines >> word;) {
      size_t index = 0;
      uint32_t color = 0;
      colorLines >> index >> color;
      borders[index] = 0xFF000000u | color;
    }
    ASSERT_EQ(borders.size(), 2u);
    // A window manager places the forms after they show, and the gallery writes the places again:
    // they hold once the first page's edits show their borders where they say.
    std::vector<TGalleryRun::TSceneForm> forms;
    ASSERT_TRUE(WaitFor([&] {
      forms = gallery.SceneForms("control");
      if (forms.size() != 2) return false;
      for (size_t i = 0; i < forms.size(); ++i) {
        const TRect edit = forms[i].Places.at("PageEdit");
        if (ServerPixel(TPoint(edit.Left, (edit.Top + edit.Bottom) / 2)) != borders[i]) return false;
      }
      return true;
    })) << "the places never matched the screen:" << [&] {
      std::ostringstream held;
      for (size_t i = 0; i < forms.size(); ++i) {
        const TRect edit = forms[i].Places.at("PageEdit");
        const TPoint probe(edit.Left, (edit.Top + edit.Bottom) / 2);
        held << " form " << i << " at " << forms[i].Bounds.Left << "," << forms[i].Bounds.Top << ", its edit's border at "
             << probe.X << "," << probe.Y << " is " << std::hex << ServerPixel(probe) << ", not " << borders[i] << std::dec
             << ";";
      }
      return held.str();
    }();
    for (size_t i = 0; i < forms.size(); ++i) {
      const auto& form = forms[i];
      const std::string index = std::to_string(i);
      const std::string shotName = "containers-" + skin + "-" + std::to_string(form.DPI);
      SCOPED_TRACE(shotName);
      const TRect edit = form.Places.at("PageEdit");
      const TScreenshot before = Screenshot(shotName + "-before");

      // Ctrl+Tab in the first page's edit: the hidden middle page is passed over.
      FDriver.Click(Center(edit));
      ASSERT_TRUE(gallery.WaitForReport("focused " + index)) << "the edit took no focus";
      FDriver.Key(XK_Tab, TXDriver::kControl);
      ASSERT_TRUE(gallery.WaitForReport("page " + index + " 2")) << "Ctrl+Tab did not reach the third page";

      // One notch of the wheel down over the scroll box: its child moves up by the wheel's lines.
      FDriver.Wheel(Center(form.Places.at("Box")), -1);
      std::string line;
      ASSERT_TRUE(gallery.WaitForReportStartingWith("scrolled " + index + " ", line)) << "the wheel scrolled nothing";
      std::istringstream scrolled(line);
      std::string word;
      size_t reported = 0;
      int32_t viewport = 0, childTop = 0;
      TRect thumbMoved;
      scrolled >> word >> reported >> viewport >> childTop >> thumbMoved.Left >> thumbMoved.Top >> thumbMoved.Right >>
          thumbMoved.Bottom;
      EXPECT_GT(viewport, 0);
      EXPECT_EQ(childTop, -viewport) << "the child moved by what the viewport did";
      const TRect box = form.Places.at("Box");
      EXPECT_GT(thumbMoved.Top, box.Top + thumbMoved.Width()) << "the thumb is still at the bar's top";

      // The slider's thumb dragged to three quarters of its track.
      const TRect thumb = form.Places.at("Thumb");
      const TRect track = form.Places.at("Track");
      const int32_t thumbSize = thumb.Width();
      const int32_t target = track.Left + thumbSize / 2 + (track.Width() - thumbSize) * 3 / 4;
      const TPoint from = Center(thumb);
      FDriver.Drag(from, TPoint(target, from.Y), 8);
      line.clear();
      ASSERT_TRUE(gallery.WaitForReportStartingWith("slid " + index + " ", line)) << "the slider reported no change";
      std::istringstream slid(line);
      int32_t position = 0;
      slid >> word >> reported >> position;
      EXPECT_NEAR(position, 75, 1);
      FDriver.MoveTo(TPoint(form.Bounds.Left + 4, form.Bounds.Bottom - 4));

      const TScreenshot after = Screenshot(shotName);
      const TPoint inEdit(edit.Left, (edit.Top + edit.Bottom) / 2);  // the edit's border
      EXPECT_NE(after.Pixel(inEdit.X, inEdit.Y), before.Pixel(inEdit.X, inEdit.Y))
          << "the first page's edit still shows: the third page is not in front";
      // The bar's thumb is drawn where it went: the track's picture where it began, the thumb's now.
      const TPoint thumbCentre = Center(thumbMoved);
      const TPoint trackAbove(thumbCentre.X, thumbMoved.Top - 2);
      EXPECT_NE(after.Pixel(thumbCentre.X, thumbCentre.Y), after.Pixel(trackAbove.X, trackAbove.Y))
          << "no thumb in the frame where the bar has it";
      EXPECT_NE(before.Pixel(trackAbove.X, trackAbove.Y), after.Pixel(trackAbove.X, trackAbove.Y))
          << "the frame still shows the thumb where it was";
      const TPoint oldThumb = Center(thumb);
      EXPECT_NE(after.Pixel(oldThumb.X, oldThumb.Y), before.Pixel(oldThumb.X, oldThumb.Y))
          << "the thumb is still drawn where it started";
    }
  }
}

TEST_F(Smoke, CombosSceneOpensThePopupWithItsRowsBelowShowsTheImageAndRaisesTheSpinEditInBothSkinsAtTwoDPIs) {
  using namespace CombosScene;
  const int32_t screenHeight = DisplayHeight(FDisplay, DefaultScreen(FDisplay));
  for (const bool night : {false, true}) {
    const std::string skin = night ? "night" : "day";
    SCOPED_TRACE(skin);
    TGalleryRun gallery(Name, night ? "night" : "");
    ASSERT_TRUE(gallery.Shown());
    const auto forms = gallery.SceneForms("control");
    ASSERT_EQ(forms.size(), 2u);
    for (size_t i = 0; i < forms.size(); ++i) {
      const auto& form = forms[i];
      const std::string index = std::to_string(i);
      const std::string shotName = "combos-" + skin + "-" + std::to_string(form.DPI);
      SCOPED_TRACE(shotName);
      const TRect combo = form.Places.at("Combo");

      // A click on the pick-only combo opens it and focuses it; Escape closes; F4 opens it again.
      FDriver.Click(Center(combo));
      std::string line;
      ASSERT_TRUE(gallery.WaitForNthReport("dropped " + index + " ", 1, line)) << "the click did not open it";
      FDriver.Key(XK_Escape);
      ASSERT_TRUE(gallery.WaitForNthReport("closed " + index, 1, line)) << "Escape did not close it";
      FDriver.Key(XK_F4);
      ASSERT_TRUE(gallery.WaitForNthReport("dropped " + index + " ", 2, line)) << "F4 did not open it";
      std::istringstream words(line);
      std::string word;
      size_t reported = 0;
      TRect popup, firstRow, focusedRow;
      int32_t rows = 0, focused = -1;
      words >> word >> reported >> popup.Left >> popup.Top >> popup.Right >> popup.Bottom >> rows >> focused >>
          firstRow.Left >> firstRow.Top >> firstRow.Right >> firstRow.Bottom >> focusedRow.Left >> focusedRow.Top >>
          focusedRow.Right >> focusedRow.Bottom;
      EXPECT_EQ(popup.Top, combo.Bottom + 2) << "below the combo";
      EXPECT_EQ(popup.Left, combo.Left);
      EXPECT_EQ(popup.Width(), combo.Width());
      EXPECT_LE(popup.Bottom, screenHeight);
      EXPECT_EQ(rows, 8);
      EXPECT_EQ(focused, Current);
      EXPECT_GT(popup.Height(), 8 * 12 * form.DPI / 96);
      // The list draws its rows: eight of them fill the popup but for its frame, the focused row
      // (the current item's) stands out from the first, and every row shows a text.
      EXPECT_EQ(focusedRow.Top, firstRow.Top + Current * firstRow.Height());
      EXPECT_LE(popup.Bottom - (firstRow.Top + 8 * firstRow.Height()), 2 * form.DPI / 96 + 2) << "not eight rows high";
      const TScreenshot open = Screenshot(shotName + "-open");
      const int32_t inRow = firstRow.Left + 2;
      const auto middle = [](const TRect& R) { return (R.Top + R.Bottom) / 2; };
      EXPECT_NE(open.Pixel(inRow, middle(focusedRow)), open.Pixel(inRow, middle(firstRow)))
          << "the focused row is not drawn apart";
      for (int32_t row = 0; row < 8; ++row) {
        const int32_t top = firstRow.Top + row * firstRow.Height();
        const uint32_t background = open.Pixel(inRow, top + firstRow.Height() / 2);
        int32_t inked = 0;
        for (int32_t y = top; y < top + firstRow.Height(); ++y)
          for (int32_t x = inRow; x < inRow + firstRow.Height() * 2; ++x) inked += open.Pixel(x, y) != background;
        EXPECT_GT(inked, firstRow.Height()) << "no text in row " << row;
      }
      FDriver.Key(XK_Escape);
      ASSERT_TRUE(gallery.WaitForNthReport("closed " + index, 2, line)) << "Escape did not close it";

      // The spin edit's increase button held for one second: five ticks of waiting, then ten a tick.
      const TPoint up = Center(form.Places.at("SpinUp"));
      FDriver.MoveTo(up);
      FDriver.Press();
      std::this_thread::sleep_for(std::chrono::seconds(1));
      FDriver.Release();
      std::string spun;
      ASSERT_TRUE(gallery.WaitForNthReport("spun " + index + " ", 1, spun)) << "the value did not rise";
      const int32_t value = std::stoi(spun.substr(spun.rfind(' ') + 1));
      EXPECT_GE(value, 10);
      EXPECT_EQ(value % 10, 0) << "a held button steps ten at a time";
      const TScreenshot shot = Screenshot(shotName + "-spun");
      // The image combo's picture (the green square) before its text.
      const TPoint image = Center(form.Places.at("Image"));
      EXPECT_EQ(shot.Pixel(image.X, image.Y) & 0xFFFFFFu, 0x20B020u) << "the image is not drawn";
    }
  }
}

TEST_F(Smoke, InspectorSceneShowsTwoColumnsInOrderWithTheSwatchFontAndCheckBoxAndAClickWritesInBothSkinsAtTwoDPIs) {
  using namespace InspectorScene;
  for (const bool night : {false, true}) {
    const std::string skin = night ? "night" : "day";
    SCOPED_TRACE(skin);
    TGalleryRun gallery(Name, night ? "night" : "");
    ASSERT_TRUE(gallery.Shown());
    const auto forms = gallery.SceneForms("control");
    ASSERT_EQ(forms.size(), 2u);
    for (size_t i = 0; i < forms.size(); ++i) {
      const auto& form = forms[i];
      const std::string index = std::to_string(i);
      const std::string shotName = "inspector-" + skin + "-" + std::to_string(form.DPI);
      SCOPED_TRACE(shotName);
      std::string line;
      ASSERT_TRUE(gallery.WaitForReportStartingWith("rows " + index + " ", line));
      std::string expected = "rows " + index;
      for (const char* row : Rows) expected += std::string(" ") + row;
      EXPECT_EQ(line, expected) << "the rows are not in order";
      const TScreenshot shot = Screenshot(shotName);
      // Two columns: each row's name cell lies left of its value cell, the rows one below the other.
      int32_t lastTop = -1;
      for (const char* row : Rows) {
        const TRect name = form.Places.at("Row" + std::string(row));
        const TRect value = form.Places.at("Value" + std::string(row));
        EXPECT_FALSE(name.IsEmpty()) << row << " is not shown";
        EXPECT_EQ(name.Right, value.Left) << row;
        EXPECT_EQ(name.Top, value.Top) << row;
        EXPECT_GT(name.Top, lastTop) << row;
        EXPECT_GE(name.Height(), 16 * form.DPI / 96) << row << ": the row is too low for its text";
        lastTop = name.Top;
      }
      // The half-transparent colour over the hatch: its swatch holds two colours, neither the row's.
      const TRect swatch = form.Places.at("Swatch");
      std::set<uint32_t> colors;
      for (int32_t y = swatch.Top + 2; y < swatch.Bottom - 2; ++y)
        for (int32_t x = swatch.Left + 2; x < swatch.Right - 2; ++x) colors.insert(shot.Pixel(x, y) & 0xFFFFFFu);
      EXPECT_GE(colors.size(), 2u) << "no hatch shows through the swatch";
      // The font's name and size, and the check box, are drawn: ink in the value cells' text.
      const auto inked = [&shot](const TRect& R) {
        std::set<uint32_t> seen;
        for (int32_t y = R.Top + 2; y < R.Bottom - 2; ++y)
          for (int32_t x = R.Left + 2; x < R.Right - 2; ++x) seen.insert(shot.Pixel(x, y) & 0xFFFFFFu);
        return seen.size();
      };
      EXPECT_GE(inked(form.Places.at("ValueFont")), 3u) << "the font's text is not drawn";
      const TRect visible = form.Places.at("ValueVisible");
      const TRect box(visible.Left, visible.Top, visible.Left + visible.Height() + 4, visible.Bottom);
      EXPECT_GE(inked(box), 3u) << "no check box in the Boolean row";
      // A click on the Boolean row's box writes through the handler at once.
      const TPoint at = Center(TRect(visible.Left, visible.Top, visible.Left + visible.Height(), visible.Bottom));
      FDriver.Click(at);
      line.clear();
      ASSERT_TRUE(gallery.WaitForReportStartingWith("wrote " + index + " Visible=", line)) << "the click wrote nothing";
      EXPECT_EQ(line, "wrote " + index + " Visible=False");
      Screenshot(shotName + "-clicked");
    }
  }
}

TEST_F(Smoke, TreeListSceneShowsItsHeaderRowsAndHintsAndScrollsByTheWheelInBothSkinsAtTwoDPIs) {
  using namespace TreeListScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  const auto reported = [&gallery](const std::string& APrefix, std::istringstream& AWords) {
    std::string line;
    if (!gallery.WaitForReportStartingWith(APrefix, line)) return false;
    AWords.str(line.substr(APrefix.size()));
    AWords.clear();
    return true;
  };
  std::vector<uint32_t> colours;
  std::vector<int32_t> headers;
  for (int32_t i = 0; i < 4; ++i) {
    std::istringstream words;
    uint32_t colour = 0;
    int32_t height = 0;
    ASSERT_TRUE(reported("colour " + std::to_string(i) + " ", words));
    words >> colour;
    ASSERT_TRUE(reported("header " + std::to_string(i) + " ", words));
    words >> height;
    colours.push_back(0xFF000000u | colour);
    headers.push_back(height);
  }
  // A window manager places the forms after they show, and the gallery writes the places again:
  // they hold once each probe shows its row's colour where they say.
  std::vector<TGalleryRun::TSceneForm> forms;
  ASSERT_TRUE(WaitFor([&] {
    forms = gallery.SceneForms("place");
    if (forms.size() != 4) return false;
    for (size_t i = 0; i < forms.size(); ++i) {
      const auto probe = forms[i].Places.find("Probe");
      if (probe == forms[i].Places.end() || ServerPixel(probe->second.TopLeft()) != colours[i]) return false;
    }
    return true;
  })) << "the places never matched the screen";
  const TScreenshot shot = Screenshot("treelist");
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const auto& places = forms[i].Places;
    const TRect header = places.at("Header"), arrow = places.at("Arrow"), rows = places.at("Rows");
    EXPECT_EQ(header.Height(), headers[i]) << "the header at its measured height";
    EXPECT_EQ(rows.Top, header.Bottom) << "the rows start below the header";
    // The sort arrow in the sorted column's header: pixels of two colours at least.
    ASSERT_FALSE(arrow.IsEmpty());
    EXPECT_GE(arrow.Top, header.Top);
    EXPECT_LE(arrow.Bottom, header.Bottom);
    std::set<uint32_t> arrowColours;
    for (int32_t y = arrow.Top; y < arrow.Bottom; ++y)
      for (int32_t x = arrow.Left; x < arrow.Right; ++x) arrowColours.insert(shot.Pixel(x, y));
    EXPECT_GE(arrowColours.size(), 2u) << "no arrow drawn";
  }

  const int32_t screenWidth = DisplayWidth(FDisplay, DefaultScreen(FDisplay));
  const int32_t screenHeight = DisplayHeight(FDisplay, DefaultScreen(FDisplay));
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const std::string index = std::to_string(i);
    const auto& places = forms[i].Places;
    const int32_t dpi = forms[i].DPI;
    const TRect header = places.at("Header");
    // A click low in the rows makes the form the active one (hints show on it only); there a window
    // manager's frame of the form above cannot take it.
    const TRect rows = places.at("Rows");
    FDriver.Click(TPoint((rows.Left + rows.Right) / 2, rows.Bottom - 8 * dpi / 96));
    ASSERT_TRUE(gallery.WaitForReport("active " + index)) << "the form did not become active";

    // The resize zone at the Name column's right edge shows the east-west arrows.
    XcursorImage* split = XcursorLibraryLoadImage("sb_h_double_arrow", "DMZ-White", 32);
    ASSERT_NE(split, nullptr) << "the DMZ cursor theme is missing (dmz-cursor-theme)";
    const TPoint edge(header.Left + ColumnWidths[0] * dpi / 96 - 2, (header.Top + header.Bottom) / 2);
    const bool splitShown = PointerShows(edge, [split](const XFixesCursorImage& AShown) {
      return SameImage(AShown, static_cast<int32_t>(split->width), static_cast<int32_t>(split->height),
                       TPoint(static_cast<int32_t>(split->xhot), static_cast<int32_t>(split->yhot)), split->pixels);
    });
    XcursorImageDestroy(split);
    EXPECT_TRUE(splitShown) << "no resize cursor at the column's edge";

    // Resting on the cut cell shows its whole text below the pointer, inside the screen.
    const TPoint rest = Center(places.at("Cut"));
    FDriver.MoveTo(rest);
    std::istringstream words;
    ASSERT_TRUE(reported("hint " + index + " ", words)) << "no hint over the cut cell";
    TRect hint;
    size_t characters = 0;
    words >> hint.Left >> hint.Top >> hint.Right >> hint.Bottom >> characters;
    EXPECT_EQ(characters, std::u16string_view(CutText).size());
    EXPECT_GT(hint.Top, rest.Y) << "the hint stands below the pointer";
    EXPECT_GE(hint.Left, 0);
    EXPECT_LE(hint.Right, screenWidth);
    EXPECT_LE(hint.Bottom, screenHeight);
    if (i == 0 || i == 3) Screenshot("treelist-hint-" + index);
    // Leaving it for a cell that shows whole hides the hint.
    FDriver.MoveTo(places.at("Probe").TopLeft());
    ASSERT_TRUE(gallery.WaitForReport("nohint " + index)) << "the hint stayed";

    // A notch of the wheel over the rows shifts them by the system's three lines.
    FDriver.Wheel(Center(places.at("Rows")), -1);
    EXPECT_TRUE(gallery.WaitForReport("top " + index + " " + std::to_string(WheelLines))) << "the wheel did not scroll";
  }
  Screenshot("treelist-wheel");
}

namespace {

// How many pixel columns of R hold a pixel other than ABackground: the width of the text drawn there.
int32_t InkColumns(const TScreenshot& AShot, const TRect& R, uint32_t ABackground) {
  int32_t columns = 0;
  for (int32_t x = R.Left; x < R.Right; ++x)
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      if (AShot.Pixel(x, y) != ABackground) {
        ++columns;
        break;
      }
  return columns;
}

}  // namespace

TEST_F(Smoke, TreeListEditingSceneEditsACellInPlaceAndDragsItsRowTwoRowsDownInBothSkinsAtTwoDPIs) {
  using namespace TreeListEditingScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  std::vector<uint32_t> colours;
  for (int32_t i = 0; i < 4; ++i) {
    std::string line;
    ASSERT_TRUE(gallery.WaitForReportStartingWith("colour " + std::to_string(i) + " ", line));
    colours.push_back(0xFF000000u | static_cast<uint32_t>(std::stoul(line.substr(line.rfind(' ') + 1))));
  }
  // A window manager places the forms after they show, and the gallery writes the places again:
  // they hold once the last row's right end shows the rows' colour where they say.
  std::vector<TGalleryRun::TSceneForm> forms;
  const auto placed = [&] {
    forms = gallery.SceneForms("place");
    if (forms.size() != 4) return false;
    for (size_t i = 0; i < forms.size(); ++i) {
      const auto last = forms[i].Places.find("Row" + std::to_string(std::size(Tags) - 1));
      if (last == forms[i].Places.end() || !forms[i].Places.count("Value")) return false;
      const TPoint probe(forms[i].Places.at("Value").Right - 4, (last->second.Top + last->second.Bottom) / 2);
      if (ServerPixel(probe) != colours[i]) return false;
    }
    return true;
  };
  ASSERT_TRUE(WaitFor(placed)) << "the places never matched the screen";

  // A button held by a failure here is let go, so that no later test starts with it down.
  TScopeExit release([&] { FDriver.Release(); });
  const std::string moved = "Title,Album,Year,x,Genre,Track";
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const std::string index = std::to_string(i);
    ASSERT_TRUE(WaitFor(placed));
    const auto& places = forms[i].Places;
    const int32_t dpi = forms[i].DPI;
    const TRect tag = places.at("Tag"), value = places.at("Value");
    const auto row = [&](int32_t ARow) { return places.at("Row" + std::to_string(ARow)); };
    const auto middle = [&](int32_t ARow) { return (row(ARow).Top + row(ARow).Bottom) / 2; };
    // The tag cell's text area, between the grid lines, and a pixel of its ground at its right end.
    const auto tagText = [&](int32_t ARow) { return TRect(tag.Left + 2, row(ARow).Top + 2, tag.Right - 6, row(ARow).Bottom - 2); };
    const auto ground = [&](const TScreenshot& AShot, int32_t ARow) { return AShot.Pixel(tag.Right - 4, middle(ARow)); };
    const int32_t narrow = 10 * dpi / 96;  // at most the width of one "x"

    // A click on the row, Enter, "x", Enter: the tag is edited in place.
    FDriver.Click(TPoint(tag.Left + 20 * dpi / 96, middle(EditedRow)));
    ASSERT_TRUE(gallery.WaitForReport("focused " + index + " " + std::to_string(EditedRow))) << "the click focused no row";
    FDriver.Key(XK_Return);
    ASSERT_TRUE(gallery.WaitForReport("editing " + index)) << "Enter opened no editor";
    FDriver.Key(XK_x);
    FDriver.Key(XK_Return);
    ASSERT_TRUE(gallery.WaitForReport("edited " + index + " x")) << "the edit was not stored";

    // The row dragged two rows down (from its value cell: a press far from the click, so that the
    // two make no double click): the mark's bar lies between the target row and the next one.
    const TPoint from(value.Left + 20 * dpi / 96, middle(EditedRow));
    const TPoint to(from.X, row(DropRow).Bottom - 3 * dpi / 96);
    FDriver.MoveTo(from);
    FDriver.Press();
    for (int32_t step = 1; step <= 4; ++step) FDriver.MoveTo(TPoint(from.X, from.Y + (to.Y - from.Y) * step / 4));
    std::string line;
    ASSERT_TRUE(gallery.WaitForReportStartingWith("mark " + index + " " + std::to_string(DropRow) + " 1 ", line))
        << "no drop mark after the row two rows down";
    std::istringstream words(line);
    std::string word;
    TRect mark;
    words >> word >> word >> word >> word >> mark.Left >> mark.Top >> mark.Right >> mark.Bottom;
    // The whole bar, in one colour other than the rows' (a pixel or two could be the grid line
    // between the rows, which the bar covers): the gallery reports the mark as the list places it,
    // and its paint reaches the server after.
    EXPECT_LE(std::abs((mark.Top + mark.Bottom) / 2 - row(DropRow).Bottom), 2) << "the mark is not between the rows";
    EXPECT_GE(mark.Height(), 3 * dpi / 96);
    uint32_t bar = 0;
    EXPECT_TRUE(WaitForServerFill(TRect(mark.Left + 2, mark.Top, mark.Right - 2, mark.Bottom), colours[i], bar))
        << "no bar one colour across, unlike the rows";
    const TScreenshot dragging = Screenshot("treelistediting-drag-" + index);
    // The edited text in its cell, where the row still is.
    const int32_t edited = InkColumns(dragging, tagText(EditedRow), ground(dragging, EditedRow));
    EXPECT_GT(edited, 0) << "the edited cell shows nothing";
    EXPECT_LE(edited, narrow) << "the edited cell shows more than \"x\"";
    FDriver.Release();
    ASSERT_TRUE(gallery.WaitForReport("order " + index + " " + moved)) << "the row did not land two rows down";
    ASSERT_TRUE(gallery.WaitForReport("nomark " + index)) << "the mark stayed";
  }
  // Every form shows the edited row two rows down, and what was below it moved up.
  const TScreenshot after = Screenshot("treelistediting");
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE("form " + std::to_string(i));
    const auto& places = forms[i].Places;
    const TRect tag = places.at("Tag");
    const auto text = [&](int32_t ARow) {
      const TRect r = places.at("Row" + std::to_string(ARow));
      const uint32_t ground = after.Pixel(tag.Right - 4, (r.Top + r.Bottom) / 2);
      return InkColumns(after, TRect(tag.Left + 2, r.Top + 2, tag.Right - 6, r.Bottom - 2), ground);
    };
    EXPECT_GT(text(DropRow), 0);
    EXPECT_LE(text(DropRow), 10 * forms[i].DPI / 96) << "\"x\" is not two rows down";
    EXPECT_GT(text(EditedRow), 10 * forms[i].DPI / 96) << "\"Album\" did not move up into its place";
  }
}

namespace {

// The rectangle of the last ready-file line that begins with APrefix, the words after it read as
// "left top right bottom" (after ASkip words).
bool ReportedRect(const fs::path& AReady, const std::string& APrefix, TRect& ARect, int32_t ASkip = 0) {
  return WaitFor([&] {
    std::ifstream file(AReady);
    bool found = false;
    for (std::string line; std::getline(file, line);) {
      if (line.rfind(APrefix, 0) != 0) continue;
      std::istringstream words(line.substr(APrefix.size()));
      std::string skipped;
      for (int32_t i = 0; i < ASkip; ++i) words >> skipped;
      words >> ARect.Left >> ARect.Top >> ARect.Right >> ARect.Bottom;
      found = true;
    }
    return found;
  });
}

}  // namespace

TEST_F(Smoke, DockSceneShowsItsPanelsInTheirColumnsAndAMenuBelowItsItemByDayAndByNight) {
  using namespace DockScene;
  for (const bool night : {false, true}) {
    SCOPED_TRACE(night ? "night" : "day");
    TGalleryRun gallery(Name, night ? "night" : "");
    ASSERT_TRUE(gallery.Shown());
    std::string line;
    ASSERT_TRUE(gallery.WaitForReportStartingWith("float 1 dpMagnifier", line)) << "the magnifier did not float";
    const fs::path ready = OutputDir() / (std::string(Name) + ".ready");
    for (size_t i = 0; i < 2; ++i) {
      const std::string n = std::to_string(i);
      SCOPED_TRACE(std::to_string(DPIs[i]) + " DPI");
      std::vector<TGalleryRun::TSceneForm> forms;
      // A window manager places the form after it shows and the gallery reports its places again:
      // they hold once the site's ground between the columns shows where they say.
      const uint32_t expectedGround = night ? 0xFF2A2A2Au : 0xFFFFFFFFu;
      ASSERT_TRUE(WaitFor([&] {
        forms = gallery.SceneForms("place");
        if (forms.size() != 2 || !forms[i].Places.contains("caption-dpMagnifier")) return false;
        const auto& places = forms[i].Places;
        if (!places.contains("dpStructure") || !places.contains("site")) return false;
        return ServerPixel(TPoint(places.at("dpStructure").Right + 1, Center(places.at("site")).Y)) == expectedGround;
      })) << "the places never matched the screen";
      std::map<std::string, TRect>& at = forms[i].Places;
      const TRect site = at["site"], bar = at["bar"];
      // Three columns: the structure on the left, the preview in the centre, the history on the right,
      // each from the site's top to its bottom; the inspector hidden, the magnifier floating.
      ASSERT_TRUE(at.contains("dpStructure") && at.contains("dpPreview") && at.contains("dpHistory"));
      EXPECT_FALSE(at.contains("dpObjectInspector"));
      EXPECT_FALSE(at.contains("dpMagnifier"));
      EXPECT_EQ(at["dpStructure"].Left, site.Left);
      EXPECT_LT(at["dpStructure"].Right, at["dpPreview"].Left);
      EXPECT_LT(at["dpPreview"].Right, at["dpHistory"].Left);
      EXPECT_EQ(at["dpHistory"].Right, site.Right);
      for (const char* panel : {"dpStructure", "dpPreview", "dpHistory"}) {
        EXPECT_EQ(at[panel].Top, site.Top) << panel;
        EXPECT_EQ(at[panel].Bottom, site.Bottom) << panel;
      }
      EXPECT_LE(bar.Bottom, site.Top);
      // The floating magnifier is outside its form.
      EXPECT_GE(at["caption-dpMagnifier"].Top, forms[i].Bounds.Bottom);

      // A click on "File" opens its menu one pixel below the item, at its left edge.
      const TRect item = at["item0"];
      FDriver.Click(Center(item));
      TRect menu;
      ASSERT_TRUE(ReportedRect(ready, "menu " + n + " 0 ", menu)) << "no menu within 60 s";
      EXPECT_EQ(menu.TopLeft(), TPoint(item.Left, item.Bottom + 1));
      const TScreenshot shot = Screenshot(std::string("dock-") + (night ? "night-" : "day-") + std::to_string(DPIs[i]));
      // The site's ground between the columns is the skin's background: white by day, dark by night.
      const uint32_t ground = shot.Pixel(at["dpStructure"].Right + 1, Center(site).Y);
      EXPECT_EQ(ground, expectedGround);
      // The open item is marked, and the menu's border ring stands over the panels.
      EXPECT_NE(shot.Pixel(item.Left + 1, item.Top + 1), shot.Pixel(bar.Right - 2, bar.Top + 1));
      EXPECT_NE(shot.Pixel(menu.Left, Center(menu).Y), ground);
      FDriver.Click(TPoint(1270, 1010));
      ASSERT_TRUE(gallery.WaitForReport("closed " + n + " 0")) << "the menu stayed open";
    }
  }
}

TEST_F(Smoke, DockSceneFloatsAPanelDraggedOutByItsCaptionDocksItBackOnADoubleClickAndOpensFileOnAltF) {
  using namespace DockScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  std::string line;
  ASSERT_TRUE(gallery.WaitForReportStartingWith("float 1 dpMagnifier", line));
  const fs::path ready = OutputDir() / (std::string(Name) + ".ready");
  const char* wm = std::getenv("SKINEDITOR_TEST_WM");
  const bool windowManager = wm != nullptr && *wm != 0;
  const auto places = [&] { return gallery.SceneForms("place"); };

  // The structure's caption dragged out of the site, to free desktop below the forms.
  std::vector<TGalleryRun::TSceneForm> forms;
  ASSERT_TRUE(WaitFor([&] { return (forms = places()).size() == 2 && forms[0].Places.contains("caption-dpStructure"); }));
  const TRect caption = forms[0].Places["caption-dpStructure"];
  const TPoint from(caption.Left + 30, Center(caption).Y);
  const TPoint to(380, 760);
  FDriver.Drag(from, to, 8);
  ASSERT_TRUE(gallery.WaitForReportStartingWith("float 0 dpStructure ", line)) << "the panel did not float";
  const Window window = std::stoul(line.substr(std::string("float 0 dpStructure ").size()));
  // A tool window, which a window manager frames.
  const auto property = [this, window](const char* AName, Atom AType) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(FDisplay, window, XInternAtom(FDisplay, AName, Xlib::FalseValue), 0, 16, Xlib::FalseValue,
                           AType, &type, &format, &count, &after, &data) == Xlib::SuccessValue &&
        data && format == 32)
      values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return values;
  };
  EXPECT_EQ(property("_NET_WM_WINDOW_TYPE", XA_ATOM),
            std::vector<long>{static_cast<long>(XInternAtom(FDisplay, "_NET_WM_WINDOW_TYPE_UTILITY", Xlib::FalseValue))});
  if (windowManager) {
    EXPECT_TRUE(WaitFor([&] {
      Window root = 0, parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(FDisplay, window, &root, &parent, &children, &count) && children) XFree(children);
      return parent != 0 && parent != root && property("_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4;
    })) << "the window manager did not frame the tool window";
  }
  // The site lays its columns out again: the preview takes the left column's room. The caption is
  // read once the program has heard where the tool window stands: a window manager may move it
  // while it frames it (metacity pulls it up into the screen), and a click at the place the program
  // reported before that lands in the panel's body, or on the frame's title bar. The panel fills
  // the tool window, so its caption starts at the window's corner: the two must agree to the pixel
  // (metacity moves the window by less than its height, so an old place still lies inside it).
  // The window's place counts once the window is on the screen (a window manager maps its frame
  // once it has placed it); before, an empty rectangle.
  const auto onServer = [&] {
    Window child = 0;
    int x = 0, y = 0;
    XWindowAttributes attributes{};
    XTranslateCoordinates(FDisplay, window, DefaultRootWindow(FDisplay), 0, 0, &x, &y, &child);
    if (!XGetWindowAttributes(FDisplay, window, &attributes) || attributes.map_state != IsViewable) return TRect();
    return TRect(x, y, x + attributes.width, y + attributes.height);
  };
  TRect floating, server;
  const auto text = [](const TRect& R) {
    return std::to_string(R.Left) + " " + std::to_string(R.Top) + " " + std::to_string(R.Right) + " " + std::to_string(R.Bottom);
  };
  ASSERT_TRUE(WaitFor([&] {
    forms = places();
    if (forms.size() != 2 || !forms[0].Places.contains("caption-dpStructure")) return false;
    floating = forms[0].Places["caption-dpStructure"];
    server = onServer();
    return floating != caption && !forms[0].Places.contains("dpStructure") && floating.TopLeft() == server.TopLeft() &&
           floating.Width() == server.Width();
  })) << "the program's place of the floating caption (" << text(floating) << ") never matched its window on the screen ("
      << text(server) << ")";
  EXPECT_EQ(forms[0].Places["dpPreview"].Left, forms[0].Places["site"].Left);
  Screenshot("dock-floating");

  // A double-click on its caption bar in the tool window docks it back.
  const TPoint title(floating.Left + 30, Center(floating).Y);
  FDriver.Click(title, 1, 2);
  ASSERT_TRUE(gallery.WaitForReport("docked 0 dpStructure")) << "the panel did not dock back";
  ASSERT_TRUE(WaitFor([&] { return (forms = places()).size() == 2 && forms[0].Places.contains("dpStructure"); }));

  // Alt+F in the form opens "File" below its item; Escape closes it and leaves no Alt held. The keys
  // wait until the form's window has the keyboard (a window manager gives it after the click).
  ASSERT_TRUE(gallery.WaitForReportStartingWith("window 0 ", line));
  const Window form = std::stoul(line.substr(std::string("window 0 ").size()));
  FDriver.Click(Center(forms[0].Places["dpPreview"]));
  ASSERT_TRUE(WaitFor([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FDisplay, &focus, &revert);
    return focus == form;
  })) << "the form did not get the keyboard";
  FDriver.Key(XK_f, TXDriver::kAlt);
  TRect menu;
  ASSERT_TRUE(ReportedRect(ready, "menu 0 0 ", menu)) << "Alt+F opened no menu";
  const TRect item = forms[0].Places["item0"];
  EXPECT_EQ(menu.TopLeft(), TPoint(item.Left, item.Bottom + 1));
  FDriver.Key(XK_Escape);
  ASSERT_TRUE(gallery.WaitForReport("closed 0 0")) << "Escape left the menu open or the bar holding the keyboard";
  char keys[32];
  XQueryKeymap(FDisplay, keys);
  const KeyCode alt = XKeysymToKeycode(FDisplay, XK_Alt_L);
  EXPECT_EQ(keys[alt / 8] & (1 << (alt % 8)), 0) << "Alt is held";
}

TEST_F(Smoke, DialogsSceneShowsTheWarningBoxAndTheChooserInBothSkinsAtTwoDPIs) {
  using namespace DialogsScene;
  for (const bool night : {false, true}) {
    const std::string skin = night ? "night" : "day";
    SCOPED_TRACE(skin);
    TGalleryRun gallery(Name, night ? "night" : "");
    ASSERT_TRUE(gallery.Shown());
    for (size_t i = 0; i < std::size(DPIs); ++i) {
      const std::string index = std::to_string(i);
      const int32_t dpi = DPIs[i];
      SCOPED_TRACE(dpi);
      std::string line;
      ASSERT_TRUE(gallery.WaitForReportStartingWith("shown " + index + " ", line)) << "the box did not show";
      EXPECT_EQ(line, "shown " + index + " No") << "No is the default button and has the focus";
      const auto forms = gallery.SceneForms("control");
      ASSERT_EQ(forms.size(), i + 1);
      const auto& box = forms[i];
      EXPECT_EQ(box.DPI, dpi);
      const TRect picture = box.Places.at("Picture"), text = box.Places.at("Text");
      const TRect yes = box.Places.at("Yes"), no = box.Places.at("No"), cancel = box.Places.at("Cancel");
      const int32_t margin = 12 * dpi / 96;
      // The picture at the left, its size at the box's DPI; the text beside it.
      EXPECT_EQ(picture.Width(), 32 * dpi / 96);
      EXPECT_EQ(picture.Left - box.Bounds.Left, margin);
      EXPECT_GT(text.Left, picture.Right);
      // Yes, No, Cancel in order at the bottom right, 6 pixels apart at 96 DPI.
      EXPECT_EQ(no.Left - yes.Right, 6 * dpi / 96);
      EXPECT_EQ(cancel.Left - no.Right, 6 * dpi / 96);
      EXPECT_EQ(yes.Top, cancel.Top);
      EXPECT_EQ(box.Bounds.Right - cancel.Right, margin);
      EXPECT_EQ(box.Bounds.Bottom - cancel.Bottom, margin);
      EXPECT_GT(yes.Top, std::max(text.Bottom, picture.Bottom));
      EXPECT_GE(yes.Height(), 25 * dpi / 96);
      // The text is not cut: its label holds the whole wrapped message within the box.
      EXPECT_LE(text.Right, box.Bounds.Right - margin);
      const TScreenshot shot = Screenshot("dialogs-" + skin + "-" + std::to_string(dpi));
      // The warning sign's yellow in the picture, and the box's own background around it.
      int32_t yellow = 0;
      for (int32_t y = picture.Top; y < picture.Bottom; ++y)
        for (int32_t x = picture.Left; x < picture.Right; ++x) {
          const uint32_t p = shot.Pixel(x, y);
          if (((p >> 16) & 0xFF) > 0xD0 && ((p >> 8) & 0xFF) > 0x90 && (p & 0xFF) < 0x60) ++yellow;
        }
      EXPECT_GT(yellow, picture.Width() * picture.Height() / 5) << "no warning sign";
      // The box is in the skin's colours: dark at night, light by day.
      const uint32_t background = shot.Pixel(box.Bounds.Right - 3, box.Bounds.Top + margin);
      const auto luma = static_cast<int32_t>(((background >> 16) & 0xFF) + ((background >> 8) & 0xFF) + (background & 0xFF));
      if (night)
        EXPECT_LT(luma, 3 * 100) << std::hex << background;
      else
        EXPECT_GT(luma, 3 * 180) << std::hex << background;

      FDriver.Key(XK_Escape);
      EXPECT_TRUE(gallery.WaitForReport("result " + index + " 2")) << "Esc did not give Cancel";
    }

    // The chooser of a save over two folders and three files: the folders first, then the files of
    // the pair; "b" typed into the name edit and Enter give b.tvsk in that folder.
    for (size_t i = 0; i < std::size(DPIs); ++i) {
      const size_t form = std::size(DPIs) + i;
      const std::string index = std::to_string(form);
      const int32_t dpi = DPIs[i];
      SCOPED_TRACE("chooser " + std::to_string(dpi));
      ASSERT_TRUE(gallery.WaitForReport("shown " + index + " name")) << "the chooser did not show with the name focused";
      std::string rows;
      ASSERT_TRUE(gallery.WaitForReportStartingWith("rows " + index + " ", rows));
      EXPECT_EQ(rows, "rows " + index + " Alpha|beta|a.tvsk|c.tvsk");
      const auto forms = gallery.SceneForms("control");
      ASSERT_EQ(forms.size(), form + 1);
      const auto& chooser = forms[form];
      EXPECT_EQ(chooser.DPI, dpi);
      const TRect files = chooser.Places.at("Files"), places = chooser.Places.at("Places");
      const TRect name = chooser.Places.at("Name"), ok = chooser.Places.at("OK"), cancel = chooser.Places.at("Cancel");
      const int32_t padding = 8 * dpi / 96;
      EXPECT_EQ(chooser.Bounds.Right - cancel.Right, padding);
      EXPECT_EQ(chooser.Bounds.Bottom - cancel.Bottom, padding);
      EXPECT_EQ(ok.Width(), 96 * dpi / 96);
      EXPECT_LT(places.Right, files.Left);
      EXPECT_LT(files.Bottom, name.Top);
      EXPECT_GE(files.Width(), 480 * dpi / 96) << "the file list takes the width";
      const TScreenshot shot = Screenshot("dialogs-chooser-" + skin + "-" + std::to_string(dpi));
      // The list is in the skin's colours: dark at night, light by day, below its last row.
      const uint32_t background = shot.Pixel(files.Left + files.Width() / 2, files.Bottom - 4 * dpi / 96);
      const auto luma = static_cast<int32_t>(((background >> 16) & 0xFF) + ((background >> 8) & 0xFF) + (background & 0xFF));
      if (night)
        EXPECT_LT(luma, 3 * 100) << std::hex << background;
      else
        EXPECT_GT(luma, 3 * 180) << std::hex << background;

      FDriver.Key(XK_b);
      FDriver.Key(XK_Return);
      std::string file;
      ASSERT_TRUE(gallery.WaitForReportStartingWith("file " + index + " ", file)) << "the chooser did not close";
      EXPECT_TRUE(file.ends_with(".folder/b.tvsk")) << file;
    }
  }
}

// ---- The editor itself ---------------------------------------------------------------------------

namespace {

// The program with its files (template, devices, languages, help) copied into a temporary folder
// and given the first start's settings as scripts/run gives them; ended with the test.
class TEditorRun {
 public:
  TEditorRun()
      : FFolder(fs::temp_directory_path() / ("editor-smoke-" + std::to_string(::getpid()))),
        FWatchDisplay(XOpenDisplay(nullptr)) {
    if (FWatchDisplay) FManaged.emplace(FWatchDisplay);
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
    const fs::path built = fs::path(EDITOR_PATH).parent_path();
    fs::copy_file(EDITOR_PATH, FFolder / "ThemeEditor");
    for (const char* folder : {"Data", "Langs", "Help"})
      fs::copy(built / folder, FFolder / folder, fs::copy_options::recursive);
    const fs::path program = FFolder / "ThemeEditor";
    TProcessOptions setup;
    setup.TimeoutMilliseconds = 60'000;
    const TProcessResult settings =
        ExecuteProcess({UTF8ToString(FIRST_START_SCRIPT), UTF8ToString(program.string())}, setup);
    FSettingsWritten = settings.Started && settings.ExitCode == 0;
    TProcessOptions options;
    options.WaitForExit = false;
    // Started from its own folder, as a user's shell would.
    const TProcessResult result = ExecuteProcess(
        {u"/bin/sh", u"-c", UTF8ToString("cd '" + FFolder.string() + "' && exec ./ThemeEditor")}, options);
    FPid = result.Started ? result.ProcessId : 0;
  }
  // The next test starts on a screen without the editor: the program has gone, and a window manager
  // has let go of its windows.
  ~TEditorRun() {
    if (FPid > 0 && ::kill(FPid, SIGTERM) == 0) WaitFor([this] { return ::kill(FPid, 0) != 0; });
    if (FManaged) FManaged->WaitUntilLetGo();
    if (FWatchDisplay) XCloseDisplay(FWatchDisplay);
    std::error_code ignored;
    fs::remove_all(FFolder, ignored);
  }
  TEditorRun(const TEditorRun&) = delete;
  TEditorRun& operator=(const TEditorRun&) = delete;

  bool Started() const { return FPid > 0 && FSettingsWritten; }

 private:
  fs::path FFolder;
  Display* FWatchDisplay;
  std::optional<TManagedWindowsWatch> FManaged;
  int32_t FPid = 0;
  bool FSettingsWritten = false;
};

// The first window (depth first from the root) whose title (_NET_WM_NAME) is ATitle; 0 when none.
// ANames collects every title met.
Window FindWindowNamed(Display* ADisplay, Window AWindow, const std::string& ATitle, std::vector<std::string>& ANames) {
  const Atom property = XInternAtom(ADisplay, "_NET_WM_NAME", Xlib::FalseValue);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(ADisplay, AWindow, property, 0, 4096, Xlib::FalseValue, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Xlib::SuccessValue &&
      data != nullptr && format == 8) {
    const std::string text(reinterpret_cast<const char*>(data), count);
    ANames.push_back(text);
    XFree(data);
    if (text == ATitle) return AWindow;
  } else if (data != nullptr) {
    XFree(data);
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int childCount = 0;
  Window found = 0;
  if (XQueryTree(ADisplay, AWindow, &root, &parent, &children, &childCount) && children) {
    for (unsigned int i = 0; i < childCount && found == 0; ++i)
      found = FindWindowNamed(ADisplay, children[i], ATitle, ANames);
    XFree(children);
  }
  return found;
}

}  // namespace

// The program as scripts/run starts it, on the first start: no language is asked for, the window's
// title names the new project, and it shows the menu and tool bars, the three columns of panels and
// the template's main screen on the device frame, at 96 and at 144 DPI.
TEST_F(Smoke, EditorStartsWithTheTemplateOnTheDeviceFrameAt96And144Dpi) {
  const std::string title = "Tavu for Android v3.20 - Skin Editor - NewProject";
  fs::create_directories(OutputDir());
  for (const int32_t dpi : {96, 144}) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    const TXftDpi setting(FDisplay, dpi);
    TEditorRun editor;
    ASSERT_TRUE(editor.Started());
    Window window = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(WaitFor([&] {
      names.clear();
      window = FindWindowNamed(FDisplay, DefaultRootWindow(FDisplay), title, names);
      return window != 0;
    })) << "no window titled \"" << title << "\"";
    for (const std::string& name : names) EXPECT_EQ(name.find("anguage"), std::string::npos) << name;
    // The window's client area on the screen.
    Window child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    Window root = 0;
    XGetGeometry(FDisplay, window, &root, &x, &y, &width, &height, &border, &depth);
    XTranslateCoordinates(FDisplay, window, root, 0, 0, &x, &y, &child);
    const TRect client(x, y, x + static_cast<int32_t>(width), y + static_cast<int32_t>(height));
    const auto scaled = [dpi](int32_t AValue) { return AValue * dpi / 96; };
    // The device frame's colour shows in the centre column once the screen is painted.
    constexpr uint32_t kFrame = 0xFF222222u;
    // The side columns are 220 wide at 96 DPI, less where the centre's bars need the room (a
    // 1280-pixel screen at 144 DPI): the parts of them looked at here lie within 130.
    const int32_t side = scaled(130);
    const TRect centre(client.Left + side + scaled(10), client.Top + scaled(90), client.Right - side - scaled(10),
                       client.Bottom - scaled(200));
    TScreenshot shot;
    const auto frameCount = [&](const TRect& R) {
      int32_t count = 0;
      for (int32_t py = std::max(R.Top, 0); py < std::min(R.Bottom, shot.Height); ++py)
        for (int32_t px = std::max(R.Left, 0); px < std::min(R.Right, shot.Width); ++px)
          if (shot.Pixel(px, py) == kFrame) ++count;
      return count;
    };
    ASSERT_TRUE(WaitFor([&] {
      shot = Screenshot("editor-" + std::to_string(dpi));
      return frameCount(centre) > scaled(40) * scaled(40);
    })) << "no device frame in the centre column";
    // Not in the side columns, which hold the structure, the inspector and the history (a few
    // pixels of a text's edge may share the colour).
    const int32_t inCentre = frameCount(centre);
    EXPECT_LT(frameCount(TRect(client.Left, client.Top + scaled(80), client.Left + side - scaled(10), client.Bottom)),
              inCentre / 100);
    EXPECT_LT(frameCount(TRect(client.Right - side + scaled(10), client.Top + scaled(80), client.Right, client.Bottom)),
              inCentre / 100);
    // The tool bar holds pictures: many colours in its row, not a blank strip.
    std::set<uint32_t> colours;
    for (int32_t py = client.Top + scaled(24); py < client.Top + scaled(70); ++py)
      for (int32_t px = client.Left; px < client.Left + scaled(160); ++px) colours.insert(shot.Pixel(px, py));
    EXPECT_GT(colours.size(), 20u);
    // The three columns: the side columns' caption bars are alike, left and right.
    const uint32_t leftCaption = shot.Pixel(client.Left + scaled(100), client.Top + scaled(88));
    const uint32_t rightCaption = shot.Pixel(client.Right - scaled(60), client.Top + scaled(88));
    EXPECT_EQ(leftCaption, rightCaption);
  }
}

TEST_F(Smoke, PickersSceneShowsTheColourDialogOnRedTakesTypedAlphaAndDrawsTheFontNamesInTheirOwnFaces) {
  using namespace PickersScene;
  const auto channels = [](uint32_t APixel) {
    return std::array<int32_t, 3>{static_cast<int32_t>((APixel >> 16) & 0xFF), static_cast<int32_t>((APixel >> 8) & 0xFF),
                                  static_cast<int32_t>(APixel & 0xFF)};
  };
  for (const bool night : {false, true}) {
    const std::string skin = night ? "night" : "day";
    SCOPED_TRACE(skin);
    TGalleryRun gallery(Name, night ? "night" : "");
    ASSERT_TRUE(gallery.Shown());
    for (size_t i = 0; i < std::size(DPIs); ++i) {
      const std::string index = std::to_string(i);
      const int32_t dpi = DPIs[i];
      SCOPED_TRACE(dpi);
      // ---- The colour dialog, on opaque red ----
      ASSERT_TRUE(gallery.WaitForReport("color shown " + index + " FFFF0000")) << "the dialog did not show red";
      auto forms = gallery.SceneForms("control");
      ASSERT_EQ(forms.size(), 2 * i + 1);
      const auto& color = forms[2 * i];
      EXPECT_EQ(color.DPI, dpi);
      const TRect gamut = color.Places.at("Gamut"), preview = color.Places.at("Preview");
      const TRect lastCell = color.Places.at("LastCell"), firstCell = color.Places.at("FirstCell");
      TScreenshot shot = Screenshot("pickers-color-" + skin + "-" + std::to_string(dpi));
      // The gamut's hue runs across its columns: red, yellow, green, cyan, blue along its top.
      const int32_t w = gamut.Width();
      const struct {
        double Share;
        std::array<bool, 3> High;
      } hues[] = {{0.04, {true, false, false}},
                  {1.0 / 6, {true, true, false}},
                  {1.0 / 3, {false, true, false}},
                  {0.5, {false, true, true}},
                  {2.0 / 3, {false, false, true}}};
      for (const auto& hue : hues) {
        const auto c = channels(shot.Pixel(gamut.Left + static_cast<int32_t>(hue.Share * w), gamut.Top + 3));
        for (int k = 0; k < 3; ++k) {
          if (hue.High[k])
            EXPECT_GE(c[k], 0xE0) << hue.Share << " channel " << k;
          else
            EXPECT_LE(c[k], 0x70) << hue.Share << " channel " << k;
        }
      }
      EXPECT_EQ(shot.Pixel(Center(preview).X, Center(preview).Y), 0xFFFF0000u) << "the preview is not red";
      // The palette's last cell is None: the hatch, no colour, and no tints below it.
      const auto none = channels(shot.Pixel(Center(lastCell).X, Center(lastCell).Y));
      EXPECT_TRUE(none[0] == none[1] && none[1] == none[2]) << "the last cell shows a colour";
      const int32_t below = lastCell.Bottom + lastCell.Height() / 2 + 2;
      EXPECT_NE(shot.Pixel(Center(firstCell).X, below), shot.Pixel(lastCell.Right + 8, below)) << "the first colour has tints";
      EXPECT_EQ(shot.Pixel(Center(lastCell).X, below), shot.Pixel(lastCell.Right + 8, below)) << "the None cell has tints";

      // 80 typed over the A field (its text selected, the value decimal): translucent red over the
      // hatch.
      FDriver.Key(XK_8);
      FDriver.Key(XK_0);
      ASSERT_TRUE(gallery.WaitForReport("color " + index + " 50FF0000")) << "typing reached no field";
      shot = Screenshot("pickers-alpha-" + skin + "-" + std::to_string(dpi));
      std::set<uint32_t> seen;
      for (int32_t y = preview.Top + 1; y < preview.Bottom - 1; ++y)
        for (int32_t x = preview.Left + 1; x < preview.Right - 1; ++x) seen.insert(shot.Pixel(x, y));
      EXPECT_EQ(seen.size(), 2u) << "the preview shows no hatch under the colour";
      for (const uint32_t pixel : seen) {
        const auto c = channels(pixel);
        EXPECT_GT(c[0], c[1]) << std::hex << pixel;
        EXPECT_EQ(c[1], c[2]) << std::hex << pixel;
        EXPECT_NE(pixel, 0xFFFF0000u);
      }
      FDriver.Key(XK_Return);
      ASSERT_TRUE(gallery.WaitForReport("color result " + index + " 1 50FF0000")) << "Enter did not apply and close";

      // ---- The font dialog ----
      ASSERT_TRUE(gallery.WaitForReport("font shown " + index)) << "the font dialog did not show";
      forms = gallery.SceneForms("control");
      ASSERT_EQ(forms.size(), 2 * i + 2);
      const auto& font = forms[2 * i + 1];
      EXPECT_EQ(font.DPI, dpi);
      shot = Screenshot("pickers-font-" + skin + "-" + std::to_string(dpi));
      // The ink of each name: from its first to its last column that differs from the row's end.
      std::map<size_t, std::vector<std::pair<std::string, int32_t>>> widthsByLength;
      for (const auto& [name, row] : font.Places) {
        if (name.rfind("row:", 0) != 0) continue;
        const uint32_t background = shot.Pixel(row.Right - 2, Center(row).Y);
        int32_t left = row.Right, right = row.Left;
        for (int32_t y = row.Top + 1; y < row.Bottom - 1; ++y)
          for (int32_t x = row.Left; x < row.Right - 2; ++x)
            if (shot.Pixel(x, y) != background) {
              left = std::min(left, x);
              right = std::max(right, x);
            }
        if (right > left) widthsByLength[name.size() - 4].push_back({name, right - left});
      }
      bool differ = false;
      for (const auto& [length, widths] : widthsByLength)
        for (size_t a = 0; a < widths.size(); ++a)
          for (size_t b = a + 1; b < widths.size(); ++b)
            if (std::abs(widths[a].second - widths[b].second) > 2) differ = true;
      EXPECT_TRUE(differ) << "no two names of one length differ in width: one typeface for all";
      // The sample: ink in the chosen dark red on the sample's background.
      const TRect sample = font.Places.at("Sample");
      const uint32_t paper = shot.Pixel(sample.Left + 3, sample.Top + 3);
      int32_t ink = 0, top = sample.Bottom, bottom = sample.Top;
      for (int32_t y = sample.Top + 2; y < sample.Bottom - 2; ++y)
        for (int32_t x = sample.Left + 2; x < sample.Right - 2; ++x) {
          const auto c = channels(shot.Pixel(x, y));
          if (c[0] > 0x60 && c[0] < 0xA0 && c[1] < 0x20 && c[2] < 0x20) {
            ++ink;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
          }
        }
      EXPECT_NE(paper, 0u);
      EXPECT_GT(ink, 40) << "no sample in the chosen colour";
      // 20 points is about 27 pixels at 96 DPI: "Sample" reaches at least half of it.
      EXPECT_GE(bottom - top, 13 * dpi / 96) << "the sample is not in the chosen size";
      FDriver.Key(XK_Escape);
      ASSERT_TRUE(gallery.WaitForReport("font result " + index + " 0")) << "Esc did not close the font dialog";
    }
  }
}

// The drawable editor opened on a colour: a click on the Texture tab brings the preview up beside
// the dialog (8 pixels right of it on bare Xvfb; a window manager may place it otherwise), a crop
// drawn with the pointer over the atlas shows its frame there, and the preview shows the
// checkerboard with the crop four times enlarged: the atlas's colours, its transparent band over
// magenta.
TEST_F(Smoke, DrawableSceneShowsTheTexturePreviewBesideTheEditor) {
  using namespace DrawableScene;
  const char* wm = std::getenv("SKINEDITOR_TEST_WM");
  const bool bare = wm == nullptr || *wm == 0;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  ASSERT_TRUE(gallery.WaitForReport("drawable shown")) << "the editor did not show";
  TXDriver driver;
  std::vector<TGalleryRun::TSceneForm> forms;
  ASSERT_TRUE(WaitFor([&] { return (forms = gallery.SceneForms("control")).size() == 1; }));
  Screenshot(std::string("drawable-color") + (bare ? "" : std::string("-") + wm));
  driver.Click(Center(forms[0].Places.at("TextureTab")));
  ASSERT_TRUE(gallery.WaitForReport("preview shown")) << "the Texture tab brought no preview";

  // A crop from (50, 40) to (110, 80) of the atlas, drawn with the pointer.
  ASSERT_TRUE(WaitFor([&] { return (forms = gallery.SceneForms("control")).size() == 1; }));
  const TRect atlas = forms[0].Places.at("Atlas");
  ASSERT_EQ(atlas.Width(), AtlasWidth) << "the atlas is not shown at its size";
  driver.Drag(TPoint(atlas.Left + 50, atlas.Top + 40), TPoint(atlas.Left + 110, atlas.Top + 80));
  TRect crop;
  const bool cropped = WaitFor([&] {
    std::string line;
    if (!gallery.WaitForReportStartingWith("crop ", line)) return false;
    std::istringstream(line.substr(5)) >> crop.Left >> crop.Top >> crop.Right >> crop.Bottom;
    return std::abs(crop.Width() - 60) <= 2 && std::abs(crop.Height() - 40) <= 2;
  });
  ASSERT_TRUE(cropped) << "the pointer drew no crop of 60 x 40";
  const TSize expected(std::max(200, 4 * crop.Width()) + 40, std::max(150, 4 * crop.Height()) + 40);
  // The preview where the server has it (a window manager moves it after the program placed it).
  const Window previewWindow = driver.WaitForTitle("Preview");
  ASSERT_NE(previewWindow, 0u) << "no window titled Preview";
  TRect preview;
  ASSERT_TRUE(WaitFor([&] {
    preview = driver.ScreenRect(previewWindow);
    return preview.Width() == expected.cx && preview.Height() == expected.cy;
  })) << "the preview is " << preview.Width() << " x " << preview.Height();
  // The places again, the crop's among them.
  ASSERT_TRUE(WaitFor([&] {
    forms = gallery.SceneForms("control");
    return forms.size() == 1 && forms[0].Places.at("Crop").Width() == crop.Width();
  }));
  // The preview has painted where the server shows it (a window manager's move repaints it). Its
  // third cell is read: metacity shades the client's first pixels beside the frame.
  EXPECT_TRUE(WaitFor([&] { return ServerPixel(TPoint(preview.Left + 18, preview.Top + 2)) == 0xFF848484u; }))
      << "no checkerboard in the preview's corner";
  if (bare) {
    const TRect dialogWindow = forms[0].Places.at("DialogWindow");
    EXPECT_EQ(preview.Left, dialogWindow.Right + 8);
    EXPECT_EQ(preview.Top, dialogWindow.Top);
  } else {
    EXPECT_GE(preview.Left, forms[0].Bounds.Right) << "the preview covers the dialog";
  }
  const TScreenshot shot = Screenshot(std::string("drawable-texture") + (bare ? "" : std::string("-") + wm));

  // The checkerboard in the preview's corner: the day's two mid greys in cells of 8.
  EXPECT_EQ(shot.Pixel(preview.Left + 18, preview.Top + 2), 0xFF848484u);
  EXPECT_EQ(shot.Pixel(preview.Left + 26, preview.Top + 2), 0xFF909090u);
  EXPECT_EQ(shot.Pixel(preview.Left + 26, preview.Top + 10), 0xFF848484u);
  // The crop, four times enlarged and centred: a layer pixel is a block of 4 x 4.
  const TPoint origin(preview.Left + (preview.Width() - 4 * crop.Width()) / 2,
                      preview.Top + (preview.Height() - 4 * crop.Height()) / 2);
  const auto block = [&](int32_t AX, int32_t AY) {
    std::set<uint32_t> seen;
    for (int32_t dy = 0; dy < 4; ++dy)
      for (int32_t dx = 0; dx < 4; ++dx) seen.insert(shot.Pixel(origin.X + 4 * AX + dx, origin.Y + 4 * AY + dy));
    return seen;
  };
  // Atlas (crop.Left + 5, crop.Top + 5): the first quarter, opaque.
  EXPECT_EQ(block(5, 5), std::set<uint32_t>{0xFF000000u | Quarters[0]});
  // The second quarter, at the crop's top right.
  EXPECT_EQ(block(crop.Width() - 3, 3), std::set<uint32_t>{0xFF000000u | Quarters[1]});
  // The transparent band: magenta at alpha 160 over the checkerboard.
  for (const uint32_t pixel : block(10, BandTop - crop.Top + 2)) {
    const int32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    EXPECT_GT(r, g + 100) << std::hex << pixel;
    EXPECT_GT(b, g + 100) << std::hex << pixel;
  }
  // The crop on the atlas: inside as the atlas is, outside darkened, its frame between.
  const TRect frame = forms[0].Places.at("Crop");
  EXPECT_EQ(shot.Pixel(frame.Left + 10, frame.Top + 8), 0xFF000000u | Quarters[0]);
  EXPECT_NE(shot.Pixel(frame.Left - 10, frame.Top + 8), 0xFF000000u | Quarters[0]) << "outside the crop not darkened";
  EXPECT_NE(shot.Pixel(frame.Left, frame.Top + 8), 0xFF000000u | Quarters[0]) << "no frame at the crop's edge";

  driver.Key(XK_Escape);
  EXPECT_TRUE(gallery.WaitForReport("drawable result 0")) << "Escape did not close the editor";
}

// ---- The shared resources dialog in the editor ----------------------------------------------------

namespace {

// Where AAtlas's opaque pixels lie 1:1 in R of the screenshot: the top-left, or nullopt. A few of
// them pick the candidates; every opaque one must then match, but for a handful (a pixel under the
// pointer, say).
std::optional<TPoint> FindPicture(const TScreenshot& AShot, const TRect& R, const TDecodedImage& AAtlas) {
  std::vector<std::pair<TPoint, uint32_t>> opaque;
  for (int32_t y = 0; y < AAtlas.Height(); ++y)
    for (int32_t x = 0; x < AAtlas.Width(); ++x) {
      const uint8_t* p = AAtlas.Row(y) + x * 4;
      if (p[3] == 255) opaque.push_back({TPoint(x, y), 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0]});
    }
  if (opaque.empty()) return std::nullopt;
  std::vector<std::pair<TPoint, uint32_t>> probes;
  for (size_t i = 0; i < 16; ++i) probes.push_back(opaque[i * (opaque.size() - 1) / 15]);
  for (int32_t top = R.Top; top + AAtlas.Height() <= R.Bottom; ++top)
    for (int32_t left = R.Left; left + AAtlas.Width() <= R.Right; ++left) {
      bool candidate = true;
      for (const auto& [at, colour] : probes)
        if (AShot.Pixel(left + at.X, top + at.Y) != colour) {
          candidate = false;
          break;
        }
      if (!candidate) continue;
      size_t differing = 0;
      for (const auto& [at, colour] : opaque) differing += AShot.Pixel(left + at.X, top + at.Y) != colour ? 1 : 0;
      if (differing * 100 <= opaque.size()) return TPoint(left, top);
    }
  return std::nullopt;
}

// The viewable windows straight under the root that the window manager does not manage (menus).
std::set<Window> UnmanagedWindows(Display* ADisplay) {
  std::set<Window> found;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(ADisplay, DefaultRootWindow(ADisplay), &root, &parent, &children, &count) && children) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(ADisplay, children[i], &attributes) && attributes.override_redirect &&
          attributes.map_state == IsViewable)
        found.insert(children[i]);
    }
    XFree(children);
  }
  return found;
}

// The rows of R holding ink (a pixel far from the background, the colour most of R has), counted as
// runs apart by at least 3 bare rows; the outermost 3 pixels (the border) left out.
int32_t InkRuns(const TScreenshot& AShot, const TRect& R) {
  std::map<uint32_t, int32_t> counts;
  for (int32_t y = R.Top; y < R.Bottom; ++y)
    for (int32_t x = R.Left; x < R.Right; ++x) ++counts[AShot.Pixel(x, y)];
  uint32_t background = 0;
  int32_t most = 0;
  for (const auto& [colour, count] : counts)
    if (count > most) most = count, background = colour;
  const auto far = [background](uint32_t A) {
    int32_t distance = 0;
    for (int32_t shift : {0, 8, 16})
      distance += std::abs(static_cast<int32_t>((A >> shift) & 0xFF) - static_cast<int32_t>((background >> shift) & 0xFF));
    return distance > 200;
  };
  // A mnemonic's underline, a pixel or two below its text, belongs to the text's run.
  int32_t runs = 0, bare = 3;
  for (int32_t y = R.Top + 3; y < R.Bottom - 3; ++y) {
    bool ink = false;
    for (int32_t x = R.Left + 3; x < R.Right - 3 && !ink; ++x) ink = far(AShot.Pixel(x, y));
    if (ink && bare >= 3) ++runs;
    bare = ink ? 0 : bare + 1;
  }
  return runs;
}

}  // namespace

// At 96 and at 144 DPI: F8 on the template opens the resources dialog; its Texture Map page shows
// the atlas at its own size over the checkerboard; a right click on the picture opens its menu of
// four items (Copy, Paste, Load, Save); Cancel closes the dialog, and the title keeps no "*".
TEST_F(Smoke, EditorResourcesDialogShowsTheAtlasOverTheCheckerboardWithItsMenuAndCancelChangesNothing) {
  const std::string title = "Tavu for Android v3.20 - Skin Editor - NewProject";
  fs::create_directories(OutputDir());
  TKVXSkin skin;
  skin.LoadFromFile(UTF8ToString((fs::path(EDITOR_PATH).parent_path() / "Data" / "Template.tvsk").string()));
  const TDecodedImage atlas = skin.Texture()->Image();
  ASSERT_FALSE(atlas.Empty());
  for (const int32_t dpi : {96, 144}) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    const auto scaled = [dpi](int32_t AValue) { return AValue * dpi / 96; };
    const std::string suffix = "-" + std::to_string(dpi);
    const TXftDpi setting(FDisplay, dpi);
    TEditorRun editor;
    ASSERT_TRUE(editor.Started());
    TXDriver driver;
    ASSERT_TRUE(driver.Connected());
    const Window main = driver.WaitForTitle(title);
    ASSERT_NE(main, 0u) << "no window titled \"" << title << "\"";
    ASSERT_TRUE(driver.Activate(main));
    driver.Key(XK_F8);
    const Window dialog = driver.WaitForDialog("Resource Repository");
    ASSERT_NE(dialog, 0u) << "F8 opened no resources dialog";
    TRect client = driver.ScreenRect(dialog);
    // A click into the colour list puts the focus on its page; Ctrl+Tab goes to the next one.
    driver.Click(TPoint(client.Left + scaled(300), client.Top + scaled(200)));
    driver.Key(XK_Tab, TXDriver::kControl);
    const TRect pages(client.Left + scaled(8), client.Top + scaled(38), client.Right - scaled(8),
                      client.Bottom - scaled(45));
    TScreenshot shot;
    std::optional<TPoint> at;
    // A capture taken while windows come and go may fail: the wait takes the next one.
    const auto shoot = [&](const std::string& AName) {
      try {
        shot = Screenshot(AName + suffix);
        return true;
      } catch (const std::runtime_error&) {
        return false;
      }
    };
    ASSERT_TRUE(WaitFor([&] {
      if (!shoot("editor-resources-texture")) return false;
      at = FindPicture(shot, pages, atlas);
      return at.has_value();
    })) << "the atlas is not on the Texture Map page at its own size";
    // Through its transparent pixels and beside it, the checkerboard: cells of the day's two mid
    // greys, against which white and black glyphs both read.
    constexpr uint32_t kLighter = 0xFF909090u, kDarker = 0xFF848484u;
    int32_t under = 0, hatched = 0, darkerUnder = 0;
    for (int32_t y = 0; y < atlas.Height(); ++y)
      for (int32_t x = 0; x < atlas.Width(); ++x)
        if (atlas.Row(y)[x * 4 + 3] == 0) {
          ++under;
          const uint32_t pixel = shot.Pixel(at->X + x, at->Y + y);
          hatched += pixel == kLighter || pixel == kDarker ? 1 : 0;
          darkerUnder += pixel == kDarker ? 1 : 0;
        }
    EXPECT_GT(hatched * 100, under * 99);
    EXPECT_GT(darkerUnder * 4, under);
    int32_t lighter = 0, darker = 0;
    for (int32_t y = at->Y; y < at->Y + 40; ++y)
      for (int32_t x = at->X + atlas.Width() + 2; x < at->X + atlas.Width() + 42 && x < pages.Right; ++x) {
        lighter += shot.Pixel(x, y) == kLighter ? 1 : 0;
        darker += shot.Pixel(x, y) == kDarker ? 1 : 0;
      }
    EXPECT_GT(lighter, 400);
    EXPECT_GT(darker, 400);

    // A right click on the picture: its menu, four rows.
    const std::set<Window> before = UnmanagedWindows(FDisplay);
    driver.Click(TPoint(at->X + atlas.Width() / 2, at->Y + atlas.Height() / 2), 3);
    Window menu = 0;
    ASSERT_TRUE(driver.WaitUntil([&] {
      for (Window window : UnmanagedWindows(FDisplay))
        if (!before.contains(window)) menu = window;
      return menu != 0;
    })) << "a right click opened no menu";
    TRect menuRect;
    ASSERT_TRUE(WaitFor([&] {
      menuRect = driver.ScreenRect(menu);
      return shoot("editor-resources-menu") && menuRect.Height() > scaled(20) && InkRuns(shot, menuRect) == 4;
    })) << "the menu shows " << InkRuns(shot, menuRect) << " rows, not Copy, Paste, Load and Save";
    driver.Key(XK_Escape);
    ASSERT_TRUE(driver.WaitUntilGone(menu));

    // Cancel: the dialog goes, the project stays unmodified.
    client = driver.ScreenRect(dialog);
    driver.Click(TPoint(client.Right - scaled(48), client.Bottom - scaled(23)));
    ASSERT_TRUE(driver.WaitUntilGone(dialog)) << "Cancel left the dialog open";
    EXPECT_EQ(driver.Title(main).value_or(""), title);
  }
}

// A display server of the test's own, of a given screen size, with the window manager of the run
// (SKINEDITOR_TEST_WM) when it has one (tests/smoke/xvfb-start, wm-start), named in DISPLAY for
// what the test starts while it lives; ended with the test.
class TOwnDisplay {
 public:
  TOwnDisplay(const fs::path& AState, const std::string& AScreen) : FState(AState) {
    const char* wm = std::getenv("SKINEDITOR_TEST_WM");
    FWindowManager = wm != nullptr && *wm != 0;
    TProcessOptions options;
    options.TimeoutMilliseconds = 90'000;
    std::vector<UnicodeString> command{UTF8ToString(SMOKE_SCRIPTS_DIR "/xvfb-start"), UTF8ToString(AState.string()),
                                       u"600", UTF8ToString(AScreen)};
    if (FWindowManager)
      command = {UTF8ToString(SMOKE_SCRIPTS_DIR "/wm-start"), UTF8ToString(AState.string()), UTF8ToString(wm), u"600",
                 UTF8ToString(AScreen)};
    const TProcessResult result = ExecuteProcess(command, options);
    std::ifstream file(AState / "display");
    std::string number;
    if (result.Started && result.ExitCode == 0 && std::getline(file, number) && !number.empty())
      FDisplay.emplace("DISPLAY", ":" + number);
  }
  ~TOwnDisplay() {
    FDisplay.reset();
    TProcessOptions options;
    options.TimeoutMilliseconds = 90'000;
    ExecuteProcess({UTF8ToString(FWindowManager ? SMOKE_SCRIPTS_DIR "/wm-stop" : SMOKE_SCRIPTS_DIR "/xvfb-stop"),
                    UTF8ToString(FState.string())},
                   options);
  }
  TOwnDisplay(const TOwnDisplay&) = delete;
  TOwnDisplay& operator=(const TOwnDisplay&) = delete;

  bool Started() const { return FDisplay.has_value(); }

 private:
  fs::path FState;
  bool FWindowManager = false;
  std::optional<TEnvironmentGuard> FDisplay;
};

// What a window manager's frame puts above the window (0 without one).
int32_t FrameTop(Display* ADisplay, Window AWindow) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int32_t top = 0;
  if (XGetWindowProperty(ADisplay, AWindow, XInternAtom(ADisplay, "_NET_FRAME_EXTENTS", Xlib::FalseValue), 0, 4,
                         Xlib::FalseValue, XA_CARDINAL, &type, &format, &count, &after, &data) == Xlib::SuccessValue &&
      data && format == 32 && count == 4)
    top = static_cast<int32_t>(reinterpret_cast<const long*>(data)[2]);
  if (data) XFree(data);
  return top;
}

// The editor's first window, as a first start places it, on a 1280 x 800 and a 1600 x 1000 screen at
// 96 and at 144 DPI: on the screen, every text its labels and lists show (UI insight's texts) fits
// the room its control gives it, and the device shows whole at the zoom the start chose.
TEST_F(Smoke, MainWindowSceneFirstWindowFitsEachScreenAndDPI) {
  using namespace MainWindowScene;
  for (const auto& [screen, size] : {std::pair<std::string, TSize>{"1280x800x24", TSize(1280, 800)},
                                     std::pair<std::string, TSize>{"1600x1000x24", TSize(1600, 1000)}}) {
    SCOPED_TRACE(screen);
    const TOwnDisplay display(OutputDir() / ("first-window-" + screen), screen);
    ASSERT_TRUE(display.Started()) << "no display of " << screen;
    for (const int32_t dpi : {96, 144}) {
      SCOPED_TRACE(dpi);
      Display* server = XOpenDisplay(nullptr);
      ASSERT_NE(server, nullptr);
      const TScopeExit closeServer([server] { XCloseDisplay(server); });
      const TXftDpi xftDpi(server, dpi);
      TGalleryRun gallery(Name, "first");
      ASSERT_TRUE(gallery.Shown());
      std::string checked;
      ASSERT_TRUE(gallery.WaitForReportStartingWith("checked ", checked)) << "the scene did not check its texts";
      std::ifstream report(fs::path(OutputDir()) / (std::string(Name) + ".ready"));
      std::vector<std::string> cut;
      TRect window;
      Window native = 0;
      for (std::string line; std::getline(report, line);) {
        if (line.rfind("cut ", 0) == 0 || line.rfind("error ", 0) == 0) cut.push_back(line);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "window") words >> window.Left >> window.Top >> window.Right >> window.Bottom;
        if (word == "presented") words >> native;
      }
      EXPECT_GE(window.Top - FrameTop(server, native), 0) << "the title bar is above the screen";
      EXPECT_EQ(cut, std::vector<std::string>());
      EXPECT_NE(checked.find(" frame whole"), std::string::npos) << checked;
      EXPECT_TRUE(window.Left >= 0 && window.Top >= 0 && window.Right <= size.cx && window.Bottom <= size.cy)
          << "the window " << window.Left << "," << window.Top << "," << window.Right << "," << window.Bottom;
      // About 85 % of the screen.
      EXPECT_GT(window.Width(), size.cx * 3 / 4);
      Screenshot("mainwindow-first-" + std::to_string(size.cx) + "x" + std::to_string(size.cy) + "-" +
                 std::to_string(dpi));
    }
  }
}

// The editor's main window: a right click on a view on the desktop and on its row in the structure
// shows that control's popup menu at the click, with Paste disabled (nothing of the designer's on
// the clipboard) and Delete enabled (the view may go); Alt+F opens File below its item.
TEST_F(Smoke, MainWindowSceneShowsEachPopupMenuAtTheClickAndFileBelowItsItem) {
  using namespace MainWindowScene;
  TGalleryRun gallery(Name);
  ASSERT_TRUE(gallery.Shown());
  std::string line;
  ASSERT_TRUE(gallery.WaitForReportStartingWith("presented ", line)) << "the window did not show";
  {
    std::ifstream ready(OutputDir() / (std::string(Name) + ".ready"));
    for (std::string reported; std::getline(ready, reported);) EXPECT_NE(reported.rfind("error", 0), 0u) << reported;
  }
  std::vector<TGalleryRun::TSceneForm> forms;
  ASSERT_TRUE(WaitFor([&] {
    forms = gallery.SceneForms("place");
    return forms.size() == 1 && forms[0].Places.contains("view") && forms[0].Places.contains("row") &&
           forms[0].Places.contains("item0");
  })) << "no view to click";
  TXDriver driver;
  size_t menus = 0;
  // A left click selects the view, a right click at the same point opens the menu there.
  const auto popupAt = [&](const TPoint& AAt, const std::string& AMenu) {
    SCOPED_TRACE(AMenu);
    driver.Click(AAt);
    driver.Click(AAt, 3);
    ASSERT_TRUE(gallery.WaitForNthReport("menu ", ++menus, line)) << "the right click opened no menu";
    std::istringstream words(line);
    std::string word, menu, at, paste, del;
    TRect r;
    TPoint asked;
    int32_t pasteEnabled = -1, deleteEnabled = -1;
    words >> word >> menu >> r.Left >> r.Top >> r.Right >> r.Bottom >> at >> asked.X >> asked.Y >> paste >>
        pasteEnabled >> del >> deleteEnabled;
    EXPECT_EQ(menu, AMenu);
    EXPECT_EQ(asked, AAt);
    EXPECT_EQ(r.TopLeft(), TPoint(AAt.X, AAt.Y + 1)) << "not at the click";
    EXPECT_EQ(pasteEnabled, 0) << "Paste enabled";
    EXPECT_EQ(deleteEnabled, 1) << "Delete disabled";
    Screenshot("mainwindow-" + AMenu);
    driver.Key(XK_Escape);
    ASSERT_TRUE(gallery.WaitForNthReport("closed", menus, line)) << "Escape left the menu open";
  };
  popupAt(Center(forms[0].Places["view"]), "desktop");
  popupAt(Center(forms[0].Places["row"]), "structure");

  // Alt+F with the keyboard in the window: File, below its item.
  driver.Key(XK_f, TXDriver::kAlt);
  ASSERT_TRUE(gallery.WaitForNthReport("menu ", ++menus, line)) << "Alt+F opened no menu";
  std::istringstream words(line);
  std::string word, menu;
  TRect r;
  words >> word >> menu >> r.Left >> r.Top >> r.Right >> r.Bottom;
  EXPECT_EQ(menu, "bar");
  const TRect item = forms[0].Places["item0"];
  EXPECT_EQ(r.TopLeft(), TPoint(item.Left, item.Bottom + 1));
  Screenshot("mainwindow-file");
  driver.Key(XK_Escape);
  EXPECT_TRUE(gallery.WaitForNthReport("closed", menus, line)) << "Escape left File open";
}
