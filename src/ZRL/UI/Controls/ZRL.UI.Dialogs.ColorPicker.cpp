/*
 * Runs a modal dialog that edits one colour through a picker and a palette kept in step. The
 * Execute and ExecuteQuery overloads end in the one that takes an apply procedure: it creates the
 * form, has Prepare store a pointer to the caller's variable, and shows it. A change in either
 * control reaches ColorChanged, which raises the has-changes flag that DoApply tests before
 * writing through that pointer. Prepare has to run before the dialog is shown, and the variable
 * has to outlive the dialog.
 */
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.ColorPicker.h"

#include <algorithm>

#include "Platform/Controls/Forms.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPalette.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"

ZRL_IMPLEMENT_CLASS(TZRLColorPickerDialog)

namespace {

constexpr int32_t kPanelPadding = 2;
constexpr int32_t kPaletteCellSize = 24;
constexpr int32_t kPaletteCellSpacing = 2;
constexpr int32_t kPaletteTintCount = 4;
// Far below anything else in the panel, so that the palette lines up under the picker.
constexpr int32_t kPaletteTop = 65535;

// The two markers are tested first, since ColorToRGB would lose their meaning. Other values,
// system colours included, are resolved to RGB and become opaque.
TAlphaColor FromTColor(TColor AColor) {
  if (AColor == clDefault) return TAlphaColorHelper::Default;
  if (AColor == clNone) return TAlphaColorHelper::None;
  return TAlphaColorHelper::FromColor(ColorToRGB(AColor), 255);
}

}  // namespace

void TZRLColorPickerDialog::AfterCreate() {
  inherited::AfterCreate();
  SetPosition(poMainFormCenter);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetBorderStyle(bsDialog);
  SetDoubleBuffered(true);
}

void TZRLColorPickerDialog::CreateControls() {
  zrCreateControl(FPanel, TZRLPanel::StaticClass(), this, TRect(), alNone);
  // The panel's height follows its content, so PlaceControls works out only the width and reads
  // the height back.
  FPanel->SetAutoSize(true);
  FPanel->Padding()->SetAll(kPanelPadding);
  const TNotifyEvent changed = TNotifyEvent::FromCallable([this](TObject* Sender) { ColorChanged(Sender); });

  zrCreateControl(FPicker, TZRLColorPicker::StaticClass(), FPanel, TRect(), alTop);
  FPicker->SetBorders({});
  FPicker->SetOnColorChanged(changed);

  zrCreateControl(FPalette, TZRLColorPalette::StaticClass(), FPanel, TRect(0, kPaletteTop, 0, kPaletteTop), alTop);
  FPalette->SetAlignWithMargins(true);
  FPalette->Margins()->SetScalable(false);
  FPalette->Margins()->SetSide(TZRLPadding::kLeft, kPaletteIndent);
  FPalette->SetFocusOnClick(true);
  FPalette->OptionsView()->SetCellSize(kPaletteCellSize);
  FPalette->OptionsView()->SetCellSpacing(kPaletteCellSpacing);
  FPalette->OptionsView()->SetStyleOfficeTintCount(kPaletteTintCount);
  FPalette->OnColorChanged = changed;

  inherited::CreateControls();
}

void TZRLColorPickerDialog::PlaceControls(TRect& R) {
  // The wider of the picker's own size and the palette with its margins, inside the panel's frame
  // and padding: aligned to the top, the picker takes the panel's width, never its own.
  const TSize picker = FPicker->ViewInfo()->MeasureSize();
  TRect offsets;
  // Adjusting an empty rectangle leaves the bare insets: a frame of 1 on each side gives Left 1
  // and Right -1, so Left - Right adds 2 to the width.
  FPicker->AdjustClientRect(offsets);
  const int32_t pickerWidth = picker.cx + offsets.Left - offsets.Right;
  const TRect margins = FPalette->Margins()->GetScaledMargins(FPalette->GetScaleFactor());
  const int32_t paletteWidth = FPalette->Width() + margins.Left + margins.Right;
  TRect insets;
  FPanel->AdjustClientRect(insets);
  const int32_t width = std::max(pickerWidth, paletteWidth) + insets.Left - insets.Right;
  FPanel->SetBounds(R.Left, R.Top, width, FPanel->Height());
  // The inherited layout gets what is left: it starts below the panel and ends at the panel's
  // right edge.
  R.Top = FPanel->BoundsRect().Bottom + Scaled(kPaletteIndent);
  R.Right = FPanel->BoundsRect().Right;
  inherited::PlaceControls(R);
}

void TZRLColorPickerDialog::ColorChanged(TObject* Sender) {
  SetHasChanges(true);
  if (Sender == FPalette)
    FPicker->SetColor(FPalette->Color());
  else
    FPalette->SetColor(FPicker->Color());
}

void TZRLColorPickerDialog::Prepare(TAlphaColor& AColor, bool AAllowEditAlpha, TZRLColorPickerApplyProc AOnApply) {
  FColor = &AColor;
  // The value DoCancel compares with and restores after an Apply.
  FColorOriginal = AColor;
  FOnApply = std::move(AOnApply);
  ButtonApply()->SetVisible(static_cast<bool>(FOnApply));
  HandleNeeded();
  FPalette->Items()->Add(TAlphaColorHelper::None);
  FPicker->Options()->SetAllowEditAlpha(AAllowEditAlpha);
  FPicker->SetColor(AColor);
  // Has to come last: setting the picker's colour can run ColorChanged, which raises the flag, and
  // OK would then overwrite a colour the user never touched.
  SetHasChanges(false);
}

void TZRLColorPickerDialog::DoApply(TObject* Sender) {
  // Unchanged, the caller's colour stays: the picker reads a Default colour as black.
  if (FColor && HasChanges()) *FColor = FPicker->Color();
  inherited::DoApply(Sender);
  // Runs after the write, so a procedure that reads the variable sees the new colour.
  if (FOnApply) FOnApply();
}

void TZRLColorPickerDialog::DoCancel(TObject* Sender) {
  inherited::DoCancel(Sender);
  // Opened with red and applied as green, the variable differs from the original, so red goes back
  // and the procedure runs. A second call finds them equal and stops here.
  if (!FOnApply || !FColor || *FColor == FColorOriginal) return;
  *FColor = FColorOriginal;
  FOnApply();
}

bool TZRLColorPickerDialog::Execute(TAlphaColor& AColor, bool AAllowEditAlpha, HWND AOwnerWnd,
                                    const UnicodeString& ACaption, TZRLColorPickerApplyProc AOnApply) {
  TOwned<TZRLColorPickerDialog> dialog = TZRLForm::CreateDialog<TZRLColorPickerDialog>(AOwnerWnd);
  dialog->SetCaption(ACaption.empty() ? UnicodeString(u"Color") : ACaption);
  dialog->Prepare(AColor, AAllowEditAlpha, std::move(AOnApply));
  // Cancel, Esc and the window's close restore what was applied (DoCancel).
  return dialog->ShowModal() == mrOk;
}

bool TZRLColorPickerDialog::Execute(TAlphaColor& AColor, HWND AOwnerWnd, const UnicodeString& ACaption) {
  return Execute(AColor, true, AOwnerWnd, ACaption, nullptr);
}

bool TZRLColorPickerDialog::Execute(TColor& AColor, HWND AOwnerWnd, const UnicodeString& ACaption) {
  // The dialog writes into this local, which lives until the modal loop has ended. The caller's
  // TColor is touched only after OK.
  TAlphaColor color = FromTColor(AColor);
  if (!Execute(color, false, AOwnerWnd, ACaption, nullptr)) return false;
  AColor = TAlphaColorHelper::ToColor(color);
  return true;
}

TAlphaColor TZRLColorPickerDialog::ExecuteQuery(TAlphaColor AColor, bool AAllowEditAlpha, HWND AOwnerWnd,
                                                const UnicodeString& ACaption) {
  TAlphaColor color = AColor;
  return Execute(color, AAllowEditAlpha, AOwnerWnd, ACaption, nullptr) ? color : AColor;
}

TAlphaColor TZRLColorPickerDialog::ExecuteQuery(TAlphaColor AColor, HWND AOwnerWnd, const UnicodeString& ACaption) {
  return ExecuteQuery(AColor, true, AOwnerWnd, ACaption);
}

void InitializeColorPickerDialog() {
  // The active window is looked up at each call, so the dialog belongs to whichever window is
  // active then.
  TZRLPropertyEditorDialogs::SetColorPicker([](TAlphaColor& AColor, bool AAllowAlpha) {
    return TZRLColorPickerDialog::Execute(AColor, AAllowAlpha, GetActiveWindow(), UnicodeString(), nullptr);
  });
}
