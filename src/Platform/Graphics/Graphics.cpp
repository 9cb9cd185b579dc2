/*
 * Implements drawing tools, a canvas that paints through a device context, and the pictures drawn
 * on it. Brushes and pens build their GDI objects on demand and drop them on a change, whereupon
 * the canvas selects new ones into its context. A picture owns one graphic, whose class it picks
 * by file extension when loading. A bitmap owns a pixel handle and lends it to the context of its
 * own canvas, so replacing the handle first frees that context. Edits travel outward through
 * OnChange, from a bitmap's canvas to the bitmap and on to the picture holding it.
 */
#include "Platform/Graphics/Graphics.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Graphics/SmartPicture.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Format.h"
#include "Platform/System/StringUtils.h"

ZRL_IMPLEMENT_CLASS(TBrush)
ZRL_IMPLEMENT_CLASS(TPen)
ZRL_IMPLEMENT_CLASS(TCanvas)
ZRL_IMPLEMENT_CLASS(TGraphic)
ZRL_IMPLEMENT_CLASS(TPicture)
ZRL_IMPLEMENT_CLASS(TBitmap)

// ---- Brush and pen ----

TBrush::~TBrush() {
  if (FHandle) DeleteObject(FHandle);
}

void TBrush::Changed() {
  // The cached object goes before the event is sent: a canvas listening through ToolChanged calls
  // Handle() at once and must get a new brush.
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
  if (OnChange.Assigned()) OnChange(this);
}

void TBrush::Assign(TPersistent* ASource) {
  auto* source = Cast<TBrush>(ASource);
  if (!source) {
    inherited::Assign(ASource);
    return;
  }
  if (source == this) return;
  FColor = source->FColor;
  FStyle = source->FStyle;
  Changed();
}

void TBrush::SetColor(TColor AValue) {
  // Setting a colour also makes the brush solid, so a clear brush given the colour it already has
  // still changes.
  if (FColor == AValue && FStyle == bsSolid) return;
  FColor = AValue;
  FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  Changed();
}

HBRUSH TBrush::Handle() {
  // The stock brush is not stored in FHandle, so Changed and the destructor do not delete it.
  if (FStyle == bsClear) return GetStockObject(NULL_BRUSH);
  if (!FHandle) FHandle = CreateSolidBrush(FColor);
  return FHandle;
}

TPen::~TPen() {
  if (FHandle) DeleteObject(FHandle);
}

void TPen::Changed() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
  if (OnChange.Assigned()) OnChange(this);
}

void TPen::Assign(TPersistent* ASource) {
  auto* source = Cast<TPen>(ASource);
  if (!source) {
    inherited::Assign(ASource);
    return;
  }
  if (source == this) return;
  FColor = source->FColor;
  FWidth = source->FWidth;
  FStyle = source->FStyle;
  Changed();
}

void TPen::SetColor(TColor AValue) {
  if (FColor == AValue) return;
  FColor = AValue;
  Changed();
}

void TPen::SetWidth(int32_t AValue) {
  // A negative width is ignored without an error; 0 is accepted.
  if (FWidth == AValue || AValue < 0) return;
  FWidth = AValue;
  Changed();
}

void TPen::SetStyle(TPenStyle AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  Changed();
}

HPEN TPen::Handle() {
  // Styles other than psClear are passed by number, so the values of TPenStyle must match the PS_
  // constants of CreatePen.
  if (!FHandle) FHandle = CreatePen(FStyle == psClear ? PS_NULL : static_cast<int32_t>(FStyle), FWidth, FColor);
  return FHandle;
}

// ---- Canvas ----

TCanvas::TCanvas() : FFont(MakeOwned<TFont>()), FBrush(MakeOwned<TBrush>()), FPen(MakeOwned<TPen>()) {
  FFont->OnChange = MethodOf<&TCanvas::ToolChanged>(this);
  FBrush->OnChange = MethodOf<&TCanvas::ToolChanged>(this);
  FPen->OnChange = MethodOf<&TCanvas::ToolChanged>(this);
}

TCanvas::~TCanvas() { SetHandle(nullptr); }

HDC TCanvas::Handle() {
  // CreateHandle has to attach a context through SetHandle, as TBitmapCanvas does. If FHandle is
  // still null afterwards, there is nothing to draw on.
  if (!FHandle) CreateHandle();
  if (!FHandle) throw EInvalidOperation(u"Canvas does not allow drawing");
  return FHandle;
}

void TCanvas::SetHandle(HDC AValue) {
  if (FHandle == AValue) return;
  if (FHandle) {
    // The context gets back the objects it came with, so that it no longer holds this canvas's
    // tools when its owner deletes or reuses it.
    SelectObject(FHandle, FOldFont);
    SelectObject(FHandle, FOldBrush);
    SelectObject(FHandle, FOldPen);
    FOldFont = FOldBrush = FOldPen = nullptr;
  }
  FHandle = AValue;
  if (FHandle) {
    // These first selections return the context's original objects, which must be kept for the
    // restore above. SelectTools selects the tools again and drops the results, so it has to run
    // after them.
    FOldFont = SelectObject(FHandle, FFont->Handle());
    FOldBrush = SelectObject(FHandle, FBrush->Handle());
    FOldPen = SelectObject(FHandle, FPen->Handle());
    SelectTools();
  }
}

void TCanvas::SelectTools() {
  SelectObject(FHandle, FFont->Handle());
  SelectObject(FHandle, FBrush->Handle());
  SelectObject(FHandle, FPen->Handle());
  SetTextColor(FHandle, ColorToRGB(FFont->Color()));
  // Text cells take the brush's colour unless the brush is clear.
  if (FBrush->Style() == bsClear) {
    SetBkMode(FHandle, TRANSPARENT);
  } else {
    SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
    SetBkMode(FHandle, OPAQUE);
  }
}

void TCanvas::Refresh() {
  if (FHandle) SelectTools();
}

void TCanvas::ToolChanged(TObject* /*ASender*/) {
  if (FHandle) SelectTools();
}

void TCanvas::Changed() {
  if (OnChange.Assigned()) OnChange(this);
}

void TCanvas::FillRect(const TRect& R) {
  // A clear brush paints nothing, so no context is created and no OnChange is sent.
  if (FBrush->Style() == bsClear) return;
  ::FillRect(Handle(), R, FBrush->Handle());
  Changed();
}

void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* AGraphic) {
  if (!AGraphic || AGraphic->Empty()) return;
  // The graphic keeps its own size: one of 30 by 40 pixels at (10, 20) fills the rectangle (10,
  // 20, 40, 60).
  AGraphic->Draw(this, TRect(X, Y, X + AGraphic->Width(), Y + AGraphic->Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* AGraphic) {
  if (!AGraphic || AGraphic->Empty()) return;
  AGraphic->Draw(this, R);
  Changed();
}

TRect TCanvas::ClipRect() {
  TRect box;
  GetClipBox(Handle(), box);
  return box;
}

void TCanvas::TextOut(int32_t X, int32_t Y, std::u16string_view AText) {
  ExtTextOut(Handle(), X, Y, 0, nullptr, AText, nullptr);
  Changed();
}

void TCanvas::TextRect(const TRect& R, int32_t X, int32_t Y, std::u16string_view AText) {
  // The background of R is filled only when the brush is not clear; the text is clipped to R
  // either way.
  const uint32_t options = ETO_CLIPPED | (FBrush->Style() == bsClear ? 0u : uint32_t{ETO_OPAQUE});
  ExtTextOut(Handle(), X, Y, options, &R, AText, nullptr);
  Changed();
}

TSize TCanvas::TextExtent(std::u16string_view AText) {
  TSize size;
  GetTextExtentPoint32(Handle(), AText, size);
  return size;
}

// ---- Graphics ----

void TGraphic::SetWidth(int32_t /*AValue*/) {
  throw ENotSupportedException(u"Cannot change the size of a " + ClassName());
}

void TGraphic::SetHeight(int32_t /*AValue*/) {
  throw ENotSupportedException(u"Cannot change the size of a " + ClassName());
}

// Works in two steps, so if SetHeight throws, the new width stays. TBitmap has its own version
// that changes both at once.
void TGraphic::SetSize(int32_t AWidth, int32_t AHeight) {
  SetWidth(AWidth);
  SetHeight(AHeight);
}

void TGraphic::SetTransparent(bool AValue) {
  if (FTransparent == AValue) return;
  FTransparent = AValue;
  Changed(this);
}

void TGraphic::Changed(TObject* /*ASender*/) {
  if (OnChange.Assigned()) OnChange(this);
}

void TGraphic::LoadFromFile(const UnicodeString& AFileName) {
  TOwned<TFileStream> stream = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream.get());
}

void TGraphic::SaveToFile(const UnicodeString& AFileName) {
  TOwned<TFileStream> stream = MakeOwned<TFileStream>(AFileName, fmCreate);
  SaveToStream(stream.get());
  stream.Free();
}

namespace {
struct TFileFormat {
  UnicodeString Extension;
  UnicodeString Description;
  TGraphicClass GraphicClass;
};

// The list is built at the first call, so a class registered from a static initialiser finds it
// ready, whatever the order of initialisation.
std::vector<TFileFormat>& FileFormats() {
  static std::vector<TFileFormat> formats{{u"bmp", u"Bitmaps", TBitmap::StaticClass()},
                                          {u"png", u"PNG Images", TSmartPicture::StaticClass()}};
  return formats;
}

UnicodeString ExtensionOf(std::u16string_view AFileName) {
  // Looking for the slash as well keeps a dot in a folder name from counting: "a.b/photo" stops at
  // the slash and gives an empty string, while "a.b/photo.PNG" gives "png".
  const size_t dot = AFileName.find_last_of(u"./");
  if (dot == std::u16string_view::npos || AFileName[dot] != u'.') return {};
  return LowerCase(AFileName.substr(dot + 1));
}
}  // namespace

void TPicture::RegisterFileFormat(std::u16string_view AExtension, std::u16string_view ADescription,
                                  TGraphicClass AGraphicClass) {
  if (!AGraphicClass || !AGraphicClass->InheritsFrom(TGraphic::StaticClass()))
    throw EInvalidGraphic(u"A picture file format needs a graphic class.");
  std::vector<TFileFormat>& formats = FileFormats();
  // The earlier entry for the extension is removed first, ignoring case, so the latest
  // registration wins and replaces even the built-in ones.
  std::erase_if(formats, [&](const TFileFormat& AFormat) { return SameText(AFormat.Extension, AExtension); });
  formats.push_back({LowerCase(AExtension), UnicodeString(ADescription), AGraphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass AGraphicClass) {
  // Drops every extension registered for exactly this class; entries for its descendants stay.
  std::erase_if(FileFormats(), [&](const TFileFormat& AFormat) { return AFormat.GraphicClass == AGraphicClass; });
}

TGraphicClass TPicture::GraphicClassOf(std::u16string_view AExtension) {
  for (const TFileFormat& format : FileFormats())
    if (SameText(format.Extension, AExtension)) return format.GraphicClass;
  return nullptr;
}

void TPicture::Assign(TPersistent* ASource) {
  if (!ASource) {
    SetGraphic(nullptr);
  } else if (auto* picture = Cast<TPicture>(ASource)) {
    SetGraphic(picture->Graphic());
  } else if (auto* graphic = Cast<TGraphic>(ASource)) {
    SetGraphic(graphic);
  } else {
    inherited::Assign(ASource);
  }
}

// Stores a copy, so AValue stays the caller's. The copy is complete before it replaces FGraphic,
// so an exception from Assign leaves the old graphic in place. A nullptr empties the picture.
void TPicture::SetGraphic(TGraphic* AValue) {
  if (AValue == FGraphic.get()) return;
  TOwned<TGraphic> copy;
  if (AValue) {
    copy = TOwned<TGraphic>(CreateObject<TGraphic>(AValue->ClassType()));
    copy->Assign(AValue);
    // Connected after Assign, so filling the copy does not reach the picture's OnChange; the
    // GraphicChanged call below reports the replacement once.
    copy->OnChange = MethodOf<&TPicture::GraphicChanged>(this);
  }
  FGraphic = std::move(copy);
  GraphicChanged(this);
}

int32_t TPicture::Width() const noexcept { return FGraphic ? FGraphic->Width() : 0; }
int32_t TPicture::Height() const noexcept { return FGraphic ? FGraphic->Height() : 0; }

void TPicture::LoadFromFile(const UnicodeString& AFileName) {
  const UnicodeString extension = ExtensionOf(AFileName);
  TGraphicClass graphicClass = GraphicClassOf(extension);
  if (!graphicClass) throw EInvalidGraphic(Format(u"Unknown picture file extension (.%s)", {extension}));
  TOwned<TGraphic> graphic(CreateObject<TGraphic>(graphicClass));
  // Loading comes before the swap, so an unreadable file leaves the picture as it was.
  graphic->LoadFromFile(AFileName);
  graphic->OnChange = MethodOf<&TPicture::GraphicChanged>(this);
  FGraphic = std::move(graphic);
  GraphicChanged(this);
}

void TPicture::SaveToFile(const UnicodeString& AFileName) {
  if (FGraphic) FGraphic->SaveToFile(AFileName);
}

void TPicture::GraphicChanged(TObject* /*ASender*/) {
  if (OnChange.Assigned()) OnChange(this);
}

// ---- Bitmap ----

namespace {

// The canvas of a bitmap: its DC holds the bitmap's handle while it exists.
class TBitmapCanvas : public TCanvas {
  ZRL_CLASS(TBitmapCanvas, TCanvas)
 public:
  explicit TBitmapCanvas(TBitmap* ABitmap) : FBitmap(ABitmap) {}
  // The context has to go before the base destructor runs, which detaches the tools but knows
  // nothing of FDC.
  ~TBitmapCanvas() override { FreeContext(); }
  TBitmapCanvas(const TBitmapCanvas&) = delete;
  TBitmapCanvas& operator=(const TBitmapCanvas&) = delete;

  // Undoes CreateHandle in reverse: the tools leave, then the bitmap, then the context is deleted.
  // The canvas object stays usable and makes a new context at the next Handle(). A repeated call
  // finds FDC null and does nothing.
  void FreeContext() noexcept {
    if (!FDC) return;
    SetHandle(nullptr);
    SelectObject(FDC, FOldBitmap);
    DeleteDC(FDC);
    FDC = nullptr;
  }

 protected:
  void CreateHandle() override {
    FDC = CreateCompatibleDC(nullptr);
    FOldBitmap = SelectObject(FDC, FBitmap->Handle());
    SetHandle(FDC);
  }

 private:
  // Not owned: the bitmap owns this canvas through FCanvas.
  TBitmap* FBitmap;
  HDC FDC = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
};

// Scales each colour by its alpha, rounding to the nearest value: 200 at alpha 128 gives (25600 +
// 127) / 255 = 100.
void PremultiplyPixels(std::vector<TRGBQuad>& APixels) noexcept {
  for (TRGBQuad& q : APixels) {
    const uint32_t a = q.rgbReserved;
    for (uint8_t* c : {&q.rgbBlue, &q.rgbGreen, &q.rgbRed}) *c = static_cast<uint8_t>((*c * a + 127) / 255);
  }
}

// Reverses PremultiplyPixels as far as rounding allows: 100 at alpha 128 gives (25500 + 64) / 128
// = 199, where the colour was 200 before. A colour larger than its alpha would overflow the byte
// and is capped: 200 at alpha 100 gives 510, stored as 255.
void UnpremultiplyPixels(std::vector<TRGBQuad>& APixels) noexcept {
  for (TRGBQuad& q : APixels) {
    const uint32_t a = q.rgbReserved;
    // Alpha 0 would divide by zero, and alpha 255 leaves the colours as they are.
    if (a == 0 || a == 255) continue;
    for (uint8_t* c : {&q.rgbBlue, &q.rgbGreen, &q.rgbRed})
      *c = static_cast<uint8_t>(std::min<uint32_t>(255, (*c * 255 + a / 2) / a));
  }
}

TPixelFormat FormatOfBitCount(uint16_t ABitCount) noexcept {
  switch (ABitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    // Any count not listed, 32 included, becomes pf32bit and so a format with alpha.
    default: return pf32bit;
  }
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TBitmapCanvas)

TBitmap::TBitmap(int32_t AWidth, int32_t AHeight) { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() {
  // The canvas's context may still have the bitmap selected, so it is freed before the bitmap is
  // deleted.
  FreeCanvasHandle();
  if (FHandle) DeleteObject(FHandle);
}

// Every format but pf32bit and pfCustom counts as having no alpha, pfDevice included.
bool TBitmap::Opaque() const noexcept { return FPixelFormat != pf32bit && FPixelFormat != pfCustom; }

// Creates a handle without touching the members, so callers can fill it first and then swap it in
// with ReplaceHandle. Failure throws, so the result is never null.
HBITMAP TBitmap::NewHandle(int32_t AWidth, int32_t AHeight, TBitmapHandleType AType, bool AOpaque) const {
  HBITMAP handle = nullptr;
  if (AType == bmDDB) {
    handle = CreateCompatibleBitmap(nullptr, AWidth, AHeight);
  } else {
    BITMAPINFO info = TopDownBitmapInfo(AWidth, AHeight);
    handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr);
  }
  if (!handle) throw EInvalidGraphic(Format(u"A bitmap of %dx%d pixels cannot be made.", {AWidth, AHeight}));
  SetBitmapOpaque(handle, AOpaque);
  return handle;
}

void TBitmap::FreeCanvasHandle() {
  // The cast holds because Canvas() fills FCanvas with a TBitmapCanvas.
  if (FCanvas) static_cast<TBitmapCanvas*>(FCanvas.get())->FreeContext();
}

// Takes ownership of AValue and deletes the old handle. The caller must then bring the size and
// format members into line and send the change event.
void TBitmap::ReplaceHandle(HBITMAP AValue) {
  FreeCanvasHandle();
  if (FHandle && FHandle != AValue) DeleteObject(FHandle);
  FHandle = AValue;
}

HBITMAP TBitmap::Handle() {
  if (!FHandle) FHandle = NewHandle(FWidth, FHeight, FHandleType, Opaque());
  return FHandle;
}

void TBitmap::SetHandle(HBITMAP AValue) {
  if (AValue == FHandle) return;
  BITMAP bm;
  // The check precedes ReplaceHandle, so a wrong handle leaves the bitmap unchanged. For nullptr,
  // bm is never filled, hence the tests of AValue below.
  if (AValue && GetObject(AValue, sizeof(bm), &bm) == 0) throw EInvalidGraphic(u"The handle is no bitmap.");
  ReplaceHandle(AValue);
  FWidth = AValue ? bm.bmWidth : 0;
  FHeight = AValue ? bm.bmHeight : 0;
  if (AValue) {
    // A DIB section reports the address of its pixels in bmBits; a device bitmap has null there.
    FHandleType = bm.bmBits ? bmDIB : bmDDB;
    SetBitmapOpaque(AValue, Opaque());
  }
  Changed(this);
}

// Hands the bitmap to the caller, who must now delete it. The context is freed first, so the
// canvas no longer has it selected. With no handle yet, one is made. The size drops to 0 without
// an OnChange.
HBITMAP TBitmap::ReleaseHandle() {
  HBITMAP handle = Handle();
  FreeCanvasHandle();
  FHandle = nullptr;
  FWidth = FHeight = 0;
  return handle;
}

TCanvas* TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = MakeOwned<TBitmapCanvas>(this);
    FCanvas->OnChange = MethodOf<&TBitmap::CanvasChanged>(this);
  }
  return FCanvas.get();
}

void TBitmap::CanvasChanged(TObject* /*ASender*/) { Changed(this); }

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == FWidth && AHeight == FHeight) return;
  // Made before the old handle is touched, so a size that cannot be had throws and leaves the
  // bitmap as it was.
  HBITMAP handle = NewHandle(AWidth, AHeight, FHandleType, Opaque());
  if (FHandle && !Empty() && AWidth > 0 && AHeight > 0) {
    const std::vector<TRGBQuad> old = ReadBitmapPixels(FHandle, FWidth, FHeight);
    // Starts as zeros, which is what the area added by growing keeps.
    std::vector<TRGBQuad> kept(static_cast<size_t>(AWidth) * AHeight);
    // Goes row by row because the row starts differ: from 4 to 2 pixels wide, row 3 is read at
    // index 12 and written at index 6. Taking the smaller width and height keeps both buffers in
    // range.
    for (int32_t y = 0; y < std::min(AHeight, FHeight); ++y)
      std::copy_n(old.begin() + static_cast<ptrdiff_t>(y) * FWidth, std::min(AWidth, FWidth),
                  kept.begin() + static_cast<ptrdiff_t>(y) * AWidth);
    WriteBitmapPixels(handle, AWidth, AHeight, kept.data());
  }
  ReplaceHandle(handle);
  FWidth = AWidth;
  FHeight = AHeight;
  Changed(this);
}

bool TBitmap::SupportsPartialTransparency() const { return !Opaque() && FAlphaFormat != afIgnored; }

void TBitmap::SetPixelFormat(TPixelFormat AValue) {
  if (AValue == FPixelFormat) return;
  // Set before SetHandleType, whose NewHandle call asks Opaque() and must see the new format.
  FPixelFormat = AValue;
  const TBitmapHandleType type = AValue == pfDevice ? bmDDB : bmDIB;
  if (type != FHandleType) {
    SetHandleType(type);
  }
  // Needed when the handle type stays the same, since no new handle has then been made with the
  // right opacity.
  if (FHandle) SetBitmapOpaque(FHandle, Opaque());
  Changed(this);
}

void TBitmap::SetAlphaFormat(TAlphaFormat AValue) {
  if (AValue == FAlphaFormat) return;
  // Pixels are converted only when premultiplication starts or ends; between afIgnored and
  // afDefined just the setting changes. Both flags cannot be true, as equal formats returned
  // above.
  const bool premultiply = AValue == afPremultiplied, unpremultiply = FAlphaFormat == afPremultiplied;
  FAlphaFormat = AValue;
  if ((premultiply || unpremultiply) && !Empty()) {
    // Handle() creates a missing bitmap, which is why FHandle can be written to below.
    std::vector<TRGBQuad> pixels = ReadBitmapPixels(Handle(), FWidth, FHeight);
    if (premultiply)
      PremultiplyPixels(pixels);
    else
      UnpremultiplyPixels(pixels);
    WriteBitmapPixels(FHandle, FWidth, FHeight, pixels.data());
  }
  Changed(this);
}

void TBitmap::SetHandleType(TBitmapHandleType AValue) {
  if (AValue == FHandleType) return;
  // Without a handle only the type is noted, and Handle() uses it later.
  if (FHandle) {
    HBITMAP handle = NewHandle(FWidth, FHeight, AValue, Opaque());
    const std::vector<TRGBQuad> pixels = ReadBitmapPixels(FHandle, FWidth, FHeight);
    WriteBitmapPixels(handle, FWidth, FHeight, pixels.data());
    ReplaceHandle(handle);
  }
  FHandleType = AValue;
  Changed(this);
}

void TBitmap::Assign(TPersistent* ASource) {
  auto* source = Cast<TBitmap>(ASource);
  if (!source) {
    inherited::Assign(ASource);
    return;
  }
  if (source == this) return;
  // The copy has its own handle, so drawing on one bitmap does not show in the other. The members
  // change only after the pixels are copied.
  HBITMAP handle = NewHandle(source->FWidth, source->FHeight, source->FHandleType, source->Opaque());
  if (!source->Empty()) {
    const std::vector<TRGBQuad> pixels = ReadBitmapPixels(source->Handle(), source->FWidth, source->FHeight);
    WriteBitmapPixels(handle, source->FWidth, source->FHeight, pixels.data());
  }
  ReplaceHandle(handle);
  FWidth = source->FWidth;
  FHeight = source->FHeight;
  FPixelFormat = source->FPixelFormat;
  FAlphaFormat = source->FAlphaFormat;
  FHandleType = source->FHandleType;
  SetTransparent(source->Transparent());
  Changed(this);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& R) {
  if (Empty() || R.IsEmpty()) return;
  if (FAlphaFormat == afDefined && !Opaque()) {
    // The blend takes premultiplied pixels.
    TOwned<TBitmap> premultiplied = MakeOwned<TBitmap>();
    // Works on a temporary copy so that this bitmap keeps its straight pixels. The copy is
    // afPremultiplied, so its own Draw skips this branch and the recursion ends after one level.
    premultiplied->Assign(this);
    premultiplied->SetAlphaFormat(afPremultiplied);
    premultiplied->Draw(ACanvas, R);
    return;
  }
  HDC dest = ACanvas->Handle();
  HDC source = Canvas()->Handle();
  if (FAlphaFormat == afIgnored || Opaque())
    StretchBlt(dest, R.Left, R.Top, R.Width(), R.Height(), source, 0, 0, FWidth, FHeight, SRCCOPY);
  else
    AlphaBlend(dest, R.Left, R.Top, R.Width(), R.Height(), source, 0, 0, FWidth, FHeight,
               BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
}

void TBitmap::LoadFromStream(TStream* AStream) {
  const TBytes data = ReadStreamToEnd(AStream);
  TDecodedImage image = DecodeBMP(data, TAlphaRepresentation::Straight);
  // The file's bit count, from the core header or any of the longer ones.
  const uint32_t headerSize = data[14] | data[15] << 8 | data[16] << 16 | static_cast<uint32_t>(data[17]) << 24;
  // The file header takes 14 bytes. The 12-byte core header keeps the bit count 10 bytes in, at
  // 24; longer headers keep it 14 bytes in, at 28.
  const size_t at = headerSize == 12 ? 24 : 28;
  // The low byte comes first: bytes 24 and 0 give 24 bits, hence pf24bit and an opaque handle.
  const uint16_t bitCount = data.size() >= at + 2 ? static_cast<uint16_t>(data[at] | data[at + 1] << 8) : 32;
  const TPixelFormat format = FormatOfBitCount(bitCount);

  HBITMAP handle = NewHandle(image.Width(), image.Height(), bmDIB, format != pf32bit);
  WriteBitmapPixels(handle, image.Width(), image.Height(), reinterpret_cast<const TRGBQuad*>(image.Bits()));
  ReplaceHandle(handle);
  FWidth = image.Width();
  FHeight = image.Height();
  FHandleType = bmDIB;
  FPixelFormat = format;
  // Even a 32-bit file is drawn without blending until SetAlphaFormat is called; its alpha bytes
  // stay in the pixels.
  FAlphaFormat = afIgnored;
  Changed(this);
}

TDecodedImage TBitmap::ToImage() {
  TDecodedImage image(
      FWidth, FHeight,
      FAlphaFormat == afPremultiplied ? TAlphaRepresentation::Premultiplied : TAlphaRepresentation::Straight,
      MimeTypeBMP);
  const std::vector<TRGBQuad> pixels = ReadBitmapPixels(Handle(), FWidth, FHeight);
  // One block copy serves only while the image stores its pixels packed and in the byte order of
  // TRGBQuad.
  std::memcpy(image.Bits(), pixels.data(), image.ByteCount());
  return image;
}

// Any opaque format asks for 24 bits, pf1bit and pf8bit included, so the pixel format is not kept
// on saving.
void TBitmap::SaveToStream(TStream* AStream) { EncodeBMP(ToImage(), AStream, Opaque() ? 24 : 32); }

void TBitmap::LoadFromResourceName(HINST AInstance, std::u16string_view AResName) {
  TOwned<TResourceStream> stream = MakeOwned<TResourceStream>(AInstance, AResName, RT_BITMAP);
  LoadFromStream(stream.get());
}
