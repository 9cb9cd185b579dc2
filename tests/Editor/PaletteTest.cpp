// The component palette: its entries (the views they make, their glyphs and hints), and the bar's
// layout, choice, painting, fade and "more" menu.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Editor/KVX.Designer.Palette.h"
#include "EditorFixture.h"
#include "PaletteEntries.h"
#include "Platform/Classes/Resources.h"
#include "Platform/Controls/Menus.h"
#include "Platform/System/Unicode.h"
#include "ThemeEditor/ActivePalette.h"
#include "ThemeEditor/KVX.Skin.Controls.Equalizer.h"
#include "ThemeEditor/KVX.Skin.Controls.Images.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.Placement.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ZRL/UI/ManualCounter.h"

namespace {

// Tests the component palette from two sides. The entry tests ask the infos directly for hints and
// glyphs, or let CreateControl build a view under a root container and read back its placement,
// skins and text settings. The bar tests build a TKVXComponentBar on the fixture's form with
// MakeBar and read it through item rectangles, simulated pointer input and painted pixels.
// PlainPictures has to run after MakeBar and before bar pixels are compared, because it swaps the
// pictures for flat frames whose numbers the expectations name. The fades run on a manual counter,
// so a test steps through them instead of waiting.
constexpr TAlphaColor ARGB(uint32_t AValue) { return static_cast<TAlphaColor>(AValue); }

// The skins compared here are flat colours, so one value stands for the whole drawable. The cast
// expects a TKVXColor and does not suit a drawable of another kind.
TAlphaColor ColorOf(TKVXDrawable* ADrawable) { return As<TKVXColor>(ADrawable)->Value()->AsColor(); }

// A root container that owns what the entries make.
TOwned<TKVXBaseControl> Root() { return TKVXBaseControl::Create(TKVXSkinnedContainer::StaticClass(), nullptr, nullptr); }

// Records the placement a new view has when the entry sets it up.
class TRecordingInfo : public TKVXComponentInfoSkinnedLabel {
 public:
  // Reads the placement before calling the inherited set-up, so the record shows what
  // CreateControl had done up to that moment. Read afterwards, it would include whatever the
  // label's own set-up changes.
  void InitializeControl(TKVXBaseControl* AControl) const override {
    SizeSeen = AControl->PlaceInfo()->Size()->Value();
    MarginsSeen = AControl->PlaceInfo()->Margins()->Value();
    TKVXComponentInfoSkinnedLabel::InitializeControl(AControl);
  }
  // Mutable because InitializeControl is const and still has to leave its findings here.
  mutable TSize SizeSeen;
  mutable TRect MarginsSeen{-1, -1, -1, -1};
};

}  // namespace

// ---- Entries ----

TEST(PaletteEntry, NameTheirGlyphAndHintAfterTheViewClass) {
  // The rows follow one rule: the hint is the class name as it stands, and the glyph name is
  // GLYPH_ plus that name in upper case without its TKVX prefix, so TKVXSkinnedButton gives
  // GLYPH_SKINNEDBUTTON.
  const struct {
    TKVXComponentInfoClass Info;
    const char16_t* Hint;
    const char16_t* Glyph;
  } cases[] = {
      {TKVXComponentInfoSkinnedButton::Class(), u"TKVXSkinnedButton", u"GLYPH_SKINNEDBUTTON"},
      {TKVXComponentInfoSkinnedHorizontalScrollView::Class(), u"TKVXSkinnedHorizontalScrollView",
       u"GLYPH_SKINNEDHORIZONTALSCROLLVIEW"},
      {TKVXComponentInfoSkinnedWaveformSlider::Class(), u"TKVXSkinnedWaveformSlider", u"GLYPH_SKINNEDWAVEFORMSLIDER"},
      {TKVXComponentInfoSkinnedImageDisplay::Class(), u"TKVXSkinnedImageDisplay", u"GLYPH_SKINNEDIMAGEDISPLAY"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.Info->GetHint(), c.Hint);
    EXPECT_EQ(c.Info->GetGlyphResourceName(), c.Glyph);
  }
}

TEST(PaletteEntry, EveryGlyphIsA22PixelPictureOfTheProgram) {
  for (TKVXComponentInfoClass info : PaletteEntries()) {
    SCOPED_TRACE(UTF8Encode(info->GetHint()));
    TOwned<TZRLSkinImage> glyph = MakeOwned<TZRLSkinImage>();
    info->AssignGlyph(glyph.get());
    // The size is checked per frame and the count on its own: a strip of two 22 pixel frames would
    // pass the first check and fail the second.
    EXPECT_EQ(glyph->FrameSize(), TSize(22, 22));
    EXPECT_EQ(glyph->FrameCount(), 1);
    TRGBQuad pixel{};
    int32_t opaque = 0;
    // Walks the 484 pixels row by row: i % 22 is the column and i / 22 the row, so i = 45 reads
    // column 1 of row 2. Partly transparent pixels do not count as opaque.
    for (int32_t i = 0; i < 22 * 22; ++i)
      if (glyph->GetPixel(i % 22, i / 22, pixel) && pixel.rgbReserved == 255) ++opaque;
    // Something is drawn, and the ground shows around it.
    EXPECT_GT(opaque, 22);
    EXPECT_LT(opaque, 22 * 22);
  }
}

TEST(PaletteEntry, TheBarsPicturesCarryTheirFramesAndMargins) {
  // The four button frames are down and hot by day, then the same two by night; the test of the
  // button faces below relies on that order.
  const struct {
    const char16_t* Name;
    int32_t Frames;
    TRect Margins;
  } cases[] = {
      {u"PALETTEBAR_BACKGROUND", 2, {4, 4, 4, 4}}, {u"PALETTEBAR_BUTTONS", 4, {4, 4, 4, 4}},
      {u"PALETTEBAR_SEPARATOR", 2, {0, 10, 0, 10}}, {u"PALETTEBAR_CURSOR", 1, {}},
      {u"PALETTEBAR_MORE", 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Name));
    TOwned<TZRLSkinImage> image = MakeOwned<TZRLSkinImage>();
    // Nothing sets frames or margins on the image by hand, so the values compared below come from
    // the resource itself.
    image->LoadFromResource(HInstance(), c.Name, RT_RCDATA);
    EXPECT_EQ(image->FrameCount(), c.Frames);
    EXPECT_EQ(image->Margins(), c.Margins);
    // Every frame looks different from every other.
    for (int32_t a = 0; a < c.Frames; ++a)
      for (int32_t b = a + 1; b < c.Frames; ++b) {
        // The frames share one bitmap, so a pixel is addressed from the corner of its own frame:
        // the same x and y are added to ra and to rb. The loops take their extent from frame a for
        // both.
        const TRect ra = image->GetFrameRect(a), rb = image->GetFrameRect(b);
        bool differ = false;
        for (int32_t y = 0; y < ra.Height() && !differ; ++y)
          for (int32_t x = 0; x < ra.Width() && !differ; ++x) {
            TRGBQuad pa{}, pb{};
            image->GetPixel(ra.Left + x, ra.Top + y, pa);
            image->GetPixel(rb.Left + x, rb.Top + y, pb);
            // Alpha counts as well as colour, so two frames that differ in transparency alone
            // still pass as different. The loops stop at the first such pixel.
            differ = pa.rgbBlue != pb.rgbBlue || pa.rgbGreen != pb.rgbGreen || pa.rgbRed != pb.rgbRed ||
                     pa.rgbReserved != pb.rgbReserved;
          }
        EXPECT_TRUE(differ) << "frames " << a << " and " << b;
      }
  }
}

TEST(PaletteEntry, CreateControlPlacesAnEightyPixelViewAtThePositionInItsParent) {
  TOwned<TKVXBaseControl> root = Root();
  // The label goes into this nested container and not straight into the root, so the check of its
  // parent can tell the view that was passed in from the one above it.
  TKVXBaseControl* first = TKVXComponentInfoSkinnedContainer::Class()->CreateControl(root.get(), TPoint(0, 0));
  const TRecordingInfo recording;
  TKVXBaseControl* label = recording.CreateControl(first, TPoint(10, 20));

  // Seen from inside InitializeControl: the 80 by 80 size is already in place then, which lets an
  // entry replace it, as the sliders do with 260 by 40.
  EXPECT_EQ(recording.SizeSeen, TSize(80, 80));
  EXPECT_EQ(label->ClassType(), TKVXSkinnedLabel::StaticClass());
  EXPECT_EQ(label->Parent(), first);
  // A new view is appended, so it is the last child of its parent.
  EXPECT_EQ(first->GetControl(first->ControlCount() - 1), label);
  EXPECT_TRUE(label->Name().empty());
  // The position is stored as the left and top margins. With just the left and top anchors set,
  // the right and bottom margins stay 0 and the size decides where the view ends.
  EXPECT_EQ(label->PlaceInfo()->Margins()->Value(), TRect(10, 20, 0, 0));
  EXPECT_EQ(label->PlaceInfo()->Anchors(), TAnchors({akLeft, akTop}));
  EXPECT_EQ(label->PlaceInfo()->Size()->Value(), TSize(80, 80));
  // So the view's top-left lands at the position inside the parent.
  EXPECT_EQ(label->PlaceInfo()->CalculatePosition(TRect(100, 100, 500, 500)).TopLeft(), TPoint(110, 120));
}

TEST(PaletteEntry, InitializeControlSetsUpEachKindOfView) {
  // Has to stand before the views are made, because the edit's entry takes its selection colour
  // from the active palette while it creates the view.
  TActivePaletteScope palette;
  // The four numbers are alpha, red, green and blue, so 255 255 128 0 is the 0xFFFF8000 expected
  // of the edit further down.
  palette->Put(u"accent", u"255 255 128 0");
  // A failed ASSERT leaves this lambda and not the test: it keeps GetItem from reading a skin that
  // is not there, and the loop still goes on to the next kind of view.
  const auto twoStates = [](TKVXBaseControl* AView) {
    auto* view = As<TKVXSkinnedControl>(AView);
    ASSERT_EQ(view->Skins()->Count(), 2);
    EXPECT_EQ(ColorOf(view->Skins()->GetItem(0)), ARGB(0xFF343434));
    EXPECT_EQ(ColorOf(view->Skins()->GetItem(1)), ARGB(0xFF2886DC));
    EXPECT_EQ(view->StateIndex(), 0);
  };
  // Serves the button as well as the label, which works as long as the button can be read as a
  // TKVXSkinnedLabel.
  const auto text = [&](TKVXBaseControl* AView) {
    twoStates(AView);
    auto* label = As<TKVXSkinnedLabel>(AView);
    ASSERT_EQ(label->TextColors()->Count(), 1);
    EXPECT_EQ(label->TextColors()->Colors(0)->AsColor(), ARGB(0xFFF0F0F0));
    EXPECT_EQ(label->TextSize(), 24);
  };
  const auto sized = [](TSize ASize) {
    // ASize is captured by value because the returned check is called long after this lambda has
    // ended.
    return [ASize](TKVXBaseControl* AView) { EXPECT_EQ(AView->PlaceInfo()->Size()->Value(), ASize); };
  };
  // The plain container and both scroll views have to pass the same check: one flat skin and no
  // children.
  const auto container = [](TKVXBaseControl* AView) {
    auto* view = As<TKVXSkinnedSimpleControl>(AView);
    ASSERT_NE(view->Skin(), nullptr);
    EXPECT_EQ(ColorOf(view->Skin()), ARGB(0xFF343434));
    EXPECT_EQ(AView->ControlCount(), 0);
  };
  const struct {
    TKVXComponentInfoClass Info;
    // std::function gives the named lambdas, the inline ones and those made by sized one common
    // type, so they fit in one table.
    std::function<void(TKVXBaseControl*)> Check;
  } cases[] = {
      {TKVXComponentInfoSkinnedControl::Class(), twoStates},
      {TKVXComponentInfoSkinnedLabel::Class(), text},
      {TKVXComponentInfoSkinnedButton::Class(), text},
      {TKVXComponentInfoSkinnedSlider::Class(), sized({260, 40})},
      {TKVXComponentInfoSkinnedWaveformSlider::Class(), sized({260, 40})},
      {TKVXComponentInfoSkinnedEqualizerDisplay::Class(), sized({260, 260})},
      {TKVXComponentInfoSkinnedEdit::Class(),
       [](TKVXBaseControl* AView) {
         auto* edit = As<TKVXSkinnedEdit>(AView);
         EXPECT_EQ(edit->SelectionColor()->AsColor(), ARGB(0xFFFF8000));
         // The entry stores the accent as a plain value, not as a reference to the name in the
         // palette.
         EXPECT_FALSE(edit->SelectionColor()->ValueIsReference());
         EXPECT_EQ(edit->TextColor()->AsColor(), ARGB(0xFFF0F0F0));
         EXPECT_EQ(edit->TextSize(), 24);
       }},
      {TKVXComponentInfoSkinnedContainer::Class(), container},
      {TKVXComponentInfoSkinnedScrollView::Class(), container},
      {TKVXComponentInfoSkinnedHorizontalScrollView::Class(), container},
      {TKVXComponentInfoSkinnedPaginatedContainer::Class(),
       [](TKVXBaseControl* AView) {
         // Unlike the three containers above, this one comes with two pages. The count is asserted
         // first because the loop reads both by index.
         ASSERT_EQ(AView->ControlCount(), 2);
         for (int32_t i = 0; i < 2; ++i) {
           EXPECT_EQ(AView->GetControl(i)->ClassType(), TKVXSkinnedContainer::StaticClass());
           EXPECT_EQ(AView->GetControl(i)->Description(), i == 0 ? u"Page 1" : u"Page 2");
         }
       }},
      {TKVXComponentInfoSkinnedImageDisplay::Class(),
       [](TKVXBaseControl* AView) { EXPECT_EQ(AView->PlaceInfo()->Size()->Value(), TSize(80, 80)); }},
  };
  TOwned<TKVXBaseControl> root = Root();
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Info->GetHint()));
    TKVXBaseControl* view = c.Info->CreateControl(root.get(), TPoint(5, 5));
    EXPECT_EQ(view->ClassType(), c.Info->GetControlClass());
    c.Check(view);
  }
}

TEST(PaletteEntry, AnEditMadeWithoutAnOpenProjectHasNoSelectionColour) {
  // A palette left active by another test would give the edit a colour and make this case prove
  // nothing.
  ASSERT_EQ(ActiveColorPalette(), nullptr);
  TOwned<TKVXBaseControl> root = Root();
  auto* edit = As<TKVXSkinnedEdit>(TKVXComponentInfoSkinnedEdit::Class()->CreateControl(root.get(), TPoint()));
  // Two separate questions: the colour reads as zero, yet it does not count as null, so code that
  // asks IsNull finds a value here.
  EXPECT_EQ(edit->SelectionColor()->AsColor(), TAlphaColor{});
  EXPECT_FALSE(edit->SelectionColor()->IsNull());
}

// ---- The bar ----

class PaletteBar : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    AnimationManager()->SetClock(&FCounter);
  }
  void TearDown() override {
    // FCounter goes away with this fixture, so the manager has to let go of it before that. The
    // check keeps TearDown from reaching for a manager that does not exist.
    if (AnimationManagerExists()) AnimationManager()->SetClock(nullptr);
    EditorFixture::TearDown();
  }

  // A bar 40 high at (10, 10) of the form, its buttons 28 square; entries in the groups given.
  TKVXComponentBar* MakeBar(int32_t AWidth, const std::vector<int32_t>& AGroups) {
    // The form is passed as the owner, so release() gives up the local handle and leaves the bar
    // to the form.
    auto* bar = MakeOwned<TKVXComponentBar>(FForm).release();
    bar->SetParent(FForm);
    bar->SetBounds(kBarOrigin.X, kBarOrigin.Y, AWidth, 40);
    // Item i is entry i of PaletteEntries: 0 the button, 1 the container, 2 the scroll view, which
    // the tests of hints and classes rely on. The remainder starts over after the twelfth entry,
    // so AGroups may be longer than the palette.
    for (size_t i = 0; i < AGroups.size(); ++i) bar->AddComponent(PaletteEntries()[i % PaletteEntries().size()], AGroups[i]);
    Pump();
    return bar;
  }
  // Pictures whose frames are plain colours: the ground 10.., the faces 0.., the separator 20..;
  // glyphs transparent, so that a button's face shows through.
  void PlainPictures(TKVXComponentBar* ABar) {
    // The numbers are frame width, frame height, frame count and the number of the first frame's
    // colour: the ground gets FrameColor(10) and FrameColor(11), the button faces FrameColor(0) to
    // FrameColor(3).
    FillFrames(ABar->SkinBackground(), 8, 8, 2, 10);
    FillFrames(ABar->SkinButtons(), 8, 8, 4, 0);
    FillFrames(ABar->SkinSeparator(), 2, 8, 2, 20);
    const auto clear = [](TKVXComponentBarItem* AItem) { AItem->Glyph()->Clear(); };
    clear(ABar->CursorItem());
    clear(ABar->MoreItem());
    for (int32_t i = 0; i < ABar->ComponentItemCount(); ++i) clear(ABar->GetComponentItem(i));
    // The pictures were changed in place, so the bar is asked to paint itself again.
    ABar->Invalidate();
  }
  // Takes a point in bar coordinates and adds the bar's origin before going to the screen: (20,
  // 20) on the bar is (30, 30) on the form.
  TPoint BarScreen(const TPoint& P) const { return Screen(TPoint(kBarOrigin.X + P.X, kBarOrigin.Y + P.Y)); }
  TColor BarPixel(const TPoint& P) { return PixelAt(TPoint(kBarOrigin.X + P.X, kBarOrigin.Y + P.Y)); }
  void MoveTo(const TPoint& P) {
    FBackend->MovePointer(BarScreen(P));
    Pump();
  }
  void ClickAt(const TPoint& P) {
    FBackend->Press(TPointerButton::Left, BarScreen(P));
    FBackend->Release(TPointerButton::Left, BarScreen(P));
    Pump();
  }
  // For bounds of 42, 6, 70, 34 this gives (56, 20), which falls on the glyph.
  static TPoint Centre(TKVXComponentBarItem* AItem) {
    const TRect& r = AItem->Bounds();
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // One pixel inside the top left corner, (43, 7) for a button at 42, 6, where the face is read
  // and not the middle of the glyph.
  static TPoint Corner(TKVXComponentBarItem* AItem) { return TPoint(AItem->Bounds().Left + 1, AItem->Bounds().Top + 1); }

  static constexpr TPoint kBarOrigin{10, 10};
  // Built on the base fixture's FClock, so the animations and the fixture go by the same time.
  TManualCounter FCounter{FClock};
};

TEST_F(PaletteBar, LaysOutGroupsSeparatorsAndTheMoreButton) {
  TKVXComponentBar* bar = MakeBar(400, {0, 0, 1, 1, 2});
  EXPECT_EQ(bar->CursorItem()->Bounds(), TRect(6, 6, 34, 34));
  // Buttons 28 square and 4 apart from 8 past the cursor button; a new group moves 4, takes the
  // separator's width (2) and moves 4 more.
  const struct {
    TRect Bounds;
    TRect Separator;
  } expected[] = {
      {{42, 6, 70, 34}, {}},
      {{74, 6, 102, 34}, {}},
      {{116, 6, 144, 34}, {110, 6, 112, 34}},
      {{148, 6, 176, 34}, {}},
      {{190, 6, 218, 34}, {184, 6, 186, 34}},
  };
  // Traced through the row: 34 + 8 = 42 for the first button, 42 + 28 + 4 = 74 for the second,
  // then 74 + 28 + 4 = 106. The new group adds 4, so its separator spans 110 to 112, and 4 more
  // put the third button at 116.
  ASSERT_EQ(bar->ComponentItemCount(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bar->GetComponentItem(i)->Bounds(), expected[i].Bounds);
    EXPECT_EQ(bar->GetComponentItem(i)->SeparatorBounds(), expected[i].Separator);
  }
  // Half a button wide at the right end; the entries' area ends 8 before it.
  EXPECT_EQ(bar->MoreItem()->Bounds(), TRect(380, 6, 394, 34));
  // From the width of 400: 400 - 6 = 394 is the right edge of the more button, 14 less is its left
  // edge at 380, and 8 less again ends the area at 372.
  EXPECT_EQ(bar->ComponentsArea(), TRect(42, 6, 372, 34));
  EXPECT_EQ(bar->HitTest(TPoint(20, 20)), bar->CursorItem());
  EXPECT_EQ(bar->HitTest(TPoint(385, 20)), bar->MoreItem());
  EXPECT_EQ(bar->HitTest(TPoint(120, 20)), bar->GetComponentItem(2));
  EXPECT_EQ(bar->HitTest(TPoint(111, 20)), nullptr);  // the separator
  EXPECT_EQ(bar->HitTest(TPoint(300, 20)), nullptr);  // empty space
}

TEST_F(PaletteBar, AnEntryPastTheAreaIsCutOffAndOutOfReachButInTheMoreMenu) {
  TKVXComponentBar* bar = MakeBar(200, {0, 0, 1, 1, 2});
  PlainPictures(bar);
  // The area ends at 200 - 6 - 14 - 8.
  EXPECT_EQ(bar->ComponentsArea().Right, 172);
  // Straddles the end of the area: 148 to 172 can be hit, the last 4 pixels cannot.
  TKVXComponentBarItem* cut = bar->GetComponentItem(3);  // 148 .. 176
  TKVXComponentBarItem* gone = bar->GetComponentItem(4);
  EXPECT_EQ(bar->HitTest(TPoint(160, 20)), cut);
  EXPECT_EQ(bar->HitTest(TPoint(174, 20)), nullptr);
  // The last entry keeps its computed place at 190 although that is past the area. The point 191
  // lies inside the more button, 180 to 194, and that button answers.
  EXPECT_EQ(bar->HitTest(TPoint(gone->Bounds().Left + 1, 20)), bar->MoreItem());
  // Chosen, its face shows inside the area and is cut off beyond it.
  bar->SetSelected(cut);
  EXPECT_EQ(BarPixel(TPoint(cut->Bounds().Left + 1, 7)), FrameColor(0));
  EXPECT_EQ(BarPixel(TPoint(174, 7)), FrameColor(10));

  bar->ComponentsMenu()->PreparePopup();
  TMenuItem* items = bar->ComponentsMenu()->Items();
  // The entries in order, a separator wherever the group changes.
  const std::vector<int32_t> expected{0, 1, -1, 2, 3, -1, 4};
  ASSERT_EQ(items->Count(), static_cast<int32_t>(expected.size()));
  for (int32_t i = 0; i < items->Count(); ++i) {
    SCOPED_TRACE(i);
    if (expected[i] < 0) {
      EXPECT_TRUE(items->Items(i)->IsLine());
      continue;
    }
    EXPECT_EQ(items->Items(i)->Caption(), bar->GetComponentItem(expected[i])->Hint());
    // The tag holds the entry's index in the bar and not the row in the menu, because separators
    // shift the rows: row 3 carries tag 2.
    EXPECT_EQ(items->Items(i)->Tag(), expected[i]);
  }
  // Opened again, it is filled afresh.
  bar->ComponentsMenu()->PreparePopup();
  // Added to the old items instead of replacing them, the entries would make 14 rows, not 7.
  EXPECT_EQ(items->Count(), static_cast<int32_t>(expected.size()));
  // Row 6 is entry 4, which the pointer cannot reach on this bar; the menu can still choose it.
  items->Items(6)->Click();
  EXPECT_EQ(bar->Selected(), gone);
}

TEST_F(PaletteBar, AClickChoosesAnEntryAndTheCursorOrEmptySpaceClearsTheChoice) {
  TKVXComponentBar* bar = MakeBar(400, {0, 0, 0});
  PlainPictures(bar);
  // With nothing chosen the cursor button is down.
  EXPECT_EQ(bar->Selected(), nullptr);
  EXPECT_EQ(BarPixel(Corner(bar->CursorItem())), FrameColor(0));

  ClickAt(Centre(bar->GetComponentItem(1)));
  EXPECT_EQ(bar->Selected(), bar->GetComponentItem(1));
  // Takes the pointer off the buttons, so that the faces read next show the choice and not a hot
  // look.
  MoveTo(TPoint(300, 20));
  EXPECT_EQ(BarPixel(Corner(bar->CursorItem())), FrameColor(10));
  EXPECT_EQ(BarPixel(Corner(bar->GetComponentItem(1))), FrameColor(0));

  ClickAt(TPoint(300, 20));  // empty space
  EXPECT_EQ(bar->Selected(), nullptr);
  ClickAt(Centre(bar->GetComponentItem(2)));
  ClickAt(Centre(bar->CursorItem()));
  EXPECT_EQ(bar->Selected(), nullptr);

  // Only an entry of this very bar can be chosen.
  TKVXComponentBar* other = MakeBar(400, {0});
  // Makes a valid choice first. Without it the null expected after the next call would prove
  // nothing, and with it the test shows that a foreign item clears the choice and does not merely
  // leave it alone.
  bar->SetSelected(bar->GetComponentItem(0));
  bar->SetSelected(other->GetComponentItem(0));
  EXPECT_EQ(bar->Selected(), nullptr);
  bar->SetSelected(bar->CursorItem());
  EXPECT_EQ(bar->Selected(), nullptr);

  TKVXComponentBarItem* found = nullptr;
  EXPECT_TRUE(bar->FindItemByClass(TKVXSkinnedContainer::StaticClass(), found));
  EXPECT_EQ(found, bar->GetComponentItem(1));
  // found still holds the hit from the search before, so the null that follows shows that a failed
  // search resets it.
  EXPECT_FALSE(bar->FindItemByClass(TKVXSkinnedEdit::StaticClass(), found));
  EXPECT_EQ(found, nullptr);
}

TEST_F(PaletteBar, ButtonFacesByDayAndByNight) {
  TKVXComponentBar* bar = MakeBar(400, {0, 0});
  PlainPictures(bar);
  TKVXComponentBarItem* chosen = bar->GetComponentItem(0);
  TKVXComponentBarItem* other = bar->GetComponentItem(1);
  bar->SetSelected(chosen);
  const struct {
    bool Night;
    TPoint Pointer;
    TColor Chosen, Other, Ground;
  } cases[] = {
      // Down: frame 0 (+2 by night); hot and not down: frame 1 (+2); neither: the bar's ground.
      {false, TPoint(300, 20), FrameColor(0), FrameColor(10), FrameColor(10)},
      {false, Centre(other), FrameColor(0), FrameColor(1), FrameColor(10)},
      {false, Centre(chosen), FrameColor(0), FrameColor(10), FrameColor(10)},
      {true, TPoint(300, 20), FrameColor(2), FrameColor(11), FrameColor(11)},
      {true, Centre(other), FrameColor(2), FrameColor(3), FrameColor(11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "night " << c.Night << " at " << c.Pointer.X);
    bar->SetNightMode(c.Night);
    MoveTo(c.Pointer);
    // A button the pointer has just left fades from its hot look. Stepping past the whole fade
    // before reading pixels keeps blended colours out of the table.
    Advance(zrHoverFadingTime + 50);  // no fade left
    // Being down outranks being hot: with the pointer on the chosen button its face is still frame
    // 0.
    EXPECT_EQ(BarPixel(Corner(chosen)), c.Chosen);
    EXPECT_EQ(BarPixel(Corner(other)), c.Other);
    EXPECT_EQ(BarPixel(TPoint(300, 30)), c.Ground);
  }
  // -1 stands for no face at all, which is why a button neither down nor hot shows the ground.
  EXPECT_EQ(bar->ButtonFrame(false, false), -1);
}

TEST_F(PaletteBar, GlyphsTakeTheNightFrameOrAreDimmedWhenTheyHaveNone) {
  TKVXComponentBar* bar = MakeBar(400, {0, 0});
  // Every glyph of ours has one frame: by night it is drawn at alpha 160.
  for (int32_t i = 0; i < bar->ComponentItemCount(); ++i)
    EXPECT_EQ(bar->GlyphAlpha(bar->GetComponentItem(i)->Glyph()), 255);
  bar->SetNightMode(true);
  for (TKVXComponentInfoClass info : PaletteEntries()) {
    TOwned<TZRLSkinImage> glyph = MakeOwned<TZRLSkinImage>();
    info->AssignGlyph(glyph.get());
    // The glyph asked about is not on the bar: the answer follows from the picture and the bar's
    // night mode, so entries without a button here can be checked too.
    EXPECT_EQ(bar->GlyphAlpha(glyph.get()), 160) << UTF8Encode(info->GetHint());
  }
  bar->SetNightMode(false);

  PlainPictures(bar);
  TKVXComponentBarItem* twoFrames = bar->GetComponentItem(0);
  TKVXComponentBarItem* oneFrame = bar->GetComponentItem(1);
  // Colours 30 and 31 go to the first glyph and 32 to the second, so a pixel tells both which
  // glyph was drawn and which frame of it.
  FillFrames(twoFrames->Glyph(), 22, 22, 2, 30);
  FillFrames(oneFrame->Glyph(), 22, 22, 1, 32);
  bar->Invalidate();
  EXPECT_EQ(BarPixel(Centre(twoFrames)), FrameColor(30));
  EXPECT_EQ(BarPixel(Centre(oneFrame)), FrameColor(32));
  bar->SetNightMode(true);
  EXPECT_EQ(bar->GlyphAlpha(twoFrames->Glyph()), 255);
  EXPECT_EQ(BarPixel(Centre(twoFrames)), FrameColor(31));
  // Blended over the night ground.
  const TColor dimmed = BarPixel(Centre(oneFrame));
  // An alpha of 160 out of 255 mixes the glyph with the ground, so the pixel must equal neither.
  // The exact mix is left open, and rounding cannot break the test.
  EXPECT_NE(dimmed, FrameColor(32));
  EXPECT_NE(dimmed, FrameColor(11));
}

TEST_F(PaletteBar, TheButtonLeftFadesFromItsHotLook) {
  TKVXComponentBar* bar = MakeBar(400, {0, 0});
  PlainPictures(bar);
  TKVXComponentBarItem* first = bar->GetComponentItem(0);
  TKVXComponentBarItem* second = bar->GetComponentItem(1);
  MoveTo(Centre(first));
  EXPECT_EQ(bar->HotItem(), first);
  // The bar's own hint follows the hot button: item 0 is the button's entry, item 1 the
  // container's.
  EXPECT_EQ(bar->Hint(), u"TKVXSkinnedButton");
  EXPECT_EQ(BarPixel(Corner(first)), FrameColor(1));

  MoveTo(Centre(second));
  EXPECT_EQ(bar->HotItem(), second);
  EXPECT_EQ(bar->Hint(), u"TKVXSkinnedContainer");
  TZRLAnimation* fade = nullptr;
  // A fade is looked up by the button it belongs to. Without one the half-way colour below would
  // have no meaning, hence the ASSERT.
  ASSERT_TRUE(AnimationManager()->Find(first, fade));
  Advance(zrHoverFadingTime / 2);
  // Half way between the hot face and the ground.
  const TColor half = BarPixel(Corner(first));
  EXPECT_NE(half, FrameColor(1));
  EXPECT_NE(half, FrameColor(10));
  // With the half already spent this takes the clock to one and a half fading times, past the end,
  // and the manager then no longer knows the fade.
  Advance(zrHoverFadingTime);
  EXPECT_FALSE(AnimationManager()->Find(first, fade));
  EXPECT_EQ(BarPixel(Corner(first)), FrameColor(10));

  // Leaving the bar leaves no button hot, and no hint.
  MoveTo(TPoint(300, 20));
  EXPECT_EQ(bar->HotItem(), nullptr);
  EXPECT_TRUE(bar->Hint().empty());
}
