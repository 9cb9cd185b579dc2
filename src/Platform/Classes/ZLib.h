#pragma once
// Whole-buffer deflate and inflate in the zlib format (header and checksum), with the class
// library's compression exceptions, which carry zlib's own message.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/System/Exceptions.h"

ZRL_EXCEPTION_CLASS(EZLibError, Exception);
ZRL_EXCEPTION_CLASS(EZCompressionError, EZLibError);
ZRL_EXCEPTION_CLASS(EZDecompressionError, EZLibError);

// Deflate makes at most this many bytes of one it reads: a claim of more output than a stream's size
// times this is a broken or hostile stream.
inline constexpr int64_t ZMostInflation = 1032;

// One zlib stream of ASize bytes at ALevel (0..9). EZCompressionError when zlib fails.
std::vector<uint8_t> ZCompress(const void* AData, size_t ASize, int32_t ALevel);

struct TZInflateResult {
  size_t Written = 0;     // bytes placed in the output
  bool Finished = false;  // the stream ended (checksum checked) within the output
};

// One inflate call over the whole input into at most AOutputSize bytes: the output bounds what
// the data may make. A stream that needs more room, or ends early, answers Finished False; damaged
// data raises EZDecompressionError with zlib's message.
TZInflateResult ZDecompressInto(const void* AData, size_t ASize, void* AOutput, size_t AOutputSize);
