/*
 * Drives the animations and their manager on a hand-moved clock, so progress can be checked to the
 * exact millisecond. A test runs an animation, moves the clock and pumps messages; the manager's
 * timer tick then advances the animation and takes it out once it has finished. Window timers and
 * the animation counter share that clock and must be set up before anything runs. The last tests
 * draw bitmap fades into a layer and read the mixed pixels back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Platform/System/Clock.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/UI/ZRL.UI.Animation.h"
#include "ManualCounter.h"

namespace {
class TAnimatedControl : public TZRLUnknownObject, public virtual IZRLAnimateControl {
  ZRL_CLASS(TAnimatedControl, TZRLUnknownObject)

 public:
  // Counts repaint requests, which lets a test tell how many frames were computed.
  int32_t Invalidates = 0;
  void Invalidate() override { ++Invalidates; }
};

// Tells when it goes.
class TWatchedFade : public TZRLBitmapFadingAnimation {
  ZRL_CLASS(TWatchedFade, TZRLBitmapFadingAnimation)

 public:
  TWatchedFade(IZRLAnimateControl* AControl, uint32_t ATime, bool& AGone)
      : TZRLBitmapFadingAnimation(AControl, ATime, ateLinear), FGone(AGone) {}
  // Writes through a reference to the test's own variable, so that variable must outlive the
  // animation.
  ~TWatchedFade() override { FGone = true; }

 private:
  bool& FGone;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TAnimatedControl, IZRLAnimateControl)
ZRL_IMPLEMENT_CLASS(TWatchedFade)

// The manager's window timer and the animations' counter on one manual clock.
class Animations : public testing::Test {
 protected:
  // The manual clock goes in before the timers are initialised again, so they start out on it.
  void SetUp() override {
    SetTickClock(&FClock);
    FinalizeTimers();
    InitializeTimers();
    AnimationManager()->SetClock(&FCounter);
  }
  // Animations and their deferred frees go first, while the control and clock they use still
  // exist. The tick clock is detached last, before the fixture destroys it.
  void TearDown() override {
    FinalizeAnimations();
    DrainDeferredFrees();
    FinalizeTimers();
    InitializeTimers();
    SetTickClock(nullptr);
  }

  // Time passes and the manager ticks.
  void Pass(uint32_t AMilliseconds) {
    // Time jumps in one step, so the tick sees the whole interval at once. The loop then empties
    // the queue, which is how the timer message reaches the manager.
    FClock.Advance(AMilliseconds);
    TMsg message;
    while (PeekMessage(message, nullptr, PM_REMOVE)) DispatchMessage(message);
  }
  // An animation the test owns (it does not free itself).
  TOwned<TZRLAnimation> Owned(TZRLAnimationTransitionMode AMode, uint32_t ATime = 200) {
    TOwned<TZRLAnimation> animation = MakeOwned<TZRLAnimation>(&FControl, ATime, AMode);
    // Without this the animation would free itself on finishing and the owning pointer would free
    // it a second time.
    animation->SetFreeOnTerminate(false);
    return animation;
  }
  // Finding some animation is not enough: another one with the same control and tag may have taken
  // its place, so the pointers are compared too.
  static bool Running(TZRLAnimation* AAnimation) {
    TZRLAnimation* found = nullptr;
    return AnimationManager()->Find(AAnimation->Control(), found, AAnimation->Tag()) && found == AAnimation;
  }

  // Declared before the counter, which is built on it; members are initialised in this order.
  TManualClock FClock{5000};
  TManualCounter FCounter{FClock};
  TAnimatedControl FControl;
};

TEST_F(Animations, ProgressFollowsTheTransitionCurve) {
  // The accelerating curve has already covered 63/64, about 0.984, at half time, while the tanh
  // curve is at exactly half. Both must end at exactly 1, and 300 ms of 200 is capped at 1.
  const struct {
    TZRLAnimationTransitionMode Mode;
    uint32_t Elapsed;  // of 200 ms; 0 restarts the clock instead of ticking
    float Progress;
  } cases[] = {
      {ateLinear, 50, 0.25f},  {ateLinear, 100, 0.5f},   {ateAccelerateDecelerate, 100, 1 - 1.0f / 64},
      {ateTanh, 0, 0},         {ateTanh, 100, 0.5f},     {ateTanh, 200, 1},
      {ateLinear, 300, 1},     {ateAccelerateDecelerate, 200, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.Mode) << " at " << c.Elapsed);
    TOwned<TZRLAnimation> animation = Owned(c.Mode);
    animation->Run();
    if (c.Elapsed == 0)
      animation->SetFinished(false);
    else
      Pass(c.Elapsed);
    EXPECT_FLOAT_EQ(animation->Progress(), c.Progress);
    EXPECT_EQ(animation->Finished(), c.Elapsed >= 200);
    EXPECT_EQ(Running(animation.get()), c.Elapsed < 200);  // a finished one is taken out
  }
  // The cases short of 200 ms destroy their animation while it is still running, and the manager
  // must be left holding none of them.
  EXPECT_FALSE(AnimationManager()->Enabled());  // no timer while nothing runs
}

TEST_F(Animations, RestartKeepsTheElapsedPart) {
  TOwned<TZRLAnimation> animation = Owned(ateLinear);
  animation->Run();
  EXPECT_TRUE(AnimationManager()->Enabled());
  Pass(50);
  EXPECT_FLOAT_EQ(animation->Progress(), 0.25f);
  FClock.Advance(30);  // time between its last frame and the restart does not count
  animation->Run();
  Pass(50);
  // 50 ms before the restart and 50 after it make 100 of 200. Counting the 30 ms pause would give
  // 0.65.
  EXPECT_FLOAT_EQ(animation->Progress(), 0.5f);

  // Once finished, a run starts from the beginning.
  animation->SetFinished(true);
  animation->Run();
  Pass(50);
  EXPECT_FLOAT_EQ(animation->Progress(), 0.25f);
}

TEST_F(Animations, SecondAnimationOfAControlEndsTheFirst) {
  // Declared ahead of the animations, so it is destroyed after the one that points to it.
  TAnimatedControl other;
  TOwned<TZRLAnimation> first = Owned(ateLinear);
  TOwned<TZRLAnimation> tagged = Owned(ateLinear);
  tagged->SetTag(1);
  TOwned<TZRLAnimation> elsewhere = MakeOwned<TZRLAnimation>(&other, 200, ateLinear);
  elsewhere->SetFreeOnTerminate(false);
  first->Run();
  elsewhere->Run();
  TOwned<TZRLAnimation> second = Owned(ateLinear);
  second->Run();
  // No time has passed, so being replaced finishes the first animation and puts its progress at
  // the end.
  EXPECT_TRUE(first->Finished());
  EXPECT_FLOAT_EQ(first->Progress(), 1);
  EXPECT_EQ(first->Control(), nullptr);  // an ended animation lets its control go
  EXPECT_TRUE(Running(second.get()));
  EXPECT_TRUE(Running(elsewhere.get()));

  // A control that goes ends its untagged animations; a tagged one is left to whoever tagged it.
  tagged->Run();  // of the same control: ends second
  EXPECT_FALSE(Running(second.get()));
  // The same call is made twice: here the running animation is tagged and stays, below the
  // untagged third one is removed.
  AnimationManager()->RemoveOwner(&FControl);
  EXPECT_TRUE(Running(tagged.get()));
  TOwned<TZRLAnimation> third = Owned(ateLinear);
  third->Run();
  AnimationManager()->RemoveOwner(&FControl);
  EXPECT_FALSE(Running(third.get()));
  EXPECT_TRUE(Running(elsewhere.get()));
}

TEST_F(Animations, TerminatedAnimationFreesItself) {
  bool gone = false;
  // Ownership is given up because the animation frees itself when it ends; keeping the owning
  // pointer would free it twice.
  TWatchedFade* fade = MakeOwned<TWatchedFade>(&FControl, 200, gone).release();
  fade->Run();
  Pass(200);  // freed after the tick, never inside it
  DrainDeferredFrees();
  EXPECT_TRUE(gone);
  TZRLAnimation* found = nullptr;
  EXPECT_FALSE(AnimationManager()->Find(&FControl, found));
}

TEST_F(Animations, RunImmediateComputesEveryFrameAtOnce) {
  bool gone = false;
  TWatchedFade* fade = MakeOwned<TWatchedFade>(&FControl, 200, gone).release();
  // Every reading of the counter moves the clock 16 ms, so time passes inside RunImmediate with
  // nobody advancing it. 12 steps give 192 ms and 13 give 208, hence at least 13 repaints for a
  // 200 ms fade.
  FCounter.StepPerQuery = 16;
  const uint64_t start = FClock.Now();
  fade->RunImmediate();
  EXPECT_GE(FClock.Now() - start, 200u);
  EXPECT_GE(FControl.Invalidates, 13);
  EXPECT_FALSE(AnimationManager()->Enabled());  // never through the timer
  DrainDeferredFrees();
  EXPECT_TRUE(gone);
}

TEST_F(Animations, TimeZeroEndsAtOnceWithFullProgress) {
  // Even with a clock that does not move, RunImmediate returns.
  TOwned<TZRLAnimation> immediate = Owned(ateTanh, 0);
  immediate->RunImmediate();
  EXPECT_TRUE(immediate->Finished());
  EXPECT_FLOAT_EQ(immediate->Progress(), 1);

  TOwned<TZRLAnimation> timed = Owned(ateLinear, 0);
  timed->Run();
  Pass(10);
  EXPECT_TRUE(timed->Finished());
  EXPECT_FLOAT_EQ(timed->Progress(), 1);
  EXPECT_FALSE(Running(timed.get()));
}

namespace {
// Two pixels per frame: the fade's bytes mix per channel, alpha too.
const TRGBColors kOld = {{200, 0, 255, 255}, {10, 20, 30, 40}};
const TRGBColors kNew = {{100, 255, 0, 255}, {0, 0, 0, 0}};

// Lasts 255 ms on a linear curve, so the elapsed milliseconds are also the weight of the second
// frame out of 255. R must hold two pixels, as many as kOld and kNew have.
TOwned<TZRLBitmapFadingAnimation> MakeFade(IZRLAnimateControl* AControl, const TRect& R) {
  TOwned<TZRLBitmapFadingAnimation> fade = MakeOwned<TZRLBitmapFadingAnimation>(AControl, 255, ateLinear);
  fade->SetFreeOnTerminate(false);
  TRGBColors colors = kOld;
  zrSetBitmapColors(fade->AllocateFrame1(R), colors);
  colors = kNew;
  zrSetBitmapColors(fade->AllocateFrame2(R), colors);
  return fade;
}

std::vector<TRGBQuad> Pixels(const TZRLBitmapLayer& ALayer) {
  return std::vector<TRGBQuad>(ALayer.Colors(), ALayer.Colors() + ALayer.ColorCount());
}
}  // namespace

TEST_F(Animations, CrossFadeMixesEveryByte) {
  const TRect r(0, 0, 2, 1);
  // At 128 the first blue byte is (200 * 127 + 100 * 128) / 255 = 149.8, rounded to 150. The
  // second pixel's alpha goes from 40 to 19.9, rounded to 20.
  const struct {
    uint32_t Elapsed;  // of 255 ms: a = elapsed
    TRGBColors Expected;
  } cases[] = {
      {0, kOld},
      {128, {{150, 128, 127, 255}, {5, 10, 15, 20}}},
      {255, kNew},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Elapsed);
    TOwned<TZRLBitmapFadingAnimation> fade = MakeFade(&FControl, r);
    fade->Run();
    if (c.Elapsed == 0)
      fade->SetFinished(false);
    else
      Pass(c.Elapsed);
    TZRLBitmapLayer target(r);
    // The layer starts fully transparent, so the pixels read back are the fade's own bytes.
    target.Reset();
    fade->Draw(target.Handle(), r);
    const std::vector<TRGBQuad> pixels = Pixels(target);
    ASSERT_EQ(pixels.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(pixels[i].rgbBlue, c.Expected[i].rgbBlue) << i;
      EXPECT_EQ(pixels[i].rgbGreen, c.Expected[i].rgbGreen) << i;
      EXPECT_EQ(pixels[i].rgbRed, c.Expected[i].rgbRed) << i;
      EXPECT_EQ(pixels[i].rgbReserved, c.Expected[i].rgbReserved) << i;
    }
  }
}

TEST_F(Animations, FramesThatNoLongerFitEndTheAnimation) {
  TOwned<TZRLBitmapFadingAnimation> fade = MakeFade(&FControl, TRect(0, 0, 2, 1));
  fade->Run();
  TZRLBitmapLayer target(3, 1);
  target.Reset();
  // The frames are two pixels wide and the target three. Draw still answers true because the
  // control had an animation, but that animation ends without painting.
  EXPECT_TRUE(AnimationManager()->Draw(&FControl, target.Handle(), TRect(0, 0, 3, 1)));
  EXPECT_TRUE(fade->Finished());
  EXPECT_EQ(Pixels(target)[0].rgbReserved, 0);  // nothing painted
  // The tick takes the finished animation out, so the next Draw finds none and answers false.
  Pass(10);
  EXPECT_FALSE(AnimationManager()->Draw(&FControl, target.Handle(), TRect(0, 0, 3, 1)));
}
