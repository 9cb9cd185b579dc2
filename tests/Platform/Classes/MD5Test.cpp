/*
 * Checks MD5 digests against known values, both in one call and through a single object fed in
 * pieces and then reused.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Classes/MD5.h"

namespace {
std::string Hex(const TMD5Digest& ADigest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // The high four bits come first, so 0xd4 becomes "d4", in lower case like the expected strings.
  for (uint8_t b : ADigest) text += {kDigits[b >> 4], kDigits[b & 15]};
  return text;
}
}  // namespace

TEST(MD5, KnownDigests) {
  struct Case {
    std::string Data;
    const char* Digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(TMD5::Digest(c.Data.data(), c.Data.size())), c.Digest) << c.Data;
}

TEST(MD5, PiecesGiveTheDigestOfTheWholeAndFinishStartsOver) {
  TMD5 md5;
  md5.Update("The quick brown ", 16);
  // An empty piece with a null pointer must not disturb the running digest.
  md5.Update(nullptr, 0);
  md5.Update("fox jumps over the lazy dog", 27);
  EXPECT_EQ(Hex(md5.Finish()), "9e107d9d372bb6826bd81d3542a419d6");
  // No Reset here: Finish alone must have cleared the earlier text.
  md5.Update("abc", 3);
  EXPECT_EQ(Hex(md5.Finish()), "900150983cd24fb0d6963f7d28e17f72");
  md5.Update("junk", 4);
  // Without this, the four pending bytes would enter the next digest.
  md5.Reset();
  EXPECT_EQ(Hex(md5.Finish()), "d41d8cd98f00b204e9800998ecf8427e");
}
