#pragma once
// The panel: the plain styled container, with events after its painting and around its window.

#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"

class TZRLPanel : public TZRLContainer {
  ZRL_CLASS(TZRLPanel, TZRLContainer)
  ZRL_PUBLISHED(TZRLPanel)

 public:
  explicit TZRLPanel(TComponent* AOwner);

  void SetPadding(TZRLPadding* AValue) { Padding()->Assign(AValue); }
  bool IsPaddingStored() const { return Padding()->IsStored(); }

  // After the container's own painting.
  TNotifyEvent OnPaint;
  TNotifyEvent OnHandleCreate;
  TNotifyEvent OnHandleDestroy;

 protected:
  void Paint() override;
  void CreateWnd() override;
  void DestroyWnd() override;
};
