#include "ZRL/Base/ZRL.Classes.Collections.h"

#include "Platform/System/Exceptions.h"

void ZRLCollectionsDetail::RaiseArgumentOutOfRange() { throw EArgumentOutOfRangeException(u"Argument out of range"); }

void ZRLCollectionsDetail::RaiseOutOfMemory() { throw EOutOfMemory(u"Out of memory"); }

ZRL_IMPLEMENT_CLASS(TZRLInterfaceList)

// The untyped lists: their names without the template's "<void>".

TClass TZRLList<void>::StaticClass() noexcept {
  static const TClassInfo info{u"TZRLList", TList::StaticClass(), {}};
  return &info;
}

void TZRLList<void>::Exchange(int32_t AIndex1, int32_t AIndex2) {
  TList::Exchange(AIndex1, AIndex2);
  DoChanged();
}

bool TZRLList<void>::ChangePlace(int32_t AOldIndex, int32_t ANewIndex) {
  if (!IsValid(AOldIndex) || !IsValid(ANewIndex)) return false;
  Move(AOldIndex, ANewIndex);
  DoChanged();
  return true;
}

void TZRLList<void>::EnsureCapacity(int32_t ACount) {
  const int64_t needed = int64_t{Count()} + ACount;
  if (needed > INT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();
  if (needed > Capacity()) SetCapacity(static_cast<int32_t>(needed));
}

void TZRLList<void>::Notify(void* APtr, TListNotification AAction) {
  TList::Notify(APtr, AAction);
  DoChanged();
}

TClass TZRLObjectList<void>::StaticClass() noexcept {
  static const TClassInfo info{u"TZRLObjectList", TZRLList<void>::StaticClass(), {}};
  return &info;
}

TZRLObjectList<void>::~TZRLObjectList() {
  if (!FOwnsObjects) return;
  for (int32_t i = 0; i < Count(); ++i) try {
      Free(GetItem(i));
    } catch (...) {
    }
}

TObject* TZRLObjectList<void>::Extract(int32_t AIndex) { return static_cast<TObject*>(ExtractAt(AIndex)); }

void TZRLObjectList<void>::Notify(void* APtr, TListNotification AAction) {
  if (FOwnsObjects && AAction == lnDeleted) Free(static_cast<TObject*>(APtr));
  TZRLList<void>::Notify(APtr, AAction);
}
