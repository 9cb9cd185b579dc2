#pragma once
// What the editor's dialogs make their controls with: each control owned by its form wherever it
// stands, so that the form's localisation finds its text under its name in the form's section.

#include <string_view>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

class TZRLButton;

template <class T>
T* KVXDialogControl(TWinControl* AParent, const TRect& R, std::u16string_view AName) {
  TCustomForm* form = GetParentForm(AParent);
  TOwned<T> control = MakeOwned<T>(form ? static_cast<TComponent*>(form) : AParent);
  control->SetParent(AParent);
  control->SetBoundsRect(R);
  control->SetName(UnicodeString(AName));
  return control.release();
}

// A button that closes its form with AResult: the default one for mrOk.
TZRLButton* KVXDialogButton(TWinControl* AParent, const TRect& R, std::u16string_view AName,
                            std::u16string_view ACaption, TModalResult AResult);
