#pragma once
// The search box: a one-line editor of a filter text. It reports a change only once the user has
// paused typing (ChangeDelay, 750 ms), at once on Enter or when cleared; it shows a clear button
// while it holds text; and it hands the keyboard to the list it filters (FocusControl) on Enter,
// Escape and Down.

#include <cstdint>

#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"

// The clear button's face: the cross of "EditBox.Textures.Cancel".
class TZRLSearchEditStyleButton : public TZRLStyleEditButton {
  ZRL_CLASS(TZRLSearchEditStyleButton, TZRLStyleEditButton)

 public:
  using TZRLStyleEditButton::TZRLStyleEditButton;

 protected:
  void InitializeTextures() override;
};

class TZRLSearchEdit : public TZRLCustomTextEdit {
  ZRL_CLASS(TZRLSearchEdit, TZRLCustomTextEdit)
  ZRL_PUBLISHED(TZRLSearchEdit)

 public:
  static constexpr int32_t kDefaultChangeDelay = 750;
  static constexpr int32_t kMaxChangeDelay = 5000;

  explicit TZRLSearchEdit(TComponent* AOwner);
  ~TZRLSearchEdit() override;
  // The clear button, once the buttons are there.
  void AfterConstruction() override;

  // When there is text: empties it and reports the change at once.
  void CancelSearch();

  // Milliseconds from the last edit to OnChange: 0 to 5000, and below 2 it reads 1.
  int32_t ChangeDelay() const noexcept { return static_cast<int32_t>(FWaitTimer->Interval()); }
  void SetChangeDelay(int32_t AValue);
  // Takes the focus on Enter, Escape and Down; nil once it went.
  TWinControl* FocusControl() const noexcept { return FFocusControl.get(); }
  void SetFocusControl(TWinControl* AValue) { FFocusControl = AValue; }
  // Whether a change waits for the delay to pass.
  bool ChangePending() const noexcept { return FWaitTimer->Enabled(); }

  void WndProc(TMessage& AMessage) override;

 protected:
  TOwned<TZRLStyleButton> CreateStyleButton() override;
  // The clear button shows exactly while there is text; the delay starts again (not while
  // loading). No change is reported yet.
  void Changed() override;
  // The delay ends; OnChange.
  void DoChange() override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;

 private:
  // The box has the focus and FocusControl can take it.
  bool CanMoveFocus() const;
  // FocusControl's own way to take the focus (IZRLFocusableControl2), else SetFocus.
  void MoveFocus();
  void ClearButtonClick(TObject* Sender);
  void WaitTimerTick(TObject* Sender);

  TZRLWeak<TWinControl> FFocusControl;
  TOwned<TZRLTimer> FWaitTimer;
};
