#pragma once
// The skin's picture class: the active theme's logo, texture atlas and preview.

#include "Platform/Graphics/SmartPicture.h"

class TKVXSmartImage : public TSmartPicture {
  ZRL_CLASS(TKVXSmartImage, TSmartPicture)
 public:
  // True for an empty picture and for one whose every pixel has no colour saturation (red, green
  // and blue equal); alpha does not count.
  bool IsGrayscale() const noexcept;
};
