#pragma once
// The tab control: a row of skinned tabs (or flat headers) over a framed content area, and the page
// control, whose children are pages, one per tab, the active one in front.
//
// The active index moves by a click, the arrow keys, the wheel over the tabs, and Ctrl+Tab,
// Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up from a focused child. An index whose tab is hidden
// never stays active: the next visible tab takes its place, or none (-1) when every tab is hidden.
// OnTabChanging may refuse a change by raising; an error of OnTabChanged comes out of the change
// once the control is laid out and its pages stacked.

#include <cstdint>

#include "Platform/Classes/Collection.h"
#include "Platform/System/TypeInfo.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/Controls/ZRL.UI.Insight.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"

class TZRLCustomTabControl;
class TZRLPageControl;

enum TZRLTabsStyle : uint8_t { tsTab, tsHeader };
ZRL_DECLARE_TYPE_INFO(TZRLTabsStyle);

using TZRLTabsActiveChangeEvent = TMethod<void(TObject* Sender, int32_t AActiveIndex)>;

class TZRLStyleTabControl : public TZRLStyle {
  ZRL_CLASS(TZRLStyleTabControl, TZRLStyle)
  ZRL_PUBLISHED(TZRLStyleTabControl)

 public:
  using TZRLStyle::TZRLStyle;

  TZRLResourceColor* ColorBorder1() { return GetColor(0); }
  TZRLResourceColor* ColorBorder2() { return GetColor(1); }
  TZRLResourceColor* ColorContent() { return GetColor(2); }
  TZRLResourceFont* HeaderFont() { return GetFont(0); }
  TZRLResourceFont* HeaderFontActive() { return GetFont(1); }
  TZRLResourceTexture* HeaderTexture() { return GetTexture(0); }

  // Frame AStyle x 2 + AActive: an inactive and an active tab, then an inactive and an active header.
  void Draw(TCanvas* ACanvas, const TRect& R, bool AActive, TZRLTabsStyle AStyle);

 protected:
  void InitializeResources() override;
};

// One tab. A weak reference to it (the hovered tab) clears when it goes.
class TZRLTab : public TZRLCollectionItem {
  ZRL_CLASS(TZRLTab, TZRLCollectionItem)
  ZRL_PUBLISHED(TZRLTab)

 public:
  using TZRLCollectionItem::TZRLCollectionItem;
  // Caption and Visible.
  void Assign(TPersistent* ASource) override;

  const UnicodeString& Caption() const noexcept { return FCaption; }
  void SetCaption(const UnicodeString& AValue);
  void* Data() const noexcept { return FData; }
  void SetData(void* AValue) noexcept { FData = AValue; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue);

 private:
  UnicodeString FCaption;
  void* FData = nullptr;
  bool FVisible = true;
};

// The control's tabs; every change lays the control out again.
class TZRLTabsList : public TCollection {
  ZRL_CLASS(TZRLTabsList, TCollection)

 public:
  explicit TZRLTabsList(TZRLCustomTabControl* AControl);
  TZRLTab* Add() { return static_cast<TZRLTab*>(TCollection::Add()); }
  TZRLTab* Add(const UnicodeString& ACaption, void* AData);
  TZRLTab* Items(int32_t AIndex) const { return static_cast<TZRLTab*>(TCollection::Items(AIndex)); }

 protected:
  void Update(TCollectionItem* AItem) override;

 private:
  TZRLCustomTabControl* FControl;
};

// Where one visible tab is drawn.
class TZRLTabViewItem : public TObject {
  ZRL_CLASS(TZRLTabViewItem, TObject)

 public:
  bool Active = false;
  bool Hover = false;
  TRect Bounds;
  TZRLTab* Tab = nullptr;
  TRect TextRect;
  bool TextTruncated = false;
};

class TZRLTabViewItemList : public TZRLObjectList<TZRLTabViewItem> {
  ZRL_CLASS(TZRLTabViewItemList, TZRLObjectList<TZRLTabViewItem>)

 public:
  bool FindByTab(const TZRLTab* ATab, TZRLTabViewItem*& AItem) const;
};

class TZRLTabsOptionsView : public TPersistent {
  ZRL_CLASS(TZRLTabsOptionsView, TPersistent)
  ZRL_PUBLISHED(TZRLTabsOptionsView)

 public:
  explicit TZRLTabsOptionsView(TZRLCustomTabControl* AControl) : FControl(AControl) {}
  void Assign(TPersistent* ASource) override;

  TZRLTabsStyle Style() const noexcept { return FStyle; }
  void SetStyle(TZRLTabsStyle AValue);
  // The gap between tabs, in 96-DPI pixels.
  int32_t TabIndent() const noexcept { return FTabIndent; }
  void SetTabIndent(int32_t AValue);
  // In 96-DPI pixels; -1 (0 or less) sizes each tab by its caption.
  int32_t TabWidth() const noexcept { return FTabWidth; }
  void SetTabWidth(int32_t AValue);

 private:
  void Changed();

  TZRLCustomTabControl* FControl;
  TZRLTabsStyle FStyle = tsTab;
  int32_t FTabIndent = 3;
  int32_t FTabWidth = -1;
};

class TZRLCustomTabControl : public TZRLCustomControl {
  ZRL_CLASS(TZRLCustomTabControl, TZRLCustomControl)
  ZRL_PUBLISHED(TZRLCustomTabControl)

 public:
  static constexpr int32_t kDefaultPadding = 5;

  explicit TZRLCustomTabControl(TComponent* AOwner);
  ~TZRLCustomTabControl() override;

  // -1 for none. While loading the value waits for the end of loading; else it is clamped to
  // -1 .. count - 1 (hidden tabs count) and the change runs: OnTabChanging (which refuses by
  // raising), OnTabChanged, the layout.
  int32_t ActiveIndex() const noexcept { return FActiveIndex; }
  void SetActiveIndex(int32_t AIndex);
  // True while a click or a key changes the active tab.
  bool IsUserAction() const noexcept { return FIsUserAction; }
  // The next visible tab after the active one (or before it), round the row; -1 when none is.
  void JumpToNextPage(bool AForward);

  TZRLTabsList* Tabs() const noexcept { return FTabs.get(); }
  TZRLTabsOptionsView* OptionsView() const noexcept { return FOptionsView.get(); }
  void SetOptionsView(TZRLTabsOptionsView* AValue) { FOptionsView->Assign(AValue); }
  TZRLStyleTabControl* Style() const noexcept { return FStyle.get(); }
  void SetStyle(TZRLStyleTabControl* AValue) { FStyle->Assign(AValue); }
  void SetPadding(TZRLPadding* AValue) { Padding()->Assign(AValue); }
  bool IsPaddingStored() const { return Padding()->IsStored(); }
  const TRect& FrameRect() const noexcept { return FFrameRect; }
  const TRect& TabAreaRect() const noexcept { return FTabAreaRect; }
  TZRLTabViewItemList* ViewItems() const noexcept { return FViewItems.get(); }
  TZRLTab* HoverTab() const noexcept { return FHoverTab.get(); }
  // The visible tab under a point of the client area, or nullptr.
  TZRLTabViewItem* ItemAtPos(const TPoint& P) const;

  // The children's area: the frame less 1 pixel and the padding.
  void AdjustClientRect(TRect& ARect) override;
  TControlCursor GetCursor(const TPoint& P) override;
  TZRLBackgroundStyle GetBackgroundStyle() override { return bsTransparent; }
  void MouseLeave() override;
  void WndProc(TMessage& AMessage) override;

  TZRLTabsActiveChangeEvent OnTabChanging;
  TZRLTabsActiveChangeEvent OnTabChanged;

 protected:
  virtual void FocusFirstChild();
  virtual TRect CalculateTabArea();
  // The item's bounds less its offsets: an inactive tab starts lower, the active one is wider and
  // reaches over the frame.
  virtual void CalculateTabOffsets(TZRLTabViewItem* AItem, TRect& AOffsets);
  virtual TRect CalculateTabTextMargins(TZRLTabViewItem* AItem);
  virtual int32_t CalculateTabWidth(TZRLTabViewItem* AItem);
  // The larger of the text's extents in the two header fonts.
  virtual TSize MeasureText(const UnicodeString& AText);
  virtual void Calculate();
  virtual void CalculateTabs(const TRect& AArea);
  virtual void UpdateTabStates();
  virtual TRect GetTabContentMargins();
  virtual void PopulateViewItems();
  virtual void DrawContentFrame(TCanvas* ACanvas);
  virtual void DrawTab(TCanvas* ACanvas, TZRLTabViewItem* AItem);
  virtual void DrawTabs(TCanvas* ACanvas);
  virtual void DrawTabText(TCanvas* ACanvas, TZRLTabViewItem* AItem);
  virtual void DoTabChanged();
  virtual void DoTabChanging(int32_t ANewIndex);

  void BoundsChanged() override;
  void DoFullRefresh() override;
  bool DoMouseWheel(TShiftState AShift, int32_t AWheelDelta, TPoint AMousePos) override;
  void FocusChanged() override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  void Loaded() override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void Paint() override;
  void SetDefaultSize() override { SetBounds(Left(), Top(), 400, 300); }
  void SetTargetDPI(int32_t AValue) override { FStyle->SetTargetDPI(AValue); }

 private:
  // Ctrl+Tab and its kin from a focused child; true when handled.
  bool ChildKey(uint16_t AKey);
  // The active index through a click, a key or the wheel.
  void SetActiveIndexByUser(int32_t AIndex);
  void SetHoverTab(TZRLTab* ATab);
  // The size of AText in one of the header fonts.
  TSize TextSizeIn(TZRLResourceFont* AFont, const UnicodeString& AText);

  int32_t FActiveIndex = -1;
  TRect FFrameRect;
  TZRLWeak<TZRLTab> FHoverTab;
  bool FIsUserAction = false;
  int32_t FLoadedActiveIndex = 0;  // the stored default, for a stream that names none
  TOwned<TZRLTabsOptionsView> FOptionsView;
  TOwned<TZRLStyleTabControl> FStyle;
  TRect FTabAreaRect;
  TOwned<TZRLTabsList> FTabs;
  TOwned<TZRLTabViewItemList> FViewItems;
};

class TZRLTabControl : public TZRLCustomTabControl {
  ZRL_CLASS(TZRLTabControl, TZRLCustomTabControl)

 public:
  using TZRLCustomTabControl::TZRLCustomTabControl;
};

// A page: the content of one tab, only ever placed on a page control.
class TZRLPageControlPage : public TZRLCustomControl {
  ZRL_CLASS(TZRLPageControlPage, TZRLCustomControl)
  ZRL_PUBLISHED(TZRLPageControlPage)

 public:
  explicit TZRLPageControlPage(TComponent* AOwner);
  ~TZRLPageControlPage() override;
  void BeforeDestruction() override;

  // The page's tab is its index in the page control; -1 without one. Writing moves the tab.
  int32_t PageIndex() const;
  void SetPageIndex(int32_t AValue);
  // Whether its tab shows.
  bool PageVisible() const noexcept { return FPageVisible; }
  void SetPageVisible(bool AValue);
  bool Active() const;
  TZRLPageControl* PageControl() const;
  void SetPageControl(TZRLPageControl* AValue);
  TZRLTab* Tab() const noexcept { return FTab.get(); }
  void SetPadding(TZRLPadding* AValue) { Padding()->Assign(AValue); }
  bool IsPaddingStored() const { return Padding()->IsStored(); }

  // Only a page control, or none. Raises "%s should be placed on %s" for any other parent, and
  // stays where it was.
  void SetParent(TWinControl* AParent) override;
  void WndProc(TMessage& AMessage) override;

 protected:
  // The page control's content colour.
  void DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) override;

 private:
  // The caption and PageVisible into the tab.
  void UpdateTab();

  TZRLWeak<TZRLTab> FTab;
  bool FPageVisible = true;
};

class TZRLPageControl : public TZRLCustomTabControl {
  ZRL_CLASS(TZRLPageControl, TZRLCustomTabControl)

 public:
  using TZRLCustomTabControl::TZRLCustomTabControl;

  // The page at the active index; nil when none. Writing a page selects its tab, nil selects -1.
  TZRLPageControlPage* ActivePage() const;
  void SetActivePage(TZRLPageControlPage* AValue);
  int32_t PageCount() const { return Tabs()->Count(); }
  TZRLPageControlPage* Pages(int32_t AIndex) const;
  // A page owned by the page control's owner, named uniquely, with the caption, on this control.
  TZRLPageControlPage* AddPage(const UnicodeString& ACaption);

  // Pages only: any other child raises "Only %s can be placed on %s".
  void ValidateChild(TControl* AControl) override;
  // The active page's tab order.
  void GetTabOrderList(std::vector<TWinControl*>& AList) const override;

 protected:
  // Every page with a visible tab visible, the active one in front. Run after every tab change
  // and every layout; a page freed by a handler during the pass is passed over.
  void UpdatePages();
  void AlignControls(TControl* AControl, TRect& ARect) override;
  void DoFullRefresh() override;
  void DoTabChanged() override;
  // Streams hold the pages in their order.
  void GetChildren(const std::function<void(TComponent* AChild)>& AProc) override;
  TComponent* CreateStreamedChild(TClass AClass) override;
  using TZRLCustomTabControl::ResourceChanged;
  void ResourceChanged() override;
};

// UI insight: the pages a search may reach are those whose tabs show.
class TZRLUIInsightAdapterPageControl : public TZRLUIInsightAdapterWinControl {
 public:
  void GetChildren(TObject* AObject, TZRLUIInsightSearchQueueBuilder* ABuilder) const override;
};

// UI insight: showing a page's content makes it the active page.
class TZRLUIInsightAdapterPageControlPage : public TZRLUIInsightAdapterWinControl {
 public:
  bool MakeVisible(TObject* AObject) const override;
};
