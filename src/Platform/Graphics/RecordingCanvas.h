#pragma once
// A vector canvas that draws nothing and keeps its calls: what tests of drawing code read.

#include <string>
#include <vector>

#include "Platform/Graphics/VectorCanvas.h"

struct TGpRecord {
  std::string Call;          // "FillRectangle", "DrawImage", ...
  TRectF Bounds;             // what the call covers, in world coordinates
  TAlphaColor Color{0};      // the pen's or the solid brush's colour, a gradient's first; 0 for pictures
  TGpMatrix Transform;       // the world transform in force
  bool Clipped = false;      // whether a clip was in force
  TRect ClipBounds;          // the clip's bounds in the target's pixels (the whole target without one)
  TRect Source;              // the part of the picture drawn; empty for other calls
};

class TGpRecordingGraphics final : public TGpGraphics {
  ZRL_CLASS(TGpRecordingGraphics, TGpGraphics)
 public:
  // ABounds: the pixels of the target it stands for.
  explicit TGpRecordingGraphics(const TRect& ABounds) noexcept : TGpGraphics(ABounds, nullptr, TPoint()) {}

  const std::vector<TGpRecord>& Records() const noexcept { return FRecords; }
  void Clear() noexcept { FRecords.clear(); }

 protected:
  TGpStatus DoFillPath(const char* ACall, const TGpPath& APath, const TGpBrush& ABrush) override;
  TGpStatus DoStrokePath(const char* ACall, const TGpPath& APath, const TGpPen& APen) override;
  TGpStatus DoDrawImage(const TGpImage& AImage, const TRectF& ADest, const TRect& ASource,
                        const TGpImageAttributes* AAttributes) override;
  TGpStatus DoDrawWithCairo(const char* ACall, const TRectF& ABounds, TAlphaColor AColor,
                            const std::function<void(void* ACairo)>& ADraw) override;

 private:
  std::vector<TGpRecord> FRecords;
  TGpStatus Record(const char* ACall, const TRectF& ABounds, TAlphaColor AColor);
};
