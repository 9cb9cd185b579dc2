#pragma once
// An uncounted class seen by two units of the test program, one of them built with NDEBUG
// (LayoutProbeRelease.cpp): both must agree on its size and its virtual table.

#include <cstddef>

#include "Platform/System/Interfaces.h"

class TLayoutProbe : public TNoRefCount<TObject> {
  ZRL_CLASS(TLayoutProbe, TObject)

 public:
  // Declared after TObject's virtuals, so a table that differs between the units calls another slot.
  virtual int32_t Answer() const { return FAnswer; }
  int32_t FAnswer = 42;
};

// What the unit built with NDEBUG sees.
namespace LayoutProbeRelease {
size_t ProbeSize();
TOwned<TLayoutProbe> MakeProbe();
int32_t Answer(const TLayoutProbe* AProbe);
int32_t BorrowedCount(const TLayoutProbe* AProbe);
}  // namespace LayoutProbeRelease
