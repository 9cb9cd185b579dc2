#include "ThemeEditor/KVX.SkinModel.h"

#include "Platform/System/Object.h"

void InitializeSkinModel() {}

void FinalizeSkinModel() {
  TReleaseErrors errors;
  errors.Raise();
}
