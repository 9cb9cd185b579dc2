#pragma once
// Counted interface references and the Supports queries.
//
//   IRef<IFooListener> listener = Supports<IFooListener>(someObject);
//   if (listener) listener->Changed();
//
// An IRef calls _AddRef when it takes an interface and _Release when it lets go; for counted classes
// the last release frees the object. References to uncounted classes are borrowed: debug builds
// count them (see CountsBorrowedReferences), and Free raises while any remain.
//
//   IRef<IFooListener> listener = MakeCounted<TFooListener, IFooListener>(owner);

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "Platform/System/Object.h"

template <class I>
class IRef {
 public:
  IRef() noexcept = default;
  IRef(std::nullptr_t) noexcept {}
  // Takes a reference of its own to AIntf.
  IRef(I* AIntf) noexcept : FIntf(AIntf) {
    if (FIntf) FIntf->_AddRef();
  }
  IRef(const IRef& AOther) noexcept : IRef(AOther.FIntf) {}
  IRef(IRef&& AOther) noexcept : FIntf(std::exchange(AOther.FIntf, nullptr)) {}
  template <class J, class = std::enable_if_t<std::is_convertible_v<J*, I*>>>
  IRef(const IRef<J>& AOther) noexcept : IRef(static_cast<I*>(AOther.get())) {}
  ~IRef() {
    if (!FIntf) return;
    try {
      FIntf->_Release();
    } catch (...) {
      // The last release frees the object, whose CanFree may refuse by raising (the object then
      // stays alive) or whose release may raise; neither may leave a destructor.
      ReportTeardownError();
    }
  }
  IRef& operator=(IRef AOther) noexcept {
    std::swap(FIntf, AOther.FIntf);
    return *this;
  }

  // Wraps a pointer whose reference the caller already holds (as a successful query hands out).
  static IRef Adopt(I* AIntf) noexcept {
    IRef ref;
    ref.FIntf = AIntf;
    return ref;
  }

  I* get() const noexcept { return FIntf; }
  I* operator->() const noexcept { return FIntf; }
  explicit operator bool() const noexcept { return FIntf != nullptr; }
  void reset() noexcept { IRef().swap(*this); }
  void swap(IRef& AOther) noexcept { std::swap(FIntf, AOther.FIntf); }

  friend bool operator==(const IRef& A, const IRef& B) noexcept { return A.FIntf == B.FIntf; }
  friend bool operator==(const IRef& A, std::nullptr_t) noexcept { return A.FIntf == nullptr; }

 private:
  I* FIntf = nullptr;
};

// The crossings between an object and its IInterface, which the class information cannot make (an
// interface is no class): the object's own IInterface, or nullptr when it implements none; and the
// object behind an interface, or nullptr when it is not one of ours.
inline IInterface* ObjectInterface(TObject* AObject) noexcept { return dynamic_cast<IInterface*>(AObject); }
inline TObject* InterfaceObject(IInterface* AIntf) noexcept { return dynamic_cast<TObject*>(AIntf); }

namespace InterfaceDetail {
template <class I>
IRef<I> Query(IInterface* AIntf) {
  void* result = nullptr;
  if (!AIntf || AIntf->QueryInterface(I::IID, &result) != S_OK) return {};
  return IRef<I>::Adopt(static_cast<I*>(result));
}
}  // namespace InterfaceDetail

// Asks an object or an interface for the interface I; empty when it does not answer it. An object
// that implements IInterface is asked through its QueryInterface (which may answer for others),
// any other object through its class's interface table.
template <class I, class T>
IRef<I> Supports(T* AInstance) {
  if (!AInstance) return {};
  if constexpr (std::is_base_of_v<TObject, T>) {
    if constexpr (std::is_base_of_v<IInterface, T>) {
      return InterfaceDetail::Query<I>(static_cast<IInterface*>(AInstance));
    } else {
      if (IInterface* unknown = ObjectInterface(AInstance))
        return InterfaceDetail::Query<I>(unknown);
      void* result = nullptr;
      if (!static_cast<TObject*>(AInstance)->GetInterface(I::IID, &result)) return {};
      return IRef<I>::Adopt(static_cast<I*>(result));
    }
  } else {
    static_assert(std::is_base_of_v<IInterface, T>, "Supports needs an object or an interface");
    return InterfaceDetail::Query<I>(static_cast<IInterface*>(AInstance));
  }
}

template <class I, class J>
IRef<I> Supports(const IRef<J>& AIntf) {
  return Supports<I>(AIntf.get());
}


// Answers IInterface from the class's interface table; whoever owns such an object frees it, and
// interface references never do. Where CountsBorrowedReferences (the test build and debug builds),
// the references held are counted (never freeing on the count), so that Free can refuse an object
// still referenced; elsewhere nothing is counted.
// Stands between a class and its base:
//   class TZRLUnknownObject : public TNoRefCount<TObject> { ZRL_CLASS(TZRLUnknownObject, TObject) ... };
template <class TBase>
class TNoRefCount : public TBase, public virtual IInterface {
 public:
  using TBase::TBase;
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override {
    return this->GetInterface(AIID, AObj) ? S_OK : E_NOINTERFACE;
  }
  int32_t _AddRef() override {
    if constexpr (CountsBorrowedReferences) ++FBorrowed;
    return -1;
  }
  int32_t _Release() override {
    if constexpr (CountsBorrowedReferences) --FBorrowed;
    return -1;
  }
  int32_t BorrowedReferenceCount() const noexcept override { return FBorrowed.load(); }

 private:
  // Kept in every build, so that the layout does not depend on whether it counts.
  std::atomic<int32_t> FBorrowed{0};
};

// Makes a counted object and answers it as I (the class itself by default), holding the one
// reference the object was made with: it goes with the last IRef. An exception from the
// constructor or AfterConstruction deletes the object.
template <class T, class I = T, class... TArgs>
  requires CountedClass<T> && std::is_convertible_v<T*, I*>
IRef<I> MakeCounted(TArgs&&... AArgs) {
  T* object = ObjectDetail::ConstructObject<T>(std::forward<TArgs>(AArgs)...);
  return IRef<I>::Adopt(static_cast<I*>(object));
}
