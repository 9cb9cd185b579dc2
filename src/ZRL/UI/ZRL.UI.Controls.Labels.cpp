/*
 * Lays out and draws a caption with its background, effects and separator line, and lets it act as
 * a link or pass the focus to an attached control. Changes of caption, alignment, size or skin end
 * in LayoutChanged, which gives the sub-control its side of the client area and stores FTextRect
 * and FLineRect. Painting, hit testing and the cursor then read those rectangles without measuring
 * again. The style and the sub-control options are made in AfterConstruction, so code that can run
 * earlier tests them for null.
 */
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"

#include <algorithm>
#include <cstdlib>

#include "Platform/Controls/Actions.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "ZRL/Base/ZRL.Utils.Shell.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

ZRL_IMPLEMENT_ENUM(TZRLLabelEffect, u"sleNone", u"sleContour", u"sleShadow")
ZRL_IMPLEMENT_CLASS(TZRLStyleLabel)
ZRL_IMPLEMENT_CLASS(TZRLLabelSubControlOptions)
ZRL_IMPLEMENT_CLASS(TZRLLabel)

namespace {

// Rounds towards minus infinity, where plain division rounds towards zero: -3 gives -2, and 3
// gives 1. The sums halved here turn negative when a text is taller than its room.
int32_t FloorHalf(int32_t AValue) noexcept { return AValue >= 0 ? AValue / 2 : -((1 - AValue) / 2); }

TRect Offset(const TRect& R, int32_t DX, int32_t DY) noexcept {
  return TRect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY);
}

}  // namespace

// ==== TZRLStyleLabel ====

void TZRLStyleLabel::PublishProperties(TClassPublisher<TZRLStyleLabel>& P) {
  using S = TZRLStyleLabel;
  // The index ties each name to the colour accessors in the header and to the defaults in
  // InitializeResources, so all three lists have to keep the same numbering.
  P.Indexed(u"ColorContent", 0, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorTextHyperlink", 1, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorLine1", 2, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorLine2", 3, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorShadow", 4, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorText", 5, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorTextDisabled", 6, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Property(u"Effect", &S::Effect, &S::SetEffect).Default(sleNone);
  P.Property(u"EffectSize", &S::EffectSize, &S::SetEffectSize).Default(1);
  P.Property(u"ShowLine", &S::ShowLine, &S::SetShowLine).Default(false);
  P.Property(u"WordWrap", &S::WordWrap, &S::SetWordWrap).Default(false);
}

void TZRLStyleLabel::InitializeResources() {
  GetColor(0)->InitailizeDefaults(u"Labels.Colors.Background", true);
  GetColor(1)->InitailizeDefaults(u"Labels.Colors.TextHyperlink", false);
  GetColor(2)->InitailizeDefaults(u"Labels.Colors.Line1", true);
  GetColor(3)->InitailizeDefaults(u"Labels.Colors.Line2", true);
  GetColor(4)->InitailizeDefaults(u"Labels.Colors.TextShadow", false);
  GetColor(5)->InitailizeDefaults(u"Labels.Colors.Text", false);
  GetColor(6)->InitailizeDefaults(u"Labels.Colors.TextDisabled", false);
}

// Uses the setters, so each value that differs reports a change. The source has at most one of
// WordWrap and ShowLine set, and the pair arrives intact whichever of them was set here before.
void TZRLStyleLabel::DoAssign(TPersistent* ASource) {
  inherited::DoAssign(ASource);
  if (auto* source = Cast<TZRLStyleLabel>(ASource)) {
    SetEffect(source->FEffect);
    SetEffectSize(source->FEffectSize);
    SetWordWrap(source->FWordWrap);
    SetShowLine(source->FShowLine);
  }
}

void TZRLStyleLabel::SetEffect(TZRLLabelEffect AValue) {
  if (FEffect == AValue) return;
  FEffect = AValue;
  Changed({apcStruct});
}

void TZRLStyleLabel::SetEffectSize(int32_t AValue) {
  AValue = std::clamp(AValue, -kMaxEffectSize, kMaxEffectSize);
  if (FEffectSize == AValue) return;
  FEffectSize = AValue;
  Changed({apcStruct});
}

// Clears the other flag in its field and not through its setter, so switching over reports one
// change, not two.
void TZRLStyleLabel::SetShowLine(bool AValue) {
  if (FShowLine == AValue) return;
  FShowLine = AValue;
  if (AValue) FWordWrap = false;
  Changed({apcStruct});
}

void TZRLStyleLabel::SetWordWrap(bool AValue) {
  if (FWordWrap == AValue) return;
  FWordWrap = AValue;
  if (AValue) FShowLine = false;
  Changed({apcStruct});
}

TColor TZRLStyleLabel::GetTextColor(bool AEnabled) { return (AEnabled ? ColorText() : ColorTextDisabled())->AsColor(); }

// ==== TZRLLabel ====

void TZRLLabel::PublishProperties(TClassPublisher<TZRLLabel>& P) {
  using L = TZRLLabel;
  P.Property(u"Alignment", &L::Alignment, &L::SetAlignment).Default(taLeftJustify);
  P.Property(u"AlignmentVert", &L::AlignmentVert, &L::SetAlignmentVert).Default(taVerticalCenter);
  P.Property(u"AutoSize", &L::AutoSize, &L::SetAutoSize).Default(false);
  P.Property(u"ResourceCollection", &L::ResourceCollection, &L::SetResourceCollection);
  P.Property(u"Style", &L::Style, &L::SetStyle);
  P.Property(u"SubControl", &L::SubControl, &L::SetSubControl);
  P.Property(u"Transparent", &L::Transparent, &L::SetTransparent).Default(true);
  P.Property(u"URL", &L::URL, &L::SetURL);
}

TZRLLabel::TZRLLabel(TComponent* AOwner) : TZRLGraphicControl(AOwner) {}

TZRLLabel::~TZRLLabel() = default;

// Until this has run FStyle and FSubControl are null, which is why layout, sizing and
// notifications test them first.
void TZRLLabel::AfterConstruction() {
  // Made here, where the overrides of the factories are called.
  FStyle = CreateStyle();
  FSubControl = CreateSubControlOptions();
  inherited::AfterConstruction();
}

void TZRLLabel::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FSubControl.Free(); });
  errors.Run([this] { FStyle.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLStyleLabel> TZRLLabel::CreateStyle() { return MakeOwned<TZRLStyleLabel>(this); }

TOwned<TZRLLabelSubControlOptions> TZRLLabel::CreateSubControlOptions() {
  return MakeOwned<TZRLLabelSubControlOptions>(this);
}

void TZRLLabel::SetDefaultSize() { SetBounds(Left(), Top(), 75, 15); }

void TZRLLabel::SetAlignment(TAlignment AValue) {
  if (FAlignment == AValue) return;
  FAlignment = AValue;
  LayoutChanged();
}

void TZRLLabel::SetAlignmentVert(TVerticalAlignment AValue) {
  if (FAlignmentVert == AValue) return;
  FAlignmentVert = AValue;
  LayoutChanged();
}

void TZRLLabel::SetTransparent(bool AValue) {
  if (FTransparent == AValue) return;
  FTransparent = AValue;
  UpdateBackgroundStyle();
  Invalidate();
}

// The underline follows the address: emptying the address takes the underline off, even one that
// was set on the font directly.
void TZRLLabel::SetURL(const UnicodeString& AValue) {
  if (FURL == AValue) return;
  FURL = AValue;
  TFontStyles style = Font()->Style();
  if (FURL.empty())
    style.Exclude(fsUnderline);
  else
    style.Include(fsUnderline);
  Font()->SetStyle(style);
  LayoutChanged();
}

bool TZRLLabel::IsHyperlink() const { return !FURL.empty() && !ComponentState().Contains(csDesigning); }

TZRLBackgroundStyle TZRLLabel::GetBackgroundStyle() {
  if (FTransparent) return bsTransparent;
  return FStyle && FStyle->ColorContent()->HasAlpha() ? bsSemiTransparent : bsOpaque;
}

TControlCursor TZRLLabel::GetCursor(const TPoint& P) {
  if (Cursor() == crDefault && IsHyperlink() && FTextRect.Contains(P)) return crHandPoint;
  return inherited::GetCursor(P);
}

void TZRLLabel::MouseEnter() {
  inherited::MouseEnter();
  if (IsHyperlink()) Invalidate();
}

void TZRLLabel::MouseLeave() {
  inherited::MouseLeave();
  if (IsHyperlink()) Invalidate();
}

void TZRLLabel::ResourceChanged() {
  if (ComponentState().Contains(csDestroying)) return;
  inherited::ResourceChanged();
  LayoutChanged();
}

void TZRLLabel::SetTargetDPI(int32_t AValue) {
  if (FStyle) FStyle->SetTargetDPI(AValue);
}

void TZRLLabel::Resize() {
  inherited::Resize();
  LayoutChanged();
}

void TZRLLabel::Loaded() {
  inherited::Loaded();
  LayoutChanged();
}

void TZRLLabel::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && FSubControl) FSubControl->Notification(AComponent);
}

void TZRLLabel::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case CM_HITTEST:
      // A link takes the mouse over its text only.
      if (IsHyperlink()) {
        // The packed words are signed: 0xFFFF means x = -1, not 65535, so a point left of or above
        // the label misses the text.
        const TPoint p(static_cast<int16_t>(AMessage.LParam & 0xFFFF), static_cast<int16_t>(AMessage.LParam >> 16));
        AMessage.Result = FTextRect.Contains(p) ? HTCLIENT : 0;
        return;
      }
      break;
    case CM_TEXTCHANGED:
      inherited::WndProc(AMessage);
      AdjustSize();
      LayoutChanged();
      return;
    default: break;
  }
  inherited::WndProc(AMessage);
}

// An action or an OnClick handler comes before the link: a label with both an address and a
// handler opens nothing by itself. Next come the link and then the attached control's focus; the
// inherited click runs if SetFocus answers false.
void TZRLLabel::Click() {
  if (!Action() && !OnClick.Assigned()) {
    if (IsHyperlink()) {
      zrShellOpen(FURL);
      return;
    }
    if (FSubControl && FSubControl->SetFocus()) return;
  }
  inherited::Click();
}

// AlignControl has to come first: it takes the sub-control's room out of r, and the text is placed
// in the rest.
void TZRLLabel::LayoutChanged() {
  if (!FStyle || !FSubControl || ComponentState().Contains(csDestroying)) return;
  TRect r = ClientRect();
  FSubControl->AlignControl(r);
  CalculateLayout(r);
  Invalidate();
}

// DT_VCENTER works only with DT_SINGLELINE, so wrapped text goes without it and relies on
// CalculateLayout for its height. DT_NOPREFIX is set here and in measuring, so an ampersand counts
// the same in both.
uint32_t TZRLLabel::TextFlags() const {
  uint32_t flags = FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
  if (FStyle->WordWrap()) return flags | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;
  return flags | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
}

void TZRLLabel::CalculateTextSize(int32_t AMaxWidth, TSize& ASize) {
  const uint32_t flags = AMaxWidth < 1 ? DT_SINGLELINE | DT_NOPREFIX : DT_WORDBREAK | DT_NOPREFIX;
  zrCalcTextSize(Font(), Caption(), flags, std::max(AMaxWidth, 1), ASize);
  if (FStyle->Effect() != sleNone) {
    // Size 3 or -3 adds 6 to both dimensions; DrawTextEffects later narrows the rectangle to leave
    // the effect its place.
    const int32_t room = 2 * std::abs(FStyle->EffectSize());
    ASize.cx += room;
    ASize.cy += room;
  }
}

// Places the measured text in R and then cuts it to the client area. A text 140 wide centred in 0
// to 100 gets left = -20 and is stored as 0 to 100; the ellipsis flag then shortens a single line
// when it is drawn.
void TZRLLabel::CalculateLayout(const TRect& R) {
  TSize size;
  CalculateTextSize(FStyle->WordWrap() ? R.Width() : 0, size);
  int32_t top = R.Top;
  switch (FAlignmentVert) {
    case taAlignTop: top = R.Top; break;
    case taAlignBottom: top = R.Bottom - size.cy; break;
    case taVerticalCenter: top = FloorHalf(R.Top + R.Bottom - size.cy); break;
  }
  int32_t left = R.Left;
  switch (FAlignment) {
    case taLeftJustify: left = R.Left; break;
    case taRightJustify: left = R.Right - size.cx; break;
    case taCenter: left = (R.Left + R.Right - size.cx) / 2; break;
  }
  const TRect client = ClientRect();
  FTextRect = TRect(std::max(left, client.Left), std::max(top, client.Top), std::min(left + size.cx, client.Right),
                    std::min(top + size.cy, client.Bottom));
  // The line: a 2-pixel band at the middle of the text's rows, across R.
  const int32_t bottom = FTextRect.Height() % 2 != 0 ? FTextRect.Bottom + 1 : FTextRect.Bottom;
  // Rounding an odd height up makes this sum even, so the halving is exact. Text from 10 to 25
  // gives (10 + 26 - 2) / 2 = 17, and the band covers rows 17 and 18.
  const int32_t bandTop = FloorHalf(FTextRect.Top + bottom - 2);
  FLineRect = TRect(R.Left, bandTop, R.Right, bandTop + 2);
}

// Takes the sub-control's share out of the proposed size, measures the text in the rest, and lets
// AdjustSize account for the sub-control again. With ShowLine the offered width is kept, because
// the line runs across it.
bool TZRLLabel::CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) {
  if (!FStyle || !FSubControl || ComponentState().Contains(csReading)) return false;
  int32_t width = ANewWidth, height = ANewHeight;
  FSubControl->ReduceClientRect(width, height);
  TSize size;
  if (FStyle->ShowLine()) {
    CalculateTextSize(0, size);
    size.cx = width;
  } else {
    CalculateTextSize(FStyle->WordWrap() ? width : 0, size);
  }
  FSubControl->AdjustSize(size.cx, size.cy);
  ANewWidth = size.cx;
  ANewHeight = size.cy;
  return true;
}

// A font colour other than the two defaults counts as chosen for this label and wins over the
// style, so a link with such a colour does not change under the mouse.
TColor TZRLLabel::ActualTextColor() {
  const TColor fontColor = Font()->Color();
  if (fontColor != clWindowText && fontColor != clDefault) return fontColor;
  if (IsHyperlink() && MouseInControl()) return FStyle->ColorTextHyperlink()->AsColor();
  return FStyle->GetTextColor(Enabled());
}

// Effects are drawn first so that the text covers them, and they narrow r for it. The canvas gets
// a copy of the font because DrawText recolours it.
void TZRLLabel::Paint() {
  TCanvas* canvas = Canvas();
  DrawBackground(canvas);
  TRect r = FTextRect;
  canvas->Font()->Assign(Font());
  if (FStyle->EffectSize() != 0) DrawTextEffects(canvas, r);
  DrawText(canvas, r, ActualTextColor());
  if (FStyle->ShowLine()) DrawLine(canvas);
}

void TZRLLabel::DrawBackground(TCanvas* ACanvas) {
  if (!FTransparent) zrFillRect(ACanvas->Handle(), ClientRect(), FStyle->ColorContent()->GetValue());
}

void TZRLLabel::DrawTextEffects(TCanvas* ACanvas, TRect& R) {
  const int32_t size = FStyle->EffectSize();
  const int32_t span = std::abs(size);
  const TColor shadow = FStyle->ColorShadow()->AsColor();
  switch (FStyle->Effect()) {
    case sleContour:
      // With size 2 the rectangle loses 2 on each side and eight copies are drawn, shifted
      // diagonally by 1 and by 2. The outermost ones reach the edges of the original rectangle.
      R = TRect(R.Left + span, R.Top + span, R.Right - span, R.Bottom - span);
      for (int32_t i = 1; i <= span; ++i)
        for (const TPoint d : {TPoint(-i, -i), TPoint(i, -i), TPoint(-i, i), TPoint(i, i)})
          DrawText(ACanvas, Offset(R, d.X, d.Y), shadow);
      break;
    case sleShadow:
      // The text gives way on the side where the shadow falls. Size 3 trims the right and bottom
      // by 3, and the shifted shadow ends at the old edges; size -3 trims the left and top.
      if (size > 0)
        R = TRect(R.Left, R.Top, R.Right - size, R.Bottom - size);
      else
        R = TRect(R.Left + span, R.Top + span, R.Right, R.Bottom);
      DrawText(ACanvas, Offset(R, size, size), shadow);
      break;
    case sleNone: break;
  }
}

void TZRLLabel::DrawText(TCanvas* ACanvas, const TRect& R, TColor AColor) {
  if (AColor == clNone) return;
  ACanvas->Font()->SetColor(AColor);
  ACanvas->Brush()->SetStyle(bsClear);
  zrDrawText(ACanvas->Handle(), Caption(), R, TextFlags());
}

void TZRLLabel::DrawLine(TCanvas* ACanvas) {
  zrDrawSeparatorLine(ACanvas->Handle(), FLineRect, FTextRect, FStyle->ColorLine1()->GetValue(),
                      FStyle->ColorLine2()->GetValue());
}

// Cuts the text and its gap out of the clip region, then fills both rows at full width. A line
// from 0 to 200 with text from 80 to 120 shows from 0 to 76 and from 124 to 200. The rows hang
// from the top of ALineRect; its bottom is not read.
void zrDrawSeparatorLine(HDC DC, const TRect& ALineRect, const TRect& ATextRect, TAlphaColor AColor1,
                         TAlphaColor AColor2) {
  const int32_t saved = SaveDC(DC);
  TScopeExit restore([DC, saved] { RestoreDC(DC, saved); });
  ExcludeClipRect(DC, ATextRect.Left - zrSeparatorLineGap, ATextRect.Top - zrSeparatorLineGap,
                  ATextRect.Right + zrSeparatorLineGap, ATextRect.Bottom + zrSeparatorLineGap);
  const TRect upper(ALineRect.Left, ALineRect.Top, ALineRect.Right, ALineRect.Top + 1);
  zrFillRect(DC, upper, AColor1);
  zrFillRect(DC, Offset(upper, 0, 1), AColor2);
}
