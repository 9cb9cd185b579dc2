#pragma once
// The library's containers by name only, for headers that hold or pass them by pointer.

#include "Platform/System/Forward.h"  // CountedClass, which the object list's declaration names

template <class T = void>
class TZRLList;
// An object list owns its items by default, so counted classes have no place in it.
template <class T = void>
  requires(!CountedClass<T>)
class TZRLObjectList;
template <class T>
class TZRLListEnumerator;
template <class T>
class TZRLThreadList;
template <class K, class V>
class TZRLDictionary;
template <class K, class V>
class TZRLMap;
template <class T>
class TZRLClassMap;
template <class K, class V>
class TZRLValueCacheManager;
class TZRLListenerList;
class TZRLInterfaceList;
class TZRLVariantList;
class TZRLObjectDictionary;
class TZRLStringsMap;
class TZRLStringComparer;
