#pragma once
// The two colour types of the program. Both are 32-bit integers, yet the object inspector edits
// them differently, so they are distinct types with their own type information.

#include <cstdint>

#include "Platform/System/TypeInfo.h"

enum class TColor : int32_t {};        // GDI-style colour: red in the low byte; a high byte marks system colours
enum class TAlphaColor : uint32_t {};  // ARGB: alpha in the top byte, blue in the lowest

ZRL_DECLARE_TYPE_INFO(TColor);
ZRL_DECLARE_TYPE_INFO(TAlphaColor);
