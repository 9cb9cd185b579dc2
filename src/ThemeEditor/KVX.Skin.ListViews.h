#pragma once
// The player's lists, previewed as a list view holding a few item templates stacked from the top.
// Each template is a view file of its own that the screen adds by name; the list's element holds
// only the list's look, and the templates are written back to their own files. The drag-sort list
// adds a fast-scroll bar and a pull-to-refresh indicator; the playlist row draws a fixed sample row.

#include <array>
#include <cstdint>
#include <string_view>

#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ZRL/Base/ZRL.Geometry.h"

class TKVXSkinnedListViewItem;

class TKVXSkinnedListView : public TKVXSkinnedSimpleControl {
  ZRL_CLASS(TKVXSkinnedListView, TKVXSkinnedSimpleControl)
  ZRL_PUBLISHED(TKVXSkinnedListView)

 public:
  TKVXSkinnedListView(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // An item named AViewName, appended last, holding the template read from the schema of that
  // name. A failed read leaves the empty item in the list and raises.
  TKVXSkinnedListViewItem* AddItem(TKVXSkinFiler* AFiler, std::u16string_view AViewName);

  // The visible items stacked from the top of the content rectangle, each as high as its template;
  // a child that is no item raises EInvalidCast.
  void CalculateChildren() override;
  // The palette's colours for the looks a file leaves out.
  void CheckDefaults() override;
  // Items never come from the list's own element.
  void LoadChildren(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  // Each item's template to its own file; nothing into the list's element.
  void SaveChildren(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  TKVXSkinColor* AccentColor() const noexcept { return FAccentColor.get(); }
  void SetAccentColor(TKVXSkinColor* AValue) { FAccentColor->Assign(AValue); }
  TZRLRect* ContentOffset() const noexcept { return FContentOffset.get(); }
  void SetContentOffset(TZRLRect* AValue) { FContentOffset->Assign(AValue); }
  // The drawables: a copy of the one given, nil removes it.
  TKVXDrawable* ItemFloatBackground() const noexcept { return FItemFloatBackground.get(); }
  void SetItemFloatBackground(TKVXDrawable* AValue);
  TKVXDrawable* ItemPressedBackground() const noexcept { return FItemPressedBackground.get(); }
  void SetItemPressedBackground(TKVXDrawable* AValue);
  TKVXDrawable* ItemSelectedBackground() const noexcept { return FItemSelectedBackground.get(); }
  void SetItemSelectedBackground(TKVXDrawable* AValue);
  TKVXSkinColor* ItemSelectedTextColor() const noexcept { return FItemSelectedTextColor.get(); }
  void SetItemSelectedTextColor(TKVXSkinColor* AValue) { FItemSelectedTextColor->Assign(AValue); }
  TKVXSkinColor* ItemSelectedTintForControls() const noexcept { return FItemSelectedTintForControls.get(); }
  void SetItemSelectedTintForControls(TKVXSkinColor* AValue) { FItemSelectedTintForControls->Assign(AValue); }

 protected:
  // A removed item leaves a gap: the others close it.
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void SetDrawableCopy(TOwned<TKVXDrawable>& AField, TKVXDrawable* AValue);
  // The pressed background a list without one gets.
  virtual std::u16string_view DefaultPressedBackground() const { return u"navigator_pressed_background"; }

 private:
  TOwned<TKVXSkinColor> FAccentColor;
  TOwned<TZRLRect> FContentOffset;
  TOwned<TKVXDrawable> FItemFloatBackground;
  TOwned<TKVXDrawable> FItemPressedBackground;
  TOwned<TKVXDrawable> FItemSelectedBackground;
  TOwned<TKVXSkinColor> FItemSelectedTextColor;
  TOwned<TKVXSkinColor> FItemSelectedTintForControls;
};

// The navigator's list: the look of the selected item is published too.
class TKVXSkinnedNavigatorListView : public TKVXSkinnedListView {
  ZRL_CLASS(TKVXSkinnedNavigatorListView, TKVXSkinnedListView)
  ZRL_PUBLISHED(TKVXSkinnedNavigatorListView)

 public:
  using TKVXSkinnedListView::TKVXSkinnedListView;
};

// A list whose items are sorted by dragging, with a fast-scroll bar and a pull-to-refresh indicator.
class TKVXSkinnedDragSortListView : public TKVXSkinnedListView {
  ZRL_CLASS(TKVXSkinnedDragSortListView, TKVXSkinnedListView)
  ZRL_PUBLISHED(TKVXSkinnedDragSortListView)

 public:
  TKVXSkinnedDragSortListView(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // The background, the fast-scroll track and thumb at the right edge, the refresh indicator
  // centred in the upper half.
  void DrawCore(TGpGraphics* ACanvas) override;
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  TKVXSkinColor* FastScrollThumbColor() const noexcept { return FFastScrollThumbColor.get(); }
  void SetFastScrollThumbColor(TKVXSkinColor* AValue) { FFastScrollThumbColor->Assign(AValue); }
  TKVXSkinColor* FastScrollTrackColor() const noexcept { return FFastScrollTrackColor.get(); }
  void SetFastScrollTrackColor(TKVXSkinColor* AValue) { FFastScrollTrackColor->Assign(AValue); }
  TKVXSkinColor* RefreshViewBackgroundColor() const noexcept { return FRefreshViewBackgroundColor.get(); }
  void SetRefreshViewBackgroundColor(TKVXSkinColor* AValue) { FRefreshViewBackgroundColor->Assign(AValue); }
  TKVXSkinColor* RefreshViewForegroundColor() const noexcept { return FRefreshViewForegroundColor.get(); }
  void SetRefreshViewForegroundColor(TKVXSkinColor* AValue) { FRefreshViewForegroundColor->Assign(AValue); }

 protected:
  std::u16string_view DefaultPressedBackground() const override { return u"listview_pressed_background"; }

 private:
  // AColor, or the palette colour AFallback while AColor is empty.
  TAlphaColor ColorOr(const TKVXSkinColor* AColor, std::u16string_view AFallback) const;

  TOwned<TKVXSkinColor> FFastScrollThumbColor;
  TOwned<TKVXSkinColor> FFastScrollTrackColor;
  TOwned<TKVXSkinColor> FRefreshViewBackgroundColor;
  TOwned<TKVXSkinColor> FRefreshViewForegroundColor;
};

// One item template of a list view: named after the template's view file, holding the template's
// root view as its first child.
class TKVXSkinnedListViewItem : public TKVXSkinnedContainer {
  ZRL_CLASS(TKVXSkinnedListViewItem, TKVXSkinnedContainer)

 public:
  using TKVXSkinnedContainer::TKVXSkinnedContainer;

  // The template inside the item; when the template's height no longer is the item's (it was
  // edited), the list restacks instead, which places this item again at the new height.
  void CalculateChildren() override;
  // A change of the item restacks its list, while the list is whole.
  void Changed(uint8_t AChange) override;
  // The template's height; 1 without a template.
  int32_t GetItemHeight() const;
  // The list the item is in; nil outside a list view.
  TKVXSkinnedListView* Parent() const noexcept;
};

// A row of the playlist, drawn as a fixed sample with five text elements.
class TKVXSkinnedPlaylistItem : public TKVXBaseControl {
  ZRL_CLASS(TKVXSkinnedPlaylistItem, TKVXBaseControl)
  ZRL_PUBLISHED(TKVXSkinnedPlaylistItem)

 public:
  enum TElement : uint8_t { Line1, Line2, Time1, Time2, Queue };
  static constexpr int32_t ElementCount = 5;

  TKVXSkinnedPlaylistItem(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // Title and times on the upper half, more information on the lower one.
  void DrawCore(TGpGraphics* ACanvas) override;
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  // By element index (TElement); the index must be one of them.
  TKVXSkinColor* GetTextColor(int32_t AElement) const;
  void SetTextColor(int32_t AElement, TKVXSkinColor* AValue);
  int32_t GetTextSize(int32_t AElement) const;
  void SetTextSize(int32_t AElement, int32_t AValue);
  TKVXFontStyles GetTypeface(int32_t AElement) const;
  void SetTypeface(int32_t AElement, TKVXFontStyles AValue);

  int32_t QueueAreaSize() const noexcept { return FQueueAreaSize; }
  void SetQueueAreaSize(int32_t AValue);
  int32_t TimeAreaSize() const noexcept { return FTimeAreaSize; }
  void SetTimeAreaSize(int32_t AValue);

 private:
  void DrawElement(TGpGraphics* ACanvas, TElement AElement, std::u16string_view AText, const TRect& R,
                   TKVXTextHorzAlignment AAlignment);

  int32_t FQueueAreaSize = 0;
  std::array<TOwned<TKVXSkinColor>, ElementCount> FTextColors;
  std::array<int32_t, ElementCount> FTextSizes{};
  std::array<TKVXFontStyles, ElementCount> FTypefaces{};
  int32_t FTimeAreaSize = 0;
};
