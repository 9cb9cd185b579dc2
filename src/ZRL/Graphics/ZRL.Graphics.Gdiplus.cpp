/*
 * Puts a drawing canvas with pens, brushes and images on top of the GDI+ graphics types. Pen and
 * brush objects keep their attributes in fields and create the platform handle on first use; later
 * changes go to the live handle as well. The canvas overloads that take a colour load it into the
 * canvas's one pen or brush and pass that handle to the overload that draws. The shared paint
 * canvas is pointed at a DC by BeginPaint and back at the previous one by EndPaint, so the two
 * calls must pair up. Solid brushes are also kept in a cache by colour, and the picture helpers at
 * the end choose between stretching, texture filling and tiling.
 */
#include "ZRL/Graphics/ZRL.Graphics.Gdiplus.h"

#include <algorithm>
#include <utility>

#include "Platform/System/Format.h"
#include "Platform/System/StringUtils.h"
#include "ZRL/Base/ZRL.Classes.Collections.ValueCache.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "Platform/System/Guards.h"

ZRL_IMPLEMENT_CLASS(TZRLGdiplusObject)
ZRL_IMPLEMENT_CLASS(TZRLGdiplusCustomGraphicObject)
ZRL_IMPLEMENT_CLASS(TZRLGdiplusBrush)
ZRL_IMPLEMENT_CLASS(TZRLGdiplusPen)
ZRL_IMPLEMENT_CLASS(TZRLGdiplusCanvas)
ZRL_IMPLEMENT_CLASS(TZRLGdiplusPaintCanvas)

EGdipException::EGdipException(TGpStatus AStatus)
    : Exception(Format(u"Invalid operation in GDI+ (Code: %d)", {static_cast<int32_t>(AStatus)})), FStatus(AStatus) {}

// Turns a failed status into an exception. Drawing calls below that do not go through it drop
// their status, so a failure there goes unnoticed by the caller.
void zrGdipCheck(TGpStatus AStatus) {
  if (AStatus != TGpStatus::Ok) throw EGdipException(AStatus);
}

// ---- Graphic objects ----

TZRLGdiplusCustomGraphicObject::~TZRLGdiplusCustomGraphicObject() {
  // Only for an object deleted without Free: its overrides are gone, but every handle is an object.
  if (!FHandle) return;
  // An exception leaving a destructor would end the program, so it stops here.
  try {
    Free(FHandle);
  } catch (...) {
    ReportTeardownError();
  }
}

// Frees the handle while the derived object is still whole, so that DoFreeHandle reaches its
// override. The destructor then finds FHandle empty.
void TZRLGdiplusCustomGraphicObject::BeforeDestruction() {
  FreeHandle();
  inherited::BeforeDestruction();
}

// The object keeps ownership of the returned handle; callers must not free it, and it is gone
// after FreeHandle.
TObject* TZRLGdiplusCustomGraphicObject::Handle() {
  HandleNeeded();
  return FHandle;
}

void TZRLGdiplusCustomGraphicObject::FreeHandle() {
  // The field is cleared before the virtual call, so a DoFreeHandle that raises cannot lead to a
  // second free in the destructor.
  if (FHandle) DoFreeHandle(std::exchange(FHandle, nullptr));
}

// A notification that falls within a change lock is dropped, not delivered later.
void TZRLGdiplusCustomGraphicObject::Changed() {
  if (FChangeLockCount == 0 && OnChange.Assigned()) OnChange(this);
}

void TZRLGdiplusCustomGraphicObject::HandleNeeded() {
  if (FHandle) return;
  // Anything DoCreateHandle does that ends in Changed stays silent: creating the handle on demand
  // is no change of the object's attributes.
  ++FChangeLockCount;
  try {
    DoCreateHandle(FHandle);
  } catch (...) {
    // Without this a failed creation would leave the count raised and OnChange silent for good.
    --FChangeLockCount;
    throw;
  }
  --FChangeLockCount;
}

// An existing handle is recoloured in place, so pointers obtained from Handle stay valid. Without
// one the colour waits in FColor until DoCreateHandle uses it. Setting the same colour again
// notifies nobody.
void TZRLGdiplusBrush::SetColor(TAlphaColor AValue) {
  if (AValue == FColor) return;
  FColor = AValue;
  if (auto* brush = static_cast<TGpSolidBrush*>(HandleOrNull())) brush->SetColor(AValue);
  Changed();
}

// Ownership passes to the base class through AHandle and ends in DoFreeHandle.
void TZRLGdiplusBrush::DoCreateHandle(TObject*& AHandle) { AHandle = MakeOwned<TGpSolidBrush>(FColor).release(); }
void TZRLGdiplusBrush::DoFreeHandle(TObject* AHandle) { Free(AHandle); }

namespace {
TGpDashStyle DashStyleOf(TZRLGdiplusPenStyle AStyle) noexcept {
  switch (AStyle) {
    case gpsDash: return dsDash;
    case gpsDot: return dsDot;
    case gpsDashDot: return dsDashDot;
    case gpsDashDotDot: return dsDashDotDot;
    // The solid style and any value not listed above end up here.
    default: return dsSolid;
  }
}
}  // namespace

void TZRLGdiplusPen::SetColor(TAlphaColor AValue) {
  if (AValue == FColor) return;
  FColor = AValue;
  if (auto* pen = static_cast<TGpPen*>(HandleOrNull())) pen->SetColor(AValue);
  Changed();
}

void TZRLGdiplusPen::SetStyle(TZRLGdiplusPenStyle AValue) {
  if (AValue == FStyle) return;
  FStyle = AValue;
  if (auto* pen = static_cast<TGpPen*>(HandleOrNull())) pen->SetDashStyle(DashStyleOf(AValue));
  Changed();
}

void TZRLGdiplusPen::SetWidth(float AValue) {
  // Clamping comes before the comparison: -3 on a pen of width 0 becomes 0 and counts as no
  // change.
  AValue = std::max(AValue, 0.0f);
  if (AValue == FWidth) return;
  FWidth = AValue;
  if (auto* pen = static_cast<TGpPen*>(HandleOrNull())) pen->SetWidth(AValue);
  Changed();
}

// Takes over whatever the setters stored while there was no handle.
void TZRLGdiplusPen::DoCreateHandle(TObject*& AHandle) {
  AHandle = MakeOwned<TGpPen>(FColor, FWidth, DashStyleOf(FStyle)).release();
}
void TZRLGdiplusPen::DoFreeHandle(TObject* AHandle) { Free(AHandle); }

// ---- Canvas ----

TZRLGdiplusCanvas::TZRLGdiplusCanvas() : FBrush(MakeOwned<TZRLGdiplusBrush>()), FPen(MakeOwned<TZRLGdiplusPen>()) {}

// The delegated constructor has completed by this point, so the destructor still runs when the
// check raises.
TZRLGdiplusCanvas::TZRLGdiplusCanvas(HDC DC) : TZRLGdiplusCanvas() { zrGdipCheck(GpCreateFromDC(DC, FHandle)); }

TZRLGdiplusCanvas::TZRLGdiplusCanvas(TOwned<TGpGraphics> AHandle) : TZRLGdiplusCanvas() {
  FHandle = std::move(AHandle);
}

TGpGraphics& TZRLGdiplusCanvas::Graphics() const {
  // The fixed error status makes this check raise every time, so the dereference below is reached
  // only with a handle.
  if (!FHandle) zrGdipCheck(TGpStatus::InvalidParameter);
  return *FHandle;
}

TGpInterpolationMode TZRLGdiplusCanvas::InterpolationMode() const { return Graphics().InterpolationMode(); }

void TZRLGdiplusCanvas::SetInterpolationMode(TGpInterpolationMode AValue) {
  zrGdipCheck(Graphics().SetInterpolationMode(AValue));
}

namespace {
TPointF ToPointF(TPoint P) noexcept { return TPointF{static_cast<float>(P.X), static_cast<float>(P.Y)}; }
// The points copied, as the platform takes them.
std::vector<TPointF> ToPointsF(std::span<const TPoint> APoints) {
  std::vector<TPointF> points;
  points.reserve(APoints.size());
  for (const TPoint& p : APoints) points.push_back(ToPointF(p));
  return points;
}
}  // namespace

// All colour overloads share this one pen. The result carries the requested attributes only until
// the next PenOf call, so use it at once.
TGpPen* TZRLGdiplusCanvas::PenOf(TAlphaColor AColor, TZRLGdiplusPenStyle AStyle, float AWidth) {
  FPen->SetColor(AColor);
  FPen->SetStyle(AStyle);
  FPen->SetWidth(AWidth);
  return FPen->Handle();
}

void TZRLGdiplusCanvas::DrawLine(TGpPen* APen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  zrGdipCheck(Graphics().DrawLine(*APen, ToPointF(TPoint(X1, Y1)), ToPointF(TPoint(X2, Y2))));
}

void TZRLGdiplusCanvas::DrawLine(TAlphaColor APenColor, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                 TZRLGdiplusPenStyle APenStyle, float APenWidth) {
  DrawLine(PenOf(APenColor, APenStyle, APenWidth), X1, Y1, X2, Y2);
}

void TZRLGdiplusCanvas::DrawLine(TAlphaColor APenColor, std::span<const TPoint> APoints,
                                 TZRLGdiplusPenStyle APenStyle, float APenWidth) {
  TGpPen* pen = PenOf(APenColor, APenStyle, APenWidth);
  // With no graphics handle this does nothing, where DrawLine with two points raises.
  if (FHandle) FHandle->DrawLines(*pen, ToPointsF(APoints));  // the status is of no interest here
}

void TZRLGdiplusCanvas::DrawCurve2(TGpPen* APen, std::span<const TPoint> APoints, float ATension) {
  zrGdipCheck(Graphics().DrawCurve(*APen, ToPointsF(APoints), ATension));
}

void TZRLGdiplusCanvas::DrawCurve2(TAlphaColor APenColor, std::span<const TPoint> APoints, float ATension,
                                   TZRLGdiplusPenStyle APenStyle, float APenWidth) {
  DrawCurve2(PenOf(APenColor, APenStyle, APenWidth), APoints, ATension);
}

void TZRLGdiplusCanvas::DrawClosedCurve2(TGpPen* APen, std::span<const TPoint> APoints, float ATension) {
  zrGdipCheck(Graphics().DrawClosedCurve(*APen, ToPointsF(APoints), ATension));
}

void TZRLGdiplusCanvas::DrawClosedCurve2(TAlphaColor APenColor, std::span<const TPoint> APoints, float ATension,
                                         TZRLGdiplusPenStyle APenStyle, float APenWidth) {
  DrawClosedCurve2(PenOf(APenColor, APenStyle, APenWidth), APoints, ATension);
}

void TZRLGdiplusCanvas::FillClosedCurve2(TGpBrush* ABrush, std::span<const TPoint> APoints, float ATension) {
  zrGdipCheck(Graphics().FillClosedCurve(*ABrush, ToPointsF(APoints), ATension));
}

void TZRLGdiplusCanvas::FillClosedCurve2(TAlphaColor AColor, std::span<const TPoint> APoints, float ATension) {
  FBrush->SetColor(AColor);
  FillClosedCurve2(FBrush->Handle(), APoints, ATension);
}

void TZRLGdiplusCanvas::DrawEllipse(TGpPen* APen, const TRect& R) {
  // A missing graphics handle means no drawing here, not an exception.
  if (FHandle) FHandle->DrawEllipse(*APen, ToRectF(R));
}

void TZRLGdiplusCanvas::DrawEllipse(TAlphaColor APenColor, const TRect& R, TZRLGdiplusPenStyle APenStyle,
                                    float APenWidth) {
  DrawEllipse(PenOf(APenColor, APenStyle, APenWidth), R);
}

void TZRLGdiplusCanvas::FillEllipse(TGpBrush* ABrush, const TRect& R) {
  if (FHandle) FHandle->FillEllipse(*ABrush, ToRectF(R));
}

void TZRLGdiplusCanvas::FillEllipse(TAlphaColor AColor, const TRect& R) {
  FBrush->SetColor(AColor);
  FillEllipse(FBrush->Handle(), R);
}

void TZRLGdiplusCanvas::FillRectangle(TGpBrush* ABrush, const TRect& R, TGpCompositingMode AMode) {
  if (R.IsEmpty() || !FHandle) return;
  // The compositing mode belongs to the graphics and would affect later drawing, so it is changed
  // for this fill only.
  const TGpCompositingMode old = FHandle->CompositingMode();
  FHandle->SetCompositingMode(AMode);
  FHandle->FillRectangle(*ABrush, ToRectF(R));
  FHandle->SetCompositingMode(old);
}

void TZRLGdiplusCanvas::FillRectangle(TAlphaColor AColor, const TRect& R, TGpCompositingMode AMode) {
  // Blending fully transparent black changes nothing and is skipped. With cmSourceCopy the same
  // colour overwrites the pixels with zeros, so that fill must go ahead.
  if (AColor == TAlphaColor{0} && AMode != cmSourceCopy) return;
  FBrush->SetColor(AColor);
  FillRectangle(FBrush->Handle(), R, AMode);
}

void TZRLGdiplusCanvas::FillRectangleByGradient(TAlphaColor AColor1, TAlphaColor AColor2, const TRect& R,
                                                TGpLinearGradientMode AMode) {
  // A GDI+ linear gradient repeats outside its rectangle, so pixels on the edge of R could pick up
  // the colour of the opposite end. One unit more on each side prevents that: R from 10 to 20 gets
  // a gradient from 9 to 21.
  const TRectF grown{R.Left - 1.0f, R.Top - 1.0f, R.Right + 1.0f, R.Bottom + 1.0f};
  const TOwned<TGpLinearGradientBrush> brush = MakeOwned<TGpLinearGradientBrush>(grown, AColor1, AColor2, AMode);
  zrGdipCheck(Graphics().FillRectangle(*brush, ToRectF(R)));
}

void TZRLGdiplusCanvas::DrawRectangle(TGpPen* APen, const TRect& R) {
  if (R.IsEmpty() || !FHandle) return;
  // The right and bottom edges lie on the last pixel inside R: for R (0, 0, 10, 5) the outline
  // runs to x = 9 and y = 4.
  FHandle->DrawRectangle(*APen, TRectF{static_cast<float>(R.Left), static_cast<float>(R.Top),
                                       static_cast<float>(R.Right - 1), static_cast<float>(R.Bottom - 1)});
}

void TZRLGdiplusCanvas::DrawRectangle(TAlphaColor APenColor, const TRect& R, TZRLGdiplusPenStyle APenStyle,
                                      float APenWidth) {
  DrawRectangle(PenOf(APenColor, APenStyle, APenWidth), R);
}

void TZRLGdiplusCanvas::TextOut(std::u16string_view AText, const TRect& R, TFont* AFont, TAlignment AHorzAlign,
                                TVerticalAlignment AVertAlign, bool AWordWrap, TAlphaColor ATextColor,
                                TGpTextRenderingHint ARendering) {
  // Tested before Graphics(), so empty text or an empty rectangle does not raise even on a canvas
  // without a handle.
  if (R.IsEmpty() || AText.empty()) return;
  TGpGraphics& graphics = Graphics();
  // The default colour stands for the font's own colour, made opaque.
  const TAlphaColor color =
      TAlphaColorHelper::IsDefault(ATextColor) ? TAlphaColorHelper::FromColor(AFont->Color(), 255) : ATextColor;
  // The hint stays set on the graphics afterwards; each TextOut that draws sets its own.
  graphics.SetTextRenderingHint(ARendering);
  TGpStringFormat format;
  format.Flags = AWordWrap ? 0u : uint32_t{sffNoWrap};
  // Near and far are the left and right edges here, and the top and bottom edges for
  // LineAlignment.
  format.Alignment = AHorzAlign == taRightJustify ? saFar : AHorzAlign == taCenter ? saCenter : saNear;
  format.LineAlignment = AVertAlign == taAlignBottom ? saFar : AVertAlign == taVerticalCenter ? saCenter : saNear;
  zrGdipCheck(graphics.DrawString(AText, AFont->Handle(), ToRectF(R), format, color));
}

// ---- Paint canvas ----

void TZRLGdiplusPaintCanvas::BeginPaint(HDC DC) {
  TOwned<TGpGraphics> graphics;
  // Created in a local first: if this raises, FHandle and the saved handles are untouched and a
  // paint in progress can go on.
  zrGdipCheck(GpCreateFromDC(DC, graphics));
  // A paint inside another paint puts the outer graphics aside. The outermost call usually finds
  // no handle and saves nothing.
  if (FHandle) FSavedHandles.push_back(std::move(FHandle));
  FHandle = std::move(graphics);
}

// Undoes the latest BeginPaint: after paints on A and then B, the first call returns to A and the
// second leaves the canvas without a handle. The outer graphics is back in place before the
// finished one is freed.
void TZRLGdiplusPaintCanvas::EndPaint() {
  TOwned<TGpGraphics> current = std::move(FHandle);
  if (!FSavedHandles.empty()) {
    FHandle = std::move(FSavedHandles.back());
    FSavedHandles.pop_back();
  }
  current.Free();
}

// One canvas for all callers, so nested paints meet in the same stack of saved handles. Creation
// is not synchronised; call it from one thread.
TZRLGdiplusPaintCanvas* zrGdiplusPaintCanvas() {
  static TOwned<TZRLGdiplusPaintCanvas> canvas;
  if (!canvas) canvas = MakeOwned<TZRLGdiplusPaintCanvas>();
  return canvas.get();
}

// ---- Brush cache ----

namespace {
using TSolidBrushCacheBase = TZRLValueCacheManager<TAlphaColor, TGpSolidBrush*>;

// Owns the brushes it holds, up to Capacity. A brush pointer is good only while its entry stays in
// the cache.
class TSolidBrushCache final : public TSolidBrushCacheBase {
  ZRL_CLASS(TSolidBrushCache, TSolidBrushCacheBase)
 public:
  TSolidBrushCache() : TSolidBrushCacheBase(TZRLGdiplusSolidBrushCache::Capacity) {}

 protected:
  void DoRemove(TGpSolidBrush* const& AValue) override {
    // AValue is a reference to const, so Free gets a local copy of the pointer.
    TGpSolidBrush* brush = AValue;
    Free(brush);
  }
};

// Returns the owner itself, so GetOrCreate can fill it on first use and Flush can see that there
// is no cache without making one.
TOwned<TSolidBrushCache>& SolidBrushCache() {
  static TOwned<TSolidBrushCache> cache;
  return cache;
}
}  // namespace

ZRL_IMPLEMENT_CLASS(TSolidBrushCache)

TGpSolidBrush* TZRLGdiplusSolidBrushCache::GetOrCreate(TAlphaColor AColor) {
  TOwned<TSolidBrushCache>& cache = SolidBrushCache();
  if (!cache) cache = MakeOwned<TSolidBrushCache>();
  TGpSolidBrush* brush = nullptr;
  if (cache->Get(AColor, brush)) return brush;
  // The local owner frees the brush if Add raises; only after a successful Add does release leave
  // it to the cache.
  TOwned<TGpSolidBrush> made = MakeOwned<TGpSolidBrush>(AColor);
  cache->Add(AColor, made.get());
  return made.release();
}

// Treat every pointer obtained from GetOrCreate as invalid after this call. The cache object stays
// for further use.
void TZRLGdiplusSolidBrushCache::Flush() {
  if (TOwned<TSolidBrushCache>& cache = SolidBrushCache()) cache->Clear();
}

// ---- Pictures ----

TGpImage zrGdipCreateBitmap(int32_t AWidth, int32_t AHeight, uint8_t* AScan0, TAlphaRepresentation APixelFormat) {
  // Rows are four bytes a pixel without padding: a width of 10 gives a stride of 40. AScan0 must
  // be laid out that way. A failure is not raised.
  TGpImage image;
  TGpImage::Create(AWidth, AHeight, AWidth * 4, AScan0, APixelFormat, image);
  return image;
}

// ACodec is written in either case: nullptr goes with the result false.
bool zrGdipGetEncoderClsid(std::u16string_view AMimeType, const TImageCodec*& ACodec) {
  auto encoderOf = [](std::u16string_view AType) -> const TImageCodec* {
    const TImageCodec* codec = FindImageCodec(AType);
    // A codec that can only decode counts as not found.
    return codec && codec->Encode ? codec : nullptr;
  };
  ACodec = encoderOf(AMimeType);
  // "image/jpg" is what many callers write for the JPEG encoder's "image/jpeg".
  if (!ACodec && SameText(AMimeType, u"image/jpg")) ACodec = encoderOf(MimeTypeJPEG);
  return ACodec != nullptr;
}

namespace {
// One stretched draw, skipped when the destination cannot be seen.
void StretchImage(TGpGraphics& AGraphics, const TGpImage& AImage, const TRect& ADest, const TRect& ASource,
                  const TGpImageAttributes* AAttributes) {
  const TRectF dest = ToRectF(ADest);
  if (!AGraphics.IsVisible(dest)) return;
  AGraphics.DrawImage(AImage, dest, ASource, AAttributes);
}
}  // namespace

// Draws ASource stretched over ADest or, with ATile, repeated from ADest's top-left corner. Opaque
// tiling goes through a texture; translucent tiling, or a source reaching outside the picture,
// goes tile by tile.
void zrGdipDrawImage(TGpGraphics* AGraphics, const TGpImage& AImage, const TRect& ADest, const TRect& ASource,
                     bool ATile, uint8_t AAlpha) {
  if (!AGraphics || ADest.IsEmpty() || ASource.IsEmpty()) return;
  TGpImageAttributes alpha{TGpColorMatrix::AlphaScale(AAlpha / 255.0f)};
  // Full opacity needs no colour matrix, and the null pointer also opens the way to the texture
  // path below. An AAlpha of 128 scales alpha by about 0.5.
  const TGpImageAttributes* attributes = AAlpha == 255 ? nullptr : &alpha;
  // With equal sizes a single tile covers the destination, so a plain draw does.
  if (!ATile || ADest.Size() == ASource.Size()) return StretchImage(*AGraphics, AImage, ADest, ASource, attributes);
  const bool textureFits = !AImage.Empty() && ASource.Left >= 0 && ASource.Top >= 0 &&
                           ASource.Right <= AImage.Width() && ASource.Bottom <= AImage.Height();
  if (!attributes && textureFits) {
    // One fill of a picture of the destination's size with the tile as texture, drawn at once.
    TDecodedImage pixels(ADest.Width(), ADest.Height(), TAlphaRepresentation::Premultiplied, u"");
    // Declared after pixels and so destroyed before it: the buffer outlives the image made on it.
    TGpImage tiled;
    zrGdipCheck(TGpImage::Create(ADest.Width(), ADest.Height(), pixels.Stride(), pixels.Bits(),
                                 TAlphaRepresentation::Premultiplied, tiled));
    TOwned<TGpGraphics> graphics;
    zrGdipCheck(GpCreateFromImage(tiled, graphics));
    const TOwned<TGpTextureBrush> texture = MakeOwned<TGpTextureBrush>(AImage, ASource);
    graphics->FillRectangle(*texture, ToRectF(tiled.Bounds()));
    // Lets go of the drawing surface before the picture is read as a source.
    graphics.reset();
    return StretchImage(*AGraphics, tiled, ADest, tiled.Bounds(), nullptr);
  }
  // Rounded up so that a partial tile covers the rest: a width of 25 with tiles of 10 takes 3
  // columns, the last from 20 to 25.
  const int32_t rows = zrCeilDiv(ADest.Height(), ASource.Height());
  const int32_t columns = zrCeilDiv(ADest.Width(), ASource.Width());
  for (int32_t row = 0; row < rows; ++row)
    for (int32_t column = 0; column < columns; ++column) {
      const int32_t left = ADest.Left + column * ASource.Width(), top = ADest.Top + row * ASource.Height();
      const TRect tile(left, top, std::min(left + ASource.Width(), ADest.Right),
                       std::min(top + ASource.Height(), ADest.Bottom));
      // The source is cut to the size of the trimmed tile, here 5 of 10 pixels, so edge tiles are
      // cropped and not squeezed.
      const TRect part(ASource.Left, ASource.Top, ASource.Left + tile.Width(), ASource.Top + tile.Height());
      StretchImage(*AGraphics, AImage, tile, part, attributes);
    }
}

void zrGdiplusDrawFocusRect(HDC DC, const TRect& R, TAlphaColor AColor) {
  TZRLGdiplusPaintCanvas* canvas = zrGdiplusPaintCanvas();
  canvas->BeginPaint(DC);
  // Set up only after BeginPaint has succeeded; otherwise a failed start would end the paint of an
  // outer caller. From here on the canvas is restored even if drawing raises.
  const TScopeExit endPaint([canvas] { canvas->EndPaint(); });
  canvas->DrawRectangle(AColor, R, gpsDot, 1);
}
