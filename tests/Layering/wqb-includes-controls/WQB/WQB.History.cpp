// A unit built into the core library using the control framework.
#include "Platform/Controls/Actions.h"
