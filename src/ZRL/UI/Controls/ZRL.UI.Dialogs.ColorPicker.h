#pragma once
// The colour dialog: a colour picker with the colour palette below it, over OK, Cancel and (when
// the caller previews applied colours) Apply. Picker and palette follow each other. OK, Apply and
// Enter write the picker's colour into the caller's variable, unless nothing was changed since the
// last write: a colour the picker cannot hold (the Default marker) then stays as it was. Cancel
// after an Apply puts the first colour back and tells the caller again. Main thread only: the
// dialog runs a modal loop.

#include <functional>

#include "Platform/System/ColorTypes.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"

class TZRLColorPalette;
class TZRLColorPicker;
class TZRLPanel;

// Called after each write of the colour, and once more when Cancel restores the first one.
using TZRLColorPickerApplyProc = std::function<void()>;

class TZRLColorPickerDialog : public TZRLCustomInputDialog {
  ZRL_CLASS(TZRLColorPickerDialog, TZRLCustomInputDialog)

 public:
  // Between the panel and the palette's left edge, and above the buttons.
  static constexpr int32_t kPaletteIndent = 8;

  using TZRLCustomInputDialog::TZRLCustomInputDialog;

  // Each is True when the dialog closed with OK. An empty caption shows "Color".
  // A TColor, without alpha editing: clDefault and clNone go in as the Default and None markers
  // and come back as themselves.
  static bool Execute(TColor& AColor, HWND AOwnerWnd = nullptr, const UnicodeString& ACaption = {});
  // With alpha editing.
  static bool Execute(TAlphaColor& AColor, HWND AOwnerWnd = nullptr, const UnicodeString& ACaption = {});
  static bool Execute(TAlphaColor& AColor, bool AAllowEditAlpha, HWND AOwnerWnd, const UnicodeString& ACaption,
                      TZRLColorPickerApplyProc AOnApply);
  // The chosen colour, or AColor when cancelled.
  static TAlphaColor ExecuteQuery(TAlphaColor AColor, HWND AOwnerWnd = nullptr, const UnicodeString& ACaption = {});
  static TAlphaColor ExecuteQuery(TAlphaColor AColor, bool AAllowEditAlpha, HWND AOwnerWnd,
                                  const UnicodeString& ACaption);

  // Writes the picker's colour when there are changes, then the apply procedure.
  void DoApply(TObject* Sender) override;

  TZRLColorPalette* Palette() const noexcept { return FPalette; }
  TZRLPanel* Panel() const noexcept { return FPanel; }
  TZRLColorPicker* Picker() const noexcept { return FPicker; }

  // The dialog as Execute prepares it, for running it some other way (a test): the caller's
  // variable (kept until the dialog goes), alpha editing and the apply procedure.
  void Prepare(TAlphaColor& AColor, bool AAllowEditAlpha, TZRLColorPickerApplyProc AOnApply);

  // With an apply procedure, a colour changed by Apply goes back and the caller hears it; once.
  void DoCancel(TObject* Sender) override;

 protected:
  void AfterCreate() override;
  void CreateControls() override;
  void PlaceControls(TRect& R) override;

 private:
  // Picker to palette or palette to picker; the setters stop at an equal value.
  void ColorChanged(TObject* Sender);

  TZRLColorPalette* FPalette = nullptr;  // the controls belong to the form
  TZRLPanel* FPanel = nullptr;
  TZRLColorPicker* FPicker = nullptr;
  TAlphaColor* FColor = nullptr;
  TAlphaColor FColorOriginal{0};
  TZRLColorPickerApplyProc FOnApply;
};

// The unit's start: the property editors' colour dialog runs this dialog over the active window
// (alpha editing as the property allows, no apply procedure). Their end empties the slot again.
void InitializeColorPickerDialog();
