#pragma once
// The drawable editor: the inspector's editors of drawable and skin-colour properties, the dialog
// that edits a copy of a drawable on a Color page (the shared colours dialog's) and a Texture page,
// and the texture preview, a tool window beside the dialog that shows the chosen rectangle of the
// atlas four times enlarged with its sizing guides. Texture settings travel through the clipboard
// as seven lines of text beginning with "@drawable/texture".

#include <cstdint>
#include <string_view>

#include "Editor/KVX.Designer.Structure.h"
#include "Editor/KVX.Dialogs.ColorPicker.h"
#include "Platform/System/Object.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"

class TAction;
class TKVXSkin;
class TZRLBitmapLayer;
class TZRLPanel;
class TZRLScrollBox;
class TZRLSpinEdit;
class TZRLSubImageSelector;

// ---- The texture's text --------------------------------------------------------------------------

// What the clipboard text of a texture carries, as read (not yet brought into any range).
struct TKVXTextureText {
  TRect Place;
  int32_t StretchMode = 0;
  int32_t SizingMode = 0;
  TRect SizingMargins;
  int32_t Opacity = 255;
  UnicodeString Tint;
};

// The first line of a texture's text.
inline constexpr std::u16string_view kKVXTextureTextHeader = u"@drawable/texture";

// The seven lines, each ending with CR LF: the header, the place as "l,t,r,b", the stretch mode,
// the sizing mode, the margins as "l,t,r,b", the opacity and the tint's name.
UnicodeString KVXTextureToText(const TKVXTextureText& ATexture);
// The fields of a text with at least seven lines (CR LF or LF; a line break at the end starts no
// line) whose first is exactly the header: missing or invalid numbers of a rectangle are 0, a
// stretch or sizing mode that is no number 0, an opacity that is no number 100; numbers beyond the
// integers saturate. False, AResult untouched, for anything else.
bool KVXTextToTexture(std::u16string_view AText, TKVXTextureText& AResult);
// The fields brought into the editor's ranges: the place intersected with the atlas (empty when it
// lies outside), a sizing mode outside 0..2 gives 0, a stretch mode not below AStretchModeCount 0,
// the margins clamped to 0 and the place's width (left, right) or height (top, bottom), the opacity
// to 0..255.
TKVXTextureText KVXClampTextureText(const TKVXTextureText& ATexture, const TSize& AAtlasSize, int32_t AStretchModeCount);

// ---- The preview ----------------------------------------------------------------------------------

class TfrmTexturePreview : public TZRLLocalizableForm {
  ZRL_CLASS(TfrmTexturePreview, TZRLLocalizableForm)

 public:
  // ASkin's atlas is what the preview's texture shows.
  TfrmTexturePreview(TComponent* AOwner, TKVXSkin* ASkin);

  // The preview's texture takes the values; the window goes 8 pixels right of its owner dialog's
  // right edge at its top, PreviewSize large, and repaints at once.
  void UpdatePreview(const TRect& AImageRect, const TRect& AImageSizingMargins, const UnicodeString& ATint,
                     int32_t AOpacity, TKVXTextureSizingMode ASizingMode);
  // max(200, 4 x width) + 40 by max(150, 4 x height) + 40.
  static TSize PreviewSize(const TRect& AImageRect);
  // The checkerboard; over it, with a place, the texture on magenta at alpha 160 with its guides in
  // A0FF0000, four times enlarged and centred in R.
  void PaintPreview(TCanvas* ACanvas, const TRect& R);
  // The place's picture before it is enlarged (what PaintPreview enlarges); nil without a place.
  TOwned<TZRLBitmapLayer> RenderTexture() const;

  TKVXTexture* Texture() const noexcept { return FTexture.get(); }
  TZRLPanel* pbPreview() const noexcept { return FPreview; }

 protected:
  void AfterCreate() override;

 private:
  void PreviewPaint(TObject* Sender);

  TKVXSkin* FSkin;
  TOwned<TKVXTexture> FTexture;
  TZRLPanel* FPreview = nullptr;
};

// ---- The dialog -----------------------------------------------------------------------------------

class TfrmDrawablePropertyEditor : public TfrmColorPicker {
  ZRL_CLASS(TfrmDrawablePropertyEditor, TfrmColorPicker)

 public:
  using TfrmColorPicker::TfrmColorPicker;

  // Edits ADrawable of AProject's skin under the caption APropName; true on OK. On OK, when
  // ACanChangeDrawableClass is set and the page shown is of the other class, ADrawable is replaced
  // by a new drawable of that class (the old one freed); then it takes the dialog's values. Without
  // ACanChangeDrawableClass only the page of the drawable's own class is offered.
  static bool Execute(const UnicodeString& APropName, TOwned<TKVXDrawable>& ADrawable, TKVXSkinProject* AProject,
                      bool ACanChangeDrawableClass);

  // What Execute does before the modal run: the palette and project, the caption, the lists, the
  // drawable's values and which pages are offered.
  void Prepare(const UnicodeString& APropName, const TKVXDrawable* ADrawable, TKVXSkinProject* AProject,
               bool ACanChangeDrawableClass);
  // What Execute does on OK. ENotSupportedException "The Drawable has unknown class" when the
  // drawable is not of the page's class.
  void Store(TOwned<TKVXDrawable>& ADrawable, bool ACanChangeDrawableClass) const;

  // The texture's text of the Texture page's values (Copy puts it on the clipboard).
  UnicodeString TextureText() const;
  // Copy: the text on the clipboard as Unicode text.
  void CopyTexture();
  // Whether the clipboard's text can be pasted: the Texture page is shown and the text begins with
  // the header; false when the clipboard cannot be read.
  bool CanPaste() const;
  // Paste: the clipboard's text, when it is a texture's, into the Texture page.
  void PasteTexture();
  // A texture's text into the Texture page, every field brought into its control's range; false
  // (nothing changed) for a text that is none.
  bool ApplyTextureText(std::u16string_view AText);

  // The texts of the language file, then the captions the dialog words itself.
  void Localize() override;

  bool TexturePageActive() const;
  void ShowTexturePage();
  void ShowColorPage();

  TZRLPageControlPage* pcpTexture() const noexcept { return FTexturePage; }
  TZRLScrollBox* sbTextureMap() const noexcept { return FTextureMap; }
  TZRLSubImageSelector* sisTexture() const noexcept { return FSelector; }
  TZRLSpinEdit* seLeft() const noexcept { return FLeft; }
  TZRLSpinEdit* seTop() const noexcept { return FTop; }
  TZRLSpinEdit* seWidth() const noexcept { return FWidth; }
  TZRLSpinEdit* seHeight() const noexcept { return FHeight; }
  TZRLComboBox* cbSizingMode() const noexcept { return FSizingMode; }
  TZRLComboBox* cbStretchMode() const noexcept { return FStretchMode; }
  TZRLSpinEdit* seMarginLeft() const noexcept { return FMarginLeft; }
  TZRLSpinEdit* seMarginTop() const noexcept { return FMarginTop; }
  TZRLSpinEdit* seMarginRight() const noexcept { return FMarginRight; }
  TZRLSpinEdit* seMarginBottom() const noexcept { return FMarginBottom; }
  TZRLLabel* MarginLabel(int32_t AIndex) const noexcept { return FMarginLabels[AIndex]; }  // lbL, lbT, lbR, lbB
  TZRLLabel* lbCursorInfo() const noexcept { return FCursorInfo; }
  TZRLButton* btnCopy() const noexcept { return FCopy; }
  TAction* acPaste() const noexcept { return FPaste; }
  TZRLGroupBox* gbOpacity() const noexcept { return FOpacityGroup; }
  TZRLSlider* slTextureOpacity() const noexcept { return FTextureOpacity; }
  TZRLComboBox* cbTextureTint() const noexcept { return FTint; }
  TfrmTexturePreview* Preview() const noexcept { return FPreview; }

  // The Texture page's place and margins.
  TRect Crop() const;
  TRect SizingMargins() const;

 protected:
  void AfterCreate() override;
  void FillColorLists() override;
  void ResetClick(TObject* Sender) override;
  TSize DesignClientSize() const override { return {547, 663}; }
  void DoShow() override;
  void DoHide() override;

 public:
  // A move or a resize takes the preview along.
  void WndProc(TMessage& AMessage) override;

 private:
  void Load(const TKVXDrawable* ADrawable, bool ACanChangeDrawableClass);
  TSize AtlasSize() const;
  void SetCrop(const TRect& ACrop, bool AScrollIntoView);
  void ScrollCropIntoView();
  void UpdatePreview();
  // The preview exists exactly while the Texture page is shown on a shown dialog.
  void UpdatePreviewWindow();
  void UpdateOpacityCaption();
  void UpdateMarginLabels();

  void PagesTabChanged(TObject* Sender, int32_t AActiveIndex);
  void SelectorChanged(TObject* Sender);
  void SelectorPaint(TObject* Sender, TCanvas* ACanvas, const TRect& R);
  void SelectorMouseMove(TObject* Sender, TShiftState AShift, int32_t X, int32_t Y);
  void SelectorMouseLeave(TObject* Sender);
  void PlaceChange(TObject* Sender);
  void MarginChange(TObject* Sender);
  void SpinMouseWheel(TObject* Sender, TShiftState AShift, int32_t AWheelDelta, TPoint AMousePos,
                      bool& AHandled);
  void SizingModeSelect(TObject* Sender);
  void TextureValueChange(TObject* Sender);
  void CopyClick(TObject* Sender);
  void PasteExecute(TObject* Sender);
  void PasteUpdate(TObject* Sender);

  bool FLoading = false;
  bool FHiding = false;
  TZRLPageControlPage* FTexturePage = nullptr;
  TZRLScrollBox* FTextureMap = nullptr;
  TZRLSubImageSelector* FSelector = nullptr;
  TZRLSpinEdit* FLeft = nullptr;
  TZRLSpinEdit* FTop = nullptr;
  TZRLSpinEdit* FWidth = nullptr;
  TZRLSpinEdit* FHeight = nullptr;
  TZRLComboBox* FSizingMode = nullptr;
  TZRLComboBox* FStretchMode = nullptr;
  TZRLSpinEdit* FMarginLeft = nullptr;
  TZRLSpinEdit* FMarginTop = nullptr;
  TZRLSpinEdit* FMarginRight = nullptr;
  TZRLSpinEdit* FMarginBottom = nullptr;
  TZRLLabel* FMarginLabels[4] = {};
  TZRLLabel* FCursorInfo = nullptr;
  TZRLButton* FCopy = nullptr;
  TZRLButton* FPasteButton = nullptr;
  TAction* FPaste = nullptr;
  TZRLGroupBox* FOpacityGroup = nullptr;
  TZRLSlider* FTextureOpacity = nullptr;
  TZRLComboBox* FTint = nullptr;
  TfrmTexturePreview* FPreview = nullptr;
};

// ---- The inspector's editors ------------------------------------------------------------------------

// A drawable property: the dialog on a copy of the drawable (a new colour when there is none), the
// class changeable exactly when the property has a setter; OK records the edited drawable.
class TKVXDrawablePropertyEditor : public TKVXDesignDesktopObjectProperty,
                                   public virtual IZRLPropertyEditorCustomDraw {
  ZRL_CLASS(TKVXDrawablePropertyEditor, TKVXDesignDesktopObjectProperty)

 public:
  using TKVXDesignDesktopObjectProperty::TKVXDesignDesktopObjectProperty;

  // False without a drawable or for an empty one.
  bool HasData() override;
  void Edit() override;
  // A colour drawable's swatch (its colour as the views paint it) before the text, as the colour
  // editors show colours; other drawables as text.
  void Draw(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds) override;
};

// A skin-colour property: the dialog on a colour drawable holding it, without a change of class. OK
// records ".Value" and, when it changed, ".Opacity", in one undo step.
class TKVXSkinColorPropertyEditor : public TKVXDesignDesktopObjectProperty,
                                    public virtual IZRLPropertyEditorCustomDraw {
  ZRL_CLASS(TKVXSkinColorPropertyEditor, TKVXDesignDesktopObjectProperty)

 public:
  using TKVXDesignDesktopObjectProperty::TKVXDesignDesktopObjectProperty;

  void Edit() override;
  // The colour's swatch (a reference resolved through the palette) before the text.
  void Draw(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds) override;
};

// Registers both editors for their property types (the editor library's start).
void RegisterDrawablePropertyEditors();
