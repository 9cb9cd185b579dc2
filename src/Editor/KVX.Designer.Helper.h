#pragma once
// The designer's operations on the desktop's views that need no state of their own. So far: the
// name a view goes by in every caption the user reads.

#include "Platform/System/Types.h"

class TKVXBaseControl;

// The view's Description; else its ID; else its binder; else, for a class whose name begins with
// "TKVXSkinned" (in any case), "Custom." and the rest of the class name; else the class name.
UnicodeString ViewDisplayName(const TKVXBaseControl* AView);
