#pragma once
// TZRLListenerList: observer interfaces, called back under a lock.

#include <cstdint>
#include <functional>
#include <type_traits>

#include "Platform/Classes/CalloutList.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Guid.h"
#include "Platform/System/Interfaces.h"
#include "ZRL/Base/ZRL.Threading.h"

// Observer interfaces, called back under a lock and typed by the interface each caller wants.
// Listeners may add and remove listeners (also themselves) from inside a callback on the same thread.
template <class T>
using TZRLListenerListEnumProc = std::function<void(T* AListener)>;

class TZRLListenerList : public TObject {
  ZRL_CLASS(TZRLListenerList, TObject)

 public:
  explicit TZRLListenerList(int32_t AInitialCapacity = 0);
  // Fires no OnChange; the listeners are released.
  ~TZRLListenerList() override;

  // Appends AListener, also when it is already there (it is then called twice).
  void Add(const IRef<IInterface>& AListener);
  // Removes the first occurrence of AListener; OnChange fires when there was one.
  void Remove(IInterface* AListener);
  // As Remove; nothing when AList is nullptr, so owners may call it on a list they already freed.
  static void Remove(TZRLListenerList* AList, IInterface* AListener) {
    if (AList) AList->Remove(AListener);
  }
  // Releases every listener; OnChange fires once when there were any.
  void Clear();
  // True when some listener answers AIID.
  bool Contains(const TGUID& AIID);

  // Calls AProc for every listener.
  void Enum(const TZRLListenerListEnumProc<IInterface>& AProc) { Enum<IInterface>(AProc); }
  // Calls AProc for every listener that answers T, with that interface. The lock is held throughout.
  // Every listener that is in the list when its turn comes is called once, whatever callbacks add or
  // remove meanwhile (also in nested runs); one added during the run is called in the same run.
  template <class T>
  void Enum(const TZRLListenerListEnumProc<T>& AProc);

  // Without the lock.
  int32_t Count() const noexcept { return FData.Count(); }
  // For callers that group several operations.
  TZRLCriticalSection& Lock() noexcept { return FLock; }
  const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(const TNotifyEvent& AValue) { FOnChange = AValue; }

 private:
  TZRLCriticalSection FLock;
  TCalloutList<IRef<IInterface>, caCalledInSameWalk> FData;
  TNotifyEvent FOnChange;
};

template <class T>
void TZRLListenerList::Enum(const TZRLListenerListEnumProc<T>& AProc) {
  TZRLCriticalSectionGuard guard(FLock);
  FData.Walk([&](const IRef<IInterface>& AListener) {
    if constexpr (std::is_same_v<T, IInterface>) {
      AProc(AListener.get());
    } else if (const IRef<T> typed = Supports<T>(AListener)) {
      AProc(typed.get());
    }
  });
}
