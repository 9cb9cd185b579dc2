#pragma once
// Tests of the editor's controls: the skinned-control fixture of the UI library (a form run by an
// application on the headless screen, a manual clock) over the editor library, started again for
// each test as the program starts it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Editor/KVX.EditorLibrary.h"
#include "Platform/System/Object.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"
#include "ZRL/UI/SkinnedControlFixture.h"

class EditorFixture : public SkinnedControlFixture {
 protected:
  // A fade that a control ended as it went is freed when the loop next turns; no loop turns after
  // the test, so the fixture lets it go.
  void TearDown() override {
    SkinnedControlFixture::TearDown();
    DrainDeferredFrees();
  }
  void StartLibrary(TWindowBackend* ABackend) override { InitializeEditor(ABackend); }
  void EndLibrary() override { FinalizeEditor(); }

  // AImage as AFrames frames of AWidth x AHeight stacked vertically, frame i in
  // FrameColor(AFirstColor + i): a pixel tells which frame was drawn.
  static void FillFrames(TZRLSkinImage* AImage, int32_t AWidth, int32_t AHeight, int32_t AFrames,
                         int32_t AFirstColor = 0) {
    std::vector<TRGBQuad> pixels(static_cast<size_t>(AWidth) * AHeight * AFrames);
    for (int32_t frame = 0; frame < AFrames; ++frame) {
      const TColor color = FrameColor(AFirstColor + frame);
      const TRGBQuad quad{GetBValue(color), GetGValue(color), GetRValue(color), 255};
      std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(frame) * AWidth * AHeight, AWidth * AHeight, quad);
    }
    AImage->BeginUpdate();
    AImage->LoadFromBits(pixels.data(), AWidth, AHeight * AFrames);
    AImage->SetLayout(ilVertical);
    AImage->SetFrameCount(AFrames);
    AImage->SetMargins(TRect());
    AImage->EndUpdate();
  }
};
