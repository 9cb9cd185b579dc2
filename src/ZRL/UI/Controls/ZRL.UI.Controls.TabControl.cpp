/*
 * Lays out and draws a row of tabs over a framed content area and keeps one tab active; on the
 * page control each page is tied to a tab. Setters of tabs and options lead to FullRefresh, where
 * DoFullRefresh settles the active index and Calculate turns the visible tabs into view items,
 * whose rectangles painting and hit testing read. Clicks, keys and the wheel end in
 * SetActiveIndex, which fires the events and refreshes again. A page pushes its caption and
 * visibility into its tab, and the tab's Data leads back to the page. Event handlers may free the
 * control, so SetActiveIndex and the mouse handlers test a weak reference before going on.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"

#include <algorithm>

#include "Platform/Controls/Forms.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

ZRL_IMPLEMENT_ENUM(TZRLTabsStyle, u"tsTab", u"tsHeader")

ZRL_IMPLEMENT_CLASS(TZRLStyleTabControl)
ZRL_IMPLEMENT_CLASS(TZRLTab)
ZRL_IMPLEMENT_CLASS(TZRLTabsList)
ZRL_IMPLEMENT_CLASS(TZRLTabViewItem)
ZRL_IMPLEMENT_CLASS(TZRLTabViewItemList)
ZRL_IMPLEMENT_CLASS(TZRLTabsOptionsView)
ZRL_IMPLEMENT_CLASS(TZRLCustomTabControl)
ZRL_IMPLEMENT_CLASS(TZRLTabControl)
ZRL_IMPLEMENT_CLASS(TZRLPageControlPage)
ZRL_IMPLEMENT_CLASS(TZRLPageControl)

namespace {

// The active tab reaches this far over the frame; an inactive one starts this much lower.
constexpr int32_t kTabRaise = 2;

// Negative margins grow the rectangle, which is how the active tab gets larger than its slot: (55,
// 0, 103, 23) with margins (-4, 0, -4, -2) becomes (51, 0, 107, 25).
TRect Deflated(const TRect& R, const TRect& AMargins) {
  return TRect(R.Left + AMargins.Left, R.Top + AMargins.Top, R.Right - AMargins.Right, R.Bottom - AMargins.Bottom);
}

}  // namespace

// ==== TZRLStyleTabControl ====

void TZRLStyleTabControl::PublishProperties(TClassPublisher<TZRLStyleTabControl>& P) {
  using S = TZRLStyleTabControl;
  // Colours, fonts and textures are numbered separately, each from 0. The numbers here, in
  // InitializeResources and in the named accessors must agree, or a property would edit another
  // resource than the one drawn.
  P.Indexed(u"ColorBorder1", 0, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorBorder2", 1, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorContent", 2, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"HeaderFont", 0, &S::GetFont, &S::SetFont).Stored(&S::IsFontStored);
  P.Indexed(u"HeaderFontActive", 1, &S::GetFont, &S::SetFont).Stored(&S::IsFontStored);
  P.Indexed(u"HeaderTexture", 0, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
}

void TZRLStyleTabControl::InitializeResources() {
  GetColor(0)->InitailizeDefaults(u"Tabs.Colors.Border1", false);
  GetColor(1)->InitailizeDefaults(u"Tabs.Colors.Border2", false);
  GetColor(2)->InitailizeDefaults(u"Tabs.Colors.Content", false);
  GetFont(0)->InitailizeDefaults(u"Tabs.Fonts.Header");
  GetFont(1)->InitailizeDefaults(u"Tabs.Fonts.HeaderActive");
  GetTexture(0)->InitailizeDefaults(u"Tabs.Textures.Header");
}

void TZRLStyleTabControl::Draw(TCanvas* ACanvas, const TRect& R, bool AActive, TZRLTabsStyle AStyle) {
  // An active header takes frame 1 * 2 + 1 = 3, so the order of the members of TZRLTabsStyle is
  // tied to the order of the frames in the texture.
  HeaderTexture()->Draw(ACanvas->Handle(), R, static_cast<int32_t>(AStyle) * 2 + (AActive ? 1 : 0));
}

// ==== TZRLTab ====

void TZRLTab::PublishProperties(TClassPublisher<TZRLTab>& P) {
  P.Property(u"Caption", &TZRLTab::Caption, &TZRLTab::SetCaption);
  P.Property(u"Visible", &TZRLTab::Visible, &TZRLTab::SetVisible).Default(true);
}

// Data is left out on purpose of the copy: on a page control it points to the page that belongs to
// this one tab. The setters are used so that a value that differs lays the control out again.
void TZRLTab::Assign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLTab>(ASource)) {
    SetCaption(source->FCaption);
    SetVisible(source->FVisible);
    return;
  }
  TZRLCollectionItem::Assign(ASource);
}

void TZRLTab::SetCaption(const UnicodeString& AValue) {
  if (FCaption == AValue) return;
  FCaption = AValue;
  Changed(false);
}

void TZRLTab::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  Changed(true);
}

// ==== TZRLTabsList ====

TZRLTabsList::TZRLTabsList(TZRLCustomTabControl* AControl)
    : TCollection(AControl, CollectionItemClass<TZRLTab>()), FControl(AControl) {}

// The refresh is held back until the caption and the data are in place, and EndUpdate runs even
// when a step raises. SetData notifies nobody, and a page control's refresh reads Data to find the
// page, so it must be set before the update ends.
TZRLTab* TZRLTabsList::Add(const UnicodeString& ACaption, void* AData) {
  BeginUpdate();
  const TScopeExit ended([this] { EndUpdate(); });
  TZRLTab* tab = Add();
  tab->SetCaption(ACaption);
  tab->SetData(AData);
  return tab;
}

// The item is ignored: a new caption can shift the tabs after it, so a change to one tab refreshes
// the whole control just as a change to the list does. A control being destroyed is left alone, as
// its parts are going while the tabs are removed.
void TZRLTabsList::Update(TCollectionItem*) {
  if (!FControl->IsDestroying()) FControl->FullRefresh();
}

// ==== TZRLTabViewItemList ====

bool TZRLTabViewItemList::FindByTab(const TZRLTab* ATab, TZRLTabViewItem*& AItem) const {
  // Only visible tabs have a view item, so a hidden tab is not found. Neither is nullptr, which
  // SetHoverTab relies on when the mouse leaves the tabs.
  for (int32_t i = 0; i < Count(); ++i)
    if ((*this)[i]->Tab == ATab) {
      AItem = (*this)[i];
      return true;
    }
  AItem = nullptr;
  return false;
}

// ==== TZRLTabsOptionsView ====

void TZRLTabsOptionsView::PublishProperties(TClassPublisher<TZRLTabsOptionsView>& P) {
  using O = TZRLTabsOptionsView;
  // These defaults must equal the initial values of the fields: a value equal to its default is
  // not written to a stream, so a loaded object keeps what it started with.
  P.Property(u"Style", &O::Style, &O::SetStyle).Default(tsTab);
  P.Property(u"TabIndent", &O::TabIndent, &O::SetTabIndent).Default(3);
  P.Property(u"TabWidth", &O::TabWidth, &O::SetTabWidth).Default(-1);
}

void TZRLTabsOptionsView::Assign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLTabsOptionsView>(ASource)) {
    SetStyle(source->FStyle);
    SetTabIndent(source->FTabIndent);
    SetTabWidth(source->FTabWidth);
    return;
  }
  TPersistent::Assign(ASource);
}

void TZRLTabsOptionsView::SetStyle(TZRLTabsStyle AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  Changed();
}

void TZRLTabsOptionsView::SetTabIndent(int32_t AValue) {
  if (FTabIndent == AValue) return;
  FTabIndent = AValue;
  Changed();
}

void TZRLTabsOptionsView::SetTabWidth(int32_t AValue) {
  if (FTabWidth == AValue) return;
  FTabWidth = AValue;
  Changed();
}

// The style, and under tsHeader the indent too, sets the height of the tab row and so the top of
// the frame. The children therefore have to be aligned again along with the tabs.
void TZRLTabsOptionsView::Changed() {
  FControl->FullRefresh();
  FControl->Realign();
}

// ==== TZRLCustomTabControl ====

void TZRLCustomTabControl::PublishProperties(TClassPublisher<TZRLCustomTabControl>& P) {
  using C = TZRLCustomTabControl;
  P.Property(u"ActiveIndex", &C::ActiveIndex, &C::SetActiveIndex).Default(0);
  P.Property(u"OptionsView", &C::OptionsView, &C::SetOptionsView);
  P.Property(u"Padding", &C::Padding, &C::SetPadding).Stored(&C::IsPaddingStored);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Event<TZRLTabsActiveChangeEvent>(u"OnTabChanging");
  P.Event<TZRLTabsActiveChangeEvent>(u"OnTabChanged");
}

TZRLCustomTabControl::TZRLCustomTabControl(TComponent* AOwner) : TZRLCustomControl(AOwner) {
  SetTabStop(true);
  SetControlStyle(ControlStyle() + csAcceptsControls);
  FStyle = MakeOwned<TZRLStyleTabControl>(this);
  FTabs = MakeOwned<TZRLTabsList>(this);
  FViewItems = MakeOwned<TZRLTabViewItemList>();
  FOptionsView = MakeOwned<TZRLTabsOptionsView>(this);
  Padding()->SetAll(kDefaultPadding);
}

TZRLCustomTabControl::~TZRLCustomTabControl() = default;

// ---- Active index ----

void TZRLCustomTabControl::SetActiveIndex(int32_t AIndex) {
  // The tabs may not have been read yet, and clamping against a short list would lose the stored
  // index. Loaded applies it later.
  if (IsLoading()) {
    FLoadedActiveIndex = AIndex;
    return;
  }
  // With three tabs, Right on the last one asks for 3, gets 2, the index it already had, and
  // leaves without any event. With no tabs both limits are -1, so the result is -1.
  AIndex = std::clamp(AIndex, -1, FTabs->Count() - 1);
  if (AIndex == FActiveIndex) return;
  // A handler of OnTabChanging refuses the change by raising: the index stays, nothing is shown.
  try {
    DoTabChanging(AIndex);
  } catch (const Exception&) {
    return;
  }
  FActiveIndex = AIndex;
  // The change is made: the layout and the pages follow it whatever OnTabChanged does, and its
  // error goes on after.
  const TZRLWeak<TZRLCustomTabControl> alive = this;
  TReleaseErrors errors;
  // The handler may free the control. The weak reference is then empty and the refresh is skipped,
  // while an error of the handler is still raised at the end.
  errors.Run([this] { DoTabChanged(); });
  if (alive) errors.Run([this] { FullRefresh(); });
  errors.Raise();
}

// The flag is up for the whole change, handlers included, and makes FocusFirstChild leave the
// focus alone. It is dropped even when the change raises, but not touched if a handler freed the
// control.
void TZRLCustomTabControl::SetActiveIndexByUser(int32_t AIndex) {
  FIsUserAction = true;
  const TZRLWeak<TZRLCustomTabControl> alive = this;
  const TScopeExit ended([this, &alive] {
    if (alive) FIsUserAction = false;
  });
  SetActiveIndex(AIndex);
}

// Walks the row by index, skipping hidden tabs and wrapping at both ends. With tabs 0 to 3 and
// only 0 and 3 visible, forward from 0 passes 1 and 2 and stops at 3; forward again, 4 wraps to 0.
void TZRLCustomTabControl::JumpToNextPage(bool AForward) {
  const int32_t count = FTabs->Count();
  if (count == 0) {
    SetActiveIndex(-1);
    return;
  }
  const int32_t step = AForward ? 1 : -1;
  // An index left beyond the tabs by a deletion counts as none.
  const int32_t current = FActiveIndex < count ? FActiveIndex : -1;
  // The index at which one full round is complete, so that the loop ends even if no tab is
  // visible. From none over four tabs, forward visits 0, 1, 2, 3 and ends at 3; backward, -1 - 1 =
  // -2 wraps to 3 and the round ends at 0. From tab 1 it ends back at 1.
  const int32_t sentinel = current >= 0 ? current : (AForward ? count - 1 : 0);
  int32_t index = current;
  do {
    index += step;
    if (index >= count) index = 0;
    if (index < 0) index = count - 1;
  } while (!FTabs->Items(index)->Visible() && index != sentinel);
  // The loop also stops at the sentinel when that tab is hidden, so visibility is tested once
  // more. If the current tab is the only visible one, the walk returns to it and SetActiveIndex
  // does nothing.
  SetActiveIndex(FTabs->Items(index)->Visible() ? index : -1);
}

void TZRLCustomTabControl::DoTabChanging(int32_t ANewIndex) {
  if (IsDestroying() || IsDesigning()) return;
  if (OnTabChanging.Assigned()) OnTabChanging(this, ANewIndex);
}

void TZRLCustomTabControl::DoTabChanged() {
  if (IsDesigning()) {
    // In a designer a change of tab counts as an edit of the form; no event is fired and the focus
    // stays where it is.
    zrDesignerSetModified(this);
    return;
  }
  if (IsDestroying()) return;
  const TZRLWeak<TZRLCustomTabControl> alive = this;
  if (OnTabChanged.Assigned()) OnTabChanged(this, FActiveIndex);
  if (alive) FocusFirstChild();
}

// Gives the focus to the first control in tab order that is a tab stop, else to the first that can
// take it at all, else to the tab control itself. After a click, an arrow key or the wheel it does
// nothing, so the user can keep moving along the tabs.
void TZRLCustomTabControl::FocusFirstChild() {
  if (FIsUserAction) return;
  TCustomForm* form = GetParentForm(this);
  if (!form) return;
  std::vector<TWinControl*> order;
  // The page control overrides this to list the active page and its content only, so the focus
  // cannot land on a page lying behind it.
  GetTabOrderList(order);
  TWinControl* target = nullptr;
  for (TWinControl* control : order)
    if (control->TabStop() && control->CanFocus()) {
      target = control;
      break;
    }
  if (!target)
    for (TWinControl* control : order)
      if (control->CanFocus()) {
        target = control;
        break;
      }
  if (!target) target = this;
  if (target->CanFocus()) form->SetActiveControl(target);
}

void TZRLCustomTabControl::Loaded() {
  // The inherited call comes first because it ends the loading state; before that, SetActiveIndex
  // would merely store the index again. The refresh that follows covers the case where the index
  // did not change and SetActiveIndex returned early.
  TZRLCustomControl::Loaded();
  SetActiveIndex(FLoadedActiveIndex);
  FullRefresh();
}

// ---- Layout ----

void TZRLCustomTabControl::DoFullRefresh() {
  TZRLCustomControl::DoFullRefresh();
  // An active index without a visible tab never stays; none (-1) is replaced as well.
  if (FActiveIndex < 0 || FActiveIndex >= FTabs->Count() || !FTabs->Items(FActiveIndex)->Visible()) {
    const int32_t before = FActiveIndex;
    // If the last of three tabs was active and is deleted, index 2 no longer fits 0 .. 1 and
    // counts as none, so the search starts at tab 0.
    JumpToNextPage(true);
    // Another refresh ran inside the change.
    if (FActiveIndex != before) return;
  }
  // Reached when the index was valid, or when it could not be moved: every tab is hidden, or
  // OnTabChanging refused. Calculate must come before Realign, since AdjustClientRect takes the
  // children's area from the frame it sets.
  Calculate();
  Realign();
  Invalidate();
}

void TZRLCustomTabControl::BoundsChanged() {
  TZRLCustomControl::BoundsChanged();
  Calculate();
}

// The order matters. The tab area needs to know whether there are view items, the frame starts at
// the bottom of the tab area, and CalculateTabs picks offsets and fonts by the Active flag that
// UpdateTabStates sets.
void TZRLCustomTabControl::Calculate() {
  if (IsDestroying()) return;
  PopulateViewItems();
  FTabAreaRect = CalculateTabArea();
  const TRect client = ClientRect();
  FFrameRect = TRect(client.Left, FTabAreaRect.Bottom, client.Right, client.Bottom);
  UpdateTabStates();
  CalculateTabs(FTabAreaRect);
}

void TZRLCustomTabControl::PopulateViewItems() {
  // The old view items go here, and their flags with them. A pointer to a view item must not be
  // kept across anything that can refresh the control; keep the tab instead.
  FViewItems->Clear();
  for (int32_t i = 0; i < FTabs->Count(); ++i) {
    TZRLTab* tab = FTabs->Items(i);
    if (!tab->Visible()) continue;
    TOwned<TZRLTabViewItem> item = MakeOwned<TZRLTabViewItem>();
    item->Tab = tab;
    FViewItems->Add(std::move(item));
  }
}

TRect TZRLCustomTabControl::GetTabContentMargins() {
  const int32_t margin = GetScaleFactor()->Apply(FOptionsView->Style() == tsTab ? 4 : 6);
  return TRect(margin, margin, margin, margin);
}

TSize TZRLCustomTabControl::TextSizeIn(TZRLResourceFont* AFont, const UnicodeString& AText) {
  TOwned<TFont> font = MakeOwned<TFont>();
  font->Assign(AFont);
  TSize size;
  zrTextSize(font.get(), AText, 1, static_cast<int32_t>(AText.size()), size);
  return size;
}

// Taking the larger of both fonts keeps a tab's width and the height of the row the same when the
// active tab changes.
TSize TZRLCustomTabControl::MeasureText(const UnicodeString& AText) {
  const TSize normal = TextSizeIn(FStyle->HeaderFont(), AText);
  const TSize active = TextSizeIn(FStyle->HeaderFontActive(), AText);
  return TSize(std::max(normal.cx, active.cx), std::max(normal.cy, active.cy));
}

TRect TZRLCustomTabControl::CalculateTabArea() {
  const TRect client = ClientRect();
  // Without visible tabs the row has no height, and the frame fills the whole client area.
  if (FViewItems->Count() == 0) return TRect(client.Left, client.Top, client.Right, client.Top);
  const TRect margins = GetTabContentMargins();
  const int32_t extra = FOptionsView->Style() == tsHeader ? GetScaleFactor()->Apply(FOptionsView->TabIndent())
                                                          : GetScaleFactor()->Apply(kTabRaise);
  // The sample text has a tall letter and one with a descender, so the height does not depend on
  // the captions. At scale 1 with text 13 high, tabs need 13 + 4 + 4 + 2 = 23 and headers with an
  // indent of 3 need 13 + 6 + 6 + 3 = 28.
  const int32_t height = MeasureText(u"Wg").cy + margins.Top + margins.Bottom + extra;
  return TRect(client.Left, client.Top, client.Right, client.Top + height);
}

int32_t TZRLCustomTabControl::CalculateTabWidth(TZRLTabViewItem* AItem) {
  // A fixed width is the whole tab, margins included. Otherwise a caption 40 wide gives a tab of
  // 40 + 4 + 4 = 48 at scale 1.
  if (FOptionsView->TabWidth() > 0) return GetScaleFactor()->Apply(FOptionsView->TabWidth());
  const TRect margins = GetTabContentMargins();
  return MeasureText(AItem->Tab->Caption()).cx + margins.Left + margins.Right;
}

void TZRLCustomTabControl::CalculateTabOffsets(TZRLTabViewItem* AItem, TRect& AOffsets) {
  const int32_t raise = GetScaleFactor()->Apply(kTabRaise);
  // The gap plus one pixel, so the active tab covers the gaps beside it and the near edge of each
  // neighbour. With an indent of 3 it grows by 4 on both sides.
  const int32_t widen = GetScaleFactor()->Apply(FOptionsView->TabIndent()) + 1;
  if (AItem->Active)
    AOffsets = TRect(-widen, 0, -widen, -raise);
  else
    AOffsets = TRect(0, raise, 0, 0);
}

TRect TZRLCustomTabControl::CalculateTabTextMargins(TZRLTabViewItem*) { return GetTabContentMargins(); }

void TZRLCustomTabControl::UpdateTabStates() {
  for (int32_t i = 0; i < FViewItems->Count(); ++i) {
    TZRLTabViewItem* item = (*FViewItems)[i];
    // Index counts hidden tabs as well, as the active index does, while the position in the view
    // list does not. With tab 0 hidden, the first view item has index 1, so the two must not be
    // mixed up.
    item->Active = item->Tab->Index() == FActiveIndex;
    item->Hover = item->Tab == FHoverTab.get();
  }
}

void TZRLCustomTabControl::CalculateTabs(const TRect& AArea) {
  const int32_t count = FViewItems->Count();
  if (count == 0) return;
  const bool tabs = FOptionsView->Style() == tsTab;
  const int32_t indent = GetScaleFactor()->Apply(FOptionsView->TabIndent());
  // Room kept free at both ends of the row, equal to the widening of the active tab, so that the
  // first or last tab stays inside the area when it is active.
  const int32_t offset = tabs ? indent + 1 : 0;
  TOwned<TZRLAutoSizeCalculator> calculator = MakeOwned<TZRLAutoSizeCalculator>();
  calculator->SetAvailableSize(AArea.Width() - 2 * offset);
  for (int32_t i = 0; i < count; ++i) {
    if (tabs) {
      // The gap after a tab is part of its size: a tab itself never gets narrower than a pixel.
      const int32_t gap = i < count - 1 ? indent : 0;
      const int32_t size = CalculateTabWidth((*FViewItems)[i]) + gap;
      calculator->Add(size, 1 + gap, size, true);
    } else {
      // Headers ask for no width of their own: neither the caption nor TabWidth is consulted.
      calculator->Add(0, 1, 0, true);
    }
  }
  calculator->Calculate();
  int32_t x = AArea.Left + offset;
  for (int32_t i = 0; i < count; ++i) {
    TZRLTabViewItem* item = (*FViewItems)[i];
    // Three tabs 48 wide with an indent of 3 have sizes 51, 51 and 48. Starting at 4 they lie at 4
    // .. 52, 55 .. 103 and 106 .. 154. If the middle one is active it becomes 51 .. 107 and
    // overlaps each neighbour by a pixel.
    item->Bounds = TRect(x, AArea.Top, x + (*calculator)[i]->Size, AArea.Bottom);
    if (i < count - 1) item->Bounds.Right -= indent;
    // Computed before the offsets are applied, so widening the active tab does not push the
    // following tabs along.
    x = item->Bounds.Right + indent;
    if (tabs) {
      TRect offsets;
      CalculateTabOffsets(item, offsets);
      item->Bounds = Deflated(item->Bounds, offsets);
    } else {
      // Leaves the gap between the headers and the frame, for which CalculateTabArea added the
      // same indent to the height.
      item->Bounds.Bottom -= indent;
    }
    item->TextRect = TRect();
    item->TextTruncated = false;
    const UnicodeString& caption = item->Tab->Caption();
    // The empty text rectangle left behind tells DrawTabText that there is nothing to draw.
    if (caption.empty()) continue;
    // Measured in the font it will be drawn in, unlike the width of the tab, so that the caption
    // is centred exactly.
    const TSize text = TextSizeIn(item->Active ? FStyle->HeaderFontActive() : FStyle->HeaderFont(), caption);
    const TRect area = Deflated(item->Bounds, CalculateTabTextMargins(item));
    // Centres the text and then cuts it to the area. Text 60 wide in an area 40 wide starts 10
    // before the area and ends 10 after it; both ends are pulled in, the rectangle becomes the
    // full area and the caption counts as truncated.
    const int32_t left = area.Left + (area.Width() - text.cx) / 2;
    const int32_t top = area.Top + (area.Height() - text.cy) / 2;
    item->TextRect = TRect(std::max(left, area.Left), std::max(top, area.Top), std::min(left + text.cx, area.Right),
                           std::min(top + text.cy, area.Bottom));
    item->TextTruncated = area.Width() < text.cx;
  }
}

// The incoming rectangle is replaced, not narrowed, so Calculate must have set the frame. At scale
// 1 with a padding of 5, a frame of (0, 23, 400, 300) gives (6, 29, 394, 294).
void TZRLCustomTabControl::AdjustClientRect(TRect& ARect) {
  const TRect padding = Padding()->GetScaledMargins(GetScaleFactor());
  ARect = TRect(FFrameRect.Left + 1 + padding.Left, FFrameRect.Top + 1 + padding.Top,
                FFrameRect.Right - 1 - padding.Right, FFrameRect.Bottom - 1 - padding.Bottom);
}

// ---- Painting ----

void TZRLCustomTabControl::Paint() {
  TCanvas* canvas = Canvas();
  // The drawing below changes the canvas font and brush; the saved state comes back even if a step
  // raises. The frame is drawn before the tabs because the active tab has to cover part of its
  // edge.
  const int32_t saved = zrSaveDC(canvas);
  const TScopeExit restored([canvas, saved] { zrRestoreDC(canvas, saved); });
  DrawContentFrame(canvas);
  DrawTabs(canvas);
}

void TZRLCustomTabControl::DrawContentFrame(TCanvas* ACanvas) {
  if (FFrameRect.IsEmpty()) return;
  zrFillRect(ACanvas->Handle(), FFrameRect, FStyle->ColorContent()->AsColor());
  zrDrawDoubleFrame(ACanvas->Handle(), FFrameRect, FStyle->ColorBorder1()->AsColor(), FStyle->ColorBorder2()->AsColor());
}

void TZRLCustomTabControl::DrawTabs(TCanvas* ACanvas) {
  TZRLTabViewItem* active = nullptr;
  for (int32_t i = 0; i < FViewItems->Count(); ++i) {
    TZRLTabViewItem* item = (*FViewItems)[i];
    if (item->Active)
      active = item;
    else
      DrawTab(ACanvas, item);
  }
  // The active tab lies over its neighbours and the frame.
  if (active) DrawTab(ACanvas, active);
}

void TZRLCustomTabControl::DrawTab(TCanvas* ACanvas, TZRLTabViewItem* AItem) {
  FStyle->Draw(ACanvas, AItem->Bounds, AItem->Active, FOptionsView->Style());
  if (AItem->Active && Focused()) {
    const TRect offsets = FStyle->HeaderTexture()->ContentOffsets();
    ACanvas->Font()->Assign(FStyle->HeaderFontActive());
    zrDrawFocusRect(ACanvas, Deflated(AItem->Bounds, offsets));
  }
  DrawTabText(ACanvas, AItem);
}

void TZRLCustomTabControl::DrawTabText(TCanvas* ACanvas, TZRLTabViewItem* AItem) {
  // Covers an empty caption as well as a tab too narrow to leave any room between its margins.
  if (AItem->TextRect.IsEmpty()) return;
  ACanvas->Font()->Assign(AItem->Active ? FStyle->HeaderFontActive() : FStyle->HeaderFont());
  // With a clear brush the text is drawn without a background of its own, so the header texture
  // stays visible behind it.
  ACanvas->Brush()->SetStyle(bsClear);
  zrDrawAlignedText(ACanvas->Handle(), AItem->Tab->Caption(), AItem->TextRect, taLeftJustify, taAlignTop,
                    AItem->TextTruncated);
}

// ---- Input ----

TZRLTabViewItem* TZRLCustomTabControl::ItemAtPos(const TPoint& P) const {
  // The active tab lies on top, so it is asked first.
  for (int32_t i = 0; i < FViewItems->Count(); ++i)
    if ((*FViewItems)[i]->Active && (*FViewItems)[i]->Bounds.Contains(P)) return (*FViewItems)[i];
  // A point in a gap, or in the strip above a lowered inactive tab, belongs to no tab unless the
  // active one covers it.
  for (int32_t i = 0; i < FViewItems->Count(); ++i)
    if ((*FViewItems)[i]->Bounds.Contains(P)) return (*FViewItems)[i];
  return nullptr;
}

void TZRLCustomTabControl::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomTabControl> alive = this;
  TZRLCustomControl::MouseDown(AButton, AShift, X, Y);
  if (!alive || AButton != mbLeft) return;
  TZRLTabViewItem* item = ItemAtPos(TPoint(X, Y));
  if (!item) return;
  FIsUserAction = true;
  const TScopeExit ended([this, &alive] {
    if (alive) FIsUserAction = false;
  });
  // The index is read before the change starts, as the refresh inside it replaces the view items
  // and leaves this one dangling.
  SetActiveIndex(item->Tab->Index());
  // FocusFirstChild holds back during a user action, so the click takes the focus itself, also
  // when the clicked tab was already active.
  if (alive && CanFocus()) SetFocus();
}

void TZRLCustomTabControl::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomTabControl> alive = this;
  TZRLCustomControl::MouseMove(AShift, X, Y);
  if (!alive) return;
  TZRLTabViewItem* item = ItemAtPos(TPoint(X, Y));
  SetHoverTab(item ? item->Tab : nullptr);
}

void TZRLCustomTabControl::MouseLeave() {
  TZRLCustomControl::MouseLeave();
  SetHoverTab(nullptr);
}

void TZRLCustomTabControl::SetHoverTab(TZRLTab* ATab) {
  // Mouse moves within the same tab end here, without a repaint or a change to the hint.
  if (FHoverTab.get() == ATab) return;
  FHoverTab = ATab;
  // A hint on display belongs to the tab just left.
  if (Application()) Application()->CancelHint();
  TZRLTabViewItem* item = nullptr;
  // A cut caption is shown in full as the hint.
  SetHint(FViewItems->FindByTab(ATab, item) && item->TextTruncated ? ATab->Caption() : UnicodeString());
  // Hovering alters no rectangle, so the flags are updated in place and no new layout is needed.
  UpdateTabStates();
  Invalidate();
}

TControlCursor TZRLCustomTabControl::GetCursor(const TPoint& P) {
  if (TZRLTabViewItem* item = ItemAtPos(P); item && !item->Active) return crHandPoint;
  return TZRLCustomControl::GetCursor(P);
}

void TZRLCustomTabControl::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TZRLCustomControl::KeyDown(AKey, AShift);
  if (AKey != VK_LEFT && AKey != VK_RIGHT) return;
  const int32_t target = FActiveIndex + (AKey == VK_LEFT ? -1 : 1);
  // Zero marks the key as handled. It is cleared before the change, because a handler run by the
  // change may free the control.
  AKey = 0;
  SetActiveIndexByUser(target);
}

bool TZRLCustomTabControl::ChildKey(uint16_t AKey) {
  const TShiftState shift = GetShiftState();
  if (AKey == VK_TAB && shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
    // This is not marked as a user action, so FocusFirstChild moves the focus into the newly
    // active page, away from the control that now lies behind it.
    JumpToNextPage(!shift.Contains(ssShift));
    return true;
  }
  // Here the modifiers must be exactly Ctrl, while Ctrl+Tab also allows Shift, which turns the
  // direction round.
  if ((AKey == VK_NEXT || AKey == VK_PRIOR) && shift == TShiftState{ssCtrl}) {
    JumpToNextPage(AKey == VK_NEXT);
    return true;
  }
  return false;
}

bool TZRLCustomTabControl::DoMouseWheel(TShiftState AShift, int32_t AWheelDelta, TPoint AMousePos) {
  const TZRLWeak<TZRLCustomTabControl> alive = this;
  if (TZRLCustomControl::DoMouseWheel(AShift, AWheelDelta, AMousePos) || !alive) return true;
  // The wheel changes tabs only over the tab row; over the content it is reported as not handled.
  // The position arrives in screen coordinates, and converting it takes a window handle.
  if (!HandleAllocated() || !FTabAreaRect.Contains(ScreenToClient(AMousePos))) return false;
  // Down is the next tab.
  SetActiveIndexByUser(FActiveIndex + (AWheelDelta < 0 ? 1 : -1));
  return true;
}

void TZRLCustomTabControl::FocusChanged() {
  TZRLCustomControl::FocusChanged();
  // The focus rectangle on the active tab is drawn only while the control has the focus, so
  // gaining or losing it needs a repaint.
  Invalidate();
}

void TZRLCustomTabControl::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    // Without this answer the dialog keyboard handling would use the arrow keys to move between
    // controls, and KeyDown would not see them.
    case WM_GETDLGCODE: AMessage.Result = DLGC_WANTARROWS; return;
    case CM_CHILDKEY:
      if (ChildKey(static_cast<uint16_t>(AMessage.WParam))) {
        AMessage.Result = 1;
        return;
      }
      break;
    default: break;
  }
  TZRLCustomControl::WndProc(AMessage);
}

// ==== TZRLPageControlPage ====

void TZRLPageControlPage::PublishProperties(TClassPublisher<TZRLPageControlPage>& P) {
  using C = TZRLPageControlPage;
  P.Property(u"Caption", &C::Caption, &C::SetCaption);
  P.Property(u"Padding", &C::Padding, &C::SetPadding).Stored(&C::IsPaddingStored);
  // Not stored, because the order of the pages in the stream already gives it: each page read adds
  // its tab at the end.
  P.Property(u"PageIndex", &C::PageIndex, &C::SetPageIndex).Stored(false);
  P.Property(u"PageVisible", &C::PageVisible, &C::SetPageVisible).Default(true);
}

TZRLPageControlPage::TZRLPageControlPage(TComponent* AOwner) : TZRLCustomControl(AOwner) {
  SetControlStyle(ControlStyle() + csAcceptsControls);
}

TZRLPageControlPage::~TZRLPageControlPage() = default;

void TZRLPageControlPage::BeforeDestruction() {
  TReleaseErrors errors;
  // Its tab goes with it; the page control may be going already, and its tabs with it.
  errors.Run([this] {
    if (TZRLTab* tab = FTab.get()) {
      // Cleared first, since freeing the tab refreshes the page control: UpdatePages then finds
      // this page without a tab and hides it.
      FTab = nullptr;
      Free(tab);
    }
  });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLPageControl* TZRLPageControlPage::PageControl() const { return Cast<TZRLPageControl>(Parent()); }

void TZRLPageControlPage::SetPageControl(TZRLPageControl* AValue) { SetParent(AValue); }

int32_t TZRLPageControlPage::PageIndex() const { return FTab ? FTab->Index() : -1; }

void TZRLPageControlPage::SetPageIndex(int32_t AValue) {
  if (FTab) FTab->SetIndex(AValue);
}

bool TZRLPageControlPage::Active() const {
  TZRLPageControl* control = PageControl();
  return control && control->ActivePage() == this;
}

void TZRLPageControlPage::SetPageVisible(bool AValue) {
  if (FPageVisible == AValue) return;
  FPageVisible = AValue;
  UpdateTab();
}

// Data flows from the page to the tab, not back. A page without a parent has no tab, and SetParent
// calls this again once there is one.
void TZRLPageControlPage::UpdateTab() {
  if (!FTab) return;
  FTab->SetCaption(Caption());
  FTab->SetVisible(FPageVisible);
}

void TZRLPageControlPage::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  if (AParent && !Is<TZRLPageControl>(AParent))
    throw Exception(Format(u"%s should be placed on %s",
                           {ClassName(), TZRLPageControl::StaticClass()->ClassName()}));
  // The parent has been checked by now, so a refused parent leaves the page and its tab untouched.
  // The old tab goes before the move, while the page is still on its old page control.
  if (TZRLTab* tab = FTab.get()) {
    FTab = nullptr;
    Free(tab);
  }
  TZRLCustomControl::SetParent(AParent);
  if (auto* control = PageControl()) {
    FTab = control->Tabs()->Add(UnicodeString(), this);
    UpdateTab();
    // Add refreshes before FTab is assigned, so that pass sees a page without a tab and hides it.
    // UpdateTab refreshes only if the caption or visibility differs from a new tab's, so this last
    // pass is needed to show the page.
    control->FullRefresh();
  }
}

void TZRLPageControlPage::WndProc(TMessage& AMessage) {
  TZRLCustomControl::WndProc(AMessage);
  if (AMessage.Msg == CM_TEXTCHANGED) UpdateTab();
}

void TZRLPageControlPage::DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) {
  if (TZRLPageControl* control = PageControl()) {
    zrFillRect(ACanvas->Handle(), R, control->Style()->ColorContent()->AsColor());
    return;
  }
  TZRLCustomControl::DrawOpaqueBackground(ACanvas, R);
}

// ==== TZRLPageControl ====

TZRLPageControlPage* TZRLPageControl::Pages(int32_t AIndex) const {
  // The cast is unchecked: it counts on SetParent having stored the page in its tab. The index
  // must be within 0 .. PageCount() - 1.
  return static_cast<TZRLPageControlPage*>(Tabs()->Items(AIndex)->Data());
}

TZRLPageControlPage* TZRLPageControl::ActivePage() const {
  const int32_t index = ActiveIndex();
  // After a deletion the active index can lie beyond the tabs until the next refresh corrects it,
  // hence the upper test.
  return index >= 0 && index < PageCount() ? Pages(index) : nullptr;
}

void TZRLPageControl::SetActivePage(TZRLPageControlPage* AValue) {
  // A page that sits on another page control is treated like nil. The refresh after the change
  // then goes on from -1 to the first visible tab, if there is one.
  SetActiveIndex(AValue && AValue->PageControl() == this ? AValue->PageIndex() : -1);
}

TZRLPageControlPage* TZRLPageControl::AddPage(const UnicodeString& ACaption) {
  TComponent* owner = Owner() ? Owner() : this;
  TOwned<TZRLPageControlPage> made = MakeOwned<TZRLPageControlPage>(owner);
  UnicodeString name;
  zrMakeUniqueComponentName(made.get(), u"TZRL", u"", name);
  made->SetName(name);
  // Set before the parent, so that the new tab gets its caption in SetParent. Until release the
  // page is held here and is freed if a step raises.
  made->SetCaption(ACaption);
  made->SetParent(this);
  return made.release();
}

void TZRLPageControl::ValidateChild(TControl* AControl) {
  TZRLCustomTabControl::ValidateChild(AControl);
  if (!Is<TZRLPageControlPage>(AControl))
    throw Exception(Format(u"Only %s can be placed on %s", {TZRLPageControlPage::StaticClass()->ClassName(), ClassName()}));
}

// Pages behind the active one stay visible as controls, so they are left out here to keep Tab from
// reaching controls the user cannot see.
void TZRLPageControl::GetTabOrderList(std::vector<TWinControl*>& AList) const {
  if (TZRLPageControlPage* page = ActivePage()) {
    AList.push_back(page);
    page->GetTabOrderList(AList);
  }
}

void TZRLPageControl::UpdatePages() {
  if (IsDesigning() || IsDestroying()) return;
  TZRLPageControlPage* active = ActivePage();
  // Showing or hiding sends messages whose handlers may free pages: the walk passes over a page
  // that went before its turn.
  WalkControls([](TControl* AChild) {
    if (auto* page = Cast<TZRLPageControlPage>(AChild)) page->SetVisible(page->Tab() && page->Tab()->Visible());
  });
  // If a handler switched to another page during the walk, that change has already brought its own
  // page to the front, and this one must not cover it.
  if (ActivePage() == active && active) active->BringToFront();
}

void TZRLPageControl::AlignControls(TControl* AControl, TRect& ARect) {
  TZRLCustomTabControl::AlignControls(AControl, ARect);
  TRect area = ClientRect();
  AdjustClientRect(area);
  // Each page gets the full content area whatever its alignment, so that the front page covers the
  // others completely.
  WalkControls([&area](TControl* AChild) { AChild->SetBoundsRect(area); });
}

void TZRLPageControl::DoFullRefresh() {
  TZRLCustomTabControl::DoFullRefresh();
  UpdatePages();
}

void TZRLPageControl::DoTabChanged() {
  // The new page is in front before its first control takes the focus.
  const TZRLWeak<TZRLPageControl> alive = this;
  UpdatePages();
  if (alive) TZRLCustomTabControl::DoTabChanged();
}

void TZRLPageControl::GetChildren(const std::function<void(TComponent* AChild)>& AProc) {
  // The tabs give the order, not the list of child controls, which BringToFront rearranges
  // whenever another page becomes active.
  for (int32_t i = 0; i < PageCount(); ++i) AProc(Pages(i));
}

TComponent* TZRLPageControl::CreateStreamedChild(TClass AClass) {
  if (!AClass->InheritsFrom(TZRLPageControlPage::StaticClass()))
    throw Exception(Format(u"Only %s can be placed on %s", {TZRLPageControlPage::StaticClass()->ClassName(), ClassName()}));
  TOwned<TZRLPageControlPage> made(CreateObject<TZRLPageControlPage>(AClass, Owner() ? Owner() : this));
  // Gives the page its tab at the end of the row, so reading the pages in turn restores their
  // order.
  made->SetParent(this);
  return made.release();
}

void TZRLPageControl::ResourceChanged() {
  TZRLCustomTabControl::ResourceChanged();
  // The page paints its background in this control's content colour, so it has to follow a change
  // of resources too.
  if (TZRLPageControlPage* page = ActivePage()) page->Invalidate();
}

// ==== UI insight ====

void TZRLUIInsightAdapterPageControl::GetChildren(TObject* AObject, TZRLUIInsightSearchQueueBuilder* ABuilder) const {
  auto* control = Cast<TZRLPageControl>(AObject);
  if (!control) {
    TZRLUIInsightAdapterWinControl::GetChildren(AObject, ABuilder);
    return;
  }
  for (int32_t i = 0; i < control->PageCount(); ++i)
    if (TZRLPageControlPage* page = control->Pages(i); page->PageVisible()) ABuilder->Add(page);
}

bool TZRLUIInsightAdapterPageControlPage::MakeVisible(TObject* AObject) const {
  auto* page = Cast<TZRLPageControlPage>(AObject);
  if (!page || !page->PageControl()) return false;
  page->PageControl()->SetActivePage(page);
  // The request can fail: OnTabChanging may refuse it, and a page whose tab is hidden is replaced
  // by the next visible one. The result is therefore read back, not assumed.
  return page->Active();
}
