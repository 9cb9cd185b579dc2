#pragma once
// The class library's drawing classes over the device-context layer: brush and pen descriptions,
// the canvas, graphics (pictures that draw themselves on a canvas), the picture holder with its
// registry of graphic classes by file extension, and the bitmap.

#include <cstdint>
#include <string_view>

#include "Platform/Classes/Persistent.h"
#include "Platform/Classes/Resources.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Types.h"

class TGraphic;

// ---- Brush and pen ----

enum TBrushStyle : uint8_t { bsSolid, bsClear };

class TBrush : public TPersistent {
  ZRL_CLASS(TBrush, TPersistent)
 public:
  TBrush() = default;
  ~TBrush() override;
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;
  void Assign(TPersistent* ASource) override;

  TColor Color() const noexcept { return FColor; }
  // A clear brush given a colour turns solid.
  void SetColor(TColor AValue);
  TBrushStyle Style() const noexcept { return FStyle; }
  void SetStyle(TBrushStyle AValue);
  // Made on first use; the null brush for bsClear.
  HBRUSH Handle();

  TNotifyEvent OnChange;

 private:
  TColor FColor{0xFFFFFF};
  TBrushStyle FStyle = bsSolid;
  HBRUSH FHandle = nullptr;
  void Changed();
};

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

class TPen : public TPersistent {
  ZRL_CLASS(TPen, TPersistent)
 public:
  TPen() = default;
  ~TPen() override;
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;
  void Assign(TPersistent* ASource) override;

  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor AValue);
  int32_t Width() const noexcept { return FWidth; }
  void SetWidth(int32_t AValue);
  TPenStyle Style() const noexcept { return FStyle; }
  void SetStyle(TPenStyle AValue);
  HPEN Handle();

  TNotifyEvent OnChange;

 private:
  TColor FColor{0};
  int32_t FWidth = 1;
  TPenStyle FStyle = psSolid;
  HPEN FHandle = nullptr;
  void Changed();
};

// ---- Canvas ----

// Drawing through a DC with the canvas's font, brush and pen selected. The DC comes from
// SetHandle or from CreateHandle, the slot a subclass fills; the canvas never deletes it.
class TCanvas : public TPersistent {
  ZRL_CLASS(TCanvas, TPersistent)
 public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The DC with the tools selected; CreateHandle is asked for one when there is none, and
  // EInvalidOperation "Canvas does not allow drawing" raised when it gives none.
  HDC Handle();
  // Deselects the tools from the DC held before.
  void SetHandle(HDC AValue);
  bool HandleAllocated() const noexcept { return FHandle != nullptr; }
  // Selects the canvas's font, brush and pen and their colours into its DC again, for a DC whose
  // state was restored (RestoreDC) to one from before the canvas's last change.
  void Refresh();

  void Lock() noexcept { ++FLockCount; }
  void Unlock() noexcept {
    if (FLockCount > 0) --FLockCount;
  }
  int32_t LockCount() const noexcept { return FLockCount; }

  TFont* Font() const noexcept { return FFont.get(); }
  void SetFont(TFont* AValue) { FFont->Assign(AValue); }
  TBrush* Brush() const noexcept { return FBrush.get(); }
  void SetBrush(TBrush* AValue) { FBrush->Assign(AValue); }
  TPen* Pen() const noexcept { return FPen.get(); }
  void SetPen(TPen* AValue) { FPen->Assign(AValue); }

  // With the brush; nothing for a clear brush.
  void FillRect(const TRect& R);
  // The graphic at its own size at (X, Y), or stretched into R.
  void Draw(int32_t X, int32_t Y, TGraphic* AGraphic);
  void StretchDraw(const TRect& R, TGraphic* AGraphic);
  // What can be drawn, in logical coordinates.
  TRect ClipRect();

  // Text in the font's colour with its cell's top-left at (X, Y); the cells take the brush's
  // colour unless the brush is clear.
  void TextOut(int32_t X, int32_t Y, std::u16string_view AText);
  // The same clipped to R, which is filled with the brush first unless the brush is clear.
  void TextRect(const TRect& R, int32_t X, int32_t Y, std::u16string_view AText);
  // Measured in the canvas's font: the sum of the advances by the cell height.
  TSize TextExtent(std::u16string_view AText);
  int32_t TextWidth(std::u16string_view AText) { return TextExtent(AText).cx; }
  int32_t TextHeight(std::u16string_view AText) { return TextExtent(AText).cy; }

  TNotifyEvent OnChange;

 protected:
  virtual void CreateHandle() {}
  void Changed();

 private:
  HDC FHandle = nullptr;
  int32_t FLockCount = 0;
  TOwned<TFont> FFont;
  TOwned<TBrush> FBrush;
  TOwned<TPen> FPen;
  HGDIOBJ FOldFont = nullptr;
  HGDIOBJ FOldBrush = nullptr;
  HGDIOBJ FOldPen = nullptr;

  void SelectTools();
  void ToolChanged(TObject* ASender);
};

// ---- Graphics ----

// A picture that loads, saves and draws itself. Subclasses are registered with TPicture by file
// extension and made through the class registry's factory (a constructor without arguments).
class TGraphic : public TPersistent {
  ZRL_CLASS(TGraphic, TPersistent)
 public:
  virtual bool Empty() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // A graphic whose size cannot be set raises ENotSupportedException "Cannot change the size of a
  // <class>" (the default).
  virtual void SetWidth(int32_t AValue);
  virtual void SetHeight(int32_t AValue);
  virtual void SetSize(int32_t AWidth, int32_t AHeight);
  virtual bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool AValue);
  virtual bool SupportsPartialTransparency() const { return false; }

  // Draws the whole picture into R of the canvas, stretched to R's size.
  virtual void Draw(TCanvas* ACanvas, const TRect& R) = 0;
  virtual void LoadFromStream(TStream* AStream) = 0;
  virtual void SaveToStream(TStream* AStream) = 0;
  void LoadFromFile(const UnicodeString& AFileName);
  // Through an fmCreate file stream: the file is replaced only by a complete save.
  void SaveToFile(const UnicodeString& AFileName);

  // Runs OnChange; subclasses call it after every change of their pixels or size.
  virtual void Changed(TObject* ASender);

  TNotifyEvent OnChange;

 private:
  bool FTransparent = false;
};

using TGraphicClass = TClass;

// Holds one graphic of any registered class.
class TPicture : public TPersistent {
  ZRL_CLASS(TPicture, TPersistent)
 public:
  TPicture() = default;
  void Assign(TPersistent* ASource) override;

  TGraphic* Graphic() const noexcept { return FGraphic.get(); }
  // A copy of AValue of the same class (nullptr empties the picture).
  void SetGraphic(TGraphic* AValue);
  int32_t Width() const noexcept;
  int32_t Height() const noexcept;

  // The class registered for the file's extension reads it; EInvalidGraphic "Unknown picture file
  // extension (.%s)" when none is.
  void LoadFromFile(const UnicodeString& AFileName);
  void SaveToFile(const UnicodeString& AFileName);

  // Extensions without the dot, ignoring ASCII case; a later registration of an extension wins.
  // "bmp" is TBitmap's from the start.
  static void RegisterFileFormat(std::u16string_view AExtension, std::u16string_view ADescription,
                                 TGraphicClass AGraphicClass);
  static void UnregisterGraphicClass(TGraphicClass AGraphicClass);
  // nullptr when no class is registered for the extension.
  static TGraphicClass GraphicClassOf(std::u16string_view AExtension);

  TNotifyEvent OnChange;

 private:
  TOwned<TGraphic> FGraphic;
  void GraphicChanged(TObject* ASender);
};

// ---- Bitmap ----

enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TAlphaFormat : uint8_t { afIgnored, afDefined, afPremultiplied };
enum TBitmapHandleType : uint8_t { bmDIB, bmDDB };

// Always 32-bit storage; the pixel format is a tag. pf24bit and below, and pfDevice, read alpha 255
// on every path; pf32bit and pfCustom keep their alpha.
class TBitmap : public TGraphic {
  ZRL_CLASS(TBitmap, TGraphic)
 public:
  TBitmap() = default;
  TBitmap(int32_t AWidth, int32_t AHeight);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  void Assign(TPersistent* ASource) override;

  bool Empty() const override { return FWidth == 0 || FHeight == 0; }
  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  void SetWidth(int32_t AValue) override { SetSize(AValue, FHeight); }
  void SetHeight(int32_t AValue) override { SetSize(FWidth, AValue); }
  // Keeps the pixels the old and new sizes share; new pixels are 0 (opaque black when opaque).
  void SetSize(int32_t AWidth, int32_t AHeight) override;
  bool SupportsPartialTransparency() const override;

  TPixelFormat PixelFormat() const noexcept { return FPixelFormat; }
  // pfDevice makes the bitmap device-dependent, the other formats a DIB section.
  void SetPixelFormat(TPixelFormat AValue);
  TAlphaFormat AlphaFormat() const noexcept { return FAlphaFormat; }
  // Switching to or from afPremultiplied premultiplies or unpremultiplies the pixels; between
  // afIgnored and afDefined they stay as they are.
  void SetAlphaFormat(TAlphaFormat AValue);
  TBitmapHandleType HandleType() const noexcept { return FHandleType; }
  void SetHandleType(TBitmapHandleType AValue);

  // The bitmap handle, owned by the bitmap (made on first use).
  HBITMAP Handle();
  // Adopts AValue (the bitmap owns it from now on), taking its size; nullptr empties the bitmap.
  void SetHandle(HBITMAP AValue);
  // Gives the handle up to the caller.
  HBITMAP ReleaseHandle();
  TCanvas* Canvas();

  // Copies (afIgnored or opaque) or blends (per-pixel alpha) the picture into R.
  void Draw(TCanvas* ACanvas, const TRect& R) override;
  // BMP files of every kind the codec reads; the pixel format follows the file's bit count.
  void LoadFromStream(TStream* AStream) override;
  // 24 bits for the opaque formats, else 32 bits with straight alpha.
  void SaveToStream(TStream* AStream) override;
  // An RT_BITMAP resource (a whole BMP file).
  void LoadFromResourceName(HINST AInstance, std::u16string_view AResName);

 protected:
  // The pixels as a picture of straight or premultiplied alpha, as the alpha format says.
  TDecodedImage ToImage();

 private:
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TPixelFormat FPixelFormat = pfDevice;
  TAlphaFormat FAlphaFormat = afIgnored;
  TBitmapHandleType FHandleType = bmDDB;
  HBITMAP FHandle = nullptr;
  TOwned<TCanvas> FCanvas;

  bool Opaque() const noexcept;
  HBITMAP NewHandle(int32_t AWidth, int32_t AHeight, TBitmapHandleType AType, bool AOpaque) const;
  // Replaces the handle (and frees the canvas's DC that held the old one).
  void ReplaceHandle(HBITMAP AValue);
  void FreeCanvasHandle();
  void CanvasChanged(TObject* ASender);
};
