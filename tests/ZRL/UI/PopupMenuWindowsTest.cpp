// The popup menu's windows and its loop on the headless screen. A popup call runs the loop until
// the menu closes, so each test hands the loop a script: one step runs each time the loop falls idle
// (the application's OnIdle), injecting input as a user gives it and looking at the windows, and a
// fake clock moves the timers on.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Controls/Actions.h"
#include "Platform/Controls/Forms.h"
#include "Platform/System/Clock.h"
#include "Platform/Windows/Input.h"
#include "UIFixture.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.ScrollBar.h"
#include "ZRL/UI/ZRL.UI.Hints.h"
#include "ZRL/UI/ZRL.UI.Menus.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.Windows.h"

namespace {

// Hint controller whose owner form is the one put in Form. Form must be set by the test, as it
// starts out null and GetOwnerForm passes it on unchecked.
class TFormHintController : public TZRLHintController {
  ZRL_CLASS(TFormHintController, TZRLHintController)

 public:
  TCustomForm* Form = nullptr;

 protected:
  TCustomForm* GetOwnerForm() override { return Form; }
};

// A step answers true when done; false runs it again at the next idle turn (a wait for something).
using TStep = std::function<bool()>;
// Wraps an action as a step that answers true whatever happened in it, so it runs exactly once. A
// step that has to wait is written as a bare lambda returning bool instead, as in
// WorkerWaitingOnTheMainThreadIsAnswered.
TStep Do(std::function<void()> AStep) {
  return [AStep = std::move(AStep)] {
    AStep();
    return true;
  };
}

// Fixture that holds a form, a popup menu and the script. FSteps, FNext and FDeadline together are
// the script's state: the popup helpers fill them before the menu opens, and RunStep moves through
// them from inside the menu's loop.
class MenuWindows : public UIFixture {
 protected:
  void SetUp() override {
    // The fake clock goes in before the base set-up, so whatever is created there already reads
    // it.
    SetTickClock(&FClock);
    UIFixture::SetUp();
    FApplication = MakeOwned<TApplication>(nullptr);
    FForm = FApplication->CreateForm<TForm>();
    // Several tests rely on this rectangle: (150, 150) lies on the form and stands for a window of
    // the program, while (900, 50) lies outside it and stands for the desktop.
    FForm->SetBoundsRect(TRect(100, 100, 500, 400));
    FForm->Show();
    Pump();
    FMenu = MakeOwned<TZRLPopupMenu>(nullptr);
    FApplication->OnIdle = TIdleEvent::FromCallable([this](TObject*, bool& Done) { RunStep(Done); });
  }
  void TearDown() override {
    // The order matters: the menu and the application go first, while the library and the backend
    // still exist. The backend, which holds a pointer to FClock, goes before the clock is taken
    // out. The library is then initialized again, so the next test starts with it set up.
    FMenu.Free();
    FApplication.Free();
    FinalizeZRLUI();
    FBackend.reset();
    SetTickClock(nullptr);
    InitializeZRLUI();
  }
  std::unique_ptr<THeadlessBackend> MakeBackend() override {
    // The screen size is fixed here, and the placement tests use 1024 and 768 as literals, so
    // changing it means changing them too. The backend shares the clock that the steps advance.
    return std::make_unique<THeadlessBackend>(TSize(1024, 768), &FClock);
  }

  // Runs at most one step per idle turn, so the input a step injects is handled by the loop before
  // the next step looks at the result. FNext moves on only when the step answered true or the
  // deadline has passed.
  void RunStep(bool& /*Done*/) {
    if (FNext < FSteps.size()) {
      // The loop goes on at once: it does not wait for input that the clock alone would never bring.
      PostMessage(FForm->Handle(), WM_NULL, 0, 0);
      // This reads real time, because the fake clock stands still unless a step advances it and
      // could never end a wait. The deadline covers the whole script, not one step: once it has
      // passed, the remaining steps are skipped too, one failure each.
      if (std::chrono::steady_clock::now() > FDeadline) {
        ADD_FAILURE() << "step " << FNext << " waited 60 s";
        ++FNext;
      } else if (FSteps[FNext]()) {
        ++FNext;
      }
      return;
    }
    // The script is over but the loop still runs, for example because an ASSERT left the closing
    // step early. Closing the menu here lets the popup call return, so the test fails instead of
    // hanging. With no loop window, an idle turn after the script does nothing.
    if (TZRLMenuPopupWindow* loop = TZRLMenuController::LoopWindow()) {
      ADD_FAILURE() << "the menu is still open after the script";
      loop->CloseMenu();
    }
  }
  // Pops the menu up at (X, Y) and runs the script in its loop.
  void PopupWith(int32_t X, int32_t Y, std::vector<TStep> ASteps) {
    // The script must be complete before Popup, which returns only when the menu has closed. If
    // the menu closes early, the steps left over stay in FSteps with FNext pointing at them, and a
    // later idle turn can still run them, so they must cope with Loop() being null.
    FSteps = std::move(ASteps);
    FNext = 0;
    FDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    FMenu->Popup(X, Y);
  }
  // Does the same as PopupWith, but gives the menu a control's rectangle to open under instead of
  // a point.
  void PopupUnderWith(const TRect& R, std::vector<TStep> ASteps) {
    FSteps = std::move(ASteps);
    FNext = 0;
    FDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    FMenu->PopupUnderControl(R);
  }

  // Adds an item whose click handler counts into AClicks. With null the handler is still there and
  // does nothing. The handler keeps the pointer, so the counter must live as long as the item can
  // be clicked.
  TMenuItem* Add(TMenuItem* AParent, std::u16string_view ACaption, int* AClicks = nullptr) {
    return zrMenuAddItem(AParent, ACaption, 0, TNotifyEvent::FromCallable([AClicks](TObject*) {
                           if (AClicks) ++*AClicks;
                         }));
  }
  // Items "One" to "Four", a separator between Two and Three, "Sub" with "Inner" and "Deep"
  // (which holds "Leaf") below Four.
  void FillSample() {
    // Tests use these positions: 0 One, 1 Two, 2 the separator, 3 Three, 4 Four, 5 Sub. Sub has to
    // stay last, since the tests reach it with VK_END or ItemCount() - 1.
    Add(FMenu->Items(), u"&One", &FClicks);
    Add(FMenu->Items(), u"&Two", &FClicks);
    zrMenuAddSeparator(FMenu->Items());
    Add(FMenu->Items(), u"T&hree", &FClicks);
    Add(FMenu->Items(), u"&4 Four", &FClicks);
    // Sub and Deep get no counter, so opening a submenu leaves FClicks alone and it counts only
    // the items that run something.
    FSub = Add(FMenu->Items(), u"&Sub");
    Add(FSub, u"&Inner", &FClicks);
    TMenuItem* deep = Add(FSub, u"&Deep");
    Add(deep, u"&Leaf", &FClicks);
  }

  static TZRLMenuPopupWindow* Loop() { return TZRLMenuController::LoopWindow(); }
  // The deepest open window.
  static TZRLMenuPopupWindow* Top() {
    // Follows ChildMenu from the loop's window until a window has no child. Without a running loop
    // the answer is null.
    TZRLMenuPopupWindow* window = Loop();
    while (window && window->ChildMenu()) window = window->ChildMenu();
    return window;
  }
  // Reads the captions of the visible rows in order. A separator shows up as "-", so the expected
  // lists can check where separators remain.
  static std::vector<std::u16string> Captions(TZRLMenuPopupWindow* AWindow) {
    std::vector<std::u16string> captions;
    for (int32_t i = 0; i < AWindow->ItemCount(); ++i)
      if (AWindow->Items(i)->Visible()) captions.emplace_back(AWindow->Items(i)->MenuItem()->Caption());
    return captions;
  }
  // Answers an empty string both for a null window and for a window without a selected row, so a
  // check for "nothing selected" needs no null test of its own.
  static std::u16string Selected(TZRLMenuPopupWindow* AWindow) {
    TZRLMenuItemControl* row = AWindow ? AWindow->SelectedItem() : nullptr;
    return row ? std::u16string(row->MenuItem()->Caption()) : u"";
  }
  // A control with its own window handle is measured by that window, border included. A menu row
  // or another control without a handle is measured by converting its two corners to screen
  // coordinates.
  static TRect ScreenRect(TControl* AControl) {
    TRect r;
    if (auto* window = Cast<TWinControl>(AControl); window && window->HandleAllocated())
      GetWindowRect(window->Handle(), r);
    else
      r = TRect(AControl->ClientToScreen(TPoint(0, 0)),
                AControl->ClientToScreen(TPoint(AControl->Width(), AControl->Height())));
    return r;
  }
  static TPoint Centre(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
  TStep Key(uint16_t AKey) {
    // The key is typed when the step runs, not when the script is built, so it goes to whichever
    // menu window is open at that moment.
    return Do([this, AKey] { FBackend->TypeKey(AKey); });
  }
  TStep Advance(uint32_t AMilliseconds) {
    // Only moves the clock on. What falls due is handled as the loop goes on, which is why the
    // effect is looked at in a separate step.
    return Do([this, AMilliseconds] { FClock.Advance(AMilliseconds); });
  }
  TStep Check(std::function<void()> ACheck) { return Do(std::move(ACheck)); }

  // Declared first, so it is destroyed last among these members and outlives the application and
  // the menu. The backend belongs to the base class and would live longer still, so TearDown
  // resets it explicitly.
  TManualClock FClock{1000};
  TOwned<TApplication> FApplication;
  TForm* FForm = nullptr;
  TOwned<TZRLPopupMenu> FMenu;
  // Set by FillSample alone and null in tests that fill the menu themselves. The menu's item tree
  // holds the item; this is just a pointer to it.
  TMenuItem* FSub = nullptr;
  int FClicks = 0;
  std::vector<TStep> FSteps;
  // Index of the step for the next idle turn; equal to FSteps.size() when the script is done.
  // Tests also read it to tell whether a loop ran at all.
  size_t FNext = 0;
  std::chrono::steady_clock::time_point FDeadline;
};

// ---- Filling ----

TEST_F(MenuWindows, ShowsVisibleItemsWithoutLeadingDoubledOrTrailingSeparatorsAndExpandsLinks) {
  TOwned<TZRLPopupMenu> linked = MakeOwned<TZRLPopupMenu>(nullptr);
  Add(linked->Items(), u"Linked A");
  Add(linked->Items(), u"Linked B");
  TOwned<TZRLPopupMenu> disabledSource = MakeOwned<TZRLPopupMenu>(nullptr);
  Add(disabledSource->Items(), u"Never");

  // The items are laid out to meet each separator case: one before the first item, two in a row
  // after a hidden item, and one at the end behind a link that contributes no rows.
  zrMenuAddSeparator(FMenu->Items());
  Add(FMenu->Items(), u"First");
  Add(FMenu->Items(), u"Hidden")->SetVisible(false);
  zrMenuAddSeparator(FMenu->Items());
  zrMenuAddSeparator(FMenu->Items());
  // The link is created with FMenu as its owner and released from its TOwned, so no local frees it
  // while the menu still uses it.
  auto* inPlace = Cast<TZRLMenuItemLink>(MakeOwned<TZRLMenuItemLink>(FMenu.get()).release());
  inPlace->SetLink(linked.get());
  FMenu->Items()->Add(inPlace);
  auto* inSub = Cast<TZRLMenuItemLink>(MakeOwned<TZRLMenuItemLink>(FMenu.get()).release());
  inSub->SetCaption(u"More");
  inSub->SetLink(linked.get());
  inSub->SetExpandMode(lemExpandInSubMenu);
  FMenu->Items()->Add(inSub);
  auto* disabled = Cast<TZRLMenuItemLink>(MakeOwned<TZRLMenuItemLink>(FMenu.get()).release());
  // A disabled link must add neither its target's rows nor a row of its own, so "Never" is absent
  // from the expected captions.
  disabled->SetLink(disabledSource.get());
  disabled->SetEnabled(false);
  FMenu->Items()->Add(disabled);
  zrMenuAddSeparator(FMenu->Items());

  PopupWith(200, 200,
            {Check([] {
               // Five rows remain: the leading separator and Hidden are gone, the doubled
               // separator has become one, the first link is replaced by its two items, and More
               // stays a row because it expands in a submenu. The final separator is dropped, as
               // nothing visible follows it.
               EXPECT_EQ(Captions(Loop()), (std::vector<std::u16string>{u"First", u"-", u"Linked A", u"Linked B", u"More"}));
             }),
             Key(VK_END), Key(VK_RIGHT),
             Check([] {
               // ASSERT leaves only this lambda, not the test. The menu then stays open, and
               // RunStep closes it on the next idle turn.
               ASSERT_NE(Loop()->ChildMenu(), nullptr);
               EXPECT_EQ(Captions(Loop()->ChildMenu()), (std::vector<std::u16string>{u"Linked A", u"Linked B"}));
               Loop()->CloseMenu();
             })});
  EXPECT_FALSE(FMenu->IsShown());
}

TEST_F(MenuWindows, MenuWithNothingVisibleReturnsAtOnce) {
  zrMenuAddSeparator(FMenu->Items());
  Add(FMenu->Items(), u"Hidden")->SetVisible(false);
  zrMenuAddSeparator(FMenu->Items());
  PopupWith(200, 200, {Check([] { ADD_FAILURE() << "no loop should run"; })});
  // FNext is still 0 because no idle turn came: Popup returned without starting a loop. The step
  // itself would have failed the test had it run.
  EXPECT_EQ(FNext, 0u);
  EXPECT_FALSE(FMenu->IsShown());
  EXPECT_FALSE(zrMenuLoopIsActive());
}

// ---- Placement ----

TEST_F(MenuWindows, OpensBelowThePointAndCountsItselfOpen) {
  FillSample();
  PopupWith(300, 200, {Check([this] {
              EXPECT_TRUE(zrMenuLoopIsActive());
              EXPECT_TRUE(FMenu->IsShown());
              const TRect r = ScreenRect(Loop());
              // The menu starts one pixel below the requested point: Popup(300, 200) gives a top
              // of 201.
              EXPECT_EQ(r.TopLeft(), TPoint(300, 201));
              EXPECT_TRUE(FBackend->Grabbed());
              Loop()->CloseMenu();
            })});
  EXPECT_FALSE(zrMenuLoopIsActive());
  // The grab has to end with the loop, or the pointer would stay captured after the menu is gone.
  EXPECT_FALSE(FBackend->Grabbed());
}

TEST_F(MenuWindows, RowsFillTheClientAreaInsideTheBorderRing) {
  FillSample();
  PopupWith(300, 200, {Check([] {
              TZRLMenuPopupWindow* window = Loop();
              TRect client;
              GetClientRect(window->Handle(), client);
              const TRect borders = window->BorderInsets();
              // Without this guard, a border of zero width would let the width comparison pass
              // without testing anything.
              ASSERT_GT(borders.Left + borders.Right, 0);
              EXPECT_EQ(client.Width(), window->Width() - borders.Left - borders.Right);
              // Each row ends where the client area does: its right padding is not cut off by the ring.
              int32_t bottom = 0;
              for (int32_t i = 0; i < window->ItemCount(); ++i) {
                TZRLMenuItemControl* row = window->Items(i);
                if (!row->Visible()) continue;
                EXPECT_EQ(row->Left(), 0);
                EXPECT_EQ(row->Width(), client.Width()) << i;
                // The lowest edge of the visible rows is collected, and comparing it with the
                // client height shows that the rows also fill the window from top to bottom.
                bottom = std::max(bottom, row->Top() + row->Height());
              }
              EXPECT_EQ(bottom, client.Height());
              window->CloseMenu();
            })});
}

TEST_F(MenuWindows, PlacementOnTheMonitor) {
  FillSample();
  struct TCase {
    const char* Name;
    TRect Control;
    // Expected from the control rectangle and the window's size W x H.
    std::function<TPoint(const TRect& AControl, int32_t W, int32_t H)> Where;
  };
  // Each expected point is worked out from the window's measured size, so the cases do not depend
  // on font or row height. For the control at 740 to 760, a menu 130 high would open at 740 - 130
  // - 4 = 606; for the one at 1000, a menu 90 wide would open at 1024 - 90 = 934.
  const TCase cases[] = {
      {"room below", TRect(100, 100, 200, 120), [](const TRect& C, int32_t, int32_t) { return TPoint(C.Left, C.Bottom + 1); }},
      {"no room below: 4 pixels above", TRect(100, 740, 200, 760),
       [](const TRect& C, int32_t, int32_t H) { return TPoint(C.Left, C.Top - H - 4); }},
      {"no room on the right: against the edge", TRect(1000, 100, 1010, 120),
       [](const TRect& C, int32_t W, int32_t) { return TPoint(1024 - W, C.Bottom + 1); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PopupUnderWith(c.Control, {Check([&c] {
                     const TRect r = ScreenRect(Loop());
                     EXPECT_EQ(r.TopLeft(), c.Where(c.Control, r.Width(), r.Height()));
                     Loop()->CloseMenu();
                   })});
  }
}

TEST_F(MenuWindows, SubmenuBesideItsRowFlippingLeftAndAligningItsBottom) {
  FillSample();
  struct TCase {
    const char* Name;
    TPoint At;
    bool Left;    // opens to the left of the row
    bool Bottom;  // its bottom is the row's (less the top border)
  };
  // Where the root just fits above the screen's bottom, its last row's submenu does not.
  int32_t rootHeight = 0;
  // A first popup only measures the root's height, which the last case needs. With a height of 150
  // it pops up at y = 768 - 150 - 2 = 616, so the window covers 617 to 767 and just fits, while a
  // submenu starting at its last row would run off the screen.
  PopupWith(100, 100, {Check([&rootHeight] {
              rootHeight = ScreenRect(Loop()).Height();
              Loop()->CloseMenu();
            })});
  const TCase cases[] = {{"right and below", TPoint(100, 100), false, false},
                         {"no room on the right", TPoint(1000, 100), true, false},
                         {"no room below", TPoint(100, 768 - rootHeight - 2), false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PopupWith(c.At.X, c.At.Y,
              {Key(VK_END), Key(VK_RIGHT), Check([&c] {
                 TZRLMenuPopupWindow* sub = Loop()->ChildMenu();
                 ASSERT_NE(sub, nullptr);
                 // The row that opened the submenu is still the selected one, so it serves as the
                 // reference for all four edges.
                 const TRect row = ScreenRect(Loop()->SelectedItem());
                 const TRect r = ScreenRect(sub);
                 // The submenu starts this much above its row so that its first row, inside the
                 // border, is level with the parent row: a row at 300 gives a window top of 298.
                 const int32_t border = 2;  // the style's default border
                 if (c.Left)
                   EXPECT_EQ(r.Right, row.Left);
                 else
                   EXPECT_EQ(r.Left, row.Right);
                 if (c.Bottom)
                   EXPECT_EQ(r.Bottom, row.Bottom - border);
                 else
                   EXPECT_EQ(r.Top, row.Top - border);
                 Loop()->CloseMenu();
               })});
  }
}

// ---- Scrolling ----

class ScrollingMenu : public MenuWindows {
 protected:
  void SetUp() override {
    MenuWindows::SetUp();
    // Eighty rows are more than the 768 pixel screen can show, so scrolling is needed. The
    // captions repeat after 26 rows, so a caption does not identify a row here; the tests use
    // indexes.
    for (int i = 0; i < 80; ++i) Add(FMenu->Items(), u"Row " + std::u16string(1, u'A' + i % 26));
  }
};

TEST_F(ScrollingMenu, ScrollButtonsOrABarByModeAndTexture) {
  FMenu->Options()->SetScrollMode(smScrollButtons);
  PopupWith(100, 0, {Check([] {
              TZRLMenuPopupWindow* w = Loop();
              EXPECT_EQ(w->ScrollBar(), nullptr);
              EXPECT_FALSE(w->ScrollButtonUpperRect().IsEmpty());
              EXPECT_FALSE(w->ScrollButtonLowerRect().IsEmpty());
              EXPECT_FALSE(w->ScrollButtonUpperEnabled());
              EXPECT_TRUE(w->ScrollButtonLowerEnabled());
              EXPECT_LE(ScreenRect(w).Bottom, 768);
              // The index is far beyond the 80 rows. It has to stop at the end of the list, which
              // shows as the lower button switching off and the upper one switching on.
              w->SetVisibleIndex(1000);
              EXPECT_TRUE(w->ScrollButtonUpperEnabled());
              EXPECT_FALSE(w->ScrollButtonLowerEnabled());
              w->CloseMenu();
            })});
  // The built-in skins give the menu's bar a texture: by default it scrolls with the bar.
  FMenu->Options()->SetScrollMode(smAuto);
  PopupWith(100, 0, {Check([] {
              TZRLMenuPopupWindow* w = Loop();
              ASSERT_NE(w->ScrollBar(), nullptr);
              EXPECT_TRUE(w->ScrollButtonUpperRect().IsEmpty());
              // The first layout's page is the rows that fit, not what an earlier layout counted.
              EXPECT_GT(w->ItemNumberInDisplayArea(), 0);
              EXPECT_EQ(w->ScrollBar()->ScrollInfo().Page, w->ItemNumberInDisplayArea());
              w->CloseMenu();
            })});
}

// The clock readings since the pointer reached the lower button are 110 (still row 0), 130 (row 1)
// and 260 (row 2). Once the pointer is back over the rows, another 500 ms must change nothing, so
// the timer's scrolling depends on the pointer staying on the button.
TEST_F(ScrollingMenu, HoverScrollsARowEvery125MillisecondsAndTheWheelOneRowPerNotch) {
  FMenu->Options()->SetScrollMode(smScrollButtons);
  TPoint lower;
  PopupWith(100, 0,
            {Check([&] {
               const TRect r = Loop()->ScrollButtonLowerRect();
               lower = Loop()->ClientToScreen(Centre(r));
               FBackend->MovePointer(lower);
             }),
             // Library timers tick at tens of milliseconds: 125 ms is a tick at 120 or 130.
             Advance(110), Check([] { EXPECT_EQ(Loop()->VisibleIndex(), 0); }), Advance(20),
             Check([] { EXPECT_EQ(Loop()->VisibleIndex(), 1); }), Advance(130),
             Check([] { EXPECT_EQ(Loop()->VisibleIndex(), 2); }),
             Do([&] { FBackend->MovePointer(TPoint(Loop()->ClientToScreen(TPoint(20, 100)))); }),
             Advance(500), Check([] { EXPECT_EQ(Loop()->VisibleIndex(), 2); }),
             Do([&] { FBackend->Wheel(-360, Loop()->ClientToScreen(TPoint(20, 100))); }),
             Check([] { EXPECT_EQ(Loop()->VisibleIndex(), 3); }),
             Do([&] { FBackend->Wheel(120, Loop()->ClientToScreen(TPoint(20, 100))); }),
             Check([] {
               // The wheel went from 2 to 3 and back. The single call with -360, three times 120,
               // moved the list by one row, just as the call with 120 did.
               EXPECT_EQ(Loop()->VisibleIndex(), 2);
               Loop()->CloseMenu();
             })});
}

// ---- Keys ----

TEST_F(MenuWindows, KeyboardTable) {
  FillSample();
  // The script is one continuous walk, so each check depends on the selection left by the keys
  // before it. From Two, for example, two presses of VK_UP pass One and wrap round to Sub.
  PopupWith(200, 200,
            {Key(VK_DOWN), Check([] { EXPECT_EQ(Selected(Loop()), u"&One"); }),
             Key(VK_DOWN), Key(VK_DOWN), Check([] { EXPECT_EQ(Selected(Loop()), u"T&hree"); }),  // past the separator
             Key(VK_UP), Check([] { EXPECT_EQ(Selected(Loop()), u"&Two"); }),
             Key(VK_UP), Key(VK_UP), Check([] { EXPECT_EQ(Selected(Loop()), u"&Sub"); }),  // wraps
             Key(VK_DOWN), Check([] { EXPECT_EQ(Selected(Loop()), u"&One"); }),
             Key(VK_END), Check([] { EXPECT_EQ(Selected(Loop()), u"&Sub"); }),
             Key(VK_HOME), Check([] { EXPECT_EQ(Selected(Loop()), u"&One"); }),
             Key(VK_RIGHT), Check([] { EXPECT_EQ(Loop()->ChildMenu(), nullptr); }),  // no submenu there
             Key('S'),  // the accelerator opens the submenu, its first row selected
             Check([] {
               ASSERT_NE(Loop()->ChildMenu(), nullptr);
               EXPECT_EQ(Selected(Loop()->ChildMenu()), u"&Inner");
             }),
             Key(VK_DOWN), Key(VK_RIGHT), Check([] {
               // Down moved from Inner to Deep and Right opened it, so the deepest window is now a
               // third level and no longer the root's direct child.
               ASSERT_NE(Top(), Loop()->ChildMenu());
               EXPECT_EQ(Captions(Top()), std::vector<std::u16string>{u"&Leaf"});
             }),
             Key(VK_LEFT), Check([] { EXPECT_EQ(Top(), Loop()->ChildMenu()); }),  // one level closes
             Key(VK_ESCAPE), Check([] {                                            // and so does Escape
               EXPECT_EQ(Loop()->ChildMenu(), nullptr);
               EXPECT_TRUE(Loop()->Visible());
             }),
             Key(VK_F1),  // swallowed: no help while the menu is open
             Key(VK_NUMPAD0 + 4), Check([this] { EXPECT_EQ(FClicks, 0); })});  // the "4" runs after the loop
  EXPECT_FALSE(FMenu->IsShown());
  EXPECT_EQ(FClicks, 0);
  // The accelerator only posted the command: the count is still 0 when Popup returns, and handling
  // the queue here raises it to 1.
  Pump();
  EXPECT_EQ(FClicks, 1);  // Four, through the posted command
}

TEST_F(MenuWindows, EnterRunsTheSelectedItemAfterThePopupCallReturned) {
  FillSample();
  TMenuItem* two = FMenu->Items()->Items(1);
  bool ranInside = false;
  // Replaces the counting handler from FillSample with one that also records whether the menu was
  // still open when it ran.
  two->OnClick = TNotifyEvent::FromCallable([&](TObject*) {
    ++FClicks;
    ranInside = FMenu->IsShown();
  });
  PopupWith(200, 200, {Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN)});
  EXPECT_EQ(FClicks, 0);
  Pump();
  EXPECT_EQ(FClicks, 1);
  EXPECT_FALSE(ranInside);
}

TEST_F(MenuWindows, CtrlF1ReachesTheTopWindowAndF1AloneDoesNot) {
  FillSample();
  std::vector<uint16_t> keys;
  // The filter notes key presses only. It is added by a step because the menu window does not
  // exist until the loop runs, and it writes to a local that outlives the popup call.
  const TMessageFilter filter = TMessageFilter::FromCallable([&keys](TControl*, TMessage& M, bool&) {
    if (M.Msg == WM_KEYDOWN) keys.push_back(static_cast<uint16_t>(M.WParam));
  });
  PopupWith(200, 200, {Do([&] { Loop()->AddMessageFilter(filter); }), Key(VK_F1),
                       Do([&] {
                         FBackend->KeyDown(VK_CONTROL);
                         FBackend->TypeKey(VK_F1);
                         FBackend->KeyUp(VK_CONTROL);
                       }),
                       Check([&] {
                         // Two entries mean that the first F1, typed alone, never arrived; had it
                         // done so, the list would begin with a further VK_F1.
                         EXPECT_EQ(keys, (std::vector<uint16_t>{VK_CONTROL, VK_F1}));
                         Loop()->CloseMenu();
                       })});
}

// ---- What closes the menu ----

TEST_F(MenuWindows, CloseTriggers) {
  FillSample();
  TOwned<TForm> other = MakeOwned<TForm>(nullptr);
  other->SetBoundsRect(TRect(600, 500, 800, 700));
  other->Show();
  Pump();
  struct TCase {
    const char* Name;
    std::function<void()> Act;
  };
  const TCase cases[] = {
      {"a press on the desktop", [this] { FBackend->Click(TPoint(900, 50)); }},
      {"a press on another window of the program", [this] { FBackend->Click(TPoint(150, 150)); }},
      {"another window activated", [&] { SetActiveWindow(other->Handle()); }},
      {"another program activated", [this] { FBackend->ActivateOtherProgram(); }},
      {"WM_CLOSE", [this] { PostMessage(FForm->Handle(), WM_CLOSE, 0, 0); }},
      {"Alt", [this] { FBackend->TypeKey(VK_MENU); }},
      {"a press on the border ring", [] { }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Refusing to close lets the WM_CLOSE case end the menu while the form stays for the cases
    // after it.
    FForm->OnCloseQuery = TCloseQueryEvent::FromCallable([](TObject*, bool& CanClose) { CanClose = false; });
    std::function<void()> act = c.Act;
    // The ring's position is known only once the menu is open, so this case gets its action here,
    // and the window is looked up when the step runs.
    if (std::string(c.Name) == "a press on the border ring")
      act = [this] { FBackend->Click(ScreenRect(Loop()).TopLeft()); };
    // The submenu is opened first, so each trigger has to take down a chain of two windows and not
    // just the root.
    PopupWith(300, 200, {Key(VK_END), Key(VK_RIGHT), Do(act), Check([this] {
                           EXPECT_FALSE(FMenu->IsShown());
                           // The trigger may already have ended the loop by the time this step
                           // runs, in which case Loop() is null. If the menu wrongly stayed open,
                           // closing it keeps the failure within this case.
                           if (Loop()) Loop()->CloseMenu();
                         })});
    EXPECT_FALSE(FMenu->IsShown());
    Pump();  // the rest of the click
    EXPECT_FALSE(FBackend->Grabbed());
    // Some cases leave another window or program active, so the form is activated again before the
    // next one.
    FBackend->Activate(FForm->Handle());
    Pump();
  }
}

TEST_F(MenuWindows, QuitClosesTheMenuAndIsPostedAgain) {
  FillSample();
  PopupWith(200, 200, {Do([] { PostQuitMessage(7); })});
  EXPECT_FALSE(FMenu->IsShown());
  TMsg msg;
  // The menu's loop had to take WM_QUIT out of the queue to see it, so it must put it back for the
  // loop outside, exit code included. PM_REMOVE takes it off again here.
  ASSERT_TRUE(PeekMessage(msg, nullptr, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<uint32_t>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(MenuWindows, PressOutsideClosesOnlyWithTheGrabGranted) {
  FillSample();
  // Without the grab the menu cannot see a press that lands on another program, so the first click
  // has to leave it open. A press on the form still arrives in this program and closes it.
  FBackend->RefuseGrabs(true);
  PopupWith(300, 200, {Do([this] { FBackend->Click(TPoint(900, 50)); }),  // reaches another program
                       Check([this] {
                         EXPECT_TRUE(FMenu->IsShown());
                         FBackend->Click(TPoint(150, 150));  // a window of the program
                       }),
                       Check([this] {
                         EXPECT_FALSE(FMenu->IsShown());
                         if (Loop()) Loop()->CloseMenu();
                       })});
  EXPECT_FALSE(FBackend->Grabbed());
}

// ---- Items ----

TEST_F(MenuWindows, AutoCheckItemKeepsTheMenuOpenAndRunsOnce) {
  FMenu->Options()->SetCloseMenuOnItemCheck(false);
  TMenuItem* check = Add(FMenu->Items(), u"&Check", &FClicks);
  check->SetAutoCheck(true);
  Add(FMenu->Items(), u"Other");
  PopupWith(200, 200, {Do([&] { FBackend->Click(Centre(ScreenRect(Loop()->Items(0)))); }),
                       Check([&] {
                         EXPECT_TRUE(FMenu->IsShown());
                         EXPECT_TRUE(check->Checked());
                         // The handler has already run while the menu is open, unlike an ordinary
                         // item, whose command waits until Popup has returned.
                         EXPECT_EQ(FClicks, 1);
                         Loop()->CloseMenu();
                       })});
  // If a command had also been posted, it would run here, count a second click and toggle the
  // check mark back off.
  Pump();
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(FClicks, 1);
}

TEST_F(MenuWindows, MoveToTheUnchangedPointSelectsNothing) {
  FillSample();
  FBackend->MovePointer(TPoint(230, 210));  // over the first row once the menu opens at (200, 201)
  Pump();
  PopupWith(200, 200, {Do([] {
                         TPoint p(230, 210);
                         p = Loop()->ScreenToClient(p);
                         // WM_MOUSEMOVE carries client coordinates, hence the conversion. The
                         // message repeats the position the pointer had before the menu opened, so
                         // it must not count as a movement.
                         PostMessage(Loop()->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(p.X, p.Y));
                       }),
                       Check([this] {
                         EXPECT_EQ(Selected(Loop()), u"");
                         // One pixel is enough to count as a real movement, and the row under the
                         // pointer is then selected.
                         FBackend->MovePointer(TPoint(231, 210));
                       }),
                       Check([] {
                         EXPECT_EQ(Selected(Loop()), u"&One");
                         Loop()->CloseMenu();
                       })});
}

TEST_F(MenuWindows, RestingOnASubmenuRowOpensItAfterTheDelay) {
  FillSample();
  PopupWith(200, 200, {Do([this] {
                         // The last row is Sub. At 399 ms its submenu must still be closed, and
                         // one more millisecond, 400 in all, opens it.
                         TZRLMenuItemControl* sub = Loop()->Items(Loop()->ItemCount() - 1);
                         FBackend->MovePointer(Centre(ScreenRect(sub)));
                       }),
                       Advance(399), Check([] { EXPECT_EQ(Loop()->ChildMenu(), nullptr); }), Advance(1),
                       Check([] {
                         ASSERT_NE(Loop()->ChildMenu(), nullptr);
                         EXPECT_EQ(Captions(Loop()->ChildMenu()), (std::vector<std::u16string>{u"&Inner", u"&Deep"}));
                         Loop()->CloseMenu();
                       })});
}

TEST_F(MenuWindows, ExceptionInTheLoopFreesTheWindowAndLetsThePointerGo) {
  FillSample();
  // Enter on an item with a submenu calls its OnClick inside the loop, so the exception passes
  // through the loop and out of Popup, where EXPECT_THROW catches it.
  FSub->OnClick = TNotifyEvent::FromCallable([](TObject*) { throw std::runtime_error("opening failed"); });
  EXPECT_THROW(PopupWith(200, 200, {Key(VK_END), Key(VK_RETURN)}), std::runtime_error);
  EXPECT_FALSE(FMenu->IsShown());
  EXPECT_FALSE(FBackend->Grabbed());
  EXPECT_FALSE(zrMenuLoopIsActive());
  EXPECT_EQ(TZRLMenuController::LoopWindow(), nullptr);
}

TEST_F(MenuWindows, RowMessageOfAWindowThatClosedDoesNothing) {
  FillSample();
  PopupWith(200, 200, {Key(VK_END), Key(VK_RIGHT), Do([] {
                         TZRLMenuPopupWindow* sub = Loop()->ChildMenu();
                         TZRLMenuItemControl* inner = sub->Items(0);
                         // The message is posted and its window closed within the same step, so it
                         // is still in the queue when the submenu goes. It must then neither run
                         // Inner nor close the root menu.
                         PostMessage(sub->Handle(), ZRL_MENU_ITEMCLICKED, 0, static_cast<LPARAM>(inner->Tag()));
                         sub->CloseMenu();
                       }),
                       Check([this] {
                         EXPECT_TRUE(FMenu->IsShown());
                         EXPECT_EQ(Loop()->ChildMenu(), nullptr);
                         Loop()->CloseMenu();
                       })});
  Pump();
  EXPECT_EQ(FClicks, 0);
}

// ---- The application while a menu is open ----

TEST_F(MenuWindows, ActionsUpdateAfterTheDelayOnTheClock) {
  FillSample();
  auto* actions = MakeOwned<TActionList>(FForm).release();
  auto* action = MakeOwned<TAction>(FForm).release();
  action->SetActionList(actions);
  int updates = 0;
  action->OnUpdate = TNotifyEvent::FromCallable([&updates](TObject*) { ++updates; });
  FApplication->SetActionUpdateDelay(500);
  // Opening the menu may already have run updates, so the count is taken by the first step and
  // only the difference is compared: none at 499 ms, exactly one at 500.
  int before = 0;
  PopupWith(200, 200, {Check([&] { before = updates; }), Advance(499), Check([&] { EXPECT_EQ(updates, before); }),
                       Advance(1), Check([&] {
                         EXPECT_EQ(updates, before + 1);
                         Loop()->CloseMenu();
                       })});
  FApplication->SetActionUpdateDelay(0);
  PopupWith(200, 200, {Check([&] { before = updates; }), Check([&] {
                         // The comparison is "greater" and not "one more", since the test does not
                         // fix how many updates occur between the two steps.
                         EXPECT_GT(updates, before);  // every idle turn
                         Loop()->CloseMenu();
                       })});
}

TEST_F(MenuWindows, HintWaitingWhenTheMenuOpensDoesNotShowOverIt) {
  FillSample();
  FBackend->Activate(FForm->Handle());
  Pump();
  TOwned<TFormHintController> hints = MakeOwned<TFormHintController>();
  hints->Form = FForm;
  TZRLHintData data;
  data.Reset();
  data.Text = u"Opens the project";
  // The hint is due at 300 ms and the menu opens before that. Advancing by 400 goes past the due
  // time, so a hint still pending would have appeared by the check.
  data.DelayBeforeShow = 300;
  hints->Update(FForm, TPoint(150, 150), data);
  PopupWith(200, 200, {Advance(400), Check([&] {
                         EXPECT_EQ(hints->HintWindow(), nullptr);
                         Loop()->CloseMenu();
                       })});
}

TEST_F(MenuWindows, WorkerWaitingOnTheMainThreadIsAnswered) {
  FillSample();
  std::atomic<bool> answered{false};
  // Declared outside the script so that it can be joined after the popup call; a std::thread
  // destroyed while still joinable would end the program.
  std::thread worker;
  PopupWith(200, 200, {Do([&] {
                         // The main thread is busy in the menu's loop, so the worker gets its
                         // answer only if that loop serves such calls. The next step repeats until
                         // the flag is set, with the script's deadline as its limit.
                         worker = std::thread([&] { TZRLMainThread::RunImmediately([&] { answered = true; }); });
                       }),
                       [&] { return answered.load(); }, Check([] { Loop()->CloseMenu(); })});
  worker.join();
  EXPECT_TRUE(answered);
}

// ---- Drop-down buttons ----

TEST_F(MenuWindows, DropDownButtonOpensItsMenuBelowAndRunsTheDefaultItem) {
  FillSample();
  auto* button = MakeOwned<TZRLButton>(FForm).release();
  button->SetParent(FForm);
  button->SetBounds(20, 30, 120, 30);
  button->SetKind(sbkDropDown);
  button->SetDropDownMenu(FMenu.get());
  Pump();
  const TRect face = ScreenRect(button);
  // The script is set by hand because the button, not PopupWith, opens the menu here.
  FSteps = {Check([&] {
    EXPECT_EQ(ScreenRect(Loop()).TopLeft(), TPoint(face.Left, face.Bottom + 1));
    Loop()->CloseMenu();
  })};
  FNext = 0;
  FDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  button->Click();
  // One finished step proves that Click opened the menu and ran its loop before returning.
  EXPECT_EQ(FNext, 1u);

  button->SetKind(sbkDropDownButton);
  // Position 3 is Three, as the separator takes position 2.
  TMenuItem* three = FMenu->Items()->Items(3);
  three->SetDefault(true);
  int defaults = 0;
  three->OnClick = TNotifyEvent::FromCallable([&defaults](TObject*) { ++defaults; });
  // With this kind, a click runs the default item directly: the count is 1 without a Pump. The
  // script is already used up, so if a menu opened instead, RunStep would report it and close it.
  button->Click();
  EXPECT_EQ(defaults, 1);
  EXPECT_FALSE(FMenu->IsShown());
}

}  // namespace

// Goes with ZRL_CLASS in the class body. It stands after the unnamed namespace, whose names can
// still be used unqualified in the rest of the file.
ZRL_IMPLEMENT_CLASS(TFormHintController)
