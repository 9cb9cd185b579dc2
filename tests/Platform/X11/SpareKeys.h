#pragma once
// Keycodes the keyboard leaves without keysyms, mapped for a test to the keysyms it types (a
// character of another layout, a dead key, Multi_key, AltGr), and given back when it ends.
// Include it after every header of the program: it brings Xlib's macros.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "Platform/Windows/X11/XlibWrapper.h"

class TSpareKeys {
 public:
  TSpareKeys(Display* ADisplay, std::initializer_list<KeySym> AKeysyms) : FDisplay(ADisplay) {
    int low = 0, high = 0;
    XDisplayKeycodes(FDisplay, &low, &high);
    int perKeycode = 0;
    KeySym* map = XGetKeyboardMapping(FDisplay, static_cast<KeyCode>(low), high - low + 1, &perKeycode);
    // From the top: the low keycodes are the keyboard's own places.
    auto keysym = AKeysyms.begin();
    for (int code = high; code > low + 100 && keysym != AKeysyms.end(); --code) {
      const KeySym* row = map + static_cast<ptrdiff_t>(code - low) * perKeycode;
      if (std::any_of(row, row + perKeycode, [](KeySym ASym) { return ASym != NoSymbol; })) continue;
      std::vector<KeySym> remapped(static_cast<size_t>(perKeycode), *keysym++);
      XChangeKeyboardMapping(FDisplay, code, perKeycode, remapped.data(), 1);
      FKeycodes.push_back(static_cast<KeyCode>(code));
      FWidth = perKeycode;
    }
    XFree(map);
    XSync(FDisplay, Xlib::FalseValue);
  }
  ~TSpareKeys() {
    std::vector<KeySym> none(static_cast<size_t>(FWidth), NoSymbol);
    for (const KeyCode code : FKeycodes) XChangeKeyboardMapping(FDisplay, code, FWidth, none.data(), 1);
    XSync(FDisplay, Xlib::FalseValue);
  }
  TSpareKeys(const TSpareKeys&) = delete;
  TSpareKeys& operator=(const TSpareKeys&) = delete;
  KeyCode operator[](size_t AIndex) const { return FKeycodes.at(AIndex); }
  size_t Size() const { return FKeycodes.size(); }

 private:
  Display* FDisplay;
  std::vector<KeyCode> FKeycodes;
  int FWidth = 1;
};
