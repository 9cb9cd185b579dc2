#include "skin/SkinResources.h"

#include <iterator>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "gen/GeneratedPicture.h"
#include "gen/ResourceFolder.h"

namespace {
// Drawn this many times larger, aliased, then reduced: the edges come out smooth.
constexpr int32_t kScale = 4;
constexpr int32_t kLogoSide = 128;

constexpr TColor kBadge = RGB(0x2B, 0x3A, 0x67);
constexpr TColor kPlay = RGB(0xFF, 0xFF, 0xFF);
constexpr TColor kWaves = RGB(0xFF, 0xB7, 0x4D);

constexpr int32_t kAlbumArtSide = 512;
constexpr TColor kAlbumGround[] = {RGB(0x3E, 0x5C, 0x9A), RGB(0x35, 0x4F, 0x86), RGB(0x2C, 0x42, 0x72),
                                   RGB(0x23, 0x35, 0x5E)};
constexpr TColor kRecord = RGB(0x16, 0x16, 0x1C);
constexpr TColor kGroove = RGB(0x3A, 0x3A, 0x44);
constexpr TColor kLabel = RGB(0xFF, 0xB7, 0x4D);
constexpr TColor kNote = RGB(0xF2, 0xF2, 0xF2);
}  // namespace

TOwned<TGeneratedPicture> DrawLogo(const TLogoColors& AColors) {
  const int32_t side = kLogoSide * kScale;
  TOwned<TGeneratedPicture> large = MakeOwned<TGeneratedPicture>(side, side);
  HDC dc = large->DC();
  // In a 512-pixel square.
  FillShape(dc, RoundedRectangle(TRect(16, 16, 496, 496), 96), AColors.Badge);
  const std::vector<TPoint> play{{184, 160}, {184, 352}, {336, 256}};
  FillShape(dc, play, AColors.Play);
  FillShape(dc, RingSegment({290, 256}, 92, 112, -40, 40), AColors.Waves);
  FillShape(dc, RingSegment({290, 256}, 132, 152, -40, 40), AColors.Waves);
  return large->Reduced(kScale);
}

TOwned<TGeneratedPicture> DrawDefaultLogo() { return DrawLogo({kBadge, kPlay, kWaves}); }

TOwned<TGeneratedPicture> DrawDefaultAlbumArt() {
  // Drawn twice as large: the picture is big enough for that to smooth its edges.
  constexpr int32_t scale = 2;
  const int32_t side = kAlbumArtSide * scale;
  TOwned<TGeneratedPicture> large = MakeOwned<TGeneratedPicture>(side, side);
  HDC dc = large->DC();
  // In a 1024-pixel square: a ground darkening in steps towards the lower right, a record with its
  // grooves and label, and a note beside it.
  const std::vector<TPoint> ground{{0, 0}, {side, 0}, {side, side}, {0, side}};
  FillShape(dc, ground, kAlbumGround[0]);
  for (int32_t band = 1; band < static_cast<int32_t>(std::size(kAlbumGround)); ++band) {
    const int32_t from = band * side / static_cast<int32_t>(std::size(kAlbumGround));
    const std::vector<TPoint> stripe{{from, side}, {side, from}, {side, side}};
    FillShape(dc, stripe, kAlbumGround[band]);
  }
  const TPoint centre{448, 576};
  FillShape(dc, RingSegment(centre, 0, 360, 0, 360), kRecord);
  for (int32_t groove = 170; groove < 350; groove += 36)
    FillShape(dc, RingSegment(centre, groove, groove + 6, 0, 360), kGroove);
  FillShape(dc, RingSegment(centre, 0, 120, 0, 360), kLabel);
  FillShape(dc, RingSegment(centre, 0, 14, 0, 360), kRecord);
  // The note: a head and a stem with a flag, above the record's right edge.
  FillShape(dc, RingSegment({792, 336}, 0, 56, 0, 360), kNote);
  const std::vector<TPoint> stem{{824, 96}, {848, 96}, {848, 336}, {824, 336}};
  FillShape(dc, stem, kNote);
  const std::vector<TPoint> flag{{848, 96}, {944, 176}, {944, 232}, {848, 160}};
  FillShape(dc, flag, kNote);
  return large->Reduced(scale);
}

void GenerateSkinResources(TResourceFolder* AFolder) {
  AFolder->AddPicture(u"DEFAULT_LOGO", *DrawDefaultLogo());
  AFolder->AddPicture(u"DEFAULT_ALBUM_ART", *DrawDefaultAlbumArt());
}
