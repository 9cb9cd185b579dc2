#pragma once
// Method pointers: an object and one of its member functions, called like a function and compared
// by both (or by the member function alone, SameCode). They carry the events of the program.
//
//   TNotifyEvent OnClick = MethodOf<&TForm::ButtonClick>(form);
//   if (OnClick.Assigned()) OnClick(sender);    // calling an unassigned method is an error
//   OnClick = TNotifyEvent::FromCallable([](TObject*) { ... });   // where nothing compares it
//
// A method is two pointers: the object (or a bound callable's shared state) and a static record of
// the code, so events cost no allocation unless a callable is bound.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

class TObject;

template <class TSignature>
class TMethod;

template <class R, class... TArgs>
class TMethod<R(TArgs...)> {
 public:
  TMethod() noexcept = default;
  TMethod(std::nullptr_t) noexcept {}
  TMethod(const TMethod& AOther) noexcept : FData(AOther.FData), FCode(AOther.FCode) { AddRef(); }
  TMethod(TMethod&& AOther) noexcept : FData(std::exchange(AOther.FData, nullptr)), FCode(std::exchange(AOther.FCode, nullptr)) {}
  TMethod& operator=(const TMethod& AOther) noexcept {
    TMethod copy(AOther);
    Swap(copy);
    return *this;
  }
  TMethod& operator=(TMethod&& AOther) noexcept {
    TMethod moved(std::move(AOther));
    Swap(moved);
    return *this;
  }
  ~TMethod() { Release(); }

  // A member function M of AObject. M may belong to a base class of C.
  template <auto M, class C>
  static TMethod Bind(C* AObject) noexcept {
    using TOwner = typename MemberTraits<decltype(M)>::Owner;
    TMethod method;
    method.FData = const_cast<void*>(static_cast<const void*>(static_cast<TOwner*>(AObject)));
    method.FCode = &MemberCode<M>;
    return method;
  }

  // Any callable. Such a method equals only its own copies, which share the callable.
  template <class F>
  static TMethod FromCallable(F&& ACallable) {
    using TFunctor = std::decay_t<F>;
    TMethod method;
    method.FData = new TCallable<TFunctor>{{1}, TFunctor(std::forward<F>(ACallable))};
    method.FCode = &CallableCode<TFunctor>;
    return method;
  }

  bool Assigned() const noexcept { return FCode != nullptr; }
  explicit operator bool() const noexcept { return Assigned(); }

  R operator()(TArgs... AArgs) const { return FCode->Invoke(FData, std::forward<TArgs>(AArgs)...); }

  // The object the method is called on (the callable's state for FromCallable).
  void* Data() const noexcept { return FData; }
  // Identifies the member function (one address per function; one per type of callable).
  const void* Code() const noexcept { return FCode; }
  // Same member function, whatever the object.
  bool SameCode(const TMethod& AOther) const noexcept {
    return FCode == AOther.FCode && (!IsCallable() || FData == AOther.FData);
  }
  friend bool operator==(const TMethod& A, const TMethod& B) noexcept {
    return A.FCode == B.FCode && A.FData == B.FData;
  }
  friend bool operator==(const TMethod& A, std::nullptr_t) noexcept { return !A.Assigned(); }

 private:
  template <class T>
  struct MemberTraits;
  template <class C, class MR, class... MArgs>
  struct MemberTraits<MR (C::*)(MArgs...)> {
    using Owner = C;
  };
  template <class C, class MR, class... MArgs>
  struct MemberTraits<MR (C::*)(MArgs...) const> {
    using Owner = const C;
  };

  // One record per member function or callable type. Its address identifies the code: functions
  // themselves could be folded together by the linker; variables cannot.
  struct TCode {
    R (*Invoke)(void* AData, TArgs... AArgs);
    void (*Destroy)(void* AData);  // nullptr for member functions: the object is not ours
  };

  struct TCallableBase {
    std::atomic<int32_t> RefCount;
  };
  template <class F>
  struct TCallable : TCallableBase {
    F Functor;
  };

  template <auto M>
  static R InvokeMember(void* AData, TArgs... AArgs) {
    using TOwner = typename MemberTraits<decltype(M)>::Owner;
    return (static_cast<TOwner*>(AData)->*M)(std::forward<TArgs>(AArgs)...);
  }
  template <class F>
  static R InvokeCallable(void* AData, TArgs... AArgs) {
    return static_cast<R>(static_cast<TCallable<F>*>(AData)->Functor(std::forward<TArgs>(AArgs)...));
  }
  template <class F>
  static void DestroyCallable(void* AData) {
    delete static_cast<TCallable<F>*>(AData);
  }

  template <auto M>
  static inline const TCode MemberCode{&InvokeMember<M>, nullptr};
  template <class F>
  static inline const TCode CallableCode{&InvokeCallable<F>, &DestroyCallable<F>};

  bool IsCallable() const noexcept { return FCode && FCode->Destroy; }
  void AddRef() const noexcept {
    if (IsCallable()) static_cast<TCallableBase*>(FData)->RefCount.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() noexcept {
    if (IsCallable() && static_cast<TCallableBase*>(FData)->RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
      FCode->Destroy(FData);
  }
  void Swap(TMethod& AOther) noexcept {
    std::swap(FData, AOther.FData);
    std::swap(FCode, AOther.FCode);
  }

  void* FData = nullptr;
  const TCode* FCode = nullptr;
};

namespace DelegateDetail {
template <class T>
struct Signature;
template <class C, class R, class... TArgs>
struct Signature<R (C::*)(TArgs...)> {
  using Type = R(TArgs...);
};
template <class C, class R, class... TArgs>
struct Signature<R (C::*)(TArgs...) const> {
  using Type = R(TArgs...);
};
}  // namespace DelegateDetail

// MethodOf<&TFoo::Handler>(foo): the method pointer, its type deduced from the member function.
template <auto M, class C>
auto MethodOf(C* AObject) noexcept {
  return TMethod<typename DelegateDetail::Signature<decltype(M)>::Type>::template Bind<M>(AObject);
}

using TNotifyEvent = TMethod<void(TObject* Sender)>;
