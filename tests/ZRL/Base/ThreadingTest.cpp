#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Threading.h"

namespace {
UnicodeString LeaveError(TZRLCriticalSection& ALock) {
  try {
    ALock.Leave();
  } catch (const EInvalidOperation& E) {
    return E.Message();
  }
  return u"";
}
}  // namespace

TEST(CriticalSection, RecursionFreesAtTheLastLeave) {
  TOwned<TZRLCriticalSection> lock = MakeOwned<TZRLCriticalSection>(nullptr, u"test");
  lock->Enter();
  lock->Enter();
  EXPECT_TRUE(lock->TryEnter(0));  // the owner re-enters at once
  lock->Leave();
  lock->Leave();
  bool otherGotIt = true;
  std::thread([&] { otherGotIt = lock->TryEnter(0); }).join();
  EXPECT_FALSE(otherGotIt);  // still held after two of three leaves
  lock->Leave();
  EXPECT_EQ(LeaveError(*lock), u"Section is not owned");  // the owner was cleared by the third leave
  std::thread([&] {
    otherGotIt = lock->TryEnter(2);
    if (otherGotIt) lock->Leave();
  }).join();
  EXPECT_TRUE(otherGotIt);
}

TEST(CriticalSection, AForeignLeaveRaisesAndTheOwnerKeepsTheLock) {
  TOwned<TZRLCriticalSection> lock = MakeOwned<TZRLCriticalSection>();
  lock->Enter();
  UnicodeString error;
  std::thread([&] { error = LeaveError(*lock); }).join();
  EXPECT_EQ(error, u"Section is not owned");
  bool otherGotIt = true;
  std::thread([&] { otherGotIt = lock->TryEnter(0); }).join();
  EXPECT_FALSE(otherGotIt);
  lock->Leave();
}

TEST(CriticalSection, GuardsAConcurrentCounter) {
  TOwned<TZRLCriticalSection> lock = MakeOwned<TZRLCriticalSection>();
  int64_t counter = 0;  // a plain variable: only the lock keeps it consistent
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        TZRLCriticalSectionGuard guard(*lock);
        TZRLCriticalSectionGuard nested(*lock);
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
}

TEST(Threading, MainThreadAndCompareExchange) {
  EXPECT_TRUE(zrIsMainThread());
  bool onWorker = true;
  std::thread([&] { onWorker = zrIsMainThread(); }).join();
  EXPECT_FALSE(onWorker);

  uint8_t target = 0;
  EXPECT_EQ(zrAtomicCompareExchange(0, 1, target), 0);
  EXPECT_EQ(target, 1);
  EXPECT_EQ(zrAtomicCompareExchange(0, 1, target), 1);  // lost: answers what it found
  EXPECT_EQ(target, 1);
}
