// The built-in light and dark skins as the program embeds them: their items, their values and links,
// and the pictures of their textures.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Classes/Resources.h"
#include "Platform/System/Math.h"
#include "Platform/System/Unicode.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

namespace {

// Each call loads a fresh collection, so nothing one test does to a skin reaches another. The item
// and resource pointers the tests take from it are plain pointers into that collection, so the
// returned TOwned has to stay in scope while they are used.
TOwned<TZRLResourceCollection> LoadSkin(bool ADark) {
  TOwned<TZRLResourceCollection> collection = MakeOwned<TZRLResourceCollection>(nullptr);
  collection->LoadFromResource(HInstance(), ADark ? u"ZRLDEFAULTSKIN_DARK" : u"ZRLDEFAULTSKIN");
  return collection;
}

// Copies the item pointers in collection order. TheSecondBordersItemOwnsItsID relies on that order
// to tell the earlier of two equal IDs from the later one.
std::vector<TZRLResourceCollectionItem*> ItemsOf(TZRLCustomResourceCollection* ACollection) {
  std::vector<TZRLResourceCollectionItem*> items;
  for (int32_t i = 0; i < ACollection->Items()->Count(); ++i) items.push_back(ACollection->Items()->GetItem(i));
  return items;
}

// The lookup is asked for class T, and that is what makes the unchecked static_cast sound. A null
// result stays null through the cast, so a test that wants a readable failure asserts on the
// pointer before using it.
template <class T>
T* Resource(TZRLCustomResourceCollection* ACollection, std::u16string_view ID) {
  return static_cast<T*>(ACollection->Items()->GetResource(ID, T::StaticClass()));
}

std::string Name(std::u16string_view AText) { return UTF8Encode(AText); }

}  // namespace

TEST(BuiltInSkins, HoldTheSameIDsAndTheDarkOneTwelveMore) {
  TOwned<TZRLResourceCollection> light = LoadSkin(false);
  TOwned<TZRLResourceCollection> dark = LoadSkin(true);
  // The light skin's 143 items carry 142 different IDs because Popup.Margins.Borders is there
  // twice. The dark skin has the same repeat: 142 shared IDs and 12 of its own make 154, one fewer
  // than its 155 items.
  EXPECT_EQ(light->Items()->Count(), 143);
  EXPECT_EQ(dark->Items()->Count(), 155);
  std::set<UnicodeString> lightIDs, darkIDs;
  for (auto* item : ItemsOf(light.get())) lightIDs.insert(item->ID());
  for (auto* item : ItemsOf(dark.get())) darkIDs.insert(item->ID());
  EXPECT_EQ(lightIDs.size(), 142u);
  std::set<UnicodeString> darkOnly;
  // set_difference and includes both need sorted input in the same order, which two std::sets of
  // the same type give by themselves.
  std::set_difference(darkIDs.begin(), darkIDs.end(), lightIDs.begin(), lightIDs.end(),
                      std::inserter(darkOnly, darkOnly.end()));
  // The difference below only shows what dark has beyond light. This check covers the other
  // direction: an ID that exists in light alone would fail here and nowhere else in the test.
  EXPECT_TRUE(std::includes(darkIDs.begin(), darkIDs.end(), lightIDs.begin(), lightIDs.end()));
  EXPECT_EQ(darkOnly, (std::set<UnicodeString>{
                          u"BindingSurface.Colors.LinkBaseColor", u"BindingSurface.Colors.ObjectBorder",
                          u"BindingSurface.Colors.ObjectCaption", u"BindingSurface.Colors.ObjectContent",
                          u"BindingSurface.Colors.ObjectSelection", u"Common.Colors.Hatch1", u"Common.Colors.Hatch2",
                          u"Diagram.Colors.LinkBaseColor", u"Diagram.Colors.ObjectBorder",
                          u"Diagram.Colors.ObjectCaption", u"Diagram.Colors.ObjectContent",
                          u"Diagram.Colors.ObjectSelection"}));
  // The dark-only items have values of their own.
  for (const UnicodeString& id : darkOnly) {
    auto* color = Resource<TZRLResourceColor>(dark.get(), id);
    ASSERT_NE(color, nullptr) << Name(id);
    // A resource's ID() names the master it is linked to, whereas an item's ID() is the item's own
    // name. Empty here means the colour stands alone, and full alpha shows that it holds a real,
    // opaque value.
    EXPECT_TRUE(color->ID().empty()) << Name(id);
    EXPECT_EQ(TAlphaColorHelper::GetAlpha(color->GetValue()), 255) << Name(id);
  }
}

TEST(BuiltInSkins, TheSecondBordersItemOwnsItsID) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    TOwned<TZRLResourceCollection> skin = LoadSkin(dark);
    std::vector<TZRLResourceCollectionItem*> borders;
    for (auto* item : ItemsOf(skin.get()))
      if (item->ID() == u"Popup.Margins.Borders") borders.push_back(item);
    // Asserted rather than expected, because the next lines index borders[0] and borders[1].
    ASSERT_EQ(borders.size(), 2u);
    auto* first = static_cast<TZRLResourceMargins*>(borders[0]->Resource());
    auto* second = static_cast<TZRLResourceMargins*>(borders[1]->Resource());
    EXPECT_NE(first->GetValue(), TRect(2, 2, 2, 2));
    EXPECT_EQ(second->GetValue(), TRect(2, 2, 2, 2));
    // Compares item pointers, not values: a lookup by ID must return the later of the two items.
    // Code that asks for these borders therefore gets 2 on each side and never the earlier item's
    // margins. Reordering the two items in the skin would change the result.
    EXPECT_EQ(skin->Items()->GetResource(u"Popup.Margins.Borders"), borders[1]);
    EXPECT_EQ(Resource<TZRLResourceMargins>(skin.get(), u"Popup.Margins.Borders.W11")->GetValue(),
              TRect(6, 6, 6, 6));
    // The .W11 entries are items of their own beside the plain ones, not replacements for them:
    // the radius is 0 under the plain ID and 7 under the other, just as the borders are 2 and 6.
    EXPECT_EQ(Resource<TZRLResourceInteger>(skin.get(), u"Popup.Margins.CornerRadius")->GetValue(), 0);
    EXPECT_EQ(Resource<TZRLResourceInteger>(skin.get(), u"Popup.Margins.CornerRadius.W11")->GetValue(), 7);
    EXPECT_EQ(Resource<TZRLResourceMargins>(skin.get(), u"TreeList.Margins.RowContentOffsets")->GetValue(),
              TRect(4, 4, 4, 4));
  }
}

TEST(BuiltInSkins, CommonColoursFontsAndTheLinksToThem) {
  struct TCase {
    const char16_t* ID;
    uint32_t Light;
    uint32_t Dark;
  };
  // In the control rows both values match one Common row, as Hint.Colors.Border does with Border1.
  // EditBox.Colors.Content is the exception to watch: in light it equals Background1, but in dark
  // it is 0xFF363636, the value of ContentDisabled, and not Background1's 0xFF2A2A2A.
  const TCase cases[] = {
      {u"Common.Colors.Background1", 0xFFFFFFFF, 0xFF2A2A2A}, {u"Common.Colors.Text", 0xFF000000, 0xFFFFFFFF},
      {u"Common.Colors.Border1", 0xFFBCBCBC, 0xFF686868},     {u"Common.Colors.ContentDisabled", 0xFFF0F0F0, 0xFF363636},
      {u"Common.Colors.Hyperlink", 0xFFD96300, 0xFFDE8C33},   {u"Common.Colors.TextHeader", 0xFF800000, 0xFFEF6800},
      {u"Common.Colors.Navy", 0xFF000080, 0xFFD0D0FF},        {u"Common.Colors.TextShadow", 0xFFC0C0C0, 0xFF646464},
      // Control colours follow the Common colour of their role.
      {u"Labels.Colors.Text", 0xFF000000, 0xFFFFFFFF},        {u"Hint.Colors.Border", 0xFFBCBCBC, 0xFF686868},
      {u"Labels.Colors.TextHyperlink", 0xFFD96300, 0xFFDE8C33}, {u"EditBox.Colors.Content", 0xFFFFFFFF, 0xFF363636},
  };
  for (bool dark : {false, true}) {
    TOwned<TZRLResourceCollection> skin = LoadSkin(dark);
    for (const TCase& c : cases) {
      auto* color = Resource<TZRLResourceColor>(skin.get(), c.ID);
      // A missing colour ends the whole test, including a dark round still to come, since the next
      // line dereferences the pointer.
      ASSERT_NE(color, nullptr) << Name(c.ID);
      EXPECT_EQ(static_cast<uint32_t>(color->GetValue()), dark ? c.Dark : c.Light) << Name(c.ID) << " dark " << dark;
    }
    // The values above would also match if the colour were merely copied. Checking the link's name
    // makes sure that the label colour really refers to its master.
    EXPECT_EQ(Resource<TZRLResourceColor>(skin.get(), u"Labels.Colors.Text")->ID(), u"Common.Colors.Text");
    // A link need not lead to a Common item; this one goes to another control's colour.
    EXPECT_EQ(Resource<TZRLResourceColor>(skin.get(), u"Labels.Colors.Line1")->ID(), u"Bevels.Colors.Line1");
    EXPECT_EQ(Resource<TZRLResourceColor>(skin.get(), u"Common.Colors.Background2")->GetValue(),
              TAlphaColorHelper::None);
    // The row texts hold neither value nor ID: the tree list uses its own.
    auto* focusedText = Resource<TZRLResourceColor>(skin.get(), u"TreeList.Colors.RowFocusedText");
    EXPECT_TRUE(focusedText->ID().empty());
    EXPECT_EQ(focusedText->GetValue(), TAlphaColorHelper::Default);

    auto* normal = Resource<TZRLResourceFont>(skin.get(), u"Common.Fonts.Default");
    auto* disabled = Resource<TZRLResourceFont>(skin.get(), u"Common.Fonts.Disabled");
    auto* bold = Resource<TZRLResourceFont>(skin.get(), u"Common.Fonts.Bold");
    EXPECT_EQ(normal->Height(), -11);
    // The disabled font is linked to the default one and has the same height, yet shows a grey of
    // its own: a linked font can still differ from its master in single properties.
    EXPECT_EQ(disabled->ID(), u"Common.Fonts.Default");
    EXPECT_EQ(disabled->Height(), -11);
    EXPECT_EQ(static_cast<uint32_t>(disabled->Color()), 0xFF808080u);
    EXPECT_EQ(bold->Style(), TFontStyles{fsBold});
    EXPECT_EQ(static_cast<uint32_t>(Resource<TZRLResourceFont>(skin.get(), u"Popup.Fonts.Selected")->Color()),
              0xFFFFFFFFu);
    // In the dark skin the default font must be white, the same value Common.Colors.Text has
    // there.
    if (dark) {
      EXPECT_EQ(static_cast<uint32_t>(normal->Color()), 0xFFFFFFFFu);
    }
  }
}

TEST(BuiltInSkins, EveryLinkFindsItsMasterInTheSameSkin) {
  for (bool dark : {false, true}) {
    TOwned<TZRLResourceCollection> skin = LoadSkin(dark);
    for (auto* item : ItemsOf(skin.get())) {
      TZRLResource* resource = item->Resource();
      ASSERT_NE(resource, nullptr) << Name(item->ID());
      // An empty ID means the resource has no master, so there is nothing to resolve.
      if (resource->ID().empty()) continue;
      // The lookup includes the resource's own class, so a colour that names a font's ID fails
      // even though an item with that ID exists.
      EXPECT_NE(skin->Items()->GetResource(resource->ID(), resource->ClassType()), nullptr)
          << Name(item->ID()) << " links to " << Name(resource->ID());
      // The name being resolvable is not enough: the resource must also have been connected to its
      // master by the time loading is done.
      EXPECT_NE(resource->Master(), nullptr) << Name(item->ID());
    }
  }
}

// The texture table: frames, layout, the 96-DPI picture's size, its margins and the further DPIs.
struct TTextureCase {
  // Light and Dark are the sizes of the whole picture with all its frames, so the size along the
  // layout direction has to divide evenly by Frames: Buttons.Textures.Button is 315 high with 15
  // frames, 21 each. The two skins may differ, as RadioBox does with 13x130 and 12x120.
  const char16_t* ID;
  int32_t Frames;
  bool Horizontal;
  TSize Light;
  TSize Dark;
  TRect LightMargins;
  TRect DarkMargins;
  // Only the DPIs beyond 96 are listed, in the order in which the image set holds them; the test
  // puts 96 in front itself.
  std::vector<int32_t> LightDPIs;
  std::vector<int32_t> DarkDPIs;
};

const std::vector<TTextureCase>& TextureCases() {
  const TRect none(0, 0, 0, 0), one(1, 1, 1, 1), two(2, 2, 2, 2), four(4, 4, 4, 4);
  const std::vector<int32_t> all{120, 144, 192}, no{};
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and both skins are checked against the same table.
  static const std::vector<TTextureCase> cases{
      {u"Buttons.Textures.Button", 15, false, {20, 315}, {20, 315}, four, two, no, no},
      {u"Buttons.Textures.Button.W11", 15, false, {20, 315}, {20, 315}, four, four, no, no},
      {u"Buttons.Textures.CheckBox", 15, false, {13, 195}, {13, 195}, none, none, all, all},
      {u"Buttons.Textures.RadioBox", 10, false, {13, 130}, {12, 120}, none, none, all, all},
      {u"Labels.Textures.Icons", 5, false, {16, 80}, {16, 80}, none, none, all, all},
      {u"ProgressBar.Texture", 3, false, {25, 54}, {25, 54}, two, two, no, no},
      {u"Slider.Textures.Background", 2, false, {4, 8}, {4, 8}, one, one, no, no},
      {u"Slider.Textures.Thumb", 4, false, {13, 52}, {12, 52}, {3, 2, 3, 3}, {3, 2, 3, 3}, no, no},
      {u"Slider.Textures.Thumb.W11", 4, false, {13, 52}, {12, 52}, {3, 2, 3, 3}, {3, 2, 3, 3}, no, no},
      {u"Tabs.Textures.Header", 4, false, {25, 72}, {25, 72}, two, two, no, no},
      {u"Popup.Textures.ScrollBar", 1, true, {10, 1}, {10, 1}, none, none, no, no},
      {u"Popup.Textures.ScrollBarThumb", 4, false, {10, 4}, {10, 4}, none, none, no, no},
      {u"Popup.Textures.Gutter", 10, false, {21, 130}, {21, 130}, none, none, all, all},
      {u"Popup.Textures.Separator", 1, true, {84, 5}, {84, 5}, {3, 0, 3, 0}, {3, 0, 3, 0}, no, no},
      {u"ScrollBox.Textures.Horz.Background", 1, false, {15, 15}, {15, 15}, none, none, no, no},
      {u"ScrollBox.Textures.Vert.Background", 1, false, {15, 15}, {15, 15}, none, none, no, no},
      {u"ScrollBox.Textures.SizeGrip", 1, false, {15, 15}, {15, 15}, none, none, no, no},
      {u"ScrollBox.Textures.Horz.Buttons", 8, false, {15, 120}, {15, 120}, none, one, {120, 144}, {144}},
      {u"ScrollBox.Textures.Vert.Buttons", 8, false, {15, 120}, {15, 120}, none, one, {120, 144}, {144}},
      {u"ScrollBox.Textures.Horz.Thumb", 4, false, {15, 60}, {15, 60}, two, two, no, no},
      {u"ScrollBox.Textures.Vert.Thumb", 4, false, {15, 60}, {15, 60}, two, two, no, no},
      {u"EditBox.Textures.Button", 10, false, {17, 170}, {17, 170}, one, one, all, all},
      {u"EditBox.Textures.Cancel", 2, false, {16, 32}, {16, 32}, none, none, all, all},
      {u"EditBox.Textures.SpinButton", 10, false, {20, 170}, {20, 170}, none, none, all, all},
      {u"TreeList.Textures.ColumnHeader", 2, false, {20, 40}, {20, 40}, two, two, no, no},
      {u"TreeList.Textures.ColumnHeaderSortingArrow", 4, false, {11, 60}, {11, 60}, one, one, no, no},
      {u"TreeList.Textures.GroupHeaderExpandButton", 2, false, {10, 20}, {9, 20}, none, none, all, {144, 192}},
      {u"TreeList.Textures.RowExpandButton", 2, false, {10, 20}, {10, 20}, none, none, {144, 192}, {144, 192}},
  };
  return cases;
}

TEST(BuiltInSkins, TexturesHaveTheTablesFramesSizesMarginsAndDPIs) {
  for (bool dark : {false, true}) {
    TOwned<TZRLResourceCollection> skin = LoadSkin(dark);
    for (const TTextureCase& c : TextureCases()) {
      SCOPED_TRACE(Name(c.ID) + (dark ? " dark" : " light"));
      auto* texture = Resource<TZRLResourceTexture>(skin.get(), c.ID);
      ASSERT_NE(texture, nullptr);
      TZRLSkinImageSet* set = texture->ImageSet();
      std::vector<int32_t> dpis{96};
      const std::vector<int32_t>& further = dark ? c.DarkDPIs : c.LightDPIs;
      dpis.insert(dpis.end(), further.begin(), further.end());
      // Must stop the test on a mismatch, because the loop below runs to the set's count and uses
      // the same index in dpis.
      ASSERT_EQ(set->Count(), static_cast<int32_t>(dpis.size()));
      const TSize size = dark ? c.Dark : c.Light;
      const TRect margins = dark ? c.DarkMargins : c.LightMargins;
      // Divides only along the layout direction. RadioBox in the light skin, 13x130 with 10
      // vertical frames, gives a frame of 13x13.
      const TSize frame = c.Horizontal ? TSize(size.cx / c.Frames, size.cy) : TSize(size.cx, size.cy / c.Frames);
      for (int32_t i = 0; i < set->Count(); ++i) {
        TZRLSkinImageSetItem* image = set->Items(i);
        const int32_t dpi = dpis[i];
        SCOPED_TRACE(dpi);
        EXPECT_EQ(image->DPI(), dpi);
        EXPECT_EQ(image->FrameCount(), c.Frames);
        EXPECT_EQ(image->Layout(), c.Horizontal ? ilHorizontal : ilVertical);
        // The frame is scaled, not the whole picture, so that frames keep whole pixels. A 13-pixel
        // RadioBox frame becomes 16 at 120 DPI (16.25), 20 at 144 (19.5 rounds up) and 26 at 192.
        // Scaling the 130-pixel picture to 144 DPI would give 195, which ten frames of 20 do not
        // fit.
        EXPECT_EQ(image->FrameSize(), TSize(MulDiv(frame.cx, dpi, 96), MulDiv(frame.cy, dpi, 96)));
        // The table gives size and margins for the 96-DPI picture, so they are compared for that
        // one only.
        if (dpi == 96) {
          EXPECT_EQ(TSize(image->Width(), image->Height()), size);
          EXPECT_EQ(image->Margins(), margins);
          // A column header's caption keeps off its edges: its descenders clear the bottom line.
          const bool header = c.ID == std::u16string_view(u"TreeList.Textures.ColumnHeader");
          EXPECT_EQ(image->ContentOffsets(), header ? TRect(4, 2, 4, 2) : TRect());
        }
        // Every frame is filled, and no two look alike.
        std::set<std::vector<uint32_t>> frames;
        for (int32_t f = 0; f < c.Frames; ++f) {
          // Right and Bottom are exclusive, hence the strict comparisons in both loops.
          const TRect r = image->GetFrameRect(f);
          std::vector<uint32_t> pixels;
          for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x) {
              TRGBQuad q{};
              ASSERT_TRUE(image->GetPixel(x, y, q));
              // rgbReserved carries the alpha, so each pixel of each frame has to be fully opaque.
              EXPECT_EQ(q.rgbReserved, 255);
              pixels.push_back(uint32_t{q.rgbReserved} << 24 | uint32_t{q.rgbRed} << 16 | uint32_t{q.rgbGreen} << 8 |
                               q.rgbBlue);
            }
          frames.insert(std::move(pixels));
        }
        // The set keeps equal pixel lists once. If two of the 15 button frames were identical, it
        // would hold 14 and the check would fail.
        EXPECT_EQ(frames.size(), static_cast<size_t>(c.Frames));
      }
    }
  }
}

TEST(BuiltInSkins, TheSeparatorIsNotScalableAndTheScrollBarButtonsAreEmpty) {
  for (bool dark : {false, true}) {
    TOwned<TZRLResourceCollection> skin = LoadSkin(dark);
    EXPECT_EQ(Resource<TZRLResourceTexture>(skin.get(), u"Popup.Textures.Separator")->Scalable(), TZRLBoolean::False);
    EXPECT_EQ(Resource<TZRLResourceTexture>(skin.get(), u"Buttons.Textures.Button")->Scalable(), TZRLBoolean::Default);
    // This texture is not in TextureCases because it has no pictures at all: the item has to
    // exist, but its image set must be empty.
    auto* buttons = Resource<TZRLResourceTexture>(skin.get(), u"Popup.Textures.ScrollBarButtons");
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->ImageSet()->IsEmpty());
  }
}

namespace {

// Uses EXPECT_TRUE because gtest's ASSERT macros can only be used in functions that return void.
// After a failed read the test is marked as failed but goes on with whatever q holds.
uint32_t PixelOf(TZRLSkinImageSetItem* AImage, int32_t X, int32_t Y) {
  TRGBQuad q{};
  EXPECT_TRUE(AImage->GetPixel(X, Y, q));
  return uint32_t{q.rgbReserved} << 24 | uint32_t{q.rgbRed} << 16 | uint32_t{q.rgbGreen} << 8 | q.rgbBlue;
}

// Y counts from the top of the frame, not of the picture: in the 96-DPI gutter, whose frames are
// 13 high and stacked, Y = 0 of frame 2 reads picture row 26.
std::vector<uint32_t> RowOf(TZRLSkinImageSetItem* AImage, const TRect& AFrame, int32_t Y) {
  std::vector<uint32_t> row;
  for (int32_t x = AFrame.Left; x < AFrame.Right; ++x) row.push_back(PixelOf(AImage, x, AFrame.Top + Y));
  return row;
}

}  // namespace

// The menu draws a row's gutter cell stretched to the row's height and a check mark's frame at its
// own size in the middle of the cell: the cells only join into one strip, and a mark only sits on it
// without a seam, when the frames are open above and below.
TEST(BuiltInSkins, TheMenuGutterIsOneStripUnderItsMarksAndTheSeparatorOneHairline) {
  for (bool dark : {false, true}) {
    TOwned<TZRLResourceCollection> skin = LoadSkin(dark);
    TZRLSkinImageSet* gutter = Resource<TZRLResourceTexture>(skin.get(), u"Popup.Textures.Gutter")->ImageSet();
    for (int32_t i = 0; i < gutter->Count(); ++i) {
      TZRLSkinImageSetItem* image = gutter->Items(i);
      SCOPED_TRACE(std::string(dark ? "dark " : "light ") + std::to_string(image->DPI()));
      for (int32_t f = 0; f < image->FrameCount(); ++f) {
        SCOPED_TRACE(f);
        const TRect frame = image->GetFrameRect(f);
        // The plain cell of the row's state: a normal row's, or in the odd frames a selected one's.
        const TRect cell = image->GetFrameRect(f % 2);
        // One row can stand for the whole plain cell because frames 0 and 1 are required below to
        // have equal rows throughout. A marked frame is compared with the plain cell of its own
        // parity, so frame 7 is held against frame 1.
        const std::vector<uint32_t> strip = RowOf(image, cell, 0);
        EXPECT_EQ(RowOf(image, frame, 0), strip);
        // Together with the check of row 0 this keeps the mark off both edges. A mark touching
        // either edge would show a seam against the stretched cell around it.
        EXPECT_EQ(RowOf(image, frame, frame.Height() - 1), strip);
        // Frames 0 and 1 are the plain cells themselves, so the rows between the edges must match
        // too.
        if (f < 2) {
          for (int32_t y = 1; y < frame.Height() - 1; ++y) EXPECT_EQ(RowOf(image, frame, y), strip) << y;
          EXPECT_NE(strip.front(), strip.back()) << "the rule on the right edge";
        } else {
          // The mark is drawn left of the rule.
          int32_t marked = 0;
          for (int32_t y = 0; y < frame.Height(); ++y) {
            const std::vector<uint32_t> row = RowOf(image, frame, y);
            EXPECT_EQ(row.back(), strip.back());
            // Counts the rows that differ from the plain cell. A marked frame without any would
            // leave a checked row looking unchecked.
            marked += row != strip ? 1 : 0;
          }
          EXPECT_GT(marked, 0);
        }
      }
    }
    SCOPED_TRACE(dark ? "dark separator" : "light separator");
    TZRLSkinImageSetItem* separator =
        Resource<TZRLResourceTexture>(skin.get(), u"Popup.Textures.Separator")->ImageSet()->Items(0);
    const TRect frame = separator->GetFrameRect(0);
    // The top row serves as the background that the other rows are compared with, so the hairline
    // must not lie there.
    const std::vector<uint32_t> fill = RowOf(separator, frame, 0);
    std::vector<int32_t> lines;
    for (int32_t y = 0; y < frame.Height(); ++y) {
      const std::vector<uint32_t> row = RowOf(separator, frame, y);
      // With an 84-pixel row and margins of 3 at left and right, this covers columns 3 to 80. They
      // must share one colour, since a change of colour there would be drawn out as the part
      // stretches; the three pixels at each end may differ.
      EXPECT_EQ(std::set<uint32_t>(row.begin() + separator->Margins().Left, row.end() - separator->Margins().Right).size(),
                1u)
          << "even between the margins, which stretch";
      if (row != fill) lines.push_back(y);
    }
    // The braces make a list with one entry, not a vector of that length. For a height of 5 the
    // entry is 2: exactly one line, in the middle, with two background rows above it and two
    // below.
    EXPECT_EQ(lines, std::vector<int32_t>{frame.Height() / 2});
  }
}
