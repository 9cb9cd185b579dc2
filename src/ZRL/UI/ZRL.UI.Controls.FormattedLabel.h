#pragma once
// The formatted label: marked-up text (the tags of ZRL.Graphics.TextLayout.h: bold, italic,
// colours, links) with clickable links, word wrap and vertical scrolling, as the about box and the
// binding-link editor show it. A compound control: the host owns a sub-class whose view info is a
// scroll container and whose controller opens links and scrolls by the wheel.
//
// A clicked link goes to OnLinkExecute; unless the handler takes it, it opens with the desktop's
// handler (zrShellOpenWebAddress, which never passes on a text beginning with "-": links may come
// from a project file).
//
// Streams of older versions name the caption "Text": it is read into Caption and never written.

#include <cstdint>

#include "Platform/Classes/Alignment.h"
#include "ZRL/Graphics/ZRL.Graphics.TextLayout.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.ScrollContainer.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.h"

// Sender, the link clicked, and whether the handler took it (it does not open then).
using TZRLFormattedLabelLinkExecuteEvent = TMethod<void(TObject* Sender, const UnicodeString& ALink, bool& AHandled)>;

class TZRLFormattedLabelSubClass;

// The label's colours: the background's and the content's, and the links'.
class TZRLStyleFormattedLabel : public TZRLStyleContent {
  ZRL_CLASS(TZRLStyleFormattedLabel, TZRLStyleContent)
  ZRL_PUBLISHED(TZRLStyleFormattedLabel)

 public:
  using TZRLStyleContent::TZRLStyleContent;

  TZRLResourceColor* ColorTextHyperlink() { return GetColor(10); }

 protected:
  void InitializeResources() override;
};

// The label's text: its default colours are the style's, disabled while the content is.
class TZRLFormattedLabelFormattedText : public TZRLTextLayout {
  ZRL_CLASS(TZRLFormattedLabelFormattedText, TZRLTextLayout)

 public:
  // AFont is the sub-class's (its host's), which outlives the text.
  TZRLFormattedLabelFormattedText(TFont* AFont, TZRLFormattedLabelSubClass* AOwner);

  TColor GetDefaultHyperLinkColor() override;
  TColor GetDefaultTextColor() override;

  TZRLFormattedLabelSubClass* Owner() const noexcept { return FOwner; }

 private:
  TZRLFormattedLabelSubClass* FOwner;
};

// The text laid out in the client area: as tall as it needs (AutoScroll, a bar appears when it does
// not fit) or cut to the client area with an ellipsis. The hit object is the view info itself; the
// hit datum "Hyperlink" is the link under the point, over which the cursor is the hand.
class TZRLFormattedLabelSubClassViewInfo : public TZRLCompoundControlSubClassScrollContainerViewInfo {
  ZRL_CLASS(TZRLFormattedLabelSubClassViewInfo, TZRLCompoundControlSubClassScrollContainerViewInfo)

 public:
  using TZRLCompoundControlSubClassScrollContainerViewInfo::TZRLCompoundControlSubClassScrollContainerViewInfo;
  ~TZRLFormattedLabelSubClassViewInfo() override;

  // Where the text's top-left corner is drawn: the client area's, less the viewport.
  TPoint TextOrigin() const noexcept;

 protected:
  void CalculateContentLayout() override;
  void DoCalculateHitTest(TZRLHitTestInfo* AInfo) override;
  // The text, clipped to the client area, then the children.
  void DoDrawCells(TCanvas* ACanvas) override;

 private:
  TZRLFormattedLabelSubClass* LabelSubClass() const;

  // Kept, so that the link it finds stays valid as long as the text does.
  TOwned<TZRLTextLayoutHitTest> FTextHitTest;
};

// A left click on a link executes it (pressed and released on the same link); the wheel and the
// scroll codes scroll the view info.
class TZRLFormattedLabelSubClassController : public TZRLCompoundControlSubClassController {
  ZRL_CLASS(TZRLFormattedLabelSubClassController, TZRLCompoundControlSubClassController)

 public:
  using TZRLCompoundControlSubClassController::TZRLCompoundControlSubClassController;

  void ScrollHorizontally(TScrollCode AScrollCode) override;
  void ScrollVertically(TScrollCode AScrollCode) override;

 protected:
  void ProcessMouseClick(TMouseButton AButton, TShiftState AShift) override;
  void ProcessMouseDown(TMouseButton AButton, TShiftState AShift) override;
  void ProcessMouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift) override;

 private:
  TZRLFormattedLabelSubClass* LabelSubClass() const;
  TZRLFormattedLabelSubClassViewInfo* ViewInfo() const;
  TObject* HyperlinkAtHitPoint() const;

  // The link the press found; compared, never read.
  const TObject* FPressedLink = nullptr;
};

// Publishes its style beside the framework's, so that a new collection on the host reaches it.
class TZRLFormattedLabelSubClass : public TZRLCompoundControlSubClass {
  ZRL_CLASS(TZRLFormattedLabelSubClass, TZRLCompoundControlSubClass)
  ZRL_PUBLISHED(TZRLFormattedLabelSubClass)

 public:
  explicit TZRLFormattedLabelSubClass(TComponent* AOwner);
  ~TZRLFormattedLabelSubClass() override;
  // The style and the text (word wrap on), then the view info and the controller.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Lays the text out, then scrolls vertically by the least that shows the row whole (its top, when
  // it is taller than the client area). Nothing for a row that does not exist.
  void MakeVisible(int32_t ARow);
  // OnLinkExecute; unless the handler took it, the link opens with the desktop's handler.
  void ExecuteLink(const UnicodeString& ALink);
  // The text's measurements are forgotten (after a change of font or resources).
  void RefreshFormattedText();
  void SetTargetDPI(int32_t AValue) override;

  // Each setter does nothing for the value it has, else refreshes the whole content.
  TAlignment Alignment() const noexcept { return FFormattedText->HorzAlignment(); }
  void SetAlignment(TAlignment AValue);
  bool AutoScroll() const noexcept { return FAutoScroll; }
  void SetAutoScroll(bool AValue);
  TZRLStyleFormattedLabel* Style() const noexcept { return FStyle.get(); }
  // Assigned into the sub-class's own style.
  void SetStyle(TZRLStyleFormattedLabel* AValue) { FStyle->Assign(AValue); }
  // The mark-up; a new one is read with the default format settings (links detected, "\n" and the
  // tags understood, e-mail addresses not).
  const UnicodeString& Text() const noexcept { return FFormattedText->Text(); }
  void SetText(const UnicodeString& AValue);
  bool WordWrap() const noexcept { return FFormattedText->Options().Contains(tloWordWrap); }
  void SetWordWrap(bool AValue);
  TZRLFormattedLabelFormattedText* FormattedText() const noexcept { return FFormattedText.get(); }
  TZRLFormattedLabelSubClassViewInfo* ViewInfo() const;

  TZRLFormattedLabelLinkExecuteEvent OnLinkExecute;

 protected:
  TOwned<TZRLCompoundControlSubClassController> CreateController() override;
  TOwned<TZRLCompoundControlSubClassCustomViewInfo> CreateViewInfo() override;

 private:
  bool FAutoScroll = true;
  TOwned<TZRLStyleFormattedLabel> FStyle;
  TOwned<TZRLFormattedLabelFormattedText> FFormattedText;
};

class TZRLFormattedLabel : public TZRLCompoundControl {
  ZRL_CLASS(TZRLFormattedLabel, TZRLCompoundControl)
  ZRL_PUBLISHED(TZRLFormattedLabel)

 public:
  static constexpr int32_t kDefaultWidth = 75;
  static constexpr int32_t kDefaultHeight = 15;
  // The room a framed side takes, in 96-DPI pixels.
  static constexpr int32_t kBorderSize = 2;

  explicit TZRLFormattedLabel(TComponent* AOwner);
  ~TZRLFormattedLabel() override;

  // See TZRLFormattedLabelSubClass.
  void MakeVisible(int32_t ARow) { SubClass()->MakeVisible(ARow); }

  TAlignment Alignment() const noexcept { return SubClass()->Alignment(); }
  void SetAlignment(TAlignment AValue) { SubClass()->SetAlignment(AValue); }
  bool AutoScroll() const noexcept { return SubClass()->AutoScroll(); }
  void SetAutoScroll(bool AValue) { SubClass()->SetAutoScroll(AValue); }
  TZRLBorders Borders() const noexcept { return FBorders; }
  // A different set lays the control out again, as a change of resources does.
  void SetBorders(TZRLBorders AValue);
  TZRLStyleFormattedLabel* Style() const noexcept { return SubClass()->Style(); }
  void SetStyle(TZRLStyleFormattedLabel* AValue) { SubClass()->SetStyle(AValue); }
  bool WordWrap() const noexcept { return SubClass()->WordWrap(); }
  void SetWordWrap(bool AValue) { SubClass()->SetWordWrap(AValue); }
  const TZRLFormattedLabelLinkExecuteEvent& OnLinkExecute() const noexcept { return SubClass()->OnLinkExecute; }
  void SetOnLinkExecute(const TZRLFormattedLabelLinkExecuteEvent& AValue) { SubClass()->OnLinkExecute = AValue; }
  TZRLFormattedLabelSubClass* SubClass() const noexcept {
    return static_cast<TZRLFormattedLabelSubClass*>(TZRLCompoundControl::SubClass());
  }

  // As a container's: the parent shows through a translucent content colour, or where the content
  // has no colour.
  TZRLBackgroundStyle GetBackgroundStyle() override;
  using TZRLCompoundControl::ResourceChanged;
  // The text's measurements and colours are taken again first.
  void ResourceChanged() override;

 protected:
  TOwned<TZRLCompoundControlSubClass> CreateSubClass() override;
  // "Text", the caption's name in older streams: read, never written.
  void DefineProperties(TFiler* AFiler) override;
  // The style's content colours.
  void DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) override;
  // kBorderSize at the control's scale on the sides named in Borders.
  void GetContentOffset(TRect& R) const override;
  // The frame on the sides named in Borders, then the content.
  void Paint() override;
  void SetDefaultSize() override;
  void WndProc(TMessage& AMessage) override;

 private:
  TZRLBorders FBorders;
};

// The unit's start (TZRLFormattedLabel can be made from a stream by its name) and end.
void InitializeFormattedLabels();
void FinalizeFormattedLabels();
