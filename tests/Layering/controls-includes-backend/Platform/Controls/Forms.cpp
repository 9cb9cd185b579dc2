// The control framework asking the headless backend directly.
#include "Platform/Windows/Headless/HeadlessBackend.h"
