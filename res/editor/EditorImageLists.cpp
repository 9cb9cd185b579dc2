/*
 * Draws the editor's small, large and structure pictures in code and stores each set as a packed
 * image list, once for every listed DPI by day and by night. Control runs from
 * GenerateEditorImageLists to DrawList, which asks SetPictures for one drawing function per index
 * and runs them in turn over a single wide strip. The drawing functions know only the 16-unit grid
 * and the ink they are handed, so size and day or night are settled outside them. They share one
 * canvas, so a function that changes its state must put it back. The finished strip is turned to
 * straight alpha, copied to a bitmap, added to a list and written out.
 */
#include "editor/EditorImageLists.h"

#include <functional>
#include <span>
#include <vector>

#include "Editor/KVX.Designer.Resources.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"
#include "gen/GeneratedPicture.h"
#include "gen/ResourceFolder.h"

namespace {

constexpr TAlphaColor ARGB(uint32_t AValue) { return static_cast<TAlphaColor>(AValue); }
TRectF RectF(float ALeft, float ATop, float ARight, float ABottom) { return {ALeft, ATop, ARight, ABottom}; }

// Every picture is drawn on a grid of 16 x 16 units, scaled to the list's size; lines a unit wide
// on half units stay crisp at 16 pixels.
struct TInk {
  TAlphaColor Line;    // outlines and marks
  TAlphaColor Fill;    // bodies and pages
  TAlphaColor Accent;  // screens, title bars, the chosen state
  TAlphaColor Warm;    // warnings, the moon
  TAlphaColor Stop;    // what is switched off
};
// Every ink is opaque (top byte FF). Night swaps light and dark: lines turn light and bodies dark,
// so a drawing that keeps to these names works on both.
constexpr TInk kDay{ARGB(0xFF4A5260), ARGB(0xFFE9EFF7), ARGB(0xFF2F7BD8), ARGB(0xFFE89B17), ARGB(0xFFD64541)};
constexpr TInk kNight{ARGB(0xFFD0D5DD), ARGB(0xFF3A4350), ARGB(0xFF6AAAF2), ARGB(0xFFF0B030), ARGB(0xFFF06A5E)};

using TDrawPicture = std::function<void(TGpGraphics* C, const TInk& K)>;

void Body(TGpGraphics* C, const TInk& K, const TRectF& R, float ARadius = 1.5f) {
  C->FillRoundedRectangle(K.Line, R, ARadius, ARadius);
  C->FillRoundedRectangle(K.Fill, RectF(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1), ARadius - 0.5f, ARadius - 0.5f);
}

// Joins the points in the order given and closes the shape with a line from the last to the first.
// APoints must not be empty, as its front and back are read unchecked.
void Polygon(TGpGraphics* C, TAlphaColor AColor, std::vector<TPointF> APoints) {
  TGpPath path;
  path.AddLines(APoints);
  path.AddLine(APoints.back(), APoints.front());
  C->FillPath(TGpSolidBrush(AColor), path);
}

// The plain picture of an index without a meaning of its own.
void Plain(TGpGraphics* C, const TInk& K) { Body(C, K, RectF(3, 3, 13, 13)); }

// A device: its body, its screen, and its button on the short side.
void Device(TGpGraphics* C, const TInk& K, const TRectF& R, bool AButton = true) {
  Body(C, K, R);
  // A square counts as wide, so its button goes to the right.
  const bool tall = R.Bottom - R.Top > R.Right - R.Left;
  // The button's side leaves 3.5 units instead of 2. For RectF(3, 1, 13, 15) the screen is 5..11
  // by 3..11.5 and the button is centred on (8, 13), between the screen and the border.
  const TRectF screen = tall ? RectF(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 3.5f)
                             : RectF(R.Left + 2, R.Top + 2, R.Right - 3.5f, R.Bottom - 2);
  C->FillRectangle(TGpSolidBrush(K.Accent), screen);
  // The screen has already left the button's room, so a device without one keeps an empty strip
  // there.
  if (!AButton) return;
  const float cx = tall ? (R.Left + R.Right) / 2 : R.Right - 2;
  const float cy = tall ? R.Bottom - 2 : (R.Top + R.Bottom) / 2;
  C->FillEllipse(TGpSolidBrush(K.Line), RectF(cx - 0.75f, cy - 0.75f, cx + 0.75f, cy + 0.75f));
}

void Window(TGpGraphics* C, const TInk& K) {
  Body(C, K, RectF(1, 2, 15, 14), 1);
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(2, 3, 14, 5.5f));
}

void Moon(TGpGraphics* C, const TInk& K) {
  C->FillEllipse(TGpSolidBrush(K.Warm), RectF(2, 2, 14, 14));
  // The dark part cut out: what lies under it shows through.
  C->SetCompositingMode(cmSourceCopy);
  // The alpha of 0 works only in source-copy mode; blended over, it would change nothing. The
  // circle reaches x = 17.5, into the next picture's cell, which loses nothing because DrawList
  // draws from left to right and fills that cell later.
  C->FillEllipse(TGpSolidBrush(ARGB(0)), RectF(5.5f, -0.5f, 17.5f, 11.5f));
  // The next pictures use the same canvas and rely on blending for their smooth edges.
  C->SetCompositingMode(cmSourceOver);
}

void Warning(TGpGraphics* C, const TInk& K) {
  Polygon(C, K.Warm, {{8, 1.5f}, {15, 14.5f}, {1, 14.5f}});
  // One dark colour for day and night: the triangle stays a bright orange in both, and the night's
  // light line colour would stand out less on it.
  const TAlphaColor mark = ARGB(0xFF3A2A00);
  C->FillRectangle(TGpSolidBrush(mark), RectF(7.25f, 5.5f, 8.75f, 10.5f));
  C->FillRectangle(TGpSolidBrush(mark), RectF(7.25f, 11.5f, 8.75f, 13));
}

void Current(TGpGraphics* C, const TInk& K) { Polygon(C, K.Accent, {{4, 2.5f}, {13, 8}, {4, 13.5f}}); }

void DefaultLayout(TGpGraphics* C, const TInk& K) {
  // Two columns by two rows: tiles at 2..7 and 9..14, with a gap of two units.
  for (const float x : {2.0f, 9.0f})
    for (const float y : {2.0f, 9.0f}) Body(C, K, RectF(x, y, x + 5, y + 5), 1);
}

void CarUnit(TGpGraphics* C, const TInk& K) {
  Body(C, K, RectF(0.5f, 4, 15.5f, 12));
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(4, 5.5f, 12, 10.5f));
  for (const float x : {2.25f, 13.75f}) C->FillEllipse(TGpSolidBrush(K.Line), RectF(x - 1, 7, x + 1, 9));
}

// The device frame hidden: the screen alone, its edge dashed where the frame was.
void FrameHidden(TGpGraphics* C, const TInk& K) {
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(5, 3.5f, 11, 12));
  // The pen is centred on its path, so the dashes cover 3..13 by 1..15, the same outline as the
  // device in ButtonsHidden.
  C->DrawRectangle(TGpPen(K.Line, 1, dsDash), RectF(3.5f, 1.5f, 12.5f, 14.5f));
}

// The device buttons hidden: the device with its button struck out.
void ButtonsHidden(TGpGraphics* C, const TInk& K) {
  Device(C, K, RectF(3, 1, 13, 15), false);
  // The middle of this line is (8, 13), where Device would have put the button.
  C->DrawLine(TGpPen(K.Stop, 1.5f), {5, 15}, {11, 11});
}

// ---- The resources dialog's pictures ----

void Plus(TGpGraphics* C, const TInk& K) {
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(7, 2, 9, 14));
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(2, 7, 14, 9));
}

void Cross(TGpGraphics* C, const TInk& K) {
  C->DrawLine(TGpPen(K.Stop, 2), {3.5f, 3.5f}, {12.5f, 12.5f});
  C->DrawLine(TGpPen(K.Stop, 2), {12.5f, 3.5f}, {3.5f, 12.5f});
}

// A pencil lying from the top right to the bottom left, its point down.
void Pencil(TGpGraphics* C, const TInk& K) {
  Polygon(C, K.Line, {{11, 1.5f}, {14.5f, 5}, {5.5f, 14}, {2, 14}, {2, 10.5f}});
  Polygon(C, K.Warm, {{11, 3}, {13, 5}, {5, 13}, {3, 11}});
  Polygon(C, K.Line, {{2, 14}, {2, 12}, {4, 14}});
}

// A theme: a page of colour swatches; the default one carries the accent's band on top.
void Theme(TGpGraphics* C, const TInk& K, bool ADefault) {
  Body(C, K, RectF(1.5f, 1.5f, 14.5f, 14.5f), 1.5f);
  if (ADefault) C->FillRectangle(TGpSolidBrush(K.Accent), RectF(2.5f, 2.5f, 13.5f, 5));
  const TAlphaColor swatches[] = {K.Stop, K.Warm, K.Accent, K.Line};
  for (int32_t i = 0; i < 4; ++i) {
    // Even indices go left and the first two on top, giving corners (3.5, 6), (8.5, 6), (3.5,
    // 10.5) and (8.5, 10.5). The top row starts one unit below the default theme's band.
    const float x = i % 2 == 0 ? 3.5f : 8.5f, y = i < 2 ? 6 : 10.5f;
    C->FillRectangle(TGpSolidBrush(swatches[i]), RectF(x, y, x + 4, y + 3));
  }
}

// Generate: a picture with a spark at its corner.
void Generate(TGpGraphics* C, const TInk& K) {
  Body(C, K, RectF(1, 4, 12, 15), 1);
  Polygon(C, K.Accent, {{2, 14}, {5, 9.5f}, {7.5f, 12}, {9, 10.5f}, {11, 14}});
  // The spark comes last because it overlaps the page's corner. Its points alternate between 3.5
  // units from the centre (12.5, 4) and the inner corners, and the right tip just touches the
  // grid's edge at 16.
  Polygon(C, K.Warm, {{12.5f, 0.5f}, {13.5f, 3}, {16, 4}, {13.5f, 5}, {12.5f, 7.5f}, {11.5f, 5}, {9, 4}, {11.5f, 3}});
}

// ---- The toolbar's large pictures ----

void NewPage(TGpGraphics* C, const TInk& K) {
  Polygon(C, K.Line, {{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}});
  Polygon(C, K.Fill, {{4, 2}, {9.5f, 2}, {12, 4.5f}, {12, 14}, {4, 14}});
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(7.25f, 6, 8.75f, 12));
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(5, 8.25f, 11, 9.75f));
}

void Folder(TGpGraphics* C, const TInk& K) {
  Polygon(C, K.Line, {{1, 3}, {6, 3}, {7.5f, 4.5f}, {15, 4.5f}, {15, 14}, {1, 14}});
  Polygon(C, K.Fill, {{2, 4}, {5.5f, 4}, {7, 5.5f}, {14, 5.5f}, {14, 13}, {2, 13}});
  Polygon(C, K.Warm, {{2, 13}, {4, 7.5f}, {15.5f, 7.5f}, {13.5f, 13}});
}

void Disk(TGpGraphics* C, const TInk& K) {
  Body(C, K, RectF(1.5f, 1.5f, 14.5f, 14.5f), 1.5f);
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(4, 2.5f, 12, 6.5f));
  C->FillRectangle(TGpSolidBrush(K.Line), RectF(4, 9, 12, 14.5f));
  C->FillRectangle(TGpSolidBrush(K.Fill), RectF(5, 10, 11, 13.5f));
}

void Pictures(TGpGraphics* C, const TInk& K) {
  // The back picture goes first, so that the front one covers its corner.
  Body(C, K, RectF(4, 1, 15, 10), 1);
  Body(C, K, RectF(1, 5, 12, 15), 1);
  Polygon(C, K.Accent, {{2, 14}, {5.5f, 9}, {8, 12}, {9.5f, 10.5f}, {11, 14}});
  C->FillEllipse(TGpSolidBrush(K.Warm), RectF(8, 6.5f, 10.5f, 9));
}

void Sliders(TGpGraphics* C, const TInk& K) {
  const float knobs[] = {5, 10, 7};
  for (int32_t i = 0; i < 3; ++i) {
    // The tracks lie at 3.5, 8 and 12.5; knobs holds the x of each one's knob.
    const float y = 3.5f + 4.5f * static_cast<float>(i);
    C->FillRectangle(TGpSolidBrush(K.Line), RectF(1.5f, y - 0.5f, 14.5f, y + 0.5f));
    C->FillEllipse(TGpSolidBrush(K.Line), RectF(knobs[i] - 2, y - 2, knobs[i] + 2, y + 2));
    C->FillEllipse(TGpSolidBrush(K.Accent), RectF(knobs[i] - 1.2f, y - 1.2f, knobs[i] + 1.2f, y + 1.2f));
  }
}

void Palette(TGpGraphics* C, const TInk& K) {
  C->FillEllipse(TGpSolidBrush(K.Line), RectF(1, 1.5f, 15, 14.5f));
  C->FillEllipse(TGpSolidBrush(K.Fill), RectF(2, 2.5f, 14, 13.5f));
  const TAlphaColor dots[] = {K.Stop, K.Warm, K.Accent, ARGB(0xFF3DAA5C)};
  // Paired with dots by index; the two arrays and the loop's count of 4 must change together.
  const TPointF places[] = {{5, 6}, {8, 4.5f}, {11, 6}, {11, 9.5f}};
  for (int32_t i = 0; i < 4; ++i)
    C->FillEllipse(TGpSolidBrush(dots[i]), RectF(places[i].X - 1.3f, places[i].Y - 1.3f, places[i].X + 1.3f, places[i].Y + 1.3f));
  C->FillEllipse(TGpSolidBrush(K.Line), RectF(4.5f, 9, 7.5f, 12));
}

// ---- The structure tree's pictures ----

void View(TGpGraphics* C, const TInk& K) { Body(C, K, RectF(2, 3, 14, 13), 1); }

void ListItem(TGpGraphics* C, const TInk& K) {
  Body(C, K, RectF(1, 4, 15, 12), 1);
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(3, 6, 5, 10));
  C->FillRectangle(TGpSolidBrush(K.Line), RectF(6.5f, 6.5f, 13, 7.5f));
  C->FillRectangle(TGpSolidBrush(K.Line), RectF(6.5f, 8.5f, 11, 9.5f));
}

void Container(TGpGraphics* C, const TInk& K) {
  Body(C, K, RectF(1, 1, 15, 15), 1);
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(3, 3, 13, 7));
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(3, 9, 13, 13));
}

void Pager(TGpGraphics* C, const TInk& K) {
  Body(C, K, RectF(5, 1, 15, 12), 1);
  Body(C, K, RectF(1, 3, 11, 14), 1);
  // Comparing floats with == holds here, since x takes the literal 4 itself and is not computed.
  for (const float x : {4.0f, 6.0f, 8.0f}) C->FillEllipse(TGpSolidBrush(x == 4 ? K.Accent : K.Line), RectF(x - 0.75f, 11, x + 0.75f, 12.5f));
}

void MainView(TGpGraphics* C, const TInk& K) {
  Body(C, K, RectF(3, 0.5f, 13, 15.5f), 1.5f);
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(4.5f, 2, 11.5f, 5));
  C->FillRectangle(TGpSolidBrush(K.Line), RectF(4.5f, 7, 11.5f, 8));
  C->FillRectangle(TGpSolidBrush(K.Line), RectF(4.5f, 10, 9.5f, 11));
}

void ScrollView(TGpGraphics* C, const TInk& K) {
  Body(C, K, RectF(1, 1, 15, 15), 1);
  C->FillRectangle(TGpSolidBrush(K.Line), RectF(11, 2, 12, 14));
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(12, 3, 14, 8));
}

void PaginatedContainer(TGpGraphics* C, const TInk& K) {
  Body(C, K, RectF(1, 1, 15, 15), 1);
  C->FillRectangle(TGpSolidBrush(K.Accent), RectF(3, 3, 13, 10));
  for (const float x : {5.5f, 8.0f, 10.5f})
    C->FillEllipse(TGpSolidBrush(x == 5.5f ? K.Accent : K.Line), RectF(x - 0.9f, 11.5f, x + 0.9f, 13.3f));
}

// The pictures of a set, in index order.
std::vector<TDrawPicture> SetPictures(TKVXImageSet ASet) {
  // Each slot starts as Plain, so an index not assigned below still gets a picture. The
  // assignments are unchecked: Count must exceed the highest index used.
  std::vector<TDrawPicture> pictures(static_cast<size_t>(KVXImageSetInfo(ASet).Count), Plain);
  // R is captured by value because the returned function runs after this call has ended.
  const auto device = [](TRectF R) { return [R](TGpGraphics* C, const TInk& K) { Device(C, K, R); }; };
  switch (ASet) {
    case isImages:
      pictures[kKVXImageAdd] = Plus;
      pictures[kKVXImageDelete] = Cross;
      pictures[kKVXImageEdit] = Pencil;
      pictures[kKVXImageView] = Window;
      pictures[kKVXImageTheme] = [](TGpGraphics* C, const TInk& K) { Theme(C, K, false); };
      pictures[kKVXImageDefaultTheme] = [](TGpGraphics* C, const TInk& K) { Theme(C, K, true); };
      pictures[kKVXImageGenerate] = Generate;
      pictures[kKVXImageNightMode] = Moon;
      pictures[kKVXImageWarning] = Warning;
      pictures[kKVXImageHistoryCurrent] = Current;
      pictures[kKVXImageLayoutDefault] = DefaultLayout;
      pictures[kKVXImageTabletPortrait] = device(RectF(3, 1, 13, 15));
      pictures[kKVXImageTabletLandscape] = device(RectF(1, 3, 15, 13));
      pictures[kKVXImagePhonePortrait] = device(RectF(4.5f, 1, 11.5f, 15));
      pictures[kKVXImagePhoneLandscape] = device(RectF(1, 4.5f, 15, 11.5f));
      pictures[kKVXImageCarUnit] = CarUnit;
      pictures[kKVXImageFrameHidden] = FrameHidden;
      pictures[kKVXImageButtonsHidden] = ButtonsHidden;
      break;
    // Replaces the whole vector, so this set's length is the six entries here and not Count.
    case isLargeImages: pictures = {NewPage, Folder, Disk, Pictures, Sliders, Palette}; break;
    case isStructure:
      // Indices without an entry, such as 0 and 3, stay Plain. The numbers are positions in the
      // list, so moving one changes which picture an index shows.
      pictures[1] = View;
      pictures[2] = ListItem;
      pictures[4] = Container;
      pictures[5] = Pager;
      pictures[6] = MainView;
      pictures[10] = ScrollView;
      pictures[11] = PaginatedContainer;
      break;
  }
  return pictures;
}

// The set's pictures at ASize pixels as a list's packed stream.
TBytes DrawList(TKVXImageSet ASet, int32_t ASize, bool ADark) {
  const std::vector<TDrawPicture> pictures = SetPictures(ASet);
  const auto count = static_cast<int32_t>(pictures.size());
  // One row of square cells: six pictures at 20 pixels make a strip of 120 x 20.
  TDecodedImage image(ASize * count, ASize, TAlphaRepresentation::Premultiplied, MimeTypePNG);
  {
    // The block ends the canvas's life before the pixels are read and converted below.
    TOwned<TGpGraphics> canvas = VectorCanvasOn(image);
    canvas->SetSmoothingMode(smAntiAlias);
    canvas->SetPixelOffsetMode(pomHalf);
    // Divided as a double: 20 pixels give 1.25, where whole numbers would give 1.
    const double scale = ASize / 16.0;
    for (int32_t i = 0; i < count; ++i) {
      canvas->SaveTransform();
      // The shift is in pixels and the scale acts inside it: at 20 pixels, unit 8 of picture 2
      // lands at 40 + 10 = 50.
      canvas->TranslateTransform(static_cast<double>(i) * ASize, 0);
      canvas->ScaleTransform(scale, scale);
      pictures[static_cast<size_t>(i)](canvas.get(), ADark ? kNight : kDay);
      // Without this the shifts and scales would pile up from one picture to the next.
      canvas->RestoreTransform();
    }
  }
  // The list takes a 32-bit strip with straight alpha.
  const std::span<TRGBQuad> pixels(reinterpret_cast<TRGBQuad*>(image.Bits()), image.ByteCount() / 4);
  // Works in place on the image's own buffer, so it must run once, after all drawing. A red of 128
  // at alpha 128 becomes 255.
  TZRLColors::Unpremultiply(pixels);
  TOwned<TBitmap> strip = MakeOwned<TBitmap>();
  strip->SetPixelFormat(pf32bit);
  strip->SetAlphaFormat(afDefined);
  strip->SetSize(image.Width(), image.Height());
  WriteBitmapPixels(strip->Handle(), image.Width(), image.Height(), pixels.data());
  TOwned<TZRLImageList> list = MakeOwned<TZRLImageList>(nullptr);
  // The cell size is set before the strip is added; the strip's width is that size times the
  // count.
  list->SetSize(ASize);
  list->AddBitmap(strip.get());
  TOwned<TBytesStream> stream = MakeOwned<TBytesStream>();
  list->WriteData(stream.get());
  TBytes bytes = stream->Bytes();
  // The stream's buffer can be longer than what was written, so the copy is cut to the stream's
  // size to keep spare bytes out of the resource.
  bytes.resize(static_cast<size_t>(stream->Size()));
  return bytes;
}

}  // namespace

// Adds one resource for each set, shade and DPI, the name telling them apart. The size multiplies
// before it divides, in whole numbers: a set of size 16 at 120 DPI gives 1920 / 96 = 20 pixels,
// and a fraction would be dropped.
void GenerateEditorImageLists(TResourceFolder* AFolder) {
  for (const TKVXImageSet set : {isImages, isLargeImages, isStructure})
    for (const bool dark : {false, true})
      for (const int32_t dpi : kKVXImageListDPIs)
        AFolder->Add(u"RCDATA", KVXImageListResourceName(set, dpi, dark), u"licz",
                     DrawList(set, KVXImageSetInfo(set).Size * dpi / 96, dark));
}
