#pragma once
// One skin image per DPI, so that an element can carry hand-drawn variants for 100 %, 125 %,
// 150 %, 200 % and so on and hand out the one that fits a target. Items are counted and may be
// shared by several sets (copying a set copies references, not pixels); an item that only one
// holder still uses keeps its pixels compressed. A cache of coloured variants spares recolouring
// pixels on every paint.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

enum TZRLSkinImageColorationMode : uint8_t { cmTint, cmHue, cmColor };

class TZRLSkinImageSet;
class TZRLSkinImageSetTintedItemList;

// A skin image for one DPI. Its holders count themselves with ReferenceAdd and ReferenceRemove;
// the last one to let go frees it. Made with MakeOwned, it belongs to its TOwned until a set takes
// it over.
class TZRLSkinImageSetItem : public TZRLSkinImage {
  ZRL_CLASS(TZRLSkinImageSetItem, TZRLSkinImage)
 public:
  explicit TZRLSkinImageSetItem(int32_t ADPI);
  void BeforeDestruction() override;

  int32_t DPI() const noexcept { return FDPI; }
  int32_t ReferenceCount() const noexcept { return FReferenceCount; }
  bool Releasing() const noexcept { return FReleasing; }
  void ReferenceAdd() noexcept { ++FReferenceCount; }
  // One holder less. With one holder left the pixels are compressed (unless the item is being
  // released); with none the item frees itself, so the caller must not touch it after.
  void ReferenceRemove();
  // Marks the item as leaving: it is not compressed again when its count drops to 1.
  virtual void Release();

  // A new item of the same DPI, pixels (or compressed data) and parameters.
  TOwned<TZRLSkinImageSetItem> Clone();
  // Pixels and parameters of AObject; the DPI stays.
  void CopyFrom(TPersistent* AObject);

  bool Equals(const TObject* AObj) const override;
  // "150% / 144 dpi - 32x32".
  UnicodeString ToString() const override;

 protected:
  // Also takes the DPI of another item.
  void AssignCore(TPersistent* ASource) override;
  // Reads "XDPI"; every other chunk is the image's.
  void ReadChunk(TStream* AStream, uint32_t AChunkID, int32_t AChunkSize) override;
  // The image's chunks, then "XDPI".
  void WriteChunks(TStream* AStream, int32_t& AChunkCount) override;

 private:
  int32_t FDPI;
  int32_t FReferenceCount = 0;
  bool FReleasing = false;
};

// A coloured variant of an item, registered in the cache of the set that made it until that cache
// is released. Its pixels are never compressed.
class TZRLSkinImageSetTintedItem : public TZRLSkinImageSetItem {
  ZRL_CLASS(TZRLSkinImageSetTintedItem, TZRLSkinImageSetItem)
 public:
  // ASource's pixels, parameters and DPI, coloured by AColor in AMode.
  TZRLSkinImageSetTintedItem(TZRLSkinImageSetItem* ASource, TAlphaColor AColor, TZRLSkinImageColorationMode AMode);
  void BeforeDestruction() override;

  TAlphaColor Color() const noexcept { return FColor; }
  TZRLSkinImageColorationMode Mode() const noexcept { return FMode; }

  void Dormant() override {}
  // Forgets the cache.
  void Release() override;

 private:
  friend class TZRLSkinImageSetTintedItemList;
  TZRLSkinImageSetTintedItemList* FCollection = nullptr;
  TAlphaColor FColor;
  TZRLSkinImageColorationMode FMode;
};

// The coloured variants a set has made, found by linear search. The cache holds no reference: a
// variant lives while its users hold references, and one nobody took goes with the cache.
class TZRLSkinImageSetTintedItemList : public TObject {
  ZRL_CLASS(TZRLSkinImageSetTintedItemList, TObject)
 public:
  explicit TZRLSkinImageSetTintedItemList(TZRLSkinImageSet* AOwner) : FOwner(AOwner) {}
  ~TZRLSkinImageSetTintedItemList() override;
  void BeforeDestruction() override;

  // The variant for (DPI, colour, mode); else the one made from the item that serves DPI; else a
  // new one made from that item. Valid until the cache is released, unless a reference is taken.
  TZRLSkinImageSetItem* GetOrCreate(int32_t ADPI, TAlphaColor AColor, TZRLSkinImageColorationMode AMode);
  // The schema's hue at its intensity, in cmHue.
  TZRLSkinImageSetItem* GetOrCreate(int32_t ADPI, TZRLColorSchema AColorScheme);
  // Every variant forgets the cache; the ones without a holder are freed.
  void Release();
  int32_t Count() const noexcept { return static_cast<int32_t>(FList.size()); }

 private:
  friend class TZRLSkinImageSetTintedItem;
  std::vector<TZRLSkinImageSetTintedItem*> FList;
  TZRLSkinImageSet* FOwner;

  TZRLSkinImageSetItem* Find(int32_t ADPI, TAlphaColor AColor, TZRLSkinImageColorationMode AMode) const noexcept;
  void Unregister(TZRLSkinImageSetTintedItem* AItem) noexcept;
};

// Holds at least one item, in ascending DPI order (a stream may bring another order), each DPI
// 96..480 as it enters through the set's operations.
class TZRLSkinImageSet : public TZRLLockablePersistent {
  ZRL_CLASS(TZRLSkinImageSet, TZRLLockablePersistent)
 public:
  // One empty 96-DPI item.
  TZRLSkinImageSet();
  explicit TZRLSkinImageSet(const TNotifyEvent& AChangeEvent);
  ~TZRLSkinImageSet() override;
  void BeforeDestruction() override;

  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  TZRLSkinImageSetItem* Items(int32_t AIndex) const;
  // Replaces the item at AIndex; AValue gains this set's reference.
  void SetItems(int32_t AIndex, TZRLSkinImageSetItem* AValue);
  const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(const TNotifyEvent& AValue) { FOnChange = AValue; }

  // AImage replaces the item of its DPI, or joins in DPI order.
  void Add(TOwned<TZRLSkinImageSetItem> AImage);
  void Add(TBitmap* AImage, int32_t ADPI);
  // An "XDPI" chunk in the stream replaces ADPI.
  void Add(TStream* AStream, int32_t ADPI);
  // A new empty item; "Image for %d dpi is already exists." when there is one.
  TZRLSkinImageSetItem* Add(int32_t ADPI);
  // Back to one 96-DPI item without pixels; that item keeps its parameters.
  void Clear();
  // A set sharing this one's items.
  TOwned<TZRLSkinImageSet> Clone() const;
  // "You cannot delete the last image".
  void Delete(int32_t AIndex);
  void Dormant();
  bool Equals(const TObject* AObj) const override;
  int32_t GetHashCode() const override { return Count(); }
  TZRLSkinImageSetItem* Find(int32_t ADPI) const noexcept;
  // The item with the largest DPI not above ADPI, or the first when every item is larger.
  TZRLSkinImageSetItem* Get(int32_t ADPI) const noexcept;
  // The coloured variant, unless AColor is None or Default.
  TZRLSkinImageSetItem* Get(int32_t ADPI, TAlphaColor AColor, TZRLSkinImageColorationMode AMode);
  // The variant for the schema when it is assigned.
  TZRLSkinImageSetItem* Get(int32_t ADPI, TZRLColorSchema AColorScheme);
  bool IsEmpty() const noexcept;
  // Every item another holder shares is replaced by a copy of its own.
  void MakeUnique();
  TZRLSkinImageSetTintedItemList* TintedItems() const noexcept { return FTintedItems.get(); }

  // The set becomes the one picture at ADPI. A DPI out of range raises before anything changes.
  void ImportFromImage(TBitmap* AImage, int32_t ADPI);
  void ImportFromImageStream(TStream* AStream, int32_t ADPI);
  void ImportFromImageFile(const UnicodeString& AFileName, int32_t ADPI);

  // Each item's stream, "NEXT" between them. Reading leaves the stream right after the set; when
  // it fails, the set keeps what it held.
  void LoadFromStream(TStream* AStream);
  void LoadFromFile(const UnicodeString& AFileName);
  void LoadFromResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType);
  void SaveToStream(TStream* AStream);
  void SaveToFile(const UnicodeString& AFileName);

 protected:
  void DoAssign(TPersistent* ASource) override;
  void DoChanged(TZRLPersistentChanges AChanges) override;

 private:
  std::vector<TZRLSkinImageSetItem*> FItems;
  TOwned<TZRLSkinImageSetTintedItemList> FTintedItems;
  TNotifyEvent FOnChange;

  // The list changes only here, and each change takes or gives back this set's reference.
  void InsertItem(int32_t AIndex, TZRLSkinImageSetItem* AItem);
  void RemoveItem(int32_t AIndex);
  void RemoveAll();
  int32_t InsertionIndex(int32_t ADPI) const noexcept;
  // A fresh item of the same DPI and parameters in place of one another holder shares.
  TZRLSkinImageSetItem* UniqueAt(int32_t AIndex);
  void ItemChanged(TObject* ASender);
};

