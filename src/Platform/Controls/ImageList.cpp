/*
 * Keeps equally sized pictures as arrays of premultiplied 32-bit pixels, cuts them from bitmap
 * strips or icons, draws them and moves them through streams. Add, AddIcon and Replace go through
 * Split, which produces the stored form; DoDraw, GetBitmap and WriteData use that form as it is. A
 * deferred reader can stand in for the pictures, and ReadPending has to run before code relies on
 * the size or the array, since the reader may replace both. Changes end in Change, which reaches
 * the registered links. A link and its list point at each other, so whichever goes first cuts the
 * tie.
 */
#include "Platform/Controls/ImageList.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/Icon.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"

ZRL_IMPLEMENT_ENUM(TColorDepth, u"cdDeviceDependent", u"cd4Bit", u"cd8Bit", u"cd16Bit", u"cd24Bit", u"cd32Bit")
ZRL_IMPLEMENT_CLASS(TChangeLink)
ZRL_IMPLEMENT_CLASS(TCustomImageList)
ZRL_IMPLEMENT_CLASS(TImageList)

namespace {

constexpr char Signature[4] = {'I', 'L', '3', '2'};
// Keeps one picture within 16384 * 16384 * 4 bytes, which is 2^30, so its pixel count still fits
// an int32_t.
constexpr int32_t MaxSide = 16384;

bool KeepsAlpha(TColorDepth ADepth) noexcept { return ADepth == cd32Bit || ADepth == cdDeviceDependent; }

[[noreturn]] void RaiseIndexError(int32_t AIndex) {
  throw EInvalidOperation(u"Invalid image list index " + IntToStr(AIndex));
}

// Grey by luminance at half the opacity: no colour is left in a disabled picture.
TRGBQuad Disabled(const TRGBQuad& APixel) noexcept {
  // The weights add up to 256, so grey never exceeds the brightest channel and the halved pixel
  // stays validly premultiplied. Red 200, green 100, blue 0, alpha 255 gives 30400 >> 8 = 118,
  // stored as 59 with alpha 127.
  const uint32_t grey = (APixel.rgbRed * 77u + APixel.rgbGreen * 150u + APixel.rgbBlue * 29u) >> 8;
  const auto half = static_cast<uint8_t>(grey / 2);
  return TRGBQuad{half, half, half, static_cast<uint8_t>(APixel.rgbReserved / 2)};
}

}  // namespace

// ==== TChangeLink ====

void TChangeLink::BeforeDestruction() {
  if (FSender) FSender->UnRegisterChanges(this);
  inherited::BeforeDestruction();
}

void TChangeLink::Change() {
  if (OnChange.Assigned()) OnChange(FSender);
}

// ==== TCustomImageList ====

void TCustomImageList::PublishProperties(TClassPublisher<TCustomImageList>& P) {
  // The defaults repeat the field initialisers in the class; the two have to change together.
  P.Property(u"ColorDepth", &TCustomImageList::ColorDepth, &TCustomImageList::SetColorDepth)
      .Default(cdDeviceDependent);
  P.Property(u"Height", &TCustomImageList::Height, &TCustomImageList::SetHeight).Default(16);
  P.Property(u"Masked", &TCustomImageList::Masked, &TCustomImageList::SetMasked).Default(true);
  P.Property(u"Width", &TCustomImageList::Width, &TCustomImageList::SetWidth).Default(16);
  P.Event<TNotifyEvent>(u"OnChange");
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() {
  // Covers links still registered when BeforeDestruction has not emptied the list; otherwise they
  // would later call into a dead object.
  for (TChangeLink* link : FClients) link->FSender = nullptr;
}

// UnRegisterChanges removes the link it is given, so taking the last one each time shortens the
// list until the loop ends.
void TCustomImageList::BeforeDestruction() {
  while (FClients.Count() > 0) UnRegisterChanges(FClients.Items(FClients.Count() - 1));
  inherited::BeforeDestruction();
}

void TCustomImageList::SetSize(int32_t AWidth, int32_t AHeight) {
  if (AWidth < 1 || AHeight < 1 || AWidth > MaxSide || AHeight > MaxSide)
    throw EInvalidOperation(u"Invalid image size");
  // Setting the size it already has keeps the pictures and a waiting reader.
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  FImages.clear();
  FPendingRead = nullptr;
  Change();
}

// Affects only pictures split from now on; those already stored keep their pixels.
void TCustomImageList::SetColorDepth(TColorDepth AValue) {
  if (FColorDepth == AValue) return;
  FColorDepth = AValue;
  Change();
}

void TCustomImageList::SetMasked(bool AValue) {
  if (FMasked == AValue) return;
  FMasked = AValue;
  Change();
}

// Works on straight colours in between: undo premultiplication, settle the alpha, multiply again,
// then cut the strip into pictures. A null or empty bitmap gives no pictures.
std::vector<TCustomImageList::TImage> TCustomImageList::Split(TBitmap* AImage) const {
  std::vector<TImage> images;
  if (!AImage || AImage->Empty()) return images;
  const int32_t width = AImage->Width(), height = AImage->Height();
  std::vector<TRGBQuad> strip = ReadBitmapPixels(AImage->Handle(), width, height);
  // Other formats carry no usable alpha, so their fourth byte is ignored and the pixel counts as
  // opaque.
  const bool opaque = AImage->PixelFormat() != pf32bit && AImage->PixelFormat() != pfCustom;
  const bool premultiplied = AImage->AlphaFormat() == afPremultiplied;
  for (TRGBQuad& q : strip) {
    uint32_t a = opaque ? 255 : q.rgbReserved;
    // Alpha 0 would divide by zero and 255 changes nothing. A stored 64 at alpha 128 becomes (64 *
    // 255 + 64) / 128 = 128; the cap catches channels brighter than their alpha.
    if (premultiplied && a != 0 && a != 255)
      for (uint8_t* c : {&q.rgbBlue, &q.rgbGreen, &q.rgbRed})
        *c = static_cast<uint8_t>(std::min<uint32_t>(255, (*c * 255 + a / 2) / a));
    // With Masked, alpha 127 becomes 0 and 128 becomes 255; without it everything becomes 255.
    if (!KeepsAlpha(FColorDepth)) a = FMasked && a < 128 ? 0 : 255;
    q.rgbReserved = static_cast<uint8_t>(a);
    // Rounds to nearest and cannot exceed the alpha, which ReadData insists on. Alpha 0 also
    // blanks the colour.
    for (uint8_t* c : {&q.rgbBlue, &q.rgbGreen, &q.rgbRed}) *c = static_cast<uint8_t>((*c * a + 127) / 255);
  }
  const int32_t rows = std::min(height, FHeight);
  // A strip 40 wide with pictures 16 wide yields those at 0 and 16; the last 8 columns are
  // dropped.
  for (int32_t first = 0; first + FWidth <= width; first += FWidth) {
    // Starts zeroed, so rows the strip does not supply stay transparent.
    TImage image(static_cast<size_t>(FWidth) * FHeight);
    for (int32_t y = 0; y < rows; ++y)
      std::copy_n(strip.begin() + static_cast<ptrdiff_t>(y) * width + first, FWidth,
                  image.begin() + static_cast<ptrdiff_t>(y) * FWidth);
    images.push_back(std::move(image));
  }
  return images;
}

int32_t TCustomImageList::Count() const {
  ReadPending();
  return static_cast<int32_t>(FImages.size());
}

void TCustomImageList::ReadDataLater(std::function<void(TCustomImageList*)> AReader) {
  FPendingRead = std::move(AReader);
}

void TCustomImageList::ReadPending() const {
  if (!FPendingRead) return;
  // Taken out of the field before it runs: the reader may call Count, which would otherwise start
  // it again, and ReadData clears the field, which would destroy the function while it runs. A
  // reader that throws is not tried again.
  const std::function<void(TCustomImageList*)> reader = std::exchange(FPendingRead, nullptr);
  FReadingLater = true;
  // Resets the flag on an exception too; left set, it would silence all later notices.
  const TScopeExit told([this] { FReadingLater = false; });
  // The list is never a constant object: only its pictures' arrival is deferred.
  reader(const_cast<TCustomImageList*>(this));
}

int32_t TCustomImageList::Add(TBitmap* AImage) {
  // Comes before Split, because the reader can change the width and height the strip is cut by,
  // and its ReadData would replace pictures added earlier.
  ReadPending();
  std::vector<TImage> images = Split(AImage);
  if (images.empty()) return -1;
  const int32_t first = Count();
  std::move(images.begin(), images.end(), std::back_inserter(FImages));
  Change();
  return first;
}

int32_t TCustomImageList::AddIcon(TIcon* AIcon) {
  if (!AIcon || AIcon->Empty()) throw EInvalidOperation(u"An empty icon cannot be added to an image list");
  ReadPending();
  // The longer side selects the icon picture: a 16 x 24 list asks for 24.
  const TDecodedImage picture =
      StretchPicture(AIcon->Picture(std::max(FWidth, FHeight), TAlphaRepresentation::Straight), FWidth, FHeight);
  TOwned<TBitmap> bitmap = MakeOwned<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(FWidth, FHeight);
  WriteBitmapPixels(bitmap->Handle(), FWidth, FHeight, reinterpret_cast<const TRGBQuad*>(picture.Bits()));
  bitmap->SetAlphaFormat(afPremultiplied);
  // Going through Add applies the list's colour depth and mask rules to the icon as well.
  return Add(bitmap.get());
}

void TCustomImageList::Replace(int32_t AIndex, TBitmap* AImage) {
  // The check also runs a waiting reader through Count, so Split sees the final size.
  CheckIndex(AIndex);
  std::vector<TImage> images = Split(AImage);
  if (images.empty()) throw EInvalidOperation(u"The picture is narrower than the image list");
  FImages[static_cast<size_t>(AIndex)] = std::move(images.front());
  Change();
}

void TCustomImageList::Delete(int32_t AIndex) {
  CheckIndex(AIndex);
  // Later pictures move down by one index.
  FImages.erase(FImages.begin() + AIndex);
  Change();
}

void TCustomImageList::Clear() {
  // A waiting reader counts as content, so dropping it is announced even though no picture was
  // loaded yet.
  const bool hadPending = std::exchange(FPendingRead, nullptr) != nullptr;
  if (FImages.empty() && !hadPending) return;
  FImages.clear();
  Change();
}

void TCustomImageList::CheckIndex(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseIndexError(AIndex);
}

// The reference holds only until the pictures next change.
const std::vector<TRGBQuad>& TCustomImageList::ImagePixels(int32_t AIndex) const {
  CheckIndex(AIndex);
  return FImages[static_cast<size_t>(AIndex)];
}

void TCustomImageList::Draw(TCanvas* ACanvas, int32_t X, int32_t Y, int32_t AIndex, bool AEnabled) {
  if (!ACanvas || AIndex < 0 || AIndex >= Count()) return;
  DoDraw(AIndex, ACanvas, X, Y, AEnabled);
}

void TCustomImageList::DoDraw(int32_t AIndex, TCanvas* ACanvas, int32_t X, int32_t Y, bool AEnabled) {
  const TImage& image = ImagePixels(AIndex);
  // Top-down rows match the stored order, and 32-bit rows need no padding, so a picture copies in
  // one run.
  const BITMAPINFO info = TopDownBitmapInfo(FWidth, FHeight);
  void* bits = nullptr;
  const TGdiHandle<HBITMAP> bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits));
  if (!bitmap) return;
  auto* pixels = static_cast<TRGBQuad*>(bits);
  if (AEnabled)
    std::copy(image.begin(), image.end(), pixels);
  else
    std::transform(image.begin(), image.end(), pixels, Disabled);
  MarkBitmapDirty(bitmap.Get());
  HDC source = CreateCompatibleDC(nullptr);
  const TScopeExit freeSource([source] { DeleteDC(source); });
  // Locals are destroyed in reverse order: this guard, then the DC, then the bitmap. GDI does not
  // delete a bitmap that is still selected into a DC.
  const TSelectGuard selected(source, bitmap.Get());
  // AC_SRC_ALPHA expects premultiplied colours, which is how the pictures are stored; the constant
  // 255 adds no further fading.
  AlphaBlend(ACanvas->Handle(), X, Y, FWidth, FHeight, source, 0, 0, FWidth, FHeight,
             BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
}

bool TCustomImageList::GetBitmap(int32_t AIndex, TBitmap* AImage) const {
  if (!AImage || AIndex < 0 || AIndex >= Count()) return false;
  AImage->SetPixelFormat(pf32bit);
  AImage->SetAlphaFormat(afPremultiplied);
  AImage->SetSize(FWidth, FHeight);
  WriteBitmapPixels(AImage->Handle(), FWidth, FHeight, FImages[static_cast<size_t>(AIndex)].data());
  AImage->Changed(AImage);
  return true;
}

void TCustomImageList::WriteData(TStream* AStream) const {
  // Has to precede the header: the reader may change the size, and Count would run it only after
  // width and height were written.
  ReadPending();
  AStream->WriteBuffer(Signature, sizeof Signature);
  AStream->WriteLittleEndian<int32_t>(FWidth);
  AStream->WriteLittleEndian<int32_t>(FHeight);
  AStream->WriteLittleEndian<int32_t>(Count());
  for (const TImage& image : FImages)
    AStream->WriteBuffer(image.data(), static_cast<int64_t>(image.size() * sizeof(TRGBQuad)));
}

// Everything is read into locals and checked first; the members are assigned at the end, so an
// exception leaves the list as it was.
void TCustomImageList::ReadData(TStream* AStream) {
  char signature[sizeof Signature];
  AStream->ReadBuffer(signature, sizeof signature);
  if (std::memcmp(signature, Signature, sizeof Signature) != 0)
    throw EReadError(u"The image list data does not begin with its signature");
  const auto width = AStream->ReadLittleEndian<int32_t>();
  const auto height = AStream->ReadLittleEndian<int32_t>();
  const auto count = AStream->ReadLittleEndian<int32_t>();
  if (width < 1 || height < 1 || width > MaxSide || height > MaxSide || count < 0)
    throw EReadError(u"The image list data gives an invalid size");
  // The pixels must all be there before any is read: a made-up count allocates nothing.
  const int64_t imageBytes = int64_t{width} * height * static_cast<int64_t>(sizeof(TRGBQuad));
  const int64_t size = AStream->Size();
  // A stream that reports a negative size gives -1 and is refused, even for zero pictures.
  const int64_t left = size < 0 ? -1 : size - AStream->Position();
  // Two 16 x 16 pictures need 1024 bytes each; with 2000 bytes left, 2000 / 2 = 1000 is too
  // little. The count test avoids dividing by zero.
  if (left < 0 || (count > 0 && imageBytes > left / count))
    throw EReadError(u"The image list data is shorter than its pictures");
  std::vector<TImage> images(static_cast<size_t>(count));
  for (TImage& image : images) {
    image.resize(static_cast<size_t>(width) * height);
    AStream->ReadBuffer(image.data(), imageBytes);
    for (const TRGBQuad& q : image)
      if (q.rgbBlue > q.rgbReserved || q.rgbGreen > q.rgbReserved || q.rgbRed > q.rgbReserved)
        throw EReadError(u"The image list data holds a pixel brighter than its opacity allows");
  }
  FWidth = width;
  FHeight = height;
  FImages = std::move(images);
  FPendingRead = nullptr;
  Change();
}

void TCustomImageList::DefineProperties(TFiler* AFiler) {
  inherited::DefineProperties(AFiler);
  // Count runs a waiting reader here, so deferred pictures are saved too. The lambdas call the
  // virtual methods, so a subclass's format is used.
  AFiler->DefineBinaryProperty(
      u"Bitmap", [this](TStream* AStream) { ReadData(AStream); }, [this](TStream* AStream) { WriteData(AStream); },
      Count() > 0);
}

void TCustomImageList::RegisterChanges(TChangeLink* AValue) {
  if (!AValue || FClients.Contains(AValue)) return;
  // A link belongs to one list at a time, so registering it here takes it from its former list.
  if (AValue->FSender) AValue->FSender->UnRegisterChanges(AValue);
  AValue->FSender = this;
  FClients.Add(AValue);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* AValue) {
  // A link not registered here is left alone, so its tie to another list survives.
  if (!AValue || FClients.Remove(AValue) < 0) return;
  AValue->FSender = nullptr;
}

void TCustomImageList::Change() {
  // Stays silent while ReadPending runs the reader, whose ReadData ends here as well.
  if (FReadingLater) return;
  FClients.Walk([](TChangeLink* ALink) { ALink->Change(); });
  if (OnChange.Assigned()) OnChange(this);
}
