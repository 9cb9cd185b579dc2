/*
 * Shows a popup menu as a chain of windows and runs a modal message loop until an item is chosen
 * or the menu closes. Menu items become row controls; the first window runs the loop and keeps the
 * stack of open windows, onto which submenus are pushed. A row does not run its item: it posts its
 * serial number, the loop finds the row again and either opens a submenu or closes the menu, and
 * an item that closes the menu runs after the loop has ended. A window has to be filled before it
 * is shown, because showing it measures and places the rows.
 */
#include "ZRL/UI/ZRL.UI.PopupMenu.Windows.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "Platform/Classes/CalloutList.h"
#include "Platform/Controls/Actions.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Guards.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.AppUtils.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Utils.DPIAware.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.ScrollBar.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

ZRL_IMPLEMENT_CLASS(TZRLMenuItemControl)
ZRL_IMPLEMENT_CLASS(TZRLMenuItemControlList)
ZRL_IMPLEMENT_CLASS(TZRLMenuPopupWindow)
ZRL_IMPLEMENT_CLASS(TZRLMenuPopupRootWindow, IZRLMenuPopupWindow)

namespace {

// In milliseconds: while the pointer rests on a scroll button the view moves eight rows a second.
constexpr uint32_t kScrollInterval = 125;
// A starting value only: Idle sets the application's ActionUpdateDelay before it switches this
// timer on.
constexpr uint32_t kActionIdleInterval = 1000;

// The long part of a hint: what follows its "|", or all of it.
UnicodeString LongHint(const UnicodeString& AHint) {
  // "Open|Opens a file" gives "Opens a file", "Open" comes back whole, and "Open|" gives an empty
  // text.
  const size_t bar = AHint.find(u'|');
  return bar == UnicodeString::npos ? AHint : AHint.substr(bar + 1);
}

// Rows travel in posted messages by number: a row or window that went meanwhile is not found.
uint64_t NextRowSerial() {
  // Counts up from 1 and does not go back, so a message that outlives its row cannot reach a newer
  // row that happens to lie at the same address.
  static uint64_t serial = 0;
  return ++serial;
}

// The key and mouse messages are numbered in unbroken ranges, so two comparisons cover key down,
// key up, characters and their Alt variants.
bool IsKeyMessage(uint32_t AMsg) { return AMsg >= WM_KEYDOWN && AMsg <= 0x0109; }
bool IsMouseMessage(uint32_t AMsg) { return AMsg >= WM_MOUSEMOVE && AMsg <= WM_MOUSEHWHEEL; }
bool IsPress(uint32_t AMsg) {
  return AMsg == WM_LBUTTONDOWN || AMsg == WM_LBUTTONDBLCLK || AMsg == WM_RBUTTONDOWN || AMsg == WM_RBUTTONDBLCLK ||
         AMsg == WM_MBUTTONDOWN;
}

// Handed on as the application's own loop handles it; without an application, translated and
// dispatched.
void PassOn(const TMsg& AMsg) {
  if (TApplication* application = Application()) {
    application->HandleNestedMessage(AMsg);
    return;
  }
  TranslateMessage(AMsg);
  DispatchMessage(AMsg);
}

// Call this only inside a catch block: without an application the bare throw raises the current
// exception again, and with no exception in flight it would end the program.
void HandleLoopException(TObject* ASender) {
  if (TApplication* application = Application())
    application->HandleException(ASender);
  else
    throw;
}

// The controller's state; main thread only.
struct TControllerState {
  // Windows holds the menu windows from Register to Unregister, Observer is nonzero while the
  // activation observer is installed, and a LoopWindow that is set keeps ExecuteMenu from starting
  // a second loop.
  TCalloutList<TZRLMenuPopupWindow*, caWaitForNextWalk> Windows;
  uint32_t Observer = 0;
  TZRLMenuPopupWindow* LoopWindow = nullptr;
};

TControllerState& Controller() {
  static TControllerState state;
  return state;
}

}  // namespace

// ==== TZRLMenuWindowLink ====

TZRLMenuWindowLink& TZRLMenuWindowLink::operator=(TZRLMenuPopupWindow* AWindow) {
  FWindow = AWindow;
  return *this;
}

// The downcast holds because the assignment above accepts nothing but a TZRLMenuPopupWindow.
TZRLMenuPopupWindow* TZRLMenuWindowLink::get() const { return static_cast<TZRLMenuPopupWindow*>(FWindow.get()); }

// ==== TZRLMenuItemControl ====

TZRLMenuItemControl::TZRLMenuItemControl(TZRLMenuPopupWindow* AMenu) : TGraphicControl(nullptr), FMenu(AMenu) {
  // Without csCaptureMouse a press on one row does not tie the mouse to it, so the pointer can be
  // dragged to another row and released there.
  SetControlStyle((ControlStyle() - csCaptureMouse) + csActionClient);
  SetBounds(0, 0, 22, 22);
  SetParentShowHint(true);
  // The serial that Keyed and MouseUp post and that the loop compares to find the row again.
  SetTag(static_cast<intptr_t>(NextRowSerial()));
  SetParent(AMenu);
}

// The submenu that hangs from the row closes before the row goes. Finish still runs the inherited
// teardown when that closing raises.
void TZRLMenuItemControl::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] {
    if (TZRLMenuPopupWindow* sub = SubMenu()) sub->CloseMenu();
  });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

int32_t TZRLMenuItemControl::Index() const { return FMenu->FItems->IndexOf(const_cast<TZRLMenuItemControl*>(this)); }

TZRLPopupMenuStyle* TZRLMenuItemControl::Style() const { return FMenu->Style(); }

bool TZRLMenuItemControl::Separator() const { return FMenuItem && FMenuItem->IsLine(); }

bool TZRLMenuItemControl::HasSubItems() const { return zrMenuItemHasSubItems(FMenuItem.get()); }

// The caption is set after the action, so the item's own text is the one that stays on the row.
// With nullptr the row loses its item, action and caption.
void TZRLMenuItemControl::SetMenuItem(TMenuItem* AValue) {
  FMenuItem = AValue;
  SetAction(AValue ? AValue->Action() : nullptr);
  SetCaption(AValue ? AValue->Caption() : UnicodeString());
}

// Once the popup menu is gone there is no style, and a row then measures 0 in height and width
// instead of failing.
int32_t TZRLMenuItemControl::MeasureHeight(TCanvas* /*ACanvas*/) const {
  TZRLPopupMenuStyle* style = Style();
  if (!style) return 0;
  return Separator() ? style->SeparatorHeight() : style->ItemHeight();
}

int32_t TZRLMenuItemControl::MeasureWidth(TCanvas* ACanvas) const {
  TMenuItem* item = FMenuItem.get();
  if (!item || Separator() || !Style()) return 0;
  return Style()->MeasureWidth(ACanvas, item->Caption(), item->ShortCutText(), item->Default());
}

// Selection is exclusive within a window: the other rows receive this row's address in
// ZRL_MENU_ITEMSELECTED, and their Dispatch turns it into SetSelected(false, false). Deselecting
// sends nothing on, so the exchange ends there. FMouseSelected is set ahead of the early return
// because a row that is selected already may now be selected by other means.
void TZRLMenuItemControl::SetSelected(bool ASelected, bool AIsMouseAction) {
  FMouseSelected = ASelected && AIsMouseAction;
  if (FSelected == ASelected) return;
  FSelected = ASelected;
  if (ASelected) {
    // One row of a window is selected at a time.
    for (int32_t i = 0; i < FMenu->ItemCount(); ++i)
      if (TZRLMenuItemControl* other = FMenu->Items(i); other != this)
        other->Perform(ZRL_MENU_ITEMSELECTED, 0, reinterpret_cast<LPARAM>(this));
    if (TApplication* application = Application()) {
      auto* action = Cast<TCustomAction>(Action());
      if (action)
        application->SetHint(LongHint(action->Hint()));
      else
        application->CancelHint();
    }
    // The popup timer exists only while the root window's loop runs. Each newly selected row
    // becomes the delay item and starts the wait anew, so sweeping over several rows opens no
    // submenu until the selection has rested for the whole delay.
    if (TZRLMenuPopupWindow* root = FMenu->RootMenu(); root && root->FPopupTimer) {
      root->FDelayItem = this;
      root->FPopupTimer->SetEnabled(true);
      root->FPopupTimer->Restart();
    }
  }
  Invalidate();
}

void TZRLMenuItemControl::CheckGroupAction() {
  // An action in a group that does not check itself is checked here, before its item is run; one
  // with AutoCheck is left alone.
  if (auto* action = Cast<TCustomAction>(Action()); action && action->GroupIndex() > 0 && !action->AutoCheck())
    action->SetChecked(true);
}

// Takes the route of a mouse click: the serial is posted, and the loop handles it in a later step
// instead of inside the key's own dispatch. Without a window handle the row is selected but
// nothing is posted.
void TZRLMenuItemControl::Keyed() {
  SetSelected(true, false);
  CheckGroupAction();
  if (FMenu->HandleAllocated()) PostMessage(FMenu->Handle(), ZRL_MENU_ITEMKEYED, 0, static_cast<LPARAM>(Tag()));
}

void TZRLMenuItemControl::Click() {
  // The item runs through the loop (ZRL_MENU_ITEMCLICKED), never through the row's action.
  if (TZRLMenuPopupWindow* loop = FMenu->LoopWindow())
    if (TCustomForm* form = GetParentForm(loop)) zrSafeSetFocus(form);
}

void TZRLMenuItemControl::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  inherited::MouseMove(AShift, X, Y);
  if (!Separator()) SetSelected(true, true);
}

void TZRLMenuItemControl::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  inherited::MouseUp(AButton, AShift, X, Y);
  TMenuItem* item = FMenuItem.get();
  // A row whose submenu is already open ignores the release, so clicking it does not open the
  // submenu a second time. A disabled item ignores it too.
  if (FSubMenu || !item || !item->Enabled()) return;
  CheckGroupAction();
  // Posted, not called: running the item here could close the menu and free this row while its
  // mouse handler is still on the stack.
  if (!Separator() && FMenu->HandleAllocated())
    PostMessage(FMenu->Handle(), ZRL_MENU_ITEMCLICKED, 0, static_cast<LPARAM>(Tag()));
}

UnicodeString TZRLMenuItemControl::HintText() const {
  TMenuItem* item = FMenuItem.get();
  if (!item) return {};
  auto* action = Cast<TCustomAction>(Action());
  UnicodeString hint = action ? action->Hint() : item->Hint();
  const TShortCut shortCut = action ? action->ShortCut() : item->ShortCut();
  // With the hint "Save" and Ctrl+S as the shortcut the text becomes "Save (Ctrl+S)". An empty
  // hint stays empty, so a shortcut alone brings up no hint.
  if (Application() && Application()->HintShortCuts() && shortCut != 0 && !hint.empty())
    hint = hint + u" (" + ShortCutToText(shortCut) + u")";
  return hint;
}

void TZRLMenuItemControl::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case ZRL_MENU_ITEMSELECTED:
      SetSelected(reinterpret_cast<TZRLMenuItemControl*>(AMessage.LParam) == this, false);
      return;
    case CM_HINTSHOW: {
      auto* info = reinterpret_cast<THintInfo*>(AMessage.LParam);
      info->HintStr = HintText();
      // A nonzero result keeps the hint window from showing, so a row without text does not show
      // an empty box.
      AMessage.Result = info->HintStr.empty() ? 1 : 0;
      return;
    }
    default: inherited::Dispatch(AMessage);
  }
}

void TZRLMenuItemControl::Paint() {
  TMenuItem* item = FMenuItem.get();
  TZRLPopupMenuStyle* style = Style();
  if (!item || !style) return;
  TCanvas* canvas = Canvas();
  const TRect r = ClientRect();
  if (Separator()) {
    style->DrawSeparator(canvas, r);
    return;
  }
  // The background goes first because text and image are drawn over it. The image gets only the
  // gutter at the row's left edge.
  style->DrawBackground(canvas, r, FSelected);
  style->DrawItem(canvas, r, item->Caption(), item->ShortCutText(), FSelected, item->Default(), item->Enabled(),
                  HasSubItems());
  style->DrawItemImage(canvas, TRect(r.Left, r.Top, r.Left + style->ItemGutterWidth(), r.Bottom), item, FSelected);
}

// ==== TZRLMenuItemControlList ====

int32_t TZRLMenuItemControlList::FindDefaultItemIndex() const {
  for (int32_t i = 0; i < Count(); ++i)
    if (TMenuItem* item = GetItem(i)->MenuItem(); item && item->Default()) return i;
  return -1;
}

void TZRLMenuItemControlList::UpdateActionLinks() const {
  // VisibleChanging calls this before it measures, so an action that updates its row does so
  // before the sizes are taken.
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->InitiateAction();
}

// ==== TZRLMenuStack ====

void TZRLMenuStack::Push(TZRLMenuPopupWindow* AWindow) { FWindows.emplace_back(AWindow); }

TZRLMenuPopupWindow* TZRLMenuStack::Peek() const {
  // A window freed another way leaves its place empty: the one below it is the top.
  for (auto it = FWindows.rbegin(); it != FWindows.rend(); ++it)
    if (*it) return it->get();
  return nullptr;
}

int32_t TZRLMenuStack::Count() const {
  // Places left empty by windows freed elsewhere do not count, so loops that run while Count() > 1
  // stop once only the loop window lives.
  return static_cast<int32_t>(std::count_if(FWindows.begin(), FWindows.end(), [](const auto& W) { return bool(W); }));
}

bool TZRLMenuStack::Contains(const TZRLMenuPopupWindow* AWindow) const {
  return std::any_of(FWindows.begin(), FWindows.end(), [AWindow](const auto& W) { return W.get() == AWindow; });
}

// Drops the places of windows already gone, then removes the top window, hides it and frees it.
// When the top is the loop window only its place goes; the window itself is neither hidden nor
// freed here.
void TZRLMenuStack::Pop() {
  while (!FWindows.empty() && !FWindows.back()) FWindows.pop_back();
  if (FWindows.empty()) return;
  TZRLMenuPopupWindow* top = FWindows.back().get();
  FWindows.pop_back();
  // The loop window belongs to its menu, which frees it once the loop has ended.
  if (top == FMenu) return;
  if (top->Visible()) top->SetVisible(false);
  // A window handling a message (the key that closed it) goes once that dispatch is over.
  if (top->BusyReason().empty())
    Free(top);
  else
    FreeLater(top);
}

// ==== TZRLMenuPopupWindow ====

TZRLMenuPopupWindow::TZRLMenuPopupWindow(TComponent* AOwner) : TCustomPopupWindow(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                                                 csNoDesignVisible});
  SetBounds(Left(), Top(), 150, 50);
  SetDoubleBuffered(true);
  if (Application()) Font()->Assign(Application()->Screen()->MenuFont());
  FScrollTimer = TZRLTimer::CreateEx(TNotifyEvent::Bind<&TZRLMenuPopupWindow::ScrollTimerTick>(this), kScrollInterval,
                                     false, false);
  FActionIdleTimer = TZRLTimer::CreateEx(TNotifyEvent::Bind<&TZRLMenuPopupWindow::ActionIdleTimerTick>(this),
                                         kActionIdleInterval, false, false);
  FItems = MakeOwned<TZRLMenuItemControlList>(true);
  SetVisible(false);
  // Registering comes last in this constructor and FCounted is set only once it has succeeded.
  // BeforeDestruction and the destructor go by that flag, so a window whose setup failed earlier
  // is not counted out, and any other is counted out once.
  TZRLMenuController::Register(this);
  FCounted = true;
}

// A submenu window shares the popup menu, the loop window and the font of the window it hangs
// from, and makes itself that window's child. The delegated constructor has finished by then, so
// if a step here raises, C++ runs the destructor and the window is still counted out.
TZRLMenuPopupWindow::TZRLMenuPopupWindow(TZRLMenuPopupWindow* AOwner) : TZRLMenuPopupWindow(static_cast<TComponent*>(nullptr)) {
  FPopupMenu = AOwner->FPopupMenu.get();
  FRootMenu = AOwner->FRootMenu.get();
  FParentMenu = AOwner;
  AOwner->FChildMenu = this;
  Font()->Assign(AOwner->Font());
}

TZRLMenuPopupWindow::~TZRLMenuPopupWindow() {
  // Deleted without Free (its construction failed): it still counts itself out.
  if (!FCounted) return;
  try {
    FCounted = false;
    TZRLMenuController::Unregister(this);
  } catch (...) {
    ReportTeardownError();
  }
}

// Each step runs on its own, so an error in one does not keep the later ones from releasing what
// they hold. The child closes and the window hides while rows and timers still exist; the links
// held by the parent row and parent window are cleared before the members go.
void TZRLMenuPopupWindow::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] {
    if (TZRLMenuPopupWindow* child = FChildMenu.get()) child->CloseMenu();
  });
  errors.Run([this] { FChildMenu = nullptr; });
  errors.Run([this] {
    if (Visible()) SetVisible(false);
  });
  errors.Run([this] {
    if (!FCounted) return;
    // Cleared before Unregister, so that an error there does not make the destructor count the
    // window out again.
    FCounted = false;
    TZRLMenuController::Unregister(this);
  });
  errors.Run([this] {
    if (TZRLMenuItemControl* row = FParentControl.get()) row->FSubMenu = nullptr;
    // The parent may have opened another child since; its link is cleared only if it still points
    // here.
    if (TZRLMenuPopupWindow* parent = FParentMenu.get(); parent && parent->FChildMenu.get() == this)
      parent->FChildMenu = nullptr;
  });
  errors.Run([this] { FScrollTimer.Free(); });
  errors.Run([this] { FActionIdleTimer.Free(); });
  errors.Run([this] { FPopupTimer.Free(); });
  errors.Run([this] { FScrollBar.Free(); });
  errors.Run([this] { FItems.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// Answers nullptr once the popup menu has gone, which is why painting, measuring and the window
// region test the style first.
TZRLPopupMenuStyle* TZRLMenuPopupWindow::Style() const {
  TZRLPopupMenu* menu = FPopupMenu.get();
  return menu ? menu->Style() : nullptr;
}

TZRLMenuItemControl* TZRLMenuPopupWindow::SelectedItem() const {
  for (int32_t i = 0; i < ItemCount(); ++i)
    if (Items(i)->Selected()) return Items(i);
  return nullptr;
}

TZRLMenuPopupWindow* TZRLMenuPopupWindow::LoopWindow() const { return FRootMenu.get(); }

void TZRLMenuPopupWindow::CreateParams(TCreateParams& AParams) {
  inherited::CreateParams(AParams);
  // Never the active window: the owner keeps its active look and its focus, and keys reach the
  // menu through the loop.
  AParams.ExStyle |= WS_EX_NOACTIVATE;
  if (const HWND application = TZRLAppUtils::GetHandle()) AParams.WndParent = application;
}

TRect TZRLMenuPopupWindow::ScaledBorders() const {
  TZRLPopupMenu* menu = FPopupMenu.get();
  return menu ? menu->GetScaleFactor()->Apply(menu->Style()->Borders()->GetValue()) : TRect();
}

// ---- Filling ----

void TZRLMenuPopupWindow::ClearItems() {
  // Alignment is off while the rows go and comes back on even if Clear raises. The first visible
  // index returns to 0 because it belonged to the old rows.
  DisableAlign();
  const TScopeExit enable([this] { EnableAlign(); });
  FItems->Clear();
  FVisibleIndex = 0;
}

// Adds one row, or for a link expanded in place a row for each linked item, by calling itself;
// linked items that are links of that kind expand in turn. The separator rule looks at the rows
// made so far, so it also holds across the edge of a link: line, A, line, line, B gives A, line,
// B.
void TZRLMenuPopupWindow::AddMenuItem(TMenuItem* AItem) {
  if (!AItem || !AItem->Visible()) return;
  // No separator leads, and none follows another.
  if (AItem->IsLine() && (FItems->Count() == 0 || FItems->Last()->Separator())) return;
  if (const IRef<IZRLMenuItemLink> link = Supports<IZRLMenuItemLink>(AItem)) {
    if (!link->HasVisibleItems()) return;
    if (link->GetExpandMode() == lemExpandInplace) {
      link->EnumItems([this](TMenuItem* ALinked) { AddMenuItem(ALinked); });
      return;
    }
  }
  // The row is built with its item before the list takes it; if SetMenuItem raises, TOwned frees
  // the row and the list is unchanged.
  TOwned<TZRLMenuItemControl> row = MakeOwned<TZRLMenuItemControl>(this);
  row->SetMenuItem(AItem);
  FItems->Add(std::move(row));
}

// A disabled item gives no rows, so its window stays empty and Popup shows nothing.
void TZRLMenuPopupWindow::PopulateItems(TMenuItem* AMenuItem) {
  if (!AMenuItem || !AMenuItem->Enabled()) return;
  // The show handlers run before the rows are made, so that items they add, hide or remove are
  // taken into account.
  zrMenuNotifyShow(AMenuItem);
  const IRef<IZRLMenuItemLink> link = Supports<IZRLMenuItemLink>(AMenuItem);
  if (link && link->GetExpandMode() == lemExpandInSubMenu)
    link->EnumItems([this](TMenuItem* AItem) { AddMenuItem(AItem); });
  else
    AMenuItem->WalkItems([this](TMenuItem* AItem) { AddMenuItem(AItem); });
  // No separator ends the menu.
  if (FItems->Count() > 0 && FItems->Last()->Separator()) FItems->Delete(FItems->Count() - 1);
}

// ---- Showing and placing ----

void TZRLMenuPopupWindow::PopupEx(TMenuItem* AMenuItem, const TRect& AControlRect) {
  // The old rows go before PopulateItems, which only appends.
  ClearItems();
  FControlRect = zrMakeRectVisibleOnMonitor(AControlRect);
  PopulateItems(AMenuItem);
  // One pixel below the control. FControlRect is kept because CalculatePosition uses its top edge
  // when the menu has to open upwards.
  Popup(FControlRect.Left, FControlRect.Bottom + 1);
}

// Needs the rows to be filled in already; without any it shows nothing. X and Y are a starting
// point, since SetVisible(true) leads to VisibleChanging, which measures the window and may move
// it. When a loop is started, the call returns only after the menu has closed and the chosen item
// has run.
void TZRLMenuPopupWindow::Popup(int32_t X, int32_t Y) {
  if (FItems->Count() == 0) return;
  FRootMenu = this;
  SetBounds(X, Y, Width(), Height());
  SetVisible(true);
  ExecuteMenu();
}

void TZRLMenuPopupWindow::ExecuteMenu() {
  // One loop at a time: while any menu window runs one, the call does nothing.
  if (TZRLMenuController::LoopWindow()) return;
  FRootMenu = this;
  ProcessMenuLoop();
  TMenuItem* item = FSelectedItem.get();
  if (!item) return;
  if (HandleAllocated() && Visible()) Repaint();
  // An item that left the menu open was already run by ProcessItemClick and is still remembered
  // here. The same test that kept the menu open keeps that item from running a second time.
  if (CanCloseOnItemClick(item)) ExecuteItem(item);
}

bool TZRLMenuPopupWindow::CanCloseOnItemClick(TMenuItem* AItem) {
  TZRLPopupMenu* menu = FPopupMenu.get();
  // The menu stays open in one case only: the item checks itself and the menu's
  // CloseMenuOnItemCheck option is off. Without a popup menu the answer is true.
  return !AItem->AutoCheck() || !menu || menu->Options()->CloseMenuOnItemCheck();
}

void TZRLMenuPopupWindow::ExecuteItem(TMenuItem* AItem) {
  if (TZRLPopupMenu* menu = FPopupMenu.get()) menu->ExecuteItem(AItem);
}

void TZRLMenuPopupWindow::DoPopupEvent(TZRLMenuItemControl* AItem) {
  if (OnPopup.Assigned()) OnPopup(this, AItem);
}

// Prepares the window just before it appears. Outer separators are hidden and actions updated
// first, as both affect the size; then come bounds, first visible row, layout and region, each
// relying on the one before.
void TZRLMenuPopupWindow::VisibleChanging() {
  inherited::VisibleChanging();
  // This runs before the state flips, so Visible() being true means the window is about to hide
  // and needs no layout.
  if (Visible() || FItems->Count() == 0) return;
  // Separators neither lead nor end what shows.
  TZRLMenuItemControl* first = nullptr;
  TZRLMenuItemControl* last = nullptr;
  for (TZRLMenuItemControl* row : *FItems) {
    if (!row->Visible()) continue;
    if (!first) first = row;
    last = row;
  }
  if (first && first->Separator()) first->SetVisible(false);
  if (last && last->Separator()) last->SetVisible(false);
  FItems->UpdateActionLinks();
  // The border ring is the window's frame, drawn by the style in WM_NCPAINT.
  SetBorderInsets(ScaledBorders());
  DisableAlign();
  {
    const TScopeExit enable([this] { EnableAlign(); });
    CalculateBounds(FParentMenu.get(), FParentControl.get());
    // The index is limited by the number of rows that fit, which the layout inside CalculateBounds
    // has just counted. Without a default row the -1 becomes 0 and the view starts at the top.
    SetVisibleIndex(std::max(FItems->FindDefaultItemIndex(), 0));
  }
  CalculateLayout();
  UpdateRegion();
}

int32_t TZRLMenuPopupWindow::ContentHeight() {
  TCanvas* canvas = zrMeasureCanvas();
  int32_t height = 0;
  for (TZRLMenuItemControl* row : *FItems)
    if (row->Visible()) height += row->MeasureHeight(canvas);
  return height;
}

// Sizes and places the window, then repeats if the layout has added or removed the scroll bar,
// because the bar's width is part of the window's width. It ends when a pass leaves the bar as it
// found it, and answers whether there is one.
bool TZRLMenuPopupWindow::CalculateBounds(TZRLMenuPopupWindow* /*AParentMenu*/, TZRLMenuItemControl* AParentItem) {
  TCanvas* canvas = zrMeasureCanvas();
  const TRect borders = ScaledBorders();
  for (;;) {
    const bool hadScrollBar = bool(FScrollBar);
    int32_t width = 0;
    for (TZRLMenuItemControl* row : *FItems)
      if (row->Visible()) width = std::max(width, row->MeasureWidth(canvas));
    if (FScrollBar) width += FScrollBar->Width();
    width += borders.Left + borders.Right;
    int32_t height = ContentHeight() + borders.Top + borders.Bottom;
    // A submenu is placed on the monitor that shows its parent row, a first window on the one at
    // its own position.
    const TPoint reference = AParentItem ? AParentItem->ClientToScreen(TPoint(0, 0)) : TPoint(Left(), Top());
    const TRect monitor = zrGetMonitorBoundsAt(reference);
    const TPoint p = CalculatePosition(monitor, width, height, AParentItem);
    const int32_t left = std::max(p.X, monitor.Left);
    const int32_t top = std::max(p.Y, monitor.Top);
    // Cut to what remains below the top edge; rows that no longer fit are reached by scrolling. An
    // empty monitor rectangle would cut the height to nothing and is therefore left out.
    if (!monitor.IsEmpty()) height = std::min(height, monitor.Bottom - top);
    SetBounds(left, top, width, height);
    CalculateLayout();
    if (hadScrollBar == (bool(FScrollBar))) break;
  }
  return bool(FScrollBar);
}

// With a monitor bottom of 1080, a menu 200 high at 1000 would end at 1200; if its control starts
// at 970 it moves to 970 - 200 - 4 = 766. A submenu ignores that and goes beside its row.
TPoint TZRLMenuPopupWindow::CalculatePosition(const TRect& AMonitor, int32_t AWidth, int32_t AHeight,
                                              TZRLMenuItemControl* AParentItem) const {
  TPoint p(Left(), Top());
  // No room below the control rectangle: above it.
  if (AMonitor.Bottom < p.Y + AHeight) p.Y = FControlRect.Top - AHeight - 4;
  int32_t bottom = AMonitor.Bottom;
  if (AParentItem) {
    // Beside the row, its first row level with it; to its left without room on the right.
    const TPoint origin = AParentItem->ClientToScreen(TPoint(0, 0));
    TRect row(origin.X, origin.Y, origin.X + AParentItem->Width(), origin.Y + AParentItem->Height());
    // Moved up by the top border, so that the submenu's first row, not its frame, is level with
    // the parent row.
    row.Top -= ScaledBorders().Top;
    row.Bottom -= ScaledBorders().Top;
    p = TPoint(row.Right, row.Top);
    if (AMonitor.Right < row.Right + AWidth) p.X = row.Left - AWidth;
    bottom = row.Bottom;
  } else if (AMonitor.Right < p.X + AWidth) {
    p.X = AMonitor.Right - AWidth;
  }
  // The last resort for height. A submenu 300 high beside a shifted row from 897 to 919 would end
  // at 1197 on a monitor 1080 high, so it starts at 919 - 300 = 619 and ends level with that row;
  // a first window ends at the monitor's bottom.
  if (AMonitor.Bottom < p.Y + AHeight) p.Y = bottom - AHeight;
  return p;
}

void TZRLMenuPopupWindow::CalculateLayout() {
  TRect r = ClientRect();
  CalculateScrollArea(r);
  // Every row is emptied first, so that rows above the first visible one and below the last keep
  // no area from an earlier layout.
  for (TZRLMenuItemControl* row : *FItems) row->SetBounds(0, 0, 0, 0);
  // Counts only rows that fit whole. In an area 100 high with rows of 22 this gives 4; the fifth
  // gets the remaining 12 pixels, is cut off and is not counted.
  FItemNumberInDisplayArea = 0;
  TCanvas* canvas = zrMeasureCanvas();
  int32_t y = r.Top;
  for (int32_t i = std::max(FVisibleIndex, 0); i < FItems->Count(); ++i) {
    TZRLMenuItemControl* row = FItems->GetItem(i);
    if (!row->Visible()) continue;
    const int32_t height = row->MeasureHeight(canvas);
    // The row cut by the bottom keeps its place, cut off where the lower scroll button begins.
    row->SetBounds(r.Left, y, r.Width(), std::min(height, std::max(r.Bottom - y, 0)));
    if (y + height > r.Bottom) break;
    ++FItemNumberInDisplayArea;
    y += height;
  }
  // In the same example y stays at 88, so the strip from 88 to 110 is given a background where the
  // cut row leaves it uncovered.
  FScrollButtonRestArea = y < r.Bottom && !r.IsEmpty() && Style() ? TRect(r.Left, y, r.Right, y + Style()->ItemHeight())
                                                                    : TRect();
  // The bar's page is the rows counted just now, not those of the layout before.
  if (FScrollBar)
    FScrollBar->SetScrollParams(0, std::max(FItems->Count() - 1, 0), FVisibleIndex, FItemNumberInDisplayArea);
}

// Takes from R the space that scrolling needs; what is left is for the rows. If all rows fit, bar
// and buttons both go. Otherwise the buttons are used when the menu asks for them, or in automatic
// mode when the style has no scroll bar texture, and the bar is used in the other cases.
void TZRLMenuPopupWindow::CalculateScrollArea(TRect& R) {
  if (R.Height() >= ContentHeight()) {
    FScrollBar.Free();
    FScrollButtonDown = TRect();
    FScrollButtonUp = TRect();
    return;
  }
  TZRLPopupMenu* menu = FPopupMenu.get();
  if (!menu) return;
  TZRLPopupMenuStyle* style = menu->Style();
  const TZRLPopupMenuScrollMode mode = menu->Options()->ScrollMode();
  if (mode == smScrollButtons || (mode == smAuto && style->TextureScrollBar()->Empty())) {
    FScrollBar.Free();
    const int32_t height = style->ItemHeight();
    FScrollButtonDown = TRect(R.Left, R.Top, R.Right, R.Top + height);
    FScrollButtonUp = TRect(R.Left, R.Bottom - height, R.Right, R.Bottom);
    // A strip one row high is lost at each end: an area from 0 to 200 with rows of 22 leaves 22 to
    // 178.
    R = TRect(R.Left, R.Top + height, R.Right, R.Bottom - height);
    return;
  }
  FScrollButtonDown = TRect();
  FScrollButtonUp = TRect();
  // An existing bar is kept, since layout runs again on every scroll step. A new one stays in its
  // own holder until it is fully set up, so an error on the way leaves FScrollBar empty.
  if (!FScrollBar) {
    TOwned<TZRLScrollBar> bar = MakeOwned<TZRLScrollBar>(nullptr);
    bar->SetKind(sbVertical);
    TZRLStyleScrollBox* barStyle = bar->Style();
    barStyle->BeginUpdate();
    {
      const TScopeExit done([barStyle] { barStyle->EndUpdate(); });
      barStyle->SetCollection(style->Collection());
      barStyle->TextureBackgroundVert()->Assign(style->TextureScrollBar());
      barStyle->TextureButtonsVert()->Assign(style->TextureScrollBarButtons());
      barStyle->TextureThumbVert()->Assign(style->TextureScrollBarThumb());
      barStyle->SetTargetDPI(style->TargetDPI());
    }
    bar->OnScroll = MethodOf<&TZRLMenuPopupWindow::ScrollBarScroll>(this);
    bar->SetParent(this);
    FScrollBar = std::move(bar);
  }
  const int32_t width = FScrollBar->Width();
  FScrollBar->SetBounds(R.Right - width, R.Top, width, R.Height());
  R.Right -= width;
}

void TZRLMenuPopupWindow::SetVisibleIndex(int32_t AValue) {
  // The view stops when the last row is shown: with 10 rows of which 4 fit, the index stays
  // between 0 and 6. An equal index returns early and saves a layout.
  const int32_t value = std::clamp(AValue, 0, std::max(FItems->Count() - FItemNumberInDisplayArea, 0));
  if (value == FVisibleIndex) return;
  FVisibleIndex = value;
  CalculateLayout();
  Invalidate();
}

// With 4 rows showing from index 0, row 7 moves the view to 7 - 4 + 1 = 4, so rows 4 to 7 show. It
// tests again after each move because row heights differ, and the new position may fit fewer rows
// than the old one.
void TZRLMenuPopupWindow::ScrollToItem(TZRLMenuItemControl* AItem) {
  const int32_t index = AItem ? AItem->Index() : -1;
  if (index < 0) return;
  // Each move changes the view; one that cannot (nothing fits) ends the search.
  for (;;) {
    const int32_t before = FVisibleIndex;
    if (index < FVisibleIndex)
      SetVisibleIndex(index);
    else if (index > FVisibleIndex + FItemNumberInDisplayArea - 1)
      SetVisibleIndex(index - std::max(FItemNumberInDisplayArea, 1) + 1);
    else
      return;
    if (FVisibleIndex == before) return;
  }
}

void TZRLMenuPopupWindow::ScrollBarScroll(TObject* /*Sender*/, TScrollCode /*ACode*/, int32_t& APosition) {
  SetVisibleIndex(APosition);
  // Hands the limited index back to the bar, so that its thumb does not stand beyond the last
  // position the view can take.
  APosition = FVisibleIndex;
}

void TZRLMenuPopupWindow::UpdateRegion() {
  if (!HandleAllocated() || !Style()) return;
  const int32_t radius = Style()->CornerRadius()->GetValue();
  // A radius of 8 gives corner ellipses 15 pixels wide and high. With no radius the region is
  // removed, so a window that was rounded before becomes rectangular again.
  if (radius > 0)
    SetWindowRgn(Handle(), CreateRoundRectRgn(0, 0, Width() + 1, Height() + 1, 2 * radius - 1, 2 * radius - 1), true);
  else
    SetWindowRgn(Handle(), nullptr, true);
}

void TZRLMenuPopupWindow::Resize() {
  inherited::Resize();
  // The constructor sets the bounds before it creates FItems, so the list may not exist yet here.
  if (FItems && FItems->Count() > 0) CalculateLayout();
}

// ---- Painting ----

void TZRLMenuPopupWindow::Paint() {
  inherited::Paint();
  if (!Style()) return;
  TCanvas* canvas = Canvas();
  // Fills the whole client area, because WM_ERASEBKGND is answered without any erasing.
  zrFillRect(canvas->Handle(), ClientRect(), Style()->ColorItem()->AsColor());
  DrawScrollButtons(canvas);
}

void TZRLMenuPopupWindow::DrawScrollButtons(TCanvas* ACanvas) {
  TZRLPopupMenuStyle* style = Style();
  if (FScrollBar) style->DrawBackground(ACanvas, FScrollBar->BoundsRect(), false);
  if (!FScrollButtonRestArea.IsEmpty()) style->DrawBackground(ACanvas, FScrollButtonRestArea, false);
  if (!FScrollButtonDown.IsEmpty()) DrawScrollButton(ACanvas, FScrollButtonDown, true, ScrollButtonUpperEnabled());
  if (!FScrollButtonUp.IsEmpty()) DrawScrollButton(ACanvas, FScrollButtonUp, false, ScrollButtonLowerEnabled());
}

void TZRLMenuPopupWindow::DrawScrollButton(TCanvas* ACanvas, const TRect& R, bool AUp, bool AEnabled) {
  Style()->DrawBackground(ACanvas, R, false);
  Style()->DrawScrollButton(ACanvas, R, AUp, AEnabled);
}

void TZRLMenuPopupWindow::PaintBorder(HDC ADC, const TRect& AWindow, const TRect& AClient) {
  if (!Style()) return;
  // Only the ring outside the client area shows.
  const int32_t saved = SaveDC(ADC);
  const TScopeExit restore([ADC, saved] { RestoreDC(ADC, saved); });
  ExcludeClipRect(ADC, AClient.Left, AClient.Top, AClient.Right, AClient.Bottom);
  TCanvas canvas;
  canvas.SetHandle(ADC);
  // The canvas only borrows the device context. Scope exits run in reverse order, so the canvas
  // lets go of the handle before RestoreDC brings back the old clipping.
  const TScopeExit detach([&canvas] { canvas.SetHandle(nullptr); });
  Style()->DrawBorder(&canvas, AWindow);
}

// ---- Messages ----

void TZRLMenuPopupWindow::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  // The weak fields clear themselves; the chosen item going leaves nothing to run.
  if (AComponent == FSelectedItem.get()) FSelectedItem = nullptr;
  // The menu going (freed by a handler its loop ran) closes it: nothing is left to draw with.
  if ((!FPopupMenu || AComponent == FPopupMenu.get()) && FInMenuLoop) CloseMenu();
}

void TZRLMenuPopupWindow::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    // The press still reaches the row, but the click does not make the menu the active window.
    case WM_MOUSEACTIVATE: AMessage.Result = MA_NOACTIVATE; return;
    case WM_ERASEBKGND: AMessage.Result = 1; return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const auto key = static_cast<uint16_t>(AMessage.WParam);
      // Keys count as menu keys only while this window takes part in a loop; otherwise they go to
      // the platform's handling.
      const bool handled = FInMenuLoop && HandleMenuKey(key, KeyDataToShiftState(AMessage.LParam),
                                                        AMessage.Msg == WM_SYSKEYDOWN);
      // After Left and Right the platform's key handling runs as well.
      if (handled && key != VK_LEFT && key != VK_RIGHT) return;
      break;
    }
    case ZRL_MENU_ITEMCLICKED:
    case ZRL_MENU_ITEMKEYED:
      // Posted while no loop ran (the loop takes them itself): the window starts its loop for it.
      if (!TZRLMenuController::LoopWindow() && Visible() && HandleAllocated()) {
        // Back into the queue first, so that the loop started by the next call finds the message
        // and looks up the row by its serial like any other.
        PostMessage(Handle(), AMessage.Msg, AMessage.WParam, AMessage.LParam);
        ExecuteMenu();
      }
      return;
    default: break;
  }
  inherited::Dispatch(AMessage);
}

void TZRLMenuPopupWindow::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  inherited::MouseMove(AShift, X, Y);
  UpdateScrollTimer(TPoint(X, Y));
}

void TZRLMenuPopupWindow::KeyDown(uint16_t& AKey, TShiftState AShift) { inherited::KeyDown(AKey, AShift); }

void TZRLMenuPopupWindow::UpdateScrollTimer(const TPoint& AClientPoint) {
  // By position FScrollButtonUp is the strip at the bottom and moves the view on, and
  // FScrollButtonDown is the strip at the top and moves it back. Off both strips the step is 0 and
  // the timer stops.
  FScrollStep = FScrollButtonUp.Contains(AClientPoint) ? 1 : FScrollButtonDown.Contains(AClientPoint) ? -1 : 0;
  FScrollTimer->SetEnabled(FScrollStep != 0);
}

void TZRLMenuPopupWindow::ScrollTimerTick(TObject* /*Sender*/) {
  // A resting pointer sends no mouse moves, so each tick reads its position again. The timer is
  // then still on only if the pointer remains on a button.
  UpdateScrollTimer(ScreenToClient(zrGetCursorPos()));
  if (FScrollTimer->Enabled()) SetVisibleIndex(FVisibleIndex + FScrollStep);
}

void TZRLMenuPopupWindow::MouseLeft() {
  FMouseInside = false;
  FScrollTimer->SetEnabled(false);
  // A row with its submenu open stays selected when the pointer leaves, which is what happens as
  // the pointer moves into that submenu.
  if (TZRLMenuItemControl* row = SelectedItem(); row && !row->SubMenu()) row->SetSelected(false, false);
}

// ---- Keys ----

TZRLMenuItemControl* TZRLMenuPopupWindow::RowAfter(TZRLMenuItemControl* AFrom, int32_t AStep) const {
  const int32_t count = ItemCount();
  // Without a starting row the search begins just outside the list: at -1 going down, so the first
  // row is tried first, or at the count going up, so the last one is. There is no wrapping, and
  // hidden rows and separators are skipped.
  const int32_t from = AFrom ? AFrom->Index() : (AStep > 0 ? -1 : count);
  for (int32_t i = from + AStep; i >= 0 && i < count; i += AStep)
    if (Items(i)->Visible() && !Items(i)->Separator()) return Items(i);
  return nullptr;
}

void TZRLMenuPopupWindow::SelectVisibleItem(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= ItemCount()) return;
  TZRLMenuItemControl* row = Items(AIndex);
  // Scrolled into view first, so that the row has its place before it is selected and repainted.
  ScrollToItem(row);
  row->SetSelected(true, false);
}

void TZRLMenuPopupWindow::SelectNextItem(int32_t AFrom, int32_t AStep, bool AWrap) {
  const int32_t count = ItemCount();
  // At most one full round, so a menu with nothing to select ends the search.
  for (int32_t n = 1; n <= count; ++n) {
    int32_t i = AFrom + n * AStep;
    if (AWrap)
      i = ((i % count) + count) % count;
    else if (i < 0 || i >= count)
      return;
    TZRLMenuItemControl* row = Items(i);
    if (!row->Visible() || row->Separator()) continue;
    TZRLMenuPopupWindow* loop = LoopWindow();
    if (loop && loop->FPopupStack && loop->FPopupStack->Peek() != this) {
      // A key that reached a window below the top one: the windows above it close.
      loop->FPopupStack->Peek()->FInMenuLoop = false;
      loop->FDelayItem = nullptr;
    }
    SelectVisibleItem(i);
    return;
  }
}

void TZRLMenuPopupWindow::KeyItem(TZRLMenuItemControl* AItem) {
  if (AItem) AItem->Keyed();
}

// Called on the top window by the loop, or on a lower window by a submenu that hands its key down.
// FPopupStack exists only in the window that runs the loop, so testing it asks whether this is the
// first window. The answer tells Dispatch whether the key was used.
bool TZRLMenuPopupWindow::HandleMenuKey(uint16_t AKey, TShiftState AShift, bool ASystemKey) {
  TZRLMenuPopupWindow* loop = LoopWindow();
  TZRLMenuItemControl* selected = SelectedItem();
  bool handled = true;
  switch (AKey) {
    case VK_LEFT:
      if (TZRLMenuPopupWindow* child = FChildMenu.get()) {
        child->FInMenuLoop = false;  // closed at the end of the loop's step
        FChildMenu = nullptr;
      } else if (TZRLMenuPopupWindow* parent = FParentMenu.get()) {
        // A submenu does not close itself on Left. The key goes to its parent, which finds this
        // window as its child and takes it out of the loop, so one press closes one level.
        parent->Perform(WM_KEYDOWN, AKey, 0);
      } else if (FPopupStack && FPopupMenu.get() && FPopupMenu.get()->ExitSideways(-1)) {
        CloseMenu();  // a menu bar opens the menu on the left
      }
      break;
    case VK_RIGHT:
      if (!selected) {
        // Nothing is selected in this submenu: the first window decides whether a neighbouring
        // menu opens.
        if (loop && loop != this)
          loop->Perform(WM_KEYDOWN, AKey, 0);
        else if (FPopupStack && FPopupMenu.get() && FPopupMenu.get()->ExitSideways(1))
          CloseMenu();
      } else if (selected->HasSubItems() && !selected->SubMenu() && selected->MenuItem() &&
                 selected->MenuItem()->Enabled()) {
        selected->Keyed();
      } else if (!FPopupStack && loop && loop != this) {
        loop->Perform(WM_KEYDOWN, AKey, 0);
      } else if (FPopupStack && FPopupMenu.get() && FPopupMenu.get()->ExitSideways(1)) {
        CloseMenu();  // no submenu to open here: a menu bar opens the menu on the right
      }
      break;
    case VK_RETURN: KeyItem(selected); break;
    case VK_ESCAPE: CloseMenu(); break;
    case VK_HOME:
      if (TZRLMenuItemControl* row = RowAfter(nullptr, 1)) SelectVisibleItem(row->Index());
      break;
    case VK_END:
      if (TZRLMenuItemControl* row = RowAfter(nullptr, -1)) SelectVisibleItem(row->Index());
      break;
    case VK_UP:
    case VK_DOWN: {
      const int32_t step = AKey == VK_DOWN ? 1 : -1;
      // Without a selection Down starts before the first row and Up after the last, so the first
      // press reaches the nearest end. From there on the selection wraps around.
      SelectNextItem(selected ? selected->Index() : (step > 0 ? -1 : ItemCount()), step,
                     selected != nullptr || ItemCount() > 0);
      break;
    }
    default: {
      // An accelerator: the digits of the numeric pad count as the digits.
      uint16_t key = AKey;
      // VK_NUMPAD3 becomes the character '3', so a caption with 3 as its accelerator answers to
      // either key.
      if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) key = static_cast<uint16_t>(u'0' + (key - VK_NUMPAD0));
      const bool accelerator = ((key >= u'0' && key <= u'9') || (key >= u'A' && key <= u'Z')) && !AShift.Contains(ssCtrl);
      // A letter or digit without Ctrl counts as used even if no caption matches, so it is not
      // handled further. If several match, the first row takes it.
      handled = accelerator;
      if (!accelerator) break;
      TZRLMenuPopupWindow* top = loop && loop->FPopupStack ? loop->FPopupStack->Peek() : this;
      for (int32_t i = 0; i < top->ItemCount(); ++i) {
        TZRLMenuItemControl* row = top->Items(i);
        if (row->Visible() && !row->Separator() && row->MenuItem() && IsAccel(key, row->MenuItem()->Caption())) {
          row->Keyed();
          break;
        }
      }
      break;
    }
  }
  if (!ASystemKey || !loop) return handled;
  // With Alt: Alt alone closes the menu, Alt+Left and Alt+Right step through the loop window's rows.
  TZRLMenuItemControl* loopSelected = loop->SelectedItem();
  switch (AKey) {
    case VK_MENU: loop->CloseMenu(); return true;
    case VK_LEFT: KeyItem(loopSelected ? loop->RowAfter(loopSelected, -1) : loop->RowAfter(nullptr, -1)); return true;
    case VK_RIGHT:
      if (!selected) return true;
      if (selected->HasSubItems() && !selected->SubMenu() && selected->MenuItem() && selected->MenuItem()->Enabled())
        selected->Keyed();
      else
        KeyItem(loopSelected ? loop->RowAfter(loopSelected, 1) : loop->RowAfter(nullptr, 1));
      return true;
    default: return handled;
  }
}

// ---- Submenus and closing ----

TZRLMenuPopupWindow* TZRLMenuPopupWindow::OpenSubMenu(TZRLMenuPopupWindow* AParentMenu, TZRLMenuItemControl* AItem) {
  FDelayItem = nullptr;
  if (!FInMenuLoop || !AParentMenu || !AItem || !FPopupStack || FPopupStack->Count() == 0) return nullptr;
  if (AItem == FPopupStack->Peek()->FParentControl.get() || !AItem->HasSubItems()) return nullptr;
  TMenuItem* item = AItem->MenuItem();
  const TZRLWeak<TZRLMenuItemControl> row(AItem);
  const TZRLMenuWindowLink parent(AParentMenu);
  const TZRLWeak<TMenuItem> menuItem(item);
  // The item's click event comes before the rows are made, so that a handler can fill the submenu
  // at the last moment. The weak links taken above show afterwards whether the row, its window and
  // the item are still there.
  item->Click();
  // The click's handler may have changed the menu under it.
  if (!row || !parent || !menuItem || !FPopupStack) return nullptr;
  // The submenu hangs from the row's window, so that Left closes each level in turn.
  TOwned<TZRLMenuPopupWindow> sub = MakeOwned<TZRLMenuPopupWindow>(AParentMenu);
  // Needed before the loop's step ends: the loop closes a top window that does not have this flag.
  sub->FInMenuLoop = true;
  // Set before the window is shown, because VisibleChanging places it beside this row.
  sub->FParentControl = AItem;
  sub->PopulateItems(item);
  // Freeing the window also takes it out of the parent's child link, so an empty submenu leaves no
  // trace.
  if (sub->ItemCount() == 0) {
    sub.Free();
    return nullptr;
  }
  TZRLMenuPopupWindow* window = sub.release();  // the stack frees it when it pops it
  AItem->FSubMenu = window;
  FPopupStack->Push(window);
  window->SetVisible(true);
  return window;
}

// Closes from the innermost child outwards. Clearing FInMenuLoop ends the loop when this is the
// window that runs it, and otherwise marks a submenu as finished. The loop itself returns only at
// its next check, so callers go on with the loop's state still in place.
void TZRLMenuPopupWindow::CloseMenu() {
  if (TZRLMenuPopupWindow* child = FChildMenu.get()) child->CloseMenu();
  if (Visible()) SetVisible(false);
  TZRLMenuPopupWindow* loop = LoopWindow();
  if (loop) {
    // Hiding a window can cause a mouse move although the pointer has not moved; the loop compares
    // with this position and drops such a move.
    loop->FMousePos = zrGetCursorPos();
    loop->FDelayItem = nullptr;
  }
  if (TZRLMenuPopupWindow* parent = FParentMenu.get()) parent->FAnimatePopups = false;
  FInMenuLoop = false;
  if (!loop || !loop->FPopupStack) return;
  if (loop->FPopupStack->Peek() == loop) {
    if (TZRLMenuItemControl* row = SelectedItem()) row->SetSelected(false, false);
  } else if (loop->FPopupStack->Peek() == this) {
    loop->FPopupStack->Pop();  // may free this window: nothing follows
  }
}

void TZRLMenuPopupWindow::CloseSubMenus() {
  TZRLMenuPopupWindow* loop = LoopWindow();
  if (!loop || !loop->FPopupStack) return;
  TZRLMenuStack& stack = *loop->FPopupStack;
  while (stack.Count() > 1) {
    TZRLMenuPopupWindow* top = stack.Peek();
    top->CloseMenu();
    // CloseMenu usually takes the window off the stack itself. When it has not, this does, so
    // every turn shortens the stack and the loop ends.
    if (stack.Peek() == top) stack.Pop();
  }
}

// ---- The loop ----

void TZRLMenuPopupWindow::ProcessMenuLoop() {
  // A window already in its own loop does not enter it again.
  if (FInMenuLoop && FPopupStack) return;
  FMousePos = zrGetCursorPos();
  FSelectedItem = nullptr;
  FDelayItem = nullptr;
  // Used if the system's menu delay cannot be read. A delay of 0 is raised to 1 below, so the
  // timer still gets an interval.
  uint32_t delay = 400;
  SystemParametersInfo(SPI_GETMENUSHOWDELAY, 0, &delay, 0);
  if (TCustomForm* form = GetParentForm(this)) zrSafeSetFocus(form);
  FPopupTimer = TZRLTimer::CreateEx(TNotifyEvent::Bind<&TZRLMenuPopupWindow::PopupTimerTick>(this),
                                    std::max<uint32_t>(delay, 1), false, false);
  // Everything the loop relies on, the timer and the stack with this window at its bottom, is in
  // place before the controller names this the loop window.
  FPopupStack = std::make_unique<TZRLMenuStack>(this);
  FPopupStack->Push(this);
  FInMenuLoop = true;
  HideCaret(nullptr);
  TZRLMenuController::SetLoopWindow(this);
  // Presses outside every window of the program come to the loop too.
  if (HandleAllocated()) SetOutsidePressWindow(Handle());
  if (TApplication* application = Application()) application->CancelHint();

  try {
    while (FInMenuLoop) {
      TMsg msg;
      // With the queue empty, Idle does the pending work and waits for the next message, so the
      // loop does not spin.
      if (!PeekMessage(msg, nullptr, PM_REMOVE)) {
        Idle();
        continue;
      }
      // What the loop runs itself counts as a dispatch: a window that a key closes goes at its end.
      const TDispatchScope scope;
      const uint32_t m = msg.message;
      if (m == WM_CONTEXTMENU) continue;
      if (m == WM_MOUSEWHEEL) {
        ProcessMouseWheel(msg);
        continue;
      }
      if (m == WM_CLOSE || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN || m == WM_NCMBUTTONDOWN || m == CM_RELEASE) {
        // The menu closes first and messages already waiting are dispatched; only then does the
        // one that closed it go on to its window.
        CloseMenu();
        FlushMessages();
        PassOn(msg);
      } else if (m == WM_QUIT) {
        CloseMenu();
        // Posted again, because taking it from the queue would otherwise hide the quit from the
        // loop around this one.
        PostQuitMessage(static_cast<int32_t>(msg.wParam));
      } else if (IsKeyMessage(m)) {
        const TShiftState shift = GetShiftState();
        if (m == WM_SYSKEYDOWN && msg.wParam == VK_MENU) {
          CloseMenu();
          PassOn(msg);
          // The Alt that closed a menu does not enter the menu bar when it comes up.
          CancelMenuKey();
        } else if (msg.wParam == VK_F1 && shift != TShiftState{ssCtrl}) {
          // Help is not asked for while the menu is open, unless with Ctrl alone.
        } else if (TZRLMenuPopupWindow* top = FPopupStack ? FPopupStack->Peek() : nullptr) {
          top->Perform(m, msg.wParam, msg.lParam);
        }
      } else if (IsMouseMessage(m)) {
        // A move without a new position comes from windows appearing or going under a resting
        // pointer. Dropping it keeps the row that happens to lie there from taking the selection.
        if (m == WM_MOUSEMOVE && zrGetCursorPos() == FMousePos) continue;
        ProcessMouseMessage(msg);
      } else if (m == ZRL_MENU_ITEMCLICKED || m == ZRL_MENU_ITEMKEYED) {
        // The row is looked up by serial among the rows its window holds now. If the window or the
        // row has gone, nothing is found and the message has no effect.
        TZRLMenuItemControl* row = nullptr;
        if (auto* window = Cast<TZRLMenuPopupWindow>(FindControl(msg.hwnd)))
          for (TZRLMenuItemControl* candidate : *window->FItems)
            if (static_cast<LPARAM>(candidate->Tag()) == msg.lParam) row = candidate;
        if (row) FSelectedItem = m == ZRL_MENU_ITEMCLICKED ? ProcessItemClick(row) : ProcessItemKeyed(row);
      } else {
        PassOn(msg);
      }
      if (!FPopupMenu && FInMenuLoop) CloseMenu();
      // A window that left the loop during the step closes now.
      if (FPopupStack)
        if (TZRLMenuPopupWindow* top = FPopupStack->Peek(); top && !top->FInMenuLoop) top->CloseMenu();
    }
  } catch (...) {
    TReleaseErrors ignored;  // the error that left the loop is the one raised
    EndMenuLoop(ignored);
    throw;
  }
  TReleaseErrors errors;
  EndMenuLoop(errors);
  errors.Raise();
}

// Undoes what ProcessMenuLoop set up, on the normal way out as well as after an error. Submenus
// close first, as that needs the stack, and an error in one step does not stop the rest.
void TZRLMenuPopupWindow::EndMenuLoop(TReleaseErrors& AErrors) {
  AErrors.Run([this] { CloseSubMenus(); });
  AErrors.Run([this] {
    // Another window may have claimed the outside presses meanwhile; its claim is left alone.
    if (HandleAllocated() && GetOutsidePressWindow() == Handle()) SetOutsidePressWindow(nullptr);
  });
  TZRLMenuController::SetLoopWindow(nullptr);
  FAnimatePopups = true;
  AErrors.Run([] { ShowCaret(nullptr); });
  AErrors.Run([this] { FPopupTimer.Free(); });
  FPopupStack.reset();
  FInMenuLoop = false;
}

void TZRLMenuPopupWindow::Idle() {
  TApplication* application = Application();
  TZRLMenuPopupWindow* top = FPopupStack ? FPopupStack->Peek() : this;
  if (application) {
    TZRLMenuItemControl* row = top ? top->SelectedItem() : nullptr;
    if (row) {
      const UnicodeString hint = LongHint(row->HintText());
      if (application->Hint() != hint) application->SetHint(hint);
    } else {
      application->CancelHint();
    }
  }
  // The application's OnIdle handler may set this to false to ask for more idle time: the action
  // update and the wait are then skipped, and the loop comes straight back here.
  bool done = true;
  if (application && application->OnIdle.Assigned()) {
    try {
      application->OnIdle(this, done);
    } catch (...) {
      HandleLoopException(this);
    }
  }
  if (done && application) {
    if (application->ActionUpdateDelay() > 0) {
      // A timer already running is not started again; otherwise steady idling would keep pushing
      // the update back and it might not come.
      if (FActionIdleTimer && !FActionIdleTimer->Enabled()) {
        FActionIdleTimer->SetInterval(static_cast<uint32_t>(application->ActionUpdateDelay()));
        FActionIdleTimer->SetEnabled(true);
      }
    } else {
      try {
        application->DoActionIdle();
      } catch (...) {
        HandleLoopException(this);
      }
    }
  }
  // Postponed calls of other threads run here too; their waiting calls are served by every look.
  TZRLMainThread::CheckSynchronize();
  // The handlers above may have closed the menu; waiting then would hold up the end of the loop
  // until some message arrived.
  if (done && FInMenuLoop) WaitMessage();
}

void TZRLMenuPopupWindow::ActionIdleTimerTick(TObject* /*Sender*/) {
  // One tick per start: Idle switches the timer on again when it next finds nothing to do.
  FActionIdleTimer->SetEnabled(false);
  if (TApplication* application = Application()) {
    try {
      application->DoActionIdle();
    } catch (...) {
      HandleLoopException(this);
    }
  }
}

// Dispatches what is waiting until the queue is empty or a key or quit message comes up. The key
// is lost and whatever follows it stays in the queue. Handlers run in here, so callers must check
// afterwards that their rows and windows still exist.
void TZRLMenuPopupWindow::FlushMessages() {
  TMsg msg;
  while (PeekMessage(msg, nullptr, PM_REMOVE)) {
    if (IsKeyMessage(msg.message)) return;  // dropped
    if (msg.message == WM_QUIT) {
      // The loop meets it again at once and ends.
      PostQuitMessage(static_cast<int32_t>(msg.wParam));
      return;
    }
    if (msg.message == CM_HINTSHOW) continue;
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
}

void TZRLMenuPopupWindow::ProcessMouseMessage(TMsg& AMsg) {
  // The message may name any control inside a menu window, so the parents are followed up to the
  // outermost one, which can be compared with the windows on the stack.
  TControl* hit = FindControl(AMsg.hwnd);
  while (hit && hit->Parent()) hit = hit->Parent();
  if (AMsg.message == WM_MOUSEMOVE || AMsg.message == WM_NCMOUSEMOVE) {
    // The pointer left every other menu window.
    Controller().Windows.Walk([hit](TZRLMenuPopupWindow* AWindow) {
      if (AWindow != hit && AWindow->FMouseInside) AWindow->MouseLeft();
    });
    if (auto* window = Cast<TZRLMenuPopupWindow>(hit)) window->FMouseInside = true;
  }
  // With windows A, B and C open, a press in B closes C and stays in the menu. A press elsewhere
  // removes C and B and then closes A.
  if (IsPress(AMsg.message) && FPopupStack) {
    while (FPopupStack->Count() > 1 && FPopupStack->Peek() != hit) FPopupStack->Pop();
    // Outside every open menu window: the menu closes, and the press goes on where it was made.
    if (FPopupStack->Peek() != hit) CloseMenu();
  }
  PassOn(AMsg);
}

void TZRLMenuPopupWindow::ProcessMouseWheel(TMsg& AMsg) {
  TZRLMenuPopupWindow* top = FPopupStack ? FPopupStack->Peek() : this;
  // The high word is signed: 0xFF88 is -120 and moves the view one row down. The amount does not
  // matter, only the sign, so each message moves one row.
  const auto delta = static_cast<int16_t>((AMsg.wParam >> 16) & 0xFFFF);
  top->SetVisibleIndex(top->FVisibleIndex + (delta >= 0 ? -1 : 1));
}

// Opens the submenu of the row that has waited out the delay. Windows above that row's own close
// first, and the submenu opens only if the pointer is still over the row, so a row selected by key
// with the pointer elsewhere opens nothing here.
void TZRLMenuPopupWindow::PopupTimerTick(TObject* /*Sender*/) {
  FPopupTimer->SetEnabled(false);
  TZRLMenuItemControl* row = FDelayItem.get();
  if (!row || !row->Menu() || row->SubMenu() || !FPopupStack) return;
  const TZRLWeak<TZRLMenuItemControl> delayRow(row);
  while (FPopupStack->Count() > 1 && FPopupStack->Peek() != row->Menu()) FPopupStack->Pop();
  if (!delayRow) return;
  const TPoint origin = row->ClientToScreen(TPoint(0, 0));
  const TRect screen(origin.X, origin.Y, origin.X + row->Width(), origin.Y + row->Height());
  if (screen.Contains(zrGetCursorPos())) OpenSubMenu(FPopupStack->Peek(), row);
}

// Decides what a chosen row does, and is called on the loop window whichever window holds the row.
// It opens a submenu and answers nullptr, closes the menu and answers the item for ExecuteMenu to
// run, or runs the item at once and leaves the menu open.
TMenuItem* TZRLMenuPopupWindow::ProcessItemClick(TZRLMenuItemControl* AItem) {
  if (AItem->Menu() == this) FDelayItem = nullptr;
  TMenuItem* item = AItem->MenuItem();
  if (!item || !item->Enabled()) return nullptr;
  if (AItem->HasSubItems()) {
    if (TZRLMenuItemControl* delay = FDelayItem.get()) {
      while (FPopupStack && FPopupStack->Count() > 1 && FPopupStack->Peek() != delay->Menu()) FPopupStack->Pop();
      FDelayItem = nullptr;
    }
    const TZRLWeak<TZRLMenuItemControl> row(AItem);
    TZRLMenuItemControl* selectedBefore = SelectedItem();
    FlushMessages();
    // The flush ran other handlers: the row may have gone, the selection may have moved or the
    // loop may have ended, and the click no longer applies then.
    if (!row || SelectedItem() != selectedBefore || !FPopupStack) return nullptr;
    if (AItem->Menu() == this) CloseSubMenus();
    // A row of a lower window: the windows above it close first.
    while (FPopupStack->Count() > 1 && FPopupStack->Peek() != AItem->Menu()) FPopupStack->Pop();
    if (row) OpenSubMenu(AItem->Menu(), AItem);
    FAnimatePopups = false;
    return nullptr;
  }
  if (CanCloseOnItemClick(item)) {
    // Closing frees rows and can run handlers, so the item is held weakly; if it goes meanwhile
    // the answer is nullptr and nothing is run.
    const TZRLWeak<TMenuItem> chosen(item);
    CloseSubMenus();
    CloseMenu();
    return chosen.get();
  }
  // An item that checks itself runs now and the menu stays open.
  TZRLMenuPopupWindow* window = AItem->Menu();
  // ExecuteMenu does not run this item again, since its CanCloseOnItemClick test is false for it.
  // The repaint shows the new check mark.
  ExecuteItem(item);
  window->Invalidate();
  return item;
}

// Works like a click, then moves the selection into a submenu opened by key, so that the arrow
// keys carry on there. The clicked path leaves that selection to the pointer.
TMenuItem* TZRLMenuPopupWindow::ProcessItemKeyed(TZRLMenuItemControl* AItem) {
  FItemKeyed = true;
  TMenuItem* result = nullptr;
  {
    const TScopeExit done([this] { FItemKeyed = false; });
    result = ProcessItemClick(AItem);
  }
  // A submenu opened: its first row is selected.
  if (!result && FPopupStack)
    if (TZRLMenuPopupWindow* top = FPopupStack->Peek(); top && top != this)
      if (TZRLMenuItemControl* first = top->RowAfter(nullptr, 1)) top->SelectVisibleItem(first->Index());
  return result;
}

// ==== TZRLMenuPopupRootWindow ====

TZRLMenuPopupRootWindow::TZRLMenuPopupRootWindow(TZRLPopupMenu* AOwner) : TZRLMenuPopupWindow(static_cast<TComponent*>(nullptr)) {
  FPopupMenu = AOwner;
  // The notification brings the menu's removal to Notification, which closes a running loop before
  // it works on without a menu.
  if (AOwner) AOwner->FreeNotification(this);
}

// ==== TZRLMenuController ====

void TZRLMenuController::Register(TZRLMenuPopupWindow* AWindow) {
  TControllerState& state = Controller();
  if (state.Windows.Count() == 0) {
    // Any window of the program being activated or deactivated closes the menu.
    state.Observer = AddSentMessageObserver([](HWND, uint32_t AMsg, WPARAM, LPARAM) {
      if (AMsg != WM_ACTIVATE) return;
      if (TZRLMenuPopupWindow* loop = Controller().LoopWindow) loop->CloseMenu();
    });
  }
  state.Windows.Add(AWindow);
  // Windows are counted from construction to destruction, whether or not they are showing.
  zrMenuLoopWindowOpened();
}

void TZRLMenuController::Unregister(TZRLMenuPopupWindow* AWindow) {
  TControllerState& state = Controller();
  // A window that is not registered is ignored, which keeps the count in step with the list.
  if (!state.Windows.Contains(AWindow)) return;
  state.Windows.Remove(AWindow);
  if (state.LoopWindow == AWindow) state.LoopWindow = nullptr;
  // The observer goes with the last window and comes back with the next first one, so it watches
  // messages only while menu windows exist.
  if (state.Windows.Count() == 0 && state.Observer) {
    RemoveSentMessageObserver(state.Observer);
    state.Observer = 0;
  }
  zrMenuLoopWindowClosed();
}

TZRLMenuPopupWindow* TZRLMenuController::LoopWindow() { return Controller().LoopWindow; }

void TZRLMenuController::SetLoopWindow(TZRLMenuPopupWindow* AWindow) { Controller().LoopWindow = AWindow; }

// ==== The unit ====

void InitializePopupMenuWindows() {
  // TZRLPopupMenu gets its window through this factory and sees it as a plain TObject, so it does
  // not need to know the window class.
  TZRLPopupMenu::SetPopupWindowFactory([](TZRLPopupMenu* AMenu) -> TOwned<TObject> {
    return TOwned<TObject>(MakeOwned<TZRLMenuPopupRootWindow>(AMenu));
  });
}

void FinalizePopupMenuWindows() { TZRLPopupMenu::SetPopupWindowFactory(nullptr); }
