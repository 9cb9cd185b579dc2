/*
 * Implements a container whose child controls scroll in a client area that WM_NCCALCSIZE shrinks
 * to make room for a border and scroll bars. That frame is painted by PaintFrame and its mouse
 * messages go to the sub-class, which works in window coordinates. Aligning the children measures
 * their extent and gives it to the view info; a scroll comes back through ContentScrolled and
 * moves the child windows. Child positions therefore already include the scroll, and code that
 * needs a content position adds the viewport back.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.ScrollBox.h"

#include <algorithm>

#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"

ZRL_IMPLEMENT_CLASS(TZRLScrollBoxStyle)
ZRL_IMPLEMENT_CLASS(TZRLScrollBoxSubClassViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLScrollBoxSubClassController)
ZRL_IMPLEMENT_CLASS(TZRLScrollBoxSubClass)
ZRL_IMPLEMENT_CLASS(TZRLCustomScrollBox)
ZRL_IMPLEMENT_CLASS(TZRLScrollBox)

// ==== TZRLScrollBoxStyle ====

void TZRLScrollBoxStyle::PublishProperties(TClassPublisher<TZRLScrollBoxStyle>& P) {
  using S = TZRLScrollBoxStyle;
  // The index ties three places together: this list, InitializeResources and the accessors from
  // ColorBorder1 to ColorContent2. Renumbering one of them alone would publish a colour under
  // another one's name.
  P.Indexed(u"ColorBorder1", 0, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorBorder2", 1, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorContent1", 2, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorContent2", 3, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
}

void TZRLScrollBoxStyle::InitializeResources() {
  TZRLStyleScrollBox::InitializeResources();
  GetColor(0)->InitailizeDefaults(u"Common.Colors.Border1", true);
  GetColor(1)->InitailizeDefaults(u"Common.Colors.Border2", true);
  GetColor(2)->InitailizeDefaults(u"Common.Colors.Background1", true);
  GetColor(3)->InitailizeDefaults(u"Common.Colors.Background2", true);
}

void TZRLScrollBoxStyle::DrawBorder(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders) {
  // The two one-pixel lines fill exactly the kBorderSize that BorderMargins reserves on a bordered
  // side, so a thicker frame needs that constant changed with it.
  zrDrawDoubleFrame(ACanvas->Handle(), R, ColorBorder1()->GetValue(), ColorBorder2()->GetValue(), ABorders);
}

void TZRLScrollBoxStyle::DrawContent(TCanvas* ACanvas, const TRect& R) {
  zrFillRectByGradient(ACanvas->Handle(), R, ColorContent1()->GetValue(), ColorContent2()->GetValue(), gmVertical);
}

bool TZRLScrollBoxStyle::IsTransparentBackground() { return zrIsSemitransparent(ColorContent1(), ColorContent2()); }

// ==== TZRLScrollBoxSubClassViewInfo ====

TZRLCustomScrollBox* TZRLScrollBoxSubClassViewInfo::Box() const {
  // The unchecked cast holds because TZRLCustomScrollBox::CreateSubClass makes the sub-class that
  // creates this view info.
  return static_cast<TZRLCustomScrollBox*>(SubClass()->Container()->GetControl());
}

void TZRLScrollBoxSubClassViewInfo::CalculateContentLayout() { SetContentSize(Box()->CalculateContentSize()); }

void TZRLScrollBoxSubClassViewInfo::ContentScrolled(int32_t ADeltaX, int32_t ADeltaY) {
  // The bars follow the viewport first, then the children move and the box shows them.
  SubClass()->Changed({cckViewport});
  Box()->ScrollBy(ADeltaX, ADeltaY);
}

// ==== TZRLScrollBoxSubClassController ====

TZRLScrollBoxSubClassViewInfo* TZRLScrollBoxSubClassController::ViewInfo() const {
  return static_cast<TZRLScrollBoxSubClassViewInfo*>(SubClass()->ViewInfo());
}

// The controller holds no scroll position. Its handlers pass the request to the view info, and the
// children move when that calls ContentScrolled.
void TZRLScrollBoxSubClassController::ScrollHorizontally(TScrollCode AScrollCode) {
  ViewInfo()->ScrollHorizontally(AScrollCode);
}

void TZRLScrollBoxSubClassController::ScrollVertically(TScrollCode AScrollCode) {
  ViewInfo()->ScrollVertically(AScrollCode);
}

void TZRLScrollBoxSubClassController::ProcessMouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift) {
  ViewInfo()->ScrollByMouseWheel(ADirection, AShift);
}

// ==== TZRLScrollBoxSubClass ====

TOwned<TZRLCompoundControlSubClassController> TZRLScrollBoxSubClass::CreateController() {
  // The static casts in ViewInfo() and Style() rely on what these three factories return, so an
  // override must return a type derived from the one made here.
  return MakeOwned<TZRLScrollBoxSubClassController>(this);
}

TOwned<TZRLStyleScrollBox> TZRLScrollBoxSubClass::CreateStyleScrollBox() { return MakeOwned<TZRLScrollBoxStyle>(this); }

TOwned<TZRLCompoundControlSubClassCustomViewInfo> TZRLScrollBoxSubClass::CreateViewInfo() {
  return MakeOwned<TZRLScrollBoxSubClassViewInfo>(this);
}

// ==== TZRLCustomScrollBox ====

void TZRLScrollBox::PublishProperties(TClassPublisher<TZRLScrollBox>& P) {
  using C = TZRLScrollBox;
  // This default and the initialiser of FBorders have to agree, so change them together.
  P.Property(u"Borders", &C::Borders, &C::SetBorders).Default(zrAllBorders);
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Property(u"Transparent", &C::Transparent, &C::SetTransparent).Default(false);
  P.Event<TZRLCustomDrawEvent>(u"OnCustomDraw");
}

TZRLCustomScrollBox::TZRLCustomScrollBox(TComponent* AOwner) : TZRLCompoundControl(AOwner) {
  SetControlStyle(ControlStyle() + csAcceptsControls);
}

TZRLCustomScrollBox::~TZRLCustomScrollBox() = default;

TOwned<TZRLCompoundControlSubClass> TZRLCustomScrollBox::CreateSubClass() {
  return MakeOwned<TZRLScrollBoxSubClass>(this);
}

void TZRLCustomScrollBox::CreateParams(TCreateParams& AParams) {
  TZRLCompoundControl::CreateParams(AParams);
  // Without CS_HREDRAW and CS_VREDRAW a resize does not invalidate the whole client area.
  // CS_DBLCLKS is cleared as well, so a double click in the client area arrives as two plain
  // button presses.
  AParams.WindowClassStyle = 0;
}

TRect TZRLCustomScrollBox::BorderMargins() const {
  // The result holds four widths, not a rectangle: with only the left and top borders it is (2, 2,
  // 0, 0).
  const auto side = [this](TZRLBorder ABorder) { return FBorders.Contains(ABorder) ? kBorderSize : 0; };
  return TRect(side(mLeft), side(mTop), side(mRight), side(mBottom));
}

TPoint TZRLCustomScrollBox::ClientOffset() const {
  const TRect margins = BorderMargins();
  // The bars take their room at the right and bottom, so only the border shifts the client area's
  // origin.
  return TPoint(margins.Left, margins.Top);
}

TRect TZRLCustomScrollBox::ClientRect() const {
  if (HandleAllocated()) return TZRLCompoundControl::ClientRect();
  // Before the window exists: what WM_NCCALCSIZE will leave.
  const TRect margins = BorderMargins();
  // This has to give the same size as WM_NCCALCSIZE, or children laid out early would shift once
  // the window exists. A 200 by 100 box with all borders, a vertical bar measuring 17 and a
  // horizontal one measuring 0 gives 200 - 4 - 17 = 179 by 96. The clamp at the end makes a box
  // smaller than its frame empty, not negative.
  int32_t width = Width() - margins.Left - margins.Right;
  int32_t height = Height() - margins.Top - margins.Bottom;
  if (SubClass()) {
    TZRLScrollBoxSubClassViewInfo* info = SubClass()->ViewInfo();
    width -= info->ScrollBarVert()->MeasureSize();
    height -= info->ScrollBarHorz()->MeasureSize();
  }
  return TRect(0, 0, std::max(0, width), std::max(0, height));
}

TPoint TZRLCustomScrollBox::ViewPoint() const { return SubClass()->ViewInfo()->Viewport(); }

void TZRLCustomScrollBox::SetViewPoint(const TPoint& AValue) { SubClass()->ViewInfo()->SetViewport(AValue); }

void TZRLCustomScrollBox::SetBorders(TZRLBorders AValue) {
  if (FBorders == AValue) return;
  FBorders = AValue;
  // The order matters: BoundsChanged gives the sub-class its new rectangle and has the frame
  // recalculated, so Realign then places the children in the new client area.
  BoundsChanged();
  Realign();
}

TSize TZRLCustomScrollBox::CalculateContentSize() {
  // A child's Left and Top move with the scroll, so the viewport is added back to get a size that
  // does not depend on it. A child at 130, 50 wide, with the viewport at 20, ends at 200 in the
  // content.
  const TPoint viewport = ViewPoint();
  int32_t rightExtent = 0, rightSum = 0, bottomExtent = 0, bottomSum = 0;
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    if (!child->Visible()) continue;
    const TAnchors anchors = child->Anchors();
    switch (child->Align()) {
      // Right-aligned children take their position from the box's width, so only their own widths
      // count, summed because they stand side by side. Left-aligned ones have a fixed place, so
      // the furthest edge counts.
      case alRight: rightSum += child->Width(); break;
      case alLeft: rightExtent = std::max(rightExtent, child->Left() + child->Width() + viewport.X); break;
      case alNone:
        // A child anchored to the right gets its position or width from the box, so letting it set
        // the content's width would be circular.
        if (anchors.Contains(akLeft) && !anchors.Contains(akRight))
          rightExtent = std::max(rightExtent, child->Left() + child->Width() + viewport.X);
        break;
      default: break;
    }
    // The same rules for the height, with alBottom summed and alTop measured by its furthest edge.
    switch (child->Align()) {
      case alBottom: bottomSum += child->Height(); break;
      case alTop: bottomExtent = std::max(bottomExtent, child->Top() + child->Height() + viewport.Y); break;
      case alNone:
        if (anchors.Contains(akTop) && !anchors.Contains(akBottom))
          bottomExtent = std::max(bottomExtent, child->Top() + child->Height() + viewport.Y);
        break;
      default: break;
    }
  }
  // With a furthest left-hand edge of 200 and one right-aligned child 50 wide, the content is 250
  // wide. With no child that counts it is 0 by 0.
  return TSize(rightExtent + rightSum, bottomExtent + bottomSum);
}

void TZRLCustomScrollBox::AdjustClientRect(TRect& ARect) {
  const TPoint viewport = SubClass() ? ViewPoint() : TPoint();
  const TRect client = ClientRect();
  // The rectangle passed in is replaced. With the viewport at (0, 30) and a 200 by 100 client area
  // it becomes (0, -30, 200, 70), so a top-aligned child starts 30 pixels above the visible edge.
  ARect = TRect(-viewport.X, -viewport.Y, client.Width() - viewport.X, client.Height() - viewport.Y);
  TZRLCompoundControl::AdjustClientRect(ARect);
}

void TZRLCustomScrollBox::UpdateContent() {
  if (!SubClass() || IsDestroying()) return;
  TZRLScrollBoxSubClassViewInfo* info = SubClass()->ViewInfo();
  // Copies taken before the layout runs, to be compared after it. Recalculating the frame can
  // resize the client area and align the children again, which leads back here; the pass that
  // finds both bars unmoved ends the cycle.
  const TRect horz = info->ScrollBarHorz()->Bounds();
  const TRect vert = info->ScrollBarVert()->Bounds();
  SubClass()->Changed({cckLayout});
  if (info->ScrollBarHorz()->Bounds() != horz || info->ScrollBarVert()->Bounds() != vert) RecalculateFrame();
}

void TZRLCustomScrollBox::RecalculateFrame() {
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE although the size stays the same. Before the
  // window exists nothing is needed, as ClientRect works the margins out itself.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TZRLCustomScrollBox::AlignControls(TControl* AControl, TRect& ARect) {
  // Measuring comes first, so that a bar that appears or goes has changed the frame before the
  // base places the children.
  UpdateContent();
  TZRLCompoundControl::AlignControls(AControl, ARect);
}

void TZRLCustomScrollBox::DisableAutoRange() { SubClass()->BeginUpdate(); }

void TZRLCustomScrollBox::EnableAutoRange() {
  SubClass()->EndUpdate();
  // Pairs may nest: after two DisableAutoRange calls the first EnableAutoRange leaves the lock
  // held, and the second one measures the children.
  if (!SubClass()->IsUpdateLocked()) UpdateContent();
}

void TZRLCustomScrollBox::BoundsChanged() {
  if (!SubClass()) return;
  const TRect margins = BorderMargins();
  // The rectangle is the window less its border, with the bars' room still inside: (2, 2, 198, 98)
  // for a 200 by 100 box with all borders. The frame is recalculated only afterwards, because
  // WM_NCCALCSIZE asks the sub-class for the bar sizes.
  SubClass()->SetBounds(TRect(margins.Left, margins.Top, std::max(margins.Left, Width() - margins.Right),
                              std::max(margins.Top, Height() - margins.Bottom)));
  RecalculateFrame();
}

void TZRLCustomScrollBox::ScrollBy(int32_t ADeltaX, int32_t ADeltaY) {
  TWinControl::ScrollBy(ADeltaX, ADeltaY);
  if (HandleAllocated()) Update();
}

void TZRLCustomScrollBox::MakeVisible(TControl* AControl) {
  if (!AControl) return;
  HandleNeeded();
  TRect R = AControl->BoundsRect();
  // BoundsRect is relative to the parent, so each step up adds that parent's position: a control
  // at (10, 10) in a panel at (5, 300) is at (15, 310) in the box. For a control outside the box,
  // or the box itself, the parents run out and nothing scrolls.
  for (TWinControl* parent = AControl->Parent(); parent; parent = parent->Parent()) {
    if (parent == this) {
      MakeVisible(R);
      return;
    }
    R = TRect(R.Left + parent->Left(), R.Top + parent->Top(), R.Right + parent->Left(), R.Bottom + parent->Top());
  }
}

void TZRLCustomScrollBox::MakeVisible(const TRect& ARect) {
  const TRect client = ClientRect();
  TPoint viewport = ViewPoint();
  // A rectangle that sticks out on both sides, or is as wide as the client area, stays where it
  // is along that axis: no place would show it whole.
  if (!(ARect.Left < 0 && ARect.Right > client.Width()) && ARect.Width() < client.Width()) {
    // A negative Left is itself the distance to scroll back; an overhang on the right is the
    // distance to go on. In a client area 100 wide, a rectangle from 130 to 170 adds 70 to the
    // viewport and then shows from 60 to 100.
    if (ARect.Left < 0)
      viewport.X += ARect.Left;
    else if (ARect.Right > client.Width())
      viewport.X += ARect.Right - client.Width();
  }
  if (!(ARect.Top < 0 && ARect.Bottom > client.Height()) && ARect.Height() < client.Height()) {
    if (ARect.Top < 0)
      viewport.Y += ARect.Top;
    else if (ARect.Bottom > client.Height())
      viewport.Y += ARect.Bottom - client.Height();
  }
  SetViewPoint(viewport);
}

TZRLBackgroundStyle TZRLCustomScrollBox::GetBackgroundStyle() {
  // The property outranks the style's colours. A box that contains this one also reads the answer,
  // in InvalidateRect, where only an opaque child is left out of the repaint.
  if (Transparent()) return bsTransparent;
  return Style()->IsTransparentBackground() ? bsSemiTransparent : bsOpaque;
}

void TZRLCustomScrollBox::DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) {
  if (zrCallCustomDrawEvent(OnCustomDraw, this, ACanvas, R)) return;
  Style()->DrawContent(ACanvas, R);
}

void TZRLCustomScrollBox::Paint() {
  // The content is the children on the background PaintWindow drew; the bars live in the frame.
}

void TZRLCustomScrollBox::InvalidateRect(const TRect& R) {
  if (!HandleAllocated() || IsDestroying() || FRedrawLocked > 0) return;
  const HWND wnd = Handle();
  const TGdiHandle<HRGN> region(CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom));
  // Opaque children paint every pixel of their own.
  for (int32_t i = 0; i < ControlCount(); ++i) {
    auto* child = Cast<TZRLCustomControl>(Controls(i));
    // The box's background shows through a child that is not opaque, so its area must stay in the
    // region. A control of another class cannot be asked and stays in too.
    if (!child || !child->Visible() || child->GetBackgroundStyle() != bsOpaque) continue;
    const TRect b = child->BoundsRect();
    const TGdiHandle<HRGN> cut(CreateRectRgn(b.Left, b.Top, b.Right, b.Bottom));
    CombineRgn(region.Get(), region.Get(), cut.Get(), RGN_DIFF);
  }
  RedrawWindow(wnd, nullptr, region.Get(), RDW_INVALIDATE);
  // The bars, in client coordinates: outside the client area, so the frame waits for its paint.
  const TPoint offset = ClientOffset();
  TZRLScrollBoxSubClassViewInfo* info = SubClass()->ViewInfo();
  for (TZRLCompoundControlSubClassScrollBarViewInfo* bar : {info->ScrollBarHorz(), info->ScrollBarVert()}) {
    TRect b = bar->Bounds();
    if (b.IsEmpty()) continue;
    b = TRect(b.Left - offset.X, b.Top - offset.Y, b.Right - offset.X, b.Bottom - offset.Y);
    // RDW_FRAME lets the invalidation reach the frame and leads to WM_NCPAINT. In a 200 by 100 box
    // a vertical bar at (181, 2, 198, 98) is passed as (179, 0, 196, 96), just right of the client
    // area.
    RedrawWindow(wnd, &b, nullptr, RDW_INVALIDATE | RDW_FRAME);
  }
}

bool TZRLCustomScrollBox::IsMouseAtControl() {
  if (!HandleAllocated() || !IsWindowVisible(Handle())) return false;
  TPoint cursor;
  if (!GetCursorPos(cursor)) return false;
  const TPoint p = ScreenToWindow(cursor);
  TZRLScrollBoxSubClassViewInfo* info = SubClass()->ViewInfo();
  // The bars lie outside the client area, so they are tested here, in window coordinates, before
  // the inherited test.
  return info->ScrollBarHorz()->Bounds().Contains(p) || info->ScrollBarVert()->Bounds().Contains(p) ||
         TZRLCompoundControl::IsMouseAtControl();
}

TPoint TZRLCustomScrollBox::ScreenToWindow(const TPoint& P) const {
  TRect window;
  GetWindowRect(const_cast<TZRLCustomScrollBox*>(this)->Handle(), window);
  return TPoint(P.X - window.Left, P.Y - window.Top);
}

// The sub-class sees the client's mouse in window coordinates, as it sees the frame's.
void TZRLCustomScrollBox::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TPoint offset = ClientOffset();
  // Handlers run by the sub-class may destroy the box, so the inherited call is made only if it
  // still exists. MouseMove and MouseUp keep the same order.
  const TZRLWeak<TZRLCustomScrollBox> alive = this;
  SubClass()->MouseDown(AButton, AShift, X + offset.X, Y + offset.Y);
  if (alive) TZRLCustomControl::MouseDown(AButton, AShift, X, Y);
}

void TZRLCustomScrollBox::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  const TPoint offset = ClientOffset();
  const TZRLWeak<TZRLCustomScrollBox> alive = this;
  SubClass()->MouseMove(AShift, X + offset.X, Y + offset.Y);
  if (alive) TZRLCustomControl::MouseMove(AShift, X, Y);
}

void TZRLCustomScrollBox::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TPoint offset = ClientOffset();
  const TZRLWeak<TZRLCustomScrollBox> alive = this;
  SubClass()->MouseUp(AButton, AShift, X + offset.X, Y + offset.Y);
  if (alive) TZRLCustomControl::MouseUp(AButton, AShift, X, Y);
}

void TZRLCustomScrollBox::NonClientMouse(uint32_t AMsg, const TPoint& AScreen) {
  const TPoint p = ScreenToWindow(AScreen);
  // The non-client messages carry a hit-test code in WParam instead of key flags, so the shift
  // state is read separately.
  const TShiftState shift = GetShiftState();
  switch (AMsg) {
    case WM_NCLBUTTONDOWN: SubClass()->MouseDown(mbLeft, shift, p.X, p.Y); break;
    case WM_NCLBUTTONUP: SubClass()->MouseUp(mbLeft, shift, p.X, p.Y); break;
    case WM_NCMOUSEMOVE:
      // Leaving the bars is noticed as leaving the client area is.
      MouseTracking()->Add(this);
      SubClass()->MouseMove(shift, p.X, p.Y);
      break;
    default: break;
  }
}

void TZRLCustomScrollBox::PaintFrame() {
  if (Width() <= 0 || Height() <= 0) return;
  const HWND wnd = Handle();
  TRect clientArea;
  GetClientRect(wnd, clientArea);
  const TPoint offset = ClientOffset();
  const TRect client(offset.X, offset.Y, offset.X + clientArea.Width(), offset.Y + clientArea.Height());
  TZRLBitmapLayer layer(Width(), Height());
  TCanvas* canvas = layer.Canvas();
  ExcludeClipRect(canvas->Handle(), client.Left, client.Top, client.Right, client.Bottom);
  SubClass()->Draw(canvas);
  Style()->DrawBorder(canvas, TRect(0, 0, Width(), Height()), FBorders);
  HDC dc = GetWindowDC(wnd);
  const TScopeExit release([wnd, dc] { ReleaseDC(wnd, dc); });
  // The layer is as large as the window and its middle is never painted. Without this cut the copy
  // would cover the children with it.
  ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
  layer.DrawCopy(dc, TPoint(0, 0));
}

void TZRLCustomScrollBox::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_NCCALCSIZE: {
      // With WParam set, LParam points to NCCALCSIZE_PARAMS, whose first rectangle is the proposed
      // window; otherwise it points to the rectangle itself. Either one is turned into the client
      // area in place.
      TRect* r = AMessage.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(AMessage.LParam)->rgrc[0]
                                 : reinterpret_cast<TRect*>(AMessage.LParam);
      const TRect margins = BorderMargins();
      TZRLScrollBoxSubClassViewInfo* info = SubClass() ? SubClass()->ViewInfo() : nullptr;
      const int32_t vert = info ? info->ScrollBarVert()->MeasureSize() : 0;
      const int32_t horz = info ? info->ScrollBarHorz()->MeasureSize() : 0;
      r->Left += margins.Left;
      r->Top += margins.Top;
      // The limit is the Left already moved by the margin, so a tiny window gets an empty client
      // area and not an inverted one.
      r->Right = std::max(r->Left, r->Right - margins.Right - vert);
      r->Bottom = std::max(r->Top, r->Bottom - margins.Bottom - horz);
      AMessage.Result = 0;
      return;
    }
    case WM_NCPAINT:
      // The update region in WParam is not used: the whole frame is drawn each time, and the
      // inherited handler does not run.
      PaintFrame();
      AMessage.Result = 0;
      return;
    case WM_NCHITTEST: {
      if (IsDesigning() || !SubClass()) break;
      const TPoint p = ScreenToWindow(TPoint(GET_X_LPARAM(AMessage.LParam), GET_Y_LPARAM(AMessage.LParam)));
      if (p.X < 0 || p.Y < 0 || p.X >= Width() || p.Y >= Height()) break;
      TZRLHitTestInfo info;
      info.SetHitPoint(p);
      SubClass()->ViewInfo()->CalculateHitTest(&info);
      // HTOBJECT over a bar makes Windows send the WM_NC mouse messages handled below, while
      // HTCLIENT sends the ordinary ones that reach MouseDown and its companions.
      TObject* hit = info.HitObject();
      // The content is the client area; the bars take the frame's mouse messages; the border is
      // the frame's own.
      AMessage.Result = hit == SubClass()->ViewInfo() ? HTCLIENT : hit ? HTOBJECT : HTBORDER;
      return;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCMOUSEMOVE:
      if (IsDesigning()) break;
      // These messages carry screen coordinates, which are negative on a monitor left of or above
      // the primary one; the GET_X_LPARAM and GET_Y_LPARAM macros keep the sign.
      NonClientMouse(AMessage.Msg, TPoint(GET_X_LPARAM(AMessage.LParam), GET_Y_LPARAM(AMessage.LParam)));
      AMessage.Result = 0;
      return;
    case WM_SETREDRAW:
      TZRLCompoundControl::WndProc(AMessage);
      // Counted: as many True as False before the box paints again, and never below none.
      if (AMessage.WParam == 0) {
        // The counter stops at 255, since wrapping to 0 would unlock painting while locks are
        // still held.
        if (FRedrawLocked < UINT8_MAX) ++FRedrawLocked;
      } else if (FRedrawLocked > 0) {
        --FRedrawLocked;
      }
      return;
    case CM_FOCUSCHANGED: {
      TZRLCompoundControl::WndProc(AMessage);
      auto* focused = reinterpret_cast<TWinControl*>(AMessage.LParam);
      // Focus on the box itself, or on a control outside it, leaves the viewport alone.
      if (focused && focused != this && ContainsControl(focused)) MakeVisible(focused);
      return;
    }
    default: break;
  }
  // Cases left by break, such as hit tests at design time or outside the window, get the inherited
  // handling here.
  TZRLCompoundControl::WndProc(AMessage);
}
