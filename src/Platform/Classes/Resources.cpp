/*
 * Finds built-in resources by name and type, and opens them as streams over the table's own bytes.
 * A lookup in the program's module falls back to a shared, mutex-guarded list of registered
 * modules; a lookup in another module stays within its own table.
 */
#include "Platform/Classes/Resources.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/StringUtils.h"

ZRL_IMPLEMENT_CLASS(TResourceStream)

namespace {

struct TRegisteredModules {
  std::mutex Lock;
  std::vector<HINST> Modules;
};

TRegisteredModules& RegisteredModules() noexcept {
  // Built on first use, so a library may register from its initialisation routine whatever the
  // order of static construction.
  static TRegisteredModules modules;
  return modules;
}

const TResourceEntry* FindInTable(HINST AInstance, std::u16string_view AName, std::u16string_view AType) noexcept {
  for (const TResourceEntry* entry : AInstance->Entries)
    if (SameText(entry->Name, AName) && SameText(entry->Type, AType)) return entry;
  return nullptr;
}

}  // namespace

void RegisterResourceModule(HINST AModule) {
  // The program's own table is searched first anyway, so it is kept off the list.
  if (!AModule || AModule == HInstance()) return;
  TRegisteredModules& registered = RegisteredModules();
  std::lock_guard guard(registered.Lock);
  if (std::find(registered.Modules.begin(), registered.Modules.end(), AModule) == registered.Modules.end())
    registered.Modules.push_back(AModule);
}

void UnregisterResourceModule(HINST AModule) noexcept {
  TRegisteredModules& registered = RegisteredModules();
  std::lock_guard guard(registered.Lock);
  std::erase(registered.Modules, AModule);
}

const TResourceEntry* FindResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType) noexcept {
  if (!AInstance) return nullptr;
  if (const TResourceEntry* entry = FindInTable(AInstance, AName, AType)) return entry;
  if (AInstance != HInstance()) return nullptr;
  TRegisteredModules& registered = RegisteredModules();
  std::lock_guard guard(registered.Lock);
  for (HINST module : registered.Modules)
    if (const TResourceEntry* entry = FindInTable(module, AName, AType)) return entry;
  return nullptr;
}

TResourceStream::TResourceStream(HINST AInstance, std::u16string_view AResName, std::u16string_view AResType) {
  const TResourceEntry* entry = FindResource(AInstance, AResName, AResType);
  if (!entry) throw EResNotFound(UnicodeString(u"Resource ").append(AResName).append(u" not found"));
  // No bytes are copied, so the table must outlive the stream. The cast only fits SetPointer's
  // signature: the read-only base refuses writes.
  SetPointer(const_cast<uint8_t*>(entry->Data), static_cast<int64_t>(entry->Size));
}
