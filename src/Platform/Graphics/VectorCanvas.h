#pragma once
// The vector canvas: pens, brushes, paths, transforms, a clip stack and pictures drawn with a colour
// matrix, on a device context or straight on a 32-bit picture, rendered by cairo. A recording
// canvas with the same interface (RecordingCanvas.h) keeps the calls for tests. The defaults are
// those the drawing code assumes: aliased shapes, pixel centres on integer coordinates (a 1-pixel
// outline covers whole pixels), bilinear stretching and source-over compositing. Calls that can fail
// answer a status, 0 for success.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

enum class TGpStatus : int32_t { Ok = 0, GenericError = 1, InvalidParameter = 2, OutOfMemory = 3, WrongState = 8 };

enum TGpInterpolationMode : uint8_t {
  imDefault,
  imLowQuality,
  imHighQuality,
  imBilinear,
  imBicubic,
  imNearestNeighbor,
  imHighQualityBilinear,
  imHighQualityBicubic
};
enum TGpCompositingMode : uint8_t { cmSourceOver, cmSourceCopy };
enum TGpLinearGradientMode : uint8_t { gmHorizontal, gmVertical, gmForwardDiagonal, gmBackwardDiagonal };
enum TGpTextRenderingHint : uint8_t {
  trhSystemDefault,
  trhSingleBitPerPixelGridFit,
  trhSingleBitPerPixel,
  trhAntiAliasGridFit,
  trhAntiAlias,
  trhClearTypeGridFit
};
enum TGpSmoothingMode : uint8_t { smNone, smAntiAlias };
// Default, HighSpeed and None put pixel centres on integer coordinates; HighQuality and Half put
// them half a pixel further, which on cairo's grid is no shift at all.
enum TGpPixelOffsetMode : uint8_t { pomDefault, pomHighSpeed, pomHighQuality, pomNone, pomHalf };
// Dash and gap lengths in pen widths: 3-1, 1-1, 3-1-1-1, 3-1-1-1-1-1.
enum TGpDashStyle : uint8_t { dsSolid, dsDash, dsDot, dsDashDot, dsDashDotDot };
enum class TGpMatrixOrder : uint8_t { Prepend, Append };
// Where text sits in its layout rectangle: near is left (top), far is right (bottom).
enum TGpStringAlignment : uint8_t { saNear, saCenter, saFar };
enum : uint32_t {
  // Trailing spaces count in a line's width, and so in where aligned text sits.
  sffMeasureTrailingSpaces = 0x0800,
  // Lines break only at line ends, never to fit the width.
  sffNoWrap = 0x1000,
};
struct TGpStringFormat {
  uint32_t Flags = 0;
  TGpStringAlignment Alignment = saNear;      // of each line across the rectangle
  TGpStringAlignment LineAlignment = saNear;  // of the lines together down the rectangle
};

// How text is smoothed for a rendering hint: the single-bit hints give aliased glyphs, every other
// hint grey anti-aliasing (sub-pixel colour fringes would not survive our alpha layers).
enum class TGpTextAntialias : uint8_t { None, Gray };
TGpTextAntialias GpTextAntialias(TGpTextRenderingHint AHint) noexcept;

// An affine transform: x' = x * M11 + y * M21 + DX, y' = x * M12 + y * M22 + DY. Prepend applies
// the new step before the transform, Append after it.
class TGpMatrix {
 public:
  TGpMatrix() = default;
  TGpMatrix(double AM11, double AM12, double AM21, double AM22, double ADX, double ADY) noexcept
      : FM11(AM11), FM12(AM12), FM21(AM21), FM22(AM22), FDX(ADX), FDY(ADY) {}

  double M11() const noexcept { return FM11; }
  double M12() const noexcept { return FM12; }
  double M21() const noexcept { return FM21; }
  double M22() const noexcept { return FM22; }
  double DX() const noexcept { return FDX; }
  double DY() const noexcept { return FDY; }
  // The x scale (M11): what a rotation-free transform stretches widths by.
  double ScaleX() const noexcept { return FM11; }
  double ScaleY() const noexcept { return FM22; }

  void Translate(double ADX, double ADY, TGpMatrixOrder AOrder = TGpMatrixOrder::Prepend) noexcept;
  void Scale(double ASX, double ASY, TGpMatrixOrder AOrder = TGpMatrixOrder::Prepend) noexcept;
  void Multiply(const TGpMatrix& AMatrix, TGpMatrixOrder AOrder = TGpMatrixOrder::Prepend) noexcept;
  // False (and the matrix unchanged) for a singular one.
  bool Invert() noexcept;
  bool IsInvertible() const noexcept;
  bool IsIdentity() const noexcept;
  // No rotation or shear: rectangles stay rectangles.
  bool IsAxisAligned() const noexcept { return FM12 == 0 && FM21 == 0; }

  TPointF TransformPoint(TPointF APoint) const noexcept;
  void TransformPoints(std::span<TPointF> APoints) const noexcept;
  // The bounding box of the transformed corners.
  TRectF TransformRect(const TRectF& R) const noexcept;

  friend bool operator==(const TGpMatrix&, const TGpMatrix&) = default;

 private:
  double FM11 = 1, FM12 = 0, FM21 = 0, FM22 = 1, FDX = 0, FDY = 0;
};

// A picture over pixels held elsewhere: 32 bits blue, green, red, alpha, rows top-down, with
// straight or premultiplied alpha. Nothing is copied; the pixels must outlive the image and
// everything drawn with it.
class TGpImage {
 public:
  TGpImage() = default;
  // InvalidParameter for a size below 1 or beyond the picture limits, a stride under AWidth * 4, or
  // no pixels.
  static TGpStatus Create(int32_t AWidth, int32_t AHeight, int32_t AStride, uint8_t* AScan0,
                          TAlphaRepresentation AAlpha, TGpImage& AImage) noexcept;

  bool Empty() const noexcept { return FScan0 == nullptr; }
  int32_t Width() const noexcept { return FWidth; }
  int32_t Height() const noexcept { return FHeight; }
  int32_t Stride() const noexcept { return FStride; }
  uint8_t* Scan0() const noexcept { return FScan0; }
  TAlphaRepresentation Alpha() const noexcept { return FAlpha; }
  TRect Bounds() const noexcept { return TRect(0, 0, FWidth, FHeight); }

 private:
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FStride = 0;
  uint8_t* FScan0 = nullptr;
  TAlphaRepresentation FAlpha = TAlphaRepresentation::Premultiplied;
};

// A 5 x 5 colour matrix over straight colours on a 0..1 scale: [r g b a 1] times M; row 4 adds.
struct TGpColorMatrix {
  float M[5][5] = {};

  static TGpColorMatrix Identity() noexcept;
  // Alpha times AScale (0..1).
  static TGpColorMatrix AlphaScale(float AScale) noexcept;
  // Every pixel takes ATint's colour and keeps its own alpha times AOpacity / 255.
  static TGpColorMatrix Tint(TAlphaColor ATint, uint8_t AOpacity) noexcept;
  bool IsIdentity() const noexcept;
  // Identity but for the alpha scale M[3][3]: applied to premultiplied bytes as they are.
  bool IsAlphaScale() const noexcept;
};

struct TGpImageAttributes {
  TGpColorMatrix ColorMatrix = TGpColorMatrix::Identity();
};

// ---- Pens and brushes ----

class TGpPen : public TObject {
  ZRL_CLASS(TGpPen, TObject)
 public:
  explicit TGpPen(TAlphaColor AColor, float AWidth = 1.0f, TGpDashStyle AStyle = dsSolid) noexcept
      : FColor(AColor), FWidth(AWidth < 0 ? 0 : AWidth), FDashStyle(AStyle) {}

  TAlphaColor Color() const noexcept { return FColor; }
  void SetColor(TAlphaColor AValue) noexcept { FColor = AValue; }
  // In pixels; a negative width is 0, which draws as thin as 1.
  float Width() const noexcept { return FWidth; }
  void SetWidth(float AValue) noexcept { FWidth = AValue < 0 ? 0 : AValue; }
  TGpDashStyle DashStyle() const noexcept { return FDashStyle; }
  void SetDashStyle(TGpDashStyle AValue) noexcept { FDashStyle = AValue; }

 private:
  TAlphaColor FColor;
  float FWidth;
  TGpDashStyle FDashStyle;
};

enum class TGpBrushKind : uint8_t { Solid, LinearGradient, Texture };

class TGpBrush : public TObject {
  ZRL_CLASS(TGpBrush, TObject)
 public:
  ~TGpBrush() override { --FLiveCount; }
  TGpBrushKind Kind() const noexcept { return FKind; }
  // How many brushes exist: what tells a cache that forgets its brushes from one that frees them.
  static int32_t LiveCount() noexcept { return FLiveCount; }

 protected:
  explicit TGpBrush(TGpBrushKind AKind) noexcept : FKind(AKind) { ++FLiveCount; }

 private:
  TGpBrushKind FKind;
  // Constant-initialised, so brushes freed while the program ends still count down.
  static constinit inline std::atomic<int32_t> FLiveCount{0};
};

class TGpSolidBrush : public TGpBrush {
  ZRL_CLASS(TGpSolidBrush, TGpBrush)
 public:
  explicit TGpSolidBrush(TAlphaColor AColor) noexcept : TGpBrush(TGpBrushKind::Solid), FColor(AColor) {}
  TAlphaColor Color() const noexcept { return FColor; }
  void SetColor(TAlphaColor AValue) noexcept { FColor = AValue; }

 private:
  TAlphaColor FColor;
};

// AColor1 to AColor2 across ARect (left to right, top to bottom, or along a diagonal, the lines of
// one colour parallel to the other diagonal), repeated beyond it.
class TGpLinearGradientBrush : public TGpBrush {
  ZRL_CLASS(TGpLinearGradientBrush, TGpBrush)
 public:
  TGpLinearGradientBrush(const TRectF& ARect, TAlphaColor AColor1, TAlphaColor AColor2,
                         TGpLinearGradientMode AMode) noexcept
      : TGpBrush(TGpBrushKind::LinearGradient), FRect(ARect), FColor1(AColor1), FColor2(AColor2), FMode(AMode) {}
  const TRectF& Rect() const noexcept { return FRect; }
  TAlphaColor Color1() const noexcept { return FColor1; }
  TAlphaColor Color2() const noexcept { return FColor2; }
  TGpLinearGradientMode Mode() const noexcept { return FMode; }

 private:
  TRectF FRect;
  TAlphaColor FColor1;
  TAlphaColor FColor2;
  TGpLinearGradientMode FMode;
};

// ASource of the image repeated in both directions, its top-left at the origin of the brush's
// transform (in world coordinates).
class TGpTextureBrush : public TGpBrush {
  ZRL_CLASS(TGpTextureBrush, TGpBrush)
 public:
  TGpTextureBrush(const TGpImage& AImage, const TRect& ASource) noexcept
      : TGpBrush(TGpBrushKind::Texture), FImage(AImage), FSource(ASource) {}
  const TGpImage& Image() const noexcept { return FImage; }
  const TRect& Source() const noexcept { return FSource; }
  const TGpMatrix& Transform() const noexcept { return FTransform; }
  void SetTransform(const TGpMatrix& AValue) noexcept { FTransform = AValue; }

 private:
  TGpImage FImage;
  TRect FSource;
  TGpMatrix FTransform;
};

// ---- Paths ----

// Figures of lines and cubic Béziers in world coordinates.
class TGpPath {
 public:
  enum class TStep : uint8_t { Move, Line, Cubic, Close };
  struct TCommand {
    TStep Step;
    TPointF P[3];  // Move and Line use P[0]; Cubic two control points and the end
  };

  void AddLine(TPointF AFrom, TPointF ATo);
  // An open polyline through the points.
  void AddLines(std::span<const TPointF> APoints);
  void AddRectangle(const TRectF& R);
  void AddEllipse(const TRectF& R);
  // Corners of radii ARadiusX and ARadiusY, at most half the sides.
  void AddRoundedRectangle(const TRectF& R, float ARadiusX, float ARadiusY);
  // A cardinal spline through the points: each segment a Bézier with control points
  // P(i) ± ATension / 3 * (P(i+1) − P(i−1)); an open curve repeats its end points for the missing
  // neighbours, a closed one wraps around.
  void AddCurve(std::span<const TPointF> APoints, float ATension, bool AClosed);

  const std::vector<TCommand>& Commands() const noexcept { return FCommands; }
  bool Empty() const noexcept { return FCommands.empty(); }
  // The bounding box of every point and control point.
  TRectF Bounds() const noexcept;

 private:
  std::vector<TCommand> FCommands;
  void Add(TStep AStep, TPointF A, TPointF B = {}, TPointF C = {});
};

// ---- The canvas ----

// The world transform maps the caller's coordinates to the target's logical ones. Clip rectangles
// are taken through the world transform when they are given (rotated ones by their bounding box).
class TGpGraphics : public TObject {
  ZRL_CLASS(TGpGraphics, TObject)
 public:
  ~TGpGraphics() override;
  TGpGraphics(const TGpGraphics&) = delete;
  TGpGraphics& operator=(const TGpGraphics&) = delete;

  // ---- Settings ----
  TGpCompositingMode CompositingMode() const noexcept { return FCompositingMode; }
  void SetCompositingMode(TGpCompositingMode AValue) noexcept { FCompositingMode = AValue; }
  TGpInterpolationMode InterpolationMode() const noexcept { return FInterpolationMode; }
  // InvalidParameter for a value beyond the modes.
  TGpStatus SetInterpolationMode(TGpInterpolationMode AValue) noexcept;
  TGpSmoothingMode SmoothingMode() const noexcept { return FSmoothingMode; }
  void SetSmoothingMode(TGpSmoothingMode AValue) noexcept { FSmoothingMode = AValue; }
  TGpPixelOffsetMode PixelOffsetMode() const noexcept { return FPixelOffsetMode; }
  void SetPixelOffsetMode(TGpPixelOffsetMode AValue) noexcept { FPixelOffsetMode = AValue; }
  // Read by text drawing; see GpTextAntialias.
  TGpTextRenderingHint TextRenderingHint() const noexcept { return FTextRenderingHint; }
  void SetTextRenderingHint(TGpTextRenderingHint AValue) noexcept { FTextRenderingHint = AValue; }

  // ---- The world transform ----
  const TGpMatrix& Transform() const noexcept { return FTransform; }
  // InvalidParameter (the transform unchanged) for a singular matrix.
  TGpStatus SetTransform(const TGpMatrix& AValue) noexcept;
  void ResetTransform() noexcept { FTransform = TGpMatrix(); }
  TGpStatus TranslateTransform(double ADX, double ADY, TGpMatrixOrder AOrder = TGpMatrixOrder::Prepend) noexcept;
  TGpStatus ScaleTransform(double ASX, double ASY, TGpMatrixOrder AOrder = TGpMatrixOrder::Prepend) noexcept;
  TGpStatus MultiplyTransform(const TGpMatrix& AMatrix, TGpMatrixOrder AOrder = TGpMatrixOrder::Prepend) noexcept;
  // The transform alone, on its own stack; WrongState when nothing is saved.
  void SaveTransform();
  TGpStatus RestoreTransform() noexcept;

  // ---- The clip stack (beneath it, the clip the target had when the canvas was made) ----
  void SaveClip();
  // WrongState when nothing is saved.
  TGpStatus RestoreClip() noexcept;
  void IntersectClip(const TRectF& R);
  void ExcludeClip(const TRectF& R);
  bool HasClip() const noexcept { return FClip != nullptr; }
  // The clip in the target's pixels, with the target's bounds; empty when nothing can be drawn.
  TRect ClipBounds() const;
  // Whether any pixel of R (world coordinates) can be drawn.
  bool IsVisible(const TRectF& R) const;
  // The pixels of the target a world rectangle covers: those whose centres lie inside.
  TRect DevicePixels(const TRectF& R) const noexcept;

  // ---- Drawing ----
  TGpStatus DrawLine(const TGpPen& APen, TPointF AFrom, TPointF ATo);
  // InvalidParameter for fewer than two points.
  TGpStatus DrawLines(const TGpPen& APen, std::span<const TPointF> APoints);
  // InvalidParameter for fewer than two points (three when closed).
  TGpStatus DrawCurve(const TGpPen& APen, std::span<const TPointF> APoints, float ATension);
  TGpStatus DrawClosedCurve(const TGpPen& APen, std::span<const TPointF> APoints, float ATension);
  // Winding fill.
  TGpStatus FillClosedCurve(const TGpBrush& ABrush, std::span<const TPointF> APoints, float ATension);
  TGpStatus DrawEllipse(const TGpPen& APen, const TRectF& R);
  TGpStatus FillEllipse(const TGpBrush& ABrush, const TRectF& R);
  TGpStatus DrawRectangle(const TGpPen& APen, const TRectF& R);
  TGpStatus FillRectangle(const TGpBrush& ABrush, const TRectF& R);
  // The rectangles as one path, filled without an outline.
  TGpStatus FillRectangles(const TGpBrush& ABrush, std::span<const TRectF> ARects);
  // Filled and outlined (1 pixel) in one colour.
  TGpStatus FillRoundedRectangle(TAlphaColor AColor, const TRectF& R, float ARadiusX, float ARadiusY);
  TGpStatus FillPath(const TGpBrush& ABrush, const TGpPath& APath);
  TGpStatus DrawPath(const TGpPen& APen, const TGpPath& APath);
  // ASource of the image stretched into ADest by the interpolation mode, the source padded at its
  // edges so that its border pixels reach the destination's. With attributes, the colour matrix
  // goes over every pixel first. InvalidParameter for an empty image or a source rectangle
  // outside it.
  TGpStatus DrawImage(const TGpImage& AImage, const TRectF& ADest, const TRect& ASource,
                      const TGpImageAttributes* AAttributes = nullptr);

  // AText with AFont in AColor, clipped to ALayout: lines end at CR, LF and CR LF and, unless
  // sffNoWrap, wrap at words to the rectangle's width (a word wider than it overflows); each line
  // is aligned across the rectangle by its width without trailing spaces (with them under
  // sffMeasureTrailingSpaces), the lines together down it, at whole pixels of the world. The
  // glyphs are smoothed as the text rendering hint says, whatever the font's quality. Nothing for
  // empty text or an empty rectangle; InvalidParameter for a handle that is no font. Drawn by the
  // text layer (Text.cpp) through DrawWithCairo.
  TGpStatus DrawString(std::u16string_view AText, HFONT AFont, const TRectF& ALayout, const TGpStringFormat& AFormat,
                       TAlphaColor AColor);

  // For the layer's own drawing sources (text): runs ADraw with a cairo_t (as void*) on the target,
  // with the clip, the window origin and the world transform applied (no pixel-centre offset: text
  // cells cover areas), AColor as the source and the font options' smoothing set from the text
  // rendering hint. ACall, ABounds (world coordinates) and AColor are what a recording canvas
  // keeps; it runs nothing.
  TGpStatus DrawWithCairo(const char* ACall, const TRectF& ABounds, TAlphaColor AColor,
                          const std::function<void(void* ACairo)>& ADraw);

 protected:
  // ABounds: the target's pixels; AClip (device coordinates, taken over) and AOrigin: the clip and
  // window origin the target had.
  TGpGraphics(const TRect& ABounds, HRGN AClip, TPoint AOrigin) noexcept;

  // Every drawing call ends in one of these; ACall names it.
  virtual TGpStatus DoFillPath(const char* ACall, const TGpPath& APath, const TGpBrush& ABrush) = 0;
  virtual TGpStatus DoStrokePath(const char* ACall, const TGpPath& APath, const TGpPen& APen) = 0;
  virtual TGpStatus DoDrawImage(const TGpImage& AImage, const TRectF& ADest, const TRect& ASource,
                                const TGpImageAttributes* AAttributes) = 0;
  virtual TGpStatus DoDrawWithCairo(const char* ACall, const TRectF& ABounds, TAlphaColor AColor,
                                    const std::function<void(void* ACairo)>& ADraw) = 0;

  // The clip in device pixels (nullptr: none), the target's bounds and the window origin.
  HRGN Clip() const noexcept { return FClip; }
  const TRect& Bounds() const noexcept { return FBounds; }
  TPoint Origin() const noexcept { return FOrigin; }
  // Where a pixel's centre lies in cairo's space relative to the world: 0.5 or 0.
  double PixelCentreOffset() const noexcept;

 private:
  TRect FBounds;
  TPoint FOrigin;
  HRGN FClip;
  std::vector<HRGN> FSavedClips;
  TGpMatrix FTransform;
  std::vector<TGpMatrix> FSavedTransforms;
  TGpCompositingMode FCompositingMode = cmSourceOver;
  TGpInterpolationMode FInterpolationMode = imBilinear;
  TGpSmoothingMode FSmoothingMode = smNone;
  TGpPixelOffsetMode FPixelOffsetMode = pomDefault;
  TGpTextRenderingHint FTextRenderingHint = trhSystemDefault;

  HRGN ClipOrBounds() const;
};

// A canvas on the DC's picture, in its logical coordinates and inside its clip, both as they are
// now; the picture stays alive while the canvas does. On the screen DC it draws nothing.
// InvalidParameter for nullptr.
TGpStatus GpCreateFromDC(HDC ADC, TOwned<TGpGraphics>& AGraphics);
// A canvas on a premultiplied picture; InvalidParameter for an empty or straight one.
TGpStatus GpCreateFromImage(const TGpImage& AImage, TOwned<TGpGraphics>& AGraphics);
