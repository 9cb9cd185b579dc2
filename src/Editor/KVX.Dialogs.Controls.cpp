/*
 * Turns lengths given at 96 DPI into the scale of the form a control stands on, and uses that to
 * size the dialogs' buttons and forms.
 */
#include "Editor/KVX.Dialogs.Controls.h"

#include "Platform/Controls/SizeConstraints.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

namespace {

int32_t Scaled(TWinControl* AControl, int32_t AValue) {
  // The form is looked up through the control's parents first, then the control itself is tried as
  // the form. With neither, the length stays as it is; at a factor of 150%, 8 becomes 12.
  auto* form = Cast<TZRLBasicScalableForm>(AControl ? GetParentForm(AControl) : nullptr);
  if (form == nullptr) form = Cast<TZRLBasicScalableForm>(AControl);
  return form != nullptr ? form->ScaleFactor()->Apply(AValue) : AValue;
}

}  // namespace

TRect KVXDialogScaled(TWinControl* AControl, const TRect& ARect) {
  return TRect(Scaled(AControl, ARect.Left), Scaled(AControl, ARect.Top), Scaled(AControl, ARect.Right),
               Scaled(AControl, ARect.Bottom));
}

TZRLButton* KVXDialogButton(TWinControl* AParent, const TRect& R, std::u16string_view AName,
                            std::u16string_view ACaption, TModalResult AResult) {
  TZRLButton* button = KVXDialogControl<TZRLButton>(AParent, R, AName);
  button->SetCaption(UnicodeString(ACaption));
  button->SetModalResult(AResult);
  // Only the mrOk button becomes the default.
  button->SetDefault(AResult == mrOk);
  return button;
}

void KVXDialogSize(TCustomForm* AForm, int32_t AClientWidth, int32_t AClientHeight, int32_t AMinWidth,
                   int32_t AMinHeight) {
  // Zero or less leaves that limit untouched.
  if (AMinWidth > 0) AForm->Constraints()->SetMinWidth(Scaled(AForm, AMinWidth));
  if (AMinHeight > 0) AForm->Constraints()->SetMinHeight(Scaled(AForm, AMinHeight));
  AForm->SetClientWidth(Scaled(AForm, AClientWidth));
  AForm->SetClientHeight(Scaled(AForm, AClientHeight));
}
