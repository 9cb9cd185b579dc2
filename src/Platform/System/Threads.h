#pragma once
// Thread identity and pauses, as the locks and waits of the program need them.

#include <cstdint>

// The system id of the calling thread; never 0.
uint32_t GetCurrentThreadId() noexcept;
// The id of the process's main thread (on Linux the thread whose id is the process id).
uint32_t MainThreadID() noexcept;
// Sleep(0) gives up the rest of the time slice; otherwise waits at least AMilliseconds.
void Sleep(uint32_t AMilliseconds) noexcept;
