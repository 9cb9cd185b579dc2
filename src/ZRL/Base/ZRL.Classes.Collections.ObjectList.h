#pragma once
// TZRLObjectList<T>: a list of objects that can own (free) its items.
//
// Every object list is one list of TObject*, TZRLObjectList<TObject>, compiled once in
// ZRL.Classes.Collections.cpp. TZRLObjectList<T> only adds the casts to and from T*, so a
// new element type costs a few inline functions rather than the whole list again. Reached through
// its base, a typed list accepts any object: use the typed face.

#include <algorithm>
#include <climits>
#include <span>
#include <utility>
#include <vector>

#include "ZRL/Base/ZRL.Classes.Collections.List.h"

// A list of objects that frees the items leaving it with cnRemoved when it owns them (after OnNotify
// has seen them); extracted items go to the caller unfreed.
template <>
class TZRLObjectList<TObject> : public TZRLList<TObject*> {
  ZRL_CLASS(TZRLObjectList, TZRLList<TObject*>)

 public:
  explicit TZRLObjectList(bool AOwnsObjects = true) : TZRLObjectList(nullptr, AOwnsObjects) {}
  explicit TZRLObjectList(IRef<IComparer<TObject*>> AComparer, bool AOwnsObjects = true);
  // Freed without Free (a list held by value): the objects still owned go too, without notifications.
  ~TZRLObjectList() override;

  bool OwnsObjects() const noexcept { return FOwnsObjects; }
  void SetOwnsObjects(bool AValue);

  // Hand the object over to an owning list: once stored it is the list's (also when a handler of
  // cnAdded raises), and when the list cannot take it (an index out of range, no memory) it is freed
  // with AValue. A list that does not own its objects raises EInvalidOperation and frees it.
  using TZRLList<TObject*>::Add;
  using TZRLList<TObject*>::Insert;
  int32_t Add(TOwned<TObject> AValue);
  void Insert(int32_t AIndex, TOwned<TObject> AValue);

 protected:
  void Notify(TObject* const& AItem, TCollectionNotification AAction) override;
  void UpdateNotificationFlag() override;
  // Stores AValue through AStore and releases it from the TOwned once the list holds it.
  template <class F>
  void Adopt(TOwned<TObject>& AValue, F&& AStore);
  // Frees AItem when the list owns it and AAction is cnRemoved.
  void Release(TObject* AItem, TCollectionNotification AAction);

 private:
  bool FOwnsObjects;
};

// Reads a comparer of T* as one of TObject*, for the list underneath a typed face.
template <class T>
class TZRLObjectComparerFace : public TComparer<TObject*> {
 public:
  using inherited = TComparer<TObject*>;
  ZRL_TEMPLATE_CLASS(TZRLObjectComparerFace)

 public:
  explicit TZRLObjectComparerFace(IRef<IComparer<T*>> AComparer) : FComparer(std::move(AComparer)) {}
  int32_t Compare(TObject* const& ALeft, TObject* const& ARight) override {
    return FComparer->Compare(static_cast<T*>(ALeft), static_cast<T*>(ARight));
  }

 private:
  IRef<IComparer<T*>> FComparer;
};

// The typed face: items go in and come out as T*, handlers and overrides of Notify see T*.
template <class T>
  requires(!CountedClass<T>)
class TZRLObjectList : public TZRLObjectList<TObject> {
 public:
  using inherited = TZRLObjectList<TObject>;
  ZRL_TEMPLATE_CLASS(TZRLObjectList)

 public:
  explicit TZRLObjectList(bool AOwnsObjects = true) : inherited(nullptr, AOwnsObjects) {}
  explicit TZRLObjectList(IRef<IComparer<T*>> AComparer, bool AOwnsObjects = true)
      : inherited(AComparer ? Face(std::move(AComparer)) : IRef<IComparer<TObject*>>(), AOwnsObjects) {}

  int32_t Add(T* AValue) { return inherited::Add(AValue); }
  void Insert(int32_t AIndex, T* AValue) { inherited::Insert(AIndex, AValue); }
  // The list takes the object over (see TZRLObjectList<TObject>::Add).
  int32_t Add(TOwned<T> AValue) { return inherited::Add(TOwned<TObject>(std::move(AValue))); }
  void Insert(int32_t AIndex, TOwned<T> AValue) { inherited::Insert(AIndex, TOwned<TObject>(std::move(AValue))); }
  void Insert(int32_t AIndex, std::span<T* const> AValues) {
    Insert(AIndex, AValues, static_cast<int32_t>(std::min<size_t>(AValues.size(), INT32_MAX)));
  }
  void Insert(int32_t AIndex, std::span<T* const> AValues, int32_t AValueCount) {
    if (AValueCount < 0 || static_cast<size_t>(AValueCount) > AValues.size())
      ZRLCollectionsDetail::RaiseArgumentOutOfRange();
    const std::vector<TObject*> objects(AValues.begin(), AValues.begin() + AValueCount);
    inherited::Insert(AIndex, objects);
  }
  void AddRange(const TZRLObjectList& ASource) { inherited::AddRange(ASource); }
  void Assign(const TZRLObjectList& ASource) { inherited::Assign(ASource); }

  T* Extract(T* AValue) { return static_cast<T*>(inherited::Extract(AValue)); }
  int32_t Remove(T* AValue) { return inherited::Remove(AValue); }
  // IndexOf is the shared list's own (virtual): a T* converts to the TObject* it takes.
  bool Contains(T* AValue) const { return inherited::Contains(AValue); }
  bool BinarySearch(T* AValue, int32_t& AIndex) const { return inherited::BinarySearch(AValue, AIndex); }

  void Sort() { inherited::Sort(); }
  void Sort(IRef<IComparer<T*>> AComparer) { inherited::Sort(Face(std::move(AComparer))); }
  void Sort(TZRLListCompareProc<T*> AProc) {
    inherited::Sort(TZRLListCompareProc<TObject*>([Proc = std::move(AProc)](TObject* const& L, TObject* const& R) {
      return Proc(static_cast<T*>(L), static_cast<T*>(R));
    }));
  }

  T* GetItem(int32_t AIndex) const { return static_cast<T*>(inherited::GetItem(AIndex)); }
  T* operator[](int32_t AIndex) const { return GetItem(AIndex); }
  void SetItem(int32_t AIndex, T* AValue) { inherited::SetItem(AIndex, AValue); }
  T* First() const { return GetItem(0); }
  T* Last() const { return GetItem(Count() - 1); }
  void SetLast(T* AValue) { inherited::SetLast(AValue); }

  const TCollectionNotifyEvent<T*>& OnNotify() const noexcept { return FOnNotify; }
  void SetOnNotify(const TCollectionNotifyEvent<T*>& AValue) {
    FOnNotify = AValue;
    UpdateNotificationFlag();
  }

  // for (T* item : list): from index 0, re-reading Count at every step.
  class TIterator {
   public:
    TIterator(const TZRLObjectList* AOwner, int32_t AIndex) : FOwner(AOwner), FIndex(AIndex) {}
    T* operator*() const { return static_cast<T*>(FOwner->List()[static_cast<size_t>(FIndex)]); }
    TIterator& operator++() {
      ++FIndex;
      return *this;
    }
    bool operator==(TSentinel) const { return FIndex >= FOwner->Count(); }

   private:
    const TZRLObjectList* FOwner;
    int32_t FIndex;
  };
  TIterator begin() const { return TIterator(this, 0); }
  TSentinel end() const { return {}; }

 protected:
  // Every notification of the list arrives here with the typed item.
  virtual void Notify(T* const& AItem, TCollectionNotification AAction) {
    if (FOnNotify.Assigned()) FOnNotify(this, AItem, AAction);
    Release(AItem, AAction);
  }
  void UpdateNotificationFlag() override {
    inherited::UpdateNotificationFlag();
    if (FOnNotify.Assigned()) SetNotifications(true);
  }

 private:
  void Notify(TObject* const& AItem, TCollectionNotification AAction) final {
    T* const item = static_cast<T*>(AItem);
    Notify(item, AAction);
  }
  static IRef<IComparer<TObject*>> Face(IRef<IComparer<T*>> AComparer) {
    return MakeCounted<TZRLObjectComparerFace<T>, IComparer<TObject*>>(std::move(AComparer));
  }

  TCollectionNotifyEvent<T*> FOnNotify;
};
