#pragma once
// The editor's dialogs on the headless screen, driven from the idle turns of the modal loop that
// waits for them, and the language file given as text; over any of the editor's fixtures.

#include <cstring>
#include <functional>
#include <vector>

#include "EditorFixture.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Forms.h"
#include "ThemeEditor/KVX.Project.h"
#include "ZRL/Base/ZRL.MUI.h"

template <class TBase>
class DialogDriver : public TBase {
 protected:
  void TearDown() override {
    this->FApplication->OnIdle = {};
    LoadLanguage("");
    TBase::TearDown();
  }

  static void LoadLanguage(const char* AText) {
    TBytesStream stream(TBytes(AText, AText + std::strlen(AText)));
    zrLocalization()->LoadFromStream(&stream);
  }

  template <class T>
  T* Active() const {
    return Cast<T>(this->FApplication->Screen()->ActiveCustomForm());
  }

  // Runs the steps one after another, once each, from the idle turns of the loop that waits; a
  // dialog still open after the last one is ended with mrAbort.
  void OnIdleSteps(std::vector<std::function<void()>> ASteps) {
    ASteps.insert(ASteps.begin(), [] {});
    ASteps.push_back([this] {
      if (TCustomForm* open = this->FApplication->Screen()->ActiveCustomForm(); open && open != this->FForm)
        open->SetModalResult(mrAbort);
    });
    FSteps = std::move(ASteps);
    this->FApplication->OnIdle = TIdleEvent::FromCallable([this](TObject*, bool& ADone) {
      if (FSteps.empty()) return;
      std::function<void()> step = std::move(FSteps.front());
      FSteps.erase(FSteps.begin());
      step();
      ADone = false;
      PostMessage(this->FApplication->Handle(), WM_NULL, 0, 0);
    });
  }

  std::vector<std::function<void()>> FSteps;
};

using DialogFixture = DialogDriver<EditorFixture>;

// The dialogs over a new project (the template): PrepareProject gives it what the tests need, and the
// history starts empty after it.
class ProjectDialogFixture : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    FProject = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
    FProject->New();
    PrepareProject();
    History()->Clear();
  }
  void TearDown() override {
    FApplication->OnIdle = {};  // no step of a test runs once the project has gone
    FProject.Free();
    DialogFixture::TearDown();
  }
  virtual void PrepareProject() {}

  TKVXSkin* Skin() const { return FProject->Skin(); }
  TWQBHistoryManager* History() const { return FProject->History(); }
  TOwned<TKVXSkinProject> FProject;
};
