#pragma once
// A picture a generator draws through the device-context layer and keeps as a PNG file. The same
// drawing gives the same bytes on every run: nothing of the time, the machine or the user goes in.

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

class TGeneratedPicture : public TObject {
  ZRL_CLASS(TGeneratedPicture, TObject)
 public:
  // 32-bit pixels, transparent to begin with. A side below 1 raises EArgumentOutOfRangeException.
  TGeneratedPicture(int32_t AWidth, int32_t AHeight);
  ~TGeneratedPicture() override;
  TGeneratedPicture(const TGeneratedPicture&) = delete;
  TGeneratedPicture& operator=(const TGeneratedPicture&) = delete;

  int32_t Width() const noexcept { return FWidth; }
  int32_t Height() const noexcept { return FHeight; }
  // Draws into the picture, in pixels from its top-left corner.
  HDC DC() const noexcept { return FDC; }

  // The picture made AFactor times smaller on each side, each pixel the mean of those it covers:
  // shapes drawn large, aliased, come out with smooth edges. A factor that does not divide both
  // sides raises EArgumentOutOfRangeException.
  TOwned<TGeneratedPicture> Reduced(int32_t AFactor) const;
  // The pixels, premultiplied.
  TDecodedImage Image() const;
  // The picture as a PNG file.
  TBytes EncodePNG() const;

 private:
  int32_t FWidth;
  int32_t FHeight;
  HBITMAP FBitmap = nullptr;
  HDC FDC = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
};

// The vector canvas over a picture's premultiplied pixels; it draws straight into them. A canvas the
// picture cannot take raises EInvalidGraphic.
TOwned<TGpGraphics> VectorCanvasOn(TDecodedImage& AImage);

// Shapes for the generators' drawings, as polygons in pixels.

// Fills the polygon with an opaque colour, without an outline.
void FillShape(HDC ADC, std::span<const TPoint> APoints, TColor AColor);
// A rectangle with round corners of ARadius pixels.
std::vector<TPoint> RoundedRectangle(const TRect& ABounds, int32_t ARadius);
// The part of the ring around ACenter between the radii AInner and AOuter (AInner 0 for a disc)
// from AFromDegrees to AToDegrees, counted clockwise from three o'clock on the screen.
std::vector<TPoint> RingSegment(TPoint ACenter, int32_t AInner, int32_t AOuter, double AFromDegrees, double AToDegrees);
