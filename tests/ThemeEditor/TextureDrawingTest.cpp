// Textures drawn from the skin's atlas: which parts go where on a recording canvas, and the pixels
// a tinted, half-transparent texture leaves on a real one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Graphics/RecordingCanvas.h"
#include "SkinFixtures.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"

namespace {
// A skin whose atlas is AWidth x AHeight of opaque grey, with an accent colour in its palette.
TOwned<TKVXSkin> SkinWithAtlas(int32_t AWidth, int32_t AHeight) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  TDecodedImage atlas(AWidth, AHeight, TAlphaRepresentation::Straight, MimeTypePNG);
  // Pixels are four bytes with alpha last: bytes 0 to 2 become 128 and byte 3 becomes 255, and so
  // on through the whole buffer.
  for (size_t i = 0; i < atlas.ByteCount(); ++i) atlas.Bits()[i] = (i % 4 == 3) ? 255 : 128;
  skin->Texture()->SetImage(std::move(atlas));
  // The value lists alpha, red, green and blue. The parsed document is a temporary that ends with
  // this statement, so none of its nodes may be used afterwards.
  skin->Colors()->Append(Document(R"(<colors><color name="accent" value="255 255 128 0"/></colors>)")->Nodes(0));
  return skin;
}

// Without margins the texture is drawn as a single piece. The skin may be null, which gives a
// texture that has no atlas.
TOwned<TKVXTexture> Texture(TKVXSkin* ASkin, const TRect& APlace, const TRect& AMargins = {}) {
  TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(ASkin);
  texture->Place()->SetValue(APlace);
  texture->SizingMargins()->SetValue(AMargins);
  return texture;
}

// One piece of a drawing: where it lands on the canvas and which pixels of the atlas it comes
// from. The defaulted comparison lets whole lists be compared at once, order included.
struct TPart {
  TRect Target;
  TRect Source;
  friend bool operator==(const TPart&, const TPart&) = default;
};

// Draws on a 400 x 400 recording canvas and returns the pieces in the order they were drawn. AClip
// receives the clip of the last piece and keeps its old value if nothing was drawn.
std::vector<TPart> DrawnParts(TKVXTexture* ATexture, const TRect& R, TRect* AClip = nullptr) {
  TGpRecordingGraphics canvas(TRect(0, 0, 400, 400));
  ATexture->Draw(&canvas, R);
  std::vector<TPart> parts;
  for (const TGpRecord& record : canvas.Records()) {
    EXPECT_EQ(record.Call, "DrawImage");
    // Recorded bounds are floating point and are cut to whole numbers here; the cases use targets
    // whose pieces fall on whole pixels.
    parts.push_back({TRect(static_cast<int32_t>(record.Bounds.Left), static_cast<int32_t>(record.Bounds.Top),
                           static_cast<int32_t>(record.Bounds.Right), static_cast<int32_t>(record.Bounds.Bottom)),
                     record.Source});
    if (AClip != nullptr) *AClip = record.ClipBounds;
  }
  // Whatever clip the texture sets for its tiles must be gone when it has finished drawing.
  EXPECT_FALSE(canvas.HasClip());
  return parts;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TPart.
// Failed comparisons then print rectangles instead of raw bytes.
void PrintTo(const TPart& APart, std::ostream* AOut) {
  const auto text = [](const TRect& R) {
    return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom);
  };
  *AOut << "(" << text(APart.Target) << " from " << text(APart.Source) << ")";
}
}  // namespace

TEST(TextureDrawing, TilesAreRepeatedAtTheirSizeAndClippedToTheTarget) {
  TOwned<TKVXSkin> skin = SkinWithAtlas(64, 64);
  TOwned<TKVXTexture> texture = Texture(skin.get(), TRect(0, 0, 16, 16));
  texture->SetStretchMode(isTile);
  TRect clip;
  // Two tiles of 16 fill the width of 32. The height of 8 is less than one tile, yet the tiles are
  // still recorded 16 high: the clip cuts them, not a shorter source.
  EXPECT_EQ(DrawnParts(texture.get(), TRect(0, 0, 32, 8), &clip),
            (std::vector<TPart>{{{0, 0, 16, 16}, {0, 0, 16, 16}}, {{16, 0, 32, 16}, {0, 0, 16, 16}}}));
  EXPECT_EQ(clip, TRect(0, 0, 32, 8));

  texture->SetStretchMode(isStretch);
  EXPECT_EQ(DrawnParts(texture.get(), TRect(0, 0, 32, 8)), (std::vector<TPart>{{{0, 0, 32, 8}, {0, 0, 16, 16}}}));

  // Out of sight, or without an atlas, nothing is drawn.
  EXPECT_TRUE(DrawnParts(texture.get(), TRect(500, 500, 532, 508)).empty());
  // A texture without a skin must draw nothing rather than fail.
  TOwned<TKVXTexture> orphan = Texture(nullptr, TRect(0, 0, 16, 16));
  EXPECT_TRUE(DrawnParts(orphan.get(), TRect(0, 0, 32, 8)).empty());
}

TEST(TextureDrawing, MarginsSplitIntoNinePartsUnlessDrawnAtTheExactSize) {
  TOwned<TKVXSkin> skin = SkinWithAtlas(64, 64);
  TOwned<TKVXTexture> texture = Texture(skin.get(), TRect(0, 0, 30, 30), TRect(10, 10, 10, 10));
  // The target is 30 x 30, the same as the place, so one copy is enough and the margins are
  // ignored.
  EXPECT_EQ(DrawnParts(texture.get(), TRect(5, 5, 35, 35)), (std::vector<TPart>{{{5, 5, 35, 35}, {0, 0, 30, 30}}}));

  // The corners keep their 10 x 10. What remains is stretched: 60 - 20 = 40 across and 40 - 20 =
  // 20 down. The list also fixes the order of drawing, with the centre last.
  EXPECT_EQ(DrawnParts(texture.get(), TRect(100, 100, 160, 140)),
            (std::vector<TPart>{
                {{100, 100, 110, 110}, {0, 0, 10, 10}},
                {{100, 110, 110, 130}, {0, 10, 10, 20}},
                {{100, 130, 110, 140}, {0, 20, 10, 30}},
                {{110, 100, 150, 110}, {10, 0, 20, 10}},
                {{110, 130, 150, 140}, {10, 20, 20, 30}},
                {{150, 110, 160, 130}, {20, 10, 30, 20}},
                {{150, 100, 160, 110}, {20, 0, 30, 10}},
                {{150, 130, 160, 140}, {20, 20, 30, 30}},
                {{110, 110, 150, 130}, {10, 10, 20, 20}},
            }));
}

TEST(TextureDrawing, TiledAreasSplitIntoFiveStretchedParts) {
  TOwned<TKVXSkin> skin = SkinWithAtlas(64, 64);
  // Tiles at 5..10 and 25..30 of a 40 x 10 place.
  TOwned<TKVXTexture> texture = Texture(skin.get(), TRect(0, 0, 40, 10), TRect(5, 5, 25, 5));
  // In this mode the margins are read as two spans, not as four borders: 5 and 5 are the start and
  // length of the first, 25 and 5 those of the second.
  texture->SetSizingMode(TKVXTextureSizingMode::TiledAreasH);
  texture->SetStretchMode(isTile);  // tiled areas are stretched whatever the mode
  // The target is 40 wider than the place, and the two tiled spans share that equally: each grows
  // from 5 to 25. The three pieces between and around them keep their widths of 5, 15 and 10.
  EXPECT_EQ(DrawnParts(texture.get(), TRect(0, 0, 80, 10)), (std::vector<TPart>{
                                                                 {{0, 0, 5, 10}, {0, 0, 5, 10}},
                                                                 {{5, 0, 30, 10}, {5, 0, 10, 10}},
                                                                 {{30, 0, 45, 10}, {10, 0, 25, 10}},
                                                                 {{45, 0, 70, 10}, {25, 0, 30, 10}},
                                                                 {{70, 0, 80, 10}, {30, 0, 40, 10}},
                                                             }));
  // Vertically, along the height.
  TOwned<TKVXTexture> vertical = Texture(skin.get(), TRect(0, 0, 10, 40), TRect(5, 5, 25, 5));
  vertical->SetSizingMode(TKVXTextureSizingMode::TiledAreasV);
  const std::vector<TPart> parts = DrawnParts(vertical.get(), TRect(0, 0, 10, 80));
  // The third piece is read next, so the count must hold first.
  ASSERT_EQ(parts.size(), 5u);
  // The fixed middle piece: it starts after 5 + 25 = 30 and keeps its length of 15.
  EXPECT_EQ(parts[2], (TPart{{0, 30, 10, 45}, {0, 10, 10, 25}}));
}

TEST(TextureDrawing, ATintedTextureAtHalfOpacityOnPixels) {
  TOwned<TKVXSkin> skin = SkinWithAtlas(2, 1);
  // The atlas's second pixel: straight alpha 200.
  TDecodedImage atlas = skin->Texture()->Image();
  // The second pixel occupies bytes 4 to 7, so byte 7 is its alpha. The change is made on a copy
  // and takes effect once the picture is set again.
  atlas.Bits()[7] = 200;
  skin->Texture()->SetImage(std::move(atlas));
  TOwned<TKVXTexture> texture = Texture(skin.get(), TRect(0, 0, 2, 1));
  texture->SetTintColorRef(u"accent");
  texture->SetOpacity(128);

  // Four rows of four pixels at four bytes each, hence the row length of 16 below. The image draws
  // into this memory, so it must outlive the image. Starting from zero leaves untouched pixels
  // transparent.
  std::vector<uint8_t> pixels(4 * 4 * 4, 0);
  TGpImage target;
  ASSERT_EQ(TGpImage::Create(4, 4, 16, pixels.data(), TAlphaRepresentation::Premultiplied, target), TGpStatus::Ok);
  TOwned<TGpGraphics> canvas;
  ASSERT_EQ(GpCreateFromImage(target, canvas), TGpStatus::Ok);
  texture->Draw(canvas.get(), TRect(1, 1, 3, 2));
  // The canvas is released before the bytes are read, so nothing is left to write to them.
  canvas.Free();

  // Every pixel takes the tint (red 255, green 128, blue 0) with its own alpha times 128 / 255,
  // premultiplied: alpha 255 gives 128, alpha 200 gives 100.
  struct TPixel {
    int32_t X, Y;
    int B, G, R, A;
  };
  // Green for the first pixel is 128 x 128 / 255, about 64, and for the second 128 x 100 / 255,
  // about 50. The atlas's own grey plays no part. The last two pixels lie just left of and just
  // below the target and must stay zero.
  const TPixel expected[] = {{1, 1, 0, 64, 128, 128}, {2, 1, 0, 50, 100, 100}, {0, 1, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0}};
  for (const TPixel& p : expected) {
    // Pixel (2, 1) starts at byte (1 x 4 + 2) x 4 = 24. The bytes are in the order blue, green,
    // red, alpha.
    const uint8_t* pixel = pixels.data() + (p.Y * 4 + p.X) * 4;
    const int actual[] = {pixel[0], pixel[1], pixel[2], pixel[3]};
    const int wanted[] = {p.B, p.G, p.R, p.A};
    for (int channel = 0; channel < 4; ++channel)
      EXPECT_NEAR(actual[channel], wanted[channel], 1) << p.X << "," << p.Y << " channel " << channel;
  }

  // The atlas's premultiplied form follows the picture.
  const TGpImage& before = skin->Texture()->DrawingImage();
  // Asking for the premultiplied form before the picture is replaced matters: a form kept from the
  // old picture would still be 1 high when 2 is expected below.
  EXPECT_EQ(before.Width(), 2);
  skin->Texture()->SetImage(TestPixels(1));
  EXPECT_EQ(skin->Texture()->DrawingImage().Height(), 2);
}

TEST(TextureDrawing, HelpersForLayersTextAndScale) {
  TGpRecordingGraphics canvas(TRect(0, 0, 100, 100));
  TZRLBitmapLayer layer(4, 2);
  // The whole 4 x 2 layer is stretched over a target of 8 x 4, so the source stays in the layer's
  // own pixels.
  DrawBitmapLayer(&canvas, &layer, TRect(10, 10, 18, 14));
  ASSERT_EQ(canvas.Records().size(), 1u);
  EXPECT_EQ(canvas.Records()[0].Source, TRect(0, 0, 4, 2));
  EXPECT_EQ(canvas.Records()[0].Bounds.Right, 18.0f);

  canvas.Clear();
  TFont font;
  DrawSkinText(&canvas, u"Play", TRect(0, 0, 50, 20), TAlphaColor{0xFF112233}, &font, 1, 2, false);
  ASSERT_EQ(canvas.Records().size(), 1u);
  EXPECT_EQ(canvas.Records()[0].Call, "DrawString");
  EXPECT_EQ(static_cast<uint32_t>(canvas.Records()[0].Color), 0xFF112233u);

  // Colours fill their rectangle.
  canvas.Clear();
  // The colour has no skin and lives just for this statement; what it drew stays in the canvas's
  // records.
  MakeOwned<TKVXColor>(nullptr, TAlphaColor{0xFF445566})->Draw(&canvas, TRect(1, 2, 3, 4));
  ASSERT_EQ(canvas.Records().size(), 1u);
  EXPECT_EQ(canvas.Records()[0].Call, "FillRectangle");

  // Without a transformation the value comes back unchanged.
  EXPECT_EQ(ScaleByCanvas(&canvas, 3), 3.0f);
  canvas.TranslateTransform(40, 0);
  canvas.ScaleTransform(2, 5);
  // Moving the canvas has no effect, and of the two unequal scales the horizontal one counts: 3 x
  // 2 = 6, not 3 x 5 = 15.
  EXPECT_EQ(ScaleByCanvas(&canvas, 3), 6.0f);
}

TEST(TextureDrawing, ADrawableDrawsOnADeviceContextThroughTheSharedPaintCanvas) {
  TZRLBitmapLayer layer(4, 4);
  MakeOwned<TKVXColor>(nullptr, TAlphaColor{0xFF204060})->Draw(layer.Handle(), TRect(1, 1, 3, 2));
  // The layer's pixels are stored row by row, four to a row.
  const auto pixel = [&](int32_t X, int32_t Y) { return layer.Colors()[Y * 4 + X]; };
  EXPECT_EQ(pixel(1, 1).rgbRed, 0x20);
  EXPECT_EQ(pixel(2, 1).rgbBlue, 0x60);
  // Drawing through a device context must also leave the alpha, kept in rgbReserved, fully opaque.
  EXPECT_EQ(pixel(2, 1).rgbReserved, 0xFF);
  // The right and bottom edges are exclusive: the rectangle 1, 1, 3, 2 covers two pixels, and its
  // neighbours to the right and below stay untouched.
  EXPECT_EQ(pixel(3, 1).rgbReserved, 0);
  EXPECT_EQ(pixel(1, 2).rgbReserved, 0);
}
