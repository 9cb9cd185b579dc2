#pragma once
// The graphics library's start and end. The start runs the core library's first (ABackend goes to
// it), then registers the private clipboard formats and makes the font cache (whose loader starts
// once the message loop runs), the blend modes and the blur cores of the layers. The end drops the
// font cache, its loader, the layers' blend modes and blur cores, the shared screen scale factor and
// the formatted text's tag table and e-mail pattern, then runs the core library's end.

class TWindowBackend;

void InitializeZRLGraphics(TWindowBackend* ABackend = nullptr);
// Runs every step to the end; raises, after everything has gone, the first error of a step.
void FinalizeZRLGraphics();
