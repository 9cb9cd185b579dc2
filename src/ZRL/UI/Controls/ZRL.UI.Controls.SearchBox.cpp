/*
 * Delays the change report of a filter edit with one timer, whose enabled flag is also the record
 * that a report is still owed. Changed restarts it; the tick, Enter and CancelSearch end in
 * DoChange, which stops it and lets the base class report. Keys go through KeyDown, which either
 * settles the search or passes the focus on, and WndProc claims Escape beforehand so that it gets
 * that far.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.SearchBox.h"

#include <algorithm>

#include "Platform/System/Properties.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"

ZRL_IMPLEMENT_CLASS(TZRLSearchEditStyleButton)
ZRL_IMPLEMENT_CLASS(TZRLSearchEdit)

// ==== TZRLSearchEditStyleButton ====

void TZRLSearchEditStyleButton::InitializeTextures() { Texture()->InitailizeDefaults(u"EditBox.Textures.Cancel"); }

// ==== TZRLSearchEdit ====

void TZRLSearchEdit::PublishProperties(TClassPublisher<TZRLSearchEdit>& P) {
  using C = TZRLSearchEdit;
  P.Property(u"AutoHeight", &C::AutoHeight, &C::SetAutoHeight).Default(true);
  P.Property(u"Borders", &C::Borders, &C::SetBorders).Default(true);
  // The caption is the text, which "Text" stores.
  P.Property(u"Caption", &C::Caption, &C::SetCaption).Stored(false);
  P.Property(u"ChangeDelay", &C::ChangeDelay, &C::SetChangeDelay).Default(kDefaultChangeDelay);
  P.Property(u"FocusControl", &C::FocusControl, &C::SetFocusControl);
  P.Property(u"MaxLength", &C::MaxLength, &C::SetMaxLength).Default(0);
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Property(u"StyleButton", &C::StyleButton, &C::SetStyleButton);
  P.Property(u"Text", &C::Text, &C::SetText);
  P.Property(u"TextHint", &C::TextHint, &C::SetTextHint);
}

TZRLSearchEdit::TZRLSearchEdit(TComponent* AOwner) : TZRLCustomTextEdit(AOwner) {
  FWaitTimer = TZRLTimer::CreateEx(MethodOf<&TZRLSearchEdit::WaitTimerTick>(this), kDefaultChangeDelay, false, false);
}

TZRLSearchEdit::~TZRLSearchEdit() = default;

void TZRLSearchEdit::AfterConstruction() {
  TZRLCustomTextEdit::AfterConstruction();
  // This button has to stay item 0: Changed finds it by that index, and a button put ahead of it
  // would be shown and hidden in its place.
  TZRLEditButton* clear = Buttons()->Add(UnicodeString());
  clear->SetVisible(false);
  clear->OnClick = MethodOf<&TZRLSearchEdit::ClearButtonClick>(this);
}

TOwned<TZRLStyleButton> TZRLSearchEdit::CreateStyleButton() { return MakeOwned<TZRLSearchEditStyleButton>(this); }

void TZRLSearchEdit::SetChangeDelay(int32_t AValue) {
  FWaitTimer->SetInterval(static_cast<uint32_t>(std::clamp(AValue, 0, kMaxChangeDelay)));
}

void TZRLSearchEdit::CancelSearch() {
  if (Text().empty()) return;
  SetText(UnicodeString());
  // DoChange also stops the timer, so the emptied text is not reported a second time by a later
  // tick.
  DoChange();
}

void TZRLSearchEdit::Changed() {
  // The button is added in AfterConstruction, so a change that comes earlier finds no item 0.
  if (Buttons()->Count() > 0) Buttons()->GetItem(0)->SetVisible(!Text().empty());
  if (!IsLoading()) {
    // Every edit starts the delay over.
    FWaitTimer->SetEnabled(false);
    FWaitTimer->SetEnabled(true);
  }
  Invalidate();
}

void TZRLSearchEdit::DoChange() {
  // Stopped before the report, so ChangePending is already false while the handlers run, and text
  // they set can start a new delay.
  FWaitTimer->SetEnabled(false);
  TZRLCustomTextEdit::DoChange();
}

void TZRLSearchEdit::WaitTimerTick(TObject*) { DoChange(); }

void TZRLSearchEdit::ClearButtonClick(TObject*) { CancelSearch(); }

bool TZRLSearchEdit::CanMoveFocus() const {
  return Focused() && FFocusControl && FFocusControl->CanFocus();
}

// Needs CanMoveFocus to have been true: the SetFocus branch uses FFocusControl without a null
// test.
void TZRLSearchEdit::MoveFocus() {
  if (const IRef<IZRLFocusableControl2> focusable = Supports<IZRLFocusableControl2>(FFocusControl.get()))
    focusable->TakeFocus();
  else
    FFocusControl->SetFocus();
}

void TZRLSearchEdit::KeyDown(uint16_t& AKey, TShiftState AShift) {
  switch (AKey) {
    case VK_RETURN:
      // The first Enter reports a waiting change and keeps the focus; a second one, with nothing
      // waiting, moves it. If neither applies, the key goes to the base class.
      if (ChangePending())
        DoChange();
      else if (CanMoveFocus())
        MoveFocus();
      else
        break;
      AKey = 0;
      return;
    case VK_ESCAPE:
      if (!Text().empty())
        CancelSearch();
      else if (CanMoveFocus())
        FFocusControl->SetFocus();
      else
        break;
      AKey = 0;
      return;
    case VK_DOWN:
      // The key goes on: the list takes it too.
      if (CanMoveFocus()) MoveFocus();
      break;
    default: break;
  }
  TZRLCustomTextEdit::KeyDown(AKey, AShift);
}

void TZRLSearchEdit::WndProc(TMessage& AMessage) {
  // Escape is the box's while it has something to do with it: a dialog's cancel button waits.
  if (AMessage.Msg == CM_WANTSPECIALKEY && AMessage.WParam == VK_ESCAPE && (!Text().empty() || CanMoveFocus())) {
    AMessage.Result = 1;
    return;
  }
  TZRLCustomTextEdit::WndProc(AMessage);
}
