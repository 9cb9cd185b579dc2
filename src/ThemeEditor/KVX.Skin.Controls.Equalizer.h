#pragma once
// The preview of the player's graphic equalizer: a content frame, a preamp line, a zig-zag demo
// curve over the 29 third-octave bands with knobs, and legends with the band frequencies and the
// gain range. The drawing is split into layers, each placed once per layout pass and drawn in a
// fixed order: preamp, content frame, curve, legend.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Geometry.h"

class TKVXSkinnedEqualizerDisplay : public TKVXSkinnedSimpleControl {
  ZRL_CLASS(TKVXSkinnedEqualizerDisplay, TKVXSkinnedSimpleControl)
  ZRL_PUBLISHED(TKVXSkinnedEqualizerDisplay)

 public:
  static constexpr int32_t BandCount = 29;
  // The centre frequencies of the bands, 31.5 Hz to 20 kHz.
  static const std::array<float, BandCount> BandFrequencies;

  // One legend: a column (vertical display) or a row of labels, one per band with a slot.
  class TBar : public TObject {
    ZRL_CLASS(TBar, TObject)
   public:
    TBar(int32_t APosition, TKVXTextHorzAlignment AAlignment) : Alignment(AAlignment), Position(APosition) {}
    virtual UnicodeString GetText(int32_t AIndex) const = 0;

    TKVXTextHorzAlignment Alignment;
    // Pixels: the labels' left edge (vertical display) or middle (horizontal display).
    int32_t Position;
  };
  // The band frequencies: "31", "1 k", "1.3 k" (the user's decimal separator).
  class TFreqBar : public TBar {
    ZRL_CLASS(TFreqBar, TBar)
   public:
    using TBar::TBar;
    UnicodeString GetText(int32_t AIndex) const override;
  };
  // The gain range, alternating "+15.0" and "-15.0" from band 0.
  class TGainBar : public TBar {
    ZRL_CLASS(TGainBar, TBar)
   public:
    using TBar::TBar;
    UnicodeString GetText(int32_t AIndex) const override;
  };

  class TLayer : public TObject {
    ZRL_CLASS(TLayer, TObject)
   public:
    explicit TLayer(TKVXSkinnedEqualizerDisplay* AOwner) : FOwner(AOwner) {}
    // Places the layer for the current layout.
    virtual void Calculate() {}
    virtual void Draw(TGpGraphics* ACanvas) = 0;

   protected:
    TKVXSkinnedEqualizerDisplay* FOwner;
  };
  // A line at gain 0 across the content area.
  class TPreampLayer : public TLayer {
    ZRL_CLASS(TPreampLayer, TLayer)
   public:
    using TLayer::TLayer;
    void Draw(TGpGraphics* ACanvas) override;
  };
  // An outline around the content area, ContentFrameSize wide and away.
  class TContentFrameLayer : public TLayer {
    ZRL_CLASS(TContentFrameLayer, TLayer)
   public:
    using TLayer::TLayer;
    void Draw(TGpGraphics* ACanvas) override;
  };
  // The demo curve: +15 dB on even bands, -15 dB on odd ones.
  class TCurveLayer : public TLayer {
    ZRL_CLASS(TCurveLayer, TLayer)
   public:
    using TLayer::TLayer;
    void Calculate() override;
    void Draw(TGpGraphics* ACanvas) override;
    // x and y of each band's point, one after the other.
    const std::vector<float>& Points() const noexcept { return FPoints; }

   private:
    std::vector<float> FPoints;
  };
  // The labels: a slot per band where its label does not overlap the previous one, and a bar per
  // side of the content area that has room for the labels.
  class TLegendLayer : public TLayer {
    ZRL_CLASS(TLegendLayer, TLayer)
   public:
    explicit TLegendLayer(TKVXSkinnedEqualizerDisplay* AOwner);
    void Calculate() override;
    void Draw(TGpGraphics* ACanvas) override;

    TZRLObjectList<TBar>* Bars() const noexcept { return FBars.get(); }
    // Each band's slot: the pixel position of its label, or none.
    const std::vector<std::optional<int32_t>>& Slots() const noexcept { return FSlots; }
    // The size of one label, "+15.0" measured at LegendTextSize; kept while no text size is set.
    TSize SlotSize() const noexcept { return FSlotSize; }
    void SetSlotSize(TSize AValue) noexcept { FSlotSize = AValue; }

   private:
    TOwned<TZRLObjectList<TBar>> FBars;
    std::vector<std::optional<int32_t>> FSlots;
    TSize FSlotSize;
  };

  TKVXSkinnedEqualizerDisplay(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // The background skin "skin0" or "background_color0".
  std::string_view GetColorAttributeName() const override { return "background_color0"; }
  std::string_view GetSkinAttributeName() const override { return "skin0"; }

  // Then the layout follows at the next drawing.
  void Calculate(const TRect& ABounds) override;
  // The background, the layout when it is due, then the layers.
  void DrawCore(TGpGraphics* ACanvas) override;
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  // Marks the layout due and asks for a repaint.
  void Recalculate();
  // Computes the content and curve areas and places the layers, when due.
  void UpdateLayout();
  // The share of the curve area from its start at which a gain in decibels (-15 .. +15) lies.
  float GainToFraction(float AGain) const noexcept;

  const TRect& ContentRect() const noexcept { return FContentRect; }
  const TRect& CurveRect() const noexcept { return FCurveRect; }
  // The layers in drawing order: preamp, content frame, curve, legend.
  TZRLObjectList<TLayer>* Layers() const noexcept { return FLayers.get(); }
  TCurveLayer* CurveLayer() const;
  TLegendLayer* LegendLayer() const;

  TKVXSkinColor* ContentFrameColor() const noexcept { return FContentFrameColor.get(); }
  void SetContentFrameColor(TKVXSkinColor* AValue) { FContentFrameColor->Assign(AValue); }
  double ContentFrameSize() const noexcept { return FContentFrameSize; }
  // At least 0.
  void SetContentFrameSize(double AValue);
  TZRLRect* ContentOffsets() const noexcept { return FContentOffsets.get(); }
  void SetContentOffsets(TZRLRect* AValue) { FContentOffsets->Assign(AValue); }
  TKVXSkinColor* CurveColor() const noexcept { return FCurveColor.get(); }
  void SetCurveColor(TKVXSkinColor* AValue) { FCurveColor->Assign(AValue); }
  TKVXSkinColor* CurveKnobColor() const noexcept { return FCurveKnobColor.get(); }
  void SetCurveKnobColor(TKVXSkinColor* AValue) { FCurveKnobColor->Assign(AValue); }
  // The knobs' radius; no knobs at 0. At least 0.
  double CurveKnobSize() const noexcept { return FCurveKnobSize; }
  void SetCurveKnobSize(double AValue);
  // The legend pitch as a multiple of one label's width, 1 to 2.
  double LegendLineSpacing() const noexcept { return FLegendLineSpacing; }
  void SetLegendLineSpacing(double AValue);
  // The legends' distance from the content area.
  int32_t LegendOffset() const noexcept { return FLegendOffset; }
  void SetLegendOffset(int32_t AValue);
  TKVXSkinColor* LegendTextColor() const noexcept { return FLegendTextColor.get(); }
  void SetLegendTextColor(TKVXSkinColor* AValue) { FLegendTextColor->Assign(AValue); }
  // The labels' character height; 0 (a new display) measures nothing. Set values are at least 1.
  int32_t LegendTextSize() const noexcept { return FLegendTextSize; }
  void SetLegendTextSize(int32_t AValue);
  // The pen width of the curve and the preamp line, at least 1.
  double LineThickness() const noexcept { return FLineThickness; }
  void SetLineThickness(double AValue);
  TKVXSkinColor* PreampColor() const noexcept { return FPreampColor.get(); }
  void SetPreampColor(TKVXSkinColor* AValue) { FPreampColor->Assign(AValue); }
  // Bands run top to bottom.
  bool Vertical() const noexcept { return FVertical; }
  void SetVertical(bool AValue);

 private:
  TOwned<TKVXSkinColor> FContentFrameColor;
  double FContentFrameSize = 0;
  TOwned<TZRLRect> FContentOffsets;
  TOwned<TKVXSkinColor> FCurveColor;
  TOwned<TKVXSkinColor> FCurveKnobColor;
  double FCurveKnobSize = 0;
  TOwned<TZRLObjectList<TLayer>> FLayers;
  double FLegendLineSpacing = 1.1;
  int32_t FLegendOffset = 0;
  TOwned<TKVXSkinColor> FLegendTextColor;
  int32_t FLegendTextSize = 0;
  double FLineThickness = 1.0;
  TOwned<TKVXSkinColor> FPreampColor;
  bool FVertical = false;
  bool FViewDataDirty = true;
  TRect FContentRect;
  TRect FCurveRect;
};
