#include "Platform/Classes/ZLib.h"

#include <zlib.h>

#include <limits>

namespace {
UnicodeString ZMessage(const z_stream& AStream, int AResult) {
  const char* text = AStream.msg ? AStream.msg : zError(AResult);
  // zlib's messages are plain ASCII.
  UnicodeString result;
  for (const char* c = text ? text : "zlib error"; *c; ++c)
    result += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return result;
}

// zlib counts in 32 bits; our buffers stay far below that, and larger ones are refused here.
void CheckLength(size_t ASize) {
  if (ASize > std::numeric_limits<uInt>::max()) throw EZLibError(u"The buffer is too large for zlib");
}
}  // namespace

std::vector<uint8_t> ZCompress(const void* AData, size_t ASize, int32_t ALevel) {
  CheckLength(ASize);
  uLongf size = compressBound(static_cast<uLong>(ASize));
  std::vector<uint8_t> result(size);
  const int rc = compress2(result.data(), &size, static_cast<const Bytef*>(AData), static_cast<uLong>(ASize), ALevel);
  if (rc != Z_OK) {
    z_stream none{};
    throw EZCompressionError(ZMessage(none, rc));
  }
  result.resize(size);
  return result;
}

TZInflateResult ZDecompressInto(const void* AData, size_t ASize, void* AOutput, size_t AOutputSize) {
  CheckLength(ASize);
  CheckLength(AOutputSize);
  z_stream stream{};
  int rc = inflateInit(&stream);
  if (rc != Z_OK) throw EZDecompressionError(ZMessage(stream, rc));
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(AData));
  stream.avail_in = static_cast<uInt>(ASize);
  stream.next_out = static_cast<Bytef*>(AOutput);
  stream.avail_out = static_cast<uInt>(AOutputSize);
  rc = inflate(&stream, Z_FINISH);
  const TZInflateResult result{static_cast<size_t>(stream.total_out), rc == Z_STREAM_END};
  // Z_BUF_ERROR only says the input ended or the output filled up: the caller judges the count.
  if (rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) {
    const UnicodeString message = ZMessage(stream, rc);
    inflateEnd(&stream);
    throw EZDecompressionError(message);
  }
  inflateEnd(&stream);
  return result;
}
