/*
 * Checks how a scale factor is found and turned into a DPI: the limits of zrClampDPI, the factor
 * of an object that implements IZRLScaleFactor, and the shared system factor used otherwise.
 * TScaledThing supplies an own factor of 2. The fixture undoes changes to the process-wide screen
 * DPI and shared factor after each test.
 */
#include <gtest/gtest.h>

#include "Platform/Graphics/Gdi.h"
#include "ZRL/Graphics/ZRL.Utils.DPIAware.h"

namespace {

class TScaledThing : public TZRLUnknownObject, public virtual IZRLScaleFactor {
  ZRL_CLASS(TScaledThing, TZRLUnknownObject)
 public:
  TScaledThing() { FScaleFactor->Assign(2, 1); }
  TZRLScaleFactor* GetScaleFactor() override { return FScaleFactor.get(); }

 private:
  // Created before the constructor's body runs, so Assign there already has an object.
  TOwned<TZRLScaleFactor> FScaleFactor = MakeOwned<TZRLScaleFactor>(TNotifyEvent());
};

// Restores the screen's DPI and drops the shared factor, so no test sees another's.
class DPIAware : public ::testing::Test {
 protected:
  // The DPI goes back first, so a factor created later starts from 96.
  void TearDown() override {
    SetScreenDPI(96);
    FinalizeDPIAware();
  }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TScaledThing, IZRLScaleFactor)

TEST_F(DPIAware, ClampKeepsValidValuesAndBoundsTheRest) {
  const struct {
    int32_t Value, Expected;
  } cases[] = {{72, 96}, {96, 96}, {144, 144}, {480, 480}, {600, 480}, {-5, 96}};
  for (const auto& c : cases) EXPECT_EQ(zrClampDPI(c.Value), c.Expected) << c.Value;
}

TEST_F(DPIAware, TargetDPIOfAFactor) {
  TOwned<TZRLScaleFactor> factor = MakeOwned<TZRLScaleFactor>(TNotifyEvent());
  EXPECT_EQ(zrGetTargetDPI(factor.get()), 96);
  factor->Assign(3, 2);
  // 96 * 3 / 2 = 144.
  EXPECT_EQ(zrGetTargetDPI(factor.get()), 144);
  factor->AssignSilent(2, 2);  // unreduced, still the factor 1
  EXPECT_EQ(zrGetTargetDPI(factor.get()), 96);
}

TEST_F(DPIAware, AnObjectsOwnFactorElseTheScreens) {
  TOwned<TScaledThing> scaled = MakeOwned<TScaledThing>();
  EXPECT_EQ(zrGetScaleFactor(scaled.get()), scaled->GetScaleFactor());
  TOwned<TObject> plain = MakeOwned<TObject>();
  EXPECT_EQ(zrGetScaleFactor(plain.get()), zrSystemScaleFactor());
  EXPECT_EQ(zrGetScaleFactor(nullptr), zrSystemScaleFactor());
}

TEST_F(DPIAware, SystemFactorFollowsTheScreen) {
  SetScreenDPI(144);
  // Fetched after the DPI change: 144 / 96 is held reduced, as 3 / 2.
  TZRLSystemScaleFactor* factor = zrSystemScaleFactor();
  EXPECT_EQ(factor->Numerator(), 3);
  EXPECT_EQ(factor->Denominator(), 2);
  EXPECT_EQ(factor->TargetDPI(), 144);

  int32_t changes = 0;
  factor->ListenerAdd(TNotifyEvent::FromCallable([&](TObject*) { ++changes; }));
  SetScreenDPI(96);
  // The test calls Update itself after the DPI change, and listeners hear of it once.
  factor->Update();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(factor->TargetDPI(), 96);
  EXPECT_FALSE(factor->Assigned());
}
