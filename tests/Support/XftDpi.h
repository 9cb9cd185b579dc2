#pragma once
// The DPI the X resources give the programs started while it lives ("Xft.dpi" in the root window's
// RESOURCE_MANAGER); the root's resources as they were after. Include it after the program's
// headers: it brings Xlib's.

#include <cstdint>
#include <string>

#include "Platform/Windows/X11/XlibWrapper.h"

class TXftDpi {
 public:
  TXftDpi(Display* ADisplay, int32_t ADpi)
      : FDisplay(ADisplay), FProperty(XInternAtom(ADisplay, "RESOURCE_MANAGER", Xlib::FalseValue)),
        FString(XInternAtom(ADisplay, "STRING", Xlib::FalseValue)) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Window root = DefaultRootWindow(FDisplay);
    if (XGetWindowProperty(FDisplay, root, FProperty, 0, 1 << 20, Xlib::FalseValue, FString, &type, &format, &count,
                           &after, &data) == Xlib::SuccessValue &&
        data && format == 8) {
      FHad = true;
      FOld.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    const std::string text = "Xft.dpi:\t" + std::to_string(ADpi) + "\n";
    Put(text);
  }
  ~TXftDpi() {
    if (FHad)
      Put(FOld);
    else
      XDeleteProperty(FDisplay, DefaultRootWindow(FDisplay), FProperty);
    XSync(FDisplay, Xlib::FalseValue);
  }
  TXftDpi(const TXftDpi&) = delete;
  TXftDpi& operator=(const TXftDpi&) = delete;

 private:
  void Put(const std::string& AText) {
    XChangeProperty(FDisplay, DefaultRootWindow(FDisplay), FProperty, FString, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(AText.data()), static_cast<int>(AText.size()));
    XSync(FDisplay, Xlib::FalseValue);
  }

  Display* FDisplay;
  Atom FProperty;
  Atom FString;
  bool FHad = false;
  std::string FOld;
};
