#pragma once
// The core library's start and end, run on the main thread after the window layer has started and
// before it ends: the main thread's call window and queue, the shared message window, then the timer
// manager; the end frees the task dispatcher if it was made, then goes in the reverse order.

void InitializeZRLBase();
// Raises, after everything has gone, when postponed calls were still queued (they are freed uncalled).
void FinalizeZRLBase();
