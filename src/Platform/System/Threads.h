#pragma once
// Thread identity and pauses, as the locks and waits of the program need them.

#include <cstdint>

// The system id of the calling thread; never 0.
uint32_t GetCurrentThreadId() noexcept;
// The id of the main thread: the one that ran the window layer's initialisation, or before that the
// process's first thread.
uint32_t MainThreadID() noexcept;
// Makes the calling thread the main thread. Called by the window layer's initialisation.
void SetMainThread() noexcept;
// Sleep(0) gives up the rest of the time slice; otherwise waits at least AMilliseconds.
void Sleep(uint32_t AMilliseconds) noexcept;
