// The skinned popup menu without a window: the style's metrics and rows drawn into memory DCs, the
// item images and check marks, formatted captions, the menu's preparation and its popup slot, link
// items, the options, and menus in component streams.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Actions.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Unicode.h"
#include "Support/ComponentBytes.h"
#include "Support/ExpectRaises.h"
#include "TestCollection.h"
#include "UIFixture.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/Graphics/ZRL.Utils.DPIAware.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

namespace {

using TLog = std::vector<std::string>;

// ---- Pictures and pixels ----

// The colour of frame AIndex of the test textures: blue counts the frame.
TRGBQuad FrameQuad(int32_t AIndex) {
  // The fields run blue, green, red, alpha, so frame 2 is blue 10 + 20 * 2 = 50, green 200, red
  // 50, opaque. Blue fits its byte up to frame 12 (250); from frame 13 on (270) the cast wraps it
  // to 14.
  return TRGBQuad{static_cast<uint8_t>(10 + 20 * AIndex), 200, 50, 255};
}
// The same colour as FrameQuad in the 0xAARRGGBB form PixelAt returns: 0x32 is red 50 and 0xC8
// green 200, so frame 2 gives 0xFF32C832. This holds up to frame 12; beyond that the blue part
// would spill into green. The highest frame the tests expect is 9.
uint32_t ItemFrameColor(int32_t AIndex) { return 0xFF32C800u | static_cast<uint32_t>(10 + 20 * AIndex); }

// AFrames frames of AWidth x AHeight stacked vertically, each in its FrameQuad colour, for ADPI.
TOwned<TZRLSkinImageSetItem> FramesOf(int32_t AWidth, int32_t AHeight, int32_t AFrames, int32_t ADPI = 96) {
  std::vector<TRGBQuad> pixels;
  // Rows lie one after another, so a run of AWidth * AHeight equal pixels is one whole frame, and
  // appending the runs stacks the frames top to bottom as ilVertical expects.
  for (int32_t f = 0; f < AFrames; ++f) pixels.insert(pixels.end(), static_cast<size_t>(AWidth * AHeight), FrameQuad(f));
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(ADPI);
  // The bits go in as one picture of the full height, for example 24 * 10 = 240 rows for ten
  // gutter frames; the layout and frame count set below cut it back into frames of AHeight.
  item->LoadFromBits(pixels.data(), AWidth, AHeight * AFrames);
  item->SetLayout(ilVertical);
  item->SetFrameCount(AFrames);
  return item;
}

// A picture of one colour.
TOwned<TZRLSkinImageSetItem> PictureOf(int32_t AWidth, int32_t AHeight, TRGBQuad AColor) {
  // AColor is in the field order of TRGBQuad, blue first: TRGBQuad{255, 0, 0, 255} makes a blue
  // picture, not a red one.
  std::vector<TRGBQuad> pixels(static_cast<size_t>(AWidth * AHeight), AColor);
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(96);
  item->LoadFromBits(pixels.data(), AWidth, AHeight);
  return item;
}

// 0xAARRGGBB of a layer pixel.
uint32_t PixelAt(TZRLBitmapLayer& ALayer, int32_t X, int32_t Y) {
  // The index comes from the layer itself, so the tests need not know how it orders its rows. X
  // and Y must lie inside the layer, as nothing is checked here.
  const TRGBQuad q = ALayer.Colors()[ALayer.CoordToFlatIndex(X, Y)];
  return static_cast<uint32_t>(q.rgbReserved) << 24 | static_cast<uint32_t>(q.rgbRed) << 16 |
         static_cast<uint32_t>(q.rgbGreen) << 8 | q.rgbBlue;
}

// Whether a pixel of R is within ATolerance of AColor on each channel.
bool HasPixelNear(TZRLBitmapLayer& ALayer, const TRect& R, uint32_t AColor, int ATolerance = 24) {
  // Right and Bottom are exclusive. One matching pixel is enough, since the smoothed edges of text
  // blend with the background and just the core of a stroke comes close to the pure colour. Alpha
  // is not compared, so an untouched pixel (0) counts as black.
  for (int32_t y = R.Top; y < R.Bottom; ++y)
    for (int32_t x = R.Left; x < R.Right; ++x) {
      const uint32_t p = PixelAt(ALayer, x, y);
      bool near = true;
      for (int shift : {0, 8, 16})
        near = near && std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(AColor >> shift & 0xFF)) <=
                           ATolerance;
      if (near) return true;
    }
  return false;
}

// How many pixels of R differ from ABackground.
int CountInk(TZRLBitmapLayer& ALayer, const TRect& R, uint32_t ABackground) {
  // The comparison is exact and includes alpha, so a faint edge pixel counts as much as a solid
  // one. Pass 0 as the background for a layer nothing was painted on first.
  int count = 0;
  for (int32_t y = R.Top; y < R.Bottom; ++y)
    for (int32_t x = R.Left; x < R.Right; ++x) count += PixelAt(ALayer, x, y) != ABackground ? 1 : 0;
  return count;
}

// ---- Test classes ----

// A component with a scale factor of its own, as a control has.
class TScaledComponent : public TComponent, public virtual IZRLScaleFactor {
  ZRL_CLASS(TScaledComponent, TComponent)

 public:
  explicit TScaledComponent(TComponent* AOwner) : TComponent(AOwner) {}
  TZRLScaleFactor* GetScaleFactor() override { return FScaleFactor.get(); }
  // Built with an empty notify event, so a test can change the factor without anything being
  // called back. GetScaleFactor lends this object out; it goes with the component.
  TOwned<TZRLScaleFactor> FScaleFactor = MakeOwned<TZRLScaleFactor>(TNotifyEvent());
};

// Counts what a resource tells its listeners.
class TCountingListener : public TInterfacedObject, public virtual IZRLResourceChangeListener {
  ZRL_CLASS(TCountingListener, TInterfacedObject)

 public:
  void ResourceChanged(TObject* /*Sender*/, TZRLResource* /*AResource*/) override { ++Calls; }
  int Calls = 0;
};

// The root window a menu shows through: runs AOnPopup as its loop, logs that it goes.
class TFakePopupWindow : public TZRLUnknownObject, public virtual IZRLMenuPopupWindow {
  ZRL_CLASS(TFakePopupWindow, TZRLUnknownObject)

 public:
  TFakePopupWindow(TLog& ALog, std::function<void(TMenuItem*, const TRect&)> ALoop)
      : FLog(ALog), FLoop(std::move(ALoop)) {}
  // The log entry is made as destruction begins, so its place among the other entries shows when
  // the popup code lets the window go. FLog belongs to the fixture and must outlive the window.
  void BeforeDestruction() override {
    FLog.push_back("window freed");
    inherited::BeforeDestruction();
  }
  // The loop runs inside this call, as a modal menu loop would: whatever ALoop does happens while
  // the menu counts as shown, and an exception from it leaves through the popup call.
  void PopupEx(TMenuItem* AItems, const TRect& AControlRect) override { FLoop(AItems, AControlRect); }

 private:
  TLog& FLog;
  std::function<void(TMenuItem*, const TRect&)> FLoop;
};

}  // namespace

// These stand at global scope, which is why the unnamed namespace is closed above and opened again
// below; its classes stay reachable within this source file.
ZRL_IMPLEMENT_CLASS(TScaledComponent, IZRLScaleFactor)
ZRL_IMPLEMENT_CLASS(TCountingListener, IZRLResourceChangeListener)
ZRL_IMPLEMENT_CLASS(TFakePopupWindow, IZRLMenuPopupWindow)

namespace {

// Gives a test a fresh menu, a resource collection of its own and an event log. Until
// UseCollection is called the style draws with the application's skin; afterwards it sees just
// what the test added, so most measures can be worked out by hand.
class PopupMenu : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    FMenu = MakeOwned<TZRLPopupMenu>(nullptr);
  }
  void TearDown() override {
    TZRLPopupMenu::SetPopupWindowFactory(std::move(FFactoryBefore));
    // The menu goes before the collection, because its style was given a plain pointer to it, and
    // both go before the base fixture takes down what they were built on.
    FMenu.reset();
    FCollection.reset();
    UIFixture::TearDown();
  }

  TZRLPopupMenuStyle* Style() const { return FMenu->Style(); }
  // The menu's style looks its resources up in the test collection only.
  void UseCollection() { Style()->SetCollection(FCollection.get()); }
  TZRLResourceTexture* AddTexture(const UnicodeString& AID, TOwned<TZRLSkinImageSetItem> APicture) {
    // The collection keeps the texture and the texture keeps the picture; the pointer returned is
    // a loan. Tests follow this with Style()->Refresh(), so that the style looks its resources up
    // again and measures anew.
    auto* texture = FCollection->Add<TZRLResourceTexture>(AID);
    texture->ImageSet()->Add(std::move(APicture));
    return texture;
  }
  TZRLMenuItem* AddItem(TMenuItem* AParent, const UnicodeString& ACaption) {
    // The owned pointer lets go after Add has succeeded, so an exception before that still frees
    // the item. The cast at the end relies on CreateMenuItem making a TZRLMenuItem, which
    // ItemsMadeThroughTheMenuAreTheLibrarys checks.
    TOwned<TMenuItem> item = FMenu->CreateMenuItem(AParent);
    item->SetCaption(ACaption);
    AParent->Add(item.get());
    return static_cast<TZRLMenuItem*>(item.release());
  }
  TZRLMenuItemLink* AddLink(TMenuItem* AParent, TComponent* ALink) {
    // The parent is also the owner, so the link is released at once and goes with the menu. It
    // joins the menu before it gets its target. ALink may be a menu or a single item, and the
    // caller keeps owning it.
    auto* link = MakeOwned<TZRLMenuItemLink>(AParent).release();
    AParent->Add(link);
    link->SetLink(ALink);
    return link;
  }
  // Every popup shows through a fake window whose loop is ALoop.
  void FakeWindows(std::function<void(TMenuItem*, const TRect&)> ALoop) {
    // The factory keeps its own copy of ALoop because popups come after this method has returned.
    // What ALoop captured by reference must still be alive at the last popup.
    FFactoryBefore = TZRLPopupMenu::SetPopupWindowFactory([this, ALoop](TZRLPopupMenu*) -> TOwned<TObject> {
      FLog.push_back("window made");
      return MakeOwned<TFakePopupWindow>(FLog, ALoop);
    });
  }

  TOwned<TTestCollection> FCollection = MakeOwned<TTestCollection>(nullptr);
  TOwned<TZRLPopupMenu> FMenu;
  TZRLMenuPopupWindowFactory FFactoryBefore;
  // Windows, event handlers and the tests themselves write to this one log, so a single comparison
  // checks both what happened and in which order.
  TLog FLog;
};

// ---- Metrics ----

TEST_F(PopupMenu, ItemHeightComesFromTheTextureElseFromTheBoldFontAtLeastTheGutter) {
  UseCollection();
  // No texture and no gutter: "Qq" in the bold default font and the padding above and below.
  TFont bold;
  // A copy is made bold, leaving the style's own font alone. The expected height is that of the
  // bold text plus 4 pixels of padding above and 4 below.
  Style()->Font()->AssignTo(&bold);
  bold.SetStyle({fsBold});
  const int32_t fromFont = zrTextHeight(&bold) + 2 * Style()->TextPadding();
  EXPECT_EQ(Style()->TextPadding(), 4);
  EXPECT_EQ(Style()->ItemHeight(), fromFont);

  // A gutter taller than the text wins; the height measured before is not kept.
  AddTexture(u"Popup.Textures.Gutter", FramesOf(20, fromFont + 7, 2));
  Style()->Refresh();
  EXPECT_EQ(Style()->ItemHeight(), fromFont + 7);
  EXPECT_EQ(Style()->ItemGutterWidth(), 20);
  // The general texture's frame decides alone.
  AddTexture(u"Popup.Textures.General", FramesOf(8, 11, 2));
  // 11 is less than the gutter's height and also less than the text needs with its padding, so the
  // result shows that this texture overrides both instead of joining in a maximum.
  Style()->Refresh();
  EXPECT_EQ(Style()->ItemHeight(), 11);

  AddTexture(u"Popup.Textures.Separator", FramesOf(30, 5, 1));
  Style()->Refresh();
  EXPECT_EQ(Style()->SeparatorHeight(), 5);

  // At 144 DPI the textures and the padding scale.
  Style()->SetTargetDPI(144);
  EXPECT_EQ(Style()->TextPadding(), 6);
  // 11 * 144 / 96 is 16.5, which rounds to 17. The gutter's 20 becomes an even 30 and the
  // padding's 4 becomes 6.
  EXPECT_EQ(Style()->ItemHeight(), 17);
  EXPECT_EQ(Style()->ItemGutterWidth(), 30);
}

TEST_F(PopupMenu, MeasureWidthCountsTheArrowTheBoldDefaultAndTheShortCut) {
  UseCollection();
  AddTexture(u"Popup.Textures.Gutter", FramesOf(20, 18, 2));
  Style()->Refresh();
  TZRLBitmapLayer layer(10, 10);
  TCanvas* canvas = layer.Canvas();
  const auto textWidth = [&](std::u16string_view S, bool ABold) {
    // The font is set on the canvas at each call, because MeasureWidth works on the same canvas
    // and may leave another font there. That makes the order of the measurements below irrelevant.
    TFont font;
    Style()->FontSelected()->AssignTo(&font);
    if (ABold) font.SetStyle({fsBold});
    canvas->SetFont(&font);
    return canvas->TextWidth(S);
  };
  // The part of the width that does not depend on the caption: padding on both sides, the gutter,
  // and a square for the submenu arrow whose side is the item height.
  const int32_t fixed = 2 * Style()->TextPadding() + Style()->ItemGutterWidth() + Style()->ItemHeight();
  const int32_t plain = Style()->MeasureWidth(canvas, u"&Open project", 0, false);
  EXPECT_EQ(plain, fixed + textWidth(u"Open project", false)) << "the accelerator mark takes no room";

  const int32_t bold = Style()->MeasureWidth(canvas, u"&Open project", 0, true);
  EXPECT_EQ(bold, fixed + textWidth(u"Open project", true));
  EXPECT_GT(bold, plain);

  // A shortcut adds two spaces and its text; an item with a submenu shows only the arrow, but its
  // width still counts the shortcut (the arrow's room is always there).
  const int32_t withShortCut = Style()->MeasureWidth(canvas, u"&Open project", scCtrl | 'O', false);
  // Subtracting the plain width cancels the fixed part and the caption, so just the shortcut's
  // share is compared. The two spaces and the shortcut text are measured apart and added.
  EXPECT_EQ(withShortCut - plain, textWidth(u"  ", false) + textWidth(u"Ctrl+O", false));
}

// ---- Rows in day and night ----

struct TRowCase {
  const char* What;
  bool Selected;
  bool Default;
  bool Enabled;
};

TEST_F(PopupMenu, RowsTakeTheirColoursFromTheSkinInDayAndNight) {
  // The normal row must come before the default one: it sets plainInk, the amount of ink the bold
  // row is compared with.
  const TRowCase rows[] = {{"normal", false, false, true},
                           {"selected", true, false, true},
                           {"disabled", false, false, false},
                           {"default", false, true, true}};
  for (const int night : {1, 2}) {
    TZRLApplication::SetNightMode(static_cast<uint8_t>(night));
    SCOPED_TRACE(night == 2 ? "night" : "day");
    // The style has to look its colours and fonts up again after the mode changes; the expected
    // colours below are read after this for the same reason.
    Style()->Refresh();
    const auto color = [&](std::u16string_view AID) {
      // Looks in the root collection, where the skin's resources are. The cast and the dereference
      // assume that the skin has a colour of that name. Alpha is forced to 0xFF because the drawn
      // pixels read back opaque.
      auto* resource = static_cast<TZRLResourceColor*>(
          TZRLRootResourceCollection::GetResource(AID, TZRLResourceColor::StaticClass(), nullptr));
      return static_cast<uint32_t>(resource->GetValue()) | 0xFF000000u;
    };
    const uint32_t content = color(u"Common.Colors.Content");
    const uint32_t activity = color(u"Common.Colors.Activity2");
    const uint32_t text = color(u"Common.Colors.Text");
    const uint32_t disabledText = static_cast<uint32_t>(Style()->FontDisabled()->Color()) | 0xFF000000u;
    EXPECT_EQ(content == 0xFFFFFFFFu, night == 1) << "white rows by day only";

    int plainInk = 0;
    for (const TRowCase& row : rows) {
      SCOPED_TRACE(row.What);
      const int32_t height = Style()->ItemHeight();
      TZRLBitmapLayer layer(220, height);
      const TRect r(0, 0, 220, height);
      // The background goes first, since DrawItem puts the text on top of it and smoothed letters
      // blend with what is already there.
      Style()->DrawBackground(layer.Canvas(), r, row.Selected);
      Style()->DrawItem(layer.Canvas(), r, u"Hill", 0, row.Selected, row.Default, row.Enabled, false);
      const uint32_t background = row.Selected ? activity : content;
      // At x = 200 of 220 the row is bare: the short caption ends well before it and there is
      // neither a shortcut nor an arrow, so the pixel shows the background alone.
      EXPECT_EQ(PixelAt(layer, 200, height / 2), background);
      const TRect caption(Style()->ItemGutterWidth(), 0, 120, height);
      // The order of the tests is the precedence of the colours: disabled text first, then white
      // on a selected row, then the normal text colour, which the default row uses too.
      const uint32_t ink = !row.Enabled ? disabledText : row.Selected ? 0xFFFFFFFFu : text;
      EXPECT_TRUE(HasPixelNear(layer, caption, ink));
      const int inked = CountInk(layer, caption, background);
      if (!row.Selected && !row.Default && row.Enabled) plainInk = inked;
      if (row.Default) {
        EXPECT_GT(inked, plainInk) << "the default row is bold";
      }
    }

    // A checked row shows the gutter's check-mark frame.
    TOwned<TZRLMenuItem> checked = MakeOwned<TZRLMenuItem>(nullptr);
    // The item belongs to no menu and has no picture, so the check mark is the one thing that can
    // appear in the gutter.
    checked->SetChecked(true);
    TZRLResourceTexture* gutter = Style()->TextureGutter();
    const TRect gutterRect(0, 0, Style()->ItemGutterWidth(), Style()->ItemHeight());
    TZRLBitmapLayer drawn(gutterRect.Width(), gutterRect.Height());
    Style()->DrawItemImage(drawn.Canvas(), gutterRect, checked.get(), false);
    TZRLBitmapLayer expected(gutterRect.Width(), gutterRect.Height());
    // Frame 2 is the mark of a checked item that is not selected. Drawing it straight into a
    // second layer gives a reference that is then compared pixel by pixel, with no need to know
    // what the skin's picture looks like.
    gutter->Draw(expected.Handle(), zrRectCenter(gutterRect, gutter->FrameWidth(), gutter->FrameHeight()), 2);
    int differing = 0;
    for (int32_t i = 0; i < drawn.ColorCount(); ++i)
      differing += std::memcmp(&drawn.Colors()[i], &expected.Colors()[i], sizeof(TRGBQuad)) != 0 ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // Two empty layers would match as well, so this makes sure that something was drawn.
    EXPECT_GT(CountInk(drawn, gutterRect, 0), 0);
  }
}

// ---- Item images ----

struct TImageCase {
  const char* What;
  // Runs after the item has joined the menu. The setters that touch a glyph may be used just where
  // Platform is false.
  std::function<void(TMenuItem* AItem)> Setup;
  bool Platform;      // a platform item, not one of the library's
  uint32_t Expected;  // the colour at the gutter's centre; 0 for nothing
};

// Each source of a picture has a colour of its own, so the one pixel in the middle of the gutter
// tells which of them was drawn. None of these colours equals a test frame's colour.
constexpr uint32_t kGlyphColor = 0xFF0000FF;
constexpr uint32_t kBitmapColor = 0xFFFF0000;
constexpr uint32_t kListColor = 0xFF00FF00;

TEST_F(PopupMenu, DrawItemImageShowsTheCheckMarkElseTheGlyphElseTheBitmapElseTheList) {
  UseCollection();
  // With ten frames the gutter brings its own marks: 2 for checked, 4 for a checked radio item, 6
  // for an unchecked auto-check item and 8 for an unchecked radio item.
  AddTexture(u"Popup.Textures.Gutter", FramesOf(24, 24, 10));
  Style()->Refresh();
  TOwned<TImageList> images = MakeOwned<TImageList>(nullptr);
  images->SetSize(16, 16);
  {
    TBitmap strip(16, 16);
    strip.SetPixelFormat(pf32bit);
    strip.Canvas()->Brush()->SetColor(TColor(0x00FF00));
    strip.Canvas()->FillRect(TRect(0, 0, 16, 16));
    // The strip is gone at the end of this block while the list is still drawn from below, so the
    // list has to hold a copy of the pixels.
    images->Add(&strip);
  }
  FMenu->SetImages(images.get());

  const auto glyph = [](TMenuItem* AItem) {
    // The cast is valid for the library's items alone, so the cases with a platform item leave the
    // glyph out.
    static_cast<TZRLMenuItem*>(AItem)->Glyph()->ImageSet()->Add(PictureOf(12, 12, TRGBQuad{255, 0, 0, 255}));
  };
  const auto bitmap = [](TMenuItem* AItem) {
    TBitmap picture(10, 10);
    // TColor keeps red in its lowest byte, so 0x0000FF is red here and reads back from the layer
    // as 0xFFFF0000, which is kBitmapColor.
    picture.Canvas()->Brush()->SetColor(TColor(0x0000FF));
    picture.Canvas()->FillRect(TRect(0, 0, 10, 10));
    AItem->SetBitmap(&picture);
  };
  const auto index = [](TMenuItem* AItem) { AItem->SetImageIndex(0); };
  // The cases set several sources at once and expect the strongest, so a change in the order of
  // precedence shows up. An item that has neither a check state nor a picture leaves the gutter
  // empty.
  const TImageCase cases[] = {
      {"checked, with a glyph and an image", [&](TMenuItem* I) { I->SetChecked(true); glyph(I); index(I); }, false,
       ItemFrameColor(2)},
      {"auto-check, unchecked", [&](TMenuItem* I) { I->SetAutoCheck(true); index(I); }, false, ItemFrameColor(6)},
      {"radio, checked", [&](TMenuItem* I) { I->SetRadioItem(true); I->SetChecked(true); }, false, ItemFrameColor(4)},
      {"radio, unchecked", [&](TMenuItem* I) { I->SetRadioItem(true); }, false, ItemFrameColor(8)},
      {"platform item, checked", [&](TMenuItem* I) { I->SetChecked(true); index(I); }, true, ItemFrameColor(2)},
      {"glyph, bitmap and image", [&](TMenuItem* I) { glyph(I); bitmap(I); index(I); }, false, kGlyphColor},
      {"bitmap and image", [&](TMenuItem* I) { bitmap(I); index(I); }, false, kBitmapColor},
      {"platform item, bitmap", [&](TMenuItem* I) { bitmap(I); index(I); }, true, kBitmapColor},
      {"image only", index, false, kListColor},
      {"image only, platform item", index, true, kListColor},
      {"an index past the list", [](TMenuItem* I) { I->SetImageIndex(5); }, false, 0},
      {"nothing", [](TMenuItem*) {}, false, 0},
  };
  for (const TImageCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Both branches end with an item that hangs in the menu, where it can reach the menu's image
    // list. A platform item is made by hand, because the menu itself would make one of the
    // library's.
    TMenuItem* item = c.Platform ? MakeOwned<TMenuItem>(FMenu->Items()).release() : AddItem(FMenu->Items(), u"x");
    if (c.Platform) FMenu->Items()->Add(item);
    c.Setup(item);
    TZRLBitmapLayer layer(40, 24);
    // The gutter covers the left 24 of 40 pixels. Its centre (12, 12) lies inside each picture:
    // the 10 x 10 bitmap, the smallest, covers 7 to 16. The pixel at x = 30 lies outside the
    // gutter.
    const TRect gutter(0, 0, 24, 24);
    Style()->DrawItemImage(layer.Canvas(), gutter, item, false);
    EXPECT_EQ(PixelAt(layer, 12, 12), c.Expected);
    EXPECT_EQ(PixelAt(layer, 30, 12), 0u) << "nothing outside the gutter";
    // Removes the item again, so that the next case starts with an empty menu.
    Free(item);
  }
}

TEST_F(PopupMenu, PicturesOfTheLibrarysImageListScaleWithTheStyle) {
  TOwned<TZRLImageList> images = MakeOwned<TZRLImageList>(nullptr);
  images->SetSize(16);
  TBitmap strip(16, 16);
  strip.SetPixelFormat(pf32bit);
  strip.Canvas()->Brush()->SetColor(TColor(0x00FF00));
  strip.Canvas()->FillRect(TRect(0, 0, 16, 16));
  images->AddBitmap(&strip);
  FMenu->SetImages(images.get());
  TZRLMenuItem* item = AddItem(FMenu->Items(), u"Pictured");
  item->SetImageIndex(0);

  struct TCase {
    int32_t DPI;
    int32_t Side;  // of the picture as drawn, centred in the 40 x 40 gutter
  };
  for (const TCase& c : {TCase{96, 16}, TCase{144, 24}, TCase{192, 32}}) {
    SCOPED_TRACE(c.DPI);
    Style()->SetTargetDPI(c.DPI);
    TZRLBitmapLayer layer(40, 40);
    Style()->DrawItemImage(layer.Canvas(), TRect(0, 0, 40, 40), item, false);
    // The edges of the centred picture: at 144 DPI the side is 24, so it runs from (40 - 24) / 2 =
    // 8 to 31. The probes keep two pixels away from the edges on either side, where scaling may
    // blend colours.
    const int32_t first = (40 - c.Side) / 2;
    const int32_t last = first + c.Side - 1;
    EXPECT_EQ(PixelAt(layer, first + 2, first + 2), kListColor);
    EXPECT_EQ(PixelAt(layer, last - 2, last - 2), kListColor);
    EXPECT_EQ(PixelAt(layer, first - 2, first - 2), 0u);
    EXPECT_EQ(PixelAt(layer, last + 2, last + 2), 0u);
  }
  // A disabled item's picture is grey, no longer green.
  item->SetEnabled(false);
  TZRLBitmapLayer layer(40, 40);
  Style()->DrawItemImage(layer.Canvas(), TRect(0, 0, 40, 40), item, false);
  // The style is still at 192 DPI from the last round, so the picture covers 4 to 35 and this
  // point lies within it. Requiring a pixel other than 0 keeps an empty gutter from passing as
  // grey.
  const uint32_t grey = PixelAt(layer, 20, 20);
  EXPECT_NE(grey, 0u);
  EXPECT_EQ(grey >> 16 & 0xFF, grey >> 8 & 0xFF);
  // The image list is local to this test while the menu lives until TearDown, so the menu gives it
  // up first.
  FMenu->SetImages(nullptr);
}

TEST_F(PopupMenu, CheckMarksFromTheButtonsBesideATwoFrameGutterElseFromTheGutter) {
  UseCollection();
  // Both button textures colour a frame number alike, so the expected values below name the frame
  // number, whichever of the two textures was used.
  AddTexture(u"Buttons.Textures.CheckBox", FramesOf(14, 14, 15));
  AddTexture(u"Buttons.Textures.RadioBox", FramesOf(12, 12, 10));
  struct TCase {
    int32_t GutterFrames;
    bool Checked;
    bool Radio;
    bool Selected;
    uint32_t Expected;  // at the gutter's centre; 0 for nothing
  };
  // Beside a two-frame gutter the marks start at 0 unchecked and 5 checked. A ten-frame gutter has
  // 2 checked, 4 checked radio, 6 unchecked and 8 unchecked radio. A selected row adds one: an
  // unchecked radio item gives 8 + 1 = 9. The nine-frame gutter ends at 8, so there nothing is
  // drawn, just as frame 7 is absent from the seven-frame one.
  const TCase cases[] = {
      {2, true, false, false, ItemFrameColor(5)},  {2, true, false, true, ItemFrameColor(6)},
      {2, false, false, false, ItemFrameColor(0)}, {2, false, false, true, ItemFrameColor(1)},
      {2, true, true, false, ItemFrameColor(5)},   {2, false, true, true, ItemFrameColor(1)},
      {10, true, false, true, ItemFrameColor(3)},  {10, false, false, false, ItemFrameColor(6)},
      {10, true, true, false, ItemFrameColor(4)},  {10, false, true, true, ItemFrameColor(9)},
      // A frame the gutter does not have draws nothing.
      {7, false, false, true, 0},              {9, false, true, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.GutterFrames << " frames, checked " << c.Checked << ", radio " << c.Radio
                                    << ", selected " << c.Selected);
    // The gutter is added anew under the same name for each case, and the Refresh that follows
    // makes the style pick up the new frame count.
    AddTexture(u"Popup.Textures.Gutter", FramesOf(24, 24, c.GutterFrames));
    Style()->Refresh();
    TOwned<TZRLMenuItem> item = MakeOwned<TZRLMenuItem>(nullptr);
    item->SetRadioItem(c.Radio);
    // Without this an unchecked item that is not a radio item would show no mark, and the
    // unchecked cases would have nothing to look at.
    item->SetAutoCheck(true);
    item->SetChecked(c.Checked);
    TZRLBitmapLayer layer(24, 24);
    Style()->DrawItemImage(layer.Canvas(), TRect(0, 0, 24, 24), item.get(), c.Selected);
    EXPECT_EQ(PixelAt(layer, 12, 12), c.Expected);
  }
}

TEST_F(PopupMenu, TheButtonsCheckMarkIsDrawnAtTheStylesDPIAndTheSharedTextureStaysAsItWas) {
  UseCollection();
  AddTexture(u"Popup.Textures.Gutter", FramesOf(20, 20, 2));
  TZRLResourceTexture* checkBox = AddTexture(u"Buttons.Textures.CheckBox", FramesOf(10, 10, 15));
  Style()->Refresh();
  Style()->SetTargetDPI(192);
  // The listener joins after the texture is set up, so Calls counts just what drawing the item
  // sets off.
  const IRef<TCountingListener> listener = MakeCounted<TCountingListener, TCountingListener>();
  checkBox->ListenerAdd(IRef<IZRLResourceChangeListener>(listener));

  TOwned<TZRLMenuItem> item = MakeOwned<TZRLMenuItem>(nullptr);
  item->SetChecked(true);
  TZRLBitmapLayer layer(40, 40);
  Style()->DrawItemImage(layer.Canvas(), TRect(0, 0, 40, 40), item.get(), false);
  // 10 x 10 at 96 is 20 x 20 at 192, centred in the 40 x 40 gutter.
  EXPECT_EQ(PixelAt(layer, 10, 10), ItemFrameColor(5));
  EXPECT_EQ(PixelAt(layer, 29, 29), ItemFrameColor(5));
  EXPECT_EQ(PixelAt(layer, 9, 9), 0u);
  EXPECT_EQ(PixelAt(layer, 30, 30), 0u);
  // The mark above was drawn at twice the size, yet the texture reports its old DPI and frame
  // size. Others share it, so a lasting change would alter how they draw.
  EXPECT_EQ(checkBox->TargetDPI(), 96);
  EXPECT_EQ(checkBox->FrameSize(), TSize(10, 10));
  EXPECT_EQ(listener->Calls, 0) << "the visit changes nothing anyone hears of";
  checkBox->ListenerRemove(listener.get());
}

// ---- Captions ----

TEST_F(PopupMenu, FormattedCaptionsDrawTheirTagsAsFormattingOnlyWhenAllowed) {
  // The test collection is empty and no background is drawn, so the layers start at 0 and any
  // other pixel is text.
  UseCollection();
  const auto draw = [&](bool AAllow, TZRLBitmapLayer& ALayer) {
    Style()->SetAllowTextFormatting(AAllow);
    Style()->DrawItem(ALayer.Canvas(), ALayer.ClientRect(), u"[COLOR=Red]Hill[/COLOR]", 0, false, false, true, false);
  };
  TZRLBitmapLayer formatted(200, 24);
  draw(true, formatted);
  TZRLBitmapLayer plain(200, 24);
  draw(false, plain);
  // The tolerance is wider than usual because thin coloured letters are blended at their edges. In
  // the plain version the word Red is part of the text and must not colour anything.
  EXPECT_TRUE(HasPixelNear(formatted, formatted.ClientRect(), 0xFFFF0000, 40));
  EXPECT_FALSE(HasPixelNear(plain, plain.ClientRect(), 0xFFFF0000, 40));
  // As text, the tags take room of their own.
  EXPECT_GT(CountInk(plain, plain.ClientRect(), 0), 2 * CountInk(formatted, formatted.ClientRect(), 0));

  // The option travels with the style and a reset clears it.
  TOwned<TZRLPopupMenuStyle> copy = MakeOwned<TZRLPopupMenuStyle>(nullptr);
  // The last draw call switched the option off, so it is set again; otherwise the copy could not
  // be told from a new style.
  Style()->SetAllowTextFormatting(true);
  copy->Assign(Style());
  EXPECT_TRUE(copy->AllowTextFormatting());
  copy->Reset();
  EXPECT_FALSE(copy->AllowTextFormatting());
}

TEST_F(PopupMenu, WhateverACaptionHoldsMeasuringAndDrawingARowNeverRaise) {
  // Formatting is on, so the captions go through the tag parser. They hold unclosed and stray
  // tags, a bad colour, bare accelerator marks, line breaks, an empty text and surrogates without
  // their partner.
  Style()->SetAllowTextFormatting(true);
  const UnicodeString captions[] = {u"[B",  u"[/B]]]", u"[COLOR=]x[/COLOR", u"[URL=[URL=]]&", u"[[[[", u"&", u"&&&",
                                     u"[BACKCOLOR=zz]\n\n", u"", UnicodeString{char16_t(0xD800), u' ', char16_t(0xDFFF)},
                                     u"[I][U][S][B]x"};
  TZRLBitmapLayer layer(120, 24);
  for (const UnicodeString& caption : captions) {
    SCOPED_TRACE(UTF8Encode(caption));
    // A raise fails the test under the caption's trace. The first pass uses a normal row with a
    // shortcut and a submenu arrow; the last call squeezes the text into a rectangle three pixels
    // wide, which leaves next to no room for it.
    EXPECT_NO_THROW({
      Style()->MeasureWidth(layer.Canvas(), caption, scCtrl | 'K', true);
      Style()->DrawBackground(layer.Canvas(), layer.ClientRect(), true);
      Style()->DrawItem(layer.Canvas(), layer.ClientRect(), caption, scCtrl | 'K', true, true, false, true);
      Style()->DrawItem(layer.Canvas(), TRect(0, 0, 3, 24), caption, 0, false, false, true, false);
    });
  }
}

TEST_F(PopupMenu, AnItemShowsTheSubmenuArrowInPlaceOfItsShortCut) {
  UseCollection();
  // The arrow fills the square at the right end of the text area; the shortcut lies right-aligned
  // in the same place, so only the arrow's pixels tell them apart.
  const auto draw = [&](bool ASubItems, TShortCut AShortCut) {
    // Held by pointer so that the three layers outlive the lambda and can be compared byte by
    // byte.
    auto layer = std::make_unique<TZRLBitmapLayer>(200, 24);
    Style()->DrawItem(layer->Canvas(), layer->ClientRect(), u"", AShortCut, false, false, true, ASubItems);
    return layer;
  };
  const auto arrowAndShortCut = draw(true, scCtrl | 'W');
  const auto arrowOnly = draw(true, 0);
  const auto shortCutOnly = draw(false, scCtrl | 'W');
  const int32_t pixels = arrowOnly->ColorCount();
  EXPECT_EQ(std::memcmp(arrowAndShortCut->Colors(), arrowOnly->Colors(), sizeof(TRGBQuad) * pixels), 0);
  EXPECT_NE(std::memcmp(shortCutOnly->Colors(), arrowOnly->Colors(), sizeof(TRGBQuad) * pixels), 0);
  // Shows that the shortcut by itself does leave ink in the right half, so the equality above
  // means it was suppressed and not merely invisible.
  EXPECT_GT(CountInk(*shortCutOnly, TRect(100, 0, 200, 24), 0), 0);
}

// ---- Border and separator ----

TEST_F(PopupMenu, TheBorderIsTheFirstColourAloneWhenTheSecondIsEmpty) {
  UseCollection();
  FCollection->Add<TZRLResourceColor>(u"Popup.Colors.Border1")->SetValue(TAlphaColor{0xFFFF0000});
  auto* second = FCollection->Add<TZRLResourceColor>(u"Popup.Colors.Border2");
  second->SetValue(TAlphaColor{0xFF0000FF});
  Style()->Refresh();
  // With two colours the outermost pixels take the first (red) and the inside takes the second
  // (blue), so one probe at the edge and one in the middle tell them apart.
  TZRLBitmapLayer framed(20, 20);
  Style()->DrawBorder(framed.Canvas(), framed.ClientRect());
  EXPECT_EQ(PixelAt(framed, 0, 10), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(framed, 10, 10), 0xFF0000FFu);

  // With no second colour the first fills the whole rectangle, middle included. The Refresh after
  // it makes the style read the changed value.
  second->SetValue(TAlphaColorHelper::None);
  Style()->Refresh();
  TZRLBitmapLayer filled(20, 20);
  Style()->DrawBorder(filled.Canvas(), filled.ClientRect());
  EXPECT_EQ(PixelAt(filled, 0, 10), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(filled, 10, 10), 0xFFFF0000u);

  // Rounded corners leave the corner pixels alone.
  FCollection->Add<TZRLResourceInteger>(u"Popup.Margins.CornerRadius")->SetValue(4);
  Style()->Refresh();
  TZRLBitmapLayer rounded(20, 20);
  Style()->DrawBorder(rounded.Canvas(), rounded.ClientRect());
  // The layer starts empty, so 0 means that the corner was not painted. The second colour is still
  // empty, hence the red middle.
  EXPECT_EQ(PixelAt(rounded, 0, 0), 0u);
  EXPECT_EQ(PixelAt(rounded, 10, 10), 0xFFFF0000u);
}

TEST_F(PopupMenu, TheSeparatorLinesUpWithTheScaledGutter) {
  UseCollection();
  FCollection->Add<TZRLResourceColor>(u"Popup.Colors.Item")->SetValue(TAlphaColor{0xFFFFFFFF});
  AddTexture(u"Popup.Textures.Gutter", FramesOf(20, 20, 2));
  // The separator's first 20 pixels are its gutter part (blue, kept at its size by the margin),
  // the rest its line (red).
  std::vector<TRGBQuad> pixels(40 * 2, TRGBQuad{0, 0, 255, 255});
  // Row y starts at index y * 40, and the first 20 pixels of both rows turn blue. In TRGBQuad the
  // first field is blue, so {255, 0, 0, 255} reads back as 0xFF0000FF.
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 20; ++x) pixels[static_cast<size_t>(y * 40 + x)] = TRGBQuad{255, 0, 0, 255};
  TOwned<TZRLSkinImageSetItem> picture = MakeOwned<TZRLSkinImageSetItem>(96);
  picture->LoadFromBits(pixels.data(), 40, 2);
  // The left margin of 20 keeps the blue part from being stretched with the line when 40 pixels
  // are spread over 200.
  picture->SetMargins(TRect(20, 0, 0, 0));
  AddTexture(u"Popup.Textures.Separator", std::move(picture));
  Style()->Refresh();

  for (const int32_t dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    Style()->SetTargetDPI(dpi);
    // 20 at 96 DPI and 30 at 144. The blue part of the separator has to end at exactly this width,
    // so pixel 29 is blue and pixel 30 red at 144; a margin left unscaled would end too early.
    const int32_t gutter = Style()->ItemGutterWidth();
    EXPECT_EQ(gutter, 20 * dpi / 96);
    TZRLBitmapLayer layer(200, Style()->SeparatorHeight());
    Style()->DrawSeparator(layer.Canvas(), layer.ClientRect());
    EXPECT_EQ(PixelAt(layer, gutter - 1, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(layer, gutter, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(layer, 199, layer.Height() - 1), 0xFFFF0000u);
  }
}

TEST_F(PopupMenu, ScrollButtonsPointUpOrDownInTheFontColour) {
  UseCollection();
  FCollection->Add<TZRLResourceFont>(u"Popup.Fonts.Default")->SetColor(TAlphaColor{0xFF00FF00});
  Style()->Refresh();
  TZRLBitmapLayer up(20, 20);
  Style()->DrawScrollButton(up.Canvas(), up.ClientRect(), true, true);
  TZRLBitmapLayer down(20, 20);
  Style()->DrawScrollButton(down.Canvas(), down.ClientRect(), false, true);
  // Returns the first painted row from the top with the colour found there. An empty layer gives
  // -1 and colour 0, which the colour checks below reject.
  const auto firstInkRow = [](TZRLBitmapLayer& ALayer) {
    for (int32_t y = 0; y < ALayer.Height(); ++y)
      for (int32_t x = 0; x < ALayer.Width(); ++x)
        if (PixelAt(ALayer, x, y) != 0) return std::pair(y, PixelAt(ALayer, x, y));
    return std::pair(-1, 0u);
  };
  const auto [upTop, upColor] = firstInkRow(up);
  const auto [downTop, downColor] = firstInkRow(down);
  EXPECT_EQ(upColor, 0xFF00FF00u);
  EXPECT_EQ(downColor, 0xFF00FF00u);
  // The tip of the up arrow is one pixel wide, the down arrow's top is its widest line.
  const auto inkIn = [](TZRLBitmapLayer& ALayer, int32_t Y) { return CountInk(ALayer, TRect(0, Y, 20, Y + 1), 0); };
  // Comparing the widths of the topmost lines tells the direction without relying on the arrows'
  // exact size or place.
  EXPECT_LT(inkIn(up, upTop), inkIn(down, downTop));
}

// ---- Scale ----

TEST_F(PopupMenu, AnItemsScaleFactorIsItsRootMenusAtAnyDepth) {
  // Three levels deep, so the factor has to be found by going up through the parents. The
  // comparison is between pointers: item and menu share one object, and a later change reaches
  // both.
  TZRLMenuItem* deep = AddItem(AddItem(AddItem(FMenu->Items(), u"One"), u"Two"), u"Three");
  FMenu->GetScaleFactor()->Assign(3, 2);
  EXPECT_EQ(deep->GetScaleFactor(), FMenu->GetScaleFactor());
  EXPECT_EQ(Style()->TargetDPI(), 144) << "the style follows the menu's factor";

  // Out of any menu, an item scales as the screen does.
  TOwned<TZRLMenuItem> loose = MakeOwned<TZRLMenuItem>(nullptr);
  EXPECT_EQ(loose->GetScaleFactor(), zrSystemScaleFactor());
}

// ---- Popping up ----

TEST_F(PopupMenu, PreparePopupRunsOnPopupTakesTheScaleAndUpdatesTheActionsBeforeTheWindow) {
  TOwned<TScaledComponent> owner = MakeOwned<TScaledComponent>(nullptr);
  // Three sources with different results: the owner's 5/4 gives 120 DPI, the control's 2/1 gives
  // 192, and the backend's own DPI is used further down. The number in the log therefore names the
  // source.
  owner->GetScaleFactor()->Assign(5, 4);
  TOwned<TZRLPopupMenu> menu = MakeOwned<TZRLPopupMenu>(owner.get());
  TOwned<TScaledComponent> control = MakeOwned<TScaledComponent>(nullptr);
  control->GetScaleFactor()->Assign(2, 1);
  TOwned<TAction> action = MakeOwned<TAction>(nullptr);
  // The caption changes in the update handler, and the loop below expects the new text, so the
  // actions must be updated before a window lays out the items.
  action->OnUpdate = TNotifyEvent::FromCallable([&](TObject*) {
    FLog.push_back("update");
    action->SetCaption(u"Updated");
  });
  TMenuItem* top = zrMenuAddItem(menu->Items(), u"Top", 0, TNotifyEvent());
  top->SetAction(action.get());
  menu->OnPopup = TNotifyEvent::FromCallable([&](TObject*) { FLog.push_back("popup"); });
  FakeWindows([&](TMenuItem* AItems, const TRect& ARect) {
    FLog.push_back("loop at " + std::to_string(zrGetTargetDPI(menu->GetScaleFactor())) + " DPI, point " +
                   std::to_string(menu->PopupPoint().X) + "," + std::to_string(menu->PopupPoint().Y));
    EXPECT_EQ(AItems, menu->Items());
    // A popup at a point passes an empty rectangle, with both corners at that point.
    EXPECT_EQ(ARect, TRect(30, 40, 30, 40));
    EXPECT_EQ(AItems->Items(0)->Caption(), u"Updated");
  });

  // The control's factor first, else the owner's, else the DPI at the popup point.
  menu->SetPopupComponent(control.get());
  menu->Popup(30, 40);
  EXPECT_EQ(FLog, (TLog{"popup", "update", "window made", "loop at 192 DPI, point 30,40", "window freed"}));
  EXPECT_EQ(menu->Style()->TargetDPI(), 192);

  FLog.clear();
  menu->SetPopupComponent(nullptr);
  menu->Popup(TPoint(30, 40));
  // Entry 3 is the loop's line, after popup, update and window made. With the control gone the
  // owner's factor counts: 96 * 5 / 4 = 120.
  EXPECT_EQ(FLog.at(3), "loop at 120 DPI, point 30,40");

  FLog.clear();
  // This menu has neither an owner nor a popup component, which leaves the DPI at the popup point.
  TOwned<TZRLPopupMenu> alone = MakeOwned<TZRLPopupMenu>(nullptr);
  FBackend->SetDPI(144);
  Pump();  // the window system's news arrives through the loop
  alone->PreparePopup();
  EXPECT_EQ(zrGetTargetDPI(alone->GetScaleFactor()), 144);
  // Without AutoScale the factor stays.
  alone->SetAutoScale(false);
  FBackend->SetDPI(96);
  Pump();
  alone->PreparePopup();
  EXPECT_EQ(zrGetTargetDPI(alone->GetScaleFactor()), 144);
  // Locals go in reverse order, which would free the action and the control before the menu that
  // refers to them, so the menu is freed by hand first.
  menu.reset();
}

TEST_F(PopupMenu, WithoutWindowsAPopupPreparesTheMenuAndReturns) {
  FMenu->OnPopup = TNotifyEvent::FromCallable([&](TObject*) { FLog.push_back("popup"); });
  TZRLPopupMenu::SetPopupWindowFactory(nullptr);
  FMenu->PopupUnderControl(TRect(10, 10, 50, 30));
  EXPECT_EQ(FLog, TLog{"popup"});
  EXPECT_EQ(FMenu->PopupPoint(), TPoint(10, 30)) << "the control rectangle's bottom-left corner";
  EXPECT_FALSE(FMenu->IsShown());
}

TEST_F(PopupMenu, APopupWhileTheMenuIsShownDoesNothing) {
  FMenu->OnPopup = TNotifyEvent::FromCallable([&](TObject*) { FLog.push_back("popup"); });
  // Both nested calls come while the menu is shown and must return without a trace: the log holds
  // one popup and one window made.
  FakeWindows([&](TMenuItem*, const TRect&) {
    EXPECT_TRUE(FMenu->IsShown());
    EXPECT_NE(FMenu->PopupWindow(), nullptr);
    FMenu->PopupUnderControl(TRect(0, 0, 10, 10));
    FMenu->Popup(5, 5);
    FLog.push_back("loop");
  });
  // The outer popup starts through the interface and the inner ones through the class, so both
  // ways in meet the same guard.
  const IRef<IZRLPopup> popup = Supports<IZRLPopup>(FMenu.get());
  ASSERT_TRUE(popup);
  popup->PopupUnderControl(TRect(0, 0, 10, 10));
  EXPECT_EQ(FLog, (TLog{"popup", "window made", "loop", "window freed"}));
  EXPECT_FALSE(FMenu->IsShown());
  EXPECT_EQ(FMenu->PopupWindow(), nullptr);
}

TEST_F(PopupMenu, ALoopThatRaisesStillFreesTheWindow) {
  FakeWindows([](TMenuItem*, const TRect&) { throw EAbort(u"loop failed"); });
  ExpectRaises<EAbort>([&] { FMenu->Popup(1, 1); }, u"loop failed");
  EXPECT_EQ(FLog, (TLog{"window made", "window freed"}));
  // Were the menu still marked as shown after the exception, the next popup would be taken for a
  // nested one and do nothing.
  EXPECT_FALSE(FMenu->IsShown());
  // It shows again.
  FLog.clear();
  FakeWindows([&](TMenuItem*, const TRect&) { FLog.push_back("loop"); });
  FMenu->Popup(1, 1);
  EXPECT_EQ(FLog, (TLog{"window made", "loop", "window freed"}));
}

TEST_F(PopupMenu, AMenuFreedDuringItsLoopLeavesTheWindowFreedAndNothingBehind) {
  // Released from its owner because the loop frees the menu itself. When the loop returns, Popup
  // is still running on an object that is gone, so it may not touch the menu's fields, yet it must
  // still free the window.
  TZRLPopupMenu* menu = MakeOwned<TZRLPopupMenu>(nullptr).release();
  FakeWindows([&](TMenuItem*, const TRect&) { Free(menu); });
  menu->Popup(1, 1);
  EXPECT_EQ(FLog, (TLog{"window made", "window freed"}));
}

TEST_F(PopupMenu, AChosenItemRunsFromTheQueueAfterThePopupReturns) {
  TMenuItem* item = zrMenuAddItem(FMenu->Items(), u"Run", 0,
                                  TNotifyEvent::FromCallable([&](TObject*) { FLog.push_back("clicked"); }));
  FakeWindows([&](TMenuItem*, const TRect&) {
    // ExecuteItem just queues the click. The entry closed comes right after it in the loop, and
    // clicked appears after returned, once Pump has run the queue; a click handler may therefore
    // open windows or free the menu without a popup still under way.
    FMenu->ExecuteItem(item);
    FLog.push_back("closed");
  });
  FMenu->Popup(1, 1);
  FLog.push_back("returned");
  Pump();
  EXPECT_EQ(FLog, (TLog{"window made", "closed", "window freed", "returned", "clicked"}));
}

TEST_F(PopupMenu, ItemsMadeThroughTheMenuAreTheLibrarys) {
  TOwned<TMenuItem> item = FMenu->CreateMenuItem(nullptr);
  EXPECT_TRUE(Is<TZRLMenuItem>(item.get()));
  EXPECT_TRUE(Supports<IZRLMenuShowHandler>(FMenu.get()));
}

// ---- Link items ----

TEST_F(PopupMenu, ALinkToAPopupMenuExpandsItsItemsAfterTellingThemTheyShow) {
  TOwned<TZRLPopupMenu> linked = MakeOwned<TZRLPopupMenu>(nullptr);
  TZRLMenuItem* first = AddItem(linked->Items(), u"First");
  first->OnShow = TNotifyEvent::FromCallable([&](TObject*) { FLog.push_back("show First"); });
  AddItem(linked->Items(), u"-");
  TZRLMenuItem* last = AddItem(linked->Items(), u"Last");
  TZRLMenuItemLink* link = AddLink(FMenu->Items(), linked.get());

  std::vector<TMenuItem*> passed;
  const auto collect = [&](TMenuItem* AItem) {
    FLog.push_back("item " + UTF8Encode(AItem->Caption()));
    passed.push_back(AItem);
  };
  // The show handlers run before the first item is passed on, so a handler can still change what
  // is listed. Of the three items just First has a handler, hence the single show entry.
  link->EnumItems(collect);
  EXPECT_EQ(FLog, (TLog{"show First", "item First", "item -", "item Last"}));
  EXPECT_TRUE(link->HasVisibleItems());

  // Only separators or hidden items: nothing to show.
  first->SetVisible(false);
  // What stays visible in the linked menu is the separator, and that does not count as something
  // to show.
  last->SetVisible(false);
  EXPECT_FALSE(link->HasVisibleItems());

  // A disabled link adds nothing; in a submenu it opens one, and as a plain item it is one.
  FLog.clear();
  link->SetEnabled(false);
  link->EnumItems(collect);
  EXPECT_TRUE(FLog.empty());
  link->SetExpandMode(lemExpandInSubMenu);
  EXPECT_TRUE(zrMenuItemHasSubItems(link));
  link->SetExpandMode(lemNoExpand);
  EXPECT_FALSE(zrMenuItemHasSubItems(link));

  // A link to an item stands for that item and its visibility.
  link->SetEnabled(true);
  link->SetLink(last);
  FLog.clear();
  link->EnumItems(collect);
  // The item is still hidden, yet EnumItems passes it on; visibility is answered by
  // HasVisibleItems alone, so the receiver has to look at it for itself.
  EXPECT_EQ(FLog, TLog{"item Last"});
  EXPECT_FALSE(link->HasVisibleItems());
  last->SetVisible(true);
  EXPECT_TRUE(link->HasVisibleItems());
}

TEST_F(PopupMenu, ALinkToAFreedMenuShowsNothing) {
  TZRLPopupMenu* linked = MakeOwned<TZRLPopupMenu>(nullptr).release();
  AddItem(linked->Items(), u"Gone");
  TZRLMenuItemLink* link = AddLink(FMenu->Items(), linked);
  link->OnShow = TNotifyEvent::FromCallable([&](TObject*) { FLog.push_back("link shown"); });
  // The link hears of its target's end and clears its pointer. After that it lists nothing, but
  // its own show handler still runs.
  Free(linked);
  EXPECT_EQ(link->Link(), nullptr);
  EXPECT_FALSE(link->HasVisibleItems());
  link->EnumItems([&](TMenuItem*) { FLog.push_back("item"); });
  link->DoShow();
  EXPECT_EQ(FLog, TLog{"link shown"});
  // The link item may go first too.
  TOwned<TZRLPopupMenu> other = MakeOwned<TZRLPopupMenu>(nullptr);
  link->SetLink(other.get());
  // The opposite order: the link goes while its target lives. The target is freed at the end of
  // the test and must not reach for the dead link then.
  Free(link);
  EXPECT_EQ(FMenu->Items()->Count(), 0);
}

TEST_F(PopupMenu, TheLinkedMenuPopsUpForTheRootMenusControlForTheShowCallOnly) {
  TOwned<TZRLPopupMenu> linked = MakeOwned<TZRLPopupMenu>(nullptr);
  // A plain pointer, because the last round frees the control from within the popup handler.
  TComponent* control = MakeOwned<TScaledComponent>(nullptr).release();
  static_cast<TScaledComponent*>(control)->GetScaleFactor()->Assign(2, 1);
  FMenu->SetPopupComponent(control);
  TZRLMenuItem* sub = AddItem(FMenu->Items(), u"Sub");
  TZRLMenuItemLink* link = AddLink(sub, linked.get());
  link->OnShow = TNotifyEvent::FromCallable([&](TObject*) { FLog.push_back("link shown"); });

  // The handler below captures this by reference, so changing it picks the behaviour of the next
  // show call without installing another handler.
  enum { kNormal, kRaise, kFreeControl } mode = kNormal;
  linked->OnPopup = TNotifyEvent::FromCallable([&](TObject*) {
    FLog.push_back(linked->PopupComponent() == control ? "prepared for the control" : "prepared for nothing");
    if (mode == kRaise) throw EAbort(u"show failed");
    if (mode == kFreeControl) Free(control);
  });
  // Showing the submenu lends the root menu's control to the linked menu, prepares that menu, and
  // runs the link's own handler last. The link sits one level down, so the control is found
  // through the root menu.
  zrMenuNotifyShow(sub);
  EXPECT_EQ(FLog, (TLog{"prepared for the control", "link shown"}));
  EXPECT_EQ(zrGetTargetDPI(linked->GetScaleFactor()), 192) << "prepared at the control's scale";
  EXPECT_EQ(linked->PopupComponent(), nullptr);

  mode = kRaise;
  ExpectRaises<EAbort>([&] { link->DoShow(); }, u"show failed");
  // The loan ends on an exception too; otherwise the linked menu would keep a control that is not
  // its own.
  EXPECT_EQ(linked->PopupComponent(), nullptr);

  FLog.clear();
  mode = kFreeControl;
  link->DoShow();
  EXPECT_EQ(FLog, (TLog{"prepared for the control", "link shown"}));
  EXPECT_EQ(linked->PopupComponent(), nullptr);
  // The control died in the middle of the call, so neither menu may be left holding its pointer
  // once the loan is over.
  EXPECT_EQ(FMenu->PopupComponent(), nullptr);
}

TEST_F(PopupMenu, ALinkThatLeadsBackToItsOwnMenuExpandsOnce) {
  TZRLMenuItemLink* link = AddLink(FMenu->Items(), FMenu.get());
  AddItem(FMenu->Items(), u"Plain");
  int passed = 0;
  // A std::function, because the lambda calls itself by name.
  std::function<void(TMenuItem*)> expand = [&](TMenuItem* AItem) {
    ++passed;
    // Expanding in place, as the menu windows do, meets the link again.
    if (const IRef<IZRLMenuItemLink> nested = Supports<IZRLMenuItemLink>(AItem)) nested->EnumItems(expand);
  };
  link->EnumItems(expand);
  // The two are the link itself and Plain. The nested call finds the link already being listed and
  // passes nothing on; without that stop the recursion would not end.
  EXPECT_EQ(passed, 2);
  link->DoShow();  // its show handler is its own menu's, which holds it
}

// ---- Options ----

TEST_F(PopupMenu, AssigningOptionsCopiesBothAndRefusesAnythingElse) {
  struct TCase {
    bool Close;
    TZRLPopupMenuScrollMode Mode;
  };
  // The first case differs from the defaults in both values and the last one returns to them, so a
  // copy that skipped default values would fail.
  for (const TCase& c : {TCase{false, smScrollBars}, TCase{true, smScrollButtons}, TCase{true, smAuto}}) {
    TOwned<TZRLPopupMenuOptions> source = MakeOwned<TZRLPopupMenuOptions>();
    source->SetCloseMenuOnItemCheck(c.Close);
    source->SetScrollMode(c.Mode);
    // The source is freed at the end of this round, so the menu has to copy the values into its
    // own options object.
    FMenu->SetOptions(source.get());
    EXPECT_EQ(FMenu->Options()->CloseMenuOnItemCheck(), c.Close);
    EXPECT_EQ(FMenu->Options()->ScrollMode(), c.Mode);
  }
  TOwned<TZRLPopupMenuOptions> fresh = MakeOwned<TZRLPopupMenuOptions>();
  EXPECT_TRUE(fresh->CloseMenuOnItemCheck());
  EXPECT_EQ(fresh->ScrollMode(), smAuto);
  // A style is not an options object, so Assign raises, and the check after it shows that the
  // target kept its value.
  EXPECT_THROW(fresh->Assign(Style()), EConvertError);
  EXPECT_TRUE(fresh->CloseMenuOnItemCheck());
}

// ---- Streams ----

TEST_F(PopupMenu, AMenuAndItsItemsTravelInAComponentStream) {
  // Reading a stream creates the items from their class names, so both classes must be registered
  // before anything is loaded.
  EXPECT_EQ(GetClass(u"TZRLMenuItem"), TZRLMenuItem::StaticClass());
  EXPECT_EQ(GetClass(u"TZRLMenuItemLink"), TZRLMenuItemLink::StaticClass());

  FMenu->SetHint(u"Edit");
  FMenu->SetAutoScale(false);
  FMenu->Options()->SetScrollMode(smScrollBars);
  FMenu->Options()->SetCloseMenuOnItemCheck(false);
  Style()->SetAllowTextFormatting(true);
  TZRLMenuItem* file = AddItem(FMenu->Items(), u"&File");
  file->Glyph()->ImageSet()->Add(PictureOf(4, 4, TRGBQuad{1, 2, 3, 255}));
  TZRLMenuItem* open = AddItem(file, u"Open");
  open->SetShortCut(scCtrl | 'O');
  open->SetRadioItem(true);
  open->SetChecked(true);
  // The link points to an item of the same menu, and its expand mode is changed as well: the mode
  // is expected to travel, the target is not.
  TZRLMenuItemLink* link = AddLink(FMenu->Items(), file);
  link->SetExpandMode(lemExpandInSubMenu);
  zrMenuAddItem(FMenu->Items(), u"Plain", 0, TNotifyEvent());
  const std::string bytes = SaveToBytes(FMenu.get());

  TOwned<TZRLPopupMenu> back = MakeOwned<TZRLPopupMenu>(nullptr);
  LoadFromBytes(bytes, back.get());
  EXPECT_EQ(back->Hint(), u"Edit");
  EXPECT_FALSE(back->AutoScale());
  EXPECT_EQ(back->Options()->ScrollMode(), smScrollBars);
  EXPECT_FALSE(back->Options()->CloseMenuOnItemCheck());
  EXPECT_TRUE(back->Style()->AllowTextFormatting());
  // An assertion, because the lines below index into the items and would run past the end if one
  // were absent. The null checks after the casts stop the test for the same reason.
  ASSERT_EQ(back->Items()->Count(), 3);
  auto* backFile = Cast<TZRLMenuItem>(back->Items()->Items(0));
  ASSERT_NE(backFile, nullptr);
  EXPECT_EQ(backFile->Glyph()->FrameSize(), TSize(4, 4));
  auto* backOpen = Cast<TZRLMenuItem>(backFile->Items(0));
  ASSERT_NE(backOpen, nullptr);
  EXPECT_EQ(backOpen->ShortCut(), scCtrl | 'O');
  EXPECT_TRUE(backOpen->Checked());
  EXPECT_TRUE(backOpen->RadioItem());
  auto* backLink = Cast<TZRLMenuItemLink>(back->Items()->Items(1));
  ASSERT_NE(backLink, nullptr);
  EXPECT_EQ(backLink->ExpandMode(), lemExpandInSubMenu);
  EXPECT_EQ(backLink->Link(), nullptr) << "links to other components are made in code";
  // Compares the exact class, so a platform item must come back as one and not as the library's
  // descendant.
  EXPECT_EQ(back->Items()->Items(2)->ClassType(), TMenuItem::StaticClass());
  // Saving the copy must give the same bytes, which also covers properties not compared above. It
  // holds although the copy's link has no target, so the target leaves no mark in the stream.
  EXPECT_EQ(SaveToBytes(back.get()), bytes);
}

}  // namespace
