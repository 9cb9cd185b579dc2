#pragma once
// The least and greatest size a control may take; 0 leaves a bound open.

#include <cstdint>

#include "Platform/Classes/Persistent.h"
#include "Platform/System/Delegates.h"

class TSizeConstraints : public TPersistent {
  ZRL_CLASS(TSizeConstraints, TPersistent)
  ZRL_PUBLISHED(TSizeConstraints)

 public:
  int32_t MinWidth() const noexcept { return FMinWidth; }
  int32_t MinHeight() const noexcept { return FMinHeight; }
  int32_t MaxWidth() const noexcept { return FMaxWidth; }
  int32_t MaxHeight() const noexcept { return FMaxHeight; }
  // A bound below 0 is taken as 0. A minimum above the maximum raises the maximum to it, and a
  // maximum below the minimum lowers the minimum, so the two never cross.
  void SetMinWidth(int32_t AValue);
  void SetMinHeight(int32_t AValue);
  void SetMaxWidth(int32_t AValue);
  void SetMaxHeight(int32_t AValue);
  void Assign(TPersistent* ASource) override;
  // AWidth and AHeight held within the bounds.
  void Apply(int32_t& AWidth, int32_t& AHeight) const noexcept;

  TNotifyEvent OnChange;

 private:
  void Change();

  int32_t FMinWidth = 0;
  int32_t FMinHeight = 0;
  int32_t FMaxWidth = 0;
  int32_t FMaxHeight = 0;
};
