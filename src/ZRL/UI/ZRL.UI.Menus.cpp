/*
 * Builds platform menu items in code, answers questions about a menu's items and keeps the count
 * of menu windows behind zrMenuLoopIsActive. The shorter zrMenuAddItem overloads and the separator
 * helper all end in the full one, which hands the finished item to its owner. The searches for a
 * visible or default child look at direct children only. Each call that counts a window in needs
 * one that counts it out, since one static number serves all windows.
 */
#include "ZRL/UI/ZRL.UI.Menus.h"

#include "Platform/System/Exceptions.h"
#include "Platform/Windows/Input.h"

namespace {
// The popup windows open right now; main thread only.
int32_t& OpenMenuWindows() noexcept {
  static int32_t count = 0;
  return count;
}
}  // namespace

TMenuItem* zrMenuAddItem(TMenuItem* AOwner, std::u16string_view ACaption, std::u16string_view AHint,
                         TShortCut AShortCut, const TNotifyEvent& AOnClick, intptr_t ATag) {
  // Until Add has taken the item, TOwned frees it if one of the setters raises.
  TOwned<TMenuItem> item = MakeOwned<TMenuItem>(AOwner);
  item->SetShortCut(AShortCut);
  item->SetCaption(UnicodeString(ACaption));
  item->OnClick = AOnClick;
  item->SetTag(ATag);
  item->SetHint(UnicodeString(AHint));
  AOwner->Add(item.get());
  // From here on the owner frees it.
  return item.release();
}

TMenuItem* zrMenuAddItem(TMenuItem* AOwner, std::u16string_view ACaption, TShortCut AShortCut,
                         const TNotifyEvent& AOnClick, intptr_t ATag) {
  return zrMenuAddItem(AOwner, ACaption, {}, AShortCut, AOnClick, ATag);
}

TMenuItem* zrMenuAddItem(TMenuItem* AOwner, std::u16string_view ACaption, TShortCut AShortCut,
                         const TNotifyEvent& AOnClick) {
  return zrMenuAddItem(AOwner, ACaption, {}, AShortCut, AOnClick, 0);
}

TMenuItem* zrMenuAddSeparator(TMenuItem* AOwner) { return zrMenuAddItem(AOwner, u"-", 0, TNotifyEvent()); }

bool zrMenuItemHasSubItems(TMenuItem* AItem) {
  if (!AItem) return false;
  if (AItem->Count() > 0) return true;
  // Reached only when the item has no children: a link then counts if it opens a submenu, while
  // one expanded in place does not.
  const IRef<IZRLMenuItemLink> link = Supports<IZRLMenuItemLink>(AItem);
  return link && link->GetExpandMode() == lemExpandInSubMenu;
}

bool zrMenuHasVisibleItems(TMenuItem* AItem) {
  if (!AItem) return false;
  // A menu that holds nothing but separators and hidden items answers false.
  for (int32_t i = 0; i < AItem->Count(); ++i)
    if (const TMenuItem* child = AItem->Items(i); child->Visible() && !child->IsLine()) return true;
  return false;
}

void zrMenuNotifyShow(TMenuItem* AItem) {
  if (!AItem) return;
  // A handler may fill or empty the menu it belongs to.
  AItem->WalkItems([](TMenuItem* AChild) {
    if (const IRef<IZRLMenuShowHandler> handler = Supports<IZRLMenuShowHandler>(AChild)) handler->DoShow();
  });
}

TMenuItem* zrMenuFindDefaultItem(TMenuItem* AItem) {
  if (!AItem) return nullptr;
  for (int32_t i = 0; i < AItem->Count(); ++i)
    if (TMenuItem* child = AItem->Items(i); child->Default()) return child;
  return nullptr;
}

TMenu* zrMenuGetRootMenu(TMenuItem* AItem) {
  if (!AItem) return nullptr;
  if (TMenu* menu = AItem->GetParentMenu()) return menu;
  // An item outside any tree may still belong to a menu that owns it.
  const TMenuItem* top = AItem;
  while (top->Parent()) top = top->Parent();
  return Cast<TMenu>(top->Owner());
}

bool zrMenuLoopIsActive() noexcept { return OpenMenuWindows() > 0; }

void zrMenuLoopWindowOpened() noexcept { ++OpenMenuWindows(); }

void zrMenuLoopWindowClosed() {
  // Tested before the decrement, so the count cannot fall below zero.
  if (OpenMenuWindows() == 0) throw EInvalidOperation(u"No menu window is open");
  --OpenMenuWindows();
}

bool zrMenuDropShadowEnabled() {
  bool enabled = false;
  // A query that fails answers false as well.
  return SystemParametersInfo(SPI_GETDROPSHADOW, 0, &enabled, 0) && enabled;
}
