/*
 * A styled container that raises its own events around the inherited work. Painting and window
 * creation run first and then call the handler; window destruction calls the handler first, so
 * OnHandleDestroy still finds the window there.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"

#include "Platform/System/Properties.h"

ZRL_IMPLEMENT_CLASS(TZRLPanel)

void TZRLPanel::PublishProperties(TClassPublisher<TZRLPanel>& P) {
  using C = TZRLPanel;
  P.Property(u"AutoSize", &C::AutoSize, &C::SetAutoSize).Default(false);
  P.Property(u"Borders", &C::Borders, &C::SetBorders).Default(zrAllBorders);
  P.Property(u"Transparent", &C::Transparent, &C::SetTransparent).Default(false);
  P.Property(u"Padding", &C::Padding, &C::SetPadding).Stored(&C::IsPaddingStored);
  P.Event<TNotifyEvent>(u"OnHandleCreate");
  P.Event<TNotifyEvent>(u"OnHandleDestroy");
  P.Event<TNotifyEvent>(u"OnPaint");
}

TZRLPanel::TZRLPanel(TComponent* AOwner) : TZRLContainer(AOwner) {
  // Added to the flags the base constructor set, so that other controls can be placed in the
  // panel.
  SetControlStyle(ControlStyle() + csAcceptsControls);
}

void TZRLPanel::Paint() {
  TZRLContainer::Paint();
  if (OnPaint.Assigned()) OnPaint(this);
}

void TZRLPanel::CreateWnd() {
  TZRLContainer::CreateWnd();
  if (OnHandleCreate.Assigned()) OnHandleCreate(this);
}

void TZRLPanel::DestroyWnd() {
  if (OnHandleDestroy.Assigned()) OnHandleDestroy(this);
  TZRLContainer::DestroyWnd();
}
