/*
 * Turns anchors, margins, a size and percent flags into a view's rectangle, and a dragged
 * rectangle back into margins and a size. Both directions work axis by axis with the same anchor
 * and percent rules, so a change to one needs the matching change in the other. Edits to anchors,
 * margins, size or threshold end in one change event, which carries the whole placement as sender.
 * The second half keeps a view's binding texts: each change passes through one helper that informs
 * the controller before it stores the new text, and the texts are emptied before the object goes
 * away.
 */
#include "ThemeEditor/KVX.Skin.Placement.h"

#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.Controls.h"

namespace {
// Halves toward minus infinity, also for negative sums.
int32_t FloorHalf(int64_t AValue) noexcept {
  // Plain division rounds toward zero, which would move a centred view by a pixel once the sum
  // turns negative. Here -3 gives -((3 + 1) / 2) = -2 and -4 gives -((4 + 1) / 2) = -2, while 3
  // gives 1.
  return static_cast<int32_t>(AValue >= 0 ? AValue / 2 : -((-AValue + 1) / 2));
}

// One axis of CalculatePosition: ANear and AFar are the sides after the margins.
void PlaceAxis(int32_t& ANear, int32_t& AFar, bool ANearAnchor, bool AFarAnchor, int32_t ALength) {
  // Stretched: the margins alone decide both sides and ALength is ignored. Margins that together
  // exceed the parent leave AFar below ANear.
  if (ANearAnchor && AFarAnchor) return;
  if (ANearAnchor) {
    AFar = ANear + ALength;
  } else if (AFarAnchor) {
    ANear = AFar - ALength;
  } else {
    // Centres between the sides that the margins left, so unequal margins shift the view by half
    // their difference. Sides 10 and 111 with length 50 give (121 - 50) / 2 = 35, then 35 + 50 =
    // 85. The sum is taken in 64 bits because two 32-bit sides could overflow.
    ANear = FloorHalf(int64_t{ANear} + AFar - ALength);
    AFar = ANear + ALength;
  }
}
}  // namespace

TRect AnchorsToRect(TAnchors AAnchors) noexcept {
  return {AAnchors.Contains(akLeft) ? 1 : 0, AAnchors.Contains(akTop) ? 1 : 0, AAnchors.Contains(akRight) ? 1 : 0,
          AAnchors.Contains(akBottom) ? 1 : 0};
}

TAnchors RectToAnchors(const TRect& R) noexcept {
  TAnchors anchors;
  if (R.Left != 0) anchors += akLeft;
  if (R.Top != 0) anchors += akTop;
  if (R.Right != 0) anchors += akRight;
  if (R.Bottom != 0) anchors += akBottom;
  return anchors;
}

// ---- TKVXPlaceInfo --------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXPlaceInfo)

void TKVXPlaceInfo::PublishProperties(TClassPublisher<TKVXPlaceInfo>& P) {
  // None of them has a streaming default.
  P.Property(u"Anchors", &TKVXPlaceInfo::Anchors, &TKVXPlaceInfo::SetAnchors);
  P.Property(u"AutoHideParentSizeThreshold", &TKVXPlaceInfo::AutoHideParentSizeThreshold,
             &TKVXPlaceInfo::SetAutoHideParentSizeThreshold);
  P.Property(u"Margins", &TKVXPlaceInfo::Margins, &TKVXPlaceInfo::SetMargins);
  P.Property(u"MarginsInPercents", &TKVXPlaceInfo::MarginsInPercents, &TKVXPlaceInfo::SetMarginsInPercents);
  P.Property(u"Size", &TKVXPlaceInfo::Size, &TKVXPlaceInfo::SetSize);
}

TKVXPlaceInfo::TKVXPlaceInfo(TNotifyEvent AChangeEvent)
    : FAutoHideParentSizeThreshold(MakeOwned<TZRLSize>(MethodOf<&TKVXPlaceInfo::PartChanged>(this))),
      FMargins(MakeOwned<TZRLRect>(MethodOf<&TKVXPlaceInfo::PartChanged>(this))),
      FSize(MakeOwned<TZRLSize>(MethodOf<&TKVXPlaceInfo::PartChanged>(this))),
      FOnChange(std::move(AChangeEvent)) {}

// The source's parts are handed to Assign of this object's own parts, so the two objects never
// share a margin or size object. Each setter can raise the change event by itself, so a listener
// may be called while the copy is half done.
void TKVXPlaceInfo::Assign(TPersistent* ASource) {
  const auto* source = Cast<TKVXPlaceInfo>(ASource);
  if (source == nullptr) {
    inherited::Assign(ASource);
    return;
  }
  SetAnchors(source->Anchors());
  SetMargins(source->Margins());
  SetMarginsInPercents(source->MarginsInPercents());
  SetAutoHideParentSizeThreshold(source->AutoHideParentSizeThreshold());
  SetSize(source->Size());
}

// Compares the values held by the parts, not the part pointers. The change event takes no part in
// equality.
bool TKVXPlaceInfo::Equals(const TObject* AObj) const {
  const auto* other = Cast<TKVXPlaceInfo>(AObj);
  return other != nullptr && FAnchors == other->FAnchors && FMargins->Value() == other->FMargins->Value() &&
         FMarginsInPercents == other->FMarginsInPercents &&
         FAutoHideParentSizeThreshold->Value() == other->FAutoHideParentSizeThreshold->Value() &&
         FSize->Value() == other->FSize->Value();
}

TRect TKVXPlaceInfo::CalculatePosition(const TRect& R) const {
  const TRect& margins = FMargins->Value();
  // Left and right margins are measured against the width, top and bottom against the height: 10
  // percent of a parent 400 wide is 40 pixels.
  const auto inPixels = [&](TAnchorKind ASide, int32_t AMargin, int32_t AExtent) {
    return FMarginsInPercents.Contains(ASide) ? MulDiv(AExtent, AMargin, 100) : AMargin;
  };
  TRect result(R.Left + inPixels(akLeft, margins.Left, zrRectWidth(R)),
               R.Top + inPixels(akTop, margins.Top, zrRectHeight(R)),
               R.Right - inPixels(akRight, margins.Right, zrRectWidth(R)),
               R.Bottom - inPixels(akBottom, margins.Bottom, zrRectHeight(R)));
  // The margins are applied before the anchors are looked at, and PlaceAxis then overwrites the
  // side it derives. In a parent from 0 to 400 with a left margin of 40, only the left anchor and
  // a width of 100, the result runs from 40 to 140 and the right margin has no effect.
  PlaceAxis(result.Left, result.Right, FAnchors.Contains(akLeft), FAnchors.Contains(akRight), FSize->Width());
  PlaceAxis(result.Top, result.Bottom, FAnchors.Contains(akTop), FAnchors.Contains(akBottom), FSize->Height());
  return result;
}

// One side is enough, and equality already hides: a threshold of 300 by 0 hides the view in a
// parent 300 wide, shows it at 301, and pays no attention to the height.
bool TKVXPlaceInfo::CheckAutoHide(const TRect& AParentBounds) const {
  const TSize& threshold = FAutoHideParentSizeThreshold->Value();
  return (threshold.cx > 0 && threshold.cx >= zrRectWidth(AParentBounds)) ||
         (threshold.cy > 0 && threshold.cy >= zrRectHeight(AParentBounds));
}

// Works on copies of the margins and size, so what is not recalculated is written back as it was.
// On an axis without anchors just the size is taken over, since CalculatePosition centres the view
// there.
void TKVXPlaceInfo::SetParameters(const TRect& ABounds, const TRect& AParentBounds) {
  TRect margins = FMargins->Value();
  TSize size = FSize->Value();
  const int32_t parentWidth = zrRectWidth(AParentBounds);
  const int32_t parentHeight = zrRectHeight(AParentBounds);
  // The reverse of inPixels in CalculatePosition: a distance of 40 in a parent 400 wide becomes
  // 100 * 40 / 400 = 10 percent. Percent margins are whole numbers, so other distances are
  // rounded.
  const auto margin = [&](TAnchorKind ASide, int32_t ADistance, int32_t AExtent) {
    return FMarginsInPercents.Contains(ASide) ? MulDiv(100, ADistance, AExtent) : ADistance;
  };
  if (FAnchors.Contains(akLeft)) margins.Left = margin(akLeft, ABounds.Left - AParentBounds.Left, parentWidth);
  if (FAnchors.Contains(akRight)) margins.Right = margin(akRight, AParentBounds.Right - ABounds.Right, parentWidth);
  // CalculatePosition ignores the size on a stretched axis, so the stored one is kept there and
  // applies again when an anchor is removed.
  if (!(FAnchors.Contains(akLeft) && FAnchors.Contains(akRight))) size.cx = zrRectWidth(ABounds);
  if (FAnchors.Contains(akTop)) margins.Top = margin(akTop, ABounds.Top - AParentBounds.Top, parentHeight);
  if (FAnchors.Contains(akBottom))
    margins.Bottom = margin(akBottom, AParentBounds.Bottom - ABounds.Bottom, parentHeight);
  if (!(FAnchors.Contains(akTop) && FAnchors.Contains(akBottom))) size.cy = zrRectHeight(ABounds);
  FMargins->SetValue(margins);
  FSize->SetValue(size);
}

void TKVXPlaceInfo::Load(const TZRLXMLNode* ANode) {
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  // Flag sets are stored as a rectangle of zeros and ones in the order left, top, right, bottom;
  // anchored left and top is 1, 1, 0, 0.
  SetAnchors(RectToAnchors(SkinStrToRect(attributes->GetValue("placement_anchors"))));
  FAutoHideParentSizeThreshold->SetValue(SkinStrToSize(attributes->GetValue("placement_autohide_threshold")));
  FMargins->SetValue(SkinStrToRect(attributes->GetValue("placement_margins")));
  SetMarginsInPercents(RectToAnchors(SkinStrToRect(attributes->GetValue("placement_margins_is_in_percents"))));
  FSize->SetValue(SkinStrToSize(attributes->GetValue("placement_size")));
}

// A skipped attribute is not removed from ANode, so a node that already carries placement
// attributes keeps the old ones.
void TKVXPlaceInfo::Save(TZRLXMLNode* ANode) const {
  TZRLXMLAttributes* attributes = ANode->Attributes();
  if (!FAnchors.IsEmpty()) attributes->SetValue("placement_anchors", SkinRectToStr(AnchorsToRect(FAnchors)));
  if (FAutoHideParentSizeThreshold->Value() != TSize())
    attributes->SetValue("placement_autohide_threshold", SkinSizeToStr(FAutoHideParentSizeThreshold->Value()));
  if (!zrRectIsNull(FMargins->Value())) attributes->SetValue("placement_margins", SkinRectToStr(FMargins->Value()));
  if (!FMarginsInPercents.IsEmpty())
    attributes->SetValue("placement_margins_is_in_percents", SkinRectToStr(AnchorsToRect(FMarginsInPercents)));
  if (FSize->Value() != TSize()) attributes->SetValue("placement_size", SkinSizeToStr(FSize->Value()));
}

void TKVXPlaceInfo::SetAnchors(TAnchors AValue) {
  if (AValue == FAnchors) return;
  FAnchors = AValue;
  Changed();
}

void TKVXPlaceInfo::SetMarginsInPercents(TAnchors AValue) {
  if (AValue == FMarginsInPercents) return;
  FMarginsInPercents = AValue;
  Changed();
}

void TKVXPlaceInfo::Changed() {
  if (FOnChange.Assigned()) FOnChange(this);
}

// The part that changed is dropped; the listener receives the place info instead.
void TKVXPlaceInfo::PartChanged(TObject* /*ASender*/) { Changed(); }

// ---- TKVXBindings ---------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXBindings)

void TKVXBindings::PublishProperties(TClassPublisher<TKVXBindings>& P) {
  P.Property(u"Binder", &TKVXBindings::Binder, &TKVXBindings::SetBinder);
  P.Property(u"LinkHighlight", &TKVXBindings::LinkHighlight, &TKVXBindings::SetLinkHighlight);
  P.Property(u"LinkVisibility", &TKVXBindings::LinkVisibility, &TKVXBindings::SetLinkVisibility);
}

// After an earlier Release the texts are already empty, so SetLink returns at once and the
// controller hears nothing a second time.
void TKVXBindings::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { Release(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TKVXBindings::Load(const TZRLXMLNode* ANode) {
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  SetBinder(attributes->GetValue("binder"));
  SetLinkHighlight(attributes->GetValue("bHighlight"));
  SetLinkVisibility(attributes->GetValue("bVisibility"));
}

void TKVXBindings::Save(TZRLXMLNode* ANode) const {
  TZRLXMLAttributes* attributes = ANode->Attributes();
  if (!FBinder.empty()) attributes->SetValue("binder", FBinder);
  if (!FLinkHighlight.empty()) attributes->SetValue("bHighlight", FLinkHighlight);
  if (!FLinkVisibility.empty()) attributes->SetValue("bVisibility", FLinkVisibility);
}

// Emptying LinkVisibility has a side effect: a view that had such a link and is not being
// destroyed becomes visible.
void TKVXBindings::Release() {
  SetLinkHighlight(UnicodeString());
  SetLinkVisibility(UnicodeString());
  SetBinder(UnicodeString());
}

bool TKVXBindings::SetLink(UnicodeString& AField, const UnicodeString& AValue, int32_t ALinkType) {
  if (AValue == AField) return false;
  // The controller receives both the new and the old text, so the call has to come before the
  // assignment; afterwards AField would hold the new text twice over. If the call throws, the old
  // text stays in place.
  if (FView != nullptr)
    if (TKVXActivityController* controller = FView->Controller())
      controller->SetBindingLink(AValue, AField, FView, ALinkType);
  AField = AValue;
  return true;
}

void TKVXBindings::SetBinder(const UnicodeString& AValue) { SetLink(FBinder, AValue, BinderLink); }

void TKVXBindings::SetLinkHighlight(const UnicodeString& AValue) {
  SetLink(FLinkHighlight, AValue, HighlightLink);
}

// The result of SetLink matters here: setting an empty text over an empty one returns false, so a
// view hidden by other means is not shown by accident.
void TKVXBindings::SetLinkVisibility(const UnicodeString& AValue) {
  // A view being destroyed keeps its visibility: nobody sees it change any more.
  if (SetLink(FLinkVisibility, AValue, VisibilityLink) && FLinkVisibility.empty() && FView != nullptr &&
      !FView->IsDestroying())
    FView->SetVisible(true);
}
