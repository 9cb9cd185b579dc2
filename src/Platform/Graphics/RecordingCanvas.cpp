/*
 * Turns each drawing hook into a TGpRecord appended to FRecords, so the list keeps call order.
 * Paths shrink to their bounds and one colour, and the transform and clip in force are stored with
 * them. The hooks report Ok whatever they are given.
 */
#include "Platform/Graphics/RecordingCanvas.h"

ZRL_IMPLEMENT_CLASS(TGpRecordingGraphics)

namespace {
TAlphaColor ColorOf(const TGpBrush& ABrush) noexcept {
  switch (ABrush.Kind()) {
    case TGpBrushKind::Solid: return static_cast<const TGpSolidBrush&>(ABrush).Color();
    case TGpBrushKind::LinearGradient: return static_cast<const TGpLinearGradientBrush&>(ABrush).Color1();
    // Any other brush kind is recorded with colour 0, as pictures are.
    default: return TAlphaColor{0};
  }
}
}  // namespace

TGpStatus TGpRecordingGraphics::Record(const char* ACall, const TRectF& ABounds, TAlphaColor AColor) {
  TGpRecord record;
  record.Call = ACall;
  record.Bounds = ABounds;
  record.Color = AColor;
  record.Transform = Transform();
  record.Clipped = HasClip();
  record.ClipBounds = ClipBounds();
  FRecords.push_back(std::move(record));
  return TGpStatus::Ok;
}

TGpStatus TGpRecordingGraphics::DoFillPath(const char* ACall, const TGpPath& APath, const TGpBrush& ABrush) {
  return Record(ACall, APath.Bounds(), ColorOf(ABrush));
}

TGpStatus TGpRecordingGraphics::DoStrokePath(const char* ACall, const TGpPath& APath, const TGpPen& APen) {
  return Record(ACall, APath.Bounds(), APen.Color());
}

TGpStatus TGpRecordingGraphics::DoDrawImage(const TGpImage&, const TRectF& ADest, const TRect& ASource,
                                            const TGpImageAttributes*) {
  Record("DrawImage", ADest, TAlphaColor{0});
  // Record has just appended this call's entry, so back() is the one to complete.
  FRecords.back().Source = ASource;
  return TGpStatus::Ok;
}

// The drawing callback is never run; only the bounds and colour passed beside it are kept.
TGpStatus TGpRecordingGraphics::DoDrawWithCairo(const char* ACall, const TRectF& ABounds, TAlphaColor AColor,
                                                const std::function<void(void* ACairo)>&) {
  return Record(ACall, ABounds, AColor);
}
