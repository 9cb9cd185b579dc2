#include "Platform/System/Threads.h"

#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

uint32_t GetCurrentThreadId() noexcept {
  thread_local const auto id = static_cast<uint32_t>(::syscall(SYS_gettid));
  return id;
}

uint32_t MainThreadID() noexcept { return static_cast<uint32_t>(::getpid()); }

void Sleep(uint32_t AMilliseconds) noexcept {
  if (AMilliseconds == 0) {
    ::sched_yield();
    return;
  }
  timespec remaining{static_cast<time_t>(AMilliseconds / 1000), static_cast<long>(AMilliseconds % 1000) * 1000000L};
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}
