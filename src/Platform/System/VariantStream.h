#pragma once
// A Variant as bytes, for snapshots that stay inside the process (the undo history's commands): a
// kind byte, then the value in little-endian order. Integers of 32 and 64 bits, signed or not, keep
// their type, so an ARGB colour from 0x80000000 up comes back as the same Cardinal; the 8- and
// 16-bit integers come back as Integer (what a property of any integer type takes). Texts are
// UTF-16 with a 32-bit count of code units. Object references have no bytes.
//
// The bytes come and go through two small callbacks, so any stream can carry them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "Platform/System/Variant.h"

// Appends ACount bytes.
using TVariantByteWriter = std::function<void(const void* ABuffer, size_t ACount)>;
// Fills ABuffer with exactly ACount bytes, or raises EReadError when fewer are left.
using TVariantByteReader = std::function<void(void* ABuffer, size_t ACount)>;

// An object reference raises EWriteError "A Variant holding an object cannot be written".
void WriteVariant(const Variant& AValue, const TVariantByteWriter& AWrite);
// An unknown kind byte raises EReadError "Unknown Variant kind %d"; bytes that end early raise
// the reader's EReadError.
Variant ReadVariant(const TVariantByteReader& ARead);

std::vector<uint8_t> VariantToBytes(const Variant& AValue);
// ABytes must hold one value; what follows it is left alone. A short payload raises EReadError
// "Stream read error".
Variant VariantFromBytes(std::span<const uint8_t> ABytes);
