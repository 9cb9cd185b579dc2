/*
 * Draws a group box whose frame is interrupted by its caption, and which can carry a check box
 * that disables or folds the children. Calculate lays out the caption and the frame on a bounds
 * change, a new handle or a full refresh; painting, the client area and auto-sizing then read the
 * rectangles it left. Mouse and key input goes on to the caption's view info, which also holds
 * whether the box is checked and shown. A changed check box setting ends in ApplyCheckBox, which
 * enables, disables or folds. While the group is folded, SetBounds, CanAutoSize and
 * AdjustClientRect work with the folded height.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"

#include <algorithm>
#include <cmath>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Messages.h"

ZRL_IMPLEMENT_ENUM(TZRLGroupBoxCheckBoxAction, u"cbaNone", u"cbaToggleChildrenEnableState", u"cbaToggleMinimizeState")

ZRL_IMPLEMENT_CLASS(TZRLGroupBoxCaptionStyle)
ZRL_IMPLEMENT_CLASS(TZRLGroupBoxStyle)
ZRL_IMPLEMENT_CLASS(TZRLCustomGroupBox, IZRLButtonOwner)
ZRL_IMPLEMENT_CLASS(TZRLGroupBoxCheckBox)
ZRL_IMPLEMENT_CLASS(TZRLGroupBox)

namespace {

// The identifiers of "CheckBoxMode" that older streams hold.
constexpr std::u16string_view kLegacyModeNone = u"msgcbNone";
constexpr std::u16string_view kLegacyModeToggleEnableState = u"msgcbToggleEnableState";

// The frame's room on every side, at any DPI: it is drawn in single pixels.
constexpr int32_t kContentOffset = 2;

// Children below the visible part reach this far down while the group is minimized.
constexpr int32_t kMinimizedClientBottom = 65535;

}  // namespace

// ==== Styles ====

void TZRLGroupBoxCaptionStyle::InitializeResources() {
  TZRLStyleCheckBox::InitializeResources();
  // Comes after the inherited defaults, so that these four colours end with the group header's
  // identifier instead of the check box's own.
  for (int32_t index = 0; index < 4; ++index) GetColor(index)->InitailizeDefaults(u"Groups.Colors.HeaderText", false);
}

void TZRLGroupBoxStyle::InitializeResources() {
  GetColor(0)->InitailizeDefaults(u"Groups.Colors.Border1", true);
  GetColor(1)->InitailizeDefaults(u"Groups.Colors.Border2", true);
  GetColor(2)->InitailizeDefaults(u"Groups.Colors.Background1", true);
  GetColor(3)->InitailizeDefaults(u"Groups.Colors.Background2", true);
}

// ==== TZRLCustomGroupBox ====

void TZRLCustomGroupBox::PublishProperties(TClassPublisher<TZRLCustomGroupBox>& P) {
  using C = TZRLCustomGroupBox;
  P.Property(u"AutoSize", &C::AutoSize, &C::SetAutoSize).Default(false);
  P.Property(u"Borders", &C::Borders, &C::SetBorders).Default(zrAllBorders);
  P.Property(u"Caption", &C::Caption, &C::SetCaption);
  P.Property(u"DoubleBuffered", &C::DoubleBuffered, &C::SetDoubleBuffered).Default(true);
  P.Property(u"Padding", &C::Padding, &C::SetPadding).Stored(&C::IsPaddingStored);
  P.Property(u"StyleCaption", &C::StyleCaption, &C::SetStyleCaption);
  P.Property(u"Transparent", &C::Transparent, &C::SetTransparent).Default(false);
}

TZRLCustomGroupBox::TZRLCustomGroupBox(TComponent* AOwner) : TZRLContainer(AOwner) {
  SetControlStyle(ControlStyle() + csAcceptsControls);
  SetDoubleBuffered(true);
  Padding()->SetAll(kDefaultPadding);
}

TZRLCustomGroupBox::~TZRLCustomGroupBox() = default;

void TZRLCustomGroupBox::AfterConstruction() {
  // Here, not in the constructor: only a whole object reaches a descendant's factory.
  FStyleCaption = CreateStyleCaption();
  FCaptionViewInfo = MakeOwned<TZRLCheckBoxViewInfo>(this);
  FCaptionViewInfo->SetAlignment(taLeftJustify);
  // Checked and hidden are the defaults published for Checked and Visible, which read this view
  // info directly.
  FCaptionViewInfo->SetCheckState(cbChecked);
  FCaptionViewInfo->SetShowCheckMark(false);
  FCaptionViewInfo->OnClick = MethodOf<&TZRLCustomGroupBox::CaptionClick>(this);
  TZRLContainer::AfterConstruction();
}

// A running fade holds the view info, so the fades end here, before the inherited part and the
// destructor take the control down.
void TZRLCustomGroupBox::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] {
    if (FCaptionViewInfo) FCaptionViewInfo->EndAnimations();
  });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLStyleBackground> TZRLCustomGroupBox::CreateStyle() { return MakeOwned<TZRLGroupBoxStyle>(this); }

const UnicodeString& TZRLCustomGroupBox::Caption() const {
  // Static, because the method returns a reference that must outlive the call.
  static const UnicodeString none;
  // The platform asks for the client area while the control is being made.
  return FCaptionViewInfo ? FCaptionViewInfo->Caption() : none;
}

void TZRLCustomGroupBox::SetCaption(const UnicodeString& AValue) {
  if (AValue == Caption()) return;
  FCaptionViewInfo->SetCaption(AValue);
  // The refresh lays out the caption's new place first; Realign then moves the children by it,
  // since a caption appearing or going changes where the client area starts.
  FullRefresh();
  Realign();
}

void TZRLCustomGroupBox::Calculate(const TRect& R) {
  // Laid out while it is being made, before its caption is there.
  if (!FCaptionViewInfo) return;
  const bool checkable = FCaptionViewInfo->ShowCheckMark();
  // Only a group with a check mark has something to do with the keyboard, so only that one takes
  // Tab and focus on a click.
  SetTabStop(checkable);
  SetFocusOnClick(checkable);
  // The order matters: the frame's top is taken from the caption area, and the view info is laid
  // out in the content rectangle set there.
  CalculateCaptionArea(R);
  CalculateFrameRect(R);
  FCaptionViewInfo->SetIsEnabled(Enabled());
  FCaptionViewInfo->Calculate(FCaptionContentRect);
}

void TZRLCustomGroupBox::CalculateCaptionArea(const TRect& R) {
  if (Caption().empty()) {
    // Without text the caption is a strip of no height at the top: the frame then starts at R.Top
    // and Paint cuts no gap into it.
    FCaptionArea = FCaptionContentRect = TRect(R.Left, R.Top, R.Right, R.Top);
    return;
  }
  int32_t width = 0, height = 0;
  FCaptionViewInfo->CalculateAutoSize(width, height, true);
  const TRect padding = Padding()->GetScaledMargins(GetScaleFactor());
  // Rounded half to even, as the scale's other roundings of this kind are.
  const auto extra = static_cast<int32_t>(std::nearbyint(GetScaleFactor()->ApplyF(3)));
  const int32_t left = padding.Left + kContentOffset + extra;
  const int32_t right = padding.Right + kContentOffset + extra;
  // A long caption is cut to the room between the two insets: a text 200 wide in a control 150
  // wide with insets of 10 gets 130. A control narrower than its insets gives 0, never a negative
  // width.
  width = std::max(0, std::min(width, R.Width() - left - right));
  FCaptionContentRect = TRect(R.Left + left, R.Top, R.Left + left + width, R.Top + height);
  // The gap in the frame is a little wider than the text, so the line does not touch it: at a
  // scale of 1, content from 10 to 60 gives an area from 8 to 62.
  const int32_t widen = GetScaleFactor()->Apply(2);
  FCaptionArea = TRect(FCaptionContentRect.Left - widen, FCaptionContentRect.Top, FCaptionContentRect.Right + widen,
                       FCaptionContentRect.Bottom);
}

void TZRLCustomGroupBox::CalculateFrameRect(const TRect& R) {
  // The top line runs through the middle of the caption: a caption from 0 to 17 puts it at 8.
  FFrameRect = TRect(R.Left, (FCaptionArea.Top + FCaptionArea.Bottom) / 2, R.Right, R.Bottom);
}

void TZRLCustomGroupBox::GetContentOffset(TRect& R) const {
  R = TRect(kContentOffset, kContentOffset, kContentOffset, kContentOffset);
  // The frame's top line sits lower when there is a caption, so its position replaces the fixed
  // top offset. The caption's lower half is left to AdjustClientRect.
  if (!Caption().empty()) R.Top = FFrameRect.Top;
}

void TZRLCustomGroupBox::AdjustClientRect(TRect& ARect) {
  TZRLContainer::AdjustClientRect(ARect);
  // Children may overlap the caption's last pixel row but go no higher: with its bottom at 17, an
  // inherited top of 12 becomes 16, while a larger one from the padding stays.
  if (!Caption().empty()) ARect.Top = std::max(ARect.Top, FCaptionArea.Bottom - 1);
}

bool TZRLCustomGroupBox::CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) {
  const bool result = TZRLContainer::CanAutoSize(ANewWidth, ANewHeight);
  // An auto-sized group with few or no children still has room for its caption, as the last
  // Calculate placed it.
  ANewWidth = std::max(ANewWidth, FCaptionArea.Right);
  ANewHeight = std::max(ANewHeight, FCaptionArea.Bottom);
  return result;
}

void TZRLCustomGroupBox::BoundsChanged() {
  TZRLContainer::BoundsChanged();
  Calculate(ClientRect());
}

void TZRLCustomGroupBox::CreateHandle() {
  TZRLContainer::CreateHandle();
  Calculate(ClientRect());
}

void TZRLCustomGroupBox::DoFullRefresh() {
  TZRLContainer::DoFullRefresh();
  Calculate(ClientRect());
}

void TZRLCustomGroupBox::FocusChanged() {
  TZRLContainer::FocusChanged();
  // The focus shows on the caption, and there may be none yet while the control is being made.
  if (FCaptionViewInfo) FCaptionViewInfo->SetIsFocused(Focused());
  Invalidate();
}

void TZRLCustomGroupBox::SetTargetDPI(int32_t AValue) {
  TZRLContainer::SetTargetDPI(AValue);
  FStyleCaption->SetTargetDPI(AValue);
}

void TZRLCustomGroupBox::Paint() {
  TCanvas* canvas = Canvas();
  // The clip region changed below belongs to the DC, so it is put back on every way out, an
  // exception included.
  const int32_t saved = zrSaveDC(canvas);
  const TScopeExit restored([canvas, saved] { zrRestoreDC(canvas, saved); });
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsClear);
  // Drawn before its area is clipped out; from there on neither the content nor the border can
  // paint over it.
  DrawCaption(canvas, FCaptionArea);
  // The frame runs behind the caption, broken where the caption is.
  if (!FCaptionArea.IsEmpty())
    ExcludeClipRect(canvas->Handle(), FCaptionArea.Left, FCaptionArea.Top, FCaptionArea.Right, FCaptionArea.Bottom);
  TRect content = ClientRect();
  AdjustClientRect(content);
  DrawContent(canvas, content);
  Style()->DrawBorder(canvas, FFrameRect, Borders());
}

void TZRLCustomGroupBox::DrawCaption(TCanvas* ACanvas, const TRect&) { FCaptionViewInfo->Draw(ACanvas); }

TControlCursor TZRLCustomGroupBox::GetCursor(const TPoint& P) {
  // The hand shows over the mark alone; the caption's text keeps the inherited cursor.
  if (FCaptionViewInfo->ShowCheckMark() && FCaptionViewInfo->CheckMarkRect().Contains(P)) return crHandPoint;
  return TZRLContainer::GetCursor(P);
}

void TZRLCustomGroupBox::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TZRLContainer::KeyDown(AKey, AShift);
  // The inherited call runs first and may consume the key by setting it to 0; the caption then
  // does not see it.
  if (AKey != 0) FCaptionViewInfo->KeyDown(AKey, AShift);
}

void TZRLCustomGroupBox::KeyUp(uint16_t& AKey, TShiftState AShift) {
  TZRLContainer::KeyUp(AKey, AShift);
  if (AKey != 0) FCaptionViewInfo->KeyUp(AKey, AShift);
}

void TZRLCustomGroupBox::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  // Handlers run by the inherited call may free this control, so the caption is touched only if
  // the control is still there. MouseMove and MouseUp do the same.
  const TZRLWeak<TZRLCustomGroupBox> alive = this;
  TZRLContainer::MouseDown(AButton, AShift, X, Y);
  if (alive) FCaptionViewInfo->MouseDown(AButton, TPoint(X, Y));
}

void TZRLCustomGroupBox::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomGroupBox> alive = this;
  TZRLContainer::MouseMove(AShift, X, Y);
  if (alive) FCaptionViewInfo->MouseMove(TPoint(X, Y));
}

void TZRLCustomGroupBox::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomGroupBox> alive = this;
  TZRLContainer::MouseUp(AButton, AShift, X, Y);
  if (alive) FCaptionViewInfo->MouseUp(mbLeft, TPoint(X, Y));
}

void TZRLCustomGroupBox::MouseLeave() {
  TZRLContainer::MouseLeave();
  // A point outside the client area lies on no part of the caption, so its hover state ends.
  FCaptionViewInfo->MouseMove(TPoint(-1, -1));
}

void TZRLCustomGroupBox::WndProc(TMessage& AMessage) {
  TZRLContainer::WndProc(AMessage);
  // The caption keeps its own enabled flag, which Calculate copies from the control during the
  // refresh.
  if (AMessage.Msg == CM_ENABLEDCHANGED) FullRefresh();
}

void TZRLCustomGroupBox::CaptionClick(TObject*) { DoCaptionClick(); }

// ==== TZRLGroupBoxCheckBox ====

void TZRLGroupBoxCheckBox::PublishProperties(TClassPublisher<TZRLGroupBoxCheckBox>& P) {
  using C = TZRLGroupBoxCheckBox;
  P.Property(u"Action", &C::Action, &C::SetAction).Default(cbaNone);
  P.Property(u"Checked", &C::Checked, &C::SetChecked).Default(true);
  P.Property(u"Visible", &C::Visible, &C::SetVisible).Default(false);
}

void TZRLGroupBoxCheckBox::Assign(TPersistent* ASource) {
  auto* source = Cast<TZRLGroupBoxCheckBox>(ASource);
  if (!source) {
    TPersistent::Assign(ASource);
    return;
  }
  // Visible comes last: on a hidden box the first two only store their values, because
  // ApplyCheckBox ignores a hidden box, and the action then runs once, when the box is shown.
  SetAction(source->Action());
  SetChecked(source->Checked());
  SetVisible(source->Visible());
}

void TZRLGroupBoxCheckBox::SetAction(TZRLGroupBoxCheckBoxAction AValue) {
  if (FAction == AValue) return;
  // Unfolds while the old action still stands, so a group leaving cbaToggleMinimizeState does not
  // stay folded. If the new action folds, ApplyCheckBox folds it again from the check state.
  FOwner->SetMinimized(false);
  FAction = AValue;
  FOwner->ApplyCheckBox();
}

bool TZRLGroupBoxCheckBox::Checked() const { return FOwner->CaptionViewInfo()->CheckState() == cbChecked; }

void TZRLGroupBoxCheckBox::SetChecked(bool AValue) {
  if (Checked() == AValue) return;
  FOwner->CaptionViewInfo()->SetCheckState(AValue ? cbChecked : cbUnchecked);
  FOwner->ApplyCheckBox();
}

bool TZRLGroupBoxCheckBox::Visible() const { return FOwner->CaptionViewInfo()->ShowCheckMark(); }

void TZRLGroupBoxCheckBox::SetVisible(bool AValue) {
  if (Visible() == AValue) return;
  FOwner->CaptionViewInfo()->SetShowCheckMark(AValue);
  // The mark changes the caption's size, so the layout is renewed before ApplyCheckBox may fold
  // the group to it.
  FOwner->FullRefresh();
  FOwner->ApplyCheckBox();
}

// ==== TZRLGroupBox ====

void TZRLGroupBox::PublishProperties(TClassPublisher<TZRLGroupBox>& P) {
  using C = TZRLGroupBox;
  P.Property(u"CheckBox", &C::CheckBox, &C::SetCheckBox);
  P.Event<TNotifyEvent>(u"OnCheckBoxStateChanged");
}

TZRLGroupBox::TZRLGroupBox(TComponent* AOwner) : TZRLCustomGroupBox(AOwner) {
  // Nothing may ask it for Checked or Visible yet: both read the caption's view info, which is
  // made only in AfterConstruction.
  FCheckBox = MakeOwned<TZRLGroupBoxCheckBox>(this);
}

TZRLGroupBox::~TZRLGroupBox() = default;

TOwned<TZRLStyleCheckBox> TZRLGroupBox::CreateStyleCaption() { return MakeOwned<TZRLGroupBoxCaptionStyle>(this); }

void TZRLGroupBox::DoCaptionClick() { FCheckBox->Toggle(); }

void TZRLGroupBox::ApplyCheckBox() {
  // At design time, or with the box hidden, the check state is kept but has no effect and the
  // event stays silent.
  if (IsDesigning() || !FCheckBox->Visible()) return;
  const TZRLWeak<TZRLGroupBox> alive = this;
  const TZRLGroupBoxCheckBoxAction action = FCheckBox->Action();
  if (action == cbaToggleChildrenEnableState || action == cbaToggleMinimizeState) {
    // Folding disables the children too, so that Tab cannot land on a control that is out of
    // sight. A handler of that change may free the group, hence the check after it.
    SetChildrenEnabled(FCheckBox->Checked());
    if (!alive) return;
    if (action == cbaToggleMinimizeState) SetMinimized(!FCheckBox->Checked());
  }
  if (OnCheckBoxStateChanged.Assigned()) OnCheckBoxStateChanged(this);
}

bool TZRLGroupBox::WasDisabledBefore(TControl* AControl) const {
  // The references are weak: a freed child reads as nil and so matches no living control, even one
  // made later at the same address.
  return std::any_of(FDisabledControls.begin(), FDisabledControls.end(),
                     [AControl](const TZRLWeak<TControl>& AKept) { return AKept.get() == AControl; });
}

void TZRLGroupBox::SetChildrenEnabled(bool AEnabled) {
  if (AEnabled) {
    // An Enabled change sends messages whose handlers may add or free children: the walk calls
    // each child present at its start and still there at its turn.
    WalkControls([this](TControl* AChild) {
      if (!WasDisabledBefore(AChild)) AChild->SetEnabled(true);
    });
    // Cleared only after the walk, which consults the list for each child.
    FDisabledControls.clear();
    return;
  }
  // Noted before the walk, after which every child would look disabled. With A enabled and B
  // disabled, unchecking notes B and disables A; checking again enables A and leaves B as it was.
  for (int32_t i = 0; i < ControlCount(); ++i)
    if (TControl* child = Controls(i); !child->Enabled() && !WasDisabledBefore(child)) FDisabledControls.emplace_back(child);
  WalkControls([](TControl* AChild) { AChild->SetEnabled(false); });
}

void TZRLGroupBox::SetMinimized(bool AValue) {
  if (FMinimized == AValue) return;
  // The caption's place as it is now: the folded height follows from it.
  Calculate(ClientRect());
  // Saved before the flag is set, while Height is still the full one.
  if (AValue) FRestoredHeight = Height();
  FMinimized = AValue;
  // The flag has to change first, since SetBounds forces the folded height as long as it is set. A
  // group 200 high saves 200 when it folds and gets 200 back when it unfolds.
  SetBounds(Left(), Top(), Width(), FMinimized ? MinimizedHeight() : FRestoredHeight);
  AdjustSize();
  Realign();
}

void TZRLGroupBox::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // Position and width may change while folded, but whatever height the caller or an alignment
  // asks for is replaced. The height to restore is not touched.
  if (FMinimized) AHeight = MinimizedHeight();
  TZRLCustomGroupBox::SetBounds(ALeft, ATop, AWidth, AHeight);
}

bool TZRLGroupBox::CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) {
  const bool result = TZRLCustomGroupBox::CanAutoSize(ANewWidth, ANewHeight);
  if (FMinimized) ANewHeight = MinimizedHeight();
  return result;
}

void TZRLGroupBox::AdjustClientRect(TRect& ARect) {
  TZRLCustomGroupBox::AdjustClientRect(ARect);
  // The children's area starts below the visible edge and is made very tall, so aligned children
  // are clipped from view instead of being squeezed into no height.
  if (FMinimized) ARect = TRect(ARect.Left, MinimizedHeight(), ARect.Right, kMinimizedClientBottom);
}

void TZRLGroupBox::DefineProperties(TFiler* AFiler) {
  TZRLCustomGroupBox::DefineProperties(AFiler);
  // Both old names are only read: they have no writer, and the last argument says there is nothing
  // to store.
  AFiler->DefineProperty(u"CheckBoxMode", [this](TReader* AReader) { ReadCheckBoxMode(AReader); }, {}, false);
  AFiler->DefineProperty(u"CheckBoxState", [this](TReader* AReader) { ReadCheckBoxState(AReader); }, {}, false);
}

void TZRLGroupBox::ReadCheckBoxMode(TReader* AReader) {
  // Read whole before anything changes: a value of another kind raises and the box stays as it was.
  const UnicodeString mode = AReader->ReadIdent();
  // "msgcbToggleEnableState" gives the enabling action and a visible box, "msgcbNone" no action
  // and a hidden one; any other identifier gives a visible box without an action.
  FCheckBox->SetAction(mode == kLegacyModeToggleEnableState ? cbaToggleChildrenEnableState : cbaNone);
  FCheckBox->SetVisible(mode != kLegacyModeNone);
}

void TZRLGroupBox::ReadCheckBoxState(TReader* AReader) { FCheckBox->SetChecked(AReader->ReadBoolean()); }

// ==== UI insight ====

bool TZRLUIInsightAdapterGroupBox::MakeVisible(TObject* AObject) const {
  // Only answers whether the object can be seen, and unfolds nothing: False for a folded group,
  // True for an open one and for an object of another class.
  auto* group = Cast<TZRLGroupBox>(AObject);
  return !group || !group->Minimized();
}
