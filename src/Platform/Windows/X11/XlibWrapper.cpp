/*
 * Flushes Xlib's output buffer under the display lock, adding no data.
 */
#define SKINEDITOR_XLIB_INTERNALS
#include "Platform/Windows/X11/XlibWrapper.h"

void SendBufferedRequests(Display* ADisplay) noexcept {
  LockDisplay(ADisplay);
  _XSend(ADisplay, nullptr, 0);
  UnlockDisplay(ADisplay);
}
