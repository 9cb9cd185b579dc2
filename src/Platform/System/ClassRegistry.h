#pragma once
// The classes that can be found by name (streams and commands store class names) and made from
// it. Each library registers its classes in its initialisation routine:
//
//   RegisterClasses({TZRLSize::StaticClass(), TZRLRect::StaticClass()});
//   TClass cls = FindClass(u"TZRLSize");
//   TComponent* c = CreateObject<TComponent>(GetClass(u"TMyComponent"), owner);

#include <initializer_list>
#include <string_view>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Object.h"

// Registering a class twice does nothing; another class of the same name raises EFilerError
// "A class named %s already exists".
void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> AClasses);
void UnRegisterClass(TClass AClass);
// The registered class of that name (compared ignoring ASCII case), or nullptr.
TClass GetClass(std::u16string_view AClassName);
// As GetClass, raising EClassNotFound "Class %s not found".
TClass FindClass(std::u16string_view AClassName);

// Makes an object of AClass through its factory, with the constructor arguments of TRoot's
// hierarchy (TRoot::FactorySignature). Raises EInvalidCast when AClass does not derive from TRoot
// and EInvalidOperation when it cannot be made (abstract, or no such constructor).
template <class TRoot, class... TArgs>
TRoot* CreateObject(TClass AClass, TArgs&&... AArgs) {
  if (!AClass || !AClass->InheritsFrom(TRoot::StaticClass())) throw EInvalidCast(u"Invalid class typecast");
  return [&]<class... TParams>(TFactorySignature<TParams...>*) -> TRoot* {
    if (AClass->Factory.Signature != &ObjectDetail::SignatureTag<TParams...>)
      throw EInvalidOperation(u"Cannot create an instance of " + AClass->ClassName());
    auto create = reinterpret_cast<TObject* (*)(TParams...)>(AClass->Factory.Function);
    return static_cast<TRoot*>(create(std::forward<TArgs>(AArgs)...));
  }(static_cast<typename TRoot::FactorySignature*>(nullptr));
}
