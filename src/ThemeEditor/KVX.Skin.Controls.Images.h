#pragma once
// The album-art view, the progress bar and the two seek sliders. In the editor they show fixed demo
// states: the album-art view the controller's demo picture (or, without one, the skin's logo in a
// red dotted frame), the progress views half progress, the waveform slider 64 random bars.

#include <array>
#include <cstdint>

#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"

// How the player changes from one picture to the next.
enum class TKVXSkinnedImageDisplayAnimationMode : uint8_t { None, Fading, Sliding };
ZRL_DECLARE_TYPE_INFO(TKVXSkinnedImageDisplayAnimationMode);
// The shape of the image area.
enum class TKVXSkinnedImageDisplayAutoAdjustMode : uint8_t { None, KeepSquareAspectRatio, KeepImageAspectRatio };
ZRL_DECLARE_TYPE_INFO(TKVXSkinnedImageDisplayAutoAdjustMode);
// Which swipes the player leaves to the picture.
enum class TKVXSkinnedImageDisplayGestureDetectionMode : uint8_t { DontCare, KeepActiveEdges, TakeAll };
ZRL_DECLARE_TYPE_INFO(TKVXSkinnedImageDisplayGestureDetectionMode);

// A picture cut to its image area, with an overlay, an alpha mask, a blur and two cover glasses.
class TKVXSkinnedCustomImageDisplay : public TKVXSkinnedSimpleControl {
  ZRL_CLASS(TKVXSkinnedCustomImageDisplay, TKVXSkinnedSimpleControl)
  ZRL_PUBLISHED(TKVXSkinnedCustomImageDisplay)

 public:
  TKVXSkinnedCustomImageDisplay(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // The background into the outer area, the picture inside the image area (through a mask layer
  // when there is a mask or a blur), the frame of a view without demo picture, then the glasses.
  void DrawCore(TGpGraphics* ACanvas) override;
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  // Bounds less the padding, shaped by AutoAdjustMode for the picture shown.
  TRect ImageArea();
  // The demo picture, else the skin's logo; nullptr when there is neither.
  TKVXSmartImage* ShownImage() const noexcept;

  TKVXSkinColor* AccentColor() const noexcept { return FAccentColor.get(); }
  void SetAccentColor(TKVXSkinColor* AValue) { FAccentColor->Assign(AValue); }
  // Passed through to the player.
  TKVXSkinnedImageDisplayAnimationMode AnimationMode() const noexcept { return FAnimationMode; }
  void SetAnimationMode(TKVXSkinnedImageDisplayAnimationMode AValue) { FAnimationMode = AValue; }
  TKVXSkinnedImageDisplayAutoAdjustMode AutoAdjustMode() const noexcept { return FAutoAdjustMode; }
  void SetAutoAdjustMode(TKVXSkinnedImageDisplayAutoAdjustMode AValue);
  int32_t Blur() const noexcept { return FBlur; }
  // Negative radii become 0 (no blur).
  void SetBlur(int32_t AValue);
  // The picture the controller shows in place of album art, not owned: nullptr again once the
  // picture goes.
  TKVXSmartImage* DemoImageRef() const noexcept { return FDemoImageRef.get(); }
  void SetDemoImageRef(TKVXSmartImage* AValue);
  // Passed through to the player.
  TKVXSkinnedImageDisplayGestureDetectionMode GestureDetectionMode() const noexcept { return FGestureDetectionMode; }
  void SetGestureDetectionMode(TKVXSkinnedImageDisplayGestureDetectionMode AValue) { FGestureDetectionMode = AValue; }
  TZRLRect* ImagePadding() const noexcept { return FImagePadding.get(); }
  void SetImagePadding(TZRLRect* AValue) { FImagePadding->Assign(AValue); }
  // The drawables are taken over (nil removes one) or, through the pointer setters, copied.
  TKVXDrawable* SkinCoverGlass() const noexcept { return FSkinCoverGlass.get(); }
  void SetSkinCoverGlass(TOwned<TKVXDrawable> AValue) { SetDrawable(FSkinCoverGlass, std::move(AValue)); }
  void SetSkinCoverGlass(TKVXDrawable* AValue);
  TKVXDrawable* SkinCoverGlass2() const noexcept { return FSkinCoverGlass2.get(); }
  void SetSkinCoverGlass2(TOwned<TKVXDrawable> AValue) { SetDrawable(FSkinCoverGlass2, std::move(AValue)); }
  void SetSkinCoverGlass2(TKVXDrawable* AValue);
  // Its alpha masks the picture.
  TKVXDrawable* SkinImageMask() const noexcept { return FSkinImageMask.get(); }
  void SetSkinImageMask(TOwned<TKVXDrawable> AValue) { SetDrawable(FSkinImageMask, std::move(AValue)); }
  void SetSkinImageMask(TKVXDrawable* AValue);
  // Over the picture, under the mask.
  TKVXDrawable* SkinImageOverlay() const noexcept { return FSkinImageOverlay.get(); }
  void SetSkinImageOverlay(TOwned<TKVXDrawable> AValue) { SetDrawable(FSkinImageOverlay, std::move(AValue)); }
  void SetSkinImageOverlay(TKVXDrawable* AValue);

 private:
  void DrawImage(TGpGraphics* ACanvas, TKVXSmartImage* AImage, const TRect& AArea);

  TOwned<TKVXSkinColor> FAccentColor;
  TKVXSkinnedImageDisplayAnimationMode FAnimationMode = TKVXSkinnedImageDisplayAnimationMode::None;
  TKVXSkinnedImageDisplayAutoAdjustMode FAutoAdjustMode = TKVXSkinnedImageDisplayAutoAdjustMode::KeepSquareAspectRatio;
  int32_t FBlur = 0;
  TZRLWeak<TKVXSmartImage> FDemoImageRef;
  TKVXSkinnedImageDisplayGestureDetectionMode FGestureDetectionMode =
      TKVXSkinnedImageDisplayGestureDetectionMode::DontCare;
  TOwned<TZRLRect> FImagePadding;
  TOwned<TKVXDrawable> FSkinCoverGlass;
  TOwned<TKVXDrawable> FSkinCoverGlass2;
  TOwned<TKVXDrawable> FSkinImageMask;
  TOwned<TKVXDrawable> FSkinImageOverlay;
};

// The player's album-art view.
class TKVXSkinnedImageDisplay : public TKVXSkinnedCustomImageDisplay {
  ZRL_CLASS(TKVXSkinnedImageDisplay, TKVXSkinnedCustomImageDisplay)
  ZRL_PUBLISHED(TKVXSkinnedImageDisplay)

 public:
  using TKVXSkinnedCustomImageDisplay::TKVXSkinnedCustomImageDisplay;
};

// A bar showing half progress: the background, then the progress skin over its left (or bottom) half.
class TKVXSkinnedProgress : public TKVXSkinnedSimpleControl {
  ZRL_CLASS(TKVXSkinnedProgress, TKVXSkinnedSimpleControl)
  ZRL_PUBLISHED(TKVXSkinnedProgress)

 public:
  using TKVXSkinnedSimpleControl::TKVXSkinnedSimpleControl;

  void DrawCore(TGpGraphics* ACanvas) override;
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  // The part of Bounds the progress skin shows in.
  TRect ProgressRect() const;

  TKVXDrawable* SkinProgress() const noexcept { return FSkinProgress.get(); }
  void SetSkinProgress(TOwned<TKVXDrawable> AValue) { SetDrawable(FSkinProgress, std::move(AValue)); }
  void SetSkinProgress(TKVXDrawable* AValue);
  bool Vertical() const noexcept { return FVertical; }
  void SetVertical(bool AValue);

 private:
  TOwned<TKVXDrawable> FSkinProgress;
  bool FVertical = false;
};

// A seek bar: a background and a progress skin, each a new empty texture at first.
class TKVXSkinnedBaseSlider : public TKVXBaseControl {
  ZRL_CLASS(TKVXSkinnedBaseSlider, TKVXBaseControl)
  ZRL_PUBLISHED(TKVXSkinnedBaseSlider)

 public:
  TKVXSkinnedBaseSlider(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // Both skins, from their texture or colour attributes; nil when an element has neither.
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  TKVXDrawable* SkinBackground() const noexcept { return FSkinBackground.get(); }
  void SetSkinBackground(TOwned<TKVXDrawable> AValue) { SetDrawable(FSkinBackground, std::move(AValue)); }
  void SetSkinBackground(TKVXDrawable* AValue);
  TKVXDrawable* SkinProgress() const noexcept { return FSkinProgress.get(); }
  void SetSkinProgress(TOwned<TKVXDrawable> AValue) { SetDrawable(FSkinProgress, std::move(AValue)); }
  void SetSkinProgress(TKVXDrawable* AValue);

 private:
  TOwned<TKVXDrawable> FSkinBackground;
  TOwned<TKVXDrawable> FSkinProgress;
};

// A seek bar with a thumb at its middle.
class TKVXSkinnedSlider : public TKVXSkinnedBaseSlider {
  ZRL_CLASS(TKVXSkinnedSlider, TKVXSkinnedBaseSlider)
  ZRL_PUBLISHED(TKVXSkinnedSlider)

 public:
  TKVXSkinnedSlider(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // The background in the track, the progress over the track's first half, the thumb centred.
  void DrawCore(TGpGraphics* ACanvas) override;
  // "vertical" is read before the base attributes and written after them.
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  // Bounds less the thumb's width on the left and right (its height at the top and bottom).
  TRect TrackRect() const;
  // The track's left (bottom) half: where the progress skin shows.
  TRect ProgressRect() const;
  // The thumb's atlas size, centred in Bounds.
  TRect ThumbRect() const;

  // Always present; set by assignment.
  TKVXTexture* SkinThumb() const noexcept { return FSkinThumb.get(); }
  void SetSkinThumb(TKVXTexture* AValue);
  bool Vertical() const noexcept { return FVertical; }
  void SetVertical(bool AValue);

 private:
  TOwned<TKVXTexture> FSkinThumb;
  bool FVertical = false;
};

// A seek bar drawn as the bars of a waveform: those before the play position (the left half) in
// the progress colour over the progress skin, the others in the waveform colour over the background.
class TKVXSkinnedWaveformSlider : public TKVXSkinnedBaseSlider {
  ZRL_CLASS(TKVXSkinnedWaveformSlider, TKVXSkinnedBaseSlider)
  ZRL_PUBLISHED(TKVXSkinnedWaveformSlider)

 public:
  static constexpr int32_t WaveSize = 64;
  using TWaveData = std::array<float, WaveSize>;

  // Bar heights drawn from the program's random source: whole hundredths from 0 to 0.99.
  TKVXSkinnedWaveformSlider(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // Any change but a repaint builds the wave again.
  void Changed(uint8_t AChange) override;
  void DrawCore(TGpGraphics* ACanvas) override;
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  // Bounds less WaveformContentOffsets.
  TRect WaveArea() const;
  // A bar every Thickness + Gap pixels from the wave area's left, Thickness wide, as high as its
  // sample of the wave data times half the area's height, up and down from the middle.
  void BuildWave();
  const TWaveData& WaveData() const noexcept { return FWaveData; }
  // The bars as rectangles, and the wave area they were built for.
  const TGpPath& WavePath() const noexcept { return FWavePath; }
  const TRect& WavePathBounds() const noexcept { return FWavePathBounds; }

  // Pixels between bars; negative values become 0.
  int32_t Gap() const noexcept { return FGap; }
  void SetGap(int32_t AValue);
  // The bar width; values below 1 become 1.
  int32_t Thickness() const noexcept { return FThickness; }
  void SetThickness(int32_t AValue);
  // Set by assignment.
  TKVXColor* WaveformColor() const noexcept { return FWaveformColor.get(); }
  void SetWaveformColor(TKVXColor* AValue) { FWaveformColor->Assign(AValue); }
  TKVXColor* WaveformColorProgress() const noexcept { return FWaveformColorProgress.get(); }
  void SetWaveformColorProgress(TKVXColor* AValue) { FWaveformColorProgress->Assign(AValue); }
  TZRLRect* WaveformContentOffsets() const noexcept { return FWaveformContentOffsets.get(); }
  void SetWaveformContentOffsets(TZRLRect* AValue) { FWaveformContentOffsets->Assign(AValue); }

 private:
  int32_t FGap = 0;
  int32_t FThickness = 1;
  TWaveData FWaveData{};
  TOwned<TKVXColor> FWaveformColor;
  TOwned<TKVXColor> FWaveformColorProgress;
  TOwned<TZRLRect> FWaveformContentOffsets;
  TGpPath FWavePath;
  TRect FWavePathBounds;
};
