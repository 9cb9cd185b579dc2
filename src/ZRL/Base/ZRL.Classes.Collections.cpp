/*
 * Implements the parts of the containers that don't depend on an item type: raising their
 * exceptions, the untyped lists, the object list under the typed ones, the listener list and the
 * string comparer. Both kinds of object list free an item from their Notify override when a
 * removal is reported, so ownership rests on those reports arriving; their destructors free what
 * is left directly. The listener list changes its data and fires its change event under one lock.
 * The comparer's Equals and GetHashCode must go on using the same upper-casing, or string-keyed
 * maps would miss keys.
 */
#include "ZRL/Base/ZRL.Classes.Collections.h"

#include "Platform/System/Exceptions.h"
#include "Platform/System/StringUtils.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Hashes.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

void ZRLCollectionsDetail::RaiseArgumentOutOfRange() { throw EArgumentOutOfRangeException(u"Argument out of range"); }

void ZRLCollectionsDetail::RaiseOutOfMemory() { throw EOutOfMemory(u"Out of memory"); }

void ZRLCollectionsDetail::RaiseListError(const char16_t* AMessage) { throw EListError(AMessage); }

void ZRLCollectionsDetail::RaiseInvalidCast() { throw EInvalidCast(u"Invalid class typecast"); }

void ZRLCollectionsDetail::RaiseException(std::u16string_view AMessage) { throw Exception(UnicodeString(AMessage)); }

ZRL_IMPLEMENT_CLASS(TZRLInterfaceList)
ZRL_IMPLEMENT_CLASS(TZRLVariantList)
ZRL_IMPLEMENT_CLASS(TZRLObjectDictionary)
ZRL_IMPLEMENT_CLASS(TZRLStringsMap)

// The untyped lists: their names without the template's "<void>".

ZRL_IMPLEMENT_CLASS_NAMED(TZRLList<void>, "TZRLList")

void TZRLList<void>::Exchange(int32_t AIndex1, int32_t AIndex2) {
  TList::Exchange(AIndex1, AIndex2);
  DoChanged();
}

// The range check comes first, so an invalid index gives False instead of TList's EListError.
// ChangePlace(0, 2) on A, B, C gives B, C, A.
bool TZRLList<void>::ChangePlace(int32_t AOldIndex, int32_t ANewIndex) {
  if (!IsValid(AOldIndex) || !IsValid(ANewIndex)) return false;
  Move(AOldIndex, ANewIndex);
  DoChanged();
  return true;
}

void TZRLList<void>::EnsureCapacity(int32_t ACount) { ZRLCollectionsDetail::EnsureCapacity(*this, ACount); }

void TZRLList<void>::Notify(void* APtr, TListNotification AAction) {
  TList::Notify(APtr, AAction);
  DoChanged();
}

ZRL_IMPLEMENT_CLASS_NAMED(TZRLObjectList<void>, "TZRLObjectList")

TZRLObjectList<void>::~TZRLObjectList() {
  if (!FOwnsObjects) return;
  // Each item has its own try, so one object that raises while being freed doesn't keep the later
  // ones from being freed.
  for (int32_t i = 0; i < Count(); ++i) try {
      Free(GetItem(i));
    } catch (...) {
      ReportTeardownError();
    }
}

TObject* TZRLObjectList<void>::Extract(int32_t AIndex) { return static_cast<TObject*>(ExtractAt(AIndex)); }

void TZRLObjectList<void>::Notify(void* APtr, TListNotification AAction) {
  // The object is freed before the inherited call, which fires OnChanged, so from there on APtr is
  // only an address and must not be dereferenced. Other actions than lnDeleted leave the object
  // alive.
  if (FOwnsObjects && AAction == lnDeleted) Free(static_cast<TObject*>(APtr));
  TZRLList<void>::Notify(APtr, AAction);
}

// The list of objects underneath every typed object list.

ZRL_IMPLEMENT_CLASS_NAMED(TZRLObjectList<TObject>, "TZRLObjectList<TObject>")

TZRLObjectList<TObject>::TZRLObjectList(IRef<IComparer<TObject*>> AComparer, bool AOwnsObjects)
    : inherited(std::move(AComparer)), FOwnsObjects(AOwnsObjects) {
  // Has to run here again: while the base constructor ran, FOwnsObjects was not set and this
  // class's override could not be reached.
  UpdateNotificationFlag();
}

TZRLObjectList<TObject>::~TZRLObjectList() {
  // Items are freed straight from the list, with no cnRemoved report. The base destructor could
  // not do it through Notify, because this class's override is out of reach by then.
  if (FOwnsObjects)
    for (TObject* item : *this) try {
        ::Free(item);
      } catch (...) {
        ReportTeardownError();
      }
}

void TZRLObjectList<TObject>::SetOwnsObjects(bool AValue) {
  FOwnsObjects = AValue;
  UpdateNotificationFlag();
}

// The inherited call comes first, so a handler told of a removal still gets a live object; Release
// then frees it.
void TZRLObjectList<TObject>::Notify(TObject* const& AItem, TCollectionNotification AAction) {
  inherited::Notify(AItem, AAction);
  Release(AItem, AAction);
}

void TZRLObjectList<TObject>::UpdateNotificationFlag() {
  inherited::UpdateNotificationFlag();
  // An owning list needs the reports even without a handler, since Release hangs on them; without
  // this line removed objects would leak. When ownership is switched off, the inherited choice
  // stands.
  if (FOwnsObjects) SetNotifications(true);
}

// Passes an object from AValue to the list so that exactly one of them owns it at any moment. A
// list that owns nothing refuses before storing, and AValue still frees the object.
template <class F>
void TZRLObjectList<TObject>::Adopt(TOwned<TObject>& AValue, F&& AStore) {
  if (!FOwnsObjects) throw EInvalidOperation(ClassName() + u" does not own its objects");
  TObject* object = AValue.get();
  const int32_t count = Count();
  // With 2 items, a handler that raises after the third was stored leaves Count() at 3, so AValue
  // lets go and the list keeps the object. If storing itself failed, the count is still 2 and
  // AValue frees the object as the exception passes.
  try {
    AStore(object);
  } catch (...) {
    // Stored before a handler raised: the list has it now.
    if (Count() > count && IndexOf(object) >= 0) AValue.release();
    throw;
  }
  AValue.release();
}

int32_t TZRLObjectList<TObject>::Add(TOwned<TObject> AValue) {
  int32_t index = -1;
  Adopt(AValue, [&](TObject* AObject) { index = inherited::Add(AObject); });
  return index;
}

void TZRLObjectList<TObject>::Insert(int32_t AIndex, TOwned<TObject> AValue) {
  Adopt(AValue, [&](TObject* AObject) { inherited::Insert(AIndex, AObject); });
}

void TZRLObjectList<TObject>::Release(TObject* AItem, TCollectionNotification AAction) {
  // cnExtracted is left out on purpose: an extracted object goes back to the caller, who then owns
  // it.
  if (FOwnsObjects && AAction == cnRemoved) ::Free(AItem);
}

// TZRLListenerList

ZRL_IMPLEMENT_CLASS(TZRLListenerList)

TZRLListenerList::TZRLListenerList(int32_t AInitialCapacity) : FLock(this, u"TZRLListenerList") {
  FData.Reserve(AInitialCapacity);
}

TZRLListenerList::~TZRLListenerList() {
  // Released while the list and its lock still exist: a listener may remove itself as it goes.
  try {
    FData.Clear();
  } catch (...) {
    ReportTeardownError();
  }
}

// No check for duplicates: a listener added twice is held twice and needs two Remove calls.
// FOnChange runs with the lock still held, here and in Remove and Clear.
void TZRLListenerList::Add(const IRef<IInterface>& AListener) {
  TZRLCriticalSectionGuard guard(FLock);
  FData.Add(AListener);
  zrCallNotifyEvent(this, FOnChange);
}

void TZRLListenerList::Remove(IInterface* AListener) {
  TZRLCriticalSectionGuard guard(FLock);
  // By pointer: a temporary reference to a listener nobody holds would free it.
  const int32_t index =
      FData.IndexOfIf([AListener](const IRef<IInterface>& AItem) { return AItem.get() == AListener; });
  if (index < 0) return;
  FData.Delete(index);
  zrCallNotifyEvent(this, FOnChange);
}

void TZRLListenerList::Clear() {
  TZRLCriticalSectionGuard guard(FLock);
  // An already empty list fires no FOnChange.
  if (FData.Count() == 0) return;
  FData.Clear();
  zrCallNotifyEvent(this, FOnChange);
}

// Asks the listeners in list order until one supports AIID; null entries are skipped.
bool TZRLListenerList::Contains(const TGUID& AIID) {
  TZRLCriticalSectionGuard guard(FLock);
  for (const IRef<IInterface>& listener : FData) {
    void* answer = nullptr;
    if (listener && listener->QueryInterface(AIID, &answer) == S_OK) {
      listener->_Release();  // counts are kept per object: this balances the query's reference
      return true;
    }
  }
  return false;
}

// TZRLStringComparer

ZRL_IMPLEMENT_CLASS(TZRLStringComparer)

int32_t TZRLStringComparer::Compare(const UnicodeString& ALeft, const UnicodeString& ARight) {
  return zrCompareStrings(ALeft, ARight, FIgnoreCase);
}

bool TZRLStringComparer::Equals(const UnicodeString& ALeft, const UnicodeString& ARight) {
  // Holds when ignoring case too: upper-casing here keeps the number of code units, as the buffer
  // in GetHashCode also assumes.
  if (ALeft.size() != ARight.size()) return false;
  return FIgnoreCase ? AnsiSameUpperCase(ALeft, ARight) : ALeft == ARight;
}

int32_t TZRLStringComparer::GetHashCode(const UnicodeString& AValue) {
  if (!FIgnoreCase || AValue.empty()) return TZRLHashBobJenkins::Calculate(AValue, nullptr);
  // The upper-cased text goes through a buffer on the stack unless it is long.
  Char small[128];
  UnicodeString large;
  Char* upper = small;
  // A text of 128 units still fits the stack buffer; one of 129 goes to the heap string.
  if (AValue.size() > std::size(small)) {
    large.resize(AValue.size());
    upper = large.data();
  }
  AnsiUpperCaseInto(AValue, upper);
  uint32_t hash = 0;
  // The length is in bytes, not units: 5 characters are hashed as 10 bytes.
  TZRLHashBobJenkins::Update(hash, upper, static_cast<int32_t>(AValue.size() * sizeof(Char)));
  return static_cast<int32_t>(hash);
}
