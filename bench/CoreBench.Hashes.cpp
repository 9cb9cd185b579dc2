// Hashes: CRC-32 against zlib's (the same work for another polynomial), lookup3 against absl::Hash,
// MD5 of small blocks against OpenSSL's one-call digest and its hexadecimal text.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <absl/hash/hash.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ZRL/Base/ZRL.Hashes.h"

namespace {
// Times three hashes over the same pseudo-random bytes, in pairs of rows made from one template:
// the true instance calls the ZRL hash, the false one the reference. The rows share one buffer,
// which is built outside the timed loops and filled again from the same seed when a larger size is
// asked for, so the leading bytes stay the same at any size. Growing can move the storage, so a
// row asks for its size first and takes data pointers after that.
const std::vector<uint8_t>& Bytes(size_t ASize) {
  static std::vector<uint8_t> bytes;
  if (bytes.size() < ASize) {
    std::mt19937_64 random(5);
    bytes.resize(ASize);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  }
  return bytes;
}
// 64 << 20 is 67,108,864 bytes, which still fits the int32_t and uInt lengths the hashes are
// given.
constexpr size_t kLarge = size_t{64} << 20;
constexpr size_t kKeys = 4096;

template <bool AOurs>
void CRC32Large(benchmark::State& AState) {
  const auto& bytes = Bytes(kLarge);
  for (auto _ : AState) {
    uint32_t crc;
    if constexpr (AOurs)
      crc = TZRLHashCRC32::Calculate(bytes.data(), static_cast<int32_t>(kLarge));
    else
      crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(kLarge)));
    benchmark::DoNotOptimize(crc);
  }
  AState.SetBytesProcessed(AState.iterations() * static_cast<int64_t>(kLarge));
}

template <bool AOurs>
void JenkinsLarge(benchmark::State& AState) {
  const auto& bytes = Bytes(kLarge);
  for (auto _ : AState) {
    size_t hash;
    // Going through uint32_t keeps our 32-bit result free of sign extension when it widens to
    // size_t.
    if constexpr (AOurs)
      hash = static_cast<uint32_t>(TZRLHashBobJenkins::Calculate(bytes.data(), static_cast<int32_t>(kLarge)));
    else
      hash = absl::HashOf(std::string_view(reinterpret_cast<const char*>(bytes.data()), kLarge));
    benchmark::DoNotOptimize(hash);
  }
  AState.SetBytesProcessed(AState.iterations() * static_cast<int64_t>(kLarge));
}

// 44-byte keys: a name of 22 UTF-16 units.
template <bool AOurs>
void JenkinsKeys(benchmark::State& AState) {
  const auto& bytes = Bytes(kKeys * 44);
  for (auto _ : AState) {
    // Adding the hashes up makes all 4096 results count, and an unsigned sum may wrap without
    // harm.
    size_t sum = 0;
    for (size_t k = 0; k < kKeys; ++k) {
      const uint8_t* key = bytes.data() + k * 44;
      if constexpr (AOurs)
        sum += static_cast<uint32_t>(TZRLHashBobJenkins::Calculate(key, 44));
      else
        sum += absl::HashOf(std::string_view(reinterpret_cast<const char*>(key), 44));
    }
    benchmark::DoNotOptimize(sum);
  }
  AState.SetItemsProcessed(AState.iterations() * static_cast<int64_t>(kKeys));
}

template <bool AOurs>
void MD5Blocks(benchmark::State& AState) {
  const auto& bytes = Bytes(kKeys * 64);
  for (auto _ : AState) {
    for (size_t k = 0; k < 256; ++k) {
      const uint8_t* block = bytes.data() + k * 64;
      UnicodeString text;
      if constexpr (AOurs) {
        text = TZRLHashMD5::Calculate(block, 64);
      } else {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(block, 64, digest, &length, EVP_md5(), nullptr);
        static constexpr char16_t kDigits[] = u"0123456789abcdef";
        // Two digits for each digest byte: MD5 gives 16 bytes, so 32 characters, high half first
        // (0xA7 becomes a7).
        text.resize(length * 2);
        for (unsigned i = 0; i < length; ++i) {
          text[2 * i] = kDigits[digest[i] >> 4];
          text[2 * i + 1] = kDigits[digest[i] & 15];
        }
      }
      benchmark::DoNotOptimize(text.data());
    }
  }
  AState.SetItemsProcessed(AState.iterations() * 256);
}
}  // namespace

// Adjacent literals join, so Row and Input must be string literals: "CRC32" and "64MiB" give
// CRC32/Ours/64MiB.
#define CORE_HASH_ROW(Row, Function, Input)                       \
  BENCHMARK(Function<true>)->Name(Row "/Ours/" Input);            \
  BENCHMARK(Function<false>)->Name(Row "/Reference/" Input);

CORE_HASH_ROW("CRC32", CRC32Large, "64MiB")
CORE_HASH_ROW("BobJenkins", JenkinsKeys, "44bytes")
CORE_HASH_ROW("BobJenkins", JenkinsLarge, "64MiB")
CORE_HASH_ROW("MD5", MD5Blocks, "64bytes")
