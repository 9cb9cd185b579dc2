/*
 * Gives a generator a 32-bit bitmap selected into its own device context, and polygons to fill in
 * it. A generator draws through DC() at a multiple of the final size and calls Reduced for a
 * smaller picture with smooth edges; EncodePNG then takes its pixels from Image. RoundedRectangle
 * and RingSegment build their outlines from AppendArc's points and leave the closing edge to
 * Polygon in FillShape.
 */
#include "gen/GeneratedPicture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"

ZRL_IMPLEMENT_CLASS(TGeneratedPicture)

TOwned<TGpGraphics> VectorCanvasOn(TDecodedImage& AImage) {
  TGpImage target;
  TOwned<TGpGraphics> canvas;
  if (TGpImage::Create(AImage.Width(), AImage.Height(), AImage.Stride(), AImage.Bits(),
                       TAlphaRepresentation::Premultiplied, target) != TGpStatus::Ok ||
      GpCreateFromImage(target, canvas) != TGpStatus::Ok)
    throw EInvalidGraphic(u"The vector canvas cannot draw on the picture.");
  return canvas;
}

namespace {

// Points of an arc, clockwise on the screen, one for every few degrees so that circles stay round
// at the sizes the generators draw.
void AppendArc(std::vector<TPoint>& APoints, TPoint ACenter, int32_t ARadius, double AFrom, double ATo) {
  // Steps of at most 3 degrees: a quarter circle takes 30 steps and gives 31 points. The minimum
  // of 1 keeps an arc of no length from dividing by zero below. ATo may be less than AFrom, which
  // walks the arc backwards.
  const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(std::abs(ATo - AFrom) / 3.0)));
  for (int32_t i = 0; i <= steps; ++i) {
    const double radians = (AFrom + (ATo - AFrom) * i / steps) * std::numbers::pi / 180.0;
    APoints.emplace_back(ACenter.X + static_cast<int32_t>(std::lround(ARadius * std::cos(radians))),
                         ACenter.Y + static_cast<int32_t>(std::lround(ARadius * std::sin(radians))));
  }
}

}  // namespace

TGeneratedPicture::TGeneratedPicture(int32_t AWidth, int32_t AHeight) : FWidth(AWidth), FHeight(AHeight) {
  if (AWidth <= 0 || AHeight <= 0)
    throw EArgumentOutOfRangeException(Format(u"A picture of %dx%d pixels cannot be drawn.", {AWidth, AHeight}));
  const BITMAPINFO info = TopDownBitmapInfo(AWidth, AHeight);
  FBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr);
  FDC = CreateCompatibleDC(nullptr);
  if (!FBitmap || !FDC) {
    // The destructor does not run when a constructor throws, so whichever handle was made is
    // released here.
    if (FDC) DeleteDC(FDC);
    if (FBitmap) DeleteObject(FBitmap);
    throw EInvalidGraphic(Format(u"A picture of %dx%d pixels cannot be made.", {AWidth, AHeight}));
  }
  FOldBitmap = SelectObject(FDC, FBitmap);
  PatBlt(FDC, 0, 0, AWidth, AHeight, BLACKNESS);
}

TGeneratedPicture::~TGeneratedPicture() {
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(FDC, FOldBitmap);
  DeleteDC(FDC);
  DeleteObject(FBitmap);
}

TOwned<TGeneratedPicture> TGeneratedPicture::Reduced(int32_t AFactor) const {
  // The test for a factor of 0 comes first because the remainders divide by it.
  if (AFactor <= 0 || FWidth % AFactor != 0 || FHeight % AFactor != 0)
    throw EArgumentOutOfRangeException(
        Format(u"A picture of %dx%d pixels cannot be reduced %d times.", {FWidth, FHeight, AFactor}));
  TOwned<TGeneratedPicture> result = MakeOwned<TGeneratedPicture>(FWidth / AFactor, FHeight / AFactor);
  // HALFTONE averages the source pixels under each target pixel; a mode that drops pixels would
  // keep the edges jagged.
  SetStretchBltMode(result->FDC, HALFTONE);
  StretchBlt(result->FDC, 0, 0, result->FWidth, result->FHeight, FDC, 0, 0, FWidth, FHeight, SRCCOPY);
  return result;
}

TDecodedImage TGeneratedPicture::Image() const {
  TDecodedImage image(FWidth, FHeight, TAlphaRepresentation::Premultiplied, MimeTypePNG);
  BITMAPINFO info = TopDownBitmapInfo(FWidth, FHeight);
  GetDIBits(FDC, FBitmap, 0, static_cast<uint32_t>(FHeight), image.Bits(), &info, DIB_RGB_COLORS);
  return image;
}

TBytes TGeneratedPicture::EncodePNG() const {
  TOwned<TBytesStream> stream = MakeOwned<TBytesStream>();
  ::EncodePNG(Image(), stream.get());
  TBytes bytes = stream->Bytes();
  // Cut to the stream's Size, so that spare room in its buffer cannot end up in the PNG.
  bytes.resize(static_cast<size_t>(stream->Size()));
  return bytes;
}

void FillShape(HDC ADC, std::span<const TPoint> APoints, TColor AColor) {
  HBRUSH brush = CreateSolidBrush(AColor);
  const HGDIOBJ oldBrush = SelectObject(ADC, brush);
  const HGDIOBJ oldPen = SelectObject(ADC, GetStockObject(NULL_PEN));
  Polygon(ADC, APoints.data(), static_cast<int32_t>(APoints.size()));
  SelectObject(ADC, oldPen);
  SelectObject(ADC, oldBrush);
  DeleteObject(brush);
}

std::vector<TPoint> RoundedRectangle(const TRect& ABounds, int32_t ARadius) {
  std::vector<TPoint> points;
  // Clockwise from the top right; the straight sides are the joins between one arc's end and the
  // next one's start. For (16, 16, 496, 496) and radius 96 this arc runs from (400, 16) to (496,
  // 112).
  AppendArc(points, {ABounds.Right - ARadius, ABounds.Top + ARadius}, ARadius, 270, 360);
  AppendArc(points, {ABounds.Right - ARadius, ABounds.Bottom - ARadius}, ARadius, 0, 90);
  AppendArc(points, {ABounds.Left + ARadius, ABounds.Bottom - ARadius}, ARadius, 90, 180);
  AppendArc(points, {ABounds.Left + ARadius, ABounds.Top + ARadius}, ARadius, 180, 270);
  return points;
}

std::vector<TPoint> RingSegment(TPoint ACenter, int32_t AInner, int32_t AOuter, double AFromDegrees,
                                double AToDegrees) {
  std::vector<TPoint> points;
  // Out along the outer arc and back along the inner one, so the outline does not cross itself. A
  // disc returns through its centre instead, which makes a part of it a pie slice.
  AppendArc(points, ACenter, AOuter, AFromDegrees, AToDegrees);
  if (AInner > 0)
    AppendArc(points, ACenter, AInner, AToDegrees, AFromDegrees);
  else
    points.push_back(ACenter);
  return points;
}
