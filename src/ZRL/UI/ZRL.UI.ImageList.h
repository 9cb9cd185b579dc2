#pragma once
// The library's image list: 32-bit pictures with alpha, drawn through a 32-bit layer so that
// translucent and disabled pictures look right, drawn for a DPI from the DPI they were made for,
// and kept in component streams packed in a small envelope:
//
//   offset 0   4 bytes  "LICZ"
//          4   uint32   length of the list's own data ("IL32", ImageList.h) before packing
//          8   uint32   length of the packed data that follows
//         12   ...      the list's data as one zlib stream
//
// Integers are little-endian. Data without the envelope is read as the list's own data, so lists
// stored unpacked still load. Forms pick a night-mode or DPI-specific list by its name.

#include <cstdint>
#include <string_view>

#include "Platform/Classes/Resources.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"

class TCanvas;
class TZRLScaleFactor;
class TZRLSkinImage;

class TZRLImageList : public TImageList {
  ZRL_CLASS(TZRLImageList, TImageList)
  ZRL_PUBLISHED(TZRLImageList)

 public:
  // Packed data that unpacks to more than this is refused.
  static constexpr uint32_t kMaxDataSize = 256u * 1024 * 1024;

  explicit TZRLImageList(TComponent* AOwner);
  // 32 bits, not masked.
  void AfterConstruction() override;

  // The DPI the pictures were drawn for: 0 (not scalable) or 96..480 (clamped). A change tells
  // the list's change links.
  int32_t SourceDPI() const noexcept { return FSourceDPI; }
  void SetSourceDPI(int32_t AValue);
  bool Scalable() const noexcept { return FSourceDPI > 0; }
  // True makes SourceDPI 96, False makes it 0.
  void SetScalable(bool AValue);

  // A 32-bit bitmap is added as it is; any other is copied into a 32-bit one in which magenta
  // ($FF00FF) is transparent. The strip is split by the list's width. Answers the first index.
  int32_t AddBitmap(TBitmap* ABitmap);
  // The same conversion, in place of picture AIndex.
  void ReplaceBitmap(int32_t AIndex, TBitmap* ABitmap);
  int32_t AddImage(TZRLSkinImage* AImage);
  // One of our own icons: a PNG entry of the embedded resources, fitted to the list's size.
  // Its index, or -1 when the entry is missing or no picture.
  int32_t AddIconFromResource(HINST AInstance, std::u16string_view AName);
  // Empties the list, then adds the strip unless it is empty.
  void LoadFromBitmap(TBitmap* ABitmap);
  // A bitmap resource (a whole BMP file).
  void LoadFromResource(HINST AInstance, std::u16string_view AName);
  // A resource of any picture type the library decodes.
  void LoadFromResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType);
  // A BMP file from the stream's position.
  void LoadFromStream(TStream* AStream);
  using TImageList::SetSize;
  void SetSize(int32_t AValue) { SetSize(AValue, AValue); }

  // The pictures packed in the envelope above.
  void WriteData(TStream* AStream) const override;
  // The envelope, or the list's own data without one. Lengths beyond the stream or beyond
  // kMaxDataSize, and packed data that does not unpack to exactly the length it gives, raise
  // EReadError naming the list; damaged packed data raises EZDecompressionError. The list keeps
  // what it held on any failure.
  void ReadData(TStream* AStream) override;

 protected:
  // Through a 32-bit layer of the picture's size; a list of fewer bits over magenta, made
  // transparent again.
  void DoDraw(int32_t AIndex, TCanvas* ACanvas, int32_t X, int32_t Y, bool AEnabled) override;

 private:
  UnicodeString DisplayName() const;
  // The list's own data; its refusal names the list.
  void ReadListData(TStream* AStream);

  int32_t FSourceDPI = 96;
};

// Picture AImageIndex of AImages in R: nothing for a nil list, a negative index or an R the canvas
// does not show; the list draws it at R's top-left when R has the list's size, otherwise it is
// stretched smoothly into R.
void zrDrawImage(TCanvas* ACanvas, const TRect& R, TCustomImageList* AImages, int32_t AImageIndex, bool AEnabled);
// The size a list's pictures are drawn at: for a scalable TZRLImageList its size times the target
// DPI over its SourceDPI, for any other list its size; empty for nil.
TSize zrGetImageListSize(TCustomImageList* AImages, const TZRLScaleFactor* AScaleFactor);
TSize zrGetImageListSize(TCustomImageList* AImages, int32_t ATargetDPI);
// Moves a component's image-list reference: nothing when AValue is in AField already; else the old
// list loses the component's free notification and the change link, AField takes AValue, the new
// list gets both, and the link fires.
void zrSetImageList(TCustomImageList* AValue, TCustomImageList*& AField, TChangeLink* AChangeLink,
                    TComponent* ANotifyComponent);
// The same for a field that becomes nil by itself when the list goes.
void zrSetImageList(TCustomImageList* AValue, TZRLWeak<TCustomImageList>& AField, TChangeLink* AChangeLink,
                    TComponent* ANotifyComponent);

// The unit's start and end: TZRLImageList registered by name for component streams.
void InitializeImageLists();
void FinalizeImageLists();
