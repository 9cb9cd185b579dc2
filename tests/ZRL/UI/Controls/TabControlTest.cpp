// The tab control and the page control on the headless screen: the jumps over hidden tabs, the
// active index's replacement, the change events and their errors, the tabs' widths and area, the
// hint of a cut caption, the pages' placement rules, naming and stacking, the child keys, and the
// page control in a component stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "EditorsFixture.h"
#include "Platform/Windows/Input.h"
#include "Support/ComponentBytes.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"

namespace {

// A page control that writes only some of its pages, or a child no page control holds: the
// streams a damaged or foreign file brings.
class TStreamTestPageControl : public TZRLPageControl {
  ZRL_CLASS(TStreamTestPageControl, TZRLPageControl)

 public:
  using TZRLPageControl::TZRLPageControl;
  // Counts from the first page and is capped by PageCount, so a value too large writes every page
  // there is.
  int32_t PagesWritten = 1;
  TComponent* Stranger = nullptr;

 protected:
  // The stream writer asks here for the children to store, so leaving out a page or adding a
  // foreign child shapes the stream without touching the control itself. The stranger comes last,
  // so a reader has already taken the pages when it meets it.
  void GetChildren(const std::function<void(TComponent* AChild)>& AProc) override {
    for (int32_t i = 0; i < std::min(PagesWritten, PageCount()); ++i) AProc(Pages(i));
    if (Stranger) AProc(Stranger);
  }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TStreamTestPageControl)

namespace {

class TabControl : public EditorsFixture {
 protected:
  void SetUp() override {
    EditorsFixture::SetUp();
    AddTexture(u"Tabs.Textures.Header", 20, 20, 4);
  }
  // A tab control with these captions, the ones in AHidden hidden.
  TZRLTabControl* MakeTabs(std::initializer_list<const char16_t*> ACaptions, std::initializer_list<int32_t> AHidden = {}) {
    auto* tabs = Make<TZRLTabControl>(TRect(10, 10, 410, 210));
    for (const char16_t* caption : ACaptions) tabs->Tabs()->Add(caption, nullptr);
    // Hidden only once every caption is in, so the indices in AHidden are positions in ACaptions.
    // Events are recorded after this, which keeps the active index's moves during adding and
    // hiding out of FEvents.
    for (int32_t hidden : AHidden) tabs->Tabs()->Items(hidden)->SetVisible(false);
    RecordEvents(tabs);
    Pump();
    return tabs;
  }
  // Captions count from one and indices from zero: the page at index 2 is "Page 3".
  TZRLPageControl* MakePages(int32_t ACount) {
    auto* pages = Make<TZRLPageControl>(TRect(10, 10, 410, 260));
    for (int32_t i = 0; i < ACount; ++i) pages->AddPage(u"Page " + IntToStr(i + 1));
    RecordEvents(pages);
    Pump();
    return pages;
  }
  // Both events go into one list, '?' for changing and '!' for changed, so a test can check their
  // order against each other as well as their indices. A test that assigns its own handler
  // replaces the recording one.
  void RecordEvents(TZRLCustomTabControl* ATabs) {
    ATabs->OnTabChanging = TZRLTabsActiveChangeEvent::FromCallable(
        [this](TObject*, int32_t AIndex) { FEvents.emplace_back('?', AIndex); });
    ATabs->OnTabChanged = TZRLTabsActiveChangeEvent::FromCallable(
        [this](TObject*, int32_t AIndex) { FEvents.emplace_back('!', AIndex); });
  }
  // The index is one into the view items, not into the Tabs collection. Their bounds are in client
  // coordinates, while the backend's pointer calls take screen ones.
  TPoint TabCentre(TZRLCustomTabControl* ATabs, int32_t AVisibleIndex) {
    const TRect& R = (*ATabs->ViewItems())[AVisibleIndex]->Bounds;
    return ATabs->ClientToScreen(TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
  }

  std::vector<std::pair<char, int32_t>> FEvents;
};

}  // namespace

// With tab 1 hidden, forward from 0 lands on 2 and forward from 2 wraps to 0; backward is the
// mirror of it. Where no tab can be shown the index stays -1, so the jump has to end without
// finding a target.
TEST_F(TabControl, JumpToNextPagePassesOverHiddenTabsRoundTheRow) {
  const struct {
    std::initializer_list<int32_t> Hidden;
    int32_t From;
    bool Forward;
    int32_t Expected;
  } cases[] = {
      {{1}, 0, true, 2}, {{1}, 2, true, 0}, {{1}, 0, false, 2}, {{1}, 2, false, 0}, {{}, 2, true, 0}, {{}, 0, false, 2},
  };
  for (const auto& c : cases) {
    // A new control for each case, so neither the hidden tabs nor the active index carry over from
    // the one before.
    TZRLTabControl* tabs = MakeTabs({u"One", u"Two", u"Three"}, c.Hidden);
    tabs->SetActiveIndex(c.From);
    tabs->JumpToNextPage(c.Forward);
    EXPECT_EQ(tabs->ActiveIndex(), c.Expected) << c.From << (c.Forward ? " forward" : " backward");
    FreeControl(tabs);
  }
  TZRLTabControl* none = MakeTabs({});
  none->JumpToNextPage(true);
  EXPECT_EQ(none->ActiveIndex(), -1);
  TZRLTabControl* hidden = MakeTabs({u"One", u"Two"}, {0, 1});
  hidden->JumpToNextPage(true);
  EXPECT_EQ(hidden->ActiveIndex(), -1) << "every tab hidden";
}

TEST_F(TabControl, HidingTheActiveTabMakesTheNextVisibleOneActiveAndHidingEveryTabLeavesNone) {
  TZRLTabControl* tabs = MakeTabs({u"One", u"Two", u"Three"});
  EXPECT_EQ(tabs->ActiveIndex(), 0) << "the first tab is active once there is one";
  tabs->SetActiveIndex(1);
  // The replacement is looked for after the hidden tab first: from 1 it is 2, although 0 is
  // visible too.
  tabs->Tabs()->Items(1)->SetVisible(false);
  EXPECT_EQ(tabs->ActiveIndex(), 2);
  tabs->Tabs()->Items(0)->SetVisible(false);
  // By now this is the last visible tab, so there is nothing left to replace it.
  tabs->Tabs()->Items(2)->SetVisible(false);
  EXPECT_EQ(tabs->ActiveIndex(), -1);
  // Showing a tab while none is active makes it the active one, with no call to SetActiveIndex.
  tabs->Tabs()->Items(0)->SetVisible(true);
  EXPECT_EQ(tabs->ActiveIndex(), 0);
}

TEST_F(TabControl, LeftOnTheFirstTabPassesThroughNoneAndComesBack) {
  TZRLTabControl* tabs = MakeTabs({u"One", u"Two"});
  tabs->SetFocus();
  Pump();
  // Drops what focusing may have recorded, leaving only the events of the key.
  FEvents.clear();
  Type(VK_LEFT);
  EXPECT_EQ(tabs->ActiveIndex(), 0);
  // The index ends where it began, yet handlers see two complete changes: 0 to -1, then -1 back to
  // 0.
  const std::vector<std::pair<char, int32_t>> expected = {{'?', -1}, {'!', -1}, {'?', 0}, {'!', 0}};
  EXPECT_EQ(FEvents, expected);
  Type(VK_RIGHT);
  EXPECT_EQ(tabs->ActiveIndex(), 1);
  EXPECT_TRUE(tabs->Focused()) << "a key keeps the focus on the tabs";
}

// The arrows differ from JumpToNextPage here. Left from 2 steps onto the hidden tab 1, which
// cannot be active, and the index returns to 2, where a jump backward would have gone on to 0.
TEST_F(TabControl, RightSkipsAHiddenTabAndLeftOntoItComesBack) {
  TZRLTabControl* tabs = MakeTabs({u"One", u"Two", u"Three"}, {1});
  tabs->SetFocus();
  Pump();
  Type(VK_RIGHT);
  EXPECT_EQ(tabs->ActiveIndex(), 2);
  Type(VK_LEFT);
  EXPECT_EQ(tabs->ActiveIndex(), 2);
}

TEST_F(TabControl, ARaisingOnTabChangingRefusesSilentlyAndARaisingOnTabChangedComesOutAfterTheLayout) {
  TZRLPageControl* pages = MakePages(3);
  // The exception leaves SetActiveIndex before the index moves, and the caller sees only that the
  // index is still 0.
  pages->OnTabChanging = TZRLTabsActiveChangeEvent::FromCallable([](TObject*, int32_t) { throw EAbort(u""); });
  EXPECT_NO_THROW(pages->SetActiveIndex(2));
  EXPECT_EQ(pages->ActiveIndex(), 0);
  // The refusing handler has to go first, or the change would never get as far as OnTabChanged.
  pages->OnTabChanging = {};
  pages->OnTabChanged =
      TZRLTabsActiveChangeEvent::FromCallable([](TObject*, int32_t) { throw Exception(u"the handler failed"); });
  try {
    pages->SetActiveIndex(2);
    ADD_FAILURE() << "the handler's error was swallowed";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), u"the handler failed");
  }
  // The error does not undo the change: index, tab layout and page order are all those of page 2.
  EXPECT_EQ(pages->ActiveIndex(), 2);
  EXPECT_TRUE((*pages->ViewItems())[2]->Active) << "laid out for the new index";
  // The last control in the list is the one in front.
  EXPECT_EQ(pages->Controls(pages->ControlCount() - 1), pages->Pages(2)) << "its page in front";
}

TEST_F(TabControl, TabsShrinkFromTheLastNeverBelowAPixelAndHeadersShareTheWidth) {
  TZRLTabControl* tabs = MakeTabs({u"One", u"Two", u"Three"});
  tabs->OptionsView()->SetTabWidth(50);
  tabs->SetActiveIndex(-1);  // comes back to the first: widths below are of the inactive ones
  // Gives the widths without the active tab's extra 8 pixels, so one expected list serves
  // whichever tab is active. Headers get no such widening and are taken as they are.
  const auto widths = [&] {
    std::vector<int32_t> result;
    for (int32_t i = 0; i < tabs->ViewItems()->Count(); ++i) {
      const TZRLTabViewItem* item = (*tabs->ViewItems())[i];
      // The active tab is widened by the indent + 1 on each side.
      result.push_back(item->Bounds.Width() - (item->Active && tabs->OptionsView()->Style() == tsTab ? 2 * 4 : 0));
    }
    return result;
  };
  // In the tab style 8 pixels go to the active tab's widening and 6 to the two gaps of 3. A width
  // of 158 leaves 144 for three tabs, 48 each; 162 leaves 148, so 50, 49, 49. At 10 nothing is
  // left, and tabs of one pixel run past the control's edge. Headers split 100 into 33, 33, 34,
  // and all but the last give up 3 for the gap.
  const struct {
    TZRLTabsStyle Style;
    int32_t Width;
    std::vector<int32_t> Expected;
  } cases[] = {
      {tsTab, 400, {50, 50, 50}},     // room for all: never wider than asked
      {tsTab, 8 + 150, {48, 48, 48}},  // 6 short: 2 from each, the last first
      {tsTab, 8 + 154, {50, 49, 49}},  // 2 short: the last two give one each
      {tsTab, 8 + 2, {1, 1, 1}},       // never below a pixel, the gaps kept
      {tsHeader, 100, {30, 30, 34}},   // 33, 33, 34 less the indent between them
  };
  // One control goes through all the cases, so each sets both the style and the width.
  for (const auto& c : cases) {
    tabs->OptionsView()->SetStyle(c.Style);
    tabs->SetBounds(10, 10, c.Width, 200);
    EXPECT_EQ(widths(), c.Expected) << c.Style << " in " << c.Width;
  }
}

TEST_F(TabControl, TheTabAreaIsTheTextHeightWithTheStylesMargins) {
  TZRLTabControl* tabs = MakeTabs({u"One"});
  // Measures a TFont filled from the style's font, with a capital and a descender in the sample so
  // that the full height of a line counts.
  const auto textHeight = [&](TZRLResourceFont* AFont) {
    TOwned<TFont> font = MakeOwned<TFont>();
    font->Assign(AFont);
    TSize size;
    zrTextSize(font.get(), u"Wg", 1, 2, size);
    return size.cy;
  };
  // The taller of the two fonts decides, so the area has room for a caption whether its tab is
  // active or not.
  const int32_t text = std::max(textHeight(tabs->Style()->HeaderFont()), textHeight(tabs->Style()->HeaderFontActive()));
  EXPECT_EQ(tabs->TabAreaRect().Height(), text + 4 + 4 + 2);
  EXPECT_EQ(tabs->FrameRect().Top, tabs->TabAreaRect().Bottom);
  // The margins add 15 pixels to the text in the header style, against 10 in the tab style.
  tabs->OptionsView()->SetStyle(tsHeader);
  EXPECT_EQ(tabs->TabAreaRect().Height(), text + 6 + 6 + 3);
  // Without tabs the area takes no height at all, not even its margins.
  tabs->Tabs()->Clear();
  EXPECT_EQ(tabs->TabAreaRect().Height(), 0);
}

TEST_F(TabControl, ACutCaptionIsTheHintWhileItsTabIsHovered) {
  TZRLTabControl* tabs = MakeTabs({u"A caption far too long for its tab", u"Two"});
  tabs->OptionsView()->SetTabWidth(40);
  // Asserted because the hint depends on it: a caption that fits gives none, as the second tab
  // shows below.
  ASSERT_TRUE((*tabs->ViewItems())[0]->TextTruncated);
  FBackend->MovePointer(TabCentre(tabs, 0));
  Pump();
  EXPECT_EQ(tabs->HoverTab(), tabs->Tabs()->Items(0));
  EXPECT_EQ(tabs->Hint(), u"A caption far too long for its tab");
  FBackend->MovePointer(TabCentre(tabs, 1));
  Pump();
  EXPECT_EQ(tabs->Hint(), u"");
  // GetCursor takes client coordinates, so the screen point of TabCentre is converted back. The
  // hand marks a tab that a click would switch to; the active one keeps the default cursor.
  EXPECT_EQ(tabs->GetCursor(tabs->ScreenToClient(TabCentre(tabs, 1))), crHandPoint) << "over an inactive tab";
  EXPECT_EQ(tabs->GetCursor(tabs->ScreenToClient(TabCentre(tabs, 0))), crDefault);
  // The hovered tab goes: the control forgets it.
  tabs->Tabs()->Delete(1);
  // HoverTab is a plain pointer to the tab, so one kept past the deletion would dangle.
  EXPECT_EQ(tabs->HoverTab(), nullptr);
}

TEST_F(TabControl, AClickMakesATabActiveAndFocusesTheTabs) {
  TZRLTabControl* tabs = MakeTabs({u"One", u"Two"});
  FBackend->Click(TabCentre(tabs, 1));
  Pump();
  EXPECT_EQ(tabs->ActiveIndex(), 1);
  EXPECT_TRUE(tabs->Focused());
  // The wheel steps from the active tab, not from the one under the pointer: the pointer is over
  // tab 0, and a turn down from tab 1 still ends on 1.
  FBackend->Wheel(-120, TabCentre(tabs, 0));
  Pump();
  EXPECT_EQ(tabs->ActiveIndex(), 1) << "down past the last comes back to it";
  FBackend->Wheel(120, TabCentre(tabs, 0));
  Pump();
  EXPECT_EQ(tabs->ActiveIndex(), 0);
}

TEST_F(TabControl, PagesGoOnlyOnPageControlsAndPageControlsHoldOnlyPages) {
  TZRLPageControl* pages = MakePages(1);
  auto* panel = Make<TZRLPanel>(TRect(0, 0, 50, 50));
  try {
    // Each side of the rule is tried from the side of the child being moved. A refused SetParent
    // has to leave the old parent in place, which is checked after each error.
    pages->Pages(0)->SetParent(panel);
    ADD_FAILURE();
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), u"TZRLPageControlPage should be placed on TZRLPageControl");
  }
  EXPECT_EQ(pages->Pages(0)->Parent(), pages);
  try {
    panel->SetParent(pages);
    ADD_FAILURE();
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), u"Only TZRLPageControlPage can be placed on TZRLPageControl");
  }
  EXPECT_EQ(panel->Parent(), FForm) << "it stays where it was";
}

// The number in a name is the first free one under the owner, and the owner is the form, not the
// page control.
TEST_F(TabControl, AddPageNamesPagesUniquelyUnderTheOwnerAndKeepsTheirTabs) {
  TZRLPageControl* pages = MakePages(2);
  EXPECT_EQ(pages->Pages(0)->Name(), u"PageControlPage1");
  EXPECT_EQ(pages->Pages(1)->Name(), u"PageControlPage2");
  EXPECT_EQ(pages->Pages(0)->Owner(), FForm);
  EXPECT_EQ(pages->Tabs()->Items(1)->Caption(), u"Page 2");
  // Page and tab share one caption, and a page's index is its tab's: after the move to 0,
  // "Renamed" is the first page and "Page 1" the second.
  pages->Pages(1)->SetCaption(u"Renamed");
  EXPECT_EQ(pages->Tabs()->Items(1)->Caption(), u"Renamed");
  pages->Pages(1)->SetPageIndex(0);
  EXPECT_EQ(pages->Pages(0)->Caption(), u"Renamed");
  FreeControl(pages->Pages(0));
  EXPECT_EQ(pages->PageCount(), 1) << "its tab went with it";
}

// A page's Visible follows its tab's visibility, not whether it is active. Page 0 stays visible
// behind page 2, and only the order of the controls decides which one is seen.
TEST_F(TabControl, PagesWithVisibleTabsStayVisibleStackedWithTheActiveOneInFront) {
  TZRLPageControl* pages = MakePages(3);
  pages->Pages(1)->SetPageVisible(false);
  pages->SetActiveIndex(2);
  EXPECT_TRUE(pages->Pages(0)->Visible());
  EXPECT_FALSE(pages->Pages(1)->Visible());
  EXPECT_TRUE(pages->Pages(2)->Visible());
  EXPECT_EQ(pages->Controls(pages->ControlCount() - 1), pages->Pages(2));
  EXPECT_EQ(pages->ActivePage(), pages->Pages(2));
  pages->SetActivePage(pages->Pages(0));
  EXPECT_EQ(pages->Controls(pages->ControlCount() - 1), pages->Pages(0));
  // AdjustClientRect narrows the rectangle in place, from the whole client area to the part left
  // for the pages.
  TRect area = pages->ClientRect();
  pages->AdjustClientRect(area);
  EXPECT_EQ(pages->Pages(0)->BoundsRect(), area) << "every page fills the frame";
}

TEST_F(TabControl, AHandlerThatFreesAPageDuringTheChangeLeavesTheOthersStacked) {
  TZRLPageControl* pages = MakePages(3);
  TZRLPageControlPage* victim = pages->Pages(2);
  pages->OnTabChanged = TZRLTabsActiveChangeEvent::FromCallable([&](TObject*, int32_t) {
    // The pointer is cleared before the page is freed, so another change event, even one raised by
    // the freeing itself, finds nothing to free twice.
    if (victim) FreeControl(std::exchange(victim, nullptr));
  });
  pages->SetActiveIndex(1);
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->ActivePage()->Caption(), u"Page 2");
  EXPECT_TRUE(pages->ActivePage()->Visible());
  EXPECT_EQ(pages->Controls(pages->ControlCount() - 1), pages->ActivePage());
}

TEST_F(TabControl, CtrlTabAndCtrlPageDownFromAFocusedChildSwitchPages) {
  TZRLPageControl* pages = MakePages(3);
  // With page 1 hidden, every key below has to go between 0 and 2, which also shows that the keys
  // pass over hidden tabs.
  pages->Pages(1)->SetPageVisible(false);
  auto* first = Make<TZRLEdit>(TRect(5, 5, 100, 28), pages->Pages(0));
  auto* third = Make<TZRLEdit>(TRect(5, 5, 100, 28), pages->Pages(2));
  first->SetFocus();
  Pump();
  Type(VK_TAB, {VK_CONTROL});
  EXPECT_EQ(pages->ActiveIndex(), 2);
  EXPECT_TRUE(third->Focused()) << "the new page's first control takes the focus";
  Type(VK_TAB, {VK_CONTROL, VK_SHIFT});
  EXPECT_EQ(pages->ActiveIndex(), 0);
  Type(VK_NEXT, {VK_CONTROL});
  EXPECT_EQ(pages->ActiveIndex(), 2);
  Type(VK_PRIOR, {VK_CONTROL});
  EXPECT_EQ(pages->ActiveIndex(), 0);
  Type(VK_NEXT, {VK_CONTROL, VK_SHIFT});
  EXPECT_EQ(pages->ActiveIndex(), 0) << "Page Down with more than Ctrl is no page key";
}

// The stream carries the active index apart from the pages, so the reader can only apply it once
// the pages are there. Three streams are read: a complete one, one with fewer pages than its index
// needs, and one with a child that does not belong.
TEST_F(TabControl, TheActiveIndexOfAStreamTakesEffectAfterLoadingClampedToThePages) {
  auto* source = Make<TStreamTestPageControl>(TRect(10, 10, 410, 260));
  for (int32_t i = 0; i < 3; ++i) source->AddPage(u"Page " + IntToStr(i + 1));
  source->Pages(1)->SetPageVisible(false);
  source->SetActiveIndex(2);
  source->PagesWritten = 3;
  // Into another form: the pages' names are the source's.
  TForm* other = FApplication->CreateForm<TForm>();
  auto* read = Make<TZRLPageControl>(TRect(10, 10, 410, 260), other);
  RecordEvents(read);
  LoadFromBytes(SaveToBytes(source), read);
  ASSERT_EQ(read->PageCount(), 3);
  EXPECT_EQ(read->ActiveIndex(), 2);
  EXPECT_FALSE(read->Pages(1)->PageVisible());
  EXPECT_EQ(read->Pages(2)->Caption(), u"Page 3");
  EXPECT_EQ(read->Controls(read->ControlCount() - 1), read->Pages(2));

  // Only page 0 is written while the source's active index is still 2, so the reader clamps 2 to
  // 0.
  source->PagesWritten = 1;
  auto* clamped = Make<TZRLPageControl>(TRect(10, 10, 410, 260), FApplication->CreateForm<TForm>());
  LoadFromBytes(SaveToBytes(source), clamped);
  EXPECT_EQ(clamped->PageCount(), 1);
  EXPECT_EQ(clamped->ActiveIndex(), 0);

  auto* stranger = Make<TZRLPanel>(TRect(0, 0, 10, 10));
  stranger->SetName(u"Stranger");
  // PagesWritten is still 1, so the stream holds one page and then the panel.
  source->Stranger = stranger;
  auto* refused = Make<TZRLPageControl>(TRect(10, 10, 410, 260), FApplication->CreateForm<TForm>());
  try {
    LoadFromBytes(SaveToBytes(source), refused);
    ADD_FAILURE();
  } catch (const EReadError& error) {
    // Reading stops at the panel, and the page read before it stays. The message is the one
    // SetParent gives, but it arrives as an EReadError.
    EXPECT_EQ(refused->ControlCount(), 1) << "the page before it, nothing of the stranger";
    EXPECT_EQ(error.Message(), u"Only TZRLPageControlPage can be placed on TZRLPageControl");
  }
}
