/*
 * Forwards the platform's start and end to the Windows layer's own routines.
 */
#include "Platform/Windows/PlatformLibrary.h"

#include "Platform/Windows/Windows.h"

void InitializePlatform(TWindowBackend* ABackend) { InitializeWindows(ABackend); }

void FinalizePlatform() { FinalizeWindows(); }
