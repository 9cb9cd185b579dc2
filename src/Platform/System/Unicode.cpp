#include "Platform/System/Unicode.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {
constexpr char16_t kReplacement = 0xFFFD;

// Eight bytes at P (or units at P, four at a time) all below 0x80.
bool AsciiBlock(const unsigned char* P) noexcept {
  uint64_t word;
  std::memcpy(&word, P, sizeof word);
  return (word & 0x8080808080808080u) == 0;
}
bool AsciiBlock(const char16_t* P) noexcept {
  uint64_t word;
  std::memcpy(&word, P, sizeof word);
  return (word & 0xFF80FF80FF80FF80u) == 0;
}

// Bytes read as a word in memory order: the first byte is the lowest.
uint32_t LittleEndian(uint32_t AWord) noexcept {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(AWord);
  return AWord;
}

// The one UTF-8 decoder, writing to AOut, which has room for one unit per byte (no sequence makes
// more units than bytes). Lenient: each malformed sequence becomes U+FFFD. Strict: the first one
// stops the decoding and the answer is nullptr. Answers the end of what was written.
char16_t* DecodeUTF8(std::string_view AText, bool AStrict, char16_t* AOut) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(AText.data());
  const auto* end = p + AText.size();
  char16_t* out = AOut;
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      *out++ = lead;
      ++p;
      if (p == end || *p >= 0x80) continue;
      // A run of ASCII goes eight bytes at a time.
      while (end - p >= 8 && AsciiBlock(p)) {
        for (int k = 0; k < 8; ++k) out[k] = p[k];
        p += 8;
        out += 8;
      }
      while (p < end && *p < 0x80) *out++ = *p++;
      continue;
    }
    // Well-formed two- and three-byte sequences, the common ones, go straight through.
    if (lead >= 0xC2 && lead <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      *out++ = static_cast<char16_t>((lead & 0x1F) << 6 | (p[1] & 0x3F));
      p += 2;
      continue;
    }
    if ((lead & 0xF0) == 0xE0 && end - p >= 4) {
      // A run of three-byte sequences (CJK text) checks each with one look at four bytes; a single
      // ASCII byte between them (a space) stays in the run.
      const unsigned char* const start = p;
      do {
        if (*p < 0x80) {
          if (p[1] < 0x80) break;
          *out++ = *p++;
          continue;
        }
        uint32_t word;
        std::memcpy(&word, p, sizeof word);
        word = LittleEndian(word);
        if ((word & 0xC0C0F0u) != 0x8080E0u) break;
        const uint32_t code = (word & 0x0Fu) << 12 | (word >> 2 & 0xFC0u) | (word >> 16 & 0x3Fu);
        if (code < 0x800 || code - 0xD800 < 0x800) break;
        *out++ = static_cast<char16_t>(code);
        p += 3;
      } while (end - p >= 4);
      if (p != start) continue;
    }
    if ((lead & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      const char32_t code = (lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
      if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) {
        *out++ = static_cast<char16_t>(code);
        p += 3;
        continue;
      }
    }
    int length;
    char32_t code;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
      if (AStrict) return nullptr;
      *out++ = kReplacement;  // stray continuation byte or a lead that cannot start a sequence
      ++p;
      continue;
    }
    int taken = 1;
    while (taken < length && p + taken < end && (p[taken] & 0xC0) == 0x80) {
      code = (code << 6) | (p[taken] & 0x3F);
      ++taken;
    }
    if (taken < length || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      if (AStrict) return nullptr;
      *out++ = kReplacement;
      p += taken;  // the bytes read belong to the broken sequence; the next one starts fresh
      continue;
    }
    if (code < 0x10000) {
      *out++ = static_cast<char16_t>(code);
    } else {
      code -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (code >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
    p += length;
  }
  return out;
}

bool DecodeUTF8(std::string_view AText, bool AStrict, UnicodeString& AOut) {
  AOut.resize(AText.size());
  char16_t* end = DecodeUTF8(AText, AStrict, AOut.data());
  if (!end) return false;
  AOut.resize(static_cast<size_t>(end - AOut.data()));
  return true;
}
}  // namespace

UnicodeString UTF8ToString(std::string_view AText) {
  UnicodeString out;
  DecodeUTF8(AText, false, out);
  return out;
}

bool TryUTF8ToString(std::string_view AText, UnicodeString& AResult) {
  UnicodeString out;
  if (!DecodeUTF8(AText, true, out)) return false;
  AResult = std::move(out);
  return true;
}

std::string UTF8Encode(std::u16string_view AText) {
  // At most three bytes a unit (a pair's four bytes come from two units); what is left over is
  // given back when it is much.
  std::string out(AText.size() * 3, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  const char16_t* p = AText.data();
  const char16_t* end = p + AText.size();
  while (p < end) {
    if (*p < 0x80) {
      *o++ = static_cast<unsigned char>(*p++);
      if (p == end || *p >= 0x80) continue;
      while (end - p >= 4 && AsciiBlock(p)) {
        for (int k = 0; k < 4; ++k) o[k] = static_cast<unsigned char>(p[k]);
        p += 4;
        o += 4;
      }
      while (p < end && *p < 0x80) *o++ = static_cast<unsigned char>(*p++);
      continue;
    }
    char32_t code = *p++;
    if (code < 0x800) {
      *o++ = static_cast<unsigned char>(0xC0 | (code >> 6));
      *o++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
      continue;
    }
    if (code < 0xD800 || code > 0xDFFF) {
      *o++ = static_cast<unsigned char>(0xE0 | (code >> 12));
      *o++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
      continue;
    }
    // A surrogate: with its partner four bytes, alone the replacement character.
    if (code <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (*p++ - 0xDC00);
      *o++ = static_cast<unsigned char>(0xF0 | (code >> 18));
      *o++ = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else {
      *o++ = static_cast<unsigned char>(0xE0 | (kReplacement >> 12));
      *o++ = static_cast<unsigned char>(0x80 | ((kReplacement >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (kReplacement & 0x3F));
    }
  }
  out.resize(static_cast<size_t>(o - reinterpret_cast<unsigned char*>(out.data())));
  if (out.capacity() > 2 * out.size() + 64) out.shrink_to_fit();
  return out;
}
