/*
 * Wraps a platform memo in a styled container and keeps two skinned scroll bars in step with the
 * memo's native scroll state. Scrolling runs both ways: a skinned bar calls Scroll, which moves
 * the memo by message, while scrolling or editing in the memo ends in SynchronizeScrollBars, which
 * copies range, page and position back. The FScrolling flag keeps the first path from setting off
 * the second halfway. Input goes through the memo's own handlers and then on to the container. The
 * bars and their style exist only from AfterConstruction on, so the layout methods test for them.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.Memo.h"

#include <algorithm>

#include "Platform/Controls/Menus.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Windows.h"

ZRL_IMPLEMENT_CLASS(TZRLCustomEditContainer)
ZRL_IMPLEMENT_CLASS(TZRLInnerMemo, IZRLInnerControl)
ZRL_IMPLEMENT_CLASS(TZRLMemo)

// ==== TZRLCustomEditContainer ====

TZRLCustomEditContainer::TZRLCustomEditContainer(TComponent* AOwner) : TZRLCustomEdit(AOwner) {
  SetControlStyle(ControlStyle() + csOpaque);
  SetDoubleBuffered(true);
  SetAutoHeight(false);
}

TZRLCustomEditContainer::~TZRLCustomEditContainer() = default;

void TZRLCustomEditContainer::AfterConstruction() {
  // The style comes first because makeBar hands its pointer to both bars, and the base call comes
  // last because its sizing reaches CalculateContent, which does nothing without bars.
  FStyleScrollBox = MakeOwned<TZRLStyleScrollBox>(this);
  const auto makeBar = [this](TScrollBarKind AKind, TScrollEvent AOnScroll) {
    TOwned<TZRLScrollBar> bar = MakeOwned<TZRLScrollBar>(nullptr);
    bar->SetKind(AKind);
    bar->SetStyle(FStyleScrollBox.get());
    bar->OnScroll = AOnScroll;
    bar->SetParent(this);
    return bar;
  };
  FScrollBarHorz = makeBar(sbHorizontal, MethodOf<&TZRLCustomEditContainer::HorzScroll>(this));
  FScrollBarVert = makeBar(sbVertical, MethodOf<&TZRLCustomEditContainer::VertScroll>(this));
  TZRLCustomEdit::AfterConstruction();
}

void TZRLCustomEditContainer::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FScrollBarHorz.Free(); });
  errors.Run([this] { FScrollBarVert.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLCustomEditContainer::SynchronizeScrollBars() {
  // While Scroll is sending its message, the memo's WndProc calls back here; returning keeps the
  // bar being moved from being overwritten halfway.
  if (FScrolling || !FScrollBarHorz || !FScrollBarVert) return;
  TWinControl* editor = Editor();
  const auto follow = [editor](TZRLScrollBar* ABar, int32_t AObject, int32_t AKind) {
    bool enabled = false;
    if (editor && editor->HandleAllocated() && ABar->Visible()) {
      SCROLLBARINFO barInfo;
      SCROLLINFO info;
      info.fMask = SIF_ALL;
      // If either query fails, the bar ends up disabled and keeps its earlier parameters.
      if (GetScrollBarInfo(editor->Handle(), AObject, barInfo) && GetScrollInfo(editor->Handle(), AKind, info)) {
        ABar->SetScrollParams(info, true);
        // nMax is the last position, counted from 0: 20 lines give nMax 19, and with a page of 20
        // everything fits, so the bar is disabled; nMax 20 enables it. The 64-bit cast avoids
        // comparing a signed nMax with the unsigned nPage.
        enabled = info.nMax >= static_cast<int64_t>(info.nPage) && !(barInfo.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
      }
    }
    ABar->SetEnabled(enabled);
  };
  follow(FScrollBarHorz.get(), OBJID_HSCROLL, SB_HORZ);
  follow(FScrollBarVert.get(), OBJID_VSCROLL, SB_VERT);
}

void TZRLCustomEditContainer::Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) {
  TWinControl* editor = Editor();
  if (!editor || !editor->HandleAllocated()) return;
  const int32_t bar = AKind == sbHorizontal ? SB_HORZ : SB_VERT;
  {
    // The flag is cleared by the scope's end, also on the early return for tracking. The block has
    // to close before SynchronizeScrollBars below, which would otherwise return at once.
    FScrolling = true;
    TScopeExit scrolled([this] { FScrolling = false; });
    SetScrollPos(editor->Handle(), bar, APos, false);
    const bool lineStep = AKind == sbVertical && (ACode == scLineUp || ACode == scLineDown);
    // The numeric values of TScrollCode go out as the message's scroll codes, so the enum has to
    // keep matching the SB_ constants.
    SendMessage(editor->Handle(), AKind == sbHorizontal ? WM_HSCROLL : WM_VSCROLL,
                MAKEWPARAM(static_cast<int32_t>(ACode), lineStep ? 0 : APos), 0);
    // During a thumb drag the bar keeps the position the user gave it; reading back the memo's
    // position would pull the thumb from under the mouse.
    if (ACode == scTrack) return;
    APos = GetScrollPos(editor->Handle(), bar);
  }
  SynchronizeScrollBars();
}

void TZRLCustomEditContainer::CalculateContent(const TRect& R) {
  // Nothing before the bars are made (the object is whole only then).
  if (!FScrollBarHorz || !FScrollBarVert) return;
  const TScrollStyle bars = GetScrollBars();
  const bool horz = bars == ssHorizontal || bars == ssBoth;
  const bool vert = bars == ssVertical || bars == ssBoth;
  // Visibility is set before anything else because GetEditorBounds, SizeGripRect and
  // SynchronizeScrollBars go by it rather than by GetScrollBars.
  FScrollBarHorz->SetVisible(horz);
  FScrollBarVert->SetVisible(vert);
  const int32_t across = vert ? FScrollBarVert->Width() : 0;
  const int32_t down = horz ? FScrollBarHorz->Height() : 0;
  // With R of 185 by 90 and both bars 17 thick, the vertical bar is 73 high at x = 168 and the
  // horizontal one 168 wide at y = 73, which leaves a 17 by 17 corner for the grip. The max keeps
  // sizes from going negative when R is smaller than a bar.
  if (vert) FScrollBarVert->SetBounds(R.Right - across, R.Top, across, std::max(0, R.Height() - down));
  if (horz) FScrollBarHorz->SetBounds(R.Left, R.Bottom - down, std::max(0, R.Width() - across), down);
  SynchronizeScrollBars();
}

void TZRLCustomEditContainer::GetEditorBounds(TRect& R) {
  TZRLCustomEdit::GetEditorBounds(R);
  if (!FScrollBarHorz || !FScrollBarVert) return;
  if (FScrollBarVert->Visible()) R.Right -= FScrollBarVert->Width();
  if (FScrollBarHorz->Visible()) R.Bottom -= FScrollBarHorz->Height();
}

TRect TZRLCustomEditContainer::SizeGripRect() const {
  if (!FScrollBarHorz || !FScrollBarVert || !FScrollBarHorz->Visible() || !FScrollBarVert->Visible()) return TRect();
  const TRect horz = FScrollBarHorz->BoundsRect();
  // Spans from the end of the horizontal bar to the outer edge of the vertical one. With a bar
  // hidden the result above is empty, which DrawContent takes as nothing to draw.
  return TRect(horz.Right, horz.Top, FScrollBarVert->BoundsRect().Right, horz.Bottom);
}

void TZRLCustomEditContainer::DrawContent(TCanvas* ACanvas) {
  const TRect grip = SizeGripRect();
  if (!grip.IsEmpty()) FStyleScrollBox->DrawSizeGripArea(ACanvas->Handle(), grip);
}

void TZRLCustomEditContainer::ResourceChanged() {
  if (!IsDestroying())
    for (TZRLScrollBar* bar : {FScrollBarHorz.get(), FScrollBarVert.get()}) {
      // A bar is null until AfterConstruction has made it.
      if (!bar) continue;
      bar->SetResourceCollection(ResourceCollection());
      bar->SetStyle(FStyleScrollBox.get());
    }
  TZRLCustomEdit::ResourceChanged();
}

void TZRLCustomEditContainer::ResourceCollectionChanged() {
  TZRLCustomEdit::ResourceCollectionChanged();
  if (FStyleScrollBox) FStyleScrollBox->Refresh();
}

void TZRLCustomEditContainer::SetDefaultSize() { SetBounds(Left(), Top(), kDefaultWidth, kDefaultHeight); }

void TZRLCustomEditContainer::SetTargetDPI(int32_t AValue) {
  TZRLCustomEdit::SetTargetDPI(AValue);
  if (FStyleScrollBox) FStyleScrollBox->SetTargetDPI(AValue);
}

void TZRLCustomEditContainer::WndProc(TMessage& AMessage) {
  TZRLCustomEdit::WndProc(AMessage);
  if (AMessage.Msg != WM_COMMAND) return;
  const uint32_t code = static_cast<uint32_t>(AMessage.WParam >> 16) & 0xFFFF;
  TWinControl* editor = Editor();
  // The high word of WParam holds the notification and LParam the sender's handle; comparing the
  // handle ignores the same codes from other child controls.
  if ((code == EN_HSCROLL || code == EN_VSCROLL) && editor && editor->HandleAllocated() &&
      reinterpret_cast<HWND>(AMessage.LParam) == editor->Handle())
    SynchronizeScrollBars();
}

// ==== TZRLInnerMemo ====

TWinControl* TZRLInnerMemo::GetOwnerControl() { return Parent(); }

// Null when the parent is not such a container, so callers test the result and the memo then
// behaves as a plain TMemo.
TZRLCustomEditContainer* TZRLInnerMemo::Container() const { return Cast<TZRLCustomEditContainer>(Parent()); }

void TZRLInnerMemo::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    // No frame of its own: the client area is the whole window, nothing is painted around it, and
    // every point of it is the client's.
    case WM_NCCALCSIZE: AMessage.Result = 0; return;
    case WM_NCPAINT: AMessage.Result = 0; return;
    case WM_NCHITTEST: AMessage.Result = HTCLIENT; return;
    case WM_CONTEXTMENU: {
      // Focus moves before the menu opens, so its edit commands act on a focused memo.
      if (!Focused() && CanFocus()) SetFocus();
      TZRLCustomEditContainer* container = Container();
      AMessage.Result = container && container->HandleAllocated()
                            ? container->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(container->Handle()), AMessage.LParam)
                            : 0;
      // A result of 0 means the container did not take the message; it then goes the memo's normal
      // way, where DefaultHandler offers the edit commands.
      if (AMessage.Result == 0) TMemo::WndProc(AMessage);
      return;
    }
    default: break;
  }
  TMemo::WndProc(AMessage);
  // Runs after the base has handled the message, so the bars read the new scroll position and not
  // the old one.
  if (AMessage.Msg == WM_WINDOWPOSCHANGED || AMessage.Msg == WM_HSCROLL || AMessage.Msg == WM_VSCROLL)
    if (TZRLCustomEditContainer* container = Container()) container->SynchronizeScrollBars();
}

void TZRLInnerMemo::Change() {
  TMemo::Change();
  if (TZRLCustomEditContainer* container = Container()) {
    container->Changed();
    container->SynchronizeScrollBars();
  }
}

TColor TZRLInnerMemo::GrayTextColor() {
  TZRLCustomEditContainer* container = Container();
  return container ? container->Style()->GetTextColor(false) : TMemo::GrayTextColor();
}

void TZRLInnerMemo::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TMemo::KeyDown(AKey, AShift);
  // AKey is passed by reference and 0 marks it as consumed: a key the memo's own handler clears
  // does not reach the container, and a change the container makes goes back to the caller.
  // KeyPress and KeyUp work the same way.
  if (TZRLCustomEditContainer* container = Container(); container && AKey != 0) container->KeyDown(AKey, AShift);
}

void TZRLInnerMemo::KeyPress(char16_t& AKey) {
  TMemo::KeyPress(AKey);
  if (TZRLCustomEditContainer* container = Container(); container && AKey != 0) container->KeyPress(AKey);
}

void TZRLInnerMemo::KeyUp(uint16_t& AKey, TShiftState AShift) {
  TMemo::KeyUp(AKey, AShift);
  if (TZRLCustomEditContainer* container = Container(); container && AKey != 0) container->KeyUp(AKey, AShift);
}

void TZRLInnerMemo::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  // Held weakly because an event handler run by the base call may destroy the container; the test
  // afterwards also keeps Left() and Top() from being called on a memo that went with it.
  const TZRLWeak<TZRLCustomEditContainer> container = Container();
  TMemo::MouseDown(AButton, AShift, X, Y);
  // Adding the memo's position is enough because WM_NCCALCSIZE leaves no frame between window and
  // client area: a click at (10, 5) in a memo at (3, 3) reaches the container as (13, 8).
  if (container) container->MouseDown(AButton, AShift, X + Left(), Y + Top());
}

void TZRLInnerMemo::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomEditContainer> container = Container();
  TMemo::MouseMove(AShift, X, Y);
  if (container) container->MouseMove(AShift, X + Left(), Y + Top());
}

void TZRLInnerMemo::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomEditContainer> container = Container();
  TMemo::MouseUp(AButton, AShift, X, Y);
  if (container) container->MouseUp(AButton, AShift, X + Left(), Y + Top());
}

void TZRLInnerMemo::DefaultHandler(TMessage& AMessage) {
  if (AMessage.Msg != WM_CONTEXTMENU) {
    TMemo::DefaultHandler(AMessage);
    return;
  }
  // From the keyboard the menu opens below the caret.
  const bool fromKeyboard = GET_X_LPARAM(AMessage.LParam) == -1 && GET_Y_LPARAM(AMessage.LParam) == -1;
  const TPoint caret = PositionToPoint(SelStart());
  const TPoint at = fromKeyboard ? ClientToScreen(TPoint(caret.X, caret.Y + LineHeight()))
                                 : TPoint(GET_X_LPARAM(AMessage.LParam), GET_Y_LPARAM(AMessage.LParam));
  zrPopupEditCommands(FContextMenu, this, MethodOf<&TZRLInnerMemo::ContextMenuClick>(this),
                      [this](TEditCommand ACommand) { return CommandEnabled(ACommand); }, at);
  // Marks the message as handled; since the base handler is skipped too, the native edit menu does
  // not open as well.
  AMessage.Result = 1;
}

void TZRLInnerMemo::ContextMenuClick(TObject* Sender) {
  // Each command's menu item carries its TEditCommand number in Tag; a sender that is no menu item
  // is ignored.
  if (auto* item = Cast<TMenuItem>(Sender)) ExecuteCommand(static_cast<TEditCommand>(item->Tag()));
}

// ==== TZRLMemo ====

void TZRLMemo::PublishProperties(TClassPublisher<TZRLMemo>& P) {
  using M = TZRLMemo;
  P.Property(u"Borders", &M::Borders, &M::SetBorders).Default(true);
  P.Property(u"Lines", &M::Lines, &M::SetLines);
  P.Property(u"HideSelection", &M::HideSelection, &M::SetHideSelection).Default(true);
  P.Property(u"MaxLength", &M::MaxLength, &M::SetMaxLength).Default(0);
  P.Property(u"ReadOnly", &M::ReadOnly, &M::SetReadOnly).Default(false);
  P.Property(u"ScrollBars", &M::ScrollBars, &M::SetScrollBars).Default(ssNone);
  P.Property(u"ResourceCollection", &M::ResourceCollection, &M::SetResourceCollection);
  P.Property(u"Style", &M::Style, &M::SetStyle);
  P.Property(u"StyleScrollBox", &M::StyleScrollBox, &M::SetStyleScrollBox);
}

TZRLMemo::TZRLMemo(TComponent* AOwner) : TZRLCustomEditContainer(AOwner) {
  // Made in the constructor because the property accessors forward to FInnerMemo without a null
  // test and may be used before there is a window.
  FPendingInnerMemo = MakeOwned<TZRLInnerMemo>(nullptr);
  FInnerMemo = FPendingInnerMemo.get();
  // Matches the published default of ScrollBars; the two have to change together.
  FInnerMemo->SetScrollBars(ssNone);
}

TZRLMemo::~TZRLMemo() = default;

// Ownership moves to the caller while FInnerMemo goes on pointing at the same memo, so this can
// hand over the editor just once.
TOwned<TWinControl> TZRLMemo::CreateEditor() { return std::move(FPendingInnerMemo); }

void TZRLMemo::SetScrollBars(TScrollStyle AValue) {
  if (GetScrollBars() == AValue) return;
  // The inner memo stores the setting, so it has to change before the refresh: CalculateContent
  // reads it back through GetScrollBars.
  FInnerMemo->SetScrollBars(AValue);
  FullRefresh();
  AdjustSize();
}

UnicodeString TZRLMemo::SelLine() const {
  const TPoint caret = FInnerMemo->CaretPos();
  TStrings* lines = FInnerMemo->Lines();
  // Rows count from 0: with 3 lines, a caret on row 3 has no line to fetch and gives an empty
  // string.
  return caret.Y < lines->Count() ? lines->Get(caret.Y) : UnicodeString();
}
