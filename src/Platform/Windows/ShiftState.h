#pragma once
// The keys and buttons held with an input event, apart from the rest of the input API so that
// headers naming them need not bring in the window layer.

#include <cstdint>

#include "Platform/System/Sets.h"

enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem, 8>;
