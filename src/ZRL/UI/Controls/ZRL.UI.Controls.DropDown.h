#pragma once
// Drop-downs: the drop-down edit (a text edit with a button at its right end that opens a popup
// form below it, the base of the combo boxes), the drop-down button (a push button that opens a
// popup), and TZRLDropDown, a drop-down button that shows any control of the form in its popup.
//
// Lifecycle of the popup: DropDown makes it (owned by the control, with the control's font) and
// shows it under the control, which then draws its button pressed and counts as focused while the
// focus is inside the popup. The popup closes as every popup form does (Escape, a click elsewhere,
// another program taking the activation); its close frees it from the message queue, never inside
// its own event. The click on the control that closed the popup (it arrives with WM_MOUSEACTIVATE,
// the control's form not being active) does not open it again.

#include <cstdint>

#include "Platform/Classes/Alignment.h"
#include "Platform/Controls/Controls.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Insight.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

// The drop-down edit's button: the second set of five frames (state + 5) of the edit's button
// texture.
class TZRLCustomDropDownEditButtonViewInfo : public TZRLButtonViewInfo {
  ZRL_CLASS(TZRLCustomDropDownEditButtonViewInfo, TZRLButtonViewInfo)

 public:
  explicit TZRLCustomDropDownEditButtonViewInfo(IZRLButtonOwner* AOwner);
};

// The drop-down button's face: an ordinary push button with its drop-down arrow.
class TZRLDropDownButtonViewInfo : public TZRLButtonViewInfo {
  ZRL_CLASS(TZRLDropDownButtonViewInfo, TZRLButtonViewInfo)

 public:
  explicit TZRLDropDownButtonViewInfo(IZRLButtonOwner* AOwner);
};

class TZRLCustomDropDownEdit : public TZRLCustomTextEdit {
  ZRL_CLASS(TZRLCustomDropDownEdit, TZRLCustomTextEdit)
  ZRL_PUBLISHED(TZRLCustomDropDownEdit)

 public:
  explicit TZRLCustomDropDownEdit(TComponent* AOwner);
  ~TZRLCustomDropDownEdit() override;
  // The button's view info, once the control is whole.
  void AfterConstruction() override;
  // The popup's postponed free is dropped and the popup goes now; the button's fades end.
  void BeforeDestruction() override;

  // False while a popup is there or the control is disabled. Otherwise OnDropDown, then (when the
  // control is still enabled) the popup is made and, when there is one, shown; True.
  virtual bool DropDown();
  // Frees the popup (FreeDropDownWindow).
  void CloseDropDown() { FreeDropDownWindow(); }
  // The popup while there is one.
  TZRLCustomPopupForm* DropDownWindow() const noexcept { return FDropDown.get(); }
  TZRLButtonViewInfo* ButtonViewInfo() const noexcept { return FButtonViewInfo.get(); }

  TAlignment DropDownAlignment() const noexcept { return FDropDownAlignment; }
  void SetDropDownAlignment(TAlignment AValue) noexcept { FDropDownAlignment = AValue; }

  // Also while the focus is inside the popup.
  bool Focused() const override;
  // The pointing hand over the drop-down button.
  TControlCursor GetCursor(const TPoint& P) override;
  void MouseLeave() override;
  void WndProc(TMessage& AMessage) override;

  TNotifyEvent OnDropDown;

 protected:
  // Whether a press at (X, Y) opens the popup by itself: inside the text rectangle.
  virtual bool CanDropDownAt(int32_t X, int32_t Y);
  virtual TOwned<TZRLButtonViewInfo> CreateButtonViewInfo();
  // OnDropDown.
  virtual void DoDropDown();
  // A popup of GetDropDownFormClass owned by the control, with its font; its close frees it later.
  virtual void CreateDropDownWindow();
  // Takes the popup away (hidden, freed once the message at hand is done) and lays out again.
  virtual void FreeDropDownWindow();
  // TZRLCustomPopupForm here.
  virtual TClass GetDropDownFormClass();
  // Under the control, aligned by DropDownAlignment.
  virtual void ShowDropDownWindow();

  // No inner edit here: a descendant that edits text answers True.
  bool CanCreateEditor() override { return false; }
  // The edit's buttons, then the drop-down button: a square as high as what is left less a pixel
  // (scaled) on each side, at its right end; R ends where the button begins.
  void CalculateButtons(TRect& R) override;
  void DrawContent(TCanvas* ACanvas) override;
  void FocusChanged() override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;

 private:
  void ButtonClick(TObject* Sender);
  void DropDownClosed(TObject* Sender);

  TOwned<TZRLButtonViewInfo> FButtonViewInfo;
  TAlignment FDropDownAlignment = taLeftJustify;
  bool FDropDownJustClosed = false;
  TZRLWeak<TZRLCustomPopupForm> FDropDown;
};

// A push button that opens a popup: all of its client area is the button.
class TZRLCustomDropDown : public TZRLCustomDropDownEdit, public virtual IZRLGlyph {
  ZRL_CLASS(TZRLCustomDropDown, TZRLCustomDropDownEdit)
  ZRL_PUBLISHED(TZRLCustomDropDown)

 public:
  static constexpr int32_t kDefaultWidth = 120;
  static constexpr int32_t kDefaultHeight = 25;

  explicit TZRLCustomDropDown(TComponent* AOwner);
  ~TZRLCustomDropDown() override;

  // The glyph only while it holds a picture.
  TZRLGlyph* GetGlyph() override;

  const UnicodeString& Caption() const { return ButtonViewInfo()->Caption(); }
  void SetCaption(const UnicodeString& AValue);
  TZRLGlyph* Glyph() const noexcept { return FGlyph.get(); }
  void SetGlyph(TZRLGlyph* AValue) { FGlyph->Assign(AValue); }
  bool IsGlyphStored() const { return !FGlyph->Empty(); }
  int32_t ImageIndex() const { return ButtonViewInfo()->ImageIndex(); }
  void SetImageIndex(int32_t AValue);

  TZRLBackgroundStyle GetBackgroundStyle() override;

 protected:
  // Never by itself: a click on the button opens the popup.
  bool CanDropDownAt(int32_t /*X*/, int32_t /*Y*/) override { return false; }
  TOwned<TZRLButtonViewInfo> CreateButtonViewInfo() override;
  // The ordinary push button's style.
  TOwned<TZRLStyleButton> CreateStyleButton() override;
  void CalculateButtons(TRect& R) override;
  void SetDefaultSize() override;
  void Paint() override;
  // The keys of a push button, and Enter while focused.
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  void KeyUp(uint16_t& AKey, TShiftState AShift) override;
  void Dispatch(TMessage& AMessage) override;

 private:
  TOwned<TZRLGlyph> FGlyph;
};

// A drop-down button whose popup shows Control, a control of the form: moved into the popup while
// it is open, and back into the drop-down (hidden, unaligned) once it closed.
class TZRLDropDown : public TZRLCustomDropDown {
  ZRL_CLASS(TZRLDropDown, TZRLCustomDropDown)
  ZRL_PUBLISHED(TZRLDropDown)

 public:
  using TZRLCustomDropDown::TZRLCustomDropDown;

  // Nil once the control went.
  TControl* Control() const noexcept { return FControl.get(); }
  // Raises EInvalidArgument "The %s cannot be used as child" for the drop-down itself or a control
  // that holds it.
  void SetControl(TControl* AValue);

 protected:
  // Nothing without Control; else an auto-sized popup with Control shown in it.
  void CreateDropDownWindow() override;
  // Control back into the drop-down, hidden and unaligned, then the popup goes.
  void FreeDropDownWindow() override;

 private:
  TZRLWeak<TControl> FControl;
};

// UI insight: the drop-down's child is its Control.
class TZRLUIInsightAdapterDropDown : public TZRLUIInsightAdapterWinControl {
 public:
  void GetChildren(TObject* AObject, TZRLUIInsightSearchQueueBuilder* ABuilder) const override;
};
