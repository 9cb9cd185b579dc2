// Built with NDEBUG (see CMakeLists.txt), the rest of the test program without.
#ifndef NDEBUG
#error "this unit is built with NDEBUG"
#endif

#include "LayoutProbe.h"

namespace LayoutProbeRelease {
size_t ProbeSize() { return sizeof(TLayoutProbe); }
TOwned<TLayoutProbe> MakeProbe() { return MakeOwned<TLayoutProbe>(); }
int32_t Answer(const TLayoutProbe* AProbe) { return AProbe->Answer(); }
int32_t BorrowedCount(const TLayoutProbe* AProbe) { return AProbe->BorrowedReferenceCount(); }
}  // namespace LayoutProbeRelease
