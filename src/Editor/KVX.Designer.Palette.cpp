/*
 * Supplies the strip of buttons from which a designer picks a kind of view, and the entry objects
 * that know how to build each kind. Each entry is a shared constant object; the bar wraps it in a
 * button item that borrows the entry and owns its glyph. Layout writes rectangles into the items,
 * and painting and hit testing both read them, so they must be recalculated after the bounds or
 * the list change. Mouse input moves the hot item and, on release, sets the selection or opens the
 * menu, which leads to the same selection. A null selection means the cursor button is chosen.
 * Running fades refer to items, so they are ended before the items are freed.
 */
#include "Editor/KVX.Designer.Palette.h"

#include "Platform/Classes/Resources.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Variant.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controls.Equalizer.h"
#include "ThemeEditor/KVX.Skin.Controls.Images.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.Placement.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/UI/ZRL.UI.Menus.h"

ZRL_IMPLEMENT_CLASS(TKVXComponentBarItem, IZRLAnimateControl)
ZRL_IMPLEMENT_CLASS(TKVXComponentBar)

namespace {

constexpr TAlphaColor ARGB(uint32_t AValue) { return static_cast<TAlphaColor>(AValue); }

// The colours a new view starts with.
constexpr TAlphaColor kSkinNormal = ARGB(0xFF343434);
constexpr TAlphaColor kSkinPressed = ARGB(0xFF2886DC);
constexpr TAlphaColor kTextColor = ARGB(0xFFF0F0F0);
constexpr int32_t kTextSize = 24;
// The size before an entry's own setup runs; the slider and equalizer entries replace it.
constexpr TSize kNewControlSize{80, 80};

// The view class's name without the prefix every view class carries ("TKVX").
constexpr size_t kViewClassPrefixLength = 4;

void LoadPicture(TZRLSkinImage* AImage, std::u16string_view AName) {
  AImage->LoadFromResource(HInstance(), AName, RT_RCDATA);
}

void SetSize(TKVXBaseControl* AControl, TSize ASize) { AControl->PlaceInfo()->Size()->SetValue(ASize); }

// A fixed colour: the ARGB bits.
void SetColor(TKVXSkinColor* AColor, TAlphaColor AValue) { AColor->SetValue(Variant(static_cast<uint32_t>(AValue))); }

}  // namespace

// ==== Palette entries ====

void TKVXComponentInfo::AssignGlyph(TZRLSkinImage* AGlyph) const { LoadPicture(AGlyph, GetGlyphResourceName()); }

// The order matters: the default size goes in before InitializeControl so that an entry can
// override it, while anchors and margins come after, so the placement here wins over anything the
// entry set. With left and top anchors the position is carried by the margins: APosition (15, 30)
// gives a left margin of 15 and a top margin of 30.
TKVXBaseControl* TKVXComponentInfo::CreateControl(TKVXBaseControl* AParent, const TPoint& APosition) const {
  TKVXBaseControl* control = TKVXBaseControl::Create(GetControlClass(), AParent, u"");
  control->SetParent(AParent);
  SetSize(control, kNewControlSize);
  InitializeControl(control);
  TKVXPlaceInfo* place = control->PlaceInfo();
  place->SetAnchors({akLeft, akTop});
  place->Margins()->SetValue(TRect(APosition.X, APosition.Y, 0, 0));
  return control;
}

const UnicodeString& TKVXComponentInfo::GetHint() const { return *GetControlClass()->NameText; }

UnicodeString TKVXComponentInfoBaseControl::GetGlyphResourceName() const {
  const UnicodeString& name = GetHint();
  // The min keeps substr's start inside the string, since a start past the end would throw. A name
  // of four characters or fewer leaves just "GLYPH_".
  return u"GLYPH_" + UpperCase(name.substr(std::min(name.size(), kViewClassPrefixLength)));
}

// One constant object per entry answers the entry's class operations.
#define KVX_COMPONENT_INFO(TEntry, TView)                      \
  TKVXComponentInfoClass TEntry::Class() noexcept {            \
    static const TEntry entry;                                 \
    return &entry;                                             \
  }                                                            \
  TKVXBaseControlClass TEntry::GetControlClass() const { return TView::StaticClass(); }

// Each entry needs its own line, even when it inherits its setup from another; otherwise Class and
// GetControlClass would have no definition. The object is built on the first call to Class and
// lives until the program ends, so bar items can keep the bare pointer without owning it.
KVX_COMPONENT_INFO(TKVXComponentInfoSkinnedControl, TKVXSkinnedControl)
KVX_COMPONENT_INFO(TKVXComponentInfoSkinnedLabel, TKVXSkinnedLabel)
KVX_COMPONENT_INFO(TKVXComponentInfoSkinnedButton, TKVXSkinnedButton)
KVX_COMPONENT_INFO(TKVXComponentInfoSkinnedSlider, TKVXSkinnedSlider)
KVX_COMPONENT_INFO(TKVXComponentInfoSkinnedWaveformSlider, TKVXSkinnedWaveformSlider)
KVX_COMPONENT_INFO(TKVXComponentInfoSkinnedEqualizerDisplay, TKVXSkinnedEqualizerDisplay)
KVX_COMPONENT_INFO(TKVXComponentInfoSkinnedEdit, TKVXSkinnedEdit)
KVX_COMPONENT_INFO(TKVXComponentInfoSkinnedContainer, TKVXSkinnedContainer)
KVX_COMPONENT_INFO(TKVXComponentInfoSkinnedScrollView, TKVXSkinnedScrollView)
KVX_COMPONENT_INFO(TKVXComponentInfoSkinnedHorizontalScrollView, TKVXSkinnedHorizontalScrollView)
KVX_COMPONENT_INFO(TKVXComponentInfoSkinnedPaginatedContainer, TKVXSkinnedPaginatedContainer)
KVX_COMPONENT_INFO(TKVXComponentInfoSkinnedImageDisplay, TKVXSkinnedImageDisplay)

#undef KVX_COMPONENT_INFO

void TKVXComponentInfoSkinnedControl::InitializeControl(TKVXBaseControl* AControl) const {
  auto* control = As<TKVXSkinnedControl>(AControl);
  control->Skins()->Add(MakeOwned<TKVXColor>(nullptr, kSkinNormal));
  control->Skins()->Add(MakeOwned<TKVXColor>(nullptr, kSkinPressed));
  // Chosen after both skins are added, so index 0 already refers to the dark grey one.
  control->SetStateIndex(0);
}

// Runs the skinned control's setup first, so a label has the two skins as well as its text
// settings. The button entry inherits this method unchanged.
void TKVXComponentInfoSkinnedLabel::InitializeControl(TKVXBaseControl* AControl) const {
  TKVXComponentInfoSkinnedControl::InitializeControl(AControl);
  auto* label = As<TKVXSkinnedLabel>(AControl);
  SetColor(label->TextColors()->Add(), kTextColor);
  label->SetTextSize(kTextSize);
}

// Does not call the inherited setup, which is why a slider gets no state skins. It relies on
// CreateControl having set the 80 x 80 size earlier, as this call replaces it. The waveform slider
// entry inherits it.
void TKVXComponentInfoSkinnedSlider::InitializeControl(TKVXBaseControl* AControl) const {
  SetSize(AControl, {260, 40});
}

void TKVXComponentInfoSkinnedEqualizerDisplay::InitializeControl(TKVXBaseControl* AControl) const {
  SetSize(AControl, {260, 260});
}

void TKVXComponentInfoSkinnedEdit::InitializeControl(TKVXBaseControl* AControl) const {
  auto* edit = As<TKVXSkinnedEdit>(AControl);
  // Without an open project there is no palette, and so no accent: the colour 0, none.
  IKVXColorPalette* palette = ActiveColorPalette();
  SetColor(edit->SelectionColor(), palette != nullptr ? palette->GetColor(u"accent", TAlphaColor{}) : TAlphaColor{});
  SetColor(edit->TextColor(), kTextColor);
  edit->SetTextSize(kTextSize);
}

void TKVXComponentInfoSkinnedContainer::InitializeControl(TKVXBaseControl* AControl) const {
  // The cast is to TKVXSkinnedSimpleControl rather than to the container class because the two
  // scroll view entries inherit this method for their own view classes.
  As<TKVXSkinnedSimpleControl>(AControl)->SetSkin(MakeOwned<TKVXColor>(nullptr, kSkinNormal));
}

void TKVXComponentInfoSkinnedPaginatedContainer::InitializeControl(TKVXBaseControl* AControl) const {
  // The pages are created directly, not through CreateControl, so they do not receive the
  // container entry's dark grey skin, default size or margins.
  for (const char16_t* description : {u"Page 1", u"Page 2"})
    TKVXBaseControl::Create<TKVXSkinnedContainer>(AControl, u"")->SetDescription(description);
}

// ==== TKVXComponentBarItem ====

TKVXComponentBarItem::TKVXComponentBarItem(TKVXComponentBar* AOwner, TKVXComponentInfoClass AInfo,
                                           int32_t AGroupIndex)
    : FGlyph(MakeOwned<TZRLSkinImage>()), FInfo(AInfo), FOwner(AOwner), FGroupIndex(AGroupIndex) {
  // AInfo must not be null: it is used at once. FInfo is declared before the constructor body runs
  // and is already set here.
  FInfo->AssignGlyph(FGlyph.get());
}

// FInfo stays null, which is what makes Hint return an empty string for the cursor and "more"
// buttons. Such items must stay out of FComponents, whose users call through Info without a check.
TKVXComponentBarItem::TKVXComponentBarItem(TKVXComponentBar* AOwner, std::u16string_view AGlyphName)
    : FGlyph(MakeOwned<TZRLSkinImage>()), FOwner(AOwner) {
  LoadPicture(FGlyph.get(), AGlyphName);
}

TKVXComponentBarItem::~TKVXComponentBarItem() = default;

// Asks first whether a manager exists, so a bar that never faded anything does not touch one here.
// Harmless when the item has no fade running.
void TKVXComponentBarItem::EndAnimations() {
  if (AnimationManagerExists()) AnimationManager()->RemoveOwner(this);
}

void TKVXComponentBarItem::Invalidate() {
  // Bounds are empty until the first layout, and there is nothing on screen to repaint then.
  if (!FBounds.IsEmpty()) FOwner->InvalidateRect(FBounds);
}

UnicodeString TKVXComponentBarItem::Hint() const { return FInfo != nullptr ? FInfo->GetHint() : UnicodeString(); }

// ==== TKVXComponentBar ====

TKVXComponentBar::TKVXComponentBar(TComponent* AOwner)
    : TZRLContainer(AOwner),
      FComponents(MakeOwned<TZRLObjectList<TKVXComponentBarItem>>()),
      FComponentsMenu(MakeOwned<TZRLPopupMenu>(nullptr)),
      FSkinBackground(MakeOwned<TZRLSkinImage>()),
      FSkinButtons(MakeOwned<TZRLSkinImage>()),
      FSkinSeparator(MakeOwned<TZRLSkinImage>()) {
  FCursorItem = MakeOwned<TKVXComponentBarItem>(this, u"PALETTEBAR_CURSOR");
  FMoreItem = MakeOwned<TKVXComponentBarItem>(this, u"PALETTEBAR_MORE");
  FComponentsMenu->SetPopupComponent(this);
  // The menu is filled on opening rather than when entries are added, so AddComponent need not
  // keep it in step.
  FComponentsMenu->OnPopup = MethodOf<&TKVXComponentBar::PopulateMenu>(this);
  LoadPicture(FSkinBackground.get(), u"PALETTEBAR_BACKGROUND");
  LoadPicture(FSkinButtons.get(), u"PALETTEBAR_BUTTONS");
  LoadPicture(FSkinSeparator.get(), u"PALETTEBAR_SEPARATOR");
}

TKVXComponentBar::~TKVXComponentBar() = default;

void TKVXComponentBar::BeforeDestruction() {
  // The borrowed pointers are dropped first, then the fades are ended while their items still
  // exist, and just then are the items freed. Freeing an item earlier would leave its fade
  // pointing at a dead object.
  FHotItem = nullptr;
  FSelected = nullptr;
  for (TKVXComponentBarItem* item : *FComponents) item->EndAnimations();
  FCursorItem->EndAnimations();
  FMoreItem->EndAnimations();
  FComponents->Clear();
  FCursorItem.Free();
  FMoreItem.Free();
  TZRLContainer::BeforeDestruction();
}

// Separators are placed wherever the group number changes between neighbours, so entries of one
// group must be added one after another. Adding groups 0, 1, 0 gives three groups on the bar, not
// two.
void TKVXComponentBar::AddComponent(TKVXComponentInfoClass AInfo, int32_t AGroupIndex) {
  FComponents->Add(MakeOwned<TKVXComponentBarItem>(this, AInfo, AGroupIndex));
  FullRefresh();
}

// If several entries create the same class, the one added first is found. On failure AItem is set
// to null, so the caller never keeps an old value.
bool TKVXComponentBar::FindItemByClass(TKVXBaseControlClass AClass, TKVXComponentBarItem*& AItem) const {
  for (TKVXComponentBarItem* item : *FComponents)
    if (item->Info()->GetControlClass() == AClass) {
      AItem = item;
      return true;
    }
  AItem = nullptr;
  return false;
}

void TKVXComponentBar::FullRefresh() {
  Calculate();
  Invalidate();
}

void TKVXComponentBar::BoundsChanged() {
  TZRLContainer::BoundsChanged();
  FullRefresh();
}

// The incoming rectangle is ignored and overwritten. At 96 DPI a 400 x 40 client area gives (6, 6,
// 394, 34).
void TKVXComponentBar::AdjustClientRect(TRect& ARect) {
  const int32_t indent = GetScaleFactor()->Apply(kClientIndent);
  ARect = ClientRect();
  ARect = TRect(ARect.Left + indent, ARect.Top + indent, ARect.Right - indent, ARect.Bottom - indent);
}

// Buttons are squares as high as the inner area; the "more" button is half as wide. With the inner
// area (6, 6, 394, 34) at 96 DPI, h is 28: the cursor spans 6 to 34, the first two entries of
// group 0 span 42 to 70 and 74 to 102, "more" spans 380 to 394, and the components area runs from
// 42 to 372.
void TKVXComponentBar::Calculate() {
  TRect r;
  AdjustClientRect(r);
  const TZRLScaleFactor* scale = GetScaleFactor();
  const int32_t h = r.Height();
  const int32_t itemSpacing = scale->Apply(kItemSpacing);
  const int32_t cursorSpacing = scale->Apply(kCursorSpacing);

  FCursorItem->SetBounds(TRect(r.Left, r.Top, r.Left + h, r.Bottom));
  int32_t x = FCursorItem->Bounds().Right + cursorSpacing;
  FComponentsArea = TRect(x, r.Top, x, r.Bottom);
  int32_t group = 0;
  for (TKVXComponentBarItem* item : *FComponents) {
    TRect separator;
    // The running group starts at 0, so a first entry with another group number gets a separator
    // in front of it too. In the example above, a third entry of group 1 has its separator at 110
    // and starts 4 past the separator's right edge.
    if (item->GroupIndex() != group) {
      x += itemSpacing;
      separator = TRect(x, r.Top, x + FSkinSeparator->FrameWidth(), r.Bottom);
      x = separator.Right + itemSpacing;
      group = item->GroupIndex();
    }
    item->SetSeparatorBounds(separator);
    item->SetBounds(TRect(x, r.Top, x + h, r.Bottom));
    x += h + itemSpacing;
  }
  FMoreItem->SetBounds(TRect(r.Right - h / 2, r.Top, r.Right, r.Bottom));
  FComponentsArea.Right = FMoreItem->Bounds().Left - cursorSpacing;

  // IsItem comes first so that a pointer to something no longer on the bar is rejected before its
  // bounds are read. A bar squeezed to no inner height gives empty bounds, which drops the hot
  // item and returns the selection to the cursor.
  if (!IsItem(FHotItem) || FHotItem->Bounds().IsEmpty()) FHotItem = nullptr;
  if (!IsItem(FSelected) || FSelected->Bounds().IsEmpty()) FSelected = nullptr;
  Invalidate();
}

bool TKVXComponentBar::IsItem(TKVXComponentBarItem* AItem) const {
  return AItem != nullptr &&
         (AItem == FCursorItem.get() || AItem == FMoreItem.get() || FComponents->Contains(AItem));
}

// The fixed buttons are tested first and entries only inside the components area, because layout
// does not stop at the right end: on a narrow bar entry bounds run on beneath the "more" button. A
// partly cut entry can be hit on its visible part only. Gaps and separators give nullptr.
TKVXComponentBarItem* TKVXComponentBar::HitTest(const TPoint& P) const {
  if (FCursorItem->Bounds().Contains(P)) return FCursorItem.get();
  if (FMoreItem->Bounds().Contains(P)) return FMoreItem.get();
  if (!FComponentsArea.Contains(P)) return nullptr;
  for (TKVXComponentBarItem* item : *FComponents)
    if (item->Bounds().Contains(P)) return item;
  return nullptr;
}

void TKVXComponentBar::SetSelected(TKVXComponentBarItem* AValue) {
  // The cursor and "more" buttons are not in FComponents, so passing either one, or null, ends as
  // null, the cursor state.
  if (!FComponents->Contains(AValue)) AValue = nullptr;
  if (FSelected == AValue) return;
  FSelected = AValue;
  Invalidate();
}

void TKVXComponentBar::SetNightMode(bool AValue) {
  if (FNightMode == AValue) return;
  FNightMode = AValue;
  Invalidate();
}

// The fade's two frames are drawn before FHotItem changes, with the hot look passed explicitly for
// each. The early return keeps mouse moves within one button from restarting the hint or the fade.
void TKVXComponentBar::SetHotItem(TKVXComponentBarItem* AValue) {
  if (FHotItem == AValue) return;
  TKVXComponentBarItem* previous = FHotItem;
  if (TApplication* application = Application()) application->CancelHint();
  SetHint(AValue != nullptr ? AValue->Hint() : UnicodeString());
  // The button that was hot fades back to its normal look.
  if (zrHoverFading && previous != nullptr && !previous->Bounds().IsEmpty() && !IsDown(previous)) {
    // A down button is skipped above because its face is the same hot or not, so there would be
    // nothing to fade.
    TOwned<TZRLBitmapFadingAnimation> fade =
        MakeOwned<TZRLBitmapFadingAnimation>(previous, zrHoverFadingTime, ateLinear);
    DrawItemFrame(fade->AllocateFrame1(previous->Bounds()), previous, true);
    DrawItemFrame(fade->AllocateFrame2(previous->Bounds()), previous, false);
    // Released so that the local owner does not free the animation at the end of this block while
    // it is still running.
    fade.release()->Run();
  }
  FHotItem = AValue;
  Invalidate();
}

// The cursor is down exactly when no entry is selected. The "more" button stays down while its
// menu is open. An entry is down when selected, or while the mouse is pressed and it is hot, so
// dragging moves the pressed look from button to button.
bool TKVXComponentBar::IsDown(TKVXComponentBarItem* AItem) const {
  if (AItem == FCursorItem.get()) return FSelected == nullptr;
  if (AItem == FMoreItem.get()) return (FPressed && FHotItem == AItem) || FComponentsMenu->IsShown();
  return AItem == FSelected || (FPressed && FHotItem == AItem);
}

// ---- Input ----

void TKVXComponentBar::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  TZRLContainer::MouseMove(AShift, X, Y);
  SetHotItem(HitTest(TPoint(X, Y)));
}

void TKVXComponentBar::MouseLeave() {
  TZRLContainer::MouseLeave();
  SetHotItem(nullptr);
}

void TKVXComponentBar::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TZRLContainer::MouseDown(AButton, AShift, X, Y);
  // Paint lets a running fade draw in place of the button, so the fade is ended here for the
  // pressed look to show at once.
  if (FHotItem != nullptr) FHotItem->EndAnimations();
  FPressed = true;
  Invalidate();
}

void TKVXComponentBar::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  TZRLContainer::MouseUp(AButton, AShift, X, Y);
  // The release point decides, not the press point: pressing one button and releasing over another
  // selects the second. Releasing over a gap or the cursor button chooses the cursor.
  TKVXComponentBarItem* item = HitTest(TPoint(X, Y));
  if (item != nullptr && item == FMoreItem.get()) {
    const TRect& bounds = item->Bounds();
    FComponentsMenu->PopupUnderControl(TRect(ClientToScreen(bounds.TopLeft()), ClientToScreen(bounds.BottomRight())));
  } else {
    SetSelected(item);
  }
  FPressed = false;
  Invalidate();
}

void TKVXComponentBar::PopulateMenu(TObject* /*Sender*/) {
  TMenuItem* items = FComponentsMenu->Items();
  items->Clear();
  for (int32_t i = 0; i < FComponents->Count(); ++i) {
    TKVXComponentBarItem* item = FComponents->GetItem(i);
    if (i > 0 && item->GroupIndex() != FComponents->GetItem(i - 1)->GroupIndex()) zrMenuAddSeparator(items);
    // The index passed last comes back as the item's Tag in MenuItemClick, so it must be the
    // position in FComponents, not in the menu, where separators shift the count.
    zrMenuAddItem(items, item->Hint(), 0, MethodOf<&TKVXComponentBar::MenuItemClick>(this), i);
  }
}

void TKVXComponentBar::MenuItemClick(TObject* Sender) {
  const intptr_t index = As<TMenuItem>(Sender)->Tag();
  // An index outside the list falls back to null, which selects the cursor.
  SetSelected(index >= 0 && index < FComponents->Count() ? FComponents->GetItem(static_cast<int32_t>(index)) : nullptr);
}

// ---- Painting ----

int32_t TKVXComponentBar::ButtonFrame(bool ADown, bool AHot) const noexcept {
  // Down wins over hot. By day down is 0 and hot is 1; by night they are 2 and 3. A button that is
  // neither shows its glyph on the bare background.
  if (!ADown && !AHot) return -1;
  return (AHot && !ADown ? 1 : 0) + 2 * (FNightMode ? 1 : 0);
}

uint8_t TKVXComponentBar::GlyphAlpha(const TZRLSkinImage* AGlyph) const noexcept {
  // A glyph with one frame has no night picture of its own, so it is dimmed instead; one with more
  // frames is drawn at full strength.
  return FNightMode && AGlyph->FrameCount() == 1 ? kNightGlyphAlpha : 255;
}

void TKVXComponentBar::DrawButton(HDC DC, TKVXComponentBarItem* AItem, bool ADown, bool AHot) {
  const TRect& bounds = AItem->Bounds();
  const int32_t frame = ButtonFrame(ADown, AHot);
  if (frame >= 0) FSkinButtons->Draw(DC, bounds, frame);
  const int32_t indent = GetScaleFactor()->Apply(kGlyphIndent);
  const TRect area(bounds.Left + indent, bounds.Top + indent, bounds.Right - indent, bounds.Bottom - indent);
  TZRLSkinImage* glyph = AItem->Glyph();
  const TSize size = glyph->FrameSize();
  // The glyph keeps its own frame size and is not stretched to the button. For a button at (42, 6,
  // 70, 34) with indent 3 the area is (45, 9, 67, 31), so a 22 x 22 glyph lands at (45, 9). A
  // larger one spills evenly over the area's edges.
  const TPoint origin(area.Left + (area.Width() - size.cx) / 2, area.Top + (area.Height() - size.cy) / 2);
  glyph->Draw(DC, TRect(origin.X, origin.Y, origin.X + size.cx, origin.Y + size.cy), FNightMode ? 1 : 0,
              GlyphAlpha(glyph));
}

void TKVXComponentBar::DrawItemFrame(TZRLBitmap* AFrame, TKVXComponentBarItem* AItem, bool AHot) {
  const HDC dc = AFrame->Canvas()->Handle();
  const TRect& bounds = AItem->Bounds();
  // Shifts the origin so that bar coordinates can be used on a bitmap of the button's size: a
  // button at (42, 6) has that point land on pixel (0, 0). The background is drawn for the whole
  // client area, so the part behind the button matches the bar. The origin is put back afterwards
  // for whoever uses the canvas next.
  SetWindowOrgEx(dc, bounds.Left, bounds.Top, nullptr);
  FSkinBackground->Draw(dc, ClientRect(), FNightMode ? 1 : 0);
  DrawButton(dc, AItem, IsDown(AItem), AHot);
  SetWindowOrgEx(dc, 0, 0, nullptr);
}

void TKVXComponentBar::Paint() {
  const HDC dc = Canvas()->Handle();
  const int32_t night = FNightMode ? 1 : 0;
  FSkinBackground->Draw(dc, ClientRect(), night);

  TRect r;
  AdjustClientRect(r);
  const TZRLClipGuard clip(dc);
  // IntersectClipRect can only narrow the clip, so the order goes from wide to narrow: the
  // background first, unclipped, then the fixed buttons within the inner area, then the entries
  // within the components area.
  IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
  for (TKVXComponentBarItem* item : {FCursorItem.get(), FMoreItem.get()})
    DrawButton(dc, item, IsDown(item), item == FHotItem);

  // Without this clip, entries that do not fit would paint over the "more" button.
  IntersectClipRect(dc, FComponentsArea.Left, FComponentsArea.Top, FComponentsArea.Right, FComponentsArea.Bottom);
  for (TKVXComponentBarItem* item : *FComponents) {
    if (!item->SeparatorBounds().IsEmpty()) FSkinSeparator->Draw(dc, item->SeparatorBounds(), night);
    // When a fade has drawn the item, the normal drawing is skipped, as it would cover the fade's
    // picture.
    if (AnimationManagerExists() && AnimationManager()->Draw(item, dc, item->Bounds())) continue;
    DrawButton(dc, item, IsDown(item), item == FHotItem);
  }
}
