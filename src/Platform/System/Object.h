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
// Objects are made with MakeOwned<T>(...) (which runs AfterConstruction) and freed with Free(obj)
// (which asks CanFree, runs BeforeDestruction, then deletes). Owners hold a TOwned<T>. Counted
// classes (TInterfacedObject) are made with MakeCounted and freed by their last IRef; the owning
// routines refuse them at compile time. docs/object-model.md has the rules in full.
//
// The macros check the declaration: a class made with Construct (or MakeOwned, MakeCounted, the
// class registry) must declare ZRL_CLASS itself, and the parent it names must be its nearest
// declared ancestor. That ZRL_IMPLEMENT_CLASS lists every interface the class derives from is
// checked by the build's class lint (cmake/CheckClasses.cmake).
//
// A class with published properties says so in its body with ZRL_PUBLISHED(Cls) and lists them in
// its .cpp (see Properties.h). A class that the class registry may create by name gets a factory
// by itself: the root of its hierarchy names the constructor arguments in FactorySignature.

#include <cstddef>
#include <exception>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Forward.h"
#include "Platform/System/Guid.h"
#include "Platform/System/TypeInfo.h"
#include "Platform/System/Types.h"

#ifndef SKINEDITOR_COUNT_REFERENCES
#error "SKINEDITOR_COUNT_REFERENCES comes with the system library (src/Platform/System/CMakeLists.txt): link platform_system"
#endif
// Whether borrowed interface references are counted (see TNoRefCount). It changes what the counting
// functions do, never the layout of an object, so units built with other flags still agree.
inline constexpr bool CountsBorrowedReferences = SKINEDITOR_COUNT_REFERENCES != 0;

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
  const UnicodeString* NameText;                // the same name, kept as text for ClassName()
  TClass Parent;                                // nullptr only for TObject
  std::span<const TInterfaceEntry> Interfaces;  // those the class itself declares
  TTypeInfo ClassTypeInfo;                      // the type of a property holding such objects
  TClassFactory Factory;
  // Lists the properties the class itself publishes; nullptr when it publishes none. The class's
  // property table (Properties.h) is built from it on first use.
  void (*Publish)(TPropertyTable& ATable) = nullptr;
  int32_t InstanceSize = 0;  // the bytes an object of the class occupies, as sizeof says

  const UnicodeString& ClassName() const noexcept { return *NameText; }
  // True for the class itself and for every class derived from AClass.
  bool InheritsFrom(TClass AClass) const noexcept;
  // The entry for IID in this class or the nearest ancestor that declares it.
  const TInterfaceEntry* FindInterface(const TGUID& AIID) const noexcept;
};

// Declares an interface's GUID inside its class body, with a protected destructor: an interface
// never deletes its object.
#define ZRL_INTERFACE_ID(Intf, Guid)                 \
 public:                                            \
  static constexpr TGUID IID = StringToGUID(Guid);  \
                                                    \
 protected:                                         \
  ~Intf() = default;                                \
                                                    \
 public:

// The root of every interface. Interfaces derive from it virtually, so an object has one IInterface
// however many interfaces it implements; the implementing base class supplies the three methods.
class IInterface {
  ZRL_INTERFACE_ID(IInterface, "{00000000-0000-0000-C000-000000000046}")

 public:
  // On S_OK, *AObj holds the interface asked for, with one reference added for the caller.
  virtual HRESULT QueryInterface(const TGUID& AIID, void** AObj) = 0;
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;
};

// A class's probe for its nearest declared ancestor: declared by ZRL_CLASS as a hidden friend that
// answers the class, and excluded for ZrlSkip itself, so for a class C the call
// ZrlNearestClass((C*)nullptr, (C*)nullptr) picks the most derived declared class above C.
#define ZRL_NEAREST_CLASS_PROBE(Cls)                                            \
  template <class ZrlSkip>                                                      \
    requires(!std::is_same_v<ZrlSkip, Cls>)                                     \
  friend Cls* ZrlNearestClass(Cls*, ZrlSkip*) {                                 \
    return nullptr;                                                             \
  }

namespace ObjectDetail {
// Takes an object that is being deleted out of the deferred-free queue.
void UnqueueFree(TObject* AObject) noexcept;
// Whether any object waits in the deferred-free queue. An owner that lets many objects go with
// their memory at once, without their destructors, must not while one of them may wait there.
bool FreesQueued() noexcept;
// Reaches the queue's mark on an object (Object.cpp).
struct TFreeQueueMark;
}  // namespace ObjectDetail

class TObject {
 public:
  using FactorySignature = TFactorySignature<>;
  using ThisClass = TObject;

  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  // An object queued by FreeLater and deleted another way leaves the queue here, whatever way it
  // goes (its owner, Free, a delete), so that the drain never reaches it.
  virtual ~TObject() {
    if (FFreeQueued) ObjectDetail::UnqueueFree(this);
  }

  static TClass StaticClass() noexcept;
  virtual TClass ClassType() const noexcept { return StaticClass(); }
  const UnicodeString& ClassName() const noexcept { return ClassType()->ClassName(); }
  TClass ClassParent() const noexcept { return ClassType()->Parent; }
  bool InheritsFrom(TClass AClass) const noexcept { return ClassType()->InheritsFrom(AClass); }
  // The size of an object of this object's class, as its class information records it.
  int32_t InstanceSize() const noexcept { return ClassType()->InstanceSize; }

  // Run by MakeOwned after the constructor.
  virtual void AfterConstruction() {}
  // Asked by Free before anything else: raises to refuse, and the object is then left whole.
  // Overrides call inherited::CanFree() too.
  virtual void CanFree() const {}
  // Run by Free once CanFree agreed, before the destructor: the release steps, which tell others
  // that the object goes. They never refuse: whatever raises here, the object is deleted and the
  // error reported after (see TReleaseErrors).
  virtual void BeforeDestruction() {}

  virtual bool Equals(const TObject* AObj) const { return AObj == this; }
  virtual int32_t GetHashCode() const;
  virtual UnicodeString ToString() const { return ClassName(); }

  // Looks AIID up in the interface tables of the class and its ancestors; on success *AObj holds the
  // interface with a reference added. The base of every QueryInterface.
  bool GetInterface(const TGUID& AIID, void** AObj);

  // The interface references held to this object that do not own it (see TNoRefCount); 0 where they
  // are not counted. Free refuses an object while any remain.
  virtual int32_t BorrowedReferenceCount() const noexcept { return 0; }
  // What is under way in the object that it cannot be freed inside (a control handling a message:
  // "it handles message 0x0202"); empty when nothing is. Free does not free a busy object: where
  // borrowed references are counted (the test build) it raises EInvalidOperation naming the
  // class and the reason, elsewhere it queues the object as FreeLater does. A deferred free finds
  // it busy and waits for the next drain.
  virtual UnicodeString BusyReason() const { return {}; }

  ZRL_NEAREST_CLASS_PROBE(TObject)

 private:
  friend struct ObjectDetail::TFreeQueueMark;
  bool FFreeQueued = false;  // waiting in the deferred-free queue; changed under its lock
};

// A class that declares its own identity with ZRL_CLASS (or ZRL_TEMPLATE_CLASS), rather than
// inheriting its parent's.
template <class T>
concept DeclaredClass = std::is_base_of_v<TObject, T> && std::is_same_v<typename T::ThisClass, T>;

// What an owner may hold: one of our classes, not counted.
template <class T>
concept OwnedClass = std::is_base_of_v<TObject, T> && !CountedClass<T>;

// The casts, checked against the class information (never dynamic_cast on our classes):
//   Is<T>(obj)    whether obj is a T; false for nullptr
//   Cast<T>(obj)  obj as a T, or nullptr when it is none (or is nullptr)
//   As<T>(obj)    obj as a T; raises EInvalidCast "Invalid class typecast" when it is none; nullptr
//                 stays nullptr
template <class T>
bool Is(const TObject* AObject) noexcept {
  static_assert(DeclaredClass<T>, "Is<T> needs a class that declares ZRL_CLASS itself");
  return AObject && AObject->InheritsFrom(T::StaticClass());
}

template <class T>
T* Cast(TObject* AObject) noexcept {
  return Is<T>(AObject) ? static_cast<T*>(AObject) : nullptr;
}

template <class T>
const T* Cast(const TObject* AObject) noexcept {
  return Is<T>(AObject) ? static_cast<const T*>(AObject) : nullptr;
}

namespace ObjectDetail {
[[noreturn]] void RaiseInvalidCast();
// Free's work: asks CanFree (a refusal propagates, the object whole), runs BeforeDestruction and
// deletes; then raises the first error of the release.
void FreeObject(TObject* AObject);
// FreeObject's work, answering the error of the release (the object is gone) instead of raising
// it; a refusal still propagates.
std::exception_ptr ReleaseObject(TObject* AObject);
void QueueFree(TObject* AObject, int32_t ALevel);
}  // namespace ObjectDetail

template <class T>
T* As(TObject* AObject) {
  if (AObject && !Is<T>(AObject)) ObjectDetail::RaiseInvalidCast();
  return static_cast<T*>(AObject);
}

template <class T>
const T* As(const TObject* AObject) {
  if (AObject && !Is<T>(AObject)) ObjectDetail::RaiseInvalidCast();
  return static_cast<const T*>(AObject);
}

// Asks CanFree, runs BeforeDestruction, then deletes. Nothing for nullptr. When CanFree refuses by
// raising, the exception propagates and the object is left whole. Once CanFree agreed the object
// goes: when a step of its release raised, it is deleted and that error raised after. Where
// borrowed references are counted, EInvalidPointer is raised before anything else while one
// remains. Counted objects do not compile here.
template <class T>
  requires OwnedClass<T>
void Free(T* AObject) {
  ObjectDetail::FreeObject(AObject);
}

inline void Free(std::nullptr_t) noexcept {}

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
  // Ends a BeforeDestruction override: runs the inherited one whatever the steps before raised,
  // then raises the first error kept (Free deletes the object and raises it after).
  template <class F>
  void Finish(F&& AInherited) {
    Run(std::forward<F>(AInherited));
    Raise();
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
  requires OwnedClass<T>
void FreeAndNil(T*& AObject) {
  T* object = AObject;
  AObject = nullptr;
  Free(object);
}

// ---- The loop levels deferred frees wait for ----
// The main thread's message loops nest: a handler may run a loop of its own (a modal form, a drag,
// a menu). Each dispatch a loop makes (of a message, or of a window-system event) is a
// TDispatchScope. The loop level of code is the number of dispatches under way around it less one:
// 0 in the outermost loop's handlers (and outside any loop), 1 in the handlers of a loop run by one
// of those, and so on. When a dispatch ends, its loop turns: the objects queued at that loop's level
// or deeper are freed, and nothing the loop's handlers still hold is.
class TDispatchScope {
 public:
  TDispatchScope() noexcept;
  // Drains the frees of the level the dispatch's loop is at, and deeper.
  ~TDispatchScope() noexcept;
  TDispatchScope(const TDispatchScope&) = delete;
  TDispatchScope& operator=(const TDispatchScope&) = delete;
};
// The loop level of the code running now (main thread).
int32_t LoopLevel() noexcept;

// Frees AObject when the loop at ALevel next turns (by default the level of the code running now),
// for an object that must go from inside a callback that still holds it (a listener closing
// itself): the dispatch that called it ends first, and a loop a handler runs meanwhile, being
// deeper, frees nothing queued outside it. Until a loop runs, DrainDeferredFrees does. The queue is
// the process's one, for the main thread only. An object queued twice is freed once, at the outer
// of the two levels; one freed another way meanwhile (by its owner, say) leaves the queue as it
// goes. Nothing for nullptr.
template <class T>
  requires OwnedClass<T>
void FreeLater(T* AObject, int32_t ALevel = LoopLevel()) {
  ObjectDetail::QueueFree(AObject, ALevel);
}

// Frees every object queued by FreeLater at ALevel or deeper (every object by default), in the order
// queued, also those queued meanwhile. A free that raises (refused, or released with an error) is
// handed to ReportTeardownError and the drain goes on; a refused object stays alive and is no
// longer queued. A busy object (BusyReason) stays queued for a later drain.
void DrainDeferredFrees(int32_t ALevel = 0);

namespace ObjectDetail {
// Makes an object of C and runs its AfterConstruction. An exception from either deletes the object.
template <class C, class... TArgs>
C* ConstructObject(TArgs&&... AArgs) {
  static_assert(DeclaredClass<C>, "a class that is made must declare ZRL_CLASS (or ZRL_TEMPLATE_CLASS) itself");
  C* object = new C(std::forward<TArgs>(AArgs)...);
  try {
    object->AfterConstruction();
  } catch (...) {
    delete object;
    throw;
  }
  return object;
}
}  // namespace ObjectDetail

// Makes an object and runs its AfterConstruction. An exception from either deletes the object.
// Counted classes are made with MakeCounted.
template <class T, class... TArgs>
  requires OwnedClass<T>
T* Construct(TArgs&&... AArgs) {
  return ObjectDetail::ConstructObject<T>(std::forward<TArgs>(AArgs)...);
}

// An owning field: frees its object through Free. Move-only. The destructor cannot raise, so an
// object whose CanFree refuses there is left alone, and a refusal or an error of the release goes to
// the teardown-error hook; call Free() where either must reach the caller.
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
    // Here rather than on the class, so that a field may name a class declared later.
    static_assert(OwnedClass<T>, "a counted object is freed by its last IRef: hold it in an IRef");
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
  // Frees the object; when CanFree refuses, the field keeps it.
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
  requires OwnedClass<T>
TOwned<T> MakeOwned(TArgs&&... AArgs) {
  return TOwned<T>(Construct<T>(std::forward<TArgs>(AArgs)...));
}

// The owned object as a T, the ownership moving with it: raises EInvalidCast when it is none (the
// object then stays with AObject); empty stays empty.
template <class T, class U>
TOwned<T> As(TOwned<U>&& AObject) {
  As<T>(static_cast<TObject*>(AObject.get()));
  return TOwned<T>(static_cast<T*>(AObject.release()));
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
  return ConstructObject<C>(std::forward<TParams>(AParams)...);
}

// Counted classes get no factory: what the registry makes is held by a raw pointer.
template <class C, class... TParams>
TClassFactory FactoryOf(TFactorySignature<TParams...>* /*ASignature*/) {
  if constexpr (!CountedClass<C> && !std::is_abstract_v<C> && std::is_constructible_v<C, TParams...>) {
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

void ZrlNearestClass();  // the probes themselves are hidden friends, found through their classes

// The nearest ancestor of C that declares ZRL_CLASS.
template <class C>
using NearestDeclaredAncestor =
    std::remove_pointer_t<decltype(ZrlNearestClass(static_cast<C*>(nullptr), static_cast<C*>(nullptr)))>;

// Checked where the class is complete (ZRL_CLASS's ClassType body): the macro sits in C's own body,
// names a parent that declares ZRL_CLASS, and that parent is C's nearest declared ancestor.
template <class C, class TParent, class TSelf>
constexpr void CheckClassDeclaration() {
  static_assert(std::is_same_v<C, TSelf>, "ZRL_CLASS names another class than the one it is in");
  static_assert(std::is_base_of_v<TParent, C>, "ZRL_CLASS names a parent the class does not derive from");
  static_assert(DeclaredClass<TParent>, "the parent named in ZRL_CLASS does not declare ZRL_CLASS itself");
  static_assert(std::is_same_v<NearestDeclaredAncestor<C>, TParent>,
                "ZRL_CLASS names a parent that is not the class's nearest declared ancestor");
}

// How a template argument shows in a class name: our classes by their class name, other types as
// the compiler spells them.
template <class T>
constexpr std::string_view TypeSpelling() {
  const std::string_view text = __PRETTY_FUNCTION__;  // "... [with T = int; ...]" or "... [T = int]"
  const size_t start = text.find("T = ") + 4;
  return text.substr(start, text.find_first_of(";]", start) - start);
}

UnicodeString SpellingToText(std::string_view ASpelling);

template <class T>
UnicodeString TemplateArgumentName() {
  using U = std::remove_cv_t<std::remove_pointer_t<T>>;
  if constexpr (DeclaredClass<U>) {
    return std::is_pointer_v<T> ? U::StaticClass()->ClassName() + u'*' : U::StaticClass()->ClassName();
  } else {
    return SpellingToText(TypeSpelling<T>());
  }
}

template <class C>
struct TTemplateArguments {
  static UnicodeString Names() { return {}; }
};

template <template <class...> class TTemplate, class... TArgs>
struct TTemplateArguments<TTemplate<TArgs...>> {
  static UnicodeString Names() {
    UnicodeString names = u"<";
    ((names += TemplateArgumentName<TArgs>(), names += u", "), ...);
    names.resize(names.size() - 2);
    return names + u'>';
  }
};

template <class C>
inline constexpr bool IsTemplateInstance = false;
template <template <class...> class TTemplate, class... TArgs>
inline constexpr bool IsTemplateInstance<TTemplate<TArgs...>> = true;

// A class nested in a class template, as the compiler spells it without the outer namespaces:
// "TZRLDictionary<int, int>::TEnumerator". Empty when C is not nested in a template.
UnicodeString NestedClassName(std::string_view ASpelling);

// A class template's instance goes by its template's name and its arguments: "TZRLList<TShape*>";
// a class nested in one by its enclosing instance's spelling.
template <class C>
UnicodeString TemplateClassName(const char16_t* ATemplateName) {
  if constexpr (IsTemplateInstance<C>) {
    return ATemplateName + TTemplateArguments<C>::Names();
  } else {
    UnicodeString nested = NestedClassName(TypeSpelling<C>());
    return nested.empty() ? UnicodeString(ATemplateName) : nested;
  }
}

template <class C, class... I>
TClassInfo MakeClassInfo(const UnicodeString& AName, TClass AParent, TClass ASelf) {
  TClassInfo info{AName.c_str(), &AName, AParent, ClassInterfaceTable<C, I...>(), {}, {}, nullptr};
  info.ClassTypeInfo.Kind = tkClass;
  info.ClassTypeInfo.Name = info.Name;
  info.ClassTypeInfo.ClassType = ASelf;
  info.Factory = FactoryOf<C>(static_cast<typename C::FactorySignature*>(nullptr));
  info.InstanceSize = static_cast<int32_t>(sizeof(C));
  if constexpr (DeclaresPublish<C>) info.Publish = &Publish<C>;
  return info;
}
}  // namespace ObjectDetail

// In the class body: the class's run-time identity. Leaves the body in the private section.
#define ZRL_CLASS(Cls, Parent)                                                                     \
 public:                                                                                           \
  using inherited = Parent;                                                                        \
  using ThisClass = Cls;                                                                           \
  static TClass StaticClass() noexcept;                                                            \
  TClass ClassType() const noexcept override {                                                     \
    ObjectDetail::CheckClassDeclaration<Cls, inherited, std::remove_cvref_t<decltype(*this)>>();   \
    return StaticClass();                                                                          \
  }                                                                                                \
  ZRL_NEAREST_CLASS_PROBE(Cls)                                                                     \
                                                                                                   \
 private:

// In the class body, after ZRL_CLASS: the class publishes properties, listed in its .cpp by
// `void Cls::PublishProperties(TClassPublisher<Cls>& P) { P.Property(...); ... }`.
#define ZRL_PUBLISHED(Cls)                                \
 public:                                                  \
  static void PublishProperties(TClassPublisher<Cls>& P); \
                                                          \
 private:

// In the .cpp: the class information, with the interfaces the class adds to its parent's.
#define ZRL_IMPLEMENT_CLASS(Cls, ...) ZRL_IMPLEMENT_CLASS_NAMED(Cls, #Cls __VA_OPT__(, ) __VA_ARGS__)

// The same under another name, for a template specialisation that goes by its template's name.
#define ZRL_IMPLEMENT_CLASS_NAMED(Cls, Name, ...)                                                                   \
  TClass Cls::StaticClass() noexcept {                                                                              \
    static const UnicodeString name = u"" Name;                                                                     \
    static const TClassInfo info =                                                                                  \
        ObjectDetail::MakeClassInfo<Cls __VA_OPT__(, ) __VA_ARGS__>(name, Cls::inherited::StaticClass(), &info);    \
    return &info;                                                                                                   \
  }

// For class templates, whose information lives in the header: declare `using inherited = ...;`
// first (a parent's template arguments would not pass through a macro), then this. Each instance
// reports its template arguments in its name.
#define ZRL_TEMPLATE_CLASS(Cls, ...)                                                                               \
 public:                                                                                                           \
  using ThisClass = Cls;                                                                                           \
  static TClass StaticClass() noexcept {                                                                           \
    static const UnicodeString name = ObjectDetail::TemplateClassName<Cls>(u"" #Cls);                              \
    static const TClassInfo info =                                                                                 \
        ObjectDetail::MakeClassInfo<Cls __VA_OPT__(, ) __VA_ARGS__>(name, inherited::StaticClass(), &info);        \
    return &info;                                                                                                  \
  }                                                                                                                \
  TClass ClassType() const noexcept override {                                                                     \
    ObjectDetail::CheckClassDeclaration<Cls, inherited, std::remove_cvref_t<decltype(*this)>>();                   \
    return StaticClass();                                                                                          \
  }                                                                                                                \
  ZRL_NEAREST_CLASS_PROBE(Cls)                                                                                     \
                                                                                                                   \
 private:
