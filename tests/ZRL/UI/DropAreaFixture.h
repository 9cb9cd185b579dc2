#pragma once
// Drag-and-drop tests on a top-level of the headless screen, 200 pixels high, with one area that
// counts its scroll requests and paints.

#include "DropProbes.h"
#include "TopLevelFixture.h"

class DropAreaFixture : public TopLevelFixture {
 protected:
  // The top-level AFormWidth wide, the area at AArea in it, both with their windows.
  void MakeArea(int32_t AFormWidth, const TRect& AArea) {
    MakeTopLevel(AFormWidth, clWhite, clWhite);
    FForm->SetHeight(200);
    FArea = MakeOwned<TScrolledArea>(FForm.get()).release();
    FArea->SetParent(FForm.get());
    FArea->SetBoundsRect(AArea);
    FForm->HandleNeeded();
  }

  TScrolledArea* FArea = nullptr;  // the top-level's
};
