#pragma once
// The core library's start and end, run on the main thread after the window layer has started and
// before it ends: the main thread's call window and queue, the shared message window, the timer
// manager, then the language folder. The end frees the command line's handlers and queued commands
// and the task dispatcher if it was made, then goes in the reverse order and frees the language file.

void InitializeZRLBase();
// Raises, after everything has gone, when postponed calls were still queued (they are freed uncalled).
void FinalizeZRLBase();
