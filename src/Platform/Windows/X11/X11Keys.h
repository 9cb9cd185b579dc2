#pragma once
// Keysyms to the layer's virtual keys.

#include <cstdint>

// The virtual key of a keysym; 0 for one with none. Letters and digits map whatever the layout
// (either case), punctuation by the keysyms of the US keyboard's unshifted keys, and the keypad's
// keys to their own virtual keys (VK_MULTIPLY and VK_ADD apart from the main keyboard's * and +).
uint16_t VirtualKeyFromKeysym(uint32_t AKeysym) noexcept;

// The virtual key of a key by its place on the keyboard (the evdev keycodes X servers use today),
// named by the US layout: what a key that types a letter or sign of another alphabet reports; 0 for
// a keycode of no such place.
uint16_t VirtualKeyFromKeycode(uint32_t AKeycode) noexcept;
