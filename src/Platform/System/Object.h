#pragma once
// The object model: TObject with its class information, interfaces answered by GUID, and the
// rules by which objects are made and freed.
//
//   class TShape : public TObject {
//     ZRL_CLASS(TShape, TObject)
//    public: ...
//   };
//   ZRL_IMPLEMENT_CLASS(TShape)                 // in the .cpp; interfaces follow the name:
//   ZRL_IMPLEMENT_CLASS(TListener, IInterface, IFooListener)
//
// Objects are made with Construct<T>(...) (which runs AfterConstruction) and freed with Free(obj)
// (which runs BeforeDestruction, then deletes). Owning fields hold a TOwned<T>.
//
// A class with published properties says so in its body with ZRL_PUBLISHED(Cls) and lists them in
// its .cpp (see Properties.h). A class that the class registry may create by name gets a factory
// by itself: the root of its hierarchy names the constructor arguments in FactorySignature.

#include <exception>
#include <span>
#include <type_traits>
#include <utility>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Guid.h"
#include "Platform/System/TypeInfo.h"
#include "Platform/System/Types.h"

class TObject;
struct TClassInfo;
using TClass = const TClassInfo*;
class TPropertyTable;
template <class C>
class TClassPublisher;

// The constructor arguments with which the class registry makes objects of a hierarchy.
template <class... TParams>
struct TFactorySignature {};

// How the class registry makes an object of a class: the function, typed by the signature that
// Signature identifies. Empty for abstract classes and those without such a constructor.
struct TClassFactory {
  const void* Signature = nullptr;
  void (*Function)() = nullptr;
};

// One interface a class implements: its identifier and how an object of the class hands it out.
// Get adds a reference (as every successful query does) and answers the interface pointer.
struct TInterfaceEntry {
  TGUID IID;
  void* (*Get)(TObject* AObject);
};

// What a class knows of itself at run time. One constant instance per class, built by the
// class's StaticClass() on first use.
struct TClassInfo {
  const char16_t* Name;
  TClass Parent;                                // nullptr only for TObject
  std::span<const TInterfaceEntry> Interfaces;  // those the class itself declares
  TTypeInfo ClassTypeInfo;                      // the type of a property holding such objects
  TClassFactory Factory;
  // Lists the properties the class itself publishes; nullptr when it publishes none. The class's
  // property table (Properties.h) is built from it on first use.
  void (*Publish)(TPropertyTable& ATable) = nullptr;

  UnicodeString ClassName() const { return Name; }
  // True for the class itself and for every class derived from AClass.
  bool InheritsFrom(TClass AClass) const noexcept;
  // The entry for IID in this class or the nearest ancestor that declares it.
  const TInterfaceEntry* FindInterface(const TGUID& AIID) const noexcept;
};

// The root of every interface. Interfaces derive from it virtually, so an object has one IInterface
// however many interfaces it implements; the implementing base class supplies the three methods.
class IInterface {
 public:
  static constexpr TGUID IID = StringToGUID("{00000000-0000-0000-C000-000000000046}");

  // On S_OK, *AObj holds the interface asked for, with one reference added for the caller.
  virtual HRESULT QueryInterface(const TGUID& AIID, void** AObj) = 0;
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;

 protected:
  ~IInterface() = default;  // never deleted through an interface: the object's owner or count does it
};

// Declares an interface's GUID inside its class body.
#define ZRL_INTERFACE_ID(Guid) \
 public:                       \
  static constexpr TGUID IID = StringToGUID(Guid);

class TObject {
 public:
  using FactorySignature = TFactorySignature<>;

  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static TClass StaticClass() noexcept;
  virtual TClass ClassType() const noexcept { return StaticClass(); }
  UnicodeString ClassName() const { return ClassType()->Name; }
  TClass ClassParent() const noexcept { return ClassType()->Parent; }
  bool InheritsFrom(TClass AClass) const noexcept { return ClassType()->InheritsFrom(AClass); }
  template <class T>
  bool Is() const noexcept {
    return InheritsFrom(T::StaticClass());
  }

  // Run by Construct after the constructor, and by Free before the destructor. BeforeDestruction may
  // raise to refuse the destruction; the object then stays alive.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

  virtual bool Equals(const TObject* AObj) const { return AObj == this; }
  virtual int32_t GetHashCode() const;
  virtual UnicodeString ToString() const { return ClassName(); }

  // Looks AIID up in the interface tables of the class and its ancestors; on success *AObj holds the
  // interface with a reference added. The base of every QueryInterface.
  bool GetInterface(const TGUID& AIID, void** AObj);
};

// Counted classes (TInterfacedObject and its descendants) declare `static constexpr bool RefCounted =
// true;`: their last IRef frees them, so no owner, owning list or Free may hold them.
template <class T>
concept CountedClass = requires { requires T::RefCounted; };

// Runs BeforeDestruction, then deletes. Nothing for nullptr. When BeforeDestruction refuses by
// raising, the exception propagates and the object is not deleted. When its release ran to the end
// but a step of it raised (see TReleaseErrors), the object is deleted and that error raised after.
void Free(TObject* AObject);

namespace ObjectDetail {
// How BeforeDestruction tells Free that the object is released and must go despite Error.
struct TReleasedWithError {
  std::exception_ptr Error;
};
}  // namespace ObjectDetail

// The errors of a release whose steps must all run (telling partners, leaving lists, freeing what
// the object owns). Run keeps the first exception of a step and lets the next steps go on.
//
//   void TImages::BeforeDestruction() {
//     TReleaseErrors errors;
//     errors.Run([this] { TellViews(); });
//     errors.Finish([this] { inherited::BeforeDestruction(); });   // Free deletes, then raises
//   }
class TReleaseErrors {
 public:
  template <class F>
  void Run(F&& AStep) noexcept {
    try {
      AStep();
    } catch (...) {
      Keep(std::current_exception());
    }
  }
  void Keep(const std::exception_ptr& AError) noexcept {
    if (!FFirst) FFirst = AError;
  }
  // Frees AObject: a release error is kept and the object is gone; a refusal propagates.
  void Free(TObject* AObject);
  // Ends a BeforeDestruction override: runs the inherited one (a refusal there propagates as it
  // is), then raises the first error kept so that Free deletes the object and raises it after.
  template <class F>
  void Finish(F&& AInherited) {
    try {
      AInherited();
    } catch (const ObjectDetail::TReleasedWithError& E) {
      Keep(E.Error);
    }
    if (FFirst) throw ObjectDetail::TReleasedWithError{FFirst};
  }
  // Raises the first error kept, as it is.
  void Raise() const {
    if (FFirst) std::rethrow_exception(FFirst);
  }
  // Where nothing can raise (destructors): hands the first error kept to the teardown-error hook.
  void Report() const noexcept { ReportTeardownError(FFirst); }

 private:
  std::exception_ptr FFirst;
};

// Clears the variable first, then frees the object it held.
template <class T>
void FreeAndNil(T*& AObject) {
  T* object = AObject;
  AObject = nullptr;
  Free(object);
}

// Makes an object and runs its AfterConstruction. An exception from either deletes the object.
template <class T, class... TArgs>
T* Construct(TArgs&&... AArgs) {
  static_assert(std::is_base_of_v<TObject, T>);
  T* object = new T(std::forward<TArgs>(AArgs)...);
  try {
    object->AfterConstruction();
  } catch (...) {
    delete object;
    throw;
  }
  return object;
}

// An owning field: frees its object through Free. Move-only. The destructor cannot raise, so an
// object whose BeforeDestruction refuses destruction there is left alone and the refusal goes to the
// teardown-error hook; call Free() where that refusal must reach the caller.
template <class T>
class TOwned {
 public:
  TOwned() noexcept = default;
  TOwned(std::nullptr_t) noexcept {}
  explicit TOwned(T* AObject) noexcept : FObject(AObject) {}
  TOwned(TOwned&& AOther) noexcept : FObject(AOther.release()) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TOwned(TOwned<U>&& AOther) noexcept : FObject(AOther.release()) {}
  TOwned& operator=(TOwned&& AOther) {
    if (this != &AOther) reset(AOther.release());
    return *this;
  }
  TOwned(const TOwned&) = delete;
  TOwned& operator=(const TOwned&) = delete;
  ~TOwned() {
    try {
      ::Free(FObject);
    } catch (...) {
      ReportTeardownError();
    }
  }

  T* get() const noexcept { return FObject; }
  T* operator->() const noexcept { return FObject; }
  T& operator*() const noexcept { return *FObject; }
  explicit operator bool() const noexcept { return FObject != nullptr; }

  // Gives the object up without freeing it.
  T* release() noexcept { return std::exchange(FObject, nullptr); }
  // Frees the object held (a raise propagates, the field is then already cleared) and takes AObject.
  void reset(T* AObject = nullptr) {
    T* old = std::exchange(FObject, AObject);
    ::Free(old);
  }
  // Frees the object; when BeforeDestruction refuses, the field keeps it.
  void Free() {
    TReleaseErrors errors;
    errors.Free(FObject);
    FObject = nullptr;
    errors.Raise();
  }

 private:
  T* FObject = nullptr;
};

template <class T, class... TArgs>
TOwned<T> MakeOwned(TArgs&&... AArgs) {
  return TOwned<T>(Construct<T>(std::forward<TArgs>(AArgs)...));
}

// Interface tables, built by the class macros below.
namespace ObjectDetail {
// One address per constructor signature tells the factories' signatures apart.
template <class... TParams>
inline const char SignatureTag = 0;

template <class C, class I>
void* GetInterfaceOf(TObject* AObject) {
  I* intf = static_cast<I*>(static_cast<C*>(AObject));
  intf->_AddRef();
  return intf;
}
}  // namespace ObjectDetail

template <class C, class... I>
std::span<const TInterfaceEntry> ClassInterfaceTable() noexcept {
  if constexpr (sizeof...(I) == 0) {
    return {};
  } else {
    static constexpr TInterfaceEntry table[] = {{I::IID, &ObjectDetail::GetInterfaceOf<C, I>}...};
    return table;
  }
}

namespace ObjectDetail {
template <class C, class... TParams>
TObject* CreateObject(TParams... AParams) {
  return Construct<C>(std::forward<TParams>(AParams)...);
}

template <class C, class... TParams>
TClassFactory FactoryOf(TFactorySignature<TParams...>* /*ASignature*/) {
  if constexpr (!std::is_abstract_v<C> && std::is_constructible_v<C, TParams...>) {
    return {&SignatureTag<TParams...>, reinterpret_cast<void (*)()>(&CreateObject<C, TParams...>)};
  } else {
    return {};
  }
}

// Whether C itself (not an ancestor) declares PublishProperties for C.
template <class C>
concept DeclaresPublish = requires {
  static_cast<void (*)(TClassPublisher<C>&)>(&C::PublishProperties);
};

template <class C>
void Publish(TPropertyTable& ATable) {
  TClassPublisher<C> publisher(ATable);
  C::PublishProperties(publisher);
}

template <class C, class... I>
TClassInfo MakeClassInfo(const char16_t* AName, TClass AParent, TClass ASelf) {
  TClassInfo info{AName, AParent, ClassInterfaceTable<C, I...>(), {}, {}, nullptr};
  info.ClassTypeInfo.Kind = tkClass;
  info.ClassTypeInfo.Name = AName;
  info.ClassTypeInfo.ClassType = ASelf;
  info.Factory = FactoryOf<C>(static_cast<typename C::FactorySignature*>(nullptr));
  if constexpr (DeclaresPublish<C>) info.Publish = &Publish<C>;
  return info;
}
}  // namespace ObjectDetail

// In the class body: the class's run-time identity. Leaves the body in the private section.
#define ZRL_CLASS(Cls, Parent)                                         \
 public:                                                               \
  using inherited = Parent;                                            \
  static TClass StaticClass() noexcept;                                \
  TClass ClassType() const noexcept override { return StaticClass(); } \
                                                                       \
 private:

// In the class body, after ZRL_CLASS: the class publishes properties, listed in its .cpp by
// `void Cls::PublishProperties(TClassPublisher<Cls>& P) { P.Property(...); ... }`.
#define ZRL_PUBLISHED(Cls)                                \
 public:                                                  \
  static void PublishProperties(TClassPublisher<Cls>& P); \
                                                          \
 private:

// In the .cpp: the class information, with the interfaces the class itself implements.
#define ZRL_IMPLEMENT_CLASS(Cls, ...) ZRL_IMPLEMENT_CLASS_NAMED(Cls, #Cls __VA_OPT__(, ) __VA_ARGS__)

// The same under another name, for a template specialisation that goes by its template's name.
#define ZRL_IMPLEMENT_CLASS_NAMED(Cls, Name, ...)                                                                    \
  TClass Cls::StaticClass() noexcept {                                                                               \
    static const TClassInfo info =                                                                                   \
        ObjectDetail::MakeClassInfo<Cls __VA_OPT__(, ) __VA_ARGS__>(u"" Name, Cls::inherited::StaticClass(), &info); \
    return &info;                                                                                                    \
  }

// For class templates, whose information lives in the header: declare `using inherited = ...;`
// first (a parent's template arguments would not pass through a macro), then this.
#define ZRL_TEMPLATE_CLASS(Cls, ...)                                                                            \
 public:                                                                                                        \
  static TClass StaticClass() noexcept {                                                                        \
    static const TClassInfo info =                                                                              \
        ObjectDetail::MakeClassInfo<Cls __VA_OPT__(, ) __VA_ARGS__>(u"" #Cls, inherited::StaticClass(), &info); \
    return &info;                                                                                               \
  }                                                                                                             \
  TClass ClassType() const noexcept override { return StaticClass(); }                                          \
                                                                                                                \
 private:
