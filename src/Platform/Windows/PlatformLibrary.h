#pragma once
// The platform's start and end. The start runs first in the program, on the thread that becomes the
// main thread: the window layer, over ABackend (the caller keeps it alive until the end) or without
// a display. The end runs last. Each library above starts by calling the start of the one below it
// and ends by calling its end, so a program calls only the routines of the highest library it links.

class TWindowBackend;

void InitializePlatform(TWindowBackend* ABackend = nullptr);
void FinalizePlatform();
