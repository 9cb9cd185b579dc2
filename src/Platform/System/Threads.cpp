/*
 * Answers kernel thread ids, keeps the main thread's id in one atomic, and sleeps on through
 * signals.
 */
#include "Platform/System/Threads.h"

#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

uint32_t GetCurrentThreadId() noexcept {
  thread_local const auto id = static_cast<uint32_t>(::syscall(SYS_gettid));
  return id;
}

namespace {
std::atomic<uint32_t>& MainThread() noexcept {
  // On Linux the first thread's id equals the process id, so this holds before SetMainThread runs.
  static std::atomic<uint32_t> id{static_cast<uint32_t>(::getpid())};
  return id;
}
}  // namespace

uint32_t MainThreadID() noexcept { return MainThread().load(std::memory_order_acquire); }

void SetMainThread() noexcept { MainThread().store(GetCurrentThreadId(), std::memory_order_release); }

void Sleep(uint32_t AMilliseconds) noexcept {
  if (AMilliseconds == 0) {
    ::sched_yield();
    return;
  }
  timespec remaining{static_cast<time_t>(AMilliseconds / 1000), static_cast<long>(AMilliseconds % 1000) * 1000000L};
  // nanosleep writes back the unslept time, so a retry waits only for the rest.
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}
