/*
 * Paints a frame on chosen sides of a control's client rectangle, in one of several line styles or
 * not at all. The control owns a style object, made in AfterConstruction through the virtual
 * CreateStyle, and its Paint hands the canvas and rectangle to that object's Draw. The style's
 * setters report a content change only when a value differs.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.Bevel.h"

#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Properties.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"

ZRL_IMPLEMENT_ENUM(TZRLBevelBorderStyle, u"bbsNone", u"bbsSimple", u"bbs3D", u"bbsRounded")

ZRL_IMPLEMENT_CLASS(TZRLStyleBevel)
ZRL_IMPLEMENT_CLASS(TZRLBevel)

// ==== TZRLStyleBevel ====

void TZRLStyleBevel::PublishProperties(TClassPublisher<TZRLStyleBevel>& P) {
  using S = TZRLStyleBevel;
  P.Property(u"Borders", &S::Borders, &S::SetBorders).Default(zrAllBorders);
  P.Property(u"BorderStyle", &S::BorderStyle, &S::SetBorderStyle).Default(bbs3D);
  P.Indexed(u"ColorBorder1", 0, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorBorder2", 1, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
}

void TZRLStyleBevel::InitializeResources() {
  GetColor(0)->InitailizeDefaults(u"Bevels.Colors.Line1", true);
  GetColor(1)->InitailizeDefaults(u"Bevels.Colors.Line2", true);
  // Written to the fields directly, so no change is reported from here. The same two defaults
  // stand in the field initialisers and in PublishProperties; the three places have to agree.
  FBorders = zrAllBorders;
  FBorderStyle = bbs3D;
}

void TZRLStyleBevel::DoAssign(TPersistent* ASource) {
  TZRLStyle::DoAssign(ASource);
  if (auto* source = Cast<TZRLStyleBevel>(ASource)) {
    SetBorders(source->FBorders);
    SetBorderStyle(source->FBorderStyle);
  }
}

void TZRLStyleBevel::SetBorders(TZRLBorders AValue) {
  if (FBorders == AValue) return;
  FBorders = AValue;
  Changed({apcContent});
}

void TZRLStyleBevel::SetBorderStyle(TZRLBevelBorderStyle AValue) {
  if (FBorderStyle == AValue) return;
  FBorderStyle = AValue;
  Changed({apcContent});
}

void TZRLStyleBevel::Draw(TCanvas* ACanvas, const TRect& R) {
  const HDC dc = ACanvas->Handle();
  switch (FBorderStyle) {
    case bbsNone: break;
    case bbsSimple: zrDrawFrame(dc, R, ColorBorder1()->GetValue(), FBorders); break;
    case bbs3D: zrDrawDoubleFrame(dc, R, ColorBorder1()->GetValue(), ColorBorder2()->GetValue(), FBorders); break;
    case bbsRounded: {
      const TZRLClipGuard clip(dc);
      // Clipping to R is what hides the sides pushed outwards below.
      IntersectClipRect(dc, R.Left, R.Top, R.Right, R.Bottom);
      // A side left out goes beyond the clip, with its corners.
      TRect shape = R;
      // With R = (0, 0, 100, 20) and only mTop chosen, the shape becomes (-5, 0, 105, 25): its top
      // line crosses R, while the other sides and all the rounded corners lie outside.
      if (!FBorders.Contains(mLeft)) shape.Left -= kRoundness;
      if (!FBorders.Contains(mTop)) shape.Top -= kRoundness;
      if (!FBorders.Contains(mRight)) shape.Right += kRoundness;
      if (!FBorders.Contains(mBottom)) shape.Bottom += kRoundness;
      const TGdiHandle<HPEN> pen(CreatePen(PS_SOLID, 1, ColorBorder1()->AsColor()));
      const TSelectGuard penSelected(dc, pen.Get());
      // The hollow brush leaves the inside unpainted, so what lies under the bevel stays visible.
      const TSelectGuard brushSelected(dc, GetStockObject(NULL_BRUSH));
      RoundRect(dc, shape.Left, shape.Top, shape.Right, shape.Bottom, kRoundness, kRoundness);
      break;
    }
  }
}

// ==== TZRLBevel ====

void TZRLBevel::PublishProperties(TClassPublisher<TZRLBevel>& P) {
  P.Property(u"ResourceCollection", &TZRLBevel::ResourceCollection, &TZRLBevel::SetResourceCollection);
  P.Property(u"Style", &TZRLBevel::Style, &TZRLBevel::SetStyle);
}

TZRLBevel::TZRLBevel(TComponent* AOwner) : TZRLGraphicControl(AOwner) {}

TZRLBevel::~TZRLBevel() = default;

void TZRLBevel::AfterConstruction() {
  // Here, not in the constructor: only a whole object reaches a descendant's factory.
  FStyle = CreateStyle();
  TZRLGraphicControl::AfterConstruction();
}

TOwned<TZRLStyleBevel> TZRLBevel::CreateStyle() { return MakeOwned<TZRLStyleBevel>(this); }

void TZRLBevel::Paint() { FStyle->Draw(Canvas(), ClientRect()); }
