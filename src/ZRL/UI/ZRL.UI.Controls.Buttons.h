#pragma once
// The library's skinned buttons: push buttons (with a drop-down arrow, or a drop-down part of their
// own), check boxes, radio boxes and the check box the object inspector edits in place.
//
// A button is drawn and driven by a view info: its geometry, a set of state flags (pressed, under
// the mouse, enabled, focused, down, default) and the visual state computed from them. The control
// only hands its input and painting to it, so the same view infos serve the buttons inside the
// editors and the check box in a group box's caption. Faces come from one texture per style that
// holds every state of every part: frame = state + 5 x part, or state + 5 x check state.
//
// Default buttons: buttons whose Default is set register with one controller. While one of the
// library's push buttons has the focus, the default buttons of its owner stand down; while none
// has, every default button shows as active and takes Enter.

#include <cstdint>
#include <functional>
#include <string_view>

#include "Platform/Classes/Alignment.h"
#include "Platform/Classes/CalloutList.h"
#include "Platform/Controls/Actions.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/Controls/Menus.h"
#include "Platform/Controls/StdCtrls.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Sets.h"
#include "Platform/System/TypeInfo.h"
#include "Platform/Windows/ShiftState.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/ZRL.UI.Animation.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Resources.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

// The look of every button-like part (the scroll bar's too).
enum TZRLButtonState : uint8_t { absNormal, absHover, absPressed, absDisabled, absActive };
ZRL_DECLARE_TYPE_INFO(TZRLButtonState);

enum TZRLButtonStateFlag : uint8_t { bsfPressed, bsfActive, bsfEnabled, bsfFocused, bsfDown, bsfDefault };
ZRL_DECLARE_TYPE_INFO(TZRLButtonStateFlag);
using TZRLButtonStateFlags = TSet<TZRLButtonStateFlag, 8>;

enum TZRLButtonPart : uint8_t { abpButton, abpDropDown, abpDropDownArrow };
ZRL_DECLARE_TYPE_INFO(TZRLButtonPart);

// A plain button, one with a drop-down arrow in its face, or one with a drop-down part beside it.
enum TZRLButtonKind : uint8_t { sbkNormal, sbkDropDown, sbkDropDownButton };
ZRL_DECLARE_TYPE_INFO(TZRLButtonKind);

// ---- Styles -------------------------------------------------------------------------------------

class TZRLStyleButton : public TZRLStyle {
  ZRL_CLASS(TZRLStyleButton, TZRLStyle)
  ZRL_PUBLISHED(TZRLStyleButton)

 public:
  using TZRLStyle::TZRLStyle;

  TZRLResourceColor* ColorText() { return GetColor(0); }
  TZRLResourceColor* ColorTextHover() { return GetColor(1); }
  TZRLResourceColor* ColorTextPressed() { return GetColor(2); }
  TZRLResourceColor* ColorTextDisabled() { return GetColor(3); }
  TZRLResourceTexture* Texture() { return GetTexture(0); }
  TZRLResourceColor* TextColor() { return ColorText(); }
  TZRLResourceColor* TextColorHover() { return ColorTextHover(); }
  TZRLResourceColor* TextColorPressed() { return ColorTextPressed(); }
  TZRLResourceColor* TextColorDisabled() { return ColorTextDisabled(); }
  TRect ContentOffsets() { return Texture()->ContentOffsets(); }

  // Frame AState + 5 x APart of the texture into R.
  void Draw(HDC DC, const TRect& R, TZRLButtonState AState, TZRLButtonPart APart);
  // Frame AState + 5 x ACheckState; nothing for a frame the texture does not have.
  void Draw(HDC DC, const TRect& R, TZRLButtonState AState, TCheckBoxState ACheckState);
  // The hover, pressed or disabled colour for those states, else the normal one; the normal one too
  // while the chosen colour says Default.
  TColor GetTextColor(TZRLButtonState AState);

 protected:
  // The colours, then InitializeTextures.
  void InitializeResources() override;
  virtual void InitializeTextures();

 private:
  void DrawFrame(HDC DC, const TRect& R, int32_t AFrame);
};

// Adds the two colours of a separator line beside the text.
class TZRLStyleCheckBox : public TZRLStyleButton {
  ZRL_CLASS(TZRLStyleCheckBox, TZRLStyleButton)
  ZRL_PUBLISHED(TZRLStyleCheckBox)

 public:
  using TZRLStyleButton::TZRLStyleButton;

  TZRLResourceColor* ColorLine1() { return GetColor(10); }
  TZRLResourceColor* ColorLine2() { return GetColor(11); }

 protected:
  void InitializeResources() override;
  void InitializeTextures() override;
};

class TZRLStyleRadioBox : public TZRLStyleCheckBox {
  ZRL_CLASS(TZRLStyleRadioBox, TZRLStyleCheckBox)

 public:
  using TZRLStyleCheckBox::TZRLStyleCheckBox;

 protected:
  void InitializeTextures() override;
};

// ---- View infos ---------------------------------------------------------------------------------

// What a view info asks of the control that owns it.
class IZRLButtonOwner : public virtual IZRLControl {
  ZRL_INTERFACE_ID(IZRLButtonOwner, "{DEFEC667-C49F-4D75-893A-D9CF9F803E01}")
 public:
  virtual TFont* GetFont() = 0;
  virtual TCustomImageList* GetImages() = 0;
  virtual TZRLStyleButton* GetStyle() = 0;
  // Lays the owner out again and repaints it.
  virtual void FullRefresh() = 0;
};

class TZRLCustomButtonViewInfo : public TZRLUnknownObject,
                                 public virtual IZRLObjectLinksSupport,
                                 public virtual IZRLAnimateControl {
  ZRL_CLASS(TZRLCustomButtonViewInfo, TZRLUnknownObject)

 public:
  explicit TZRLCustomButtonViewInfo(IZRLButtonOwner* AOwner);
  // Clears the weak references to it. A running fade holds the view info: whoever frees it ends
  // the fade first (EndAnimations).
  void BeforeDestruction() override;
  void EndAnimations();

  // Lays the view info out in R (the owner's coordinates).
  virtual void Calculate(const TRect& R);
  // The accelerator of the caption (a push button also takes Enter while default or focused): the
  // owner takes the focus when it can, and the focused view info clicks. True when it was its key.
  virtual bool DialogChar(char16_t AChar);
  // Space presses.
  virtual void KeyDown(uint16_t& AKey, TShiftState AShift);
  // Escape lets go without a click; Space clicks and lets go.
  virtual void KeyUp(uint16_t& AKey, TShiftState AShift);

  // Only where the bounds are visible in the DC, clipped to them: the background (or the running
  // fade), the focus rectangle, the content.
  void Draw(TCanvas* ACanvas);
  // The owner lays itself out again, then the view info repaints.
  void FullRefresh();
  // The owner repaints the bounds.
  void Invalidate() override;
  // A left press inside the bounds presses; any other press lets go.
  void MouseDown(TMouseButton AButton, const TPoint& P);
  // Under the mouse while enabled and P is inside; (-1, -1) is the mouse gone.
  void MouseMove(const TPoint& P);
  // A left release inside a pressed button clicks; then it lets go (unless the click freed it).
  void MouseUp(TMouseButton AButton, const TPoint& P);
  // Computes the state from the flags; a change repaints, and from hover to normal or active it
  // cross-fades the background.
  void RefreshState();

  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  const UnicodeString& Caption() const noexcept { return FCaption; }
  void SetCaption(const UnicodeString& AValue);
  const TRect& Bounds() const noexcept { return FBounds; }
  const TRect& ButtonRect() const noexcept { return FButtonRect; }
  const TRect& FocusRect() const noexcept { return FFocusRect; }
  const TRect& TextRect() const noexcept { return FTextRect; }
  TFont* Font() const { return FOwner->GetFont(); }
  IZRLButtonOwner* Owner() const noexcept { return FOwner; }
  TZRLScaleFactor* ScaleFactor() const { return FOwner->GetScaleFactor(); }
  TZRLButtonState State() const noexcept { return FState; }
  TZRLStyleButton* Style() const { return FOwner->GetStyle(); }
  int32_t Tag() const noexcept { return FTag; }
  void SetTag(int32_t AValue) noexcept { FTag = AValue; }
  TColor TextColor() { return GetTextColor(); }
  TSize TextureSize() const;
  bool Transparent() { return GetTransparent(); }
  TZRLButtonStateFlags Flags() const noexcept { return FFlags; }

  bool IsPressed() const noexcept { return FFlags.Contains(bsfPressed); }
  void SetIsPressed(bool AValue) { SetFlag(bsfPressed, AValue); }
  bool IsActive() const noexcept { return FFlags.Contains(bsfActive); }
  void SetIsActive(bool AValue) { SetFlag(bsfActive, AValue); }
  bool IsEnabled() const noexcept { return FFlags.Contains(bsfEnabled); }
  void SetIsEnabled(bool AValue) { SetFlag(bsfEnabled, AValue); }
  bool IsFocused() const noexcept { return FFlags.Contains(bsfFocused); }
  // Losing the focus also lets go of a press.
  void SetIsFocused(bool AValue) { SetFlag(bsfFocused, AValue); }
  bool IsDown() const noexcept { return FFlags.Contains(bsfDown); }
  void SetIsDown(bool AValue) { SetFlag(bsfDown, AValue); }
  bool IsDefault() const noexcept { return FFlags.Contains(bsfDefault); }
  void SetIsDefault(bool AValue) { SetFlag(bsfDefault, AValue); }

  TNotifyEvent OnClick;

 protected:
  // Disabled, else pressed (or down), else hover, else active (focused or default), else normal.
  virtual TZRLButtonState CalculateState();
  virtual bool IsAccel(char16_t AChar);
  virtual TColor GetTextColor();
  // The texture has alpha: the owner's parent shows through.
  virtual bool GetTransparent();
  virtual void StateChanged() {}
  // The state's text colour and a clear brush.
  virtual void AssignCanvasParameters(TCanvas* ACanvas);
  // In the current state, within R.
  virtual void DrawBackground(TCanvas* /*ACanvas*/, const TRect& /*R*/) {}
  virtual void DrawContent(TCanvas* /*ACanvas*/) {}
  // Dotted, around the focus rectangle, in the text colour.
  virtual void DrawFocusRect(TCanvas* ACanvas);
  // Enabled and not pressed.
  virtual bool AllowAnimation();
  // OnClick.
  virtual void DoClick();
  // The owner's FullRefresh.
  virtual void DoFullRefresh();

  TAlignment FAlignment = taCenter;
  TRect FBounds;
  TRect FButtonRect;
  TRect FFocusRect;
  TRect FTextRect;

 private:
  void SetFlag(TZRLButtonStateFlag AFlag, bool AValue);
  // The background drawn in the current state into a fade's frame, at the view info's place.
  void PaintFrame(TZRLBitmap* AFrame);

  UnicodeString FCaption;
  TZRLButtonStateFlags FFlags{bsfEnabled};
  IZRLButtonOwner* FOwner;
  TZRLButtonState FState = absNormal;
  int32_t FTag = 0;
};

// A push button's face: the texture frame of its part, a caption, an image (the owner's glyph, or
// a picture of its image list) and a drop-down arrow.
class TZRLButtonViewInfo : public TZRLCustomButtonViewInfo {
  ZRL_CLASS(TZRLButtonViewInfo, TZRLCustomButtonViewInfo)

 public:
  // The arrow's width, its distance from the content's right edge, and the gap beside an image
  // or the arrow: 96-DPI pixels.
  static constexpr int32_t kArrowWidth = 7;
  static constexpr int32_t kArrowHeight = 3;
  static constexpr int32_t kGap = 5;

  using TZRLCustomButtonViewInfo::TZRLCustomButtonViewInfo;

  void Calculate(const TRect& R) override;

  const TRect& ArrowRect() const noexcept { return FArrowRect; }
  bool HasArrow() const noexcept { return FHasArrow; }
  void SetHasArrow(bool AValue);
  // A glyph, or an image list with a picture index.
  bool HasImage();
  int32_t ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int32_t AValue);
  const TRect& ImageRect() const noexcept { return FImageRect; }
  // The glyph's frame size, or the image list's size at the button's DPI.
  TSize ImageSize();
  TZRLButtonPart Part() const noexcept { return FPart; }
  void SetPart(TZRLButtonPart AValue);

 protected:
  virtual void CalculateArrowRect(TRect& R);
  virtual void CalculateImageRect(TRect& R);
  virtual void CalculateTextRect(TRect& R);
  // The owner's glyph when it has one that is not empty.
  virtual TZRLGlyph* GetGlyph();
  virtual TCustomImageList* GetImages();
  bool IsAccel(char16_t AChar) override;
  void DrawBackground(TCanvas* ACanvas, const TRect& R) override;
  void DrawContent(TCanvas* ACanvas) override;

  TRect FArrowRect;
  TRect FImageRect;
  TZRLButtonPart FPart = abpButton;

 private:
  int32_t Scaled(int32_t AValue) const;

  bool FHasArrow = false;
  int32_t FImageIndex = -1;
};

// A check or radio box: the check mark, the caption beside it and an optional separator line
// through the rest of the row.
class TZRLCheckBoxViewInfo : public TZRLCustomButtonViewInfo {
  ZRL_CLASS(TZRLCheckBoxViewInfo, TZRLCustomButtonViewInfo)

 public:
  // The gap between the check mark and the text (less 2), in 96-DPI pixels.
  static constexpr int32_t kTextIndent = 5;
  // The width a caption is laid out in while the box sizes itself to it.
  static constexpr int32_t kAutoSizeWidth = 65535;

  explicit TZRLCheckBoxViewInfo(IZRLButtonOwner* AOwner);

  void Calculate(const TRect& R) override;
  // The size the box needs: the height always, the width when AComputeWidth.
  virtual void CalculateAutoSize(int32_t& AWidth, int32_t& AHeight, bool AComputeWidth);

  TCheckBoxState CheckState() const noexcept { return FCheckState; }
  void SetCheckState(TCheckBoxState AValue);
  const TRect& CheckMarkRect() const noexcept { return FButtonRect; }
  const TRect& LineRect() const noexcept { return FLineRect; }
  bool ShowCheckMark() const noexcept { return FShowCheckMark; }
  void SetShowCheckMark(bool AValue);
  // ShowLine and WordWrap exclude each other: turning one on turns the other off.
  bool ShowLine() const noexcept { return FShowLine; }
  void SetShowLine(bool AValue);
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool AValue);
  TZRLStyleCheckBox* Style() const;
  const TSize& TextSize() const noexcept { return FTextSize; }

 protected:
  virtual void CalculateCheckMarkRect(TRect& R);
  virtual void CalculateLineRect(TRect& R);
  virtual void CalculateTextRect(TRect& R);
  virtual void CalculateTextSize(TRect& R, TSize& ASize);
  bool GetTransparent() override { return true; }
  void DrawBackground(TCanvas* ACanvas, const TRect& R) override;
  void DrawContent(TCanvas* ACanvas) override;

 private:
  uint32_t TextFlags() const;
  // Where the text may go: R right of the check mark.
  TRect TextArea(const TRect& R) const;

  TCheckBoxState FCheckState = cbUnchecked;
  TRect FLineRect;
  bool FShowCheckMark = true;
  bool FShowLine = false;
  TSize FTextSize;
  bool FWordWrap = false;
};

// ---- Controls -----------------------------------------------------------------------------------

class TZRLCustomButton : public TZRLCustomControl, public virtual IZRLButtonOwner {
  ZRL_CLASS(TZRLCustomButton, TZRLCustomControl)
  ZRL_PUBLISHED(TZRLCustomButton)

 public:
  static constexpr int32_t kDefaultWidth = 120;
  static constexpr int32_t kDefaultHeight = 25;

  explicit TZRLCustomButton(TComponent* AOwner);
  ~TZRLCustomButton() override;
  // The style and the view info come from the class's factories, before the base sizes the control.
  void AfterConstruction() override;
  // The view infos' fades end first: a running fade holds its view info.
  void BeforeDestruction() override;

  // IZRLButtonOwner
  TFont* GetFont() override { return Font(); }
  TCustomImageList* GetImages() override { return nullptr; }
  TZRLStyleButton* GetStyle() override { return FStyle.get(); }
  void FullRefresh() override { TZRLCustomControl::FullRefresh(); }

  TAlignment Alignment() const { return FViewInfo->Alignment(); }
  void SetAlignment(TAlignment AValue) { FViewInfo->SetAlignment(AValue); }
  bool ShowCaption() const noexcept { return FShowCaption; }
  void SetShowCaption(bool AValue);
  TZRLStyleButton* Style() const noexcept { return FStyle.get(); }
  // Assigned into the button's own style.
  void SetStyle(TZRLStyleButton* AValue) { FStyle->Assign(AValue); }
  TZRLCustomButtonViewInfo* ButtonViewInfo() const noexcept { return FViewInfo.get(); }

  TZRLBackgroundStyle GetBackgroundStyle() override;
  // A pointing hand over a button while the control's cursor is the default one.
  TControlCursor GetCursor(const TPoint& P) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void WndProc(TMessage& AMessage) override;

 protected:
  // Lays the view info (or view infos) into R.
  virtual void Calculate(const TRect& R);
  virtual TOwned<TZRLStyleButton> CreateStyle();
  virtual TOwned<TZRLCustomButtonViewInfo> CreateViewInfo();
  // Every view info of the control, in the order input reaches them; a walk stops when the
  // control went meanwhile.
  virtual void EnumViewInfos(const std::function<void(TZRLCustomButtonViewInfo*)>& AProc);
  // Whether the pointing hand shows over the control.
  virtual bool ShowsHandCursor() { return true; }

  void BoundsChanged() override;
  void FocusChanged() override;
  void SetDefaultSize() override { SetBounds(Left(), Top(), kDefaultWidth, kDefaultHeight); }
  void SetTargetDPI(int32_t AValue) override { FStyle->SetTargetDPI(AValue); }
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  void KeyUp(uint16_t& AKey, TShiftState AShift) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void Paint() override;

  // Calls AProc with each view info while the control stays; false when it went.
  bool EachViewInfo(const std::function<void(TZRLCustomButtonViewInfo*)>& AProc);
  void UpdateCaption();

 private:
  void ViewInfoClick(TObject* Sender);

  bool FShowCaption = true;
  TOwned<TZRLStyleButton> FStyle;
  TOwned<TZRLCustomButtonViewInfo> FViewInfo;
};

// A push button with a glyph or an image-list picture, a default-button role and a modal result.
class TZRLSimpleButton : public TZRLCustomButton, public virtual IZRLGlyph {
  ZRL_CLASS(TZRLSimpleButton, TZRLCustomButton)
  ZRL_PUBLISHED(TZRLSimpleButton)

 public:
  explicit TZRLSimpleButton(TComponent* AOwner);
  ~TZRLSimpleButton() override;
  // Leaves the default buttons and its image list.
  void BeforeDestruction() override;

  // Nothing while disabled; else PerformClick, then, when the button is still there, the parent
  // form takes ModalResult.
  void Click() override;

  TZRLGlyph* GetGlyph() override;
  TCustomImageList* GetImages() override { return FImages; }

  bool Default() const noexcept { return FDefault; }
  void SetDefault(bool AValue);
  bool Down() const { return ViewInfo()->IsDown(); }
  void SetDown(bool AValue) { ViewInfo()->SetIsDown(AValue); }
  TZRLGlyph* Glyph() const noexcept { return FGlyph.get(); }
  void SetGlyph(TZRLGlyph* AValue) { FGlyph->Assign(AValue); }
  bool IsGlyphStored() const { return !FGlyph->Empty(); }
  int32_t ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int32_t AValue);
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* AValue);
  TModalResult ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(TModalResult AValue) noexcept { FModalResult = AValue; }
  TZRLButtonViewInfo* ViewInfo() const { return static_cast<TZRLButtonViewInfo*>(ButtonViewInfo()); }

 protected:
  TOwned<TZRLCustomButtonViewInfo> CreateViewInfo() override;
  // The platform's click: OnClick, or the action.
  virtual void PerformClick();
  void FocusChanged() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void SetTargetDPI(int32_t AValue) override;

 private:
  void ImageListChange(TObject* Sender);

  bool FDefault = false;
  TOwned<TZRLGlyph> FGlyph;
  TOwned<TChangeLink> FImageChangeLink;
  int32_t FImageIndex = -1;
  TCustomImageList* FImages = nullptr;
  TModalResult FModalResult = mrNone;
};

// A push button that opens a menu: from an arrow in its face (sbkDropDown) or from a drop-down part
// beside it (sbkDropDownButton), whose own click is the menu's Default item when the button has no
// click of its own.
class TZRLButton : public TZRLSimpleButton {
  ZRL_CLASS(TZRLButton, TZRLSimpleButton)
  ZRL_PUBLISHED(TZRLButton)

 public:
  explicit TZRLButton(TComponent* AOwner);
  ~TZRLButton() override;
  // The drop-down part's view info, once the button is whole.
  void AfterConstruction() override;

  // Nothing without a menu; a menu that answers IZRLPopup opens below the button's rectangle on
  // the screen, any other at the button's left, 1 pixel below its bottom.
  void ShowDropDownMenu();

  TPopupMenu* DropDownMenu() const noexcept { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* AValue);
  TZRLButtonViewInfo* DropDownViewInfo() const noexcept { return FDropDownViewInfo.get(); }
  TZRLButtonKind Kind() const noexcept { return FKind; }
  void SetKind(TZRLButtonKind AValue);

  TNotifyEvent OnDropDownClick;

 protected:
  void Calculate(const TRect& R) override;
  void EnumViewInfos(const std::function<void(TZRLCustomButtonViewInfo*)>& AProc) override;
  // OnClick, the action or a modal result: the normal click. Else a drop-down button's menu's
  // Default item; else the menu.
  void PerformClick() override;
  // F4 or Alt+Down on a drop-down button presses, clicks and lets go of its drop-down part.
  void KeyUp(uint16_t& AKey, TShiftState AShift) override;
  // A drop-down button keeps Alt+Down from the form, which would move the focus with it.
  void WndProc(TMessage& AMessage) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Paint() override;

 private:
  void DropDownClick(TObject* Sender);

  TPopupMenu* FDropDownMenu = nullptr;
  TOwned<TZRLButtonViewInfo> FDropDownViewInfo;
  TZRLButtonKind FKind = sbkNormal;
};

// The sub-control of a check box is enabled exactly while the box is enabled and checked, whatever
// code does to it.
class TZRLCustomCheckBox;

class TZRLCheckBoxSubControlOptions : public TZRLSubControlOptions {
  ZRL_CLASS(TZRLCheckBoxSubControlOptions, TZRLSubControlOptions)

 public:
  explicit TZRLCheckBoxSubControlOptions(TZRLCustomCheckBox* AOwner);

  // Below a box with a check mark the sub-control lines up with the text.
  void AlignControl(TRect& R) override;
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool AValue);

 protected:
  void Changed() override;
  void ControlMessage(TControl* AControl, TMessage& AMessage, bool& AHandled) override;

 private:
  void Apply();

  TZRLCustomCheckBox* FBox;
  bool FEnabled = false;
};

class TZRLCustomCheckBox : public TZRLCustomButton {
  ZRL_CLASS(TZRLCustomCheckBox, TZRLCustomButton)
  ZRL_PUBLISHED(TZRLCustomCheckBox)

 public:
  explicit TZRLCustomCheckBox(TComponent* AOwner);
  ~TZRLCustomCheckBox() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The state, then the click event.
  void ChangeState(TCheckBoxState AState);
  void ChangeState(bool AChecked) { ChangeState(AChecked ? cbChecked : cbUnchecked); }
  // Checked flips; with AllowGrayed unchecked, checked and grayed go round.
  void ToggleState();

  bool AllowGrayed() const noexcept { return FAllowGrayed; }
  void SetAllowGrayed(bool AValue) noexcept { FAllowGrayed = AValue; }
  bool Checked() const { return State() == cbChecked; }
  void SetChecked(bool AValue) { SetState(AValue ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return ViewInfo()->CheckState(); }
  // Stores the check state (repainting when it changes) and the sub-control follows.
  virtual void SetState(TCheckBoxState AValue);
  bool ShowCheckMark() const { return ViewInfo()->ShowCheckMark(); }
  void SetShowCheckMark(bool AValue) { ViewInfo()->SetShowCheckMark(AValue); }
  bool ShowLine() const { return ViewInfo()->ShowLine(); }
  void SetShowLine(bool AValue) { ViewInfo()->SetShowLine(AValue); }
  bool WordWrap() const { return ViewInfo()->WordWrap(); }
  void SetWordWrap(bool AValue) { ViewInfo()->SetWordWrap(AValue); }
  TZRLStyleCheckBox* Style() const { return static_cast<TZRLStyleCheckBox*>(TZRLCustomButton::Style()); }
  void SetStyle(TZRLStyleCheckBox* AValue) { TZRLCustomButton::SetStyle(AValue); }
  TZRLCheckBoxSubControlOptions* SubControl() const noexcept { return FSubControl.get(); }
  void SetSubControl(TZRLCheckBoxSubControlOptions* AValue) { FSubControl->Assign(AValue); }
  TZRLCheckBoxViewInfo* ViewInfo() const { return static_cast<TZRLCheckBoxViewInfo*>(ButtonViewInfo()); }

  void WndProc(TMessage& AMessage) override;

 protected:
  virtual TOwned<TZRLCheckBoxSubControlOptions> CreateSubControlOptions();
  // The sub-control's enabled state from the box's.
  void UpdateSubControl();

  void Calculate(const TRect& R) override;
  bool CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) override;
  // With a check mark the state toggles first; then OnClick.
  void Click() override;
  TOwned<TControlActionLink> CreateActionLink() override;
  TOwned<TZRLStyleButton> CreateStyle() override;
  TOwned<TZRLCustomButtonViewInfo> CreateViewInfo() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  bool ShowsHandCursor() override { return ShowCheckMark(); }
  // Whether the point (client coordinates) is the box's: the check mark, the focus rectangle or
  // the line.
  virtual bool HitTest(const TPoint& P);

 private:
  bool FAllowGrayed = false;
  TOwned<TZRLCheckBoxSubControlOptions> FSubControl;
};

class TZRLCheckBox : public TZRLCustomCheckBox {
  ZRL_CLASS(TZRLCheckBox, TZRLCustomCheckBox)
  ZRL_PUBLISHED(TZRLCheckBox)

 public:
  using TZRLCustomCheckBox::TZRLCustomCheckBox;
};

// Checking a radio box unchecks the others of its parent with the same GroupIndex; it is unchecked
// only that way.
class TZRLRadioBox : public TZRLCustomCheckBox {
  ZRL_CLASS(TZRLRadioBox, TZRLCustomCheckBox)
  ZRL_PUBLISHED(TZRLRadioBox)

 public:
  using TZRLCustomCheckBox::TZRLCustomCheckBox;

  int32_t GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(int32_t AValue) noexcept { FGroupIndex = AValue; }
  // Only checking counts, and it unchecks the others of the group first.
  void SetState(TCheckBoxState AValue) override;

 protected:
  TOwned<TZRLStyleButton> CreateStyle() override;

 private:
  int32_t FGroupIndex = 0;
};

// The check box a host (the object inspector) opens over a cell: its value is the word form of the
// platform's Booleans.
class TZRLInplaceCheckBox : public TZRLCustomCheckBox, public virtual IZRLInplaceControl {
  ZRL_CLASS(TZRLInplaceCheckBox, TZRLCustomCheckBox)

 public:
  using TZRLCustomCheckBox::TZRLCustomCheckBox;
  // Without owner, in the host's cell: from the left of its text to the cell's right, the cell's
  // top and height; a click applies, keys go to the host.
  static TOwned<TZRLInplaceCheckBox> CreateInplace(const TZRLInplaceInfo& AParams);

  // "True" or "False".
  void InplaceGetValue(UnicodeString& AValue) override;
  bool Focused() const override { return TZRLCustomCheckBox::Focused(); }
  void InplaceSetFocus() override { SetFocus(); }
  // The caption becomes the text, and the box is checked when it says "True".
  void InplaceSetValue(std::u16string_view AValue) override;

 protected:
  void SetDefaultSize() override {}
  bool HitTest(const TPoint& P) override;
};

// The action link of a check box: its Checked follows the action's while the two agree.
class TZRLCheckBoxActionLink : public TControlActionLink {
  ZRL_CLASS(TZRLCheckBoxActionLink, TControlActionLink)

 public:
  using TControlActionLink::TControlActionLink;
  bool IsCheckedLinked() const override;

 protected:
  void SetChecked(bool AValue) override;
};

// ---- Default buttons ----------------------------------------------------------------------------

class TZRLDefaultButtonsController : public TObject {
  ZRL_CLASS(TZRLDefaultButtonsController, TObject)

 public:
  TZRLDefaultButtonsController();
  ~TZRLDefaultButtonsController() override;

  void Register(TZRLSimpleButton* AButton);
  void Unregister(TZRLSimpleButton* AButton);
  bool IsRegistered(TZRLSimpleButton* AButton) const { return FButtons.Contains(AButton); }
  int32_t Count() const noexcept { return FButtons.Count(); }
  TZRLSimpleButton* FocusedButton() const noexcept { return FFocusedButton.get(); }
  void SetFocusedButton(TZRLSimpleButton* AValue);

 private:
  // While a button has the focus, the registered buttons of its owner stand down; while none has,
  // every registered button is default.
  void Update();

  TCalloutList<TZRLSimpleButton*, caWaitForNextWalk> FButtons;
  TZRLWeak<TZRLSimpleButton> FFocusedButton;
};

// The controller; nullptr outside the UI library's start and end.
TZRLDefaultButtonsController* zrDefaultButtonsController() noexcept;

// The unit's start makes the default-buttons controller, its end frees it.
void InitializeButtons();
void FinalizeButtons();
