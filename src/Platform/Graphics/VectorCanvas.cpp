// The vector canvas on cairo. Each call makes a cairo context on the target with the clip, the
// window origin, the pixel-centre offset and the world transform applied; pictures go through a
// premultiplied copy of their source rectangle, where the colour matrix is applied.

#include "Platform/Graphics/VectorCanvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "Platform/Graphics/ImageCodecRows.h"

// Turns shapes, pictures and caller-supplied drawing into pixels on a cairo image surface, either
// a device context's bitmap or the memory of a premultiplied image. The public drawing calls check
// their arguments, build a path where they need one, and hand over to one of four virtual Do
// methods. The cairo-backed class near the end overrides these and sends them through a single
// Render routine, which sets up the context from the shared state: clip, origin, transform and
// modes. Transforms and clips have separate save stacks, so each save needs its own restore. Clip
// regions are kept in device pixels, while shapes and rectangles arrive in world coordinates and
// are converted by DevicePixels.
ZRL_IMPLEMENT_CLASS(TGpPen)
ZRL_IMPLEMENT_CLASS(TGpBrush)
ZRL_IMPLEMENT_CLASS(TGpSolidBrush)
ZRL_IMPLEMENT_CLASS(TGpLinearGradientBrush)
ZRL_IMPLEMENT_CLASS(TGpTextureBrush)
ZRL_IMPLEMENT_CLASS(TGpGraphics)

TGpTextAntialias GpTextAntialias(TGpTextRenderingHint AHint) noexcept {
  // Only the two single-bit hints switch smoothing off; any other hint gives gray levels.
  return AHint == trhSingleBitPerPixel || AHint == trhSingleBitPerPixelGridFit ? TGpTextAntialias::None
                                                                               : TGpTextAntialias::Gray;
}

// ---- Matrix ----

namespace {
cairo_matrix_t ToCairo(const TGpMatrix& M) noexcept {
  cairo_matrix_t m;
  // The arguments go in cairo's order xx, yx, xy, yy, x0, y0, so M12 is the share of x that goes
  // into the new y. FromCairo must read the fields back in the same order, or rotations would
  // change direction on a round trip.
  cairo_matrix_init(&m, M.M11(), M.M12(), M.M21(), M.M22(), M.DX(), M.DY());
  return m;
}
TGpMatrix FromCairo(const cairo_matrix_t& m) noexcept { return TGpMatrix(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0); }

// AFirst applied, then ASecond.
TGpMatrix Compose(const TGpMatrix& AFirst, const TGpMatrix& ASecond) noexcept {
  const cairo_matrix_t a = ToCairo(AFirst), b = ToCairo(ASecond);
  cairo_matrix_t result;
  // cairo_matrix_multiply applies its first operand to a point first, which gives the order this
  // function promises.
  cairo_matrix_multiply(&result, &a, &b);
  return FromCairo(result);
}
}  // namespace

// Prepend makes the new matrix act on points before the present one, Append after it. With a
// present scale of 2, translating by 10 sends x = 1 to (1 + 10) * 2 = 22 when prepended and to 1 *
// 2 + 10 = 12 when appended.
void TGpMatrix::Multiply(const TGpMatrix& AMatrix, TGpMatrixOrder AOrder) noexcept {
  *this = AOrder == TGpMatrixOrder::Prepend ? Compose(AMatrix, *this) : Compose(*this, AMatrix);
}

void TGpMatrix::Translate(double ADX, double ADY, TGpMatrixOrder AOrder) noexcept {
  Multiply(TGpMatrix(1, 0, 0, 1, ADX, ADY), AOrder);
}

void TGpMatrix::Scale(double ASX, double ASY, TGpMatrixOrder AOrder) noexcept {
  Multiply(TGpMatrix(ASX, 0, 0, ASY, 0, 0), AOrder);
}

// On failure the matrix keeps its former value, because the inversion runs on a local copy that is
// stored back only after success.
bool TGpMatrix::Invert() noexcept {
  cairo_matrix_t m = ToCairo(*this);
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return false;
  *this = FromCairo(m);
  return true;
}

// Tries a real inversion on a copy, so the answer agrees with what Invert would return.
bool TGpMatrix::IsInvertible() const noexcept {
  TGpMatrix copy = *this;
  return copy.Invert();
}

bool TGpMatrix::IsIdentity() const noexcept { return *this == TGpMatrix(); }

TPointF TGpMatrix::TransformPoint(TPointF APoint) const noexcept {
  const cairo_matrix_t m = ToCairo(*this);
  double x = APoint.X, y = APoint.Y;
  cairo_matrix_transform_point(&m, &x, &y);
  // The arithmetic runs in double and is narrowed to float only here, so rounding enters once for
  // each point.
  return TPointF{static_cast<float>(x), static_cast<float>(y)};
}

void TGpMatrix::TransformPoints(std::span<TPointF> APoints) const noexcept {
  for (TPointF& p : APoints) p = TransformPoint(p);
}

// Gives the upright box around the four transformed corners, since a rotated or skewed rectangle
// is no longer upright. A quarter turn (x, y) to (-y, x) takes 0,0,10,20 to -20,0,0,10. The min
// and max also put the edges back in order after a mirroring scale.
TRectF TGpMatrix::TransformRect(const TRectF& R) const noexcept {
  TPointF corners[4] = {{R.Left, R.Top}, {R.Right, R.Top}, {R.Left, R.Bottom}, {R.Right, R.Bottom}};
  TransformPoints(corners);
  TRectF result{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
  for (const TPointF& p : corners) {
    result.Left = std::min(result.Left, p.X);
    result.Top = std::min(result.Top, p.Y);
    result.Right = std::max(result.Right, p.X);
    result.Bottom = std::max(result.Bottom, p.Y);
  }
  return result;
}

// ---- Images and colour matrices ----

TGpStatus TGpImage::Create(int32_t AWidth, int32_t AHeight, int32_t AStride, uint8_t* AScan0,
                           TAlphaRepresentation AAlpha, TGpImage& AImage) noexcept {
  // Cleared first, so a refused call leaves an empty image and not the caller's former one.
  AImage = TGpImage();
  // The pixel count is multiplied in 64 bits so that two large sides cannot overflow before the
  // comparison. A row needs at least four bytes per pixel, which also rules out negative strides.
  if (!AScan0 || AWidth < 1 || AHeight < 1 || AWidth > MaxImageSide || AHeight > MaxImageSide ||
      int64_t{AWidth} * AHeight > MaxImagePixels || AStride < AWidth * 4)
    return TGpStatus::InvalidParameter;
  AImage.FWidth = AWidth;
  AImage.FHeight = AHeight;
  AImage.FStride = AStride;
  // Only the pointer is kept, so the caller's pixels have to outlive the image and whatever draws
  // with it.
  AImage.FScan0 = AScan0;
  AImage.FAlpha = AAlpha;
  return TGpStatus::Ok;
}

// Rows are the inputs red, green, blue, alpha and a constant; columns are the outputs in the same
// order. SourceSurface relies on this layout.
TGpColorMatrix TGpColorMatrix::Identity() noexcept {
  TGpColorMatrix m;
  for (int i = 0; i < 5; ++i) m.M[i][i] = 1;
  return m;
}

TGpColorMatrix TGpColorMatrix::AlphaScale(float AScale) noexcept {
  TGpColorMatrix m = Identity();
  m.M[3][3] = AScale;
  return m;
}

// Replaces the picture's colour and keeps its shape: row 4, the constant row, supplies the tint's
// colour, and the pixel's own alpha is scaled by AOpacity. Alpha 200 with opacity 128 becomes 200
// * 128 / 255, rounded to 100. The alpha byte of ATint is not read.
TGpColorMatrix TGpColorMatrix::Tint(TAlphaColor ATint, uint8_t AOpacity) noexcept {
  const auto argb = static_cast<uint32_t>(ATint);
  TGpColorMatrix m;
  m.M[3][3] = AOpacity / 255.0f;
  m.M[4][0] = ((argb >> 16) & 0xFF) / 255.0f;
  m.M[4][1] = ((argb >> 8) & 0xFF) / 255.0f;
  m.M[4][2] = (argb & 0xFF) / 255.0f;
  m.M[4][4] = 1;
  return m;
}

bool TGpColorMatrix::IsIdentity() const noexcept {
  const TGpColorMatrix identity = Identity();
  // An exact comparison over the 25 entries in one run; a colour entry that is off by a rounding
  // error already sends a picture down the slower matrix path in SourceSurface.
  return std::equal(&M[0][0], &M[0][0] + 25, &identity.M[0][0]);
}

// Overwrites the one entry that may differ and tests the rest. The identity therefore passes too,
// and callers who treat it separately must test for it first.
bool TGpColorMatrix::IsAlphaScale() const noexcept {
  TGpColorMatrix copy = *this;
  copy.M[3][3] = 1;
  return copy.IsIdentity();
}

// ---- Paths ----

void TGpPath::Add(TStep AStep, TPointF A, TPointF B, TPointF C) { FCommands.push_back(TCommand{AStep, {A, B, C}}); }

// The leading Move starts a new figure, so lines added one after another are not joined to each
// other.
void TGpPath::AddLine(TPointF AFrom, TPointF ATo) {
  Add(TStep::Move, AFrom);
  Add(TStep::Line, ATo);
}

void TGpPath::AddLines(std::span<const TPointF> APoints) {
  // The return protects the read of the first point below. A single point leaves a lone Move,
  // which has no segment to draw.
  if (APoints.empty()) return;
  Add(TStep::Move, APoints[0]);
  for (size_t i = 1; i < APoints.size(); ++i) Add(TStep::Line, APoints[i]);
}

// The corners run in a fixed direction, so overlapping rectangles with ordered edges wind the same
// way and stay filled under the winding rule used by DoFillPath.
void TGpPath::AddRectangle(const TRectF& R) {
  Add(TStep::Move, {R.Left, R.Top});
  Add(TStep::Line, {R.Right, R.Top});
  Add(TStep::Line, {R.Right, R.Bottom});
  Add(TStep::Line, {R.Left, R.Bottom});
  Add(TStep::Close, {});
}

void TGpPath::AddRoundedRectangle(const TRectF& R, float ARadiusX, float ARadiusY) {
  // Radii are limited to half the side so that opposite corners cannot overlap: a radius of 8 on a
  // side of 10 becomes 5. If either radius ends at zero there is no curve to draw, and a plain
  // rectangle is added.
  const float rx = std::clamp(ARadiusX, 0.0f, R.Width() / 2), ry = std::clamp(ARadiusY, 0.0f, R.Height() / 2);
  if (rx <= 0 || ry <= 0) return AddRectangle(R);
  // A quarter ellipse as one Bézier: the control points lie this far along the tangents.
  constexpr float k = 0.5522847498f;
  const float kx = rx * k, ky = ry * k;
  const float l = R.Left, t = R.Top, r = R.Right, b = R.Bottom;
  // Runs from the end of the top left corner along the top edge and round to the start,
  // alternating edge and corner. For a 20 by 20 rectangle at 0,0 with radius 10, the first corner
  // goes from 10,0 to 20,10 with control points near 15.52,0 and 20,4.48.
  Add(TStep::Move, {l + rx, t});
  Add(TStep::Line, {r - rx, t});
  Add(TStep::Cubic, {r - rx + kx, t}, {r, t + ry - ky}, {r, t + ry});
  Add(TStep::Line, {r, b - ry});
  Add(TStep::Cubic, {r, b - ry + ky}, {r - rx + kx, b}, {r - rx, b});
  Add(TStep::Line, {l + rx, b});
  Add(TStep::Cubic, {l + rx - kx, b}, {l, b - ry + ky}, {l, b - ry});
  Add(TStep::Line, {l, t + ry});
  Add(TStep::Cubic, {l, t + ry - ky}, {l + rx - kx, t}, {l + rx, t});
  Add(TStep::Close, {});
}

// With half the sides as radii the straight edges shrink to zero length and the four corner curves
// meet. A rectangle without width or height falls back to AddRectangle.
void TGpPath::AddEllipse(const TRectF& R) { AddRoundedRectangle(R, R.Width() / 2, R.Height() / 2); }

// Draws a smooth curve through the points as one Bézier per segment. The tangent at a point is the
// tension times the vector between its two neighbours, and a control point lies a third of the
// tangent away, hence the division by 3. A tension of 0 gives straight segments.
void TGpPath::AddCurve(std::span<const TPointF> APoints, float ATension, bool AClosed) {
  const auto n = static_cast<int64_t>(APoints.size());
  if (n < 2) return;
  auto at = [&](int64_t i) {
    // The remainder of a negative number is negative in C++, so n is added before the second
    // remainder: with four points, index -1 becomes 3, the last point.
    if (AClosed) return APoints[static_cast<size_t>((i % n + n) % n)];
    // An open curve has no neighbour beyond its ends, so the end point stands in for it.
    return APoints[static_cast<size_t>(std::clamp<int64_t>(i, 0, n - 1))];
  };
  const float f = ATension / 3;
  Add(TStep::Move, APoints[0]);
  // A closed curve has one more segment, from the last point back to the first.
  const int64_t segments = AClosed ? n : n - 1;
  for (int64_t i = 0; i < segments; ++i) {
    const TPointF p0 = at(i), p1 = at(i + 1);
    // Traced on x for an open curve through 0, 10 and 30 with tension 0.5, so f is 1/6: the first
    // segment has c1 = 0 + (10 - 0) / 6 = 1.67 and c2 = 10 - (30 - 0) / 6 = 5.
    const TPointF c1{p0.X + f * (p1.X - at(i - 1).X), p0.Y + f * (p1.Y - at(i - 1).Y)};
    const TPointF c2{p1.X - f * (at(i + 2).X - p0.X), p1.Y - f * (at(i + 2).Y - p0.Y)};
    Add(TStep::Cubic, c1, c2, p1);
  }
  if (AClosed) Add(TStep::Close, {});
}

// Control points are counted as well as end points. A Bézier stays inside the hull of its four
// points, so the box contains the curve but may be larger than it. A path without points returns
// the default box.
TRectF TGpPath::Bounds() const noexcept {
  bool first = true;
  TRectF box;
  for (const TCommand& command : FCommands) {
    // Says how many of the three point slots a command uses; the others are filler and would
    // stretch the box if they were read.
    const int count = command.Step == TStep::Cubic ? 3 : command.Step == TStep::Close ? 0 : 1;
    for (int i = 0; i < count; ++i) {
      const TPointF p = command.P[i];
      if (first) {
        box = TRectF{p.X, p.Y, p.X, p.Y};
        first = false;
      }
      box.Left = std::min(box.Left, p.X);
      box.Top = std::min(box.Top, p.Y);
      box.Right = std::max(box.Right, p.X);
      box.Bottom = std::max(box.Bottom, p.Y);
    }
  }
  return box;
}

// ---- The canvas's state ----

TGpGraphics::TGpGraphics(const TRect& ABounds, HRGN AClip, TPoint AOrigin) noexcept
    : FBounds(ABounds), FOrigin(AOrigin), FClip(AClip) {}

// The canvas owns its present clip and any clips still on the stack, including those saved but
// never restored.
TGpGraphics::~TGpGraphics() {
  DeleteObject(FClip);
  for (HRGN region : FSavedClips) DeleteObject(region);
}

TGpStatus TGpGraphics::SetInterpolationMode(TGpInterpolationMode AValue) noexcept {
  if (AValue > imHighQualityBicubic) return TGpStatus::InvalidParameter;
  FInterpolationMode = AValue;
  return TGpStatus::Ok;
}

// Cairo puts the centre of pixel i at i + 0.5. In the ordinary modes whole coordinates mean pixel
// centres, so shapes move by half a pixel: a line one unit wide at x = 3 then covers 3 to 4,
// exactly one pixel column. In the two half modes whole coordinates mean pixel edges and nothing
// moves.
double TGpGraphics::PixelCentreOffset() const noexcept {
  return FPixelOffsetMode == pomHalf || FPixelOffsetMode == pomHighQuality ? 0.0 : 0.5;
}

// Translate, Scale and Multiply also store their result through here, so a scale of 0 is refused
// and the former transform stays in force. Cairo puts a context into an error state when it is
// given a matrix that cannot be inverted.
TGpStatus TGpGraphics::SetTransform(const TGpMatrix& AValue) noexcept {
  if (!AValue.IsInvertible()) return TGpStatus::InvalidParameter;
  FTransform = AValue;
  return TGpStatus::Ok;
}

TGpStatus TGpGraphics::TranslateTransform(double ADX, double ADY, TGpMatrixOrder AOrder) noexcept {
  TGpMatrix m = FTransform;
  m.Translate(ADX, ADY, AOrder);
  return SetTransform(m);
}

TGpStatus TGpGraphics::ScaleTransform(double ASX, double ASY, TGpMatrixOrder AOrder) noexcept {
  TGpMatrix m = FTransform;
  m.Scale(ASX, ASY, AOrder);
  return SetTransform(m);
}

TGpStatus TGpGraphics::MultiplyTransform(const TGpMatrix& AMatrix, TGpMatrixOrder AOrder) noexcept {
  TGpMatrix m = FTransform;
  m.Multiply(AMatrix, AOrder);
  return SetTransform(m);
}

void TGpGraphics::SaveTransform() { FSavedTransforms.push_back(FTransform); }

TGpStatus TGpGraphics::RestoreTransform() noexcept {
  if (FSavedTransforms.empty()) return TGpStatus::WrongState;
  FTransform = FSavedTransforms.back();
  FSavedTransforms.pop_back();
  return TGpStatus::Ok;
}

// A canvas without a clip pushes a null entry, which keeps saves and restores paired and lets
// RestoreClip bring back the unclipped state.
void TGpGraphics::SaveClip() {
  HRGN copy = nullptr;
  if (FClip) {
    // CombineRgn writes into a region that must already exist, so an empty one is made to receive
    // the copy.
    copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, FClip, nullptr, RGN_COPY);
  }
  FSavedClips.push_back(copy);
}

TGpStatus TGpGraphics::RestoreClip() noexcept {
  if (FSavedClips.empty()) return TGpStatus::WrongState;
  // The present region is released before its handle is overwritten; the saved one moves from the
  // stack to FClip without a copy.
  DeleteObject(FClip);
  FClip = FSavedClips.back();
  FSavedClips.pop_back();
  return TGpStatus::Ok;
}

// Converts a world rectangle to the device pixels it covers, for clipping, visibility tests and
// KeepOpaque. A rotated rectangle is first widened to its upright box.
TRect TGpGraphics::DevicePixels(const TRectF& R) const noexcept {
  TGpMatrix toDevice = FTransform;
  // Appended, because the origin is measured in device pixels and must not be scaled by the world
  // transform.
  toDevice.Translate(-FOrigin.X, -FOrigin.Y, TGpMatrixOrder::Append);
  const TRectF d = toDevice.TransformRect(R);
  // Pixel i counts when its centre, i + 0.5 in cairo's space, lies in [edge, far edge).
  const double shift = PixelCentreOffset() - 0.5;
  auto edge = [&](float AValue) {
    // Pixel i is inside from i + 0.5 >= edge + offset, so the first one is the edge plus the
    // shift, rounded up. Edges 2.3 and 5 give pixels 3 and 4 with an offset of 0.5 (shift 0), and
    // pixels 2 to 4 with an offset of 0 (shift -0.5).
    const double v = std::ceil(AValue + shift);
    // Converting a double outside the range of int32_t is undefined, so huge coordinates are cut
    // off first.
    return static_cast<int32_t>(std::clamp(v, -1e9, 1e9));
  };
  return TRect(edge(d.Left), edge(d.Top), edge(d.Right), edge(d.Bottom));
}

// Builds a new region that the caller has to delete or store. A null FClip means no limit other
// than the bounds.
HRGN TGpGraphics::ClipOrBounds() const {
  HRGN region = CreateRectRgnIndirect(FBounds);
  if (FClip) CombineRgn(region, region, FClip, RGN_AND);
  return region;
}

void TGpGraphics::IntersectClip(const TRectF& R) {
  const TRect pixels = DevicePixels(R);
  // A rectangle that covers no pixel becomes an empty region, so the intersection is empty and
  // later drawing is clipped away entirely. That differs from a null clip, which limits nothing.
  HRGN rect = pixels.IsEmpty() ? CreateRectRgn(0, 0, 0, 0) : CreateRectRgnIndirect(pixels);
  HRGN clip = ClipOrBounds();
  CombineRgn(clip, clip, rect, RGN_AND);
  DeleteObject(rect);
  DeleteObject(std::exchange(FClip, clip));
}

void TGpGraphics::ExcludeClip(const TRectF& R) {
  const TRect pixels = DevicePixels(R);
  HRGN clip = ClipOrBounds();
  // With nothing to exclude the area stays as it was, though FClip is still replaced by an
  // explicit region limited to the bounds.
  if (!pixels.IsEmpty()) {
    HRGN rect = CreateRectRgnIndirect(pixels);
    CombineRgn(clip, clip, rect, RGN_DIFF);
    DeleteObject(rect);
  }
  DeleteObject(std::exchange(FClip, clip));
}

// The box is in device pixels; neither the origin nor the transform is undone.
TRect TGpGraphics::ClipBounds() const {
  HRGN region = ClipOrBounds();
  TRect box;
  GetRgnBox(region, box);
  DeleteObject(region);
  return box;
}

bool TGpGraphics::IsVisible(const TRectF& R) const {
  const TRect pixels = DevicePixels(R);
  // A rectangle that holds no pixel centre counts as invisible: with an offset of 0.5, edges 2.2
  // and 2.8 both round up to 3.
  if (pixels.IsEmpty()) return false;
  HRGN region = ClipOrBounds();
  const bool visible = RectInRegion(region, pixels);
  DeleteObject(region);
  return visible;
}

// ---- Drawing calls ----

TGpStatus TGpGraphics::DrawLine(const TGpPen& APen, TPointF AFrom, TPointF ATo) {
  TGpPath path;
  path.AddLine(AFrom, ATo);
  return DoStrokePath("DrawLine", path, APen);
}

TGpStatus TGpGraphics::DrawLines(const TGpPen& APen, std::span<const TPointF> APoints) {
  if (APoints.size() < 2) return TGpStatus::InvalidParameter;
  TGpPath path;
  path.AddLines(APoints);
  return DoStrokePath("DrawLines", path, APen);
}

TGpStatus TGpGraphics::DrawCurve(const TGpPen& APen, std::span<const TPointF> APoints, float ATension) {
  if (APoints.size() < 2) return TGpStatus::InvalidParameter;
  TGpPath path;
  path.AddCurve(APoints, ATension, false);
  return DoStrokePath("DrawCurve", path, APen);
}

TGpStatus TGpGraphics::DrawClosedCurve(const TGpPen& APen, std::span<const TPointF> APoints, float ATension) {
  // Two points enclose no area, so the closed curves ask for at least three.
  if (APoints.size() < 3) return TGpStatus::InvalidParameter;
  TGpPath path;
  path.AddCurve(APoints, ATension, true);
  return DoStrokePath("DrawClosedCurve", path, APen);
}

TGpStatus TGpGraphics::FillClosedCurve(const TGpBrush& ABrush, std::span<const TPointF> APoints, float ATension) {
  if (APoints.size() < 3) return TGpStatus::InvalidParameter;
  TGpPath path;
  path.AddCurve(APoints, ATension, true);
  return DoFillPath("FillClosedCurve", path, ABrush);
}

TGpStatus TGpGraphics::DrawEllipse(const TGpPen& APen, const TRectF& R) {
  TGpPath path;
  path.AddEllipse(R);
  return DoStrokePath("DrawEllipse", path, APen);
}

TGpStatus TGpGraphics::FillEllipse(const TGpBrush& ABrush, const TRectF& R) {
  TGpPath path;
  path.AddEllipse(R);
  return DoFillPath("FillEllipse", path, ABrush);
}

TGpStatus TGpGraphics::DrawRectangle(const TGpPen& APen, const TRectF& R) {
  TGpPath path;
  path.AddRectangle(R);
  return DoStrokePath("DrawRectangle", path, APen);
}

TGpStatus TGpGraphics::FillRectangle(const TGpBrush& ABrush, const TRectF& R) {
  TGpPath path;
  path.AddRectangle(R);
  return DoFillPath("FillRectangle", path, ABrush);
}

TGpStatus TGpGraphics::FillRectangles(const TGpBrush& ABrush, std::span<const TRectF> ARects) {
  TGpPath path;
  // All rectangles go into one path and are filled at once, so a translucent brush covers an
  // overlap once and not twice.
  for (const TRectF& r : ARects) path.AddRectangle(r);
  return DoFillPath("FillRectangles", path, ABrush);
}

TGpStatus TGpGraphics::FillRoundedRectangle(TAlphaColor AColor, const TRectF& R, float ARadiusX, float ARadiusY) {
  TGpPath path;
  path.AddRoundedRectangle(R, ARadiusX, ARadiusY);
  const TOwned<TGpSolidBrush> brush = MakeOwned<TGpSolidBrush>(AColor);
  const TGpStatus status = DoFillPath("FillRoundedRectangle", path, *brush);
  if (status != TGpStatus::Ok) return status;
  // Strokes the edge in the same colour after the fill, which extends the shape outward by half
  // the pen's width. The temporary pen lives until the end of the full expression, so the
  // reference stays valid during the call.
  return DoStrokePath("FillRoundedRectangle", path, *MakeOwned<TGpPen>(AColor));
}

TGpStatus TGpGraphics::FillPath(const TGpBrush& ABrush, const TGpPath& APath) {
  return DoFillPath("FillPath", APath, ABrush);
}

TGpStatus TGpGraphics::DrawPath(const TGpPen& APen, const TGpPath& APath) {
  return DoStrokePath("DrawPath", APath, APen);
}

TGpStatus TGpGraphics::DrawImage(const TGpImage& AImage, const TRectF& ADest, const TRect& ASource,
                                 const TGpImageAttributes* AAttributes) {
  // SourceSurface reads the rows without bounds checks of its own, so the source rectangle has to
  // lie wholly inside the picture here.
  if (AImage.Empty() || ASource.IsEmpty() || ASource.Left < 0 || ASource.Top < 0 || ASource.Right > AImage.Width() ||
      ASource.Bottom > AImage.Height())
    return TGpStatus::InvalidParameter;
  return DoDrawImage(AImage, ADest, ASource, AAttributes);
}

TGpStatus TGpGraphics::DrawWithCairo(const char* ACall, const TRectF& ABounds, TAlphaColor AColor,
                                     const std::function<void(void* ACairo)>& ADraw) {
  // Calling an empty std::function throws, so it is turned into a status before any context is
  // made.
  if (!ADraw) return TGpStatus::InvalidParameter;
  return DoDrawWithCairo(ACall, ABounds, AColor, ADraw);
}

// ---- Rendering on cairo ----

namespace {

struct TSurfaceDeleter {
  void operator()(cairo_surface_t* ASurface) const noexcept { cairo_surface_destroy(ASurface); }
};
using TSurfacePtr = std::unique_ptr<cairo_surface_t, TSurfaceDeleter>;
struct TPatternDeleter {
  void operator()(cairo_pattern_t* APattern) const noexcept { cairo_pattern_destroy(APattern); }
};
using TPatternPtr = std::unique_ptr<cairo_pattern_t, TPatternDeleter>;

// Statuses without a case of their own are folded into GenericError.
TGpStatus StatusOf(cairo_status_t AStatus) noexcept {
  switch (AStatus) {
    case CAIRO_STATUS_SUCCESS: return TGpStatus::Ok;
    case CAIRO_STATUS_NO_MEMORY: return TGpStatus::OutOfMemory;
    case CAIRO_STATUS_INVALID_MATRIX: return TGpStatus::InvalidParameter;
    default: return TGpStatus::GenericError;
  }
}

// The colour is packed as alpha, red, green, blue from the top byte down and is not premultiplied;
// cairo_set_source_rgba expects it so and multiplies by alpha itself.
void SetSourceColor(cairo_t* ACr, TAlphaColor AColor) noexcept {
  const auto argb = static_cast<uint32_t>(AColor);
  cairo_set_source_rgba(ACr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

cairo_filter_t FilterOf(TGpInterpolationMode AMode) noexcept {
  switch (AMode) {
    case imNearestNeighbor: return CAIRO_FILTER_NEAREST;
    case imDefault:
    case imLowQuality:
    case imBilinear: return CAIRO_FILTER_BILINEAR;
    default: return CAIRO_FILTER_BEST;
  }
}

// The source rectangle of a picture as a premultiplied surface of its own, the colour matrix
// applied: straight colours through the matrix, an alpha scale straight on the premultiplied bytes.
TSurfacePtr SourceSurface(const TGpImage& AImage, const TRect& ASource, const TGpColorMatrix* AMatrix) {
  const int32_t w = ASource.Width(), h = ASource.Height();
  TSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  // A surface in an error state is returned as it is, never null, so callers must check
  // cairo_surface_status before using it.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return surface;
  const bool premultiplied = AImage.Alpha() == TAlphaRepresentation::Premultiplied;
  const bool identity = !AMatrix || AMatrix->IsIdentity();
  const bool alphaScale = !identity && AMatrix->IsAlphaScale();
  // Turned into a whole factor from 0 to 255 for byte arithmetic: 0.5 becomes 127.5 and rounds to
  // 128. The clamp keeps a scale above 1 from pushing bytes past their range.
  const auto scale = alphaScale ? static_cast<uint32_t>(std::lround(std::clamp(AMatrix->M[3][3], 0.0f, 1.0f) * 255))
                                : 255u;
  uint8_t* out = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  using ImageCodecDetail::Premultiply;
  using ImageCodecDetail::Unpremultiply;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = AImage.Scan0() + static_cast<size_t>(ASource.Top + y) * AImage.Stride() + ASource.Left * 4;
    uint8_t* row = out + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < w; ++x, in += 4, row += 4) {
      const uint32_t a = in[3];
      if (identity || alphaScale) {
        // Scaling colour and alpha by the same factor keeps a pixel premultiplied, so this path
        // never has to divide by alpha.
        for (int c = 0; c < 3; ++c) row[c] = premultiplied ? in[c] : Premultiply(in[c], a);
        row[3] = static_cast<uint8_t>(a);
        if (alphaScale)
          for (int c = 0; c < 4; ++c) row[c] = Premultiply(row[c], scale);
        continue;
      }
      // Straight colours, red first, through the matrix.
      double v[4];
      // The bytes lie blue first while the matrix counts red first, so the index is reversed here
      // and reversed back when the row is written.
      for (int c = 0; c < 3; ++c) v[2 - c] = premultiplied ? Unpremultiply(in[c], a) : in[c];
      v[3] = a;
      uint8_t result[4];
      for (int column = 0; column < 4; ++column) {
        // Constant terms are on a scale of 0 to 1 and pixels on 0 to 255, so a constant of 0.5
        // adds 127.5.
        double sum = 255.0 * AMatrix->M[4][column];
        for (int i = 0; i < 4; ++i) sum += v[i] * AMatrix->M[i][column];
        // Rounds to nearest and clamps before the cast, because a matrix may produce sums below 0
        // or above 255.
        result[column] = static_cast<uint8_t>(std::clamp(std::floor(sum + 0.5), 0.0, 255.0));
      }
      row[3] = result[3];
      // Colours are premultiplied with the new alpha, not the one read from the picture.
      for (int c = 0; c < 3; ++c) row[c] = Premultiply(result[2 - c], result[3]);
    }
  }
  // Cairo must be told after its pixels were written directly, or it may go on using cached
  // contents.
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// The canvas on a cairo image surface. Each Do method wraps its own drawing in a lambda and passes
// it to Render, which owns the context, so the lambdas set only path, source and options.
class TSurfaceGraphics final : public TGpGraphics {
  ZRL_CLASS(TSurfaceGraphics, TGpGraphics)
 public:
  // ASurface: referenced here; nullptr draws nothing. AHeld: an object kept alive meanwhile.
  TSurfaceGraphics(cairo_surface_t* ASurface, const TRect& ABounds, HRGN AClip, TPoint AOrigin, HGDIOBJ AHeld,
                   bool AOpaque) noexcept
      : TGpGraphics(ABounds, AClip, AOrigin),
        FSurface(ASurface ? cairo_surface_reference(ASurface) : nullptr),
        FHeld(AHeld),
        FOpaque(AOpaque) {
    RetainGdiObject(FHeld);
  }
  ~TSurfaceGraphics() override {
    // The surface reference goes before the held object, so the surface is not left referring to
    // pixels whose owner has already been let go.
    FSurface.reset();
    ReleaseGdiObject(FHeld);
  }

 protected:
  TGpStatus DoFillPath(const char*, const TGpPath& APath, const TGpBrush& ABrush) override {
    return Render(true, APath.Bounds(), [&](cairo_t* cr) {
      AddPath(cr, APath);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      TSurfacePtr texture;
      // A brush with nothing to draw ends the lambda early; the context stays valid, so the call
      // still reports success.
      if (!SetSourceBrush(cr, ABrush, texture)) return;
      cairo_fill(cr);
    });
  }

  TGpStatus DoStrokePath(const char*, const TGpPath& APath, const TGpPen& APen) override {
    const float reach = std::max(APen.Width(), 1.0f) * 2;  // a miter may reach past half the width
    TRectF bounds = APath.Bounds();
    bounds = TRectF{bounds.Left - reach, bounds.Top - reach, bounds.Right + reach, bounds.Bottom + reach};
    return Render(true, bounds, [&](cairo_t* cr) {
      AddPath(cr, APath);
      // Thinner pens, including width 0, are drawn one unit wide. The unit is a world unit, so a
      // scale of 2 makes the line two pixels wide.
      const double width = std::max(APen.Width(), 1.0f);
      cairo_set_line_width(cr, width);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      static constexpr double dash[] = {3, 1}, dot[] = {1, 1}, dashDot[] = {3, 1, 1, 1},
                              dashDotDot[] = {3, 1, 1, 1, 1, 1};
      std::span<const double> pattern;
      switch (APen.DashStyle()) {
        case dsDash: pattern = dash; break;
        case dsDot: pattern = dot; break;
        case dsDashDot: pattern = dashDot; break;
        case dsDashDotDot: pattern = dashDotDot; break;
        default: break;
      }
      double scaled[6];
      // Dash lengths are multiples of the pen width: a dashed pen of width 2 draws 6 and skips 2.
      // The longest pattern has six entries, which sets the size of the array.
      for (size_t i = 0; i < pattern.size(); ++i) scaled[i] = pattern[i] * width;
      // A solid pen passes a count of 0, which switches dashing off without reading the array.
      cairo_set_dash(cr, scaled, static_cast<int>(pattern.size()), 0);
      SetSourceColor(cr, APen.Color());
      cairo_stroke(cr);
    });
  }

  TGpStatus DoDrawImage(const TGpImage& AImage, const TRectF& ADest, const TRect& ASource,
                        const TGpImageAttributes* AAttributes) override {
    // A destination without width or height would give a scale of 0, which cannot be inverted
    // below. Negative sizes pass and mirror the picture.
    if (!FSurface || ADest.Width() == 0 || ADest.Height() == 0) return TGpStatus::Ok;
    TSurfacePtr source = SourceSurface(AImage, ASource, AAttributes ? &AAttributes->ColorMatrix : nullptr);
    if (const cairo_status_t status = cairo_surface_status(source.get())) return StatusOf(status);
    // Pictures cover areas: pixel k of the source lands on the destination's pixels, not between.
    return Render(false, ADest, [&](cairo_t* cr) {
      cairo_rectangle(cr, ADest.Left, ADest.Top, ADest.Width(), ADest.Height());
      TPatternPtr pattern(cairo_pattern_create_for_surface(source.get()));
      cairo_matrix_t m;
      cairo_matrix_init_translate(&m, ADest.Left, ADest.Top);
      cairo_matrix_scale(&m, ADest.Width() / ASource.Width(), ADest.Height() / ASource.Height());
      // Cairo wants the mapping from drawing coordinates to the picture, so the placement matrix
      // is built first and then inverted. A source 10 wide drawn 20 wide at Left = 100 maps x =
      // 110 to source position 5.
      cairo_matrix_invert(&m);
      cairo_pattern_set_matrix(pattern.get(), &m);
      // Filtering at the rim repeats the edge pixels; otherwise it would mix in transparency and
      // soften the picture's border.
      cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(pattern.get(), FilterOf(InterpolationMode()));
      cairo_set_source(cr, pattern.get());
      cairo_fill(cr);
    });
  }

  TGpStatus DoDrawWithCairo(const char*, const TRectF& ABounds, TAlphaColor AColor,
                            const std::function<void(void* ACairo)>& ADraw) override {
    return Render(false, ABounds, [&](cairo_t* cr) {
      SetSourceColor(cr, AColor);
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_font_options_set_antialias(options, GpTextAntialias(TextRenderingHint()) == TGpTextAntialias::None
                                                    ? CAIRO_ANTIALIAS_NONE
                                                    : CAIRO_ANTIALIAS_GRAY);
      cairo_set_font_options(cr, options);
      // The context keeps its own copy of the options, so they can be released before the text is
      // drawn.
      cairo_font_options_destroy(options);
      // The callback gets the cairo_t as a void pointer and draws in world coordinates. Render
      // destroys the context afterwards, so the callback must not.
      ADraw(cr);
    });
  }

 private:
  TSurfacePtr FSurface;
  HGDIOBJ FHeld;
  // When set, Render restores alpha 255 after a drawing, since operators and antialiasing can
  // lower it.
  bool FOpaque;

  // Runs ADraw on a fresh context: clip in device pixels, then the window origin, the pixel-centre
  // offset (for shapes) and the world transform. AReach: what the drawing can touch, in world
  // coordinates.
  template <class F>
  TGpStatus Render(bool AShape, const TRectF& AReach, F&& ADraw) {
    // A canvas without a surface accepts drawing calls and reports success without doing anything.
    if (!FSurface) return TGpStatus::Ok;
    cairo_surface_flush(FSurface.get());
    cairo_t* cr = cairo_create(FSurface.get());
    // The rectangles are added while the context's matrix is still the identity, because the
    // region is in device pixels; after the translation below they would land in the wrong place.
    if (HRGN clip = Clip()) {
      const auto* region = static_cast<const cairo_region_t*>(RegionCairoRegion(clip));
      const int n = cairo_region_num_rectangles(region);
      for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      }
      // A region without rectangles leaves an empty path, and clipping to that hides everything,
      // as an empty clip should.
      cairo_clip(cr);
    }
    const double offset = AShape ? PixelCentreOffset() : 0.0;
    // Cairo applies the transform set last to a point first, so the world transform follows this
    // call. With scale 2, origin 10 and offset 0.5, x = 20 becomes 40 and then 30.5.
    cairo_translate(cr, offset - Origin().X, offset - Origin().Y);
    const cairo_matrix_t world = ToCairo(Transform());
    cairo_transform(cr, &world);
    cairo_set_antialias(cr, SmoothingMode() == smAntiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CompositingMode() == cmSourceCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    // The drawing may run a caller's function or allocate memory, so a throw must still free the
    // context before it travels on.
    try {
      ADraw(cr);
    } catch (...) {
      cairo_destroy(cr);
      cairo_surface_mark_dirty(FSurface.get());
      throw;
    }
    // Read before the context is destroyed. Cairo keeps the first error on the context and ignores
    // later drawing, so one check here covers the whole lambda.
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Pending drawing must reach the pixels before KeepOpaque writes to them directly; marking the
    // surface dirty afterwards announces those writes.
    cairo_surface_flush(FSurface.get());
    if (FOpaque) KeepOpaque(AReach);
    cairo_surface_mark_dirty(FSurface.get());
    return StatusOf(status);
  }

  // An opaque picture reads alpha 255 wherever the drawing reached (anti-aliased edges one pixel
  // further).
  void KeepOpaque(const TRectF& AReach) noexcept {
    const TRect pixels = DevicePixels(AReach);
    // The margin widens pixels 3 to 5 to 2 to 6, and the limits to Bounds keep the loop inside the
    // surface's memory.
    const int32_t left = std::max(pixels.Left - 1, Bounds().Left), top = std::max(pixels.Top - 1, Bounds().Top);
    const int32_t right = std::min(pixels.Right + 1, Bounds().Right);
    const int32_t bottom = std::min(pixels.Bottom + 1, Bounds().Bottom);
    uint8_t* data = cairo_image_surface_get_data(FSurface.get());
    const int stride = cairo_image_surface_get_stride(FSurface.get());
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) data[static_cast<size_t>(y) * stride + x * 4 + 3] = 255;
  }

  static void AddPath(cairo_t* ACr, const TGpPath& APath) {
    cairo_new_path(ACr);
    for (const TGpPath::TCommand& c : APath.Commands()) {
      switch (c.Step) {
        case TGpPath::TStep::Move: cairo_move_to(ACr, c.P[0].X, c.P[0].Y); break;
        case TGpPath::TStep::Line: cairo_line_to(ACr, c.P[0].X, c.P[0].Y); break;
        case TGpPath::TStep::Cubic:
          cairo_curve_to(ACr, c.P[0].X, c.P[0].Y, c.P[1].X, c.P[1].Y, c.P[2].X, c.P[2].Y);
          break;
        case TGpPath::TStep::Close: cairo_close_path(ACr); break;
      }
    }
  }

  // False when the brush gives nothing to draw. ATexture keeps a texture's pixels for the fill.
  bool SetSourceBrush(cairo_t* ACr, const TGpBrush& ABrush, TSurfacePtr& ATexture) {
    // The kind alone decides the casts below, so a brush class must report the kind that matches
    // its type.
    switch (ABrush.Kind()) {
      case TGpBrushKind::Solid:
        SetSourceColor(ACr, static_cast<const TGpSolidBrush&>(ABrush).Color());
        return true;
      case TGpBrushKind::LinearGradient: {
        const auto& brush = static_cast<const TGpLinearGradientBrush&>(ABrush);
        const TRectF& r = brush.Rect();
        // A rectangle without area would give a matrix that cannot be inverted.
        if (r.Width() == 0 || r.Height() == 0) return false;
        // Defined on the unit square, then stretched over the rectangle: the diagonal modes follow
        // the rectangle's diagonals.
        double x0 = 0, y0 = 0, x1 = 1, y1 = 0;
        // The axis starts as left to right; the backward diagonal runs from the top right corner
        // to the bottom left.
        switch (brush.Mode()) {
          case gmVertical: x1 = 0, y1 = 1; break;
          case gmForwardDiagonal: x1 = 1, y1 = 1; break;
          case gmBackwardDiagonal: x0 = 1, x1 = 0, y1 = 1; break;
          default: break;
        }
        TPatternPtr pattern(cairo_pattern_create_linear(x0, y0, x1, y1));
        auto stop = [&](double AOffset, TAlphaColor AColor) {
          const auto argb = static_cast<uint32_t>(AColor);
          cairo_pattern_add_color_stop_rgba(pattern.get(), AOffset, ((argb >> 16) & 0xFF) / 255.0,
                                            ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
        };
        stop(0, brush.Color1());
        stop(1, brush.Color2());
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, r.Left, r.Top);
        cairo_matrix_scale(&m, r.Width(), r.Height());
        // Inverted to lead from drawing coordinates to the unit square. With Left = 10 and a width
        // of 40, x = 30 falls on 0.5, halfway between the two colours.
        cairo_matrix_invert(&m);
        cairo_pattern_set_matrix(pattern.get(), &m);
        // Beyond the rectangle the gradient starts again: x = 60 in the same example gives 1.25
        // and is coloured like 0.25.
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
        // The context takes its own reference, so the pattern can be released at the end of this
        // block.
        cairo_set_source(ACr, pattern.get());
        return true;
      }
      case TGpBrushKind::Texture: {
        const auto& brush = static_cast<const TGpTextureBrush&>(ABrush);
        if (brush.Image().Empty() || brush.Source().IsEmpty()) return false;
        ATexture = SourceSurface(brush.Image(), brush.Source(), nullptr);
        if (cairo_surface_status(ATexture.get()) != CAIRO_STATUS_SUCCESS) return false;
        TPatternPtr pattern(cairo_pattern_create_for_surface(ATexture.get()));
        // Texels cover areas: a pixel's centre samples the middle of its texel.
        cairo_matrix_t toTexture = ToCairo(brush.Transform()), shift, m;
        // The brush's transform places the texture in the drawing, and the pattern needs the
        // opposite direction.
        cairo_matrix_invert(&toTexture);
        // Adds back the offset that Render put into the context. With an offset of 0.5 and no
        // other transform, the centre of pixel 3 is at 3.0 in drawing coordinates and samples the
        // texture at 3.5, the middle of texel 3.
        cairo_matrix_init_translate(&shift, PixelCentreOffset(), PixelCentreOffset());
        cairo_matrix_multiply(&m, &toTexture, &shift);
        cairo_pattern_set_matrix(pattern.get(), &m);
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern.get(), FilterOf(InterpolationMode()));
        cairo_set_source(ACr, pattern.get());
        return true;
      }
    }
    return false;
  }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TSurfaceGraphics)

TGpStatus GpCreateFromDC(HDC ADC, TOwned<TGpGraphics>& AGraphics) {
  AGraphics.reset();
  if (!ADC) return TGpStatus::InvalidParameter;
  HBITMAP bitmap = GetCurrentObject(ADC, OBJ_BITMAP);
  auto* surface = static_cast<cairo_surface_t*>(BitmapCairoSurface(bitmap));
  TRect bounds;
  if (surface) bounds = TRect(0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 only when the context has a clip region and has filled in the copy.
  // Otherwise the placeholder is deleted and null stands for no clip.
  if (GetClipRgn(ADC, clip) != 1) DeleteObject(std::exchange(clip, nullptr));
  TPoint origin;
  GetWindowOrgEx(ADC, &origin);
  try {
    AGraphics = MakeOwned<TSurfaceGraphics>(surface, bounds, clip, origin, surface ? bitmap : nullptr,
                                            surface && BitmapOpaque(bitmap));
  } catch (...) {
    // The canvas constructor is noexcept, so a throw means no canvas took over the region and it
    // has to be deleted here.
    DeleteObject(clip);
    throw;
  }
  return TGpStatus::Ok;
}

TGpStatus GpCreateFromImage(const TGpImage& AImage, TOwned<TGpGraphics>& AGraphics) {
  AGraphics.reset();
  // Cairo's ARGB32 format is premultiplied, so a picture with straight alpha cannot be drawn on in
  // place.
  if (AImage.Empty() || AImage.Alpha() != TAlphaRepresentation::Premultiplied) return TGpStatus::InvalidParameter;
  // Drawing goes directly into the image's own memory, and the canvas keeps nothing alive for it,
  // so that memory must outlive the canvas. A stride cairo does not accept shows up in the status
  // below.
  TSurfacePtr surface(cairo_image_surface_create_for_data(AImage.Scan0(), CAIRO_FORMAT_ARGB32, AImage.Width(),
                                                          AImage.Height(), AImage.Stride()));
  if (const cairo_status_t status = cairo_surface_status(surface.get())) return StatusOf(status);
  // The canvas takes its own reference to the surface, so the local pointer can give up its
  // reference on return.
  AGraphics = MakeOwned<TSurfaceGraphics>(surface.get(), AImage.Bounds(), nullptr, TPoint(), nullptr, false);
  return TGpStatus::Ok;
}
