#pragma once
// TZRLThreadList<T>: a TZRLList<T> behind a read-write lock.

#include <cstdint>
#include <functional>
#include <utility>

#include "Platform/System/SyncObjs.h"
#include "ZRL/Base/ZRL.Classes.Collections.List.h"

// A TZRLList<T> for several threads, behind a read-write lock: exclusive for both by default, or
// many readers and one writer (CreateMultiReadExclusiveWrite).
template <class T>
class TZRLThreadList : public TObject {
 public:
  using inherited = TObject;
  ZRL_TEMPLATE_CLASS(TZRLThreadList)

 public:
  using TEnumProc = std::function<void(const T& AValue)>;

  TZRLThreadList() : TZRLThreadList(MakeCounted<TSimpleRWSync, IReadWriteSync>()) {}
  explicit TZRLThreadList(IRef<IReadWriteSync> ASync) : FList(MakeOwned<TZRLList<T>>()), FLock(std::move(ASync)) {}
  static TOwned<TZRLThreadList> CreateMultiReadExclusiveWrite(int32_t /*AUnused*/) {
    return MakeOwned<TZRLThreadList>(MakeCounted<TMultiReadExclusiveWriteSynchronizer, IReadWriteSync>());
  }

  void Add(const T& AValue) {
    TWriteGuard guard(*this);
    FList->Add(AValue);
  }
  // Removes the first equal item.
  void Remove(const T& AValue) {
    TWriteGuard guard(*this);
    FList->Remove(AValue);
  }
  void Clear() {
    TWriteGuard guard(*this);
    FList->Clear();
  }
  bool Contains(const T& AValue) {
    TReadGuard guard(*this);
    return FList->Contains(AValue);
  }
  // The item at AIndex; False, with AValue untouched, for an invalid index.
  bool Read(int32_t AIndex, T& AValue) {
    TReadGuard guard(*this);
    if (!FList->IsValid(AIndex)) return false;
    AValue = FList->GetItem(AIndex);
    return true;
  }
  // AProc for the items that were there when the enumeration began.
  void Enum(const TEnumProc& AProc) {
    TReadGuard guard(*this);
    const int32_t count = FList->Count();
    for (int32_t i = 0; i < count && i < FList->Count(); ++i) AProc(FList->GetItem(i));
  }
  // Without the lock: may be stale.
  int32_t Count() const noexcept { return FList->Count(); }

  TZRLList<T>* BeginRead() {
    FLock->BeginRead();
    return FList.get();
  }
  void EndRead() { FLock->EndRead(); }
  TZRLList<T>* BeginWrite() {
    FLock->BeginWrite();
    return FList.get();
  }
  void EndWrite() { FLock->EndWrite(); }
  TZRLList<T>* LockList() { return BeginWrite(); }
  void UnlockList() { EndWrite(); }

 private:
  struct TReadGuard {
    explicit TReadGuard(TZRLThreadList& AOwner) : Owner(AOwner) { Owner.BeginRead(); }
    ~TReadGuard() { Owner.EndRead(); }
    TZRLThreadList& Owner;
  };
  struct TWriteGuard {
    explicit TWriteGuard(TZRLThreadList& AOwner) : Owner(AOwner) { Owner.BeginWrite(); }
    ~TWriteGuard() { Owner.EndWrite(); }
    TZRLThreadList& Owner;
  };

  TOwned<TZRLList<T>> FList;
  IRef<IReadWriteSync> FLock;
};
