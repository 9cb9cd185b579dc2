/*
 * Holds a control's size limits and clamps a proposed size to them. Each setter stores its bound,
 * pulls the opposite bound along if the two would cross, and then notifies once through Change.
 * Apply reads the bounds without altering them.
 */
#include "Platform/Controls/SizeConstraints.h"

#include <algorithm>

#include "Platform/System/Properties.h"

ZRL_IMPLEMENT_CLASS(TSizeConstraints)

void TSizeConstraints::PublishProperties(TClassPublisher<TSizeConstraints>& P) {
  P.Property(u"MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight).Default(0);
  P.Property(u"MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth).Default(0);
  P.Property(u"MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0);
  P.Property(u"MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0);
}

void TSizeConstraints::SetMinWidth(int32_t AValue) {
  AValue = std::max(AValue, 0);
  if (AValue == FMinWidth) return;
  FMinWidth = AValue;
  // A maximum of 0 is open and stays so. With a maximum of 100, a minimum of 150 raises the
  // maximum to 150.
  if (FMaxWidth > 0 && FMaxWidth < FMinWidth) FMaxWidth = FMinWidth;
  Change();
}

void TSizeConstraints::SetMinHeight(int32_t AValue) {
  AValue = std::max(AValue, 0);
  if (AValue == FMinHeight) return;
  FMinHeight = AValue;
  if (FMaxHeight > 0 && FMaxHeight < FMinHeight) FMaxHeight = FMinHeight;
  Change();
}

void TSizeConstraints::SetMaxWidth(int32_t AValue) {
  AValue = std::max(AValue, 0);
  if (AValue == FMaxWidth) return;
  FMaxWidth = AValue;
  // Setting the maximum back to 0 opens it and leaves the minimum alone.
  if (FMaxWidth > 0 && FMinWidth > FMaxWidth) FMinWidth = FMaxWidth;
  Change();
}

void TSizeConstraints::SetMaxHeight(int32_t AValue) {
  AValue = std::max(AValue, 0);
  if (AValue == FMaxHeight) return;
  FMaxHeight = AValue;
  if (FMaxHeight > 0 && FMinHeight > FMaxHeight) FMinHeight = FMaxHeight;
  Change();
}

void TSizeConstraints::Assign(TPersistent* ASource) {
  auto* source = Cast<TSizeConstraints>(ASource);
  if (!source) {
    inherited::Assign(ASource);
    return;
  }
  // Copied field by field, not through the setters, so OnChange fires once and no half-copied pair
  // gets adjusted.
  FMinWidth = source->FMinWidth;
  FMinHeight = source->FMinHeight;
  FMaxWidth = source->FMaxWidth;
  FMaxHeight = source->FMaxHeight;
  Change();
}

void TSizeConstraints::Apply(int32_t& AWidth, int32_t& AHeight) const noexcept {
  if (FMaxWidth > 0) AWidth = std::min(AWidth, FMaxWidth);
  if (FMaxHeight > 0) AHeight = std::min(AHeight, FMaxHeight);
  // A minimum of 0 still has an effect: it lifts a negative size to 0.
  AWidth = std::max(AWidth, FMinWidth);
  AHeight = std::max(AHeight, FMinHeight);
}

void TSizeConstraints::Change() {
  if (OnChange.Assigned()) OnChange(this);
}
