#include "ui/SkinPictures.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Exceptions.h"
#include "gen/GeneratedPicture.h"

namespace {

constexpr TAlphaColor ARGB(uint32_t AValue) { return static_cast<TAlphaColor>(AValue); }

TRectF RectF(double ALeft, double ATop, double ARight, double ABottom) {
  return {static_cast<float>(ALeft), static_cast<float>(ATop), static_cast<float>(ARight), static_cast<float>(ABottom)};
}

// Opaque colours only: the pixels then read the same premultiplied and straight.
struct TSkinPalette {
  TAlphaColor Border;
  std::array<TAlphaColor, 5> States;  // normal, hover, pressed, disabled, active
  TAlphaColor Mark;
  TAlphaColor Content;  // the rows of a menu: the table's "Common.Colors.Content"
  TAlphaColor Rule;     // a menu's hairlines: the gutter's edge and the separator
};

constexpr TSkinPalette kLightPalette{
    ARGB(0xFF8A8A8A), {ARGB(0xFFF4F4F4), ARGB(0xFFE3EEFB), ARGB(0xFFC5DAF3), ARGB(0xFFE0E0E0), ARGB(0xFFFFE2C6)},
    ARGB(0xFF303030), ARGB(0xFFFFFFFF), ARGB(0xFFD4D4D4)};
constexpr TSkinPalette kDarkPalette{
    ARGB(0xFF7A7A7A), {ARGB(0xFF3C3C3C), ARGB(0xFF4A5566), ARGB(0xFF2F4A6A), ARGB(0xFF303030), ARGB(0xFF6A4424)},
    ARGB(0xFFE0E0E0), ARGB(0xFF363636), ARGB(0xFF5A5A5A)};

constexpr TAlphaColor kMagenta = ARGB(0xFFFF00FF);

// The mark of a part: none for the first, then shapes that tell the parts apart at any size.
void DrawPartMark(TGpGraphics* ACanvas, const TRectF& R, int32_t APart, TAlphaColor AColor) {
  if (APart == 0 || R.Width() < 2 || R.Height() < 2) return;
  const TGpSolidBrush brush(AColor);
  const float cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  const float w = std::max(1.0f, R.Width() / 2), h = std::max(1.0f, R.Height() / 2);
  switch (APart % 3) {
    case 1:  // a square in the middle
      ACanvas->FillRectangle(brush, RectF(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2));
      break;
    case 2: {  // a bar across
      const float t = std::max(1.0f, R.Height() / 5);
      ACanvas->FillRectangle(brush, RectF(R.Left + R.Width() / 5, cy - t / 2, R.Right - R.Width() / 5, cy + t / 2));
      break;
    }
    default: {  // a bar down
      const float t = std::max(1.0f, R.Width() / 5);
      ACanvas->FillRectangle(brush, RectF(cx - t / 2, R.Top + R.Height() / 5, cx + t / 2, R.Bottom - R.Height() / 5));
      break;
    }
  }
}

// The state's fill, framed in the border colour on the sides named, where the frame has room for
// it; answers the area inside the frame.
TRectF DrawPlate(TGpGraphics* ACanvas, const TRect& AFrame, TAlphaColor AFill, float ALine, const TSkinPalette& APalette,
                 bool ALeft = true, bool ARight = true) {
  const TRectF frame = RectF(AFrame.Left, AFrame.Top, AFrame.Right, AFrame.Bottom);
  ACanvas->FillRectangle(TGpSolidBrush(AFill), frame);
  if (AFrame.Width() <= 2 * ALine + 1 || AFrame.Height() <= 2 * ALine + 1) return frame;
  const TGpSolidBrush border(APalette.Border);
  ACanvas->FillRectangle(border, RectF(frame.Left, frame.Top, frame.Right, frame.Top + ALine));
  ACanvas->FillRectangle(border, RectF(frame.Left, frame.Bottom - ALine, frame.Right, frame.Bottom));
  if (ALeft) ACanvas->FillRectangle(border, RectF(frame.Left, frame.Top, frame.Left + ALine, frame.Bottom));
  if (ARight) ACanvas->FillRectangle(border, RectF(frame.Right - ALine, frame.Top, frame.Right, frame.Bottom));
  return RectF(frame.Left + ALine, frame.Top + ALine, frame.Right - ALine, frame.Bottom - ALine);
}

// A tick in R from its left third down to the bottom and up to the top right.
void DrawTick(TGpGraphics* ACanvas, const TRectF& R, TAlphaColor AColor) {
  const float w = R.Width(), h = R.Height();
  const std::vector<TPointF> tick{{R.Left + w * 0.18f, R.Top + h * 0.5f},
                                  {R.Left + w * 0.42f, R.Top + h * 0.75f},
                                  {R.Left + w * 0.82f, R.Top + h * 0.22f}};
  const bool smooth = ACanvas->SmoothingMode() == smAntiAlias;
  ACanvas->SetSmoothingMode(smAntiAlias);
  ACanvas->DrawLines(TGpPen(AColor, std::max(1.5f, w / 6)), tick);
  ACanvas->SetSmoothingMode(smooth ? smAntiAlias : smNone);
}

// A ring just inside R, with a dot in its middle when ADot.
void DrawRing(TGpGraphics* ACanvas, const TRectF& R, float ALine, bool ADot, const TSkinPalette& APalette) {
  const bool smooth = ACanvas->SmoothingMode() == smAntiAlias;
  ACanvas->SetSmoothingMode(smAntiAlias);
  const float inset = ALine / 2 + 0.5f;
  ACanvas->DrawEllipse(TGpPen(APalette.Border, ALine), RectF(R.Left + inset, R.Top + inset, R.Right - inset, R.Bottom - inset));
  if (ADot) {
    const float dot = R.Width() * 0.28f;
    ACanvas->FillEllipse(TGpSolidBrush(APalette.Mark), RectF(R.Left + dot, R.Top + dot, R.Right - dot, R.Bottom - dot));
  }
  ACanvas->SetSmoothingMode(smooth ? smAntiAlias : smNone);
}

// A menu's gutter: a strip beside the rows, open above and below so that the cells of the rows join
// into one, with a rule along its right edge; the odd frames are a selected row's. The frames after
// the first two are the check marks over the strip: a box with a tick, a ring with a dot, an empty
// box and an empty ring (a checked, a checked radio, an unchecked and an unchecked radio item).
void DrawMenuGutter(TGpGraphics* ACanvas, const TRect& AFrame, int32_t AIndex, int32_t ALine,
                    const TSkinPalette& APalette) {
  const TAlphaColor strip = APalette.States[AIndex % 2 == 1 ? 4 : 0];
  ACanvas->FillRectangle(TGpSolidBrush(strip), RectF(AFrame.Left, AFrame.Top, AFrame.Right, AFrame.Bottom));
  ACanvas->FillRectangle(TGpSolidBrush(APalette.Rule),
                         RectF(AFrame.Right - ALine, AFrame.Top, AFrame.Right, AFrame.Bottom));
  const int32_t mark = AIndex / 2;
  if (mark == 0) return;
  // A square a line short of the frame's height at either end, centred in the strip left of the rule.
  const int32_t room = AFrame.Width() - ALine;
  const int32_t side = std::max(3, std::min(AFrame.Height(), room) - 2 * ALine);
  const int32_t left = AFrame.Left + (room - side) / 2;
  const int32_t top = AFrame.Top + (AFrame.Height() - side) / 2;
  const TRect box(left, top, left + side, top + side);
  if (mark == 2 || mark == 4) {
    DrawRing(ACanvas, RectF(box.Left, box.Top, box.Right, box.Bottom), static_cast<float>(ALine), mark == 2, APalette);
    return;
  }
  const TRectF inside = DrawPlate(ACanvas, box, strip, static_cast<float>(ALine), APalette);
  if (mark == 1) DrawTick(ACanvas, inside, APalette.Mark);
}

// A menu's separator: a hairline across the middle of the rows' fill, between the margins that
// keep its ends.
void DrawMenuSeparator(TGpGraphics* ACanvas, const TRect& AFrame, const TRect& AMargins, int32_t ALine,
                       const TSkinPalette& APalette) {
  ACanvas->FillRectangle(TGpSolidBrush(APalette.Content), RectF(AFrame.Left, AFrame.Top, AFrame.Right, AFrame.Bottom));
  const int32_t top = AFrame.Top + (AFrame.Height() - ALine) / 2;
  ACanvas->FillRectangle(TGpSolidBrush(APalette.Rule),
                         RectF(AFrame.Left + AMargins.Left, top, AFrame.Right - AMargins.Right, top + ALine));
}

// A triangle in the middle of R pointing up, down, left or right (0 to 3), AHalf wide either side of
// its tip's line (a quarter of R's smaller side for 0).
void DrawArrow(TGpGraphics* ACanvas, const TRectF& R, int32_t ADirection, TAlphaColor AColor, float AHalf = 0) {
  const float cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  const float half = std::max(1.5f, AHalf > 0 ? AHalf : std::min(R.Width(), R.Height()) / 4);
  const float depth = half;  // as deep as half its base: a flat arrow
  std::vector<TPointF> points;
  switch (ADirection) {
    case 0: points = {{cx - half, cy + depth / 2}, {cx + half, cy + depth / 2}, {cx, cy - depth / 2}}; break;
    case 1: points = {{cx - half, cy - depth / 2}, {cx + half, cy - depth / 2}, {cx, cy + depth / 2}}; break;
    case 2: points = {{cx + depth / 2, cy - half}, {cx + depth / 2, cy + half}, {cx - depth / 2, cy}}; break;
    default: points = {{cx - depth / 2, cy - half}, {cx - depth / 2, cy + half}, {cx + depth / 2, cy}}; break;
  }
  TGpPath path;
  path.AddLines(points);
  ACanvas->FillPath(TGpSolidBrush(AColor), path);
}

// A clear button's cross on the state's fill, without a frame.
void DrawCross(TGpGraphics* ACanvas, const TRect& AFrame, int32_t AIndex, float ALine, const TSkinPalette& APalette) {
  const TRectF frame = RectF(AFrame.Left, AFrame.Top, AFrame.Right, AFrame.Bottom);
  ACanvas->FillRectangle(TGpSolidBrush(APalette.States[AIndex % 5]), frame);
  const float inset = frame.Width() * 0.3f;
  const float left = frame.Left + inset, right = frame.Right - inset;
  const float top = frame.Top + inset, bottom = frame.Bottom - inset;
  const bool smooth = ACanvas->SmoothingMode() == smAntiAlias;
  ACanvas->SetSmoothingMode(smAntiAlias);
  const TGpPen pen(APalette.Mark, std::max(1.5f, ALine * 1.5f));
  ACanvas->DrawLines(pen, std::vector<TPointF>{{left, top}, {right, bottom}});
  ACanvas->DrawLines(pen, std::vector<TPointF>{{right, top}, {left, bottom}});
  ACanvas->SetSmoothingMode(smooth ? smAntiAlias : smNone);
}

void DrawFrame(TGpGraphics* ACanvas, const TRect& AFrame, int32_t AIndex, int32_t ADPI, const TTextureShape& AShape,
               const TSkinPalette& APalette) {
  // The outline only where the frame has room inside it.
  const int32_t lineWidth = std::max(1, ADPI / 96);
  const float line = static_cast<float>(lineWidth);
  switch (AShape.Marks) {
    case TTextureMarks::Button: {
      // A split button's face is open on its right, where the drop-down part's doubled left edge
      // closes it.
      const int32_t part = AIndex / 5;
      const TRectF inside = DrawPlate(ACanvas, AFrame, APalette.States[AIndex % 5], line, APalette, true, part != 1);
      if (part == 2)
        ACanvas->FillRectangle(TGpSolidBrush(APalette.Border),
                               RectF(inside.Left, inside.Top, inside.Left + line, inside.Bottom));
      return;
    }
    case TTextureMarks::Check: {
      const TRectF inside = DrawPlate(ACanvas, AFrame, APalette.States[AIndex % 5], line, APalette);
      const int32_t check = AIndex / 5;
      if (check == 1) {
        DrawTick(ACanvas, inside, APalette.Mark);
      } else if (check == 2) {
        DrawPartMark(ACanvas, inside, 2, APalette.Mark);  // a bar across: neither checked nor not
      }
      return;
    }
    case TTextureMarks::Radio: {
      // A ring on the state's fill, the checked one with a dot.
      const TRectF frame = RectF(AFrame.Left, AFrame.Top, AFrame.Right, AFrame.Bottom);
      ACanvas->FillRectangle(TGpSolidBrush(APalette.States[AIndex % 5]), frame);
      DrawRing(ACanvas, frame, line, AIndex / 5 == 1, APalette);
      return;
    }
    case TTextureMarks::VerticalArrows:
    case TTextureMarks::HorizontalArrows: {
      // Four states a button: the line-up (or left) button, then the line-down (or right) one.
      const TRectF inside = DrawPlate(ACanvas, AFrame, APalette.States[AIndex % 4], line, APalette);
      const bool down = AIndex / 4 == 1;
      DrawArrow(ACanvas, inside, (AShape.Marks == TTextureMarks::VerticalArrows ? 0 : 2) + (down ? 1 : 0), APalette.Mark);
      return;
    }
    case TTextureMarks::Track:
      // Recessed: the disabled fill without a frame, so that a framed thumb stands out on it.
      ACanvas->FillRectangle(TGpSolidBrush(APalette.States[3 + AIndex % 2]),
                             RectF(AFrame.Left, AFrame.Top, AFrame.Right, AFrame.Bottom));
      return;
    case TTextureMarks::MenuGutter:
      DrawMenuGutter(ACanvas, AFrame, AIndex, lineWidth, APalette);
      return;
    case TTextureMarks::MenuSeparator:
      DrawMenuSeparator(ACanvas, AFrame, AShape.MarginsAt(ADPI), lineWidth, APalette);
      return;
    case TTextureMarks::EditButton: {
      // An edit's own button, then its drop-down button with a down arrow.
      const TRectF inside = DrawPlate(ACanvas, AFrame, APalette.States[AIndex % 5], line, APalette);
      if (AIndex / 5 == 1) DrawArrow(ACanvas, inside, 1, APalette.Mark);
      return;
    }
    case TTextureMarks::Cross:
      DrawCross(ACanvas, AFrame, AIndex, line, APalette);
      return;
    case TTextureMarks::Spin: {
      // A spin edit's decrease button with a minus, then its increase button with a plus.
      const TRectF inside = DrawPlate(ACanvas, AFrame, APalette.States[AIndex % 5], line, APalette);
      DrawPartMark(ACanvas, inside, 2, APalette.Mark);
      if (AIndex / 5 == 1) DrawPartMark(ACanvas, inside, 3, APalette.Mark);
      return;
    }
    case TTextureMarks::SortArrows: {
      // A triangle on the header's own fill (the first state's): down (descending), then up
      // (ascending), each disabled (in the border's colour) then enabled; as wide as the frame less
      // a pixel each side, so that it reads at a glance beside the caption.
      const TRectF frame = RectF(AFrame.Left, AFrame.Top, AFrame.Right, AFrame.Bottom);
      ACanvas->FillRectangle(TGpSolidBrush(APalette.States[0]), frame);
      DrawArrow(ACanvas, frame, AIndex / 2 == 1 ? 0 : 1, AIndex % 2 == 1 ? APalette.Mark : APalette.Border,
                frame.Width() / 2 - 1);
      return;
    }
    case TTextureMarks::Expanders:
    case TTextureMarks::GroupExpanders: {
      // A triangle pointing right (collapsed) or down (expanded) on what it stands on: a row (the
      // content's colour) or a group's header (the first state's fill, as near to it as the
      // palette comes).
      const TRectF frame = RectF(AFrame.Left, AFrame.Top, AFrame.Right, AFrame.Bottom);
      const bool row = AShape.Marks == TTextureMarks::Expanders;
      ACanvas->FillRectangle(TGpSolidBrush(row ? APalette.Content : APalette.States[0]), frame);
      DrawArrow(ACanvas, frame, AIndex % 2 == 1 ? 1 : 3, APalette.Mark);
      return;
    }
    case TTextureMarks::Parts:
      break;
  }
  const TRectF inside = DrawPlate(ACanvas, AFrame, APalette.States[AIndex % 5], line, APalette);
  DrawPartMark(ACanvas, inside, AIndex / 5, APalette.Mark);
}

TOwned<TZRLSkinImageSetItem> DrawPicture(const TTextureShape& AShape, int32_t ADPI, const TSkinPalette& APalette) {
  const TSize size = AShape.SizeAt(ADPI);
  const TSize frame = AShape.FrameSizeAt(ADPI);
  TDecodedImage image(size.cx, size.cy, TAlphaRepresentation::Premultiplied, MimeTypePNG);
  {
    TOwned<TGpGraphics> canvas = VectorCanvasOn(image);
    for (int32_t i = 0; i < AShape.Frames; ++i) {
      const TPoint origin = AShape.Layout == ilVertical ? TPoint(0, i * frame.cy) : TPoint(i * frame.cx, 0);
      DrawFrame(canvas.get(), TRect(origin.X, origin.Y, origin.X + frame.cx, origin.Y + frame.cy), i, ADPI, AShape, APalette);
    }
  }
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(ADPI);
  item->BeginUpdate();
  item->LoadFromBits(reinterpret_cast<const TRGBQuad*>(image.Bits()), size.cx, size.cy);
  item->SetLayout(AShape.Layout);
  item->SetFrameCount(AShape.Frames);
  item->SetMargins(AShape.MarginsAt(ADPI));
  item->SetContentOffsets(AShape.ContentOffsetsAt(ADPI));
  item->EndUpdate();
  return item;
}

void WriteWord(TBytes& AData, uint32_t AValue, int32_t ABytes) {
  for (int32_t i = 0; i < ABytes; ++i) AData.push_back(static_cast<uint8_t>(AValue >> (8 * i)));
}

}  // namespace

TOwned<TZRLSkinImageSet> DrawSkinTexture(const TTextureShape& AShape, bool ADark) {
  TOwned<TZRLSkinImageSet> set = MakeOwned<TZRLSkinImageSet>();
  if (AShape.Empty) return set;
  const TSkinPalette& palette = ADark ? kDarkPalette : kLightPalette;
  set->Add(DrawPicture(AShape, 96, palette));
  for (int32_t dpi : AShape.DPIs) set->Add(DrawPicture(AShape, dpi, palette));
  return set;
}

TBytes EncodeCursor(const TDecodedImage& AImage, TPoint AHotSpot) {
  TOwned<TBytesStream> png = MakeOwned<TBytesStream>();
  EncodePNG(AImage, png.get());
  const auto pngSize = static_cast<uint32_t>(png->Size());
  TBytes data;
  WriteWord(data, 0, 2);  // reserved
  WriteWord(data, 2, 2);  // a cursor
  WriteWord(data, 1, 2);  // one entry
  WriteWord(data, static_cast<uint32_t>(AImage.Width() & 0xFF), 1);  // 256 is stored as 0
  WriteWord(data, static_cast<uint32_t>(AImage.Height() & 0xFF), 1);
  WriteWord(data, 0, 2);  // no palette
  WriteWord(data, static_cast<uint32_t>(AHotSpot.X), 2);
  WriteWord(data, static_cast<uint32_t>(AHotSpot.Y), 2);
  WriteWord(data, pngSize, 4);
  WriteWord(data, 22, 4);  // the entry follows the directory
  const TBytes& bytes = png->Bytes();
  data.insert(data.end(), bytes.begin(), bytes.begin() + pngSize);
  return data;
}

TDecodedImage DrawCursor(TCursorMark AMark) {
  constexpr int32_t side = 32;
  TDecodedImage image(side, side, TAlphaRepresentation::Premultiplied, MimeTypePNG);
  TOwned<TGpGraphics> canvas = VectorCanvasOn(image);
  canvas->SetSmoothingMode(smAntiAlias);
  // The arrow, black with a white edge, its tip at the hot spot.
  const std::vector<TPointF> arrow{{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}};
  TGpPath path;
  path.AddLines(arrow);
  path.AddLine(arrow.back(), arrow.front());
  canvas->FillPath(TGpSolidBrush(ARGB(0xFF000000)), path);
  canvas->DrawPath(TGpPen(ARGB(0xFFFFFFFF), 1.0f), path);
  // The dragged sheet below right of the arrow.
  const TRectF sheet = RectF(14, 18, 26, 28);
  canvas->FillRectangle(TGpSolidBrush(ARGB(0xFFFFFFFF)), sheet);
  canvas->DrawRectangle(TGpPen(ARGB(0xFF000000), 1.0f), sheet);
  switch (AMark) {
    case TCursorMark::Drag:
      break;
    case TCursorMark::Remove: {  // a red cross over the sheet's corner
      const TGpPen pen(ARGB(0xFFD32F2F), 2.5f);
      canvas->DrawLine(pen, {22, 22}, {30, 30});
      canvas->DrawLine(pen, {30, 22}, {22, 30});
      break;
    }
    case TCursorMark::Link: {  // two links of a chain
      const TGpPen pen(ARGB(0xFF1565C0), 2.0f);
      canvas->DrawEllipse(pen, RectF(19, 21, 26, 26));
      canvas->DrawEllipse(pen, RectF(24, 24, 31, 29));
      break;
    }
  }
  return image;
}

TDecodedImage DrawDropMarker(bool AUp) {
  // A black arrow in a white rim, so that it shows on a light and on a dark skin alike.
  constexpr float width = 13, height = 8;
  TDecodedImage image(static_cast<int32_t>(width), static_cast<int32_t>(height), TAlphaRepresentation::Premultiplied,
                      MimeTypePNG);
  TOwned<TGpGraphics> canvas = VectorCanvasOn(image);
  canvas->FillRectangle(TGpSolidBrush(kMagenta), RectF(0, 0, width, height));
  // Aliased, so that no pixel mixes with the magenta ground. The arrow points down (or up) with its
  // base along the picture's far edge; the black one sits a pixel inside the white one.
  const auto arrow = [AUp](float ALeft, float ABase, float ARight, float ATip) {
    TGpPath path;
    const float middle = (ALeft + ARight) / 2;
    if (AUp)
      path.AddLines(std::vector<TPointF>{{ALeft, height - ABase}, {ARight, height - ABase}, {middle, height - ATip}});
    else
      path.AddLines(std::vector<TPointF>{{ALeft, ABase}, {ARight, ABase}, {middle, ATip}});
    return path;
  };
  canvas->FillPath(TGpSolidBrush(ARGB(0xFFFFFFFF)), arrow(0, 0, width, height));
  canvas->FillPath(TGpSolidBrush(ARGB(0xFF000000)), arrow(2, 1, width - 2, height - 2));
  return image;
}
