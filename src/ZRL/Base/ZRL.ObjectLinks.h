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
//   TZRLObjectLinks::RegisterWeakReference(button, FButton);   // FButton becomes nullptr with button
//   TZRLObjectLinks::RegisterExtension(skin, styleProvider);
//   IRef<IStyleProvider> style = TZRLObjectLinks::GetExtension<IStyleProvider>(skin);

#include <compare>
#include <type_traits>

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

class TZRLObjectLinks {
 public:
  // Records AField as a weak reference to AObject and stores AObject into it. Raises Exception
  // "Object must implement the IZRLObjectLinksSupport interface" (nothing registered, the field
  // unchanged) for an object that can have no links.
  template <class T>
  static void RegisterWeakReference(std::type_identity_t<T>* AObject, T*& AField) {
    static_assert(std::is_base_of_v<TObject, T>, "weak references point to objects");
    AddWeakReference(AObject,
                     TZRLWeakReference{&AField, [](void* AAddress) { *static_cast<T**>(AAddress) = nullptr; }});
    AField = AObject;
  }
  // Forgets the first record of AField in the links of the object it holds, and clears the field
  // (also when something raised). Nothing when the field holds nullptr.
  template <class T>
  static void UnregisterWeakReference(T*& AField) {
    static_assert(std::is_base_of_v<TObject, T>, "weak references point to objects");
    T* object = AField;
    if (!object) return;
    struct TClearField {
      T*& Field;
      ~TClearField() { Field = nullptr; }
    } clear{AField};
    RemoveWeakReference(object, &AField);
  }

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
  static void AddWeakReference(TObject* AObject, const TZRLWeakReference& AReference);
  static void RemoveWeakReference(TObject* AObject, void* AField);
};
