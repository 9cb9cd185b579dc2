#pragma once
// The library's vector canvas: a status check that turns canvas failures into one exception, a pen
// and a brush that keep their platform objects up to date, a canvas with the drawing operations the
// controls need, one shared canvas re-targeted to a DC in nested paint calls, a cache of solid
// brushes by colour, the encoder lookup by MIME type and pictures drawn stretched or tiled with a
// constant alpha.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "Platform/Classes/Alignment.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

// "Invalid operation in GDI+ (Code: %d)" with the status number.
class EGdipException : public Exception {
 public:
  explicit EGdipException(TGpStatus AStatus);
  const char16_t* ClassName() const noexcept override { return u"EGdipException"; }
  TGpStatus Status() const noexcept { return FStatus; }

 private:
  TGpStatus FStatus;
};

// Raises EGdipException unless AStatus is Ok.
void zrGdipCheck(TGpStatus AStatus);

class TZRLGdiplusObject : public TObject {
  ZRL_CLASS(TZRLGdiplusObject, TObject)
};

// An object with a platform handle made on demand and kept in step with its properties.
class TZRLGdiplusCustomGraphicObject : public TZRLGdiplusObject {
  ZRL_CLASS(TZRLGdiplusCustomGraphicObject, TZRLGdiplusObject)
 public:
  ~TZRLGdiplusCustomGraphicObject() override;
  void BeforeDestruction() override;

  // Made through DoCreateHandle when missing.
  TObject* Handle();
  bool HandleAllocated() const noexcept { return FHandle != nullptr; }
  void FreeHandle();

  TNotifyEvent OnChange;

 protected:
  // Runs OnChange with the object as sender unless changes are locked.
  virtual void Changed();
  virtual void DoCreateHandle(TObject*& AHandle) = 0;
  virtual void DoFreeHandle(TObject* AHandle) = 0;
  virtual void HandleNeeded();
  TObject* HandleOrNull() const noexcept { return FHandle; }

 private:
  int32_t FChangeLockCount = 0;
  TObject* FHandle = nullptr;
};

class TZRLGdiplusBrush : public TZRLGdiplusCustomGraphicObject {
  ZRL_CLASS(TZRLGdiplusBrush, TZRLGdiplusCustomGraphicObject)
 public:
  TGpSolidBrush* Handle() { return static_cast<TGpSolidBrush*>(inherited::Handle()); }
  TAlphaColor Color() const noexcept { return FColor; }
  void SetColor(TAlphaColor AValue);

 protected:
  void DoCreateHandle(TObject*& AHandle) override;
  void DoFreeHandle(TObject* AHandle) override;

 private:
  TAlphaColor FColor{0xFF000000};
};

enum TZRLGdiplusPenStyle : uint8_t { gpsSolid, gpsDash, gpsDot, gpsDashDot, gpsDashDotDot };

class TZRLGdiplusPen : public TZRLGdiplusCustomGraphicObject {
  ZRL_CLASS(TZRLGdiplusPen, TZRLGdiplusCustomGraphicObject)
 public:
  TGpPen* Handle() { return static_cast<TGpPen*>(inherited::Handle()); }
  TAlphaColor Color() const noexcept { return FColor; }
  void SetColor(TAlphaColor AValue);
  TZRLGdiplusPenStyle Style() const noexcept { return FStyle; }
  void SetStyle(TZRLGdiplusPenStyle AValue);
  float Width() const noexcept { return FWidth; }
  // Negative values become 0.
  void SetWidth(float AValue);

 protected:
  void DoCreateHandle(TObject*& AHandle) override;
  void DoFreeHandle(TObject* AHandle) override;

 private:
  TAlphaColor FColor{0xFF000000};
  TZRLGdiplusPenStyle FStyle = gpsSolid;
  float FWidth = 1.0f;
};

class TZRLGdiplusCanvas : public TZRLGdiplusObject {
  ZRL_CLASS(TZRLGdiplusCanvas, TZRLGdiplusObject)
 public:
  // Pen and brush, no graphics.
  TZRLGdiplusCanvas();
  // A graphics on the DC; EGdipException when it cannot be made.
  explicit TZRLGdiplusCanvas(HDC DC);
  // Takes over AHandle.
  explicit TZRLGdiplusCanvas(TOwned<TGpGraphics> AHandle);

  TGpGraphics* Handle() const noexcept { return FHandle.get(); }
  TZRLGdiplusBrush* Brush() const noexcept { return FBrush.get(); }
  TZRLGdiplusPen* Pen() const noexcept { return FPen.get(); }

  TGpInterpolationMode InterpolationMode() const;
  void SetInterpolationMode(TGpInterpolationMode AValue);

  void DrawLine(TGpPen* APen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void DrawLine(TAlphaColor APenColor, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                TZRLGdiplusPenStyle APenStyle = gpsSolid, float APenWidth = 1.0f);
  // A polyline through all points.
  void DrawLine(TAlphaColor APenColor, std::span<const TPoint> APoints, TZRLGdiplusPenStyle APenStyle = gpsSolid,
                float APenWidth = 1.0f);
  // Cardinal splines through the points.
  void DrawCurve2(TGpPen* APen, std::span<const TPoint> APoints, float ATension);
  void DrawCurve2(TAlphaColor APenColor, std::span<const TPoint> APoints, float ATension,
                  TZRLGdiplusPenStyle APenStyle = gpsSolid, float APenWidth = 1.0f);
  void DrawClosedCurve2(TGpPen* APen, std::span<const TPoint> APoints, float ATension);
  void DrawClosedCurve2(TAlphaColor APenColor, std::span<const TPoint> APoints, float ATension,
                        TZRLGdiplusPenStyle APenStyle = gpsSolid, float APenWidth = 1.0f);
  // Winding fill.
  void FillClosedCurve2(TGpBrush* ABrush, std::span<const TPoint> APoints, float ATension);
  void FillClosedCurve2(TAlphaColor AColor, std::span<const TPoint> APoints, float ATension);
  void DrawEllipse(TGpPen* APen, const TRect& R);
  void DrawEllipse(TAlphaColor APenColor, const TRect& R, TZRLGdiplusPenStyle APenStyle = gpsSolid,
                   float APenWidth = 1.0f);
  void FillEllipse(TGpBrush* ABrush, const TRect& R);
  void FillEllipse(TAlphaColor AColor, const TRect& R);
  // Nothing for an empty R; the compositing mode is AMode for the fill only.
  void FillRectangle(TGpBrush* ABrush, const TRect& R, TGpCompositingMode AMode = cmSourceOver);
  // Only when AColor is not 0 or AMode is cmSourceCopy (which then clears R).
  void FillRectangle(TAlphaColor AColor, const TRect& R, TGpCompositingMode AMode = cmSourceOver);
  // The gradient is laid over R grown by 1 pixel on every side, so R shows neither end colour
  // quite.
  void FillRectangleByGradient(TAlphaColor AColor1, TAlphaColor AColor2, const TRect& R, TGpLinearGradientMode AMode);
  // Nothing for an empty R; the outline stays inside R.
  void DrawRectangle(TGpPen* APen, const TRect& R);
  void DrawRectangle(TAlphaColor APenColor, const TRect& R, TZRLGdiplusPenStyle APenStyle = gpsSolid,
                     float APenWidth = 1.0f);

  // AText in R with AFont, aligned, wrapped at words when AWordWrap (else kept to its lines) and
  // clipped to R, in ATextColor (Default: the font's colour, opaque). The graphics keeps ARendering
  // as its text rendering hint. Nothing for an empty R or empty text.
  void TextOut(std::u16string_view AText, const TRect& R, TFont* AFont, TAlignment AHorzAlign,
               TVerticalAlignment AVertAlign, bool AWordWrap, TAlphaColor ATextColor, TGpTextRenderingHint ARendering);

 protected:
  TOwned<TGpGraphics> FHandle;

 private:
  TOwned<TZRLGdiplusBrush> FBrush;
  TOwned<TZRLGdiplusPen> FPen;

  // The graphics; EGdipException when there is none.
  TGpGraphics& Graphics() const;
  TGpPen* PenOf(TAlphaColor AColor, TZRLGdiplusPenStyle AStyle, float AWidth);
};

// One canvas re-targeted in nested paint calls.
class TZRLGdiplusPaintCanvas : public TZRLGdiplusCanvas {
  ZRL_CLASS(TZRLGdiplusPaintCanvas, TZRLGdiplusCanvas)
 public:
  TZRLGdiplusPaintCanvas() = default;
  // Keeps the current graphics (when there is one) and draws on DC until EndPaint.
  void BeginPaint(HDC DC);
  // Frees the current graphics and goes back to the one kept before (none when none was).
  void EndPaint();

 private:
  std::vector<TOwned<TGpGraphics>> FSavedHandles;
};

// The shared paint canvas, made on the first call; for the main thread.
TZRLGdiplusPaintCanvas* zrGdiplusPaintCanvas();

// Solid brushes by colour, 512 of them; the one added longest ago goes (and is freed) first.
class TZRLGdiplusSolidBrushCache {
 public:
  TZRLGdiplusSolidBrushCache() = delete;
  static constexpr int32_t Capacity = 512;
  // The cache keeps the brush; the caller does not free it.
  static TGpSolidBrush* GetOrCreate(TAlphaColor AColor);
  static void Flush();
};

// A picture over AScan0 (AWidth * 4 bytes a row, not copied); empty when it cannot be made.
TGpImage zrGdipCreateBitmap(int32_t AWidth, int32_t AHeight, uint8_t* AScan0, TAlphaRepresentation APixelFormat);
// The codec that writes AMimeType (ignoring case; "image/jpg" finds the JPEG encoder); false when
// none does.
bool zrGdipGetEncoderClsid(std::u16string_view AMimeType, const TImageCodec*& ACodec);
// ASource of AImage stretched into ADest, or repeated over it from its top-left with ATile, at
// the constant alpha AAlpha. Nothing for an empty rectangle or a destination that is not visible.
void zrGdipDrawImage(TGpGraphics* AGraphics, const TGpImage& AImage, const TRect& ADest, const TRect& ASource,
                     bool ATile, uint8_t AAlpha);
// A dotted 1-pixel rectangle in AColor on the shared paint canvas.
void zrGdiplusDrawFocusRect(HDC DC, const TRect& R, TAlphaColor AColor);
