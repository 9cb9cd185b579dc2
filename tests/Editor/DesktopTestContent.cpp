/*
 * Gives the desktop tests a small content of coloured rectangles, with an adapter that edits them
 * and a view info that lays out, paints and hit tests them. Both read their switches from the
 * desktop at the time of the call, so a test can change them midway, and write what happened to
 * the desktop's Log. In a drag the adapter first hands out a state, then applies offsets, and last
 * records the end; the state counts its own destruction. The shapes are kept in creation order,
 * which sets both what is painted on top and what is hit first.
 */
#include "DesktopTestContent.h"

#include "Platform/System/Math.h"

ZRL_IMPLEMENT_CLASS(TTestShape)
ZRL_IMPLEMENT_CLASS(TTestDesktop)

namespace {

constexpr TAlphaColor kPage = static_cast<TAlphaColor>(0xFFFFFFFF);
constexpr TAlphaColor kDevice = static_cast<TAlphaColor>(0xFF3A3F47);
constexpr TAlphaColor kBackground = static_cast<TAlphaColor>(0xFFB8BEC8);

TRectF RectF(const TRect& R) {
  return {static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
          static_cast<float>(R.Bottom)};
}

// Toward zero, to a multiple of AStep.
int32_t Whole(int32_t AValue, int32_t AStep) { return AValue / AStep * AStep; }

// A state the adapter gets back at the end of a drag; it counts itself out.
class TTestDragState : public TObject {
  ZRL_CLASS(TTestDragState, TObject)

 public:
  explicit TTestDragState(TTestDesktopLog& ALog) : FLog(ALog) {}
  ~TTestDragState() override { ++FLog.StatesFreed; }

 private:
  // Refers to the desktop's own Log, so the desktop has to outlive the state.
  TTestDesktopLog& FLog;
};

class TTestAdapter : public TDesignDesktopContentAdapter {
  ZRL_CLASS(TTestAdapter, TDesignDesktopContentAdapter)

 public:
  explicit TTestAdapter(TTestDesktop* ADesktop) : FDesktop(ADesktop) {}

  // AOffsets goes both ways: it comes in as the wanted change of each side and goes out as the
  // part applied. With Granularity 3, 5 becomes 3 and -5 becomes -3, and the caller can keep the
  // rest. Granularity must not be zero, as it is the divisor.
  void AdjustSizes(TComponent* AComponent, TRect& AOffsets) override {
    const int32_t step = FDesktop->Granularity;
    AOffsets = TRect(Whole(AOffsets.Left, step), Whole(AOffsets.Top, step), Whole(AOffsets.Right, step),
                     Whole(AOffsets.Bottom, step));
    TTestShape* shape = As<TTestShape>(AComponent);
    const TRect& r = shape->Bounds;
    // r refers to the field being assigned; the new rectangle is complete before it is written
    // over the old one.
    shape->Bounds = TRect(r.Left + AOffsets.Left, r.Top + AOffsets.Top, r.Right + AOffsets.Right,
                          r.Bottom + AOffsets.Bottom);
    // Logged even when it is all zero, so tests can see a call that moved nothing.
    FDesktop->Log.Applied.push_back(AOffsets);
    FDesktop->Invalidate();
  }
  bool GetChildBounds(TComponent* AComponent, TRect& ABounds) override {
    const TTestShape* shape = Cast<TTestShape>(AComponent);
    // A component that is no shape has no bounds here; ABounds is left as it was.
    if (shape == nullptr) return false;
    ABounds = shape->Bounds;
    return true;
  }
  // Null for a shape at the top, which the desktop takes as nothing to select.
  TComponent* GetParent(TComponent* AComponent) override { return As<TTestShape>(AComponent)->Parent; }
  TZRLSelectionFrameElements GetSelectors(TComponent* /*AComponent*/) override { return FDesktop->Selectors; }
  bool PlacementChanging(TComponent* /*AComponent*/, TOwned<TObject>& AState) override {
    ++FDesktop->Log.PlacementChanging;
    // The state is set before the answer is given, so the caller owns one even when the drag is
    // refused.
    AState = MakeOwned<TTestDragState>(FDesktop->Log);
    return FDesktop->AllowDrag;
  }
  void PlacementChanged(TComponent* AComponent, bool ACanceled, TObject* AState) override {
    // AComponent may be null if the object was freed during the drag. Of the state only its
    // presence is noted, as the caller still owns it.
    FDesktop->Log.PlacementChanged.push_back({AComponent, ACanceled, AState != nullptr});
  }

 private:
  TTestDesktop* FDesktop;
};

class TTestContentViewInfo : public TDesignDesktopContentViewInfo {
  ZRL_CLASS(TTestContentViewInfo, TDesignDesktopContentViewInfo)

 public:
  explicit TTestContentViewInfo(TTestDesktop* ADesktop) : FDesktop(ADesktop) {}

  // The canvas is in desktop units: the content with its offsets round it from (0, 0).
  void DrawBackground(TGpGraphics* ACanvas) override {
    ++FDesktop->Log.BackgroundDrawn;
    ACanvas->FillRectangle(TGpSolidBrush(kBackground), RectF(Whole()));
  }
  void DrawContent(TGpGraphics* ACanvas) override {
    ++FDesktop->Log.ContentDrawn;
    // Taken while the content is drawn, so tests can check where content units really land in the
    // control.
    FDesktop->Log.ContentTransform = ACanvas->Transform();
    ACanvas->FillRectangle(TGpSolidBrush(kPage), RectF(TRect(0, 0, FDesktop->ContentSize.cx, FDesktop->ContentSize.cy)));
    // Later shapes cover earlier ones, the reverse of the order in which DoHitTest asks them.
    for (TTestShape* shape : FDesktop->Shapes()) ACanvas->FillRectangle(TGpSolidBrush(shape->Color), RectF(shape->Bounds));
  }
  // A ring in the offsets round the content.
  void DrawDeviceFrame(TGpGraphics* ACanvas) override {
    ++FDesktop->Log.FrameDrawn;
    const TRect whole = Whole();
    const TRect& off = FDesktop->Offsets;
    const TGpSolidBrush device(kDevice);
    // The top and bottom strips take the full width and the side strips fit between them, so
    // nothing overlaps. With offsets 12, 40, 12, 40 round 750 x 600, the whole is 774 x 680, the
    // bottom strip starts at 640 and the right one at 762.
    ACanvas->FillRectangle(device, RectF(TRect(0, 0, whole.Right, off.Top)));
    ACanvas->FillRectangle(device, RectF(TRect(0, whole.Bottom - off.Bottom, whole.Right, whole.Bottom)));
    ACanvas->FillRectangle(device, RectF(TRect(0, off.Top, off.Left, whole.Bottom - off.Bottom)));
    ACanvas->FillRectangle(device, RectF(TRect(whole.Right - off.Right, off.Top, whole.Right, whole.Bottom - off.Bottom)));
  }
  // Scaled, but without offsets or zoom: 1000 x 800 at 0.75 gives 750 x 600.
  TSize MeasureContentSize() override {
    return TSize(static_cast<int32_t>(Round(FDesktop->ContentSize.cx * FDesktop->Scaling)),
                 static_cast<int32_t>(Round(FDesktop->ContentSize.cy * FDesktop->Scaling)));
  }
  // The content and its offsets, desktop units.
  TRect Whole() {
    const TSize size = MeasureContentSize();
    const TRect& off = FDesktop->Offsets;
    return TRect(0, 0, off.Left + size.cx + off.Right, off.Top + size.cy + off.Bottom);
  }

 protected:
  void DoCalculate(const TRect& R) override { FDesktop->Log.Calculated = R; }
  // The topmost shape under P.
  TComponent* DoHitTest(const TPoint& P) override {
    const std::vector<TTestShape*> shapes = FDesktop->Shapes();
    // Backwards through the creation order, so of two nested shapes the one added later wins. P is
    // compared with the bounds as they are, in content units.
    for (auto shape = shapes.rbegin(); shape != shapes.rend(); ++shape)
      if ((*shape)->Bounds.Contains(P)) return *shape;
    return nullptr;
  }
  TRect GetContentOffsets() override { return FDesktop->Offsets; }
  bool GetIsReady() override { return FDesktop->Ready; }
  float GetScalingFactor() override { return FDesktop->Scaling; }

 private:
  TTestDesktop* FDesktop;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TTestDragState)
ZRL_IMPLEMENT_CLASS(TTestAdapter)
ZRL_IMPLEMENT_CLASS(TTestContentViewInfo)

TTestDesktop::TTestDesktop(TComponent* AOwner) : TCustomDesignDesktop(AOwner), FShapes(MakeOwned<TComponent>(nullptr)) {}

TTestDesktop::~TTestDesktop() = default;

void TTestDesktop::BeforeDestruction() {
  // The selection may point to a shape, so it is cleared before the shapes are freed, and both
  // happen while the desktop is still whole.
  SetSelectedObject(nullptr);
  FShapes.Free();
  TCustomDesignDesktop::BeforeDestruction();
}

TTestShape* TTestDesktop::AddShape(TTestShape* AParent, const TRect& ABounds, TAlphaColor AColor) {
  // FShapes owns the shape whatever its AParent, which is a link for the selection and not an
  // owner.
  return MakeOwned<TTestShape>(FShapes.get(), AParent, ABounds, AColor).release();
}

// A new list on each call, so a caller's copy does not follow shapes added or freed later.
std::vector<TTestShape*> TTestDesktop::Shapes() const {
  std::vector<TTestShape*> shapes;
  for (int32_t i = 0; i < FShapes->ComponentCount(); ++i) shapes.push_back(As<TTestShape>(FShapes->Components(i)));
  return shapes;
}

TOwned<TDesignDesktopContentAdapter> TTestDesktop::CreateContentAdapter() { return MakeOwned<TTestAdapter>(this); }

TOwned<TDesignDesktopContentViewInfo> TTestDesktop::CreateContentViewInfo() {
  return MakeOwned<TTestContentViewInfo>(this);
}
