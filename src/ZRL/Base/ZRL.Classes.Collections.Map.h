#pragma once
// TZRLMap<K,V>, a one-to-one map both ways, and TZRLClassMap<T>, values by class.

#include <utility>

#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"
#include "ZRL/Base/ZRL.Classes.h"

// A one-to-one map that finds the value of a key and the key of a value. The ownerships apply to
// the key-to-value direction.
template <class K, class V>
class TZRLMap : public TZRLUnknownObject {
 public:
  using inherited = TZRLUnknownObject;
  ZRL_TEMPLATE_CLASS(TZRLMap)

 public:
  TZRLMap(IRef<IEqualityComparer<K>> AComparerKey, IRef<IEqualityComparer<V>> AComparerValue,
          TDictionaryOwnerships AOwnerships = {}, int32_t ACapacity = 0)
      : FKeyToValue(MakeOwned<TZRLDictionary<K, V>>(AOwnerships, ACapacity, std::move(AComparerKey))),
        FValueToKey(MakeOwned<TZRLDictionary<V, K>>(ACapacity, std::move(AComparerValue))) {}
  explicit TZRLMap(int32_t ACapacity, TDictionaryOwnerships AOwnerships = {})
      : TZRLMap(nullptr, nullptr, AOwnerships, ACapacity) {}
  explicit TZRLMap(TDictionaryOwnerships AOwnerships = {}) : TZRLMap(nullptr, nullptr, AOwnerships, 0) {}

  void BeforeDestruction() override {
    Clear();
    inherited::BeforeDestruction();
  }

  // Maps both ways. When the key or the value is already mapped ("Duplicates not allowed"), the map
  // is left as it was.
  void Add(const K& AKey, const V& AValue) {
    FKeyToValue->Add(AKey, AValue);
    try {
      FValueToKey->Add(AValue, AKey);
    } catch (...) {
      TPair<K, V> undone;
      FKeyToValue->TryExtractPair(AKey, undone);
      throw;
    }
  }

  // Exception "This value was not found in map" when absent.
  V GetValue(const K& AKey) const {
    V value{};
    if (!TryGetValue(AKey, value)) ZRLCollectionsDetail::RaiseException(u"This value was not found in map");
    return value;
  }
  K GetKey(const V& AValue) const {
    K key{};
    if (!TryGetKey(AValue, key)) ZRLCollectionsDetail::RaiseException(u"This value was not found in map");
    return key;
  }
  bool TryGetValue(const K& AKey, V& AValue) const { return FKeyToValue->TryGetValue(AKey, AValue); }
  bool TryGetKey(const V& AValue, K& AKey) const { return FValueToKey->TryGetValue(AValue, AKey); }

  // Removes the pair from both directions; the key and the value are reported cnRemoved (and freed
  // when owned) once the map is consistent.
  void DeleteByKey(const K& AKey) {
    TPair<K, V> pair;
    if (!FKeyToValue->TryExtractPair(AKey, pair)) return;
    FValueToKey->Remove(pair.Value);
    ReportRemoved(pair);
  }
  // The mirror image of DeleteByKey: the pair is looked up by its value.
  void DeleteByValue(const V& AValue) {
    TPair<V, K> mirrored;
    if (!FValueToKey->TryExtractPair(AValue, mirrored)) return;
    TPair<K, V> pair;
    if (!FKeyToValue->TryExtractPair(mirrored.Value, pair)) return;
    ReportRemoved(pair);
  }

  void Clear() {
    FKeyToValue->Clear(false);
    FValueToKey->Clear(false);
  }
  void Enum(const TZRLPairEnum<K, V>& AProc) const { FKeyToValue->Enum(AProc); }
  int32_t Count() const noexcept { return FKeyToValue->Count(); }

 private:
  void ReportRemoved(const TPair<K, V>& APair) {
    FKeyToValue->KeyNotify(APair.Key, cnRemoved);
    FKeyToValue->ValueNotify(APair.Value, cnRemoved);
  }

  TOwned<TZRLDictionary<K, V>> FKeyToValue;
  TOwned<TZRLDictionary<V, K>> FValueToKey;
};

class TZRLStringsMap : public TZRLMap<UnicodeString, UnicodeString> {
  ZRL_CLASS(TZRLStringsMap, TZRLMap)

 public:
  using TZRLMap<UnicodeString, UnicodeString>::TZRLMap;
};

// Values by class: a value registered for a class also serves its descendants that have none.
template <class T>
class TZRLClassMap : public TZRLUnknownObject {
 public:
  using inherited = TZRLUnknownObject;
  ZRL_TEMPLATE_CLASS(TZRLClassMap)

 public:
  TZRLClassMap() : FData(MakeOwned<TZRLDictionary<TClass, T>>()) {}

  void Add(TClass AClass, const T& AValue) { FData->Add(AClass, AValue); }
  void AddOrSetValue(TClass AClass, const T& AValue) { FData->AddOrSetValue(AClass, AValue); }
  void Remove(TClass AClass) { FData->Remove(AClass); }

  // The value of AClass or of its nearest ancestor that has one.
  bool TryGetValue(TClass AClass, T& AValue) const {
    for (TClass c = AClass; c; c = c->Parent)
      if (FData->TryGetValue(c, AValue)) return true;
    AValue = T{};
    return false;
  }
  bool TryGetValue(const TObject* AObject, T& AValue) const {
    if (!AObject) {
      AValue = T{};
      return false;
    }
    return TryGetValue(AObject->ClassType(), AValue);
  }
  // Exception "Value for the <class name> class was not found" when neither the class nor an
  // ancestor has a value.
  T GetItem(TClass AClass) const {
    T value{};
    if (!TryGetValue(AClass, value))
      ZRLCollectionsDetail::RaiseException(u"Value for the " + AClass->ClassName() + u" class was not found");
    return value;
  }
  T operator[](TClass AClass) const { return GetItem(AClass); }

 private:
  TOwned<TZRLDictionary<TClass, T>> FData;
};
