// The group box on the headless screen: the caption and the frame at 96 and 144 DPI, the check
// box that enables and disables the children (with one already disabled, and with a handler that
// frees a sibling), folding to the caption line and back, and the check box's settings of older
// streams.

#include <gtest/gtest.h>

#include <string>

#include "EditorsFixture.h"
#include "Platform/Classes/ComponentStreams.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Input.h"
#include "Support/ComponentBytes.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"

namespace {

// A group box that writes the check box's settings as older versions did.
class TLegacyGroupBox : public TZRLGroupBox {
  ZRL_CLASS(TLegacyGroupBox, TZRLGroupBox)

 public:
  using TZRLGroupBox::TZRLGroupBox;
  // An empty function leaves its property out of the stream, so a case can write one of the two
  // without the other.
  std::function<void(TWriter*)> WriteMode;
  std::function<void(TWriter*)> WriteState;

 protected:
  // The base class defines its own properties first, then each older one follows if its function
  // is set. The reader argument stays empty because objects of this class are only saved here; the
  // bytes are loaded into a plain TZRLGroupBox. The last argument is true, so the property is
  // written without a further condition.
  void DefineProperties(TFiler* AFiler) override {
    TZRLGroupBox::DefineProperties(AFiler);
    if (WriteMode) AFiler->DefineProperty(u"CheckBoxMode", {}, WriteMode, true);
    if (WriteState) AFiler->DefineProperty(u"CheckBoxState", {}, WriteState, true);
  }
};

// A child that frees a sibling when it is disabled or enabled.
class TSiblingFreer : public TCustomControl {
  ZRL_CLASS(TSiblingFreer, TCustomControl)

 public:
  using TCustomControl::TCustomControl;
  // Not owned, and good for one free: the pointer is cleared when it is used.
  TControl* Victim = nullptr;

 protected:
  // The exchange empties Victim before the free, so a later change of the enabled state, such as
  // the one that enables the children again, finds null and frees nothing a second time.
  void CMEnabledChanged(TMessage& AMessage) override {
    TCustomControl::CMEnabledChanged(AMessage);
    if (TControl* victim = std::exchange(Victim, nullptr)) Free(victim);
  }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TLegacyGroupBox)
ZRL_IMPLEMENT_CLASS(TSiblingFreer)

namespace {

// The colours differ from each other so that a single pixel tells which part was drawn there.
// Border1 is the one the frame checks look for.
constexpr TColor kHeaderText = TColor(0x2020A0);
constexpr TColor kGroupBorder1 = TColor(0x808000);
constexpr TColor kGroupBorder2 = TColor(0x008080);
constexpr TColor kGroupBackground = TColor(0xE0F0E0);

// Gives each test a fresh group box captioned "Options" on the fixture's form, with known colours
// and a counter of its state events.
class GroupBox : public EditorsFixture {
 protected:
  // The base SetUp must run first, since the collection and the form used below come from it.
  void SetUp() override {
    EditorsFixture::SetUp();
    FCollection->Add<TZRLResourceColor>(u"Groups.Colors.HeaderText")->SetAsColor(kHeaderText);
    FCollection->Add<TZRLResourceColor>(u"Groups.Colors.Border1")->SetAsColor(kGroupBorder1);
    FCollection->Add<TZRLResourceColor>(u"Groups.Colors.Border2")->SetAsColor(kGroupBorder2);
    FCollection->Add<TZRLResourceColor>(u"Groups.Colors.Background1")->SetAsColor(kGroupBackground);
    // Both background colours get one value, so a pixel inside the frame can be compared with one
    // constant wherever it lies.
    FCollection->Add<TZRLResourceColor>(u"Groups.Colors.Background2")->SetAsColor(kGroupBackground);
    AddTexture(u"Buttons.Textures.CheckBox", 13, 13, 15);
    FGroup = Make<TZRLGroupBox>(TRect(10, 10, 210, 160));
    FGroup->SetCaption(u"Options");
    FGroup->OnCheckBoxStateChanged = TNotifyEvent::FromCallable([this](TObject*) { ++FStateChanges; });
  }
  // The form is the owner and the group only the parent, hence the release of the owning pointer.
  // The parent is set before the bounds, so R is in the group's coordinates.
  TControl* AddChild(const TRect& R) {
    auto* child = MakeOwned<TCustomControl>(FForm).release();
    child->SetParent(FGroup);
    child->SetBoundsRect(R);
    return child;
  }
  // Starts from the whole client rectangle and lets the group narrow it in place to what its
  // aligned children may use.
  TRect GroupClient() {
    TRect r = FGroup->ClientRect();
    FGroup->AdjustClientRect(r);
    return r;
  }

  TZRLGroupBox* FGroup = nullptr;
  int32_t FStateChanges = 0;
};

}  // namespace

// The form is scaled in place and not scaled back, so the order of the cases matters: 96 must come
// first, and the checks after the loop still run at 144 DPI.
TEST_F(GroupBox, TheCaptionSitsOnTheFrameWhichPassesBehindItAtEveryDPI) {
  // The caption starts at 5 + 2 + 3 = 10 at 96 DPI and at 7 + 2 + 4 = 13 at 144. Widen is how far
  // the caption's area reaches past the text on each side, so the area begins at 8 and at 10.
  const struct {
    int32_t DPI;
    int32_t CaptionLeft;  // the padding, the frame's 2 pixels and 3 pixels more, all scaled
    int32_t Widen;
  } cases[] = {{96, 5 + 2 + 3, 2}, {144, 7 + 2 + 4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DPI);
    if (c.DPI != 96) FForm->ScaleForPPI(c.DPI);
    Pump();
    const TRect& caption = FGroup->CaptionViewInfo()->Bounds();
    const TRect& area = FGroup->CaptionArea();
    EXPECT_EQ(caption.Left, c.CaptionLeft);
    EXPECT_EQ(caption.Top, 0);
    EXPECT_EQ(area, TRect(caption.Left - c.Widen, 0, caption.Right + c.Widen, caption.Bottom));
    EXPECT_GT(caption.Width(), 20);
    // The frame's top line runs through the middle of the caption's area. An area from 0 to 15,
    // for example, puts it at 7, as the division drops the half.
    const int32_t frameTop = (area.Top + area.Bottom) / 2;
    EXPECT_EQ(FGroup->FrameRect(), TRect(0, frameTop, FGroup->Width(), FGroup->Height()));
    // The frame's line left of the caption and right of it, never across it.
    EXPECT_EQ(PixelOf(FGroup, 1, frameTop), kGroupBorder1);
    EXPECT_EQ(PixelOf(FGroup, area.Right + 2, frameTop), kGroupBorder1);
    // Covers every column of the gap, the right edge excluded. The assertion ends the test at the
    // first wrong pixel instead of reporting each one.
    for (int32_t x = area.Left; x < area.Right; ++x) ASSERT_NE(PixelOf(FGroup, x, frameTop), kGroupBorder1) << x;
    EXPECT_EQ(PixelOf(FGroup, FGroup->Width() / 2, FGroup->Height() - 1), kGroupBorder1);
    EXPECT_EQ(PixelOf(FGroup, FGroup->Width() / 2, FGroup->Height() - 20), kGroupBackground);
    // The caption is drawn in the header's colour.
    bool inked = false;
    // One pixel of the exact colour is enough, so the check does not depend on the shape of the
    // letters. Both loops stop once it is found.
    for (int32_t y = caption.Top; y < caption.Bottom && !inked; ++y)
      for (int32_t x = caption.Left; x < caption.Right && !inked; ++x) inked = PixelOf(FGroup, x, y) == kHeaderText;
    EXPECT_TRUE(inked);
    // The children start below the caption.
    EXPECT_GE(GroupClient().Top, area.Bottom - 1);
  }
  // Without a caption the frame runs along the top and the children start at the margins.
  FGroup->SetCaption(u"");
  Pump();
  EXPECT_TRUE(FGroup->CaptionArea().IsEmpty());
  EXPECT_EQ(FGroup->FrameRect().Top, 0);
  // The frame's 2 pixels and a margin of 7, the padding of the 144 DPI case, because the form is
  // still scaled.
  EXPECT_EQ(GroupClient().Top, 2 + 7);
  EXPECT_EQ(PixelOf(FGroup, FGroup->Width() / 2, 0), kGroupBorder1);
}

TEST_F(GroupBox, TheCheckBoxTogglesTheChildrenAndAChildDisabledBeforeStaysDisabled) {
  TControl* plain = AddChild(TRect(10, 30, 60, 50));
  TControl* disabled = AddChild(TRect(70, 30, 120, 50));
  FGroup->CheckBox()->SetAction(cbaToggleChildrenEnableState);
  EXPECT_FALSE(FGroup->TabStop()) << "nothing to focus while the check box is hidden";
  FGroup->CheckBox()->SetChecked(false);
  EXPECT_TRUE(plain->Enabled()) << "a hidden check box applies nothing";
  EXPECT_EQ(FStateChanges, 0);
  // Checked again before the box is shown, so that it appears in the checked state and the
  // children start out enabled.
  FGroup->CheckBox()->SetChecked(true);
  FGroup->CheckBox()->SetVisible(true);
  Pump();
  EXPECT_TRUE(FGroup->TabStop());
  // Disabled only now, with the box visible and checked. A record made when the child was added
  // would hold it as enabled, and it would wrongly come back with the others.
  disabled->SetEnabled(false);
  // Counting starts afresh here, so the click must give 1 and the space key 2, whatever the setup
  // raised.
  FStateChanges = 0;
  // A click on the caption unchecks the box.
  const TRect caption = FGroup->CaptionViewInfo()->Bounds();
  ClickAt(FGroup, TPoint(caption.Left + 4, (caption.Top + caption.Bottom) / 2));
  EXPECT_FALSE(FGroup->CheckBox()->Checked());
  EXPECT_FALSE(plain->Enabled());
  EXPECT_FALSE(disabled->Enabled());
  EXPECT_EQ(FStateChanges, 1);
  // Space on the focused caption checks it again.
  EXPECT_TRUE(FGroup->Focused());
  Type(VK_SPACE);
  EXPECT_TRUE(FGroup->CheckBox()->Checked());
  EXPECT_TRUE(plain->Enabled());
  EXPECT_FALSE(disabled->Enabled()) << "it was disabled before the group disabled it";
  EXPECT_EQ(FStateChanges, 2);
  FGroup->CheckBox()->SetChecked(true);
  EXPECT_EQ(FStateChanges, 2) << "no change, no event";
  // Hiding the box leaves the children as they are.
  FGroup->CheckBox()->SetChecked(false);
  // The children were disabled while the box was visible. Once it is hidden, checking it applies
  // nothing, so plain is not enabled again.
  FGroup->CheckBox()->SetVisible(false);
  FGroup->CheckBox()->SetChecked(true);
  EXPECT_FALSE(plain->Enabled());
}

TEST_F(GroupBox, AChildThatGoesIsForgottenAndOneFreedDuringThePassIsPassedOver) {
  TControl* before = AddChild(TRect(10, 30, 60, 50));
  // Disabled before the box is unchecked, so the group has to remember this child as one it must
  // not enable later.
  before->SetEnabled(false);
  FGroup->CheckBox()->SetAction(cbaToggleChildrenEnableState);
  FGroup->CheckBox()->SetVisible(true);
  FGroup->CheckBox()->SetChecked(false);
  // The child remembered as disabled goes; one made afterwards is no more than a new child.
  Free(before);
  // The new child may get the address of the freed one. A pointer left in the group's record would
  // then match it, and checking the box would leave it disabled.
  TControl* later = AddChild(TRect(10, 30, 60, 50));
  later->SetEnabled(false);
  FGroup->CheckBox()->SetChecked(true);
  EXPECT_TRUE(later->Enabled());
  // A child whose handler frees the sibling after it, during the pass (AddressSanitizer watches).
  auto* freer = MakeOwned<TSiblingFreer>(FForm).release();
  // Given its parent before victim and last are made, so the pass reaches the freer while both are
  // still ahead of it.
  freer->SetParent(FGroup);
  TControl* victim = AddChild(TRect(70, 30, 120, 50));
  TControl* last = AddChild(TRect(130, 30, 180, 50));
  freer->Victim = victim;
  const int32_t children = FGroup->ControlCount();
  FStateChanges = 0;
  FGroup->CheckBox()->SetChecked(false);
  EXPECT_EQ(FGroup->ControlCount(), children - 1);
  EXPECT_FALSE(freer->Enabled());
  // This child stands after the freed one, which shows that the pass goes on to the end instead of
  // stopping at the gap.
  EXPECT_FALSE(last->Enabled());
  EXPECT_EQ(FStateChanges, 1);
  // Goes over the children once more after the free: the group must not touch victim again, and
  // the freer has nothing left to free.
  FGroup->CheckBox()->SetChecked(true);
  EXPECT_TRUE(last->Enabled());
}

TEST_F(GroupBox, FoldingShrinksToTheCaptionLineAndUnfoldingGivesTheExactHeightBack) {
  auto* child = Make<TZRLPanel>(TRect(0, 0, 50, 40), FGroup);
  // Aligned to the top, the child takes its position from the group's layout, so its Top shows
  // where the children's area begins.
  child->SetAlign(alTop);
  FGroup->SetBounds(10, 10, 200, 137);
  FGroup->CheckBox()->SetAction(cbaToggleMinimizeState);
  FGroup->CheckBox()->SetVisible(true);
  Pump();
  // The folded height is the bottom of the caption's area and 2 pixels more: a caption area ending
  // at 15 would fold to 17.
  const int32_t folded = FGroup->CaptionArea().Bottom + 2;
  FGroup->CheckBox()->SetChecked(false);
  EXPECT_TRUE(FGroup->Minimized());
  EXPECT_EQ(FGroup->Height(), folded);
  EXPECT_FALSE(child->Enabled());
  EXPECT_GE(child->Top(), folded) << "the children are laid out below what shows";
  // The refused height must not replace the remembered one either: unfolding below gives 137, not
  // 300.
  FGroup->SetBounds(10, 10, 200, 300);
  EXPECT_EQ(FGroup->Height(), folded) << "every height asked for is the folded one";
  FGroup->CheckBox()->SetChecked(true);
  EXPECT_FALSE(FGroup->Minimized());
  EXPECT_EQ(FGroup->Height(), 137);
  EXPECT_TRUE(child->Enabled());
  EXPECT_LT(child->Top(), folded + 10);
  // Another action unfolds a folded group first.
  FGroup->CheckBox()->SetChecked(false);
  // The box is still unchecked here. Changing the action has to restore the height itself, since
  // the new action would no longer do so on checking.
  FGroup->CheckBox()->SetAction(cbaNone);
  EXPECT_FALSE(FGroup->Minimized());
  EXPECT_EQ(FGroup->Height(), 137);
}

TEST_F(GroupBox, TheCheckBoxOfOlderStreamsIsReadAndNeverWritten) {
  // Only the toggling mode with a False state disables the child. With msgcbNone the state is
  // still read, but the box is hidden and the child stays enabled; with msgcbCollapse the box
  // shows but gets the action cbaNone.
  const struct {
    const char16_t* Mode;
    bool State;
    bool Visible;
    TZRLGroupBoxCheckBoxAction Action;
    bool ChildEnabled;
  } cases[] = {
      {u"msgcbToggleEnableState", false, true, cbaToggleChildrenEnableState, false},
      {u"msgcbToggleEnableState", true, true, cbaToggleChildrenEnableState, true},
      {u"msgcbNone", false, false, cbaNone, true},
      {u"msgcbCollapse", false, true, cbaNone, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Mode) + (c.State ? " True" : " False"));
    TOwned<TLegacyGroupBox> legacy = MakeOwned<TLegacyGroupBox>(nullptr);
    // The mode is written as an identifier, not as a string; the next test shows that a string is
    // refused. The captured case outlives both functions, as they are called within this turn of
    // the loop.
    legacy->WriteMode = [&](TWriter* AWriter) { AWriter->WriteIdent(c.Mode); };
    legacy->WriteState = [&](TWriter* AWriter) { AWriter->WriteBoolean(c.State); };
    const std::string bytes = SaveToBytes(legacy.get());
    TZRLGroupBox* group = Make<TZRLGroupBox>(TRect(220, 10, 420, 160));
    TControl* child = AddChild(TRect(10, 30, 60, 50));
    // AddChild has put the child into FGroup, so it is moved to the new group. It must be there
    // before the load for the state read to reach it.
    child->SetParent(group);
    LoadFromBytes(bytes, group);
    EXPECT_EQ(group->CheckBox()->Visible(), c.Visible);
    EXPECT_EQ(group->CheckBox()->Action(), c.Action);
    EXPECT_EQ(group->CheckBox()->Checked(), c.State);
    EXPECT_EQ(child->Enabled(), c.ChildEnabled);
    // Written again, the box says it the present way only.
    const std::string again = SaveToBytes(group);
    EXPECT_EQ(again.find("CheckBoxMode"), std::string::npos);
    EXPECT_EQ(again.find("CheckBoxState"), std::string::npos);
    FreeControl(group);
  }
}

TEST_F(GroupBox, ABadValueOfAnOlderStreamNamesItsPropertyAndChangesNothing) {
  // Each case fills one function and leaves the other empty, so the stream holds a single bad
  // property: a string or an integer where the mode's identifier belongs, and an unknown
  // identifier or an integer where a boolean belongs.
  const struct {
    const char* Property;
    std::function<void(TWriter*)> Mode;
    std::function<void(TWriter*)> State;
  } cases[] = {
      {"CheckBoxMode", [](TWriter* W) { W->WriteString(u"msgcbToggleEnableState"); }, {}},
      {"CheckBoxMode", [](TWriter* W) { W->WriteInteger(1); }, {}},
      {"CheckBoxState", {}, [](TWriter* W) { W->WriteIdent(u"Maybe"); }},
      {"CheckBoxState", {}, [](TWriter* W) { W->WriteInteger(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Property);
    TOwned<TLegacyGroupBox> legacy = MakeOwned<TLegacyGroupBox>(nullptr);
    legacy->WriteMode = c.Mode;
    legacy->WriteState = c.State;
    const std::string bytes = SaveToBytes(legacy.get());
    TZRLGroupBox* group = Make<TZRLGroupBox>(TRect(220, 10, 420, 160));
    // Set before the load, so that an error which still reset the action or hid the box would show
    // in the checks after it.
    group->CheckBox()->SetAction(cbaToggleChildrenEnableState);
    group->CheckBox()->SetVisible(true);
    try {
      LoadFromBytes(bytes, group);
      ADD_FAILURE() << "read without an error";
    } catch (const EReadError& error) {
      // The name is looked for with its quotation marks, as in "CheckBoxMode", so a message that
      // merely contains the word does not pass.
      EXPECT_NE(UTF8Encode(error.Message()).find(std::string("\"") + c.Property + "\""), std::string::npos)
          << UTF8Encode(error.Message());
    }
    EXPECT_TRUE(group->CheckBox()->Visible());
    EXPECT_TRUE(group->CheckBox()->Checked());
    EXPECT_EQ(group->CheckBox()->Action(), cbaToggleChildrenEnableState);
    // The error leaves the load halfway, yet the group must not stay marked as loading.
    EXPECT_FALSE(group->ComponentState().Contains(csLoading));
    FreeControl(group);
  }
}
