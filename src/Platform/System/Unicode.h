#pragma once
// UTF-8 <-> UTF-16 at the boundaries of the program (files, the system, the standard library).
// Malformed input never fails: each bad sequence (or unpaired surrogate) becomes U+FFFD.
// TryUTF8ToString is the strict form for input that must be valid.

#include <string>
#include <string_view>

#include "Platform/System/Types.h"

UnicodeString UTF8ToString(std::string_view AText);
// UTF8ToString written to AOut, which has room for one unit a byte of AText (no sequence makes
// more units than bytes); answers the end of what was written.
char16_t* UTF8ToUnits(std::string_view AText, char16_t* AOut) noexcept;
// False (AResult untouched) for any malformed sequence: a stray or missing continuation byte, an
// overlong form, an encoded surrogate, a code above U+10FFFF.
bool TryUTF8ToString(std::string_view AText, UnicodeString& AResult);
std::string UTF8Encode(std::u16string_view AText);
