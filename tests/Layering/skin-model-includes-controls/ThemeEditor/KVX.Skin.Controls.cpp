// A skin-model unit using the control framework.
#include "Platform/Controls/Controls.h"
