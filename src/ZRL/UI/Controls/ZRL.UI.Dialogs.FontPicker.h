#pragma once
// The font dialog: a face name, a size, the bold, italic, underline and strike-out flags and a
// colour, with a live sample. The names are the font cache's families, each drawn in its own
// typeface; the sizes the usual sixteen. Typing into the name or size field focuses the matching
// row, choosing a row writes its text into the field. OK, Apply and Enter write the choice into the
// caller's font; Cancel after an Apply puts the font back as it came and tells the caller again.
// Main thread only: the dialog runs a modal loop, and filling the names waits for the cache's
// background enumeration.

#include <functional>

#include "Platform/Graphics/Font.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"

class TZRLButton;
class TZRLCheckBox;
class TZRLPanel;
class TZRLStyleHatch;
class TZRLTreeList;
class TZRLTreeListNode;

// Called after each write of the font, and once more when Cancel restores it.
using TZRLFontPickerApplyProc = std::function<void()>;

class TZRLFontPickerDialog : public TZRLCustomInputDialog {
  ZRL_CLASS(TZRLFontPickerDialog, TZRLCustomInputDialog)

 public:
  // The sizes offered, in this order.
  static constexpr int32_t kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
  static constexpr int32_t kNameWidth = 276;
  static constexpr int32_t kSizeWidth = 96;
  static constexpr int32_t kListHeight = 260;
  static constexpr int32_t kStyleHeight = 25;
  static constexpr int32_t kSampleHeight = 72;
  static constexpr int32_t kIndent = 6;

  using TZRLCustomInputDialog::TZRLCustomInputDialog;
  ~TZRLFontPickerDialog() override;
  // The hatch style and the copy font; the caption "Font".
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // True when closed with OK; AFont has then been changed in place. AOnApply may be empty.
  static bool Execute(TFont* AFont, HWND AOwnerWnd = nullptr, TZRLFontPickerApplyProc AOnApply = nullptr);

  // The dialog as Execute prepares it, for running it some other way (a test): the font (kept, not
  // owned) and the apply procedure; the controls show the font.
  void Prepare(TFont* AFont, TZRLFontPickerApplyProc AOnApply);

  // The choice into AFont: the name typed, the boxes' styles, the size typed (0 when it is no
  // number) with the font's sign, and the colour.
  void SaveToFont(TFont* AFont);
  // Writes the choice into the target, then the apply procedure.
  void DoApply(TObject* Sender) override;

  TZRLButton* ColorButton() const noexcept { return FColorPicker; }
  TZRLTreeList* FontNameList() const noexcept { return FFontName; }
  TZRLEdit* FontNameEdit() const noexcept { return FFontNameEdit; }
  TZRLTreeList* FontSizeList() const noexcept { return FFontSize; }
  TZRLEdit* FontSizeEdit() const noexcept { return FFontSizeEdit; }
  TZRLPanel* FontStyleGroup() const noexcept { return FFontStyleGroup; }
  // In the order B, I, U, S.
  TZRLCheckBox* StyleBox(int32_t AIndex) const;
  TZRLPanel* Preview() const noexcept { return FPreview; }
  TZRLStyleHatch* StyleHatch() const noexcept { return FStyleHatch.get(); }
  TAlphaColor ChosenColor() const noexcept { return FColor; }
  // +1 or -1: the sign sizes are written with.
  int32_t FontSizeSign() const noexcept { return FFontSizeSign; }
  // The background the sample is drawn on: the edit style's content colour, or its text colour
  // when the chosen colour and the content colour are both dark or both light.
  TColor SampleBackground();
  // The colour the colour button shows, as its glyph; remade after a change of colour or size.
  void UpdateColorSwatch();

  // After an Apply, the font as it came, and the apply procedure again; once.
  void DoCancel(TObject* Sender) override;

 protected:
  void CreateControls() override;
  void PlaceControls(TRect& R) override;

 private:
  void LoadFromFont(TFont* AFont);
  void FillFontNames();
  TZRLTreeList* CreateList();
  // The row whose text is AText, or none.
  static void FocusNodeByText(TZRLTreeList* AList, const UnicodeString& AText);
  void TextChanged(TObject* Sender);
  void NameSelected(TObject* Sender);
  void SizeSelected(TObject* Sender);
  void ColorButtonClick(TObject* Sender);
  void PaintPreview(TObject* Sender);

  TZRLButton* FColorPicker = nullptr;  // the controls belong to the form
  TZRLTreeList* FFontName = nullptr;
  TZRLEdit* FFontNameEdit = nullptr;
  TZRLTreeList* FFontSize = nullptr;
  TZRLEdit* FFontSizeEdit = nullptr;
  TZRLPanel* FFontStyleGroup = nullptr;
  TZRLCheckBox* FStyleBoxes[4] = {};
  TZRLPanel* FPreview = nullptr;
  TOwned<TZRLStyleHatch> FStyleHatch;
  TFont* FFont = nullptr;
  TOwned<TFont> FFontOriginal;
  TAlphaColor FColor{0xFF000000};
  // The font's own colour while the choice keeps it, so a system colour is written back as itself.
  TColor FFontColor = clBlack;
  int32_t FFontSizeSign = 1;
  bool FHasBeenApplied = false;
  TZRLFontPickerApplyProc FOnApply;
};

// The unit's start: the property editors' font dialog runs this dialog over the active window, on
// the copy of the font the editor hands it. Their end empties the slot again.
void InitializeFontPickerDialog();
