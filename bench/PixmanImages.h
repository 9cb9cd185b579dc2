#pragma once
// pixman's images over the benchmarks' own pixels, for the comparisons with pixman: premultiplied
// TRGBQuad rows are pixman's a8r8g8b8 on this machine. An image goes with its owner.

#include <pixman.h>

#include <cstdint>
#include <memory>

#include "Platform/Graphics/Colors.h"

struct TPixmanRelease {
  void operator()(pixman_image_t* AImage) const noexcept { pixman_image_unref(AImage); }
};
using TPixmanImage = std::unique_ptr<pixman_image_t, TPixmanRelease>;

// AWidth x AHeight pixels from APixels on, their rows ARowPixels apart.
inline TPixmanImage PixmanImageOf(TRGBQuad* APixels, int32_t AWidth, int32_t AHeight, int32_t ARowPixels) {
  return TPixmanImage(pixman_image_create_bits(PIXMAN_a8r8g8b8, AWidth, AHeight, reinterpret_cast<uint32_t*>(APixels),
                                               ARowPixels * 4));
}

// A mask of the one alpha AAlpha everywhere.
inline TPixmanImage PixmanSolidAlpha(uint8_t AAlpha) {
  const pixman_color_t color = {0, 0, 0, static_cast<uint16_t>(AAlpha * 257)};
  return TPixmanImage(pixman_image_create_solid_fill(&color));
}
