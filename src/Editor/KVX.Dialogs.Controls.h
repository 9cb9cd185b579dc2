#pragma once
// What the editor's dialogs make their controls with: each control owned by its form wherever it
// stands, so that the form's localisation finds its text under its name in the form's section.
// Dialogs are laid out in lengths at 96 DPI; a form is made at the screen's scale (its scale factor
// says which), so every length goes through that factor as the control or the form is made.

#include <cstdint>
#include <string_view>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

class TZRLButton;

// ARect, given at 96 DPI, in the scale of the form AControl stands on (as it is: no form, 96 DPI).
TRect KVXDialogScaled(TWinControl* AControl, const TRect& ARect);

template <class T>
T* KVXDialogControl(TWinControl* AParent, const TRect& R, std::u16string_view AName) {
  TCustomForm* form = GetParentForm(AParent);
  TOwned<T> control = MakeOwned<T>(form ? static_cast<TComponent*>(form) : AParent);
  control->SetParent(AParent);
  control->SetBoundsRect(KVXDialogScaled(AParent, R));
  control->SetName(UnicodeString(AName));
  return control.release();
}

// A button that closes its form with AResult: the default one for mrOk.
TZRLButton* KVXDialogButton(TWinControl* AParent, const TRect& R, std::u16string_view AName,
                            std::u16string_view ACaption, TModalResult AResult);

// The form's client size and, when given, its smallest size, all at 96 DPI.
void KVXDialogSize(TCustomForm* AForm, int32_t AClientWidth, int32_t AClientHeight, int32_t AMinWidth = 0,
                   int32_t AMinHeight = 0);
