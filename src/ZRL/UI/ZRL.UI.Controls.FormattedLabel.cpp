/*
 * Shows marked-up text with clickable links, either scrolling or cut with an ellipsis. The caption
 * is the source: CM_TEXTCHANGED carries it to the sub-class, which hands it to a text layout
 * object. The view info fits that layout to the client area, draws it and records the link under
 * the pointer; the controller reads that record to decide what a click does. The property setters
 * compare first and end in a full refresh, so the view info computes the layout anew. Style and
 * text have to exist before the view info first lays out and have to outlive it.
 */
#include "ZRL/UI/ZRL.UI.Controls.FormattedLabel.h"

#include <climits>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "ZRL/Base/ZRL.Utils.Shell.h"

ZRL_IMPLEMENT_CLASS(TZRLStyleFormattedLabel)
ZRL_IMPLEMENT_CLASS(TZRLFormattedLabelFormattedText)
ZRL_IMPLEMENT_CLASS(TZRLFormattedLabelSubClassViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLFormattedLabelSubClassController)
ZRL_IMPLEMENT_CLASS(TZRLFormattedLabelSubClass)
ZRL_IMPLEMENT_CLASS(TZRLFormattedLabel)

namespace {
// The key under which the view info stores the link in the hit test and the controller looks it
// up; both sides have to use the same one.
constexpr std::u16string_view kHyperlink = u"Hyperlink";
}  // namespace

// ==== TZRLStyleFormattedLabel ====

void TZRLStyleFormattedLabel::PublishProperties(TClassPublisher<TZRLStyleFormattedLabel>& P) {
  using S = TZRLStyleFormattedLabel;
  // Index 10 is the slot that ColorTextHyperlink reads and InitializeResources fills, so the three
  // have to agree.
  P.Indexed(u"ColorTextHyperlink", 10, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
}

// The inherited version is not called, so slots 0 to 5 get their defaults here along with the
// label's own slot 10.
void TZRLStyleFormattedLabel::InitializeResources() {
  GetColor(0)->InitailizeDefaults(u"Common.Colors.Border1", true);
  GetColor(1)->InitailizeDefaults(u"Common.Colors.Border2", true);
  GetColor(2)->InitailizeDefaults(u"Labels.Colors.Background", true);
  GetColor(3)->InitailizeDefaults(u"Labels.Colors.Background", true);
  GetColor(4)->InitailizeDefaults(u"Labels.Colors.Text", false);
  GetColor(5)->InitailizeDefaults(u"Labels.Colors.TextDisabled", false);
  GetColor(10)->InitailizeDefaults(u"Labels.Colors.TextHyperlink", false);
}

// ==== TZRLFormattedLabelFormattedText ====

TZRLFormattedLabelFormattedText::TZRLFormattedLabelFormattedText(TFont* AFont, TZRLFormattedLabelSubClass* AOwner)
    : TZRLTextLayout(AFont), FOwner(AOwner) {}

// The style is asked at each call, so the answer follows the current style and enabled state. In a
// disabled label links take the disabled text colour and no longer stand out by colour.
TColor TZRLFormattedLabelFormattedText::GetDefaultHyperLinkColor() {
  TZRLStyleFormattedLabel* style = FOwner->Style();
  return (FOwner->EnabledContent() ? style->ColorTextHyperlink() : style->ColorTextDisabled())->AsColor();
}

TColor TZRLFormattedLabelFormattedText::GetDefaultTextColor() {
  return FOwner->Style()->GetTextColor(FOwner->EnabledContent());
}

// ==== TZRLFormattedLabelSubClassViewInfo ====

TZRLFormattedLabelSubClassViewInfo::~TZRLFormattedLabelSubClassViewInfo() = default;

// The cast holds because CreateViewInfo of TZRLFormattedLabelSubClass makes this view info and
// passes itself as the owner.
TZRLFormattedLabelSubClass* TZRLFormattedLabelSubClassViewInfo::LabelSubClass() const {
  return static_cast<TZRLFormattedLabelSubClass*>(SubClass());
}

// Drawing and hit testing both use this point, so a link is found where it is seen. With the
// client area at (2, 2) and the viewport at (0, 30) the origin is (2, -28): the first 30 pixels of
// text lie above the visible part.
TPoint TZRLFormattedLabelSubClassViewInfo::TextOrigin() const noexcept {
  return TPoint(ClientBounds().Left - ViewportX(), ClientBounds().Top - ViewportY());
}

void TZRLFormattedLabelSubClassViewInfo::CalculateContentLayout() {
  TZRLFormattedLabelSubClass* owner = LabelSubClass();
  TZRLTextLayout* text = owner->FormattedText();
  const TRect& client = ClientBounds();
  if (owner->AutoScroll()) {
    // As tall as the text needs: the bar shows when that is more than the client area.
    text->SetOption(tloEndEllipsis, false);
    // Both branches set both options, because the text object is kept between layouts and would
    // otherwise carry over the settings of the other mode.
    text->SetOption(tloEditControl, false);
    // The width is fixed so that rows wrap at the client area; INT_MAX leaves the height open.
    // Text measuring 120 in a client area 50 high then leaves 70 to scroll.
    text->SetBounds(TRect(0, 0, client.Width(), INT_MAX));
    SetContentSize(text->MeasureSize());
  } else {
    // Wrapped rows past the height would be dropped without a mark: the row that does not fit
    // whole goes, and the ellipsis ends the row before it. A label lower than one row still shows
    // that row, cut.
    text->SetOption(tloEndEllipsis, true);
    text->SetOption(tloEditControl, true);
    text->SetBounds(TRect(0, 0, client.Width(), client.Height()));
    text->Calculate();
    // Blocks without rows mean that there is text but not even the first row fitted, as with a row
    // 15 high in a client area of 10. Without the option that row is kept and cut. The next layout
    // turns the option on again and repeats the test.
    if (text->Rows()->Count() == 0 && text->Blocks()->Count() > 0) text->SetOption(tloEditControl, false);
    // Content as large as the client area leaves nothing to scroll in this mode.
    SetContentSize(client.Size());
  }
}

void TZRLFormattedLabelSubClassViewInfo::DoCalculateHitTest(TZRLHitTestInfo* AInfo) {
  inherited::DoCalculateHitTest(AInfo);
  // The inherited step may have given the point to another object; only a point left to the view
  // info itself, inside the client area, is looked up in the text.
  if (AInfo->HitObject() != this || !ClientBounds().Contains(AInfo->HitPoint())) return;
  TZRLTextLayout* text = LabelSubClass()->FormattedText();
  // Made on first use and again only if the layout object has changed, since it is bound to the
  // one it was made for.
  if (!FTextHitTest || FTextHitTest->Owner() != text) FTextHitTest = MakeOwned<TZRLTextLayoutHitTest>(text);
  const TPoint origin = TextOrigin();
  const TPoint& p = AInfo->HitPoint();
  // Converts the point to the text's own coordinates. With an origin of (2, -28), a hit at (12,
  // 12) is looked up at (10, 40).
  text->HitTest(TPoint(p.X - origin.X, p.Y - origin.Y), FTextHitTest.get());
  if (TZRLTextLayoutBlockStyleHyperlink* link = FTextHitTest->Hyperlink()) {
    AInfo->SetHitData(kHyperlink, link);
    AInfo->SetCursor(crHandPoint);
  }
}

void TZRLFormattedLabelSubClassViewInfo::DoDrawCells(TCanvas* ACanvas) {
  LabelSubClass()->FormattedText()->DrawTo(ACanvas, ClientBounds(), TextOrigin());
  inherited::DoDrawCells(ACanvas);
}

// ==== TZRLFormattedLabelSubClassController ====

TZRLFormattedLabelSubClass* TZRLFormattedLabelSubClassController::LabelSubClass() const {
  return static_cast<TZRLFormattedLabelSubClass*>(SubClass());
}

TZRLFormattedLabelSubClassViewInfo* TZRLFormattedLabelSubClassController::ViewInfo() const {
  return LabelSubClass()->ViewInfo();
}

// Reads what the last hit test stored and does not test again. Null means that there is no link
// under the pointer.
TObject* TZRLFormattedLabelSubClassController::HyperlinkAtHitPoint() const { return HitTest()->GetHitData(kHyperlink); }

void TZRLFormattedLabelSubClassController::ProcessMouseDown(TMouseButton AButton, TShiftState AShift) {
  // Each press replaces the last one, also with null when it lands off a link, so an earlier press
  // cannot pair with a later release.
  FPressedLink = HyperlinkAtHitPoint();
  inherited::ProcessMouseDown(AButton, AShift);
}

void TZRLFormattedLabelSubClassController::ProcessMouseClick(TMouseButton AButton, TShiftState AShift) {
  auto* link = Cast<TZRLTextLayoutBlockStyleHyperlink>(HyperlinkAtHitPoint());
  if (AButton == mbLeft && link) {
    // Only a press and a release on the same link execute it.
    if (link == FPressedLink) LabelSubClass()->ExecuteLink(link->Hyperlink());
    // Also reached after a press elsewhere and a release on a link. Nothing is executed then, and
    // the inherited click handling is skipped as well.
    return;
  }
  inherited::ProcessMouseClick(AButton, AShift);
}

// The scroll position lives in the view info, so the wheel and the scroll codes below are only
// passed on to it.
void TZRLFormattedLabelSubClassController::ProcessMouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift) {
  ViewInfo()->ScrollByMouseWheel(ADirection, AShift);
}

void TZRLFormattedLabelSubClassController::ScrollHorizontally(TScrollCode AScrollCode) {
  ViewInfo()->ScrollHorizontally(AScrollCode);
}

void TZRLFormattedLabelSubClassController::ScrollVertically(TScrollCode AScrollCode) {
  ViewInfo()->ScrollVertically(AScrollCode);
}

// ==== TZRLFormattedLabelSubClass ====

void TZRLFormattedLabelSubClass::PublishProperties(TClassPublisher<TZRLFormattedLabelSubClass>& P) {
  P.Property(u"Style", &TZRLFormattedLabelSubClass::Style);
}

TZRLFormattedLabelSubClass::TZRLFormattedLabelSubClass(TComponent* AOwner) : TZRLCompoundControlSubClass(AOwner) {}

TZRLFormattedLabelSubClass::~TZRLFormattedLabelSubClass() = default;

void TZRLFormattedLabelSubClass::AfterConstruction() {
  // Both are there before the view info first lays the text out, at the end of the birth lock.
  FStyle = MakeOwned<TZRLStyleFormattedLabel>(this);
  // The text looks up its default colours through the sub-class's style, so the style is made
  // first.
  FFormattedText = MakeOwned<TZRLFormattedLabelFormattedText>(Font(), this);
  // Matches the default the control publishes for WordWrap.
  FFormattedText->SetOption(tloWordWrap, true);
  inherited::AfterConstruction();
}

void TZRLFormattedLabelSubClass::BeforeDestruction() {
  // The view info and the controller go first: a drag they cancel as they go may still scroll, and
  // scrolling lays the text out with the style's colours.
  TReleaseErrors errors;
  errors.Run([this] { inherited::BeforeDestruction(); });
  // The text goes before the style, since it asks the style for colours.
  errors.Run([this] { FFormattedText.Free(); });
  errors.Run([this] { FStyle.Free(); });
  errors.Raise();
}

TOwned<TZRLCompoundControlSubClassController> TZRLFormattedLabelSubClass::CreateController() {
  return MakeOwned<TZRLFormattedLabelSubClassController>(this);
}

TOwned<TZRLCompoundControlSubClassCustomViewInfo> TZRLFormattedLabelSubClass::CreateViewInfo() {
  return MakeOwned<TZRLFormattedLabelSubClassViewInfo>(this);
}

TZRLFormattedLabelSubClassViewInfo* TZRLFormattedLabelSubClass::ViewInfo() const {
  return static_cast<TZRLFormattedLabelSubClassViewInfo*>(TZRLCompoundControlSubClass::ViewInfo());
}

void TZRLFormattedLabelSubClass::SetTargetDPI(int32_t AValue) {
  // The style is scaled first, so whatever the inherited step sets off already finds it at the new
  // DPI.
  FStyle->SetTargetDPI(AValue);
  inherited::SetTargetDPI(AValue);
}

void TZRLFormattedLabelSubClass::SetAlignment(TAlignment AValue) {
  // Alignment, text and word wrap are kept in the layout object alone, and the getters read them
  // from there. FAutoScroll is a field of its own because it selects the layout mode in
  // CalculateContentLayout.
  if (Alignment() == AValue) return;
  FFormattedText->SetHorzAlignment(AValue);
  FullRefresh();
}

void TZRLFormattedLabelSubClass::SetAutoScroll(bool AValue) {
  if (FAutoScroll == AValue) return;
  FAutoScroll = AValue;
  FullRefresh();
}

void TZRLFormattedLabelSubClass::SetText(const UnicodeString& AValue) {
  if (Text() == AValue) return;
  FFormattedText->SetText(AValue, TZRLTextFormatSettings::Default());
  FullRefresh();
}

void TZRLFormattedLabelSubClass::SetWordWrap(bool AValue) {
  if (WordWrap() == AValue) return;
  FFormattedText->SetOption(tloWordWrap, AValue);
  FullRefresh();
}

// Does not lay out or repaint by itself; the caller has to follow it with a refresh, as the
// control's ResourceChanged does through its inherited step.
void TZRLFormattedLabelSubClass::RefreshFormattedText() { FFormattedText->Refresh(); }

void TZRLFormattedLabelSubClass::MakeVisible(int32_t ARow) {
  // Whatever waits is laid out first (nothing while locked: the rows are those of the last layout).
  Changed({});
  FFormattedText->Calculate();
  TZRLTextLayoutBlockList* rows = FFormattedText->Rows();
  // Rows count from 0, so Count() itself is already out of range.
  if (ARow < 0 || ARow >= rows->Count()) return;
  TZRLFormattedLabelSubClassViewInfo* viewInfo = ViewInfo();
  const TRect& row = (*rows)[ARow]->Bounds();
  const int32_t top = viewInfo->ViewportY();
  // Row bounds and the viewport are both measured from the top of the text, so no origin is
  // needed. With the viewport at 0 and 50 pixels visible, a row from 60 to 75 moves it by 25; with
  // the viewport at 40, a row from 15 to 30 moves it by -25, to 15.
  viewInfo->SetViewportY(
      top + zrCalculateMakeVisibleDelta(row.Top, row.Bottom, top, top + viewInfo->ClientBounds().Height()));
}

void TZRLFormattedLabelSubClass::ExecuteLink(const UnicodeString& ALink) {
  // A copy: the handler may change the text the link came from.
  const UnicodeString link = ALink;
  // Starts as false, so the link opens when no handler is assigned or the handler leaves the flag
  // alone.
  bool handled = false;
  if (OnLinkExecute.Assigned()) OnLinkExecute(this, link, handled);
  if (!handled) zrShellOpenWebAddress(link);
}

// ==== TZRLFormattedLabel ====

void TZRLFormattedLabel::PublishProperties(TClassPublisher<TZRLFormattedLabel>& P) {
  using C = TZRLFormattedLabel;
  // The defaults in this list repeat values set elsewhere: AutoScroll in the sub-class's field,
  // WordWrap in its AfterConstruction, FocusOnClick in the constructor below. A change on one side
  // needs the same on the other.
  P.Property(u"Alignment", &C::Alignment, &C::SetAlignment).Default(taLeftJustify);
  P.Property(u"AutoScroll", &C::AutoScroll, &C::SetAutoScroll).Default(true);
  P.Property(u"Borders", &C::Borders, &C::SetBorders).Default(TZRLBorders());
  P.Property(u"FocusOnClick", &C::FocusOnClick, &C::SetFocusOnClick).Default(true);
  P.Property(u"Padding", &C::Padding);
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Property(u"StyleScrollBox", &C::StyleScrollBox, &C::SetStyleScrollBox);
  P.Property(u"Transparent", &C::Transparent, &C::SetTransparent).Default(false);
  P.Property(u"WordWrap", &C::WordWrap, &C::SetWordWrap).Default(true);
  P.Event<TNotifyEvent>(u"OnCalculated");
  P.Event<TZRLFormattedLabelLinkExecuteEvent>(u"OnLinkExecute");
  P.Event<TNotifyEvent>(u"OnUpdateState");
}

TZRLFormattedLabel::TZRLFormattedLabel(TComponent* AOwner) : TZRLCompoundControl(AOwner) { SetFocusOnClick(true); }

TZRLFormattedLabel::~TZRLFormattedLabel() = default;

TOwned<TZRLCompoundControlSubClass> TZRLFormattedLabel::CreateSubClass() {
  return MakeOwned<TZRLFormattedLabelSubClass>(this);
}

void TZRLFormattedLabel::DefineProperties(TFiler* AFiler) {
  inherited::DefineProperties(AFiler);
  // Old text goes in through SetCaption and so takes the same route to the sub-class as any other
  // caption.
  AFiler->DefineProperty(
      u"Text", [this](TReader* AReader) { SetCaption(AReader->ReadString()); }, nullptr, false);
}

void TZRLFormattedLabel::SetDefaultSize() { SetBounds(Left(), Top(), kDefaultWidth, kDefaultHeight); }

void TZRLFormattedLabel::SetBorders(TZRLBorders AValue) {
  if (FBorders == AValue) return;
  // Stored before ResourceChanged, because the new layout asks GetContentOffset, which reads this
  // field.
  FBorders = AValue;
  ResourceChanged();
}

// R receives four insets, not a position. At 150% scale kBorderSize becomes 3, so a frame on the
// left and top only gives (3, 3, 0, 0).
void TZRLFormattedLabel::GetContentOffset(TRect& R) const {
  const int32_t size = const_cast<TZRLFormattedLabel*>(this)->GetScaleFactor()->Apply(kBorderSize);
  R = TRect(FBorders.Contains(mLeft) ? size : 0, FBorders.Contains(mTop) ? size : 0,
            FBorders.Contains(mRight) ? size : 0, FBorders.Contains(mBottom) ? size : 0);
}

TZRLBackgroundStyle TZRLFormattedLabel::GetBackgroundStyle() {
  if (Transparent()) return bsTransparent;
  // Style() goes through the sub-class, so this test has to come before any use of it.
  if (!SubClass()) return bsOpaque;
  // A content colour of None paints nothing (the built-in skins' labels have none): the parent
  // shows there rather than what the window held before.
  TZRLStyleFormattedLabel* style = Style();
  const bool seeThrough =
      style->IsTransparentBackground() || style->ColorContent1()->IsEmpty() || style->ColorContent2()->IsEmpty();
  return seeThrough ? bsSemiTransparent : bsOpaque;
}

void TZRLFormattedLabel::DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) {
  if (SubClass()) Style()->DrawContent(ACanvas, R);
}

void TZRLFormattedLabel::Paint() {
  // The frame is drawn along the whole client rectangle, in the room GetContentOffset sets aside
  // for it.
  if (!FBorders.IsEmpty()) Style()->DrawBorder(Canvas(), ClientRect(), FBorders);
  inherited::Paint();
}

void TZRLFormattedLabel::ResourceChanged() {
  if (IsDestroying()) return;
  // The old measurements are dropped before the inherited step refreshes the content; the other
  // way round the layout could still use them.
  if (SubClass()) SubClass()->RefreshFormattedText();
  inherited::ResourceChanged();
}

void TZRLFormattedLabel::WndProc(TMessage& AMessage) {
  inherited::WndProc(AMessage);
  // Runs after the inherited handling and reads the caption afresh. SetText ignores an equal text,
  // so a repeated notice costs no layout.
  if (AMessage.Msg == CM_TEXTCHANGED && SubClass()) SubClass()->SetText(Caption());
}

// Only the control is registered. Its sub-class, style, text, view info and controller are made
// directly in code and need no lookup by name.
void InitializeFormattedLabels() { RegisterClass(TZRLFormattedLabel::StaticClass()); }

void FinalizeFormattedLabels() { UnRegisterClass(TZRLFormattedLabel::StaticClass()); }
