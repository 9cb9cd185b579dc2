#pragma once
// Object links: weak references to objects, remove listeners, extensions and bridges, kept in a
// process-wide registry beside the objects instead of in their classes.
//
// An object can have links when it is a component (the registry watches it through a free
// notification) or when its class declares IZRLObjectLinksSupport and calls
// TZRLObjectLinks::Release(this) while it is destroyed (the library's components and collection
// items do). Release clears the weak references in the order they were made, cuts the bridges,
// tells the remove listeners (newest first) and drops the extensions.
//
//   TZRLWeak<TButton> FButton;   // a field
//   FButton = button;            // becomes nullptr when button goes
//   TZRLObjectLinks::RegisterExtension(skin, styleProvider);
//   IRef<IStyleProvider> style = TZRLObjectLinks::GetExtension<IStyleProvider>(skin);

#include <compare>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "Platform/System/Interfaces.h"

// Declares that an object calls TZRLObjectLinks::Release(this) itself while it is destroyed.
class IZRLObjectLinksSupport : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLObjectLinksSupport, "{D42C92DE-D79D-42F0-9D1D-0301F0DD0F16}")
};

// Told when an object it listens to is released.
class IZRLObjectRemoveNotify : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLObjectRemoveNotify, "{05A1E546-86A9-4CDB-9D3F-9608A7B58034}")
 public:
  virtual void Removing(TObject* AObject) = 0;
};

// A field registered as a weak reference: its address, and how to clear it through its own type.
struct TZRLWeakReference {
  void* Field = nullptr;
  void (*Clear)(void* AField) = nullptr;

  friend bool operator==(const TZRLWeakReference& A, const TZRLWeakReference& B) noexcept { return A.Field == B.Field; }
  friend std::strong_ordering operator<=>(const TZRLWeakReference& A, const TZRLWeakReference& B) noexcept {
    return std::compare_three_way{}(A.Field, B.Field);
  }
};

template <class T>
class TZRLWeak;

class TZRLObjectLinks {
 public:
  // A reference is taken while the call runs, so a new counted listener or extension that is refused
  // is freed rather than lost.
  static void RegisterRemoveListener(TObject* AObject, const IRef<IZRLObjectRemoveNotify>& AListener);
  // Removes the first occurrence of AListener from AObject's links, or from every object's when
  // AObject is nullptr.
  static void UnregisterRemoveListener(IZRLObjectRemoveNotify* AListener, TObject* AObject);

  static void RegisterExtension(TObject* AObject, const IRef<IInterface>& AExtension);
  static void UnregisterExtension(TObject* AObject, IInterface* AExtension);
  // An interface that AObject answers through its links: its own extensions first, newest first;
  // then the bridged objects themselves (not their extensions), the newest bridge first. On success
  // *AObj holds the interface with a reference added.
  static bool GetExtension(TObject* AObject, const TGUID& AIID, void** AObj);
  template <class I>
  static IRef<I> GetExtension(TObject* AObject) {
    void* answer = nullptr;
    if (!GetExtension(AObject, I::IID, &answer)) return {};
    return IRef<I>::Adopt(static_cast<I*>(answer));
  }

  // Each object's interfaces then count as extensions of the other.
  static void RegisterBridge(TObject* AObject1, TObject* AObject2);
  // Removes the most recent bridge between the two.
  static void UnregisterBridge(TObject* AObject1, TObject* AObject2);

  // Clears the weak references to AObject, cuts its bridges, tells its remove listeners and drops
  // its extensions. Nothing when AObject has no links. A listener that raises does not stop the
  // others or the remaining steps; the first exception is raised afterwards.
  static void Release(TObject* AObject);

 private:
  // Weak references are registered by the field's address, so only TZRLWeak, which registers and
  // unregisters itself wherever it lives, may do it.
  template <class T>
  friend class TZRLWeak;

  // Records AField as a weak reference to AObject and stores AObject into it. Raises Exception
  // "Object must implement the IZRLObjectLinksSupport interface" (nothing registered, the field
  // unchanged) for an object that can have no links.
  template <class T>
  static void RegisterWeakReference(std::type_identity_t<T>* AObject, T*& AField) {
    AddWeakReference(AObject,
                     TZRLWeakReference{&AField, [](void* AAddress) { *static_cast<T**>(AAddress) = nullptr; }});
    AField = AObject;
  }
  // Forgets the first record of AField in the links of the object it holds, and clears the field
  // (also when something raised). Nothing when the field holds nullptr.
  template <class T>
  static void UnregisterWeakReference(T*& AField) {
    T* object = AField;
    if (!object) return;
    struct TClearField {
      T*& Field;
      ~TClearField() { Field = nullptr; }
    } clear{AField};
    RemoveWeakReference(object, &AField);
  }

  static void AddWeakReference(TObject* AObject, const TZRLWeakReference& AReference);
  static void RemoveWeakReference(TObject* AObject, void* AField);
};

// A weak reference to an object: it does not own the object and becomes nullptr when the object
// goes. It registers with the object's links when given an object and unregisters when given
// another or destroyed, so the holder may go before the object or after it. A copy registers on its
// own; a move leaves its source empty. Giving it an object that can have no links (neither a
// component nor a class that releases its links) raises Exception "Object must implement the
// IZRLObjectLinksSupport interface" and leaves it as it was.
//
//   TZRLWeak<TZRLComponent> FSelected;
//   FSelected = component;
//   if (FSelected) FSelected->...;     // nullptr once the component is freed
template <class T>
class TZRLWeak {
  static_assert(std::is_base_of_v<TObject, T>, "weak references point to objects");

 public:
  TZRLWeak() noexcept = default;
  TZRLWeak(std::nullptr_t) noexcept {}
  TZRLWeak(T* AObject) { Assign(AObject); }
  TZRLWeak(const TZRLWeak& AOther) { Assign(AOther.FObject); }
  TZRLWeak(TZRLWeak&& AOther) {
    Assign(AOther.FObject);
    AOther.reset();
  }
  TZRLWeak& operator=(T* AObject) {
    Assign(AObject);
    return *this;
  }
  TZRLWeak& operator=(const TZRLWeak& AOther) {
    Assign(AOther.FObject);
    return *this;
  }
  TZRLWeak& operator=(TZRLWeak&& AOther) {
    if (this != &AOther) {
      Assign(AOther.FObject);
      AOther.reset();
    }
    return *this;
  }
  ~TZRLWeak() { reset(); }

  T* get() const noexcept { return FObject; }
  T* operator->() const noexcept { return FObject; }
  T& operator*() const noexcept { return *FObject; }
  explicit operator bool() const noexcept { return FObject != nullptr; }
  friend bool operator==(const TZRLWeak& A, const T* B) noexcept { return A.FObject == B; }

  // Lets the object go. A failure to unregister cannot leave the field registered after it is
  // gone: the field is cleared, and the error goes to the teardown-error hook.
  void reset() noexcept {
    try {
      TZRLObjectLinks::UnregisterWeakReference(FObject);
    } catch (...) {
      ReportTeardownError();
    }
  }

 private:
  // The new object is registered before the old one is let go, so that a refusal changes nothing.
  void Assign(T* AObject) {
    if (AObject == FObject) return;
    T* old = FObject;
    if (AObject) {
      TZRLObjectLinks::RegisterWeakReference<T>(AObject, FObject);
    } else {
      FObject = nullptr;
    }
    if (old) {
      try {
        TZRLObjectLinks::RemoveWeakReference(old, &FObject);
      } catch (...) {
        ReportTeardownError();
      }
    }
  }

  T* FObject = nullptr;
};
