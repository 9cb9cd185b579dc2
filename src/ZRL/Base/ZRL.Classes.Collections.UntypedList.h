#pragma once
// TZRLList<>, TZRLObjectList<>: the older untyped lists over the platform's TList, with a change event
// and an owning mode.

#include <cstdint>

#include "Platform/Classes/List.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Object.h"
#include "ZRL/Base/ZRL.Forward.h"

// The untyped list: the platform's TList with OnChanged after every reported change, exchange and
// ChangePlace. Index errors are TList's EListError.
template <>
class TZRLList<void> : public TList {
  ZRL_CLASS(TZRLList, TList)

 public:
  const TNotifyEvent& OnChanged() const noexcept { return FOnChanged; }
  void SetOnChanged(const TNotifyEvent& AValue) { FOnChanged = AValue; }

  void Exchange(int32_t AIndex1, int32_t AIndex2);
  // Moves the item at AOldIndex to ANewIndex (the items between shift towards AOldIndex) and fires
  // OnChanged, also when both are equal. False, and nothing done, when either index is invalid.
  bool ChangePlace(int32_t AOldIndex, int32_t ANewIndex);
  bool Contains(void* AItem) const { return IndexOf(AItem) >= 0; }
  // Room for ACount more items.
  void EnsureCapacity(int32_t ACount);
  bool IsValid(int32_t AIndex) const noexcept { return AIndex >= 0 && AIndex < Count(); }

 protected:
  void Notify(void* APtr, TListNotification AAction) override;
  void DoChanged() {
    if (FOnChanged.Assigned()) FOnChanged(this);
  }

 private:
  TNotifyEvent FOnChanged;
};

// The untyped object list: frees deleted objects when it owns them, before OnChanged fires.
template <>
class TZRLObjectList<void> : public TZRLList<void> {
  ZRL_CLASS(TZRLObjectList, TZRLList<void>)

 public:
  explicit TZRLObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
  // Freed without Free (a list held by value): the objects still owned go too, without notifications.
  ~TZRLObjectList() override;

  int32_t Add(TObject* AObject) { return TList::Add(AObject); }
  void Insert(int32_t AIndex, TObject* AObject) { TList::Insert(AIndex, AObject); }
  // Counted objects are freed by their last reference, never by an owning list.
  template <CountedClass T>
  int32_t Add(T* AObject) = delete;
  template <CountedClass T>
  void Insert(int32_t AIndex, T* AObject) = delete;
  template <CountedClass T>
  void SetItem(int32_t AIndex, T* AObject) = delete;
  int32_t Remove(TObject* AObject) { return TList::Remove(AObject); }
  // Takes the object out without freeing it; nullptr for an invalid index.
  TObject* Extract(int32_t AIndex);
  TObject* Extract(TObject* AItem) { return Extract(IndexOf(AItem)); }
  TObject* First() const { return GetItem(0); }
  TObject* Last() const { return GetItem(Count() - 1); }
  TObject* GetItem(int32_t AIndex) const { return static_cast<TObject*>(Get(AIndex)); }
  void SetItem(int32_t AIndex, TObject* AObject) { Put(AIndex, AObject); }
  TObject* operator[](int32_t AIndex) const { return GetItem(AIndex); }

  bool OwnsObjects() const noexcept { return FOwnsObjects; }
  void SetOwnsObjects(bool AValue) noexcept { FOwnsObjects = AValue; }

 protected:
  void Notify(void* APtr, TListNotification AAction) override;

 private:
  bool FOwnsObjects;
};
