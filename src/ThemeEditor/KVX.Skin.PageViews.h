#pragma once
// Containers that show one page at a time (the paginated container, and the pager whose pages are
// view files of their own), the two scroll views, the two screen roots (the main screen, a pager
// of named pages such as the main playlist, and the navigator with its glyphs and two settings kept
// as skin variables), and the object that ties a row of tab buttons to a pager's pages.
//
// The screen roots are made by the screens that show them; no schema names them, so the class
// registry does not hold them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"

// Pages are containers, one of them shown at a time; the background is a picture wider than the
// view that scrolls with the page shown.
class TKVXSkinnedPaginatedContainer : public TKVXSkinnedContainer {
  ZRL_CLASS(TKVXSkinnedPaginatedContainer, TKVXSkinnedContainer)
  ZRL_PUBLISHED(TKVXSkinnedPaginatedContainer)

 public:
  using TKVXSkinnedContainer::TKVXSkinnedContainer;

  // Every page fills Bounds, whatever its placement says.
  void CalculateChildren() override;
  // Only the page shown, visible or not.
  void DrawChildren(TGpGraphics* ACanvas) override;
  // The background picture, moved by the page shown so that the last page shows its far edge.
  void DrawCore(TGpGraphics* ACanvas) override;
  // nullptr outside Bounds; else the page shown's hit, or the container.
  TKVXBaseControl* HitTest(const TPoint& P) override;
  // The base load, then "row_count" and "default_page_index".
  void Load(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void Save(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  // ControlCount div RowCount, at least 1.
  int32_t PageCount() const noexcept;

  // Limited to the pages (-1 without any); a change tells OnInteract.
  int32_t ActivePageIndex() const noexcept { return FActivePageIndex; }
  void SetActivePageIndex(int32_t AValue);
  // Limited the same way; a change shows that page.
  int32_t DefaultPageIndex() const noexcept { return FDefaultPageIndex; }
  void SetDefaultPageIndex(int32_t AValue);
  // Limited to 1 .. ControlCount.
  int32_t RowCount() const noexcept { return FRowCount; }
  void SetRowCount(int32_t AValue);

 protected:
  // A page coming or going limits the page shown and the rows again.
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  // Only containers: 'Only TKVXSkinnedContainer can be placed here'.
  void ValidateInsert(TComponent* AComponent) override;

 private:
  void Limit(int32_t AControlCount);

  int32_t FActivePageIndex = 0;
  int32_t FDefaultPageIndex = 0;
  int32_t FRowCount = 1;
};

// Pages are view files of their own, named by the element's "view0", "view1", ...
class TKVXSkinnedPager : public TKVXSkinnedPaginatedContainer {
  ZRL_CLASS(TKVXSkinnedPager, TKVXSkinnedPaginatedContainer)

 public:
  using TKVXSkinnedPaginatedContainer::TKVXSkinnedPaginatedContainer;

  // The files "view0", "view1", ... up to the first index missing. A file that (through its own
  // pages) names itself raises EReadError.
  void LoadChildren(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  // "view<i>" per page, each page written to its own file.
  void SaveChildren(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

 protected:
  // Only named containers: a page is a file: 'Custom containers cannot be placed here.'.
  void ValidateInsert(TComponent* AComponent) override;
  // AViewName's file as the next page, refusing a file already being loaded above it.
  TKVXBaseControl* LoadPage(TKVXSkinFiler* AFiler, const UnicodeString& AViewName);
};

// The root of the player's main screen: its pages are "view" elements naming their files.
class TKVXMainView : public TKVXSkinnedPager {
  ZRL_CLASS(TKVXMainView, TKVXSkinnedPager)

 public:
  using TKVXSkinnedPager::TKVXSkinnedPager;

  // Only the properties: the pages come with them; no rows, no default page.
  void Load(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void Save(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;
  // The background, then a page per child element with a "name"; one without has no file and is
  // left out. The page once called "common_playlist" is the "main_playlist".
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  // The background, then a "view" element per page, each named page written to its own file.
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;
};

class TKVXSkinnedCustomScrollView : public TKVXSkinnedContainer {
  ZRL_CLASS(TKVXSkinnedCustomScrollView, TKVXSkinnedContainer)
  ZRL_PUBLISHED(TKVXSkinnedCustomScrollView)

 public:
  TKVXSkinnedCustomScrollView(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  TKVXSkinColor* AccentColor() const noexcept { return FAccentColor.get(); }
  void SetAccentColor(TKVXSkinColor* AValue) { FAccentColor->Assign(AValue); }

 private:
  TOwned<TKVXSkinColor> FAccentColor;
};

class TKVXSkinnedScrollView : public TKVXSkinnedCustomScrollView {
  ZRL_CLASS(TKVXSkinnedScrollView, TKVXSkinnedCustomScrollView)

 public:
  using TKVXSkinnedCustomScrollView::TKVXSkinnedCustomScrollView;
};

class TKVXSkinnedHorizontalScrollView : public TKVXSkinnedCustomScrollView {
  ZRL_CLASS(TKVXSkinnedHorizontalScrollView, TKVXSkinnedCustomScrollView)

 public:
  using TKVXSkinnedCustomScrollView::TKVXSkinnedCustomScrollView;
};

// The navigator's glyphs: each is the skin's glyph of a fixed name, made when first asked for.
class TKVXNavigatorGlyphs : public TPersistent {
  ZRL_CLASS(TKVXNavigatorGlyphs, TPersistent)
  ZRL_PUBLISHED(TKVXNavigatorGlyphs)

 public:
  enum : uint8_t { Home, DSPManager, Bookmarks, Queue, Settings, Playlist, Favorites };

  explicit TKVXNavigatorGlyphs(TKVXSkin* ASkin) : FSkin(ASkin) {}

  // "glyph.home", "glyph.dspManager", ...; nil without a skin or for another index.
  TKVXTexture* GetGlyph(int32_t AIndex) const;
  static std::u16string_view GlyphName(int32_t AIndex) noexcept;

 private:
  TKVXSkin* FSkin;
};

// The root of the navigator screen: a line marks where the drag-sort area ends.
class TKVXNavigatorView : public TKVXSkinnedContainer {
  ZRL_CLASS(TKVXNavigatorView, TKVXSkinnedContainer)
  ZRL_PUBLISHED(TKVXNavigatorView)

 public:
  TKVXNavigatorView(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // The background, then a dotted red line DragSortAreaSize right of the left edge.
  void DrawCore(TGpGraphics* ACanvas) override;

  // Kept in the skin's variable "navigator.dragSortAreaSize" (36 without it); negative values are
  // stored as 0. No change is reported.
  int32_t DragSortAreaSize() const;
  void SetDragSortAreaSize(int32_t AValue);
  TKVXNavigatorGlyphs* Glyphs() const noexcept { return FGlyphs.get(); }
  // Kept in the skin's variable "navigator.playlist.addButtonFirst" as 0 or 1.
  bool ShowAddButtonAtTopOfList() const;
  void SetShowAddButtonAtTopOfList(bool AValue);

 private:
  TOwned<TGpPen> FDragSortAreaPen;
  TOwned<TKVXNavigatorGlyphs> FGlyphs;
};

// Ties a row of buttons to a pager: button i shows page i and is in state 1 while its page shows.
// Counted: the pager's and the buttons' OnInteract hold it, and it holds them weakly, so a button
// or pager the designer deletes is skipped.
class TKVXInteractWithPager : public TZRLInterfacedObject, public virtual IKVXInteractEvent {
  ZRL_CLASS(TKVXInteractWithPager, TZRLInterfacedObject)

 public:
  // Becomes APager's OnInteract; AHandler hears of every update, with the pager as sender.
  TKVXInteractWithPager(TKVXSkinnedPager* APager, TNotifyEvent AHandler);

  // AView (nil keeps a place) shows the page of its index, with ACaption as its sample text.
  void AddButton(TKVXSkinnedButton* AView, const UnicodeString& ACaption);
  // A button switches the pager to its page; the pager's own change only updates the buttons.
  // Ignored while an earlier call or an update is running.
  void Interact(TKVXBaseControl* ASender) override;
  // The states of the buttons from the page shown, then the handler.
  void Update();

  TKVXSkinnedPager* Pager() const noexcept { return FPager.get(); }

 private:
  std::vector<TZRLWeak<TKVXSkinnedButton>> FButtons;
  TNotifyEvent FHandler;
  bool FInProgress = false;
  TZRLWeak<TKVXSkinnedPager> FPager;
};
