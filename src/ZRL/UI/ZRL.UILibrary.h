#pragma once
// The UI framework's start and end. The start runs the graphics library's first (ABackend goes to
// it), registers the control framework's classes that streams and the localization walk find by
// name, adds the built-in skins, cursors and drop-zone markers to the program's module, then
// evaluates the night-mode rule once, before anything listens, follows the desktop's light or dark
// switches from then on, and makes the default-buttons controller. The end frees that controller,
// ends the running animations and frees their manager, frees the shared screen helper and drops the
// application settings' listeners and values, takes the built-in resources and the classes away
// again, then runs the graphics library's end.

class TWindowBackend;

void InitializeZRLUI(TWindowBackend* ABackend = nullptr);
// Runs every step to the end; raises, after everything has gone, the first error of a step.
void FinalizeZRLUI();
