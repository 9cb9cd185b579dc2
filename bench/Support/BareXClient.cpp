// The floor of a program's start on X: a bare Xlib client that maps a window of the given size,
// waits until it is mapped, puts one frame of the given colour into it and waits to be ended.
// Usage: BareXClient <width> <height> <colour as RRGGBB in hexadecimal>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/Windows/X11/XlibWrapper.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: BareXClient <width> <height> <RRGGBB>\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  const auto colour = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 16));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || width <= 0 || height <= 0) return 1;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                            static_cast<unsigned>(height), 0, 0, 0);
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != MapNotify);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, colour);
  XImage* image = XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, 0);
  const GC gc = XCreateGC(display, window, 0, nullptr);
  XPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display, Xlib::FalseValue);
  pause();
  return 0;
}
