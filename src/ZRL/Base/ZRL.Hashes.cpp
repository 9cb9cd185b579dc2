#include "ZRL/Base/ZRL.Hashes.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/System/StringUtils.h"

namespace {
// lookup3 by Bob Jenkins (public domain), the little-endian byte-order form "hashlittle".
constexpr uint32_t Rotate(uint32_t X, int K) { return (X << K) | (X >> (32 - K)); }

void Mix(uint32_t& A, uint32_t& B, uint32_t& C) {
  A -= C;
  A ^= Rotate(C, 4);
  C += B;
  B -= A;
  B ^= Rotate(A, 6);
  A += C;
  C -= B;
  C ^= Rotate(B, 8);
  B += A;
  A -= C;
  A ^= Rotate(C, 16);
  C += B;
  B -= A;
  B ^= Rotate(A, 19);
  A += C;
  C -= B;
  C ^= Rotate(B, 4);
  B += A;
}

void Final(uint32_t& A, uint32_t& B, uint32_t& C) {
  C ^= B;
  C -= Rotate(B, 14);
  A ^= C;
  A -= Rotate(C, 11);
  B ^= A;
  B -= Rotate(A, 25);
  C ^= B;
  C -= Rotate(B, 16);
  A ^= C;
  A -= Rotate(C, 4);
  B ^= A;
  B -= Rotate(A, 14);
  C ^= B;
  C -= Rotate(B, 24);
}

// Up to four bytes as a little-endian word; missing bytes count as zero.
uint32_t LittleEndianWord(const uint8_t* P, size_t ACount) {
  static_assert(std::endian::native == std::endian::little);
  uint32_t word = 0;
  switch (ACount) {
    case 0:
      break;
    case 1:
      word = P[0];
      break;
    case 2:
      word = P[0] | static_cast<uint32_t>(P[1]) << 8;
      break;
    case 3:
      word = P[0] | static_cast<uint32_t>(P[1]) << 8 | static_cast<uint32_t>(P[2]) << 16;
      break;
    default:
      std::memcpy(&word, P, sizeof word);
  }
  return word;
}

uint32_t HashLittle(const uint8_t* AKey, size_t ALength, uint32_t AInitVal) {
  uint32_t a, b, c;
  a = b = c = 0xdeadbeef + static_cast<uint32_t>(ALength) + AInitVal;
  while (ALength > 12) {
    uint32_t words[3];
    std::memcpy(words, AKey, sizeof words);
    a += words[0];
    b += words[1];
    c += words[2];
    Mix(a, b, c);
    ALength -= 12;
    AKey += 12;
  }
  if (ALength == 0) return c;
  a += LittleEndianWord(AKey, ALength);
  if (ALength > 4) b += LittleEndianWord(AKey + 4, ALength - 4);
  if (ALength > 8) c += LittleEndianWord(AKey + 8, ALength - 8);
  Final(a, b, c);
  return c;
}

constexpr TZRLHashCRC32::TCRC32Table MakeCRC32Table() {
  TZRLHashCRC32::TCRC32Table table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    table[i] = crc;
  }
  return table;
}

// Slicing by eight: table k advances a byte k more places, so eight bytes take one step.
using TCRC32Slices = std::array<TZRLHashCRC32::TCRC32Table, 8>;
constexpr TCRC32Slices MakeCRC32Slices() {
  TCRC32Slices slices{};
  slices[0] = MakeCRC32Table();
  for (size_t k = 1; k < slices.size(); ++k)
    for (size_t i = 0; i < 256; ++i)
      slices[k][i] = (slices[k - 1][i] << 8) ^ slices[0][slices[k - 1][i] >> 24];
  return slices;
}
constexpr TCRC32Slices kCRC32Slices = MakeCRC32Slices();

uint32_t CRC32Bytes(uint32_t ACRC, const uint8_t* AData, size_t ASize, const TZRLHashCRC32::TCRC32Table& ATable) {
  for (size_t i = 0; i < ASize; ++i) ACRC = ATable[(ACRC >> 24) ^ AData[i]] ^ (ACRC << 8);
  return ACRC;
}

uint32_t CRC32Sliced(uint32_t ACRC, const uint8_t* AData, size_t ASize) {
  const auto& t = kCRC32Slices;
  while (ASize >= 8) {
    uint32_t high;
    std::memcpy(&high, AData, sizeof high);
    ACRC ^= __builtin_bswap32(high);  // the first byte meets the top of the register
    ACRC = t[7][ACRC >> 24] ^ t[6][(ACRC >> 16) & 0xFF] ^ t[5][(ACRC >> 8) & 0xFF] ^ t[4][ACRC & 0xFF] ^
           t[3][AData[4]] ^ t[2][AData[5]] ^ t[1][AData[6]] ^ t[0][AData[7]];
    AData += 8;
    ASize -= 8;
  }
  return CRC32Bytes(ACRC, AData, ASize, t[0]);
}

// Carry-less multiplication, where the processor has it: 16-byte blocks are folded into four
// running remainders of 128 bits (A * x^n is replaced by the same polynomial modulo P, split in
// halves), and the one left at the end goes through the table. Bit i of a register is the
// coefficient of x^i, so blocks are byte-reversed: the first message bit is the highest.
constexpr uint64_t PowerOfXModP(int AExponent) {
  uint64_t r = 1;
  for (int i = 0; i < AExponent; ++i) {
    r <<= 1;
    if (r & 0x100000000u) r ^= 0x104C11DB7u;
  }
  return r;
}

__attribute__((target("pclmul,ssse3"))) __m128i Fold(__m128i AValue, __m128i AConstants) {
  // (high * x^(n+64) mod P) ^ (low * x^n mod P): high and low of AConstants hold those powers.
  return _mm_xor_si128(_mm_clmulepi64_si128(AValue, AConstants, 0x11), _mm_clmulepi64_si128(AValue, AConstants, 0x00));
}

__attribute__((target("pclmul,ssse3"))) __m128i Reversed(__m128i AValue) {
  return _mm_shuffle_epi8(AValue, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

__attribute__((target("pclmul,ssse3"))) __m128i LoadBlock(const uint8_t* P) {
  return Reversed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)));
}

__attribute__((target("pclmul,ssse3"))) uint32_t CRC32Folded(uint32_t ACRC, const uint8_t* AData, size_t ASize) {
  const __m128i by512 = _mm_set_epi64x(static_cast<int64_t>(PowerOfXModP(576)), static_cast<int64_t>(PowerOfXModP(512)));
  const __m128i by128 = _mm_set_epi64x(static_cast<int64_t>(PowerOfXModP(192)), static_cast<int64_t>(PowerOfXModP(128)));
  // The register's value joins the first four bytes (its top bits meet the first message bits).
  __m128i a0 = _mm_xor_si128(LoadBlock(AData), _mm_set_epi32(static_cast<int32_t>(ACRC), 0, 0, 0));
  __m128i a1 = LoadBlock(AData + 16);
  __m128i a2 = LoadBlock(AData + 32);
  __m128i a3 = LoadBlock(AData + 48);
  AData += 64;
  ASize -= 64;
  while (ASize >= 64) {
    a0 = _mm_xor_si128(Fold(a0, by512), LoadBlock(AData));
    a1 = _mm_xor_si128(Fold(a1, by512), LoadBlock(AData + 16));
    a2 = _mm_xor_si128(Fold(a2, by512), LoadBlock(AData + 32));
    a3 = _mm_xor_si128(Fold(a3, by512), LoadBlock(AData + 48));
    AData += 64;
    ASize -= 64;
  }
  __m128i a = _mm_xor_si128(Fold(a0, by128), a1);
  a = _mm_xor_si128(Fold(a, by128), a2);
  a = _mm_xor_si128(Fold(a, by128), a3);
  while (ASize >= 16) {
    a = _mm_xor_si128(Fold(a, by128), LoadBlock(AData));
    AData += 16;
    ASize -= 16;
  }
  // What is left is a 16-byte message whose CRC from zero is the CRC so far.
  alignas(16) uint8_t rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), Reversed(a));
  return CRC32Bytes(CRC32Bytes(0, rest, sizeof rest, kCRC32Slices[0]), AData, ASize, kCRC32Slices[0]);
}

uint32_t CRC32Fast(uint32_t ACRC, const uint8_t* AData, size_t ASize) {
  static const bool clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  if (clmul && ASize >= 64) return CRC32Folded(ACRC, AData, ASize);
  return CRC32Sliced(ACRC, AData, ASize);
}

constexpr int32_t kStreamBlockSize = 65536;
constexpr int32_t kElfIgnoreCaseLength = 64;
}  // namespace

// Feeding

int64_t ZRLHashDetail::FeedStream(TStream* AStream, const TZRLProgressEvent& AProgressEvent, const TFeed& AFeed) {
  if (auto* memory = Cast<TCustomMemoryStream>(AStream)) {
    const int64_t position = memory->Position();
    const int64_t size = memory->Size();
    const int64_t fed = position >= 0 && position < size ? size - position : 0;
    if (fed > 0) FeedBlock(static_cast<const uint8_t*>(memory->Memory()) + position, fed, AFeed);
    memory->Seek(0, soEnd);
    return fed;
  }
  // A stream that cannot seek answers -1 for its size; only the end of the stream ends the loop.
  const int64_t size = AStream->Size();
  int64_t position = size > 0 ? AStream->Position() : 0;
  int64_t fed = 0;
  std::vector<uint8_t> block(kStreamBlockSize);
  for (int32_t done; (done = AStream->Read(block.data(), kStreamBlockSize)) > 0;) {
    AFeed(block.data(), done);
    fed += done;
    position += done;
    if (size > 0) zrCallProgressEvent(nullptr, AProgressEvent, position, size);
  }
  return fed;
}

UnicodeString ZRLHashDetail::DigestText(const TBytes& ADigest) { return DigestText(ADigest.data(), ADigest.size()); }

UnicodeString ZRLHashDetail::DigestText(const uint8_t* ADigest, size_t ASize) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  UnicodeString text(ASize * 2, u'0');
  for (size_t i = 0; i < ASize; ++i) {
    text[2 * i] = kDigits[ADigest[i] >> 4];
    text[2 * i + 1] = kDigits[ADigest[i] & 15];
  }
  return text;
}

// TZRLHashBobJenkins

void TZRLHashBobJenkins::Update(uint32_t& AState, const void* AData, int32_t ASize) {
  AState = HashLittle(static_cast<const uint8_t*>(AData), static_cast<size_t>(std::max(ASize, 0)), AState);
}

// TZRLHashCRC32

const TZRLHashCRC32::TCRC32Table& TZRLHashCRC32::DefaultTable() noexcept { return kCRC32Slices[0]; }

void TZRLHashCRC32::Initialize(TState& AState, int32_t ABase, PCRC32Table ATable) noexcept {
  AState.Value = static_cast<uint32_t>(ABase);
  AState.Table = ATable ? ATable : &DefaultTable();
}

void TZRLHashCRC32::Update(TState& AState, const void* AData, int32_t ASize) noexcept {
  UpdateCore(AState.Value, AData, ASize, *AState.Table);
}

void TZRLHashCRC32::UpdateCore(uint32_t& AAccumulator, const void* AData, int32_t ASize,
                               const TCRC32Table& ATable) noexcept {
  if (ASize <= 0) return;
  const auto* data = static_cast<const uint8_t*>(AData);
  const auto size = static_cast<size_t>(ASize);
  // Another table is another polynomial: it goes byte by byte.
  AAccumulator = &ATable == &DefaultTable() ? CRC32Fast(AAccumulator, data, size)
                                            : CRC32Bytes(AAccumulator, data, size, ATable);
}

// TZRLHashMD5

void TZRLHashMD5::Finalize(TState& AState, TMD5Byte16& AHash) {
  const TState digest = std::move(AState);
  AHash = digest->Finish();
}

UnicodeString TZRLHashMD5::Finalize(TState& AState) {
  TMD5Byte16 digest;
  Finalize(AState, digest);
  return ZRLHashDetail::DigestText(digest.data(), digest.size());
}

// ELF hash

uint32_t zrElfHash(const UnicodeString& S, bool AIgnoreCase) {
  return zrElfHash(S.data(), static_cast<int32_t>(S.size()), AIgnoreCase);
}

uint32_t zrElfHash(const Char* S, int32_t ALength, bool AIgnoreCase) {
  UnicodeString upper;
  if (AIgnoreCase) {
    upper = AnsiUpperCase(std::u16string_view(S, static_cast<size_t>(std::clamp(ALength, 0, kElfIgnoreCaseLength))));
    S = upper.data();
    ALength = static_cast<int32_t>(upper.size());
  }
  uint32_t h = 0;
  for (int32_t i = 0; i < ALength; ++i) {
    h = (h << 4) + S[i];
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}
