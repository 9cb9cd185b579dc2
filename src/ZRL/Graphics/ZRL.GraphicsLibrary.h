#pragma once
// The graphics library's start and end, on the main thread after the core library has started and
// before it ends: the private clipboard formats, the font cache (whose loader starts once the
// message loop runs), the blend modes and the blur cores of the layers. The end drops the font
// cache, its loader, the layers' blend modes and blur cores, the shared screen scale factor and
// the formatted text's tag table and e-mail pattern.

void InitializeZRLGraphics();
// Raises, after everything has gone, the first error of a step.
void FinalizeZRLGraphics();
