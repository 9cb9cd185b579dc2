#include "Platform/System/Unicode.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {
constexpr char16_t kReplacement = 0xFFFD;

// Eight bytes at P all below 0x80.
bool AsciiBlock(const unsigned char* P) noexcept {
  uint64_t word;
  std::memcpy(&word, P, sizeof word);
  return (word & 0x8080808080808080u) == 0;
}

// Bytes read as a word in memory order: the first byte is the lowest.
uint32_t LittleEndian(uint32_t AWord) noexcept {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(AWord);
  return AWord;
}

// The converters' blocks use SSSE3's byte shuffle, which every x86-64 processor of the last fifteen
// years has; elsewhere every character goes one at a time.
bool HasBlockVectors() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  return ssse3;
#else
  return false;
#endif
}

#if defined(__x86_64__) || defined(__i386__)
// For each eight-bit mask, the byte shuffle that packs what a block keeps to its front, and how
// much it keeps.
struct TPackTable {
  uint8_t Shuffle[256][16];
  uint8_t Length[256];
};

// Packs the 16-bit lanes whose bit is set to the front; the length counts units.
constexpr TPackTable MakeUnitPackTable() {
  TPackTable table{};
  for (int keep = 0; keep < 256; ++keep) {
    int length = 0;
    for (int lane = 0; lane < 8; ++lane) {
      if (!(keep >> lane & 1)) continue;
      table.Shuffle[keep][length++] = static_cast<uint8_t>(2 * lane);
      table.Shuffle[keep][length++] = static_cast<uint8_t>(2 * lane + 1);
    }
    for (int k = length; k < 16; ++k) table.Shuffle[keep][k] = 0x80;
    table.Length[keep] = static_cast<uint8_t>(length / 2);
  }
  return table;
}

alignas(16) constexpr TPackTable kUnitPackTable = MakeUnitPackTable();

// Bytes whose (byte & AMask) is AValue, one bit a byte.
__attribute__((target("ssse3"), always_inline)) inline unsigned ByteClass(__m128i ABytes, uint8_t AMask,
                                                                          uint8_t AValue) {
  const __m128i masked = _mm_and_si128(ABytes, _mm_set1_epi8(static_cast<char>(AMask)));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(masked, _mm_set1_epi8(static_cast<char>(AValue)))));
}

// Decodes from AByte while the sequences that start in the next eight bytes are well-formed and
// one, two or three bytes long, and sixteen bytes or more are left; answers the first byte not read.
// Only well-formed sequences are taken, so strict and lenient decoding agree on them and anything
// else is left to the decoder's own steps. AOut must have room for one unit a byte.
__attribute__((target("ssse3"))) const unsigned char* DecodeBlocks(const unsigned char* AByte,
                                                                   const unsigned char* AEnd,
                                                                   char16_t*& AOut) noexcept {
  const __m128i zero = _mm_setzero_si128();
  char16_t* out = AOut;
  while (AEnd - AByte >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AByte));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if (high == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
      AByte += 16;
      out += 16;
      continue;
    }
    // The sequences starting in the first eight bytes, and the continuation bytes they need.
    const unsigned lead2 = ByteClass(bytes, 0xE0, 0xC0) & 0xFF;
    const unsigned lead3 = ByteClass(bytes, 0xF0, 0xE0) & 0xFF;
    const unsigned continuation = ByteClass(bytes, 0xC0, 0x80);
    if (((~high | lead2 | lead3 | continuation) & 0xFF) != 0xFF) break;  // a longer lead or a stray byte
    const unsigned needed = lead2 << 1 | lead3 << 1 | lead3 << 2;
    const int length = 8 + (lead3 >> 7 ? 2 : (lead3 >> 6 & 1) | (lead2 >> 7));
    if ((continuation & ((1u << length) - 1)) != needed) break;
    // Each start's code in its 16-bit lane: the byte, or the two or three bytes from it.
    const __m128i first = _mm_unpacklo_epi8(bytes, zero);
    const __m128i second = _mm_and_si128(_mm_unpacklo_epi8(_mm_srli_si128(bytes, 1), zero), _mm_set1_epi16(0x3F));
    const __m128i third = _mm_and_si128(_mm_unpacklo_epi8(_mm_srli_si128(bytes, 2), zero), _mm_set1_epi16(0x3F));
    const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(first, _mm_set1_epi16(0x1F)), 6), second);
    const __m128i three = _mm_or_si128(_mm_slli_epi16(first, 12), _mm_or_si128(_mm_slli_epi16(second, 6), third));
    const __m128i isTwo = _mm_cmpeq_epi16(_mm_and_si128(first, _mm_set1_epi16(0xE0)), _mm_set1_epi16(0xC0));
    const __m128i isThree = _mm_cmpeq_epi16(_mm_and_si128(first, _mm_set1_epi16(0xF0)), _mm_set1_epi16(0xE0));
    // Overlong forms (below U+0080 in two bytes, below U+0800 in three) and surrogates are not taken.
    const __m128i top5 = _mm_and_si128(three, _mm_set1_epi16(static_cast<int16_t>(0xF800)));
    const __m128i badTwo = _mm_and_si128(isTwo, _mm_cmpeq_epi16(_mm_and_si128(first, _mm_set1_epi16(0x1E)), zero));
    const __m128i badThree = _mm_and_si128(
        isThree,
        _mm_or_si128(_mm_cmpeq_epi16(top5, zero), _mm_cmpeq_epi16(top5, _mm_set1_epi16(static_cast<int16_t>(0xD800)))));
    if (_mm_movemask_epi8(_mm_or_si128(badTwo, badThree)) != 0) break;
    const __m128i codes =
        _mm_or_si128(_mm_and_si128(isThree, three),
                     _mm_or_si128(_mm_and_si128(isTwo, two), _mm_andnot_si128(_mm_or_si128(isTwo, isThree), first)));
    const unsigned starts = ~continuation & 0xFF;
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kUnitPackTable.Shuffle[starts]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(codes, shuffle));
    out += kUnitPackTable.Length[starts];
    AByte += length;
  }
  AOut = out;
  return AByte;
}
#endif

// The one UTF-8 decoder, writing to AOut, which has room for one unit per byte (no sequence makes
// more units than bytes). Lenient: each malformed sequence becomes U+FFFD. Strict: the first one
// stops the decoding and the answer is nullptr. Answers the end of what was written.
char16_t* DecodeUTF8(std::string_view AText, bool AStrict, char16_t* AOut) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(AText.data());
  const auto* end = p + AText.size();
  char16_t* out = AOut;
#if defined(__x86_64__) || defined(__i386__)
  const bool blocks = HasBlockVectors();
#endif
  while (p < end) {
#if defined(__x86_64__) || defined(__i386__)
    if (blocks) {
      p = DecodeBlocks(p, end, out);
      if (p == end) break;
    }
#endif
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

char16_t* UTF8ToUnits(std::string_view AText, char16_t* AOut) noexcept { return DecodeUTF8(AText, false, AOut); }

bool TryUTF8ToString(std::string_view AText, UnicodeString& AResult) {
  UnicodeString out;
  if (!DecodeUTF8(AText, true, out)) return false;
  AResult = std::move(out);
  return true;
}

namespace {
// The bytes of the unit at AUnit (with its partner when it is the first of a pair), written at AOut;
// answers the next unit.
inline __attribute__((always_inline)) const char16_t* EncodeUnit(const char16_t* AUnit, const char16_t* AEnd,
                                                                 unsigned char*& AOut) noexcept {
  char32_t code = *AUnit++;
  unsigned char* o = AOut;
  if (code < 0x80) {
    *o++ = static_cast<unsigned char>(code);
  } else if (code < 0x800) {
    *o++ = static_cast<unsigned char>(0xC0 | (code >> 6));
    *o++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
  } else if (code < 0xD800 || code > 0xDFFF) {
    *o++ = static_cast<unsigned char>(0xE0 | (code >> 12));
    *o++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    *o++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
  } else if (code <= 0xDBFF && AUnit < AEnd && *AUnit >= 0xDC00 && *AUnit <= 0xDFFF) {
    // A surrogate: with its partner four bytes, alone the replacement character.
    code = 0x10000 + ((code - 0xD800) << 10) + (*AUnit++ - 0xDC00);
    *o++ = static_cast<unsigned char>(0xF0 | (code >> 18));
    *o++ = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    *o++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    *o++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
  } else {
    *o++ = static_cast<unsigned char>(0xE0 | (kReplacement >> 12));
    *o++ = static_cast<unsigned char>(0x80 | ((kReplacement >> 6) & 0x3F));
    *o++ = static_cast<unsigned char>(0x80 | (kReplacement & 0x3F));
  }
  AOut = o;
  return AUnit;
}

#if defined(__x86_64__) || defined(__i386__)
// Blocks of eight units with no surrogate among them, each unit's one, two or three bytes made in a
// lane of its own and packed together by a shuffle that the lanes' lengths choose. Runs of units
// below U+0800 (European text with its ASCII) use 16-bit lanes, eight to a shuffle; blocks with
// longer units (CJK text with its spaces) 32-bit lanes, four to a shuffle. No branch depends on the
// mix of lengths inside a block.
// By the lanes that hold ASCII, one bit a lane; the length counts bytes.
constexpr TPackTable MakeShortPackTable() {
  TPackTable table{};
  for (int ascii = 0; ascii < 256; ++ascii) {
    int length = 0;
    for (int lane = 0; lane < 8; ++lane) {
      table.Shuffle[ascii][length++] = static_cast<uint8_t>(2 * lane);
      if (!(ascii >> lane & 1)) table.Shuffle[ascii][length++] = static_cast<uint8_t>(2 * lane + 1);
    }
    for (int k = length; k < 16; ++k) table.Shuffle[ascii][k] = 0x80;  // a zero byte
    table.Length[ascii] = static_cast<uint8_t>(length);
  }
  return table;
}

// By the lanes from U+0080 up (low four bits) and from U+0800 up (high four bits); the length
// counts bytes.
constexpr TPackTable MakeWidePackTable() {
  TPackTable table{};
  for (int classes = 0; classes < 256; ++classes) {
    int length = 0;
    for (int lane = 0; lane < 4; ++lane) {
      const int bytes = 1 + (classes >> lane & 1) + (classes >> (lane + 4) & 1);
      for (int k = 0; k < bytes; ++k) table.Shuffle[classes][length++] = static_cast<uint8_t>(4 * lane + k);
    }
    for (int k = length; k < 16; ++k) table.Shuffle[classes][k] = 0x80;
    table.Length[classes] = static_cast<uint8_t>(length);
  }
  return table;
}

alignas(16) constexpr TPackTable kShortPackTable = MakeShortPackTable();
alignas(16) constexpr TPackTable kWidePackTable = MakeWidePackTable();

#define ZRL_SSSE3 __attribute__((target("ssse3"), always_inline)) inline

ZRL_SSSE3 __m128i Select(__m128i AMask, __m128i A, __m128i B) {
  return _mm_or_si128(_mm_and_si128(AMask, A), _mm_andnot_si128(AMask, B));
}

ZRL_SSSE3 __m128i Shuffled(__m128i ALanes, const uint8_t (&AShuffle)[16]) {
  return _mm_shuffle_epi8(ALanes, _mm_load_si128(reinterpret_cast<const __m128i*>(AShuffle)));
}

// Eight units below U+0800.
ZRL_SSSE3 unsigned char* EncodeShortBlock(__m128i AUnits, unsigned char* AOut) {
  const __m128i asciiLanes =
      _mm_cmpeq_epi16(_mm_and_si128(AUnits, _mm_set1_epi16(static_cast<int16_t>(0xFF80))), _mm_setzero_si128());
  const unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(asciiLanes, _mm_setzero_si128())));
  if (ascii == 0xFF) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(AOut), _mm_packus_epi16(AUnits, AUnits));
    return AOut + 8;
  }
  const __m128i lead = _mm_or_si128(_mm_srli_epi16(AUnits, 6), _mm_set1_epi16(0xC0));
  const __m128i trail = _mm_or_si128(_mm_and_si128(AUnits, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
  const __m128i lanes = Select(asciiLanes, AUnits, _mm_or_si128(lead, _mm_slli_epi16(trail, 8)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut), Shuffled(lanes, kShortPackTable.Shuffle[ascii]));
  return AOut + kShortPackTable.Length[ascii];
}

// Four units, zero-extended to 32-bit lanes, none a surrogate.
ZRL_SSSE3 unsigned char* EncodeWideQuarter(__m128i ACodes, unsigned char* AOut) {
  const __m128i low6 = _mm_set1_epi32(0x3F), continuation = _mm_set1_epi32(0x80);
  const __m128i last = _mm_or_si128(_mm_and_si128(ACodes, low6), continuation);
  const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(ACodes, 6), low6), continuation);
  const __m128i two =
      _mm_or_si128(_mm_or_si128(_mm_srli_epi32(ACodes, 6), _mm_set1_epi32(0xC0)), _mm_slli_epi32(last, 8));
  const __m128i three = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(ACodes, 12), _mm_set1_epi32(0xE0)),
                                     _mm_or_si128(_mm_slli_epi32(middle, 8), _mm_slli_epi32(last, 16)));
  const __m128i beyondAscii = _mm_cmpgt_epi32(ACodes, _mm_set1_epi32(0x7F));
  const __m128i beyondTwo = _mm_cmpgt_epi32(ACodes, _mm_set1_epi32(0x7FF));
  const __m128i lanes = Select(beyondTwo, three, Select(beyondAscii, two, ACodes));
  const unsigned classes = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(beyondAscii)) |
                                                 _mm_movemask_ps(_mm_castsi128_ps(beyondTwo)) << 4);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut), Shuffled(lanes, kWidePackTable.Shuffle[classes]));
  return AOut + kWidePackTable.Length[classes];
}

// Encodes from AUnit block by block until a block holds a surrogate or fewer than eight units are
// left; answers the first unit not written. AOut must have room for sixteen bytes beyond what the
// units make.
__attribute__((target("ssse3"))) const char16_t* EncodeBlocks(const char16_t* AUnit, const char16_t* AEnd,
                                                              unsigned char*& AOut) noexcept {
  const __m128i zero = _mm_setzero_si128();
  unsigned char* o = AOut;
  while (AEnd - AUnit >= 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AUnit));
    const __m128i top5 = _mm_and_si128(units, _mm_set1_epi16(static_cast<int16_t>(0xF800)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(top5, _mm_set1_epi16(static_cast<int16_t>(0xD800)))) != 0) break;
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(top5, zero)) == 0xFFFF) {
      o = EncodeShortBlock(units, o);
    } else {
      o = EncodeWideQuarter(_mm_unpacklo_epi16(units, zero), o);
      o = EncodeWideQuarter(_mm_unpackhi_epi16(units, zero), o);
    }
    AUnit += 8;
  }
  AOut = o;
  return AUnit;
}

#undef ZRL_SSSE3

#else
const char16_t* EncodeBlocks(const char16_t* AUnit, const char16_t*, unsigned char*&) noexcept { return AUnit; }
#endif
}  // namespace

std::string UTF8Encode(std::u16string_view AText) {
  // At most three bytes a unit (a pair's four bytes come from two units); what is left over is
  // given back when it is much. A block starts at most three bytes a unit in, so its eight units
  // leave it 24 bytes; its sixteen-byte stores reach 28 past its start, hence four bytes more.
  std::string out(AText.size() * 3 + 4, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  const char16_t* p = AText.data();
  const char16_t* end = p + AText.size();
  const bool blocks = HasBlockVectors();
  while (p < end) {
    if (blocks) {
      p = EncodeBlocks(p, end, o);
      if (p == end) break;
    }
    // A surrogate, or the last few units, or every unit where the processor has no vectors.
    p = EncodeUnit(p, end, o);
  }
  out.resize(static_cast<size_t>(o - reinterpret_cast<unsigned char*>(out.data())));
  if (out.capacity() > 2 * out.size() + 64) out.shrink_to_fit();
  return out;
}
