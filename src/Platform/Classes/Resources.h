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

// The program's own resources, made from res/.
HINST HInstance() noexcept;

// The common resource types.
inline constexpr const char16_t* RT_RCDATA = u"RCDATA";
inline constexpr const char16_t* RT_BITMAP = u"BITMAP";

// The entry, or nullptr when the module has none of that name and type.
const TResourceEntry* FindResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType) noexcept;

// Reads one resource in place. A missing one raises EResNotFound "Resource %s not found".
class TResourceStream : public TReadOnlyMemoryStream {
  ZRL_CLASS(TResourceStream, TReadOnlyMemoryStream)
 public:
  TResourceStream(HINST AInstance, std::u16string_view AResName, std::u16string_view AResType);
};
