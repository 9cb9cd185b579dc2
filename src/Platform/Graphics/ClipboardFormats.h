#pragma once
// The clipboard formats: the predefined ones, and names registered by the program.

#include <cstdint>
#include <string_view>

inline constexpr uint16_t CF_BITMAP = 2;

// The identifier of a named format: the same for a name (ASCII case ignored) for the life of the
// process, 0xC000 and up in the order the names were first registered. Raises EArgumentException
// for an empty name and EInvalidOperation when all 16,384 identifiers are in use.
uint16_t RegisterClipboardFormat(std::u16string_view AFormat);
