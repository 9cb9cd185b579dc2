#pragma once
// The UI controls' start and end. The start runs the UI framework's first (ABackend goes to it),
// registers the controls' classes that streams find by name and the UI-insight adapters of the
// controls (TControl, TWinControl, the drop-down and the group box). The end takes them away again,
// then runs the UI framework's end.

class TWindowBackend;

void InitializeZRLUIControls(TWindowBackend* ABackend = nullptr);
// Runs every step to the end; raises, after everything has gone, the first error of a step.
void FinalizeZRLUIControls();
