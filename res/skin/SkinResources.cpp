#include "skin/SkinResources.h"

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

void GenerateSkinResources(TResourceFolder* AFolder) { AFolder->AddPicture(u"DEFAULT_LOGO", *DrawDefaultLogo()); }
