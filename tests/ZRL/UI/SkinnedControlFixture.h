#pragma once
// Tests of skinned controls on a form of the headless screen, run by an application (so keys pass
// its dialog stage), with a manual clock (timers fire only when the test moves it on) and a
// resource collection of the test's own whose textures have a size chosen by the test and a plain
// colour per frame, so that a pixel tells which frame was drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/System/Clock.h"
#include "TestCollection.h"
#include "UIFixture.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImageSet.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

// The colour frame AIndex of a test texture is painted in: distinct, opaque, easy to tell apart.
inline TColor FrameColor(int32_t AIndex) {
  return RGB(static_cast<uint8_t>(40 + 13 * AIndex), static_cast<uint8_t>(200 - 11 * AIndex),
             static_cast<uint8_t>(17 * AIndex));
}

class SkinnedControlFixture : public UIFixture {
 protected:
  void SetUp() override {
    SetTickClock(&FClock);
    UIFixture::SetUp();
    FCollection = MakeOwned<TTestCollection>(nullptr);
    FApplication = MakeOwned<TApplication>(nullptr);
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(kFormOrigin.X, kFormOrigin.Y, 500, 400);
    FForm->Show();
    Pump();
  }
  void TearDown() override {
    // The collection goes first: the controls let it go, and nothing holds them after.
    FCollection.Free();
    FApplication.Free();
    EndLibrary();
    FBackend.reset();
    SetTickClock(nullptr);
    StartLibrary(nullptr);
  }
  std::unique_ptr<THeadlessBackend> MakeBackend() override {
    return std::make_unique<THeadlessBackend>(TSize(1024, 768), &FClock);
  }

  // The application's loop until nothing waits: input, paints, timers that came due.
  void Pump() { FApplication->ProcessMessages(); }

  // A texture under AID of AFrames frames of AFrameWidth x AFrameHeight, stacked vertically, frame
  // i painted in FrameColor(i).
  TZRLResourceTexture* AddTexture(const UnicodeString& AID, int32_t AFrameWidth, int32_t AFrameHeight, int32_t AFrames,
                                  TZRLStretchMode AStretchMode = isStretch) {
    TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(96);
    std::vector<TRGBQuad> pixels(static_cast<size_t>(AFrameWidth) * AFrameHeight * AFrames);
    for (int32_t frame = 0; frame < AFrames; ++frame) {
      const TColor color = FrameColor(frame);
      const TRGBQuad quad{GetBValue(color), GetGValue(color), GetRValue(color), 255};
      std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(frame) * AFrameWidth * AFrameHeight,
                  AFrameWidth * AFrameHeight, quad);
    }
    item->LoadFromBits(pixels.data(), AFrameWidth, AFrameHeight * AFrames);
    item->SetLayout(ilVertical);
    item->SetFrameCount(AFrames);
    item->SetStretchMode(AStretchMode);
    auto* texture = FCollection->Add<TZRLResourceTexture>(AID);
    texture->ImageSet()->Add(std::move(item));
    return texture;
  }

  // The scroll-box textures of the compound controls' bars: backgrounds and buttons AThickness
  // square, thumbs AThumbLength along their bar, the size grip a square.
  void AddScrollBoxTextures(int32_t AThickness, int32_t AThumbLength) {
    AddTexture(u"ScrollBox.Textures.Vert.Background", AThickness, AThickness, 1);
    AddTexture(u"ScrollBox.Textures.Vert.Buttons", AThickness, AThickness, 8);
    AddTexture(u"ScrollBox.Textures.Vert.Thumb", AThickness, AThumbLength, 4);
    AddTexture(u"ScrollBox.Textures.Horz.Background", AThickness, AThickness, 1);
    AddTexture(u"ScrollBox.Textures.Horz.Buttons", AThickness, AThickness, 8);
    AddTexture(u"ScrollBox.Textures.Horz.Thumb", AThumbLength, AThickness, 4);
    AddTexture(u"ScrollBox.Textures.SizeGrip", AThickness, AThickness, 1);
  }

  // Moves the manual clock on and lets the loop serve what came due.
  void Advance(uint32_t AMilliseconds) {
    FClock.Advance(AMilliseconds);
    Pump();
  }
  // The form's pixel at a point of its client area, as the screen shows it.
  TColor PixelAt(const TPoint& AClient) {
    Pump();
    const uint32_t pixel = FBackend->WindowPixel(FForm->Handle(), AClient.X, AClient.Y);
    return RGB(static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel));
  }
  // Frees a control of the test's collection: it lets the collection go first, and the focus
  // moves away from it first (the screen would keep a focused control that went).
  template <class T>
  void FreeControl(T* AControl) {
    if constexpr (std::is_base_of_v<TWinControl, T>) {
      if (AControl->Focused()) FocusSink()->SetFocus();
    }
    AControl->SetResourceCollection(nullptr);
    Free(AControl);
  }
  // A control in the form's corner that only takes the focus.
  TWinControl* FocusSink() {
    if (!FSink) {
      FSink = MakeOwned<TCustomControl>(FForm).release();
      FSink->SetParent(FForm);
      FSink->SetBounds(0, 0, 1, 1);
      FSink->SetTabStop(true);
    }
    return FSink;
  }
  // A point of the form's client area on the screen.
  static TPoint Screen(const TPoint& AClient) { return TPoint(kFormOrigin.X + AClient.X, kFormOrigin.Y + AClient.Y); }

  static constexpr TPoint kFormOrigin{20, 20};
  TManualClock FClock{1000};
  TOwned<TTestCollection> FCollection;
  TOwned<TApplication> FApplication;
  TForm* FForm = nullptr;
  TWinControl* FSink = nullptr;
};
