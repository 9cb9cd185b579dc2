#pragma once
// TZRLValueCacheManager<K,V>: a first-in first-out cache of values.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Platform/System/Delegates.h"
#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"

// A cache of ACapacity values that forgets the oldest one first: reading a value does not keep it
// longer. Every value that leaves the cache (evicted, removed, cleared, or still there when the cache
// is freed) goes through DoRemove and OnRemove.
template <class K, class V>
class TZRLValueCacheManager : public TObject {
 public:
  using inherited = TObject;
  ZRL_TEMPLATE_CLASS(TZRLValueCacheManager)

 public:
  using TRemoveEvent = TMethod<void(TObject* Sender, const V& AValue)>;

  // ACapacity below 1 raises "Argument out of range".
  explicit TZRLValueCacheManager(int32_t ACapacity, IRef<IEqualityComparer<K>> AEqualityComparer = nullptr)
      : FCapacity(ACapacity),
        FComparer(AEqualityComparer ? AEqualityComparer : TEqualityComparer<K>::Default()),
        FData(MakeOwned<TZRLDictionary<K, V>>(ACapacity, std::move(AEqualityComparer))) {
    if (ACapacity < 1) ZRLCollectionsDetail::RaiseArgumentOutOfRange();
    FQueue.resize(static_cast<size_t>(ACapacity));
    FData->SetOnValueNotify(MethodOf<&TZRLValueCacheManager::DataValueNotify>(this));
  }
  ~TZRLValueCacheManager() override {
    FData->SetOnValueNotify(nullptr);  // the overrides of DoRemove are gone by now
  }
  // Reports the remaining values while the overrides of DoRemove can still run.
  void BeforeDestruction() override {
    FData->Clear(false);
    inherited::BeforeDestruction();
  }

  // Evicts the oldest entry when the cache is full, then adds the pair; a key already cached raises
  // "Duplicates not allowed" (after the eviction).
  void Add(const K& AKey, const V& AValue) {
    TPair<K, bool>& entry = FQueue[static_cast<size_t>(FQueueCursor)];
    if (entry.Value) {
      FData->Remove(entry.Key);
      entry = {};
    }
    FData->Add(AKey, AValue);
    entry = {AKey, true};
    FQueueCursor = (FQueueCursor + 1) % FCapacity;
  }
  bool Get(const K& AKey, V& AValue) const { return FData->TryGetValue(AKey, AValue); }
  void Remove(const K& AKey) {
    for (TPair<K, bool>& entry : FQueue) {
      if (!entry.Value || !FComparer->Equals(entry.Key, AKey)) continue;
      FData->Remove(entry.Key);
      entry = {};
      return;
    }
  }
  void Clear() {
    FData->Clear(true);
    std::fill(FQueue.begin(), FQueue.end(), TPair<K, bool>{});
    FQueueCursor = 0;
  }

  int32_t Capacity() const noexcept { return FCapacity; }
  const TRemoveEvent& OnRemove() const noexcept { return FOnRemove; }
  void SetOnRemove(const TRemoveEvent& AValue) { FOnRemove = AValue; }

 protected:
  virtual void DoRemove(const V& AValue) {
    if (FOnRemove.Assigned()) FOnRemove(this, AValue);
  }

 private:
  void DataValueNotify(TObject* /*ASender*/, const V& AValue, TCollectionNotification AAction) {
    if (AAction == cnRemoved) DoRemove(AValue);
  }

  int32_t FCapacity;
  IRef<IEqualityComparer<K>> FComparer;
  TOwned<TZRLDictionary<K, V>> FData;
  std::vector<TPair<K, bool>> FQueue;  // the keys in the order they were added; Value marks a used entry
  int32_t FQueueCursor = 0;
  TRemoveEvent FOnRemove;
};
