#pragma once
// UTF-8 <-> UTF-16 at the boundaries of the program (files, the system, the standard library).
// Malformed input never fails: each bad sequence (or unpaired surrogate) becomes U+FFFD.

#include <string>
#include <string_view>

#include "Platform/System/Types.h"

UnicodeString UTF8ToString(std::string_view AText);
std::string UTF8Encode(std::u16string_view AText);
