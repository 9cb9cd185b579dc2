#pragma once
// Resources built into the program. Each module (the program, or a test's own set) is a table of
// entries generated at build time from a folder of files (see res/README.md); a module handle
// points at its table. Names and types compare without regard to ASCII case.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "Platform/Classes/Streams.h"

struct TResourceEntry {
  const char16_t* Type;
  const char16_t* Name;
  const uint8_t* Data;
  size_t Size;
};

struct TResourceModule {
  std::span<const TResourceEntry* const> Entries;
};

using HINST = const TResourceModule*;

// The program's own resources, made from res/, and the tables of the libraries registered below.
HINST HInstance() noexcept;

// A library that links a table of its own (the pictures its level's generator made) adds it to the
// program's module from its initialisation routine, and takes it out again when it ends. Lookups
// in HInstance() search its own table first, then the registered ones in the order they came.
// Registering a table twice is the same as once.
void RegisterResourceModule(HINST AModule);
void UnregisterResourceModule(HINST AModule) noexcept;

// The common resource types.
inline constexpr const char16_t* RT_RCDATA = u"RCDATA";
inline constexpr const char16_t* RT_BITMAP = u"BITMAP";

// The entry, or nullptr when the module has none of that name and type. Safe from any thread.
const TResourceEntry* FindResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType) noexcept;

// Reads one resource in place. A missing one raises EResNotFound "Resource %s not found".
class TResourceStream : public TReadOnlyMemoryStream {
  ZRL_CLASS(TResourceStream, TReadOnlyMemoryStream)
 public:
  TResourceStream(HINST AInstance, std::u16string_view AResName, std::u16string_view AResType);
};
