#pragma once
// The concrete editors on a form of the headless screen run by an application, with a manual clock
// and a collection of the test's own: the edit box's colours, each distinct, and textures whose
// frames a pixel tells apart.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <utility>

#include "Platform/Graphics/Colors.h"
#include "Support/HeadlessTyping.h"
#include "ZRL/UI/SkinnedControlFixture.h"

class EditorsFixture : public SkinnedControlFixture {
 protected:
  static constexpr TColor kBorder = TColor(0x0000C0);
  static constexpr TColor kBorderFocused = TColor(0xC00000);
  static constexpr TColor kContent = TColor(0xF0F0F0);
  static constexpr TColor kContentDisabled = TColor(0xA0A0A0);
  static constexpr TColor kText = TColor(0x000000);
  static constexpr TColor kTextDisabled = TColor(0x00A000);

  void SetUp() override {
    SkinnedControlFixture::SetUp();
    const std::pair<const char16_t*, TColor> colors[] = {
        {u"EditBox.Colors.Border", kBorder},   {u"EditBox.Colors.BorderFocused", kBorderFocused},
        {u"EditBox.Colors.Content", kContent}, {u"EditBox.Colors.ContentDisabled", kContentDisabled},
        {u"EditBox.Colors.Text", kText},       {u"EditBox.Colors.TextDisabled", kTextDisabled},
    };
    for (const auto& [id, color] : colors) FCollection->Add<TZRLResourceColor>(id)->SetAsColor(color);
    AddTexture(u"EditBox.Textures.Button", 18, 18, 10);
    AddTexture(u"EditBox.Textures.Cancel", 16, 16, 2);
    AddTexture(u"Buttons.Textures.Button", 20, 21, 15);
  }

  // A control of class T on the form (or AParent), in the test's collection.
  template <class T>
  T* Make(const TRect& R, TWinControl* AParent = nullptr) {
    TWinControl* parent = AParent ? AParent : FForm;
    auto* control = MakeOwned<T>(parent).release();
    control->SetResourceCollection(FCollection.get());
    control->SetParent(parent);
    control->SetBoundsRect(R);
    return control;
  }
  void TypeText(std::u16string_view AText) {
    ::TypeText(*FBackend, AText);
    Pump();
  }
  void Type(uint16_t AKey, std::initializer_list<uint16_t> AHeld = {}) {
    TypeHeld(*FBackend, AKey, AHeld);
    Pump();
  }
  // A click at a point of AControl's client area, delivered through the loop.
  void ClickAt(TControl* AControl, const TPoint& P) {
    FBackend->Click(AControl->ClientToScreen(P));
    Pump();
  }
  TColor PixelOf(TControl* AControl, int32_t X, int32_t Y) {
    return PixelAt(FForm->ScreenToClient(AControl->ClientToScreen(TPoint(X, Y))));
  }
};
