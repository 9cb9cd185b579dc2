/*
 * Draws and drives push buttons, drop-down buttons, check boxes and radio boxes. A control owns a
 * style, which holds texture and colours, and one or two view infos, which hold the layout
 * rectangles and the state flags. Messages reach the control first and are passed on to the view
 * info; a flag that changes there yields a new state and a repaint, and a completed press comes
 * back through OnClick to the control's Click. Style and view info are made in AfterConstruction,
 * so code that can run earlier tests for them. Handlers may free the control, which is why weak
 * references guard the code that follows a click. One shared controller decides which registered
 * buttons show as default.
 */
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"
#include "ZRL/UI/ZRL.UI.Menus.h"

ZRL_IMPLEMENT_ENUM(TZRLButtonState, u"absNormal", u"absHover", u"absPressed", u"absDisabled", u"absActive")
ZRL_IMPLEMENT_ENUM(TZRLButtonStateFlag, u"bsfPressed", u"bsfActive", u"bsfEnabled", u"bsfFocused", u"bsfDown",
                   u"bsfDefault")
ZRL_IMPLEMENT_ENUM(TZRLButtonPart, u"abpButton", u"abpDropDown", u"abpDropDownArrow")
ZRL_IMPLEMENT_ENUM(TZRLButtonKind, u"sbkNormal", u"sbkDropDown", u"sbkDropDownButton")
ZRL_IMPLEMENT_CLASS(TZRLStyleButton)
ZRL_IMPLEMENT_CLASS(TZRLStyleCheckBox)
ZRL_IMPLEMENT_CLASS(TZRLStyleRadioBox)
ZRL_IMPLEMENT_CLASS(TZRLCustomButtonViewInfo, IZRLObjectLinksSupport, IZRLAnimateControl)
ZRL_IMPLEMENT_CLASS(TZRLButtonViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLCheckBoxViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLCustomButton, IZRLButtonOwner)
ZRL_IMPLEMENT_CLASS(TZRLSimpleButton, IZRLGlyph)
ZRL_IMPLEMENT_CLASS(TZRLButton)
ZRL_IMPLEMENT_CLASS(TZRLCheckBoxSubControlOptions)
ZRL_IMPLEMENT_CLASS(TZRLCustomCheckBox)
ZRL_IMPLEMENT_CLASS(TZRLCheckBox)
ZRL_IMPLEMENT_CLASS(TZRLRadioBox)
ZRL_IMPLEMENT_CLASS(TZRLInplaceCheckBox, IZRLInplaceControl)
ZRL_IMPLEMENT_CLASS(TZRLCheckBoxActionLink)
ZRL_IMPLEMENT_CLASS(TZRLDefaultButtonsController)

namespace {

// A texture's frame number is the state plus five times the part or check state, so the enum
// orders and the texture layout must stay in step.
constexpr int32_t kPartFrames = 5;  // a state per frame, a part (or check state) per five frames

// The controller sits in a function-local static, which is built on first use. The slot is empty
// until InitializeButtons fills it and again once FinalizeButtons has run.
TOwned<TZRLDefaultButtonsController>& DefaultButtonsSlot() {
  static TOwned<TZRLDefaultButtonsController> controller;
  return controller;
}

uint32_t AlignmentFlags(TAlignment AAlignment) {
  switch (AAlignment) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

}  // namespace

// ==== Styles ====

void TZRLStyleButton::PublishProperties(TClassPublisher<TZRLStyleButton>& P) {
  using S = TZRLStyleButton;
  // The indexes 0 to 3 here are the same ones InitializeResources passes to GetColor; change both
  // together.
  P.Indexed(u"ColorText", 0, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorTextHover", 1, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorTextPressed", 2, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorTextDisabled", 3, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"Texture", 0, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
}

void TZRLStyleButton::InitializeResources() {
  GetColor(0)->InitailizeDefaults(u"Buttons.Colors.Text", false);
  GetColor(1)->InitailizeDefaults(u"Buttons.Colors.TextHover", false);
  GetColor(2)->InitailizeDefaults(u"Buttons.Colors.TextPressed", false);
  GetColor(3)->InitailizeDefaults(u"Buttons.Colors.TextDisabled", false);
  InitializeTextures();
}

// Kept apart from InitializeResources so that the check and radio styles can name another texture
// and still share the colour setup.
void TZRLStyleButton::InitializeTextures() { Texture()->InitailizeDefaults(u"Buttons.Textures.Button"); }

// A frame the texture does not have is skipped without drawing. A texture with a single row of
// five frames therefore shows nothing for the parts after the first.
void TZRLStyleButton::DrawFrame(HDC DC, const TRect& R, int32_t AFrame) {
  if (Texture()->HasFrame(AFrame)) Texture()->Draw(DC, R, AFrame);
}

void TZRLStyleButton::Draw(HDC DC, const TRect& R, TZRLButtonState AState, TZRLButtonPart APart) {
  // With the states numbered in their listed order, a disabled button (3) drawn as the drop-down
  // arrow (part 2) takes frame 3 + 5 * 2 = 13.
  DrawFrame(DC, R, AState + kPartFrames * APart);
}

void TZRLStyleButton::Draw(HDC DC, const TRect& R, TZRLButtonState AState, TCheckBoxState ACheckState) {
  DrawFrame(DC, R, AState + kPartFrames * ACheckState);
}

// Normal and active share ColorText. The other states have a colour of their own, used only if it
// is set.
TColor TZRLStyleButton::GetTextColor(TZRLButtonState AState) {
  TZRLResourceColor* color = ColorText();
  switch (AState) {
    case absHover: color = ColorTextHover(); break;
    case absPressed: color = ColorTextPressed(); break;
    case absDisabled: color = ColorTextDisabled(); break;
    default: break;
  }
  // A state colour left at Default falls back to the normal text colour, so a skin need not define
  // all four.
  if (color->GetValue() == TAlphaColorHelper::Default) color = ColorText();
  return color->AsColor();
}

void TZRLStyleCheckBox::PublishProperties(TClassPublisher<TZRLStyleCheckBox>& P) {
  using S = TZRLStyleCheckBox;
  // The line colours start at 10, clear of the indexes the base style uses for its text colours.
  P.Indexed(u"ColorLine1", 10, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorLine2", 11, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
}

void TZRLStyleCheckBox::InitializeResources() {
  // The base call also reaches InitializeTextures, so only the two line colours are left to set up
  // here.
  TZRLStyleButton::InitializeResources();
  ColorLine1()->InitailizeDefaults(u"Labels.Colors.Line1", true);
  ColorLine2()->InitailizeDefaults(u"Labels.Colors.Line2", true);
}

void TZRLStyleCheckBox::InitializeTextures() { Texture()->InitailizeDefaults(u"Buttons.Textures.CheckBox"); }

void TZRLStyleRadioBox::InitializeTextures() { Texture()->InitailizeDefaults(u"Buttons.Textures.RadioBox"); }

// ==== TZRLCustomButtonViewInfo ====

TZRLCustomButtonViewInfo::TZRLCustomButtonViewInfo(IZRLButtonOwner* AOwner) : FOwner(AOwner) {}

// The fade goes first because it was created with this view info as its owner; the links are
// released next, and the inherited teardown comes last.
void TZRLCustomButtonViewInfo::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { EndAnimations(); });
  errors.Run([this] { TZRLObjectLinks::Release(this); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// Asks whether a manager exists before touching it, so that teardown works when nothing has ever
// been animated or the manager is already gone.
void TZRLCustomButtonViewInfo::EndAnimations() {
  if (AnimationManagerExists()) AnimationManager()->RemoveOwner(this);
}

// The plain layout: the button face fills the whole bounds. Derived view infos split the area
// further.
void TZRLCustomButtonViewInfo::Calculate(const TRect& R) {
  FBounds = R;
  FButtonRect = R;
}

// The order of the tests is the priority. A focused button under the mouse shows as hover, and
// turns to active once the mouse leaves; a disabled one ignores every other flag.
TZRLButtonState TZRLCustomButtonViewInfo::CalculateState() {
  if (!IsEnabled()) return absDisabled;
  if (IsPressed() || IsDown()) return absPressed;
  if (IsActive()) return absHover;
  if (IsFocused() || IsDefault()) return absActive;
  return absNormal;
}

// All flag setters are expected to end here, so that a change is followed by RefreshState. Setting
// a flag to the value it already has does nothing.
void TZRLCustomButtonViewInfo::SetFlag(TZRLButtonStateFlag AFlag, bool AValue) {
  if (FFlags.Contains(AFlag) == AValue) return;
  if (AValue)
    FFlags.Include(AFlag);
  else
    FFlags.Exclude(AFlag);
  // A press does not outlive the focus.
  if (AFlag == bsfFocused && !AValue) FFlags.Exclude(bsfPressed);
  // Runs once, after both the flag and a dropped press are in place, so losing focus during a
  // press causes one state change and not two.
  RefreshState();
}

bool TZRLCustomButtonViewInfo::AllowAnimation() { return IsEnabled() && !IsPressed(); }

// Brings FState in line with the flags. Only leaving hover for normal or active is faded; entering
// hover, pressing and disabling switch at once.
void TZRLCustomButtonViewInfo::RefreshState() {
  const TZRLButtonState state = CalculateState();
  if (state == FState) return;
  if (zrHoverFading && AllowAnimation() && FState == absHover && (state == absNormal || state == absActive) &&
      !FBounds.IsEmpty()) {
    TOwned<TZRLBitmapFadingAnimation> fade =
        MakeOwned<TZRLBitmapFadingAnimation>(this, zrHoverFadingTime, ateLinear);
    // DrawBackground reads the current state, so the old look has to be painted before FState
    // changes and the new look after it.
    PaintFrame(fade->AllocateFrame1(FBounds));
    FState = state;
    PaintFrame(fade->AllocateFrame2(FBounds));
    // Ownership is given up before Run, so the local owner does not destroy the animation when
    // this block ends.
    fade.release()->Run();
  }
  // Needed for the path without a fade; after a fade it stores the same value again.
  FState = state;
  StateChanged();
  Invalidate();
}

// Paints the background into a bitmap whose pixel 0,0 stands for the top left of FBounds. With
// bounds starting at 100,20 the window origin moves to 100,20, so drawing at that point lands on
// 0,0. The origin is put back afterwards.
void TZRLCustomButtonViewInfo::PaintFrame(TZRLBitmap* AFrame) {
  TCanvas* canvas = AFrame->Canvas();
  SetWindowOrgEx(canvas->Handle(), FBounds.Left, FBounds.Top, nullptr);
  DrawBackground(canvas, FBounds);
  SetWindowOrgEx(canvas->Handle(), 0, 0, nullptr);
}

// Empty bounds mean the view info is not on show, as with the drop-down part of a button that has
// none, so there is nothing to repaint.
void TZRLCustomButtonViewInfo::Invalidate() {
  if (!FBounds.IsEmpty()) FOwner->InvalidateRect(FBounds);
}

// For changes that can move the layout, such as caption or alignment. Changes of look alone call
// Invalidate.
void TZRLCustomButtonViewInfo::FullRefresh() {
  DoFullRefresh();
  Invalidate();
}

void TZRLCustomButtonViewInfo::DoFullRefresh() { FOwner->FullRefresh(); }

void TZRLCustomButtonViewInfo::DoClick() {
  if (OnClick.Assigned()) OnClick(this);
}

void TZRLCustomButtonViewInfo::SetAlignment(TAlignment AValue) {
  if (FAlignment == AValue) return;
  FAlignment = AValue;
  FullRefresh();
}

void TZRLCustomButtonViewInfo::SetCaption(const UnicodeString& AValue) {
  if (FCaption == AValue) return;
  FCaption = AValue;
  FullRefresh();
}

TSize TZRLCustomButtonViewInfo::TextureSize() const { return Style()->Texture()->FrameSize(); }

// Uses the stored state, not a fresh calculation, so that text and background agree until
// RefreshState moves both.
TColor TZRLCustomButtonViewInfo::GetTextColor() { return Style()->GetTextColor(FState); }

bool TZRLCustomButtonViewInfo::GetTransparent() { return Style()->Texture()->HasAlpha(); }

bool TZRLCustomButtonViewInfo::IsAccel(char16_t AChar) { return ::IsAccel(AChar, FCaption); }

void TZRLCustomButtonViewInfo::AssignCanvasParameters(TCanvas* ACanvas) {
  ACanvas->Font()->SetColor(GetTextColor());
  ACanvas->Brush()->SetStyle(bsClear);
}

void TZRLCustomButtonViewInfo::DrawFocusRect(TCanvas* ACanvas) {
  zrDrawFocusRect(ACanvas->Handle(), FFocusRect, GetTextColor());
}

// Draws background, focus rectangle and content in that order, clipped to the bounds. Nothing is
// done when the bounds are empty or outside the area being painted.
void TZRLCustomButtonViewInfo::Draw(TCanvas* ACanvas) {
  HDC dc = ACanvas->Handle();
  if (FBounds.IsEmpty() || !RectVisible(dc, FBounds)) return;
  const int32_t saved = zrSaveDC(ACanvas);
  // Undoes the clipping and the other DC changes on every way out, including the early return
  // below.
  TScopeExit restore([ACanvas, saved] { zrRestoreDC(ACanvas, saved); });
  ACanvas->Font()->Assign(Font());
  if (!zrIntersectClipRect(dc, FBounds)) return;
  // While a fade runs, the manager paints the blended background instead. The fade frames hold no
  // text or image, so the content is still drawn on top below.
  if (!(AnimationManagerExists() && AnimationManager()->Draw(this, dc, FBounds))) DrawBackground(ACanvas, FBounds);
  AssignCanvasParameters(ACanvas);
  if (IsFocused()) DrawFocusRect(ACanvas);
  DrawContent(ACanvas);
}

// Also clears a press: another mouse button, or a point outside, sets the flag to false.
void TZRLCustomButtonViewInfo::MouseDown(TMouseButton AButton, const TPoint& P) {
  SetIsPressed(IsEnabled() && AButton == mbLeft && FBounds.Contains(P));
}

// Hover is worked out afresh from each point, so a point outside the bounds is enough to end it.
void TZRLCustomButtonViewInfo::MouseMove(const TPoint& P) { SetIsActive(IsEnabled() && FBounds.Contains(P)); }

// A click needs the press to have begun on this view info and the left button to be released
// inside it. Dragging off before letting go only drops the press.
void TZRLCustomButtonViewInfo::MouseUp(TMouseButton AButton, const TPoint& P) {
  if (AButton == mbLeft && IsPressed() && FBounds.Contains(P)) {
    // The click handler may destroy this object, and the weak reference is the only thing that may
    // be looked at afterwards.
    const TZRLWeak<TZRLCustomButtonViewInfo> alive = this;
    DoClick();
    if (!alive) return;
  }
  SetIsPressed(false);
}

// Space only presses; the click comes with KeyUp, which leaves time to cancel with Escape or by
// moving the focus away.
void TZRLCustomButtonViewInfo::KeyDown(uint16_t& AKey, TShiftState) {
  if (AKey == VK_SPACE && IsEnabled()) SetIsPressed(true);
}

void TZRLCustomButtonViewInfo::KeyUp(uint16_t& AKey, TShiftState) {
  if (AKey == VK_ESCAPE) {
    SetIsPressed(false);
  } else if (AKey == VK_SPACE && IsPressed()) {
    // Same guard as in MouseUp: the press is cleared only if the handler has left this object
    // alive.
    const TZRLWeak<TZRLCustomButtonViewInfo> alive = this;
    DoClick();
    if (alive) SetIsPressed(false);
  }
}

// Takes a matching accelerator by moving the focus to the owner and then clicking. The result is
// true for every match, even if the focus was refused and no click followed, so the character is
// not offered further.
bool TZRLCustomButtonViewInfo::DialogChar(char16_t AChar) {
  if (!IsEnabled() || !IsAccel(AChar)) return false;
  // Moving the focus runs exit and enter handlers, which may free this object or send the focus
  // elsewhere.
  const TZRLWeak<TZRLCustomButtonViewInfo> alive = this;
  if (const IRef<IZRLFocusableControl> focusable = Supports<IZRLFocusableControl>(FOwner);
      focusable && focusable->CanFocus())
    focusable->SetFocus();
  // The focus flag is set by the control's FocusChanged, so this tests whether the focus really
  // arrived.
  if (alive && IsFocused()) DoClick();
  return true;
}

// ==== TZRLButtonViewInfo ====

int32_t TZRLButtonViewInfo::Scaled(int32_t AValue) const { return ScaleFactor()->Apply(AValue); }

// Hands out the content area in turn: the arrow takes the right end, the image the left, and the
// text what remains. Each helper shrinks the rectangle it is given, so the order matters.
void TZRLButtonViewInfo::Calculate(const TRect& R) {
  FBounds = R;
  FButtonRect = R;
  TRect content = zrRectContent(R, Style()->ContentOffsets());
  // The focus rectangle is taken before the content shrinks by one pixel, which keeps the content
  // clear of the dotted frame.
  FFocusRect = content;
  content = zrRectInflate(content, -1, -1);
  // Cleared first, because DrawContent takes an empty rectangle to mean that there is no such
  // element.
  FArrowRect = TRect();
  FImageRect = TRect();
  if (FHasArrow) CalculateArrowRect(content);
  if (FPart != abpDropDownArrow && HasImage()) CalculateImageRect(content);
  CalculateTextRect(content);
}

// As a separate part the arrow fills the area. Otherwise it is set in from the right: with a
// scaled gap of 2, an arrow width of 5 and a right edge of 100, it covers 93 to 98 and leaves the
// rest ending at 91.
void TZRLButtonViewInfo::CalculateArrowRect(TRect& R) {
  if (FPart == abpDropDownArrow) {
    FArrowRect = R;
  } else {
    const int32_t right = R.Right - Scaled(kGap);
    FArrowRect = TRect(right - Scaled(kArrowWidth), R.Top, right, R.Bottom);
  }
  // For the arrow part this puts the right edge left of the left one, so the text rectangle comes
  // out empty and no caption is drawn.
  R.Right = FArrowRect.Left - Scaled(kGap);
}

void TZRLButtonViewInfo::CalculateImageRect(TRect& R) {
  const TSize size = ImageSize();
  // Centred both ways at first; the shift below changes only the horizontal place, so the image
  // stays centred in height.
  FImageRect = zrRectCenter(R, size.cx, size.cy);
  // Beside a caption the image keeps to the left.
  if (!Caption().empty()) FImageRect = zrRectOffset(FImageRect, R.Left - FImageRect.Left, 0);
  R.Left = FImageRect.Right + Scaled(kGap);
}

void TZRLButtonViewInfo::CalculateTextRect(TRect& R) {
  FTextRect = TRect(R.Left + Scaled(1), R.Top, R.Right - Scaled(1), R.Bottom);
}

// Gives null both when the owner has no glyph support and when the owner reports no glyph; callers
// then turn to the image list.
TZRLGlyph* TZRLButtonViewInfo::GetGlyph() {
  const IRef<IZRLGlyph> glyph = Supports<IZRLGlyph>(Owner());
  return glyph ? glyph->GetGlyph() : nullptr;
}

TCustomImageList* TZRLButtonViewInfo::GetImages() { return Owner()->GetImages(); }

// A glyph takes precedence over the image list. ImageSize and DrawContent follow the same
// precedence, and a change here has to be made there too. A negative index means no image.
bool TZRLButtonViewInfo::HasImage() { return GetGlyph() || (GetImages() && FImageIndex >= 0); }

TSize TZRLButtonViewInfo::ImageSize() {
  if (TZRLGlyph* glyph = GetGlyph()) return glyph->FrameSize();
  return zrGetImageListSize(GetImages(), ScaleFactor());
}

void TZRLButtonViewInfo::SetHasArrow(bool AValue) {
  if (FHasArrow == AValue) return;
  // The value is stored before the refresh because TZRLButton::Calculate calls this setter during
  // layout: should the refresh lay out again, the nested call finds the value unchanged and stops.
  FHasArrow = AValue;
  FullRefresh();
}

void TZRLButtonViewInfo::SetImageIndex(int32_t AValue) {
  if (FImageIndex == AValue) return;
  FImageIndex = AValue;
  // Only repaints. The control's own SetImageIndex asks for a new layout when an image list is
  // set.
  Invalidate();
}

void TZRLButtonViewInfo::SetPart(TZRLButtonPart AValue) {
  if (FPart == AValue) return;
  FPart = AValue;
  Invalidate();
}

// Compares a character with a key code, which works because VK_RETURN is 13, the carriage return
// character. Without the default or focus flag, Enter goes on to the ordinary caption test.
bool TZRLButtonViewInfo::IsAccel(char16_t AChar) {
  // Enter belongs to the default button, or to the focused one.
  if (AChar == VK_RETURN && (IsDefault() || IsFocused())) return true;
  return TZRLCustomButtonViewInfo::IsAccel(AChar);
}

// The passed rectangle is not needed, since the face always covers FButtonRect. The state picks
// the frame within the part's group of five.
void TZRLButtonViewInfo::DrawBackground(TCanvas* ACanvas, const TRect&) {
  Style()->Draw(ACanvas->Handle(), FButtonRect, State(), FPart);
}

void TZRLButtonViewInfo::DrawContent(TCanvas* ACanvas) {
  HDC dc = ACanvas->Handle();
  if (!Caption().empty() && !FTextRect.IsEmpty())
    zrDrawText(dc, Caption(), FTextRect, AlignmentFlags(FAlignment) | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  if (FHasArrow && !FArrowRect.IsEmpty())
    zrDrawDropDownArrow(dc, FArrowRect, GetTextColor(), ScaleFactor()->Apply(TPoint(kArrowWidth, kArrowHeight)));
  // The image comes last, so leaving here skips nothing else.
  if (FImageRect.IsEmpty()) return;
  if (TZRLGlyph* glyph = GetGlyph())
    glyph->Draw(dc, FImageRect, IsEnabled(), 255);
  else if (TCustomImageList* images = GetImages())
    zrDrawImage(ACanvas, FImageRect, images, FImageIndex, IsEnabled());
}

// ==== TZRLCheckBoxViewInfo ====

TZRLCheckBoxViewInfo::TZRLCheckBoxViewInfo(IZRLButtonOwner* AOwner) : TZRLCustomButtonViewInfo(AOwner) {
  // The base view info works for centred captions as well; a check box starts with its caption
  // beside the mark.
  FAlignment = taLeftJustify;
}

// The cast is not checked at run time: an owner of this view info must supply a style of the check
// box family from CreateStyle.
TZRLStyleCheckBox* TZRLCheckBoxViewInfo::Style() const {
  return static_cast<TZRLStyleCheckBox*>(TZRLCustomButtonViewInfo::Style());
}

// DT_VCENTER takes effect only together with DT_SINGLELINE, so wrapped text uses neither. The same
// flags serve measuring and drawing, which keeps the measured size true.
uint32_t TZRLCheckBoxViewInfo::TextFlags() const {
  return DT_NOPREFIX | DT_END_ELLIPSIS | (FWordWrap ? DT_WORDBREAK : DT_VCENTER | DT_SINGLELINE);
}

// The part right of the mark. With a mark 13 wide and a scaled indent of 6, the area starts at 13
// + 6 - 2 = 17. The two pixels taken off leave the focus frame, which reaches 2 beyond the text,
// within the indent.
TRect TZRLCheckBoxViewInfo::TextArea(const TRect& R) const {
  if (!FShowCheckMark) return R;
  const int32_t indent = ScaleFactor()->Apply(kTextIndent) - 2;
  return TRect(R.Left + TextureSize().cx + indent, R.Top, R.Right, R.Bottom);
}

// The mark must be placed before the text, as an empty caption puts the focus frame on the mark,
// and the text must be measured before it is placed. The line gets a fresh text area of its own.
void TZRLCheckBoxViewInfo::Calculate(const TRect& R) {
  FBounds = R;
  TRect r = R;
  CalculateCheckMarkRect(r);
  r = TextArea(R);
  CalculateTextSize(r, FTextSize);
  CalculateTextRect(r);
  r = TextArea(R);
  CalculateLineRect(r);
}

// Wrapped text keeps the mark beside its first line; otherwise the mark is centred. In a height of
// 20, a mark 13 high starts 3 down. Without a mark the rectangle stays empty, which also stops
// DrawBackground.
void TZRLCheckBoxViewInfo::CalculateCheckMarkRect(TRect& R) {
  FButtonRect = TRect();
  if (!FShowCheckMark) return;
  const TSize size = TextureSize();
  const int32_t top = FWordWrap ? R.Top + 1 : R.Top + (R.Height() - size.cy) / 2;
  FButtonRect = TRect(R.Left, top, R.Left + size.cx, top + size.cy);
}

void TZRLCheckBoxViewInfo::CalculateTextSize(TRect& R, TSize& ASize) {
  TRect area = R;
  // Keeps 2 pixels at the sides and 1 above and below free for the focus frame, which is used only
  // when there is a mark.
  if (FShowCheckMark) area = TRect(area.Left + 2, area.Top + 1, area.Right - 2, area.Bottom - 1);
  ASize = TSize();
  zrCalcTextSize(Font(), Caption(), TextFlags(), std::max(area.Width(), 0), ASize);
  // An empty caption measures 0 high, so one line of text is used instead and the box does not
  // collapse.
  if (FWordWrap || ASize.cy == 0) ASize.cy = std::max(ASize.cy, zrTextHeight(Font()));
}

void TZRLCheckBoxViewInfo::CalculateTextRect(TRect& R) {
  // Text wider than the area is cut to it and then gets the ellipsis when drawn.
  const int32_t width = std::min(FTextSize.cx, std::max(R.Width(), 0));
  int32_t left = R.Left;
  if (FAlignment == taRightJustify)
    left = R.Right - width;
  else if (FAlignment == taCenter)
    left = R.Left + (R.Width() - width) / 2;
  // Sits one pixel above the true centre: text 13 high in a height of 20 starts at 7 / 2 - 1 = 2.
  const int32_t top = R.Top + (R.Height() - FTextSize.cy) / 2 - 1;
  FTextRect = TRect(left, top, left + width, top + FTextSize.cy);
  // With no text to frame, the focus goes inside the mark, or around the whole bounds when there
  // is no mark either. With text but no mark there is no focus frame at all.
  if (FTextRect.IsEmpty() || Caption().empty()) {
    const TRect mark = zrRectInflate(FButtonRect, -2, -2);
    FFocusRect = mark.IsEmpty() ? FBounds : mark;
  } else if (FShowCheckMark) {
    FFocusRect = zrRectInflate(FTextRect, 2, 1);
  } else {
    FFocusRect = TRect();
  }
}

void TZRLCheckBoxViewInfo::CalculateLineRect(TRect& R) {
  FLineRect = TRect();
  if (!FShowLine) return;
  // An odd height is rounded up to even so that the two-pixel line has a definite middle: 17
  // becomes 18 and the line covers 8 to 10.
  const int32_t height = R.Height() + (R.Height() & 1);
  const int32_t top = R.Top + (height - 2) / 2;
  FLineRect = TRect(R.Left, top, R.Right, top + 2);
}

// Without AComputeWidth the given width stays and only the height is found, which is what wrapped
// text needs. Otherwise the text is measured against the wide kAutoSizeWidth.
void TZRLCheckBoxViewInfo::CalculateAutoSize(int32_t& AWidth, int32_t& AHeight, bool AComputeWidth) {
  const TSize mark = FShowCheckMark ? TextureSize() : TSize();
  TRect area(0, 0, AComputeWidth ? kAutoSizeWidth : AWidth, AHeight);
  area = TextArea(area);
  TSize text;
  CalculateTextSize(area, text);
  // The 2 added gives back the pixel above and the pixel below that CalculateTextSize sets aside.
  AHeight = std::max(text.cy + 2, mark.cy);
  if (!AComputeWidth) return;
  AWidth = text.cx + mark.cx;
  // Matches TextArea and CalculateTextSize. Text 50 wide, a mark of 13 and a scaled indent of 6
  // give 50 + 13 + 2 + 6 = 71; the text area then starts at 17 and is 54 wide, and less 2 on each
  // side that is exactly 50.
  if (text.cx > 0 && FShowCheckMark) AWidth += 2 + ScaleFactor()->Apply(kTextIndent);
}

void TZRLCheckBoxViewInfo::SetCheckState(TCheckBoxState AValue) {
  if (FCheckState == AValue) return;
  FCheckState = AValue;
  // The mark has the same size in every check state, so no new layout is needed.
  Invalidate();
}

void TZRLCheckBoxViewInfo::SetShowCheckMark(bool AValue) {
  if (FShowCheckMark == AValue) return;
  FShowCheckMark = AValue;
  FullRefresh();
}

void TZRLCheckBoxViewInfo::SetShowLine(bool AValue) {
  if (FShowLine == AValue) return;
  FShowLine = AValue;
  // Line and word wrap exclude each other. The other field is cleared directly, not through its
  // setter, so there is a single refresh.
  if (AValue) FWordWrap = false;
  FullRefresh();
}

void TZRLCheckBoxViewInfo::SetWordWrap(bool AValue) {
  if (FWordWrap == AValue) return;
  FWordWrap = AValue;
  if (AValue) FShowLine = false;
  FullRefresh();
}

void TZRLCheckBoxViewInfo::DrawBackground(TCanvas* ACanvas, const TRect&) {
  // Only the mark is background here; the area behind the text is left to the control. The check
  // state selects the group of five frames.
  if (!FButtonRect.IsEmpty()) Style()->Draw(ACanvas->Handle(), FButtonRect, State(), FCheckState);
}

void TZRLCheckBoxViewInfo::DrawContent(TCanvas* ACanvas) {
  HDC dc = ACanvas->Handle();
  if (!Caption().empty() && !FTextRect.IsEmpty())
    zrDrawText(dc, Caption(), FTextRect, AlignmentFlags(FAlignment) | TextFlags());
  if (FShowLine && !FLineRect.IsEmpty())
    zrDrawSeparatorLine(dc, FLineRect, FTextRect, Style()->ColorLine1()->GetValue(), Style()->ColorLine2()->GetValue());
}

// ==== TZRLCustomButton ====

void TZRLCustomButton::PublishProperties(TClassPublisher<TZRLCustomButton>& P) {
  using C = TZRLCustomButton;
  P.Property(u"Alignment", &C::Alignment, &C::SetAlignment).Default(taCenter);
  P.Property(u"FocusOnClick", &C::FocusOnClick, &C::SetFocusOnClick).Default(true);
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"ShowCaption", &C::ShowCaption, &C::SetShowCaption).Default(true);
  P.Property(u"Style", &C::Style, &C::SetStyle);
}

TZRLCustomButton::TZRLCustomButton(TComponent* AOwner) : TZRLCustomControl(AOwner) {
  SetFocusOnClick(true);
  SetDoubleBuffered(true);
  SetTabStop(true);
  // Clicks come from the view info alone.
  SetControlStyle(ControlStyle() - csClickEvents - csDoubleClicks);
}

TZRLCustomButton::~TZRLCustomButton() = default;

void TZRLCustomButton::AfterConstruction() {
  // Done here and not in the constructor because a virtual call made from a C++ constructor would
  // not reach the derived CreateStyle and CreateViewInfo.
  FStyle = CreateStyle();
  FViewInfo = CreateViewInfo();
  FViewInfo->OnClick = MethodOf<&TZRLCustomButton::ViewInfoClick>(this);
  TZRLCustomControl::AfterConstruction();
}

// Goes through EnumViewInfos so that a fade on any further view info, such as the drop-down part,
// is ended too while the view infos still exist.
void TZRLCustomButton::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { EnumViewInfos([](TZRLCustomButtonViewInfo* AViewInfo) { AViewInfo->EndAnimations(); }); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLStyleButton> TZRLCustomButton::CreateStyle() { return MakeOwned<TZRLStyleButton>(this); }

TOwned<TZRLCustomButtonViewInfo> TZRLCustomButton::CreateViewInfo() {
  return MakeOwned<TZRLCustomButtonViewInfo>(this);
}

// The one place that lists the view infos. A control with more than one overrides this, and mouse,
// enabling and teardown then cover them all.
void TZRLCustomButton::EnumViewInfos(const std::function<void(TZRLCustomButtonViewInfo*)>& AProc) {
  AProc(FViewInfo.get());
}

bool TZRLCustomButton::EachViewInfo(const std::function<void(TZRLCustomButtonViewInfo*)>& AProc) {
  // A click may free the control: a view info after it is not asked.
  const TZRLWeak<TZRLCustomButton> alive = this;
  EnumViewInfos([&](TZRLCustomButtonViewInfo* AViewInfo) {
    if (alive) AProc(AViewInfo);
  });
  // False tells the caller that the control is gone and must not be touched.
  return static_cast<bool>(alive);
}

void TZRLCustomButton::ViewInfoClick(TObject*) { Click(); }

void TZRLCustomButton::Calculate(const TRect& R) {
  // Layout can be asked for before AfterConstruction has made the view info.
  if (FViewInfo) FViewInfo->Calculate(R);
}

void TZRLCustomButton::BoundsChanged() { Calculate(ClientRect()); }

TZRLBackgroundStyle TZRLCustomButton::GetBackgroundStyle() {
  // A texture with alpha lets the parent show through, so the control must count as transparent
  // even if its own property says otherwise.
  if (Transparent() || (FViewInfo && FViewInfo->Transparent())) return bsTransparent;
  return bsOpaque;
}

TControlCursor TZRLCustomButton::GetCursor(const TPoint& P) {
  // A cursor set explicitly on the control wins over the hand.
  if (Cursor() == crDefault && ShowsHandCursor()) return crHandPoint;
  return TZRLCustomControl::GetCursor(P);
}

void TZRLCustomButton::SetShowCaption(bool AValue) {
  if (FShowCaption == AValue) return;
  FShowCaption = AValue;
  UpdateCaption();
}

void TZRLCustomButton::UpdateCaption() {
  // Hiding the caption empties only the view info's copy. The control keeps its Caption, which
  // WndProc can then offer as the hint.
  if (FViewInfo) FViewInfo->SetCaption(FShowCaption ? Caption() : UnicodeString());
}

void TZRLCustomButton::FocusChanged() {
  if (IsDesigning()) return;
  // Losing the focus here also drops a press that is under way, by way of SetFlag.
  FViewInfo->SetIsFocused(Focused());
  Invalidate();
}

void TZRLCustomButton::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TZRLCustomControl::KeyDown(AKey, AShift);
  // The inherited call runs the key handlers first; one that sets the key to 0 has used it up, and
  // the view info does not see it.
  if (AKey != 0) FViewInfo->KeyDown(AKey, AShift);
}

void TZRLCustomButton::KeyUp(uint16_t& AKey, TShiftState AShift) {
  TZRLCustomControl::KeyUp(AKey, AShift);
  if (AKey != 0) FViewInfo->KeyUp(AKey, AShift);
}

void TZRLCustomButton::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  // The inherited call runs the user's handler, which may free the control, so it is checked
  // before the view infos are visited. MouseMove and MouseUp do the same.
  const TZRLWeak<TZRLCustomButton> alive = this;
  TZRLCustomControl::MouseDown(AButton, AShift, X, Y);
  if (alive) EachViewInfo([&](TZRLCustomButtonViewInfo* AViewInfo) { AViewInfo->MouseDown(AButton, TPoint(X, Y)); });
}

void TZRLCustomButton::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomButton> alive = this;
  TZRLCustomControl::MouseMove(AShift, X, Y);
  if (alive) EachViewInfo([&](TZRLCustomButtonViewInfo* AViewInfo) { AViewInfo->MouseMove(TPoint(X, Y)); });
}

void TZRLCustomButton::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomButton> alive = this;
  TZRLCustomControl::MouseUp(AButton, AShift, X, Y);
  if (alive) EachViewInfo([&](TZRLCustomButtonViewInfo* AViewInfo) { AViewInfo->MouseUp(AButton, TPoint(X, Y)); });
}

// Only asks for a repaint; the hover flag itself is set by the first MouseMove.
void TZRLCustomButton::MouseEnter() {
  TZRLCustomControl::MouseEnter();
  Invalidate();
}

void TZRLCustomButton::MouseLeave() {
  TZRLCustomControl::MouseLeave();
  // The point -1,-1 lies outside bounds that start at 0 or beyond, so every view info drops its
  // hover flag.
  EachViewInfo([](TZRLCustomButtonViewInfo* AViewInfo) { AViewInfo->MouseMove(TPoint(-1, -1)); });
}

void TZRLCustomButton::Paint() { FViewInfo->Draw(Canvas()); }

// The first switch can stop a message before the inherited handling. The second reacts after it,
// when Caption and Enabled already have their new values.
void TZRLCustomButton::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case CM_DIALOGCHAR:
      if (FViewInfo->DialogChar(static_cast<char16_t>(AMessage.WParam))) {
        AMessage.Result = 1;
        return;
      }
      break;
    case CM_HINTSHOW:
      // No hint over a button held down.
      if (FViewInfo->State() == absPressed) {
        AMessage.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TZRLCustomControl::WndProc(AMessage);
  switch (AMessage.Msg) {
    case CM_TEXTCHANGED:
      UpdateCaption();
      break;
    case CM_ENABLEDCHANGED:
      EachViewInfo([this](TZRLCustomButtonViewInfo* AViewInfo) { AViewInfo->SetIsEnabled(Enabled()); });
      break;
    case CM_HINTSHOW:
      // With the caption hidden and no hint of its own, the control shows the caption as its hint.
      if (auto* info = reinterpret_cast<THintInfo*>(AMessage.LParam); info && !FShowCaption && Hint().empty())
        info->HintStr = Caption();
      break;
    default:
      break;
  }
}

// ==== TZRLSimpleButton ====

void TZRLSimpleButton::PublishProperties(TClassPublisher<TZRLSimpleButton>& P) {
  using C = TZRLSimpleButton;
  P.Property(u"Default", &C::Default, &C::SetDefault).Default(false);
  P.Property(u"Down", &C::Down, &C::SetDown).Default(false);
  P.Property(u"Glyph", &C::Glyph, &C::SetGlyph).Stored(&C::IsGlyphStored);
  P.Property(u"ImageIndex", &C::ImageIndex, &C::SetImageIndex).Default(-1);
  P.Property(u"Images", &C::Images, &C::SetImages);
  P.Property(u"ModalResult", &C::ModalResult, &C::SetModalResult).Default(0);
}

TZRLSimpleButton::TZRLSimpleButton(TComponent* AOwner) : TZRLCustomButton(AOwner) {
  FGlyph = MakeOwned<TZRLGlyph>(this);
  FImageChangeLink = MakeOwned<TChangeLink>();
  // Changes inside the image list arrive through this link and lead to a refresh.
  FImageChangeLink->OnChange = MethodOf<&TZRLSimpleButton::ImageListChange>(this);
}

TZRLSimpleButton::~TZRLSimpleButton() = default;

void TZRLSimpleButton::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] {
    if (TZRLDefaultButtonsController* controller = zrDefaultButtonsController()) {
      // The focus is given up first, so that the remaining default buttons get their look back,
      // and only then is this button taken off the list. The controller may already be gone at
      // shutdown.
      if (controller->FocusedButton() == this) controller->SetFocusedButton(nullptr);
      controller->Unregister(this);
    }
  });
  errors.Run([this] { SetImages(nullptr); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLCustomButtonViewInfo> TZRLSimpleButton::CreateViewInfo() { return MakeOwned<TZRLButtonViewInfo>(this); }

// An empty glyph is reported as none, so the view info falls back to the image list.
TZRLGlyph* TZRLSimpleButton::GetGlyph() { return FGlyph && !FGlyph->Empty() ? FGlyph.get() : nullptr; }

// Runs the handlers and then closes a modal form by setting its result. The result is read after
// the handlers, so one of them may still change it or set it to mrNone to keep the form open.
void TZRLSimpleButton::Click() {
  if (!Enabled()) return;
  const TZRLWeak<TZRLSimpleButton> alive = this;
  PerformClick();
  if (!alive || FModalResult == mrNone) return;
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
}

// The overridable core of a click; TZRLButton replaces it to open menus while the checks in Click
// stay in force.
void TZRLSimpleButton::PerformClick() { TControl::Click(); }

void TZRLSimpleButton::SetDefault(bool AValue) {
  if (FDefault == AValue) return;
  FDefault = AValue;
  if (TZRLDefaultButtonsController* controller = zrDefaultButtonsController()) {
    // Registering makes the controller set the default flag as the focus requires, so it is not
    // set here.
    if (AValue)
      controller->Register(this);
    else
      controller->Unregister(this);
  }
  // An unregistered button is no longer reached by the controller's update, so its flag is cleared
  // by hand.
  if (!AValue) ViewInfo()->SetIsDefault(false);
}

void TZRLSimpleButton::FocusChanged() {
  TZRLCustomButton::FocusChanged();
  if (IsDesigning()) return;
  TZRLDefaultButtonsController* controller = zrDefaultButtonsController();
  if (!controller) return;
  if (Focused())
    controller->SetFocusedButton(this);
  else if (controller->FocusedButton() == this)
    controller->SetFocusedButton(nullptr);
}

void TZRLSimpleButton::SetImageIndex(int32_t AValue) {
  if (FImageIndex == AValue) return;
  FImageIndex = AValue;
  ViewInfo()->SetImageIndex(AValue);
  // Without an image list the index changes nothing in the layout.
  if (FImages) FullRefresh();
}

void TZRLSimpleButton::SetImages(TCustomImageList* AValue) {
  zrSetImageList(AValue, FImages, FImageChangeLink.get(), this);
}

void TZRLSimpleButton::ImageListChange(TObject*) {
  // Detaching the list during destruction may report a change, and a refresh is no longer wanted
  // then.
  if (!IsDestroying()) FullRefresh();
}

void TZRLSimpleButton::Notification(TComponent* AComponent, TOperation AOperation) {
  TZRLCustomButton::Notification(AComponent, AOperation);
  // The image list is being destroyed, so the reference is dropped before it dangles.
  if (AOperation == opRemove && AComponent && AComponent == FImages) SetImages(nullptr);
}

void TZRLSimpleButton::SetTargetDPI(int32_t AValue) {
  TZRLCustomButton::SetTargetDPI(AValue);
  FGlyph->SetTargetDPI(AValue);
}

// ==== TZRLButton ====

void TZRLButton::PublishProperties(TClassPublisher<TZRLButton>& P) {
  using C = TZRLButton;
  P.Property(u"DropDownMenu", &C::DropDownMenu, &C::SetDropDownMenu);
  P.Property(u"Kind", &C::Kind, &C::SetKind).Default(sbkNormal);
  P.Event<TNotifyEvent>(u"OnDropDownClick");
}

TZRLButton::TZRLButton(TComponent* AOwner) : TZRLSimpleButton(AOwner) {}

TZRLButton::~TZRLButton() = default;

void TZRLButton::AfterConstruction() {
  TZRLSimpleButton::AfterConstruction();
  // Made after the inherited call, so layout and painting run before this point without a
  // drop-down part and test for it.
  FDropDownViewInfo = MakeOwned<TZRLButtonViewInfo>(this);
  FDropDownViewInfo->OnClick = MethodOf<&TZRLButton::DropDownClick>(this);
  // The enabled state is copied once here; later changes arrive through CM_ENABLEDCHANGED.
  FDropDownViewInfo->SetIsEnabled(Enabled());
  FDropDownViewInfo->SetPart(abpDropDownArrow);
  FDropDownViewInfo->SetHasArrow(true);
}

void TZRLButton::EnumViewInfos(const std::function<void(TZRLCustomButtonViewInfo*)>& AProc) {
  if (FDropDownViewInfo) AProc(FDropDownViewInfo.get());
  TZRLSimpleButton::EnumViewInfos(AProc);
}

void TZRLButton::Calculate(const TRect& R) {
  TRect main = R;
  TRect dropDown;
  // Only this kind has a separate arrow part, as wide as a texture frame. A button 100 wide with
  // frames of 15 gives 85 to 100 to the arrow and 0 to 85 to the main part. For other kinds the
  // arrow part gets an empty rectangle, so it is neither drawn nor hit.
  if (FKind == sbkDropDownButton) {
    dropDown = TRect(R.Right - Style()->Texture()->FrameWidth(), R.Top, R.Right, R.Bottom);
    main.Right = dropDown.Left;
  }
  if (FDropDownViewInfo) FDropDownViewInfo->Calculate(dropDown);
  TZRLButtonViewInfo* viewInfo = ViewInfo();
  if (!viewInfo) return;
  // Image, arrow and part are set before the layout because the view info's Calculate reads all
  // three.
  viewInfo->SetImageIndex(ImageIndex());
  viewInfo->SetHasArrow(FKind == sbkDropDown);
  viewInfo->SetPart(FKind == sbkDropDownButton ? abpDropDown : abpButton);
  viewInfo->Calculate(main);
}

void TZRLButton::Paint() {
  TZRLSimpleButton::Paint();
  if (FDropDownViewInfo) FDropDownViewInfo->Draw(Canvas());
}

void TZRLButton::SetKind(TZRLButtonKind AValue) {
  if (FKind == AValue) return;
  FKind = AValue;
  UpdateBackgroundStyle();
  FullRefresh();
}

void TZRLButton::SetDropDownMenu(TPopupMenu* AValue) {
  if (FDropDownMenu == AValue) return;
  // The old menu's notification is cancelled and the new one's requested, so that Notification can
  // clear the field when the menu is destroyed.
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = AValue;
  if (FDropDownMenu) FDropDownMenu->FreeNotification(this);
}

void TZRLButton::Notification(TComponent* AComponent, TOperation AOperation) {
  TZRLSimpleButton::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent && AComponent == FDropDownMenu) FDropDownMenu = nullptr;
}

void TZRLButton::ShowDropDownMenu() {
  if (!FDropDownMenu) return;
  FDropDownMenu->SetPopupComponent(this);
  // A menu with its own popup support gets the button's screen rectangle and chooses the place
  // itself. Others open one pixel below the button's lower left corner.
  if (const IRef<IZRLPopup> popup = Supports<IZRLPopup>(FDropDownMenu)) {
    const TPoint origin = ClientToScreen(TPoint(0, 0));
    popup->PopupUnderControl(TRect(origin.X, origin.Y, origin.X + Width(), origin.Y + Height()));
    return;
  }
  const TPoint at = ClientToScreen(TPoint(0, Height() + 1));
  FDropDownMenu->Popup(at.X, at.Y);
}

// A handler, an action or a modal result makes this an ordinary click. Otherwise the split kind
// runs the menu's default item, and failing that the menu opens.
void TZRLButton::PerformClick() {
  if (OnClick.Assigned() || Action() || ModalResult() != mrNone) {
    TZRLSimpleButton::PerformClick();
    return;
  }
  if (FKind == sbkDropDownButton && FDropDownMenu) {
    if (TMenuItem* item = zrMenuFindDefaultItem(FDropDownMenu->Items())) {
      item->Click();
      return;
    }
  }
  ShowDropDownMenu();
}

void TZRLButton::DropDownClick(TObject*) {
  if (OnDropDownClick.Assigned())
    OnDropDownClick(this);
  else
    ShowDropDownMenu();
}

void TZRLButton::WndProc(TMessage& AMessage) {
  // Claims the drop-down key before the form can use it for navigation, so that it gets through to
  // KeyUp.
  if (AMessage.Msg == CM_WANTSPECIALKEY && FKind == sbkDropDownButton &&
      zrIsDropDownCommand(static_cast<uint16_t>(AMessage.WParam), KeyDataToShiftState(AMessage.LParam))) {
    AMessage.Result = 1;
    return;
  }
  TZRLSimpleButton::WndProc(AMessage);
}

void TZRLButton::KeyUp(uint16_t& AKey, TShiftState AShift) {
  if (FKind == sbkDropDownButton && zrIsDropDownCommand(AKey, AShift)) {
    // Marks the key as used up and then plays a mouse click on the middle of the arrow part, so a
    // disabled part stays silent as it would for the mouse. Bounds from 85 to 100 and 0 to 25 give
    // the point 92,12. Nothing is touched after MouseUp, as the click may free the control.
    AKey = 0;
    const TRect& r = FDropDownViewInfo->Bounds();
    const TPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    FDropDownViewInfo->MouseDown(mbLeft, centre);
    FDropDownViewInfo->MouseUp(mbLeft, centre);
    return;
  }
  TZRLSimpleButton::KeyUp(AKey, AShift);
}

// ==== TZRLCheckBoxSubControlOptions ====

TZRLCheckBoxSubControlOptions::TZRLCheckBoxSubControlOptions(TZRLCustomCheckBox* AOwner)
    : TZRLSubControlOptions(AOwner), FBox(AOwner) {}

void TZRLCheckBoxSubControlOptions::AlignControl(TRect& R) {
  if (Position() != mBottom || !FBox->ShowCheckMark()) {
    TZRLSubControlOptions::AlignControl(R);
    return;
  }
  // Below the box the sub-control lines up with the caption, not the mark. Only the new bottom is
  // copied back, so the caller's left edge keeps the full width for the box itself.
  TRect indented = R;
  indented.Left += zrWidthWithIndent(TRect(0, 0, FBox->ViewInfo()->TextureSize().cx, 0), FBox->GetScaleFactor());
  TZRLSubControlOptions::AlignControl(indented);
  R.Bottom = indented.Bottom;
}

void TZRLCheckBoxSubControlOptions::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  Apply();
}

void TZRLCheckBoxSubControlOptions::Apply() {
  // The comparison also ends the loop: the CM_ENABLEDCHANGED raised by this SetEnabled comes back
  // through ControlMessage, finds the values equal and stops.
  if (TWinControl* control = Control(); control && control->Enabled() != FEnabled) control->SetEnabled(FEnabled);
}

void TZRLCheckBoxSubControlOptions::Changed() {
  Apply();
  TZRLSubControlOptions::Changed();
}

void TZRLCheckBoxSubControlOptions::ControlMessage(TControl* AControl, TMessage& AMessage, bool& AHandled) {
  TZRLSubControlOptions::ControlMessage(AControl, AMessage, AHandled);
  // Code that enables or disables the sub-control is overruled by the box, before the sub-control
  // hears of the change.
  if (AMessage.Msg == CM_ENABLEDCHANGED) Apply();
}

// ==== TZRLCustomCheckBox ====

void TZRLCustomCheckBox::PublishProperties(TClassPublisher<TZRLCustomCheckBox>& P) {
  using C = TZRLCustomCheckBox;
  P.Property(u"AllowGrayed", &C::AllowGrayed, &C::SetAllowGrayed).Default(false);
  P.Property(u"ShowCheckMark", &C::ShowCheckMark, &C::SetShowCheckMark).Default(true);
  P.Property(u"ShowLine", &C::ShowLine, &C::SetShowLine).Default(false);
  P.Property(u"WordWrap", &C::WordWrap, &C::SetWordWrap).Default(false);
}

TZRLCustomCheckBox::TZRLCustomCheckBox(TComponent* AOwner) : TZRLCustomButton(AOwner) {}

TZRLCustomCheckBox::~TZRLCustomCheckBox() = default;

void TZRLCustomCheckBox::AfterConstruction() {
  // Made before the inherited call because layout may run in there and consults the sub-control.
  FSubControl = CreateSubControlOptions();
  TZRLCustomButton::AfterConstruction();
  // Comes last because CanAutoSize needs the view info.
  SetAutoSize(true);
}

void TZRLCustomCheckBox::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FSubControl.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLCheckBoxSubControlOptions> TZRLCustomCheckBox::CreateSubControlOptions() {
  return MakeOwned<TZRLCheckBoxSubControlOptions>(this);
}

TOwned<TZRLStyleButton> TZRLCustomCheckBox::CreateStyle() { return MakeOwned<TZRLStyleCheckBox>(this); }

TOwned<TZRLCustomButtonViewInfo> TZRLCustomCheckBox::CreateViewInfo() {
  return MakeOwned<TZRLCheckBoxViewInfo>(this);
}

TOwned<TControlActionLink> TZRLCustomCheckBox::CreateActionLink() {
  return MakeOwned<TZRLCheckBoxActionLink>(this);
}

void TZRLCustomCheckBox::Calculate(const TRect& R) {
  TZRLCheckBoxViewInfo* viewInfo = ViewInfo();
  if (!viewInfo) return;
  // Without a mark the box is only a caption or a line, so it takes no focus.
  SetTabStop(viewInfo->ShowCheckMark());
  SetFocusOnClick(viewInfo->ShowCheckMark());
  TRect r = R;
  // The sub-control takes its share of the rectangle first and the box is laid out in the rest.
  if (FSubControl) FSubControl->AlignControl(r);
  viewInfo->Calculate(r);
}

bool TZRLCustomCheckBox::CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) {
  TZRLCheckBoxViewInfo* viewInfo = ViewInfo();
  if (!viewInfo) return false;
  // A width of its own makes sense only where the alignment does not dictate it. Wrapped text and
  // the line both fit themselves to the width they are given.
  const bool computeWidth =
      (Align() == alNone || Align() == alLeft || Align() == alRight) && !viewInfo->WordWrap() && !viewInfo->ShowLine();
  // The sub-control's share is taken off before measuring and added again afterwards; the two
  // calls belong together.
  if (FSubControl) FSubControl->ReduceClientRect(ANewWidth, ANewHeight);
  viewInfo->CalculateAutoSize(ANewWidth, ANewHeight, computeWidth);
  if (FSubControl) FSubControl->AdjustSize(ANewWidth, ANewHeight);
  return true;
}

// Changes the mark and the sub-control but raises no click.
void TZRLCustomCheckBox::SetState(TCheckBoxState AValue) {
  ViewInfo()->SetCheckState(AValue);
  UpdateSubControl();
}

void TZRLCustomCheckBox::UpdateSubControl() {
  // The sub-control is usable only while the box is both enabled and checked; a change to either
  // must lead here.
  if (FSubControl && ViewInfo()) FSubControl->SetEnabled(Enabled() && Checked());
}

void TZRLCustomCheckBox::ToggleState() {
  if (!FAllowGrayed) {
    SetChecked(!Checked());
    return;
  }
  // With the grayed state allowed, the cycle is unchecked, checked, grayed and back to unchecked.
  switch (State()) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(cbGrayed); break;
    default: SetState(cbUnchecked); break;
  }
}

void TZRLCustomCheckBox::ChangeState(TCheckBoxState AState) {
  SetState(AState);
  // Calls TControl::Click directly, since this class's own Click would toggle the state just set.
  TControl::Click();
}

void TZRLCustomCheckBox::Click() {
  const TZRLWeak<TZRLCustomCheckBox> alive = this;
  // Toggled before the handlers run, so that they see the new state. Toggling may itself run
  // sub-control handlers that free the box, hence the check before going on.
  if (ShowCheckMark()) ToggleState();
  if (alive) TZRLCustomButton::Click();
}

void TZRLCustomCheckBox::Loaded() {
  TZRLCustomButton::Loaded();
  // Brings the sub-control in line once the stored properties have been read, whatever their
  // order.
  UpdateSubControl();
}

void TZRLCustomCheckBox::Notification(TComponent* AComponent, TOperation AOperation) {
  TZRLCustomButton::Notification(AComponent, AOperation);
  if (AOperation == opRemove && FSubControl) FSubControl->Notification(AComponent);
}

// Only the mark, the framed text and the line react to the mouse; the rest of the control's area
// does not count as part of it.
bool TZRLCustomCheckBox::HitTest(const TPoint& P) {
  TZRLCheckBoxViewInfo* viewInfo = ViewInfo();
  return viewInfo->CheckMarkRect().Contains(P) || viewInfo->FocusRect().Contains(P) ||
         viewInfo->LineRect().Contains(P);
}

void TZRLCustomCheckBox::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case CM_HITTEST:
      // This message carries client coordinates, while WM_NCHITTEST below carries screen
      // coordinates and needs converting. The macros keep the sign, which matters on monitors left
      // of or above the main one.
      AMessage.Result = HitTest(TPoint(GET_X_LPARAM(AMessage.LParam), GET_Y_LPARAM(AMessage.LParam))) ? 1 : 0;
      return;
    case WM_NCHITTEST: {
      // Beside the text the parent takes the mouse.
      const TPoint p = ScreenToClient(TPoint(GET_X_LPARAM(AMessage.LParam), GET_Y_LPARAM(AMessage.LParam)));
      AMessage.Result = HitTest(p) ? HTCLIENT : HTTRANSPARENT;
      return;
    }
    default:
      break;
  }
  TZRLCustomButton::WndProc(AMessage);
  if (AMessage.Msg == CM_ENABLEDCHANGED) UpdateSubControl();
}

// ==== TZRLCheckBox and TZRLRadioBox ====

void TZRLCheckBox::PublishProperties(TClassPublisher<TZRLCheckBox>& P) {
  using C = TZRLCheckBox;
  // Not stored, because State already holds the value and can express grayed as well.
  P.Property(u"Checked", &C::Checked, &C::SetChecked).Stored(false);
  P.Property(u"State", &C::State, &C::SetState).Default(cbUnchecked);
  P.Property(u"SubControl", &C::SubControl, &C::SetSubControl);
}

void TZRLRadioBox::PublishProperties(TClassPublisher<TZRLRadioBox>& P) {
  using C = TZRLRadioBox;
  P.Property(u"Checked", &C::Checked, &C::SetChecked).Default(false);
  P.Property(u"GroupIndex", &C::GroupIndex, &C::SetGroupIndex).Default(0);
  P.Property(u"SubControl", &C::SubControl, &C::SetSubControl);
}

TOwned<TZRLStyleButton> TZRLRadioBox::CreateStyle() { return MakeOwned<TZRLStyleRadioBox>(this); }

void TZRLRadioBox::SetState(TCheckBoxState AValue) {
  // Only checking is accepted. A checked radio box is cleared by checking another one of its
  // group, so clicking it again changes nothing.
  if (AValue != cbChecked || State() == cbChecked) return;
  if (TWinControl* parent = Parent()) {
    // The others of the group, kept weakly: unchecking one tells its sub-control, whose handlers
    // may free a box.
    std::vector<TZRLWeak<TZRLRadioBox>> group;
    // A group is made up of radio boxes with the same parent and the same GroupIndex.
    for (int32_t i = 0; i < parent->ControlCount(); ++i)
      if (auto* other = Cast<TZRLRadioBox>(parent->Controls(i)); other && other != this && other->FGroupIndex == FGroupIndex)
        group.emplace_back(other);
    for (const TZRLWeak<TZRLRadioBox>& other : group)
      if (other) other->TZRLCustomCheckBox::SetState(cbUnchecked);
  }
  TZRLCustomCheckBox::SetState(cbChecked);
}

// ==== TZRLInplaceCheckBox ====

TOwned<TZRLInplaceCheckBox> TZRLInplaceCheckBox::CreateInplace(const TZRLInplaceInfo& AParams) {
  // Made without an owner component, so the caller's TOwned alone decides how long it lives.
  TOwned<TZRLInplaceCheckBox> box = MakeOwned<TZRLInplaceCheckBox>(nullptr);
  // Check boxes turn auto-sizing on for themselves; it has to be off before the bounds are set or
  // the cell's size would not hold.
  box->SetAutoSize(false);
  box->SetParent(AParams.Parent);
  // The left edge follows the cell's text, while top, width and height come from the whole cell.
  box->SetBounds(AParams.TextBounds.Left, AParams.Bounds.Top, AParams.Bounds.Width(), AParams.Bounds.Height());
  box->OnClick = AParams.OnApply;
  box->OnKeyDown = AParams.OnKeyDown;
  return box;
}

void TZRLInplaceCheckBox::InplaceGetValue(UnicodeString& AValue) { AValue = BoolToStr(Checked(), true); }

void TZRLInplaceCheckBox::InplaceSetValue(std::u16string_view AValue) {
  SetCaption(UnicodeString(AValue));
  // Checked only for the exact text InplaceGetValue writes for true; anything else, an empty value
  // included, unchecks the box.
  SetChecked(AValue == BoolToStr(true, true));
}

// Inside a cell the whole area takes the click, not just mark and text.
bool TZRLInplaceCheckBox::HitTest(const TPoint& P) { return ClientRect().Contains(P); }

// ==== TZRLCheckBoxActionLink ====

bool TZRLCheckBoxActionLink::IsCheckedLinked() const {
  // The link holds only while action and box agree. A box that has been set apart from its action
  // is no longer changed by it.
  const TCustomAction* action = CustomAction();
  const auto* box = Cast<TZRLCustomCheckBox>(Client());
  return action && box && action->Checked() == box->Checked();
}

void TZRLCheckBoxActionLink::SetChecked(bool AValue) {
  // The test above has already shown that the client is a check box, so the cast cannot give null.
  if (IsCheckedLinked()) Cast<TZRLCustomCheckBox>(Client())->SetChecked(AValue);
}

// ==== TZRLDefaultButtonsController ====

TZRLDefaultButtonsController::TZRLDefaultButtonsController() = default;

TZRLDefaultButtonsController::~TZRLDefaultButtonsController() = default;

void TZRLDefaultButtonsController::Register(TZRLSimpleButton* AButton) {
  // Null and repeated registrations are ignored, so a button is listed once and one Unregister is
  // enough.
  if (!AButton || FButtons.Contains(AButton)) return;
  FButtons.Add(AButton);
  Update();
}

void TZRLDefaultButtonsController::Unregister(TZRLSimpleButton* AButton) {
  // A button that was never registered changes nothing, so no update follows.
  if (FButtons.Remove(AButton) < 0) return;
  Update();
}

void TZRLDefaultButtonsController::SetFocusedButton(TZRLSimpleButton* AValue) {
  if (FFocusedButton.get() == AValue) return;
  FFocusedButton = AValue;
  Update();
}

// With no button focused, every registered one shows as default. With one focused, the registered
// buttons of the same Owner lose the default, so Enter goes to the focused one; buttons of other
// owners keep what they had.
void TZRLDefaultButtonsController::Update() {
  // A repaint or a handler may unregister or free buttons meanwhile: the walk skips them.
  FButtons.Walk([this](TZRLSimpleButton* AButton) {
    // Read again for each button, since a handler run on the way may have moved the focus.
    TZRLSimpleButton* focused = FFocusedButton.get();
    if (!focused)
      AButton->ViewInfo()->SetIsDefault(true);
    else if (AButton->Owner() == focused->Owner())
      AButton->ViewInfo()->SetIsDefault(false);
  });
}

// Null before InitializeButtons and after FinalizeButtons, so callers must test the result.
TZRLDefaultButtonsController* zrDefaultButtonsController() noexcept { return DefaultButtonsSlot().get(); }

// A second call keeps the existing controller. Buttons made default before the first call are not
// registered later on.
void InitializeButtons() {
  if (!DefaultButtonsSlot()) DefaultButtonsSlot() = MakeOwned<TZRLDefaultButtonsController>();
}

void FinalizeButtons() {
  // Emptying the slot first makes zrDefaultButtonsController return null while the controller is
  // being freed.
  TOwned<TZRLDefaultButtonsController> controller = std::move(DefaultButtonsSlot());
  controller.Free();
}
