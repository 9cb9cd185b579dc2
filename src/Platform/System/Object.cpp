#include "Platform/System/Object.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"

bool TClassInfo::InheritsFrom(TClass AClass) const noexcept {
  for (TClass c = this; c; c = c->Parent)
    if (c == AClass) return true;
  return false;
}

const TInterfaceEntry* TClassInfo::FindInterface(const TGUID& AIID) const noexcept {
  for (TClass c = this; c; c = c->Parent)
    for (const TInterfaceEntry& entry : c->Interfaces)
      if (entry.IID == AIID) return &entry;
  return nullptr;
}

TClass TObject::StaticClass() noexcept {
  static const UnicodeString name = u"TObject";
  static const TClassInfo info = ObjectDetail::MakeClassInfo<TObject>(name, nullptr, &info);
  return &info;
}

int32_t TObject::GetHashCode() const {
  const auto address = reinterpret_cast<uintptr_t>(this);
  return static_cast<int32_t>(address ^ (address >> 32));
}

bool TObject::GetInterface(const TGUID& AIID, void** AObj) {
  const TInterfaceEntry* entry = ClassType()->FindInterface(AIID);
  *AObj = entry ? entry->Get(this) : nullptr;
  return entry != nullptr;
}

namespace {
// The objects FreeLater queued, freed by the drains, each with the loop level it waits for. Each is
// marked while it waits, so that one deleted another way leaves the queue. The lock keeps the queue
// and the marks whole; the frees themselves belong on the main thread.
struct TDeferredFrees {
  struct TEntry {
    TObject* Object;
    int32_t Level;
    uint64_t Serial;  // tells a drain the entries it found busy apart
  };
  std::mutex Lock;
  std::deque<TEntry> Objects;
  uint64_t NextSerial = 0;
  std::atomic<size_t> Waiting{0};  // Objects.size(), for FreesQueued without the lock
  int32_t Dispatches = 0;          // TDispatchScopes under way (main thread)
};

TDeferredFrees& DeferredFrees() {
  static TDeferredFrees queue;
  return queue;
}

// Under the lock.
void Enqueue(TDeferredFrees& AQueue, TObject* AObject, int32_t ALevel) {
  AQueue.Objects.push_back({AObject, ALevel, AQueue.NextSerial++});
  AQueue.Waiting.store(AQueue.Objects.size(), std::memory_order_release);
}
}  // namespace

TDispatchScope::TDispatchScope() noexcept { ++DeferredFrees().Dispatches; }

TDispatchScope::~TDispatchScope() noexcept {
  TDeferredFrees& queue = DeferredFrees();
  // The loop that made the dispatch turns: it runs inside the dispatches left.
  const int32_t level = --queue.Dispatches;
  if (ObjectDetail::FreesQueued()) DrainDeferredFrees(level);
}

int32_t LoopLevel() noexcept { return std::max(DeferredFrees().Dispatches - 1, 0); }

namespace ObjectDetail {
struct TFreeQueueMark {
  static bool& Of(TObject* AObject) noexcept { return AObject->FFreeQueued; }
};

void UnqueueFree(TObject* AObject) noexcept {
  TDeferredFrees& queue = DeferredFrees();
  std::lock_guard guard(queue.Lock);
  if (!TFreeQueueMark::Of(AObject)) return;
  TFreeQueueMark::Of(AObject) = false;
  std::erase_if(queue.Objects, [AObject](const TDeferredFrees::TEntry& AEntry) { return AEntry.Object == AObject; });
  queue.Waiting.store(queue.Objects.size(), std::memory_order_release);
}

bool FreesQueued() noexcept { return DeferredFrees().Waiting.load(std::memory_order_acquire) != 0; }
}  // namespace ObjectDetail

namespace ObjectDetail {
void RaiseInvalidCast() { throw EInvalidCast(u"Invalid class typecast"); }

void FreeObject(TObject* AObject) {
  if (AObject) {
    if (const UnicodeString busy = AObject->BusyReason(); !busy.empty()) {
#if SKINEDITOR_COUNT_REFERENCES
      throw EInvalidOperation(u"Cannot free a " + AObject->ClassName() + u" while " + busy +
                              u": free it with FreeLater");
#else
      QueueFree(AObject, LoopLevel());
      return;
#endif
    }
  }
  if (const std::exception_ptr error = ReleaseObject(AObject)) std::rethrow_exception(error);
}

std::exception_ptr ReleaseObject(TObject* AObject) {
  if (!AObject) return {};
  // Caught here rather than as a call into freed memory when the last reference goes.
  if (const int32_t count = AObject->BorrowedReferenceCount(); count != 0)
    throw EInvalidPointer(u"Cannot free a " + AObject->ClassName() + u": " + IntToStr(count) +
                          (count == 1 ? u" interface reference to it remains" : u" interface references to it remain"));
  AObject->CanFree();
  // From here on the object goes, whatever its release steps raise.
  std::exception_ptr error;
  try {
    AObject->BeforeDestruction();
  } catch (...) {
    error = std::current_exception();
  }
  delete AObject;
  return error;
}

void QueueFree(TObject* AObject, int32_t ALevel) {
  if (!AObject) return;
  TDeferredFrees& queue = DeferredFrees();
  std::lock_guard guard(queue.Lock);
  if (TFreeQueueMark::Of(AObject)) {
    // Queued already: it waits for the outer of the two levels.
    for (TDeferredFrees::TEntry& entry : queue.Objects)
      if (entry.Object == AObject) entry.Level = std::min(entry.Level, ALevel);
    return;
  }
  Enqueue(queue, AObject, ALevel);
  TFreeQueueMark::Of(AObject) = true;
}

UnicodeString SpellingToText(std::string_view ASpelling) { return UnicodeString(ASpelling.begin(), ASpelling.end()); }

UnicodeString NestedClassName(std::string_view ASpelling) {
  const size_t arguments = ASpelling.find('<');
  if (arguments == std::string_view::npos || ASpelling.find(">::", arguments) == std::string_view::npos) return {};
  const size_t scope = ASpelling.rfind("::", arguments);  // the namespaces before the template
  return SpellingToText(scope == std::string_view::npos ? ASpelling : ASpelling.substr(scope + 2));
}
}  // namespace ObjectDetail

void DrainDeferredFrees(int32_t ALevel) {
  TDeferredFrees& queue = DeferredFrees();
  std::vector<uint64_t> busy;  // entries left for a later drain
  for (;;) {
    // One at a time: a free may queue more, or queue again one that is still waiting.
    TObject* object;
    uint64_t serial;
    {
      std::lock_guard guard(queue.Lock);
      const auto next = std::find_if(queue.Objects.begin(), queue.Objects.end(), [&](const TDeferredFrees::TEntry& E) {
        return E.Level >= ALevel && std::find(busy.begin(), busy.end(), E.Serial) == busy.end();
      });
      if (next == queue.Objects.end()) return;
      object = next->Object;
      serial = next->Serial;
    }
    // Asked outside the lock: the object's answer is its own code.
    bool waits = true;
    try {
      waits = !object->BusyReason().empty();
    } catch (...) {
      ReportTeardownError();
    }
    if (waits) {
      busy.push_back(serial);
      continue;
    }
    {
      std::lock_guard guard(queue.Lock);
      const auto entry = std::find_if(queue.Objects.begin(), queue.Objects.end(),
                                      [serial](const TDeferredFrees::TEntry& E) { return E.Serial == serial; });
      if (entry == queue.Objects.end()) continue;
      queue.Objects.erase(entry);
      queue.Waiting.store(queue.Objects.size(), std::memory_order_release);
      ObjectDetail::TFreeQueueMark::Of(object) = false;
    }
    try {
      ObjectDetail::FreeObject(object);
    } catch (...) {
      ReportTeardownError();
    }
  }
}

void TReleaseErrors::Free(TObject* AObject) { Keep(ObjectDetail::ReleaseObject(AObject)); }
