// The search box on the headless screen with a manual clock: the change waits for the typing to
// pause, Enter and Escape report it at once or hand the focus on, the clear button shows only with
// text, the delay's limits, and the control it hands the focus to going first.

#include <gtest/gtest.h>

#include "EditorsFixture.h"
#include "Platform/Windows/Input.h"
#include "Support/ComponentBytes.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SearchBox.h"

namespace {

// A list that takes the focus its own way, as the tree list does.
class TFocusTaker : public TCustomControl, public virtual IZRLFocusableControl2 {
  ZRL_CLASS(TFocusTaker, TCustomControl)

 public:
  explicit TFocusTaker(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
  void TakeFocus() override {
    ++Taken;
    SetFocus();
  }
  int32_t Taken = 0;
  int32_t KeysDown = 0;

 protected:
  void KeyDown(uint16_t& AKey, TShiftState AShift) override {
    if (AKey == VK_DOWN) ++KeysDown;
    TCustomControl::KeyDown(AKey, AShift);
  }
  void DefaultHandler(TMessage& AMessage) override {
    if (AMessage.Msg == WM_GETDLGCODE) {
      AMessage.Result = DLGC_WANTARROWS;
      return;
    }
    TCustomControl::DefaultHandler(AMessage);
  }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TFocusTaker, IZRLFocusableControl2)

namespace {

class SearchBox : public EditorsFixture {
 protected:
  void SetUp() override {
    EditorsFixture::SetUp();
    FSearch = Make<TZRLSearchEdit>(TRect(10, 10, 200, 33));
    FSearch->OnChange = TNotifyEvent::FromCallable([this](TObject*) {
      ++FChanges;
      FChangedAt = FClock.Now();
      FReported = FSearch->Text();
    });
    FList = MakeOwned<TFocusTaker>(FForm).release();
    FList->SetParent(FForm);
    FList->SetBounds(10, 40, 190, 200);
    FSearch->SetFocusControl(FList);
    Pump();
    FSearch->SetFocus();
    Pump();
  }
  TZRLEditButton* ClearButton() const { return FSearch->Buttons()->GetItem(0); }

  TZRLSearchEdit* FSearch = nullptr;
  TFocusTaker* FList = nullptr;
  int32_t FChanges = 0;
  uint64_t FChangedAt = 0;
  UnicodeString FReported;
};

}  // namespace

TEST_F(SearchBox, ThreeEditsWithinTheDelayGiveOneChangeTheDelayAfterTheLast) {
  ASSERT_TRUE(FSearch->Focused());
  TypeText(u"a");
  Advance(300);
  TypeText(u"b");
  Advance(300);
  const uint64_t last = FClock.Now();
  TypeText(u"c");
  EXPECT_EQ(FChanges, 0);
  EXPECT_TRUE(FSearch->ChangePending());
  Advance(740);
  EXPECT_EQ(FChanges, 0);
  Advance(20);
  EXPECT_EQ(FChanges, 1);
  EXPECT_GE(FChangedAt, last + 750);
  EXPECT_LT(FChangedAt, last + 770);
  EXPECT_EQ(FReported, u"abc");
  Advance(2000);
  EXPECT_EQ(FChanges, 1) << "one change, then quiet";
}

TEST_F(SearchBox, EnterReportsAPendingChangeAtOnceThenHandsTheFocusOn) {
  TypeText(u"ab");
  Type(VK_RETURN);
  EXPECT_EQ(FChanges, 1);
  EXPECT_FALSE(FSearch->ChangePending());
  EXPECT_TRUE(FSearch->Focused()) << "the first Enter keeps the focus";
  Type(VK_RETURN);
  EXPECT_TRUE(FList->Focused());
  EXPECT_EQ(FList->Taken, 1) << "through the list's own way of taking it";
  EXPECT_EQ(FChanges, 1);
  Advance(1000);
  EXPECT_EQ(FChanges, 1);
}

TEST_F(SearchBox, EscapeClearsTheTextAtOnceThenHandsTheFocusOn) {
  TypeText(u"ab");
  // While there is text, the box claims Escape from the form's cancel button.
  EXPECT_EQ(FSearch->InnerEdit()->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
  Type(VK_ESCAPE);
  EXPECT_EQ(FSearch->Text(), u"");
  EXPECT_EQ(FChanges, 1);
  EXPECT_EQ(FReported, u"");
  Type(VK_ESCAPE);
  EXPECT_TRUE(FList->Focused());
  EXPECT_EQ(FList->Taken, 0) << "Escape gives the focus plainly";
  EXPECT_EQ(FChanges, 1);
  // Without text and without a place for the focus, Escape is the form's again.
  FSearch->SetFocusControl(nullptr);
  EXPECT_EQ(FSearch->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 0);
}

TEST_F(SearchBox, DownHandsTheFocusToTheListWhichTakesTheKeyToo) {
  TypeText(u"x");
  Type(VK_DOWN);
  EXPECT_TRUE(FList->Focused());
  EXPECT_EQ(FList->Taken, 1);
}

TEST_F(SearchBox, TheClearButtonShowsOnlyWithTextAndClearsAsEscapeDoes) {
  EXPECT_FALSE(ClearButton()->Visible());
  FSearch->SetText(u"query");
  EXPECT_TRUE(ClearButton()->Visible());
  Pump();
  const TRect bounds = ClearButton()->ViewInfo()->Bounds();
  ASSERT_GT(bounds.Width(), 0);
  EXPECT_EQ(PixelOf(FSearch, bounds.Left + 2, bounds.Top + 2), FrameColor(0)) << "the cross's texture";
  FChanges = 0;
  ClickAt(FSearch, TPoint((bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2));
  EXPECT_EQ(FSearch->Text(), u"");
  EXPECT_EQ(FChanges, 1);
  EXPECT_FALSE(ClearButton()->Visible());
  Advance(1000);
  EXPECT_EQ(FChanges, 1);
}

TEST_F(SearchBox, TheDelayIsHeldToFiveSecondsAndAtLeastOneMillisecond) {
  EXPECT_EQ(FSearch->ChangeDelay(), 750);
  const struct {
    int32_t Set;
    int32_t Reads;
  } cases[] = {{9000, 5000}, {0, 1}, {-5, 1}, {1, 1}, {2, 2}, {5000, 5000}, {300, 300}};
  for (const auto& c : cases) {
    FSearch->SetChangeDelay(c.Set);
    EXPECT_EQ(FSearch->ChangeDelay(), c.Reads) << c.Set;
  }
}

TEST_F(SearchBox, AFocusControlThatWentIsForgotten) {
  Free(FList);
  EXPECT_EQ(FSearch->FocusControl(), nullptr);
  // The keys that would hand the focus on find nobody (AddressSanitizer watches).
  Type(VK_DOWN);
  Type(VK_RETURN);
  EXPECT_EQ(FSearch->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 0);
  Type(VK_ESCAPE);
  EXPECT_TRUE(FSearch->Focused());
}

TEST_F(SearchBox, TextReadFromAStreamShowsTheClearButtonAndReportsOnceAfterTheDelay) {
  FSearch->SetText(u"kept");
  const std::string bytes = SaveToBytes(FSearch);
  TZRLSearchEdit* loaded = Make<TZRLSearchEdit>(TRect(10, 250, 200, 273));
  int32_t changes = 0;
  loaded->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  LoadFromBytes(bytes, loaded);
  EXPECT_EQ(loaded->Text(), u"kept");
  EXPECT_TRUE(loaded->Buttons()->GetItem(0)->Visible());
  // The text set while loading started nothing; the end of the loading reports it, once.
  Advance(749);
  EXPECT_EQ(changes, 0);
  Advance(20);
  EXPECT_EQ(changes, 1);
  Advance(2000);
  EXPECT_EQ(changes, 1);
}
