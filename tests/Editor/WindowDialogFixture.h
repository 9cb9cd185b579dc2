#pragma once
// Dialogs driven over the editor's window as the application's main form, as in the program
// (property editors find their desktop there), with the shown screen's first label selected.

#include <gtest/gtest.h>

#include <utility>

#include "DialogFixture.h"
#include "Editor/KVX.Designer.Desktop.h"
#include "MainWindowFixture.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"

class WindowDialogFixture : public DialogDriver<MainWindowFixture> {
 protected:
  void SetUp() override {
    DialogDriver<MainWindowFixture>::SetUp();
    WriteSettings("[General]\r\nLangFile=English.lng\r\n");
    Free(std::exchange(FForm, nullptr));
    OpenWindow();
    ASSERT_TRUE(Project()->Loaded());
    ASSERT_EQ(FApplication->MainForm(), FWindow);
    FDesktop = FWindow->DesignDesktop();
    FLabel = FindLabel(FDesktop->View());
    ASSERT_NE(FLabel, nullptr);
    FDesktop->SetSelectedObject(FLabel);
  }

  static TKVXSkinnedLabel* FindLabel(TKVXBaseControl* AView) {
    if (auto* label = Cast<TKVXSkinnedLabel>(AView)) return label;
    for (int32_t i = 0; i < AView->ControlCount(); ++i)
      if (TKVXSkinnedLabel* label = FindLabel(AView->GetControl(i))) return label;
    return nullptr;
  }

  TKVXDesignDesktop* FDesktop = nullptr;
  TKVXSkinnedLabel* FLabel = nullptr;
};
