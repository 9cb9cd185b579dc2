#pragma once
// The group box: a styled container with a caption on its top border. The caption is a check box's
// view info, so text and check mark share one hot area, one focus and one keyboard behaviour. With
// its check box shown, a group can enable and disable its children with it, or fold down to its
// caption line.
//
// Children the group found disabled when it disabled them stay disabled when it enables them again.
// It remembers them by weak reference: a child that went is forgotten, never mistaken for a later
// one.

#include <cstdint>
#include <vector>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Persistent.h"
#include "Platform/System/TypeInfo.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/Controls/ZRL.UI.Insight.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"

enum TZRLGroupBoxCheckBoxAction : uint8_t { cbaNone, cbaToggleChildrenEnableState, cbaToggleMinimizeState };
ZRL_DECLARE_TYPE_INFO(TZRLGroupBoxCheckBoxAction);

// The caption's text in every state: "Groups.Colors.HeaderText"; the check box's textures.
class TZRLGroupBoxCaptionStyle : public TZRLStyleCheckBox {
  ZRL_CLASS(TZRLGroupBoxCaptionStyle, TZRLStyleCheckBox)

 public:
  using TZRLStyleCheckBox::TZRLStyleCheckBox;

 protected:
  void InitializeResources() override;
};

// The group's background and frame: the container's style under the "Groups" IDs.
class TZRLGroupBoxStyle : public TZRLStyleBackground {
  ZRL_CLASS(TZRLGroupBoxStyle, TZRLStyleBackground)

 public:
  using TZRLStyleBackground::TZRLStyleBackground;

 protected:
  void InitializeResources() override;
};

class TZRLCustomGroupBox : public TZRLContainer, public virtual IZRLButtonOwner {
  ZRL_CLASS(TZRLCustomGroupBox, TZRLContainer)
  ZRL_PUBLISHED(TZRLCustomGroupBox)

 public:
  static constexpr int32_t kDefaultWidth = 200;
  static constexpr int32_t kDefaultHeight = 150;
  static constexpr int32_t kDefaultPadding = 5;

  explicit TZRLCustomGroupBox(TComponent* AOwner);
  ~TZRLCustomGroupBox() override;
  // The caption's style and view info, once the control is whole.
  void AfterConstruction() override;
  // The caption's fades end first: a running fade holds its view info.
  void BeforeDestruction() override;

  // IZRLButtonOwner
  TFont* GetFont() override { return Font(); }
  TCustomImageList* GetImages() override { return nullptr; }
  TZRLStyleButton* GetStyle() override { return FStyleCaption.get(); }
  void FullRefresh() override { TZRLContainer::FullRefresh(); }

  // Held by the caption's view info.
  const UnicodeString& Caption() const;
  void SetCaption(const UnicodeString& AValue);
  TZRLStyleCheckBox* StyleCaption() const noexcept { return FStyleCaption.get(); }
  void SetStyleCaption(TZRLStyleCheckBox* AValue) { FStyleCaption->Assign(AValue); }
  void SetPadding(TZRLPadding* AValue) { Padding()->Assign(AValue); }
  bool IsPaddingStored() const { return Padding()->IsStored(); }
  TZRLCheckBoxViewInfo* CaptionViewInfo() const noexcept { return FCaptionViewInfo.get(); }
  // Where the caption is: its view info's rectangle widened by 2 pixels (scaled) each side.
  const TRect& CaptionArea() const noexcept { return FCaptionArea; }
  // The frame, from the caption's middle down.
  const TRect& FrameRect() const noexcept { return FFrameRect; }

  // The children's area: below the caption line.
  void AdjustClientRect(TRect& ARect) override;
  // The pointing hand over the caption's check mark, when it shows.
  TControlCursor GetCursor(const TPoint& P) override;
  void MouseLeave() override;
  void WndProc(TMessage& AMessage) override;

 protected:
  // The caption, then the frame, then the caption's view info laid out.
  virtual void Calculate(const TRect& R);
  virtual void CalculateCaptionArea(const TRect& R);
  virtual void CalculateFrameRect(const TRect& R);
  virtual TOwned<TZRLStyleCheckBox> CreateStyleCaption() = 0;
  virtual void DoCaptionClick() {}
  virtual void DrawCaption(TCanvas* ACanvas, const TRect& R);
  virtual void DrawContent(TCanvas* /*ACanvas*/, const TRect& /*R*/) {}

  // Never narrower or lower than the caption.
  bool CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) override;
  TOwned<TZRLStyleBackground> CreateStyle() override;
  void BoundsChanged() override;
  void CreateHandle() override;
  void DoFullRefresh() override;
  void FocusChanged() override;
  // 2 pixels each side; the top at the frame's top while there is a caption.
  void GetContentOffset(TRect& R) const override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  void KeyUp(uint16_t& AKey, TShiftState AShift) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void Paint() override;
  void SetDefaultSize() override { SetBounds(Left(), Top(), kDefaultWidth, kDefaultHeight); }
  void SetTargetDPI(int32_t AValue) override;

 private:
  void CaptionClick(TObject* Sender);

  TOwned<TZRLCheckBoxViewInfo> FCaptionViewInfo;
  TOwned<TZRLStyleCheckBox> FStyleCaption;
  TRect FCaptionArea;
  TRect FCaptionContentRect;
  TRect FFrameRect;
};

class TZRLGroupBox;

// The caption's check box: what it does and whether it shows.
class TZRLGroupBoxCheckBox : public TPersistent {
  ZRL_CLASS(TZRLGroupBoxCheckBox, TPersistent)
  ZRL_PUBLISHED(TZRLGroupBoxCheckBox)

 public:
  explicit TZRLGroupBoxCheckBox(TZRLGroupBox* AOwner) : FOwner(AOwner) {}

  // Action, Checked and Visible of another check box, in that order.
  void Assign(TPersistent* ASource) override;
  void Toggle() { SetChecked(!Checked()); }

  TZRLGroupBoxCheckBoxAction Action() const noexcept { return FAction; }
  // The group is restored first.
  void SetAction(TZRLGroupBoxCheckBoxAction AValue);
  bool Checked() const;
  void SetChecked(bool AValue);
  bool Visible() const;
  void SetVisible(bool AValue);

 private:
  TZRLGroupBoxCheckBoxAction FAction = cbaNone;
  TZRLGroupBox* FOwner;
};

class TZRLGroupBox : public TZRLCustomGroupBox {
  ZRL_CLASS(TZRLGroupBox, TZRLCustomGroupBox)
  ZRL_PUBLISHED(TZRLGroupBox)

 public:
  explicit TZRLGroupBox(TComponent* AOwner);
  ~TZRLGroupBox() override;

  TZRLGroupBoxCheckBox* CheckBox() const noexcept { return FCheckBox.get(); }
  void SetCheckBox(TZRLGroupBoxCheckBox* AValue) { FCheckBox->Assign(AValue); }
  // Folded down to its caption line: caption bottom + 2 high whatever the bounds asked, the
  // children laid out below what shows.
  bool Minimized() const noexcept { return FMinimized; }
  void SetMinimized(bool AValue);

  // The height while minimized.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  void AdjustClientRect(TRect& ARect) override;

  // After every change of the check box (while it shows, not at design time).
  TNotifyEvent OnCheckBoxStateChanged;

 protected:
  friend class TZRLGroupBoxCheckBox;

  // Enables or disables the children and folds or unfolds the group as the check box says, then
  // OnCheckBoxStateChanged; nothing at design time or while the check box is hidden.
  virtual void ApplyCheckBox();
  bool CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) override;
  TOwned<TZRLStyleCheckBox> CreateStyleCaption() override;
  void DoCaptionClick() override;
  // "CheckBoxMode" and "CheckBoxState" of older streams: read, never written.
  void DefineProperties(TFiler* AFiler) override;

 private:
  int32_t MinimizedHeight() const { return CaptionArea().Bottom + 2; }
  void SetChildrenEnabled(bool AEnabled);
  bool WasDisabledBefore(TControl* AControl) const;
  void ReadCheckBoxMode(TReader* AReader);
  void ReadCheckBoxState(TReader* AReader);

  TOwned<TZRLGroupBoxCheckBox> FCheckBox;
  std::vector<TZRLWeak<TControl>> FDisabledControls;
  bool FMinimized = false;
  int32_t FRestoredHeight = 0;
};

// UI insight: a minimized group cannot show its content.
class TZRLUIInsightAdapterGroupBox : public TZRLUIInsightAdapterWinControl {
 public:
  bool MakeVisible(TObject* AObject) const override;
};
