/*
 * Paints the visible top-level items of a main menu as a bar and opens their rows in a popup
 * below; it also has a menu item that shows a list of strings in its own place. A click, Alt with
 * a letter and the keys of bar mode all lead to TrackMenu, which loops while the user steps
 * sideways from menu to menu. A hook on the parent form turns the system's menu key command into
 * entering or leaving bar mode. FBarMode, FTracking, FMenuOpen and FHotIndex are shared by
 * painting, keyboard and mouse, and every item index counts visible items only.
 */
#include "Pack/Pack.MenuBar.h"

#include <algorithm>

#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"

ZRL_IMPLEMENT_CLASS(TPackMenuItem)
ZRL_IMPLEMENT_CLASS(TPackListItem)
ZRL_IMPLEMENT_CLASS(TPackMenuBar)

namespace {

// At 96 DPI: the bar's height and an item's padding on either side of its caption.
constexpr int32_t kBarHeight = 22;
constexpr int32_t kItemPadding = 8;

}  // namespace

// ==== TPackMenuItem ====

void TPackMenuItem::PublishProperties(TClassPublisher<TPackMenuItem>& P) {
  P.Property(u"PictureOnly", &TPackMenuItem::PictureOnly, &TPackMenuItem::SetPictureOnly).Default(false);
}

// ==== TPackListItem ====

void TPackListItem::PublishProperties(TClassPublisher<TPackListItem>& P) {
  P.Property(u"ShowCheck", &TPackListItem::ShowCheck, &TPackListItem::SetShowCheck).Default(false);
  P.Property(u"ItemIndex", &TPackListItem::ItemIndex, &TPackListItem::SetItemIndex).Default(-1);
}

TPackListItem::TPackListItem(TComponent* AOwner) : TZRLMenuItemLink(AOwner) {}

TPackListItem::~TPackListItem() = default;

void TPackListItem::AfterConstruction() {
  TZRLMenuItemLink::AfterConstruction();
  // The rows live in a menu of the item's own, shown in the item's place.
  FEntries = MakeOwned<TPopupMenu>(nullptr);
  SetLink(FEntries.get());
  SetExpandMode(lemExpandInplace);
  // There are no rows yet; Rebuild enables the item once SetItems brings some.
  SetEnabled(false);
}

void TPackListItem::SetItems(const std::vector<UnicodeString>& AItems) {
  FItems = AItems;
  // An index past the new end falls back to -1, while one still in range is kept even if another
  // text now stands there: with three new entries, 4 becomes -1 and 1 stays 1.
  if (FItemIndex >= static_cast<int32_t>(FItems.size())) FItemIndex = -1;
  Rebuild();
}

void TPackListItem::SetItemIndex(int32_t AValue) {
  // Out of range means no selection, not an error: with three entries, both 3 and -5 give -1.
  if (AValue < -1 || AValue >= static_cast<int32_t>(FItems.size())) AValue = -1;
  FItemIndex = AValue;
  if (!FEntries) return;
  TMenuItem* rows = FEntries->Items();
  // The marks are changed on the existing rows without a Rebuild, because EntryClick comes here
  // from a row's own click and that row must not be freed under it.
  for (int32_t i = 0; i < rows->Count(); ++i) rows->Items(i)->SetChecked(FShowCheck && i == FItemIndex);
}

void TPackListItem::SetShowCheck(bool AValue) {
  FShowCheck = AValue;
  Rebuild();
}

void TPackListItem::Rebuild() {
  if (!FEntries) return;
  TMenuItem* rows = FEntries->Items();
  rows->Clear();
  for (size_t i = 0; i < FItems.size(); ++i) {
    // The TOwned frees the row if anything raises before the menu has taken it; after Add it must
    // be released, or it would be freed twice.
    TOwned<TZRLMenuItem> row = MakeOwned<TZRLMenuItem>(rows);
    // A caption is the entry's text as it stands: an "&" in a file name is no mnemonic.
    UnicodeString caption;
    // Doubling makes the menu show the sign itself: "A&B.txt" becomes "A&&B.txt" and reads as
    // "A&B.txt".
    for (const char16_t c : FItems[i]) {
      caption += c;
      if (c == u'&') caption += u'&';
    }
    row->SetCaption(caption);
    // The tag is the position in FItems, which EntryClick hands to OnListClick.
    row->SetTag(static_cast<intptr_t>(i));
    row->SetRadioItem(FShowCheck);
    row->SetChecked(FShowCheck && static_cast<int32_t>(i) == FItemIndex);
    row->OnClick = TNotifyEvent::Bind<&TPackListItem::EntryClick>(this);
    rows->Add(row.get());
    row.release();
  }
  SetEnabled(!FItems.empty());
}

void TPackListItem::EntryClick(TObject* Sender) {
  auto* row = Cast<TMenuItem>(Sender);
  if (!row) return;
  const auto index = static_cast<int32_t>(row->Tag());
  // Done before the event, so the handler already reads the new ItemIndex. Without ShowCheck the
  // ItemIndex stays as it was and only the argument tells which row was clicked.
  if (FShowCheck) SetItemIndex(index);
  if (OnListClick.Assigned()) OnListClick(this, index);
}

// ==== TPackMenuBar ====

void TPackMenuBar::PublishProperties(TClassPublisher<TPackMenuBar>& P) {
  P.Property(u"Style", &TPackMenuBar::Style, &TPackMenuBar::SetStyle);
}

TPackMenuBar::TPackMenuBar(TComponent* AOwner) : TZRLCustomControl(AOwner) {
  SetAlign(alTop);
  // Tab passes the bar by; EnterBarMode gives it the focus when the keyboard is to work on it.
  SetTabStop(false);
}

TPackMenuBar::~TPackMenuBar() = default;

void TPackMenuBar::AfterConstruction() {
  FStyle = MakeOwned<TPackStyle>(this);
  // Not owned as a component: the bar frees it (its scale comes from the bar, its PopupComponent).
  FPopup = MakeOwned<TZRLPopupMenu>(nullptr);
  // Lets the popup close on a step to the left or right, which TrackMenu then reads from
  // SidewaysExit.
  FPopup->SetAllowSidewaysExit(true);
  TZRLCustomControl::AfterConstruction();
  SetHeight(GetScaleFactor()->Apply(kBarHeight));
}

void TPackMenuBar::BeforeDestruction() {
  // The hook and the menu's notification both refer to the bar, so they are withdrawn while it is
  // still whole.
  UnhookForm();
  SetMenu(nullptr);
  TZRLCustomControl::BeforeDestruction();
}

void TPackMenuBar::SetMenu(TMainMenu* AValue) {
  if (FMenu == AValue) return;
  if (FMenu) FMenu->RemoveFreeNotification(this);
  FMenu = AValue;
  // Asks to be told when the menu is freed, so that Notification can drop the pointer. The hot
  // index counted the old menu's items and is reset with it.
  if (FMenu) FMenu->FreeNotification(this);
  FHotIndex = -1;
  Invalidate();
}

void TPackMenuBar::Notification(TComponent* AComponent, TOperation AOperation) {
  TZRLCustomControl::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FMenu) {
    FMenu = nullptr;
    FHotIndex = -1;
  }
  if (AComponent == FHookedForm) FHookedForm = nullptr;
  if (AComponent == FFocusBefore) FFocusBefore = nullptr;
}

void TPackMenuBar::SetParent(TWinControl* AParent) {
  // The old form is unhooked before the parent changes and the new one looked up after it, since
  // GetParentForm goes by the current parent. With no parent the bar stays unhooked.
  UnhookForm();
  TZRLCustomControl::SetParent(AParent);
  HookForm();
}

void TPackMenuBar::HookForm() {
  auto* form = Cast<TZRLForm>(GetParentForm(this));
  // The second test keeps the same form from being hooked twice.
  if (!form || form == FHookedForm) return;
  FHookedForm = form;
  form->FreeNotification(this);
  form->HookWndProc(TWindowHook::Bind<&TPackMenuBar::FormHook>(this), whmPreprocess);
}

void TPackMenuBar::UnhookForm() {
  // The pointer is cleared first, so a second call finds nothing to undo.
  TZRLForm* form = std::exchange(FHookedForm, nullptr);
  if (!form) return;
  form->RemoveFreeNotification(this);
  if (!form->IsDestroying()) form->UnhookWndProc(TWindowHook::Bind<&TPackMenuBar::FormHook>(this));
}

bool TPackMenuBar::FormHook(TMessage& AMessage) {
  // Windows uses the low four bits of a system command itself, so they are masked off before
  // comparing.
  if (AMessage.Msg != WM_SYSCOMMAND || (AMessage.WParam & 0xFFF0) != SC_KEYMENU) return false;
  if (!Visible() || !Enabled() || VisibleItems().empty()) return false;
  // The menu key toggles bar mode. While a popup is open FBarMode is off and FTracking on, so
  // neither branch runs, yet the message still counts as handled.
  if (FBarMode)
    LeaveBarMode();
  else if (!FTracking)
    EnterBarMode();
  return true;
}

// Positions in this list are what FHotIndex, ItemRect, ItemAtPos and TrackMenu use: with the
// second of three items hidden, index 1 is the third. The list is made anew on each call, so
// hiding an item shifts the indexes after it.
std::vector<TMenuItem*> TPackMenuBar::VisibleItems() const {
  std::vector<TMenuItem*> result;
  if (!FMenu) return result;
  TMenuItem* items = FMenu->Items();
  for (int32_t i = 0; i < items->Count(); ++i)
    if (items->Items(i)->Visible()) result.push_back(items->Items(i));
  return result;
}

int32_t TPackMenuBar::ItemWidth(TCanvas* ACanvas, TMenuItem* AItem) const {
  TZRLScaleFactor* scale = const_cast<TPackMenuBar*>(this)->GetScaleFactor();
  const int32_t padding = scale->Apply(kItemPadding);
  auto* packItem = Cast<TPackMenuItem>(AItem);
  // A picture gets the padding once in all, a caption on both sides: at 96 DPI a 16 pixel picture
  // gives 16 + 8 = 24, a 40 pixel caption 40 + 16 = 56.
  if (packItem && packItem->PictureOnly() && FMenu && FMenu->Images())
    return zrGetImageListSize(FMenu->Images(), scale).cx + padding;
  // The enabled font is used for disabled items too, so a width does not change with the item's
  // state.
  FStyle->AssignFont(ACanvas, true);
  return ACanvas->TextWidth(StripHotkey(AItem->Caption())) + 2 * padding;
}

TRect TPackMenuBar::ItemRect(int32_t AIndex) const {
  const std::vector<TMenuItem*> items = VisibleItems();
  if (AIndex < 0 || AIndex >= static_cast<int32_t>(items.size())) return {};
  // Measuring on a bitmap's canvas needs no drawing on the window. The widths before the item add
  // up to its left edge: after one item 50 wide, a second of 40 spans 50 to 90.
  TOwned<TBitmap> measure = MakeOwned<TBitmap>();
  int32_t left = 0;
  for (int32_t i = 0; i < AIndex; ++i) left += ItemWidth(measure->Canvas(), items[static_cast<size_t>(i)]);
  return {left, 0, left + ItemWidth(measure->Canvas(), items[static_cast<size_t>(AIndex)]), Height()};
}

int32_t TPackMenuBar::ItemAtPos(const TPoint& P) const {
  const auto count = static_cast<int32_t>(VisibleItems().size());
  for (int32_t i = 0; i < count; ++i)
    if (ItemRect(i).Contains(P)) return i;
  return -1;
}

int32_t TPackMenuBar::FindMnemonic(uint16_t AKey) const {
  // Letters and digits only: F10 (0x79) is no "y".
  if (AKey >= u'a' && AKey <= u'z') AKey = static_cast<uint16_t>(AKey - u'a' + u'A');
  if (!((AKey >= u'A' && AKey <= u'Z') || (AKey >= u'0' && AKey <= u'9'))) return -1;
  const std::vector<TMenuItem*> items = VisibleItems();
  // Disabled items are passed over, so when two items share a letter the first enabled one is
  // found.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i]->Enabled() && IsAccel(AKey, items[i]->Caption())) return static_cast<int32_t>(i);
  return -1;
}

void TPackMenuBar::SetHotIndex(int32_t AValue) {
  if (FHotIndex == AValue) return;
  FHotIndex = AValue;
  Invalidate();
}

void TPackMenuBar::SetTargetDPI(int32_t AValue) { FStyle->SetTargetDPI(AValue); }

void TPackMenuBar::Paint() {
  TCanvas* canvas = Canvas();
  const HDC dc = canvas->Handle();
  zrFillRect(dc, ClientRect(), FStyle->ColorContent1()->AsColor());
  const std::vector<TMenuItem*> items = VisibleItems();
  int32_t left = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    TMenuItem* item = items[i];
    // These edges have to agree with ItemRect, which serves clicks and popup placement, so both
    // take their widths from ItemWidth.
    const TRect R(left, 0, left + ItemWidth(canvas, item), ClientHeight());
    left = R.Right;
    if (static_cast<int32_t>(i) == FHotIndex) {
      zrFillRect(dc, R, FStyle->ColorHot()->AsColor());
      if (FMenuOpen) zrDrawFrame(dc, R, FStyle->ColorBorder1()->AsColor());
    }
    auto* packItem = Cast<TPackMenuItem>(item);
    // The same condition as in ItemWidth; if they differed, an item would be painted in a space
    // measured for the other kind. Without an image list the caption is shown instead.
    if (packItem && packItem->PictureOnly() && FMenu && FMenu->Images()) {
      const TSize size = zrGetImageListSize(FMenu->Images(), GetScaleFactor());
      const TRect image(R.Left + (R.Width() - size.cx) / 2, R.Top + (R.Height() - size.cy) / 2,
                        R.Left + (R.Width() - size.cx) / 2 + size.cx, R.Top + (R.Height() - size.cy) / 2 + size.cy);
      zrDrawImage(canvas, image, FMenu->Images(), item->ImageIndex(), item->Enabled());
      continue;
    }
    // Set again for each item because ItemWidth left the enabled font on the canvas.
    FStyle->AssignFont(canvas, item->Enabled());
    // The mnemonics are underlined while the keyboard is on the bar.
    zrDrawText(dc, item->Caption(), R,
               DT_CENTER | DT_VCENTER | DT_SINGLELINE | (FBarMode || FMenuOpen ? 0u : uint32_t{DT_HIDEPREFIX}));
  }
}

void TPackMenuBar::TrackMenu(int32_t AIndex) {
  if (FTracking || !FMenu) return;
  FTracking = true;
  // Handlers run from the popup may free the bar, so this weak reference is tested after each call
  // that can run them, before a member is touched.
  const TZRLWeak<TPackMenuBar> self(this);
  TScopeExit tracked([&] {
    if (!self) return;
    FTracking = false;
    FMenuOpen = false;
    // The keyboard goes back where it was, if the bar had taken it.
    FBarMode = true;
    LeaveBarMode();
  });
  int32_t index = AIndex;
  while (self && index >= 0) {
    // Read afresh each round, as handlers may have hidden or removed items since the last one.
    const std::vector<TMenuItem*> items = VisibleItems();
    if (index >= static_cast<int32_t>(items.size())) break;
    TMenuItem* item = items[static_cast<size_t>(index)];
    FBarMode = false;
    FMenuOpen = true;
    SetHotIndex(index);
    // Comes before the rows are linked, so rows its handler adds or changes are in the popup.
    if (auto* packItem = Cast<TPackMenuItem>(item)) packItem->DoPopup();
    if (!self) return;
    // The menu shows the item's own rows, each linked in place: their captions, shortcuts, states
    // and submenus are the main menu's.
    TMenuItem* rows = FPopup->Items();
    rows->Clear();
    for (int32_t i = 0; i < item->Count(); ++i) {
      TOwned<TZRLMenuItemLink> link = MakeOwned<TZRLMenuItemLink>(rows);
      link->SetLink(item->Items(i));
      rows->Add(link.get());
      link.release();
    }
    FPopup->SetImages(FMenu->Images());
    FPopup->SetPopupComponent(this);
    // Paints the item in its open look now, before the popup is shown.
    Update();
    const TRect R = ItemRect(index);
    const TPoint topLeft = ClientToScreen(TPoint(R.Left, R.Top));
    const TPoint bottomRight = ClientToScreen(TPoint(R.Right, R.Bottom));
    FPopup->PopupUnderControl(TRect(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y));
    if (!self) return;
    const int32_t step = FPopup->SidewaysExit();
    if (step == 0) break;
    const auto count = static_cast<int32_t>(VisibleItems().size());
    if (count == 0) break;
    // Adding count keeps the sum from going negative, so the steps wrap: with three items, 0 - 1 +
    // 3 gives 2, and 2 + 1 + 3 gives 0. A step of 0 has already ended the loop above.
    index = (index + step + count) % count;
  }
}

void TPackMenuBar::EnterBarMode() {
  if (FBarMode || FTracking || VisibleItems().empty()) return;
  // Has to come before SetFocus, while the form's active control is still the one to return to.
  if (TCustomForm* form = GetParentForm(this)) SetFocusBefore(form->ActiveControl());
  FBarMode = true;
  SetHotIndex(0);
  if (CanFocus()) SetFocus();
  Invalidate();
}

void TPackMenuBar::LeaveBarMode() {
  if (!FBarMode) return;
  FBarMode = false;
  if (!FTracking) SetHotIndex(-1);
  Invalidate();
  // The keyboard goes back where it was.
  TWinControl* before = FFocusBefore;
  SetFocusBefore(nullptr);
  TCustomForm* form = GetParentForm(this);
  // If the focus is no longer on the bar, it has gone elsewhere and is left there.
  if (!form || !Focused()) return;
  // The control may have been moved to another form or disabled in the meantime; the form itself
  // then takes the focus.
  if (before && form->ContainsControl(before) && before->CanFocus())
    before->SetFocus();
  else
    form->SetFocus();
}

void TPackMenuBar::SetFocusBefore(TWinControl* AControl) {
  if (FFocusBefore == AControl) return;
  if (FFocusBefore) FFocusBefore->RemoveFreeNotification(this);
  // The bar never remembers itself, or handing the focus back would leave it on the bar.
  FFocusBefore = AControl == this ? nullptr : AControl;
  if (FFocusBefore) FFocusBefore->FreeNotification(this);
}

void TPackMenuBar::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TZRLCustomControl::KeyDown(AKey, AShift);
  if (!FBarMode || AKey == 0) return;
  const auto count = static_cast<int32_t>(VisibleItems().size());
  switch (AKey) {
    case VK_LEFT:
    case VK_RIGHT:
      // No hot item counts as the first, and the ends wrap: with four items, right from -1 gives 1
      // and left from 0 gives 3.
      if (count > 0) SetHotIndex((std::max(FHotIndex, 0) + (AKey == VK_LEFT ? -1 : 1) + count) % count);
      break;
    case VK_RETURN:
    case VK_DOWN:
    case VK_UP: TrackMenu(FHotIndex); break;
    case VK_ESCAPE: LeaveBarMode(); break;
    case VK_MENU:
    case VK_F10: return;  // the default procedure's SC_KEYMENU leaves the bar
    default: {
      const int32_t index = FindMnemonic(AKey);
      if (index >= 0) TrackMenu(index);
      break;
    }
  }
  // Zero marks the key as handled, so in bar mode even a key that names no item goes no further.
  AKey = 0;
}

void TPackMenuBar::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_GETDLGCODE:
      // On the bar the arrows, Enter and Escape move through it.
      AMessage.Result = FBarMode ? DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS : 0;
      return;
    case CM_DIALOGCHAR: {
      // Alt+letter from anywhere on the form opens the item with that mnemonic.
      const bool alt = (AMessage.LParam & (LPARAM(1) << 29)) != 0 || GetKeyState(VK_MENU) < 0;
      const int32_t index = FMenu && !FTracking && Visible() && Enabled() && alt
                                ? FindMnemonic(static_cast<uint16_t>(AMessage.WParam))
                                : -1;
      if (index < 0) break;
      AMessage.Result = 1;
      // The bar may be gone when this returns, so the result is set before it and no member is
      // used after it.
      TrackMenu(index);
      return;
    }
    case WM_KILLFOCUS:
      TZRLCustomControl::WndProc(AMessage);
      // While a popup is tracked the state is kept, because TrackMenu still needs the remembered
      // control when it ends. Otherwise the user has moved on, and the old focus is forgotten.
      if (!FTracking) {
        SetFocusBefore(nullptr);
        FBarMode = false;
        SetHotIndex(-1);
      }
      return;
    case CM_MOUSELEAVE:
      TZRLCustomControl::WndProc(AMessage);
      // In bar mode or with a menu open, the hot item belongs to the keyboard or the popup, not to
      // the mouse.
      if (!FBarMode && !FTracking) SetHotIndex(-1);
      return;
    default: break;
  }
  TZRLCustomControl::WndProc(AMessage);
}

void TPackMenuBar::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TZRLCustomControl::MouseDown(AButton, AShift, X, Y);
  if (AButton != mbLeft) return;
  const int32_t index = ItemAtPos(TPoint(X, Y));
  if (index >= 0 && VisibleItems()[static_cast<size_t>(index)]->Enabled()) TrackMenu(index);
}

void TPackMenuBar::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  TZRLCustomControl::MouseMove(AShift, X, Y);
  if (!FBarMode && !FTracking) SetHotIndex(ItemAtPos(TPoint(X, Y)));
}
