// The skinned label: its style's limits, the layout per pair of alignments, the effects and the
// separator line as drawn, the hyperlink (its colour, its cursor, what a click opens) and the
// text colour across night mode.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Windows/Input.h"
#include "TopLevelFixture.h"
#include "ZRL/Base/ZRL.Utils.Shell.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"

namespace {

// Places skinned labels on a white top-level window of the headless backend and judges them by
// their measured rectangles and by the pixels that reach the window. The fixture makes the window
// with the first label, pumps messages before it reads an area, and offers that area either as an
// ordered list, for exact comparison, or as a set of colours, for asking whether one occurs at
// all. Clicks and pointer moves go through the backend in screen coordinates. A recording launcher
// can take the place of the shell's, and the teardown puts back both the launcher and night mode.
constexpr uint32_t kWhite = 0xFFFFFF;

class Labels : public TopLevelFixture {
 protected:
  void TearDown() override {
    // The recording launcher captures this fixture, so it has to be replaced before the fixture
    // goes away. Where RecordLaunches was not called, the launcher passed here is simply a
    // default-constructed one.
    zrSetShellLauncher(std::move(FLauncherBefore));
    // Night mode belongs to the application class and not to a form, so a test that turns it on
    // would otherwise change the colours seen by the next one.
    TZRLApplication::SetNightMode(1);
    TopLevelFixture::TearDown();
  }

  TZRLLabel* MakeLabel(const TRect& ABounds, const UnicodeString& ACaption) {
    // Only the first label makes the form; later ones join it, which lets one test compare two
    // labels side by side.
    if (!FForm) MakeTopLevel(300, clWhite, clWhite);
    // The label is given up to the form, its owner, so tests use the returned pointer without
    // freeing it.
    auto* label = MakeOwned<TZRLLabel>(FForm.get()).release();
    label->SetParent(FForm.get());
    label->SetBoundsRect(ABounds);
    label->SetCaption(ACaption);
    return label;
  }

  // Drops the top byte, so the values compare with plain red-green-blue constants such as kWhite.
  uint32_t Pixel(int32_t X, int32_t Y) { return FBackend->WindowPixel(FForm->Handle(), X, Y) & 0xFFFFFF; }

  // What the top-level shows inside R once it is painted, row by row.
  std::vector<uint32_t> Pixels(const TRect& R) {
    Pump();
    std::vector<uint32_t> result;
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x) result.push_back(Pixel(x, y));
    return result;
  }
  // Where a glyph's pixels fall depends on the font, so tests ask whether a colour turns up
  // anywhere in the area instead of naming a pixel.
  std::set<uint32_t> Colors(const TRect& R) {
    const std::vector<uint32_t> pixels = Pixels(R);
    return std::set<uint32_t>(pixels.begin(), pixels.end());
  }

  void RecordLaunches() {
    // Keeps the previous launcher for the teardown. The replacement only notes the arguments and
    // reports success, so a click in a test starts no program.
    FLauncherBefore = zrSetShellLauncher([this](const std::vector<UnicodeString>& AArguments) {
      FLaunched.push_back(AArguments);
      return true;
    });
  }

  TPoint ScreenOf(TControl* AControl, const TPoint& P) { return AControl->ClientToScreen(P); }

  TZRLShellLauncher FLauncherBefore;
  std::vector<std::vector<UnicodeString>> FLaunched;
};

TEST_F(Labels, TheStyleClampsTheEffectSizeAndLineAndWrapExcludeEachOther) {
  TZRLLabel* label = MakeLabel(TRect(0, 0, 100, 20), u"Text");
  TZRLStyleLabel* style = label->Style();
  EXPECT_EQ(label->Width(), 100);
  // The size is held between -10 and 10 with its sign kept, so -25 is stored as -10 and 25 as 10.
  // The table has both limits and their neighbours.
  const struct {
    int32_t Set, Stored;
  } sizes[] = {{-25, -10}, {-11, -10}, {-10, -10}, {-3, -3}, {0, 0}, {7, 7}, {10, 10}, {11, 10}, {25, 10}};
  for (const auto& s : sizes) {
    style->SetEffectSize(s.Set);
    EXPECT_EQ(style->EffectSize(), s.Stored) << s.Set;
  }
  style->SetShowLine(true);
  // Whichever of the two is set last wins and switches the other off, in both directions.
  style->SetWordWrap(true);
  EXPECT_FALSE(style->ShowLine());
  style->SetShowLine(true);
  EXPECT_FALSE(style->WordWrap());

  // Assigning takes the resources and the effect settings.
  TOwned<TZRLStyleLabel> other = MakeOwned<TZRLStyleLabel>(nullptr);
  // Differs from the style in each setting checked afterwards. The style has its line on at this
  // point, so taking over the word wrap must also turn the line off.
  other->SetEffect(sleShadow);
  other->SetEffectSize(-4);
  other->SetWordWrap(true);
  other->ColorText()->SetValue(TAlphaColor{0xFF112233});
  style->Assign(other.get());
  EXPECT_EQ(style->Effect(), sleShadow);
  EXPECT_EQ(style->EffectSize(), -4);
  EXPECT_TRUE(style->WordWrap());
  EXPECT_FALSE(style->ShowLine());
  EXPECT_EQ(style->ColorText()->GetValue(), TAlphaColor{0xFF112233});

  TOwned<TZRLLabel> fresh = MakeOwned<TZRLLabel>(nullptr);
  EXPECT_EQ(fresh->Width(), 75);
  EXPECT_EQ(fresh->Height(), 15);
}

TEST_F(Labels, TheTextSitsInItsRectanglePerPairOfAlignments) {
  TZRLLabel* label = MakeLabel(TRect(10, 5, 130, 45), u"Wide enough");
  TSize text;
  label->CalculateTextSize(0, text);
  ASSERT_GT(text.cx, 0);
  // The expected places below assume that the text fits; with wider text, 120 - text.cx would turn
  // negative and the label would clamp instead.
  ASSERT_LT(text.cx, 120);
  const int32_t centreX = (120 - text.cx) / 2, centreY = (40 - text.cy) / 2;
  const struct {
    TAlignment H;
    TVerticalAlignment V;
    int32_t Left, Top;
  } cases[] = {
      {taLeftJustify, taAlignTop, 0, 0},
      {taLeftJustify, taVerticalCenter, 0, centreY},
      {taLeftJustify, taAlignBottom, 0, 40 - text.cy},
      {taCenter, taAlignTop, centreX, 0},
      {taCenter, taVerticalCenter, centreX, centreY},
      {taCenter, taAlignBottom, centreX, 40 - text.cy},
      {taRightJustify, taAlignTop, 120 - text.cx, 0},
      {taRightJustify, taVerticalCenter, 120 - text.cx, centreY},
      {taRightJustify, taAlignBottom, 120 - text.cx, 40 - text.cy},
  };
  for (const auto& c : cases) {
    label->SetAlignment(c.H);
    label->SetAlignmentVert(c.V);
    EXPECT_EQ(label->TextRect(), TRect(c.Left, c.Top, c.Left + text.cx, c.Top + text.cy))
        << int(c.H) << "," << int(c.V);
    // The line's band: two pixels at the middle of the text's rows, across the label.
    const int32_t rows = text.cy + text.cy % 2;
    EXPECT_EQ(label->LineRect(), TRect(0, (2 * c.Top + rows - 2) / 2, 120, (2 * c.Top + rows - 2) / 2 + 2));
  }

  // Text larger than the label is held within its client area; a centred one starts left of it.
  label->SetCaption(u"A caption much wider than the hundred and twenty pixels of the label");
  label->SetAlignment(taCenter);
  EXPECT_EQ(label->TextRect().Left, 0);
  EXPECT_EQ(label->TextRect().Right, 120);

  // An effect adds its room on both sides.
  label->SetCaption(u"Wide enough");
  label->Style()->SetEffect(sleContour);
  label->Style()->SetEffectSize(-3);
  TSize withEffect;
  label->CalculateTextSize(0, withEffect);
  // The sign of the size does not matter for the room: -3 takes 3 pixels on each side, so 6 more
  // in width and in height.
  EXPECT_EQ(withEffect, TSize(text.cx + 6, text.cy + 6));
}

TEST_F(Labels, EffectsDrawCopiesInTheShadowColourAndAZeroSizeDrawsThePlainText) {
  TZRLLabel* label = MakeLabel(TRect(10, 5, 130, 45), u"Shade");
  label->Style()->ColorText()->SetValue(TAlphaColor{0xFF000000});
  label->Style()->ColorShadow()->SetValue(TAlphaColor{0xFFFF0000});
  const TRect area(10, 5, 130, 45);
  // Taken before any effect is set. It serves as the reference for the zero size and shows that
  // the red of the shadow is not there by itself.
  const std::vector<uint32_t> plain = Pixels(area);
  EXPECT_FALSE(Colors(area).contains(0xFF0000));

  label->Style()->SetEffect(sleContour);
  label->Style()->SetEffectSize(0);
  EXPECT_EQ(Pixels(area), plain) << "no contour, the text where it was";

  // A negative size must draw copies too, so both signs are tried with both effects.
  for (TZRLLabelEffect effect : {sleContour, sleShadow})
    for (int32_t size : {2, -2}) {
      label->Style()->SetEffect(effect);
      label->Style()->SetEffectSize(size);
      EXPECT_TRUE(Colors(area).contains(0xFF0000)) << int(effect) << " " << size;
    }
}

TEST_F(Labels, TheSeparatorLineRunsBesideTheTextInItsTwoColours) {
  TZRLLabel* label = MakeLabel(TRect(0, 0, 200, 30), u"Group");
  label->Style()->ColorLine1()->SetValue(TAlphaColor{0xFFFF0000});
  label->Style()->ColorLine2()->SetValue(TAlphaColor{0xFF0000FF});
  label->Style()->SetShowLine(true);
  Pump();
  const TRect line = label->LineRect();
  const TRect text = label->TextRect();
  EXPECT_EQ(Pixel(text.Right + 20, line.Top), 0xFF0000u);
  EXPECT_EQ(Pixel(text.Right + 20, line.Top + 1), 0x0000FFu);
  // Two pixels past the text the line has not begun yet, while at 20 it is there. Column 199, the
  // last one of the label, shows that it runs to the edge.
  EXPECT_EQ(Pixel(text.Right + 2, line.Top), kWhite) << "a gap after the text";
  EXPECT_EQ(Pixel(199, line.Top), 0xFF0000u);
}

TEST_F(Labels, AHyperlinkOpensThroughTheShellOnAClickOnItsText) {
  // Has to come before the first click, so that the address goes to the recorder and not to the
  // real shell.
  RecordLaunches();
  TZRLLabel* label = MakeLabel(TRect(0, 0, 200, 30), u"Visit");
  label->SetURL(u"https://example.org/skins");
  EXPECT_TRUE(label->Font()->Style().Contains(fsUnderline));
  Pump();
  const TRect text = label->TextRect();
  // Thirty pixels right of the text is still inside the 200-pixel label, so the label gets the
  // click and has to decide by the text's rectangle.
  FBackend->Click(ScreenOf(label, TPoint(text.Right + 30, text.Top + 2)));
  Pump();
  EXPECT_TRUE(FLaunched.empty()) << "beside the text is no link";
  FBackend->Click(ScreenOf(label, TPoint(text.Left + 2, text.Top + text.Height() / 2)));
  Pump();
  ASSERT_EQ(FLaunched.size(), 1u);
  EXPECT_EQ(FLaunched[0], (std::vector<UnicodeString>{u"xdg-open", u"https://example.org/skins"}));

  // Its own OnClick takes the click instead (a few pixels on: not a double click).
  int clicks = 0;
  label->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
  FBackend->Click(ScreenOf(label, TPoint(text.Left + 9, text.Top + text.Height() / 2)));
  Pump();
  EXPECT_EQ(clicks, 1);
  // Still one launch, the one from before: with a handler assigned, the click no longer opens the
  // address.
  EXPECT_EQ(FLaunched.size(), 1u);

  label->SetURL(u"");
  EXPECT_FALSE(label->Font()->Style().Contains(fsUnderline));
}

TEST_F(Labels, TheHandShowsOverTheLinkOnlyAndTheLinkTakesItsColourWhileHovered) {
  TZRLLabel* label = MakeLabel(TRect(0, 0, 200, 30), u"Visit");
  label->Style()->ColorText()->SetValue(TAlphaColor{0xFF000000});
  label->Style()->ColorTextHyperlink()->SetValue(TAlphaColor{0xFF00A000});
  label->SetURL(u"https://example.org");
  Pump();
  const TRect text = label->TextRect();
  EXPECT_EQ(label->GetCursor(TPoint(text.Left + 1, text.Top + 1)), crHandPoint);
  EXPECT_EQ(label->GetCursor(TPoint(text.Right + 10, text.Top + 1)), crDefault);
  label->SetCursor(crCross);
  EXPECT_EQ(label->GetCursor(TPoint(text.Left + 1, text.Top + 1)), crCross) << "a cursor set is kept";
  // Back to the default cursor, with which the label chooses the hand itself.
  label->SetCursor(crDefault);

  const TRect area(0, 0, 200, 30);
  // Before the pointer comes in, the link is drawn in the ordinary text colour, so the green found
  // after the move comes from hovering.
  EXPECT_FALSE(Colors(area).contains(0x00A000));
  FBackend->MovePointer(ScreenOf(label, TPoint(text.Left + 2, text.Top + text.Height() / 2)));
  Pump();
  EXPECT_TRUE(label->MouseInControl());
  EXPECT_TRUE(Colors(area).contains(0x00A000));
}

TEST_F(Labels, TheSkinsTextColourFollowsNightModeAndAnExplicitFontColourIsKept) {
  MakeLabel(TRect(0, 0, 140, 30), u"Skinned text");
  TZRLLabel* red = MakeLabel(TRect(150, 0, 290, 30), u"Red text");
  red->Font()->SetColor(clRed);
  const TRect left(0, 0, 140, 30), right(150, 0, 290, 30);
  // A mid grey behind both labels. On the form's usual white, looking for the dark skin's white
  // text would succeed even if no text were drawn.
  FForm->LeftColor = FForm->RightColor = TColor{0x808080};
  FForm->Invalidate();
  EXPECT_TRUE(Colors(left).contains(0x000000)) << "the light skin's text";
  EXPECT_TRUE(Colors(right).contains(0xFF0000));

  TZRLApplication::SetNightMode(nmAlwaysDark);
  ASSERT_TRUE(TZRLApplication::IsNightMode());
  EXPECT_TRUE(Colors(left).contains(kWhite)) << "the dark skin's text";
  EXPECT_FALSE(Colors(left).contains(0x000000));
  EXPECT_TRUE(Colors(right).contains(0xFF0000)) << "the chosen colour stays";
  // The red label must not pick up the skin's white either, which a mix of both colours would give
  // away.
  EXPECT_FALSE(Colors(right).contains(kWhite));
}

TEST_F(Labels, AutoSizeTakesTheTextAndTheLineKeepsTheWidth) {
  TZRLLabel* label = MakeLabel(TRect(0, 0, 50, 50), u"Auto sized");
  TSize text;
  label->CalculateTextSize(0, text);
  label->SetAutoSize(true);
  EXPECT_EQ(label->Width(), text.cx);
  EXPECT_EQ(label->Height(), text.cy);
  label->SetCaption(u"Auto sized, longer");
  EXPECT_GT(label->Width(), text.cx) << "a new text sizes it again";

  // Switched off for a moment so that the width of 180 can be set by hand without the label sizing
  // itself back to its text.
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 180, 50);
  label->Style()->SetShowLine(true);
  label->SetAutoSize(true);
  // With the line on, the width stays as set, since the line needs the space beside the text; only
  // the height follows the text.
  EXPECT_EQ(label->Width(), 180);
  EXPECT_EQ(label->Height(), text.cy);
}

}  // namespace
