#pragma once
// Image lists: a row of pictures of one size, found by index, behind every glyph of a menu, button
// or tree row. Pictures keep 32-bit premultiplied pixels; Add splits a strip by the list's width.
// Whoever shows a list's pictures holds a change link (TChangeLink) and hears of every change; a
// component that holds a list asks for its free notification.
//
// The pictures travel through streams in a format of ours (WriteData, ReadData):
//   offset 0   4 bytes  "IL32"
//          4   int32    width of one picture
//          8   int32    height
//         12   int32    number of pictures
//         16   ...      each picture's rows, top first, 4 bytes a pixel (blue, green, red, alpha,
//                       premultiplied), one picture after the other
// Integers are little-endian. In component streams the data is the binary property "Bitmap",
// written while the list holds pictures; a subclass may wrap it (WriteData and ReadData are
// virtual).

#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/TypeInfo.h"

class TBitmap;
class TIcon;
class TCanvas;
class TStream;
class TCustomImageList;

enum TColorDepth : uint8_t { cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };
ZRL_DECLARE_TYPE_INFO(TColorDepth);

// Tells its holder of every change of the list it is registered with. The list and the link may
// go in either order: the list forgets a link that goes, and a link's Sender becomes nullptr when
// its list goes.
class TChangeLink : public TObject {
  ZRL_CLASS(TChangeLink, TObject)

 public:
  TChangeLink() = default;
  void BeforeDestruction() override;
  TCustomImageList* Sender() const noexcept { return FSender; }
  // OnChange with the list as the sender.
  virtual void Change();
  TNotifyEvent OnChange;

 private:
  friend class TCustomImageList;
  TCustomImageList* FSender = nullptr;
};

class TCustomImageList : public TComponent {
  ZRL_CLASS(TCustomImageList, TComponent)
  ZRL_PUBLISHED(TCustomImageList)

 public:
  // 16 x 16, no pictures.
  explicit TCustomImageList(TComponent* AOwner);
  ~TCustomImageList() override;
  // Lets go of the change links.
  void BeforeDestruction() override;

  int32_t Width() const noexcept { return FWidth; }
  int32_t Height() const noexcept { return FHeight; }
  // A new size drops the pictures, which no longer fit. EInvalidOperation "Invalid image size" for
  // a side below 1 or above 16384.
  void SetWidth(int32_t AValue) { SetSize(AValue, FHeight); }
  void SetHeight(int32_t AValue) { SetSize(FWidth, AValue); }
  void SetSize(int32_t AWidth, int32_t AHeight);
  int32_t Count() const;
  // Lists of fewer than 32 bits keep no partial transparency: pictures added to them are opaque,
  // or with Masked, transparent where their alpha is below half and opaque elsewhere. The device's
  // depth here is 32 bits.
  TColorDepth ColorDepth() const noexcept { return FColorDepth; }
  void SetColorDepth(TColorDepth AValue);
  bool Masked() const noexcept { return FMasked; }
  void SetMasked(bool AValue);

  // Adds the pictures of a strip, Width pixels each from the left (a remainder narrower than
  // Width is left out); rows beyond Height are cut off, missing ones transparent. Answers the index
  // of the first picture added, -1 when the strip holds none.
  int32_t Add(TBitmap* AImage);
  // The icon's picture nearest the list's size, fitted to it. An empty icon raises
  // EInvalidOperation; a broken one, EInvalidGraphic.
  int32_t AddIcon(TIcon* AIcon);
  // Picture AIndex becomes the strip's first picture.
  void Replace(int32_t AIndex, TBitmap* AImage);
  void Delete(int32_t AIndex);
  void Clear();
  // Blends picture AIndex onto the canvas with its top-left at (X, Y); disabled, in grey at half
  // its opacity. Nothing for an index outside the list.
  void Draw(TCanvas* ACanvas, int32_t X, int32_t Y, int32_t AIndex, bool AEnabled = true);
  // Makes AImage a 32-bit premultiplied copy of picture AIndex; false (AImage untouched) for an
  // index outside the list.
  bool GetBitmap(int32_t AIndex, TBitmap* AImage) const;

  // The pictures in the format above. ReadData raises EReadError for data that is short or
  // inconsistent and then keeps the pictures and size it had.
  virtual void WriteData(TStream* AStream) const;
  virtual void ReadData(TStream* AStream);
  // The pictures come from AReader (which calls ReadData) when they are first needed: a program
  // that holds a list for every scale and look reads only those it shows. Until then the list
  // answers as if it held them: the first question about its pictures (Count, Draw, GetBitmap,
  // WriteData) or a change of them runs the reader first, with no change notice, since nothing a
  // holder saw changes. A new size, Clear or data read meanwhile drop a reader that has not run.
  void ReadDataLater(std::function<void(TCustomImageList*)> AReader);

  void RegisterChanges(TChangeLink* AValue);
  void UnRegisterChanges(TChangeLink* AValue);
  // Runs on every change after the links have heard of it.
  TNotifyEvent OnChange;

 protected:
  // The pictures as the binary property "Bitmap", over WriteData and ReadData.
  void DefineProperties(TFiler* AFiler) override;
  // Tells the links, then OnChange.
  virtual void Change();
  // What Draw does for an index inside the list; a subclass may draw its own way.
  virtual void DoDraw(int32_t AIndex, TCanvas* ACanvas, int32_t X, int32_t Y, bool AEnabled);
  // Picture AIndex's pixels, premultiplied, rows top first.
  const std::vector<TRGBQuad>& ImagePixels(int32_t AIndex) const;

 private:
  using TImage = std::vector<TRGBQuad>;
  void CheckIndex(int32_t AIndex) const;
  // The strip's pictures as the list keeps them.
  std::vector<TImage> Split(TBitmap* AImage) const;
  // Runs the reader ReadDataLater left, once.
  void ReadPending() const;

  std::vector<TImage> FImages;
  TCalloutList<TChangeLink*, caWaitForNextWalk> FClients;
  int32_t FWidth = 16;
  int32_t FHeight = 16;
  TColorDepth FColorDepth = cdDeviceDependent;
  bool FMasked = true;
  mutable std::function<void(TCustomImageList*)> FPendingRead;
  mutable bool FReadingLater = false;  // the pending read tells no one
};

class TImageList : public TCustomImageList {
  ZRL_CLASS(TImageList, TCustomImageList)

 public:
  using TCustomImageList::TCustomImageList;
};
