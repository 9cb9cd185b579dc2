#pragma once
// The windows that show a TZRLPopupMenu and the modal menu loop that runs while one is open.
//
// The root window fills itself with one row per visible item, places itself below (or above) the
// control rectangle on its monitor and runs the loop until the menu closes; submenus are further
// windows opened by resting on a row, clicking it or the keys, kept on a stack. The loop takes
// every message of the main thread: keys go to the topmost menu window, presses outside every menu
// window close the menu, and the rest goes through the application's own step, so timers, painting
// and other windows go on. The chosen item runs after the popup call has returned.
//
// What closes the whole menu: a press outside its windows (while the loop runs the program holds
// the pointer, so a press on the desktop, another program's window or a window frame comes too;
// when the window system refuses that grab, only presses in the program's own windows do), a press
// on the menu's border ring, WM_ACTIVATE sent to any window of the program, WM_CLOSE, CM_RELEASE,
// Alt, and WM_QUIT (posted again for the loop outside). Escape closes the top submenu alone.
//
// Main thread only. InitializePopupMenuWindows fills the menu's window factory slot.

#include <cstdint>
#include <vector>

#include "Platform/Controls/Controls.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Controls/Menus.h"
#include "Platform/Controls/StdCtrls.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

class TZRLTimer;
class TZRLScrollBar;
class TZRLMenuPopupWindow;
class TZRLMenuStack;

// The rows' messages: a row that became selected tells its window's other rows (LParam the row); a
// row clicked or keyed posts itself (LParam the row) to its window, which the loop takes.
inline constexpr uint32_t ZRL_MENU_ITEMSELECTED = 0x0915;
inline constexpr uint32_t ZRL_MENU_ITEMCLICKED = 0x0916;
inline constexpr uint32_t ZRL_MENU_ITEMKEYED = 0x0917;

// A weak link to a menu window: nullptr once the window went. (The window's own fields hold these,
// where its class is not yet complete.)
class TZRLMenuWindowLink {
 public:
  TZRLMenuWindowLink() = default;
  TZRLMenuWindowLink(TZRLMenuPopupWindow* AWindow) { *this = AWindow; }  // NOLINT: a link converts
  TZRLMenuWindowLink& operator=(TZRLMenuPopupWindow* AWindow);
  TZRLMenuPopupWindow* get() const;
  explicit operator bool() const { return get() != nullptr; }

 private:
  TZRLWeak<TCustomPopupWindow> FWindow;
};

// ---- A row ---------------------------------------------------------------------------------------

// One row of a popup window: a separator or an item, drawn by the menu's style.
class TZRLMenuItemControl : public TGraphicControl {
  ZRL_CLASS(TZRLMenuItemControl, TGraphicControl)

 public:
  // A row of AMenu, its child; the window's row list owns it.
  explicit TZRLMenuItemControl(TZRLMenuPopupWindow* AMenu);
  // A row going closes the submenu it opened.
  void BeforeDestruction() override;

  TZRLMenuPopupWindow* Menu() const noexcept { return FMenu; }
  // The row's place in its window's list.
  int32_t Index() const;
  // Its window's; nullptr once the menu went.
  TZRLPopupMenuStyle* Style() const;
  bool Separator() const;
  TMenuItem* MenuItem() const noexcept { return FMenuItem.get(); }
  // The row follows the item's action and shows its caption.
  void SetMenuItem(TMenuItem* AValue);
  bool Selected() const noexcept { return FSelected; }
  // Selected by the mouse (rather than the keys).
  bool MouseSelected() const noexcept { return FMouseSelected; }
  // A newly selected row deselects the others of its window, puts its long hint into the
  // application's and starts the submenu delay.
  void SetSelected(bool ASelected, bool AIsMouseAction);
  bool HasSubItems() const;
  // The submenu this row opened; nullptr when none is open.
  TZRLMenuPopupWindow* SubMenu() const { return FSubMenu.get(); }
  int32_t MeasureHeight(TCanvas* ACanvas) const;
  int32_t MeasureWidth(TCanvas* ACanvas) const;
  // Activated by the keys: selected, then posted to its window as keyed.
  virtual void Keyed();

 protected:
  void Paint() override;
  // Puts the focus on the form of the loop window; the item itself runs through the loop.
  void Click() override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void Dispatch(TMessage& AMessage) override;

 private:
  friend class TZRLMenuPopupWindow;

  // A checking action of a group checks itself when its row is chosen.
  void CheckGroupAction();
  UnicodeString HintText() const;

  TZRLMenuPopupWindow* FMenu;
  TZRLWeak<TMenuItem> FMenuItem;
  TZRLMenuWindowLink FSubMenu;
  bool FMouseSelected = false;
  bool FSelected = false;
};

class TZRLMenuItemControlList : public TZRLObjectList<TZRLMenuItemControl> {
  ZRL_CLASS(TZRLMenuItemControlList, TZRLObjectList<TZRLMenuItemControl>)

 public:
  using TZRLObjectList<TZRLMenuItemControl>::TZRLObjectList;
  // The first row whose item is the default one; -1 when none is.
  int32_t FindDefaultItemIndex() const;
  // Every row's action updates.
  void UpdateActionLinks() const;
};

// ---- A window ------------------------------------------------------------------------------------

using TZRLMenuPopupEvent = TMethod<void(TObject* Sender, TZRLMenuItemControl* AItem)>;

class TZRLMenuPopupWindow : public TCustomPopupWindow {
  ZRL_CLASS(TZRLMenuPopupWindow, TCustomPopupWindow)

 public:
  // A hidden window of no menu; it counts itself among the open menu windows.
  explicit TZRLMenuPopupWindow(TComponent* AOwner);
  // A submenu of AOwner, whose menu and loop window it shares.
  explicit TZRLMenuPopupWindow(TZRLMenuPopupWindow* AOwner);
  ~TZRLMenuPopupWindow() override;
  // Closes its submenus, hides, counts itself out, leaves the row and window that opened it.
  void BeforeDestruction() override;

  // Fills the window with AMenuItem's items and opens it below AControlRect (screen; above it when
  // there is no room), moved onto the monitor that holds its centre; runs the loop.
  void PopupEx(TMenuItem* AMenuItem, const TRect& AControlRect);
  // Nothing without rows. Shows the window at (X, Y) and, unless a loop runs already, runs it; a
  // chosen item then runs (posted).
  void Popup(int32_t X, int32_t Y);
  // Closes its submenu first, hides, and leaves the loop: the loop window's leaving ends the loop.
  void CloseMenu();
  // Closes every window of the stack above the loop window.
  void CloseSubMenus();

  TZRLPopupMenu* PopupMenu() const noexcept { return FPopupMenu.get(); }
  // The menu's; nullptr once the menu went (the loop then ends and nothing more is drawn).
  TZRLPopupMenuStyle* Style() const;
  int32_t ItemCount() const { return FItems->Count(); }
  TZRLMenuItemControl* Items(int32_t AIndex) const { return FItems->GetItem(AIndex); }
  // The selected row; nullptr when none is.
  TZRLMenuItemControl* SelectedItem() const;
  TZRLMenuPopupWindow* ChildMenu() const noexcept { return FChildMenu.get(); }
  TZRLMenuPopupWindow* ParentMenu() const noexcept { return FParentMenu.get(); }
  TZRLMenuItemControl* ParentControl() const noexcept { return FParentControl.get(); }
  TZRLMenuPopupWindow* RootMenu() const noexcept { return FRootMenu.get(); }
  bool InMenuLoop() const noexcept { return FInMenuLoop; }
  // The first row shown; rows before it are scrolled away.
  int32_t VisibleIndex() const noexcept { return FVisibleIndex; }
  void SetVisibleIndex(int32_t AValue);
  // The rows that fit whole in the visible area.
  int32_t ItemNumberInDisplayArea() const noexcept { return FItemNumberInDisplayArea; }
  // Client coordinates; empty when the window does not scroll by buttons.
  const TRect& ScrollButtonUpperRect() const noexcept { return FScrollButtonDown; }
  const TRect& ScrollButtonLowerRect() const noexcept { return FScrollButtonUp; }
  bool ScrollButtonUpperEnabled() const { return FVisibleIndex > 0; }
  bool ScrollButtonLowerEnabled() const { return FVisibleIndex + FItemNumberInDisplayArea < ItemCount(); }
  TZRLScrollBar* ScrollBar() const noexcept { return FScrollBar.get(); }
  // Scrolls until the row shows, as the first row when it lay above, as the last when below.
  void ScrollToItem(TZRLMenuItemControl* AItem);

  // Not fired by the library; for descendants.
  TZRLMenuPopupEvent OnPopup;

 protected:
  void CreateParams(TCreateParams& AParams) override;
  void Dispatch(TMessage& AMessage) override;
  void PaintBorder(HDC ADC, const TRect& AWindow, const TRect& AClient) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void Paint() override;
  void Resize() override;
  void VisibleChanging() override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;

  virtual void DrawScrollButton(TCanvas* ACanvas, const TRect& R, bool AUp, bool AEnabled);
  virtual void DrawScrollButtons(TCanvas* ACanvas);
  // A submenu of AParentMenu for AItem's item; nullptr when it shows nothing or the loop does not
  // allow one now.
  virtual TZRLMenuPopupWindow* OpenSubMenu(TZRLMenuPopupWindow* AParentMenu, TZRLMenuItemControl* AItem);
  virtual void ProcessMenuLoop();
  virtual void ProcessMouseMessage(TMsg& AMsg);
  virtual void ProcessMouseWheel(TMsg& AMsg);
  // The menu closes on the item unless it checks itself and the menu keeps open for that.
  virtual bool CanCloseOnItemClick(TMenuItem* AItem);
  // The item to run after the loop, or nullptr (a submenu opened; or the item ran already).
  virtual TMenuItem* ProcessItemClick(TZRLMenuItemControl* AItem);
  virtual TMenuItem* ProcessItemKeyed(TZRLMenuItemControl* AItem);
  virtual void DoPopupEvent(TZRLMenuItemControl* AItem);
  virtual void ExecuteItem(TMenuItem* AItem);
  virtual void ClearItems();

 private:
  friend class TZRLMenuItemControl;
  friend class TZRLMenuStack;
  friend class TZRLMenuPopupRootWindow;

  void AddMenuItem(TMenuItem* AItem);
  void PopulateItems(TMenuItem* AMenuItem);
  // The size and place; answers whether a scroll bar is used.
  bool CalculateBounds(TZRLMenuPopupWindow* AParentMenu, TZRLMenuItemControl* AParentItem);
  TPoint CalculatePosition(const TRect& AMonitor, int32_t AWidth, int32_t AHeight,
                           TZRLMenuItemControl* AParentItem) const;
  void CalculateLayout();
  void CalculateScrollArea(TRect& R);
  int32_t ContentHeight();
  TRect ScaledBorders() const;
  void UpdateRegion();
  void ScrollBarScroll(TObject* Sender, TScrollCode ACode, int32_t& APosition);
  void ScrollTimerTick(TObject* Sender);
  void ActionIdleTimerTick(TObject* Sender);
  void PopupTimerTick(TObject* Sender);
  void UpdateScrollTimer(const TPoint& AClientPoint);
  void MouseLeft();
  // Messages taken and handled, until the queue is empty or a key comes (which is dropped).
  void FlushMessages();
  // The loop's end, also when it raises: submenus closed, the pointer let go, timers and stack gone.
  void EndMenuLoop(TReleaseErrors& AErrors);
  void Idle();
  void ExecuteMenu();
  void SelectVisibleItem(int32_t AIndex);
  void SelectNextItem(int32_t AFrom, int32_t AStep, bool AWrap);
  TZRLMenuItemControl* RowAfter(TZRLMenuItemControl* AFrom, int32_t AStep) const;
  bool HandleMenuKey(uint16_t AKey, TShiftState AShift, bool ASystemKey);
  void KeyItem(TZRLMenuItemControl* AItem);
  TZRLMenuPopupWindow* LoopWindow() const;

  TOwned<TZRLTimer> FActionIdleTimer;
  bool FAnimatePopups = true;
  TZRLWeak<TZRLMenuItemControl> FDelayItem;
  bool FItemKeyed = false;
  TZRLWeak<TZRLMenuItemControl> FParentControl;
  TZRLMenuWindowLink FParentMenu;
  TZRLMenuWindowLink FRootMenu;
  int32_t FVisibleIndex = 0;
  TZRLMenuWindowLink FChildMenu;
  TRect FControlRect;
  bool FInMenuLoop = false;
  int32_t FItemNumberInDisplayArea = 0;
  TOwned<TZRLMenuItemControlList> FItems;
  TPoint FMousePos;
  TZRLWeak<TZRLPopupMenu> FPopupMenu;
  std::unique_ptr<TZRLMenuStack> FPopupStack;
  TOwned<TZRLTimer> FPopupTimer;
  TOwned<TZRLScrollBar> FScrollBar;
  TRect FScrollButtonDown;      // the upper button: it scrolls up
  TRect FScrollButtonRestArea;  // the blank strip below the last row
  TRect FScrollButtonUp;        // the lower button: it scrolls down
  TOwned<TZRLTimer> FScrollTimer;
  int32_t FScrollStep = 0;
  TZRLWeak<TMenuItem> FSelectedItem;
  bool FMouseInside = false;
  bool FCounted = false;
};

// The window a menu shows through: it runs the loop.
class TZRLMenuPopupRootWindow : public TZRLMenuPopupWindow, public virtual IZRLMenuPopupWindow {
  ZRL_CLASS(TZRLMenuPopupRootWindow, TZRLMenuPopupWindow)

 public:
  explicit TZRLMenuPopupRootWindow(TZRLPopupMenu* AOwner);
  void PopupEx(TMenuItem* AItems, const TRect& AControlRect) override {
    TZRLMenuPopupWindow::PopupEx(AItems, AControlRect);
  }
};

// The open windows of a loop, the loop window at the bottom. Popping takes the top window off and
// frees it (later, when it is handling a message).
class TZRLMenuStack {
 public:
  explicit TZRLMenuStack(TZRLMenuPopupWindow* AMenu) : FMenu(AMenu) {}
  void Push(TZRLMenuPopupWindow* AWindow);
  // nullptr when empty.
  TZRLMenuPopupWindow* Peek() const;
  void Pop();
  int32_t Count() const;
  bool Contains(const TZRLMenuPopupWindow* AWindow) const;

 private:
  TZRLMenuPopupWindow* FMenu;
  std::vector<TZRLMenuWindowLink> FWindows;
};

// ---- The controller ------------------------------------------------------------------------------

// Every popup window that exists, and the one running the loop. While any exists, WM_ACTIVATE sent
// to a window of the program closes the loop window.
class TZRLMenuController {
 public:
  TZRLMenuController() = delete;
  static void Register(TZRLMenuPopupWindow* AWindow);
  static void Unregister(TZRLMenuPopupWindow* AWindow);
  // The window running the loop; nullptr while no loop runs.
  static TZRLMenuPopupWindow* LoopWindow();

 private:
  friend class TZRLMenuPopupWindow;
  static void SetLoopWindow(TZRLMenuPopupWindow* AWindow);
};

// The unit's start fills the menu's window factory slot; its end empties it.
void InitializePopupMenuWindows();
void FinalizePopupMenuWindows();
