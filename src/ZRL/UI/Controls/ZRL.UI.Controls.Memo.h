#pragma once
// The library's multi-line editor: a styled edit container (TZRLCustomEditContainer) holding a
// platform memo (TZRLInnerMemo) whose own scroll bars are never drawn; two skinned scroll bars
// show the memo's scroll information and drive its scrolling through WM_HSCROLL and WM_VSCROLL, so
// that the memo scrolls as it always does while looking like the rest of the library. With both
// bars the corner between them shows the size grip.
//
// The bars follow the memo after every layout and text change, after the memo handled a move or
// a scroll message, and when it tells the container it scrolled (EN_HSCROLL, EN_VSCROLL); each
// is enabled while the memo's range reaches its page and the memo's bar is not unavailable. The
// memo's keys, mouse and context menu come to the container first, as the single-line edit's do.

#include <cstdint>
#include <string_view>

#include "Platform/Controls/Memo.h"
#include "Platform/Controls/StdCtrls.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Edit.h"
#include "ZRL/UI/ZRL.UI.Controls.ScrollBar.h"

// An edit container with two skinned scroll bars over the scroll information of its editor.
class TZRLCustomEditContainer : public TZRLCustomEdit {
  ZRL_CLASS(TZRLCustomEditContainer, TZRLCustomEdit)

 public:
  static constexpr int32_t kDefaultWidth = 185;
  static constexpr int32_t kDefaultHeight = 90;

  explicit TZRLCustomEditContainer(TComponent* AOwner);
  ~TZRLCustomEditContainer() override;
  // The scroll-box style and the two bars (horizontal, then vertical), before the base sizes the
  // control.
  void AfterConstruction() override;
  // The bars go before the base frees its children.
  void BeforeDestruction() override;

  TZRLScrollBar* ScrollBarHorz() const noexcept { return FScrollBarHorz.get(); }
  TZRLScrollBar* ScrollBarVert() const noexcept { return FScrollBarVert.get(); }
  TZRLStyleScrollBox* StyleScrollBox() const noexcept { return FStyleScrollBox.get(); }
  // Assigned into the container's own style.
  void SetStyleScrollBox(TZRLStyleScrollBox* AValue) { FStyleScrollBox->Assign(AValue); }

  virtual TScrollStyle GetScrollBars() const = 0;
  virtual void SetScrollBars(TScrollStyle AValue) = 0;
  // Each visible bar takes the editor's scroll information (range, page and position) and is
  // enabled while its range reaches its page and the editor's bar is available; the others are
  // disabled. Nothing while the container scrolls the editor itself.
  void SynchronizeScrollBars();

  // The bars take the container's collection and scroll-box style again first.
  void ResourceChanged() override;
  using TZRLCustomEdit::ResourceChanged;
  void WndProc(TMessage& AMessage) override;

 protected:
  friend class TZRLInnerMemo;

  // A bar's step: the editor's position of the bar becomes APos and the editor hears the scroll
  // message (the code in the low word, APos in the high one, 0 for a vertical line step); but for
  // the thumb's tracking, APos becomes the position the editor took and the bars follow it.
  virtual void Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos);

  // The visible bars along the right and bottom edges of R; then they follow the editor.
  void CalculateContent(const TRect& R) override;
  // The base rectangle less the visible bars.
  void GetEditorBounds(TRect& R) override;
  // The size grip in the corner, when both bars show.
  void DrawContent(TCanvas* ACanvas) override;
  void ResourceCollectionChanged() override;
  void SetDefaultSize() override;
  void SetTargetDPI(int32_t AValue) override;

 private:
  void HorzScroll(TObject*, TScrollCode ACode, int32_t& APos) { Scroll(sbHorizontal, ACode, APos); }
  void VertScroll(TObject*, TScrollCode ACode, int32_t& APos) { Scroll(sbVertical, ACode, APos); }
  TRect SizeGripRect() const;

  TOwned<TZRLScrollBar> FScrollBarHorz;
  TOwned<TZRLScrollBar> FScrollBarVert;
  bool FScrolling = false;
  TOwned<TZRLStyleScrollBox> FStyleScrollBox;
};

// The platform memo inside TZRLMemo: no frame of its own, its keys, mouse and context menu passed to
// the container.
class TZRLInnerMemo : public TMemo, public virtual IZRLInnerControl {
  ZRL_CLASS(TZRLInnerMemo, TMemo)

 public:
  using TMemo::TMemo;

  // The container it sits in.
  TWinControl* GetOwnerControl() override;
  void WndProc(TMessage& AMessage) override;
  // The context menu while it shows (nil before the first).
  TZRLPopupMenu* ContextMenu() const noexcept { return FContextMenu.get(); }

 protected:
  // The container's Changed (OnChange), then the bars follow.
  void Change() override;
  // The disabled text colour of the container's style.
  TColor GrayTextColor() override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  void KeyPress(char16_t& AKey) override;
  void KeyUp(uint16_t& AKey, TShiftState AShift) override;
  // Then the container's, in its coordinates.
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  // The memo's own context menu, for what the container leaves: the edit commands.
  void DefaultHandler(TMessage& AMessage) override;

 private:
  TZRLCustomEditContainer* Container() const;
  void ContextMenuClick(TObject* Sender);

  TOwned<TZRLPopupMenu> FContextMenu;
};

class TZRLMemo : public TZRLCustomEditContainer {
  ZRL_CLASS(TZRLMemo, TZRLCustomEditContainer)
  ZRL_PUBLISHED(TZRLMemo)

 public:
  // With its inner memo at once, before any window.
  explicit TZRLMemo(TComponent* AOwner);
  ~TZRLMemo() override;

  TZRLInnerMemo* InnerMemo() const noexcept { return FInnerMemo; }

  // Forwarded to the inner memo.
  TStrings* Lines() const noexcept { return FInnerMemo->Lines(); }
  void SetLines(TStrings* AValue) { FInnerMemo->SetLines(AValue); }
  bool HideSelection() const noexcept { return FInnerMemo->HideSelection(); }
  void SetHideSelection(bool AValue) { FInnerMemo->SetHideSelection(AValue); }
  int32_t MaxLength() const noexcept { return FInnerMemo->MaxLength(); }
  void SetMaxLength(int32_t AValue) { FInnerMemo->SetMaxLength(AValue); }
  bool ReadOnly() const noexcept { return FInnerMemo->ReadOnly(); }
  void SetReadOnly(bool AValue) { FInnerMemo->SetReadOnly(AValue); }
  // Stored in the inner memo; a change lays the container out again.
  TScrollStyle GetScrollBars() const override { return FInnerMemo->ScrollBars(); }
  void SetScrollBars(TScrollStyle AValue) override;
  TScrollStyle ScrollBars() const { return GetScrollBars(); }
  // The lines as one text.
  const UnicodeString& Text() const noexcept override { return FInnerMemo->Text(); }
  void SetText(const UnicodeString& AValue) { FInnerMemo->SetText(AValue); }
  int32_t SelStart() const noexcept { return FInnerMemo->SelStart(); }
  void SetSelStart(int32_t AValue) { FInnerMemo->SetSelStart(AValue); }
  int32_t SelLength() const noexcept { return FInnerMemo->SelLength(); }
  void SetSelLength(int32_t AValue) { FInnerMemo->SetSelLength(AValue); }
  UnicodeString SelText() const { return FInnerMemo->SelText(); }
  void SetSelText(std::u16string_view AValue) { FInnerMemo->SetSelText(AValue); }
  TPoint CaretPos() const { return FInnerMemo->CaretPos(); }
  void SetCaretPos(const TPoint& AValue) { FInnerMemo->SetCaretPos(AValue); }
  // The caret's line; empty when the caret stands past the lines (after a break at the end).
  UnicodeString SelLine() const;
  void Clear() { FInnerMemo->Clear(); }
  void CopyToClipboard() { FInnerMemo->CopyToClipboard(); }
  void CutToClipboard() { FInnerMemo->CutToClipboard(); }
  void PasteFromClipboard() { FInnerMemo->PasteFromClipboard(); }

 protected:
  // The inner memo made at construction, handed over with the window.
  TOwned<TWinControl> CreateEditor() override;

 private:
  TZRLInnerMemo* FInnerMemo = nullptr;
  TOwned<TZRLInnerMemo> FPendingInnerMemo;  // until the base takes it
};
