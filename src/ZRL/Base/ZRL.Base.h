#pragma once
// The core library's start and end, on the thread that becomes the main thread. The start runs the
// platform's first (ABackend goes to it), then makes the main thread's call window and queue, the
// shared message window, the timer manager, then sets the language folder. The end frees the command
// line's handlers and queued commands and the task dispatcher if it was made, goes in the reverse
// order, frees the language file and ends with the platform's end.

class TWindowBackend;

void InitializeZRLBase(TWindowBackend* ABackend = nullptr);
// Runs every step to the end; raises, after everything has gone, the first error of a step (postponed
// calls still queued are freed uncalled, and that raises).
void FinalizeZRLBase();
