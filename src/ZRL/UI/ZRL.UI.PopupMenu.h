#pragma once
// The library's skinned popup menu on the platform's menu model: the menu component with its
// options, the menu item with a glyph and a show event, the link item that stands for the items of
// another menu, and the style that measures and draws every row from the resource collections at the
// menu's DPI.
//
// A popup call prepares the menu (OnPopup, the scale factor, the items' actions) and then shows it
// through the root popup window that PopupWindowFactory makes; the call returns when the menu loop
// has ended. Until the menu windows fill that slot, a menu is prepared and nothing shows. A chosen
// item runs from the message queue after the popup call has returned (ExecuteItem).

#include <cstdint>
#include <functional>

#include "Platform/Controls/Menus.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/TypeInfo.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Menus.h"
#include "ZRL/UI/ZRL.UI.Resources.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

class TCanvas;
class TCustomImageList;
class TZRLPopupMenu;

ZRL_DECLARE_TYPE_INFO(TZRLMenuItemLinkExpandMode);

// ---- Style ---------------------------------------------------------------------------------------

// The resources of a menu and how a row is measured and drawn with them. Sizes are pixels at the
// style's target DPI.
class TZRLStyleMenu : public TZRLStyle {
  ZRL_CLASS(TZRLStyleMenu, TZRLStyle)
  ZRL_PUBLISHED(TZRLStyleMenu)

 public:
  using TZRLStyle::TZRLStyle;

  TZRLResourceMargins* Borders() { return GetMargins(0); }
  TZRLResourceInteger* CornerRadius() { return GetInteger(0); }
  TZRLResourceColor* ColorBorder1() { return GetColor(0); }
  TZRLResourceColor* ColorBorder2() { return GetColor(1); }
  TZRLResourceColor* ColorItem() { return GetColor(2); }
  TZRLResourceColor* ColorItemSelected() { return GetColor(3); }
  TZRLResourceFont* Font() { return GetFont(0); }
  TZRLResourceFont* FontDisabled() { return GetFont(1); }
  TZRLResourceFont* FontSelected() { return GetFont(2); }
  TZRLResourceTexture* Texture() { return GetTexture(0); }
  TZRLResourceTexture* TextureGutter() { return GetTexture(1); }
  TZRLResourceTexture* TextureScrollBar() { return GetTexture(2); }
  TZRLResourceTexture* TextureScrollBarButtons() { return GetTexture(3); }
  TZRLResourceTexture* TextureScrollBarThumb() { return GetTexture(4); }
  TZRLResourceTexture* TextureSeparator() { return GetTexture(5); }

  // The frame height of Texture; without one the height of "Qq" in the bold default font plus the
  // text padding above and below, at least the gutter's frame height. Kept until the style changes.
  int32_t ItemHeight();
  // The frame width of TextureGutter.
  int32_t ItemGutterWidth();
  // The frame height of TextureSeparator.
  int32_t SeparatorHeight();
  // 2 x MulDiv(2, TargetDPI, 96).
  int32_t TextPadding() const;
  // The row's width: the paddings, the gutter, room for the submenu arrow (ItemHeight) and the text
  // in the selected font (bold for the default item); with a shortcut also two spaces and its text.
  int32_t MeasureWidth(TCanvas* ACanvas, std::u16string_view S, TShortCut AShortCut, bool ADefault);
  // The same with the shortcut as text (a menu item's ShortCutText, which may name several keys).
  int32_t MeasureWidth(TCanvas* ACanvas, std::u16string_view S, std::u16string_view AShortCutText, bool ADefault);
  // ColorItemSelected or ColorItem.
  TColor GetBackgroundColor(bool ASelected);

  // The canvas font: FontDisabled when disabled, else FontSelected when selected, else Font; bold
  // for the default item. The brush becomes clear.
  virtual void AssignFontParams(TCanvas* ACanvas, bool ASelected, bool AIsDefault, bool AEnabled);
  // The row's colour, Texture (frame 0, or 1 selected) over it, and the gutter's frame in the
  // gutter strip at the left.
  virtual void DrawBackground(TCanvas* ACanvas, const TRect& R, bool ASelected);
  // Filled with ColorBorder2 and outlined in ColorBorder1, or filled with ColorBorder1 when
  // ColorBorder2 is empty; corners rounded by CornerRadius. The popup window excludes its client
  // area first, so only the ring shows.
  virtual void DrawBorder(TCanvas* ACanvas, const TRect& R);
  // The caption after the gutter, then the submenu arrow or else the shortcut at the right end.
  virtual void DrawItem(TCanvas* ACanvas, const TRect& R, std::u16string_view S, TShortCut AShortCut, bool ASelected,
                        bool AIsDefault, bool AEnabled, bool AHasSubItems);
  // The same with the shortcut as text.
  virtual void DrawItem(TCanvas* ACanvas, const TRect& R, std::u16string_view S, std::u16string_view AShortCutText,
                        bool ASelected, bool AIsDefault, bool AEnabled, bool AHasSubItems);
  // In the gutter R: the check mark; else the item's glyph; else its bitmap when it has one; else
  // its picture of the image list.
  virtual void DrawItemImage(TCanvas* ACanvas, const TRect& R, TMenuItem* AItem, bool ASelected);
  // An arrow in the font's colour, up or down, centred in R.
  virtual void DrawScrollButton(TCanvas* ACanvas, const TRect& R, bool AUp, bool AEnabled);
  // The separator across R, its gutter part lined up with the scaled gutter.
  virtual void DrawSeparator(TCanvas* ACanvas, const TRect& R);

 protected:
  // A gutter of exactly two frames: the check box or radio box of the collection's buttons; else
  // the gutter's own frame for the mark, when it has that frame. Centred in R.
  virtual void DrawCheckMark(TCanvas* ACanvas, const TRect& R, bool AChecked, bool ARadioItem, bool ASelected);
  // At its frame size for the target DPI, centred in R; greyed when disabled.
  virtual void DrawGlyph(TCanvas* ACanvas, const TRect& R, TZRLGlyph* AGlyph, bool AEnabled, bool ASelected);
  // The list's picture at the list's size for the target DPI, centred in R; nothing without a list
  // or with a negative index.
  virtual void DrawImage(TCanvas* ACanvas, const TRect& R, TCustomImageList* AImages, int32_t AImageIndex,
                         bool AEnabled, bool ASelected);
  // The caption left-aligned, vertically centred, cut with an ellipsis.
  virtual void DrawItemText(TCanvas* ACanvas, const TRect& R, std::u16string_view S);

  // Both forget the item height measured.
  void DoChanged(TZRLPersistentChanges AChanges) override;
  void DoSetTargetDPI(int32_t AValue) override;
  void InitializeResources() override;

 private:
  void AssignFont(TFont* AFont, bool ASelected, bool AIsDefault, bool AEnabled);

  int32_t FItemHeight = -1;  // -1: not measured since the last change
};

// The menu's style: the caption may carry the mark-up of formatted text.
class TZRLPopupMenuStyle : public TZRLStyleMenu {
  ZRL_CLASS(TZRLPopupMenuStyle, TZRLStyleMenu)
  ZRL_PUBLISHED(TZRLPopupMenuStyle)

 public:
  using TZRLStyleMenu::TZRLStyleMenu;

  bool AllowTextFormatting() const noexcept { return FAllowTextFormatting; }
  void SetAllowTextFormatting(bool AValue);

 protected:
  void DoAssign(TPersistent* ASource) override;
  void DoReset() override;
  // With AllowTextFormatting the caption's tags are drawn as formatting, on one line.
  void DrawItemText(TCanvas* ACanvas, const TRect& R, std::u16string_view S) override;

 private:
  bool FAllowTextFormatting = false;
};

// ---- Options -------------------------------------------------------------------------------------

enum TZRLPopupMenuScrollMode : uint8_t { smAuto, smScrollButtons, smScrollBars };
ZRL_DECLARE_TYPE_INFO(TZRLPopupMenuScrollMode);

class TZRLPopupMenuOptions : public TPersistent {
  ZRL_CLASS(TZRLPopupMenuOptions, TPersistent)
  ZRL_PUBLISHED(TZRLPopupMenuOptions)

 public:
  // Copies both options; anything else but another options object raises EConvertError.
  void Assign(TPersistent* ASource) override;

  // False keeps the menu open when an item that checks itself is chosen.
  bool CloseMenuOnItemCheck() const noexcept { return FCloseMenuOnItemCheck; }
  void SetCloseMenuOnItemCheck(bool AValue) noexcept { FCloseMenuOnItemCheck = AValue; }
  // How a menu taller than its monitor scrolls.
  TZRLPopupMenuScrollMode ScrollMode() const noexcept { return FScrollMode; }
  void SetScrollMode(TZRLPopupMenuScrollMode AValue) noexcept { FScrollMode = AValue; }

 private:
  bool FCloseMenuOnItemCheck = true;
  TZRLPopupMenuScrollMode FScrollMode = smAuto;
};

// ---- Items ---------------------------------------------------------------------------------------

// An item with a glyph and a show event. Its scale factor is its root menu's.
class TZRLMenuItem : public TMenuItem,
                     public virtual IZRLScaleFactor,
                     public virtual IZRLMenuShowHandler,
                     public virtual IZRLGlyph {
  ZRL_CLASS(TZRLMenuItem, TMenuItem)
  ZRL_PUBLISHED(TZRLMenuItem)

 public:
  explicit TZRLMenuItem(TComponent* AOwner);

  // Checked, AutoCheck or RadioItem.
  virtual bool HasCheckMark();
  // OnShow with the item as sender; called just before the menu holding the item fills.
  void DoShow() override;

  TZRLGlyph* Glyph() const noexcept { return FGlyph.get(); }
  void SetGlyph(TZRLGlyph* AValue) { FGlyph->Assign(AValue); }
  TZRLGlyph* GetGlyph() override { return FGlyph.get(); }
  // A glyph without a picture or an ID of its own leaves nothing to store.
  bool IsGlyphStored() const;
  // The root menu's, or the screen's for an item in no menu that has one.
  TZRLScaleFactor* GetScaleFactor() override;

  TNotifyEvent OnShow;

 private:
  TOwned<TZRLGlyph> FGlyph;
};

// An item that stands for the items of another menu (a TPopupMenu) or for another item. The link is
// weak: it becomes nil when the linked component goes.
class TZRLMenuItemLink : public TZRLMenuItem, public virtual IZRLMenuItemLink {
  ZRL_CLASS(TZRLMenuItemLink, TZRLMenuItem)
  ZRL_PUBLISHED(TZRLMenuItemLink)

 public:
  using TZRLMenuItem::TZRLMenuItem;
  void BeforeDestruction() override;

  // The link's show handler first (a linked popup menu prepares itself, with this item's root
  // menu's PopupComponent as its own for the call only); then OnShow.
  void DoShow() override;
  // Nothing unless the item is enabled. A linked item is passed itself; a linked popup menu first
  // tells its top-level items that they show, then passes each in order. A link that leads back to
  // itself passes nothing the second time.
  void EnumItems(const TZRLMenuItemEnumProc& AProc) override;
  TZRLMenuItemLinkExpandMode GetExpandMode() override { return FExpandMode; }
  // A linked item's visibility; whether a linked popup menu holds a visible item other than a
  // separator; False without a link.
  bool HasVisibleItems() override;

  TZRLMenuItemLinkExpandMode ExpandMode() const noexcept { return FExpandMode; }
  void SetExpandMode(TZRLMenuItemLinkExpandMode AValue) noexcept { FExpandMode = AValue; }
  TComponent* Link() const noexcept { return FLink.get(); }
  void SetLink(TComponent* AValue);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TZRLWeak<TComponent> FLink;
  TZRLMenuItemLinkExpandMode FExpandMode = lemExpandInplace;
  bool FEnumerating = false;
  bool FShowing = false;
};

// ---- The menu ------------------------------------------------------------------------------------

// What the menu asks of its root popup window: show the items below (or above) the control
// rectangle and run the menu loop until the menu closes.
class IZRLMenuPopupWindow : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLMenuPopupWindow, "{6F3B2E91-0C5D-4A7B-B8E2-93D1F4A6C05E}")
 public:
  virtual void PopupEx(TMenuItem* AItems, const TRect& AControlRect) = 0;
};

// Makes the root popup window of a menu: an object that answers IZRLMenuPopupWindow, owned by the
// caller.
using TZRLMenuPopupWindowFactory = std::function<TOwned<TObject>(TZRLPopupMenu* AMenu)>;

class TZRLPopupMenu : public TPopupMenu,
                      public virtual IZRLScaleFactor,
                      public virtual IZRLPopup,
                      public virtual IZRLObjectLinksSupport,
                      public virtual IZRLMenuShowHandler {
  ZRL_CLASS(TZRLPopupMenu, TPopupMenu)
  ZRL_PUBLISHED(TZRLPopupMenu)

 public:
  explicit TZRLPopupMenu(TComponent* AOwner);
  ~TZRLPopupMenu() override;
  // The options and the style come from CreateOptions and CreateStyle.
  void AfterConstruction() override;
  // Clears the PopupComponent and releases the links that point at the menu.
  void BeforeDestruction() override;

  // The empty rectangle at (X, Y) as the control rectangle: the menu opens at (X, Y + 1).
  void Popup(int32_t X, int32_t Y) override;
  void Popup(const TPoint& P) { Popup(P.X, P.Y); }
  // Nothing while the menu is shown. Else the popup point becomes the rectangle's bottom-left
  // corner, the menu is prepared and shown below the rectangle (above it when there is no room).
  void PopupUnderControl(const TRect& ControlRect) override;
  // OnPopup; with AutoScale the scale factor of the PopupComponent, else of the owner, else of the
  // DPI at the popup point; then the top-level items' actions update.
  virtual void PreparePopup();
  // Posts WM_COMMAND with the item's command number to the popup-list window, which clicks it.
  virtual void ExecuteItem(TMenuItem* AItem);
  // A popup menu that is the link of a link item is prepared as one that pops up.
  void DoShow() override { PreparePopup(); }
  TOwned<TMenuItem> CreateMenuItem(TComponent* AOwner) override;

  bool IsShown() const noexcept { return FPopupWindow != nullptr; }
  // The root popup window while the menu is shown.
  TObject* PopupWindow() const noexcept { return FPopupWindow; }
  TZRLScaleFactor* GetScaleFactor() override { return FScaleFactor.get(); }

  bool AutoScale() const noexcept { return FAutoScale; }
  void SetAutoScale(bool AValue) noexcept { FAutoScale = AValue; }
  const UnicodeString& Hint() const noexcept { return FHint; }
  void SetHint(const UnicodeString& AValue) { FHint = AValue; }
  TZRLPopupMenuOptions* Options() const noexcept { return FOptions.get(); }
  void SetOptions(TZRLPopupMenuOptions* AValue) { FOptions->Assign(AValue); }
  TZRLPopupMenuStyle* Style() const noexcept { return FStyle.get(); }
  void SetStyle(TZRLPopupMenuStyle* AValue) { FStyle->Assign(AValue); }

  // A menu bar's menu: with AllowSidewaysExit, Left on the top level and Right where no submenu
  // opens close the menu, and SidewaysExit answers -1 or 1 after the popup call returned, for the
  // bar to open its neighbour; 0 when the menu closed otherwise.
  bool AllowSidewaysExit() const noexcept { return FAllowSidewaysExit; }
  void SetAllowSidewaysExit(bool AValue) noexcept { FAllowSidewaysExit = AValue; }
  int32_t SidewaysExit() const noexcept { return FSidewaysExit; }
  // What the top-level window calls for Left (-1) or Right (1); False when the menu takes no exit.
  bool ExitSideways(int32_t ADirection) noexcept;

  // The slot the menu windows fill; answers the factory held before, so that it can be put back.
  static TZRLMenuPopupWindowFactory SetPopupWindowFactory(TZRLMenuPopupWindowFactory AFactory);
  static const TZRLMenuPopupWindowFactory& PopupWindowFactory();

 protected:
  virtual TOwned<TZRLPopupMenuOptions> CreateOptions();
  virtual TOwned<TZRLPopupMenuStyle> CreateStyle();
  // The style takes the scale factor's DPI.
  virtual void ScaleFactorChanged(TObject* Sender);
  // Nothing while shown or without a factory. Else the root window runs the menu loop and is freed
  // when it ends, also when it raises.
  virtual void ShowPopup(const TRect& ControlRect);

 private:
  bool FAutoScale = true;
  bool FAllowSidewaysExit = false;
  int32_t FSidewaysExit = 0;
  UnicodeString FHint;
  TOwned<TZRLPopupMenuOptions> FOptions;
  TObject* FPopupWindow = nullptr;
  TOwned<TZRLScaleFactor> FScaleFactor;
  TOwned<TZRLPopupMenuStyle> FStyle;
};

// The unit's start registers the two item classes by name, so component streams read menus that
// hold them; its end takes them out again.
void InitializePopupMenus();
void FinalizePopupMenus();
