#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"

#include <algorithm>
#include <cstdlib>

#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "Platform/Windows/ShiftState.h"
#include "ZRL/Graphics/ZRL.Utils.DPIAware.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

ZRL_IMPLEMENT_CLASS(TZRLPadding)
ZRL_IMPLEMENT_CLASS(TZRLMargins)

namespace {

constexpr int32_t kIndent = 5;
constexpr uint16_t kKeyF4 = VK_F1 + 3;

int32_t ApplyFactor(const TZRLScaleFactor* AScaleFactor, int32_t AValue) {
  return AScaleFactor ? AScaleFactor->Apply(AValue) : AValue;
}

}  // namespace

// ==== TZRLPadding ====

void TZRLPadding::PublishProperties(TClassPublisher<TZRLPadding>& P) {
  P.Property(u"All", &TZRLPadding::All, &TZRLPadding::SetAll).Stored(&TZRLPadding::IsAllStored);
  P.Indexed(u"Bottom", kBottom, &TZRLPadding::Side, &TZRLPadding::SetSide).Stored(&TZRLPadding::IsSideStored);
  P.Indexed(u"Left", kLeft, &TZRLPadding::Side, &TZRLPadding::SetSide).Stored(&TZRLPadding::IsSideStored);
  P.Indexed(u"Right", kRight, &TZRLPadding::Side, &TZRLPadding::SetSide).Stored(&TZRLPadding::IsSideStored);
  P.Indexed(u"Top", kTop, &TZRLPadding::Side, &TZRLPadding::SetSide).Stored(&TZRLPadding::IsSideStored);
  P.Property(u"Scalable", &TZRLPadding::Scalable, &TZRLPadding::SetScalable).Default(true);
}

TZRLPadding::TZRLPadding(int32_t ADefaultValue) : FDefaultValue(ADefaultValue) {
  std::fill(std::begin(FData), std::end(FData), ADefaultValue);
}

void TZRLPadding::Assign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLPadding>(ASource)) {
    std::copy(std::begin(source->FData), std::end(source->FData), std::begin(FData));
    Changed();
    return;
  }
  TPersistent::Assign(ASource);
}

bool TZRLPadding::IsStored() const {
  return IsAllStored() || !FScalable || IsSideStored(kBottom) || IsSideStored(kLeft) || IsSideStored(kRight) ||
         IsSideStored(kTop);
}

bool TZRLPadding::AllEqual() const noexcept {
  return FData[1] == FData[0] && FData[2] == FData[0] && FData[3] == FData[0];
}

bool TZRLPadding::IsAllStored() const { return AllEqual() && FData[0] != FDefaultValue; }

bool TZRLPadding::IsSideStored(int32_t AIndex) const { return !AllEqual() && FData[AIndex] != FDefaultValue; }

int32_t TZRLPadding::All() const noexcept { return AllEqual() ? FData[0] : 0; }

void TZRLPadding::SetAll(int32_t AValue) {
  if (AllEqual() && FData[0] == AValue) return;
  std::fill(std::begin(FData), std::end(FData), AValue);
  Changed();
}

void TZRLPadding::SetSide(int32_t AIndex, int32_t AValue) {
  if (FData[AIndex] == AValue) return;
  FData[AIndex] = AValue;
  Changed();
}

void TZRLPadding::SetScalable(bool AValue) {
  if (FScalable == AValue) return;
  FScalable = AValue;
  Changed();
}

TRect TZRLPadding::Margins() const noexcept { return TRect(Left(), Top(), Right(), Bottom()); }

void TZRLPadding::SetMargins(const TRect& AValue) {
  SetSide(kLeft, AValue.Left);
  SetSide(kTop, AValue.Top);
  SetSide(kRight, AValue.Right);
  SetSide(kBottom, AValue.Bottom);
}

TRect TZRLPadding::GetScaledMargins(const TZRLScaleFactor* AScaleFactor) const {
  if (!FScalable || !AScaleFactor || !AScaleFactor->Assigned()) return Margins();
  // Truncated, not rounded: thin margins must not grow a pixel at fractional factors.
  const auto scale = [AScaleFactor](int32_t AValue) {
    return static_cast<int32_t>(int64_t{AValue} * AScaleFactor->Numerator() / AScaleFactor->Denominator());
  };
  return TRect(scale(Left()), scale(Top()), scale(Right()), scale(Bottom()));
}

void TZRLPadding::Changed() {
  if (FOnChanged.Assigned()) FOnChanged(this);
}

// ==== TZRLMouseWheel ====

int32_t TZRLMouseWheel::ScrollLines = 0;
int32_t TZRLMouseWheel::ScrollLinesWithAlt = 0;
int32_t TZRLMouseWheel::ScrollLinesWithCtrl = 0;

TZRLMouseWheelDirection TZRLMouseWheel::GetDirection(int32_t AValue) noexcept { return AValue < 0 ? mwdUp : mwdDown; }

int32_t TZRLMouseWheel::GetScrollLines(TShiftState AState) {
  int32_t result = ScrollLines;
  if (AState.Contains(ssCtrl))
    result = ScrollLinesWithCtrl;
  else if (AState.Contains(ssAlt))
    result = ScrollLinesWithAlt;
  if (result > 0) return result;
  uint32_t system = 0;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &system, 0);
  return static_cast<int32_t>(system);
}

TMessage TZRLMouseWheel::HWheelToVWheel(const TMessage& AMessage) noexcept {
  // The delta is a signed word: the most negative one has no opposite there, so it stops at the
  // largest positive one rather than wrapping back to its own sign.
  const int32_t delta = std::min<int32_t>(-int32_t{GET_WHEEL_DELTA_WPARAM(AMessage.WParam)}, INT16_MAX);
  const WPARAM keys = (AMessage.WParam & 0xFFFF) | MK_SHIFT;
  TMessage result = AMessage;
  result.Msg = WM_MOUSEWHEEL;
  result.WParam = keys | (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16);
  result.Result = 0;
  return result;
}

// ==== Global routines ====

uint16_t ShiftStateToKeys(TShiftState AShift) noexcept {
  uint16_t result = 0;
  if (AShift.Contains(ssShift)) result |= MK_SHIFT;
  if (AShift.Contains(ssCtrl)) result |= MK_CONTROL;
  if (AShift.Contains(ssLeft)) result |= MK_LBUTTON;
  if (AShift.Contains(ssRight)) result |= MK_RBUTTON;
  if (AShift.Contains(ssMiddle)) result |= MK_MBUTTON;
  return result;
}

int32_t zrCalculateMakeVisibleDelta(int32_t ATop, int32_t ABottom, int32_t AVisibleTop,
                                    int32_t AVisibleBottom) noexcept {
  if (ATop < AVisibleTop) return ATop - AVisibleTop;
  if (ABottom <= AVisibleBottom) return 0;
  return std::min(ABottom - AVisibleBottom, ATop - AVisibleTop);
}

bool zrCanStartDragging(int32_t ADeltaX, int32_t ADeltaY, const TZRLScaleFactor* AScaleFactor) {
  const int64_t distance = std::max(std::llabs(ADeltaX), std::llabs(ADeltaY));
  return distance >= ApplyFactor(AScaleFactor, GetSystemMetrics(SM_CXDRAG));
}

int32_t zrGetDPIAtPoint(const TPoint& P) {
  if (const TZRLMonitor* monitor = zrGetMonitorAt(P)) return monitor->PixelsPerInch();
  return zrSystemScaleFactor()->TargetDPI();
}

int32_t zrGetDPIOfControl(TWinControl* AControl) {
  if (!AControl) {
    if (const TZRLMonitor* primary = zrGetPrimaryMonitor()) return primary->PixelsPerInch();
    return zrSystemScaleFactor()->TargetDPI();
  }
  TRect R;
  WINDOWPLACEMENT placement;
  if (AControl->HandleAllocated() && GetWindowPlacement(AControl->Handle(), placement)) {
    R = placement.rcNormalPosition;
  } else {
    R = AControl->ClientRect();
    const TPoint origin = AControl->ClientToScreen(TPoint(0, 0));
    R = TRect(R.Left + origin.X, R.Top + origin.Y, R.Right + origin.X, R.Bottom + origin.Y);
  }
  const TPoint centre(static_cast<int32_t>((int64_t{R.Left} + R.Right) / 2),
                      static_cast<int32_t>((int64_t{R.Top} + R.Bottom) / 2));
  return zrGetDPIAtPoint(centre);
}

int32_t zrWidthWithIndent(const TRect& R, const TZRLScaleFactor* AScaleFactor) {
  const int32_t width = R.Width();
  return width > 0 ? width + ApplyFactor(AScaleFactor, kIndent) : width;
}

bool zrIsDropDownCommand(uint16_t AKey, TShiftState AShift) noexcept {
  if (AKey == kKeyF4) return !AShift.Contains(ssShift) && !AShift.Contains(ssAlt) && !AShift.Contains(ssCtrl);
  return AKey == VK_DOWN && AShift.Contains(ssAlt) && !AShift.Contains(ssShift) && !AShift.Contains(ssCtrl);
}

bool zrSafeSetFocus(TWinControl* AControl) noexcept {
  if (!AControl) return false;
  try {
    AControl->SetFocus();
    return true;
  } catch (...) {
    return false;
  }
}

void InitializeBaseControls() { TZRLApplication::SetDPIOfControlFunc(&zrGetDPIOfControl); }
