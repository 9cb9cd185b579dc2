/*
 * Pins the ZRL hash classes and zrElfHash to fixed values and checks how the ways of feeding them
 * relate: strings, byte arrays, wide text, streams and files. The stateful use is Initialize, then
 * Update as often as needed, then Finalize; Calculate does it in one call. CRC-32 and MD5 give the
 * same result however the input is cut, Bob Jenkins does not. The stream tests use sources that
 * are shorter than they claim, cannot seek or deliver late, where a wrong loop would spin or stop
 * early.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Platform/System/Encoding.h"
#include "Platform/System/Exceptions.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.Hashes.h"

namespace {
const std::string kFourScore = "Four score and seven years ago";
const std::string kDigits80 = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

uint32_t BobJenkins(const std::string& AData, int32_t ASeed) {
  TZRLHashBobJenkins::TState state;
  TZRLHashBobJenkins::Initialize(state, ASeed);
  TZRLHashBobJenkins::Update(state, AData.data(), static_cast<int32_t>(AData.size()));
  return static_cast<uint32_t>(TZRLHashBobJenkins::Finalize(state));
}

// The low byte of i * 31 + 7 repeats only after 256 steps, as 31 is odd.
std::string Pattern(size_t ASize) {
  std::string data(ASize, '\0');
  for (size_t i = 0; i < ASize; ++i) data[i] = static_cast<char>(i * 31 + 7);
  return data;
}

// Claims 1,000 bytes but holds 10, as a file cut short under its reader does. Reading again after
// the end was answered means the caller is spinning.
class TTruncatedStream : public TStream {
 public:
  int32_t Read(void* ABuffer, int32_t ACount) override {
    // Past the tenth byte the difference is zero or negative and clamps to 0: at position 500 it
    // is -490. A request for 1,000 bytes at the start is cut to 10.
    const auto done = static_cast<int32_t>(std::clamp<int64_t>(10 - FPosition, 0, ACount));
    if (done == 0) {
      if (FEndAnswered++) throw std::runtime_error("read again after the end");
      return 0;
    }
    std::memcpy(ABuffer, &"0123456789"[FPosition], static_cast<size_t>(done));
    FPosition += done;
    return done;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override {
    // An offset from the end counts from the claimed 1,000, so a size found by seeking there is
    // 1,000 as well.
    FPosition = AOrigin == soBeginning ? AOffset : AOrigin == soCurrent ? FPosition + AOffset : 1000 + AOffset;
    return FPosition;
  }

 private:
  int64_t FPosition = 0;
  int FEndAnswered = 0;
};
}  // namespace

TEST(Hashes, CRC32KnownAnswers) {
  EXPECT_EQ(TZRLHashCRC32::Calculate(TBytes{}), 0u);
  EXPECT_EQ(TZRLHashCRC32::Calculate(std::string("abc")), 0x2C17398Cu);
  // The check value of the same polynomial and direction with a final inversion is 765E7680.
  EXPECT_EQ(TZRLHashCRC32::Calculate(std::string("123456789")), 0x765E7680u ^ 0xFFFFFFFFu);
}

// The running CRC is the whole state, with nothing inverted at the end, so starting from the value
// for "ab" and feeding "c" gives the value for "abc".
TEST(Hashes, CRC32ContinuesFromABase) {
  const uint32_t ab = TZRLHashCRC32::Calculate(std::string("ab"));
  TZRLHashCRC32::TState state;
  TZRLHashCRC32::Initialize(state, static_cast<int32_t>(ab));
  TZRLHashCRC32::Update(state, std::string("c"));
  EXPECT_EQ(TZRLHashCRC32::Finalize(state), 0x2C17398Cu);

  uint32_t accumulator = 0;
  TZRLHashCRC32::UpdateCore(accumulator, "abc", 3, TZRLHashCRC32::DefaultTable());
  EXPECT_EQ(accumulator, 0x2C17398Cu);
}

TEST(Hashes, MD5KnownAnswers) {
  struct Case {
    std::string Data;
    const char16_t* Digest;
  } cases[] = {
      {"", u"d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", u"900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", u"f96b697d7cb7938d525a2f31aaf161d0"},
      {kDigits80, u"57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(TZRLHashMD5::Calculate(c.Data), c.Digest) << c.Data;
}

TEST(Hashes, MD5InPiecesAndAsBytes) {
  TZRLHashMD5::TState state;
  TZRLHashMD5::Initialize(state);
  TZRLHashMD5::Update(state, std::string("junk"));
  TZRLHashMD5::Reset(state);
  // 33 bytes stay short of MD5's 64-byte block and the other 47 cross it, so the part held back
  // and the new one must join.
  TZRLHashMD5::Update(state, kDigits80.substr(0, 33));
  TZRLHashMD5::Update(state, kDigits80.substr(33));
  TMD5Byte16 digest;
  TZRLHashMD5::Finalize(state, digest);
  EXPECT_FALSE(state) << "finalizing frees the state";
  EXPECT_EQ(digest[0], 0x57);
  EXPECT_EQ(digest[15], 0x7a);
}

TEST(Hashes, BobJenkinsPublishedValues) {
  EXPECT_EQ(BobJenkins("", 0), 0xdeadbeefu);
  EXPECT_EQ(BobJenkins("", static_cast<int32_t>(0xdeadbeef)), 0xbd5b7ddeu);
  EXPECT_EQ(BobJenkins(kFourScore, 0), 0x17770551u);
  EXPECT_EQ(BobJenkins(kFourScore, 1), 0xcd628161u);
  EXPECT_EQ(static_cast<uint32_t>(TZRLHashBobJenkins::Calculate(kFourScore)), 0x17770551u);
}

// Each Update hashes its piece as a complete block, with the result so far as the seed. Ten
// characters and then twenty therefore give the hash of the last twenty seeded with the hash of
// the first ten. Finalize is called twice on one state here, so it must leave the value in place.
TEST(Hashes, BobJenkinsDependsOnHowTheTextIsFed) {
  const int32_t once = TZRLHashBobJenkins::Calculate(kFourScore);
  TZRLHashBobJenkins::TState state;
  TZRLHashBobJenkins::Initialize(state);
  TZRLHashBobJenkins::Update(state, kFourScore.substr(0, 10));
  TZRLHashBobJenkins::Update(state, kFourScore.substr(10));
  EXPECT_NE(TZRLHashBobJenkins::Finalize(state), once);
  EXPECT_EQ(static_cast<uint32_t>(TZRLHashBobJenkins::Finalize(state)),
            BobJenkins(kFourScore.substr(10), static_cast<int32_t>(BobJenkins(kFourScore.substr(0, 10), 0))));
}

// Wide text goes in as UTF-8 by default, and a null encoding means the raw UTF-16 code units: this
// word is 7 bytes one way and 10 the other.
TEST(Hashes, TextFormsHashTheirBytes) {
  const UnicodeString text = u"Grüße";
  // The literal is split because a hex escape takes every hex digit after it, and the e would
  // become part of the escape for 9f.
  const std::string utf8 =
      "Gr\xc3\xbc\xc3\x9f"
      "e";
  const TBytes utf16le = {'G', 0, 'r', 0, 0xFC, 0, 0xDF, 0, 'e', 0};
  EXPECT_EQ(TZRLHashBobJenkins::Calculate(text), TZRLHashBobJenkins::Calculate(utf8));
  EXPECT_EQ(TZRLHashBobJenkins::Calculate(text, TEncoding::UTF8()), TZRLHashBobJenkins::Calculate(utf8));
  EXPECT_EQ(TZRLHashBobJenkins::Calculate(text, nullptr), TZRLHashBobJenkins::Calculate(utf16le));
  EXPECT_NE(TZRLHashBobJenkins::Calculate(text, nullptr), TZRLHashBobJenkins::Calculate(text));
  // The result stays 0 when nothing is fed, whereas a block of length zero still yields the hash's
  // starting constant.
  EXPECT_EQ(TZRLHashCRC32::Calculate(UnicodeString(), nullptr), 0u) << "an empty text feeds nothing";
  EXPECT_EQ(TZRLHashBobJenkins::Calculate(std::string()), 0u) << "nor does an empty 8-bit text";
  EXPECT_EQ(TZRLHashBobJenkins::Calculate(TBytes{}), 0xdeadbeefu) << "an empty array is an empty block";
}

// Each step shifts the hash left by four bits and adds the next code unit. For abc that gives 61,
// then 610 + 62 = 672, then 6720 + 63 = 6783, all in hexadecimal.
TEST(Hashes, ElfKnownAnswers) {
  struct Case {
    UnicodeString Text;
    uint32_t Hash;
  } cases[] = {
      {u"", 0},
      {u"abc", 0x6783},
      {u"printf", 0x077905a6},
      {u"exit", 0x6cf04},
      {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0x482a6a},  // long enough to fold the top bits back
      {u"Grüße", 0x4f2a55},                       // UTF-16 code units, not bytes
  };
  for (const Case& c : cases) EXPECT_EQ(zrElfHash(c.Text, false), c.Hash) << UTF8Encode(c.Text);
}

TEST(Hashes, ElfIgnoringCaseUsesTheFirst64UpperCasedCharacters) {
  EXPECT_EQ(zrElfHash(u"abc", true), zrElfHash(u"ABC", false));
  EXPECT_EQ(zrElfHash(u"grüße", true), zrElfHash(u"GRÜßE", false));
  EXPECT_EQ(zrElfHash(u"Grüße", true), zrElfHash(u"GRÜßE", true));
  EXPECT_NE(zrElfHash(u"abc", false), zrElfHash(u"ABC", false));

  // With case ignored only the first 64 characters count, so texts that differ after them collide;
  // the case-sensitive form reads on and tells them apart.
  const UnicodeString prefix(64, u'k');
  EXPECT_EQ(zrElfHash(prefix + u"first", true), zrElfHash(prefix + u"second", true));
  EXPECT_EQ(zrElfHash(prefix + u"first", true), zrElfHash(UnicodeString(64, u'K'), false));
  EXPECT_NE(zrElfHash(prefix + u"first", false), zrElfHash(prefix + u"second", false));
  EXPECT_EQ(zrElfHash(u"abcdef", 3, true), zrElfHash(u"ABC", false));
}

// Calculate takes a memory stream from its beginning and leaves the position as it was, while
// Update reads on from the position and moves it: all five bytes here against the last three.
TEST(Hashes, MemoryStreamsWholeOrFromThePosition) {
  TMemoryStream s;
  s.WriteBuffer("xyabc", 5);
  s.SetPosition(2);
  EXPECT_EQ(TZRLHashCRC32::Calculate(&s), TZRLHashCRC32::Calculate(std::string("xyabc")))
      << "a memory stream is hashed whole";
  EXPECT_EQ(s.Position(), 2);

  TZRLHashCRC32::TState state;
  TZRLHashCRC32::Initialize(state);
  TZRLHashCRC32::Update(state, &s);
  EXPECT_EQ(TZRLHashCRC32::Finalize(state), 0x2C17398Cu) << "fed from its position";
  EXPECT_EQ(s.Position(), 5);
}

TEST(Hashes, FilesInBlocksWithProgress) {
  TTempFolder folder;
  const std::string data = Pattern(200000);
  TMemoryStream memory;
  memory.WriteBuffer(data.data(), 200000);
  memory.SaveToFile(folder.File(u"data.bin"));
  TMemoryStream().SaveToFile(folder.File(u"empty.bin"));

  std::vector<float> progress;
  const auto onProgress = TZRLProgressEvent::FromCallable([&](TObject* ASender, float AProgress) {
    EXPECT_EQ(ASender, nullptr);
    progress.push_back(AProgress);
  });
  EXPECT_EQ(TZRLHashMD5::CalculateFromFile(folder.File(u"data.bin"), onProgress), TZRLHashMD5::Calculate(&memory));
  // Three blocks of 65,536 bytes leave 3,392 for a fourth: 65,536 of 200,000 is 32.768 percent,
  // and the last report is 100.
  EXPECT_EQ(progress, (std::vector<float>{32.768f, 65.536f, 98.304f, 100.0f})) << "blocks of 64 KiB";

  progress.clear();
  EXPECT_EQ(TZRLHashCRC32::CalculateFromFile(folder.File(u"empty.bin"), onProgress), 0u);
  EXPECT_TRUE(progress.empty());
  EXPECT_THROW(TZRLHashCRC32::CalculateFromFile(folder.File(u"missing.bin")), EFOpenError);
}

TEST(Hashes, StreamsThatEndEarlyDoNotSpin) {
  TTruncatedStream truncated;
  EXPECT_EQ(TZRLHashCRC32::Calculate(&truncated), TZRLHashCRC32::Calculate(std::string("0123456789")));

  TTruncatedStream pastItsData;
  // Already past its ten bytes, so the first read answers the end. The result 0 also shows that
  // this stream is hashed from its position and not rewound to the digits.
  pastItsData.SetPosition(500);
  EXPECT_EQ(TZRLHashCRC32::Calculate(&pastItsData), 0u);

  // A pipe cannot seek: it is read until it runs dry.
  const std::string data = Pattern(300);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], data.data(), data.size()), 300);
  // The reader sees an end only once the write end is closed; left open, the hash would wait
  // forever.
  close(fds[1]);
  THandleStream pipe(fds[0]);
  EXPECT_EQ(TZRLHashMD5::Calculate(&pipe), TZRLHashMD5::Calculate(data));
  close(fds[0]);
}

// The writer pauses after the first part: the first read hands over only that much, long before
// the end. The second part is written once that read is done, as a slow writer would.
TEST(Hashes, APipeWhoseWriterPausesHashesAllItsBytes) {
  class TPausingPipe : public THandleStream {
   public:
    TPausingPipe(int AReader, int AWriter, std::string ARest)
        : THandleStream(AReader), FWriter(AWriter), FRest(std::move(ARest)) {}
    int32_t Read(void* ABuffer, int32_t ACount) override {
      const int32_t done = THandleStream::Read(ABuffer, ACount);
      // Writing comes after the read, so the first call can hand over no more than the 1,000 bytes
      // already in the pipe. The exchange makes this a one-time step, and closing the write end
      // gives the later reads their end.
      if (FWriter >= 0) {
        EXPECT_EQ(write(FWriter, FRest.data(), FRest.size()), static_cast<ssize_t>(FRest.size()));
        close(std::exchange(FWriter, -1));
      }
      return done;
    }

   private:
    int FWriter;
    std::string FRest;
  };
  const std::string data = Pattern(30000);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], data.data(), 1000), 1000);
  TPausingPipe pipe(fds[0], fds[1], data.substr(1000));
  EXPECT_EQ(TZRLHashMD5::Calculate(&pipe), TZRLHashMD5::Calculate(data));
  close(fds[0]);
}
