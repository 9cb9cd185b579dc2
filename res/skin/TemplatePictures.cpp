/*
 * Draws the atlas, logo and preview of a template skin and saves them under the names its skin.xml
 * gives. GenerateTemplatePictures reads the default theme and the glyph list from that file first,
 * then draws and saves one picture after another. The atlas takes its size from the glyphs'
 * rectangles, and PlaceGlyph draws each glyph enlarged in a cell of its own before copying the
 * reduced result to its place. The logo is DrawLogo's shape in the template's colours, while the
 * preview is a fixed drawing that takes nothing from the file.
 */
#include "skin/TemplatePictures.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"
#include "gen/GeneratedPicture.h"
#include "skin/SkinResources.h"

namespace {
// Drawn this many times larger, aliased, then reduced: the edges come out smooth.
constexpr int32_t kScale = 4;
// A glyph is drawn in a square of this side, then fitted to its place.
constexpr int32_t kCell = 48 * kScale;

// The template palette's colours (themes/default/skin.xml).
constexpr TColor kBackground = RGB(24, 26, 33);
constexpr TColor kForeground = RGB(236, 238, 244);
constexpr TColor kAccent = RGB(255, 183, 77);
constexpr TColor kPressed = RGB(52, 58, 74);
constexpr TColor kPlaying = RGB(43, 58, 103);
constexpr TColor kGlyph = RGB(255, 255, 255);

std::vector<TPoint> Box(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
  return {{ALeft, ATop}, {ARight, ATop}, {ARight, ABottom}, {ALeft, ABottom}};
}

// Each glyph in a kCell square from AOrigin.
using TGlyphDrawing = void (*)(HDC ADC, TPoint AOrigin);

// The points come by value, so the shift to AOrigin changes only this function's copy. Callers
// give coordinates within the cell, 0 to 192.
void Fill(HDC ADC, TPoint AOrigin, std::vector<TPoint> APoints) {
  for (TPoint& point : APoints) {
    point.X += AOrigin.X;
    point.Y += AOrigin.Y;
  }
  FillShape(ADC, APoints, kGlyph);
}

void DrawBookmarks(HDC ADC, TPoint AOrigin) {
  Fill(ADC, AOrigin, {{56, 28}, {136, 28}, {136, 164}, {96, 126}, {56, 164}});
}

void DrawDspManager(HDC ADC, TPoint AOrigin) {
  const int32_t knobs[] = {120, 68, 100};
  for (int32_t i = 0; i < 3; ++i) {
    // The bars stand at x = 52, 96 and 140, evenly about the cell's middle at 96.
    const int32_t x = 52 + i * 44;
    Fill(ADC, AOrigin, Box(x - 4, 32, x + 4, 160));
    Fill(ADC, AOrigin, RingSegment({x, knobs[i]}, 0, 18, 0, 360));
  }
}

void DrawHome(HDC ADC, TPoint AOrigin) {
  // The door is a notch in the outline itself: a fill can only add the glyph colour, not cut a
  // hole afterwards.
  Fill(ADC, AOrigin, {{96, 24}, {172, 92}, {148, 92}, {148, 164}, {112, 164}, {112, 120}, {80, 120}, {80, 164},
                      {44, 164}, {44, 92}, {20, 92}});
}

void DrawPlaylist(HDC ADC, TPoint AOrigin) {
  Fill(ADC, AOrigin, Box(32, 48, 160, 64));
  Fill(ADC, AOrigin, Box(32, 88, 160, 104));
  // Shorter than the lines above, to leave room for the triangle that starts at 124.
  Fill(ADC, AOrigin, Box(32, 128, 108, 144));
  Fill(ADC, AOrigin, {{124, 120}, {124, 168}, {164, 144}});
}

void DrawQueue(HDC ADC, TPoint AOrigin) {
  Fill(ADC, AOrigin, Box(32, 48, 112, 64));
  Fill(ADC, AOrigin, Box(32, 88, 112, 104));
  Fill(ADC, AOrigin, Box(32, 128, 112, 144));
  Fill(ADC, AOrigin, {{128, 60}, {168, 96}, {128, 132}});
}

void DrawSettings(HDC ADC, TPoint AOrigin) {
  Fill(ADC, AOrigin, RingSegment({96, 96}, 24, 52, 0, 360));
  // Eight teeth, 24 degrees wide and 45 apart: the first spans -12 to 12, the next 33 to 57. They
  // start at radius 48, inside the ring's outer edge of 52, so that no gap shows between tooth and
  // ring.
  for (int32_t tooth = 0; tooth < 8; ++tooth)
    Fill(ADC, AOrigin, RingSegment({96, 96}, 48, 72, tooth * 45 - 12, tooth * 45 + 12));
}

void DrawSleepTimer(HDC ADC, TPoint AOrigin) {
  Fill(ADC, AOrigin, RingSegment({96, 96}, 60, 74, 0, 360));
  // The two hands share the square from (90, 90) to (102, 102), which joins them in a clean
  // corner.
  Fill(ADC, AOrigin, Box(90, 48, 102, 102));
  Fill(ADC, AOrigin, Box(90, 90, 136, 102));
}

struct TStandardGlyph {
  std::u16string_view Name;
  TGlyphDrawing Draw;
};

// Names must match those in skin.xml exactly, case included. A glyph whose name is not here gets
// the rounded square of DrawOtherGlyph.
constexpr TStandardGlyph kStandardGlyphs[] = {
    {u"glyph.bookmarks", DrawBookmarks}, {u"glyph.dspManager", DrawDspManager}, {u"glyph.home", DrawHome},
    {u"glyph.playlist", DrawPlaylist},   {u"glyph.queue", DrawQueue},           {u"glyph.settings", DrawSettings},
    {u"glyph.sleepTimer", DrawSleepTimer},
};

void DrawOtherGlyph(HDC ADC, TPoint AOrigin) { Fill(ADC, AOrigin, RoundedRectangle(TRect(32, 32, 160, 160), 24)); }

// A glyph of its own kCell square, reduced and placed on the atlas at its place's size.
void PlaceGlyph(TGeneratedPicture& AAtlas, const TTemplateGlyph& AGlyph) {
  const int32_t width = AGlyph.Place.Right - AGlyph.Place.Left;
  const int32_t height = AGlyph.Place.Bottom - AGlyph.Place.Top;
  // An empty or inverted place has no pixels to fill, so its glyph is left out.
  if (width <= 0 || height <= 0) return;
  TOwned<TGeneratedPicture> cell = MakeOwned<TGeneratedPicture>(kCell, kCell);
  const auto standard = std::find_if(std::begin(kStandardGlyphs), std::end(kStandardGlyphs),
                                     [&](const TStandardGlyph& AStandard) { return AStandard.Name == AGlyph.Name; });
  (standard != std::end(kStandardGlyphs) ? standard->Draw : DrawOtherGlyph)(cell->DC(), {0, 0});
  TOwned<TGeneratedPicture> glyph = cell->Reduced(kScale);
  // The 48-pixel glyph centred in its place, cut to it when the place is smaller.
  const int32_t side = glyph->Width();
  // A place 24 wide at Left 100 gives left = 100 - 12 = 88 and x = 100, so the copy takes 24
  // columns from column 12 of the glyph, its middle. A place 64 wide gives left = x = 108 and the
  // whole 48 columns.
  const int32_t left = AGlyph.Place.Left + (width - side) / 2;
  const int32_t top = AGlyph.Place.Top + (height - side) / 2;
  const int32_t x = std::max(left, AGlyph.Place.Left);
  const int32_t y = std::max(top, AGlyph.Place.Top);
  ::BitBlt(AAtlas.DC(), x, y, std::min(left + side, AGlyph.Place.Right) - x,
           std::min(top + side, AGlyph.Place.Bottom) - y, glyph->DC(), x - left, y - top, SRCCOPY);
}

UnicodeString JoinPath(std::u16string_view AFolder, std::u16string_view AName) {
  UnicodeString path(AFolder);
  path += u'/';
  path += AName;
  // Runs over the whole path, so backslashes in the folder and in a name from skin.xml both become
  // slashes.
  std::replace(path.begin(), path.end(), u'\\', u'/');
  return path;
}

void SavePicture(std::u16string_view AFolder, std::u16string_view AName, const TGeneratedPicture& APicture) {
  const TBytes data = APicture.EncodePNG();
  const UnicodeString path = JoinPath(AFolder, AName);
  // AName may hold subfolders of its own, so the folder to create is the parent of the joined
  // path, not AFolder.
  const std::filesystem::path folder = std::filesystem::path(UTF8Encode(path)).parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error)
    throw EFCreateError(Format(u"Cannot create the folder \"%s\": %s.",
                               {UTF8ToString(folder.string()), UTF8ToString(error.message())}));
  SaveFileSafely(path,
                 [&](TStream* AStream) { AStream->WriteBuffer(data.data(), static_cast<int64_t>(data.size())); });
}

std::u16string_view AttributeText(const TZRLXMLNode* ANode, std::string_view AName) {
  const TZRLXMLAttribute* attr = ANode->Attributes()->Find(AName);
  // A missing attribute reads the same as an empty one, so callers need only one test.
  return attr != nullptr ? attr->Value() : std::u16string_view();
}

}  // namespace

TOwned<TGeneratedPicture> DrawTemplateAtlas(std::span<const TTemplateGlyph> AGlyphs) {
  // Starting at 1 keeps an empty glyph list from asking for a picture without pixels, which the
  // constructor refuses. Otherwise the atlas reaches from (0, 0) to the largest right and bottom
  // edges: places ending at (48, 64) and (96, 48) give 96 x 64.
  int32_t width = 1;
  int32_t height = 1;
  for (const TTemplateGlyph& glyph : AGlyphs) {
    width = std::max(width, glyph.Place.Right);
    height = std::max(height, glyph.Place.Bottom);
  }
  TOwned<TGeneratedPicture> atlas = MakeOwned<TGeneratedPicture>(width, height);
  for (const TTemplateGlyph& glyph : AGlyphs) PlaceGlyph(*atlas, glyph);
  return atlas;
}

TOwned<TGeneratedPicture> DrawTemplateLogo() { return DrawLogo({kAccent, kBackground, kForeground}); }

TOwned<TGeneratedPicture> DrawTemplatePreview() {
  // A 180 x 320 screen, in drawing units.
  constexpr int32_t kWidth = 180 * kScale;
  constexpr int32_t kHeight = 320 * kScale;
  constexpr int32_t kRow = 28 * kScale;
  TOwned<TGeneratedPicture> large = MakeOwned<TGeneratedPicture>(kWidth, kHeight);
  HDC dc = large->DC();
  FillShape(dc, Box(0, 0, kWidth, kHeight), kBackground);
  // Title bar with the navigator and menu buttons.
  FillShape(dc, Box(0, 0, kWidth, kRow), kPressed);
  for (int32_t line = 0; line < 3; ++line)
    FillShape(dc, Box(8 * kScale, (8 + line * 5) * kScale, 20 * kScale, (10 + line * 5) * kScale), kForeground);
  FillShape(dc, Box(40 * kScale, 11 * kScale, 120 * kScale, 17 * kScale), kForeground);
  // Playlist rows: a title and a shorter artist line each; the third row is playing.
  constexpr int32_t kRows = 8;
  // Eight rows of 28 pixels below the title bar end at 252, clear of the player bar at 272. A
  // ninth would run under that bar, which is drawn later and covers it.
  for (int32_t row = 0; row < kRows; ++row) {
    const int32_t top = kRow + row * kRow + 4 * kScale;
    // The band has to come before the row's lines, which it would otherwise paint over. It starts
    // 2 pixels above top and is one row high.
    if (row == 2) FillShape(dc, Box(0, top - 2 * kScale, kWidth, top + kRow - 2 * kScale), kPlaying);
    // Varies the title lengths without random numbers, so each run draws the same picture: 100,
    // 137, 124, 111 and so on. The result stays below 150, so a title starting at 10 ends within
    // the 180-pixel width.
    const int32_t length = 100 + (row * 37) % 50;
    FillShape(dc, Box(10 * kScale, top + 3 * kScale, (10 + length) * kScale, top + 9 * kScale), kForeground);
    FillShape(dc, Box(10 * kScale, top + 13 * kScale, (10 + length / 2) * kScale, top + 17 * kScale),
              row == 2 ? kAccent : kPressed);
  }
  // Player bar: progress, title and the play button.
  const int32_t bar = kHeight - 48 * kScale;
  FillShape(dc, Box(0, bar, kWidth, kHeight), kPressed);
  FillShape(dc, Box(0, bar, kWidth / 3, bar + 2 * kScale), kAccent);
  FillShape(dc, Box(10 * kScale, bar + 18 * kScale, 110 * kScale, bar + 24 * kScale), kForeground);
  FillShape(dc, RingSegment({152 * kScale, bar + 24 * kScale}, 0, 16 * kScale, 0, 360), kAccent);
  const std::vector<TPoint> play{{146 * kScale, bar + 16 * kScale},
                                 {146 * kScale, bar + 32 * kScale},
                                 {160 * kScale, bar + 24 * kScale}};
  FillShape(dc, play, kBackground);
  return large->Reduced(kScale);
}

void GenerateTemplatePictures(std::u16string_view AFolder) {
  const UnicodeString skinFile = JoinPath(AFolder, u"skin.xml");
  TOwned<TZRLXMLDocument> document = TZRLXMLDocument::CreateEx(skinFile);
  const TZRLXMLNode* skin = document->FindNode("skin");
  const TZRLXMLNode* themes = skin != nullptr ? skin->FindNode("themes") : nullptr;
  const TZRLXMLNode* theme = nullptr;
  // Takes the first theme that has the attribute, whatever its value: isDefault="false" counts
  // too.
  for (int32_t i = 0; themes != nullptr && i < themes->Count() && theme == nullptr; ++i)
    if (themes->Nodes(i)->Attributes()->Contains("isDefault")) theme = themes->Nodes(i);
  // Nothing has been written yet, so a file refused here leaves the folder as it was. Past this
  // point skin cannot be null, because a theme was found through it.
  if (theme == nullptr || AttributeText(theme, "skin").empty())
    throw EArgumentException(Format(u"%s names no default theme with an atlas.", {skinFile}));

  std::vector<TTemplateGlyph> glyphs;
  if (const TZRLXMLNode* list = skin->FindNode("glyphs"))
    for (int32_t i = 0; i < list->Count(); ++i)
      glyphs.push_back({UnicodeString(AttributeText(list->Nodes(i), "name")),
                        SkinStrToRect(AttributeText(list->Nodes(i), "value"))});
  // The atlas is saved even when the file lists no glyphs; it is then a single transparent pixel.
  SavePicture(AFolder, AttributeText(theme, "skin"), *DrawTemplateAtlas(glyphs));
  // Unlike the atlas, the logo and the preview are optional: a theme that names none gets none.
  if (const std::u16string_view logo = AttributeText(theme, "logo"); !logo.empty())
    SavePicture(AFolder, logo, *DrawTemplateLogo());
  if (const std::u16string_view preview = AttributeText(theme, "preview"); !preview.empty())
    SavePicture(AFolder, preview, *DrawTemplatePreview());
}
