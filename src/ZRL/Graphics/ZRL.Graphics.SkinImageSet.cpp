/*
 * Holds pictures of one element at several DPIs and hands out the closest one that is not too
 * large, coloured on request. A lookup goes through Get; with a colour it passes on to the tinted
 * list, which recolours a copy of the plain item and remembers it under DPI, colour and mode.
 * Items are reference counted and may sit in several sets, so code that would overwrite one first
 * replaces it with an item of its own. List changes run through InsertItem and RemoveItem, which
 * pair listener, reference and cache release. Replacements insert before they remove, so that the
 * set does not run empty on the way.
 */
#include "ZRL/Graphics/ZRL.Graphics.SkinImageSet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "Platform/Classes/Resources.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "ZRL/Base/ZRL.Utils.Stream.h"

ZRL_IMPLEMENT_CLASS(TZRLSkinImageSetItem)
ZRL_IMPLEMENT_CLASS(TZRLSkinImageSetTintedItem)
ZRL_IMPLEMENT_CLASS(TZRLSkinImageSetTintedItemList)
ZRL_IMPLEMENT_CLASS(TZRLSkinImageSet)

namespace {
// The first letter sits in the low byte: the value is 0x49504458, whose bytes read "XDPI" when
// stored little-endian.
constexpr uint32_t ChunkXDPI = 'X' | 'D' << 8 | 'P' << 16 | uint32_t{'I'} << 24;
// Also the DPI of the item that Clear leaves behind and the one a loaded item has until its chunk
// says otherwise.
constexpr int32_t MinDPI = 96;
constexpr int32_t MaxDPI = 480;
// An item that only one holder still uses keeps its pixels compressed.
constexpr bool DormantOnSingleReference = true;

void CheckDPI(int32_t ADPI) {
  if (ADPI < MinDPI || ADPI > MaxDPI) throw Exception(Format(u"The %d dpi is not valid.", {ADPI}));
}

// Up to ACount bytes, fewer only at the end of the stream.
int32_t ReadUpTo(TStream* AStream, uint8_t* ABuffer, int32_t ACount) {
  int32_t got = 0;
  // A stream may return less than asked for before its end, so a short read is continued; only
  // zero or a negative result stops the loop.
  while (got < ACount) {
    const int32_t n = AStream->Read(ABuffer + got, ACount - got);
    if (n <= 0) break;
    got += n;
  }
  return got;
}

// Gives an empty span when there are no bits, so the colour functions then have nothing to walk
// over. The width is widened before the multiplication, which keeps the product out of 32-bit
// arithmetic.
std::span<TRGBQuad> PixelsOf(TZRLSkinImage& AImage) noexcept {
  return {AImage.Bits(), AImage.Bits() ? static_cast<size_t>(AImage.Width()) * AImage.Height() : 0};
}
}  // namespace

// ---- TZRLSkinImageSetItem ----

TZRLSkinImageSetItem::TZRLSkinImageSetItem(int32_t ADPI) : FDPI(ADPI) {}

void TZRLSkinImageSetItem::BeforeDestruction() {
  // Set before the inherited part runs, so that a reference given back during destruction cannot
  // compress a dying item.
  FReleasing = true;
  inherited::BeforeDestruction();
}

// The count is tested after the decrement: an item in two sets goes from 2 to 1 and is compressed,
// then from 1 to 0 and is freed. Taking the first reference therefore compresses nothing.
void TZRLSkinImageSetItem::ReferenceRemove() {
  --FReferenceCount;
  if (FReferenceCount == 1 && !FReleasing && DormantOnSingleReference)
    Dormant();
  else if (FReferenceCount <= 0)
    Free(this);
}

void TZRLSkinImageSetItem::Release() { FReleasing = true; }

// Assign reaches AssignCore, which brings the DPI along with the picture. The clone starts with a
// count of 0 and belongs to the returned owner; cloning a tinted item gives a plain item that no
// cache knows.
TOwned<TZRLSkinImageSetItem> TZRLSkinImageSetItem::Clone() {
  TOwned<TZRLSkinImageSetItem> clone = MakeOwned<TZRLSkinImageSetItem>(FDPI);
  clone->Assign(this);
  return clone;
}

void TZRLSkinImageSetItem::CopyFrom(TPersistent* AObject) {
  const auto update = UpdateGuard(*this);
  // Names the image class on purpose: the override in this class would take over the source's DPI
  // as well.
  TZRLSkinImage::AssignCore(AObject);
}

void TZRLSkinImageSetItem::AssignCore(TPersistent* ASource) {
  inherited::AssignCore(ASource);
  if (const auto* item = Cast<TZRLSkinImageSetItem>(ASource)) FDPI = item->FDPI;
}

void TZRLSkinImageSetItem::ReadChunk(TStream* AStream, uint32_t AChunkID, int32_t AChunkSize) {
  if (AChunkID != ChunkXDPI) return inherited::ReadChunk(AStream, AChunkID, AChunkSize);
  // A chunk too short for the 16-bit value is ignored and the DPI the item was made with stays.
  // Otherwise a stored 72 becomes 96 and 600 becomes 480.
  if (AChunkSize < 2) return;
  // Kept in the range every way into a set keeps, so that an item from a file is like any other.
  FDPI = std::clamp<int32_t>(AStream->ReadLittleEndian<uint16_t>(), MinDPI, MaxDPI);
}

void TZRLSkinImageSetItem::WriteChunks(TStream* AStream, int32_t& AChunkCount) {
  inherited::WriteChunks(AStream, AChunkCount);
  int64_t position = 0;
  // Begin fills in position and End needs it back, so the value must be written between the two
  // calls. The count is raised afterwards, so that the caller's total includes this chunk.
  zrStreamBeginWriteChunk(AStream, ChunkXDPI, position);
  AStream->WriteLittleEndian<uint16_t>(static_cast<uint16_t>(FDPI & 0xFFFF));
  zrStreamEndWriteChunk(AStream, position);
  ++AChunkCount;
}

bool TZRLSkinImageSetItem::Equals(const TObject* AObj) const {
  // The cast is reached only when the inherited comparison has succeeded, and relies on it to turn
  // away null and other types.
  return inherited::Equals(AObj) && static_cast<const TZRLSkinImageSetItem*>(AObj)->FDPI == FDPI;
}

UnicodeString TZRLSkinImageSetItem::ToString() const {
  // 96 dpi counts as 100 %, so 120 dpi gives 100 * 120 / 96 = 125 %.
  return Format(u"%d%% / %d dpi - %dx%d", {MulDiv(100, FDPI, 96), FDPI, Width(), Height()});
}

// ---- TZRLSkinImageSetTintedItem ----

TZRLSkinImageSetTintedItem::TZRLSkinImageSetTintedItem(TZRLSkinImageSetItem* ASource, TAlphaColor AColor,
                                                       TZRLSkinImageColorationMode AMode)
    : TZRLSkinImageSetItem(ASource->DPI()), FColor(AColor), FMode(AMode) {
  // The order matters: the copy may arrive compressed, so it is unpacked and brought to
  // unpremultiplied form before PixelsOf takes its span from the bits. The source itself is not
  // recoloured.
  Assign(ASource);
  CheckUnpacked();
  CheckBitsState(ibsUnpremultiplied);
  const TRGBQuad quad = TAlphaColorHelper::ToQuad(AColor);
  switch (AMode) {
    case cmTint: TZRLColors::Tint(PixelsOf(*this), quad); break;
    case cmHue: {
      uint8_t h = 0, s = 0, l = 0;
      TZRLColors::RGBtoHSLi(quad.rgbRed, quad.rgbGreen, quad.rgbBlue, h, s, l);
      // The saturation arrives as 0..255 and is passed on as a percentage: 102 becomes 100 * 102 /
      // 255 = 40. The lightness of the colour is not used.
      TZRLColors::ChangeHue(PixelsOf(*this), h, static_cast<uint8_t>(MulDiv(100, s, 255)));
      break;
    }
    case cmColor: TZRLColors::ChangeColor(PixelsOf(*this), quad); break;
  }
  Changed();
}

void TZRLSkinImageSetTintedItem::BeforeDestruction() {
  // The cache holds a bare pointer, which would dangle if a variant freed by its last holder
  // stayed listed. After Release the link is null and there is nothing to take back.
  if (FCollection) FCollection->Unregister(this);
  FCollection = nullptr;
  inherited::BeforeDestruction();
}

void TZRLSkinImageSetTintedItem::Release() {
  // Only the link is cut here, without Unregister, because the list has already emptied itself
  // when it calls this.
  FCollection = nullptr;
  inherited::Release();
}

// ---- TZRLSkinImageSetTintedItemList ----

TZRLSkinImageSetTintedItemList::~TZRLSkinImageSetTintedItemList() {
  // Normally emptied by BeforeDestruction; whatever is left forgets this list.
  for (TZRLSkinImageSetTintedItem* item : FList) item->FCollection = nullptr;
}

void TZRLSkinImageSetTintedItemList::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { Release(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLSkinImageSetItem* TZRLSkinImageSetTintedItemList::Find(int32_t ADPI, TAlphaColor AColor,
                                                           TZRLSkinImageColorationMode AMode) const noexcept {
  for (TZRLSkinImageSetTintedItem* item : FList)
    if (item->DPI() == ADPI && item->FColor == AColor && item->FMode == AMode) return item;
  return nullptr;
}

// Two lookups come before a new variant. With items at 96 and 144, a request for 120 finds no
// variant of 120; Get serves it from the 96 item, so the second lookup asks for 96. Requests for
// 100 and 120 thus share one variant, registered under 96. The source is used without a null
// check, which relies on the set holding at least one item.
TZRLSkinImageSetItem* TZRLSkinImageSetTintedItemList::GetOrCreate(int32_t ADPI, TAlphaColor AColor,
                                                                  TZRLSkinImageColorationMode AMode) {
  if (TZRLSkinImageSetItem* found = Find(ADPI, AColor, AMode)) return found;
  TZRLSkinImageSetItem* source = FOwner->Get(ADPI);
  if (source->DPI() != ADPI)
    if (TZRLSkinImageSetItem* found = Find(source->DPI(), AColor, AMode)) return found;
  // Room is made before the pixels are recoloured, so the push_back below cannot fail on memory.
  FList.reserve(FList.size() + 1);
  TOwned<TZRLSkinImageSetTintedItem> item = MakeOwned<TZRLSkinImageSetTintedItem>(source, AColor, AMode);
  item->FCollection = this;
  FList.push_back(item.get());
  // Ownership leaves the local owner while the count is still 0. From here the variant is freed by
  // its last holder or, if nobody takes a reference, by the list's Release.
  return item.release();
}

TZRLSkinImageSetItem* TZRLSkinImageSetTintedItemList::GetOrCreate(int32_t ADPI, TZRLColorSchema AColorScheme) {
  uint8_t r = 0, g = 0, b = 0;
  // The intensity is a percentage: 40 becomes 102, and 200 would give 510 and is cut to 255. With
  // a fixed middle lightness of 128 and full alpha, equal hue and intensity lead to the same
  // colour and so to the same cached variant.
  const int32_t saturation = std::clamp(MulDiv(255, AColorScheme.HueIntensity, 100), 0, 255);
  TZRLColors::HSLtoRGBi(AColorScheme.Hue, static_cast<uint8_t>(saturation), 128, r, g, b);
  return GetOrCreate(ADPI, TAlphaColorHelper::FromARGB(255, r, g, b), cmHue);
}

void TZRLSkinImageSetTintedItemList::Release() {
  std::vector<TZRLSkinImageSetTintedItem*> items;
  // The list is emptied first, so anything that reaches it while items are being freed finds no
  // half-released entries. Variants that still have holders live on without a cache.
  items.swap(FList);
  TReleaseErrors errors;
  for (TZRLSkinImageSetTintedItem* item : items) {
    item->Release();
    // Nobody took this one: it would be lost once forgotten.
    if (item->ReferenceCount() <= 0) errors.Run([item] { Free(item); });
  }
  errors.Raise();
}

void TZRLSkinImageSetTintedItemList::Unregister(TZRLSkinImageSetTintedItem* AItem) noexcept {
  std::erase(FList, AItem);
}

// ---- TZRLSkinImageSet ----

TZRLSkinImageSet::TZRLSkinImageSet() : FTintedItems(MakeOwned<TZRLSkinImageSetTintedItemList>(this)) { Clear(); }

// The delegated constructor has already created the 96-DPI item when the handler is stored, so
// that first change is not reported to it.
TZRLSkinImageSet::TZRLSkinImageSet(const TNotifyEvent& AChangeEvent) : TZRLSkinImageSet() { FOnChange = AChangeEvent; }

TZRLSkinImageSet::~TZRLSkinImageSet() = default;

void TZRLSkinImageSet::BeforeDestruction() {
  // The handler goes first, so that removing the items does not call back to an owner about a set
  // being destroyed. The tinted list must still exist for RemoveAll, since RemoveItem releases it
  // each time.
  FOnChange = {};
  TReleaseErrors errors;
  errors.Run([this] { FTintedItems->Release(); });
  errors.Run([this] { RemoveAll(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLSkinImageSetItem* TZRLSkinImageSet::Items(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EArgumentOutOfRangeException(u"Argument out of range");
  return FItems[static_cast<size_t>(AIndex)];
}

void TZRLSkinImageSet::SetItems(int32_t AIndex, TZRLSkinImageSetItem* AValue) {
  if (AIndex < 0 || AIndex >= Count() || !AValue) throw EArgumentOutOfRangeException(u"Argument out of range");
  if (FItems[static_cast<size_t>(AIndex)] == AValue) return;
  const auto update = UpdateGuard(*this);
  // Inserting pushes the old item to AIndex + 1, where it is then removed. The position is kept
  // whatever the DPI of AValue, so the ordering rests with the caller.
  InsertItem(AIndex, AValue);
  RemoveItem(AIndex + 1);
}

void TZRLSkinImageSet::InsertItem(int32_t AIndex, TZRLSkinImageSetItem* AItem) {
  const TNotifyEvent listener = MethodOf<&TZRLSkinImageSet::ItemChanged>(this);
  // The listener is added before the list grows and withdrawn if that fails, so a failed insertion
  // leaves no trace on the item. The reference is counted only once the item is in the list; until
  // then the caller's owner remains responsible for it.
  AItem->ListenerAdd(listener);
  try {
    FItems.insert(FItems.begin() + AIndex, AItem);
  } catch (...) {
    AItem->ListenerRemove(listener);
    throw;
  }
  AItem->ReferenceAdd();
  // Variants made before may stand for a picture this one replaces.
  FTintedItems->Release();
  Changed(TZRLPersistentChanges{apcStruct});
}

void TZRLSkinImageSet::RemoveItem(int32_t AIndex) {
  TZRLSkinImageSetItem* item = FItems[static_cast<size_t>(AIndex)];
  FItems.erase(FItems.begin() + AIndex);
  // Marked as leaving first, or the drop to one holder would compress it. The listener must go
  // before the reference, because ReferenceRemove may free the item.
  item->Release();
  item->ListenerRemove(MethodOf<&TZRLSkinImageSet::ItemChanged>(this));
  item->ReferenceRemove();
  FTintedItems->Release();
  Changed(TZRLPersistentChanges{apcStruct});
}

// Leaves the set without items, so a caller must refill it at once or be destroying it. Working
// from the back spares shifting the rest.
void TZRLSkinImageSet::RemoveAll() {
  while (!FItems.empty()) RemoveItem(Count() - 1);
}

// The place after the last item with a smaller DPI. With 96, 144 and 192 in the list, 144 gives 1,
// in front of its equal, and 480 gives 3.
int32_t TZRLSkinImageSet::InsertionIndex(int32_t ADPI) const noexcept {
  int32_t index = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->DPI() < ADPI) index = i + 1;
  return index;
}

// Unlike MakeUnique this copies no pixels: the fresh item gets the parameters alone, which suits
// Clear, since it drops the picture anyway. An item held by this set alone is returned as it is.
TZRLSkinImageSetItem* TZRLSkinImageSet::UniqueAt(int32_t AIndex) {
  TZRLSkinImageSetItem* item = FItems[static_cast<size_t>(AIndex)];
  if (item->ReferenceCount() <= 1) return item;
  TOwned<TZRLSkinImageSetItem> fresh = MakeOwned<TZRLSkinImageSetItem>(item->DPI());
  fresh->AssignParams(item);
  InsertItem(AIndex, fresh.get());
  TZRLSkinImageSetItem* result = fresh.release();
  RemoveItem(AIndex + 1);
  return result;
}

void TZRLSkinImageSet::ItemChanged(TObject* /*ASender*/) {
  // Variants are coloured copies, so they no longer match once the pixels of an item change.
  FTintedItems->Release();
  Changed(TZRLPersistentChanges{apcStruct});
}

void TZRLSkinImageSet::Add(TOwned<TZRLSkinImageSetItem> AImage) {
  if (!AImage) throw EArgumentNilException(u"Argument must not be nil");
  const auto update = UpdateGuard(*this);
  const int32_t dpi = AImage->DPI();
  // Get returns the nearest item, not necessarily an equal one, hence the DPI comparison below. It
  // returns null when an import has just emptied the set.
  const TZRLSkinImageSetItem* existing = Get(dpi);
  // The new item goes in before the one it replaces, so the set never lacks an item of its DPI.
  const int32_t index = InsertionIndex(dpi);
  InsertItem(index, AImage.get());
  AImage.release();
  if (existing && existing->DPI() == dpi) {
    // Searched for again because the insertion has shifted the positions.
    const auto at = std::find(FItems.begin(), FItems.end(), existing);
    RemoveItem(static_cast<int32_t>(at - FItems.begin()));
  }
}

void TZRLSkinImageSet::Add(TBitmap* AImage, int32_t ADPI) {
  CheckDPI(ADPI);
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(ADPI);
  item->LoadFromBitmap(AImage);
  Add(std::move(item));
}

// The set places the item by the DPI it has after loading: a stream whose chunk says 144 joins as
// 144 even when ADPI is 96.
void TZRLSkinImageSet::Add(TStream* AStream, int32_t ADPI) {
  CheckDPI(ADPI);
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(ADPI);
  item->LoadFromStream(AStream);
  Add(std::move(item));
}

TZRLSkinImageSetItem* TZRLSkinImageSet::Add(int32_t ADPI) {
  CheckDPI(ADPI);
  if (Find(ADPI)) throw Exception(Format(u"Image for %d dpi is already exists.", {ADPI}));
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(ADPI);
  // The set's reference is counted here, so the pointer returned below is borrowed and lasts as
  // long as the set or another holder keeps the item.
  InsertItem(InsertionIndex(ADPI), item.get());
  return item.release();
}

void TZRLSkinImageSet::Clear() {
  const auto update = UpdateGuard(*this);
  FTintedItems->Release();
  // Runs backwards because each removal shifts the items behind it. From 96, 144 and 192 only 96
  // is left; a set without a 96 item ends up empty and gets a new one below.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (FItems[static_cast<size_t>(i)]->DPI() != MinDPI) RemoveItem(i);
  if (FItems.empty()) {
    Add(MinDPI);
    return;
  }
  // Another holder keeps its picture: the set takes a fresh item instead of emptying a shared one.
  UniqueAt(0)->Clear();
}

TOwned<TZRLSkinImageSet> TZRLSkinImageSet::Clone() const {
  TOwned<TZRLSkinImageSet> clone = MakeOwned<TZRLSkinImageSet>();
  // The cast serves Assign's parameter; DoAssign leaves the source's list as it is, though the
  // shared items gain a reference and a listener. The change handler is not carried over.
  clone->Assign(const_cast<TZRLSkinImageSet*>(this));
  return clone;
}

void TZRLSkinImageSet::Delete(int32_t AIndex) {
  // Tested before the index, so a set with one item raises this error even for an index out of
  // range.
  if (Count() <= 1) throw EInvalidOperation(u"You cannot delete the last image");
  if (AIndex < 0 || AIndex >= Count()) throw EArgumentOutOfRangeException(u"Argument out of range");
  RemoveItem(AIndex);
}

void TZRLSkinImageSet::Dormant() {
  for (TZRLSkinImageSetItem* item : FItems) item->Dormant();
}

bool TZRLSkinImageSet::Equals(const TObject* AObj) const {
  if (!AObj || AObj->ClassType() != ClassType()) return false;
  const auto* other = static_cast<const TZRLSkinImageSet*>(AObj);
  if (other->Count() != Count()) return false;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (!FItems[i]->Equals(other->FItems[i])) return false;
  return true;
}

TZRLSkinImageSetItem* TZRLSkinImageSet::Find(int32_t ADPI) const noexcept {
  for (TZRLSkinImageSetItem* item : FItems)
    if (item->DPI() == ADPI) return item;
  return nullptr;
}

// With 96, 144 and 192, a request for 150 gives 144, since 192 is too large; 300 gives 192, and 80
// falls back to the first item. The 64-bit difference cannot overflow whatever ADPI is passed.
TZRLSkinImageSetItem* TZRLSkinImageSet::Get(int32_t ADPI) const noexcept {
  if (FItems.empty()) return nullptr;
  TZRLSkinImageSetItem* candidate = FItems.front();
  for (TZRLSkinImageSetItem* item : FItems)
    if (item->DPI() <= ADPI && std::abs(int64_t{item->DPI()} - ADPI) < std::abs(int64_t{candidate->DPI()} - ADPI))
      candidate = item;
  return candidate;
}

TZRLSkinImageSetItem* TZRLSkinImageSet::Get(int32_t ADPI, TAlphaColor AColor, TZRLSkinImageColorationMode AMode) {
  if (!TAlphaColorHelper::IsValid(AColor)) return Get(ADPI);
  return FTintedItems->GetOrCreate(ADPI, AColor, AMode);
}

TZRLSkinImageSetItem* TZRLSkinImageSet::Get(int32_t ADPI, TZRLColorSchema AColorScheme) {
  if (!AColorScheme.IsAssigned()) return Get(ADPI);
  return FTintedItems->GetOrCreate(ADPI, AColorScheme);
}

// Matches the state a new set starts in; an empty item at another DPI does not count.
bool TZRLSkinImageSet::IsEmpty() const noexcept {
  return Count() == 1 && FItems.front()->DPI() == MinDPI && FItems.front()->Empty();
}

void TZRLSkinImageSet::MakeUnique() {
  const auto update = UpdateGuard(*this);
  for (int32_t i = 0; i < Count(); ++i) {
    if (FItems[static_cast<size_t>(i)]->ReferenceCount() <= 1) continue;
    TOwned<TZRLSkinImageSetItem> clone = FItems[static_cast<size_t>(i)]->Clone();
    // The clone takes position i and the shared item leaves from i + 1, so the count and the loop
    // index stay valid.
    InsertItem(i, clone.get());
    clone.release();
    RemoveItem(i + 1);
  }
}

void TZRLSkinImageSet::ImportFromImage(TBitmap* AImage, int32_t ADPI) {
  // The picture is read before anything is removed, so a bad DPI or picture leaves the set whole.
  CheckDPI(ADPI);
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(ADPI);
  item->LoadFromBitmap(AImage);
  const auto update = UpdateGuard(*this);
  FTintedItems->Release();
  RemoveAll();
  Add(std::move(item));
}

void TZRLSkinImageSet::ImportFromImageStream(TStream* AStream, int32_t ADPI) {
  CheckDPI(ADPI);
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(ADPI);
  // A DPI chunk in the stream overrides ADPI, which then serves only as the fallback.
  item->LoadFromStream(AStream);
  const auto update = UpdateGuard(*this);
  FTintedItems->Release();
  RemoveAll();
  Add(std::move(item));
}

void TZRLSkinImageSet::ImportFromImageFile(const UnicodeString& AFileName, int32_t ADPI) {
  // Checked here as well, so that a bad DPI raises before the file is opened.
  CheckDPI(ADPI);
  TOwned<TZRLBufferedFileStream> stream = zrStreamOpenForRead(AFileName);
  ImportFromImageStream(stream.get(), ADPI);
}

void TZRLSkinImageSet::LoadFromStream(TStream* AStream) {
  // Read into new items first: a stream that fails half-way leaves the set as it was, and no
  // picture another set shares is loaded over.
  std::vector<TOwned<TZRLSkinImageSetItem>> loaded;
  loaded.push_back(MakeOwned<TZRLSkinImageSetItem>(MinDPI));
  // A stream that does not carry every parameter (the older formats) keeps those of the item it
  // loads over.
  if (TZRLSkinImageSetItem* kept = Find(MinDPI)) loaded.back()->AssignParams(kept);
  for (;;) {
    // Loading must stop right behind the item's own data, because the next four bytes are taken as
    // the separator.
    loaded.back()->LoadFromStream(AStream);
    uint8_t tag[4];
    const int32_t got = ReadUpTo(AStream, tag, 4);
    if (got == 4 && std::memcmp(tag, "NEXT", 4) == 0) {
      loaded.push_back(MakeOwned<TZRLSkinImageSetItem>(MinDPI));
      continue;
    }
    // What follows the set is left unread.
    if (got > 0) AStream->Seek(-got, soCurrent);
    break;
  }
  const auto update = UpdateGuard(*this);
  FTintedItems->Release();
  // New items are appended and the old ones then leave from the front. With two old and three
  // loaded items the list grows to five, and removing index 0 twice leaves the three in stream
  // order, unsorted.
  const int32_t old = Count();
  for (TOwned<TZRLSkinImageSetItem>& item : loaded) {
    InsertItem(Count(), item.get());
    item.release();
  }
  for (int32_t i = 0; i < old; ++i) RemoveItem(0);
  Changed(TZRLPersistentChanges{apcStruct});
}

void TZRLSkinImageSet::LoadFromFile(const UnicodeString& AFileName) {
  TOwned<TZRLBufferedFileStream> stream = zrStreamOpenForRead(AFileName);
  LoadFromStream(stream.get());
}

void TZRLSkinImageSet::LoadFromResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType) {
  TOwned<TResourceStream> stream = MakeOwned<TResourceStream>(AInstance, AName, AType);
  LoadFromStream(stream.get());
}

void TZRLSkinImageSet::SaveToStream(TStream* AStream) {
  const auto update = UpdateGuard(*this);
  for (size_t i = 0; i < FItems.size(); ++i) {
    // The tag stands only between items, since its absence is how LoadFromStream finds the end. A
    // set with one item thus writes the same bytes as that item alone.
    if (i > 0) AStream->WriteBuffer("NEXT", 4);
    FItems[i]->SaveToStream(AStream);
  }
}

void TZRLSkinImageSet::SaveToFile(const UnicodeString& AFileName) {
  TOwned<TZRLBufferedFileStream> stream = zrStreamCreateForWrite(AFileName);
  SaveToStream(stream.get());
  // The file replaces the old one when the stream is freed after a complete write; that may fail.
  stream.Free();
}

void TZRLSkinImageSet::DoAssign(TPersistent* ASource) {
  if (const auto* source = Cast<TZRLSkinImageSet>(ASource)) {
    // Shared, not copied: each item gains a reference. The new ones go in before the old ones
    // leave, so an item both sets hold is never let go on the way.
    FTintedItems->Release();
    const int32_t old = Count();
    for (TZRLSkinImageSetItem* item : source->FItems) InsertItem(Count(), item);
    for (int32_t i = 0; i < old; ++i) RemoveItem(0);
    return;
  }
  if (ASource && !Is<TBitmap>(ASource) && !Is<TZRLSkinImage>(ASource)) return inherited::DoAssign(ASource);
  // An item of this very set would go with Clear: it is held until it has been copied.
  TZRLSkinImageSetItem* item = Cast<TZRLSkinImageSetItem>(ASource);
  // Only an item of this set needs holding; any other source, null included, leaves item null.
  if (std::find(FItems.begin(), FItems.end(), item) == FItems.end()) item = nullptr;
  // The extra reference also protects a 96-DPI source: its count is then at least 2, so Clear puts
  // a fresh item in its place instead of wiping it. The scope exit gives the reference back even
  // when copying fails.
  if (item) item->ReferenceAdd();
  const TScopeExit release([item] {
    if (item) item->ReferenceRemove();
  });
  Clear();
  MakeUnique();
  // An item as source brings its own DPI through AssignCore, so the front item may then no longer
  // be at 96.
  FItems.front()->Assign(ASource);
}

void TZRLSkinImageSet::DoChanged(TZRLPersistentChanges /*AChanges*/) {
  // The kind of change is not passed on; the handler learns only which set changed.
  if (FOnChange.Assigned()) FOnChange(this);
}
