/*
 * Copies a patch of the screen around the pointer into an off-screen picture, enlarges it and
 * draws a pixel grid and a crosshair over it. A timer tied to the window's handle calls OnUpdate
 * and invalidates the control, and the paint that follows takes a fresh capture. CalculateBuffer
 * sets the size of both the patch and the picture; it has to run again when the bounds, the zoom
 * or the DPI change, because painting relies on the picture holding a whole number of enlarged
 * pixels.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.MagnifierGlass.h"

#include <algorithm>

#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Messages.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

ZRL_IMPLEMENT_CLASS(TZRLStyleMagnifierGlass)
ZRL_IMPLEMENT_CLASS(TZRLMagnifierGlass)

namespace {

// Half the crosshair's arms, in 96-DPI pixels.
constexpr int32_t kCrosshairArm = 6;
// Every tenth grid line is wider.
constexpr int32_t kMajorLineEvery = 10;

}  // namespace

// ==== TZRLStyleMagnifierGlass ====

void TZRLStyleMagnifierGlass::PublishProperties(TClassPublisher<TZRLStyleMagnifierGlass>& P) {
  using S = TZRLStyleMagnifierGlass;
  P.Indexed(u"ColorGridLine", 4, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
}

void TZRLStyleMagnifierGlass::InitializeResources() {
  TZRLStyleBackground::InitializeResources();
  GetColor(4)->InitailizeDefaults(u"Common.Colors.Text", false);
}

// ==== TZRLMagnifierGlass ====

void TZRLMagnifierGlass::PublishProperties(TClassPublisher<TZRLMagnifierGlass>& P) {
  using C = TZRLMagnifierGlass;
  P.Property(u"ShowGridLines", &C::ShowGridLines, &C::SetShowGridLines).Default(true);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Property(u"Zoom", &C::Zoom, &C::SetZoom).Default(kMinZoom);
  P.Event<TNotifyEvent>(u"OnUpdate");
}

TZRLMagnifierGlass::TZRLMagnifierGlass(TComponent* AOwner) : TZRLContainer(AOwner) {}

TZRLMagnifierGlass::~TZRLMagnifierGlass() = default;

void TZRLMagnifierGlass::AfterConstruction() {
  TZRLContainer::AfterConstruction();
  SetDoubleBuffered(true);
  FBuffer = MakeOwned<TZRLBitmapLayer>(Width(), Height());
  CalculateBuffer();
}

// Style() casts to TZRLStyleMagnifierGlass without a check, so the object made here has to be of
// that type.
TOwned<TZRLStyleBackground> TZRLMagnifierGlass::CreateStyle() { return MakeOwned<TZRLStyleMagnifierGlass>(this); }

void TZRLMagnifierGlass::CreateWnd() {
  TZRLContainer::CreateWnd();
  // The timer belongs to the handle: it starts once the handle exists, starts again for a
  // recreated window, and is stopped in DestroyWnd while the handle is still valid.
  SetTimer(Handle(), kTimerID, kInterval);
}

void TZRLMagnifierGlass::DestroyWnd() {
  KillTimer(Handle(), kTimerID);
  TZRLContainer::DestroyWnd();
}

void TZRLMagnifierGlass::WndProc(TMessage& AMessage) {
  if (AMessage.Msg == WM_TIMER && AMessage.WParam == kTimerID) {
    // Invalidate comes after the event, so a handler that reads ColorAtPoint gets the colour of
    // the previous paint.
    zrCallNotifyEvent(this, OnUpdate);
    Invalidate();
    return;
  }
  TZRLContainer::WndProc(AMessage);
}

void TZRLMagnifierGlass::SetShowGridLines(bool AValue) {
  if (FShowGridLines == AValue) return;
  FShowGridLines = AValue;
  Invalidate();
}

void TZRLMagnifierGlass::SetZoom(int32_t AValue) {
  // 1 becomes 2, 3 stays 3 and 80 becomes 50. The clamped value is what gets compared, so asking
  // for 80 at zoom 50 changes nothing.
  const int32_t zoom = AValue < kMinZoom + 1 ? kMinZoom : std::min(AValue, kMaxZoom);
  if (FZoom == zoom) return;
  FZoom = zoom;
  CalculateBuffer();
  Invalidate();
}

// Never below 1, because CalculateBuffer and the drawing code divide by it.
int32_t TZRLMagnifierGlass::ScaledZoom() { return std::max(1, GetScaleFactor()->Apply(FZoom)); }

void TZRLMagnifierGlass::CalculateBuffer() {
  // A call before AfterConstruction has made the picture does nothing; AfterConstruction calls
  // again once it exists.
  if (!FBuffer) return;
  const int32_t z = ScaledZoom();
  const int32_t width = std::max(0, Width());
  const int32_t height = std::max(0, Height());
  // The remainder is cut off so that the stretch is exact: 185 by 90 at a scaled zoom of 4 shows
  // 46 by 22 screen pixels in a picture of 184 by 88.
  FZoomedSize = TSize(width / z, height / z);
  FBuffer->Resize(width - width % z, height - height % z);
}

void TZRLMagnifierGlass::BoundsChanged() {
  TZRLContainer::BoundsChanged();
  CalculateBuffer();
}

void TZRLMagnifierGlass::DoLoaded() {
  TZRLContainer::DoLoaded();
  CalculateBuffer();
}

void TZRLMagnifierGlass::SetTargetDPI(int32_t AValue) {
  TZRLContainer::SetTargetDPI(AValue);
  CalculateBuffer();
}

void TZRLMagnifierGlass::Paint() {
  if (FBuffer && !FBuffer->Empty()) {
    const HDC dc = FBuffer->Handle();
    const int32_t z = ScaledZoom();
    const TPoint p = zrGetCursorPos();
    // What lies off the screen is not captured and stays black.
    zrFillRect(dc, FBuffer->ClientRect(), clBlack);
    const HDC screen = GetDC(nullptr);
    // The + 1 puts the pointer's pixel in column cx / 2 - 1, where DrawCrosshair looks for it:
    // with 46 columns the copy starts at p.X - 22, so p.X lands in column 22.
    StretchBlt(dc, 0, 0, FBuffer->Width(), FBuffer->Height(), screen, p.X - FZoomedSize.cx / 2 + 1,
               p.Y - FZoomedSize.cy / 2 + 1, FZoomedSize.cx, FZoomedSize.cy, SRCCOPY);
    ReleaseDC(nullptr, screen);
    // At zoom 2 and 96 DPI, lines on every second row and column would leave a quarter of the
    // picture visible, so the grid is left out.
    if (FZoom > kMinZoom && FShowGridLines) DrawGridLines(dc, z);
    DrawCrosshair(dc, z);
    FBuffer->DrawCopy(Canvas()->Handle(), TPoint(0, 0));
  }
  TZRLContainer::Paint();
}

void TZRLMagnifierGlass::DrawGridLines(HDC DC, int32_t AZoom) {
  const TColor color = Style()->ColorGridLine()->AsColor();
  // A tenth line is 1, 3 or 5 pixels wide as the zoom grows.
  const int32_t majorHalf = (AZoom > 4 ? 1 : 0) + (AZoom >= 20 ? 1 : 0);
  const int32_t width = FBuffer->Width();
  const int32_t height = FBuffer->Height();
  for (int32_t c = 0; c < width / AZoom; ++c) {
    // Lines grow evenly to both sides of the pixel boundary: at a zoom of 20 the line for column
    // 10 covers x from 198 to 202, the one for column 11 just x = 220.
    const int32_t e = c % kMajorLineEvery == 0 ? majorHalf : 0;
    zrFillRect(DC, TRect(c * AZoom - e, 0, c * AZoom + e + 1, height), color);
  }
  for (int32_t r = 0; r < height / AZoom; ++r) {
    const int32_t e = r % kMajorLineEvery == 0 ? majorHalf : 0;
    zrFillRect(DC, TRect(0, r * AZoom - e, width, r * AZoom + e + 1), color);
  }
}

void TZRLMagnifierGlass::DrawCrosshair(HDC DC, int32_t AZoom) {
  const int32_t width = FBuffer->Width();
  const int32_t height = FBuffer->Height();
  // The middle of the enlarged pixel left of and above the halfway boundary: 184 wide at zoom 4
  // gives 23 * 4 - 2 = 90, inside column 22 (88 to 91).
  const TPoint centre(width / (2 * AZoom) * AZoom - AZoom / 2, height / (2 * AZoom) * AZoom - AZoom / 2);
  // A picture one enlarged pixel wide or high puts the centre at a negative coordinate; the colour
  // then stays as it was. The sample is taken before the arms are painted over that pixel.
  if (FBuffer->ClientRect().Contains(centre)) {
    const TRGBQuad pixel = FBuffer->Colors()[static_cast<size_t>(centre.Y) * width + centre.X];
    FColorAtPoint = RGB(pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue);
  }
  // The complementary hue, fully saturated, at middle lightness.
  uint8_t hue = 0, saturation = 0, lightness = 0;
  TZRLColors::RGBtoHSLi(FColorAtPoint, hue, saturation, lightness);
  TColor color = clBlack;
  // The cast wraps the hue around the colour circle: 200 + 128 = 328 becomes 72. The pixel's own
  // saturation and lightness are dropped, so black or white still gets a vivid cross.
  TZRLColors::HSLtoRGBi(static_cast<uint8_t>(hue + 128), 255, 128, color);
  const int32_t arm = GetScaleFactor()->Apply(kCrosshairArm);
  zrFillRect(DC, TRect(centre.X - arm + 1, centre.Y, centre.X + arm, centre.Y + 1), color);
  zrFillRect(DC, TRect(centre.X, centre.Y - arm + 1, centre.X + 1, centre.Y + arm), color);
}
