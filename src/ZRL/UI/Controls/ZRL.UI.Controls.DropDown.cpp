/*
 * Implements the popup life of the drop-down controls and routes mouse, keyboard and paint work to
 * the button's view info. A press or button click ends in DropDown, which runs the event, has a
 * virtual method make the popup and shows it; the popup's close event queues the virtual free, so
 * descendants can add their own steps at both ends. The weak FDropDown pointer is the shared
 * state: layout draws the button pressed and Focused looks inside the popup while it is set. The
 * button's view info exists only from AfterConstruction on. Code that can run user handlers holds
 * a weak reference to the control and tests it before going on.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.DropDown.h"

#include "Platform/Controls/Forms.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Threading.h"

ZRL_IMPLEMENT_CLASS(TZRLCustomDropDownEditButtonViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLDropDownButtonViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLCustomDropDownEdit)
ZRL_IMPLEMENT_CLASS(TZRLCustomDropDown, IZRLGlyph)
ZRL_IMPLEMENT_CLASS(TZRLDropDown)

// ==== View infos ====

TZRLCustomDropDownEditButtonViewInfo::TZRLCustomDropDownEditButtonViewInfo(IZRLButtonOwner* AOwner)
    : TZRLButtonViewInfo(AOwner) {
  FPart = abpDropDown;
}

TZRLDropDownButtonViewInfo::TZRLDropDownButtonViewInfo(IZRLButtonOwner* AOwner) : TZRLButtonViewInfo(AOwner) {
  SetHasArrow(true);
}

// ==== TZRLCustomDropDownEdit ====

void TZRLCustomDropDownEdit::PublishProperties(TClassPublisher<TZRLCustomDropDownEdit>& P) {
  using C = TZRLCustomDropDownEdit;
  // The published default has to match what the constructor sets: a value equal to its default is
  // not streamed, so a mismatch would be lost on loading.
  P.Property(u"DoubleBuffered", &C::DoubleBuffered, &C::SetDoubleBuffered).Default(true);
  P.Event<TNotifyEvent>(u"OnDropDown");
}

TZRLCustomDropDownEdit::TZRLCustomDropDownEdit(TComponent* AOwner) : TZRLCustomTextEdit(AOwner) {
  SetDoubleBuffered(true);
}

TZRLCustomDropDownEdit::~TZRLCustomDropDownEdit() = default;

void TZRLCustomDropDownEdit::AfterConstruction() {
  // Here, not in the constructor: only a whole object reaches a descendant's factory.
  FButtonViewInfo = CreateButtonViewInfo();
  // Both controls open through this event: the view info reports the click and ButtonClick calls
  // DropDown.
  FButtonViewInfo->OnClick = MethodOf<&TZRLCustomDropDownEdit::ButtonClick>(this);
  TZRLCustomTextEdit::AfterConstruction();
}

// Unsubscribing comes first, so a free queued by DropDownClosed cannot run against a dead control.
// The popup is freed directly here, not by FreeDropDownWindow, because there is no later message
// to wait for.
void TZRLCustomDropDownEdit::BeforeDestruction() {
  TReleaseErrors errors;
  TZRLMainThread::Unsubscribe(this);
  errors.Run([this] {
    if (FDropDown) Free(FDropDown.get());
  });
  errors.Run([this] {
    if (FButtonViewInfo) FButtonViewInfo->EndAnimations();
  });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLButtonViewInfo> TZRLCustomDropDownEdit::CreateButtonViewInfo() {
  return MakeOwned<TZRLCustomDropDownEditButtonViewInfo>(this);
}

// True means that the attempt was made, not that a popup is open: a handler may have disabled the
// control, or CreateDropDownWindow may have made nothing, and the result is still True.
bool TZRLCustomDropDownEdit::DropDown() {
  if (FDropDown || !Enabled()) return false;
  const TZRLWeak<TZRLCustomDropDownEdit> alive = this;
  // The event runs before the popup is made, so a handler can still prepare what it will show. It
  // may also free or disable the control, hence the two checks that follow.
  DoDropDown();
  if (!alive) return false;
  if (Enabled()) CreateDropDownWindow();
  if (FDropDown) {
    ShowDropDownWindow();
    // Lays out again with FDropDown set, which is what turns the button to its pressed state.
    if (alive) FullRefresh();
  }
  return true;
}

void TZRLCustomDropDownEdit::DoDropDown() {
  if (OnDropDown.Assigned()) OnDropDown(this);
}

TClass TZRLCustomDropDownEdit::GetDropDownFormClass() { return TZRLCustomPopupForm::StaticClass(); }

void TZRLCustomDropDownEdit::CreateDropDownWindow() {
  // Owned by the control: it goes with the control if nothing freed it before.
  auto* popup = CreateObject<TZRLCustomPopupForm>(GetDropDownFormClass(), static_cast<TComponent*>(this));
  FDropDown = popup;
  popup->Font()->Assign(Font());
  popup->OnClosePopup = MethodOf<&TZRLCustomDropDownEdit::DropDownClosed>(this);
}

void TZRLCustomDropDownEdit::ShowDropDownWindow() { FDropDown->PopupUnderControl(this, FDropDownAlignment); }

// Dropping an earlier request first leaves one free in the queue even when the popup reports its
// close twice.
void TZRLCustomDropDownEdit::DropDownClosed(TObject*) {
  // Not inside the popup's own event: the free waits for the message queue.
  TZRLMainThread::Unsubscribe(this);
  TZRLMainThread::RunPostponed([this] { FreeDropDownWindow(); }, this);
}

void TZRLCustomDropDownEdit::FreeDropDownWindow() {
  TZRLCustomPopupForm* popup = FDropDown.get();
  if (!popup) return;
  // The pointer is cleared and the event unhooked before PopupClose: a nested call then finds no
  // popup and returns, and the close does not queue another free.
  FDropDown = nullptr;
  popup->OnClosePopup = {};
  popup->PopupClose();
  // A handler of the popup's may have called this: the popup goes once that message is done.
  FreeLater(popup);
  if (!IsDestroying()) FullRefresh();
}

bool TZRLCustomDropDownEdit::Focused() const {
  if (TZRLCustomTextEdit::Focused()) return true;
  if (!FDropDown || !FDropDown->HandleAllocated()) return false;
  const HWND focus = GetFocus();
  // IsChild is false for the window itself, so the popup's own handle is compared separately.
  return focus && (focus == FDropDown->Handle() || IsChild(FDropDown->Handle(), focus));
}

bool TZRLCustomDropDownEdit::CanDropDownAt(int32_t X, int32_t Y) { return TextRect().Contains(TPoint(X, Y)); }

// At scale 1, an R of (0, 0, 100, 25) gives the area (1, 1, 99, 24), a size of 23 and the button
// (76, 1, 99, 24); R.Right becomes 76, so the text stops there. When R is too low for the insets,
// the size is held at 0 and the button is empty instead of inverted.
void TZRLCustomDropDownEdit::CalculateButtons(TRect& R) {
  TZRLCustomTextEdit::CalculateButtons(R);
  // Laid out while it is being made, before its button is there.
  if (!FButtonViewInfo) return;
  const int32_t inset = GetScaleFactor()->Apply(1);
  const TRect area(R.Left + inset, R.Top + inset, R.Right - inset, R.Bottom - inset);
  const int32_t size = std::max(0, area.Height());
  const TRect button(area.Right - size, area.Top, area.Right, area.Bottom);
  FButtonViewInfo->SetIsEnabled(Enabled());
  FButtonViewInfo->SetIsDown(FDropDown != nullptr);
  FButtonViewInfo->Calculate(button);
  R.Right = button.Left;
}

void TZRLCustomDropDownEdit::DrawContent(TCanvas* ACanvas) {
  TZRLCustomTextEdit::DrawContent(ACanvas);
  AssignTextParams(ACanvas);
  FButtonViewInfo->Draw(ACanvas);
}

void TZRLCustomDropDownEdit::FocusChanged() {
  TZRLCustomTextEdit::FocusChanged();
  // Focused is the override, so the button keeps its focused look when the focus went into the
  // popup.
  if (FButtonViewInfo) FButtonViewInfo->SetIsFocused(Focused());
}

TControlCursor TZRLCustomDropDownEdit::GetCursor(const TPoint& P) {
  if (FButtonViewInfo->Bounds().Contains(P)) return crHandPoint;
  return TZRLCustomTextEdit::GetCursor(P);
}

void TZRLCustomDropDownEdit::MouseLeave() {
  TZRLCustomTextEdit::MouseLeave();
  // (-1, -1) lies outside the client area and so outside the button, which ends its hot state.
  FButtonViewInfo->MouseMove(TPoint(-1, -1));
}

// The order matters: focus is taken first, and its handlers may free the control. A left press in
// the text rectangle then opens the popup and never reaches the base or the button; other presses
// go to both.
void TZRLCustomDropDownEdit::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomDropDownEdit> alive = this;
  if (!Focused() && CanFocus()) SetFocus();
  // The press that closed the popup (it activated the form) opens nothing.
  if (!alive || FDropDownJustClosed) return;
  if (AButton == mbLeft && CanDropDownAt(X, Y)) {
    DropDown();
    return;
  }
  TZRLCustomTextEdit::MouseDown(AButton, AShift, X, Y);
  if (alive) FButtonViewInfo->MouseDown(AButton, TPoint(X, Y));
}

void TZRLCustomDropDownEdit::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomDropDownEdit> alive = this;
  TZRLCustomTextEdit::MouseMove(AShift, X, Y);
  if (alive) FButtonViewInfo->MouseMove(TPoint(X, Y));
}

void TZRLCustomDropDownEdit::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomDropDownEdit> alive = this;
  TZRLCustomTextEdit::MouseUp(AButton, AShift, X, Y);
  if (alive) FButtonViewInfo->MouseUp(AButton, TPoint(X, Y));
}

void TZRLCustomDropDownEdit::ButtonClick(TObject*) { DropDown(); }

void TZRLCustomDropDownEdit::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_MOUSEACTIVATE:
      // The form comes back from the popup with this press: it closes the popup and is done.
      if (FDropDown && FDropDown->Popuped()) FDropDownJustClosed = true;
      break;
    case CM_ENABLEDCHANGED:
      // Does nothing when no popup is open.
      if (!Enabled()) CloseDropDown();
      break;
    default: break;
  }
  const TZRLWeak<TZRLCustomDropDownEdit> alive = this;
  const uint32_t msg = AMessage.Msg;
  TZRLCustomTextEdit::WndProc(AMessage);
  // The flag outlives WM_MOUSEACTIVATE (0x0021), which is below WM_MOUSEFIRST (0x0200), and is
  // cleared only after the next mouse message was handled. MouseDown thus sees it for the press
  // that closed the popup, and the following press works normally. The message number is copied
  // beforehand because handlers receive AMessage by reference.
  if (alive && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) FDropDownJustClosed = false;
}

// ==== TZRLCustomDropDown ====

void TZRLCustomDropDown::PublishProperties(TClassPublisher<TZRLCustomDropDown>& P) {
  using C = TZRLCustomDropDown;
  P.Property(u"Caption", &C::Caption, &C::SetCaption);
  P.Property(u"Cursor", &C::Cursor, &C::SetCursor).Default(crHandPoint);
  P.Property(u"FocusOnClick", &C::FocusOnClick, &C::SetFocusOnClick).Default(true);
  P.Property(u"Glyph", &C::Glyph, &C::SetGlyph).Stored(&C::IsGlyphStored);
  P.Property(u"ImageIndex", &C::ImageIndex, &C::SetImageIndex).Default(-1);
  P.Property(u"Images", &C::ButtonsImages, &C::SetButtonsImages);
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"Style", &C::StyleButton, &C::SetStyleButton);
}

// The button's view info is not there yet, so only settings kept elsewhere can be made here.
// Cursor and FocusOnClick repeat their published defaults.
TZRLCustomDropDown::TZRLCustomDropDown(TComponent* AOwner) : TZRLCustomDropDownEdit(AOwner) {
  FGlyph = MakeOwned<TZRLGlyph>(this);
  SetAutoHeight(false);
  SetFocusOnClick(true);
  SetCursor(crHandPoint);
}

TZRLCustomDropDown::~TZRLCustomDropDown() = default;

TZRLGlyph* TZRLCustomDropDown::GetGlyph() { return FGlyph && !FGlyph->Empty() ? FGlyph.get() : nullptr; }

// The caption is stored in the button's view info, as the image index is, so neither can be set
// before AfterConstruction has made it.
void TZRLCustomDropDown::SetCaption(const UnicodeString& AValue) {
  ButtonViewInfo()->SetCaption(AValue);
  FullRefresh();
}

void TZRLCustomDropDown::SetImageIndex(int32_t AValue) {
  ButtonViewInfo()->SetImageIndex(AValue);
  FullRefresh();
}

TZRLBackgroundStyle TZRLCustomDropDown::GetBackgroundStyle() {
  if (ButtonViewInfo() && ButtonViewInfo()->Transparent()) return bsTransparent;
  return TZRLCustomDropDownEdit::GetBackgroundStyle();
}

TOwned<TZRLButtonViewInfo> TZRLCustomDropDown::CreateButtonViewInfo() {
  return MakeOwned<TZRLDropDownButtonViewInfo>(this);
}

TOwned<TZRLStyleButton> TZRLCustomDropDown::CreateStyleButton() { return MakeOwned<TZRLStyleButton>(this); }

// Collapses R to no width, leaving no room for text, and gives the button the whole client area.
// The inherited layout is not called, so the edit's own buttons are not placed.
void TZRLCustomDropDown::CalculateButtons(TRect& R) {
  R.Right = R.Left;
  if (!ButtonViewInfo()) return;
  ButtonViewInfo()->SetIsEnabled(Enabled());
  ButtonViewInfo()->SetIsDown(DropDownWindow() != nullptr);
  ButtonViewInfo()->Calculate(ClientRect());
}

void TZRLCustomDropDown::SetDefaultSize() { SetBounds(Left(), Top(), kDefaultWidth, kDefaultHeight); }

void TZRLCustomDropDown::Paint() {
  AssignTextParams(Canvas());
  ButtonViewInfo()->Draw(Canvas());
}

void TZRLCustomDropDown::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TZRLCustomDropDownEdit::KeyDown(AKey, AShift);
  // The inherited handler can set the key to 0 to mark it as used; the button then does not act on
  // it too.
  if (AKey != 0) ButtonViewInfo()->KeyDown(AKey, AShift);
}

void TZRLCustomDropDown::KeyUp(uint16_t& AKey, TShiftState AShift) {
  TZRLCustomDropDownEdit::KeyUp(AKey, AShift);
  if (AKey != 0) ButtonViewInfo()->KeyUp(AKey, AShift);
}

void TZRLCustomDropDown::Dispatch(TMessage& AMessage) {
  // An accelerator the button accepts ends here with Result 1, which tells the sender that it was
  // handled; any other character goes on to the inherited dispatch.
  if (AMessage.Msg == CM_DIALOGCHAR && ButtonViewInfo()->DialogChar(static_cast<char16_t>(AMessage.WParam))) {
    AMessage.Result = 1;
    return;
  }
  TZRLCustomDropDownEdit::Dispatch(AMessage);
}

// ==== TZRLDropDown ====

void TZRLDropDown::PublishProperties(TClassPublisher<TZRLDropDown>& P) {
  using C = TZRLDropDown;
  P.Property(u"Control", &C::Control, &C::SetControl);
  P.Property(u"DropDownAlignment", &C::DropDownAlignment, &C::SetDropDownAlignment).Default(taLeftJustify);
}

// Nil is accepted and clears the link. A panel that holds this drop-down is refused, since opening
// would move the panel, and the drop-down with it, into the drop-down's own popup.
void TZRLDropDown::SetControl(TControl* AValue) {
  if (AValue == FControl.get()) return;
  auto* container = Cast<TWinControl>(AValue);
  if (AValue && (AValue == this || (container && container->ContainsControl(this))))
    throw EInvalidArgument(Format(u"The %s cannot be used as child", {AValue->Name()}));
  FControl = AValue;
}

void TZRLDropDown::CreateDropDownWindow() {
  // Leaves FDropDown nil, so DropDown shows nothing. Control is read after OnDropDown ran, so a
  // handler may assign it just in time.
  if (IsDesigning() || !FControl) return;
  TZRLCustomDropDown::CreateDropDownWindow();
  TZRLCustomPopupForm* popup = DropDownWindow();
  popup->SetAutoSize(true);
  FControl->SetParent(popup);
  FControl->Show();
}

void TZRLDropDown::FreeDropDownWindow() {
  // Control has to leave before the inherited call gives the popup up for freeing, or it would
  // still be the popup's child then. It is hidden before the move so that it does not appear on
  // the button. While the drop-down is being destroyed it is not taken back.
  if (!IsDestroying() && !IsDesigning() && FControl && DropDownWindow()) {
    FControl->SetAlign(alNone);
    FControl->Hide();
    FControl->SetParent(this);
  }
  TZRLCustomDropDown::FreeDropDownWindow();
}

// ==== UI insight ====

void TZRLUIInsightAdapterDropDown::GetChildren(TObject* AObject, TZRLUIInsightSearchQueueBuilder* ABuilder) const {
  // Control is reported whether or not the popup is open; the inherited children are not added.
  if (auto* dropDown = Cast<TZRLDropDown>(AObject); dropDown && dropDown->Control()) ABuilder->Add(dropDown->Control());
}
