#pragma once
// The menu model: a menu (TMainMenu, TPopupMenu) holds a tree of TMenuItem under its Items. There
// are no native menus: the library's skinned popup menu shows them, and TPopupMenu.Popup only
// prepares the menu (OnPopup, the items' actions) and shows nothing.
//
// Every item has a Command number unique in the run. The popup-list window (PopupListWindow)
// takes WM_COMMAND with that number and clicks the item; an item freed meanwhile is simply not
// found. A form finds its menus' shortcuts through IsShortCut: a popup menu's only while the focus
// is in its control or one of that control's children, then the main menu's.
//
// Menus keep their items in component streams: a menu's children are its top-level items, an item's
// its sub-items, each owned by the item it is added to.
//
// Shortcut texts are English key names joined by "+", modifiers first ("Ctrl+Shift+F4", "Del",
// "Esc", "F1"); TextToShortCut reads them back and answers 0 for anything else.

#include <cstdint>
#include <string_view>
#include <utility>

#include "Platform/Controls/Actions.h"
#include "Platform/System/Exceptions.h"

class TBitmap;
class TMenu;
class TMenuItem;

ZRL_EXCEPTION_CLASS(EMenuError, Exception);

inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

// The key with Shift, Ctrl and Alt of AShift.
TShortCut ShortCut(uint16_t AKey, TShiftState AShift);
void ShortCutToKey(TShortCut AShortCut, uint16_t& AKey, TShiftState& AShift);
// "" for 0 and for keys without a name.
UnicodeString ShortCutToText(TShortCut AShortCut);
TShortCut TextToShortCut(std::u16string_view AText);
// The caption without its accelerator marks: "&&" stands for one "&", a lone "&" goes.
UnicodeString StripHotkey(std::u16string_view AText);
// The accelerator of a caption (the character after a lone "&"), 0 when it has none.
char16_t GetHotkey(std::u16string_view AText);
// AKey (a character or a letter's or digit's virtual key) is the caption's accelerator, ignoring case.
bool IsAccel(uint16_t AKey, std::u16string_view AText);

// ---- Items ----

// A menu item's link: it follows its action's caption, checked, enabled, hint, image, shortcut,
// visible, auto-check and group, and its OnClick the action's OnExecute.
class TMenuActionLink : public TActionLink {
  ZRL_CLASS(TMenuActionLink, TActionLink)

 public:
  explicit TMenuActionLink(TMenuItem* AClient);
  TMenuItem* Client() const noexcept;

  bool IsAutoCheckLinked() const override;
  bool IsCaptionLinked() const override;
  bool IsCheckedLinked() const override;
  bool IsEnabledLinked() const override;
  bool IsGroupIndexLinked() const override;
  bool IsHintLinked() const override;
  bool IsImageIndexLinked() const override;
  bool IsShortCutLinked() const override;
  bool IsVisibleLinked() const override;
  bool IsOnExecuteLinked() const override;

 protected:
  void SetAutoCheck(bool AValue) override;
  void SetCaption(const UnicodeString& AValue) override;
  void SetChecked(bool AValue) override;
  void SetEnabled(bool AValue) override;
  void SetGroupIndex(int32_t AValue) override;
  void SetHint(const UnicodeString& AValue) override;
  void SetImageIndex(int32_t AValue) override;
  void SetShortCut(TShortCut AValue) override;
  void SetVisible(bool AValue) override;
  void SetOnExecute(const TNotifyEvent& AValue) override;
};

class TMenuItem : public TComponent {
  ZRL_CLASS(TMenuItem, TComponent)
  ZRL_PUBLISHED(TMenuItem)

 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  // Leaves its parent, frees the items it still holds, gives its command number back.
  void BeforeDestruction() override;

  // ---- The tree ----
  int32_t Count() const noexcept { return FItems.Count(); }
  // Raises EMenuError "Menu index out of range" outside 0 .. Count - 1.
  TMenuItem* Items(int32_t AIndex) const;
  TMenuItem* Parent() const noexcept { return FParent; }
  // Raises EMenuError "Menu inserted twice" for an item that has a parent already, and for the
  // item itself or one of its parents.
  void Add(TMenuItem* AItem);
  void Insert(int32_t AIndex, TMenuItem* AItem);
  // Takes the item out without freeing it (its owner still does).
  void Delete(int32_t AIndex);
  void Remove(TMenuItem* AItem);
  // Frees every item it holds.
  void Clear();
  int32_t IndexOf(const TMenuItem* AItem) const;
  // Calls ACall(TMenuItem*) for the children in order while the calls may change them: one taken
  // out before its turn is skipped, one added meanwhile waits for the next walk.
  template <class F>
  void WalkItems(F&& ACall) {
    FItems.Walk(std::forward<F>(ACall));
  }
  int32_t MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
  // The menu whose Items this tree hangs from, nullptr when none.
  TMenu* GetParentMenu() const;

  // ---- What it shows ----
  const UnicodeString& Caption() const noexcept { return FCaption; }
  void SetCaption(const UnicodeString& AValue);
  // A separator is an item with the caption "-".
  bool IsLine() const { return FCaption == u"-"; }
  TShortCut ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(TShortCut AValue);
  // The shortcut as a menu shows it: ShortCutToText, then, while the item follows its action's
  // shortcut, the action's secondary ones ("Ctrl+Shift+Z, Ctrl+Y"); empty without one.
  UnicodeString ShortCutText() const;
  // Checking a radio item unchecks the other radio items of its group among its siblings.
  bool Checked() const noexcept { return FChecked; }
  void SetChecked(bool AValue);
  bool AutoCheck() const noexcept { return FAutoCheck; }
  void SetAutoCheck(bool AValue);
  bool RadioItem() const noexcept { return FRadioItem; }
  void SetRadioItem(bool AValue);
  uint8_t GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(uint8_t AValue);
  bool Default() const noexcept { return FDefault; }
  void SetDefault(bool AValue);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool AValue);
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue);
  int32_t ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int32_t AValue);
  // Made empty on first use; owned by the item.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* AValue);
  bool HasBitmap() const noexcept;
  const UnicodeString& Hint() const noexcept { return FHint; }
  void SetHint(const UnicodeString& AValue);
  uint16_t Command() const noexcept { return FCommand; }

  // ---- Its action ----
  TBasicAction* Action() const;
  void SetAction(TBasicAction* AValue);
  TMenuActionLink* ActionLink() const noexcept { return FActionLink.get(); }
  // Updates the action, which the item then follows.
  void InitiateAction();

  // Nothing while disabled. AutoCheck toggles Checked (a radio item only checks); then OnClick,
  // or the action when OnClick is the action's own (or unassigned).
  virtual void Click();
  TNotifyEvent OnClick;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void GetChildren(const std::function<void(TComponent* AChild)>& AProc) override;
  // An item of a menu-item class, owned by this item and added to it.
  TComponent* CreateStreamedChild(TClass AClass) override;
  // Takes the action's state; with ACheckDefaults only where the item still has its defaults.
  virtual void ActionChange(TObject* ASender, bool ACheckDefaults);
  virtual TOwned<TMenuActionLink> CreateActionLink();

 private:
  friend class TMenu;
  friend class TPopupMenu;
  void TurnSiblingsOff();

  TCalloutList<TMenuItem*, caWaitForNextWalk> FItems;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on a menu's root item
  TOwned<TMenuActionLink> FActionLink;
  TOwned<TBitmap> FBitmap;
  UnicodeString FCaption;
  UnicodeString FHint;
  int32_t FImageIndex = -1;
  TShortCut FShortCut = 0;
  uint16_t FCommand = 0;
  uint8_t FGroupIndex = 0;
  bool FChecked = false;
  bool FAutoCheck = false;
  bool FRadioItem = false;
  bool FDefault = false;
  bool FEnabled = true;
  bool FVisible = true;
};

// ---- Menus ----

enum TFindItemKind : uint8_t { fkCommand, fkHandle, fkShortCut };

class TMenu : public TComponent {
  ZRL_CLASS(TMenu, TComponent)
  ZRL_PUBLISHED(TMenu)

 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  void BeforeDestruction() override;

  // The root item; its children are the menu's top-level items.
  TMenuItem* Items() const noexcept { return FItems.get(); }
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* AValue);
  // The item with that command number (fkCommand) or shortcut (fkShortCut) anywhere in the tree;
  // nullptr when none (and always for fkHandle: items have no handles here).
  TMenuItem* FindItem(int32_t AValue, TFindItemKind AKind) const;
  // The item with that shortcut, updated, is clicked when it and its parents are enabled. True
  // when one was clicked.
  bool IsShortCut(TShortCut AShortCut);
  // A new item of the menu's own class, owned by AOwner.
  virtual TOwned<TMenuItem> CreateMenuItem(TComponent* AOwner);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void GetChildren(const std::function<void(TComponent* AChild)>& AProc) override;
  // A top-level item of a menu-item class, owned by the root item.
  TComponent* CreateStreamedChild(TClass AClass) override;

 private:
  TOwned<TMenuItem> FItems;
  TCustomImageList* FImages = nullptr;
};

// The menu of a form's menu bar; the form finds its shortcuts after its popup menus'.
class TMainMenu : public TMenu {
  ZRL_CLASS(TMainMenu, TMenu)

 public:
  using TMenu::TMenu;
};

class TPopupMenu : public TMenu {
  ZRL_CLASS(TPopupMenu, TMenu)
  ZRL_PUBLISHED(TPopupMenu)

 public:
  explicit TPopupMenu(TComponent* AOwner);
  void BeforeDestruction() override;

  // Keeps the point, runs OnPopup and updates the top-level items' actions; shows nothing.
  virtual void Popup(int32_t X, int32_t Y);
  const TPoint& PopupPoint() const noexcept { return FPopupPoint; }
  // The control the menu pops up for (free-notified).
  TComponent* PopupComponent() const noexcept { return FPopupComponent; }
  void SetPopupComponent(TComponent* AValue);
  // The control's right click and menu key pop the menu up.
  bool AutoPopup() const noexcept { return FAutoPopup; }
  void SetAutoPopup(bool AValue) noexcept { FAutoPopup = AValue; }
  TNotifyEvent OnPopup;

 protected:
  virtual void DoPopup(TObject* ASender);
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void SetPopupPoint(const TPoint& AValue) noexcept { FPopupPoint = AValue; }

 private:
  TComponent* FPopupComponent = nullptr;
  TPoint FPopupPoint;
  bool FAutoPopup = true;
};

// The window that routes WM_COMMAND (WParam: an item's Command) to the item's Click. Made on
// first use.
HWND PopupListWindow();
// The item with that command number, nullptr when there is none (any more).
TMenuItem* FindMenuItemByCommand(uint16_t ACommand);
