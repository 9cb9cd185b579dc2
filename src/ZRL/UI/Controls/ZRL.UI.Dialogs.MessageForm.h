#pragma once
// The form the message box shows: a dialog centred on its parent form (else the screen), the
// message's picture at the left drawn at the form's DPI, the text wrapped to at most two thirds of
// the work area's width, and the buttons in their order at the bottom right, 6 pixels apart, the
// default one focused, each with its "&" accelerator. Esc and the window's close give the box's
// escape result; a box without one has its close command disabled and ignores Esc.

#include <cstdint>
#include <vector>

#include "Platform/Controls/Controls.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

class TZRLButton;
class TZRLLabel;

// The message's sign, drawn with the vector canvas to fill the control.
class TZRLMessagePicture : public TGraphicControl {
  ZRL_CLASS(TZRLMessagePicture, TGraphicControl)

 public:
  using TGraphicControl::TGraphicControl;
  TZRLMessageIcon Icon() const noexcept { return FIcon; }
  void SetIcon(TZRLMessageIcon AValue);

 protected:
  void Paint() override;

 private:
  TZRLMessageIcon FIcon = zmiNone;
};

class TZRLMessageForm : public TZRLForm {
  ZRL_CLASS(TZRLMessageForm, TZRLForm)

 public:
  // A dialog over AOwnerHandle showing ADialog's caption, text, picture and buttons.
  TZRLMessageForm(TComponent* AOwner, HWND AOwnerHandle, const TZRLMessageTaskDialog* ADialog);

  TZRLMessagePicture* Picture() const noexcept { return FPicture; }
  TZRLLabel* TextLabel() const noexcept { return FText; }
  const std::vector<TZRLButton*>& Buttons() const noexcept { return FButtons; }
  int32_t EscapeResult() const noexcept { return FEscapeResult; }

  // The layout at the form's current scale.
  void PlaceControls();

 protected:
  void AfterCreate() override;
  void CreateParams(TCreateParams& AParams) override;
  void CMDialogKey(TMessage& AMessage) override;
  void Dispatch(TMessage& AMessage) override;
  void DoShow() override;
  void DPIChanged() override;

 private:
  int32_t Scaled(int32_t AValue) const;

  const TZRLMessageTaskDialog* FDialog;
  TZRLMessagePicture* FPicture = nullptr;
  TZRLLabel* FText = nullptr;
  std::vector<TZRLButton*> FButtons;
  int32_t FEscapeResult = 0;
};
