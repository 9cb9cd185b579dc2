// The hint window and the hint controller on a headless screen with a manual clock: when a hint
// shows and hides, where it goes (below the cursor's picture, beside a rectangle, kept on its
// monitor), its padding at the monitor's DPI, its look from the style's resources and its shape.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "TestCollection.h"
#include "UIFixture.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/ZRL.UI.Hints.h"
#include "ZRL/UI/ZRL.UI.Menus.h"

namespace {

// Its owner's form is the test's; its windows take their colours from the test's collection.
class TTestHintController : public TZRLHintController {
  ZRL_CLASS(TTestHintController, TZRLHintController)

 public:
  TCustomForm* Form = nullptr;
  // A raw pointer that the controller does not own. The styles of windows made while it is set
  // listen to the collection, so the controller has to go before the collection does.
  TZRLCustomResourceCollection* Collection = nullptr;

 protected:
  // Ignores the owner passed to Update and hands back Form, so a test can play an owner on no form
  // by setting Form to null.
  TCustomForm* GetOwnerForm() override { return Form; }
  TOwned<TZRLHintWindow> CreateHintWindow() override {
    TOwned<TZRLHintWindow> window = inherited::CreateHintWindow();
    // Set before the window is handed back, so the style already has the test's colours when the
    // window is first shown.
    if (Collection) window->Style()->SetCollection(Collection);
    return window;
  }
};

// Corners rounded wide enough to see.
class TRoundHintStyle : public TZRLStyleHint {
  ZRL_CLASS(TRoundHintStyle, TZRLStyleHint)

 public:
  using TZRLStyleHint::TZRLStyleHint;
  void AfterConstruction() override {
    inherited::AfterConstruction();
    FCornerRadius = 10;
  }
};

// A component that is always made at the same address, as a new object may be made where a freed
// one was.
class TRecycledOwner : public TComponent {
  ZRL_CLASS(TRecycledOwner, TComponent)

 public:
  using TComponent::TComponent;
  // Ignores the size asked for and hands out the same static buffer, so only one object may be
  // alive at a time. The static_assert further down keeps the class within the 4096 bytes.
  static void* operator new(std::size_t) { return Store; }
  static void operator delete(void*) noexcept {}

 private:
  alignas(std::max_align_t) static inline std::byte Store[4096];
};

class Hints : public UIFixture {
 protected:
  void SetUp() override {
    // The manual clock goes in before the base class builds the rest, so timers started there and
    // later read the same time that Advance moves.
    SetTickClock(&FClock);
    UIFixture::SetUp();
    FApplication = MakeOwned<TApplication>(nullptr);
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBoundsRect(TRect(100, 100, 500, 400));
    FForm->Show();
    Pump();
    FController = MakeOwned<TTestHintController>();
    FController->Form = FForm;
    FData.Reset();
    FData.Text = u"Opens the project";
    // The hint's place depends on the cursor. Starting from the arrow gives the tests that look at
    // the position a known 32 pixels between the point and the hint's top.
    SetCursor(LoadCursor(IDC_ARROW));
  }
  // Takes things down in reverse: the controller first, because it points to a form of the
  // application, then the application, the library's UI state and the backend, which holds a
  // pointer to FClock. The clock is unhooked only when those are gone, and the UI state is set up
  // again afterwards so that the next test finds it initialised.
  void TearDown() override {
    FController.reset();
    FApplication.reset();
    FinalizeZRLUI();
    FBackend.reset();
    SetTickClock(nullptr);
    InitializeZRLUI();
  }
  // One screen of 2048 x 768 sharing the fixture's clock. The expression 2048 / 3 in the tests
  // below is a third of this width, so changing the size means changing those too.
  std::unique_ptr<THeadlessBackend> MakeBackend() override {
    return std::make_unique<THeadlessBackend>(TSize(2048, 768), &FClock);
  }

  // Moving the clock alone runs nothing; the pump that follows lets the timers that have come due
  // be handled before the test looks.
  void Advance(uint32_t AMilliseconds) {
    FClock.Advance(AMilliseconds);
    Pump();
  }
  void Update(const TPoint& P) { FController->Update(FForm, P, FData); }
  // Three conditions have to hold, since a hidden hint may have no window object, a window without
  // a handle, or a handle that is not visible.
  bool Shown() const {
    TZRLHintWindow* window = FController->HintWindow();
    return window && window->HandleAllocated() && IsWindowVisible(window->Handle());
  }
  // With no hint window the result is a default rectangle rather than a failure, so tests assert
  // Shown() before they compare positions.
  TRect HintRect() const {
    TRect r;
    if (FController->HintWindow()) GetWindowRect(FController->HintWindow()->Handle(), r);
    return r;
  }

  // Declared first, so it is destroyed last of these members; the backend and the tick functions
  // only hold its address.
  TManualClock FClock{1000};
  TOwned<TApplication> FApplication;
  TForm* FForm = nullptr;
  TOwned<TTestHintController> FController;
  TZRLHintData FData;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TTestHintController)
ZRL_IMPLEMENT_CLASS(TRoundHintStyle)
ZRL_IMPLEMENT_CLASS(TRecycledOwner)
static_assert(sizeof(TRecycledOwner) <= 4096);

// The first 300 ms count even though Update is called again: 300 + 199 = 499 shows nothing, and
// one more millisecond reaches the 500 of the delay. Had the second call restarted the wait, the
// hint would still be 300 ms away.
TEST_F(Hints, UpdateWithTheSameOwnerPointAndDataNeitherHidesNorRestarts) {
  ASSERT_EQ(FData.DelayBeforeShow, 500u);  // the application's hint pause
  Update({200, 200});
  Advance(300);
  Update({200, 200});
  Advance(199);
  EXPECT_FALSE(Shown());
  Advance(1);
  ASSERT_TRUE(Shown());
  // Kept to compare after the next Update, so that a window closed and made again would not pass
  // for one left alone.
  const HWND window = FController->HintWindow()->Handle();

  // The hide pause runs from the moment it showed.
  Advance(1000);
  Update({200, 200});
  EXPECT_TRUE(Shown());
  EXPECT_EQ(FController->HintWindow()->Handle(), window);
  // Since it showed, 1000 + 1499 = 2499 ms have gone by, and the next millisecond ends a hide
  // pause of 2500. The Update in between did not lengthen it.
  Advance(1499);
  EXPECT_TRUE(Shown());
  Advance(1);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(FController->HintWindow(), nullptr);
  // Hidden, it stays so while nothing changes.
  Update({200, 200});
  Advance(5000);
  EXPECT_FALSE(Shown());
}

// At the first check 800 ms have passed since the first point but only 400 since the second, so
// nothing shows. Another 100 ms completes the 500 counted from the move.
TEST_F(Hints, AMovedPointOrOtherDataRestartsTheDelay) {
  Update({200, 200});
  Advance(400);
  Update({210, 200});
  Advance(400);
  EXPECT_FALSE(Shown());
  Advance(100);
  ASSERT_TRUE(Shown());
  EXPECT_EQ(HintRect().TopLeft(), TPoint(210, 200 + 32));

  // Another text hides the one showing and waits again.
  FData.Text = u"Saves the project";
  // Only the text differs from the last call; the point is the same. That is enough to hide the
  // hint at once, without waiting for a tick.
  Update({210, 200});
  EXPECT_FALSE(Shown());
  Advance(500);
  ASSERT_TRUE(Shown());
  EXPECT_EQ(FController->HintWindow()->Caption(), u"Saves the project");
}

// The two owners share an address, so comparing pointers alone would see no change. In that case
// the 300 ms before and the 300 ms after would add up to 600 and the hint would be up at the first
// check; it has to wait 500 ms from the second Update instead.
TEST_F(Hints, AnOwnerFreedWithoutTellingIsNotTakenForTheNextOneAtItsAddress) {
  TOwned<TRecycledOwner> owner = MakeOwned<TRecycledOwner>(nullptr);
  FController->Update(owner.get(), {200, 200}, FData);
  Advance(300);
  const TObject* const address = owner.get();
  // The old object must be gone before the new one is made. Assigning straight over it would
  // construct the second in the buffer while the first still lived there.
  owner.reset();
  owner = MakeOwned<TRecycledOwner>(nullptr);
  ASSERT_EQ(owner.get(), address);
  // Another owner: it waits its own whole delay.
  FController->Update(owner.get(), {200, 200}, FData);
  Advance(300);
  EXPECT_FALSE(Shown());
  Advance(200);
  EXPECT_TRUE(Shown());
  // The hint is still showing for an owner that is about to go out of scope, so it is cancelled
  // while that owner exists.
  FController->Cancel();
}

// Even a zero delay goes through the timer: Update itself shows nothing, and the window appears
// when the clock next moves far enough for a tick.
TEST_F(Hints, ADelayOfNothingShowsOnTheNextTick) {
  FData.DelayBeforeShow = 0;
  Update({200, 200});
  EXPECT_FALSE(Shown());
  Advance(10);  // the shortest timer there is
  EXPECT_TRUE(Shown());
}

TEST_F(Hints, NoHintWhileAMenuLoopRunsOrTheFormIsInactiveOrTheTextEmpty) {
  {
    zrMenuLoopWindowOpened();
    // Closes the menu loop at the end of the inner block, even when a check fails there, so that
    // the same Update below is no longer refused.
    TScopeExit closed([] { zrMenuLoopWindowClosed(); });
    Update({200, 200});
    Advance(1000);
    EXPECT_FALSE(Shown());
  }
  // The refused hint was not taken: the same call asks again.
  Update({200, 200});
  Advance(500);
  EXPECT_TRUE(Shown());

  // Takes down the hint that the previous step left showing; the next checks then start from a
  // hidden state.
  FController->Cancel();
  FData.Text.clear();
  Update({200, 200});
  Advance(1000);
  EXPECT_FALSE(Shown());

  FData.Text = u"Opens the project";
  FController->Form = nullptr;  // an owner that sits on no form
  Update({200, 200});
  Advance(1000);
  EXPECT_FALSE(Shown());
}

TEST_F(Hints, HiddenWithinTenMillisecondsWhenTheOwnerFormDeactivates) {
  Update({200, 200});
  Advance(500);
  ASSERT_TRUE(Shown());
  // Shows that the hint would have stayed up: 100 ms after appearing it is far from its 2500 ms
  // hide pause, so its vanishing below can only come from the deactivation.
  Advance(100);
  EXPECT_TRUE(Shown());

  FBackend->ActivateOtherProgram();
  Pump();
  ASSERT_FALSE(FForm->Active());
  Advance(10);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(FController->HintWindow(), nullptr);
}

TEST_F(Hints, TheHintSitsBelowTheCursorsPicture) {
  // A 16 x 24 picture whose lowest drawn row is 19, a faint pixel only.
  std::vector<uint32_t> pixels(16 * 24, 0);
  // Rows 0 to 18 get one opaque pixel each, and row 19 a pixel with an alpha of 1. If faint pixels
  // were skipped, the last drawn row would be 18 and the height one less.
  for (int32_t y = 0; y < 19; ++y) pixels[y * 16] = 0xFF000000;
  pixels[19 * 16 + 5] = 0x01010101;
  const HCURSOR drawn = CreateCursor(16, 24, TPoint(3, 4), pixels);
  // The same picture with its hot spot at row 22, under the drawn rows. The plain difference 20 -
  // 22 is -2, which is why the expected value is the minimum of 1.
  const HCURSOR low = CreateCursor(16, 24, TPoint(3, 22), pixels);
  ASSERT_TRUE(drawn && low);
  TScopeExit destroyed([&] {
    // The arrow is put back first, so that neither cursor is the current one when it is destroyed.
    SetCursor(LoadCursor(IDC_ARROW));
    DestroyCursor(drawn);
    DestroyCursor(low);
  });
  struct TCase {
    const char* Name;
    HCURSOR Cursor;
    int32_t Below;
  };
  const std::vector<TCase> cases = {
      {"a picture: its hot spot's row down to its last drawn one", drawn, 20 - 4},
      {"a hot spot below the picture: at least a pixel", low, 1},
      {"a shape the window system draws", LoadCursor(IDC_ARROW), 32},
      {"no cursor", nullptr, 32},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(zrGetCursorHeightBelowHotSpot(c.Cursor), c.Below);
    SetCursor(c.Cursor);
    // Only the cursor changes from case to case. Without the Cancel, the next Update would carry
    // the same owner, point and data and be taken as no change, leaving the hint where it was.
    FController->Cancel();
    Update({300, 250});
    Advance(500);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(HintRect().TopLeft(), TPoint(300, 250 + c.Below));
  }
}

TEST_F(Hints, AHintStaysOnItsMonitor) {
  // Side by side, the second one lower.
  FBackend->SetMonitors({{TRect(0, 0, 1024, 768), TRect(0, 0, 1024, 740), true},
                         {TRect(1024, 0, 2048, 600), TRect(1024, 0, 2048, 600), false}});
  TOwned<TZRLHintWindow> window = MakeOwned<TZRLHintWindow>(nullptr);
  struct TCase {
    const char* Name;
    TPoint At;
  };
  for (const TCase& c : std::vector<TCase>{{"at the first one's bottom edge", {100, 760}},
                                           {"at the second one's bottom edge", {1100, 590}},
                                           {"at the second one's right edge", {2040, 100}}}) {
    SCOPED_TRACE(c.Name);
    window->Hide();
    window->ShowFloatHint(u"Opens the project", c.At);
    TRect r;
    GetWindowRect(window->Handle(), r);
    const TRect monitor = c.At.X < 1024 ? TRect(0, 0, 1024, 768) : TRect(1024, 0, 2048, 600);
    // A hint that fits stays at the point asked for; otherwise it moves back until its far edge
    // meets the monitor's. At y 760 on the first monitor, a hint taller than 8 pixels gets a top
    // of 768 minus its height. The limit is the monitor's full 768, not the 740 of its second
    // rectangle.
    EXPECT_EQ(r.Top, std::min(c.At.Y, monitor.Bottom - r.Height()));
    EXPECT_EQ(r.Left, std::min(c.At.X, monitor.Right - r.Width()));
    EXPECT_LE(r.Bottom, monitor.Bottom);
    EXPECT_LE(r.Right, monitor.Right);
  }
}

TEST_F(Hints, ThePaddingFollowsTheMonitorsDPI) {
  const UnicodeString text = u"Opens the project";
  TOwned<TZRLHintWindow> window = MakeOwned<TZRLHintWindow>(nullptr);
  // Read before the DPI is touched, because the font is expected to scale from this height and not
  // from that of the previous round.
  const int32_t fontHeight96 = window->Font()->Height();
  for (const int32_t dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    FBackend->SetDPI(dpi);
    Pump();
    window->Hide();
    window->ShowFloatHint(text, TPoint(200, 200));
    EXPECT_EQ(window->Font()->Height(), MulDiv(fontHeight96, dpi, 96));
    TSize textSize;
    zrCalcTextSize(window->Font(), text, DT_WORDBREAK | DT_NOPREFIX, 2048 / 3, textSize);
    // Sideways the padding is 8 pixels at 96 DPI and 12 at 144. Above and below it is 5, which
    // becomes 7.5 at 144 DPI and is rounded to 8 by MulDiv.
    const int32_t padding = dpi == 96 ? 8 : 12;
    EXPECT_EQ(window->Width(), textSize.cx + 2 * padding);
    EXPECT_EQ(window->Height(), textSize.cy + 2 * MulDiv(5, dpi, 96));
  }
}

TEST_F(Hints, ARectangleAlignsTheHint) {
  const TRect bounds(600, 300, 700, 340);
  TOwned<TZRLHintWindow> window = MakeOwned<TZRLHintWindow>(nullptr);
  // Measured by a separate window, so the expected places below follow whatever size the font
  // gives instead of fixed numbers.
  const TRect size = window->CalcHintRect(2048 / 3, u"Opens the project", nullptr);
  const int32_t w = size.Width();
  const int32_t h = size.Height();
  struct TCase {
    TZRLHintWindowHorzAlignment Horz;
    TZRLHintWindowVertAlignment Vert;
    TPoint Expected;
  };
  // The centred case uses the sums of the edges: (600 + 700 - w) / 2 puts the hint's middle at x
  // 650, and (300 + 340 - h) / 2 does the same for y 320. In the last case the top is 300 - h - 5
  // and the window is h + 4 high, so its bottom comes to 299, one pixel clear of the rectangle.
  const std::vector<TCase> cases = {
      {hwhaLeft, hwvaBelow, {600 - 8, 340 + 5}},
      {hwhaCenter, hwvaOver, {(1300 - w) / 2, (640 - h) / 2}},
      {hwhaRight, hwvaAbove, {700 - w, 300 - h - 5}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Horz));
    FData.ScreenBounds = bounds;
    FData.AlignHorz = c.Horz;
    FData.AlignVert = c.Vert;
    FController->Cancel();
    Update({10, 10});  // the point plays no part
    Advance(500);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(HintRect().TopLeft(), c.Expected);
    EXPECT_EQ(HintRect().Size(), TSize(w, h + 4));
  }
}

TEST_F(Hints, TheWindowIsDrawnFromTheStylesResources) {
  TOwned<TTestCollection> collection = MakeOwned<TTestCollection>(nullptr);
  collection->Add<TZRLResourceColor>(u"Hint.Colors.Border")->SetValue(TAlphaColor{0xFFC00000});
  // Both background colours are the same green, so a fill running from one to the other is flat
  // and a single value can be checked at opposite corners.
  collection->Add<TZRLResourceColor>(u"Hint.Colors.Background1")->SetValue(TAlphaColor{0xFF00FF00});
  collection->Add<TZRLResourceColor>(u"Hint.Colors.Background2")->SetValue(TAlphaColor{0xFF00FF00});
  // Has to come before Update, because the collection is handed on at the moment a hint window is
  // made.
  FController->Collection = collection.get();
  Update({200, 200});
  Advance(500);
  ASSERT_TRUE(Shown());
  Pump();
  const HWND wnd = FController->HintWindow()->Handle();
  const TRect r = HintRect();
  const THeadlessBackend::TWindowState* state = FBackend->Window(wnd);
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->Shaped);  // square corners: no shape
  for (const TPoint& p : {TPoint(0, 0), TPoint(r.Width() - 1, 0), TPoint(0, r.Height() - 1),
                          TPoint(r.Width() - 1, r.Height() - 1), TPoint(r.Width() / 2, 0)})
    EXPECT_EQ(FBackend->WindowPixel(wnd, p.X, p.Y), 0xFFC00000u) << p.X << "," << p.Y;
  // One pixel in from the corner is already background, which pins the border to a width of one.
  EXPECT_EQ(FBackend->WindowPixel(wnd, 1, 1), 0xFF00FF00u);
  EXPECT_EQ(FBackend->WindowPixel(wnd, r.Width() - 2, r.Height() - 2), 0xFF00FF00u);
  FController.reset();  // before the collection its window's style listens to
}

TEST_F(Hints, RoundedCornersMakeARegion) {
  TOwned<TZRLStyleHint> square = MakeOwned<TZRLStyleHint>(nullptr);
  EXPECT_EQ(square->CornerRadius(), 0);
  EXPECT_EQ(square->CreateRegion(TRect(0, 0, 40, 20)), nullptr);

  TOwned<TRoundHintStyle> round = MakeOwned<TRoundHintStyle>(nullptr);
  // The caller owns the region it gets and has to delete it, hence the guard below.
  HRGN region = round->CreateRegion(TRect(0, 0, 40, 20));
  ASSERT_NE(region, nullptr);
  TScopeExit deleted([region] { DeleteObject(region); });
  TRect box;
  GetRgnBox(region, box);
  EXPECT_EQ(box, TRect(1, 1, 40, 20));
  // The region's right and bottom are exclusive, so 39 and 19 are its last column and row. Each
  // cut corner is tested next to points just inside the curve, such as (2, 2), so a region cut too
  // deep fails as well.
  EXPECT_FALSE(PtInRegion(region, 1, 1));  // the corners are cut
  EXPECT_FALSE(PtInRegion(region, 39, 19));
  EXPECT_TRUE(PtInRegion(region, 4, 1));
  EXPECT_TRUE(PtInRegion(region, 2, 2));
  EXPECT_TRUE(PtInRegion(region, 1, 10));
  EXPECT_TRUE(PtInRegion(region, 39, 10));
  EXPECT_TRUE(PtInRegion(region, 20, 1));
}
