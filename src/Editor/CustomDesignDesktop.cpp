/*
 * Shows a design surface with zoom and scrolling, and lets the selected object be moved and
 * resized by a frame or by keys. The desktop control holds the zoom and the selection; its view
 * info lays out, paints and hit-tests, and its controller tracks the hot handle. A content adapter
 * answers for object bounds and carries out changes, and a content view info measures and draws.
 * Points pass through content, desktop, zoomed and control coordinates, and painting, hit tests
 * and drags must all use the same chain. Frame hits travel from the hit test to the controller and
 * the drag object as a hit datum.
 */
#include "Editor/CustomDesignDesktop.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"

// The frame's element of the last hit test, as the hit datum "code": kept by the view info, valid
// until the next hit test.
class TDesignDesktopSelectorCode : public TObject {
  ZRL_CLASS(TDesignDesktopSelectorCode, TObject)

 public:
  TZRLSelectionFrameHitTestCode Code = sfeNone;
};

ZRL_IMPLEMENT_CLASS(TDesignDesktopSelectorCode)
ZRL_IMPLEMENT_CLASS(TDesignDesktopContentAdapter)
ZRL_IMPLEMENT_CLASS(TDesignDesktopContentViewInfo)
ZRL_IMPLEMENT_CLASS(TDesignDesktopSelectionFrame, IZRLDraggableObject, IZRLObjectLinksSupport)
ZRL_IMPLEMENT_CLASS(TDesignDesktopSelectionFrameDragObject)
ZRL_IMPLEMENT_CLASS(TDesignDesktopSubClassViewInfo)
ZRL_IMPLEMENT_CLASS(TDesignDesktopSubClassController)
ZRL_IMPLEMENT_CLASS(TDesignDesktopSubClass)
ZRL_IMPLEMENT_CLASS(TCustomDesignDesktop)

namespace {

// The key under which DoCalculateHitTest leaves the frame's element; CreateDragObject and
// ProcessMouseMove look it up by the same text.
constexpr std::u16string_view kHitCode = u"code";
constexpr std::u16string_view kZoomKey = u"Zoom";

// This relies on the elements standing side by side in the enumeration, between the two named
// bounds.
bool IsElement(TZRLSelectionFrameHitTestCode ACode) noexcept {
  return ACode >= sfeFirstElement && ACode <= sfeLastElement;
}

// Opposite sides and opposite corners share a cursor. What is left, the frame itself among it,
// gets the one for moving.
TControlCursor ElementCursor(TZRLSelectionFrameElement AElement) noexcept {
  switch (AElement) {
    case sfeLeft:
    case sfeRight: return crSizeWE;
    case sfeTop:
    case sfeBottom: return crSizeNS;
    case sfeCornerLeftTop:
    case sfeCornerRightBottom: return crSizeNWSE;
    case sfeCornerRightTop:
    case sfeCornerLeftBottom: return crSizeNESW;
    default: return crSizeAll;
  }
}

int32_t RoundToInt(double AValue) { return static_cast<int32_t>(Round(AValue)); }

}  // namespace

// ==== TDesignDesktopContentAdapter ====

TZRLSelectionFrameElements TDesignDesktopContentAdapter::GetSelectors(TComponent* /*AComponent*/) {
  // CalculateSelection passes this set to the frame as its allowed elements, and the hit test
  // ignores a handle that is not in it.
  return zrAllSelectionFrameElements;
}

// ==== TDesignDesktopContentViewInfo ====

void TDesignDesktopContentViewInfo::Calculate(const TRect& R) {
  // DoCalculate and DoHitTest run only on ready content, so they need not check for it themselves.
  if (IsReady()) DoCalculate(R);
}

TComponent* TDesignDesktopContentViewInfo::HitTest(const TPoint& P) { return IsReady() ? DoHitTest(P) : nullptr; }

// With no areas named, nothing is cut out and the desktop's background is painted in full.
std::vector<TRect> TDesignDesktopContentViewInfo::OpaqueAreas() { return {}; }

// ==== TDesignDesktopSelectionFrame ====

TDesignDesktopSelectionFrame::TDesignDesktopSelectionFrame(TDesignDesktopSubClassViewInfo* AViewInfo)
    : FViewInfo(AViewInfo) {
  SetHandleAlignment(sfhaOutside);
}

void TDesignDesktopSelectionFrame::BeforeDestruction() {
  TReleaseErrors errors;
  // The links go first, while the frame is still whole; the inherited part follows.
  errors.Run([this] { TZRLObjectLinks::Release(this); });
  errors.Finish([this] { TZRLSelectionFrame::BeforeDestruction(); });
}

TOwned<TZRLCompoundControlSubClassDragObject> TDesignDesktopSelectionFrame::CreateDragObject(
    TZRLHitTestInfo* AHitTestInfo) {
  const auto* code = Cast<TDesignDesktopSelectorCode>(AHitTestInfo->GetHitData(kHitCode));
  // An empty result means no drag: the pointer was not on one of the frame's elements at the last
  // hit test.
  if (code == nullptr || !IsElement(code->Code)) return {};
  return MakeOwned<TDesignDesktopSelectionFrameDragObject>(FViewInfo, code->Code);
}

// ==== TDesignDesktopSelectionFrameDragObject ====

TDesignDesktopSelectionFrameDragObject::TDesignDesktopSelectionFrameDragObject(
    TDesignDesktopSubClassViewInfo* AViewInfo, TZRLSelectionFrameElement AElement)
    : FAdapter(AViewInfo->ContentAdapter()), FElement(AElement), FViewInfo(AViewInfo) {}

bool TDesignDesktopSelectionFrameDragObject::DragStart() {
  TComponent* component = FViewInfo->Desktop()->SelectedObject();
  // The adapter may refuse the change. Whatever it had put into FState by then is freed, and
  // FComponent is left unset.
  if (component == nullptr || !FAdapter->PlacementChanging(component, FState)) {
    FState.Free();
    return false;
  }
  FComponent = component;
  FOffsets = TRect();
  // The dragged handle stays hot for the whole drag, as ProcessMouseMove leaves the hot selector
  // alone while one is active.
  FViewInfo->Desktop()->SubClass()->Controller()->SetHotSelector(FElement);
  return true;
}

// Drag points are handed on in content coordinates, with zoom, scrolling and offsets already taken
// out.
TPoint TDesignDesktopSelectionFrameDragObject::TransformPoint(const TPoint& P) {
  return FViewInfo->ControlToContent(P);
}

void TDesignDesktopSelectionFrameDragObject::DragMove(const TPoint& /*P*/, int32_t& ADeltaX, int32_t& ADeltaY) {
  TComponent* component = FComponent.get();
  if (component == nullptr) {
    // The object went while the button was held (a command run by a shortcut freed it): the drag
    // ends as cancelled, and this drag object goes with it, so nothing of it is touched after.
    Controller()->Cancel();
    return;
  }
  // Each flag tells whether a side follows the pointer. A side handle moves one, a corner two, and
  // the frame itself all four, which shifts the object without changing its size.
  const bool left = FElement == sfeFrame || FElement == sfeLeft || FElement == sfeCornerLeftTop ||
                    FElement == sfeCornerLeftBottom;
  const bool top = FElement == sfeFrame || FElement == sfeTop || FElement == sfeCornerLeftTop ||
                   FElement == sfeCornerRightTop;
  const bool right = FElement == sfeFrame || FElement == sfeRight || FElement == sfeCornerRightTop ||
                     FElement == sfeCornerRightBottom;
  const bool bottom = FElement == sfeFrame || FElement == sfeBottom || FElement == sfeCornerLeftBottom ||
                      FElement == sfeCornerRightBottom;
  if (left) FOffsets.Left += ADeltaX;
  if (top) FOffsets.Top += ADeltaY;
  if (right) FOffsets.Right += ADeltaX;
  if (bottom) FOffsets.Bottom += ADeltaY;
  // The adapter gets the wish and leaves in the same rectangle what it really applied. If it moves
  // in steps of 8, a wish of 5 applies 0 and keeps 5; 4 more make 9, of which 8 are applied and 1
  // stays for the next move. Without the remainder slow drags would never get anywhere.
  TRect applied = FOffsets;
  FAdapter->AdjustSizes(component, applied);
  // What was not applied carries over to the next move.
  FOffsets = TRect(FOffsets.Left - applied.Left, FOffsets.Top - applied.Top, FOffsets.Right - applied.Right,
                   FOffsets.Bottom - applied.Bottom);
}

void TDesignDesktopSelectionFrameDragObject::DragFinished(bool ACanceled) {
  TComponent* component = FComponent.get();
  // Moved into a local, the state is freed when this returns or throws, and the member is left
  // empty.
  TOwned<TObject> state = std::move(FState);
  // The adapter is told of the end even when the object is gone, and then as a cancelled change,
  // so that it can close what PlacementChanging began.
  FAdapter->PlacementChanged(component, ACanceled || component == nullptr, state.get());
}

// ==== TDesignDesktopSubClassViewInfo ====

TDesignDesktopSubClassViewInfo::TDesignDesktopSubClassViewInfo(TZRLCompoundControlSubClass* ASubClass)
    : TZRLCompoundControlSubClassScrollContainerViewInfo(ASubClass),
      FHitCode(MakeOwned<TDesignDesktopSelectorCode>()) {}

TDesignDesktopSubClassViewInfo::~TDesignDesktopSubClassViewInfo() = default;

void TDesignDesktopSubClassViewInfo::AfterConstruction() {
  TCustomDesignDesktop* desktop = Desktop();
  // The parts are made before the inherited call, so they exist for any layout it sets off.
  FContentAdapter = desktop->CreateContentAdapter();
  FContentViewInfo = desktop->CreateContentViewInfo();
  FSelection = MakeOwned<TDesignDesktopSelectionFrame>(this);
  // The zoom may have been set while there was no view info to receive it, so it is fetched from
  // the desktop here.
  SetZoom(desktop->Zoom());
  inherited::AfterConstruction();
}

void TDesignDesktopSubClassViewInfo::BeforeDestruction() {
  TReleaseErrors errors;
  // The inherited part goes while the parts still exist, then they are freed in the reverse order
  // of their creation. Each step runs on its own, and errors are raised only after the last.
  errors.Run([this] { inherited::BeforeDestruction(); });
  errors.Run([this] { FSelection.Free(); });
  errors.Run([this] { FContentViewInfo.Free(); });
  errors.Run([this] { FContentAdapter.Free(); });
  errors.Raise();
}

TCustomDesignDesktop* TDesignDesktopSubClassViewInfo::Desktop() const {
  return static_cast<TDesignDesktopSubClass*>(SubClass())->Desktop();
}

void TDesignDesktopSubClassViewInfo::SetZoom(int32_t AZoom) {
  const double scale = AZoom / 100.0;
  FZoomMatrix = TGpMatrix(scale, 0, 0, scale, 0, 0);
  // Both matrices have to change together: ContentToControl uses one and ControlToContent the
  // other, and a stale inverse would put clicks beside what is drawn.
  FZoomMatrixInv = FZoomMatrix;
  FZoomMatrixInv.Invert();
}

// Scales the point, adds the offsets, zooms, then takes off the scroll position and adds the
// client origin. With a factor of 2, an offset of 10, a zoom of 150 and a viewport at 30, an X of
// 20 becomes 40, 50, 75 and finally 45 in a client area that starts at 0.
TPoint TDesignDesktopSubClassViewInfo::ContentToControl(const TPoint& P) {
  const double s = FContentViewInfo->ScalingFactor();
  const TRect offsets = FContentViewInfo->ContentOffsets();
  const TPointF desktop{static_cast<float>(Round(s * P.X) + offsets.Left),
                        static_cast<float>(Round(s * P.Y) + offsets.Top)};
  const TPointF zoomed = FZoomMatrix.TransformPoint(desktop);
  const TRect& client = ClientBounds();
  return TPoint(RoundToInt(zoomed.X) - ViewportX() + client.Left, RoundToInt(zoomed.Y) - ViewportY() + client.Top);
}

TRect TDesignDesktopSubClassViewInfo::ContentToControl(const TRect& R) {
  return TRect(ContentToControl(R.TopLeft()), ContentToControl(R.BottomRight()));
}

// The same steps backwards: 45 in the example above becomes 75, 50, 40 and again 20. Rounding can
// cost a unit when the zoom is small, as several content points then share a pixel.
TPoint TDesignDesktopSubClassViewInfo::ControlToContent(const TPoint& P) {
  const TRect& client = ClientBounds();
  const TPointF zoomed{static_cast<float>(P.X - client.Left + ViewportX()),
                       static_cast<float>(P.Y - client.Top + ViewportY())};
  const TPointF desktop = FZoomMatrixInv.TransformPoint(zoomed);
  const TRect offsets = FContentViewInfo->ContentOffsets();
  const double s = FContentViewInfo->ScalingFactor();
  return TPoint(RoundToInt((desktop.X - offsets.Left) / s), RoundToInt((desktop.Y - offsets.Top) / s));
}

TRect TDesignDesktopSubClassViewInfo::SelectionBounds(const TRect& AContentBounds) {
  return FSelection->CalculateBounds(ContentToControl(AContentBounds), ScaleFactor());
}

void TDesignDesktopSubClassViewInfo::CalculateContentLayout() {
  // The measured size already includes the scaling factor, while the offsets do not belong to it.
  // A content of 400 by 300 with offsets of 10 all round at a zoom of 150 scrolls over 630 by 480.
  const TSize content = FContentViewInfo->MeasureContentSize();
  const TRect offsets = FContentViewInfo->ContentOffsets();
  const TRectF whole = FZoomMatrix.TransformRect(
      TRectF{static_cast<float>(-offsets.Left), static_cast<float>(-offsets.Top),
             static_cast<float>(content.cx + offsets.Right), static_cast<float>(content.cy + offsets.Bottom)});
  SetContentSize(TSize(RoundToInt(whole.Width()), RoundToInt(whole.Height())));
  const double s = FContentViewInfo->ScalingFactor();
  // The content is laid out in its own units, free of zoom and offsets: with a factor of 2, the
  // 400 by 300 above become 200 by 150 from the origin.
  FContentViewInfo->Calculate(TRect(0, 0, RoundToInt(content.cx / s), RoundToInt(content.cy / s)));
}

void TDesignDesktopSubClassViewInfo::CalculateSelection() {
  TComponent* selected = Desktop()->SelectedObject();
  TRect bounds;
  // The frame is worked out afresh for each hit test and each paint, so it follows an object that
  // was moved by other means. An empty rectangle stands for no frame.
  if (selected != nullptr && FContentViewInfo->IsReady() && FContentAdapter->GetChildBounds(selected, bounds)) {
    FSelection->SetAllowedElements(FContentAdapter->GetSelectors(selected));
    FSelection->Calculate(SelectionBounds(bounds), ScaleFactor());
  } else {
    FSelection->Calculate(TRect(), ScaleFactor());
  }
}

void TDesignDesktopSubClassViewInfo::DoCalculateHitTest(TZRLHitTestInfo* AInfo) {
  inherited::DoCalculateHitTest(AInfo);
  // A more specific hit found by the inherited code is kept; the frame and the content are tried
  // only when it stopped at the view info itself.
  if (AInfo->HitObject() != this) return;
  const TPoint& p = AInfo->HitPoint();
  CalculateSelection();
  // The frame is tried before the content, so a handle that lies over an object wins.
  if (!FSelection->Bounds().IsEmpty()) {
    // The frame's own band counts only where the adapter lets the frame be dragged.
    const TZRLSelectionFrameHitTestCode code = FSelection->CalculateHitTest(p);
    if (IsElement(code) && FSelection->AllowedElements().Contains(code)) {
      // The one code object is reused for every hit test, so the element has to be copied by
      // anyone who needs it longer, as the drag object does.
      FHitCode->Code = code;
      AInfo->SetHitObject(FSelection.get());
      AInfo->SetHitData(kHitCode, FHitCode.get());
      AInfo->SetCursor(ElementCursor(code));
      return;
    }
  }
  if (!ClientBounds().Contains(p)) return;
  // Where the content has nothing at the point, the view info stays the hit object.
  if (TComponent* object = FContentViewInfo->HitTest(ControlToContent(p))) AInfo->SetHitObject(object);
}

void TDesignDesktopSubClassViewInfo::DrawDesktopBackground(TCanvas* ACanvas) {
  HDC dc = ACanvas->Handle();
  const int32_t saved = SaveDC(dc);
  // The areas cut out below must not outlast the background, or the content painted afterwards
  // through the same device context would be clipped away there.
  TScopeExit restore([dc, saved] { RestoreDC(dc, saved); });
  if (FContentViewInfo->IsReady()) {
    const TRect& client = ClientBounds();
    // The shift from zoomed coordinates to the control, the same one the painting of the content
    // uses.
    const float dx = static_cast<float>(client.Left - ViewportX()), dy = static_cast<float>(client.Top - ViewportY());
    for (const TRect& area : FContentViewInfo->OpaqueAreas()) {
      const TRectF zoomed = FZoomMatrix.TransformRect(ToRectF(area));
      // The pixels the area covers whole, less one on every side, which an anti-aliased edge may
      // blend with what lies under it.
      const TRect covered(std::max(client.Left, static_cast<int32_t>(std::ceil(zoomed.Left + dx)) + 1),
                          std::max(client.Top, static_cast<int32_t>(std::ceil(zoomed.Top + dy)) + 1),
                          std::min(client.Right, static_cast<int32_t>(std::floor(zoomed.Right + dx)) - 1),
                          std::min(client.Bottom, static_cast<int32_t>(std::floor(zoomed.Bottom + dy)) - 1));
      // Edges at 10.4 and 50.6 leave 12 to 49 to cut out. An area too small or scrolled out of
      // view ends up empty and is skipped.
      if (!covered.IsEmpty()) ExcludeClipRect(dc, covered.Left, covered.Top, covered.Right, covered.Bottom);
    }
  }
  Desktop()->Style()->DrawContent(ACanvas, Bounds());
}

void TDesignDesktopSubClassViewInfo::DoDrawCells(TCanvas* ACanvas) {
  DrawDesktopBackground(ACanvas);
  // Without ready content the frame is empty: nothing but the background shows, nothing is hit.
  CalculateSelection();
  if (!FContentViewInfo->IsReady()) return;
  {
    // The block frees the graphics object before the frame is drawn below, which uses the device
    // context directly.
    TOwned<TGpGraphics> canvas;
    if (GpCreateFromDC(ACanvas->Handle(), canvas) != TGpStatus::Ok) return;
    const TRect& client = ClientBounds();
    canvas->IntersectClip(TRectF{static_cast<float>(client.Left), static_cast<float>(client.Top),
                                 static_cast<float>(client.Right), static_cast<float>(client.Bottom)});
    canvas->SetPixelOffsetMode(pomHalf);
    canvas->SetSmoothingMode(smAntiAlias);
    // Together with the zoom matrix this places points as ContentToControl does: zoomed first,
    // then shifted by the scroll position. If one of the two changes, the other must follow, or
    // the frame leaves its object.
    canvas->TranslateTransform(client.Left - ViewportX(), client.Top - ViewportY());
    canvas->MultiplyTransform(FZoomMatrix);
    FContentViewInfo->DrawBackground(canvas.get());
    // The background and the device frame are drawn in desktop coordinates, only the content in
    // its own units, so the offsets and the factor are undone again before the device frame.
    canvas->SaveTransform();
    const TRect offsets = FContentViewInfo->ContentOffsets();
    const double s = FContentViewInfo->ScalingFactor();
    canvas->TranslateTransform(offsets.Left, offsets.Top);
    canvas->ScaleTransform(s, s);
    FContentViewInfo->DrawContent(canvas.get());
    canvas->RestoreTransform();
    FContentViewInfo->DrawDeviceFrame(canvas.get());
  }
  // The frame comes after the content and outside the zoomed transform, so its handles keep their
  // size at any zoom.
  FSelection->Draw(ACanvas->Handle(), Desktop()->SubClass()->Controller()->HotSelector());
  inherited::DoDrawCells(ACanvas);
}

// ==== TDesignDesktopSubClassController ====

TDesignDesktopSubClassViewInfo* TDesignDesktopSubClassController::ViewInfo() const {
  return static_cast<TDesignDesktopSubClass*>(SubClass())->ViewInfo();
}

void TDesignDesktopSubClassController::SetHotSelector(TZRLSelectionFrameHitTestCode AValue) {
  // Mouse moves come here constantly; without this check each would cause a repaint.
  if (FHotSelector == AValue) return;
  FHotSelector = AValue;
  SubClass()->Changed({cckContent});
}

void TDesignDesktopSubClassController::ProcessMouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  inherited::ProcessMouseMove(AShift, X, Y);
  // During a drag the pointer can run ahead of the handle, which would then lose its highlight.
  if (IsDragActive()) return;
  TZRLHitTestInfo* hitTest = HitTest();
  const auto* code = Cast<TDesignDesktopSelectorCode>(hitTest->GetHitData(kHitCode));
  // Off the frame the value falls back to sfeNone, which clears the highlight.
  SetHotSelector(hitTest->HitObject() == ViewInfo()->Selection() && code != nullptr ? code->Code : sfeNone);
}

void TDesignDesktopSubClassController::ProcessMouseWheel(TZRLMouseWheelDirection ADirection, TShiftState AShift) {
  TDesignDesktopSubClassViewInfo* viewInfo = ViewInfo();
  // Turning the wheel up lowers the viewport position, towards the content's start. With Shift the
  // same step scrolls sideways.
  const int32_t step = ScaleFactor()->Apply(kWheelStep) * (ADirection == mwdUp ? -1 : 1);
  if (AShift.Contains(ssShift))
    viewInfo->SetViewportX(viewInfo->ViewportX() + step);
  else
    viewInfo->SetViewportY(viewInfo->ViewportY() + step);
}

void TDesignDesktopSubClassController::ScrollHorizontally(TScrollCode AScrollCode) {
  ViewInfo()->ScrollHorizontally(AScrollCode);
}

void TDesignDesktopSubClassController::ScrollVertically(TScrollCode AScrollCode) {
  ViewInfo()->ScrollVertically(AScrollCode);
}

// ==== TDesignDesktopSubClass ====

TDesignDesktopSubClassController* TDesignDesktopSubClass::Controller() const {
  // This cast and the one in ViewInfo() hold because CreateController and CreateViewInfo make
  // exactly these classes; a class derived from this one has to keep to descendants of them.
  return static_cast<TDesignDesktopSubClassController*>(TZRLCompoundControlSubClass::Controller());
}

TCustomDesignDesktop* TDesignDesktopSubClass::Desktop() const { return static_cast<TCustomDesignDesktop*>(Owner()); }

TDesignDesktopSubClassViewInfo* TDesignDesktopSubClass::ViewInfo() const {
  return static_cast<TDesignDesktopSubClassViewInfo*>(TZRLCompoundControlSubClass::ViewInfo());
}

TOwned<TZRLCompoundControlSubClassController> TDesignDesktopSubClass::CreateController() {
  return MakeOwned<TDesignDesktopSubClassController>(this);
}

TOwned<TZRLCompoundControlSubClassCustomViewInfo> TDesignDesktopSubClass::CreateViewInfo() {
  return MakeOwned<TDesignDesktopSubClassViewInfo>(this);
}

// ==== TCustomDesignDesktop ====

void TCustomDesignDesktop::PublishProperties(TClassPublisher<TCustomDesignDesktop>& P) {
  using C = TCustomDesignDesktop;
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Property(u"StyleScrollBox", &C::StyleScrollBox, &C::SetStyleScrollBox);
  // The default has to agree with what the constructor sets.
  P.Property(u"DoubleBuffered", &C::DoubleBuffered, &C::SetDoubleBuffered).Default(false);
  P.Property(u"Zoom", &C::Zoom, &C::SetZoom).Default(kDefaultZoom);
  P.Event<TNotifyEvent>(u"OnModified");
  P.Event<TNotifyEvent>(u"OnSelectionChanged");
  P.Event<TNotifyEvent>(u"OnZoom");
}

TCustomDesignDesktop::TCustomDesignDesktop(TComponent* AOwner) : TZRLCompoundControl(AOwner) {
  SetFocusOnClick(true);
  // The window's own buffer reaches the screen only once painted: a second buffer here would cost
  // two copies of every repaint and show nothing more.
  SetDoubleBuffered(false);
}

TCustomDesignDesktop::~TCustomDesignDesktop() = default;

void TCustomDesignDesktop::AfterConstruction() {
  // The style is there before the content is first laid out and painted.
  FStyle = CreateStyle();
  inherited::AfterConstruction();
}

void TCustomDesignDesktop::BeforeDestruction() {
  TReleaseErrors errors;
  // The reference is dropped directly rather than through SetSelectedObject, so no selection event
  // is raised from a control that is going away.
  errors.Run([this] { zrSetComponentField(FSelectedObject, this, static_cast<TComponent*>(nullptr)); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLStyleContent> TCustomDesignDesktop::CreateStyle() { return MakeOwned<TZRLStyleContent>(this); }

void TCustomDesignDesktop::DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) {
  // Beside the view info (padding), or while a locked update keeps it from painting, the plain
  // fill still shows.
  const TDesignDesktopSubClass* subClass = SubClass();
  if (subClass != nullptr && !IsUpdateLocked()) {
    const TRect& painted = subClass->ViewInfo()->Bounds();
    // Only a view info that covers the whole of R spares the fill; it paints its own background
    // over its bounds.
    if (painted.Left <= R.Left && painted.Top <= R.Top && painted.Right >= R.Right && painted.Bottom >= R.Bottom)
      return;
  }
  inherited::DrawOpaqueBackground(ACanvas, R);
}

TOwned<TZRLCompoundControlSubClass> TCustomDesignDesktop::CreateSubClass() {
  return MakeOwned<TDesignDesktopSubClass>(this);
}

TDesignDesktopSubClass* TCustomDesignDesktop::SubClass() const {
  return static_cast<TDesignDesktopSubClass*>(TZRLCompoundControl::SubClass());
}

TZRLHitTestInfo* TCustomDesignDesktop::HitTest() const { return SubClass()->Controller()->HitTest(); }

void TCustomDesignDesktop::DoModified() {
  if (OnModified.Assigned()) OnModified(this);
}

void TCustomDesignDesktop::DoSelectionChanged() {
  if (OnSelectionChanged.Assigned()) OnSelectionChanged(this);
}

void TCustomDesignDesktop::DoZoom() {
  if (OnZoom.Assigned()) OnZoom(this);
}

void TCustomDesignDesktop::SetZoom(int32_t AValue) {
  const int32_t value = std::clamp(AValue, kMinZoom, kMaxZoom);
  // A zoom that comes out the same after clamping raises no event and repaints nothing.
  if (value == FZoom) return;
  FZoom = value;
  // The view info gets the new matrices before OnZoom is raised, so a handler that converts points
  // already works with the new zoom.
  if (TDesignDesktopSubClass* subClass = SubClass()) subClass->ViewInfo()->SetZoom(value);
  DoZoom();
  FullRefresh();
}

// Returns the largest multiple of AStep, up to AMost, at which the content fits the client area,
// and leaves the zoom itself unchanged.
int32_t TCustomDesignDesktop::ZoomToFit(int32_t AMost, int32_t AStep) {
  TDesignDesktopSubClass* subClass = SubClass();
  // The content's size at the zoom it has now.
  const TSize whole = subClass ? subClass->ViewInfo()->ContentSize() : TSize();
  if (whole.cx <= 0 || whole.cy <= 0 || AStep <= 0) return FZoom;
  const int64_t width = ClientWidth(), height = ClientHeight();
  // Sizes are compared in proportion, in 64 bits so that the products do not overflow. Content
  // 1200 wide at a zoom of 150 in a client width of 1000 fails at 150 (180000 against 150000) and
  // just fits at 125 (150000 against 150000).
  for (int32_t zoom = AMost / AStep * AStep; zoom > kMinZoom; zoom -= AStep)
    if (int64_t{whole.cx} * zoom <= width * FZoom && int64_t{whole.cy} * zoom <= height * FZoom) return zoom;
  return kMinZoom;
}

void TCustomDesignDesktop::SetSelectedObject(TComponent* AValue) {
  // Selecting the same object again does nothing, and during destruction neither the event nor a
  // repaint follows.
  if (!zrSetComponentField(FSelectedObject, this, AValue) || IsDestroying()) return;
  DoSelectionChanged();
  Invalidate();
}

void TCustomDesignDesktop::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  // A freed object is deselected through the setter, so listeners hear of it and no dangling
  // pointer stays behind.
  if (AOperation == opRemove && AComponent == FSelectedObject) SetSelectedObject(nullptr);
}

void TCustomDesignDesktop::InvalidateObject(TComponent* AObject) {
  TDesignDesktopSubClassViewInfo* viewInfo = SubClass()->ViewInfo();
  TRect bounds;
  // An object the adapter knows no bounds for has nothing on screen to refresh.
  if (!viewInfo->ContentAdapter()->GetChildBounds(AObject, bounds)) return;
  const TRect frame = viewInfo->SelectionBounds(bounds);
  // The frame's band reaches beyond its bounds.
  const int32_t band = viewInfo->Selection()->FrameSize();
  InvalidateRect(TRect(frame.Left - band, frame.Top - band, frame.Right + band, frame.Bottom + band));
}

void TCustomDesignDesktop::ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection) {
  // A missing entry gives the default zoom, and one out of range is clamped by SetZoom.
  SetZoom(AConfig->ReadInteger(ASection, kZoomKey, kDefaultZoom));
}

void TCustomDesignDesktop::ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection) {
  AConfig->WriteInteger(ASection, kZoomKey, FZoom);
}

void TCustomDesignDesktop::SetTargetDPI(int32_t AValue) {
  // The style is made only in AfterConstruction, so a DPI set before that finds none.
  if (FStyle) FStyle->SetTargetDPI(AValue);
  inherited::SetTargetDPI(AValue);
}

bool TCustomDesignDesktop::DoMouseWheel(TShiftState AShift, int32_t AWheelDelta, TPoint AMousePos) {
  if (!AShift.Contains(ssCtrl)) return inherited::DoMouseWheel(AShift, AWheelDelta, AMousePos);
  TDesignDesktopSubClassViewInfo* viewInfo = SubClass()->ViewInfo();
  const TPoint p = ScreenToClient(AMousePos);
  // The viewport has to be read before SetZoom, which refreshes the layout and may move it.
  const TPoint viewport = viewInfo->Viewport();
  // The content point under the pointer stays under it.
  const double before = FZoom;
  const TPoint anchor(RoundToInt((viewport.X + p.X) * 100.0 / before), RoundToInt((viewport.Y + p.Y) * 100.0 / before));
  SetZoom(FZoom + (AWheelDelta >= 0 ? kZoomStep : -kZoomStep));
  // With the viewport at 100 and the pointer at 200, the anchor at a zoom of 100 is 300. At 120 it
  // lies at 360, so the viewport goes to 160 and the pointer is still over it. FZoom is read anew
  // because SetZoom may have clamped it.
  viewInfo->SetViewport(TPoint(RoundToInt(anchor.X * FZoom / 100.0) - p.X, RoundToInt(anchor.Y * FZoom / 100.0) - p.Y));
  return true;
}

void TCustomDesignDesktop::KeyDown(uint16_t& AKey, TShiftState AShift) {
  // An Escape that ends a drag of the frame (the inherited handling cancels it) does only that.
  const bool dragging = SubClass()->Controller()->IsDragActive();
  inherited::KeyDown(AKey, AShift);
  // The selection is checked after the inherited handling, which may have changed it.
  if (FSelectedObject == nullptr || (dragging && AKey == VK_ESCAPE)) return;
  TDesignDesktopContentAdapter* adapter = SubClass()->ViewInfo()->ContentAdapter();
  if (AKey == VK_ESCAPE) {
    // Escape climbs one level at a time; an object without a parent leaves nothing selected.
    SetSelectedObject(adapter->GetParent(FSelectedObject));
    return;
  }
  const int32_t step = AShift.Contains(ssCtrl) ? kKeyStepLarge : kKeyStep;
  const bool resize = AShift.Contains(ssShift);
  // One offset per side, in content units. A move shifts two opposite sides alike and keeps the
  // size, while Shift moves only the right or bottom side, so Shift with the left arrow makes the
  // object narrower.
  TRect offsets;
  switch (AKey) {
    case VK_LEFT:
      offsets = resize ? TRect(0, 0, -step, 0) : TRect(-step, 0, -step, 0);
      break;
    case VK_RIGHT:
      offsets = resize ? TRect(0, 0, step, 0) : TRect(step, 0, step, 0);
      break;
    case VK_UP:
      offsets = resize ? TRect(0, 0, 0, -step) : TRect(0, -step, 0, -step);
      break;
    case VK_DOWN:
      offsets = resize ? TRect(0, 0, 0, step) : TRect(0, step, 0, step);
      break;
    default: return;
  }
  // What the adapter does not apply is dropped here, unlike in a drag, where it carries over.
  adapter->AdjustSizes(FSelectedObject, offsets);
}

void TCustomDesignDesktop::WndProc(TMessage& AMessage) {
  if (AMessage.Msg == WM_GETDLGCODE) {
    inherited::WndProc(AMessage);
    // Added after the inherited call, which sets the result first. Without this flag a dialog
    // would take the arrow keys to move the focus, and KeyDown would not see them.
    AMessage.Result |= DLGC_WANTARROWS;
    return;
  }
  inherited::WndProc(AMessage);
}
