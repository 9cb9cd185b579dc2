#pragma once
// The windows a window manager lists as managed, and a bounded wait for it to let go of a closed
// connection's windows. The server hands a closed connection's window ids to the next connection:
// a window manager that has not yet read that the old windows went takes the next test's new
// windows for them (openbox gave a new form the old one's place and size, then unmapped it). A
// fixture that closes the program's connection waits here before the next test connects. Include it
// after the program's headers: it brings Xlib's.

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Platform/Windows/X11/XlibWrapper.h"

// The root's _NET_CLIENT_LIST; empty without a window manager.
inline std::vector<Window> ManagedWindows(Display* ADisplay) {
  const Atom clientList = XInternAtom(ADisplay, "_NET_CLIENT_LIST", Xlib::FalseValue);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Window> windows;
  if (XGetWindowProperty(ADisplay, DefaultRootWindow(ADisplay), clientList, 0, 4096, Xlib::FalseValue, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Xlib::SuccessValue &&
      data && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    windows.assign(ids, ids + count);
  }
  if (data) XFree(data);
  return windows;
}

// Remembers what the window manager listed when the test began, and waits (60 s at most, woken by
// the list's changes on the root) until it lists nothing more. ADisplay is a connection that stays
// open meanwhile, not the program's.
class TManagedWindowsWatch {
 public:
  explicit TManagedWindowsWatch(Display* ADisplay) : FDisplay(ADisplay) {
    XSelectInput(FDisplay, DefaultRootWindow(FDisplay), PropertyChangeMask);
    FBefore = ManagedWindows(FDisplay);
  }
  void WaitUntilLetGo() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto stillListed = [&] {
      for (Window window : ManagedWindows(FDisplay))
        if (std::find(FBefore.begin(), FBefore.end(), window) == FBefore.end()) return true;
      return false;
    };
    while (stillListed() && std::chrono::steady_clock::now() < deadline) {
      pollfd entry{ConnectionNumber(FDisplay), POLLIN, 0};
      ::poll(&entry, 1, 100);
      while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
      }
    }
  }

 private:
  Display* FDisplay;
  std::vector<Window> FBefore;
};
