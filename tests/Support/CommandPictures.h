#pragma once
// Pictures another program makes: what a command printed (ImageMagick writing a PNG to its standard
// output), and pixels compared byte for byte.

#include <cstdio>
#include <cstring>

#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Types.h"

// What ACommand printed on its standard output; empty when it failed.
inline TBytes CommandOutput(const char* ACommand) {
  TBytes bytes;
  if (FILE* pipe = ::popen(ACommand, "r")) {
    char buffer[4096];
    while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) bytes.insert(bytes.end(), buffer, buffer + got);
    if (::pclose(pipe) != 0) bytes.clear();
  }
  return bytes;
}

inline bool SamePixels(const TDecodedImage& A, const TDecodedImage& B) {
  return A.Width() == B.Width() && A.Height() == B.Height() && std::memcmp(A.Bits(), B.Bits(), A.ByteCount()) == 0;
}
