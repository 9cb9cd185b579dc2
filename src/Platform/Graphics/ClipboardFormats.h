#pragma once
// The clipboard formats: the predefined ones, and names registered by the program.

#include <cstdint>
#include <string_view>

#include "Platform/System/Types.h"

// The predefined formats the program exchanges, by their system numbers.
inline constexpr uint16_t CF_TEXT = 1;         // 8-bit text in the system's code page, zero-terminated
inline constexpr uint16_t CF_BITMAP = 2;
inline constexpr uint16_t CF_UNICODETEXT = 13;  // UTF-16 text, zero-terminated
inline constexpr uint16_t CF_HDROP = 15;        // a file list (DROPFILES)

// The identifier of a named format: the same for a name (ASCII case ignored) for the life of the
// process, 0xC000 and up in the order the names were first registered. Raises EArgumentException
// for an empty name and EInvalidOperation when all 16,384 identifiers are in use.
uint16_t RegisterClipboardFormat(std::u16string_view AFormat);
// The name a format was first registered with; empty for a predefined format or a number no name
// has.
UnicodeString GetClipboardFormatName(uint16_t AFormat);
