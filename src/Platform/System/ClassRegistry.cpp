#include "Platform/System/ClassRegistry.h"

#include <mutex>
#include <vector>

#include "Platform/System/StringUtils.h"

namespace {
struct TClassList {
  std::mutex Lock;
  std::vector<TClass> Classes;
};

TClassList& Registered() {
  static TClassList list;
  return list;
}

TClass FindLocked(const TClassList& AList, const UnicodeString& AClassName) {
  for (TClass c : AList.Classes)
    if (SameText(c->Name, AClassName)) return c;
  return nullptr;
}
}  // namespace

void RegisterClass(TClass AClass) {
  TClassList& list = Registered();
  std::lock_guard guard(list.Lock);
  if (TClass existing = FindLocked(list, AClass->Name)) {
    if (existing == AClass) return;
    throw EFilerError(u"A class named " + AClass->ClassName() + u" already exists");
  }
  list.Classes.push_back(AClass);
}

void RegisterClasses(std::initializer_list<TClass> AClasses) {
  for (TClass c : AClasses) RegisterClass(c);
}

void UnRegisterClass(TClass AClass) {
  TClassList& list = Registered();
  std::lock_guard guard(list.Lock);
  std::erase(list.Classes, AClass);
}

TClass GetClass(const UnicodeString& AClassName) {
  TClassList& list = Registered();
  std::lock_guard guard(list.Lock);
  return FindLocked(list, AClassName);
}

TClass FindClass(const UnicodeString& AClassName) {
  TClass found = GetClass(AClassName);
  if (!found) throw EClassNotFound(u"Class " + AClassName + u" not found");
  return found;
}
