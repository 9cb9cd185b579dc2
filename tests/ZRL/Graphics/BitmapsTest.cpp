/*
 * Paints small pictures, runs one bitmap operation on them and reads the pixels back as plain
 * values to compare. Many pictures carry a letter in each pixel's blue byte, so a moved or
 * stretched pixel shows up as a readable string difference. Colours travel through
 * zrSetBitmapColors, which leaves the array it is given empty, and zrGetBitmapColors, which fills
 * it again. The region tests compare bounds and contained points instead, and the last one relies
 * on a window rectangle query that it installs and clears itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/Pixels.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"

namespace {

// A picture whose pixels are told apart by their blue byte, given as letters 'A', 'B', ...
TOwned<TZRLBitmap> Lettered(int32_t AWidth, int32_t AHeight) {
  TOwned<TZRLBitmap> b = MakeOwned<TZRLBitmap>(AWidth, AHeight, pf32bit);
  TRGBColors colors;
  // Letters run row by row: in a 3 by 2 picture, index 4 is x 1, y 1 and gets 'E'.
  for (int32_t i = 0; i < AWidth * AHeight; ++i) colors.push_back(Px(static_cast<uint8_t>('A' + i), 0, 0, 255));
  zrSetBitmapColors(b.get(), colors);
  return b;
}

// Reads the blue bytes back row by row and closes every row, the last one too, with '/'. Row y
// therefore starts at y * (width + 1) in the result. Width and height are asked of the bitmap
// itself, so a picture that changed its shape still reads correctly.
std::string Letters(TBitmap* ABitmap) {
  TRGBColors colors;
  zrGetBitmapColors(ABitmap, colors);
  std::string s;
  for (int32_t y = 0; y < ABitmap->Height(); ++y) {
    for (int32_t x = 0; x < ABitmap->Width(); ++x) s += static_cast<char>(colors[y * ABitmap->Width() + x].rgbBlue);
    s += '/';
  }
  return s;
}

// The expected strings fix the direction and the order: br90 turns counterclockwise, so the right
// column CF becomes the top row, and the flip then reverses the rows of the turned picture,
// CF/BE/AD becoming AD/BE/CF.
TEST(ZRLBitmap, RotatesAndFlipsAsTheMapSays) {
  struct TCase {
    TZRLBitmapRotation Rotation;
    bool Flip;
    const char* Expected;
  };
  // The source is ABC over DEF.
  const TCase cases[] = {
      {br0, false, "ABC/DEF/"},   {br0, true, "DEF/ABC/"},   {br90, false, "CF/BE/AD/"},  {br90, true, "AD/BE/CF/"},
      {br180, false, "FED/CBA/"}, {br180, true, "CBA/FED/"}, {br270, false, "DA/EB/FC/"}, {br270, true, "FC/EB/DA/"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Rotation) << " " << c.Flip);
    // Rotate changes the bitmap in place, so each case needs a fresh source.
    TOwned<TZRLBitmap> b = Lettered(3, 2);
    b->Rotate(c.Rotation, c.Flip);
    EXPECT_EQ(c.Expected, Letters(b.get()));
  }
}

TEST(ZRLBitmap, PixelReadsAgreeAcrossFormatsAndHandleTypes) {
  TOwned<TZRLBitmap> dib = Lettered(3, 2);
  TRGBColors colors;
  zrGetBitmapColors(dib.get(), colors);
  // One alpha that differs from 255 shows whether a format keeps the alpha byte or makes it up.
  colors[1].rgbReserved = 7;
  // The copy is needed because the write below empties colors.
  TRGBColors written = colors;
  int32_t changes = 0;
  dib->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  zrSetBitmapColors(dib.get(), colors);
  EXPECT_TRUE(colors.empty());
  // Six pixels are written, but OnChange fires once for the whole picture.
  EXPECT_EQ(1, changes);
  // An array too short for the picture writes nothing rather than reading past its end.
  TRGBColors tooShort{Px(0, 0, 0, 0)};
  zrSetBitmapColors(dib.get(), tooShort);
  zrGetBitmapColors(dib.get(), colors);
  EXPECT_EQ(written, colors);

  // A device-dependent bitmap reads like its DIB section.
  TOwned<TZRLBitmap> ddb = MakeOwned<TZRLBitmap>();
  ddb->Assign(dib.get());
  ddb->SetHandleType(bmDDB);
  // Direct access to the bits exists for the DIB section only, so reading the device-dependent
  // bitmap has to reach the same colours another way.
  EXPECT_FALSE(TZRLBitmapBits(ddb->Handle()).Valid());
  EXPECT_TRUE(TZRLBitmapBits(dib->Handle()).Valid());
  zrGetBitmapColors(ddb.get(), colors);
  EXPECT_EQ(written, colors);

  // 24 bits read alpha 255 through either path.
  for (TZRLBitmap* b : {dib.get(), ddb.get()}) {
    b->SetPixelFormat(pf24bit);
    // The handle type is set after the format, so that each bitmap is of the intended type when
    // its pixels are written and read.
    b->SetHandleType(b == dib.get() ? bmDIB : bmDDB);
    TRGBColors alpha = written;
    zrSetBitmapColors(b, alpha);
    zrGetBitmapColors(b, alpha);
    // Pixel 1 was written with alpha 7; 24 bits have no room for it, while its blue byte 'B'
    // survives.
    EXPECT_EQ(255, alpha[1].rgbReserved);
    EXPECT_EQ(written[1].rgbBlue, alpha[1].rgbBlue);
  }

  BITMAPINFOHEADER h;
  zrInitBitmapInfoHeader(h, 5, 3);
  EXPECT_EQ(40u, h.biSize);
  // A negative height marks a top-down DIB, whose first row in memory is the top one. The image
  // size is 5 * 3 pixels of 4 bytes, 60.
  EXPECT_EQ(-3, h.biHeight);
  EXPECT_EQ(32, h.biBitCount);
  EXPECT_EQ(60u, h.biSizeImage);
}

TEST(ZRLBitmap, WholePictureOperations) {
  TOwned<TZRLBitmap> empty = MakeOwned<TZRLBitmap>(0, 0, pf24bit);
  empty->MakeTransparent(clFuchsia);
  EXPECT_EQ(pf24bit, empty->PixelFormat());

  TOwned<TZRLBitmap> b = MakeOwned<TZRLBitmap>(2, 1, pf24bit);
  TRGBColors colors{Px(255, 0, 255, 255), Px(1, 2, 3, 255)};
  zrSetBitmapColors(b.get(), colors);
  // Needs an alpha channel, hence the move from 24 to 32 bits. The matching pixel becomes zero in
  // all four bytes, not just in alpha; the other keeps its colour and is opaque.
  b->MakeTransparent(clFuchsia);
  EXPECT_EQ(pf32bit, b->PixelFormat());
  zrGetBitmapColors(b.get(), colors);
  EXPECT_EQ((TRGBColors{Px(0, 0, 0, 0), Px(1, 2, 3, 255)}), colors);

  b->ChangeAlpha(9);
  zrGetBitmapColors(b.get(), colors);
  EXPECT_EQ(9, colors[0].rgbReserved);
  b->Reset();
  zrGetBitmapColors(b.get(), colors);
  EXPECT_EQ((TRGBColors{TRGBQuad{}, TRGBQuad{}}), colors);

  // A colour schema shifts the hue of the pixels and of a font.
  TOwned<TZRLBitmap> red = MakeOwned<TZRLBitmap>(1, 1, pf32bit);
  colors = {Px(0, 0, 255, 255)};
  zrSetBitmapColors(red.get(), colors);
  const TZRLColorSchema schema = TZRLColorSchema::Create(170, 100);
  red->ApplyColorSchema(schema);
  zrGetBitmapColors(red.get(), colors);
  TRGBQuad expected = Px(0, 0, 255, 255);
  TZRLColors::ApplyColorSchema(expected, schema);
  EXPECT_EQ(expected, colors[0]);
  // Without this check a schema that changes nothing would pass the comparison above.
  EXPECT_NE(Px(0, 0, 255, 255), expected);
  TOwned<TFont> font = MakeOwned<TFont>();
  font->SetColor(clRed);
  TZRLColors::ApplyColorSchema(font.get(), schema);
  EXPECT_EQ(TZRLColors::ToColor(expected), font->Color());
}

TEST(ZRLBitmap, DrawMarginsCopiesTheCornersAndStretchesTheRest) {
  TOwned<TZRLBitmap> source = Lettered(4, 4);  // A..P
  TOwned<TZRLBitmap> dest = MakeOwned<TZRLBitmap>(8, 6, pf32bit);
  // With margins of 1 the corners A, D, M and P are copied once. The two middle columns stretch
  // from 2 to 6 pixels, giving BBBCCC, and the two middle rows from 2 to 4.
  source->DrawMargins(dest->Canvas(), TRect(0, 0, 8, 6), TRect(1, 1, 1, 1));
  EXPECT_EQ(
      "ABBBCCCD/"
      "EFFFGGGH/"
      "EFFFGGGH/"
      "IJJJKKKL/"
      "IJJJKKKL/"
      "MNNNOOOP/",
      Letters(dest.get()));
  // With isCenter only the centre keeps its size.
  source->SetStretchMode(isCenter);
  TOwned<TZRLBitmap> centred = MakeOwned<TZRLBitmap>(6, 6, pf32bit);
  source->DrawMargins(centred->Canvas(), TRect(0, 0, 6, 6), TRect(1, 1, 1, 1));
  const std::string letters = Letters(centred.get());
  // The margins leave a 4 by 4 area, and the 2 by 2 centre sits in its middle, at x 2, y 2. Each
  // row takes 7 characters with its '/', hence 2 * 7 + 2.
  EXPECT_EQ("FG", letters.substr(2 * 7 + 2, 2));
  EXPECT_EQ("JK", letters.substr(3 * 7 + 2, 2));
}

TEST(ZRLRegion, CombinesCopiesAndReadsTheClip) {
  TOwned<TZRLRegion> r = MakeOwned<TZRLRegion>();
  EXPECT_TRUE(r->Empty());
  EXPECT_EQ(TRect(), r->Bounds());
  r->Combine(TRect(0, 0, 10, 10), rcmOr);
  // Xor drops the overlap from 5 to 10, which is why (7, 7) is outside although the bounds still
  // span both squares.
  r->Combine(TRect(5, 5, 15, 15), rcmXor);
  EXPECT_TRUE(r->Contains(TPoint(2, 2)));
  EXPECT_FALSE(r->Contains(TPoint(7, 7)));
  EXPECT_TRUE(r->Contains(TPoint(12, 12)));
  EXPECT_EQ(TRect(0, 0, 15, 15), r->Bounds());
  r->Combine(TRect(3, 4, 5, 6), rcmCopy);
  EXPECT_EQ(TRect(3, 4, 5, 6), r->Bounds());
  EXPECT_FALSE(r->Contains(TPoint(2, 2)));

  TZRLRegion* other = Construct<TZRLRegion>(TRect(0, 0, 4, 5));
  // The last argument hands other over, so it must not be used or freed after this call.
  r->Combine(other, rcmAnd, true);  // frees other
  EXPECT_EQ(TRect(3, 4, 4, 5), r->Bounds());
  r->Offset(10, 0);
  // The region is now (13, 4, 14, 5), far smaller than this rectangle: overlap is enough for
  // Contains.
  EXPECT_TRUE(r->Contains(TRect(13, 4, 20, 20)));
  r->Reset();
  EXPECT_TRUE(r->Empty());

  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(TRect(0, 0, 30000, 30000), TZRLRegion::CreateFromDC(dc)->Bounds());
  IntersectClipRect(dc, 0, 0, 1, 1);
  SetWindowOrgEx(dc, 5, 6, nullptr);  // the clip is device (0, 0, 1, 1): logical (5, 6, 6, 7)
  EXPECT_EQ(TRect(5, 6, 6, 7), TZRLRegion::CreateFromDC(dc)->Bounds());
  DeleteDC(dc);
}

TEST(ZRLRegion, WindowRegionsAreKeptPerWindow) {
  // A made-up handle, which the query below recognises by its value alone.
  auto* window = reinterpret_cast<HWND>(uintptr_t{0x1000});
  SetWindowRectQuery([&](HWND AWnd, TRect& ARect) {
    ARect = TRect(100, 100, 140, 130);
    return AWnd == window;
  });
  // With no region set, the window's whole rectangle counts, moved to the origin: 140 - 100 by 130
  // - 100.
  EXPECT_EQ(TRect(0, 0, 40, 30), TZRLRegion::CreateFromWindow(window)->Bounds());
  TOwned<TZRLRegion> shape = MakeOwned<TZRLRegion>(TRect(1, 2, 3, 4));
  shape->SetToWindow(window);
  shape->Reset();  // the window holds its own copy
  EXPECT_EQ(TRect(1, 2, 3, 4), TZRLRegion::CreateFromWindow(window)->Bounds());
  SetWindowRgn(window, nullptr, false);
  // The query captures the local window by reference, so it must not outlive this test. With both
  // the region and the query gone, the result is empty.
  SetWindowRectQuery(nullptr);
  EXPECT_TRUE(TZRLRegion::CreateFromWindow(window)->Empty());
}

}  // namespace
