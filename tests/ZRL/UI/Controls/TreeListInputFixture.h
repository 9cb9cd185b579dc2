#pragma once
// The tree list's engine on a focused host, run by an application's loop: keys become characters,
// dialog keys are asked for and objects freed later go at each turn, as in the program.

#include <initializer_list>
#include <string>
#include <string_view>

#include "Platform/Controls/Forms.h"
#include "Support/HeadlessTyping.h"
#include "TreeListEngineFixture.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"

class TreeListInputFixture : public TreeListEngineFixture {
 protected:
  void SetUp() override {
    TreeListEngineFixture::SetUp();
    FApplication = MakeOwned<TApplication>(nullptr);
  }
  void TearDown() override {
    TreeListEngineFixture::TearDown();
    FApplication.Free();
  }
  // The application's loop: keys become characters, dialog keys are asked for, later frees run.
  void Pump() {
    FApplication->ProcessMessages();
    DrainDeferredFrees();
  }
  // The engine on a focused host (rows of 20 pixels from the top, see Make).
  TZRLTreeListSubClass* MakeFocused(std::u16string_view ATree, int32_t AHeight = 100) {
    TZRLTreeListSubClass* engine = Make(AHeight);
    AddTree(ATree);
    Pump();
    FHost->SetFocus();
    Pump();
    return engine;
  }
  void Type(uint16_t AKey, std::initializer_list<uint16_t> AHeld = {}) {
    TypeHeld(*FBackend, AKey, AHeld);
    Pump();
  }
  void TypeString(std::u16string_view AText) {
    TypeText(*FBackend, AText);
    Pump();
  }
  // A click on row ARow (x inside the text), with AHeld down around it.
  void ClickRow(int32_t ARow, std::initializer_list<uint16_t> AHeld = {},
                TPointerButton AButton = TPointerButton::Left) {
    for (uint16_t held : AHeld) FBackend->KeyDown(held);
    Pump();
    FBackend->Click(FHost->ClientToScreen(TPoint(150, ARow * 20 + 10)), AButton);
    Pump();
    for (uint16_t held : AHeld) FBackend->KeyUp(held);
    Pump();
  }
  std::string Focused() const { return CaptionOf(Engine()->FocusedObject()); }
  TZRLTreeListSubClassEditingController* Editing() const { return Engine()->EditingController(); }
  TZRLEdit* Editor() const { return Cast<TZRLEdit>(Editing()->Edit()); }

  TOwned<TApplication> FApplication;
};
