#pragma once
// TMargins: four border widths of a control with a change event.

#include "Platform/Classes/Persistent.h"
#include "Platform/System/Delegates.h"

class TMargins : public TPersistent {
  ZRL_CLASS(TMargins, TPersistent)

 public:
  int32_t Left() const noexcept { return FLeft; }
  int32_t Top() const noexcept { return FTop; }
  int32_t Right() const noexcept { return FRight; }
  int32_t Bottom() const noexcept { return FBottom; }
  // Each setter reports a change (OnChange) only when the value differs.
  void SetLeft(int32_t AValue) { SetSide(FLeft, AValue); }
  void SetTop(int32_t AValue) { SetSide(FTop, AValue); }
  void SetRight(int32_t AValue) { SetSide(FRight, AValue); }
  void SetBottom(int32_t AValue) { SetSide(FBottom, AValue); }
  // All four at once, with one change report.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
  void Assign(TPersistent* ASource) override;

  TNotifyEvent OnChange;

 private:
  void SetSide(int32_t& ASide, int32_t AValue);
  void Change();

  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FRight = 0;
  int32_t FBottom = 0;
};
