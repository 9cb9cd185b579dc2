// A backend source including Xlib itself rather than through the wrapper.
#include <X11/Xlib.h>
