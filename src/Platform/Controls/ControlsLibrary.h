#pragma once
// The control framework's start and end: the platform's start first (ABackend goes to it), then
// the classes that streams and the localization walk find by name. The end goes in reverse order.
// A library above that starts the platform through its own chain registers the classes with
// RegisterControlClasses and takes them away again with UnregisterControlClasses.

class TWindowBackend;

void InitializeControls(TWindowBackend* ABackend = nullptr);
void FinalizeControls();

void RegisterControlClasses();
// Runs every step to the end; raises the first error after.
void UnregisterControlClasses();
