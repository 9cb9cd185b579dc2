#pragma once
// The pickers scene: the colour dialog and then the font dialog over a form, at 96 DPI and then at
// 144, in the day skin (or the night skin with the gallery's "night").
//
// The colour dialog opens on opaque red with alpha editing and the A field focused (its text
// selected). Once it is on the server the scene writes its places into "<ready file>.cells" (a
// line "form <index> <dark> <dpi> L T R B" for the dialog's client area, index 2 x the DPI's
// index, and lines "control <index> <name> L T R B" for the gamut's content, the preview's inside,
// the hex field, the A field, the palette and its first and last cells) and reports "color shown
// <dpi index> <hex field's text>"; each change of the colour reports "color <dpi index> <AARRGGBB>";
// when the dialog closes it reports "color result <dpi index> <1 for OK, else 0> <AARRGGBB>".
// Then the font dialog opens on DejaVu Serif, 20 points, bold, dark red: its places (index 2 x the
// DPI's index + 1) are the sample and the rows of the name list that show, each "row:<name with
// '_' for ' '>", and it reports "font shown <dpi index>"; closed, "font result <dpi index> <1 for
// OK, else 0>".

#include <string>

class TX11Backend;

namespace PickersScene {
inline constexpr const char* Name = "pickers";
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr const char16_t* FontName = u"DejaVu Serif";
inline constexpr int32_t FontSize = 20;
// The owner form, at 96 DPI, on the screen.
inline constexpr int32_t OwnerLeft = 40, OwnerTop = 40, OwnerWidth = 1000, OwnerHeight = 900;
}  // namespace PickersScene

// ANight: the night skin.
void RunPickersScene(TX11Backend& ABackend, const std::string& AReadyFile, bool ANight);
