/*
 * Times animations against a tick counter, turns the elapsed part into a progress value and
 * cross-fades two bitmaps by it. Run puts an animation into the shared manager, whose timer
 * computes a frame per tick. A frame only updates the progress and asks the control to repaint;
 * pixels are drawn when the control's paint code calls the manager's Draw. An animation that runs
 * out, is displaced by a newer one, loses its owner or meets the manager's end goes through
 * Terminate, which takes it out of the list and drops its control.
 */
#include "ZRL/UI/ZRL.UI.Animation.h"

#include <algorithm>
#include <cmath>

#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

ZRL_IMPLEMENT_CLASS(TZRLAnimation)
ZRL_IMPLEMENT_CLASS(TZRLCustomBitmapAnimation)
ZRL_IMPLEMENT_CLASS(TZRLBitmapFadingAnimation)
ZRL_IMPLEMENT_CLASS(TZRLAnimationManager)

namespace {
// Maps the elapsed share X, 0 to 1, to progress, with 0 and 1 kept as end points by each curve. At
// X = 0.5 the power curve gives 1 - 0.5^6, about 0.984, so nearly all change comes early; the tanh
// curve gives 0.5 and is steepest there.
float Transition(TZRLAnimationTransitionMode AMode, double X) {
  switch (AMode) {
    case ateAccelerateDecelerate: return static_cast<float>(1 - std::pow(X - 1, 6));
    case ateTanh: return static_cast<float>((std::tanh(6 * X - 3) - std::tanh(-3.0)) / (2 * std::tanh(3.0)));
    default: return static_cast<float>(X);
  }
}

TOwned<TZRLAnimationManager>& ManagerSlot() {
  static TOwned<TZRLAnimationManager> manager;
  return manager;
}
}  // namespace

// ---- TZRLAnimation -----------------------------------------------------------------------------

TZRLAnimation::TZRLAnimation(IZRLAnimateControl* AControl, uint32_t ATime, TZRLAnimationTransitionMode ATransitionMode)
    : FControl(AControl), FTime(ATime), FTransitionMode(ATransitionMode) {}

void TZRLAnimation::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] {
    // Asks first because AnimationManager would make a manager just to remove from it.
    if (AnimationManagerExists()) AnimationManager()->Remove(this);
  });
  FControl = nullptr;
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

bool TZRLAnimation::IsCompatible(TZRLAnimation* AAnimation) { return AAnimation->Control() != Control(); }

void TZRLAnimation::Invalidate() {
  if (FControl) FControl->Invalidate();
}

void TZRLAnimation::Draw(HDC /*DC*/, const TRect& /*R*/) {}

void TZRLAnimation::Run() {
  StartClock();
  AnimationManager()->Add(this);
}

// The animation never joins the list, so Find and Draw do not see it and others of the same
// control go on. The loop ends only as the counter moves, so a clock set through SetClock has to
// advance between queries.
void TZRLAnimation::RunImmediate() {
  StartClock();
  TZRLAnimationManager* manager = AnimationManager();
  while (!FFinished) Frame(manager->QueryCounter());
  Terminate();
}

void TZRLAnimation::Terminate() {
  if (FTerminating) return;
  // Set before the last frame, whose Invalidate calls into the control: a Terminate coming back
  // from there returns at once. StartClock clears it.
  FTerminating = true;
  // Needs FControl still set, or the final repaint request would go nowhere.
  SetFinished(true);
  if (AnimationManagerExists()) AnimationManager()->Remove(this);
  FControl = nullptr;  // a control may go as soon as its animations ended
  // The manager's tick may be what terminates it: the walk still holds it.
  if (FFreeOnTerminate) FreeLater(this);
}

void TZRLAnimation::SetFinished(bool AValue) {
  if (AValue) {
    Frame(FFinishTime);
  } else {
    // Zero makes StartClock take its fresh start instead of carrying on the part already run.
    FCurrentTime = 0;
    StartClock();
    Frame(FStartTime);
  }
}

// Keeps the elapsed part by moving the start back. With a start of 1000, a last frame at 1400 and
// now 5000, the new start is 4600, so 400 ticks count as run.
void TZRLAnimation::StartClock() {
  const int64_t now = AnimationManager()->QueryCounter();
  // A restarted running animation goes on from where it was.
  if (FCurrentTime == 0 || FFinished)
    FStartTime = now;
  else
    FStartTime = now - (FCurrentTime - FStartTime);
  FCurrentTime = now;
  FFinishTime = FStartTime + zrMillisecondsToTicks(FTime);
  FTerminating = false;
  FFinished = false;
}

void TZRLAnimation::Frame(int64_t ANow) {
  FCurrentTime = std::min(ANow, FFinishTime);
  if (FCurrentTime >= FFinishTime) {
    FCurrentTime = FFinishTime;
    FFinished = true;
  }
  // An animation of time 0 has no span to divide: it is at its end at once.
  const int64_t span = FFinishTime - FStartTime;
  // With start 1000 and finish 3000, a frame at 1500 gives 0.25. A counter value before the start
  // is held at 0.
  const double x = span > 0 ? std::clamp(static_cast<double>(FCurrentTime - FStartTime) / static_cast<double>(span), 0.0, 1.0)
                            : 1.0;
  FProgress = Transition(FTransitionMode, x);
  Invalidate();
}

// ---- TZRLCustomBitmapAnimation -----------------------------------------------------------------

TZRLCustomBitmapAnimation::TZRLCustomBitmapAnimation(IZRLAnimateControl* AControl, uint32_t ATime,
                                                     TZRLAnimationTransitionMode ATransitionMode)
    : TZRLAnimation(AControl, ATime, ATransitionMode) {}

TZRLBitmap* TZRLCustomBitmapAnimation::AllocateFrame1(const TRect& R) {
  FFrame1->SetSizeEx(R);
  FFrame1->Reset();
  return FFrame1.get();
}

TZRLBitmap* TZRLCustomBitmapAnimation::AllocateFrame2(const TRect& R) {
  FFrame2->SetSizeEx(R);
  FFrame2->Reset();
  return FFrame2.get();
}

void TZRLCustomBitmapAnimation::Draw(HDC DC, const TRect& R) {
  const bool fits = !FFrame1->Empty() && !FFrame2->Empty() && FFrame1->Width() == R.Width() &&
                    FFrame1->Height() == R.Height() && FFrame2->Width() == FFrame1->Width() &&
                    FFrame2->Height() == FFrame1->Height();
  if (!fits) {
    // Its next tick ends it; the control paints normally from then on.
    MarkFinished();
    return;
  }
  // The clip set below belongs to this animation alone; the caller's DC gets its own back, also
  // when drawing raises.
  const int32_t saved = SaveDC(DC);
  try {
    if (IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom) != NULLREGION) DrawFrames(DC, R);
  } catch (...) {
    RestoreDC(DC, saved);
    throw;
  }
  RestoreDC(DC, saved);
}

// ---- TZRLBitmapFadingAnimation -----------------------------------------------------------------

void TZRLBitmapFadingAnimation::DrawFrames(HDC DC, const TRect& R) {
  const int32_t width = R.Width();
  const int32_t height = R.Height();
  // Both layers are made and resized together, so checking the first one's size is enough.
  if (!FLayer1) {
    FLayer1 = MakeOwned<TZRLBitmapLayer>(width, height);
    FLayer2 = MakeOwned<TZRLBitmapLayer>(width, height);
  } else if (FLayer1->Width() != width || FLayer1->Height() != height) {
    FLayer1->Resize(width, height);
    FLayer2->Resize(width, height);
  }
  // Copied afresh for each frame, because the mix below overwrites the first layer with its
  // result.
  BitBlt(FLayer1->Handle(), 0, 0, width, height, Frame1()->Canvas()->Handle(), 0, 0, SRCCOPY);
  BitBlt(FLayer2->Handle(), 0, 0, width, height, Frame2()->Canvas()->Handle(), 0, 0, SRCCOPY);

  // Progress 0.5 gives 127.5, rounded to 128: old bytes then weigh 127 and new ones 128. An old
  // 200 and a new 100 come to about 150. The weights add up to 255, so the sum of two products
  // fits a byte.
  const auto a = static_cast<int32_t>(std::nearbyint(Progress() * 255));
  TRGBQuad* target = FLayer1->Colors();
  const TRGBQuad* source = FLayer2->Colors();
  const int32_t count = FLayer1->ColorCount();
  if (a >= 255) {
    std::copy(source, source + count, target);
  } else {
    // The product table holds c x a / 255 at [c * 256 + a].
    const uint8_t* keep = TZRLColors::PremultiplyTable() + (255 - a);
    const uint8_t* take = TZRLColors::PremultiplyTable() + a;
    const auto mix = [&](uint8_t& AInto, uint8_t AFrom) {
      AInto = static_cast<uint8_t>(keep[AInto * 256] + take[AFrom * 256]);
    };
    for (int32_t i = 0; i < count; ++i) {
      mix(target[i].rgbBlue, source[i].rgbBlue);
      mix(target[i].rgbGreen, source[i].rgbGreen);
      mix(target[i].rgbRed, source[i].rgbRed);
      mix(target[i].rgbReserved, source[i].rgbReserved);
    }
  }
  FLayer1->DrawBlend(DC, R.TopLeft(), 255);
}

// ---- TZRLAnimationManager ----------------------------------------------------------------------

TZRLAnimationManager::TZRLAnimationManager() {
  SetInterval(1);
  SetEnabled(false);  // until an animation runs
}

bool TZRLAnimationManager::Find(IZRLAnimateControl* AControl, TZRLAnimation*& AAnimation, intptr_t ATag) const {
  AAnimation = nullptr;
  // Goes through the whole list without stopping at a match, so the last one listed wins.
  for (TZRLAnimation* animation : List())
    if (animation->Control() == AControl && animation->Tag() == ATag) AAnimation = animation;
  return AAnimation != nullptr;
}

bool TZRLAnimationManager::Draw(IZRLAnimateControl* AControl, HDC DC, const TRect& R, intptr_t ATag) {
  TZRLAnimation* animation = nullptr;
  if (!Find(AControl, animation, ATag)) return false;
  animation->Draw(DC, R);
  return true;
}

void TZRLAnimationManager::RemoveOwner(TObject* AOwnerObject) {
  IRef<IZRLAnimateControl> control = Supports<IZRLAnimateControl>(AOwnerObject);
  if (!control) return;
  // Terminate removes entries from the list being gone through, hence Walk and not a plain loop as
  // in Find.
  List().Walk([&](TZRLAnimation* AAnimation) {
    if (AAnimation->Control() == control.get() && AAnimation->Tag() == 0) AAnimation->Terminate();
  });
}

int64_t TZRLAnimationManager::QueryCounter() const noexcept {
  return FClock ? FClock->QueryCounter() : zrQueryPerformanceCounter();
}

void TZRLAnimationManager::DoAdding(TZRLAnimation* const& AAnimation) {
  List().Walk([&](TZRLAnimation* AListed) {
    // The listed animation is asked, not the new one. The base IsCompatible compares controls
    // only, so a different tag does not let two animations of one control run together.
    if (!AListed->IsCompatible(AAnimation)) AListed->Terminate();
  });
}

void TZRLAnimationManager::DoTimer(TZRLAnimation* const& AAnimation) {
  AAnimation->Frame(QueryCounter());
  // Also catches an animation that its Draw marked finished before its time was up.
  if (AAnimation->Finished()) AAnimation->Terminate();
}

TZRLAnimationManager* AnimationManager() {
  TOwned<TZRLAnimationManager>& manager = ManagerSlot();
  if (!manager) manager = MakeOwned<TZRLAnimationManager>();
  return manager.get();
}

bool AnimationManagerExists() noexcept { return static_cast<bool>(ManagerSlot()); }

void FinalizeAnimations() {
  if (!AnimationManagerExists()) return;
  // The animations still running end first, leaving the manager while it exists.
  AnimationManager()->List().Walk([](TZRLAnimation* AAnimation) { AAnimation->Terminate(); });
  // Empties the slot before freeing, so AnimationManagerExists is already false while the manager
  // goes and nothing reaches back into it.
  TOwned<TZRLAnimationManager> manager = std::move(ManagerSlot());
  manager.Free();
}
