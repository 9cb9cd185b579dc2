/*
 * Lays out, draws, hit-tests and stores containers that show one child page at a time, together
 * with the scroll views, the navigator root and the link between tab buttons and a pager. Page
 * indexes and row counts are clamped against the number of child controls, so pages have to be
 * loaded before the numbers that refer to them. A change of the shown page is stored first and
 * then announced through NotifyInteract, which is how TKVXInteractWithPager learns that it must
 * refresh its buttons. The pager and the main view both read pages through LoadPage, whose
 * per-thread list of names stops files that contain themselves. The navigator keeps its two
 * settings in the skin's variables rather than in fields, so views of the same skin share them.
 */
#include "ThemeEditor/KVX.Skin.PageViews.h"

#include <algorithm>
#include <string>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/System/StringUtils.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Base/ZRL.Geometry.h"

namespace {

// The names of the page files being read, outermost first, so that a page file naming itself
// (directly or through its own pages) stops with an error instead of reading forever.
std::vector<UnicodeString>& PagesBeingLoaded() {
  // Each thread has its own list, so a load on one thread is not mistaken for nesting on another.
  // It is shared by all pagers of that thread, which is what lets a pager inside a page see the
  // names above it.
  thread_local std::vector<UnicodeString> names;
  return names;
}

constexpr std::u16string_view kDragSortAreaSize = u"navigator.dragSortAreaSize";
constexpr std::u16string_view kAddButtonFirst = u"navigator.playlist.addButtonFirst";
// Used both as the getter's fallback and as the published default; the two must agree, or a skin
// without the variable would appear to hold a changed value.
constexpr int32_t kDefaultDragSortAreaSize = 36;
}  // namespace

// ---- TKVXSkinnedPaginatedContainer ----------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedPaginatedContainer)

void TKVXSkinnedPaginatedContainer::PublishProperties(TClassPublisher<TKVXSkinnedPaginatedContainer>& P) {
  using C = TKVXSkinnedPaginatedContainer;
  // Not stored, because the shown page is passing state; DefaultPageIndex is the value that is
  // kept.
  P.Property(u"ActivePageIndex", &C::ActivePageIndex, &C::SetActivePageIndex).Stored(false);
  P.Property(u"DefaultPageIndex", &C::DefaultPageIndex, &C::SetDefaultPageIndex).Default(0);
  // Declared 0, which the value never takes: the rows are always written.
  P.Property(u"RowCount", &C::RowCount, &C::SetRowCount).Default(0);
}

void TKVXSkinnedPaginatedContainer::CalculateChildren() {
  // Hidden pages are laid out as well, so a page already has its rectangle when the index turns to
  // it.
  for (int32_t i = 0; i < ControlCount(); ++i) GetControl(i)->Calculate(Bounds());
}

void TKVXSkinnedPaginatedContainer::DrawChildren(TGpGraphics* ACanvas) {
  // The index is -1 while there are no pages, so the range has to be checked before the child is
  // fetched.
  if (FActivePageIndex >= 0 && FActivePageIndex < ControlCount()) GetControl(FActivePageIndex)->Draw(ACanvas);
}

void TKVXSkinnedPaginatedContainer::DrawCore(TGpGraphics* ACanvas) {
  TKVXDrawable* skin = Skin();
  if (skin == nullptr) return;
  const TSize skinSize = skin->MeasureSize();
  const TRect bounds = Bounds();
  // A picture without a width or height has no proportions to fit, so it simply fills the view and
  // does not move with the page.
  if (skinSize.cx == 0 || skinSize.cy == 0) {
    skin->Draw(ACanvas, bounds);
    return;
  }
  const int32_t W = bounds.Width();
  const int32_t H = bounds.Height();
  const int32_t pages = PageCount();
  // Each further page adds a tenth of the view's width and each further row a tenth of its height.
  // With W = 400, H = 800, four pages and one row the area is 400 + 3 * 40 = 520 by 800.
  const TSize area(W + (pages - 1) * (W / 10), H + (H / 10) * (FRowCount - 1));
  const TSize fitted = zrFitSize(area, skinSize.cx, skinSize.cy, 4);
  // The surplus width is spread over the steps between pages. If the fitted width is 520 for a 400
  // wide view with four pages in one row, page 2 shifts by 2 * 120 / 3 = 80 and page 3 by 120,
  // which brings the right edges together. Multiplying before dividing keeps the rounding small,
  // and the test for two pages avoids a division by zero.
  const int32_t c = pages >= 2 ? FActivePageIndex * (fitted.cx - W) / (pages - 1) : 0;
  const int32_t d = FRowCount >= 2 ? FActivePageIndex * (fitted.cy - H) / (FRowCount - 1) : 0;
  // Page 0 shows the picture's top left corner at the view's; later pages move it left and up.
  const TRect target(bounds.Left - c, bounds.Top - d, bounds.Left - c + fitted.cx, bounds.Top - d + fitted.cy);
  skin->Draw(ACanvas, target);
}

TKVXBaseControl* TKVXSkinnedPaginatedContainer::HitTest(const TPoint& P) {
  if (!Bounds().Contains(P)) return nullptr;
  if (FActivePageIndex < 0 || FActivePageIndex >= ControlCount()) return this;
  if (TKVXBaseControl* hit = GetControl(FActivePageIndex)->HitTest(P)) return hit;
  // A point on the page that hits nothing there still belongs to the container.
  return this;
}

void TKVXSkinnedPaginatedContainer::Load(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  // The inherited load has to come first: the setters below clamp to ControlCount, so with no
  // pages present yet a row count of 2 would become 1 and a default page of 1 would become -1.
  inherited::Load(AFiler, ANode);
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  SetRowCount(attributes->GetValueAsInteger("row_count", 1));
  SetDefaultPageIndex(attributes->GetValueAsInteger("default_page_index", 0));
}

void TKVXSkinnedPaginatedContainer::Save(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::Save(AFiler, ANode);
  TZRLXMLAttributes* attributes = ANode->Attributes();
  attributes->SetValueAsInteger("row_count", FRowCount);
  // Left out for 0, which Load assumes when the attribute is missing, and for the -1 of a
  // container without pages.
  if (FDefaultPageIndex > 0) attributes->SetValueAsInteger("default_page_index", FDefaultPageIndex);
}

int32_t TKVXSkinnedPaginatedContainer::PageCount() const noexcept {
  // The division drops an incomplete remainder: five controls in two rows give 2. The outer limit
  // makes an empty container count as one page, so DrawCore never works with a negative number of
  // steps.
  return std::max(ControlCount() / std::max(FRowCount, 1), 1);
}

void TKVXSkinnedPaginatedContainer::SetActivePageIndex(int32_t AValue) {
  // The upper limit is applied last on purpose: without pages it is -1, and that must win over the
  // lower limit of 0.
  AValue = std::min(std::max(AValue, 0), ControlCount() - 1);
  if (AValue == FActivePageIndex) return;
  // Stored before the notification, since the listener reads ActivePageIndex to decide which
  // button is lit.
  FActivePageIndex = AValue;
  NotifyInteract();
  Changed(vcState);
}

void TKVXSkinnedPaginatedContainer::SetDefaultPageIndex(int32_t AValue) {
  AValue = std::min(std::max(AValue, 0), ControlCount() - 1);
  // An unchanged default returns here and leaves the shown page alone, even if the user has turned
  // to another one.
  if (AValue == FDefaultPageIndex) return;
  FDefaultPageIndex = AValue;
  SetActivePageIndex(AValue);
}

void TKVXSkinnedPaginatedContainer::SetRowCount(int32_t AValue) {
  // Here the lower limit is applied last, the reverse of the page indexes, so that an empty
  // container still has one row.
  AValue = std::max(std::min(AValue, ControlCount()), 1);
  if (AValue == FRowCount) return;
  FRowCount = AValue;
  Changed(vcState);
}

void TKVXSkinnedPaginatedContainer::Limit(int32_t AControlCount) {
  // Works on the count passed in and sets the field directly, because SetActivePageIndex would
  // clamp to a ControlCount that does not yet include a page being inserted. When the first page
  // arrives at index -1, a count of 1 gives 0 and that page is shown. When the last of three pages
  // is removed while shown, a count of 2 moves the index from 2 to 1.
  const int32_t active = std::min(std::max(FActivePageIndex, 0), AControlCount - 1);
  FRowCount = std::max(std::min(FRowCount, AControlCount), 1);
  if (active == FActivePageIndex) return;
  FActivePageIndex = active;
  NotifyInteract();
  Changed(vcState);
}

void TKVXSkinnedPaginatedContainer::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  auto* page = Cast<TKVXBaseControl>(AComponent);
  // Components owned elsewhere do not affect the pages, and during destruction the listeners must
  // not be told of a new page for every one that goes.
  if (page == nullptr || page->Owner() != this || IsDestroying()) return;
  // A page joins the order after its owner hears of it, and leaves it before.
  int32_t count = ControlCount();
  // A negative ZOrder marks a page not yet in the order; one that already has its place is
  // included in ControlCount and must not be counted twice.
  if (AOperation == opInsert && page->ZOrder() < 0) ++count;
  Limit(count);
}

void TKVXSkinnedPaginatedContainer::ValidateInsert(TComponent* AComponent) {
  if (!Is<TKVXSkinnedContainer>(AComponent))
    throw EArgumentException(Format(u"Only %s can be placed here", {TKVXSkinnedContainer::StaticClass()->ClassName()}));
  inherited::ValidateInsert(AComponent);
}

// ---- TKVXSkinnedPager -----------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedPager)

void TKVXSkinnedPager::LoadChildren(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  // The numbering must be without gaps: with "view0", "view1" and "view3" two pages are read and
  // the last name is ignored.
  for (int32_t i = 0; attributes->Contains(Numbered("view", i)); ++i)
    LoadPage(AFiler, attributes->GetValue(Numbered("view", i)));
}

void TKVXSkinnedPager::SaveChildren(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TKVXBaseControl* page = GetControl(i);
    // Numbered afresh from the current order, so removed or moved pages leave no gap at which
    // LoadChildren would stop.
    ANode->Attributes()->SetValue(Numbered("view", i), page->Name());
    SaveViewToSchema(AFiler, page->Name(), page);
  }
}

void TKVXSkinnedPager::ValidateInsert(TComponent* AComponent) {
  // The inherited check comes first, so anything but a container is refused with its own message
  // before the cast below. The name is tested at insertion, so a page must be named before it is
  // given its owner.
  inherited::ValidateInsert(AComponent);
  if (As<TKVXBaseControl>(AComponent)->Name().empty())
    throw EArgumentException(u"Custom containers cannot be placed here.");
}

TKVXBaseControl* TKVXSkinnedPager::LoadPage(TKVXSkinFiler* AFiler, const UnicodeString& AViewName) {
  std::vector<UnicodeString>& loading = PagesBeingLoaded();
  // Only names still being loaded are in the list, compared without regard to case. If "a" has
  // page "b" and "b" has page "A", the second "a" raises; two neighbouring pages naming the same
  // file pass this check, since the first is removed before the second begins.
  for (const UnicodeString& name : loading)
    if (name.size() == AViewName.size() && AnsiSameText(name, AViewName))
      throw EReadError(Format(u"The view schema \"%s\" holds itself as a page", {AViewName}));
  loading.push_back(AViewName);
  // Removes the name on an exception too; otherwise a failed read would leave it behind and later
  // loads of that view on this thread would be refused.
  const TScopeExit pop([&loading] { loading.pop_back(); });
  TKVXViewLayout layout = AFiler->ViewLayout();
  return LoadViewFromSchema(AFiler, AViewName, Controller(), this, layout);
}

// ---- TKVXMainView ---------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXMainView)

void TKVXMainView::Load(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) { LoadProperties(AFiler, ANode); }

void TKVXMainView::Save(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) { SaveProperties(AFiler, ANode); }

void TKVXMainView::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    UnicodeString name;
    // A page without a name has no file to read.
    if (!ANode->Nodes(i)->Attributes()->GetValue("name", name)) continue;
    // The file is read under the name given in the element, and the page is renamed only
    // afterwards, so the next save writes it under the newer name.
    TKVXBaseControl* page = LoadPage(AFiler, name);
    // The main playlist's older name.
    if (page->Name() == u"common_playlist") page->SetName(u"main_playlist");
  }
}

void TKVXMainView::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TKVXBaseControl* page = GetControl(i);
    // Added before the name is tested, so an unnamed page leaves an empty element, which
    // LoadProperties passes over.
    TZRLXMLNode* element = ANode->Add("view");
    if (page->Name().empty()) continue;
    element->Attributes()->SetValue("name", page->Name());
    SaveViewToSchema(AFiler, page->Name(), page);
  }
}

// ---- Scroll views ---------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedCustomScrollView)
ZRL_IMPLEMENT_CLASS(TKVXSkinnedScrollView)
ZRL_IMPLEMENT_CLASS(TKVXSkinnedHorizontalScrollView)

void TKVXSkinnedCustomScrollView::PublishProperties(TClassPublisher<TKVXSkinnedCustomScrollView>& P) {
  P.Property(u"AccentColor", &TKVXSkinnedCustomScrollView::AccentColor, &TKVXSkinnedCustomScrollView::SetAccentColor);
}

TKVXSkinnedCustomScrollView::TKVXSkinnedCustomScrollView(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TKVXSkinnedContainer(ASkinPackage, AController),
      FAccentColor(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedCustomScrollView::HandleChange>(this))) {}

void TKVXSkinnedCustomScrollView::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  // When the filer does not handle colours the present colour stays as it is instead of being
  // reset.
  if (HasOption(AFiler, TKVXStoringOption::Colors)) FAccentColor->Load(ANode, "accent_color");
}

void TKVXSkinnedCustomScrollView::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  if (HasOption(AFiler, TKVXStoringOption::Colors)) FAccentColor->Save(ANode, "accent_color", true);
}

// ---- TKVXNavigatorGlyphs --------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXNavigatorGlyphs)

void TKVXNavigatorGlyphs::PublishProperties(TClassPublisher<TKVXNavigatorGlyphs>& P) {
  using G = TKVXNavigatorGlyphs;
  // The published names are tied to glyphs by the enum's values, which also index the table in
  // GlyphName; a new glyph needs the same position in both.
  P.Indexed(u"Home", Home, &G::GetGlyph);
  P.Indexed(u"DSPManager", DSPManager, &G::GetGlyph);
  P.Indexed(u"Bookmarks", Bookmarks, &G::GetGlyph);
  P.Indexed(u"Queue", Queue, &G::GetGlyph);
  P.Indexed(u"Settings", Settings, &G::GetGlyph);
  P.Indexed(u"Playlist", Playlist, &G::GetGlyph);
  P.Indexed(u"Favorites", Favorites, &G::GetGlyph);
}

std::u16string_view TKVXNavigatorGlyphs::GlyphName(int32_t AIndex) noexcept {
  static constexpr std::u16string_view kNames[] = {u"glyph.home",     u"glyph.dspManager", u"glyph.bookmarks",
                                                   u"glyph.queue",    u"glyph.settings",   u"glyph.playlist",
                                                   u"glyph.favorites"};
  // An index outside the table gives an empty name, which GetGlyph turns into nil.
  return AIndex >= 0 && AIndex < static_cast<int32_t>(std::size(kNames)) ? kNames[AIndex] : std::u16string_view();
}

TKVXTexture* TKVXNavigatorGlyphs::GetGlyph(int32_t AIndex) const {
  const std::u16string_view name = GlyphName(AIndex);
  if (FSkin == nullptr || name.empty()) return nullptr;
  // Asking can create the glyph in the skin, so even reading a published property may have that
  // effect.
  return FSkin->Glyphs()->GetOrCreate(name);
}

// ---- TKVXNavigatorView ----------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXNavigatorView)

void TKVXNavigatorView::PublishProperties(TClassPublisher<TKVXNavigatorView>& P) {
  using N = TKVXNavigatorView;
  P.Property(u"DragSortAreaSize", &N::DragSortAreaSize, &N::SetDragSortAreaSize).Default(kDefaultDragSortAreaSize);
  P.Property(u"Glyphs", &N::Glyphs);
  P.Property(u"ShowAddButtonAtTopOfList", &N::ShowAddButtonAtTopOfList, &N::SetShowAddButtonAtTopOfList).Default(false);
}

TKVXNavigatorView::TKVXNavigatorView(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TKVXSkinnedContainer(ASkinPackage, AController),
      FDragSortAreaPen(MakeOwned<TGpPen>(TAlphaColor{0xFFFF0000u}, 1.0f, dsDot)),
      FGlyphs(MakeOwned<TKVXNavigatorGlyphs>(ASkinPackage)) {}

void TKVXNavigatorView::DrawCore(TGpGraphics* ACanvas) {
  inherited::DrawCore(ACanvas);
  const TRect bounds = Bounds();
  // Measured from the view's own left edge: with Left at 10 and the default of 36 the line stands
  // at x = 46. It is not limited to the view's width.
  const auto x = static_cast<float>(bounds.Left + DragSortAreaSize());
  ACanvas->DrawLine(*FDragSortAreaPen, TPointF{x, static_cast<float>(bounds.Top)},
                    TPointF{x, static_cast<float>(bounds.Bottom)});
}

int32_t TKVXNavigatorView::DragSortAreaSize() const {
  if (SkinPackage() == nullptr) return kDefaultDragSortAreaSize;
  return SkinPackage()->Variables()->Get(kDragSortAreaSize, kDefaultDragSortAreaSize);
}

void TKVXNavigatorView::SetDragSortAreaSize(int32_t AValue) {
  // Without a skin there is nowhere to keep the value, so it is dropped and the getter goes on
  // returning the default.
  if (SkinPackage() != nullptr)
    SkinPackage()->Variables()->AddOrSetValue(UnicodeString(kDragSortAreaSize), std::max(AValue, 0));
}

bool TKVXNavigatorView::ShowAddButtonAtTopOfList() const {
  // A stored number other than 0 counts as true, while the setter writes just 0 or 1.
  return SkinPackage() != nullptr && SkinPackage()->Variables()->Get(kAddButtonFirst, 0) != 0;
}

void TKVXNavigatorView::SetShowAddButtonAtTopOfList(bool AValue) {
  if (SkinPackage() != nullptr)
    SkinPackage()->Variables()->AddOrSetValue(UnicodeString(kAddButtonFirst), AValue ? 1 : 0);
}

// ---- TKVXInteractWithPager ------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXInteractWithPager, IKVXInteractEvent)

TKVXInteractWithPager::TKVXInteractWithPager(TKVXSkinnedPager* APager, TNotifyEvent AHandler)
    : FHandler(std::move(AHandler)), FPager(APager) {
  // The pager takes a counted reference to this object, which points back weakly; a counted
  // reference in both directions would keep the two alive for good.
  if (APager != nullptr) APager->SetOnInteract(IRef<IKVXInteractEvent>(this));
}

void TKVXInteractWithPager::AddButton(TKVXSkinnedButton* AView, const UnicodeString& ACaption) {
  if (AView != nullptr) {
    AView->SetOnInteract(IRef<IKVXInteractEvent>(this));
    AView->SetDemoText(ACaption, false);
  }
  // The position in this list is the page index, so buttons must be added in page order. A nil
  // view is added as well: after a button, a nil and another button, the last one opens page 2.
  FButtons.emplace_back(AView);
  // Gives the new button its state at once; the handler is therefore called for each button added,
  // not just for page changes.
  Update();
}

void TKVXInteractWithPager::Interact(TKVXBaseControl* ASender) {
  // Switching the page below makes the pager call back into this method; the flag ends that inner
  // call, so one click leads to one Update.
  if (FInProgress) return;
  {
    FInProgress = true;
    const TScopeExit done([this] { FInProgress = false; });
    if (FPager) {
      // The nil test keeps a deleted button from matching a nil sender. When the pager itself is
      // the sender no button matches, and only the update below is left to do.
      for (size_t i = 0; i < FButtons.size(); ++i)
        if (FButtons[i].get() != nullptr && FButtons[i].get() == ASender)
          FPager->SetActivePageIndex(static_cast<int32_t>(i));
    }
  }
  // Runs after the flag is cleared, and also when the page stayed the same, so the buttons' states
  // are set again from the pager after every click.
  Update();
}

void TKVXInteractWithPager::Update() {
  {
    // The states set here must not switch pages again.
    const bool outer = FInProgress;
    // The earlier value is put back rather than false, so an update inside a guarded call does not
    // lift that call's guard.
    FInProgress = true;
    const TScopeExit done([this, outer] { FInProgress = outer; });
    // With the pager gone the page is -1, which matches no button, so they all go to state 0.
    const int32_t page = FPager ? FPager->ActivePageIndex() : -1;
    for (size_t i = 0; i < FButtons.size(); ++i)
      if (TKVXSkinnedButton* button = FButtons[i].get()) button->SetStateIndex(static_cast<int32_t>(i) == page ? 1 : 0);
  }
  // Called once the flag is restored, so a page change made by the handler is followed by a nested
  // update and another call of the handler. The sender is nil if the pager has been deleted.
  if (FHandler.Assigned()) FHandler(FPager.get());
}
