#pragma once
// Serving the calls another thread sends to the main thread until that thread says it is done.
// Counting the calls instead can hang: one serving answers every call waiting by then, so two calls
// sent close together may be answered at once.

#include <gtest/gtest.h>

#include "Platform/System/Waits.h"

inline void ServeSentCallsUntil(THandle AFinished) {
  for (;;) {
    const TMainThreadWaitResult result = WaitForHandleOrSentCall(AFinished, INFINITE);
    if (result != mwSentCall) {
      ASSERT_EQ(result, mwHandle);
      return;
    }
    ServeSentCalls();
  }
}
