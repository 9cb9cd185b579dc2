#pragma once
// The menu bar: a bar of the top-level items of a main menu, each opening as the library's popup
// menu under its item, with the keys of a desktop menu bar (Alt alone or F10 enters it, Alt+letter
// opens an item by its "&" mnemonic, Left and Right go from menu to menu, Escape leaves). Its items
// are the platform's menu items; the pack adds an item with an OnPopup hook that a bar item may show
// by its picture only, and list items whose entries are given when the menu opens.

#include <cstdint>
#include <vector>

#include "Platform/Controls/Menus.h"
#include "Platform/System/Types.h"
#include "Pack/Pack.Styles.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

// An item of the bar or of a menu: OnPopup runs just before its menu opens (a bar item's when the bar
// opens it, a submenu's when its rows are made), and a bar item with PictureOnly shows its image
// (from the main menu's Images) without its caption.
class TPackMenuItem : public TZRLMenuItem {
  ZRL_CLASS(TPackMenuItem, TZRLMenuItem)
  ZRL_PUBLISHED(TPackMenuItem)

 public:
  using TZRLMenuItem::TZRLMenuItem;

  bool PictureOnly() const noexcept { return FPictureOnly; }
  void SetPictureOnly(bool AValue) noexcept { FPictureOnly = AValue; }
  TNotifyEvent OnPopup;

  void DoPopup() {
    if (OnPopup.Assigned()) OnPopup(this);
  }

 private:
  bool FPictureOnly = false;
};

using TPackListClickEvent = TMethod<void(TObject* Sender, int32_t AIndex)>;

// Entries shown in the list item's place in its menu, one row each, given by whoever fills them (an
// OnPopup of the menu above, as a rule). Enabled exactly while it holds an entry. A click on an entry
// reports its index through OnListClick. With ShowCheck, the entry at ItemIndex is checked (one at
// most); a click makes the clicked entry the checked one before OnListClick runs.
class TPackListItem : public TZRLMenuItemLink {
  ZRL_CLASS(TPackListItem, TZRLMenuItemLink)
  ZRL_PUBLISHED(TPackListItem)

 public:
  explicit TPackListItem(TComponent* AOwner);
  ~TPackListItem() override;
  void AfterConstruction() override;

  // A copy of AItems; the rows are made anew.
  void SetItems(const std::vector<UnicodeString>& AItems);
  const std::vector<UnicodeString>& Items() const noexcept { return FItems; }
  int32_t ItemIndex() const noexcept { return FItemIndex; }
  void SetItemIndex(int32_t AValue);
  bool ShowCheck() const noexcept { return FShowCheck; }
  void SetShowCheck(bool AValue);
  TPackListClickEvent OnListClick;

  // The rows as they show: one item per entry, in order (for the tests and the menu windows).
  TPopupMenu* Entries() const noexcept { return FEntries.get(); }

 private:
  void EntryClick(TObject* Sender);
  void Rebuild();

  std::vector<UnicodeString> FItems;
  TOwned<TPopupMenu> FEntries;
  int32_t FItemIndex = -1;
  bool FShowCheck = false;
};

// The bar. Its Menu's top-level items show in a row (hidden ones not); the form's Menu should be
// the same main menu, so that the items' shortcuts act from every control of the form.
class TPackMenuBar : public TZRLCustomControl {
  ZRL_CLASS(TPackMenuBar, TZRLCustomControl)
  ZRL_PUBLISHED(TPackMenuBar)

 public:
  explicit TPackMenuBar(TComponent* AOwner);
  ~TPackMenuBar() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // The bar hooks its form, which hears Alt alone and F10.
  void SetParent(TWinControl* AParent) override;

  TMainMenu* Menu() const noexcept { return FMenu; }
  void SetMenu(TMainMenu* AValue);
  TPackStyle* Style() const noexcept { return FStyle.get(); }
  void SetStyle(TPackStyle* AValue) { FStyle->Assign(AValue); }

  // The top-level items that show, in order, and where each is on the bar.
  std::vector<TMenuItem*> VisibleItems() const;
  TRect ItemRect(int32_t AIndex) const;
  int32_t ItemAtPos(const TPoint& P) const;
  // The item the keyboard or the pointer is on (-1 none), and whether its menu is open.
  int32_t HotIndex() const noexcept { return FHotIndex; }
  bool IsMenuOpen() const noexcept { return FMenuOpen; }
  // Whether the bar has the keyboard (after Alt or F10), with no menu open.
  bool InBarMode() const noexcept { return FBarMode; }

  // Opens the menu of visible item AIndex under it and follows Left and Right from menu to menu
  // until the menu closes; returns then. Its OnPopup runs first.
  void TrackMenu(int32_t AIndex);
  // The bar takes the keyboard with its first item marked (Alt alone, F10); Escape, a click
  // elsewhere or another Alt gives it back.
  void EnterBarMode();
  void LeaveBarMode();
  // The popup menu the bar shows its menus with (one for all).
  TZRLPopupMenu* PopupMenu() const noexcept { return FPopup.get(); }

 protected:
  void Paint() override;
  void SetTargetDPI(int32_t AValue) override;
  void WndProc(TMessage& AMessage) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  // A click does not take the focus: the keyboard stays where the user works.
  void DoFocusOnClick() override {}

 private:
  bool FormHook(TMessage& AMessage);
  void HookForm();
  void UnhookForm();
  // The visible item whose caption has AKey as its mnemonic, -1 when none.
  int32_t FindMnemonic(uint16_t AKey) const;
  void SetHotIndex(int32_t AValue);
  int32_t ItemWidth(TCanvas* ACanvas, TMenuItem* AItem) const;
  void SetFocusBefore(TWinControl* AControl);

  TOwned<TPackStyle> FStyle;
  TOwned<TZRLPopupMenu> FPopup;
  TMainMenu* FMenu = nullptr;
  TZRLForm* FHookedForm = nullptr;
  TWinControl* FFocusBefore = nullptr;
  mutable std::vector<TRect> FItemRects;
  int32_t FHotIndex = -1;
  bool FMenuOpen = false;
  bool FBarMode = false;
  bool FTracking = false;
};
