#pragma once
// A desktop's settings manager played on a test's own connection: it takes the screen's
// _XSETTINGS_S0 selection, announces itself as the protocol asks, and publishes the theme's name
// and, once given, the screen's DPI ("Xft/DPI", as a desktop's scale setting changes it). Freeing
// it destroys its window, which tells the programs it went. Include it after the program's headers:
// it brings Xlib's.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Windows/X11/XlibWrapper.h"

class TXSettingsManager {
 public:
  TXSettingsManager(Display* ADisplay, const std::string& AThemeName) : FDisplay(ADisplay), FThemeName(AThemeName) {
    const Window root = DefaultRootWindow(FDisplay);
    FWindow = XCreateSimpleWindow(FDisplay, root, 0, 0, 1, 1, 0, 0, 0);
    Publish();
    const Atom selection = XInternAtom(FDisplay, "_XSETTINGS_S0", Xlib::FalseValue);
    XSetSelectionOwner(FDisplay, selection, FWindow, CurrentTime);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = XInternAtom(FDisplay, "MANAGER", Xlib::FalseValue);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = static_cast<long>(selection);
    event.xclient.data.l[2] = static_cast<long>(FWindow);
    XSendEvent(FDisplay, root, Xlib::FalseValue, StructureNotifyMask, &event);
    XFlush(FDisplay);
  }
  ~TXSettingsManager() {
    XDestroyWindow(FDisplay, FWindow);
    XFlush(FDisplay);
  }
  TXSettingsManager(const TXSettingsManager&) = delete;
  TXSettingsManager& operator=(const TXSettingsManager&) = delete;

  void SetTheme(const std::string& AThemeName) {
    FThemeName = AThemeName;
    Publish();
  }
  // Published in the protocol's unit, 1024ths of a dot per inch.
  void SetDpi(int32_t ADpi) {
    FDpi = ADpi;
    Publish();
  }

 private:
  // The settings' bytes as a settings manager writes them: little-endian, the theme's name and the
  // DPI when one was given.
  std::vector<uint8_t> Data() const {
    std::vector<uint8_t> data = {0, 0, 0, 0};
    const auto card32 = [&data](uint32_t AValue) {
      for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(AValue >> (8 * i)));
    };
    const auto text = [&data](const std::string& AText) {
      data.insert(data.end(), AText.begin(), AText.end());
      while (data.size() % 4) data.push_back(0);
    };
    const auto head = [&](uint8_t AType, const std::string& AName) {
      data.insert(data.end(), {AType, 0, static_cast<uint8_t>(AName.size()), 0});
      text(AName);
      card32(FSerial);
    };
    card32(FSerial);
    card32(FDpi ? 2 : 1);
    head(1, "Net/ThemeName");
    card32(static_cast<uint32_t>(FThemeName.size()));
    text(FThemeName);
    if (FDpi) {
      head(0, "Xft/DPI");
      card32(static_cast<uint32_t>(*FDpi * 1024));
    }
    return data;
  }
  void Publish() {
    ++FSerial;
    const Atom property = XInternAtom(FDisplay, "_XSETTINGS_SETTINGS", Xlib::FalseValue);
    const std::vector<uint8_t> data = Data();
    XChangeProperty(FDisplay, FWindow, property, property, 8, PropModeReplace, data.data(),
                    static_cast<int>(data.size()));
    XFlush(FDisplay);
  }

  Display* FDisplay;
  Window FWindow = 0;
  std::string FThemeName;
  std::optional<int32_t> FDpi;
  uint32_t FSerial = 0;
};
