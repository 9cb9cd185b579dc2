// Layout without windows: alignment, anchors, constraints, AutoSize, scaling and the published
// properties.

#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "Platform/Classes/Margins.h"
#include "Platform/Controls/Controls.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/Graphics/Font.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Variant.h"

namespace {

// A parent with no window: layout must not need one.
class LayoutTest : public testing::Test {
 protected:
  // The 200 by 100 root is the base for the expected rectangles in the tests below.
  void SetUp() override {
    FRoot = MakeOwned<TWinControl>(nullptr);
    FRoot->SetBounds(0, 0, 200, 100);
  }

  // Makes a control owned by FRoot, even when AParent is another control, so the raw pointer needs
  // no freeing by the test. The bounds and alignment are set before the parent, so the first
  // layout in AParent starts from the bounds given here.
  template <class T = TControl>
  T* Child(TWinControl* AParent, const TRect& ABounds, TAlign AAlign = alNone) {
    T* control = MakeOwned<T>(FRoot.get()).release();
    control->SetBoundsRect(ABounds);
    control->SetAlign(AAlign);
    control->SetParent(AParent);
    return control;
  }

  TOwned<TWinControl> FRoot;
};

TEST_F(LayoutTest, EachAlignPlacesTheControlWithAndWithoutMargins) {
  struct TCase {
    TAlign Align;
    bool WithMargins;
    TRect Expected;
  };
  // The control is 30 x 20 at (5, 5); margins: left 1, top 2, right 3, bottom 4.
  const TCase cases[] = {
      {alNone, false, {5, 5, 35, 25}},     {alNone, true, {5, 5, 35, 25}},
      {alTop, false, {0, 0, 200, 20}},     {alTop, true, {1, 2, 197, 22}},
      {alBottom, false, {0, 80, 200, 100}}, {alBottom, true, {1, 76, 197, 96}},
      {alLeft, false, {0, 0, 30, 100}},    {alLeft, true, {1, 2, 31, 96}},
      {alRight, false, {170, 0, 200, 100}}, {alRight, true, {167, 2, 197, 96}},
      {alClient, false, {0, 0, 200, 100}}, {alClient, true, {1, 2, 197, 96}},
      {alCustom, false, {5, 5, 35, 25}},   {alCustom, true, {5, 5, 35, 25}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "align " << int(c.Align) << (c.WithMargins ? " with margins" : ""));
    // With margins, alTop runs from 0 + 1 to 200 - 3 = 197 across and from 2 to 2 + 20 = 22 down,
    // keeping its height. alRight ends at 197 and keeps its width of 30, so it starts at 167. The
    // control is freed after each case, or it would take space from the next.
    TControl* control = Child(FRoot.get(), {5, 5, 35, 25});
    control->Margins()->SetBounds(1, 2, 3, 4);
    control->SetAlignWithMargins(c.WithMargins);
    control->SetAlign(c.Align);
    EXPECT_EQ(control->BoundsRect(), c.Expected);
    Free(control);
  }
}

TEST_F(LayoutTest, SidesGoInOrderAndClientTakesTheRest) {
  // Layout waits until all seven controls are in. Otherwise lowerTop would be moved to the top
  // edge as soon as it got its parent, and the starting positions that decide the order would be
  // lost.
  FRoot->DisableAlign();
  TControl* client = Child(FRoot.get(), {0, 0, 10, 10}, alClient);
  TControl* right = Child(FRoot.get(), {0, 0, 15, 10}, alRight);
  TControl* lowerTop = Child(FRoot.get(), {0, 50, 10, 60}, alTop);   // made first, lower down
  TControl* upperTop = Child(FRoot.get(), {0, 10, 10, 25}, alTop);   // made second, higher up
  TControl* bottom = Child(FRoot.get(), {0, 0, 10, 12}, alBottom);
  TControl* left = Child(FRoot.get(), {0, 0, 20, 10}, alLeft);
  TControl* custom = Child(FRoot.get(), {50, 40, 60, 45}, alCustom);
  FRoot->EnableAlign();

  EXPECT_EQ(upperTop->BoundsRect(), TRect(0, 0, 200, 15));    // by position: the higher one first
  EXPECT_EQ(lowerTop->BoundsRect(), TRect(0, 15, 200, 25));
  EXPECT_EQ(bottom->BoundsRect(), TRect(0, 88, 200, 100));
  EXPECT_EQ(left->BoundsRect(), TRect(0, 25, 20, 88));        // the sides share what top and bottom left
  EXPECT_EQ(right->BoundsRect(), TRect(185, 25, 200, 88));
  // The client was made first but is placed after the sides: it gets what is left between 20 and
  // 185 across and 25 and 88 down.
  EXPECT_EQ(client->BoundsRect(), TRect(20, 25, 185, 88));
  EXPECT_EQ(custom->BoundsRect(), TRect(50, 40, 60, 45));    // left alone

  // A control put above another on its side goes before it.
  lowerTop->SetTop(-1);
  EXPECT_EQ(lowerTop->BoundsRect(), TRect(0, 0, 200, 10));
  EXPECT_EQ(upperTop->BoundsRect(), TRect(0, 10, 200, 25));

  // Two at the same position keep the order they were made in.
  TControl* first = Child(FRoot.get(), {0, 0, 10, 5}, alNone);
  TControl* second = Child(FRoot.get(), {0, 0, 10, 7}, alNone);
  upperTop->SetAlign(alNone);
  lowerTop->SetAlign(alNone);
  // Both must still stand at 0 when they are laid out together, so that only the order of making
  // can separate them.
  FRoot->DisableAlign();
  first->SetAlign(alTop);
  second->SetAlign(alTop);
  FRoot->EnableAlign();
  EXPECT_EQ(first->BoundsRect(), TRect(0, 0, 200, 5));
  EXPECT_EQ(second->BoundsRect(), TRect(0, 5, 200, 12));

  // The parent's new size reaches every aligned child.
  FRoot->SetBounds(0, 0, 300, 150);
  // The bottom one keeps its height of 12, so it starts at 150 - 12 = 138. The client starts at 5
  // + 7 = 12, below the two new top controls, and ends at 300 - 15 = 285; the former top ones, now
  // alNone, take no space.
  EXPECT_EQ(bottom->BoundsRect(), TRect(0, 138, 300, 150));
  EXPECT_EQ(client->BoundsRect(), TRect(20, 12, 285, 138));
  EXPECT_EQ(custom->BoundsRect(), TRect(50, 40, 60, 45));
}

TEST_F(LayoutTest, DisabledAlignmentWaitsForTheLastEnable) {
  TControl* top = Child(FRoot.get(), {0, 40, 10, 60});
  FRoot->DisableAlign();
  // The calls nest: two disables need two enables, and the alignment set in between is applied
  // only by the second.
  FRoot->DisableAlign();
  top->SetAlign(alTop);
  FRoot->EnableAlign();
  EXPECT_EQ(top->Top(), 40);
  FRoot->EnableAlign();
  EXPECT_EQ(top->BoundsRect(), TRect(0, 0, 200, 20));
}

TEST_F(LayoutTest, AnchorsFollowTheParentsSizeAndComeBack) {
  struct TCase {
    TAnchors Anchors;
    TRect Grown;  // after the parent went from 200 x 100 to 300 x 160
  };
  // The parent grows by 100 across and 60 down. With neither side anchored the centre keeps its
  // share of the parent: 50 of 200 becomes 75 of 300, so a width of 60 runs from 45 to 105. Down,
  // 50 of 100 becomes 80 of 160, giving 60 to 100.
  const TCase cases[] = {
      {{akLeft, akTop}, {20, 30, 80, 70}},
      {{akLeft, akTop, akRight}, {20, 30, 180, 70}},             // stretches
      {{akTop, akRight}, {120, 30, 180, 70}},                    // moves with the right edge
      {{akLeft, akTop, akRight, akBottom}, {20, 30, 180, 130}},
      {{akTop}, {45, 30, 105, 70}},                              // keeps its relative place across
      {{}, {45, 60, 105, 100}},                                  // and down
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "anchors " << c.Anchors.ToOrdinal());
    // The parent is put back to its starting size before the child is made, since the anchors
    // measure from the parent's size at that point.
    FRoot->SetBounds(0, 0, 200, 100);
    TControl* control = Child(FRoot.get(), {20, 30, 80, 70});
    control->SetAnchors(c.Anchors);
    FRoot->SetBounds(0, 0, 300, 160);
    EXPECT_EQ(control->BoundsRect(), c.Grown);
    FRoot->SetBounds(0, 0, 200, 100);
    // The way back must restore the exact bounds, so rounding may not add up over repeated
    // resizes.
    EXPECT_EQ(control->BoundsRect(), TRect(20, 30, 80, 70));
    Free(control);
  }
}

TEST_F(LayoutTest, ConstraintsHoldTheSize) {
  TControl* control = Child(FRoot.get(), {0, 0, 50, 50});
  control->Constraints()->SetMinWidth(20);
  control->Constraints()->SetMaxWidth(80);
  control->Constraints()->SetMaxHeight(40);
  EXPECT_EQ(control->Height(), 40);  // a new constraint applies at once
  // Width 5 is raised to the minimum of 20, while height 10 stays because only a maximum was set
  // for it.
  control->SetBounds(0, 0, 5, 10);
  EXPECT_EQ(control->BoundsRect(), TRect(0, 0, 20, 10));
  control->SetBounds(0, 0, 500, 500);
  EXPECT_EQ(control->BoundsRect(), TRect(0, 0, 80, 40));

  // An aligned control keeps its constraint; the next one starts where it ends.
  control->SetAlign(alLeft);
  TControl* client = Child(FRoot.get(), {0, 0, 10, 10}, alClient);
  EXPECT_EQ(control->BoundsRect(), TRect(0, 0, 80, 40));
  EXPECT_EQ(client->BoundsRect(), TRect(80, 0, 200, 100));

  // Bounds that would cross are never kept: a maximum below the minimum takes the minimum down.
  control->Constraints()->SetMaxWidth(10);
  EXPECT_EQ(control->Constraints()->MinWidth(), 10);
  EXPECT_EQ(control->Width(), 10);
}

TEST_F(LayoutTest, AutoSizePassesUpTheParents) {
  auto* middle = Child<TWinControl>(FRoot.get(), {5, 5, 15, 15});
  FRoot->SetAutoSize(true);
  middle->SetAutoSize(true);
  // The leaf's far corner is (60, 40), so middle becomes 60 by 40 at (5, 5), reaching (65, 45),
  // and the root in turn takes that as its size. The gap to the left of and above a child is kept.
  TControl* leaf = Child(middle, {10, 10, 60, 40});
  EXPECT_EQ(middle->BoundsRect(), TRect(5, 5, 65, 45));
  EXPECT_EQ(FRoot->BoundsRect(), TRect(0, 0, 65, 45));

  leaf->SetWidth(100);
  EXPECT_EQ(middle->BoundsRect(), TRect(5, 5, 115, 45));
  EXPECT_EQ(FRoot->BoundsRect(), TRect(0, 0, 115, 45));

  // Aligned children count with their margins; a placed child reaches to its far edge.
  TControl* top = Child(middle, {0, 0, 10, 20}, alTop);
  top->SetAlignWithMargins(true);  // 3 each side
  // The top one needs only 20 + 3 + 3 = 26, less than the 40 the leaf reaches, so the leaf still
  // decides the height.
  EXPECT_EQ(middle->Height(), 40);
  // A hidden child no longer counts. The height falls to 26, while the width stays at 110, because
  // a top-aligned child takes its width from the parent and asks for none.
  leaf->Hide();
  EXPECT_EQ(middle->BoundsRect(), TRect(5, 5, 115, 31));  // only the top one's height: 20 + 3 + 3
  EXPECT_EQ(FRoot->BoundsRect(), TRect(0, 0, 115, 31));
}

TEST_F(LayoutTest, ChangeScaleScalesBoundsMarginsAndOwnFonts) {
  FRoot->Font()->SetHeight(-11);  // its own font now
  auto* panel = Child<TWinControl>(FRoot.get(), {10, 20, 110, 70});
  panel->Font()->SetHeight(-12);
  // This one keeps the panel's font, and own gets a font of its own below, so both ways of scaling
  // a font are covered.
  TControl* inherits = Child(panel, {1, 1, 41, 11});
  TControl* own = Child(FRoot.get(), {5, 75, 55, 95});
  own->Font()->SetHeight(-20);
  own->Constraints()->SetMinWidth(30);
  own->Constraints()->SetMaxWidth(90);
  ASSERT_TRUE(inherits->ParentFont());
  ASSERT_FALSE(own->ParentFont());

  // The factor is 144 / 96 = 1.5.
  FRoot->ChangeScale(144, 96);
  EXPECT_EQ(FRoot->BoundsRect(), TRect(0, 0, 300, 150));
  EXPECT_EQ(panel->BoundsRect(), TRect(15, 30, 165, 105));     // each edge by MulDiv
  // Edges are scaled, not sizes: 1 becomes 1.5 and rounds to 2, 41 becomes 61.5 and rounds to 62,
  // and 11 becomes 16.5 and rounds to 17.
  EXPECT_EQ(inherits->BoundsRect(), TRect(2, 2, 62, 17));
  EXPECT_EQ(own->BoundsRect(), TRect(8, 113, 83, 143));
  EXPECT_EQ(panel->Margins()->Left(), 5);                      // 4.5 rounds away from zero
  EXPECT_EQ(panel->Font()->Height(), -18);
  // The panel's -12 becomes -18 once; scaling the inherited font again would give -27.
  EXPECT_EQ(inherits->Font()->Height(), -18);                  // the parent's, not scaled twice
  EXPECT_TRUE(inherits->ParentFont());
  EXPECT_EQ(own->Font()->Height(), -30);
  EXPECT_EQ(own->Constraints()->MinWidth(), 45);
  EXPECT_EQ(own->Constraints()->MaxWidth(), 135);

  // Rounding up on the way out is undone on the way back: 62 * 96 / 144 = 41.33 gives 41, and a
  // margin of 5 gives 3.33, so 3.
  FRoot->ChangeScale(96, 144);
  EXPECT_EQ(FRoot->BoundsRect(), TRect(0, 0, 200, 100));
  EXPECT_EQ(panel->BoundsRect(), TRect(10, 20, 110, 70));
  EXPECT_EQ(inherits->BoundsRect(), TRect(1, 1, 41, 11));
  EXPECT_EQ(own->BoundsRect(), TRect(5, 75, 55, 95));
  EXPECT_EQ(panel->Margins()->Left(), 3);
  EXPECT_EQ(panel->Font()->Height(), -12);
  EXPECT_EQ(inherits->Font()->Height(), -12);
  EXPECT_EQ(own->Constraints()->MaxWidth(), 90);
}

TEST_F(LayoutTest, ScalingKeepsAlignmentAndAnchors) {
  TControl* top = Child(FRoot.get(), {0, 0, 10, 20}, alTop);
  TControl* anchored = Child(FRoot.get(), {150, 40, 190, 60});
  anchored->SetAnchors({akTop, akRight});
  FRoot->ScaleForPPI(144);
  EXPECT_EQ(FRoot->CurrentPPI(), 144);
  EXPECT_EQ(top->CurrentPPI(), 144);
  EXPECT_EQ(top->BoundsRect(), TRect(0, 0, 300, 30));
  // The left edge goes from 150 to 225. If the anchor also followed the root's growth of 100, it
  // would end at 325.
  EXPECT_EQ(anchored->BoundsRect(), TRect(225, 60, 285, 90));  // scaled, not also moved by the anchors
  // The anchors measure from the scaled place afterwards.
  FRoot->SetWidth(310);
  EXPECT_EQ(anchored->Left(), 235);
  // The width goes back to 300 first, so that scaling down by 96 / 144 brings the root to 200
  // again.
  FRoot->SetWidth(300);
  FRoot->ScaleForPPI(96);
  EXPECT_EQ(anchored->BoundsRect(), TRect(150, 40, 190, 60));

  // Only the children, each with its own children once.
  auto* panel = Child<TWinControl>(FRoot.get(), {10, 30, 50, 50});
  TControl* inner = Child(panel, {2, 2, 12, 12});
  // The children double from 96 to 192 while the root keeps its size and its own PPI. The top one
  // therefore doubles its height to 40 but stays 200 wide.
  FRoot->ScaleControlsForDpi(192);
  EXPECT_EQ(FRoot->CurrentPPI(), 96);
  EXPECT_EQ(FRoot->Width(), 200);
  EXPECT_EQ(top->BoundsRect(), TRect(0, 0, 200, 40));
  EXPECT_EQ(panel->BoundsRect(), TRect(20, 60, 100, 100));
  // Edge 2 becomes 4; it would be 8 if the inner control were scaled once through the panel and
  // once more from the root.
  EXPECT_EQ(inner->BoundsRect(), TRect(4, 4, 24, 24));
  EXPECT_EQ(inner->CurrentPPI(), 192);
}

TEST_F(LayoutTest, AParentCannotBeItsOwnChild) {
  auto* panel = Child<TWinControl>(FRoot.get(), {0, 0, 10, 10});
  EXPECT_THROW(FRoot->SetParent(panel), EInvalidOperation);
  // The refusal must come before either link is touched, so both parents are as they were.
  EXPECT_EQ(FRoot->Parent(), nullptr);
  EXPECT_EQ(panel->Parent(), FRoot.get());
}

TEST_F(LayoutTest, FreeingAParentFreesItsChildrenAndAChildLeavesItsParent) {
  auto* panel = Child<TWinControl>(FRoot.get(), {0, 0, 10, 10});
  // The grandchild's parent is the panel but its owner is FRoot, so freeing the panel has to free
  // it and also take it off the root's component list.
  Child(panel, {0, 0, 5, 5});
  TControl* other = Child(FRoot.get(), {0, 0, 5, 5}, alTop);
  // Only direct children count here: the panel and other, not the grandchild.
  EXPECT_EQ(FRoot->ControlCount(), 2);
  Free(other);
  EXPECT_EQ(FRoot->ControlCount(), 1);
  Free(panel);
  EXPECT_EQ(FRoot->ControlCount(), 0);
  EXPECT_EQ(FRoot->ComponentCount(), 0);  // the grandchild went with the panel
}

TEST_F(LayoutTest, PublishedPropertiesReadAndWriteByName) {
  auto* panel = Child<TWinControl>(FRoot.get(), {0, 0, 10, 10});
  // The text is matched to the enumeration value's name, and the write has the same effect as
  // SetAlign: the panel is laid out at once across the root's 200.
  SetPropValue(panel, u"Align", Variant(UnicodeString(u"alTop")));
  EXPECT_EQ(panel->Align(), alTop);
  EXPECT_EQ(panel->BoundsRect(), TRect(0, 0, 200, 10));
  SetPropValue(panel, u"Anchors", Variant(UnicodeString(u"[akLeft,akRight]")));
  EXPECT_EQ(panel->Anchors(), TAnchors({akLeft, akRight}));
  // Set text is accepted with brackets but read back without them.
  EXPECT_EQ(VarToStr(GetPropValue(panel, u"Anchors")), u"akLeft,akRight");
  // An object property gives back the very instance the control holds, not a copy.
  EXPECT_EQ(GetObjectProp(panel, GetPropInfo(panel, u"Constraints")), panel->Constraints());
  SetPropValue(panel, u"DoubleBuffered", Variant(true));
  EXPECT_TRUE(panel->DoubleBuffered());
  EXPECT_EQ(VarToStr(GetPropValue(panel, u"Visible")), u"True");
  EXPECT_EQ(VarToStr(GetPropValue(panel, u"Name")), u"");
  EXPECT_EQ(GetPropInfo(panel, u"OnClick")->PropType->Kind, tkMethod);
  EXPECT_THROW(SetPropValue(panel, u"Align", Variant(UnicodeString(u"alMiddle"))), Exception);
  // A name the enumeration lacks raises and leaves the earlier value in place.
  EXPECT_EQ(panel->Align(), alTop);
}

}  // namespace
