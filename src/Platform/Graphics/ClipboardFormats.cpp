/*
 * Hands out process-wide numbers for named clipboard formats and answers the name behind a number.
 * Both calls share one registry, made on first use and read or changed under its lock. The map
 * finds a number by upper-case name and the vector finds a name by number, so the two have to grow
 * together.
 */
#include "Platform/Graphics/ClipboardFormats.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/StringUtils.h"

namespace {

constexpr uint32_t kFirstFormat = 0xC000;
constexpr uint32_t kLastFormat = 0xFFFF;

// The process's registered names, as the system keeps them.
struct TFormatRegistry {
  std::mutex Lock;
  std::unordered_map<UnicodeString, uint16_t> Formats;  // by upper-case name
  std::vector<UnicodeString> Names;                      // as first given, by number from the first
};

TFormatRegistry& Registry() {
  static TFormatRegistry registry;
  return registry;
}

}  // namespace

uint16_t RegisterClipboardFormat(std::u16string_view AFormat) {
  if (AFormat.empty()) throw EArgumentException(u"A clipboard format needs a name.");
  TFormatRegistry& registry = Registry();
  const std::lock_guard lock(registry.Lock);
  UnicodeString key = UpperCase(AFormat);
  if (const auto found = registry.Formats.find(key); found != registry.Formats.end()) return found->second;
  // The next number follows from the map's size, so entries must never be removed: with two names
  // registered, the third gets 0xC002.
  const uint32_t next = kFirstFormat + static_cast<uint32_t>(registry.Formats.size());
  if (next > kLastFormat) throw EInvalidOperation(u"No more clipboard formats can be registered.");
  registry.Formats.emplace(std::move(key), static_cast<uint16_t>(next));
  registry.Names.emplace_back(AFormat);
  return static_cast<uint16_t>(next);
}

UnicodeString GetClipboardFormatName(uint16_t AFormat) {
  TFormatRegistry& registry = Registry();
  const std::lock_guard lock(registry.Lock);
  if (AFormat < kFirstFormat || AFormat - kFirstFormat >= registry.Names.size()) return {};
  return registry.Names[AFormat - kFirstFormat];
}
