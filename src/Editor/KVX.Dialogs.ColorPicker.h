#pragma once
// The shared colours dialog: one skin colour, either a plain ARGB colour chosen with the colour
// picker and palette, or a reference to a colour of a palette (by name) with an opacity applied to
// it. A new shared colour can be added to the palette under a free name. The drawable editor derives
// from it and uses its page as its Color page.

#include <cstdint>
#include <string_view>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Types.h"
#include "Platform/System/Variant.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

class TCanvas;
class TKVXSkinColor;
class TKVXSkinColorPalette;
class TKVXSkinProject;
class TZRLButton;
class TZRLColorPalette;
class TZRLColorPicker;
class TZRLComboBox;
class TZRLGroupBox;
class TZRLLabel;
class TZRLPageControl;
class TZRLPageControlPage;
class TZRLSlider;

// The language section of both dialogs.
inline constexpr std::u16string_view kKVXDrawableEditorSection = u"frmDrawablePropertyEditor";

class TfrmColorPicker : public TZRLLocalizableForm {
  ZRL_CLASS(TfrmColorPicker, TZRLLocalizableForm)

 public:
  using TZRLLocalizableForm::TZRLLocalizableForm;

  // Edits AColor in a dialog owned by the window AOwnerWnd (may be nullptr) with AColorPalette's
  // names to choose from; on OK AColor takes the dialog's value and opacity. True on OK. A shared
  // colour added meanwhile is recorded in AProject's history only when AColorPalette is the project
  // skin's own palette (see AddSharedColor).
  static bool Execute(HWND AOwnerWnd, TKVXSkinProject* AProject, TKVXSkinColor* AColor,
                      TKVXSkinColorPalette* AColorPalette, const UnicodeString& ACaption);

  // What Execute does before the modal run (tests run the dialog some other way): keeps the palette
  // and the project, sets the caption and fills the lists.
  void Prepare(TKVXSkinProject* AProject, TKVXSkinColorPalette* AColorPalette, const UnicodeString& ACaption);
  // Shows AColor's value and opacity.
  void LoadColor(const TKVXSkinColor* AColor);
  // AColor takes the dialog's value and opacity.
  void StoreColor(TKVXSkinColor* AColor) const;

  // A palette name (a string) while a shared colour is chosen, else the picker's ARGB colour (a
  // Cardinal).
  Variant Value() const;
  // A string chooses that name (as a choice in the list does); a number sets the picker's colour.
  void SetValue(const Variant& AValue);
  int32_t Opacity() const;
  // 0 to 255: the slider, then the controls.
  void SetOpacity(int32_t AValue);

  // Adds the dialog's colour to the palette under a name the user confirms (the add button). On the
  // project skin's own palette it runs as an undoable command of the history; any other palette (a
  // working copy of the shared resources dialog) takes the colour directly and nothing is
  // recorded: its owner records the palette as a whole. False when the user cancelled.
  bool AddSharedColor();

  // "colors.new", then "colors.new1", "colors.new2" ...: the first the palette does not hold.
  static UnicodeString ProposeSharedColorName(const TKVXSkinColorPalette* APalette);
  // The group of a name in the list's popup: the part before its first "."; without one, before its
  // first "_"; without either, none (empty).
  static UnicodeString ColorGroupName(std::u16string_view AName);
  // An empty first item, then the palette's names in natural order, each with its colour (the
  // palette's, as a TAlphaColor in the item's object) in place of the list's items.
  static void FillColorList(TZRLComboBox* AList, const TKVXSkinColorPalette* APalette);
  // Draws an item of such a list: a swatch as high as the row, then the name, with the part the
  // popup's search has found in the search highlight's colours.
  static void DrawColorListItem(TZRLComboBox* AList, TCanvas* ACanvas, const TRect& R, int32_t AIndex);
  // The opacity label's text: the language text, a blank, the opacity in per cent and "%".
  static UnicodeString OpacityCaption(int32_t AOpacity);

  TKVXSkinColorPalette* ColorPalette() const noexcept { return FColorPalette; }
  TKVXSkinProject* Project() const noexcept { return FProject; }

  TZRLPageControl* pcPages() const noexcept { return FPages; }
  TZRLPageControlPage* pcpColor() const noexcept { return FColorPage; }
  TZRLComboBox* cbResourceName() const noexcept { return FResourceName; }
  TZRLLabel* lbOpacity() const noexcept { return FOpacityLabel; }
  TZRLSlider* slOpacity() const noexcept { return FOpacity; }
  TZRLColorPicker* cpColorPicker() const noexcept { return FColorPicker; }
  TZRLColorPalette* cpColorPalette() const noexcept { return FColorPaletteControl; }
  TZRLButton* btnReset() const noexcept { return FReset; }
  TZRLButton* btnOk() const noexcept { return FOk; }
  TZRLButton* btnCancel() const noexcept { return FCancel; }
  // Whether the add button may be pressed now.
  bool AddButtonEnabled() const;

  // The texts of the language file, then the opacity label's percentage again.
  void Localize() override;

 protected:
  // The form, the page control with the Color page, and the buttons below it.
  void AfterCreate() override;
  UnicodeString GetLangSection() override { return UnicodeString(kKVXDrawableEditorSection); }
  // Fills the colour lists from the palette (here the shared-colour list).
  virtual void FillColorLists();
  // The reset button: the colour reset (the drawable editor adds its Texture page's).
  virtual void ResetClick(TObject* Sender);
  // The client size the form is made with; the drawable editor is a pixel larger.
  virtual TSize DesignClientSize() const { return {546, 660}; }

  TKVXSkinColorPalette* FColorPalette = nullptr;
  TKVXSkinProject* FProject = nullptr;
  // Set while the dialog itself moves the picker or the palette.
  bool FSyncing = false;

  TZRLPageControl* FPages = nullptr;
  TZRLPageControlPage* FColorPage = nullptr;

 private:
  void ColorReset();
  void UpdateControls();
  void ResourceNameSelect(TObject* Sender);
  void ResourceNameCustomDrawItem(TObject* Sender, TCanvas* ACanvas, const TRect& R, int32_t AIndex, bool& AHandled);
  void ResourceNameGroupName(TObject* Sender, int32_t AIndex, UnicodeString& AText);
  void AddButtonClick(TObject* Sender);
  void OpacityChange(TObject* Sender);
  void PickerColorChanged(TObject* Sender);
  void PaletteColorChanged(TObject* Sender);
  // The picker shows the chosen shared colour at the opacity, without clearing the choice.
  void SyncPicker();

  TZRLGroupBox* FBinder = nullptr;
  TZRLComboBox* FResourceName = nullptr;
  TZRLLabel* FOpacityLabel = nullptr;
  TZRLSlider* FOpacity = nullptr;
  TZRLColorPicker* FColorPicker = nullptr;
  TZRLColorPalette* FColorPaletteControl = nullptr;
  TZRLButton* FReset = nullptr;
  TZRLButton* FOk = nullptr;
  TZRLButton* FCancel = nullptr;
};
