#pragma once
// Animations of a control's state changes: a manager ticks them from a timer on the main thread;
// each tick moves an animation's progress along its transition curve and asks its control to
// repaint, and the control's paint code asks the manager to draw the animation in place of its
// normal content.
//
// With FreeOnTerminate (the default) a run animation owns itself and goes once terminated, so the
// control hands it over when it runs it:
//
//   TZRLBitmapFadingAnimation* fade = MakeOwned<TZRLBitmapFadingAnimation>(this, 200, ateLinear).release();
//   PaintOldLook(fade->AllocateFrame1(R));
//   PaintNewLook(fade->AllocateFrame2(R));
//   fade->Run();

#include <cstdint>

#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"

class IZRLAnimateControl : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLAnimateControl, "{49F437A3-B40C-4463-81E3-9F4462D956FD}")

 public:
  // Called on every frame of the control's animations.
  virtual void Invalidate() = 0;
};

enum TZRLAnimationTransitionMode : uint8_t { ateLinear, ateAccelerateDecelerate, ateTanh };

// The fade of the library's controls.
inline constexpr uint32_t zrAnimationFadeTime = 200;

class TZRLAnimation : public TZRLUnknownObject {
  ZRL_CLASS(TZRLAnimation, TZRLUnknownObject)

 public:
  // ATime in milliseconds. An animation of time 0 ends on its first frame with progress 1.
  TZRLAnimation(IZRLAnimateControl* AControl, uint32_t ATime, TZRLAnimationTransitionMode ATransitionMode);
  // Leaves the manager when there is one.
  void BeforeDestruction() override;

  // Whether AAnimation may run beside this one: not when both belong to the same control.
  virtual bool IsCompatible(TZRLAnimation* AAnimation);
  // Asks the control to repaint.
  virtual void Invalidate();
  // Paints the animation's current frame into R; nothing here.
  virtual void Draw(HDC DC, const TRect& R);

  // Starts the clock (a running or paused animation keeps the part it has run) and joins the
  // manager, which ends the animations of the same control.
  void Run();
  // Starts the clock and computes every frame at once, without the timer, then terminates.
  void RunImmediate();
  // Once: a last frame as finished, out of the manager, and freed (later, when the current call
  // chain has left it) with FreeOnTerminate.
  void Terminate();

  IZRLAnimateControl* Control() const noexcept { return FControl.get(); }
  bool Finished() const noexcept { return FFinished; }
  // False starts the clock from the beginning, True jumps to the end; either computes a frame.
  void SetFinished(bool AValue);
  bool FreeOnTerminate() const noexcept { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool AValue) noexcept { FFreeOnTerminate = AValue; }
  // 0 to 1, along the transition curve.
  float Progress() const noexcept { return FProgress; }
  intptr_t Tag() const noexcept { return FTag; }
  void SetTag(intptr_t AValue) noexcept { FTag = AValue; }
  uint32_t Time() const noexcept { return FTime; }

 protected:
  // Finished without a frame: the next tick ends the animation.
  void MarkFinished() noexcept { FFinished = true; }

 private:
  friend class TZRLAnimationManager;

  void StartClock();
  // One frame at counter value ANow.
  void Frame(int64_t ANow);

  IRef<IZRLAnimateControl> FControl;  // dropped once terminated
  int64_t FCurrentTime = 0;
  int64_t FStartTime = 0;
  int64_t FFinishTime = 0;
  bool FFinished = false;
  bool FTerminating = false;
  bool FFreeOnTerminate = true;
  float FProgress = 0;
  intptr_t FTag = 0;
  uint32_t FTime;
  TZRLAnimationTransitionMode FTransitionMode;
};

// An animation between two pictures the control paints before it runs: its old look in frame 1,
// its new look in frame 2.
class TZRLCustomBitmapAnimation : public TZRLAnimation {
  ZRL_CLASS(TZRLCustomBitmapAnimation, TZRLAnimation)

 public:
  TZRLCustomBitmapAnimation(IZRLAnimateControl* AControl, uint32_t ATime, TZRLAnimationTransitionMode ATransitionMode);

  // The frame sized to R, cleared.
  TZRLBitmap* AllocateFrame1(const TRect& R);
  TZRLBitmap* AllocateFrame2(const TRect& R);
  // Paints through DrawFrames, clipped to R, while both frames hold pixels of R's size; a control
  // whose size changed meanwhile no longer fits them, and the animation is marked finished.
  void Draw(HDC DC, const TRect& R) override;

  TZRLBitmap* Frame1() const noexcept { return FFrame1.get(); }
  TZRLBitmap* Frame2() const noexcept { return FFrame2.get(); }

 protected:
  virtual void DrawFrames(HDC DC, const TRect& R) = 0;

 private:
  TOwned<TZRLBitmap> FFrame1 = MakeOwned<TZRLBitmap>(0, 0);
  TOwned<TZRLBitmap> FFrame2 = MakeOwned<TZRLBitmap>(0, 0);
};

// Cross-fades frame 1 into frame 2.
class TZRLBitmapFadingAnimation : public TZRLCustomBitmapAnimation {
  ZRL_CLASS(TZRLBitmapFadingAnimation, TZRLCustomBitmapAnimation)

 public:
  using TZRLCustomBitmapAnimation::TZRLCustomBitmapAnimation;

 protected:
  // Every byte of every pixel: frame 1 x (255 - a) / 255 + frame 2 x a / 255, a = Progress x 255.
  void DrawFrames(HDC DC, const TRect& R) override;

 private:
  // Kept for every frame of the fade.
  TOwned<TZRLBitmapLayer> FLayer1;
  TOwned<TZRLBitmapLayer> FLayer2;
};

// Ticks the running animations, the last added first, from a 1-ms timer enabled exactly while one
// runs.
class TZRLAnimationManager : public TZRLTimerList<TZRLAnimation*> {
  ZRL_CLASS(TZRLAnimationManager, TZRLTimerList<TZRLAnimation*>)

 public:
  TZRLAnimationManager();

  // The most recently added animation of AControl with ATag.
  bool Find(IZRLAnimateControl* AControl, TZRLAnimation*& AAnimation, intptr_t ATag = 0) const;
  // The found animation draws itself; False when none runs and the control paints normally.
  bool Draw(IZRLAnimateControl* AControl, HDC DC, const TRect& R, intptr_t ATag = 0);
  // Terminates the animations of tag 0 of AOwnerObject, when it is an animated control. Controls
  // call it when they go or their content changes.
  void RemoveOwner(TObject* AOwnerObject);

  // The counter the animations time themselves by: the performance counter, or AClock's (kept,
  // not owned; nullptr puts the performance counter back) for tests that step time.
  int64_t QueryCounter() const noexcept;
  void SetClock(TZRLTimerClock* AClock) noexcept { FClock = AClock; }

 protected:
  // Terminates every listed animation that cannot run beside the new one.
  void DoAdding(TZRLAnimation* const& AAnimation) override;
  // One frame; a finished animation is terminated, which takes it out.
  void DoTimer(TZRLAnimation* const& AAnimation) override;

 private:
  friend void FinalizeAnimations();

  TZRLTimerClock* FClock = nullptr;
};

// The shared manager, made on first use.
TZRLAnimationManager* AnimationManager();
// Whether it exists (it is not made by asking).
bool AnimationManagerExists() noexcept;
// The unit's end: frees the manager; a later AnimationManager makes a new one.
void FinalizeAnimations();
