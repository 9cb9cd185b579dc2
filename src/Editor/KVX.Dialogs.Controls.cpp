#include "Editor/KVX.Dialogs.Controls.h"

#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"

TZRLButton* KVXDialogButton(TWinControl* AParent, const TRect& R, std::u16string_view AName,
                            std::u16string_view ACaption, TModalResult AResult) {
  TZRLButton* button = KVXDialogControl<TZRLButton>(AParent, R, AName);
  button->SetCaption(UnicodeString(ACaption));
  button->SetModalResult(AResult);
  button->SetDefault(AResult == mrOk);
  return button;
}
