#pragma once
// The component palette: the strip of buttons above the design desktop from which the designer picks
// the kind of view to create. A cursor button (no view: plain selection), one button per palette
// entry with separators between groups, and a "more" button at the right end whose menu offers
// every entry, also those the bar is too narrow to show.
//
// A palette entry is a class used through a class reference, as the picture formats are: one
// constant object per entry answers the entry's class operations (the view class it creates, its
// glyph, its hint and how a new view is set up).

#include <cstdint>
#include <string_view>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"
#include "ZRL/UI/ZRL.UI.Animation.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

class TKVXComponentBar;
class TKVXComponentInfo;
using TKVXComponentInfoClass = const TKVXComponentInfo*;

// ---- Palette entries -----------------------------------------------------------------------------

class TKVXComponentInfo {
 public:
  virtual ~TKVXComponentInfo() = default;
  TKVXComponentInfo(const TKVXComponentInfo&) = delete;
  TKVXComponentInfo& operator=(const TKVXComponentInfo&) = delete;

  // The view class the entry creates.
  virtual TKVXBaseControlClass GetControlClass() const = 0;
  virtual UnicodeString GetGlyphResourceName() const = 0;
  // Sets up a view CreateControl has just made.
  virtual void InitializeControl(TKVXBaseControl* AControl) const = 0;
  // The program's picture named GetGlyphResourceName; a missing one raises EResNotFound.
  virtual void AssignGlyph(TZRLSkinImage* AGlyph) const;

  // A new view of GetControlClass, the topmost child of AParent (which owns it), 80 x 80, set up
  // by InitializeControl, then anchored left and top with its top-left corner at APosition inside
  // AParent.
  TKVXBaseControl* CreateControl(TKVXBaseControl* AParent, const TPoint& APosition) const;
  // The view class's name ("TKVXSkinnedButton"): the palette's hint and the creation's caption.
  const UnicodeString& GetHint() const;

 protected:
  TKVXComponentInfo() = default;
};

// An entry for a view: its glyph is "GLYPH_" and the view class's name without "TKVX", in upper
// case ("GLYPH_SKINNEDBUTTON"), a 22 x 22 picture.
class TKVXComponentInfoBaseControl : public TKVXComponentInfo {
 public:
  UnicodeString GetGlyphResourceName() const override;
};

// Two colour skins, dark grey and blue, showing the first.
class TKVXComponentInfoSkinnedControl : public TKVXComponentInfoBaseControl {
 public:
  static TKVXComponentInfoClass Class() noexcept;
  TKVXBaseControlClass GetControlClass() const override;
  void InitializeControl(TKVXBaseControl* AControl) const override;
};

// As the skinned control, with a light text colour and text size 24.
class TKVXComponentInfoSkinnedLabel : public TKVXComponentInfoSkinnedControl {
 public:
  static TKVXComponentInfoClass Class() noexcept;
  TKVXBaseControlClass GetControlClass() const override;
  void InitializeControl(TKVXBaseControl* AControl) const override;
};

class TKVXComponentInfoSkinnedButton : public TKVXComponentInfoSkinnedLabel {
 public:
  static TKVXComponentInfoClass Class() noexcept;
  TKVXBaseControlClass GetControlClass() const override;
};

// 260 x 40, without state skins.
class TKVXComponentInfoSkinnedSlider : public TKVXComponentInfoSkinnedControl {
 public:
  static TKVXComponentInfoClass Class() noexcept;
  TKVXBaseControlClass GetControlClass() const override;
  void InitializeControl(TKVXBaseControl* AControl) const override;
};

class TKVXComponentInfoSkinnedWaveformSlider : public TKVXComponentInfoSkinnedSlider {
 public:
  static TKVXComponentInfoClass Class() noexcept;
  TKVXBaseControlClass GetControlClass() const override;
};

// 260 x 260, without state skins.
class TKVXComponentInfoSkinnedEqualizerDisplay : public TKVXComponentInfoSkinnedControl {
 public:
  static TKVXComponentInfoClass Class() noexcept;
  TKVXBaseControlClass GetControlClass() const override;
  void InitializeControl(TKVXBaseControl* AControl) const override;
};

// The selection in the palette's "accent" colour (0, no colour, without an open project), a light
// text colour and text size 24.
class TKVXComponentInfoSkinnedEdit : public TKVXComponentInfoBaseControl {
 public:
  static TKVXComponentInfoClass Class() noexcept;
  TKVXBaseControlClass GetControlClass() const override;
  void InitializeControl(TKVXBaseControl* AControl) const override;
};

// A dark grey colour skin.
class TKVXComponentInfoSkinnedContainer : public TKVXComponentInfoBaseControl {
 public:
  static TKVXComponentInfoClass Class() noexcept;
  TKVXBaseControlClass GetControlClass() const override;
  void InitializeControl(TKVXBaseControl* AControl) const override;
};

class TKVXComponentInfoSkinnedScrollView : public TKVXComponentInfoSkinnedContainer {
 public:
  static TKVXComponentInfoClass Class() noexcept;
  TKVXBaseControlClass GetControlClass() const override;
};

class TKVXComponentInfoSkinnedHorizontalScrollView : public TKVXComponentInfoSkinnedContainer {
 public:
  static TKVXComponentInfoClass Class() noexcept;
  TKVXBaseControlClass GetControlClass() const override;
};

// Two container pages, "Page 1" and "Page 2".
class TKVXComponentInfoSkinnedPaginatedContainer : public TKVXComponentInfoBaseControl {
 public:
  static TKVXComponentInfoClass Class() noexcept;
  TKVXBaseControlClass GetControlClass() const override;
  void InitializeControl(TKVXBaseControl* AControl) const override;
};

// Nothing to set up.
class TKVXComponentInfoSkinnedImageDisplay : public TKVXComponentInfoBaseControl {
 public:
  static TKVXComponentInfoClass Class() noexcept;
  TKVXBaseControlClass GetControlClass() const override;
  void InitializeControl(TKVXBaseControl* /*AControl*/) const override {}
};

// ---- The bar -------------------------------------------------------------------------------------

// One button of the bar: an entry's, or the cursor or "more" button (no entry).
class TKVXComponentBarItem : public TZRLUnknownObject, public virtual IZRLAnimateControl {
  ZRL_CLASS(TKVXComponentBarItem, TZRLUnknownObject)

 public:
  // An entry's button, its glyph the entry's.
  TKVXComponentBarItem(TKVXComponentBar* AOwner, TKVXComponentInfoClass AInfo, int32_t AGroupIndex);
  // A button of the bar's own, its glyph the program's picture AGlyphName.
  TKVXComponentBarItem(TKVXComponentBar* AOwner, std::u16string_view AGlyphName);
  ~TKVXComponentBarItem() override;
  // Its fades end: they hold it, so its bar ends them before it frees it.
  void EndAnimations();

  // IZRLAnimateControl: repaints the bounds, when it has any.
  void Invalidate() override;

  const TRect& Bounds() const noexcept { return FBounds; }
  void SetBounds(const TRect& AValue) noexcept { FBounds = AValue; }
  TZRLSkinImage* Glyph() const noexcept { return FGlyph.get(); }
  int32_t GroupIndex() const noexcept { return FGroupIndex; }
  // The entry's hint; empty for the bar's own buttons.
  UnicodeString Hint() const;
  TKVXComponentInfoClass Info() const noexcept { return FInfo; }
  TKVXComponentBar* Owner() const noexcept { return FOwner; }
  // Empty when no separator goes before the item.
  const TRect& SeparatorBounds() const noexcept { return FSeparatorBounds; }
  void SetSeparatorBounds(const TRect& AValue) noexcept { FSeparatorBounds = AValue; }

 private:
  TOwned<TZRLSkinImage> FGlyph;
  TKVXComponentInfoClass FInfo = nullptr;
  TKVXComponentBar* FOwner;
  TRect FBounds;
  int32_t FGroupIndex = 0;
  TRect FSeparatorBounds;
};

class TKVXComponentBar : public TZRLContainer {
  ZRL_CLASS(TKVXComponentBar, TZRLContainer)

 public:
  // Sizes at 96 DPI, scaled by the bar's factor.
  static constexpr int32_t kClientIndent = 6;   // around the buttons
  static constexpr int32_t kCursorSpacing = 8;  // after the cursor button and before the "more" one
  static constexpr int32_t kItemSpacing = 4;    // between buttons, and around a separator
  static constexpr int32_t kGlyphIndent = 3;    // the glyph's place inside its button
  // A single-frame glyph by night.
  static constexpr uint8_t kNightGlyphAlpha = 160;

  explicit TKVXComponentBar(TComponent* AOwner);
  ~TKVXComponentBar() override;
  // The items go before the control (their fades first).
  void BeforeDestruction() override;

  // Appends a button for AInfo in group AGroupIndex and lays the bar out again.
  void AddComponent(TKVXComponentInfoClass AInfo, int32_t AGroupIndex = 0);
  // The first button whose entry creates AClass.
  bool FindItemByClass(TKVXBaseControlClass AClass, TKVXComponentBarItem*& AItem) const;
  // Lays the bar out again and repaints it.
  void FullRefresh();
  // The button under P: the cursor button, the "more" button, or an entry's shown in the
  // components area; nullptr for none.
  TKVXComponentBarItem* HitTest(const TPoint& P) const;

  // The client rectangle less kClientIndent on every side: where the buttons go.
  void AdjustClientRect(TRect& ARect) override;
  // Always: the parent shows where the bar's pictures are transparent.
  TZRLBackgroundStyle GetBackgroundStyle() override { return bsTransparent; }
  void MouseLeave() override;

  int32_t ComponentItemCount() const noexcept { return FComponents->Count(); }
  TKVXComponentBarItem* GetComponentItem(int32_t AIndex) const { return FComponents->GetItem(AIndex); }
  // Where the entries' buttons are shown; those past it are cut off and cannot be hit.
  const TRect& ComponentsArea() const noexcept { return FComponentsArea; }
  // Filled with every entry each time it opens.
  TZRLPopupMenu* ComponentsMenu() const noexcept { return FComponentsMenu.get(); }
  TKVXComponentBarItem* CursorItem() const noexcept { return FCursorItem.get(); }
  TKVXComponentBarItem* MoreItem() const noexcept { return FMoreItem.get(); }
  TKVXComponentBarItem* HotItem() const noexcept { return FHotItem; }
  bool NightMode() const noexcept { return FNightMode; }
  void SetNightMode(bool AValue);
  bool Pressed() const noexcept { return FPressed; }
  // The chosen entry's button; nullptr while the cursor is chosen.
  TKVXComponentBarItem* Selected() const noexcept { return FSelected; }
  // Only a button of an entry of this bar; anything else chooses the cursor.
  void SetSelected(TKVXComponentBarItem* AValue);
  // The pictures: the bar's ground (day, night), the button faces (day down, day hot, night down,
  // night hot) and the groups' separator (day, night).
  TZRLSkinImage* SkinBackground() const noexcept { return FSkinBackground.get(); }
  TZRLSkinImage* SkinButtons() const noexcept { return FSkinButtons.get(); }
  TZRLSkinImage* SkinSeparator() const noexcept { return FSkinSeparator.get(); }

  // The button face's frame for a button down or hot (-1: no face), and the alpha of AGlyph.
  int32_t ButtonFrame(bool ADown, bool AHot) const noexcept;
  uint8_t GlyphAlpha(const TZRLSkinImage* AGlyph) const noexcept;

 protected:
  void BoundsChanged() override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void Paint() override;

 private:
  friend class TKVXComponentBarItem;

  void Calculate();
  // A button: its face when down or hot, and its glyph centred in it.
  void DrawButton(HDC DC, TKVXComponentBarItem* AItem, bool ADown, bool AHot);
  // The item as it shows over the bar's ground, for a fade's frame.
  void DrawItemFrame(TZRLBitmap* AFrame, TKVXComponentBarItem* AItem, bool AHot);
  bool IsDown(TKVXComponentBarItem* AItem) const;
  bool IsItem(TKVXComponentBarItem* AItem) const;
  void MenuItemClick(TObject* Sender);
  void PopulateMenu(TObject* Sender);
  void SetHotItem(TKVXComponentBarItem* AValue);

  TOwned<TZRLObjectList<TKVXComponentBarItem>> FComponents;
  TRect FComponentsArea;
  TOwned<TZRLPopupMenu> FComponentsMenu;
  TOwned<TKVXComponentBarItem> FCursorItem;
  TOwned<TKVXComponentBarItem> FMoreItem;
  TKVXComponentBarItem* FHotItem = nullptr;
  bool FNightMode = false;
  bool FPressed = false;
  TKVXComponentBarItem* FSelected = nullptr;
  TOwned<TZRLSkinImage> FSkinBackground;
  TOwned<TZRLSkinImage> FSkinButtons;
  TOwned<TZRLSkinImage> FSkinSeparator;
};
