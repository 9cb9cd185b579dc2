#pragma once
// The library's menus on the platform's menu model: the interfaces an item answers to take part in
// showing (a show handler, a link that stands for the items of another menu) and the helpers that
// build menus in code and ask them what they hold.

#include <cstdint>
#include <functional>
#include <string_view>

#include "Platform/Controls/Menus.h"
#include "Platform/System/Interfaces.h"

// How a link item shows the items it stands for.
enum TZRLMenuItemLinkExpandMode : uint8_t {
  lemExpandInplace,    // the linked items take the link item's place in its menu
  lemExpandInSubMenu,  // the link item opens a submenu with the linked items
  lemNoExpand,         // the link item is an ordinary item
};

using TZRLMenuItemEnumProc = std::function<void(TMenuItem* AItem)>;

// Called on an item just before the menu that holds it is filled for showing.
class IZRLMenuShowHandler : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLMenuShowHandler, "{9CB98286-56D0-428A-9843-119A1F314B41}")
 public:
  virtual void DoShow() = 0;
};

// An item that stands for the items of another menu or item.
class IZRLMenuItemLink : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLMenuItemLink, "{4E5ED989-E851-4465-8697-0B172F321EC0}")
 public:
  virtual void EnumItems(const TZRLMenuItemEnumProc& AProc) = 0;
  virtual TZRLMenuItemLinkExpandMode GetExpandMode() = 0;
  virtual bool HasVisibleItems() = 0;
};

// A new platform item owned by AOwner and added to it, with the shortcut, caption, click event, tag
// and hint given.
TMenuItem* zrMenuAddItem(TMenuItem* AOwner, std::u16string_view ACaption, std::u16string_view AHint,
                         TShortCut AShortCut, const TNotifyEvent& AOnClick, intptr_t ATag);
TMenuItem* zrMenuAddItem(TMenuItem* AOwner, std::u16string_view ACaption, TShortCut AShortCut,
                         const TNotifyEvent& AOnClick, intptr_t ATag);
TMenuItem* zrMenuAddItem(TMenuItem* AOwner, std::u16string_view ACaption, TShortCut AShortCut,
                         const TNotifyEvent& AOnClick);
// An item with the caption "-".
TMenuItem* zrMenuAddSeparator(TMenuItem* AOwner);

// The item has children, or is a link that opens them in a submenu.
bool zrMenuItemHasSubItems(TMenuItem* AItem);
// One of the item's children is visible and no separator.
bool zrMenuHasVisibleItems(TMenuItem* AItem);
// The show handler of every child that has one, in order.
void zrMenuNotifyShow(TMenuItem* AItem);
// The first child that is the default one; nullptr when none is.
TMenuItem* zrMenuFindDefaultItem(TMenuItem* AItem);
// The menu whose tree holds the item; nullptr for an item in no menu.
TMenu* zrMenuGetRootMenu(TMenuItem* AItem);

// Whether any popup menu window is open. The menu windows count themselves in and out; a window
// counted out that was never counted in raises EInvalidOperation.
bool zrMenuLoopIsActive() noexcept;
void zrMenuLoopWindowOpened() noexcept;
void zrMenuLoopWindowClosed();
// Whether menus cast a shadow: the desktop's setting, off here.
bool zrMenuDropShadowEnabled();
