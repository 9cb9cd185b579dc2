#pragma once
// The skin model's start and end. The start runs the graphics library's first (which runs the core
// library's and the platform's; ABackend goes down to the platform), then makes its class
// registrations, the default theme and the services it installs. The end goes in the reverse order
// and ends with the graphics library's end.

class TWindowBackend;

void InitializeSkinModel(TWindowBackend* ABackend = nullptr);
// Runs every step to the end and raises the first error after.
void FinalizeSkinModel();

// The skin model's own steps alone, for a library above it that has started the graphics library
// itself (through the UI framework): the registrations, the default theme and the services.
void InitializeSkinModelUnits();
// Their end, without the graphics library's.
void FinalizeSkinModelUnits();
