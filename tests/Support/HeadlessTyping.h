#pragma once
// Keys and text typed on the headless screen as a user types them: what waits in the backend until
// the test's loop delivers it.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Messages.h"

// AKey pressed and released with AHeld down around it (VK_CONTROL for Ctrl+AKey).
inline void TypeHeld(THeadlessBackend& ABackend, uint16_t AKey, std::initializer_list<uint16_t> AHeld = {}) {
  for (uint16_t held : AHeld) ABackend.KeyDown(held);
  ABackend.TypeKey(AKey);
  for (uint16_t held : AHeld) ABackend.KeyUp(held);
}

// Each code point of AText as a key of its own that types it, as text that comes without a virtual
// key does (a surrogate pair with one key).
inline void TypeText(THeadlessBackend& ABackend, std::u16string_view AText) {
  for (size_t i = 0; i < AText.size(); ++i) {
    const size_t units = AText[i] >= 0xD800 && AText[i] <= 0xDBFF && i + 1 < AText.size() ? 2 : 1;
    ABackend.TypeKey(VK_PACKET, AText.substr(i, units));
    i += units - 1;
  }
}
