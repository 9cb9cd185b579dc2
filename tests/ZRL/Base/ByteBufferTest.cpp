/*
 * Exercises a buffer that keeps one memory block plus a count of how many of its bytes are in use,
 * and a helper that compares data containers by content. Most buffer cases start from
 * EightUsingThree, act through SetUsed, SetSize or Flush, and read the whole block back with
 * Bytes, so the tail beyond the count in use is checked too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Classes.ByteBuffer.h"
#include "ZRL/Base/ZRL.Classes.h"

namespace {
// Takes Size() bytes, not Used(). With size 0 Data() is null, and the empty range from null to
// null gives an empty vector.
std::vector<uint8_t> Bytes(const TZRLByteBuffer& ABuffer) { return {ABuffer.Data(), ABuffer.Data() + ABuffer.Size()}; }

// A buffer of 8 bytes 1..8 with 3 in use.
TOwned<TZRLByteBuffer> EightUsingThree() {
  auto buffer = MakeOwned<TZRLByteBuffer>(8);
  for (int i = 0; i < 8; ++i) buffer->Data()[i] = static_cast<uint8_t>(i + 1);
  // Writing through Data() does not move the count, so it is set by hand. Bytes 4 to 8 stay
  // nonzero, which shows whether an operation kept or dropped the tail.
  buffer->SetUsed(3);
  return buffer;
}

// Adds no behaviour. It gives the Equals test a buffer with the same size and bytes but another
// class.
class TDerivedBuffer : public TZRLByteBuffer {
  ZRL_CLASS(TDerivedBuffer, TZRLByteBuffer)
 public:
  using TZRLByteBuffer::TZRLByteBuffer;
};

// Its base does no reference counting, so a TBlob can live on the stack while being passed around
// as an interface.
class TBlob : public TZRLUnknownObject, public virtual IZRLDataContainer {
  ZRL_CLASS(TBlob, TZRLUnknownObject)
 public:
  explicit TBlob(std::vector<uint8_t> ABytes) : FBytes(std::move(ABytes)) {}
  const void* GetData() override { return FBytes.data(); }
  int64_t GetDataSize() override { return static_cast<int64_t>(FBytes.size()); }

 private:
  std::vector<uint8_t> FBytes;
};
}  // namespace

ZRL_IMPLEMENT_CLASS(TDerivedBuffer)
ZRL_IMPLEMENT_CLASS(TBlob, IZRLDataContainer)

TEST(ByteBuffer, CreateZeroFillsAndRefusesNegativeSizes) {
  auto buffer = MakeOwned<TZRLByteBuffer>(4);
  EXPECT_EQ(Bytes(*buffer), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(buffer->Used(), 0);
  EXPECT_EQ(buffer->Unused(), 4);
  EXPECT_EQ(buffer->DataArr().size(), 4u);
  EXPECT_EQ(MakeOwned<TZRLByteBuffer>(0)->Data(), nullptr);
  try {
    MakeOwned<TZRLByteBuffer>(-1);
    // Reached only if the constructor accepted -1.
    FAIL() << "no exception";
  } catch (const EInvalidArgument& E) {
    EXPECT_EQ(E.Message(), u"TZRLByteBuffer");
  }
}

TEST(ByteBuffer, CreateOwnedTakesTheBlockOver) {
  // The buffer owns this block once constructed, so the test must not free it.
  auto* block = static_cast<uint8_t*>(std::malloc(3));
  std::memcpy(block, "abc", 3);
  auto buffer = MakeOwned<TZRLByteBuffer>(block, 3);
  EXPECT_EQ(buffer->Data(), block);
  EXPECT_EQ(buffer->Size(), 3);
  // The three bytes are in place, yet a block taken over starts with nothing counted as in use.
  EXPECT_EQ(buffer->Used(), 0);
  // An empty block is freed at once: a buffer of size 0 has none (the leak checker watches).
  EXPECT_EQ(MakeOwned<TZRLByteBuffer>(static_cast<uint8_t*>(std::malloc(1)), 0)->Data(), nullptr);
}

TEST(ByteBuffer, ResizeKeepsOnlyTheBytesInUse) {
  struct TCase {
    int32_t Used;
    int32_t NewSize;
    std::vector<uint8_t> Bytes;
    int32_t NewUsed;
  };
  // Growing from 8 to 16 with 3 in use keeps 1, 2, 3 and zeroes the rest, even though 4 to 8 would
  // fit. Shrinking to 2 lowers the count to 2 as well.
  const TCase cases[] = {
      {3, 16, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3},
      {3, 2, {1, 2}, 2},
      {3, 0, {}, 0},
      {0, 4, {0, 0, 0, 0}, 0},              // nothing in use: a fresh block
      {3, 8, {1, 2, 3, 4, 5, 6, 7, 8}, 3},  // the same size: untouched
      {3, -1, {1, 2, 3, 4, 5, 6, 7, 8}, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.NewSize);
    auto buffer = EightUsingThree();
    buffer->SetUsed(c.Used);
    buffer->SetSize(c.NewSize);
    EXPECT_EQ(Bytes(*buffer), c.Bytes);
    EXPECT_EQ(buffer->Used(), c.NewUsed);
    EXPECT_EQ(buffer->Data() == nullptr, c.Bytes.empty());
  }
}

TEST(ByteBuffer, UsedIsClampedAndFlushed) {
  auto buffer = EightUsingThree();
  buffer->SetUsed(100);
  EXPECT_EQ(buffer->Used(), 8);
  EXPECT_EQ(buffer->Unused(), 0);
  buffer->SetUsed(-5);
  EXPECT_EQ(buffer->Used(), 0);

  buffer->SetUsed(3);
  buffer->Flush(false);
  EXPECT_EQ(buffer->Used(), 0);
  // Flush(false) resets the count and leaves the bytes; Flush(true) clears them too.
  EXPECT_EQ(buffer->Data()[7], 8);
  buffer->Flush(true);
  EXPECT_EQ(Bytes(*buffer), std::vector<uint8_t>(8, 0));
}

TEST(ByteBuffer, EqualsComparesClassSizeAndTheWholeBlock) {
  auto buffer = EightUsingThree();
  auto same = EightUsingThree();
  same->SetUsed(5);  // the count in use does not matter
  EXPECT_TRUE(buffer->Equals(same.get()));

  auto differentTail = EightUsingThree();
  differentTail->Data()[7] = 0;  // beyond Used, yet part of the block
  EXPECT_FALSE(buffer->Equals(differentTail.get()));

  auto derived = MakeOwned<TDerivedBuffer>(8);
  std::memcpy(derived->Data(), buffer->Data(), 8);
  // Size and bytes match here, so the class alone makes the difference.
  EXPECT_FALSE(buffer->Equals(derived.get()));
  EXPECT_FALSE(buffer->Equals(MakeOwned<TZRLByteBuffer>(9).get()));
  EXPECT_FALSE(buffer->Equals(nullptr));
  EXPECT_TRUE(MakeOwned<TZRLByteBuffer>(0)->Equals(MakeOwned<TZRLByteBuffer>(0).get()));
}

TEST(ByteBuffer, DataContainersCompareByContent) {
  TBlob abc({'a', 'b', 'c'});
  TBlob abcAgain({'a', 'b', 'c'});
  TBlob abd({'a', 'b', 'd'});
  TBlob ab({'a', 'b'});
  TBlob empty({});
  TBlob emptyAgain({});
  EXPECT_TRUE(zrDataContainersEqual(&abc, &abc));
  EXPECT_TRUE(zrDataContainersEqual(&abc, &abcAgain));
  EXPECT_FALSE(zrDataContainersEqual(&abc, &abd));
  // A common prefix is not enough: the sizes 3 and 2 differ.
  EXPECT_FALSE(zrDataContainersEqual(&abc, &ab));
  EXPECT_TRUE(zrDataContainersEqual(&empty, &emptyAgain));
  // Null equals null but no actual container, whichever side it is on.
  EXPECT_FALSE(zrDataContainersEqual(&abc, nullptr));
  EXPECT_FALSE(zrDataContainersEqual(nullptr, &abc));
  EXPECT_TRUE(zrDataContainersEqual(nullptr, nullptr));
}
