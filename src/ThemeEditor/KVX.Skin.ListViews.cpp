/*
 * Lays out, draws, loads and saves the list views of a skin and the rows inside them. A list
 * stacks its visible items from top to bottom, each as high as its first child asks, and an item
 * that changes sends the list back to restack. Item content lives in views of its own: AddItem
 * reads such a view by name and SaveChildren writes it back under the item's name. Properties
 * travel in groups (colours, drawables, fonts, the rest), and a group is read or written only when
 * the filer's options ask for it. The drag-sort list and the playlist item also paint sample
 * content over the background, so the skin's colours and sizes can be seen.
 */
#include "ThemeEditor/KVX.Skin.ListViews.h"

#include <algorithm>
#include <string>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

namespace {
// AOffsets holds a distance for each side, not a rectangle: (0, 0, 100, 50) with offsets (5, 2, 5,
// 3) gives (5, 2, 95, 47). Nothing is clamped, so offsets larger than the rectangle turn its sides
// around.
TRect Reduced(const TRect& R, const TRect& AOffsets) {
  return TRect(R.Left + AOffsets.Left, R.Top + AOffsets.Top, R.Right - AOffsets.Right, R.Bottom - AOffsets.Bottom);
}

// There is no clamping here either: a width of 4 shrunk by 3 puts the right side 2 to the left of
// the left one.
TRect Shrunk(const TRect& R, int32_t ABy) { return TRect(R.Left + ABy, R.Top + ABy, R.Right - ABy, R.Bottom - ABy); }

// Halves rounding toward minus infinity, so that a square larger than its room stays centred.
int32_t FloorHalf(int32_t AValue) { return AValue >= 0 ? AValue / 2 : -((1 - AValue) / 2); }

TPointF ToPointF(int32_t X, int32_t Y) { return TPointF{static_cast<float>(X), static_cast<float>(Y)}; }

// The colour with its alpha scaled by ANumerator / 255.
TAlphaColor ScaledAlpha(TAlphaColor AColor, int32_t ANumerator) {
  // The top byte is the alpha and the lower 24 bits pass through unchanged. With a numerator of
  // 64, alpha 255 becomes 64 and alpha 128 becomes 32; a fully transparent colour stays so.
  const auto value = static_cast<uint32_t>(AColor);
  const auto alpha = static_cast<uint32_t>(MulDiv(static_cast<int32_t>(value >> 24), ANumerator, 255));
  return TAlphaColor{(alpha << 24) | (value & 0x00FFFFFFu)};
}

// Indexed by the element's number, so the order decides under which attributes an element is
// stored. Reordering the table or the enumeration alone would swap the values of skins already
// saved.
constexpr std::string_view kElementPrefixes[TKVXSkinnedPlaylistItem::ElementCount] = {"line1", "line2", "time1",
                                                                                      "time2", "queue"};

// Element 2 with "_text_size" gives "time1_text_size". AElement is not checked and must be below
// ElementCount.
std::string ElementAttribute(int32_t AElement, std::string_view ASuffix) {
  return std::string(kElementPrefixes[AElement]) + std::string(ASuffix);
}
}  // namespace

// ---- TKVXSkinnedListView --------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedListView)

void TKVXSkinnedListView::PublishProperties(TClassPublisher<TKVXSkinnedListView>& P) {
  using L = TKVXSkinnedListView;
  // The properties of the selected item are not published here, although this class holds, loads
  // and saves them; the navigator and drag-sort lists publish them for themselves.
  P.Property(u"AccentColor", &L::AccentColor, &L::SetAccentColor);
  P.Property(u"ContentOffset", &L::ContentOffset, &L::SetContentOffset);
  P.Property(u"ItemFloatBackground", &L::ItemFloatBackground, &L::SetItemFloatBackground);
  P.Property(u"ItemPressedBackground", &L::ItemPressedBackground, &L::SetItemPressedBackground);
}

// The colour objects exist from here on, so the other methods use them without a null test.
// Backgrounds are not created here and may be null, which CheckDefaults tests for.
TKVXSkinnedListView::TKVXSkinnedListView(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TKVXSkinnedSimpleControl(ASkinPackage, AController),
      FAccentColor(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedListView::HandleChange>(this))),
      FContentOffset(MakeOwned<TZRLRect>(MethodOf<&TKVXSkinnedListView::HandleChange>(this))),
      FItemSelectedTextColor(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedListView::HandleChange>(this))),
      FItemSelectedTintForControls(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedListView::HandleChange>(this))) {}

// The item is created with the view's name because SaveChildren later uses that name to find where
// its content belongs. Renaming an item therefore changes the view it is saved to.
TKVXSkinnedListViewItem* TKVXSkinnedListView::AddItem(TKVXSkinFiler* AFiler, std::u16string_view AViewName) {
  auto* item = TKVXBaseControl::Create<TKVXSkinnedListViewItem>(this, AViewName);
  TKVXViewLayout layout = AFiler->ViewLayout();
  LoadViewFromSchema(AFiler, AViewName, Controller(), item, layout);
  return item;
}

// With a content top of 10 and items 40 and 30 high, the items take 10 to 50 and 50 to 80. Hidden
// items take no room. The content's bottom does not limit the stack, so a long list runs past it.
void TKVXSkinnedListView::CalculateChildren() {
  const TRect content = Reduced(Bounds(), FContentOffset->Value());
  int32_t y = content.Top;
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TKVXSkinnedListViewItem* item = As<TKVXSkinnedListViewItem>(GetControl(i));
    if (!item->ActualVisible()) continue;
    item->Calculate(TRect(content.Left, y, content.Right, y + item->GetItemHeight()));
    // The next item starts where this one really ended after Calculate, not where the requested
    // height would have put it.
    y = item->Bounds().Bottom;
  }
}

// Fills only what is still unset, so values loaded from the skin or set by the user win. The
// accent colour and the float background get no default and may stay unset.
void TKVXSkinnedListView::CheckDefaults() {
  if (!FItemSelectedBackground)
    SetDrawable(FItemSelectedBackground, MakeOwned<TKVXColor>(SkinPackage(), u"playlist_playable_track_background"));
  if (!FItemPressedBackground)
    SetDrawable(FItemPressedBackground, MakeOwned<TKVXColor>(SkinPackage(), DefaultPressedBackground()));
  if (FItemSelectedTextColor->IsNull())
    FItemSelectedTextColor->SetValue(Variant(UnicodeString(u"playlist_playable_track_text")));
  if (FItemSelectedTintForControls->IsNull())
    FItemSelectedTintForControls->SetValue(Variant(UnicodeString(u"playlist_playable_track_tint_for_controls")));
}

// Deliberately empty: the items are not nested in the list's node. SaveChildren stores them as
// separate views, and AddItem brings them back.
void TKVXSkinnedListView::LoadChildren(TKVXSkinFiler* /*AFiler*/, const TZRLXMLNode* /*ANode*/) {}

// A group the filer does not ask for keeps its present values, which allows part of the properties
// to be loaded over an existing list. The attribute names must match those in SaveProperties.
void TKVXSkinnedListView::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  if (HasOption(AFiler, TKVXStoringOption::AllOther))
    FContentOffset->SetValue(SkinStrToRect(ANode->Attributes()->GetValue("content_offsets")));
  if (HasOption(AFiler, TKVXStoringOption::Drawables)) {
    SetDrawable(FItemFloatBackground, LoadDrawable(ANode, "floatview_background"));
    SetDrawable(FItemPressedBackground, LoadDrawable(ANode, "pressedview_background"));
    SetDrawable(FItemSelectedBackground, LoadDrawable(ANode, "selectedview_background"));
  }
  if (HasOption(AFiler, TKVXStoringOption::Colors)) {
    FAccentColor->Load(ANode, "accent_color");
    FItemSelectedTintForControls->Load(ANode, "selectedview_tint_for_controls");
    FItemSelectedTextColor->Load(ANode, "selectedview_textcolor");
  }
}

// Only the item's first child is written, as the root of the view; the item itself is just the
// frame the list puts around it. An item without children is skipped, and nothing is written for
// its view.
void TKVXSkinnedListView::SaveChildren(TKVXSkinFiler* AFiler, TZRLXMLNode* /*ANode*/) {
  for (int32_t i = 0; i < ControlCount(); ++i) {
    auto* item = Cast<TKVXSkinnedListViewItem>(GetControl(i));
    if (item != nullptr && item->ControlCount() > 0) SaveViewToSchema(AFiler, item->Name(), item->GetControl(0));
  }
}

void TKVXSkinnedListView::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  // An offset of zero on all sides is left out of the node.
  if (HasOption(AFiler, TKVXStoringOption::AllOther) && FContentOffset->Value() != TRect())
    ANode->Attributes()->SetValue("content_offsets", SkinRectToStr(FContentOffset->Value()));
  if (HasOption(AFiler, TKVXStoringOption::Colors)) {
    // The flag passed to Save and SaveDrawable is False for the four values CheckDefaults fills in
    // and True for the two it leaves alone. Keep both places in step when a default is added or
    // removed.
    FAccentColor->Save(ANode, "accent_color", true);
    FItemSelectedTextColor->Save(ANode, "selectedview_textcolor", false);
    FItemSelectedTintForControls->Save(ANode, "selectedview_tint_for_controls", false);
  }
  if (HasOption(AFiler, TKVXStoringOption::Drawables)) {
    SaveDrawable(ANode, "floatview_background", true, FItemFloatBackground.get());
    SaveDrawable(ANode, "pressedview_background", false, FItemPressedBackground.get());
    SaveDrawable(ANode, "selectedview_background", false, FItemSelectedBackground.get());
  }
}

void TKVXSkinnedListView::SetItemFloatBackground(TKVXDrawable* AValue) {
  SetDrawableCopy(FItemFloatBackground, AValue);
}

void TKVXSkinnedListView::SetItemPressedBackground(TKVXDrawable* AValue) {
  SetDrawableCopy(FItemPressedBackground, AValue);
}

void TKVXSkinnedListView::SetItemSelectedBackground(TKVXDrawable* AValue) {
  SetDrawableCopy(FItemSelectedBackground, AValue);
}

// Reacts only to the removal of components this list owns. While the list itself is being
// destroyed its items leave one by one, and a layout pass would then work on a half-dismantled
// list.
void TKVXSkinnedListView::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  // The item has left the order already; the list restacks what stays.
  if (AOperation == opRemove && AComponent->Owner() == this && !IsDestroying()) CalculateChildren();
}

// Passing the drawable the field already holds reports a placement change and keeps the object,
// which suits a drawable edited in place; null for an empty field goes the same way. Any other
// drawable is cloned, so the caller keeps its own, and null clears the field.
void TKVXSkinnedListView::SetDrawableCopy(TOwned<TKVXDrawable>& AField, TKVXDrawable* AValue) {
  if (AValue == AField.get()) {
    Changed(vcPlacement);
    return;
  }
  SetDrawable(AField, AValue != nullptr ? AValue->Clone() : TOwned<TKVXDrawable>());
}

// ---- TKVXSkinnedNavigatorListView -----------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedNavigatorListView)

void TKVXSkinnedNavigatorListView::PublishProperties(TClassPublisher<TKVXSkinnedNavigatorListView>& P) {
  using L = TKVXSkinnedNavigatorListView;
  P.Property(u"ItemSelectedBackground", &L::ItemSelectedBackground, &L::SetItemSelectedBackground);
  P.Property(u"ItemSelectedTextColor", &L::ItemSelectedTextColor, &L::SetItemSelectedTextColor);
  P.Property(u"ItemSelectedTintForControls", &L::ItemSelectedTintForControls, &L::SetItemSelectedTintForControls);
}

// ---- TKVXSkinnedDragSortListView ------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedDragSortListView)

void TKVXSkinnedDragSortListView::PublishProperties(TClassPublisher<TKVXSkinnedDragSortListView>& P) {
  using L = TKVXSkinnedDragSortListView;
  P.Property(u"FastScrollThumbColor", &L::FastScrollThumbColor, &L::SetFastScrollThumbColor);
  P.Property(u"FastScrollTrackColor", &L::FastScrollTrackColor, &L::SetFastScrollTrackColor);
  P.Property(u"ItemSelectedBackground", &L::ItemSelectedBackground, &L::SetItemSelectedBackground);
  P.Property(u"ItemSelectedTextColor", &L::ItemSelectedTextColor, &L::SetItemSelectedTextColor);
  P.Property(u"ItemSelectedTintForControls", &L::ItemSelectedTintForControls, &L::SetItemSelectedTintForControls);
  P.Property(u"RefreshViewBackgroundColor", &L::RefreshViewBackgroundColor, &L::SetRefreshViewBackgroundColor);
  P.Property(u"RefreshViewForegroundColor", &L::RefreshViewForegroundColor, &L::SetRefreshViewForegroundColor);
}

TKVXSkinnedDragSortListView::TKVXSkinnedDragSortListView(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TKVXSkinnedListView(ASkinPackage, AController),
      FFastScrollThumbColor(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedDragSortListView::HandleChange>(this))),
      FFastScrollTrackColor(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedDragSortListView::HandleChange>(this))),
      FRefreshViewBackgroundColor(MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedDragSortListView::HandleChange>(this))),
      FRefreshViewForegroundColor(
          MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedDragSortListView::HandleChange>(this))) {}

// The list's own colour comes first, then the theme colour named by AFallback, then None when
// there is no skin or the skin has no such colour. An unset thumb colour, for example, is drawn in
// the theme's "accent".
TAlphaColor TKVXSkinnedDragSortListView::ColorOr(const TKVXSkinColor* AColor, std::u16string_view AFallback) const {
  if (!AColor->IsEmpty()) return AColor->AsColor();
  return SkinPackage() != nullptr ? SkinPackage()->GetColor(AFallback, TAlphaColorHelper::None)
                                  : TAlphaColorHelper::None;
}

// The inherited drawing runs first so that the bar and the indicator lie on top of it.
void TKVXSkinnedDragSortListView::DrawCore(TGpGraphics* ACanvas) {
  inherited::DrawCore(ACanvas);
  const TRect bounds = Bounds();
  const auto S = [this](int32_t AValue) { return ScaleByDensity(AValue); };

  // The fast-scroll bar along the right edge: a faint track and the thumb at its top.
  const TRect column(bounds.Right - S(20), bounds.Top, bounds.Right, bounds.Bottom);
  // With a density factor of 1 and bounds of 200 by 400, the column spans 180 to 200, the track
  // 182 to 198 and the thumb 184 to 196.
  const TRect track = Shrunk(column, S(2));
  ACanvas->FillRectangle(TGpSolidBrush(ScaledAlpha(ColorOr(FFastScrollTrackColor.get(), u"background"), 64)),
                         ToRectF(track));
  TRect thumb = Shrunk(track, S(2));
  // The thumb is three units of 27 high, 81 at a factor of 1. The minimum keeps it inside the
  // track when the list is shorter than that.
  thumb.Bottom = std::min(thumb.Bottom, thumb.Top + 3 * S(27));
  ACanvas->FillRectangle(TGpSolidBrush(ColorOr(FFastScrollThumbColor.get(), u"accent")), ToRectF(thumb));

  // The pull-to-refresh indicator, centred in the upper half: a disc, a ring and an arrow head.
  const int32_t side = S(40);
  const int32_t upperHeight = bounds.Height() / 2;
  // For a list 35 wide and a disc of 40 the difference is -5 and FloorHalf gives -3, so the disc
  // sticks out by 3 on the left and 2 on the right. The same rule places it vertically when the
  // upper half is lower than the disc.
  const int32_t left = bounds.Left + FloorHalf(bounds.Width() - side);
  const int32_t top = bounds.Top + FloorHalf(upperHeight - side);
  const TRect square(left, top, left + side, top + side);
  ACanvas->FillEllipse(TGpSolidBrush(ColorOr(FRefreshViewBackgroundColor.get(), u"background")), ToRectF(square));
  ACanvas->DrawEllipse(TGpPen(TAlphaColor{0xFF000000u}, 1), ToRectF(square));
  // At a factor of 1 the inset is 9 on each side, which leaves a ring of 22 within the disc of 40.
  const TRect inner = Shrunk(square, 3 * S(3));
  const TGpPen foreground(ColorOr(FRefreshViewForegroundColor.get(), u"foreground"), ScaleByCanvas(ACanvas, 1));
  ACanvas->DrawEllipse(foreground, ToRectF(inner));
  // The arrow head sits at the lowest point of the ring and points left. For an inner square from
  // 0 to 22, cx is 11 and y is 21, so both strokes start at (8, 21) and end at (11, 18) and (11,
  // 24).
  const int32_t cx = inner.Left + FloorHalf(inner.Width());
  const int32_t y = inner.Bottom - 1;
  ACanvas->DrawLine(foreground, ToPointF(cx - S(3), y), ToPointF(cx, y - S(3)));
  ACanvas->DrawLine(foreground, ToPointF(cx - S(3), y), ToPointF(cx, y + S(3)));
}

void TKVXSkinnedDragSortListView::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  // Everything this class adds is a colour, so the method can stop here. A property of another
  // group has to be read before this return.
  if (!HasOption(AFiler, TKVXStoringOption::Colors)) return;
  FRefreshViewBackgroundColor->Load(ANode, "refreshview_background_color");
  FRefreshViewForegroundColor->Load(ANode, "refreshview_foreground_color");
  FFastScrollThumbColor->Load(ANode, "fastscroll_thumb_color");
  FFastScrollTrackColor->Load(ANode, "fastscroll_track_color");
}

void TKVXSkinnedDragSortListView::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  if (!HasOption(AFiler, TKVXStoringOption::Colors)) return;
  // An unset colour needs no default before saving, because ColorOr picks the substitute anew at
  // each drawing and it follows the theme.
  FRefreshViewBackgroundColor->Save(ANode, "refreshview_background_color", true);
  FRefreshViewForegroundColor->Save(ANode, "refreshview_foreground_color", true);
  FFastScrollThumbColor->Save(ANode, "fastscroll_thumb_color", true);
  FFastScrollTrackColor->Save(ANode, "fastscroll_track_color", true);
}

// ---- TKVXSkinnedListViewItem ----------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedListViewItem)

void TKVXSkinnedListViewItem::CalculateChildren() {
  // When the height no longer fits the content, the items below must move too, so the work goes to
  // the list, which assigns bounds of the right height; the test then no longer sends it back. A
  // hidden item must not take this way, because the list skips it and its children would stay
  // uncalculated.
  TKVXSkinnedListView* list = Parent();
  if (list != nullptr && !list->IsDestroying() && ActualVisible() && Bounds().Height() != GetItemHeight()) {
    list->CalculateChildren();
    return;
  }
  inherited::CalculateChildren();
}

// Any change may alter the height, so the list restacks whatever AChange says. The inherited part
// runs even during destruction, but the restacking does not.
void TKVXSkinnedListViewItem::Changed(uint8_t AChange) {
  inherited::Changed(AChange);
  if (IsDestroying()) return;
  // Only a list that is whole restacks: a list being freed takes its items with it.
  TKVXSkinnedListView* list = Parent();
  if (list != nullptr && !list->IsDestroying()) list->CalculateChildren();
}

// The height comes from the size the first child asks for, not from its calculated bounds, so it
// is known before the layout. An empty item counts as 1 high and so still has a place in the
// stack.
int32_t TKVXSkinnedListViewItem::GetItemHeight() const {
  if (ControlCount() == 0) return 1;
  return GetControl(0)->PlaceInfo()->Size()->Height();
}

// Gives null when there is no parent or it is not a list view; the callers here test for that. The
// call is qualified because this method hides the base class's one.
TKVXSkinnedListView* TKVXSkinnedListViewItem::Parent() const noexcept {
  return Cast<TKVXSkinnedListView>(TKVXBaseControl::Parent());
}

// ---- TKVXSkinnedPlaylistItem ----------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedPlaylistItem)

void TKVXSkinnedPlaylistItem::PublishProperties(TClassPublisher<TKVXSkinnedPlaylistItem>& P) {
  using R = TKVXSkinnedPlaylistItem;
  // Publishes three properties for each element, such as "Line1TextColor", all through the same
  // accessors; the element's number is the index handed to them.
  const auto element = [&P](std::u16string_view AName, TElement AElement) {
    const UnicodeString name(AName);
    P.Indexed(name + u"TextColor", AElement, &R::GetTextColor, &R::SetTextColor);
    P.Indexed(name + u"TextSize", AElement, &R::GetTextSize, &R::SetTextSize);
    P.Indexed(name + u"Typeface", AElement, &R::GetTypeface, &R::SetTypeface);
  };
  element(u"Line1", Line1);
  element(u"Line2", Line2);
  P.Property(u"QueueAreaSize", &R::QueueAreaSize, &R::SetQueueAreaSize);
  element(u"Queue", Queue);
  element(u"Time1", Time1);
  element(u"Time2", Time2);
  P.Property(u"TimeAreaSize", &R::TimeAreaSize, &R::SetTimeAreaSize);
}

// Each element needs a colour object of its own, since DrawElement uses it without a null test.
// The sizes are filled directly rather than through SetTextSize, so no change is reported during
// construction.
TKVXSkinnedPlaylistItem::TKVXSkinnedPlaylistItem(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TKVXBaseControl(ASkinPackage, AController) {
  for (TOwned<TKVXSkinColor>& color : FTextColors)
    color = MakeOwned<TKVXSkinColor>(MethodOf<&TKVXSkinnedPlaylistItem::HandleChange>(this));
  FTextSizes.fill(KVXDefaultTextSize);
}

void TKVXSkinnedPlaylistItem::DrawElement(TGpGraphics* ACanvas, TElement AElement, std::u16string_view AText,
                                          const TRect& R, TKVXTextHorzAlignment AAlignment) {
  KVXDrawText(ACanvas, AText, R, FTextColors[AElement]->AsColor(), FTextSizes[AElement], FTypefaces[AElement],
              AAlignment, TKVXTextVertAlignment::Center, false);
}

void TKVXSkinnedPlaylistItem::DrawCore(TGpGraphics* ACanvas) {
  const TRect R = Bounds();
  // Two rows of equal height, measured from the top and from the bottom: a height of 41 gives 0 to
  // 20 and 21 to 41, with the odd pixel between them.
  const int32_t half = R.Height() / 2;
  // The columns are cut from the right edge. With a width of 300, a time area of 50 and a queue
  // area of 30, the time starts at 250, the queue at 220, and the first line gets 0 to 220.
  const int32_t time = R.Right - FTimeAreaSize;
  const int32_t queue = time - FQueueAreaSize;
  const int32_t upperBottom = R.Top + half;
  const int32_t lowerTop = R.Bottom - half;
  DrawElement(ACanvas, Time1, u"1:23:45", TRect(time, R.Top, R.Right, upperBottom), TKVXTextHorzAlignment::Right);
  DrawElement(ACanvas, Queue, u"[1+]", TRect(queue, R.Top, time, upperBottom), TKVXTextHorzAlignment::Right);
  DrawElement(ACanvas, Line1, u"Artist - Title", TRect(R.Left, R.Top, queue, upperBottom), TKVXTextHorzAlignment::Left);
  DrawElement(ACanvas, Time2, u"6:78:90", TRect(time, lowerTop, R.Right, R.Bottom), TKVXTextHorzAlignment::Right);
  // The lower row has no queue column, so this text runs on to the time column, 0 to 250 in the
  // same example.
  DrawElement(ACanvas, Line2, u"Some additional information", TRect(R.Left, lowerTop, time, R.Bottom),
              TKVXTextHorzAlignment::Left);
}

void TKVXSkinnedPlaylistItem::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  // Missing sizes and typefaces fall back to the default size and to no style. The setters are
  // used so that a value that differs from the present one reports a placement change.
  for (int32_t i = 0; i < ElementCount; ++i) {
    if (HasOption(AFiler, TKVXStoringOption::Colors)) FTextColors[i]->Load(ANode, ElementAttribute(i, "_text_color"));
    if (HasOption(AFiler, TKVXStoringOption::Fonts)) {
      SetTextSize(i, attributes->GetValueAsInteger(ElementAttribute(i, "_text_size"), KVXDefaultTextSize));
      // The mask keeps the three lowest bits, so FromOrdinal gets 0 to 7 whatever the file says: 9
      // becomes 1 and -1 becomes 7.
      SetTypeface(i,
                  TKVXFontStyles::FromOrdinal(
                      static_cast<uint64_t>(attributes->GetValueAsInteger(ElementAttribute(i, "_typeface"), 0)) & 7));
    }
  }
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    SetQueueAreaSize(attributes->GetValueAsInteger("queue_area_size", 0));
    SetTimeAreaSize(attributes->GetValueAsInteger("time_area_size", 0));
  }
}

void TKVXSkinnedPlaylistItem::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  TZRLXMLAttributes* attributes = ANode->Attributes();
  for (int32_t i = 0; i < ElementCount; ++i) {
    if (HasOption(AFiler, TKVXStoringOption::Colors))
      FTextColors[i]->Save(ANode, ElementAttribute(i, "_text_color"), true);
    if (HasOption(AFiler, TKVXStoringOption::Fonts)) {
      // Sizes and typefaces are written even when they equal the defaults, so a saved item does
      // not depend on the default size of the program that reads it.
      attributes->SetValueAsInteger(ElementAttribute(i, "_text_size"), FTextSizes[i]);
      attributes->SetValueAsInteger(ElementAttribute(i, "_typeface"), static_cast<int32_t>(FTypefaces[i].ToOrdinal()));
    }
  }
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    attributes->SetValueAsInteger("queue_area_size", FQueueAreaSize);
    attributes->SetValueAsInteger("time_area_size", FTimeAreaSize);
  }
}

// The accessors use at(), so an index outside the array, a negative one included, raises
// std::out_of_range instead of reading foreign memory.
TKVXSkinColor* TKVXSkinnedPlaylistItem::GetTextColor(int32_t AElement) const { return FTextColors.at(AElement).get(); }

// Assigns into the existing object instead of replacing it, so a pointer obtained from
// GetTextColor stays valid.
void TKVXSkinnedPlaylistItem::SetTextColor(int32_t AElement, TKVXSkinColor* AValue) {
  FTextColors.at(AElement)->Assign(AValue);
}

int32_t TKVXSkinnedPlaylistItem::GetTextSize(int32_t AElement) const { return FTextSizes.at(AElement); }

void TKVXSkinnedPlaylistItem::SetTextSize(int32_t AElement, int32_t AValue) {
  // An equal value leaves without a report, which spares a restacking of the list. This line also
  // checks the index for the plain access below it.
  if (AValue == FTextSizes.at(AElement)) return;
  FTextSizes[AElement] = AValue;
  Changed(vcPlacement);
}

TKVXFontStyles TKVXSkinnedPlaylistItem::GetTypeface(int32_t AElement) const { return FTypefaces.at(AElement); }

void TKVXSkinnedPlaylistItem::SetTypeface(int32_t AElement, TKVXFontStyles AValue) {
  if (AValue == FTypefaces.at(AElement)) return;
  FTypefaces[AElement] = AValue;
  Changed(vcPlacement);
}

// At 0 the queue column has no width and the first line reaches up to the time column.
void TKVXSkinnedPlaylistItem::SetQueueAreaSize(int32_t AValue) {
  if (AValue == FQueueAreaSize) return;
  FQueueAreaSize = AValue;
  Changed(vcPlacement);
}

// The queue column is measured from the time column, so a wider time area also moves the queue to
// the left and shortens both lines of text.
void TKVXSkinnedPlaylistItem::SetTimeAreaSize(int32_t AValue) {
  if (AValue == FTimeAreaSize) return;
  FTimeAreaSize = AValue;
  Changed(vcPlacement);
}
