#include "Editor/KVX.EditorLibrary.h"

#include "Editor/KVX.Designer.Helper.h"
#include "Platform/Classes/Resources.h"
#include "Platform/System/Object.h"
#include "ThemeEditor/KVX.SkinModel.h"
#include "ZRL/UI/Controls/ZRL.UIControlsLibrary.h"

// The palette bar's pictures and the views' glyphs (res/editor).
HINST EditorResources() noexcept;

void InitializeEditor(TWindowBackend* ABackend) {
  InitializeZRLUIControls(ABackend);
  InitializeSkinModelUnits();
  RegisterResourceModule(EditorResources());
  InitializeDesignerHelper();
}

void FinalizeEditor() {
  TReleaseErrors errors;
  errors.Run([] { UnregisterResourceModule(EditorResources()); });
  errors.Run([] { FinalizeSkinModelUnits(); });
  errors.Run([] { FinalizeZRLUIControls(); });
  errors.Raise();
}
