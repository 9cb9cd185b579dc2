/*
 * Keeps one process-wide list of classes with a name index over it, so that a class can be found
 * by its name. The index stores positions in the list, so both must change together under the
 * exclusive lock, while lookups share it.
 */
#include "Platform/System/ClassRegistry.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

#include "Platform/System/NameIndex.h"
#include "Platform/System/StringUtils.h"

namespace {
// Registering happens at start-up, lookups all the time: lookups share the lock.
struct TClassList {
  std::shared_mutex Lock;
  std::vector<TClass> Classes;
  TNameIndex Index;  // positions in Classes by name

  // Takes no lock itself; callers already hold Lock, shared or exclusive.
  TClass Find(std::u16string_view AClassName) const {
    const size_t position =
        Index.Find(AClassName, [&](size_t APosition) { return SameText(Classes[APosition]->Name, AClassName); });
    return position == TNameIndex::npos ? nullptr : Classes[position];
  }
};

TClassList& Registered() {
  // Built on first use, so registering works whatever the order of static initialisation.
  static TClassList list;
  return list;
}
}  // namespace

void RegisterClass(TClass AClass) {
  TClassList& list = Registered();
  std::unique_lock guard(list.Lock);
  // Checked under the same exclusive lock as the insertion, so two threads cannot both add one
  // name.
  if (TClass existing = list.Find(AClass->Name)) {
    if (existing == AClass) return;
    throw EFilerError(u"A class named " + AClass->ClassName() + u" already exists");
  }
  list.Classes.push_back(AClass);
  list.Index.Add(AClass->Name, list.Classes.size() - 1);
}

void RegisterClasses(std::initializer_list<TClass> AClasses) {
  // Each class is locked for separately: when one throws, those before it stay registered.
  for (TClass c : AClasses) RegisterClass(c);
}

void UnRegisterClass(TClass AClass) {
  TClassList& list = Registered();
  std::unique_lock guard(list.Lock);
  if (std::erase(list.Classes, AClass) == 0) return;
  // Positions after it moved: index them again (unregistering is rare).
  list.Index.Clear();
  for (size_t i = 0; i < list.Classes.size(); ++i) list.Index.Add(list.Classes[i]->Name, i);
}

TClass GetClass(std::u16string_view AClassName) {
  TClassList& list = Registered();
  std::shared_lock guard(list.Lock);
  return list.Find(AClassName);
}

TClass FindClass(std::u16string_view AClassName) {
  TClass found = GetClass(AClassName);
  if (!found) throw EClassNotFound(u"Class " + UnicodeString(AClassName) + u" not found");
  return found;
}
