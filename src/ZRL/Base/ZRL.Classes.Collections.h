#pragma once
// The library's containers, which every part of the program instantiates for its own items:
//   TZRLList<T>, TZRLObjectList<T>   growable arrays with a comparer and per-item notifications; the
//                                     object list can own (free) its items;
//   TZRLList<>, TZRLObjectList<>      the older untyped lists over the platform's TList, with a change
//                                     event and an owning mode;
//   TZRLListenerList                  observer interfaces, called back under a lock;
//   TZRLThreadList<T>                 a TZRLList<T> behind a read-write lock;
//   TZRLDictionary<K,V>               a hash map (open addressing, linear probing), and on it the
//                                     two-way TZRLMap, the class map TZRLClassMap<T> (a value serves
//                                     a class and its descendants) and the first-in first-out value
//                                     cache TZRLValueCacheManager<K,V>;
//   TZRLStringComparer                the comparer of string-keyed maps, with or without case.
//
// Notifications: with an OnNotify handler (or an owning object list) every item that enters a list is
// reported cnAdded and every item that leaves it cnRemoved (or cnExtracted when it is handed back to the
// caller). Removal reports come after the list is consistent again, so a handler never sees the item
// still inside. Without a handler no notification work is done at all.
//
// Each container has its own header; this one includes them all.

#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"
#include "ZRL/Base/ZRL.Classes.Collections.List.h"
#include "ZRL/Base/ZRL.Classes.Collections.ListenerList.h"
#include "ZRL/Base/ZRL.Classes.Collections.Map.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.Collections.StringComparer.h"
#include "ZRL/Base/ZRL.Classes.Collections.ThreadList.h"
#include "ZRL/Base/ZRL.Classes.Collections.UntypedList.h"
#include "ZRL/Base/ZRL.Classes.Collections.ValueCache.h"
