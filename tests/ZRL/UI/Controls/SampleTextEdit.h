#pragma once
// The smallest text editor on the base editor that the tests and the gallery need: an inner edit
// laid into the content rectangle less 2 pixels (scaled), whose text is the editor's value in
// place. Its class information is defined here: include it in one source file of a program.

#include <string_view>

#include "ZRL/UI/Controls/ZRL.UI.Controls.Edit.h"

class TSampleTextEdit : public TZRLCustomInplaceEdit {
  ZRL_CLASS(TSampleTextEdit, TZRLCustomInplaceEdit)

 public:
  using TZRLCustomInplaceEdit::TZRLCustomInplaceEdit;

  // The inner edit, made with the control's window.
  TZRLInnerEdit* Inner() {
    HandleNeeded();
    return Cast<TZRLInnerEdit>(Editor());
  }
  void InplaceGetValue(UnicodeString& AValue) override { AValue = Inner()->Text(); }
  void InplaceSetValue(std::u16string_view AValue) override { Inner()->SetText(UnicodeString(AValue)); }

  // The font's text height unless a test sets one.
  int32_t FixedTextHeight = 0;

 protected:
  TOwned<TWinControl> CreateEditor() override { return MakeOwned<TZRLInnerEdit>(nullptr); }
  void CalculateContent(const TRect& R) override {
    const int32_t inset = GetScaleFactor()->Apply(2);
    FTextRect = TRect(R.Left + inset, R.Top + inset, R.Right - inset, R.Bottom - inset);
  }
  void GetEditorBounds(TRect& R) override { R = FTextRect; }
  int32_t GetTextHeight() override { return FixedTextHeight > 0 ? FixedTextHeight : TZRLCustomEdit::GetTextHeight(); }

 private:
  TRect FTextRect;
};

ZRL_IMPLEMENT_CLASS(TSampleTextEdit)
