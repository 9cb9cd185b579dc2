/*
 * Keeps pictures as 32-bit images, stores them packed and draws them with their transparency. What
 * is loaded or added becomes a bitmap first and ends in the base list's Add or Replace, with
 * bitmaps of other depths converted on the way; the loading methods empty the list before adding.
 * WriteData packs the base class's data behind a header, and ReadData checks that header before
 * unpacking, or reads plain data when there is none. The free routines draw from an image list at
 * a chosen size, work out its size for a DPI, and exchange the list a component uses together with
 * its notifications.
 */
#include "ZRL/UI/ZRL.UI.ImageList.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Classes/ZLib.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/PictureResources.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"
#include "ZRL/Graphics/ZRL.Utils.DPIAware.h"

ZRL_IMPLEMENT_CLASS(TZRLImageList)

namespace {

// Four characters without a terminating zero, so that sizeof gives exactly the bytes written and
// read.
constexpr char kSignature[4] = {'L', 'I', 'C', 'Z'};
// The signature and two 32-bit lengths: 4 + 4 + 4.
constexpr int64_t kHeaderSize = 12;
// zlib's default level.
constexpr int32_t kCompressionLevel = 6;
// Deflate never packs better than about 1032 to 1: a longer unpacked length cannot come from the
// packed bytes the stream holds.
constexpr uint64_t kMaxInflateRatio = 1032;
// In the order blue, green, red, alpha. It is the same colour as the clFuchsia that DoDraw makes
// transparent, and the two have to stay equal.
constexpr TRGBQuad kMagenta{255, 0, 255, 255};

bool KeepsAlpha(TColorDepth ADepth) noexcept { return ADepth == cd32Bit || ADepth == cdDeviceDependent; }

// A 32-bit copy of any bitmap, magenta transparent: what an image list of ours takes.
TOwned<TBitmap> ToListBitmap(TBitmap* ABitmap) {
  const int32_t width = ABitmap->Width(), height = ABitmap->Height();
  std::vector<TRGBQuad> pixels = ReadBitmapPixels(ABitmap->Handle(), width, height);
  // The colour alone decides: the source's fourth byte is dropped and becomes 0 or 255.
  // Transparent pixels lose their colour as well, because blending with premultiplied alpha would
  // add whatever colour was left.
  for (TRGBQuad& q : pixels)
    q = q.rgbBlue == kMagenta.rgbBlue && q.rgbGreen == kMagenta.rgbGreen && q.rgbRed == kMagenta.rgbRed
            ? TRGBQuad{0, 0, 0, 0}
            : TRGBQuad{q.rgbBlue, q.rgbGreen, q.rgbRed, 255};
  TOwned<TBitmap> result = MakeOwned<TBitmap>();
  result->SetPixelFormat(pf32bit);
  // Both formats are set before the pixels are written, so that setting them cannot alter the
  // pixels.
  result->SetAlphaFormat(afDefined);
  result->SetSize(width, height);
  WriteBitmapPixels(result->Handle(), width, height, pixels.data());
  return result;
}

// The bitmap as the list takes it: a 32-bit one as it is, any other converted.
template <class FUse>
auto WithListBitmap(TBitmap* ABitmap, FUse&& AUse) {
  // A null or empty bitmap is passed on too, which leaves it to Add or Replace to deal with.
  if (!ABitmap || ABitmap->Empty() || ABitmap->PixelFormat() == pf32bit) return AUse(ABitmap);
  // The copy lives until AUse returns, so AUse must not keep the pointer.
  TOwned<TBitmap> converted = ToListBitmap(ABitmap);
  return AUse(converted.get());
}

}  // namespace

// ==== TZRLImageList ====

void TZRLImageList::PublishProperties(TClassPublisher<TZRLImageList>& P) {
  // The defaults have to match what AfterConstruction sets: a property at its default is left out
  // when stored, and a loaded list then relies on the constructed value.
  P.Property(u"ColorDepth", &TZRLImageList::ColorDepth, &TZRLImageList::SetColorDepth).Default(cd32Bit);
  P.Property(u"Masked", &TZRLImageList::Masked, &TZRLImageList::SetMasked).Default(false);
  P.Property(u"SourceDPI", &TZRLImageList::SourceDPI, &TZRLImageList::SetSourceDPI).Default(96);
  // Not stored, because setting it writes SourceDPI: loading it after a SourceDPI of 144 would put
  // that back to 96.
  P.Property(u"Scalable", &TZRLImageList::Scalable, &TZRLImageList::SetScalable).Stored(false);
}

TZRLImageList::TZRLImageList(TComponent* AOwner) : TImageList(AOwner) {}

void TZRLImageList::AfterConstruction() {
  inherited::AfterConstruction();
  SetColorDepth(cd32Bit);
  SetMasked(false);
}

void TZRLImageList::SetSourceDPI(int32_t AValue) {
  // 0 is let through unclamped, as it marks a list that does not scale. Clamping before the
  // comparison means a value that clamps to the current one causes no Change.
  if (AValue != 0) AValue = zrClampDPI(AValue);
  if (FSourceDPI == AValue) return;
  FSourceDPI = AValue;
  Change();
}

void TZRLImageList::SetScalable(bool AValue) { SetSourceDPI(AValue ? 96 : 0); }

int32_t TZRLImageList::AddBitmap(TBitmap* ABitmap) {
  return WithListBitmap(ABitmap, [this](TBitmap* ABitmap32) { return Add(ABitmap32); });
}

void TZRLImageList::ReplaceBitmap(int32_t AIndex, TBitmap* ABitmap) {
  WithListBitmap(ABitmap, [this, AIndex](TBitmap* ABitmap32) { Replace(AIndex, ABitmap32); });
}

int32_t TZRLImageList::AddImage(TZRLSkinImage* AImage) {
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  AImage->SaveToBitmap(bitmap.get());
  return AddBitmap(bitmap.get());
}

int32_t TZRLImageList::AddIconFromResource(HINST AInstance, std::u16string_view AName) {
  TOwned<TZRLImage> icon;
  try {
    icon = MakeOwned<TZRLImage>(AInstance, AName, RT_PNG);
  } catch (const Exception&) {
    return -1;  // no such icon, or no picture: the list has nothing to show for it
  }
  if (icon->Empty()) return -1;
  // Width and height are fitted separately, so a picture of other proportions is stretched to the
  // list's size.
  if (icon->Width() != Width() || icon->Height() != Height()) icon->Resize(Width(), Height());
  // The alpha is already in the pixels, so AddBitmap's magenta conversion is not needed.
  TOwned<TZRLBitmap> bitmap = icon->ToBitmap(afPremultiplied);
  return Add(bitmap.get());
}

void TZRLImageList::LoadFromBitmap(TBitmap* ABitmap) {
  // Emptied before the test, so a null or empty bitmap leaves an empty list.
  Clear();
  if (ABitmap && !ABitmap->Empty()) AddBitmap(ABitmap);
}

void TZRLImageList::LoadFromResource(HINST AInstance, std::u16string_view AName) {
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  // Loaded before the list is cleared: if this throws, the old pictures are still there. The other
  // loading methods keep the same order.
  bitmap->LoadFromResourceName(AInstance, AName);
  LoadFromBitmap(bitmap.get());
}

void TZRLImageList::LoadFromResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType) {
  TOwned<TZRLImage> image = MakeOwned<TZRLImage>(AInstance, AName, AType);
  TOwned<TZRLBitmap> bitmap = image->ToBitmap(afPremultiplied);
  LoadFromBitmap(bitmap.get());
}

void TZRLImageList::LoadFromStream(TStream* AStream) {
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  bitmap->LoadFromStream(AStream);
  LoadFromBitmap(bitmap.get());
}

UnicodeString TZRLImageList::DisplayName() const { return Name().empty() ? ClassName() : Name(); }

void TZRLImageList::WriteData(TStream* AStream) const {
  // Written to memory first, because the header gives both lengths ahead of the data.
  TOwned<TMemoryStream> data = MakeOwned<TMemoryStream>();
  inherited::WriteData(data.get());
  const std::vector<uint8_t> packed =
      ZCompress(data->Memory(), static_cast<size_t>(data->Size()), kCompressionLevel);
  // Tested before the first byte goes to AStream, so a refused list leaves the stream untouched.
  // ReadData refuses longer data by the same limit.
  if (data->Size() > int64_t{kMaxDataSize})
    throw EWriteError(u"The image list " + DisplayName() + u" holds more pictures than can be stored");
  AStream->WriteBuffer(kSignature, sizeof kSignature);
  // The unpacked length comes first, then the packed one; ReadData reads them in this order.
  AStream->WriteLittleEndian(static_cast<uint32_t>(data->Size()));
  AStream->WriteLittleEndian(static_cast<uint32_t>(packed.size()));
  AStream->WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
}

void TZRLImageList::ReadData(TStream* AStream) {
  const int64_t start = AStream->Position();
  const int64_t available = AStream->Size() - start;
  char signature[sizeof kSignature] = {};
  // With fewer than 12 bytes left the signature stays zero, and the data is read as stored without
  // a header.
  if (available >= kHeaderSize) AStream->ReadBuffer(signature, sizeof signature);
  if (std::memcmp(signature, kSignature, sizeof kSignature) != 0) {
    // Stored without the envelope: the list's own data.
    AStream->SetPosition(start);
    ReadListData(AStream);
    return;
  }
  const auto unpackedSize = AStream->ReadLittleEndian<uint32_t>();
  const auto packedSize = AStream->ReadLittleEndian<uint32_t>();
  const UnicodeString refused = u"The packed data of the image list " + DisplayName();
  // Both lengths come from the stream, so they are checked before buffers of those sizes are
  // allocated.
  if (packedSize > available - kHeaderSize)
    throw EReadError(refused + u" is longer than the stream holds");
  // 100 packed bytes can give at most 103200. The product is taken in 64 bits, where it cannot
  // overflow.
  if (unpackedSize > kMaxDataSize || unpackedSize > uint64_t{packedSize} * kMaxInflateRatio)
    throw EReadError(refused + u" gives an impossible unpacked length of " + IntToStr(unpackedSize) + u" bytes");
  std::vector<uint8_t> packed(packedSize);
  AStream->ReadBuffer(packed.data(), packedSize);
  std::vector<uint8_t> unpacked(unpackedSize);
  const TZInflateResult result = ZDecompressInto(packed.data(), packed.size(), unpacked.data(), unpacked.size());
  // The packed data has to reach its end and fill the buffer exactly; a shorter or longer result
  // is refused.
  if (!result.Finished || result.Written != unpackedSize)
    throw EReadError(refused + u" does not unpack to the " + IntToStr(unpackedSize) + u" bytes it gives");
  TReadOnlyMemoryStream data(unpacked.data(), static_cast<int64_t>(unpacked.size()));
  ReadListData(&data);
}

void TZRLImageList::ReadListData(TStream* AStream) {
  try {
    // A read error is raised again as the same type with the list's name in front; exceptions of
    // other types pass through unchanged.
    inherited::ReadData(AStream);
  } catch (const EReadError& error) {
    throw EReadError(u"The image list " + DisplayName() + u" cannot be read: " + error.Message());
  }
}

void TZRLImageList::DoDraw(int32_t AIndex, TCanvas* ACanvas, int32_t X, int32_t Y, bool AEnabled) {
  if (Width() <= 0 || Height() <= 0) return;
  TZRLBitmapLayer layer(Width(), Height());
  if (layer.Empty()) return;
  const std::vector<TRGBQuad>& image = ImagePixels(AIndex);
  TRGBQuad* target = layer.Colors();
  // Lists that keep alpha copy their pixels unchanged; the others mark transparent pixels by
  // colour first.
  if (KeepsAlpha(ColorDepth())) {
    std::copy(image.begin(), image.end(), target);
  } else {
    // Over magenta, which then becomes transparent again.
    std::transform(image.begin(), image.end(), target,
                   [](const TRGBQuad& Q) { return Q.rgbReserved == 0 ? kMagenta : Q; });
    layer.MakeTransparent(clFuchsia);
  }
  // Comes after the magenta has been made transparent, since changed colours would no longer match
  // it.
  if (!AEnabled) layer.MakeDisabled();
  // The pixels were written straight into memory, so the bitmap is marked as changed before it is
  // drawn from.
  MarkBitmapDirty(layer.Bitmap());
  layer.DrawBlend(ACanvas->Handle(), TPoint(X, Y), 255);
}

// ==== Routines ====

void zrDrawImage(TCanvas* ACanvas, const TRect& R, TCustomImageList* AImages, int32_t AImageIndex, bool AEnabled) {
  if (!AImages || AImageIndex < 0 || !RectVisible(ACanvas->Handle(), R)) return;
  // At the list's own size the image is drawn directly, without a layer in between.
  if (R.Width() == AImages->Width() && R.Height() == AImages->Height()) {
    AImages->Draw(ACanvas, R.Left, R.Top, AImageIndex, AEnabled);
    return;
  }
  // For another size the image is drawn unscaled into a layer of the list's size, which is then
  // stretched into R.
  TZRLBitmapLayer layer(AImages->Width(), AImages->Height());
  if (layer.Empty()) return;
  layer.Reset();
  AImages->Draw(layer.Canvas(), 0, 0, AImageIndex, AEnabled);
  layer.DrawBlend(ACanvas->Handle(), R, 255, true);
}

TSize zrGetImageListSize(TCustomImageList* AImages, int32_t ATargetDPI) {
  if (!AImages) return TSize();
  TSize size(AImages->Width(), AImages->Height());
  // A 16 by 16 list made for 96 DPI gives 24 by 24 at 144. Scalable is asked first because
  // SetScalable(false) leaves a SourceDPI of 0, which cannot be divided by. Other image lists keep
  // their pixel size.
  if (auto* list = Cast<TZRLImageList>(AImages); list && list->Scalable())
    size = TSize(MulDiv(size.cx, ATargetDPI, list->SourceDPI()), MulDiv(size.cy, ATargetDPI, list->SourceDPI()));
  return size;
}

TSize zrGetImageListSize(TCustomImageList* AImages, const TZRLScaleFactor* AScaleFactor) {
  return zrGetImageListSize(AImages, zrGetTargetDPI(AScaleFactor));
}

namespace {
// The two overloads let one template work on plain and weak fields alike.
TCustomImageList* ListOf(TCustomImageList* AField) { return AField; }
TCustomImageList* ListOf(const TZRLWeak<TCustomImageList>& AField) { return AField.get(); }

template <class TField>
void SetImageListField(TCustomImageList* AValue, TField& AField, TChangeLink* AChangeLink,
                       TComponent* ANotifyComponent) {
  // Setting the same list again must not register the link a second time.
  if (AValue == ListOf(AField)) return;
  // A weak field whose list is already gone gives null here, so no freed list is called.
  if (TCustomImageList* old = ListOf(AField)) {
    old->RemoveFreeNotification(ANotifyComponent);
    old->UnRegisterChanges(AChangeLink);
  }
  AField = AValue;
  if (AValue) {
    AValue->RegisterChanges(AChangeLink);
    AValue->FreeNotification(ANotifyComponent);
  }
  // Runs after the field is set, so that handlers see the new list, and also for null, so that
  // they learn the list is gone.
  AChangeLink->Change();
}
}  // namespace

// A plain pointer is not cleared when the list is freed: the notified component has to set the
// field to null itself.
void zrSetImageList(TCustomImageList* AValue, TCustomImageList*& AField, TChangeLink* AChangeLink,
                    TComponent* ANotifyComponent) {
  SetImageListField(AValue, AField, AChangeLink, ANotifyComponent);
}

void zrSetImageList(TCustomImageList* AValue, TZRLWeak<TCustomImageList>& AField, TChangeLink* AChangeLink,
                    TComponent* ANotifyComponent) {
  SetImageListField(AValue, AField, AChangeLink, ANotifyComponent);
}

// Registering lets stored forms find the class by its name, so this has to run before such a form
// is loaded.
void InitializeImageLists() { RegisterClass(TZRLImageList::StaticClass()); }

void FinalizeImageLists() { UnRegisterClass(TZRLImageList::StaticClass()); }
