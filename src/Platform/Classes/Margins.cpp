/*
 * Keeps four widths and calls OnChange after a call that altered at least one of them, once per
 * call.
 */
#include "Platform/Classes/Margins.h"

ZRL_IMPLEMENT_CLASS(TMargins)

void TMargins::SetSide(int32_t& ASide, int32_t AValue) {
  if (ASide == AValue) return;
  ASide = AValue;
  Change();
}

void TMargins::SetBounds(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
  if (FLeft == ALeft && FTop == ATop && FRight == ARight && FBottom == ABottom) return;
  FLeft = ALeft, FTop = ATop, FRight = ARight, FBottom = ABottom;
  Change();
}

void TMargins::Assign(TPersistent* ASource) {
  if (auto* source = Cast<TMargins>(ASource)) {
    // Going through SetBounds keeps a copy of equal margins silent; the source's OnChange is not
    // copied.
    SetBounds(source->FLeft, source->FTop, source->FRight, source->FBottom);
    return;
  }
  TPersistent::Assign(ASource);
}

void TMargins::Change() {
  if (OnChange.Assigned()) OnChange(this);
}
