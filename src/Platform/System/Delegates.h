#pragma once
// Method pointers: an object and one of its member functions, called like a function and compared
// by both (or by the member function alone, SameCode). They carry the events of the program.
//
//   TNotifyEvent OnClick = MethodOf<&TForm::ButtonClick>(form);
//   if (OnClick.Assigned()) OnClick(sender);    // calling an unassigned method is an error
//   OnClick = TNotifyEvent::FromCallable([](TObject*) { ... });   // where nothing compares it

#include <functional>
#include <memory>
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

  // A member function M of AObject. M may belong to a base class of C.
  template <auto M, class C>
  static TMethod Bind(C* AObject) noexcept {
    using TOwner = typename MemberTraits<decltype(M)>::Owner;
    TMethod method;
    method.FData = const_cast<void*>(static_cast<const void*>(static_cast<TOwner*>(AObject)));
    method.FCode = &CodeTag<M>;
    method.FInvoke = &InvokeMember<M>;
    return method;
  }

  // Any callable. Such a method equals only its own copies.
  template <class F>
  static TMethod FromCallable(F&& ACallable) {
    TMethod method;
    auto callable = std::make_shared<std::function<R(TArgs...)>>(std::forward<F>(ACallable));
    method.FData = callable.get();
    method.FCode = &CallableTag;
    method.FInvoke = &InvokeCallable;
    method.FCallable = std::move(callable);
    return method;
  }

  bool Assigned() const noexcept { return FInvoke != nullptr; }
  explicit operator bool() const noexcept { return Assigned(); }

  R operator()(TArgs... AArgs) const { return FInvoke(FData, std::forward<TArgs>(AArgs)...); }

  // The object the method is called on (the callable's state for FromCallable).
  void* Data() const noexcept { return FData; }
  // Identifies the member function (one address per function; one for all callables).
  const void* Code() const noexcept { return FCode; }
  // Same member function, whatever the object.
  bool SameCode(const TMethod& AOther) const noexcept {
    return FCode == AOther.FCode && (FCode != &CallableTag || FData == AOther.FData);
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

  // One distinct address per member function identifies the code (functions themselves could be
  // folded together by the linker; variables cannot).
  template <auto M>
  static inline const char CodeTag = 0;
  static inline const char CallableTag = 0;

  template <auto M>
  static R InvokeMember(void* AData, TArgs... AArgs) {
    using TOwner = typename MemberTraits<decltype(M)>::Owner;
    return (static_cast<TOwner*>(AData)->*M)(std::forward<TArgs>(AArgs)...);
  }
  static R InvokeCallable(void* AData, TArgs... AArgs) {
    return (*static_cast<std::function<R(TArgs...)>*>(AData))(std::forward<TArgs>(AArgs)...);
  }

  void* FData = nullptr;
  const void* FCode = nullptr;
  R (*FInvoke)(void*, TArgs...) = nullptr;
  std::shared_ptr<std::function<R(TArgs...)>> FCallable;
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
