// The drawing objects and the device context on cairo image surfaces and cairo regions. Copies,
// fills and blends that must be exact to the byte run as our own loops over the pixels; shapes and
// smooth stretching go through cairo.

#include "Platform/Graphics/Gdi.h"

#include <cairo.h>
#include <pixman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Exceptions.h"

// ---- The objects ----

struct TGdiObject {
  explicit TGdiObject(uint32_t AKind) : Kind(AKind) {}
  virtual ~TGdiObject() = default;
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;

  // The As... functions choose their static_cast by this number, so a derived type has to pass the
  // OBJ_ value that belongs to it.
  const uint32_t Kind;
  // Stock objects are shared by all DCs: DeleteObject answers true without touching them, and
  // Unhold never frees them.
  bool Stock = false;
  // Set by DeleteObject. An object that is still held lives on with this flag until the last
  // Unhold frees it, and SelectObject refuses it in the meantime.
  bool Deleted = false;
  // Selections into DCs and saved DC states that still refer to the object. Atomic because DCs of
  // different threads share the stock objects.
  std::atomic<int32_t> Holds{0};
};

namespace {

// Frees pixels the bitmap made; pixels lent by another owner go back through its release.
struct TAlignedFree {
  std::function<void()> Release;
  void operator()(uint8_t* ABits) const noexcept {
    if (Release)
      Release();
    else
      ::operator delete[](ABits, std::align_val_t{16});
  }
};

// A picture of 32-bit pixels with a cairo surface laid over the same memory, so it can be drawn on
// through cairo or written byte by byte. A picture with a side of zero has neither pixels nor
// surface, which is why users of Surface test it first.
struct TBitmapObject final : TGdiObject {
  TBitmapObject(int32_t AWidth, int32_t AHeight, bool ADib, uint8_t* ALent = nullptr,
                std::function<void()> ARelease = nullptr)
      : TGdiObject(OBJ_BITMAP), Width(AWidth), Height(AHeight), Dib(ADib) {
    const size_t size = static_cast<size_t>(AWidth) * AHeight * 4;
    if (size == 0) return;
    if (ALent)
      Bits = std::unique_ptr<uint8_t[], TAlignedFree>(ALent, TAlignedFree{std::move(ARelease)});
    else
      Bits.reset(new (std::align_val_t{16}) uint8_t[size]());
    // Cairo draws straight into Bits without owning them. Rows follow each other without padding,
    // since ARGB32 rows need only four-byte alignment: 100 pixels make a stride of 400 bytes.
    Surface = cairo_image_surface_create_for_data(Bits.get(), CAIRO_FORMAT_ARGB32, AWidth, AHeight, AWidth * 4);
  }
  ~TBitmapObject() override {
    // The surface goes before the pixels it draws on.
    if (Surface) cairo_surface_destroy(Surface);
  }
  int32_t Stride() const noexcept { return Width * 4; }
  uint8_t* Row(int32_t AY) noexcept { return Bits.get() + static_cast<size_t>(AY) * Stride(); }

  const int32_t Width;
  const int32_t Height;
  // GetObject hands out the pixel address only when this is set.
  const bool Dib;
  // While set, the drawing steps put the alpha bytes back to 255 after they have written pixels,
  // through MakeOpaque.
  bool Opaque = false;
  std::unique_ptr<uint8_t[], TAlignedFree> Bits;
  cairo_surface_t* Surface = nullptr;
};

// Clear writes all four bytes as zero, alpha included, where a Solid black writes an alpha of 255.
// Null draws nothing, and Pattern repeats a stored picture.
enum class TBrushKind : uint8_t { Solid, Clear, Null, Pattern };

struct TBrushObject final : TGdiObject {
  TBrushObject() : TGdiObject(OBJ_BRUSH) {}
  TBrushKind Style = TBrushKind::Solid;
  TRGBQuad Color;  // opaque
  int32_t PatternWidth = 0;
  int32_t PatternHeight = 0;
  // The bitmap's pixels as they were when the brush was made, row after row; the bitmap may change
  // or be deleted afterwards.
  std::vector<TRGBQuad> Pattern;

  // The pixel the brush gives at a device position, the brush origin at AOrigin.
  TRGBQuad At(int32_t X, int32_t Y, TPoint AOrigin) const noexcept {
    if (Style != TBrushKind::Pattern) return Color;
    // A remainder keeps the sign of the dividend, so positions before the origin are shifted up by
    // one length: with a width of 8 and the origin at 0, X = -3 gives -3 and then column 5.
    int32_t px = (X - AOrigin.X) % PatternWidth;
    int32_t py = (Y - AOrigin.Y) % PatternHeight;
    if (px < 0) px += PatternWidth;
    if (py < 0) py += PatternHeight;
    return Pattern[static_cast<size_t>(py) * PatternWidth + px];
  }
};

struct TPenObject final : TGdiObject {
  TPenObject() : TGdiObject(OBJ_PEN) {}
  int32_t Style = PS_SOLID;
  int32_t Width = 1;
  TColor Color{0};
};

struct TFontObject final : TGdiObject {
  TFontObject() : TGdiObject(OBJ_FONT) {}
  LOGFONT Font;
  // FontRealization hands out the address of this member, so it must stay in place for as long as
  // the font object lives.
  TFontRealization Realization;
};

struct TRegionObject final : TGdiObject {
  explicit TRegionObject(cairo_region_t* ARegion) : TGdiObject(OBJ_REGION), Region(ARegion) {}
  ~TRegionObject() override { cairo_region_destroy(Region); }
  cairo_region_t* Region;
};

// Resolves a system colour first and then stores the bytes as blue, green, red with full alpha:
// clRed, 0x0000FF, becomes {0, 0, 255, 255}.
TRGBQuad OpaqueQuad(TColor AColor) noexcept {
  const TColor rgb = ColorToRGB(AColor);
  return TRGBQuad{GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), 255};
}

struct TStockObjects {
  TBrushObject White, Black, Null;
  TPenObject WhitePen, BlackPen, NullPen;
  TFontObject GuiFont;
  // What a new memory DC has selected until a real bitmap takes its place. Target does not count
  // it as something to draw on, so the DCs that share it never write to it.
  TBitmapObject Bitmap{1, 1, false};

  TStockObjects() {
    White.Color = OpaqueQuad(clWhite);
    // The stock black brush clears the alpha along with the colour, unlike
    // CreateSolidBrush(clBlack), which writes an alpha of 255.
    Black.Style = TBrushKind::Clear;
    Null.Style = TBrushKind::Null;
    WhitePen.Color = clWhite;
    NullPen.Style = PS_NULL;
    GuiFont.Font.lfHeight = -11;
    GuiFont.Font.lfWeight = 400;
    GuiFont.Font.lfFaceName = u"Tahoma";
    for (TGdiObject* object :
         std::initializer_list<TGdiObject*>{&White, &Black, &Null, &WhitePen, &BlackPen, &NullPen, &GuiFont, &Bitmap})
      object->Stock = true;
  }
};

// Never destroyed: DCs and canvases that live until the program ends still hold them.
TStockObjects& Stock() {
  static TStockObjects& objects = *new TStockObjects;
  return objects;
}

// These casts answer null both for a null handle and for an object of another kind, so one null
// test in the caller covers both.
TBitmapObject* AsBitmap(HGDIOBJ AObject) noexcept {
  return AObject && AObject->Kind == OBJ_BITMAP ? static_cast<TBitmapObject*>(AObject) : nullptr;
}
TBrushObject* AsBrush(HGDIOBJ AObject) noexcept {
  return AObject && AObject->Kind == OBJ_BRUSH ? static_cast<TBrushObject*>(AObject) : nullptr;
}
TPenObject* AsPen(HGDIOBJ AObject) noexcept {
  return AObject && AObject->Kind == OBJ_PEN ? static_cast<TPenObject*>(AObject) : nullptr;
}
// Answers the cairo region inside the object, still owned by it. The pointer goes stale once a
// call such as CombineRgn or SetRectRgn exchanges that region.
cairo_region_t* AsRegion(HGDIOBJ AObject) noexcept {
  return AObject && AObject->Kind == OBJ_REGION ? static_cast<TRegionObject*>(AObject)->Region : nullptr;
}

void Hold(TGdiObject* AObject) noexcept {
  if (AObject) ++AObject->Holds;
}
// The last hold frees an object only when DeleteObject was called on it before; otherwise it stays
// with whoever created it.
void Unhold(TGdiObject* AObject) noexcept {
  if (!AObject) return;
  if (--AObject->Holds == 0 && AObject->Deleted && !AObject->Stock) delete AObject;
}

// ---- Regions ----

cairo_rectangle_int_t CairoRect(const TRect& R) noexcept {
  // Cairo wants a corner and a size, so swapped edges are put in order first: Left 30 and Right 10
  // become x 10 with a width of 20.
  const int32_t left = std::min(R.Left, R.Right), top = std::min(R.Top, R.Bottom);
  return {left, top, std::max(R.Left, R.Right) - left, std::max(R.Top, R.Bottom) - top};
}

// Cairo keeps a region as rectangles that do not overlap, so their number tells the kind: none is
// empty, one is simple, more are complex.
int32_t RegionKind(const cairo_region_t* ARegion) noexcept {
  const int n = cairo_region_num_rectangles(ARegion);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Runs AStep over the rectangles of a region.
template <class F>
void ForEachRect(const cairo_region_t* ARegion, F&& AStep) {
  // The count is read once, so AStep must not change the region being walked.
  const int n = cairo_region_num_rectangles(ARegion);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(ARegion, i, &r);
    AStep(TRect(r.x, r.y, r.x + r.width, r.y + r.height));
  }
}

struct TRegionDeleter {
  void operator()(cairo_region_t* ARegion) const noexcept { cairo_region_destroy(ARegion); }
};
using TRegionPtr = std::unique_ptr<cairo_region_t, TRegionDeleter>;

TRegionPtr MakeRegion(const TRect& R) {
  const cairo_rectangle_int_t rect = CairoRect(R);
  return TRegionPtr(cairo_region_create_rectangle(&rect));
}

}  // namespace

// ---- The device context ----

struct TDCState {
  // A plain copy of the struct shares these pointers and Clip without counting them. Copy is the
  // call that takes new holds and duplicates the clip; a state made by it, or set up with HoldAll,
  // has to end in exactly one Release.
  TGdiObject* Bitmap = nullptr;
  TGdiObject* Brush = nullptr;
  TGdiObject* Pen = nullptr;
  TGdiObject* Font = nullptr;
  // Kept in device coordinates, so moving the window origin does not move the clip.
  cairo_region_t* Clip = nullptr;  // nullptr: no clip
  TPoint WindowOrg;
  // The device position where the first pixel of a pattern falls; unlike drawing coordinates it is
  // not shifted by the window origin.
  TPoint BrushOrg;
  TColor TextColor{0};
  TColor BkColor{0xFFFFFF};
  int32_t BkMode = OPAQUE;
  int32_t StretchMode = BLACKONWHITE;

  void HoldAll() const noexcept {
    for (TGdiObject* object : {Bitmap, Brush, Pen, Font}) Hold(object);
  }
  void Release() noexcept {
    for (TGdiObject* object : {Bitmap, Brush, Pen, Font}) Unhold(object);
    if (Clip) cairo_region_destroy(Clip);
    Clip = nullptr;
  }
  TDCState Copy() const {
    TDCState copy = *this;
    copy.HoldAll();
    if (Clip) {
      // The struct copy above took over the pointer. Each state needs a region of its own, because
      // Release destroys it.
      copy.Clip = cairo_region_copy(Clip);
    }
    return copy;
  }
};

struct TDeviceContext {
  explicit TDeviceContext(bool AScreen) : Screen(AScreen) {
    TStockObjects& stock = Stock();
    // A screen DC has no picture. A memory DC starts with the stock one, because DeviceBounds
    // reads the size of the selected bitmap without a null test.
    State.Bitmap = AScreen ? nullptr : &stock.Bitmap;
    State.Brush = &stock.White;
    State.Pen = &stock.BlackPen;
    State.Font = &stock.GuiFont;
    // Balances the Unhold calls that Release makes when the DC goes or the state is replaced.
    State.HoldAll();
  }
  ~TDeviceContext() {
    State.Release();
    for (TDCState& saved : Saved) saved.Release();
  }
  TDeviceContext(const TDeviceContext&) = delete;
  TDeviceContext& operator=(const TDeviceContext&) = delete;

  // The picture drawing lands in; nullptr for the screen and the stock bitmap.
  TBitmapObject* Target() const noexcept {
    TBitmapObject* bitmap = AsBitmap(State.Bitmap);
    // A bitmap with a side of zero has no surface and so counts as nothing to draw on; drawing
    // calls then finish without doing anything.
    return bitmap && !bitmap->Stock && bitmap->Surface ? bitmap : nullptr;
  }
  // What can be drawn, in device coordinates, before the clip.
  TRect DeviceBounds() const noexcept {
    // There is no picture to measure for the screen, so a square of 1 << 20 = 1,048,576 pixels a
    // side from the origin serves as its bounds.
    if (Screen) return TRect(0, 0, 1 << 20, 1 << 20);
    const TBitmapObject* bitmap = AsBitmap(State.Bitmap);
    return TRect(0, 0, bitmap->Width, bitmap->Height);
  }
  TRect ToDevice(const TRect& R) const noexcept {
    // With the window origin at (10, 20), the logical point (15, 25) lands on the device point (5,
    // 5).
    return TRect(R.Left - State.WindowOrg.X, R.Top - State.WindowOrg.Y, R.Right - State.WindowOrg.X,
                 R.Bottom - State.WindowOrg.Y);
  }
  // The part of a device rectangle that drawing may touch: bounds and clip.
  TRegionPtr Visible(const TRect& ADevice) const {
    TRegionPtr region = MakeRegion(ADevice);
    const cairo_rectangle_int_t bounds = CairoRect(DeviceBounds());
    // This cut keeps the row loops inside the pixel buffer whatever rectangle or clip the caller
    // gives, since the later steps do not check their coordinates again.
    cairo_region_intersect_rectangle(region.get(), &bounds);
    if (State.Clip) cairo_region_intersect(region.get(), State.Clip);
    return region;
  }

  const bool Screen;
  TDCState State;
  std::vector<TDCState> Saved;
};

namespace {

// Pixels a drawing step is about to touch directly; Done makes cairo see them and keeps an opaque
// picture opaque.
class TPixelAccess {
 public:
  // Cairo has to finish pending drawing before the bytes are read or written directly. A null
  // bitmap is accepted and makes the object do nothing.
  explicit TPixelAccess(TBitmapObject* ABitmap) : FBitmap(ABitmap) {
    if (FBitmap) cairo_surface_flush(FBitmap->Surface);
  }
  // Runs at the end of the scope, after the last direct write, so an instance has to live for as
  // long as the pixels are being changed.
  ~TPixelAccess() {
    if (FBitmap) cairo_surface_mark_dirty(FBitmap->Surface);
  }
  TPixelAccess(const TPixelAccess&) = delete;
  TPixelAccess& operator=(const TPixelAccess&) = delete;

 private:
  TBitmapObject* FBitmap;
};

// Writes only the fourth byte of each pixel, its alpha, and leaves a picture alone that is not
// marked opaque. Nothing is clipped here, so the rectangle has to lie inside the picture.
void MakeOpaque(TBitmapObject* ABitmap, const TRect& R) noexcept {
  if (!ABitmap->Opaque) return;
  for (int32_t y = R.Top; y < R.Bottom; ++y) {
    uint8_t* p = ABitmap->Row(y) + R.Left * 4;
    for (int32_t x = R.Left; x < R.Right; ++x, p += 4) p[3] = 255;
  }
}

// Does no range check; the drawing loops take their coordinates from Visible, which keeps them
// inside the picture.
TRGBQuad* PixelAt(TBitmapObject* ABitmap, int32_t X, int32_t Y) noexcept {
  return reinterpret_cast<TRGBQuad*>(ABitmap->Row(Y)) + X;
}

// Runs AStep(left, y, first pixel, count) over every run of pixels of the device rectangle that the
// clip lets through, and ForEachPixel AStep(x, y, pixel) over each of those pixels.
template <class F>
bool ForEachRow(TDeviceContext* ADC, const TRect& ADevice, F&& AStep) {
  TBitmapObject* target = ADC->Target();
  if (!target) return true;
  TRegionPtr visible = ADC->Visible(ADevice);
  TPixelAccess access(target);
  // The rectangles of a region do not overlap, so each pixel is visited once. Steps that invert or
  // blend depend on that, because a second visit would undo or double their effect.
  ForEachRect(visible.get(), [&](const TRect& r) {
    for (int32_t y = r.Top; y < r.Bottom; ++y) AStep(r.Left, y, PixelAt(target, r.Left, y), r.Width());
    MakeOpaque(target, r);
  });
  return true;
}

template <typename F>
bool ForEachPixel(TDeviceContext* ADC, const TRect& ADevice, F&& AStep) {
  return ForEachRow(ADC, ADevice, [&AStep](int32_t ALeft, int32_t Y, TRGBQuad* ARow, int32_t ACount) {
    for (int32_t i = 0; i < ACount; ++i) AStep(ALeft + i, Y, ARow[i]);
  });
}

// What a blit reads: a memory DC's picture as it is, or a copy of a screen area.
class TSourcePixels {
 public:
  // ADevice: the source rectangle in the source DC's device coordinates.
  TSourcePixels(TDeviceContext* ASource, const TRect& ADevice) {
    // A memory DC is read in place, so later writes to the same picture show through here. BitBlt
    // takes its own snapshot where source and destination overlap.
    if (!ASource->Screen) {
      TBitmapObject* bitmap = AsBitmap(ASource->State.Bitmap);
      if (bitmap->Surface) cairo_surface_flush(bitmap->Surface);
      FBits = bitmap->Bits.get();
      FStride = bitmap->Stride();
      FBounds = TRect(0, 0, bitmap->Width, bitmap->Height);
      return;
    }
    // Nothing lies to the left of or above the screen's origin, so a request from -5 to 10 is read
    // as 0 to 10; Bounds then tells the caller what is there.
    FBounds = TRect(std::max(ADevice.Left, 0), std::max(ADevice.Top, 0), ADevice.Right, ADevice.Bottom);
    if (FBounds.IsEmpty()) return;
    FStride = FBounds.Width() * 4;
    FCopy.assign(static_cast<size_t>(FStride) * FBounds.Height(), 0);
    // The copy starts as opaque black, which is what gets read when no capture is installed.
    for (size_t i = 3; i < FCopy.size(); i += 4) FCopy[i] = 255;
    if (const TScreenCapture& capture = ScreenCaptureHook()) capture(FBounds, FCopy.data(), FStride);
    FBits = FCopy.data();
  }

  const TRect& Bounds() const noexcept { return FBounds; }
  TRGBQuad At(int32_t X, int32_t Y) const noexcept {
    return reinterpret_cast<const TRGBQuad*>(FBits + static_cast<size_t>(Y - FBounds.Top) * FStride)[X - FBounds.Left];
  }
  // Takes device coordinates of the source and shifts them by the bounds: when these start at
  // (100, 50), the pixel (103, 52) is column 3 of row 2. The caller has to stay inside Bounds.
  const TRGBQuad* Row(int32_t X, int32_t Y) const noexcept {
    return &reinterpret_cast<const TRGBQuad*>(FBits + static_cast<size_t>(Y - FBounds.Top) * FStride)[X - FBounds.Left];
  }
  // A cairo surface over the pixels (the caller destroys it).
  cairo_surface_t* Surface() const {
    // The surface only refers to FBits, so it has to be destroyed before this object and must not
    // be drawn on; the const is cast away because cairo's function takes a plain pointer.
    return cairo_image_surface_create_for_data(const_cast<uint8_t*>(FBits), CAIRO_FORMAT_ARGB32, FBounds.Width(),
                                               FBounds.Height(), FStride);
  }

  static TScreenCapture& ScreenCaptureHook() {
    static TScreenCapture capture;
    return capture;
  }

 private:
  const uint8_t* FBits = nullptr;
  int32_t FStride = 0;
  TRect FBounds;
  // Holds the pixels of a screen area. For a memory DC it stays empty and FBits points into the
  // bitmap, which then has to outlive this object.
  std::vector<uint8_t> FCopy;
};

int32_t& ScreenDpiValue() {
  static int32_t dpi = 96;
  return dpi;
}

// Gives A * B / 255 rounded to nearest without a division, for factors up to 255. For 128 and 128:
// 16384 + 128 = 16512, plus 16512 >> 8 = 64 makes 16576, and shifting by 8 gives 64, where the
// exact quotient is 64.25.
uint8_t Mul255(uint32_t A, uint32_t B) noexcept {
  const uint32_t t = A * B + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// A cairo context on the DC's target with the clip and the window origin applied.
// AKeepsOpaque: the drawing only composites over or paints opaque colours, which leaves an opaque
// picture opaque, so the pass over its pixels is skipped.
template <class F>
bool WithCairo(TDeviceContext* ADC, F&& ADraw, bool AKeepsOpaque = false) {
  TBitmapObject* target = ADC->Target();
  if (!target) return true;
  cairo_surface_flush(target->Surface);
  cairo_t* cr = cairo_create(target->Surface);
  if (ADC->State.Clip) {
    // The clip is added before the translation below, because it is in device coordinates while
    // ADraw works in logical ones.
    ForEachRect(ADC->State.Clip, [&](const TRect& r) { cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height()); });
    cairo_clip(cr);
  }
  cairo_translate(cr, -ADC->State.WindowOrg.X, -ADC->State.WindowOrg.Y);
  // Without antialiasing a pixel gets the full colour or none, so edges stay hard unless ADraw
  // turns smoothing on itself.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // The context holds a reference to the surface, so it has to be destroyed when ADraw throws as
  // well; the exception then goes on to the caller.
  try {
    ADraw(cr);
  } catch (...) {
    cairo_destroy(cr);
    cairo_surface_mark_dirty(target->Surface);
    throw;
  }
  cairo_destroy(cr);
  // MakeOpaque writes the bytes directly, so cairo has to be finished before it and told of the
  // change after it.
  cairo_surface_flush(target->Surface);
  // Nothing tells which pixels ADraw touched, so the pass covers the whole picture. That costs a
  // walk over every pixel, which AKeepsOpaque spares.
  if (!AKeepsOpaque) MakeOpaque(target, TRect(0, 0, target->Width, target->Height));
  cairo_surface_mark_dirty(target->Surface);
  return true;
}

void SetSourceColor(cairo_t* ACr, TColor AColor) {
  const TColor rgb = ColorToRGB(AColor);
  cairo_set_source_rgb(ACr, GetRValue(rgb) / 255.0, GetGValue(rgb) / 255.0, GetBValue(rgb) / 255.0);
}

// Sets the brush as cairo's source; false for the null brush.
bool SetSourceBrush(cairo_t* ACr, const TBrushObject* ABrush, TPoint ABrushOrg, TPoint AWindowOrg,
                    cairo_surface_t*& APatternSurface) {
  switch (ABrush->Style) {
    case TBrushKind::Null: return false;
    // The operator needs no colour, since it writes zeros with alpha included. It stays set on the
    // context, so whatever is drawn next has to choose its own operator, as Polygon does for its
    // outline.
    case TBrushKind::Clear: cairo_set_operator(ACr, CAIRO_OPERATOR_CLEAR); return true;
    case TBrushKind::Solid:
      cairo_set_source_rgb(ACr, ABrush->Color.rgbRed / 255.0, ABrush->Color.rgbGreen / 255.0,
                           ABrush->Color.rgbBlue / 255.0);
      return true;
    case TBrushKind::Pattern: {
      // The surface lies on the brush's own pixels. The caller destroys it after the fill, and the
      // brush has to live until then.
      APatternSurface = cairo_image_surface_create_for_data(
          reinterpret_cast<unsigned char*>(const_cast<TRGBQuad*>(ABrush->Pattern.data())), CAIRO_FORMAT_ARGB32,
          ABrush->PatternWidth, ABrush->PatternHeight, ABrush->PatternWidth * 4);
      cairo_pattern_t* pattern = cairo_pattern_create_for_surface(APatternSurface);
      cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
      // Nearest sampling copies the pattern's pixels unchanged instead of mixing neighbours.
      cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
      // Anchored at the brush origin in device coordinates; the context works in logical ones.
      cairo_matrix_t matrix;
      // A pattern matrix leads from drawing coordinates to pattern coordinates, hence the minus
      // signs. With the brush origin at 3 and the window origin at 10, logical x 13 is device x 3
      // and reads pattern column 13 - 13 = 0.
      cairo_matrix_init_translate(&matrix, -(ABrushOrg.X + AWindowOrg.X), -(ABrushOrg.Y + AWindowOrg.Y));
      cairo_pattern_set_matrix(pattern, &matrix);
      cairo_set_source(ACr, pattern);
      // cairo_set_source took a reference of its own, so the one from the creation can go.
      cairo_pattern_destroy(pattern);
      // The pattern replaces what is there, alpha included, instead of being blended over it.
      cairo_set_operator(ACr, CAIRO_OPERATOR_SOURCE);
      return true;
    }
  }
  return false;
}

struct TWindowRegions {
  // Owns a copy of the region of each window that has one; a window without an entry has no region
  // set.
  std::map<HWND, cairo_region_t*> Regions;
  ~TWindowRegions() {
    for (auto& [window, region] : Regions) cairo_region_destroy(region);
  }
};
TWindowRegions& WindowRegions() {
  static TWindowRegions regions;
  return regions;
}

}  // namespace

// ---- Objects ----

uint32_t GetObjectType(HGDIOBJ AObject) noexcept { return AObject ? AObject->Kind : 0; }

HGDIOBJ GetStockObject(int32_t AIndex) noexcept {
  TStockObjects& stock = Stock();
  switch (AIndex) {
    case WHITE_BRUSH: return &stock.White;
    case BLACK_BRUSH: return &stock.Black;
    case NULL_BRUSH: return &stock.Null;
    case WHITE_PEN: return &stock.WhitePen;
    case BLACK_PEN: return &stock.BlackPen;
    case NULL_PEN: return &stock.NullPen;
    case 17:  // DEFAULT_GUI_FONT
      return &stock.GuiFont;
    default: return nullptr;
  }
}

// Frees the object at once when nothing holds it; otherwise it is only marked, and the last Unhold
// frees it. A bitmap may therefore be deleted while it is selected, and the DC can go on drawing
// on it.
bool DeleteObject(HGDIOBJ AObject) noexcept {
  if (!AObject) return false;
  if (AObject->Stock) return true;
  // A second call on an object that is still held answers false and changes nothing.
  if (AObject->Deleted) return false;
  AObject->Deleted = true;
  if (AObject->Holds == 0) delete AObject;
  return true;
}

// ---- Bitmaps ----

namespace {
TBitmapObject* NewBitmap(int32_t AWidth, int32_t AHeight, bool ADib) {
  // Zero passes and gives a picture without pixels or surface; only negative sides are refused.
  if (AWidth < 0 || AHeight < 0) return nullptr;
  // The area is multiplied in 64 bits, so the check itself cannot overflow.
  if (AWidth > MaxImageSide || AHeight > MaxImageSide || int64_t{AWidth} * AHeight > MaxImagePixels) return nullptr;
  return new TBitmapObject(AWidth, AHeight, ADib);
}
}  // namespace

HBITMAP CreateCompatibleBitmap(HDC /*ADC*/, int32_t AWidth, int32_t AHeight) {
  return NewBitmap(AWidth, AHeight, false);
}

HBITMAP CreateDIBSectionOn(int32_t AWidth, int32_t AHeight, uint8_t* ABits, std::function<void()> ARelease) {
  // A side of zero is refused here, unlike in NewBitmap: the constructor returns early for an
  // empty picture and would not take over the lent pixels.
  if (!ABits || AWidth <= 0 || AHeight <= 0 || AWidth > MaxImageSide || AHeight > MaxImageSide ||
      int64_t{AWidth} * AHeight > MaxImagePixels) {
    // The release also runs on a refusal, so the caller has handed the pixels over whatever the
    // answer is and must not release them again.
    if (ARelease) ARelease();
    return nullptr;
  }
  return new TBitmapObject(AWidth, AHeight, true, ABits, std::move(ARelease));
}

HBITMAP CreateDIBSection(HDC /*ADC*/, const BITMAPINFO* AInfo, uint32_t /*AUsage*/, void** ABits) {
  // Cleared first, so that each refusal below leaves null and not the caller's old value.
  if (ABits) *ABits = nullptr;
  if (!AInfo) return nullptr;
  const BITMAPINFOHEADER& h = AInfo->bmiHeader;
  // Our pictures are top-down rows of 32 bits, which cairo wraps as they are.
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biHeight > 0 || h.biHeight == INT32_MIN) return nullptr;
  // A top-down header carries a negative height, so -50 makes 50 rows. INT32_MIN was refused above
  // because it has no positive counterpart.
  TBitmapObject* bitmap = NewBitmap(h.biWidth, -h.biHeight, true);
  // The bitmap keeps owning the pixels, and the address is good for as long as the bitmap lives.
  // After writing through it, MarkBitmapDirty tells cairo about the change. It is null for an
  // empty picture.
  if (bitmap && ABits) *ABits = bitmap->Bits.get();
  return bitmap;
}

void SetBitmapOpaque(HBITMAP ABitmap, bool AOpaque) noexcept {
  TBitmapObject* bitmap = AsBitmap(ABitmap);
  if (!bitmap || bitmap->Stock) return;
  // Has to be set before MakeOpaque, which does nothing without it. Turning the flag off leaves
  // the alpha bytes as they are.
  bitmap->Opaque = AOpaque;
  if (bitmap->Surface) {
    TPixelAccess access(bitmap);
    MakeOpaque(bitmap, TRect(0, 0, bitmap->Width, bitmap->Height));
  }
}

// Meant for after writes through an address from CreateDIBSection or GetObject, which cairo cannot
// notice by itself.
void MarkBitmapDirty(HBITMAP ABitmap) noexcept {
  TBitmapObject* bitmap = AsBitmap(ABitmap);
  if (bitmap && bitmap->Surface) cairo_surface_mark_dirty(bitmap->Surface);
}

bool BitmapOpaque(HBITMAP ABitmap) noexcept {
  const TBitmapObject* bitmap = AsBitmap(ABitmap);
  return bitmap && bitmap->Opaque;
}

// Answers the number of bytes written, or 0 for a null buffer, for one smaller than BITMAP and for
// any object that is not a bitmap.
int32_t GetObject(HGDIOBJ AObject, int32_t ASize, void* ABuffer) noexcept {
  TBitmapObject* bitmap = AsBitmap(AObject);
  if (!bitmap || !ABuffer || ASize < static_cast<int32_t>(sizeof(BITMAP))) return 0;
  // The caller may read the pixels through bmBits next, so pending cairo drawing has to reach the
  // memory first.
  if (bitmap->Surface) cairo_surface_flush(bitmap->Surface);
  BITMAP bm;
  bm.bmWidth = bitmap->Width;
  bm.bmHeight = bitmap->Height;
  bm.bmWidthBytes = bitmap->Stride();
  bm.bmPlanes = 1;
  bm.bmBitsPixel = 32;
  bm.bmBits = bitmap->Dib ? bitmap->Bits.get() : nullptr;
  // The buffer size chooses the record: a DIB section with room for a DIBSECTION gets the long
  // one, anything else the short one.
  if (!bitmap->Dib || ASize < static_cast<int32_t>(sizeof(DIBSECTION))) {
    std::memcpy(ABuffer, &bm, sizeof(bm));
    return sizeof(BITMAP);
  }
  DIBSECTION ds;
  ds.dsBm = bm;
  ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
  ds.dsBmih.biWidth = bitmap->Width;
  // The negative height says that the rows run from the top down.
  ds.dsBmih.biHeight = -bitmap->Height;
  ds.dsBmih.biPlanes = 1;
  ds.dsBmih.biBitCount = 32;
  ds.dsBmih.biCompression = BI_RGB;
  ds.dsBmih.biSizeImage = static_cast<uint32_t>(bitmap->Stride()) * bitmap->Height;
  std::memcpy(ABuffer, &ds, sizeof(ds));
  return sizeof(DIBSECTION);
}

namespace {
// Copies rows between a bitmap and a caller's 32-bit buffer laid out as AInfo says.
template <class F>
int32_t TransferRows(HBITMAP ABitmap, uint32_t AStart, uint32_t ALines, const BITMAPINFO* AInfo, F&& ACopyRow) {
  TBitmapObject* bitmap = AsBitmap(ABitmap);
  if (!bitmap || !AInfo) return 0;
  const BITMAPINFOHEADER& h = AInfo->bmiHeader;
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
    return 0;
  const bool topDown = h.biHeight < 0;
  const int64_t rows = std::min<int64_t>(
      {int64_t{ALines}, std::abs(int64_t{h.biHeight}) - int64_t{AStart}, int64_t{bitmap->Height} - int64_t{AStart}});
  if (rows <= 0) return 0;
  const size_t stride = static_cast<size_t>(h.biWidth) * 4;
  // The narrower width is copied while the buffer keeps its own stride, so the rest of a wider row
  // stays untouched.
  const size_t count = static_cast<size_t>(std::min(h.biWidth, bitmap->Width)) * 4;
  TPixelAccess access(bitmap->Surface ? bitmap : nullptr);
  for (int64_t j = 0; j < rows; ++j) {
    const int64_t line = int64_t{AStart} + j;  // counted from the top or from the bottom
    const int32_t y = static_cast<int32_t>(topDown ? line : bitmap->Height - 1 - line);
    const size_t offset = static_cast<size_t>(topDown ? line - AStart : j) * stride;
    ACopyRow(bitmap->Row(y), offset, count);
  }
  // Rows that SetDIBits brought in may carry any alpha, which an opaque picture must not keep.
  if (bitmap->Opaque) MakeOpaque(bitmap, TRect(0, 0, bitmap->Width, bitmap->Height));
  return static_cast<int32_t>(rows);
}
}  // namespace

int32_t GetDIBits(HDC /*ADC*/, HBITMAP ABitmap, uint32_t AStart, uint32_t ALines, void* ABits, BITMAPINFO* AInfo,
                  uint32_t /*AUsage*/) {
  TBitmapObject* bitmap = AsBitmap(ABitmap);
  if (!bitmap || !AInfo) return 0;
  // Without a buffer the call only describes the bitmap. The sign of biHeight on entry chooses the
  // direction: negative gives a top-down header, anything else a bottom-up one. The answer is the
  // number of rows.
  if (!ABits) {
    BITMAPINFOHEADER& h = AInfo->bmiHeader;
    const bool topDown = h.biHeight < 0;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = bitmap->Width;
    h.biHeight = topDown ? -bitmap->Height : bitmap->Height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<uint32_t>(bitmap->Stride()) * bitmap->Height;
    return bitmap->Height > 0 ? bitmap->Height : 0;
  }
  auto* out = static_cast<uint8_t*>(ABits);
  return TransferRows(ABitmap, AStart, ALines, AInfo,
                      [&](uint8_t* ARow, size_t AOffset, size_t ACount) { std::memcpy(out + AOffset, ARow, ACount); });
}

int32_t SetDIBits(HDC /*ADC*/, HBITMAP ABitmap, uint32_t AStart, uint32_t ALines, const void* ABits,
                  const BITMAPINFO* AInfo, uint32_t /*AUsage*/) {
  if (!ABits) return 0;
  const auto* in = static_cast<const uint8_t*>(ABits);
  return TransferRows(ABitmap, AStart, ALines, AInfo,
                      [&](uint8_t* ARow, size_t AOffset, size_t ACount) { std::memcpy(ARow, in + AOffset, ACount); });
}

// ---- Brushes, pens, fonts ----

HBRUSH CreateSolidBrush(TColor AColor) {
  auto* brush = new TBrushObject;
  brush->Color = OpaqueQuad(AColor);
  return brush;
}

HBRUSH CreatePatternBrush(HBITMAP ABitmap) {
  TBitmapObject* bitmap = AsBitmap(ABitmap);
  if (!bitmap || !bitmap->Surface) return nullptr;
  // Cairo's pending drawing has to be in memory before the pixels are copied into the brush.
  cairo_surface_flush(bitmap->Surface);
  auto* brush = new TBrushObject;
  brush->Style = TBrushKind::Pattern;
  brush->PatternWidth = bitmap->Width;
  brush->PatternHeight = bitmap->Height;
  const auto* pixels = reinterpret_cast<const TRGBQuad*>(bitmap->Bits.get());
  brush->Pattern.assign(pixels, pixels + static_cast<size_t>(bitmap->Width) * bitmap->Height);
  return brush;
}

HPEN CreatePen(int32_t AStyle, int32_t AWidth, TColor AColor) {
  auto* pen = new TPenObject;
  pen->Style = AStyle;
  // A width of zero or less becomes one pixel.
  pen->Width = std::max(AWidth, 1);
  // Kept as given: SetSourceColor resolves a system colour when the line is drawn, while a brush
  // resolves it at creation.
  pen->Color = AColor;
  return pen;
}

HFONT CreateFontIndirect(const LOGFONT& AFont) {
  auto* font = new TFontObject;
  font->Font = AFont;
  return font;
}

bool GetLogFont(HFONT AFont, LOGFONT& AResult) {
  if (!AFont || AFont->Kind != OBJ_FONT) return false;
  AResult = static_cast<TFontObject*>(AFont)->Font;
  return true;
}

TFontRealization* FontRealization(HFONT AFont) noexcept {
  if (!AFont || AFont->Kind != OBJ_FONT) return nullptr;
  // The pointer leads into the font object, so the caller must not keep it beyond the font's life.
  return &static_cast<TFontObject*>(AFont)->Realization;
}

// ---- Regions ----

HRGN CreateRectRgn(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
  return new TRegionObject(MakeRegion(TRect(ALeft, ATop, ARight, ABottom)).release());
}

HRGN CreateRectRgnIndirect(const TRect& R) { return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom); }

HRGN CreateRoundRectRgn(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom, int32_t AWidth, int32_t AHeight) {
  const TRect r(std::min(ALeft, ARight), std::min(ATop, ABottom), std::max(ALeft, ARight), std::max(ATop, ABottom));
  // AWidth and AHeight are the full axes of the corner ellipse. Half of each is a radius, and the
  // clamp stops opposite corners from overlapping.
  const double rx = std::clamp(AWidth, 0, r.Width()) / 2.0;
  const double ry = std::clamp(AHeight, 0, r.Height()) / 2.0;
  TRegionPtr region(cairo_region_create());
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    // How far the row's centre lies inside a corner's ellipse band, and so how much it loses.
    const double centre = y + 0.5;
    const double dy = std::max({0.0, r.Top + ry - centre, centre - (r.Bottom - ry)});
    double inset = 0;
    if (dy > 0 && rx > 0) {
      const double t = dy / ry;
      // Solves the ellipse for the pixels lost on each side. With both radii 10 and the top at 0,
      // row 0 has its centre at 0.5, so dy is 9.5 and t is 0.95; the loss is 10 * (1 - 0.312) =
      // 6.88, which rounds to 7.
      inset = rx * (1 - std::sqrt(std::max(0.0, 1 - t * t)));
    }
    const auto cut = static_cast<int32_t>(std::lround(inset));
    // A row whose two cuts meet has no pixel left and adds nothing to the region.
    if (r.Width() - 2 * cut <= 0) continue;
    const cairo_rectangle_int_t row{r.Left + cut, y, r.Width() - 2 * cut, 1};
    cairo_region_union_rectangle(region.get(), &row);
  }
  return new TRegionObject(region.release());
}

int32_t CombineRgn(HRGN ADest, HRGN ASource1, HRGN ASource2, int32_t AMode) {
  cairo_region_t* dest = AsRegion(ADest);
  cairo_region_t* source1 = AsRegion(ASource1);
  // The second source is not looked at for RGN_COPY, so it may be null there.
  cairo_region_t* source2 = AMode == RGN_COPY ? nullptr : AsRegion(ASource2);
  if (!dest || !source1 || (AMode != RGN_COPY && !source2)) return RGN_ERROR;
  // Works on a copy so that the destination may be either source.
  TRegionPtr result(cairo_region_copy(source1));
  switch (AMode) {
    case RGN_AND: cairo_region_intersect(result.get(), source2); break;
    case RGN_OR: cairo_region_union(result.get(), source2); break;
    case RGN_XOR: cairo_region_xor(result.get(), source2); break;
    case RGN_DIFF: cairo_region_subtract(result.get(), source2); break;
    case RGN_COPY: break;
    default: return RGN_ERROR;
  }
  auto* object = static_cast<TRegionObject*>(ADest);
  // The handle stays the same and only the region inside is exchanged. The error returns come
  // before this, so a failed call leaves the destination as it was.
  cairo_region_destroy(object->Region);
  object->Region = result.release();
  return RegionKind(object->Region);
}

int32_t OffsetRgn(HRGN ARegion, int32_t DX, int32_t DY) {
  cairo_region_t* region = AsRegion(ARegion);
  if (!region) return RGN_ERROR;
  cairo_region_translate(region, DX, DY);
  return RegionKind(region);
}

bool SetRectRgn(HRGN ARegion, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
  if (!AsRegion(ARegion)) return false;
  auto* object = static_cast<TRegionObject*>(ARegion);
  cairo_region_destroy(object->Region);
  object->Region = MakeRegion(TRect(ALeft, ATop, ARight, ABottom)).release();
  return true;
}

int32_t GetRgnBox(HRGN ARegion, TRect& ABox) {
  cairo_region_t* region = AsRegion(ARegion);
  // Emptied before any test, so that an error and an empty region both leave a zero rectangle.
  ABox = TRect();
  if (!region) return RGN_ERROR;
  if (cairo_region_is_empty(region)) return NULLREGION;
  cairo_rectangle_int_t r;
  cairo_region_get_extents(region, &r);
  ABox = TRect(r.x, r.y, r.x + r.width, r.y + r.height);
  return RegionKind(region);
}

bool PtInRegion(HRGN ARegion, int32_t X, int32_t Y) {
  cairo_region_t* region = AsRegion(ARegion);
  return region && cairo_region_contains_point(region, X, Y);
}

bool RectInRegion(HRGN ARegion, const TRect& R) {
  cairo_region_t* region = AsRegion(ARegion);
  if (!region) return false;
  const cairo_rectangle_int_t rect = CairoRect(R);
  // A partial overlap counts as inside; false is left for a rectangle that lies wholly outside.
  return cairo_region_contains_rectangle(region, &rect) != CAIRO_REGION_OVERLAP_OUT;
}

bool EqualRgn(HRGN ARegion1, HRGN ARegion2) {
  cairo_region_t* region1 = AsRegion(ARegion1);
  cairo_region_t* region2 = AsRegion(ARegion2);
  // False as soon as either handle is no region, so two null handles are not equal.
  return region1 && region2 && cairo_region_equal(region1, region2);
}

namespace {
TWindowRegionListener& WindowRegionListener() {
  static TWindowRegionListener listener;
  return listener;
}
}  // namespace

void SetWindowRegionListener(TWindowRegionListener AListener) { WindowRegionListener() = std::move(AListener); }

std::vector<TRect> GetRegionRects(HRGN ARegion) {
  std::vector<TRect> rects;
  if (cairo_region_t* region = AsRegion(ARegion)) ForEachRect(region, [&](const TRect& R) { rects.push_back(R); });
  return rects;
}

bool SetWindowRgn(HWND AWnd, HRGN ARegion, bool ARedraw) {
  if (!AWnd) return false;
  auto& regions = WindowRegions().Regions;
  // The old region goes whatever ARegion is, so passing null takes the window's region away.
  if (auto it = regions.find(AWnd); it != regions.end()) {
    cairo_region_destroy(it->second);
    regions.erase(it);
  }
  if (cairo_region_t* region = AsRegion(ARegion)) {
    regions[AWnd] = cairo_region_copy(region);
    // The window keeps its own copy, and the caller's handle is used up by the call: the caller
    // must neither delete it nor use it again.
    DeleteObject(ARegion);
  }
  // Told last, so that a listener which asks GetWindowRgn already gets the new region.
  if (const TWindowRegionListener& listener = WindowRegionListener()) listener(AWnd, ARedraw);
  return true;
}

// Copies the window's region into the caller's region object, which the caller goes on owning.
// RGN_ERROR also stands for a window that has no region set.
int32_t GetWindowRgn(HWND AWnd, HRGN ARegion) {
  auto& regions = WindowRegions().Regions;
  auto it = regions.find(AWnd);
  if (it == regions.end() || !AsRegion(ARegion)) return RGN_ERROR;
  auto* object = static_cast<TRegionObject*>(ARegion);
  cairo_region_destroy(object->Region);
  object->Region = cairo_region_copy(it->second);
  return RegionKind(object->Region);
}

namespace {
TWindowRectQuery& WindowRectQuery() {
  static TWindowRectQuery query;
  return query;
}
}  // namespace

void SetWindowRectQuery(TWindowRectQuery AQuery) { WindowRectQuery() = std::move(AQuery); }

bool GetWindowRect(HWND AWnd, TRect& ARect) {
  // Cleared first, so without an installed query the caller gets false and an empty rectangle.
  ARect = TRect();
  const TWindowRectQuery& query = WindowRectQuery();
  return query && query(AWnd, ARect);
}

// ---- Device contexts ----

HDC CreateCompatibleDC(HDC ADC) {
  (void)ADC;
  // The given DC does not matter, because pictures here share one 32-bit format. The new DC begins
  // with the stock objects selected.
  return new TDeviceContext(false);
}

bool DeleteDC(HDC ADC) noexcept {
  // A screen DC is refused here; ReleaseDC is the call that deletes it.
  if (!ADC || ADC->Screen) return false;
  delete ADC;
  return true;
}

namespace {
TWindowDCHooks& WindowDCHooks() {
  static TWindowDCHooks hooks;
  return hooks;
}
}  // namespace

void SetWindowDCHooks(TWindowDCHooks AHooks) { WindowDCHooks() = std::move(AHooks); }

HDC GetDC(HWND AWnd) {
  // The installed hook is asked first. A null window, a missing hook or a null answer leads to a
  // new screen DC, which the caller has to give back through ReleaseDC.
  if (const TWindowDCHooks& hooks = WindowDCHooks(); AWnd && hooks.Get)
    if (HDC dc = hooks.Get(AWnd)) return dc;
  return new TDeviceContext(true);
}

int32_t ReleaseDC(HWND AWnd, HDC ADC) noexcept {
  if (!ADC) return 0;
  // A DC that is not the screen's came from the Get hook, so it goes back to the Release hook and
  // is not deleted here.
  if (!ADC->Screen) {
    const TWindowDCHooks& hooks = WindowDCHooks();
    // The function is noexcept, so an exception from the hook has to be caught here; letting it
    // out would end the program.
    try {
      return hooks.Release && hooks.Release(AWnd, ADC) ? 1 : 0;
    } catch (...) {
      ReportTeardownError();
      return 0;
    }
  }
  delete ADC;
  return 1;
}

HGDIOBJ SelectObject(HDC ADC, HGDIOBJ AObject) {
  if (!ADC || !AObject || AObject->Deleted) return nullptr;
  TDCState& s = ADC->State;
  TGdiObject** slot = nullptr;
  switch (AObject->Kind) {
    // A region is not kept selected: its content is copied into the clip. The answer is the region
    // kind cast to a handle, so it must not be used as an object.
    case OBJ_REGION: return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(ADC, AObject)));
    case OBJ_BITMAP:
      // A screen DC has no picture slot that drawing could use, so a bitmap is refused.
      if (ADC->Screen) return nullptr;
      slot = &s.Bitmap;
      break;
    case OBJ_BRUSH: slot = &s.Brush; break;
    case OBJ_PEN: slot = &s.Pen; break;
    case OBJ_FONT: slot = &s.Font; break;
    default: return nullptr;
  }
  TGdiObject* old = *slot;
  Hold(AObject);
  *slot = AObject;
  // The answer stays valid for the caller to select back even when it was deleted meanwhile: it
  // goes only when no DC or saved state holds it.
  Unhold(old);
  return old;
}

// Answers the selected object without taking a hold for the caller.
HGDIOBJ GetCurrentObject(HDC ADC, uint32_t AObjectType) noexcept {
  if (!ADC) return nullptr;
  switch (AObjectType) {
    case OBJ_BITMAP: return ADC->State.Bitmap;
    case OBJ_BRUSH: return ADC->State.Brush;
    case OBJ_PEN: return ADC->State.Pen;
    case OBJ_FONT: return ADC->State.Font;
    default: return nullptr;
  }
}

int32_t GetDeviceCaps(HDC ADC, int32_t AIndex) noexcept {
  if (!ADC) return 0;
  switch (AIndex) {
    case LOGPIXELSX:
    case LOGPIXELSY: return ScreenDPI();
    case BITSPIXEL: return 32;
    default: return 0;
  }
}

// A value of zero or less falls back to 96, so code that divides by the DPI never meets a zero.
void SetScreenDPI(int32_t ADpi) noexcept { ScreenDpiValue() = ADpi > 0 ? ADpi : 96; }
int32_t ScreenDPI() noexcept { return ScreenDpiValue(); }
void SetScreenCapture(TScreenCapture ACapture) { TSourcePixels::ScreenCaptureHook() = std::move(ACapture); }

bool GetWindowOrgEx(HDC ADC, TPoint* APoint) noexcept {
  if (!ADC || !APoint) return false;
  *APoint = ADC->State.WindowOrg;
  return true;
}

bool SetWindowOrgEx(HDC ADC, int32_t X, int32_t Y, TPoint* AOld) noexcept {
  if (!ADC) return false;
  // The old origin is written out before the change, which lets a caller move the origin for a
  // while and then set it back.
  if (AOld) *AOld = ADC->State.WindowOrg;
  ADC->State.WindowOrg = TPoint(X, Y);
  return true;
}

bool OffsetWindowOrgEx(HDC ADC, int32_t DX, int32_t DY, TPoint* AOld) noexcept {
  if (!ADC) return false;
  return SetWindowOrgEx(ADC, ADC->State.WindowOrg.X + DX, ADC->State.WindowOrg.Y + DY, AOld);
}

bool GetBrushOrgEx(HDC ADC, TPoint* APoint) noexcept {
  if (!ADC || !APoint) return false;
  *APoint = ADC->State.BrushOrg;
  return true;
}

bool SetBrushOrgEx(HDC ADC, int32_t X, int32_t Y, TPoint* AOld) noexcept {
  if (!ADC) return false;
  if (AOld) *AOld = ADC->State.BrushOrg;
  ADC->State.BrushOrg = TPoint(X, Y);
  return true;
}

// Answers -1 for a bad argument, 0 when no clip is set, with ARegion left as it was, and 1 when
// the clip was copied into ARegion.
int32_t GetClipRgn(HDC ADC, HRGN ARegion) {
  if (!ADC || !AsRegion(ARegion)) return -1;
  if (!ADC->State.Clip) return 0;
  auto* object = static_cast<TRegionObject*>(ARegion);
  cairo_region_destroy(object->Region);
  object->Region = cairo_region_copy(ADC->State.Clip);
  return 1;
}

namespace {
int32_t SetClip(TDeviceContext* ADC, TRegionPtr AClip) {
  // Takes over the region it is given; null removes the clip.
  if (ADC->State.Clip) cairo_region_destroy(ADC->State.Clip);
  ADC->State.Clip = AClip.release();
  // Without a clip the answer does not look at the picture. With one, it tells the kind of what
  // the clip leaves of the picture, so a clip wholly outside gives NULLREGION.
  if (!ADC->State.Clip) return SIMPLEREGION;
  TRegionPtr visible = ADC->Visible(ADC->DeviceBounds());
  return RegionKind(visible.get());
}
}  // namespace

int32_t SelectClipRgn(HDC ADC, HRGN ARegion) { return ExtSelectClipRgn(ADC, ARegion, RGN_COPY); }

int32_t ExtSelectClipRgn(HDC ADC, HRGN ARegion, int32_t AMode) {
  if (!ADC) return RGN_ERROR;
  cairo_region_t* region = AsRegion(ARegion);
  if (!region) {
    // Only RGN_COPY takes a missing region, and there it removes the clip; the other modes have
    // nothing to combine with.
    if (AMode != RGN_COPY) return RGN_ERROR;
    return SetClip(ADC, nullptr);
  }
  if (AMode == RGN_COPY) return SetClip(ADC, TRegionPtr(cairo_region_copy(region)));
  // No clip means that everything is visible, so combining begins with the full bounds: RGN_DIFF
  // on a DC without a clip gives the whole picture less the region.
  TRegionPtr clip(ADC->State.Clip ? cairo_region_copy(ADC->State.Clip) : MakeRegion(ADC->DeviceBounds()).release());
  switch (AMode) {
    case RGN_AND: cairo_region_intersect(clip.get(), region); break;
    case RGN_OR: cairo_region_union(clip.get(), region); break;
    case RGN_XOR: cairo_region_xor(clip.get(), region); break;
    case RGN_DIFF: cairo_region_subtract(clip.get(), region); break;
    default: return RGN_ERROR;
  }
  return SetClip(ADC, std::move(clip));
}

int32_t IntersectClipRect(HDC ADC, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
  if (!ADC) return RGN_ERROR;
  // The edges come in logical coordinates and the clip is kept in device ones. Without a clip so
  // far, the rectangle alone becomes the clip; Visible cuts it to the picture later.
  TRegionPtr rect = MakeRegion(ADC->ToDevice(TRect(ALeft, ATop, ARight, ABottom)));
  if (ADC->State.Clip) cairo_region_intersect(rect.get(), ADC->State.Clip);
  return SetClip(ADC, std::move(rect));
}

int32_t ExcludeClipRect(HDC ADC, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
  if (!ADC) return RGN_ERROR;
  // Taking a rectangle away needs something to take it from, so the full bounds stand in when no
  // clip is set.
  TRegionPtr clip(ADC->State.Clip ? cairo_region_copy(ADC->State.Clip) : MakeRegion(ADC->DeviceBounds()).release());
  TRegionPtr rect = MakeRegion(ADC->ToDevice(TRect(ALeft, ATop, ARight, ABottom)));
  cairo_region_subtract(clip.get(), rect.get());
  return SetClip(ADC, std::move(clip));
}

int32_t GetClipBox(HDC ADC, TRect& ABox) {
  ABox = TRect();
  if (!ADC) return RGN_ERROR;
  TRegionPtr visible = ADC->Visible(ADC->DeviceBounds());
  if (cairo_region_is_empty(visible.get())) return NULLREGION;
  cairo_rectangle_int_t r;
  cairo_region_get_extents(visible.get(), &r);
  // Adds the origin that ToDevice subtracts, so the box comes back in logical coordinates.
  const TPoint org = ADC->State.WindowOrg;
  ABox = TRect(r.x + org.X, r.y + org.Y, r.x + r.width + org.X, r.y + r.height + org.Y);
  return RegionKind(visible.get());
}

bool RectVisible(HDC ADC, const TRect& R) {
  if (!ADC || R.IsEmpty()) return false;
  TRegionPtr visible = ADC->Visible(ADC->ToDevice(R));
  return !cairo_region_is_empty(visible.get());
}

int32_t SaveDC(HDC ADC) {
  if (!ADC) return 0;
  ADC->Saved.push_back(ADC->State.Copy());
  // The level is the depth after the push, so the first saved state is level 1; RestoreDC takes
  // this number.
  return static_cast<int32_t>(ADC->Saved.size());
}

bool RestoreDC(HDC ADC, int32_t ASavedDC) {
  if (!ADC) return false;
  const auto depth = static_cast<int32_t>(ADC->Saved.size());
  // A negative number counts back from the newest state: with three saved, -1 gives 3 + 1 - 1 = 3
  // and -3 gives 1.
  const int32_t level = ASavedDC < 0 ? depth + 1 + ASavedDC : ASavedDC;
  if (level < 1 || level > depth) return false;
  // States saved after the wanted one are given up, and their holds and clips with them.
  while (static_cast<int32_t>(ADC->Saved.size()) > level) {
    ADC->Saved.back().Release();
    ADC->Saved.pop_back();
  }
  ADC->State.Release();
  // The plain assignment moves the saved state's holds and clip into State. Popping the entry runs
  // no Release, so each of them still counts once; calling Copy or Release here would upset the
  // count.
  ADC->State = ADC->Saved.back();
  ADC->Saved.pop_back();
  return true;
}

TColor SetTextColor(HDC ADC, TColor AColor) noexcept {
  if (!ADC) return CLR_INVALID;
  return std::exchange(ADC->State.TextColor, AColor);
}
TColor GetTextColor(HDC ADC) noexcept { return ADC ? ADC->State.TextColor : CLR_INVALID; }
TColor SetBkColor(HDC ADC, TColor AColor) noexcept {
  if (!ADC) return CLR_INVALID;
  return std::exchange(ADC->State.BkColor, AColor);
}
TColor GetBkColor(HDC ADC) noexcept { return ADC ? ADC->State.BkColor : CLR_INVALID; }
int32_t SetBkMode(HDC ADC, int32_t AMode) noexcept {
  // An unknown mode changes nothing and answers 0.
  if (!ADC || (AMode != TRANSPARENT && AMode != OPAQUE)) return 0;
  return std::exchange(ADC->State.BkMode, AMode);
}
int32_t GetBkMode(HDC ADC) noexcept { return ADC ? ADC->State.BkMode : 0; }
int32_t SetStretchBltMode(HDC ADC, int32_t AMode) noexcept {
  if (!ADC || AMode < BLACKONWHITE || AMode > HALFTONE) return 0;
  return std::exchange(ADC->State.StretchMode, AMode);
}
int32_t GetStretchBltMode(HDC ADC) noexcept { return ADC ? ADC->State.StretchMode : 0; }

// ---- Drawing ----

namespace {
// ACount pixels of one colour, sixteen bytes a store: std::fill_n over the four-byte struct compiles
// to a store a pixel.
void FillPixels(TRGBQuad* ARow, int32_t ACount, TRGBQuad AColor) noexcept {
  int32_t i = 0;
#if defined(__SSE2__)
  uint32_t value;
  // memcpy turns the four bytes into one number without reading the struct through a pointer of
  // another type.
  std::memcpy(&value, &AColor, sizeof value);
  const __m128i pixels = _mm_set1_epi32(static_cast<int>(value));
  // A run can begin at any pixel, so the stores are the unaligned kind. For 10 pixels two stores
  // cover 8, and the loop below writes the last 2.
  for (; i + 4 <= ACount; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(ARow + i), pixels);
#endif
  for (; i < ACount; ++i) ARow[i] = AColor;
}

bool FillWithBrush(TDeviceContext* ADC, const TRect& R, const TBrushObject* ABrush) {
  // Drawing nothing counts as success here, both for the null brush and for an empty rectangle.
  if (ABrush->Style == TBrushKind::Null || R.IsEmpty()) return true;
  if (ABrush->Style != TBrushKind::Pattern) {
    // One colour: whole rows at once (a window's background is most of every paint).
    const TRGBQuad color = ABrush->Style == TBrushKind::Clear ? TRGBQuad{} : ABrush->Color;
    return ForEachRow(ADC, ADC->ToDevice(R),
                      [color](int32_t, int32_t, TRGBQuad* ARow, int32_t ACount) { FillPixels(ARow, ACount, color); });
  }
  // A pattern: the brush's row and column worked out once a run.
  const TPoint org = ADC->State.BrushOrg;
  const int32_t width = ABrush->PatternWidth, height = ABrush->PatternHeight;
  // Brings any position into 0 to ALength - 1, also one to the left of or above the brush origin.
  const auto wrap = [](int32_t AValue, int32_t ALength) {
    const int32_t m = AValue % ALength;
    return m < 0 ? m + ALength : m;
  };
  return ForEachRow(ADC, ADC->ToDevice(R), [&](int32_t ALeft, int32_t Y, TRGBQuad* ARow, int32_t ACount) {
    const TRGBQuad* line = ABrush->Pattern.data() + static_cast<size_t>(wrap(Y - org.Y, height)) * width;
    // Whole stretches of the pattern's row at a time.
    int32_t px = wrap(ALeft - org.X, width);
    for (int32_t i = 0; i < ACount;) {
      // The first stretch runs to the end of the pattern's row and the later ones begin at its
      // start: with a width of 8, px at 6 and 20 pixels to fill, the stretches are 2, 8, 8 and 2.
      const int32_t n = std::min(width - px, ACount - i);
      std::memcpy(ARow + i, line + px, static_cast<size_t>(n) * sizeof(TRGBQuad));
      i += n;
      px = 0;
    }
  });
}
}  // namespace

int32_t FillRect(HDC ADC, const TRect& R, HBRUSH ABrush) {
  const TBrushObject* brush = AsBrush(ABrush);
  if (!ADC || !brush) return 0;
  return FillWithBrush(ADC, R, brush) ? 1 : 0;
}

bool Polygon(HDC ADC, const TPoint* APoints, int32_t ACount) {
  if (!ADC || !APoints || ACount < 2) return false;
  const TBrushObject* brush = AsBrush(ADC->State.Brush);
  const TPenObject* pen = AsPen(ADC->State.Pen);
  const TPoint brushOrg = ADC->State.BrushOrg, windowOrg = ADC->State.WindowOrg;
  return WithCairo(ADC, [&](cairo_t* cr) {
    cairo_move_to(cr, APoints[0].X, APoints[0].Y);
    for (int32_t i = 1; i < ACount; ++i) cairo_line_to(cr, APoints[i].X, APoints[i].Y);
    cairo_close_path(cr);
    cairo_surface_t* patternSurface = nullptr;
    if (SetSourceBrush(cr, brush, brushOrg, windowOrg, patternSurface)) cairo_fill_preserve(cr);
    if (patternSurface) cairo_surface_destroy(patternSurface);
    if (pen->Style != PS_NULL) {
      cairo_new_path(cr);
      // The brush may have left another operator on the context, such as the clearing one, so the
      // outline sets its own.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      // Lines run through the pixels' centres.
      cairo_move_to(cr, APoints[0].X + 0.5, APoints[0].Y + 0.5);
      for (int32_t i = 1; i < ACount; ++i) cairo_line_to(cr, APoints[i].X + 0.5, APoints[i].Y + 0.5);
      cairo_close_path(cr);
      SetSourceColor(cr, pen->Color);
      cairo_set_line_width(cr, pen->Width);
      cairo_stroke(cr);
    }
    cairo_new_path(cr);
  });
}

bool RoundRect(HDC ADC, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom, int32_t AWidth, int32_t AHeight) {
  if (!ADC) return false;
  const TPenObject* pen = AsPen(ADC->State.Pen);
  // Draws the outline alone and does not use the brush, so a null pen leaves nothing to do. That
  // and an empty rectangle count as success.
  if (pen->Style == PS_NULL || ARight - ALeft < 1 || ABottom - ATop < 1) return true;
  return WithCairo(ADC, [&](cairo_t* cr) {
    // The outline runs through the centres of the rectangle's outermost pixels.
    const double l = ALeft + 0.5, t = ATop + 0.5, r = ARight - 0.5, b = ABottom - 0.5;
    // Each radius is at most half the outline's side, so neighbouring arcs can meet but not cross.
    const double rx = std::clamp(AWidth / 2.0, 0.0, (r - l) / 2), ry = std::clamp(AHeight / 2.0, 0.0, (b - t) / 2);
    cairo_new_path(cr);
    if (rx <= 0 || ry <= 0) {
      cairo_rectangle(cr, l, t, r - l, b - t);
    } else {
      // Draws an arc of the unit circle under a scaled matrix, which makes it an arc of the
      // ellipse. The matrix is restored before the stroke, or the line's width would be stretched
      // as well.
      auto corner = [&](double cx, double cy, double from, double to) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, from, to);
        cairo_restore(cr);
      };
      constexpr double pi = 3.14159265358979323846;
      // With y pointing down, growing angles run clockwise: top right, bottom right, bottom left,
      // top left. Cairo joins the end of one arc to the start of the next with a straight line,
      // which gives the sides.
      corner(r - rx, t + ry, -pi / 2, 0);
      corner(r - rx, b - ry, 0, pi / 2);
      corner(l + rx, b - ry, pi / 2, pi);
      corner(l + rx, t + ry, pi, 3 * pi / 2);
      cairo_close_path(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetSourceColor(cr, pen->Color);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  });
}

bool PatBlt(HDC ADC, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, uint32_t ARop) {
  if (!ADC) return false;
  const TRect r(X, Y, X + AWidth, Y + AHeight);
  const TBrushObject* brush = AsBrush(ADC->State.Brush);
  const TPoint org = ADC->State.BrushOrg;
  switch (ARop) {
    case PATCOPY: return FillWithBrush(ADC, r, brush);
    // The stock black brush is of the Clear kind, so the alpha becomes zero too, unless the
    // picture is marked opaque.
    case BLACKNESS: return FillWithBrush(ADC, r, static_cast<TBrushObject*>(GetStockObject(BLACK_BRUSH)));
    case DSTINVERT:
      // The alpha is left out of the inversion, so a second call brings the old picture back.
      return ForEachPixel(ADC, ADC->ToDevice(r), [](int32_t, int32_t, TRGBQuad& APixel) {
        APixel.rgbBlue ^= 0xFF;
        APixel.rgbGreen ^= 0xFF;
        APixel.rgbRed ^= 0xFF;
      });
    case PATINVERT:
      if (brush->Style == TBrushKind::Null) return true;
      return ForEachPixel(ADC, ADC->ToDevice(r), [&](int32_t AX, int32_t AY, TRGBQuad& APixel) {
        // A Clear brush counts as zero, and XOR with zero leaves the pixel as it is.
        const TRGBQuad p = brush->Style == TBrushKind::Clear ? TRGBQuad{} : brush->At(AX, AY, org);
        APixel.rgbBlue ^= p.rgbBlue;
        APixel.rgbGreen ^= p.rgbGreen;
        APixel.rgbRed ^= p.rgbRed;
      });
    default: return false;
  }
}

bool BitBlt(HDC ADest, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, HDC ASource, int32_t XSrc, int32_t YSrc,
            uint32_t ARop) {
  if (!ADest) return false;
  // An operation without a source goes to PatBlt, which answers false for one it does not know.
  if (ARop != SRCCOPY) return PatBlt(ADest, X, Y, AWidth, AHeight, ARop);
  if (!ASource || AWidth <= 0 || AHeight <= 0) return false;
  const TRect dest = ADest->ToDevice(TRect(X, Y, X + AWidth, Y + AHeight));
  const TRect src = ASource->ToDevice(TRect(XSrc, YSrc, XSrc + AWidth, YSrc + AHeight));
  const TSourcePixels source(ASource, src);
  // Only what the source has is copied.
  const TRect have = source.Bounds();
  // Moves the source's existing area into destination coordinates. With source pixels 0 to 100,
  // src.Left at 90 and dest.Left at 10, it reaches from -80 to 20, so at most the columns 10 to 19
  // can be copied.
  const TRect reach(dest.Left + (have.Left - src.Left), dest.Top + (have.Top - src.Top),
                    dest.Left + (have.Right - src.Left), dest.Top + (have.Bottom - src.Top));
  const TRect part(std::max(dest.Left, reach.Left), std::max(dest.Top, reach.Top), std::min(dest.Right, reach.Right),
                   std::min(dest.Bottom, reach.Bottom));
  if (part.IsEmpty()) return true;
  TBitmapObject* target = ADest->Target();
  if (!target) return true;
  TRegionPtr visible = ADest->Visible(part);
  // A copy within one picture whose two rectangles overlap reads from a snapshot.
  std::vector<uint8_t> snapshot;
  // Added to a destination position these give the source position; the overlap test uses them to
  // compare the part written with the part read.
  const int32_t dx = src.Left - dest.Left, dy = src.Top - dest.Top;
  const bool overlap = !ASource->Screen && AsBitmap(ASource->State.Bitmap) == target && part.Left + dx < part.Right &&
                       part.Left < part.Right + dx && part.Top + dy < part.Bottom && part.Top < part.Bottom + dy;
  if (overlap)
    snapshot.assign(target->Bits.get(), target->Bits.get() + static_cast<size_t>(target->Stride()) * target->Height);
  // Opened after the snapshot was taken and closed after the last row, so cairo is told once for
  // the whole copy.
  TPixelAccess access(target);
  ForEachRect(visible.get(), [&](const TRect& r) {
    // The corner of this rectangle in the source's device coordinates. pixman gets it relative to
    // the source's bounds and counts its strides in 32-bit words, hence the widths there and not
    // byte counts.
    const int32_t sx0 = src.Left + (r.Left - dest.Left), sy0 = src.Top + (r.Top - dest.Top);
    // pixman's block copy is the fastest there is; the rows one by one where it declines.
    if (!overlap && pixman_blt(reinterpret_cast<uint32_t*>(const_cast<TRGBQuad*>(source.Row(have.Left, have.Top))),
                               reinterpret_cast<uint32_t*>(target->Bits.get()), have.Width(), target->Width, 32, 32,
                               sx0 - have.Left, sy0 - have.Top, r.Left, r.Top, r.Width(), r.Height())) {
      MakeOpaque(target, r);
      return;
    }
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      const int32_t sx = src.Left + (r.Left - dest.Left), sy = src.Top + (y - dest.Top);
      const void* from =
          overlap ? static_cast<const void*>(snapshot.data() + static_cast<size_t>(sy) * target->Stride() + sx * 4)
                  : static_cast<const void*>(source.Row(sx, sy));
      std::memcpy(PixelAt(target, r.Left, y), from, static_cast<size_t>(r.Width()) * 4);
    }
    // The copied pixels bring the source's alpha along, which an opaque target must not take over.
    MakeOpaque(target, r);
  });
  return true;
}

namespace {
// The source pixel a destination pixel samples: the one under the centre of its scaled position.
int32_t NearestSource(int32_t AIndex, int32_t ADestLength, int32_t ASourceLength) noexcept {
  // Doubling both sides keeps the half-pixel centre in whole numbers. Stretching 2 pixels to 4,
  // the indexes 0 to 3 give 2/8, 6/8, 10/8 and 14/8, cut to 0, 0, 1 and 1. The product is formed
  // in 64 bits to avoid overflow.
  return static_cast<int32_t>((int64_t{2} * AIndex + 1) * ASourceLength / (int64_t{2} * ADestLength));
}

// The sampling of a stretched blit, worked out once a call: for each destination column the
// source column it reads (relative to the source's left), -1 where the source has no pixel.
class TStretchMap {
 public:
  TStretchMap(const TRect& ADest, const TRect& ASource, const TRect& AHave)
      : FDest(ADest), FSource(ASource), FHave(AHave), FColumns(static_cast<size_t>(std::max(ADest.Width(), 0))) {
    for (int32_t i = 0; i < ADest.Width(); ++i) {
      const int32_t sx = ASource.Left + NearestSource(i, ADest.Width(), ASource.Width());
      FColumns[static_cast<size_t>(i)] = sx >= AHave.Left && sx < AHave.Right ? sx - AHave.Left : -1;
    }
  }
  // The source row a destination row reads (device y), or -1 where the source has none.
  int32_t SourceRow(int32_t Y) const noexcept {
    const int32_t sy = FSource.Top + NearestSource(Y - FDest.Top, FDest.Height(), FSource.Height());
    return sy >= FHave.Top && sy < FHave.Bottom ? sy : -1;
  }
  // The columns of destination pixels from device x ALeft on.
  const int32_t* Columns(int32_t ALeft) const noexcept { return FColumns.data() + (ALeft - FDest.Left); }

  // ACount destination pixels from device x ALeft on, sampled from ALine (the source row read
  // from the source's left); pixels without a source are left as they are.
  void SampleRow(const TRGBQuad* ALine, int32_t ALeft, TRGBQuad* ARow, int32_t ACount) const noexcept {
    const int32_t* columns = Columns(ALeft);
    // At equal widths neighbouring columns read neighbouring source pixels, so when both ends of
    // the run have a source, one block copy does for all of it. ACount has to be at least 1.
    if (FSource.Width() == FDest.Width() && columns[0] >= 0 && columns[ACount - 1] >= 0) {
      std::memcpy(ARow, ALine + columns[0], static_cast<size_t>(ACount) * sizeof(TRGBQuad));
      return;
    }
    for (int32_t i = 0; i < ACount; ++i)
      if (columns[i] >= 0) ARow[i] = ALine[columns[i]];
  }

 private:
  TRect FDest, FSource, FHave;
  std::vector<int32_t> FColumns;
};

// Runs AStep(source pixel, destination pixel) for each destination pixel of a stretched blit that
// has a source pixel.
template <class F>
bool StretchPixels(TDeviceContext* ADest, const TRect& ADestRect, TDeviceContext* ASource, const TRect& ASourceRect,
                   F&& AStep) {
  const TRect dest = ADest->ToDevice(ADestRect);
  const TRect src = ASource->ToDevice(ASourceRect);
  const TSourcePixels source(ASource, src);
  const TStretchMap map(dest, src, source.Bounds());
  return ForEachRow(ADest, dest, [&](int32_t ALeft, int32_t Y, TRGBQuad* ARow, int32_t ACount) {
    const int32_t sy = map.SourceRow(Y);
    // Rows without a source leave the destination as it is.
    if (sy < 0) return;
    // The map's columns count from the source's left bound, so the line has to start there.
    const TRGBQuad* line = source.Row(source.Bounds().Left, sy);
    const int32_t* columns = map.Columns(ALeft);
    for (int32_t i = 0; i < ACount; ++i)
      if (columns[i] >= 0) AStep(line[columns[i]], ARow[i]);
  });
}

// A stretched copy: each run of destination rows that read the same source row is sampled once and
// then copied row by row.
bool StretchCopy(TDeviceContext* ADest, const TRect& ADestRect, TDeviceContext* ASource, const TRect& ASourceRect) {
  const TRect dest = ADest->ToDevice(ADestRect);
  const TRect src = ASource->ToDevice(ASourceRect);
  const TSourcePixels source(ASource, src);
  const TStretchMap map(dest, src, source.Bounds());
  TBitmapObject* target = ADest->Target();
  if (!target) return true;
  TRegionPtr visible = ADest->Visible(dest);
  const TPixelAccess access(target);
  ForEachRect(visible.get(), [&](const TRect& r) {
    // Starts anew for each rectangle, so its first row with a source is sampled: the row above it
    // is not part of this rectangle.
    int32_t previous = -1;
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      const int32_t sy = map.SourceRow(y);
      TRGBQuad* row = PixelAt(target, r.Left, y);
      if (sy < 0) continue;
      if (sy == previous)
        std::memcpy(row, PixelAt(target, r.Left, y - 1), static_cast<size_t>(r.Width()) * sizeof(TRGBQuad));
      else
        map.SampleRow(source.Row(source.Bounds().Left, sy), r.Left, row, r.Width());
      previous = sy;
    }
    // Waits until all rows are done; the alphas are put right in one pass over the rectangle.
    MakeOpaque(target, r);
  });
  return true;
}

// Premultiplied source-over of a memory DC's pixels onto a picture through pixman, whose OVER with
// a solid mask of the constant alpha rounds each product a * b / 255 to nearest and saturates the
// sum, as the per-pixel step of AlphaBlend does, at the speed of its vector code. Stretched
// sources are sampled into a buffer first. OVER never lowers an opaque picture's alpha.
bool BlendOver(TDeviceContext* ADest, const TRect& ADestRect, TDeviceContext* ASource, const TRect& ASourceRect,
               uint32_t AAlpha) {
  TBitmapObject* target = ADest->Target();
  const TRect dest = ADest->ToDevice(ADestRect);
  const TRect src = ASource->ToDevice(ASourceRect);
  const TSourcePixels source(ASource, src);
  const TRect have = source.Bounds();
  TRegionPtr visible = ADest->Visible(dest);
  // Leaves before any pixman image is made, so there is nothing to give back on this way out.
  if (cairo_region_is_empty(visible.get())) return true;
  const bool stretched = dest.Width() != src.Width() || dest.Height() != src.Height();
  const TPixelAccess access(target);
  const auto bits = [](const void* APixels) { return reinterpret_cast<uint32_t*>(const_cast<void*>(APixels)); };
  pixman_image_t* destination = pixman_image_create_bits(PIXMAN_a8r8g8b8, target->Width, target->Height,
                                                         bits(target->Bits.get()), target->Stride());
  // Widens the alpha from 8 to 16 bits with both ends exact: 255 * 257 = 65535 and 128 * 257 =
  // 32896.
  const pixman_color_t maskColor = {0, 0, 0, static_cast<uint16_t>(AAlpha * 257)};
  // At 255 no mask is needed, since pixman takes a null mask as full strength.
  pixman_image_t* mask = AAlpha < 255 ? pixman_image_create_solid_fill(&maskColor) : nullptr;
  // An unscaled source is composited straight from its own pixels; a stretched one leaves this
  // null and is sampled rectangle by rectangle.
  pixman_image_t* whole = stretched ? nullptr
                                    : pixman_image_create_bits(PIXMAN_a8r8g8b8, have.Width(), have.Height(),
                                                               bits(source.Row(have.Left, have.Top)),
                                                               have.Width() * 4);
  std::unique_ptr<TStretchMap> map = stretched ? std::make_unique<TStretchMap>(dest, src, have) : nullptr;
  std::vector<TRGBQuad> sampled;
  ForEachRect(visible.get(), [&](const TRect& r) {
    if (whole) {
      pixman_image_composite32(PIXMAN_OP_OVER, whole, mask, destination, src.Left - have.Left + (r.Left - dest.Left),
                               src.Top - have.Top + (r.Top - dest.Top), 0, 0, r.Left, r.Top, r.Width(), r.Height());
      return;
    }
    // The source lies inside its picture (AlphaBlend checked), so every sample exists.
    const size_t width = static_cast<size_t>(r.Width());
    // The buffer is used again for the next rectangle and may move when it grows, so no pixman
    // image may refer to it by then.
    sampled.resize(width * r.Height());
    int32_t previous = -1;
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      TRGBQuad* row = sampled.data() + (y - r.Top) * width;
      const int32_t sy = map->SourceRow(y);
      // With previous at -1 the first row is sampled, so row - width never points before the
      // buffer.
      if (sy == previous)
        std::memcpy(row, row - width, width * sizeof(TRGBQuad));
      else
        map->SampleRow(source.Row(have.Left, sy), r.Left, row, r.Width());
      previous = sy;
    }
    pixman_image_t* part = pixman_image_create_bits(PIXMAN_a8r8g8b8, r.Width(), r.Height(), bits(sampled.data()),
                                                    r.Width() * 4);
    pixman_image_composite32(PIXMAN_OP_OVER, part, mask, destination, 0, 0, 0, 0, r.Left, r.Top, r.Width(),
                             r.Height());
    // Given back inside the loop, before the next resize can move the pixels it refers to.
    pixman_image_unref(part);
  });
  // Only the pixman descriptions go here; the pixels stay with the bitmaps that own them.
  if (whole) pixman_image_unref(whole);
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(destination);
  return true;
}
}  // namespace

bool StretchBlt(HDC ADest, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, HDC ASource, int32_t XSrc,
                int32_t YSrc, int32_t ASrcWidth, int32_t ASrcHeight, uint32_t ARop) {
  if (!ADest || !ASource || ARop != SRCCOPY) return false;
  if (AWidth <= 0 || AHeight <= 0 || ASrcWidth <= 0 || ASrcHeight <= 0) return false;
  const TRect destRect(X, Y, X + AWidth, Y + AHeight), sourceRect(XSrc, YSrc, XSrc + ASrcWidth, YSrc + ASrcHeight);
  // Smooth scaling needs both the HALFTONE mode and a picture to draw on; every other case takes
  // the nearest source pixel.
  if (ADest->State.StretchMode != HALFTONE || !ADest->Target()) {
    // Unscaled, nearest-neighbour sampling is a plain copy.
    if (AWidth == ASrcWidth && AHeight == ASrcHeight) return BitBlt(ADest, X, Y, AWidth, AHeight, ASource, XSrc, YSrc, SRCCOPY);
    return StretchCopy(ADest, destRect, ASource, sourceRect);
  }
  const TRect src = ASource->ToDevice(sourceRect);
  const TSourcePixels source(ASource, src);
  if (source.Bounds().IsEmpty()) return true;
  cairo_surface_t* surface = source.Surface();
  const bool done = WithCairo(ADest, [&](cairo_t* cr) {
    // Needed because the paint below fills the whole clip and the pattern is extended beyond its
    // edges; without it the copy would spread outside the destination rectangle.
    cairo_rectangle(cr, X, Y, AWidth, AHeight);
    cairo_clip(cr);
    cairo_translate(cr, X, Y);
    cairo_scale(cr, static_cast<double>(AWidth) / ASrcWidth, static_cast<double>(AHeight) / ASrcHeight);
    // The surface begins at the source's bounds and not at the rectangle asked for. Reading a
    // memory picture from x 20 gives an offset of 0 - 20 = -20, which puts pixel 20 at the
    // destination's left edge.
    cairo_set_source_surface(cr, surface, source.Bounds().Left - src.Left, source.Bounds().Top - src.Top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Repeats the edge pixels, so that filtering at the border does not mix in transparent black.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
  });
  // Has to happen while source is alive, because the surface refers to its pixels.
  cairo_surface_destroy(surface);
  return done;
}

bool AlphaBlend(HDC ADest, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, HDC ASource, int32_t XSrc,
                int32_t YSrc, int32_t ASrcWidth, int32_t ASrcHeight, BLENDFUNCTION ABlend) {
  if (!ADest || !ASource || ABlend.BlendOp != AC_SRC_OVER) return false;
  if (AWidth <= 0 || AHeight <= 0 || ASrcWidth <= 0 || ASrcHeight <= 0) return false;
  const TRect sourceRect(XSrc, YSrc, XSrc + ASrcWidth, YSrc + ASrcHeight);
  // A source rectangle that leaves the picture is refused as a whole, where BitBlt copies the part
  // that exists. BlendOver counts on this when it samples.
  if (!ASource->Screen) {
    const TRect src = ASource->ToDevice(sourceRect);
    const TRect bounds = ASource->DeviceBounds();
    if (src.Left < bounds.Left || src.Top < bounds.Top || src.Right > bounds.Right || src.Bottom > bounds.Bottom)
      return false;
  }
  const uint32_t alpha = ABlend.SourceConstantAlpha;
  const bool perPixel = (ABlend.AlphaFormat & AC_SRC_ALPHA) != 0;
  const TRect destRect(X, Y, X + AWidth, Y + AHeight);
  // pixman handles a source with its own alpha that is read from another memory DC. A blend with
  // the constant alpha alone, from the screen or within one DC goes through the loop below.
  if (perPixel && !ASource->Screen && ASource != ADest && ADest->Target())
    return BlendOver(ADest, destRect, ASource, sourceRect, alpha);
  return StretchPixels(ADest, destRect, ASource, sourceRect, [&](const TRGBQuad& S, TRGBQuad& D) {
    // The pixel's own alpha times the constant one: 128 and 128 give 64. Without per-pixel alpha
    // the constant counts for each pixel alike.
    const uint32_t a2 = perPixel ? Mul255(S.rgbReserved, alpha) : alpha;
    // A pixel that covers fully is copied, its alpha byte included.
    if (a2 == 255 && alpha == 255) {
      D = S;
      return;
    }
    const uint32_t keep = 255 - a2;
    auto blend = [&](uint8_t AS, uint8_t& AD) {
      // The source colour already contains its own alpha, so it is scaled by the constant one
      // only. With a source byte of 100, both alphas... 255 and 128, and a destination byte of
      // 200: Mul255(100, 128) = 50 and Mul255(200, 127) = 100 make 150. The cap at 255 keeps a
      // source that is not premultiplied from wrapping round.
      AD = static_cast<uint8_t>(std::min<uint32_t>(255, Mul255(AS, alpha) + Mul255(AD, keep)));
    };
    blend(S.rgbBlue, D.rgbBlue);
    blend(S.rgbGreen, D.rgbGreen);
    blend(S.rgbRed, D.rgbRed);
    blend(S.rgbReserved, D.rgbReserved);
  });
}

bool GdiFlush() noexcept { return true; }

// The context handed to ADraw is good only during the call and comes clipped, moved by the window
// origin and without antialiasing. On a DC with no picture the answer is true although ADraw is
// not called.
bool DrawWithCairo(HDC ADC, const std::function<void(void* ACairo)>& ADraw, bool AKeepsOpaque) {
  if (!ADC || !ADraw) return false;
  return WithCairo(
      ADC, [&](cairo_t* cr) { ADraw(cr); }, AKeepsOpaque);
}

BITMAPINFO TopDownBitmapInfo(int32_t AWidth, int32_t AHeight) noexcept {
  // The braces set the remaining fields to zero, which makes biCompression BI_RGB, the only kind
  // the transfer calls accept.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = AWidth;
  info.bmiHeader.biHeight = -AHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  return info;
}

std::vector<TRGBQuad> ReadBitmapPixels(HBITMAP ABitmap, int32_t AWidth, int32_t AHeight) {
  // The pixels start as zeros, so whatever the bitmap is too small to fill reads as transparent
  // black.
  std::vector<TRGBQuad> pixels(static_cast<size_t>(AWidth) * AHeight);
  if (pixels.empty()) return pixels;
  BITMAPINFO info = TopDownBitmapInfo(AWidth, AHeight);
  GetDIBits(nullptr, ABitmap, 0, AHeight, pixels.data(), &info, DIB_RGB_COLORS);
  return pixels;
}

void WriteBitmapPixels(HBITMAP ABitmap, int32_t AWidth, int32_t AHeight, const TRGBQuad* APixels) {
  // An empty picture has nothing to write. Otherwise APixels has to hold AWidth * AHeight pixels,
  // top row first.
  if (AWidth == 0 || AHeight == 0) return;
  BITMAPINFO info = TopDownBitmapInfo(AWidth, AHeight);
  SetDIBits(nullptr, ABitmap, 0, AHeight, APixels, &info, DIB_RGB_COLORS);
}

// Keeps an object alive outside any DC, even past DeleteObject. Each call needs one
// ReleaseGdiObject, and the last of these frees an object deleted meanwhile.
void RetainGdiObject(HGDIOBJ AObject) noexcept { Hold(AObject); }
void ReleaseGdiObject(HGDIOBJ AObject) noexcept { Unhold(AObject); }

void* BitmapCairoSurface(HBITMAP ABitmap) noexcept {
  TBitmapObject* bitmap = AsBitmap(ABitmap);
  // The surface stays owned by the bitmap, so the caller must not destroy it. The stock bitmap is
  // held back because the DCs share it.
  return bitmap && !bitmap->Stock ? bitmap->Surface : nullptr;
}

// Lends the region inside the object; it is good until the object is deleted or its region is
// exchanged.
const void* RegionCairoRegion(HRGN ARegion) noexcept { return AsRegion(ARegion); }
