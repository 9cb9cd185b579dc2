/*
 * Publishes the style's three colours and its font for streaming and binds each to a named shared
 * resource. An index is the only link between a property, its default resource and the header's
 * accessor, so 6, 7, 8 and 0 must agree in all three places.
 */
#include "Pack/Pack.Styles.h"

#include "Platform/System/Properties.h"

ZRL_IMPLEMENT_CLASS(TPackStyle)

void TPackStyle::PublishProperties(TClassPublisher<TPackStyle>& P) {
  using S = TPackStyle;
  P.Indexed(u"ColorContent", 6, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorSelection", 7, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorHot", 8, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"Font", 0, &S::GetFont, &S::SetFont).Stored(&S::IsFontStored);
}

void TPackStyle::InitializeResources() {
  TZRLStyleContent::InitializeResources();
  GetColor(6)->InitailizeDefaults(u"Common.Colors.Content");
  GetColor(7)->InitailizeDefaults(u"Common.Colors.Activity2");
  GetColor(8)->InitailizeDefaults(u"Common.Colors.Activity1");
  GetFont(0)->InitailizeDefaults(u"Common.Fonts.Default");
}

void TPackStyle::AssignFont(TCanvas* ACanvas, bool AEnabled) {
  Font()->AssignTo(ACanvas->Font());
  // Set after AssignTo, so that the colour for the enabled state replaces the one the font
  // brought.
  ACanvas->Font()->SetColor(GetTextColor(AEnabled));
  ACanvas->Brush()->SetStyle(bsClear);
}
