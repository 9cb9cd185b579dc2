#pragma once
// Work the program's first frame does not need (the input method, the survey of the installed
// fonts): run once on the main thread at the loop's first wait after a top-level presented its
// pixels, so that everything posted and painted before it (the first frame) goes first. Work queued
// after that wait runs at the next one. Main thread only.

#include <functional>

// AOwner names the work for CancelAfterFirstFrame.
void RunAfterFirstFrame(std::function<void()> AWork, const void* AOwner);
// Drops the work AOwner queued that has not run yet.
void CancelAfterFirstFrame(const void* AOwner);
