#pragma once
// The control framework's start and end: the platform's start first (ABackend goes to it), then
// the classes that streams and the localization walk find by name. The end goes in reverse order.

class TWindowBackend;

void InitializeControls(TWindowBackend* ABackend = nullptr);
void FinalizeControls();
