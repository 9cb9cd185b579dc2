#pragma once
// The process's pool of worker threads. An item never waits for a free worker: a new one starts
// whenever none is idle, so items may block waiting for one another. Idle workers retire after a
// while. Low-priority items run on workers of their own, which set themselves to the idle scheduling
// class once, when they start: an unprivileged thread cannot raise its priority again, so workers of
// the normal lane never lower theirs.

#include <cstdint>

using TWorkFunction = uint32_t (*)(void* AContext);

enum TWorkLane : uint8_t { wlNormal, wlLowPriority };

// Runs AFunction(AContext) on a worker. Answers false, with errno set, when the item is refused
// (no worker could be started); the item then never runs. An exception out of AFunction is dropped.
bool QueueUserWorkItem(TWorkFunction AFunction, void* AContext, TWorkLane ALane = wlNormal);

// The processors the program may count on: the system's number unless fixed.
uint32_t ProcessorCount() noexcept;

// For tests: fix the processor count (0: the system's again), and have ACount items refused as if no
// worker could be started, after AAfter more were taken.
void SetProcessorCount(uint32_t ACount) noexcept;
void RefuseWorkItems(uint32_t ACount, uint32_t AAfter = 0) noexcept;
