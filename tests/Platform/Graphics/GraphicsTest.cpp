/*
 * Draws into tiny bitmaps and compares the pixels read back, so a change in how brushes, fonts,
 * canvases, bitmaps or pictures behave shows as a wrong colour or size. MakeBitmap creates the
 * target, SetPixels writes raw values past the canvas, a canvas call draws, and Pixels reads the
 * result through the bitmap's handle. TCounter is bound to OnChange events and counts the
 * notifications. TTestGraphic is a minimal graphic that the picture test registers under its own
 * extension and must unregister again, because the registration belongs to TPicture as a whole and
 * not to one picture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/ClassRegistry.h"
#include "Support/ExpectRaises.h"
#include "Support/Pixels.h"
#include "Support/TempFolder.h"

namespace {

// The result is row by row from the top, so the pixel at x, y is element y * Width + x; with a
// width of 60, element 4 * 60 + 49 is x 49 in row 4.
std::vector<TRGBQuad> Pixels(TBitmap* ABitmap) {
  return ReadBitmapPixels(ABitmap->Handle(), ABitmap->Width(), ABitmap->Height());
}

// Only the data pointer is passed on, so APixels must hold Width * Height entries.
void SetPixels(TBitmap* ABitmap, const std::vector<TRGBQuad>& APixels) {
  WriteBitmapPixels(ABitmap->Handle(), ABitmap->Width(), ABitmap->Height(), APixels.data());
}

// The caller owns the result. The canvas tests rely on a fresh 32-bit bitmap reading as Px(0, 0,
// 0, 0) wherever nothing was drawn.
TOwned<TBitmap> MakeBitmap(int32_t AWidth, int32_t AHeight, TPixelFormat AFormat) {
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  bitmap->SetPixelFormat(AFormat);
  bitmap->SetSize(AWidth, AHeight);
  return bitmap;
}

struct TCounter {
  int32_t Count = 0;
  void Hit(TObject*) { ++Count; }
};

TEST(Tools, ABrushGivenAColourTurnsSolidAndFontsConvertSizes) {
  TOwned<TBrush> brush = MakeOwned<TBrush>();
  brush->SetStyle(bsClear);
  EXPECT_EQ(GetStockObject(NULL_BRUSH), brush->Handle());
  // Setting a colour makes a clear brush solid again, so code that wants a clear brush sets the
  // style after the colour.
  brush->SetColor(clRed);
  EXPECT_EQ(bsSolid, brush->Style());

  TOwned<TFont> font = MakeOwned<TFont>();
  TCounter changes;
  font->OnChange = MethodOf<&TCounter::Hit>(&changes);
  // Nine points at 96 dots per inch are 9 * 96 / 72 = 12 pixels; the negative sign asks for
  // character height rather than cell height.
  font->SetSize(9);
  EXPECT_EQ(-12, font->Height());
  EXPECT_EQ(9, font->Size());
  font->SetStyle(TFontStyles{fsBold, fsItalic});
  HFONT first = font->Handle();
  LOGFONT lf;
  ASSERT_TRUE(GetLogFont(first, lf));
  EXPECT_EQ(700, lf.lfWeight);
  EXPECT_EQ(1, lf.lfItalic);
  EXPECT_EQ(-12, lf.lfHeight);
  // One notification from SetSize and one from SetStyle; asking for the handle adds none.
  EXPECT_EQ(2, changes.Count);

  // A handle adopted gives its description.
  LOGFONT other;
  other.lfHeight = -20;
  other.lfWeight = 400;
  other.lfUnderline = 1;
  other.lfFaceName = u"Courier New";
  HFONT adopted = CreateFontIndirect(other);
  font->SetHandle(adopted);
  // The font hands back the very handle it was given instead of building an equal one.
  EXPECT_EQ(adopted, font->Handle());
  EXPECT_EQ(u"Courier New", font->Name());
  EXPECT_EQ(TFontStyles{fsUnderline}, font->Style());
  EXPECT_EQ(-20, font->Height());

  TOwned<TFont> copy = MakeOwned<TFont>();
  // The copy is compared by name and height only; whether both fonts share a handle is left open.
  copy->Assign(font.get());
  EXPECT_EQ(u"Courier New", copy->Name());
  EXPECT_EQ(-20, copy->Height());
}

TEST(Canvas, NeedsAHandleAndKeepsItsToolsSelected) {
  TOwned<TCanvas> canvas = MakeOwned<TCanvas>();
  ExpectRaises<EInvalidOperation>([&] { canvas->Handle(); }, u"Canvas does not allow drawing");

  TOwned<TBitmap> bitmap = MakeBitmap(3, 1, pf32bit);
  TCounter changes;
  // Attached after MakeBitmap, so setting the format and size is not counted. The single hit comes
  // from FillRect, and recolouring the brush does not count as a change of the picture.
  bitmap->OnChange = MethodOf<&TCounter::Hit>(&changes);
  TCanvas* c = bitmap->Canvas();
  c->Brush()->SetColor(RGB(1, 2, 3));
  // Right and bottom are exclusive: x 0 and 1 are filled and x 2 keeps its zeros.
  c->FillRect(TRect(0, 0, 2, 1));
  EXPECT_EQ(1, changes.Count);
  EXPECT_EQ(c->Brush()->Handle(), GetCurrentObject(c->Handle(), OBJ_BRUSH));
  // The font changes after the last drawing, yet the device context must already hold the new one
  // when the canvas is asked for its handle.
  c->Font()->SetHeight(-30);
  EXPECT_EQ(c->Font()->Handle(), GetCurrentObject(c->Handle(), OBJ_FONT));
  EXPECT_EQ(TRect(0, 0, 3, 1), c->ClipRect());
  // Px takes blue, green, red, alpha, so RGB(1, 2, 3) reads back as Px(3, 2, 1, 255), and filling
  // makes the pixel opaque.
  EXPECT_EQ((std::vector<TRGBQuad>{Px(3, 2, 1, 255), Px(3, 2, 1, 255), Px(0, 0, 0, 0)}), Pixels(bitmap.get()));
  // Resizing gives the canvas the new picture.
  bitmap->SetSize(4, 1);
  c->FillRect(TRect(3, 0, 4, 1));
  EXPECT_EQ(Px(3, 2, 1, 255), Pixels(bitmap.get())[3]);
  // The pixels drawn before the resize are kept, and the canvas pointer fetched before it still
  // draws into the bitmap.
  EXPECT_EQ(Px(3, 2, 1, 255), Pixels(bitmap.get())[0]);
}

TEST(Canvas, TextInTheFontAndTheBrush) {
  TOwned<TBitmap> bitmap = MakeBitmap(60, 30, pf32bit);
  TCanvas* c = bitmap->Canvas();
  c->Font()->SetName(u"Arial");
  c->Font()->SetHeight(-12);
  c->Font()->SetColor(clRed);
  const TSize size = c->TextExtent(u"Text");
  EXPECT_GT(size.cx, 0);
  EXPECT_EQ(size.cx, c->TextWidth(u"Text"));
  // An empty string still has the full height of a line.
  EXPECT_EQ(size.cy, c->TextHeight(u""));
  TEXTMETRIC tm;
  GetTextMetrics(c->Handle(), tm);
  EXPECT_EQ(tm.tmHeight, size.cy);
  // A bigger font measures wider.
  c->Font()->SetHeight(-24);
  EXPECT_GT(c->TextWidth(u"Text"), size.cx);
  // Back to the first height, because the pixel checks below use the size measured with it.
  c->Font()->SetHeight(-12);

  // The brush fills the cells; a clear brush leaves them.
  auto red = [&](int32_t ATop, int32_t ABottom) {
    // Looks for a glyph pixel in the rows from ATop up to but not including ABottom. The limits
    // tell red text from the blue background, whose red is 0 and blue 255, and from untouched
    // pixels, whose red is 0.
    bool found = false;
    for (int32_t y = ATop; y < ABottom; ++y)
      for (int32_t x = 0; x < 60; ++x) {
        const TRGBQuad p = Pixels(bitmap.get())[y * 60 + x];
        found = found || (p.rgbRed > 200 && p.rgbBlue < 60);
      }
    return found;
  };
  c->Brush()->SetColor(clBlue);
  c->TextOut(0, 0, u"Text");
  // The bottom-left pixel of the text cell has the brush's colour. The next two checks take the
  // first column to the right of the cell and the first row below it, which stay untouched.
  EXPECT_EQ(Px(255, 0, 0, 255), Pixels(bitmap.get())[(size.cy - 1) * 60]);
  EXPECT_EQ(Px(0, 0, 0, 0), Pixels(bitmap.get())[size.cx]);
  EXPECT_EQ(Px(0, 0, 0, 0), Pixels(bitmap.get())[size.cy * 60]);
  EXPECT_TRUE(red(0, size.cy));
  // TextRect fills the whole rectangle and clips to it.
  c->TextRect(TRect(40, 0, 50, 5), 40, 0, u"    ");
  // The rectangle ends before x 50 and y 5, so x 49 in row 4 is its last pixel. The text is
  // blanks, which leaves the fill alone to be seen.
  EXPECT_EQ(Px(255, 0, 0, 255), Pixels(bitmap.get())[4 * 60 + 49]);
  EXPECT_EQ(Px(0, 0, 0, 0), Pixels(bitmap.get())[4 * 60 + 50]);
  EXPECT_EQ(Px(0, 0, 0, 0), Pixels(bitmap.get())[5 * 60 + 40]);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(0, 15, u"Text");
  EXPECT_EQ(Px(0, 0, 0, 0), Pixels(bitmap.get())[15 * 60]);
  EXPECT_TRUE(red(15, 30));
}

TEST(Bitmap, FormatsUnder32BitsReadOpaqueOnEveryPath) {
  for (TBitmapHandleType type : {bmDIB, bmDDB}) {
    TOwned<TBitmap> b24 = MakeBitmap(2, 1, pf24bit);
    b24->SetHandleType(type);
    // The alphas 4 and 0 have no place in 24 bits, so both pixels must read back as 255.
    SetPixels(b24.get(), {Px(1, 2, 3, 4), Px(5, 6, 7, 0)});
    EXPECT_EQ((std::vector<TRGBQuad>{Px(1, 2, 3, 255), Px(5, 6, 7, 255)}), Pixels(b24.get()));
    b24->Canvas()->Brush()->SetColor(clRed);
    b24->Canvas()->FillRect(TRect(0, 0, 1, 1));
    // Draws through the raw handle, past the canvas's own methods; the pixel must still read as
    // opaque.
    FillRect(b24->Canvas()->Handle(), TRect(1, 0, 2, 1), GetStockObject(BLACK_BRUSH));
    EXPECT_EQ((std::vector<TRGBQuad>{Px(0, 0, 255, 255), Px(0, 0, 0, 255)}), Pixels(b24.get()));

    TOwned<TBitmap> b32 = MakeBitmap(2, 1, pf32bit);
    b32->SetHandleType(type);
    SetPixels(b32.get(), {Px(1, 2, 3, 4), Px(0, 0, 0, 0)});
    EXPECT_EQ(Px(1, 2, 3, 4), Pixels(b32.get())[0]);
    // Turning it 24-bit makes it opaque.
    b32->SetPixelFormat(pf24bit);
    // The alpha is dropped without scaling the colour: 1, 2, 3 stay as they were although the
    // alpha was 4.
    EXPECT_EQ(Px(1, 2, 3, 255), Pixels(b32.get())[0]);
  }
  TOwned<TBitmap> device = MakeOwned<TBitmap>();
  EXPECT_EQ(pfDevice, device->PixelFormat());
  EXPECT_EQ(bmDDB, device->HandleType());
  // Choosing a format turns a device bitmap into a DIB, so the loop above sets the handle type
  // only after MakeBitmap has set the format.
  device->SetPixelFormat(pf32bit);
  EXPECT_EQ(bmDIB, device->HandleType());
}

TEST(Bitmap, AlphaFormatSwitchesConvertOnlyToAndFromPremultiplied) {
  const TRGBQuad straight = Px(255, 128, 0, 128);
  // 255 * 128 / 255 = 128 and 128 * 128 / 255 = 64.25, stored as 64. On the way back 64 * 255 /
  // 128 = 127.5 rounds up to 128, so this pixel survives both directions.
  const TRGBQuad premultiplied = Px(128, 64, 0, 128);
  struct TCase {
    TAlphaFormat From, To;
    TRGBQuad Before, After;
  };
  const TCase cases[] = {
      {afIgnored, afDefined, straight, straight},
      {afDefined, afIgnored, straight, straight},
      {afIgnored, afPremultiplied, straight, premultiplied},
      {afDefined, afPremultiplied, straight, premultiplied},
      {afPremultiplied, afDefined, premultiplied, straight},
      {afPremultiplied, afIgnored, premultiplied, straight},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.From) << "->" << int(c.To));
    TOwned<TBitmap> b = MakeBitmap(1, 1, pf32bit);
    // Set before the pixels are written, so that they count as being in this format; only the
    // second switch may convert them.
    b->SetAlphaFormat(c.From);
    SetPixels(b.get(), {c.Before});
    b->SetAlphaFormat(c.To);
    EXPECT_EQ(c.After, Pixels(b.get())[0]);
  }
}

TEST(Bitmap, DrawCopiesIgnoredAlphaAndBlendsTheRest) {
  TOwned<TBitmap> dest = MakeBitmap(2, 1, pf32bit);
  TOwned<TBitmap> src = MakeBitmap(1, 1, pf32bit);
  SetPixels(src.get(), {Px(0, 0, 100, 128)});
  dest->Canvas()->Brush()->SetColor(clBlue);
  dest->Canvas()->FillRect(TRect(0, 0, 2, 1));
  dest->Canvas()->Draw(0, 0, src.get());
  // With alpha ignored the source replaces the blue, and its 128 is copied along as a plain byte.
  EXPECT_EQ(Px(0, 0, 100, 128), Pixels(dest.get())[0]);
  src->SetAlphaFormat(afPremultiplied);  // red 100 becomes 50
  dest->Canvas()->Draw(1, 0, src.get());
  // The blend keeps (255 - 128) / 255 of the blue, which is 127, and adds the premultiplied red of
  // 50; the alpha is 128 + 127 = 255.
  EXPECT_EQ(Px(127, 0, 50, 255), Pixels(dest.get())[1]);
  // Stretched into a larger rectangle.
  TOwned<TBitmap> wide = MakeBitmap(3, 2, pf32bit);
  wide->Canvas()->StretchDraw(TRect(0, 0, 3, 2), dest.get());
  // Element 3 is the first pixel of the second row, which shows that the picture was stretched
  // downwards too.
  EXPECT_EQ(Px(0, 0, 100, 128), Pixels(wide.get())[3]);
}

TEST(Bitmap, BmpSaveAndLoadKeepPixelsAndFormat) {
  for (TPixelFormat format : {pf24bit, pf32bit}) {
    TOwned<TBitmap> b = MakeBitmap(3, 2, format);
    const std::vector<TRGBQuad> pixels{Px(1, 2, 3, 255),    Px(4, 5, 6, 10),     Px(7, 8, 9, 0),
                                       Px(10, 11, 12, 255), Px(13, 14, 15, 128), Px(16, 17, 18, 255)};
    SetPixels(b.get(), pixels);
    TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
    b->SaveToStream(stream.get());
    stream->SetPosition(0);
    TOwned<TBitmap> loaded = MakeOwned<TBitmap>();
    loaded->LoadFromStream(stream.get());
    EXPECT_EQ(format, loaded->PixelFormat());
    // Compared with what the bitmap holds, not with the list above, since a 24-bit bitmap has
    // already dropped the alphas.
    EXPECT_EQ(Pixels(b.get()), Pixels(loaded.get()));
  }
  // From an RT_BITMAP resource.
  TOwned<TBitmap> dot = MakeBitmap(1, 1, pf24bit);
  SetPixels(dot.get(), {Px(9, 8, 7, 255)});
  TOwned<TMemoryStream> file = MakeOwned<TMemoryStream>();
  dot->SaveToStream(file.get());
  // The entry points into the stream's memory, so the stream must outlive the loading. It is named
  // DOT and looked up as dot, so case does not matter.
  const TResourceEntry entry{u"BITMAP", u"DOT", static_cast<const uint8_t*>(file->Memory()),
                             static_cast<size_t>(file->Size())};
  const TResourceEntry* entries[] = {&entry};
  const TResourceModule module{entries};
  TOwned<TBitmap> fromResource = MakeOwned<TBitmap>();
  fromResource->LoadFromResourceName(&module, u"dot");
  EXPECT_EQ(Pixels(dot.get()), Pixels(fromResource.get()));
  EXPECT_THROW(fromResource->LoadFromResourceName(&module, u"missing"), EResNotFound);

  // A broken file leaves the bitmap as it was.
  TOwned<TBitmap> b = MakeBitmap(2, 2, pf32bit);
  TOwned<TMemoryStream> junk = MakeOwned<TMemoryStream>();
  // Begins like a BMP file but ends after 6 bytes, before the 14-byte file header is complete.
  junk->Write("BMjunk", 6);
  junk->SetPosition(0);
  EXPECT_THROW(b->LoadFromStream(junk.get()), EInvalidGraphic);
  EXPECT_EQ(2, b->Width());
  EXPECT_EQ(pf32bit, b->PixelFormat());
}

// A graphic of another file format, as the picture registry takes them.
class TTestGraphic : public TGraphic {
  ZRL_CLASS(TTestGraphic, TGraphic)
 public:
  bool Empty() const override { return FSize == 0; }
  int32_t Width() const override { return FSize; }
  int32_t Height() const override { return FSize; }
  void Assign(TPersistent* ASource) override {
    // A source of another class is passed over and leaves the size as it was.
    if (auto* source = Cast<TTestGraphic>(ASource)) FSize = source->FSize;
  }
  void Draw(TCanvas*, const TRect&) override {}
  // The stream's length becomes the side of the picture: a file of 5 bytes gives 5 x 5.
  void LoadFromStream(TStream* AStream) override { FSize = static_cast<int32_t>(AStream->Size()); }
  void SaveToStream(TStream* AStream) override {
    const std::string bytes(FSize, 'x');
    AStream->Write(bytes.data(), FSize);
  }

 private:
  // The whole state: width, height and the number of bytes saved; 0 means empty.
  int32_t FSize = 0;
};

TEST(Picture, FindsGraphicClassesByExtension) {
  TTempFolder folder;
  EXPECT_EQ(TBitmap::StaticClass(), TPicture::GraphicClassOf(u"BMP"));
  TPicture::RegisterFileFormat(u"tst", u"Test pictures", TTestGraphic::StaticClass());
  // The extension is in capitals although tst was registered, so the lookup must ignore case.
  WriteFile(folder.Path() / "a.TST", "12345");
  TOwned<TPicture> picture = MakeOwned<TPicture>();
  TCounter changes;
  picture->OnChange = MethodOf<&TCounter::Hit>(&changes);
  picture->LoadFromFile(folder.File(u"a.TST"));
  ASSERT_TRUE(Is<TTestGraphic>(picture->Graphic()));
  EXPECT_EQ(5, picture->Width());
  EXPECT_EQ(1, changes.Count);
  // A change of the graphic itself is passed on to the picture's own event.
  picture->Graphic()->Changed(nullptr);
  EXPECT_EQ(2, changes.Count);

  // SetGraphic copies.
  TOwned<TPicture> other = MakeOwned<TPicture>();
  other->Assign(picture.get());
  EXPECT_NE(picture->Graphic(), other->Graphic());
  EXPECT_EQ(5, other->Height());
  ExpectRaises<ENotSupportedException>([&] { picture->Graphic()->SetSize(1, 1); },
                                       u"Cannot change the size of a TTestGraphic");
  // Also keeps the class from being found by tests that run later. The picture goes on holding its
  // graphic, as the width of 5 after the failed load shows.
  TPicture::UnregisterGraphicClass(TTestGraphic::StaticClass());
  ExpectRaises<EInvalidGraphic>([&] { picture->LoadFromFile(folder.File(u"a.TST")); },
                                u"Unknown picture file extension (.tst)");
  EXPECT_EQ(5, picture->Width());

  TOwned<TBitmap> b = MakeBitmap(2, 3, pf24bit);
  b->SaveToFile(folder.File(u"b.bmp"));
  // The file's extension decides the class again, so a bitmap takes the place of the test graphic.
  picture->LoadFromFile(folder.File(u"b.bmp"));
  EXPECT_EQ(3, picture->Height());
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TTestGraphic)
