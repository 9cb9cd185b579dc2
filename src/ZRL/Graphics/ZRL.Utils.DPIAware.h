#pragma once
// DPI values and scale factors: an object's own factor or, for objects without one, the screen's.
// 96 DPI is 100 percent.

#include <cstdint>

#include "Platform/System/Object.h"
#include "ZRL/Base/ZRL.Geometry.h"

// The screen's factor: its DPI over 96.
class TZRLSystemScaleFactor : public TZRLScaleFactor {
  ZRL_CLASS(TZRLSystemScaleFactor, TZRLScaleFactor)

 public:
  // Takes the screen's factor at once.
  TZRLSystemScaleFactor();

  // Reads the screen's DPI again; listeners hear of a change.
  void Update();
  int32_t TargetDPI() const;
};

// AValue within the valid DPI values 96..480.
int32_t zrClampDPI(int32_t AValue) noexcept;
// AObject's own factor when it answers IZRLScaleFactor, else the screen's.
TZRLScaleFactor* zrGetScaleFactor(TObject* AObject);
// The shared screen factor, made on the first call (main thread).
TZRLSystemScaleFactor* zrSystemScaleFactor();
// The DPI at which AScaleFactor draws: 96 for the factor 1.
int32_t zrGetTargetDPI(const TZRLScaleFactor* AScaleFactor) noexcept;

// The unit's end: frees the shared screen factor when one was made.
void FinalizeDPIAware();
