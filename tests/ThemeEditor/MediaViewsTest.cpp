// The album-art view, the progress bar and the sliders: their areas, what they read and write, and
// what they paint.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AttributesText.h"
#include "Platform/Graphics/RecordingCanvas.h"
#include "Platform/System/Random.h"
#include "SkinFixtures.h"
#include "ThemeEditor/KVX.Skin.Controls.Images.h"
#include "ViewRecorders.h"
#include "ViewSchemas.h"

namespace {
// What a view writes, but for its placement.
std::u16string Saved(TKVXSkin* ASkin, TKVXBaseControl* AView) {
  TKVXSkinFiler filer(ASkin, vlDefault);
  // Every group of attributes the tests look at has to be named here, since the expected texts are
  // compared whole.
  filer.SetOptions({TKVXStoringOption::Bindings, TKVXStoringOption::Colors, TKVXStoringOption::Fonts,
                    TKVXStoringOption::Drawables, TKVXStoringOption::Name, TKVXStoringOption::AllOther});
  TOwned<TZRLXMLNode> node = MakeOwned<TZRLXMLNode>(nullptr);
  AView->SaveProperties(&filer, node.get());
  return AttributesText(node.get());
}

// A picture of AWidth x AHeight whose pixels all differ, opaque.
TOwned<TKVXSmartImage> Picture(int32_t AWidth, int32_t AHeight) {
  TDecodedImage pixels(AWidth, AHeight, TAlphaRepresentation::Straight, MimeTypePNG);
  // i counts bytes, four to a pixel, and the casts wrap at 256. The colours repeat after 64
  // pixels, so the pixels differ up to that size; the largest picture used here has 16.
  for (size_t i = 0; i < pixels.ByteCount(); i += 4) {
    pixels.Bits()[i] = static_cast<uint8_t>(i * 7);
    pixels.Bits()[i + 1] = static_cast<uint8_t>(255 - i * 5);
    pixels.Bits()[i + 2] = static_cast<uint8_t>(i * 3);
    pixels.Bits()[i + 3] = 255;
  }
  TOwned<TKVXSmartImage> image = MakeOwned<TKVXSmartImage>();
  image->SetImage(std::move(pixels));
  return image;
}

TOwned<TKVXDrawable> Colour(uint32_t AColor) { return MakeOwned<TKVXColor>(nullptr, TAlphaColor{AColor}); }

// A premultiplied surface of cleared pixels and a canvas drawing on it.
class TSurface {
 public:
  // One factor is cast to size_t first so that the product is not worked out in int. The zeros
  // make untouched pixels read as fully transparent.
  TSurface(int32_t AWidth, int32_t AHeight) : FWidth(AWidth), FPixels(static_cast<size_t>(AWidth) * AHeight, 0) {
    TGpImage image;
    // The image works on the vector's own memory, four bytes to a pixel, which is why At sees what
    // the canvas drew. FPixels must therefore keep its size once the canvas exists.
    TGpImage::Create(AWidth, AHeight, AWidth * 4, reinterpret_cast<uint8_t*>(FPixels.data()),
                     TAlphaRepresentation::Premultiplied, image);
    GpCreateFromImage(image, FCanvas);
  }
  TGpGraphics* Canvas() const { return FCanvas.get(); }
  // Rows follow each other without padding, so the index is Y * width + X. The coordinates are not
  // checked; callers stay inside the surface.
  uint32_t At(int32_t X, int32_t Y) const { return FPixels[static_cast<size_t>(Y) * FWidth + X]; }
  const std::vector<uint32_t>& Pixels() const { return FPixels; }
  int32_t Width() const { return FWidth; }

 private:
  int32_t FWidth;
  // Declared before the canvas, so that it is destroyed after it and the canvas never outlives its
  // pixels.
  std::vector<uint32_t> FPixels;
  TOwned<TGpGraphics> FCanvas;
};
}  // namespace

// ---- The album-art view ----

TEST(ImageDisplay, ImageAreaByMode) {
  using TMode = TKVXSkinnedImageDisplayAutoAdjustMode;
  struct TCase {
    const char* Name;
    TMode Mode;
    TRect Padding;
    TRect Expected;  // relative to the view's left and top
  };
  // In 100 x 60 the square has side 60 and is centred: (100 - 60) / 2 = 20 to 80. Padding of 10
  // left and below leaves 90 x 50, so side 50 from 10 + 20 = 30. The 4 x 2 picture fills the width
  // with height 50, from (60 - 50) / 2 = 5 to 55.
  const TCase cases[] = {
      {"a square in 100 x 60", TMode::KeepSquareAspectRatio, {}, {20, 0, 80, 60}},
      {"padding first", TMode::KeepSquareAspectRatio, {10, 0, 0, 10}, {30, 0, 80, 50}},
      {"the area as it is", TMode::None, {1, 2, 3, 4}, {1, 2, 97, 56}},
      {"the picture's proportions", TMode::KeepImageAspectRatio, {}, {0, 5, 100, 55}},
  };
  // Made once outside the loop, so it outlives each view that refers to it. Its 2:1 shape is what
  // sets the last case apart from the square ones.
  TOwned<TKVXSmartImage> wide = Picture(4, 2);
  for (const TCase& c : cases) {
    TOwned<TKVXSkinnedImageDisplay> view = NewView<TKVXSkinnedImageDisplay>();
    view->SetDemoImageRef(wide.get());
    view->SetAutoAdjustMode(c.Mode);
    view->ImagePadding()->SetValue(c.Padding);
    view->Calculate(TRect(10, 20, 110, 80));
    // The view does not start at the origin, which shows that the area is in the same coordinates
    // as the bounds, not relative to the view.
    EXPECT_EQ(view->ImageArea(), zrRectOffset(c.Expected, 10, 20)) << c.Name;
  }
}

TEST(ImageDisplay, ReadDefaultsDifferFromANewViewsAndWhatIsWritten) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  // A new view starts as the editor makes it, and writes what differs from the read defaults.
  TOwned<TKVXSkinnedImageDisplay> created = NewView<TKVXSkinnedImageDisplay>(skin.get());
  EXPECT_EQ(created->GestureDetectionMode(), TKVXSkinnedImageDisplayGestureDetectionMode::DontCare);
  // The gesture mode is written because a file without it would read as KeepActiveEdges. The
  // aspect mode is written even though 1 is also what is read when it is absent.
  EXPECT_EQ(Saved(skin.get(), created.get()), u"gesture_detection_mode=0;keepSquareAspectRatio=1;");

  TOwned<TKVXSkinnedImageDisplay> read =
      Loaded<TKVXSkinnedImageDisplay>(skin.get(), "<SkinnedImageDisplay mask_color=\"255 0 0 0\" blur=\"-4\"/>");
  EXPECT_EQ(read->GestureDetectionMode(), TKVXSkinnedImageDisplayGestureDetectionMode::KeepActiveEdges);
  EXPECT_EQ(read->SkinImageMask(), nullptr);  // a mask is a texture only
  // A negative blur reads as 0, which is the default, so no blur appears in the text saved below.
  EXPECT_EQ(read->Blur(), 0);
  EXPECT_EQ(Saved(skin.get(), read.get()), u"keepSquareAspectRatio=1;");

  // Everything, in the written order; a colour mask set in the editor is not written.
  const std::string full =
      "<SkinnedImageDisplay accent_color=\"@accent\" mask=\"1 1 9 9\" overlay_color=\"255 1 1 1\" cover2=\"2 2 4 4\" "
      "cover=\"0 0 8 8\" keepSquareAspectRatio=\"2\" gesture_detection_mode=\"2\" image_padding=\"1 2 3 4\" "
      "animation=\"2\" blur=\"3\"/>";
  // The attributes stand in another order here than in the saved text, so the order below is the
  // writer's own and not that of the file.
  TOwned<TKVXSkinnedImageDisplay> all = Loaded<TKVXSkinnedImageDisplay>(skin.get(), full);
  EXPECT_EQ(all->AnimationMode(), TKVXSkinnedImageDisplayAnimationMode::Sliding);
  EXPECT_EQ(all->AutoAdjustMode(), TKVXSkinnedImageDisplayAutoAdjustMode::KeepImageAspectRatio);
  EXPECT_TRUE(Is<TKVXColor>(all->SkinImageOverlay()));
  EXPECT_EQ(Saved(skin.get(), all.get()),
            u"blur=3;animation=2;image_padding=1 2 3 4;gesture_detection_mode=2;keepSquareAspectRatio=2;"
            u"cover=0 0 8 8;cover2=2 2 4 4;overlay_color=255 1 1 1;mask=1 1 9 9;accent_color=@accent;");
  // Replaces the texture read from the file by a colour. The attribute then goes missing
  // altogether instead of being written under another name.
  all->SetSkinImageMask(Colour(0xFF000000));
  EXPECT_EQ(Saved(skin.get(), all.get()).find(u"mask"), std::u16string::npos);

  // Ordinals the modes do not have read as the defaults.
  TOwned<TKVXSkinnedImageDisplay> odd = Loaded<TKVXSkinnedImageDisplay>(
      skin.get(), "<SkinnedImageDisplay animation=\"7\" gesture_detection_mode=\"-1\" keepSquareAspectRatio=\"3\"/>");
  // 7, -1 and 3 lie outside the modes. Each falls back to the value an absent attribute gives, not
  // to the nearest valid one.
  EXPECT_EQ(odd->AnimationMode(), TKVXSkinnedImageDisplayAnimationMode::None);
  EXPECT_EQ(odd->GestureDetectionMode(), TKVXSkinnedImageDisplayGestureDetectionMode::KeepActiveEdges);
  EXPECT_EQ(odd->AutoAdjustMode(), TKVXSkinnedImageDisplayAutoAdjustMode::KeepSquareAspectRatio);
}

TEST(ImageDisplay, SettersReportTheirChanges) {
  // Must exist before the view changes, as it records changes from here on.
  TRecordingDesigner designer;
  TOwned<TKVXSkinnedImageDisplay> view = NewView<TKVXSkinnedImageDisplay>();
  view->SetName(u"v");
  TOwned<TKVXSmartImage> picture = Picture(2, 2);
  view->SetBlur(-4);
  view->SetBlur(2);
  view->SetDemoImageRef(picture.get());
  view->SetDemoImageRef(picture.get());
  view->SetAutoAdjustMode(TKVXSkinnedImageDisplayAutoAdjustMode::None);
  view->SetAnimationMode(TKVXSkinnedImageDisplayAnimationMode::Fading);  // the player's alone: unheard
  // The list is compared whole, so an additional report would fail too. The final entry, of kind
  // 2, comes with the switch of the adjust mode; the animation mode adds nothing after it.
  EXPECT_EQ(designer.Changes, (std::vector<std::string>{"v 0", "v 0", "v 0", "v 2"}));
}

TEST(ImageDisplay, ADemoPictureThatGoesIsNoLongerShown) {
  TOwned<TKVXSkinnedImageDisplay> view = NewView<TKVXSkinnedImageDisplay>();
  TOwned<TKVXSmartImage> picture = Picture(2, 2);
  view->SetDemoImageRef(picture.get());
  view->Calculate(TRect(0, 0, 10, 10));
  // The view merely refers to the picture and does not keep it alive. Freeing it has to clear the
  // view's reference, or the Draw below would reach for a picture that is gone.
  picture.Free();
  EXPECT_EQ(view->DemoImageRef(), nullptr);
  TGpRecordingGraphics canvas(TRect(0, 0, 10, 10));
  view->Draw(&canvas);
  ASSERT_EQ(canvas.Records().size(), 1u);  // only the frame of a view without demo picture
  EXPECT_EQ(static_cast<uint32_t>(canvas.Records()[0].Color), 0xFFFF0000u);
}

TEST(ImageDisplay, WithoutMaskAndBlurThePictureGoesStraightToTheCanvas) {
  TOwned<TKVXSmartImage> picture = Picture(4, 4);
  TOwned<TKVXSkinnedImageDisplay> view = NewView<TKVXSkinnedImageDisplay>();
  // A negative blur set by hand counts as none: the picture below is drawn directly, without a
  // layer.
  view->SetBlur(-4);
  view->Calculate(TRect(0, 0, 100, 60));
  TGpRecordingGraphics canvas(TRect(0, 0, 100, 60));
  view->Draw(&canvas);
  // No picture: only the red dotted frame on the image area.
  ASSERT_EQ(canvas.Records().size(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(canvas.Records()[0].Color), 0xFFFF0000u);

  view->SetDemoImageRef(picture.get());
  view->SetSkinImageOverlay(Colour(0x80000000));
  // Drops the frame recorded above, so that the indexes below count from this drawing alone.
  canvas.Clear();
  view->Draw(&canvas);
  ASSERT_EQ(canvas.Records().size(), 2u);
  EXPECT_EQ(canvas.Records()[0].Call, "DrawImage");
  // The whole 4 x 4 picture is stretched onto the 60 x 60 square in the middle of the 100 x 60
  // view, and the clip is the same square. The overlay comes second, so it lies on top.
  EXPECT_EQ(canvas.Records()[0].Source, TRect(0, 0, 4, 4));
  EXPECT_EQ(canvas.Records()[0].Bounds, (TRectF{20, 0, 80, 60}));
  EXPECT_EQ(canvas.Records()[0].ClipBounds, TRect(20, 0, 80, 60));
  EXPECT_EQ(static_cast<uint32_t>(canvas.Records()[1].Color), 0x80000000u);

  // With a blur the picture goes through a layer of the image area's size.
  view->SetBlur(2);
  canvas.Clear();
  view->Draw(&canvas);
  // The picture and its overlay are now joined in the layer, so the canvas gets one record. Its
  // source is the 60 x 60 layer, no longer the 4 x 4 picture.
  ASSERT_EQ(canvas.Records().size(), 1u);
  EXPECT_EQ(canvas.Records()[0].Source, TRect(0, 0, 60, 60));
}

TEST(ImageDisplay, MaskAndBlurChangeOnlyTheImageArea) {
  TOwned<TKVXSmartImage> picture = Picture(4, 4);
  // Both renderings share the picture, glass and bounds but get a surface and view of their own,
  // so that any difference comes from mask and blur.
  const auto render = [&](bool AMaskAndBlur) {
    TSurface surface(60, 30);
    TOwned<TKVXSkinnedImageDisplay> view = NewView<TKVXSkinnedImageDisplay>();
    view->SetDemoImageRef(picture.get());
    view->SetSkinCoverGlass(Colour(0x20FFFFFF));
    if (AMaskAndBlur) {
      view->SetSkinImageMask(Colour(0x80000000));
      view->SetBlur(2);
    }
    view->Calculate(TRect(5, 5, 45, 25));
    view->Draw(surface.Canvas());
    // The lambda returns the vector by value, so the pixels are a copy that outlives the surface.
    return surface.Pixels();
  };
  const std::vector<uint32_t> plain = render(false);
  const std::vector<uint32_t> masked = render(true);
  // The view is 40 x 20 at (5, 5), so the square has side 20 and starts at 5 + (40 - 20) / 2 = 15.
  const TRect area(15, 5, 35, 25);
  int32_t changedInside = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const size_t i = static_cast<size_t>(y) * 60 + x;
      if (area.Contains(TPoint(x, y)))
        changedInside += plain[i] != masked[i] ? 1 : 0;
      else
        EXPECT_EQ(plain[i], masked[i]) << x << "," << y;
    }
  // All 400 pixels must change; one equal pixel inside the square would mean that mask and blur
  // missed it.
  EXPECT_EQ(changedInside, 20 * 20);
  // The mask halves the picture's alpha under the glass.
  EXPECT_LT(masked[static_cast<size_t>(15) * 60 + 25] >> 24, plain[static_cast<size_t>(15) * 60 + 25] >> 24);
}

TEST(ImageDisplay, TheBackgroundFillsThePaddingOnEverySide) {
  struct TCase {
    const char* Name;
    TRect Padding;
  };
  const TCase cases[] = {
      {"no padding", {}},
      {"uniform", {5, 5, 5, 5}},
      {"uneven", {1, 2, 3, 4}},
  };
  constexpr uint32_t kBackground = 0xFF0000F0;
  // Placed away from the surface's left edge, so that a strip painted relative to 0 instead of the
  // view would be noticed.
  const TRect bounds(110, 0, 190, 50);
  for (const TCase& c : cases) {
    TSurface surface(200, 60);
    TOwned<TKVXSkinnedImageDisplay> view = NewView<TKVXSkinnedImageDisplay>();
    // Without adjustment the image area is the bounds less the padding, so the strips outside it
    // are as wide as the padding itself.
    view->SetAutoAdjustMode(TKVXSkinnedImageDisplayAutoAdjustMode::None);
    view->SetSkin(Colour(kBackground));
    view->ImagePadding()->SetValue(c.Padding);
    view->Calculate(bounds);
    view->Draw(surface.Canvas());
    const TRect& p = c.Padding;
    // The side strips overlap at the corners. Without padding all four are empty and pass with a
    // count of 0, which leaves the centre as the real check of that case.
    const struct {
      const char* Name;
      TRect Strip;
    } strips[] = {
        {"left", {bounds.Left, bounds.Top, bounds.Left + p.Left, bounds.Bottom}},
        {"top", {bounds.Left, bounds.Top, bounds.Right, bounds.Top + p.Top}},
        {"right", {bounds.Right - p.Right, bounds.Top, bounds.Right, bounds.Bottom}},
        {"bottom", {bounds.Left, bounds.Bottom - p.Bottom, bounds.Right, bounds.Bottom}},
        // Under the frame of a view without demo picture, the background shows inside too.
        {"centre", {149, 24, 151, 26}},
    };
    for (const auto& s : strips) {
      int32_t unpainted = 0;
      // Counts first and expects once per strip, so that a failure gives one line with a number
      // instead of one for each pixel.
      for (int32_t y = s.Strip.Top; y < s.Strip.Bottom; ++y)
        for (int32_t x = s.Strip.Left; x < s.Strip.Right; ++x) unpainted += surface.At(x, y) != kBackground ? 1 : 0;
      EXPECT_EQ(unpainted, 0) << c.Name << ": " << s.Name << " strip";
    }
  }
}

// ---- Progress and sliders ----

TEST(Progress, FillsHalfTheBar) {
  for (bool vertical : {false, true}) {
    TSurface surface(40, 40);
    TOwned<TKVXSkinnedProgress> view = NewView<TKVXSkinnedProgress>();
    view->SetSkin(Colour(0xFF000010));
    view->SetSkinProgress(Colour(0xFF0000F0));
    view->SetVertical(vertical);
    view->Calculate(TRect(0, 0, 40, 40));
    view->Draw(surface.Canvas());
    for (int32_t i = 0; i < 40; ++i) {
      // A horizontal bar fills from the left, columns 0 to 19. A vertical one fills from the
      // bottom, rows 20 to 39.
      const uint32_t expected = (vertical ? i >= 20 : i < 20) ? 0xFF0000F0u : 0xFF000010u;
      EXPECT_EQ(vertical ? surface.At(7, i) : surface.At(i, 7), expected) << vertical << " " << i;
    }
  }
}

TEST(Slider, TrackProgressAndThumb) {
  struct TCase {
    const char* Name;
    bool Vertical;
    TRect Thumb;  // the atlas place
    TRect Bounds, Track, Progress, ThumbRect;
  };
  // The track leaves a thumb's length free at both ends: 8 to 92 for a thumb 8 wide. Progress ends
  // in the middle, at 50, and the thumb is centred there, 46 to 54. The vertical slider fills from
  // the bottom up, 94 to 50. In the odd case the middle of -2 and 1 is -0.5 and becomes -1, where
  // cutting towards zero would give 0.
  const TCase cases[] = {
      {"horizontal", false, {0, 0, 8, 6}, {0, 0, 100, 20}, {8, 0, 92, 20}, {8, 0, 50, 20}, {46, 7, 54, 13}},
      {"vertical", true, {0, 0, 8, 6}, {0, 0, 20, 100}, {0, 6, 20, 94}, {0, 50, 20, 94}, {6, 47, 14, 53}},
      {"odd sums round down", false, {0, 0, 3, 3}, {-5, -5, 4, 4}, {-2, -5, 1, 4}, {-2, -5, -1, 4}, {-2, -2, 1, 1}},
      {"a thumb without atlas rectangle", false, {}, {0, 0, 100, 20}, {0, 0, 100, 20}, {0, 0, 50, 20}, {50, 10, 50, 10}},
  };
  for (const TCase& c : cases) {
    TOwned<TKVXSkinnedSlider> view = NewView<TKVXSkinnedSlider>();
    view->SkinThumb()->Place()->SetValue(c.Thumb);
    view->SetVertical(c.Vertical);
    view->SetSkinBackground(Colour(0xFF000001));
    view->SetSkinProgress(Colour(0xFF000002));
    view->Calculate(c.Bounds);
    EXPECT_EQ(view->TrackRect(), c.Track) << c.Name;
    EXPECT_EQ(view->ProgressRect(), c.Progress) << c.Name;
    EXPECT_EQ(view->ThumbRect(), c.ThumbRect) << c.Name;

    TGpRecordingGraphics canvas(TRect(-10, -10, 200, 200));
    view->Draw(&canvas);
    ASSERT_EQ(canvas.Records().size(), 2u) << c.Name;  // the thumb has no atlas to draw from
    const TRect& track = c.Track;
    EXPECT_EQ(canvas.Records()[0].Bounds, (TRectF{static_cast<float>(track.Left), static_cast<float>(track.Top),
                                                  static_cast<float>(track.Right), static_cast<float>(track.Bottom)}))
        << c.Name;
    // The progress is checked by its clip, since it is the clip that ends at the played part; the
    // background before it is checked by its bounds on the whole track.
    EXPECT_EQ(canvas.Records()[1].ClipBounds, c.Progress) << c.Name;
  }
}

TEST(Slider, AttributesAndNewSkins) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  // A new slider has empty textures; an element without skins leaves none.
  TOwned<TKVXSkinnedSlider> created = NewView<TKVXSkinnedSlider>(skin.get());
  EXPECT_TRUE(Is<TKVXTexture>(created->SkinBackground()));
  EXPECT_TRUE(Is<TKVXTexture>(created->SkinProgress()));
  TOwned<TKVXSkinnedSlider> bare = Loaded<TKVXSkinnedSlider>(skin.get(), "<SkinnedSlider/>");
  // A new slider and one read from an empty element differ: loading replaces the initial textures
  // with null when the element names none.
  EXPECT_EQ(bare->SkinBackground(), nullptr);
  EXPECT_EQ(bare->SkinProgress(), nullptr);

  TOwned<TKVXSkinnedSlider> read = Loaded<TKVXSkinnedSlider>(
      skin.get(),
      "<SkinnedSlider skin_thumb=\"0 0 8 8\" progress_color=\"255 9 9 9\" skin=\"1 1 2 2\" vertical=\"1\" name=\"s\"/>");
  EXPECT_TRUE(read->Vertical());
  EXPECT_EQ(read->SkinThumb()->MeasureSize(), TSize(8, 8));
  EXPECT_EQ(Saved(skin.get(), read.get()),
            u"name=s;skin=1 1 2 2;progress_color=255 9 9 9;vertical=1;skin_thumb=0 0 8 8;");

  TOwned<TKVXSkinnedProgress> progress =
      Loaded<TKVXSkinnedProgress>(skin.get(), "<SkinnedProgress skin_progress=\"0 0 4 4\"/>");
  // The direction is written even when the file did not give it, unlike the missing skin.
  EXPECT_EQ(Saved(skin.get(), progress.get()), u"skin_progress=0 0 4 4;vertical=0;");
}

TEST(WaveformSlider, BarsFromTheSeededWave) {
  RandSeed(45);
  TOwned<TKVXSkinnedWaveformSlider> view = NewView<TKVXSkinnedWaveformSlider>();
  // The wave comes from the shared random generator while the view is made, so the same seed has
  // to be set again right before the second one.
  RandSeed(45);
  TOwned<TKVXSkinnedWaveformSlider> again = NewView<TKVXSkinnedWaveformSlider>();
  EXPECT_EQ(view->WaveData(), again->WaveData());
  for (float sample : view->WaveData()) {
    EXPECT_GE(sample, 0.0F);
    EXPECT_LE(sample, 0.99F);
    // Samples are whole hundredths, from 0 to 0.99.
    EXPECT_FLOAT_EQ(sample * 100, std::round(sample * 100));
  }

  // Thickness 2 and gap 1 over 10 pixels: bars at 0, 3, 6 and 9, the last one pixel past the area.
  view->Calculate(TRect(0, 0, 40, 21));
  view->WaveformContentOffsets()->SetValue(TRect(10, 0, 20, 0));
  view->SetThickness(2);
  view->SetGap(1);
  // Left 0 + 10 and right 40 - 20, at the full height of 21.
  EXPECT_EQ(view->WavePathBounds(), TRect(10, 0, 20, 21));
  struct TBar {
    float Left, Right;
    int32_t Sample;
  };
  // Bars start 2 + 1 = 3 pixels apart. Sample is the index in the wave data that a bar takes its
  // height from, here 19 further for each bar.
  const TBar bars[] = {{10, 12, 0}, {13, 15, 19}, {16, 18, 38}, {19, 21, 57}};
  const std::vector<TGpPath::TCommand>& commands = view->WavePath().Commands();
  // Each bar adds five commands to the path. The first holds its left top corner and the third its
  // right bottom one, hence the offsets 0 and 2 in the loop.
  ASSERT_EQ(commands.size(), std::size(bars) * 5);
  for (size_t i = 0; i < std::size(bars); ++i) {
    // The reach is cut to whole pixels and goes both ways from the middle, 21 / 2 = 10. A sample
    // of 0.37 gives 3, so the bar runs from 7 to 13.
    const auto reach = static_cast<float>(static_cast<int32_t>(view->WaveData()[static_cast<size_t>(bars[i].Sample)] * 10));
    EXPECT_EQ(commands[i * 5].P[0].X, bars[i].Left) << i;
    EXPECT_EQ(commands[i * 5].P[0].Y, 10 - reach) << i;
    EXPECT_EQ(commands[i * 5 + 2].P[0].X, bars[i].Right) << i;
    EXPECT_EQ(commands[i * 5 + 2].P[0].Y, 10 + reach) << i;
  }

  // Thickness and gap are limited; a narrower wave area is followed when drawn.
  view->SetThickness(0);
  view->SetGap(-3);
  EXPECT_EQ(view->Thickness(), 1);
  EXPECT_EQ(view->Gap(), 0);
  // Thickness 1 and gap 0 put a bar on each of the 10 pixels.
  EXPECT_EQ(view->WavePath().Commands().size(), 10u * 5);
  TGpRecordingGraphics canvas(TRect(0, 0, 40, 21));
  view->Calculate(TRect(0, 0, 35, 21));
  // The offsets now take more than the width: the left is at 10 and the right at 35 - 30 = 5. Such
  // an area gives an empty path, not bars running backwards.
  view->WaveformContentOffsets()->SetValue(TRect(10, 0, 30, 0));
  view->Draw(&canvas);
  EXPECT_EQ(view->WavePathBounds(), TRect(10, 0, 5, 21));
  EXPECT_TRUE(view->WavePath().Empty());
}

TEST(WaveformSlider, GapReadsOneButANewSliderHasNone) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  TOwned<TKVXSkinnedWaveformSlider> created = NewView<TKVXSkinnedWaveformSlider>(skin.get());
  EXPECT_EQ(created->Gap(), 0);
  // A new slider also writes both wave colours. The one read below writes just the colour its file
  // gave.
  EXPECT_EQ(Saved(skin.get(), created.get()),
            u"wave_background_color=255 0 0 0;wave_progress_color=255 0 0 0;wave_thickness=1;wave_gap=0;");
  TOwned<TKVXSkinnedWaveformSlider> read = Loaded<TKVXSkinnedWaveformSlider>(
      skin.get(), "<SkinnedWaveformSlider wave_content_offsets=\"1 2 3 4\" wave_progress_color=\"@accent\"/>");
  // The element has no wave_gap and reads as 1, so a new slider has to write its 0 or it would
  // come back with a gap.
  EXPECT_EQ(read->Gap(), 1);
  EXPECT_EQ(read->WaveformContentOffsets()->Value(), TRect(1, 2, 3, 4));
  EXPECT_EQ(Saved(skin.get(), read.get()),
            u"wave_progress_color=@accent;wave_content_offsets=1 2 3 4;wave_thickness=1;wave_gap=1;");
}

TEST(WaveformSlider, PlayedBarsInTheProgressColour) {
  TSurface surface(20, 10);
  RandSeed(1);
  TOwned<TKVXSkinnedWaveformSlider> view = NewView<TKVXSkinnedWaveformSlider>();
  view->WaveformColor()->Value()->SetValue(Variant(uint32_t{0xFF00FF00}));
  view->WaveformColorProgress()->Value()->SetValue(Variant(uint32_t{0xFFFF0000}));
  // Both skins are removed so that the bars are all that paints; otherwise they could colour the
  // pixels checked below.
  view->SetSkinBackground(nullptr);
  view->SetSkinProgress(nullptr);
  view->Calculate(TRect(0, 0, 20, 10));
  view->Draw(surface.Canvas());
  for (int32_t x = 0; x < 20; ++x)
    for (int32_t y = 0; y < 10; ++y) {
      const uint32_t pixel = surface.At(x, y);
      // A pixel is either untouched or has exactly one of the two colours, so no bar edge may be
      // blended. The colour changes at 10, half of the width of 20. Being opaque, the colours look
      // the same premultiplied.
      EXPECT_TRUE(pixel == 0 || pixel == (x < 10 ? 0xFFFF0000u : 0xFF00FF00u)) << x << "," << y;
    }
}
