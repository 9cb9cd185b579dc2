/*
 * Arranges panels in a left, centre and right column, lets the user drag them by their captions to
 * another column or out into a tool window, and saves and restores the arrangement. A panel holds
 * its column, index, size and tool window; a change goes to the site's LayoutPanels, which
 * renumbers the panels, places them and rebuilds the splitters. A caption drag runs from MouseDown
 * through BeginCaptionDrag and MoveCaptionDrag to MouseUp, which docks or floats, or it ends in
 * CancelCaptionDrag. Changes made in a group stand between BeginLayout and EndLayout, so that one
 * layout follows them. Panel, site and tool window point at each other, so a link has to be cut on
 * both sides.
 */
#include "Pack/Pack.Docking.h"

#include <algorithm>
#include <array>
#include <optional>

#include "Platform/Graphics/Gdi.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "Platform/System/StringUtils.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"

ZRL_IMPLEMENT_CLASS(TDockPanel)
ZRL_IMPLEMENT_CLASS(TDockFloatForm)
ZRL_IMPLEMENT_CLASS(TDockSite)
ZRL_IMPLEMENT_CLASS(TDockManager)

namespace {

// At 96 DPI: the caption bar's height, the text's inset and the close button's side.
constexpr int32_t kCaptionHeight = 20;
constexpr int32_t kCaptionPadding = 6;
constexpr int32_t kCloseButtonSize = 14;
// How far the pointer moves before a press on a caption counts as a drag.
constexpr int32_t kDragThreshold = 4;

constexpr std::u16string_view kLayoutSection = u"Layout";
constexpr int32_t kLayoutVersion = 1;  // what LoadLayout reads: "1"

}  // namespace

// ==== TDockPanel ====

void TDockPanel::PublishProperties(TClassPublisher<TDockPanel>& P) {
  using S = TDockPanel;
  P.Property(u"AllowFloating", &S::AllowFloating, &S::SetAllowFloating).Default(true);
  P.Property(u"Index", &S::Index, &S::SetIndex).Default(0);
  P.Property(u"ShowCaption", &S::ShowCaption, &S::SetShowCaption).Default(true);
  P.Property(u"Size", &S::Size, &S::SetSize).Default(200);
  P.Property(u"Style", &S::Style, &S::SetStyle);
}

// csAcceptsControls lets the panel hold its content; csDoubleClicks makes a second press arrive
// with ssDouble, which MouseDown uses to dock or float.
TDockPanel::TDockPanel(TComponent* AOwner) : TZRLCustomControl(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls, csDoubleClicks});
}

TDockPanel::~TDockPanel() = default;

void TDockPanel::AfterConstruction() {
  // Made first, because Paint and SetTargetDPI use the style without a null test.
  FStyle = MakeOwned<TPackStyle>(this);
  TZRLCustomControl::AfterConstruction();
}

// The order matters: the drag ends while FSite is still set, since the site's zones are hidden
// through it; then the site forgets the panel; then the tool window goes.
void TDockPanel::BeforeDestruction() {
  if (FDragging) EndCaptionDrag();
  if (FSite) FSite->RemovePanel(this);
  if (TDockFloatForm* form = FFloatForm) {
    // Both directions of the link are cut before the window is hidden and released, so that its
    // closing cannot call back into a panel that is being destroyed.
    FFloatForm = nullptr;
    form->FPanel = nullptr;
    form->RemoveFreeNotification(this);
    SetParent(nullptr);
    // A tool window that is going itself (with its site) takes the panel with it: nothing to release.
    if (!form->ComponentState().Contains(csDestroying)) {
      form->Hide();
      form->Release();
    }
  }
  TZRLCustomControl::BeforeDestruction();
}

// Without a site the new value is only stored; AddPanel lays it out later.
void TDockPanel::Changed() {
  if (FSite) FSite->LayoutPanels();
}

void TDockPanel::SetColumn(TDockColumn AValue) {
  // A value past the last column is ignored: LayoutPanels handles three columns and would never
  // place such a panel.
  if (AValue > dcRight || FColumn == AValue) return;
  FColumn = AValue;
  Changed();
}

// The value is a wish for the order, not a lasting number, because the next layout counts the
// column from 0 again. Of three panels 0, 1, 2, setting the first to 5 leaves it with index 2.
// Equal indices keep the order in which the panels joined the site.
void TDockPanel::SetIndex(int32_t AValue) {
  if (FIndex == AValue) return;
  FIndex = AValue;
  Changed();
}

// The size is a weight within the column, not a height that is kept. It is at least 1, so the sum
// that LayoutPanels divides by is never zero.
void TDockPanel::SetSize(int32_t AValue) {
  AValue = std::clamp(AValue, 1, TDockSite::kMaxLayoutValue);
  if (FSize == AValue) return;
  FSize = AValue;
  Changed();
}

void TDockPanel::SetShowCaption(bool AValue) {
  if (FShowCaption == AValue) return;
  FShowCaption = AValue;
  // The content area changes but the panel's own bounds do not, so the panel realigns its children
  // and the site needs no layout.
  Realign();
  Invalidate();
}

// While the panel floats this is the window's present place; docked, it is the last place
// remembered or loaded, empty when there was none.
TRect TDockPanel::FloatRect() const {
  if (FFloatForm) return FFloatForm->BoundsRect();
  return FFloatRect;
}

int32_t TDockPanel::CaptionHeight() const {
  return FShowCaption ? const_cast<TDockPanel*>(this)->GetScaleFactor()->Apply(kCaptionHeight) : 0;
}

TRect TDockPanel::CaptionRect() const {
  const TRect R = ClientRect();
  return {R.Left, R.Top, R.Right, R.Top + CaptionHeight()};
}

// The button is centred in the caption's height and keeps the same distance from the right edge:
// at 96 DPI, (20 - 14) / 2 = 3 pixels. Without a caption the rectangle is empty and contains no
// point.
TRect TDockPanel::CloseButtonRect() const {
  if (!FShowCaption) return {};
  const TRect caption = CaptionRect();
  const int32_t side = const_cast<TDockPanel*>(this)->GetScaleFactor()->Apply(kCloseButtonSize);
  const int32_t top = caption.Top + (caption.Height() - side) / 2;
  const int32_t right = caption.Right - (caption.Height() - side) / 2;
  return {right - side, top, right, top + side};
}

// At 96 DPI a panel of 200 by 100 leaves its content 1, 20, 199, 99 with a caption and 1, 1, 199,
// 99 without.
void TDockPanel::AdjustClientRect(TRect& ARect) {
  TZRLCustomControl::AdjustClientRect(ARect);
  ARect.Top += CaptionHeight();
  // The one-pixel frame around the panel's content.
  ARect.Left += 1;
  ARect.Right -= 1;
  ARect.Bottom -= 1;
  // With a caption the top line of the frame is painted over by the caption bar, so only a panel
  // without one needs this extra row.
  if (!FShowCaption) ARect.Top += 1;
}

void TDockPanel::SetTargetDPI(int32_t AValue) { FStyle->SetTargetDPI(AValue); }

void TDockPanel::Paint() {
  TCanvas* canvas = Canvas();
  const HDC dc = canvas->Handle();
  const TRect R = ClientRect();
  zrFillRect(dc, R, FStyle->ColorContent()->AsColor());
  zrDrawFrame(dc, R, FStyle->ColorBorder1()->AsColor());
  if (!FShowCaption) return;
  const TRect caption = CaptionRect();
  zrFillRect(dc, caption, FStyle->ColorHot()->AsColor());
  const TRect close = CloseButtonRect();
  const int32_t padding = GetScaleFactor()->Apply(kCaptionPadding);
  FStyle->AssignFont(canvas, Enabled());
  // The text stops half a padding before the close button and ends in an ellipsis when it is too
  // long.
  zrDrawText(dc, Caption(), TRect(caption.Left + padding, caption.Top, close.Left - padding / 2, caption.Bottom),
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The close button: a cross in the text colour, on the selection colour while pressed.
  if (FClosePressed) zrFillRect(dc, close, FStyle->ColorSelection()->AsColor());
  // Two diagonals, a square of the line's width a step.
  const int32_t inset = std::max(3, close.Width() / 4);
  const int32_t width = std::max(1, GetScaleFactor()->Apply(1));
  const TColor color = FStyle->GetTextColor(Enabled());
  // At 96 DPI the button is 14 wide and the inset 3, so there are 8 steps: one diagonal runs from
  // offset 3 to 10, the other from 10 back to 3.
  const int32_t length = close.Width() - 2 * inset;
  for (int32_t i = 0; i < length; ++i) {
    const int32_t y = close.Top + inset + i;
    zrFillRect(dc, TRect(close.Left + inset + i, y, close.Left + inset + i + width, y + width), color);
    zrFillRect(dc, TRect(close.Right - inset - i - width, y, close.Right - inset - i, y + width), color);
  }
}

void TDockPanel::WndProc(TMessage& AMessage) {
  // Another window took the pointer (a menu, a dialog) while the button still holds the caption;
  // the release itself lets the capture go before the panel hears of it.
  if (AMessage.Msg == WM_CAPTURECHANGED && FDragging && GetAsyncKeyState(VK_LBUTTON) < 0) CancelCaptionDrag();
  // The base class handles the message first, so Caption and Visible already have their new values
  // below.
  TZRLCustomControl::WndProc(AMessage);
  switch (AMessage.Msg) {
    case CM_TEXTCHANGED:
      if (FFloatForm) FFloatForm->SetCaption(Caption());
      Invalidate();
      break;
    case CM_VISIBLECHANGED:
      // A floating panel passes its visibility on to its window. For a docked one the site must
      // lay out again, because ColumnPanels counts visible panels only.
      if (FFloatForm)
        FFloatForm->SetVisible(Visible());
      else
        Changed();
      break;
    default: break;
  }
}

// Clears the pointer to a tool window or site that is being freed, so that no later call goes
// through it.
void TDockPanel::Notification(TComponent* AComponent, TOperation AOperation) {
  TZRLCustomControl::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FFloatForm) FFloatForm = nullptr;
  if (AComponent == FSite) FSite = nullptr;
}

// Does nothing when floating is not allowed, without a site or when the panel floats already. An
// empty ARect means the panel's present place on the screen and its present size.
void TDockPanel::Float(const TRect& ARect) {
  if (!FAllowFloating || !FSite || FFloatForm) return;
  TRect place = ARect;
  if (place.IsEmpty()) {
    const TPoint origin = ClientToScreen(TPoint(0, 0));
    place = TRect(origin.X, origin.Y, origin.X + Width(), origin.Y + Height());
  }
  // The site owns the tool window: it goes with the site's form at the latest.
  auto* form = MakeOwned<TDockFloatForm>(FSite).release();
  form->FPanel = this;
  form->FreeNotification(this);
  form->SetCaption(Caption());
  // Ties the tool window to the form that holds the site, so that it stays above that form.
  form->SetPopupParent(GetParentForm(FSite));
  form->SetBounds(place.Left, place.Top, std::max(place.Width(), 1), std::max(place.Height(), 1));
  // Set before the parent changes and the site lays out: the layout has to count the panel as
  // floating and close the gap it leaves.
  FFloatForm = form;
  SetParent(form);
  SetAlign(alClient);
  FSite->LayoutPanels();
  if (Visible()) form->Show();
}

// The reverse of Float. The window's place is kept in FFloatRect, so that a double click on the
// caption later floats the panel there again.
void TDockPanel::Dock() {
  TDockFloatForm* form = FFloatForm;
  if (!form || !FSite) return;
  FFloatRect = form->BoundsRect();
  // The links are cut before the panel changes its parent, so hiding and releasing the window no
  // longer concerns the panel.
  FFloatForm = nullptr;
  form->FPanel = nullptr;
  form->RemoveFreeNotification(this);
  // The site places its panels with SetBounds, which an alignment left over from the tool window
  // would override.
  SetAlign(alNone);
  SetParent(FSite);
  FSite->LayoutPanels();
  // Freed once the loop turns: the call may come from a message of the panel's own.
  form->Hide();
  form->Release();
}

// Hiding the panel hides its window by way of CM_VISIBLECHANGED. The panel still counts as
// floating, so making it visible again shows the same window.
void TDockPanel::FloatFormClosed() { SetVisible(false); }

// A press in the caption is tested in this order: the close button, a double click, then the
// possible start of a drag. A press elsewhere is left to the base class.
void TDockPanel::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TZRLCustomControl::MouseDown(AButton, AShift, X, Y);
  if (AButton != mbLeft || !FShowCaption || !CaptionRect().Contains(TPoint(X, Y))) return;
  if (CloseButtonRect().Contains(TPoint(X, Y))) {
    FClosePressed = true;
    SetMouseCapture(true);
    Invalidate();
    return;
  }
  if (AShift.Contains(ssDouble)) {
    // The second press of a double click must not arm a drag, or a small move before the release
    // would pull the panel away at once.
    FCaptionPressed = false;
    if (Floating())
      Dock();
    else
      Float(FFloatRect);
    return;
  }
  FCaptionPressed = true;
  // Kept in screen coordinates, since a floating panel moves with its window during the drag and
  // client coordinates would shift along.
  FPressPoint = ClientToScreen(TPoint(X, Y));
  SetMouseCapture(true);
}

void TDockPanel::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  TZRLCustomControl::MouseMove(AShift, X, Y);
  if (!FCaptionPressed || !FSite) return;
  // The pointer on the screen, not through the window's place: a floating window that follows it
  // may not have heard of its own move yet.
  TPoint screen;
  if (!GetCursorPos(screen)) screen = ClientToScreen(TPoint(X, Y));
  if (!FDragging) {
    const int32_t threshold = GetScaleFactor()->Apply(kDragThreshold);
    // At 96 DPI a move of 3 pixels both ways is still a click, while 4 pixels in either direction
    // start the drag. Once it has started the distance no longer counts, so the pointer may come
    // back to where it began.
    if (std::abs(screen.X - FPressPoint.X) < threshold && std::abs(screen.Y - FPressPoint.Y) < threshold) return;
    BeginCaptionDrag();
  }
  MoveCaptionDrag(screen);
}

// Ends whichever press is under way. The flags are taken and cleared first, so nothing that the
// steps below set off finds an old press.
void TDockPanel::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TZRLCustomControl::MouseUp(AButton, AShift, X, Y);
  if (AButton != mbLeft) return;
  const bool closePressed = std::exchange(FClosePressed, false);
  const bool captionPressed = std::exchange(FCaptionPressed, false);
  const bool dragged = FDragging;
  // Ended before the capture is let go, so that the message about the lost capture finds no drag
  // to cancel.
  if (dragged) EndCaptionDrag();
  if (!closePressed && !captionPressed) return;
  SetMouseCapture(false);
  if (closePressed) {
    Invalidate();
    // Letting go outside the button takes the press back and leaves the panel shown.
    if (CloseButtonRect().Contains(TPoint(X, Y))) SetVisible(false);
    return;
  }
  if (!dragged || !FSite) return;
  TPoint screen;
  if (!GetCursorPos(screen)) screen = ClientToScreen(TPoint(X, Y));
  // Over a column the panel docks there. Elsewhere a docked panel starts to float, while a
  // floating one stays where its window followed the pointer.
  if (const std::optional<TDockZone> zone = FSite->ZoneAt(screen, this))
    FSite->DockAt(this, *zone);
  else if (!Floating())
    FloatAtDrop(screen);
}

void TDockPanel::FloatAtDrop(const TPoint& AScreen) {
  // The window's caption bar lands where the pointer let go, the pointer where it held the caption.
  const TPoint origin = ClientToScreen(TPoint(0, 0));
  // With the panel's corner at 100, 100, the caption held at 130, 110 and the drop at 500, 300,
  // the window opens at 470, 290.
  const int32_t left = AScreen.X - (FPressPoint.X - origin.X);
  const int32_t top = AScreen.Y - (FPressPoint.Y - origin.Y);
  Float(TRect(left, top, left + Width(), top + Height()));
}

void TDockPanel::BeginCaptionDrag() {
  FDragging = true;
  // Empty for a docked panel, which tells CancelCaptionDrag that there is no window to put back.
  FDragWindowStart = FFloatForm ? FFloatForm->BoundsRect() : TRect();
  // Escape reaches the form whose control has the keyboard first: the site's, or the tool window's.
  for (TCustomForm* form : {GetParentForm(FSite), static_cast<TCustomForm*>(FFloatForm)}) {
    if (!form) continue;
    const uint32_t handler = form->AddShortCutHandler([this](uint16_t AKey, TShiftState AShift) {
      const bool plain = !AShift.Contains(ssShift) && !AShift.Contains(ssCtrl) && !AShift.Contains(ssAlt);
      if (AKey != VK_ESCAPE || !plain || !FDragging) return false;
      CancelCaptionDrag();
      return true;
    });
    // Weak, because a form may be freed during the drag; EndCaptionDrag passes over one that has
    // gone.
    FEscapeHandlers.emplace_back(TZRLWeak<TCustomForm>(form), handler);
  }
}

void TDockPanel::MoveCaptionDrag(const TPoint& AScreen) {
  if (FFloatForm) {
    // The window follows the pointer, which keeps its hold on the caption.
    const TRect& start = FDragWindowStart;
    // Reckoned from the place at the start of the drag rather than from the last move, so that
    // missed or rounded moves cannot add up.
    FFloatForm->SetBounds(start.Left + AScreen.X - FPressPoint.X, start.Top + AScreen.Y - FPressPoint.Y,
                          start.Width(), start.Height());
  }
  const std::optional<TDockZone> zone = FSite->ZoneAt(AScreen, this);
  // Outside every column the zones stay visible but none is marked. A docked panel itself does not
  // move until the button is released.
  FSite->ShowZones(zone ? &*zone : nullptr);
}

// Common to drop, cancel and destruction: it takes away what BeginCaptionDrag set up and leaves
// the window's place and the pressed state to the caller.
void TDockPanel::EndCaptionDrag() {
  FDragging = false;
  for (auto& [form, handler] : FEscapeHandlers)
    if (form) form->RemoveShortCutHandler(handler);
  FEscapeHandlers.clear();
  if (FSite) FSite->HideZones();
}

void TDockPanel::CancelCaptionDrag() {
  if (!FDragging) return;
  EndCaptionDrag();
  // The button may still be down; with the flag cleared, further moves and the release do nothing.
  FCaptionPressed = false;
  if (FFloatForm && !FDragWindowStart.IsEmpty())
    FFloatForm->SetBounds(FDragWindowStart.Left, FDragWindowStart.Top, FDragWindowStart.Width(),
                          FDragWindowStart.Height());
  SetMouseCapture(false);
}

// ==== TDockFloatForm ====

TDockFloatForm::TDockFloatForm(TComponent* AOwner) : TZRLForm(AOwner) {
  SetBorderStyle(bsSizeToolWin);
  // Hidden until Float has given it bounds, a popup parent and the panel.
  SetVisible(false);
}

void TDockFloatForm::DoClose(TCloseAction& AAction) {
  TZRLForm::DoClose(AAction);
  // Set after the inherited call so that it overrides any other choice. The window must survive
  // its closing, because the panel still lives in it.
  AAction = caHide;
  if (FPanel) FPanel->FloatFormClosed();
}

// ==== TDockSite ====

void TDockSite::PublishProperties(TClassPublisher<TDockSite>& P) {
  using S = TDockSite;
  // Widths are kept at 96 DPI and scaled when the site lays out, so a saved layout fits a screen
  // of another resolution.
  P.Property(u"LeftWidth", &S::LeftWidth, &S::SetLeftWidth).Default(220);
  P.Property(u"RightWidth", &S::RightWidth, &S::SetRightWidth).Default(220);
  P.Property(u"Style", &S::Style, &S::SetStyle);
}

TDockSite::TDockSite(TComponent* AOwner) : TZRLCustomControl(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
}

TDockSite::~TDockSite() = default;

void TDockSite::AfterConstruction() {
  FStyle = MakeOwned<TPackStyle>(this);
  TZRLCustomControl::AfterConstruction();
}

void TDockSite::BeforeDestruction() {
  FZoneWindow.Free();
  // The panels lose their pointer to the site before it goes, so that none of them asks a
  // half-destroyed site for a layout.
  for (TDockPanel* panel : FPanels) {
    panel->FSite = nullptr;
    panel->RemoveFreeNotification(this);
  }
  FPanels.clear();
  TZRLCustomControl::BeforeDestruction();
}

// A panel freed by anyone leaves the list here. It is only compared by address, never used, as it
// is already being destroyed.
void TDockSite::Notification(TComponent* AComponent, TOperation AOperation) {
  TZRLCustomControl::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  const auto found = std::find(FPanels.begin(), FPanels.end(), AComponent);
  if (found == FPanels.end()) return;
  FPanels.erase(found);
  if (!ComponentState().Contains(csDestroying)) LayoutPanels();
}

// A panel belongs to one site at a time and leaves its former one first. One that floats keeps its
// tool window as parent and joins the layout when it docks.
void TDockSite::AddPanel(TDockPanel* APanel) {
  if (!APanel || APanel->FSite == this) return;
  if (APanel->FSite) APanel->FSite->RemovePanel(APanel);
  FPanels.push_back(APanel);
  APanel->FSite = this;
  APanel->FreeNotification(this);
  if (!APanel->Floating()) APanel->SetParent(this);
  LayoutPanels();
}

// Only ends the membership: the panel's parent and its tool window stay as they are. A panel that
// is not in the list is ignored.
void TDockSite::RemovePanel(TDockPanel* APanel) {
  const auto found = std::find(FPanels.begin(), FPanels.end(), APanel);
  if (found == FPanels.end()) return;
  FPanels.erase(found);
  APanel->FSite = nullptr;
  APanel->RemoveFreeNotification(this);
  LayoutPanels();
}

// Upper and lower case count as equal; of several panels with the same name the first one added is
// found.
TDockPanel* TDockSite::FindPanel(std::u16string_view AName) const {
  for (TDockPanel* panel : FPanels)
    if (SameText(panel->Name(), AName)) return panel;
  return nullptr;
}

// Stores the width asked for even when the site is too narrow for it. LayoutPanels shrinks only
// what is shown, so the width comes back when the site grows.
void TDockSite::SetLeftWidth(int32_t AValue) {
  AValue = std::clamp(AValue, 0, kMaxLayoutValue);
  if (FLeftWidth == AValue) return;
  FLeftWidth = AValue;
  LayoutPanels();
}

void TDockSite::SetRightWidth(int32_t AValue) {
  AValue = std::clamp(AValue, 0, kMaxLayoutValue);
  if (FRightWidth == AValue) return;
  FRightWidth = AValue;
  LayoutPanels();
}

void TDockSite::SetCenterMinWidth(int32_t AValue) {
  AValue = std::clamp(AValue, 0, kMaxLayoutValue);
  if (FCenterMinWidth == AValue) return;
  FCenterMinWidth = AValue;
  LayoutPanels();
}

// Calls may be nested; the last one lays out, and only if something asked for it meanwhile. A call
// without a matching BeginLayout has no effect.
void TDockSite::EndLayout() {
  if (FLayoutLock > 0 && --FLayoutLock == 0 && FLayoutPending) LayoutPanels();
}

// The panels that take up room in the column, from top to bottom: docked and visible ones only.
// The stable sort leaves equal indices in the order of FPanels.
std::vector<TDockPanel*> TDockSite::ColumnPanels(TDockColumn AColumn) const {
  std::vector<TDockPanel*> result;
  for (TDockPanel* panel : FPanels)
    if (panel->FColumn == AColumn && !panel->Floating() && panel->Visible()) result.push_back(panel);
  std::stable_sort(result.begin(), result.end(), [](TDockPanel* A, TDockPanel* B) { return A->FIndex < B->FIndex; });
  return result;
}

void TDockSite::Resize() {
  TZRLCustomControl::Resize();
  LayoutPanels();
}

void TDockSite::SetTargetDPI(int32_t AValue) {
  FStyle->SetTargetDPI(AValue);
  LayoutPanels();
}

// Works out the whole arrangement anew from the panels' columns, indices and sizes. While locked
// it only notes that a layout is due, and EndLayout makes up for it.
void TDockSite::LayoutPanels() {
  if (FLayoutLock > 0 || ComponentState().Contains(csDestroying)) {
    FLayoutPending = true;
    return;
  }
  FLayoutPending = false;
  // Every column's indices from 0, in their order (hidden and floating panels keep their places).
  for (const TDockColumn column : {dcLeft, dcCenter, dcRight}) {
    std::vector<TDockPanel*> all;
    for (TDockPanel* panel : FPanels)
      if (panel->FColumn == column) all.push_back(panel);
    std::stable_sort(all.begin(), all.end(), [](TDockPanel* A, TDockPanel* B) { return A->FIndex < B->FIndex; });
    // Indices 0, 3, 3, 7 become 0, 1, 2, 3. From here on each index in a column is unique, which
    // DockAt relies on when it makes room for a panel.
    for (size_t i = 0; i < all.size(); ++i) all[i]->FIndex = static_cast<int32_t>(i);
  }
  FSplitters.clear();
  TZRLScaleFactor* scale = GetScaleFactor();
  const TRect R = ClientRect();
  const int32_t splitter = scale->Apply(kSplitterSize);
  const std::array<std::vector<TDockPanel*>, 3> columns{ColumnPanels(dcLeft), ColumnPanels(dcCenter),
                                                        ColumnPanels(dcRight)};
  // A side column with nothing to show takes neither width nor a splitter.
  int32_t left = columns[dcLeft].empty() ? 0 : scale->Apply(FLeftWidth);
  int32_t right = columns[dcRight].empty() ? 0 : scale->Apply(FRightWidth);
  const int32_t gaps = (columns[dcLeft].empty() ? 0 : splitter) + (columns[dcRight].empty() ? 0 : splitter);
  // Sides wider than the site leaves them (the centre keeps its least width) share what there is,
  // in their proportion.
  const int32_t centre = columns[dcCenter].empty() ? 0 : scale->Apply(FCenterMinWidth);
  if (left + right + gaps + centre > R.Width() && left + right > 0) {
    const int32_t room = std::max(0, R.Width() - gaps - centre);
    const int32_t total = left + right;
    // With widths of 300 and 100 and room for 200, the left gets 300 * 200 / 400 = 150 and the
    // right the remaining 50. Taking the remainder keeps the sum exact, and the 64-bit product
    // cannot overflow.
    left = static_cast<int32_t>(int64_t{left} * room / total);
    right = room - left;
  }
  // Shares a column's height by the panels' sizes. Each lower edge comes from the running sum, so
  // rounding does not build up: three equal panels in a room of 10 get edges at 3 and 6 and
  // heights of 3, 3 and 4, the last one always reaching the bottom.
  const auto place = [&](const std::vector<TDockPanel*>& APanels, TDockColumn AColumn, int32_t ALeft, int32_t ARight) {
    if (APanels.empty()) return;
    const int64_t count = static_cast<int64_t>(APanels.size());
    const int64_t room = std::max<int64_t>(0, R.Height() - splitter * (count - 1));
    int64_t sum = 0;
    for (TDockPanel* panel : APanels) sum += panel->FSize;
    int64_t before = 0;
    int32_t top = R.Top;
    for (size_t i = 0; i < APanels.size(); ++i) {
      before += APanels[i]->FSize;
      const int32_t bottom = i + 1 == APanels.size()
                                 ? R.Bottom
                                 : R.Top + static_cast<int32_t>(room * before / sum) + splitter * static_cast<int32_t>(i);
      APanels[i]->SetBounds(ALeft, top, std::max(0, ARight - ALeft), std::max(0, bottom - top));
      if (i + 1 < APanels.size()) {
        // A splitter between panels names its two neighbours. Those beside a side column are added
        // without them, and that is how GetCursor and DragSplitter tell the two kinds apart.
        FSplitters.push_back({TRect(ALeft, bottom, ARight, bottom + splitter), AColumn, APanels[i], APanels[i + 1]});
        top = bottom + splitter;
      }
    }
  };
  int32_t centreLeft = R.Left;
  if (!columns[dcLeft].empty()) {
    place(columns[dcLeft], dcLeft, R.Left, R.Left + left);
    FSplitters.push_back({TRect(R.Left + left, R.Top, R.Left + left + splitter, R.Bottom), dcLeft});
    centreLeft = R.Left + left + splitter;
  }
  int32_t centreRight = R.Right;
  if (!columns[dcRight].empty()) {
    centreRight = R.Right - right - splitter;
    FSplitters.push_back({TRect(centreRight, R.Top, centreRight + splitter, R.Bottom), dcRight});
    place(columns[dcRight], dcRight, R.Right - right, R.Right);
  }
  // The centre takes what lies between the side columns, with a width of 0 rather than a negative
  // one when nothing is left.
  place(columns[dcCenter], dcCenter, centreLeft, std::max(centreLeft, centreRight));
  Invalidate();
}

// The area where a drop docks into AColumn. An empty side column has one as well, or no panel
// could ever be dropped there.
TRect TDockSite::ZoneRect(TDockColumn AColumn) const {
  const TRect R = ClientRect();
  TZRLScaleFactor* scale = const_cast<TDockSite*>(this)->GetScaleFactor();
  const auto sideWidth = [&](TDockColumn ASide, int32_t AWidth) {
    const std::vector<TDockPanel*> shown = ColumnPanels(ASide);
    // The real width rather than the stored one, because the layout may have had to shrink the
    // column.
    if (!shown.empty()) return shown.front()->Width();
    // Limited to a quarter of the site: with a stored width of 220 at 96 DPI and a site 600 wide,
    // the zone is 150 wide.
    return std::min(scale->Apply(AWidth), R.Width() / 4);
  };
  const int32_t left = R.Left + sideWidth(dcLeft, FLeftWidth);
  const int32_t right = std::max(left, R.Right - sideWidth(dcRight, FRightWidth));
  switch (AColumn) {
    case dcLeft: return {R.Left, R.Top, left, R.Bottom};
    case dcRight: return {right, R.Top, R.Right, R.Bottom};
    default: return {left, R.Top, right, R.Bottom};
  }
}

// The position is the number of shown panels, the dragged one left out, whose middle lies above
// the pointer. With panels of height 100 at 0 and 110 and the pointer at 120, the middles are 50
// and 160 and the position is 1.
std::optional<TDockZone> TDockSite::ZoneAt(const TPoint& AScreen, const TDockPanel* APanel) const {
  if (!Showing()) return std::nullopt;
  const TPoint P = ScreenToClient(AScreen);
  for (const TDockColumn column : {dcLeft, dcCenter, dcRight}) {
    if (!ZoneRect(column).Contains(P)) continue;
    TDockZone zone{column, 0};
    for (TDockPanel* panel : ColumnPanels(column))
      if (panel != APanel && panel->Top() + panel->Height() / 2 < P.Y) ++zone.Position;
    return zone;
  }
  return std::nullopt;
}

// Moves a panel of this site to a zone as ZoneAt gives it. A panel of another site is ignored.
void TDockSite::DockAt(TDockPanel* APanel, const TDockZone& AZone) {
  if (!APanel || APanel->FSite != this) return;
  BeginLayout();
  TScopeExit laidOut([this] { EndLayout(); });
  std::vector<TDockPanel*> shown = ColumnPanels(AZone.Column);
  // ZoneAt did not count the panel being moved, so it must not be counted here either.
  std::erase(shown, APanel);
  // Before the shown panel at the place (the panels from its index on move down one), or after
  // every panel of the column.
  int32_t index = 0;
  if (AZone.Position >= 0 && AZone.Position < static_cast<int32_t>(shown.size())) {
    // The position counts shown panels, the index all of them. With A at 0, a hidden panel at 1
    // and B at 2, position 1 means before B: the panel takes index 2 and B moves to 3.
    index = shown[static_cast<size_t>(AZone.Position)]->FIndex;
    for (TDockPanel* panel : FPanels)
      if (panel != APanel && panel->FColumn == AZone.Column && panel->FIndex >= index) ++panel->FIndex;
  } else {
    for (TDockPanel* panel : FPanels)
      if (panel != APanel && panel->FColumn == AZone.Column) index = std::max(index, panel->FIndex + 1);
  }
  APanel->FColumn = AZone.Column;
  APanel->FIndex = index;
  if (APanel->Floating()) APanel->Dock();
  // The column and index were written without their setters, so a panel that was docked already
  // has not asked for a layout yet.
  FLayoutPending = true;
}

void TDockSite::ShowZones(const TDockZone* AHot) {
  const std::optional<TDockColumn> hot = AHot ? std::optional<TDockColumn>(AHot->Column) : std::nullopt;
  // Called on every move of a drag, so the picture is drawn again only when another column is
  // marked.
  if (FZonesShown && hot == FShownHotColumn) return;
  if (!FZoneWindow) FZoneWindow = MakeOwned<TZRLCompoundControlSubClassDragWindow>(this);
  // Frames only, the rest magenta (left out of the window's shape): nothing beneath is hidden, also
  // where no compositing manager makes the window see-through.
  TZRLScaleFactor* scale = GetScaleFactor();
  const int32_t frame = std::max(1, scale->Apply(2));
  const int32_t hotFrame = std::max(2, scale->Apply(5));
  // At least one pixel each way, so that a site without any extent still yields a bitmap.
  TZRLBitmap picture(std::max(1, ClientWidth()), std::max(1, ClientHeight()), pf24bit);
  TCanvas* canvas = picture.Canvas();
  canvas->Brush()->SetColor(clFuchsia);
  canvas->FillRect(TRect(0, 0, picture.Width(), picture.Height()));
  const HDC dc = canvas->Handle();
  for (const TDockColumn column : {dcLeft, dcCenter, dcRight}) {
    const bool marked = hot == column;
    const int32_t width = marked ? hotFrame : frame;
    const TColor color = marked ? FStyle->ColorSelection()->AsColor() : FStyle->ColorHot()->AsColor();
    const TRect R = ZoneRect(column);
    zrFillRect(dc, TRect(R.Left, R.Top, R.Right, R.Top + width), color);
    zrFillRect(dc, TRect(R.Left, R.Bottom - width, R.Right, R.Bottom), color);
    zrFillRect(dc, TRect(R.Left, R.Top, R.Left + width, R.Bottom), color);
    zrFillRect(dc, TRect(R.Right - width, R.Top, R.Right, R.Bottom), color);
  }
  FZoneWindow->SetBitmap(&picture, true);
  // The window covers the site's client area but is placed in screen coordinates.
  const TPoint origin = ClientToScreen(TPoint(0, 0));
  FZoneWindow->SetBounds(origin.X, origin.Y, picture.Width(), picture.Height());
  FZoneWindow->SetVisible(true);
  FShownHotColumn = hot;
  FZonesShown = true;
}

void TDockSite::HideZones() {
  // Forgetting what was shown makes the next drag draw the zones anew, as the site may have moved
  // or changed its size by then.
  FZonesShown = false;
  FShownHotColumn.reset();
  if (FZoneWindow) FZoneWindow->SetVisible(false);
}

// The site paints only its background, which shows in the gaps of the splitters and in an empty
// centre.
void TDockSite::Paint() {
  zrFillRect(Canvas()->Handle(), ClientRect(), FStyle->ColorContent1()->AsColor());
}

// The pointer is good only until the next layout, which rebuilds FSplitters.
const TDockSite::TSplitter* TDockSite::SplitterAt(const TPoint& P) const {
  for (const TSplitter& splitter : FSplitters)
    if (splitter.Rect.Contains(P)) return &splitter;
  return nullptr;
}

TControlCursor TDockSite::GetCursor(const TPoint& P) {
  if (const TSplitter* splitter = SplitterAt(P)) return splitter->Above ? crSizeNS : crSizeWE;
  return TZRLCustomControl::GetCursor(P);
}

void TDockSite::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TZRLCustomControl::MouseDown(AButton, AShift, X, Y);
  if (AButton != mbLeft) return;
  const TSplitter* splitter = SplitterAt(TPoint(X, Y));
  if (!splitter) return;
  // An index rather than a pointer, because each move lays out again and refills the list. With
  // the same panels shown the splitters are added in the same order, so the index keeps naming the
  // same one.
  FDragSplitter = static_cast<int32_t>(splitter - FSplitters.data());
  // Where in the splitter it was taken hold of, so that it does not jump to the pointer on the
  // first move.
  FDragOffset = TPoint(X - splitter->Rect.Left, Y - splitter->Rect.Top);
  SetMouseCapture(true);
}

void TDockSite::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  TZRLCustomControl::MouseMove(AShift, X, Y);
  if (FDragSplitter >= 0) DragSplitter(TPoint(X, Y));
}

void TDockSite::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TZRLCustomControl::MouseUp(AButton, AShift, X, Y);
  if (AButton != mbLeft || FDragSplitter < 0) return;
  DragSplitter(TPoint(X, Y));
  FDragSplitter = -1;
  SetMouseCapture(false);
}

void TDockSite::DragSplitter(const TPoint& P) {
  // The list may have become shorter since the press, for instance when a panel was hidden.
  if (FDragSplitter < 0 || FDragSplitter >= static_cast<int32_t>(FSplitters.size())) return;
  // A copy, because the setters below lay out and refill the list it comes from.
  const TSplitter splitter = FSplitters[static_cast<size_t>(FDragSplitter)];
  TZRLScaleFactor* scale = GetScaleFactor();
  const TRect R = ClientRect();
  const int32_t thickness = scale->Apply(kSplitterSize);
  const int32_t least = scale->Apply(kMinPanelSize);
  const auto clampTo = [](int32_t AValue, int32_t ALow, int32_t AHigh) {
    // In a site that is too small the upper limit falls below the lower one, for which std::clamp
    // is undefined; the lower limit then wins.
    return AHigh < ALow ? std::max(ALow, 0) : std::clamp(AValue, ALow, AHigh);
  };
  const TPoint at(P.X - FDragOffset.X, P.Y - FDragOffset.Y);
  if (!splitter.Above) {
    // A column's splitter: the side column's width, leaving the centre its least width.
    const int32_t other = splitter.Column == dcLeft ? (ColumnPanels(dcRight).empty() ? 0 : scale->Apply(FRightWidth) + thickness)
                                                    : (ColumnPanels(dcLeft).empty() ? 0 : scale->Apply(FLeftWidth) + thickness);
    const int32_t centre = ColumnPanels(dcCenter).empty() ? least : scale->Apply(FCenterMinWidth);
    // With a site 1000 wide, a splitter of 4, no column on the other side and a least centre of
    // 300, the column can grow to 696.
    const int32_t most = R.Width() - thickness - other - centre;
    // The right column grows as its splitter moves left, so its width is measured from the site's
    // right edge. Both widths go back to 96 DPI, the form in which they are stored.
    if (splitter.Column == dcLeft)
      SetLeftWidth(scale->Revert(clampTo(at.X - R.Left, least, most)));
    else
      SetRightWidth(scale->Revert(clampTo(R.Right - at.X - thickness, least, most)));
    return;
  }
  // A splitter between two panels: the two share their heights anew, the others keep theirs; every
  // panel of the column takes its height as its size, so that the sizes saved are what shows.
  const int32_t top = splitter.Above->Top();
  // The heights of the two neighbours without the splitter. With 100 above and 200 below the total
  // is 300; moving the splitter down by 50 gives each of them 150.
  const int32_t total = splitter.Below->Top() + splitter.Below->Height() - top - thickness;
  const int32_t above = clampTo(at.Y - top, least, total - least);
  // Without the lock each SetSize would lay out at once and change the heights that the loop has
  // still to read.
  BeginLayout();
  TScopeExit laidOut([this] { EndLayout(); });
  for (TDockPanel* panel : ColumnPanels(splitter.Column)) {
    int32_t height = panel->Height();
    if (panel == splitter.Above) height = above;
    if (panel == splitter.Below) height = total - above;
    panel->SetSize(std::max(1, scale->Revert(height)));
  }
  // Lays out even when rounding left every size as it was.
  FLayoutPending = true;
}

// ==== TDockManager ====

namespace {

// The value of AKey when it is a whole number within [ALow, AHigh]; nothing otherwise.
std::optional<int32_t> ReadBounded(TZRLIniFile* AIni, std::u16string_view ASection, std::u16string_view AKey,
                                   int32_t ALow, int32_t AHigh) {
  UnicodeString text;
  int32_t value = 0;
  // A missing, unreadable or out-of-range value is refused rather than forced into the range, so
  // the caller keeps its present setting.
  if (!AIni->ReadStringEx(ASection, AKey, text) || !TryStrToInt(Trim(text), value)) return std::nullopt;
  if (value < ALow || value > AHigh) return std::nullopt;
  return value;
}

// "left,top,right,bottom" with the corner within what X11 can show and a size of 1 to 32767.
std::optional<TRect> ReadFloatRect(TZRLIniFile* AIni, std::u16string_view ASection) {
  UnicodeString text;
  if (!AIni->ReadStringEx(ASection, u"FloatRect", text)) return std::nullopt;
  std::array<int32_t, 4> values{};
  size_t start = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t comma = text.find(u',', start);
    const bool last = i + 1 == values.size();
    // The first three numbers must be followed by a comma and the last must not, so both "1,2,3"
    // and "1,2,3,4,5" are refused.
    if ((comma == UnicodeString::npos) != last) return std::nullopt;
    const std::u16string_view part = std::u16string_view(text).substr(start, last ? UnicodeString::npos : comma - start);
    if (!TryStrToInt(Trim(part), values[i])) return std::nullopt;
    start = comma + 1;
  }
  const TRect R(values[0], values[1], values[2], values[3]);
  constexpr int32_t kLow = -32768, kHigh = TDockSite::kMaxLayoutValue;
  if (R.Left < kLow || R.Left > kHigh || R.Top < kLow || R.Top > kHigh) return std::nullopt;
  // The subtraction is done in 64 bits, since a right edge near the int32_t limit and a negative
  // left edge would overflow 32.
  if (int64_t{R.Right} - R.Left < 1 || int64_t{R.Right} - R.Left > kHigh) return std::nullopt;
  if (int64_t{R.Bottom} - R.Top < 1 || int64_t{R.Bottom} - R.Top > kHigh) return std::nullopt;
  return R;
}

}  // namespace

TDockManager::TDockManager(TComponent* AOwner) : TComponent(AOwner) {}

// The manager does not own the site. The free notification lets Notification clear the pointer
// when the site goes first.
void TDockManager::SetSite(TDockSite* AValue) {
  if (FSite == AValue) return;
  if (FSite) FSite->RemoveFreeNotification(this);
  FSite = AValue;
  if (FSite) FSite->FreeNotification(this);
}

void TDockManager::Notification(TComponent* AComponent, TOperation AOperation) {
  TComponent::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FSite) FSite = nullptr;
}

// Writes one section for the site and one for each named panel. Without a site the file is left
// untouched.
void TDockManager::SaveLayout(TZRLIniFile* AIni) const {
  if (!FSite) return;
  TZRLScaleFactor* scale = FSite->GetScaleFactor();
  AIni->BeginUpdate();
  // Ends the update on every way out, an exception among them.
  TScopeExit updated([AIni] { AIni->EndUpdate(); });
  AIni->WriteInteger(kLayoutSection, u"Version", kLayoutVersion);
  AIni->WriteInteger(kLayoutSection, u"LeftWidth", FSite->LeftWidth());
  AIni->WriteInteger(kLayoutSection, u"RightWidth", FSite->RightWidth());
  for (TDockPanel* panel : FSite->Panels()) {
    const UnicodeString& section = panel->Name();
    // The name is the section and the only way to find the panel again on loading.
    if (section.empty()) continue;
    AIni->WriteInteger(section, u"Column", panel->Column());
    AIni->WriteInteger(section, u"Index", panel->Index());
    AIni->WriteInteger(section, u"Size", panel->Size());
    AIni->WriteBool(section, u"Visible", panel->Visible());
    AIni->WriteBool(section, u"Floating", panel->Floating());
    const TRect place = panel->FloatRect();
    if (place.IsEmpty()) {
      // Removes a place left from an earlier save, so that it is not taken for the panel's own.
      AIni->DeleteKey(section, u"FloatRect");
      continue;
    }
    // The corner stays in screen pixels while the size goes back to 96 DPI. At 144 DPI a window of
    // 300 by 450 at 10, 20 is stored as 10, 20, 210, 320.
    const TSize size = scale->Revert(TSize(place.Width(), place.Height()));
    AIni->WriteRect(section, u"FloatRect", TRect(place.Left, place.Top, place.Left + size.cx, place.Top + size.cy));
  }
}

void TDockManager::LoadLayout(TZRLIniFile* AIni) {
  if (!FSite) return;
  TZRLScaleFactor* scale = FSite->GetScaleFactor();
  constexpr int32_t kMax = TDockSite::kMaxLayoutValue;
  // A layout of another version is another format: none of it is taken.
  UnicodeString version;
  // A file without a version is read; only one that names another version is turned away.
  if (AIni->ReadStringEx(kLayoutSection, u"Version", version) && Trim(version) != u"1") return;
  FSite->BeginLayout();
  TScopeExit laidOut([this] { FSite->EndLayout(); });
  if (const auto width = ReadBounded(AIni, kLayoutSection, u"LeftWidth", 0, kMax)) FSite->SetLeftWidth(*width);
  if (const auto width = ReadBounded(AIni, kLayoutSection, u"RightWidth", 0, kMax)) FSite->SetRightWidth(*width);
  // A copy: floating and docking do not change the list, but a handler of theirs might.
  const std::vector<TDockPanel*> panels = FSite->Panels();
  for (TDockPanel* panel : panels) {
    const UnicodeString& section = panel->Name();
    // A panel the file does not know keeps its present place, as does each single setting that is
    // missing or out of range.
    if (section.empty() || !AIni->ExistsSection(section)) continue;
    if (const auto column = ReadBounded(AIni, section, u"Column", dcLeft, dcRight))
      panel->SetColumn(static_cast<TDockColumn>(*column));
    if (const auto index = ReadBounded(AIni, section, u"Index", 0, kMax)) panel->SetIndex(*index);
    if (const auto size = ReadBounded(AIni, section, u"Size", 1, kMax)) panel->SetSize(*size);
    if (const auto place = ReadFloatRect(AIni, section)) {
      const TSize size = scale->Apply(TSize(place->Width(), place->Height()));
      // Remembered for docked panels too, so that the next Float from a double click can use it.
      panel->FFloatRect = TRect(place->Left, place->Top, place->Left + size.cx, place->Top + size.cy);
    }
    // Set before the floating state, because Float shows its window only for a visible panel.
    if (const auto visible = ReadBounded(AIni, section, u"Visible", 0, 1)) panel->SetVisible(*visible != 0);
    if (const auto floating = ReadBounded(AIni, section, u"Floating", 0, 1)) {
      // Dock returns at once for a panel that is docked already. A floating panel only has its
      // window moved, staying put when no place is known, and Float given an empty place uses the
      // one the panel has now.
      if (*floating == 0)
        panel->Dock();
      else if (panel->Floating())
        panel->FloatForm()->SetBoundsRect(panel->FFloatRect.IsEmpty() ? panel->FloatForm()->BoundsRect() : panel->FFloatRect);
      else
        panel->Float(panel->FFloatRect);
    }
  }
}

// Starts from an empty ini, so the file holds the layout and nothing else. The result is that of
// writing the file.
bool TDockManager::SaveLayoutToFile(const UnicodeString& AFileName) const {
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  SaveLayout(ini.get());
  return ini->SaveToFile(AFileName, nullptr);
}

bool TDockManager::LoadLayoutFromFile(const UnicodeString& AFileName) {
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  try {
    ini->LoadFromFile(AFileName);
  } catch (const Exception&) {
    return false;  // a layout that cannot be read leaves the one the window has
  }
  // An empty file counts as no layout. True later means that the file had content, not that each
  // setting in it was taken.
  if (ini->IsEmpty()) return false;
  LoadLayout(ini.get());
  return true;
}

void TDockManager::SaveLayoutToStream(TStream* AStream) const {
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  SaveLayout(ini.get());
  ini->SaveToStream(AStream);
}

// Unlike loading from a file, an error while reading the stream goes on to the caller, before any
// panel has been changed.
void TDockManager::LoadLayoutFromStream(TStream* AStream) {
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  ini->LoadFromStream(AStream);
  LoadLayout(ini.get());
}
