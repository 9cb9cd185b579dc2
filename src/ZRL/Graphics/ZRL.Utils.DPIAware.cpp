/*
 * Turns the screen's vertical DPI into a scale factor over 96 and keeps one shared instance of it,
 * built by the first call that needs it. A caller asks for the factor of an object: one that
 * answers IZRLScaleFactor supplies its own, any other object gets the shared one. zrGetTargetDPI
 * turns either kind back into a DPI.
 */
#include "ZRL/Graphics/ZRL.Utils.DPIAware.h"

#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Math.h"

ZRL_IMPLEMENT_CLASS(TZRLSystemScaleFactor)

namespace {

constexpr int32_t kMinDPI = 96;
constexpr int32_t kMaxDPI = 480;

TOwned<TZRLSystemScaleFactor>& SharedSystemScaleFactor() {
  static TOwned<TZRLSystemScaleFactor> factor;
  return factor;
}

}  // namespace

TZRLSystemScaleFactor::TZRLSystemScaleFactor() : TZRLScaleFactor(TNotifyEvent()) { Update(); }

void TZRLSystemScaleFactor::Update() {
  HDC dc = GetDC(nullptr);
  const int32_t dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  Assign(dpi, 96);
}

int32_t TZRLSystemScaleFactor::TargetDPI() const { return zrGetTargetDPI(this); }

int32_t zrClampDPI(int32_t AValue) noexcept {
  if (AValue <= kMinDPI) return kMinDPI;
  if (AValue >= kMaxDPI) return kMaxDPI;
  return AValue;
}

TZRLScaleFactor* zrGetScaleFactor(TObject* AObject) {
  if (const IRef<IZRLScaleFactor> scaled = Supports<IZRLScaleFactor>(AObject)) return scaled->GetScaleFactor();
  return zrSystemScaleFactor();
}

TZRLSystemScaleFactor* zrSystemScaleFactor() {
  TOwned<TZRLSystemScaleFactor>& factor = SharedSystemScaleFactor();
  if (!factor) factor = MakeOwned<TZRLSystemScaleFactor>();
  return factor.get();
}

int32_t zrGetTargetDPI(const TZRLScaleFactor* AScaleFactor) noexcept {
  if (AScaleFactor->Numerator() == AScaleFactor->Denominator()) return 96;
  // The factor is a ratio, so only the quotient counts: 144/96 and 3/2 both give 144. MulDiv
  // rounds to the nearest whole DPI.
  return MulDiv(96, AScaleFactor->Numerator(), AScaleFactor->Denominator());
}

void FinalizeDPIAware() { SharedSystemScaleFactor().Free(); }
