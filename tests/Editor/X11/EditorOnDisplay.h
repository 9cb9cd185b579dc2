#pragma once
// The editor's library started over the X11 backend and a new project (the template); over either
// display fixture (UIOnDisplayFixture, ProgramOnDisplayFixture).

#include "Editor/KVX.EditorLibrary.h"
#include "ThemeEditor/KVX.Project.h"
#include "ZRL/UI/X11/UIOnDisplayFixture.h"

template <class TBase>
class EditorOnDisplay : public TBase {
 protected:
  void StartLibrary(TWindowBackend* ABackend) override { InitializeEditor(ABackend); }
  void EndLibrary() override { FinalizeEditor(); }

  void SetUp() override {
    TBase::SetUp();
    if (this->HasFatalFailure()) return;
    FProject = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
    FProject->New();
  }
  void TearDown() override {
    FProject.Free();
    TBase::TearDown();
  }

  TOwned<TKVXSkinProject> FProject;
};
