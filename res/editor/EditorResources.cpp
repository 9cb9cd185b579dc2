#include "editor/EditorResources.h"

#include "editor/EditorImageLists.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"
#include "gen/GeneratedPicture.h"
#include "gen/ResourceFolder.h"

namespace {

constexpr TAlphaColor ARGB(uint32_t AValue) { return static_cast<TAlphaColor>(AValue); }

// AColor with no alpha: a gradient towards it fades the colour out without darkening it.
constexpr TAlphaColor Clear(TAlphaColor AColor) { return ARGB(static_cast<uint32_t>(AColor) & 0x00FFFFFFu); }

TRectF RectF(float ALeft, float ATop, float ARight, float ABottom) { return {ALeft, ATop, ARight, ABottom}; }

// Draws frame AIndex of a picture into AFrame (pixels of the whole strip).
using TDrawFrame = std::function<void(TGpGraphics* ACanvas, const TRectF& AFrame, int32_t AIndex)>;

// AFrames frames of AFrameSize side by side, drawn anti-aliased, as a skin-image stream with its
// frame count and margins.
TBytes DrawSkinImage(TSize AFrameSize, int32_t AFrames, const TRect& AMargins, const TDrawFrame& ADraw) {
  TDecodedImage image(AFrameSize.cx * AFrames, AFrameSize.cy, TAlphaRepresentation::Premultiplied, MimeTypePNG);
  {
    TOwned<TGpGraphics> canvas = VectorCanvasOn(image);
    // Smooth edges, and whole coordinates on the pixels' edges, so that straight edges stay crisp.
    canvas->SetSmoothingMode(smAntiAlias);
    canvas->SetPixelOffsetMode(pomHalf);
    for (int32_t i = 0; i < AFrames; ++i) {
      const auto left = static_cast<float>(i * AFrameSize.cx);
      ADraw(canvas.get(), RectF(left, 0, left + static_cast<float>(AFrameSize.cx), static_cast<float>(AFrameSize.cy)), i);
    }
  }
  // The skin image takes straight alpha.
  const std::span<TRGBQuad> pixels(reinterpret_cast<TRGBQuad*>(image.Bits()), image.ByteCount() / 4);
  TZRLColors::Unpremultiply(pixels);
  TOwned<TZRLSkinImage> picture = MakeOwned<TZRLSkinImage>();
  picture->BeginUpdate();
  picture->LoadFromBits(pixels.data(), image.Width(), image.Height());
  picture->SetLayout(ilHorizontal);
  picture->SetFrameCount(AFrames);
  picture->SetMargins(AMargins);
  picture->EndUpdate();
  TOwned<TBytesStream> stream = MakeOwned<TBytesStream>();
  picture->SaveToStream(stream.get());
  TBytes bytes = stream->Bytes();
  bytes.resize(static_cast<size_t>(stream->Size()));
  return bytes;
}

// ---- The bar ----------------------------------------------------------------------------------

struct TBarColors {
  TAlphaColor Fill;
  TAlphaColor Border;
  TAlphaColor Rule;       // the separator's line
  TAlphaColor RuleLight;  // and its light edge
  TAlphaColor Mark;       // the "more" chevrons
};
constexpr TBarColors kDay{ARGB(0xFFECEFF3), ARGB(0xFFB9C1CC), ARGB(0xFFAEB6C2), ARGB(0xFFFFFFFF), ARGB(0xFF4A5260)};
constexpr TBarColors kNight{ARGB(0xFF2A2D33), ARGB(0xFF4B505A), ARGB(0xFF17191D), ARGB(0xFF50555F), ARGB(0xFFCDD2DA)};

const TBarColors& BarColors(bool ANight) { return ANight ? kNight : kDay; }

// A rounded plate: the fill framed in a one-pixel border.
void DrawPlate(TGpGraphics* ACanvas, const TRectF& R, TAlphaColor AFill, TAlphaColor ABorder) {
  ACanvas->FillRoundedRectangle(ABorder, R, 3, 3);
  ACanvas->FillRoundedRectangle(AFill, RectF(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1), 2, 2);
}

void DrawBackground(TGpGraphics* ACanvas, const TRectF& R, int32_t AIndex) {
  const TBarColors& colors = BarColors(AIndex == 1);
  DrawPlate(ACanvas, R, colors.Fill, colors.Border);
}

// Day down, day hot, night down, night hot: a pressed button is deeper and bluer than a hot one.
void DrawButton(TGpGraphics* ACanvas, const TRectF& R, int32_t AIndex) {
  static constexpr TAlphaColor kFill[] = {ARGB(0xFFBFD6F3), ARGB(0xFFE1ECFA), ARGB(0xFF2D4C73), ARGB(0xFF3C4452)};
  static constexpr TAlphaColor kBorder[] = {ARGB(0xFF6F9AD3), ARGB(0xFFAFC7E8), ARGB(0xFF5D8CC8), ARGB(0xFF5E6878)};
  DrawPlate(ACanvas, R, kFill[AIndex], kBorder[AIndex]);
}

// A groove: a dark line with a light one beside it, thinning out over the top and bottom margins.
void DrawSeparator(TGpGraphics* ACanvas, const TRectF& R, int32_t AIndex) {
  const TBarColors& colors = BarColors(AIndex == 1);
  for (const auto& [x, color] : {std::pair{R.Left, colors.Rule}, std::pair{R.Left + 1, colors.RuleLight}}) {
    ACanvas->FillRectangle(TGpLinearGradientBrush(RectF(x, R.Top + 2, x + 1, R.Top + 10), Clear(color), color, gmVertical),
                           RectF(x, R.Top + 2, x + 1, R.Top + 10));
    ACanvas->FillRectangle(TGpSolidBrush(color), RectF(x, R.Top + 10, x + 1, R.Bottom - 10));
    ACanvas->FillRectangle(TGpLinearGradientBrush(RectF(x, R.Bottom - 10, x + 1, R.Bottom - 2), color, Clear(color), gmVertical),
                           RectF(x, R.Bottom - 10, x + 1, R.Bottom - 2));
  }
}

// The plain-selection button: an arrow pointer.
void DrawCursor(TGpGraphics* ACanvas, const TRectF& R, int32_t /*AIndex*/) {
  const float x = R.Left, y = R.Top;
  const std::vector<TPointF> arrow{{x + 6, y + 3},   {x + 6, y + 18},  {x + 9.5f, y + 14.5f}, {x + 12, y + 20},
                                   {x + 14.5f, y + 19}, {x + 12, y + 13.5f}, {x + 17, y + 13.5f}};
  TGpPath path;
  path.AddLines(arrow);
  path.AddLine(arrow.back(), arrow.front());
  ACanvas->FillPath(TGpSolidBrush(ARGB(0xFF5B9BE6)), path);
  ACanvas->DrawPath(TGpPen(ARGB(0xFF1E5AA8), 1.2f), path);
}

// Two chevrons pointing down: more entries than the bar shows.
void DrawMore(TGpGraphics* ACanvas, const TRectF& R, int32_t AIndex) {
  const TGpPen pen(BarColors(AIndex == 1).Mark, 1.6f);
  const float cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  for (const float top : {cy - 4.5f, cy + 0.5f}) {
    const std::vector<TPointF> chevron{{cx - 3.5f, top}, {cx, top + 3.5f}, {cx + 3.5f, top}};
    ACanvas->DrawLines(pen, chevron);
  }
}

// ---- The glyphs ---------------------------------------------------------------------------------

// Mid tones that read on the day bar and, at the night's reduced alpha, on the night bar.
constexpr TAlphaColor kOutline = ARGB(0xFF5E6B7E);
constexpr TAlphaColor kPaper = ARGB(0xFFDCE7F5);
constexpr TAlphaColor kBlue = ARGB(0xFF3E86DB);
constexpr TAlphaColor kOrange = ARGB(0xFFF0922E);
constexpr TAlphaColor kGreen = ARGB(0xFF38A969);

// A framed box: the paper colour inside an outline.
void Box(TGpGraphics* ACanvas, const TRectF& R, TAlphaColor AFill = kPaper) {
  ACanvas->FillRectangle(TGpSolidBrush(AFill), R);
  ACanvas->DrawRectangle(TGpPen(kOutline, 1), RectF(R.Left + 0.5f, R.Top + 0.5f, R.Right - 0.5f, R.Bottom - 0.5f));
}

void Fill(TGpGraphics* ACanvas, TAlphaColor AColor, float ALeft, float ATop, float ARight, float ABottom) {
  ACanvas->FillRectangle(TGpSolidBrush(AColor), RectF(ALeft, ATop, ARight, ABottom));
}

struct TGlyph {
  const char16_t* Name;
  // Draws in the 22-pixel square whose top-left is (X, Y).
  void (*Draw)(TGpGraphics* ACanvas, float X, float Y);
};

// In the order the palette offers them.
constexpr TGlyph kGlyphs[] = {
    {u"GLYPH_SKINNEDBUTTON",  // a rounded button with a caption bar
     [](TGpGraphics* C, float X, float Y) {
       C->FillRoundedRectangle(kOutline, RectF(X + 2, Y + 6, X + 20, Y + 16), 4, 4);
       C->FillRoundedRectangle(kBlue, RectF(X + 3, Y + 7, X + 19, Y + 15), 3, 3);
       Fill(C, ARGB(0xFFFFFFFF), X + 7, Y + 10, X + 15, Y + 12);
     }},
    {u"GLYPH_SKINNEDCONTAINER",  // a box holding two boxes
     [](TGpGraphics* C, float X, float Y) {
       Box(C, RectF(X + 2, Y + 3, X + 20, Y + 19));
       Fill(C, kBlue, X + 5, Y + 6, X + 17, Y + 10);
       Fill(C, kOrange, X + 5, Y + 12, X + 11, Y + 16);
     }},
    {u"GLYPH_SKINNEDSCROLLVIEW",  // a box with a bar and its thumb down the right
     [](TGpGraphics* C, float X, float Y) {
       Box(C, RectF(X + 2, Y + 2, X + 20, Y + 20));
       Fill(C, kOutline, X + 15, Y + 4, X + 16, Y + 18);
       Fill(C, kBlue, X + 16, Y + 6, X + 18, Y + 12);
       for (float row : {6.0f, 10.0f, 14.0f}) Fill(C, kOutline, X + 5, Y + row, X + 12, Y + row + 1.5f);
     }},
    {u"GLYPH_SKINNEDHORIZONTALSCROLLVIEW",  // a box with a bar and its thumb along the bottom
     [](TGpGraphics* C, float X, float Y) {
       Box(C, RectF(X + 2, Y + 2, X + 20, Y + 20));
       Fill(C, kOutline, X + 4, Y + 15, X + 18, Y + 16);
       Fill(C, kBlue, X + 10, Y + 16, X + 16, Y + 18);
       for (float column : {6.0f, 10.0f, 14.0f}) Fill(C, kOutline, X + column, Y + 5, X + column + 1.5f, Y + 12);
     }},
    {u"GLYPH_SKINNEDPAGINATEDCONTAINER",  // two pages, one behind the other, and page dots
     [](TGpGraphics* C, float X, float Y) {
       Box(C, RectF(X + 7, Y + 2, X + 20, Y + 14), ARGB(0xFFB9CCE6));
       Box(C, RectF(X + 2, Y + 5, X + 15, Y + 17));
       C->FillEllipse(TGpSolidBrush(kBlue), RectF(X + 5, Y + 18.5f, X + 8, Y + 21.5f));
       C->FillEllipse(TGpSolidBrush(kOutline), RectF(X + 10, Y + 18.5f, X + 13, Y + 21.5f));
     }},
    {u"GLYPH_SKINNEDCONTROL",  // a square of two states, normal and pressed
     [](TGpGraphics* C, float X, float Y) {
       Fill(C, kOutline, X + 3, Y + 3, X + 19, Y + 19);
       Fill(C, ARGB(0xFF8C96A5), X + 4, Y + 4, X + 18, Y + 18);
       std::vector<TPointF> half{{X + 18, Y + 4}, {X + 18, Y + 18}, {X + 4, Y + 18}};
       TGpPath path;
       path.AddLines(half);
       C->FillPath(TGpSolidBrush(kBlue), path);
     }},
    {u"GLYPH_SKINNEDIMAGEDISPLAY",  // a picture: a sun over two hills
     [](TGpGraphics* C, float X, float Y) {
       Box(C, RectF(X + 2, Y + 3, X + 20, Y + 19), ARGB(0xFFCFE3F7));
       C->FillEllipse(TGpSolidBrush(kOrange), RectF(X + 12, Y + 5, X + 17, Y + 10));
       TGpPath hills;
       hills.AddLines(std::vector<TPointF>{{X + 3, Y + 18}, {X + 8, Y + 10}, {X + 12, Y + 15}, {X + 14, Y + 12},
                                           {X + 19, Y + 18}});
       C->FillPath(TGpSolidBrush(kGreen), hills);
     }},
    {u"GLYPH_SKINNEDEQUALIZERDISPLAY",  // bands of different levels
     [](TGpGraphics* C, float X, float Y) {
       const float levels[] = {9, 4, 11, 6, 13};
       for (int32_t i = 0; i < 5; ++i) {
         const float left = X + 2 + static_cast<float>(i) * 4;
         Fill(C, kOutline, left + 1, Y + 2, left + 2, Y + 20);
         Fill(C, kBlue, left, Y + 2 + levels[i], left + 3, Y + 5 + levels[i]);
       }
     }},
    {u"GLYPH_SKINNEDLABEL",  // a capital T over lines of text
     [](TGpGraphics* C, float X, float Y) {
       Fill(C, kBlue, X + 3, Y + 3, X + 13, Y + 5.5f);
       Fill(C, kBlue, X + 6.75f, Y + 5.5f, X + 9.25f, Y + 13);
       Fill(C, kOutline, X + 3, Y + 15, X + 19, Y + 16.5f);
       Fill(C, kOutline, X + 3, Y + 18.5f, X + 14, Y + 20);
     }},
    {u"GLYPH_SKINNEDSLIDER",  // a track, its filled part and a round thumb
     [](TGpGraphics* C, float X, float Y) {
       Fill(C, kOutline, X + 2, Y + 10, X + 20, Y + 12);
       Fill(C, kBlue, X + 2, Y + 10, X + 11, Y + 12);
       C->FillEllipse(TGpSolidBrush(kOutline), RectF(X + 7.5f, Y + 6.5f, X + 14.5f, Y + 13.5f + 2));
       C->FillEllipse(TGpSolidBrush(ARGB(0xFFFFFFFF)), RectF(X + 8.5f, Y + 7.5f, X + 13.5f, Y + 14.5f));
     }},
    {u"GLYPH_SKINNEDWAVEFORMSLIDER",  // a waveform, played up to the position line
     [](TGpGraphics* C, float X, float Y) {
       const float heights[] = {4, 8, 12, 6, 14, 10, 5, 9};
       for (int32_t i = 0; i < 8; ++i) {
         const float left = X + 2 + static_cast<float>(i) * 2.3f, h = heights[i];
         Fill(C, i < 4 ? kBlue : kOutline, left, Y + 11 - h / 2, left + 1.5f, Y + 11 + h / 2);
       }
       Fill(C, kOrange, X + 11, Y + 2, X + 12, Y + 20);
     }},
    {u"GLYPH_SKINNEDEDIT",  // a field with text and the caret
     [](TGpGraphics* C, float X, float Y) {
       Box(C, RectF(X + 1, Y + 5, X + 21, Y + 17), ARGB(0xFFFFFFFF));
       Fill(C, kOutline, X + 4, Y + 10, X + 11, Y + 12);
       Fill(C, kBlue, X + 13, Y + 7, X + 14, Y + 15);
       Fill(C, kBlue, X + 12, Y + 7, X + 15, Y + 8);
       Fill(C, kBlue, X + 12, Y + 14, X + 15, Y + 15);
     }},
};

constexpr TSize kGlyphSize{22, 22};

// The about box's logo, 64 x 64: a blue tile holding a white brush stroke over a quaver, the
// editor's work on the player's looks.
void DrawLogo(TGpGraphics* C, const TRectF& R, int32_t) {
  const float X = R.Left, Y = R.Top;
  C->FillRoundedRectangle(kOutline, RectF(X + 2, Y + 2, X + 62, Y + 62), 12, 12);
  C->FillRoundedRectangle(kBlue, RectF(X + 4, Y + 4, X + 60, Y + 60), 10, 10);
  const TAlphaColor white = ARGB(0xFFFFFFFF);
  // The quaver: a head, a stem and a flag.
  C->FillEllipse(TGpSolidBrush(white), RectF(X + 14, Y + 38, X + 28, Y + 50));
  Fill(C, white, X + 24, Y + 14, X + 28, Y + 44);
  Fill(C, white, X + 24, Y + 14, X + 38, Y + 19);
  // The brush: a handle leaning over the note and its tip.
  C->FillRoundedRectangle(ARGB(0xFFFFD166), RectF(X + 38, Y + 12, X + 46, Y + 40), 3, 3);
  C->FillEllipse(TGpSolidBrush(white), RectF(X + 36, Y + 38, X + 48, Y + 52));
}

// The program's icon at ASize pixels: a blue tile holding a white phone with a dark screen, drawn
// four times larger and reduced, so that its edges come out smooth.
TOwned<TGeneratedPicture> DrawIcon(int32_t ASize) {
  constexpr int32_t kScale = 4;
  const int32_t side = ASize * kScale;
  const auto at = [side](int32_t AValue) { return AValue * side / 32; };
  TGeneratedPicture large(side, side);
  FillShape(large.DC(), RoundedRectangle(TRect(0, 0, side, side), at(6)), RGB(0x3E, 0x86, 0xDB));
  FillShape(large.DC(), RoundedRectangle(TRect(at(9), at(4), at(23), at(28)), at(3)), RGB(0xFF, 0xFF, 0xFF));
  FillShape(large.DC(), RoundedRectangle(TRect(at(11), at(7), at(21), at(23)), at(1)), RGB(0x22, 0x22, 0x22));
  FillShape(large.DC(), RoundedRectangle(TRect(at(14), at(24), at(18), at(26)), at(1)), RGB(0x22, 0x22, 0x22));
  return large.Reduced(kScale);
}

// An ICO file (type 1) of the pictures as PNG entries.
TBytes MakeIcon(std::span<const TGeneratedPicture* const> APictures) {
  TBytes file;
  const auto put16 = [&file](uint32_t AValue) {
    file.push_back(static_cast<uint8_t>(AValue));
    file.push_back(static_cast<uint8_t>(AValue >> 8));
  };
  const auto put32 = [&](uint32_t AValue) {
    put16(AValue & 0xFFFF);
    put16(AValue >> 16);
  };
  std::vector<TBytes> images;
  for (const TGeneratedPicture* picture : APictures) images.push_back(picture->EncodePNG());
  put16(0);
  put16(1);
  put16(static_cast<uint32_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    file.push_back(static_cast<uint8_t>(APictures[i]->Width()));
    file.push_back(static_cast<uint8_t>(APictures[i]->Height()));
    file.push_back(0);  // no palette
    file.push_back(0);
    put16(1);   // planes
    put16(32);  // bits a pixel
    put32(static_cast<uint32_t>(images[i].size()));
    put32(offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const TBytes& image : images) file.insert(file.end(), image.begin(), image.end());
  return file;
}

}  // namespace

void GenerateEditorResources(TResourceFolder* AFolder) {
  const auto add = [AFolder](std::u16string_view AName, const TBytes& AStream) {
    AFolder->Add(u"RCDATA", AName, u"zrlimg", AStream);
  };
  add(u"PALETTEBAR_BACKGROUND", DrawSkinImage({16, 16}, 2, {4, 4, 4, 4}, DrawBackground));
  add(u"PALETTEBAR_BUTTONS", DrawSkinImage({16, 16}, 4, {4, 4, 4, 4}, DrawButton));
  add(u"PALETTEBAR_SEPARATOR", DrawSkinImage({2, 24}, 2, {0, 10, 0, 10}, DrawSeparator));
  add(u"PALETTEBAR_CURSOR", DrawSkinImage(kGlyphSize, 1, {}, DrawCursor));
  add(u"PALETTEBAR_MORE", DrawSkinImage({10, 16}, 2, {}, DrawMore));
  add(u"ABOUT_LOGO", DrawSkinImage({64, 64}, 1, {}, DrawLogo));
  for (const TGlyph& glyph : kGlyphs)
    add(glyph.Name, DrawSkinImage(kGlyphSize, 1, {}, [&glyph](TGpGraphics* ACanvas, const TRectF& R, int32_t) {
          glyph.Draw(ACanvas, R.Left, R.Top);
        }));
  GenerateEditorImageLists(AFolder);
  const TOwned<TGeneratedPicture> icon16 = DrawIcon(16);
  const TOwned<TGeneratedPicture> icon32 = DrawIcon(32);
  const TGeneratedPicture* icons[] = {icon16.get(), icon32.get()};
  AFolder->Add(u"ICON", u"MAINICON", u"ico", MakeIcon(icons));
  // The desktop's icon at the hicolor theme's usual sizes, for the install step. A lower-case type
  // stays out of the program's table.
  for (const int32_t size : {16, 22, 24, 32, 48, 64, 128, 256})
    AFolder->Add(u"icons", UTF8ToString(std::to_string(size)), u"png", DrawIcon(size)->EncodePNG());
}
