// The graphics library reaching past the window layer into a backend.
#include "Platform/Windows/X11/XlibWrapper.h"
