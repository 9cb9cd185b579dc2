#pragma once
// The editor library's start and end. The start runs the UI controls' (which runs the UI
// framework's, the graphics library's, the core library's and the platform's; ABackend goes down to
// the platform), then the skin model's own steps, then adds the editor's pictures (res/editor) to the
// program's module, registers the designer's clipboard format and hides from the inspector the
// views' properties the designer never shows. The end goes in the reverse order.

class TWindowBackend;

void InitializeEditor(TWindowBackend* ABackend = nullptr);
// Runs every step to the end; raises, after everything has gone, the first error of a step.
void FinalizeEditor();
