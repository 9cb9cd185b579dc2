/*
 * Draws the skin previews of an album image, a progress bar, a slider and a waveform slider, and
 * reads and writes their skin attributes. Progress is shown at one half throughout, by drawing the
 * full picture under a clip that covers the played part. Setters for drawables store a clone, and
 * the other setters limit or compare their value and then report either a repaint (vcState) or a
 * new placement (vcPlacement). The waveform slider also keeps a path of its bars, rebuilt on
 * placement changes and checked against the current area before drawing. Loading goes through the
 * same setters for nearly everything, with attributes grouped by storing option.
 */
#include "ThemeEditor/KVX.Skin.Controls.Images.h"

#include <algorithm>
#include <cmath>

#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Random.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"

namespace {
// A mode stored as its ordinal; one the type does not have reads as ADefault, so that a file cannot
// put an unnamed value into the model.
template <class TMode>
TMode ModeAttribute(const TZRLXMLAttributes* AAttributes, std::string_view AName, TMode ADefault, TMode ALast) {
  // ADefault is also what a missing attribute yields. The check accepts 0 up to ALast, so ALast
  // has to be the highest ordinal with no gaps below it: if that is 2, a stored 7 or -1 reads as
  // ADefault. A mode added to the end of a type needs its caller's ALast moved too.
  const int32_t value = AAttributes->GetValueAsInteger(AName, static_cast<int32_t>(ADefault));
  return value >= 0 && value <= static_cast<int32_t>(ALast) ? static_cast<TMode>(value) : ADefault;
}

// 16777216 pixels, or 64 MiB at the four bytes a pixel that LayerCanvas uses.
constexpr int64_t kLargestLayerPixels = int64_t{4096} * 4096;
// Bars beyond any screen's width are left out, so that a huge wave area cannot make the path endless.
constexpr int32_t kMostWaveBars = 16384;

// For skin parts that may be unset; the callers pass their pointers without testing them.
void DrawIfAssigned(TKVXDrawable* ADrawable, TGpGraphics* ACanvas, const TRect& R) {
  if (ADrawable != nullptr) ADrawable->Draw(ACanvas, R);
}

// Runs ADraw with the clip changed by AClip, restoring it after, also when drawing raises.
template <class FClip, class FDraw>
void WithClip(TGpGraphics* ACanvas, FClip&& AClip, FDraw&& ADraw) {
  // The save comes before the guard is armed, so each restore has its save. The guard already
  // covers AClip, which may raise as well.
  ACanvas->SaveClip();
  TScopeExit clipRestore([ACanvas] { ACanvas->RestoreClip(); });
  AClip();
  ADraw();
}

// What a pointer setter stores: a copy, the caller keeping its own; nil for nil.
TOwned<TKVXDrawable> CopyOf(const TKVXDrawable* AValue) {
  // Cloning means that two views never share a drawable, and a later change to the caller's object
  // does not reach the view.
  return AValue != nullptr ? AValue->Clone() : TOwned<TKVXDrawable>();
}

// A vector canvas on a layer's own pixels.
TOwned<TGpGraphics> LayerCanvas(TZRLBitmapLayer* ALayer) {
  // The image wraps the layer's memory instead of copying it: rows of Width * 4 bytes with
  // premultiplied alpha. What is drawn on the canvas lands in the layer at once, so the layer has
  // to outlive the canvas. The result is null if either step fails.
  TGpImage image;
  TOwned<TGpGraphics> canvas;
  if (TGpImage::Create(ALayer->Width(), ALayer->Height(), ALayer->Width() * 4,
                       reinterpret_cast<uint8_t*>(ALayer->Colors()), TAlphaRepresentation::Premultiplied,
                       image) != TGpStatus::Ok ||
      GpCreateFromImage(image, canvas) != TGpStatus::Ok)
    return nullptr;
  return canvas;
}
}  // namespace

ZRL_IMPLEMENT_ENUM(TKVXSkinnedImageDisplayAnimationMode, u"None", u"Fading", u"Sliding")
ZRL_IMPLEMENT_ENUM(TKVXSkinnedImageDisplayAutoAdjustMode, u"None", u"KeepSquareAspectRatio", u"KeepImageAspectRatio")
ZRL_IMPLEMENT_ENUM(TKVXSkinnedImageDisplayGestureDetectionMode, u"DontCare", u"KeepActiveEdges", u"TakeAll")

// ---- TKVXSkinnedCustomImageDisplay ----------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedCustomImageDisplay)

void TKVXSkinnedCustomImageDisplay::PublishProperties(TClassPublisher<TKVXSkinnedCustomImageDisplay>& P) {
  // Only the padding is published at this level; TKVXSkinnedImageDisplay publishes the modes, the
  // blur and the drawables it inherits from here.
  P.Property(u"ImagePadding", &TKVXSkinnedCustomImageDisplay::ImagePadding,
             &TKVXSkinnedCustomImageDisplay::SetImagePadding);
}

// Both objects get the change handler on creation, so an edit made directly to the colour or to
// one side of the padding is reported without passing through a setter here.
TKVXSkinnedCustomImageDisplay::TKVXSkinnedCustomImageDisplay(TKVXSkin* ASkinPackage,
                                                             TKVXActivityController* AController)
    : TKVXSkinnedSimpleControl(ASkinPackage, AController),
      FAccentColor(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedCustomImageDisplay::HandleChange>(this))),
      FImagePadding(MakeOwned<TZRLRect>(MethodOf<&TKVXSkinnedCustomImageDisplay::HandleChange>(this))) {}

// The demo image wins over the skin's logo. The result can be null, and an image that is there can
// still be empty, so callers have to test for both.
TKVXSmartImage* TKVXSkinnedCustomImageDisplay::ShownImage() const noexcept {
  if (TKVXSmartImage* demo = FDemoImageRef.get()) return demo;
  return SkinPackage() != nullptr ? SkinPackage()->Logo() : nullptr;
}

// Computed afresh on each call from the bounds, the padding and the mode. Nothing is cached, so a
// repaint is enough after a change of the image or the padding.
TRect TKVXSkinnedCustomImageDisplay::ImageArea() {
  const TRect area = zrRectContent(Bounds(), FImagePadding->Value());
  switch (FAutoAdjustMode) {
    case TKVXSkinnedImageDisplayAutoAdjustMode::KeepSquareAspectRatio: {
      const int32_t width = zrRectWidth(area);
      const int32_t height = zrRectHeight(area);
      // The shorter side decides and the rest is split evenly: an area of 300 by 200 at (10, 10)
      // gives a side of 200 and a square from (60, 10) to (260, 210).
      const int32_t side = std::min(width, height);
      const int32_t left = area.Left + (width - side) / 2;
      const int32_t top = area.Top + (height - side) / 2;
      return TRect(left, top, left + side, top + side);
    }
    case TKVXSkinnedImageDisplayAutoAdjustMode::KeepImageAspectRatio: {
      TKVXSmartImage* image = ShownImage();
      // Without an image there is no ratio to keep, so the whole padded area is used.
      if (image == nullptr || image->Empty()) return area;
      return zrFitRect(area, image->Width(), image->Height(), 2, true);
    }
    default:
      return area;
  }
}

// Paints from back to front: background, picture, cover glass, second cover glass. The picture
// alone is clipped to the image area; the other three use the larger outer rectangle and so have
// to be drawn outside the clip.
void TKVXSkinnedCustomImageDisplay::DrawCore(TGpGraphics* ACanvas) {
  const TRect area = ImageArea();
  // The background and the glass frame the image area by the padding on every side, so the left and
  // top values move those sides out, not in.
  const TRect padding = FImagePadding->Value();
  // Built from the adjusted area and not from Bounds(), so the frame follows the square or fitted
  // picture. An area starting at 60 with a left padding of 10 gives an outer left of 50.
  TRect outer = area;
  zrRectAddSides(outer, -padding.Left, -padding.Top, padding.Right, padding.Bottom);
  DrawIfAssigned(Skin(), ACanvas, outer);
  WithClip(
      ACanvas, [&] { ACanvas->IntersectClip(ToRectF(area)); },
      [&] {
        if (TKVXSmartImage* image = ShownImage()) DrawImage(ACanvas, image, area);
        // Without a demo image a dotted red line marks the image area, whether the logo is drawn
        // in it or nothing is.
        if (!FDemoImageRef)
          ACanvas->DrawRectangle(TGpPen(TAlphaColor{0xFFFF0000}, 1.0F, dsDot), ToRectF(area));
      });
  DrawIfAssigned(FSkinCoverGlass.get(), ACanvas, outer);
  DrawIfAssigned(FSkinCoverGlass2.get(), ACanvas, outer);
}

// Takes one of two ways. A plain picture goes straight to the canvas, while blur or a mask needs a
// layer of its own, in which mask, picture, blur and overlay are combined before the result is
// copied over.
void TKVXSkinnedCustomImageDisplay::DrawImage(TGpGraphics* ACanvas, TKVXSmartImage* AImage, const TRect& AArea) {
  if (AImage->Empty()) return;
  const TGpImage& picture = AImage->DrawingImage();
  if (picture.Empty()) return;
  // The picture covers the whole area and is cut.
  const TRect destination = zrFitRect(AArea, AImage->Width(), AImage->Height(), 4, true);
  // A picture fitted into an empty area leaves nothing to draw, and no layer of that size is
  // wanted.
  if (destination.IsEmpty()) return;
  // No screen has an image area near this size; a file asking for one gets no layer rather than
  // gigabytes of pixels.
  const bool layered = (FBlur > 0 || FSkinImageMask) && static_cast<int64_t>(zrRectWidth(AArea)) * zrRectHeight(AArea) <=
                                                            kLargestLayerPixels;
  // Also the way for areas above the pixel limit, which are drawn without blur and mask. An area
  // of 4096 by 4096 still gets a layer, one more column does not. The size is multiplied in 64
  // bits, as 100000 by 100000 would overflow 32.
  if (!layered) {
    ACanvas->DrawImage(picture, ToRectF(destination), picture.Bounds());
    // The overlay is stretched over the whole picture, including the parts the clip cuts off, so
    // it keeps its place relative to the picture in both ways of drawing.
    DrawIfAssigned(FSkinImageOverlay.get(), ACanvas, destination);
    return;
  }
  // As large as the visible area and not as the picture, so the parts outside it cost no memory.
  TOwned<TZRLMaskLayer> layer = MakeOwned<TZRLMaskLayer>(zrRectWidth(AArea), zrRectHeight(AArea));
  if (layer->Empty()) return;
  TOwned<TGpGraphics> layerCanvas = LayerCanvas(layer.get());
  if (!layerCanvas) return;
  // The mask is drawn on the same pixels the picture will use. LoadMask therefore has to take it
  // up before Reset clears them for the picture. It fills the whole layer, so its shape follows
  // the area and not the picture.
  if (FSkinImageMask) {
    FSkinImageMask->Draw(layerCanvas.get(), layer->ClientRect());
    layer->LoadMask();
  }
  layer->Reset();
  // The layer's origin is the corner of the area. With the area at (60, 10), a picture from (20,
  // 10) to (300, 210) lies at (-40, 0) to (240, 200) in the layer, and the layer's edges cut the
  // rest.
  const TRect inLayer = zrRectOffset(destination, -AArea.Left, -AArea.Top);
  layerCanvas->DrawImage(picture, ToRectF(inLayer), picture.Bounds());
  // Blurring comes before the overlay and the mask, so that the overlay stays sharp and the blur
  // does not soften the mask's outline.
  if (FBlur > 0) {
    TZRLBlurFilter filter;
    filter.SetRadius(FBlur);
    filter.Apply(layer.get());
  }
  DrawIfAssigned(FSkinImageOverlay.get(), layerCanvas.get(), inLayer);
  layer->ApplyMask();
  DrawBitmapLayer(ACanvas, layer.get(), AArea);
}

void TKVXSkinnedCustomImageDisplay::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    // The two modes the player alone reads are stored without a change to report.
    FAnimationMode = ModeAttribute(attributes, "animation", TKVXSkinnedImageDisplayAnimationMode::None,
                                   TKVXSkinnedImageDisplayAnimationMode::Sliding);
    // Passes through the setter, which turns a negative radius into 0 and reports a change only if
    // the value differs.
    SetBlur(attributes->GetValueAsInteger("blur", 0));
    FGestureDetectionMode =
        ModeAttribute(attributes, "gesture_detection_mode", TKVXSkinnedImageDisplayGestureDetectionMode::KeepActiveEdges,
                      TKVXSkinnedImageDisplayGestureDetectionMode::TakeAll);
    FImagePadding->SetValue(SkinStrToRect(attributes->GetValue("image_padding")));
    // The attribute's name reads like a switch, but it holds the ordinal of a mode. A missing or
    // unknown value keeps the square.
    SetAutoAdjustMode(ModeAttribute(attributes, "keepSquareAspectRatio",
                                    TKVXSkinnedImageDisplayAutoAdjustMode::KeepSquareAspectRatio,
                                    TKVXSkinnedImageDisplayAutoAdjustMode::KeepImageAspectRatio));
  }
  if (HasOption(AFiler, TKVXStoringOption::Drawables)) {
    SetSkinCoverGlass(LoadDrawable(ANode, "cover"));
    SetSkinCoverGlass2(LoadDrawable(ANode, "cover2"));
    SetSkinImageOverlay(LoadDrawable(ANode, "overlay"));
    // A mask is a texture only: no colour attribute of a file can name it.
    SetSkinImageMask(LoadDrawable(ANode, "mask", "~"));
  }
  if (HasOption(AFiler, TKVXStoringOption::Colors)) FAccentColor->Load(ANode, "accent_color");
}

void TKVXSkinnedCustomImageDisplay::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  TZRLXMLAttributes* attributes = ANode->Attributes();
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    // Values are left out where LoadProperties falls back to the same ones: blur 0, no animation,
    // KeepActiveEdges. A fallback changed there has to be changed here too, or saved files would
    // read back differently.
    if (FBlur > 0) attributes->SetValueAsInteger("blur", FBlur);
    if (FAnimationMode != TKVXSkinnedImageDisplayAnimationMode::None)
      attributes->SetValueAsInteger("animation", static_cast<int32_t>(FAnimationMode));
    if (!zrRectIsNull(FImagePadding->Value()))
      attributes->SetValue("image_padding", SkinRectToStr(FImagePadding->Value()));
    if (FGestureDetectionMode != TKVXSkinnedImageDisplayGestureDetectionMode::KeepActiveEdges)
      attributes->SetValueAsInteger("gesture_detection_mode", static_cast<int32_t>(FGestureDetectionMode));
    // Written in every case, also for the mode that is the fallback.
    attributes->SetValueAsInteger("keepSquareAspectRatio", static_cast<int32_t>(FAutoAdjustMode));
  }
  if (HasOption(AFiler, TKVXStoringOption::Drawables)) {
    SaveDrawable(ANode, "cover", true, FSkinCoverGlass.get());
    SaveDrawable(ANode, "cover2", true, FSkinCoverGlass2.get());
    SaveDrawable(ANode, "overlay", true, FSkinImageOverlay.get());
    // Matches LoadProperties, which reads a mask as a texture only; a mask of another kind is not
    // written.
    if (Is<TKVXTexture>(FSkinImageMask.get())) SaveDrawable(ANode, "mask", true, FSkinImageMask.get());
  }
  if (HasOption(AFiler, TKVXStoringOption::Colors)) FAccentColor->Save(ANode, "accent_color", true);
}

// Reports a placement change because the mode moves the image area, unlike the blur below, which
// changes pixels only.
void TKVXSkinnedCustomImageDisplay::SetAutoAdjustMode(TKVXSkinnedImageDisplayAutoAdjustMode AValue) {
  if (AValue == FAutoAdjustMode) return;
  FAutoAdjustMode = AValue;
  Changed(vcPlacement);
}

void TKVXSkinnedCustomImageDisplay::SetBlur(int32_t AValue) {
  AValue = std::max(AValue, 0);
  if (AValue == FBlur) return;
  FBlur = AValue;
  Changed(vcState);
}

// Keeps a reference instead of a clone and compares pointers, so passing the same image again
// reports nothing, even if its content has changed.
void TKVXSkinnedCustomImageDisplay::SetDemoImageRef(TKVXSmartImage* AValue) {
  if (AValue == FDemoImageRef.get()) return;
  FDemoImageRef = AValue;
  Changed(vcState);
}

// Null removes the glass. The same holds for the three setters below.
void TKVXSkinnedCustomImageDisplay::SetSkinCoverGlass(TKVXDrawable* AValue) {
  SetDrawable(FSkinCoverGlass, CopyOf(AValue));
}

void TKVXSkinnedCustomImageDisplay::SetSkinCoverGlass2(TKVXDrawable* AValue) {
  SetDrawable(FSkinCoverGlass2, CopyOf(AValue));
}

void TKVXSkinnedCustomImageDisplay::SetSkinImageMask(TKVXDrawable* AValue) { SetDrawable(FSkinImageMask, CopyOf(AValue)); }

void TKVXSkinnedCustomImageDisplay::SetSkinImageOverlay(TKVXDrawable* AValue) {
  SetDrawable(FSkinImageOverlay, CopyOf(AValue));
}

// ---- TKVXSkinnedImageDisplay ----------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedImageDisplay)

void TKVXSkinnedImageDisplay::PublishProperties(TClassPublisher<TKVXSkinnedImageDisplay>& P) {
  using TBase = TKVXSkinnedCustomImageDisplay;
  using TDrawableSetter = void (TBase::*)(TKVXDrawable*);
  P.Property(u"AccentColor", &TBase::AccentColor, &TBase::SetAccentColor);
  // The published defaults equal the fallbacks in LoadProperties, here and for the other modes and
  // the blur.
  P.Property(u"AnimationMode", &TBase::AnimationMode, &TBase::SetAnimationMode)
      .Default(TKVXSkinnedImageDisplayAnimationMode::None);
  P.Property(u"AutoAdjustMode", &TBase::AutoAdjustMode, &TBase::SetAutoAdjustMode)
      .Default(TKVXSkinnedImageDisplayAutoAdjustMode::KeepSquareAspectRatio);
  P.Property(u"Blur", &TBase::Blur, &TBase::SetBlur).Default(0);
  P.Property(u"GestureDetectionMode", &TBase::GestureDetectionMode, &TBase::SetGestureDetectionMode)
      .Default(TKVXSkinnedImageDisplayGestureDetectionMode::KeepActiveEdges);
  // The casts pick the setters that take a plain pointer, which are the ones that clone their
  // argument.
  P.Property(u"SkinCoverGlass", &TBase::SkinCoverGlass, static_cast<TDrawableSetter>(&TBase::SetSkinCoverGlass));
  P.Property(u"SkinCoverGlass2", &TBase::SkinCoverGlass2, static_cast<TDrawableSetter>(&TBase::SetSkinCoverGlass2));
  P.Property(u"SkinImageOverlay", &TBase::SkinImageOverlay,
             static_cast<TDrawableSetter>(&TBase::SetSkinImageOverlay));
  P.Property(u"SkinImageMask", &TBase::SkinImageMask, static_cast<TDrawableSetter>(&TBase::SetSkinImageMask));
}

// ---- TKVXSkinnedProgress --------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedProgress)

void TKVXSkinnedProgress::PublishProperties(TClassPublisher<TKVXSkinnedProgress>& P) {
  P.Property(u"SkinProgress", &TKVXSkinnedProgress::SkinProgress,
             static_cast<void (TKVXSkinnedProgress::*)(TKVXDrawable*)>(&TKVXSkinnedProgress::SetSkinProgress));
  P.Property(u"Vertical", &TKVXSkinnedProgress::Vertical, &TKVXSkinnedProgress::SetVertical).Default(false);
}

// The filled half: on the left when horizontal, at the bottom when vertical, so that it grows
// upwards. Halving drops the remainder, so a width of 201 gives 100 pixels.
TRect TKVXSkinnedProgress::ProgressRect() const {
  TRect R = Bounds();
  if (FVertical)
    R.Top = R.Bottom - zrRectHeight(R) / 2;
  else
    R.Right = R.Left + zrRectWidth(R) / 2;
  return R;
}

void TKVXSkinnedProgress::DrawCore(TGpGraphics* ACanvas) {
  inherited::DrawCore(ACanvas);
  // The progress drawable can be unset, in which case only the inherited drawing remains.
  if (!FSkinProgress) return;
  // The drawable gets the full bounds and is cut by the clip. Drawn into the half rectangle
  // instead, a texture would be squeezed and not partly revealed.
  WithClip(
      ACanvas, [&] { ACanvas->IntersectClip(ToRectF(ProgressRect())); },
      [&] { FSkinProgress->Draw(ACanvas, Bounds()); });
}

void TKVXSkinnedProgress::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  // "skin_progress" and "progress_color" are both handed over, here and in SaveProperties; the two
  // calls need the same names for a saved drawable to be found again.
  if (HasOption(AFiler, TKVXStoringOption::Drawables))
    SetSkinProgress(LoadDrawable(ANode, "skin_progress", "progress_color"));
  if (HasOption(AFiler, TKVXStoringOption::AllOther))
    SetVertical(ANode->Attributes()->GetValueAsBoolean("vertical", false));
}

void TKVXSkinnedProgress::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  if (HasOption(AFiler, TKVXStoringOption::Drawables))
    SaveDrawable(ANode, "skin_progress", true, FSkinProgress.get(), "progress_color");
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) ANode->Attributes()->SetValueAsBoolean("vertical", FVertical);
}

void TKVXSkinnedProgress::SetSkinProgress(TKVXDrawable* AValue) {
  SetDrawable(FSkinProgress, CopyOf(AValue));
}

void TKVXSkinnedProgress::SetVertical(bool AValue) {
  // Comparing first keeps a load that changes nothing from causing a new placement.
  if (AValue == FVertical) return;
  FVertical = AValue;
  Changed(vcPlacement);
}

// ---- TKVXSkinnedBaseSlider ------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedBaseSlider)

void TKVXSkinnedBaseSlider::PublishProperties(TClassPublisher<TKVXSkinnedBaseSlider>& P) {
  using TDrawableSetter = void (TKVXSkinnedBaseSlider::*)(TKVXDrawable*);
  P.Property(u"SkinBackground", &TKVXSkinnedBaseSlider::SkinBackground,
             static_cast<TDrawableSetter>(&TKVXSkinnedBaseSlider::SetSkinBackground));
  P.Property(u"SkinProgress", &TKVXSkinnedBaseSlider::SkinProgress,
             static_cast<TDrawableSetter>(&TKVXSkinnedBaseSlider::SetSkinProgress));
}

// Both parts start as textures that report their changes here. They can still be replaced by any
// drawable, or by none, through the setters, so the drawing code in the derived sliders tests for
// null.
TKVXSkinnedBaseSlider::TKVXSkinnedBaseSlider(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TKVXBaseControl(ASkinPackage, AController) {
  FSkinBackground = MakeOwned<TKVXTexture>(ASkinPackage);
  FSkinBackground->SetOnChange(MethodOf<&TKVXSkinnedBaseSlider::HandleChange>(this));
  FSkinProgress = MakeOwned<TKVXTexture>(ASkinPackage);
  FSkinProgress->SetOnChange(MethodOf<&TKVXSkinnedBaseSlider::HandleChange>(this));
}

void TKVXSkinnedBaseSlider::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  if (HasOption(AFiler, TKVXStoringOption::Drawables)) {
    // These are separate drawables of the slider, held beside whatever the base control reads for
    // itself.
    SetSkinBackground(LoadDrawable(ANode, "skin", "background_color"));
    SetSkinProgress(LoadDrawable(ANode, "skin_progress", "progress_color"));
  }
}

void TKVXSkinnedBaseSlider::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  if (HasOption(AFiler, TKVXStoringOption::Drawables)) {
    SaveDrawable(ANode, "skin", true, FSkinBackground.get(), "background_color");
    SaveDrawable(ANode, "skin_progress", true, FSkinProgress.get(), "progress_color");
  }
}

void TKVXSkinnedBaseSlider::SetSkinBackground(TKVXDrawable* AValue) { SetDrawable(FSkinBackground, CopyOf(AValue)); }

void TKVXSkinnedBaseSlider::SetSkinProgress(TKVXDrawable* AValue) { SetDrawable(FSkinProgress, CopyOf(AValue)); }

// ---- TKVXSkinnedSlider ----------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedSlider)

void TKVXSkinnedSlider::PublishProperties(TClassPublisher<TKVXSkinnedSlider>& P) {
  // The thumb is a texture held for the slider's whole life and not a replaceable drawable, so its
  // setter needs no cast.
  P.Property(u"SkinThumb", &TKVXSkinnedSlider::SkinThumb, &TKVXSkinnedSlider::SetSkinThumb);
  P.Property(u"Vertical", &TKVXSkinnedSlider::Vertical, &TKVXSkinnedSlider::SetVertical).Default(false);
}

TKVXSkinnedSlider::TKVXSkinnedSlider(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TKVXSkinnedBaseSlider(ASkinPackage, AController), FSkinThumb(MakeOwned<TKVXTexture>(ASkinPackage)) {
  // This handler has to last, which is why loading and SetSkinThumb change the texture in place
  // and never exchange the object.
  FSkinThumb->SetOnChange(MethodOf<&TKVXSkinnedSlider::HandleChange>(this));
}

// Takes a full thumb off each end along the slider's direction: bounds of 0 .. 200 with a thumb 20
// wide leave 20 .. 180. The other direction is untouched.
TRect TKVXSkinnedSlider::TrackRect() const {
  const TSize thumb = FSkinThumb->MeasureSize();
  TRect R = Bounds();
  if (FVertical) {
    R.Top += thumb.cy;
    R.Bottom -= thumb.cy;
  } else {
    R.Left += thumb.cx;
    R.Right -= thumb.cx;
  }
  return R;
}

// Half of the track and not of the bounds. For the track 20 .. 180 it ends at 100, under the
// middle of a thumb that ThumbRect places at 90 .. 110.
TRect TKVXSkinnedSlider::ProgressRect() const {
  TRect R = TrackRect();
  if (FVertical)
    R.Top = R.Bottom - zrRectHeight(R) / 2;
  else
    R.Right = R.Left + zrRectWidth(R) / 2;
  return R;
}

// Centres the thumb in both directions, whatever the orientation. The sum is made in double, where
// two large int32_t coordinates cannot overflow. Bounds of 0 .. 201 and a width of 20 give 90.5,
// rounded down to 90.
TRect TKVXSkinnedSlider::ThumbRect() const {
  const TSize thumb = FSkinThumb->MeasureSize();
  const TRect& R = Bounds();
  // Halves toward minus infinity, also for negative sums.
  const auto left = static_cast<int32_t>(std::floor((static_cast<double>(R.Left) + R.Right - thumb.cx) / 2));
  const auto top = static_cast<int32_t>(std::floor((static_cast<double>(R.Top) + R.Bottom - thumb.cy) / 2));
  return TRect(left, top, left + thumb.cx, top + thumb.cy);
}

// Draws all its parts itself and does not call the inherited method. The background fills the
// track, the progress is laid out over the full bounds and cut to the played half, and the thumb
// comes last to cover the place where the two meet.
void TKVXSkinnedSlider::DrawCore(TGpGraphics* ACanvas) {
  DrawIfAssigned(SkinBackground(), ACanvas, TrackRect());
  if (TKVXDrawable* progress = SkinProgress())
    WithClip(
        ACanvas, [&] { ACanvas->IntersectClip(ToRectF(ProgressRect())); }, [&] { progress->Draw(ACanvas, Bounds()); });
  FSkinThumb->Draw(ACanvas, ThumbRect());
}

void TKVXSkinnedSlider::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  // The orientation is read before the inherited part, so changes reported while the drawables
  // load already find the new one.
  if (HasOption(AFiler, TKVXStoringOption::AllOther))
    SetVertical(ANode->Attributes()->GetValueAsBoolean("vertical", false));
  inherited::LoadProperties(AFiler, ANode);
  // Loads into the existing texture, which keeps its change handler.
  if (HasOption(AFiler, TKVXStoringOption::Drawables)) FSkinThumb->Load(ANode, "skin_thumb");
}

void TKVXSkinnedSlider::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) ANode->Attributes()->SetValueAsBoolean("vertical", FVertical);
  if (HasOption(AFiler, TKVXStoringOption::Drawables)) FSkinThumb->Save(ANode, "skin_thumb", true);
}

void TKVXSkinnedSlider::SetSkinThumb(TKVXTexture* AValue) {
  // Null is ignored, because TrackRect, ThumbRect and DrawCore use the thumb without a test.
  // Assigning the texture to itself is skipped.
  if (AValue != nullptr && AValue != FSkinThumb.get()) FSkinThumb->Assign(AValue);
}

void TKVXSkinnedSlider::SetVertical(bool AValue) {
  // Track, progress and drawing are worked out from the flag each time, so reporting the change is
  // all that is left to do.
  if (AValue == FVertical) return;
  FVertical = AValue;
  Changed(vcPlacement);
}

// ---- TKVXSkinnedWaveformSlider --------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedWaveformSlider)

void TKVXSkinnedWaveformSlider::PublishProperties(TClassPublisher<TKVXSkinnedWaveformSlider>& P) {
  // The defaults of 1 for gap and thickness equal the fallbacks in LoadProperties.
  P.Property(u"Gap", &TKVXSkinnedWaveformSlider::Gap, &TKVXSkinnedWaveformSlider::SetGap).Default(1);
  P.Property(u"Thickness", &TKVXSkinnedWaveformSlider::Thickness, &TKVXSkinnedWaveformSlider::SetThickness).Default(1);
  P.Property(u"WaveformColor", &TKVXSkinnedWaveformSlider::WaveformColor,
             &TKVXSkinnedWaveformSlider::SetWaveformColor);
  P.Property(u"WaveformColorProgress", &TKVXSkinnedWaveformSlider::WaveformColorProgress,
             &TKVXSkinnedWaveformSlider::SetWaveformColorProgress);
  P.Property(u"WaveformContentOffsets", &TKVXSkinnedWaveformSlider::WaveformContentOffsets,
             &TKVXSkinnedWaveformSlider::SetWaveformContentOffsets);
}

TKVXSkinnedWaveformSlider::TKVXSkinnedWaveformSlider(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TKVXSkinnedBaseSlider(ASkinPackage, AController),
      FWaveformColor(MakeOwned<TKVXColor>(ASkinPackage, TAlphaColor{0xFF000000})),
      FWaveformColorProgress(MakeOwned<TKVXColor>(ASkinPackage, TAlphaColor{0xFF000000})),
      FWaveformContentOffsets(MakeOwned<TZRLRect>(MethodOf<&TKVXSkinnedWaveformSlider::HandleChange>(this))) {
  // Invented samples from 0 to 0.99, drawn once for each control. Rebuilding the path reuses them,
  // so the wave keeps its shape when the control is resized, but two controls look different.
  for (float& sample : FWaveData) sample = static_cast<float>(Random(100)) / 100.0F;
  FWaveformColor->SetOnChange(MethodOf<&TKVXSkinnedWaveformSlider::HandleChange>(this));
  FWaveformColorProgress->SetOnChange(MethodOf<&TKVXSkinnedWaveformSlider::HandleChange>(this));
}

void TKVXSkinnedWaveformSlider::Changed(uint8_t AChange) {
  inherited::Changed(AChange);
  // A pure repaint, such as one for a new colour, leaves the bars where they are and skips the
  // rebuild; a report that carries anything more rebuilds them. During destruction the path is
  // left alone.
  if (AChange != vcState && !IsDestroying()) BuildWave();
}

// Used both to build the path and to test in DrawCore whether it is stale, so the two cannot
// disagree on the area.
TRect TKVXSkinnedWaveformSlider::WaveArea() const { return zrRectContent(Bounds(), FWaveformContentOffsets->Value()); }

// Lays bars from left to right, each mirrored about the middle line. Its height is a sample's
// share of half the area: in an area 0 .. 100 high, a sample of 0.5 reaches 25 pixels each way,
// from 25 to 75.
void TKVXSkinnedWaveformSlider::BuildWave() {
  const TRect area = WaveArea();
  // Remembered for the comparison in DrawCore. It is set even if no bar fits, so an empty area is
  // not rebuilt on every draw.
  FWavePathBounds = area;
  // Starts from an empty path, since AddRectangle would otherwise add to the bars of the previous
  // area.
  FWavePath = TGpPath();
  const int32_t width = zrRectWidth(area);
  const auto middle = static_cast<int32_t>(std::floor((static_cast<double>(area.Top) + area.Bottom) / 2));
  const int32_t half = zrRectHeight(area) / 2;
  // At least 1, because the setters keep the thickness at 1 or more and the gap at 0 or more; a
  // step of 0 would stack bars on one spot up to the limit. It is summed in 64 bits, as two large
  // values overflow 32.
  const int64_t step = int64_t{FThickness} + FGap;
  int32_t bars = 0;
  // A width of 400 with thickness 2 and gap 1 gives a step of 3 and 134 bars, the last at 399. An
  // empty area never enters the loop, so the division by width below cannot meet a 0.
  for (int64_t x = area.Left; x < area.Right && bars < kMostWaveBars; x += step, ++bars) {
    // Spreads the samples over the width: a bar three quarters along takes the sample three
    // quarters through the data. Narrow areas skip samples and wide ones repeat them. The clamp
    // below keeps the index inside the data whatever MulDiv returns.
    const int32_t index = MulDiv(static_cast<int32_t>(x - area.Left), WaveSize - 1, width);
    const auto reach = static_cast<int32_t>(FWaveData[static_cast<size_t>(std::clamp(index, 0, WaveSize - 1))] * half);
    const auto left = static_cast<float>(x);
    FWavePath.AddRectangle(TRectF{left, static_cast<float>(middle - reach), left + static_cast<float>(FThickness),
                                  static_cast<float>(middle + reach)});
  }
}

void TKVXSkinnedWaveformSlider::DrawCore(TGpGraphics* ACanvas) {
  // Catches an area that moved without a report that rebuilt the path, as the bars are stored in
  // absolute coordinates.
  if (WaveArea() != FWavePathBounds) BuildWave();
  TRect played = Bounds();
  // Splits the bounds and not the wave area, always from the left: bounds of 0 .. 301 count 0 ..
  // 150 as played.
  played.Right = played.Left + zrRectWidth(played) / 2;
  // The two passes use opposite clips of one rectangle. The unplayed part gets the background and
  // the plain wave, the played part the progress skin and its own wave colour. Since neither
  // paints over the other, a translucent skin does not show the background drawable through it.
  WithClip(
      ACanvas, [&] { ACanvas->ExcludeClip(ToRectF(played)); },
      [&] {
        DrawIfAssigned(SkinBackground(), ACanvas, Bounds());
        ACanvas->FillPath(TGpSolidBrush(FWaveformColor->Value()->AsColor()), FWavePath);
      });
  // Fills the same path again, so the bars line up across the border and one that straddles it
  // changes colour there.
  WithClip(
      ACanvas, [&] { ACanvas->IntersectClip(ToRectF(played)); },
      [&] {
        DrawIfAssigned(SkinProgress(), ACanvas, Bounds());
        ACanvas->FillPath(TGpSolidBrush(FWaveformColorProgress->Value()->AsColor()), FWavePath);
      });
}

void TKVXSkinnedWaveformSlider::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  if (HasOption(AFiler, TKVXStoringOption::Colors)) {
    // Both colours load into the existing objects, so their change handlers stay attached.
    FWaveformColor->Load(ANode, "wave_background_color");
    FWaveformColorProgress->Load(ANode, "wave_progress_color");
  }
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    FWaveformContentOffsets->SetValue(SkinStrToRect(attributes->GetValue("wave_content_offsets")));
    // Thickness and gap pass through their setters, which raise a 0 or negative thickness to 1 and
    // a negative gap to 0 before BuildWave can see them.
    SetThickness(attributes->GetValueAsInteger("wave_thickness", 1));
    SetGap(attributes->GetValueAsInteger("wave_gap", 1));
  }
}

void TKVXSkinnedWaveformSlider::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  TZRLXMLAttributes* attributes = ANode->Attributes();
  if (HasOption(AFiler, TKVXStoringOption::Colors)) {
    FWaveformColor->Save(ANode, "wave_background_color", true);
    FWaveformColorProgress->Save(ANode, "wave_progress_color", true);
  }
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    if (!zrRectIsNull(FWaveformContentOffsets->Value()))
      attributes->SetValue("wave_content_offsets", SkinRectToStr(FWaveformContentOffsets->Value()));
    // Always written, while content offsets of zero on all sides are left out.
    attributes->SetValueAsInteger("wave_thickness", FThickness);
    attributes->SetValueAsInteger("wave_gap", FGap);
  }
}

void TKVXSkinnedWaveformSlider::SetGap(int32_t AValue) {
  // A gap of 0 is allowed and makes the bars touch.
  AValue = std::max(AValue, 0);
  if (AValue == FGap) return;
  FGap = AValue;
  Changed(vcPlacement);
}

void TKVXSkinnedWaveformSlider::SetThickness(int32_t AValue) {
  // At least one pixel, which also keeps the step in BuildWave above 0 when the gap is 0.
  AValue = std::max(AValue, 1);
  if (AValue == FThickness) return;
  FThickness = AValue;
  // A placement change and not a repaint, because only that makes Changed rebuild the bars with
  // the new width.
  Changed(vcPlacement);
}
