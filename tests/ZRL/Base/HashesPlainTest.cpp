/*
 * Compares the library's CRC-32 and Bob Jenkins hashes with slow reference versions written out
 * here, over random bytes from fixed seeds, so a failure repeats on the next run. PlainCRC32 and
 * PlainLookup3 take one byte at a time and so do not depend on the alignment of the data. The
 * remaining tests check state: a CRC fed in two pieces must equal the whole, and one TMD5 object
 * must start afresh after Finish and Reset.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Platform/Classes/MD5.h"
#include "ZRL/Base/ZRL.Hashes.h"

namespace {
// CRC-32 of the polynomial 04C11DB7, most significant bit first, one bit at a time.
uint32_t PlainCRC32(uint32_t ACRC, const uint8_t* AData, size_t ASize) {
  for (size_t i = 0; i < ASize; ++i) {
    // The byte enters at the top, so the bit tested in the inner loop is the next message bit.
    // Nothing is inverted before or after: a start of 0 over no data returns 0.
    ACRC ^= static_cast<uint32_t>(AData[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) ACRC = (ACRC & 0x80000000u) ? (ACRC << 1) ^ 0x04C11DB7u : ACRC << 1;
  }
  return ACRC;
}

// lookup3's hashlittle with every word built byte by byte.
uint32_t PlainLookup3(const uint8_t* AKey, size_t ALength, uint32_t AInitVal) {
  // K must stay within 1 to 31, since a shift by 32 is undefined; the rotations below use 4 to 25.
  const auto rot = [](uint32_t X, int K) { return (X << K) | (X >> (32 - K)); };
  // Bytes past the end count as zero, so a tail of 5 bytes gives a full first word and a second
  // word with one byte set.
  const auto word = [&](size_t AAt) {
    uint32_t w = 0;
    for (size_t i = 0; i < 4; ++i)
      if (AAt + i < ALength) w |= static_cast<uint32_t>(AKey[AAt + i]) << (8 * i);
    return w;
  };
  uint32_t a, b, c;
  a = b = c = 0xdeadbeef + static_cast<uint32_t>(ALength) + AInitVal;
  size_t at = 0;
  // Strictly more than 12, so the last 12 bytes go to the final mix: 24 bytes take one round here
  // and leave 12.
  for (; ALength - at > 12; at += 12) {
    a += word(at), b += word(at + 4), c += word(at + 8);
    a -= c, a ^= rot(c, 4), c += b, b -= a, b ^= rot(a, 6), a += c, c -= b, c ^= rot(b, 8), b += a;
    a -= c, a ^= rot(c, 16), c += b, b -= a, b ^= rot(a, 19), a += c, c -= b, c ^= rot(b, 4), b += a;
  }
  // Only an empty key has nothing left at this point, and it skips the final mix.
  if (ALength == at) return c;
  if (ALength - at > 0) a += word(at);
  if (ALength - at > 4) b += word(at + 4);
  if (ALength - at > 8) c += word(at + 8);
  c ^= b, c -= rot(b, 14), a ^= c, a -= rot(c, 11), b ^= a, b -= rot(a, 25), c ^= b, c -= rot(b, 16);
  a ^= c, a -= rot(c, 4), b ^= a, b -= rot(a, 14), c ^= b, c -= rot(b, 24);
  return c;
}

std::vector<uint8_t> RandomBytes(size_t ASize, uint32_t ASeed) {
  std::mt19937 random(ASeed);
  std::vector<uint8_t> bytes(ASize);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}
}  // namespace

TEST(HashesPlain, EveryLengthAndAlignmentMatchesThePlainLoop) {
  // The 16 spare bytes keep the longest case inside the buffer: offset 7 plus 4096 is below 4112.
  const std::vector<uint8_t> bytes = RandomBytes(4096 + 16, 1);
  std::vector<size_t> lengths;
  for (size_t length = 0; length <= 300; ++length) lengths.push_back(length);
  for (size_t length : {511u, 512u, 1000u, 4096u}) lengths.push_back(length);
  for (const size_t length : lengths) {
    for (const size_t offset : {0u, 1u, 3u, 7u}) {
      const uint8_t* data = bytes.data() + offset;
      const auto size = static_cast<int32_t>(length);
      ASSERT_EQ(TZRLHashCRC32::Calculate(data, size), PlainCRC32(0, data, length)) << length << "+" << offset;
      ASSERT_EQ(static_cast<uint32_t>(TZRLHashBobJenkins::Calculate(data, size)), PlainLookup3(data, length, 0))
          << length << "+" << offset;
      // A seeded start, as a running CRC continues from its value.
      TZRLHashCRC32::TState state;
      TZRLHashCRC32::Initialize(state, static_cast<int32_t>(0x9E3779B9u));
      TZRLHashCRC32::Update(state, data, size);
      ASSERT_EQ(TZRLHashCRC32::Finalize(state), PlainCRC32(0x9E3779B9u, data, length)) << length << "+" << offset;
    }
  }
}

TEST(HashesPlain, CRCFedInPiecesEqualsTheWhole) {
  const std::vector<uint8_t> bytes = RandomBytes(3000, 2);
  const uint32_t whole = PlainCRC32(0, bytes.data(), bytes.size());
  for (const size_t cut : {1u, 15u, 64u, 65u, 1000u, 2999u}) {
    TZRLHashCRC32::TState state;
    TZRLHashCRC32::Initialize(state);
    TZRLHashCRC32::Update(state, bytes.data(), static_cast<int32_t>(cut));
    TZRLHashCRC32::Update(state, bytes.data() + cut, static_cast<int32_t>(bytes.size() - cut));
    EXPECT_EQ(TZRLHashCRC32::Finalize(state), whole) << cut;
  }
}

TEST(HashesPlain, DigestStartsOverAfterFinishAndReset) {
  const std::vector<uint8_t> bytes = RandomBytes(100, 3);
  const TMD5Digest once = TMD5::Digest(bytes.data(), bytes.size());
  TMD5 md5;
  md5.Update(bytes.data(), bytes.size());
  EXPECT_EQ(md5.Finish(), once);
  md5.Update(bytes.data(), bytes.size());
  EXPECT_EQ(md5.Finish(), once);
  // These ten bytes must vanish with Reset, or the digest below would cover 110 bytes.
  md5.Update(bytes.data(), 10);
  md5.Reset();
  md5.Update(bytes.data(), bytes.size());
  EXPECT_EQ(md5.Finish(), once);
  // Finishing with nothing fed since is the digest of nothing, every time.
  const TMD5Digest empty = TMD5::Digest(nullptr, 0);
  EXPECT_EQ(md5.Finish(), empty);
  EXPECT_EQ(md5.Finish(), empty);
  EXPECT_EQ(TZRLHashMD5::Calculate(std::string("abc")), u"900150983cd24fb0d6963f7d28e17f72");
}
